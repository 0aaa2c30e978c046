// The PowerVR back end: row 2 of the back-end table, the 35 operations over
// the "sgl.dll" module (platform/sgl.h) and the display device.
//
// The board renders whole frames: drawing operations queue primitives into
// the open frame, POWERVR_flushwindow starts the render, and hwwaitrender
// and hwswapbuffers finish it and flip. The display device is opened,
// given its mode and released on the window thread: the back end posts its
// messages (1124 open, 1125 mode and surfaces, 1128 release), its handlers
// store the device's result in the result word and signal the back end's
// event, and the back end waits on the event for a bounded time; a window
// thread that does not answer ends the operation in failure.
//
// Host services: the table of state 19 when one was given, else the
// engine's own (the main window, the message-handler table, the system
// tasks and the debug output). Handlers the back end enters into the
// message-handler table are replaced by the ones they displaced when the
// back end shuts down.
//
// Main thread only (the message handlers run on the window thread).
#pragma once

#include <cstdint>

#include "graphics/backend.h"
#include "graphics/powervr/pvrstate.h"

// The row's operations.
BackEndOps POWERVROps();

// The mode table: count entries of six words {width, height, bits (15 for
// 1:5:5:5), pixel-format id, frames that fit in video memory, the same
// again}; entry 0 is empty. Null before the first hwinit with the library.
const int32_t* PVRmodetable(int32_t* count);

// The condition words of the back end, for tests.
struct PVRStatus {
  bool displayopen = false;
  bool frameopen = false;
  bool renderpending = false;
  bool fliprequested = false;
  bool windowlocked = false;
  bool renderlocked = false;   // a render holds the selected surface locked
  bool regionchanged = false;
  int32_t result = 0;          // the display's last result (1400: no main window)
  int32_t colourmode = 0;
  int32_t screendevice = 0;
  int32_t clearquads = 0;      // quads hwclearbuffer drew
  int32_t tiles[4] = {};       // the tiles of the last hwclipwindow
};
PVRStatus PVRstatus();

// The longest wait for the window thread, in milliseconds of the clock
// (default 10 seconds).
void PVRsetwaitlimit(uint32_t milliseconds);
// Texture nodes the pool holds (one memory page's worth).
int32_t PVRpoolcapacity();

// Back to a fresh back end: the board released, the library freed, the
// states and the host table at their defaults.
void PVRReset();
