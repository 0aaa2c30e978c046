// Player animation control: the game's front door to the animation player
// for the 12 players and the referee (PAPlayAnim), the class predicates,
// stride phases, the per-tick driver, model placement and the small helpers
// the AI uses around them.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "ai/actions.h"
#include "ai/anim.h"
#include "ai/anim_testseam.h"
#include "ai/animbank.h"
#include "ai/animcallbacks.h"
#include "ai/animload.h"
#include "ai/goaliemove.h"
#include "ai/movement.h"
#include "ai/rootmotion.h"
#include "ai/skating.h"
#include "arena/arena.h"
#include "cmn/cpu.h"
#include "cmn/maths.h"
#include "graphics/skeleton.h"
#include "match/calltrace.h"
#include "match/objects.h"

// Starts, times and displays the animations of the players and the referee. PAPlayAnim checks a
// request, sets the object's motion and steering flags and hands the shared animrequest to his
// animation chain; PAStop, PAResumeLocomotion and PAResetStand work through it, while playdirect
// goes round it for the first pose and for an empty chain. PATick moves one object on by a tick,
// ending with root motion. PAPlaceModels then sets the models from extrapolated copies of the
// positions, so the game objects themselves stay as the tick left them.
int32_t pabenchdisplay = 0;
// Zero shows objects where the last tick left them, and also stops the added puck tilt.
int32_t paextrapolate = 1;
// Nonzero makes PAPlaceModels use t = 0, whatever the lateness.
int32_t pafixedframe = 0;

namespace {

std::vector<std::string> calls;
constexpr size_t kCallsKept = 4096;

// Wraps an angle into -32768..32767, so 40000 becomes -25536 and a difference of two angles comes
// out as the shorter turn.
int16_t angle16(int32_t a) { return static_cast<int16_t>(static_cast<uint16_t>(a & 0xFFFF)); }

bool playstopped() { return (matchstate.playflags & kPlayStopped) != 0; }

// Null for a null object or an index outside the animated ones; headof, playdirect and PAPlayAnim
// rely on this instead of testing the index themselves.
AnimChainCell* cellof(const GameObject* o) { return o && o->index < kNumAnimated ? objectlinks[o->index].chainhead : nullptr; }
ANIMSTAT* headof(const GameObject* o) {
  const AnimChainCell* cell = cellof(o);
  return cell ? ANState(*cell) : nullptr;
}
float bodyscale(const GameObject* o) {
  const PlayerModel* model = GOModel(*o);
  return model ? model->bodyscale : 1.0f;
}
// The index test keeps the referee from being mirrored, whatever his ratings hold.
bool mirrored(const GameObject* o) { return o->index < 12 && o->ratings[14] != 0; }
bool finished(const ANIMSTAT* s) { return (s->flags & kAnimFinished) != 0; }

bool inranges(int32_t id, std::initializer_list<std::pair<int32_t, int32_t>> ranges) {
  for (auto [lo, hi] : ranges)
    if (id >= lo && id <= hi) return true;
  return false;
}

// Starts id at once on the object's chain with the given flags and
// callback (the starts that bypass PAPlayAnim).
void playdirect(GameObject* o, int32_t id, uint16_t flags, AnimCallback callback) {
  const AnimDesc* d = ANDescriptor(id);
  AnimChainCell* cell = cellof(o);
  // Leaves before animrequest is touched, so a failed start keeps the previous request intact.
  if (!d || !cell) return;
  animrequest.animid = id;
  animrequest.object = o;
  animrequest.descriptor = d;
  animrequest.flags = static_cast<uint16_t>(flags | (mirrored(o) ? kAnimMirrored : 0));
  animrequest.startframe = 0;
  animrequest.scale = bodyscale(o);
  animrequest.timefactor = 1.0f;
  animrequest.callback = callback;
  ANPlay(cell, &animrequest);
}

void posemodel(GameObject* o) {
  if (AnimChainCell* cell = cellof(o)) ANApplyToModel(cell, GOModel(*o));
}

}  // namespace

void ANRecordCall(std::string text) {
  // Once 4096 entries are kept, later ones are dropped; the oldest stay. Callers ask
  // ANRecordingCalls first to save building the text.
  if (calls.size() < kCallsKept) calls.push_back(std::move(text));
}
std::vector<std::string>& animcalls() { return calls; }
bool ANRecordingCalls() { return calls.size() < kCallsKept; }

// ---- predicates and phases ------------------------------------------------------

bool PAIsDownAnim(int32_t id) { return inranges(id, {{769, 770}, {774, 799}, {806, 811}, {1060, 1064}}); }

bool PAIsBackwardAnim(int32_t id) {
  return inranges(id, {{39, 39},     {44, 45},     {50, 67},     {276, 278},   {286, 289},   {291, 293},
                       {303, 303},   {576, 576},   {578, 578},   {1025, 1025}, {1038, 1039}, {3361, 3364},
                       {3369, 3388}, {3841, 3841}});
}

bool PAIsLocomotionAnim(int32_t id) {
  const AnimInfo* info = ANInfo(id);
  // An id without info counts as no locomotion, so PAPlayAnim would give it motion kind 14.
  if (!info) return false;
  const int32_t kind = info->kind;
  return (kind >= 1 && kind <= 21) || kind == 51 || kind == 68 || kind == 70;
}

// Converts both ways between a frame and a stride phase of 0..0xFFFF: with toframe set, value is a
// phase and the result a frame, otherwise the reverse. Going through the phase lets two animations
// of different length be matched foot for foot.
int32_t PAFramePhase(int32_t id, int32_t value, int toframe) {
  const StrideKeys* keys = ANStrideKeys(id);
  const AnimDesc* d = ANDescriptor(id);
  if (!keys || !d) return 0;
  // A negative first key marks an animation without stride keys: it has one fixed phase, and any
  // phase maps to its frame 0.
  if (keys->keys[0] < 0) return toframe ? 0 : keys->fixedphase;
  const int32_t n = d->frames;
  // Quarter q runs from start[q] (phase q x 0x4000) over span[q] frames.
  int32_t start[4], span[4];
  for (int q = 0; q < 4; ++q) {
    // Quarter 0 begins at the last key and ends at the first. Keys 5, 10, 15, 0 in 20 frames give
    // starts 0, 5, 10, 15 and spans of 5.
    start[q] = keys->keys[static_cast<size_t>((q + 3) % 4)];
    const int32_t end = keys->keys[static_cast<size_t>(q)];
    // The double modulo handles a quarter that runs over the loop's end: from 18 to 3 in 20 frames
    // is -15, which becomes 5.
    span[q] = ((end - start[q]) % n + n) % n;
  }
  if (toframe) {
    const int32_t phase = value & 0xFFFF;
    const int q = phase >> 14;
    // With the starts above, phase 0x6000 is quarter 1 with 0x2000 left over: 5 + 0x2000 * 5 /
    // 0x4000 = frame 7.
    int32_t frame = start[q] + (phase & 0x3FFF) * span[q] / 0x4000;
    if (frame >= n) frame -= n;
    return std::max(frame, 0);
  }
  for (int q = 0; q < 4; ++q) {
    const int32_t offset = ((value - start[q]) % n + n) % n;
    // The span test also prevents a division by zero when two keys fall on the same frame. Frame 7
    // has offset 2 in quarter 1, giving 16384 + 6553 = 22937, a little under the 0x6000 it came
    // from because of integer division.
    if (span[q] > 0 && offset < span[q]) return (q * 0x4000 + offset * 0x4000 / span[q]) & 0xFFFF;
  }
  return 0;
}

int32_t PASyncFrame(int32_t newid, int32_t oldid, int32_t oldframe) {
  const AnimDesc* d = ANDescriptor(newid);
  if (!d) return 0;
  const int32_t phase = PAFramePhase(oldid, oldframe, 0);
  int32_t frame = PAFramePhase(newid, phase, 1);
  // Rescales for an animation whose period differs from one tick's units: at twice the units,
  // frame 10 becomes 5. A shorter period raises the frame, which is why the result is clamped to
  // the last one.
  if (d->period != kAnimUnitsPerTick && d->period > 0) frame = frame * kAnimUnitsPerTick / d->period;
  return std::clamp(frame, 0, d->frames - 1);
}

float PASpeedTimeFactor(float speed, int32_t id) {
  const float nominal = ANInfoNominalSpeed(id);
  // A nominal speed near zero would blow up the division, so such an animation plays at its normal
  // rate.
  if (nominal < 0.0001f) return 1.0f;
  const float r = speed / nominal;
  // Speed 30 against a nominal 40 gives 0.75; 60 against 40 would give 1.5 and is held at 1.1.
  if (r < 0.5f) return 0.5f;
  if (r > 1.1f) return 1.1f;
  return r;
}

int32_t PATurnRate(int32_t base, const GameObject* o) {
  // Turning gets slower with speed, and more so for a human player. A base of 100 gives 250 at
  // rest; at the full speed scale it gives about 70 for a human and 130 for the others.
  const float k = o && (o->flags1 & kObjHuman) ? 1.8f : 1.2f;
  const float speed = o ? o->speed : 0.0f;
  return static_cast<int32_t>(static_cast<float>(base) * (2.5f - k * speed / AISpeedScale()));
}

// ---- starting animations -----------------------------------------------------------

void PAResetRootMotion(MotionRecord* motion) {
  if (!motion) return;
  motion->rootscale = 1.0f;
  motion->speedoffset = 0.0f;
  motion->turnpertick = 0;
  motion->flags4 = static_cast<uint8_t>(motion->flags4 | kMotion4OffsetAdds);
  // Bit 0x40 is set again by PAStop after this reset, so the order of those two steps matters.
  motion->flags3 = static_cast<uint8_t>(motion->flags3 & ~0x40);
}

void PAPlayAnim(GameObject* o, int32_t id, uint32_t requestflags, float timefactor, int32_t startframe, int busy,
                int immediate) {
  if (ANRecordingCalls())
    ANRecordCall("PAPlayAnim " + std::to_string(o ? static_cast<int>(o->index) : -1) + " " + std::to_string(id) +
               " " + std::to_string(requestflags) + " " + std::to_string(static_cast<int>(timefactor)) + " " +
               std::to_string(startframe < 0 ? 0 : startframe) + " " + std::to_string(busy) + " " +
               std::to_string(immediate));
  // Refused whole when the animation's bank is not loaded.
  const AnimDesc* d = ANDescriptor(id);
  AnimChainCell* cell = cellof(o);
  MotionRecord* m = o ? GOMotion(*o) : nullptr;
  if (!d || !cell || !m) return;
  // A frame outside the animation starts it from the beginning instead of failing the request.
  if (startframe < 0 || startframe >= d->frames) startframe = 0;
  m->timefactor = timefactor;
  // These bits belong to the animation being replaced; the down bit 0x02 of flags3 is set again
  // below if the new one needs it.
  m->flags2 = static_cast<uint8_t>(m->flags2 & ~(0x01 | 0x08));
  m->flags3 = static_cast<uint8_t>(m->flags3 & ~(0x02 | 0x10));
  // Busy is set for exactly 1; another value clears it, so each start decides afresh whether the
  // object is busy.
  o->flags1 = static_cast<uint8_t>(busy == 1 ? (o->flags1 | kObjBusy) : (o->flags1 & ~kObjBusy));
  // While bit 0x01 of the object's flags2 is set, the steering flags keep the state they had
  // before this start.
  if (ObjSteering* st = GOSteering(*o); st && !(o->flags2 & 0x01)) {
    if (PAIsDownAnim(id)) {
      st->flags33 |= kSteerDown;
      st->lookoffset = 0;
      m->flags3 |= 0x02;
    } else {
      st->flags33 = static_cast<uint8_t>(st->flags33 & ~kSteerDown);
    }
    if (PAIsBackwardAnim(id)) st->flags33 |= kSteerBackward;
    else st->flags33 = static_cast<uint8_t>(st->flags33 & ~kSteerBackward);
  }
  animrequest.animid = id;
  animrequest.object = o;
  animrequest.descriptor = d;
  animrequest.timefactor = timefactor;
  animrequest.scale = bodyscale(o);
  animrequest.startframe = startframe;
  animrequest.callback = ANCallbackOfClass(d->callback);
  // The caller's flags are added to the fixed ones and cut to 16 bits; a caller cannot switch the
  // fixed flags off.
  animrequest.flags = static_cast<uint16_t>(0x6000 | (mirrored(o) ? kAnimMirrored : 0) | requestflags);
  if (immediate) ANPlay(cell, &animrequest);
  else ANPlayBlend(cell, &animrequest, playstopped() ? 8 : 5);
  if (!PAIsLocomotionAnim(id)) {
    // Any action outside locomotion gets kind 14 here, so a caller wanting another kind must set
    // it after this call, as PAStop does.
    m->motionkind = 14;
    return;
  }
  // PAStop sets 0x40 before calling, so a stop of the person-controlled player ends here with his
  // stick-handling layer, and bit 0x01 of flags1 is left as it was.
  if ((m->flags3 & 0x40) && o->index == humanplayer) {
    ACTStickHandleLayer(o);
    return;
  }
  m->flags1 = static_cast<uint8_t>(m->flags1 & ~0x01);
}

void PAStop(GameObject* o) {
  MotionRecord* m = o ? GOMotion(*o) : nullptr;
  if (!m) return;
  const ANIMSTAT* head = headof(o);
  const bool goalie = o->index < 12 && o->position == 0;
  if (!goalie && head && !finished(head)) {
    const AnimInfo* info = ANInfo(head->animid);
    // A skater's unfinished animation of kind 13 is left to run out; a new stop would cut it off.
    if (info && info->kind == 13) return;
  }
  // A goalie keeping (or just given) a stance of his own starts no stop.
  if (goalie && GKKeepStance(o)) {
    m->flags2 = static_cast<uint8_t>(m->flags2 & ~0x08);
    m->motionkind = 1;
    return;
  }
  // The stop animation's choice may itself start a goalie's stance
  // transition: the head is read again after it, so that a transition just
  // started is left to run (and end) instead of being started again as a
  // loop the goalie would never leave.
  const int32_t id = PAStopAnim(o);
  const ANIMSTAT* now = headof(o);
  // The wanted stop is already running, so starting it again would throw it back to frame 0.
  if (now && now->animid == id && !finished(now)) return;
  PAResetRootMotion(m);
  m->flags3 |= 0x40;
  // Ids 1281 to 1290 play once; the other stops loop until something replaces them.
  uint32_t flags = inranges(id, {{1281, 1290}}) ? 0 : kAnimLoop;
  if (goalie) flags |= kAnimCallEveryFrame;
  PAPlayAnim(o, id, flags, 1.0f, 0, 0, 0);
  m->flags2 = static_cast<uint8_t>(m->flags2 & ~0x08);
  // Set after PAPlayAnim, which may have written kind 14.
  m->motionkind = 1;
}

void PAResumeLocomotion(ANIMSTAT* state) {
  if (ANRecordingCalls()) ANRecordCall("PAResumeLocomotion " + std::to_string(state ? state->animid : -1));
  GameObject* o = state ? state->object : nullptr;
  if (!o || o->index >= kNumAnimated || !GOMotion(*o)) return;
  // The action that kept a skater out of puck contact (a shot, a pass, a
  // fall, a stoppage idle, stepping on) is over: he may play the puck
  // again. Nothing else clears the flag during play, so a skater who had
  // passed or shot once could never touch a loose puck again until the next
  // face-off, and play stalled round a puck nobody could take. A goalie's
  // flag after he lets the puck go is cleared by the puck's own contact
  // code and stays as it is.
  if (o->index < 12 && o->position != 0)
    GOMotion(*o)->flags1 = static_cast<uint8_t>(GOMotion(*o)->flags1 & ~kMotion1IgnorePuck);
  // A nonzero answer from PAChooseStarts settles it. Otherwise the stop is started only if the
  // chain is empty or its head has finished, so a running animation is not replaced.
  if (PAChooseStarts(o)) return;
  const ANIMSTAT* head = headof(o);
  if (!head || finished(head)) PAStop(o);
}

void PAResetStand(GameObject* o) {
  MotionRecord* m = o ? GOMotion(*o) : nullptr;
  ObjSteering* st = o ? GOSteering(*o) : nullptr;
  if (!m || !st) return;
  o->vx = o->vy = o->vz = 0.0f;
  o->speed = 0.0f;
  o->startx = o->x;
  o->startz = o->z;
  // Facing, direction and the motion's target all take the steering heading, which agrees with the
  // heading errors being set to zero below.
  o->facing = st->headingtarget;
  o->direction = st->headingtarget;
  m->headingtarget = st->headingtarget;
  m->targetdistance = 0.0f;
  m->movementstate = 0;
  m->headingerror = m->turnerror = m->moveerror = 0;
  // Must come before PAResetRootMotion, which sets kMotion4OffsetAdds in flags4; clearing
  // afterwards would lose it.
  m->flags1 = m->flags2 = m->flags3 = m->flags4 = 0;
  st->flags33 = static_cast<uint8_t>(st->flags33 & ~(kSteerDown | kSteerBackward));
  PAResetRootMotion(m);
  if (o->index == kReferee) PAPlayAnim(o, 3331, kAnimLoop, 1.0f, 0, 0, 1);
  else if (o->position == 0) PAPlayAnim(o, 2575, 0, 1.0f, 0, 0, 1);
  else PAPlayAnim(o, o->position == 4 ? 3 : 4, kAnimLoop, 1.0f, 0, 0, 1);
}

void PARefSignalVariant(GameObject* o) {
  const ANIMSTAT* head = headof(o);
  if (!head || !GOMotion(*o)) return;
  const int32_t id = head->animid;
  if (id < ANMakeId(ANCAT_REFSKATE, 0) || id > ANMakeId(ANCAT_REFSKATE, 60)) return;
  const bool signal = (o->flags3 & 0x02) != 0;
  // The animations come in pairs: an odd id has the arm signal off and the next even id has it on.
  // If the pose already agrees with the object's flag, nothing is started.
  const bool raised = (id & 1) == 0;
  if (signal == raised) return;
  const int32_t twin = raised ? id - 1 : id + 1;
  // The twin takes over the flags, time factor, current frame and busy state, and starts at once,
  // so the skating goes on from the same point.
  PAPlayAnim(o, twin, head->flags, GOMotion(*o)->timefactor, head->frame, (o->flags1 & kObjBusy) ? 1 : 0, 1);
}

void PASetSkateSpeed(GameObject* o) {
  // A target speed of 20 gives a limit of 96; 0.5 would give 2.4 and is raised to the floor of 4.
  if (ObjSteering* st = o ? GOSteering(*o) : nullptr) st->speedlimit = std::max(st->targetspeed * 48.0f * 0.1f, 4.0f);
}

void PASteerHold(GameObject* o) {
  ObjSteering* st = o ? GOSteering(*o) : nullptr;
  if (!st) return;
  // The target is the object's own position and the heading his own facing, so the steering has
  // nowhere to go and nothing to turn to.
  st->tx = o->ix;
  st->tz = o->iz;
  st->flags28 = static_cast<uint8_t>(st->flags28 & ~kSteerHold);
  st->inputheading = 0;
  st->headingtarget = o->facing;
  st->lookoffset = 0;
  st->targetspeed = 20.0f;
  // Derives the limit from the target speed just set, so it has to follow that line.
  PASetSkateSpeed(o);
}

void ANLInitPlayerAnim(GameObject* o) {
  if (ANRecordingCalls()) ANRecordCall("ANLInitPlayerAnim " + std::to_string(o ? static_cast<int>(o->index) : -1));
  MotionRecord* m = o ? GOMotion(*o) : nullptr;
  if (!m) return;
  // Cleared whole (flag bytes 0), then the root motion's defaults.
  std::memset(m, 0, sizeof *m);
  PAResetRootMotion(m);
  // The clear left this at 0 and PAResetRootMotion does not touch it.
  m->timefactor = 1.0f;
  PlayerModel* model = GOModel(*o);
  if (model) model->handpose = 0;
  // Object 0 first plays this animation just long enough to copy its pose as the sitter's pose;
  // the standing start below then replaces it. If its bank is not loaded the sitter's pose is left
  // alone.
  if (o->index == 0 && ANDescriptor(ANMakeId(ANCAT_PL_ACT, 27))) {
    playdirect(o, ANMakeId(ANCAT_PL_ACT, 27), 0x4020, nullptr);
    posemodel(o);
    if (model) {
      // The skeleton may use fewer values than the pose array holds; the smaller count bounds the
      // copy.
      const int32_t values = model->skeleton ? std::min(model->skeleton->posevalues, kModelPoseValues) : kModelPoseValues;
      PMSetSitterPose(model->pose, values);
    }
  }
  playdirect(o, ANMakeId(ANCAT_SKATE, 1), 0x4020, PADefaultCallback);
  posemodel(o);
}

// ---- per tick and per frame -------------------------------------------------------

void PATick(GameObject* o) {
  // Runs one object's tick. The order matters: state, interrupts and layers may change the chain
  // before it is advanced, and the root motion is taken from the chain as it then stands.
  CallTrace("PATick", o ? static_cast<int>(o->index) : -1);
  AnimChainCell* cell = cellof(o);
  if (!cell || !GOMotion(*o) || !GOSteering(*o)) return;
  PAUpdateState(o);
  PAInterruptCheck(o);
  ACTUpdateLayers(o);
  ANAdvanceChain(cell);
  // The advance can leave the chain empty. The skating animation is put in at once, so the root
  // motion below has a state to read; if its descriptor is missing too, the chain stays empty.
  if (!ANState(*cell)) {
    const AnimDesc* d = ANDescriptor(ANMakeId(ANCAT_SKATE, 1));
    playdirect(o, ANMakeId(ANCAT_SKATE, 1), 0x6020, d ? ANCallbackOfClass(d->callback) : nullptr);
  }
  PAApplyRootMotion(o);
}

void PADisplayPosition(const GameObject* o, AnimVec3* position, int16_t* heading, float t) {
  if (!o || !position || !heading) return;
  *position = AnimVec3{o->x, o->y, o->z};
  *heading = o->facing;
  if (!pabenchdisplay) {
    const float d = std::abs(o->x);
    // Near the side boards the model is raised by its distance past 2040: x = -2140 lifts it 100 /
    // 5 = 20, x = 2140 about 14.3. A nonzero pabenchdisplay turns this off.
    if (d > 2040.0f && d < 2328.0f) position->y += (d - 2040.0f) / (o->x < 0.0f ? 5.0f : 7.0f);
  }
  if (!paextrapolate || t == 0.0f) return;
  if (o->index == kPuck) {
    // The puck is slowed along its path as well: vx = 10 at t = 1 adds 9.9, not 10. The larger
    // vertical term stands for its fall.
    position->x += t * (o->vx - 0.1f * t);
    position->y += t * (o->vy - 0.8f * t);
    position->z += t * (o->vz - 0.1f * t);
  } else {
    // Players move ahead in the plane only; their height is not extrapolated.
    position->x += t * o->vx;
    position->z += t * o->vz;
  }
}

void PAPlaceModels(int32_t lateness) {
  CallTrace("PAPlaceModels", lateness);
  // Lateness counts in quarters: 2 gives t = 0.5, and 4 or more is held at 1, so a late frame
  // shows objects no more than one step ahead.
  float t = std::min(static_cast<float>(lateness) * 0.25f, 1.0f);
  if (cpuspeed == 0 || pafixedframe || lateness == 0) t = 0.0f;
  for (int n = 0; n < kNumAnimated; ++n) {
    AnimVec3 p;
    int16_t heading;
    PADisplayPosition(&gameobjects[n], &p, &heading, t);
    PMSetPosition(playermodels[n], p.x, p.y, p.z);
    PMSetHeading(playermodels[n], heading);
  }
  // The puck: its tilt (spin value, advanced by the extrapolation) turns the
  // tracking offset about the x axis; the display angle lives for this
  // frame only.
  const GameObject& puck = gameobjects[kPuck];
  AnimVec3 p;
  int16_t heading;
  PADisplayPosition(&puck, &p, &heading, t);
  int32_t tilt = PAPuckSpinAngle();
  if (paextrapolate && t != 0.0f) tilt += static_cast<int32_t>(t * static_cast<float>(PAPuckSpinRate()));
  const float c = static_cast<float>(fixcos(tilt)) / 65536.0f;
  const float s = static_cast<float>(fixsin(tilt)) / 65536.0f;
  // The offset has length 20 and turns with the tilt: upright at tilt 0, lying along z after a
  // quarter turn.
  RMSetPuckPos(p.x, p.y, p.z, 0.0f, 20.0f * c, 20.0f * s);
  for (int n = kNetMinusZ; n <= kNetPlusZ; ++n) {
    const GameObject& net = gameobjects[n];
    // The arena numbers the nets the other way round: the minus z net is 1 and the plus z net 0.
    const int32_t which = n == kNetMinusZ ? 1 : 0;
    ARENASetNetPos(which, net.x, 0.0f, net.z);
    // The net model is turned by half a turn from the object's facing; angle16 wraps the result
    // back into range.
    ARENASetNetAngle(which, angle16(net.facing - 0x8000));
  }
}

// ---- joints -------------------------------------------------------------------------

void ACTJointPose(GameObject* player, int32_t joint, float* out) {
  if (!out) return;
  // Zeroed before the checks, so a missing record or a joint out of range yields zeros and not
  // stale values.
  out[0] = out[1] = out[2] = 0.0f;
  MotionRecord* m = player ? GOMotion(*player) : nullptr;
  PlayerModel* model = player ? GOModel(*player) : nullptr;
  if (!m || !model || joint < 0 || 3 * joint + 2 >= kModelPoseValues) return;
  // The pose is worked out on first demand and the bit marks it as done, so asking for several
  // joints poses the model once until the bit is cleared.
  if (!(m->flags2 & kMotion2PoseValid)) {
    posemodel(player);
    m->flags2 |= kMotion2PoseValid;
  }
  // Root points carry their position in the pose; the positions of other
  // points come with the skeleton's posing (player models).
  for (int k = 0; k < 3; ++k) out[k] = model->pose[3 * joint + k];
}

void ACTJointPos(GameObject* player, int32_t joint, float* out) {
  if (!out) return;
  float j[3];
  // If the joint has no pose the offset is zero, and the result is the player's own position.
  ACTJointPose(player, joint, j);
  if (!player) {
    out[0] = out[1] = out[2] = 0.0f;
    return;
  }
  int32_t s16, c16;
  fixsincos(player->facing, s16, c16);
  const float s = static_cast<float>(s16) / 65536.0f;
  const float c = static_cast<float>(c16) / 65536.0f;
  // Turns the joint's offset by the player's facing and adds his position. At a quarter turn (s =
  // 1, c = 0) an offset of 10 along z becomes 10 along x, and 10 along x becomes -10 along z.
  out[0] = player->x + j[0] * c + j[2] * s;
  out[1] = player->y + j[1];
  out[2] = player->z + j[2] * c - j[0] * s;
}

void ACTJointPosInt(GameObject* player, int32_t joint, int32_t* out) {
  if (!out) return;
  float p[3];
  ACTJointPos(player, joint, p);
  // Rounds to the nearest whole number, halves away from zero: 2.5 gives 3 and -2.5 gives -3,
  // where a plain cast would give 2 and -2.
  for (int k = 0; k < 3; ++k) out[k] = static_cast<int32_t>(std::lround(p[k]));
}

// ---- reset -------------------------------------------------------------------------

void ANResetState() {
  calls.clear();
  ANShutdown();
  ANSetClock(0);
  // The banks are the loader's (animload.cpp): freed with their tables.
  ANLFreeBanks();
  ANResetRequest();
  // The three display switches go back to the values they are defined with at the top.
  pabenchdisplay = 0;
  paextrapolate = 1;
  pafixedframe = 0;
  ACTResetState();
}
