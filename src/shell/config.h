// The game's settings: one record of 41 values kept under the settings key
// "SOFTWARE\Korvane\ZEBOR" of the platform settings store. main reads them
// once at start-up (CFGLoad) and writes them back at exit; every screen that
// changes a setting writes the whole set again (CFGSave). Other modules read
// the record's fields directly.
//
// The record lives only in memory (the store keeps the values by name), so
// its two directory strings are held in buffers of a whole path
// (kCfgDirectorySize) rather than the 32 and 128 bytes of the stored form's
// historical layout: an installer writes absolute host paths, and a CD
// directory longer than 31 characters would otherwise read as missing and
// reset every setting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace plat {
struct SettingsStore;
}

// Buffer size (terminator included) of "CD Directory" and "Game Directory":
// a whole path of the file layer.
constexpr size_t kCfgDirectorySize = 260;
// Buffer size (terminator included) of "Chat Name".
constexpr size_t kCfgChatNameSize = 16;
// The only version of the settings this program accepts.
constexpr int32_t kCfgVersion = 3;

// The settings key of the store.
inline constexpr std::string_view kCfgKey = "SOFTWARE\\Korvane\\ZEBOR";
// The uninstall key REGDeleteKeys removes as well.
inline constexpr std::string_view kCfgUninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ZEBOR";

// The settings record, in slot order. Numbers are 32-bit values (stored as
// DWORDs); strings are NUL-terminated.
struct Settings {
  int32_t version;           // "Version"
  int32_t install_type;      // "Install Type": 0 all on the hard disk; 1-3 directories on the CD unless flagged
  int32_t language;          // "Language": 0 English, 1 Swedish, 2 German, 3 Finnish
  int32_t current_mode;      // "Current Mode": the front-end mode
  int32_t current_league;    // "Current League": league file number
  char cd_directory[kCfgDirectorySize];    // "CD Directory"
  char game_directory[kCfgDirectorySize];  // "Game Directory"
  int32_t dx_sound;          // "DX Sound"
  int32_t dolby;             // "Dolby On/Off"
  int32_t audio_quality;     // "Audio Quality"
  int32_t music_on;          // "Music On/Off"
  int32_t music_volume;      // "Music Volume"
  int32_t sound_on;          // "Sound On/Off"
  int32_t sound_volume;      // "Sound Volume"
  int32_t rink_speech_volume;      // "Rink Speech Volume"
  int32_t frontend_speech_volume;  // "Frontend Speech Volume"
  int32_t crowd_volume;      // "Crowd Volume"
  int32_t pbp_volume;        // "PBP Volume"
  int32_t organ_volume;      // "Organ Volume"
  int32_t colour;            // "Colour"
  int32_t crowd_gfx;         // "Crowd GFX"
  int32_t ice_logos;         // "Ice Logos"
  int32_t reflections;       // "Reflections"
  int32_t ice_texture;       // "Ice Texture"
  int32_t board_ads;         // "Board Ads"
  int32_t glass;             // "Glass"
  int32_t names;             // "Names"
  int32_t shadows;           // "Shadows"
  int32_t benches;           // "Benches"
  int32_t camera;            // "Camera"
  int32_t gfx_mode;          // "GFX Mode"
  int32_t interlacing;       // "Interlacing"
  int32_t window_size;       // "Window Size"
  int32_t player_detail;     // "Player Detail"
  int32_t accelerator_3d;    // "3D Accelerator"
  char chat_name[kCfgChatNameSize];  // "Chat Name"
  int32_t detect_3d;         // "3D Detect"
  int32_t install_3d;        // "3D Install"
  int32_t rush;              // "Rush"
  int32_t pbp_seed;          // "PBP Seed"
  int32_t reverse_cam;       // "Reverse Cam"
};

// The game's settings record.
extern Settings gSettings;

// One value of the record: its name, where it lives and how it is read.
struct CfgValue {
  uint8_t slot;  // first 32-bit slot of the value in the stored layout
  std::string_view name;
  bool is_string;
  bool mandatory;
  int32_t Settings::*number;  // numbers
  size_t string_offset;       // strings: offset of the buffer in Settings
  size_t string_size;         // strings: buffer size, terminator included
  int32_t fallback;           // numbers: the default
  std::string_view text_fallback;  // strings: the default when read and absent
};

// The 41 values in slot order.
extern const CfgValue kCfgValues[41];
// The order in which CFGSave writes them (indices into kCfgValues).
extern const uint8_t kCfgSaveOrder[41];

// Fills the record; non-zero when the settings were reset to the defaults
// (and written back).
int32_t CFGLoad(Settings& s);
// Writes all 41 values and flushes the key; non-zero when any value was
// written.
int32_t CFGSave(const Settings& s);
// Sets every default as a full reset does (game directory from the working
// directory; "Chat Name" empty).
void CFGSetDefaults(Settings& s);
// True once CFGLoad has filled gSettings from the store, until
// CFGSetDefaults resets them. Code that saves the settings on its own
// initiative (the commentary's seed at a match start) saves only then, so
// that a tool or a test that set up gSettings by hand never writes them
// over the player's settings file.
bool CFGFromStore();
// Brings the settings into range in place, as main does after CFGLoad:
// "Language" above 3 (unsigned) becomes 0, the string buffers are
// terminated, the on/off graphics values keep bit 0, "Interlacing" bits 0-1,
// "Window Size" 4..10, "Player Detail" and "3D Accelerator" bit 0.
void CFGClamp(Settings& s);
// The default "Game Directory": the working directory followed by "\".
// When that does not fit the buffer it is refused and the directory is left
// empty (paths then resolve against the file layer's default root); false.
bool CFGDefaultGameDirectory(char* out, size_t size);

// ---------------------------------------------------------------- the store

// The store the registry operations use: the process-wide store unless one
// was set (tests, tools). Null restores the process-wide store.
void REGSetStore(plat::SettingsStore* store);
plat::SettingsStore& REGStore();

// 0 when read, 1 when the key or the value is missing.
int32_t REGReadDword(int32_t* out, std::string_view name);
// size: in, the buffer size; out, the bytes read (terminator included). A
// string that does not fit reads as missing. 0 when read, 1 otherwise.
int32_t REGReadString(char* out, std::string_view name, size_t* size);
// 1 when written (the key is created when missing), 0 otherwise.
int32_t REGWriteDword(int32_t value, std::string_view name);
int32_t REGWriteString(const char* text, std::string_view name);
// 1 when the store was written to its file.
int32_t REGFlush();
// Deletes the settings key and the uninstall key; non-zero when either went.
// The store is flushed.
int32_t REGDeleteKeys();
