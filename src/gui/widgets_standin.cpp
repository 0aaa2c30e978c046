// Stand-in for the widget set's shape bank and screen clean-up: the calls
// are counted, nothing else happens.
#include "gui/widgets.h"
#include "gui/widgets_testseam.h"

namespace {
WidgetStandinLog g_log;
}

WidgetStandinLog& widgetstandinlog() { return g_log; }
void resetwidgetstandin() { g_log = WidgetStandinLog{}; }

int32_t FEBtnLoadShapes() {
  ++g_log.btnloads;
  return 0;
}

void FEBtnFree() { ++g_log.btnfrees; }

void ScreenCleanup() { ++g_log.cleanups; }

