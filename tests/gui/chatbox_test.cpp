// The chat box against a recording channel: typing, the automatic wrap,
// the outgoing ring, received lines and the history.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "cmn/keyboard.h"
#include "gui/chatbox.h"
#include "gui/dialog.h"
#include "gui/chatbox_testseam.h"
#include "gui/slider.h"
#include "gui_fixture.h"
#include "net/playername.h"
#include "shell/gamefonts.h"

namespace {

using guitest::FrontEndDriver;
using guitest::FrontEndTest;

// One packet the channel accepted. The bytes are copied out during the call, so a test can still
// read them after the chat box has reused or dropped its own buffer.
struct Sent {
  uint32_t usertype;
  int32_t channel;
  std::vector<uint8_t> data;
};
// calls counts every offer, refused ones included, while sent grows only when refuse is false.
// Comparing the two tells a retry from a delivery.
struct Channel {
  std::vector<Sent> sent;
  int32_t calls = 0;
  bool refuse = false;
};
// The static outlives a single test, so SetUp assigns a fresh Channel to drop the packets, the
// count and the refuse flag left by the test before.
Channel& channel() {
  static Channel c;
  return c;
}
int32_t recording(uint32_t usertype, int32_t ch, const void* data, int32_t length) {
  ++channel().calls;
  if (channel().refuse) return 7;  // the previous urgent packet still pending
  const auto* p = static_cast<const uint8_t*>(data);
  channel().sent.push_back(Sent{usertype, ch, std::vector<uint8_t>(p, p + length)});
  return 0;
}

std::deque<int32_t>& keys() {
  static std::deque<int32_t> k;
  return k;
}
// Takes the place of the keyboard reader: each call removes one code from the front of the queue,
// and 0 stands for no key once the queue is empty.
int32_t scripted() {
  if (keys().empty()) return 0;
  const int32_t k = keys().front();
  keys().pop_front();
  return k;
}

// The text starts after the two leading bytes and must end in a zero byte, because the cast hands
// it over as a C string.
std::string textof(const uint8_t* message) { return reinterpret_cast<const char*>(message + 2); }

constexpr int32_t kWidth = 620, kHeight = 200;

class Chat : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    channel() = Channel{};
    keys().clear();
    setkeyreader(scripted);
    NetSetLocalPlayerName("Ana");
    screen_ = GUIAllocObjects("test screen", 1);
  }
  // The key reader and the player name outlive the fixture, so both are put back here. Some tests
  // detach the box themselves, which makes this ChatBoxDetach their second one.
  void TearDown() override {
    ChatBoxDetach();
    GUILeaveScreen();
    setkeyreader(keyreader);
    NetSetLocalPlayerName(nullptr);
    FrontEndTest::TearDown();
  }
  // The box is built into the test's single object before the menu is made from it, and the
  // recording sender is in place before any frame runs.
  void create(int32_t width = kWidth) {
    ASSERT_EQ(ChatBoxCreate(&screen_[0], 10, 250, width, kHeight), 0);
    ChatBoxSetSender(recording);
    ASSERT_NE(GUICreateMenu(screen_, 1), nullptr);
  }
  // Types text, one key a frame.
  void type(const std::string& text) {
    // The cast keeps a character above 127 from becoming a negative key code where char is signed.
    for (const char c : text) keys().push_back(static_cast<uint8_t>(c));
    // One frame more than there are keys, so "hello" gets six frames and the last one finds the
    // queue empty.
    driver_.run(static_cast<int32_t>(text.size()) + 1);
  }
  void received(const std::string& text) {
    uint8_t packet[CHAT_MESSAGE] = {};
    // The copy is bounded by the room after the two leading bytes. Shorter text is ended by the
    // zeroed packet; text of CHAT_MESSAGE - 2 characters or more fills it and leaves no
    // terminator.
    std::memcpy(packet + 2, text.data(), std::min<size_t>(text.size(), CHAT_MESSAGE - 2));
    ChatBoxAddLine(packet, CHAT_MESSAGE);
  }
  GUIObject* screen_ = nullptr;
};

TEST_F(Chat, OneChatBoxAtATime) {
  create();
  EXPECT_EQ(ChatBoxExists(), 1);
  GUIObject other;
  // A second create must report 1 and leave the other object untouched, so the first box remains
  // the one that exists.
  EXPECT_EQ(ChatBoxCreate(&other, 0, 0, 300, 200), 1);
  EXPECT_EQ(other.items, nullptr) << "nothing built";
  ChatBoxDetach();
  EXPECT_EQ(ChatBoxExists(), 0);
  EXPECT_EQ(ChatBoxSend("x"), 0) << "no chat box";
}

struct NameCase {
  const char* name;
  const char* player;
  const char* prompt;
  const char* message;
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }
class ChatNames : public Chat, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ChatNames, PromptAndMessagesCarryThePlayersName) {
  const NameCase& c = GetParam();
  // Replaces the "Ana" from SetUp before the box is built, so the prompt and the queued message
  // are both checked against the case's name.
  NetSetLocalPlayerName(c.player);
  create();
  EXPECT_STREQ(ChatBoxPrompt(), c.prompt);
  EXPECT_STREQ(screen_[0].items[0].children[1].text, c.prompt);
  ASSERT_EQ(ChatBoxSend("hi there"), 1);
  const uint8_t* m = ChatBoxNextOut();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m[0], 0);
  EXPECT_EQ(m[1], 0);
  EXPECT_EQ(textof(m), c.message);
}

// The empty name is the odd case: the prompt loses its colon and is just ">", while the message
// keeps the separator and starts with ": ". The longest name has 15 characters.
INSTANTIATE_TEST_SUITE_P(Names, ChatNames,
                         ::testing::Values(NameCase{"named", "Ana", ">Ana:", "Ana: hi there"},
                                           NameCase{"emptyName", "", ">", ": hi there"},
                                           NameCase{"longestName", "Fifteen_letters", ">Fifteen_letters:",
                                                    "Fifteen_letters: hi there"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Chat, APressStartsTypingAndASecondSendsTheLine) {
  create();
  GUIObject* box = &screen_[0];
  const int32_t limits = PTRLimitStack().top;
  ChatBoxEvent(box, GUI_EV_PRESS);
  EXPECT_EQ(ChatBoxTyping(), 1);
  EXPECT_EQ(box->items[0].colour, CHAT_TYPING);
  EXPECT_EQ(PTRLimitStack().top, limits + 1);
  // The pushed limit is the box inset by 3 pixels at the left and top: from (13, 253) to 13 + 613
  // = 626 and 253 + 193 = 446.
  EXPECT_EQ(PTRLimitStack().entries[PTRLimitStack().top], (PointerLimit{13, 253, 13 + kWidth - 7, 253 + kHeight - 7}));
  type("hello");
  EXPECT_STREQ(ChatBoxInput(), "hello");
  // These two codes carry the key in the high byte with a zero low byte. From "hello", Left puts
  // the cursor before the 'o', Delete leaves "hell", Backspace takes the 'l' before the cursor,
  // and '%' changes nothing, giving "hel".
  keys().push_back(0x4B << 8);  // Left
  keys().push_back(0x53 << 8);  // Delete: the 'o'
  keys().push_back(8);          // Backspace: the first 'l'
  keys().push_back('%');        // ignored
  driver_.run(5);
  EXPECT_STREQ(ChatBoxInput(), "hel");
  ChatBoxEvent(box, GUI_EV_PRESS);
  EXPECT_EQ(ChatBoxTyping(), 0);
  EXPECT_EQ(box->items[0].colour, CHAT_IDLE);
  // Ending the typing must pop the limit that the first press pushed, or the pointer would stay
  // confined to the box.
  EXPECT_EQ(PTRLimitStack().top, limits);
  EXPECT_STREQ(ChatBoxInput(), "");
  ASSERT_EQ(ChatBoxWaiting(), 1);
  EXPECT_EQ(textof(ChatBoxNextOut()), "Ana: hel");
}

// Cancel ends typing and empties the input as a sending press does, but puts nothing in the ring.
TEST_F(Chat, EscapeDiscardsTheLine) {
  create();
  ChatBoxEvent(&screen_[0], GUI_EV_PRESS);
  type("oops");
  ChatBoxEvent(&screen_[0], GUI_EV_CANCEL);
  EXPECT_EQ(ChatBoxTyping(), 0);
  EXPECT_STREQ(ChatBoxInput(), "");
  EXPECT_EQ(ChatBoxWaiting(), 0);
}

// 45 characters in words of four: when the 39th is typed the text up to
// the last space goes out and the rest stays. Font 4 is 14 pixels a
// character, so a box this wide keeps the pixel limit out of the way.
constexpr int32_t kWide = 700;

TEST_F(Chat, TheThirtyNinthCharacterWrapsAtTheLastSpace) {
  create(kWide);
  const std::string line = "lift tilt jilt rift fill till lilt flit jilts";
  ASSERT_EQ(line.size(), 45u);
  int32_t w = 0, h = 0;
  // At 14 pixels a character, 39 characters take 546 pixels. That fits the 600 allowed here, but
  // not the 520 a box of kWidth would allow.
  ASSERT_EQ(DialogTextSize(4, line.substr(0, 39).c_str(), &w, &h), 0);
  ASSERT_LE(w, kWide - 100) << "the pixel limit stays out of this test";
  ChatBoxEvent(&screen_[0], GUI_EV_PRESS);
  // The first 38 characters end in "fli" and must not wrap. The next key, 't', is the 39th: the 34
  // characters before the last space go out, "flit" stays, and " jilts" is added to it.
  type(line.substr(0, 38));
  EXPECT_EQ(ChatBoxWaiting(), 0);
  type(line.substr(38));
  ASSERT_EQ(ChatBoxWaiting(), 1);
  EXPECT_EQ(textof(ChatBoxNextOut()), "Ana: lift tilt jilt rift fill till lilt");
  EXPECT_STREQ(ChatBoxInput(), "flit jilts");
}

TEST_F(Chat, AWrapIntoAFullRingKeepsTheWholeInput) {
  create(kWide);
  // Five messages fill the ring, so the wrap at the 39th character has nowhere to put its text.
  for (int32_t i = 0; i < 5; ++i) ASSERT_EQ(ChatBoxSend("wait"), 1);
  ChatBoxEvent(&screen_[0], GUI_EV_PRESS);
  const std::string line = "lift tilt jilt rift fill till lilt flit jilts";
  type(line);
  EXPECT_EQ(std::string(ChatBoxInput()), line.substr(0, 39)) << "nothing typed is lost; more is refused";
  EXPECT_EQ(ChatBoxWaiting(), 5);
  // Once the ring has room, Enter sends the whole input.
  ChatBoxAdvanceOut();
  // Typing is still on, so this press sends rather than starts. One slot was freed, and the input
  // takes it: 4 + 1 = 5 waiting.
  ChatBoxEvent(&screen_[0], GUI_EV_PRESS);
  EXPECT_STREQ(ChatBoxInput(), "");
  ASSERT_EQ(ChatBoxWaiting(), 5);
}

TEST_F(Chat, SixLinesAgainstARefusingChannel) {
  create();
  channel().refuse = true;
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(ChatBoxSend(("line " + std::to_string(i)).c_str()), 1);
  EXPECT_EQ(ChatBoxSend("line 5"), 0) << "five can wait";
  ChatBoxEvent(&screen_[0], GUI_EV_PRESS);
  type("kept");
  ChatBoxEvent(&screen_[0], GUI_EV_PRESS);
  EXPECT_STREQ(ChatBoxInput(), "kept") << "the line stays when it cannot be queued";
  AddProcessCallback(ChatBoxTask, 0);
  driver_.run(1);
  // Taken after the task's first frame, so the check below counts only later offers, whatever that
  // frame did.
  const int32_t offered = channel().calls;
  FrontEndDriver::advance(CHAT_SENDTICKS);
  driver_.run(3, CHAT_SENDTICKS);
  EXPECT_EQ(channel().calls, offered + 3) << "offered again every 10 ticks";
  EXPECT_EQ(ChatBoxWaiting(), 5);
  channel().refuse = false;
  FrontEndDriver::advance(CHAT_SENDTICKS);
  // Six frames for five messages: one leaves per interval, and the extra frame must send nothing
  // more. "kept" was never queued, so it is not among them.
  driver_.run(6, CHAT_SENDTICKS);
  ASSERT_EQ(channel().sent.size(), 5u);
  // The ring is first in, first out, and the refusals must neither reorder nor repeat a line.
  for (int32_t i = 0; i < 5; ++i) {
    const Sent& s = channel().sent[static_cast<size_t>(i)];
    EXPECT_EQ(s.usertype, 11u);
    EXPECT_EQ(s.channel, 0);
    ASSERT_EQ(s.data.size(), 60u);
    EXPECT_EQ(s.data[0], 0);
    EXPECT_EQ(textof(s.data.data()), "Ana: line " + std::to_string(i));
  }
  EXPECT_EQ(ChatBoxWaiting(), 0);
  EXPECT_EQ(ChatBoxNextOut(), nullptr);
}

TEST_F(Chat, TheTaskEndsWithTheChatBox) {
  create();
  AddProcessCallback(ChatBoxTask, 0);
  driver_.run(1);
  ChatBoxDetach();
  // Makes the task due again, so the frame after the detach would run it if it were still listed.
  FrontEndDriver::advance(CHAT_SENDTICKS);
  driver_.run(1);
  const GUILayer* layer = GUIGetLayer(GUICurrentLayer());
  for (int32_t i = 0; i < GUI_TASKS; ++i) EXPECT_NE(layer->tasks.fn[i], ChatBoxTask);
}

TEST_F(Chat, AReceivedLineIsCutToFiftyFiveAndNeverReadPastThePacket) {
  create();
  received(std::string(70, 'x'));
  EXPECT_EQ(std::string(ChatBoxHistoryLine(0)), std::string(55, 'x'));
  // A packet with no terminator at all.
  uint8_t full[CHAT_MESSAGE];
  // The two leading bytes are filled as well; the text still starts at the third byte and is cut
  // at 55 characters.
  std::memset(full, 'y', sizeof full);
  ChatBoxAddLine(full, CHAT_MESSAGE);
  EXPECT_EQ(std::string(ChatBoxHistoryLine(1)), std::string(55, 'y'));
  // A short packet inside a larger buffer: the text ends at its length.
  uint8_t buffer[40];
  std::memset(buffer, 'z', sizeof buffer);
  // A length of 10 less the two leading bytes leaves 8 characters. The buffer goes on with more
  // 'z', so reading beyond the length would show up as a longer line.
  ChatBoxAddLine(buffer, 10);
  EXPECT_STREQ(ChatBoxHistoryLine(2), "zzzzzzzz");
  EXPECT_EQ(ChatBoxNewest(), 2);
}

TEST_F(Chat, TwentyFiveLinesKeepTheNewestTwentyAndTheBarFollows) {
  create();
  // The number of lines the box can show: (200 - 14) / 15 is 12 in integer division, less one
  // gives 11. The first line shown at the end is then 20 - 11 = 9.
  const int32_t shown = (kHeight - 14) / 15 - 1;
  for (int32_t i = 0; i < 25; ++i) received("line " + std::to_string(i));
  EXPECT_EQ(ChatBoxNewest(), 19);
  EXPECT_STREQ(ChatBoxHistoryLine(0), "line 5");
  EXPECT_STREQ(ChatBoxHistoryLine(19), "line 24");
  GUIObject* bar = ChatBoxScrollBar();
  EXPECT_EQ(SliderTotal(bar), 20);
  EXPECT_EQ(SliderValue(bar), 20 - shown) << "the end is shown";
  EXPECT_EQ(ChatBoxFirstShown(), 20 - shown);
}

TEST_F(Chat, FewLinesLeaveTheBarAlone) {
  create();
  const int32_t shown = (kHeight - 14) / 15 - 1;
  for (int32_t i = 0; i < shown; ++i) received("line");
  EXPECT_EQ(SliderTotal(ChatBoxScrollBar()), shown);
  EXPECT_EQ(ChatBoxFirstShown(), 0);
  // The twelfth line is the first that does not fit, so the view moves down by exactly one.
  received("one more");
  EXPECT_EQ(SliderTotal(ChatBoxScrollBar()), shown + 1);
  EXPECT_EQ(ChatBoxFirstShown(), 1);
}

}  // namespace

namespace {

// A line of wide letters meets the pixel limit before the capacity: it
// wraps there, and a character that still does not fit is refused.
TEST_F(Chat, WideLettersWrapAtThePixelLimit) {
  create();
  ChatBoxEvent(&screen_[0], GUI_EV_PRESS);
  type("WWWW MMMM WWWW MMMM WWWW MMMM WWWW MMMM");
  ASSERT_EQ(ChatBoxWaiting(), 1);
  // sent starts with the five characters "Ana: ", which the checks below strip. The space at the
  // wrap is in neither part, so it is put back before the two are compared with what was typed.
  const std::string sent = textof(ChatBoxNextOut());
  const std::string input = ChatBoxInput();
  EXPECT_EQ(sent.rfind("Ana: WWWW MMMM", 0), 0u);
  EXPECT_LT(sent.size() - 5, 39u) << "sent before the capacity";
  int32_t w = 0, h = 0;
  ASSERT_EQ(DialogTextSize(4, input.c_str(), &w, &h), 0);
  EXPECT_LE(w, kWidth - 100);
  // Nothing typed is lost: what went out and what stays make the line.
  EXPECT_EQ(sent.substr(5) + " " + input, std::string("WWWW MMMM WWWW MMMM WWWW MMMM WWWW MMMM").substr(0, sent.size() - 5 + 1 + input.size()));
}

}  // namespace
