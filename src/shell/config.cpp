/*
 * Moves a Settings record to and from a named-value store, driven by one table that ties each
 * stored name to a field, a fallback and a mandatory flag. Loading reads the mandatory values
 * first; one missing value or a different version resets and saves the whole record, while a
 * missing optional value just takes its fallback. The store is reached through REGStore(), so a
 * replacement must be set before the first load or save that should use it. Reads return 0 for
 * success, but writes, flushes and deletes return 1.
 */
#include "shell/config.h"

#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "platform/settings.h"

Settings gSettings{};

namespace {

// Number entries reach their field through a member pointer; the string offset and size stay 0 and
// must not be used for them.
constexpr CfgValue num(uint8_t slot, std::string_view name, bool mandatory, int32_t Settings::*field,
                       int32_t fallback) {
  return CfgValue{slot, name, false, mandatory, field, 0, 0, fallback, {}};
}

// Strings use a byte offset because character arrays of different sizes have different
// member-pointer types and could not share one table column.
constexpr CfgValue text(uint8_t slot, std::string_view name, bool mandatory, size_t offset, size_t size,
                        std::string_view fallback) {
  return CfgValue{slot, name, true, mandatory, nullptr, offset, size, 0, fallback};
}

constexpr bool kMandatory = true;
constexpr bool kOptional = false;

// Valid for string entries only: a number entry has offset 0 and would yield the start of the
// record.
char* text_of(Settings& s, const CfgValue& v) { return reinterpret_cast<char*>(&s) + v.string_offset; }
const char* text_of(const Settings& s, const CfgValue& v) {
  return reinterpret_cast<const char*>(&s) + v.string_offset;
}

// Copies text into a buffer of size bytes, always terminated.
void copy_text(char* out, size_t size, std::string_view text) {
  // Needs a size of at least 1, since size - 1 would wrap at 0. Longer text is cut to leave room
  // for the terminator.
  size_t n = text.size() < size ? text.size() : size - 1;
  // An empty view may carry a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (n) std::memcpy(out, text.data(), n);
  std::memset(out + n, 0, size - n);
}

// Not owned here; while it is null, the platform's default store is used.
plat::SettingsStore* g_store = nullptr;

}  // namespace

// A row's position is not its slot number: "Game Directory" is at position 6 but has slot 13.
// kCfgSaveOrder refers to positions, so adding or moving a row means updating that list too. A
// mandatory row left out of it would not be saved, and its absence would force a reset on the next
// load.
const CfgValue kCfgValues[41] = {
    num(0, "Version", kMandatory, &Settings::version, kCfgVersion),
    num(1, "Install Type", kMandatory, &Settings::install_type, 0),
    num(2, "Language", kMandatory, &Settings::language, 0),
    num(3, "Current Mode", kMandatory, &Settings::current_mode, 0),
    num(4, "Current League", kMandatory, &Settings::current_league, 0),
    text(5, "CD Directory", kMandatory, offsetof(Settings, cd_directory), kCfgDirectorySize, "D:\\ZEBOR\\"),
    // Its default is formed from the working directory (CFGDefaultGameDirectory).
    text(13, "Game Directory", kMandatory, offsetof(Settings, game_directory), kCfgDirectorySize, {}),
    num(45, "DX Sound", kMandatory, &Settings::dx_sound, 1),
    num(46, "Dolby On/Off", kOptional, &Settings::dolby, 0),
    num(47, "Audio Quality", kOptional, &Settings::audio_quality, 2),
    num(48, "Music On/Off", kMandatory, &Settings::music_on, 1),
    num(49, "Music Volume", kMandatory, &Settings::music_volume, 100),
    num(50, "Sound On/Off", kMandatory, &Settings::sound_on, 1),
    num(51, "Sound Volume", kMandatory, &Settings::sound_volume, 100),
    num(52, "Rink Speech Volume", kMandatory, &Settings::rink_speech_volume, 100),
    num(53, "Frontend Speech Volume", kOptional, &Settings::frontend_speech_volume, 100),
    num(54, "Crowd Volume", kMandatory, &Settings::crowd_volume, 100),
    num(55, "PBP Volume", kMandatory, &Settings::pbp_volume, 100),
    num(56, "Organ Volume", kMandatory, &Settings::organ_volume, 100),
    num(57, "Colour", kOptional, &Settings::colour, 1),
    num(58, "Crowd GFX", kMandatory, &Settings::crowd_gfx, 1),
    num(59, "Ice Logos", kMandatory, &Settings::ice_logos, 1),
    num(60, "Reflections", kMandatory, &Settings::reflections, 1),
    num(61, "Ice Texture", kMandatory, &Settings::ice_texture, 1),
    num(62, "Board Ads", kMandatory, &Settings::board_ads, 1),
    num(63, "Glass", kMandatory, &Settings::glass, 1),
    num(64, "Names", kMandatory, &Settings::names, 1),
    num(65, "Shadows", kMandatory, &Settings::shadows, 1),
    num(66, "Benches", kMandatory, &Settings::benches, 1),
    num(67, "Camera", kMandatory, &Settings::camera, 1),
    num(68, "GFX Mode", kMandatory, &Settings::gfx_mode, 0),
    num(69, "Interlacing", kMandatory, &Settings::interlacing, 0),
    num(70, "Window Size", kMandatory, &Settings::window_size, 10),
    num(71, "Player Detail", kOptional, &Settings::player_detail, 1),
    num(72, "3D Accelerator", kOptional, &Settings::accelerator_3d, 0),
    // "ZEBOR" when absent from settings that are otherwise kept; a full reset
    // leaves it empty.
    text(73, "Chat Name", kOptional, offsetof(Settings, chat_name), kCfgChatNameSize, "ZEBOR"),
    num(77, "3D Detect", kOptional, &Settings::detect_3d, 0),
    num(78, "3D Install", kOptional, &Settings::install_3d, 0),
    num(79, "Rush", kOptional, &Settings::rush, 0),
    num(80, "PBP Seed", kOptional, &Settings::pbp_seed, 0),
    num(81, "Reverse Cam", kOptional, &Settings::reverse_cam, 0),
};

// "Colour" is written late, between "Rush" and "PBP Seed".
const uint8_t kCfgSaveOrder[41] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                   14, 15, 16, 17, 18, 20, 21, 22, 23, 24, 25, 26, 27, 28,
                                   29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 19, 39, 40};

// ---------------------------------------------------------------- the store

void REGSetStore(plat::SettingsStore* store) { g_store = store; }

plat::SettingsStore& REGStore() { return g_store ? *g_store : plat::settings_default(); }

int32_t REGReadDword(int32_t* out, std::string_view name) {
  uint32_t v = 0;
  // On failure the output is left untouched, so the caller's earlier value stands.
  if (!plat::settings_get_dword(REGStore(), kCfgKey, name, v)) return 1;
  *out = static_cast<int32_t>(v);
  return 0;
}

// On entry *size is the capacity of the buffer; on success it becomes the text length plus the
// terminator, so "abc" gives 4.
int32_t REGReadString(char* out, std::string_view name, size_t* size) {
  if (!size || *size == 0) return 1;
  if (!plat::settings_get_string(REGStore(), kCfgKey, name, out, *size)) return 1;
  *size = std::strlen(out) + 1;
  return 0;
}

// Negative numbers survive the trip through the unsigned store: -1 is written as 0xFFFFFFFF and
// REGReadDword casts it back.
int32_t REGWriteDword(int32_t value, std::string_view name) {
  return plat::settings_set_dword(REGStore(), kCfgKey, name, static_cast<uint32_t>(value)) ? 1 : 0;
}

int32_t REGWriteString(const char* text, std::string_view name) {
  if (!text) return 0;
  return plat::settings_set_string(REGStore(), kCfgKey, name, text) ? 1 : 0;
}

int32_t REGFlush() { return plat::settings_save(REGStore()) ? 1 : 0; }

int32_t REGDeleteKeys() {
  plat::SettingsStore& store = REGStore();
  bool any = plat::settings_delete_key(store, kCfgKey);
  // The call stands left of || so that the second key is deleted even when the first deletion
  // already succeeded.
  any = plat::settings_delete_key(store, kCfgUninstallKey) || any;
  // With nothing deleted, the store is not saved again.
  if (any) plat::settings_save(store);
  return any ? 1 : 0;
}

// ---------------------------------------------------------------- the record

bool CFGDefaultGameDirectory(char* out, size_t size) {
  // Clearing first leaves an empty string on every failure path and also supplies the terminator
  // after the copied path.
  std::memset(out, 0, size);
  if (size < 2) return false;
  // Room for the separator and the terminator.
  std::string cwd(size - 1, '\0');
  // getcwd fails when the path and its terminator do not fit. With size 8 the longest path is 6
  // characters, which leaves room for the backslash and the final zero.
  if (::getcwd(cwd.data(), cwd.size()) == nullptr) return false;
  size_t n = std::strlen(cwd.c_str());
  if (n + 2 > size) return false;
  std::memcpy(out, cwd.data(), n);
  out[n] = '\\';
  return true;
}

namespace {
// gSettings were read from the store (and not reset to defaults since).
bool g_fromstore = false;
}  // namespace

bool CFGFromStore() { return g_fromstore; }

void CFGSetDefaults(Settings& s) {
  // Only the global record carries the from-store mark; setting defaults in another copy leaves it
  // alone.
  if (&s == &gSettings) g_fromstore = false;
  // Zeroes the whole record first, so fields without a table row and the unused tails of strings
  // also start clean.
  s = Settings{};
  for (const CfgValue& v : kCfgValues) {
    if (v.is_string) {
      copy_text(text_of(s, v), v.string_size, v.name == "Chat Name" ? std::string_view{} : v.text_fallback);
    } else {
      s.*v.number = v.fallback;
    }
  }
  // Must follow the loop, which has just stored the table's empty fallback in this field. If the
  // directory cannot be obtained, the field stays empty.
  CFGDefaultGameDirectory(s.game_directory, sizeof s.game_directory);
}

// Returns 1 when the record was reset to defaults and 0 when the stored values were kept.
int32_t CFGLoad(Settings& s) {
  bool reset = false;
  int32_t version = 0;
  // A missing version leaves the local at 0 and forces a reset, as does any number other than
  // kCfgVersion.
  if (REGReadDword(&version, "Version") != 0 || version != kCfgVersion) reset = true;

  s.install_type = 0;
  for (const CfgValue& v : kCfgValues) {
    if (!v.mandatory) continue;
    int32_t missing;
    if (v.is_string) {
      size_t size = v.string_size;
      missing = REGReadString(text_of(s, v), v.name, &size);
    } else {
      missing = REGReadDword(&(s.*v.number), v.name);
    }
    // The pass goes on after a missing value; the reset waits until both passes are done.
    if (missing) reset = true;
  }
  for (const CfgValue& v : kCfgValues) {
    if (v.mandatory) continue;
    if (v.is_string) {
      size_t size = v.string_size;
      // An absent optional value is replaced on its own and does not cause a reset, so the user's
      // other settings survive.
      if (REGReadString(text_of(s, v), v.name, &size) != 0) copy_text(text_of(s, v), v.string_size, v.text_fallback);
    } else if (REGReadDword(&(s.*v.number), v.name) != 0) {
      s.*v.number = v.fallback;
    }
  }

  if (reset) {
    // Discards everything read above, optional values included, and writes the defaults back so
    // that the next load finds a complete set.
    CFGSetDefaults(s);
    CFGSave(s);
  }
  // Runs after the save, so an out-of-range language is corrected in memory but not in the store.
  if (s.language < 1 || s.language > 3) s.language = 0;
  // Must come after the reset branch, because CFGSetDefaults clears this flag for the global
  // record. A load that ended in a reset therefore still counts as read from the store.
  if (&s == &gSettings) g_fromstore = true;
  return reset ? 1 : 0;
}

// Returns 1 when at least one value was accepted and the flush succeeded; with nothing written the
// flush is skipped.
int32_t CFGSave(const Settings& s) {
  bool written = false;
  for (uint8_t i : kCfgSaveOrder) {
    const CfgValue& v = kCfgValues[i];
    if (v.is_string) {
      // The buffer may lack its terminator when a caller filled it whole.
      const char* t = text_of(s, v);
      std::string value(t, strnlen(t, v.string_size));
      // The write stands left of || so that it runs for every entry, whatever happened to the ones
      // before.
      written = REGWriteString(value.c_str(), v.name) != 0 || written;
    } else {
      written = REGWriteDword(s.*v.number, v.name) != 0 || written;
    }
  }
  // The values persist only once the store reached its file.
  return written && REGFlush() ? 1 : 0;
}

void CFGClamp(Settings& s) {
  // The unsigned cast catches negatives in the same test: -1 becomes 4294967295, which is above 3,
  // and the language falls back to 0.
  if (static_cast<uint32_t>(s.language) > 3) s.language = 0;
  // Forces a terminator into the last byte of each string, so later string calls stop inside the
  // buffer.
  s.cd_directory[sizeof s.cd_directory - 1] = 0;
  s.game_directory[sizeof s.game_directory - 1] = 0;
  s.chat_name[sizeof s.chat_name - 1] = 0;
  for (int32_t Settings::*f : {&Settings::crowd_gfx, &Settings::ice_logos, &Settings::reflections,
                               &Settings::ice_texture, &Settings::board_ads, &Settings::glass, &Settings::names,
                               &Settings::shadows, &Settings::benches, &Settings::camera}) {
    // Keeps the lowest bit instead of testing for non-zero, so 3 becomes 1 but 2 becomes 0.
    s.*f &= 1;
  }
  // Wraps into 0..3 and does not saturate: 5 becomes 1.
  s.interlacing &= 3;
  // The window size is limited at both ends, so 2 becomes 4 and 12 becomes 10.
  if (s.window_size < 4) s.window_size = 4;
  if (s.window_size > 10) s.window_size = 10;
  s.player_detail &= 1;
  s.accelerator_3d &= 1;
}
