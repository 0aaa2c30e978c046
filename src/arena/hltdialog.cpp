// The highlight load dialog (hltdialog.h): the list of saved highlights
// with their names and dates, accept, cancel and delete.
#include "arena/hltdialog.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "arena/replay.h"
#include "frontend/dates.h"
#include "frontend/frontend.h"
#include "gui/buttons.h"
#include "gui/dialog.h"
#include "gui/drawitem.h"
#include "gui/guimgr.h"
#include "gui/guiobj.h"
#include "gui/menu.h"
#include "gui/pointer.h"
#include "gui/scrolllist.h"
#include "gui/statictext.h"
#include "match/playgame.h"
#include "shell/gameinfo.h"
#include "shell/resfile.h"
#include "shell/rffile.h"
#include "shell/strings.h"

namespace {

constexpr int32_t kUserDirectory = 2;
// HLTBuildList reads the name from byte 12 and a four-byte time stamp from bytes 44 to 47, which
// end the 48-byte header. That leaves 32 bytes for the name.
constexpr int32_t kHeaderBytes = 48;
constexpr int32_t kHeaderName = 12;
constexpr int32_t kHeaderStamp = 44;
constexpr int32_t kObjects = 5;
constexpr int32_t kWidth = 330;
constexpr int32_t kRowHeight = 16, kRowWidth = 260;
constexpr int32_t kDateX = 170;
constexpr int32_t kTextNone = 971;
constexpr int32_t kTextDelete = 147;
constexpr int32_t kTextAskDelete = 1049;
constexpr uint32_t kRowFocused = 0x800000AA;
constexpr uint32_t kSelected = 0xFFAA0000;

// The 33rd name byte stays zero from the value-initialisation in buildrows, so a name filling its
// 32 source bytes is still terminated.
struct RowText {
  char name[33];
  char date[24];
};

// State shared by the widget callbacks and the queued tasks. entries, texts and rows run in
// parallel, and selected and deleting are indexes into them, with -1 for none. objects stays null
// until the dialog has been pushed.
struct Dialog {
  bool open = false;
  GUIObject* objects = nullptr;
  GUIObject* rows = nullptr;
  int32_t rowcount = 0;
  std::vector<HLTEntry> entries;
  std::vector<RowText> texts;
  int32_t selected = -1;
  int32_t deleting = -1;
  int32_t x = 0, y = 0, height = 0;
  std::string question;
};
Dialog dlg;

// Gives an empty string when the path cannot be built. Callers append file names directly, without
// adding a separator.
std::string userdirectory() {
  char dir[260] = "";
  if (RFBuildDirPath(dir, kUserDirectory, 0) != 0) return {};
  return dir;
}

// The names matching "ZEBOR???.HLT", in directory order; the search ends
// before any file is opened.
std::vector<std::string> hltnames() {
  std::vector<std::string> names;
  const std::string dir = userdirectory();
  if (dir.empty()) return names;
  FileFindRecord record{};
  const std::string pattern = dir + "ZEBOR???.HLT";
  int32_t search = filefindfirst(pattern.c_str(), &record);
  while (search == 1) {
    // Terminates the field before it is read as a C string, whatever the search left in its last
    // byte.
    record.name[sizeof record.name - 1] = '\0';
    names.emplace_back(record.name);
    if (filefindnext(search, &record) != 1) break;
  }
  filefindclose(1);
  return names;
}

// Reads little-endian on any host: bytes 78 56 34 12 give 0x12345678. Each byte is widened before
// its shift so that a top byte of 0x80 or more does not reach the sign bit of an int.
uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// A missing text becomes an empty string, because substitute builds a std::string from the result
// and that must not be given null.
const char* str(int32_t n) {
  const char* s = STRGet(0, n);
  return s ? s : "";
}

// The text with its first "%s" replaced by value (the text comes from a
// content file and never reaches printf as a format).
std::string substitute(const char* text, const char* value) {
  std::string s = text;
  const size_t at = s.find("%s");
  // Replaces once, so a "%s" inside a highlight's own name stays as it is. A text without the
  // marker is returned unchanged.
  if (at != std::string::npos) s.replace(at, 2, value);
  return s;
}

// ---- rows -----------------------------------------------------------------------------

void textcolour(GUIObject& row, uint32_t colour) {
  for (int32_t i = 0; i < row.itemcount; ++i)
    if (row.items[i].type == GP_TEXT) row.items[i].colour = colour;
}

// The row's identifier is its index in dlg.rows, set by buildrows. Focus changes skip the selected
// row so that it keeps its selection colour while the pointer passes over it.
int32_t rowevent(GUIObject* object, int32_t event) {
  if (object == nullptr) return 0;
  const int32_t index = object->identifier;
  switch (event) {
    case GUI_EV_FOCUS:
      if (index != dlg.selected) {
        textcolour(*object, FEBTN_TEXT_FOCUSED);
        GUIRedrawObject(object);
      }
      break;
    case GUI_EV_UNFOCUS:
      if (index != dlg.selected) {
        textcolour(*object, GUI_WHITE);
        GUIRedrawObject(object);
      }
      break;
    case GUI_EV_PRESS: {
      const int32_t before = dlg.selected;
      // The old row is whitened before the new colour is set, which also works when both are the
      // same row. With row 2 selected, a press on 5 whitens 2 and marks 5; a second press on 5
      // whitens it, then gives it the focused colour and leaves selected at -1.
      if (before >= 0 && before < dlg.rowcount && dlg.rows != nullptr) {
        textcolour(dlg.rows[before], GUI_WHITE);
        GUIRedrawObject(&dlg.rows[before]);
      }
      // A click on the selected row clears the selection.
      dlg.selected = before == index ? -1 : index;
      textcolour(*object, dlg.selected == index ? kSelected : FEBTN_TEXT_FOCUSED);
      GUIRedrawObject(object);
      break;
    }
    default:
      break;
  }
  return 0;
}

// Returns true on success, unlike the widget creators, which return 0. texts gets its full size
// before any row is connected, so its buffers do not move while the rows are built.
bool buildrows(GUIObject* list) {
  dlg.texts.assign(dlg.entries.size(), RowText{});
  for (size_t i = 0; i < dlg.entries.size(); ++i) {
    const HLTEntry& e = dlg.entries[i];
    RowText& t = dlg.texts[i];
    std::memcpy(t.name, e.name, strnlen(e.name, sizeof e.name));
    DATEFormat(t.date, sizeof t.date, e.year, e.month, e.day);
  }
  dlg.rowcount = static_cast<int32_t>(dlg.entries.size());
  dlg.rows = nullptr;
  const int32_t lx = dlg.x + 30, ly = dlg.y + 15;
  // Reached when the last highlight has been deleted, since HLTScreenEnter does not open a dialog
  // for an empty list.
  if (dlg.rowcount == 0) return ObjectsCreate(list, lx, ly, 0) == 0;
  dlg.rows = GUIAllocObjects("ldrp", dlg.rowcount);
  if (dlg.rows == nullptr) return false;
  // Failures are gathered over the whole loop, so the array is freed in one place after every row
  // has been attempted.
  int32_t failed = 0;
  for (int32_t i = 0; i < dlg.rowcount; ++i) {
    GUIObject& row = dlg.rows[i];
    const RowText& t = dlg.texts[static_cast<size_t>(i)];
    // Rows lie relative to the list: the list's position places them.
    failed |= FrameTextButtonCreate(&row, "", GUI_WHITE, GUI_WHITE, GUI_WHITE, kRowFocused, 0, kRowHeight * i,
                                    kRowWidth, kRowHeight, rowevent);
    if (row.items != nullptr) row.items[0].statemask = GUI_STATE_FOCUSED | GUI_STATE_PRESSED;
    TextConnect(&row, t.name, 0, 1);
    TextConnect(&row, t.date, kDateX, 1);
    row.identifier = i;
  }
  if (failed != 0) {
    GUIFreeObjects(dlg.rows, dlg.rowcount);
    dlg.rows = nullptr;
    return false;
  }
  // With three entries three rows are visible, but the list area keeps the height of eight rows,
  // 128 pixels.
  const int32_t visible = std::min(dlg.rowcount, HLT_VISIBLEROWS);
  return ScrollListCreate(list, dlg.rows, dlg.rowcount, lx, ly, kRowWidth, kRowHeight * HLT_VISIBLEROWS,
                          SCROLLLIST_VERTICAL, visible, 1, nullptr) == 0;
}

// The list owns its rows as children, so they are freed through it and dlg.rows is just dropped.
// The old contents must go before ObjectClear wipes the pointers to them. The dialog keeps the
// position and height it was opened with, even when fewer rows remain.
void rebuildrows() {
  if (dlg.objects == nullptr) return;
  GUIObject* list = &dlg.objects[HLT_OBJ_LIST];
  GUIFreeObjects(list->children, list->childcount);
  if (list->items != nullptr) GPFreeList(list->items, list->itemcount);
  ObjectClear(list);
  dlg.rows = nullptr;
  buildrows(list);
  GUISetFocus(GUIGetMenu(), &dlg.objects[HLT_OBJ_CANCEL]);
  if (MainMenu* menu = GUIGetMenu()) GUIMarkOverlaps(menu->levels, GUIGetMenuDepth());
  GUIPostEvent(GUI_EVK_REDRAW, dlg.x, dlg.y, kWidth, dlg.height);
}

// ---- buttons --------------------------------------------------------------------------

int32_t messagetask(int32_t text) {
  // A task takes itself off the process list first, with the same argument it was queued with, so
  // that it runs once.
  RemoveProcessCallback(messagetask, text);
  MenuDialog(str(text), 0, 0, MENUDIALOG_ACCEPT, nullptr, nullptr);
  return 0;
}

// Undoes the pointer limits pushed by HLTScreenEnter, then queues the pop so that the dialog is
// not closed from inside its own button's callback.
void goback() {
  PTRPopLimits();
  AddProcessCallback(GUIPopDialog, 0);
}

int32_t acceptpressed(GUIObject*, int32_t event) {
  if (event != GUI_EV_PRESS || !dlg.open) return 0;
  // Accepting with nothing selected closes the dialog just as cancel does.
  if (dlg.selected < 0 || dlg.selected >= static_cast<int32_t>(dlg.entries.size())) {
    goback();
    return 0;
  }
  const uint16_t number = dlg.entries[static_cast<size_t>(dlg.selected)].number;
  db::GameInfo& block = FEGameBlock();
  // HLTReadGameBlock is passed no destination, so pggame is pointed at the front end's block
  // before the call.
  pggame = &block;
  if (HLTReadGameBlock(number, 2) != 0) {
    goback();
    return 0;
  }
  // Set after the read, so the number stands whatever the file held in that field.
  block.game.savedGame = number;
  // The limits are popped here because HLTStartTask closes the dialog without going through
  // goback.
  PTRPopLimits();
  AddProcessCallback(HLTStartTask, 0);
  return 0;
}

int32_t cancelpressed(GUIObject*, int32_t event) {
  if (event != GUI_EV_PRESS || !dlg.open) return 0;
  goback();
  return 0;
}

// Answer 1 goes ahead; any other leaves the file alone. The index travels as the task's argument.
void deleteanswer(void*, int32_t answer) {
  if (answer == 1 && dlg.deleting >= 0) AddProcessCallback(HLTDeleteTask, dlg.deleting);
}

int32_t deletepressed(GUIObject*, int32_t event) {
  if (event != GUI_EV_PRESS || !dlg.open) return 0;
  if (dlg.selected < 0 || dlg.selected >= static_cast<int32_t>(dlg.entries.size())) return 0;
  const HLTEntry& e = dlg.entries[static_cast<size_t>(dlg.selected)];
  const std::string name(e.name, strnlen(e.name, sizeof e.name));
  // The question is kept in dlg so that the pointer handed to MenuDialog outlives this function.
  dlg.question = substitute(str(kTextAskDelete), name.c_str());
  dlg.deleting = dlg.selected;
  MenuDialog(dlg.question.c_str(), 0, 0, MENUDIALOG_ACCEPT | MENUDIALOG_CANCEL, nullptr, deleteanswer);
  return 0;
}

// Drops the object pointers without freeing them. The pointer limits are not popped here, so code
// that closes the dialog has to do that itself.
void dialogclosed(void*, int32_t) {
  dlg.open = false;
  dlg.objects = nullptr;
  dlg.rows = nullptr;
  dlg.rowcount = 0;
  HLTFreeList();
}

}  // namespace

int32_t HLTParseName(const char* name) {
  // The exact length check keeps the fixed indexes below within the string. "zebor042.hlt" gives
  // 42, while "ZEBOR04A.HLT" gives -1.
  if (name == nullptr || std::strlen(name) != 12) return -1;
  static constexpr char kPrefix[] = "ZEBOR";
  for (size_t i = 0; i < 5; ++i)
    if (std::toupper(static_cast<unsigned char>(name[i])) != kPrefix[i]) return -1;
  int32_t number = 0;
  for (size_t i = 5; i < 8; ++i) {
    if (name[i] < '0' || name[i] > '9') return -1;
    number = number * 10 + (name[i] - '0');
  }
  static constexpr char kSuffix[] = ".HLT";
  for (size_t i = 0; i < 4; ++i)
    if (std::toupper(static_cast<unsigned char>(name[8 + i])) != kSuffix[i]) return -1;
  return number;
}

std::vector<HLTEntry> HLTBuildList() {
  std::vector<HLTEntry> out;
  const std::string dir = userdirectory();
  for (const std::string& name : hltnames()) {
    // The cap counts accepted entries, so skipped files do not use up places.
    if (static_cast<int32_t>(out.size()) >= HLT_MAXENTRIES) break;
    const int32_t number = HLTParseName(name.c_str());
    if (number < 0) continue;
    uint8_t header[kHeaderBytes] = {};
    // A damaged file is skipped; the later ones are still listed.
    if (HLTReadHeader((dir + name).c_str(), header, 2) != 0) continue;
    HLTEntry e{};
    e.number = static_cast<uint16_t>(number);
    const char* n = reinterpret_cast<const char*>(header + kHeaderName);
    // Copies at most 31 bytes into a zeroed entry, which keeps the terminator even if the header's
    // name has none.
    std::memcpy(e.name, n, strnlen(n, sizeof e.name - 1));
    const std::time_t stamp = static_cast<std::time_t>(le32(header + kHeaderStamp));
    std::tm local{};
    // The date is in local time. If the conversion fails, year, month and day stay 0 and the entry
    // is still listed.
    if (localtime_r(&stamp, &local) != nullptr) {
      e.year = static_cast<uint16_t>(local.tm_year + 1900);
      e.month = static_cast<uint16_t>(local.tm_mon + 1);
      e.day = static_cast<uint16_t>(local.tm_mday);
    }
    out.push_back(e);
  }
  return out;
}

// One entry gets the height of two, 16 x 2 + 60 = 92, and the upper limit is the same formula at
// eight rows, 188.
int32_t HLTDialogHeight(int32_t count) {
  if (count < 2) return 92;
  if (count >= HLT_VISIBLEROWS) return 188;
  return 16 * count + 60;
}

int32_t HLTScreenEnter(int32_t arg) {
  RemoveProcessCallback(HLTScreenEnter, arg);
  if (dlg.open) return 0;
  dlg = Dialog{};
  dlg.entries = HLTBuildList();
  if (dlg.entries.empty()) {
    AddProcessCallback(messagetask, kTextNone);
    return 0;
  }
  dlg.height = HLTDialogHeight(static_cast<int32_t>(dlg.entries.size()));
  dlg.x = 155;
  dlg.y = 240 - dlg.height / 2;
  GUIObject* o = GUIAllocObjects("ldrp", kObjects);
  if (o == nullptr) {
    dlg = Dialog{};
    return 0;
  }
  const int32_t line = dlg.y + dlg.height - 40;
  int32_t failed = DialogCreate(&o[HLT_OBJ_FRAME], dlg.x, dlg.y, kWidth, dlg.height);
  failed |= buildrows(&o[HLT_OBJ_LIST]) ? 0 : 1;
  failed |= WideButtonCreate(&o[HLT_OBJ_DELETE], str(kTextDelete), dlg.x + 86, line, 1, deletepressed);
  failed |= AcceptButtonCreate(&o[HLT_OBJ_ACCEPT], dlg.x + 270, line, acceptpressed);
  failed |= CancelButtonCreate(&o[HLT_OBJ_CANCEL], dlg.x + 30, line, cancelpressed);
  // The push is tried only if every widget was created. Until it succeeds the objects belong to
  // this function, which frees them and resets dlg on failure.
  if (failed != 0 || GUIPushDialog(o, kObjects, &o[HLT_OBJ_CANCEL], nullptr, dialogclosed) != 0) {
    GUIFreeObjects(o, kObjects);
    dlg = Dialog{};
    return 0;
  }
  dlg.objects = o;
  dlg.open = true;
  // Pushed only once the dialog is open, so the failure paths above have no limits to pop.
  PTRPushLimits(dlg.x, dlg.y, kWidth, dlg.height);
  return 0;
}

// Running this again on an already emptied list changes nothing, which lets HLTStartTask call it
// after the pop.
void HLTFreeList() {
  dlg.entries.clear();
  dlg.entries.shrink_to_fit();
  dlg.texts.clear();
  dlg.selected = -1;
  dlg.deleting = -1;
}

int32_t HLTDeleteTask(int32_t index) {
  RemoveProcessCallback(HLTDeleteTask, index);
  // Checked again because the dialog or the list may have changed between the answer and this
  // task.
  if (!dlg.open || index < 0 || index >= static_cast<int32_t>(dlg.entries.size())) return 0;
  const std::string path = RPUserFilePath(dlg.entries[static_cast<size_t>(index)].number, 2);
  // If the file cannot be deleted, its entry stays in the list.
  if (path.empty() || filedelete(path.c_str()) != RF_OK) return 0;
  dlg.entries.erase(dlg.entries.begin() + index);
  dlg.selected = -1;
  dlg.deleting = -1;
  // Later entries move down by one, so the rows need new identifiers: after entry 1 is deleted,
  // the former entry 2 answers to 1.
  rebuildrows();
  return 0;
}

int32_t HLTStartTask(int32_t arg) {
  RemoveProcessCallback(HLTStartTask, arg);
  // The dialog is closed before the screen below it is left and the front end exits.
  if (dlg.open) GUIPopDialog(0);
  HLTFreeList();
  if (FEScreenExit != nullptr) FEScreenExit(0);
  FEExitToGame();
  return 0;
}

// entries and question are copies and do not follow later changes, while objects still points at
// the live widgets.
HLTDialogView HLTCurrentDialog() {
  HLTDialogView v;
  v.open = dlg.open;
  v.objects = dlg.objects;
  v.x = dlg.x;
  v.y = dlg.y;
  v.width = kWidth;
  v.height = dlg.height;
  v.selected = dlg.selected;
  v.rows = dlg.rowcount;
  v.entries = dlg.entries;
  v.question = dlg.question;
  return v;
}

// Also null once the dialog has closed, as dialogclosed clears dlg.rows. A pointer obtained
// earlier does not survive a rebuild of the rows.
GUIObject* HLTRow(int32_t i) { return dlg.rows != nullptr && i >= 0 && i < dlg.rowcount ? &dlg.rows[i] : nullptr; }
