// Shooting (ai/shooting.h): the shot's start, the shoot objective, the
// wind-up tick, the aim slot, the release and the breakaway test.
#include "ai/shooting.h"

#include <algorithm>
#include <cmath>

#include "ai/actions.h"
#include "ai/aiservices.h"
#include "ai/aizones.h"
#include "ai/animtables.h"
#include "ai/movementutil.h"
#include "ai/objectives.h"
#include "ai/passreception.h"
#include "ai/playerai.h"
#include "ai/teamai.h"
#include "match/matchparts.h"
#include "match/playgame.h"
#include "match/puckphysics.h"
#include "match/random.h"

using namespace movement;

// Offsets in x and height that AIReleaseShot adds to the aim. Slots 1 to 3 lie at +140, 5 to 7 at
// -140, and 0, 4 and 8 on the middle line.
const std::array<AimSlot, 9> AimSlotTable = {{
    {0, 180}, {140, 180}, {140, 90}, {140, 0}, {0, 0}, {-140, 0}, {-140, 90}, {-140, 180}, {0, 90},
}};

// The row is the side and the column the height that AIChooseAimSlot picks. Row 0 holds the slots
// at x -140 and row 2 those at +140; columns 0, 1 and 2 of both rise from height 0 through 90 to
// 180.
const std::array<std::array<uint8_t, 4>, 3> AimChoiceTable = {{
    {5, 6, 7, 8},
    {4, 8, 0, 8},
    {3, 2, 1, 0},
}};

namespace {

constexpr int kMiddleSlot = 8;
// Compared with the count before the tick's 2 is added, so an untouched wind-up goes off on its
// 64th tick with a count of 128.
constexpr int16_t kWindUpRelease = 126;
constexpr int16_t kOneTimerCount = 24;
constexpr int16_t kFakeTime = 300;
constexpr int kWindUpKind = 23;

GameObject& puckobj() { return gameobjects[kPuck]; }
bool carries(const GameObject* o) { return puckobj().carrier == static_cast<int8_t>(o->index); }
bool live() { return (matchstate.playflags & kPlayStopped) == 0; }
bool nostoppage() { return matchstate.stoppagetype == 0; }
bool shootout() { return PGGameMode() == kModeShootout; }
int skill() { return RulesSkill(rulesoptions); }
int rating(const GameObject* o, int which) { return std::min<int>(o->ratings[which], 15); }
int16_t attackedgoalline(const GameObject* o) { return AIAttacksPlus(o) ? 4272 : -4272; }
// The puck's z as the object sees it (growing toward the goal he attacks).
int32_t mirroredpuckz(const GameObject* o) { return AIMirror(o, static_cast<int32_t>(puckobj().z)); }

void clearshotbit() { clearbits(matchstate.pendingaction, kPendingShot); }

// The opposing goalie when one is on the ice, else null.
GameObject* opposinggoalie(const GameObject* o) {
  const TeamInGame* other = GOOtherTeam(*o);
  if (!other || other->goalie < 0 || other->goalie >= 12) return nullptr;
  GameObject* g = &gameobjects[other->goalie];
  return g->position == 0 ? g : nullptr;
}
// The opposing net is empty: the goalie pulled (the pull state word
// negative) or no goalie on the ice.
bool opposingnetempty(const GameObject* o) {
  const TeamInGame* other = GOOtherTeam(*o);
  return !other || other->linestate < 0 || !opposinggoalie(o);
}

// The deflection play after a long shot: flag and follow flag, 150 ticks,
// this shooter; or cleared. Takes rand(12).
void deflectiontest(GameObject* o) {
  DeflectionPlay& dp = AIDeflectionPlay();
  // The threshold runs from 2880 to 3408 in steps of 48 if the draw is 0 to 11. From 3000 units
  // out, draws 0, 1 and 2 pass; beyond 3408 every draw does.
  if (GMRandom(12) * 48 + 2880 < 4272 - mirroredpuckz(o)) {
    dp.flag = 1;
    dp.follow = 1;
    dp.countdown = 150;
    dp.shooter = o->index;
  } else {
    dp.flag = 0;
  }
}

// The 16-bit result wraps, so two angles on either side of the seam give a small signed
// difference: 32000 against -32000 gives -1536, not 64000.
int16_t wrapdiff(int32_t a, int32_t b) { return angle16(a - b); }
int32_t angleto(float fx, float fz, float tx, float tz) {
  return fixatan2(static_cast<int32_t>(tx - fx), static_cast<int32_t>(tz - fz));
}

bool goaliedown(int32_t id) {
  return id == 1801 || id == 1802 || (id >= 1828 && id <= 1834) || (id >= 2049 && id <= 2067);
}

}  // namespace

int32_t AIShotType() { return matchstate.work42[0]; }
void AISetShotType(int32_t kind) { matchstate.work42[0] = static_cast<uint8_t>(kind); }
bool AIShotInProgress() { return (matchstate.pendingaction & kPendingShot) != 0; }
int16_t AILongShotFlag() { return matchstate.work244[0]; }

// Only prepares the shot. The pending bit is set later, when AIObjShoot runs for the first time
// and calls AIStartWindUp. From 960 units or more, a nonzero draw makes it a slap shot.
void AIStartShot(GameObject* o) {
  if (!o || o->index >= 12 || AIShotInProgress()) return;
  const bool far = 4272 - mirroredpuckz(o) >= 960;
  AISetShotType(far && GMRandom(4) != 0 ? kShotSlap : kShotWrist);
  matchstate.work244[0] = far && topobjective(o) != kObjBreakaway ? 0 : 1;
  deflectiontest(o);
  AISetObjective(o, kObjShooter);
}

void AIStartLongShot(GameObject* o) {
  if (!o || o->index >= 12 || AIShotInProgress()) return;
  AISetShotType(kShotSlap);
  matchstate.work244[0] = 1;
  deflectiontest(o);
  AISetObjective(o, kObjShooter);
}

// Resets the count, the requests and the aim slot, so nothing carries over from an earlier shot. A
// computer player keeps the deflection choice made when the shot was started; a person's is made
// here.
void AIStartWindUp(GameObject* o) {
  if (!o || o->index >= 12) return;
  matchstate.passaim = kMiddleSlot;
  setbits(matchstate.pendingaction, kPendingShot);
  o->arrival = 0;
  AIShotRequests(o) = 0;
  if (human(o)) {
    const PassWork& pw = AIPassWork();
    if (!(pw.screenstate == 3 && pw.screenpasser == o->index)) {
      AIDeflectionPlay().flag = 0;
      AIDeflectionPlay().follow = 0;
      // Below 452 the puck is more than 3820 units from the goal line, past the largest threshold
      // in deflectiontest, so the test sets the play.
      if (!shootout() && mirroredpuckz(o) < 452) deflectiontest(o);
    }
  }
  // The base aim is the middle of the goal line at height 0; AIReleaseShot reads it back and adds
  // the slot offset and the error.
  ACTSetAim(0, 0, attackedgoalline(o));
  ACTStartShot(o);
}

void AIObjShoot(GameObject* o) {
  if (!o || o->index >= 12 || busy(o)) return;
  if (o->flags1 & kObjEntered) {
    clearbits(o->flags1, kObjEntered);
    AIStartWindUp(o);
    return;
  }
  // AIShotTick clears the pending bit when a wind-up is aborted or its animation has ended, and
  // the objective is then dropped on the next run.
  if (!AIShotInProgress()) {
    AIPopObjective(o);
    return;
  }
  uint8_t& req = AIShotRequests(o);
  // Falls by 2 a run and stops at 0. While it is above 0 no new fake can start, so kFakeTime of
  // 300 blocks them for 150 runs.
  AISetFakeCounter(o, static_cast<int16_t>(std::max(0, AIFakeCounter(o) - 2)));
  if (AIFakeCounter(o) > 0) {
    clearbits(req, kShotCancelBits);
  } else {
    const TeamInGame* other = GOOtherTeam(*o);
    // A fake needs an opponent nearer than 480, and then comes on one draw in twenty.
    const bool far = !other || other->nearest < 0 || other->nearestqdist >= 480;
    if (far || GMRandom(20) != 0) {
      clearbits(req, kShotCancelBits);
    } else {
      AISetFakeCounter(o, kFakeTime);
      setbits(req, kShotCancelRequest);
    }
  }
  if (const ANIMSTAT* head = headof(o)) {
    int32_t first = -1, last = -1;
    ACTShotReleaseFrames(head->animid, &first, &last);
    // A long shot goes at any frame after 4, others only on the exact release frame. The -1
    // default keeps an animation without such a frame from matching.
    if ((AILongShotFlag() && head->frame > 4) || (first >= 0 && head->frame == first))
      setbits(req, kShotReleaseRequest);
  }
  AIShotTick(o, -1);
}

void AIShotTick(GameObject* o, int controller) {
  if (!o || o->index >= 12) return;
  if (kindof(headid(o)) != kWindUpKind) {
    clearshotbit();
    return;
  }
  const int32_t was = o->arrival;
  o->arrival = was + 2;
  const uint8_t req = AIShotRequests(o);
  const bool computer = controller < 0;
  // Tested before the cancel bits, so a full count or a computer's release request wins over a
  // cancel made in the same tick.
  if (was >= kWindUpRelease || (computer && (req & kShotReleaseRequest))) {
    matchstate.passpower = static_cast<int16_t>(o->arrival);
    AIReleaseShot(o);
    if (computer) AIPopObjective(o);
    return;
  }
  // With bit 3 set the last slot stands, which is the middle one until a direction has been given.
  if (!computer && (cmapinput.input & 8) == 0) matchstate.passaim = static_cast<int16_t>(cmapinput.input & 7);
  const DeflectionPlay& dp = AIDeflectionPlay();
  if (!(req & kShotCancelBits) && carries(o)) {
    // The count starts at 0 and moves by 2, so it equals 24 just once, on the 12th tick, and the
    // call is not repeated.
    if (live() && nostoppage() && o->arrival == kOneTimerCount) {
      const bool call = computer ? AIShotType() == kShotSlap && !dp.flag && !AILongShotFlag() : !dp.flag;
      if (call) matchparts.EVOneTimerCall(o);
    }
    if (!computer && (req & kShotReleaseRequest)) {
      matchstate.passpower = static_cast<int16_t>(o->arrival);
      AIReleaseShot(o);
    }
    return;
  }
  // Reached when a cancel was asked for or the shooter no longer has the puck.
  clearshotbit();
  if (!computer) setbits(AIShotRequests(o), kShotCancelHeld);
  ACTAbortShot(o);
  if (carries(o) && live() && nostoppage() && !dp.flag) matchparts.EVSlapShotCall(o);
}

void AIChooseAimSlot(GameObject* o) {
  if (!o || o->index >= 12) return;
  GameObject* g = opposinggoalie(o);
  if (AIDeflectionPlay().flag || !g) {
    matchstate.passaim = kMiddleSlot;
    return;
  }
  const GameObject& puck = puckobj();
  // The goalie's frame: the goal he defends at +4272.
  const float s = AIAttacksPlus(g) ? -1.0f : 1.0f;
  const float px = s * puck.x, pz = s * puck.z, gx = s * g->x, gz = s * g->z;
  const int32_t h = angleto(gx, gz, px, pz);
  const int32_t op = angleto(140.0f, 4272.0f, px, pz);
  const int32_t up = angleto(-140.0f, 4272.0f, px, pz);
  // Compares the goalie's line to the puck with the line from each post. The smaller difference
  // marks the post he covers better, and the other side is chosen: near the +140 post gives row 0,
  // at -140.
  const int32_t dop = std::abs(static_cast<int32_t>(wrapdiff(op, h)));
  const int32_t dup = std::abs(static_cast<int32_t>(wrapdiff(up, h)));
  int a = (dop < dup || (dop == dup && g->ratings[14] != 0)) ? 0 : 2;
  const float dist = std::hypot(puck.x - g->x, puck.z - g->z);
  const int c = dist < 1441.0f ? 2 : (dist < 2161.0f ? 1 : 0);
  const int acc = rating(o, kRatingAccuracy);
  int d;
  // A goalie who is down is never shot at low. Otherwise distance sets the height and weak
  // accuracy lowers it: at 1000 units with accuracy 9, 2 - 1 gives the middle height.
  if (goaliedown(headid(g))) d = acc < 12 ? 1 : 2;
  else d = std::max(0, c - (acc < 12 ? 1 : 0) - (acc < 8 ? 1 : 0));
  const bool open = opposingnetempty(o) || std::abs(g->x) > 240.0f;
  // Row 1, column 1 is the middle slot, which overrides the side and height worked out above.
  if (open) {
    a = 1;
    d = 1;
  } else if (shootout() && GMRandom(100) > 30) {
    d = 2;
  }
  // The side was found in the goalie's frame, where x is negated when the shooter attacks the
  // minus end. Swapping rows 0 and 2 brings it back to rink x.
  if (!AIAttacksPlus(o) && a != 1) a = 2 - a;
  matchstate.passaim = AimChoiceTable[static_cast<size_t>(a)][static_cast<size_t>(d)];
}

// A slap shot uses the full rating, others half of it rounded down. A count of 128 with rating 12
// gives 168 * 12 >> 5 = 63 for a slap shot and 168 * 6 >> 5 = 31 for a wrist shot.
int16_t AIShotPower(int32_t count, bool deflection, int kind, int powerrating) {
  int32_t p = static_cast<int16_t>(count);
  if (!deflection) p += 40;
  p = static_cast<int16_t>(p * (kind == kShotSlap ? powerrating : powerrating / 2));
  return static_cast<int16_t>(p >> 5);
}

// Power 63 at skill 2 gives 63 + 130 + 20 = 213, held to 200. A deflection gets the lower base and
// no skill bonus.
float AIShotLaunchSpeed(int32_t power, bool deflection, int skilllevel) {
  float speed = static_cast<float>(power) + (deflection ? 105.0f : 130.0f);
  if (!deflection) speed += skilllevel >= 2 ? 20.0f : (skilllevel == 1 ? 10.0f : 0.0f);
  return std::min(speed, 200.0f);
}

void AIReleaseShot(GameObject* o) {
  if (!o || o->index >= 12) return;
  const bool computer = !human(o);
  if (computer) AIChooseAimSlot(o);
  PassWork& pw = AIPassWork();
  bool ontodeflector = false;
  // Must be settled before the aim is built, since only the passer of a screen play in state 3
  // shoots onto the deflector's stick. States below 3 are dropped.
  if (pw.screenstate == 3 && pw.screenpasser == o->index) {
    pw.screenstate = 4;
    pw.screencountdown = 60;
    ontodeflector = true;
  } else if (pw.screenstate < 3) {
    pw.screenstate = 0;
  }
  matchstate.passreceiver = -1;
  int slot = matchstate.passaim;
  // The slot indexes AimSlotTable further down, so a value out of range becomes the middle slot.
  if (slot < 0 || slot > kMiddleSlot) slot = kMiddleSlot;
  matchstate.passaim = static_cast<int16_t>(slot);

  DeflectionPlay& dp = AIDeflectionPlay();
  const bool deflection = dp.flag != 0 && opposinggoalie(o) != nullptr;
  int32_t ax = ACTAimX(), ah = ACTAimHeight(), az = ACTAimZ();
  if (deflection) {
    // A deflection aims far wide of the net: to the side a person picked, straight ahead for slot
    // 0, else toward the side the shooter is on.
    const int32_t towardside = o->x < 0.0f ? -2040 : 2040;
    if (!computer && slot >= 1 && slot <= 4) ax = 2040;
    else if (!computer && slot >= 5 && slot <= 7) ax = -2040;
    else if (!computer && slot == 0) ax = static_cast<int32_t>(o->x);
    else ax = towardside;
    matchstate.passpower = static_cast<int16_t>(matchstate.passpower / 2);
    ah = (o->zonebits & kZoneAttacking) ? 192 : 384;
  }

  // The error grows with a weaker accuracy, a slap shot and a shot off
  // balance; it shrinks on the power play and vanishes at an empty net.
  int32_t e = 20 - rating(o, kRatingAccuracy);
  if (AIShotType() == kShotSlap) e *= 2;
  if (inlist(headid(o), {265, 267, 301})) e *= 2;
  int32_t m = GMRandom(GMRandomRange(2 * e)) - e;
  const TeamInGame* own = GOOwnTeam(*o);
  const TeamInGame* other = GOOtherTeam(*o);
  // With more players on the ice the error is cut to a quarter, and to a sixteenth for a computer
  // player at skill 2 or higher.
  if (own && other && other->onice < own->onice) {
    m >>= 2;
    if (computer && skill() >= 2) m >>= 2;
  }
  const GameObject* g = opposinggoalie(o);
  if (opposingnetempty(o) || (g && std::abs(g->x) > 240.0f)) m = 0;
  const AimSlot& aim = AimSlotTable[static_cast<size_t>(slot)];
  ax += aim.x + m;
  ah += aim.height + std::clamp<int32_t>(m, -48, 48);

  const int d = pw.deflector;
  // Replaces the slot, the error and the height: the puck is sent along the ice to the stick heel,
  // led in x by the deflector's velocity.
  if (ontodeflector && d >= 0 && d < 12) {
    GameObject& def = gameobjects[d];
    float stick[3] = {def.x, def.y, def.z};
    PKPlayerPoint(&def, ANPT_STIKHEEL, stick);
    ax = static_cast<int32_t>(stick[0]) + static_cast<int32_t>(def.vx);
    ah = 0;
    az = static_cast<int32_t>(stick[2]);
  } else if (ah < 0) {
    ah = 0;
  }
  ACTSetAim(static_cast<int16_t>(ax), static_cast<int16_t>(ah), static_cast<int16_t>(az));

  // Until here passpower holds the wind-up count, already halved for a deflection; from here on it
  // holds the power.
  const int16_t power = AIShotPower(matchstate.passpower, deflection, AIShotType(), rating(o, kRatingPower));
  matchstate.passpower = power;
  objsteering[kPuck].aiwork20 = AIShotLaunchSpeed(power, deflection, skill());
  // Retested before the release because AIBreakawayTest needs the puck to have a carrier. A
  // breakaway can end here but not begin.
  if (matchstate.breakaway) matchstate.breakaway = static_cast<int16_t>(AIBreakawayTest());
  ACTReleaseWindup(o);
  dp.follow = 0;
  clearshotbit();
}

int AIBreakawayTest() {
  const GameObject& puck = puckobj();
  const int c = puck.carrier;
  if (c < 0 || c >= 12 || !live() || (matchstate.situationflags & kSitDead) || !nostoppage() || shootout() ||
      matchstate.penshotlive)
    return 0;
  if (std::abs(puck.z) <= 1412.0f) return 0;
  const GameObject& carrier = gameobjects[c];
  // The carrier must be strictly ahead of the other team's rearmost player, measured toward the
  // goal he attacks. With no valid rearmost player the test passes.
  const int r = teamanalysis.rearmost[1 - GOSide(carrier)];
  if (r >= 0 && r < 12 && AIMirrorF(&carrier, carrier.z) <= AIMirrorF(&carrier, gameobjects[r].z)) return 0;
  // Success also sets the match flag, while a failed test leaves it for the caller to clear.
  matchstate.breakaway = 1;
  return 1;
}
