// The knock-out trees' badges, medals and team pictures (see
// treelogo_writer.h).
#include "mkdata/treelogo_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "mkdata/archive_writer.h"
#include "shell/resfile.h"

namespace mkdata {

namespace fs = std::filesystem;

namespace {

constexpr uint8_t kType16 = 0x78;

// Clamping first lets callers add light or shade past either end of 0..255. Dark colours such as
// (7, 3, 7) lose all their bits in the shifts and would pack to 0, so they become 0x0821, one step
// in each channel.
uint32_t rgb565(int32_t r, int32_t g, int32_t b) {
  r = std::clamp(r, 0, 255), g = std::clamp(g, 0, 255), b = std::clamp(b, 0, 255);
  const auto v = static_cast<uint32_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
  return v == 0 ? 0x0821 : v;  // never the transparent black
}

// Takes 0xRRGGBB apart, adds the same amount to each channel and packs the result; a by of 0 is a
// plain conversion.
uint32_t shade(uint32_t rgb, int32_t by) {
  return rgb565(static_cast<int32_t>((rgb >> 16) & 0xFF) + by, static_cast<int32_t>((rgb >> 8) & 0xFF) + by,
                static_cast<int32_t>(rgb & 0xFF) + by);
}

struct Colours {
  uint32_t first, second;
};

// A team number outside the league's list gets a fixed pair of colours, so all kTreeTeams pictures
// can be drawn even when the sources name fewer teams.
Colours coloursof(const LeagueSources& league, int32_t n) {
  if (n >= 0 && static_cast<size_t>(n) < league.teams.size()) {
    const TeamSource& t = league.teams[static_cast<size_t>(n)];
    return {t.colours[0], t.colours[1]};
  }
  return {0x0B2545, 0xF4D03F};
}

std::string numbered(const char* format, int32_t n) {
  char tag[16];
  std::snprintf(tag, sizeof tag, format, static_cast<int>(n));
  return tag;
}

MkShape shape16(const std::string& tag, int32_t w, int32_t h) {
  MkShape s;
  s.tag = tag;
  s.type = kType16;
  s.width = w;
  s.height = h;
  return s;
}

// A shield: the first colour with a chevron of the second, a dark rim.
MkShape badge(const LeagueSources& league, int32_t n) {
  const Colours c = coloursof(league, n);
  MkShape s = shape16(numbered("PL%02d", n), kTreeLogoWidth, kTreeLogoHeight);
  const int32_t w = s.width, h = s.height, cx = w / 2;
  s.rows = mk_shape_rows(kType16, w, h, [&](int32_t x, int32_t y) -> uint32_t {
    // Straight sides down to two thirds, then a point.
    const int32_t bottom = h * 2 / 3;
    // With the 22 x 21 badge, bottom is 14 and cx is 11: the half width is 11 at row 14, 5 at row
    // 17 and 0 at row 20. The max keeps the divisor above zero for very low shapes.
    const int32_t half = y < bottom ? cx : cx * (h - 1 - y) / std::max(h - 1 - bottom, 1);
    const int32_t dx = std::abs(x - cx);
    if (dx > half) return 0u;
    // Tested before the chevron and the fill, so the rim stays unbroken where the chevron meets
    // it.
    if (dx >= half - 1 || y == 0) return rgb565(20, 20, 28);
    // The chevron's upper edge drops one row for every two columns from the centre, so it points
    // up: rows 5 to 8 in the middle, 9 to 12 at dx 8.
    const int32_t chevron = y - (h / 4 + dx / 2);
    if (chevron >= 0 && chevron < 4) return shade(c.second, 0);
    // The top third of the field is lightened by 30.
    return shade(c.first, y < h / 3 ? 30 : 0);
  });
  return s;
}

// A medal on its ribbon: the ribbon's two bands, a disc with a raised rim.
MkShape medal(int32_t n) {
  struct Metal {
    int32_t r, g, b;
  };
  constexpr Metal kMetals[3] = {{236, 196, 70}, {206, 210, 220}, {186, 112, 52}};
  // n indexes the three metals directly and must be 0, 1 or 2.
  const Metal m = kMetals[n];
  MkShape s = shape16(numbered("MD%02d", n), 40, 58);
  s.rows = mk_shape_rows(kType16, s.width, s.height, [&](int32_t x, int32_t y) -> uint32_t {
    if (y < 22) {
      // The ribbon narrows towards the disc.
      const int32_t half = 12 - y / 4;
      const int32_t dx = x - 20;
      if (std::abs(dx) > half) return 0u;
      return dx < 0 ? rgb565(30, 60, 160) : rgb565(200, 30, 40);
    }
    // The disc's centre is (20, 39) and its radius 18, so it ends at row 57, the last of the 58.
    const int32_t dx = x - 20, dy = y - 39, d2 = dx * dx + dy * dy;
    if (d2 > 18 * 18) return 0u;
    // Light falls from the upper left: 12 up and 12 left of the centre adds 12, the opposite point
    // loses 12.
    const int32_t light = (-dx - dy) / 2;
    if (d2 > 15 * 15) return rgb565(m.r - 40 + light, m.g - 40 + light, m.b - 40 + light);
    return rgb565(m.r + light, m.g + light, m.b + light);
  });
  return s;
}

}  // namespace

std::vector<MkShape> mk_tree_logos(const LeagueSources& league) {
  std::vector<MkShape> out;
  for (int32_t n = 0; n < kTreeTeams; ++n) out.push_back(badge(league, n));
  for (int32_t n = 0; n < 3; ++n) out.push_back(medal(n));
  return out;
}

// A skater seen from the front: helmet, jersey in the first colour with a
// band of the second, dark trousers, skates, and a stick held across.
MkShape mk_team_picture(const LeagueSources& league, int32_t n) {
  const Colours c = coloursof(league, n);
  MkShape s = shape16(numbered("pc%02d", n), kTeamPictureWidth, kTeamPictureHeight);
  s.rows = mk_shape_rows(kType16, s.width, s.height, [&](int32_t x, int32_t y) -> uint32_t {
    // Column 42 is the middle of the 84-pixel width.
    const int32_t dx = x - 42;
    if (y < 34) {  // helmet and face
      // A disc of radius 15 around row 18; the face is cut from its lower part, and the rest is
      // the helmet.
      const int32_t dy = y - 18, d2 = dx * dx + dy * dy;
      if (d2 > 15 * 15) return 0u;
      if (y > 20 && std::abs(dx) < 9) return rgb565(226, 182, 150);
      return shade(c.second, 0);
    }
    if (y < 100) {  // shoulders, arms and jersey
      // The shoulders widen by two pixels a side per row, from 16 at row 34 to 34 at row 43, then
      // stay at 36.
      const int32_t half = y < 44 ? 16 + (y - 34) * 2 : 36;
      if (std::abs(dx) > half) return 0u;
      // Tested before the sleeves, so the band runs across the arms as well.
      if (y >= 70 && y < 78) return shade(c.second, 0);
      if (std::abs(dx) > 26) return shade(c.first, -40);  // the sleeves
      return shade(c.first, 0);
    }
    if (y < 150) {  // trousers, two legs below 124
      if (std::abs(dx) > 26) return 0u;
      if (y >= 124 && std::abs(dx) < 4) return 0u;
      return rgb565(24, 26, 34);
    }
    if (y < 172) {  // socks in the team's colours
      if (std::abs(dx) > 22 || std::abs(dx) < 4) return 0u;
      // Stripes five rows high: rows 150 to 154 take the first colour, 155 to 159 the second.
      return (y / 5) % 2 == 0 ? shade(c.first, 0) : shade(c.second, 0);
    }
    // Skates and the stick's blade along the bottom.
    if (y >= 178) return x > 8 && x < 76 ? rgb565(160, 120, 60) : 0u;
    return std::abs(dx) <= 24 && std::abs(dx) >= 4 ? rgb565(200, 200, 210) : 0u;
  });
  return s;
}

bool write_tree_logos(const MkContext& ctx) {
  std::string error;
  LeagueSources league;
  // The sources are read before anything is written, so a failure here leaves no partial output.
  if (!readLeagueSources(mk_content_dir(), &league, &error)) {
    std::fprintf(stderr, "zebor-mkdata: %s\n", error.c_str());
    return false;
  }
  const FileEntry& logos = kRFFiles[static_cast<size_t>(kTreeLogoRow)];
  const int32_t big = RFRowArchive(kTreeLogoRow);
  // A row that belongs to an archive goes to that archive's staging directory, where write_rows
  // collects it; this writer must therefore run before write_rows. Other rows go straight to their
  // data directory.
  const fs::path target =
      big != 0 ? mk_archive_staging(ctx, big) / logos.name : mk_dir_path(ctx, logos.location) / logos.name;
  std::error_code ec;
  // ec is left unchecked here; the write that follows reports whether the file could be made.
  fs::create_directories(target.parent_path(), ec);
  if (!mk_write_shape_file(target, mk_tree_logos(league), MkPack::none)) return false;

  std::vector<ArchiveEntry> pictures;
  for (int32_t n = 0; n < kTreeTeams; ++n) {
    const MkShape picture = mk_team_picture(league, n);
    // Each picture becomes a complete one-shape file of its own, held in memory as an entry until
    // the archive is written in one go.
    pictures.push_back(ArchiveEntry{numbered("pc%02d.FSH", n), mk_shape_file(std::span<const MkShape>(&picture, 1))});
  }
  const FileEntry& row = kRFFiles[static_cast<size_t>(kTeamPictureRow)];
  const fs::path archive = mk_dir_path(ctx, row.location) / row.name;
  fs::create_directories(archive.parent_path(), ec);
  if (!write_archive(archive.string(), ArchiveForm::form2, pictures, &error)) {
    std::fprintf(stderr, "zebor-mkdata: %s: %s\n", archive.c_str(), error.c_str());
    return false;
  }
  return true;
}

}  // namespace mkdata
