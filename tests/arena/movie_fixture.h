// Shared set-up of the movie player and intro tests: the headless display
// at 640 x 480 x 16 with the window thread, the tick timer on the stepped
// clock, a data set with the league databases, the fonts, the intro pictures and the generated
// movies (written once per test program), and scripted keys and mouse
// buttons by timer tick through the key reader and the mouse poll hook.
//
// The key reader also watches the presented frames: each time it is asked
// for a key and the display has presented a new frame, the frame's number
// and the tick are noted, so a test sees when every frame reached the
// screen.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "arena/intro.h"
#include "arena/movie.h"
#include "cmn/archive.h"
#include "cmn/cpu.h"
#include "cmn/files.h"
#include "cmn/keyboard.h"
#include "cmn/memory.h"
#include "cmn/mouse.h"
#include "cmn/threads.h"
#include "cmn/timer.h"
#include "cmn/window.h"
#include "fixtures/temp_dir.h"
#include "frontend/frontend.h"
#include "frontend/frontend_testseam.h"
#include "graphics/display.h"
#include "graphics/palette.h"
#include "graphics/rowpool.h"
#include "graphics/windows.h"
#include "gui/guimgr.h"
#include "mkdata/font_writer.h"
#include "mkdata/intro_writer.h"
#include "mkdata/league_writer.h"
#include "mkdata/movie_writer.h"
#include "mkdata/writers.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/files.h"
#include "shell/config.h"
#include "shell/resfile.h"

namespace movietest {

inline const mkdata::MkContext& moviecontext() {
  static testutil::TempDir dir;
  static const mkdata::MkContext ctx = mkdata::mk_context(dir.path() / "data");
  return ctx;
}

// The data set: tree, league databases, fonts, intro pictures, movies and every other row.
inline const std::filesystem::path& moviedata() {
  static bool written = false;
  const mkdata::MkContext& ctx = moviecontext();
  if (!written) {
    EXPECT_TRUE(mkdata::write_tree(ctx));
    EXPECT_TRUE(mkdata::write_league(ctx));
    EXPECT_TRUE(mkdata::write_fonts(ctx));
    EXPECT_TRUE(mkdata::write_intro(ctx));
    EXPECT_TRUE(mkdata::write_movies(ctx));
    EXPECT_TRUE(mkdata::write_rows(ctx));
    written = true;
  }
  return ctx.out;
}

// Where a row's plain file lies in the data set.
inline std::filesystem::path rowpath(int32_t row) {
  const FileEntry& f = kRFFiles[static_cast<size_t>(row)];
  return mkdata::mk_dir_path(moviecontext(), f.location) / f.name;
}

inline void writerow(int32_t row, const std::vector<uint8_t>& bytes) {
  std::ofstream out(rowpath(row), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// ---- building movie files ---------------------------------------------------------

inline void put16(std::vector<uint8_t>& f, size_t at, uint32_t v) {
  f[at] = static_cast<uint8_t>(v);
  f[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void put32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) f[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A chunk: tag (4 characters), size as given (or the true size when -1),
// payload.
inline void chunk(std::vector<uint8_t>& f, const char tag[4], const std::vector<uint8_t>& payload,
                  int64_t size = -1) {
  const size_t at = f.size();
  f.resize(at + 8);
  for (size_t i = 0; i < 4; ++i) f[at + i] = static_cast<uint8_t>(tag[i]);
  put32(f, at + 4, static_cast<uint32_t>(size < 0 ? static_cast<int64_t>(8 + payload.size()) : size));
  f.insert(f.end(), payload.begin(), payload.end());
}

// A video chunk's payload (after the 8 header bytes) for a frame of the
// stated size holding the bit stream.
inline std::vector<uint8_t> videopayload(int32_t width, int32_t height, const std::vector<uint8_t>& bits,
                                         int32_t quant = mkdata::kMovieQuant) {
  // The payload starts at chunk offset 8: width at 12, height at 14, the
  // quantiser at 20, the bit stream at 24.
  std::vector<uint8_t> p(16, 0);
  put16(p, 4, static_cast<uint32_t>(width));
  put16(p, 6, static_cast<uint32_t>(height));
  put16(p, 12, static_cast<uint32_t>(quant));
  p.insert(p.end(), bits.begin(), bits.end());
  return p;
}

// A plain picture for frame n: a colour that changes with n, a bar that
// moves.
inline mkdata::MovieImage testframe(int32_t width, int32_t height, int32_t n) {
  mkdata::MovieImage im;
  im.width = width;
  im.height = height;
  im.rgb.assign(static_cast<size_t>(width * height), 0x204060u + static_cast<uint32_t>(n) * 0x0A0000u);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < 16 && x + 8 * n < width; ++x) {
      im.rgb[static_cast<size_t>(y * width + x + 8 * n)] = 0xF0F0F0;
    }
  }
  return im;
}

// A movie of frames test frames; with sound, one "SCDl" chunk before each
// video chunk.
inline std::vector<uint8_t> testmovie(int32_t width, int32_t height, int32_t frames, bool sound = false) {
  std::vector<uint8_t> f;
  for (int32_t n = 0; n < frames; ++n) {
    if (sound) chunk(f, "SCDl", std::vector<uint8_t>(64, 0));
    chunk(f, "mTCD", videopayload(width, height, mkdata::encode_movie_frame(testframe(width, height, n), 4)));
  }
  chunk(f, "SCEl", {});
  return f;
}

// ---- scripted input -----------------------------------------------------------------

struct PresentedAt {
  uint32_t frame;
  int32_t tick;
};

struct Script {
  std::vector<std::pair<int32_t, int32_t>> keys;  // (tick, key), in order
  int32_t mousefrom = -1, mouseto = -1;           // ticks a button is held
  std::vector<PresentedAt> presented;
  uint32_t lastcount = 0;
  // The screen as the timer's callback finds it at these ticks.
  std::vector<int32_t> captureticks;
  std::map<int32_t, plat::PresentedFrame> captured;
  int32_t keyreads = 0;
};
inline Script& script() {
  static Script s;
  return s;
}

// Notes a newly presented frame at tick. The timer's tick callback notes
// the frames presented during the tick before it; a test notes the last
// ones itself when the play returns (notepresented()).
inline void notepresentedat(int32_t tick) {
  const uint32_t count = plat::display_presented().count;
  Script& s = script();
  if (count != s.lastcount) {
    s.lastcount = count;
    s.presented.push_back(PresentedAt{count, tick});
  }
}
inline void notepresented() { notepresentedat(timerticks.load()); }
inline void ontick() {
  const int32_t now = timerticks.load();
  notepresentedat(now - 1);
  Script& s = script();
  for (int32_t t : s.captureticks) {
    if (t == now) s.captured[t] = plat::display_presented();
  }
}

inline int32_t scriptedkey() {
  Script& s = script();
  ++s.keyreads;
  if (!s.keys.empty() && tickdiff(timerticks.load(), s.keys.front().first) >= 0) {
    const int32_t key = s.keys.front().second;
    s.keys.erase(s.keys.begin());
    return key;
  }
  return 0;
}

inline int32_t scriptedmouse() {
  const Script& s = script();
  const int32_t now = timerticks.load();
  return s.mousefrom >= 0 && tickdiff(now, s.mousefrom) >= 0 && tickdiff(s.mouseto, now) > 0 ? 1 : 0;
}

// ---- recorded services ------------------------------------------------------------

// A sound track whose played blocks follow a table by tick, and the music
// streamer's calls.
struct SoundScript {
  int32_t primed = 0;  // what sndstreamstart answers
  int32_t primeticks = 0;  // the ticks it takes
  std::vector<std::pair<int32_t, int32_t>> played;  // (tick, blocks played from then on)
  int32_t finishat = -1;  // the tick from which the voice has finished; -1 never
  bool musicplaying = false;
  std::vector<std::string> calls;
};
inline SoundScript& sound() {
  static SoundScript s;
  return s;
}

inline MovieServices recordingservices() {
  MovieServices s;
  s.sndstreamstart = [](CdStream*, int32_t prime, int32_t maxupdates, int32_t, int32_t) {
    sound().calls.push_back("sndstreamstart " + std::to_string(prime) + " " + std::to_string(maxupdates));
    for (int32_t i = 0; i < sound().primeticks; ++i) timeridle();
    return sound().primed;
  };
  s.sndstreamset = [](int32_t pan, int32_t volume) {
    sound().calls.push_back("sndstreamset " + std::to_string(pan) + " " + std::to_string(volume));
    return 7;
  };
  s.sndstreamstatus = []() {
    int32_t blocks = -14;
    for (const auto& [tick, n] : sound().played) {
      if (tickdiff(timerticks.load(), tick) >= 0) blocks = n;
    }
    return blocks;
  };
  s.sndfxdone = [](int32_t) {
    const int32_t at = sound().finishat;
    return at >= 0 && tickdiff(timerticks.load(), at) >= 0 ? 1 : 0;
  };
  s.sndstreamdetach = []() { sound().calls.push_back("sndstreamdetach"); };
  s.AUDStreamIsPlaying = []() { return sound().musicplaying ? 1 : 0; };
  s.AUDStreamSetVolume = [](int32_t percent, int32_t time) {
    sound().calls.push_back("AUDStreamSetVolume " + std::to_string(percent) + " +" +
                            std::to_string(tickdiff(time, timerticks.load())));
    return 0;
  };
  s.AUDStreamStop = []() {
    sound().calls.push_back("AUDStreamStop");
    sound().musicplaying = false;
    return 0;
  };
  s.AUDStreamShutdown = []() { sound().calls.push_back("AUDStreamShutdown"); };
  s.AUDStreamInit = []() {
    sound().calls.push_back("AUDStreamInit");
    return 0;
  };
  s.FEPlayMusic = [](int32_t result) { sound().calls.push_back("FEPlayMusic " + std::to_string(result)); };
  return s;
}

// ---- the fixture ------------------------------------------------------------------------

class MovieTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::filesystem::path& data = moviedata();
    CFGSetDefaults(gSettings);
    std::snprintf(gSettings.game_directory, sizeof gSettings.game_directory, "%s/", (data / "game").c_str());
    std::snprintf(gSettings.cd_directory, sizeof gSettings.cd_directory, "%s/", (data / "cd").c_str());
    gSettings.install_type = 1;
    for (DirEntry& d : gRFDirs) d.on_hard_disk = RFAlwaysOnHardDisk(d.index) ? 1 : 0;
    plat::files_reset();
    RFSetupRoots();
    ASSERT_GT(initmemman(700, 64 << 20, 0), 0);
    savedflags_ = memdefaultflags;
    memdefaultflags = MEM_VMM;
    resetwindows();
    resetpalette();
    ASSERT_EQ(initrow(), 1);
    plat::backend_force(plat::Backend::headless);
    plat::clock_init(plat::ClockMode::stepped);
    initthreads();
    inittimer(120);
    resetdisplay();
    displayconfig = DCFG_DEFAULT;
    plat::DisplayModeDesc mode;
    mode.width = 640;
    mode.height = 480;
    mode.bpp = 16;
    const std::vector<plat::DisplayModeDesc> modes{mode};
    plat::headless_display_modes(modes);
    ASSERT_EQ(setmode(640, 480, 16), 1);
    resetmouse();
    GUIResetManager();
    FEResetState();
    script() = Script{};
    script().lastcount = plat::display_presented().count;
    sound() = SoundScript{};
    setkeyreader(scriptedkey);
    setmousepollhook(scriptedmouse);
    addtimer(ontick);
    savedspeed_ = cpuspeed;
    cpuspeed = 200000000;
    MOVResetState();
    MOVSetServices(recordingservices());
  }
  void TearDown() override {
    MOVResetState();
    INTResetState();
    cpuspeed = savedspeed_;
    setkeyreader(nullptr);
    setmousepollhook(nullptr);
    deltimer(ontick);
    GUIResetManager();
    releasewindow();
    closemainwindow();
    resetdisplay();
    resetmouse();
    stoptimer();
    plat::clock_shutdown();
    setbigfile(nullptr);
    closefilehandles();
    resetwindows();
    resetpalette();
    memdefaultflags = savedflags_;
    restorememman();
    plat::files_reset();
    CFGSetDefaults(gSettings);
  }

  // The ticks between the presented frames noted so far.
  static std::vector<int32_t> gaps() {
    std::vector<int32_t> out;
    const auto& p = script().presented;
    for (size_t i = 1; i < p.size(); ++i) out.push_back(tickdiff(p[i].tick, p[i - 1].tick));
    return out;
  }

 private:
  uint32_t savedflags_ = 0;
  int64_t savedspeed_ = 0;
};

}  // namespace movietest
