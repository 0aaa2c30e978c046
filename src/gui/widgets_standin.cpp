// Stand-in for the widget set's common screen clean-up: the calls are
// counted, nothing else happens.
#include "gui/widgets.h"
#include "gui/widgets_testseam.h"

namespace {
WidgetStandinLog g_log;
}

WidgetStandinLog& widgetstandinlog() { return g_log; }
void resetwidgetstandin() { g_log = WidgetStandinLog{}; }

void ScreenCleanup() { ++g_log.cleanups; }
