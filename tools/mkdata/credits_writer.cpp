// The credits show's files (rows 347..352).
#include "mkdata/credits_writer.h"

#include <array>
#include <cstring>

#include "mkdata/shape_writer.h"
#include "shell/resfile.h"

namespace mkdata {

namespace {

constexpr int32_t kRowBackgroundA = 347, kRowBackgroundB = 348, kRowPhotos = 349, kRowPointers = 350,
                  kRowBackgroundC = 351, kRowText = 352;

// Invented people and the roles of this project.
struct Credit {
  const char* name;
  const char* role;
};
// The size in the type must match the list: an entry left without an initialiser would hold null
// pointers, which strlen in mk_photo_credits cannot take.
constexpr std::array<Credit, 14> kPeople = {{
    {"Mira Okonkwo-Lind", "Game Design"},        {"Tobias Varga", "Match Engine"},
    {"Ines Halloran", "Player AI and Animation"}, {"Ravi Castellanos", "Graphics Engine"},
    {"Oona Brekke", "Arena Presentation"},       {"Felix Amadou", "Sound and Commentary"},
    {"Sanna Ridley", "GUI Toolkit"},             {"Joaquim Hart", "Front End"},
    {"Lale Pemberton", "League Management"},     {"Dario Nkemelu", "Network Play"},
    {"Hedda Quist", "Content Generation"},       {"Pavel Osei", "Testing"},
    {"Greta Montague", "Build and Tools"},       {"Ansel Ferreira", "Production"},
}};
constexpr int32_t kBank1 = 24, kBank2 = 18;

// Stores the low 16 bits, low byte first; f must already reach past at + 1.
void put16(std::vector<uint8_t>& f, size_t at, int32_t v) {
  f[at] = static_cast<uint8_t>(v & 0xFF);
  f[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

// Builds 256 opaque colours rising linearly from black at index 0 to the full tint at 255, so a
// pixel value acts as a brightness. For tint 0x4080FF, index 128 gives 32, 64, 128, that is
// 0xFF204080.
MkShapePalette ramp(uint32_t tint) {
  MkShapePalette p;
  p.type = 0x24;
  for (uint32_t i = 0; i < 256; ++i) {
    const uint32_t r = ((tint >> 16) & 0xFF) * i / 255, g = ((tint >> 8) & 0xFF) * i / 255, b = (tint & 0xFF) * i / 255;
    p.colours.push_back(0xFF000000u | r << 16 | g << 8 | b);
  }
  return p;
}

// A background: diagonal bands over a vertical ramp, in one tint.
std::vector<MkShape> background(int32_t which) {
  static constexpr std::array<uint32_t, 3> kTints = {0x4080FF, 0xFF9040, 0x60E0A0};
  std::vector<MkShape> strips;
  // The strips add up to 640 pixels; left carries each strip's start, so the bands run on across
  // the seams.
  const int32_t widths[3] = {213, 213, 214};
  int32_t left = 0;
  for (int32_t i = 0; i < 3; ++i) {
    MkShape s;
    s.tag = "CR" + std::to_string(which) + std::to_string(i);
    s.type = 0x7B;
    s.width = widths[i];
    s.height = 480;
    const int32_t base = left;
    s.rows = mk_shape_rows(s.type, s.width, s.height, [&](int32_t x, int32_t y) {
      // Bands are 40 pixels wide along a row, and each row shifts them by which + 1 pixels, so the
      // three backgrounds differ in slant as well as in tint.
      const int32_t band = ((base + x + y * (which + 1)) / 40) & 1;
      // The result stays inside the 256-colour ramp: 40 at the least, and 40 + 119 + 30 = 189 at
      // the most, in row 479.
      return static_cast<uint32_t>(40 + y * 120 / 480 + band * 30);
    });
    s.palette = ramp(kTints[static_cast<size_t>(which)]);
    strips.push_back(std::move(s));
    left += widths[i];
  }
  return strips;
}

// Three pointers 17 x 21: an arrow, a triangle, a diamond, white on
// transparent (32 bits with alpha, so that the faded pointer lies over the
// background without a box around it).
std::vector<MkShape> pointers() {
  std::vector<MkShape> out;
  for (int32_t k = 0; k < 3; ++k) {
    MkShape s;
    s.tag = "PNT" + std::to_string(k);
    s.type = 0x7D;
    s.width = 17;
    s.height = 21;
    s.rows = mk_shape_rows(s.type, s.width, s.height, [k](int32_t x, int32_t y) {
      // Distance from the centre column 8, so every pointer is symmetrical from left to right.
      const int32_t dx = x < 8 ? 8 - x : x - 8;
      bool on = false;
      // The head widens from one pixel in row 0 to dx 7 in row 11; below it runs a shaft five
      // pixels wide.
      if (k == 0) on = y < 12 ? dx <= y * 8 / 12 : dx <= 2;
      // The wide side is on top: 17 pixels in row 0, narrowing to a single pixel in row 20.
      if (k == 1) on = dx <= (20 - y) * 8 / 20;
      if (k == 2) on = dx + (y < 10 ? 10 - y : y - 10) <= 9;
      return on ? 0xFFFFFFFFu : 0u;
    });
    out.push_back(std::move(s));
  }
  return out;
}

// The row supplies both the archive, as its location counted from RFLOC_BIG, and the file name, so
// rowid must be a valid index of a row that lives in an archive.
bool staged(const MkContext& ctx, int32_t rowid, std::span<const uint8_t> bytes) {
  const FileEntry& row = kRFFiles[static_cast<size_t>(rowid)];
  return mk_write_file(mk_archive_staging(ctx, row.location - RFLOC_BIG) / row.name, bytes);
}

}  // namespace

std::vector<uint8_t> mk_photo_credits() {
  // 42 entries after the header make 4472 bytes. The zero fill also ends and pads the strings
  // copied in below.
  std::vector<uint8_t> f(104 + 104 * static_cast<size_t>(kBank1 + kBank2), 0);
  put16(f, 0, kBank1);
  put16(f, 2, kBank2);
  put16(f, 4, kBank1 + kBank2);
  for (int32_t k = 0; k < kBank1 + kBank2; ++k) {
    const size_t at = 104 + 104 * static_cast<size_t>(k);
    // 42 entries over 14 people name each person three times. As 14 is not a multiple of 3, the
    // field at + 2 differs each time: person 0 gets 0, 2 and 1 in entries 0, 14 and 28.
    const Credit& c = kPeople[static_cast<size_t>(k) % kPeople.size()];
    put16(f, at + 2, k % 3);
    // Spreads the two values over 60..559 and 60..359 without a random source, so each run gives
    // the same bytes. Entry 10 gets 530 and 290.
    put16(f, at + 4, 60 + (k * 97) % 500);
    put16(f, at + 6, 60 + (k * 53) % 300);
    // The name has 32 bytes and the role 64; copying at most 31 and 63 leaves a closing zero in
    // each.
    std::memcpy(&f[at + 8], c.name, std::min<size_t>(31, std::strlen(c.name)));
    std::memcpy(&f[at + 40], c.role, std::min<size_t>(63, std::strlen(c.role)));
  }
  return f;
}

std::string mk_credits_text() {
  std::string t = "ZEBOR\r\n\r\n";
  for (const Credit& c : kPeople) {
    t += c.role;
    t += "\r\n\t";
    t += c.name;
    t += "\r\n\r\n";
  }
  t += "Every team, player and picture\r\nin this game is invented.\r\n\r\nThank you for playing.\r\n@@";
  return t;
}

bool write_credits(const MkContext& ctx) {
  // The background rows are not consecutive, so this table maps picture number i to its row, while
  // background() takes the same i for tint and slant.
  const std::array<int32_t, 3> rows = {kRowBackgroundA, kRowBackgroundB, kRowBackgroundC};
  for (int32_t i = 0; i < 3; ++i) {
    const std::vector<MkShape> b = background(i);
    if (!staged(ctx, rows[static_cast<size_t>(i)], mk_shape_file(b))) return false;
  }
  const std::vector<MkShape> p = pointers();
  if (!staged(ctx, kRowPointers, mk_shape_file(p))) return false;
  if (!staged(ctx, kRowPhotos, mk_photo_credits())) return false;
  const std::string text = mk_credits_text();
  // The span covers the characters only, without the string's closing zero, and text is a named
  // local so that the bytes outlive the call.
  return staged(ctx, kRowText, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace mkdata
