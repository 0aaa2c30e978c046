/*
 * Feeds the keyboard code made-up window messages and checks the key codes, ring entries, key
 * states and handler calls that come out. A press goes in through keymessage and waits in a ring.
 * In raw mode it becomes a key code only when it is read, so modifiers must still be held at the
 * read and Caps Lock takes effect there too. Ring, flags and handler slots are shared global
 * state, which is why the fixture resets them around each test.
 */
#include "cmn/keyboard.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/window.h"

namespace {

constexpr uint8_t kLShift = 0x2A, kRShift = 0x36, kCtrl = 0x1D, kAlt = 0x38, kCaps = 0x3A;

// The virtual key is derived from the same scan code and extended flag as the lparam, so both
// message fields agree. With no matching release the key stays held, and a held modifier changes
// every later read.
void press(uint8_t scan, bool ext = false) {
  keymessage(plat::wm::keydown, plat::vk_from_scan(scan, ext, false), plat::key_lparam(scan, ext, true));
}
void release(uint8_t scan, bool ext = false) {
  keymessage(plat::wm::keyup, plat::vk_from_scan(scan, ext, false), plat::key_lparam(scan, ext, false));
}

class Keyboard : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset comes first so that nothing pressed or bound by an earlier test survives into the
    // fresh setup.
    resetkeyboard();
    initkeyboard();
    setkeyreader(keyreader);
  }
  void TearDown() override { resetkeyboard(); }
  // The key code of one press of `scan` with `mods` held; the modifiers'
  // own entries give no key and are dropped by the reader.
  int32_t code_of(std::vector<uint8_t> mods, uint8_t scan, bool ext = false) {
    for (uint8_t m : mods) press(m);
    press(scan, ext);
    release(scan, ext);
    // The read must come before the modifiers are released: with Shift already up, scan 0x1E would
    // give 0x61 instead of 0x41.
    int32_t k = readkeycode();
    for (uint8_t m : mods) release(m);
    return k;
  }
};

TEST_F(Keyboard, TranslationTablesGiveTheKeyCodes) {
  struct Case {
    std::vector<uint8_t> mods;
    uint8_t scan;
    bool ext;
    int32_t code;
  };
  const Case cases[] = {
      // Letters: plain, shift, ctrl, alt; Ctrl+M is not Enter.
      {{}, 0x1E, false, 0x61},
      {{kLShift}, 0x1E, false, 0x41},
      {{kRShift}, 0x2C, false, 0x5A},
      {{kCtrl}, 0x1E, false, 0x01},
      {{kAlt}, 0x1E, false, 0x1E00},
      {{kCtrl, kAlt}, 0x1E, false, 0x1E00},  // the alt table wins
      {{kCtrl}, 0x32, false, 0x3200},
      {{kAlt}, 0x10, false, 0x1000},
      // Digits and symbols.
      {{}, 0x02, false, 0x31},
      {{kLShift}, 0x03, false, 0x40},
      {{kCtrl}, 0x07, false, 0x1E},
      {{kCtrl}, 0x0D, false, 0x3300},
      {{kCtrl}, 0x0E, false, 0x7F},
      {{}, 0x01, false, 0x1B},
      {{}, 0x1C, false, 0x0D},
      {{}, 0x39, false, 0x20},
      {{kLShift}, 0x28, false, 0x22},
      {{kLShift}, 0x0F, false, 0x8F00},  // Shift+Tab
      // Function keys.
      {{}, 0x3B, false, 0x3B00},
      {{}, 0x44, false, 0x4400},
      {{kLShift}, 0x3B, false, 0x5400},
      {{kCtrl}, 0x3B, false, 0x5E00},
      {{kAlt}, 0x3B, false, 0x7800},
      {{kAlt}, 0x44, false, 0x8100},
      {{}, 0x57, false, 0x8700},
      {{kLShift}, 0x57, false, 0x8900},
      {{kCtrl}, 0x58, false, 0x8C00},
      {{kAlt}, 0x58, false, 0x8E00},
      // Keypad, and the arrows: the extended flag makes no difference.
      {{}, 0x47, false, 0x4700},
      {{}, 0x4C, false, 0x4C00},
      {{}, 0x4A, false, 0x2D},
      {{}, 0x4E, false, 0x2B},
      {{}, 0x37, false, 0x2A},
      {{}, 0x48, true, 0x4800},
      {{}, 0x48, false, 0x4800},
      {{kLShift}, 0x53, false, 0x5300},
  };
  // Each call reads one key, so a case that left an extra key in the ring would show up as a wrong
  // code in the next case.
  for (const Case& c : cases) {
    EXPECT_EQ(code_of(c.mods, c.scan, c.ext), c.code) << "scan " << std::hex << int(c.scan);
  }
}

TEST_F(Keyboard, KeysWithoutEntriesAreDroppedByTheReader) {
  // None of these may leave a readable key behind; otherwise the keypad read below would return
  // that key first.
  for (uint8_t s : {0x1D, 0x2A, 0x36, 0x38, 0x45, 0x46, 0x54, 0x56, 0x59, 0x5A}) {
    press(s);
    release(s);
  }
  press(0x37);  // Shift+KP* also gives nothing
  // An entry holds the key code in its low 16 bits and the scan code above them, here 0x0037002A.
  EXPECT_EQ(readkeyentry(), 0x2A + 0x37 * 65536);
  press(kLShift);
  press(0x37);
  EXPECT_EQ(readkeyentry(), 0);
  release(kLShift);
}

TEST_F(Keyboard, CapsLockTogglesWhenReadNotWhenPressed) {
  press(kCaps);
  release(kCaps);
  // The Caps entry is waiting in the ring but has not been read, so the flag is still clear.
  EXPECT_EQ(capsflag.load(), 0);
  press(0x1E);
  EXPECT_EQ(readkeycode(), 0x41);  // Caps entry read first: flag toggled, then 'A'
  EXPECT_EQ(capsflag.load(), 1);
  // Shift does not undo Caps Lock: with both active the letter is still upper case.
  EXPECT_EQ(code_of({kLShift}, 0x1E), 0x41);
  EXPECT_EQ(code_of({}, 0x02), 0x31) << "caps leaves digits alone";
  press(kCaps);
  press(0x1E);
  EXPECT_EQ(readkeycode(), 0x61);
  EXPECT_EQ(capsflag.load(), 0);
}

TEST_F(Keyboard, RingKeepsTheNewestEntriesWhenFull) {
  // 40 presses without reading leave the last 31 in a ring of 32.
  static constexpr uint8_t kLetters[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19,
                                         0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x2C,
                                         0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32, 0x02, 0x03, 0x04, 0x05,
                                         0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x1A, 0x1B};
  // The offset 9 used below is 40 presses less the 31 that are kept, so the table length must stay
  // 40.
  static_assert(sizeof(kLetters) == 40);
  for (uint8_t s : kLetters) {
    press(s);
    release(s);
  }
  std::vector<int32_t> got;
  while (int32_t k = readkeycode()) got.push_back(k);
  ASSERT_EQ(got.size(), 31u);
  for (size_t i = 0; i < got.size(); ++i) {
    // The nine oldest presses were overwritten, so got[0] belongs to kLetters[9], the tenth key
    // pressed.
    EXPECT_EQ(got[i], scantokey(kLetters[9 + i])) << i;
  }
}

TEST_F(Keyboard, QueueSizeIsClampedAndEmptiesTheRing) {
  press(0x1E);
  setkeyqueuesize(100);
  // Changing the size throws away the pending 'a'.
  EXPECT_EQ(readkeycode(), 0);
  setkeyqueuesize(3);
  // Three places hold two entries, as one stays free. Of q, w, e and r only the last two remain.
  for (uint8_t s : {0x10, 0x11, 0x12, 0x13}) press(s);
  EXPECT_EQ(readkeycode(), 'e');
  EXPECT_EQ(readkeycode(), 'r');
  EXPECT_EQ(readkeycode(), 0);
  setkeyqueuesize(0);  // a ring of one place holds nothing
  press(0x10);
  EXPECT_EQ(readkeycode(), 0);
}

TEST_F(Keyboard, PeekLeavesTheKeyAndDropsEmptyEntries) {
  press(kLShift);
  release(kLShift);
  press(0x1E);
  // The Shift entry at the front gives no key, so the peek passes over it and reports the 'a'
  // behind it. The next peek and the read still find that same key.
  EXPECT_EQ(peekkeyentry(), 0x61 + 0x1E * 65536);
  EXPECT_EQ(peekkeycode(), 0x61);
  EXPECT_EQ(readkeycode(), 0x61);
  EXPECT_EQ(peekkeycode(), 0);
}

TEST_F(Keyboard, KeyStateFollowsDownAndUpAndRepeatCountsPushEntries) {
  press(0x1E);
  EXPECT_EQ(keydown(0x1E), 1);
  release(0x1E);
  EXPECT_EQ(keydown(0x1E), 0);
  // Drops the entry left by the press above, so the reads below count the repeats alone.
  flushkeys();
  // The last argument is the repeat count: one message with count 3 puts three entries in the
  // ring.
  keymessage(plat::wm::keydown, 'B', plat::key_lparam(0x30, false, true, 3));
  EXPECT_EQ(readkeycode(), 'b');
  EXPECT_EQ(readkeycode(), 'b');
  EXPECT_EQ(readkeycode(), 'b');
  EXPECT_EQ(readkeycode(), 0);
  // Indexes outside 0 to 127 report a key that is up.
  EXPECT_EQ(keydown(-1), 0);
  EXPECT_EQ(keydown(128), 0);
}

TEST_F(Keyboard, OutsideRawModeVirtualKeysAreTranslatedOnKeyDown) {
  rawkeysoff();
  struct Case {
    uint32_t vk;
    uint16_t code;
  };
  const Case cases[] = {{0x21, 0x4900}, {0x25, 0x4B00}, {0x2D, 0x5200}, {0x60, 0x5200},
                        {0x61, 0x005A}, {0x65, 0x4C00}, {0x69, 0x0045}, {0x70, 0x3B00},
                        {0x79, 0x4400}, {0x7A, 0x8700}, {0x7B, 0x8800}, {'A', 0}};
  for (const Case& c : cases) EXPECT_EQ(virtualkeycode(c.vk), c.code) << c.vk;
  // A key the table does not give is left to the system (a character message).
  EXPECT_EQ(keymessage(plat::wm::keydown, 'A', plat::key_lparam(0x1E, false, true)), 0);
  // A result of 1 means the message was used. The arrow goes into the ring already translated,
  // ahead of the character that follows it.
  EXPECT_EQ(keymessage(plat::wm::keydown, 0x25, plat::key_lparam(0x4B, true, true)), 1);
  EXPECT_EQ(keymessage(plat::wm::character, 'a', plat::key_lparam(0x1E, false, true)), 1);
  EXPECT_EQ(readkeyentry(), 0x4B00 + 0x4B * 65536);
  EXPECT_EQ(readkeycode(), 'a');
}

TEST_F(Keyboard, KeyIndexFindsTheScanCodeOfAKeyCode) {
  // The lookup runs from code back to key, so 'a', 'A' and Alt+A all lead to scan 0x1E. A code no
  // key gives yields 0.
  EXPECT_EQ(keyindex('a'), 0x1E);
  EXPECT_EQ(keyindex('A'), 0x1E);
  EXPECT_EQ(keyindex(0x3B00), 0x3B);
  EXPECT_EQ(keyindex(0x5400), 0x3B);  // Shift+F1
  EXPECT_EQ(keyindex(0x8700), 0x57);
  EXPECT_EQ(keyindex(0x8F00), 0x0F);  // Shift+Tab
  EXPECT_EQ(keyindex(0x1E00), 0x1E);  // Alt+A
  EXPECT_EQ(keyindex(0x4800), 0x48);
  EXPECT_EQ(keyindex(0), 0);
  EXPECT_EQ(keyindex(0x7F00), 0x42);  // Alt+F8
  EXPECT_EQ(keyindex(0x8000), 0x43);  // Alt+F9
  EXPECT_EQ(keyindex(0xFE), 0);
}

int g_bound_runs = 0;
int32_t g_inner_key = -1;
// Handlers take no arguments, so what happened is passed back through the globals. The starting
// value -1 differs from 0, which a read of an empty ring would give.
void bound_handler() {
  ++g_bound_runs;
  g_inner_key = readkey();  // read inside the handler: comes back unbound
}
void other_handler() {}

TEST_F(Keyboard, BoundKeyRunsItsHandlerOnceAndIsNotReturned) {
  g_bound_runs = 0;
  EXPECT_EQ(setkeyhandler(16, bound_handler), 1);
  press(kCtrl);
  press(0x19);  // Ctrl+P
  press(0x19);  // again: read inside the handler
  release(0x19);
  // The first Ctrl+P starts the handler, whose own read takes the second one and gets 16 back.
  // Bindings do not apply inside a handler, so it is not entered again, and the outer read returns
  // 0.
  EXPECT_EQ(readkey(), 0);
  EXPECT_EQ(g_bound_runs, 1);
  EXPECT_EQ(g_inner_key, 16);
  EXPECT_EQ(readkey(), 0);
  EXPECT_EQ(g_bound_runs, 1) << "empty ring runs nothing";
  release(kCtrl);
  // Unbinding keeps the slot; the key is returned again.
  clearkeyhandler(16);
  press(kCtrl);
  press(0x19);
  EXPECT_EQ(readkey(), 16);
  release(kCtrl);
  // Slots belong to functions, not keys: binding the same function to another key gives slot 1
  // again.
  EXPECT_EQ(setkeyhandler(0x3B00, bound_handler), 1) << "same function, same slot";
  press(0x3B);
  EXPECT_EQ(readkey(), 0);
  EXPECT_EQ(g_bound_runs, 2);
}

TEST_F(Keyboard, SixtyFourSlotsThenBindingIsRefused) {
  // Distinct functions: fill all 64 slots with lambdas of distinct identity.
  static int hits[65];
  using F = void (*)();
  // Each lambda changes a different element, so the 65 functions differ in their code as well as
  // their type and keep separate addresses.
  static const F fns[] = {
#define H(n) [] { ++hits[n]; }
#define H8(b) H(b), H(b + 1), H(b + 2), H(b + 3), H(b + 4), H(b + 5), H(b + 6), H(b + 7)
      H8(0), H8(8), H8(16), H8(24), H8(32), H8(40), H8(48), H8(56), H(64)
#undef H8
#undef H
  };
  // Binding one key again and again still uses a new slot each time, because each function is new.
  // The result is the slot number from 1, and 0 means refused.
  for (int i = 0; i < 64; ++i) EXPECT_EQ(setkeyhandler(0x3B00, fns[i]), i + 1);
  EXPECT_EQ(setkeyhandler('q', fns[64]), 0);
  press(0x10);
  EXPECT_EQ(readkey(), 'q') << "refused binding bound nothing";
  // Codes that cannot be bound still take a slot.
  resetkeybindings();
  EXPECT_EQ(setkeyhandler(0xFF00, other_handler), 1);
  EXPECT_EQ(setkeyhandler(0x00C8, fns[0]), 2);
}

TEST_F(Keyboard, DefaultBindingsSwallowCtrlPAndCtrlX) {
  static int p = 0, x = 0;
  setappkeyhandlers([] { ++p; }, [] { ++x; });
  defaultkeybindings();
  press(kCtrl);
  press(0x19);
  press(0x2D);
  press(0x1F);  // Ctrl+S passes
  // Scan codes are translated when read, with the modifiers held then.
  EXPECT_EQ(readkey(), 0);
  // A swallowed key reads as 0, just like an empty ring, so a 0 does not prove that no keys are
  // waiting.
  EXPECT_EQ(readkey(), 0);
  EXPECT_EQ(readkey(), 0x13);
  release(kCtrl);
  EXPECT_EQ(p, 1);
  EXPECT_EQ(x, 1);
  setappkeyhandlers(nullptr, nullptr);
}

TEST_F(Keyboard, CtrlEscEndsTheProgramWhileTheSwitchIsSet) {
  ctrlescquit = 0;
  EXPECT_EQ(code_of({kCtrl}, 0x01), 0x1B);
  ctrlescquit = 1;
  // The body runs in a child process. If the read returned instead of ending the program, the exit
  // code would be 3 and the check would fail.
  EXPECT_EXIT(
      {
        press(kCtrl);
        press(0x01);
        readkeycode();
        std::exit(3);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(Keyboard, Pc98ScanCodesAreTranslatedWhenTheTableIsSet) {
  EXPECT_EQ(keyboardtype(), 0);
  setscantranslation(true);
  EXPECT_EQ(keyboardtype(), 1);
  // Raw 0x1D is A on that keyboard; key-up clears the translated state byte.
  keymessage(plat::wm::keydown, 0, plat::key_lparam(0x1D, false, true));
  // Key state is kept under the translated scan code: raw 0x1D is found at 0x1E.
  EXPECT_EQ(keydown(0x1E), 1);
  keymessage(plat::wm::keyup, 0, plat::key_lparam(0x1D, false, false));
  EXPECT_EQ(keydown(0x1E), 0);
  EXPECT_EQ(readkeycode(), 'a');
  setscantranslation(false);
}

TEST_F(Keyboard, LockKeysReachTheWantedState) {
  EXPECT_EQ(numlockon(), 0);  // changed
  EXPECT_EQ(numlockon(), 1);  // already on
  EXPECT_TRUE(plat::lock_key_state(1));
  // Both calls to numlockoff give 0, so its result does not tell whether the lock changed; the
  // platform state is asked instead.
  EXPECT_EQ(numlockoff(), 0);
  EXPECT_EQ(numlockoff(), 0);
  EXPECT_FALSE(plat::lock_key_state(1));
  EXPECT_EQ(setlockkey(0, 1), 0);
  EXPECT_EQ(setlockkey(0, 0), 0);
}

}  // namespace
