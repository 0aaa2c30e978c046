// The back-end table: row selection, and the selection sequence of a match
// start over a recording back end installed in a reserve row.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "graphics/backend.h"

namespace {

// A back end that records every slot call it receives. Its results can be
// set per test.
struct Recorder {
  // The slots are plain function pointers with no object behind them, so the log and the results
  // are static and shared between tests; reset() must run before each one.
  static inline std::vector<std::string> log;
  static inline int32_t initresult = 1;
  static inline int32_t boardresult = 1;
  static inline int32_t moderesult = 1;
  static inline bool describes = true;
  // describe() hands out the address of this object, so tests compare it with the pointer
  // start3dbackend returns.
  static inline BackEndCaps caps;

  static void reset() {
    log.clear();
    initresult = boardresult = moderesult = 1;
    describes = true;
  }
  static BackEndCaps* describe() {
    log.push_back("describe");
    return describes ? &caps : nullptr;
  }
  static int32_t detect() {
    log.push_back("detect");
    return 100;
  }
  static int32_t init() {
    log.push_back("init");
    return initresult;
  }
  static int32_t shutdown() {
    log.push_back("shutdown");
    return 1;
  }
  static int32_t selectdevice(int32_t board) {
    log.push_back("selectdevice " + std::to_string(board));
    return boardresult;
  }
  static int32_t setvideomode(int32_t mode, int32_t colour, int32_t aux) {
    log.push_back("setvideomode " + std::to_string(mode) + " " + std::to_string(colour) + " " + std::to_string(aux));
    return moderesult;
  }
  static int32_t setstate(int32_t id, uintptr_t value) {
    log.push_back("setstate " + std::to_string(id) + " " + std::to_string(value));
    return 1;
  }
  static int32_t drawpoints(int32_t, const HWVertex*) {
    log.push_back("drawpoints");
    return 1;
  }
  // Value initialisation leaves the slots not named here null. A start that came to call another
  // slot would jump through a null pointer, so add a recording function here first.
  static BackEndOps row() {
    BackEndOps ops{};
    ops.hwdescribe = describe;
    ops.hwdetect = detect;
    ops.hwinit = init;
    ops.hwshutdown = shutdown;
    ops.hwselectdevice = selectdevice;
    ops.hwsetvideomode = setvideomode;
    ops.hwsetstate = setstate;
    ops.hwdrawpoints = drawpoints;
    return ops;
  }
};

// The hooks write to the same log as the slots, which lets a test check their place around detect.
void beforedetect() { Recorder::log.push_back("settings: software"); }
void afterdetect() { Recorder::log.push_back("settings: accelerator"); }
constexpr BackEndDetectHooks kHooks{beforedetect, afterdetect};

constexpr int32_t kRecordingRow = 3;

class BackEndTest : public ::testing::Test {
 protected:
  // The table is emptied before the recorder is installed, otherwise resetbackends would wipe the
  // rows again. Row 6 is the last one, since setbackendrow refuses 7.
  void SetUp() override {
    resetbackends();
    Recorder::reset();
    ASSERT_EQ(setbackendrow(kRecordingRow, Recorder::row()), 1);
    ASSERT_EQ(setbackendrow(6, Recorder::row()), 1);
  }
  void TearDown() override { resetbackends(); }
};

bool allnull(const BackEndOps& ops) {
  const BackEndOps none{};
  return std::memcmp(&ops, &none, sizeof ops) == 0;
}

TEST_F(BackEndTest, NothingIsSelectedAtFirst) {
  EXPECT_EQ(get3ddevice(), 0);
  EXPECT_TRUE(allnull(hwops));
  EXPECT_EQ(active3d, nullptr);
  EXPECT_EQ(num3ddevices(), 7);
  // The back ends' own rows stay empty until they are built.
  EXPECT_TRUE(allnull(backendrow(BACKEND_GLIDE)));
  EXPECT_TRUE(allnull(backendrow(BACKEND_POWERVR)));
  EXPECT_EQ(setbackendrow(0, Recorder::row()), 0);  // the software row stays empty
  EXPECT_EQ(setbackendrow(7, Recorder::row()), 0);
}

// n is the number asked for, row the one get3ddevice must then report, and recording tells whether
// that row holds the Recorder slots.
struct DeviceCase {
  int32_t n;
  int32_t row;
  bool recording;
};

class SetDevice : public BackEndTest, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(SetDevice, SelectsTheRowOrTheSoftwareRow) {
  set3ddevice(kRecordingRow);  // something selected before
  // set3ddevice returns the hwdrawpoints slot of the row it selected, so an empty row gives null.
  const auto last = set3ddevice(GetParam().n);
  EXPECT_EQ(get3ddevice(), GetParam().row);
  if (GetParam().recording) {
    EXPECT_EQ(hwops.hwdetect, Recorder::detect);
    EXPECT_EQ(last, Recorder::drawpoints);
  } else {
    EXPECT_TRUE(allnull(hwops));
    EXPECT_EQ(last, nullptr);
  }
}

// Numbers outside 0 to 6 fall back to row 0, while 4 is in range but empty: it stays selected as
// row 4 with null slots. start3dbackend treats an empty row differently and ends on row 0.
INSTANTIATE_TEST_SUITE_P(Rows, SetDevice,
                         ::testing::Values(DeviceCase{-1, 0, false}, DeviceCase{0, 0, false},
                                           DeviceCase{3, 3, true}, DeviceCase{6, 6, true},
                                           DeviceCase{7, 0, false}, DeviceCase{4, 4, false}),
                         [](const auto& info) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so -1 becomes minus1.
                           return (info.param.n < 0 ? "minus" + std::to_string(-info.param.n)
                                                    : std::to_string(info.param.n));
                         });

TEST_F(BackEndTest, SelectionCallsTheSlotsInOrder) {
  EXPECT_EQ(start3dbackend(kRecordingRow, kHooks), &Recorder::caps);
  EXPECT_EQ(active3d, &Recorder::caps);
  EXPECT_EQ(get3ddevice(), kRecordingRow);
  // The whole log is compared, so an extra call fails as well as a misplaced one. The accelerator
  // hook runs after detect and before the back end is described or initialised.
  const std::vector<std::string> want = {"settings: software",
                                         "detect",
                                         "settings: accelerator",
                                         "describe",
                                         "init",
                                         "selectdevice 0",
                                         "setvideomode 1 2 1",
                                         "setstate 103 0",
                                         "setstate 10 1",
                                         "setstate 3 1"};
  EXPECT_EQ(Recorder::log, want);
}

TEST_F(BackEndTest, SoftwareSettingCallsNoSlot) {
  ASSERT_NE(start3dbackend(kRecordingRow, kHooks), nullptr);
  // Drops the calls of the first start, so what follows shows that going to software calls neither
  // the hooks nor shutdown.
  Recorder::log.clear();
  EXPECT_EQ(start3dbackend(BACKEND_SOFTWARE, kHooks), nullptr);
  EXPECT_TRUE(Recorder::log.empty());
  EXPECT_EQ(active3d, nullptr);
  EXPECT_EQ(get3ddevice(), 0);
  EXPECT_TRUE(allnull(hwops));
}

// A setting naming a row without a back end (the back ends not built yet,
// an empty reserve, a value out of range) would call null slots: it is
// drawn in software and nothing is called, not even the settings hooks.
TEST_F(BackEndTest, RowWithoutABackEndEndsOnSoftware) {
  for (int32_t setting : {BACKEND_GLIDE, BACKEND_POWERVR, 5, 99, -2}) {
    EXPECT_EQ(start3dbackend(setting, kHooks), nullptr) << setting;
    EXPECT_EQ(active3d, nullptr);
    EXPECT_EQ(get3ddevice(), 0);
  }
  EXPECT_TRUE(Recorder::log.empty());
}

// arrange is a plain function pointer, so the lambdas in the table may not capture; they act
// through the Recorder's static results.
struct FailureCase {
  const char* name;
  void (*arrange)();
  std::vector<std::string> log;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name; without it a
// failing parameter would be shown as raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// Once init has been called, a failure is followed by shutdown, even when init itself failed. A
// missing description stops the start before init, so shutdown is not called.
const FailureCase kFailures[] = {
    {"InitFails", [] { Recorder::initresult = 0; },
     {"settings: software", "detect", "settings: accelerator", "describe", "init", "shutdown"}},
    {"NoBoard", [] { Recorder::boardresult = 0; },
     {"settings: software", "detect", "settings: accelerator", "describe", "init", "selectdevice 0", "shutdown"}},
    {"VideoModeFails", [] { Recorder::moderesult = 0; },
     {"settings: software", "detect", "settings: accelerator", "describe", "init", "selectdevice 0",
      "setvideomode 1 2 1", "shutdown"}},
    {"NoDescription", [] { Recorder::describes = false; },
     {"settings: software", "detect", "settings: accelerator", "describe"}},
};

class FailedStart : public BackEndTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailedStart, EndsOnSoftware) {
  // Must come after SetUp, whose reset() makes the calls succeed again, so that one step fails per
  // case.
  GetParam().arrange();
  EXPECT_EQ(start3dbackend(kRecordingRow, kHooks), nullptr);
  EXPECT_EQ(active3d, nullptr);
  EXPECT_EQ(get3ddevice(), 0);
  EXPECT_TRUE(allnull(hwops));
  EXPECT_EQ(Recorder::log, GetParam().log);
}

INSTANTIATE_TEST_SUITE_P(Cases, FailedStart, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// With null hooks the start still succeeds, and the log begins at detect with no settings entry
// before it.
TEST_F(BackEndTest, HooksMayBeLeftOut) {
  EXPECT_EQ(start3dbackend(kRecordingRow, BackEndDetectHooks{nullptr, nullptr}), &Recorder::caps);
  EXPECT_EQ(Recorder::log.front(), "detect");
}

}  // namespace
