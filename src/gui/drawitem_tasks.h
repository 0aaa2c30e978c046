// Inside the draw items: the table that ties an item with a running task
// (animated sequences, titles) to the small number its task receives, and
// the title's draw, bounds and free. Not for other modules.
#pragma once

#include <cstdint>

#include "gui/drawitem.h"
#include "gui/guimgr.h"

// Most items with a running task at one time.
inline constexpr int32_t GP_TASK_SLOTS = 64;

// Adds fn as a task whose argument names the item; the slot, or -1 when
// every slot is taken (the item then stays still).
int32_t GPTaskStart(GUIDrawItem* item, GUITaskFn fn);
// The item of a task slot; null for a slot outside the table or free.
GUIDrawItem* GPTaskItem(int32_t slot);
// Removes the item's task and frees its slot (nothing when it has none).
void GPTaskStop(GUIDrawItem* item);
// Forgets every slot (tests).
void GPTaskReset();

// The title's share of the type table (gui/title.cpp).
int32_t GPDrawTitle(int32_t x, int32_t y, GUIDrawItem* item);
// Extends r by the title surface and the caption surface at their screen
// positions (the draw offset is not applied).
void GPTitleBounds(const GUIDrawItem* item, GUIRect* r);
// Frees both surfaces and removes the task.
void GPTitleFree(GUIDrawItem* item);

