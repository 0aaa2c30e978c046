// The generated data set's database files in a test directory (the
// exhibition file on the CD as well), the English front-end texts loaded,
// and the new-league state reset: what creating a league needs.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "league/creation.h"
#include "league/season.h"
#include "match/lineup.h"
#include "mkdata/strings_writer.h"
#include "mkdata/writers.h"
#include "shell/dbfile.h"
#include "shell/leaguecache.h"
#include "shell/league_testdb.h"
#include "shell/strings.h"
#include "fixtures/string_tables.h"

namespace leaguetest {

inline bool loadEnglishFrontTexts() { return testutil::set_string_table(0, "front-english.txt"); }

class CreationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dbtest::writeGeneratedLeague(dir));
    dbtest::writeFile(dir.cdDir() + "DB/ZEBOR001.DBF", dbtest::readFile(dir.file(1)));
    ASSERT_EQ(DB_init(), DB_OK);
    LINEUPInstallLeagueOps();
    ASSERT_TRUE(loadEnglishFrontTexts());
    SEASReset();
  }
  void TearDown() override {
    SNReset();
    SEASReset();
    DB_freeLeague();
    STRFreeTable(0);
  }

  // Creates a league with the pairing positions set as the pairing screen
  // would leave them for the type.
  int create(int type, int first, int second, const char* name = "Test") {
    if (type == 4) SEASState.pairing = SEASClubPairingList;
    if (type == 6) {
      SEASState.pairing = SEASState.nationalList;
      const int half = (16 - 4 * first) / 2;
      for (int i = half; i < 8; ++i) SEASState.pairing[i] = SEASState.pairing[i + 8] = 255;
    }
    return SEASCreateLeague(type, first, second, name);
  }

  dbtest::DBDir dir;
};

}  // namespace leaguetest
