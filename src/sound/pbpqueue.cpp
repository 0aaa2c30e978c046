// The commentary request queue.
#include "sound/pbpqueue.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "cmn/timer.h"
#include "sound/cdmanager.h"
#include "sound/commentary_testseam.h"
#include "sound/pbpstream.h"
#include "sound/talk.h"

namespace {

// Holds posted commentary events in 16 slots and turns the best one into a spoken phrase.
// pbppostevent fills a slot; pbpservice later commits a pending phrase, or first has pbpdispatch
// pick a request and pass it to phrase selection. All of them share Q, whose count must equal the
// number of slots in use, so slots are released through drop.
struct Queue {
  int32_t count = 0;
  int32_t certain = 0;
  std::array<CommentaryRequest, kPbpSlots> slots{};
  // The request last handed to phrase selection: its post tick and event,
  // logged with the phrase that answers it.
  bool hasdispatched = false;
  uint32_t dispatchedtick = 0;
  CommentaryEvent dispatched{};
};
Queue Q;

// Copied out with memcpy because the entry lies in a byte table and may not be aligned for the
// struct.
CommentaryEventEntry entryof(const uint8_t* entry) {
  CommentaryEventEntry e;
  std::memcpy(&e, entry, sizeof e);
  return e;
}

// Unsigned subtraction stays right when the tick counter wraps: posted at 0xFFFFFFF0 and read at
// 0x10, the age is 32.
uint32_t ageof(const CommentaryRequest& r) { return static_cast<uint32_t>(timerticks.load()) - r.posttick; }
bool expired(const CommentaryRequest& r) { return ageof(r) > entryof(r.entry).lifetime; }
int32_t priorityof(const CommentaryRequest& r) { return entryof(r.entry).priority; }

// The test for an empty slot keeps count from being lowered twice.
void drop(int32_t slot) {
  if (!Q.slots[slot].inuse) return;
  Q.slots[slot].inuse = 0;
  --Q.count;
}

}  // namespace

int32_t pbppostevent(const CommentaryEvent& event) {
  const std::span<const uint8_t> entry = spchfindentry(event.v[0]);
  if (entry.empty()) return 0;
  const CommentaryEventEntry e = entryof(entry.data());
  // The roll comes before the slot search, so an event that loses it evicts nobody.
  if (spchrandom(100) > e.chance) return 0;
  const int32_t slot = pbpfreeslot(e.priority);
  if (slot < 0) return 0;
  // Only a pointer to the entry is kept, so the table must stay in place while the request waits.
  Q.slots[slot] = {1, static_cast<uint32_t>(timerticks.load()), entry.data(), event};
  ++Q.count;
  return 0;
}

int32_t pbpfreeslot(int32_t priority) {
  if (Q.count < kPbpSlots) {
    for (int32_t s = 0; s < kPbpSlots; ++s)
      if (!Q.slots[s].inuse) return s;
  }
  for (int32_t s = 0; s < kPbpSlots; ++s)
    if (Q.slots[s].inuse && expired(Q.slots[s])) {
      drop(s);
      return s;
    }
  // Takes the first slot that qualifies, not the weakest: for priority 5 against 7, 5, 3 it evicts
  // the 5.
  for (int32_t s = 0; s < kPbpSlots; ++s)
    if (Q.slots[s].inuse && priorityof(Q.slots[s]) <= priority) {
      drop(s);
      return s;
    }
  return -1;
}

int32_t pbpbestrequest() {
  const bool hurried = pbpmode() == 1;
  const int32_t threshold = spchfirsttable().threshold;
  int32_t best = -1;
  for (int32_t s = 0; s < kPbpSlots; ++s) {
    const CommentaryRequest& r = Q.slots[s];
    if (!r.inuse) continue;
    if (expired(r) || (hurried && entryof(r.entry).hurrydrop && priorityof(r) < threshold)) {
      drop(s);
      continue;
    }
    // On equal priority the newer request wins; on equal age too, the lower slot stays.
    if (best < 0 || priorityof(r) > priorityof(Q.slots[best]) ||
        (priorityof(r) == priorityof(Q.slots[best]) && ageof(r) < ageof(Q.slots[best])))
      best = s;
  }
  return best;
}

int32_t pbpdispatch() {
  if (Q.count == 0) return 0;
  const int32_t best = pbpbestrequest();
  if (best < 0) return 0;
  const uint32_t age = ageof(Q.slots[best]);
  Q.certain = 0;
  for (int32_t s = 0; s < kPbpSlots; ++s) {
    const CommentaryRequest& r = Q.slots[s];
    if (!r.inuse) continue;
    const CommentaryEventEntry e = entryof(r.entry);
    // With the chosen request aged 20, one aged 50 goes unless keepold is set, and one aged 10
    // stays.
    if (ageof(r) > age) {
      if (!e.keepold) drop(s);
    } else if (e.chance == 100) {
      // The dispatched request counts too.
      Q.certain = 1;
    }
  }
  const CommentaryEvent event = Q.slots[best].event;
  Q.hasdispatched = true;
  Q.dispatchedtick = Q.slots[best].posttick;
  Q.dispatched = event;
  // Removed before selection, so a request that yields no phrase is not tried again.
  drop(best);
  const int32_t chosen = spchselectphrase(event);
  commentarycalls().push_back("dispatch " + std::to_string(event.v[0]) + (chosen ? " chosen" : " nothing"));
  return chosen;
}

int32_t pbpservice() {
  // A phrase is committed whole or not at all: the sample ring must have
  // room for the longest one.
  if (PBPRingFree() < kTalkMaxParts) return 0;
  if (!spchpending() && !pbpdispatch()) return 0;
  const TalkPendingView v = spchpendingview();
  const int32_t ms = spchcommit();
  std::string line = "say " + std::to_string(v.code) + " alt " + std::to_string(v.phrase);
  for (int32_t p = 0; p < v.partcount; ++p)
    line += " " + std::to_string(v.parts[p].slot) + ":" + std::to_string(v.parts[p].sample);
  // Then the music manager's mode, and the request it answers (when the
  // pending phrase is that request's): the tick it was posted, the tick it
  // is said, its values.
  line += " " + std::to_string(ms) + "ms manager " + std::to_string(CDMGetMode());
  // Only the code is compared; clearing the flag keeps one dispatch from being logged twice.
  if (Q.hasdispatched && v.code == Q.dispatched.v[0]) {
    line += " posted " + std::to_string(Q.dispatchedtick) + " said " +
            std::to_string(static_cast<uint32_t>(timerticks.load())) + " event";
    for (size_t i = 1; i < Q.dispatched.v.size(); ++i) line += " " + std::to_string(Q.dispatched.v[i]);
    Q.hasdispatched = false;
  }
  commentarycalls().push_back(line);
  return ms;
}

// Leaves certain and the last dispatch untouched, unlike pbpresetqueue.
void pbpflushqueue() {
  for (int32_t s = 0; s < kPbpSlots; ++s) drop(s);
}

void pbpsetmode(int32_t mode) {
  spchsetword(kTalkWordMode, mode);
  commentarycalls().push_back("pbpsetmode " + std::to_string(mode));
}

int32_t pbpmode() { return spchword(kTalkWordMode); }
int32_t pbpcertain() { return Q.certain; }
int PBPQueued() { return Q.count > 0 ? 1 : 0; }

// Only reads: expired requests are skipped, not dropped, and the hurried rule is not applied.
int32_t pbptoppriority() {
  int32_t top = -1;
  for (const CommentaryRequest& r : Q.slots)
    if (r.inuse && !expired(r)) top = std::max(top, priorityof(r));
  return top;
}

PbpQueueView pbpqueueview() { return {Q.count, Q.certain, Q.slots}; }

void pbpresetqueue() { Q = {}; }
