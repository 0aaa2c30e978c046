/*
 * Keeps a singly linked list threaded through the callers' own items and guarded by a mutex per
 * queue. Adding or removing an item sets QUEUE_CHANGED, which queueforeach uses to notice that its
 * place in the list may be stale. Only queueinsert keeps items in ascending key order, and the key
 * searches depend on that order. The helpers at the top expect the mutex to be held already.
 * initqueue must come before other use, and items are never allocated or freed here.
 */
#include "cmn/queue.h"

namespace {

// The pointer is reinterpreted without adjustment, so it must be the address of the item's
// QueueLink.
QueueLink* link_of(void* item) { return static_cast<QueueLink*>(item); }

QueueKey key_of(const Queue* q, QueueLink* item) {
  // Without a key function the item's address is its key, so queueinsert then sorts by address.
  if (q->keyfunc == nullptr) return reinterpret_cast<QueueKey>(item);
  return q->keyfunc(item, q->keyarg);
}

void mark_changed(Queue* q) { q->flags.fetch_or(QUEUE_CHANGED, std::memory_order_acq_rel); }

bool changed(const Queue* q) { return (q->flags.load(std::memory_order_acquire) & QUEUE_CHANGED) != 0; }

// Holds the mutex for a scope, so early returns unlock too. Copying is barred because a copy would
// unlock a second time.
class QueueHold {
 public:
  explicit QueueHold(Queue* q) : q_(q) { lockmutex(q_->mutex); }
  ~QueueHold() { unlockmutex(q_->mutex); }
  QueueHold(const QueueHold&) = delete;
  QueueHold& operator=(const QueueHold&) = delete;

 private:
  Queue* q_;
};

// Removes `item`, whose predecessor is `prev` (nullptr for the head).
void unlink_after(Queue* q, QueueLink* prev, QueueLink* item) {
  if (prev == nullptr) {
    q->head = item->next;
  } else {
    prev->next = item->next;
  }
  // Removing the only item sets tail to nullptr here, matching the head cleared above.
  if (q->tail == item) q->tail = prev;
  item->next = nullptr;
  q->count.fetch_sub(1, std::memory_order_relaxed);
  mark_changed(q);
}

// Finds `item` and its predecessor; false when it is not in the queue.
bool locate(Queue* q, QueueLink* item, QueueLink** prev_out) {
  QueueLink* prev = nullptr;
  for (QueueLink* i = q->head; i != nullptr; prev = i, i = i->next) {
    if (i == item) {
      *prev_out = prev;
      return true;
    }
  }
  return false;
}

// The n-th item and its predecessor; nullptr past the end.
QueueLink* nth(Queue* q, int32_t n, QueueLink** prev_out) {
  if (n < 0) return nullptr;
  QueueLink* prev = nullptr;
  QueueLink* i = q->head;
  for (; i != nullptr && n > 0; --n) {
    prev = i;
    i = i->next;
  }
  *prev_out = prev;
  return i;
}

QueueLink* find_key(Queue* q, QueueKey key, QueueLink** prev_out) {
  QueueLink* prev = nullptr;
  for (QueueLink* i = q->head; i != nullptr; prev = i, i = i->next) {
    QueueKey k = key_of(q, i);
    if (k < key) continue;
    // In ascending order a larger key means the wanted one is absent, so the search stops early.
    // Among equal keys the first is returned.
    if (k != key) return nullptr;
    *prev_out = prev;
    return i;
  }
  return nullptr;
}

QueueLink* find_pred(Queue* q, QueueItemFunc predicate, void* arg, QueueLink** prev_out) {
  QueueLink* prev = nullptr;
  for (QueueLink* i = q->head; i != nullptr; prev = i, i = i->next) {
    // A null predicate accepts the first item.
    if (predicate == nullptr || predicate(i, arg) != 0) {
      *prev_out = prev;
      return i;
    }
  }
  return nullptr;
}

}  // namespace

void initqueue(Queue* queue, QueueKeyFunc keyfunc, void* keyarg) {
  queue->count.store(0, std::memory_order_relaxed);
  queue->flags.store(0, std::memory_order_relaxed);
  queue->head = nullptr;
  queue->tail = nullptr;
  queue->mutex = allocmutex();
  queue->keyfunc = keyfunc;
  queue->keyarg = keyarg;
}

void freequeue(Queue* queue) {
  // Only the mutex is released; items still linked are left as they are.
  freemutex(queue->mutex);
  queue->mutex = nullptr;
}

void queuelock(Queue* queue) { lockmutex(queue->mutex); }
void queueunlock(Queue* queue) { unlockmutex(queue->mutex); }

void queuepush(Queue* queue, void* item) {
  QueueHold hold(queue);
  QueueLink* it = link_of(item);
  // This overwrites the item's link, so an item already in a queue must be removed before it is
  // added again.
  it->next = queue->head;
  queue->head = it;
  if (queue->tail == nullptr) queue->tail = it;
  queue->count.fetch_add(1, std::memory_order_relaxed);
  mark_changed(queue);
}

void queueappend(Queue* queue, void* item) {
  QueueHold hold(queue);
  QueueLink* it = link_of(item);
  it->next = nullptr;
  if (queue->tail != nullptr) {
    queue->tail->next = it;
  } else {
    queue->head = it;
  }
  queue->tail = it;
  queue->count.fetch_add(1, std::memory_order_relaxed);
  mark_changed(queue);
}

void queueinsert(Queue* queue, void* item) {
  QueueHold hold(queue);
  QueueLink* it = link_of(item);
  QueueKey key = key_of(queue, it);
  QueueLink* prev = nullptr;
  QueueLink* i = queue->head;
  // Only smaller keys are passed, so a new item goes ahead of those with an equal key: a 20
  // inserted into 10, 20, 20 lands right after the 10.
  while (i != nullptr && key_of(queue, i) < key) {
    prev = i;
    i = i->next;
  }
  it->next = i;
  if (prev == nullptr) {
    queue->head = it;
  } else {
    prev->next = it;
  }
  if (i == nullptr) queue->tail = it;
  queue->count.fetch_add(1, std::memory_order_relaxed);
  mark_changed(queue);
}

void* queuepop(Queue* queue) {
  QueueHold hold(queue);
  QueueLink* it = queue->head;
  if (it == nullptr) {
    // An empty queue still sets the changed flag here, unlike in queuepoptail.
    mark_changed(queue);
    return nullptr;
  }
  unlink_after(queue, nullptr, it);
  return it;
}

void* queuepoptail(Queue* queue) {
  QueueHold hold(queue);
  QueueLink* it = queue->tail;
  if (it == nullptr) return nullptr;
  QueueLink* prev = nullptr;
  // Links run forward only, so finding the tail's predecessor takes a walk from the head.
  locate(queue, it, &prev);
  unlink_after(queue, prev, it);
  return it;
}

int32_t queueremove(Queue* queue, void* item) {
  QueueHold hold(queue);
  QueueLink* prev = nullptr;
  if (item == nullptr || !locate(queue, link_of(item), &prev)) return 0;
  unlink_after(queue, prev, link_of(item));
  return 1;
}

// Read without the mutex, so the number may be out of date once other threads add or remove items.
int32_t queuecount(const Queue* queue) { return queue->count.load(std::memory_order_relaxed); }

int32_t queueindex(Queue* queue, void* item) {
  QueueHold hold(queue);
  QueueLink* target = link_of(item);
  QueueKey key = key_of(queue, target);
  int32_t index = 0;
  for (QueueLink* i = queue->head; i != nullptr; i = i->next, ++index) {
    if (i == target) return index;
    // This relies on ascending order: past a larger key the item cannot follow, and the result is
    // -1.
    if (key_of(queue, i) > key) break;
  }
  return -1;
}

QueueKey queueheadkey(Queue* queue) {
  QueueHold hold(queue);
  // An empty queue gives a key with every bit set, whereas queuefirstkey gives 0.
  return queue->head != nullptr ? key_of(queue, queue->head) : ~QueueKey{0};
}

QueueKey queuefirstkey(Queue* queue) {
  QueueHold hold(queue);
  return queue->head != nullptr ? key_of(queue, queue->head) : 0;
}

void* queuenth(Queue* queue, int32_t n) {
  QueueHold hold(queue);
  QueueLink* prev = nullptr;
  return nth(queue, n, &prev);
}

void* queueremoventh(Queue* queue, int32_t n) {
  QueueHold hold(queue);
  QueueLink* prev = nullptr;
  QueueLink* it = nth(queue, n, &prev);
  if (it != nullptr) unlink_after(queue, prev, it);
  return it;
}

void* queueremoveafter(Queue* queue, void* item, int32_t n) {
  QueueHold hold(queue);
  QueueLink* prev = nullptr;
  if (item == nullptr || n < 0 || !locate(queue, link_of(item), &prev)) return nullptr;
  // locate served only to confirm that the item is in the queue; the walk starts at the item
  // itself. In A, B, C, D, item A with n = 1 removes C.
  prev = link_of(item);
  QueueLink* it = prev->next;
  for (; it != nullptr && n > 0; --n) {
    prev = it;
    it = it->next;
  }
  if (it != nullptr) unlink_after(queue, prev, it);
  return it;
}

void* queuefindkey(Queue* queue, QueueKey key) {
  QueueHold hold(queue);
  QueueLink* prev = nullptr;
  return find_key(queue, key, &prev);
}

void* queuetakekey(Queue* queue, QueueKey key) {
  QueueHold hold(queue);
  QueueLink* prev = nullptr;
  QueueLink* it = find_key(queue, key, &prev);
  if (it != nullptr) unlink_after(queue, prev, it);
  return it;
}

void* queuefindkeep(Queue* queue, QueueItemFunc predicate, void* arg) {
  QueueHold hold(queue);
  QueueLink* prev = nullptr;
  return find_pred(queue, predicate, arg, &prev);
}

void* queuefind(Queue* queue, QueueItemFunc predicate, void* arg) {
  QueueHold hold(queue);
  QueueLink* prev = nullptr;
  QueueLink* it = find_pred(queue, predicate, arg, &prev);
  if (it != nullptr) unlink_after(queue, prev, it);
  return it;
}

int32_t queueforeach(Queue* queue, QueueItemFunc function, void* arg) {
  // The links are only read under the queue's mutex, and only while no
  // change has happened since the walk began, so an item another thread
  // removed (and perhaps freed) is never followed.
  lockmutex(queue->mutex);
  // The flag is cleared so that only changes during this walk are seen. Its earlier value is put
  // back at the end, so an outer walk whose callback started this one still learns of a change
  // made before it.
  const bool was_changed = (queue->flags.fetch_and(~QUEUE_CHANGED, std::memory_order_acq_rel) & QUEUE_CHANGED) != 0;
  int32_t visited = 0;
  bool stopped = false;
  for (QueueLink* it = queue->head; it != nullptr;) {
    // The mutex is released around the call so that other threads can use the queue meanwhile; the
    // function may even remove the item it was given.
    unlockmutex(queue->mutex);
    int32_t keep_going = function(it, arg);
    lockmutex(queue->mutex);
    ++visited;
    // A request to stop is treated as a change, so both leave by the same exit and the flag stays
    // set.
    if (keep_going == 0) mark_changed(queue);
    if (changed(queue)) {
      stopped = true;
      break;
    }
    it = it->next;
  }
  if (was_changed) mark_changed(queue);
  unlockmutex(queue->mutex);
  // A walk that reaches the end returns -1, as does one over an empty queue. Otherwise the count
  // includes the item being visited when it stopped: a removal during the second call gives 2.
  return stopped ? visited : -1;
}

int32_t queueforeachlocked(Queue* queue, QueueItemFunc function, void* arg) {
  // queueforeach locks the same mutex again, so this needs a mutex that one thread can take twice.
  // The outer hold keeps other threads out between items, but a change made by the function itself
  // still ends the walk.
  QueueHold hold(queue);
  return queueforeach(queue, function, arg);
}
