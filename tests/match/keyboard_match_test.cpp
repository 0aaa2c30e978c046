// A whole headless match with a local keyboard user whose keys are
// scripted on the stepped clock: his controller binds a player, and the tick
// inputs recorded while he plays give the same final blocks when the match
// is played again from them alone.
#include "play_fixture.h"

#include "ai/ai.h"
#include "ai/playerinput.h"
#include "cmn/timer.h"
#include "match/devices.h"
#include "match/objects.h"

#include <vector>

namespace {

// The script: the arrows in turn, Space and C tapped now and then.
int scriptedkey(int scan) {
  const int32_t t = timerticks.load();
  const int phase = (t / 240) % 4;
  switch (scan) {
    case 0x48: return phase == 0;
    case 0x4D: return phase == 1 || phase == 0;
    case 0x50: return phase == 2;
    case 0x4B: return phase == 3;
    case 0x39: return (t % 97) < 20;
    case 0x2E: return (t % 131) < 9;
    default: return 0;
  }
}
int nokeys(int) { return 0; }

// A player's script in periods of 360 timer ticks (three seconds): the
// arrows steer in turn; C (button A) goes down at the start of each period
// and stays down a tenth of a second, with the arrow held, passing at once;
// Space (button B) is tapped a third of the way in (a wrist shot with the
// puck, a check or a one-timer without) and held half a second two thirds
// of the way in (a slap shot).
int playerkey(int scan) {
  const int32_t t = timerticks.load();
  const int32_t p = t % 360;
  const int phase = (t / 360) % 4;
  switch (scan) {
    case 0x48: return phase == 0 || phase == 1;
    case 0x4D: return phase == 1;
    case 0x50: return phase == 2;
    case 0x4B: return phase == 3;
    case 0x2E: return p < 12;
    case 0x39: return (p >= 120 && p < 128) || (p >= 240 && p < 300);
    default: return 0;
  }
}

// What the keyboard user's players did, seen around each of their inputs.
struct HumanPlay {
  int skating = 0;  // ticks a controlled skater was steered at speed
  int passes = 0;   // passes released by a controlled carrier
  int shots = 0;    // shots a controlled carrier started
  int receptions = 0;  // the controller followed the puck to a receiver
};
HumanPlay humanplay;
int lastcarrierwithcontrol = -1;

void watchinput(GameObject* o, int slot) {
  const uint8_t before = matchstate.pendingaction;
  const int16_t receiverbefore = matchstate.passreceiver;
  const bool carrier = gameobjects[kPuck].carrier == o->index;
  CTRLPlayerInput(o, slot);
  if (slot != 0) return;
  if (o->position > 0 && (objsteering[o->index].flags29 & 0x01) && o->speed > 4.0f) ++humanplay.skating;
  if (carrier && matchstate.passreceiver != receiverbefore && matchstate.passreceiver >= 0) ++humanplay.passes;
  if (carrier && !(before & kPendingShot) && (matchstate.pendingaction & kPendingShot)) ++humanplay.shots;
  const int c = gameobjects[kPuck].carrier;
  if (c >= 0 && c < 6 && c != lastcarrierwithcontrol && gameobjects[c].controller == 0) {
    if (lastcarrierwithcontrol >= 0) ++humanplay.receptions;
    lastcarrierwithcontrol = c;
  }
}

std::vector<TickInput> recorded;
size_t replayat = 0;
bool replaying = false;
int boundticks = 0;

// Every tick's input as the tick sees it: kept while recording, put back
// in its place while replaying.
void watchassign() {
  if (replaying) glinput = replayat < recorded.size() ? recorded[replayat++] : TickInput{};
  else recorded.push_back(glinput);
  CMAPAssignControllers();
  if (matchstate.ctrlobject[0] >= 0) ++boundticks;
}

class KeyboardMatch : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    starttimer();
    recorded.clear();
    replayat = 0;
    replaying = false;
    boundticks = 0;
    humanplay = HumanPlay{};
    lastcarrierwithcontrol = -1;
  }
  void play(int (*keydown)(int)) {
    PGBuildPlainGame(*block, 2, 3, kShortRules, 4242);
    db::ConstructedGame& g = block->game;
    g.localMachine = 1;
    g.users[0][0] = 1, g.owner[0][0] = 1, g.devices[0][0] = kDevKeyboard;
    ctrldevices = ctrlrealdevices;
    ctrldevices.keydown = keydown;
    matchparts.CMAPAssignControllers = watchassign;
    matchparts.CTRLPlayerInput = watchinput;
    PGPrepareGame();
    EXPECT_EQ(PGPlayGame(), 1);
  }
  std::vector<uint8_t> blocks() {
    std::vector<uint8_t> out(kMatchStoredBytes);
    MatchWriteBlocks(out);
    return out;
  }
};

TEST_F(KeyboardMatch, RecordedInputsReplayToTheSameFinalBlocks) {
  play(scriptedkey);
  const std::vector<uint8_t> live = blocks();
  ASSERT_GT(recorded.size(), 1000u);
  // The keyboard user's word carried his keys and bound a home player.
  int moving = 0, buttons = 0;
  for (const TickInput& r : recorded) {
    if ((r.ctrl[0] & kCtrlActive) && (r.ctrl[0] & kCtrlDirMask)) ++moving;
    if (r.ctrl[0] & (kCtrlButton4 | kCtrlButton5)) ++buttons;
    for (int s = 1; s < 12; ++s) ASSERT_EQ(r.ctrl[s], 0) << s;
  }
  EXPECT_GT(moving, 100);
  EXPECT_GT(buttons, 10);
  EXPECT_GT(boundticks, 1000);

  // Again, the keyboard silent and every tick fed from the record.
  const int livebound = boundticks;
  boundticks = 0;
  replaying = true;
  play(nokeys);
  EXPECT_EQ(replayat, recorded.size());
  EXPECT_EQ(boundticks, livebound);
  EXPECT_EQ(blocks(), live);
}

TEST_F(KeyboardMatch, TheKeyboardUserSkatesPassesAndShootsAndTheReplayMatches) {
  play(playerkey);
  const std::vector<uint8_t> live = blocks();
  const HumanPlay seen = humanplay;
  EXPECT_GT(seen.skating, 500);
  EXPECT_GT(seen.passes, 0);
  EXPECT_GT(seen.shots, 3);
  EXPECT_GT(seen.receptions, 0);

  replaying = true;
  humanplay = HumanPlay{};
  lastcarrierwithcontrol = -1;
  play(nokeys);
  EXPECT_EQ(replayat, recorded.size());
  EXPECT_EQ(humanplay.skating, seen.skating);
  EXPECT_EQ(humanplay.passes, seen.passes);
  EXPECT_EQ(humanplay.shots, seen.shots);
  EXPECT_EQ(blocks(), live);
}

}  // namespace
