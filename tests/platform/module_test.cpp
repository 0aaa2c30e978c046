// The module registry: loading by name, entry points, reference counts and
// the unload function, and what tests change in it.
#include <gtest/gtest.h>

#include "platform/module.h"
#include "platform/soundlib.h"

namespace {

// Registers small modules built from the functions below, loads them by name and tells from the
// returned number which entry the registry handed out. The registry is global, so the Modules
// fixture resets it before and after each case; a reset also brings back the built-in sound
// library. A handle comes from a load and serves lookups until the last matching free, even if the
// module has been removed by name meanwhile. The format-word checks at the end need no registry
// and use a plain TEST.
int32_t seven() { return 7; }
int32_t eight() { return 8; }
// The unload function takes no argument, so its calls can only be counted in a variable outside
// it; SetUp sets it back to zero.
int32_t unloads = 0;
void countunload() { ++unloads; }

class Modules : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::module_reset();
    unloads = 0;
  }
  void TearDown() override { plat::module_reset(); }
  // Gives -1 for a missing entry, so no test function may return -1 itself. The cast fits only
  // entries that take nothing and return int32_t; another signature would be called through the
  // wrong type.
  static int32_t call(plat::ModuleHandle h, const char* name) {
    const plat::ModuleFn f = plat::module_symbol(h, name);
    return f != nullptr ? plat::module_cast<int32_t()>(f)() : -1;
  }
};

TEST_F(Modules, AModuleIsFoundByNameWithoutRegardToCase) {
  const plat::ModuleExport exports[] = {{"seven", plat::module_fn(seven)}};
  ASSERT_TRUE(plat::module_register("Test.DLL", exports));
  const plat::ModuleHandle h = plat::module_load("test.dll");
  ASSERT_NE(h, 0);
  EXPECT_EQ(call(h, "seven"), 7);
  EXPECT_EQ(plat::module_symbol(h, "Seven"), nullptr);  // entry names are exact
  EXPECT_EQ(plat::module_load("other.dll"), 0);
  // An empty name is refused even though the export list is valid.
  EXPECT_FALSE(plat::module_register("", exports));
}

TEST_F(Modules, TheLastFreeRunsTheUnloadAndEndsTheHandle) {
  const plat::ModuleExport exports[] = {{"seven", plat::module_fn(seven)}};
  ASSERT_TRUE(plat::module_register("a.dll", exports, countunload));
  const plat::ModuleHandle h1 = plat::module_load("a.dll");
  const plat::ModuleHandle h2 = plat::module_load("a.dll");
  EXPECT_EQ(plat::module_loads("a.dll"), 2);
  // Two loads need two frees: the first only lowers the count, so the unload has not run and h2
  // still finds its entry.
  EXPECT_TRUE(plat::module_free(h1));
  EXPECT_EQ(unloads, 0);
  EXPECT_EQ(call(h2, "seven"), 7);
  EXPECT_TRUE(plat::module_free(h2));
  EXPECT_EQ(unloads, 1);
  EXPECT_EQ(plat::module_symbol(h2, "seven"), nullptr);
  // Once the count has reached zero the handle is refused, just like 0 or a number that no load
  // returned.
  EXPECT_FALSE(plat::module_free(h2));
  EXPECT_FALSE(plat::module_free(0));
  EXPECT_FALSE(plat::module_free(12345));
}

TEST_F(Modules, TestsReplaceRemoveAndTakeAwayEntries) {
  const plat::ModuleExport exports[] = {{"seven", plat::module_fn(seven)}};
  ASSERT_TRUE(plat::module_register("a.dll", exports));
  EXPECT_TRUE(plat::module_set_entry("a.dll", "seven", plat::module_fn(eight)));
  // A name that is not in the export list is added, while an existing one is replaced.
  EXPECT_TRUE(plat::module_set_entry("a.dll", "extra", plat::module_fn(seven)));
  plat::ModuleHandle h = plat::module_load("a.dll");
  EXPECT_EQ(call(h, "seven"), 8);
  EXPECT_EQ(call(h, "extra"), 7);
  // A null function takes the entry away; the second attempt finds nothing to take and returns
  // false.
  EXPECT_TRUE(plat::module_set_entry("a.dll", "extra", nullptr));
  EXPECT_FALSE(plat::module_set_entry("a.dll", "extra", nullptr));
  EXPECT_EQ(plat::module_symbol(h, "extra"), nullptr);
  // A removed module is not found again; a load already made lives on.
  EXPECT_TRUE(plat::module_remove("a.dll"));
  EXPECT_FALSE(plat::module_remove("a.dll"));
  EXPECT_EQ(plat::module_load("a.dll"), 0);
  EXPECT_EQ(call(h, "seven"), 8);
  // Changes go by module name, so they fail after the removal even though h is still loaded.
  EXPECT_FALSE(plat::module_set_entry("a.dll", "seven", plat::module_fn(seven)));
}

TEST_F(Modules, TheSoundLibraryIsBuiltInAndComesBackOnReset) {
  plat::ModuleHandle h = plat::module_load(plat::kSoundLibName);
  ASSERT_NE(h, 0);
  EXPECT_EQ(call(h, "vAUDdllversion_"), 0x30000);
  for (const char* name : {"vAUDwaveoutsetfunctions_", "vAUDwaveoutcaps_", "vAUDwaveoutstart_", "vAUDwaveoutstop_",
                           "vAUDwaveoutserve_", "vAUDdirectsetfunctions_", "vAUDdirectcaps_", "vAUDdirectstart_",
                           "vAUDdirectstop_", "vAUDdirectserve_"}) {
    EXPECT_NE(plat::module_symbol(h, name), nullptr) << name;
  }
  plat::module_free(h);
  plat::module_remove(plat::kSoundLibName);
  EXPECT_EQ(plat::module_load(plat::kSoundLibName), 0);
  // The reset alone registers the library again; the case never calls module_register.
  plat::module_reset();
  h = plat::module_load(plat::kSoundLibName);
  EXPECT_NE(h, 0);
  plat::module_free(h);
}

TEST(SoundLibFormat, LayoutAndRateOfAFormatWord) {
  EXPECT_EQ(plat::soundlib_format_layout(0x808), 8);
  EXPECT_EQ(plat::soundlib_format_layout(0x20202), 2);
  // 0x0C has bits 8 and 4 set, and two layouts at once count as none.
  EXPECT_EQ(plat::soundlib_format_layout(0x80C), 0);  // two layouts
  EXPECT_EQ(plat::soundlib_format_layout(0x800), 0);
  EXPECT_EQ(plat::soundlib_format_rate(0x808), 22050);
  EXPECT_EQ(plat::soundlib_format_rate(0x2008), 44100);
  EXPECT_EQ(plat::soundlib_format_rate(0x3008), 32000);  // 32000 is tested before 44100
  // 0x0C08 holds 0x400 beside 0x800, and the rate is still the one 0x800 gives alone.
  EXPECT_EQ(plat::soundlib_format_rate(0x0C08), 22050);
  EXPECT_EQ(plat::soundlib_format_rate(0x108), 8000);
  EXPECT_EQ(plat::soundlib_format_rate(0x8), 0);
}

}  // namespace
