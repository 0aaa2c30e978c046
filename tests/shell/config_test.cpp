/*
 * Checks how the settings record is loaded from, reset in and saved to a store file, together with
 * the defaults, the clamping and the registry-style calls underneath. The fixture points the REG
 * functions at its own store, which is backed by a file in a temporary directory, so each CFG call
 * works on that store until TearDown. Load cases pair a store text with the record expected from
 * it and say whether a reset must happen. The value table serves both as a subject of the tests
 * and as the means of comparing two records.
 */
#include "shell/config.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/settings.h"
#include "shell/config.h"
#include "temp_dir.h"

namespace {

using shelltest::TempDir;

// A store file with every one of the 41 values at a non-default value, so
// that a kept value and a reset are told apart.
std::string full_store(const std::vector<std::string>& skip = {}, const std::string& extra = {}) {
  // A test replaces a value by naming it in skip and giving its new line in extra; without the
  // skip the name would stand in the text twice.
  struct Line {
    const char* name;
    std::string value;
  };
  const std::vector<Line> lines = {
      {"Version", "dword:00000003"},       {"Install Type", "dword:00000002"},
      {"Language", "dword:00000002"},      {"Current Mode", "dword:00000004"},
      {"Current League", "dword:00000005"},
      {"CD Directory", "\"/media/cdrom/a/very/long/path/to/the/zebor/data/cd/\""},
      {"Game Directory", "\"/home/ann/zebor/game/\""},
      {"DX Sound", "dword:00000000"},      {"Dolby On/Off", "dword:00000001"},
      {"Audio Quality", "dword:00000001"}, {"Music On/Off", "dword:00000000"},
      {"Music Volume", "dword:00000032"},  {"Sound On/Off", "dword:00000000"},
      {"Sound Volume", "dword:00000033"},  {"Rink Speech Volume", "dword:00000034"},
      {"Frontend Speech Volume", "dword:00000035"},
      {"Crowd Volume", "dword:00000036"},  {"PBP Volume", "dword:00000037"},
      {"Organ Volume", "dword:00000038"},  {"Colour", "dword:00000000"},
      {"Crowd GFX", "dword:00000000"},     {"Ice Logos", "dword:00000000"},
      {"Reflections", "dword:00000000"},   {"Ice Texture", "dword:00000000"},
      {"Board Ads", "dword:00000000"},     {"Glass", "dword:00000000"},
      {"Names", "dword:00000000"},         {"Shadows", "dword:00000000"},
      {"Benches", "dword:00000000"},       {"Camera", "dword:00000000"},
      {"GFX Mode", "dword:00000002"},      {"Interlacing", "dword:00000001"},
      {"Window Size", "dword:00000007"},   {"Player Detail", "dword:00000000"},
      {"3D Accelerator", "dword:00000001"}, {"Chat Name", "\"Ann\""},
      {"3D Detect", "dword:00000001"},     {"3D Install", "dword:00000001"},
      {"Rush", "dword:00000001"},          {"PBP Seed", "dword:0000002a"},
      {"Reverse Cam", "dword:00000001"},
  };
  // The key line must come first, since the value lines below it belong to it. Text from extra is
  // appended last and so falls under the same key.
  std::string out = "[SOFTWARE\\Korvane\\ZEBOR]\n";
  for (const Line& l : lines) {
    bool skipped = false;
    for (const std::string& s : skip) skipped = skipped || s == l.name;
    if (!skipped) out += "\"" + std::string(l.name) + "\"=" + l.value + "\n";
  }
  return out + extra;
}

Settings full_record() {
  // The fields not set below, such as glass and camera, stay 0 from this initialisation, which
  // matches their zero lines in full_store.
  Settings s{};
  s.version = 3;
  s.install_type = 2;
  s.language = 2;
  s.current_mode = 4;
  s.current_league = 5;
  std::strcpy(s.cd_directory, "/media/cdrom/a/very/long/path/to/the/zebor/data/cd/");
  std::strcpy(s.game_directory, "/home/ann/zebor/game/");
  s.dx_sound = 0;
  s.dolby = 1;
  s.audio_quality = 1;
  s.music_on = 0;
  // Volumes are written in hexadecimal to match the store text: dword:00000032 is 50.
  s.music_volume = 0x32;
  s.sound_on = 0;
  s.sound_volume = 0x33;
  s.rink_speech_volume = 0x34;
  s.frontend_speech_volume = 0x35;
  s.crowd_volume = 0x36;
  s.pbp_volume = 0x37;
  s.organ_volume = 0x38;
  s.colour = 0;
  s.gfx_mode = 2;
  s.interlacing = 1;
  s.window_size = 7;
  s.player_detail = 0;
  s.accelerator_3d = 1;
  std::strcpy(s.chat_name, "Ann");
  s.detect_3d = 1;
  s.install_3d = 1;
  s.rush = 1;
  s.pbp_seed = 42;
  s.reverse_cam = 1;
  return s;
}

// These defaults come from CFGSetDefaults itself, so the load cases only show that a reset applies
// them; DefaultsOfAFullReset checks the values.
Settings default_record() {
  Settings s{};
  CFGSetDefaults(s);
  return s;
}

// Compares every value of the record through the value table, so that a
// mismatch names the value.
void expect_same(const Settings& got, const Settings& want) {
  for (const CfgValue& v : kCfgValues) {
    if (v.is_string) {
      // Strings are reached by byte offset and read no further than their field size, so a missing
      // terminator cannot run into the next field. Bytes after the terminator are not compared,
      // which matters where the record was filled with 0x5A before the load.
      const char* a = reinterpret_cast<const char*>(&got) + v.string_offset;
      const char* b = reinterpret_cast<const char*>(&want) + v.string_offset;
      EXPECT_EQ(std::string(a, strnlen(a, v.string_size)), std::string(b, strnlen(b, v.string_size))) << v.name;
    } else {
      EXPECT_EQ(got.*v.number, want.*v.number) << v.name;
    }
  }
}

class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = (dir_.path() / "settings.reg").string();
    REGSetStore(&store_);
  }
  // The REG functions hold a pointer to store_, which must be cleared before the fixture and its
  // store are destroyed.
  void TearDown() override { REGSetStore(nullptr); }

  void load_store(const std::string& text) {
    if (text.empty()) {
      // The result is not checked because the file is absent here. The call is still needed: it
      // gives the store the path to which a later reset writes.
      plat::settings_load(store_, path_);
    } else {
      shelltest::write_bytes(path_, std::vector<uint8_t>(text.begin(), text.end()));
      ASSERT_EQ(plat::settings_load(store_, path_), plat::SettingsLoad::loaded);
    }
  }

  // The rewritten store as a fresh load of its file sees it.
  Settings reload_file() {
    // A second store reads the file from scratch, so values that exist only in the memory of
    // store_ cannot pass for saved ones.
    plat::SettingsStore again;
    EXPECT_EQ(plat::settings_load(again, path_), plat::SettingsLoad::loaded);
    REGSetStore(&again);
    Settings s{};
    EXPECT_EQ(CFGLoad(s), 0);
    // The second store ends with this function, so the REG functions must be pointed back first.
    // The checks above are EXPECTs, which do not return early and skip this step.
    REGSetStore(&store_);
    return s;
  }

  TempDir dir_;
  std::string path_;
  plat::SettingsStore store_;
};

TEST_F(ConfigTest, TableHasTheSlotsAndOrderOfTheRecord) {
  // Slots rise with the table and the strings take 8, 32 and 4 slots.
  for (size_t i = 1; i < 41; ++i) EXPECT_LT(kCfgValues[i - 1].slot, kCfgValues[i].slot) << kCfgValues[i].name;
  // The directories start at slots 5 and 13, and the next number follows at 45. From there 28
  // numbers take one slot each up to the chat name at 73, whose four slots end before 77.
  EXPECT_EQ(kCfgValues[5].slot, 5);
  EXPECT_EQ(kCfgValues[6].slot, 13);
  EXPECT_EQ(kCfgValues[7].slot, 45);
  EXPECT_EQ(kCfgValues[35].slot, 73);
  EXPECT_EQ(kCfgValues[36].slot, 77);
  EXPECT_EQ(kCfgValues[40].slot, 81);
  int mandatory = 0;
  for (const CfgValue& v : kCfgValues) mandatory += v.mandatory;
  // The remaining 12 of the 41 values are optional: without one of them the load goes on and fills
  // in a default.
  EXPECT_EQ(mandatory, 29);
  // The save order holds every value once.
  bool seen[41] = {};
  for (uint8_t i : kCfgSaveOrder) {
    // The range check is fatal because the index is used on seen right after it.
    ASSERT_LT(i, 41);
    EXPECT_FALSE(seen[i]);
    seen[i] = true;
  }
  // "Colour" is entry 19 of the table but is saved at position 38, so the entries from 20 to 38
  // each move up one place.
  EXPECT_EQ(kCfgValues[kCfgSaveOrder[38]].name, "Colour");
  EXPECT_EQ(kCfgValues[kCfgSaveOrder[37]].name, "Rush");
}

// reset is whether CFGLoad must return non-zero, and want is the record it must leave in either
// case.
struct LoadCase {
  const char* label;
  std::string store;  // empty: no file
  bool reset;
  Settings want;
};

std::vector<LoadCase> load_cases() {
  std::vector<LoadCase> cases;
  cases.push_back({"empty store", "", true, default_record()});
  {
    // One wrong version discards the whole record, although the other 40 values are present and
    // readable.
    std::string s = full_store({"Version"}, "\"Version\"=dword:00000002\n");
    cases.push_back({"wrong version", s, true, default_record()});
  }
  cases.push_back({"no version", full_store({"Version"}), true, default_record()});
  cases.push_back({"everything present", full_store(), false, full_record()});
  {
    Settings w = full_record();
    w.rush = 0;
    cases.push_back({"missing optional Rush", full_store({"Rush"}), false, w});
  }
  {
    Settings w = full_record();
    // A missing chat name becomes "ZEBOR" when the rest of the record is kept, whereas a full
    // reset leaves the name empty.
    std::strcpy(w.chat_name, "ZEBOR");
    cases.push_back({"missing optional Chat Name", full_store({"Chat Name"}), false, w});
  }
  {
    Settings w = full_record();
    w.colour = 1;
    w.audio_quality = 2;
    w.frontend_speech_volume = 100;
    cases.push_back({"missing optional numbers", full_store({"Colour", "Audio Quality", "Frontend Speech Volume"}),
                     false, w});
  }
  {
    Settings w = full_record();
    // The stored 7 is replaced by 0 during the load itself, without a reset; the window size below
    // is treated differently.
    w.language = 0;
    cases.push_back({"language out of range", full_store({"Language"}, "\"Language\"=dword:00000007\n"), false, w});
  }
  {
    Settings w = full_record();
    w.window_size = 12;  // read as stored; brought into range by CFGClamp
    cases.push_back({"window size out of range", full_store({"Window Size"}, "\"Window Size\"=dword:0000000c\n"),
                     false, w});
  }
  // A single missing mandatory value throws away all the others, so the expected record is the
  // plain default one.
  cases.push_back({"missing mandatory Glass", full_store({"Glass"}), true, default_record()});
  cases.push_back({"missing mandatory Game Directory", full_store({"Game Directory"}), true, default_record()});
  {
    // A chat name that does not fit its buffer reads as absent.
    Settings w = full_record();
    // The stored text has 17 characters and the field holds 15 and a terminator. It is not
    // shortened but replaced by the same text as a missing name.
    std::strcpy(w.chat_name, "ZEBOR");
    cases.push_back({"chat name too long",
                     full_store({"Chat Name"}, "\"Chat Name\"=\"sixteen chars!!!!\"\n"), false, w});
  }
  return cases;
}

TEST_F(ConfigTest, LoadFromStoreFixtures) {
  for (const LoadCase& c : load_cases()) {
    SCOPED_TRACE(c.label);
    // A file left by the case before would otherwise be found by a case that expects none.
    std::filesystem::remove(path_);
    load_store(c.store);
    Settings got;
    std::memset(&got, 0x5A, sizeof got);  // every value must be set by the load
    EXPECT_EQ(CFGLoad(got) != 0, c.reset);
    expect_same(got, c.want);
    if (c.reset) {
      // Everything was written back: the file now loads without a reset
      // and gives the same record.
      expect_same(reload_file(), c.want);
      EXPECT_EQ(plat::settings_values(store_, kCfgKey).size(), 41u);
    } else if (c.store.empty()) {
      EXPECT_FALSE(std::filesystem::exists(path_));
    } else {
      // Nothing is rewritten when no reset happened.
      EXPECT_EQ(shelltest::read_text(path_), c.store);
    }
  }
}

TEST_F(ConfigTest, ResetKeepsOtherValuesOfTheKeyAndWritesInSaveOrder) {
  // Leaving out "Glass" forces the reset, while "GAMEDATA" is a value outside the table that the
  // reset must not remove.
  load_store(full_store({"Glass"}, "\"GAMEDATA\"=dword:00000001\n"));
  Settings s{};
  EXPECT_EQ(CFGLoad(s), 1);
  std::vector<plat::SettingsValue> values = plat::settings_values(store_, kCfgKey);
  uint32_t flag = 0;
  EXPECT_TRUE(plat::settings_get_dword(store_, kCfgKey, "GAMEDATA", flag));
  EXPECT_EQ(flag, 1u);
  // A fresh store is written in the save order.
  std::filesystem::remove(path_);
  load_store("");
  EXPECT_EQ(CFGLoad(s), 1);
  values = plat::settings_values(store_, kCfgKey);
  // The count is 41 and not 42, so loading from the absent file must also have emptied the store
  // of "GAMEDATA".
  ASSERT_EQ(values.size(), 41u);
  // The order written out: slot order, except "Colour", which comes between
  // "Rush" and "PBP Seed".
  const std::vector<std::string> order = {
      "Version", "Install Type", "Language", "Current Mode", "Current League", "CD Directory",
      "Game Directory", "DX Sound", "Dolby On/Off", "Audio Quality", "Music On/Off", "Music Volume",
      "Sound On/Off", "Sound Volume", "Rink Speech Volume", "Frontend Speech Volume", "Crowd Volume",
      "PBP Volume", "Organ Volume", "Crowd GFX", "Ice Logos", "Reflections", "Ice Texture", "Board Ads",
      "Glass", "Names", "Shadows", "Benches", "Camera", "GFX Mode", "Interlacing", "Window Size",
      "Player Detail", "3D Accelerator", "Chat Name", "3D Detect", "3D Install", "Rush", "Colour",
      "PBP Seed", "Reverse Cam"};
  std::vector<std::string> written;
  for (const plat::SettingsValue& value : values) written.push_back(value.name);
  EXPECT_EQ(written, order);
  // The starting "x" shows that the empty name was really read from the store and not just left
  // over.
  std::string chat = "x";
  EXPECT_TRUE(plat::settings_get_string(store_, kCfgKey, "Chat Name", chat));
  EXPECT_EQ(chat, "");
  EXPECT_TRUE(plat::settings_get_string(store_, kCfgKey, "CD Directory", chat));
  EXPECT_EQ(chat, "D:\\ZEBOR\\");
}

TEST_F(ConfigTest, DefaultsOfAFullReset) {
  Settings s = default_record();
  EXPECT_EQ(s.version, 3);
  EXPECT_EQ(s.install_type, 0);
  EXPECT_STREQ(s.cd_directory, "D:\\ZEBOR\\");
  EXPECT_EQ(s.audio_quality, 2);
  EXPECT_EQ(s.colour, 1);
  EXPECT_EQ(s.window_size, 10);
  EXPECT_EQ(s.player_detail, 1);
  EXPECT_EQ(s.accelerator_3d, 0);
  EXPECT_STREQ(s.chat_name, "");
  for (int32_t Settings::*f : {&Settings::crowd_gfx, &Settings::ice_logos, &Settings::reflections,
                               &Settings::ice_texture, &Settings::board_ads, &Settings::glass, &Settings::names,
                               &Settings::shadows, &Settings::benches, &Settings::camera}) {
    EXPECT_EQ(s.*f, 1);
  }
  // The backslash is added on every platform. The check holds only while the working directory
  // fits the field, since a path that is too long is refused.
  std::string cwd = std::filesystem::current_path().string() + "\\";
  EXPECT_EQ(std::string(s.game_directory), cwd);
}

TEST(ConfigDefaults, GameDirectoryThatDoesNotFitIsRefusedNotCut) {
  // Eight bytes hold six path characters, the backslash and the terminator, so the test must run
  // in a directory whose path has at least seven characters. From /tmp the call would succeed.
  char small[8];
  std::memset(small, 'x', sizeof small);
  EXPECT_FALSE(CFGDefaultGameDirectory(small, sizeof small));
  EXPECT_STREQ(small, "");
  char big[kCfgDirectorySize];
  EXPECT_TRUE(CFGDefaultGameDirectory(big, sizeof big));
  EXPECT_EQ(big[std::strlen(big) - 1], '\\');
}

TEST(ConfigClamp, BringsValuesIntoRange) {
  struct Case {
    int32_t window, want_window, language, want_language;
  };
  // The window size is moved to the nearest end of 4 to 10, so 2 gives 4 and 12 gives 10. A
  // language outside 0 to 3 goes to 0 instead, from above as well as from below.
  for (Case c : {Case{2, 4, 4, 0}, Case{12, 10, -1, 0}, Case{7, 7, 3, 3}, Case{4, 4, 1, 1}}) {
    Settings s = full_record();
    s.window_size = c.window;
    s.language = c.language;
    s.glass = 6;
    s.interlacing = 7;
    s.player_detail = 3;
    s.accelerator_3d = 2;
    s.gfx_mode = 9;
    // The name is filled to its last byte without a terminator; CFGClamp has to place one there
    // before strlen may be used on it.
    std::memset(s.chat_name, 'z', sizeof s.chat_name);
    CFGClamp(s);
    EXPECT_EQ(s.window_size, c.want_window);
    EXPECT_EQ(s.language, c.want_language);
    // An invalid glass value falls back to 0, not to the nearest valid one, while gfx_mode passes
    // through unchanged.
    EXPECT_EQ(s.glass, 0);
    EXPECT_EQ(s.interlacing, 3);
    EXPECT_EQ(s.player_detail, 1);
    EXPECT_EQ(s.accelerator_3d, 0);
    EXPECT_EQ(s.gfx_mode, 9);
    EXPECT_EQ(std::strlen(s.chat_name), 15u);
  }
}

TEST_F(ConfigTest, SaveWritesEveryValueAndReportsAFailedFlush) {
  load_store("");
  Settings s = full_record();
  // CFGSave returns 1 for success, while CFGLoad returns 0 when no reset was needed.
  EXPECT_EQ(CFGSave(s), 1);
  Settings back{};
  EXPECT_EQ(CFGLoad(back), 0);
  expect_same(back, s);
  // The failure is armed after the successful save, so that it hits the write of the next one.
  plat::settings_fail_next_write();
  EXPECT_EQ(CFGSave(s), 0);
}

TEST_F(ConfigTest, RegistryReadsAndWrites) {
  load_store("[SOFTWARE\\Korvane\\ZEBOR]\n\"Number\"=dword:ffffffff\n\"Text\"=\"abc\"\n");
  int32_t n = 0;
  EXPECT_EQ(REGReadDword(&n, "Number"), 0);
  // The stored 0xffffffff keeps its bits and reads as -1 in the signed result.
  EXPECT_EQ(n, -1);
  EXPECT_EQ(REGReadDword(&n, "None"), 1);
  char buf[4];
  // size goes in as the capacity and comes back as the length with the terminator: "abc" needs 4.
  // With 3 the read is refused.
  size_t size = sizeof buf;
  EXPECT_EQ(REGReadString(buf, "Text", &size), 0);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(size, 4u);
  size = 3;
  EXPECT_EQ(REGReadString(buf, "Text", &size), 1);
  // Writes, flush and delete report success as 1, whereas the reads above report it as 0. The
  // value comes first and the name second.
  EXPECT_EQ(REGWriteDword(7, "Seven"), 1);
  EXPECT_EQ(REGWriteString("x", "X"), 1);
  EXPECT_EQ(REGFlush(), 1);
  EXPECT_EQ(REGDeleteKeys(), 1);
  EXPECT_EQ(REGReadDword(&n, "Seven"), 1);
  // The second call finds no key left to delete and reports 0.
  EXPECT_EQ(REGDeleteKeys(), 0);
}

}  // namespace
