// The four camera slots: each shows one record and prepares the next in a
// pending record; cuts, holds and blends hand the view from one to the
// other. Also the calls that script the main camera (fight view, orbit,
// backups around the replay menu) and the replay menu's interactive camera.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "arena/camera_shots.h"
#include "arena/cameras.h"
#include "arena/framedraw.h"
#include "arena/sceneparts.h"
#include "cmn/memory.h"
#include "match/calltrace.h"
#include "match/playgame.h"
#include "shell/memalloc.h"

uint8_t camanglesnap = 0;

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.2831853f;
constexpr int16_t kBlendBack = 300;  // ticks of the blend back from the replay menu

CameraSlot slots[CAM_SLOTS];
int32_t active = 0;
float userpoint[3] = {};
CameraTargetId usertarget = CAMT_NONE;
CameraRecord* backup = nullptr;  // "Cam Backup" block

bool validslot(int32_t slot) { return slot >= 0 && slot < CAM_SLOTS; }

// The calls the scene and the frame drawing make go on the call trace, so
// that their order can be checked.
void trace(const char* name, int32_t a, int32_t b) {
  if (calltraceon) CallTrace(std::string(name) + " " + std::to_string(a) + " " + std::to_string(b));
}

// Where CAMSetParam and its kin write: the pending record while a
// transition is under way, otherwise the shown record itself.
CameraRecord& editrecord(int32_t slot) {
  CameraSlot& s = slots[slot];
  return s.shown.transitionstate != CAMS_IDLE ? s.pending : s.shown;
}

uint8_t tobyte(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }
int16_t toticks16(int32_t v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

// One update in snap mode: the record jumps to where it wants to be.
void snapupdate(CameraRecord& r) {
  r.updatemode = CM_SNAP;
  CAMUpdate(r, 0);
  r.updatemode = CM_FOLLOW;
}

// The pending camera replaces the shown one at its desired place.
void cut(int32_t slot) {
  CameraSlot& s = slots[slot];
  s.shown = s.pending;
  snapupdate(s.shown);
  s.shown.transitionstate = CAMS_IDLE;
}

float distance3(const float* a, const float* b) {
  const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// An angle brought into 0..2 pi.
float wrapturn(float a) {
  if (!std::isfinite(a)) return 0.0f;
  a = std::fmod(a, kTwoPi);
  if (a < 0.0f) a += kTwoPi;
  return a;
}

// A slot pinned by the match runner to a camera mode selects it (looking at
// the puck) at its first tick after the set-up, and again at its first tick
// after being pinned to another mode (-1: no mode applied since the set-up
// or since the slot last showed something else).
int32_t pinapplied[CAM_SLOTS] = {-1, -1, -1, -1};
void applypin(int32_t slot) {
  const int32_t mode = CAMShotMode(slot);
  if (mode < 0) pinapplied[slot] = -1;
  if (mode < 0 || pinapplied[slot] == mode) return;
  pinapplied[slot] = mode;
  const int32_t was = active;
  CAMSelect(slot, mode);
  // Only the target: the mode keeps its own aim.
  slots[slot].pending.targets[0] = CAMT_PUCK;
  slots[slot].pending.targetcount = 1;
  CAMTransition(2, 0);
  active = was;
}

// The interactive look point: dragged by (a, b) relative to the desired
// heading, clamped inside the boards, and locked onto a target lying within
// 60 of it.
void movelookpoint(CameraRecord& r, int32_t a, int32_t b) {
  r.distance = 0.0f;
  r.aimmode = 1;
  r.posmode = 0;
  if (r.targets[0] != CAMT_USER) std::memcpy(userpoint, r.targetpoint, sizeof userpoint);
  const float h = r.desiredheading;
  const float fa = static_cast<float>(a), fb = static_cast<float>(b);
  const float moved[3] = {userpoint[0] + (-10.0f * fa * std::cos(h) - 10.0f * fb * std::sin(h)), userpoint[1],
                          userpoint[2] + (-10.0f * fa * std::sin(h) + 10.0f * fb * std::cos(h))};
  // The point may not come closer (horizontally) than an eighth of the eye
  // height to the eye, unless it moves forward.
  const float* eye = scenecamera.position;
  const float hx = moved[0] - eye[0], hz = moved[2] - eye[2];
  const float reach = std::trunc(std::sqrt(hx * hx + hz * hz));
  if (reach >= eye[1] / 8.0f || b > 0) {
    userpoint[0] = std::clamp(moved[0], -1940.0f, 1940.0f);
    userpoint[1] = moved[1];
    userpoint[2] = std::clamp(moved[2], -4600.0f, 4600.0f);
  }
  r.targets[0] = CAMT_USER;
  usertarget = CAMT_USER;
  // Lock search: none (-1), the user point itself (4) and "several" (6,
  // which has no position) are not candidates.
  for (CameraTargetId id = 0; id <= CAMT_LAST; ++id) {
    if (id == CAMT_USER || id == 3 || id == CAMT_MULTI) continue;
    float p[3] = {};
    CAMTargetPosition(p, id);
    const float dx = p[0] - userpoint[0], dz = p[2] - userpoint[2];
    if (std::sqrt(dx * dx + dz * dz) > 60.0f) continue;
    CAMSetSingleTarget(0, id);
    r.distance = std::max(distance3(r.currentpos, r.targetpoint), 300.0f);
    return;
  }
}

}  // namespace

CameraSlot& CAMSlot(int32_t slot) { return slots[validslot(slot) ? slot : 0]; }
int32_t CAMActiveSlot() { return active; }
float* CAMUserPoint() { return userpoint; }
CameraTargetId CAMUserTargetId() { return usertarget; }
bool CAMHasBackup() { return backup != nullptr; }

void CAMResetState() {
  for (CameraSlot& s : slots) s = CameraSlot{};
  for (int32_t& p : pinapplied) p = -1;
  active = 0;
  std::memset(userpoint, 0, sizeof userpoint);
  usertarget = CAMT_NONE;
  camanglesnap = 0;
  // The block belongs to the memory manager, which a reset may have begun
  // afresh: forget it rather than free a block that may be gone.
  backup = nullptr;
  CAMShotsResetState();
  CCDResetState();
}

void CAMInit() {
  CallTrace("CAMInit");
  for (int32_t i = 0; i < CAM_SLOTS; ++i) {
    for (CameraRecord* r : {&slots[i].shown, &slots[i].pending}) {
      *r = CameraRecord{};
      CMInit(r->block);
      r->updatemode = CM_SNAP;
      CAMSetMode(*r, 0);
      CAMUpdate(*r, 0);
      r->updatemode = CM_FOLLOW;
    }
    pinapplied[i] = -1;
  }
  active = 0;
}

void CAMSelect(int32_t slot, int32_t mode) {
  trace("CAMSelect", slot, mode);
  if (!validslot(slot)) return;
  CameraSlot& s = slots[slot];
  s.pending = s.shown;
  s.shown.transitionstate = CAMS_SELECTED;
  CAMSetMode(s.pending, mode);
  active = slot;
  // The match's copy of "Reverse Cam": the match set-up clears it and the
  // reverse key toggles it, so every later selection keeps the key's choice.
  if (playsettings.reversecam != 0 && mode != 1) CAMToggleReverse(slot);
}

void CAMSetParam(CameraParamId id, int32_t value) {
  CameraRecord& r = editrecord(active);
  switch (id) {
    case PARM_POS_MODE: r.posmode = tobyte(value); break;
    case PARM_AIM_MODE: r.aimmode = tobyte(value); break;
    case PARM_UPDATE_MODE: r.updatemode = tobyte(value); break;
    case PARM_TARGET_COUNT: r.targetcount = tobyte(std::min(value, 2)); break;
    case PARM_TARGET_ID:
      r.targets[0] = value;
      r.targetcount = 1;
      r.aimmode = 1;
      break;
    default: break;
  }
}

void CAMSetParam(CameraParamId id, const float* value) {
  if (value == nullptr) return;
  CameraRecord& r = editrecord(active);
  if (id == PARM_POSITION) {
    // The camera stands at the point; the block takes the point as its
    // target and the record's angles and field of view as they are.
    for (int i = 0; i < 3; ++i) {
      r.desiredpos[i] = r.currentpos[i] = value[i];
      r.block.parm[CM_EYEX + i].target = value[i];
    }
    const float angles[3] = {r.pitch, r.heading, r.roll};
    for (int i = 0; i < 3; ++i) r.block.parm[CM_PITCH + i].current = r.block.parm[CM_PITCH + i].target = angles[i];
    r.block.parm[CM_FOV].current = r.block.parm[CM_FOV].target = r.fov;
  } else if (id == PARM_FOV) {
    r.fov = *value;
  }  // PARM_TARGET_PTR: targets go by id; nothing to do
}

void CAMSetParam(int32_t id, const float* value) {
  CallTrace("CAMSetParam", id);
  CAMSetParam(static_cast<CameraParamId>(id), value);
}

void CAMTransition(int32_t kind, int32_t ticks) {
  trace("CAMTransition", kind, ticks);
  CameraSlot& s = slots[active];
  if (ticks < 1) {  // a cut; a blend or hold of no length is one too
    cut(active);
  } else if (kind == 3) {
    snapupdate(s.pending);
    s.shown.transitionstate = CAMS_BLEND;
    s.shown.countdown = s.shown.blendlength = toticks16(ticks);
  } else {
    s.shown.transitionstate = CAMS_HOLD;
    s.shown.countdown = toticks16(ticks);
  }
}

void CAMTick(int32_t slot, int32_t ticks) {
  trace("CAMTick", slot, ticks);
  if (!validslot(slot)) return;
  applypin(slot);
  // A replay drawn from its entry tick can hand back a negative time: the
  // cameras never run backwards.
  if (ticks < 0) ticks = 0;
  CameraSlot& s = slots[slot];
  switch (s.shown.transitionstate) {
    case CAMS_IDLE: CAMUpdate(s.shown, ticks); break;
    case CAMS_SELECTED:
      CAMUpdate(s.pending, ticks);
      CAMUpdate(s.shown, ticks);
      break;
    case CAMS_HOLD:
    case CAMS_BLEND: {
      const int32_t left = s.shown.countdown - ticks;
      if (left <= 0) {
        s.shown.countdown = 0;
        cut(slot);
      } else {
        s.shown.countdown = static_cast<int16_t>(left);
        if (s.shown.transitionstate == CAMS_BLEND) {
          CAMUpdate(s.pending, ticks);
          CAMUpdate(s.shown, ticks);
        }
      }
      break;
    }
    default: CAMUpdate(s.shown, ticks); break;
  }
}

const void* CAMGetView(int32_t slot) { return &CAMSlot(slot).shown.block; }

void CAMGetViewParams(int32_t slot, float* position, float* pitch, float* heading, float* fifth, float* fov) {
  if (!validslot(slot)) slot = 0;
  if (CAMShotView(slot, position, pitch, heading, fifth, fov)) return;
  const CameraSlot& sl = slots[slot];
  const CameraRecord& S = sl.shown;
  if (S.transitionstate != CAMS_BLEND || S.blendlength <= 0) {
    for (int i = 0; i < 3; ++i) position[i] = S.currentpos[i];
    *pitch = S.pitch;
    *heading = S.heading;
    *fifth = S.roll;
    *fov = S.fov;
    return;
  }
  // Blend: s runs smoothly from 1 (the old view) to 0 (the new one).
  const CameraRecord& P = sl.pending;
  const float t = static_cast<float>(S.countdown) / static_cast<float>(S.blendlength);
  const float s = 3.0f * t * t - 2.0f * t * t * t;
  float target[3];
  for (int i = 0; i < 3; ++i) {
    position[i] = (1.0f - s) * P.currentpos[i] + s * S.currentpos[i];
    target[i] = (1.0f - s) * P.targetpoint[i] + s * S.targetpoint[i];
  }
  *pitch = CAMPitchOf(target[0] - position[0], target[1] - position[1], target[2] - position[2]);
  // Headings meet the short way round.
  float hp = wrapturn(P.heading), hs = wrapturn(S.heading);
  if (std::fabs(hp - hs) > kPi) {
    if (hp < hs)
      hp += kTwoPi;
    else
      hs += kTwoPi;
  }
  *heading = (1.0f - s) * hp + s * hs;
  *fifth = 0.0f;
  *fov = (1.0f - s) * P.fov + s * S.fov;
}

const float* CAMGetTargetPoint(int32_t slot) { return CAMSlot(slot).shown.targetpoint; }

void CAMSetSingleTarget(int32_t slot, CameraTargetId id) {
  if (!validslot(slot)) return;
  CameraRecord& r = editrecord(slot);
  r.targetcount = 1;
  r.targets[0] = id;
  r.aimmode = id == CAMT_NONE ? 0 : 1;
  usertarget = id;
}

void CAMTwoPlayerShot(int32_t a, int32_t b) {
  auto model = [](int32_t n) { return n >= 0 && n <= CAMT_LAST - CAMT_MODEL0 ? CAMT_MODEL0 + n : CAMT_NONE; };
  CAMSelect(0, 0);
  CameraRecord& r = slots[0].pending;
  r.targets[0] = model(a);
  r.targets[1] = model(b);
  r.posmode = 14;
  r.targetcount = 2;
  r.aimmode = 1;
  r.distance = 1500.0f;
  r.constraintmode = 6;
  CAMTransition(2, 0);
}

void CAMStartOrbit(int32_t slot, float angle, int32_t ticks, float radius) {
  if (!validslot(slot)) return;
  CameraRecord& r = editrecord(slot);
  r.posmode = 10;
  // A cut file may give no length: the orbit then turns in one tick.
  r.orbitspeed = angle / static_cast<float>(std::max(ticks, 1));
  if (radius >= 1.0f) {
    r.distance = radius;
  } else {
    const float dx = r.targetpoint[0] - r.currentpos[0], dz = r.targetpoint[2] - r.currentpos[2];
    r.distance = std::sqrt(dx * dx + dz * dz);
  }
  r.orbitangle = r.heading;
  r.orbitticks = ticks;
}

void CAMToggleReverse(int32_t slot) {
  if (!validslot(slot)) return;
  CameraRecord& r = editrecord(slot);
  r.reversed = r.reversed != 0 ? 0 : 1;
  CAMMirror(r);
}

void CAMBackup(int32_t slot) {
  if (!validslot(slot)) return;
  if (backup == nullptr)
    backup = static_cast<CameraRecord*>(MEMAlloc("Cam Backup", static_cast<int32_t>(sizeof(CameraRecord)), 0));
  if (backup != nullptr) std::memcpy(static_cast<void*>(backup), &slots[slot].shown, sizeof(CameraRecord));
}

void CAMRestoreBlend(int32_t slot) {
  if (!validslot(slot) || backup == nullptr) return;
  CAMSelect(slot, 0);
  std::memcpy(static_cast<void*>(&slots[slot].pending), backup, sizeof(CameraRecord));
  CAMTransition(3, kBlendBack);
  camanglesnap = 0;
}

void CAMRestoreCut(int32_t slot) {
  if (!validslot(slot) || backup == nullptr) return;
  CAMSelect(slot, 0);
  std::memcpy(static_cast<void*>(&slots[slot].pending), backup, sizeof(CameraRecord));
  CAMTransition(2, 0);
  camanglesnap = 0;
  freeblock(backup);
  backup = nullptr;
}

void CAMInteractive(int32_t operation, int32_t a, int32_t b) {
  CameraRecord& r = slots[0].shown;
  if (std::strcmp(r.name, "INTERACTIVE CAM") != 0) {
    CAMSetMode(r, 0);
    CAMSetMode(r, 17);
  }
  camanglesnap = 0;
  const float* c = r.currentpos;
  const float* t = r.targetpoint;
  if (operation == 1) {
    // Orbit: move the eye sideways and up, then back to the distance.
    if (r.distance == 0.0f) {
      r.distance = distance3(c, t);
      r.aimmode = 1;
    }
    camanglesnap = 1;
    const float h = r.heading;
    const float fa = static_cast<float>(a);
    const float v[3] = {c[0] - 2.0f * fa * std::cos(h) - t[0], c[1] + 2.0f * static_cast<float>(b) - t[1],
                        c[2] - 2.0f * fa * std::sin(h) - t[2]};
    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len > 0.0f)  // an eye on its target has no direction to keep
      for (int i = 0; i < 3; ++i) r.desiredpos[i] = t[i] + v[i] * (r.distance / len);
    if (b == 0) r.desiredpos[1] = c[1];
    r.posmode = 0;
  } else if (operation == 6) {
    movelookpoint(r, a, b);
  } else if (operation == 7) {
    if (r.targets[0] == CAMT_NONE) return;
    r.distance = std::max(distance3(c, t) - 5.0f * static_cast<float>(a), 300.0f);
    r.aimmode = 1;
    r.posmode = 1;
    r.anglelimitmode = 0;
  }
  r.desiredpos[1] = std::max(r.desiredpos[1], 200.0f);
}
