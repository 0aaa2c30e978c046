// Frame drawing and presentation: the passes of every open view and the
// hand-over of the finished frame to the display manager.
#include "arena/framedraw.h"

#include <chrono>
#include <cstring>

#include "arena/arena.h"
#include "arena/camera_shots.h"
#include "arena/cameras.h"
#include "arena/present.h"
#include "arena/scene.h"
#include "arena/sceneparts.h"
#include "cmn/maths.h"
#include "cmn/random.h"
#include "cmn/timer.h"
#include "graphics/backend.h"
#include "graphics/display.h"
#include "graphics/dispmgr.h"
#include "graphics/fonts.h"
#include "graphics/overlays.h"
#include "graphics/palblend.h"
#include "graphics/view.h"
#include "graphics/windows.h"
#include "match/calltrace.h"
#include "platform/display.h"
#include "shell/dbug.h"

SceneCamera scenecamera;
int32_t scndrawframes = 0;
SCNPassTimes* scnpasstimes = nullptr;

int32_t SCNOverBoards = 0;
int32_t scoreboardshown = 0;
int32_t arenabackground = 1;
int32_t roofflag = 1;
int32_t arenashadefactor = 38010;
int32_t GraphicDetails[GD_COUNT] = {};

namespace {

// The pass being timed (-1 none) and the time its running stretch began.
int32_t currentpass = -1;
int64_t passmark = 0;
// Counts the records handed in: a scope opened under an earlier record
// leaves the new one alone.
uint32_t passepoch = 0;

int64_t steadyns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
SCNPassClock passclock = steadyns;
int64_t nowns() { return passclock(); }

// The running pass is charged up to NOW.
void chargepass(int64_t now) {
  if (currentpass >= 0) scnpasstimes->ns[currentpass] += now - passmark;
  passmark = now;
}

constexpr const char* kPassNames[SCNP_COUNT] = {"setup",   "ice",  "lines",      "crowd",    "boards",  "glass",
                                                "players", "puck", "scoreboard", "overlays", "present", "update"};

float mainheading = 0.0f;  // view 0's heading, for the control code
int32_t framespresented = 0;
SCNFrameObserver frameobserver = nullptr;

// The off-rink boxes beside the rink surface: x0 < x <= x1, z0 < z <= z1.
struct Box {
  float x0, x1, z0, z1;
};
constexpr Box kMinusZEnd = {-2040.0f, 2040.0f, -5800.0f, -4800.0f};
constexpr Box kPlusZEnd = {-2040.0f, 2040.0f, 4800.0f, 5800.0f};
// The -x boxes leave out the benches, the +x boxes the penalty boxes: the
// arena draws their occupants itself.
constexpr Box kMinusXSide[2] = {{-3040.0f, -2040.0f, -4800.0f, -1440.0f}, {-3040.0f, -2040.0f, 1440.0f, 4800.0f}};
constexpr Box kPlusXSide[2] = {{2040.0f, 3040.0f, -4800.0f, -480.0f}, {2040.0f, 3040.0f, 480.0f, 4800.0f}};

void drawobjectbox(const Box& b) { RMDrawObjectsInBox(1, b.x0, b.x1, b.z0, b.z1); }
void drawsides(const Box (&boxes)[2]) {
  drawobjectbox(boxes[0]);
  drawobjectbox(boxes[1]);
}

bool onrink(const PlayerModel* m) {
  return m != nullptr && m->position[0] > -kRinkHalfWidth && m->position[0] < kRinkHalfWidth;
}

// The camera matrix: rotation about y by the heading times rotation about x
// by the pitch. With row vectors it takes world offsets into camera space;
// its transpose takes camera directions back into the world.
void buildcamera(int32_t slot) {
  SceneCamera& c = scenecamera;
  CAMGetViewParams(slot, c.position, &c.pitch, &c.heading, &c.fifth, &c.fov);
  Matrix yaw, pitch, m, t;
  rotymatrixf(yaw, c.heading);
  rotxmatrixf(pitch, c.pitch);
  mulmatrix(yaw, pitch, m);
  transposematrix(m, t);
  std::memcpy(c.matrix, m.m, sizeof c.matrix);
  std::memcpy(c.transposed, t.m, sizeof c.transposed);
  if (slot == 0) mainheading = c.heading;
}

// The field of view the view projects with. A camera that its tick has just
// updated (idle, or running with a new mode waiting) projects with the
// smoothed field of view that update published, camcurrentfov; a held view,
// a blend (which mixes two records' fields of view) and a fixed shot project
// with the value the view was built from.
float projectionfov(int32_t slot) {
  const uint8_t state = CAMSlot(slot).shown.transitionstate;
  if (CAMShotPinned(slot) || (state != CAMS_IDLE && state != CAMS_SELECTED)) return scenecamera.fov;
  return camcurrentfov;
}

// The replay label of software replays: "J-BUG" in a colour of the engine
// generator at the centre of the screen.
void drawreplaylabel() {
  setfont(builtinfont());
  const uint32_t colour = random32() & 0xFFFFFFu;
  settextcolour(dmpaletteindex(colour), 0);
  printat("J-BUG", scene.params[RMP_DISPLAYW] / 2, scene.params[RMP_DISPLAYH] / 2);
}

// Depth keys of every object, the draw order sorted by descending key.
void sortobjects() {
  int32_t order[RM_MAXOBJECTS];
  for (int32_t i = 0; i < scene.count; ++i) {
    SceneObject* o = scene.draworder[i];
    order[i] = static_cast<int32_t>(o - scene.objects);
    scene.keys[i] = o->depth != nullptr ? o->depth(o->user) : 0;
  }
  shellsort(scene.count, scene.keys, order);
  for (int32_t i = 0; i < scene.count; ++i) scene.draworder[i] = &scene.objects[order[i]];
}

void drawview(int32_t slot, int32_t elapsed) {
  const SceneView& v = scene.views[slot];
  SCNPassScope setup(SCNP_SETUP);
  // 1-2. The camera.
  CAMTick(slot, elapsed);
  CAMGetView(slot);
  buildcamera(slot);
  const float cx = scenecamera.position[0], cy = scenecamera.position[1], cz = scenecamera.position[2];
  // 3. The window; extra views keep a 2-pixel frame.
  DMSelectWindow(v.window);
  const DMWindow& dm = displaymanager.slots[v.window];
  scenecamera.fov = projectionfov(slot);
  setviewfov(scenecamera.fov, 2 * view.halfwidth, 2 * view.halfheight);
  if (v.flags & RMV_BORDERED) setcliprect(2, 2, dm.visiblewidth - 2, dm.visibleheight - 2);
  // The shadow templates were turned by the last view's camera.
  RINKResetShadows();
  // 4. The replay label.
  if (scene.replaylabel && active3d == nullptr) drawreplaylabel();
  // 5. Clip bounds and the projection's camera.
  ARENATakeClipBounds();
  setcamerapos(scenecamera.position);
  setcameramatrix(scenecamera.matrix);
  // 6-7. Arena models, level of detail, the sort.
  ARENAProjectModels();
  PMSetLODDistances();
  sortobjects();
  // 8-10. Background and ice; shadows without depth.
  {
    SCNPassScope ice(SCNP_ICE);
    ARENADrawBackground();
  }
  if (active3d != nullptr) hwops.hwsetstate(HWSTATE_DEPTH, 0);
  if (active3d == nullptr) ARENASetRemap();
  {
    SCNPassScope puck(SCNP_PUCK);
    ARENADrawPuckShadow();
  }
  {
    SCNPassScope players(SCNP_PLAYERS);
    for (int32_t n = 0; n < kPlayerModels; ++n) {
      PlayerModel* m = PMModel(n);
      if (onrink(m)) PMDrawShadow(m);
    }
  }
  if (active3d != nullptr) hwops.hwsetstate(HWSTATE_DEPTH, 1);
  // 11-12. Crowd; the off-rink boxes beyond the rink from the camera.
  {
    SCNPassScope crowd(SCNP_CROWD);
    ARENADrawCrowd();
  }
  if (SCNOverBoards) {
    SCNPassScope players(SCNP_PLAYERS);
    if (cz > -kRinkHalfLength) drawobjectbox(kMinusZEnd);
    if (cz < kRinkHalfLength) drawobjectbox(kPlusZEnd);
    if (cx > -kRinkHalfWidth) drawsides(kMinusXSide);
    if (cx < kRinkHalfWidth) drawsides(kPlusXSide);
  }
  // 13-15. The far side; a low camera sees the scoreboard behind the rink.
  {
    SCNPassScope boards(SCNP_BOARDS);
    ARENADrawFarSide();
  }
  if (scoreboardshown && cy < kScoreboardHeight) {
    SCNPassScope scoreboard(SCNP_SCOREBOARD);
    SBDraw();
  }
  DBFrameHook();
  CAMIndicatorDraw();
  // 16-17. The rink's objects, the near side.
  {
    SCNPassScope players(SCNP_PLAYERS);
    RMDrawObjectsInBox(1, -kRinkHalfWidth, kRinkHalfWidth, -kRinkHalfLength, kRinkHalfLength);
  }
  {
    SCNPassScope boards(SCNP_BOARDS);
    ARENADrawNearSide();
  }
  // 18. The off-rink boxes on the camera's side.
  if (SCNOverBoards) {
    SCNPassScope players(SCNP_PLAYERS);
    if (cz < -kRinkHalfLength) drawobjectbox(kMinusZEnd);
    else if (cz > kRinkHalfLength) drawobjectbox(kPlusZEnd);
    if (cx < -kRinkHalfWidth) drawsides(kMinusXSide);
    else if (cx > kRinkHalfWidth) drawsides(kPlusXSide);
  }
  // 19-21. Name plate, arrows or the extra view's overlay.
  if (active3d != nullptr) hwops.hwsetstate(HWSTATE_CULL, 1);
  {
    SCNPassScope overlays(SCNP_OVERLAYS);
    PMDrawNamePlate();
    if (slot == 0) {
      for (int32_t n = 0; n < kPlayerModels; ++n) {
        PlayerModel* m = PMModel(n);
        if (onrink(m)) PMDrawOffscreenArrow(m);
      }
    } else if (dm.window != nullptr) {
      DMUpdateOverlay(dm.window->pixelbase);
    }
  }
  // 22. A high camera sees the scoreboard over the rink.
  if (scoreboardshown && cy >= kScoreboardHeight) {
    SCNPassScope scoreboard(SCNP_SCOREBOARD);
    SBDraw();
  }
  resetcliprect();
  releasewindow();
}

}  // namespace

int32_t SCNElapsed(int32_t now, int32_t last) {
  if (last == -1) return 1;
  const int32_t elapsed = tickdiff(now, last);
  return elapsed < 0 ? 0 : elapsed;
}

void SCNFrameHook() {}

void SCNDrawFrame(int32_t now) {
  CallTrace("SCNDrawFrame");
  if (!scndrawframes || !scene.up || !plat::display_scene_frames()) return;
  const int32_t elapsed = SCNElapsed(now, scene.lastframe);
  scene.lastframe = now;
  {
    SCNPassScope update(SCNP_UPDATE);
    ARENAFrameUpdate(now);
    PARTUpdate(now);
  }
  if (active3d != nullptr) {
    hwops.hwselectbuffer(2);
    hwops.hwclearbuffer();
  }
  for (int32_t slot = 0; slot < RM_VIEWS; ++slot) {
    if (scene.views[slot].flags == 0) continue;
    if (displaymanager.slots == nullptr || scene.views[slot].window < 0 ||
        scene.views[slot].window >= displaymanager.slotcount)
      continue;
    drawview(slot, elapsed);
    if (active3d != nullptr) break;  // a back end draws the first open view only
  }
  PAFadeUpdate();
}

void SCNPresentFrame() {
  CallTrace("SCNPresentFrame");
  ++framespresented;
  const bool drawn = scndrawframes && scene.up && scene.views[0].flags != 0 && plat::display_scene_frames();
  // Without a display the frame stays in the view window, where the runner
  // and the tests read it.
  if (drawn && displayrecord.directdraw != nullptr) {
    SCNPassScope present(SCNP_PRESENT);
    DMPresent();
  }
  if (drawn && frameobserver != nullptr) frameobserver(framespresented);
  // A headless display has no refresh to wait for: let the time of one
  // timer tick pass instead, so that a frame loop on the stepped clock moves
  // on.
  timeridle();
}

int32_t SCNFramesPresented() { return framespresented; }

float CAMGetHeading() { return mainheading; }
void CAMSetHeading(float radians) { mainheading = radians; }

void SCNSetFrameObserver(SCNFrameObserver observer) { frameobserver = observer; }

const char* SCNPassName(int32_t pass) { return pass >= 0 && pass < SCNP_COUNT ? kPassNames[pass] : "?"; }

void SCNSetPassTimes(SCNPassTimes* times) {
  scnpasstimes = times;
  currentpass = -1;
  ++passepoch;
}

void SCNSetPassClock(SCNPassClock clock) { passclock = clock != nullptr ? clock : steadyns; }

void SCNPassScope::enter(int32_t pass) {
  if (pass < 0 || pass >= SCNP_COUNT) return;
  chargepass(nowns());
  previous_ = currentpass;
  currentpass = pass;
  ++scnpasstimes->entered[pass];
  epoch_ = passepoch;
  active_ = true;
}

void SCNPassScope::leave() {
  if (scnpasstimes == nullptr || epoch_ != passepoch) return;
  chargepass(nowns());
  currentpass = previous_;
}

void SCNResetState() {
  frameobserver = nullptr;
  SCNSetPassTimes(nullptr);
  SCNSetPassClock(nullptr);
  scenecamera = SceneCamera{};
  mainheading = 0.0f;
  framespresented = 0;
  scndrawframes = 0;
  SCNOverBoards = 0;
  scoreboardshown = 0;
  arenabackground = 1;
  roofflag = 1;
  arenashadefactor = 38010;
  for (int32_t& d : GraphicDetails) d = 0;
}
