// The commentary request queue (prefix pbp): keeps the last few commentary
// events worth saying and hands the best fresh one to phrase selection
// (talk.h) when the speech engine is free.
//
// Each posted event is looked up in the registered event tables, thinned by
// its chance, stored with its post tick, and evicted by age or by priority
// when the 16 slots are full. Ages are unsigned tick differences; a request
// expires when its age is strictly greater than its lifetime. Slot searches
// run in slot order, so among equal candidates the lowest slot wins.
//
// Main thread only; the queue has no lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr int32_t kPbpSlots = 16;

// One commentary event: the event code and eleven arguments (context values
// 0..11 of phrase selection).
struct CommentaryEvent {
  std::array<int32_t, 12> v;
};
static_assert(sizeof(CommentaryEvent) == 48);

// An entry of a registered event table; condition pairs {selector, kind}
// follow it.
struct CommentaryEventEntry {
  uint16_t code;
  int8_t repeatlimit;   // times in a row the code may be said; <= 0 no limit
  int8_t chance;        // percent
  uint16_t lifetime;    // timer ticks
  uint16_t priority;
  int32_t phrasecount;
  int32_t phrasetable;  // offset of phrasecount int32 phrase offsets
  uint8_t modeflag;     // 0: always select with mode 0
  uint8_t hurrydrop;    // non-zero: may be dropped in mode 1
  uint8_t keepold;      // non-zero: kept when a newer request is dispatched
  int8_t paircount;     // at most 8
};
static_assert(sizeof(CommentaryEventEntry) == 20);
static_assert(offsetof(CommentaryEventEntry, lifetime) == 4 && offsetof(CommentaryEventEntry, priority) == 6);
static_assert(offsetof(CommentaryEventEntry, phrasecount) == 8 && offsetof(CommentaryEventEntry, phrasetable) == 12);
static_assert(offsetof(CommentaryEventEntry, modeflag) == 16 && offsetof(CommentaryEventEntry, paircount) == 19);

struct CommentaryRequest {
  int32_t inuse;
  uint32_t posttick;
  const uint8_t* entry;  // the request's entry in a registered table
  CommentaryEvent event;
};

// 0 always; the event is queued, or dropped for want of an entry, by chance
// or for want of a slot.
int32_t pbppostevent(const CommentaryEvent& event);
// A slot for a request of this priority (evicting an expired one, else one of
// lower or equal priority); -1 when none.
int32_t pbpfreeslot(int32_t priority);
int32_t pbpbestrequest();
// Hands the best request to phrase selection: its answer, 0 when none.
int32_t pbpdispatch();
// Commits a phrase (dispatching one first when none is pending): its length
// in milliseconds, 0 when nothing was said.
int32_t pbpservice();
void pbpflushqueue();
// 0 normal, 1 hurried, 2 the selector's third mode.
void pbpsetmode(int32_t mode);
int32_t pbpmode();
// Set at dispatch when a request of the dispatched one's age or newer
// (itself included) has a chance of 100.
int32_t pbpcertain();
// 1 while a request is queued.
int PBPQueued();
// The highest priority among the queued requests still within their
// lifetime; -1 when none is.
int32_t pbptoppriority();

// The queue as it stands, for tests and listings.
struct PbpQueueView {
  int32_t count, certain;
  std::array<CommentaryRequest, kPbpSlots> slots;
};
PbpQueueView pbpqueueview();
// Empties the queue and clears the certain flag (the mode is the library's).
void pbpresetqueue();
