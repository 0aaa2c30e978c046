// The arena organ (prefix DIT): short tunes at fixed moments of a match,
// streamed from the ditty file (row 145) at the offsets of the ditty index
// (row 282, signed 32-bit offsets by entry number, negative for a missing
// tune). DITPlay picks the tune for a kind of moment and asks the CD stream
// manager for it (CDMRequest(3, offset)).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr int32_t kDittyIndexRow = 282;
inline constexpr uint32_t kDittyIndexFlags = 768;
inline constexpr int32_t kDittyEntries = 141;
inline constexpr int32_t kDittyTeams = 48;

// Ditty kinds.
inline constexpr int32_t DIT_ANTHEM = 0;
inline constexpr int32_t DIT_GOALHORN = 1;
inline constexpr int32_t DIT_SPECIFIC_CHANT = 2;
inline constexpr int32_t DIT_WE_WANT_CUP = 4;
inline constexpr int32_t DIT_FROSTEL = 5;
inline constexpr int32_t DIT_REGULAR = 8;
inline constexpr int32_t DIT_WIN = 10;
inline constexpr int32_t DIT_LOSE = 11;

// Entries of the index.
inline constexpr int32_t kDittyRegularFirst = 3;
inline constexpr int32_t kDittyRegularCount = 78;
inline constexpr int32_t kDittyResurfaceFirst = 75;
inline constexpr int32_t kDittyHornFirst = 81;
inline constexpr int32_t kDittyHornCount = 5;
inline constexpr int32_t kDittyAnthemPoolA = 102;
inline constexpr int32_t kDittyAnthemPoolB = 106;
inline constexpr int32_t kDittyTeamChant = 110;
inline constexpr int32_t kDittySecondChant = 115;
inline constexpr int32_t kDittyCupChant = 137;
inline constexpr int32_t kDittyWin = 138;
inline constexpr int32_t kDittyLose = 139;
inline constexpr int32_t kDittyRareResurface = 140;
inline constexpr int32_t kDittyChantTeam = 5;
inline constexpr int32_t kDittyChantReaction = 14;

// The anthem selector of each team index: 200 pool A, 201 pool B, 300 a
// regular tune (3), any other value the entry itself.
inline constexpr std::array<int16_t, kDittyTeams> DITAnthemSelector = [] {
  std::array<int16_t, kDittyTeams> a{};
  for (int32_t t = 0; t < kDittyTeams; ++t) a[static_cast<size_t>(t)] = 200;
  for (int32_t t : {3, 9, 16, 23, 24, 26, 27, 46, 47}) a[static_cast<size_t>(t)] = 201;
  a[12] = 109;
  for (int32_t t = 28; t <= 45; ++t) a[static_cast<size_t>(t)] = 300;
  return a;
}();

// The win and lose tune of each team index; -1 for the common ones.
inline constexpr std::array<int16_t, kDittyTeams> DITTeamTune = [] {
  std::array<int16_t, kDittyTeams> a{};
  for (int32_t t = 0; t < kDittyTeams; ++t) a[static_cast<size_t>(t)] = -1;
  a[28] = 88;
  a[30] = 106;
  for (int32_t t = 31; t <= 37; ++t) a[static_cast<size_t>(t)] = static_cast<int16_t>(89 + t - 31);
  for (int32_t t = 39; t <= 45; ++t) a[static_cast<size_t>(t)] = static_cast<int16_t>(96 + t - 39);
  return a;
}();

// Frees a loaded index and loads row 282.
void DITLoadIndex();
void DITFreeIndex();
bool DITIndexLoaded();
// The offset of an entry; -1 when the index is not loaded, the entry lies
// outside it or the tune is missing.
int32_t DITEntryOffset(int32_t entry);
// The entry a kind asks for with these teams and "Crowd Volume" (random
// choices from rand()); -1 for none. Team indices outside 0..47 have no
// anthem, chant or team tune.
int32_t DITChooseEntry(int32_t kind, int32_t home, int32_t away);
// DITPlay and DITStop are declared in sound/audio.h.

// The last entry DITPlay asked the manager for (-1 none), for tests.
int32_t DITLastEntry();
// Tests: the announcer's "a sentence is running" test (null restores it).
using DittySpeechTest = bool (*)();
void DITSetSpeechTest(DittySpeechTest test);
void DITResetState();
