/*
 * Enumerates the joysticks once into one shared block, then turns raw axis and button readings
 * into 16-bit state words. JOYSetup fills the block with default calibration; JOYPoll stores each
 * usable joystick's fresh axes there and passes its buttons to JOYDecode, which builds the word.
 * Until set-up has stored a block, polling does nothing and the lookups give zero or null.
 */
#include "match/joysticks.h"

#include <cstring>
#include <string>

#include "cmn/joystick.h"
#include "cmn/memory.h"

namespace {

uint16_t setupdone = 0;
uint16_t joycount = 0;
uint8_t* joyblock = nullptr;

JoyState* states() { return reinterpret_cast<JoyState*>(joyblock); }
JoyCalibration* calibrations() {
  return reinterpret_cast<JoyCalibration*>(joyblock + joycount * sizeof(JoyState));
}

// One axis against its calibration: -1 low, 1 high, 0 centred. With the
// set-up values a reading of a quarter of the range or less is low and one
// above three quarters is high.
int axisside(int32_t v, int32_t lo, int32_t hi, int32_t dead) {
  // An empty range, or a dead zone of half the range or more, reads as centred. The dead zone only
  // decides this and does not move the thresholds below.
  if (!(2 * static_cast<int64_t>(dead) < static_cast<int64_t>(hi) - lo)) return 0;
  const int32_t s = hi + lo;
  // With 0 and 65535 the sum is 65535, so readings up to 16383 are low and those from 49151 are
  // high.
  if (v <= (s >> 2)) return -1;
  if (v > (s >> 2) + (s >> 1)) return 1;
  return 0;
}

}  // namespace

int32_t JOYSetup(int32_t a) {
  if (setupdone) return a;
  int32_t n = joystickcount();
  if (n <= 0) {
    setupdone = 1;
    return 0;
  }
  if (n > kJoyMax) n = kJoyMax;
  auto* block = static_cast<uint8_t*>(
      allocblock("JSTICKS", static_cast<int32_t>(n * kJoyBytesEach), MEM_HIGH));
  // Set before the null check, so a failed allocation is not retried by a later call.
  setupdone = 1;
  if (!block) return 0;
  joyblock = block;
  // Must be set before calibrations() is used, which finds its records behind joycount states: at
  // byte 112 for two joysticks.
  joycount = static_cast<uint16_t>(n);
  std::memset(joyblock, 0, n * kJoyBytesEach);
  for (int j = 0; j < n; ++j) {
    std::string name;
    int32_t buttons = 0, axes = 0;
    if (!joystickname(j, &name, &buttons, &axes)) continue;
    // A skipped joystick keeps its zeroed record, so it is never polled, yet it still counts in
    // the returned number.
    if (buttons <= 1 || (axes & 3) != 3) continue;
    JoyState& st = states()[j];
    JoyCalibration& c = calibrations()[j];
    st.flags = static_cast<uint8_t>(kJoyUsable | ((buttons & 15) << 2));
    // Names are cut to the field: 49 characters and the terminator.
    std::strncpy(st.name, name.c_str(), sizeof st.name - 1);
    st.name[sizeof st.name - 1] = 0;
    st.state = 0;
    // Ten buttons give 0x3FF; the test for 16 keeps the shift within the width of the type.
    c.buttonmask = static_cast<uint16_t>(buttons >= 16 ? 0xFFFF : (1u << buttons) - 1u);
    c.seen = 15;
    c.xmin = c.ymin = 0;
    c.xmax = c.ymax = 0xFFFF;
    uint32_t b = 0, x = 0x7FFF, y = 0x7FFF;
    readjoystick(j, &b, &x, &y, nullptr, nullptr, nullptr, nullptr, nullptr);
    c.lastx = static_cast<int32_t>(x);
    c.lasty = static_cast<int32_t>(y);
    c.xcentre = c.ycentre = 0x7FFF;
    c.xdead = c.ydead = 0x3FFF;
  }
  return n;
}

void JOYPoll() {
  if (!setupdone || !joyblock) return;
  for (int j = 0; j < joycount; ++j) {
    JoyState& st = states()[j];
    if (!(st.flags & kJoyUsable)) continue;
    JoyCalibration& c = calibrations()[j];
    uint32_t b = 0, x = 0, y = 0;
    if (!readjoystick(j, &b, &x, &y, nullptr, nullptr, nullptr, nullptr, nullptr)) {
      st.flags = static_cast<uint8_t>(st.flags & ~kJoyUsable);
      st.state = 0;
      continue;
    }
    // Stored first because JOYDecode takes the axes from the record and only the buttons as an
    // argument.
    c.lastx = static_cast<int32_t>(x);
    c.lasty = static_cast<int32_t>(y);
    JOYDecode(j, b);
  }
}

void JOYDecode(int j, uint32_t buttons) {
  if (!joyblock || j < 0 || j >= joycount) return;
  JoyState& st = states()[j];
  const JoyCalibration& c = calibrations()[j];
  uint16_t w = static_cast<uint16_t>((buttons & c.buttonmask) << 4);
  const int h = axisside(c.lastx, c.xmin, c.xmax, c.xdead);
  if (h < 0) w |= kJoyLeft;
  if (h > 0) w |= kJoyRight;
  const int v = axisside(c.lasty, c.ymin, c.ymax, c.ydead);
  if (v < 0) w |= kJoyUp;
  if (v > 0) w |= kJoyDown;
  st.state = w;
}

int JOYCount() { return joyblock ? joycount : 0; }
JoyState* JOYState(int j) { return joyblock && j >= 0 && j < joycount ? &states()[j] : nullptr; }
JoyCalibration* JOYCalibration(int j) {
  return joyblock && j >= 0 && j < joycount ? &calibrations()[j] : nullptr;
}

void JOYReset() {
  setupdone = 0;
  joycount = 0;
  joyblock = nullptr;
}
