// Front-end backdrops: picture changes with their wipe, photos, glint,
// panel slide, and the background-redraw function.
#include "gui/backdrop.h"

#include <algorithm>
#include <cstdio>

#include "cmn/archive.h"
#include "cmn/memory.h"
#include "cmn/random.h"
#include "cmn/timer.h"
#include "graphics/blends.h"
#include "graphics/blit.h"
#include "graphics/convert.h"
#include "graphics/shapes.h"
#include "graphics/surfaces.h"
#include "graphics/windows.h"
#include "graphics/zones.h"
#include "gui/drawitem.h"
#include "gui/guimgr.h"
#include "gui/guiobj.h"
#include "shell/resfile.h"
#include "shell/rfasync.h"
#include "shell/rfload.h"
#include "sound/fesfx.h"

// Each club's photo digits in turn, then a final 1 and the end byte.
const uint8_t kBackdropPhotoDigits[BACKDROP_DIGITS + 1] = {
    1, 2, 3, 4, 5, 6, 8, 9, 1, 2, 3, 5, 6, 9, 1, 2, 3, 5, 9, 1, 2, 3, 4, 6, 9, 1, 2, 3, 4, 5, 9,
    1, 2, 3, 5, 6, 9, 1, 2, 3, 4, 5, 6, 9, 1, 2, 3, 4, 5, 6, 9, 1, 2, 3, 4, 6, 9, 1, 2, 3, 5, 6,
    9, 1, 2, 3, 5, 6, 9, 1, 2, 3, 4, 6, 9, 1, 2, 3, 4, 6, 9, 1, 2, 3, 4, 6, 9, 1, 2, 3, 5, 6, 9,
    1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6, 8, 9, 1, 2, 3, 4, 6, 7, 9, 1, 2, 3, 4, 5, 6, 9, 1, 2, 3,
    6, 7, 9, 1, 2, 3, 5, 6, 7, 8, 9, 1, 2, 3, 4, 5, 6, 8, 9, 1, 2, 3, 5, 6, 8, 9, 1, 2, 3, 5, 6,
    8, 9, 1, 2, 3, 4, 8, 9, 1, 2, 3, 4, 5, 6, 8, 9, 1, 100};

// The order is tied to kBackdropPhotoDigits: code t goes with the digit run that begins at
// starts[t], so a team added or moved here must be added or moved there as well.
const char kBackdropTeamCodes[BACKDROP_TEAMS][4] = {
    "HVN", "PIN", "RVR", "GRN", "SLV", "BRK", "NWP", "FRN", "CPR", "LKS", "MTV", "BAY", "ASH",
    "NRT", "DRY", "RDM", "WLW", "STN", "OAK", "CLD", "EMB", "KNG", "SND", "THN", "FRT", "HLT"};

namespace {

constexpr int32_t kRowBackgnd = 4;     // "BACKGND.VIV"
constexpr int32_t kRowPanel1 = 5;      // "CLG2.FSH"
constexpr int32_t kRowBanner = 18;     // "BANNER.FSH"
constexpr int32_t kRowPhotos = 275;    // "BGPHOTO.VIV"
// Indexed by kind - 2, so kind 2 is the first entry and kind 10 the last.
constexpr int32_t kFixedPictures[9] = {52, 51, 53, 50, 54, 55, 56, 57, 58};
// Rows uncovered by one wipe step. BackdropRedraw adds the same amount to wipeline, so the band
// that wipestep posts is painted with the incoming picture.
constexpr int32_t kWipeBand = 16;

// The tags in loadframe follow this order, and the entries before kGL01 are the ones converted to
// the screen depth; a new entry must respect both.
enum : int32_t { kBA01, kBA02, kGL01, kBA03, kBA04, kBanners };

// Owns file. The strips come out of that file through getshape and are never freed on their own,
// so they are void once file is freed.
struct PictureSlot {
  int32_t status = 0;  // 0 empty, 1 loading, 2 loaded
  uint8_t* file = nullptr;
  int32_t number = -1;
  int32_t request = -1;
  uint8_t* strips[3] = {};
};

// Owns file; shape belongs to it. index is a position in kBackdropPhotoDigits, not the digit
// itself. The lowest bit of fade is the direction: odd rises, even falls.
struct PhotoSlot {
  int32_t status = 0;  // 0 free, 1 loading, 2 shown
  uint8_t* file = nullptr;
  uint8_t* shape = nullptr;
  int32_t team = -1, index = -1, fade = 0, x = 0, y = 0, request = -1;
};

// All state of the backdrop. wipestate runs 0 idle, 1 ask for the load, 2 wait for it, 3 wipe;
// slide is 0 at rest, 1 moving out, 2 moving in. The next... fields are tick times tested with
// due. order lists the used photo slots from the oldest to the newest, and area is the sum of the
// pixel areas of the loaded photos.
struct Backdrop {
  bool initialised = false;
  bool firststart = true;
  PictureSlot slots[2];
  int32_t shown = 0;  // the slot on screen; the other is the incoming one
  int32_t requested = 0, onscreen = 0;
  bool changerequested = false;
  int32_t wipestate = 0, wipeline = 0, nextstep = 0;
  int32_t framemode = 1, newmode = 1;
  uint8_t* panel = nullptr;
  int32_t panelvisible = 0, slide = 0, nextslide = 0;
  int32_t glintx = 0, glinty = 65, nextglint = 0;
  int32_t regionx = 0, regiony = 0, regionw = 0, regionh = 0;
  PhotoSlot photos[BACKDROP_PHOTOS];
  int32_t order[BACKDROP_PHOTOS] = {};
  int32_t ordercount = 0;
  int32_t area = 0;
  bool photosenabled = false;
  int32_t teama = -1, teamb = -1;
  int32_t dialogflag = 1;
  int32_t nextphoto = 0;
  int32_t lastphoto = -1;  // the slot of the photo started last, -1 none
  uint8_t* banners[kBanners] = {};
  uint8_t* panels[3] = {};
  int32_t top = 0, bottom = 480;
  // One entry more than there are teams, so starts[team + 1] is also the end of the last team's
  // run.
  int32_t starts[BACKDROP_TEAMS + 1] = {};
};

Backdrop g_bd;

int32_t now() { return timerticks.load(); }
bool due(int32_t at) { return tickdiff(now(), at) >= 0; }
// 0 to n - 1; an n of 0 or less gives 0 and keeps the modulo from dividing by zero.
int32_t rnd(int32_t n) { return n > 0 ? static_cast<int32_t>(random32() % static_cast<uint32_t>(n)) : 0; }
PictureSlot& shownslot() { return g_bd.slots[g_bd.shown]; }
PictureSlot& incomingslot() { return g_bd.slots[1 - g_bd.shown]; }

void freeif(uint8_t*& p) {
  if (p != nullptr) freeblock(p);
  p = nullptr;
}

// A shape file of the backdrop archive loaded at once; none when missing or
// not a sound shape file.
uint8_t* loadfromarchive(const char* name) {
  char path[kRFPathSize];
  char archive[kRFPathSize];
  if (RFResolveA(path, kRowBackgnd, archive) < 0) return nullptr;
  setbigfile(path);
  return loadshapefiledata(name, memdefaultflags, 0);
}

// The order of the tests matters: null is ruled out before blocksize, and the file is checked
// against its block size before numshapes reads from it. file must be the start of a memory block.
bool validfile(const uint8_t* file, int32_t shapes) {
  return file != nullptr && shapefilevalid(file, blocksize(file)) != 0 && numshapes(file) >= shapes;
}

// Takes a picture file into a slot: its three strips. False (file freed)
// when the file is not a picture.
bool takepicture(PictureSlot& slot, uint8_t* file) {
  if (!validfile(file, 3)) {
    if (file != nullptr) freeblock(file);
    return false;
  }
  // From here the slot owns the file. number is left alone: startload has set it before the load,
  // and BackdropInit sets it after this call.
  slot.file = file;
  slot.status = 2;
  for (uint32_t i = 0; i < 3; ++i) slot.strips[i] = getshape(file, i);
  return true;
}

// Works for any status: a load under way is cancelled, a loaded file is freed, and the slot ends
// up empty with number -1.
void freepicture(PictureSlot& slot) {
  if (slot.status == 1 && slot.request >= 0) {
    const int32_t request = slot.request;
    slot.request = -1;
    RFAsyncCancel(request);
  }
  freeif(slot.file);
  slot = PictureSlot{};
}

// Empties a photo slot in any state and takes it out of everything that refers to it: the area
// sum, the drawing order and lastphoto.
void freephoto(int32_t i) {
  PhotoSlot& p = g_bd.photos[i];
  if (p.status == 1 && p.request >= 0) {
    const int32_t request = p.request;
    p.request = -1;
    RFAsyncCancel(request);
  }
  // Must come before the file is freed, because the size is read from the shape inside it. A photo
  // still loading has not been added to area yet.
  if (p.status == 2 && p.shape != nullptr) g_bd.area -= shapewidth(p.shape) * shapeheight(p.shape);
  freeif(p.file);
  p = PhotoSlot{};
  // Closes the gap in place and keeps the order of the rest: {2, 0, 3} without slot 0 becomes {2,
  // 3}.
  int32_t kept = 0;
  for (int32_t k = 0; k < g_bd.ordercount; ++k) {
    if (g_bd.order[k] != i) g_bd.order[kept++] = g_bd.order[k];
  }
  g_bd.ordercount = kept;
  if (g_bd.lastphoto == i) g_bd.lastphoto = -1;
}

// Each strip starts where the one before it ended; a missing strip takes up no width.
void drawstrips(const PictureSlot& slot) {
  int32_t x = 0;
  for (const uint8_t* s : slot.strips) {
    if (s == nullptr) continue;
    blitshapexy(s, x, g_bd.top);
    x += shapewidth(s);
  }
}

// Draws fn inside the current clip cut to rows y0..y1.
template <typename Fn>
void inrows(int32_t y0, int32_t y1, Fn fn) {
  // The four limits are copied because w refers to the live window, whose clip rectangle changes
  // below and has to be put back at the end.
  const WIND& w = currentwindow;
  const int32_t cx0 = w.clipx0, cy0 = w.clipy0, cx1 = w.clipx1, cy1 = w.clipy1;
  const int32_t a = std::max(cy0, y0), b = std::min(cy1, y1);
  // When the rows and the clip do not meet, fn is not called. With a clip of rows 0 to 480 and
  // rows 60 to 76 asked for, fn draws in 60 to 76 only.
  if (a < b) {
    setcliprect(cx0, a, cx1, b);
    fn();
  }
  setcliprect(cx0, cy0, cx1, cy1);
}

// Follows the order list, so a photo started later is drawn over an earlier one.
void drawphotos() {
  for (int32_t k = 0; k < g_bd.ordercount; ++k) {
    const PhotoSlot& p = g_bd.photos[g_bd.order[k]];
    if (p.status == 2 && p.shape != nullptr) putshapefade(p.shape, p.x, p.y, p.fade);
  }
}

void postphoto(const PhotoSlot& p) {
  if (p.shape == nullptr) return;
  const int32_t w = shapewidth(p.shape), h = shapeheight(p.shape);
  // Photos up to 128 wide post their exact rectangle; wider ones get a margin on both sides. A
  // width of 300 gives widen 2, so 304 columns from x - 2 are posted.
  const int32_t widen = w >= 129 ? w / 128 : 0;
  GUIPostEvent(GUI_EVK_REDRAW, p.x - widen, p.y, w + 2 * widen, h);
}

// ---- photos --------------------------------------------------------------------

bool photoshown(int32_t team, int32_t index) {
  for (const PhotoSlot& p : g_bd.photos) {
    // A photo still loading counts too, so the same one is not requested twice.
    if (p.status != 0 && p.team == team && p.index == index) return true;
  }
  return false;
}

// Starts at most one load, and none while another photo is loading. BackdropPhotoLoaded relies on
// this: it finds its slot by looking for the one with status 1.
void startphoto() {
  int32_t slot = -1;
  for (int32_t i = 0; i < BACKDROP_PHOTOS; ++i) {
    if (g_bd.photos[i].status == 1) return;
    if (g_bd.photos[i].status == 0 && slot < 0) slot = i;
  }
  // Only the area already loaded is tested, since the size of the next photo is not known yet; the
  // sum can therefore end above the limit.
  if (slot < 0 || g_bd.area >= BACKDROP_PHOTO_AREA || !g_bd.photosenabled) return;
  // The next photo waits until the last one has nearly gone. The falling levels are 198, 192 and
  // so on to 6 and 0, so the first level that passes is 6.
  if (g_bd.lastphoto >= 0) {
    const int32_t fade = g_bd.photos[g_bd.lastphoto].fade;
    if ((fade & 1) != 0 || fade >= 10) return;
  }
  int32_t team = 0, index = 0;
  // Drawn again while that photo is shown; a bounded number of times, so a
  // team whose every photo is up cannot hold the step.
  for (int32_t tries = 0; tries < 16; ++tries) {
    if (g_bd.teama < 0) {
      team = rnd(BACKDROP_TEAMS);
    } else {
      team = g_bd.teamb >= 0 && (random32() & 1) != 0 ? g_bd.teamb : g_bd.teama;
    }
    // For team 0 the run is the first 8 digits, so starts[0] is 0 and starts[1] is 8. An index of
    // 6 picks digit 8, and the name becomes "HVN8.FSH".
    index = g_bd.starts[team] + rnd(g_bd.starts[team + 1] - g_bd.starts[team]);
    if (!photoshown(team, index)) break;
  }
  // The loop may have used up its tries on photos that are all up; then this step starts nothing.
  if (photoshown(team, index)) return;
  char name[16];
  std::snprintf(name, sizeof name, "%s%d.FSH", kBackdropTeamCodes[team], kBackdropPhotoDigits[index]);
  const int32_t request = RFAsyncLoadByName(kRowPhotos, name, 1, nullptr, memdefaultflags, BackdropPhotoLoaded);
  // Nothing has been changed so far, so a refused request is simply tried again at a later step
  // with a new draw.
  if (request < 0) return;
  PhotoSlot& p = g_bd.photos[slot];
  p = PhotoSlot{};
  p.status = 1;
  p.team = team;
  p.index = index;
  p.request = request;
  // The slot was free and freephoto removes freed slots from the list, so a slot is listed once at
  // most and the list cannot outgrow its array.
  g_bd.order[g_bd.ordercount++] = slot;
  g_bd.lastphoto = slot;
}

void photostep() {
  startphoto();
  for (int32_t i = 0; i < BACKDROP_PHOTOS; ++i) {
    // Runs ahead of the timer test, so photos that hidephotos set to 0 are freed at the first step
    // after a wipe, even while a dialog holds the fades.
    if (g_bd.photos[i].status == 2 && g_bd.photos[i].fade < 6) freephoto(i);
  }
  if (!due(g_bd.nextphoto) || g_bd.dialogflag != 1) return;
  for (int32_t k = 0; k < g_bd.ordercount; ++k) {
    PhotoSlot& p = g_bd.photos[g_bd.order[k]];
    if (p.status != 2) continue;
    // Odd levels rise, even ones fall; a level past 200 turns even, so the
    // photo shows 205 for one step and then falls from 198.
    if (p.fade > 200) {
      p.fade -= 7;
    } else {
      // From 7 a photo climbs by 6 to 199 and 205 in 33 steps, drops to 198, and then needs 33
      // more steps to reach 0.
      p.fade = std::max(p.fade + ((p.fade & 1) != 0 ? 6 : -6), 0);
    }
    postphoto(p);
  }
  g_bd.nextphoto = now() + 20;
}

// ---- the picture change -------------------------------------------------------------

void picturename(int32_t kind, int32_t number, char* out, size_t size) {
  // The formats differ only below 10: number 7 of kind 1 gives "BG07.FSH". The numbers of kind 0
  // have two digits anyway.
  if (kind == 0) {
    std::snprintf(out, size, "BG%d.FSH", number);
  } else {
    std::snprintf(out, size, "BG%02d.FSH", number);
  }
}

int32_t picturenumber(int32_t kind) {
  if (kind >= 2) return kFixedPictures[kind - 2];
  const int32_t first = kind == 0 ? 64 : 1, count = kind == 0 ? 3 : 22;
  // Drawn again while it equals the picture on screen. The loop can end because both ranges hold
  // more than one number.
  int32_t number = first + rnd(count);
  while (number == shownslot().number && g_bd.onscreen == kind) number = first + rnd(count);
  return number;
}

// Step 1 of the change. If the request is refused, wipestate stays 1 and changerequested stays
// set, so BackdropTask comes back here after 30 ticks and BackdropIdle keeps returning 0.
void startload() {
  PictureSlot& in = incomingslot();
  const int32_t number = picturenumber(g_bd.requested);
  char name[16];
  picturename(g_bd.requested, number, name, sizeof name);
  in.number = number;
  const int32_t request = RFAsyncLoadByName(kRowBackgnd, name, 1, nullptr, memdefaultflags, BackdropLoaded);
  if (request < 0) {
    g_bd.nextstep = now() + 30;
    return;
  }
  // Cleared only once the load is accepted. A BackdropSetKind call made after this sets it again
  // and starts another change when this one is over.
  g_bd.changerequested = false;
  in.status = 1;
  in.request = request;
  g_bd.wipestate = 2;
}

// Called on every step of the wait, so a photo whose load completes meanwhile is hidden too. The
// test for 0 keeps a hidden photo from being posted again; photostep frees it later.
void hidephotos() {
  for (PhotoSlot& p : g_bd.photos) {
    if (p.status != 2 || p.fade == 0) continue;
    p.fade = 0;
    postphoto(p);
  }
}

// Posts one band, then either moves down or ends. With top 60 and bottom 420 the bands start at
// 60, 76 and so on to 412 and 428; at 428 the line is past bottom and the pictures change places.
void wipestep() {
  GUIPostEvent(GUI_EVK_REDRAW, 0, g_bd.wipeline, 640, kWipeBand);
  if (g_bd.wipeline > g_bd.bottom) {
    g_bd.wipestate = 0;
    // The old slot is emptied before shown flips, so it is ready as the incoming slot of the next
    // change.
    PictureSlot& old = shownslot();
    freeif(old.file);
    old = PictureSlot{};
    g_bd.shown = 1 - g_bd.shown;
    g_bd.onscreen = g_bd.requested;
    return;
  }
  g_bd.wipeline += kWipeBand;
  g_bd.nextstep = now() + 2;
}

// ---- the frame's animations --------------------------------------------------------------

uint8_t* panelshape(int32_t mode);

int32_t panelheight() { return g_bd.panel != nullptr ? shapeheight(g_bd.panel) : 0; }
int32_t panelwidth() { return g_bd.panel != nullptr ? shapewidth(g_bd.panel) : 0; }

// Returns true when the glint restarted (the call then ends).
bool glintstep() {
  const uint8_t* glint = g_bd.banners[kGL01];
  if (glint == nullptr || !due(g_bd.nextglint)) return false;
  const int32_t gw = shapewidth(glint), gh = shapeheight(glint);
  // The old position is kept for the repair and for the first zone; glintx and glinty move on
  // before the zones are added.
  const int32_t ox = g_bd.glintx, oy = g_bd.glinty;
  setbackpage();
  // Wipes out the old glint by drawing its banner again, clipped to the glint's rectangle. The row
  // decides which banner: the lower half of the screen takes the bottom one.
  setcliprect(ox, oy, ox + gw, oy + gh);
  if (oy >= 240) {
    if (g_bd.banners[kBA02] != nullptr) blitshapexy(g_bd.banners[kBA02], 0, g_bd.bottom);
  } else if (g_bd.banners[kBA01] != nullptr) {
    blitshapexy(g_bd.banners[kBA01], 0, 0);
  }
  resetcliprect();
  g_bd.glintx += 8;
  bool restart = false;
  // The glint alternates between two runs: along the top banner until x passes 450, then along the
  // bottom one from 214 until x passes 638. Each change of banner sets a random pause, during
  // which no glint is drawn.
  if (oy >= 320) {
    if (g_bd.glintx > 638) {
      g_bd.glintx = -gw;
      g_bd.glinty = g_bd.top - gh;
      g_bd.nextglint = now() + 50 + rnd(300);
      restart = true;
    }
  } else if (g_bd.glintx > 450) {
    g_bd.glintx = 214;
    g_bd.glinty = g_bd.bottom;
    g_bd.nextglint = now() + 40 + rnd(40);
    restart = true;
  }
  if (!restart) {
    putshapeblend(glint, g_bd.glintx, g_bd.glinty);
    g_bd.nextglint = now() + 1;
  }
  // Both rectangles are reported, the repaired one and the new one, or the front page would keep
  // the old glint.
  zoneadd(ox, oy, gw, gh);
  zoneadd(g_bd.glintx, g_bd.glinty, gw, gh);
  releasewindow();
  return restart;
}

// Moves the panel 4 pixels every 2 ticks. A panel 150 wide takes 38 steps to leave, is exchanged
// while none of it shows, and takes 38 steps to come in; the last step of each way is cut to 0 or
// to the full width.
void slidestep() {
  if (g_bd.slide == 0 || !due(g_bd.nextslide)) return;
  if (g_bd.slide == 1) {
    g_bd.panelvisible -= 4;
    if (g_bd.panelvisible <= 0) {
      g_bd.panelvisible = 0;
      // framemode changes only here, halfway through, so until then BackdropFrameMode's caller
      // still sees the old mode in the view.
      g_bd.framemode = g_bd.newmode;
      g_bd.panel = panelshape(g_bd.framemode);
      g_bd.slide = 2;
    }
  } else {
    g_bd.panelvisible += 4;
    if (g_bd.panelvisible >= panelwidth()) {
      g_bd.panelvisible = panelwidth();
      g_bd.slide = 0;
      GUIPostEvent(GUI_EVK_REDRAW, 636 - panelwidth(), g_bd.top, panelwidth() + 4, panelheight() - g_bd.top);
    }
  }
  // The panel's left edge is at 640 - panelvisible. The 4 extra columns to its left are those a
  // step outwards has just uncovered, and they need the background back. The height takes in at
  // least the top banner.
  const int32_t x0 = 636 - g_bd.panelvisible, h = std::max(panelheight(), g_bd.top);
  setbackpage();
  setcliprect(x0, 0, 640, h);
  const PictureSlot& pic = incomingslot().status == 2 ? incomingslot() : shownslot();
  if (pic.strips[2] != nullptr && pic.strips[0] != nullptr && pic.strips[1] != nullptr) {
    blitshapexy(pic.strips[2], shapewidth(pic.strips[0]) + shapewidth(pic.strips[1]), g_bd.top);
  }
  // Same order as BackdropDrawFrame, banner, corner piece, panel, so the strip matches a full
  // redraw.
  if (g_bd.banners[kBA01] != nullptr) blitshapexy(g_bd.banners[kBA01], 0, 0);
  if (g_bd.banners[kBA03] != nullptr) {
    putshapeblend(g_bd.banners[kBA03], 640 - shapewidth(g_bd.banners[kBA03]), g_bd.top);
  }
  if (g_bd.panel != nullptr) putshapeblend(g_bd.panel, 640 - g_bd.panelvisible, 0);
  resetcliprect();
  zoneadd(x0, 0, 640 - x0, h);
  releasewindow();
  g_bd.nextslide = now() + 2;
}

// The banner shapes converted (the file is freed) and the three panel files
// kept whole; a panel is its file's first shape.
void loadframe() {
  if (uint8_t* file = static_cast<uint8_t*>(RFLoadById(kRowBanner, memdefaultflags))) {
    if (validfile(file, 1)) {
      const char* tags[kBanners] = {"BA01", "BA02", "GL01", "BA03", "BA04"};
      for (int32_t i = 0; i < kBanners; ++i) {
        const uint8_t* s = findshape(file, tags[i]);
        // The pieces drawn with blitshapexy take the screen depth; those drawn with putshapeblend,
        // from GL01 on, are kept at 32 bits. The converted shapes do not depend on the file, which
        // is freed below.
        if (s != nullptr) g_bd.banners[i] = convshpdepth(s, i < kGL01 ? screendepth() : 32);
      }
    }
    freeblock(file);
  }
  auto* first = static_cast<uint8_t*>(RFLoadById(kRowPanel1, memdefaultflags));
  g_bd.panels[0] = validfile(first, 1) ? first : nullptr;
  if (first != nullptr && g_bd.panels[0] == nullptr) freeblock(first);
  for (int32_t i = 1; i < 3; ++i) {
    char name[16];
    // i of 1 and 2 gives "CLG3.FSH" and "CLG4.FSH"; together with the file loaded above they serve
    // frame modes 1 to 3 in turn.
    std::snprintf(name, sizeof name, "CLG%d.FSH", i + 2);
    uint8_t* f = loadfromarchive(name);
    g_bd.panels[i] = validfile(f, 1) ? f : nullptr;
    if (f != nullptr && g_bd.panels[i] == nullptr) freeblock(f);
  }
}

uint8_t* panelshape(int32_t mode) {
  // A mode outside 1 to 3 takes the nearest panel. The result lies inside the panel file and must
  // not be freed by itself.
  uint8_t* file = g_bd.panels[std::clamp(mode, 1, 3) - 1];
  return file != nullptr ? getshape(file, 0) : nullptr;
}

}  // namespace

// ---- interface ------------------------------------------------------------------------

void BackdropInit() {
  if (g_bd.initialised) return;
  const bool firststart = g_bd.firststart;
  // Overwrites every pointer without freeing, which is why a started backdrop returns above and
  // BackdropShutdown frees everything first. Only firststart is carried over.
  g_bd = Backdrop{};
  g_bd.firststart = firststart;
  loadframe();
  // Needs the banners from loadframe, and must come before BackdropSetRegion, which keeps the
  // region between top and bottom.
  g_bd.top = g_bd.banners[kBA01] != nullptr ? shapeheight(g_bd.banners[kBA01]) : 0;
  g_bd.bottom = 480 - (g_bd.banners[kBA02] != nullptr ? shapeheight(g_bd.banners[kBA02]) : 0);
  const int32_t number = 64 + rnd(3);
  char name[16];
  picturename(0, number, name, sizeof name);
  if (takepicture(shownslot(), loadfromarchive(name))) shownslot().number = number;
  g_bd.onscreen = 0;
  g_bd.framemode = 1;
  g_bd.panel = panelshape(1);
  g_bd.panelvisible = panelwidth();
  int32_t team = 0;
  // Each digit 1 opens a team's run. The 26 teams fill starts[0] to starts[25], and the final 1 at
  // position 171 fills starts[26], the end of the last run.
  for (int32_t i = 0; i < BACKDROP_DIGITS && team <= BACKDROP_TEAMS; ++i) {
    if (kBackdropPhotoDigits[i] == 1) g_bd.starts[team++] = i;
  }
  // Set before the first drawing, because BackdropRedraw returns at once while it is false.
  g_bd.initialised = true;
  if (!g_bd.firststart) {
    setbackpage();
    resetcliprect();
    BackdropRedraw();
    releasewindow();
    pageflip();
  }
  g_bd.firststart = false;
  GUIAddBackgroundFn(BackdropTask);
  GUIAddBackgroundFn(BackdropFrameTask);
  BackdropSetRegion(100, -1, -1, -1);
  g_bd.photosenabled = true;
  g_bd.dialogflag = 1;
  GUISetRedrawHooks(BackdropRedraw);
}

void BackdropShutdown() {
  GUIRemoveBackgroundFn(BackdropTask);
  GUIRemoveBackgroundFn(BackdropFrameTask);
  const bool was = g_bd.initialised;
  // Cleared before the loads are cancelled: a completion that still arrives then frees its own
  // file and leaves the slots alone.
  g_bd.initialised = false;
  if (!was) return;
  for (PictureSlot& s : g_bd.slots) freepicture(s);
  for (uint8_t*& b : g_bd.banners) freeif(b);
  for (uint8_t*& p : g_bd.panels) freeif(p);
  // It pointed into one of the panel files just freed.
  g_bd.panel = nullptr;
  for (int32_t i = 0; i < BACKDROP_PHOTOS; ++i) freephoto(i);
  // The hook is removed only if it is still this one; a hook set by someone else stays.
  if (GUIGetRedrawHook() == BackdropRedraw) GUISetRedrawHooks(nullptr);
}

void BackdropSetKind(int32_t kind) {
  if (kind < 0 || kind >= BACKDROP_KINDS) return;
  g_bd.requested = kind;
  g_bd.changerequested = true;
}

void BackdropSetLogos(int32_t a, int32_t b) {
  g_bd.photosenabled = true;
  if (a >= 0 && a < BACKDROP_TEAMS) {
    g_bd.teama = a;
    g_bd.teamb = b >= 0 && b < BACKDROP_TEAMS ? b : -1;
  } else {
    g_bd.teama = -1;
    g_bd.teamb = -1;
  }
}

void BackdropClearLogos() { g_bd.photosenabled = false; }

void BackdropGetLogos(int32_t* a, int32_t* b) {
  if (a != nullptr) *a = g_bd.teama;
  if (b != nullptr) *b = g_bd.teamb;
}

void BackdropFrameMode(int32_t mode) {
  if (g_bd.slide != 0) return;
  if (mode >= 5) {
    const int32_t others[3][2] = {{2, 3}, {1, 3}, {1, 2}};
    // The row is the current mode and holds the two other modes: in mode 2 the choice is between 1
    // and 3.
    mode = others[g_bd.framemode - 1][random32() & 1];
  }
  if (mode < 1 || mode > 3 || mode == g_bd.framemode) return;
  g_bd.newmode = mode;
  g_bd.slide = 1;
  g_bd.nextslide = now();
}

// x and y are settled first because the limits of w and h depend on them. The call in
// BackdropInit, (100, -1, -1, -1), gives x 100, width 540 and all rows from top to bottom.
void BackdropSetRegion(int32_t x, int32_t y, int32_t w, int32_t h) {
  if (x < 0 || x > 639) x = 0;
  if (y < g_bd.top || y > g_bd.bottom - 1) y = g_bd.top;
  if (w <= 0 || w > 640 - x) w = 640 - x;
  if (h <= 0 || h > g_bd.bottom - y) h = g_bd.bottom - y;
  g_bd.regionx = x;
  g_bd.regiony = y;
  g_bd.regionw = w;
  g_bd.regionh = h;
}

int32_t BackdropIdle() { return !g_bd.changerequested && g_bd.wipestate == 0 ? 1 : 0; }

void BackdropDialogFlag(int32_t flag) { g_bd.dialogflag = flag; }

void BackdropDrawFrame(int32_t x, int32_t y) {
  if (const uint8_t* s = g_bd.banners[kBA01]) blitshapexy(s, x, y);
  if (const uint8_t* s = g_bd.banners[kBA02]) blitshapexy(s, x, y + g_bd.bottom);
  if (const uint8_t* s = g_bd.banners[kBA03]) putshapeblend(s, x + 640 - shapewidth(s), y + g_bd.top);
  if (const uint8_t* s = g_bd.banners[kBA04]) putshapeblend(s, x, y + g_bd.bottom - shapeheight(s));
  if (g_bd.panel != nullptr) putshapeblend(g_bd.panel, x + 640 - g_bd.panelvisible, y);
}

void BackdropRedraw() {
  if (!g_bd.initialised) return;
  if (g_bd.wipestate == 3 && shownslot().status == 2 && incomingslot().status == 2) {
    // Rows above line show the incoming picture, rows from line on the old one. Once line passes
    // bottom the second part is empty and inrows draws nothing for it. Photos are left out during
    // the wipe.
    const int32_t line = g_bd.wipeline + kWipeBand;
    inrows(g_bd.top, line, [] { drawstrips(incomingslot()); });
    inrows(line, g_bd.bottom, [] { drawstrips(shownslot()); });
  } else {
    drawstrips(shownslot());
    drawphotos();
  }
  // Drawn last, so the frame covers the edges of picture and photos.
  BackdropDrawFrame(0, 0);
}

// Runs one step of the picture change each time nextstep is due. States 0 to 2 leave nextstep
// alone, apart from the 30-tick delay after a refused load, so they run on every call; the wipe
// sets its own pace.
void BackdropTask() {
  if (!g_bd.initialised || !due(g_bd.nextstep)) return;
  switch (g_bd.wipestate) {
    case 0:
      photostep();
      if (g_bd.changerequested) g_bd.wipestate = 1;
      break;
    case 1: startload(); break;
    case 2:
      hidephotos();
      if (incomingslot().status == 2) {
        FESFXPlay(8);
        g_bd.wipestate = 3;
      }
      break;
    case 3:
      if (shownslot().status == 2 && incomingslot().status == 2) {
        wipestep();
      } else {
        g_bd.wipestate = 0;
      }
      break;
    default: g_bd.wipestate = 0; break;
  }
}

void BackdropFrameTask() {
  if (!g_bd.initialised) return;
  if (glintstep()) return;
  slidestep();
}

void BackdropLoaded(int32_t status, void* file) {
  auto* data = static_cast<uint8_t*>(file);
  if (!g_bd.initialised) {
    if (status == 1 && data != nullptr) freeblock(data);
    return;
  }
  PictureSlot& in = incomingslot();
  // No load is awaited, so the file has no owner and is freed here.
  if (in.status != 1) {
    if (status == 1 && data != nullptr) freeblock(data);
    return;
  }
  in.request = -1;
  // A failed load (or a file that is no picture) keeps the picture on
  // screen and lets the next change be asked for.
  if (status != 1 || !takepicture(in, data)) {
    in = PictureSlot{};
    // Back to idle, or BackdropTask would wait in state 2 for a file that never comes.
    if (g_bd.wipestate == 2) g_bd.wipestate = 0;
    return;
  }
  // Prepared here, before state 3 begins: the wipe starts at the first row under the top banner,
  // and the waiting step is due at once.
  g_bd.wipeline = g_bd.top;
  g_bd.nextstep = now();
}

void BackdropPhotoLoaded(int32_t status, void* file) {
  auto* data = static_cast<uint8_t*>(file);
  int32_t slot = -1;
  for (int32_t i = 0; i < BACKDROP_PHOTOS && slot < 0; ++i) {
    if (g_bd.photos[i].status == 1) slot = i;
  }
  if (!g_bd.initialised || slot < 0) {
    if (status == 1 && data != nullptr) freeblock(data);
    return;
  }
  PhotoSlot& p = g_bd.photos[slot];
  // The load is over, so freephoto below finds no request to cancel.
  p.request = -1;
  if (status != 1 || !validfile(data, 1)) {
    if (status == 1 && data != nullptr) freeblock(data);
    freephoto(slot);
    return;
  }
  p.file = data;
  p.shape = getshape(data, 0);
  p.status = 2;
  // Odd, so the photo starts by rising, and above 5, so photostep does not free it at once.
  p.fade = 7;
  const int32_t w = shapewidth(p.shape), h = shapeheight(p.shape);
  g_bd.area += w * h;
  // In a region 540 wide a photo of 200 lands 0 to 339 columns from the left edge. A photo as
  // large as the region or larger starts at the region's edge and may reach beyond it.
  p.x = g_bd.regionx + (w < g_bd.regionw ? rnd(g_bd.regionw - w) : 0);
  p.y = g_bd.regiony + (h < g_bd.regionh ? rnd(g_bd.regionh - h) : 0);
}

BackdropView BackdropGetView() {
  BackdropView v{};
  v.initialised = g_bd.initialised ? 1 : 0;
  v.wipestate = g_bd.wipestate;
  v.wipeline = g_bd.wipeline;
  v.picture = shownslot().number;
  v.kind = g_bd.onscreen;
  v.incomingstatus = incomingslot().status;
  v.framemode = g_bd.framemode;
  v.panelvisible = g_bd.panelvisible;
  v.slide = g_bd.slide;
  v.top = g_bd.top;
  v.bottom = g_bd.bottom;
  v.regionx = g_bd.regionx;
  v.regiony = g_bd.regiony;
  v.regionw = g_bd.regionw;
  v.regionh = g_bd.regionh;
  v.area = g_bd.area;
  v.photosenabled = g_bd.photosenabled ? 1 : 0;
  v.dialogflag = g_bd.dialogflag;
  for (int32_t i = 0; i < BACKDROP_PHOTOS; ++i) {
    const PhotoSlot& p = g_bd.photos[i];
    v.photos[i] = BackdropPhotoView{p.status, p.team, p.index, p.fade, p.x, p.y,
                                    p.shape != nullptr ? shapewidth(p.shape) : 0,
                                    p.shape != nullptr ? shapeheight(p.shape) : 0};
  }
  return v;
}

void BackdropReset() { g_bd = Backdrop{}; }
