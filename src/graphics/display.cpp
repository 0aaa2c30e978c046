#include "graphics/display.h"

DisplayRecord displayrecord;
std::atomic<int32_t> displaystate{0};
std::atomic<uint8_t> displayconfig{0};
