// The front end's logos, small team shapes and city pictures (see
// frontend_writer.h).
#include "mkdata/frontend_writer.h"

#include <cstdio>
#include <string>

#include "mkdata/archive_writer.h"
#include "mkdata/pack.h"
#include "mkdata/wordmark.h"
#include "shell/resfile.h"

namespace mkdata {

namespace fs = std::filesystem;

namespace {

constexpr int32_t kLogos = 49;
constexpr int32_t kFirstLogoRow = 21;
constexpr int32_t kTeamNameRow = 109;
constexpr int32_t kCityRow = 273;
constexpr int32_t kArenas = 29;
constexpr FontStyle kInitials{3, true, false};
constexpr FontStyle kSmall{2, true, false};

// Palette entries of a logo.
constexpr uint8_t kFirst = 0, kSecond = 1, kWhite = 2, kShade = 3, kClear = 255;

// A palette of 256 colours: the logo's four, a grey ramp for the rest and
// black at 255. Includes a near-black the game raises to (8, 8, 8).
MkShapePalette logopalette(uint32_t first, uint32_t second) {
  MkShapePalette p;
  p.type = 0x24;
  p.colours.resize(256);
  for (int32_t i = 0; i < 256; ++i) {
    const auto v = static_cast<uint32_t>(i);
    p.colours[static_cast<size_t>(i)] = 0xFF000000u | v << 16 | v << 8 | v;
  }
  p.colours[kFirst] = 0xFF000000u | first;
  p.colours[kSecond] = 0xFF000000u | second;
  p.colours[kWhite] = 0xFFFFFFFFu;
  p.colours[kShade] = 0xFF030200u;
  p.colours[kClear] = 0xFF000000u;
  return p;
}

// A round badge: a ring in the second colour, the first colour inside, a
// dark rim and the code in white.
MkCanvas badge(const MkGlyphs& g, const std::string& code, int32_t size) {
  MkCanvas c(size, size, kClear);
  const int32_t r = size / 2 - 1, cx = size / 2, cy = size / 2;
  for (int32_t y = 0; y < size; ++y) {
    for (int32_t x = 0; x < size; ++x) {
      const int32_t dx = x - cx, dy = y - cy, d2 = dx * dx + dy * dy;
      if (d2 > r * r) continue;
      if (d2 > (r - 2) * (r - 2)) {
        c.set(x, y, kShade);
      } else if (d2 > (r - 8) * (r - 8)) {
        c.set(x, y, kSecond);
      } else {
        c.set(x, y, kFirst);
      }
    }
  }
  const FontStyle& style = mk_word_width(code, kInitials) <= size - 20 ? kInitials : kSmall;
  mk_draw_word_centred(c, g, code, cx, cy, style, kWhite);
  return c;
}

MkShape withpalette(MkShape s, const MkShapePalette& p) {
  s.palette = p;
  return s;
}

struct TeamLook {
  std::string code;
  uint32_t first, second;
};

TeamLook lookof(const LeagueSources& league, int32_t n) {
  if (n >= 0 && n < static_cast<int32_t>(league.teams.size()) && league.teams[static_cast<size_t>(n)].id == n) {
    const TeamSource& t = league.teams[static_cast<size_t>(n)];
    return {t.code, t.colours[0], t.colours[1]};
  }
  return {"ZEB", 0x0B2545, 0xF4D03F};
}

// The city picture's pixel: a dusk sky, a skyline lit by windows, the
// arena's roof and the ice, all varied by the arena number.
uint8_t citypixel(int32_t arena, int32_t x, int32_t y) {
  const int32_t horizon = 300;
  if (y >= 400) return static_cast<uint8_t>(200 + ((x / 16 + y / 8) & 1) * 8);  // ice in squares
  const uint32_t h = static_cast<uint32_t>(x / 24) * 2654435761u + static_cast<uint32_t>(arena) * 40503u;
  const int32_t top = horizon - 40 - static_cast<int32_t>(h % 140);
  if (y >= horizon) return static_cast<uint8_t>(40 + (y - horizon) / 4);  // the arena's front
  if (y >= top) {
    const bool window = (x % 6) < 3 && (y % 9) < 4 && ((h >> 7) + static_cast<uint32_t>(x / 6 + y / 9)) % 3 == 0;
    return window ? 230 : 24;
  }
  return static_cast<uint8_t>(60 + y * 80 / horizon);  // sky
}

}  // namespace

std::vector<MkShape> mk_frontend_logo(const LeagueSources& league, int32_t n, std::string* error) {
  const MkGlyphs g = mk_master_glyphs(error);
  if (g.empty()) return {};
  const TeamLook look = lookof(league, n);
  return {withpalette(mk_canvas_shape("LOGO", badge(g, look.code, 96)), logopalette(look.first, look.second))};
}

std::vector<MkShape> mk_city_picture(int32_t arena) {
  MkShapePalette grey;
  grey.type = 0x24;
  for (int32_t i = 0; i < 256; ++i) {
    // A bluish ramp: the night sky and the ice share it.
    const auto v = static_cast<uint32_t>(i);
    grey.colours.push_back(0xFF000000u | (v * 3 / 4) << 16 | (v * 7 / 8) << 8 | v);
  }
  std::vector<MkShape> strips;
  const int32_t widths[3] = {213, 213, 214};
  int32_t left = 0;
  for (int32_t i = 0; i < 3; ++i) {
    MkShape s;
    s.tag = "CT0" + std::to_string(i);
    s.type = 0x7B;
    s.width = widths[i];
    s.height = 480;
    const int32_t base = left;
    s.rows = mk_shape_rows(s.type, s.width, s.height,
                           [&](int32_t x, int32_t y) { return citypixel(arena, base + x, y); });
    s.palette = grey;
    strips.push_back(std::move(s));
    left += widths[i];
  }
  return strips;
}

bool write_frontend(const MkContext& ctx) {
  std::string error;
  LeagueSources league;
  if (!readLeagueSources(mk_content_dir(), &league, &error)) {
    std::fprintf(stderr, "zebor-mkdata: %s\n", error.c_str());
    return false;
  }
  const MkGlyphs g = mk_master_glyphs(&error);
  if (g.empty()) {
    std::fprintf(stderr, "zebor-mkdata: %s\n", error.c_str());
    return false;
  }
  // The logos: archive entries staged for the rows writer.
  std::vector<ArchiveEntry> small;
  for (int32_t n = 0; n < kLogos; ++n) {
    const std::vector<MkShape> logo = mk_frontend_logo(league, n, &error);
    const FileEntry& row = kRFFiles[static_cast<size_t>(kFirstLogoRow + n)];
    const std::vector<uint8_t> file = mk_shape_file(logo);
    if (!mk_write_file(mk_archive_staging(ctx, row.location - RFLOC_BIG) / row.name, mk_pack(file, MkPack::run, false)))
      return false;
    const TeamLook look = lookof(league, n);
    char name[16];
    std::snprintf(name, sizeof name, "lg%02d.fsh", static_cast<int>(n));
    const std::vector<MkShape> mini = {
        withpalette(mk_canvas_shape("LGSM", badge(g, look.code, 40)), logopalette(look.first, look.second))};
    small.push_back(ArchiveEntry{name, mk_shape_file(mini)});
  }
  const auto writearchive = [&](int32_t rowid, const std::vector<ArchiveEntry>& entries) {
    const FileEntry& row = kRFFiles[static_cast<size_t>(rowid)];
    const fs::path target = mk_dir_path(ctx, row.location) / row.name;
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (!write_archive(target.string(), ArchiveForm::form2, entries, &error)) {
      std::fprintf(stderr, "zebor-mkdata: %s: %s\n", target.c_str(), error.c_str());
      return false;
    }
    return true;
  };
  if (!writearchive(kTeamNameRow, small)) return false;
  // The small data set holds the fallback picture only.
  std::vector<ArchiveEntry> cities;
  for (int32_t arena = 0; arena < kArenas; ++arena) {
    if (ctx.small && arena != 1) continue;
    char name[16];
    std::snprintf(name, sizeof name, "CT%02d.FSH", static_cast<int>(arena));
    cities.push_back(ArchiveEntry{name, mk_pack(mk_shape_file(mk_city_picture(arena)), MkPack::run, false)});
  }
  return writearchive(kCityRow, cities);
}

}  // namespace mkdata
