// Asynchronous file reading: the main thread queues whole-file loads, or reads
// of byte ranges of one opened file, which an I/O thread serves oldest first
// while the game goes on. Finished requests are collected by id
// (asyncdone/asyncstatus) or handed to a completion callback by the dispatch
// system task on the main thread.
//
// On the stepped clock the reader is settled (platform/clock.h): before time
// moves on, the stepping thread waits until the requests queued so far have
// been read, so each load reaches the dispatch at the same tick on every
// run however busy the machine is. A request waiting for disk time that the
// program grants is not waited for (the grant may need time to move), nor
// one still unread after kAsyncSettleLimitMs of real time.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "cmn/memory.h"
#include "cmn/queue.h"
#include "cmn/threads.h"

struct AsyncRequest;
using AsyncCallback = void (*)(int32_t id, AsyncRequest* request);

// Request kinds.
constexpr int32_t ASYNC_FAILED = 0;
constexpr int32_t ASYNC_LOAD = 1;
constexpr int32_t ASYNC_OPEN = 2;
constexpr int32_t ASYNC_READ = 3;

struct AsyncRequest {
  QueueLink link;
  int32_t id;
  uint8_t* destination;   // caller's buffer, or the new block's data
  int32_t offset;         // reads: base offset of the opened file plus the caller's offset
  int32_t count;          // bytes to read (loads: the file's size)
  uint32_t flags;         // allocation flags of the new block and the name copy
  MemBlock* result;       // new block, the reader's sentinel for buffer loads, null when nothing loaded
  char* name;             // copy of the file name in a block "asyncfile"
  std::atomic<int32_t> kind;
  AsyncCallback callback;
};

struct AsyncReader {
  std::atomic<EventHandle> wake{nullptr};  // set while the I/O thread lives
  std::atomic<int32_t> stop{0};
  std::atomic<int32_t> diskwait{0};  // the I/O thread waits for disk time to be granted
  // The I/O thread's progress, for a stepping thread that waits on it.
  std::mutex progressmutex;
  std::condition_variable progress;
  std::atomic<AsyncRequest*> givenup{nullptr};  // in progress past the settle limit
  int32_t handle = 0;  // the asynchronously opened file
  int32_t base = 0;
  int32_t size = 0;
  MemBlock* sentinel = nullptr;  // the reader's own block: result of buffer loads
  std::atomic<AsyncRequest*> inprogress{nullptr};
  Queue freeq;
  Queue doneq;
  Queue callbackq;
  Queue pendingq;
  ThreadRecord thread;
  int32_t nrequests = 0;
  AsyncRequest* requests = nullptr;  // 2n records after the reader in its block
};

constexpr int32_t kAsyncSettleLimitMs = 10000;

// Starts the reader with 2n requests (a running one is closed first).
AsyncReader* initasync(int32_t n, uint32_t flags);
void closeasync();
AsyncReader* asyncreader();

int32_t asyncloadcb(const char* name, uint32_t flags, AsyncCallback callback);
int32_t asyncload(const char* name, uint32_t flags);
int32_t asyncloadintocb(const char* name, void* buffer, AsyncCallback callback);
int32_t asyncloadinto(const char* name, void* buffer);
// Queues closing the opened file and, with a name, opening it for reads.
// 1 when queued.
int32_t asyncopen(const char* name);
int32_t asyncloadchunk();
int32_t asyncreadcb(int32_t offset, void* buffer, int32_t count, AsyncCallback callback);
int32_t asyncread(int32_t offset, void* buffer, int32_t count);
int32_t asyncreadstartcb(void* buffer, int32_t count, AsyncCallback callback);
int32_t asyncreadstart(void* buffer, int32_t count);

void asynccancel(int32_t id);
// Result of a finished request (its block, or the reader's sentinel for a
// buffer load), releasing it; null when it failed or is not done.
MemBlock* asyncdone(int32_t id);
// 1 success, -1 failure (releasing the request), 0 not done.
int32_t asyncstatus(int32_t id);

// The dispatch system task: hands finished requests to their callbacks.
int32_t asyncdispatch(int32_t arg, int32_t late);

// 1 while a request waits, is being read, or waits for its callback (the
// dispatch task has not handed it on yet); 0 when the reader is idle or not
// running. Loading screens and tests wait on it to know that every queued
// load has arrived.
int32_t asyncbusy();
// 1 while a request waits or is being read; a finished request waiting for
// its callback does not count. A test that waits on it before every frame
// sees each load arrive at the first dispatch after it was queued, however
// fast the reader thread ran.
int32_t asyncreading();

// Stepped clock: waits until the requests queued so far have been read (see
// the top of this file). Registered with the clock while the reader runs;
// returns at once on the I/O thread and when no reader runs.
void asyncsettle();

// Tests: called on the I/O thread with each request it takes, before
// serving it; null removes it.
using AsyncServeHook = void (*)(const AsyncRequest* request);
void setasyncservehook(AsyncServeHook hook);
