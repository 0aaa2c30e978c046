// Tick input and the control timer.
//
// Every game tick consumes exactly one TickInput: the words of every active
// controller and the two sides' team commands for that tick. All human input
// reaches the match through this record, which is what lets replays and
// lock-step network play re-run a match.
//
// Locally the records are sampled on the secondary timer thread every fourth
// timer tick into a ring of 8 and taken out by the game loop, one per tick,
// through the control-timer operations table. Network play puts its own
// operations into that table (frames merged from every machine, same record
// form).
//
// The ring is single producer (the timer callback), single consumer
// (CTLGetSample): the producer fills the slot after the write index and
// publishes it by storing the write index last (release); the consumer copies
// a published slot and then stores the read index (release). Starting,
// halting and the sampler list share one lock with the timer callback, so a
// halted timer never publishes a sample that was being taken as it halted.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>

#pragma pack(push, 1)
// One game tick's input (28 bytes; stored in replays, sent in network frames).
struct TickInput {
  // Bits 0-3 the number of active controller words (the game loop's count;
  // the sampler writes the number of local users seen), bits 4-9 the home
  // team command, bits 10-15 the away team command.
  uint16_t word0;
  // Timer ticks since the previous sample (the sampling period for the
  // first sample of a run).
  uint16_t word1;
  // Controller words, index side x 6 + slot; 0 = no controller.
  uint16_t ctrl[12];
};
#pragma pack(pop)
static_assert(sizeof(TickInput) == 28);
static_assert(offsetof(TickInput, word0) == 0);
static_assert(offsetof(TickInput, word1) == 2);
static_assert(offsetof(TickInput, ctrl) == 4);

// Word 0 fields.
inline constexpr uint16_t kTickCountMask = 0x000F;
inline constexpr uint16_t kTickCommandsMask = 0xFFF0;
constexpr int TickHomeCommand(uint16_t word0) { return (word0 >> 4) & 0x3F; }
constexpr int TickAwayCommand(uint16_t word0) { return (word0 >> 10) & 0x3F; }
constexpr uint16_t TickCommands(int home, int away) {
  return static_cast<uint16_t>(((home & 0x3F) << 4) | ((away & 0x3F) << 10));
}

// Controller word bits.
inline constexpr uint16_t kCtrlUp = 0x0001;
inline constexpr uint16_t kCtrlDown = 0x0002;
inline constexpr uint16_t kCtrlRight = 0x0004;
inline constexpr uint16_t kCtrlLeft = 0x0008;
inline constexpr uint16_t kCtrlDirMask = 0x000F;
inline constexpr uint16_t kCtrlButton4 = 0x0010;   // key slot 5
inline constexpr uint16_t kCtrlButton5 = 0x0020;   // key slot 4
inline constexpr uint16_t kCtrlButton6 = 0x0040;   // key slot 6
inline constexpr uint16_t kCtrlButton7 = 0x0080;   // key slot 7
inline constexpr uint16_t kCtrlButton8 = 0x0100;   // key slot 14
inline constexpr uint16_t kCtrlDoubleTap = 0x0200;
inline constexpr uint16_t kCtrlInputMask = 0x03FF;  // bits 0-9
inline constexpr int kCtrlSlotShift = 10;           // bits 10-12
inline constexpr int kCtrlSideShift = 13;           // bit 13
inline constexpr uint16_t kCtrlSampled = 0x4000;
inline constexpr uint16_t kCtrlActive = 0x8000;

// Team command codes carried in word 0.
inline constexpr int kCmdPause = 1;
inline constexpr int kCmdReplay = 2;
inline constexpr int kCmdLinePopup = 3;
inline constexpr int kCmdLineChange0 = 5;      // 5-8
inline constexpr int kCmdLinePopupUnit0 = 9;   // 9-12
inline constexpr int kCmdGoaliePull = 13;
inline constexpr int kCmdCoachPopup = 14;
inline constexpr int kCmdCoachPopup0 = 15;     // 15-18
inline constexpr int kCmdDefence0 = 19;        // 19-22
inline constexpr int kCmdOffence0 = 23;        // 23-26
inline constexpr int kCmdPowerPlay0 = 27;      // 27-30
inline constexpr int kCmdPenaltyKill0 = 31;    // 31-34
inline constexpr int kCmdChecking0 = 46;       // 46-50
inline constexpr int kCmdShooting0 = 51;       // 51-55

// ---- the ring and the timer callback ------------------------------------------

inline constexpr int kCtlRingSlots = 8;
inline constexpr int kCtlMaxSamplers = 4;
inline constexpr int32_t kCtlDefaultPeriod = 4;  // timer ticks per sample

// A sampling operation, called with the record being filled.
using CTLSampler = void (*)(TickInput* record);

// The control-timer operations (slot 0 start, 1 halt, 2 next tick input:
// fills the record and returns 1, or 0 when none is due). Two drivers fill
// this table, the local control timer (ctldefaultops: CTLStart, CTLHalt,
// CTLGetSample) and the network client while it runs (net/netclient.h), so
// its slots are named for the operation rather than for one driver's
// functions. Every slot always holds an operation.
struct ControlTimerOps {
  void (*start)();
  void (*halt)();
  int (*next)(TickInput* record);
};
// The operations in use; CTLInit installs the local ones, the network
// client its own.
extern ControlTimerOps ctlops;
extern const ControlTimerOps ctldefaultops;

// Clears the sampler list and installs the default operations.
void CTLInit();
// Back to the state before any match: the callback removed from the
// secondary timer thread, sampling stopped, the ring empty, the default
// period and operations, no sampler (the match-wide reset calls it).
void CTLResetState();
void CTLAddSampler(CTLSampler sampler);
void CTLRemoveSampler(CTLSampler sampler);

void CTLStart();
void CTLHalt();
// Drops the samples published meanwhile and measures the next one as a
// first sample (one period): the live match resumes after a replay without
// the input pressed while watching and without the watching time counted
// as match time.
void CTLResync();
int CTLGetSample(TickInput* record);
// 1 when sampling is not running.
int CTLIsStopped();
// 1 while the sample being taken will be published (the running flag as it
// stood when the sample began). Read by the samplers.
int CTLIsLive();
// Removes the callback from the secondary timer thread when installed.
void CTLRemoveTimer();
// Installs the callback without starting the sampling.
void CTLInstallTimer();
int32_t CTLGetPeriod();
void CTLSetPeriod(int32_t ticks);
// Sets the countdown to the next sample; only while not running.
void CTLSetCountdown(int32_t ticks);
// Sets word 0 of the slot being filled.
void CTLSetFillWord0(uint16_t word0);

// The timer callback (every timer tick on the secondary timer thread).
void CTLTimerTick();

// Timer ticks since the previous published sample of this run, or the
// sampling period for the first one; remembers now for the next call. For
// the samplers' word 1.
uint16_t CTLElapsedTicks();

// Lock shared by the timer callback, start/halt and the sampler list. The
// control layer takes it to change what the samplers read.
std::recursive_mutex& CTLLock();

// Samples published and not yet taken (for tests and the statistics).
int CTLQueued();

// ---- directions ------------------------------------------------------------------

// Direction 0-7 (eighths of a turn clockwise from up) of a controller's
// direction bits 0-3; 8 for none. 15 (all four) counts as up.
extern const std::array<uint8_t, 16> ctldirectiontable;
int CTLDecodeDirection(uint16_t word);

// Direction nibble turned to the camera: row = camera octant, column =
// nibble 0-10 (larger values count as 0).
extern const std::array<std::array<uint8_t, 11>, 8> ctlcameraturn;
// Octant 0-7 of a camera heading in radians: bits 13-15 of
// trunc((heading + pi/8) x 65536 / 2pi).
int CTLCameraOctant(float heading);
// The nibble as seen from that octant.
uint16_t CTLTurnNibble(int octant, uint16_t nibble);
