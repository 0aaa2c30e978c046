// The controller select screen's dialogs: the user dialog (choose a slot's
// user, create, rename and delete profiles, open the configuration of the
// slot's device), the profile name dialog and the mouse-button dialog, and
// the hand-over to the configuration screens. The rules behind them are
// ctrldialogs.cpp's.
#include <cstdio>
#include <cstring>

#include "frontend/ctrlconfig.h"
#include "frontend/ctrldialogs.h"
#include "frontend/ctrlselect.h"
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
#include "gui/textentry.h"
#include "cmn/memory.h"
#include "graphics/shapes.h"
#include "shell/rfload.h"
#include "shell/strings.h"
#include "sound/fesfx.h"

namespace {

// Shows three dialogs whose state sits in ud, nd and md. CSUserDialog copies the current slot to
// ud.slot, builds a row per list entry below a no-user row and pushes the level; its buttons act
// on ud.selected. Cancel and accept close it with 0 or 1, and CSUserDialogClosed applies the row
// to the slot only for a nonzero result. Creating or deleting a profile changes the list, so
// rebuild closes the dialog without applying and reopentask opens it again. Mouse settings are
// edited in md and saved on accept; other devices go through CSConfigTask to the configuration
// screens.
enum : int32_t {
  UD_FRAME = 0,
  UD_TITLE = 1,
  UD_LINES = 2,
  UD_LIST = 3,
  UD_CONFIGURE = 4,
  UD_NEW = 5,
  UD_RENAME = 6,
  UD_DELETE = 7,
  UD_CANCEL = 8,
  UD_ACCEPT = 9,
  kUserObjects = 10,
};

constexpr int32_t kRowWidth = 224, kRowHeight = 20;
constexpr uint32_t kRowSelected = 0x80AA0000;
constexpr uint32_t kRowNormal = 0x800000AA;
constexpr uint32_t kRedLine = 0xFFAA0000;
constexpr int32_t kTextNoUser = 209;
constexpr int32_t kMaxRows = kCSMaxProfiles + 1;

// Rows and list positions are offset by one: list position 4 is row 5. The objects pointer is
// non-null only while the dialog is up, which is what CSUserDialogOpen reports.
struct UserDialog {
  GUIObject* objects = nullptr;
  GUIObject* rows = nullptr;
  int32_t rowcount = 0;
  int32_t slot = -1;
  int32_t selected = 0;  // the selected row: 0 no user, 1.. the list positions + 1
  bool reopen = false;   // closed to be built again over a changed list
  char names[kMaxRows][kULNameSize + 1] = {};
};
UserDialog ud;

struct NameDialog {
  GUIObject* objects = nullptr;
  bool isnew = false;
  char buffer[kULNameSize + 1] = {};
};
NameDialog nd;

struct MouseDialog {
  GUIObject* objects = nullptr;
  uint8_t* bank = nullptr;  // the screen's shape bank, held while the dialog is open
  UserLogRecord record{};
  int32_t swap = 1;
  char labels[2][11] = {};
};
MouseDialog md;

// Copied to ud.slot when the dialog opens, so the dialog's handlers keep their slot if this one
// changes meanwhile.
int32_t currentslot = -1;

CSState& state() { return CSScreenState(); }
db::ConstructedGame& game() { return FEGameBlock().game; }

// Gives -1 for the no-user row, so that row must be ruled out before the result is used as a list
// index.
int32_t selectedposition() { return ud.selected - 1; }

void message(int32_t text) { MenuDialog(STRGet(0, text), 0, 0, MENUDIALOG_ACCEPT, nullptr, nullptr); }

// Recolours every row instead of tracking the old selection. The colour is set only if the row's
// first item is a box.
void showselection() {
  for (int32_t i = 0; i < ud.rowcount; ++i) {
    GUIObject& row = ud.rows[i];
    if (row.items != nullptr && row.items[0].type == GP_BOX) row.items[0].colour = i == ud.selected ? kRowSelected : kRowNormal;
    GUIRedrawObject(&row);
  }
}

int32_t rowpressed(GUIObject* object, int32_t event) {
  if (event != GUI_EV_PRESS || object == nullptr) return 0;
  ud.selected = object->identifier;
  showselection();
  return 0;
}

// Builds the dialog again over the re-read list, the given row selected.
int32_t reopentask(int32_t row) {
  RemoveProcessCallback(reopentask, row);
  ud.selected = row;
  CSUserDialog(-1);
  return 0;
}

// Runs inside another level's close: the pop itself is queued.
void rebuild(int32_t row) {
  // Set before the pop is queued, so that CSUserDialogClosed sees it and leaves the slot alone.
  // The pop is queued ahead of reopentask because the old level has to be gone when the new one is
  // built.
  ud.reopen = true;
  AddProcessCallback(GUIPopDialog, 0);
  AddProcessCallback(reopentask, row);
}

int32_t configurepressed(GUIObject*, int32_t event) {
  if (event != GUI_EV_PRESS || ud.selected < 1) return 0;
  const CSState& s = state();
  if (ud.slot < 0 || !CSSlotUsed(s, ud.slot)) return 0;
  // The screen to open follows the slot's device, while the user is the selected row's, even if
  // that choice was not yet applied to the slot.
  const uint8_t device = game().devices[CSSide(ud.slot)][CSSideIndex(ud.slot)];
  CCSetTargetUser(s.users[static_cast<size_t>(selectedposition())].number);
  if (device == CS_DEV_MOUSE) {
    AddProcessCallback(CSMouseDialog, 0);
  } else if (device == CS_DEV_KEYBOARD) {
    AddProcessCallback(CSConfigTask, 0);
  } else {
    AddProcessCallback(CSConfigTask, 1);
  }
  return 0;
}

int32_t newpressed(GUIObject*, int32_t event) {
  if (event != GUI_EV_PRESS) return 0;
  if (static_cast<int32_t>(state().users.size()) >= kCSMaxProfiles) {
    message(CS_TEXT_PROFILE_LIMIT);
    return 0;
  }
  CSNameDialog(nullptr, 1);
  return 0;
}

int32_t renamepressed(GUIObject*, int32_t event) {
  if (event != GUI_EV_PRESS || ud.selected < 1) return 0;
  if (selectedposition() == 0) {
    message(CS_TEXT_NO_RENAME);
    return 0;
  }
  CSNameDialog(nullptr, 0);
  return 0;
}

void deleteanswer(void*, int32_t answer) {
  if (answer != 1) return;
  // A failed delete leaves the dialog as it is. After a success row 1, which is list entry 0, is
  // selected, because the old row's profile is gone.
  if (CSDeleteProfile(state(), game(), ud.slot, selectedposition()) != 0) return;
  CSRefreshScreen();
  rebuild(1);
}

int32_t deletepressed(GUIObject*, int32_t event) {
  if (event != GUI_EV_PRESS || ud.selected < 1) return 0;
  if (selectedposition() == 0) {
    message(CS_TEXT_NO_DELETE);
    return 0;
  }
  MenuDialog(STRGet(0, 126), 0, 0, MENUDIALOG_ACCEPT | MENUDIALOG_CANCEL, nullptr, deleteanswer);
  return 0;
}

int32_t closepressed(GUIObject* object, int32_t event) {
  if (event != GUI_EV_PRESS || object == nullptr) return 0;
  // The identifier, 0 for cancel and 1 for accept, becomes the close result that
  // CSUserDialogClosed receives.
  AddProcessCallback(GUIPopDialog, object->identifier);
  return 0;
}

bool buildrows() {
  const CSState& s = state();
  ud.rowcount = 1 + static_cast<int32_t>(s.users.size());
  // The names array holds kMaxRows texts, so a longer list is cut off rather than written past the
  // end.
  if (ud.rowcount > kMaxRows) ud.rowcount = kMaxRows;
  ud.rows = GUIAllocObjects("CS Dlg1", ud.rowcount);
  if (ud.rows == nullptr) return false;
  int32_t failed = 0;
  for (int32_t i = 0; i < ud.rowcount; ++i) {
    if (i == 0) {
      std::snprintf(ud.names[0], sizeof ud.names[0], "%s", STRGet(0, kTextNoUser));
    } else {
      std::memcpy(ud.names[i], s.users[static_cast<size_t>(i - 1)].name, kULNameSize);
      // A name may fill all kULNameSize bytes, so the terminator is set by hand in the extra byte.
      ud.names[i][kULNameSize] = '\0';
    }
    failed |= FrameTextButtonCreate(&ud.rows[i], ud.names[i], FEBTN_TEXT_NORMAL, FEBTN_TEXT_FOCUSED, FEBTN_TEXT_PRESSED,
                                    i == ud.selected ? kRowSelected : kRowNormal, 0, kRowHeight * i, kRowWidth,
                                    kRowHeight, rowpressed);
    ud.rows[i].identifier = i;
  }
  if (failed != 0) {
    GUIFreeObjects(ud.rows, ud.rowcount);
    ud.rows = nullptr;
  }
  return failed == 0;
}

int32_t centredbutton(GUIObject* o, int32_t text, int32_t y, GUIHandler handler) {
  // 320 - 70 puts the 140-wide button at x 250 to 390, centred on the frame, which spans 170 to
  // 470.
  return FrameTextButtonCreate(o, STRGet(0, text), FEBTN_TEXT_NORMAL, FEBTN_TEXT_FOCUSED, FEBTN_TEXT_PRESSED,
                               FEBTN_BOX_NORMAL, 320 - 70, y, 140, 26, handler);
}

}  // namespace

int32_t CSCurrentSlot() { return currentslot; }
void CSSetCurrentSlot(int32_t slot) { currentslot = slot; }

int32_t CSUserDialog(int32_t arg) {
  RemoveProcessCallback(CSUserDialog, arg);
  CSState& s = state();
  if (currentslot < 0 || currentslot >= kCSSlots || !CSSlotUsed(s, currentslot)) return 0;
  // A fresh opening selects the slot's own user; a rebuild keeps its row.
  if (arg >= 0) ud.selected = s.listIndex[currentslot] + 1;
  ud.slot = currentslot;
  ud.reopen = false;
  GUIObject* o = GUIAllocObjects("CS Dlg2", kUserObjects);
  if (o == nullptr) return 0;
  if (!buildrows()) {
    // When buildrows fails it leaves no rows behind, so only the dialog's own objects are left to
    // free.
    GUIFreeObjects(o, kUserObjects);
    return 0;
  }
  if (ud.selected < 0 || ud.selected >= ud.rowcount) ud.selected = 0;
  const bool local = !s.network;
  int32_t failed = DialogCreate(&o[UD_FRAME], 170, 90, 300, 300);
  // The title between the frame's top edge (its inside starts at y 99) and
  // the first red line (y 110): the big font of TextCreateMiddle is taller
  // than that and was cut by both, the small one fits.
  failed |= TextCreate(&o[UD_TITLE], STRGet(0, 643), 320, 100, 0, 0);
  if (failed == 0 && o[UD_TITLE].items != nullptr) o[UD_TITLE].items[0].justify = GP_JUST_CENTRE;
  failed |= ObjectsCreate(&o[UD_LINES], 190, 90, 2);
  if (failed == 0) {
    failed |= GPBox(&o[UD_LINES].items[0], 0x21, 260, 2, kRedLine, -1, 0);
    failed |= GPBox(&o[UD_LINES].items[1], 0x21, 260, 2, kRedLine, -1, 0);
    // Item positions are relative to the object at y 90, so 20 gives the line at y 110.
    o[UD_LINES].items[0].y = 20;
    o[UD_LINES].items[1].y = 152;
  }
  // From here the list owns the rows.
  failed |= ScrollListCreate(&o[UD_LIST], ud.rows, ud.rowcount, 208, 126, kRowWidth, 120, SCROLLLIST_VERTICAL, 6, 1,
                             nullptr);
  if (local) {
    failed |= centredbutton(&o[UD_CONFIGURE], 120, 260, configurepressed);
  } else {
    // An object without items fills the place, so the indices and the count kUserObjects still
    // hold without the button.
    failed |= ObjectsCreate(&o[UD_CONFIGURE], 0, 0, 0);
  }
  failed |= centredbutton(&o[UD_NEW], 644, 290, newpressed);
  failed |= centredbutton(&o[UD_RENAME], 118, 320, renamepressed);
  failed |= centredbutton(&o[UD_DELETE], 125, 350, deletepressed);
  failed |= CancelButtonCreate(&o[UD_CANCEL], 200, 352, closepressed);
  o[UD_CANCEL].identifier = 0;
  failed |= AcceptButtonCreate(&o[UD_ACCEPT], 410, 352, closepressed);
  o[UD_ACCEPT].identifier = 1;
  if (failed != 0) {
    GUIFreeObjects(o, kUserObjects);
    // The rows belong to the list by now, so they are not freed separately; only the pointer is
    // dropped.
    ud.rows = nullptr;
    return 0;
  }
  // This push of limits needs exactly one pop: below when the dialog cannot be pushed, otherwise
  // in CSUserDialogClosed.
  PTRPushLimits(180, 94, 280, 292);
  if (GUIPushDialog(o, kUserObjects, &o[UD_ACCEPT], nullptr, CSUserDialogClosed) != 0) {
    PTRPopLimits();
    GUIFreeObjects(o, kUserObjects);
    ud.rows = nullptr;
    return 0;
  }
  ud.objects = o;
  // Six rows of 20 fit the list's height of 120. With row 8 selected the list starts at 3, so rows
  // 3 to 8 show and the selection is the lowest.
  ScrollListSetPos(&o[UD_LIST], ud.selected > 5 ? ud.selected - 5 : 0, 1);
  FESFXPlay(4);
  return 0;
}

void CSUserDialogClosed(void*, int32_t result) {
  PTRPopLimits();
  ud.objects = nullptr;
  ud.rows = nullptr;
  // Nothing is applied on cancel or when the dialog closes just to be rebuilt; the limits and
  // pointers above are dealt with in every case.
  if (ud.reopen || result == 0) return;
  const int32_t row = ud.selected >= 1 ? ud.selected - 1 : CS_ROW_NO_USER;
  CSUserChosen(state(), game(), ud.slot, row);
  CSStoreChoices();
  CSRefreshScreen();
}

bool CSUserDialogOpen() { return ud.objects != nullptr; }

// ---- the name dialog ---------------------------------------------------------------

namespace {

int32_t nameentered(GUIObject*, int32_t event) {
  if (event == GUI_EV_CANCEL) {
    AddProcessCallback(GUIPopDialog, -1);
    return 0;
  }
  if (event != GUI_EV_CHOSEN) return 0;
  // A blank name closes the dialog like a cancel, with no message and no profile touched.
  if (CSNameIsBlank(nd.buffer)) {
    nd.buffer[0] = '\0';
    AddProcessCallback(GUIPopDialog, -1);
    return 0;
  }
  if (nd.isnew) {
    int32_t position = -1;
    if (CSNewProfile(state(), game(), nd.buffer, &position) == 0) {
      // Two levels have to go: this pop is for the name dialog, and the one queued by rebuild is
      // for the user dialog beneath it.
      AddProcessCallback(GUIPopDialog, 1);
      CSRefreshScreen();
      // The user dialog is built again over the longer list.
      rebuild(position + 1);
      return 0;
    }
  } else if (CSRenameProfile(state(), selectedposition(), nd.buffer) == 0 && ud.selected < ud.rowcount) {
    // A rename changes neither the number of rows nor their order, so the row's text buffer is
    // overwritten and no rebuild is needed.
    std::snprintf(ud.names[ud.selected], sizeof ud.names[ud.selected], "%s", nd.buffer);
    CSRefreshScreen();
  }
  AddProcessCallback(GUIPopDialog, 1);
  return 0;
}

void nameclosed(void*, int32_t) { nd.objects = nullptr; }

}  // namespace

int32_t CSNameDialog(GUIObject*, int32_t isnew) {
  nd = NameDialog{};
  nd.isnew = isnew != 0;
  if (!nd.isnew && ud.selected >= 1 && ud.selected < ud.rowcount)
    std::snprintf(nd.buffer, sizeof nd.buffer, "%s", ud.names[ud.selected]);
  GUIObject* o = GUIAllocObjects("useR loG", 3);
  if (o == nullptr) return 0;
  int32_t failed = DialogCreate(&o[0], 205, 190, 230, 100);
  failed |= TextCreateMiddle(&o[1], STRGet(0, nd.isnew ? 69 : 71), 320, 200, 0, 0);
  if (failed == 0 && o[1].items != nullptr) o[1].items[0].justify = GP_JUST_CENTRE;
  // The limit leaves room in nd.buffer for the terminator and matches what CSRenameProfile and
  // CSNewProfileRecord copy.
  failed |= TextEntryCreate(&o[2], nd.buffer, kULNameSize - 1, 1, 250, 240, 3, nameentered);
  if (failed != 0 || GUIPushDialog(o, 3, &o[2], nullptr, nameclosed) != 0) {
    GUIFreeObjects(o, 3);
    return 0;
  }
  nd.objects = o;
  // Editing starts at once.
  GUIPostEvent(GUI_EVK_KEY, GUI_EVC_PRESS, GUI_KEY_ENTER, 0, 0);
  return 0;
}

// ---- the mouse dialog ---------------------------------------------------------------

namespace {

void mouselabels() {
  const int32_t first = md.swap == 1 ? 501 : 500;
  const int32_t second = md.swap == 1 ? 500 : 501;
  std::snprintf(md.labels[0], sizeof md.labels[0], "%s", STRGet(0, first));
  std::snprintf(md.labels[1], sizeof md.labels[1], "%s", STRGet(0, second));
}

int32_t swappressed(GUIObject*, int32_t event) {
  if (event != GUI_EV_PRESS) return 0;
  // Only md changes here; the record is altered and written when the dialog is accepted.
  md.swap = md.swap == 1 ? 0 : 1;
  mouselabels();
  // The area covers both labels: they lie at 335, 145 and 195, 188, each 120 by 20, inside 178 to
  // 478 and 125 to 225.
  GUIPostEvent(GUI_EVK_REDRAW, 178, 125, 300, 100);
  return 0;
}

int32_t mouseaccepted(GUIObject*, int32_t event) {
  if (event != GUI_EV_PRESS) return 0;
  CSMouseApply(&md.record, md.swap);
  ULWriteEntry(&md.record);
  AddProcessCallback(GUIPopDialog, 1);
  return 0;
}

void freebank() {
  if (md.bank != nullptr) freeblock(md.bank);
  // Cleared after the release, so a repeated call does nothing and CSMouseDialogHasPicture can go
  // by the pointer.
  md.bank = nullptr;
}

void mouseclosed(void*, int32_t) {
  PTRPopLimits();
  md.objects = nullptr;
  freebank();
}

// The picture "MS01" of the screen's shape bank (row 110); null when the
// bank is missing or damaged or has no such shape.
uint8_t* mousepicture() {
  freebank();
  md.bank = static_cast<uint8_t*>(RFLoadById(kCSShapeBankRow, memdefaultflags));
  if (md.bank == nullptr) return nullptr;
  if (shapefilevalid(md.bank, blocksize(md.bank)) == 0) {
    freebank();
    return nullptr;
  }
  uint8_t* shape = locateshape(md.bank, "MS01");
  if (shape == nullptr) freebank();
  // The shape was found inside the bank, so md.bank must stay allocated as long as the dialog
  // draws it; mouseclosed releases it.
  return shape;
}

}  // namespace

int32_t CSMouseDialog(int32_t arg) {
  RemoveProcessCallback(CSMouseDialog, arg);
  const CSState& s = state();
  const int32_t position = selectedposition();
  if (position < 0 || position >= static_cast<int32_t>(s.users.size())) return 0;
  md = MouseDialog{};
  // The whole record is read, since mouseaccepted writes all of it back with just the two button
  // entries changed.
  if (ULReadEntry(s.users[static_cast<size_t>(position)].number, &md.record) == nullptr) return 0;
  md.swap = CSMouseSwapState(md.record);
  mouselabels();
  GUIObject* o = GUIAllocObjects("Mouse Dlg1", 6);
  if (o == nullptr) return 0;
  int32_t failed = DialogCreate(&o[0], 145, 120, 350, 255);
  failed |= ObjectsCreate(&o[1], 178, 125, 1);
  // The picture, or a box of its size when the bank cannot give it.
  uint8_t* picture = failed == 0 ? mousepicture() : nullptr;
  if (failed == 0) {
    failed |= picture != nullptr ? GPShape(&o[1].items[0], 0, picture, 0, 0)
                                 : GPBox(&o[1].items[0], 0x01, 284, 219, kRowNormal, -1, 0);
  }
  failed |= TextCreate(&o[2], md.labels[0], 195, 188, 120, 20);
  failed |= TextCreate(&o[3], md.labels[1], 335, 145, 120, 20);
  failed |= FrameTextButtonCreate(&o[4], STRGet(0, 718), FEBTN_TEXT_NORMAL, FEBTN_TEXT_FOCUSED, FEBTN_TEXT_PRESSED,
                                  FEBTN_BOX_NORMAL, 192, 308, 140, 26, swappressed);
  failed |= AcceptButtonCreate(&o[5], 440, 340, mouseaccepted);
  if (failed != 0) {
    // The objects go before the bank, because the picture item was made from memory inside it.
    GUIFreeObjects(o, 6);
    freebank();
    return 0;
  }
  PTRPushLimits(145, 120, 350, 255);
  if (GUIPushDialog(o, 6, &o[5], nullptr, mouseclosed) != 0) {
    PTRPopLimits();
    GUIFreeObjects(o, 6);
    freebank();
    return 0;
  }
  md.objects = o;
  return 0;
}

bool CSMouseDialogOpen() { return md.objects != nullptr; }
bool CSMouseDialogHasPicture() { return md.objects != nullptr && md.bank != nullptr; }

// ---- the hand-over to the configuration screens ------------------------------------------

int32_t CSConfigTask(int32_t pad) {
  RemoveProcessCallback(CSConfigTask, pad);
  const CSState& s = state();
  // Checked again because the task runs later than the button press that queued it.
  if (ud.slot < 0 || !CSSlotUsed(s, ud.slot)) return 0;
  const int32_t device = game().devices[CSSide(ud.slot)][CSSideIndex(ud.slot)];
  CSSetReturning();
  GUISetPostRedrawHook(nullptr);
  GUIPushLayer();
  // Opens the whole 640 by 480 screen to the pointer; the user dialog's narrower limits would
  // otherwise still hold.
  PTRPushLimits(0, 0, 640, 480);
  // The record number went ahead through CCSetTargetUser; the argument is
  // the device alone.
  AddProcessCallback(pad != 0 ? CCOpenPad : CCOpenKeys, device);
  GUIAddInputFilter(MENUInputFilter);
  return 0;
}
