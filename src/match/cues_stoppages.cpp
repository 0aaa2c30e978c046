// Play-by-play and crowd cues (match/cues.h): whistles, stoppages,
// penalties, injuries, periods and the game's end, goals, the clock, and the
// per-tick zone and crowd cues.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

#include "ai/aizones.h"
#include "ai/possession.h"
#include "arena/arenaparts.h"
#include "arena/present.h"
#include "arena/replay.h"
#include "arena/scene.h"
#include "cmn/maths.h"
#include "cmn/timer.h"
#include "gui/ugi.h"
#include "ingame/tokens.h"
#include "match/calltrace.h"
#include "match/cues.h"
#include "match/cues_internal.h"
#include "match/gameflow.h"
#include "match/gamestats.h"
#include "match/goalcredit.h"
#include "match/refereeai.h"
#include "match/matchparts.h"
#include "match/objects.h"
#include "match/playgame.h"
#include "match/random.h"
#include "shell/gameinfo.h"
#include "sound/audio.h"
#include "sound/audiolayer.h"
#include "sound/commentary.h"

using namespace cues;

// Turns whistles, penalties, injuries, period changes, goals and the clock into commentary posts,
// crowd reactions, announcer sentences, overlays and log records. The cues share goalcue, whose
// intensity EVZoneCue sets back to 4096 on each call and raises near a goal. The goal call waits
// for its moment: EVScheduleGoalCall copies the goal's players into goalcall, and goalcallprocess
// speaks them once timerticks reaches the due tick. The store and restore functions carry that
// waiting call, or the one the referee still owes, through a saved game. EVClockCommentary stays
// silent until EVSetClockThresholds has run, because with both thresholds at zero neither post can
// pass its test.
int32_t evannouncehold = -1;
ClockThresholds evclockthresholds;
// At the default of 100 the goal call comes 600 timer ticks after it is scheduled.
int32_t evannouncerdelay = 100;

// Types 14-27 in order: speech codes 0x7000-0x700D; announcer penalty kinds
// 0-13 (the announcer's clip table holds five minute variants of each).
const std::array<PenaltyCueEntry, kPenaltyCueLast - kPenaltyCueFirst + 1> PenaltyCueTable = {{
    {0x7000, 0},  {0x7001, 1},  {0x7002, 2},  {0x7003, 3},  {0x7004, 4},
    {0x7005, 5},  {0x7006, 6},  {0x7007, 7},  {0x7008, 8},  {0x7009, 9},
    {0x700A, 10}, {0x700B, 11}, {0x700C, 12}, {0x700D, 13},
}};

// The bits are not contiguous: 128 and 0x8000 are never produced. Type 21, for example, has speech
// code 0x7007 and gives 256, not 128.
int32_t EVPenaltyMask(int32_t code) {
  if (code >= 0x7000 && code <= 0x7006) return 1 << (code - 0x7000);
  if (code >= 0x7007 && code <= 0x700D) return 256 << (code - 0x7007);
  if (code == 0x700E) return 0x10000;
  return 0;
}

// The flag picks a variant only for 2 and 5 minutes; 4 minutes ignores it. Type 16 with 5 minutes
// and the flag set gives 2 | 0x400 = 0x402. Any other length, such as 10, gives -1, and
// EVPenaltyAnnounce then says nothing.
int32_t EVPenaltyClip(int type, int minutes, int flag) {
  if (type < kPenaltyCueFirst || type > kPenaltyCueLast) return -1;
  const int32_t code = PenaltyCueTable[static_cast<size_t>(type - kPenaltyCueFirst)].clipcode;
  switch (minutes) {
    case 2: return flag ? code | 0x100 : code;
    case 4: return code | 0x200;
    case 5: return flag ? code | 0x400 : code | 0x300;
    default: return -1;
  }
}

namespace {

// Any pointer other than the second team's counts as side 0, null included, so callers test for
// null first.
int teamside(const TeamInGame* team) { return team == &teamingame[1] ? 1 : 0; }

// The record of a side's roster slot (null outside 0..19).
const db::DressedPlayer* recof(int s, int slot) {
  if (slot < 0 || slot >= 20) return nullptr;
  const auto* block = reinterpret_cast<const db::TeamBlock*>(teamlinks[s & 1].teamblock);
  return block ? &block->player[slot] : nullptr;
}

// Side s owns objects s * 6 to s * 6 + 5, so side 1 is searched from 6 to 11. Null means that no
// object of the side has position 0, and callers that need a goalie must supply a substitute.
GameObject* goalieof(int s) {
  for (int n = s * 6; n < s * 6 + 6; ++n)
    if (gameobjects[n].position == 0) return &gameobjects[n];
  return nullptr;
}

// Looks only at the clock, not at the score: true while seconds or ticks remain.
bool overtimeundecided() { return matchstate.secondsleft > 0 || matchstate.tickcountdown > 0; }

// A stream at position 3000 or below is left running.
void stopstream() {
  if (PBPStreamPosition() > 3000) PBPStreamStop();
}

void logperiod(int periodcount, int value) {
  if (!playback()) EVAddPeriod(periodcount, static_cast<int16_t>(value));
}

// Draws from GMRandom, so calling it on a new path or dropping a call shifts the draws that
// follow; a replay must reach it at the same points as the match did.
int crowdboo() { return 1 + GMRandom(2); }

}  // namespace

void EVSetAnnouncementHold(int32_t ticks) { evannouncehold = ticks; }

namespace {
// Declared early because EVCueResetState needs it, while the state it clears is defined with the
// goal call further down.
void goalcallreset();
}  // namespace

void EVCueResetState() {
  evannouncehold = -1;
  evclockthresholds = ClockThresholds{};
  evannouncerdelay = 100;
  goalcallreset();
  evspeechplay = AUDSpeechPlay;
  // A fixed starting state makes the run-time generator give the same sequence after each reset.
  runstate = 1;
}

// ---- whistles and stoppages ------------------------------------------------------

void EVWhistleCrowd(GameObject* p, int type, int flag) {
  if (type < 14) return;
  // Requested before the null test, so the overlay comes up even when no player is given.
  OVRequest(26);
  if (!p) return;
  if (side(p) == 1) {
    CRWDReact(10);
    return;
  }
  // This return also takes a flagged type 34, so the penalty shot post below is reached only
  // without the flag.
  if (flag && type != 28 && type != 29) {
    CRWDReact(crowdboo());
    return;
  }
  if (type == 34) {
    CRWDReact(crowdboo());
    const GameObject* taker = player(matchstate.penshooter);
    const GameObject* goalie = nullptr;
    // Only objects 0-5 are searched, and the goalie is recognised by roster slot 18 or 19 rather
    // than by position as in goalieof.
    for (int n = 0; n < 6 && !goalie; ++n)
      if (gameobjects[n].rosterslot >= 18 && gameobjects[n].rosterslot < 20) goalie = &gameobjects[n];
    post(39, {rec(taker), rec(goalie)});
  }
}

void EVStoppageCall(GameObject* p, int type) {
  GFSetStoppage(type);
  switch (type) {
    case 4: OVRequest(17); break;
    case 5:
      goalcue.intensity = 4096;
      post(34, {rec(p), side(p), 0, 4096});
      OVRequest(14);
      break;
    case 6:
      post(40, {rec(p)});
      OVRequest(18);
      break;
    case 8:
      // The first matching case wins: puckwork55 set gives code 0xD003, otherwise pass state 3 or
      // 0 gives post 6, and the rest fall to 0xD002 at the lower intensity.
      if (matchstate.puckwork55 != 0) {
        goalcue.intensity = 4097;
        post(32, {rec(p), 0xD003, 4097});
      } else if (puck().passstate == 3 || puck().passstate == 0) {
        goalcue.intensity = 4097;
        post(6, {rec(p), 0x4003, 4097});
      } else {
        goalcue.intensity = 4096;
        post(32, {rec(p), 0xD002, 4096});
      }
      // Without a game block the mode cannot be 2, so the overlay is requested.
      if (!pggame || pggame->game.mode != 2) OVRequest(15);
      break;
    case 9:
      goalcue.intensity = 4096;
      post(32, {rec(p), 0xD001, 4096});
      OVRequest(15);
      break;
    case 10:
      goalcue.intensity = 4096;
      post(32, {rec(p), 0xD004, 4096});
      OVRequest(19);
      break;
    default: break;
  }
}

void EVWhistleBlown(int type) {
  if (!playback()) RMSetViewMode(1);
  if (type >= 14) OVRequest(27);
  GFSetStoppage(type);
  pbpsetmode(0);
  PBPSetParam(3, -1);
  post(45, {});
  // Types 1 and 2 stop play without the whistle sound; for the others it is placed where the
  // referee stands.
  if (type != 1 && type != 2) {
    const GameObject& r = gameobjects[kReferee];
    AUDSFXPlayAux(40, 100, 0, 0, r.x, r.z);
  }
  if (matchstate.playflags & kPlayDelayedCall) post(38, {});
}

// ---- penalties ---------------------------------------------------------------------

void EVPenaltySpeech(GameObject* p, int type) {
  if (!p || type < kPenaltyCueFirst || type > kPenaltyCueLast) return;
  if ((matchstate.playflags & kPlayDelayedCall) || playback()) return;
  const int32_t mask = EVPenaltyMask(PenaltyCueTable[static_cast<size_t>(type - kPenaltyCueFirst)].speechcode);
  // The log's penalty records keep the type as (type - 12) in the low five
  // bits of their code byte: a repeat is an earlier record of the same
  // player for the same infraction.
  int repeat = 0;
  // The scan accepts any matching record in the log, so the present infraction must not have been
  // logged yet, or it would count as its own repeat. Without statistics the penalty is treated as
  // a first one.
  if (gamestats) {
    const GameEventLog& log = gamestats->eventlog;
    // Clamping keeps the loop inside the events array whatever count the log holds.
    const int count = std::min<int>(std::max<int>(log.count, 0), kEventLogCapacity);
    for (int i = 0; i < count && !repeat; ++i) {
      const GameEvent& e = log.events[i];
      if (!(e.kind & 0x80) || e.who.side != side(p) || e.who.player != p->rosterslot) continue;
      // A code byte of 0x22 keeps 2 after the mask, and 2 + 12 is type 14.
      if ((e.code & 0x1F) + 12 == type) repeat = 1;
    }
  }
  PBPPost007(kind(), mask, PBPTeamSpeechId(side(p)), name(p), repeat);
}

void EVPenaltyAnnounce(GameObject* p, int type, int minutes, int flag) {
  if (!p) return;
  const int32_t clip = EVPenaltyClip(type, minutes, flag);
  if (clip >= 0) announce(3, {side(p), 1, p->rosterslot, clip});
}

void EVDelayedPenaltyCall(GameObject* p) {
  if (!p) return;
  // The goalie wanted is the other side's; if that side has none on the ice, a 0 takes his place
  // so that the later arguments keep their positions.
  const GameObject* g = goalieof(1 - side(p));
  if (g) post(35, {rec(p), rec(g), side(p), intensity()});
  else post(35, {rec(p), 0, side(p), intensity()});
}

void EVPenaltyExpiringCall(TeamInGame* team, int slot, int value) {
  if (!team) return;
  const int s = teamside(team);
  post(27, {recof(s, slot), s, value, intensity()});
}

void EVFullStrengthCall(TeamInGame* team) {
  if (!team) return;
  post(43, {teamside(team), team->onice == 6 ? 1 : 0, 0, intensity()});
}

void EVBoxCameraCue(TeamInGame* team) {
  if (team && !playback()) GFPenaltyBoxView(teamside(team));
}

void EVPenaltyShotAwarded() {
  const int s = matchstate.penshooteraway ? 1 : 0;
  EVCountPenaltyShot(s);
  const GameObject* g = goalieof(1 - s);
  // With no goalie on the ice, the slot remembered for the pulled goalie is announced instead.
  const int goalieslot = g ? g->rosterslot : matchstate.pulledgoalie[1 - s];
  announce(4, {s, 1, matchstate.penshooterslot, goalieslot});
}

void EVPowerPlayCall() {
  // Equal counts would name side 0 with a difference of 0, so the call makes sense only when the
  // sides are uneven. With 4 on side 0 and 5 on side 1 it posts side 1 and a difference of 1.
  const int adv = teamingame[1].onice > teamingame[0].onice ? 1 : 0;
  post(28, {adv, std::abs(teamingame[0].onice - teamingame[1].onice), 4096});
  STEmitPowerplay(adv);
}

void EVInjuryCall(GameObject* p) {
  if (!p) return;
  // This draw uses the match generator, while the choice of sentence below uses the run-time one;
  // swapping them would change the match's sequence.
  CRWDReact(GMRandom(2) ? 4 : 5);
  STEmitInjury(p->rosterslot, side(p));
  // The random number is tested first, so it is drawn whatever the other conditions are. The
  // statistics line is used at most twice until EVIntermissionStats clears the count.
  if ((EVRunTimeRandom() & 1) || goalcue.injuryposts >= 2 || !goalcue.statcommentary) {
    post(9, {rec(p), side(p), intensity()});
  } else {
    PBPPost263(p->rosterslot > 2 ? 2 : 3);
    ++goalcue.injuryposts;
  }
}

void EVIcingCall(GameObject* p) {
  if (!p) return;
  int32_t* m = goalcue.icingmemory;
  m[0] = m[1];
  m[1] = m[2];
  m[2] = matchstate.secondsleft;
  // The clock counts down: the time since the icing before is middle - newest.
  const int32_t since = m[1] - m[2];
  // Icings at 700 and then 660 seconds left give 40, so the quick repeat is mentioned. After a
  // reset the older entry is 0, the difference is negative or zero, and nothing is posted.
  if (since >= 1 && since <= 59 && goalcue.statcommentary)
    PBPPost136(name(p), kind(), PBPTeamSpeechId(side(p)));
  const GameObject* icer = player(matchstate.icingshooter);
  post(33, {rec(p), side(p), icer ? side(icer) : 0, intensity()});
  // Reaction 10 is for side 0 icing the puck while side 1 has the power play.
  if (side(p) == 0 && powerplay(1)) CRWDReact(10);
}

// ---- fights and the referee ----------------------------------------------------

void EVFightStartCall() {
  CRWDReact(15);
  post(29, {});
}

void EVFightCall() { post(30, {}); }

void EVFlushCommentary() {
  PBPPost140();
  if (!playback()) RMSetViewMode(0);
  GFSetPlayLive();
}

void EVWhistleLive() {
  const GameObject& r = gameobjects[kReferee];
  AUDSFXPlayAux(40, 100, 0, 0, r.x, r.z);
  GFSetPlayLive();
}

void EVFlashFaceoff() { ARENASetFlashRate(65); }

void EVSayPlayerName(GameObject* p) {
  PBPPost121(name(p), 2);
  PBPPost005(-1, name(p), 2, 256);
}

void EVTagShow() { OVRequest(12); }
void EVTagHide() { OVRequest(20); }
void EVRequestSkip() { GFSkip(); }
void EVFaceoffReady() { GFSetFaceoffReady(); }
void EVPenaltyFlowFlag() { GFSetPresentationDone(); }

// ---- periods and the game ----------------------------------------------------------

void EVPeriodStart(int period) {
  AUDSFXStop();
  // Periods count from 0 here and from 1 in the post; the first period gets no post.
  if (period > 0) post(41, {period + 1});
  logperiod(matchstate.periodcount, 0);
  matchparts.LUSetPeriodProgress(1);
  ARENAFlareOn();
}

void EVPeriodEnd(int period) {
  CallTrace("EVPeriodEnd", period);
  logperiod(period, 1);
  post(42, {period + 1});
  announce(5, {});
  // Without this, an icing at 1190 in one period and one at 1150 in the next would look 40 seconds
  // apart.
  goalcue.icingmemory[0] = goalcue.icingmemory[1] = goalcue.icingmemory[2] = 0;
}

void EVIntermission() {
  CallTrace("EVIntermission");
  logperiod(matchstate.periodcount, 1);
  // The long-running stream is stopped before the new post, and PBPForce comes after it, so the
  // order matters.
  stopstream();
  goalcue.intensity = 4096;
  post(31, {0xC001, 4096});
  PBPForce();
  announce(5, {});
}

void EVGameEnd() {
  CallTrace("EVGameEnd");
  // A tie leaves side 0 as the winner for the cup test.
  const int winner = teamingame[1].score > teamingame[0].score ? 1 : 0;
  // Tested before the score comparison, so a cup-deciding win replaces the ordinary reaction for
  // either side. The last branch covers a side 1 win and a tie.
  if (PGCupDecider(winner) == winner) {
    ARENASetFlashRate(19660);
    CRWDReact(12);
  } else if (teamingame[0].score > teamingame[1].score) {
    CRWDReact(11);
  } else {
    CRWDReact(crowdboo());
  }
  logperiod(matchstate.periodcount, 1);
  stopstream();
  goalcue.intensity = 4097;
  // Period 3 is the fourth period. If it ended with time on the clock, code 0xC002 is posted and
  // the announcer's closing sentence is skipped.
  if (matchstate.period == 3 && overtimeundecided()) {
    post(31, {0xC002, 4097});
    return;
  }
  post(31, {0xC001, 4097});
  announce(5, {});
}

void EVIntermissionStats() {
  goalcue.injuryposts = 0;
  post(41, {0});
  pbpdispatch();
  PBPForce();
  // At most one statistic is posted: each loop returns on its first hit, and side 0 is asked
  // before side 1. With win streaks of 3 and 12, the first loop posts side 1's 12 and side 0's 3
  // is never mentioned.
  if (!pggame || pggame->game.mode <= 2) return;
  // The sides' league statistics records: current win streak (426), losing
  // streak (429) and two last-ten values (225, 226).
  auto byte = [](int s, size_t offset) { return reinterpret_cast<const uint8_t*>(&pggame->teamStats[s])[offset]; };
  for (int s = 0; s < 2; ++s)
    if (byte(s, 426) > 10) return void(PBPPost307(PBPTeamSpeechId(s)));
  for (int s = 0; s < 2; ++s)
    if (byte(s, 426) > 1) return void(PBPPost309(PBPTeamSpeechId(s), byte(s, 426)));
  for (int s = 0; s < 2; ++s)
    if (byte(s, 429) > 1) return void(PBPPost315(PBPTeamSpeechId(s), byte(s, 429)));
  for (int s = 0; s < 2; ++s)
    if (byte(s, 225) > 5) return void(PBPPost322(PBPTeamSpeechId(s), byte(s, 225), 10));
  for (int s = 0; s < 2; ++s)
    if (byte(s, 226) > 3) return void(PBPPost320(PBPTeamSpeechId(s), byte(s, 226), 10));
}

void EVStartingGoaliesCall() {
  PBPPost104(name(goalieof(0)), name(goalieof(1)), PBPTeamSpeechId(0), PBPTeamSpeechId(1), 0);
  PBPForce();
}

void EVAnthemCue() {
  if (pggame && pggame->game.mode == 2) return;
  if (!(rulesoptions & kRulesIntro)) return;
  DITPlay(0);
  CRWDReact(14);
}

// ---- goals -------------------------------------------------------------------------

namespace {

// A copy of the goal's players taken when the call is scheduled, so changes to goalcue during the
// wait do not alter what is said.
struct PendingGoalCall {
  int32_t assists = 0;
  int32_t side = 0;
  int32_t scorer = -1;
  int32_t assist1 = -1;
  int32_t assist2 = -1;
};
PendingGoalCall goalcall;
// Timer tick at which the queued call is due; -1 when none waits.
int32_t goalcalldue = -1;

void goalcallreset() {
  goalcall = PendingGoalCall{};
  goalcalldue = -1;
}

// Returns 1 to go on waiting and 0 when finished. The due tick is cleared before speaking, so a
// save made afterwards no longer records the call.
int goalcallprocess(intptr_t due) {
  if (timerticks.load() < static_cast<int32_t>(due)) return 1;
  goalcalldue = -1;
  // During playback without RPM open, audio is resumed just long enough to hand over the sentence,
  // then paused again.
  const bool pausedreplay = playback() && !RPMIsOpen();
  if (pausedreplay) AUDResume();
  announce(2, {goalcall.assists, goalcall.side, goalcall.scorer, goalcall.assist1, goalcall.assist2});
  if (pausedreplay) AUDPause();
  return 0;
}

}  // namespace

void EVScheduleGoalCall() {
  if (goalcue.scorer < 0) return;
  goalcall.assists = (goalcue.assist1 >= 0 ? 1 : 0) + (goalcue.assist2 >= 0 ? 1 : 0);
  goalcall.side = goalcue.side;
  goalcall.scorer = goalcue.scorer;
  goalcall.assist1 = goalcue.assist1;
  goalcall.assist2 = goalcue.assist2;
  goalcalldue = timerticks.load() + 6 * evannouncerdelay;
  UGIAddProcess(goalcallprocess, static_cast<intptr_t>(goalcalldue));
}

// ---- the goal call in a saved game ----------------------------------------------------

namespace {

constexpr uint8_t kNoSlot = 255;

// A slot outside 0-19 is stored as 255. The restore accepts that for an assist but rejects the
// whole record if it is the scorer's.
uint8_t slotbyte(int32_t slot) { return slot >= 0 && slot < 20 ? static_cast<uint8_t>(slot) : kNoSlot; }
bool goodslot(uint8_t b, bool optional) { return b < 20 || (optional && b == kNoSlot); }
int16_t slotof(uint8_t b) { return b == kNoSlot ? int16_t{-1} : static_cast<int16_t>(b); }

}  // namespace

void EVStoreGoalCall(uint8_t* record) {
  if (!record) return;
  // Clearing first makes "no call" an all-zero record and leaves byte 5 at the zero the restore
  // demands.
  std::fill(record, record + kGoalCallRecordBytes, uint8_t{0});
  const GameObject& referee = gameobjects[kReferee];
  // A queued call takes precedence over an owed one, and its players come from goalcall, not from
  // goalcue.
  if (goalcalldue >= 0 && goalcall.scorer >= 0 && goalcall.side >= 0 && goalcall.side <= 1) {
    // An overdue call is stored with a wait of 0, and the upper limit keeps the record within what
    // the restore accepts.
    const int32_t left = std::clamp(goalcalldue - timerticks.load(), 0, kGoalCallLongestWait);
    record[0] = kGoalCallQueued;
    record[1] = static_cast<uint8_t>(goalcall.side);
    record[2] = slotbyte(goalcall.scorer);
    record[3] = slotbyte(goalcall.assist1);
    record[4] = slotbyte(goalcall.assist2);
    // A wait of 600 is stored as 88 and 2, since 2 * 256 + 88 = 600.
    record[6] = static_cast<uint8_t>(left & 0xFF);
    record[7] = static_cast<uint8_t>(left >> 8);
  } else if (AIRefOwesGoalCall(&referee) && goalcue.scorer >= 0 && goalcue.side >= 0 && goalcue.side <= 1) {
    record[0] = kGoalCallOwedByReferee;
    record[1] = static_cast<uint8_t>(goalcue.side);
    record[2] = slotbyte(goalcue.scorer);
    record[3] = slotbyte(goalcue.assist1);
    record[4] = slotbyte(goalcue.assist2);
  }
}

int EVRestoreGoalCall(const uint8_t* record) {
  if (!record || record[0] == 0) return 0;
  const uint8_t kind = record[0];
  const int32_t left = record[6] | (record[7] << 8);
  // Everything is checked before any state is touched, so a rejected record leaves a call already
  // queued in place. An owed call must carry a wait of 0.
  const bool good = (kind == kGoalCallQueued || kind == kGoalCallOwedByReferee) && record[1] <= 1 &&
                    goodslot(record[2], false) && goodslot(record[3], true) && goodslot(record[4], true) &&
                    record[5] == 0 && left <= kGoalCallLongestWait &&
                    (kind == kGoalCallQueued || left == 0);
  if (!good) return -1;
  // The resume's re-run of the recorded ticks may have queued a call of
  // its own: the saved one replaces it.
  UGIRemoveProcessFn(goalcallprocess);
  // The owed branch returns without setting a new due tick; a stale one would make the next save
  // store a queued call that no longer has a process.
  goalcalldue = -1;
  if (kind == kGoalCallOwedByReferee) {
    // The referee still owes the call: the goal's players for his arrival.
    goalcue.side = record[1];
    goalcue.scorer = slotof(record[2]);
    goalcue.assist1 = slotof(record[3]);
    goalcue.assist2 = slotof(record[4]);
    return 1;
  }
  goalcall.side = record[1];
  goalcall.scorer = slotof(record[2]);
  goalcall.assist1 = slotof(record[3]);
  goalcall.assist2 = slotof(record[4]);
  // The number of assists is not in the record, so it is counted again from the slots.
  goalcall.assists = (goalcall.assist1 >= 0 ? 1 : 0) + (goalcall.assist2 >= 0 ? 1 : 0);
  // The record holds a remaining wait, not a tick, so it stays valid when the timer reads
  // differently after the resume.
  goalcalldue = timerticks.load() + left;
  UGIAddProcess(goalcallprocess, static_cast<intptr_t>(goalcalldue));
  return 1;
}

int EVGoalCallDue() { return goalcalldue; }

// The put and clear functions write the full record into this tail; a shorter tail would let them
// overrun it.
static_assert(kGoalCallRecordBytes <= sizeof(GameStatsPart::rest));

void EVPutGoalCallInBlock() {
  if (pggame) EVStoreGoalCall(pggame->stats.rest);
}

void EVClearGoalCallInBlock() {
  if (pggame) std::fill(pggame->stats.rest, pggame->stats.rest + kGoalCallRecordBytes, uint8_t{0});
}

int EVTakeGoalCallFromBlock() {
  if (!pggame) return 0;
  const int restored = EVRestoreGoalCall(pggame->stats.rest);
  // Cleared even when the record was rejected, so it is not tried twice.
  EVClearGoalCallInBlock();
  return restored;
}

void EVGoalAnnouncement() {
  const int32_t k = kind();
  ARENASetFlashRate(2621);
  evannouncehold = 800;
  const int s = goalcue.side;
  // The flash rate and the hold are already set by now, so they apply even when no scorer is
  // known.
  if (goalcue.scorer < 0) return;
  const int32_t scorer = PBPPlayerSpeechId(recof(s, goalcue.scorer));
  if (goalcue.assist1 < 0) PBPPost132(scorer, k);
  else PBPPost131(scorer, PBPPlayerSpeechId(recof(s, goalcue.assist1)), k);
}

// ---- the clock -----------------------------------------------------------------------

void EVTimeLeftCall(int period, int seconds) {
  post(26, {period, seconds, intensity()});
  // Only a call with exactly 60 seconds reaches the announcer; the commentary post is made for
  // every value.
  if (seconds == 60) announce(1, {period});
}

void EVClockCommentary(int, int seconds) {
  // Silent in the last minute and while the puck is more than 1412 from the centre along z.
  if (seconds <= 60 || std::fabs(puck().z) > 1412.0f) return;
  if (seconds < evclockthresholds.second)
    PBPPost145(PBPTeamSpeechId(1), PBPTeamSpeechId(0), kind(), teamingame[0].score, teamingame[1].score);
  // Both posts can come from one call. With thresholds 770 and 800, 790 seconds gives only the
  // score, while 760 gives the score and a time of 12:38, two seconds being taken off first.
  if (seconds < evclockthresholds.first) PBPPost142((seconds - 2) / 60, (seconds - 2) % 60, 2, kind());
}

void EVSetClockThresholds() {
  int32_t l = 1200, a = 430, b = 400;
  switch (RulesPeriodLengthCode(rulesoptions)) {
    case 0: l = 300, a = 130, b = 100; break;
    case 1: l = 600, a = 230, b = 200; break;
    default: break;
  }
  const int32_t s = matchstate.secondsleft;
  if (s == 0) {
    evclockthresholds = {l - a, l - b};
    return;
  }
  // Scales the full-period offsets to the time left: 600 of 1200 seconds gives 600 - 215 = 385 and
  // 600 - 200 = 400. Multiplying before dividing keeps the precision in integers.
  evclockthresholds = {s - s * a / l, s - s * b / l};
}

// ---- every tick --------------------------------------------------------------------

void EVZoneCue() {
  CallTrace("EVZoneCue");
  goalcue.intensity = 4096;
  if (stopped() || pending() || matchstate.breakawaycopy != 0) return;
  const int32_t hx = matchstate.holderx, hz = matchstate.holderz;
  // Measures to the point x = 0, |z| = 4272 at whichever end the holder is. A holder at x 0, z
  // -3272 is 1000 away, which raises the intensity.
  const int32_t d1 = fixdist(hx, 4272 - std::abs(hz));
  if (std::abs(hz) > 1412 && d1 < 1920) goalcue.intensity = 4097;
  GameObject* carrier = player(AICarrier());
  // The crowd reacts only on second ticks, and only when the carrier's side attacks the end the
  // play is in.
  if ((matchstate.tickflags & kTickSecond) && carrier && (attack(carrier) ? hz > 0 : hz < 0)) {
    if (d1 < 1440) CRWDReact(8);
    else if (d1 < 2880) CRWDReact(7);
  }
  const int32_t d2 = fixdist(puck().ix, 4272 - std::abs(puck().iz));
  if (d2 >= 2880) {
    const int s = matchstate.secondsleft;
    // Far from both goals the mode is changed only shortly before the last minute or in the last
    // seconds; at other times it stays as it was.
    if ((s >= 61 && s <= 64) || s < 10) pbpsetmode(2);
  } else if (carrier) {
    const bool defending = attack(carrier) ? carrier->z < 0.0f : carrier->z > 0.0f;
    if (defending) pbpsetmode(0);
    else pbpsetmode(d2 >= 1296 ? 1 : 2);
  }
}

void EVCrowdByPlay(GameObject* o) {
  // Drawn before the checks, so sound 49 can come during a stoppage or with no carrier, about once
  // in 500 calls.
  if (EVRunTimeRandom() % 500 == 0) AUDSFXPlay(49, 0);
  if (!o || stopped() || pending()) return;
  const int32_t t = PUCKCounter(puck());
  const float z = std::fabs(o->z);
  const bool attacking = attack(o) ? o->z > 0.0f : o->z < 0.0f;
  if (side(o) == 0) {
    // The offsets 50, 55 and 60 stagger the cues as the puck counter runs: this one fires at 50,
    // 150, 250, the next at 55, 155, and the deep-zone one at 60, 135, 210. The lower bound
    // matters because a counter below the offset could still give a remainder of 0.
    if (t >= 50 && (t - 50) % 100 == 0 && z > 1604.0f && !attacking) {
      AUDSFXPlay(powerplay(1) ? 50 : 57, 0);
      return;
    }
    if (t >= 50 && (t - 55) % 100 == 0 && z > 1604.0f && attacking) {
      if (powerplay(0)) CRWDReact(3);
      else AUDSFXPlay((EVRunTimeRandom() & 1) ? 53 : 52, 0);
      return;
    }
    if (t >= 50 && (t - 60) % 75 == 0 && z > 2372.0f && attacking) {
      if (powerplay(0)) CRWDReact(3);
      else AUDSFXPlay(56, 0);
      return;
    }
    if (t >= 200 && (t - 200) % 100 == 0) AUDSFXPlay(51, 0);
    return;
  }
  // For side 1 the general sound at 200, 400 and so on wins over the deep own-end sound, which
  // would otherwise also fall on those counts.
  if (t >= 200 && (t - 200) % 200 == 0) AUDSFXPlay((EVRunTimeRandom() & 1) ? 50 : 57, 0);
  else if (t >= 50 && (t - 50) % 50 == 0 && z > 3812.0f && !attacking) AUDSFXPlay(54, 0);
}

// The puck objective's every-tick crowd cue follows the carrier.
void EVCrowdFollowPlay() { EVCrowdByPlay(player(AICarrier())); }
