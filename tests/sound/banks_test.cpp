// Sound banks and patches: registration of good and hostile images, the
// "PT" tag stream, starting both patch forms on voices (read back through
// the voice records), groups, moves, added patches and silence blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cmn/random.h"
#include "fixtures/case_name.h"
#include "mkdata/bank_writer.h"
#include "mkdata/testsignal.h"
#include "sound/banks.h"
#include "sound/driver.h"
#include "sound/mixer.h"

namespace {

using mkdata::BuiltPatch;

// The sound system as the bank layer sees it: open, the mixer started on a
// 16-bit stereo format, every voice free.
class Banks : public ::testing::Test {
 protected:
  // Runs before each test so slot 0, the voices and the mixer start out fresh. Tests rely on this:
  // the first bank registered is expected to get handle 0, and request() names bank 0.
  void SetUp() override {
    sndresetvoices();
    sndresetbanks();
    // sndvoicereleased is handed to the mixer here as its callback, so a mixer start without it
    // would not be the set-up these tests describe.
    ASSERT_EQ(sndmixerstart(kLayout16Stereo | 0x800, sndvoicereleased), 0);
    // With the system closed, playing and registering return -10, as PlayRequestsAndDefaults
    // checks, so it has to be marked open before a test body runs.
    sndsetopen(true);
  }
  // Banks go first, while the voice records that may still refer to their patches exist; the
  // driver state goes last.
  void TearDown() override {
    sndresetbanks();
    sndresetvoices();
    sndresetdriver();
  }
};

std::vector<int16_t> tone(int32_t n) { return mkdata::mk_sine(n, 40, 8000); }

// A "PATl" patch of one zone over the whole range with a plain sample.
mkdata::PatlSpec patlspec() {
  // The zone keeps the writer's default key and velocity limits, and a test narrows or changes
  // only the fields it is about. The sample is 200 mono 16-bit frames, that is 400 bytes.
  mkdata::PatlSpec p;
  mkdata::PatlZoneSpec z;
  z.sample = mkdata::mk_plain_sample(tone(200), 1, 22050);
  p.zones.push_back(z);
  return p;
}

// A "PT" patch of one zone with a plain sample in the data block.
mkdata::PtSpec ptspec() {
  // Same idea as patlspec(), but with 100 frames (200 bytes). APartialStartIsStoppedWhole depends
  // on that size when it turns the sample into 50 stereo frames.
  mkdata::PtSpec p;
  mkdata::PtZoneSpec z;
  z.sample = mkdata::mk_plain_sample(tone(100), 1, 22050);
  p.zones.push_back(z);
  return p;
}

// A bank of a "PATl" and a "PT" patch carrying its data (self form).
std::vector<uint8_t> twopatchbank() {
  // Both writers take the same block, so the two patches share one data area and the "PATl" patch
  // is built first. The final true makes mk_bank carry the block inside the image; tests that pass
  // false hand the block to sndregisterbank separately.
  std::vector<uint8_t> data;
  const BuiltPatch a = mkdata::mk_patl(patlspec(), data);
  const BuiltPatch b = mkdata::mk_pt(ptspec(), data);
  return mkdata::mk_bank({a, b}, data, true);
}

// A table entry holds the distance from the entry itself to its patch, not from the image start.
// With the table at offset 12, entry 1 sits at 16, so a value of 100 there means a patch at 116.
// This fits the 12-byte header only; a version-0 table starts at 8. Call it before a release,
// which sets the entries to 0.
size_t patchat(const std::vector<uint8_t>& bank, size_t index) {
  int32_t entry;
  std::memcpy(&entry, bank.data() + 12 + 4 * index, 4);
  return 12 + 4 * index + static_cast<size_t>(entry);
}

// memcpy is used because a field may sit at an address that is not aligned for int32_t. The value
// goes in host byte order and the offset is not checked, so callers pass offsets inside the image.
void put32(std::vector<uint8_t>& v, size_t at, int32_t value) { std::memcpy(v.data() + at, &value, 4); }
// Reads back in the same host byte order as put32, so the two can be combined to adjust a field in
// place.
int32_t get32(const std::vector<uint8_t>& v, size_t at) {
  int32_t x;
  std::memcpy(&x, v.data() + at, 4);
  return x;
}

// Position of the first item with this tag in a "PT" patch's stream.
size_t pttag(const std::vector<uint8_t>& bank, size_t patch, int32_t tag) {
  // The stream begins after the 8-byte patch header: "PT", two bytes and the size.
  size_t at = patch + 8;
  PtItem item;
  // ptitem returns false once an item would run past the buffer, which ends the walk on a damaged
  // stream. The limit is the image's end, not the patch's own size.
  while (ptitem(bank.data(), bank.size(), at, &item)) {
    // The tag is compared before the end marker is looked at, so 255 itself can be searched for
    // too.
    if (item.tag == tag) return at;
    if (item.tag == 255) break;
    at = item.next;
  }
  // ADD_FAILURE marks the test as failed but does not leave the function, so a return value is
  // still needed.
  ADD_FAILURE() << "no tag " << tag;
  return 0;
}

// ---------------------------------------------------------------- the tag stream

struct ItemCase {
  const char* name;
  std::vector<uint8_t> bytes;
  bool ok;
  int32_t tag;
  int32_t value;
  // Number of value bytes, without the tag and length bytes. For a value longer than 4 bytes it is
  // still the full length although the value reads as 0.
  size_t length;
  // Offset of the item that follows, counted from the buffer start; the cases all read at offset
  // 0, so it equals the size of the whole item.
  size_t next;
};

// An item is a tag, a length byte and a big-endian value. Length byte 255 announces a 4-byte
// length instead: {12, 255, 0, 0, 0, 2, 0x00, 0x30} has length 2 and value 0x0030 = 48, and the
// next item starts at 1 + 1 + 4 + 2 = 8. Tags 252 and 255 have no length byte. Values of 1 to 3
// bytes are sign-extended, which is why 44100 (0xAC44) takes three bytes: in two it would read as
// -21436.
TEST(PtItems, LengthsSignExtensionEscapesAndSingleByteTags) {
  const ItemCase cases[] = {
      {"one byte positive", {7, 1, 0x7F}, true, 7, 127, 1, 3},
      {"one byte sign-extended", {7, 1, 0x80}, true, 7, -128, 1, 3},
      {"two bytes sign-extended", {16, 2, 0xFF, 0xFE}, true, 16, -2, 2, 4},
      {"two bytes positive", {0x84, 2, 0x56, 0x22}, true, 0x84, 22050, 2, 4},
      {"three bytes sign-extended", {16, 3, 0x80, 0x00, 0x00}, true, 16, -8388608, 3, 5},
      {"three bytes keep 44100", {0x84, 3, 0x00, 0xAC, 0x44}, true, 0x84, 44100, 3, 5},
      {"four bytes not extended", {5, 4, 0x80, 0x00, 0x00, 0x01}, true, 5, INT32_MIN + 1, 4, 6},
      {"escape with a 2-byte value", {12, 255, 0, 0, 0, 2, 0x00, 0x30}, true, 12, 48, 2, 8},
      {"long value skipped", {14, 5, 1, 2, 3, 4, 5}, true, 14, 0, 5, 7},
      {"empty value", {14, 0}, true, 14, 0, 0, 2},
      {"tag 252 is one byte", {252, 9, 9}, true, 252, 0, 0, 1},
      {"end of patch", {255}, true, 255, 0, 0, 1},
      {"value past the end", {7, 3, 1, 2}, false, 0, 0, 0, 0},
      {"escape past the end", {7, 255, 0, 0}, false, 0, 0, 0, 0},
      {"huge escaped length", {7, 255, 0xFF, 0xFF, 0xFF, 0xF0, 1}, false, 0, 0, 0, 0},
      {"length byte missing", {7}, false, 0, 0, 0, 0},
  };
  for (const ItemCase& c : cases) {
    SCOPED_TRACE(c.name);
    PtItem item;
    // An assertion rather than an expectation, because the fields checked below mean something
    // only if the item was read as the case says.
    ASSERT_EQ(ptitem(c.bytes.data(), c.bytes.size(), 0, &item), c.ok);
    // For a refused item only the return value is checked; what the item holds then is left open.
    if (!c.ok) continue;
    EXPECT_EQ(item.tag, c.tag);
    EXPECT_EQ(item.value, c.value);
    EXPECT_EQ(item.length, c.length);
    EXPECT_EQ(item.next, c.next);
  }
}

TEST(PtItems, TheWriterPicksTheFewestBytesThatReadBack) {
  // The values sit on both sides of the limits where a signed number needs one more byte: 127 and
  // 128, 32767 and 32768, and 8388608, which no longer fits three bytes while -8388608 still does.
  for (int32_t v : {0, 1, -1, 127, 128, -129, 32767, 32768, 44100, -8388608, 8388608, INT32_MAX, INT32_MIN}) {
    std::vector<uint8_t> out;
    mkdata::mk_pt_item(out, 16, v);
    PtItem item;
    ASSERT_TRUE(ptitem(out.data(), out.size(), 0, &item));
    EXPECT_EQ(item.value, v);
    // The reader must stop exactly at the end of what was written; a wrong length byte would leave
    // bytes over or run past them.
    EXPECT_EQ(item.next, out.size());
  }
}

// ---------------------------------------------------------------- registration

struct RegisterCase {
  const char* name;
  // Changes a fresh copy of the good image in place, so damage from one case does not reach the
  // next.
  std::function<void(std::vector<uint8_t>&)> damage;
  // Expected return code: 8 for a bank registered with patches, a negative code for a refused one.
  int32_t result;
};

// Most cases break one field of an otherwise good image, so the code returned belongs to that
// field. The -1 results are for an entry that leads to no patch magic and for a "PT" patch without
// a sample part; images whose sizes, offsets or sample values do not hold up give -7.
TEST_F(Banks, RegistrationOfGoodAndHostileImages) {
  const std::vector<uint8_t> good = twopatchbank();
  // The offsets in the cases are built on this one: the zone table starts at a + 16, a zone takes
  // 40 bytes, and the sample header of this one-zone patch follows at a + 16 + 40. So a + 16 + 36
  // is the zone's envelope offset, and a + 16 + 40 + 12 the sample length.
  const size_t a = patchat(good, 0);
  // Used with pttag() to find a "PT" item by its tag. At the position found, +1 is the length byte
  // and +2 the first, most significant, value byte.
  const size_t b = patchat(good, 1);
  const RegisterCase cases[] = {
      {"good", [](std::vector<uint8_t>&) {}, 8},
      {"no magic", [](std::vector<uint8_t>& v) { v[3] = 'L'; }, -7},
      {"total size past the image", [](std::vector<uint8_t>& v) { put32(v, 8, static_cast<int32_t>(v.size()) + 4); }, -7},
      {"entry count past the image", [](std::vector<uint8_t>& v) { v[6] = 0xFF; v[7] = 0xFF; }, -7},
      {"entry pointing past the image", [](std::vector<uint8_t>& v) { put32(v, 16, 1 << 20); }, -7},
      {"entry pointing before the image", [](std::vector<uint8_t>& v) { put32(v, 12, -100); }, -7},
      {"entry on no patch magic", [](std::vector<uint8_t>& v) { put32(v, 12, 2); }, -1},
      {"zone table outside", [a](std::vector<uint8_t>& v) { put32(v, a + 12, 1 << 24); }, -7},
      {"zone count past the image", [a](std::vector<uint8_t>& v) { v[a + 7] = 200; }, -7},
      {"volume curve outside", [a](std::vector<uint8_t>& v) { put32(v, a + 16 + 24, -1000); }, -7},
      {"envelope segments past the image", [a](std::vector<uint8_t>& v) { v[a + 16 + 10] = 255; put32(v, a + 16 + 36, static_cast<int32_t>(v.size()) - static_cast<int32_t>(a) - 60); }, -7},
      {"envelope misaligned", [a](std::vector<uint8_t>& v) { put32(v, a + 16 + 36, get32(v, a + 16 + 36) + 1); }, -7},
      {"no envelope segments", [a](std::vector<uint8_t>& v) { v[a + 16 + 10] = 0; }, -7},
      {"sample data longer than the image", [a](std::vector<uint8_t>& v) { put32(v, a + 16 + 40 + 12, 1 << 20); }, -7},
      {"sample data offset outside", [a](std::vector<uint8_t>& v) { put32(v, a + 16 + 40 + 24, -4); }, -7},
      {"sample rate 0", [a](std::vector<uint8_t>& v) { v[a + 16 + 40 + 10] = 0; v[a + 16 + 40 + 11] = 0; }, -7},
      {"12-bit samples", [a](std::vector<uint8_t>& v) { v[a + 16 + 40 + 5] = 12; }, -7},
      {"sample header without its magic", [a](std::vector<uint8_t>& v) { v[a + 16 + 40] = 'X'; }, -7},
      {"PT size past the image", [b](std::vector<uint8_t>& v) { v[b + 4] = 0x7F; }, -7},
      {"PT value running past the patch", [b, &good](std::vector<uint8_t>& v) { v[pttag(good, b, 0x85) + 1] = 250; }, -7},
      {"PT data offset outside the block", [b, &good](std::vector<uint8_t>& v) { v[pttag(good, b, 0x88) + 2] = 0x7F; }, -7},
      {"PT length past its data", [b, &good](std::vector<uint8_t>& v) { v[pttag(good, b, 0x85) + 2] = 0x7F; }, -7},
      {"PT sample rate 0", [b, &good](std::vector<uint8_t>& v) { const size_t t = pttag(good, b, 0x84); v[t + 2] = 0; v[t + 3] = 0; }, -7},
      {"PT without a sample part", [b](std::vector<uint8_t>& v) { v[b + 8] = 255; }, -1},
      {"PT stream without an end", [b](std::vector<uint8_t>& v) { for (size_t i = b + 8; i < v.size(); ++i) if (v[i] == 255) v[i] = 252; }, -7},
  };
  for (const RegisterCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> image = good;
    c.damage(image);
    // Copied after the damage, so the comparison below shows what the registration changed and not
    // what the case did.
    const std::vector<uint8_t> before = image;
    // A value that is neither a handle nor an expected result, so it shows whether a failed call
    // wrote to the handle.
    int32_t handle = -5;
    const int32_t rc = sndregisterbankself(&handle, image.data(), image.size());
    EXPECT_EQ(rc, c.result);
    if (rc >= 0) {
      EXPECT_EQ(handle, 0);
      // The two forms mark preparation in different places: "PATl" in byte 5, "PT" in the low bit
      // of byte 3, whose other bits are left out of the check.
      EXPECT_EQ(image[a + 5], 1);             // "PATl" prepared
      EXPECT_EQ(image[b + 3] & 1, 1);         // "PT" prepared
      EXPECT_EQ(sndreleasebank(handle), 0);
      // Release writes into the caller's image. With its entries at 0, the same memory registers
      // later as a bank without patches, which the next but one test relies on.
      EXPECT_EQ(get32(image, 12), 0);         // entries cleared
      EXPECT_EQ(image[b + 3] & 1, 0);
    } else {
      // A refused registration must leave the caller's handle variable alone.
      EXPECT_EQ(handle, -5);
      EXPECT_EQ(sndbankimage(0), nullptr);    // the slot stays empty
      // The first patch was prepared and then un-prepared when the second
      // failed: its entry is cleared; nothing else changed.
      if (image[a + 5] == 1) {
        EXPECT_EQ(get32(image, 12), 0);
      } else {
        // When the failure comes before any patch is prepared, the image has to be byte for byte
        // what was passed in.
        EXPECT_EQ(image, before);
      }
    }
  }
}

// Patches are prepared in table order, so a fault in entry 1 is found after entry 0 has already
// been changed. The call must then take back its own work and report the second patch's error.
TEST_F(Banks, AFailureAtTheSecondPatchUnwindsTheFirst) {
  std::vector<uint8_t> image = twopatchbank();
  const size_t b = patchat(image, 1);
  image[b + 8] = 255;  // "PT" without a sample part
  int32_t handle = -5;
  EXPECT_EQ(sndregisterbankself(&handle, image.data(), image.size()), -1);
  EXPECT_EQ(get32(image, 12), 0);  // the "PATl" entry handled first is cleared
  EXPECT_NE(get32(image, 16), 0);  // the failing one is left as it was
  EXPECT_EQ(sndbankimage(0), nullptr);
}

// Covers the ten bank slots and the two ways in which an image can be registered a second time:
// after a release, and while it is still registered.
TEST_F(Banks, ElevenBanksVersionZeroAndPreparedTwice) {
  // Eleven separate copies, because registration marks the patches inside the image as prepared
  // and an image so marked is refused.
  std::vector<std::vector<uint8_t>> images(11, twopatchbank());
  int32_t handle = -1;
  for (int32_t i = 0; i < 10; ++i) {
    ASSERT_EQ(sndregisterbankself(&handle, images[static_cast<size_t>(i)].data(), images[0].size()), 8);
    // Handles are slot numbers and the lowest free slot is taken, so they come out as 0 to 9.
    EXPECT_EQ(handle, i);
  }
  // With ten slots filled the eleventh image gets -9, although the image itself is good.
  EXPECT_EQ(sndregisterbankself(&handle, images[10].data(), images[10].size()), -9);
  // The handle -1 stands for the whole set of banks, as the loop on the next line confirms.
  EXPECT_EQ(sndreleasebank(-1), 0);
  for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(sndbankimage(i), nullptr);

  // Registered again after its release, an image has no patches.
  EXPECT_EQ(sndregisterbankself(&handle, images[0].data(), images[0].size()), 7);
  EXPECT_EQ(sndreleasebank(handle), 0);

  // The same image twice: its patches are prepared already.
  std::vector<uint8_t> twice = twopatchbank();
  ASSERT_EQ(sndregisterbankself(&handle, twice.data(), twice.size()), 8);
  int32_t second = -5;
  // Unlike the case above, the entries still lead to the patches, which carry their prepared
  // marks, so the call fails with -1 and leaves the second handle as it was.
  EXPECT_EQ(sndregisterbankself(&second, twice.data(), twice.size()), -1);
  EXPECT_EQ(second, -5);
}

TEST_F(Banks, VersionZeroAlwaysHas128Entries) {
  // A version-0 image: "BNKl", version 0, count 3 (ignored), 128 entries
  // from offset 8, a "PT" patch for entry 100.
  std::vector<uint8_t> data;
  const BuiltPatch pt = mkdata::mk_pt(ptspec(), data);
  // 8 header bytes and 128 entries of 4 bytes make 520 bytes. Zeroed entries count as empty, so
  // only entry 100 needs a value.
  std::vector<uint8_t> image(8 + 128 * 4, 0);
  std::memcpy(image.data(), "BNKl", 4);
  image[6] = 3;
  const size_t at = image.size();
  image.insert(image.end(), pt.bytes.begin(), pt.bytes.end());
  // Entry 100 lies at 8 + 400 = 408 and the patch at 520, so the stored distance is 112.
  put32(image, 8 + 4 * 100, static_cast<int32_t>(at - (8 + 4 * 100)));
  int32_t handle = -1;
  // The samples are in a separate block, since this image is put together by hand and holds only
  // the patch.
  ASSERT_EQ(sndregisterbank(&handle, image.data(), image.size(), data.data(), data.size()), 8);
  // The count of 3 in the header has no effect; otherwise entry 100 would be out of range.
  EXPECT_EQ(sndbankentries(handle), 128);
  EXPECT_NE(sndbankpatch(handle, 100).image, nullptr);
  // The version-0 header has its table where version 2 keeps the total size, so the calls that
  // need a size refuse with -11, and so does the move.
  EXPECT_EQ(sndbanksize(handle), -11);
  EXPECT_EQ(sndpatchsize(handle, 100), -11);
  EXPECT_EQ(sndmovebank(image.data(), handle), -11);
}

// ---------------------------------------------------------------- starting

struct Started {
  // Either the handle or the negative code of the failed call. In the expected rows the values
  // follow in declaration order: result, pan, base pitch, velocity volume, volume, bend range,
  // bend position, segments, envelope level.
  int32_t result = 0;
  int32_t pan = 0, basepitch = 0, velocityvolume = 0, volume = 0, bendrange = 0, bendposition = 0, segments = 0,
          envelope = 0;
};

// Turns a handle into plain numbers that can be compared with a table row. For a failed start only
// the result is set and the rest stays 0.
Started startedvoice(int32_t handle) {
  Started s;
  s.result = handle;
  const int32_t i = sndvoiceindex(handle);
  // Both checks are needed before the record is read: the handle may be an error code, and a
  // handle may have no voice behind it.
  if (handle < 0 || i < 0) return s;
  const VoiceRecord& v = sndvoice(i);
  s.pan = v.pan;
  s.basepitch = v.basepitch;
  s.velocityvolume = v.velocityvolume;
  // Volume and envelope level are kept with 16 fraction bits; the shift leaves the whole part, 0
  // to 127 in these tests.
  s.volume = v.volume >> 16;
  s.bendrange = v.bendrange;
  s.bendposition = v.bendposition;
  s.segments = v.segmentcount;
  s.envelope = v.envelopelevel >> 16;
  return s;
}

// For key, velocity and volume, 255 asks for the default: the "defaults" rows then give base pitch
// 0 and both volumes at 127. It is no general wildcard, since key 128 and pan 200 are refused with
// -8.
EffectParams request(uint8_t key = 255, uint8_t velocity = 255, uint8_t pan = 64, uint8_t volume = 255) {
  EffectParams r;
  // Fills the fields this helper does not set, such as the bend, the surround flag and the
  // azimuth; without it they would be uninitialised.
  sndinitfxparams(&r);
  r.patch = 0;
  r.bank = 0;
  r.key = key;
  r.velocity = velocity;
  r.pan = pan;
  r.volume = volume;
  return r;
}

struct PatlStartCase {
  const char* name;
  // Edits the description before it is written out, so the writer works out offsets and sizes that
  // fit the change.
  std::function<void(mkdata::PatlSpec&)> patch;
  EffectParams request;
  Started want;
};

// Pitch counts 100 per key: request key 67 over root 62 gives 500, plus patch pitch 30 and fine
// tune -5, so 525. Pans add up as distances from 64: 64 + (70 - 64) + (50 - 64) + (100 - 64) = 92,
// clamped to 0..127. Volumes multiply as parts of 127: 100 * 90 / 127 = 70, then 70 * 100 / 127 =
// 55, while the request's volume 80 stays in a field of its own.
TEST_F(Banks, StartingPatlPatches) {
  // A falling table, 127 - i, so that a looked-up pan differs from the pan put in: request pan 100
  // must come out as 27.
  auto pantable = [] {
    std::vector<int8_t> t(128);
    for (size_t i = 0; i < 128; ++i) t[i] = static_cast<int8_t>(127 - i);
    return t;
  };
  const PatlStartCase cases[] = {
      {"defaults", [](mkdata::PatlSpec&) {}, request(), {0, 64, 0, 127, 127, 0, 64, 1, 127}},
      {"key, root and fine tune", [](mkdata::PatlSpec& p) { p.pitch = 30; p.zones[0].rootkey = 62; p.zones[0].finetune = -5; },
       request(67), {0, 64, 525, 127, 127, 0, 64, 1, 127}},
      {"pan offsets", [](mkdata::PatlSpec& p) { p.pan = 70; p.zones[0].pan = 50; }, request(255, 255, 100),
       {0, 92, 0, 127, 127, 0, 64, 1, 127}},
      {"pan clamps", [](mkdata::PatlSpec& p) { p.pan = 127; p.zones[0].pan = 127; }, request(255, 255, 127),
       {0, 127, 0, 127, 127, 0, 64, 1, 127}},
      {"pan table", [&](mkdata::PatlSpec& p) { p.zones[0].pantable = pantable(); }, request(255, 255, 100),
       {0, 27, 0, 127, 127, 0, 64, 1, 127}},
      {"velocity volume", [](mkdata::PatlSpec& p) { p.volume = 100; p.zones[0].volume = 90; }, request(60, 100, 64, 80),
       {0, 64, 0, 55, 80, 0, 64, 1, 127}},
      {"bend from the zone", [](mkdata::PatlSpec& p) { p.zones[0].bendrange = 2; p.zones[0].bendposition = 90; },
       [] { EffectParams r = request(); r.bend = 255; return r; }(), {0, 64, 0, 127, 127, 200, 90, 1, 127}},
      {"bend from the request", [](mkdata::PatlSpec& p) { p.zones[0].bendrange = 2; p.zones[0].bendposition = 90; },
       request(), {0, 64, 0, 127, 127, 200, 64, 1, 127}},
      {"envelope starts at its first level", [](mkdata::PatlSpec& p) { p.zones[0].envelope = {{10, 40}, {-1, 90}}; },
       request(), {0, 64, 0, 127, 127, 0, 64, 2, 40}},
      {"key outside every zone", [](mkdata::PatlSpec& p) { p.zones[0].keyhigh = 50; }, request(60), {-1, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"velocity outside every zone", [](mkdata::PatlSpec& p) { p.zones[0].velocitylow = 10; }, request(60, 5), {-1, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"version 2 cannot play", [](mkdata::PatlSpec& p) { p.version = 2; }, request(), {-11, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"key 128", [](mkdata::PatlSpec&) {}, request(128), {-8, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"no voices asked for", [](mkdata::PatlSpec& p) { p.zones[0].voicecount = 0; }, request(), {-8, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"no voice in the mask", [](mkdata::PatlSpec& p) { p.zones[0].voicemask = 0; }, request(), {-9, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"sample of 3 channels", [](mkdata::PatlSpec& p) { p.zones[0].sample.channels = 3; }, request(), {-7, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const PatlStartCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new description for each row, since the row's edit changes it.
    mkdata::PatlSpec spec = patlspec();
    c.patch(spec);
    std::vector<uint8_t> data;
    std::vector<uint8_t> image = mkdata::mk_bank({mkdata::mk_patl(spec, data)}, data, true);
    int32_t handle = -1;
    const int32_t reg = sndregisterbankself(&handle, image.data(), image.size());
    const EffectParams r = c.request;
    // A row's failure may come from registration or from the start; either code ends up in result,
    // so the table does not say which step refused it.
    const Started got = startedvoice(reg < 0 ? reg : sndplayfx(&r));
    if (c.want.result < 0) {
      EXPECT_EQ(got.result, c.want.result);
      // A refused start must not leave a voice taken, whichever step it failed at.
      for (int32_t i = 0; i < kVoiceCount; ++i) EXPECT_EQ(sndvoice(i).state, 0) << "voice " << i;
    } else {
      ASSERT_GE(got.result, 0);
      EXPECT_EQ(got.pan, c.want.pan);
      EXPECT_EQ(got.basepitch, c.want.basepitch);
      EXPECT_EQ(got.velocityvolume, c.want.velocityvolume);
      EXPECT_EQ(got.volume, c.want.volume);
      EXPECT_EQ(got.bendrange, c.want.bendrange);
      EXPECT_EQ(got.bendposition, c.want.bendposition);
      EXPECT_EQ(got.segments, c.want.segments);
      EXPECT_EQ(got.envelope, c.want.envelope);
      // The voice remembers its bank, which lets a release find and stop the voices that play from
      // it.
      EXPECT_EQ(sndvoice(sndvoiceindex(got.result)).bank, 0);
    }
    // The next row needs slot 0 again, because request() names bank 0. The voices are cleared and
    // the mixer is started again so that no sound of this row takes a voice from the next.
    sndreleasebank(-1);
    sndresetvoices();
    ASSERT_EQ(sndmixerstart(kLayout16Stereo | 0x800, sndvoicereleased), 0);
    sndsetopen(true);
  }
}

struct PtStartCase {
  const char* name;
  // Tag and value pairs that the writer puts into the zone part of the stream; an empty list
  // leaves the loader's defaults in force.
  std::vector<std::pair<int32_t, int32_t>> tags;
  EffectParams request;
  Started want;
};

// Unlike "PATl", a zone's pan is a position and tag 37 scales how far the request moves it: 40 +
// (70 - 64) * 2 = 52, and with factor 0 it stays at 40. Pitch: key 50 over root 48 gives 200, less
// 30, so 170. Velocity volume: 100 * 64 / 127 = 50. A key or velocity that no zone accepts gives
// -9 here, where "PATl" gives -1.
TEST_F(Banks, StartingPtPatches) {
  const PtStartCase cases[] = {
      {"defaults", {}, request(), {0, 64, 0, 127, 127, 0, 64, 1, 127}},
      {"root key and fine tune", {{7, 48}, {16, -30}}, request(50), {0, 64, 170, 127, 127, 0, 64, 1, 127}},
      {"pan follow factor 2", {{12, 40}, {37, 2}}, request(255, 255, 70), {0, 52, 0, 127, 127, 0, 64, 1, 127}},
      {"pan follow factor 0", {{12, 40}, {37, 0}}, request(255, 255, 0), {0, 40, 0, 127, 127, 0, 64, 1, 127}},
      {"pan clamps", {{12, 120}}, request(255, 255, 127), {0, 127, 0, 127, 127, 0, 64, 1, 127}},
      {"velocity volume", {{14, 100}}, request(60, 64, 64, 90), {0, 64, 0, 50, 90, 0, 64, 1, 127}},
      {"zone volume below 0 clamps at 0", {{14, -100}}, request(), {0, 64, 0, 0, 127, 0, 64, 1, 127}},
      {"bend range", {{10, 3}}, request(), {0, 64, 0, 127, 127, 300, 64, 1, 127}},
      {"initial envelope level", {{28, 20}}, request(), {0, 64, 0, 127, 127, 0, 64, 1, 20}},
      {"unknown and ineffective tags", {{40, 99}, {20, 5}, {22, 5}, {24, 5}, {26, 5}}, request(), {0, 64, 0, 127, 127, 0, 64, 1, 127}},
      {"key outside the zone", {{3, 70}}, request(60), {-9, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"velocity outside the zone", {{2, 50}}, request(60, 60), {-9, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"no voices asked for", {{11, 0}}, request(), {-8, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"pan 200", {}, request(255, 255, 200), {-8, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const PtStartCase& c : cases) {
    SCOPED_TRACE(c.name);
    mkdata::PtSpec spec = ptspec();
    spec.zones[0].tags = c.tags;
    std::vector<uint8_t> data;
    // Built without its data, so this test takes the other registration call, the one with a
    // separate sample block.
    std::vector<uint8_t> image = mkdata::mk_bank({mkdata::mk_pt(spec, data)}, data, false);
    int32_t handle = -1;
    // Registration has to succeed for each row, so the negative results in the table come from
    // sndplayfx.
    ASSERT_EQ(sndregisterbank(&handle, image.data(), image.size(), data.data(), data.size()), 8);
    const EffectParams r = c.request;
    const Started got = startedvoice(sndplayfx(&r));
    if (c.want.result < 0) {
      EXPECT_EQ(got.result, c.want.result);
      for (int32_t i = 0; i < kVoiceCount; ++i) EXPECT_EQ(sndvoice(i).state, 0) << "voice " << i;
    } else {
      ASSERT_GE(got.result, 0);
      EXPECT_EQ(got.pan, c.want.pan);
      EXPECT_EQ(got.basepitch, c.want.basepitch);
      EXPECT_EQ(got.velocityvolume, c.want.velocityvolume);
      EXPECT_EQ(got.volume, c.want.volume);
      EXPECT_EQ(got.bendrange, c.want.bendrange);
      EXPECT_EQ(got.envelope, c.want.envelope);
      EXPECT_EQ(sndvoice(sndvoiceindex(got.result)).group, 0);  // one voice: no group
    }
    sndreleasebank(-1);
    sndresetvoices();
    ASSERT_EQ(sndmixerstart(kLayout16Stereo | 0x800, sndvoicereleased), 0);
    sndsetopen(true);
  }
}

// The expected values are computed by making the same draws from the same seed, so the test
// depends on the order and number of draws in the start code. A further draw added there would
// shift the ones after it.
TEST_F(Banks, SpreadsDrawFromTheEngineGenerator) {
  mkdata::PtSpec spec = ptspec();
  // Tags 13, 15 and 17 are the spreads that go with the pan, the volume and the pitch.
  spec.zones[0].tags = {{12, 64}, {13, 20}, {14, 100}, {15, 30}, {17, 50}};
  std::vector<uint8_t> data;
  std::vector<uint8_t> image = mkdata::mk_bank({mkdata::mk_pt(spec, data)}, data, false);
  int32_t handle = -1;
  ASSERT_EQ(sndregisterbank(&handle, image.data(), image.size(), data.data(), data.size()), 8);
  // The draws in order: pan spread, pitch spread, volume spread.
  seedrandom(1234);
  // The clamp comes after the draw, as for a pan without a spread.
  const int32_t pan = std::clamp(64 + sndrandomspread(20), 0, 127);
  const int32_t pitch = sndrandomspread(50);
  const int32_t level = std::clamp(100 + sndrandomspread(30), 0, 127);
  // Puts the generator back to where the prediction began, so the start repeats the three draws.
  seedrandom(1234);
  const EffectParams r = request();
  const Started got = startedvoice(sndplayfx(&r));
  ASSERT_GE(got.result, 0);
  EXPECT_EQ(got.pan, pan);
  EXPECT_EQ(got.basepitch, pitch);
  // The default velocity is 127, so the product and quotient cancel and the zone's drawn level
  // remains.
  EXPECT_EQ(got.velocityvolume, 127 * level / 127);
  EXPECT_NE(pitch, 0);  // the seed gives real draws
}

// Needs only the generator, so it runs without the fixture. The range is half open: for spread 100
// the values run from -100 to 99. The fixed seed makes the 2000 draws repeatable, and passing -90
// and 90 shows that they fill the range.
TEST(RandomSpread, StaysWithinPlusOrMinusTheClampedSpread) {
  seedrandom(5);
  int32_t low = 0, high = 0;
  for (int32_t i = 0; i < 2000; ++i) {
    const int32_t v = sndrandomspread(100);
    low = std::min(low, v);
    high = std::max(high, v);
  }
  EXPECT_GE(low, -100);
  EXPECT_LE(high, 99);
  EXPECT_LT(low, -90);
  EXPECT_GT(high, 90);
  // A negative spread counts as 0, so no draw may move the value.
  for (int32_t i = 0; i < 100; ++i) EXPECT_EQ(sndrandomspread(-7), 0);
  // A huge spread is cut to 65536.
  for (int32_t i = 0; i < 100; ++i) EXPECT_LE(std::abs(sndrandomspread(1 << 30)), 65536);
}

// The handle returned is that of the group's leader, and stopping it stops the other member as
// well.
TEST_F(Banks, TwoZonesOnOneKeyPlayAsOneGroupThatOneStopEnds) {
  mkdata::PtSpec spec = ptspec();
  spec.zones.push_back(spec.zones[0]);
  // Pan 10 tells the second zone's voice from the first one's, which stays at the default 64.
  spec.zones[1].tags = {{12, 10}};
  std::vector<uint8_t> data;
  std::vector<uint8_t> image = mkdata::mk_bank({mkdata::mk_pt(spec, data)}, data, false);
  int32_t handle = -1;
  ASSERT_EQ(sndregisterbank(&handle, image.data(), image.size(), data.data(), data.size()), 8);
  const EffectParams r = request();
  const int32_t h = sndplayfx(&r);
  ASSERT_GE(h, 0);
  // A reference into the live voice record and not a copy, so it must be read before the voice is
  // stopped or used again.
  const VoiceRecord& leader = sndvoice(sndvoiceindex(h));
  EXPECT_EQ(leader.leader, 1);
  EXPECT_EQ(leader.pan, 10);  // the last zone started leads
  int32_t playing = 0;
  for (int32_t i = 0; i < kVoiceCount; ++i) {
    if (sndvoice(i).state != 0) {
      ++playing;
      // Both voices carry the same group id; that id is what ties them together for a later stop.
      EXPECT_EQ(sndvoice(i).group, leader.group);
    }
  }
  EXPECT_EQ(playing, 2);
  EXPECT_EQ(leader.group, 1);
  // A second play takes the next group id.
  const int32_t h2 = sndplayfx(&r);
  ASSERT_GE(h2, 0);
  // Were the id reused while the first play is active, stopping one play would end both.
  EXPECT_EQ(sndvoice(sndvoiceindex(h2)).group, 2);
  ASSERT_EQ(sndstop(h), 0);
  EXPECT_EQ(sndfxdone(h), 1);
  playing = 0;
  for (int32_t i = 0; i < kVoiceCount; ++i) playing += sndvoice(i).state != 0 ? 1 : 0;
  EXPECT_EQ(playing, 2);  // only the second play's pair remains
}

TEST_F(Banks, APartialStartIsStoppedWhole) {
  mkdata::PtSpec spec = ptspec();
  spec.zones.push_back(spec.zones[0]);
  spec.zones[1].sample.channels = 2;  // stereo cannot be placed in surround
  // 50 stereo frames take 50 * 2 * 2 = 200 bytes, the same as the 100 mono frames written, so the
  // length still fits the data and the placement alone is what gets refused.
  spec.zones[1].sample.length = 50;
  spec.zones[1].placement = 1;
  std::vector<uint8_t> data;
  std::vector<uint8_t> image = mkdata::mk_bank({mkdata::mk_pt(spec, data)}, data, false);
  int32_t handle = -1;
  // Refused when the bank is registered already.
  EXPECT_EQ(sndregisterbank(&handle, image.data(), image.size(), data.data(), data.size()), -7);
  // Started directly (the patch carries its own size), the first zone's
  // voice is stopped again when the second cannot start.
  const size_t at = patchat(image, 0);
  const EffectParams r = request();
  EXPECT_EQ(sndstartpatch(image.data() + at, &r), -7);
  for (int32_t i = 0; i < kVoiceCount; ++i) EXPECT_EQ(sndvoice(i).state, 0) << "voice " << i;
}

// The image belongs to the caller, who may free it after the release, so voices reading from it
// have to be stopped by then. Three voices started in different ways must all be found.
TEST_F(Banks, ABankReleasedWhilePlayingStopsItsEffects) {
  std::vector<uint8_t> image = twopatchbank();
  int32_t handle = -1;
  ASSERT_EQ(sndregisterbankself(&handle, image.data(), image.size()), 8);
  EffectParams r = request();
  const int32_t a = sndplayfx(&r);
  r.patch = 1;
  const int32_t b = sndplayfx(&r);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  // Started by its address with a request naming no bank, a registered
  // patch's voice still belongs to its bank.
  EffectParams bare = request();
  bare.bank = 255;
  const int32_t c = sndstartpatch(image.data() + patchat(image, 1), &bare);
  ASSERT_GE(c, 0);
  EXPECT_EQ(sndvoice(sndvoiceindex(c)).bank, handle);
  EXPECT_EQ(sndfxdone(a), 0);
  EXPECT_EQ(sndreleasebank(handle), 0);
  EXPECT_EQ(sndfxdone(a), 1);
  EXPECT_EQ(sndfxdone(b), 1);
  EXPECT_EQ(sndfxdone(c), 1);
  // The slot is empty now, so the same request that played before is refused.
  EXPECT_EQ(sndplayfx(&r), -8);
}

TEST_F(Banks, PlayRequestsAndDefaults) {
  EffectParams r;
  EXPECT_EQ(sndinitfxparams(nullptr), -8);
  // A pattern that is not a default, so a byte sndinitfxparams failed to write would show in the
  // comparison below.
  std::memset(&r, 0xAB, sizeof r);
  ASSERT_EQ(sndinitfxparams(&r), 0);
  const uint8_t want[16] = {0xFF, 0xFF, 0xFF, 0xFF, 255, 60, 127, 64, 127, 64, 127, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(&r, want, 16), 0);
  // As filled in, the request cannot play: the caller has to set at least the bank and the patch.
  EXPECT_EQ(sndplayfx(&r), -8);  // patch -1, bank 255
  std::vector<uint8_t> image = twopatchbank();
  int32_t handle = -1;
  ASSERT_EQ(sndregisterbankself(&handle, image.data(), image.size()), 8);
  r.bank = 0;
  EXPECT_EQ(sndplayfx(&r), -8);  // the default patch index -1
  // The bank has two patches, so index 2 is the first one past the end.
  r.patch = 2;
  EXPECT_EQ(sndplayfx(&r), -8);
  r.bank = 1;
  r.patch = 0;
  EXPECT_EQ(sndplayfx(&r), -8);
  EXPECT_EQ(sndplayfx(nullptr), -8);
  EXPECT_EQ(sndstartpatch(nullptr, &r), -8);
  // The remaining bytes are 0. A pointer to something that is not a patch gives -7, while a null
  // pointer or a bad request gives -8.
  const uint8_t junk[8] = {'J', 'U', 'N', 'K'};
  EXPECT_EQ(sndstartpatch(junk, &r), -7);
  // The request below is otherwise good, so -10 can only come from the closed state.
  sndsetopen(false);
  r.bank = 0;
  EXPECT_EQ(sndplayfx(&r), -10);
  EXPECT_EQ(sndregisterbankself(&handle, image.data(), image.size()), -10);
  sndsetopen(true);
}

TEST_F(Banks, MovedBanksAndPatchesPlayAsBefore) {
  std::vector<uint8_t> image = twopatchbank();
  int32_t handle = -1;
  ASSERT_EQ(sndregisterbankself(&handle, image.data(), image.size()), 8);
  const int32_t size = sndbanksize(handle);
  EXPECT_EQ(size, static_cast<int32_t>(image.size()));
  // A "PATl" patch does not carry its own size, so it cannot be measured or moved alone; the "PT"
  // header does hold one.
  EXPECT_EQ(sndpatchsize(handle, 0), -7);  // "PATl"
  // Taken as an offset and not as an address, so it still fits the bank after the move.
  const size_t b = patchat(image, 1);
  const int32_t ptsize = sndpatchsize(handle, 1);
  EXPECT_GT(ptsize, 8);
  EXPECT_EQ(sndpatchsize(handle, 2), -8);

  EffectParams before = request();
  const int32_t playing = sndplayfx(&before);
  ASSERT_GE(playing, 0);
  std::vector<uint8_t> moved(image.size());
  // The destination must hold sndbanksize() bytes; the handle stays the same and from now on
  // stands for the new memory.
  ASSERT_EQ(sndmovebank(moved.data(), handle), 0);
  EXPECT_EQ(sndfxdone(playing), 1);  // it read the old memory
  // An address left over from before the move would now read 0xEE bytes, and the plays below would
  // fail or use nonsense.
  std::fill(image.begin(), image.end(), 0xEE);  // the old memory is gone
  EXPECT_EQ(sndbankimage(handle), moved.data());
  EffectParams r = request();
  for (int32_t patch : {0, 1}) {
    r.patch = patch;
    const int32_t h = sndplayfx(&r);
    ASSERT_GE(h, 0) << patch;
    // No update has run since the start, so the position is still at the first frame.
    EXPECT_EQ(sndgetpos(h), 0);
  }
  std::vector<uint8_t> copy(static_cast<size_t>(ptsize));
  // Copies the one patch and makes the bank use the copy; its samples stay in the bank's data
  // block.
  ASSERT_EQ(sndmovepatch(copy.data(), handle, 1), 0);
  // Compared before the original is wiped on the next line.
  EXPECT_EQ(std::memcmp(copy.data(), moved.data() + b, copy.size()), 0);
  // Zeroing the old patch proves that the play after it reads the copy.
  std::fill(moved.begin() + static_cast<ptrdiff_t>(b), moved.begin() + static_cast<ptrdiff_t>(b) + ptsize, 0);
  r.patch = 1;
  EXPECT_GE(sndplayfx(&r), 0);
  EXPECT_EQ(sndmovebank(nullptr, handle), -8);
  EXPECT_EQ(sndmovebank(copy.data(), 7), -8);
}

TEST_F(Banks, NewBanksTakeAddedPatches) {
  EXPECT_EQ(sndnewbanksize(0), -8);
  EXPECT_EQ(sndnewbanksize(65536), -8);
  // 12 header bytes and three entries of 4 bytes make 24. The counts 0 and 65536 are refused, as
  // the header keeps the count in 16 bits.
  EXPECT_EQ(sndnewbanksize(3), 24);
  // Filled with a pattern, so header bytes that sndnewbank does not write would show.
  std::vector<uint8_t> memory(24, 0xCC);
  const int32_t handle = sndnewbank(3, memory.data());
  ASSERT_EQ(handle, 0);
  // The bytes are the magic, version 2, count 3 and total size 24, low byte first. memcmp is used
  // because the text contains zero bytes.
  EXPECT_EQ(std::memcmp(memory.data(), "BNKl\x02\x00\x03\x00\x18\x00\x00\x00", 12), 0);
  EXPECT_EQ(sndbanksize(handle), 24);
  EXPECT_EQ(sndnewbank(0, memory.data()), -8);

  std::vector<uint8_t> data;
  BuiltPatch pt = mkdata::mk_pt(ptspec(), data);
  int32_t index = -5;
  // The first empty entry is taken and its number returned through index. The patch is used where
  // it lies, so pt.bytes and data must outlive its use in the bank.
  EXPECT_EQ(sndaddpatch(handle, &index, pt.bytes.data(), pt.bytes.size(), data.data(), data.size()), 0);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(pt.bytes[3] & 1, 1);
  EXPECT_EQ(sndpatchsize(handle, 0), static_cast<int32_t>(pt.bytes.size()));
  // The same patch again is prepared already.
  EXPECT_EQ(sndaddpatch(handle, &index, pt.bytes.data(), pt.bytes.size(), data.data(), data.size()), -1);
  // A failed add sets the index to -1, whereas a failed registration leaves the handle alone.
  EXPECT_EQ(index, -1);
  // A patch whose sample offset lies outside its block.
  std::vector<uint8_t> small;
  BuiltPatch other = mkdata::mk_pt(ptspec(), small);
  // The block's size is given as 10 bytes, while the 100 frames of 16 bits need 200.
  EXPECT_EQ(sndaddpatch(handle, &index, other.bytes.data(), other.bytes.size(), small.data(), 10), -7);

  EffectParams r = request();
  const int32_t h = sndplayfx(&r);
  ASSERT_GE(h, 0);
  // Removal does for one patch what a release does for a bank: its voices stop, the prepared mark
  // goes and the entry becomes empty.
  EXPECT_EQ(sndremovepatch(handle, 0), 0);
  EXPECT_EQ(sndfxdone(h), 1);
  EXPECT_EQ(pt.bytes[3] & 1, 0);
  EXPECT_EQ(sndplayfx(&r), -8);
  EXPECT_EQ(sndremovepatch(handle, 3), -8);
}

// Reads the first sample's format without playing it. The rates are compared as bytes: 11025 is
// 0x2B11 and appears as 0x11, 0x2B, and 44100 is 0xAC44. The first byte is the value of tag 19, 33
// here, and is 0 for the "PATl" patch.
TEST_F(Banks, PatchInfoOfBothForms) {
  mkdata::PatlSpec patl = patlspec();
  patl.zones[0].sample.samplerate = 11025;
  mkdata::PtSpec pt = ptspec();
  pt.zones[0].tags = {{19, 33}};
  pt.zones[0].sample.samplerate = 44100;
  std::vector<uint8_t> data;
  std::vector<uint8_t> image = mkdata::mk_bank({mkdata::mk_patl(patl, data), mkdata::mk_pt(pt, data)}, data, true);
  int32_t handle = -1;
  ASSERT_EQ(sndregisterbankself(&handle, image.data(), image.size()), 8);
  AudioHeaderInfo info;
  ASSERT_EQ(sndpatchinfo(image.data() + patchat(image, 0), &info), 0);
  const uint8_t wantpatl[8] = {0, 16, 0, 1, 0x11, 0x2B, 0, 0};
  EXPECT_EQ(std::memcmp(&info, wantpatl, 8), 0);
  ASSERT_EQ(sndpatchinfo(image.data() + patchat(image, 1), &info), 0);
  const uint8_t wantpt[8] = {33, 16, 0, 1, 0x44, 0xAC, 0, 0};
  EXPECT_EQ(std::memcmp(&info, wantpt, 8), 0);
}

// XA packs 28 frames into 15 bytes per channel, so 57 stereo frames need 3 blocks: 3 * 15 * 2 =
// 90, plus 8 bytes in front. IMA takes 4 bits a sample, rounded up: 7 mono frames make 4 bytes,
// plus 8. Plain data is frames * channels * bytes, so 1000 stereo frames would be 4000 bytes and
// are cut to the capacity of 64.
TEST_F(Banks, SilenceBlocksNeverPassTheirSize) {
  struct Case {
    int32_t codec, channels, bits, samples;
    size_t capacity;
    int32_t bytes;
  };
  const Case cases[] = {
      {kCodecXa, 1, 16, 56, 100, 8 + 30},   {kCodecXa, 2, 16, 57, 200, 8 + 90},
      {kCodecIma, 1, 16, 7, 100, 8 + 4},    {kCodecIma, 2, 16, 7, 100, 8 + 7},
      {kCodecPlain, 2, 16, 10, 100, 40},    {kCodecPlain, 1, 8, 10, 100, 10},
      {kCodecPlain, 2, 16, 1000, 64, 64},   {kCodecXa, 2, 16, 10000, 50, 50},
      {kCodecSpeech, 1, 16, 100, 100, 100},  {kCodecSpeechAlt, 1, 16, 5000, 40, 40},
  };
  for (const Case& c : cases) {
    // The format is not an argument but is read from the voice's slot, so the test writes it there
    // first.
    VoiceSlot& slot = sndvoiceslot(3);
    slot.codec = static_cast<uint8_t>(c.codec);
    slot.channels = static_cast<uint8_t>(c.channels);
    slot.bits = static_cast<uint8_t>(c.bits);
    // 16 bytes more than the capacity passed on, to catch a write past the end.
    std::vector<uint8_t> block(c.capacity + 16, 0x55);
    EXPECT_EQ(sndfillsilence(block.data(), c.capacity, c.samples, 3), c.bytes);
    for (size_t i = 0; i < block.size(); ++i) {
      // Checks both sides of the limit: zeros up to the returned count and the pattern untouched
      // from there on.
      ASSERT_EQ(block[i], i < static_cast<size_t>(c.bytes) ? 0 : 0x55) << i;
    }
  }
  uint8_t b[4];
  EXPECT_EQ(sndfillsilence(b, 4, 1, 16), -8);
}

// The driver's exit reaches the bank layer only through this pointer, so the hook itself must do a
// full release, down to clearing the image's entries.
TEST_F(Banks, TheExitHookReleasesEveryBank) {
  std::vector<uint8_t> image = twopatchbank();
  int32_t handle = -1;
  ASSERT_EQ(sndregisterbankself(&handle, image.data(), image.size()), 8);
  // Asserted because the next line calls through the pointer.
  ASSERT_NE(sndexithooks().releasebanks, nullptr);
  EXPECT_EQ(sndexithooks().releasebanks(-1), 0);
  EXPECT_EQ(sndbankimage(handle), nullptr);
  EXPECT_EQ(get32(image, 12), 0);
}

}  // namespace

namespace {

TEST_F(Banks, PtModulationEnvelopeAndPlacement) {
  mkdata::PtSpec spec = ptspec();
  mkdata::PtZoneSpec& z = spec.zones[0];
  // Tag 28 is the level the envelope starts from, 34 the vibrato depth, 27 the blocks per second
  // and 19 the reverb amount, as the checks below show.
  z.tags = {{28, 20}, {34, 150}, {27, 30}, {19, 100}};
  z.tremolo = std::vector<int8_t>(12, 90);
  z.vibrato = std::vector<int8_t>(7, 70);
  z.envelope = std::vector<mkdata::Segment>{{10, 120}, {-1, 60}};
  z.placement = 1;
  std::vector<uint8_t> data;
  std::vector<uint8_t> image = mkdata::mk_bank({mkdata::mk_pt(spec, data)}, data, false);
  int32_t handle = -1;
  ASSERT_EQ(sndregisterbank(&handle, image.data(), image.size(), data.data(), data.size()), 8);
  EffectParams r = request(255, 255, 96);
  const int32_t h = sndplayfx(&r);
  ASSERT_GE(h, 0);
  const int32_t i = sndvoiceindex(h);
  const VoiceRecord& v = sndvoice(i);
  EXPECT_EQ(v.tremololength, 12);
  EXPECT_EQ(v.tremolotable[0], 90);
  EXPECT_EQ(v.tremoloposition, 0);
  EXPECT_EQ(v.vibratolength, 7);
  EXPECT_EQ(v.vibratodepth, 150);
  EXPECT_EQ(v.blockspersecond, 30);
  EXPECT_EQ(v.reverbamount, 100);
  EXPECT_EQ(v.segmentcount, 2);
  // The level starts at tag 28 and reaches the first segment over 10 updates.
  EXPECT_EQ(v.envelopelevel, 20 << 16);
  // From 20 to 120 in 10 updates is 100 << 16 divided by 10 = 655360. It divides without a
  // remainder, so the tenth update lands exactly on 120 << 16.
  EXPECT_EQ(v.envelopestep, (100 << 16) / 10);
  EXPECT_EQ(v.envelopecountdown, 10);
  // Surround: placed by the pan as an angle.
  EXPECT_EQ(sndvoiceslot(i).placement, 1);
  // The pan's distance from the middle, in steps of 256: 32 * 256 = 8192.
  EXPECT_EQ(sndvoiceslot(i).azimuth, (96 - 64) * 256);
  // The request's azimuth when its surround flag is set.
  r.surround = 1;
  r.azimuth = 0x6000;
  const int32_t h2 = sndplayfx(&r);
  ASSERT_GE(h2, 0);
  EXPECT_EQ(sndvoiceslot(sndvoiceindex(h2)).azimuth, 0x6000);
  // Ten updates use up the first segment's countdown.
  for (int32_t k = 0; k < 10; ++k) sndupdate();
  EXPECT_EQ(sndvoice(i).envelopelevel, 120 << 16);
}

}  // namespace

namespace {

// Only a start with more than one voice gets a group id; single voices have group 0, hence the
// second zone. Id 0 is therefore skipped when the numbers wrap.
TEST_F(Banks, GroupIdsCycleAndSkipBusyOnes) {
  mkdata::PtSpec spec = ptspec();
  spec.zones.push_back(spec.zones[0]);
  std::vector<uint8_t> data;
  std::vector<uint8_t> image = mkdata::mk_bank({mkdata::mk_pt(spec, data)}, data, false);
  int32_t handle = -1;
  ASSERT_EQ(sndregisterbank(&handle, image.data(), image.size(), data.data(), data.size()), 8);
  const EffectParams r = request();
  const int32_t kept = sndplayfx(&r);
  ASSERT_GE(kept, 0);
  EXPECT_EQ(sndvoice(sndvoiceindex(kept)).group, 1);
  for (int32_t g = 2; g <= 255; ++g) {
    const int32_t h = sndplayfx(&r);
    ASSERT_GE(h, 0);
    ASSERT_EQ(sndvoice(sndvoiceindex(h)).group, g);
    // Stopped at once, so that the id and the two voices are free again; 254 plays held at the
    // same time would run out of voices.
    ASSERT_EQ(sndstop(h), 0);
  }
  // Past 255 the ids start again at 1, which the kept play still carries.
  const int32_t next = sndplayfx(&r);
  ASSERT_GE(next, 0);
  EXPECT_EQ(sndvoice(sndvoiceindex(next)).group, 2);
  EXPECT_EQ(sndfxdone(kept), 0);
}

// With a data block the sample offset counts from the block's start; with a null block it counts
// from the offset field itself.
TEST_F(Banks, SampleDataMeasuredFromItsOwnField) {
  std::vector<uint8_t> data;
  std::vector<uint8_t> image = mkdata::mk_bank({mkdata::mk_patl(patlspec(), data)}, data, true);
  // Patch header 16 bytes, zone 40, and the data offset at 24 in the sample header.
  const size_t field = patchat(image, 0) + 16 + 40 + 24;
  // Kept because the release below sets the entry to 0, and it is needed again to rebuild the
  // image.
  const int32_t entry = get32(image, 12);
  const int32_t fromstart = get32(image, field);
  // Field position plus stored value must give the old target, so the position is subtracted.
  put32(image, field, fromstart - static_cast<int32_t>(field));
  int32_t handle = -1;
  ASSERT_EQ(sndregisterbank(&handle, image.data(), image.size(), nullptr, 0), 8);
  const EffectParams r = request();
  EXPECT_GE(sndplayfx(&r), 0);
  EXPECT_EQ(sndreleasebank(handle), 0);
  // The same offset read from the image start points elsewhere: a separate
  // block that small holds no such sample.
  std::vector<uint8_t> again = image;
  // Mark and entry both have to be put back: with the mark set the patch would be refused, and
  // with the entry at 0 it would be passed over.
  again[12 + static_cast<size_t>(entry) + 5] = 0;  // not prepared
  put32(again, 12, entry);
  EXPECT_EQ(sndregisterbank(&handle, again.data(), again.size(), again.data(), 64), -7);
}

}  // namespace

namespace {

// A self-sized "PT" patch from raw zone bytes and raw sample-part bytes,
// followed by a plain 16-bit mono sample of 64 frames given inline.
std::vector<uint8_t> rawpt(const std::vector<uint8_t>& zone, const std::vector<uint8_t>& sample) {
  // Bytes 4 to 7 hold the patch's total size, which is known only at the end and is filled in
  // there.
  std::vector<uint8_t> p = {'P', 'T', 0, 2, 0, 0, 0, 0};
  p.insert(p.end(), zone.begin(), zone.end());
  // Tag 253 separates the zone items from the sample items and, like 252 and 255, is a single
  // byte.
  p.push_back(253);
  p.insert(p.end(), sample.begin(), sample.end());
  // Written after the caller's sample items, so a case can set bits, channels and rate but not the
  // frame count.
  mkdata::mk_pt_item(p, 0x85, 64);
  // Tag 0x8A holds the samples themselves: 64 frames of 2 bytes make 128, which still fits a plain
  // length byte.
  p.insert(p.end(), {0x8A, 128});
  const std::vector<int16_t> t = tone(64);
  const auto* bytes = reinterpret_cast<const uint8_t*>(t.data());
  p.insert(p.end(), bytes, bytes + 128);
  p.push_back(255);
  const auto size = static_cast<uint32_t>(p.size());
  // Big-endian, like the values in the stream and unlike the fields of the bank header.
  p[4] = static_cast<uint8_t>(size >> 24);
  p[5] = static_cast<uint8_t>(size >> 16);
  p[6] = static_cast<uint8_t>(size >> 8);
  p[7] = static_cast<uint8_t>(size);
  return p;
}

struct StreamCase {
  const char* name;
  std::vector<uint8_t> zone, sample;
  int32_t pan, basepitch;
  // What sndpatchinfo should report; the last two bytes are given as 0 because the comparison
  // covers 8 bytes.
  AudioHeaderInfo info;
};

// The fine tunes show why lengths matter: 0xF6 in one byte is -10, while 200 (0xC8) is stored in
// four bytes here because one byte would read as -56. A value over 4 bytes must be skipped whole:
// after the escaped 6-byte value the stream goes on with {16, 1, 5}, giving pitch 5. The 8-bit
// stereo case still fits the inline data, as 64 * 2 = 128 bytes.
TEST_F(Banks, TagStreamsGiveZoneAndSampleValues) {
  const StreamCase cases[] = {
      {"defaults", {}, {}, 64, 0, {0, 16, 0, 1, 22050, {0, 0}}},
      {"one-byte pan", {12, 1, 40}, {}, 40, 0, {0, 16, 0, 1, 22050, {0, 0}}},
      {"two-byte pan", {12, 2, 0, 50}, {}, 50, 0, {0, 16, 0, 1, 22050, {0, 0}}},
      {"escaped length", {12, 255, 0, 0, 0, 1, 30}, {}, 30, 0, {0, 16, 0, 1, 22050, {0, 0}}},
      {"sign-extended fine tune", {16, 1, 0xF6}, {}, 64, -10, {0, 16, 0, 1, 22050, {0, 0}}},
      {"four-byte fine tune", {16, 4, 0, 0, 0, 0xC8}, {}, 64, 200, {0, 16, 0, 1, 22050, {0, 0}}},
      {"value over 4 bytes skipped", {12, 5, 0, 0, 0, 0, 20}, {}, 64, 0, {0, 16, 0, 1, 22050, {0, 0}}},
      {"escaped long value skipped", {12, 255, 0, 0, 0, 6, 1, 2, 3, 4, 5, 6, 16, 1, 5}, {}, 64, 5, {0, 16, 0, 1, 22050, {0, 0}}},
      {"252 between items", {252, 12, 1, 40, 252, 252}, {252}, 40, 0, {0, 16, 0, 1, 22050, {0, 0}}},
      {"unknown and ineffective tags", {50, 1, 9, 20, 2, 1, 1, 99, 0}, {0x99, 1, 7}, 64, 0, {0, 16, 0, 1, 22050, {0, 0}}},
      {"reverb amount and rate", {19, 1, 77}, {0x84, 3, 0x00, 0xAC, 0x44}, 64, 0, {77, 16, 0, 1, 44100, {0, 0}}},
      {"8-bit stereo", {}, {0x81, 1, 8, 0x82, 1, 2}, 64, 0, {0, 8, 0, 2, 22050, {0, 0}}},
  };
  for (const StreamCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> patch = rawpt(c.zone, c.sample);
    AudioHeaderInfo info;
    // Works on a patch that belongs to no bank and has not been prepared; its own size and inline
    // samples are enough.
    ASSERT_EQ(sndpatchinfo(patch.data(), &info), 0);
    EXPECT_EQ(std::memcmp(&info, &c.info, 8), 0) << int(info.tag19) << " " << int(info.bits) << " "
                                                  << int(info.channels) << " " << info.samplerate;
    const EffectParams r = request();
    // Started by address for the same reason, so there is no bank to release and only the voices
    // and the mixer are set back for the next case.
    const Started got = startedvoice(sndstartpatch(patch.data(), &r));
    ASSERT_GE(got.result, 0);
    EXPECT_EQ(got.pan, c.pan);
    EXPECT_EQ(got.basepitch, c.basepitch);
    sndresetvoices();
    ASSERT_EQ(sndmixerstart(kLayout16Stereo | 0x800, sndvoicereleased), 0);
    sndsetopen(true);
  }
}

}  // namespace
