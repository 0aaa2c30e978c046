// The compiled screen layouts' constant tables, generated at build time from
// content/layouts (tools/layouts, zebor-laycc): the names in their fixed
// order and the x, y, width and height of item i of layout L at
// L * LAY_ITEMS + i. Item 0 and the items a layout does not use are zero.
#pragma once

#include <cstdint>

inline constexpr int32_t LAY_COUNT = 37;
inline constexpr int32_t LAY_ITEMS = 100;

extern const char* const kLayoutNames[LAY_COUNT];
extern const int32_t kLayoutX[LAY_COUNT * LAY_ITEMS];
extern const int32_t kLayoutY[LAY_COUNT * LAY_ITEMS];
extern const int32_t kLayoutW[LAY_COUNT * LAY_ITEMS];
extern const int32_t kLayoutH[LAY_COUNT * LAY_ITEMS];
