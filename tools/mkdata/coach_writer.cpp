// The coach screen's logo and diagram files (rows 112 and 113).
#include "mkdata/coach_writer.h"

#include <array>
#include <cstdio>
#include <string>

#include "shell/resfile.h"

namespace mkdata {

namespace {

// Draws the coach screen's pictures by formula and stages them as two shape files. mk_shape_rows
// is given a function that answers with a palette index for a pixel, and ramp supplies the colours
// those indices stand for. The drawing depends only on the logo number or the strategy code, so
// repeated runs give the same art. write_coach stages the logos first and skips the diagrams if
// that fails.
constexpr int32_t kRowLogos = 112, kRowDiagrams = 113;
constexpr int32_t kLogos = 29;
constexpr int32_t kDiagramWidth = 200, kDiagramHeight = 190;

// Index 0 transparent, 1..255 a ramp towards the tint.
MkShapePalette ramp(uint32_t tint) {
  MkShapePalette p;
  p.type = 0x24;
  for (uint32_t i = 0; i < 256; ++i) {
    // For tint 0xD04040 and index 128, red is 208 * 128 / 255 = 104, and green and blue are 32.
    const uint32_t r = ((tint >> 16) & 0xFF) * i / 255, g = ((tint >> 8) & 0xFF) * i / 255, b = (tint & 0xFF) * i / 255;
    p.colours.push_back(0xFF000000u | r << 16 | g << 8 | b);
  }
  return p;
}

// A round badge with a diagonal stripe whose slope and tint follow the team.
MkShape logo(int32_t n) {
  MkShape s;
  char tag[8];
  std::snprintf(tag, sizeof tag, "lg%02d", static_cast<int>(n));
  s.tag = tag;
  s.type = 0x7B;
  s.width = 96;
  s.height = 96;
  const int32_t slope = 1 + n % 3;
  s.rows = mk_shape_rows(s.type, s.width, s.height, [n, slope](int32_t x, int32_t y) {
    const int32_t dx = x - 48, dy = y - 48;
    if (dx * dx + dy * dy > 46 * 46) return 0u;
    if (dx * dx + dy * dy > 41 * 41) return 255u;
    // Bands are 16 pixels wide, and each step of n shifts them by 7 pixels. Logos 0 and 6 share
    // slope and tint, so this shift is what tells them apart.
    const int32_t band = ((x + y * slope + n * 7) / 16) & 1;
    return static_cast<uint32_t>(band != 0 ? 200 : 110);
  });
  static constexpr std::array<uint32_t, 6> kTints = {0xD04040, 0x4070E0, 0x40B060, 0xE0B030, 0x9050C0, 0x30B0C0};
  s.palette = ramp(kTints[static_cast<size_t>(n) % kTints.size()]);
  return s;
}

// A half rink (boards, blue line, goal crease) with arrows drawn from the
// code's letters, so every strategy has its own picture.
MkShape diagram(const char* code) {
  MkShape s;
  s.tag = code;
  s.type = 0x7B;
  s.width = kDiagramWidth;
  s.height = kDiagramHeight;
  uint32_t seed = 0;
  // Unsigned, so a longer code wraps round instead of overflowing.
  for (const char* c = code; *c != '\0'; ++c) seed = seed * 31 + static_cast<uint8_t>(*c);
  const bool empty = std::string(code) == "empt";
  s.rows = mk_shape_rows(s.type, s.width, s.height, [seed, empty](int32_t x, int32_t y) {
    const bool boards = x < 3 || x >= kDiagramWidth - 3 || y < 3 || y >= kDiagramHeight - 3;
    if (boards) return 255u;
    if (y >= 150 && y < 154) return 90u;  // the blue line
    const int32_t cx = x - 100, cy = y - 20;
    if (cy >= 0 && cx * cx + cy * cy < 18 * 18 && cx * cx + cy * cy > 15 * 15) return 200u;  // the crease
    if (!empty) {
      for (uint32_t k = 0; k < 3; ++k) {
        const int32_t x0 = static_cast<int32_t>((seed >> (k * 5)) % 160) + 20;
        const int32_t slope = static_cast<int32_t>((seed >> (k * 3 + 1)) % 5) - 2;
        // x0 is 20 to 179 and slope -2 to 2, so a line can run past the picture's edge; no pixel
        // matches there and the line is simply cut off.
        const int32_t lx = x0 + slope * (y - 40) / 4;
        if (y > 40 && y < 140 && (x == lx || x == lx + 1)) return 230u;
      }
    }
    return 40u;
  });
  s.palette = ramp(0xC8E0FF);
  return s;
}

bool staged(const MkContext& ctx, int32_t rowid, std::span<const uint8_t> bytes) {
  const FileEntry& row = kRFFiles[static_cast<size_t>(rowid)];
  // The row's location less RFLOC_BIG gives the archive's number for the staging directory.
  return mk_write_file(mk_archive_staging(ctx, row.location - RFLOC_BIG) / row.name, bytes);
}

}  // namespace

std::vector<MkShape> mk_coach_logos() {
  std::vector<MkShape> out;
  for (int32_t n = 0; n < kLogos; ++n) out.push_back(logo(n));
  return out;
}

std::vector<MkShape> mk_coach_diagrams() {
  static constexpr std::array<const char*, 14> kCodes = {"oftr", "ofps", "ofnl", "ofcm", "psht", "pmbr", "povr",
                                                        "empt", "dfzn", "dfmn", "dfbx", "dfcm", "pklr", "pkpr"};
  std::vector<MkShape> out;
  for (const char* c : kCodes) out.push_back(diagram(c));
  return out;
}

bool write_coach(const MkContext& ctx) {
  return staged(ctx, kRowLogos, mk_shape_file(mk_coach_logos())) &&
         staged(ctx, kRowDiagrams, mk_shape_file(mk_coach_diagrams()));
}

}  // namespace mkdata
