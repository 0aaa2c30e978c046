#include "cmn/asyncio.h"

#include <chrono>
#include <cstring>
#include <new>
#include <thread>

#include "cmn/files.h"
#include "cmn/timer.h"
#include "platform/clock.h"

namespace {

AsyncReader* g_reader = nullptr;
int32_t g_nextid = 1;
std::atomic<AsyncServeHook> g_servehook{nullptr};

constexpr size_t align_up(size_t n, size_t a) { return (n + a - 1) / a * a; }

void yield_once() { std::this_thread::yield(); }

int32_t next_id() {
  int32_t id = g_nextid++;
  if (g_nextid <= 0) g_nextid = 1;
  return id;
}

int32_t has_id(void* item, void* arg) {
  return static_cast<AsyncRequest*>(item)->id == *static_cast<int32_t*>(arg) ? 1 : 0;
}

void release(AsyncReader* r, AsyncRequest* req) {
  if (req->name) {
    freeblock(req->name);
    req->name = nullptr;
  }
  req->callback = nullptr;
  queueappend(&r->freeq, req);
}

void free_result(AsyncReader* r, AsyncRequest* req) {
  if (req->result && req->result != r->sentinel) freeblocknode(req->result);
  req->result = nullptr;
}

// Takes the request's name into local storage and frees its copy.
void take_name(AsyncRequest* req, char (&local)[MAXFILEPATH + 1]) {
  local[0] = '\0';
  if (!req->name) return;
  std::strncpy(local, req->name, MAXFILEPATH);
  local[MAXFILEPATH] = '\0';
  freeblock(req->name);
  req->name = nullptr;
}

struct DiskWait {
  AsyncReader* reader;
  AsyncRequest* request;
};

// A transfer stops waiting for disk time when its request was cancelled or
// the reader is closing.
int32_t still_wanted(void* arg) {
  auto* w = static_cast<DiskWait*>(arg);
  return (w->request->kind.load() != ASYNC_FAILED && !w->reader->stop.load()) ? 1 : 0;
}

// Wakes a stepping thread that waits in asyncsettle: what it waits on has
// changed. The change is made before the lock is taken, so a waiter that
// has just found it unchanged is already waiting when the wake comes.
void tell_progress(AsyncReader* r) {
  { std::lock_guard lock(r->progressmutex); }
  r->progress.notify_all();
}

// Asked by the wait for disk time each time before it waits. Disk time not
// granted at once is granted by the program as it goes on (the stream
// player, as its buffer allows): from here on a stepping thread does not
// wait for this request.
int32_t still_wanted_waiting(void* arg) {
  AsyncReader* r = static_cast<DiskWait*>(arg)->reader;
  if (r->diskwait.exchange(1) == 0) tell_progress(r);
  return still_wanted(arg);
}

bool wait_disk(AsyncReader* r, AsyncRequest* req, int32_t cost) {
  requestdiskaccess(cost);
  DiskWait w{r, req};
  const bool granted = waitdiskgrantwhile(still_wanted_waiting, &w) == 1;
  r->diskwait.store(0);
  return granted && still_wanted(&w);
}

// Seeks and reads under the file's drive lock so that no other reader of the
// drive moves in between. True when every byte arrived.
bool transfer(int32_t handle, int32_t offset, uint8_t* dest, int32_t count) {
  if (count <= 0 || !dest) return false;
  lockwinfile(handle);
  seekwinfile(handle, offset);
  bool ok = tellwinfile(handle) == offset && readwinfile(handle, dest, count) == count;
  unlockwinfile(handle);
  return ok;
}

void serve_load(AsyncReader* r, AsyncRequest* req) {
  char name[MAXFILEPATH + 1];
  take_name(req, name);
  int32_t handle = 0, offset = 0, size = 0;
  if (!openhandle(name, &handle, &offset, &size)) {
    req->kind = ASYNC_FAILED;
    req->result = nullptr;
    return;
  }
  if (req->destination) {
    req->result = r->sentinel;
  } else {
    req->result = size > 0 ? allocblocknode(name, size, req->flags) : nullptr;
    req->destination = req->result ? static_cast<uint8_t*>(blockaddress(req->result)) : nullptr;
  }
  req->count = size;
  // A short read fails the load as well as an empty one: the caller would
  // otherwise take a partial file for the whole.
  if (!req->destination || !wait_disk(r, req, 400 + size / 450) ||
      !transfer(handle, offset, req->destination, size)) {
    req->kind = ASYNC_FAILED;
  }
  closehandle(handle);
  if (req->kind.load() == ASYNC_FAILED) {
    if (req->result != r->sentinel) req->destination = nullptr;
    free_result(r, req);
  }
}

void serve_open(AsyncReader* r, AsyncRequest* req) {
  if (r->handle) closehandle(r->handle);
  r->handle = r->base = r->size = 0;
  char name[MAXFILEPATH + 1];
  take_name(req, name);
  if (name[0] && wait_disk(r, req, 400)) openhandle0(name, &r->handle, &r->base, &r->size);
}

void serve_read(AsyncReader* r, AsyncRequest* req) {
  req->result = r->sentinel;
  if (!r->handle || !wait_disk(r, req, 400 + req->count / 450) ||
      !transfer(r->handle, r->base + req->offset, req->destination, req->count)) {
    req->kind = ASYNC_FAILED;
  }
  if (req->kind.load() == ASYNC_FAILED) req->result = nullptr;
}

void asyncthreadfunc() {
  AsyncReader* r = g_reader;
  EventHandle wake = newevent();
  r->inprogress.store(nullptr);
  r->stop.store(0);
  r->wake.store(wake);
  while (!r->stop.load()) {
    // Taking the request and marking it in progress is one step as far as
    // asynccancel can see.
    queuelock(&r->pendingq);
    auto* req = static_cast<AsyncRequest*>(queuepop(&r->pendingq));
    if (req) r->inprogress.store(req);
    queueunlock(&r->pendingq);
    if (!req) {
      waitevent(wake);
      continue;
    }
    if (AsyncServeHook hook = g_servehook.load()) hook(req);
    const int32_t kind = req->kind.load();
    switch (kind) {
      case ASYNC_LOAD:
        serve_load(r, req);
        break;
      case ASYNC_OPEN:
        serve_open(r, req);
        break;
      case ASYNC_READ:
        serve_read(r, req);
        break;
      default:
        break;
    }
    if (kind == ASYNC_LOAD || kind == ASYNC_READ) {
      queueappend(req->callback ? &r->callbackq : &r->doneq, req);
    } else {
      release(r, req);
    }
    AsyncRequest* late = req;
    r->givenup.compare_exchange_strong(late, nullptr);
    r->inprogress.store(nullptr);
    tell_progress(r);
  }
  if (r->handle) closehandle(r->handle);
  r->handle = r->base = r->size = 0;
  // The event itself is closed by closeasync once this thread has ended, so
  // that a last wake-up from the main thread never meets a closed event.
  r->wake.store(nullptr);
}

// Takes a free request, fills it and queues it; its id, or 0.
int32_t queue_request(int32_t kind, const char* name, void* buffer, int32_t offset, int32_t count, uint32_t flags,
                      AsyncCallback callback) {
  AsyncReader* r = g_reader;
  if (!r || !r->wake.load()) return 0;
  auto* req = static_cast<AsyncRequest*>(queuepop(&r->freeq));
  if (!req) return 0;
  req->name = nullptr;
  if (name) {
    const size_t len = std::strlen(name);
    if (len > static_cast<size_t>(MAXFILEPATH)) {
      queueappend(&r->freeq, req);
      return 0;
    }
    req->name = static_cast<char*>(allocblock("asyncfile", static_cast<int32_t>(len + 1), flags));
    if (!req->name) {
      queueappend(&r->freeq, req);
      return 0;
    }
    std::memcpy(req->name, name, len + 1);
  }
  req->id = next_id();
  req->destination = static_cast<uint8_t*>(buffer);
  req->offset = offset;
  req->count = count;
  req->flags = flags;
  req->result = nullptr;
  req->callback = callback;
  req->kind.store(kind);
  queueappend(&r->pendingq, req);
  setevent(r->wake.load());
  return req->id;
}

AsyncRequest* take_by_id(Queue* q, int32_t id) { return static_cast<AsyncRequest*>(queuefind(q, has_id, &id)); }

}  // namespace

AsyncReader* asyncreader() { return g_reader; }

AsyncReader* initasync(int32_t n, uint32_t flags) {
  if (g_reader) closeasync();
  if (n <= 0) return nullptr;
  const size_t head = align_up(sizeof(AsyncReader), alignof(AsyncRequest));
  const size_t total = head + 2 * static_cast<size_t>(n) * sizeof(AsyncRequest);
  MemBlock* node = allocblocknode("asyncreader", static_cast<int32_t>(total), flags);
  if (!node) return nullptr;
  auto* base = static_cast<uint8_t*>(blockaddress(node));
  auto* r = new (base) AsyncReader;
  r->sentinel = node;
  r->nrequests = 2 * n;
  r->requests = reinterpret_cast<AsyncRequest*>(base + head);
  initqueue(&r->freeq, nullptr, nullptr);
  initqueue(&r->doneq, nullptr, nullptr);
  initqueue(&r->callbackq, nullptr, nullptr);
  initqueue(&r->pendingq, nullptr, nullptr);
  for (int32_t i = 0; i < r->nrequests; ++i) {
    auto* req = new (&r->requests[i]) AsyncRequest{};
    req->kind.store(ASYNC_FAILED);
    queueappend(&r->freeq, req);
  }
  g_reader = r;
  addsystemtask(asyncdispatch, 4, 3);
  if (!createthread(asyncthreadfunc, 0, THREAD_HIGHEST, &r->thread)) {
    g_reader = nullptr;
    delsystemtask(asyncdispatch);
    for (Queue* q : {&r->freeq, &r->doneq, &r->callbackq, &r->pendingq}) freequeue(q);
    r->~AsyncReader();
    freeblocknode(node);
    return nullptr;
  }
  while (!r->wake.load()) yield_once();
  plat::clock_add_settle(asyncsettle);
  return r;
}

void closeasync() {
  AsyncReader* r = g_reader;
  if (!r) return;
  // Waits for a settle running on another thread, which reads the reader.
  plat::clock_remove_settle(asyncsettle);
  EventHandle wake = r->wake.load();
  r->stop.store(1);
  AsyncRequest* cur = r->inprogress.load();
  if (cur) cur->kind.store(ASYNC_FAILED);
  setevent(wake);
  while (r->inprogress.load()) yield_once();
  while (r->wake.load()) {
    // The thread may be between its stop test and its wait: keep waking it.
    setevent(wake);
    yield_once();
  }
  jointhread(&r->thread);
  closeevent(wake);
  for (Queue* q : {&r->pendingq, &r->doneq, &r->callbackq}) {
    while (auto* req = static_cast<AsyncRequest*>(queuepop(q))) {
      free_result(r, req);
      release(r, req);
    }
  }
  delsystemtask(asyncdispatch);
  for (Queue* q : {&r->freeq, &r->doneq, &r->callbackq, &r->pendingq}) freequeue(q);
  if (r->handle) closehandle(r->handle);
  g_reader = nullptr;
  MemBlock* node = r->sentinel;
  for (int32_t i = 0; i < r->nrequests; ++i) r->requests[i].~AsyncRequest();
  r->~AsyncReader();
  freeblocknode(node);
}

int32_t asyncloadcb(const char* name, uint32_t flags, AsyncCallback callback) {
  if (!name) return 0;
  return queue_request(ASYNC_LOAD, name, nullptr, 0, 0, flags, callback);
}
int32_t asyncload(const char* name, uint32_t flags) { return asyncloadcb(name, flags, nullptr); }
int32_t asyncloadintocb(const char* name, void* buffer, AsyncCallback callback) {
  if (!name || !buffer) return 0;
  return queue_request(ASYNC_LOAD, name, buffer, 0, 0, memdefaultflags, callback);
}
int32_t asyncloadinto(const char* name, void* buffer) { return asyncloadintocb(name, buffer, nullptr); }
int32_t asyncopen(const char* name) {
  return queue_request(ASYNC_OPEN, name, nullptr, 0, 0, memdefaultflags, nullptr) != 0 ? 1 : 0;
}
int32_t asyncloadchunk() { return 0; }
int32_t asyncreadcb(int32_t offset, void* buffer, int32_t count, AsyncCallback callback) {
  AsyncReader* r = g_reader;
  if (!r || !buffer || count <= 0 || offset < 0) return 0;
  // The base offset is the opened file's as it stands now; an open queued
  // before this read is not served yet, so the thread adds it when it reads.
  return queue_request(ASYNC_READ, nullptr, buffer, offset, count, memdefaultflags, callback);
}
int32_t asyncread(int32_t offset, void* buffer, int32_t count) { return asyncreadcb(offset, buffer, count, nullptr); }
int32_t asyncreadstartcb(void* buffer, int32_t count, AsyncCallback callback) {
  return asyncreadcb(0, buffer, count, callback);
}
int32_t asyncreadstart(void* buffer, int32_t count) { return asyncreadcb(0, buffer, count, nullptr); }

void asynccancel(int32_t id) {
  AsyncReader* r = g_reader;
  if (!r || id == 0) return;
  queuelock(&r->pendingq);
  AsyncRequest* req = take_by_id(&r->pendingq, id);
  if (req) {
    queueunlock(&r->pendingq);
    release(r, req);
    return;
  }
  AsyncRequest* cur = r->inprogress.load();
  const bool running = cur && cur->id == id;
  if (running) cur->kind.store(ASYNC_FAILED);
  queueunlock(&r->pendingq);
  if (running) {
    if (EventHandle e = r->wake.load()) setevent(e);
    while (r->inprogress.load() == cur) yield_once();
  }
  req = take_by_id(&r->doneq, id);
  if (!req) req = take_by_id(&r->callbackq, id);
  if (req) {
    free_result(r, req);
    release(r, req);
  }
}

MemBlock* asyncdone(int32_t id) {
  AsyncReader* r = g_reader;
  if (!r || id == 0) return nullptr;
  AsyncRequest* req = take_by_id(&r->doneq, id);
  if (!req) return nullptr;
  MemBlock* result = req->kind.load() != ASYNC_FAILED ? req->result : nullptr;
  req->result = nullptr;
  release(r, req);
  return result;
}

int32_t asyncstatus(int32_t id) {
  AsyncReader* r = g_reader;
  if (!r || id == 0) return 0;
  AsyncRequest* req = take_by_id(&r->doneq, id);
  if (!req) return 0;
  const int32_t status = req->kind.load() != ASYNC_FAILED ? 1 : -1;
  req->result = nullptr;
  release(r, req);
  return status;
}

int32_t asyncdispatch(int32_t /*arg*/, int32_t /*late*/) {
  AsyncReader* r = g_reader;
  if (!r) return 0;
  while (auto* req = static_cast<AsyncRequest*>(queuepop(&r->callbackq))) {
    // A request that owns a new block waits in the done queue for its owner
    // to collect the block; the others are released before their callback.
    const bool owns_block = req->result && req->result != r->sentinel;
    const int32_t id = req->id;
    AsyncCallback callback = req->callback;
    if (owns_block) {
      queueappend(&r->doneq, req);
    } else {
      release(r, req);
    }
    if (callback) callback(id, req);
  }
  return 0;
}

int32_t asyncreading() {
  AsyncReader* r = g_reader;
  if (!r) return 0;
  // The thread takes a request and marks it in progress under the pending
  // queue's lock, so the two are looked at under it too.
  queuelock(&r->pendingq);
  const bool reading = queuecount(&r->pendingq) > 0 || r->inprogress.load() != nullptr;
  queueunlock(&r->pendingq);
  return reading ? 1 : 0;
}

int32_t asyncbusy() {
  AsyncReader* r = g_reader;
  if (!r) return 0;
  // The I/O thread moves a finished request onto the callback queue before
  // it clears inprogress, so reading inprogress first and the callback
  // queue second never misses a request in between.
  const bool reading = asyncreading() != 0;
  return reading || queuecount(&r->callbackq) > 0 ? 1 : 0;
}

void asyncsettle() {
  AsyncReader* r = g_reader;
  if (!r || isthread(&r->thread) == 1) return;
  const auto settled = [r] {
    AsyncRequest* cur = r->inprogress.load();
    return asyncreading() == 0 || r->diskwait.load() != 0 || (cur != nullptr && cur == r->givenup.load());
  };
  std::unique_lock lock(r->progressmutex);
  if (r->progress.wait_for(lock, std::chrono::milliseconds(kAsyncSettleLimitMs), settled)) return;
  // A read that does not end (a device that hangs) holds time no longer:
  // this request is not waited for again.
  r->givenup.store(r->inprogress.load());
}

void setasyncservehook(AsyncServeHook hook) { g_servehook.store(hook); }
