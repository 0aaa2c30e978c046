// The key poll: the key handler table, the hot keys, the attract demo's
// Escape and the hidden typed words.
#include "play_fixture.h"

#include "cmn/keyboard.h"
#include "match/contact.h"
#include "match/hotkeys.h"
#include "match/keypoll.h"

#include <deque>
#include <string>
#include <vector>

namespace {

// Drives CTRLPollKeys with scripted key codes and checks what comes out: keys in the ring, handler
// calls, queued team commands and completed words. The fixture puts readscripted in place of the
// key reader; it hands out scriptedkeys from the front and returns 0 once the queue is empty.
// SetUp also swaps the word actions for recorders that append their index to wordsrun, so a test
// sees which words completed and in what order. Tests of the real actions put
// ctrlwordactiondefaults back first.
std::deque<int32_t> scriptedkeys;
int32_t readscripted() {
  if (scriptedkeys.empty()) return 0;
  const int32_t k = scriptedkeys.front();
  scriptedkeys.pop_front();
  return k;
}

std::vector<int> wordsrun;
template <int N>
void recordword() {
  wordsrun.push_back(N);
}

class KeyPollTest : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    scriptedkeys.clear();
    wordsrun.clear();
    setkeyreader(readscripted);
    CTRLInit();
    ctrlwordactions = {recordword<0>, recordword<1>, recordword<2>, recordword<3>,
                       recordword<4>, recordword<5>, recordword<6>, recordword<7>,
                       recordword<8>, recordword<9>, recordword<10>, recordword<11>};
  }
  void TearDown() override {
    setkeyreader(nullptr);
    PlayTest::TearDown();
  }
  // Polls once per key of the text.
  void type(const std::string& text) {
    for (char c : text) {
      // The cast keeps a char above 127 from turning into a negative key code where char is
      // signed.
      scriptedkeys.push_back(static_cast<unsigned char>(c));
      CTRLPollKeys();
    }
  }
};

TEST_F(KeyPollTest, EveryHiddenWordRunsItsAction) {
  for (int i = 0; i < kHiddenWords; ++i) {
    wordsrun.clear();
    type(ctrlhiddenwords[static_cast<size_t>(i)]);
    // Comparing the whole vector also catches a second word firing or the same word firing twice.
    // The matcher is not reset between words, so each one must also match straight after the last.
    EXPECT_EQ(wordsrun, std::vector<int>{i}) << ctrlhiddenwords[static_cast<size_t>(i)];
  }
}

TEST_F(KeyPollTest, WordsSharingAFirstLetterAreAllReachable) {
  // QUIX after a Q that could begin QORBEL; TORVO after a T of TWAPLUG.
  type("quix");
  type("TorVo");
  // Completion order, not table order: QUIX is entry 11 and TORVO entry 8. Letter case does not
  // matter.
  EXPECT_EQ(wordsrun, (std::vector<int>{11, 8}));
}

TEST_F(KeyPollTest, AWrongKeyRestartsTheMatchWithThatKey) {
  type("KRUxKRUDE");  // x breaks the first try
  EXPECT_EQ(wordsrun, std::vector<int>{6});
  wordsrun.clear();
  // D, R, O match, then D comes where N is due. That D has to count as a new first letter, or the
  // remaining RONU would complete nothing.
  type("DRODRONU");  // the second D starts again
  EXPECT_EQ(wordsrun, std::vector<int>{10});
  wordsrun.clear();
  type("WIMB");
  scriptedkeys.push_back(KeyF(1));  // a function key breaks it too
  CTRLPollKeys();
  type("L");
  EXPECT_TRUE(wordsrun.empty());
}

TEST_F(KeyPollTest, NoWordInANetworkMatch) {
  block->game.netRole = 3;
  type("QUIXDRONU");
  EXPECT_TRUE(wordsrun.empty());
}

TEST_F(KeyPollTest, KeysGoToTheRingAndTheirHandlers) {
  static std::vector<int32_t> seen;
  seen.clear();
  CTRLSetKeyHandler('a', [](int32_t k) { seen.push_back(k); }, 1);
  type("ab");
  EXPECT_EQ(seen, std::vector<int32_t>{'a'});
  // Running a handler does not consume the key: 'a' is still in the ring, ahead of 'b', which has
  // no handler.
  EXPECT_EQ(CTRLGetKey(), 'a');
  EXPECT_EQ(CTRLGetKey(), 'b');
  EXPECT_EQ(CTRLGetKey(), 0);
  CTRLDisableKeyHandlers();
  type("a");
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_EQ(CTRLGetKey(), 'a') << "still queued for the menus";
  CTRLEnableKeyHandlers();
  // The ring holds 15; later keys are dropped.
  for (int i = 0; i < 20; ++i) type("z");
  // The reads above emptied the ring, so the count covers only the z keys: 15 of the 20 come back.
  int n = 0;
  while (CTRLGetKey()) ++n;
  EXPECT_EQ(n, kCtrlKeyRing - 1);
}

TEST_F(KeyPollTest, KeysBeyondTheHandlerTableAreIgnored) {
  // Codes such as 0x41 index the table directly; codes with a zero low byte use 128 plus the high
  // byte, so 0x3B00 gives 187. The last valid index here is 271, for 0x8F00.
  EXPECT_EQ(CTRLKeyIndex(0x41), 0x41);
  EXPECT_EQ(CTRLKeyIndex(0x3B00), 128 + 0x3B);
  EXPECT_EQ(CTRLKeyIndex(0x8F00), 128 + 0x8F);
  EXPECT_EQ(CTRLKeyIndex(0x9000), -1);
  EXPECT_EQ(CTRLKeyIndex(0xFF00), -1);
  static int calls = 0;
  calls = 0;
  EXPECT_EQ(CTRLSetKeyHandler(0xFF00, [](int32_t) { ++calls; }, 1), nullptr);
  scriptedkeys.push_back(0xFF00);
  CTRLPollKeys();
  EXPECT_EQ(calls, 0);
  // A key without a table entry can have no handler, yet it still reaches the ring.
  EXPECT_EQ(CTRLGetKey(), 0xFF00);
}

TEST_F(KeyPollTest, HotKeysPushTeamCommandsAndCannotBeReplaced) {
  struct Case {
    int32_t key;
    int side, command;
  };
  // Side 1 is away, side 0 home. Key groups are checked at their ends: F1 gives 9 and F4 gives 12.
  const std::vector<Case> table = {
      {kKeyEscape, 0, kCmdPause}, {KeyF(1), 1, 9},  {KeyF(4), 1, 12}, {KeyF(5), 0, 9},
      {KeyF(8), 0, 12},           {KeyF(9), 1, 13}, {KeyF(10), 0, 13}, {'1', 1, 15},
      {'4', 1, 18},               {'5', 0, 15},     {'8', 0, 18}};
  for (const Case& c : table) {
    scriptedkeys.push_back(c.key);
    CTRLPollKeys();
    int home = 0, away = 0;
    const uint16_t w = CTRLPopEvent(&home, &away);
    EXPECT_EQ(c.side ? TickAwayCommand(w) : TickHomeCommand(w), c.command) << std::hex << c.key;
    EXPECT_EQ(c.side ? TickHomeCommand(w) : TickAwayCommand(w), 0);
    EXPECT_EQ(c.side ? away : home, 7);
  }
  const CtrlKeyHandler fixed = CTRLKeyHandlerOf(kKeyEscape);
  CTRLSetKeyHandler(kKeyEscape, [](int32_t) {}, 1);
  EXPECT_EQ(CTRLKeyHandlerOf(kKeyEscape), fixed);
  EXPECT_EQ(CTRLKeyHandlerOf('9'), nullptr);
}

TEST_F(KeyPollTest, EscapeEndsTheAttractDemoAndNothingElseIsHandled) {
  playsettings.currentmode = kModeDemo;
  const int32_t exits = CTRLDemoExits();
  type("QUIX");
  EXPECT_TRUE(wordsrun.empty());
  // In the demo the typed keys do not reach the ring either.
  EXPECT_EQ(CTRLGetKey(), 0);
  EXPECT_EQ(matchstate.endstate, 0);
  scriptedkeys.push_back(kKeyEscape);
  CTRLPollKeys();
  EXPECT_EQ(matchstate.endstate, 2);
  EXPECT_EQ(CTRLDemoExits(), exits + 1);
  EXPECT_EQ(CTRLQueuedEvents(0), 0) << "no pause in the demo";
}

TEST_F(KeyPollTest, TheCameraKeyRunsOnTheNextPoll) {
  static int runs = 0;
  runs = 0;
  CTRLSetCameraKey([](int32_t) { ++runs; });
  CTRLPollKeys();
  EXPECT_EQ(runs, 0);
  CTRLRequestCameraKey();
  CTRLPollKeys();
  // The first poll uses up the request, so this second one must not run the handler again.
  CTRLPollKeys();
  EXPECT_EQ(runs, 1);
}

// ---- the words' own actions --------------------------------------------------------

TEST_F(KeyPollTest, PuckWordsPlaceALoosePuckAtAnEnd) {
  ctrlwordactions = ctrlwordactiondefaults;
  gameobjects[kPuck].carrier = 3;
  type("FRIZMOKE");
  EXPECT_EQ(gameobjects[kPuck].carrier, -1);
  EXPECT_EQ(v(gameobjects[kPuck].z), 4260.0f);
  EXPECT_EQ(v(gameobjects[kPuck].vz), 120.0f);
  EXPECT_EQ(v(gameobjects[kPuck].direction), 0);
  EXPECT_EQ(v(gameobjects[5].countdown), 10);
  matchstate.playflags |= kPlayEndsSwitched;
  type("FRIZMOKE");
  EXPECT_EQ(v(gameobjects[kPuck].z), -4260.0f);
  EXPECT_EQ(v(gameobjects[kPuck].direction), -0x8000);
  // The ends are still switched, so this word gives +4260 where FRIZMOKE has just given -4260.
  type("BLUSTRIN");
  EXPECT_EQ(v(gameobjects[kPuck].iz), 4260);
}

TEST_F(KeyPollTest, HardHitsAndFlashesToggle) {
  ctrlwordactions = ctrlwordactiondefaults;
  const int32_t before = colhardhits;
  type("DRONU");
  EXPECT_NE(colhardhits, before);
  type("DRONU");
  EXPECT_EQ(colhardhits, before);
  type("TORVO");
  EXPECT_TRUE(CTRLCrowdFlashes());
  type("QORBELQORBELTWAPLUG");
  EXPECT_EQ(CTRLRenderScale(), -50);
}

TEST(KeyFirstSkater, SkipsGoaliesBenchAndLeavers) {
  MatchResetAll();
  for (int n = 0; n < 12; ++n) gameobjects[n].position = -1;
  EXPECT_EQ(KEYFirstSkater(0), nullptr);
  gameobjects[7].position = 0;   // goalie
  gameobjects[8].position = 3;
  gameobjects[8].flags2 = 0x04;  // leaving the ice
  gameobjects[10].position = 2;
  gameobjects[11].position = 4;
  // Side 1 searches from object 6: 7 is a goalie, 8 is leaving and 9 is off the ice, so 10 is
  // found before 11.
  EXPECT_EQ(KEYFirstSkater(1), &gameobjects[10]);
  EXPECT_EQ(KEYFirstSkater(0), nullptr);
  MatchResetAll();
}

}  // namespace
