// The PowerVR state table: answers and their effect on the context, the
// host-service table and where diagnostics go.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/powervr/pvrstate.h"

namespace {

// One row of the state table: a single POWERVR_setstate call and what it must leave behind. The
// flags word is compared whole, so a row also fails when a call disturbs a bit that belongs to
// another state.
struct PVRStateCase {
  const char* name;
  int32_t id;
  uint32_t value;
  int32_t answer;
  uint32_t flags;  // the flags word after the call
  int32_t cull;
};

class PVRStates : public ::testing::TestWithParam<PVRStateCase> {
 protected:
  // The state is global, so it is put back to its defaults on both sides of a case; the expected
  // flags are all written relative to those defaults.
  void SetUp() override { PVRResetState(); }
  void TearDown() override { PVRResetState(); }
};

TEST_P(PVRStates, AnswerAndContext) {
  const PVRStateCase& c = GetParam();
  // Starting from 1 makes a write of 0 visible. Rows that expect 1 cover both a call that stores 1
  // and one that leaves the field alone.
  pvrstate().context.cull = 1;
  EXPECT_EQ(POWERVR_setstate(c.id, c.value), c.answer);
  EXPECT_EQ(pvrstate().context.flags, c.flags);
  EXPECT_EQ(pvrstate().context.cull, c.cull);
}

constexpr uint32_t D = PVR_FLAGS_DEFAULT;  // 0x90011

// The answer and the effect are independent: id 2 with value 2 answers 0 yet still clears cull,
// while value 3 answers 0 and changes nothing. The blend rows clear the bits 0x0D before setting
// their own, so 0x90011 becomes 0x90018, 0x90011 and 0x90015 for values 0, 1 and 2. The row names
// become test names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    PVR, PVRStates,
    ::testing::Values(PVRStateCase{"nothing", 0, 5, 1, D, 1},
                      PVRStateCase{"cull_none", 2, 0, 1, D, 0},
                      PVRStateCase{"cull_one", 2, 1, 1, D, 1},
                      PVRStateCase{"cull_two_turns_culling_off", 2, 2, 0, D, 0},
                      PVRStateCase{"cull_other", 2, 3, 0, D, 1},
                      PVRStateCase{"filter_off", 3, 0, 1, D & ~PVR_FILTER, 1},
                      PVRStateCase{"filter_other", 3, 2, 0, D, 1},
                      PVRStateCase{"dither_on", 6, 1, 1, D, 1},
                      PVRStateCase{"dither_off", 6, 0, 0, D, 1},
                      PVRStateCase{"blend_0", 7, 0, 1, (D & ~0x0Du) | 0x08, 1},
                      PVRStateCase{"blend_1", 7, 1, 1, (D & ~0x0Du) | 0x01, 1},
                      PVRStateCase{"blend_2", 7, 2, 1, (D & ~0x0Du) | 0x05, 1},
                      PVRStateCase{"blend_other", 7, 3, 0, D, 1},
                      PVRStateCase{"key_none", 8, 0, 1, D | PVR_NOKEY, 1},
                      PVRStateCase{"key_refused", 8, 1, 0, D, 1},
                      PVRStateCase{"alpha_test", 8, 2, 1, D & ~PVR_NOKEY, 1},
                      PVRStateCase{"flag9_off", 9, 0, 1, D & ~PVR_FLAG9, 1},
                      PVRStateCase{"flag9_other", 9, 2, 0, D, 1},
                      PVRStateCase{"depth_off", 10, 0, 1, D | PVR_DEPTHOFF, 1},
                      PVRStateCase{"depth_on", 10, 2, 1, D, 1},
                      PVRStateCase{"state205", 205, 1, 1, D | PVR_STATE205, 1},
                      PVRStateCase{"state206", 206, 7, 1, D | PVR_STATE206, 1},
                      PVRStateCase{"fog_unknown", 13, 0, 0, D, 1},
                      PVRStateCase{"swap_interval_unknown", 103, 0, 0, D, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PVRState, ValuesAreStoredWhereTheyBelong) {
  PVRResetState();
  // Red is the byte 0xFF, green 0x33 and blue 0x00, each divided by 255; the top byte 0x80 is not
  // checked.
  EXPECT_EQ(POWERVR_setstate(4, 0x80FF3300), 1);
  EXPECT_FLOAT_EQ(pvrstate().context.background[0], 1.0f);
  EXPECT_FLOAT_EQ(pvrstate().context.background[1], 0x33 / 255.0f);
  EXPECT_FLOAT_EQ(pvrstate().context.background[2], 0.0f);
  EXPECT_EQ(POWERVR_setstate(16, 42), 1);
  EXPECT_EQ(pvrstate().state16, 42);
  EXPECT_EQ(POWERVR_setstate(17, 1), 1);
  EXPECT_EQ(pvrstate().fanmode, 1);
  EXPECT_EQ(POWERVR_setstate(201, 9), 1);
  EXPECT_EQ(pvrstate().state201, 9);
  // The 5 reads back as 1, so this state does not keep the raw value, unlike 201 and 203.
  EXPECT_EQ(POWERVR_setstate(202, 5), 1);
  EXPECT_EQ(pvrstate().context.word202, 1);
  EXPECT_EQ(POWERVR_setstate(203, 3), 1);
  EXPECT_EQ(pvrstate().shadowmode, 3);
  const uint8_t shadow[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  // Some states take an address in the value argument. Checking the last byte shows that the copy
  // reaches the end of the 16.
  EXPECT_EQ(POWERVR_setstate(204, reinterpret_cast<uintptr_t>(shadow)), 1);
  EXPECT_EQ(pvrstate().shadow[15], 16);
  EXPECT_EQ(POWERVR_setstate(204, 0), 0);  // no address: nothing read
  EXPECT_EQ(pvrstate().shadow[15], 16);
  PVRTextureNode node;
  node.name = 77;
  // The context keeps the node's name, not its address, and binding also raises PVR_TEXTURED. A
  // null texture lowers the flag again and still answers 1.
  EXPECT_EQ(POWERVR_setstate(1, reinterpret_cast<uintptr_t>(&node)), 1);
  EXPECT_EQ(pvrstate().context.texture, 77);
  EXPECT_TRUE(pvrstate().context.flags & PVR_TEXTURED);
  EXPECT_EQ(PVRsettexture(nullptr), 1);
  EXPECT_FALSE(pvrstate().context.flags & PVR_TEXTURED);
  PVRResetState();
}

std::vector<std::string> messages;
// The callback has no user argument, so the texts are collected in a variable at file scope.
void keepmessage(int32_t, const char* text) { messages.emplace_back(text); }

TEST(PVRState, TheHostTableTakesTheDiagnostics) {
  PVRResetState();
  messages.clear();
  EXPECT_EQ(POWERVR_setstate(19, 0), 0);  // no table at a null address
  EXPECT_FALSE(pvrstate().hosttable);
  EXPECT_EQ(POWERVR_setstate(8, 1), 0);  // to the debug output
  EXPECT_TRUE(messages.empty());
  PVRHostServices host{};
  host.message = keepmessage;
  EXPECT_EQ(POWERVR_setstate(19, reinterpret_cast<uintptr_t>(&host)), 1);
  host.message = nullptr;  // the table was copied
  EXPECT_EQ(POWERVR_setstate(8, 1), 0);
  // Comparing the whole vector also proves that the earlier refusal, made before a table was
  // installed, never reached the callback.
  EXPECT_EQ(messages, std::vector<std::string>{"POWERVR_setstate - POWERVR DOES NOT SUPPORT CHROMAKEYING.\n"});
  PVRResetState();
}

}  // namespace
