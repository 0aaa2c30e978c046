#include "graphics/backend.h"

#include <array>

#include "cmn/monomem.h"
#include "graphics/glide/glide.h"
#include "graphics/powervr/powervr.h"

BackEndOps hwops{};
BackEndCaps* active3d = nullptr;

namespace {

std::array<BackEndOps, BACKEND_ROWS> backendtable{};
int32_t currentrow = 0;

// The slots the selection sequence calls: a row without them cannot be
// started.
bool startable(const BackEndOps& ops) {
  return ops.hwdescribe && ops.hwdetect && ops.hwinit && ops.hwshutdown && ops.hwselectdevice &&
         ops.hwsetvideomode && ops.hwsetstate;
}

BackEndCaps* fallbacktosoftware() {
  set3ddevice(BACKEND_SOFTWARE);
  active3d = nullptr;
  return nullptr;
}

}  // namespace

decltype(BackEndOps::hwdrawpoints) set3ddevice(int32_t n) {
  if (n < 0 || n >= BACKEND_ROWS) n = BACKEND_SOFTWARE;
  currentrow = n;
  hwops = backendtable[static_cast<size_t>(n)];
  return hwops.hwdrawpoints;
}

int32_t get3ddevice() { return currentrow; }

int32_t num3ddevices() { return BACKEND_ROWS; }

int32_t setbackendrow(int32_t row, const BackEndOps& ops) {
  if (row <= BACKEND_SOFTWARE || row >= BACKEND_ROWS) return 0;
  backendtable[static_cast<size_t>(row)] = ops;
  return 1;
}

const BackEndOps& backendrow(int32_t row) {
  if (row < 0 || row >= BACKEND_ROWS) row = BACKEND_SOFTWARE;
  return backendtable[static_cast<size_t>(row)];
}

BackEndCaps* start3dbackend(int32_t setting, const BackEndDetectHooks& hooks) {
  if (setting == BACKEND_SOFTWARE) return fallbacktosoftware();
  set3ddevice(setting);
  if (get3ddevice() == BACKEND_SOFTWARE || !startable(hwops)) {
    monoprint("start3dbackend: no back end in row %d\n", setting);
    return fallbacktosoftware();
  }
  if (hooks.beforedetect) hooks.beforedetect();
  hwops.hwdetect();  // the score is not used: the start below decides
  if (hooks.afterdetect) hooks.afterdetect();
  active3d = hwops.hwdescribe();
  if (active3d == nullptr) return fallbacktosoftware();
  // A back end that does not start would be called by every layer through
  // the 3-D flag: shut it down and draw in software instead.
  if (hwops.hwinit() == 0 || hwops.hwselectdevice(0) == 0 || hwops.hwsetvideomode(1, 2, 1) == 0) {
    monoprint("start3dbackend: the back end of row %d did not start\n", setting);
    hwops.hwshutdown();
    return fallbacktosoftware();
  }
  hwops.hwsetstate(HWSTATE_SWAPINTERVAL, 0);
  hwops.hwsetstate(HWSTATE_DEPTH, 1);
  hwops.hwsetstate(HWSTATE_FILTER, 1);
  return active3d;
}

void resetbackends() {
  backendtable.fill(BackEndOps{});
  currentrow = 0;
  hwops = BackEndOps{};
  active3d = nullptr;
}

void installbackends() {
  setbackendrow(BACKEND_GLIDE, GLIDEOps());
  setbackendrow(BACKEND_POWERVR, POWERVROps());
}
