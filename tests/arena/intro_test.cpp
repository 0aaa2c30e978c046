// The intro on the stepped clock: the crossfade's pixels and steps, the
// page sequence of a run without a user, Escape after the logo movie, a
// scripted attract loop, and the demo match's set-up and clean-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "frontend/frontend.h"
#include "frontend/matchup.h"
#include "graphics/blit.h"
#include "graphics/golden_image.h"
#include "graphics/primitives.h"
#include "graphics/shapes.h"
#include "match/keypoll.h"
#include "match/objects.h"
#include "match/playgame.h"
#include "mkdata/league_writer.h"
#include "movie_fixture.h"
#include "platform/files.h"
#include "shell/dbfile.h"
#include "shell/gamemain.h"
#include "shell/rfload.h"

namespace movietest {
namespace {

constexpr int32_t kKeyEscape = 27;

// ---- the crossfade's arithmetic -----------------------------------------------------

struct MixCase {
  const char* name;
  uint32_t to, from;
  int32_t step;
  bool fifteen;
  uint32_t want;
};

// White is 0xFFFF per pixel; a half of it masked is 0x7BEF, a quarter
// 0x39E7, an eighth 0x18E3, a sixteenth 0x0861, so step 1 of white over
// white sums 15/16 + 1/16 = 0x7BEF + 0x39E7 + 0x18E3 + 0x0861 + 0x0861.
constexpr MixCase kMix[] = {
    {"WhiteOverWhiteStep0", 0xFFFFFFFF, 0xFFFFFFFF, 0, false, 0xFFFFFFFF},
    {"WhiteOverWhiteStep1", 0xFFFFFFFF, 0xFFFFFFFF, 1, false, 0xDF7BDF7B},
    {"WhiteOverWhiteStep8", 0xFFFFFFFF, 0xFFFFFFFF, 8, false, 0xF7DEF7DE},
    {"WhiteOverWhiteStep16", 0xFFFFFFFF, 0xFFFFFFFF, 16, false, 0xFFFFFFFF},
    {"BlackToWhiteStep0", 0xFFFFFFFF, 0, 0, false, 0},
    {"BlackToWhiteStep1", 0xFFFFFFFF, 0, 1, false, 0x08610861},
    {"BlackToWhiteStep8", 0xFFFFFFFF, 0, 8, false, 0x7BEF7BEF},
    {"BlackToWhiteStep16", 0xFFFFFFFF, 0, 16, false, 0xFFFFFFFF},
    {"PureColoursHalfway", 0xF800001F, 0x07E0F800, 8, false, 0x7BE0780F},
    {"FifteenBitWhiteStep0", 0xFFFFFFFF, 0xFFFFFFFF, 0, true, 0x7FFF7FFF},
    {"FifteenBitBlackToWhiteStep8", 0xFFFFFFFF, 0, 8, true, 0x3DEF3DEF},
    {"FifteenBitPureColoursHalfway", 0xF800001F, 0x07E0F800, 8, true, 0x3DE03C0F},
};

class FadeMix : public ::testing::TestWithParam<MixCase> {};

TEST_P(FadeMix, MixesAPixelPair) {
  const MixCase& c = GetParam();
  EXPECT_EQ(FADEMixPair(c.to, c.from, c.step, c.fifteen), c.want);
}

INSTANTIATE_TEST_SUITE_P(Pairs, FadeMix, ::testing::ValuesIn(kMix),
                         [](const ::testing::TestParamInfo<MixCase>& i) { return std::string(i.param.name); });

// ---- the screen -----------------------------------------------------------------------

WIND* filledpage(uint16_t colour) {
  WIND* w = createwindowsimple(640, 480, 16, MEM_VMM);
  EXPECT_EQ(setwindow(w), 1);
  clearwindow(colour);
  releasewindow();
  return w;
}

uint16_t frontpixel(int32_t x, int32_t y) {
  const plat::PresentedFrame f = plat::display_presented();
  const size_t at = static_cast<size_t>(y) * static_cast<size_t>(f.pitch) + static_cast<size_t>(x) * 2;
  return static_cast<uint16_t>(f.pixels[at] | f.pixels[at + 1] << 8);
}

// The presented screen as the golden image (drawn into a memory window).
void expectscreengolden(const plat::PresentedFrame& f, const std::string& name) {
  WIND* w = createwindowsimple(640, 480, 16, MEM_VMM);
  ASSERT_EQ(setwindow(w), 1);
  for (int32_t y = 0; y < 480; ++y) {
    std::memcpy(currentwindow.pixelbase + currentwindow.rowtable[y],
                f.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(f.pitch), 1280);
  }
  gfxtest::expectgolden(name, "arena");
  releasewindow();
  freewindow(w);
}

class Crossfade : public MovieTest {};

TEST_F(Crossfade, SeventeenStepsOneTickApartEndingExactlyOnTheTarget) {
  WIND* from = filledpage(0x0000);
  WIND* to = filledpage(0xFFFF);
  WIND* scratch = filledpage(0x1234);
  const int32_t t = timerticks.load();
  const uint32_t before = script().lastcount;
  script().captureticks = {t + 9};  // the screen after step 8
  FADECrossfade(to, from, scratch);
  notepresented();
  ASSERT_EQ(script().presented.size(), 17u);
  EXPECT_EQ(script().presented.back().frame, before + 17);
  EXPECT_EQ(gaps(), std::vector<int32_t>(16, 1));
  EXPECT_EQ(script().presented.front().tick, t);
  EXPECT_EQ(frontpixel(0, 0), 0xFFFF);
  EXPECT_EQ(frontpixel(639, 479), 0xFFFF);
  ASSERT_EQ(script().captured.count(t + 9), 1u);
  const plat::PresentedFrame& step8 = script().captured[t + 9];
  EXPECT_EQ(step8.pixels[0] | step8.pixels[1] << 8, 0x7BEF);
  freewindow(from);
  freewindow(to);
  freewindow(scratch);
}

TEST_F(Crossfade, Step8BetweenTheLegalPageAndThePanelsMatchesItsImage) {
  // The two pictures the intro fades between, drawn from the data set.
  WIND* from = filledpage(0);
  WIND* to = filledpage(0);
  auto* pictures = static_cast<uint8_t*>(RFLoadById0(151, MEM_VMM));
  auto* panels = static_cast<uint8_t*>(RFLoadById0(150, MEM_VMM));
  ASSERT_NE(pictures, nullptr);
  ASSERT_NE(panels, nullptr);
  ASSERT_EQ(setwindow(from), 1);
  blitshape(findshape(pictures, "IN01"), 197, 30);
  ASSERT_EQ(setwindow(to), 1);
  for (uint32_t i = 0; i < 3; ++i) blitshape(getshape(panels, i), 213 * static_cast<int32_t>(i), 0);
  releasewindow();
  const int32_t t = timerticks.load();
  script().captureticks = {t + 9};
  FADECrossfade(to, from, nullptr);
  ASSERT_EQ(script().captured.count(t + 9), 1u);
  expectscreengolden(script().captured[t + 9], "intro_crossfade_step8.tga");
  freeblock(pictures);
  freeblock(panels);
  freewindow(from);
  freewindow(to);
}

struct RefusedCase {
  const char* name;
  int32_t width, height, depth;
};

class CrossfadeRefused : public MovieTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(CrossfadeRefused, ShowsTheTargetAtOnce) {
  const RefusedCase& c = GetParam();
  WIND* odd = createwindowsimple(c.width, c.height, c.depth, MEM_VMM);
  ASSERT_NE(odd, nullptr);
  WIND* to = filledpage(0xFFFF);
  const uint32_t before = plat::display_presented().count;
  const int32_t t = timerticks.load();
  // A page of another size or depth as either end: no fade (no time
  // passes), the target is on the screen.
  EXPECT_EQ(FADECrossfade(to, odd, nullptr), 0);
  EXPECT_EQ(timerticks.load(), t);
  EXPECT_GT(plat::display_presented().count, before);
  EXPECT_EQ(frontpixel(320, 240), 0xFFFF);
  EXPECT_EQ(FADECrossfade(odd, to, nullptr), 0);
  EXPECT_EQ(timerticks.load(), t);
  freewindow(odd);
  freewindow(to);
}

INSTANTIATE_TEST_SUITE_P(Pages, CrossfadeRefused,
                         ::testing::Values(RefusedCase{"Narrower", 320, 480, 16}, RefusedCase{"Shorter", 640, 240, 16},
                                           RefusedCase{"EightBit", 640, 480, 8},
                                           RefusedCase{"ThirtyTwoBit", 640, 480, 32}),
                         [](const ::testing::TestParamInfo<RefusedCase>& i) { return std::string(i.param.name); });

// ---- the intro ----------------------------------------------------------------------------

struct IntroScript {
  bool present = false;  // what userpresent answers
  int32_t demos = 0;
  int32_t demoresult = 0;
  std::vector<std::string> calls;
};
IntroScript& intro() {
  static IntroScript s;
  return s;
}

IntroServices recordingintro() {
  IntroServices s = INTRealServices();
  s.AUDInit = [](int32_t request) {
    intro().calls.push_back("AUDInit " + std::to_string(request));
    return 0;
  };
  s.AUDShutdown = [] { intro().calls.push_back("AUDShutdown"); };
  s.AUDStreamInit = [] {
    intro().calls.push_back("AUDStreamInit volume " + std::to_string(gSettings.music_volume));
    return -1;  // the streamer cannot start
  };
  s.AUDStreamPlay = [](int32_t row, int32_t) {
    intro().calls.push_back("AUDStreamPlay " + std::to_string(row));
    return 0;
  };
  s.AUDStreamStop = [] {
    intro().calls.push_back("AUDStreamStop");
    return 0;
  };
  s.AUDStreamIsPlaying = [] { return 0; };
  s.INTDemoMatch = [] {
    ++intro().demos;
    intro().calls.push_back("INTDemoMatch");
    return intro().demoresult;
  };
  s.userpresent = [] { return intro().present; };
  return s;
}

class Intro : public MovieTest {
 protected:
  void SetUp() override {
    MovieTest::SetUp();
    intro() = IntroScript{};
    INTSetServices(recordingintro());
    savednosound_ = nosoundflag;
    nosoundflag = 1;
  }
  void TearDown() override {
    nosoundflag = savednosound_;
    // A demo's match-up picture lives in this case's memory: freed before
    // the memory goes (the next case's reset would free it afterwards).
    MUFreeScreen();
    MovieTest::TearDown();
  }

 private:
  int32_t savednosound_ = 0;
};

// Without a user: the legal pages, the label movie, then the music and
// panels once, and back.
TEST_F(Intro, WithoutAUserThePagesComeInTurnAndTheLoopIsLeftAtOnce) {
  const int32_t s = timerticks.load();
  script().captureticks = {s + 240, s + 720};
  INTPlayIntro();
  notepresented();
  const IntroView v = INTView();
  EXPECT_FALSE(v.skipped);
  EXPECT_TRUE(v.played);
  EXPECT_EQ(v.loops, 0);
  EXPECT_EQ(intro().demos, 0);
  EXPECT_TRUE(intro().calls.empty()) << "no sound";
  std::vector<int32_t> ticks;
  for (const PresentedAt& p : script().presented) ticks.push_back(tickdiff(p.tick, s));
  // Page A at once, the fade to page B after 4 seconds, the fade to black
  // 4 seconds after that, then the label movie's 30 frames and the fade to
  // the panels.
  ASSERT_GE(ticks.size(), 1u + 17 + 17 + 30 + 17);
  EXPECT_EQ(ticks[0], 0);
  for (int32_t i = 0; i < 17; ++i) EXPECT_EQ(ticks[static_cast<size_t>(1 + i)], 480 + i) << i;
  for (int32_t i = 0; i < 17; ++i) EXPECT_EQ(ticks[static_cast<size_t>(18 + i)], 977 + i) << i;
  for (int32_t i = 0; i < 30; ++i) EXPECT_EQ(ticks[static_cast<size_t>(35 + i)], 994 + 8 * i) << i;
  const size_t fade = 65;
  ASSERT_EQ(ticks.size(), fade + 17);
  // The movie's end is seen a tick after its last frame; a second later the
  // fade to the panels starts.
  EXPECT_EQ(ticks[fade], 994 + 8 * 29 + 1 + 120);
  // The panels stay 8 seconds.
  EXPECT_GE(tickdiff(timerticks.load(), s), ticks.back() + 960);
  ASSERT_EQ(script().captured.count(s + 240), 1u);
  expectscreengolden(script().captured[s + 240], "intro_legal_page1.tga");
  ASSERT_EQ(script().captured.count(s + 720), 1u);
  expectscreengolden(script().captured[s + 720], "intro_legal_page2.tga");
  expectscreengolden(plat::display_presented(), "intro_panels.tga");
}

// Escape in the second after the label movie: the loop never starts, yet
// the logo music and the panels come once. "Music Volume" is raised for the
// streamer's start only, and put back although the streamer cannot start.
TEST_F(Intro, EscapeAfterTheLabelMovieSkipsTheLoopButNotTheMusicAndPanels) {
  nosoundflag = 0;
  gSettings.music_volume = 70;
  intro().present = true;
  const int32_t s = timerticks.load();
  // The label movie's last frame comes at s + 994 + 232 and its end a tick
  // later; the wait after it runs a second.
  script().keys = {{s + 1260, kKeyEscape}};
  INTPlayIntro();
  const IntroView v = INTView();
  EXPECT_TRUE(v.skipped);
  EXPECT_TRUE(v.played);
  EXPECT_EQ(v.loops, 0);
  EXPECT_EQ(intro().demos, 0);
  EXPECT_EQ(intro().calls, (std::vector<std::string>{"AUDInit 6", "AUDStreamStop", "AUDStreamInit volume 100",
                                                     "AUDStreamStop", "AUDShutdown"}));
  EXPECT_EQ(gSettings.music_volume, 70);
  expectscreengolden(plat::display_presented(), "intro_panels.tga");
}

// A scripted user watches one whole pass of the loop and leaves with Escape
// during the surround logo movie.
TEST_F(Intro, AScriptedUserSeesOnePassAndLeavesDuringTheSurroundMovie) {
  intro().present = true;
  const int32_t s = timerticks.load();
  // The loop starts at s + 1347: the intro movie to s + 1580, a second, the
  // fade, 5 and 1 seconds, the demo (no time here), then the surround movie
  // from s + 2437, whose second frame at s + 2445 sees the key.
  script().keys = {{s + 2440, kKeyEscape}};
  INTPlayIntro();
  const IntroView v = INTView();
  EXPECT_TRUE(v.skipped);
  EXPECT_TRUE(v.played);
  EXPECT_EQ(v.loops, 1);
  EXPECT_EQ(intro().demos, 1);
  EXPECT_EQ(MOVView().framesshown, 2) << "the surround movie was cut short";
}

TEST_F(Intro, ADemoStoppedWithEscapeEndsTheLoop) {
  intro().present = true;
  intro().demoresult = 1;
  INTPlayIntro();
  EXPECT_TRUE(INTView().skipped);
  EXPECT_EQ(INTView().loops, 1);
  EXPECT_EQ(intro().demos, 1);
}

TEST_F(Intro, HeadlessWithoutAScriptThereIsNobodyToLeaveTheLoop) {
  EXPECT_FALSE(INTRealServices().userpresent());
}

// ---- the demo match ----------------------------------------------------------------------

struct DemoSeen {
  int32_t plays = 0;
  int32_t home = -1, away = -1;
  bool anyuser = false;
  uint32_t rules = 0;
  int32_t mode = -1, camera = -1, playmode = -1;
  bool running = false;
  bool escape = false;  // Escape during the match
  std::vector<std::string> calls;
};
DemoSeen& demo() {
  static DemoSeen d;
  return d;
}

int32_t escapekey() { return kKeyEscape; }

IntroServices recordingdemo() {
  IntroServices s = recordingintro();
  s.PGPrepareGame = [] { demo().calls.push_back("PGPrepareGame"); };
  s.PGPlayGame = [] {
    DemoSeen& d = demo();
    d.calls.push_back("PGPlayGame");
    ++d.plays;
    const db::ConstructedGame& g = pggame->game;
    d.home = g.homeTeam;
    d.away = g.awayTeam;
    for (const auto& side : g.users) {
      for (int16_t u : side) d.anyuser = d.anyuser || u != 0;
    }
    for (int16_t slot : matchstate.ctrlslotstate) d.anyuser = d.anyuser || slot != 0;
    d.rules = g.rules;
    d.mode = gSettings.current_mode;
    d.camera = gSettings.camera;
    d.playmode = PGGameMode();
    d.running = INTDemoRunning();
    if (d.escape) {
      // The match's key poll sees Escape.
      setkeyreader(escapekey);
      CTRLPollKeys();
      setkeyreader(scriptedkey);
    }
    return 1;
  };
  s.CFGSave = [] {
    demo().calls.push_back("CFGSave mode " + std::to_string(gSettings.current_mode) + " camera " +
                           std::to_string(gSettings.camera));
  };
  s.setmode = [](int32_t w, int32_t h, int32_t bits) {
    demo().calls.push_back("setmode " + std::to_string(w) + " " + std::to_string(h) + " " + std::to_string(bits));
    return 1;
  };
  return s;
}

struct DemoCase {
  const char* name;
  bool escape;
  int32_t result;
};

class DemoMatch : public Intro, public ::testing::WithParamInterface<DemoCase> {};

TEST_P(DemoMatch, TwoClubsNobodyAtTheControlsAndTheSettingsPutBack) {
  const DemoCase& c = GetParam();
  demo() = DemoSeen{};
  demo().escape = c.escape;
  INTSetServices(recordingdemo());
  gSettings.current_mode = 0;
  gSettings.camera = 2;
  playsettings.currentmode = 0;
  playsettings.camera = 2;
  std::srand(7);
  EXPECT_EQ(INTDemoMatch(), c.result);
  const DemoSeen& d = demo();
  ASSERT_EQ(d.plays, 1);
  EXPECT_NE(d.home, d.away);
  EXPECT_LT(d.home, 26);
  EXPECT_LT(d.away, 26);
  EXPECT_FALSE(d.anyuser);
  EXPECT_EQ(d.rules & 0x7FFFFFFFu, kDemoRules);
  EXPECT_EQ(d.mode, 1);
  EXPECT_EQ(d.camera, 5);
  EXPECT_EQ(d.playmode, kModeDemo);
  EXPECT_TRUE(d.running);
  EXPECT_FALSE(INTDemoRunning());
  EXPECT_EQ(gSettings.current_mode, 0);
  EXPECT_EQ(gSettings.camera, 2);
  EXPECT_EQ(playsettings.currentmode, 0);
  EXPECT_EQ(d.calls, (std::vector<std::string>{"PGPrepareGame", "PGPlayGame", "setmode 640 480 16",
                                               "CFGSave mode 0 camera 2"}));
  // The two clubs' match-up picture was shown before the match, with the
  // intro counter set so that no announcer holds the demo back.
  EXPECT_EQ(FEIntroDone, 1);
  EXPECT_EQ(MUIsShown(), 1);
  MUFreeScreen();
}

INSTANTIATE_TEST_SUITE_P(Ends, DemoMatch,
                         ::testing::Values(DemoCase{"EscapeStopsIt", true, 1}, DemoCase{"PlayedToItsEnd", false, 0}),
                         [](const ::testing::TestParamInfo<DemoCase>& i) { return std::string(i.param.name); });

TEST_F(Intro, DemoTeamsAreAlwaysTwoDifferentClubs) {
  INTSetServices(recordingdemo());
  std::vector<std::pair<int32_t, int32_t>> pairs;
  for (unsigned seed = 1; seed <= 6; ++seed) {
    demo() = DemoSeen{};
    std::srand(seed);
    INTDemoMatch();
    ASSERT_EQ(demo().plays, 1);
    EXPECT_NE(demo().home, demo().away);
    EXPECT_LT(demo().home, 26);
    EXPECT_LT(demo().away, 26);
    pairs.emplace_back(demo().home, demo().away);
  }
  std::sort(pairs.begin(), pairs.end());
  EXPECT_GT(std::unique(pairs.begin(), pairs.end()) - pairs.begin(), 1) << "the draw varies";
}

// The demo draws among the clubs the team chunk holds: with one club there
// is no demo (the settings are still put back and saved), with two it is
// always those two.
struct ClubsCase {
  const char* name;
  uint32_t clubs;
  bool plays;
};

class DemoClubs : public Intro, public ::testing::WithParamInterface<ClubsCase> {};

TEST_P(DemoClubs, TheDrawStaysAmongTheClubsThereAre) {
  const ClubsCase& c = GetParam();
  ASSERT_EQ(DB_init(), DB_OK);
  int file = -1;
  ASSERT_NE(DB_findChunk(db::kChunkTeamRecords, &file), nullptr);
  std::string host;
  ASSERT_TRUE(plat::translate_path(DB_fileName(file), host));
  const std::filesystem::path path = host;
  // The file is shared by the program's other tests: put back whatever happens.
  struct Restore {
    std::filesystem::path path;
    std::vector<char> bytes;
    ~Restore() {
      std::ofstream(path, std::ios::binary | std::ios::trunc)
          .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
  };
  std::ifstream in(path, std::ios::binary);
  const Restore kept{path, std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())};
  in.close();
  ASSERT_FALSE(kept.bytes.empty());
  uint32_t size = 0, count = 0;
  void* teams = DB_readChunk(db::kChunkTeamRecords, &size, &count);
  ASSERT_NE(teams, nullptr);
  const uint32_t record = db::kRecordSize[db::kChunkTeamRecords];
  ASSERT_EQ(DB_writeChunk(db::kChunkTeamRecords, teams, record * c.clubs, c.clubs), DB_OK);
  DB_freeBlock(&teams);
  ASSERT_EQ(DB_chunkRecordCount(db::kChunkTeamRecords), static_cast<int32_t>(c.clubs));
  DB_shutdown();

  INTSetServices(recordingdemo());
  gSettings.current_mode = 0;
  gSettings.camera = 2;
  for (unsigned seed = 1; seed <= 4; ++seed) {
    demo() = DemoSeen{};
    std::srand(seed);
    EXPECT_EQ(INTDemoMatch(), 0);
    if (c.plays) {
      ASSERT_EQ(demo().plays, 1);
      EXPECT_EQ(std::minmax(demo().home, demo().away), std::minmax(0, 1)) << "seed " << seed;
      EXPECT_EQ(demo().calls.front(), "PGPrepareGame");
    } else {
      EXPECT_EQ(demo().plays, 0);
      EXPECT_EQ(demo().calls, (std::vector<std::string>{"setmode 640 480 16", "CFGSave mode 0 camera 2"}));
    }
    EXPECT_EQ(gSettings.current_mode, 0);
    EXPECT_EQ(gSettings.camera, 2);
  }
  MUFreeScreen();
}

INSTANTIATE_TEST_SUITE_P(Counts, DemoClubs,
                         ::testing::Values(ClubsCase{"NoClubs", 0, false}, ClubsCase{"OneClub", 1, false},
                                           ClubsCase{"TwoClubs", 2, true}),
                         [](const ::testing::TestParamInfo<ClubsCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace movietest
