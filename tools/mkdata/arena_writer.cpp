#include "mkdata/arena_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <sstream>

#include "mkdata/arena_models_writer.h"
#include "mkdata/league_sources.h"
#include "mkdata/wordmark.h"
#include "mkdata/fireworks_writer.h"
#include "mkdata/icemachine_writer.h"
#include "mkdata/scoreboard_writer.h"
#include "shell/resfile.h"

namespace mkdata {

namespace fs = std::filesystem;

namespace {

constexpr uint8_t kType8 = 0x7B;
constexpr uint8_t kPaletteRGB8 = 0x24;
// A picture's own palette of 0xAARRGGBB entries.
constexpr uint8_t kClutARGB = 0x2A;
constexpr int32_t kArenaRow = 159;  // "ARENA.VIV"

// ---- model helpers ---------------------------------------------------------------

// Appends a face lying on the ice, wound to face up (the file's winding is
// opposite to the right-hand rule of the upward normal).
void upface(OriModel& m, std::vector<int32_t> v, int32_t material, int32_t drawtype) {
  double ny = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    const auto& a = m.points[static_cast<size_t>(v[i])];
    const auto& b = m.points[static_cast<size_t>(v[(i + 1) % v.size()])];
    ny += static_cast<double>(a[2] - b[2]) * static_cast<double>(a[0] + b[0]);
  }
  if (ny > 0) std::reverse(v.begin(), v.end());
  OriModelFace f;
  f.vertices = std::move(v);
  f.material = material;
  f.drawtype = drawtype;
  m.faces.push_back(f);
}

int32_t addpoint(OriModel& m, int32_t x, int32_t y, int32_t z) {
  m.points.push_back({x, y, z});
  return static_cast<int32_t>(m.points.size()) - 1;
}

// A flat quad x0..x1 by z0..z1 on the ice; returns its face index.
int32_t addquad(OriModel& m, int32_t x0, int32_t z0, int32_t x1, int32_t z1, int32_t material, int32_t drawtype) {
  const int32_t a = addpoint(m, x0, 0, z0), b = addpoint(m, x1, 0, z0);
  const int32_t c = addpoint(m, x1, 0, z1), d = addpoint(m, x0, 0, z1);
  upface(m, {a, b, c, d}, material, drawtype);
  return static_cast<int32_t>(m.faces.size()) - 1;
}

int32_t addmaterial(OriModel& m, const std::string& name, uint32_t colour, bool textured) {
  m.materials.push_back({name, "", colour, textured, {}});
  return static_cast<int32_t>(m.materials.size()) - 1;
}

// The x of the rink's edge at a z inside the corner region (|z| > corner z).
double edgex(double z) {
  const double dz = std::fabs(z) - kRinkCornerZ;
  if (dz <= 0) return kRinkHalfWidthX;
  return kRinkCornerX + std::sqrt(std::max(0.0, double{kRinkCornerRadius} * kRinkCornerRadius - dz * dz));
}

// The ice cell spans: 8 columns across, 20 rows along.
constexpr int32_t kCellColumns = 8;
constexpr int32_t kCellRows = 20;
constexpr int32_t kCellX = 2 * kRinkHalfWidthX / kCellColumns;   // 510
constexpr int32_t kCellZ = 2 * kRinkHalfLengthZ / kCellRows;     // 480

// A cell wholly outside the rounded corners is left out.
bool celloutside(int32_t x0, int32_t z0, int32_t x1, int32_t z1) {
  const int32_t cx = x0 + x1 > 0 ? kRinkCornerX : -kRinkCornerX;
  const int32_t cz = z0 + z1 > 0 ? kRinkCornerZ : -kRinkCornerZ;
  const double nx = std::clamp<double>(cx, std::min(x0, x1), std::max(x0, x1));
  const double nz = std::clamp<double>(cz, std::min(z0, z1), std::max(z0, z1));
  if (std::abs(nz) <= kRinkCornerZ || std::abs(nx) <= kRinkCornerX) return false;
  return std::hypot(nx - cx, nz - cz) >= kRinkCornerRadius;
}

constexpr int32_t kLogoHalf = 300;  // the centre logo, 600 units square

const char* const kPieces2[4] = {"C200", "C201", "C210", "C211"};
const char* const kPieces4[16] = {"C300", "C301", "C302", "C303", "C310", "C311", "C312", "C313",
                                  "C320", "C321", "C322", "C323", "C330", "C331", "C332", "C333"};

// The logo cut into n x n pieces: piece "Cnrc" covers row r (from -z) and
// column c (from -x).
void addlogo(OriModel& m, int32_t n, const char* const* names, const std::string& part) {
  OriModelPart p;
  p.name = part;
  const int32_t step = 2 * kLogoHalf / n;
  for (int32_t r = 0; r < n; ++r) {
    for (int32_t c = 0; c < n; ++c) {
      const int32_t mat = addmaterial(m, names[r * n + c], 0xFFFFFFFF, true);
      const int32_t x0 = -kLogoHalf + c * step, z0 = -kLogoHalf + r * step;
      p.indices.push_back(addquad(m, x0, z0, x0 + step, z0 + step, mat, 12));
    }
  }
  m.parts.push_back(p);
}

// ---- art -----------------------------------------------------------------------------

using Canvas = MkCanvas;

// Text centred on the canvas, each glyph pixel a scale x scale block.
void drawtext(Canvas& c, const MkGlyphs& glyphs, const std::string& text, int32_t scale, uint8_t ink) {
  const FontStyle style{scale, false, false};
  const int32_t x0 = (c.w - mk_word_width(text, style)) / 2, y0 = (c.h - mk_word_height(style)) / 2;
  mk_draw_word(c, glyphs, text, x0, y0, style, ink);
}

// A small deterministic generator for the scratches.
uint32_t mix(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  x ^= x >> 16;
  return x;
}

// Fine scratches: short diagonal strokes of the darker ice entries 1-7 over
// entry 0, fewer on the smaller textures so that each reads alike from afar.
Canvas scratches(int32_t size, uint32_t seed) {
  Canvas c(size, size, 0);
  const int32_t strokes = size / 2;
  for (int32_t s = 0; s < strokes; ++s) {
    const uint32_t r = mix(seed * 131u + static_cast<uint32_t>(s));
    const int32_t x = static_cast<int32_t>(r % static_cast<uint32_t>(size));
    const int32_t y = static_cast<int32_t>((r >> 8) % static_cast<uint32_t>(size));
    const int32_t len = 2 + static_cast<int32_t>((r >> 16) % static_cast<uint32_t>(std::max(2, size / 8)));
    const int32_t dir = (r >> 24) & 1 ? 1 : -1;
    const auto shade = static_cast<uint8_t>(1 + (r >> 25) % 7);
    for (int32_t k = 0; k < len; ++k) c.set((x + k) % size, (y + dir * k + size) % size, shade);
  }
  return c;
}

MkShape shapeof(const std::string& tag, const Canvas& c, int32_t posx, int32_t posy) {
  MkShape s;
  s.tag = tag;
  s.type = kType8;
  s.width = c.w;
  s.height = c.h;
  s.posx = posx;
  s.posy = posy;
  s.rows = mk_shape_rows(kType8, c.w, c.h, [&c](int32_t x, int32_t y) { return c.at(x, y); });
  return s;
}

Canvas cut(const Canvas& src, int32_t x0, int32_t y0, int32_t w, int32_t h) {
  Canvas c(w, h, 0);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) c.set(x, y, src.at(x0 + x, y0 + y));
  return c;
}

// Club colour pairs, picked by the club code.
constexpr uint32_t kClubColours[8][2] = {
    {0xB01C2C, 0xF0D040}, {0x1C3C9C, 0xE8E8E8}, {0x106030, 0xF0F0F0}, {0x202020, 0xE0A020},
    {0x6A1C8C, 0xE0E0E0}, {0xD06010, 0x102040}, {0x0C7890, 0xF0E0A0}, {0x8C1010, 0x2A2A2A},
};
// Entries 8-39 of the bank's palette.
constexpr int32_t kBadgeFill = 8, kBadgeRing = 9, kBadgeInk = 10, kLogoGround = 11;
constexpr int32_t kAdGround[2] = {12, 14}, kAdInk[2] = {13, 15};
constexpr uint32_t kAdColours[4] = {0xF4F4F0, 0x1A3A8A, 0xF6F0DC, 0x9A1A1A};

// The ice palette: the ice and seven scratches, then the logo and ad
// colours, the rest black.
std::vector<uint32_t> bankpalette(const RinkArenaArt& art) {
  std::vector<uint32_t> p(kRinkBankColours, 0xFF000000u);
  constexpr uint32_t kIce[8] = {0xE6EEF6, 0xDCE6F0, 0xD4DFEB, 0xCCD8E6, 0xC4D2E2, 0xD8E2EE, 0xE0E8F2, 0xBCCADC};
  for (int32_t i = 0; i < 8; ++i) p[static_cast<size_t>(i)] = 0xFF000000u | kIce[i];
  uint32_t h = 0;
  for (char c : art.clubcode) h = h * 31u + static_cast<uint8_t>(c);
  const auto& club = kClubColours[h % 8];
  p[kBadgeFill] = 0xFF000000u | club[0];
  p[kBadgeRing] = 0xFF000000u | club[1];
  p[kBadgeInk] = 0xFFFFFFFFu;
  p[kLogoGround] = 0xFF000000u | kIce[0];
  p[static_cast<size_t>(kAdGround[0])] = 0xFF000000u | kAdColours[0];
  p[static_cast<size_t>(kAdInk[0])] = 0xFF000000u | kAdColours[1];
  p[static_cast<size_t>(kAdGround[1])] = 0xFF000000u | kAdColours[2];
  p[static_cast<size_t>(kAdInk[1])] = 0xFF000000u | kAdColours[3];
  return p;
}

// The club's badge: a disc in its first colour with a ring of its second,
// the code across it in the game font.
Canvas badge(const RinkArenaArt& art, const MkGlyphs& glyphs) {
  constexpr int32_t kSize = 64;
  Canvas c(kSize, kSize, kLogoGround);
  for (int32_t y = 0; y < kSize; ++y) {
    for (int32_t x = 0; x < kSize; ++x) {
      const double d = std::hypot(x - 31.5, y - 31.5);
      if (d < 27) c.set(x, y, kBadgeFill);
      else if (d < 31) c.set(x, y, kBadgeRing);
    }
  }
  drawtext(c, glyphs, art.clubcode, art.clubcode.size() > 2 ? 3 : 4, kBadgeInk);
  return c;
}

Canvas advert(const std::string& sponsor, int32_t which, const MkGlyphs& glyphs) {
  Canvas c(128, 32, static_cast<uint8_t>(kAdGround[which]));
  for (int32_t x = 0; x < 128; ++x) {
    c.set(x, 1, static_cast<uint8_t>(kAdInk[which]));
    c.set(x, 30, static_cast<uint8_t>(kAdInk[which]));
  }
  drawtext(c, glyphs, sponsor, 2, static_cast<uint8_t>(kAdInk[which]));
  return c;
}

std::vector<std::string> readsponsors(std::string* error) {
  std::vector<std::string> out;
  std::ifstream in(mk_content_dir() / "arena" / "sponsors.txt");
  if (!in) {
    if (error) *error = "content/arena/sponsors.txt: cannot be read";
    return out;
  }
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line.size() > 10) {
      if (error) *error = "content/arena/sponsors.txt: \"" + line + "\" is longer than 10 characters";
      return {};
    }
    out.push_back(line);
  }
  if (out.empty() && error) *error = "content/arena/sponsors.txt: no sponsor";
  return out;
}

}  // namespace

OriModel rink_ice_model() {
  OriModel m;
  const int32_t ice = addmaterial(m, "0ice", 0xFFE6EEF6, true);
  m.materials[static_cast<size_t>(ice)].tag = "ICE0";
  addmaterial(m, "newice", 0xFFE6EEF6, false);
  // The ice in cells, the corners' outside cells left out.
  OriModelPart polys{"icepolys", {}, false, 0, 0};
  for (int32_t r = 0; r < kCellRows; ++r) {
    for (int32_t c = 0; c < kCellColumns; ++c) {
      const int32_t x0 = -kRinkHalfWidthX + c * kCellX, z0 = -kRinkHalfLengthZ + r * kCellZ;
      if (celloutside(x0, z0, x0 + kCellX, z0 + kCellZ)) continue;
      polys.indices.push_back(addquad(m, x0, z0, x0 + kCellX, z0 + kCellZ, ice, 12));
    }
  }
  m.parts.push_back(polys);
  // The centre logo whole and cut finer.
  const int32_t logo = addmaterial(m, "C100", 0xFFFFFFFF, true);
  m.parts.push_back({"center1", {addquad(m, -kLogoHalf, -kLogoHalf, kLogoHalf, kLogoHalf, logo, 12)}, false, 0, 0});
  addlogo(m, 2, kPieces2, "center4");
  addlogo(m, 4, kPieces4, "center16");
  // Two ads under the ice in the neutral zone, between the centre circle
  // and the neutral-zone dots.
  OriModelPart ads{"ads", {}, false, 0, 0};
  const int32_t ad1 = addmaterial(m, "AD01", 0xFFFFFFFF, true);
  const int32_t ad2 = addmaterial(m, "AD02", 0xFFFFFFFF, true);
  ads.indices.push_back(addquad(m, -480, 780, 480, 1020, ad1, 12));
  ads.indices.push_back(addquad(m, 480, -780, -480, -1020, ad2, 12));
  m.parts.push_back(ads);
  // The four corners of the ice for the floor mapper's depths.
  const int32_t corners[4][2] = {{-kRinkHalfWidthX, kRinkHalfLengthZ},
                                 {kRinkHalfWidthX, kRinkHalfLengthZ},
                                 {kRinkHalfWidthX, -kRinkHalfLengthZ},
                                 {-kRinkHalfWidthX, -kRinkHalfLengthZ}};
  for (int32_t i = 0; i < 4; ++i) {
    char name[4] = {'c', static_cast<char>('3' - i), 0, 0};
    m.namedpoints.push_back({name, addpoint(m, corners[i][0], 0, corners[i][1])});
  }
  return m;
}

OriModel rink_lines_model() {
  OriModel m;
  const int32_t fatred = addmaterial(m, "fat_red_lines", 0xFFC81E28, false);
  const int32_t fatblue = addmaterial(m, "fat_blue_lines", 0xFF1E3CC8, false);
  const int32_t thinred = addmaterial(m, "thin_red_lines", 0xFFC81E28, false);
  addmaterial(m, "crease", 0xFF78AADC, false);
  // A line across the ice at z, in pieces so that each end's width follows
  // its own depth.
  auto across = [&m](int32_t z, int32_t material, OriModelPart& part) {
    const double half = edgex(z);
    constexpr int32_t kPieces = 8;
    int32_t prev = addpoint(m, static_cast<int32_t>(std::lround(-half)), 0, z);
    for (int32_t i = 1; i <= kPieces; ++i) {
      const int32_t x = static_cast<int32_t>(std::lround(-half + 2 * half * i / kPieces));
      const int32_t next = addpoint(m, x, 0, z);
      OriModelFace f;
      f.vertices = {prev, next};
      f.material = material;
      f.drawtype = 1;
      m.faces.push_back(f);
      part.indices.push_back(static_cast<int32_t>(m.faces.size()) - 1);
      prev = next;
    }
  };
  OriModelPart iceline{"ice_line", {}, false, 0, 0};
  OriModelPart ctrline{"ctr_line", {}, false, 0, 0};
  across(-kRinkBlueLineZ, fatblue, iceline);
  across(kRinkBlueLineZ, fatblue, iceline);
  across(-kRinkGoalLineZ, thinred, iceline);
  across(kRinkGoalLineZ, thinred, iceline);
  across(0, fatred, ctrline);
  m.parts.push_back(iceline);
  m.parts.push_back(ctrline);
  // Face-off points: 0-3 the end-zone spots, 4-7 the neutral-zone spots.
  m.namedpoints.push_back({"center", addpoint(m, 0, 0, 0)});
  const int32_t zs[2] = {kRinkEndSpotZ, kRinkNeutralSpotZ};
  for (int32_t k = 0; k < 8; ++k) {
    const int32_t x = (k & 1) ? kRinkSpotX : -kRinkSpotX;
    const int32_t z = (k & 2) ? zs[k / 4] : -zs[k / 4];
    m.namedpoints.push_back({"faceoff" + std::to_string(k), addpoint(m, x, 0, z)});
  }
  // The outline: eight points on each corner arc, going round.
  const int32_t cx[4] = {kRinkCornerX, kRinkCornerX, -kRinkCornerX, -kRinkCornerX};
  const int32_t cz[4] = {kRinkCornerZ, -kRinkCornerZ, -kRinkCornerZ, kRinkCornerZ};
  constexpr int32_t kPerCorner = kRinkOutlinePoints / 4;
  for (int32_t corner = 0; corner < 4; ++corner) {
    for (int32_t i = 0; i < kPerCorner; ++i) {
      // Corner 0 (+x, +z) runs from straight along +z to straight along +x,
      // each next corner a quarter turn on.
      const double a = (corner + static_cast<double>(i) / (kPerCorner - 1)) * std::numbers::pi / 2;
      const auto x = static_cast<int32_t>(std::lround(cx[corner] + kRinkCornerRadius * std::sin(a)));
      const auto z = static_cast<int32_t>(std::lround(cz[corner] + kRinkCornerRadius * std::cos(a)));
      char name[8];
      std::snprintf(name, sizeof name, "r%02d", corner * kPerCorner + i);
      m.namedpoints.push_back({name, addpoint(m, x, 0, z)});
    }
  }
  return m;
}

OriModel rink_circle_model() {
  OriModel m;
  const int32_t mat = addmaterial(m, "focircle", 0xFFC81E28, false);
  constexpr int32_t kSegments = 32, kInner = 675, kOuter = 693;
  OriModelPart ring{"circle", {}, false, 0, 0};
  int32_t first = static_cast<int32_t>(m.points.size());
  for (int32_t i = 0; i < kSegments; ++i) {
    const double a = 2 * std::numbers::pi * i / kSegments;
    addpoint(m, static_cast<int32_t>(std::lround(kInner * std::sin(a))), 0,
             static_cast<int32_t>(std::lround(kInner * std::cos(a))));
    addpoint(m, static_cast<int32_t>(std::lround(kOuter * std::sin(a))), 0,
             static_cast<int32_t>(std::lround(kOuter * std::cos(a))));
  }
  for (int32_t i = 0; i < kSegments; ++i) {
    const int32_t j = (i + 1) % kSegments;
    upface(m, {first + 2 * i, first + 2 * i + 1, first + 2 * j + 1, first + 2 * j}, mat, 10);
    ring.indices.push_back(static_cast<int32_t>(m.faces.size()) - 1);
  }
  m.parts.push_back(ring);
  // The hash ticks, 2 feet out from the circle on both sides.
  for (int32_t sx : {1, -1}) {
    for (int32_t sz : {1, -1}) {
      addquad(m, sx * 684, sz * 72 - 4, sx * 779, sz * 72 + 4, mat, 10);
    }
  }
  return m;
}

OriModel rink_crease_model() {
  OriModel m;
  const int32_t mat = addmaterial(m, "crease", 0xFF78AADC, false);
  // The mirror of the software crease template: its nine points from a
  // quarter to three quarters of a turn, x = -sin, z = -cos, so that the
  // crease drawn with the model mirrored again matches the software arc.
  const int32_t centre = addpoint(m, 0, 0, 0);
  std::vector<int32_t> arc;
  for (int32_t i = 0; i < 9; ++i) {
    const double a = (0.25 + i / 16.0) * 2 * std::numbers::pi;
    arc.push_back(addpoint(m, static_cast<int32_t>(std::lround(-270 * std::sin(a))), 0,
                           static_cast<int32_t>(std::lround(-270 * std::cos(a)))));
  }
  for (int32_t i = 0; i + 1 < 9; ++i) upface(m, {centre, arc[static_cast<size_t>(i)], arc[static_cast<size_t>(i + 1)]}, mat, 3);
  return m;
}

std::vector<MkShape> rink_ice_shapes(const RinkArenaArt& art) {
  std::vector<MkShape> shapes;
  std::string error;
  const auto glyphs = mk_master_glyphs(&error);
  MkShape pal;
  pal.tag = "!pal";
  pal.type = kPaletteRGB8;
  pal.width = kRinkBankColours;
  pal.height = 1;
  pal.centrex = static_cast<int16_t>(kRinkBankColours);  // colour count
  pal.centrey = 0;                                       // first entry
  for (uint32_t c : bankpalette(art)) {
    pal.rows.push_back(static_cast<uint8_t>(c >> 16));
    pal.rows.push_back(static_cast<uint8_t>(c >> 8));
    pal.rows.push_back(static_cast<uint8_t>(c));
  }
  shapes.push_back(pal);
  // Scratches at three sizes; the same seed for every arena.
  shapes.push_back(shapeof("ICE0", scratches(64, 1), 0, 0));
  shapes.push_back(shapeof("ICE1", scratches(32, 2), 64, 0));
  shapes.push_back(shapeof("ICE2", scratches(16, 3), 96, 0));
  const Canvas logo = badge(art, glyphs);
  shapes.push_back(shapeof("C100", logo, 128, 0));
  for (int32_t r = 0; r < 2; ++r)
    for (int32_t c = 0; c < 2; ++c)
      shapes.push_back(shapeof(kPieces2[r * 2 + c], cut(logo, c * 32, r * 32, 32, 32), (r * 2 + c) * 32, 64));
  for (int32_t r = 0; r < 4; ++r)
    for (int32_t c = 0; c < 4; ++c)
      shapes.push_back(shapeof(kPieces4[r * 4 + c], cut(logo, c * 16, r * 16, 16, 16), 128 + c * 16, 64 + r * 16));
  shapes.push_back(shapeof("AD01", advert(art.ads[0], 0, glyphs), 0, 128));
  shapes.push_back(shapeof("AD02", advert(art.ads[1], 1, glyphs), 128, 128));
  return shapes;
}

std::vector<std::string> rink_sponsors(std::string* error) { return readsponsors(error); }

bool rink_arena_art(int32_t arena, RinkArenaArt* out, std::string* error) {
  LeagueSources league;
  if (!readLeagueSources(mk_content_dir(), &league, error)) return false;
  const std::vector<std::string> sponsors = readsponsors(error);
  if (sponsors.empty()) return false;
  out->clubcode = "ZBR";
  for (const TeamSource& t : league.teams) {
    if (t.id == arena && !t.code.empty()) out->clubcode = t.code;
  }
  const auto n = sponsors.size();
  out->ads[0] = sponsors[static_cast<size_t>(2 * arena) % n];
  out->ads[1] = sponsors[static_cast<size_t>(2 * arena + 1) % n];
  return true;
}

bool rink_archive_entries(std::vector<ArchiveEntry>* out, std::string* error) {
  const OriModel ice = rink_ice_model();
  out->push_back({"ice.ori", ori_image(ice)});
  out->push_back({"icex.ori", ori_image(ice)});
  out->push_back({"focircle.ori", ori_image(rink_circle_model())});
  out->push_back({"crease.ori", ori_image(rink_crease_model())});
  out->push_back({"BRDS_00.ori", arena_board_image()});
  for (int32_t arena = 0; arena < kRinkArenas; ++arena) {
    RinkArenaArt art;
    if (!rink_arena_art(arena, &art, error)) return false;
    std::vector<MkShape> shapes = rink_ice_shapes(art);
    char name[32];
    std::snprintf(name, sizeof name, "ice_%02d.fsh", arena);
    out->push_back({name, mk_shape_file(shapes)});
    // A back end draws the pictures into its 16-bit texture pages through
    // each picture's own palette (without one, through whatever palette is
    // current): the hardware bank carries the bank's colours on every
    // picture, 255 see-through.
    std::vector<uint32_t> own = bankpalette(art);
    own.resize(256, 0xFF000000u);
    own[255] = 0x00000000u;
    for (MkShape& s : shapes) {
      if (s.type != kType8) continue;
      s.palette.type = kClutARGB;
      s.palette.colours = own;
    }
    std::snprintf(name, sizeof name, "icex_%02d.fsh", arena);
    out->push_back({name, mk_shape_file(shapes)});
  }
  return true;
}

bool arena_archive_entries(std::vector<ArchiveEntry>* out, std::string* error) {
  return rink_archive_entries(out, error) && arena_models_archive_entries(out, error) &&
         board_archive_entries(out, error) && fireworks_archive_entries(out, error) &&
         icemachine_archive_entries(out, error);
}

bool write_arena(const MkContext& ctx) {
  std::vector<ArchiveEntry> entries;
  std::string error;
  if (!arena_archive_entries(&entries, &error)) {
    std::fprintf(stderr, "arena: %s\n", error.c_str());
    return false;
  }
  const FileEntry& row = kRFFiles[kArenaRow];
  const fs::path path = mk_dir_path(ctx, row.location) / row.name;
  if (!write_archive(path.string(), ArchiveForm::form1, entries, &error)) {
    std::fprintf(stderr, "arena: %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  return true;
}

}  // namespace mkdata
