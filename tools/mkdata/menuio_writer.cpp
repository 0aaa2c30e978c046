#include "mkdata/menuio_writer.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "graphics/shapes.h"

namespace mkdata {

namespace {

constexpr uint8_t kClear = 255;

// Palette: 0..63 a steel ramp, 64..127 red, 128..191 gold, 192..254 ice
// blue; 255 see-through.
std::vector<uint32_t> bankpalette() {
  std::vector<uint32_t> p(256);
  for (uint32_t i = 0; i < 64; ++i) {
    p[i] = 0xFF000000u | (i * 2) << 16 | (i * 3) << 8 | (i * 4);
    p[64 + i] = 0xFF000000u | (0x40 + i * 3) << 16 | (i / 2) << 8 | (i / 2);
    p[128 + i] = 0xFF000000u | (0xC0 + i) << 16 | (0x80 + i * 2) << 8 | (i / 4);
    if (192 + i < 255) p[192 + i] = 0xFF000000u | (0x60 + i * 2) << 16 | (0x90 + i * 2) << 8 | (0xC0 + i);
  }
  p[kClear] = 0x00000000;
  return p;
}

MkShape shape8(const std::string& tag, int32_t w, int32_t h, const std::function<uint32_t(int32_t, int32_t)>& pixel) {
  MkShape s;
  s.tag = tag;
  s.type = SHAPE_8;
  s.width = w;
  s.height = h;
  s.rows = mk_shape_rows(s.type, w, h, pixel);
  s.palette.type = CLUT_ARGB;
  s.palette.colours = bankpalette();
  return s;
}

// Button frame pieces: a rim of rimx columns at the outer end and rimy rows
// at top and bottom round a see-through inside. part 0 left end, 1 middle,
// 2 right end.
MkShape framepiece(const std::string& tag, int32_t part, int32_t h, int32_t shade) {
  const int32_t w = part == 1 ? 8 : 12;
  constexpr int32_t rimx = 8, rimy = 5;
  return shape8(tag, w, h, [=](int32_t x, int32_t y) -> uint32_t {
    const bool edge = y < rimy || y >= h - rimy || (part == 0 && x < rimx) || (part == 2 && x >= w - rimx);
    if (!edge) return kClear;
    // Rounded outer corners.
    if (part != 1) {
      const int32_t ex = part == 0 ? x : w - 1 - x;
      const int32_t ey = y < h / 2 ? y : h - 1 - y;
      if (ex + ey < 3) return kClear;
    }
    return static_cast<uint32_t>(shade + (y < h / 2 ? 20 : 0) + x % 4);
  });
}

// A triangle pointing in a direction (0 up, 1 down, 2 left, 3 right) in a
// square of size, at brightness base (+ step for animation frames).
MkShape arrow(const std::string& tag, int32_t size, int32_t direction, uint32_t colour) {
  return shape8(tag, size, size, [=](int32_t x, int32_t y) -> uint32_t {
    int32_t along = 0, across = 0;
    switch (direction) {
      case 0: along = y, across = x; break;
      case 1: along = size - 1 - y, across = x; break;
      case 2: along = x, across = y; break;
      default: along = size - 1 - x, across = y; break;
    }
    const int32_t half = size / 2;
    return std::abs(across - half) <= along / 2 + 1 && along > 2 && along < size - 2 ? colour : kClear;
  });
}

// A framed square icon with a pattern numbered n.
MkShape icon(const std::string& tag, int32_t w, int32_t h, int32_t n, uint32_t base) {
  return shape8(tag, w, h, [=](int32_t x, int32_t y) -> uint32_t {
    if (x == 0 || y == 0 || x == w - 1 || y == h - 1) return 40;
    const int32_t cx = x - w / 2, cy = y - h / 2;
    if ((cx * cx + cy * cy) % (n + 5) < 2) return base + static_cast<uint32_t>(n * 3 % 60);
    return kClear;
  });
}

std::string numbered(const char* format, int32_t n) {
  char tag[16];
  std::snprintf(tag, sizeof tag, format, n);
  return tag;
}

}  // namespace

std::vector<MkShape> mk_menuio_shapes() {
  std::vector<MkShape> out;
  // Frames: kind, height, shade.
  const struct {
    const char* prefix;
    bool twodigits;
    int32_t height;
    int32_t shade;
  } frames[] = {{"BUT", false, 34, 10}, {"LDR", false, 34, 16}, {"TOG", false, 34, 22}, {"BO0", false, 30, 28},
                {"BOT", false, 40, 34}};
  for (const auto& f : frames) {
    for (int32_t part = 0; part < 3; ++part) {
      out.push_back(framepiece(f.prefix + std::to_string(part + 1), part, f.height, f.shade));
    }
  }
  out.push_back(arrow("ARLN", 18, 2, 200));
  out.push_back(arrow("ARLH", 18, 2, 150));
  out.push_back(arrow("ARRN", 18, 3, 200));
  out.push_back(arrow("ARRH", 18, 3, 150));
  const struct {
    char letter;
    int32_t direction;
  } arrows[] = {{'N', 0}, {'S', 1}, {'W', 2}, {'E', 3}};
  for (const auto& a : arrows) {
    for (int32_t i = 1; i <= 8; ++i) {
      out.push_back(arrow(std::string{'A', a.letter, 'N', static_cast<char>('0' + i)}, 20, a.direction,
                          static_cast<uint32_t>(200 + i * 4)));
      out.push_back(arrow(std::string{'A', a.letter, 'H', static_cast<char>('0' + i)}, 20, a.direction,
                          static_cast<uint32_t>(140 + i * 6)));
    }
  }
  auto knob = [&](const std::string& tag, int32_t w, int32_t h, uint32_t colour) {
    out.push_back(shape8(tag, w, h, [=](int32_t x, int32_t y) -> uint32_t {
      return (x == 0 || y == 0 || x == w - 1 || y == h - 1) ? 20 : colour;
    }));
  };
  knob("VKNB", 16, 12, 30);
  knob("VKNH", 16, 12, 160);
  knob("HKNB", 12, 16, 30);
  knob("HKNH", 12, 16, 160);
  // Dialog frame: 24 x 24 corners, edges 6 thick and 8 long.
  for (const char* corner : {"FRNE", "FRSE", "FRSW", "FRNW"}) {
    out.push_back(shape8(corner, 24, 24, [](int32_t x, int32_t y) -> uint32_t {
      return (x < 6 || y < 6 || x >= 18 || y >= 18) ? static_cast<uint32_t>(24 + (x + y) % 8) : kClear;
    }));
  }
  out.push_back(shape8("FRNN", 8, 6, [](int32_t x, int32_t) -> uint32_t { return static_cast<uint32_t>(24 + x); }));
  out.push_back(shape8("FRSS", 8, 6, [](int32_t x, int32_t) -> uint32_t { return static_cast<uint32_t>(24 + x); }));
  out.push_back(shape8("FRWW", 6, 8, [](int32_t, int32_t y) -> uint32_t { return static_cast<uint32_t>(24 + y); }));
  out.push_back(shape8("FREE", 6, 8, [](int32_t, int32_t y) -> uint32_t { return static_cast<uint32_t>(24 + y); }));
  for (int32_t i = 1; i <= 4; ++i) {
    out.push_back(shape8(numbered("DB%02d", i), 12, 12, [](int32_t x, int32_t y) -> uint32_t {
      return (x < 3 || y < 3 || x >= 9 || y >= 9) ? 210 : kClear;
    }));
  }
  // The small dialog buttons: a cross, a tick and a close box.
  for (int32_t i = 1; i <= 3; ++i) {
    const auto shade = static_cast<uint32_t>(i * 20);
    out.push_back(shape8(numbered("XXX%d", i), 24, 24, [=](int32_t x, int32_t y) -> uint32_t {
      return (std::abs(x - y) < 3 || std::abs(x + y - 23) < 3) ? 64 + shade : 10;
    }));
    out.push_back(shape8(numbered("CHK%d", i), 24, 24, [=](int32_t x, int32_t y) -> uint32_t {
      return (x < 10 ? std::abs(y - (12 + x / 2)) < 3 : std::abs(y - (22 - x)) < 3) ? 192 + shade : 10;
    }));
    out.push_back(shape8(numbered("SX%02d", i), 20, 20, [=](int32_t x, int32_t y) -> uint32_t {
      return (std::abs(x - y) < 2 || std::abs(x + y - 19) < 2) ? 128 + shade : 50;
    }));
  }
  for (const char* tag : {"CN01", "CN02", "CN03", "CN04", "CN05"}) out.push_back(icon(tag, 32, 32, 3, 0));
  // The knock-out trees' bracket frames (64 x 27), left and right side: a
  // rounded steel frame whose open end points along the tree to the next
  // round (the right end on the left side, the left end on the right).
  for (int32_t side = 0; side < 2; ++side) {
    out.push_back(shape8(numbered("FR%02d", side + 1), 64, 27, [=](int32_t x, int32_t y) -> uint32_t {
      const int32_t ex = side == 0 ? x : 63 - x;  // along the frame from its closed end
      const int32_t ey = y < 13 ? y : 26 - y;
      if (ex + ey < 3) return kClear;
      if (ey < 2) return static_cast<uint32_t>(40 + (y < 13 ? 16 : 0) + ex % 4);
      if (ex < 2) return 44u;
      if (ex >= 40 && ey >= 12) return 200u;  // the line to the next round
      return kClear;
    }));
  }
  // The device icons of the set-up screen: keyboard, mouse, joystick.
  out.push_back(icon("KEYB", 36, 24, 2, 64));
  out.push_back(icon("MOUS", 36, 24, 3, 128));
  out.push_back(icon("PADS", 36, 24, 4, 192));
  for (int32_t i = 1; i <= 9; ++i) out.push_back(icon(numbered("FC%02d", i), 48, 48, i, 192));
  for (int32_t i = 1; i <= 5; ++i) {
    out.push_back(icon(numbered("CK%02d", i), 48, 48, i, 128));
    out.push_back(icon(numbered("IX%02d", i), 48, 48, i, 64));
    out.push_back(icon(numbered("ot%02d", i), 48, 48, i, 0));
    out.push_back(icon(numbered("JO%02d", i), 48, 48, i, 192));
  }
  for (int32_t i = 1; i <= 11; ++i) out.push_back(icon(numbered("IC%02d", i), 40, 40, i, 192));
  for (int32_t i = 1; i <= 8; ++i) {
    // The puck seen turning: an ellipse whose width follows the frame.
    const int32_t rx = 3 + std::abs(4 - i) * 2;
    out.push_back(shape8(numbered("PK%02d", i), 24, 16, [=](int32_t x, int32_t y) -> uint32_t {
      const int32_t dx = x - 12, dy = y - 8;
      return dx * dx * 36 <= rx * rx * (36 - dy * dy) ? 2 : kClear;
    }));
  }
  for (int32_t i = 1; i <= 4; ++i) out.push_back(icon(numbered("sw%db", i), 40, 24, i, 128));
  for (int32_t i = 1; i <= 3; ++i) {
    out.push_back(shape8(numbered("BRS%d", i), 48, 48, [=](int32_t x, int32_t y) -> uint32_t {
      const int32_t dx = x - 24, dy = y - 24, r = 6 * i + 4;
      return std::abs(dx * dx + dy * dy - r * r) < 4 * r ? 150 : kClear;
    }));
  }
  return out;
}

}  // namespace mkdata
