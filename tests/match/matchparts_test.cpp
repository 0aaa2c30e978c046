// The match's service tables are complete: a default table has no null
// entry, so no caller needs to test one.
#include "match/control.h"
#include "match/matchparts.h"
#include "match/playgame.h"
#include "match/tickinput.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Indices of the null entries of a table made only of function pointers.
template <class Table>
std::vector<size_t> nullentries(const Table& table) {
  using Entry = void (*)();
  static_assert(sizeof(Table) % sizeof(Entry) == 0, "a table holds only function pointers");
  Entry entries[sizeof(Table) / sizeof(Entry)];
  std::memcpy(entries, &table, sizeof table);
  std::vector<size_t> nulls;
  for (size_t i = 0; i < std::size(entries); ++i)
    if (entries[i] == nullptr) nulls.push_back(i);
  return nulls;
}

TEST(MatchTables, NoDefaultTableHasANullEntry) {
  EXPECT_EQ(nullentries(matchpartsdefaults), std::vector<size_t>{});
  EXPECT_EQ(nullentries(playgamedefaultops), std::vector<size_t>{});
  EXPECT_EQ(nullentries(ctldefaultops), std::vector<size_t>{});
  EXPECT_EQ(nullentries(ctrlnodevices), std::vector<size_t>{});
}

TEST(MatchTables, AHoleIsFound) {
  // The check above would see an entry left out of a default table.
  MatchParts table = matchpartsdefaults;
  table.GFUpdate = nullptr;
  EXPECT_EQ(nullentries(table).size(), 1u);
}

}  // namespace
