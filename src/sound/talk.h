// The speech library (prefix vTALK / spch): turns a commentary event into a
// spoken phrase made of recorded samples.
//
// Its data are event tables (which phrase alternatives may answer an event,
// under which conditions, with which weights) and speech banks (numbered
// sets of samples, each carrying a few tag bytes that say what it says).
// For one event it orders the alternatives by a weighted random draw, takes
// the first whose conditions hold and each of whose parts finds a matching
// sample, and on commit hands the samples one after another to the host's
// play callback. It never plays sound or allocates memory by itself: the
// host gives callbacks at start-up. It also owns the commentary's random
// generator, which the request queue (pbpqueue.h) draws from too.
//
// Loaded blocks are never rewritten with addresses: tables and banks keep
// their offsets, which are validated when they are registered, and every
// read goes through bounds-checked accessors. The one thing the library
// writes into a registered bank is its cycle bits (availability of
// once-a-match lines).
//
// Main thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "sound/pbpqueue.h"

inline constexpr int32_t kTalkWords = 16;
inline constexpr int32_t kTalkTables = 4;
inline constexpr int32_t kTalkMaxParts = 12;
inline constexpr int32_t kTalkMaxTags = 4;
inline constexpr int32_t kTalkMaxCandidates = 100;
inline constexpr int32_t kTalkMaxPairs = 8;
// Library words beyond the event record's twelve values.
inline constexpr int32_t kTalkWordSeed = 12;
inline constexpr int32_t kTalkWordRate = 13;
inline constexpr int32_t kTalkWordReserved = 14;
inline constexpr int32_t kTalkWordMode = 15;
inline constexpr uint16_t kTalkNoRows = 0xFFFF;

// Stored layouts read from the event tables and banks (little-endian but for
// the big-endian sample starts). Offsets are from the table's start.
struct TalkTableHeader {
  int32_t maxlength;     // mode 1's maximum phrase length in milliseconds
  int32_t threshold;     // mode 1's priority threshold (the queue's)
  int32_t entrycount;
  int32_t entrytable;    // offset of entrycount int32 entry offsets
};
static_assert(sizeof(TalkTableHeader) == 16);
static_assert(offsetof(TalkTableHeader, threshold) == 4 && offsetof(TalkTableHeader, entrytable) == 12);

struct TalkPhrase {
  uint8_t weight;      // 0..100
  uint8_t modegate;    // 0 any; 1 only mode 2; 2 any but 2; other never
  uint8_t condmask;
  uint8_t condvalue;
  int32_t partcount;   // at most 12
  int32_t parttable;   // offset of partcount int32 part offsets
};
static_assert(sizeof(TalkPhrase) == 12);
static_assert(offsetof(TalkPhrase, partcount) == 4 && offsetof(TalkPhrase, parttable) == 8);

struct TalkPart {
  int16_t bankid;
  uint8_t kind;      // high nibble how the bank is found, low nibble a context index
  int8_t tagcount;   // at most 4
  uint8_t tags[4];   // low nibble context index (0: literal mask), high nibble pair number (15 none)
  // then tagcount int32 literal masks
};
static_assert(sizeof(TalkPart) == 8);
static_assert(offsetof(TalkPart, kind) == 2 && offsetof(TalkPart, tagcount) == 3 && offsetof(TalkPart, tags) == 4);

struct TalkBankHeader {
  int16_t bankid;
  uint8_t type;        // low nibble tag bytes per sample; high nibble non-zero: cycle bank
  uint8_t samplecount;
  uint16_t rowsize;    // in units of 256 bytes
  uint16_t rowcount;   // kTalkNoRows: no rows
  // then per sample a big-endian uint16 start (units of 256) and its tag bytes,
  // then the availability bits
};
static_assert(sizeof(TalkBankHeader) == 8);
static_assert(offsetof(TalkBankHeader, rowsize) == 4 && offsetof(TalkBankHeader, rowcount) == 6);

// Host callbacks.
using TalkPlayFn = int32_t (*)(int32_t slot, int32_t offset, int32_t length);
using TalkAllocFn = void* (*)(uint32_t size, const char* name);
using TalkFreeFn = void (*)(void* block);
using TalkCondFn = int32_t (*)(int32_t selector, int32_t value);
using TalkReportFn = void (*)(int32_t selector, int32_t value);

// One slot of the bank array: a registered bank (empty: null).
struct TalkBankSlot {
  uint8_t* data;
  uint32_t size;
};

// ---- the generator ----
void spchseed(int32_t seed);
// One step; the new W0.
uint32_t spchstep();
// (W0 after one step AND 0xFFFF) modulo n; 0 for n of 0 or less.
int32_t spchrandom(int32_t n);
std::array<uint32_t, 6> spchgeneratorwords();

// ---- start-up, data and shut-down ----
// 1. Resets everything the library holds (callbacks, tables, banks, pending
// phrase, repeat counter, mode), empties the request queue.
int32_t spchinit(TalkPlayFn play, int32_t seed, int32_t datarate);
int32_t spchdatarate(int32_t rate, int32_t bits, int32_t form);
// The bank array of bankcount empty slots allocated through the host (block
// "spch banks"); an existing array is returned unchanged. Null when the
// library is not started, a callback is missing or the count is not
// positive.
TalkBankSlot* spchsetalloc(TalkAllocFn alloc, TalkFreeFn release, int32_t bankcount);
void spchsetcallbacks(TalkCondFn condition, TalkReportFn report);
// Registers an event table (kept by reference, never rewritten) in the
// first free place: 1; 0 for a table without entries, no free place, or a
// table whose counts or offsets do not hold.
int32_t spchregisterbank(std::span<const uint8_t> table);
// Adds a bank (kept by reference; its cycle bits are written) to the first
// empty slot: the slot, -1 when no array, no slot, or a bank whose layout
// does not hold.
int32_t spchaddbank(std::span<uint8_t> bank);
void spchremovebank(int32_t slot);
// Sets the bits of the cycle the seed selects (a cycle bank; others: nothing).
void vTALK_SetCycleBits(std::span<uint8_t> bank);
// Non-zero when a phrase is now pending.
int32_t spchselectphrase(const CommentaryEvent& event);
// Plays the pending phrase; its length in milliseconds, 0 when none.
int32_t spchcommit();
int32_t spchpending();
void spchshutdown();

// ---- operations the game does not call ----
void spchresetrepeat();
// The cycle bit of a sample in the bank at a slot (-1: no such bank or sample).
int32_t spchtestcyclebit(int32_t slot, int32_t sample);
void spchclearcyclebit(int32_t slot, int32_t sample);
// Milliseconds of the pending phrase's part's current candidate (0: none).
int32_t spchpartlength(int32_t part);
// 1 when the repeat limit of the event's entry blocks it now.
int32_t spchrepeatblocked(int32_t code);
// Makes one alternative of the event's entry pending when it fits (the
// selection without the weighted ordering): non-zero when pending.
int32_t spchsetpending(const CommentaryEvent& event, int32_t phrase);
// Writes one sample table entry (big-endian start in units of 256, then the
// tags); its length, 0 when the start is not a multiple of 256 below 16 MB
// or the output is too short.
int32_t spchwritesample(std::span<uint8_t> out, uint32_t start, std::span<const uint8_t> tags);

// Index of the highest set bit (of the complement for negative values); 63
// for 0.
int32_t ilog2(int32_t value);

// ---- views for the queue, the host and tests ----
int32_t spchword(int32_t index);
void spchsetword(int32_t index, int32_t value);
// The entry of an event code in the registered tables, first table first
// (empty when none).
std::span<const uint8_t> spchfindentry(int32_t code);
// The first registered table's header (zeros when none).
TalkTableHeader spchfirsttable();
// The pending (or last committed) phrase: event code, alternative number and
// per part the sample chosen, its slot, byte offset and byte length.
struct TalkChoice {
  int32_t slot, sample, offset, length;
};
struct TalkPendingView {
  int32_t code, phrase, partcount;
  std::array<TalkChoice, kTalkMaxParts> parts;
};
TalkPendingView spchpendingview();
