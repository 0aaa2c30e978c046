// The screen layouts' readable sources and their compiler.
//
// content/layouts/order.txt lists the layout names ("GS_SCR.LAY") in their
// fixed order, one a line; each name's rectangles are in the file of the
// name lower-cased with ".txt" added ("gs_scr.lay.txt"): one line per item,
// "item x y w h", items 1 to 99 in any order, each at most once. Lines
// starting with '#' and blank lines are skipped. Every rectangle lies inside
// the 640 x 480 screen with a positive width and height.
//
// The compiler turns the sources into a C++ file of constant tables (the
// names and the x, y, width and height of every item, 100 items per
// layout, item 0 and unused items zero) that the game is built with
// (gui/layout_tables.h). It needs only the standard library, so the build
// can run it before the game's own code exists.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace mkdata {

inline constexpr int32_t kLayoutItems = 100;

struct LayoutRect {
  int32_t x = 0, y = 0, w = 0, h = 0;
  bool operator==(const LayoutRect&) const = default;
};

struct LayoutSource {
  std::string name;                               // "GS_SCR.LAY"
  std::array<LayoutRect, kLayoutItems> items{};   // item 0 stays zero
  int32_t used = 0;                               // the highest item given
};

// Parses one layout's rectangles; false with "line N: reason" in error.
bool parse_layout_source(std::string_view text, LayoutSource& out, std::string* error);
// The names of order.txt; false with the reason when a name is malformed
// (not 1 to 12 characters of A-Z, 0-9 and '_' ending in ".LAY") or repeated.
bool parse_layout_order(std::string_view text, std::vector<std::string>& names, std::string* error);
// Reads order.txt and every layout it names from dir; a ".lay.txt" file
// that order.txt does not name is an error too.
bool read_layout_sources(const std::filesystem::path& dir, std::vector<LayoutSource>& out, std::string* error);
// The C++ source of the tables.
std::string emit_layout_tables(const std::vector<LayoutSource>& layouts);

}  // namespace mkdata
