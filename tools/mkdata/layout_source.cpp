/*
 * Turns the text layouts into C++ tables. read_layout_sources takes the names from order.txt,
 * parses the file of each and then looks for layout files left out of the list; emit_layout_tables
 * prints the result. The order of the names carries through, so a layout has the same position in
 * the name list and in all four number tables. The parsers and the reader fill their result only
 * after every check has passed, so a failed call leaves the caller's old value in place.
 */
#include "mkdata/layout_source.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <set>
#include <sstream>

namespace mkdata {

namespace fs = std::filesystem;

namespace {

// Returns false so that a caller can report and leave in one statement; a null error drops the
// message.
bool fail(std::string* error, const std::string& why) {
  if (error != nullptr) *error = why;
  return false;
}

// Splits text into lines without their line ends.
std::vector<std::string_view> lines_of(std::string_view text) {
  // The views point into text, which must outlive them. Blank lines are kept, so that index + 1 is
  // the line number in messages; a final line end adds no extra line.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool skipped(std::string_view line) { return line.empty() || line.front() == '#'; }

// The whitespace-separated integers of a line; false on anything else.
bool integers(std::string_view line, std::vector<int64_t>& out) {
  out.clear();
  while (true) {
    line = trim(line);
    if (line.empty()) return true;
    int64_t v = 0;
    const auto [p, ec] = std::from_chars(line.data(), line.data() + line.size(), v);
    // A number must end at a blank or at the line's end, so "12x" is refused, as is a value too
    // large for 64 bits. The end is tested before *p is read.
    if (ec != std::errc{} || (p != line.data() + line.size() && *p != ' ' && *p != '\t')) return false;
    out.push_back(v);
    line.remove_prefix(static_cast<size_t>(p - line.data()));
  }
}

bool read_text(const fs::path& path, std::string& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::stringstream ss;
  ss << f.rdbuf();
  out = ss.str();
  return true;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s;
}

// The member pointer picks the field, so one function prints all four tables with the same item
// order.
void emit_table(std::ostringstream& o, const char* name, const std::vector<LayoutSource>& layouts,
                int32_t LayoutRect::*field) {
  o << "const int32_t " << name << "[] = {\n";
  for (const LayoutSource& l : layouts) {
    o << "    // " << l.name << "\n   ";
    for (int32_t i = 0; i < kLayoutItems; ++i) {
      o << ' ' << l.items[static_cast<size_t>(i)].*field << ',';
      // Breaks the row after every 20 numbers except the last, where the line end below follows
      // anyway.
      if (i % 20 == 19 && i + 1 < kLayoutItems) o << "\n   ";
    }
    o << '\n';
  }
  o << "};\n\n";
}

}  // namespace

bool parse_layout_source(std::string_view text, LayoutSource& out, std::string* error) {
  std::array<LayoutRect, kLayoutItems> items{};
  std::array<bool, kLayoutItems> given{};
  int32_t used = 0;
  const std::vector<std::string_view> lines = lines_of(text);
  std::vector<int64_t> v;
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::string_view line = trim(lines[n]);
    if (skipped(line)) continue;
    const std::string where = "line " + std::to_string(n + 1) + ": ";
    if (!integers(line, v) || v.size() != 5) return fail(error, where + "expected \"item x y w h\"");
    const int64_t item = v[0], x = v[1], y = v[2], w = v[3], h = v[4];
    // This range check must come before the lookup in given, which item indexes directly.
    if (item < 1 || item >= kLayoutItems) return fail(error, where + "item outside 1 to 99");
    if (given[static_cast<size_t>(item)]) return fail(error, where + "item " + std::to_string(item) + " given twice");
    // Touching the edge is allowed: x 600 with w 40 ends at 640 and passes, w 41 does not. Passing
    // values are small enough for the 32-bit casts below.
    if (w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > 640 || y + h > 480) {
      return fail(error, where + "the rectangle is empty or leaves the 640 x 480 screen");
    }
    given[static_cast<size_t>(item)] = true;
    items[static_cast<size_t>(item)] = LayoutRect{static_cast<int32_t>(x), static_cast<int32_t>(y),
                                                  static_cast<int32_t>(w), static_cast<int32_t>(h)};
    // The highest item number, not a count: items 3 and 7 alone give 7. As item 0 is refused, 0
    // after the loop means that no item was given.
    used = std::max(used, static_cast<int32_t>(item));
  }
  if (used == 0) return fail(error, "no items");
  out.items = items;
  out.used = used;
  return true;
}

bool parse_layout_order(std::string_view text, std::vector<std::string>& names, std::string* error) {
  std::vector<std::string> found;
  std::set<std::string> seen;
  const std::vector<std::string_view> lines = lines_of(text);
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::string_view line = trim(lines[n]);
    if (skipped(line)) continue;
    const std::string where = "line " + std::to_string(n + 1) + ": ";
    const bool charsok = std::all_of(line.begin(), line.end(), [](char c) {
      return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
    });
    // The length test comes before substr, where size() - 4 would wrap on a shorter line. The
    // first dot must be the one of ".LAY", so "A.B.LAY" is refused.
    if (!charsok || line.size() > 12 || line.size() < 5 || line.substr(line.size() - 4) != ".LAY" ||
        line.find('.') != line.size() - 4) {
      return fail(error, where + "a layout name is 1 to 8 of A-Z, 0-9, '_' and \".LAY\"");
    }
    if (!seen.insert(std::string(line)).second) return fail(error, where + std::string(line) + " named twice");
    found.emplace_back(line);
  }
  if (found.empty()) return fail(error, "no layouts named");
  names = std::move(found);
  return true;
}

bool read_layout_sources(const fs::path& dir, std::vector<LayoutSource>& out, std::string* error) {
  std::string text;
  if (!read_text(dir / "order.txt", text)) return fail(error, "cannot read " + (dir / "order.txt").string());
  std::vector<std::string> names;
  std::string why;
  if (!parse_layout_order(text, names, &why)) return fail(error, (dir / "order.txt").string() + ": " + why);
  std::vector<LayoutSource> layouts;
  std::set<std::string> files;
  for (const std::string& name : names) {
    const fs::path path = dir / (lower(name) + ".txt");
    // Remembered for the directory scan below, which compares plain file names.
    files.insert(path.filename().string());
    if (!read_text(path, text)) return fail(error, "cannot read " + path.string());
    // The parser leaves the name alone, so it is set here.
    LayoutSource l;
    l.name = name;
    if (!parse_layout_source(text, l, &why)) return fail(error, path.string() + ": " + why);
    layouts.push_back(l);
  }
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
    const std::string f = e.path().filename().string();
    // Catches a layout file that was added without being listed, which would otherwise be left out
    // of the tables unnoticed. Other files in the directory are ignored.
    if (f.size() > 8 && f.substr(f.size() - 8) == ".lay.txt" && files.count(f) == 0) {
      return fail(error, e.path().string() + ": not named in order.txt");
    }
  }
  out = std::move(layouts);
  return true;
}

std::string emit_layout_tables(const std::vector<LayoutSource>& layouts) {
  std::ostringstream o;
  o << "// The compiled screen layouts, generated from content/layouts by\n"
       "// zebor-laycc. Edit the sources, not this file.\n"
       "#include \"gui/layout_tables.h\"\n\n"
       "const char* const kLayoutNames[] = {\n";
  // The names need no escaping, since parse_layout_order admits only capitals, digits, '_' and
  // '.'.
  for (const LayoutSource& l : layouts) o << "    \"" << l.name << "\",\n";
  o << "};\n\n";
  // Each table is flat, with kLayoutItems numbers per layout: item 5 of the layout at index 2 is
  // element 205 in all four.
  emit_table(o, "kLayoutX", layouts, &LayoutRect::x);
  emit_table(o, "kLayoutY", layouts, &LayoutRect::y);
  emit_table(o, "kLayoutW", layouts, &LayoutRect::w);
  emit_table(o, "kLayoutH", layouts, &LayoutRect::h);
  return o.str();
}

}  // namespace mkdata
