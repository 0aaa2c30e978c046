/*
 * Paints the intro's pictures in code and stores them as two 16-bit shape files. The cards go
 * through an 8-bit canvas whose values index a colour list, while the arena panels compute each
 * pixel's colour straight from its place in the scene. Nothing is read from image files, and
 * write_intro builds both sets and writes the panels only once the pictures are written.
 */
#include "mkdata/intro_writer.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "mkdata/wordmark.h"
#include "shell/resfile.h"

namespace mkdata {

namespace fs = std::filesystem;

namespace {

constexpr uint8_t kType16 = 0x78;
constexpr int32_t kRowPanels = 150;
constexpr int32_t kRowPictures = 151;

// Packs red, green and blue into 5, 6 and 5 bits, so (255, 240, 200) gives 31, 60 and 25, or
// 0xFF99. The clamp matters to the ice, whose blue reaches 266 in the lowest row; unclamped it
// would spill into the green bits.
uint32_t rgb565(int32_t r, int32_t g, int32_t b) {
  r = std::clamp(r, 0, 255), g = std::clamp(g, 0, 255), b = std::clamp(b, 0, 255);
  return static_cast<uint32_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
}

// A 16-bit shape from an 8-bit canvas through a small colour list
// (0xRRGGBB by canvas value).
MkShape canvas16(const std::string& tag, const MkCanvas& c, const std::vector<uint32_t>& colours) {
  MkShape s;
  s.tag = tag;
  s.type = kType16;
  s.width = c.w;
  s.height = c.h;
  s.rows = mk_shape_rows(kType16, c.w, c.h, [&](int32_t x, int32_t y) {
    // A canvas value past the end of the list takes the last colour. The list must not be empty,
    // as size() - 1 would wrap.
    const uint32_t v = colours[std::min<size_t>(c.at(x, y), colours.size() - 1)];
    return rgb565(static_cast<int32_t>(v >> 16 & 0xFF), static_cast<int32_t>(v >> 8 & 0xFF),
                  static_cast<int32_t>(v & 0xFF));
  });
  return s;
}

// A framed card: a ring of rule lines around a disc, and words below it.
MkShape card(const MkGlyphs& g, const std::string& tag, int32_t w, const std::string& big, const std::string& small,
             int32_t rings) {
  MkCanvas c(w, kIntroPictureHeight, 0);
  const int32_t cx = w / 2, cy = 110;
  for (int32_t y = 0; y < c.h; ++y) {
    for (int32_t x = 0; x < c.w; ++x) {
      const int32_t dx = x - cx, dy = y - cy;
      const int32_t d2 = dx * dx + dy * dy;
      if (d2 < 80 * 80) c.set(x, y, d2 < 70 * 70 ? 2 : 1);
      for (int32_t r = 0; r < rings; ++r) {
        // Each ring is 4 pixels thick, and three rings start at radii 30, 42 and 54. They are set
        // after the disc and so replace its colour; a fifth would cross the disc's edge at 80.
        const int32_t rr = 30 + 12 * r;
        if (d2 >= rr * rr && d2 < (rr + 4) * (rr + 4)) c.set(x, y, 3);
      }
    }
  }
  c.fill(8, 200, w - 16, 2, 1);
  mk_draw_word_centred(c, g, big, cx, 232, FontStyle{4, true, false}, 3);
  mk_draw_word_centred(c, g, small, cx, 276, FontStyle{2, false, false}, 1);
  return canvas16(tag, c, {0x000000, 0xC8D4E0, 0x1E3C78, 0xFFFFFF});
}

}  // namespace

std::vector<MkShape> mk_intro_pictures() {
  const MkGlyphs g = mk_master_glyphs(nullptr);
  return {card(g, "IN01", kIntroTitleWidth, "ZEBOR", "ICE HOCKEY", 3),
          card(g, "IN02", kIntroMakerWidth, "KORVANE", "PRESENTS", 2)};
}

// An arena seen from the stands: dark roof with lamps, crowd rows, the
// boards, and the ice, each panel one third of the scene.
std::vector<MkShape> mk_intro_panels() {
  std::vector<MkShape> panels;
  for (int32_t i = 0; i < 3; ++i) {
    MkShape s;
    s.tag = "P00" + std::to_string(i);
    s.type = kType16;
    s.width = kIntroPanelWidth;
    s.height = kIntroPanelHeight;
    // The patterns below use the scene's x, not the panel's, so lamps, crowd and circle run on
    // across the seams: column 0 of panel 1 is scene x 213.
    const int32_t x0 = i * kIntroPanelWidth;
    s.rows = mk_shape_rows(kType16, s.width, s.height, [x0](int32_t x, int32_t y) {
      const int32_t gx = x0 + x;
      if (y < 120) {
        const bool lamp = y > 40 && y < 52 && (gx % 80) > 30 && (gx % 80) < 50;
        return lamp ? rgb565(255, 240, 200) : rgb565(10 + y / 8, 12 + y / 8, 30 + y / 6);
      }
      if (y < 250) {
        // Crowd: rows of dots in mixed colours.
        const int32_t row = (y - 120) / 10, seat = (gx + row * 5) / 7;
        // The tone depends on seat and row alone, so a head has one colour and each run gives the
        // same crowd: seat 10 in row 2 gives 392 % 5 = 2.
        const int32_t tone = (seat * 37 + row * 11) % 5;
        const bool head = (y - 120) % 10 < 6 && (gx + row * 5) % 7 < 5;
        if (!head) return rgb565(30, 30, 45);
        static constexpr int32_t tones[5][3] = {{200, 60, 50}, {60, 90, 190}, {220, 200, 170}, {40, 140, 80},
                                                 {180, 180, 190}};
        return rgb565(tones[tone][0], tones[tone][1], tones[tone][2]);
      }
      if (y < 280) return y < 256 ? rgb565(230, 200, 40) : rgb565(235, 235, 240);
      // The ice, lighter towards the viewer, with the centre line and the
      // circle.
      const int32_t dx = gx - 320, dy = (y - 380) * 3;
      const int32_t d2 = dx * dx + dy * dy;
      if (std::abs(gx - 320) < 4 || (d2 > 90 * 90 && d2 < 96 * 96)) return rgb565(200, 40, 40);
      const int32_t light = 190 + (y - 280) / 3;
      return rgb565(light - 20, light, light + 10);
    });
    panels.push_back(s);
  }
  return panels;
}

bool write_intro(const MkContext& ctx) {
  auto write = [&](int32_t row, const std::vector<MkShape>& shapes) {
    const FileEntry& entry = kRFFiles[static_cast<size_t>(row)];
    // A row with a nonzero archive number is staged for that archive; otherwise the file goes to
    // its own directory.
    const int32_t big = RFRowArchive(row);
    const fs::path target =
        big != 0 ? mk_archive_staging(ctx, big) / entry.name : mk_dir_path(ctx, entry.location) / entry.name;
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    return mk_write_shape_file(target, shapes, MkPack::none);
  };
  return write(kRowPictures, mk_intro_pictures()) && write(kRowPanels, mk_intro_panels());
}

}  // namespace mkdata
