// The generated player photos, photo frame and history file, read back
// through the game's own loaders: the archive directory, unpacking, the
// shape-file check the screens use, and the profile's history look-up.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cmn/archive.h"
#include "cmn/packed.h"
#include "fe_fixture.h"
#include "frontend/profile.h"
#include "graphics/shapes.h"
#include "mkdata/league_generator.h"
#include "mkdata/photo_writer.h"
#include "shell/resfile.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> readall(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The league the data set is generated from (built once: it is slow).
const mkdata::League& league() {
  static const mkdata::League l = [] {
    mkdata::LeagueSources sources;
    std::string error;
    EXPECT_TRUE(mkdata::readLeagueSources(mkdata::mk_content_dir(), &sources, &error)) << error;
    return mkdata::generateLeague(sources);
  }();
  return l;
}

fs::path rowpath(int32_t row) {
  const FileEntry& f = kRFFiles[static_cast<size_t>(row)];
  return mkdata::mk_dir_path(mkdata::mk_context(fetest::fedata()), f.location) / f.name;
}

// An entry of an archive file image, unpacked as the asynchronous loader
// unpacks it.
struct Block {
  std::vector<uint8_t> bytes;
  // The first shape when the bytes are a sound shape file (the check the
  // screens make through FEPhotoShape), else null.
  uint8_t* shape() {
    if (shapefilevalid(bytes.data(), static_cast<int32_t>(bytes.size())) == 0) return nullptr;
    return getshape(bytes.data(), 0);
  }
};

void unpackentry(const std::vector<uint8_t>& archive, const char* name, Block* out) {
  uint32_t offset = 0, size = 0;
  ASSERT_TRUE(bigdirectoryvalid(archive, archive.size()));
  ASSERT_NE(locatebigentrya(archive, name, 0, &offset, &size, 0), nullptr) << name;
  std::span<const uint8_t> packed(archive.data() + offset, size);
  const int32_t length = packedsize(packed);
  ASSERT_GT(length, 0) << name;
  out->bytes.resize(static_cast<size_t>(length));
  ASSERT_EQ(unpack(packed, out->bytes), length) << name;
}

TEST(PhotoData, EveryPhotoIsASoundShapeOfItsSize) {
  const std::vector<uint8_t> small = readall(rowpath(mkdata::kSmallPhotoRow));
  const std::vector<uint8_t> large = readall(rowpath(mkdata::kLargePhotoRow));
  const std::vector<int32_t> numbers = mkdata::mk_photo_numbers(league());
  // Every player's, the ten faces of created players and the silhouette;
  // photo 2000 last.
  ASSERT_EQ(numbers.size(), league().players.size() + 11u);
  EXPECT_EQ(numbers.back(), 2000);
  EXPECT_EQ(bigentrycount(small), numbers.size() + 1);  // and the frame
  EXPECT_EQ(bigentrycount(large), numbers.size());
  for (int32_t n : numbers) {
    SCOPED_TRACE(n);
    char name[16];
    for (int large_ = 0; large_ < 2; ++large_) {
      std::snprintf(name, sizeof name, large_ ? "l%03d.fsh" : "s%03d.fsh", n);
      Block b;
      unpackentry(large_ ? large : small, name, &b);
      if (HasFatalFailure()) return;
      const uint8_t* shape = b.shape();
      ASSERT_NE(shape, nullptr);
      EXPECT_EQ(shapewidth(shape), large_ ? 177 : 52);
      EXPECT_EQ(shapeheight(shape), large_ ? 220 : 54);
    }
  }
  Block frame;
  unpackentry(small, "EDITFRAM.FSH", &frame);
  ASSERT_NE(frame.shape(), nullptr);
  EXPECT_EQ(shapewidth(frame.shape()), 56);
  EXPECT_EQ(shapeheight(frame.shape()), 58);
}

TEST(PhotoData, FacesDifferAndTheSilhouetteIsGrey) {
  // Pixel (88, 40) lies on the forehead or the hair, (5, 5) on the backdrop.
  const mkdata::MkShape a = mkdata::mk_photo(3, true, 0x1B4F8C, 0xF2F2F2);
  const mkdata::MkShape b = mkdata::mk_photo(4, true, 0x1B4F8C, 0xF2F2F2);
  const mkdata::MkShape none = mkdata::mk_photo(2000, true, 0x1B4F8C, 0xF2F2F2);
  EXPECT_NE(a.rows, b.rows);
  EXPECT_EQ(a.rows, mkdata::mk_photo(3, true, 0x1B4F8C, 0xF2F2F2).rows);  // deterministic
  auto pixel = [](const mkdata::MkShape& s, int x, int y) {
    const size_t at = static_cast<size_t>(y) * static_cast<size_t>(s.width) * 2 + static_cast<size_t>(x) * 2;
    return static_cast<uint32_t>(s.rows[at] | s.rows[at + 1] << 8);
  };
  EXPECT_EQ(pixel(none, 5, 5), 0x424Au);      // the backdrop (70, 74, 86)
  EXPECT_EQ(pixel(none, 88, 110), 0x7BD0u);   // the head (120, 120, 128)
  // No pixel of a photo is the transparent black.
  for (size_t i = 0; i + 1 < a.rows.size(); i += 2) ASSERT_NE(a.rows[i] | a.rows[i + 1] << 8, 0) << i;
}

TEST(PhotoData, HistoryFileHoldsEachPlayersSeasons) {
  const std::vector<uint8_t> file = readall(rowpath(mkdata::kHistoryRow));
  mkdata::LeagueSources sources;
  std::string error;
  ASSERT_TRUE(mkdata::readLeagueSources(mkdata::mk_content_dir(), &sources, &error)) << error;
  EXPECT_EQ(file, mkdata::mk_history_file(league(), sources));
  int32_t with = 0;
  for (const mkdata::Player& p : league().players) {
    SCOPED_TRACE(p.number);
    const PROFHistory h = PROFFindHistory(file.data(), static_cast<int64_t>(file.size()), p.number);
    const bool goalie = p.pos == db::kPosGoalie;
    // Copies: the season record is packed.
    const db::GoalieStatBlock gs = p.season.goalie.season;
    const db::SkaterStatBlock ss = p.season.skater.season;
    const int games = goalie ? gs.games : ss.games;
    if (p.number >= PROF_HISTORYPLAYERS) {
      ASSERT_EQ(h.count, 0);
      continue;
    }
    if (h.count == 0) {
      ASSERT_EQ(games, 0);  // only a player with no season at all has none
      continue;
    }
    ++with;
    ASSERT_EQ(PROFPageCount(p.number, h), 4);
    // Oldest first; the last is the season the statistics hold.
    for (int32_t i = 1; i < h.count; ++i)
      ASSERT_EQ(PROFRecordField(h, i, 2), PROFRecordField(h, i - 1, 2) + 1);
    const int32_t last = h.count - 1;
    if (games == 0) continue;
    EXPECT_EQ(PROFRecordField(h, last, 2), 1996);
    EXPECT_EQ(PROFRecordField(h, last, 20), games);
    if (goalie) {
      EXPECT_EQ(PROFRecordField(h, last, 28), gs.minutes);
      EXPECT_EQ(PROFRecordField(h, last, 30), gs.goalsAgainst);
      EXPECT_EQ(PROFRecordField(h, last, 38), gs.shotsAgainst);
    } else {
      EXPECT_EQ(PROFRecordField(h, last, 22), ss.goals);
      EXPECT_EQ(PROFRecordField(h, last, 24), ss.assists);
      EXPECT_EQ(PROFRecordField(h, last, 40), ss.shots);
    }
    if (p.club >= 0 && p.club < mkdata::kClubs) {
      const std::string& team = sources.teams[static_cast<size_t>(p.club)].textName;
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.records + last * PROF_RECORDSIZE + 4)),
                team.substr(0, 15));
    }
  }
  EXPECT_GT(with, 600);
}

}  // namespace
