// The new playoffs and group league dialogs over the game set-up screen and
// the pairing screen they lead to: the dialogs' refusals, the positions and
// their stepping, the rating bars, and accept creating the league from the
// positions (the header on disk checked against the positions), driven by
// scripted mouse input on the headless front end.
#include "league/pairing_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "frontend/gamesetup.h"
#include "frontend/screens.h"
#include "gui/ladder.h"
#include "gui/powerbar.h"
#include "league/leaguerecords.h"
#include "league/screenfixture.h"
#include "shell/config.h"
#include "shell/dbio.h"
#include "shell/leaguecache.h"

namespace {

using leaguetest::LeagueScreenTest;

// Object indexes in the dialog. The accept button follows the spinners: with two spinners it is
// object 4, with three it is object 5.
constexpr int kDlgName = 1, kDlgFirstSpinner = 2;

class PairingFlow : public LeagueScreenTest {
 protected:
  // The pairing screen is reset before the base fixture tears down, so it does not carry over into
  // the next test.
  void TearDown() override {
    SEASResetPairingScreen();
    LeagueScreenTest::TearDown();
  }
  // The set-up screen is opened first because the dialogs lie over it. Each task is only queued by
  // AddProcessCallback(), so frames have to run before the menu depth is taken or the dialog's
  // objects are looked up.
  void openDialog(int32_t (*task)(int32_t)) {
    AddProcessCallback(GSOpenExhibition, 0);
    driver_.run(10);
    base_ = GUIGetMenuDepth();
    AddProcessCallback(task, 0);
    driver_.run(10);
    ASSERT_NE(SEASSeasonDialogObjects(), nullptr);
  }
  // The object array is looked up on each call because it is null once the dialog has closed. Do
  // not keep the reference across an accept or a cancel.
  GUIObject& item(int i) { return SEASSeasonDialogObjects()[i]; }
  GUIObject& pairing(int i) { return SEASPairingObjects()[i]; }
  // The press comes first so that the name field is active when the characters are typed.
  void enterName(const char* name) {
    GUISendEvent(&item(kDlgName), GUI_EV_PRESS);
    type(item(kDlgName), name);
  }
  // The accept button: the one after the spinners.
  void accept(int spinners) {
    GUISendEvent(&item(kDlgFirstSpinner + spinners), GUI_EV_PRESS);
    driver_.run(30);
  }
  // Plays a mouse script for the given number of frames and returns the screenshots by the names
  // used in it. The lambda is one frame of the front end: system tasks, event dispatch, then the
  // pointer.
  std::map<std::string, std::vector<uint8_t>> play(const std::string& script, int frames) {
    guitest::ScriptDriver driver;
    std::string error;
    EXPECT_TRUE(driver.load(script, &error)) << error;
    return driver.run(
        [] {
          servicesystemtasks(0);
          GUIDispatch();
          GUIDrawPointer();
          return true;
        },
        frames);
  }
  // Moves to the centre of the object, presses two frames later and releases two frames after
  // that. With t = 12 the press is at 14 and the release at 16.
  static std::string click(const GUIObject& o, int t) {
    const int x = (o.bounds.x0 + o.bounds.x1) / 2, y = (o.bounds.y0 + o.bounds.y1) / 2;
    char s[96];
    std::snprintf(s, sizeof s, "%d mouse %d %d 0\n%d mouse %d %d 1\n%d mouse %d %d 0\n", t, x, y, t + 2, x, y,
                  t + 4, x, y);
    return s;
  }
  static int barValue(GUIObject& bar) { return PowerBarValue(&bar); }
  // A rating as the bar shows it (the bar holds at most its maximum).
  static int shown(int rating) { return std::min(rating, kPairBarMaximum); }
  // The header chunk as written to the current league's file.
  static db::LeagueHeader headerOnDisk() {
    db::LeagueHeader h{};
    uint32_t size = 0, count = 0;
    void* chunk = DB_readChunk(db::kChunkLeagueHeader, &size, &count);
    EXPECT_NE(chunk, nullptr);
    if (chunk && size >= sizeof h) std::memcpy(&h, chunk, sizeof h);
    if (chunk) DB_freeBlock(&chunk);
    return h;
  }
  int base_ = 0;
};

TEST_F(PairingFlow, PlayoffsDialogRefusesATakenNameThenThePairingScreenCreatesTheLeague) {
  SEASState.pairing = SEASClubPairingList;
  // A league with this name must exist before the dialog opens. The switch back to exhibition mode
  // lets the later check show that no league becomes current before the pairing screen's accept.
  ASSERT_EQ(SEASCreateLeague(kLeaguePlayoffsOnly, 0, 0, "Taken"), kSEASCreated);
  ASSERT_GE(keepCurrent(), 2);
  DB_setCurrentLeague(FEMODE_EXHIBITION, 0);
  openDialog(SEASNewPlayoffsDialog);
  EXPECT_EQ(SEASDialogType(), kLeaguePlayoffsOnly);
  guitest::expectscriptgolden("newplayoffs_dialog", shot());

  // A playoffs league of that name exists: "%s %s" with text 993.
  enterName("Taken");
  EXPECT_NE(topTexts().find(std::string("\"Taken\" Playoffs ") + STRGet(0, kTextNameTaken)),
            std::string::npos)
      << topTexts();
  EXPECT_STREQ(SEASState.leagueName, "");
  GUIPopDialog(0);
  driver_.run(3);

  enterName("Spring");
  GUISendEvent(&item(kDlgFirstSpinner), GUI_EV_PRESS);  // best of 5
  accept(2);
  EXPECT_EQ(SEASSeasonDialogObjects(), nullptr);
  ASSERT_NE(SEASPairingObjects(), nullptr) << "the pairing screen is open";
  EXPECT_EQ(FEMode(), FEMODE_EXHIBITION) << "nothing is created before the pairing screen's accept";
  EXPECT_EQ(SEASState.seriesChoice, 1);
  for (int p = 0; p < 16; ++p) EXPECT_EQ(SEASState.pairing[p], SEASClubPairingList[p]) << p;
  EXPECT_STREQ(pairing(kPairLabels + 0).items[0].text, "1 vs. 8");
  EXPECT_STREQ(pairing(kPairLabels + 7).items[0].text, "4 vs. 5");
  EXPECT_EQ(barValue(pairing(kPairBars + 3)),
            shown(g_dbCaches.teams[SEASClubPairingList[3]].ratingDisplay[0]));

  // Position 0 (team 6) steps past the ids other positions hold: 7, 8, 9
  // and 10 are taken, 11 is free.
  GUISendEvent(&pairing(kPairPositions + 0), GUI_EV_PRESS);
  EXPECT_EQ(SEASState.pairing[0], 11);
  EXPECT_EQ(barValue(pairing(kPairBars + 0)), shown(g_dbCaches.teams[11].ratingDisplay[0]));
  // Another category refreshes every bar.
  LadderCurrent(&pairing(kPairCategory)) = 4;
  GUISendEvent(&pairing(kPairCategory), GUI_EV_CHOSEN);
  for (int p : {0, 9, 15})
    EXPECT_EQ(barValue(pairing(kPairBars + p)),
              shown(g_dbCaches.teams[SEASState.pairing[p]].ratingDisplay[4]))
        << p;
  // A copy is taken before accept, so the file is compared with what the screen showed and not
  // with whatever the state holds afterwards.
  const auto positions = SEASState.pairing;

  const std::string script =
      "0 mouse 320 20 0\n10 shot pairing_playoffs\n" + click(pairing(kPairAccept), 12) + "80 end\n";
  const auto shots = play(script, 100);
  ASSERT_EQ(shots.count("pairing_playoffs"), 1u);
  guitest::expectscriptgolden("pairing_playoffs", shots.at("pairing_playoffs"));
  ASSERT_GE(keepCurrent(), 2);
  EXPECT_EQ(SEASPairingObjects(), nullptr);
  EXPECT_NE(LCTSObjects(), nullptr) << "the league teams screen follows";
  EXPECT_EQ(FEMode(), kLeaguePlayoffsOnly);
  int number = 0;
  EXPECT_STREQ(DB_currentLeagueName(&number), "\"Spring\" Playoffs");

  // The file holds the header made from the positions.
  const db::LeagueHeader disk = headerOnDisk();
  EXPECT_EQ(std::memcmp(&disk, LHLoaded(), sizeof disk), 0) << "the live header was saved";
  EXPECT_EQ(LHType(disk), kLeaguePlayoffsOnly);
  EXPECT_EQ(disk.teams, 16);
  EXPECT_EQ(disk.seriesLength, 5);
  // Position i meets position i + 8, and the two are stored in neighbouring slots: positions 0 and
  // 8 go to slots 0 and 1, positions 7 and 15 to slots 14 and 15.
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(disk.slotTeam[2 * i], positions[i]) << i;
    EXPECT_EQ(disk.slotTeam[2 * i + 1], positions[i + 8]) << i;
  }
}

TEST_F(PairingFlow, GroupLeagueDialogLeadsToTwoGroupsOfSixAndTheirSchedule) {
  openDialog(SEASNewGroupLeagueDialog);
  EXPECT_EQ(SEASDialogType(), kLeagueGroup);
  guitest::expectscriptgolden("newgroup_dialog", shot());

  // Accept without a name: text 994, nothing goes on.
  accept(3);
  EXPECT_NE(topTexts().find(STRGet(0, kTextNameEmpty)), std::string::npos) << topTexts();
  EXPECT_EQ(SEASPairingObjects(), nullptr);
  GUIPopDialog(0);
  driver_.run(3);

  enterName("Cup");
  GUISendEvent(&item(kDlgFirstSpinner + 0), GUI_EV_PRESS);  // meetings: 3
  GUISendEvent(&item(kDlgFirstSpinner + 0), GUI_EV_PRESS);  // meetings: 2
  GUISendEvent(&item(kDlgFirstSpinner + 1), GUI_EV_PRESS);  // 12 teams
  accept(3);
  ASSERT_NE(SEASPairingObjects(), nullptr);
  EXPECT_EQ(SEASState.meetingsChoice, 2);
  EXPECT_EQ(SEASState.teamsChoice, 1);
  // Six positions a group; the others are hidden and hold no team.
  for (int p = 0; p < 16; ++p) {
    SCOPED_TRACE(p);
    // Each group has a block of eight positions. With six teams a group, 0 to 5 and 8 to 13 are
    // used, while 6, 7, 14 and 15 are hidden.
    const bool used = p % 8 < 6;
    EXPECT_EQ(SEASState.pairing[p], used ? SEASState.nationalList[p] : 255);
    EXPECT_EQ((pairing(kPairPositions + p).flags & GUI_VISIBLE) != 0, used);
    EXPECT_EQ((pairing(kPairBars + p).flags & GUI_VISIBLE) != 0, used);
  }
  EXPECT_STREQ(pairing(kPairLabels + 0).items[0].text, "") << "a group league has no pairing labels";

  // Stepping from 25 skips the all-star teams 26 and 27 and the taken 28
  // and 29.
  SEASState.pairing[0] = 25;
  GUISendEvent(&pairing(kPairPositions + 0), GUI_EV_PRESS);
  EXPECT_EQ(SEASState.pairing[0], 30);
  // A hidden position does nothing.
  GUISendEvent(&pairing(kPairPositions + 6), GUI_EV_PRESS);
  EXPECT_EQ(SEASState.pairing[6], 255);
  const auto positions = SEASState.pairing;

  const std::string script =
      "0 mouse 320 20 0\n10 shot pairing_groups\n" + click(pairing(kPairAccept), 12) + "80 end\n";
  const auto shots = play(script, 100);
  ASSERT_EQ(shots.count("pairing_groups"), 1u);
  guitest::expectscriptgolden("pairing_groups", shots.at("pairing_groups"));
  ASSERT_GE(keepCurrent(), 2);
  EXPECT_NE(LCTSObjects(), nullptr);
  EXPECT_EQ(FEMode(), kLeagueGroup);

  const db::LeagueHeader disk = headerOnDisk();
  EXPECT_EQ(std::memcmp(&disk, LHLoaded(), sizeof disk), 0);
  EXPECT_EQ(disk.teams, 12);
  // Each group of six has 6 * 5 / 2 = 15 pairs that meet twice, which is 30 games; two groups make
  // 60.
  EXPECT_EQ(disk.games, 2 * 6 * 5);
  // The groups alternate in the slots: the first group takes the even ones and the second the odd
  // ones, up to slot 11.
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(disk.slotTeam[2 * i], positions[i]) << i;
    EXPECT_EQ(disk.slotTeam[2 * i + 1], positions[i + 8]) << i;
  }
  int real = 0;
  // Only real games are counted, since the schedule may also hold empty records. Each side must be
  // a slot below 12, not a team number.
  for (const db::SchedGame& g : LHSeasonSchedule(*LHLoaded()))
    if (SGReal(g)) {
      ++real;
      EXPECT_LT(g.home, 12);
      EXPECT_LT(g.away, 12);
    }
  EXPECT_EQ(real, 60);
}

TEST_F(PairingFlow, CancelReturnsAndAFailedCreationStaysWithItsMessage) {
  openDialog(SEASNewPlayoffsDialog);
  enterName("Broken");
  accept(2);
  ASSERT_NE(SEASPairingObjects(), nullptr);
  // The mode and the league number are noted before the failing accept, so the checks can show
  // that a half-made league was not left as the current one.
  const int mode = FEMode(), league = gSettings.current_league;
  dbio::failAfter(5);  // the disk fails early in the creation
  GUISendEvent(&pairing(kPairAccept), GUI_EV_CHOSEN);
  // The failure is switched off before more frames run, so only the creation is affected and the
  // message can be shown normally.
  dbio::failAfter(-1);
  driver_.run(3);
  EXPECT_NE(topTexts().find(STRGet(0, kTextCreateFailed)), std::string::npos) << topTexts();
  EXPECT_NE(SEASPairingObjects(), nullptr) << "the screen stays for another try";
  EXPECT_EQ(FEMode(), mode);
  EXPECT_EQ(gSettings.current_league, league);
  // The name is kept so that another try does not need the dialog again.
  EXPECT_STREQ(SEASState.leagueName, "Broken");
  GUIPopDialog(0);
  driver_.run(3);

  GUISendEvent(&pairing(kPairCancel), GUI_EV_CHOSEN);
  driver_.run(10);
  EXPECT_EQ(SEASPairingObjects(), nullptr);
  EXPECT_TRUE(GSCurrentView().open) << "back to the set-up screen";
  EXPECT_EQ(LCTSObjects(), nullptr);
}

TEST_F(PairingFlow, TheScreenOpensOnlyForPlayoffsAndGroupLeagues) {
  AddProcessCallback(GSOpenExhibition, 0);
  driver_.run(10);
  for (int type : {0, kLeagueSeason, kLeagueTournament, kLeagueGroupsOnly}) {
    SCOPED_TRACE(type);
    // Only the type bits are replaced and the template's other flags stay as they were, so the
    // league type is what makes the screen refuse to open.
    SEASTemplate.flags = static_cast<uint8_t>((SEASTemplate.flags & ~kLHTypeMask) | type);
    AddProcessCallback(SEASTeamPairingOpen, 0);
    driver_.run(3);
    EXPECT_EQ(SEASPairingObjects(), nullptr);
  }
}

}  // namespace
