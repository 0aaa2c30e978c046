/*
 * A press on a text field opens an editing level over it, and this code runs that level from the
 * first key to the close. TextEntryEvent builds a copy of the field, records the pair in a slot of
 * g_editing, pushes the copy as a dialog and starts TextEntryKey for that slot. The task blinks
 * the cursor and hands each key to TextEntryApplyKey, which writes straight into the screen's
 * buffer but keeps length, cursor and mode in the copy's edit word. A press of the copy schedules
 * the pop, and TextEntryClosed then carries that state back to the field.
 */
#include "gui/textentry.h"

#include <algorithm>
#include <cstring>

#include "cmn/keyboard.h"
#include "cmn/timer.h"
#include "graphics/shapes.h"
#include "gui/buttons.h"
#include "gui/guimgr.h"
#include "gui/menu.h"
#include "gui/pointer.h"
#include "shell/config.h"
#include "shell/gamefonts.h"
#include "sound/fesfx.h"

namespace {

constexpr uint32_t kTextColour = 0xFFFFFF50;
constexpr uint32_t kCursorColour = 0x8000AAAA;
constexpr int32_t kCursorItem = 5;

// The open editing levels: at most one per dialog level.
struct Editing {
  // Null marks the slot as free; TextEntryEvent takes the first such slot.
  GUIObject* copy = nullptr;
  GUIObject* entry = nullptr;
};
Editing g_editing[4];

// Pixel width of the first count characters, held to 63. The prefix is copied so that it can be
// terminated without touching the field's text; a failed measurement counts as 0.
int32_t textwidth(const char* text, int32_t count) {
  char buffer[64];
  const auto n = static_cast<size_t>(std::clamp(count, 0, 63));
  std::memcpy(buffer, text, n);
  buffer[n] = 0;
  int32_t w = 0, h = 0;
  if (FONTStringWidthIn(0, &w, &h, buffer) != 0) return 0;
  return w;
}

int32_t lineheight() {
  int32_t w = 0, h = 0;
  if (FONTStringWidthIn(0, &w, &h, "Ag") != 0) return 10;
  return h;
}

// Places and sizes the cursor box of the copy: after the text before the
// cursor; 2 wide in insert mode, else as wide as the character under it
// (a space at the end) + 2.
void placecursor(GUIObject* copy) {
  if (copy->itemcount <= kCursorItem) return;
  GUIDrawItem& cursor = copy->items[kCursorItem];
  const char* text = TextEntryText(copy);
  const uint32_t w = TextEntryWord(copy);
  const int32_t at = TECursor(w);
  // The text item starts at x = 8, so the box begins one pixel left of the next character: with 20
  // pixels of text before the cursor it stands at 27.
  cursor.x = static_cast<int16_t>(7 + textwidth(text, at));
  if (TEInsert(w) != 0) {
    cursor.width = 2;
  } else {
    const char under[2] = {at < TELength(w) && text[at] != 0 ? text[at] : ' ', 0};
    // One pixel more on each side of the character: a 9 pixel character drawn from x = 28 gets a
    // box 11 wide from x = 27.
    cursor.width = static_cast<int16_t>(textwidth(under, 1) + 2);
  }
}

bool letterlike(int32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ' ' || c == '\'' || c == '_' || c >= 128;
}

// Each class of character needs its own filter bit. With digits and stop set (5), '7' and '.' pass
// and 'a' is refused.
bool accepted(int32_t c, int32_t filter) {
  if (letterlike(c) && (filter & TEXTENTRY_LETTERS) != 0) return true;
  if (c >= '0' && c <= '9') return (filter & TEXTENTRY_DIGITS) != 0;
  if (c == '.') return (filter & TEXTENTRY_STOP) != 0;
  return false;
}

// A row gives, for one typed character, the replacement for language 2 (german) and for languages
// 1 and 3 (nordic). A 0 passes through TextEntryMapKey as the result and so drops the character.
struct KeyMap {
  uint8_t typed;
  uint8_t german;
  uint8_t nordic;
};
// 1 in a column keeps the typed character.
constexpr KeyMap kKeyMap[] = {
    {'"', 196, 196}, {'#', 0, 1},     {'$', 1, 0},     {'&', '/', '/'}, {'\'', 228, 228}, {'(', ')', ')'},
    {')', '=', '='}, {'*', '(', '('}, {'+', '`', '`'}, {'-', 223, '+'}, {'/', '-', '-'},  {':', 214, 214},
    {';', 246, 246}, {'<', ';', ';'}, {'=', '\'', '\''}, {'>', ':', ':'}, {'?', '_', '_'}, {'@', '"', '"'},
    {'Y', 'Z', 1},   {'y', 'z', 1},   {'Z', 'Y', 1},   {'z', 'y', 1},   {'[', 252, 229}, {']', '+', 0},
    {'^', '&', '&'}, {'_', '?', '?'}, {'`', '^', 0},   {'{', 220, 197}, {'}', '*', '^'}, {'~', 1, 0},
};

// The null test matters: free slots hold a null copy, so a null argument would otherwise match
// one.
int32_t slotof(const GUIObject* copy) {
  for (int32_t i = 0; i < 4; ++i) {
    if (g_editing[i].copy == copy && copy != nullptr) return i;
  }
  return -1;
}

void redraw(GUIObject* copy) { GUIRedrawObject(copy); }

}  // namespace

// Without the clamp a frame of 280 would give 264, which the 8-bit field of TEPack would cut down
// to 8.
int32_t TextEntryWidthLimit(int32_t framewidth) { return std::clamp(framewidth - 16, 0, 255); }

// Each value is masked to its field, so one that is too large wraps instead of spilling into its
// neighbour. Maximum 10, length 3, cursor 3 and insert 1, with no filter or width, pack to
// 0x430CA.
uint32_t TEPack(int32_t maximum, int32_t length, int32_t cursor, int32_t insert, int32_t filter, int32_t width) {
  return static_cast<uint32_t>(maximum & 63) | static_cast<uint32_t>(length & 63) << 6 |
         static_cast<uint32_t>(cursor & 63) << 12 | static_cast<uint32_t>(insert & 1) << 18 |
         static_cast<uint32_t>(filter & 15) << 19 | static_cast<uint32_t>(width & 255) << 23;
}

// Characters without a row, and languages outside 1 to 3, come back unchanged. With language 2 a
// typed 'y' gives 'z'; with 1 or 3 its entry is 1 and it stays 'y'.
int32_t TextEntryMapKey(int32_t c) {
  const int32_t language = gSettings.language;
  if (language < 1 || language > 3) return c;
  for (const KeyMap& m : kKeyMap) {
    if (m.typed != c) continue;
    const uint8_t to = language == 2 ? m.german : m.nordic;
    return to == 1 ? c : to;
  }
  return c;
}

int32_t TextEntryFilterPlain(int32_t c) {
  c = TextEntryMapKey(c);
  return c == '\\' || c == '|' ? 0 : c;
}

// The drop list is checked after the translation, so it applies to the character that would be
// stored. With language 2 a typed '/' becomes '-' and is kept, while a typed '&' becomes '/' and
// is dropped.
int32_t TextEntryFilterName(int32_t c) {
  c = TextEntryMapKey(c);
  // Beyond the characters a name never holds, nothing that separates a
  // path or makes a pattern may reach a file name.
  constexpr const char* kDropped = "!\"$&;=@_`{|}/\\:*?";
  if (c != 0 && c < 128 && std::strchr(kDropped, c) != nullptr) return 0;
  return c;
}

// The tail moves together with its terminator, so the buffer needs one spare byte. Inserting 'x'
// at 1 in "abc" moves the three bytes of "bc" and its zero, giving "axbc". A position outside the
// text is clamped to its nearer end.
void TextEntryInsert(char* buffer, int32_t position, int32_t c) {
  const size_t length = std::strlen(buffer);
  const auto at = static_cast<size_t>(std::clamp<int64_t>(position, 0, static_cast<int64_t>(length)));
  std::memmove(buffer + at + 1, buffer + at, length - at + 1);
  buffer[at] = static_cast<char>(c);
}

void TextEntryDelete(char* buffer, int32_t position) {
  const size_t length = std::strlen(buffer);
  if (position < 0 || static_cast<size_t>(position) >= length) return;
  const auto at = static_cast<size_t>(position);
  // These length - at bytes include the terminator: deleting at 1 in "abc" moves 'c' and the zero,
  // giving "ac".
  std::memmove(buffer + at, buffer + at + 1, length - at);
}

int32_t TextEntryCreate(GUIObject* entry, char* buffer, int32_t maximum, int32_t widthclass, int32_t x, int32_t y,
                        int32_t filter, GUIHandler done) {
  if (entry == nullptr || buffer == nullptr) return 1;
  const int32_t result = ButtonCreate(entry, FEBTN_BOX, buffer, x, y, widthclass % 3, TextEntryEvent);
  if (result != 0) return result;
  entry->kind = GUI_KIND_TEXTENTRY;
  maximum = std::clamp(maximum, 0, 63);
  const int32_t length = std::min(static_cast<int32_t>(std::strlen(buffer)), 63);
  const int32_t width = TextEntryWidthLimit(shapewidth(FEBtnShape(FEBTN_BOX + widthclass % 3)));
  // Only the pointer is kept, so the buffer must outlive the field, and edits show up in it at
  // once.
  entry->kinddata.ptr[0] = buffer;
  TextEntryWord(entry) = TEPack(maximum, length, length, 1, filter, width);
  TextEntryBlink(entry) = 0;
  entry->kinddata.handler = done;
  return 0;
}

// Only the records are cleared; no task is removed and no copy is freed. A key task still running
// for a cleared slot finds a null copy and returns.
void TextEntryReset() {
  for (Editing& e : g_editing) e = Editing{};
}

GUIObject* TextEntryEditing(const GUIObject* entry) {
  for (const Editing& e : g_editing) {
    if (e.entry == entry && entry != nullptr) return e.copy;
  }
  return nullptr;
}

namespace {

// Builds the editing copy of the field: its boxes and frames but the
// normal box, the text as one item and the cursor last. Null when memory
// is short.
GUIObject* makecopy(GUIObject* entry) {
  if (entry->items == nullptr || entry->itemcount != 6) return nullptr;
  GUIObject* copy = GUIAllocObjects("text dialog", 1);
  GUIDrawItem* items = GPAllocList("text gui", 6);
  if (copy == nullptr || items == nullptr) {
    // The two allocations are checked together, so whichever one succeeded has to be given back
    // here.
    GUIFreeObjects(copy, 1);
    if (items != nullptr) GPFreeList(items, 6);
    return nullptr;
  }
  // Shifted by one: the field's items 1 to 4 become the copy's 0 to 3, leaving places 4 and 5 for
  // the new text and cursor.
  for (int32_t i = 0; i < 4; ++i) {
    items[i] = entry->items[i + 1];
    items[i].children = nullptr;  // boxes and frame shapes own nothing
    items[i].childcount = 0;
  }
  items[0].flags |= GP_HITTEST;
  GPText(&items[4], GP_NODRAWNFLAG, TextEntryText(entry), 0, kTextColour, GP_JUST_MIDDLE, 0, 0);
  items[4].x = 8;
  items[4].y = 13;
  GPBox(&items[kCursorItem], GP_NODRAWNFLAG, 2, lineheight(), kCursorColour, 0, GP_JUST_MIDDLE);
  items[kCursorItem].y = 13;
  copy->identifier = entry->identifier;
  copy->kind = entry->kind;
  copy->state = GUI_STATE_NORMAL;
  copy->flags = static_cast<uint8_t>(entry->flags | GUI_OVERLAP | GUI_SELECTABLE);
  copy->focussound = entry->focussound;
  copy->presssound = entry->presssound;
  copy->items = items;
  copy->itemcount = 6;
  copy->callback = TextEntryDialogEvent;
  // The copy thereby shares the field's buffer and handler; its edit word and blink time are
  // replaced below.
  copy->kinddata = entry->kinddata;
  int32_t ax = entry->x, ay = entry->y;
  GUIParentOffset(entry->parent, &ax, &ay);
  copy->x = static_cast<int16_t>(ax);
  copy->y = static_cast<int16_t>(ay);
  const uint32_t w = TextEntryWord(entry);
  // The length is measured anew because the screen may have changed the buffer since the field was
  // created. Each opening puts the cursor at the end with insert mode on, whatever the field's
  // word says; maximum, filter and width are taken over from it.
  const int32_t length = std::min(static_cast<int32_t>(std::strlen(TextEntryText(entry))), 63);
  TextEntryWord(copy) = TEPack(TEMax(w), length, length, 1, TEFilter(w), TEWidth(w));
  TextEntryBlink(copy) = timerticks.load() + 20;  // shown first, as after a blink
  placecursor(copy);
  return copy;
}

}  // namespace

int32_t TextEntryEvent(GUIObject* entry, int32_t code) {
  if (entry == nullptr) return 0;
  // The screen's handler gets every code before the field acts on it, so a change it makes to the
  // buffer on a press is still seen by makecopy.
  if (entry->kinddata.handler != nullptr) entry->kinddata.handler(entry, code);
  if (code != GUI_EV_PRESS || TextEntryEditing(entry) != nullptr) return 0;
  int32_t slot = -1;
  for (int32_t i = 0; i < 4 && slot < 0; ++i) {
    if (g_editing[i].copy == nullptr) slot = i;
  }
  if (slot < 0) return 0;
  GUIObject* copy = makecopy(entry);
  if (copy == nullptr) return 0;
  entry->flags &= static_cast<uint8_t>(~GUI_VISIBLE);
  // The slot is filled and the field hidden before the push; if the push fails, both are undone
  // and the copy is freed. The key task and the pointer limits follow only after success, so the
  // failure path has neither to take back.
  g_editing[slot] = Editing{copy, entry};
  if (GUIPushDialog(copy, 1, copy, entry, TextEntryClosed) != 0) {
    g_editing[slot] = Editing{};
    entry->flags |= GUI_VISIBLE;
    GUIFreeObjects(copy, 1);
    return 0;
  }
  // The slot is the task's argument, and the removals in TextEntryDialogEvent and TextEntryClosed
  // must name the same one.
  AddProcessCallback(TextEntryKey, slot);
  PTRPushLimits(copy->x + 40, copy->y + 18, 60, 2);
  FESFXPlay(4);
  return 0;
}

void TextEntryApplyKey(GUIObject* copy, int32_t key) {
  char* text = TextEntryText(copy);
  uint32_t w = TextEntryWord(copy);
  int32_t maximum = TEMax(w), length = TELength(w), cursor = TECursor(w), insert = TEInsert(w);
  const int32_t filter = TEFilter(w), limit = TEWidth(w);
  const int32_t scan = key >> 8 & 0xFF;
  int32_t c = key & 0xFF;
  if (c != 0) c = TextEntryFilterPlain(c);
  bool changed = false;
  // Packs the locals back into the copy's word. A path that returns or falls through without
  // calling it leaves the word and the screen as they were.
  auto store = [&]() {
    TextEntryWord(copy) = TEPack(maximum, length, cursor, insert, filter, limit);
    changed = true;
  };
  // The raw low byte is tested, not c: a character dropped by the filter also has c == 0 and must
  // not be taken for a scan code.
  if ((key & 0xFF) == 0) {
    switch (scan) {
      case 0x47: cursor = 0; break;
      case 0x4F: cursor = length; break;
      case 0x4B: cursor = std::max(cursor - 1, 0); break;
      case 0x4D: cursor = std::min(cursor + 1, length); break;
      case 0x52: insert ^= 1; break;
      case 0x53:
        if (cursor < length) TextEntryDelete(text, cursor), --length;
        break;
      default: return;
    }
    store();
  } else if (c == 8) {
    if (cursor > 0) {
      TextEntryDelete(text, cursor - 1);
      --cursor, --length;
      store();
    }
  } else if (c == 13 || c == 0) {
    // Enter reaches the copy as a press; a dropped character does nothing.
  } else {
    // A tab is stored as a space and so needs the letters bit of the filter.
    if (c == 9) c = ' ';
    if (!accepted(c, filter)) return;
    // The length has 6 bits, so at most 63 characters and the terminator fill this exactly.
    char before[64];
    std::memcpy(before, text, static_cast<size_t>(length) + 1);
    const int32_t oldlength = length, oldcursor = cursor;
    if (insert != 0) {
      if (length >= maximum) return;
      TextEntryInsert(text, cursor, c);
      ++cursor, ++length;
    } else {
      // Overwriting inside a full text is allowed, only growing it is not: with maximum and length
      // 8, a key at cursor 3 replaces a character and one at cursor 8 does nothing.
      if (cursor >= length && cursor >= maximum) return;
      text[cursor] = static_cast<char>(c);
      ++cursor;
      // Reached when the last character was replaced or one was added at the end. In the second
      // case the old terminator has been overwritten and a new one is needed.
      if (cursor >= length) {
        text[cursor] = 0;
        length = cursor;
      }
    }
    int32_t tw = 0, th = 0;
    // A text exactly as wide as the limit fits, and one that can't be measured is let through.
    if (FONTStringWidthIn(0, &tw, &th, text) == 0 && tw > limit) {
      // Too wide: the text goes back to what it was before the key, so an
      // overwritten character is not lost.
      std::memcpy(text, before, static_cast<size_t>(oldlength) + 1);
      length = oldlength;
      cursor = oldcursor;
    }
    store();
  }
  if (changed) {
    placecursor(copy);
    redraw(copy);
  }
}

int32_t TextEntryKey(int32_t arg) {
  if (arg < 0 || arg >= 4 || g_editing[arg].copy == nullptr) return 0;
  GUIObject* copy = g_editing[arg].copy;
  const int32_t now = timerticks.load();
  if (copy->itemcount > kCursorItem && tickdiff(now, TextEntryBlink(copy)) >= 0) {
    GUIDrawItem& cursor = copy->items[kCursorItem];
    const bool shown = cursor.statemask != 0;
    cursor.statemask = shown ? 0 : 1;
    // The cursor stays hidden for 30 ticks and shown for 20.
    TextEntryBlink(copy) = now + (shown ? 30 : 20);
    placecursor(copy);
    redraw(copy);
  }
  const int32_t key = readkey();
  if (key == 0) return 0;
  // The sound answers every key read, including those TextEntryApplyKey then refuses.
  FESFXPlay(5);
  TextEntryApplyKey(copy, key);
  return 0;
}

int32_t TextEntryDialogEvent(GUIObject* copy, int32_t code) {
  if (code == GUI_EV_PRESS) {
    const int32_t slot = slotof(copy);
    // The key task goes first, so no further key changes the text between this press and the pop.
    // The pop itself runs as a process callback and not inside the copy's own event.
    if (slot >= 0) RemoveProcessCallback(TextEntryKey, slot);
    AddProcessCallback(GUIPopDialog, 0);
  }
  return 0;
}

void TextEntryClosed(void* userdata, int32_t) {
  auto* entry = static_cast<GUIObject*>(userdata);
  // Balances the PTRPushLimits of TextEntryEvent, so it comes before the null test.
  PTRPopLimits();
  if (entry == nullptr) return;
  entry->flags |= GUI_VISIBLE;
  for (int32_t i = 0; i < 4; ++i) {
    if (g_editing[i].entry != entry) continue;
    const uint32_t c = TextEntryWord(g_editing[i].copy);
    const uint32_t w = TextEntryWord(entry);
    // Length, cursor and mode come from the copy, the fixed limits from the field. The copy must
    // therefore still exist when this function is called.
    TextEntryWord(entry) = TEPack(TEMax(w), TELength(c), TECursor(c), TEInsert(c), TEFilter(w), TEWidth(w));
    RemoveProcessCallback(TextEntryKey, i);
    g_editing[i] = Editing{};
  }
  // Called last, when the field is visible, its word is up to date and its slot is free again.
  if (entry->kinddata.handler != nullptr) entry->kinddata.handler(entry, GUI_EV_CHOSEN);
}
