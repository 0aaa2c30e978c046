// Pop-up frames: the dialog frame (a translucent body inside the bank's
// corner and edge pieces) and the box (a translucent body inside four
// corner pieces and thin blue lines). Both are static objects whose first
// item is the body, so other widgets hang their own items under it.
#pragma once

#include <cstdint>

#include "gui/guiobj.h"

inline constexpr uint32_t DIALOG_BODY = 0xD0000000;
inline constexpr uint32_t DIALOG_BOXLINE = 0xFF02175F;

// A frame of width x height at (x, y); a frame too small for its corners
// grows to hold them (a dialog frame lower than y 200 grows upward). Edge
// pieces are tiled into windows the items own. 1 for a null object or when
// an item or a piece of the bank is missing, else 0.
int32_t DialogCreate(GUIObject* object, int32_t x, int32_t y, int32_t width, int32_t height);
int32_t BoxCreate(GUIObject* object, int32_t x, int32_t y, int32_t width, int32_t height);
