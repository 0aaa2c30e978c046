// The pause menu in network play: pause and resume asked of the host until
// the network client takes them, the requests made while paused sent one a
// frame in order, the waiting box, the host's pause opening the menu here,
// and the link-lost form. The network client is replaced by recorders
// where a peer would have to answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ingame/ingame.h"
#include "ingame/pause.h"
#include "lineup_fixture.h"
#include "match/control.h"
#include "match/gameflow.h"
#include "match/objects.h"
#include "match/tickinput.h"
#include "net/netclient.h"

namespace {

// What the recorders were asked, and how many refusals each gives before
// it takes a request.
struct Asked {
  std::vector<int> pauses, resumes;
  std::vector<uint32_t> words;
  int refusepause = 0, refuseresume = 0;
  std::vector<int> refusals;  // per send, in order: 1 refuses that attempt
};
Asked asked;

int recordpause(int kind) {
  asked.pauses.push_back(kind);
  return asked.refusepause-- > 0 ? 1 : 0;
}
int recordresume(int kind) {
  asked.resumes.push_back(kind);
  return asked.refuseresume-- > 0 ? 1 : 0;
}
int recordsend(uint32_t word) {
  const size_t n = asked.words.size();
  asked.words.push_back(word);
  return n < asked.refusals.size() ? asked.refusals[n] : 0;
}

int32_t ctlstarts = 0;
void countstart() { ++ctlstarts; }
void nohalt() {}
int nonext(TickInput*) { return 0; }

class PauseNet : public lineuptest::LineupTest {
 protected:
  void SetUp() override {
    LineupTest::SetUp();
    asked = Asked{};
    pausenetops = PauseNetOps{recordpause, recordresume, recordsend};
    matchstate = MatchState{};
    matchstate.periodlength = 1200;
    matchstate.secondsleft = 700;
    matchstate.period = 1;
    block->game.netRole = 3;
    CTRLResetState();
    CTRLAddUser(0, 0, kDevKeyboard);
    kept = ctlops;
    ctlops = ControlTimerOps{countstart, nohalt, nonext};
    ctlstarts = 0;
  }
  void TearDown() override {
    ctlops = kept;
    CTRLResetState();
    GFSetStoppage(0);
    LineupTest::TearDown();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) UGIRunProcesses();
  }
  void openmenu() {
    UGIAddProcess(PAUSEOpen, 0);
    frames(1);
    ASSERT_TRUE(PAUSEMenuUp());
  }
  ControlTimerOps kept{};
};

TEST_F(PauseNet, APauseIsAskedEveryFrameUntilTheClientTakesIt) {
  asked.refusepause = 2;
  UGIAddProcess(PAUSENetRequestTask, 4);
  frames(5);
  EXPECT_EQ(asked.pauses, (std::vector<int>{4, 4, 4}));
  EXPECT_FALSE(PAUSEIsActive()) << "the menu waits for the host's pause";
}

// Resuming asks the host; the pause stays in force, behind the waiting box,
// until the network client hears that the host has resumed.
TEST_F(PauseNet, ResumeWaitsForTheHostBehindTheWaitingBox) {
  openmenu();
  asked.refuseresume = 1;
  PAUSEQueueRequest(0, 0, 24);
  PAUSEResume(0);
  EXPECT_EQ(ctlstarts, 0) << "the network client, not the control timer, starts play";
  EXPECT_EQ(CTRLQueuedEvents(0), 0) << "requests go to the host, not into the local queue";
  frames(4);
  EXPECT_FALSE(PAUSEMenuUp());
  EXPECT_EQ(asked.resumes, (std::vector<int>{1, 1}));
  EXPECT_TRUE(PAUSEIsActive());
  ASSERT_TRUE(PAUSEWaitBoxShown());
  const WIND* box = PAUSEWaitBoxSurface();
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(box->width, 260);
  ASSERT_EQ(box->height, 50);
  // The bevel: left, right, top and bottom edges in four shades; the dark
  // inside; the text somewhere in it.
  const uint8_t left = ugitest::pixelof(box, 0, 25), right = ugitest::pixelof(box, 259, 25);
  const uint8_t top = ugitest::pixelof(box, 130, 0), bottom = ugitest::pixelof(box, 130, 49);
  EXPECT_EQ(ugitest::pixelof(box, 1, 25), left);
  EXPECT_EQ(ugitest::pixelof(box, 258, 25), right);
  EXPECT_EQ(ugitest::pixelof(box, 130, 1), top);
  EXPECT_EQ(ugitest::pixelof(box, 130, 48), bottom);
  EXPECT_NE(left, right);
  EXPECT_NE(top, bottom);
  EXPECT_EQ(ugitest::pixelof(box, 3, 25), ugitest::pixelof(box, 256, 25)) << "the grey between bevel and inside";
  EXPECT_EQ(ugitest::pixelof(box, 5, 5), 254);
  int text = 0;
  for (int32_t y = 4; y < 46; ++y)
    for (int32_t x = 4; x < 256; ++x) text += ugitest::pixelof(box, x, y) != 254 ? 1 : 0;
  EXPECT_GT(text, 20) << "text 596 is written in the box";
  PAUSEClearFlag();
  EXPECT_FALSE(PAUSEIsActive());
  PAUSEHideWaitBox();
  EXPECT_FALSE(PAUSEWaitBoxShown());
  EXPECT_EQ(PAUSEWaitBoxSurface(), nullptr);
}

// Goalies first, then each side's request bytes in slot order, one a frame;
// a request the client refuses is offered again the next frame.
TEST_F(PauseNet, RequestsAreSentOneAFrameInOrder) {
  openmenu();
  asked.refusals = {0, 1};
  PAUSEQueueRequest(1, 0, 24);
  PAUSEQueueRequest(0, 5, 52);
  PAUSEQueueGoaliePull(1);
  frames(1);
  EXPECT_EQ(asked.words, (std::vector<uint32_t>{13u << 10}));
  frames(6);
  EXPECT_EQ(asked.words, (std::vector<uint32_t>{13u << 10, 52u << 4, 52u << 4, 24u << 10}));
  EXPECT_EQ(pauserequests.goalie, 0);
  EXPECT_EQ(pauserequests.request[0][5], 0);
  EXPECT_EQ(pauserequests.request[1][0], 0);
}

TEST_F(PauseNet, TheHostsPauseOpensTheMenuHere) {
  ASSERT_EQ(ngcpauseops.openpausemenu, &PAUSENetOpenMenu);
  ngcpauseops.openpausemenu();
  frames(1);
  EXPECT_TRUE(PAUSEMenuUp());
  EXPECT_TRUE(PAUSEIsActive());
  EXPECT_NE(PAUSEItemObject(kPauseResume), nullptr);
  EXPECT_EQ(PAUSEItemObject(kPauseSave), nullptr);
}

// The title text item of the open menu's header.
bool headershows(int text) {
  MainMenu* m = UGIGetHomeMenu();
  if (!m || !m->levels[0].children || !m->levels[0].children[0].children) return false;
  const GUIObject& header = m->levels[0].children[0].children[0];
  for (int32_t i = 0; i < header.itemcount; ++i)
    if (header.items[i].text && std::string(header.items[i].text) == STRGet(0, text)) return true;
  return false;
}

// The link lost: the menu comes back in its own form; Escape does not
// resume, and quitting abandons the game.
TEST_F(PauseNet, TheLinkLostFormOnlyLetsThePlayersQuit) {
  openmenu();
  EXPECT_TRUE(headershows(365));
  PAUSESetLostLink(1);
  frames(2);
  ASSERT_TRUE(PAUSEMenuUp());
  EXPECT_EQ(PAUSELostLink(), 2);
  EXPECT_TRUE(headershows(593));
  EXPECT_EQ(PAUSEItemObject(kPauseResume), nullptr);
  EXPECT_EQ(PAUSEItemObject(kPauseGoalie), nullptr);
  EXPECT_EQ(PAUSEItemObject(kPauseSave), nullptr);
  ASSERT_NE(PAUSEItemObject(kPauseQuit), nullptr);
  EXPECT_EQ(UGIGetHomeFocus(), PAUSEItemObject(kPauseQuit));
  PAUSECancel();
  frames(1);
  EXPECT_TRUE(PAUSEMenuUp());
  PAUSEResume(1);
  frames(1);
  EXPECT_EQ(matchstate.endstate, 2);
  EXPECT_EQ(block->game.source, 3);
}

}  // namespace
