/*
 * Runs a single chat box: a scrolling history, an input line edited key by key, and a ring of
 * outgoing messages. A press starts typing and installs ChatBoxKey, which edits the input buffer;
 * a second press, or a line grown too long, queues text through ChatBoxSend. ChatBoxTask later
 * takes messages from the ring and passes them to the sender function, while ChatBoxAddLine puts
 * received packets into the history and leaves the redraw to the same task. Everything shares
 * g_chat, whose box and item pointers are null when no box exists.
 */
#include "gui/chatbox.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "cmn/keyboard.h"
#include "cmn/memory.h"
#include "cmn/timer.h"
#include "gui/chatbox_testseam.h"
#include "gui/dialog.h"
#include "gui/guimgr.h"
#include "gui/pointer.h"
#include "gui/slider.h"
#include "gui/statictext.h"
#include "gui/textentry.h"
#include "net/channel.h"
#include "net/playername.h"
#include "shell/gamefonts.h"

namespace {

constexpr int32_t kLines = CHAT_HISTORY + 1;  // the history and the input buffer
// Room for 55 characters and the terminator.
constexpr int32_t kLineBytes = 56;
// The input buffer sits just past the history lines, so the pointer rotation in ChatBoxAddLine
// does not touch it.
constexpr int32_t kInput = CHAT_HISTORY;
constexpr int32_t kFont = 4;
constexpr int32_t kCursorItem = 2;

// The box's children and their lines, one block.
struct ChatItem {
  // Being the first member, this array has the same address as the whole block, which is what
  // box->children is given.
  GUIObject objects[3];  // history, input line, scroll bar
  // Pointers into text in display order, oldest first. Scrolling the history rotates these and
  // leaves the characters in place.
  char* lines[kLines];
  char text[kLines][kLineBytes];
};

// newest is the index of the last filled history line, -1 when there is none. blink and nextsend
// are tick counts at which the next cursor toggle and the next send fall due. The ring is empty
// when write equals read.
struct ChatState {
  GUIObject* box = nullptr;
  ChatItem* item = nullptr;
  int32_t typing = 0;
  int32_t fresh = 0;
  int32_t redraw = 0;
  int32_t newest = -1;
  int32_t cursor = 0;
  int32_t length = 0;
  int32_t insert = 0;
  int32_t capacity = CHAT_CAPACITY;
  int32_t pixels = 0;
  int32_t blink = 0;
  int32_t nextsend = 0;
  int32_t width = 0;
  int32_t height = 0;
  char prompt[NET_PLAYERNAME_CHARS + 4] = {};
  uint8_t ring[CHAT_RING][CHAT_MESSAGE] = {};
  int32_t write = 0;
  int32_t read = 0;
};
ChatState g_chat;
ChatSendFn g_send = ZEBCommSendUrgent;

// This and the three accessors below dereference item, so a caller must know that the box exists.
char* input() { return g_chat.item->lines[kInput]; }
GUIObject& history() { return g_chat.item->objects[0]; }
GUIObject& inputline() { return g_chat.item->objects[1]; }
GUIObject& scrollbar() { return g_chat.item->objects[2]; }

// Width in pixels in the chat font; empty text and a failed measurement both give 0.
int32_t widthof(const char* text) {
  int32_t w = 0, h = 0;
  if (text[0] == 0 || DialogTextSize(kFont, text, &w, &h) != 0) return 0;
  return w;
}

int32_t historydraw(int32_t x, int32_t y, GUIDrawItem* item) {
  if (g_chat.item == nullptr) return 0;
  FONTSelect(kFont);
  FONTSetColours(0xFFFFFFFF, 0xFF000000);
  for (int32_t i = 0; i < item->cycles; ++i) {
    const int32_t line = item->value + i;
    if (line < 0 || line >= CHAT_HISTORY) break;
    const char* text = g_chat.item->lines[line];
    if (text[0] != 0) FONTDrawString(0, x, y + i * item->cyclelimit, text);
  }
  return 0;
}

int32_t chatscroll(GUIObject* bar, int32_t) {
  if (g_chat.item == nullptr) return 0;
  GUIDrawItem& h = history().items[1];
  // The bar can report a position that is already shown; nothing needs redrawing then.
  if (SliderValue(bar) == h.value) return 0;
  h.value = SliderValue(bar);
  GUIRedrawObject(&history());
  return 0;
}

void bodycolour(uint32_t colour) {
  if (g_chat.box != nullptr && g_chat.box->items != nullptr) g_chat.box->items[0].colour = colour;
}

// The cursor at the input's cursor position: 2 pixels wide in insert
// mode, else as wide as the character under it (a space at the end) + 2.
void placecursor() {
  GUIDrawItem& cursor = inputline().items[kCursorItem];
  char before[kLineBytes] = {};
  // Copies the text before the cursor so that it can be measured alone. The cursor has to stay
  // below kLineBytes for the copy to keep its terminator.
  std::memcpy(before, input(), static_cast<size_t>(g_chat.cursor));
  cursor.x = static_cast<int16_t>(widthof(before));
  if (g_chat.insert != 0) {
    cursor.width = 2;
  } else {
    char under[2] = {g_chat.cursor < g_chat.length ? input()[g_chat.cursor] : ' ', 0};
    cursor.width = static_cast<int16_t>(widthof(under) + 2);
  }
}

// Undoes what the press did, and must run once for each start of typing, or the pointer limits
// pushed and popped would no longer pair up. It needs the item, so it has to come before the
// pointers are cleared.
void stoptyping() {
  g_chat.typing = 0;
  bodycolour(CHAT_IDLE);
  inputline().items[kCursorItem].statemask = 0;
  PTRPopLimits();
  RemoveProcessCallback(ChatBoxKey, 0);
}

void clearinput() {
  std::memset(input(), 0, kLineBytes);
  g_chat.cursor = 0;
  g_chat.length = 0;
}

void deleteat(int32_t at) {
  char* text = input();
  // Moves the terminator as well: deleting at 1 in "abcd" moves the 3 bytes "cd" and zero. The
  // cursor is left to the caller.
  std::memmove(text + at, text + at + 1, static_cast<size_t>(g_chat.length - at));
  --g_chat.length;
}

// The automatic wrap: the part up to the last space is queued and the
// rest stays; while the ring is full the whole input stays as typed.
void wrap() {
  char* text = input();
  char* space = std::strrchr(text, ' ');
  char part[kLineBytes] = {};
  // "hello wor" queues "hello" and keeps "wor", dropping the space between them. Without any space
  // the whole input is queued and the line ends up empty.
  const size_t n = space != nullptr ? static_cast<size_t>(space - text) : static_cast<size_t>(g_chat.length);
  std::memcpy(part, text, n);
  if (ChatBoxSend(part) == 0) return;
  // The rest is copied out first because the input buffer it lies in is about to be zeroed.
  char rest[kLineBytes] = {};
  if (space != nullptr) std::strcpy(rest, space + 1);
  std::memset(text, 0, kLineBytes);
  std::strcpy(text, rest);
  g_chat.length = static_cast<int32_t>(std::strlen(text));
  g_chat.cursor = g_chat.length;
}

// A typed character; true when the input changed.
bool typed(int32_t c) {
  if (c < 32 || c > 255 || c == '\\' || c == '%') return false;
  char* text = input();
  if (g_chat.insert != 0) {
    if (g_chat.length >= g_chat.capacity) return false;
    // The count includes the terminator, so the text stays closed after the shift.
    std::memmove(text + g_chat.cursor + 1, text + g_chat.cursor, static_cast<size_t>(g_chat.length - g_chat.cursor + 1));
    text[g_chat.cursor++] = static_cast<char>(c);
    ++g_chat.length;
  } else {
    // Overwriting inside a full line is still allowed; only adding at its end is refused.
    if (g_chat.cursor >= g_chat.length && g_chat.cursor >= g_chat.capacity) return false;
    text[g_chat.cursor++] = static_cast<char>(c);
    if (g_chat.cursor > g_chat.length) {
      g_chat.length = g_chat.cursor;
      text[g_chat.length] = 0;
    }
  }
  if (g_chat.length >= g_chat.capacity || widthof(text) > g_chat.pixels) wrap();
  // The text can still be too wide after wrap, for example when the ring was full. The character
  // before the cursor is then taken out again.
  if (widthof(text) > g_chat.pixels && g_chat.cursor > 0) {
    deleteat(--g_chat.cursor);
  }
  return true;
}

}  // namespace

void ChatBoxSetSender(ChatSendFn fn) { g_send = fn != nullptr ? fn : ZEBCommSendUrgent; }

// Only one chat box can exist at a time, so a second call fails until ChatBoxDetach. The box's own
// first item gets the separator and the prompt as children, and the history, input line and scroll
// bar become child objects of the box.
int32_t ChatBoxCreate(GUIObject* box, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (g_chat.box != nullptr) return 1;
  if (box == nullptr) return 1;
  const ChatSendFn sender = g_send;
  g_chat = ChatState{};
  g_send = sender;
  int32_t result = BoxCreate(box, x, y, w, h);
  if (box->items == nullptr) return 1;
  box->flags |= GUI_SELECTABLE;
  box->behaviour = ChatBoxEvent;
  box->items[0].flags |= GP_HITTEST;
  box->items[0].colour = CHAT_IDLE;
  const char* name = NetLocalPlayerName();
  if (name[0] != 0) {
    std::snprintf(g_chat.prompt, sizeof g_chat.prompt, ">%s:", name);
  } else {
    std::snprintf(g_chat.prompt, sizeof g_chat.prompt, ">");
  }
  GUIDrawItem* stuff = GPAllocList("chat stuff", 2);
  void* memory = allocblock("chat item", static_cast<int32_t>(sizeof(ChatItem)), memdefaultflags);
  if (stuff == nullptr || memory == nullptr) {
    if (stuff != nullptr) GPFreeList(stuff, 2);
    if (memory != nullptr) freeblock(memory);
    return 1;
  }
  result |= GPBox(&stuff[0], GP_NODRAWNFLAG, w - 6, 2, 0xFFAA0000, -1, 0);
  stuff[0].y = static_cast<int16_t>(h - 24);
  result |= GPText(&stuff[1], GP_NODRAWNFLAG, g_chat.prompt, kFont, 0xFFFFFF50, 0, 0, 0);
  stuff[1].x = 3;
  stuff[1].y = static_cast<int16_t>(h - 22);
  box->items[0].children = stuff;
  box->items[0].childcount = 2;

  // The block is raw memory, so the objects and text are constructed in place and start zeroed.
  // The line pointers are then set one by one.
  auto* item = new (memory) ChatItem{};
  for (int32_t i = 0; i < kLines; ++i) item->lines[i] = item->text[i];
  box->children = item->objects;
  box->childcount = 3;
  g_chat.box = box;
  g_chat.item = item;
  g_chat.fresh = 1;
  g_chat.pixels = w - 100;
  g_chat.width = w;
  g_chat.height = h;

  // Rows that fit at 15 pixels each, less one for the input: a height of 164 gives 150 / 15 - 1 =
  // 9.
  const int32_t shown = (h - 14) / 15 - 1;
  GUIObject& hist = item->objects[0];
  result |= ObjectsCreate(&hist, 6, 6, 2);
  if (hist.items == nullptr) return 1;
  result |= GPBox(&hist.items[0], GP_NODRAWNFLAG, w, h - 18, 0, -1, 0);
  result |= GPInit(&hist.items[1], GP_EMPTY, 1, GP_NODRAWNFLAG);
  hist.items[1].draw = historydraw;
  hist.items[1].value = 0;
  hist.items[1].cycles = static_cast<int16_t>(shown);
  hist.items[1].cyclelimit = 15;
  hist.items[1].owner = item->lines;

  const int32_t promptwidth = widthof(g_chat.prompt);
  GUIObject& line = item->objects[1];
  result |= ObjectsCreate(&line, promptwidth + 8, h - 19, 3);
  if (line.items == nullptr) return 1;
  result |= GPBox(&line.items[0], GP_NODRAWNFLAG, w - promptwidth, 18, 0, -1, 0);
  // The item points straight at the input buffer, so an edit shows at the next redraw with no
  // copying.
  result |= GPText(&line.items[1], 0, item->lines[kInput], kFont, 0xFFFFFFFF, 0x20, 0, 0);
  result |= GPBox(&line.items[kCursorItem], GP_NODRAWNFLAG, 10, 15, 0x8000AAAA, -1, 0);
  // Hidden until typing starts; the blinking in ChatBoxKey turns it on.
  line.items[kCursorItem].statemask = 0;

  result |= SliderCreate(&item->objects[2], 1, w + 8, 6, h - 12, shown, shown, chatscroll);
  for (GUIObject& o : item->objects) o.parent = box;
  return result;
}

// Ends any typing while the item is still reachable, then forgets the pointers. It frees no
// memory.
void ChatBoxDetach() {
  if (g_chat.typing != 0 && g_chat.item != nullptr) stoptyping();
  g_chat.box = nullptr;
  g_chat.item = nullptr;
  g_chat.typing = 0;
}

int32_t ChatBoxExists() { return g_chat.box != nullptr ? 1 : 0; }

int32_t ChatBoxEvent(GUIObject* box, int32_t code) {
  if (box == nullptr || box != g_chat.box) return 0;
  switch (code) {
    case GUI_EV_PRESS:
      if (g_chat.typing != 0) {
        // The input is cleared only if it was queued. With a full ring the text remains and is
        // there again at the next press.
        if (g_chat.length > 0 && ChatBoxSend(input()) != 0) clearinput();
        stoptyping();
        break;
      }
      g_chat.typing = 1;
      bodycolour(CHAT_TYPING);
      {
        int32_t ox = 0, oy = 0;
        GUIParentOffset(box->parent, &ox, &oy);
        // Keeps the pointer within the box, 3 pixels in from each side, while typing. The parents'
        // offset is added because the box position is relative to them.
        PTRPushLimits(ox + box->x + 3, oy + box->y + 3, g_chat.width - 6, g_chat.height - 6);
      }
      AddProcessCallback(ChatBoxKey, 0);
      // The first press starts from an empty line in overwrite mode; later ones pick up whatever
      // text was left and put the cursor at its end.
      if (g_chat.fresh != 0) {
        g_chat.fresh = 0;
        clearinput();
        g_chat.insert = 0;
      } else {
        g_chat.length = static_cast<int32_t>(std::strlen(input()));
        g_chat.cursor = g_chat.length;
      }
      g_chat.capacity = CHAT_CAPACITY;
      // Keys already waiting would otherwise be read by ChatBoxKey as typed text.
      while (readkey() != 0) {
      }
      servicesystemtasks(0);
      break;
    case GUI_EV_FOCUS: bodycolour(CHAT_FOCUSED); break;
    case GUI_EV_UNFOCUS: bodycolour(CHAT_IDLE); break;
    case GUI_EV_CANCEL:
      if (g_chat.typing != 0) {
        clearinput();
        stoptyping();
      }
      break;
    default: break;
  }
  return 0;
}

// Installed while typing; each call updates the blinking cursor and handles at most one key.
int32_t ChatBoxKey(int32_t) {
  if (g_chat.item == nullptr || g_chat.typing == 0) return 0;
  const int32_t now = timerticks.load();
  GUIDrawItem& cursor = inputline().items[kCursorItem];
  if (tickdiff(now, g_chat.blink) >= 0) {
    const bool shown = cursor.statemask != 0;
    cursor.statemask = shown ? 0 : 1;
    // The time set is for the state just entered: the cursor stays hidden for 30 ticks and visible
    // for 20.
    g_chat.blink = now + (shown ? 30 : 20);
    placecursor();
    GUIRedrawObject(&inputline());
  }
  const int32_t key = readkey();
  if (key == 0) return 0;
  // The low byte is the character and the next byte the scan code. A character of 0 marks an
  // editing key, so 0x4B00 is cursor left.
  const int32_t scan = key >> 8 & 0xFF;
  const int32_t raw = key & 0xFF;
  bool changed = true;
  if (raw == 0) {
    switch (scan) {
      case 0x53:
        if (g_chat.cursor < g_chat.length) deleteat(g_chat.cursor);
        break;
      case 0x47: g_chat.cursor = 0; break;
      case 0x4F: g_chat.cursor = g_chat.length; break;
      case 0x4B: g_chat.cursor = std::max(g_chat.cursor - 1, 0); break;
      case 0x4D: g_chat.cursor = std::min(g_chat.cursor + 1, g_chat.length); break;
      case 0x52: g_chat.insert ^= 1; break;
      default: changed = false; break;
    }
  } else if (raw == 8) {
    // Backspace steps the cursor back first and then deletes what it stands on.
    if (g_chat.cursor > 0) deleteat(--g_chat.cursor);
  } else {
    changed = typed(TextEntryFilterPlain(raw));
  }
  if (!changed) return 0;
  placecursor();
  GUIRedrawObject(&inputline());
  return 0;
}

// Queues "name: text" and returns 1, or returns 0 without a box or with a full ring. One slot is
// left unused so that a full ring differs from an empty one; it holds CHAT_RING - 1 messages at
// most.
int32_t ChatBoxSend(const char* text) {
  if (g_chat.box == nullptr || (g_chat.write + 1) % CHAT_RING == g_chat.read) return 0;
  uint8_t* slot = g_chat.ring[g_chat.write];
  std::memset(slot, 0, CHAT_MESSAGE);
  // The text starts at byte 2, after two header bytes zeroed above, and is cut to fit the slot.
  std::snprintf(reinterpret_cast<char*>(slot + 2), CHAT_MESSAGE - 2, "%s: %s", NetLocalPlayerName(),
                text != nullptr ? text : "");
  g_chat.write = (g_chat.write + 1) % CHAT_RING;
  return 1;
}

// Only looks at the oldest message. It stays queued until ChatBoxAdvanceOut, and the pointer leads
// into the ring itself.
uint8_t* ChatBoxNextOut() {
  if (g_chat.box == nullptr || g_chat.write == g_chat.read) return nullptr;
  return g_chat.ring[g_chat.read];
}

void ChatBoxAdvanceOut() {
  if (g_chat.write != g_chat.read) g_chat.read = (g_chat.read + 1) % CHAT_RING;
}

int32_t ChatBoxTask(int32_t arg) {
  const int32_t now = timerticks.load();
  // Limits sending to one message per CHAT_SENDTICKS. The test for a vanished box also waits for
  // that interval, after which the task removes itself.
  if (tickdiff(now, g_chat.nextsend) >= 0) {
    g_chat.nextsend = now + CHAT_SENDTICKS;
    if (g_chat.box == nullptr) {
      RemoveProcessCallback(ChatBoxTask, arg);
      return 0;
    }
    if (uint8_t* message = ChatBoxNextOut()) {
      message[0] = 0;
      // A result of 0 means the message was taken. Any other leaves it in the ring for another try
      // at the next interval.
      if (g_send(CHAT_USERTYPE, 0, message, CHAT_MESSAGE) == 0) ChatBoxAdvanceOut();
    }
  }
  // Several lines added between two calls cost one redraw.
  if (g_chat.redraw != 0 && g_chat.box != nullptr) {
    g_chat.redraw = 0;
    GUIRedrawList(g_chat.box, 1);
  }
  return 0;
}

void ChatBoxAddLine(const uint8_t* message, int32_t length) {
  if (g_chat.box == nullptr || message == nullptr) return;
  char** lines = g_chat.item->lines;
  // A full history moves its pointers up by one and reuses the oldest line's buffer for the new
  // text.
  if (g_chat.newest == CHAT_HISTORY - 1) {
    char* oldest = lines[0];
    std::memmove(lines, lines + 1, sizeof(char*) * (CHAT_HISTORY - 1));
    lines[CHAT_HISTORY - 1] = oldest;
  } else {
    ++g_chat.newest;
  }
  GUIObject* bar = &scrollbar();
  const int32_t visible = SliderTotal(bar) - SliderRange(bar);
  if (g_chat.newest >= visible) SliderResize(bar, g_chat.newest + 1, visible);
  if (g_chat.newest >= visible + SliderValue(bar)) SliderSetPos(bar, g_chat.newest - visible + 1);
  history().items[1].value = SliderValue(bar);
  // The text runs from byte 2 to its terminator, the packet's end or 55
  // characters, whichever comes first.
  char* line = lines[g_chat.newest];
  // The reused buffer is zeroed first, which also supplies the terminator for the copy below.
  std::memset(line, 0, kLineBytes);
  const int32_t end = std::min(length, CHAT_MESSAGE);
  for (int32_t i = 2, n = 0; i < end && n < CHAT_LINECHARS && message[i] != 0; ++i) line[n++] = static_cast<char>(message[i]);
  g_chat.redraw = 1;
}

const char* ChatBoxInput() { return g_chat.item != nullptr ? input() : ""; }
int32_t ChatBoxTyping() { return g_chat.typing; }
const char* ChatBoxHistoryLine(int32_t n) {
  if (g_chat.item == nullptr || n < 0 || n >= CHAT_HISTORY) return nullptr;
  return g_chat.item->lines[n];
}
int32_t ChatBoxNewest() { return g_chat.newest; }
// Adding CHAT_RING keeps the result from going negative after write has wrapped: in a ring of 8,
// write 1 and read 6 give 3.
int32_t ChatBoxWaiting() { return (g_chat.write - g_chat.read + CHAT_RING) % CHAT_RING; }
const char* ChatBoxPrompt() { return g_chat.prompt; }
GUIObject* ChatBoxScrollBar() { return g_chat.item != nullptr ? &scrollbar() : nullptr; }
int32_t ChatBoxFirstShown() { return g_chat.item != nullptr ? history().items[1].value : 0; }

// Returns the state and the sender to their defaults without freeing the box's memory or ending
// typing; ChatBoxDetach does the latter.
void ChatBoxReset() {
  g_chat = ChatState{};
  g_send = ZEBCommSendUrgent;
}
