// The CD stream manager (prefix CDM): decides who has the one stream voice
// during a match, the play-by-play commentary or the arena organ. It keeps
// a mode, changes it on request with fades and delays, runs a ring of
// delayed actions, and while commentary has the stream lets the commentary
// queue start the next phrase whenever the stream is free.
//
// Modes: 0 idle, 1 commentary, 2 commentary pressed (a phrase at every
// service run, for up to 20 runs), 3 organ tune.
//
// The service is a system task every 10 ticks. Main thread only; a spin
// flag keeps the queue step and a clear of the queue apart. The request
// itself (CDMRequest) is declared in sound/commentary.h, where the match
// reaches it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int32_t kCdmIdle = 0;
inline constexpr int32_t kCdmCommentary = 1;
inline constexpr int32_t kCdmPressed = 2;
inline constexpr int32_t kCdmOrgan = 3;

inline constexpr int32_t kCdmQueueEntries = 10;
inline constexpr int32_t kCdmServiceTicks = 10;
inline constexpr int32_t kCdmPressedRuns = 20;
inline constexpr int32_t kCdmOrganWait = 240;
inline constexpr int32_t kCdmShortFade = 60;
inline constexpr int32_t kCdmDittyRow = 145;
inline constexpr int32_t kCdmLastRow = 499;
// A commentary request of this priority or above (the goal calls) waiting
// while an organ tune has the stream takes the stream back: the tune fades
// out as when the match asks for the commentary.
inline constexpr int32_t kCdmUrgentPriority = 9;

// What a queued entry tests and does. Stored as small codes, not as
// function addresses, so an entry keeps its fixed 16 bytes.
enum class CdmCondition : uint16_t { none = 0, streamidle = 1 };
enum class CdmAction : uint16_t { none = 0, stopstream = 1, modeidle = 2, queueditty = 3, stopcommentary = 4 };

// One entry of "CD Manager Q".
struct CdmQueueEntry {
  int32_t due;  // tick; 0 no time condition
  CdmCondition condition;
  CdmAction action;
  int32_t argument;
  int32_t reserved;
};
static_assert(sizeof(CdmQueueEntry) == 16);
static_assert(offsetof(CdmQueueEntry, condition) == 4 && offsetof(CdmQueueEntry, action) == 6);
static_assert(offsetof(CdmQueueEntry, argument) == 8);
static_assert(sizeof(CdmQueueEntry) * kCdmQueueEntries == 160);

void CDMInit();
void CDMShutdown();
bool CDMIsActive();
// 1 when appended; 0 when the manager is not started or the queue is full
// (the entry is refused and the pending ones are kept).
int32_t CDMQueueAdd(int32_t due, CdmCondition condition, CdmAction action, int32_t argument);
// Empties the queue. Asked for from inside the queue step, it empties the
// queue once the step has finished.
void CDMQueueClear();
void CDMSetMode(int32_t mode);
int32_t CDMGetMode();
// A file row (1..499) or an offset into the ditty file, played at "Organ
// Volume"; mode 3. 0 when the stream refused it.
int32_t CDMPlayDitty(int32_t value);
// The same, queued behind the playing stream.
int32_t CDMQueueDitty(int32_t value);
void CDMPause();
void CDMResume();
bool CDMIsPaused();
// The system task; also run by tests.
int32_t CDMService(int32_t arg, int32_t late);
// True when at most one file is queued on the stream and its play position
// is below 50.
bool CDMStreamIdle();

// The manager's state, for tests and the match runner's listing.
struct CdmView {
  bool active, held;
  int32_t mode, last, count, head, tail, pressedruns;
  bool spin;
};
CdmView CDMView();
const CdmQueueEntry* CDMQueueEntries();

// What the organ and the manager did since the last reset (the first
// 4096), for the match runner's commentary listing: an organ request (from
// the kind, to the entry chosen, argument its offset), a request taken
// (from and to modes, argument), a tune started (from the mode before, to
// 3, argument its file row or ditty-file offset).
struct CdmEvent {
  int32_t tick;
  enum Kind : int32_t { organ, request, tune } kind;
  int32_t from, to, argument;
};
const std::vector<CdmEvent>& CDMEvents();
void CDMNoteOrgan(int32_t kind, int32_t entry, int32_t offset);
// The events as text, one line each ("organ kind 1: entry 83 at offset
// 51200", "request 1 -> 3 (51200)", "tune 51200 starts (was mode 1)"),
// each led by its tick.
std::string CDMListing();

// Back to before CDMInit, without calling anything.
void CDMResetManager();
