/*
 * Starts the engine's services in a fixed order, calling graphics through a replaceable table of
 * functions. setengineservices has to come before initengine for a caller's own functions to be
 * used. Threads and memory come first, then the display, on which all later steps depend; input,
 * the load check and the view follow. An optional trace hears each step's name just before the
 * step runs.
 */
#include "cmn/engine.h"

#include <atomic>

#include "cmn/cpu.h"
#include "cmn/keyboard.h"
#include "cmn/memory.h"
#include "cmn/mouse.h"
#include "cmn/threads.h"
#include "cmn/timer.h"
#include "graphics/display.h"

int32_t displaymodewidth = 0;
int32_t displaymodeheight = 0;
int32_t displaymodedepth = 0;

namespace {

EngineServices g_services;
std::atomic<EngineTrace> g_trace{nullptr};
// Stays set for the life of the process, even across resetengine, so textstateexit is registered
// once. That function uses whatever table is current when it runs.
bool g_textstate = false;

void step(const char* name) {
  if (EngineTrace t = g_trace.load()) t(name);
}

void textstateexit() {
  g_services.freeglyphrender();
  g_services.cleartextstate();
}

}  // namespace

// ---------------------------------------------------------------- stand-ins

namespace enginestandin {
int32_t setmode(int32_t, int32_t, int32_t) { return 0; }
void setpalette(int32_t, int32_t, const uint32_t*) {}
void setfont(const void*) {}
uint32_t rgbtopixel(uint32_t argb) { return argb; }
void settextcolour(uint32_t, uint32_t) {}
void cleartextstate() {}
void freeglyphrender() {}
void setviewdegrees(int32_t, int32_t, int32_t, int32_t) {}
void setview(int32_t, int32_t) {}
const uint32_t defaultpalette[256] = {};
}  // namespace enginestandin

// ---------------------------------------------------------------- start-up

void setengineservices(const EngineServices& services) { g_services = services; }
const EngineServices& engineservices() { return g_services; }
void setenginetrace(EngineTrace trace) { g_trace = trace; }

void resetengine() {
  g_services = EngineServices{};
  g_trace = nullptr;
}

void inittextstate(int64_t) {
  if (g_textstate) return;
  g_textstate = true;
  g_services.cleartextstate();
  atexitfunc(textstateexit);
}

void initengine() {
  step("initthreads");
  initthreads();
  if (lowmemadr == nullptr) {
    step("initmem");
    initmem(200);
  }
  // A display that is already open is kept. After setmode the state is tested again, because the
  // result of setmode is not used.
  if (displaystate.load() == 0) {
    step("setmode");
    g_services.setmode(displaymodewidth, displaymodeheight, displaymodedepth);
  }
  // Without a display nothing below is started; the caller sees it from
  // the display state.
  if (displaystate.load() == 0) {
    step("nodisplay");
    return;
  }
  step("setpalette");
  g_services.setpalette(0, 256, g_services.defaultpalette);
  step("inittimer");
  // A timer that already has a rate keeps it; otherwise 120 is used.
  inittimer(timerfrequency.load() > 0 ? timerfrequency.load() : 120);
  step("getcputype");
  getcputype();
  int64_t speed = getcpuspeed();
  step("inittextstate");
  inittextstate(speed);
  step("setfont");
  g_services.setfont(g_services.builtinfont);
  step("settextcolour");
  // White text on black, both fully opaque, converted to the display's own pixel values first.
  g_services.settextcolour(g_services.rgbtopixel(0xFFFFFFFF), g_services.rgbtopixel(0xFF000000));
  if (!mousepresent()) {
    step("initmouse");
    initmouse();
  }
  step("keyboard");
  numlockoff();
  initkeyboard();
  keyboardtype();
  step("keyreader");
  setkeyreader(keyreader);
  defaultkeybindings();
  step("postload");
  g_services.installcrcfcheck();
  step("view");
  g_services.setviewdegrees(30, 20, displayrecord.width.load(), displayrecord.height.load());
  g_services.setview(0, 0);
}
