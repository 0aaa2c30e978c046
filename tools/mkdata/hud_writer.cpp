#include "mkdata/hud_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>

#include "mkdata/archive_writer.h"
#include "mkdata/wordmark.h"
#include "shell/resfile.h"

namespace mkdata {

namespace fs = std::filesystem;

namespace {

constexpr uint8_t kClear = 255;  // transparent in every overlay

// ---- the common file ------------------------------------------------------------------

// Palette entries of "OV.FSH".
enum : uint8_t { kBlack, kWhite, kRed, kNavy, kBlue, kIce, kGold, kDarkGold, kGrey, kLightGrey };
const std::vector<uint32_t> kCommonColours = {0x000000, 0xFFFFFF, 0xD81E1E, 0x0E2350, 0x2A5CAA,
                                              0xA8C8EC, 0xF0C030, 0xA07818, 0x707070, 0xC8C8C8};

constexpr FontStyle kSmall{1, false, false};
constexpr FontStyle kFont1{2, false, false};  // the styles of game fonts 1 and 2
constexpr FontStyle kFont2{2, true, false};
constexpr FontStyle kLarge{3, true, false};

// The palette of 256 entries: the colours from entry 0, black after them,
// and the transparent entry 255 shown as magenta (never drawn: the game
// keeps 255 transparent).
std::vector<uint32_t> fullpalette(const std::vector<uint32_t>& colours) {
  std::vector<uint32_t> p(256, 0x000000);
  std::copy(colours.begin(), colours.end(), p.begin());
  p[255] = 0xFF00FF;
  return p;
}

// A plate with a border of the given width.
void plate(MkCanvas& c, int32_t x, int32_t y, int32_t w, int32_t h, int32_t border, uint8_t edge, uint8_t inside) {
  c.fill(x, y, w, h, edge);
  c.fill(x + border, y + border, w - 2 * border, h - 2 * border, inside);
}

// The product's small wordmark over the clocks' black band.
MkCanvas smalllogo(const MkGlyphs& g) {
  MkCanvas c(64, 20, kClear);
  plate(c, 0, 0, 64, 20, 1, kGold, kNavy);
  mk_draw_word_centred(c, g, "ZEBOR", 32, 10, kFont1, kWhite);
  return c;
}

// The maker's ribbon behind the product title, on the black of the band
// it is drawn into (shapes are drawn opaque).
MkCanvas makerribbon(const MkGlyphs& g) {
  MkCanvas c(96, 18, kBlack);
  for (int32_t y = 0; y < 18; ++y) {
    // A ribbon with notched ends: the notch narrows toward the middle row.
    const int32_t notch = 6 - std::min(6, std::abs(2 * y - 17) / 3 + 3);
    c.fill(notch, y, 96 - 2 * notch, 1, y < 2 || y > 15 ? kRed : kNavy);
  }
  mk_draw_word_centred(c, g, "KORVANE", 48, 9, kFont1, kWhite);
  return c;
}

// A round emblem with a letter in the middle and a word beneath.
MkCanvas emblem(const MkGlyphs& g, uint8_t ground, uint8_t ring, uint8_t ink, const std::string& letter,
                const std::string& word) {
  MkCanvas c(100, 108, kClear);
  for (int32_t y = 0; y < 84; ++y) {
    for (int32_t x = 0; x < 100; ++x) {
      const double d = std::hypot(x - 49.5, y - 41.5);
      if (d < 36) c.set(x, y, ground);
      else if (d < 41) c.set(x, y, ring);
    }
  }
  mk_draw_word_centred(c, g, letter, 50, 42, FontStyle{7, true, false}, ink);
  plate(c, 4, 86, 92, 20, 2, ring, kBlack);
  mk_draw_word_centred(c, g, word, 50, 96, kFont1, kWhite);
  return c;
}

// The bolt of the intro card's right corner.
MkCanvas bolt(const MkGlyphs& g) {
  MkCanvas c(100, 108, kClear);
  plate(c, 8, 0, 84, 84, 3, kGold, kNavy);
  // Two slanted strokes meeting at the middle: the upper leans right, the
  // lower starts further right and leans left.
  for (int32_t y = 10; y < 42; ++y) {
    const int32_t x = 58 - (y - 10) * 24 / 32;
    c.fill(x - 6, y, 12, 1, kGold);
  }
  c.fill(30, 40, 40, 6, kGold);
  for (int32_t y = 44; y < 76; ++y) {
    const int32_t x = 62 - (y - 44) * 24 / 32;
    c.fill(x - 6, y, 12, 1, kGold);
  }
  plate(c, 4, 86, 92, 20, 2, kGold, kBlack);
  mk_draw_word_centred(c, g, "VOLT", 50, 96, kFont2, kGold);
  return c;
}

// A period-summary title in one language, on the black box it covers.
MkCanvas summarytitle(const MkGlyphs& g, const std::string& word) {
  MkCanvas c(280, 72, kBlack);
  const FontStyle style = mk_word_width(word, kLarge) <= 270 ? kLarge : kFont2;
  mk_draw_word_centred(c, g, word, 140, 30, style, kIce);
  c.fill(20, 52, 240, 3, kGold);
  return c;
}

// The star of the three stars.
MkCanvas star() {
  MkCanvas c(64, 64, kClear);
  constexpr double kPi = 3.14159265358979323846;
  // A point is inside the five-pointed star when it lies inside the
  // polygon of its ten corners (crossing test).
  double px[10], py[10];
  for (int32_t i = 0; i < 10; ++i) {
    const double r = i % 2 == 0 ? 31.0 : 12.5;
    const double a = -kPi / 2 + i * kPi / 5;
    px[i] = 31.5 + r * std::cos(a);
    py[i] = 33.0 + r * std::sin(a);
  }
  auto inside = [&](double x, double y) {
    bool in = false;
    for (int32_t i = 0, j = 9; i < 10; j = i++) {
      if ((py[i] > y) != (py[j] > y) && x < (px[j] - px[i]) * (y - py[i]) / (py[j] - py[i]) + px[i]) in = !in;
    }
    return in;
  };
  for (int32_t y = 0; y < 64; ++y) {
    for (int32_t x = 0; x < 64; ++x) {
      if (!inside(x + 0.5, y + 0.5)) continue;
      const bool edge = !inside(x - 1.0, y + 0.5) || !inside(x + 2.0, y + 0.5) || !inside(x + 0.5, y - 1.0) ||
                        !inside(x + 0.5, y + 2.0);
      c.set(x, y, edge ? kDarkGold : kGold);
    }
  }
  return c;
}

// ---- the logo files -------------------------------------------------------------------

// Palette entries of a logo file; 248 to 255 are the overlay's own values.
enum : uint8_t { kLBlack, kLWhite, kFirst, kSecond, kFirstDark, kSecondDark, kFirstLight };
constexpr uint8_t kHomeStripe[3] = {251, 252, 253};  // first dark, second, first
constexpr uint8_t kAwayStripe[3] = {248, 249, 250};

uint32_t scalecolour(uint32_t rgb, int32_t num, int32_t den) {
  auto ch = [&](int32_t shift) {
    return static_cast<uint32_t>(std::clamp<int32_t>(static_cast<int32_t>((rgb >> shift) & 255) * num / den, 0, 255));
  };
  return ch(16) << 16 | ch(8) << 8 | ch(0);
}
uint32_t lighten(uint32_t rgb) {
  auto ch = [&](int32_t shift) {
    const uint32_t v = (rgb >> shift) & 255;
    return (v + (255 - v) / 2) & 255;
  };
  return ch(16) << 16 | ch(8) << 8 | ch(0);
}

std::vector<uint32_t> logopalette(const TeamSource& t) {
  std::vector<uint32_t> p(256, 0x000000);
  p[kLBlack] = 0x000000;
  p[kLWhite] = 0xFFFFFF;
  p[kFirst] = t.colours[0];
  p[kSecond] = t.colours[1];
  p[kFirstDark] = scalecolour(t.colours[0], 3, 5);
  p[kSecondDark] = scalecolour(t.colours[1], 3, 5);
  p[kFirstLight] = lighten(t.colours[0]);
  const std::vector<uint32_t> top = mk_hud_logo_palette(t);
  std::copy(top.begin(), top.end(), p.begin() + 253);
  return p;
}

// The ink that reads on the first colour: white on dark, black on light.
uint8_t inkon(uint32_t rgb) {
  const uint32_t r = (rgb >> 16) & 255, g = (rgb >> 8) & 255, b = rgb & 255;
  return r * 3 + g * 6 + b >= 1400 ? kLBlack : kLWhite;
}

// The shield: the first colour framed by the second, pointed at the foot,
// the code across it and a band of the second colour beneath.
MkCanvas logo(const MkGlyphs& g, const TeamSource& t) {
  MkCanvas c(kHudLogoWidth, kHudLogoHeight, kClear);
  constexpr int32_t kTop = 4, kFoot = 104, kPoint = 76;
  for (int32_t y = kTop; y < kFoot; ++y) {
    // Straight sides down to the point's start, then narrowing to the foot.
    const int32_t inset = y < kPoint ? 2 : 2 + (y - kPoint) * 32 / (kFoot - kPoint);
    const int32_t w = kHudLogoWidth - 2 * inset;
    if (w <= 0) continue;
    c.fill(inset, y, w, 1, kSecond);
    if (y >= kTop + 3 && y < kFoot - 4 && w > 8) c.fill(inset + 3, y, w - 6, 1, kFirst);
  }
  const FontStyle style = mk_word_width(t.code, kLarge) <= 58 ? kLarge : kFont2;
  mk_draw_word_centred(c, g, t.code, 34, 34, style, inkon(t.colours[0]));
  c.fill(5, 56, 58, 5, kSecond);
  c.fill(5, 61, 58, 1, kSecondDark);
  // A puck in the point.
  for (int32_t y = 0; y < 8; ++y) c.fill(26 + (y == 0 || y == 7 ? 2 : 0), 74 + y, 16 - (y == 0 || y == 7 ? 4 : 0), 1, kLBlack);
  return c;
}

// A stripe row in the overlay's translucent values: the first colour with
// darker edges and two pinstripes of the second.
MkCanvas stripe(const uint8_t values[3]) {
  MkCanvas c(kHudLogoWidth, 1, values[2]);
  c.fill(0, 0, 4, 1, values[0]);
  c.fill(kHudLogoWidth - 4, 0, 4, 1, values[0]);
  c.fill(12, 0, 4, 1, values[1]);
  c.fill(kHudLogoWidth - 16, 0, 4, 1, values[1]);
  return c;
}

// The small badge of the power-play box.
MkCanvas tiny(const MkGlyphs& g, const TeamSource& t) {
  MkCanvas c(32, 48, kClear);
  plate(c, 0, 0, 32, 48, 2, kSecond, kFirst);
  c.fill(2, 30, 28, 4, kSecond);
  mk_draw_word_centred(c, g, t.code, 16, 16, kSmall, inkon(t.colours[0]));
  return c;
}

// The team's name across the intro card's black box, in white on a shadow
// of the first colour, underlined in the second.
MkCanvas teamword(const MkGlyphs& g, const TeamSource& t) {
  MkCanvas c(400, 56, kLBlack);
  const std::string& word = t.textName.empty() ? t.name : t.textName;
  const FontStyle style = mk_word_width(word, kLarge) <= 380 ? kLarge : kFont2;
  mk_draw_word(c, g, word, 11, 15, style, kFirstLight);
  mk_draw_word(c, g, word, 8, 12, style, kLWhite);
  c.fill(8, 44, std::min(384, mk_word_width(word, style) + 8), 4, kSecond);
  return c;
}

bool writeentry(const fs::path& path, const std::vector<MkShape>& shapes) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  return mk_write_shape_file(path, shapes, MkPack::none);
}

}  // namespace

std::vector<uint32_t> mk_hud_logo_palette(const TeamSource& team) {
  return {scalecolour(team.colours[0], 3, 5), team.colours[1], team.colours[0]};
}

std::vector<MkShape> mk_hud_common_shapes(std::string* error) {
  const MkGlyphs g = mk_master_glyphs(error);
  if (g.empty()) return {};
  std::vector<MkShape> shapes;
  shapes.push_back(mk_palette_shape(fullpalette(kCommonColours)));
  shapes.push_back(mk_canvas_shape("kvsm", smalllogo(g)));
  shapes.push_back(mk_canvas_shape("kvbg", makerribbon(g)));
  shapes.push_back(mk_canvas_shape("ZEB1", emblem(g, kNavy, kGold, kWhite, "Z", "ZEBOR")));
  shapes.push_back(mk_canvas_shape("ZEB2", emblem(g, kGold, kNavy, kNavy, "Z", "HOCKEY")));
  shapes.push_back(mk_canvas_shape("ZEB3", emblem(g, kBlue, kWhite, kWhite, "Z", "ZEBOR")));
  shapes.push_back(mk_canvas_shape("VOLT", bolt(g)));
  // The titles in English, Swedish, German and Finnish.
  shapes.push_back(mk_canvas_shape("SUME", summarytitle(g, "SUMMARY")));
  shapes.push_back(mk_canvas_shape("SUMS", summarytitle(g, "SAMMANFATTNING")));
  shapes.push_back(mk_canvas_shape("SUMG", summarytitle(g, "ZUSAMMENFASSUNG")));
  shapes.push_back(mk_canvas_shape("SUMF", summarytitle(g, "YHTEENVETO")));
  shapes.push_back(mk_canvas_shape("STR2", star()));
  return shapes;
}

std::vector<MkShape> mk_hud_logo_shapes(const TeamSource& team, std::string* error) {
  const MkGlyphs g = mk_master_glyphs(error);
  if (g.empty()) return {};
  std::vector<MkShape> shapes;
  shapes.push_back(mk_palette_shape(logopalette(team)));
  shapes.push_back(mk_canvas_shape("LOGO", logo(g, team)));
  shapes.push_back(mk_canvas_shape("STP1", stripe(kHomeStripe)));
  shapes.push_back(mk_canvas_shape("STP2", stripe(kAwayStripe)));
  shapes.push_back(mk_canvas_shape("TINY", tiny(g, team)));
  shapes.push_back(mk_canvas_shape("TEAM", teamword(g, team)));
  return shapes;
}

bool write_hud(const MkContext& ctx) {
  std::string error;
  const std::vector<MkShape> common = mk_hud_common_shapes(&error);
  if (common.empty()) {
    std::fprintf(stderr, "zebor-mkdata: %s\n", error.c_str());
    return false;
  }
  const FileEntry& commonrow = kRFFiles[static_cast<size_t>(kHudCommonRow)];
  if (!writeentry(mk_archive_staging(ctx, commonrow.location - RFLOC_BIG) / commonrow.name, common)) return false;

  LeagueSources league;
  if (!readLeagueSources(mk_content_dir(), &league, &error)) {
    std::fprintf(stderr, "zebor-mkdata: %s\n", error.c_str());
    return false;
  }
  std::vector<ArchiveEntry> logos;
  for (const TeamSource& team : league.teams) {
    const std::vector<MkShape> shapes = mk_hud_logo_shapes(team, &error);
    if (shapes.empty()) {
      std::fprintf(stderr, "zebor-mkdata: %s\n", error.c_str());
      return false;
    }
    char name[16];
    std::snprintf(name, sizeof name, "LOGO%02d.FSH", team.id);
    logos.push_back(ArchiveEntry{name, mk_shape_file(shapes)});
  }
  const FileEntry& row = kRFFiles[static_cast<size_t>(kHudLogoArchiveRow)];
  const fs::path target = mk_dir_path(ctx, row.location) / row.name;
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  if (!write_archive(target.string(), ArchiveForm::form2, logos, &error)) {
    std::fprintf(stderr, "zebor-mkdata: %s: %s\n", target.c_str(), error.c_str());
    return false;
  }
  return true;
}

}  // namespace mkdata
