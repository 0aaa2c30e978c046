// The keys the front-end GUI polls beyond GUI_KEY_ENTER and GUI_KEY_ESCAPE
// (gui/guiobj.h), numbered in the same key-event space.
#pragma once

#include <cstdint>

// Tab moves the focus to the next selectable object (Shift+Tab back).
inline constexpr int32_t GUI_KEY_TAB = 6;
