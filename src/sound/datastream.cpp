// Data streams: the reader records, their command queue, the consumer's
// side and the reader thread.
//
// The thread reads whole device blocks of the file into a staging area and
// copies each chunk into its destination's ring; consumers get chunks in
// place. A ring holds, in order from the release position: chunks handed out
// (released ones carry -2), chunks published and not yet handed out (up to
// the chunk start), and the chunk being filled (up to the write position).
// Where a chunk does not fit before the buffer end, a -1 tag (or, with fewer
// than 8 bytes left, nothing) sends every reader of the ring to its start.
#include "sound/datastream.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <thread>

#include "cmn/files.h"
#include "cmn/memory.h"
#include "cmn/timer.h"
#include "platform/clock.h"

namespace {

constexpr int32_t kStreamIdle = 0;
constexpr int32_t kThreadPriority = 2;
constexpr int32_t kDefaultBlocks = 15;

int32_t blockcount = kDefaultBlocks;
CdStream* chain = nullptr;
int32_t stallrequested = -1;

int32_t rd32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void wr32(uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); }
uint32_t bigendian(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}
bool stepped() { return plat::clock_mode() == plat::ClockMode::stepped; }

// ---------------------------------------------------------------- progress

// Tells a stepped-time waiter that the thread published a chunk or fell
// asleep.
void notifyprogress(CdStream& c) {
  {
    std::lock_guard<std::mutex> g(c.progressmutex);
    ++c.progress;
  }
  c.progresscv.notify_all();
}

// Waits in real time (the stepped clock stands still) until done() holds,
// checked under the chain's mutex; gives up after kStreamSettleMs.
template <typename Done>
void waitprogress(CdStream& c, Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStreamSettleMs);
  for (;;) {
    uint64_t seen;
    {
      std::lock_guard<std::mutex> g(c.progressmutex);
      seen = c.progress;
    }
    lockmutex(c.mutex);
    const bool finished = done();
    unlockmutex(c.mutex);
    if (finished) return;
    std::unique_lock<std::mutex> g(c.progressmutex);
    if (!c.progresscv.wait_until(g, deadline, [&] { return c.progress != seen; })) return;
  }
}

// Wakes the thread; the chain's mutex is held.
void wakelocked(CdStream& c) {
  c.settled = false;
  setevent(c.wake);
}

// ---------------------------------------------------------------- rings

// A position from which no chunk header fits before the end continues at 0.
bool wrapsat(const CdStream& r, int32_t at) { return r.buffersize - at < 8 || rd32(r.bufferstart + at) == kChunkWrap; }

// Moves the release position over released chunks and wrap marks, as far
// as the chunks handed out go. Counts, not positions, say where to stop: a
// full ring has its positions equal, as an empty one does.
void reclaim(CdStream& r) {
  while (r.handedchunks > 0) {
    if (wrapsat(r, r.release)) {
      r.release = 0;
      continue;
    }
    const uint8_t* p = r.bufferstart + r.release;
    if (rd32(p) != kChunkReleased) break;
    const int32_t size = std::max(rd32(p + 4), 8);
    r.handedout -= size - 8;
    --r.chunksheld;
    --r.handedchunks;
    r.release += size;
  }
}

// Drops the chunks published and not yet handed out.
void dropbuffered(CdStream& r) {
  r.chunksheld = r.handedchunks;
  r.write = r.chunkstart = r.readat;
  r.buffered = 0;
}

void resetempty(CdStream& r) {
  r.write = r.chunkstart = r.readat = r.release = 0;
  r.buffered = r.handedout = r.chunksheld = r.handedchunks = 0;
}

template <typename F>
void forreaders(CdStream& c, F f) {
  for (CdStream* r = &c; r != nullptr; r = r->next) f(*r);
}

// ---------------------------------------------------------------- the thread's waits

// Sleeps until the thread is woken; the mutex is held on entry and on
// return. False when a quit or restart request is pending.
bool sleepforwake(CdStream& c, bool forspace) {
  if (c.request != 0) return false;
  // A wake that came while the thread was busy: look again at once, so that
  // the thread never counts as asleep with work waiting.
  if (testevent(c.wake)) return true;
  if (forspace) {
    c.waiting = 1;
    setmirrormode(c.file, 1);
  }
  c.settled = true;
  unlockmutex(c.mutex);
  notifyprogress(c);
  waitevent(c.wake);
  lockmutex(c.mutex);
  c.settled = false;
  if (forspace) {
    c.waiting = 0;
    setmirrormode(c.file, 0);
  }
  return c.request == 0;
}

enum class Reserve { ok, abort, dying };

// Finds room for size bytes in r's ring, waiting for the consumer as
// needed; the place is in *at. Marks r as being filled.
Reserve reserve(CdStream& c, CdStream& r, int32_t size, int32_t* at) {
  MutexLock hold(c.mutex);
  for (;;) {
    if (c.request != 0 || r.dying) {
      c.filling = nullptr;
      notifyprogress(c);
      return c.request != 0 ? Reserve::abort : Reserve::dying;
    }
    reclaim(r);
    if (r.chunksheld == 0) resetempty(r);
    int32_t atwrite = 0;
    bool canwrap = false;
    if (r.chunksheld == 0) {
      atwrite = r.buffersize - r.write;
    } else if (r.release < r.write) {
      atwrite = r.buffersize - r.write;
      canwrap = true;
    } else if (r.release > r.write) {
      atwrite = r.release - r.write;
    }
    if (size <= atwrite) {
      *at = r.write;
      c.filling = &r;
      return Reserve::ok;
    }
    if (canwrap) {
      if (r.buffersize - r.write >= 8) wr32(r.bufferstart + r.write, kChunkWrap);
      r.write = 0;
      continue;
    }
    if (!sleepforwake(c, true)) {
      c.filling = nullptr;
      notifyprogress(c);
      return Reserve::abort;
    }
  }
}

// Makes the chunk at *at of size bytes visible to the consumer.
void publish(CdStream& c, CdStream& r, int32_t at, int32_t size) {
  {
    MutexLock hold(c.mutex);
    r.write = at + size;
    r.chunkstart = r.write;
    r.buffered += size - 8;
    ++r.chunksheld;
    c.filling = nullptr;
  }
  notifyprogress(c);
}

void letgo(CdStream& c) {
  {
    MutexLock hold(c.mutex);
    c.filling = nullptr;
  }
  notifyprogress(c);
}

// ---------------------------------------------------------------- file bytes

enum class Fetch { ok, end, abort };

// The staged window of the file: stage[0] is file position stagepos.
struct Staging {
  int32_t stagepos = 0;
  int32_t stagelen = 0;
  int32_t readnext = 0;  // file position of the next block read
  int32_t blocksize = FILESECTORSIZE;
};

// One block read into the stage. A read that fails below the file end is
// tried again every real millisecond until it succeeds or a request comes;
// the stall switch holds the read back as a waiting disk would.
Fetch refill(CdStream& c, Staging& s) {
  if (s.readnext >= c.fileend) return Fetch::end;
  for (;;) {
    {
      MutexLock hold(c.mutex);
      while (c.stallreads == 0) {
        if (!sleepforwake(c, false)) return Fetch::abort;
      }
      if (c.request != 0) return Fetch::abort;
    }
    const int32_t got = readblockhandle0(c.file, c.stage.data(), c.blocksperread);
    if (got > 0) {
      MutexLock hold(c.mutex);
      if (c.stallreads > 0) --c.stallreads;
      s.stagepos = s.readnext;
      s.stagelen = got;
      s.readnext += got;
      c.filepos = s.readnext;
      return Fetch::ok;
    }
    {
      MutexLock hold(c.mutex);
      c.settled = true;
    }
    notifyprogress(c);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    MutexLock hold(c.mutex);
    c.settled = false;
  }
}

// Copies n bytes of the file from position p to out (null: skips them).
// cancelled() is asked before each block read; it makes the copy skip.
template <typename Cancelled>
Fetch fetch(CdStream& c, Staging& s, int32_t p, uint8_t* out, int32_t n, Cancelled cancelled) {
  while (n > 0) {
    const int32_t staged = s.stagepos + s.stagelen - p;
    if (p >= s.stagepos && staged > 0) {
      const int32_t k = std::min(n, staged);
      if (out != nullptr) {
        std::memcpy(out, c.stage.data() + (p - s.stagepos), static_cast<size_t>(k));
        out += k;
      }
      p += k;
      n -= k;
      continue;
    }
    if (cancelled()) out = nullptr;
    const Fetch f = refill(c, s);
    if (f != Fetch::ok) return f;
  }
  return Fetch::ok;
}

// ---------------------------------------------------------------- ending a file

// An 8-byte chunk into every reader of the chain. The chain may change
// meanwhile (a secondary reader freed): each reader is picked under the
// mutex and held as the one being filled while it is written.
Fetch markall(CdStream& c, bool endofdata) {
  {
    MutexLock hold(c.mutex);
    forreaders(c, [](CdStream& r) { r.marked = false; });
  }
  for (;;) {
    CdStream* r = nullptr;
    {
      MutexLock hold(c.mutex);
      for (CdStream* k = &c; k != nullptr && r == nullptr; k = k->next) {
        if (!k->marked) r = k;
      }
      if (r == nullptr) return Fetch::ok;
      r->marked = true;
      c.filling = r;
    }
    int32_t at = 0;
    const Reserve got = reserve(c, *r, 8, &at);
    if (got == Reserve::abort) return Fetch::abort;
    if (got == Reserve::dying) continue;
    uint8_t* p = r->bufferstart + at;
    if (endofdata) {
      wr32(p, kChunkEnd);
    } else {
      const uint32_t v = r->filtervalue;
      const uint8_t tag[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                              static_cast<uint8_t>(v)};
      std::memcpy(p, tag, 4);
    }
    wr32(p + 4, 8);
    publish(c, *r, at, 8);
  }
}

// The file's end: with nothing queued every reader gets the end of data.
Fetch endoffile(CdStream& c) {
  bool queued;
  {
    MutexLock hold(c.mutex);
    queued = c.first != nullptr;
  }
  return queued ? Fetch::ok : markall(c, true);
}

CdStream& route(CdStream& c, uint32_t tag) {
  for (CdStream* r = c.next; r != nullptr; r = r->next) {
    if ((tag & r->filtermask) == r->filtervalue) return *r;
  }
  return c;
}

// Reads chunks from the file position target on until the file ends, a
// bad chunk ends it, the end chunk gives way to a queued command, or a
// request comes. Ok: the thread goes idle.
Fetch readfrom(CdStream& c, int32_t target) {
  Staging s;
  int32_t blocksize = FILESECTORSIZE;
  winfileinfo(c.file, nullptr, &blocksize, nullptr, nullptr);
  s.blocksize = std::max(blocksize, 1);
  const int32_t aligned = target / s.blocksize * s.blocksize;
  seekblockhandle(c.file, aligned);
  s.stagepos = s.readnext = aligned;
  c.skip = target - aligned;
  c.target = target;
  int32_t p = target;
  for (;;) {
    if (p >= c.fileend) return endoffile(c);
    uint8_t header[8];
    Fetch f = fetch(c, s, p, header, 8, [] { return false; });
    if (f == Fetch::abort) return f;
    if (f == Fetch::end) return endoffile(c);
    const int32_t tag = rd32(header);
    const int32_t size = rd32(header + 4);
    if (std::memcmp(header, "SCEl", 4) == 0) {
      MutexLock hold(c.mutex);
      if (c.first != nullptr) return Fetch::ok;  // the next file follows without a gap
    }
    // The destination is picked under the mutex and held as the one being
    // filled, so that it cannot be freed while the chunk is copied.
    CdStream* destp = nullptr;
    {
      MutexLock hold(c.mutex);
      destp = &route(c, bigendian(header));
      c.filling = destp;
    }
    CdStream& dest = *destp;
    const int32_t limit = c.mode == 1 ? dest.buffersize : dest.buffersize / 2;
    if (size < 8 || size > limit || tag == kChunkWrap || tag == kChunkReleased || tag == kChunkEnd) {
      letgo(c);
      return markall(c, false);
    }
    int32_t at = 0;
    const Reserve got = reserve(c, dest, size, &at);
    if (got == Reserve::abort) return Fetch::abort;
    uint8_t* out = got == Reserve::ok ? dest.bufferstart + at : nullptr;
    if (out != nullptr) std::memcpy(out, header, 8);
    bool skipped = out == nullptr;
    f = fetch(c, s, p + 8, out != nullptr ? out + 8 : nullptr, size - 8, [&] {
      MutexLock hold(c.mutex);
      skipped = skipped || dest.dying;
      return skipped;
    });
    if (f != Fetch::ok) {
      letgo(c);
      if (f == Fetch::abort) return f;
      return endoffile(c);  // cut off by the file's end: dropped
    }
    if (skipped) {
      letgo(c);
    } else {
      publish(c, dest, at, size);
    }
    p += size;
  }
}

// ---------------------------------------------------------------- commands

void freecommand(CdStream& c, StreamCommand* k) {
  k->next = c.freecommands;
  c.freecommands = k;
}

void dropqueue(CdStream& c) {
  while (StreamCommand* k = c.first) {
    c.first = k->next;
    freecommand(c, k);
  }
  c.last = nullptr;
}

bool opens(int32_t command) {
  return command == kStreamOpen || command == kStreamResetOpen || (command >= kStreamAppend && command <= kStreamResetWait);
}
bool resetsall(int32_t command) {
  return command == kStreamResetOffset || command == kStreamResetOpen || command == kStreamResetWait;
}
bool dropsbuffered(int32_t command) {
  return command == kStreamOpen || command == kStreamRead || command == kStreamOpenWait;
}
bool waitsforread(int32_t command) {
  return command == kStreamOpenWait || command == kStreamAppendWait || command == kStreamResetWait;
}

// Runs one taken command. The record is given back here.
void runcommand(CdStream& c, StreamCommand* k) {
  const int32_t command = k->command;
  const int32_t offset = opens(command) ? 0 : k->offset;
  if (resetsall(command) || dropsbuffered(command)) {
    MutexLock hold(c.mutex);
    forreaders(c, [&](CdStream& r) { resetsall(command) ? resetempty(r) : dropbuffered(r); });
  }
  if (resetsall(command)) setevent(c.ready);
  if (opens(command)) {
    if (c.file != 0) closeblockhandle(c.file);
    c.file = 0;
    int32_t position = 0, size = 0, blocksize = 0;
    const int32_t opened = openblockhandle0(k->name, &c.file, &position, &size, &blocksize);
    MutexLock hold(c.mutex);
    freecommand(c, k);
    if (!opened) {
      c.file = 0;
      return;
    }
    c.filestart = position;
    c.filesize = size;
    c.fileend = position + size;
    c.filepos = position;
    blocksize = std::max(blocksize, 1);
    c.blocksperread = std::max((c.readsize + blocksize - 1) / blocksize, 1);
    c.stage.assign(static_cast<size_t>(c.blocksperread) * static_cast<size_t>(blocksize), 0);
  } else {
    MutexLock hold(c.mutex);
    freecommand(c, k);
  }
  if (waitsforread(command) || c.file == 0) return;
  readfrom(c, c.filestart + offset);
}

void readerthread() {
  CdStream& c = *chain;
  c.wake = newevent();
  setevent(c.ready);
  lockmutex(c.mutex);
  for (;;) {
    if (c.request == kStreamQuit) c.state = kStreamQuit;
    if (c.request == kStreamRestart) c.state = kStreamIdle;
    c.request = 0;
    if (c.state == kStreamQuit) break;
    c.state = kStreamIdle;
    forreaders(c, reclaim);
    StreamCommand* k = c.first;
    if (k == nullptr) {
      sleepforwake(c, false);
      continue;
    }
    c.first = k->next;
    if (c.first == nullptr) c.last = nullptr;
    c.state = k->command;
    c.current = k;
    unlockmutex(c.mutex);
    runcommand(c, k);
    lockmutex(c.mutex);
    c.current = nullptr;
  }
  if (c.file != 0) closeblockhandle(c.file);
  c.file = 0;
  unlockmutex(c.mutex);
  notifyprogress(c);
  setevent(c.ready);
}

// ---------------------------------------------------------------- making readers

uint8_t* newbuffer(int32_t size, int32_t* rounded) {
  if (size <= 0 || size > (1 << 30)) return nullptr;
  *rounded = (size + 4095) / 4096 * 4096;
  return static_cast<uint8_t*>(allocblock("CDBUFFER", *rounded, MEM_VMM));
}

CdStream* newrecord(const char* name, uint32_t flags) {
  // The record holds locks and pointers the thread uses: never moved or
  // thrown away.
  void* block = allocblock(name, static_cast<int32_t>(sizeof(CdStream)), flags & ~(MEM_MOVABLE | MEM_PURGEABLE));
  return block != nullptr ? new (block) CdStream : nullptr;
}

void deleterecord(CdStream* r) {
  if (r->bufferstart != nullptr) freeblock(r->bufferstart);
  r->~CdStream();
  freeblock(r);
}

CdStream* newprimary(int32_t buffersize, int32_t readsize, uint32_t flags, int32_t mode) {
  if (chain != nullptr || readsize <= 0) return nullptr;
  int32_t rounded = 0;
  uint8_t* buffer = newbuffer(buffersize, &rounded);
  if (buffer == nullptr) return nullptr;
  CdStream* c = newrecord("CDSTREAM", flags);
  if (c == nullptr) {
    freeblock(buffer);
    return nullptr;
  }
  c->bufferstart = buffer;
  c->bufferend = buffer + rounded;
  c->buffersize = rounded;
  c->readsize = readsize;
  c->mode = mode;
  c->primary = c;
  c->stallreads = stallrequested;
  c->commandcount = std::max(blockcount, 1);
  c->commands = new (std::nothrow) StreamCommand[static_cast<size_t>(c->commandcount)];
  c->mutex = allocmutex();
  c->ready = newevent();
  if (c->commands == nullptr || c->mutex == nullptr || c->ready == nullptr) {
    delete[] c->commands;
    if (c->mutex != nullptr) freemutex(c->mutex);
    if (c->ready != nullptr) closeevent(c->ready);
    deleterecord(c);
    return nullptr;
  }
  for (int32_t i = c->commandcount - 1; i >= 0; --i) freecommand(*c, &c->commands[i]);
  chain = c;
  if (!createthread(readerthread, 0, kThreadPriority, &c->thread)) {
    chain = nullptr;
    delete[] c->commands;
    freemutex(c->mutex);
    closeevent(c->ready);
    deleterecord(c);
    return nullptr;
  }
  waitevent(c->ready);
  return c;
}

// ---------------------------------------------------------------- queueing

bool ischain(const CdStream* reader) { return reader != nullptr && chain != nullptr && reader->primary == chain; }

// Queues a command: replacing drops the queue first and restarts a busy
// thread; 11, 13 and 20 wait until the thread has reset the readers.
int32_t queuecommand(CdStream* reader, int32_t command, const char* name, int32_t offset, bool replacing) {
  if (!ischain(reader)) return 0;
  CdStream& c = *chain;
  size_t length = 0;
  if (opens(command)) {
    if (name == nullptr) return 0;
    length = std::strlen(name);
    if (length > static_cast<size_t>(kStreamNameMax)) return 0;  // never cut a name
  }
  {
    MutexLock hold(c.mutex);
    if (replacing) dropqueue(c);
    StreamCommand* k = c.freecommands;
    if (k == nullptr) return 0;
    c.freecommands = k->next;
    k->next = nullptr;
    k->command = command;
    k->offset = offset;
    std::memset(k->name, 0, sizeof k->name);
    if (length > 0) std::memcpy(k->name, name, length);
    if (c.last != nullptr) {
      c.last->next = k;
    } else {
      c.first = k;
    }
    c.last = k;
    if (c.request == 0 && ((replacing && c.file != 0) || command == kStreamRead)) c.request = kStreamRestart;
    wakelocked(c);
  }
  if (resetsall(command)) waitevent(c.ready);
  return 1;
}

}  // namespace

// ---------------------------------------------------------------- public

void setstreamblocks(int32_t count) { blockcount = std::max(count, 1); }

CdStream* newcdstreama(int32_t buffersize, int32_t readsize, uint32_t flags) {
  return newprimary(buffersize, readsize, flags, 0);
}
CdStream* newcdstreamb(int32_t buffersize, int32_t readsize, uint32_t flags) {
  return newprimary(buffersize, readsize, flags, 1);
}

CdStream* newseccdstream(uint32_t filtervalue, uint32_t filtermask, int32_t buffersize, uint32_t flags) {
  if (chain == nullptr) return nullptr;
  int32_t rounded = 0;
  uint8_t* buffer = newbuffer(buffersize, &rounded);
  if (buffer == nullptr) return nullptr;
  CdStream* r = newrecord("SECCDSTREAM", flags);
  if (r == nullptr) {
    freeblock(buffer);
    return nullptr;
  }
  CdStream& c = *chain;
  r->bufferstart = buffer;
  r->bufferend = buffer + rounded;
  r->buffersize = rounded;
  r->filtervalue = filtervalue;
  r->filtermask = filtermask;
  r->primary = &c;
  r->mutex = c.mutex;
  r->ready = c.ready;
  MutexLock hold(c.mutex);
  r->wake = c.wake;
  CdStream* tail = &c;
  while (tail->next != nullptr) tail = tail->next;
  tail->next = r;
  return r;
}

void freecdstream(CdStream* reader) {
  if (!ischain(reader)) return;
  CdStream& c = *chain;
  if (reader != &c) {
    lockmutex(c.mutex);
    reader->dying = true;
    wakelocked(c);
    unlockmutex(c.mutex);
    waitprogress(c, [&] { return c.filling != reader; });
    {
      MutexLock hold(c.mutex);
      CdStream* r = &c;
      while (r->next != nullptr && r->next != reader) r = r->next;
      if (r->next == reader) r->next = reader->next;
    }
    deleterecord(reader);
    return;
  }
  {
    MutexLock hold(c.mutex);
    c.request = kStreamQuit;
    wakelocked(c);
  }
  waitevent(c.ready);
  jointhread(&c.thread);
  chain = nullptr;
  closeevent(c.wake);
  closeevent(c.ready);
  freemutex(c.mutex);
  delete[] c.commands;
  CdStream* r = c.next;
  while (r != nullptr) {
    CdStream* next = r->next;
    deleterecord(r);
    r = next;
  }
  deleterecord(&c);
}

int32_t openstreamfile(CdStream* reader, const char* name) { return queuecommand(reader, kStreamOpen, name, 0, true); }
int32_t openstreamfilewait(CdStream* reader, const char* name) {
  return queuecommand(reader, kStreamOpenWait, name, 0, true);
}
int32_t resetstreamfile(CdStream* reader, const char* name) {
  return queuecommand(reader, kStreamResetOpen, name, 0, true);
}
int32_t resetstreamfilewait(CdStream* reader, const char* name) {
  return queuecommand(reader, kStreamResetWait, name, 0, true);
}
int32_t resetstreamoffset(CdStream* reader, int32_t offset) {
  return queuecommand(reader, kStreamResetOffset, nullptr, offset, true);
}
int32_t appendstreamfile(CdStream* reader, const char* name) {
  return queuecommand(reader, kStreamAppend, name, 0, false);
}
int32_t appendstreamfilewait(CdStream* reader, const char* name) {
  return queuecommand(reader, kStreamAppendWait, name, 0, false);
}
int32_t readstreamoffset(CdStream* reader, int32_t offset) {
  return queuecommand(reader, kStreamRead, nullptr, offset, false);
}
int32_t appendstreamoffset(CdStream* reader, int32_t offset) {
  return queuecommand(reader, kStreamReadKeep, nullptr, offset, false);
}

uint8_t* getstreamblock(CdStream* reader) {
  if (!ischain(reader)) return nullptr;
  CdStream& c = *chain;
  CdStream& r = *reader;
  if (stepped()) waitprogress(c, [&] { return r.chunksheld > r.handedchunks || c.settled; });
  MutexLock hold(c.mutex);
  for (;;) {
    if (r.chunksheld <= r.handedchunks) return nullptr;
    if (wrapsat(r, r.readat)) {
      r.readat = 0;
      continue;
    }
    uint8_t* p = r.bufferstart + r.readat;
    const int32_t size = rd32(p + 4);
    ++r.handedchunks;
    if (rd32(p) == kChunkEnd) {
      wr32(p, kChunkReleased);
      r.readat += 8;
      reclaim(r);
      wakelocked(c);
      return kStreamEndOfData;
    }
    r.readat += size;
    r.buffered -= size - 8;
    r.handedout += size - 8;
    return p;
  }
}

void streamsignal(CdStream* reader, uint8_t* chunk) {
  if (!ischain(reader) || chunk == nullptr || chunk < reader->bufferstart || chunk + 8 > reader->bufferend) return;
  CdStream& c = *chain;
  MutexLock hold(c.mutex);
  wr32(chunk, kChunkReleased);
  reclaim(*reader);
  wakelocked(c);
}

bool streamfinished(CdStream* reader, const uint8_t* last) {
  if (last == kStreamEndOfData) return true;
  if (last != nullptr || !ischain(reader)) return false;
  MutexLock hold(chain->mutex);
  return chain->state == kStreamIdle && chain->first == nullptr && reader->buffered == 0;
}

bool streamidle() {
  if (chain == nullptr) return true;
  MutexLock hold(chain->mutex);
  return chain->state == kStreamIdle && chain->first == nullptr;
}

int32_t streamwaiting(CdStream* reader) {
  if (!ischain(reader)) return 0;
  MutexLock hold(chain->mutex);
  return chain->waiting;
}

int32_t streamhandedout(CdStream* reader) {
  if (!ischain(reader)) return 0;
  MutexLock hold(chain->mutex);
  return reader->handedout;
}

int32_t streambuffered(CdStream* reader) {
  if (!ischain(reader)) return 0;
  MutexLock hold(chain->mutex);
  return reader->buffered;
}

int32_t streamcommandsfree() {
  if (chain == nullptr) return 0;
  MutexLock hold(chain->mutex);
  int32_t n = 0;
  for (const StreamCommand* k = chain->freecommands; k != nullptr; k = k->next) ++n;
  return n;
}

bool streamfreecommands(int32_t count) { return streamcommandsfree() >= count; }

int32_t setstreamspeed(const char* name, const char* name2) {
  int32_t handle = 0, position = 0, size = 0, blocksize = 0;
  if (!openblockhandle0(name, &handle, &position, &size, &blocksize)) return 0;
  constexpr int32_t kRead = 8192;
  const int32_t bytes = std::clamp((size - kRead) / kRead * kRead, 0, 256 * 1024);
  std::vector<uint8_t> buffer(kRead + static_cast<size_t>(std::max(blocksize, 0)));
  const int32_t blocks = std::max(kRead / std::max(blocksize, 1), 1);
  const int32_t start = getticks();
  for (int32_t done = 0; done < bytes; done += kRead) {
    if (readblockhandle0(handle, buffer.data(), blocks) <= 0) break;
  }
  const int32_t ticks = tickdiff(getticks(), start);
  closeblockhandle(handle);
  if (openblockhandle0(name2, &handle, &position, &size, &blocksize)) {
    readblockhandle0(handle, buffer.data(), 1);
    closeblockhandle(handle);
  }
  const int64_t rate = bytes > 0 ? int64_t{ticks} * 655360 / bytes : 0;
  return static_cast<int32_t>(65536000 / std::max<int64_t>(1, rate));
}

void streamsettle(CdStream* reader, int32_t bytes) {
  if (!ischain(reader) || !stepped()) return;
  CdStream& c = *chain;
  waitprogress(c, [&] { return reader->buffered >= bytes || c.settled; });
}

CdStream* streamchain() { return chain; }

void streamsetstall(int32_t reads) {
  stallrequested = reads < 0 ? -1 : reads;
  if (chain == nullptr) return;
  MutexLock hold(chain->mutex);
  chain->stallreads = stallrequested;
  wakelocked(*chain);
}
