// Camera records: the twenty named modes, the targets a camera can follow,
// and the per-frame update that turns a target into a smoothed eye
// position, pitch, heading and field of view.
#include <cmath>
#include <cstring>

#include "arena/arena.h"
#include "arena/arena_testseam.h"
#include "arena/cameras.h"
#include "arena/scene.h"
#include "match/playgame.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.2831853f;

// Clearing the whole field first leaves nothing of a longer earlier name behind, and copying at
// most 32 of the 33 bytes keeps the last one zero, so the name is always terminated.
void setname(CameraRecord& r, const char* name) {
  std::memset(r.name, 0, sizeof r.name);
  std::strncpy(r.name, name, sizeof r.name - 1);
}

void set3(float* out, float x, float y, float z) {
  out[0] = x;
  out[1] = y;
  out[2] = z;
}

// The set-up of the modes that place the eye from the target and aim by
// rule: the game cameras 2-10 and the presentation views 18 and 19. Fields
// marked absent keep the record's values.
struct ModeSetup {
  int32_t mode;
  const char* name;
  uint8_t posmode;
  bool hasoffset;
  float offset[3];
  float distance;  // < 0: kept
  uint8_t constraint;
  bool hasbox;
  float boxmin[3], boxmax[3];
  int32_t aim;  // < 0: kept
  uint8_t limits;
  bool haspitch;
  float pitchcentre, pitchrange;
  bool hasheading;
  float headingcentre, headingrange;
  float basefov;
};

// An axis whose box ends are equal is pinned there whatever the offset says: mode 2 lifts the eye
// 3500 above its target, but its box then puts the height at 6000. Limit mode 3 with both ranges 0
// likewise pins pitch and heading to their centres.
constexpr ModeSetup kSetups[] = {
    {2, "High Center 1", 2, true, {0, 3500, -2300}, -1, 1, true, {0, 6000, -5456}, {0, 6000, 675}, -1, 3,
     true, -1.2059f, 0, true, 0, 0, 0.3521f},
    {3, "High Center 2", 15, true, {0, 3000, -2850}, -1, 1, true, {-600, 3000, -5500}, {600, 3000, -150}, 3, 3,
     true, -0.9059f, 0.15f, true, 0, 0, 0.429f},
    {4, "High Center 3", 15, true, {0, 2500, -2000}, -1, 1, true, {-980, 2500, -5425}, {980, 2500, 1200}, 3, 3,
     true, -0.9059f, 0.1f, true, 0, 0, 0.429f},
    {5, "Chase", 1, false, {}, 200, 1, true, {-200, 2250, -200}, {200, 2250, -100}, 1, 0, false, 0, 0, false, 0, 0,
     0.5236f},
    {6, "Close Chase", 1, false, {}, 1500, 1, true, {-2000, 700, -5000}, {2000, 700, 5000}, 1, 0, false, 0, 0,
     false, 0, 0, 0.6845f},
    {7, "Aligned Chase", 13, true, {0, 800, -1500}, -1, 1, true, {-1750, 800, -5500}, {1750, 800, 640}, 3, 1, true,
     -0.3927f, 0.1f, true, 0, 0.4488f, 0.5236f},
    {8, "High Sideline", 2, true, {0, 0, 0}, -1, 1, true, {-4000, 4500, -3100}, {-4000, 4500, 3100}, 4, 3, true,
     -0.9f, 0, true, -1.5708f, 0, 0.3887f},
    {9, "Low Sideline", 2, true, {0, 0, 0}, -1, 1, true, {-3500, 1550, -2300}, {-3500, 1550, 2300}, 3, 3, true,
     -0.5236f, 0.05236f, true, -1.5708f, 0.5236f, 0.3521f},
    {10, "KV Cam", 12, true, {0, 0, -1500}, -1, 5, false, {}, {}, 3, 1, true, -0.8727f, 0.4363f, true, 0, 0.1745f,
     0.5236f},
    {18, "Isolation Cam", 2, true, {700, 400, 200}, -1, 0, true, {-1500, 400, -4000}, {1500, 400, 4000}, 1, 0, false,
     0, 0, false, 0, 0, 0.3521f},
    {19, "Injury Cam", 2, true, {1000, 2500, 1000}, -1, 0, true, {-1500, 2500, -4000}, {1500, 2500, 4000}, 1, 0,
     false, 0, 0, false, 0, 0, 0.3521f},
};

// Targets, update mode, eye position and the spring block are left alone, so a new mode carries on
// from where the record's camera stands. Mode 10 brings no box, so its heading pan in aim() works
// with the box already in the record.
void applysetup(CameraRecord& r, const ModeSetup& s) {
  setname(r, s.name);
  r.posmode = s.posmode;
  if (s.hasoffset) set3(r.offset, s.offset[0], s.offset[1], s.offset[2]);
  if (s.distance >= 0.0f) r.distance = s.distance;
  r.constraintmode = s.constraint;
  if (s.hasbox) {
    set3(r.boxmin, s.boxmin[0], s.boxmin[1], s.boxmin[2]);
    set3(r.boxmax, s.boxmax[0], s.boxmax[1], s.boxmax[2]);
  }
  if (s.aim >= 0) r.aimmode = static_cast<uint8_t>(s.aim);
  r.anglelimitmode = s.limits;
  if (s.haspitch) {
    r.pitchcentre = s.pitchcentre;
    r.pitchrange = s.pitchrange;
  }
  if (s.hasheading) {
    r.headingcentre = s.headingcentre;
    r.headingrange = s.headingrange;
  }
  r.orbitspeed = 0.0f;
  // With this lock CAMUpdate copies basefov into the desired field of view on each update, so
  // another value written to desiredfov does not last.
  r.fovlock = 3;
  r.basefov = s.basefov;
  r.zoommode = 0;
}

// Mode 0: everything that could move the camera off, the desired values
// where the camera is now.
void setfreeze(CameraRecord& r) {
  setname(r, "ZINGER-CAM (tm)");
  r.posmode = r.constraintmode = r.aimmode = r.anglelimitmode = r.fovlock = r.zoommode = 0;
  r.orbitspeed = 0.0f;
  r.targets[0] = CAMT_NONE;
  const CameraParam* p = r.block.parm;
  // With position, constraint and aim modes 0, nothing in CAMUpdate recomputes these, so the
  // springs are handed the same point and angles on each update. They come from the block because
  // that holds the smoothed state.
  set3(r.desiredpos, p[CM_EYEX].current, p[CM_EYEY].current, p[CM_EYEZ].current);
  r.desiredpitch = p[CM_PITCH].current;
  r.desiredheading = p[CM_HEADING].current;
  r.desiredfov = p[CM_FOV].current;
}

// The eye stands still because position mode 0 never rewrites desiredpos, while aim mode 1 turns
// it to the box. In mode 15 it looks from (1040, 700, -500) to target 7 at (2000, 300, -250), a
// heading of about -1.316.
void setpenalty(CameraRecord& r, int32_t mode) {
  setname(r, "PENALTY CAM");
  set3(r.desiredpos, 1040.0f, 700.0f, mode == 15 ? -500.0f : 500.0f);
  r.targetcount = 1;
  r.targets[0] = mode == 15 ? 7 : 8;
  r.desiredfov = 0.429f;
  r.aimmode = 1;
  r.posmode = r.constraintmode = r.anglelimitmode = 0;
}

void setinteractive(CameraRecord& r) {
  setname(r, "INTERACTIVE CAM");
  r.anglelimitmode = 0;
  r.constraintmode = 3;
  r.posmode = 0;
  // A camera that was aiming by any rule now looks straight at its target; one with aim mode 0
  // keeps its angles and is not turned.
  if (r.aimmode != 0) r.aimmode = 1;
  r.zoommode = 2;
  r.distance = 0.0f;
}

// ---- placement (step 2) ----

float horizontallength(float x, float z) { return std::sqrt(x * x + z * z); }

// The eye keeps its bearing from the target at the record's distance; an
// eye on the target has no bearing, so D stays.
void placechase(CameraRecord& r, const float* t) {
  const float v[3] = {r.currentpos[0] - t[0], r.currentpos[1] - t[1], r.currentpos[2] - t[2]};
  const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // Written as a negated test so that a length that is not a number also returns here, before the
  // division.
  if (!(len > 0.0f)) return;
  // Scales the vector from target to eye to the wanted length: an eye 3000 away with distance 1500
  // gets k = 0.5 and is asked to come halfway in along the same line.
  const float k = r.distance / len;
  for (int i = 0; i < 3; ++i) r.desiredpos[i] = t[i] + v[i] * k;
}

// The factor s scales all three axes alike, so the eye slides along one line through the target
// and the viewing direction stays the same until the constraint step moves the point.
void placeoffset(CameraRecord& r, const float* t, float s) {
  for (int i = 0; i < 3; ++i) r.desiredpos[i] = t[i] + s * r.offset[i];
}

void placeorbit(CameraRecord& r, const float* t, int32_t ticks) {
  // The test comes before the subtraction, so an update that starts with any ticks left turns by
  // its full step. Afterwards the counter goes negative and is put back to 0 on the next call, so
  // it never runs away while the angle rests.
  if (r.orbitticks > 0) {
    r.orbitangle += static_cast<float>(ticks) * r.orbitspeed;
  } else {
    r.orbitticks = 0;
  }
  r.orbitticks -= ticks;
  const float a = r.orbitangle;
  r.desiredpos[0] = t[0] + r.distance * std::sin(a);
  // Height is taken from the smoothed eye, so the orbit itself neither climbs nor sinks; angle 0
  // stands on the +z side of the target.
  r.desiredpos[1] = r.block.parm[CM_EYEY].current;
  r.desiredpos[2] = t[2] + r.distance * std::cos(a);
}

void placeendzoom(CameraRecord& r, const float* t) {
  const float z = t[2];
  float s = 1.0f;
  // For z from 500 to 2000 neither branch runs and pitchrange keeps the value chosen last. The
  // limit step later in the same update reads it, so placement has to come first.
  if (z < 500.0f) {
    s = 1.2f - (z - 500.0f) / 5300.0f;
    r.pitchrange = 0.4363f;
  } else if (z > 2000.0f) {
    s = 1.0f - (z - 2000.0f) / 2800.0f;
    r.pitchrange = 0.08727f;
  }
  placeoffset(r, t, s);
  // Drift 10 units a frame toward the target's side.
  if (std::fabs(r.currentpos[0] - t[0]) > 20.0f) r.desiredpos[0] += r.currentpos[0] > t[0] ? -10.0f : 10.0f;
}

void placealigned(CameraRecord& r, const float* t) {
  const float z = t[2];
  float s = 1.0f;
  // The two ramps meet at z = -1800: s grows from 1 at z = 1000 to 2.2 there, then falls back to 1
  // at -4000. With mode 7's offset of -1500 the eye is at most 3300 behind the target.
  if (z > -1800.0f && z < 1000.0f)
    s = 1.0f - 1.2f * (z - 1000.0f) / 2800.0f;
  else if (z > -4000.0f && z <= -1800.0f)
    s = 1.0f + 1.2f * (z + 4000.0f) / 2200.0f;
  placeoffset(r, t, s);
}

// Takes the midpoint and direction that CAMUpdate computes for a pair and stands a quarter turn
// off the line between them, so both are seen from the side. At a horizontal separation of 1275
// the radius is 900 + 1.5 * 600 = 1800 and the height 400 + 0.5 * 75 = 437.5.
void placetwoplayer(CameraRecord& r, const float* t) {
  const float* dir = r.targetdir;
  const float l = horizontallength(dir[0], dir[2]);
  const float a = std::atan2(dir[0], dir[2]) + kPi / 2.0f;
  const float radius = l > 675.0f ? 900.0f + 1.5f * (l - 675.0f) : 900.0f;
  r.desiredpos[0] = t[0] + radius * std::sin(a);
  r.desiredpos[2] = t[2] + radius * std::cos(a);
  r.desiredpos[1] = l > 1200.0f ? 400.0f + 0.5f * (l - 1200.0f) : 400.0f;
  // A bearing that jumps by more than 45 degrees is cut, not swung.
  const float was = std::atan2(r.currentpos[0] - t[0], r.currentpos[2] - t[2]);
  const float now = std::atan2(r.desiredpos[0] - t[0], r.desiredpos[2] - t[2]);
  // This overwrites the record's update mode on each update. The eye, angle and field of view
  // smoothing that follow all read it, so a cut snaps them together.
  r.updatemode = std::fabs(was - now) > kPi / 4.0f ? CM_SNAP : CM_FOLLOW;
}

void placehighcentre(CameraRecord& r, const float* t) {
  const float z = t[2];
  const bool reverse = playsettings.reversecam != 0;
  float s = 1.0f;
  // Past 1500 toward the end the camera faces, the offset shrinks: at z = 3250, s = 1 - 1750 /
  // 3500 = 0.5. In modes 3 and 4 the box fixes the height afterwards, so what remains of this is
  // the eye closing in along the ice.
  if ((z > 1500.0f && !reverse) || (z < -1500.0f && reverse)) s = 1.0f - (std::fabs(z) - 1500.0f) / 3500.0f;
  placeoffset(r, t, s);
}

void place(CameraRecord& r, int32_t ticks) {
  const float* t = r.targetpoint;
  switch (r.posmode) {
    case 1: placechase(r, t); break;
    case 2: placeoffset(r, t, 1.0f); break;
    case 10: placeorbit(r, t, ticks); break;
    case 12: placeendzoom(r, t); break;
    case 13: placealigned(r, t); break;
    case 14: placetwoplayer(r, t); break;
    case 15: placehighcentre(r, t); break;
    default: break;  // 0 and unknown modes: D stays
  }
}

// ---- constraints (step 3) ----

float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The lowest eye height outside the rounded boards: rises with the
// distance beyond them, so the eye clears the stands.
float standsminimum(float x, float z) {
  const float ax = std::fabs(x), az = std::fabs(z);
  float e = -1.0f;
  // The boards are a rectangle of half-width 2040 and half-length 4800 with corners of radius 700
  // centred on (1340, 4100). Measuring e from the corner centre or its lines makes the three
  // regions agree where they meet; e stays -1 inside the boards.
  if (ax >= 1340.0f && az >= 4100.0f) {
    const float c = std::sqrt((ax - 1340.0f) * (ax - 1340.0f) + (az - 4100.0f) * (az - 4100.0f));
    if (c > 700.0f) e = c;
  } else if (ax >= 2040.0f && az < 4100.0f) {
    e = ax - 1340.0f;
  } else if (ax < 1340.0f && az >= 4800.0f) {
    e = az - 4100.0f;
  }
  if (e < 0.0f) return 200.0f;
  // From here o is the distance beyond the boards. At x = 3240, z = 0, e is 1900 and o is 1200, so
  // the minimum is 200 + 600 + 3 * 200 = 1400. The steep part ends at o = 1400, where the slope
  // becomes 0.5 + 0.65.
  const float o = e - 700.0f;
  float m = 200.0f + 0.5f * o;
  if (o > 1000.0f) m += 3.0f * std::fmin(o - 1000.0f, 400.0f);
  if (o > 1400.0f) m += 0.65f * (o - 1400.0f);
  return m;
}

void constrain(CameraRecord& r) {
  float* d = r.desiredpos;
  switch (r.constraintmode) {
    case 1:
      // The clamp acts on the desired point, before smoothing; the smoothed eye is not clamped
      // again.
      for (int i = 0; i < 3; ++i) d[i] = clampf(d[i], r.boxmin[i], r.boxmax[i]);
      break;
    case 3:
      d[1] = std::fmax(d[1], standsminimum(d[0], d[2]));
      // A point this high is refused altogether: the eye's present position becomes the desired
      // one, rather than the height being cut to 6000.
      if (d[1] > 6000.0f) set3(d, r.currentpos[0], r.currentpos[1], r.currentpos[2]);
      break;
    case 5:
      d[0] = clampf(d[0], -1050.0f, 1050.0f);
      d[2] = clampf(d[2], -4600.0f, 1000.0f);
      break;
    case 6:
      // The eye rises by as much as it lies outside, so x = 2340 adds 300. When both axes are
      // outside, the side overshoot alone counts.
      if (std::fabs(d[0]) > 2040.0f)
        d[1] += std::fabs(d[0]) - 2040.0f;
      else if (std::fabs(d[2]) > 4800.0f)
        d[1] += std::fabs(d[2]) - 4800.0f;
      break;
    default: break;
  }
}

// ---- aim and limits (steps 5 and 6) ----

// Where the eye stands between the box ends along one axis, 0 for a box
// without width there.
float panfraction(float e, float lo, float hi) {
  const float width = hi - lo;
  return width != 0.0f ? (e - lo) / width : 0.0f;
}

void aim(CameraRecord& r) {
  const CameraParam* p = r.block.parm;
  // The eye is read from the block because CMUpdatePos has just moved it; currentpos still holds
  // the previous update's position until the copy back.
  const float e[3] = {p[CM_EYEX].current, p[CM_EYEY].current, p[CM_EYEZ].current};
  const float dx = r.targetpoint[0] - e[0], dy = r.targetpoint[1] - e[1], dz = r.targetpoint[2] - e[2];
  switch (r.aimmode) {
    case 1:
      r.desiredheading = CAMHeadingOf(dx, dz);
      r.desiredpitch = CAMPitchOf(dx, dy, dz);
      break;
    case 3:
    case 4: {
      const int axis = r.aimmode == 3 ? 0 : 2;
      r.desiredpitch = CAMPitchOf(dx, dy, dz);
      // The heading follows the eye's place in its box, not the target. In mode 7, with x from
      // -1750 to 1750 and range 0.4488, x = 1750 gives f = 1 and a heading 0.2244 above the
      // centre, x = 0 the centre itself.
      const float f = panfraction(e[axis], r.boxmin[axis], r.boxmax[axis]);
      r.desiredheading = r.headingcentre + r.headingrange * (f - 0.5f);
      break;
    }
    default: break;
  }
}

float limitangle(float angle, float centre, float range) {
  // One turn of correction brings the difference to the short way round, which is enough as long
  // as angle and centre lie less than three half turns apart.
  float delta = angle - centre;
  if (delta > kPi)
    delta -= kTwoPi;
  else if (delta < -kPi)
    delta += kTwoPi;
  // CAMMirror negates the heading range, so its sign must not matter here.
  const float r = std::fabs(range);
  if (delta > r) return centre + r;
  if (delta < -r) return centre - r;
  return angle;
}

}  // namespace

// Looking along +x gives -pi/2, which is the heading centre of the sideline modes, whose boxes lie
// at negative x.
float CAMHeadingOf(float dx, float dz) { return -std::atan2(dx, dz); }
float CAMPitchOf(float dx, float dy, float dz) { return std::atan2(dy, horizontallength(dx, dz)); }

void CAMSetMode(CameraRecord& record, int32_t mode) {
  // Cleared before the table search because the set-ups are written unmirrored; a caller that
  // wants the reversed view has to mirror the record again after this call.
  record.reversed = 0;
  for (const ModeSetup& s : kSetups) {
    if (s.mode == mode) {
      applysetup(record, s);
      return;
    }
  }
  switch (mode) {
    case 0: setfreeze(record); break;
    case 15:
    case 16: setpenalty(record, mode); break;
    case 17: setinteractive(record); break;
    default: break;  // 1, 11-14 and unknown modes: nothing else changes
  }
}

void CAMTargetPosition(float* out, CameraTargetId id) {
  static constexpr float kFixed[][3] = {
      {0, 2700, 0},                                        // 3 scoreboard
      {}, {}, {},                                          // 4-6 computed
      {2000, 300, -250}, {2000, 300, 250},                 // 7-8 penalty boxes
      {-4000, 0, -750}, {-4000, 0, 750},                   // 9-10 benches
      {}, {}, {}, {}, {},                                  // 11-15 centre, circles
      {1084, 0, 1135}, {-1084, 0, 1135}, {-1084, 0, -1135}, {1084, 0, -1135},  // 16-19 dots
      {0, 3000, -4000},                                    // 20 flag
      {0, 4300, 0},                                        // 21 decorations
  };
  if (id == CAMT_MULTI) return;  // several targets: the previous point stays
  // The default for every id not handled below, such as -1 or a player without a model.
  set3(out, 0.0f, 0.0f, 0.0f);
  if (id == CAMT_PUCK) {
    set3(out, scene.puckpos[0], scene.puckpos[1], scene.puckpos[2]);
  } else if (id == 1 || id == 2) {
    const ArenaPlaced& net = ARENANetPlaced(id - 1);
    set3(out, net.x, net.y, net.z);
  } else if (id == CAMT_USER) {
    const float* u = CAMUserPoint();
    set3(out, u[0], u[1], u[2]);
  } else if (id == 5) {
    // The ice-resurfacing machine is on the ice only between periods; until
    // it is built it never is, so its target is the origin.
  } else if (id >= 3 && id <= 21) {
    // The row number is id - 3, so the empty rows for 4-6 have to stay even though the branches
    // above catch those ids. The empty rows for 11-15 are zeros and give the origin.
    const float* f = kFixed[id - 3];
    set3(out, f[0], f[1], f[2]);
  } else if (id >= CAMT_MODEL0 && id <= CAMT_LAST) {
    // The model's camera point: its position until head points are drawn.
    if (const PlayerModel* m = PMModel(id - CAMT_MODEL0)) set3(out, m->position[0], m->position[1], m->position[2]);
  }
}

// Each step feeds the next: placement and constraint produce a desired eye, the spring moves the
// real one toward it, and the aim is taken from where that eye now stands. Aiming before the eye
// moved would leave the view a step behind its position.
void CAMUpdate(CameraRecord& r, int32_t ticks) {
  // 1. Target point.
  if (r.targetcount == 1) {
    CAMTargetPosition(r.targetpoint, r.targets[0]);
  } else if (r.targets[0] != CAMT_MULTI && r.targets[1] != CAMT_MULTI) {
    float a[3], b[3];
    CAMTargetPosition(a, r.targets[0]);
    CAMTargetPosition(b, r.targets[1]);
    for (int i = 0; i < 3; ++i) {
      r.targetpoint[i] = (a[i] + b[i]) * 0.5f;
      // Only a pair writes the direction; with one target it keeps its old value, and
      // placetwoplayer reads it.
      r.targetdir[i] = b[i] - a[i];
    }
  }  // a pair with target 6 keeps its last point and direction
  // 2-4. Placement, constraint, smoothing of the eye.
  place(r, ticks);
  constrain(r);
  CMUpdatePos(r.block, ticks, r.desiredpos, r.updatemode);
  // 5-7. Aim, limits, smoothing of the angles.
  aim(r);
  if (r.anglelimitmode == 1 || r.anglelimitmode == 3)
    r.desiredpitch = limitangle(r.desiredpitch, r.pitchcentre, r.pitchrange);
  if (r.anglelimitmode == 2 || r.anglelimitmode == 3)
    r.desiredheading = limitangle(r.desiredheading, r.headingcentre, r.headingrange);
  // The flag makes pitch and heading snap while the eye and field of view still follow the
  // record's own update mode.
  CMUpdateAngles(r.block, ticks, r.desiredpitch, r.desiredheading, camanglesnap != 0 ? CM_SNAP : r.updatemode);
  // 8. Field of view.
  if (r.fovlock == 3 || r.zoommode == 0) r.desiredfov = r.basefov;
  CMUpdateFov(r.block, ticks, r.desiredfov, r.updatemode);
  // 9. Copy back.
  const CameraParam* p = r.block.parm;
  // Done last because placement and the height refusal in constrain() read currentpos as the eye
  // of the previous update.
  set3(r.currentpos, p[CM_EYEX].current, p[CM_EYEY].current, p[CM_EYEZ].current);
  r.pitch = p[CM_PITCH].current;
  r.heading = p[CM_HEADING].current;
  r.roll = p[CM_ROLL].current;
  r.fov = p[CM_FOV].current;
}

void CAMMirror(CameraRecord& r) {
  r.offset[0] = -r.offset[0];
  r.offset[2] = -r.offset[2];
  // Half a turn, subtracted when the centre is already above pi to keep it small: -1.5708 becomes
  // 1.5708. Mirroring 0 twice gives 2 pi, the same direction, which limitangle's wrap allows for.
  r.headingcentre = r.headingcentre > kPi ? r.headingcentre - kPi : r.headingcentre + kPi;
  // At the mirrored eye the pan fraction f becomes 1 - f; the negated range cancels that, so the
  // heading differs from the unmirrored one by exactly the half turn.
  r.headingrange = -r.headingrange;
  for (int axis : {0, 2}) {
    // Negating swaps the ends, so they are exchanged to keep minimum below maximum: mode 7's z box
    // of -5500 to 640 becomes -640 to 5500. Heights are not mirrored.
    const float lo = r.boxmin[axis], hi = r.boxmax[axis];
    r.boxmin[axis] = -hi;
    r.boxmax[axis] = -lo;
  }
}
