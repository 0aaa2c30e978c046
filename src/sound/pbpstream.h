// The commentary's speech data and sample stream (prefix PBP): the speech
// sets by language, the "Speech Bank" table filled from the sample index,
// the 20-entry ring of phrase offsets that the speech library fills through
// PBPQueueSample, and the per-frame feed that queues one ring entry on the
// stream voice at most every 20 ticks, and only while the stream takes
// another file (else the entry waits in the ring: a phrase committed onto a
// playing stream, forced or in the manager's pressed mode, queues behind).
//
// The ring holds at most 19 offsets (equal positions mean empty): a sample
// offered to a full ring is refused, and the queue's service commits no
// phrase while fewer free entries remain than a phrase can have parts, so a
// phrase is never cut.
//
// PBPInit (sound/audiosubsys.h) reads the set's event table and sample
// index through the resource table; PBPLoadSpeechBanks takes an index
// already in memory.
//
// Main thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

inline constexpr int32_t kPbpRingEntries = 20;
inline constexpr int32_t kPbpFeedTicks = 20;
inline constexpr int32_t kPbpDataRate = 4410;  // 22050 Hz, 16 bits, mono, per 100 ms

// The files and sizes of a speech set ("Language" 2 has its own).
struct SpeechSet {
  int32_t audiofile;    // row of the commentary audio file
  int32_t eventtables;  // row of the event tables
  int32_t sampleindex;  // row of the sample index
  int32_t entries;      // "Speech Bank" entries
  int32_t firstplayer;  // first player-name entry
};
SpeechSet PBPSpeechSet(int32_t language);

// One record of the sample index (after a 32-bit count), sorted by key.
struct SpeechIndexRecord {
  uint32_t key;     // group x 4096 + id
  uint32_t size;    // bytes of sample data
  uint32_t offset;  // of the data from the index's start
  uint32_t base;    // of the sample's phrases in the commentary audio file
};
static_assert(sizeof(SpeechIndexRecord) == 16);
static_assert(offsetof(SpeechIndexRecord, offset) == 8 && offsetof(SpeechIndexRecord, base) == 12);

// The key of (group, id); a negative id is looked up as 255.
uint32_t PBPSpeechKey(int32_t group, int32_t id);
// The record holding the key, -1 when none (also for an empty index or one
// whose count does not fit its size).
int32_t PBPFindSample(std::span<const uint8_t> index, uint32_t key);

// Who plays: team indices and the 20 line-up name codes of each side (-1:
// nobody, as without a game block).
struct SpeechMatch {
  int32_t hometeam = 0, awayteam = 0;
  std::array<int32_t, 20> home{}, away{};
};
inline constexpr int64_t kSpeechNoKey = -1;
// The key looked up for every "Speech Bank" entry of the language's set
// (kSpeechNoKey: left empty).
std::vector<int64_t> PBPSpeechBankKeys(int32_t language, const SpeechMatch& match);

// A "Speech Bank" entry once loaded: its sample data (in the "gmspeech"
// block), its speech-bank slot (-1 when missing) and its base offset in the
// commentary audio file.
struct SpeechBankEntry {
  const uint8_t* data;
  int32_t slot;
  int32_t base;
};
// Fills the table from an index in memory, copies the found samples into
// one block and adds each to the speech library (which must be started,
// with its bank array), then raises the loaded and enabled flags. Returns
// the number of entries with a slot.
int32_t PBPLoadSpeechBanks(std::span<const uint8_t> index, int32_t language, const SpeechMatch& match);
const std::vector<SpeechBankEntry>& PBPSpeechBanks();
// The loading step of PBPInit: advances and saves "PBP Seed", reads the
// event table and the sample index of the "Language" setting's set, starts
// the speech library with its callbacks and fills the "Speech Bank" table
// for the teams and line-ups of the game block (none without one). The
// number of entries with a slot.
int32_t PBPLoadBanks();
// The speech library's memory callbacks: a block tagged with the name
// (allocation flags 768), none for size 0; its release.
void* PBPAlloc(uint32_t size, const char* name);
void PBPFree(void* block);
// The team samples of the 460-entry set's entries 456 to 459 (home and away
// of groups 10 and 11), -1 each otherwise.
std::array<int32_t, 4> PBPMatchTeamSpeechIds();
// The first player-name entry of the loaded set.
int32_t PBPFirstPlayerEntry();

// The speech library's sample callback: queues (offset + the entry's base)
// when the CD manager is active and not held. 0 when queued; -1 when no
// loaded entry has the slot, the ring is full or the manager cannot take it.
int32_t PBPQueueSample(int32_t slot, int32_t offset);
// Entries that may still be written to the ring.
int32_t PBPRingFree();
// Once per match frame: the next ring entry onto the stream, at most one
// every 20 ticks, while the CD manager is active.
void PBPServiceQueue();

// The speech library's context callbacks of each set. The 460-entry set:
// condition 3 holds when the value is the current player (PBPSetParam kind
// 3); its report is PBPSetParam. The "Language" 2 set: condition 1 holds
// when the value equals the remembered value 1; condition 2 when context 2
// is not in force or five seconds have passed since it was reported; its
// report remembers value 1 (kind 1) and puts context 2 in force with the
// current tick when its value is 2, out of force otherwise (kind 2).
int32_t PBPConditionTest(int32_t selector, int32_t value);
int32_t PBPConditionTestG(int32_t selector, int32_t value);
void PBPContextReportG(int32_t selector, int32_t value);

// The enabled flag (replay playback and the game flow silence the
// commentary) and its reader.
void PBPEnable();
void PBPDisable();
bool PBPIsEnabled();
bool PBPIsLoaded();

// Back to nothing loaded, the ring empty, enabled.
void PBPResetStream();
