/*
 * Wraps the platform's joystick queries, keeping the last count in an atomic that joystickname
 * checks ids against, so joystickcount has to run first.
 */
#include "cmn/joystick.h"

#include <atomic>

#include "platform/window.h"

namespace {

std::atomic<int32_t> g_count{0};
std::atomic<int32_t> g_counted{0};

// The limit is inclusive: 34816 is 2048 from the centre and becomes 32768, while 34817 passes
// through unchanged.
uint32_t deadzone(uint32_t v) {
  uint32_t d = v > 32768 ? v - 32768 : 32768 - v;
  return d <= joystickdeadzone ? 32768 : v;
}

}  // namespace

int32_t joystickcount() {
  g_count = plat::joystick_count();
  g_counted = 1;
  return g_count.load();
}

int32_t joystickcounted() { return g_counted.load(); }

int32_t joystickname(int32_t id, std::string* name, int32_t* buttons, int32_t* axes) {
  if (id < 0 || id >= g_count.load()) return 0;
  plat::JoystickInfo info;
  plat::JoystickState state;
  // A joystick that answers no poll is not there.
  if (!plat::joystick_info(id, info) || !plat::joystick_poll(id, state)) return 0;
  if (name) *name = info.name;
  if (buttons) *buttons = info.buttons;
  if (axes) *axes = static_cast<int32_t>(info.axes);
  return 1;
}

int32_t readjoystick(int32_t id, uint32_t* buttons, uint32_t* x, uint32_t* y, uint32_t* z,
                     uint32_t* r, uint32_t* u, uint32_t* v, uint32_t* pov) {
  // Checked against the platform's maximum, not the stored count, so a poll works before
  // joystickcount has run.
  if (id < 0 || id >= plat::joystick_max) return 0;
  plat::JoystickState s;
  if (!plat::joystick_poll(id, s)) return 0;
  if (buttons) *buttons = s.buttons;
  // Same order as the platform's axis array; a null entry skips that axis.
  uint32_t* axes[6] = {x, y, z, r, u, v};
  for (int a = 0; a < 6; ++a) {
    if (axes[a]) *axes[a] = deadzone(s.axis[a]);
  }
  if (pov) *pov = s.pov;
  return 1;
}
