// Joysticks: their number, names and capabilities, and one poll of axes,
// buttons and point-of-view. The platform publishes a snapshot of every
// joystick, so any thread (the controller sampler included) may read them.
#pragma once

#include <cstdint>
#include <string>

// Half-width of the dead zone around the centre (32768) of an axis.
inline constexpr uint32_t joystickdeadzone = 2048;

int32_t joystickcount();
// 1 once joystickcount has read the capabilities.
int32_t joystickcounted();
// Name, button count and axis flags (1 x, 2 y, 4 z, 8 r, 0x10 u, 0x20 v,
// 0x40 point of view) of a connected joystick; 1, or 0 (outputs untouched)
// when the id is not below the count or the joystick does not answer.
int32_t joystickname(int32_t id, std::string* name, int32_t* buttons, int32_t* axes);
// One poll: axes 0..65535 with the dead zone snapped to the centre, the
// buttons, the point of view in hundredths of a degree (0xFFFF centred).
// Only the outputs given are written; 1, or 0 when out of range or unplugged.
int32_t readjoystick(int32_t id, uint32_t* buttons, uint32_t* x, uint32_t* y, uint32_t* z,
                     uint32_t* r, uint32_t* u, uint32_t* v, uint32_t* pov);
