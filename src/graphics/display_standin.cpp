// Stand-in for the graphics engine's display services behind
// graphics/display.h.
#include "graphics/display.h"

#include "cmn/engine.h"
#include "cmn/window.h"
#include "graphics/view.h"

namespace {

// Provides a reduced display that has a window but no device or mode list. setmode fills in
// default sizes, has the window layer make the window and sets displaystate to 7 once that
// succeeds. displayengineservices passes setmode and setfont to the engine start-up; the font
// pointer is just stored for currentfont to return.
const void* enginefont = nullptr;

int32_t normalise(int32_t value, int32_t zero, int32_t minus_one) {
  if (value == 0) return zero;
  if (value == -1) return minus_one;
  return value;
}

}  // namespace

int32_t setmode(int32_t width, int32_t height, int32_t depth) {
  width = normalise(width, 640, 1024);
  height = normalise(height, 480, 768);
  depth = normalise(depth, 16, 16);
  (void)depth;  // every mode of this stand-in is 16-bit
  const int32_t fullscreen = (displayconfig.load() & 1) != 0 ? 1 : 0;
  // On failure displaystate keeps its earlier value.
  if (initwindow(width, height, fullscreen) == 0) return 0;
  displaystate.store(7);
  return 1;
}

plat::WindowHandle getmainwindow() { return displayrecord.window.load(); }

void setfont(const void* font) { enginefont = font; }

const void* currentfont() { return enginefont; }

EngineServices displayengineservices() {
  EngineServices s;
  s.setmode = setmode;
  s.setfont = [](const void* font) { setfont(font); };
  viewengineservices(s);
  return s;
}
