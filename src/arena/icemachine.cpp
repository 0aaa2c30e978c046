// The ice-resurfacing machine: loading it and its track, steering it along
// the segments one way round, and drawing it with its turning roller.
#include "arena/icemachine.h"

#include <algorithm>
#include <cstring>

#include "arena/doors.h"
#include "arena/pmodel.h"
#include "arena/present.h"
#include "arena/scene.h"
#include "cmn/archive.h"
#include "cmn/maths.h"
#include "cmn/memory.h"
#include "cmn/random.h"
#include "cmn/timer.h"
#include "graphics/backend.h"
#include "graphics/palmanager.h"
#include "graphics/shapes.h"
#include "graphics/texpage.h"
#include "graphics/view.h"
#include "shell/resfile.h"

// Loads the machine and its track, drives it from segment to segment and draws it, all through
// this one state. ICEMInit opens the gate, loads the content and registers the instance as a scene
// object with ICEMDepth and ICEMDraw as its callbacks. ICEMUpdate then turns and moves it towards
// the end of the current segment, and does nothing unless a load has succeeded. ICEMFree takes
// everything down and shuts the gate. The arena page has to be set before ICEMInit, which puts the
// machine's pictures on it.
IceMachineState icemachine;

namespace {

// Size of the face list ICEMDraw sorts on the stack; faces of the part beyond this count are not
// drawn.
constexpr int32_t kSortMax = 1000;

// Also clears up after a load that stopped halfway. The scene object goes first because it holds
// the instance pointer, and the instance goes before the model it was made from. The arena page is
// carried over the reset, so a later ICEMInit can use it again.
void unload() {
  IceMachineState& m = icemachine;
  if (m.object != RM_NOOBJECT) RMRemoveObject(m.object);
  oripurge(m.track);
  if (m.instance != nullptr) orifreeinstance(m.instance);
  oripurge(m.model);
  if (m.shapes != nullptr) freeblock(m.shapes);
  const int32_t page = m.arenapage;
  m = IceMachineState{};
  m.arenapage = page;
}

// The segments of the track's "frospath": listed faces, or a face range.
bool readtrack() {
  IceMachineState& m = icemachine;
  const int32_t part = orifindpart(m.track, "frospath");
  if (part < 0) return false;
  int32_t count = 0, first = 0;
  const int32_t* list = nullptr;
  origetpartpoints(m.track, part, &count, &list);
  // Without a list the part is a run of faces, numbered from first upwards.
  if (list == nullptr) origetpartrange(m.track, part, &count, &first);
  // The upper limit is the size of the starts and ends arrays.
  if (count < ICEM_MINSEGMENTS || count > ICEM_MAXSEGMENTS) return false;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t f = list != nullptr ? list[i] : first + i;
    if (f < 0 || f >= m.track->facecount) return false;
    OriFace* face = origetface(m.track, f);
    if (facevertexcount(face->flags) < 2) return false;
    const int32_t* v = orifacevertices(m.track, face);
    for (int32_t k = 0; k < 2; ++k) {
      if (v[k] < 0 || v[k] >= m.track->totalpoints) return false;
      const float* p = origetpoint(m.track, v[k]);
      float* out = k == 0 ? m.starts[i] : m.ends[i];
      // The path is flat: the point's x and z are kept and its height is dropped.
      out[0] = p[0];
      out[1] = p[2];
    }
  }
  m.segments = count;
  return true;
}

// Passes the heading and position to the instance and moves the camera point along above it. The
// instance must exist.
void place() {
  IceMachineState& m = icemachine;
  Matrix r{};
  rotymatrix(r, m.heading);
  orisetinstancematrix(m.instance, r.m);
  const float at[3] = {m.position[0], 0.0f, m.position[2]};
  orisetinstancepos(m.instance, at);
  m.camerapoint[0] = m.position[0];
  m.camerapoint[1] = ICEM_CAMERAHEIGHT;
  m.camerapoint[2] = m.position[2];
}

// The machine steers for a segment's end; the stored starts serve only to place it on segment 0.
void settarget(int32_t segment) {
  IceMachineState& m = icemachine;
  m.segment = segment;
  m.target[0] = m.ends[segment][0];
  m.target[1] = 0.0f;
  m.target[2] = m.ends[segment][1];
}

// Left squared, since the results are only compared with each other.
float distance2(const IceMachineState& m) {
  const float dx = m.target[0] - m.position[0], dz = m.target[2] - m.position[2];
  return dx * dx + dz * dz;
}

// No overshoot: the target bounds the position on the side it lies, by the
// quadrant of the heading.
void clamp(IceMachineState& m) {
  // At heading 0x2000, for example, x and z both grow, so each is held to at most the target's:
  // with the target at (100, 200), a step to (103, 150) becomes (100, 150).
  const int32_t h = m.heading;
  float& x = m.position[0];
  float& z = m.position[2];
  const float tx = m.target[0], tz = m.target[2];
  if (h > 0x3FFF) {
    x = std::min(x, tx);
    z = std::max(z, tz);
  } else if (h >= 0) {
    x = std::min(x, tx);
    z = std::min(z, tz);
  } else if (h >= -0x3FFF) {
    x = std::max(x, tx);
    z = std::min(z, tz);
  } else {
    x = std::max(x, tx);
    z = std::max(z, tz);
  }
}

}  // namespace

void ICEMResetState() {
  unload();
  // unload keeps the arena page, so this second reset is what clears it to -1.
  icemachine = IceMachineState{};
}

void ICEMSetArenaPage(int32_t page) { icemachine.arenapage = page; }

int32_t ICEMHeadingTo(float x, float z, float tx, float tz) {
  // The coordinates are cut to whole units before the angle is taken. Turning only ever adds to
  // the heading, so a half turn must lie above the current heading; as -0x8000 it would lie below,
  // and ICEMUpdate would jump to it at once.
  const int32_t h = -fixatan2(static_cast<int32_t>(x - tx), static_cast<int32_t>(tz - z));
  return h == -0x8000 ? 0x8000 : h;
}

void ICEMInit(int32_t now) {
  IceMachineState& m = icemachine;
  if (m.active) return;
  m.backend = active3d != nullptr ? 1 : 0;
  // The gate is opened before loading starts, so the failure path below has to shut it again.
  for (int32_t d : ICEM_GATEDOORS) ARENASetDoor(d, 1);
  RFSetBigByNameChecked("arena.viv");
  PASelectRange(scene.renderrange);
  if (m.arenapage >= 0) TXPSelectPage(m.arenapage);
  // One name serves both the model and its shape file, so the two always belong together.
  const char* name = (random32() & 1) ? "frostel" : "frostel2";
  m.model = oriload(name, MEM_VMM);
  m.shapes = loadshapefile(name, MEM_VMM);
  if (m.shapes != nullptr) {
    if (m.backend) {
      TXPAddImage(m.shapes);
    } else {
      PAAddBank(m.shapes);
    }
  }
  servicesystemtasks(0);
  if (m.model != nullptr) {
    m.instance = orinewinstance(m.model, MEM_VMM, m.backend ? ORI_HARDLIST : ORI_SOFTLIST);
  }
  m.track = oriload("frotrack", MEM_VMM);
  // The loads by name above depend on the archive being selected; this deselects it on success and
  // failure alike.
  setbigfile(nullptr);
  // Without the model, its pictures or a track it can lap, there is no
  // machine: the gate stays shut.
  if (m.instance == nullptr || m.shapes == nullptr || m.track == nullptr || !readtrack()) {
    unload();
    for (int32_t d : ICEM_GATEDOORS) ARENASetDoor(d, 0);
    return;
  }
  oriresetmaterialcolours(m.instance);
  orisetdefaultmaterialtextures(m.instance, m.shapes);
  m.stuff = orifindpart(m.model, "stuff");
  m.shadow = orifindpart(m.model, "shadow");
  // The list is not a copy to be freed: unload merely drops the pointer.
  origetpartpoints(m.model, m.stuff, &m.stuffcount, &m.stufflist);
  m.roller = orifindmaterial(m.model, "TR00");
  uint8_t* tr00 = findshape(m.shapes, "TR00");
  const char* tags[ICEM_ROLLERS] = {"TR01", "TR02", "TR03"};
  for (int32_t i = 0; i < ICEM_ROLLERS; ++i) {
    m.rollers[i] = findshape(m.shapes, tags[i]);
    // On the page each picture takes the roller's place in turn.
    if (m.backend && m.rollers[i] != nullptr && tr00 != nullptr)
      setshapeposition(m.rollers[i], shapeposx(tr00), shapeposy(tr00));
  }
  m.instance->options |= OPT_NEARTEST;
  m.object = RMAddObject("frostel", nullptr, ICEMDepth, ICEMDraw, RMT_EFFECT, m.instance);
  // Segment 0: from its start towards its end.
  m.position[0] = m.starts[0][0];
  m.position[2] = m.starts[0][1];
  settarget(0);
  // Both headings start equal, so the machine sets off already facing its first target.
  m.heading = m.targetheading = ICEMHeadingTo(m.position[0], m.position[2], m.target[0], m.target[2]);
  place();
  m.lasttime = now;
  // Set last, so a load that failed leaves ICEMUpdate and ICEMFree with nothing to do.
  m.active = 1;
}

void ICEMFree() {
  if (!icemachine.active) return;
  // Read before unload, which resets the whole state.
  const int32_t backend = icemachine.backend;
  unload();
  // The machine's pictures were drawn over the arena's page: the players'
  // reflection picture goes back on it.
  if (backend) PMAddRefTexture();
  for (int32_t d : ICEM_GATEDOORS) ARENASetDoor(d, 0);
}

void ICEMUpdate(int32_t now) {
  IceMachineState& m = icemachine;
  if (!m.active) return;
  // 1. At the target: the next segment; the laps repeat from segment 2.
  if (m.position[0] == m.target[0] && m.position[2] == m.target[2]) {
    int32_t next = m.segment + 1;
    // With 6 segments the order is 0, 1, 2, 3, 4, then 2 again.
    if (next >= m.segments - 1) next = ICEM_LAPSTART;
    settarget(next);
    m.targetheading = ICEMHeadingTo(m.position[0], m.position[2], m.target[0], m.target[2]);
  }
  const int32_t ticks = now - m.lasttime;
  // 2. Turning, one way only.
  if (m.heading != m.targetheading) {
    // The product is widened because it would pass 32 bits from 32768 ticks on. Ten ticks turn it
    // by 655360 / 720, cut to 910.
    m.heading += static_cast<int32_t>(static_cast<int64_t>(ticks) * 65536 / ICEM_TURNTICKS);
    // Both values drop by a full turn together. With the target at 0x8000, a heading of 0x80F0
    // becomes -0x7F10 and the target -0x8000; the next test then stops the heading exactly there.
    if (m.heading > 0x7FFF) {
      m.heading -= 0x10000;
      m.targetheading -= 0x10000;
    }
    if (m.heading > m.targetheading) m.heading = m.targetheading;
  }
  Matrix r{};
  rotymatrix(r, m.heading);
  orisetinstancematrix(m.instance, r.m);
  // 3. Moving.
  const float d = ICEM_SPEED * static_cast<float>(std::max(ticks, ICEM_MINTICKS));
  m.lasttime = now;
  const float forward[3] = {0.0f, 0.0f, d};
  float step[3];
  matrixapplyf(forward, r.m, step);
  const float before = distance2(m);
  m.position[0] += step[0];
  m.position[2] += step[2];
  // 4. No overshoot. A turn can leave it clamped beside a target it would
  // never reach exactly: a step that brings it no nearer takes the target.
  clamp(m);
  if (distance2(m) >= before) {
    m.position[0] = m.target[0];
    m.position[2] = m.target[2];
    ++m.snaps;
  }
  place();
}

// Transform, projection and face sorting run in that order, each using the one before. ICEMDraw
// does none of the first two itself, so it relies on this having run. OPT_NEARTEST is decided
// afresh on each call, replacing the value ICEMInit set.
int32_t ICEMDepth(void* user) {
  auto* instance = static_cast<OriInstance*>(user);
  instancetransform(instance);
  if (instanceproject(instance) & 1) {
    instance->options |= OPT_NEARTEST;
  } else {
    instance->options &= ~OPT_NEARTEST;
  }
  orisortallfaces(instance);
  return instance->depth;
}

void ICEMDraw(void* user) {
  IceMachineState& m = icemachine;
  auto* instance = static_cast<OriInstance*>(user);
  // The roller moves on one picture per draw, whatever time has passed.
  m.nextroller = (m.nextroller + 1) % ICEM_ROLLERS;
  uint8_t* picture = m.rollers[m.nextroller];
  if (m.backend) {
    if (m.arenapage >= 0) {
      TXPSelectPage(m.arenapage);
      // The picture is copied to the place of "TR00" on the page, so the material shows it without
      // being changed.
      if (picture != nullptr) TXPCopyShape(picture);
      TXPBindPage(m.arenapage);
    }
    drawinstance(instance);
    return;
  }
  if (m.roller >= 0 && picture != nullptr) orisetmaterialshape(instance, m.roller, picture);
  // The shadow is drawn first so that the machine covers it.
  if (m.shadow >= 0) drawinstancepart(instance, m.shadow);
  if (m.stufflist != nullptr && m.stuffcount > 0) {
    int32_t faces[kSortMax];
    const int32_t n = std::min(m.stuffcount, kSortMax);
    // Sorting reorders the list, so it works on a copy and leaves the model's own list as it was.
    std::memcpy(faces, m.stufflist, static_cast<size_t>(n) * sizeof(int32_t));
    orisortfaces(instance, n, faces);
    drawinstancefaces(instance, n, faces);
  } else if (m.stuff >= 0) {
    drawinstancepart(instance, m.stuff);
  }
}

// ICEMUpdate must be given times from this same clock, as it subtracts the start time from them.
void ARENAResurfacerStart() { ICEMInit(getticks()); }
void ARENAResurfacerFree() { ICEMFree(); }
