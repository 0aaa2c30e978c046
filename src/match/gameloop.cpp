/*
 * Runs the match from start to end: each frame drains the waiting input ticks, steps the
 * simulation once per tick, then draws once. A tick's input lands in the shared glinput, from the
 * live control stream or from a replay, and passes through clock, rules, objects and commands in
 * that order. After a live tick the game flow is asked whether the match goes on, and the tick is
 * recorded for replays. Frame drawing uses the lateness, the timer ticks by which the wall clock
 * leads the animation clock, to place the models.
 */
#include "match/gameloop.h"

#include <cmath>
#include <cstring>

#include "ai/anim.h"
#include "arena/arena.h"
#include "arena/cameras.h"
#include "arena/scoreboard.h"
#include "arena/replay.h"
#include "cmn/bytes.h"
#include "cmn/cpu.h"
#include "cmn/maths.h"
#include "cmn/timer.h"
#include "gui/ugi.h"
#include "ingame/ingame.h"
#include "match/calltrace.h"
#include "match/control.h"
#include "match/gameclock.h"
#include "match/gamestats.h"
#include "match/matchparts.h"
#include "match/objects.h"
#include "match/playgame.h"
#include "match/refereeai.h"
#include "sound/audio.h"

TickInput glinput{};
// Timer reading that matches animation time zero, so timer minus base minus animation ticks is the
// lateness. With the timer at 5000 and 1200 animation ticks the base is 3800; at 5010 and 1204 the
// lateness is 6.
int32_t glclockbase = 0;
int32_t gllateness = 0;
// Counts consecutive late frames; a single frame that is not late sets it back to 0.
int32_t gllateframes = 0;
int32_t glrebaserequest = 0;
int32_t glrefereeidle = 0;
// The puck's carrier before this tick's object updates, with -1 for a loose puck.
int32_t glcarrierstart = -1;
int32_t glticks = 0;

namespace {

// Event types of the replay ring written here.
constexpr uint32_t kEventTickInput = 3;
constexpr uint32_t kEventPlayStopped = 4;

// The match organ's period-end ditty.
constexpr int32_t kDittyPeriodEnd = 0x103;

// Objectives the tick tests.
constexpr int kObjDeflector = 34;
constexpr int kObjRefCallPenalty = 54;
constexpr int kObjRefPointGoal = 55;
constexpr int kObjRefPenShot = 56;
constexpr int kObjPuckNormal = 65;

// Motion record flag bits cleared every tick.
constexpr uint8_t kMotionSkipPose = 0x40;  // flag byte 39
constexpr uint8_t kMotionTick40 = 0x80;    // flag byte 40
constexpr uint8_t kMotionTick38 = 0x20;    // flag byte 38

// The mask keeps the index within eight entries, so an index of 9 reads entry 1.
int topobjective(const GameObject& o) { return o.objcodes[o.objindex & 7]; }

bool playstopped() { return (matchstate.playflags & kPlayStopped) != 0; }

// Animation clock in timer ticks (4 timer ticks per 333 units).
int32_t animticks() { return static_cast<int32_t>(static_cast<int64_t>(ANGetClock()) * 4 / kAnimUnitsPerTick); }

// Header, word 0, word 1 and the active controller words in slot order,
// all little-endian.
void writetickevent() {
  uint8_t* buffer = RPRecordBuffer();
  size_t at = 8;
  for (uint16_t word : glinput.ctrl) {
    if (!(word & kCtrlActive)) continue;
    putmle(buffer + at, word, 2);
    at += 2;
  }
  putmle(buffer, kEventTickInput | (static_cast<uint32_t>(at) << 16), 4);
  putmle(buffer + 4, glinput.word0, 2);
  putmle(buffer + 6, glinput.word1, 2);
}

// The event is its header alone, hence the length of 4 bytes.
void writestoppedevent() { putmle(RPRecordBuffer(), kEventPlayStopped | (4u << 16), 4); }

// Recording follows the dead-play flag. The live tick that starts a recording writes no input
// event itself; the first one comes with the next live tick. The stop event has to be recorded
// before the recording is closed.
void recordtick() {
  const bool live = (matchstate.situationflags & kSitDead) == 0;
  const bool recording = RPIsRecording();
  if (live && recording) {
    writetickevent();
    RPRecordTick();
  } else if (live) {
    RPStartRecording();
  } else if (recording) {
    writestoppedevent();
    RPRecordTick();
    RPStopRecording();
  }
}

// Gives the frame's lateness, from 0 to 10 ticks, and corrects the clock base when the two clocks
// drift apart. Replays at other than normal speed always get 0.
void measurelateness() {
  const int32_t now = timerticks.load(std::memory_order_acquire);
  const int32_t sim = animticks();
  int32_t lateness;
  if (glrebaserequest) {
    glrebaserequest = 0;
    lateness = 0;
  } else if (RPInPlayback() && !RPIsNormalSpeed()) {
    lateness = 0;
  } else if (cpucyrix) {
    lateness = 0;
  } else {
    lateness = tickdiff(tickdiff(now, glclockbase), sim);
    if (lateness > 0) {
      // On the eleventh late frame in a row the base moves up to the present. This frame still
      // reports its lateness; the next one is measured from the new base.
      if (++gllateframes > 10) {
        glclockbase = tickdiff(now, sim);
        gllateframes = 0;
      }
    } else {
      gllateframes = 0;
    }
    // The extra -1 makes a difference of one tick still move the base, as -1 / 2 would round to 0.
    // A lateness of -5 lowers the base by 3, leaving -2 if both clocks then advance equally.
    if (lateness < 0) {
      // The display runs ahead: move the base by half the difference.
      glclockbase += (lateness - 1) / 2;
      lateness = 0;
    } else if (PAUSEIsActive() || lateness > 10) {
      glclockbase = tickdiff(now, sim);
      lateness = 0;
    }
  }
  gllateness = lateness;
}

// Distance, angle and squared quarter distance of an object to the puck.
void puckdistances(GameObject& o) {
  const GameObject& puck = gameobjects[kPuck];
  const int32_t dx = static_cast<int32_t>(static_cast<int64_t>(puck.ix) - o.ix);
  const int32_t dz = static_cast<int32_t>(static_cast<int64_t>(puck.iz) - o.iz);
  o.puckdist = fixdist(dx, dz);
  o.puckangle = static_cast<int16_t>(fixatan2(dx, dz));
  // Quartering first keeps the squares small: offsets of 400 and 300 give 100 * 100 + 75 * 75 =
  // 15625. The sum is built in 64 bits and capped, so far objects cannot wrap to a small or
  // negative value.
  const int64_t qx = dx >> 2;
  const int64_t qz = dz >> 2;
  const int64_t q = qx * qx + qz * qz;
  o.puckqdist = q > INT32_MAX ? INT32_MAX : static_cast<int32_t>(q);
}

// Credits one second on the tick that carries the second flag, and none once the clock shows 0:00
// or during a replay. A goalie counts unless the side's linestate is negative, a skater only with
// a position above 0.
void timeonice(GameObject& o, const TeamInGame& team, int side) {
  if (!(matchstate.tickflags & kTickSecond)) return;
  if (matchstate.secondsleft == 0 && matchstate.tickcountdown == 0) return;
  if (RPInPlayback() || !gamestats) return;
  const bool goalie = o.position == 0;
  if (goalie ? team.linestate < 0 : o.position <= 0) return;
  // The roster slot indexes a 20-entry table: a slot outside it (none, 255)
  // is not credited.
  if (o.rosterslot >= 20) return;
  PlayerGameStats& entry = gamestats->players[side][o.rosterslot];
  entry.seconds = static_cast<int16_t>(entry.seconds + 1);
}

// First pass over a player, before any object is updated. It refills the side's goalie and nearest
// skater, which GLUpdateObjects must have cleared beforehand.
void updateplayer(int n) {
  GameObject& o = gameobjects[n];
  const int side = n >= kAwayFirst ? 1 : 0;
  TeamInGame& team = teamingame[side];
  matchparts.AITeamPlayReact(&o);
  puckdistances(o);
  if (o.position == 0) {
    team.goalie = static_cast<int16_t>(n);
    o.crease = static_cast<uint8_t>(matchparts.AICreaseTest(&o, (o.flags1 & kObjDefendsMinusZ) ? 1 : 0));
  } else {
    // The strict comparison leaves the lower-numbered player as nearest when two are equally far
    // from the puck.
    if (!(o.flags2 & 0x04) && !(o.flags1 & kObjBusy) && o.puckqdist < team.nearestqdist) {
      team.nearestqdist = o.puckqdist;
      team.nearest = static_cast<int16_t>(n);
    }
    ObjSteering& st = objsteering[n];
    // The flag has two thresholds so that it does not flicker at the edge: it is set below 384 and
    // held below 576. At 500 a player who was near stays near, but one who was not does not become
    // so. Stopped play clears it too, except under the deflector objective.
    const bool wasnear = (st.flags29 & 0x02) != 0;
    if (!playstopped() && o.puckdist < (wasnear ? 576 : 384))
      st.flags29 = static_cast<uint8_t>(st.flags29 | 0x02);
    else if (topobjective(o) != kObjDeflector)
      st.flags29 = static_cast<uint8_t>(st.flags29 & ~0x02);
    if (o.position > 0 && !(o.flags2 & 0x01)) matchparts.AIUpdateCreaseFlag(&o);
  }
  timeonice(o, team, side);
}

void updatepuckcarriage(GameObject& puck) {
  const int carrier = puck.carrier;
  // A puck held by the referee takes his position directly and skips the physics step; the
  // whole-number coordinates must be renewed with it, since the distance tests read those.
  if (carrier == kReferee) {
    const GameObject& ref = gameobjects[kReferee];
    puck.x = ref.x;
    puck.z = ref.z;
    puck.ix = static_cast<int32_t>(std::lround(puck.x));
    puck.iz = static_cast<int32_t>(std::lround(puck.z));
    puck.prevz = static_cast<int16_t>(ref.iz & 0xFFFF);
  } else if (carrier >= 0 && carrier < 12) {
    matchparts.PKAttachToStick();
    puck.speed = gameobjects[carrier].speed;
    puck.direction = gameobjects[carrier].direction;
  } else {
    // Loose (-1); any other value is no carrier the puck can follow.
    PAPhysicsStep(&puck);
  }
  if (topobjective(puck) == kObjPuckNormal) matchparts.AIPuckContacts(&puck);
  matchparts.PKUpdate();
}

// Second pass, in object order: start values, timers, input, movement, then the objective.
void updateobject(int n) {
  GameObject& o = gameobjects[n];
  CallTrace("Object", n);
  objsteering[n].tickclear = 0;
  // The start values must be taken before anything below moves the object.
  o.startx = o.x;
  o.starty = o.y;
  o.startz = o.z;
  o.startvx = o.vx;
  o.startvz = o.vz;
  o.startfacing = static_cast<float>(o.facing);

  // Objects with a negative position get no timers, input or objective: players are only animated,
  // and nets slide only while play is stopped.
  if (o.position < 0 && n != kReferee) {
    if (n == kNetMinusZ || n == kNetPlusZ) {
      if (playstopped()) matchparts.COLNetSlide(&o);
    } else if (n < 12) {
      PATick(&o);
    }
    return;
  }

  // The referee running a penalty shot keeps its steps (0 to the centre, 1
  // puck down, 2 to the side, 100 shot running) in his countdown; lowering
  // it would send him back a step every tick, and the shot would never be
  // whistled in.
  const bool countdownheld = n == kReferee && topobjective(o) == kObjRefPenShot;
  if (o.countdown > 0 && !countdownheld) --o.countdown;
  if (o.shortcountdown > 0) o.shortcountdown = static_cast<int16_t>(o.shortcountdown - 1);
  if (o.position > 0) matchparts.AIUpdateZoneBits(&o);
  objsteering[n].flags29 = static_cast<uint8_t>(objsteering[n].flags29 & ~0x01);
  if (o.controller >= 0 && o.controller < 12) {
    matchparts.CMAPReadController(o.controller);
    matchparts.CTRLPlayerInput(&o, o.controller);
  } else {
    // The decoded input is shared by all objects, so it is cleared here; otherwise this object
    // would see the input of the last controlled one.
    cmapinput = DecodedInput{};
  }

  if (n == kPuck) updatepuckcarriage(o);

  if (n <= kReferee) PATick(&o);
  else if ((n == kNetMinusZ || n == kNetPlusZ) && playstopped()) matchparts.COLNetSlide(&o);

  matchparts.LINEEnergyDrain(&o);

  // The objective is read only now, so one set by the input or movement steps above already runs
  // in this tick.
  const int code = topobjective(o);
  if (code != 0) matchparts.AIRunObjective(&o, code);
  if (n == kReferee) AIRefSettleGoalCall(&o);
}

// The offset is in bytes and may not be a multiple of four (22, 26), so the value is copied rather
// than written through an int32_t pointer.
void setteamai(int side, size_t offset, int32_t value) {
  std::memcpy(&matchstate.teamai[side][offset], &value, sizeof value);
}

void linechangerequest(int side, int unit) {
  // The pending bit is cleared even when line changes are off, because the game flow waits for the
  // pop-ups to be answered.
  LCHGPendingPopups = static_cast<uint8_t>(LCHGPendingPopups & ~(1u << side));
  if (RulesLineChanges(rulesoptions) == 0) {
    matchstate.linechangewin[side * 2] = -1;
    return;
  }
  // The first two entries flag a request per side, the next two hold the unit: unit 2 for side 1
  // sets entry 1 to 1 and entry 3 to 2.
  matchstate.linechangereq[side] = 1;
  matchstate.linechangereq[2 + side] = static_cast<int16_t>(unit);
  if (side == 0) LCHGCloseHome();
  else LCHGCloseAway();
  matchparts.LINERequestChange(side, unit);
}

// Code 0 means no command, and a code outside the ranges below does nothing. The replay command
// works as a toggle and is taken from side 0 only.
void docommand(int side, int code) {
  if (code == 0) return;
  CallTrace(side ? "AwayCommand" : "HomeCommand", code);
  if (code == kCmdReplay) {
    if (side != 0 || !RPHasReplay()) return;
    if (RPInPlayback()) {
      RPLeavePlayback();
      glrebaserequest = 1;
    } else {
      RPEnterPlayback();
    }
  } else if (code >= kCmdLineChange0 && code <= kCmdLineChange0 + 3) {
    linechangerequest(side, code - kCmdLineChange0);
  } else if (code == kCmdGoaliePull) {
    matchparts.LINEToggleGoalie(side);
  } else if (code >= kCmdDefence0 && code <= kCmdDefence0 + 3) {
    setteamai(side, 26, code - kCmdDefence0);
  } else if (code >= kCmdOffence0 && code <= kCmdOffence0 + 3) {
    setteamai(side, 22, code - kCmdOffence0);
  } else if (code >= kCmdPowerPlay0 && code <= kCmdPowerPlay0 + 3) {
    setteamai(side, 30, code - kCmdPowerPlay0);
  } else if (code >= kCmdPenaltyKill0 && code <= kCmdPenaltyKill0 + 3) {
    setteamai(side, 34, code - kCmdPenaltyKill0);
  } else if (code >= kCmdChecking0 && code <= kCmdChecking0 + 4) {
    setteamai(side, 12, code - 45);
  } else if (code >= kCmdShooting0 && code <= kCmdShooting0 + 4) {
    setteamai(side, 8, code - 50);
  }
}

}  // namespace

void GLNullHook() {}

void GLResetState() {
  glinput = TickInput{};
  glclockbase = 0;
  gllateness = 0;
  gllateframes = 0;
  glrebaserequest = 0;
  glrefereeidle = 0;
  glcarrierstart = -1;
  glticks = 0;
}

void GLResetClock() {
  glclockbase = tickdiff(timerticks.load(std::memory_order_acquire), animticks());
}

// The clock is reset just before the first frame, so time spent on loading does not count as
// lateness. The control stream is halted on leaving, whether the match ended or was aborted.
void GLPlay() {
  if (CTLIsStopped()) ctlops.start();
  GLResetClock();
  while (matchstate.abort == 0 && matchstate.endstate == 0) {
    PBPServiceQueue();
    GLRunFrame();
    if (matchstate.abort != 0) break;
  }
  if (!CTLIsStopped()) ctlops.halt();
}

namespace {

// The frame's presentation flags, set before every frame is drawn: outside
// a camera cut's shot the scene shows the arena background, the roof and,
// when the arena has one, the scoreboard; while a cut runs, its own flags
// hold (they end with its shot).
void setframeflags() {
  if (CCDRunnerActive()) return;
  scoreboardshown = scoreboard.loaded ? 1 : 0;
  arenabackground = 1;
  roofflag = 1;
}

}  // namespace

void GLRunFrame() {
  servicesystemtasks(0);
  UGIRunProcesses();
  CTRLPublishMatchState();
  if (RPInPlayback()) RPUpdateTarget();

  // One frame may run several ticks, or none. Playback is tested again after each tick because a
  // replay command inside GLTick can switch it on or off.
  while (GLNextTick()) {
    if (evannouncehold >= 0) evannouncehold -= glinput.word1;
    GLTick();
    if (!RPInPlayback() && matchstate.endstate != 2) {
      // A negative answer of the game flow ends the match.
      const int flow = matchparts.GFUpdate();
      if (flow < 0) matchstate.endstate = 2;
    }
    // Recording comes after the game flow, so a change the flow makes to the dead-play flag starts
    // or stops the recording in the same tick.
    if (!RPInPlayback()) recordtick();
    servicesystemtasks(0);
    CTRLPublishMatchState();
  }

  const int carrier = gameobjects[kPuck].carrier;
  for (int n = 0; n < 12; ++n)
    PMSetMarkerColour(playermodels[n], gameobjects[n].controller, carrier == n ? 1 : 0);
  puckinnet = matchstate.lasttouch;
  for (int n = 0; n < kNumAnimated; ++n)
    if (!(objmotion[n].flags2 & kMotionSkipPose)) ANApplyToModel(&animchaincells[n], playermodels[n]);

  servicesystemtasks(0);
  SCNFrameHook();
  // Measured after all ticks have advanced the animation clock and just before the models are
  // placed with it.
  measurelateness();
  PAPlaceModels(gllateness);
  setframeflags();
  SCNDrawFrame(timerticks.load(std::memory_order_acquire));
  servicesystemtasks(0);
  SCNPresentFrame();
}

// Returns 0 when no tick is waiting, which ends the frame's tick loop. Replay input is passed on
// as fed; live input has its inactive words zeroed and their active count stored in word 0,
// matching the number of words writetickevent packs.
int GLNextTick() {
  if (RPInPlayback()) return RPFeedTick(&glinput);
  if (!ctlops.next(&glinput)) return 0;
  int active = 0;
  for (uint16_t& word : glinput.ctrl) {
    if (word & kCtrlActive) ++active;
    else word = 0;
  }
  glinput.word0 = static_cast<uint16_t>((glinput.word0 & kTickCommandsMask) | (active & kTickCountMask));
  return 1;
}

// Commands come last, so they cannot alter the object updates of their own tick; they are skipped
// while commandhold is set or the match is aborting.
void GLTick() {
  ++glticks;
  CallTrace("GLTick", glticks);
  matchparts.CMAPAssignControllers();
  GLClearTickFlags();
  if (!playstopped()) {
    CallTrace("GameClockTick");
    GameClockTick();
  }
  GLTickRules();
  GLUpdateObjects();
  if (matchstate.commandhold == 0 && matchstate.abort == 0) GLTickCommand();
}

void GLClearTickFlags() {
  CallTrace("GLClearTickFlags");
  for (int n = 0; n < kNumAnimated; ++n) {
    objmotion[n].flags2 = static_cast<uint8_t>(objmotion[n].flags2 & ~kMotionSkipPose);
    objmotion[n].flags3 = static_cast<uint8_t>(objmotion[n].flags3 & ~kMotionTick40);
  }
}

// Nothing here remembers that the horn has sounded: GLTickRules calls it again on any later tick
// that finds play running at 0:00.
void GLPeriodHorn() {
  DITStop();
  DITPlay(kDittyPeriodEnd);
  PGPeriodOver();
}

void GLTickRules() {
  matchparts.RULPenaltyTick();
  // A penalty shot stops the period clock: one taken at 0:00 runs to its
  // end, and the period ends after it (the queue service calls the horn).
  if (!playstopped() && !matchstate.penshotlive && matchstate.secondsleft == 0 && matchstate.tickcountdown == 0)
    GLPeriodHorn();
  // These run once a second, and not during a penalty stoppage.
  if (matchstate.penaltystoppage == 0 && (matchstate.tickflags & kTickSecond)) {
    matchparts.LINEGoaliePullTick();
    if (RulesLineChanges(rulesoptions) != 0) matchparts.LINEBenchRecover();
  }
}

void GLUpdateObjects() {
  matchparts.AITeamThink();
  matchparts.AIDeflectionPlayTick();
  ANAdvanceClock(kAnimUnitsPerTick);
  matchparts.COLDepthSort();
  matchparts.EVZoneCue();

  const GameObject& referee = gameobjects[kReferee];
  // Worked out before the objects update, so it describes the referee as the last tick left him.
  glrefereeidle = playstopped() && !(matchstate.situationflags & 0x01) && matchstate.refsignalhold < 0 &&
                          matchstate.whistlequeue[0].type == 0 &&
                          topobjective(referee) != kObjRefCallPenalty &&
                          topobjective(referee) != kObjRefPointGoal
                      ? 1
                      : 0;

  for (TeamInGame& team : teamingame) {
    team.goalie = -1;
    // Also a range limit: squared quarter distances must be below 65535, so a skater about 1024
    // units or more from the puck is never nearest, and nearest can stay -1.
    team.nearestqdist = 65535;
    team.nearest = -1;
  }
  glcarrierstart = gameobjects[kPuck].carrier;
  matchparts.AIPuckGoalMouthTest(&gameobjects[kPuck]);

  // All twelve players finish this pass before updateobject runs any objective, so objectives find
  // both sides' goalie and nearest skater complete.
  for (int n = 0; n < 12; ++n) updateplayer(n);
  puckdistances(gameobjects[kReferee]);

  for (int n = 0; n < kNumAnimated; ++n) {
    // Cleared just before the proximity tests, so the bit never carries over from the previous
    // tick.
    objmotion[n].flags1 = static_cast<uint8_t>(objmotion[n].flags1 & ~kMotionTick38);
    matchparts.COLBoardProximity(&gameobjects[n]);
    matchparts.COLNetProximity(&gameobjects[n]);
    matchparts.COLCornerZone(&gameobjects[n]);
  }

  for (int n = 0; n < kNumObjects; ++n) updateobject(n);
}

void GLTickCommand() {
  if (glinput.word0 & kTickCommandsMask) GLDoCommand(static_cast<uint16_t>(glinput.word0 & kTickCommandsMask));
}

// One word carries both sides' commands; the home side's is carried out first.
void GLDoCommand(uint16_t word0) {
  docommand(0, TickHomeCommand(word0));
  docommand(1, TickAwayCommand(word0));
}
