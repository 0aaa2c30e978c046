// Tests watch the widget set's clean-up stand-in through these counters.
#pragma once

#include <cstdint>

struct WidgetStandinLog {
  int32_t cleanups = 0;
};

WidgetStandinLog& widgetstandinlog();
void resetwidgetstandin();
