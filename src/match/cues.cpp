// Play-by-play and crowd cues (match/cues.h): the cues of plays on the ice
// (passes, shots, saves, possession, hits, line changes).
#include "match/cues.h"

#include <cmath>
#include <cstdlib>

#include "ai/aizones.h"
#include "ai/anim.h"
#include "ai/movementutil.h"
#include "ai/possession.h"
#include "ai/skating.h"
#include "arena/present.h"
#include "arena/replay.h"
#include "cmn/maths.h"
#include "match/calltrace.h"
#include "match/cues_internal.h"
#include "match/gameflow.h"
#include "match/gamestats.h"
#include "match/goalcredit.h"
#include "match/matchparts.h"
#include "match/objects.h"
#include "match/random.h"
#include "match/rules.h"
#include "match/userstats.h"
#include "shell/gameinfo.h"
#include "sound/audio.h"
#include "sound/commentary.h"

namespace cues {

// State of a generator separate from GMRandom. Each step wraps at 32 bits and bits 16-30 are the
// result: from 1 the first draw is 16838.
uint32_t runstate = 1;

bool stopped() { return (matchstate.playflags & kPlayStopped) != 0; }
bool pending() { return (matchstate.playflags & kPlayFaceoffPending) != 0; }
bool playback() { return RPInPlayback(); }
int32_t now() { return ANGetClock(); }
int side(const GameObject* o) { return o ? GOSide(*o) : 0; }
// 1 when the object's side attacks the plus z goal. A null object gives 0, the same as attacking
// the minus end.
int attack(const GameObject* o) { return o && (o->flags1 & kObjDefendsMinusZ) ? 1 : 0; }
const db::DressedPlayer* rec(const GameObject* o) { return EVPlayerRecord(o); }
int32_t name(const GameObject* o) { return PBPPlayerSpeechId(rec(o)); }
int32_t intensity() { return goalcue.intensity; }
int32_t kind() { return PBPShotKind(goalcue.intensity); }
GameObject& puck() { return gameobjects[kPuck]; }

// Gives null for -1 and for objects past the twelve players; rec, side and attack accept that
// null.
GameObject* player(int index) { return index >= 0 && index < 12 ? &gameobjects[index] : nullptr; }
GameObject* lastcarrier() { return player(matchstate.lastholder); }

// The away bit is read only once the power-play bit is known to be set, so without a power play
// both sides get false.
bool powerplay(int s) {
  if (!(matchstate.situationflags & kSitPowerPlay)) return false;
  return ((matchstate.situationflags & kSitAwayAdvantage) ? 1 : 0) == s;
}

// Cue 24 goes out as 0xA0000018. The values are positional, so a call must keep its cue's order.
void post(int n, std::initializer_list<PBPArg> args) { PBPEvent(0xA0000000u + static_cast<uint32_t>(n), args); }

// Values beyond the size of args.v are dropped, and slots not given keep what SpeechArgs starts
// with.
void announce(int32_t kind, std::initializer_list<int32_t> values) {
  SpeechArgs args;
  size_t i = 0;
  for (int32_t v : values)
    if (i < args.v.size()) args.v[i++] = v;
  evspeechplay(kind, args);
}


}  // namespace cues

using namespace cues;

EVSpeechPlayFn evspeechplay = AUDSpeechPlay;

int32_t EVRunTimeRandom() {
  runstate = runstate * 1103515245u + 12345u;
  return static_cast<int32_t>((runstate >> 16) & 0x7FFF);
}

// Null for a null object, a roster slot of 20 or above, or a side with no team block; the cues
// pass that null on as it is.
const db::DressedPlayer* EVPlayerRecord(const GameObject* o) {
  if (!o || o->rosterslot >= 20) return nullptr;
  const auto* block = reinterpret_cast<const db::TeamBlock*>(teamlinks[GOSide(*o)].teamblock);
  return block ? &block->player[o->rosterslot] : nullptr;
}

int EVObjectIndex(GameObject* object) { return object ? object->index : -1; }
void EVSetPlayCode(int code) { goalcue.playcode = code; }

// ---- passes --------------------------------------------------------------------

namespace {
// Both players must be non-null and the two pass codes already set in goalcue, where
// EVPassReceived reads them again.
void passcall(GameObject* passer, GameObject* receiver) {
  post(1, {attack(passer), rec(passer), &passer->ix, &passer->iz, rec(receiver), &receiver->ix, &receiver->iz,
           goalcue.playcode, goalcue.secondpasscode, intensity()});
}
}  // namespace

void EVPassMade(GameObject* passer, GameObject* receiver) {
  if (!passer || !receiver) return;
  goalcue.playcode = 8193;
  goalcue.secondpasscode = 8197;
  passcall(passer, receiver);
}

void EVPassSpeedCall(GameObject* passer, GameObject* receiver) {
  if (!passer || !receiver || stopped() || pending()) return;
  const int32_t t = PUCKCounter(puck());
  goalcue.playcode = t > 3 ? 8192 : 8194;
  // The tests run in order: a vertical speed of 23 or more wins over a slow puck, and that over
  // the counter. A fast, low puck at counter 10 gives 8192 and 8198; at counter 3 it gives 8194
  // and 8198.
  if (puck().vy >= 23.0f) goalcue.secondpasscode = 8196;
  else if (puck().speed <= AISpeedScale()) goalcue.secondpasscode = 8197;
  else if (t > 15) goalcue.secondpasscode = 8195;
  else goalcue.secondpasscode = 8198;
  passcall(passer, receiver);
}

// The completed pass is counted and the crowd reacts even with no passer. The passer's spot comes
// from the match state's holder position, not from where he is now.
void EVPassReceived(GameObject* passer, GameObject* receiver) {
  if (!receiver) return;
  EVCountPassCompleted(receiver);
  if (passer)
    post(2, {attack(passer), rec(passer), &matchstate.holderx, &matchstate.holderz, rec(receiver), &receiver->ix,
             &receiver->iz, goalcue.playcode, goalcue.secondpasscode, intensity()});
  CRWDReactShot(receiver);
}

void EVPassIntercepted(GameObject* taker) {
  if (!taker) return;
  const GameObject* passer = lastcarrier();
  post(13, {rec(taker), rec(passer), side(taker), puck().y > 0.0f ? 1 : 0, intensity()});
}

// The waiting receiver is the pass record's receiver.
void EVLoosePuckCall() {
  // The sound depends on the puck counter alone and plays even when no receiver is waiting.
  if (PUCKCounter(puck()) < -30) AUDSFXPlay(55, 0);
  GameObject* p = player(matchstate.passreceiver);
  if (!p) return;
  const float dx = p->x - puck().x, dz = p->z - puck().z;
  // Squared distances are compared: 300 by 400 units is 500 away, 250000 against 230400, and gives
  // no call.
  if (dx * dx + dz * dz <= 480.0f * 480.0f) post(20, {rec(p), side(p), intensity()});
}

// ---- shots -----------------------------------------------------------------------

void EVOneTimerCall(GameObject* shooter) {
  CallTrace("EVOneTimerCall", shooter);
  if (!shooter) return;
  if (side(shooter) == 0) CRWDReact(9);
  // A goalie (position 0) gets no cue, though the crowd has already reacted if he is on the home
  // side.
  if (shooter->position != 0) post(3, {side(shooter), rec(shooter), &shooter->ix, &shooter->iz, intensity()});
}

void EVSlapShotCall(GameObject* shooter) {
  CallTrace("EVSlapShotCall", shooter);
  if (!shooter) return;
  post(4, {attack(shooter), rec(shooter), &shooter->ix, &shooter->iz, 12289, 12291, intensity()});
}

void EVShotSpeedCall(GameObject* shooter) {
  if (!shooter || stopped() || pending() || puck().passstate != 0) return;
  const int32_t animid = movement::headid(shooter);
  int32_t e = animid >= 261 && animid <= 265 ? 12293 : 12292;
  goalcue.weakshot = 0;
  // Speed picks c and b: under 100 gives 4096 and 12288, under 175 gives 4098 and 12289, the rest
  // 4097 and 12290. A quick shot sets c to 4097 unless it is weak, so a one-timer at 150 sends
  // 4097 with 12289.
  int32_t c = 4097, b = 12290;
  const float s = puck().speed;
  if (s < 100.0f) {
    goalcue.weakshot = 1;
    c = 4096;
    b = 12288;
  } else if (s < 175.0f) {
    c = 4098;
    b = 12289;
  }
  bool quick = false;
  // A one-timer, or else a counter of 32 or less, replaces the code chosen from the animation.
  if (matchstate.onetimerrequest) e = 12294, quick = true;
  else if (PUCKCounter(puck()) <= 32) e = 12295, quick = true;
  if (quick && c != 4096) c = 4097;
  // The cue is given this stored spot, not the shooter's own position fields, which go on changing
  // as he skates.
  goalcue.shooterx = shooter->ix;
  goalcue.shooterz = shooter->iz;
  // The aim point across the goal (254) and its height (256).
  const int f = std::abs(matchstate.work244[5]) <= 144 && std::abs(matchstate.work244[6]) <= 192 ? 1 : 0;
  post(4, {attack(shooter), rec(shooter), &goalcue.shooterx, &goalcue.shooterz, b, e, f, c});
}

void EVCarrierCall(GameObject* carrier) {
  if (!carrier) return;
  // A dropped call leaves the time alone, so the wait is not restarted: after a call at 16000, one
  // at 25000 is dropped and one at 26000 passes. A negative time means no call yet.
  if (goalcue.lastcarriercall >= 0 && now() - goalcue.lastcarriercall < 10000) return;
  goalcue.lastcarriercall = now();
  post(5, {attack(carrier), rec(carrier), &carrier->ix, &carrier->iz, intensity()});
}

// ---- saves and possession ------------------------------------------------------

void EVSaveCall(GameObject* goalie, int code) {
  CallTrace("EVSaveCall", code);
  if (!goalie) return;
  // A save just after the post rang gets the post's call first.
  if (goalcue.lastpost >= 0 && now() - goalcue.lastpost < 7500) post(6, {rec(goalie), 16395, intensity()});
  post(6, {rec(goalie), code, intensity()});
  // EVTurnoverCall uses the side stored here to recognise the saving team's recovery. EVSaveCallA
  // and EVSaveCallB leave both fields as they are.
  goalcue.lastsave = now();
  goalcue.savingside = static_cast<int16_t>(side(goalie));
}

void EVSaveCallA(GameObject* goalie) {
  CallTrace("EVSaveCallA", goalie);
  if (!goalie) return;
  if (goalcue.lastpost >= 0 && now() - goalcue.lastpost < 7500) post(6, {rec(goalie), 16395, intensity()});
  post(6, {rec(goalie), 16388, intensity()});
}

void EVSaveCallB(GameObject* goalie) {
  CallTrace("EVSaveCallB", goalie);
  if (!goalie) return;
  if (goalcue.lastpost >= 0 && now() - goalcue.lastpost < 7500) post(6, {rec(goalie), 16395, intensity()});
  post(6, {rec(goalie), 16394, intensity()});
}

void EVTurnoverCall(GameObject* taker) {
  CallTrace("EVTurnoverCall", taker);
  if (!taker) return;
  // The save time is renewed when the side that made the save takes the puck. The cue below needs
  // the puck within 4368 of centre in z, but the crowd reacts anywhere.
  if (side(taker) == goalcue.savingside) goalcue.lastsave = now();
  if (std::fabs(puck().z) < 4368.0f) post(11, {rec(taker), side(taker), intensity()});
  CRWDReactShot(taker);
}

void EVPickupCall(GameObject* taker) {
  CallTrace("EVPickupCall", taker);
  if (!taker) return;
  post(12, {rec(taker), side(taker), intensity()});
  CRWDReactShot(taker);
}

// The first possession after a drop also counts the face-off won for the
// taker's side (and, on a spot in the zone that side attacks, the zone
// face-offs won).
void EVPuckRecovered(GameObject* o) {
  CallTrace("EVPuckRecovered", o);
  if (!o || o->index >= 12) return;
  const int s = side(o);
  // Playback is kept out so that a replayed face-off is not counted a second time.
  if (gamestats && !playback()) {
    SRECFaceoffWin(s);
    TeamGameStats& t = gamestats->teams[s];
    t.faceoffswon = static_cast<int16_t>(t.faceoffswon + 1);
    const int z = matchstate.faceoffz;
    if (attack(o) ? z > 1412 : z < -1412) t.faceoffswonzone = static_cast<int16_t>(t.faceoffswonzone + 1);
  }
  CRWDReact(s == 1 ? 7 : 9);
  const int32_t t = PUCKCounter(puck());
  // At -17 and below the cue names the last carrier; from -16 up it names the centres
  // EVFaceoffCall stored, with the flag 1 from -9 up. So -12 gives cue 25 with flag 0.
  if (t < -16) {
    const GameObject* l = lastcarrier();
    post(12, {rec(l), side(l), intensity()});
  } else {
    post(25, {s, rec(player(goalcue.centres[s])), rec(player(goalcue.centres[1 - s])), t >= -9 ? 1 : 0, intensity()});
  }
}

void EVFaceoffCall(GameObject* home, GameObject* away) {
  CallTrace("EVFaceoffCall", home);
  goalcue.centres[0] = static_cast<int16_t>(home ? home->index : -1);
  goalcue.centres[1] = static_cast<int16_t>(away ? away->index : -1);
  if (!playback()) {
    SRECFaceoff(0);
    SRECFaceoff(1);
  }
  const int x = matchstate.faceoffx, z = matchstate.faceoffz;
  // 1 at centre ice and at the four spots with x 1056 and z 3312 of either sign.
  const int spot = (x == 0 && z == 0) || (std::abs(x) == 1056 && std::abs(z) == 3312) ? 1 : 0;
  post(24, {rec(home), rec(away), spot, intensity()});
}

void EVBreakawayCall(GameObject* carrier) {
  if (!carrier) return;
  CRWDReact(13);
  // On a penalty shot the crowd has reacted, but goalcue is not touched and the breakaway is
  // neither called nor counted.
  if (matchstate.penshotlive || matchstate.penshotsetup) return;
  goalcue.breakawayskater = static_cast<int16_t>(carrier->index);
  goalcue.breakaway = 1;
  goalcue.intensity = 4097;
  post(14, {rec(carrier), side(carrier), 4097});
  EVCountBreakaway(carrier);  // counts only while recording
}

void EVBreakoutCall(GameObject* carrier) {
  CallTrace("EVBreakoutCall", carrier);
  if (carrier) post(15, {rec(carrier), side(carrier), intensity()});
}

void EVOddManRushCall(int attackers, int defenders) {
  CallTrace("EVOddManRushCall", attackers * 10 + defenders);
  post(19, {attackers, defenders, intensity()});
  // A 2 on 2 is still announced but does not set the rush time; a 3 on 2 does, and is traced as
  // 32.
  if (defenders < attackers) goalcue.lastrush = now();
}

void EVUnattendedPuckCall() {
  CallTrace("EVUnattendedPuckCall");
  post(18, {intensity()});
}

void EVDumpInCall(GameObject* p, int code) {
  CallTrace("EVDumpInCall", p);
  if (!p) return;
  post(17, {rec(p), side(p), code, intensity()});
  if (side(p) == 0 && powerplay(1)) CRWDReact(8);
}

void EVClearingCall(GameObject* p, int code) {
  CallTrace("EVClearingCall", p);
  if (p) post(16, {rec(p), side(p), code, intensity()});
}

void EVStickCall(GameObject* p, int code) {
  if (p) post(22, {rec(p), side(p), code, 4097});
}

void EVDeflectionCall(GameObject* p) {
  CallTrace("EVDeflectionCall", p);
  // The sound plays at the puck even after a stoppage or with no player; the cue needs a player
  // and live play.
  AUDSFXPlayAux(18, 100, 0, 0, puck().x, puck().z);
  if (!stopped() && !pending()) EVStickCall(p, 0xB002);
}

void EVPokeCheckCall(GameObject* p) {
  CallTrace("EVPokeCheckCall", p);
  EVStickCall(p, 0xB000);
}

void EVPostCall() {
  CallTrace("EVPostCall");
  if (stopped()) return;
  const bool plusend = puck().z >= 0.0f;
  // Stored before the last carrier is looked up, so a save within 7500 clock units still gets its
  // post call when there is no carrier.
  goalcue.lastpost = now();
  CRWDReact(5);
  const GameObject* l = lastcarrier();
  if (!l) return;
  // True when the puck is at the end the last carrier defends. With the puck at z 4000 and a
  // carrier attacking plus z the two sides agree, so the other branch runs.
  if (plusend != (attack(l) == 1)) {
    goalcue.intensity = 4096;
    post(22, {0, side(l), 0xB001, 4096});
  } else {
    goalcue.intensity = 4097;
    post(23, {rec(l), side(l), 0xB005, 4097});
  }
}

void EVCrowdShotReact(GameObject* p) {
  CallTrace("EVCrowdShotReact", p);
  CRWDReactShot(p);
}
void EVCrowdReact10() { CRWDReact(10); }

// ---- line changes and goalies --------------------------------------------------

void EVShowLineBar(int s) { OVRequest(s == 0 ? 9 : 10); }

void EVLineChangeSay(GameObject* p, int code) {
  if (!p) return;
  // With play stopped or a face-off pending, only a draw of 0 speaks. The power-play code replaces
  // the caller's code in live play alone, and for the side with the advantage.
  if (stopped() || pending()) {
    if (GMRandom(5) != 0) return;
  } else if (matchstate.situationflags & kSitPowerPlay) {
    if (powerplay(side(p))) code = 40961;
  }
  post(21, {code, side(p), 0, intensity()});
}

void EVLineChangeCall(GameObject* p) {
  if (!p) return;
  // The bar is requested even when EVLineChangeSay then drops the spoken line.
  EVShowLineBar(side(p));
  EVLineChangeSay(p, GMRandom(2) ? 40966 : 40965);
}

void EVLineChangeCue(GameObject* p) {
  if (!p) return;
  if (!stopped()) EVLineChangeSay(p, 40962);
  else EVLineChangeSay(p, GMRandom(2) ? 40963 : 40960);
}

void EVAutoGoaliePullCall() { post(36, {}); }
void EVExtraAttackerOn(GameObject*) { post(37, {}); }

void EVGoaliePulledCall(GameObject* goalie) {
  if (!goalie) return;
  const int s = side(goalie);
  const int own = teamingame[s].score, other = teamingame[1 - s].score;
  post(46, {rec(goalie), own >= other ? 1 : 0, intensity()});
  if (!playback()) GFGoalieView(s);
  // A deficit of three is needed: 1-4 qualifies, 2-4 does not.
  if (matchstate.periodcount >= 2 && other - own >= 3) PBPPost299();
}

// ---- falls and hits --------------------------------------------------------------

void EVPairEvent(GameObject* a, GameObject* b, int kind) {
  if (!a || !b) return;
  if (b->index == kReferee) {
    CRWDReactPlayer(b);
    return;
  }
  const int carrier = AICarrier();
  // With no player on the puck, the hit goes on only if b was the last to hold it and the counter
  // is no lower than -96.
  if (carrier < 0 || carrier >= 12) {
    if (b->index != matchstate.lastholder || PUCKCounter(puck()) < -96) return;
  }
  // One of the two within 400 of the puck is enough.
  if (a->puckdist > 400 && b->puckdist > 400) return;
  const int v = a->work102;
  int32_t i = v > 30 ? 4097 : 4096;
  // Kind 0x6002 turns into 0x6000 at 30 or less, so the 0x6002 tests further down hold for harder
  // hits alone.
  if (kind == 0x6001 || kind == 0x6002) {
    CRWDReactPlayer(b);
    if (v > 30) i = 4098;
    else if (kind == 0x6002) kind = 0x6000;
  }
  goalcue.intensity = i;
  // The intensity and the crowd are settled before this test, so they also apply after a stoppage
  // and between team-mates; the cue and the commentary do not.
  if (stopped() || side(a) == side(b)) return;
  if (v > 15 || (kind == 0x6004 && v > 5)) post(8, {rec(a), rec(b), &b->ix, &b->iz, kind, i});
  const int bv = b->work102;
  int flags = 0;
  // The flags combine: kind 0x6002 with 80 on b gives 1 and 4, so 5, while exactly 25 gives none.
  // EVRunTimeRandom is drawn only for 0x6002 with b under 25.
  if (bv > 25) flags |= 1;
  if (kind == 0x6002 && bv < 25 && EVRunTimeRandom() % 4 == 0) flags |= 0x20;
  if (kind == 0x6002 && bv > 75) flags |= 4;
  if (flags && goalcue.statcommentary && EVStatCommentaryChance()) PBPPost334(flags, name(b));
}

void EVPairBoardHitA(GameObject* a, GameObject* b) { EVPairEvent(a, b, 0x6001); }
void EVPairBoardHitB(GameObject* a, GameObject* b) { EVPairEvent(a, b, 0x6002); }
void EVPairCarrierHit(GameObject* a, GameObject* b) { EVPairEvent(a, b, 0x6003); }
// The draw matters for light contact: at 10, kind 0x6004 can post cue 8 while 0x6000 needs more
// than 15.
void EVPairBodyCheck(GameObject* a, GameObject* b) { EVPairEvent(a, b, GMRandom(2) ? 0x6004 : 0x6000); }

// ---- hooks -----------------------------------------------------------------------

void EVPenaltyHook(GameObject*) {}
void EVPenaltyShotEndHook() {}
int EVRefereeHook(int argument) { return argument; }
