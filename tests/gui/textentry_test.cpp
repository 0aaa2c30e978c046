// The text field: the packed edit word, the editing level, and key
// sequences per language and filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cmn/keyboard.h"
#include "graphics/shapes.h"
#include "gui/buttons.h"
#include "gui/textentry.h"
#include "gui_fixture.h"
#include "shell/gamefonts.h"

namespace {

using guitest::FrontEndTest;

// Key codes as readkey gives them: a character, or a scan code above an
// empty low byte.
constexpr int32_t kHome = 0x47 << 8, kEnd = 0x4F << 8, kLeft = 0x4B << 8, kRight = 0x4D << 8;
constexpr int32_t kIns = 0x52 << 8, kDel = 0x53 << 8, kBack = 8, kTab = 9, kEsc = 27;

// The done callback is a plain function without access to the fixture, so its record lives here.
// It outlasts a test, which is why SetUp clears it.
std::vector<std::string>& events() {
  static std::vector<std::string> e;
  return e;
}
// Each entry is "kind:code", for example "8:17" for code 17 from an object of kind 8.
int32_t done(GUIObject* o, int32_t code) {
  events().push_back(std::to_string(o->kind) + ":" + std::to_string(code));
  return 0;
}

// From the low end the word holds the maximum, length and cursor in six bits each, one insert bit,
// four filter bits and then the width. A maximum, length or cursor can therefore be 63 at most.
TEST(TextEntryWord, PacksItsFields) {
  const uint32_t w = TEPack(40, 12, 7, 1, 0x5, 200);
  EXPECT_EQ(TEMax(w), 40);
  EXPECT_EQ(TELength(w), 12);
  EXPECT_EQ(TECursor(w), 7);
  EXPECT_EQ(TEInsert(w), 1);
  EXPECT_EQ(TEFilter(w), 5);
  EXPECT_EQ(TEWidth(w), 200);
  EXPECT_EQ(w, 40u | 12u << 6 | 7u << 12 | 1u << 18 | 5u << 19 | 200u << 23);
}

// The limit is the frame width less 16, held between 0 and 255: 271 gives 255, and 10 gives 0 in
// place of -6. For 300 the difference is 284, which cut to eight bits would be 28.
TEST(TextEntryWord, WidthLimitIsHeldInEightBits) {
  EXPECT_EQ(TextEntryWidthLimit(100), 84);
  EXPECT_EQ(TextEntryWidthLimit(271), 255);
  EXPECT_EQ(TextEntryWidthLimit(300), 255) << "not wrapped to 28";
  EXPECT_EQ(TextEntryWidthLimit(10), 0);
  EXPECT_EQ(TEWidth(TEPack(1, 0, 0, 1, 2, TextEntryWidthLimit(600))), 255);
}

TEST(TextEntryBuffer, InsertAndDeleteShiftTheTail) {
  char b[8] = "abc";
  TextEntryInsert(b, 1, 'X');
  EXPECT_STREQ(b, "aXbc");
  // Index 4 is the length of the text, so this insert appends. The terminator moves with the tail,
  // and the eight bytes hold the longest text here with room to spare.
  TextEntryInsert(b, 4, 'Y');
  EXPECT_STREQ(b, "aXbcY");
  TextEntryDelete(b, 0);
  EXPECT_STREQ(b, "XbcY");
  TextEntryDelete(b, 4);
  EXPECT_STREQ(b, "XbcY") << "nothing at the end";
}

// A result of 0 in plain or filename means the key is dropped.
struct MapCase {
  const char* name;
  int32_t language;
  int32_t typed;
  int32_t plain;
  int32_t filename;
};
void PrintTo(const MapCase& c, std::ostream* os) { *os << c.name; }

class KeyMap : public ::testing::TestWithParam<MapCase> {
 protected:
  // The settings are global, so the language goes back to 0 or it would carry over into later
  // tests.
  void TearDown() override { gSettings.language = 0; }
};

// The language is applied before the filename check. On the German layout "&" first becomes "/",
// which the plain filter keeps and the name filter drops, so the two results are "/" and 0.
TEST_P(KeyMap, TranslatesByLanguageAndFilters) {
  const MapCase& c = GetParam();
  gSettings.language = c.language;
  EXPECT_EQ(TextEntryFilterPlain(c.typed), c.plain);
  EXPECT_EQ(TextEntryFilterName(c.typed), c.filename);
}

// The expected codes above 127 are Latin-1 letters, for example 229 for a small a with ring and
// 223 for sharp s.
INSTANTIATE_TEST_SUITE_P(
    Layouts, KeyMap,
    ::testing::Values(MapCase{"englishKeepsY", 0, 'y', 'y', 'y'}, MapCase{"germanYIsZ", 2, 'y', 'z', 'z'},
                      MapCase{"germanZIsY", 2, 'Z', 'Y', 'Y'}, MapCase{"swedishYKept", 1, 'y', 'y', 'y'},
                      MapCase{"finnishBracketIsARing", 3, '[', 229, 229}, MapCase{"germanBracketIsUUmlaut", 2, '[', 252, 252},
                      MapCase{"germanMinusIsSharpS", 2, '-', 223, 223}, MapCase{"nordicMinusIsPlus", 1, '-', '+', '+'},
                      MapCase{"germanHashDropped", 2, '#', 0, 0}, MapCase{"nordicDollarDropped", 3, '$', 0, 0},
                      MapCase{"nordicCloseBracketDropped", 1, ']', 0, 0}, MapCase{"nordicTildeDropped", 1, '~', 0, 0},
                      MapCase{"germanTildeKept", 2, '~', '~', '~'}, MapCase{"quoteIsAUmlaut", 2, '"', 196, 196},
                      MapCase{"germanAmpersandIsSlash", 2, '&', '/', 0}, MapCase{"englishBackslash", 0, '\\', 0, 0},
                      MapCase{"englishBar", 0, '|', 0, 0}, MapCase{"englishColon", 0, ':', ':', 0},
                      MapCase{"englishStar", 0, '*', '*', 0}, MapCase{"englishQuestion", 0, '?', '?', 0},
                      MapCase{"englishSlash", 0, '/', '/', 0}, MapCase{"englishBang", 0, '!', '!', 0},
                      MapCase{"englishUnderscore", 0, '_', '_', 0}, MapCase{"englishDigit", 0, '7', '7', '7'},
                      MapCase{"germanGraveIsCaret", 2, '`', '^', '^'}, MapCase{"germanQuestionIsUnderscore", 2, '?', '_', 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A field in a menu whose editing level is open; keys go through the
// function the key task applies them with.
class TextEntry : public FrontEndTest {
 protected:
  // The editing state is reset before and after each test, because it is not held in the fixture
  // and could outlast it.
  void SetUp() override {
    FrontEndTest::SetUp();
    events().clear();
    TextEntryReset();
    screen_ = GUIAllocObjects("test screen", 1);
  }
  void TearDown() override {
    GUILeaveScreen();
    TextEntryReset();
    gSettings.language = 0;
    FrontEndTest::TearDown();
  }
  // Opens a field for editing and returns the copy being edited, or null if no level opened. The
  // menu must exist before the press, since the press pushes the editing level on top of it. The
  // start text is cut to 63 characters by the buffer.
  GUIObject* open(const char* start, int32_t maximum, int32_t filter, int32_t widthclass = 2) {
    std::snprintf(buffer_, sizeof buffer_, "%s", start);
    EXPECT_EQ(TextEntryCreate(&screen_[0], buffer_, maximum, widthclass, 100, 100, filter, done), 0);
    EXPECT_NE(GUICreateMenu(screen_, 1), nullptr);
    GUIAddInputFilter(MENUInputFilter);
    TextEntryEvent(&screen_[0], GUI_EV_PRESS);
    return TextEntryEditing(&screen_[0]);
  }
  GUIObject* screen_ = nullptr;
  char buffer_[64] = {};
};

TEST_F(TextEntry, CreatePacksTheWordFromTheBufferAndFrame) {
  std::strcpy(buffer_, "ABC");
  ASSERT_EQ(TextEntryCreate(&screen_[0], buffer_, 20, 1, 5, 6, 3, done), 0);
  GUIObject* e = &screen_[0];
  EXPECT_EQ(e->kind, GUI_KIND_TEXTENTRY);
  const uint32_t w = TextEntryWord(e);
  EXPECT_EQ(TEMax(w), 20);
  // Length and cursor are taken from the text already in the buffer, so editing starts at its end,
  // in insert mode.
  EXPECT_EQ(TELength(w), 3);
  EXPECT_EQ(TECursor(w), 3);
  EXPECT_EQ(TEInsert(w), 1);
  EXPECT_EQ(TEFilter(w), 3);
  // The width class picks the frame shape, and the text may be as wide as that shape less 16
  // pixels.
  EXPECT_EQ(TEWidth(w), shapewidth(FEBtnShape(FEBTN_BOX + 1)) - 16);
  EXPECT_EQ(e->items[3].shape, FEBtnShape(FEBTN_BOX + 1));
  EXPECT_EQ(TextEntryCreate(e, nullptr, 20, 1, 5, 6, 3, done), 1);
  EXPECT_EQ(TextEntryCreate(nullptr, buffer_, 20, 1, 5, 6, 3, done), 1);
  // No menu was created in this test, so it frees the screen itself and puts a new one in its
  // place, leaving screen_ valid for the teardown.
  GUIFreeObjects(screen_, 1);
  screen_ = GUIAllocObjects("test screen", 1);
}

TEST_F(TextEntry, OpeningHidesTheFieldAndPushesItsCopy) {
  GUIObject* copy = open("HI", 10, TEXTENTRY_LETTERS);
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(screen_[0].flags & GUI_VISIBLE);
  EXPECT_EQ(GUIGetMenuDepth(), 2);
  EXPECT_EQ(GUIGetFocus(), copy);
  EXPECT_EQ(copy->callback, TextEntryDialogEvent);
  EXPECT_EQ(copy->behaviour, nullptr);
  EXPECT_EQ(copy->parent, nullptr);
  EXPECT_TRUE(copy->flags & GUI_SELECTABLE);
  ASSERT_EQ(copy->itemcount, 6);
  EXPECT_EQ(copy->items[0].colour, 0x80AA0000u) << "the normal box is dropped";
  EXPECT_TRUE(copy->items[0].flags & GP_HITTEST);
  // This compares pointers, not characters: the copy shows the caller's buffer itself, so each
  // edit is visible without copying the text back.
  EXPECT_EQ(copy->items[4].text, buffer_);
  EXPECT_EQ(copy->items[4].x, 8);
  const GUIDrawItem& cursor = copy->items[5];
  EXPECT_EQ(cursor.colour, 0x8000AAAAu);
  EXPECT_EQ(cursor.width, 2);
  int32_t w = 0, h = 0;
  FONTStringWidthIn(0, &w, &h, "HI");
  // The text starts at 8 and is w pixels wide, so the cursor's left edge lies one pixel before its
  // end.
  EXPECT_EQ(cursor.x, 7 + w);
  EXPECT_EQ(PTRLimitStack().entries[PTRLimitStack().top], (PointerLimit{140, 118, 199, 119}));
}

// The cursor shows for 20 ticks, hides for 30, and so on, on the stepped
// clock's ticks.
TEST_F(TextEntry, CursorBlinksShownTwentyHiddenThirty) {
  GUIObject* copy = open("AB", 10, TEXTENTRY_LETTERS);
  ASSERT_NE(copy, nullptr);
  const int32_t t = timerticks.load();
  // The reference is held through the whole run, so the copy's item array must stay where it is
  // while the cursor blinks.
  const GUIDrawItem& cursor = copy->items[5];
  std::vector<int32_t> hiddenat, shownat;
  bool wasshown = true;
  driver_.run(60, 1, [&] {
    const int32_t now = timerticks.load() - t;
    const bool shown = cursor.statemask != 0;
    // Only changes are noted, with their tick counted from the opening. The cursor hides at 20 and
    // shows again at 20 + 30 = 50; the next change would come at 70, after the run.
    if (shown != wasshown) (shown ? shownat : hiddenat).push_back(now);
    wasshown = shown;
  });
  EXPECT_EQ(hiddenat, (std::vector<int32_t>{20}));
  EXPECT_EQ(shownat, (std::vector<int32_t>{50}));
}

struct KeyCase {
  const char* name;
  int32_t language;
  int32_t filter;
  int32_t maximum;
  const char* start;
  std::vector<int32_t> keys;
  const char* result;
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class TextEntryKeys : public TextEntry, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(TextEntryKeys, EditTheBuffer) {
  const KeyCase& c = GetParam();
  gSettings.language = c.language;
  GUIObject* copy = open(c.start, c.maximum, c.filter);
  ASSERT_NE(copy, nullptr);
  // The keys are applied directly, so the result does not depend on the clock or on the key task.
  for (int32_t k : c.keys) TextEntryApplyKey(copy, k);
  EXPECT_STREQ(buffer_, c.result);
  const uint32_t w = TextEntryWord(copy);
  // The packed length has to agree with the real string after each sequence, because later edits
  // work from the word.
  EXPECT_EQ(TELength(w), static_cast<int32_t>(std::strlen(c.result)));
  EXPECT_LE(TECursor(w), TELength(w));
  EXPECT_EQ(GUIGetMenuDepth(), 2) << "no key closes the level";
}

// The filters are single bits and can be combined, as D | S does to accept "1.5".
constexpr int32_t L = TEXTENTRY_LETTERS, D = TEXTENTRY_DIGITS, S = TEXTENTRY_STOP;

// Each sequence starts with the cursor at the end of the start text. In "backspaceInside" the
// cursor goes from 3 to 2 and Backspace removes "b", leaving "ac". The filter sees the translated
// key: "[" counts as a letter in language 3, where it becomes code 229, but is refused in language
// 0.
INSTANTIATE_TEST_SUITE_P(
    Sequences, TextEntryKeys,
    ::testing::Values(
        KeyCase{"maximumLength", 0, L, 3, "", {'a', 'b', 'c', 'd'}, "abc"},
        KeyCase{"insertAtCursor", 0, L, 8, "ac", {kLeft, 'b'}, "abc"},
        KeyCase{"backspaceAtStart", 0, L, 8, "ab", {kHome, kBack}, "ab"},
        KeyCase{"deleteAtEnd", 0, L, 8, "ab", {kEnd, kDel}, "ab"},
        KeyCase{"backspaceInside", 0, L, 8, "abc", {kLeft, kBack}, "ac"},
        KeyCase{"deleteAtCursor", 0, L, 8, "abc", {kHome, kDel}, "bc"},
        KeyCase{"rightStopsAtEnd", 0, L, 8, "ab", {kHome, kRight, kRight, kRight, 'x'}, "abx"},
        KeyCase{"overwriteAppends", 0, L, 5, "ab", {kIns, 'c', 'd'}, "abcd"},
        KeyCase{"overwriteReplaces", 0, L, 8, "abcd", {kHome, kIns, 'x', 'y'}, "xycd"},
        KeyCase{"overwriteStopsAtMaximum", 0, L, 2, "ab", {kIns, 'c'}, "ab"},
        KeyCase{"digitsOnly", 0, D, 8, "", {'a', '1', 'b', '2', '.'}, "12"},
        KeyCase{"lettersOnly", 0, L, 8, "", {'a', '1', 'b', '2'}, "ab"},
        KeyCase{"digitsAndStop", 0, D | S, 8, "", {'1', '.', '5', 'x'}, "1.5"},
        KeyCase{"tabIsSpace", 0, L, 8, "a", {kTab, 'b'}, "a b"},
        KeyCase{"escapeIsRefused", 0, L | D | S, 8, "a", {kEsc}, "a"},
        KeyCase{"backslashDropped", 0, L | D | S, 8, "a", {'\\'}, "a"},
        KeyCase{"germanY", 2, L, 8, "", {'y', 'Y'}, "zZ"},
        KeyCase{"englishY", 0, L, 8, "", {'y'}, "y"},
        KeyCase{"finnishBracket", 3, L, 8, "", {'['}, "\xE5"},
        KeyCase{"englishBracketIsNoLetter", 0, L, 8, "", {'['}, ""},
        KeyCase{"germanSharpS", 2, L, 8, "", {'-'}, "\xDF"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextEntry, ACharacterTooWideForTheFrameIsRefused) {
  // The maximum is 63, the largest the word can hold, so with 40 keys the width is what stops the
  // typing.
  GUIObject* copy = open("", 63, TEXTENTRY_LETTERS, 0);
  ASSERT_NE(copy, nullptr);
  const int32_t limit = TEWidth(TextEntryWord(copy));
  EXPECT_EQ(limit, shapewidth(FEBtnShape(FEBTN_BOX)) - 16);
  for (int32_t i = 0; i < 40; ++i) TextEntryApplyKey(copy, 'W');
  int32_t w = 0, h = 0, wider = 0;
  FONTStringWidthIn(0, &w, &h, buffer_);
  std::string more = std::string(buffer_) + "W";
  FONTStringWidthIn(0, &wider, &h, more.c_str());
  EXPECT_GT(std::strlen(buffer_), 0u);
  EXPECT_LT(std::strlen(buffer_), 40u) << "below the maximum length";
  EXPECT_LE(w, limit);
  // The text fits and one more W would not, which shows that typing stopped at the last character
  // that fits.
  EXPECT_GT(wider, limit);
  // In overwrite mode at the end the refused character leaves the text as
  // it was.
  const std::string before = buffer_;
  TextEntryApplyKey(copy, kIns);
  TextEntryApplyKey(copy, 'W');
  EXPECT_EQ(std::string(buffer_), before);
  EXPECT_EQ(TECursor(TextEntryWord(copy)), static_cast<int32_t>(before.size()));
}

// The whole level on scripted input: a click opens it, keys typed on the
// keyboard edit the buffer, Escape leaves it open, a click closes it and
// the done callback hears 17.
TEST_F(TextEntry, ScriptedSession) {
  setkeyreader(keyreader);
  std::strcpy(buffer_, "AB");
  ASSERT_EQ(TextEntryCreate(&screen_[0], buffer_, 10, 2, 100, 100, TEXTENTRY_LETTERS, done), 0);
  ASSERT_NE(GUICreateMenu(screen_, 1), nullptr);
  GUIAddInputFilter(MENUInputFilter);
  // The clock is not at 0 here, so the script's times are counted from the current tick. The same
  // is done again for the closing click.
  const int32_t t = timerticks.load();
  driver_.mouse(t + 1, 130, 115);
  driver_.mouse(t + 4, 130, 115, plat::mk_lbutton);
  driver_.mouse(t + 6, 130, 115, 0);
  // The script uses keyboard scan codes, each pressed and released. The buffer goes from "AB" to
  // "ABc", Escape changes nothing, Backspace gives "AB" and the last key gives "ABd".
  driver_.key(t + 10, 0x2E, true);  // c
  driver_.key(t + 11, 0x2E, false);
  driver_.key(t + 14, 0x01, true);  // Escape
  driver_.key(t + 15, 0x01, false);
  driver_.key(t + 18, 0x0E, true);  // Backspace
  driver_.key(t + 19, 0x0E, false);
  driver_.key(t + 22, 0x20, true);  // d
  driver_.key(t + 23, 0x20, false);
  // The last event is at tick 23, so 26 steps leave time for it to be handled.
  driver_.run(26);
  ASSERT_NE(TextEntryEditing(&screen_[0]), nullptr);
  EXPECT_EQ(GUIGetMenuDepth(), 2) << "Escape does not close the level";
  EXPECT_STREQ(buffer_, "ABd");
  const int32_t t2 = timerticks.load();
  driver_.mouse(t2 + 1, 131, 115, plat::mk_lbutton);
  driver_.mouse(t2 + 3, 131, 115, 0);
  driver_.run(6);
  EXPECT_EQ(GUIGetMenuDepth(), 1);
  EXPECT_EQ(TextEntryEditing(&screen_[0]), nullptr);
  EXPECT_TRUE(screen_[0].flags & GUI_VISIBLE);
  // The edits were made on the copy, so closing must hand its word back to the field: the length
  // was 2 when the field was created and is now 3.
  EXPECT_EQ(TELength(TextEntryWord(&screen_[0])), 3);
  EXPECT_EQ(TECursor(TextEntryWord(&screen_[0])), 3);
  const auto opened = std::find(events().begin(), events().end(), "8:12");
  const auto closed = std::find(events().begin(), events().end(), "8:17");
  // Both entries must be found first, because a missing one would be the end iterator and make the
  // comparison of their places meaningless.
  EXPECT_NE(opened, events().end());
  EXPECT_NE(closed, events().end());
  EXPECT_LT(opened, closed);
  // The key reader is a global hook, so it is removed before the next test runs.
  setkeyreader(nullptr);
}

}  // namespace
