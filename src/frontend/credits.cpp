// The credits show: its own loop over the photo credits, the crossfades and
// the scrolling text, until a key, a mouse button or a window close.
//
// Each loop step draws the whole frame on the back page (the current
// background, then the step's pointer and lines, the lines clipped to the
// step's window) and flips, so the picture never depends on what an earlier
// frame left behind.
#include <array>
#include <cstdio>
#include <cstring>

#include "arena/intro.h"
#include "cmn/keyboard.h"
#include "cmn/memory.h"
#include "cmn/mouse.h"
#include "cmn/random.h"
#include "cmn/timer.h"
#include "cmn/window.h"
#include "frontend/credits.h"
#include "frontend/credits_testseam.h"
#include "frontend/feservices.h"
#include "frontend/frontend.h"
#include "graphics/blends.h"
#include "graphics/display.h"
#include "graphics/fonts.h"
#include "graphics/palette.h"
#include "graphics/primitives.h"
#include "graphics/shapes.h"
#include "graphics/smooth.h"
#include "graphics/surfaces.h"
#include "graphics/windows.h"
#include "gui/guimgr.h"
#include "shell/gamefonts.h"
#include "shell/rfload.h"

namespace {

constexpr std::array<int32_t, 3> kBackgroundRows = {CRED_ROW_BACKGROUND_A, CRED_ROW_BACKGROUND_B,
                                                    CRED_ROW_BACKGROUND_C};
constexpr int32_t kMusicTrack = 82;
constexpr int32_t kFadeSteps = 17;
constexpr uint32_t kLineTicks = 144;

struct CREDState {
  bool running = false;
  uint8_t* pointers = nullptr;  // shape file of the three pointers
  CREDPhotoCredits credits;
  std::vector<std::string> lines;
  std::array<WIND*, 3> background{};
  WIND* work = nullptr;
  int32_t shown = 0;  // background on screen: 0 A, 1 B, 2 C
  CREDShow show;
  CREDInput input;
  int32_t start = 0;
  int32_t laststep = 0;
  int32_t linestart = 0;
  bool music = false;
};
CREDState cs;

// The whole file of a row and its size; null when missing or empty.
uint8_t* loadrow(int32_t row, size_t* size) {
  auto* data = static_cast<uint8_t*>(RFLoadById(row, 0));
  const int32_t bytes = data != nullptr ? blocksize(data) : 0;
  *size = bytes > 0 ? static_cast<size_t>(bytes) : 0;
  return data;
}

// A background: the three 213-pixel strips of its shape file side by side
// in a 640 x 480 window (black where a strip is missing).
WIND* loadbackground(int32_t which) {
  WIND* w = createwindowsimple(640, 480, 0, 0);
  if (w == nullptr) return nullptr;
  size_t size = 0;
  uint8_t* file = loadrow(kBackgroundRows[static_cast<size_t>(which)], &size);
  WindowState saved;
  savewindowstate(&saved);
  setwindow(w);
  clearwindow(0);
  if (file != nullptr && shapefilevalid(file, static_cast<int32_t>(size)) != 0) {
    for (int32_t i = 0; i < 3 && i < numshapes(file); ++i) {
      const uint8_t* s = getshape(file, static_cast<uint32_t>(i));
      if (s != nullptr) putshapesmooth(s, 213 * i, 0, shapewidth(s), shapeheight(s));
    }
  }
  restorewindowstate(&saved);
  if (file != nullptr) freeblock(file);
  return w;
}

// The background onto the back page (a memory window: the blit draws it
// through the shape path and leaves the back page selected for the pointer
// and lines after it).
void drawbackground(int32_t which) {
  WIND* w = cs.background[static_cast<size_t>(which)];
  if (w != nullptr) blitwindowat(w, getbackpage(), 0, 0);
}

// A line centred on cx in the game font's colours (0xAARRGGBB): the font
// draws no background, so the line's box is filled with bg first.
void printcentred(const char* text, int32_t cx, int32_t y, uint32_t fg, uint32_t bg) {
  const int32_t w = textwidth256(text);
  const int32_t x = cx - w / 2;
  if (w > 0) fillrect(x - 4, y - 1, w + 8, fontheight() + 2, rgbtopixel(bg));
  FONTSelect(4);  // the show's font, whatever a system task selected meanwhile
  FONTSetColours(fg, bg);
  printat(text, x, y);
}

// Shows the background on both pages.
void showboth(int32_t which) {
  for (int32_t page = 0; page < 2; ++page) {
    setbackpage();
    drawbackground(which);
    pageflip();
  }
}

// One photo step: the entry's pointer at its fade level, its two lines.
void photostep() {
  const int32_t now = timerticks.load();
  if (tickdiff(now, cs.laststep) <= 2) return;
  cs.laststep = now;
  const int32_t last = cs.show.mode == 0 ? cs.credits.bank1 : cs.credits.bank1 + cs.credits.bank2;
  if (cs.show.entry < last && cs.show.entry >= 0) {
    const CREDPhotoEntry& e = cs.credits.entries[static_cast<size_t>(cs.show.entry)];
    setbackpage();
    drawbackground(cs.shown);
    if (cs.pointers != nullptr && e.shape < numshapes(cs.pointers)) {
      const uint8_t* s = getshape(cs.pointers, static_cast<uint32_t>(e.shape));
      if (s != nullptr) putshapefade(s, e.x, e.y, CRED_FADE[static_cast<size_t>(cs.show.fade)]);
    }
    printcentred(e.first, 320, 418, 0xFF000000, 0xFFAAAAAA);
    printcentred(e.second, 320, 453, 0xFFFFFFFF, 0xFF000000);
    pageflip();
  }
  CREDPhotoAdvance(&cs.show, cs.credits);
}

// A crossfade to the next background (B, C, then A again).
void crossfade() {
  const int32_t next = cs.show.mode == 1 ? 1 : (cs.show.mode == 3 ? 2 : 0);
  WIND*& slot = cs.background[static_cast<size_t>(next)];
  if (slot != nullptr) freewindow(slot);
  slot = loadbackground(next);
  WIND* from = cs.background[static_cast<size_t>(cs.shown)];
  if ((displayconfig.load() & 1) != 0 && slot != nullptr && from != nullptr) FADECrossfade(slot, from, cs.work);
  cs.shown = next;
  showboth(next);
  CREDCrossfaded(&cs.show, cs.credits);
  cs.linestart = timerticks.load();
}

void scrollstep() {
  uint32_t e = static_cast<uint32_t>(tickdiff(timerticks.load(), cs.linestart));
  if (e >= kLineTicks) {
    CREDScrollAdvance(&cs.show, static_cast<int32_t>(cs.lines.size()), kLineTicks);
    cs.linestart += static_cast<int32_t>(kLineTicks);
    e -= kLineTicks;
    if (e >= kLineTicks) e = kLineTicks - 1;
    if (cs.show.mode != 4) return;
  }
  setbackpage();
  drawbackground(cs.shown);
  setcliprect(160, 150, 160 + 320, 150 + 160);
  for (int32_t i = 0; i < cs.show.visible; ++i) {
    const size_t line = static_cast<size_t>(cs.show.first + i);
    if (line >= cs.lines.size()) break;
    printcentred(cs.lines[line].c_str(), 320, CREDScrollLineY(cs.show, i, e), 0xFFFFFFFF, 0xFF000000);
  }
  resetcliprect();
  pageflip();
}

}  // namespace

bool CREDStart() {
  cs = CREDState{};
  installkeyhook(1, nullptr);
  FONTSelect(4);
  FEServicesInUse().AUDStreamSetVolume(0, timerfrequency.load());
  flushkeys();
  size_t size = 0;
  uint8_t* photo = loadrow(CRED_ROW_PHOTOS, &size);
  CREDParsePhotoFile(photo, size, &cs.credits);
  if (photo != nullptr) freeblock(photo);
  size_t pointersize = 0;
  cs.pointers = loadrow(CRED_ROW_POINTERS, &pointersize);
  if (cs.pointers != nullptr && shapefilevalid(cs.pointers, static_cast<int32_t>(pointersize)) == 0) {
    freeblock(cs.pointers);
    cs.pointers = nullptr;
  }
  cs.background[0] = loadbackground(0);
  uint8_t* text = loadrow(CRED_ROW_TEXT, &size);
  cs.lines = CREDParseText(reinterpret_cast<const char*>(text), size);
  if (text != nullptr) freeblock(text);
  cs.work = createwindowsimple(640, 480, 0, 0);
  showboth(0);
  cs.start = cs.laststep = cs.linestart = timerticks.load();
  cs.running = true;
  return true;
}

bool CREDFrame() {
  if (!cs.running) return false;
  if (FECloseQueued != 0 || FEExitFlag != FE_STAY) return false;
  int32_t buttons = 0, x = 0, y = 0;
  getmouse(&buttons, &x, &y);
  if (CREDPoll(&cs.input, buttons, readkey(), &cs.credits) == 0) return false;
  switch (cs.show.mode) {
    case 0:
    case 2: photostep(); break;
    case 4: scrollstep(); break;
    default: crossfade(); break;
  }
  if (!cs.music && tickdiff(timerticks.load(), cs.start) > timerfrequency.load() + 10) {
    FEServicesInUse().AUDStreamPlay(kMusicTrack, 0);
    cs.music = true;
  }
  return true;
}

void CREDFinish() {
  if (cs.pointers != nullptr) freeblock(cs.pointers);
  for (WIND*& w : cs.background) {
    if (w != nullptr) freewindow(w);
    w = nullptr;
  }
  if (cs.work != nullptr) freewindow(cs.work);
  const bool closing = FECloseQueued != 0 || FEExitFlag != FE_STAY;
  cs = CREDState{};
  FEMusicSwitch(75 + static_cast<int32_t>(random32() % 3));
  if (!closing && FEReturnScreen != nullptr) AddProcessCallback(FEReturnScreen, 0);
  removekeyhook();
}

const CREDShow& CREDCurrentShow() { return cs.show; }
const CREDPhotoCredits& CREDCurrentCredits() { return cs.credits; }
size_t CREDLineCount() { return cs.lines.size(); }

int32_t CREDRun(int32_t arg) {
  RemoveProcessCallback(CREDRun, arg);
  CREDStart();
  while (CREDFrame()) waittickstasks(1);
  CREDFinish();
  return 0;
}
