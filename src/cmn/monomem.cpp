/*
 * Emulates a paged text screen in memory and can echo its text to standard error. Printed text is
 * formatted into a fixed buffer, then interpreted byte by byte as control codes or characters that
 * change the current page. Cursor, attribute, tab width and scroll top are shared by all pages, so
 * switching pages keeps them. One recursive mutex guards this state, while the debug level and
 * mirror switch are atomics read outside or under it. Below debug level 2, writing, printing and
 * clearing do nothing, but the setters still work.
 */
#include "cmn/monomem.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

std::atomic<int32_t> debuglevel{2};
std::atomic<int32_t> monomirror{1};

namespace {

constexpr int32_t kRowBytes = monocolumns * 2;
constexpr int32_t kLoadCursor = 12 * kRowBytes;  // row 12, column 0

// A cell is two bytes, character then attribute. The cursor is an even byte offset from 0 to
// monobytes; the upper end means the page is full and the next character must scroll first.
struct MonoScreen {
  uint8_t pages[monopages][monobytes] = {};
  int32_t page = 0;
  int32_t cursor = kLoadCursor;
  int32_t top = 0;
  uint8_t attr = 7;
  int32_t tab = 8;
};

MonoScreen g_mono;

// Recursive because the print functions hold it while write_text locks it again; a plain mutex
// would deadlock there.
std::recursive_mutex& mono_mutex() {
  static std::recursive_mutex m;
  return m;
}

uint8_t* cells() { return g_mono.pages[g_mono.page]; }

// Moves rows top+1..24 up one row, clears row 24 and puts the cursor at its
// start.
void scroll() {
  uint8_t* c = cells();
  // The scroll region's top is kept within the screen by its setter; the
  // clamp keeps a bad value from ever moving memory outside the page.
  const int32_t top = std::clamp(g_mono.top, 0, monorows - 1);
  // With top 3, rows 4 to 24 move up one and rows 0 to 2 stay. With top on the last row nothing
  // moves and that row is just cleared.
  if (top < monorows - 1) {
    std::memmove(c + top * kRowBytes, c + (top + 1) * kRowBytes,
                 static_cast<size_t>((monorows - 1 - top) * kRowBytes));
  }
  std::memset(c + (monorows - 1) * kRowBytes, 0, kRowBytes);
  g_mono.cursor = (monorows - 1) * kRowBytes;
}

void clear_page() { std::memset(cells(), 0, monobytes); }

// Writes text to the screen; mirror collects what standard error is shown.
void write_locked(const char* text, std::string* mirror) {
  // Local to one call: a code 14 that ends the text has no effect on the next write, whereas the
  // attribute it sets persists.
  bool attribute_next = false;
  for (const char* p = text; *p != '\0'; ++p) {
    const auto ch = static_cast<uint8_t>(*p);
    if (attribute_next) {
      g_mono.attr = ch;
      attribute_next = false;
      continue;
    }
    switch (ch) {
      case 14:
        attribute_next = true;
        break;
      case 8:
        if (g_mono.cursor > 0) g_mono.cursor -= 2;
        if (mirror) mirror->push_back('\b');
        break;
      case 9:
        if (g_mono.tab >= 2) {
          const int32_t row_start = g_mono.cursor / kRowBytes * kRowBytes;
          const int32_t column = (g_mono.cursor - row_start) / 2;
          // The cursor is a plain cell offset: a stop past column 79 lands on
          // a later row; past the last cell the next character scrolls.
          const int64_t stop = (int64_t{column} / g_mono.tab + 1) * g_mono.tab;
          const int64_t target = row_start + stop * 2;
          g_mono.cursor = static_cast<int32_t>(target < monobytes ? target : monobytes);
        }
        if (mirror) mirror->push_back('\t');
        break;
      case 10: {
        const int32_t row = g_mono.cursor / kRowBytes + 1;
        if (row > monorows - 1) {
          scroll();
        } else {
          g_mono.cursor = row * kRowBytes;
        }
        if (mirror) mirror->push_back('\n');
        break;
      }
      case 12:
        clear_page();
        [[fallthrough]];
      case 11:
        g_mono.cursor = g_mono.top * kRowBytes;
        if (mirror && ch == 12) mirror->push_back('\n');
        break;
      default:
        // Other control codes, such as carriage return, reach neither screen nor mirror.
        if (ch >= 32) {
          if (g_mono.cursor >= monobytes) scroll();
          cells()[g_mono.cursor] = ch;
          cells()[g_mono.cursor + 1] = g_mono.attr;
          g_mono.cursor += 2;
          if (mirror) mirror->push_back(static_cast<char>(ch));
        }
        break;
    }
  }
}

void write_text(const char* text) {
  if (text == nullptr || debuglevel < 2) return;
  std::lock_guard lock(mono_mutex());
  std::string mirror;
  write_locked(text, monomirror ? &mirror : nullptr);
  // Written while the lock is held, so mirrored texts keep the order they had on screen.
  if (!mirror.empty()) {
    std::fwrite(mirror.data(), 1, mirror.size(), stderr);
  }
}

void vprint(const char* format, va_list args) {
  // At most 256 characters, as the screen's own formatter.
  char buf[257];
  std::vsnprintf(buf, sizeof buf, format, args);
  write_text(buf);
}

}  // namespace

void monowrite(const char* text) { write_text(text); }

void monoprint(const char* format, ...) {
  if (debuglevel < 2 || format == nullptr) return;
  std::lock_guard lock(mono_mutex());
  va_list args;
  va_start(args, format);
  vprint(format, args);
  va_end(args);
}

void monoprintfat(int32_t column, int32_t row, const char* format, ...) {
  if (debuglevel < 2 || format == nullptr) return;
  std::lock_guard lock(mono_mutex());
  // A position off the screen is ignored, and the text then prints at the current cursor.
  if (column >= 0 && column < monocolumns && row >= 0 && row < monorows) {
    g_mono.cursor = row * kRowBytes + column * 2;
  }
  va_list args;
  va_start(args, format);
  vprint(format, args);
  va_end(args);
}

void monoclear() {
  if (debuglevel < 2) return;
  std::lock_guard lock(mono_mutex());
  // The cursor stays put, unlike code 12, which also homes it to the top row.
  clear_page();
}

void monosettop(int32_t row) {
  if (row < 0 || row >= monorows) return;
  std::lock_guard lock(mono_mutex());
  g_mono.top = row;
}

void monosetattr(int32_t attribute) {
  std::lock_guard lock(mono_mutex());
  g_mono.attr = static_cast<uint8_t>(attribute);
}

void monosettab(int32_t width) {
  if (width <= 0) return;
  std::lock_guard lock(mono_mutex());
  g_mono.tab = width;
}

void monosetpage(int32_t page) {
  if (page < 0 || page >= monopages) return;
  std::lock_guard lock(mono_mutex());
  g_mono.page = page;
}

std::array<uint8_t, monobytes> monosnapshot() {
  std::lock_guard lock(mono_mutex());
  std::array<uint8_t, monobytes> out;
  std::memcpy(out.data(), cells(), monobytes);
  return out;
}

int32_t monocursor() {
  std::lock_guard lock(mono_mutex());
  return g_mono.cursor;
}

void monoreset() {
  std::lock_guard lock(mono_mutex());
  g_mono = MonoScreen{};
}
