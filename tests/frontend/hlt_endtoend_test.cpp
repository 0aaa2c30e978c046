// A highlight from end to end: saved from the replay menu of a headless
// match, picked in the front end's highlight dialog, and watched in a new
// match through the replay menu to its end, where the match's blocks are the
// ones recorded live when it was saved; closing the menu ends the match.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "arena/arena_testseam.h"
#include "arena/hltdialog.h"
#include "arena/replay.h"
#include "arena/replaymenu.h"
#include "cmn/keyboard.h"
#include "cmn/timer.h"
#include "frontend/fe_fixture.h"
#include "frontend/frontend.h"
#include "gui/guimgr.h"
#include "gui/guiobj.h"
#include "gui/ugi.h"
#include "match/hotkeys.h"
#include "match/keypoll.h"
#include "match/matchparts.h"
#include "match/objects.h"
#include "match/play_fixture.h"
#include "platform/files.h"
#include "shell/resfile.h"

namespace {

namespace fs = std::filesystem;

uint64_t fnv(const std::vector<uint8_t>& v) {
  uint64_t h = 1469598103934665603ull;
  for (uint8_t b : v) h = (h ^ b) * 1099511628211ull;
  return h;
}

// The registered blocks' hash at the last event recorded live.
uint64_t lastlivehash = 0;
void keeplast(int32_t, bool playback) {
  if (!playback) lastlivehash = fnv(RPSnapshotState());
}

std::deque<int32_t> keys;
int32_t readkeys() {
  if (keys.empty()) return 0;
  const int32_t k = keys.front();
  keys.pop_front();
  return k;
}

// Scripted front-end steps: at the tick, the action.
struct Step {
  int32_t tick;
  std::function<void()> act;
};
std::vector<Step> script;
size_t scriptat = 0;
int32_t scriptstart = 0;
constexpr int32_t kVisitLimit = 20 * 120;

int32_t inputtask(int32_t, int32_t) {
  const int32_t now = tickdiff(timerticks.load(), scriptstart);
  while (scriptat < script.size() && script[scriptat].tick <= now) script[scriptat++].act();
  if (now > kVisitLimit && FEExitFlag == FE_STAY) {
    ADD_FAILURE() << "the visit did not end";
    FEExitFlag = FE_QUIT;
  }
  return 0;
}

void runscript(std::vector<Step> steps) {
  script = std::move(steps);
  scriptat = 0;
  scriptstart = timerticks.load();
  addsystemtask(inputtask, 1, 0);
}

// ---- the first match: saving from the menu --------------------------------------------

struct Saving {
  bool done = false;
  uint64_t recorded = 0;  // the live blocks when the highlight was saved
  int32_t lastevent = 0;
  bool saved = false;
};
Saving saving;
int (*liveflow)() = nullptr;

int saveflow() {
  const int r = liveflow();
  if (!saving.done && glticks >= 3000 && RPHasReplay() && !RPInPlayback()) {
    saving.done = true;
    saving.recorded = lastlivehash;
    RPMOpen(0);
    saving.lastevent = RPRing().lastevent;
    // The save button's name entry: "E2E", then Enter.
    keys = {'E', '2', 'E', 13};
    setkeyreader(readkeys);
    RPMOpenNameEntry();
    for (int i = 0; i < 8 && RPMNameEntryOpen(); ++i) {
      CTRLPollKeys();
      RPMNameEntry(0);
    }
    setkeyreader(nullptr);
    saving.saved = !RPMNameEntryOpen() && RPMMessageId() == 0;
    RPMClose(0);
    matchstate.abort = 1;
  }
  return r;
}

// ---- the second match: watching it -----------------------------------------------------

struct Watching {
  int32_t frames = 0;
  bool opened = false;
  bool fileplayback = false;
  bool saveselectable = true;
  bool played = false;
  bool ended = false;
  uint64_t endhash = 0;
  int32_t endtime = -1;
  int32_t startedat = -1;  // the playback time when the menu opened
};
Watching watching;

int watchprocess(intptr_t) {
  Watching& w = watching;
  if (++w.frames > 20000) {
    ADD_FAILURE() << "the highlight never reached its end";
    matchstate.abort = 1;
    return 0;
  }
  if (!RPMIsOpen()) return 1;
  if (!w.opened) {
    w.opened = true;
    w.fileplayback = KEYFilePlayback() != 0;
    GUIObject* save = RPMButton(RPM_SAVE);
    w.saveselectable = save == nullptr || (save->flags & GUI_SELECTABLE) != 0;
    w.startedat = RPPlaybackTime();
    UGIPress(RPMButton(RPM_RW1 + 5));  // play
    w.played = RPSpeed() != kRPPaused;
    return 1;
  }
  if (RPSpeed() != kRPPaused) return 1;
  // Played out: the player stops at the last recorded event.
  w.endtime = RPPlaybackTime();
  w.endhash = fnv(RPSnapshotState());
  w.ended = true;
  RPMClose(0);
  return 0;
}

bool watchadded = false;
int watchflow() {
  // The flow's first call comes before the frames, in playback already.
  if (!watchadded) {
    watchadded = true;
    UGIAddProcess(watchprocess, 0);
  }
  return liveflow();
}

class HighlightEndToEnd : public fetest::FrontEndVisitTest {
 protected:
  void SetUp() override {
    FrontEndVisitTest::SetUp();
    if (HasFatalFailure()) return;
    gSettings.current_mode = 0;
    savesettings();
    // The match's animation banks and skeleton into the data set, where
    // the front end's settings look for them.
    for (const char* dir : {gSettings.game_directory, gSettings.cd_directory}) {
      const fs::path gamedata = fs::path(dir) / "GAMEDATA";
      fs::create_directories(gamedata);
      for (const char* name : {"ANIMS.VIV", "PLYRCOMN.VIV"})
        fs::copy_file(matchanimdir() / "GAMEDATA" / name, gamedata / name, fs::copy_options::overwrite_existing);
    }
    char user[260] = "";
    ASSERT_EQ(RFBuildDirPath(user, 2, 0), 0);
    std::string host;
    ASSERT_TRUE(plat::translate_path(user, host));
    fs::create_directories(host);
    userdir_ = host;
    removehighlights();
    saving = Saving{};
    watching = Watching{};
    watchadded = false;
  }
  void TearDown() override {
    delsystemtask(inputtask);
    setkeyreader(nullptr);
    RPSetTickObserver(nullptr);
    RPMResetState();
    removehighlights();
    MatchResetAll();
    pggame = nullptr;
    FrontEndVisitTest::TearDown();
  }
  void removehighlights() {
    for (const auto& e : fs::directory_iterator(userdir_))
      if (e.path().extension() == ".HLT") fs::remove(e.path());
  }
  // One headless match of the game block with the flow hook.
  void playmatch(db::GameInfo* game, int (*flow)()) {
    MatchResetAll();
    stats_ = GameStatsPart{};
    gamestats = &stats_;
    pggame = game;
    pgheadless = true;
    liveflow = matchparts.GFUpdate;
    matchparts.GFUpdate = flow;
    RPSetTickObserver(keeplast);
    PGPrepareGame();
    PGPlayGame();
    RPSetTickObserver(nullptr);
    matchparts.GFUpdate = liveflow;
  }
  fs::path userdir_;
  GameStatsPart stats_{};
};

TEST_F(HighlightEndToEnd, SavedFromTheMenuPickedInTheDialogAndPlayedToTheBlocksItRecorded) {
  // 1. A match whose replay menu saves a highlight.
  auto first = std::make_unique<db::GameInfo>();
  PGBuildPlainGame(*first, 2, 3, kShortRules, 777);
  // A person at the keyboard on home slot 0 (who touches nothing): the
  // highlight keeps them, and the replay key the match set-up gives a
  // watched highlight is served for a side with people on it.
  first->game.users[0][0] = 1;
  first->game.devices[0][0] = 0;
  first->game.owner[0][0] = static_cast<int16_t>(first->game.localMachine);
  playmatch(first.get(), saveflow);
  ASSERT_TRUE(saving.done);
  ASSERT_TRUE(saving.saved) << RPMMessage();
  ASSERT_TRUE(fs::exists(userdir_ / "ZEBOR000.HLT"));

  // 2. The front end's dialog lists it; its row is picked and accepted.
  HLTDialogView seen;
  runscript(std::vector<Step>{{10, [] { AddProcessCallback(HLTScreenEnter, 0); }},
                              {40, [&] {
                                 seen = HLTCurrentDialog();
                                 if (!seen.open || seen.entries.empty()) {
                                   FEExitFlag = FE_QUIT;
                                   return;
                                 }
                                 GUISendEvent(HLTRow(0), GUI_EV_PRESS);
                                 GUISendEvent(&seen.objects[HLT_OBJ_ACCEPT], GUI_EV_PRESS);
                               }}});
  EXPECT_EQ(FEMain(), 1) << "the front end leaves to play";
  delsystemtask(inputtask);
  ASSERT_TRUE(seen.open);
  ASSERT_EQ(seen.entries.size(), 1u);
  EXPECT_EQ(std::string(seen.entries[0].name, strnlen(seen.entries[0].name, 32)), "E2E");
  db::GameInfo& block = FEGameBlock();
  EXPECT_EQ(block.game.source, 2) << "a highlight";
  EXPECT_EQ(block.game.savedGame, 0u) << "file number 000";

  // 3. The match of that block watches the highlight to its end.
  playmatch(&block, watchflow);
  EXPECT_TRUE(watching.opened) << "the replay menu opened on the highlight";
  EXPECT_TRUE(watching.fileplayback) << "watched as a file";
  EXPECT_FALSE(watching.saveselectable) << "no saving while a file is watched";
  EXPECT_TRUE(watching.played);
  ASSERT_TRUE(watching.ended);
  EXPECT_LT(watching.startedat, watching.endtime);
  EXPECT_EQ(watching.endtime, saving.lastevent) << "played to the last recorded event";
  EXPECT_EQ(watching.endhash, saving.recorded) << "the blocks recorded live when it was saved";
  EXPECT_EQ(matchstate.endstate, 2) << "closing the menu ends the match";
  EXPECT_EQ(matchstate.abort, 0);
  EXPECT_EQ(KEYFilePlayback(), 0) << "over with the match";
}

}  // namespace
