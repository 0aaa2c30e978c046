// The joystick service of the match's control layer: the joysticks are
// enumerated once per run into the named block "JSTICKS" (n x 100 bytes:
// n JoyState records, then n JoyCalibration records, n the reported count
// capped at 4), and each poll turns a joystick's axes and buttons into the
// state word the pad reader copies into a controller word.
//
// JOYPoll runs on the control sampler's thread during a match and on the
// main thread in the controller set-up screens, never both at once; the
// state words are plain 16-bit fields.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// One joystick as the pad reader and the set-up screens see it.
struct JoyState {
  uint8_t flags;      // 0: bit 0 usable, bit 1 cleared, bits 2-5 the button count
  uint8_t zero[3];    // 1
  char name[50];      // 4  zero-terminated
  uint16_t state;     // 54 bits 0-3 up, down, right, left; button k at bit 4 + k
};
// The calibration of one joystick.
struct JoyCalibration {
  int32_t xmin, ymin;        // 0, 4
  int32_t xmax, ymax;        // 8, 12
  int32_t lastx, lasty;      // 16, 20
  int32_t xcentre, ycentre;  // 24, 28
  int32_t xdead, ydead;      // 32, 36
  uint16_t buttonmask;       // 40
  uint16_t seen;             // 42 bits 0-1 x extremes seen, 2-3 y
};
#pragma pack(pop)
static_assert(sizeof(JoyState) == 56);
static_assert(offsetof(JoyState, name) == 4 && offsetof(JoyState, state) == 54);
static_assert(sizeof(JoyCalibration) == 44);
static_assert(offsetof(JoyCalibration, lastx) == 16 && offsetof(JoyCalibration, xcentre) == 24);
static_assert(offsetof(JoyCalibration, xdead) == 32 && offsetof(JoyCalibration, buttonmask) == 40);
static_assert(offsetof(JoyCalibration, seen) == 42);

inline constexpr int kJoyMax = 4;
inline constexpr size_t kJoyBytesEach = sizeof(JoyState) + sizeof(JoyCalibration);
inline constexpr uint8_t kJoyUsable = 0x01;
inline constexpr uint16_t kJoyUp = 0x1, kJoyDown = 0x2, kJoyRight = 0x4, kJoyLeft = 0x8;

// One-time enumeration: the joystick count (capped at 4); any later call
// returns its argument unchanged. A joystick is taken when it answers,
// reports more than one button and has both an x and a y range.
int32_t JOYSetup(int32_t a);
// Polls every usable joystick and decodes it; nothing before JOYSetup. A
// joystick whose poll fails loses its usable bit for the rest of the run
// and its state word is cleared, so a held direction cannot keep steering.
void JOYPoll();
// The last reading of joystick j into its state word.
void JOYDecode(int j, uint32_t buttons);

// Joysticks in the block (0 before JOYSetup or when none was reported).
int JOYCount();
// Joystick j's records; null when j is not in the block.
JoyState* JOYState(int j);
JoyCalibration* JOYCalibration(int j);
// Forgets the block and the once flag (tests: before each case, as the
// memory manager the block lives in is made again).
void JOYReset();
