/*
 * Checks that an animation bank built in memory decodes to known numbers, that entries are found
 * by name, and that damaged images are turned away. Two hand-made entries, a packed two-frame walk
 * and a one-frame still, are built into one image that the decode tests share. The order is fixed:
 * ANCheckBank reads the raw image, ANRelocateBank then prepares it in place, and after that
 * ANEntry and the decoders can run on it. The loading tests put such images into ANIMS.VIV, make
 * that archive current and go through ANLoadBank, comparing its error text and the named memory
 * blocks.
 */
#include "ai/animbank.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bank_fixture.h"

namespace {

using animfx::Entry;
using animfx::Frame;

// Six channels: widths 3, 0, 5, 7, 7, 7 (29 bits: 4 bytes after the 8-byte
// head, so channel 3 starts at bit 8 and channel 4 crosses a byte).
Entry walkentry() {
  Entry e;
  e.name = "walk";
  e.widths = {3, 0, 5, 7, 7, 7};
  // A channel has a base, followed by a range only if its width is not 0: 10 and 70, then -4
  // alone, 0 and 31, -100 and 127, 1 and 254, 5 and 127. Changing a width to or from 0 therefore
  // shifts the values of the channels behind it.
  e.values = {10, 70, -4, 0, 31, -100, 127, 1, 254, 5, 127};
  // A Frame lists events, step, turn, direction and then the raw number per channel. The ranges
  // are multiples of the largest raw number, 2^width - 1, so decoding gives whole numbers: raw 5
  // in 3 bits is 10 + 5 * 70 / 7 = 60.
  e.frames = {Frame{0x0011, 12, -3, 256, {5, 0, 17, 127, 0, 64}}, Frame{0x0002, 20, 7, -16, {7, 0, 0, 1, 127, 3}}};
  return e;
}

// A one-frame entry: plain values, the widths play no part.
Entry stillentry() {
  Entry e = animfx::stillentry("still", {1, 2, 3, -4, -5, -6});
  // Widths that would matter in a packed entry, so the decoder has to go by the frame count to
  // reach the plain values.
  e.widths = {15, 15, 0, 9, 1, 2};
  e.frames[0].step = 5;
  return e;
}

// The walk is entry 0 and the still entry 1; the tests and the damage table address them by these
// positions.
std::vector<uint8_t> goodbank() { return animfx::buildbank({walkentry(), stillentry()}); }

// A checked bank relocated in its own buffer, as the loader leaves it.
struct MemoryBank {
  // The check comes first because it works on the image before relocation changes it. It is an
  // EXPECT since a gtest ASSERT returns from its function and cannot stand in a constructor.
  explicit MemoryBank(std::vector<uint8_t> image) : bytes(std::move(image)) {
    EXPECT_EQ(ANCheckBank(bytes, 0, 6), "");
    ANRelocateBank(bytes.data());
  }
  // Points into bytes, so it holds only while this object lives and the vector is not resized.
  AnimBank* bank() { return reinterpret_cast<AnimBank*>(bytes.data()); }
  std::vector<uint8_t> bytes;
};

// One read of three neighbouring channels of the walk, the first of them being channel.
struct DecodeCase {
  const char* name;
  int32_t frame;
  int32_t channel;
  std::array<float, 3> expected;
};

class Decode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, BasePlusBitsTimesRangeOverTheWidth) {
  MemoryBank m(goodbank());
  const DecodeCase& c = GetParam();
  // -1 is in none of the expected triples, so a component left unwritten fails.
  float out[3] = {-1, -1, -1};
  ASSERT_EQ(ANFramePosition(ANEntry(m.bank(), 0), c.frame, c.channel, out), 1);
  for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(out[k], c.expected[static_cast<size_t>(k)]) << k;
}

// Channel 4 of frame 1 is 1 + 127 * 254 / 127 = 255, and channel 5 of frame 0 is 5 + 64 * 127 /
// 127 = 69. A read that starts at channel 2 or 3 also has to skip the bits of the channels before
// it, 3 or 8 of them.
INSTANTIATE_TEST_SUITE_P(
    Cases, Decode,
    ::testing::Values(
        // width 0 gives the base and takes no bits: channel 2 reads bits 3..7
        DecodeCase{"WidthZeroTakesNoBits", 0, 0, {60.0f, -4.0f, 17.0f}},
        DecodeCase{"SecondFrame", 1, 0, {80.0f, -4.0f, 0.0f}},
        DecodeCase{"AcrossBytes", 0, 3, {27.0f, 1.0f, 69.0f}},
        DecodeCase{"AcrossBytesSecondFrame", 1, 3, {-99.0f, 255.0f, 8.0f}},
        DecodeCase{"FromTheMiddleChannel", 0, 2, {17.0f, 27.0f, 1.0f}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AnimBankDecode, OneFrameEntriesReadPlainValues) {
  MemoryBank m(goodbank());
  const AnimDesc* still = ANEntry(m.bank(), 1);
  float out[3];
  ASSERT_EQ(ANFramePosition(still, 0, 0, out), 1);
  EXPECT_EQ(out[0], 1.0f);
  EXPECT_EQ(out[1], 2.0f);
  EXPECT_EQ(out[2], 3.0f);
  // A start beyond 0 has to step over the first three values, as no bit position is involved.
  ASSERT_EQ(ANFramePosition(still, 0, 3, out), 1);
  EXPECT_EQ(out[0], -4.0f);
  EXPECT_EQ(out[2], -6.0f);
  EXPECT_EQ(ANFramePosition(still, 1, 0, out), 0);
}

TEST(AnimBankDecode, OutOfRangeFramesAndChannels) {
  MemoryBank m(goodbank());
  const AnimDesc* walk = ANEntry(m.bank(), 0);
  float out[3] = {7, 7, 7};
  EXPECT_EQ(ANFramePosition(walk, 2, 0, out), 0);
  EXPECT_EQ(ANFramePosition(walk, -1, 0, out), 0);
  EXPECT_EQ(ANFramePosition(walk, 0, 4, out), 0);  // channels 4..6 of 6
  EXPECT_EQ(ANFramePosition(walk, 0, -1, out), 0);
  // The four refused calls must leave the output alone, so the 7 is still there.
  EXPECT_EQ(out[0], 7.0f);
  // A track takes three floats per frame, six for the walk's two frames. The return value is the
  // frame count, or 0 when three channels do not fit from the one given.
  std::vector<float> track(6, 0.0f);
  EXPECT_EQ(ANChannelTrack(walk, 4, track.data()), 0);
  ASSERT_EQ(ANChannelTrack(walk, 0, track.data()), 2);
  EXPECT_EQ(track, (std::vector<float>{60.0f, -4.0f, 17.0f, 80.0f, -4.0f, 0.0f}));
  ASSERT_EQ(ANChannelTrack(walk, 3, track.data()), 2);
  EXPECT_EQ(track, (std::vector<float>{27.0f, 1.0f, 69.0f, -99.0f, 255.0f, 8.0f}));
}

TEST(AnimBankDecode, RootTriplesAndEventWords) {
  MemoryBank m(goodbank());
  const AnimDesc* walk = ANEntry(m.bank(), 0);
  AnimRoot roots[2];
  uint16_t events[2];
  ASSERT_EQ(ANDecodeRoots(walk, roots, events), 2);
  // Direction and turn come out as the stored number times 64: 256 gives 16384, a quarter of a
  // 65536-unit turn, and -3 gives -192. The step is passed on unscaled.
  EXPECT_EQ(roots[0].direction, 256.0f * 64.0f);
  EXPECT_EQ(roots[0].turn, -3.0f * 64.0f);
  EXPECT_EQ(roots[0].step, 12.0f);
  EXPECT_EQ(roots[1].direction, -16.0f * 64.0f);
  EXPECT_EQ(roots[1].turn, 7.0f * 64.0f);
  EXPECT_EQ(roots[1].step, 20.0f);
  EXPECT_EQ(events[0], 0x0011);
  EXPECT_EQ(events[1], 0x0002);
  AnimRoot one;
  ANFrameRoot(walk, 1, &one);
  EXPECT_EQ(one.step, 20.0f);
  // The event array may be null when only the roots are wanted.
  EXPECT_EQ(ANDecodeRoots(walk, roots, nullptr), 2);
  // The root still holds frame 1's values here, so the zeros below come from this call.
  ANZeroRoot(&one);
  EXPECT_EQ(one.direction, 0.0f);
  EXPECT_EQ(one.turn, 0.0f);
  EXPECT_EQ(one.step, 0.0f);
}

TEST(AnimBankDecode, FrameAddressesFollowTheStride) {
  MemoryBank m(goodbank());
  const AnimDesc* walk = ANEntry(m.bank(), 0);
  // 8 bytes of event word and root triple, plus 29 bits rounded up to 4 bytes.
  EXPECT_EQ(walk->stride, 12);
  EXPECT_EQ(ANFrameAddress(walk, 1) - ANFrameAddress(walk, 0), 12);
  EXPECT_EQ(ANFrameAddress(walk, 0), ANFrameData(walk));
  EXPECT_EQ(ANFrameEventWord(walk, 1), 0x0002);
}

TEST(AnimBankLookUp, FindByNameIgnoresCaseOverEightCharacters) {
  Entry a = animfx::stillentry("Skate", {0, 0, 0});
  Entry b = animfx::stillentry("skate", {1, 0, 0});
  Entry c = animfx::stillentry("LONGNAME", {2, 0, 0});
  std::vector<uint8_t> image = animfx::buildbank({a, b, c});
  ASSERT_EQ(ANCheckBank(image, 3, 3), "");
  ANRelocateBank(image.data());
  auto* bank = reinterpret_cast<AnimBank*>(image.data());
  EXPECT_EQ(ANFindByName(bank, "SKATE"), ANEntry(bank, 0));
  EXPECT_EQ(ANFindByName(bank, "skate"), ANEntry(bank, 0)) << "first match";
  EXPECT_EQ(ANFindByName(bank, "longname"), ANEntry(bank, 2));
  EXPECT_EQ(ANFindByName(bank, "longnamex"), ANEntry(bank, 2)) << "only eight characters count";
  // Neither a prefix of a stored name nor a longer name matches. The ninth character of
  // "longnamex" was ignored only because the first eight were already equal.
  EXPECT_EQ(ANFindByName(bank, "skat"), nullptr);
  EXPECT_EQ(ANFindByName(bank, "skates"), nullptr);
  EXPECT_EQ(ANFindByName(nullptr, "skate"), nullptr);
  EXPECT_EQ(ANEntryChecked(bank, 2), ANEntry(bank, 2));
  EXPECT_EQ(ANEntryChecked(bank, 3), nullptr);
  EXPECT_EQ(ANEntryChecked(bank, -1), nullptr);
}

// ---- loading from an archive, and damaged banks ---------------------------------------

class AnimBankLoad : public animfx::GameDir {
 protected:
  // Entry names carry their extension. The archive is made current because ANLoadBank is given
  // only a bank name.
  void writebanks(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& banks) {
    std::vector<mkdata::ArchiveEntry> entries;
    for (const auto& [name, bytes] : banks) entries.push_back({name, bytes});
    writearchive("ANIMS.VIV", entries);
    ASSERT_NE(setbigfile("ANIMS.VIV"), nullptr);
  }
};

TEST_F(AnimBankLoad, LoadsFromTheCurrentArchiveWithTheExtensionReplaced) {
  writebanks({{"walk.4da", goodbank()}});
  std::string error = "x";
  // The archive holds no "walk.xyz": the extension is replaced by .4da, and the memory block bears
  // the resulting name.
  AnimBank* bank = ANLoadBank("walk.xyz", 2, 6, &error);
  ASSERT_NE(bank, nullptr) << error;
  EXPECT_EQ(bank->count, 2);
  EXPECT_NE(findblockbyname("walk.4da", MEM_VMM), nullptr);
  float out[3];
  // The same 255 as in the in-memory cases, so the loader hands back a bank that is ready to
  // decode.
  ASSERT_EQ(ANFramePosition(ANFindByName(bank, "WALK"), 1, 3, out), 1);
  EXPECT_FLOAT_EQ(out[1], 255.0f);
  ANFreeBank(bank);
  EXPECT_EQ(findblockbyname("walk.4da", MEM_VMM), nullptr);
}

TEST_F(AnimBankLoad, NoNameLoadsNothing) {
  std::string error;
  EXPECT_EQ(ANLoadBank(nullptr, 0, 6, &error), nullptr);
  EXPECT_EQ(error, "no bank name");
  EXPECT_EQ(ANLoadBank("", 0, 6, &error), nullptr);
  EXPECT_EQ(error, "no bank name");
}

TEST_F(AnimBankLoad, AMissingBankIsReported) {
  writebanks({{"walk.4da", goodbank()}});
  std::string error;
  EXPECT_EQ(ANLoadBank("run", 1, 6, &error), nullptr);
  // A name without an extension gets .4da too, and the message shows the completed name.
  EXPECT_NE(error.find("run.4da"), std::string::npos) << error;
}

// One way to spoil the good bank. Changes to the entries are made before the image is built,
// changes to the bytes patch the finished image, and either may be null. With both null, the good
// bank is measured against limits it does not meet.
struct Damage {
  const char* name;
  std::function<void(std::vector<Entry>&)> entries;     // damage before building
  std::function<void(std::vector<uint8_t>&)> bytes;     // damage after building
  int32_t minentries;
  int32_t channels;
  const char* reason;  // part of the message
};

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { animfx::put32(b, at, v); }

// Offset 4 is the entry count and 8 the entry table's offset. The first entry starts at 12, with
// its frame data offset 8 bytes in, its widths at 20 and its values at 28. Offset 0xFFFFFFF0
// matters because a 32-bit sum of offset and length can wrap to a small number that seems to lie
// inside the file. Stride 11 is one byte less than the walk's 8 + 4. The 81 channels come with 81
// expected, so the limit refuses them and not a mismatch.
const Damage kDamages[] = {
    {"FewerEntriesThanTheCategory", nullptr, nullptr, 3, 6, "entries, 3 needed"},
    {"NegativeCount", nullptr, [](auto& b) { put32(b, 4, 0xFFFFFFFFu); }, 0, 6, "entries"},
    {"TooShortForTheHeader", nullptr, [](auto& b) { b.resize(10); }, 0, 6, "header"},
    {"EntryTableOutsideTheFile", nullptr, [](auto& b) { put32(b, 8, static_cast<uint32_t>(b.size() - 40)); }, 0,
     6, "entry table"},
    {"FrameDataOutsideTheFile", nullptr, [](auto& b) { put32(b, 12 + 8, static_cast<uint32_t>(b.size())); }, 0, 6,
     "frames"},
    {"FrameDataOffsetWraps", nullptr, [](auto& b) { put32(b, 12 + 8, 0xFFFFFFF0u); }, 0, 6, "frames"},
    {"WidthsOutsideTheFile", nullptr, [](auto& b) { put32(b, 12 + 20, static_cast<uint32_t>(b.size() - 2)); }, 0,
     6, "bit widths"},
    {"ValuesOutsideTheFile", nullptr, [](auto& b) { put32(b, 12 + 28, static_cast<uint32_t>(b.size() - 4)); }, 0,
     6, "channel values"},
    // "walk" holds 11 values (a base per channel, a range for each of the
    // five channels of non-zero width): the table one value short of them.
    {"ValuesOneShort", nullptr, [](auto& b) { put32(b, 12 + 28, static_cast<uint32_t>(b.size() - 20)); }, 0, 6,
     "channel values"},
    {"MoreThanEightyChannels", [](auto& e) { e[0].channels = 81; }, nullptr, 0, 81, "at most 80"},
    {"ChannelsOtherThanTheSkeletons", nullptr, nullptr, 0, 5, "skeleton of 5"},
    {"WidthAboveFifteen", [](auto& e) { e[0].widths[1] = 16; }, nullptr, 0, 6, "width 16"},
    {"PackedBitsOverrunTheStride", [](auto& e) { e[0].stride = 11; }, nullptr, 0, 6, "stride"},
    {"FrameHeaderShorterThanTheRootTriple", [](auto& e) { e[1].headerbytes = 6; }, nullptr, 0, 6, "header"},
    {"NoPaddingAfterTheLastFrame", [](auto& e) { e[1].padding = 2; }, nullptr, 0, 6, "padding"},
    {"NoFrames", [](auto& e) { e[1].framecount = 0; }, nullptr, 0, 6, "no frames"},
    {"PeriodZeroWouldHang", [](auto& e) { e[0].period = 0; }, nullptr, 0, 6, "period 0"},
    {"NegativePeriod", [](auto& e) { e[1].period = -333; }, nullptr, 0, 6, "period -333"},
};

// WithParamInterface adds the parameter to a fixture that already derives from Test; TestWithParam
// would bring in a second Test base.
class DamagedBank : public AnimBankLoad, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedBank, IsRefusedAndLeavesTheOtherBanksAsTheyWere) {
  const Damage& d = GetParam();
  std::vector<Entry> entries = {walkentry(), stillentry()};
  // An empty std::function tests false and is skipped.
  if (d.entries) d.entries(entries);
  std::vector<uint8_t> bad = animfx::buildbank(entries);
  if (d.bytes) d.bytes(bad);
  EXPECT_NE(ANCheckBank(bad, d.minentries, d.channels).find(d.reason), std::string::npos)
      << ANCheckBank(bad, d.minentries, d.channels);

  writebanks({{"good.4da", goodbank()}, {"bad.4da", bad}});
  AnimBank* good = ANLoadBank("good", 2, 6);
  ASSERT_NE(good, nullptr);
  // A copy of the whole loaded block. The good bank stays at its address, so equal bytes later
  // mean that the failed load wrote nothing into it.
  const std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(good),
                                    reinterpret_cast<uint8_t*>(good) + blocksize(good));
  std::string error;
  EXPECT_EQ(ANLoadBank("bad", d.minentries, d.channels, &error), nullptr);
  EXPECT_NE(error.find("bad.4da"), std::string::npos) << error;
  EXPECT_NE(error.find(d.reason), std::string::npos) << error;
  EXPECT_EQ(findblockbyname("bad.4da", MEM_VMM), nullptr) << "nothing of the bad bank stays";
  const std::vector<uint8_t> after(reinterpret_cast<uint8_t*>(good),
                                   reinterpret_cast<uint8_t*>(good) + blocksize(good));
  EXPECT_EQ(before, after);
  ANFreeBank(good);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedBank, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AnimBankCheck, TheGoodBankPassesWithTheSameLimits) {
  // Two entries needed and two present: the minimum is inclusive.
  EXPECT_EQ(ANCheckBank(goodbank(), 2, 6), "");
  // Exactly three bytes after the last frame are enough.
  std::vector<Entry> entries = {walkentry(), stillentry()};
  // With 2 bytes the damage table expects a refusal, so the limit lies between 2 and 3.
  entries[1].padding = 3;
  EXPECT_EQ(ANCheckBank(animfx::buildbank(entries), 2, 6), "");
  // Eighty channels are allowed.
  Entry wide = animfx::stillentry("wide", std::vector<int16_t>(80, 1));
  EXPECT_EQ(ANCheckBank(animfx::buildbank({wide}), 1, 80), "");
}

}  // namespace
