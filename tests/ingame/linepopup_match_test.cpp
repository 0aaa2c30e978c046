// A whole headless match with manual line changes and a home keyboard
// user: an input script's key presses go through the keyboard module (as
// the window's key messages do) to the match's control sampler, whose
// line-change key opens the home pop-up; the arrow and Enter keys then
// choose a row, and the match executes that line change in a later tick.
#include "match/play_fixture.h"

#include "ingame_screens.h"
#include "graphics/windows.h"

#include <string>
#include <vector>

#include "cmn/files.h"
#include "cmn/keyboard.h"
#include "ingame/linepopup.h"
#include "match/devices.h"
#include "match/gameflow.h"
#include "match/objects.h"
#include "platform/inputscript.h"
#include "platform/window.h"

namespace {

// The user's line-change pop-up key (key map slot 9): L.
constexpr uint16_t kLineKey = 0x26;

struct Request {
  int32_t tick;
  int side, unit;
};

std::vector<plat::ScriptEvent> script;
size_t nextevent = 0;
bool keysset = false;
int32_t openedat = -1;   // the tick the home pop-up was first seen open
int unitatopen = -1;     // the home side's unit on the ice then
int rowsatopen = 0;
bool wasopen = false;
std::vector<Request> requests;

void sendkey(const plat::ScriptEvent& e) {
  const uint8_t vk = plat::vk_from_scan(e.scan, e.extended, false);
  keymessage(e.down ? plat::wm::keydown : plat::wm::keyup, vk, plat::key_lparam(e.scan, e.extended, e.down));
}

// Once a tick, before the controllers are assigned: the user's key for the
// pop-up (his user record would hold it; the default map leaves slot 9
// free), the script's keys due by now, and what the pop-up shows.
void everytick() {
  if (!keysset && CTRLUserCount() > 0) {
    CtrlUser u = CTRLUser(0);
    u.keymap[9] = kLineKey;
    CTRLSetUserKeys(0, u.keymap.data());
    keysset = true;
  }
  const int32_t now = timerticks.load();
  while (nextevent < script.size() && script[nextevent].tick <= now) sendkey(script[nextevent++]);
  // The player's own pop-up: first seen open after the key, with no
  // pending bit (the automatic form at a stoppage sets one).
  const bool open = LCHGHomeOpen();
  if (openedat < 0 && open && !wasopen && now >= 3000 && (LCHGPendingPopups & 1) == 0) {
    openedat = now;
    unitatopen = teamingame[0].unit;
    if (const GUIObject* p = LCHGPanel(0)) rowsatopen = p->childcount;
  }
  wasopen = open;
  CMAPAssignControllers();
}

int watchrequest(int side, int unit) {
  requests.push_back({timerticks.load(), side, unit});
  return LINERequestChange(side, unit);
}

class LinePopupMatch : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    // The display the match's menus draw on: windows, the fonts, an 8-bit
    // front page and the display manager's full-screen view (a match run
    // without them builds no pop-up at all).
    ingametest::setupdisplay(&front);
    releasewindow();
    starttimer();
    resetkeyboard();
    script.clear();
    nextevent = 0;
    keysset = false;
    openedat = -1;
    unitatopen = -1;
    rowsatopen = 0;
    wasopen = false;
    requests.clear();
  }
  void TearDown() override {
    resetkeyboard();
    PlayTest::TearDown();
    // Files the match left open (written while it ran) are closed here, not
    // by a later test's first file operation.
    closefilehandles();
    ingametest::teardowndisplay();
  }
  WIND* front = nullptr;
};

TEST_F(LinePopupMatch, TheLineKeyOpensThePopupAndARowKeySendsTheChange) {
  std::string error;
  // Mid-play of the first period: the pop-up key, then Down and Enter,
  // each held a tenth of a second (the match reads input every fourth
  // timer tick).
  ASSERT_TRUE(plat::parse_input_script(
                  "3000 key 0x26 down\n"
                  "3012 key 0x26 up\n"
                  "3060 key 0x50 down\n"
                  "3072 key 0x50 up\n"
                  "3100 key 0x1C down\n"
                  "3112 key 0x1C up\n",
                  &script, &error))
      << error;
  PGBuildPlainGame(*block, 2, 3, kShortRules | 1u << 9, 4242);  // manual line changes
  db::ConstructedGame& g = block->game;
  g.localMachine = 1;
  g.users[0][0] = 1, g.owner[0][0] = 1, g.devices[0][0] = kDevKeyboard;
  ctrldevices = ctrlrealdevices;
  matchparts.CMAPAssignControllers = everytick;
  matchparts.LINERequestChange = watchrequest;
  PGPrepareGame();
  EXPECT_EQ(PGPlayGame(), 1);

  ASSERT_TRUE(keysset);
  ASSERT_EQ(nextevent, script.size());
  // The pop-up opened on the sampler's next reading of the key, at even
  // strength with its four rows.
  ASSERT_GE(openedat, 3000);
  EXPECT_LE(openedat, 3000 + 12);
  EXPECT_EQ(rowsatopen, 4);
  ASSERT_GE(unitatopen, 0);
  ASSERT_LE(unitatopen, 3);
  // Down moved the focus from the current line to the next; Enter sent it
  // and the match asked for that line in a tick after the key.
  const int chosen = (unitatopen + 1) % 4;
  const Request* sent = nullptr;
  for (const Request& r : requests)
    if (r.side == 0 && r.tick >= 3100) {
      sent = &r;
      break;
    }
  ASSERT_NE(sent, nullptr) << "no home line change after the Enter key";
  EXPECT_EQ(sent->unit, chosen);
  EXPECT_LE(sent->tick, 3100 + 12);
  // Nothing asked for a home change between the opening and the choice.
  for (const Request& r : requests)
    if (r.side == 0) {
      EXPECT_FALSE(r.tick >= openedat && r.tick < 3100) << r.tick;
    }
}

}  // namespace
