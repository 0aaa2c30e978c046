// The thread-safe intrusive queue.
//
// Items are the caller's records; each must begin with a QueueLink (the link
// to the next item). An item is in at most one queue at a time; the queue
// never owns, copies or frees items. Every operation but queuecount holds
// the queue's mutex. A queue whose items go in through queueinsert stays in
// ascending key order; the key of an item is given by the queue's key
// function, by default the item's own address.
#pragma once

#include <atomic>
#include <cstdint>

#include "cmn/threads.h"

struct QueueLink {
  QueueLink* next;
};

using QueueKey = uintptr_t;
using QueueKeyFunc = QueueKey (*)(void* item, void* arg);
using QueueItemFunc = int32_t (*)(void* item, void* arg);

constexpr uint32_t QUEUE_CHANGED = 1;

struct Queue {
  std::atomic<int32_t> count{0};
  std::atomic<uint32_t> flags{0};  // QUEUE_CHANGED: set by every change
  QueueLink* head = nullptr;
  QueueLink* tail = nullptr;
  QueueKeyFunc keyfunc = nullptr;
  void* keyarg = nullptr;
  Mutex mutex = nullptr;
};

void initqueue(Queue* queue, QueueKeyFunc keyfunc, void* keyarg);
void freequeue(Queue* queue);
void queuelock(Queue* queue);
void queueunlock(Queue* queue);
void queuepush(Queue* queue, void* item);
void queueappend(Queue* queue, void* item);
// Inserts before the first item whose key is not lower (equal keys: the new
// item goes first).
void queueinsert(Queue* queue, void* item);
void* queuepop(Queue* queue);
void* queuepoptail(Queue* queue);
int32_t queueremove(Queue* queue, void* item);
int32_t queuecount(const Queue* queue);
int32_t queueindex(Queue* queue, void* item);
// Key of the head item; ~0 (queueheadkey) or 0 (queuefirstkey) when empty.
QueueKey queueheadkey(Queue* queue);
QueueKey queuefirstkey(Queue* queue);
void* queuenth(Queue* queue, int32_t n);
void* queueremoventh(Queue* queue, int32_t n);
// Removes and returns the item n+1 places after `item`.
void* queueremoveafter(Queue* queue, void* item, int32_t n);
void* queuefindkey(Queue* queue, QueueKey key);
void* queuetakekey(Queue* queue, QueueKey key);
void* queuefindkeep(Queue* queue, QueueItemFunc predicate, void* arg);
void* queuefind(Queue* queue, QueueItemFunc predicate, void* arg);
// Calls function(item, arg) from the head on. A function result of 0, or a
// change of the queue by any thread, ends the walk before the next item.
// Returns the number of items visited when the walk was stopped, -1 after a
// full pass. The function is called without the queue's mutex.
int32_t queueforeach(Queue* queue, QueueItemFunc function, void* arg);
// The same with the queue's mutex held throughout.
int32_t queueforeachlocked(Queue* queue, QueueItemFunc function, void* arg);
