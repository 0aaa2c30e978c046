/*
 * Keeps an ordered, line-by-line image of a text settings file in memory, edits it there and
 * writes it back. Parsing cuts the text at newlines and sorts every line into a section header, a
 * value or verbatim text; formatting walks the same lists in the same order. Lookups scan
 * sections, then lines, and both setters go through one path that finds or makes the section and
 * then replaces or inserts the value. Edits reach the disk only through settings_save, which
 * refuses a store whose load failed. The process-wide store is filled once, by its first use or by
 * an explicit reload.
 */
#include "platform/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "platform/files.h"

namespace plat {
namespace {

// A settings file holds a few dozen values; anything far larger is not ours
// and is left alone rather than read into memory.
constexpr size_t kMaxFileBytes = 4u << 20;

// One-shot: save_file takes the flag with exchange, so a single save fails. A save that stops
// before its writer is open leaves it armed.
std::atomic<bool> g_fail_next_write{false};

// ASCII only and independent of the locale, so bytes above 127 in names must match exactly.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Returns a view into the caller's text, valid only as long as that text. Inner backslashes stay:
// "\A\B\" becomes "A\B", while a lone backslash becomes empty.
std::string_view trim_key(std::string_view key) {
  while (!key.empty() && key.front() == '\\') key.remove_prefix(1);
  while (!key.empty() && key.back() == '\\') key.remove_suffix(1);
  return key;
}

std::string_view trim_right(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Expects a key that is already trimmed. The explicit length 5 keeps the NUL in the searched set;
// built from the bare literal, the view would stop before it.
bool valid_key(std::string_view key) {
  if (key.empty()) return false;
  return key.find_first_of(std::string_view("[]\n\r\0", 5)) == std::string_view::npos;
}

// Quotes, backslashes and line ends may stand in a value name, unlike in a key, because
// append_quoted escapes them.
bool valid_name(std::string_view name) {
  return !name.empty() && name.find('\0') == std::string_view::npos;
}

// ---- text form -------------------------------------------------------------

void append_quoted(std::string& out, std::string_view s) {
  // Escaping line ends keeps an entry on one line, which settings_parse depends on: it cuts at
  // newlines before it looks at quotes. Tabs and other bytes go out unchanged.
  out += '"';
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c; break;
    }
  }
  out += '"';
}

// Reads a quoted, escaped string starting at s[pos] == '"'; on success pos
// is just past the closing quote.
bool parse_quoted(std::string_view s, size_t& pos, std::string& out) {
  // On failure pos stays where it was, but out may already hold the part read so far.
  if (pos >= s.size() || s[pos] != '"') return false;
  out.clear();
  for (size_t i = pos + 1; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"') {
      pos = i + 1;
      return true;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    // A backslash at the end of the line, or before a character outside the four known escapes,
    // fails the whole string, so that settings_parse keeps the line verbatim.
    if (++i >= s.size()) return false;
    switch (s[i]) {
      case '\\': out += '\\'; break;
      case '"': out += '"'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      default: return false;
    }
  }
  return false;
}

bool parse_hex32(std::string_view s, uint32_t& out) {
  // Eight digits fill 32 bits exactly, so no shift can push a digit out. "0000000a" and "a" both
  // give 10; out is written only on success.
  if (s.empty() || s.size() > 8) return false;
  uint32_t v = 0;
  for (char c : s) {
    uint32_t d;
    if (c >= '0' && c <= '9') {
      d = static_cast<uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      d = static_cast<uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      d = static_cast<uint32_t>(c - 'A' + 10);
    } else {
      return false;
    }
    v = (v << 4) | d;
  }
  out = v;
  return true;
}

// "Name"=dword:0000000a or "Name"="text".
bool parse_value_line(std::string_view line, SettingsValue& v) {
  // Dropping trailing blanks and the carriage return first lets files with CR LF line ends parse.
  line = trim_right(line);
  size_t pos = 0;
  if (!parse_quoted(line, pos, v.name) || !valid_name(v.name)) return false;
  if (pos >= line.size() || line[pos] != '=') return false;
  ++pos;
  std::string_view rest = line.substr(pos);
  constexpr std::string_view kDword = "dword:";
  // The prefix matches in any case. A bare "dword:" fails the length test, falls to the quoted
  // form and is rejected there for want of a quote.
  if (rest.size() > kDword.size() && same_name(rest.substr(0, kDword.size()), kDword)) {
    v.type = SettingsType::dword;
    v.text.clear();
    return parse_hex32(rest.substr(kDword.size()), v.dword);
  }
  v.type = SettingsType::string;
  v.dword = 0;
  // Text after the closing quote, such as a comment, rejects the line; it then survives as
  // verbatim text but no lookup sees it.
  if (!parse_quoted(line, pos, v.text) || pos != line.size()) return false;
  return v.text.find('\0') == std::string::npos;
}

bool parse_header(std::string_view line, std::string& key) {
  line = trim_right(line);
  if (line.size() < 2 || line.front() != '[' || line.back() != ']') return false;
  // Trimmed as lookups trim their key, so "[\A\]" is stored as "A" and written back as "[A]".
  std::string_view inner = trim_key(line.substr(1, line.size() - 2));
  if (!valid_key(inner)) return false;
  key.assign(inner);
  return true;
}

void format_value(std::string& out, const SettingsValue& v) {
  append_quoted(out, v.name);
  out += '=';
  if (v.type == SettingsType::dword) {
    char buf[16];
    // Eight digits always: 10 becomes dword:0000000a, 14 characters, which with the NUL fits the
    // 16 bytes of buf.
    std::snprintf(buf, sizeof buf, "dword:%08x", static_cast<unsigned>(v.dword));
    out += buf;
  } else {
    append_quoted(out, v.text);
  }
}

// ---- lookups ---------------------------------------------------------------

SettingsKey* find_key(SettingsStore& store, std::string_view key) {
  key = trim_key(key);
  // The result points into store.keys and goes stale once a section is added or removed.
  for (SettingsKey& k : store.keys) {
    if (same_name(k.name, key)) return &k;
  }
  return nullptr;
}

const SettingsKey* find_key(const SettingsStore& store, std::string_view key) {
  // The cast only reuses the search above, which changes nothing; the result is const again.
  return find_key(const_cast<SettingsStore&>(store), key);
}

SettingsValue* find_value(SettingsKey& k, std::string_view name) {
  // Parsing and put_value both merge equal names, so the first match is the one that counts.
  for (SettingsLine& l : k.lines) {
    if (l.is_value && same_name(l.value.name, name)) return &l.value;
  }
  return nullptr;
}

const SettingsValue* find_value(const SettingsStore& store, std::string_view key, std::string_view name) {
  const SettingsKey* k = find_key(store, key);
  return k ? find_value(const_cast<SettingsKey&>(*k), name) : nullptr;
}

bool blank(const SettingsLine& l) { return !l.is_value && trim_right(l.raw).empty(); }

// The key, created at the end of the file when missing; blank lines keep
// sections apart so that the file stays readable.
SettingsKey& make_key(SettingsStore& store, std::string_view key) {
  if (SettingsKey* k = find_key(store, key)) return *k;
  if (store.keys.empty()) {
    if (store.preamble.empty()) store.preamble.push_back("; ZEBOR settings");
    // Tested after the title may have been added: a new file gets title, empty line, header, while
    // a preamble already ending in an empty line gains none.
    if (!store.preamble.back().empty()) store.preamble.emplace_back();
  } else {
    std::vector<SettingsLine>& prev = store.keys.back().lines;
    // A default SettingsLine is verbatim and empty, so it is written as an empty line.
    if (prev.empty() || !blank(prev.back())) prev.push_back(SettingsLine{});
  }
  store.keys.push_back(SettingsKey{std::string(trim_key(key)), {}});
  return store.keys.back();
}

// Stores v in k: in place when a value of that name exists, else after the
// section's last non-blank line.
void put_value(SettingsKey& k, SettingsValue v) {
  if (SettingsValue* old = find_value(k, v.name)) {
    // The spelling already in the file wins: setting "volume" over "Volume" changes the value and
    // keeps the capital.
    v.name = old->name;
    *old = std::move(v);
    return;
  }
  // Stepping back over trailing blanks keeps the gap before the next section: a section of one
  // value and one blank line gets the new value between the two.
  auto at = k.lines.end();
  while (at != k.lines.begin() && blank(*(at - 1))) --at;
  SettingsLine line;
  line.is_value = true;
  line.value = std::move(v);
  k.lines.insert(at, std::move(line));
}

// ---- file I/O --------------------------------------------------------------

// The file a save replaces: what a symbolic link points at (so that the link
// stays a link), in a directory created when missing. Empty when the path
// names something other than a plain file, or its directory cannot be made.
std::string save_target(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path target(path);
  // Renaming over the link would replace the link itself, so its target is used. weakly_canonical
  // also accepts a target that does not exist yet; if it fails, the given path stands.
  if (fs::is_symlink(target, ec)) {
    fs::path resolved = fs::weakly_canonical(target, ec);
    if (!ec) target = resolved;
  }
  fs::path dir = target.parent_path();
  if (!dir.empty()) {
    fs::create_directories(dir, ec);
    if (ec) return {};
  }
  struct stat st;
  // A failing stat passes, since a first save has no file yet; a directory or device at that path
  // is refused.
  if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return {};
  return target.string();
}

// Writes data to path with the file layer's atomic replace.
bool save_file(const std::string& path, std::string_view data) {
  const std::string target = save_target(path);
  if (target.empty()) return false;
  AtomicWriter writer;
  if (!writer.open(target)) return false;
  if (g_fail_next_write.exchange(false)) writer.mark_failed();
  return writer.write(data) && writer.commit();
}

// missing and failed are kept apart because a missing file may be created by the next save, while
// a failed read blocks saving.
enum class ReadResult : uint8_t { ok, missing, failed };

ReadResult read_file(const std::string& path, std::string& out) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // Only ENOENT counts as missing; a permission error, for one, is a failure.
  if (fd < 0) return errno == ENOENT ? ReadResult::missing : ReadResult::failed;
  out.clear();
  char buf[8192];
  ReadResult r = ReadResult::ok;
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      // A signal that interrupts the read before any byte came is no failure, so the read is
      // repeated.
      if (errno == EINTR) continue;
      r = ReadResult::failed;
      break;
    }
    if (n == 0) break;
    // Checked before appending, so out never grows past the limit; a file of exactly 4 MiB still
    // loads.
    if (out.size() + static_cast<size_t>(n) > kMaxFileBytes) {
      r = ReadResult::failed;
      break;
    }
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return r;
}

// Unset and empty variables look the same, so settings_default_path falls through to its next
// choice on both.
std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

}  // namespace

std::string settings_default_path() {
  std::string p = env("ZEBOR_SETTINGS");
  if (!p.empty()) return p;
  std::string xdg = env("XDG_CONFIG_HOME");
  if (!xdg.empty() && xdg.front() == '/') return xdg + "/zebor/settings.reg";
  std::string home = env("HOME");
  if (!home.empty()) return home + "/.config/zebor/settings.reg";
  return {};
}

void settings_parse(SettingsStore& store, std::string_view text) {
  store.preamble.clear();
  store.keys.clear();
  // Points into store.keys, so it is set again after each push_back there, which may move the
  // sections.
  SettingsKey* current = nullptr;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    // Without a further newline nl is npos and the rest is taken. A final newline leaves text
    // empty and ends the loop, so it adds no extra line.
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);

    std::string key;
    if (parse_header(line, key)) {
      // A section that appears twice is merged: its later lines join the first occurrence, and the
      // second header is not written back.
      current = find_key(store, key);
      if (!current) {
        store.keys.push_back(SettingsKey{std::move(key), {}});
        current = &store.keys.back();
      }
      continue;
    }
    SettingsValue v;
    // Before the first header a value has no section to belong to, so even a well-formed one goes
    // to the preamble as text.
    if (current && parse_value_line(line, v)) {
      // A name given twice: the later entry wins, in the earlier place.
      if (SettingsValue* old = find_value(*current, v.name)) {
        v.name = old->name;
        *old = std::move(v);
      } else {
        SettingsLine l;
        l.is_value = true;
        l.value = std::move(v);
        current->lines.push_back(std::move(l));
      }
      continue;
    }
    if (current) {
      SettingsLine l;
      // Stored untrimmed, with any trailing blanks and carriage return.
      l.raw.assign(line);
      current->lines.push_back(std::move(l));
    } else {
      store.preamble.emplace_back(line);
    }
  }
}

SettingsLoad settings_load(SettingsStore& store, std::string_view path) {
  // Resets load_failed too, so a later good load allows saving again.
  store = SettingsStore{};
  store.path.assign(path);
  if (store.path.empty()) return SettingsLoad::missing;
  // Temporaries of a save that was killed before its rename.
  remove_stale_temporaries(store.path);
  std::string text;
  switch (read_file(store.path, text)) {
    case ReadResult::missing: return SettingsLoad::missing;
    case ReadResult::failed: store.load_failed = true; return SettingsLoad::failed;
    case ReadResult::ok: break;
  }
  settings_parse(store, text);
  return SettingsLoad::loaded;
}

// Values are written in one fixed form, so "A"=DWORD:A comes back as "A"=dword:0000000a. The last
// line gains a newline if it had none.
std::string settings_format(const SettingsStore& store) {
  std::string out;
  for (const std::string& l : store.preamble) out.append(l).append("\n");
  for (const SettingsKey& k : store.keys) {
    out.append("[").append(k.name).append("]\n");
    for (const SettingsLine& l : k.lines) {
      if (l.is_value) {
        format_value(out, l.value);
      } else {
        out += l.raw;
      }
      out += '\n';
    }
  }
  return out;
}

bool settings_save(const SettingsStore& store) {
  if (store.load_failed || store.path.empty()) return false;
  return save_file(store.path, settings_format(store));
}

bool settings_get_dword(const SettingsStore& store, std::string_view key, std::string_view name,
                        uint32_t& out) {
  const SettingsValue* v = find_value(store, key, name);
  // out is untouched on failure, so a caller can put its default there beforehand.
  if (!v || v->type != SettingsType::dword) return false;
  out = v->dword;
  return true;
}

bool settings_get_string(const SettingsStore& store, std::string_view key, std::string_view name, char* buf,
                         size_t cap) {
  const SettingsValue* v = find_value(store, key, name);
  // The test is >= to leave room for the NUL: a text of 7 bytes needs a cap of at least 8.
  if (!v || v->type != SettingsType::string || !buf || v->text.size() >= cap) return false;
  std::memcpy(buf, v->text.data(), v->text.size());
  buf[v->text.size()] = '\0';
  return true;
}

bool settings_get_string(const SettingsStore& store, std::string_view key, std::string_view name,
                         std::string& out) {
  const SettingsValue* v = find_value(store, key, name);
  if (!v || v->type != SettingsType::string) return false;
  out = v->text;
  return true;
}

bool settings_set_dword(SettingsStore& store, std::string_view key, std::string_view name, uint32_t value) {
  // Checked before make_key, so that a refused name leaves no empty section behind.
  if (!valid_key(trim_key(key)) || !valid_name(name)) return false;
  SettingsValue v;
  v.name.assign(name);
  v.type = SettingsType::dword;
  v.dword = value;
  // The whole record is replaced, so a value that was a string turns into a number and loses its
  // text.
  put_value(make_key(store, key), std::move(v));
  return true;
}

bool settings_set_string(SettingsStore& store, std::string_view key, std::string_view name,
                         std::string_view value) {
  // NUL is refused because parse_value_line rejects strings holding one, and the value would not
  // come back on the next load.
  if (!valid_key(trim_key(key)) || !valid_name(name) || value.find('\0') != std::string_view::npos) {
    return false;
  }
  SettingsValue v;
  v.name.assign(name);
  v.type = SettingsType::string;
  v.text.assign(value);
  put_value(make_key(store, key), std::move(v));
  return true;
}

bool settings_delete_value(SettingsStore& store, std::string_view key, std::string_view name) {
  SettingsKey* k = find_key(store, key);
  if (!k) return false;
  auto it = std::find_if(k->lines.begin(), k->lines.end(),
                         [&](const SettingsLine& l) { return l.is_value && same_name(l.value.name, name); });
  if (it == k->lines.end()) return false;
  // The section stays even when its last value goes, so settings_key_exists still finds it.
  k->lines.erase(it);
  return true;
}

bool settings_delete_key(SettingsStore& store, std::string_view key) {
  key = trim_key(key);
  if (key.empty()) return false;
  // The backslash test spares siblings: deleting "A\B" takes "A\B\C" but not "A\BC". The size test
  // before it keeps the index in range.
  auto doomed = [&](const SettingsKey& k) {
    if (same_name(k.name, key)) return true;
    return k.name.size() > key.size() && k.name[key.size()] == '\\' &&
           same_name(std::string_view(k.name).substr(0, key.size()), key);
  };
  size_t before = store.keys.size();
  std::erase_if(store.keys, doomed);
  return store.keys.size() != before;
}

bool settings_key_exists(const SettingsStore& store, std::string_view key) {
  return find_key(store, key) != nullptr;
}

// Returns copies, which later edits of the store do not affect.
std::vector<SettingsValue> settings_values(const SettingsStore& store, std::string_view key) {
  std::vector<SettingsValue> out;
  if (const SettingsKey* k = find_key(store, key)) {
    for (const SettingsLine& l : k->lines) {
      if (l.is_value) out.push_back(l.value);
    }
  }
  return out;
}

namespace {
std::once_flag g_default_once;
SettingsStore g_default;
}  // namespace

SettingsStore& settings_default() {
  std::call_once(g_default_once, [] { settings_load(g_default, settings_default_path()); });
  return g_default;
}

SettingsLoad settings_default_reload(std::string_view path) {
  // Uses up the flag with an empty call; otherwise the first settings_default afterwards would
  // load the default path over this store.
  std::call_once(g_default_once, [] {});
  return settings_load(g_default, path);
}

void settings_fail_next_write() { g_fail_next_write.store(true); }

}  // namespace plat
