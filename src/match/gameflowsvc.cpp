// The game flow's services: start and restart, flag operations, the
// snapshot, fades, the camera-path player, the score and time record, the
// extra viewport shots and the flow's run-time generator.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "ai/anim.h"
#include "arena/cameras.h"
#include "arena/hud.h"
#include "arena/present.h"
#include "arena/replay.h"
#include "arena/sceneparts.h"
#include "cmn/memory.h"
#include "cmn/timer.h"
#include "graphics/overlays.h"
#include "graphics/palmanager.h"
#include "graphics/shapes.h"
#include "gui/ugi.h"
#include "ingame/ingame.h"
#include "ingame/linepopup.h"
#include "ingame/tokens.h"
#include "match/calltrace.h"
#include "match/camerapaths.h"
#include "match/gameflow.h"
#include "match/gamestats.h"
#include "match/matchparts.h"
#include "match/objects.h"
#include "match/playgame.h"
#include "match/setup.h"
#include "shell/config.h"
#include "shell/gamefonts.h"
#include "shell/resfile.h"
#include "shell/strings.h"
#include "sound/commentary.h"

FlowSnapshot gfvars{};
FlowWork gfwork{};

namespace {

constexpr int kPathIdle = 0;
constexpr int kPathStart = 1;
constexpr int kPathWait = 2;
constexpr int kPathSecond = 3;
constexpr int kPathEnd = 4;

int32_t now() { return ANGetClock(); }
bool passed(int32_t deadline) { return now() - deadline >= 0; }

// The flags of the flow kept aside by GFSaveState.
void copyflags(FlowSnapshot& to, const FlowSnapshot& from) {
  to.anthem = from.anthem;
  to.faceoffallowed = from.faceoffallowed;
  to.clockshown = from.clockshown;
  to.puckdropready = from.puckdropready;
  to.periodend = from.periodend;
  to.penshotcamera = from.penshotcamera;
  to.penshotwait = from.penshotwait;
  to.playlive = from.playlive;
  to.stoppage = from.stoppage;
  to.faceoffready = from.faceoffready;
  to.skip = from.skip;
  to.presentationdone = from.presentationdone;
}

// Every flow variable cleared, state 0, the drop path set.
void clearflow() {
  gfvars = FlowSnapshot{};
  gfvars.stoppage = PGGameMode() == kModeShootout ? 34 : 0;
  gfvars.droppath = 1;
  gfvars.pathtarget = -1;
  const uint32_t rng = gfwork.rng;
  if (gfwork.cutset) CCDRunnerStop();
  gfwork = FlowWork{};
  gfwork.rng = rng;
}

const CameraStep& step() { return camerasteps[static_cast<size_t>(gfwork.pathstep)]; }

float tofloat(int16_t v) { return static_cast<float>(v); }

// The timer ticks of a step's time (animation units, 10000 a second).
int32_t stepticks(const CameraStep& s) { return static_cast<int32_t>(s.time) * 120 / 10000; }

// What a step's camera looks at: the step's own target, else the path's.
// A path without one, or one that names no camera target (the flow's "puck
// area"), watches the puck; an orbit step whose last word is 4 turns about
// its own position, the user point.
CameraTargetId steptarget(const CameraStep& s) {
  const int t = s.target >= 0 ? s.target : gfvars.pathtarget;
  if (t >= 0 && t <= CAMT_LAST) return t;
  return s.kind == 4 && s.last == 4 ? CAMT_USER : CAMT_PUCK;
}

// A new camera on slot 0 (mode 0 holds still until told otherwise, mode 1
// keeps what the record has) looking at the step's target.
void selectstep(const CameraStep& s, int32_t mode) {
  CAMSelect(0, mode);
  CAMSetParam(PARM_TARGET_ID, steptarget(s));
}

void placestep(const float* at) {
  CAMSetParam(PARM_POSITION, at);
  CAMTransition(2, 0);
}

void orbitstep(const CameraStep& s) {
  constexpr float kDegrees = 3.14159265f * 2.0f / 360.0f;
  const float at[3] = {tofloat(s.x), tofloat(s.y), tofloat(s.z)};
  CAMSetParam(PARM_POSITION, at);
  CAMStartOrbit(0, tofloat(s.angle) * kDegrees, stepticks(s), 0.0f);
  CAMTransition(2, 0);
}

// Path state 1: the step's first camera. A fixed step stands at its
// position; a move with its pair of points starts there (x and z; the
// step's height) and waits, a move without one blends straight to the
// step's camera point; an orbit turns about its target.
void startstep() {
  const CameraStep& s = step();
  if (s.last == 4) {
    float* centre = CAMUserPoint();
    centre[0] = tofloat(s.x);
    centre[1] = tofloat(s.y);
    centre[2] = tofloat(s.z);
  }
  ARENADetailSwitch(8, s.flags & 1);
  ARENADetailSwitch(9, (s.flags >> 1) & 1);
  gfvars.pathtime = now() + s.time;
  selectstep(s, 0);
  switch (s.kind) {
    case 1: {
      const float at[3] = {tofloat(s.x), tofloat(s.y), tofloat(s.z)};
      placestep(at);
      gfvars.pathstate = kPathEnd;
      break;
    }
    case 2:
      if (s.pointa != -1 || s.pointb != -1) {
        const float at[3] = {tofloat(s.pointa), tofloat(s.y), tofloat(s.pointb)};
        placestep(at);
        gfvars.pathstate = kPathWait;
      } else {
        const float to[3] = {tofloat(s.cam[0]), tofloat(s.cam[1]), tofloat(s.cam[2])};
        CAMSetParam(PARM_POSITION, to);
        CAMTransition(3, stepticks(s));
        gfvars.pathstate = kPathEnd;
      }
      break;
    default:
      orbitstep(s);
      gfvars.pathstate = kPathEnd;
      break;
  }
}

// Path state 3: the second phase, a blend to the step's camera point or
// the orbit again in mode 1.
void secondphase() {
  const CameraStep& s = step();
  selectstep(s, 1);
  if (s.kind == 4) {
    orbitstep(s);
  } else {
    const float to[3] = {tofloat(s.cam[0]), tofloat(s.cam[1]), tofloat(s.cam[2])};
    CAMSetParam(PARM_POSITION, to);
    CAMTransition(3, stepticks(s));
  }
  gfvars.pathtime = now() + s.time;
  gfvars.pathstate = kPathEnd;
}

void nextstep() {
  ++gfwork.pathstep;
  if (gfwork.pathstep < gfwork.pathlast) {
    gfvars.pathstate = kPathStart;
    return;
  }
  gfvars.pathfinished = 1;
  gfvars.pathstate = kPathIdle;
}

// The cut-file switch: with it on, path n of the first thirteen plays the
// camera cut set n of the cut files when that set holds shots.
int32_t cutfileswitch = 1;

uint8_t low(int v) { return static_cast<uint8_t>(v & 0xFF); }

// The two shortest penalty times left of a side (low 9 bits of roster
// states that are penalties with time left), shortest first.
std::array<int, 2> penaltytimes(int side) {
  std::array<int, 20> times{};
  int n = 0;
  for (int16_t state : teamingame[side].rosterstate) {
    const uint16_t s = static_cast<uint16_t>(state);
    if (s & 0x8000) continue;
    const int left = s & 0x1FF;
    if (left != 0) times[static_cast<size_t>(n++)] = left;
  }
  std::sort(times.begin(), times.begin() + n);
  return {n > 0 ? times[0] : 0, n > 1 ? times[1] : 0};
}

void extraviewport(int mode, int target) {
  GFSelectCamera(1, mode, target, 2, 0);
  if (playsettings.accelerator || !(playsettings.detail & 1)) return;
  RMOpenViewport(10, 10, 150, 100);
  gfvars.extraviewport = 1;
  gfvars.extraclose = timerticks.load(std::memory_order_acquire) + 600;
}

// ---- the match's images and texts ---------------------------------------------------

// The common overlay shape file and the two teams' logo files, owned here
// from GFInitGame to GFFreeMatch; one block serves both sides when a team
// meets itself.
struct MatchImages {
  uint8_t* common = nullptr;
  std::array<uint8_t*, 2> logo{};  // home, away
};
MatchImages images;

constexpr int32_t kCommonShapesRow = 277;  // "OV.FSH"
constexpr int32_t kLogoArchiveRow = 274;   // "OVERLAYS.VIV"
constexpr uint32_t kImageFlags = 768;
constexpr int32_t kHalfTranslucent = 0x8000;

uint8_t* loadrowshapes(int32_t row) {
  char name[kRFPathSize];
  if (RFResolve(name, row) < 0) return nullptr;
  return loadshapefilea(name, kImageFlags);
}

// The team's logo file from the logo archive (the archive is current).
uint8_t* loadlogo(int32_t team) {
  if (team < 0 || team > 99) return nullptr;
  char name[16];
  std::snprintf(name, sizeof name, "LOGO%02d.FSH", static_cast<int>(team));
  return loadshapefilea(name, kImageFlags);
}

// The overlays' translucent colours of a side from its logo palette's
// entries 255, 254 and 253: home 253, 252, 251, away 250, 249, 248.
void translucentcolours(int side, uint8_t* logo) {
  if (logo == nullptr) return;
  uint8_t palette[768];
  PAGetShapefilePal(logo, palette);
  const int32_t first = side == 0 ? 253 : 250;
  for (int32_t i = 0; i < 3; ++i) DMSetOverlayColour(first - i, kHalfTranslucent, palette + 3 * (255 - i));
}

void freematchimages() {
  OVSetShapeFiles(nullptr, nullptr, nullptr);
  LCHGSetLogoFiles(nullptr, nullptr);
  PAUSESetShapeFiles(nullptr, nullptr, nullptr);
  if (images.logo[1] != nullptr && images.logo[1] != images.logo[0]) freeblock(images.logo[1]);
  if (images.logo[0] != nullptr) freeblock(images.logo[0]);
  if (images.common != nullptr) freeblock(images.common);
  images = MatchImages{};
}

void loadmatchimages() {
  freematchimages();  // a second start without a tear-down gives the first images back
  images.common = loadrowshapes(kCommonShapesRow);
  std::array<int32_t, 2> team{-1, -1};
  if (pggame != nullptr)
    for (int side = 0; side < 2; ++side) team[static_cast<size_t>(side)] = pggame->game.side[side].team;
  if (RFSetBigByRow(kLogoArchiveRow) != nullptr) {
    images.logo[0] = loadlogo(team[0]);
    images.logo[1] = team[1] == team[0] ? images.logo[0] : loadlogo(team[1]);
  }
  RFSetBigById(RFBIG_NONE);
  for (int side = 0; side < 2; ++side) translucentcolours(side, images.logo[static_cast<size_t>(side)]);
  // The texts of the match, then every image in the palette of the scene:
  // the logos keep their overlay values 248 to 255.
  STRLoadTable(0, STRGameFile(gSettings.language));
  PARemapBankOwnPal(0, images.common, 0);
  PARemapBankOwnPal(0, images.logo[0], PAF_KEEP248);
  if (images.logo[1] != images.logo[0]) PARemapBankOwnPal(0, images.logo[1], PAF_KEEP248);
  OVSetShapeFiles(images.common, images.logo[0], images.logo[1]);
  LCHGSetLogoFiles(images.logo[0], images.logo[1]);
  PAUSESetShapeFiles(images.common, images.logo[0], images.logo[1]);
  FONTInit();
}


}  // namespace

// ---- the run-time generator ------------------------------------------------------------

void GFSeedRandom(uint32_t seed) { gfwork.rng = seed; }

int GFRandom(int n) {
  gfwork.rng = gfwork.rng * 214013u + 2531011u;
  const int r = static_cast<int>((gfwork.rng >> 16) & 0x7FFF);
  return n > 0 ? r % n : 0;
}

// ---- start, restart, tear-down ------------------------------------------------------------

void GFResetState() {
  gfvars = FlowSnapshot{};
  gfwork = FlowWork{};
  cutfileswitch = 1;
  // Run beside the memory manager's reset: the images are forgotten, not
  // freed.
  images = MatchImages{};
  OVSetShapeFiles(nullptr, nullptr, nullptr);
  LCHGSetLogoFiles(nullptr, nullptr);
  PAUSESetShapeFiles(nullptr, nullptr, nullptr);
}

void GFInitGame(int loadrequest) {
  CallTrace("GFInitGame", loadrequest);
  gfwork.suspended = false;
  clearflow();
  LUInitGame();
  CCDLoadAll();
  OVInit();
  playsettings.camera = 4;
  // The overlays' shapes and the match's texts; the flags wait for their
  // shape files.
  loadmatchimages();
  GFSeedRandom(static_cast<uint32_t>(timerticks.load(std::memory_order_acquire)));
  ARENAFade(1, 0);
  GFScoreRecord();
  SBDraw();
  STInit();
}

void GFReset() {
  gfwork.suspended = false;
  gfwork.periodendstats = false;
  clearflow();
  LUInitGame();
  playsettings.camera = 4;
  ARENAFade(1, 1);
  GFScoreRecord();
  STFree();
  STInit();
}

void GFStartPresentation(int resumed) {
  CallTrace("GFStartPresentation", resumed);
  if (!resumed) {
    LUOpeningPositions();
    return;
  }
  CAMSelect(0, playsettings.camera);
  CAMSetParam(PARM_TARGET_ID, CAMT_PUCK);
  CAMTransition(2, 0);
  CDMRequest(1);
}

void GFFreeMatch() {
  CallTrace("GFFreeMatch");
  OVFree();
  freematchimages();
  STFree();
}

// ---- flag operations ----------------------------------------------------------------

int GFIsPlayLive() { return gfvars.playlive; }
int GFGetState() { return gfvars.state; }

void GFSetStoppage(int kind) {
  gfvars.playlive = 0;
  gfvars.stoppage = kind;
}

int GFStoppageIs2() { return gfvars.stoppage == 2 ? 1 : 0; }
void GFSetPlayLive() { gfvars.playlive = 1; }
int GFAnthemActive() { return gfvars.anthem; }

int GFCanFaceoff() {
  if (RPInPlayback() || matchstate.delayedcall >= 0) return 0;
  return gfvars.faceoffallowed;
}

int GFPuckDropReady() { return RPInPlayback() ? 1 : gfvars.puckdropready; }
int GFClockShown() { return gfvars.clockshown; }
void GFSetFaceoffReady() { gfvars.faceoffready = 1; }
void GFSkip() { gfvars.skip = 1; }
void GFSetPresentationDone() { gfvars.presentationdone = 1; }

void GFFade(int toblack) {
  ARENAFade(toblack ? 1 : 0, 16);
  gfvars.fadedeadline = now() + kFadeUnits;
  gfvars.faderunning = 1;
}

int GFFadeDone() { return passed(gfvars.fadedeadline) ? 1 : 0; }

int GFPenaltyQueued() {
  for (const WhistleEntry& e : matchstate.whistlequeue)
    if (e.type != 0 && e.severity != 0) return 1;
  return 0;
}

namespace {
// A human player on the side: a controller assigned to it.
bool humanplayers(int side) {
  if (!pggame) return false;
  for (int16_t u : pggame->game.users[side])
    if (u != 0) return true;
  return false;
}
}  // namespace

int GFLineChangesAnswered() {
  // Nobody at either side's controls answers a line-change pop-up: a
  // pending bit left set then must not hold the flow for ever.
  if (!humanplayers(0) && !humanplayers(1)) LCHGPendingPopups &= static_cast<uint8_t>(~3u);
  return LCHGNonePending() ? 1 : 0;
}

int GFLineChangePopups() {
  if (RulesLineChanges(rulesoptions) != 1 || PGGameMode() == kModeShootout) return 1;
  if (!gfwork.linepopups) {
    gfwork.linepopups = true;
    // The request itself is pending: the pop-up's process only runs with
    // the next frame's in-game processes, and the wait must not end before.
    for (int side = 0; side < 2; ++side) {
      if (!humanplayers(side)) continue;
      LCHGPendingPopups |= static_cast<uint8_t>(1u << side);
      UGIAddProcess(LCHGLineChangePopup, side == 0 ? 2 : 3);
    }
  }
  if (GFLineChangesAnswered() && !(rulesoptions & kRulesAnthems)) return 0;
  return 1;
}

std::array<uint8_t, 16> GFBuildScoreRecord() {
  std::array<uint8_t, 16> r{};
  if (gamestats) {
    r[0] = low(gamestats->teams[0].goalsfor);
    r[1] = low(gamestats->teams[1].goalsfor);
    r[2] = low(gamestats->teams[0].shots);
    r[3] = low(gamestats->teams[1].shots);
  }
  const int seconds = matchstate.secondsleft < 0 ? 0 : matchstate.secondsleft;
  r[4] = low(seconds / 60);
  r[5] = low(seconds % 60);
  r[6] = low(matchstate.tickcountdown * 10 / 16);
  r[7] = low(std::min<int>(matchstate.period < 0 ? 0 : matchstate.period, 3));
  for (int side = 0; side < 2; ++side) {
    const std::array<int, 2> t = penaltytimes(side);
    r[static_cast<size_t>(8 + side)] = low(t[0] / 60);
    r[static_cast<size_t>(10 + side)] = low(t[1] / 60);
    r[static_cast<size_t>(12 + side)] = low(t[0] % 60);
    r[static_cast<size_t>(14 + side)] = low(t[1] % 60);
  }
  return r;
}

void GFScoreRecord() {
  const std::array<uint8_t, 16> record = GFBuildScoreRecord();
  SBSetInfo(record.data());
}

// ---- camera paths ------------------------------------------------------------------------

void GFCameraPath(int path) {
  if (path < 0 || path >= kCameraPaths) return;
  const CameraPath& p = camerapaths[static_cast<size_t>(path)];
  gfwork.pathstep = p.first;
  gfwork.pathlast = p.first + p.count;
  gfwork.pathwatched = gfvars.pathtarget;
  gfvars.pathfinished = 0;
  // A cut set plays through the cut runner; its records name their own
  // targets. Otherwise (or when the set is empty) the built-in path plays.
  gfwork.cutset = cutfileswitch != 0 && path < CCD_FILES && CCDRunnerStart(path) != 0;
  if (gfwork.cutset) {
    gfvars.pathstate = kPathEnd;
    return;
  }
  CCDRunnerStop();
  gfvars.pathstate = kPathStart;
}

void GFCameraPathTarget(int object) {
  gfvars.pathtarget = object;
  if (gfvars.pathstate != kPathIdle && !gfwork.cutset) gfvars.pathstate = kPathStart;
}

void GFCameraPathStop() {
  CCDRunnerStop();
  gfwork.cutset = false;
  gfvars.pathstate = kPathIdle;
  gfvars.pathfinished = 1;
}

int32_t GFCutFileSwitch() { return cutfileswitch; }
void GFSetCutFileSwitch(int32_t on) { cutfileswitch = on != 0 ? 1 : 0; }

// One step of the camera-path player (from GFUpdate).
void GFRunCameraPath() {
  if (gfwork.cutset) {
    // One flow step is one game tick, four timer ticks of the cut runner.
    if (CCDRunnerTick(kTimerTicksPerFlowStep) == 0) {
      gfwork.cutset = false;
      gfvars.pathfinished = 1;
      gfvars.pathstate = kPathIdle;
    }
    return;
  }
  switch (gfvars.pathstate) {
    case kPathStart:
      startstep();
      break;
    case kPathWait:
      if (passed(gfvars.pathtime)) gfvars.pathstate = kPathSecond;
      break;
    case kPathSecond:
      secondphase();
      break;
    case kPathEnd:
      if (passed(gfvars.pathtime)) nextstep();
      break;
    default:
      break;
  }
}

// ---- the flow's camera shots ---------------------------------------------------------

void GFSelectCamera(int slot, int mode, int target, int kind, int ticks) {
  CAMSelect(slot, mode);
  if (target >= CAMT_NONE && target <= CAMT_LAST && (target != CAMT_NONE || (mode >= 2 && mode <= 10)))
    CAMSetParam(PARM_TARGET_ID, target == CAMT_NONE ? CAMT_PUCK : target);
  CAMTransition(kind, ticks);
}

// ---- extra viewport shots -----------------------------------------------------------------

void GFPenaltyBoxView(int side) {
  if (gfvars.extraviewport) return;
  extraviewport(side == 0 ? 15 : 16, -1);
}

void GFGoalieView(int side) {
  if (gfvars.extraviewport) return;
  extraviewport(18, side == 0 ? 22 : 28);
}

void GFLoadFlagPalette() {
  // The fixed colours come with the logos and flags, which wait for the
  // shape files; nothing is registered yet.
}

// ---- snapshot --------------------------------------------------------------------------

void GFSaveState() {
  if (gfwork.suspended) return;
  copyflags(gfwork.saved, gfvars);
  OVRequest(41);
  gfvars.puckdropready = 1;
  if (gfvars.extraviewport) {
    RMCloseAllViewports();
    gfvars.extraviewport = 0;
    if (rulesoptions & kRulesScoreClock) OVRequest(0);
  }
  OVUpdate();
  gfwork.suspended = true;
}

void GFRestoreState() {
  copyflags(gfvars, gfwork.saved);
  gfwork.suspended = false;
  // The overlays were cleared for the replay or pause screen: a fight's
  // meters come back.
  OVFightMeterReset();
}

bool GFSuspended() { return gfwork.suspended; }

bool GFWriteState(std::span<uint8_t> out) {
  if (out.size() != kFlowSnapshotBytes) return false;
  std::memcpy(out.data(), &gfvars, kFlowSnapshotBytes);
  return true;
}

bool GFWriteLiveState(std::span<uint8_t> out) {
  if (out.size() != kFlowSnapshotBytes) return false;
  FlowSnapshot live = gfvars;
  if (gfwork.suspended) copyflags(live, gfwork.saved);
  std::memcpy(out.data(), &live, kFlowSnapshotBytes);
  return true;
}

bool GFCheckState(std::span<const uint8_t> in) {
  FlowSnapshot s{};
  bool ok = in.size() == kFlowSnapshotBytes;
  if (ok) {
    std::memcpy(&s, in.data(), kFlowSnapshotBytes);
    // Byte variables come from the low byte of their word.
    auto flag = [](int32_t w) { return (w & 0xFF) == 0 || (w & 0xFF) == 1; };
    const int32_t flags[] = {s.skip, s.faceoffready, s.playlive, s.presentationdone, s.pathfinished,
                             s.dropcamera, s.droppath, s.dittyflag, s.faderunning, s.anthem,
                             s.faceoffallowed, s.clockshown, s.puckdropready, s.periodend,
                             s.penshotcamera, s.penshotwait, s.extraviewport};
    ok = (s.state & 0xFF) < kFlowStates && (s.pathstate & 0xFF) <= kPathEnd &&
         std::all_of(std::begin(flags), std::end(flags), flag);
  }
  return ok;
}

bool GFReadState(std::span<const uint8_t> in) {
  FlowSnapshot s{};
  const bool ok = GFCheckState(in);
  if (ok) std::memcpy(&s, in.data(), kFlowSnapshotBytes);
  if (!ok) {
    clearflow();
    return false;
  }
  gfvars = s;
  for (int32_t* w : {&gfvars.state, &gfvars.skip, &gfvars.stoppage, &gfvars.faceoffready, &gfvars.playlive,
                     &gfvars.presentationdone, &gfvars.pathstate, &gfvars.pathfinished, &gfvars.dropcamera,
                     &gfvars.droppath, &gfvars.dittyflag, &gfvars.faderunning, &gfvars.anthem,
                     &gfvars.faceoffallowed, &gfvars.clockshown, &gfvars.puckdropready, &gfvars.periodend,
                     &gfvars.penshotcamera, &gfvars.penshotwait, &gfvars.extraviewport})
    *w &= 0xFF;
  gfvars.stoppage = static_cast<int8_t>(gfvars.stoppage);
  // The stored state has had its first step when it was saved: its
  // deadlines are in the snapshot. Running that step again would set them
  // afresh from the resume's clock (a stoppage wait would start its six
  // seconds over), and the resumed match would no longer follow the one
  // that was saved.
  gfwork.laststate = gfvars.state;
  gfwork.steps = 1;
  return true;
}

int GFIntroFlag(int team) {
  static constexpr int kThirty[] = {3, 9, 12, 16, 23, 24, 26, 27, 46, 47};
  for (int t : kThirty)
    if (t == team) return 30;
  if (team >= 0 && team <= 27) return 45;
  return team;
}
