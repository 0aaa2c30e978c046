// The pause menu in network play: pause and resume asked of the game's
// host through the network client, the requests made while paused sent
// one a frame, the waiting box shown until the host has everybody back,
// and the menu opened when the host's pause reaches this machine.
#include <cstring>
#include <string>

#include "graphics/dispmgr.h"
#include "graphics/overlays.h"
#include "graphics/palette.h"
#include "graphics/primitives.h"
#include "graphics/windows.h"
#include "gui/drawitem.h"
#include "gui/ugi.h"
#include "ingame/ingame.h"
#include "ingame/ingame_trace.h"
#include "ingame/pause.h"
#include "net/netclient.h"
#include "shell/gamefonts.h"
#include "shell/strings.h"

namespace {

int requestpause(int kind) { return NGCRequestPause(static_cast<uint32_t>(kind)); }
int requestresume(int) { return NGCRequestResume(); }
int sendcommand(uint32_t word) { return NGCSendCommand(word); }

constexpr int kCmdGoalie = 13;
constexpr int kHomeShift = 4, kAwayShift = 10;

// The waiting box: a 260 x 50 panel of 8 bits shown as an overlay.
constexpr int32_t kBoxW = 260, kBoxH = 50, kBoxX = 190, kBoxY = 215;
constexpr uint32_t kBoxOverlayFlags = 0x10;
WIND* waitbox = nullptr;
bool waitboxshown = false;  // asked for, even where no surface could be made

void freewaitbox() {
  if (waitbox == nullptr) return;
  DMRemoveOverlay(waitbox->pixelbase);
  freewindow(waitbox);
  waitbox = nullptr;
}

// Paints the box into its own surface: grey, a dark inside, the bevel and
// the text centred.
void paintwaitbox(int kind) {
  WindowState saved{};
  savewindowstate(&saved);
  setwindow(waitbox);
  fillrect(0, 0, kBoxW, kBoxH, rgbtopixel(0xA0A0A0));
  fillrect(4, 4, 252, 42, 254);
  fillrect(0, 0, 2, kBoxH, rgbtopixel(0xC0C0C0));
  fillrect(kBoxW - 2, 0, 2, kBoxH, rgbtopixel(0x808080));
  fillrect(0, 0, kBoxW, 2, rgbtopixel(0xF0F0F0));
  fillrect(0, kBoxH - 2, kBoxW, 2, rgbtopixel(0x606060));
  const char* text = STRGet(0, kind == 0 ? 595 : 596);
  if (text != nullptr) {
    FONTSelect(1);
    FONTSetColours(0xFFFFFFFF, 0xFF000000);
    FONTDrawString(GP_JUST_CENTRE | GP_JUST_MIDDLE, 130, 25, text);
  }
  restorewindowstate(&saved);
}

}  // namespace

PauseNetOps pausenetops = {requestpause, requestresume, sendcommand};

void PAUSENetOpenMenu() { UGIAddProcess(PAUSEOpen, 0); }

int PAUSENetRequestTask(intptr_t kind) {
  INGAMETrace("PAUSENetRequestTask " + std::to_string(kind));
  return pausenetops.requestpause(static_cast<int>(kind)) != 0 ? 1 : 0;
}

int PAUSENetResumeTask(intptr_t kind) {
  INGAMETrace("PAUSENetResumeTask " + std::to_string(kind));
  if (pausenetops.requestresume(static_cast<int>(kind)) != 0) return 1;
  PAUSEShowWaitBox(static_cast<int>(kind));
  return 0;
}

int PAUSESendRequestsTask(intptr_t) {
  // Goalies first, then each side's request bytes in slot order; one send
  // a frame, a refused one tried again the next frame.
  for (int side = 0; side < 2; ++side) {
    const auto bit = static_cast<uint8_t>(1 << side);
    if ((pauserequests.goalie & bit) == 0) continue;
    const uint32_t word = static_cast<uint32_t>(kCmdGoalie) << (side == 0 ? kHomeShift : kAwayShift);
    INGAMETrace("PAUSESendRequestsTask " + std::to_string(word));
    if (pausenetops.sendcommand(word) == 0) pauserequests.goalie = static_cast<uint8_t>(pauserequests.goalie & ~bit);
    return 1;
  }
  for (int side = 0; side < 2; ++side) {
    for (uint8_t& code : pauserequests.request[side]) {
      if (code == 0) continue;
      const uint32_t word = static_cast<uint32_t>(code & 0x3F) << (side == 0 ? kHomeShift : kAwayShift);
      INGAMETrace("PAUSESendRequestsTask " + std::to_string(word));
      if (pausenetops.sendcommand(word) == 0) code = 0;
      return 1;
    }
  }
  return 0;
}

void PAUSEShowWaitBox(int kind) {
  if (waitboxshown) return;
  waitboxshown = true;
  INGAMETrace("PAUSEShowWaitBox " + std::to_string(kind));
  // Without the match's display (no view to lie over) the box is only
  // remembered, so that hiding it pairs with this call.
  if (displaymanager.slots == nullptr) return;
  waitbox = createwindowsimple(kBoxW, kBoxH, 8, 0x300);
  if (waitbox == nullptr) return;
  paintwaitbox(kind);
  if (DMAddOverlay(kBoxX, kBoxY, waitbox->pixelbase, kBoxOverlayFlags) == 0) freewaitbox();
}

void PAUSEHideWaitBox() {
  if (!waitboxshown) return;
  waitboxshown = false;
  INGAMETrace("PAUSEHideWaitBox");
  freewaitbox();
}

bool PAUSEWaitBoxShown() { return waitboxshown; }
const WIND* PAUSEWaitBoxSurface() { return waitbox; }

void PAUSENetResetState() {
  // Surfaces go with the memory manager's and the display manager's own
  // resets; only the pointers are forgotten here.
  waitbox = nullptr;
  waitboxshown = false;
  pausenetops = PauseNetOps{requestpause, requestresume, sendcommand};
}
