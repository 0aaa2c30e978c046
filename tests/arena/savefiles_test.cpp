// Saved games and highlights written in the middle of a headless match:
// the image's layout, the player models' records in it and in a keyframe,
// the highlight numbering, loading (a resumed game ends where the
// uninterrupted match ends, a highlight plays to the recorded end state), a table of damaged images that are all refused with the live
// match unchanged, and a write that fails midway.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "test_paths.h"
#include "match/play_fixture.h"

#include "arena/arena_testseam.h"
#include "arena/replay.h"
#include "arena/pmodel.h"
#include "arena/present.h"
#include "cmn/bytes.h"
#include "match/gameflow.h"
#include "match/matchparts.h"
#include "match/objects.h"
#include "platform/files.h"
#include "shell/resfile.h"

namespace {

namespace fs = std::filesystem;

uint64_t fnv(const uint8_t* p, size_t n) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}
uint64_t fnv(const std::vector<uint8_t>& v) { return fnv(v.data(), v.size()); }

std::vector<uint8_t> readall(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}
void writeall(const fs::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The user directory as a host path (created).
fs::path userdir() {
  char dir[260] = "";
  EXPECT_EQ(RFBuildDirPath(dir, 2, 0), 0);
  std::string host;
  EXPECT_TRUE(plat::translate_path(dir, host));
  fs::create_directories(host);
  return host;
}
std::string filename(int n, const char* ext) {
  char name[32];
  std::snprintf(name, sizeof name, "ZEBOR%03d.%s", n, ext);
  return name;
}
std::string gamepath(int n, const char* ext) {
  char dir[260] = "";
  RFBuildDirPath(dir, 2, 0);
  char name[32];
  std::snprintf(name, sizeof name, "ZEBOR%03d.%s", n, ext);
  return std::string(dir) + name;
}

// Adds, to every tick's input as it is recorded, controller 2 of the away
// side touching nothing (the headless match has no person).
bool addperson = false;
void person() {
  glinput.ctrl[8] = static_cast<uint16_t>(kCtrlActive | kCtrlSampled | (1u << kCtrlSideShift) | (2u << kCtrlSlotShift));
  int n = 0;
  for (uint16_t w : glinput.ctrl) n += (w & kCtrlActive) ? 1 : 0;
  glinput.word0 = static_cast<uint16_t>((glinput.word0 & kTickCommandsMask) | n);
}

// The registered blocks' hash at the last event recorded live (a tick or
// a keyframe).
uint64_t lastlivehash = 0;
void keeplast(int32_t, bool playback) {
  if (!playback) lastlivehash = fnv(RPSnapshotState());
}

// The flow update of the match with a test action at a given tick.
int (*liveflow)() = nullptr;
int32_t actiontick = 0;
std::function<void()> action;
std::function<bool()> actionwhen;  // also asked before the action runs (none: always)
int actionflow() {
  const int r = liveflow();
  if (addperson) person();
  if (action && glticks >= actiontick && !RPInPlayback() && RPIsRecording() && (!actionwhen || actionwhen())) {
    auto a = std::move(action);
    action = nullptr;
    a();
  }
  return r;
}

constexpr int32_t kRing = 80000;
constexpr int32_t kRingAt = 26572;

class SavedFiles : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    starttimer();
    dir = userdir();
  }
  void TearDown() override {
    action = nullptr;
    actionwhen = nullptr;
    addperson = false;
    plat::files_fail_writes_after(-1);
    PlayTest::TearDown();
  }
  uint64_t play(uint32_t seed, int source = 0, int number = 0, bool person = false) {
    PGBuildPlainGame(*block, 2, 3, kShortRules, seed);
    block->game.source = static_cast<int16_t>(source);
    block->game.savedGame = static_cast<uint32_t>(number);
    liveflow = matchparts.GFUpdate;
    matchparts.GFUpdate = actionflow;
    PGPrepareGame();
    addperson = person;
    EXPECT_EQ(PGPlayGame(), 1);
    matchparts.GFUpdate = liveflow;
    std::vector<uint8_t> out(kMatchStoredBytes);
    MatchWriteBlocks(out);
    return fnv(out);
  }
  static int32_t blockbytes() { return RPRegisteredBytes(); }
  fs::path dir;
};

// Everything a refused load must leave alone.
struct LiveState {
  std::vector<uint8_t> blocks, game, ring;
  int32_t write, oldest, count, lastevent;
  static LiveState take() {
    LiveState s;
    s.blocks = RPSnapshotState();
    const auto* g = reinterpret_cast<const uint8_t*>(pggame);
    s.game.assign(g, g + sizeof(db::GameInfo));
    const RPRingView v = RPRing();
    s.ring.assign(v.ring, v.ring + v.size);
    s.write = v.writeposition;
    s.oldest = v.oldest;
    s.count = v.count;
    s.lastevent = v.lastevent;
    return s;
  }
  bool operator==(const LiveState&) const = default;
};

TEST_F(SavedFiles, TheImageHasItsLayoutAndAResumedGameEndsAsTheUninterruptedMatch) {
  std::vector<uint8_t> image;
  int32_t registered = 0;
  actiontick = 7000;
  action = [&] {
    registered = blockbytes();
    ASSERT_EQ(RPSaveFileNumbered(1, 5, "MIDGAME"), 1);
    image = readall(dir / "ZEBOR005.GAM");
    // The live header went back.
    EXPECT_EQ(pggame->game.source, 0);
    EXPECT_EQ(pggame->game.savedGame, 0u);
  };
  const uint64_t uninterrupted = play(12345);
  ASSERT_FALSE(image.empty());
  EXPECT_EQ(static_cast<int32_t>(image.size()), kRingAt + kRing + 108 + registered);
  EXPECT_EQ(std::string(image.begin(), image.begin() + 4), "EMAG");
  EXPECT_EQ(image[4], 0x03);
  EXPECT_EQ(image[5], 0x01);
  EXPECT_EQ(getmle(image.data() + 8, 4), 5u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data()) + 12), "MIDGAME");
  EXPECT_EQ(getmle(image.data() + 54, 2), 1u);
  // Saving changed nothing in the match: it ends on the fixture's hash.
  std::ifstream fixture(ZEBOR_FIXTURES_DIR "/replay_final_hashes.txt");
  std::map<uint32_t, uint64_t> golden;
  uint32_t seed;
  std::string hex;
  while (fixture >> seed >> hex) golden[seed] = std::stoull(hex, nullptr, 16);
  EXPECT_EQ(uninterrupted, golden[12345]);

  // The same match resumed from the file.
  const uint64_t resumed = play(12345, 1, 5);
  EXPECT_EQ(matchstate.abort, 0);
  EXPECT_EQ(resumed, uninterrupted);
}

// The announcement hold (the referee waits for it before the next face-off)
// goes into the file: a game saved during it is loaded with it, and the
// resumed game ends as the uninterrupted match. The first hold this match
// meets while recording is the one of the game's end, with the end's camera
// shots still to come: their pacing must come back from the file, and the
// hold must stay as saved although the ticks re-run on loading pass the end
// of the game again (which sets the hold afresh). The file holds it at 5376
// as the hold + 1; a file without it (0 there, as written before it was
// kept) loads with no hold, and the live block never holds it.
TEST_F(SavedFiles, AGameSavedDuringTheAnnouncementHoldIsLoadedWithIt) {
  int32_t savedhold = -1;
  int32_t savedtick = -1;
  std::vector<uint8_t> image;
  actiontick = 0;
  actionwhen = [] { return evannouncehold >= 100 && evannouncehold <= 800; };
  action = [&] {
    savedhold = evannouncehold;
    savedtick = glticks;
    ASSERT_EQ(RPSaveFileNumbered(1, 6, "HOLD"), 1);
    image = readall(dir / "ZEBOR006.GAM");
  };
  const uint64_t uninterrupted = play(12345);
  ASSERT_GE(savedhold, 100) << "no announcement hold in the match";
  ASSERT_FALSE(image.empty());
  EXPECT_EQ(getmle(image.data() + 5376, 4), static_cast<uint32_t>(savedhold + 1));

  // Resumed from the file: the first flow update after loading sees the
  // saved hold, and the game ends as the uninterrupted match.
  int32_t resumedhold = -2;
  action = [&] { resumedhold = evannouncehold; };
  actionwhen = nullptr;
  const uint64_t resumed = play(12345, 1, 6);
  EXPECT_EQ(matchstate.abort, 0);
  EXPECT_EQ(resumedhold, savedhold);
  EXPECT_EQ(resumed, uninterrupted) << "resumed at tick " << savedtick << " with a hold of " << savedhold;

  // Loaded into a match under way: the hold comes back, the live block
  // stays without it.
  const auto hasnohold = [] {
    const uint8_t* b = pggame->stats.savedannouncehold;
    return b[0] == 0 && b[1] == 0 && b[2] == 0 && b[3] == 0;
  };
  struct HoldCase {
    uint32_t stored;
    int32_t hold;
  };
  actionwhen = nullptr;
  actiontick = 3000;
  action = [&] {
    std::vector<uint8_t> tail(static_cast<size_t>(RPRegisteredBytes() + 12));
    for (const HoldCase k : {HoldCase{0, -1}, HoldCase{1, 0}, HoldCase{501, 500}, HoldCase{1001, 1000}}) {
      std::vector<uint8_t> v = image;
      putmle(v.data() + 5376, k.stored, 4);
      writeall(dir / "ZEBOR007.GAM", v);
      evannouncehold = 77;
      EXPECT_EQ(RPLoadFile(gamepath(7, "GAM").c_str(), 1, tail.data()), 1) << k.stored;
      EXPECT_EQ(evannouncehold, k.hold) << k.stored;
      EXPECT_TRUE(hasnohold()) << k.stored;
    }
    matchstate.abort = 1;
  };
  play(2026);
}

TEST_F(SavedFiles, AHighlightTakesTheFirstFreeNumberAndPlaysToTheRecordedEndState) {
  for (int n : {0, 1, 2, 3, 4, 6}) writeall(dir / filename(n, "HLT"), {1});
  std::vector<uint8_t> image;
  uint64_t endstate = 0;
  int32_t number = -1;
  actiontick = 5000;
  action = [&] {
    number = RPSaveHighlight("A GOAL");
    endstate = lastlivehash;
    image = readall(dir / "ZEBOR005.HLT");
    // Watch it at once, in this match (same teams): it restores the oldest
    // keyframe and plays to where it was saved.
    ASSERT_EQ(RPLoadHighlight(gamepath(5, "HLT").c_str()), 1);
    ASSERT_TRUE(RPInPlayback());
    RPPlay();
    int32_t t = timerticks.load();
    for (int guard = 0; guard < 200000 && RPSpeed() != kRPPaused; ++guard) {
      t += 4;
      timerticks.store(t);
      RPUpdateTarget();
      while (RPFeedTick(&glinput)) GLTick();
    }
    EXPECT_EQ(fnv(RPSnapshotState()), endstate);
    matchstate.abort = 1;
  };
  RPSetTickObserver(keeplast);
  play(777);
  RPSetTickObserver(nullptr);
  EXPECT_EQ(number, 5);
  ASSERT_FALSE(image.empty());
  EXPECT_EQ(std::string(image.begin(), image.begin() + 4), "TILH");
  EXPECT_EQ(getmle(image.data() + 4, 2), 259u);
  EXPECT_EQ(getmle(image.data() + 6, 2), 0u);
  EXPECT_EQ(getmle(image.data() + 8, 4), 5u);
  EXPECT_EQ(image[50], 0);
  EXPECT_EQ(getmle(image.data() + 54, 2), 2u);
  // The list header: 48 bytes, the time stamp at 44; a wrong kind refused.
  uint8_t header[48] = {};
  EXPECT_EQ(HLTReadHeader(gamepath(5, "HLT").c_str(), header, 2), 0);
  EXPECT_EQ(std::memcmp(header, image.data(), 44), 0);
  EXPECT_NE(getmle(header + 44, 4), 0u);
  EXPECT_NE(HLTReadHeader(gamepath(5, "HLT").c_str(), header, 1), 0);
  EXPECT_NE(HLTReadHeader(gamepath(7, "HLT").c_str(), header, 2), 0);
  EXPECT_NE(HLTReadHeader(nullptr, header, 2), 0);
}

// ---- the player models' records ----

constexpr size_t kModelRecord = 55;
std::vector<uint8_t> recordbytes(const PMModelRecord& r) {
  const auto* p = reinterpret_cast<const uint8_t*>(&r);
  return std::vector<uint8_t>(p, p + kModelRecord);
}
// Every player model's stored fields as a record.
std::vector<uint8_t> allrecords() {
  std::vector<uint8_t> out;
  for (int32_t n = 0; n < kNumAnimated; ++n) {
    PMModelRecord r;
    PMPackRecord(PMModel(n), &r);
    const std::vector<uint8_t> b = recordbytes(r);
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}
// The records without position and heading (16 bytes each), which a drawn
// frame sets from the objects.
std::vector<uint8_t> heldfields(const std::vector<uint8_t>& records) {
  std::vector<uint8_t> out;
  for (size_t at = 0; at + kModelRecord <= records.size(); at += kModelRecord)
    out.insert(out.end(), records.begin() + static_cast<std::ptrdiff_t>(at + 16),
               records.begin() + static_cast<std::ptrdiff_t>(at + kModelRecord));
  return out;
}

// A keyframe and a saved game carry the player models' stored fields, and
// leaving the replay gives the live models back.
TEST_F(SavedFiles, AKeyframeAndASavedGameCarryTheModelsAndLeavingTheReplayGivesTheLiveOnesBack) {
  bool ran = false;
  actiontick = 3000;
  actionwhen = [] { return RPHasReplay(); };
  action = [&] {
    ran = true;
    // Fields a tick may change: the stick out of a skater's hands, a face,
    // the gloves off, a clinch.
    PMClearStanceFlag(PMModel(2));
    PMApplyFaceExpression(PMModel(4), 2);
    PMApplyEyesClosed(PMModel(4), 1);
    PMApplyGloveState(PMModel(8), 0, 1);
    PMApplyLink(PMModel(1), PMModel(7));
    const std::vector<uint8_t> kept = heldfields(allrecords());
    RPWriteKeyframe();
    const int32_t keyframe = ANGetClock();

    // A saved game ends with the registered blocks.
    ASSERT_EQ(RPSaveFileNumbered(1, 12, "MODELS"), 1);
    const std::vector<uint8_t> file = readall(dir / "ZEBOR012.GAM");
    ASSERT_GT(file.size(), static_cast<size_t>(RPRegisteredBytes()));
    // Where the records lie among the registered blocks: the snapshot
    // captures them into their blocks first.
    const std::vector<uint8_t> snapshot = RPSnapshotState();
    std::vector<uint8_t> blocks;
    for (int32_t n = 0; n < kNumAnimated; ++n) {
      const std::vector<uint8_t> r = recordbytes(*PMRecord(n));
      blocks.insert(blocks.end(), r.begin(), r.end());
    }
    const auto found = std::search(snapshot.begin(), snapshot.end(), blocks.begin(), blocks.end());
    ASSERT_NE(found, snapshot.end());
    const size_t records =
        file.size() - static_cast<size_t>(RPRegisteredBytes()) + static_cast<size_t>(found - snapshot.begin());
    const std::vector<uint8_t> stored(file.begin() + static_cast<std::ptrdiff_t>(records),
                                      file.begin() + static_cast<std::ptrdiff_t>(records + 13 * kModelRecord));
    EXPECT_EQ(heldfields(stored), kept);

    // Play goes on and undoes all of it.
    PMSetStanceFlag(PMModel(2));
    PMApplyFaceExpression(PMModel(4), 0);
    PMApplyEyesClosed(PMModel(4), 0);
    PMApplyGloveState(PMModel(8), 0, 0);
    PMApplyUnlinkAll();
    const std::vector<uint8_t> live = heldfields(allrecords());

    // The replay at the keyframe shows the models as they were.
    RPEnterPlayback();
    ASSERT_TRUE(RPInPlayback());
    EXPECT_EQ(RPSeek(keyframe), keyframe);
    EXPECT_EQ(heldfields(allrecords()), kept);
    EXPECT_EQ(PMModel(2)->stickinhands, 0);
    EXPECT_EQ(PMModel(4)->expression, 2);
    EXPECT_EQ(PMModel(7)->linked, 1);
    // Back to the live models (their positions are the tick's, which the
    // next frame draws them at).
    RPLeavePlayback();
    EXPECT_EQ(heldfields(allrecords()), live);
    EXPECT_EQ(PMModel(2)->stickinhands, 1);
    matchstate.abort = 1;
  };
  play(2026);
  EXPECT_TRUE(ran);
}

// ---- damaged images ----

struct Damage {
  const char* name;
  // Changes the image; the loader is asked for kind 1 unless ask is set.
  std::function<void(std::vector<uint8_t>&, int32_t keyframe)> change;
  int32_t ask = 1;
};

uint32_t u32(const std::vector<uint8_t>& v, size_t at) { return getmle(v.data() + at, 4); }
void put32(std::vector<uint8_t>& v, size_t at, uint32_t x) { putmle(v.data() + at, x, 4); }
size_t table(const std::vector<uint8_t>&) { return kRingAt + kRing; }
// Ring offset of the oldest keyframe.
size_t oldestkey(const std::vector<uint8_t>& v) {
  const uint32_t oldest = u32(v, table(v));
  return u32(v, table(v) + 52 + 4 * oldest);
}
// Image offset of the first tick event behind the oldest keyframe.
size_t firsttick(const std::vector<uint8_t>& v, int32_t keyframe, uint32_t minwords = 0) {
  size_t at = kRingAt + oldestkey(v) + static_cast<size_t>(keyframe);
  for (int i = 0; i < 100000; ++i) {
    if (v[at] == 1) {
      at = kRingAt;
      continue;
    }
    const uint32_t h = u32(v, at);
    if ((h & 15) == 3 && (getmle(v.data() + at + 4, 2) & 15) >= minwords) return at;
    if (at == kRingAt + u32(v, table(v) + 92)) return 0;
    at += h >> 16;
  }
  return 0;
}
// Keyframe body offsets: the arena's block, the six penalty-box sitter
// slots and the 55-byte records of the 13 player models (registered when
// the scene loads the arena and the players) come first; then the chain
// cells after the pool head, 63 states, 16 objects, steering, 2 sides.
constexpr size_t kArenaBlock = 112;
constexpr size_t kSitterSlots = 96;
constexpr size_t kModelRecords = 13 * 55;
constexpr size_t kSceneBlocks = kArenaBlock + kSitterSlots + kModelRecords;
constexpr size_t kChainCells = kSceneBlocks + 24 + 63 * 52 + 16 * 208 + 720 + 2 * 196;

const std::vector<Damage>& damages() {
  static const std::vector<Damage> d = {
      {"Signature", [](auto& v, int32_t) { v[0] ^= 1; }},
      {"AskedAsHighlight", [](auto&, int32_t) {}, 2},
      {"Version", [](auto& v, int32_t) { v[4] = 2; }},
      {"KindWord", [](auto& v, int32_t) { v[54] = 2; }},
      {"ArenaOutOfRange", [](auto& v, int32_t) { v[51] = 200; }},
      {"OtherTeams", [](auto& v, int32_t) { v[52] = v[56] = static_cast<uint8_t>(v[52] + 1); }},
      {"OtherRules", [](auto& v, int32_t) { v[2640] ^= 1; }},
      {"LineEntry", [](auto& v, int32_t) { v[172] = 40; }},
      {"FlowState", [](auto& v, int32_t) { put32(v, 26432, 200); }},
      // A stoppage-wait deadline (which also paces the game's end) and a
      // fade deadline more than 20 s after the saved clock.
      {"StoppageDeadlineBeyondTheLongestWait",
       [](auto& v, int32_t) { put32(v, 26432 + 28, u32(v, table(v) + 96) + 200001); }},
      {"FadeDeadlineBeyondTheLongestWait",
       [](auto& v, int32_t) { put32(v, 26432 + 104, u32(v, table(v) + 96) + 200001); }},
      {"OldestIndex", [](auto& v, int32_t) { put32(v, table(v), 10); }},
      {"Count", [](auto& v, int32_t) { put32(v, table(v) + 4, 11); }},
      {"KeyframePosition", [](auto& v, int32_t) {
         const uint32_t o = u32(v, table(v));
         put32(v, table(v) + 52 + 4 * o, u32(v, table(v) + 52 + 4 * o) + 4);
       }},
      {"KeyframeBeyondRing", [](auto& v, int32_t) {
         const uint32_t o = u32(v, table(v));
         put32(v, table(v) + 52 + 4 * o, kRing - 100);
       }},
      {"KeyframeTimesOutOfOrder", [](auto& v, int32_t) {
         const uint32_t o = u32(v, table(v));
         put32(v, table(v) + 8 + 4 * o, u32(v, table(v) + 8 + 4 * ((o + 1) % 10)) + 1);
       }},
      {"WriteOffset", [](auto& v, int32_t) { put32(v, table(v) + 92, kRing - 4); }},
      {"LastEventTime", [](auto& v, int32_t) { put32(v, table(v) + 48, u32(v, table(v) + 48) + 1); }},
      {"RecordingFlag", [](auto& v, int32_t) { put32(v, table(v) + 100, 2); }},
      {"EventLengthZero", [](auto& v, int32_t k) { put32(v, firsttick(v, k), 3); }},
      {"EventType", [](auto& v, int32_t k) { v[firsttick(v, k)] = static_cast<uint8_t>((v[firsttick(v, k)] & 0xF0) | 5); }},
      {"TooManyControllers", [](auto& v, int32_t k) { v[firsttick(v, k) + 4] |= 13; }},
      {"ControllerNumber", [](auto& v, int32_t k) {
         const size_t at = firsttick(v, k, 1);
         ASSERT_NE(at, 0u) << "no controller in the recording";
         v[at + 9] = static_cast<uint8_t>((v[at + 9] & ~0x1C) | (6 << 2));  // bits 10-12 of the word
       }},
      {"EventTime", [](auto& v, int32_t k) { v[firsttick(v, k)] = static_cast<uint8_t>(v[firsttick(v, k)] + 0x10); }},
      {"KeyframeChainCell", [](auto& v, int32_t) { put32(v, kRingAt + oldestkey(v) + 4 + kChainCells, 0x7FFF); }},
      {"SavedChainCell", [](auto& v, int32_t k) { put32(v, v.size() - static_cast<size_t>(k - 4) + kChainCells, 0x7FFF); }},
      {"SavedObjective", [](auto& v, int32_t k) {
         const size_t obj = v.size() - static_cast<size_t>(k - 4) + kSceneBlocks + 24 + 63 * 52;
         v[obj + 173] = 0;
         v[obj + 174] = 0x90;
       }},
      {"AnnouncementHoldBeyondTheLongest", [](auto& v, int32_t) { put32(v, 5376, 1002); }},
      {"AnnouncementHoldNegative", [](auto& v, int32_t) { put32(v, 5376, 0xFFFFFFFFu); }},
      {"OneByteLonger", [](auto& v, int32_t) { v.push_back(0); }},
      {"OneByteShorter", [](auto& v, int32_t) { v.pop_back(); }},
      // A file of a version that kept no model records: every keyframe and
      // the saved blocks 13 x 55 bytes shorter, which the size check refuses.
      {"WithoutTheModelRecords", [](auto& v, int32_t) { v.erase(v.end() - static_cast<std::ptrdiff_t>(kModelRecords), v.end()); }},
  };
  return d;
}

TEST_F(SavedFiles, DamagedImagesAreRefusedWithTheLiveMatchUnchanged) {
  int32_t tested = 0;
  actiontick = 6000;
  action = [&] {
    ASSERT_EQ(RPSaveFileNumbered(1, 8, "GOOD"), 1);
    const std::vector<uint8_t> good = readall(dir / "ZEBOR008.GAM");
    const int32_t keyframe = 4 + RPRegisteredBytes();
    ASSERT_GT(u32(good, table(good) + 4), 1u);
    const LiveState before = LiveState::take();
    std::vector<uint8_t> tail(static_cast<size_t>(RPRegisteredBytes() + 12));
    for (const Damage& d : damages()) {
      SCOPED_TRACE(d.name);
      std::vector<uint8_t> bad = good;
      d.change(bad, keyframe);
      writeall(dir / "ZEBOR009.GAM", bad);
      EXPECT_EQ(RPLoadFile(gamepath(9, "GAM").c_str(), d.ask, tail.data()), 0);
      EXPECT_TRUE(LiveState::take() == before);
      ++tested;
    }
    // The undamaged image loads (the check of the table is not too strict).
    EXPECT_EQ(RPLoadFile(gamepath(8, "GAM").c_str(), 1, tail.data()), 1);
    matchstate.abort = 1;
  };
  play(2026, 0, 0, true);
  EXPECT_EQ(tested, static_cast<int32_t>(damages().size()));
}

TEST_F(SavedFiles, AWriteFailingMidwayLeavesTheOldFileWholeAndNoStrayFile) {
  bool done = false;
  actiontick = 3000;
  action = [&] {
    ASSERT_EQ(RPSaveFileNumbered(1, 3, "FIRST"), 1);
    const std::vector<uint8_t> first = readall(dir / "ZEBOR003.GAM");
    const std::vector<fs::path> listed = [&] {
      std::vector<fs::path> out;
      for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path());
      return out;
    }();
    plat::files_fail_writes_after(50000);
    EXPECT_EQ(RPSaveFileNumbered(1, 3, "SECOND"), 0);
    plat::files_fail_writes_after(-1);
    EXPECT_EQ(readall(dir / "ZEBOR003.GAM"), first);
    std::vector<fs::path> after;
    for (const auto& e : fs::directory_iterator(dir)) after.push_back(e.path());
    std::sort(after.begin(), after.end());
    std::vector<fs::path> want = listed;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(after, want);
    done = true;
  };
  play(12345);
  EXPECT_TRUE(done);
}

TEST_F(SavedFiles, TheGameBlockOfAFileIsReadIntoTheLiveBlockOnlyWhenWholeAndGood) {
  bool done = false;
  actiontick = 2000;
  action = [&] {
    ASSERT_EQ(RPSaveFileNumbered(1, 4, "BLOCK"), 1);
    std::vector<uint8_t> good = readall(dir / "ZEBOR004.GAM");
    const auto* live = reinterpret_cast<const uint8_t*>(pggame);
    const std::vector<uint8_t> before(live, live + sizeof(db::GameInfo));
    // Wrong kind, bad version, a short file: refused, the live block as it was.
    writeall(dir / "ZEBOR010.HLT", good);
    EXPECT_NE(HLTReadGameBlock(10, 2), 0);
    std::vector<uint8_t> bad = good;
    bad[4] = 2;
    writeall(dir / "ZEBOR011.GAM", bad);
    EXPECT_NE(HLTReadGameBlock(11, 1), 0);
    bad = std::vector<uint8_t>(good.begin(), good.begin() + 20000);
    writeall(dir / "ZEBOR012.GAM", bad);
    EXPECT_NE(HLTReadGameBlock(12, 1), 0);
    EXPECT_EQ(std::memcmp(live, before.data(), before.size()), 0);
    EXPECT_EQ(HLTReadGameBlock(4, 1), 0);
    EXPECT_EQ(std::memcmp(live, good.data(), sizeof(db::GameInfo)), 0);
    std::memcpy(pggame, before.data(), before.size());
    done = true;
  };
  play(12345);
  EXPECT_TRUE(done);
}

}  // namespace
