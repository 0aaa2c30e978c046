// The play-by-play events: the rink classifiers as tables, every code with
// fixture arguments to the commentary event it posts, dead play, the time
// bands, the sequence of codes 35 to 38, passes to oneself and by a goalie,
// the carrier tracker, and the reset at each match's start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "test_paths.h"
#include "cmn/memory.h"
#include "cmn/threads.h"
#include "cmn/timer.h"
#include "match/gamestats.h"
#include "match/objects.h"
#include "match/playgame.h"
#include "mkdata/commentary_writer.h"
#include "mkdata/league_sources.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/settings.h"
#include "shell/config.h"
#include "shell/gameinfo.h"
#include "sound/cdmanager.h"
#include "sound/commentary.h"
#include "sound/commentary_testseam.h"
#include "sound/pbpevents.h"
#include "sound/pbpstream.h"
#include "sound/talk.h"

#include <fstream>
#include <sstream>

namespace {

// ---- the classifiers ----

struct ZoneCase {
  const char* name;
  // d is the direction of attack. Points are in the rink frame x' = x + 2040, z' = 4800 - z, so
  // centre ice is (2040, 4800), and the far end for d = 1 has small z'.
  int32_t d, xf, zf, want;
};
class ZoneSpot : public ::testing::TestWithParam<ZoneCase> {};
TEST_P(ZoneSpot, GivesTheLocationCode) {
  const ZoneCase& c = GetParam();
  EXPECT_EQ(PBPZoneSpot(c.d, c.xf, c.zf), c.want);
}
// The rows pin the order of the checks as well as the areas. For d = 1 the far end stops at 3387
// and neutral ice starts at 3388; for d = 0 the mirror image holds, 9600 - 3388 = 6212 being the
// last neutral line and 6213 the first of the far end. Corners and the space behind a net give the
// same code at either end, while a slot counts only for the team attacking it.
INSTANTIATE_TEST_SUITE_P(
    Table, ZoneSpot,
    ::testing::Values(
        ZoneCase{"FarCorner", 1, 60, 300, kPbpCorner}, ZoneCase{"FarBehindNet", 1, 2040, 200, kPbpBehindNet},
        ZoneCase{"FarBesideNet", 1, 1600, 400, kPbpBesideNet}, ZoneCase{"FarCrease", 1, 2040, 1000, kPbpCrease},
        ZoneCase{"CreaseBeforeSlot", 1, 2040, 1400, kPbpCrease}, ZoneCase{"FarSlot", 1, 2040, 2000, kPbpSlot},
        ZoneCase{"FarCircle", 1, 600, 3000, kPbpFarCircle}, ZoneCase{"FarElsewhere", 1, 1400, 1000, kPbpFarEnd},
        ZoneCase{"LastFarPoint", 1, 2040, 3387, kPbpFarEnd}, ZoneCase{"BlueLineIsNeutral", 1, 2040, 3388, kPbpFarBlue},
        ZoneCase{"OwnBlueBand", 1, 2040, 6300, kPbpOwnBlue}, ZoneCase{"OwnSideLane", 1, 600, 6900, kPbpSideLane},
        ZoneCase{"OwnSlotIsOwnEnd", 1, 2040, 7500, kPbpOwnEnd}, ZoneCase{"OwnCorner", 1, 4020, 9500, kPbpCorner},
        ZoneCase{"OwnBehindNet", 1, 2040, 9400, kPbpBehindNet},
        // The slot at the negative-z end is seen for the team attacking it.
        ZoneCase{"SlotAtTheOtherEnd", 0, 2040, 7500, kPbpSlot}, ZoneCase{"SlotEdgeOtherEnd", 0, 1656, 8352, kPbpSlot},
        ZoneCase{"OtherEndOwnSlot", 0, 2040, 2000, kPbpOwnEnd}, ZoneCase{"D0BlueLineNeutral", 0, 2040, 6212, kPbpFarBlue},
        ZoneCase{"D0FirstFarPoint", 0, 2040, 6213, kPbpFarEnd}, ZoneCase{"D0CreaseBelow", 0, 2040, 8500, kPbpCrease},
        // The four neutral cases, and the far or own side of centre.
        ZoneCase{"NeutralFarBlue", 1, 2040, 3500, kPbpFarBlue}, ZoneCase{"NeutralOwnBlue", 1, 2040, 6100, kPbpOwnBlue},
        ZoneCase{"D0NeutralFarBlue", 0, 2040, 6100, kPbpFarBlue}, ZoneCase{"NeutralLane", 1, 600, 4000, kPbpSideLane},
        ZoneCase{"NeutralOffTheIce", 1, -10, 4000, kPbpNeutral},
        ZoneCase{"CentreCircle", 1, 2040, 4800, kPbpCentreCircle}, ZoneCase{"CentreBand", 1, 2040, 3650, kPbpCentreBand}),
    [](const ::testing::TestParamInfo<ZoneCase>& i) { return std::string(i.param.name); });

TEST(PbpRegions, EdgesAreInsideAndEveryQuadrilateralIsReachable) {
  // Corners and edges belong to the region; a unit beyond does not.
  EXPECT_EQ(PBPInRegion(9, 1656, 1248), 1);
  // The first slot runs from x' 1656 to 2424 and z' 1248 to 2668, edges included. The second is
  // its mirror about z' = 4800, from 6932 to 8352, which is why 8353 falls outside.
  EXPECT_EQ(PBPInRegion(9, 1655, 1248), 0);
  EXPECT_EQ(PBPInRegion(9, 2424, 2668), 1);
  EXPECT_EQ(PBPInRegion(9, 2424, 2669), 0);
  // The second slot holds its inside points and its edges.
  EXPECT_EQ(PBPInRegion(9, 2040, 7500), 1);
  EXPECT_EQ(PBPInRegion(9, 1656, 6932), 1);
  EXPECT_EQ(PBPInRegion(9, 2040, 8353), 0);
  // A corner triangle: inside near the boards, outside across its slope.
  EXPECT_EQ(PBPInRegion(8, 60, 300), 1);
  EXPECT_EQ(PBPInRegion(8, 1000, 300), 0);
  // Region 2 is both board strips.
  EXPECT_EQ(PBPInRegion(2, 60, 5000), 1);
  EXPECT_EQ(PBPInRegion(2, 4020, 5000), 1);
  EXPECT_EQ(PBPInRegion(2, 2040, 5000), 0);
  // A centre point of every quadrilateral lies in its region.
  const std::vector<std::pair<int32_t, std::vector<std::pair<int32_t, int32_t>>>> centres = {
      {0, {{60, 4800}}}, {1, {{4020, 4800}}}, {3, {{2040, 4800}}}, {4, {{2040, 4800}}},
      {5, {{2040, 3388}, {2040, 6212}}}, {6, {{636, 2860}, {3444, 2860}, {636, 6740}, {3444, 6740}}},
      {7, {{2040, 1056}, {2040, 8544}}}, {8, {{40, 400}, {4040, 400}, {4040, 9200}, {40, 9200}}},
      {9, {{2040, 1958}, {2040, 7642}}}, {10, {{612, 4800}, {3468, 4800}}}, {11, {{2040, 264}, {2040, 9336}}},
      {12, {{1704, 456}, {2376, 456}, {1704, 9144}, {2376, 9144}}}};
  // Several regions are made of two or four separate quadrilaterals. One point in each proves that
  // none of them is skipped.
  for (const auto& [region, points] : centres)
    for (const auto& [x, z] : points) EXPECT_EQ(PBPInRegion(region, x, z), 1) << region << " " << x << "," << z;
  // Regions are numbered 0 to 12, and a number on either side of that answers 0.
  EXPECT_EQ(PBPInRegion(-1, 2040, 4800), 0);
  EXPECT_EQ(PBPInRegion(13, 2040, 4800), 0);
}

TEST(PbpRegions, HostileCoordinatesAreClampedNotOverflowed) {
  // The framed value is limited to 2^28 in either direction. Worked out in 32 bits, 4800 -
  // INT32_MIN would overflow, so the limit has to apply before any such arithmetic. The z axis is
  // turned round, hence the opposite signs.
  EXPECT_EQ(PBPFrameX(INT32_MAX), 1 << 28);
  EXPECT_EQ(PBPFrameZ(INT32_MIN), 1 << 28);
  EXPECT_EQ(PBPFrameZ(INT32_MAX), -(1 << 28));
  EXPECT_EQ(PBPInRegion(3, INT32_MAX, INT32_MIN), 0);
  // Far off the ice across: neutral, whatever the extremes.
  EXPECT_EQ(PBPZoneSpot(1, PBPFrameX(INT32_MIN), PBPFrameZ(0)), kPbpNeutral);
  // The code 8193 maps to 4 from its number alone, so even the most extreme positions must not
  // change it.
  const PbpPassClass c = PBPClassifyPass(1, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 8193);
  EXPECT_EQ(c.code, 4);
}

// Rink points (x, z) of the shot table, for direction 1 (far end at z > 0).
struct ShotCase {
  const char* name;
  int32_t d, x, z, want;
};
class ShotSpot : public ::testing::TestWithParam<ShotCase> {};
TEST_P(ShotSpot, FixedBranches) {
  const ShotCase& c = GetParam();
  EXPECT_EQ(PBPShotSpot(c.d, c.x, c.z), c.want);
}
// These points have a single answer. In the frame z = 1400 is z' 3400, neutral ice, and z = 1500
// is z' 3300, already in the far end, yet both count as the far blue line for d = 1. For d = 0 the
// same z = 1400 is on the own side and plain neutral.
INSTANTIATE_TEST_SUITE_P(
    Table, ShotSpot,
    ::testing::Values(ShotCase{"OwnEnd", 1, 0, -2200, kPbpOwnEnd}, ShotCase{"D0OwnEnd", 0, 0, 2200, kPbpOwnEnd},
                      ShotCase{"NeutralFarBlue", 1, 0, 1400, kPbpFarBlue},
                      ShotCase{"NeutralOwnSideBlue", 0, 0, 1400, kPbpNeutral},
                      ShotCase{"CreaseNotSlot", 1, 0, 3800, kPbpShotCrease}, ShotCase{"Slot", 1, 0, 2800, kPbpSlot},
                      ShotCase{"D0Slot", 0, 0, -2800, kPbpSlot},
                      ShotCase{"FarEndOutsideCircles", 1, -1440, 3300, kPbpShotFarEnd},
                      ShotCase{"FarBlueBandInTheEnd", 1, 0, 1500, kPbpFarBlue}),
    [](const ::testing::TestParamInfo<ShotCase>& i) { return std::string(i.param.name); });

TEST(PbpShotSpot, DrawnBranchesStayInTheirSets) {
  // Some branches draw their answer at random, so the test can check only that each draw stays in
  // the allowed pair. Two hundred rounds make a stray value very likely to show.
  for (int i = 0; i < 200; ++i) {
    const int32_t centre = PBPShotSpot(1, 0, 0);
    EXPECT_TRUE(centre == kPbpCentreBand || centre == kPbpNeutral) << centre;
    // Crease and slot both: the slot four times in ten, else the crease.
    const int32_t crease = PBPShotSpot(1, 0, 3300);
    EXPECT_TRUE(crease == kPbpSlot || crease == kPbpShotCrease) << crease;
    // In a far circle on the negative-x side for d = 1: the circle or 0x40000.
    const int32_t left = PBPShotSpot(1, -1400, 1900);
    EXPECT_TRUE(left == kPbpFarCircle || left == kPbpShotCircleB) << left;
    const int32_t right = PBPShotSpot(1, 1400, 1900);
    EXPECT_TRUE(right == kPbpFarCircle || right == kPbpShotCircleA) << right;
    // With both the direction and z reversed, negative x gives the code that positive x gave for d
    // = 1. The side is therefore judged from the attacker's view, not from the sign of x.
    const int32_t d0left = PBPShotSpot(0, -1400, -1900);
    EXPECT_TRUE(d0left == kPbpFarCircle || d0left == kPbpShotCircleA) << d0left;
  }
}

struct ContactCase {
  const char* name;
  int32_t x, z;
  bool two;
};
class ContactSpot : public ::testing::TestWithParam<ContactCase> {};
TEST_P(ContactSpot, TwoOnlyInItsBands) {
  const ContactCase& c = GetParam();
  // Outside the band the answer is drawn from 4 and 8, so each point is asked repeatedly.
  for (int i = 0; i < 30; ++i) {
    const int32_t v = PBPContactSpot(c.x, c.z);
    if (c.two) {
      EXPECT_EQ(v, 2);
    } else {
      EXPECT_TRUE(v == 4 || v == 8) << v;
    }
  }
}
// The answer 2 needs x below 0 and a distance from the centre line strictly between 144 and 1296,
// on either side of centre. Both limits and x = 0 are outside.
INSTANTIATE_TEST_SUITE_P(Table, ContactSpot,
                         ::testing::Values(ContactCase{"InBand", -100, 500, true},
                                           ContactCase{"NegativeBand", -100, -1295, true},
                                           ContactCase{"AtLowEdge", -100, 144, false},
                                           ContactCase{"AtHighEdge", -100, 1296, false},
                                           ContactCase{"PositiveX", 100, 500, false},
                                           ContactCase{"ZeroX", 0, 500, false}),
                         [](const ::testing::TestParamInfo<ContactCase>& i) { return std::string(i.param.name); });

// Rink points: x, z. Frame: x' = x + 2040, z' = 4800 - z.
struct PassCase {
  const char* name;
  // The passer's point comes first, then the receiver's, then the pass code.
  int32_t d, px, pz, rx, rz, code;
  int32_t location, direction, distance, outcode;  // -1: drawn, not pinned
};
class ClassifyPass : public ::testing::TestWithParam<PassCase> {};
TEST_P(ClassifyPass, FixedBranches) {
  const PassCase& c = GetParam();
  // Repeated because fields marked -1 are drawn and the pinned ones must hold whichever way the
  // draw falls.
  for (int i = 0; i < 20; ++i) {
    const PbpPassClass r = PBPClassifyPass(c.d, c.px, c.pz, c.rx, c.rz, c.code);
    if (c.location >= 0) {
      EXPECT_EQ(r.location, c.location);
    }
    if (c.direction >= 0) {
      EXPECT_EQ(r.direction, c.direction);
    }
    if (c.distance >= 0) {
      EXPECT_EQ(r.distance, c.distance);
    }
    if (c.outcode >= 0) {
      EXPECT_EQ(r.code, c.outcode);
    }
  }
}
// Length decides the distance class: below 1200 it is 2, from 1200 to 3120 it is 1, and above that
// 4. From -600 to 599 is 1199 and so class 2, while one unit more gives class 1. Codes other than
// 8192 skip this and always get distance 1, even over 2000 units.
INSTANTIATE_TEST_SUITE_P(
    Table, ClassifyPass,
    ::testing::Values(
        // Codes other than 8192: direction and distance 1, the code mapped.
        PassCase{"Code8193", 1, 0, 0, 0, 0, 8193, 2, 1, 1, 4}, PassCase{"Code8194", 1, 0, 0, 0, 2000, 8194, 0, 1, 1, 128},
        PassCase{"Code256", 1, 0, 0, 0, 500, 256, 2, 1, 1, 1},
        // A receiver in either end gets location 0.
        PassCase{"ReceiverFarEnd", 1, 0, 0, 0, 3800, 8192, 0, -1, 4, -1},
        PassCase{"ReceiverOwnEnd", 1, 0, 0, 0, -3800, 8192, 0, -1, 4, -1},
        // Short passes go nowhere in particular.
        PassCase{"Short", 1, 0, 0, 240, 0, 8192, 2, 1, 2, 1},
        // Distance classes by length along the rink.
        PassCase{"Length1199", 1, -1500, -600, -1500, 599, 8192, -1, -1, 2, -1},
        PassCase{"Length1200", 1, -1500, -600, -1500, 600, 8192, -1, -1, 1, -1},
        PassCase{"Length3120", 1, -1500, -1560, -1500, 1560, 8192, -1, -1, 1, -1},
        PassCase{"Length3121", 1, -1500, -1560, -1500, 1561, 8192, -1, -1, 4, -1},
        // Both on the same board strip.
        PassCase{"AlongBoardsA", 1, -1980, -800, -1980, 200, 8192, -1, -1, 2, 32},
        PassCase{"AlongBoardsB", 0, 1980, 800, 1980, -200, 8192, -1, -1, 2, 32}),
    [](const ::testing::TestParamInfo<PassCase>& i) { return std::string(i.param.name); });

TEST(PbpClassifyPass, DirectionsFollowTheAttack) {
  // A long pass up the ice: 1 (by chance) or 2 (forward); back: 1 or 8.
  std::map<int32_t, int> up, back, across;
  // The same pass from z = -2000 to 1000 is classified for both directions of attack, so it goes
  // forward for one team and back for the other. The third pass goes straight across the rink.
  for (int i = 0; i < 200; ++i) {
    ++up[PBPClassifyPass(1, 0, -2000, 0, 1000, 8192).direction];
    ++back[PBPClassifyPass(0, 0, -2000, 0, 1000, 8192).direction];
    ++across[PBPClassifyPass(1, 1500, 0, -1500, 0, 8192).direction];
  }
  for (const auto& [d, n] : up) EXPECT_TRUE(d == 1 || d == 2) << d;
  for (const auto& [d, n] : back) EXPECT_TRUE(d == 1 || d == 8) << d;
  for (const auto& [d, n] : across) EXPECT_TRUE(d == 1 || d == 4 || d == 16) << d;
  // Direction 1 may be drawn in place of the real one, but forward must remain the more frequent
  // answer.
  EXPECT_GT(up[2], up[1]);
  EXPECT_GT(across[16], 0);
}

// ---- the reports, with a loaded speech set ----

std::string readtext(const std::filesystem::path& p) {
  // Binary mode keeps line ends as they are, which the comparison with the golden log needs. A
  // file that cannot be opened reads as an empty string.
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Built on first use and kept for the whole run, so later tests share one copy and references to
// it stay valid.
const mkdata::SpeechLeague& league() {
  static const mkdata::SpeechLeague l = [] {
    mkdata::SpeechLeague out;
    std::string error;
    EXPECT_TRUE(mkdata::mk_speech_league(true, &out, &error)) << error;
    return out;
  }();
  return l;
}

// Parses the English commentary once and builds the set from it and league(). The fixture
// registers the set's event bank with the speech library, so the set must outlive every test,
// which the static object ensures.
const mkdata::CommentarySet& englishset() {
  static const mkdata::CommentarySet set = [] {
    mkdata::CommentarySource src;
    std::string error;
    EXPECT_TRUE(mkdata::mk_parse_commentary(
        readtext(mkdata::mk_content_dir() / "speech" / "commentary-english.txt"), &src, &error))
        << error;
    mkdata::CommentarySet out;
    EXPECT_TRUE(mkdata::mk_commentary_set(src, league(), 0, mkdata::mk_placeholder_commentary_voice(), &out, &error))
        << error;
    return out;
  }();
  return set;
}

// Sets up the reports with a full line-up and a real speech set but no sound device. Tests call
// the reports directly and read what was posted from the commentary log.
class PbpEvents : public ::testing::Test {
 public:
  void SetUp() override {
    // The headless backend and the stepped clock keep results from depending on the machine or on
    // real time.
    plat::backend_force(plat::Backend::headless);
    plat::clock_init(plat::ClockMode::stepped);
    initthreads();
    inittimer(120);
    // The memory manager is started once per process. Later tests find it running, and TearDown
    // leaves it alone.
    if (lowmemadr == nullptr) {
      ASSERT_GT(initmemman(700, 16 << 20, 0), 0);
    }
    CDMResetManager();
    CFGSetDefaults(gSettings);
    gSettings.pbp_volume = 50;
    CDMInit();
    PBPResetStream();
    // Every test starts at tick 1000, and the deadlines expected below, such as 1150, count from
    // here.
    timerticks.store(1000);
    // Teams 0 and 1, the league's first 40 players dressed.
    game = std::make_unique<db::GameInfo>();
    SpeechMatch m;
    m.hometeam = 0;
    m.awayteam = 1;
    size_t n = 0;
    for (const auto& [code, name] : league().players) {
      // Players 0 to 19 dress for the home side and 20 to 39 for the away side. Both the speech
      // match and the game records are filled from the same codes, since names are looked up by
      // matching them.
      if (n >= 40) break;
      (n < 20 ? m.home[n] : m.away[n - 20]) = code;
      db::DressedPlayer& p = game->game.side[n / 20].player[n % 20];
      // The upper bits hold the player's name code and the low 12 bits a number from 1 to 40, so
      // no dressed record has an all-zero word.
      p.word0 = static_cast<uint32_t>(code) << 12 | static_cast<uint32_t>(n + 1);
      ++n;
    }
    game->game.side[0].team = 0;
    game->game.side[1].team = 1;
    // The globals are pointed at objects the fixture owns. TearDown puts the old pointers back
    // before those objects are destroyed, or later code would follow dangling pointers.
    savedgame = pggame;
    pggame = game.get();
    savedstats = gamestats;
    stats = std::make_unique<GameStatsPart>();
    gamestats = stats.get();
    savedflags = matchstate.playflags;
    matchstate.playflags = 0;
    savedpuckz = gameobjects[kPuck].z;
    // Puts the puck beyond the 3552 units within which a short pass loses its location, so that
    // rule stays out of the way unless a test moves the puck.
    gameobjects[kPuck].z = 4000.0f;
    // The speech library hands its samples to the stream's queue through this callback. Memory,
    // callbacks and the event bank follow, each checked where it reports success.
    spchinit([](int32_t slot, int32_t offset, int32_t) { return PBPQueueSample(slot, offset); }, 1, kPbpDataRate);
    ASSERT_NE(spchsetalloc(PBPAlloc, PBPFree, PBPSpeechSet(0).entries), nullptr);
    spchsetcallbacks(PBPConditionTest, PBPSetParam);
    ASSERT_EQ(spchregisterbank(englishset().events), 1);
    PBPLoadSpeechBanks(englishset().index, 0, m);
    // The reset and the clearing of the log come last, so nothing done during set-up shows in a
    // test.
    PBPEventReset();
    commentarycalls().clear();
  }
  void TearDown() override {
    spchshutdown();
    PBPResetStream();
    PBPEventReset();
    CDMResetManager();
    stoptimer();
    plat::clock_shutdown();
    CFGSetDefaults(gSettings);
    timerticks.store(0);
    pggame = savedgame;
    gamestats = savedstats;
    matchstate.playflags = savedflags;
    gameobjects[kPuck].z = savedpuckz;
  }
  // Valid indexes are 0 to 19. The tests use records 18 and 19 as the goalies.
  const db::DressedPlayer* home(int i) { return &game->game.side[0].player[i]; }
  const db::DressedPlayer* away(int i) { return &game->game.side[1].player[i]; }
  // The posted lines since the last call.
  std::vector<std::string> posts() {
    // Clears the whole log, including lines that are not posts. A test that wants those has to
    // read commentarycalls() before calling this.
    std::vector<std::string> out;
    for (const std::string& c : commentarycalls())
      if (c.rfind("PBPPost", 0) == 0) out.push_back(c);
    commentarycalls().clear();
    return out;
  }
  // A line with the fixture's samples: {h0}.. home players, {a0}.. away
  // players, {T0} {T1} the teams.
  std::string expand(std::string s) {
    // Replaces one name in braces per round until none is left; the numbers put in contain no
    // brace, so the loop ends. With {h3} it looks up the fourth home player's speech id.
    for (;;) {
      const size_t open = s.find('{');
      if (open == std::string::npos) return s;
      const size_t close = s.find('}', open);
      const std::string key = s.substr(open + 1, close - open - 1);
      // A key that is not recognised becomes -99, which makes the expected line visibly wrong.
      int32_t v = -99;
      if (key == "T0") v = PBPTeamSpeechId(0);
      else if (key == "T1") v = PBPTeamSpeechId(1);
      else if (key[0] == 'h') v = PBPPlayerSpeechId(home(std::stoi(key.substr(1))));
      else if (key[0] == 'a') v = PBPPlayerSpeechId(away(std::stoi(key.substr(1))));
      s = s.substr(0, open) + std::to_string(v) + s.substr(close + 1);
    }
  }
  std::unique_ptr<db::GameInfo> game;
  std::unique_ptr<GameStatsPart> stats;
  db::GameInfo* savedgame = nullptr;
  GameStatsPart* savedstats = nullptr;
  uint8_t savedflags = 0;
  float savedpuckz = 0;
  // Kept as variables, not constants, because the reports take pointers to coordinates.
  int32_t x0 = 0, z0 = 0;           // centre ice
  // In the rink frame z = 2800 is z' = 2000, inside the slot.
  int32_t xslot = 0, zslot = 2800;  // the slot at positive z
  int32_t xb = -100, zb = 500;      // contact band
};

// Report codes carry 0xA0000000 above their number, so C(45) is 0xA000002D. A bare number is not
// taken as a code, which the table below checks with a plain 53.
uint32_t C(int n) { return 0xA0000000u + static_cast<uint32_t>(n); }

// The tests that follow compare speech ids, so two players sharing one, or a player without any,
// would let a wrong name pass unseen.
TEST_F(PbpEvents, TheFixtureNamesEveryoneDistinctly) {
  EXPECT_GE(PBPTeamSpeechId(0), 0);
  EXPECT_GE(PBPTeamSpeechId(1), 0);
  EXPECT_NE(PBPTeamSpeechId(0), PBPTeamSpeechId(1));
  std::set<int32_t> names;
  for (int i = 0; i < 20; ++i) {
    names.insert(PBPPlayerSpeechId(home(i)));
    names.insert(PBPPlayerSpeechId(away(i)));
  }
  EXPECT_EQ(names.size(), 40u);
  EXPECT_EQ(names.count(-1), 0u);
}

struct CodeCase {
  const char* name;
  // A function and not stored arguments, since the arguments point into the fixture of the running
  // test.
  std::function<void(PbpEvents&)> report;
  const char* want;  // "" for nothing posted
  bool gated;        // nothing while play is dead
};

// Every code with fixture arguments, as one table; each case starts from a
// fresh memory.
TEST_F(PbpEvents, EachCodePostsItsRecord) {
  // Many reports end in a play code, and in these rows 4096, 4097 and 4098 are posted as 1, 2 and
  // 4: Turnover with 4097 posts 2, Breakout with 4098 posts 4. Kinds turn into bits in a similar
  // way, such as 0x4003 of a save into 8, with set values for kinds beyond the known ones. A
  // player or team that is not named appears as -1.
  const std::vector<CodeCase> cases = {
      {"PassMade", [](PbpEvents& f) { PBPEventHandle(C(1), {1, f.home(0), &f.x0, &f.z0, f.home(1), &f.x0, &f.z0, 8193, 0x2004, 4096}); },
       "PBPPost000 {h0} {h1} 1 5 1 33 1 2 0", true},
      {"PassReceived", [](PbpEvents& f) { PBPEventHandle(C(2), {0, f.home(0), &f.x0, &f.z0, f.home(1), &f.x0, &f.zslot, 8194, 0x2005, 4098}); },
       "PBPPost000 {h0} {h1} 4 129 1 3 1 0 1", true},
      {"GoaliePassMade", [](PbpEvents& f) { PBPEventHandle(C(1), {1, f.home(18), &f.x0, &f.z0, f.home(1), &f.x0, &f.z0, 8193, 0, 4096}); },
       "", true},
      {"GoaliePassReceived", [](PbpEvents& f) { PBPEventHandle(C(2), {1, f.away(19), &f.x0, &f.z0, f.away(1), &f.x0, &f.z0, 8193, 0, 4096}); },
       "PBPPost595 1 {a19} {a1}", true},
      {"PassToOneself", [](PbpEvents& f) { PBPEventHandle(C(1), {1, f.home(3), &f.x0, &f.z0, f.home(3), &f.x0, &f.z0, 8193, 0, 4096}); },
       "", true},
      {"PassBetweenNobodies", [](PbpEvents& f) { PBPEventHandle(C(2), {1, 0, &f.x0, &f.z0, 0, &f.x0, &f.z0, 8193, 0, 4096}); },
       "", true},
      {"OneTimer", [](PbpEvents& f) { PBPEventHandle(C(3), {1, f.home(2), &f.xslot, &f.zslot, 4098}); },
       "PBPPost547 4 1 32 {h2}", true},
      {"SlapShot", [](PbpEvents& f) { PBPEventHandle(C(4), {1, f.home(2), &f.xslot, &f.zslot, 0x3000, 0x3003, 4096}); },
       "PBPPost001 {h2} 1 3 129 1024", true},
      {"ShotWithOnTargetFlag", [](PbpEvents& f) { PBPEventHandle(C(4), {1, f.home(2), &f.xslot, &f.zslot, 0x3002, 0x3008, 1, 4098}); },
       "PBPPost001 {h2} 4 5 65 1024", true},
      {"Save", [](PbpEvents& f) { PBPEventHandle(C(6), {f.away(18), 0x4003, 4097}); }, "PBPPost003 {a18} 2 8", true},
      {"SaveLastKind", [](PbpEvents& f) { PBPEventHandle(C(6), {f.away(18), 0x400B, 4096}); }, "PBPPost003 {a18} 1 4097", true},
      {"SaveOther", [](PbpEvents& f) { PBPEventHandle(C(6), {f.away(18), 0x400C, 4096}); }, "PBPPost003 {a18} 1 1", true},
      {"Goal", [](PbpEvents& f) { PBPEventHandle(C(7), {f.home(4), 0x5005, 4096}); }, "PBPPost004 {h4} 1 2048", false},
      {"ContactCheck", [](PbpEvents& f) { PBPEventHandle(C(8), {f.home(0), f.away(0), &f.x0, &f.z0, 0x6004, 4098}); },
       "PBPPost005 {h0} {a0} 4 64", true},
      {"ContactFight", [](PbpEvents& f) { PBPEventHandle(C(8), {f.home(0), f.away(0), &f.x0, &f.z0, 0x6002, 4096}); },
       "PBPPost005 {h0} {a0} 6 16", true},
      {"ContactBoards", [](PbpEvents& f) { PBPEventHandle(C(8), {f.home(0), f.away(0), &f.xb, &f.zb, 0x6001, 4096}); },
       "PBPPost005 {h0} {a0} 1 2", true},
      {"ContactOther", [](PbpEvents& f) { PBPEventHandle(C(8), {f.home(0), f.away(0), &f.xb, &f.zb, 0x6006, 4096}); },
       "PBPPost005 {h0} {a0} 1 1", true},
      {"PlayerCall", [](PbpEvents& f) { PBPEventHandle(C(9), {f.home(0), 1, 4096}); }, "PBPPost006 1 {h0} {T1}", false},
      {"Turnover", [](PbpEvents& f) { PBPEventHandle(C(11), {f.home(0), 0, 4097}); }, "PBPPost008 {h0} 2 {T0}", true},
      {"Pickup", [](PbpEvents& f) { PBPEventHandle(C(12), {f.home(0), 0, 4097}); }, "PBPPost009 {h0} 2 {T0}", true},
      {"Intercepted", [](PbpEvents& f) { PBPEventHandle(C(13), {f.home(0), f.away(0), 1, 1, 4096}); },
       "PBPPost010 1 3 {h0} {a0} {T1}", true},
      {"Breakaway", [](PbpEvents& f) { PBPEventHandle(C(14), {f.home(5), 0, 4097}); }, "PBPPost011 {h5} 2 {T0}", true},
      {"Breakout", [](PbpEvents& f) { PBPEventHandle(C(15), {f.home(5), 1, 4098}); }, "PBPPost012 {h5} 4 {T1}", true},
      {"Clearing", [](PbpEvents& f) { PBPEventHandle(C(16), {f.home(0), 0, 0x8002, 4096}); }, "PBPPost013 {h0} 1 3 {T0}", true},
      {"DumpIn", [](PbpEvents& f) { PBPEventHandle(C(17), {f.home(0), 1, 0x9001, 4096}); }, "PBPPost014 {h0} 1 5 {T1}", true},
      {"Unattended", [](PbpEvents&) { PBPEventHandle(C(18), {4098}); }, "PBPPost015 4", true},
      {"OddMan", [](PbpEvents&) { PBPEventHandle(C(19), {2, 1, 4096}); }, "PBPPost016 1 2", true},
      {"LoosePuck", [](PbpEvents& f) { PBPEventHandle(C(20), {f.home(0), 0, 4098}); }, "PBPPost017 {h0} 4", true},
      {"LineChangePlayer", [](PbpEvents& f) { PBPEventHandle(C(21), {0xA004, 1, f.away(0), 4096}); },
       "PBPPost018 {T1} 1 17 {a0}", true},
      {"LineChange", [](PbpEvents& f) { PBPEventHandle(C(21), {0xA002, 0, f.home(0), 4096}); }, "PBPPost018 {T0} 1 5 -1", true},
      {"StickPlay", [](PbpEvents& f) { PBPEventHandle(C(22), {f.home(0), 0, 0xB002, 4097}); },
       "PBPPost019 -1 {h0} 2 16 -1 {T0}", true},
      {"StickPlayNobody", [](PbpEvents&) { PBPEventHandle(C(22), {0, 1, 0xB001, 4096}); }, "PBPPost019 -1 -1 1 8 -1 {T1}", true},
      {"StickAgainst", [](PbpEvents& f) { PBPEventHandle(C(23), {f.home(0), 1, 0xB004, 4096}); },
       "PBPPost019 {h0} -1 1 4 {T1} -1", true},
      {"TimeLeft", [](PbpEvents&) { PBPEventHandle(C(26), {3, 120, 4096}); }, "PBPPost022 1 1 1", true},
      {"TimeLeftPlayer", [](PbpEvents& f) { PBPEventHandle(C(27), {f.home(0), 0, 59, 4096}); }, "PBPPost023 1 2 {T0} {h0}", true},
      {"TeamSituation", [](PbpEvents&) { PBPEventHandle(C(28), {1, 2, 4096}); }, "PBPPost024 {T1} {T0} 1 1 0", true},
      {"CrowdA", [](PbpEvents&) { PBPEventHandle(C(29), {}); }, "PBPPost025 1 2", false},
      {"CrowdB", [](PbpEvents&) { PBPEventHandle(C(30), {}); }, "PBPPost025 2 2", false},
      {"Intermission", [](PbpEvents&) { PBPEventHandle(C(31), {0xC001, 4096}); }, "PBPPost026 1 1 {T0} {T1} 4", false},
      {"GameEnd", [](PbpEvents&) { PBPEventHandle(C(31), {0xC002, 4097}); }, "PBPPost026 2 2 {T0} {T1} 4", false},
      {"PlayerWithCode", [](PbpEvents& f) { PBPEventHandle(C(32), {f.home(0), 0xD003, 4097}); }, "PBPPost027 2 4 {h0}", false},
      {"PlayerWithOtherCode", [](PbpEvents& f) { PBPEventHandle(C(32), {f.home(0), 0xD009, 4096}); }, "PBPPost027 1 8 {h0}", false},
      {"PlayerAndTeam", [](PbpEvents& f) { PBPEventHandle(C(34), {f.home(0), 1, 0, 4096}); }, "PBPPost029 1 {h0} {T1}", false},
      {"TwoPlayers", [](PbpEvents& f) { PBPEventHandle(C(39), {f.home(0), f.away(18)}); }, "PBPPost032 -1 {h0} {a18}", false},
      {"PlayerNoPlayCode", [](PbpEvents& f) { PBPEventHandle(C(40), {f.home(0)}); }, "PBPPost033 2 {h0}", false},
      {"FirstPeriodStart", [](PbpEvents&) { PBPEventHandle(C(41), {1}); }, "PBPPost034 {T0} {T1} 7", false},
      {"SecondPeriodStart", [](PbpEvents&) { PBPEventHandle(C(41), {2}); }, "PBPPost035 2 1 {T0}", false},
      {"ThirdPeriodStart", [](PbpEvents&) { PBPEventHandle(C(41), {3}); }, "PBPPost035 4 1 {T0}", false},
      {"OvertimeStart", [](PbpEvents&) { PBPEventHandle(C(41), {4}); }, "PBPPost035 8 1 {T0}", false},
      {"FirstPeriodEnd", [](PbpEvents&) { PBPEventHandle(C(42), {1}); }, "PBPPost036 1", false},
      {"ThirdPeriodEnd", [](PbpEvents&) { PBPEventHandle(C(42), {3}); }, "PBPPost036 4", false},
      {"TeamCall", [](PbpEvents&) { PBPEventHandle(C(43), {1, 1, 0, 4098}); }, "PBPPost038 2 {T1}", false},
      {"Stoppage", [](PbpEvents&) { PBPEventHandle(C(45), {}); }, "PBPPost039", false},
      {"PlayerWithFlag", [](PbpEvents& f) { PBPEventHandle(C(46), {f.home(18), 1, 4096}); }, "PBPPost040 1 {h18} 1", false},
      {"PlayerWithoutFlag", [](PbpEvents& f) { PBPEventHandle(C(46), {f.home(18), 0, 4098}); }, "PBPPost040 4 {h18} 2", false},
      {"GoalCall", [](PbpEvents& f) { PBPEventHandle(C(53), {f.home(7)}); }, "PBPPost064 {h7} 1", false},
      {"Code0", [](PbpEvents& f) { PBPEventHandle(C(0), {f.home(7)}); }, "", false},
      {"Code10", [](PbpEvents& f) { PBPEventHandle(C(10), {f.home(7), 0, 4096}); }, "", false},
      {"Code44", [](PbpEvents& f) { PBPEventHandle(C(44), {f.home(7), 0, 4096}); }, "", false},
      {"Code47", [](PbpEvents& f) { PBPEventHandle(C(47), {f.home(7), 0, 4096}); }, "", false},
      {"Code52", [](PbpEvents& f) { PBPEventHandle(C(52), {f.home(7), 0, 4096}); }, "", false},
      {"Code54", [](PbpEvents& f) { PBPEventHandle(C(54), {f.home(7), 0, 4096}); }, "", false},
      {"NotACode", [](PbpEvents& f) { PBPEventHandle(53, {f.home(7)}); }, "", false},
  };
  // The whole table runs twice, in live play and with play stopped. Only rows marked gated fall
  // silent the second time; goals, calls and period changes are still posted.
  for (const bool isdead : {false, true}) {
    for (const CodeCase& c : cases) {
      // The memory must be cleared per row, since the time bands, the last passer and a running
      // sequence would otherwise change what later rows post.
      PBPEventReset();
      matchstate.playflags = isdead ? kPlayStopped : 0;
      // Throws away anything logged so far, so the lines read after the report are its own.
      posts();
      c.report(*this);
      const std::vector<std::string> got = posts();
      const std::string want = c.want[0] && !(isdead && c.gated) ? expand(c.want) : "";
      EXPECT_EQ(got.empty() ? std::string() : got[0], want) << c.name << (isdead ? " (dead)" : "");
      // No report may post twice. The comparison above looks at the first line only and would miss
      // a second one.
      EXPECT_LE(got.size(), 1u) << c.name;
      // Holds for each row, even those that post nothing and the one whose number is not a code.
      EXPECT_EQ(PBPEventState().started, 1) << c.name;
    }
  }
}

TEST_F(PbpEvents, EveryCallStoresItsCodeAndStartsTheWord) {
  EXPECT_EQ(PBPEventState().started, 0);
  EXPECT_EQ(PBPEventState().lastcode, -1);
  PBPEventHandle(C(47), {});
  EXPECT_EQ(PBPEventState().started, 1);
  // The code is stored as a signed number, so with its top bit set it is negative. The -1 after a
  // reset cannot be mistaken for one. Code 47 posts nothing but is remembered all the same.
  EXPECT_EQ(PBPEventState().lastcode, static_cast<int32_t>(C(47)));
  PBPEventHandle(C(45), {});
  EXPECT_EQ(PBPEventState().lastcode, static_cast<int32_t>(C(45)));
}

TEST_F(PbpEvents, NothingIsPostedWithoutAnOpenDriverOrWhenDisabled) {
  // Loaded and enabled, but the sound driver is closed in this fixture.
  PBPEvent(C(45), {});
  EXPECT_TRUE(posts().empty());
  // PBPEvent is the entry that asks whether commentary may run, while PBPEventHandle does its work
  // in any case. Tests that call the handler therefore need neither an open driver nor enabled
  // commentary.
  PBPDisable();
  PBPEventHandle(C(45), {});  // the handling itself does not ask
  EXPECT_EQ(posts().size(), 1u);
  PBPEvent(C(45), {});
  EXPECT_TRUE(posts().empty());
  // The report is still logged as such.
  PBPEvent(C(45), {});
  // The posts() call above emptied the log, so this one line comes from the last report alone: it
  // was logged but posted nothing.
  EXPECT_EQ(commentarycalls(), (std::vector<std::string>{"PBPEvent 45"}));
}

TEST_F(PbpEvents, TheReportsLogLine) {
  // A 16-bit value is passed by pointer next to a 32-bit one to show that the log reads each with
  // its own width, giving @-7 here.
  int16_t half = -7;
  PBPEvent(C(4), {1, home(0), &xslot, &half, 0, static_cast<const db::DressedPlayer*>(nullptr)});
  // A player is logged by the low 12 bits of his record's first word, and a null player as rec-.
  const uint32_t code0 = home(0)->word0 & 0xFFF;
  EXPECT_EQ(commentarycalls().back(),
            "PBPEvent 4 1 rec" + std::to_string(code0) + " @0 @-7 0 rec-");
}

struct OddCase {
  int32_t attackers, defenders, want;
};
TEST_F(PbpEvents, OddManPairs) {
  // Only five pairs have a value: 3 on 1, 2 on 1, 1 on 1, 3 on 0 and 2 on 0, as the bits 1 to 16.
  // Any other pair, such as 3 on 2, posts nothing.
  const std::vector<OddCase> table = {{3, 1, 1}, {2, 1, 2}, {1, 1, 4}, {3, 0, 8}, {2, 0, 16},
                                      {1, 0, 0}, {3, 2, 0}, {4, 1, 0}, {-1, 1, 0}, {2, 2, 0}};
  for (const OddCase& c : table) {
    PBPEventHandle(C(19), {c.attackers, c.defenders, 4096});
    const std::vector<std::string> got = posts();
    if (c.want == 0) {
      EXPECT_TRUE(got.empty()) << c.attackers << "," << c.defenders;
    } else {
      EXPECT_EQ(got, (std::vector<std::string>{"PBPPost016 1 " + std::to_string(c.want)}));
    }
  }
}

TEST_F(PbpEvents, ScoreStatesFromTheTeamsGoals) {
  // The third number is the state expected from the goals: 1 with the home side ahead, 2 with the
  // away side ahead, 4 when level.
  const std::vector<std::array<int16_t, 3>> table = {{0, 0, 4}, {2, 1, 1}, {1, 3, 2}, {5, 5, 4}};
  for (const auto& [homegoals, awaygoals, want] : table) {
    stats->teams[0].goalsfor = homegoals;
    stats->teams[1].goalsfor = awaygoals;
    PBPEventHandle(C(31), {0xC002, 4096});
    EXPECT_EQ(posts(), (std::vector<std::string>{expand("PBPPost026 1 2 {T0} {T1} " + std::to_string(want))}));
  }
  // Without statistics the score counts as level, so 4 is posted and the null pointer is not
  // followed.
  gamestats = nullptr;
  PBPEventHandle(C(31), {0xC001, 4096});
  EXPECT_EQ(posts(), (std::vector<std::string>{expand("PBPPost026 1 1 {T0} {T1} 4")}));
}

TEST_F(PbpEvents, TheTeamSituationReadsPenaltiesOfTheSideFromTheLog) {
  GameEventLog& log = stats->eventlog;
  // The log holds a goal by side 1 and a penalty of side 0. The last number posted is therefore 0
  // for side 1, whose only entry is not a penalty, and 1 for side 0.
  log.count = 2;
  log.events[0].kind = kEventGoal;
  log.events[0].who.side = 1;
  log.events[1].kind = kEventPenalty;
  log.events[1].who.side = 0;
  PBPEventHandle(C(28), {1, 1, 4096});
  PBPEventHandle(C(28), {0, 1, 4096});
  EXPECT_EQ(posts(), (std::vector<std::string>{expand("PBPPost024 {T1} {T0} 1 1 0"), expand("PBPPost024 {T0} {T1} 1 1 1")}));
  // A damaged count reads no further than the log holds.
  log.count = 30000;
  PBPEventHandle(C(28), {0, 4096});
  // A negative count reads as an empty log, so the penalty disappears and the last number falls to
  // 0.
  log.count = -5;
  PBPEventHandle(C(28), {0, 4096});
  EXPECT_EQ(posts(), (std::vector<std::string>{expand("PBPPost024 {T0} {T1} 1 1 1"), expand("PBPPost024 {T0} {T1} 1 1 0")}));
}

struct IcingCase {
  const char* name;
  int32_t language, a, b;
  const char* want;
};
// The player goes into one of two places, depending on whether the two sides are equal and on the
// language. English puts him first when they are equal and German when they differ; the place not
// used is -1. The last number is 0 for equal sides and 1 for different ones.
TEST_F(PbpEvents, IcingPerLanguage) {
  const std::vector<IcingCase> table = {
      {"EnglishSame", 0, 1, 1, "PBPPost028 2 1 1 {h0} -1 0"},
      {"EnglishOther", 0, 0, 1, "PBPPost028 2 1 0 -1 {h0} 1"},
      {"GermanSame", 2, 1, 1, "PBPPost028 2 -1 1 -1 {h0} 0"},
      {"GermanOther", 2, 0, 1, "PBPPost028 2 1 -1 {h0} -1 1"},
  };
  for (const IcingCase& c : table) {
    gSettings.language = c.language;
    PBPEventHandle(C(33), {home(0), c.a, c.b, 4097});
    EXPECT_EQ(posts(), (std::vector<std::string>{expand(c.want)})) << c.name;
  }
}

TEST_F(PbpEvents, TimeBandsArePostedOnceEach) {
  // The rows run in order on one memory, so a 0 can mean two things. 121 and 60 lie in no band,
  // while 116 is in the band that 120 has just posted and must not repeat it. Reaching 59, 30, 20
  // and 10 opens the bands 2, 4, 8 and 16.
  const std::vector<std::pair<int32_t, int32_t>> table = {
      {121, 0}, {120, 1}, {116, 0}, {115, 0}, {60, 0},  {59, 2}, {46, 0}, {45, 0}, {31, 0},
      {30, 4},  {29, 0},  {28, 0},  {21, 0},  {20, 8},  {19, 0}, {11, 0}, {10, 16}, {9, 0}, {0, 0}};
  for (const auto& [seconds, want] : table) {
    PBPEventHandle(C(26), {1, seconds, 4096});
    const std::vector<std::string> got = posts();
    if (want == 0) {
      EXPECT_TRUE(got.empty()) << seconds;
    } else {
      EXPECT_EQ(got, (std::vector<std::string>{"PBPPost022 1 " + std::to_string(want) + " 2"})) << seconds;
    }
  }
  // A band again after another was posted; a dead call does not remember.
  PBPEventReset();
  // The first call comes while play is stopped and must not mark its band as posted, or the call
  // at 117 would stay silent.
  matchstate.playflags = kPlayStopped;
  PBPEventHandle(C(26), {3, 118, 4096});
  matchstate.playflags = 0;
  PBPEventHandle(C(26), {3, 117, 4096});
  PBPEventHandle(C(26), {3, 55, 4096});
  // Only the last band posted is remembered, so after band 2 at 55 seconds the first band may be
  // posted again.
  PBPEventHandle(C(26), {3, 119, 4096});
  EXPECT_EQ(posts(), (std::vector<std::string>{"PBPPost022 1 1 1", "PBPPost022 1 2 1", "PBPPost022 1 1 1"}));
}

TEST_F(PbpEvents, TimeLeftWithAPlayerRepeatsForAnotherPlayerOrBand) {
  PBPEventHandle(C(27), {home(0), 0, 118, 4096});
  PBPEventHandle(C(27), {home(0), 0, 117, 4096});  // same player, same band
  PBPEventHandle(C(27), {home(1), 0, 117, 4096});  // another player
  PBPEventHandle(C(27), {home(1), 0, 50, 4096});   // another band
  PBPEventHandle(C(27), {home(1), 0, 70, 4096});   // no band
  EXPECT_EQ(posts(), (std::vector<std::string>{expand("PBPPost023 1 1 {T0} {h0}"), expand("PBPPost023 1 1 {T0} {h1}"),
                                               expand("PBPPost023 1 2 {T0} {h1}")}));
  // Player and band are remembered as one number, name * 8 + band, so a change of either makes it
  // differ. The call at 70 seconds is in no band and leaves the number as it was.
  const int32_t name = PBPPlayerSpeechId(home(1));
  EXPECT_EQ(PBPEventState().playerband, name * 8 + 2);
}

// Code 35 starts the sequence and posts step 1, codes 36 and 37 post steps 2 and 4 with the same
// players, and code 38 ends it. All of them rely on what the start stored.
TEST_F(PbpEvents, TheSequenceRunsFromStartToEnd) {
  // Steps and end without a start post nothing.
  PBPEventHandle(C(36), {});
  PBPEventHandle(C(37), {});
  PBPEventHandle(C(38), {});
  EXPECT_TRUE(posts().empty());
  PBPEventHandle(C(35), {home(3), away(18), 0, 4098});
  // The second start changes neither players nor sides, but its play code is still taken. That is
  // why the next steps post 1 and not the 4 of the first start.
  PBPEventHandle(C(35), {home(4), 0, 1, 4096});  // ignored while one runs
  PBPEventHandle(C(36), {});
  PBPEventHandle(C(37), {});
  PBPEventHandle(C(38), {});
  // The sequence is already over, so this second end posts nothing.
  PBPEventHandle(C(38), {});
  // The ignored start still read its play code: K is 1 from there on.
  EXPECT_EQ(posts(), (std::vector<std::string>{
                         expand("PBPPost030 4 {T0} {T1} {h3} {a18} 1"), expand("PBPPost030 1 {T0} {T1} {h3} {a18} 2"),
                         expand("PBPPost030 1 {T0} {T1} {h3} {a18} 4"), expand("PBPPost031 {T0} 1")}));
  // A start without a second player, then a new K from another report.
  PBPEventHandle(C(35), {away(5), 0, 1, 4096});
  // An unrelated report in the middle changes the remembered play code to 2, and the end of the
  // sequence then posts that value.
  PBPEventHandle(C(18), {4097});
  PBPEventHandle(C(38), {});
  EXPECT_EQ(posts(), (std::vector<std::string>{expand("PBPPost030 1 {T1} {T0} {a5} -1 1"), "PBPPost015 2",
                                               expand("PBPPost031 {T1} 2")}));
}

// Without the reset the second start would be ignored as one already running, and the band at 119
// seconds would count as posted. Two posts show that both were forgotten.
TEST_F(PbpEvents, ARunningSequenceAndTheBandsDoNotOutliveTheMatch) {
  PBPEventHandle(C(35), {home(3), 0, 0, 4098});
  PBPEventHandle(C(26), {3, 119, 4096});
  posts();
  // The next match's commentary start resets the memory.
  PBPEventReset();
  PBPEventHandle(C(35), {home(3), 0, 0, 4098});
  PBPEventHandle(C(26), {3, 119, 4096});
  EXPECT_EQ(posts().size(), 2u);
}

std::vector<std::string> tokens(const std::string& line) {
  // Splits at white space. Entry 0 is the post's name, so entry 1 is its first value.
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string t; in >> t;) out.push_back(t);
  return out;
}

TEST_F(PbpEvents, APassBackToTheLastPasserMayBecomeAPlainPass) {
  // A long pass (distance class 4) back to the last passer within 150 ticks
  // is, half the time, taken as code 256: pass code, direction and distance 1.
  int32_t far = 4000;
  std::map<std::string, int> distance;
  // The first pass at tick 1000 sets the deadline to 1000 + 150 = 1150. The return pass is tried
  // one tick before it and exactly on it.
  for (const uint32_t t : {1149u, 1150u}) {
    // Forty rounds per time, since the change to a plain pass is drawn. Each round starts from a
    // fresh memory so that the first pass sets the passer again.
    for (int i = 0; i < 40; ++i) {
      PBPEventReset();
      timerticks.store(1000);
      PBPEventHandle(C(1), {1, home(0), &x0, &z0, home(1), &x0, &z0, 8193, 0x2004, 4096});
      EXPECT_EQ(PBPEventState().lastpasser, PBPPlayerSpeechId(home(0)));
      EXPECT_EQ(PBPEventState().passdeadline, 1150u);
      timerticks.store(t);
      PBPEventHandle(C(1), {1, home(1), &x0, &z0, home(0), &x0, &far, 8192, 0x2004, 4096});
      const std::vector<std::string> got = posts();
      ASSERT_EQ(got.size(), 2u);
      const std::vector<std::string> v = tokens(got[1]);
      ASSERT_EQ(v.size(), 10u);
      // Counts by time and posted distance. A class is posted with bit 0 set, so class 4 shows as
      // 5 and class 1 as 1; the key 1149:1 therefore counts the passes that became plain.
      ++distance[std::to_string(t) + ":" + v[7]];
      if (v[7] == "1") {
        // A pass taken as plain changes completely, so the pass code and the direction must be 1
        // along with the distance.
        EXPECT_EQ(v[4], "1");
        EXPECT_EQ(v[5], "1");
      }
    }
  }
  EXPECT_GT(distance["1149:1"], 0);
  EXPECT_GT(distance["1149:5"], 0);
  EXPECT_EQ(distance["1150:1"], 0) << "the deadline has passed";
  EXPECT_EQ(distance["1150:5"], 40);
}

TEST_F(PbpEvents, AShortPassNearTheCentreHasNoLocation) {
  // Distance class 2 with the puck within 3552 of centre: location 0; the
  // receiver's centre circle otherwise.
  int32_t rx = 0, rz = 600;
  // The limit is the same on both sides of centre and does not include 3552 itself. The pass is
  // 600 units long, below 1200, so it is class 2 and is posted as 3.
  for (const auto& [puckz, want] : std::vector<std::pair<float, std::string>>{{3551.0f, "0"}, {-3551.0f, "0"}, {3552.0f, "2"}}) {
    gameobjects[kPuck].z = puckz;
    PBPEventReset();
    PBPEventHandle(C(1), {1, home(0), &x0, &z0, home(1), &rx, &rz, 8192, 0, 4096});
    const std::vector<std::string> got = posts();
    ASSERT_EQ(got.size(), 1u);
    const std::vector<std::string> v = tokens(got[0]);
    EXPECT_EQ(v[7], "3") << got[0];
    EXPECT_EQ(v[8], want) << puckz;
  }
}

TEST_F(PbpEvents, TheCarrierIsReportedAfter140TicksAnd768Units) {
  // Start at the centre band (1), then up the ice into the far end.
  const auto track = [&](const db::DressedPlayer* p, int32_t xf, int32_t zf, uint32_t t) {
    // The table is written in the rink frame, and the tracker takes rink points, so the frame is
    // undone here.
    return PBPTrackCarrier(1, p, xf - 2040, 4800 - zf, t);
  };
  EXPECT_FALSE(track(home(0), 2040, 3650, 0).reported);
  // Moved 3650 - 2881 = 769 units, which is enough, but the time must be more than 140 ticks. The
  // next call has the time but exactly 768 units, which is not enough either.
  EXPECT_FALSE(track(home(0), 2040, 2881, 140).reported) << "140 ticks are not enough";
  EXPECT_FALSE(track(home(0), 2040, 2882, 141).reported) << "768 units are not enough";
  // Both limits are now passed. This works only because calls that report nothing leave the
  // starting point and time alone; had they moved it, the distance here would be one unit.
  const PbpCarrierReport r = track(home(0), 2040, 2881, 141);
  ASSERT_TRUE(r.reported);
  EXPECT_EQ(r.previous, kPbpCentreBand);
  EXPECT_EQ(r.location, kPbpMovedIn) << "nearer the far goal than before";
  EXPECT_EQ(r.direction, 8);
  EXPECT_EQ(r.value16, 16);
  EXPECT_EQ(r.repeat, 0);
  // Another player takes over: tracked, nothing reported.
  EXPECT_FALSE(track(home(1), 600, 3000, 200).reported);
  // Across and away from the goal: the far end as such, direction 4.
  const PbpCarrierReport across = track(home(1), 2600, 3380, 400);
  ASSERT_TRUE(across.reported);
  EXPECT_EQ(across.previous, kPbpFarCircle);
  EXPECT_EQ(across.location, kPbpFarEnd);
  EXPECT_EQ(across.direction, 4);
  // Back toward his own end: direction 2; his fourth change sets the repeat flag.
  const PbpCarrierReport back = track(home(1), 2040, 4800, 600);
  ASSERT_TRUE(back.reported);
  EXPECT_EQ(back.direction, 2);
  EXPECT_EQ(back.location, kPbpCentreCircle);
  EXPECT_EQ(back.repeat, 0);
  const PbpCarrierReport third = track(home(1), 600, 3000, 800);
  ASSERT_TRUE(third.reported);
  EXPECT_EQ(third.repeat, 0);
  // The count belongs to the present carrier: his first three changes leave the flag at 0 and the
  // fourth sets it. The change reported for the first player does not count.
  const PbpCarrierReport fourth = track(home(1), 2040, 4800, 1000);
  ASSERT_TRUE(fourth.reported);
  EXPECT_EQ(fourth.repeat, 1);
  EXPECT_EQ(PBPEventState().carriercount, 4);
}

TEST_F(PbpEvents, TheCarrierCodePostsOnlyReportedChanges) {
  // Frame positions 3650 and 2881 turned back into rink z, the same move that the tracker test
  // reports.
  int32_t x = 0, z = 4800 - 3650;
  PBPEventHandle(C(5), {1, home(0), &x, &z, 4096});
  z = 4800 - 2881;
  // The first report only set the starting point at tick 1000. At 141 ticks and 769 units the
  // second one posts, with its own play code 4097 as the leading 2.
  timerticks.store(1000 + 141);
  PBPEventHandle(C(5), {1, home(0), &x, &z, 4097});
  EXPECT_EQ(posts(), (std::vector<std::string>{expand("PBPPost002 2 8 16 1 1048576 {h0}")}));
}

TEST_F(PbpEvents, PlayersAreNamedFromTheLineUpsOnly) {
  // A record copied elsewhere names the same player (by name code).
  db::DressedPlayer copy = *away(3);
  EXPECT_EQ(PBPPlayerSpeechId(&copy), PBPPlayerSpeechId(away(3)));
  // An empty record, a stranger, and no player: nobody.
  db::DressedPlayer empty{};
  EXPECT_EQ(PBPPlayerSpeechId(&empty), -1);
  db::DressedPlayer stranger{};
  // A well-formed record whose name code is in neither line-up. It must give -1 and not some
  // neighbour's name.
  stranger.word0 = 0xFFFu << 12 | 5;
  EXPECT_EQ(PBPPlayerSpeechId(&stranger), -1);
  EXPECT_EQ(PBPPlayerSpeechId(nullptr), -1);
  // An emptied line-up slot is matched by no empty record.
  game->game.side[1].player[10] = db::DressedPlayer{};
  // The slot and the record are now both all zero and would compare equal, so an empty record has
  // to be refused before any search.
  EXPECT_EQ(PBPPlayerSpeechId(&empty), -1);
  // Sides out of range name no team.
  PBPEventHandle(C(9), {home(0), 2, 4096});
  // A side below 0 must be caught just like one above 1, since the side would otherwise index
  // outside the two teams.
  PBPEventHandle(C(9), {home(0), -1, 4096});
  EXPECT_EQ(posts(), (std::vector<std::string>{expand("PBPPost006 1 {h0} -1"), expand("PBPPost006 1 {h0} -1")}));
}

TEST_F(PbpEvents, TheFirstPeriodNamesNoHomeTeamBeyondTheLeague) {
  game->game.side[0].team = 26;
  // Period 0 is taken as the first period too and posts the same event as period 1. The home team
  // is -1, while the away team is still named.
  PBPEventHandle(C(41), {0});
  EXPECT_EQ(posts(), (std::vector<std::string>{expand("PBPPost034 -1 {T1} 7")}));
  // The value 7 that goes with this event stays behind as the remembered play code.
  EXPECT_EQ(PBPEventState().k, 7);
}

TEST_F(PbpEvents, FaceoffsAndScramblesDrawTheirOrder) {
  std::set<std::string> faceoffs, scrambles;
  // A hundred rounds, so that every drawn form turns up and the sets can be compared as a whole. A
  // missing form fails just like an extra one.
  for (int i = 0; i < 100; ++i) {
    PBPEventHandle(C(24), {home(0), away(0), 1, 4096});
    PBPEventHandle(C(25), {0, home(0), away(0), 0, 4096});
    PBPEventHandle(C(25), {1, away(2), home(2), 1, 4096});
    const std::vector<std::string> got = posts();
    ASSERT_EQ(got.size(), 3u);
    faceoffs.insert(got[0]);
    scrambles.insert(got[1]);
    // With these arguments nothing is drawn: each round must name away player 2 and end in 12.
    EXPECT_EQ(got[2], expand("PBPPost020 {T1} 1 {a2} 12"));
  }
  // Two independent draws, which player comes first and whether the second number is 1 or 2, give
  // four lines. The scramble draws between the sides, and team, player and last number change
  // together.
  EXPECT_EQ(faceoffs, (std::set<std::string>{expand("PBPPost021 1 1 {h0} {a0} 2 -1"), expand("PBPPost021 1 2 {h0} {a0} 2 -1"),
                                             expand("PBPPost021 1 1 {a0} {h0} 2 -1"), expand("PBPPost021 1 2 {a0} {h0} 2 -1")}));
  EXPECT_EQ(scrambles, (std::set<std::string>{expand("PBPPost020 {T0} 1 {h0} 9"), expand("PBPPost020 {T1} 1 {a0} 10")}));
}

}  // namespace

namespace {

// What the sample at an offset of the English set's audio file says, with
// its reading ("" when none starts there).
std::string said(uint32_t offset) {
  // An offset matches only where a sample starts, so a ring write into the middle of one gives an
  // empty text and would show in the golden log.
  for (const mkdata::CommentarySample& s : englishset().samples)
    if (s.offset == offset) return s.text + "/" + std::to_string(s.reading);
  return "";
}

// A scripted stretch of play through the reports, the queue and the speech
// library with the placeholder voice: the commentary log (each ring write
// with the text it says) and the transcript of the phrases said.
TEST_F(PbpEvents, AScriptedSequenceGivesAStableLogAndTranscript) {
  int32_t cx = 0, cz = 0, sx = 0, sz = 2800, fx = 0, fz = 4800 - 3650, gx = 0, gz = 4800 - 2881;
  // Times are ticks from the start and must be in rising order. The loop below waits for the exact
  // time of the next entry, so one out of order would block all that follow.
  const std::vector<std::pair<int32_t, std::function<void()>>> script = {
      {0, [&] { PBPEventHandle(C(41), {0}); }},
      {200, [&] { PBPEventHandle(C(24), {home(0), away(0), 1, 4096}); }},
      {260, [&] { PBPEventHandle(C(1), {1, home(0), &cx, &cz, home(3), &cx, &sz, 8192, 0x2004, 4096}); }},
      {300, [&] { PBPEventHandle(C(2), {1, home(0), &cx, &cz, home(3), &cx, &sz, 8192, 0x2004, 4096}); }},
      {330, [&] { PBPEventHandle(C(5), {1, home(3), &fx, &fz, 4096}); }},
      {480, [&] { PBPEventHandle(C(5), {1, home(3), &gx, &gz, 4097}); }},
      {500, [&] { PBPEventHandle(C(4), {1, home(3), &sx, &sz, 0x3002, 0x3003, 4097}); }},
      {520, [&] { PBPEventHandle(C(6), {away(18), 0x4001, 4097}); }},
      {700, [&] { PBPEventHandle(C(8), {home(4), away(5), &cx, &cz, 0x6004, 4098}); }},
      {900, [&] { PBPEventHandle(C(35), {away(5), home(18), 1, 4096}); }},
      {1000, [&] { PBPEventHandle(C(36), {}); }},
      {1100, [&] { PBPEventHandle(C(37), {}); }},
      {1200, [&] { PBPEventHandle(C(38), {}); }},
      {1400, [&] { PBPEventHandle(C(7), {home(3), 0x5001, 4098}); }},
      {1410, [&] { PBPEventHandle(C(53), {home(3)}); }},
      {1800, [&] { PBPEventHandle(C(26), {3, 59, 4096}); }},
      {2000, [&] { PBPEventHandle(C(33), {home(2), 0, 1, 4096}); }},
      {2300, [&] { PBPEventHandle(C(31), {0xC002, 4097}); }},
  };
  size_t next = 0;
  // The last report comes at 2300, which leaves 600 ticks for the queue to be worked off.
  for (int32_t t = 0; t < 2900; ++t) {
    timerticks.store(5000 + t);
    while (next < script.size() && script[next].first == t) script[next++].second();
    // The CD manager's service when the stream has taken the ring.
    if (t % 10 == 0 && PBPRingFree() == kPbpRingEntries - 1) pbpservice();
    // Runs every tick after the reports of that tick, so a phrase can start on the tick that
    // posted it.
    PBPServiceQueue();
  }
  std::string log, transcript, words;
  for (const std::string& c : commentarycalls()) {
    // The number after these 11 characters is the sample's offset, which is turned into the words
    // spoken so that the golden log can be read.
    if (c.rfind("ring write ", 0) == 0) {
      const std::string text = said(static_cast<uint32_t>(std::stoul(c.substr(11))));
      log += c + " " + text + "\n";
      // Collects the words without the reading after the slash. They belong to the next say line,
      // which ends the phrase and empties the collection.
      words += (words.empty() ? "" : " ") + text.substr(0, text.rfind('/'));
      continue;
    }
    log += c + "\n";
    if (c.rfind("say ", 0) == 0) {
      // A transcript line is the number of the event said, followed by its words.
      transcript += c.substr(4, c.find(' ', 4) - 4) + ": " + words + "\n";
      words.clear();
    }
  }
  const std::string got = log + "transcript:\n" + transcript;
  // Rewrite with: ZEBOR_UPDATE_GOLDEN=1 ./test_sound --gtest_filter='PbpEvents.AScriptedSequenceGivesAStableLogAndTranscript'
  const std::filesystem::path golden = std::filesystem::path(ZEBOR_SOURCE_DIR) / "tests/sound/golden/pbpevents-english.log";
  // When asked to update, the new log is written and closed before the comparison reads it, so
  // that run passes on this check. The checks after it do not depend on the golden file.
  if (std::getenv("ZEBOR_UPDATE_GOLDEN") != nullptr) std::ofstream(golden, std::ios::binary) << got;
  EXPECT_EQ(got, readtext(golden));
  // The goal and the save are said; the goal names its scorer.
  const std::string scorer = league().players.at(static_cast<int32_t>((home(3)->word0 >> 12) & 0xFFF));
  // Takes what follows the last space. For a name without a space the search result plus one is 0,
  // so the whole name is used.
  const std::string surname = scorer.substr(scorer.rfind(' ') + 1);
  // The leading line break ties the number to the start of a line, so 14 cannot pass for 4. It
  // also means the phrase cannot be the very first one said.
  EXPECT_NE(transcript.find("\n4: "), std::string::npos) << transcript;
  EXPECT_NE(transcript.find(surname), std::string::npos) << transcript;
  EXPECT_NE(transcript.find("\n3: "), std::string::npos) << transcript;
}

}  // namespace
