// Data streams: a chunked file read ahead of its consumer on a thread of its
// own, into ring buffers of whole chunks.
//
// One reader thread serves a chain: the primary reader ("CDSTREAM"), which
// owns the thread, the file and the command queue, and any secondary readers
// ("SECCDSTREAM"), each with a buffer of its own, to which the thread routes
// the chunks whose tag (read big-endian) ANDed with the reader's filter mask
// equals its filter value; every other chunk goes to the primary. Only one
// chain exists at a time: making a primary makes it the current chain, and
// everything below works on that chain until freecdstream ends it.
//
// A chunk is a 4-byte tag, a little-endian int32 size counting these 8 bytes,
// and its payload. Consumers take whole chunks in file order, in place (the
// address stays valid until they release it with streamsignal) and released
// space is reused. In a buffer the tag word of a consumed or special chunk is
// a sentinel: -1 wrap to the buffer start, -2 released, -3 end of data.
//
// A chunk must be at least 8 bytes and at most half its destination's buffer
// (mode 0) or the whole buffer (mode 1); any other size, a tag equal to a
// sentinel, or a chunk cut off by the file's end ends the file: every reader
// of the chain then gets an 8-byte chunk whose tag is its filter value (a
// cut-off chunk is simply dropped and the end of data follows). Nothing is
// ever written outside a reader's buffer.
//
// Threads: the consumers run on the main thread or inside the sound lock;
// the chain's mutex guards every position and count and is never held while
// waiting. The reader thread waits only on events (and, between failed block
// reads, a real millisecond), never on the clock, so it never moves stepped
// time. Every wait of the reader gives way to a quit or restart request.
//
// Stepped time: getstreamblock does not answer 0 while the reader is merely
// busy; it waits, at most kStreamSettleMs of real time, until a chunk is
// there or the reader sleeps (idle, waiting for space, or stalled), so that a
// headless run sees the same chunks at the same ticks every time.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "cmn/threads.h"

// Commands of the reader.
inline constexpr int32_t kStreamOpen = 1;          // open; drop buffered; read from the start
inline constexpr int32_t kStreamRead = 2;          // drop buffered; read from start + offset
inline constexpr int32_t kStreamQuit = 8;          // the thread's quit state
inline constexpr int32_t kStreamResetOffset = 11;  // reset all; read from start + offset
inline constexpr int32_t kStreamResetOpen = 13;    // open; reset all; read from the start
inline constexpr int32_t kStreamRestart = 15;      // request: back to the command loop
inline constexpr int32_t kStreamReadKeep = 16;     // keep buffered; read from start + offset
inline constexpr int32_t kStreamAppend = 17;       // open; keep buffered; read from the start
inline constexpr int32_t kStreamOpenWait = 18;     // open; drop buffered; wait for a read
inline constexpr int32_t kStreamAppendWait = 19;   // open; keep buffered; wait for a read
inline constexpr int32_t kStreamResetWait = 20;    // open; reset all; wait for a read

// Sentinel tags in a buffer.
inline constexpr int32_t kChunkWrap = -1;
inline constexpr int32_t kChunkReleased = -2;
inline constexpr int32_t kChunkEnd = -3;

// File names a command record holds (without the terminating zero).
inline constexpr int32_t kStreamNameMax = 141;
// The real-time bound of a stepped-time wait for the reader.
inline constexpr int32_t kStreamSettleMs = 10000;

struct StreamCommand {
  StreamCommand* next = nullptr;
  char name[kStreamNameMax + 1] = {};
  int32_t offset = 0;
  int32_t command = 0;
};

// A reader record (in memory only). Positions are byte offsets into the
// buffer: write (next byte the thread fills), chunkstart (end of what is
// published), readat (next chunk for the consumer), release (oldest chunk
// not yet reclaimed).
struct CdStream {
  CdStream* next = nullptr;
  uint8_t* bufferstart = nullptr;
  uint8_t* bufferend = nullptr;
  int32_t write = 0;
  int32_t chunkstart = 0;
  int32_t readat = 0;
  int32_t release = 0;
  int32_t file = 0;
  int32_t state = 0;
  int32_t request = 0;
  int32_t mode = 0;
  int32_t buffersize = 0;
  int32_t readsize = 0;
  int32_t filestart = 0;
  int32_t fileend = 0;
  int32_t filesize = 0;
  int32_t filepos = 0;
  int32_t target = 0;
  uint32_t filtervalue = 0;
  uint32_t filtermask = 0;
  StreamCommand* first = nullptr;
  StreamCommand* last = nullptr;
  StreamCommand* current = nullptr;
  ThreadRecord thread;
  int32_t blocksperread = 1;
  EventHandle ready = nullptr;
  EventHandle wake = nullptr;
  Mutex mutex = nullptr;
  int32_t skip = 0;
  int32_t waiting = 0;
  int32_t buffered = 0;
  int32_t handedout = 0;
  StreamCommand* freecommands = nullptr;
  StreamCommand* commands = nullptr;
  int32_t commandcount = 0;

  // The chain's primary (itself for the primary).
  CdStream* primary = nullptr;
  // Chunks published and not yet reclaimed, and how many of them are
  // handed out.
  int32_t chunksheld = 0;
  int32_t handedchunks = 0;
  // A secondary being freed while the thread fills it.
  bool dying = false;
  // Ending a file: this reader has had its closing chunk.
  bool marked = false;
  // Primary only: the chunk destination the thread is filling, the staged
  // file bytes, and whether the thread sleeps with no wake pending.
  CdStream* filling = nullptr;
  std::vector<uint8_t> stage;
  bool settled = false;
  int32_t stallreads = -1;  // block reads before a test's stall; -1 none
  std::mutex progressmutex;
  std::condition_variable progresscv;
  uint64_t progress = 0;
};

// The end-of-data answer of getstreamblock.
inline uint8_t* const kStreamEndOfData = reinterpret_cast<uint8_t*>(~uintptr_t{0});

// The command records of readers made next (the game uses 15).
void setstreamblocks(int32_t count);
// Makes a primary reader (mode 0: chunks fit half the buffer; b: mode 1):
// the buffer of size rounded up to 4096 bytes ("CDBUFFER"), the record
// ("CDSTREAM", flags), the free command list, the thread (started and ready
// when this returns). Null when memory or the thread cannot be had, or when
// a chain exists already.
CdStream* newcdstreama(int32_t buffersize, int32_t readsize, uint32_t flags);
CdStream* newcdstreamb(int32_t buffersize, int32_t readsize, uint32_t flags);
// A secondary reader of the current chain ("SECCDSTREAM"); null without a
// chain.
CdStream* newseccdstream(uint32_t filtervalue, uint32_t filtermask, int32_t buffersize, uint32_t flags);
// A primary: stops its thread and frees every reader of the chain. A
// secondary: unlinks and frees it (after the thread has let go of it).
void freecdstream(CdStream* reader);

// Queueing commands: 1 queued, 0 refused (no free record, a name too long
// for the record, or no such chain). Replacing commands drop the queue
// first and make a busy thread restart; 11, 13 and 20 return once the
// thread has reset the readers.
int32_t openstreamfile(CdStream* reader, const char* name);        // 1
int32_t openstreamfilewait(CdStream* reader, const char* name);    // 18
int32_t resetstreamfile(CdStream* reader, const char* name);       // 13
int32_t resetstreamfilewait(CdStream* reader, const char* name);   // 20
int32_t resetstreamoffset(CdStream* reader, int32_t offset);       // 11
int32_t appendstreamfile(CdStream* reader, const char* name);      // 17
int32_t appendstreamfilewait(CdStream* reader, const char* name);  // 19
int32_t readstreamoffset(CdStream* reader, int32_t offset);        // 2
int32_t appendstreamoffset(CdStream* reader, int32_t offset);      // 16

// The next whole chunk: null when none is ready, kStreamEndOfData at the end
// of data (released at once), else the chunk's address (tag first).
uint8_t* getstreamblock(CdStream* reader);
// Releases a chunk that getstreamblock handed out.
void streamsignal(CdStream* reader, uint8_t* chunk);
// True for kStreamEndOfData, or for null when the chain is idle with nothing
// queued and the reader holds no buffered bytes.
bool streamfinished(CdStream* reader, const uint8_t* last);
// True without a chain, or when its thread is idle with nothing queued.
bool streamidle();
int32_t streamwaiting(CdStream* reader);
int32_t streamhandedout(CdStream* reader);
int32_t streambuffered(CdStream* reader);
// True when at least count command records are free; their number.
bool streamfreecommands(int32_t count);
int32_t streamcommandsfree();
// The device's data rate in bytes per 100 ticks, from timed reads of the
// first file (up to 256 KB) and one read of the second; 0 when the first
// cannot be opened.
int32_t setstreamspeed(const char* name, const char* name2);

// Stepped time: waits (at most kStreamSettleMs of real time) until the
// reader has at least bytes buffered or its thread sleeps; at once in real
// time.
void streamsettle(CdStream* reader, int32_t bytes);
// The current chain's primary, or null.
CdStream* streamchain();
// Tests: a stalled disk. After reads more block reads (0: at once) the
// thread waits before each further read, asleep as when it waits for space;
// -1 lets it read on.
void streamsetstall(int32_t reads);
