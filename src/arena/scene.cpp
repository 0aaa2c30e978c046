// The 3-D scene manager: the scene table, the view slots, the parameter
// block, the view mode, and the set-up and tear-down of a match's 3-D
// presentation.
#include "arena/scene.h"
#include "arena/scenefiles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "arena/arena.h"
#include "arena/sceneparts.h"
#include "arena/scoreboard.h"
#include "cmn/maths.h"
#include "shell/resfile.h"
#include "cmn/memory.h"
#include "cmn/archive.h"
#include "cmn/monomem.h"
#include "cmn/timer.h"
#include "cmn/wholefile.h"
#include "frontend/frontend.h"
#include "graphics/backend.h"
#include "graphics/display.h"
#include "graphics/dispmgr.h"
#include "graphics/fonts.h"
#include "graphics/hwclip.h"
#include "graphics/overlays.h"
#include "graphics/palette.h"
#include "graphics/palmanager.h"
#include "graphics/primitives.h"
#include "graphics/texpage.h"
#include "graphics/view.h"
#include "graphics/windows.h"
#include "match/calltrace.h"
#include "match/gameflow.h"
#include "shell/config.h"
#include "shell/gamemain.h"

SceneState scene;

namespace {

int32_t scenetemplate[RM_PARAMWORDS] = {640, 480, 640, 480, 0, 0, 640, 480, 0, 0, 4, 13, 1, 2, -1, -1, 4, 1, 0};

// Ids count for the whole run, so an id once given never names another
// object, not even in a later match.
int32_t nextid = 0;

// The display message that releases and restores the display mode.
constexpr uint32_t kDisplayModeMessage = 1125;
constexpr int32_t kReleaseDisplay = -2;

// One turn of the system tasks, so that the window, the sound and the loaders
// keep running while the scene loads (on the call trace as a step).
void tasks() {
  CallTrace("tasks");
  servicesystemtasks(0);
}

void resetdraworder() {
  for (int32_t i = 0; i < scene.count; ++i) scene.draworder[i] = &scene.objects[i];
  for (int32_t i = scene.count; i < RM_MAXOBJECTS; ++i) scene.draworder[i] = nullptr;
}

void emptytable() {
  for (SceneObject& o : scene.objects) o = SceneObject{};
  scene.count = 0;
  resetdraworder();
  for (int32_t& k : scene.keys) k = 0;
}

void emptyviews() {
  for (SceneView& v : scene.views) v = SceneView{};
  scene.extraviews = 0;
}

// The accelerator settings around detection: software is recorded before
// it, so that a crash inside it leaves software chosen for the next start,
// and the started device after it.
int32_t startingdevice = 0;
void beforedetect() { MAINSet3DOff(); }
void afterdetect() {
  MAINSet3DOn();
  if (gSettings.accelerator_3d != startingdevice) {
    gSettings.accelerator_3d = startingdevice;
    MAINSaveSettings();
  }
}

// The detail switches from the settings; a back end draws everything.
void copydetails() {
  const Settings& g = gSettings;
  const int32_t all = active3d != nullptr ? 1 : 0;
  auto on = [all](int32_t v) { return all | (v & 1); };
  GraphicDetails[0] = 0;
  GraphicDetails[GD_ICETEXTURE] = on(g.ice_texture);
  GraphicDetails[GD_ICELOGOS] = on(g.ice_logos);
  GraphicDetails[GD_CROWD] = on(g.crowd_gfx);
  GraphicDetails[GD_CROWD2] = on(g.crowd_gfx);
  GraphicDetails[GD_BOARDADS] = on(g.board_ads);
  GraphicDetails[GD_GLASS] = on(g.glass);
  GraphicDetails[GD_NAMES] = on(g.names);
  GraphicDetails[GD_BENCHES] = on(g.benches);
  GraphicDetails[GD_REFLECTIONS] = on(g.reflections);
  GraphicDetails[GD_CENTRECIRCLE] = 1;
  GraphicDetails[GD_PLAYERDETAIL] = on(g.player_detail);
}

bool displayopen() { return displayrecord.directdraw != nullptr; }

// The files inside the archives that the set-up found missing or refused,
// each reported once by archive and name ("ARENA.VIV: ice.ori not found");
// the set-up goes on without them and what they would have given is not
// drawn.
std::vector<std::string> fileproblems;
std::mutex fileproblemsmutex;

void notefileproblem(const char* archive, const char* name, const char* problem) {
  std::string text = *archive != 0 ? std::string(archive) + ": " : std::string();
  text += std::string(name) + " " + problem;
  const std::lock_guard lock(fileproblemsmutex);
  for (const std::string& seen : fileproblems)
    if (seen == text) return;
  monoprint("RMInit3DScene: %s\n", text.c_str());
  fileproblems.push_back(std::move(text));
}

// The scene's loads are watched from the start of the set-up to its end.
struct FileWatch {
  FileWatch() {
    const std::lock_guard lock(fileproblemsmutex);
    fileproblems.clear();
    setloadproblemwatcher(notefileproblem);
  }
  ~FileWatch() { setloadproblemwatcher(nullptr); }
  FileWatch(const FileWatch&) = delete;
  FileWatch& operator=(const FileWatch&) = delete;
};

}  // namespace

const int32_t* RMSceneTemplate() { return scenetemplate; }

void RMSetSceneWord(int32_t device) { scenetemplate[RMP_DEVICE] = device; }

int32_t RMAddObject(const char* name, const float* position, SceneDepthFunc depth, SceneDrawFunc draw,
                    int32_t type, void* user) {
  if (scene.count >= RM_MAXOBJECTS) {
    monoprint("RMAddObject: too many!\n");
    return RM_NOOBJECT;
  }
  SceneObject& o = scene.objects[scene.count];
  o = SceneObject{};
  if (name != nullptr) std::strncpy(o.name, name, sizeof o.name);
  o.id = nextid++;
  o.type = type;
  o.position = position;
  o.depth = depth;
  o.draw = draw;
  o.user = user;
  scene.draworder[scene.count] = &o;
  scene.keys[scene.count] = 0;
  ++scene.count;
  return o.id;
}

void RMRemoveObject(int32_t id) {
  int32_t at = -1;
  for (int32_t i = 0; i < scene.count; ++i) {
    if (scene.objects[i].id == id) {
      at = i;
      break;
    }
  }
  if (at < 0 || id == RM_NOOBJECT) {
    monoprint("RMRemoveObject: object does not exist\n");
    return;
  }
  for (int32_t i = at; i + 1 < scene.count; ++i) scene.objects[i] = scene.objects[i + 1];
  --scene.count;
  scene.objects[scene.count] = SceneObject{};
  resetdraworder();
}

SceneObject* RMFindObject(int32_t id) {
  for (int32_t i = 0; i < scene.count; ++i)
    if (scene.objects[i].id == id) return &scene.objects[i];
  return nullptr;
}

void RMStartBackEnd(int32_t device) {
  if (device == BACKEND_GLIDE) {
    unsetenv("FX_GLIDE_SHAMELESS_PLUG");
    setenv("FX_GLIDE_NO_SPLASH", "1", 1);
    setenv("SST_RGAMMA", "1.0", 1);
    setenv("SST_GGAMMA", "1.0", 1);
    setenv("SST_BGAMMA", "1.0", 1);
    setenv("SST_GAMMA", "1.0", 1);
    setenv("SST_VIDEO_24BPP", "", 0);  // an existing value is kept
  }
  if (gSettings.rush != 0) {
    // A card sharing the desktop display: give the display back while the
    // card runs; the tear-down restores the mode saved here.
    scene.savedmode = displayrecord.modeindex;
    if (displayopen()) senddisplaymsg(kDisplayModeMessage, kReleaseDisplay);
  }
  startingdevice = device;
  start3dbackend(device, BackEndDetectHooks{beforedetect, afterdetect});
}

bool RMCheckSceneFiles(std::string& why) {
  static constexpr const char* kFiles[] = {"ARENA.VIV", "PLYRCOMN.VIV", "AICONS.VIV", "MASKS.VIV"};
  why.clear();
  for (const char* name : kFiles) {
    const char* path = RFSetBigByNameChecked(name);
    uint8_t* directory = path != nullptr ? loadbigdirectory0(path, MEM_VMM) : nullptr;
    setbigfile(nullptr);
    if (directory != nullptr) {
      freeblock(directory);
      continue;
    }
    const std::string problem = std::string(name) + (path == nullptr ? " not found" : " is not an archive this game reads");
    monoprint("RMInit3DScene: %s\n", problem.c_str());
    if (why.empty()) why = problem;
  }
  return why.empty();
}

void RMInit3DScene(const int32_t* params) {
  const FileWatch watch;
  // 1. The block, the reciprocal tables, the near plane.
  std::memcpy(scene.params, params != nullptr ? params : scenetemplate, sizeof scene.params);
  const int32_t* w = scene.params;
  initrecip4();
  setnearz(100.0f);
  // Missing or refused archives are reported by name; what they would
  // have given is left out of the scene.
  std::string problem;
  RMCheckSceneFiles(problem);
  // 2. The back end.
  if (w[RMP_DEVICE] != 0) RMStartBackEnd(w[RMP_DEVICE]);
  else active3d = nullptr;
  copydetails();
  // 3. Texture pages, the display manager, the back ends' clip viewport.
  TXPReset(active3d);
  DMInit(RM_VIEWS, active3d != nullptr, screenpages > 1 ? 1 : 0, 0x300);
  setclipviewport(640.0f, 480.0f, 1.0f, 0.00005f);
  // 4. Nothing entered, no view open.
  emptytable();
  emptyviews();
  scene.up = 1;
  MUShowProgress(5);
  tasks();
  // 5. Palette ranges.
  PAInit();
  scene.renderrange = PADefineRange("render", 0, 231);
  scene.icerange = PADefineRange("ice", 232, 239);
  scene.marksrange = PADefineRange("marks", 240, 251);
  MUShowProgress(15);
  // 6. The arena, its flag, the puck sprite.
  ARENALoad(w[RMP_ARENA], w[RMP_ARENAVALUE]);
  SBLoadFlag(30);
  ARENAFlareOn();
  MUShowProgress(35);
  tasks();
  // 7. Text colours; the arena's clip bounds.
  settextcolour(rgbtopixel(0xFFFFFFFFu), rgbtopixel(0xFF000000u));
  ARENATakeClipBounds();
  MUShowProgress(50);
  tasks();
  // 8. Player models and the goalie masks.
  InitPlayers(w[RMP_MODELS], w[RMP_UNIFORM0], w[RMP_UNIFORM1]);
  tasks();
  MUShowProgress(65);
  for (int32_t side = 0; side < 2; ++side) {
    if (w[RMP_MASK0 + side] < 0) continue;
    PMLoadMask(side, w[RMP_MASK0 + side]);
    tasks();
  }
  // 9. One object per model.
  const int32_t models = w[RMP_MODELS] < 0 ? 0 : (w[RMP_MODELS] > kPlayerModels ? kPlayerModels : w[RMP_MODELS]);
  for (int32_t n = 0; n < models; ++n) {
    PlayerModel* m = PMModel(n);
    RMAddObject("player", PMPosition(m), PMTransform, PMDraw, RMT_PLAYER, m);
  }
  // 10. The puck.
  const float start[3] = {0.0f, 0.0f, 2000.0f};
  ARENASetPuckTrack(start, start);
  RMAddObject("puck", ARENAPuckPosition(), ARENAPuckDepth, ARENAPuckDraw, RMT_PUCK, nullptr);
  MUShowProgress(80);
  tasks();
  // 11. Colours and texture pages.
  if (active3d != nullptr) GFLoadFlagPalette();
  TXPUploadAll();
  PMSetFace(PMModel(12), 1037);
  PMResetMaterials();
  ARENAFinishColours();
  MUShowProgress(90);
  // 12. Indicator icons and cameras, each camera following the puck copy.
  AICLoad();
  CAMInit();
  for (int32_t slot = 0; slot < RM_VIEWS; ++slot) {
    CAMSelect(slot, 2);
    CAMSetParam(12, scene.puckpos);
    CAMTransition(2, 0);
  }
  // 13. Particles; the overlay texture pages.
  PARTLoad();
  DMAllocTexturePages();
  tasks();
  MUShowProgress(95);
  // 14. The next frame counts as one tick.
  scene.lastframe = -1;
  scene.extraviews = 0;
  // Drawn until the game flow and the cut runner drive them; the
  // scoreboard whenever the arena has one.
  roofflag = 1;
  arenabackground = 1;
  scoreboardshown = scoreboard.loaded;
}

void RMOpenMainView() {
  const int32_t* w = scene.params;
  // The display changes only where there is one: a headless match without
  // frames sets the scene up and shows nothing.
  if (displayopen()) {
    DMsetdisplay(w[RMP_DISPLAYW], w[RMP_DISPLAYH]);
    if (active3d == nullptr && setfrontpage()) {
      clearwindow(0);
      releasewindow();
    }
  }
  uint8_t palette[768];
  PAGatherMask(0xFFFFFFFFu, palette);
  setpalette(0, 256, palette);
  PAUploadMask(3);
  const int32_t slot = DMCreateWindow(w[RMP_VIEWW], w[RMP_VIEWH], 0x300);
  if (slot < 0) return;
  scene.views[0] = SceneView{slot, RMV_USED};
  if (active3d != nullptr) return;
  DMMoveWindow(slot, w[RMP_VIEWX], w[RMP_VIEWY]);
  DMSizeWindow(slot, w[RMP_VISIBLEW], w[RMP_VISIBLEH]);
  if (w[RMP_ZOOM] != 0) DMZoomWindow(slot);
  if (w[RMP_SHOW] != 0) DMShowWindow(slot);
}

int32_t RMOpenViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
  int32_t slot = 1;
  while (slot < RM_VIEWS && scene.views[slot].flags != 0) ++slot;
  if (slot == RM_VIEWS) return 0;
  const int32_t window = DMCreateWindow(width, height, 0x300);
  if (window < 0) return 0;  // no window: nothing is marked or counted
  DMMoveWindow(window, x, y);
  DMSizeWindow(window, width, height);
  WIND* wind = displaymanager.slots[window].window;
  if (setwindow(wind)) {
    clearwindow(0);
    releasewindow();
  }
  DMAddOverlay(x, y, wind->pixelbase, 0);
  scene.views[slot] = SceneView{window, RMV_USED | RMV_BORDERED};
  ++scene.extraviews;
  return slot;
}

void RMCloseViewport(int32_t slot) {
  if (slot < 1 || slot >= RM_VIEWS || scene.views[slot].flags == 0) return;
  const int32_t window = scene.views[slot].window;
  if (displaymanager.slots != nullptr && window >= 0 && window < displaymanager.slotcount) {
    WIND* wind = displaymanager.slots[window].window;
    if (wind != nullptr) DMRemoveOverlay(wind->pixelbase);
    DMDestroyWindow(window);
  }
  scene.views[slot] = SceneView{};
  --scene.extraviews;
}

void RMCloseAllViewports() {
  for (int32_t slot = 1; slot < RM_VIEWS; ++slot)
    if (scene.views[slot].flags & RMV_USED) RMCloseViewport(slot);
}

void RMSetViewMode(int32_t mode) {
  scene.noheads = scene.replaylabel = scene.nonameplate = scene.crowdstill = 0;
  scene.viewmode = mode;
  if (mode == 0) scene.noheads = 1;
  if (mode == 2 || mode == 3) scene.replaylabel = scene.nonameplate = 1;
  if (mode == 3) scene.crowdstill = 1;
}

void RMSetPuckPos(float x, float y, float z, float ox, float oy, float oz) {
  scene.puckpos[0] = x;
  scene.puckpos[1] = y;
  scene.puckpos[2] = z;
  const float position[3] = {x, y, z};
  const float offset[3] = {ox, oy, oz};
  ARENASetPuckTrack(position, offset);
}

void RMShowBitmap3D(WIND* window) {
  if (active3d == nullptr || window == nullptr || window->pixelbase == nullptr) return;
  hwops.hwwriteregion(0, 0, 640, 480, window->pixelbase + 16);
  hwops.hwflushwindow();
  hwops.hwswapbuffers();
}

int32_t RMPointInFront(const float* point, float* out, int32_t* screen) {
  const float rel[3] = {point[0] - view.camerapos[0], point[1] - view.camerapos[1], point[2] - view.camerapos[2]};
  float cam[3];
  matrixapplyf(rel, view.camera, cam);
  if (out != nullptr) std::memcpy(out, cam, sizeof cam);
  const int32_t infront = cam[2] > view.nearz ? 1 : 0;
  if (screen != nullptr && infront) projectpoint(cam, screen);
  return infront;
}

void RMDrawObjectsInBox(int32_t all, float x0, float x1, float z0, float z1) {
  for (int32_t i = 0; i < scene.count; ++i) {
    const SceneObject* o = scene.draworder[i];
    if (o == nullptr || o->draw == nullptr) continue;
    if (o->position == nullptr) {
      if (all) o->draw(o->user);
      continue;
    }
    const float x = o->position[0], z = o->position[2];
    if (x0 < x && x <= x1 && z0 < z && z <= z1) o->draw(o->user);
  }
}

void RMShutdown3DScene() {
  if (!scene.up) return;
  if (active3d == nullptr && displayopen() && setfrontpage()) {
    clearwindow(0);
    releasewindow();
  }
  RMCloseAllViewports();
  ARENAFree();
  PMFree();
  PAShutdown();
  DMShutdown();
  AICFree();
  TXPReleaseSurfaces();
  PARTFree();
  freeinversetable();
  if (active3d != nullptr && gSettings.rush != 0 && displayopen()) {
    MAINBringToFront();
    senddisplaymsg(kDisplayModeMessage, scene.savedmode);
  }
  active3d = nullptr;
  // The objects' owners have just freed what the entries point to: nothing
  // may walk them now.
  emptytable();
  emptyviews();
  scene.up = 0;
}

void RMResetState() {
  const bool wasup = scene.up != 0;
  if (wasup) RMShutdown3DScene();
  scene = SceneState{};
  resetdraworder();
  scenetemplate[RMP_DEVICE] = 0;
}
