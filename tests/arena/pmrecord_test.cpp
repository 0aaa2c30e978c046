// The player models' 55-byte records in the replay registry: their place
// and bytes in every copy of the registered blocks and the checks of
// restored records (a whole match: replay_models_test.cpp).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "arena/arena.h"
#include "arena/arena_testseam.h"
#include "arena/pmodel.h"
#include "arena/present.h"
#include "arena/replay.h"
#include "match/objects.h"

namespace {

constexpr int32_t kRecord = 55;
constexpr int32_t kSitterBytes = 96;

std::vector<uint8_t> recordbytes(const PMModelRecord& r) {
  const auto* p = reinterpret_cast<const uint8_t*>(&r);
  return std::vector<uint8_t>(p, p + kRecord);
}
std::vector<uint8_t> packed(const PlayerModel* m) {
  PMModelRecord r;
  PMPackRecord(m, &r);
  return recordbytes(r);
}

// Model 3 with a value in every stored field, standing where its object
// stands.
void fillmodel3() {
  PlayerModel* m = PMModel(3);
  PMDefaultModel(m, 3);
  m->number = 44;
  std::strcpy(m->name, "NYQVIST");
  m->bodyscale = 1.25f;
  m->lefthanded = 1;
  m->hands[1] = 1;
  m->visor = 1;
  m->stickinhands = 0;
  m->side = 1;
  m->facedetail = 1;
  m->expression = 3;
  m->linked = 9;
  GameObject& o = gameobjects[3];
  o.x = 250.5f;
  o.y = 0.0f;
  o.z = -1350.0f;
  o.facing = 0x1234;
}

// The registry as a match opens it for the scene: the sitter slots with
// the models' restore hook, then the records.
class PMRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    ARENAResetState();
    RPResetState();
    kept.assign(std::begin(gameobjects), std::end(gameobjects));
    for (int32_t n = 0; n < PM_MODELS; ++n) PMDefaultModel(PMModel(n), n);
    for (int32_t n = 0; n < kNumAnimated; ++n) {
      gameobjects[n].x = PMModel(n)->position[0];
      gameobjects[n].y = 0.0f;
      gameobjects[n].z = PMModel(n)->position[2];
      gameobjects[n].facing = 0;
    }
  }
  void TearDown() override {
    std::copy(kept.begin(), kept.end(), std::begin(gameobjects));
    RPResetState();
    ARENAResetState();
  }
  static int32_t open(int32_t count) {
    RPInit();
    RPRegisterState(PMSitterSlots(), kSitterBytes, kSitterBytes);
    RPRegisterRestoreHook(PMSittersRestored);
    const int32_t n = PMRegisterRecords(count);
    RPAllocRing(80000);
    return n;
  }
  std::vector<GameObject> kept;
};

TEST_F(PMRecords, TheRecordsFollowTheSitterSlotsWithEveryFieldAtItsOffset) {
  ASSERT_EQ(open(13), 13);
  EXPECT_EQ(RPRegisteredBytes(), kSitterBytes + 13 * kRecord);
  fillmodel3();
  const std::vector<uint8_t> image = RPSnapshotState();
  ASSERT_EQ(image.size(), static_cast<size_t>(kSitterBytes + 13 * kRecord));
  const std::vector<uint8_t> want = {
      0x00, 0x80, 0x7A, 0x43, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0xA8, 0xC4,  // 0 position 250.5, 0, -1350
      0x34, 0x12, 0x00, 0x00,                                                  // 12 heading 0x1234
      0x2C, 0x00, 0x00, 0x00,                                                  // 16 number 44
      'N',  'Y',  'Q',  'V',  'I',  'S',  'T',  0x00, 0x00, 0x00,              // 20 name
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0xA0, 0x3F,                                                  // 40 body scale 1.25
      0x01,                                                                    // 44 left-handed
      0x00, 0x01,                                                              // 45 hands
      0x01, 0x00, 0x00,                                                        // 47 visor, goalie, stick
      0x01,                                                                    // 50 side
      0x01, 0x03, 0x00,                                                        // 51 face detail, expression, eyes
      0x09,                                                                    // 54 linked model
  };
  const auto at = image.begin() + kSitterBytes + 3 * kRecord;
  EXPECT_EQ(std::vector<uint8_t>(at, at + kRecord), want);
  // Model 12, the referee, is the last: side 2, no partner.
  EXPECT_EQ(image[kSitterBytes + 12 * kRecord + 50], 2);
  EXPECT_EQ(image.back(), PM_NOLINK);
}

TEST_F(PMRecords, PositionAndHeadingAreTheObjectsAsTheTickLeftThem) {
  ASSERT_EQ(open(13), 13);
  fillmodel3();
  // A drawn frame placed the model somewhere else (late, extrapolated).
  PMSetPosition(PMModel(3), 999.0f, 5.0f, 999.0f);
  PMSetHeading(PMModel(3), 0x0777);
  const std::vector<uint8_t> image = RPSnapshotState();
  float x = 0.0f;
  std::memcpy(&x, image.data() + kSitterBytes + 3 * kRecord, 4);
  EXPECT_EQ(x, 250.5f);
  EXPECT_EQ(image[kSitterBytes + 3 * kRecord + 12], 0x34);
}

struct CountCase {
  const char* name;
  int32_t asked, registered;
};
class PMRecordCount : public PMRecords, public ::testing::WithParamInterface<CountCase> {};

TEST_P(PMRecordCount, TheFirstNModelsAreRegisteredAndNoMoreThanThirteen) {
  EXPECT_EQ(open(GetParam().asked), GetParam().registered);
  EXPECT_EQ(RPRegisteredBytes(), kSitterBytes + GetParam().registered * kRecord);
  EXPECT_EQ(RPRegisteredBlocks(), 1 + GetParam().registered);
  for (int32_t n = 0; n < 13; ++n) EXPECT_EQ(PMRecord(n) != nullptr, n < GetParam().registered) << n;
}

INSTANTIATE_TEST_SUITE_P(Cases, PMRecordCount,
                         ::testing::Values(CountCase{"none", 0, 0}, CountCase{"negative", -1, 0},
                                           CountCase{"six", 6, 6}, CountCase{"thirteen", 13, 13},
                                           CountCase{"fifteen", 15, 13}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PMRecords, OutsideTheRegistrationWindowNothingIsRegisteredOrRestored) {
  open(0);  // the window is closed
  EXPECT_EQ(PMRegisterRecords(13), 0);
  EXPECT_EQ(PMRecord(0), nullptr);
  fillmodel3();
  const std::vector<uint8_t> before = packed(PMModel(3));
  EXPECT_EQ(PMRecordsRestored(), 0);
  EXPECT_EQ(packed(PMModel(3)), before);
}

TEST_F(PMRecords, ARestoreGivesEveryModelItsStoredFields) {
  ASSERT_EQ(open(13), 13);
  fillmodel3();
  PMApplyLink(PMModel(4), PMModel(10));
  const std::vector<uint8_t> image = RPSnapshotState();
  const std::vector<uint8_t> three = std::vector<uint8_t>(image.begin() + kSitterBytes + 3 * kRecord,
                                                          image.begin() + kSitterBytes + 4 * kRecord);
  // Play goes on: the fields change.
  PMSetStanceFlag(PMModel(3));
  PMApplyFaceExpression(PMModel(3), 0);
  PMSetNameNumber(PMModel(3), "other", 9);
  PMApplyUnlinkAll();
  PMModel(3)->facedirty = 0;
  ASSERT_EQ(RPRestoreState(image), 1);
  EXPECT_EQ(packed(PMModel(3)), three);
  EXPECT_EQ(PMModel(3)->stickinhands, 0);
  EXPECT_STREQ(PMModel(3)->name, "NYQVIST");
  EXPECT_EQ(PMModel(3)->x, 250.5f);
  EXPECT_EQ(PMModel(3)->heading, 0x1234);
  EXPECT_EQ(PMModel(3)->facedirty, 1);
  EXPECT_EQ(PMModel(4)->linked, 10);
  EXPECT_EQ(PMModel(10)->linked, 4);
}

// Restored bytes are not trusted: a record with a side above 2, a partner
// other than 0-12 or 255 (or the model itself), an unterminated name or a
// value that is not a number gives every stored field of its model the
// model's start value; the other models, and what the record does not
// hold, are untouched, and the block holds the repaired record afterwards.
struct Spoil {
  const char* name;
  int32_t at;
  std::vector<uint8_t> bytes;
  bool taken;
};
class PMRecordSpoiled : public PMRecords, public ::testing::WithParamInterface<Spoil> {};

TEST_P(PMRecordSpoiled, ABadRecordGivesItsModelTheStartValues) {
  ASSERT_EQ(open(13), 13);
  PlayerModel* m = PMModel(7);
  PMSetNameNumber(m, "LUND", 8);
  m->expression = 2;
  m->stickinhands = 0;
  m->linked = 2;
  std::vector<uint8_t> image = RPSnapshotState();
  const std::vector<uint8_t> six = packed(PMModel(6));
  const size_t record = kSitterBytes + 7 * kRecord;
  std::copy(GetParam().bytes.begin(), GetParam().bytes.end(), image.begin() + record + GetParam().at);
  // Not stored: the indicator and the trophy stay whatever the restore.
  m->indicatorslot = 4;
  m->cup = 1;
  ASSERT_EQ(RPRestoreState(image), 1);  // repaired, not refused
  EXPECT_EQ(packed(PMModel(6)), six);
  EXPECT_EQ(m->indicatorslot, 4);
  EXPECT_EQ(m->cup, 1);
  if (GetParam().taken) {
    EXPECT_STREQ(m->name, "LUND");
    EXPECT_EQ(m->stickinhands, 0);
  } else {
    PlayerModel start{};
    PMDefaultModel(&start, 7);
    EXPECT_EQ(packed(m), packed(&start));
    EXPECT_EQ(m->side, 1);
    EXPECT_EQ(m->linked, PM_NOLINK);
    EXPECT_EQ(m->name[0], '\0');
    EXPECT_EQ(m->stickinhands, 1);
    EXPECT_EQ(m->position[2], -1350.0f);
  }
  // The block no longer holds the spoiled bytes: it is model 7 as taken.
  const std::vector<uint8_t> block(reinterpret_cast<const uint8_t*>(PMRecord(7)),
                                   reinterpret_cast<const uint8_t*>(PMRecord(7)) + kRecord);
  EXPECT_EQ(block, packed(m));
}

const std::vector<uint8_t> kNaNBytes = {0x00, 0x00, 0xC0, 0x7F};
const std::vector<uint8_t> kInfBytes = {0x00, 0x00, 0x80, 0x7F};

INSTANTIATE_TEST_SUITE_P(
    Cases, PMRecordSpoiled,
    ::testing::Values(Spoil{"side_2_referee_colours", 50, {2}, true}, Spoil{"side_3", 50, {3}, false},
                      Spoil{"side_255", 50, {255}, false}, Spoil{"link_12", 54, {12}, true},
                      Spoil{"link_none", 54, {255}, true}, Spoil{"link_13", 54, {13}, false},
                      Spoil{"link_254", 54, {254}, false}, Spoil{"link_to_itself", 54, {7}, false},
                      Spoil{"name_unterminated", 20, std::vector<uint8_t>(20, 'Q'), false},
                      Spoil{"position_nan", 4, kNaNBytes, false}, Spoil{"scale_infinite", 40, kInfBytes, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PMRecords, AnExpressionOutOfRangeIsKeptToTheFour) {
  ASSERT_EQ(open(13), 13);
  std::vector<uint8_t> image = RPSnapshotState();
  image[kSitterBytes + 2 * kRecord + 52] = 0xFE;
  ASSERT_EQ(RPRestoreState(image), 1);
  EXPECT_EQ(PMModel(2)->expression, 2);
}

TEST(PMStance, TheStanceCallsPutTheStickInAndOutOfTheHands) {
  PlayerModel m{};
  PMClearStanceFlag(&m);
  EXPECT_EQ(m.stickinhands, 0);
  PMClearStanceFlag(&m);
  EXPECT_EQ(m.stickinhands, 0);
  PMSetStanceFlag(&m);
  EXPECT_EQ(m.stickinhands, 1);
  PMSetStanceFlag(nullptr);  // no model: nothing
  PMClearStanceFlag(nullptr);
}

}  // namespace
