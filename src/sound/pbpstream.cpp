// The commentary's speech data and sample stream.
#include "sound/pbpstream.h"

#include <cstring>
#include <string>

#include "arena/replay.h"
#include "cmn/memory.h"
#include "cmn/timer.h"
#include "match/calltrace.h"
#include "match/cues.h"
#include "match/playgame.h"
#include "shell/config.h"
#include "shell/gameinfo.h"
#include "shell/resfile.h"
#include "sound/audiosubsys.h"
#include "sound/audio.h"
#include "sound/audiolayer.h"
#include "sound/cdmanager.h"
#include "sound/commentary.h"
#include "sound/commentary_testseam.h"
#include "sound/pbpevents.h"
#include "sound/pbpfeed_testseam.h"
#include "sound/streamer.h"
#include "sound/streamplay.h"
#include "sound/talk.h"

namespace {

struct Stream {
  bool loaded = false;
  bool enabled = true;
  int32_t language = 0;
  std::vector<SpeechBankEntry> entries;
  std::vector<uint8_t> gmspeech;
  // The registered event table: the speech library keeps it by reference.
  std::vector<uint8_t> tables;
  // The team samples of the play-by-play: home and away (entries 0 and 1),
  // and in the 460-entry set entries 456 to 459.
  std::array<int32_t, 2> teamslots{-1, -1};
  std::array<int32_t, 4> matchteamslots{-1, -1, -1, -1};
  std::array<int32_t, kPbpRingEntries> ring{};
  int32_t write = 0, read = 0;
  int32_t nexttick = 0;
  // The "Language" 2 set's context.
  int32_t value1 = 0;
  bool context2 = false;
  int32_t context2tick = 0;
};
Stream S;

// The stream calls of the sample feed (tests put a model stream in their place).
constexpr PbpFeedOps kStreamerFeed = {AUDStreamPlayNoVol, AUDStreamGetPos};
PbpFeedOps feed = kStreamerFeed;

int32_t used() { return (S.write - S.read + kPbpRingEntries) % kPbpRingEntries; }

uint32_t rd32(std::span<const uint8_t> b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// Records an index can hold: its count when the records fit, else 0.
uint32_t records(std::span<const uint8_t> index) {
  if (index.size() < 4) return 0;
  const uint32_t count = rd32(index, 0);
  return count <= (index.size() - 4) / sizeof(SpeechIndexRecord) ? count : 0;
}
SpeechIndexRecord record(std::span<const uint8_t> index, uint32_t n) {
  SpeechIndexRecord r;
  std::memcpy(&r, index.data() + 4 + n * sizeof r, sizeof r);
  return r;
}

// The team ids of group 4 in the 460-entry set: the derby pair 14/15 as
// 48/49, otherwise 26 and 27 swapped.
int32_t teamid(int32_t team, int32_t other) {
  if (team == 15 && other == 14) return 49;
  if (team == 14 && other == 15) return 48;
  if (team == 26) return 27;
  if (team == 27) return 26;
  return team;
}

int32_t namegroup(int32_t code) { return code > 700 ? 3 : 1; }

}  // namespace

SpeechSet PBPSpeechSet(int32_t language) {
  if (language == 2) return {85, 295, 293, 200, 160};
  return {84, 294, 292, 460, 367};
}

uint32_t PBPSpeechKey(int32_t group, int32_t id) {
  return static_cast<uint32_t>(group) * 4096u + static_cast<uint32_t>(id < 0 ? 255 : id);
}

int32_t PBPFindSample(std::span<const uint8_t> index, uint32_t key) {
  const uint32_t count = records(index);
  if (count == 0) return -1;  // an empty index has no record 0 to read
  uint32_t lo = 0, hi = count - 1, mid = (lo + hi) / 2;
  for (;;) {
    const uint32_t k = record(index, mid).key;
    if (k == key || mid == lo || mid == hi) break;
    if (key > k)
      lo = mid;
    else
      hi = mid;
    mid = (lo + hi) / 2;
  }
  for (uint32_t n : {mid, lo, hi})
    if (record(index, n).key == key) return static_cast<int32_t>(n);
  return -1;
}

std::vector<int64_t> PBPSpeechBankKeys(int32_t language, const SpeechMatch& m) {
  std::vector<int64_t> keys;
  auto add = [&](int32_t group, int32_t id) { keys.push_back(PBPSpeechKey(group, id)); };
  // A negative name code or team is an empty place (no game block): it names
  // nobody, rather than the sample a negative id would be looked up as.
  auto players = [&](const std::array<int32_t, 20>& side, bool second) {
    for (int32_t code : side) {
      if (code < 0)
        keys.push_back(kSpeechNoKey);
      else
        second ? add(9, code) : add(namegroup(code), code);
    }
  };
  auto team = [&](int32_t group, int32_t id) {
    if (id < 0)
      keys.push_back(kSpeechNoKey);
    else
      add(group, id);
  };
  if (language == 2) {
    for (int32_t t : {m.hometeam, m.awayteam}) {
      if (t == 26 || t == 27 || t == 46 || t == 47)
        keys.push_back(kSpeechNoKey);
      else
        team(4, t);
    }
    for (int32_t id = 0; id <= 157; ++id) add(2, id);
    players(m.home, false);
    players(m.away, false);
    return keys;
  }
  team(4, teamid(m.hometeam, m.awayteam));
  team(4, teamid(m.awayteam, m.hometeam));
  for (int32_t id = 0; id <= 257; ++id) add(2, id);
  for (int32_t id = 0; id <= 106; ++id) add(6, id);
  players(m.home, false);
  players(m.away, false);
  for (int32_t id = 0; id <= 3; ++id) add(5, id);
  for (int32_t id = 0; id <= 1; ++id) add(7, id);
  for (int32_t id = 0; id <= 2; ++id) add(8, id);
  players(m.home, true);
  players(m.away, true);
  team(10, m.hometeam);
  team(10, m.awayteam);
  team(11, m.hometeam);
  team(11, m.awayteam);
  return keys;
}

namespace {
// The speech-bank slot of a "Speech Bank" entry, -1 when none.
int32_t entryslot(size_t entry) { return entry < S.entries.size() ? S.entries[entry].slot : -1; }
}  // namespace

int32_t PBPLoadSpeechBanks(std::span<const uint8_t> index, int32_t language, const SpeechMatch& match) {
  S.language = language;
  const std::vector<int64_t> keys = PBPSpeechBankKeys(language, match);
  // Each entry's record, when found with data inside the index.
  std::vector<SpeechIndexRecord> found(keys.size(), SpeechIndexRecord{0, 0, 0, 0});
  size_t total = 0;
  for (size_t e = 0; e < keys.size(); ++e) {
    if (keys[e] == kSpeechNoKey) continue;
    const int32_t n = PBPFindSample(index, static_cast<uint32_t>(keys[e]));
    if (n < 0) continue;
    const SpeechIndexRecord r = record(index, static_cast<uint32_t>(n));
    if (r.size == 0 || r.offset > index.size() || r.size > index.size() - r.offset) continue;
    found[e] = r;
    total += r.size;
  }
  S.gmspeech.assign(total, 0);
  S.entries.assign(keys.size(), SpeechBankEntry{nullptr, -1, 0});
  int32_t loaded = 0;
  size_t at = 0;
  for (size_t e = 0; e < keys.size(); ++e) {
    const SpeechIndexRecord& r = found[e];
    if (r.size == 0) continue;
    std::memcpy(S.gmspeech.data() + at, index.data() + r.offset, r.size);
    const int32_t slot = spchaddbank(std::span<uint8_t>(S.gmspeech.data() + at, r.size));
    S.entries[e] = {S.gmspeech.data() + at, slot, static_cast<int32_t>(r.base)};
    at += r.size;
    loaded += slot >= 0;
  }
  // Which sample each speech-bank slot holds (group:id of its index key),
  // so that a log reader can tell whose name a phrase says.
  std::string line = "speech banks";
  for (size_t e = 0; e < keys.size(); ++e)
    if (S.entries[e].slot >= 0)
      line += " " + std::to_string(S.entries[e].slot) + ":" + std::to_string(found[e].key >> 12) + ":" +
              std::to_string(found[e].key & 0xFFF);
  commentarycalls().push_back(line);
  S.teamslots = {entryslot(0), entryslot(1)};
  if (S.entries.size() == 460) S.matchteamslots = {entryslot(456), entryslot(457), entryslot(458), entryslot(459)};
  S.loaded = true;
  S.enabled = true;
  return loaded;
}

const std::vector<SpeechBankEntry>& PBPSpeechBanks() { return S.entries; }
int32_t PBPFirstPlayerEntry() { return PBPSpeechSet(S.language).firstplayer; }

int32_t PBPQueueSample(int32_t slot, int32_t offset) {
  if (!CDMIsActive() || CDMIsPaused()) return -1;
  const SpeechBankEntry* entry = nullptr;
  for (const SpeechBankEntry& e : S.entries)
    if (e.slot >= 0 && e.slot == slot) {
      entry = &e;
      break;
    }
  if (!entry) return -1;
  // A write into the last free entry would make the ring look empty.
  if (used() == kPbpRingEntries - 1) return -1;
  const int32_t value = static_cast<int32_t>(static_cast<uint32_t>(offset) + static_cast<uint32_t>(entry->base));
  S.ring[S.write] = value;
  S.write = (S.write + 1) % kPbpRingEntries;
  commentarycalls().push_back("ring write " + std::to_string(value));
  return 0;
}

int32_t PBPRingFree() { return kPbpRingEntries - 1 - used(); }

void PBPServiceQueue() {
  CallTrace("PBPServiceQueue");
  const int32_t wait = static_cast<int32_t>(static_cast<uint32_t>(S.nexttick) - static_cast<uint32_t>(timerticks.load()));
  if (!CDMIsActive() || wait > 0 || used() == 0) return;
  // A stream holding all the files it takes would refuse the sample, and
  // the phrase would lose it: the sample waits in the ring until a file
  // ends (phrases forced or pressed onto a playing stream queue behind it).
  int32_t files = 0;
  feed.getpos(&files, nullptr);
  if (files >= kStreamMaxFiles) return;
  const int32_t offset = S.ring[S.read];
  S.read = (S.read + 1) % kPbpRingEntries;
  const int32_t file = PBPSpeechSet(S.language).audiofile;
  feed.playnovol(file, offset);
  AUDStreamFade(gSettings.pbp_volume);
  S.nexttick = timerticks.load() + kPbpFeedTicks;
  commentarycalls().push_back("stream " + std::to_string(file) + " " + std::to_string(offset));
}

void PBPForce() {
  commentarycalls().push_back("PBPForce");
  if (!S.loaded || !S.enabled || gSettings.pbp_volume <= 0 || AUDBlockCount() != 0 || RPInPlayback() ||
      !CDMIsActive())
    return;
  pbpservice();
}

int32_t PBPConditionTest(int32_t selector, int32_t value) {
  return selector == 3 && value == PBPParams().currentplayer ? 1 : 0;
}

int32_t PBPConditionTestG(int32_t selector, int32_t value) {
  if (selector == 1) return value == S.value1 ? 1 : 0;
  if (selector != 2) return 0;
  if (!S.context2) return 1;
  const uint32_t since = static_cast<uint32_t>(timerticks.load()) - static_cast<uint32_t>(S.context2tick);
  return since >= static_cast<uint32_t>(5 * timerfrequency.load()) ? 1 : 0;
}

void PBPContextReportG(int32_t selector, int32_t value) {
  if (selector == 1) {
    S.value1 = value;
  } else if (selector == 2) {
    S.context2 = value == 2;
    S.context2tick = timerticks.load();
  }
}

void PBPEnable() { S.enabled = true; }
void PBPDisable() { S.enabled = false; }
bool PBPIsEnabled() { return S.enabled; }
bool PBPIsLoaded() { return S.loaded; }

void PBPResetStream() {
  S = {};
  feed = kStreamerFeed;
}

void PBPSetFeedOps(const PbpFeedOps* ops) { feed = ops != nullptr ? *ops : kStreamerFeed; }

// ---- loading a match's speech ----

namespace {

// The speech library's play callback: the sample's offset into the ring.
int32_t playsample(int32_t slot, int32_t offset, int32_t) { return PBPQueueSample(slot, offset); }

// Who plays, from the game block: team indices and the line-ups' name codes
// (an empty block names nobody).
SpeechMatch matchfromgame() {
  SpeechMatch m;
  m.hometeam = m.awayteam = -1;
  m.home.fill(-1);
  m.away.fill(-1);
  if (!pggame) return m;
  const db::ConstructedGame& g = pggame->game;
  m.hometeam = g.side[0].team;
  m.awayteam = g.side[1].team;
  for (int32_t i = 0; i < db::kDressed; ++i) {
    m.home[static_cast<size_t>(i)] = static_cast<int32_t>((g.side[0].player[i].word0 >> 12) & 0xFFF);
    m.away[static_cast<size_t>(i)] = static_cast<int32_t>((g.side[1].player[i].word0 >> 12) & 0xFFF);
  }
  return m;
}


}  // namespace

void* PBPAlloc(uint32_t size, const char* name) {
  if (size == 0 || size > 0x7FFFFFFFu) return nullptr;
  return allocblock(name, static_cast<int32_t>(size), 768);
}
void PBPFree(void* block) {
  if (block) freeblock(block);
}

int32_t PBPLoadBanks() {
  // A new seed every game: the stored one advanced, or the tick counter the
  // first time. Saved when the settings came from the store: settings a
  // tool or a test made up are never written over the player's file.
  gSettings.pbp_seed = gSettings.pbp_seed == 0
                           ? timerticks.load()
                           : static_cast<int32_t>(static_cast<uint32_t>(gSettings.pbp_seed) + 1u);
  if (CFGFromStore()) CFGSave(gSettings);
  S.language = gSettings.language;
  const SpeechSet set = PBPSpeechSet(S.language);
  std::vector<uint8_t> index;
  if (!RFReadRow(set.eventtables, S.tables)) S.tables.clear();
  if (!RFReadRow(set.sampleindex, index)) index.clear();
  spchinit(playsample, gSettings.pbp_seed, spchdatarate(22050, 16, 1));
  spchsetalloc(PBPAlloc, PBPFree, set.entries);
  if (set.entries == 200)
    spchsetcallbacks(PBPConditionTestG, PBPContextReportG);
  else
    spchsetcallbacks(PBPConditionTest, PBPSetParam);
  // A table that does not hold together is refused; nothing is said then.
  spchregisterbank(S.tables);
  const int32_t loaded = PBPLoadSpeechBanks(index, S.language, matchfromgame());
  commentarycalls().push_back("PBPLoadBanks seed " + std::to_string(gSettings.pbp_seed) + " banks " +
                              std::to_string(loaded));
  return loaded;
}

void PBPInit() {
  commentarycalls().push_back("PBPInit");
  // Nothing the reports remember lasts from one match into the next.
  PBPEventReset();
  S.write = S.read = 0;
  S.nexttick = timerticks.load();
  EVSetClockThresholds();
  PBPLoadBanks();
  S.loaded = true;
  S.enabled = true;
}

void PBPShutdown() {
  commentarycalls().push_back("PBPShutdown");
  spchshutdown();
  S.entries.clear();
  S.gmspeech = {};
  S.tables = {};
  S.teamslots = {-1, -1};
  S.matchteamslots = {-1, -1, -1, -1};
  S.loaded = false;
  S.enabled = false;
}

int PBPTeamSpeechId(int side) { return side == 0 || side == 1 ? S.teamslots[static_cast<size_t>(side)] : -1; }
std::array<int32_t, 4> PBPMatchTeamSpeechIds() { return S.matchteamslots; }

namespace {
// The roster place of a player in the game block: side x 20 + slot, -1 when
// he is not dressed for either side.
int32_t dressedplace(const db::DressedPlayer* player) {
  // An empty record (word 0 clear) names nobody and matches no empty slot.
  if (!player || !pggame || player->word0 == 0) return -1;
  const uint32_t code = (player->word0 >> 12) & 0xFFF;
  for (int32_t side = 0; side < 2; ++side)
    for (int32_t i = 0; i < db::kDressed; ++i) {
      const uint32_t word = pggame->game.side[side].player[i].word0;
      if (word != 0 && ((word >> 12) & 0xFFF) == code) return side * 20 + i;
    }
  return -1;
}
}  // namespace

int PBPPlayerSpeechId(const db::DressedPlayer* player) {
  const int32_t place = dressedplace(player);
  if (!S.loaded || place < 0) return -1;
  return entryslot(static_cast<size_t>(PBPSpeechSet(S.language).firstplayer + place));
}

int PBPPlayerSpeechIdAlt(const db::DressedPlayer* player) {
  const int32_t place = dressedplace(player);
  if (!S.loaded || place < 0 || S.entries.size() != 460) return -1;
  return entryslot(static_cast<size_t>(416 + place));
}

int32_t PBPStreamPosition() {
  int32_t files = 0, position = 0;
  if (AUDStreamGetPos(&files, &position) < 0) return 0;
  return position;
}
bool PBPStreamPast1800() { return PBPStreamPosition() > 1800; }
bool PBPStreamPast3000() { return PBPStreamPosition() > 3000; }
void PBPStreamStop() {
  commentarycalls().push_back("PBPStreamStop");
  AUDStreamStop();
}
