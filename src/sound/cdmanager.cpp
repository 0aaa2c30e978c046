// The CD stream manager: modes, the transition table, the delayed-action
// ring and the service task.
#include "sound/cdmanager.h"

#include <cstdio>
#include <vector>

#include "arena/replay.h"
#include "cmn/memory.h"
#include "cmn/timer.h"
#include "shell/config.h"
#include "sound/audiolayer.h"
#include "sound/cdmanager_testseam.h"
#include "sound/commentary.h"
#include "sound/pbpqueue.h"
#include "sound/streamer.h"

namespace {

constexpr uint32_t kQueueFlags = 32;
constexpr int32_t kIdleFiles = 1;
constexpr int32_t kIdlePosition = 50;

constexpr CdmOps kStreamerOps = {AUDStreamPlay, AUDStreamPlayNoVol, AUDStreamStop,
                                 AUDStreamSetVolume, AUDStreamGetPos, pbpservice};
CdmOps ops = kStreamerOps;

struct Manager {
  bool active = false;
  bool held = false;
  int32_t mode = kCdmIdle;
  int32_t last = -1;
  int32_t pressedruns = 0;
  CdmQueueEntry* queue = nullptr;  // "CD Manager Q"
  int32_t head = 0, tail = 0, count = 0;
  bool spin = false;
  bool clearpending = false;  // a clear asked for while the step held the flag
};
Manager M;

// What the manager did, for the match runner's listing.
std::vector<CdmEvent> events;
constexpr size_t kEventsKept = 4096;
void note(const CdmEvent& e) {
  if (events.size() < kEventsKept) events.push_back(e);
}

int32_t fadelength() {
  const int32_t f = timerfrequency.load();
  return f > 0 ? f : 120;
}

bool playing() {
  int32_t files = 0, position = 0;
  ops.getpos(&files, &position);
  return files > 0 || position > 0;
}

void emptyqueue() { M.count = M.head = M.tail = 0; }

bool conditionholds(CdmCondition c) { return c == CdmCondition::streamidle && CDMStreamIdle(); }

void perform(CdmAction action, int32_t argument) {
  switch (action) {
    case CdmAction::none: break;
    case CdmAction::stopstream: ops.stop(); break;
    case CdmAction::modeidle: M.mode = kCdmIdle; break;
    case CdmAction::queueditty: CDMQueueDitty(argument); break;
    case CdmAction::stopcommentary:
      ops.stop();
      M.mode = kCdmCommentary;
      break;
  }
}

bool fires(const CdmQueueEntry& e) {
  const bool timed = e.due > 0;
  const bool tested = e.condition != CdmCondition::none;
  const bool due = timed && tickdiff(getticks(), e.due) >= 0;
  if (timed && tested) return due && conditionholds(e.condition);
  if (timed) return due;
  if (tested) return conditionholds(e.condition);
  return true;
}

// One step of the ring: the head entry fires or waits.
void queuestep() {
  if (M.count == 0 || M.spin) return;
  M.spin = true;
  const CdmQueueEntry e = M.queue[M.head];
  if (fires(e)) {
    M.head = (M.head + 1) % kCdmQueueEntries;
    --M.count;
    if (M.count == 0) M.tail = M.head;
    perform(e.action, e.argument);
  }
  M.spin = false;
  if (M.clearpending) {
    M.clearpending = false;
    emptyqueue();
  }
}

// The tick an entry is due: now + ticks, never 0 (0 means no time).
int32_t duein(int32_t ticks) {
  const int32_t t = getticks() + ticks;
  return t == 0 ? 1 : t;
}

// Fades the stream out and queues the stop, then the mode change.
void fadetoidle() {
  const int32_t length = fadelength();
  ops.setvolume(0, length);
  CDMQueueAdd(duein(length), CdmCondition::none, CdmAction::stopstream, 0);
  CDMQueueAdd(0, CdmCondition::none, CdmAction::modeidle, 0);
}

bool commentarymode() { return M.mode == kCdmCommentary || M.mode == kCdmPressed; }

void organtocommentary(int32_t to, int32_t argument) {
  if (to == kCdmPressed) M.pressedruns = 0;
  if (commentarymode()) {
    CDMQueueClear();
    M.last = kCdmCommentary;
    M.mode = kCdmCommentary;
  } else if (playing() && argument == 0) {
    ops.setvolume(0, kCdmShortFade);
    CDMQueueAdd(duein(kCdmShortFade), CdmCondition::none, CdmAction::stopcommentary, 0);
  } else {
    ops.stop();
    M.mode = kCdmCommentary;
  }
}

// Whether the commentary queue may start a phrase now.
bool commentaryfree() { return gSettings.pbp_volume > 0 && AUDBlockCount() == 0 && !RPInPlayback(); }

int32_t startditty(int32_t value, int32_t (*start)(int32_t, int32_t)) {
  const bool row = value >= 1 && value <= kCdmLastRow;
  if (start(row ? value : kCdmDittyRow, row ? 0 : value) != 0) return 0;
  ops.setvolume(gSettings.organ_volume, kStreamFadeSteps);
  note({getticks(), CdmEvent::tune, M.mode, kCdmOrgan, value});
  M.mode = kCdmOrgan;
  return 1;
}

int32_t servicetask(int32_t arg, int32_t late) { return CDMService(arg, late); }

}  // namespace

void CDMSetOps(const CdmOps* o) { ops = o != nullptr ? *o : kStreamerOps; }

void CDMInit() {
  if (M.queue != nullptr) freeblock(M.queue);
  M = Manager{};
  M.queue = static_cast<CdmQueueEntry*>(
      allocblock("CD Manager Q", static_cast<int32_t>(sizeof(CdmQueueEntry) * kCdmQueueEntries), kQueueFlags));
  if (M.queue == nullptr) return;
  emptyqueue();
  M.active = true;
  addsystemtask(servicetask, kCdmServiceTicks, kCdmServiceTicks);
}

void CDMShutdown() {
  delsystemtask(servicetask);
  if (M.queue != nullptr) freeblock(M.queue);
  M.queue = nullptr;
  M.active = false;
  emptyqueue();
}

bool CDMIsActive() { return M.active; }

int32_t CDMQueueAdd(int32_t due, CdmCondition condition, CdmAction action, int32_t argument) {
  if (!M.active) return 0;
  // A full ring refuses the new entry: the pending stops and mode changes
  // it holds must still run.
  if (M.count >= kCdmQueueEntries) return 0;
  M.queue[M.tail] = {due, condition, action, argument, 0};
  M.tail = (M.tail + 1) % kCdmQueueEntries;
  ++M.count;
  return 1;
}

void CDMQueueClear() {
  // One thread: a held flag means the queue step is running below this
  // call and cannot let go before it returns; it empties the queue then.
  if (M.spin) {
    M.clearpending = true;
    return;
  }
  M.spin = true;
  emptyqueue();
  M.spin = false;
}

void CDMSetMode(int32_t mode) { M.mode = mode; }
int32_t CDMGetMode() { return M.mode; }

int32_t CDMPlayDitty(int32_t value) { return startditty(value, ops.play); }
int32_t CDMQueueDitty(int32_t value) { return startditty(value, ops.playnovol); }

void CDMPause() { M.held = true; }
void CDMResume() { M.held = false; }
bool CDMIsPaused() { return M.held; }

bool CDMStreamIdle() {
  int32_t files = 0, position = 0;
  ops.getpos(&files, &position);
  return files <= kIdleFiles && position < kIdlePosition;
}

int32_t CDMRequest(int32_t to, int32_t argument) {
  if (!M.active) return 0;
  // Unknown modes change nothing (they would otherwise stand as the last
  // request and block every later one until the ring empties).
  if (to < kCdmIdle || to > kCdmOrgan) return 1;
  const int32_t from = (M.last == -1 || M.count == 0) ? M.mode : M.last;
  M.last = to;
  note({getticks(), CdmEvent::request, from, to, argument});
  switch (from) {
    case kCdmIdle:
      if (to == kCdmCommentary || to == kCdmPressed) {
        ops.stop();
        M.mode = kCdmCommentary;
      } else if (to == kCdmOrgan && CDMPlayDitty(argument) == 0) {
        return 0;
      }
      break;
    case kCdmCommentary:
    case kCdmPressed:
      if (to == kCdmIdle) {
        fadetoidle();
      } else if (to == kCdmOrgan) {
        CDMQueueAdd(duein(kCdmOrganWait), CdmCondition::streamidle, CdmAction::queueditty, argument);
      } else if (from == kCdmCommentary && to == kCdmCommentary) {
        if (commentarymode()) CDMQueueClear();
      } else if (from == kCdmCommentary && to == kCdmPressed) {
        M.mode = kCdmPressed;
        M.pressedruns = 0;
      } else if (from == kCdmPressed && to == kCdmCommentary) {
        M.mode = kCdmCommentary;
      }
      break;
    case kCdmOrgan:
      if (to == kCdmIdle) fadetoidle();
      else if (to == kCdmCommentary || to == kCdmPressed) organtocommentary(to, argument);
      else CDMQueueDitty(argument);
      break;
    default: break;
  }
  return 1;
}

int32_t CDMService(int32_t, int32_t) {
  if (!M.active || M.held) return 0;
  queuestep();
  // A goal call must not wait behind an organ tune until it expires: it
  // asks for the stream once (the request stands as the last one while its
  // fade runs).
  const int32_t from = (M.last == -1 || M.count == 0) ? M.mode : M.last;
  if (M.mode == kCdmOrgan && from == kCdmOrgan && commentaryfree() && pbptoppriority() >= kCdmUrgentPriority)
    CDMRequest(kCdmCommentary, 0);
  if (M.mode == kCdmCommentary) {
    if (commentaryfree() && CDMStreamIdle()) ops.service();
  } else if (M.mode == kCdmPressed) {
    if (commentaryfree()) {
      if (++M.pressedruns >= kCdmPressedRuns) CDMRequest(kCdmCommentary, 0);
      else ops.service();
    }
  }
  return 0;
}

CdmView CDMView() { return {M.active, M.held, M.mode, M.last, M.count, M.head, M.tail, M.pressedruns, M.spin}; }
const CdmQueueEntry* CDMQueueEntries() { return M.queue; }
const std::vector<CdmEvent>& CDMEvents() { return events; }

void CDMNoteOrgan(int32_t kind, int32_t entry, int32_t offset) { note({getticks(), CdmEvent::organ, kind, entry, offset}); }

std::string CDMListing() {
  std::string out;
  char line[96];
  for (const CdmEvent& e : events) {
    switch (e.kind) {
      case CdmEvent::organ:
        std::snprintf(line, sizeof line, "%7d organ kind %d: entry %d at offset %d\n", e.tick, e.from, e.to, e.argument);
        break;
      case CdmEvent::request:
        std::snprintf(line, sizeof line, "%7d request %d -> %d (%d)\n", e.tick, e.from, e.to, e.argument);
        break;
      case CdmEvent::tune:
        std::snprintf(line, sizeof line, "%7d tune %d starts (was mode %d)\n", e.tick, e.argument, e.from);
        break;
    }
    out += line;
  }
  return out;
}

void CDMResetManager() {
  delsystemtask(servicetask);
  if (M.queue != nullptr) freeblock(M.queue);
  M = Manager{};
  ops = kStreamerOps;
  events.clear();
}
