// The credits show's parsers, input rules and steps.
#include "frontend/credits.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// ---- the photo-credit file -----------------------------------------------------------

void put16(std::vector<uint8_t>& f, size_t at, int16_t v) {
  // The low byte goes first. Negative counts keep their two's complement form, so -3 is stored as
  // FD FF and the file can carry a count below zero.
  f[at] = static_cast<uint8_t>(v & 0xFF);
  f[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

// A file with the given header counts and 'held' entries; entry k's first
// line is "P<k>", pointer shape k % 4 (3 is out of range), at (k, 2k).
std::vector<uint8_t> photofile(int16_t bank1, int16_t bank2, int held) {
  // The buffer starts as zeros, so the first line copied below needs no terminator of its own. The
  // size follows 'held' and not the two counts, which lets a header promise more or fewer entries
  // than are there.
  std::vector<uint8_t> f(CRED_HEADER_SIZE + 104 * static_cast<size_t>(held), 0);
  put16(f, 0, bank1);
  put16(f, 2, bank2);
  put16(f, 4, 999);
  for (int k = 0; k < held; ++k) {
    // Within an entry the shape is at offset 2, x at 4, y at 6, the first line at 8 and the
    // 64-byte role at 40, which ends the entry at 104.
    const size_t at = CRED_HEADER_SIZE + 104 * static_cast<size_t>(k);
    put16(f, at + 2, static_cast<int16_t>(k % 4));
    put16(f, at + 4, static_cast<int16_t>(k));
    put16(f, at + 6, static_cast<int16_t>(2 * k));
    const std::string first = "P" + std::to_string(k);
    std::memcpy(&f[at + 8], first.data(), first.size());
    std::memset(&f[at + 40], 'R', 64);  // a role without a terminator
  }
  return f;
}

// 'held' is the number of entries really in the file; want1 and want2 are the bank counts expected
// once the header's counts have been bounded by it.
struct PhotoCase {
  const char* name;
  int16_t bank1, bank2;
  int held;
  int32_t want1, want2;
};
class CREDPhotoFileTest : public ::testing::TestWithParam<PhotoCase> {};
// Bank 1 takes its entries first and bank 2 gets what is left. With counts 3 and 5 over 6 held
// entries, bank 1 keeps 3 and bank 2 is cut to 3; with 9 and 4 over 2, bank 1 takes both and bank
// 2 is 0. Negative counts become 0.
TEST_P(CREDPhotoFileTest, CountsAreBoundedByTheFile) {
  const PhotoCase& c = GetParam();
  const std::vector<uint8_t> f = photofile(c.bank1, c.bank2, c.held);
  CREDPhotoCredits credits;
  ASSERT_TRUE(CREDParsePhotoFile(f.data(), f.size(), &credits));
  EXPECT_EQ(credits.bank1, c.want1);
  EXPECT_EQ(credits.bank2, c.want2);
  ASSERT_EQ(credits.entries.size(), static_cast<size_t>(c.want1 + c.want2));
  for (size_t k = 0; k < credits.entries.size(); ++k) {
    EXPECT_STREQ(credits.entries[k].first, ("P" + std::to_string(k)).c_str());
    // All 64 bytes of the role are filled in the file, so the last one has to give way to the
    // terminator.
    EXPECT_EQ(std::strlen(credits.entries[k].second), 63u);
    EXPECT_EQ(credits.entries[k].y, 2 * static_cast<int>(k));
    EXPECT_GE(credits.entries[k].shape, 0);
    EXPECT_LE(credits.entries[k].shape, 2);
  }
}
INSTANTIATE_TEST_SUITE_P(Files, CREDPhotoFileTest,
                         ::testing::Values(PhotoCase{"Exact", 3, 2, 5, 3, 2}, PhotoCase{"ExtraEntries", 1, 1, 4, 1, 1},
                                           PhotoCase{"Bank2Short", 3, 5, 6, 3, 3},
                                           PhotoCase{"Bank1BeyondFile", 9, 4, 2, 2, 0},
                                           PhotoCase{"NegativeCounts", -3, -1, 3, 0, 0},
                                           PhotoCase{"HeaderOnly", 40, 40, 0, 0, 0},
                                           PhotoCase{"Huge", 32767, 32767, 1, 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CREDPhotoFile, ShorterThanItsHeaderIsRefusedAndAPartEntryIsNotRead) {
  std::vector<uint8_t> f = photofile(2, 0, 2);
  CREDPhotoCredits credits;
  EXPECT_FALSE(CREDParsePhotoFile(f.data(), CRED_HEADER_SIZE - 1, &credits));
  EXPECT_TRUE(credits.entries.empty());
  // With its last byte gone, the second entry no longer counts as held, so bank1 drops from 2 to
  // 1.
  ASSERT_TRUE(CREDParsePhotoFile(f.data(), f.size() - 1, &credits));
  EXPECT_EQ(credits.bank1, 1);
  EXPECT_EQ(credits.entries[0].shape, 0);
  EXPECT_EQ(photofile(1, 0, 4)[CRED_HEADER_SIZE + 3 * 104 + 2], 3);  // fixture: entry 3 asks shape 3
  // Entry 3 is the first whose shape, 3, is out of range; it is brought down to 2, and the entry
  // itself is kept.
  f = photofile(4, 0, 4);
  ASSERT_TRUE(CREDParsePhotoFile(f.data(), f.size(), &credits));
  EXPECT_EQ(credits.entries[3].shape, 2);
}

// ---- the credits text ------------------------------------------------------------------

TEST(CREDText, LinesTabsAndTheEndSign) {
  // A tab becomes one space and an empty line is kept. The line break just before the end sign
  // does not add a further empty line.
  const std::string text = "Lead\tcoder\r\nArt\r\n\r\nSound\r\n@@ignored\r\nmore\r\n";
  EXPECT_EQ(CREDParseText(text.data(), text.size()), (std::vector<std::string>{"Lead coder", "Art", "", "Sound"}));
  const std::string lf = "a\nb";
  EXPECT_EQ(CREDParseText(lf.data(), lf.size()), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(CREDParseText("@@", 2).empty());
  EXPECT_TRUE(CREDParseText(nullptr, 5).empty());
  const std::string single = "x@y@\r\n@";  // single at-signs are text
  EXPECT_EQ(CREDParseText(single.data(), single.size()), (std::vector<std::string>{"x@y@", "@"}));
}

TEST(CREDText, WithoutTheEndSignTheTextIsCutAt20000) {
  std::string text;
  while (text.size() < 30000) text += "0123456789abcdefghi\r\n";  // 21 characters a line
  std::vector<std::string> lines = CREDParseText(text.data(), text.size());
  size_t chars = 0;
  // The 2 stands for the line break that parsing removed. The last line was cut before its break,
  // so the check below takes 2 off again.
  for (const std::string& l : lines) chars += l.size() + 2;
  // 952 whole lines use 19992 characters; the last 8 start line 953.
  ASSERT_EQ(lines.size(), 953u);
  EXPECT_EQ(lines.back(), "01234567");
  EXPECT_EQ(chars - 2, 20000u);
  // An end sign beyond the limit is not seen; one straddling it neither.
  text[20010] = '@';
  text[20011] = '@';
  EXPECT_EQ(CREDParseText(text.data(), text.size()).size(), 953u);
  // The limit falls between the two at-signs: the first is character 20000 and is kept, the second
  // lies beyond. A lone at-sign is text, so it stays at the end of the line.
  std::string edge(19999, 'x');
  edge += "@@";
  EXPECT_EQ(CREDParseText(edge.data(), edge.size()), (std::vector<std::string>{std::string(19999, 'x') + "@"}));
}

// ---- input -------------------------------------------------------------------------------

TEST(CREDInputRules, AHeldButtonAtTheStartDoesNotEndTheShow) {
  // The same CREDInput must be passed to each poll, as it carries the button state from one to the
  // next. A result of 1 lets the show go on and 0 ends it.
  CREDInput in;
  EXPECT_EQ(CREDPoll(&in, 1, 0, nullptr), 1);
  EXPECT_EQ(CREDPoll(&in, 1, 0, nullptr), 1);
  EXPECT_EQ(CREDPoll(&in, 0, 0, nullptr), 1);  // released
  EXPECT_EQ(CREDPoll(&in, 2, 0, nullptr), 0);  // pressed again
}

// 'results' has one value per key polled and stops at the first 0, because the test stops polling
// there.
struct KeysCase {
  const char* name;
  std::string keys;
  std::vector<int32_t> results;
};
class CREDKeysTest : public ::testing::TestWithParam<KeysCase> {};
TEST_P(CREDKeysTest, Sequence) {
  CREDInput in;
  std::vector<int32_t> got;
  for (char k : GetParam().keys) {
    got.push_back(CREDPoll(&in, 0, static_cast<uint8_t>(k), nullptr));
    if (got.back() == 0) break;
  }
  EXPECT_EQ(got, GetParam().results);
}
// Each key is compared with the next letter due, in either case. In "TT" the second T arrives
// where E is due and ends the show; once the four letters are in, a further key ends it too.
INSTANTIATE_TEST_SUITE_P(Keys, CREDKeysTest,
                         ::testing::Values(KeysCase{"ThreeInOrderThenWrong", "TEAX", {1, 1, 1, 0}},
                                           KeysCase{"WholeSequence", "TEAL", {1, 1, 1, 1}},
                                           KeysCase{"LowerCase", "teal", {1, 1, 1, 1}},
                                           KeysCase{"AfterCompletion", "TEALT", {1, 1, 1, 1, 0}},
                                           KeysCase{"OutOfOrder", "TA", {1, 0}},
                                           KeysCase{"RepeatedFirst", "TT", {1, 0}},
                                           KeysCase{"OtherKey", "Q", {0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CREDInputRules, CompletingTheSequenceRenamesEntry40OnlyWhenThereIsOne) {
  for (int held : {40, 41}) {
    // The header asks for 30 and 20, but the file bounds the sum: 40 held entries give 30 and 10,
    // so the last index is 39, while 41 give 30 and 11, and entry 40 exists.
    const std::vector<uint8_t> f = photofile(30, 20, held);
    CREDPhotoCredits credits;
    ASSERT_TRUE(CREDParsePhotoFile(f.data(), f.size(), &credits));
    CREDInput in;
    for (char k : std::string("TEAL")) EXPECT_EQ(CREDPoll(&in, 0, k, &credits), 1);
    // Completing the sequence must not add an entry to make room for the name.
    ASSERT_EQ(credits.entries.size(), static_cast<size_t>(held));
    EXPECT_STREQ(credits.entries[39].first, "P39");
    if (held == 41) {
      EXPECT_STREQ(credits.entries[40].first, CRED_NICKNAME);
    }
  }
}

// ---- the show's steps ------------------------------------------------------------------

TEST(CREDSteps, PhotoFadeRisesToSeventeenFallsToZeroThenTheNextEntry) {
  CREDPhotoCredits credits;
  credits.bank1 = 2;
  credits.bank2 = 1;
  credits.entries.resize(3);
  CREDShow show;
  std::vector<int32_t> fades;
  // The fade is noted before each step. A new show starts at 1, so the first entry takes 33 steps;
  // later entries start at 0 and take 34.
  while (show.entry == 0 && show.mode == 0) {
    fades.push_back(show.fade);
    CREDPhotoAdvance(&show, credits);
  }
  std::vector<int32_t> want;
  for (int i = 1; i <= 17; ++i) want.push_back(i);
  for (int i = 16; i >= 1; --i) want.push_back(i);
  EXPECT_EQ(fades, want);
  EXPECT_EQ(show.entry, 1);
  EXPECT_EQ(show.fade, 0);
  EXPECT_EQ(show.mode, 0);
  int steps = 0;
  // The bound on steps makes a show that never changes mode fail the test instead of hanging it.
  for (; show.mode == 0 && steps < 1000; ++steps) CREDPhotoAdvance(&show, credits);
  EXPECT_EQ(show.mode, 1);
  EXPECT_EQ(steps, 34);  // 0, up to 17, down to 0
  // Photo steps stop at mode 1 or 3, and CREDCrossfaded has to be called to go on to the next
  // part: 1 to 2, then 3 to 4, where the text scrolls.
  CREDCrossfaded(&show, credits);
  EXPECT_EQ(show.mode, 2);
  EXPECT_EQ(show.entry, 2);  // bank 2 continues the count
  for (; show.mode == 2 && steps < 1000; ++steps) CREDPhotoAdvance(&show, credits);
  EXPECT_EQ(show.mode, 3);
  CREDCrossfaded(&show, credits);
  EXPECT_EQ(show.mode, 4);
  EXPECT_EQ(show.base, 330);
  EXPECT_EQ(show.visible, 1);
}

// With no entries, a single CREDPhotoAdvance leaves mode 0 for 1 and mode 2 for 3, so no entry is
// looked up in an empty list.
TEST(CREDSteps, EmptyBanksMoveOnAtOnce) {
  CREDPhotoCredits none;
  CREDShow show;
  CREDPhotoAdvance(&show, none);
  EXPECT_EQ(show.mode, 1);
  CREDCrossfaded(&show, none);
  CREDPhotoAdvance(&show, none);
  EXPECT_EQ(show.mode, 3);
  // The mode is set by hand to skip the scroll. The crossfade out of mode 5 wraps round to the
  // first photo entry.
  show.mode = 5;
  CREDCrossfaded(&show, none);
  EXPECT_EQ(show.mode, 0);
  EXPECT_EQ(show.entry, 0);
}

// Runs the scroll of a text of n lines to its end; returns the line steps.
int scrollsteps(int32_t lines, int32_t* maxvisible) {
  CREDShow show;
  show.mode = 4;
  int steps = 0;
  *maxvisible = 1;
  while (show.mode == 4 && steps < 10000) {
    // 144 ticks are one line's worth of scrolling: 18 pixels at 8 ticks each.
    CREDScrollAdvance(&show, lines, 144);
    *maxvisible = std::max(*maxvisible, show.visible);
    ++steps;
  }
  EXPECT_EQ(show.mode, 5);
  return steps;
}

TEST(CREDSteps, ScrollRisesOnePixelEvery8TicksAndKeepsItsPlaceAcrossSteps) {
  CREDShow show;
  show.mode = 4;
  EXPECT_EQ(CREDScrollLineY(show, 0, 0), 330);
  EXPECT_EQ(CREDScrollLineY(show, 0, 7), 330);
  EXPECT_EQ(CREDScrollLineY(show, 0, 8), 329);
  EXPECT_EQ(CREDScrollLineY(show, 1, 143), 330 - 17 + 18);
  // A line entering at the bottom: the base rises so nothing jumps.
  const int32_t before = CREDScrollLineY(show, 0, 144);
  // The tick count restarts at 0 after a step, so the base has to take over the 18 pixels already
  // scrolled, going from 330 to 312.
  CREDScrollAdvance(&show, 100, 144);
  EXPECT_EQ(show.visible, 2);
  EXPECT_EQ(CREDScrollLineY(show, 0, 0), before);
  // A full window: the top line leaves, the next takes its place.
  show.visible = 15;
  const int32_t second = CREDScrollLineY(show, 1, 144);
  CREDScrollAdvance(&show, 100, 144);
  EXPECT_EQ(show.first, 1);
  EXPECT_EQ(CREDScrollLineY(show, 0, 0), second);
}

TEST(CREDSteps, AShortTextShowsOnlyItsFirstLineAndALongOneFillsFifteen) {
  int32_t most = 0;
  EXPECT_EQ(scrollsteps(10, &most), 1);
  EXPECT_EQ(most, 1);
  EXPECT_EQ(scrollsteps(1, &most), 1);
  // 40 lines: grow to 15, move on until line 25 is first, then empty out.
  const int steps = scrollsteps(40, &most);
  EXPECT_EQ(most, 15);
  // 14 steps take the window from 1 line to 15, 25 move the first line on, and 15 empty it: 54 in
  // all.
  EXPECT_EQ(steps, 14 + 25 + 15);
}

}  // namespace
