// A seeded match on screen: zebor-match run on the small data set installed
// into a scratch home (teams 0 and 1 of its league, the home team's arena),
// its frames written from every camera shot at a tick of the opening
// line-up and a tick of open play, and read back as 8-bit images.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cmn/archive.h"
#include "cmn/packed.h"
#include "fixtures/shared_data.h"
#include "fixtures/temp_dir.h"
#include "test_paths.h"

namespace matchframes {

namespace fs = std::filesystem;

// The seeded match of the golden frames and the ticks they are taken at:
// tick 150 the players stand on their blue lines for the opening line-up,
// tick 1500 is open play after the first face-off.
inline constexpr uint32_t kSeed = 51;
inline constexpr uint32_t kLineupTick = 150;
inline constexpr uint32_t kPlayTick = 1500;

// The lead of the files zebor-match writes for a game tick.
inline std::string tickname(uint32_t tick) {
  char lead[16];
  std::snprintf(lead, sizeof lead, "tick%06u", static_cast<unsigned>(tick));
  return lead;
}

// A frame's file lead, "tickTTTTTT-SHOT".
inline std::string framelead(uint32_t tick, const std::string& shot) { return tickname(tick) + "-" + shot; }

// What zebor-match says a frame shows (the LEAD.txt beside it): the score,
// period and arena, the sides' flags and jersey colours, the goal lamps and
// the timer tick, and the players' screen boxes. Fields the file lacks keep
// their defaults.
struct Facts {
  struct Box {
    int32_t model = -1, side = -1, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  };
  int32_t score[2] = {-1, -1};
  int32_t arena = -1;
  int32_t period = -1;                  // 0-based
  int32_t flag[2] = {-1, -1};           // the sides' team values for the roof's flags
  bool flagloaded[2] = {false, false};  // the flag picture of that value loaded
  uint32_t jersey[2] = {};
  int32_t timer = -1;
  int32_t lamp[2] = {-1, -1};  // per end: 1 lit, 0 out
  int32_t litside = -1, littick = -1;
  std::vector<Box> boxes;
};

// The facts of a frame's text, line by line by the line's first word.
inline Facts parsefacts(const std::string& text) {
  Facts f;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word == "score") {
      in >> f.score[0] >> f.score[1];
    } else if (word == "arena") {
      in >> f.arena;
    } else if (word == "period") {
      in >> f.period;
    } else if (word == "timer") {
      in >> f.timer;
    } else if (word == "flag") {
      int32_t side = -1, value = -1;
      std::string state;
      in >> side >> value >> state;
      if (side >= 0 && side < 2) {
        f.flag[side] = value;
        f.flagloaded[side] = state == "loaded";
      }
    } else if (word == "uniform") {
      int32_t side = -1;
      std::string jersey, trim;
      in >> side >> jersey >> trim;
      if (side >= 0 && side < 2 && !jersey.empty())
        f.jersey[side] = static_cast<uint32_t>(std::stoul(jersey, nullptr, 16));
    } else if (word == "goallamp") {
      int32_t end = -1;
      std::string state;
      in >> end >> state;
      if (end == 0 || end == 1) f.lamp[end] = state == "lit" ? 1 : 0;
    } else if (word == "lamplit") {
      std::string sideword, tickword;
      in >> sideword >> f.litside >> tickword >> f.littick;
    } else if (word == "model") {
      Facts::Box b;
      std::string sideword, boxword;
      if (in >> b.model >> sideword >> b.side >> boxword >> b.x0 >> b.y0 >> b.x1 >> b.y1) f.boxes.push_back(b);
    }
  }
  return f;
}

inline Facts readfacts(const std::filesystem::path& file) { return parsefacts(testutil::read_text(file)); }

// An 8-bit colour-mapped image (24-bit map entries) as zebor-match writes it,
// rows from the top.
struct Image {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> palette;  // 256 x RGB; entries the file lacks stay black
  std::vector<uint8_t> pixels;   // palette indices
  uint32_t rgb(int32_t x, int32_t y) const {
    const uint8_t* c = &palette[3u * pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]];
    return static_cast<uint32_t>(c[0]) << 16 | static_cast<uint32_t>(c[1]) << 8 | c[2];
  }
  uint8_t at(int32_t x, int32_t y) const {
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
};

// False for anything but an uncompressed colour-mapped 8-bit image whose
// map and pixels the bytes hold whole.
inline bool readimage(const std::vector<uint8_t>& f, Image& out) {
  if (f.size() < 18 || f[1] != 1 || f[2] != 1 || f[16] != 8 || f[7] != 24) return false;
  const size_t first = f[3] | (f[4] << 8), maplength = f[5] | (f[6] << 8);
  const int32_t width = f[12] | (f[13] << 8), height = f[14] | (f[15] << 8);
  const bool topdown = (f[17] & 0x20) != 0;
  const size_t map = 18 + f[0], start = map + 3 * maplength;
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (first + maplength > 256 || f.size() < start + count || width <= 0 || height <= 0) return false;
  out.width = width;
  out.height = height;
  out.palette.assign(768, 0);
  for (size_t i = 0; i < maplength; ++i) {
    const uint8_t* bgr = f.data() + map + 3 * i;
    out.palette[3 * (first + i)] = bgr[2];
    out.palette[3 * (first + i) + 1] = bgr[1];
    out.palette[3 * (first + i) + 2] = bgr[0];
  }
  out.pixels.resize(count);
  for (int32_t y = 0; y < height; ++y) {
    const int32_t row = topdown ? y : height - 1 - y;
    std::copy_n(f.data() + start + static_cast<size_t>(row) * static_cast<size_t>(width), width,
                out.pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(y) * static_cast<size_t>(width)));
  }
  return true;
}

// The small data set installed into a scratch home, with its own settings
// file; zebor-match run there.
class Installed {
 public:
  Installed() {
    const fs::path& data = testutil::shared_data_set("mkdata-small", "--small");
    settings_ = "ZEBOR_SETTINGS='" + (tmp_.path() / "settings.reg").string() + "' ZEBOR_PLATFORM=headless ";
    const std::string cmd = settings_ + "'" ZEBOR_BINARY_DIR "/zebor-mkdata' --install '" + data.string() + "' '" +
                            home().string() + "' >/dev/null 2>&1";
    installed_ = std::system(cmd.c_str()) == 0;
  }
  bool installed() const { return installed_; }
  fs::path home() const { return tmp_.path() / "home"; }
  const fs::path& dir() const { return tmp_.path(); }
  // zebor-match --data HOME ARGS, its result in OUT and OUT.err in the
  // scratch directory; the exit code (-1 when it did not exit).
  int match(const std::string& args, const std::string& out) const {
    const std::string cmd = "cd '" + tmp_.path().string() + "' && " + settings_ + "'" ZEBOR_BINARY_DIR
                            "/zebor-match' --data '" + home().string() + "' " + args + " > '" + out + "' 2> '" +
                            out + ".err'";
    const int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  std::string text(const std::string& name) const { return testutil::read_text(tmp_.path() / name); }

 private:
  testutil::TempDir tmp_;
  std::string settings_;
  bool installed_ = false;
};

// The small data set's archive of that name (anywhere in the set), whole.
inline std::vector<uint8_t> datasetarchive(const char* name) {
  const fs::path& data = testutil::shared_data_set("mkdata-small", "--small");
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(data))
    if (e.is_regular_file() && e.path().filename() == name) return testutil::read_bytes(e.path());
  return {};
}

// An entry of an archive image, unpacked when it is packed; empty when the
// archive lacks it or it does not unpack.
inline std::vector<uint8_t> archiveentry(const std::vector<uint8_t>& archive, const char* name) {
  uint32_t offset = 0, size = 0;
  if (locatebigentrya(archive, name, -1, &offset, &size, 0) == nullptr || size == 0 ||
      static_cast<uint64_t>(offset) + size > archive.size())
    return {};
  std::vector<uint8_t> bytes(archive.begin() + offset, archive.begin() + offset + size);
  const int32_t unpacked = packedsize(bytes);
  if (unpacked <= 0) return bytes;
  std::vector<uint8_t> out(static_cast<size_t>(unpacked));
  return unpack(bytes, out) == unpacked ? out : std::vector<uint8_t>{};
}

// A suite of tests over one zebor-match run in a scratch home, made by the
// suite's SetUpTestSuite (startrun) and shared by its tests; a test fails at
// its set-up when the run did not succeed. Each suite has its own run.
template <typename Suite>
class MatchRunTest : public ::testing::Test {
 protected:
  // zebor-match ARGS, its output in OUT (and OUT.err).
  static void startrun(const std::string& args, const std::string& out) {
    run_ = new Installed;
    out_ = out;
    ASSERT_TRUE(run_->installed());
    code_ = run_->match(args, out);
  }
  static void TearDownTestSuite() {
    delete run_;
    run_ = nullptr;
    code_ = -1;
  }
  void SetUp() override {
    ASSERT_NE(run_, nullptr);
    ASSERT_EQ(code_, 0) << run_->text(out_ + ".err");
  }
  static inline Installed* run_ = nullptr;
  static inline int code_ = -1;
  static inline std::string out_;
};

}  // namespace matchframes
