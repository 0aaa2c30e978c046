// Settings store: named 32-bit numbers and strings under key paths (such as
// "SOFTWARE\Korvane\ZEBOR" and its sub-keys), kept in a readable text file.
//
// File format (one entry a line):
//   [SOFTWARE\Korvane\ZEBOR]
//   "Language"=dword:00000002
//   "Chat Name"="Ann \"the wall\""
// Strings escape backslash (\\), quote (\"), newline (\n) and carriage
// return (\r). Key and value names compare without regard to ASCII case.
// Every other line (comments, blank lines, entries this version does not
// understand) is kept as it was and written back in its place.
//
// Saving replaces the file atomically: a temporary file in the same
// directory is written whole, flushed to disk and renamed over the old one.
// A failed save reports false and leaves the old file as it was.
//
// A store is a plain record used from one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// The key under which the game keeps its own settings.
inline constexpr const char* kGameSettingsKey = "SOFTWARE\\Korvane\\ZEBOR";

enum class SettingsType : uint8_t { dword, string };

struct SettingsValue {
  std::string name;  // as first written; lookups ignore case
  SettingsType type = SettingsType::dword;
  uint32_t dword = 0;
  std::string text;
};

// One line of a key's section: a value, or a line kept verbatim.
struct SettingsLine {
  bool is_value = false;
  SettingsValue value;  // when is_value
  std::string raw;      // otherwise, without its line end
};

struct SettingsKey {
  std::string name;  // without leading or trailing backslashes
  std::vector<SettingsLine> lines;
};

struct SettingsStore {
  std::string path;                   // file read by settings_load and written by settings_save
  std::vector<std::string> preamble;  // lines before the first section, verbatim
  std::vector<SettingsKey> keys;      // in file order
  // Set when the file existed but could not be read: saving then refuses,
  // so that a file we did not understand is never replaced by a blank one.
  bool load_failed = false;
};

enum class SettingsLoad : uint8_t {
  loaded,   // the file was read
  missing,  // no file: the store starts empty and a save creates it
  failed,   // the file exists but could not be read (or is absurdly large)
};

// The settings file: $ZEBOR_SETTINGS, else $XDG_CONFIG_HOME/zebor/settings.reg
// (XDG_CONFIG_HOME when absolute), else $HOME/.config/zebor/settings.reg.
// Empty when none of these can be formed.
std::string settings_default_path();

// Empties the store and reads path into it (path is kept for saving).
SettingsLoad settings_load(SettingsStore& store, std::string_view path);
// Parses text as the contents of a settings file (path untouched).
void settings_parse(SettingsStore& store, std::string_view text);
// The file contents the store would save.
std::string settings_format(const SettingsStore& store);
// Writes the store to store.path atomically, creating missing parent
// directories. False when nothing was written (the old file is intact).
bool settings_save(const SettingsStore& store);

// Reads: false when the key or value is missing or of the other type.
bool settings_get_dword(const SettingsStore& store, std::string_view key, std::string_view name,
                        uint32_t& out);
// Copies the string and its terminating NUL into buf. A string that does not
// fit in cap bytes (NUL included) reads as missing: false, buf untouched.
bool settings_get_string(const SettingsStore& store, std::string_view key, std::string_view name,
                         char* buf, size_t cap);
bool settings_get_string(const SettingsStore& store, std::string_view key, std::string_view name,
                         std::string& out);

// Writes create the key when missing and keep the value's place in the file
// when it exists. False for names that cannot be stored (empty names, keys
// with brackets or line ends, strings holding NUL).
bool settings_set_dword(SettingsStore& store, std::string_view key, std::string_view name, uint32_t value);
bool settings_set_string(SettingsStore& store, std::string_view key, std::string_view name,
                         std::string_view value);
// True when the value existed.
bool settings_delete_value(SettingsStore& store, std::string_view key, std::string_view name);
// Deletes the key, its sub-keys and the lines kept in their sections. True
// when anything went.
bool settings_delete_key(SettingsStore& store, std::string_view key);

bool settings_key_exists(const SettingsStore& store, std::string_view key);
// The key's values in file order (empty when the key is missing).
std::vector<SettingsValue> settings_values(const SettingsStore& store, std::string_view key);

// The process-wide store, loaded from settings_default_path() on first use.
SettingsStore& settings_default();
// Reloads the process-wide store from path (tests, tools).
SettingsLoad settings_default_reload(std::string_view path);

// Tests: the next save fails at the write step, after its temporary file was
// created and before anything replaced the settings file.
void settings_fail_next_write();

}  // namespace plat
