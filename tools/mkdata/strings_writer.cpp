/*
 * Turns a readable string source into the binary string file. parse_string_source reads it line by
 * line into a map sorted by number, and utf8_to_latin1 converts each text once its escapes are
 * resolved. build_string_file lays the map out as a table of offsets followed by the texts. Parser
 * and builder report a failure as false, with a message if the error pointer is not null.
 */
#include "mkdata/strings_writer.h"

#include "cmn/bytes.h"

namespace mkdata {

// Accepts only the one-byte and two-byte forms, which are enough for U+00FF. On false, the
// characters converted so far remain in out.
bool utf8_to_latin1(std::string_view in, std::string& out) {
  for (size_t i = 0; i < in.size();) {
    uint8_t c = static_cast<uint8_t>(in[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else if ((c & 0xE0) == 0xC0 && i + 1 < in.size() && (static_cast<uint8_t>(in[i + 1]) & 0xC0) == 0x80) {
      uint32_t cp = ((c & 0x1Fu) << 6) | (static_cast<uint8_t>(in[i + 1]) & 0x3Fu);
      // The bytes C3 A4 give (3 << 6) | 0x24 = 0xE4. A value below 0x80 is an overlong form, such
      // as C0 80, and counts as malformed.
      if (cp < 0x80 || cp > 0xFF) return false;
      out += static_cast<char>(cp);
      i += 2;
    } else {
      return false;
    }
  }
  return true;
}

bool parse_string_source(std::string_view text, StringSource& out, std::string* error) {
  auto fail = [&](int line, const std::string& why) {
    if (error) *error = "line " + std::to_string(line) + ": " + why;
    return false;
  };
  // Entries left from an earlier call would be taken for duplicates below. After a failure, out
  // holds the lines read before it.
  out.clear();
  int line_no = 0;
  while (!text.empty()) {
    ++line_no;
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i == line.size() || line[i] == '#') continue;
    int32_t number = 0;
    size_t digits = 0;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
      number = number * 10 + (line[i] - '0');
      // Testing after each digit keeps number at 163839 or less, so a long run of digits cannot
      // overflow it.
      if (number > 16383) return fail(line_no, "string number too large");
      ++i;
      ++digits;
    }
    if (digits == 0) return fail(line_no, "expected a string number");
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i == line.size() || line[i] != '"') return fail(line_no, "expected a quoted text");
    ++i;
    std::string utf8;
    bool closed = false;
    for (; i < line.size(); ++i) {
      char c = line[i];
      if (c == '"') {
        closed = true;
        ++i;
        break;
      }
      if (c == '\\') {
        if (++i == line.size()) return fail(line_no, "escape at end of line");
        switch (line[i]) {
          case 'n': utf8 += '\n'; break;
          case 't': utf8 += '\t'; break;
          case '"': utf8 += '"'; break;
          case '\\': utf8 += '\\'; break;
          default: return fail(line_no, "unknown escape");
        }
      } else {
        utf8 += c;
      }
    }
    if (!closed) return fail(line_no, "unterminated text");
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i != line.size()) return fail(line_no, "text after the closing quote");
    std::string latin1;
    // Converting last is fine because the bytes of a longer UTF-8 character are all 0x80 or above,
    // so none was mistaken for a quote or backslash.
    if (!utf8_to_latin1(utf8, latin1)) return fail(line_no, "character outside ISO 8859-1");
    if (!out.emplace(number, std::move(latin1)).second) return fail(line_no, "string number given twice");
  }
  return true;
}

bool build_string_file(const StringSource& strings, std::vector<uint8_t>& out, std::string* error) {
  if (strings.empty()) {
    if (error) *error = "no strings";
    return false;
  }
  // The last key of the sorted map is the highest number: 366 gives 367 entries and a table of
  // 1468 bytes. The map must not be empty here.
  const size_t count = static_cast<size_t>(strings.rbegin()->first) + 1;
  std::vector<uint8_t> file(4 * count, 0);
  // The offset fills the low 16 bits of the little-endian entry.
  auto set_entry = [&](size_t n, size_t offset) { putmle(&file[4 * n], static_cast<uint32_t>(offset), 2); };
  const size_t empty_at = file.size();
  file.push_back(0);  // the shared empty text
  for (size_t n = 0; n < count; ++n) {
    auto it = strings.find(static_cast<int32_t>(n));
    if (it == strings.end() || it->second.empty()) {
      set_entry(n, empty_at);
      continue;
    }
    // Only the start of a text is limited; its bytes may run past 0x7FFF. The table counts too:
    // with a highest number of 8191 it takes 32768 bytes, and no text fits.
    if (file.size() > 0x7FFF) {
      if (error) *error = "texts too long for 16-bit offsets";
      return false;
    }
    set_entry(n, file.size());
    file.insert(file.end(), it->second.begin(), it->second.end());
    file.push_back(0);
  }
  // Assigned only on success, so a failed build leaves the caller's bytes as they were.
  out = std::move(file);
  return true;
}

}  // namespace mkdata
