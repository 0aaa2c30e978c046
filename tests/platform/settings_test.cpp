/*
 * Tests the settings store, which holds named dword and string values under bracketed keys in a
 * text file. Reading is driven by a table of cases over one sample text; the remaining tests write
 * through the set, delete and save calls, then compare the exact bytes of the file or load it into
 * a second store. A store takes its path from the load call, even when the file is missing, so a
 * test that saves has to load first. Tests that need no file work on a bare store through parse
 * and format. The closing tests change process-wide state, the environment and the default store.
 */
#include "platform/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "fixtures/case_name.h"
#include "fixtures/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Sub-keys are built from this by appending a backslash and a name, so it has no trailing
// backslash itself.
constexpr const char* kKey = "SOFTWARE\\Korvane\\ZEBOR";

using testutil::TempDir;

// Binary mode keeps the \r\n in some samples as written. The stream closes on return, so the text
// is on disk before a test loads it.
void write_text(const fs::path& p, const std::string& text) {
  std::ofstream f(p, std::ios::binary);
  f << text;
}

// Returns the bytes unchanged, so comparisons also cover line endings. A file that cannot be
// opened gives an empty string, the same as an empty file.
std::string read_text(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// ---- reads from a given file: one row per case -----------------------------

struct ReadCase {
  // Doubles as the printed form of the case and the source of its test name, so labels have to
  // stay distinct.
  const char* label;
  std::optional<std::string> file;  // nullopt: no file at all
  const char* key;
  const char* name;
  // Chooses the getter under test: true reads into a char buffer of cap bytes, false reads a dword
  // and leaves cap and text unused.
  bool want_string;
  size_t cap;  // string buffer size
  // Expected result of the getter. When false, the output must also be unchanged, and dword and
  // text are not looked at.
  bool found;
  uint32_t dword;
  const char* text;
};

// Shared by every row that has a file. It mixes well-formed values with ones that stress the
// parser: escapes, blanks and a CR after a number, and a number with too many digits. It has to
// stay above kReadCases, which copies it during start-up; initialisation within one source file
// runs from top to bottom.
const std::string kSample =
    "; ZEBOR settings\n"
    "\n"
    "[SOFTWARE\\Korvane\\ZEBOR]\n"
    "\"Version\"=dword:00000003\n"
    "\"Window Size\"=dword:0000000A\n"
    "\"CD Directory\"=\"D:\\\\ZEBOR\\\\\"\n"
    "\"Chat Name\"=\"Ann \\\"the wall\\\"\\nline two\"\n"
    "\"Exact\"=\"0123456789abcdef0123456789abcde\"\n"  // 31 characters
    "\"Big\"=dword:123456789\n"                       // nine digits: not a number
    "\"Spaced\"=dword:0000000b   \r\n"
    "[SOFTWARE\\Korvane\\ZEBOR\\GAMEDATA]\n"
    "\"Flag\"=dword:00000001\n";

// The size limits count the terminating zero. "Exact" has 31 characters, so a capacity of 32 just
// holds it and 31 is refused outright, not truncated. Type mismatches and the nine-digit number
// are reported as not found, the same as a missing value.
const ReadCase kReadCases[] = {
    {"missing file", std::nullopt, kKey, "Version", false, 0, false, 0, nullptr},
    {"dword", kSample, kKey, "Version", false, 0, true, 3, nullptr},
    {"dword upper-case hex", kSample, kKey, "Window Size", false, 0, true, 10, nullptr},
    {"dword trailing blanks and CR", kSample, kKey, "Spaced", false, 0, true, 11, nullptr},
    {"string with escaped backslashes", kSample, kKey, "CD Directory", true, 32, true, 0, "D:\\ZEBOR\\"},
    {"string with quote and newline", kSample, kKey, "Chat Name", true, 64, true, 0,
     "Ann \"the wall\"\nline two"},
    {"string exactly fills the buffer", kSample, kKey, "Exact", true, 32, true, 0,
     "0123456789abcdef0123456789abcde"},
    {"string one byte too long", kSample, kKey, "Exact", true, 31, false, 0, nullptr},
    {"string far too long", kSample, kKey, "Chat Name", true, 4, false, 0, nullptr},
    {"value name ignores case", kSample, kKey, "wINDOW sIZE", false, 0, true, 10, nullptr},
    {"key ignores case", kSample, "software\\KORVANE\\zebor", "Version", false, 0, true, 3, nullptr},
    {"key with outer backslashes", kSample, "\\SOFTWARE\\Korvane\\ZEBOR\\", "Version", false, 0, true, 3,
     nullptr},
    {"sub-key", kSample, "SOFTWARE\\Korvane\\ZEBOR\\gamedata", "Flag", false, 0, true, 1, nullptr},
    {"value of a sub-key is not in the parent", kSample, kKey, "Flag", false, 0, false, 0, nullptr},
    {"missing value", kSample, kKey, "Rush", false, 0, false, 0, nullptr},
    {"missing key", kSample, "SOFTWARE\\Other", "Version", false, 0, false, 0, nullptr},
    {"dword read as string", kSample, kKey, "Version", true, 64, false, 0, nullptr},
    {"string read as dword", kSample, kKey, "CD Directory", false, 0, false, 0, nullptr},
    {"unparseable number", kSample, kKey, "Big", false, 0, false, 0, nullptr},
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of ReadCase.
// Without it a failing case would be shown as raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.label; }

class SettingsRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(SettingsRead, Case) {
  const ReadCase& c = GetParam();
  TempDir dir;
  fs::path file = dir.path() / "settings.reg";
  // With no file text the path is left uncreated, which is how the missing-file row gets its
  // result.
  if (c.file) write_text(file, *c.file);

  plat::SettingsStore store;
  plat::SettingsLoad r = plat::settings_load(store, file.string());
  EXPECT_EQ(r, c.file ? plat::SettingsLoad::loaded : plat::SettingsLoad::missing);

  if (c.want_string) {
    // The filler makes any write visible: a failed read is compared with the same run of '#', so
    // even a partial copy would show.
    std::string buf(c.cap, '#');
    bool ok = plat::settings_get_string(store, c.key, c.name, buf.data(), c.cap);
    ASSERT_EQ(ok, c.found);
    if (ok) {
      EXPECT_STREQ(buf.c_str(), c.text);
    } else {
      EXPECT_EQ(buf, std::string(c.cap, '#')) << "a failed read must leave the buffer alone";
    }
  } else {
    // A marker that no row expects as its value, so a failed read that still stores something is
    // caught.
    uint32_t v = 0xDEADBEEF;
    ASSERT_EQ(plat::settings_get_dword(store, c.key, c.name, v), c.found);
    EXPECT_EQ(v, c.found ? c.dword : 0xDEADBEEFu);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsRead, ::testing::ValuesIn(kReadCases),
                         [](const ::testing::TestParamInfo<ReadCase>& info) {
                           // gtest allows only letters, digits and underscores in these names,
                           // while the labels contain blanks and hyphens.
                           return testutil::case_name(info.param.label);
                         });

// ---- writes ------------------------------------------------------------------

TEST(Settings, MissingFileIsCreatedWithItsDirectories) {
  // Neither "a" nor "b" exists yet, so the save has to create both. It is given no path and relies
  // on the one remembered from the load that found nothing.
  TempDir dir;
  fs::path file = dir.path() / "a" / "b" / "settings.reg";
  plat::SettingsStore store;
  EXPECT_EQ(plat::settings_load(store, file.string()), plat::SettingsLoad::missing);
  ASSERT_TRUE(plat::settings_set_dword(store, kKey, "Version", 3));
  ASSERT_TRUE(plat::settings_save(store));

  plat::SettingsStore again;
  ASSERT_EQ(plat::settings_load(again, file.string()), plat::SettingsLoad::loaded);
  uint32_t v = 0;
  ASSERT_TRUE(plat::settings_get_dword(again, kKey, "Version", v));
  EXPECT_EQ(v, 3u);
}

// Lines the parser cannot use must come back byte for byte, including the CR on the garbage line
// and the value with an unknown escape. Setting "version" changes the number in its existing line
// and keeps the spelling "Version". The new value goes after the last non-blank line of its
// section, so the blank line still separates it from the next header.
TEST(Settings, UnknownLinesKeptAcrossRewrite) {
  TempDir dir;
  fs::path file = dir.path() / "settings.reg";
  write_text(file,
             "Windows Registry Editor Version 5.00\n"
             "\n"
             "[SOFTWARE\\Korvane\\ZEBOR]\n"
             "; a comment\n"
             "\"Version\"=dword:00000003\n"
             "\"Blob\"=hex:01,02,03\n"
             "\"Bad\"=\"unknown \\t escape\"\n"
             "garbage line\r\n"
             "\n"
             "[HKEY_DYN_DATA\\Other]\n"
             "@=\"default value\"\n");
  plat::SettingsStore store;
  ASSERT_EQ(plat::settings_load(store, file.string()), plat::SettingsLoad::loaded);
  ASSERT_TRUE(plat::settings_set_dword(store, kKey, "version", 4));
  ASSERT_TRUE(plat::settings_set_string(store, kKey, "Chat Name", "Bo"));
  ASSERT_TRUE(plat::settings_save(store));

  EXPECT_EQ(read_text(file),
            "Windows Registry Editor Version 5.00\n"
            "\n"
            "[SOFTWARE\\Korvane\\ZEBOR]\n"
            "; a comment\n"
            "\"Version\"=dword:00000004\n"
            "\"Blob\"=hex:01,02,03\n"
            "\"Bad\"=\"unknown \\t escape\"\n"
            "garbage line\r\n"
            "\"Chat Name\"=\"Bo\"\n"
            "\n"
            "[HKEY_DYN_DATA\\Other]\n"
            "@=\"default value\"\n");
}

TEST(Settings, RewriteRoundTrip) {
  TempDir dir;
  fs::path file = dir.path() / "settings.reg";
  plat::SettingsStore store;
  plat::settings_load(store, file.string());
  ASSERT_TRUE(plat::settings_set_dword(store, kKey, "Version", 3));
  // The largest and smallest dwords guard against a signed conversion or a zero being taken for
  // absent.
  ASSERT_TRUE(plat::settings_set_dword(store, kKey, "Max", 0xFFFFFFFFu));
  ASSERT_TRUE(plat::settings_set_dword(store, kKey, "Zero", 0));
  ASSERT_TRUE(plat::settings_set_string(store, kKey, "Game Directory", "/home/x/zebor/game/"));
  ASSERT_TRUE(plat::settings_set_string(store, kKey, "Empty", ""));
  ASSERT_TRUE(plat::settings_set_dword(store, std::string(kKey) + "\\DB", "Flag", 1));
  ASSERT_TRUE(plat::settings_set_dword(store, "System\\Joystick", "Joystick1OEMName", 7));
  ASSERT_TRUE(plat::settings_save(store));
  std::string first = read_text(file);

  plat::SettingsStore again;
  ASSERT_EQ(plat::settings_load(again, file.string()), plat::SettingsLoad::loaded);
  uint32_t v = 0;
  ASSERT_TRUE(plat::settings_get_dword(again, kKey, "Max", v));
  EXPECT_EQ(v, 0xFFFFFFFFu);
  ASSERT_TRUE(plat::settings_get_dword(again, kKey, "Zero", v));
  EXPECT_EQ(v, 0u);
  // One byte is enough for an empty string, since only the terminator is stored. The '#' shows
  // that it really was written.
  char buf[1] = {'#'};
  EXPECT_TRUE(plat::settings_get_string(again, kKey, "Empty", buf, sizeof buf));
  EXPECT_EQ(buf[0], '\0');
  std::string s;
  ASSERT_TRUE(plat::settings_get_string(again, kKey, "game directory", s));
  EXPECT_EQ(s, "/home/x/zebor/game/");

  // Saving what was loaded gives the same bytes.
  ASSERT_TRUE(plat::settings_save(again));
  EXPECT_EQ(read_text(file), first);

  std::vector<plat::SettingsValue> values = plat::settings_values(again, kKey);
  // Values come back in the order they were first set. The five are those directly under kKey;
  // "Flag" in the DB sub-key and the joystick value under another key are not counted.
  ASSERT_EQ(values.size(), 5u);
  EXPECT_EQ(values[0].name, "Version");
  EXPECT_EQ(values[3].name, "Game Directory");
  EXPECT_EQ(values[3].type, plat::SettingsType::string);
}

// Each string could be mistaken for file syntax if written raw: a line break would split the
// entry, a final backslash would escape the closing quote, and others look like a header or a
// whole entry. The text serves as both name and value, so both sides of the equals sign are
// covered. The counter in front keeps the names distinct and must run the same way in both loops.
TEST(Settings, EscapesRoundTrip) {
  const std::string tricky[] = {
      "back\\slash", "\"quoted\"", "new\nline", "cr\rlf\r\n", "\\\"\\n",  // a literal backslash-n
      "trailing backslash\\", "[not a header]", "\"Name\"=dword:00000001", "  spaces  ", "utf-8 \xc3\xa5\xc3\xb6",
  };
  TempDir dir;
  fs::path file = dir.path() / "settings.reg";
  plat::SettingsStore store;
  plat::settings_load(store, file.string());
  int i = 0;
  for (const std::string& t : tricky) {
    std::string name = "v" + std::to_string(i++) + " " + t;  // names are escaped as well
    ASSERT_TRUE(plat::settings_set_string(store, kKey, name, t));
  }
  ASSERT_TRUE(plat::settings_save(store));

  plat::SettingsStore again;
  ASSERT_EQ(plat::settings_load(again, file.string()), plat::SettingsLoad::loaded);
  i = 0;
  for (const std::string& t : tricky) {
    std::string name = "v" + std::to_string(i++) + " " + t;
    std::string got;
    ASSERT_TRUE(plat::settings_get_string(again, kKey, name, got)) << name;
    EXPECT_EQ(got, t);
  }
  // An exact count shows that no string broke apart into additional entries.
  EXPECT_EQ(plat::settings_values(again, kKey).size(), std::size(tricky));
}

TEST(Settings, WriteFailureReportedAndOldFileIntact) {
  TempDir dir;
  fs::path file = dir.path() / "settings.reg";
  const std::string old = "[SOFTWARE\\Korvane\\ZEBOR]\n\"Version\"=dword:00000003\n";
  write_text(file, old);

  plat::SettingsStore store;
  ASSERT_EQ(plat::settings_load(store, file.string()), plat::SettingsLoad::loaded);
  ASSERT_TRUE(plat::settings_set_dword(store, kKey, "Version", 9));
  // Arms a failure for the next save only, which is why the save at the end of this test can
  // succeed with the same store and the change still pending.
  plat::settings_fail_next_write();
  EXPECT_FALSE(plat::settings_save(store));
  EXPECT_EQ(read_text(file), old);
  // No temporary file is left behind.
  int entries = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    (void)e;
    ++entries;
  }
  // Only settings.reg itself may remain.
  EXPECT_EQ(entries, 1);

  // The failure was one-shot: the next save goes through.
  EXPECT_TRUE(plat::settings_save(store));
  EXPECT_NE(read_text(file), old);
}

// The directory loses write permission but the file does not, so writing over the file in place
// could still work. The expected failure therefore requires the save to create a new file beside
// the old one. Permission is restored before the check, which also lets the directory be cleaned
// up. Root ignores these mode bits, hence the skip.
TEST(Settings, SaveIntoUnwritableDirectoryFails) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
  TempDir dir;
  fs::path ro = dir.path() / "ro";
  fs::create_directory(ro);
  fs::path file = ro / "settings.reg";
  write_text(file, "[K]\n\"A\"=dword:00000001\n");
  ::chmod(ro.c_str(), 0555);
  plat::SettingsStore store;
  plat::settings_load(store, file.string());
  plat::settings_set_dword(store, "K", "A", 2);
  EXPECT_FALSE(plat::settings_save(store));
  ::chmod(ro.c_str(), 0755);
  EXPECT_EQ(read_text(file), "[K]\n\"A\"=dword:00000001\n");
}

// A save that cannot put a plain file in place fails and leaves what is
// there: a directory that took the file's place after the load, or a name
// that leaves no room for a temporary file beside it.
TEST(Settings, SaveFailsWhereNoPlainFileCanBePut) {
  TempDir dir;
  const fs::path taken = dir.path() / "settings.reg";
  // 250 characters is a valid name under the usual limit of 255 bytes, but leaves at most five for
  // a temporary suffix.
  const fs::path long_name = dir.path() / std::string(250, 's');
  for (const fs::path& file : {taken, long_name}) {
    plat::SettingsStore store;
    ASSERT_EQ(plat::settings_load(store, file.string()), plat::SettingsLoad::missing) << file;
    ASSERT_TRUE(plat::settings_set_dword(store, kKey, "Version", 3));
    // Created only after the load, because a directory already there would make the load report
    // failed instead of missing.
    if (file == taken) fs::create_directory(taken);
    EXPECT_FALSE(plat::settings_save(store)) << file;
    EXPECT_EQ(fs::exists(file), file == taken) << file;
  }
  EXPECT_TRUE(fs::is_directory(taken));
  EXPECT_TRUE(fs::is_empty(taken));
  int entries = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1);  // the directory alone: no temporary file left
}

// After a failed load the store still accepts changes in memory but refuses to save, since writing
// would destroy contents it never saw.
TEST(Settings, UnreadableFileIsNeverReplaced) {
  TempDir dir;
  // A directory where the file should be cannot be read as settings.
  fs::path file = dir.path() / "settings.reg";
  fs::create_directory(file);
  plat::SettingsStore store;
  EXPECT_EQ(plat::settings_load(store, file.string()), plat::SettingsLoad::failed);
  EXPECT_TRUE(plat::settings_set_dword(store, kKey, "Version", 3));
  EXPECT_FALSE(plat::settings_save(store));
  EXPECT_TRUE(fs::is_directory(file));
}

// Renaming a new file over the given path would replace the link with a plain file. The save has
// to follow the link and update its target, so both the link and the target's text are checked.
TEST(Settings, SaveThroughSymlinkKeepsTheLink) {
  TempDir dir;
  fs::path real = dir.path() / "real.reg";
  fs::path link = dir.path() / "settings.reg";
  write_text(real, "");
  fs::create_symlink(real, link);
  plat::SettingsStore store;
  plat::settings_load(store, link.string());
  plat::settings_set_dword(store, "K", "A", 5);
  ASSERT_TRUE(plat::settings_save(store));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_NE(read_text(real).find("\"A\"=dword:00000005"), std::string::npos);
}

// Keys and names match without regard to case, so "a" overrides "A" and [k] continues [K]. The
// formatted text keeps the first spelling with the last value, and moves "C" up into the first
// section, ahead of [L].
TEST(Settings, LaterDuplicateWinsAndSectionsMerge) {
  plat::SettingsStore store;
  plat::settings_parse(store,
                       "[K]\n\"A\"=dword:00000001\n\"a\"=dword:00000002\n"
                       "[L]\n\"B\"=\"x\"\n"
                       "[k]\n\"C\"=dword:00000003\n");
  uint32_t v = 0;
  ASSERT_TRUE(plat::settings_get_dword(store, "K", "A", v));
  EXPECT_EQ(v, 2u);
  ASSERT_TRUE(plat::settings_get_dword(store, "K", "C", v));
  EXPECT_EQ(v, 3u);
  EXPECT_EQ(plat::settings_format(store), "[K]\n\"A\"=dword:00000002\n\"C\"=dword:00000003\n[L]\n\"B\"=\"x\"\n");
}

// Setting through another spelling replaces the value in place instead of adding a second one. The
// old dword does not survive beside the new string.
TEST(Settings, SetKeepsFirstSpellingAndChangesType) {
  plat::SettingsStore store;
  ASSERT_TRUE(plat::settings_set_dword(store, kKey, "Chat Name", 1));
  ASSERT_TRUE(plat::settings_set_string(store, "software\\korvane\\zebor", "CHAT NAME", "Cy"));
  std::vector<plat::SettingsValue> values = plat::settings_values(store, kKey);
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].name, "Chat Name");
  EXPECT_EQ(values[0].type, plat::SettingsType::string);
  uint32_t v = 0;
  EXPECT_FALSE(plat::settings_get_dword(store, kKey, "Chat Name", v));
}

// A bracket or line break in a key would corrupt its header line, and a key made only of
// backslashes is empty once the outer ones are dropped. The explicit length of 3 is needed to
// carry the zero byte, as a plain literal would stop at "a". The final check makes sure that a
// refused set leaves no empty key behind, even where the key itself was valid.
TEST(Settings, RejectsNamesThatCannotBeStored) {
  plat::SettingsStore store;
  EXPECT_FALSE(plat::settings_set_dword(store, kKey, "", 1));
  EXPECT_FALSE(plat::settings_set_dword(store, "", "A", 1));
  EXPECT_FALSE(plat::settings_set_dword(store, "\\\\", "A", 1));
  EXPECT_FALSE(plat::settings_set_dword(store, "a]b", "A", 1));
  EXPECT_FALSE(plat::settings_set_dword(store, "a\nb", "A", 1));
  EXPECT_FALSE(plat::settings_set_string(store, kKey, "A", std::string_view("a\0b", 3)));
  EXPECT_TRUE(store.keys.empty());
}

TEST(Settings, DeleteValueAndKeyWithSubKeys) {
  plat::SettingsStore store;
  plat::settings_set_dword(store, kKey, "A", 1);
  plat::settings_set_dword(store, kKey, "B", 2);
  plat::settings_set_dword(store, std::string(kKey) + "\\GAMEDATA", "F", 1);
  // Shares the leading text of kKey but is a sibling, not a sub-key. Deleting kKey must match up
  // to a backslash or the end, or this key would go too.
  plat::settings_set_dword(store, "SOFTWARE\\Korvane\\ZEBORX", "Keep", 1);

  EXPECT_TRUE(plat::settings_delete_value(store, kKey, "a"));
  // Deleting reports whether something was removed, so repeating it answers false.
  EXPECT_FALSE(plat::settings_delete_value(store, kKey, "a"));
  uint32_t v = 0;
  EXPECT_FALSE(plat::settings_get_dword(store, kKey, "A", v));
  EXPECT_TRUE(plat::settings_get_dword(store, kKey, "B", v));

  EXPECT_TRUE(plat::settings_delete_key(store, "software\\korvane\\zebor"));
  EXPECT_FALSE(plat::settings_key_exists(store, kKey));
  EXPECT_FALSE(plat::settings_key_exists(store, std::string(kKey) + "\\GAMEDATA"));
  EXPECT_TRUE(plat::settings_key_exists(store, "SOFTWARE\\Korvane\\ZEBORX"));
  EXPECT_FALSE(plat::settings_delete_key(store, kKey));
}

// A store that never parsed a text gets a heading comment and a blank line between sections,
// unlike the parsed one above, which keeps its own layout. "z" is set after [B] exists and still
// joins the section of "A".
TEST(Settings, NewFileIsReadable) {
  plat::SettingsStore store;
  plat::settings_set_dword(store, "A", "x", 1);
  plat::settings_set_dword(store, "B", "y", 2);
  plat::settings_set_dword(store, "A", "z", 3);
  EXPECT_EQ(plat::settings_format(store),
            "; ZEBOR settings\n"
            "\n"
            "[A]\n"
            "\"x\"=dword:00000001\n"
            "\"z\"=dword:00000003\n"
            "\n"
            "[B]\n"
            "\"y\"=dword:00000002\n");
}

// Saves one environment variable and puts it back when the scope ends, so later tests in the
// process see the original value. It keeps the name as a pointer, so the name must outlive the
// guard; a literal does.
class EnvGuard {
 public:
  explicit EnvGuard(const char* name) : name_(name) {
    const char* v = std::getenv(name);
    // Copied because a later setenv or unsetenv may invalidate the pointer getenv returned.
    if (v) old_ = v;
  }
  ~EnvGuard() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  // nullopt means the variable was not set, which is restored by unsetting it; an empty string
  // means it was set but empty.
  std::optional<std::string> old_;
};

// Removes one source at a time, from the strongest to the weakest: ZEBOR_SETTINGS names the file
// itself, while XDG_CONFIG_HOME and HOME only supply a base directory. With none left the path is
// empty.
TEST(Settings, DefaultPathPrecedence) {
  EnvGuard a("ZEBOR_SETTINGS"), b("XDG_CONFIG_HOME"), c("HOME");
  ::setenv("HOME", "/home/u", 1);
  ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
  ::setenv("ZEBOR_SETTINGS", "/tmp/s.reg", 1);
  EXPECT_EQ(plat::settings_default_path(), "/tmp/s.reg");
  ::unsetenv("ZEBOR_SETTINGS");
  EXPECT_EQ(plat::settings_default_path(), "/cfg/zebor/settings.reg");
  ::setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored
  EXPECT_EQ(plat::settings_default_path(), "/home/u/.config/zebor/settings.reg");
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(plat::settings_default_path(), "/home/u/.config/zebor/settings.reg");
  ::unsetenv("HOME");
  EXPECT_EQ(plat::settings_default_path(), "");
}

// Each settings_default() call must reach the same store, otherwise the change to 8 would be lost
// before the save. That store outlives the test, so the last reload moves it off the temporary
// file.
TEST(Settings, DefaultStoreReloads) {
  TempDir dir;
  fs::path file = dir.path() / "settings.reg";
  write_text(file, "[K]\n\"A\"=dword:00000007\n");
  ASSERT_EQ(plat::settings_default_reload(file.string()), plat::SettingsLoad::loaded);
  uint32_t v = 0;
  ASSERT_TRUE(plat::settings_get_dword(plat::settings_default(), "K", "A", v));
  EXPECT_EQ(v, 7u);
  plat::settings_set_dword(plat::settings_default(), "K", "A", 8);
  ASSERT_TRUE(plat::settings_save(plat::settings_default()));
  EXPECT_EQ(read_text(file), "[K]\n\"A\"=dword:00000008\n");
  plat::settings_default_reload("");
}

}  // namespace
