/*
 * Draws the menu backdrop art from arithmetic on pixel coordinates and writes it out as shape
 * files. Each drawing function wraps a per-pixel lambda, which mk_shape_rows turns into rows, so
 * the same inputs give the same picture. write_backdrops drives them: banner, panels and numbered
 * pictures go as separate files into the staging directory of the RFBIG_BACKGND archive, while the
 * team photos are packed in memory and written straight into an archive of their own. The first
 * failure ends the run and leaves earlier files in place.
 */
#include "mkdata/backdrop_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "gui/backdrop.h"
#include "mkdata/archive_writer.h"
#include "mkdata/league_sources.h"
#include "mkdata/pack.h"
#include "shell/resfile.h"

namespace mkdata {

namespace fs = std::filesystem;

namespace {

// The type must agree with what the pixel lambda returns: rgb565 words for kType16, premul words
// for kType32.
constexpr uint8_t kType16 = 0x78;
constexpr uint8_t kType32 = 0x7D;
// Index into kRFFiles; that row supplies both the directory and the file name of the photo
// archive.
constexpr int32_t kRowPhotos = 275;  // "BGPHOTO.VIV"

// Clamping comes first so that a gradient running past 0 or 255 cannot spill into a neighbouring
// channel's bits. Example: 230, 230, 230 becomes 28, 57, 28, packed as 0xE73C.
uint32_t rgb565(int32_t r, int32_t g, int32_t b) {
  r = std::clamp(r, 0, 255), g = std::clamp(g, 0, 255), b = std::clamp(b, 0, 255);
  return static_cast<uint32_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
}

// A premultiplied 0xAARRGGBB colour.
uint32_t premul(int32_t a, int32_t r, int32_t g, int32_t b) {
  // Must precede the lambda, which captures a by value. With alpha 190 a channel of 70 becomes 70
  // * 190 / 255 = 52; alpha 0 makes the whole word 0.
  a = std::clamp(a, 0, 255);
  auto m = [a](int32_t c) { return static_cast<uint32_t>(std::clamp(c, 0, 255) * a / 255); };
  return static_cast<uint32_t>(a) << 24 | m(r) << 16 | m(g) << 8 | m(b);
}

MkShape shape32(const std::string& tag, int32_t w, int32_t h, const std::function<uint32_t(int32_t, int32_t)>& px) {
  MkShape s;
  s.tag = tag;
  s.type = kType32;
  s.width = w;
  s.height = h;
  s.rows = mk_shape_rows(kType32, w, h, px);
  return s;
}

// A banner: deep blue with a bright rule along its inner edge and a faint
// diagonal hatch.
MkShape banner(const std::string& tag, int32_t h, bool rulebelow) {
  return shape32(tag, 640, h, [h, rulebelow](int32_t x, int32_t y) {
    // Rows counted from the inner edge, which is the last row when rulebelow is set and row 0
    // otherwise.
    const int32_t edge = rulebelow ? h - 1 - y : y;
    if (edge < 2) return premul(255, 200, 220, 255);
    if (edge < 4) return premul(255, 40, 70, 140);
    // Brightens by up to 40 towards the rule in either orientation; the hatch adds 6 on alternate
    // diagonal bands 6 pixels wide.
    const int32_t shade = 30 + (rulebelow ? y : h - y) * 40 / h + (((x + y) / 6) % 2) * 6;
    return premul(255, shade / 3, shade / 2, shade + 40);
  });
}

bool write_to(const fs::path& path, const std::vector<MkShape>& shapes, MkPack pack) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  return mk_write_shape_file(path, shapes, pack);
}

}  // namespace

std::vector<int32_t> mk_backdrop_picture_numbers() {
  std::vector<int32_t> numbers;
  for (int32_t n = 1; n <= 22; ++n) numbers.push_back(n);
  for (int32_t n = 50; n <= 58; ++n) numbers.push_back(n);
  for (int32_t n = 64; n <= 66; ++n) numbers.push_back(n);
  return numbers;
}

// Ice and sky in the picture's own tint: a vertical gradient, light streaks
// running down to the right, a darker rink band at the foot.
std::vector<MkShape> mk_backdrop_picture(int32_t number) {
  // 53 shares no factor with 96, so the picture numbers, all below 96, each get a different tint:
  // 1 gives 53, 2 gives 10.
  const int32_t tint = (number * 53) % 96;
  std::vector<MkShape> strips;
  int32_t left = 0;
  for (int32_t i = 0; i < 3; ++i) {
    MkShape s;
    char tag[5];
    std::snprintf(tag, sizeof tag, "S%03d", i);
    s.tag = tag;
    s.type = kType16;
    s.width = kPictureStrips[i];
    s.height = kPictureHeight;
    // Copied per strip because left moves on; adding it to x gives the column in the whole
    // picture, so the streaks join across the seams.
    const int32_t x0 = left;
    s.rows = mk_shape_rows(kType16, s.width, s.height, [x0, tint, number](int32_t x, int32_t y) {
      const int32_t gx = x0 + x;
      const int32_t base = 40 + y * 120 / kPictureHeight;
      // One band in nine is lit, 24 columns wide and repeating every 216; it shifts by 1 to 3
      // columns per row, depending on the number.
      const bool streak = ((gx + y * (1 + number % 3)) / 24) % 9 == 0;
      const bool rink = y > kPictureHeight - 60;
      const int32_t lift = streak ? 40 : 0;
      if (rink) return rgb565(base / 2 + tint / 3, base / 2 + 30, base / 2 + 60);
      return rgb565(base / 3 + tint + lift, base / 2 + tint / 2 + lift, base + 60 + lift);
    });
    strips.push_back(s);
    left += s.width;
  }
  return strips;
}

// A team photo: the club's tint behind a pale figure whose stripes count
// the photo's digit.
MkShape mk_backdrop_photo(int32_t team, int32_t digit) {
  MkShape s;
  s.tag = "PH00";
  s.type = kType16;
  s.width = kPhotoWidth;
  s.height = kPhotoHeight;
  // Each channel lies between 60 and 209; team 1 gets 97, 131, 173.
  const int32_t r = 60 + (team * 37) % 150, g = 60 + (team * 71) % 150, b = 60 + (team * 113) % 150;
  s.rows = mk_shape_rows(kType16, s.width, s.height, [=](int32_t x, int32_t y) {
    if (x < 2 || y < 2 || x >= kPhotoWidth - 2 || y >= kPhotoHeight - 2) return rgb565(230, 230, 230);
    const int32_t dx = x - kPhotoWidth / 2, dy = y - kPhotoHeight / 2;
    // An ellipse reaching 18 pixels sideways and 21 up or down from the centre, joined to a
    // 31-pixel-wide column below it.
    const bool figure = dx * dx * 4 + dy * dy * 3 < 1400 || (std::abs(dx) < 16 && dy > 0);
    // Bands are 6 rows high and counted from the photo's top, repeating every 60 rows: digit 3
    // makes rows 0-17 pale, then 60-77.
    if (figure) return (y / 6) % 10 < digit ? rgb565(240, 240, 250) : rgb565(r / 2, g / 2, b / 2);
    return rgb565(r - y / 2, g - y / 2, b - y / 3);
  });
  return s;
}

std::vector<MkShape> mk_backdrop_banner() {
  std::vector<MkShape> shapes;
  shapes.push_back(banner("BA01", kBannerTopHeight, true));
  shapes.push_back(banner("BA02", kBannerBottomHeight, false));
  // The glint: a soft white streak, brightest in its middle.
  shapes.push_back(shape32("GL01", 40, 12, [](int32_t x, int32_t y) {
    // Alpha peaks at 200 at (20, 6) and falls faster by row than by column; max cuts it off at 0
    // near the ends.
    const int32_t a = std::max(0, 200 - std::abs(x - 20) * 10 - std::abs(y - 6) * 24);
    return premul(a, 255, 255, 255);
  }));
  shapes.push_back(shape32("BA03", 96, 20, [](int32_t x, int32_t y) {
    // The left edge slants: row 0 is filled from x = 41, and from row 14 down the full width is.
    return premul(x + y * 3 > 40 ? 190 : 0, 70, 110, 180);
  }));
  shapes.push_back(shape32("BA04", 120, 20, [](int32_t x, int32_t y) {
    return premul(x < 100 + y ? 190 : 0, 70, 110, 180);
  }));
  return shapes;
}

MkShape mk_backdrop_panel(int32_t mode) {
  const int32_t r = mode == 1 ? 40 : mode == 2 ? 120 : 30, g = mode == 2 ? 40 : 90, b = mode == 3 ? 60 : 160;
  char tag[5];
  std::snprintf(tag, sizeof tag, "CLG%d", mode + 1);
  return shape32(tag, 200, 96, [=](int32_t x, int32_t y) {
    if (x < 3 || y > 92) return premul(230, 200, 220, 255);
    // The x > 40 test is needed because division truncates towards zero, which would let columns
    // just left of 40 count as mark 0. Mode 2 draws bars at x 41-49 and 56-65.
    const bool mark = y > 20 && y < 76 && x > 40 && (x - 40) / 16 < mode && (x - 40) % 16 < 10;
    return mark ? premul(230, 230, 240, 255) : premul(200, r, g, b);
  });
}

bool write_backdrops(const MkContext& ctx) {
  const fs::path staging = mk_archive_staging(ctx, RFBIG_BACKGND);
  if (!write_to(staging / "BANNER.FSH", mk_backdrop_banner(), MkPack::none)) return false;
  for (int32_t mode = 1; mode <= 3; ++mode) {
    char name[16];
    std::snprintf(name, sizeof name, "CLG%d.FSH", mode + 1);
    if (!write_to(staging / name, {mk_backdrop_panel(mode)}, MkPack::none)) return false;
  }
  for (int32_t n : mk_backdrop_picture_numbers()) {
    char name[16];
    std::snprintf(name, sizeof name, n >= 64 ? "BG%d.FSH" : "BG%02d.FSH", n);
    if (!write_to(staging / name, mk_backdrop_picture(n), MkPack::huffdelta)) return false;
  }
  // The photos, named from our clubs' codes.
  LeagueSources league;
  std::string error;
  if (!readLeagueSources(mk_content_dir(), &league, &error)) {
    std::fprintf(stderr, "zebor-mkdata: %s\n", error.c_str());
    return false;
  }
  std::vector<ArchiveEntry> photos;
  // A digit of 1 starts the next team, so digits 1, 2, 1 belong to teams 0, 0, 1. If the table
  // began with another digit, -1 cast to size_t would exceed the team count and end the loop
  // before any indexing.
  int32_t team = -1;
  for (int32_t i = 0; i < BACKDROP_DIGITS - 1; ++i) {
    const int32_t digit = kBackdropPhotoDigits[i];
    if (digit == 1) ++team;
    if (team >= BACKDROP_TEAMS || static_cast<size_t>(team) >= league.teams.size()) break;
    const MkShape photo = mk_backdrop_photo(team, digit);
    const std::vector<uint8_t> file = mk_shape_file(std::span<const MkShape>(&photo, 1));
    photos.push_back(ArchiveEntry{league.teams[static_cast<size_t>(team)].code + std::to_string(digit) + ".FSH",
                                  mk_pack(file, MkPack::huffdelta, false)});
  }
  const FileEntry& row = kRFFiles[static_cast<size_t>(kRowPhotos)];
  const fs::path target = mk_dir_path(ctx, row.location) / row.name;
  std::error_code ec;
  // The error code keeps this call from throwing; its value is not checked, and success is judged
  // by write_archive.
  fs::create_directories(target.parent_path(), ec);
  if (!write_archive(target.string(), ArchiveForm::form2, photos, &error)) {
    std::fprintf(stderr, "zebor-mkdata: %s: %s\n", target.c_str(), error.c_str());
    return false;
  }
  return true;
}

}  // namespace mkdata
