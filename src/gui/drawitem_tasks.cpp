/*
 * Links an item to a slot number that its task function gets as its argument and GPTaskItem turns
 * back into the item; item and slot refer to each other until GPTaskStop clears both.
 */
#include "gui/drawitem_tasks.h"

#include <array>
#include <cstddef>

namespace {

struct TaskSlot {
  GUIDrawItem* item = nullptr;
  GUITaskFn fn = nullptr;
};
std::array<TaskSlot, GP_TASK_SLOTS> g_slots;

}  // namespace

int32_t GPTaskStart(GUIDrawItem* item, GUITaskFn fn) {
  if (item == nullptr || fn == nullptr) return -1;
  // Keeps an item from holding two slots when it is started again.
  GPTaskStop(item);
  for (int32_t i = 0; i < GP_TASK_SLOTS; ++i) {
    TaskSlot& s = g_slots[static_cast<size_t>(i)];
    if (s.item != nullptr) continue;
    s = TaskSlot{item, fn};
    item->task = i;
    AddProcessCallback(fn, i);
    return i;
  }
  return -1;
}

GUIDrawItem* GPTaskItem(int32_t slot) {
  if (slot < 0 || slot >= GP_TASK_SLOTS) return nullptr;
  return g_slots[static_cast<size_t>(slot)].item;
}

void GPTaskStop(GUIDrawItem* item) {
  if (item == nullptr || item->task < 0 || item->task >= GP_TASK_SLOTS) return;
  TaskSlot& s = g_slots[static_cast<size_t>(item->task)];
  // If the slot now belongs to another item, that item's task is left running.
  if (s.item == item) {
    RemoveProcessCallback(s.fn, item->task);
    s = TaskSlot{};
  }
  item->task = -1;
}

void GPTaskReset() { g_slots.fill(TaskSlot{}); }
