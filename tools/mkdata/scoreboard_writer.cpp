// The scoreboard's entries of "ARENA.VIV": the board model and face, the
// digits, the animation banks and the team flags.
#include "mkdata/scoreboard_writer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "mkdata/league_sources.h"
#include "mkdata/wordmark.h"
#include "mkdata/writers.h"

namespace mkdata {

namespace {

constexpr int32_t kArenas = 29;
constexpr uint8_t kClutARGB = 0x2A;  // a palette attachment of 0xAARRGGBB words

// The game font's master drawings, read once.
const MkGlyphs& glyphs() {
  static const MkGlyphs g = mk_master_glyphs(nullptr);
  return g;
}

using Canvas = MkCanvas;

// A one-pixel frame round the box from (x0, y0) to (x1, y1), both inclusive.
void rect(Canvas& c, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t v) {
  for (int32_t x = x0; x <= x1; ++x) c.set(x, y0, v), c.set(x, y1, v);
  for (int32_t y = y0; y <= y1; ++y) c.set(x0, y, v), c.set(x1, y, v);
}

int32_t textwidth(const std::string& text) { return mk_word_width(text, FontStyle{}); }

// Text with its top-left at (x, y), one pixel a glyph pixel.
void text(Canvas& c, const std::string& s, int32_t x, int32_t y, uint8_t ink) {
  mk_draw_word(c, glyphs(), s, x, y, FontStyle{}, ink);
}

MkShape shapeof(const std::string& tag, const Canvas& c) { return mk_canvas_shape(tag, c); }
MkShape paletteshape(const std::vector<uint32_t>& colours) { return mk_palette_shape(colours); }

// Digits of three by five pixels in a five by seven cell: a tens digit and
// its units digit five pixels apart keep a column of casing between them.
constexpr const char* kDigits[10][5] = {
    {"###", "#.#", "#.#", "#.#", "###"}, {".#.", "##.", ".#.", ".#.", "###"}, {"###", "..#", "###", "#..", "###"},
    {"###", "..#", "###", "..#", "###"}, {"#.#", "#.#", "###", "..#", "..#"}, {"###", "#..", "###", "..#", "###"},
    {"###", "#..", "###", "#.#", "###"}, {"###", "..#", "..#", ".#.", ".#."}, {"###", "#.#", "###", "#.#", "###"},
    {"###", "#.#", "###", "..#", "###"},
};

Canvas digit(int32_t d) {
  Canvas c(5, 7, kBoardCasing);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 3; ++x)
      if (kDigits[d][y][x] == '#') c.set(1 + x, 1 + y, kBoardDigit);
  return c;
}

// The face's layout: fields 0-9 and the animation area (12).
constexpr std::array<std::pair<int32_t, int32_t>, 13> kSpots = {{
    {37, 3},   // 0 clock: minutes, seconds 12 pixels to the right
    {46, 12},  // 1 period
    {6, 3},    // 2 home goals
    {80, 3},   // 3 away goals
    {3, 22},   // 4 home first penalty
    {70, 22},  // 5 away first penalty
    {3, 31},   // 6 home second penalty
    {70, 31},  // 7 away second penalty
    {6, 12},   // 8 home shots
    {80, 12},  // 9 away shots
    {0, 0},    // 10 not on this board
    {0, 0},    // 11 not on this board
    {32, 21},  // 12 animation pictures
}};

Canvas face() {
  Canvas c(kBoardFaceWidth, kBoardFaceHeight, kBoardCasing);
  rect(c, 0, 0, c.w - 1, c.h - 1, kBoardFrame);
  // The clock's colon, the labels, the picture's frame.
  c.set(48, 5, kBoardDigit);
  c.set(48, 8, kBoardDigit);
  text(c, "PER", 27, 12, kBoardLabel);
  text(c, "SOG", 40, 30, kBoardLabel);  // hidden behind the pictures; its edge frames them
  rect(c, kSpots[12].first - 1, kSpots[12].second - 1, kSpots[12].first + kBoardPictureWidth,
         kSpots[12].second + kBoardPictureHeight, kBoardFrame);
  text(c, "PEN", 3, 40, kBoardLabel);
  text(c, "PEN", 76, 40, kBoardLabel);
  return c;
}

// A flag field waving: each column moves up or down by a sine of its
// place and the frame's phase.
Canvas flag(const std::string& code, int32_t frame) {
  Canvas f(kBoardPictureWidth, kBoardPictureHeight, 0);
  Canvas flat(kBoardPictureWidth, 18, 2);
  for (int32_t y = 0; y < flat.h; ++y)
    for (int32_t x = flat.w / 2; x < flat.w; ++x) flat.set(x, y, 3);
  for (int32_t y = 0; y < flat.h; ++y) flat.set(0, y, 3), flat.set(flat.w - 1, y, 2);
  text(flat, code, (flat.w - textwidth(code)) / 2, 6, 1);
  for (int32_t x = 0; x < f.w; ++x) {
    const double phase = 2.0 * std::numbers::pi * (x / 32.0 + frame / 3.0);
    const auto dy = static_cast<int32_t>(std::lround(2.0 * std::sin(phase)));
    for (int32_t y = 0; y < flat.h; ++y) f.set(x, 3 + y + dy, flat.at(x, y));
  }
  return f;
}

uint32_t hashcode(const std::string& s) {
  uint32_t h = 2166136261u;
  for (char ch : s) h = (h ^ static_cast<uint8_t>(ch)) * 16777619u;
  return h;
}

constexpr uint32_t kTeamColours[10] = {0xB01C2C, 0x1C3C9C, 0x106030, 0xE0A020, 0x6A1C8C,
                                       0xD06010, 0x0C7890, 0x8C1010, 0x2A2A2A, 0xF0F0F0};

void addfaces(const MeshRange& r, std::vector<int32_t>* part) {
  for (int32_t f = r.firstface; f < r.firstface + r.facecount; ++f) part->push_back(f);
}

}  // namespace

std::vector<std::pair<int32_t, int32_t>> board_face_spots() { return {kSpots.begin(), kSpots.end()}; }

OriModel board_model(int32_t arena) {
  OriModel m;
  char name[32];
  std::snprintf(name, sizeof name, "score_%02d.fsh", arena);
  m.texturefile = name;
  m.materials.push_back({"SCOR", "SCOR", 0xFFFFFF, true, {}});
  m.materials.push_back({"casing", "", 0x202428, false, {}});
  m.materials.push_back({"cable", "", 0x505050, false, {}});
  const int32_t top = kBoardBottom + 2 * kBoardHalfHeight;
  const MeshRange board = addbox(m, {0, kBoardBottom + kBoardHalfHeight, 0},
                                 {kBoardHalfWidth, kBoardHalfHeight, kBoardHalfWidth}, 1);
  // The four sides show the face upright (box faces 0, 1, 4, 5: -z, +z, -x,
  // +x; texture corners 0 top-left, 1 top-right, 2 bottom-right, 3
  // bottom-left). Seen from outside, "right" is +x on the -z side, -x on
  // the +z side, -z on the -x side and +z on the +x side.
  m.uvs = {{0, 0}, {kBoardFaceWidth - 1, 0}, {kBoardFaceWidth - 1, kBoardFaceHeight - 1}, {0, kBoardFaceHeight - 1}};
  for (const int32_t face : {0, 1, 4, 5}) {
    OriModelFace& f = m.faces[static_cast<size_t>(board.firstface + face)];
    // addbox may have reversed the loop: each vertex's corner by its place.
    f.uvs.clear();
    for (int32_t v : f.vertices) {
      const auto& p = m.points[static_cast<size_t>(v)];
      const bool up = p[1] > kBoardBottom + kBoardHalfHeight;
      bool right = false;
      if (face == 0) right = p[0] > 0;
      if (face == 1) right = p[0] < 0;
      if (face == 4) right = p[2] < 0;
      if (face == 5) right = p[2] > 0;
      f.uvs.push_back(up ? (right ? 1 : 0) : (right ? 2 : 3));
    }
    f.material = 0;
    f.flags = 0x80 | 0x1000;
    f.drawtype = 12;
  }
  for (int32_t f = board.firstface; f < board.firstface + board.facecount; ++f)
    if (m.faces[static_cast<size_t>(f)].material == 1) m.faces[static_cast<size_t>(f)].drawtype = 10;
  const MeshRange cable = addbox(m, {0, (top + kBoardCableTop) / 2, 0}, {8, (kBoardCableTop - top) / 2, 8}, 2);
  for (int32_t f = cable.firstface; f < cable.firstface + cable.facecount; ++f)
    m.faces[static_cast<size_t>(f)].drawtype = 10;
  OriModelPart outside{"OUTSIDE", {}, false, 0, 0};
  OriModelPart cablepart{"CABLE", {}, false, 0, 0};
  addfaces(board, &outside.indices);
  addfaces(cable, &cablepart.indices);
  m.parts = {outside, cablepart};
  m.points.push_back({0, top, 0});
  m.namedpoints.push_back({"TOP", static_cast<int32_t>(m.points.size()) - 1});
  return m;
}

std::vector<MkShape> board_shapes() {
  std::vector<MkShape> shapes;
  shapes.push_back(paletteshape({0x141414, 0xFFB020, 0xD8D8D8, 0x3050C0}));
  MkShape f = shapeof("SCOR", face());
  f.hotspots = board_face_spots();
  shapes.push_back(f);
  for (int32_t d = 0; d < 10; ++d) shapes.push_back(shapeof("NUM" + std::to_string(d), digit(d)));
  return shapes;
}

std::vector<MkShape> board_text_bank(const std::string& s, uint32_t ink, uint32_t ground) {
  std::vector<MkShape> shapes;
  shapes.push_back(paletteshape({0x000000, ink, ground, 0xFFFFFF}));
  const int32_t width = textwidth(s);
  const int32_t y = (kBoardPictureHeight - 7) / 2;
  if (width <= kBoardPictureWidth - 2) {
    // Short words flash: ink on the ground, white on the ground, the ground
    // on ink.
    const int32_t x = (kBoardPictureWidth - width) / 2;
    for (int32_t k = 0; k < 3; ++k) {
      Canvas c(kBoardPictureWidth, kBoardPictureHeight, k == 2 ? 1 : 2);
      text(c, s, x, y, k == 0 ? 1 : (k == 1 ? 3 : 2));
      shapes.push_back(shapeof("P" + std::to_string(k), c));
    }
    return shapes;
  }
  // Longer texts run from right to left, 8 pixels a picture.
  const int32_t frames = std::min(24, std::max(3, (width + kBoardPictureWidth) / 8 + 1));
  for (int32_t k = 0; k < frames; ++k) {
    Canvas c(kBoardPictureWidth, kBoardPictureHeight, 2);
    text(c, s, kBoardPictureWidth - 8 * k, y, 1);
    shapes.push_back(shapeof("P" + std::to_string(k), c));
  }
  return shapes;
}

std::vector<MkShape> board_flag_bank(const std::string& code, uint32_t colour0, uint32_t colour1) {
  std::vector<MkShape> shapes;
  shapes.push_back(paletteshape({0x000000, 0xFFFFFF, colour0, colour1}));
  for (int32_t k = 0; k < 3; ++k) shapes.push_back(shapeof("F" + std::to_string(k), flag(code, k)));
  return shapes;
}

std::vector<MkShape> arena_team_flag(const std::string& code, uint32_t colour0, uint32_t colour1) {
  MkShape f = shapeof("FLAG", flag(code, 0));
  std::vector<uint32_t> own(256, 0xFF000000u);
  const uint32_t colours[4] = {0x000000, 0xFFFFFF, colour0, colour1};
  for (size_t i = 0; i < 4; ++i) own[i] = 0xFF000000u | colours[i];
  f.palette.type = kClutARGB;
  f.palette.colours = own;
  // The file's palette too: in software the flag's colours join the
  // palette from it (without it the flag would be drawn black).
  return {paletteshape({colours[0], colours[1], colours[2], colours[3]}), f};
}

std::pair<uint32_t, uint32_t> board_team_colours(const std::string& code) {
  const uint32_t h = hashcode(code);
  const uint32_t a = h % 10;
  uint32_t b = (h / 10) % 10;
  if (b == a) b = (a + 3) % 10;
  return {kTeamColours[a], kTeamColours[b]};
}

bool board_archive_entries(std::vector<ArchiveEntry>* out, std::string* error) {
  LeagueSources league;
  if (!readLeagueSources(mk_content_dir(), &league, error)) return false;
  if (glyphs().empty()) {
    if (error) *error = "content/fonts/master.txt: no glyphs";
    return false;
  }
  const std::vector<uint8_t> face = mk_shape_file(board_shapes());
  for (int32_t arena = 0; arena < kArenas; ++arena) {
    char name[32];
    std::snprintf(name, sizeof name, "score_%02d.ori", arena);
    out->push_back({name, ori_image(board_model(arena))});
    std::snprintf(name, sizeof name, "score_%02d.fsh", arena);
    out->push_back({name, face});
    std::string arenaname = "ZEBOR ARENA";
    for (const TeamSource& t : league.teams)
      if (t.id == arena && !t.arena.empty()) arenaname = t.arena;
    for (char& ch : arenaname) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    std::snprintf(name, sizeof name, "anim_%02d.fsh", arena);
    out->push_back({name, mk_shape_file(board_text_bank(arenaname, 0xFFD040, 0x102060))});
  }
  const std::pair<const char*, std::array<uint32_t, 2>> banks[] = {
      {"animzeb", {0xFFD040, 0x1C3C9C}}, {"animdru", {0xFFFFFF, 0xA01818}}, {"clap", {0x101010, 0xF0C020}},
      {"goal", {0xFF2020, 0xFFF0A0}},    {"louder", {0xFFFFFF, 0x106030}},  {"noise", {0xF0F0F0, 0x6A1C8C}},
  };
  const char* words[] = {"ZEBOR", "DRUMS", "CLAP", "GOAL", "LOUDER", "NOISE"};
  for (size_t i = 0; i < std::size(banks); ++i)
    out->push_back({std::string(banks[i].first) + ".fsh",
                    mk_shape_file(board_text_bank(words[i], banks[i].second[0], banks[i].second[1]))});
  for (int32_t t = 0; t < kBoardFlags; ++t) {
    std::string code = "T" + std::to_string(t);
    for (const TeamSource& s : league.teams)
      if (s.id == t && !s.code.empty()) code = s.code;
    const auto [a, b] = board_team_colours(code);
    char name[32];
    std::snprintf(name, sizeof name, "flag_%02d.fsh", t);
    out->push_back({name, mk_shape_file(board_flag_bank(code, a, b))});
    // The roof's flag of the sides with team values 26-45 (the name
    // space-padded like the arena asks for it).
    if (t >= kArenaFlagFirst && t <= kArenaFlagLast) {
      std::snprintf(name, sizeof name, "iflag_%2d.fsh", t);
      out->push_back({name, mk_shape_file(arena_team_flag(code, a, b))});
    }
  }
  return true;
}

}  // namespace mkdata
