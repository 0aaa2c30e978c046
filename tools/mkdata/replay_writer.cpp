// The replay menu's shapes (replay_writer.h).
#include "mkdata/replay_writer.h"

#include <cmath>
#include <cstdio>
#include <system_error>

#include "mkdata/wordmark.h"
#include "shell/resfile.h"

namespace mkdata {

namespace fs = std::filesystem;

namespace {

// Palette entries.
constexpr uint8_t kClear = 0;   // black
constexpr uint8_t kWhite = 1;
constexpr uint8_t kYellow = 2;
constexpr uint8_t kRed = 3;
constexpr uint8_t kDark = 4;    // the icon's face
constexpr uint8_t kEdge = 5;    // its frame
constexpr uint8_t kStripTop = 6;  // 6..37: the strip's shading, light to dark
// The strip's ramp fills entries 6 to 37, so the palette must hold kStripTop + kShades = 38
// colours.
constexpr int32_t kShades = 32;

// The six fixed colours stand in the order of the constants above, because a pixel stores only the
// index; inserting one would shift the ramp away from kStripTop. The ramp's blue v runs from 96
// down to 34, with red at half and green at three quarters of it: 0x304860 first, 0x111922 last.
std::vector<uint32_t> palette() {
  std::vector<uint32_t> c = {0x000000, 0xFFFFFF, 0xFFE040, 0xC02020, 0x202838, 0x8090A8};
  for (int32_t i = 0; i < kShades; ++i) {
    const int32_t v = 96 - i * 2;
    c.push_back(static_cast<uint32_t>((v / 2) << 16 | (v * 3 / 4) << 8 | v));
  }
  return c;
}

// A filled triangle pointing left (dir -1) or right (dir 1), its flat side
// at x0, its tip at x0 + dir * width, half-height h about cy.
void triangle(MkCanvas& c, int32_t x0, int32_t cy, int32_t width, int32_t h, int32_t dir, uint8_t ink) {
  for (int32_t i = 0; i <= width; ++i) {
    // The half-height shrinks linearly to 0 at the tip. With width 12 and h 7 the flat side is 15
    // pixels tall and the tip 1, over 13 columns, as both ends are drawn. The width is the
    // divisor, so it must not be 0.
    const int32_t half = h - (h * i) / width;
    c.fill(x0 + dir * i, cy - half, 1, 2 * half + 1, ink);
  }
}

void ring(MkCanvas& c, int32_t cx, int32_t cy, float r, float thick, uint8_t ink) {
  for (int32_t y = 0; y < c.h; ++y)
    for (int32_t x = 0; x < c.w; ++x) {
      const float d = std::sqrt(static_cast<float>((x - cx) * (x - cx) + (y - cy) * (y - cy)));
      // Inks the pixels whose distance from the centre lies between r - thick and r. For r 8.5 and
      // thick 2, offsets 7 and 8 along the centre row are set, a line two pixels wide.
      if (d >= r - thick && d <= r) c.set(x, y, ink);
    }
}

// The symbol of an icon in the ink.
void symbol(MkCanvas& c, const std::string& base, uint8_t ink) {
  // Symbols placed from cx follow the icon's width, while those with plain x values stay put when
  // it changes. An unlisted base draws nothing.
  const int32_t cy = kReplayIconHeight / 2, cx = c.w / 2;
  if (base == "RW1") {
    c.fill(9, cy - 6, 3, 13, ink);
    triangle(c, 24, cy, 11, 6, -1, ink);
  } else if (base == "REW") {
    triangle(c, 18, cy, 9, 6, -1, ink);
    triangle(c, 27, cy, 9, 6, -1, ink);
  } else if (base == "PBK") {
    triangle(c, 20, cy, 7, 5, -1, ink);
    c.fill(22, cy - 5, 3, 11, ink);
  } else if (base == "PFW") {
    c.fill(11, cy - 5, 3, 11, ink);
    triangle(c, 16, cy, 7, 5, 1, ink);
  } else if (base == "SLO") {
    triangle(c, cx - 6, cy, 7, 4, 1, ink);
    c.fill(cx + 3, cy - 4, 2, 9, ink);
  } else if (base == "PLA") {
    triangle(c, 12, cy, 12, 7, 1, ink);
  } else if (base == "FFW") {
    triangle(c, 9, cy, 9, 6, 1, ink);
    triangle(c, 18, cy, 9, 6, 1, ink);
  } else if (base == "FF1") {
    triangle(c, 12, cy, 11, 6, 1, ink);
    c.fill(24, cy - 6, 3, 13, ink);
  } else if (base == "TAR") {
    ring(c, cx, cy, 8.5f, 2.0f, ink);
    c.fill(cx - 1, cy - 10, 2, 6, ink);
    c.fill(cx - 1, cy + 5, 2, 6, ink);
    c.fill(cx - 12, cy - 1, 6, 2, ink);
    c.fill(cx + 7, cy - 1, 6, 2, ink);
  } else if (base == "ZUM") {
    ring(c, cx - 3, cy - 2, 7.0f, 2.0f, ink);
    c.fill(cx - 6, cy - 3, 7, 2, ink);
    c.fill(cx - 4, cy - 5, 2, 7, ink);
    for (int32_t i = 0; i < 6; ++i) c.fill(cx + 2 + i, cy + 3 + i, 2, 2, ink);
  } else if (base == "ORB") {
    ring(c, cx, cy, 9.0f, 2.0f, ink);
    c.fill(cx - 3, 0, 8, 6, kDark);  // a gap at the top
    // Drawn after the gap, which would otherwise erase the arrowhead's columns from cx - 3 on.
    triangle(c, cx - 4, 3, 5, 4, 1, ink);
  }
}

MkCanvas icon(const std::string& base, int32_t state) {
  const int32_t w = mk_replay_icon_width(base);
  MkCanvas c(w, kReplayIconHeight, kEdge);
  // The inset of one pixel leaves the canvas's first fill showing as the frame. State 1 is white
  // on dark, 2 yellow on dark, 3 white on red.
  c.fill(1, 1, w - 2, kReplayIconHeight - 2, state == 3 ? kRed : kDark);
  symbol(c, base, state == 2 ? kYellow : kWhite);
  return c;
}

MkCanvas strip() {
  MkCanvas c(kReplayStripWidth, kReplayStripHeight, kStripTop);
  // As y stays below the height, the scaled shade never exceeds 31 and the index stays within the
  // ramp.
  for (int32_t y = 0; y < kReplayStripHeight; ++y)
    c.fill(0, y, kReplayStripWidth, 1, static_cast<uint8_t>(kStripTop + (y * kShades) / kReplayStripHeight));
  c.fill(0, 0, kReplayStripWidth, 2, kEdge);
  return c;
}

}  // namespace

int32_t mk_replay_icon_width(const std::string& base) {
  if (base == "SLO") return kReplaySlowIconWidth;
  if (base == "ZUM") return kReplayZoomIconWidth;
  return kReplayIconWidth;
}

std::string mk_replay_icon_tag(const std::string& base, int32_t state) {
  // The two tags that end in a digit count their states 0 to 2.
  const bool digit = !base.empty() && base.back() >= '0' && base.back() <= '9';
  // "PLA" in state 2 gives "PLA2", but "FF1" in state 1 gives "FF10".
  return base + std::to_string(digit ? state - 1 : state);
}

std::vector<MkShape> mk_replay_shapes() {
  std::vector<MkShape> shapes;
  shapes.push_back(mk_palette_shape(palette()));
  shapes.push_back(mk_canvas_shape("RPLA", strip()));
  for (const char* base : kReplayIconBases)
    for (int32_t state = 1; state <= 3; ++state)
      shapes.push_back(mk_canvas_shape(mk_replay_icon_tag(base, state), icon(base, state)));
  (void)kClear;
  return shapes;
}

bool write_replay(const MkContext& ctx) {
  const FileEntry& row = kRFFiles[static_cast<size_t>(kReplayShapeRow)];
  const fs::path path = mk_archive_staging(ctx, row.location - RFLOC_BIG) / row.name;
  std::error_code ec;
  // With the error code passed, a failure here does not throw; the function's result is that of
  // the write below.
  fs::create_directories(path.parent_path(), ec);
  return mk_write_shape_file(path, mk_replay_shapes(), MkPack::none);
}

}  // namespace mkdata
