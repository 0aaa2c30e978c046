/*
 * Checks the SYS queries that describe the machine: processor, files and drives, free space and
 * joysticks. The processor and joystick answers are scripted: tables of small functions stand in
 * for the hardware and take their values from the globals g_ticks, g_tsc, g_family and
 * g_joy_count. The Survey fixture installs the processor and tick tables before each test and
 * removes them afterwards, together with the joystick table. It does not reset the globals, so
 * tests set those whose values they check.
 */
#include "shell/survey.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cmn/cpu.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "shell_fixture.h"

namespace {

// A processor of a given family, and a tick counter that jumps ahead at
// once, so that the clock measurement takes no time.
uint32_t g_ticks = 0;
uint64_t g_tsc = 0;
int32_t g_family = 6;

const CpuProbe kProbe = {
    [] { return int32_t{1}; },
    [](uint32_t regs[4], uint32_t leaf) {
      // Unknown leaves answer all zeros. The order is EAX, EBX, EDX, ECX, which is why the vendor
      // text reads straight through and the time-stamp bit of leaf 1 sits in regs[2].
      std::memset(regs, 0, 4 * sizeof(uint32_t));
      if (leaf == 0) {
        regs[0] = 1;
        std::memcpy(&regs[1], "Genu", 4);
        std::memcpy(&regs[2], "ineI", 4);
        std::memcpy(&regs[3], "ntel", 4);
      } else if (leaf == 1) {
        regs[0] = static_cast<uint32_t>(g_family) << 8;
        regs[2] = 1u << 4;  // time-stamp counter
      }
    },
    [] { return int32_t{0}; },
    [] { return g_tsc; },
};

const CpuTickSource kTicks = {
    [] { return int32_t{120}; },
    [] { return g_ticks++; },  // time passes on every look
    [](int32_t n) {
      g_ticks += static_cast<uint32_t>(n);
      // 120 ticks add exactly 200000000 counts. From 22 ticks on the product no longer fits in 32
      // bits, hence the widening before the multiplication.
      g_tsc += static_cast<uint64_t>(n) * 200000000 / 120;  // 200 MHz
    },
};

class Survey : public shelltest::GameDirs {
 protected:
  void SetUp() override {
    GameDirs::SetUp();
    cpusetprobe(&kProbe);
    cpusetticksource(&kTicks);
  }
  void TearDown() override {
    cpusetprobe(nullptr);
    cpusetticksource(nullptr);
    SYSSetJoystickSource(nullptr);
    GameDirs::TearDown();
  }
};

TEST(SurveyMaths, FreeSpaceDoesNotWrap) {
  // 5 GB in 4 KB clusters of 8 sectors of 512 bytes.
  EXPECT_EQ(SYSFreeKB(1310720, 8, 512), 5242880u);
  // A cluster here is half a kilobyte, so dividing the cluster size by 1024 before multiplying
  // would give 0.
  EXPECT_EQ(SYSFreeKB(10485760, 1, 512), 5242880u);  // 512-byte clusters
  EXPECT_EQ(SYSFreeKB(3, 1, 1000), 2u);
  EXPECT_EQ(SYSFreeKB(0, 8, 512), 0u);
}

TEST(SurveyMaths, RoundingToAllocationUnits) {
  EXPECT_EQ(SYSRoundToUnit(1, 4096), 4096);
  EXPECT_EQ(SYSRoundToUnit(4096, 4096), 4096);
  EXPECT_EQ(SYSRoundToUnit(4097, 4096), 8192);
  EXPECT_EQ(SYSRoundToUnit(0, 4096), 0);
  // A unit of 0 leaves the size as it is instead of dividing by zero.
  EXPECT_EQ(SYSRoundToUnit(123, 0), 123);
}

TEST_F(Survey, ProcessorClassAndClock) {
  int32_t cls = 0, mhz = 0;
  g_family = 6;
  EXPECT_EQ(SYSCPUClass(&cls, &mhz), 0);
  EXPECT_EQ(cls, 3);
  EXPECT_EQ(mhz, 200);
  g_family = 4;
  EXPECT_EQ(SYSCPUClass(&cls, &mhz), 1);
  EXPECT_EQ(cls, 1);
  // The family is a global that outlives this test, so it goes back to its starting value.
  g_family = 6;
}

TEST_F(Survey, FilesDrivesAndSpace) {
  shelltest::write_bytes(game_ / "ZEBORF.MAP", std::vector<uint8_t>(5000, 1));
  ASSERT_TRUE(plat::files_map_drive('C', game_.string()));
  EXPECT_EQ(SYSFileSize("C:\\ZEBORF.MAP"), 5000);
  EXPECT_EQ(SYSFileLength("C:\\zeborf.map"), 5000);
  EXPECT_EQ(SYSFileSize("C:\\NONE.MAP"), -1);
  // The host's allocation unit is not known, so only the bounds are checked; with 4096-byte units
  // the file would take 8192.
  int64_t disk = SYSFileDiskSize("C:\\ZEBORF.MAP", 'C');
  EXPECT_GE(disk, 5000);
  EXPECT_EQ(disk % 512, 0);
  uint32_t map = 0;
  EXPECT_EQ(SYSDriveMap(&map, 1), 0);
  // Bit 0 is drive A, so C alone is bit 2.
  EXPECT_EQ(map, 1u << 2);
  EXPECT_GT(SYSFreeDiskKB('C'), 0u);
  uint32_t caps = 0;
  EXPECT_EQ(SYSCapabilities(&caps), 0);
  EXPECT_EQ(caps, 13u);
  int32_t family = 0, version = 0;
  EXPECT_EQ(SYSOSVersion(&family, &version), 0);
  EXPECT_EQ(family, SYS_OS_POSIX);
}

int32_t g_joy_count = 0;
const SysJoystickSource kJoysticks = {
    .joystickcount = [] { return g_joy_count; },
    .joystickname = [](int32_t i, char* out, int32_t cap) {
      if (i == 1) return false;  // this one's name cannot be read
      std::snprintf(out, static_cast<size_t>(cap), "Stick %d with a name far longer than thirty-one", i);
      return true;
    },
    .joystickbuttons = [](int32_t i) { return static_cast<uint32_t>(4 + i); },
    .joystickaxes = [](int32_t) { return 3u; },
};

TEST_F(Survey, JoystickList) {
  JoystickInfo table[kSYSJoysticks];
  SYSSetJoystickSource(&kJoysticks);
  g_joy_count = 0;
  EXPECT_EQ(SYSListJoysticks(table), -1);
  g_joy_count = 6;
  // The filler exposes entries the call leaves alone: an untouched index would read 0x5555.
  std::memset(table, 0x55, sizeof table);
  ASSERT_EQ(SYSListJoysticks(table), 0);
  int16_t idx[4];
  uint32_t buttons[4];
  for (int i = 0; i < 4; ++i) {
    idx[i] = table[i].index;
    buttons[i] = table[i].buttons;
  }
  EXPECT_EQ(idx[0], 0);
  EXPECT_EQ(idx[1], -1);
  EXPECT_EQ(idx[2], 2);
  EXPECT_EQ(idx[3], 3);
  EXPECT_EQ(buttons[3], 7u);
  // The source would answer 5 buttons for stick 1, but an entry whose name cannot be read is left
  // empty.
  EXPECT_EQ(buttons[1], 0u);
  EXPECT_EQ(std::strlen(table[0].name), 31u);
}

TEST_F(Survey, RunsHeadless) {
  SYSSetJoystickSource(&kJoysticks);
  g_joy_count = 2;
  SYSSurvey();  // every query, none of them needing a display or a device
  SYSSetJoystickSource(nullptr);  // the engine's own joysticks: none headless
  JoystickInfo table[kSYSJoysticks];
  EXPECT_EQ(SYSListJoysticks(table), -1);
  SYSSurvey();
  EXPECT_EQ(SYSPlaceholder1(), 0);
  EXPECT_EQ(SYSPlaceholder2(), 0);
  uint32_t a = GetTimeMS();
  EXPECT_GE(GetTimeMS(), a);
}

}  // namespace
