// The coach strategy screen: the coach word's packing (other bits kept,
// damaged levels), the diagram and symbol tables, the first team, the
// navigation entries by mode, and the screen up in the real front end over
// the small data set (team switch keeping the section, the diagram waiting
// for its file, accept writing chunk 7, navigation without changes) with a
// golden image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cmn/random.h"
#include "fe_fixture.h"
#include "frontend/coach.h"
#include "frontend/gamesetup.h"
#include "frontend/screens.h"
#include "shell/strings.h"
#include "gui/backdrop.h"
#include "gui/cornerbtn.h"
#include "gui/guimgr.h"
#include "gui/ladder.h"
#include "gui/menu.h"
#include "gui/script_driver.h"
#include "league/createplayer.h"
#include "league/customteam_screen.h"
#include "league/editlines_screen.h"
#include "league/injuries_screen.h"
#include "league/trade_screen.h"
#include "gui/slider.h"
#include "shell/dbfile.h"
#include "shell/leaguecache.h"
#include "shell/rfasync.h"

namespace {

// ---- the coach word -----------------------------------------------------------------

struct WordCase {
  const char* name;
  // The packed word as stored in a team record. In 0x00090000 bits 16 and 19 are set, which gives
  // checking and shooting their lowest level, 1, and leaves the four choices at 0.
  uint32_t word;
  // This order is that of the COACH_ value indexes, not of the bit fields, so a new row must be
  // written in both orders. Shooting and checking are levels 1 to 5; the other four are choices 0
  // to 3.
  int16_t values[COACH_VALUES];  // shooting, offence, power play, checking, defence, penalty kill
};

// Fields: offence 8-9, defence 10-11, power play 12-13, penalty kill 14-15,
// checking 16-18, shooting 19-21.
const WordCase kWords[] = {
    {"AllLowest", 0x00090000u, {1, 0, 0, 1, 0, 0}},
    {"EachFieldItsOwn", (5u << 19) | (2u << 16) | (1u << 14) | (3u << 12) | (2u << 10) | (1u << 8), {5, 1, 3, 2, 2, 1}},
    {"OtherBitsIgnored", 0xFFC000FFu | (3u << 19) | (4u << 16), {3, 0, 0, 4, 0, 0}},
};

// Each row runs through both tests below, so a row's levels must be in range: a damaged level is
// corrected on reading and would not come back as the same word.
class CoachWord : public ::testing::TestWithParam<WordCase> {};

TEST_P(CoachWord, ReadsEachField) {
  int16_t got[COACH_VALUES] = {};
  COACHReadWord(GetParam().word, got);
  for (int32_t v = 0; v < COACH_VALUES; ++v) EXPECT_EQ(got[v], GetParam().values[v]) << v;
}

TEST_P(CoachWord, WritingBackGivesTheSameWord) {
  int16_t got[COACH_VALUES] = {};
  COACHReadWord(GetParam().word, got);
  // The original word is also the base for writing, which is how bits outside the fields, as in
  // the third row, survive the round trip.
  EXPECT_EQ(COACHWriteWord(GetParam().word, got), GetParam().word);
}

INSTANTIATE_TEST_SUITE_P(Words, CoachWord, ::testing::ValuesIn(kWords),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CoachWordRules, WritingKeepsEveryBitOutsideTheCoachFields) {
  const int16_t values[COACH_VALUES] = {5, 3, 2, 1, 0, 3};
  const uint32_t written = COACHWriteWord(0xFFFFFFFFu, values);
  // The coach fields cover bits 8 to 21, so what must stay is 0xFFC000FF. Starting from all ones
  // also shows that old field bits are cleared before the new ones go in.
  EXPECT_EQ(written & ~COACH_WORD_BITS, 0xFFFFFFFFu & ~COACH_WORD_BITS);
  EXPECT_EQ(written, 0xFFC000FFu | (5u << 19) | (1u << 16) | (3u << 14) | (2u << 12) | (0u << 10) | (3u << 8));
  // The base here has only bits outside the coach fields, so masking the result must give it back
  // unchanged.
  EXPECT_EQ(COACHWriteWord(0x12C0007Fu, values) & ~COACH_WORD_BITS, 0x12C0007Fu);
}

TEST(CoachWordRules, ValuesAreMaskedToTheirFieldWidths) {
  // A value wider than its field must not spill into the next field.
  const int16_t values[COACH_VALUES] = {9, 7, 4, 8, 6, 5};
  const uint32_t w = COACHWriteWord(0, values);
  EXPECT_EQ(w & ~COACH_WORD_BITS, 0u);
  // Three bits are kept of 9, binary 1001, which leaves 1. The checks below follow the same rule:
  // the two-bit fields turn 7, 4, 6 and 5 into 3, 0, 2 and 1, and the three-bit checking field
  // turns 8 into 0.
  EXPECT_EQ((w >> 19) & 7u, 1u);
  EXPECT_EQ((w >> 8) & 3u, 3u);
  EXPECT_EQ((w >> 12) & 3u, 0u);
  EXPECT_EQ((w >> 16) & 7u, 0u);
  EXPECT_EQ((w >> 10) & 3u, 2u);
  EXPECT_EQ((w >> 14) & 3u, 1u);
}

TEST(CoachWordRules, DamagedLevelsReadAsTheNearestLevel) {
  struct Case {
    uint32_t field;
    int16_t level;
  };
  // Three bits can hold 0 to 7 but the levels are 1 to 5, so 0 is raised to 1, and 6 and 7 are
  // lowered to 5. The 3 shows that a valid level is left as it is.
  for (const Case c : {Case{0, 1}, Case{6, 5}, Case{7, 5}, Case{3, 3}}) {
    int16_t got[COACH_VALUES] = {};
    COACHReadWord((c.field << 19) | (c.field << 16), got);
    EXPECT_EQ(got[COACH_SHOOTING], c.level) << c.field;
    EXPECT_EQ(got[COACH_CHECKING], c.level) << c.field;
  }
}

// ---- diagrams and symbols ------------------------------------------------------------------

int32_t shownsymbols(const COACHPoint* p) {
  // A symbol is hidden only when both coordinates have their hidden values, so one that shares
  // just one of them with the hidden spot is still counted.
  int32_t n = 0;
  for (int32_t s = 0; s < COACH_SYMBOLS; ++s)
    if (p[s].x != COACH_HIDDEN_X || p[s].y != COACH_HIDDEN_Y) ++n;
  return n;
}

TEST(CoachDiagram, OffenceChoiceZeroShowsThreeSkaters) {
  COACHPoint p[COACH_SYMBOLS];
  COACHPlaceSymbols(COACH_SEC_OFFENCE, 0, p);
  EXPECT_EQ(shownsymbols(p), 3);
  EXPECT_EQ(p[0].x, 26);
  EXPECT_EQ(p[0].y, 84);
  EXPECT_EQ(p[2].x, 95);
  // The same array is filled again, so two symbols hidden by choice 0 must now receive real
  // positions.
  COACHPlaceSymbols(COACH_SEC_OFFENCE, 2, p);
  EXPECT_EQ(shownsymbols(p), 5);
}

TEST(CoachDiagram, PenaltyKillShowsTwoForwardsAndTwoDefencemen) {
  // The number of symbols must not depend on the choice: all four penalty-kill diagrams hide the
  // first three and place the other four.
  for (int32_t choice = 0; choice < 4; ++choice) {
    COACHPoint p[COACH_SYMBOLS];
    COACHPlaceSymbols(COACH_SEC_PENALTYKILL, choice, p);
    EXPECT_EQ(shownsymbols(p), 4) << choice;
    // The centre and both wingers are hidden; the pairs go to symbols 6, 7, 4, 5.
    for (int32_t s = 0; s < 3; ++s) EXPECT_EQ(p[s].x, COACH_HIDDEN_X) << choice << " " << s;
  }
  COACHPoint p[COACH_SYMBOLS];
  COACHPlaceSymbols(COACH_SEC_PENALTYKILL, 1, p);
  // Positions for one choice, checked in the order of the two pairs. The symbol numbers in the
  // comment above count from 1, so its 6, 7, 4, 5 are the indexes 5, 6, 3, 4 here.
  EXPECT_EQ(p[5].x, 63);
  EXPECT_EQ(p[5].y, 126);
  EXPECT_EQ(p[6].x, 130);
  EXPECT_EQ(p[3].x, 119);
  EXPECT_EQ(p[3].y, 53);
  EXPECT_EQ(p[4].x, 71);
}

TEST(CoachDiagram, DefenceAndPowerPlayHideTheLastTwoSymbols) {
  COACHPoint p[COACH_SYMBOLS];
  COACHPlaceSymbols(COACH_SEC_DEFENCE, 3, p);
  EXPECT_EQ(shownsymbols(p), 5);
  EXPECT_EQ(p[4].x, 81);
  EXPECT_EQ(p[4].y, 53);
  EXPECT_EQ(p[5].x, COACH_HIDDEN_X);
  // Refilling the array also has to hide symbols placed by the defence diagram: five were shown
  // and only three may remain.
  COACHPlaceSymbols(COACH_SEC_POWERPLAY, 2, p);
  EXPECT_EQ(shownsymbols(p), 3);
}

TEST(CoachDiagram, CodesAndTextsBySectionAndChoice) {
  // The codes are the tags by which shapes are found in the diagram file, so a changed code must
  // be matched by a shape of that name.
  EXPECT_STREQ(COACHDiagramCode(COACH_SEC_OFFENCE, 1), "ofps");
  EXPECT_STREQ(COACHDiagramCode(COACH_SEC_POWERPLAY, 3), "empt");
  EXPECT_STREQ(COACHDiagramCode(COACH_SEC_DEFENCE, 2), "dfbx");
  EXPECT_STREQ(COACHDiagramCode(COACH_SEC_PENALTYKILL, 3), "pkpr");
  // A choice outside 0..3 never reads past the table.
  EXPECT_STREQ(COACHDiagramCode(COACH_SEC_DEFENCE, 9), "dfzn");
  EXPECT_EQ(COACHChoiceText(COACH_SEC_POWERPLAY, 2), 314);
  EXPECT_EQ(COACHChoiceText(COACH_SEC_DEFENCE, 0), 321);
  EXPECT_EQ(COACHSectionText(COACH_SEC_PENALTYKILL), 312);
  // Turns a section into its index in the values array, which is how the screen finds the choice
  // to show for the section in focus.
  EXPECT_EQ(COACHSectionValue(COACH_SEC_POWERPLAY), COACH_POWERPLAY);
}

TEST(CoachDiagram, TheGeneratedFilesHoldEveryShapeTheScreenAsksFor) {
  // The tags are copied into strings so that the searches below compare characters and not
  // pointers.
  std::vector<std::string> diagrams, logos;
  for (const mkdata::MkShape& s : mkdata::mk_coach_diagrams()) diagrams.push_back(s.tag);
  for (const mkdata::MkShape& s : mkdata::mk_coach_logos()) logos.push_back(s.tag);
  // Goes through each section with each of its four choices, so a code added to the table without
  // a generated shape fails here and not as a blank diagram on the screen.
  for (int32_t section = 0; section < COACH_SECTIONS; ++section)
    for (int32_t choice = 0; choice < 4; ++choice)
      EXPECT_NE(std::find(diagrams.begin(), diagrams.end(), COACHDiagramCode(section, choice)), diagrams.end())
          << section << " " << choice;
  // Teams 0..25 have their own logo; the others share "lg28".
  for (const char* tag : {"lg00", "lg25", "lg28"})
    EXPECT_NE(std::find(logos.begin(), logos.end(), tag), logos.end()) << tag;
}

// ---- the screen's choices ----------------------------------------------------------------

TEST(CoachChoices, TitleByMode) {
  // Text numbers indexed by game mode. Modes may share a title, as 0 and 2 do with text 2, and 5
  // and 7 with text 303.
  const int32_t want[8] = {2, 0, 2, 488, 489, 303, 161, 303};
  for (int32_t mode = 0; mode < 8; ++mode) EXPECT_EQ(COACHTitleText(mode), want[mode]) << mode;
}

struct FirstTeamCase {
  const char* name;
  int32_t mode;
  int32_t homeslot, awayslot;  // the first slot with a user on each side, -1 none
  // The league slot of the user. 255 means none, and a value past the league's slots is treated
  // the same way.
  uint8_t userslot;
  int32_t want;
};

// The expected numbers come from the fixed data in the test: 7 is the home team, 11 the away team,
// 20 the team in league slot 3, and 5 the first team in the list, used when no league slot
// applies.
const FirstTeamCase kFirstTeams[] = {
    {"NoUsersHome", 0, -1, -1, 255, 7},
    {"HomeUserFirst", 0, 2, 3, 255, 7},
    {"AwayUserInAnEarlierSlot", 2, 4, 1, 255, 11},
    {"SameSlotHomeWins", 0, 0, 0, 255, 7},
    {"LeagueUserSlot", 3, -1, -1, 3, 20},
    {"LeagueNoUserSlot", 4, -1, -1, 255, 5},
    {"LeagueSlotPastTheLeague", 3, -1, -1, 48, 5},
};

class CoachFirstTeam : public ::testing::TestWithParam<FirstTeamCase> {};

TEST_P(CoachFirstTeam, Chooses) {
  const FirstTeamCase& c = GetParam();
  db::ExhibSettings exhib{};
  exhib.homeTeam = 7;
  exhib.awayTeam = 11;
  // Any nonzero entry marks a user on that side. The two sides get different numbers, 1 and 2,
  // because only the slot position should matter.
  if (c.homeslot >= 0) exhib.users[0][c.homeslot] = 1;
  if (c.awayslot >= 0) exhib.users[1][c.awayslot] = 2;
  db::LeagueHeader header{};
  header.userSlot = c.userslot;
  header.slotTeam[3] = 20;
  const int32_t listed[3] = {5, 20, 30};
  // In the exhibition modes the earlier slot wins: home in slot 4 against away in slot 1 gives 11,
  // while a tie or no user at all gives the home team. In the league modes slot 3 leads to team
  // 20, but slot 48 must not be used as an index into slotTeam and falls back to 5.
  EXPECT_EQ(COACHFirstTeam(c.mode, exhib, &header, listed, 3), c.want);
}

INSTANTIATE_TEST_SUITE_P(Cases, CoachFirstTeam, ::testing::ValuesIn(kFirstTeams),
                         [](const auto& info) { return std::string(info.param.name); });

struct NavCase {
  const char* name;
  int32_t mode, hub;
  // The low bits carry the league type, matching the mode in the league rows, and 0x20 is the bit
  // that opens the trading entries.
  uint8_t flags;
  std::vector<int32_t> texts;
  std::vector<int32_t> targets;
};

// In the hub the 0x20 bit decides between the long list and edit lines alone, and the playoffs
// drop the trade entry even with it set. Outside the hub the bit has no effect: only injuries and
// edit lines remain. The exhibition offers its five entries with no flags at all.
const NavCase kNav[] = {
    {"Exhibition", 0, 0, 0, {105, 109, 106, 110, 107},
     {COACH_TO_TRADE, COACH_TO_FREEAGENTS, COACH_TO_CREATEPLAYER, COACH_TO_CUSTOMTEAM, COACH_TO_EDITLINES}},
    {"SeasonHubTrades", 3, 1, 0x20 | 3, {105, 109, 106, 107},
     {COACH_TO_TRADE, COACH_TO_FREEAGENTS, COACH_TO_CREATEPLAYER, COACH_TO_EDITLINES}},
    {"PlayoffsHubTrades", 4, 1, 0x20 | 4, {109, 106, 107},
     {COACH_TO_FREEAGENTS, COACH_TO_CREATEPLAYER, COACH_TO_EDITLINES}},
    {"HubNoTrades", 3, 1, 3, {107}, {COACH_TO_EDITLINES}},
    {"NotHub", 3, 0, 0x20 | 3, {869, 107}, {COACH_TO_INJURIES, COACH_TO_EDITLINES}},
};

class CoachNavigation : public ::testing::TestWithParam<NavCase> {};

TEST_P(CoachNavigation, Entries) {
  const NavCase& c = GetParam();
  const COACHNavEntries n = COACHNavigation(c.mode, c.hub, c.flags);
  // The counts must agree before the loop, because it uses the returned count to index the
  // expected vectors.
  ASSERT_EQ(n.count, static_cast<int32_t>(c.texts.size()));
  for (int32_t i = 0; i < n.count; ++i) {
    EXPECT_EQ(n.text[i], c.texts[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(n.target[i], c.targets[static_cast<size_t>(i)]) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CoachNavigation, ::testing::ValuesIn(kNav),
                         [](const auto& info) { return std::string(info.param.name); });

// Where each navigation entry leads by default: every team-management
// screen is in place.
struct TargetCase {
  const char* name;
  int32_t target;
  // The process callback that opens the target screen, compared by function address.
  FETask task;
};

const TargetCase kTargets[] = {
    {"Trade", COACH_TO_TRADE, TPOpen},
    {"FreeAgents", COACH_TO_FREEAGENTS, FAOpen},
    {"CreatePlayer", COACH_TO_CREATEPLAYER, CPOpen},
    {"CustomTeam", COACH_TO_CUSTOMTEAM, CTOpen},
    {"EditLines", COACH_TO_EDITLINES, ELOpen},
    {"Injuries", COACH_TO_INJURIES, INJOpen},
};

class CoachDefaultTarget : public ::testing::TestWithParam<TargetCase> {};

TEST_P(CoachDefaultTarget, LeadsToItsScreen) {
  // Null puts the default table back in use, so the active table and the default one must then
  // give the same task.
  COACHSetTargets(nullptr);
  EXPECT_EQ(COACHDefaultTargets().open[GetParam().target], GetParam().task);
  EXPECT_EQ(COACHTargets().open[GetParam().target], GetParam().task);
}

INSTANTIATE_TEST_SUITE_P(Entries, CoachDefaultTarget, ::testing::ValuesIn(kTargets),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the screen in the front end ------------------------------------------------------------

std::vector<int32_t> reached;
// Stands in for every target screen. It takes itself off the process callbacks before noting the
// call, so that later frames don't add a second entry to the list.
int32_t targettask(int32_t arg) {
  RemoveProcessCallback(targettask, arg);
  reached.push_back(arg);
  return 0;
}

// Brings up the real front end with the file reader and a loaded league, and replaces the
// navigation targets with a recording task. Tests queue a screen's open or close task and then run
// a frame to let it happen. Since some of them write team records, the original records are kept
// and put back afterwards.
class CoachScreen : public fetest::FrontEndVisitTest {
 protected:
  void SetUp() override {
    FrontEndVisitTest::SetUp();
    // A fatal failure in the base set-up only returns from that function, so it has to be checked
    // here before anything is built on it.
    if (HasFatalFailure()) return;
    gSettings.current_mode = 0;
    gSettings.language = 0;
    seedrandom(1234);
    // Shared animation and backdrop state starts afresh, so that an image
    // does not depend on the tests run before it.
    BackdropReset();
    CornerReset();
    // The game's main starts the asynchronous reader; the screen's files need it.
    ASSERT_GT(RFAsyncInit(16), 0);
    FEInit();
    GUIAddInputFilter(MENUInputFilter);
    ASSERT_EQ(DB_loadLeague(), 0);
    uint32_t size = 0, count = 0;
    auto* teams = static_cast<uint8_t*>(DB_readChunk(db::kChunkTeamRecords, &size, &count));
    ASSERT_NE(teams, nullptr);
    // The whole chunk is copied before its block is freed, since the block can't be used after
    // that. The record count is kept as well, because writing the chunk back needs it.
    original_.assign(teams, teams + size);
    originalcount_ = count;
    DB_freeBlock(reinterpret_cast<void**>(&teams));
    reached.clear();
    COACHTargetTable t{};
    // Every target gets the same task, so leaving the coach screen never opens a real one unless a
    // test sets its own table.
    for (FETask& f : t.open) f = targettask;
    COACHSetTargets(&t);
  }
  void TearDown() override {
    // A test may end with the screen still up, for example under a question. The close task needs
    // a frame to run, so this must come before the front end is shut down.
    if (COACHCurrent() != nullptr) {
      AddProcessCallback(COACHClose, 0);
      frame();
    }
    COACHSetTargets(nullptr);
    // The data set is shared by the whole run: its records go back.
    if (!original_.empty()) {
      EXPECT_EQ(DB_writeChunk(db::kChunkTeamRecords, original_.data(), static_cast<uint32_t>(original_.size()),
                              originalcount_),
                0);
    }
    // The front end goes down before the reader that serves its files, the reverse of the order in
    // the set-up.
    FEShutdown();
    RFAsyncShutdown();
    FrontEndVisitTest::TearDown();
  }
  // One turn of the front end's loop: queued process callbacks first, then interface events, then
  // the pointer, drawn last so that it lies on top.
  static void frame() {
    servicesystemtasks(0);
    GUIDispatch();
    GUIDrawPointer();
  }
  // Frames on the stepped clock until both files have arrived.
  static void untilloaded() {
    // The limit of 200 frames ends the wait if a file never arrives, and a closed screen ends it
    // at once. The state is fetched anew on each pass because a frame may close the screen.
    for (int32_t i = 0; i < 200 && COACHCurrent() != nullptr; ++i) {
      const COACHState* s = COACHCurrent();
      if (s->logoloaded > 0 && s->diagramloaded > 0) break;
      guitest::ScriptDriver::advance(1);
      frame();
    }
    // One more frame after the files are in, so that the screen has had a turn with both of them
    // before a test looks at it.
    frame();
  }
  void open() {
    // Seeding again gives the screen the same random numbers however many the set-up has used.
    seedrandom(1234);
    AddProcessCallback(COACHOpen, 0);
    frame();
    ASSERT_NE(COACHCurrent(), nullptr);
  }
  // Reads the record from the file and not from the cache, so a test sees what was really stored.
  // The word is copied out before the block is freed.
  uint32_t storedword(int32_t team) {
    uint32_t size = 0, count = 0;
    auto* teams = static_cast<db::TeamRecord*>(DB_readChunk(db::kChunkTeamRecords, &size, &count));
    EXPECT_NE(teams, nullptr);
    if (teams == nullptr) return 0;
    const uint32_t w = teams[team].word0;
    DB_freeBlock(reinterpret_cast<void**>(&teams));
    return w;
  }
  std::vector<uint8_t> original_;
  uint32_t originalcount_ = 0;
};

TEST_F(CoachScreen, OpensOnTheHomeTeamWithItsStoredValues) {
  ExhibSettings.homeTeam = 4;
  ExhibSettings.awayTeam = 9;
  // With no user on either side the home team is the one chosen, which makes team 4 the expected
  // result whatever the loaded settings held.
  for (auto& side : ExhibSettings.users)
    for (int16_t& u : side) u = 0;
  // The settings exist both as a global and in the cache; the two are kept alike so that the
  // screen sees the same teams from either.
  if (g_dbCaches.exhib != nullptr) *g_dbCaches.exhib = ExhibSettings;
  open();
  const COACHState* s = COACHCurrent();
  EXPECT_EQ(s->team, 4);
  int16_t want[COACH_VALUES];
  COACHReadWord(g_dbCaches.teams[4].word0, want);
  for (int32_t v = 0; v < COACH_VALUES; ++v) EXPECT_EQ(s->values[4][v], want[v]) << v;
  EXPECT_EQ(SpinnerCurrent(COACHObject(COACH_OBJ_OFFENCE)), want[COACH_OFFENCE]);
  // The slider counts its positions from 0 while the levels start at 1, so level 3 stands at
  // position 2. The spinner above holds its choice without an offset.
  EXPECT_EQ(SliderValue(COACHObject(COACH_OBJ_SHOOTING)), want[COACH_SHOOTING] - 1);
  EXPECT_EQ(s->nav.count, 5);
  EXPECT_EQ(s->section, COACH_SEC_OFFENCE);
}

TEST_F(CoachScreen, DiagramWaitsForItsFile) {
  open();
  // No completion has run yet: focusing a spinner changes the section only.
  ASSERT_EQ(COACHCurrent()->diagramloaded, 0);
  // The handler is called directly with a focus event, the way the menu would when the spinner is
  // reached.
  COACHDefenceChanged(COACHObject(COACH_OBJ_DEFENCE), GUI_EV_FOCUS);
  frame();
  EXPECT_EQ(COACHCurrent()->section, COACH_SEC_DEFENCE);
  // -1 means that no diagram is shown yet. The section has already changed, so it alone decides
  // what appears once the file is in.
  EXPECT_EQ(COACHCurrent()->shown, -1);
  EXPECT_STREQ(COACHCurrent()->diagramtext, "");
  untilloaded();
  const COACHState* s = COACHCurrent();
  ASSERT_GT(s->diagramloaded, 0);
  EXPECT_EQ(s->shown, s->values[s->team][COACH_DEFENCE]);
  // Text 311 is the section's name; a colon, two spaces and the name of the choice follow it.
  const std::string want = std::string(STRGet(0, 311)) + ":  " + STRGet(0, COACHChoiceText(COACH_SEC_DEFENCE, s->shown));
  EXPECT_EQ(std::string(s->diagramtext), want);
}

TEST_F(CoachScreen, SwitchingTeamKeepsTheSectionAndShowsTheNewTeamsChoice) {
  open();
  untilloaded();
  // Two teams with different penalty-kill choices in the working copy.
  const COACHState* s = COACHCurrent();
  ASSERT_GE(s->listcount, 2);
  const int32_t first = s->team;
  // Picks whichever of the first two listed teams isn't on show, so the switch is a real one
  // wherever the first team stands in the list.
  const int32_t other = s->listed[0] == first ? s->listed[1] : s->listed[0];
  GUIObject* pk = COACHObject(COACH_OBJ_PENALTYKILL);
  COACHPenaltyKillChanged(pk, GUI_EV_FOCUS);
  frame();
  ASSERT_EQ(s->section, COACH_SEC_PENALTYKILL);
  const int32_t firstchoice = s->values[first][COACH_PENALTYKILL];
  GUIObject* ladder = COACHObject(COACH_OBJ_TEAMS);
  int32_t index = 0;
  while (s->listed[index] != other) ++index;
  // The ladder works with positions in the list, not team numbers, which is why the position was
  // searched for first. Setting it doesn't tell the screen, so the handler is called next.
  LadderSetCurrent(ladder, index);
  COACHTeamChanged(ladder, GUI_EV_CHOSEN);
  frame();
  EXPECT_EQ(s->team, other);
  EXPECT_EQ(s->section, COACH_SEC_PENALTYKILL);
  EXPECT_EQ(s->shown, s->values[other][COACH_PENALTYKILL]);
  EXPECT_EQ(SpinnerCurrent(pk), s->values[other][COACH_PENALTYKILL]);
  // The first team's values are untouched by the switch.
  EXPECT_EQ(s->values[first][COACH_PENALTYKILL], firstchoice);
  // Four symbols stand on the rink for the penalty kill.
  EXPECT_EQ(shownsymbols(s->symbols), 4);
  // Moving the spinner to another team's choice is not an edit and must not count as one, or
  // leaving would ask about changes nobody made.
  EXPECT_EQ(s->changes, 0);
}

TEST_F(CoachScreen, AcceptStoresTheCoachBitsAndKeepsEveryOtherBit) {
  // Team 2's first word gets every bit outside the coach fields set.
  ASSERT_NE(g_dbCaches.teams, nullptr);
  // Sets bits 22 to 31 and bit 7, all outside the coach fields, while bits 0 to 6 keep what was
  // loaded. If accept rebuilt the word from the six values alone, these bits would be lost.
  const uint32_t others = (g_dbCaches.teams[2].word0 & ~COACH_WORD_BITS) | 0xFFC00080u;
  g_dbCaches.teams[2].word0 = others | (g_dbCaches.teams[2].word0 & COACH_WORD_BITS);
  ExhibSettings.homeTeam = 2;
  if (g_dbCaches.exhib != nullptr) *g_dbCaches.exhib = ExhibSettings;
  open();
  untilloaded();
  const COACHState* s = COACHCurrent();
  ASSERT_EQ(s->team, 2);
  const int16_t before = s->values[2][COACH_POWERPLAY];
  GUIObject* pp = COACHObject(COACH_OBJ_POWERPLAY);
  // A press and its release together make one step, so the change count must be 1 and not 2. The
  // choice wraps, so 3 would go to 0.
  SpinnerEvent(pp, GUI_EV_PRESS);
  SpinnerEvent(pp, GUI_EV_RELEASE);
  EXPECT_EQ(s->values[2][COACH_POWERPLAY], (before + 1) % 4);
  EXPECT_EQ(s->changes, 1);
  GUIObject* checking = COACHObject(COACH_OBJ_CHECKING);
  // Position 4 is the slider's last and stands for level 5. The value is taken over by the handler
  // on release, not by moving the slider.
  SliderSetPos(checking, 4);
  COACHCheckingChanged(checking, GUI_EV_RELEASE);
  EXPECT_EQ(s->values[2][COACH_CHECKING], 5);
  int16_t expect[COACH_VALUES];
  // Copied now because accept closes the screen, and the state behind the pointer can't be read
  // afterwards.
  std::memcpy(expect, s->values[2], sizeof expect);
  COACHAccept(COACHObject(COACH_OBJ_ACCEPT), GUI_EV_CHOSEN);
  frame();
  EXPECT_EQ(COACHCurrent(), nullptr);
  const uint32_t stored = storedword(2);
  EXPECT_EQ(stored & ~COACH_WORD_BITS, others);
  EXPECT_EQ(stored, COACHWriteWord(others, expect));
  // Accept has to update the cached record as well as the file, or a screen opened next would
  // still show the old values.
  EXPECT_EQ(g_dbCaches.teams[2].word0, stored);
  // Accept in the exhibition leads back to the set-up screen.
  EXPECT_EQ(FEScreenExit, GSClose);
  // The fixture closes only the coach screen, so the set-up screen opened by accept has to be
  // closed here.
  AddProcessCallback(GSClose, 0);
  frame();
}

TEST_F(CoachScreen, CancelWithoutChangesLeavesTheRecordsAlone) {
  // Read from the file before the screen opens, so that the comparison covers the whole visit and
  // not just the cancel.
  const uint32_t before = storedword(0);
  open();
  untilloaded();
  COACHCancel(COACHObject(COACH_OBJ_CANCEL), GUI_EV_CHOSEN);
  frame();
  EXPECT_EQ(COACHCurrent(), nullptr);
  EXPECT_EQ(storedword(0), before);
}

TEST_F(CoachScreen, CancelWithChangesAsksFirst) {
  open();
  untilloaded();
  GUIObject* off = COACHObject(COACH_OBJ_OFFENCE);
  // The press alone already steps the spinner, which is enough to count as a change; no release is
  // needed.
  SpinnerEvent(off, GUI_EV_PRESS);
  COACHCancel(COACHObject(COACH_OBJ_CANCEL), GUI_EV_CHOSEN);
  frame();
  // The question is up; the screen stays until it is answered.
  EXPECT_NE(COACHCurrent(), nullptr);
}

TEST_F(CoachScreen, NavigationWithoutChangesGoesStraightToTheTarget) {
  open();
  untilloaded();
  GUIObject* nav = COACHObject(COACH_OBJ_NAV);
  // The ladder's current entry can be assigned directly, without events. Entry 4 exists because
  // the exhibition lists five.
  LadderCurrent(nav) = 4;  // edit lines
  COACHNavigate(nav, GUI_EV_CHOSEN);
  frame();
  // The second frame gives the target's task its turn after the coach screen has closed.
  frame();
  EXPECT_EQ(COACHCurrent(), nullptr);
  ASSERT_EQ(reached.size(), 1u);
}

TEST_F(CoachScreen, NavigationWithChangesAsksFirst) {
  open();
  untilloaded();
  GUIObject* shooting = COACHObject(COACH_OBJ_SHOOTING);
  // Adding 1 modulo 5 keeps the position within 0 to 4 and always gives one that differs from the
  // stored level, so there is a change to ask about.
  SliderSetPos(shooting, (SliderValue(shooting) + 1) % 5);
  COACHShootingChanged(shooting, GUI_EV_RELEASE);
  GUIObject* nav = COACHObject(COACH_OBJ_NAV);
  LadderCurrent(nav) = 0;
  COACHNavigate(nav, GUI_EV_CHOSEN);
  frame();
  frame();
  EXPECT_NE(COACHCurrent(), nullptr);
  // No target may be reached while the question is open, even after the second frame that is
  // enough without changes.
  EXPECT_TRUE(reached.empty());
}

TEST_F(CoachScreen, ScreenNotInPlaceYetBringsTheCoachBackWithAMessage) {
  // Starts from the default table and replaces a single entry, so the other targets stay usable.
  COACHTargetTable table = COACHDefaultTargets();
  table.open[COACH_TO_CREATEPLAYER] = COACHNotBuilt;  // as a screen not built yet
  COACHSetTargets(&table);
  open();
  untilloaded();
  GUIObject* nav = COACHObject(COACH_OBJ_NAV);
  // The ladder position chosen below is an index into this list, so the test first makes sure that
  // entry 2 is the replaced target.
  ASSERT_EQ(COACHCurrent()->nav.target[2], COACH_TO_CREATEPLAYER);
  LadderCurrent(nav) = 2;
  COACHNavigate(nav, GUI_EV_CHOSEN);
  // Leaving the screen, running the replacement task and opening the coach again take several
  // frames.
  for (int32_t i = 0; i < 4; ++i) frame();
  // The screen was left and opened again; the message stands over it.
  ASSERT_NE(COACHCurrent(), nullptr);
  EXPECT_EQ(FEScreenExit, COACHClose);
  // The message has a menu level of its own above the coach screen's, so two levels are the least
  // that can be there.
  ASSERT_GE(GUIGetMenuDepth(), 2);
  const GUIObject& level = GUIGetMenu()->levels[GUIGetMenuDepth() - 1];
  std::string texts;
  // The message may sit in an item or in one of an item's children, so the texts of both are
  // joined and searched together. Items without a text hold null and are skipped.
  for (int32_t i = 0; i < level.childcount; ++i)
    for (int32_t k = 0; k < level.children[i].itemcount; ++k) {
      const GUIDrawItem& it = level.children[i].items[k];
      if (it.text != nullptr) texts += it.text;
      for (int32_t c = 0; c < it.childcount; ++c)
        if (it.children[c].text != nullptr) texts += it.children[c].text;
    }
  EXPECT_NE(texts.find(STRGet(0, GS_TEXT_NOT_READY)), std::string::npos) << texts;
}

// Each line starts with the tick at which it takes effect. The pointer is parked first so that it
// is at the same spot in each image, and the shot waits until tick 90 to let the files arrive.
constexpr const char* kScript = R"(# the screen comes up, the files arrive, a shot
1  mouse 8 470 0
90 shot coach-exhibition
92 end
)";

TEST_F(CoachScreen, Golden) {
  // Seeded again just before the screen is queued, since the set-up may have used random numbers
  // and the image has to come out the same each time.
  seedrandom(1234);
  AddProcessCallback(COACHOpen, 0);
  guitest::ScriptDriver driver;
  std::string error;
  ASSERT_TRUE(driver.load(kScript, &error)) << error;
  // The limit of 120 lies beyond the script's end at 92, so a normal run is ended by the script.
  const auto shots = driver.run([] { return frame(), true; }, 120);
  // Without this check a run that took no picture would pass, as the loop below would have nothing
  // to compare.
  ASSERT_EQ(shots.size(), 1u);
  for (const auto& [name, tga] : shots) guitest::expectscriptgolden(name, tga);
}

}  // namespace
