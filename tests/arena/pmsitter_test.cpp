// Penalty-box sitters: the six slots and their "BOGIE" scene objects, the
// seated pose of models 13 and 14, and the restore hook rebuilding the
// objects from restored (possibly foreign) slot bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "arena/arena.h"
#include "arena/arena_testseam.h"
#include "arena/pmodel.h"
#include "arena/present.h"
#include "arena/scene.h"
#include "arena/sceneparts.h"
#include "graphics/view.h"

namespace {

class Sitters : public ::testing::Test {
 protected:
  void SetUp() override { ARENAResetState(); }
  void TearDown() override { ARENAResetState(); }

  // Ids of the scene's sitter objects, in table order.
  static std::vector<int32_t> bogies() {
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < scene.count; ++i) {
      const SceneObject& o = scene.objects[i];
      if (o.type == RMT_SITTER && std::strncmp(o.name, "BOGIE", sizeof o.name) == 0) ids.push_back(o.id);
    }
    return ids;
  }
  static int32_t used() {
    int32_t n = 0;
    for (int32_t i = 0; i < PM_SITTERSLOTS; ++i) n += PMSitterSlots()[i].free == 0 ? 1 : 0;
    return n;
  }
  static void seatof(int32_t slot, float* out) { std::memcpy(out, PMSitterSlots()[slot].seat, 3 * sizeof(float)); }
};

// Each sitter takes the first free slot with his side's sitter model and his
// seat, and enters a type-3 "BOGIE" object standing on the seat.
TEST_F(Sitters, AddingTakesTheFirstFreeSlotAndEntersAnObjectOnTheSeat) {
  struct Case {
    int side;
    float x, z;
    int slot;
    uint8_t model;
  };
  const Case cases[] = {{0, 1986.0f, -410.0f, 0, 13}, {1, 1986.0f, 420.0f, 1, 14}, {0, 1986.0f, -500.0f, 2, 13}};
  for (const Case& c : cases) {
    SCOPED_TRACE("side " + std::to_string(c.side) + " z " + std::to_string(c.z));
    ASSERT_EQ(PMAddBogie(c.side, c.x, c.z), c.slot);
    const PMSitterSlot& s = PMSitterSlots()[c.slot];
    EXPECT_EQ(s.free, 0);
    EXPECT_EQ(s.model, c.model);
    float seat[3];
    seatof(c.slot, seat);
    EXPECT_EQ(seat[0], c.x);
    EXPECT_EQ(seat[1], 0.0f);
    EXPECT_EQ(seat[2], c.z);
    const SceneObject* o = RMFindObject(s.objectid);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->type, RMT_SITTER);
    EXPECT_EQ(std::string(o->name, 5), "BOGIE");
    ASSERT_NE(o->position, nullptr);
    EXPECT_EQ(o->position[0], c.x);
    EXPECT_EQ(o->position[2], c.z);
  }
  EXPECT_EQ(bogies().size(), 3u);
  // The middle one leaves: its object goes, the next sitter takes its slot.
  const int32_t gone = PMSitterSlots()[1].objectid;
  PMRemoveBogie(1);
  EXPECT_EQ(RMFindObject(gone), nullptr);
  EXPECT_EQ(PMSitterSlots()[1].free, 1);
  EXPECT_EQ(bogies().size(), 2u);
  EXPECT_EQ(PMAddBogie(1, 1986.0f, 600.0f), 1);
  EXPECT_EQ(PMSitterSlots()[1].model, 14);
}

TEST_F(Sitters, SixAtMostAndBadHandlesAreIgnored) {
  for (int i = 0; i < PM_SITTERSLOTS; ++i) ASSERT_EQ(PMAddBogie(i & 1, 1986.0f, 100.0f * i), i);
  EXPECT_EQ(PMAddBogie(0, 1986.0f, 0.0f), -1);
  EXPECT_EQ(bogies().size(), 6u);
  // A side that is neither home nor away gets no sitter.
  PMRemoveBogie(5);
  EXPECT_EQ(PMAddBogie(2, 1986.0f, 0.0f), -1);
  EXPECT_EQ(PMAddBogie(-1, 1986.0f, 0.0f), -1);
  // Out of range, the "none" byte a seat queue keeps, a free slot: nothing.
  for (int handle : {-1, 6, 255, 5}) {
    PMRemoveBogie(handle);
    EXPECT_EQ(used(), 5) << handle;
    EXPECT_EQ(bogies().size(), 5u) << handle;
  }
}

// Restored slot bytes may come from another run: their object ids can be a
// player's or the puck's, and their model may not be a sitter. The hook
// takes out every sitter object and enters one per sound used slot; the
// other objects stay.
TEST_F(Sitters, TheRestoreHookReentersSittersWithoutTrustingStoredIds) {
  const float where[3] = {0.0f, 0.0f, 0.0f};
  const int32_t player = RMAddObject("player", where, nullptr, nullptr, RMT_PLAYER, nullptr);
  const int32_t puck = RMAddObject("puck", where, nullptr, nullptr, RMT_PUCK, nullptr);
  ASSERT_EQ(PMAddBogie(0, 1986.0f, -410.0f), 0);
  ASSERT_EQ(PMAddBogie(1, 1986.0f, 420.0f), 1);
  ASSERT_EQ(bogies().size(), 2u);
  // The restored bytes: slot 0 as stored by a run where the player had its
  // id, slot 1 now free, slot 2 naming the puck's id, slot 3 the referee
  // model, slot 4 a seat that is not a number.
  PMSitterSlot* slots = PMSitterSlots();
  slots[0] = PMSitterSlot{static_cast<int16_t>(player), 0, 14, {1986.0f, 0.0f, -300.0f}};
  slots[1] = PMSitterSlot{-1, 1, 0, {0.0f, 0.0f, 0.0f}};
  slots[2] = PMSitterSlot{static_cast<int16_t>(puck), 0, 13, {1986.0f, 0.0f, 500.0f}};
  slots[3] = PMSitterSlot{static_cast<int16_t>(player), 0, 12, {1986.0f, 0.0f, 0.0f}};
  slots[4] = PMSitterSlot{static_cast<int16_t>(puck), 0, 13,
                          {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f}};
  EXPECT_EQ(PMSittersRestored(), 1);
  ASSERT_NE(RMFindObject(player), nullptr);
  EXPECT_EQ(RMFindObject(player)->type, RMT_PLAYER);
  ASSERT_NE(RMFindObject(puck), nullptr);
  EXPECT_EQ(RMFindObject(puck)->type, RMT_PUCK);
  const std::vector<int32_t> ids = bogies();
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(used(), 2);
  for (int32_t slot : {0, 2}) {
    const SceneObject* o = RMFindObject(slots[slot].objectid);
    ASSERT_NE(o, nullptr) << slot;
    EXPECT_EQ(o->type, RMT_SITTER) << slot;
    float seat[3];
    seatof(slot, seat);
    EXPECT_EQ(o->position[2], seat[2]) << slot;
  }
  EXPECT_EQ(slots[0].model, 14);
  for (int32_t slot : {1, 3, 4, 5}) {
    EXPECT_EQ(slots[slot].free, 1) << slot;
    EXPECT_EQ(slots[slot].objectid, -1) << slot;
  }
  // Run twice (a second restore of the same bytes): still one object each.
  EXPECT_EQ(PMSittersRestored(), 1);
  EXPECT_EQ(bogies().size(), 2u);
  EXPECT_EQ(scene.count, 4);
}

// The depth of a sitter is his seat's view depth, truncated.
TEST_F(Sitters, DepthIsTheSeatsViewDepthTruncated) {
  resetview();
  const float campos[3] = {1986.0f, 0.0f, -1000.25f};
  setcamerapos(campos);
  ASSERT_EQ(PMAddBogie(0, 1986.0f, 500.0f), 0);
  const SceneObject* o = RMFindObject(PMSitterSlots()[0].objectid);
  ASSERT_NE(o, nullptr);
  ASSERT_NE(o->depth, nullptr);
  EXPECT_EQ(o->depth(o->user), 1500);
}

// The seated pose goes into both sitter models, not into the players'.
TEST_F(Sitters, TheSeatedPoseGoesIntoModels13And14) {
  std::vector<float> seated(12);
  for (size_t i = 0; i < seated.size(); ++i) seated[i] = 10.0f + static_cast<float>(i);
  PMSetSitterPose(seated.data(), static_cast<int32_t>(seated.size()));
  for (int32_t n : {13, 14}) {
    for (size_t i = 0; i < seated.size(); ++i) EXPECT_EQ(PMModel(n)->pose[i], seated[i]) << n << " " << i;
  }
  EXPECT_EQ(PMModel(12)->pose[3], 0.0f);
  EXPECT_EQ(PMSitterPose(), seated);
  EXPECT_EQ(PMModelIndex(PMModel(14)), 14);
  EXPECT_EQ(PMModel(15), nullptr);
}

}  // namespace
