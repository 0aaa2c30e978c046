/*
 * Turns window key messages into a table of held keys and a ring of key entries, which become key
 * codes when they are read. keymessage queues a bare scan code in raw mode and a finished code
 * otherwise. Readers go through takekey, which hands bare scan codes to scantokey, so Shift, Ctrl,
 * Alt and Caps Lock count as they stand at the read, not at the press. keyreader sits on top and
 * runs the handler bound to a key instead of returning it.
 */
#include "cmn/keyboard.h"

#include <cstdlib>
#include <mutex>

#include "platform/window.h"

KeyStateTable keystatetable{};
std::atomic<int32_t> rawkeymode{0};
std::atomic<int32_t> capsflag{0};
std::atomic<int32_t> ctrlescquit{1};

namespace {

// ---- Translation tables --------------------------------------------------------
//
// A table byte below 0x80 is the key code itself (a character); 0x80..0x8F
// stands for byte x 256 (0x8000..0x8F00: F11, F12, their shifted forms and
// Shift+Tab); 0x90 and above for (byte - 0x80) x 256; 0 gives no key.

enum Table { kPlain, kShift, kCaps, kCtrl, kAlt };
using Tables = std::array<std::array<uint8_t, keytablesize>, 5>;

// Encodes a key code into a table byte.
constexpr uint8_t enc(uint16_t code) {
  if (code < 0x80) return static_cast<uint8_t>(code);
  // Only high bytes 0x10 to 0x8F come back intact from decode: 0x3B00 becomes 0xBB and returns as
  // 0x3B00, but 0x0100 would become 0x81 and return as 0x8100.
  uint8_t high = static_cast<uint8_t>(code >> 8);
  return high >= 0x80 ? high : static_cast<uint8_t>(high + 0x80);
}

struct Row {
  uint8_t scan;
  uint16_t code[5];
};

constexpr Row kRows[] = {
    {0x01, {0x1B, 0x1B, 0x1B, 0x1B, 0x1B}},
    {0x02, {0x31, 0x21, 0x31, 0x21, 0x21}},
    {0x03, {0x32, 0x40, 0x32, 0x00, 0x40}},
    {0x04, {0x33, 0x23, 0x33, 0x23, 0x23}},
    {0x05, {0x34, 0x24, 0x34, 0x24, 0x24}},
    {0x06, {0x35, 0x25, 0x35, 0x25, 0x25}},
    {0x07, {0x36, 0x5E, 0x36, 0x1E, 0x5E}},
    {0x08, {0x37, 0x26, 0x37, 0x26, 0x26}},
    {0x09, {0x38, 0x2A, 0x38, 0x2A, 0x2A}},
    {0x0A, {0x39, 0x28, 0x39, 0x28, 0x28}},
    {0x0B, {0x30, 0x29, 0x30, 0x29, 0x29}},
    {0x0C, {0x2D, 0x5F, 0x2D, 0x1F, 0x5F}},
    {0x0D, {0x3D, 0x2B, 0x3D, 0x3300, 0x2B}},
    {0x0E, {0x08, 0x08, 0x08, 0x7F, 0x08}},
    {0x0F, {0x09, 0x8F00, 0x8F00, 0x09, 0x8F00}},
    {0x1A, {0x5B, 0x7B, 0x5B, 0x1B, 0x7B}},
    {0x1B, {0x5D, 0x7D, 0x5D, 0x1D, 0x7D}},
    {0x1C, {0x0D, 0x0D, 0x0D, 0x0D, 0x0D}},
    {0x27, {0x3B, 0x3A, 0x3B, 0x3B, 0x3A}},
    {0x28, {0x27, 0x22, 0x27, 0x2C, 0x22}},
    {0x29, {0x60, 0x7E, 0x60, 0x60, 0x7E}},
    {0x2B, {0x5C, 0x7C, 0x5C, 0x1C, 0x7C}},
    {0x33, {0x2C, 0x3C, 0x2C, 0x3C, 0x3C}},
    {0x34, {0x2E, 0x3E, 0x2E, 0x3E, 0x3E}},
    {0x35, {0x2F, 0x3F, 0x2F, 0x3F, 0x3F}},
    {0x37, {0x2A, 0x00, 0x00, 0x00, 0x00}},
    {0x39, {0x20, 0x20, 0x20, 0x20, 0x20}},
    {0x47, {0x4700, 0x4700, 0x4700, 0x4700, 0x4700}},
    {0x48, {0x4800, 0x4800, 0x4800, 0x4800, 0x4800}},
    {0x49, {0x4900, 0x4900, 0x4900, 0x4900, 0x4900}},
    {0x4A, {0x2D, 0x2D, 0x2D, 0x2D, 0x2D}},
    {0x4B, {0x4B00, 0x4B00, 0x4B00, 0x4B00, 0x4B00}},
    {0x4C, {0x4C00, 0x4C00, 0x4C00, 0x4C00, 0x4C00}},
    {0x4D, {0x4D00, 0x4D00, 0x4D00, 0x4D00, 0x4D00}},
    {0x4E, {0x2B, 0x2B, 0x2B, 0x2B, 0x2B}},
    {0x4F, {0x4F00, 0x4F00, 0x4F00, 0x4F00, 0x4F00}},
    {0x50, {0x5000, 0x5000, 0x5000, 0x5000, 0x5000}},
    {0x51, {0x5100, 0x5100, 0x5100, 0x5100, 0x5100}},
    {0x52, {0x5200, 0x5200, 0x5200, 0x5200, 0x5200}},
    {0x53, {0x5300, 0x5300, 0x5300, 0x5300, 0x5300}},
    {0x57, {0x8700, 0x8900, 0x8900, 0x8B00, 0x8D00}},
    {0x58, {0x8800, 0x8A00, 0x8A00, 0x8C00, 0x8E00}},
};

// Letters in scan-code order with their characters.
constexpr struct {
  uint8_t first, last;
  const char* letters;
} kLetterRuns[] = {{0x10, 0x19, "qwertyuiop"}, {0x1E, 0x26, "asdfghjkl"}, {0x2C, 0x32, "zxcvbnm"}};

constexpr Tables build_tables() {
  Tables t{};
  for (const auto& run : kLetterRuns) {
    for (uint8_t s = run.first; s <= run.last; ++s) {
      uint8_t lower = static_cast<uint8_t>(run.letters[s - run.first]);
      uint8_t upper = static_cast<uint8_t>(lower - 0x20);
      t[kPlain][s] = lower;
      t[kShift][s] = upper;
      t[kCaps][s] = upper;
      t[kCtrl][s] = static_cast<uint8_t>(lower - 0x60);
      t[kAlt][s] = enc(static_cast<uint16_t>(s << 8));
    }
  }
  t[kCtrl][0x32] = enc(0x3200);  // Ctrl+M is not a carriage return
  // F1 to F10: F1 (0x3B) gives 0x3B00, 0x5400 with Shift, 0x5E00 with Ctrl and 0x7800 with Alt.
  // F10 with Alt reaches 0x8100, which enc keeps as 0x81.
  for (uint8_t s = 0x3B; s <= 0x44; ++s) {
    t[kPlain][s] = enc(static_cast<uint16_t>(s << 8));
    t[kShift][s] = enc(static_cast<uint16_t>((0x54 + s - 0x3B) << 8));
    t[kCaps][s] = t[kShift][s];
    t[kCtrl][s] = enc(static_cast<uint16_t>((0x5E + s - 0x3B) << 8));
    t[kAlt][s] = enc(static_cast<uint16_t>((0x78 + s - 0x3B) << 8));
  }
  // Written last, so a row would override what the loops stored for the same scan code; scan codes
  // set by neither keep 0 and give no key.
  for (const Row& r : kRows) {
    for (int k = 0; k < 5; ++k) t[k][r.scan] = enc(r.code[k]);
  }
  return t;
}

constexpr Tables kTables = build_tables();

static_assert(enc(0x3B00) == 0xBB && enc(0x8700) == 0x87 && enc(0x8100) == 0x81 && enc(0x7800) == 0xF8);
static_assert(kTables[kPlain][0x1E] == 'a' && kTables[kAlt][0x1E] == 0x9E && kTables[kCtrl][0x1E] == 1);

constexpr int32_t decode(uint8_t b) {
  if (b < 0x80) return b;
  if (b < 0x90) return static_cast<int32_t>(b) << 8;
  return static_cast<int32_t>(b - 0x80) << 8;
}

// ---- PC-9800 scan-code translation -----------------------------------------------

constexpr std::array<uint8_t, 128> kPc98 = {
    0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x00, 0x2B, 0x0E, 0x0F,
    0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x29, 0x1A, 0x1C, 0x1E, 0x1F, 0x20,
    0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x1B, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32,
    0x33, 0x34, 0x35, 0x00, 0x39, 0x00, 0x51, 0x49, 0x52, 0x53, 0x48, 0x4B, 0x4D, 0x50, 0x47, 0x4F,
    0x4A, 0x46, 0x47, 0x48, 0x49, 0x37, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x51, 0x00, 0x52, 0x00,
    0x53, 0x00, 0x57, 0x58, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x00, 0x00, 0x00, 0x00,
    0x2A, 0x3A, 0x00, 0x38, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
};

std::atomic<const uint8_t*> g_scantable{nullptr};

// ---- Key ring ---------------------------------------------------------------------

struct KeyRing {
  std::mutex mu;
  std::array<uint32_t, 32> entries{};
  // The part of entries in use, 1 to 32. Because head == tail means empty, the ring holds at most
  // size - 1 entries, 31 by default.
  int32_t size = 32;
  int32_t head = 0;  // next entry to read
  int32_t tail = 0;  // next free place
};

KeyRing g_ring;

// Decodes one entry into its key code (0 = none).
int32_t entrykey(uint32_t entry) {
  int32_t code = static_cast<int32_t>(entry >> 16);
  if (code != 0) return code;
  return scantokey(static_cast<int32_t>((entry >> 8) & 0x7F));
}

// Takes entries from the head until one gives a key; `keep` leaves that
// entry at the head.
int32_t takekey(bool keep) {
  // Held while scantokey runs, so nothing it calls may use the queue: this mutex is not recursive.
  std::lock_guard lock(g_ring.mu);
  int32_t key = 0;
  int32_t scan = 0;
  while (g_ring.head != g_ring.tail && key == 0) {
    uint32_t e = g_ring.entries[g_ring.head];
    key = entrykey(e);
    scan = static_cast<int32_t>((e >> 8) & 0x7F);
    // Entries that give no key are removed even when peeking, so a queued Caps Lock press flips
    // capsflag only once.
    if (key != 0 && keep) break;
    g_ring.head = (g_ring.head + 1) % g_ring.size;
  }
  if (key == 0) return 0;
  // The key code fills the low 16 bits and the scan code sits above: a plain A (scan 0x1E) gives
  // 0x1E0061.
  return (key & 0xFFFF) + scan * 65536;
}

// ---- Bindings ----------------------------------------------------------------------

struct Bindings {
  // chars is indexed by character, codes by a key code's high byte. Both hold a slot index plus
  // one, so 0 means unbound and several keys can share a handler.
  std::array<uint8_t, 128> chars{};
  std::array<uint8_t, 133> codes{};
  std::array<KeyHandler, 64> slots{};
  // 1 at rest; keyreader lowers it while it runs, so reaching 0 marks the outermost call.
  int32_t nesting = 1;
};

Bindings g_bind;
KeyHandler g_app16 = nullptr;
KeyHandler g_app24 = nullptr;
std::atomic<KeyReader> g_reader{nullptr};

}  // namespace

const std::array<std::array<uint8_t, keytablesize>, 5>& keytables() { return kTables; }

void clearkeystate() {
  for (auto& b : keystatetable) b.store(0, std::memory_order_relaxed);
}

void initkeyboard() {
  rawkeymode.store(1);
  clearkeystate();
}

void rawkeysoff() { rawkeymode.store(0); }

// Resizing also empties the queue, since the old head and tail could lie past the new size.
void setkeyqueuesize(int32_t n) {
  if (n < 1) n = 1;
  if (n > 32) n = 32;
  std::lock_guard lock(g_ring.mu);
  g_ring.size = n;
  g_ring.head = 0;
  g_ring.tail = 0;
}

int32_t keydown(int32_t scan) {
  if (scan < 0 || scan > 127) return 0;
  return keystatetable[scan].load(std::memory_order_relaxed);
}

void pushkeyentry(uint8_t extended, uint8_t scan, uint16_t code) {
  std::lock_guard lock(g_ring.mu);
  // The extended flag takes bits 0 to 7, the scan code 8 to 15 and the key code 16 to 31; entrykey
  // and takekey rely on this layout.
  uint32_t e = extended | (static_cast<uint32_t>(scan) << 8) | (static_cast<uint32_t>(code) << 16);
  g_ring.entries[g_ring.tail] = e;
  g_ring.tail = (g_ring.tail + 1) % g_ring.size;
  // A full ring drops its oldest entry.
  if (g_ring.tail == g_ring.head) g_ring.head = (g_ring.head + 1) % g_ring.size;
}

// Gives the code to queue at key-down outside raw mode, or 0 for none. Numpad 1 to 9 give fixed
// capital letters, except 5; numpad 7 (0x67) gives 0x51, a Q.
uint16_t virtualkeycode(uint32_t vk) {
  switch (vk) {
    case 0x21: return 0x4900;
    case 0x22: return 0x5100;
    case 0x23: return 0x4F00;
    case 0x24: return 0x4700;
    case 0x25: return 0x4B00;
    case 0x26: return 0x4800;
    case 0x27: return 0x4D00;
    case 0x28: return 0x5000;
    case 0x2D: return 0x5200;
    case 0x60: return 0x5200;
    case 0x2E: return 0x5300;
    case 0x61: return 0x005A;
    case 0x62: return 0x0058;
    case 0x63: return 0x0047;
    case 0x64: return 0x0041;
    case 0x65: return 0x4C00;
    case 0x66: return 0x0044;
    case 0x67: return 0x0051;
    case 0x68: return 0x0057;
    case 0x69: return 0x0045;
    case 0x7A: return 0x8700;
    case 0x7B: return 0x8800;
    default: break;
  }
  if (vk >= 0x70 && vk <= 0x79) return static_cast<uint16_t>((0x3B + vk - 0x70) << 8);
  return 0;
}

namespace {

uint8_t messagescan(uint32_t lparam, bool translate) {
  uint8_t raw = static_cast<uint8_t>((lparam >> 16) & 0x7F);
  const uint8_t* t = g_scantable.load();
  return (translate && t) ? t[raw] : raw;
}

}  // namespace

// Returns 1 when the message was taken as key input and 0 otherwise; a key-up returns 0 even
// though it updates the state table.
int32_t keymessage(uint32_t message, uint32_t wparam, uint32_t lparam) {
  uint8_t ext = static_cast<uint8_t>((lparam >> 24) & 1);
  switch (message) {
    case plat::wm::keydown:
    case plat::wm::syskeydown: {
      uint8_t scan = messagescan(lparam, true);
      keystatetable[scan].store(1, std::memory_order_relaxed);
      // The low word is the repeat count. The cap equals the ring's largest size, beyond which
      // repeats would only push each other out.
      int32_t count = static_cast<int32_t>(lparam & 0xFFFF);
      if (count > 32) count = 32;
      if (rawkeymode.load()) {
        for (int32_t i = 0; i < count; ++i) pushkeyentry(ext, scan, 0);
        return 1;
      }
      uint16_t code = virtualkeycode(wparam);
      if (code == 0) return 0;  // the system makes a character message of it
      for (int32_t i = 0; i < count; ++i) pushkeyentry(ext, scan, code);
      return 1;
    }
    case plat::wm::keyup:
    case plat::wm::syskeyup:
      keystatetable[messagescan(lparam, true)].store(0, std::memory_order_relaxed);
      return 0;
    case plat::wm::character: {
      int32_t count = static_cast<int32_t>(lparam & 0xFFFF);
      if (count > 32) count = 32;
      for (int32_t i = 0; i < count; ++i) {
        pushkeyentry(ext, messagescan(lparam, false), static_cast<uint16_t>(wparam & 0xFFFF));
      }
      return 1;
    }
    default: return 0;
  }
}

// Decoding has side effects: scan 58 (Caps Lock) flips capsflag and Ctrl+Esc can end the program,
// so a queued entry should be decoded only once.
int32_t scantokey(int32_t scan) {
  if (scan == 58) {
    capsflag.store(capsflag.load() ^ 1);
    return 0;
  }
  if (scan < 0 || scan >= keytablesize) return 0;
  // The first match decides: Alt (56), Ctrl (29), either Shift (42 or 54), then Caps Lock.
  // Modifiers are not combined, so Shift with Caps Lock on still gives a capital letter.
  Table table = kPlain;
  if (keydown(56)) {
    table = kAlt;
  } else if (keydown(29)) {
    table = kCtrl;
    // Ends the program when the queued entry is decoded, not when the key goes down. Holding Alt
    // as well prevents it, since Alt is tested first.
    if (ctrlescquit.load() && scan == 1) std::exit(0);
  } else if (keydown(42) || keydown(54)) {
    table = kShift;
  } else if (capsflag.load()) {
    table = kCaps;
  }
  return decode(kTables[table][scan]);
}

// Finds a scan code for a key code by searching the tables for its encoded byte, plain table and
// lowest scan code first: '-' (0x2D) gives 0x0C, not 0x4A. Returns 0 without a match.
int32_t keyindex(int32_t keycode) {
  uint8_t want;
  if ((keycode & 0xFFFF) == 0) return 0;  // no key
  if ((keycode & 0xFF) != 0) {
    // Table bytes of 0x80 and above stand for scan-code keys, never for
    // characters.
    if ((keycode & 0xFF) >= 0x80) return 0;
    want = static_cast<uint8_t>(keycode & 0xFF);
  } else {
    want = static_cast<uint8_t>(((keycode >> 8) & 0xFF) | 0x80);
  }
  if (want == 0) return 0;
  for (const auto& t : kTables) {
    for (int s = 0; s < keytablesize; ++s) {
      if (t[s] == want) return s;
    }
  }
  return 0;
}

int32_t readkeyentry() { return takekey(false); }
int32_t peekkeyentry() { return takekey(true); }
int32_t readkeycode() { return readkeyentry() & 0xFFFF; }
int32_t peekkeycode() { return peekkeyentry() & 0xFFFF; }

// Entries are still decoded on the way out, so queued Caps Lock presses take effect.
void flushkeys() {
  while (readkeyentry() != 0) {
  }
}

void setkeyreader(KeyReader reader) { g_reader.store(reader); }

int32_t readkey() {
  KeyReader r = g_reader.load();
  return r ? r() : 0;
}

// Returns the next key code, or 0 both when the queue gives no key and when a bound handler took
// it.
int32_t keyreader() {
  int32_t key = readkeyentry() & 0xFFFF;
  // Reaching 0 means no bound handler is running: look the key up.
  if (--g_bind.nesting == 0 && key != 0) {
    uint8_t slot;
    if ((key & 0xFF) != 0) {
      slot = g_bind.chars[key & 0x7F];
    } else {
      int32_t high = (key >> 8) & 0xFF;
      slot = g_bind.codes[high > 132 ? 132 : high];
    }
    if (slot != 0 && g_bind.slots[slot - 1]) {
      // nesting is 0 here, so a handler that calls keyreader lowers it to -1 and gets the key
      // itself instead of starting another handler.
      g_bind.slots[slot - 1]();
      ++g_bind.nesting;
      return 0;
    }
  }
  ++g_bind.nesting;
  return key;
}

// Returns the slot used, 1 to 64, or 0 when all are taken. A function that already has a slot
// keeps it, so binding it to ten keys costs one slot.
int32_t setkeyhandler(int32_t keycode, KeyHandler fn) {
  int32_t slot = 0;
  for (int32_t i = 0; i < 64 && slot == 0; ++i) {
    if (g_bind.slots[i] == fn) slot = i + 1;
  }
  for (int32_t i = 0; i < 64 && slot == 0; ++i) {
    if (!g_bind.slots[i]) slot = i + 1;
  }
  if (slot == 0) return 0;
  g_bind.slots[slot - 1] = fn;
  int32_t low = keycode & 0xFF, high = (keycode >> 8) & 0xFF;
  if (low != 0) {
    if (low <= 127) g_bind.chars[low] = static_cast<uint8_t>(slot);
  } else if (high <= 132) {
    g_bind.codes[high] = static_cast<uint8_t>(slot);
  }
  return slot;
}

// Only the key's link goes; the function keeps its slot until resetkeybindings.
void clearkeyhandler(int32_t keycode) {
  int32_t low = keycode & 0xFF, high = (keycode >> 8) & 0xFF;
  if (low != 0) {
    if (low <= 127) g_bind.chars[low] = 0;
  } else if (high <= 132) {
    g_bind.codes[high] = 0;
  }
}

void setappkeyhandlers(KeyHandler key16, KeyHandler key24) {
  g_app16 = key16;
  g_app24 = key24;
}

namespace {
// Stands in for a null handler, so keyreader still swallows the key and returns 0.
void noappkey() {}
}  // namespace

void defaultkeybindings() {
  // 16 and 24 are what the Ctrl table gives for P and X: 0x70 - 0x60 and 0x78 - 0x60.
  setkeyhandler(16, g_app16 ? g_app16 : noappkey);
  setkeyhandler(24, g_app24 ? g_app24 : noappkey);
}

void resetkeybindings() { g_bind = Bindings{}; }

// Restores the starting state with nothing bound; defaultkeybindings has to run again to bind keys
// 16 and 24.
void resetkeyboard() {
  clearkeystate();
  setkeyqueuesize(32);
  rawkeymode.store(0);
  capsflag.store(0);
  ctrlescquit.store(1);
  resetkeybindings();
  setappkeyhandlers(nullptr, nullptr);
  setkeyreader(nullptr);
  setscantranslation(false);
}

// Returns 1 only if the lock was already on and on was asked for; a change in either direction
// returns 0.
int32_t setlockkey(int32_t which, int32_t on) {
  if (which < 0 || which > 2) return 0;
  bool want = on != 0;
  // There is no synthetic key press to make here: the platform keeps the
  // lock state as a word, and setting it is the whole effect.
  if (plat::lock_key_state(which) == want) return want ? 1 : 0;
  plat::set_lock_key_state(which, want);
  return 0;
}

int32_t numlockon() { return setlockkey(1, 1); }
int32_t numlockoff() { return setlockkey(1, 0); }

// Keyboards of this platform report PC scan codes; the PC-9800 table is set
// only on request.
int32_t keyboardtype() { return g_scantable.load() ? 1 : 0; }

const uint8_t* scantranslation() { return g_scantable.load(); }

// Switch only while no key is held: press and release each use the table current at that moment
// and must reach the same keystatetable entry.
void setscantranslation(bool on) { g_scantable.store(on ? kPc98.data() : nullptr); }

