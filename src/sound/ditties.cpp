// The arena organ: the ditty index and the choice of tune.
#include "sound/ditties.h"

#include <cstdlib>

#include "cmn/memory.h"
#include "match/calltrace.h"
#include "match/playgame.h"
#include "shell/config.h"
#include "shell/gameinfo.h"
#include "shell/rfload.h"
#include "sound/announcer.h"
#include "sound/audio.h"
#include "sound/audio_testseam.h"
#include "sound/cdmanager.h"
#include "sound/commentary.h"

namespace {

// Owns the loaded index block. Offsets and count are set and cleared together, so a null pointer
// goes with a count of 0.
struct Index {
  int32_t* offsets = nullptr;  // "DittyIndex"
  int32_t count = 0;
};
Index I;
int32_t lastentry = -1;
DittySpeechTest speechtest = AUDSpeechRunning;

// n must be above 0; the result is 0 to n - 1.
int32_t random(int32_t n) { return std::rand() % n; }

bool teamknown(int32_t team) { return team >= 0 && team < kDittyTeams; }

int32_t anthem(int32_t home) {
  if (!teamknown(home)) return -1;
  const int32_t v = DITAnthemSelector[static_cast<size_t>(home)];
  // Pool A gives entries 102 to 105, pool B 106 to 108.
  if (v == 200) return kDittyAnthemPoolA + random(4);
  if (v == 201) return kDittyAnthemPoolB + random(3);
  if (v == 300) return kDittyRegularFirst;
  return v;
}

int32_t chant(int32_t home) {
  if (home >= 26) return kDittyRegularFirst + random(kDittyRegularCount);
  if (home < 0) return -1;
  // Team 5 gets entry 115 half the time, which is also what 110 + 5 would give, and otherwise
  // entry 0, 1 or 2.
  if (home == kDittyChantTeam) return random(2) == 0 ? kDittySecondChant : random(3);
  return kDittyTeamChant + home;
}

int32_t teamtune(int32_t team, int32_t common) {
  if (!teamknown(team)) return common;
  const int32_t v = DITTeamTune[static_cast<size_t>(team)];
  // Team 31 has 89 here whether it won or lost; team 29 has -1 and takes the common tune.
  return v < 0 ? common : v;
}

// The team indices of the match's game block; -1 without one.
int32_t teamof(int32_t side) { return pggame != nullptr ? pggame->game.side[side].team : -1; }

}  // namespace

void DITLoadIndex() {
  // Freed first, so a failed load leaves no index and DITPlay stays silent.
  DITFreeIndex();
  void* block = RFLoadById(kDittyIndexRow, kDittyIndexFlags);
  if (block == nullptr) return;
  I.offsets = static_cast<int32_t*>(block);
  I.count = blocksize(block) / 4;
}

void DITFreeIndex() {
  if (I.offsets != nullptr) freeblock(I.offsets);
  I = Index{};
}

bool DITIndexLoaded() { return I.offsets != nullptr; }

int32_t DITEntryOffset(int32_t entry) {
  if (I.offsets == nullptr || entry < 0 || entry >= I.count) return -1;
  // Every negative offset becomes -1, so callers need only one test.
  return I.offsets[entry] < 0 ? -1 : I.offsets[entry];
}

int32_t DITChooseEntry(int32_t kind, int32_t home, int32_t away) {
  switch (kind) {
    case DIT_ANTHEM: return anthem(home);
    case DIT_GOALHORN: return kDittyHornFirst + random(kDittyHornCount);
    case DIT_SPECIFIC_CHANT: return chant(home);
    case DIT_WE_WANT_CUP: return gSettings.crowd_volume != 0 ? kDittyCupChant : -1;
    // One time in 17 entry 140, otherwise 75 to 78, which DIT_REGULAR can also draw.
    case DIT_FROSTEL: return random(17) == 0 ? kDittyRareResurface : kDittyResurfaceFirst + random(4);
    case DIT_REGULAR: return kDittyRegularFirst + random(kDittyRegularCount);
    case DIT_WIN: return teamtune(home, kDittyWin);
    // The lose tune is looked up by the away team, the win tune by the home team.
    case DIT_LOSE: return teamtune(away, kDittyLose);
    default: return -1;
  }
}

void DITPlay(int32_t kind) {
  // The game-facing record is kept whether or not the organ sounds.
  audiocalls().push_back("DITPlay " + std::to_string(kind));
  CallTrace("DITPlay", kind);
  if (I.offsets == nullptr) return;
  // Running speech silences every kind but the goal horn.
  if (speechtest() && kind != DIT_GOALHORN) return;
  // Changed before the choice, so the crowd reaction below is skipped too.
  if (kind == DIT_SPECIFIC_CHANT && gSettings.crowd_volume == 0) kind = DIT_REGULAR;
  if (kind < 0 || kind > DIT_LOSE) return;
  const int32_t entry = DITChooseEntry(kind, teamof(0), teamof(1));
  const int32_t offset = DITEntryOffset(entry);
  // Covers kinds without a tune (3, for example) as well as missing entries; lastentry then keeps
  // its old value.
  if (offset < 0) return;
  if (kind == DIT_SPECIFIC_CHANT) CRWDReact(kDittyChantReaction);
  lastentry = entry;
  CDMNoteOrgan(kind, entry, offset);
  CDMRequest(3, offset);
}

void DITStop() { CallTrace("DITStop"); }

int32_t DITLastEntry() { return lastentry; }

void DITSetSpeechTest(DittySpeechTest test) { speechtest = test != nullptr ? test : AUDSpeechRunning; }

void DITResetState() {
  DITFreeIndex();
  lastentry = -1;
  speechtest = AUDSpeechRunning;
}
