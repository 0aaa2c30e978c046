// On-ice indicator icons: the cross model drawn scaled and turned, lines and
// labels at world points.
#include "arena/aicons.h"

#include <cstring>

#include "arena/sceneparts.h"
#include "cmn/archive.h"
#include "cmn/maths.h"
#include "cmn/memory.h"
#include "graphics/backend.h"
#include "graphics/fonts.h"
#include "graphics/palette.h"
#include "graphics/primitives.h"
#include "graphics/view.h"
#include "graphics/windows.h"
#include "match/calltrace.h"
#include "shell/resfile.h"

// Keeps one shared cross instance and draws it, along with lines and labels, at world points seen
// through the current view. AICLoad fills the state and points all four slots at that instance.
// Each icon draw sets its own scale, colour, turn and position, then puts the points back for the
// next one. Lines and text use only the current view and window, so they work without the model,
// while icon draws then do nothing.
AiconsState aicons;

namespace {

// Resetting the whole state also nulls the slots, so AICDraw1 to AICDraw4 return at once until the
// next load.
void unload() {
  if (aicons.instance != nullptr) orifreeinstance(aicons.instance);
  oripurge(aicons.model);
  aicons = AiconsState{};
}

// A world point in the camera space of the current view.
void tocamera(const float* p, float* out) {
  const float rel[3] = {p[0] - view.camerapos[0], p[1] - view.camerapos[1], p[2] - view.camerapos[2]};
  matrixapplyf(rel, view.camera, out);
}

bool onscreen(const int32_t* s) {
  // Both limits are inclusive: with a width of 640 and a margin of 200, x may run from -200 to
  // 840.
  return s[0] >= -AIC_MARGIN && s[0] <= currentwindow.width + AIC_MARGIN && s[1] >= -AIC_MARGIN &&
         s[1] <= currentwindow.height + AIC_MARGIN;
}

// The palette index of 0xRRGGBB: through the inverse colour map when there
// is one, else the closest colour.
uint32_t paletteindex(uint32_t rgb) {
  if (inversetable != nullptr) {
    // Keeps the top five bits of each channel: 0xFF8000 gives r 31, g 16, b 0, so entry 31 * 1024
    // + 16 * 32 = 32256.
    const uint32_t r = (rgb >> 19) & 31, g = (rgb >> 11) & 31, b = (rgb >> 3) & 31;
    return inversetable[r * 1024 + g * 32 + b];
  }
  return static_cast<uint32_t>(closestcolour(rgb & 0xFFFFFF));
}

}  // namespace

void AICResetState() { unload(); }

void AICLoad() {
  CallTrace("AICLoad");
  unload();
  RFSetBigByNameChecked("aicons.viv");
  aicons.model = oriload("cross", MEM_VMM);
  setbigfile(nullptr);
  if (aicons.model == nullptr) return;
  const uint32_t options = active3d != nullptr ? ORI_HARDLIST : ORI_SOFTLIST;
  aicons.instance = orinewinstance(aicons.model, MEM_VMM, options);
  // The points are saved around every scaled draw: a model that does not
  // fit the save area is not used.
  if (aicons.instance == nullptr || aicons.instance->pointcount > AIC_MAXPOINTS ||
      aicons.instance->sourcepoints == nullptr) {
    unload();
    return;
  }
  aicons.instance->options |= OPT_NEARTEST;
  oriresetmaterialcolours(aicons.instance);
  for (OriInstance*& slot : aicons.slots) slot = aicons.instance;
}

void AICFree() {
  CallTrace("AICFree");
  unload();
}

void AICDraw(OriInstance* instance, int32_t angle, const float* p, float s, uint32_t colour) {
  // Only the loaded instance is accepted, because AICLoad checked that its points fit the save
  // area.
  if (instance == nullptr || instance != aicons.instance || p == nullptr) return;
  const int32_t n = instance->pointcount * 3;
  std::memcpy(aicons.saved, instance->sourcepoints, static_cast<size_t>(n) * sizeof(float));
  // Scales from the saved copy into the live points. Without the restore at the end scales would
  // multiply: two draws at 0.5 would leave a quarter-size cross.
  scalefloats(n, aicons.saved, s, instance->sourcepoints);
  orisetmaterialcolour(instance, 0, colour);
  const float position[3] = {p[0], p[1] + AIC_LIFT, p[2]};
  Matrix m{};
  rotymatrix(m, angle);
  orisetinstancematrix(instance, m.m);
  orisetinstancepos(instance, position);
  instancetransform(instance);
  // The flag stays on the shared instance, so both outcomes must write it.
  if (instanceproject(instance) & 1) {
    instance->options |= OPT_NEARTEST;
  } else {
    instance->options &= ~OPT_NEARTEST;
  }
  drawinstance(instance);
  std::memcpy(instance->sourcepoints, aicons.saved, static_cast<size_t>(n) * sizeof(float));
}

void AICDraw1(int32_t angle, const float* p, float s, uint32_t colour) { AICDraw(aicons.slots[0], angle, p, s, colour); }
void AICDraw2(int32_t angle, const float* p, float s, uint32_t colour) { AICDraw(aicons.slots[1], angle, p, s, colour); }
void AICDraw3(int32_t angle, const float* p, float s, uint32_t colour) { AICDraw(aicons.slots[2], angle, p, s, colour); }
void AICDraw4(int32_t angle, const float* p, float s, uint32_t colour) { AICDraw(aicons.slots[3], angle, p, s, colour); }

int32_t AICDrawLine(const float* a, const float* b, uint32_t colour) {
  float ca[3], cb[3];
  tocamera(a, ca);
  tocamera(b, cb);
  // Tested before projecting; one end too near or behind the camera drops the whole line.
  if (ca[2] < AIC_NEARZ || cb[2] < AIC_NEARZ) return 0;
  int32_t sa[2], sb[2];
  projectpoint(ca, sa);
  projectpoint(cb, sb);
  // No clipping here: a line reaching far off the screen is left out.
  if (!onscreen(sa) || !onscreen(sb)) return 0;
  if (active3d == nullptr) {
    drawline(sa[0], sa[1], sb[0], sb[1], paletteindex(colour));
    return 1;
  }
  HWVertex va{}, vb{};
  va.x = static_cast<float>(sa[0]);
  va.y = static_cast<float>(sa[1]);
  vb.x = static_cast<float>(sb[0]);
  vb.y = static_cast<float>(sb[1]);
  // The colour's top byte is replaced by full alpha.
  va.colour = vb.colour = 0xFF000000u | (colour & 0xFFFFFF);
  // Depth is off for this line only, so the scene cannot hide it.
  hwops.hwsetstate(HWSTATE_DEPTH, 0);
  hwops.hwdrawline(&va, &vb);
  hwops.hwsetstate(HWSTATE_DEPTH, 1);
  return 1;
}

int32_t AICDrawText(const float* point, const char* text) {
  if (point == nullptr || text == nullptr) return 0;
  float c[3];
  tocamera(point, c);
  // Depth is the only test here; unlike a line end, the position is not checked against the
  // window.
  if (c[2] < AIC_NEARZ) return 0;
  int32_t s[2];
  projectpoint(c, s);
  printat(text, s[0], s[1]);
  return 1;
}
