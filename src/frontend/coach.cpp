// The coach screen's rules: the coach word, the diagram and symbol tables,
// the first team, the title and the navigation entries.
#include "frontend/coach.h"

#include <algorithm>

#include "shell/dbrecords.h"

namespace {

// Field of each working-copy value: first bit and width.
struct Field {
  int32_t shift, width;
};
// Rows stand in the order of the COACH_SHOOTING..COACH_PENALTYKILL values, since both packing
// functions index by that number. Together the six fields fill bits 8-21 without gap or overlap,
// which is what COACH_WORD_BITS covers; a moved or widened field needs that mask changed too.
constexpr Field kFields[COACH_VALUES] = {
    {19, 3},  // shooting level
    {8, 2},   // offence
    {12, 2},  // power play
    {16, 3},  // checking level
    {10, 2},  // defence
    {14, 2},  // penalty kill
};

// Sections and values are numbered differently: defence is section 2 but value 4, so a section
// number must pass through this table before it indexes a team's values.
constexpr int32_t kSectionValue[COACH_SECTIONS] = {COACH_OFFENCE, COACH_POWERPLAY, COACH_DEFENCE,
                                                   COACH_PENALTYKILL};
constexpr int32_t kSectionText[COACH_SECTIONS] = {310, 182, 311, 312};
// The column is the stored strategy 0..3 and must agree with the same column of kCodes and kPairs,
// or name, diagram and symbols drift apart.
constexpr int32_t kChoiceTexts[COACH_SECTIONS][4] = {
    {313, 315, 316, 319},
    {317, 318, 314, 319},
    {321, 320, 322, 319},
    {323, 324, 326, 319},
};
constexpr const char* kCodes[COACH_SECTIONS][4] = {
    {"oftr", "ofps", "ofnl", "ofcm"},
    {"psht", "pmbr", "povr", "empt"},
    {"dfzn", "dfmn", "dfbx", "dfcm"},
    {"empt", "pklr", "empt", "pkpr"},
};

constexpr COACHPoint H = {COACH_HIDDEN_X, COACH_HIDDEN_Y};
// Points are relative to the diagram's corner. H fills the places a diagram does not use, so those
// symbols are put off at the hidden point.
constexpr COACHPoint kPairs[COACH_SECTIONS][4][5] = {
    {
        {{26, 84}, {65, 28}, {95, 84}, H, H},
        {{28, 166}, {112, 166}, {165, 166}, H, H},
        {{97, 83}, {133, 62}, {151, 28}, {93, 146}, {158, 146}},
        {{28, 174}, {100, 174}, {165, 174}, H, H},
    },
    {
        {{42, 115}, {75, 60}, {125, 60}, {99, 148}, {156, 115}},
        {{35, 94}, {99, 94}, {140, 94}, {59, 148}, {154, 148}},
        {{78, 106}, {165, 96}, {147, 27}, H, H},
        {{28, 81}, {134, 29}, {160, 81}, {51, 151}, {147, 151}},
    },
    {
        {{142, 143}, {97, 95}, {53, 143}, {142, 59}, {53, 59}},
        {{125, 42}, {72, 53}, {147, 134}, {64, 118}, {164, 84}},
        {{97, 119}, {68, 66}, {35, 119}, {117, 73}, {38, 27}},
        {{155, 139}, {125, 60}, {89, 139}, {139, 31}, {81, 53}},
    },
    {
        {{81, 99}, {114, 99}, {114, 69}, {81, 69}, H},
        {{63, 126}, {130, 126}, {119, 53}, {71, 53}, H},
        {{52, 98}, {97, 142}, {142, 98}, {97, 63}, H},
        {{68, 124}, {127, 124}, {119, 71}, {78, 71}, H},
    },
};

int32_t clampsection(int32_t section) { return std::clamp(section, 0, COACH_SECTIONS - 1); }
// An unknown choice falls back to 0 instead of the nearest end: 5 gives 0, not 3. Sections are
// clamped to the nearest end.
int32_t clampchoice(int32_t choice) { return choice >= 0 && choice < 4 ? choice : 0; }

}  // namespace

void COACHReadWord(uint32_t word, int16_t out[COACH_VALUES]) {
  for (int32_t v = 0; v < COACH_VALUES; ++v) {
    const uint32_t mask = (1u << kFields[v].width) - 1;
    int32_t value = static_cast<int32_t>((word >> kFields[v].shift) & mask);
    // A level field of 0 reads as 1 and one of 7 reads as 5. The 2-bit strategies need no clamp,
    // because their mask already limits them to 0..3.
    if (v == COACH_SHOOTING || v == COACH_CHECKING) value = std::clamp(value, 1, 5);
    out[v] = static_cast<int16_t>(value);
  }
}

uint32_t COACHWriteWord(uint32_t word, const int16_t values[COACH_VALUES]) {
  // The old fields are cleared first, because the loop only ORs bits in.
  word &= ~COACH_WORD_BITS;
  for (int32_t v = 0; v < COACH_VALUES; ++v) {
    const uint32_t mask = (1u << kFields[v].width) - 1;
    // The mask keeps an oversized value out of its neighbour: 9 in a 3-bit field is stored as 1.
    // Offence 2 becomes 2 << 8 = 0x200.
    word |= (static_cast<uint32_t>(values[v]) & mask) << kFields[v].shift;
  }
  return word;
}

int32_t COACHSectionValue(int32_t section) { return kSectionValue[clampsection(section)]; }

const char* COACHDiagramCode(int32_t section, int32_t choice) {
  return kCodes[clampsection(section)][clampchoice(choice)];
}

int32_t COACHSectionText(int32_t section) { return kSectionText[clampsection(section)]; }

int32_t COACHChoiceText(int32_t section, int32_t choice) {
  return kChoiceTexts[clampsection(section)][clampchoice(choice)];
}

const int32_t* COACHChoiceTexts(int32_t section) { return kChoiceTexts[clampsection(section)]; }

void COACHPlaceSymbols(int32_t section, int32_t choice, COACHPoint out[COACH_SYMBOLS]) {
  section = clampsection(section);
  const COACHPoint* pairs = kPairs[section][clampchoice(choice)];
  // All seven start hidden, since no section places every symbol: penalty kill leaves the first
  // three, the others leave the last two.
  for (int32_t s = 0; s < COACH_SYMBOLS; ++s) out[s] = H;
  if (section == COACH_SEC_PENALTYKILL) {
    // Two forwards (symbols 6 and 7) and the two defencemen (4 and 5).
    constexpr int32_t kOrder[4] = {5, 6, 3, 4};
    // For choice 0 the first point (81, 99) goes to out[5], symbol 6. The fifth point of a penalty
    // kill row is not read.
    for (int32_t p = 0; p < 4; ++p) out[kOrder[p]] = pairs[p];
    return;
  }
  for (int32_t s = 0; s < 5; ++s) out[s] = pairs[s];
}

int32_t COACHTitleText(int32_t mode) {
  switch (mode) {
    case 0:
    case 2:
      return 2;
    case 3:
      return 488;
    case 4:
      return 489;
    case 5:
    case 7:
      return 303;
    case 6:
      return 161;
    default:
      return 0;
  }
}

int32_t COACHFirstTeam(int32_t mode, const db::ExhibSettings& exhib, const db::LeagueHeader* header,
                       const int32_t* listed, int32_t count) {
  const int32_t first = count > 0 && listed != nullptr ? listed[0] : 0;
  if (mode <= 2) {
    int32_t team = exhib.homeTeam;
    // Slots are compared pairwise, home before away. With an away user in slot 0 and a home user
    // in slot 1, the away team wins because slot 0 decides first.
    for (int32_t j = 0; j < 6; ++j) {
      if (exhib.users[0][j] != 0) {
        team = exhib.homeTeam;
        break;
      }
      if (exhib.users[1][j] != 0) {
        team = exhib.awayTeam;
        break;
      }
    }
    // A damaged settings record may name a team outside the table.
    return team < COACH_TEAMS ? team : first;
  }
  if (header == nullptr || header->userSlot >= 26) return first;
  const int32_t team = header->slotTeam[header->userSlot];
  return team < COACH_TEAMS ? team : first;
}

COACHNavEntries COACHNavigation(int32_t mode, int32_t hubmode, uint8_t leagueflags) {
  COACHNavEntries n;
  // There is no bounds check here: the longest path adds five entries, exactly COACH_NAV_MAX. A
  // sixth needs the arrays enlarged.
  auto add = [&n](int32_t text, int32_t target) {
    n.text[n.count] = text;
    n.target[n.count] = target;
    ++n.count;
  };
  if (mode <= 2) {
    add(105, COACH_TO_TRADE);
    add(109, COACH_TO_FREEAGENTS);
    add(106, COACH_TO_CREATEPLAYER);
    add(110, COACH_TO_CUSTOMTEAM);
    add(107, COACH_TO_EDITLINES);
    return n;
  }
  if (hubmode == 0) {
    add(869, COACH_TO_INJURIES);
    add(107, COACH_TO_EDITLINES);
    return n;
  }
  if ((leagueflags & COACH_LEAGUE_TRADES) != 0) {
    if ((leagueflags & db::kLeagueTypeMask) == 3) add(105, COACH_TO_TRADE);
    add(109, COACH_TO_FREEAGENTS);
    add(106, COACH_TO_CREATEPLAYER);
  }
  add(107, COACH_TO_EDITLINES);
  return n;
}
