// Tests watch the widget-set stand-in through these counters.
#pragma once

#include <cstdint>

struct WidgetStandinLog {
  int32_t btnloads = 0;
  int32_t btnfrees = 0;
  int32_t cleanups = 0;
};

WidgetStandinLog& widgetstandinlog();
void resetwidgetstandin();
