// The create and edit player screen ("CP_SCR.LAY"). The rules behind every
// field are createplayer.h's; this file shows the edit state and asks.
//
// The text fields (names, jersey number, home town, birth year and day)
// are text entries over the top of the editing box; the other items stand
// in a scroll list below them, one row each: a press steps a choice or a
// rating up, the second button (or the left arrow key) steps it down.
// Ratings show as bars of 15; the remaining points as the bar at item 13.
//
// Messages are opened by a task of the next frame: a dialog's close
// callback runs while its level is being taken down.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "frontend/coach.h"
#include "frontend/frontend.h"
#include "frontend/gamesetup.h"
#include "frontend/photos.h"
#include "frontend/screens.h"
#include "cmn/memory.h"
#include "cmn/timer.h"
#include "graphics/shapes.h"
#include "gui/buttons.h"
#include "gui/cornerbtn.h"
#include "gui/dialog.h"
#include "gui/drawitem.h"
#include "gui/guimgr.h"
#include "gui/guiobj.h"
#include "gui/help.h"
#include "gui/ladder.h"
#include "gui/layout.h"
#include "gui/menu.h"
#include "gui/powerbar.h"
#include "gui/scrolllist.h"
#include "gui/statictext.h"
#include "gui/textentry.h"
#include "league/createplayer.h"
#include "league/customteam_screen.h"
#include "league/editlines_screen.h"
#include "league/trade_screen.h"
#include "shell/config.h"
#include "shell/dbfile.h"
#include "shell/leaguecache.h"
#include "shell/rfasync.h"
#include "shell/rfload.h"
#include "shell/strformat.h"
#include "shell/strings.h"
#include "sound/fesfx.h"

namespace {

constexpr int32_t kTextGoTo = 11, kTextTitleCreate = 106, kTextTitleEdit = 256, kTextPoints = 237,
                  kTextEditLadder = 979, kTextDeleteLadder = 756, kTextNoCreated = 909, kTextNoneDeletable = 910,
                  kTextNoneFree = 911, kTextHomeTown = 826, kTextSaveCreate = 903, kTextSaveEdit = 335,
                  kTextDiscard = 340, kTextLeave = 754, kTextDeleteQuestion = 757, kTextSaveFailed = 1202;
constexpr int32_t kHelp = 94;
constexpr uint32_t kWhite = 0xFFFFFFFF, kFocused = 0xFFFFFF50, kHeading = 0xFFFFD040;
constexpr int32_t kRowHeight = 20, kVisibleRows = 9, kValueX = 170, kBarWidth = 90, kBarHeight = 12;
// The same limits go to TextEntryCreate and to the precision in setField. The longest, 39
// characters and a terminator, fits the 48-byte buffers in Screen::field.
constexpr int32_t kFieldChars[6] = {kCPNameChars, kCPNameChars, 2, kCPHomeTownChars, 2, 2};
constexpr int32_t kFieldLabels[6] = {187, 188, 191, 825, 252, 254};

enum Obj : int32_t {
  kTitle = kCPObjTitle, kHelpBtn = kCPObjHelp, kCancel = kCPObjCancel, kAccept = kCPObjAccept, kBox = kCPObjBox,
  kFace = kCPObjFace, kPointsText = kCPObjPointsText, kPoints = kCPObjPoints, kFieldLabel0 = kCPObjFieldLabel0,
  kField0 = kCPObjField0, kList = kCPObjList, kEdit = kCPObjEdit, kDelete = kCPObjDelete, kGoTo = kCPObjGoTo,
  kPreview = kCPObjPreview,
  kObjects = kCPObjects
};

// Rows of the scroll list.
enum RowKind : uint8_t { kRowPool, kRowPosition, kRowMonth, kRowTall, kRowWeight, kRowHand, kRowStyle,
                         kRowPhoto, kRowTwoChoice, kRowHeading, kRowAttribute };
// One line of the scroll list. 'attribute' is the accessor number for a rating row and -1 for the
// other kinds; the row's index in Screen::rows is also the identifier of its GUI object.
struct Row {
  RowKind kind;
  int16_t label;
  int8_t attribute;
};
// The skater page fills 32 rows (14 before and between the ratings, 18 ratings) and the goalie
// page 30. addRow drops what goes beyond this limit without a sign, so raise it before adding many
// rows.
constexpr int kMaxRows = 40;

// Photos: slots 0..9 for the ten faces, slot 10 for a taken-over player's.
constexpr int kPhotoSlots = kCPPhotos + 1, kTakenOverSlot = kCPPhotos;
constexpr int32_t kPhotoRow = 87;      // the small-photo archive (the frame)
constexpr int32_t kPhotoRest = 500;    // runs of the photo task on one slider value
constexpr int32_t kPhotoW = 52, kPhotoH = 54, kFrameW = 56, kFrameH = 58;
constexpr uint32_t kFaceBlack = 0xFF000000, kFaceWaiting = 0xFF404850;
// The frame is drawn before the photo: its inside is transparent, and the
// photo lies inside its 2-pixel rim.
enum FaceItem : int32_t { kFaceBack, kFaceFrame, kFacePhoto, kFaceItems };
// The preview: 12 frames from "CREATPLR.FSH", a new one every 5 ticks.
constexpr int32_t kPreviewRow = 83, kPreviewFrames = 12, kPreviewTicks = 5, kPreviewArea = 200;

// Everything that lives as long as the screen is open. CPOpen allocates it and CPClose deletes it
// after the GUI objects are gone, because those objects are built over the buffers in here (field
// texts, row values, ladder names).
struct Screen {
  GUIObject* objects = nullptr;
  CPState state{};
  // The text entries edit these buffers in place. fieldDone passes a finished one to the rules,
  // then fillFields writes back what the state really holds.
  char field[6][48] = {};
  Row rows[kMaxRows] = {};
  int32_t rowCount = 0;
  char values[kMaxRows][24] = {};
  // Created players: names "%c. %s", slots, and the deletable ones.
  char names[db::kCreatedPlayers][24] = {};
  // Packed lists for the ladder: entry k of the names belongs to entry k of the slots. With slots
  // 3 and 7 in use, editNames holds names[3] and names[7], and editSlots holds 3 and 7.
  const char* editNames[db::kCreatedPlayers] = {};
  int32_t editSlots[db::kCreatedPlayers] = {};
  int32_t editCount = 0;
  const char* deleteNames[db::kCreatedPlayers] = {};
  int32_t deleteSlots[db::kCreatedPlayers] = {};
  int32_t deleteCount = 0;
  int32_t createdCount = 0;
  const char* goTo[5] = {};
  FETask goToTask[5] = {};
  int32_t goToCount = 0;
  char message[256] = {};
  FETask pending = nullptr;   // destination waiting for an answer
  // Shared by the questions about taking over, switching and deleting. For the take-over question
  // it is a real player's index; for a switch, -1 stands for create mode.
  int32_t pendingSlot = -1;   // edit ladder or delete choice waiting
  // x, y, width and height of layout items 1 to 18, indexed by item number; entry 0 stays unused.
  int32_t place[19][4] = {};
  bool built = false;
  bool offered = false;       // the take-over question is up
  // The face: the frame picture, the photos by slot, the one shown.
  void* frameFile = nullptr;
  int32_t frameRequest = -1;
  bool frameAsked = false;
  void* photoFile[kPhotoSlots] = {};
  int32_t photoRequest = -1;  // one load at a time
  // photoLoaded learns from this which slot its file belongs to, so it must match the request in
  // photoRequest, and both go back to -1 together.
  int photoLoading = -1;      // its slot
  int photoShown = -1;        // the slot whose photo the face shows
  int restValue = -1;         // the slider value resting, and for how many runs
  int32_t restRuns = 0;
  bool photoStopped = false;  // a taken-over player's photo: the task stops
  // Also raised for a moment by loadPhoto around its own cancel. While it is set, both load
  // callbacks return before touching any file pointer.
  bool closing = false;       // loads cancelled by the close change nothing
  // The preview file and its frames (null when the file is missing or not
  // a sound shape file with 12 shapes).
  uint8_t* previewFile = nullptr;
  // Pointers into previewFile, not blocks of their own; they are void once that file is freed.
  uint8_t* preview[kPreviewFrames] = {};
  int previewShown = 0;
  bool mirrored = false;
  int32_t previewNext = 0;
};
// Null while the screen is closed. Tasks and dialog callbacks test it first, since they can run
// when the screen is already gone.
Screen* screen = nullptr;
// Lives outside Screen because switching players closes the screen and opens it again: the slot
// has to survive the delete in between.
int32_t editedSlot = 0;
char lastMessage[256] = {};

bool league() { return FEMode() >= 3 && FEMode() <= 7; }
int32_t itemX(int i) { return screen->place[i][0]; }
int32_t itemY(int i) { return screen->place[i][1]; }
int32_t itemW(int i) { return screen->place[i][2]; }
int32_t itemH(int i) { return screen->place[i][3]; }
GUIObject& object(int32_t i) { return screen->objects[i]; }
void redrawAll() { GUIPostEvent(GUI_EVK_REDRAW, 0, 0, 640, 480); }

// Empties an object but does not free it, because it is an element of the screen's object array.
// Children and items go first, as ObjectClear would lose the pointers to them.
void freeObject(GUIObject& o) {
  if (o.children) GUIFreeObjects(o.children, o.childcount);
  if (o.items) GPFreeList(o.items, o.itemcount);
  ObjectClear(&o);
}

// ---- the face: photo and frame ---------------------------------------------------------

// The face object's photo and frame items: the shapes once they are in,
// plain boxes until then.
void showFace() {
  if (!screen || !screen->objects) return;
  GUIObject& face = object(kFace);
  if (!face.items || face.itemcount < kFaceItems) return;
  uint8_t* photo = screen->photoShown >= 0 ? FEPhotoShape(screen->photoFile[screen->photoShown]) : nullptr;
  uint8_t* frame = FEPhotoShape(screen->frameFile);
  GUIDrawItem& p = face.items[kFacePhoto];
  GUIDrawItem& f = face.items[kFaceFrame];
  // Both items are freed and made anew below, so the positions that faceItems gave them are saved
  // here and put back at the end.
  const int16_t px = p.x, py = p.y, fx = f.x, fy = f.y;
  GPFree(&p);
  GPFree(&f);
  if (photo) {
    GPShape(&p, 0, photo, 0, 0);
  } else {
    GPBox(&p, 0, kPhotoW, kPhotoH, kFaceWaiting, -1, 0);
  }
  if (frame) {
    GPShape(&f, 0, frame, 0, 0);
  } else {
    GPBox(&f, 0, kFrameW, kFrameH, kFaceWaiting, 1, 0);
  }
  p.x = px, p.y = py, f.x = fx, f.y = fy;
  GUIRedrawObject(&face);
}

// Status 1 alone is not enough: the file must also hold a usable shape. On failure the block is
// freed and the waiting box stays; frameAsked remains set, so the frame is not requested again.
void frameLoaded(int32_t status, void*) {
  if (!screen || screen->closing) return;
  screen->frameRequest = -1;
  if (status != 1 || !FEPhotoShape(screen->frameFile)) {
    if (screen->frameFile) freeblock(screen->frameFile);
    screen->frameFile = nullptr;
    return;
  }
  showFace();
}

void photoLoaded(int32_t status, void*) {
  if (!screen || screen->closing) return;
  Screen& sc = *screen;
  const int slot = sc.photoLoading;
  sc.photoRequest = -1;
  sc.photoLoading = -1;
  if (slot < 0 || slot >= kPhotoSlots) return;
  // A failed load leaves photoShown and the other slots alone, so the face keeps the picture it
  // had.
  if (status != 1 || !FEPhotoShape(sc.photoFile[slot])) {
    if (sc.photoFile[slot]) freeblock(sc.photoFile[slot]);  // missing or not a sound shape file
    sc.photoFile[slot] = nullptr;
    return;
  }
  // The new photo replaces the face picture; the other slots are freed.
  for (int i = 0; i < kPhotoSlots; ++i) {
    // The old photo is freed only now that its successor has been accepted. Going from face 2 to
    // face 5, slot 2 stays loaded during the whole load and is freed here.
    if (i == slot || !sc.photoFile[i]) continue;
    freeblock(sc.photoFile[i]);
    sc.photoFile[i] = nullptr;
  }
  // Must be set before showFace, which picks the file through photoShown; the file it named until
  // now may just have been freed.
  sc.photoShown = slot;
  showFace();
}

// Queues photo number n into a slot (the load under way is cancelled).
void loadPhoto(int slot, int32_t n) {
  Screen& sc = *screen;
  if (sc.photoRequest >= 0) {
    sc.closing = true;  // the cancel's callback must not touch the slots
    RFAsyncCancel(sc.photoRequest);
    sc.closing = false;
  }
  // A cancelled load can leave a block behind in its slot. It is freed here unless that slot is
  // the one on the face, whose shape is still being drawn.
  if (sc.photoLoading >= 0 && sc.photoLoading != sc.photoShown && sc.photoFile[sc.photoLoading]) {
    freeblock(sc.photoFile[sc.photoLoading]);
    sc.photoFile[sc.photoLoading] = nullptr;
  }
  sc.photoRequest = -1;
  sc.photoLoading = -1;
  if (sc.photoFile[slot] && slot != sc.photoShown) {
    freeblock(sc.photoFile[slot]);
    sc.photoFile[slot] = nullptr;
  }
  if (slot == sc.photoShown) return;
  // The loader gets the address of the slot's pointer, so the Screen must stay in place until the
  // load has ended or been cancelled; freePhotos sees to that on closing.
  sc.photoRequest = RFLoadPhoto(n, 0, &sc.photoFile[slot], memdefaultflags, photoLoaded);
  // A negative request number means nothing was queued, and photoLoading then stays at -1.
  if (sc.photoRequest >= 0) sc.photoLoading = slot;
}

// The player's own photo: a face slot, or the eleventh for a taken-over
// player's photo number.
void loadCurrentPhoto() {
  const CPState& s = screen->state;
  // Face index 3 loads photo 1503 into slot 3. A negative index means a taken-over player, whose
  // number is read from bits 3 to 14 of his raw word 1: low bits of 0x2EE3 give 0x5DC, photo 1500.
  if (s.photo >= 0) {
    loadPhoto(s.photo, kCPFirstPhoto + s.photo);
  } else {
    loadPhoto(kTakenOverSlot, static_cast<int32_t>(s.raw.word1 >> 3 & 0xFFFu));
  }
}

// Every frame: the frame picture (once), then the face the photo slider
// has rested on for 500 runs.
int32_t photoTask(int32_t arg) {
  if (!screen || !screen->objects) {
    RemoveProcessCallback(photoTask, arg);
    return 0;
  }
  Screen& sc = *screen;
  // The flag goes up before the request, so the frame is asked for a single time whether or not
  // the load succeeds.
  if (!sc.frameAsked) {
    sc.frameAsked = true;
    sc.frameRequest = RFAsyncLoadByName(kPhotoRow, "EDITFRAM.FSH", 1, &sc.frameFile, memdefaultflags, frameLoaded);
  }
  const CPState& s = sc.state;
  if (sc.photoStopped || s.photo < 0) return 0;
  // Any move of the slider starts the count again, so stepping quickly from face 2 to face 6
  // queues no loads for the faces passed on the way.
  if (s.photo != sc.restValue) {
    sc.restValue = s.photo;
    sc.restRuns = 0;
    return 0;
  }
  // The count stops at 500, and the load is tried in the one run that reaches 500. After that a
  // resting slider causes no further requests until its value changes.
  if (sc.restRuns < kPhotoRest && ++sc.restRuns == kPhotoRest && sc.photoShown != s.photo &&
      sc.photoLoading != s.photo)
    loadPhoto(s.photo, kCPFirstPhoto + s.photo);
  return 0;
}

// ---- the preview -----------------------------------------------------------------------

void loadPreview() {
  Screen& sc = *screen;
  auto* file = static_cast<uint8_t*>(RFLoadById(kPreviewRow, memdefaultflags));
  if (!file) return;
  // Outside input: a sound shape file with at least the 12 frames.
  if (shapefilevalid(file, blocksize(file)) == 0 || numshapes(file) < kPreviewFrames) {
    freeblock(file);
    return;
  }
  // The file is kept for as long as the preview runs, because the frame pointers taken below point
  // into it.
  sc.previewFile = file;
  for (int i = 0; i < kPreviewFrames; ++i) sc.preview[i] = getshape(file, static_cast<uint32_t>(i));
}

void showPreview() {
  Screen& sc = *screen;
  GUIObject& o = object(kPreview);
  // A frame is null when no valid file was loaded; the object then stays empty.
  uint8_t* frame = sc.preview[sc.previewShown];
  if (!o.items || !frame) return;
  GPFree(&o.items[0]);
  GPShape(&o.items[0], 0, frame, 0, 0);
  // Centred in the 200 x 200 area.
  o.items[0].x = static_cast<int16_t>((kPreviewArea - shapewidth(frame)) / 2);
  // The free space is split evenly on both sides: a frame 90 high leaves 110 of the 200 rows, so
  // it starts at y 55.
  o.items[0].y = static_cast<int16_t>((kPreviewArea - shapeheight(frame)) / 2);
  GUIComputeBoundsTree(&o, 1, 0, 0);  // the object was made empty
  GUIRedrawObject(&o);
}

// Every frame: every 5 ticks the next of the 12 frames; the frames are
// mirrored while the hand shows entry 1.
int32_t previewTask(int32_t arg) {
  if (!screen || !screen->objects || !screen->previewFile) {
    RemoveProcessCallback(previewTask, arg);
    return 0;
  }
  Screen& sc = *screen;
  const bool mirror = CPHandEntry(sc.state) == 1;
  // horizflip changes the shape data itself, and a second flip undoes the first. So the 12 frames
  // are flipped once for each change of hand, and 'mirrored' records which way round they are now.
  if (mirror != sc.mirrored) {
    for (uint8_t* frame : sc.preview) horizflip(frame);
    sc.mirrored = mirror;
  }
  const int32_t now = timerticks.load();
  if (tickdiff(now, sc.previewNext) < 0) return 0;
  // Counted from now and not from the time the frame was due, so after a long pause the figure
  // goes on at its normal pace and does not race through the missed frames.
  sc.previewNext = now + kPreviewTicks;
  sc.previewShown = (sc.previewShown + 1) % kPreviewFrames;
  showPreview();
  return 0;
}

// Releases the pictures while the Screen still exists. 'closing' is set first so that callbacks
// run by the cancels do nothing, and the loads are cancelled before the blocks and pointers they
// write to go away. The flag stays set because both callers delete the Screen next.
void freePhotos() {
  Screen& sc = *screen;
  sc.closing = true;
  RemoveProcessCallback(photoTask, 0);
  if (sc.photoRequest >= 0) RFAsyncCancel(sc.photoRequest);
  if (sc.frameRequest >= 0) RFAsyncCancel(sc.frameRequest);
  sc.photoRequest = sc.frameRequest = -1;
  for (void*& f : sc.photoFile) {
    if (f) freeblock(f);
    f = nullptr;
  }
  if (sc.frameFile) freeblock(sc.frameFile);
  sc.frameFile = nullptr;
  RemoveProcessCallback(previewTask, 0);
  if (sc.previewFile) freeblock(sc.previewFile);
  sc.previewFile = nullptr;
  for (uint8_t*& f : sc.preview) f = nullptr;
}

// ---- messages -------------------------------------------------------------------------

int32_t showMessage(int32_t arg) {
  // Process callbacks run again until removed, so the task takes itself out first and shows its
  // dialog once.
  RemoveProcessCallback(showMessage, arg);
  if (screen) MenuDialog(screen->message, 200, 130, MENUDIALOG_ACCEPT, nullptr, nullptr);
  return 0;
}

// Copies the text into the Screen because showMessage reads it a frame later. A second message
// before then replaces the first. lastMessage keeps its own copy, which is still there after the
// screen closes.
void message(int32_t text, bool sound) {
  if (!screen) return;
  if (sound) FESFXPlay(2);
  std::snprintf(screen->message, sizeof screen->message, "%s", STRGet(0, text));
  std::snprintf(lastMessage, sizeof lastMessage, "%s", screen->message);
  AddProcessCallback(showMessage, 0);
}

// ---- the rows -------------------------------------------------------------------------

void addRow(RowKind kind, int label, int attribute = -1) {
  if (screen->rowCount >= kMaxRows) return;
  screen->rows[screen->rowCount++] = Row{kind, static_cast<int16_t>(label), static_cast<int8_t>(attribute)};
}

// The rows of the current kind's page.
void listRows() {
  // Rewrites the row table from the start for the current kind. The order here is the order on the
  // screen, and buildList must make the objects from the same table.
  Screen& sc = *screen;
  sc.rowCount = 0;
  addRow(kRowPool, 189);
  addRow(kRowPosition, 192);
  addRow(kRowHeading, 251);
  addRow(kRowMonth, 253);
  addRow(kRowTall, 199);
  addRow(kRowWeight, 200);
  if (CPKind(sc.state) == 1) {
    // Label k - 1 belongs to attribute k. The headings split the goalie's ratings into 1 to 4, 5
    // to 12, 13 to 16 and 17 to 18.
    static constexpr int16_t kLabels[18] = {217, 242, 219, 220, 243, 244, 245, 246, 226,
                                            227, 247, 248, 230, 249, 231, 233, 236, 235};
    addRow(kRowHand, 202);
    addRow(kRowPhoto, 210);
    addRow(kRowHeading, 216);
    for (int k = 1; k <= 18; ++k) {
      if (k == 5) addRow(kRowHeading, 221);
      if (k == 13) addRow(kRowHeading, 229);
      if (k == 17) addRow(kRowHeading, 234);
      addRow(kRowAttribute, kLabels[k - 1], k);
    }
  } else {
    // As on the goalie page, label k - 1 belongs to attribute k, but the third heading comes one
    // earlier: 1 to 4, 5 to 11, 12 to 16 and 17 to 18.
    static constexpr int16_t kLabels[18] = {217, 218, 219, 220, 222, 223, 224, 753, 226,
                                            299, 228, 230, 183, 231, 232, 233, 236, 235};
    addRow(kRowHand, 201);
    addRow(kRowStyle, 205);
    addRow(kRowPhoto, 210);
    addRow(kRowTwoChoice, 211);
    addRow(kRowHeading, 216);
    for (int k = 1; k <= 18; ++k) {
      if (k == 5) addRow(kRowHeading, 221);
      if (k == 12) addRow(kRowHeading, 229);
      if (k == 17) addRow(kRowHeading, 234);
      addRow(kRowAttribute, kLabels[k - 1], k);
    }
  }
}

// Bits 14 and 15 of word 1 of the skater record, a value from 0 to 3: a word of 0x8000 gives 2.
// The goalie record is not consulted, as the row is listed for skaters only.
int styleOf(const CPState& s) { return static_cast<int>(s.ai[0].word[1] >> 14 & 3u); }

// The value text of a choice row.
void rowValue(int r, char* out, size_t size) {
  const CPState& s = screen->state;
  const int language = gSettings.language;
  switch (screen->rows[r].kind) {
    case kRowPool: std::snprintf(out, size, "%s", STRGet(0, s.pool == '1' ? 190 : 947)); break;
    case kRowPosition: {
      static constexpr int16_t kTexts[5] = {193, 194, 195, 181, 196};
      // The clamp keeps the table index inside 0 to 4 even when the record holds a position
      // outside 1 to 5.
      std::snprintf(out, size, "%s", STRGet(0, kTexts[std::clamp(CPPosition(s), 1, 5) - 1]));
      break;
    }
    // The month names are consecutive texts: January (1) is text 130 and December (12) is text
    // 141.
    case kRowMonth: std::snprintf(out, size, "%s", STRGet(0, 129 + s.month)); break;
    case kRowTall: CPHeightText(CPHeightEntry(s), language, out, static_cast<int>(size)); break;
    case kRowWeight: CPWeightText(CPWeightEntry(s), language, out, static_cast<int>(size)); break;
    case kRowHand: std::snprintf(out, size, "%s", STRGet(0, CPHandEntry(s) == 0 ? 203 : 204)); break;
    case kRowStyle: {
      static constexpr int16_t kTexts[4] = {209, 206, 207, 208};
      std::snprintf(out, size, "%s", STRGet(0, kTexts[styleOf(s)]));
      break;
    }
    case kRowPhoto:
      // Faces are counted from 1 for the user, so index 0 shows as 1. A taken-over photo has no
      // place among the ten and shows a dash.
      if (s.photo >= 0)
        std::snprintf(out, size, "%d", s.photo + 1);
      else
        std::snprintf(out, size, "-");
      break;
    case kRowTwoChoice: std::snprintf(out, size, "%s", STRGet(0, (s.raw.word0 >> 24 & 1u) ? 174 : 175)); break;
    // Headings have no value and ratings show a bar, so their text stays empty.
    default: out[0] = '\0'; break;
  }
}

int32_t rowEvent(GUIObject* row, int32_t code);

// Builds the GUI object of row r from the row table and returns non-zero on failure. The caller
// goes on with the other rows and collects the failures, so a half-made row must remain fit to be
// freed with the rest.
int32_t makeRow(GUIObject* o, int r) {
  const Row& row = screen->rows[r];
  rowValue(r, screen->values[r], sizeof screen->values[r]);
  const bool heading = row.kind == kRowHeading;
  const bool bar = row.kind == kRowAttribute;
  // Item counts by kind: a heading has its text; a rating has the hit box and two label copies; a
  // choice has two copies of its value as well.
  int32_t failed = ObjectsCreate(o, 0, kRowHeight * r, heading ? 1 : (bar ? 3 : 5));
  if (failed || !o->items) return 1;
  o->kind = GUI_KIND_BUTTON;
  o->state = GUI_STATE_NORMAL;
  // rowEvent finds its entry in the row table through this number.
  o->identifier = r;
  if (heading) {
    o->flags = GUI_VISIBLE;
    failed |= GPText(&o->items[0], GP_NODRAWNFLAG, STRGet(0, row.label), 0, kHeading, GP_JUST_MIDDLE, 0, 0);
    o->items[0].x = 0;
    o->items[0].y = kRowHeight / 2;
    return failed;
  }
  o->flags = GUI_VISIBLE | GUI_SELECTABLE;
  // These rows lose only their selectable flag here. rowEvent checks the same conditions again
  // before it changes anything.
  const CPState& s = screen->state;
  // Fixed for a player on a team, or a photo that came with a real player.
  if ((s.edit && row.kind == kRowPool) || (s.inTeam && row.kind == kRowPosition) ||
      (row.kind == kRowPhoto && s.photo < 0))
    o->flags = GUI_VISIBLE;
  o->callback = rowEvent;
  failed |= GPBox(&o->items[0], GP_HITTEST, itemW(11) - 20, kRowHeight, 0, -1, 0);
  const char* label = STRGet(0, row.label);
  // Each text exists twice, white and highlighted, at the same place. The state masks let one of
  // them show, so a change of focus needs no rebuilding.
  for (int k = 0; k < 2; ++k) {
    GUIDrawItem& it = o->items[1 + k];
    failed |= GPText(&it, GP_NODRAWNFLAG, label, 0, k ? kFocused : kWhite, GP_JUST_MIDDLE, 0, 0);
    it.statemask = static_cast<uint8_t>(k ? GUI_STATE_FOCUSED : (GUI_STATE_NORMAL | GUI_STATE_PRESSED));
    it.x = 6;
    it.y = kRowHeight / 2;
  }
  if (bar) {
    GUIObject* b = GUIAllocObjects("cp bar", 1);
    if (!b) return 1;
    o->children = b;
    o->childcount = 1;
    b->parent = o;
    return failed | PowerBarCreate(b, kValueX, (kRowHeight - kBarHeight) / 2, kBarWidth, kBarHeight, 15,
                                   CPAttribute(s, CPKind(s), row.attribute), 0);
  }
  for (int k = 0; k < 2; ++k) {
    GUIDrawItem& it = o->items[3 + k];
    // The item is built over the values buffer, so refresh can change the text by rewriting the
    // buffer and redrawing, without making the item again.
    failed |= GPText(&it, GP_NODRAWNFLAG, screen->values[r], 0, k ? kFocused : kWhite, GP_JUST_MIDDLE, 0, 0);
    it.statemask = static_cast<uint8_t>(k ? GUI_STATE_FOCUSED : (GUI_STATE_NORMAL | GUI_STATE_PRESSED));
    it.x = kValueX;
    it.y = kRowHeight / 2;
  }
  return failed;
}

// Call this before freeing the contents of 'o'. It climbs from the focused object through its
// parents, and if it meets 'o' it moves the focus to the accept button; otherwise the menu would
// keep a focus pointing at a freed row.
void keepFocusOff(GUIObject& o) {
  // During the first build the screen is not entered yet, so the current focus is none of its
  // rows.
  if (!screen->built) return;
  MainMenu* m = GUIGetMenu();
  GUIObject* f = GUIGetFocus();
  if (!m || !f) return;
  for (GUIObject* p = f; p; p = p->parent)
    if (p == &o) {
      GUISetFocus(m, &object(kAccept));
      return;
    }
}

// Makes the list from scratch: focus away, old rows freed, row table rewritten, new rows made. It
// must not run from inside a row's own event, as it frees that row.
int32_t buildList() {
  GUIObject& list = object(kList);
  keepFocusOff(list);
  freeObject(list);
  listRows();
  const int n = screen->rowCount;
  GUIObject* rows = GUIAllocObjects("cp rows", n);
  if (!rows) return 1;
  int32_t failed = 0;
  for (int r = 0; r < n; ++r) failed |= makeRow(&rows[r], r);
  failed |= ScrollListCreate(&list, rows, n, itemX(11), itemY(11), itemW(11), kVisibleRows * kRowHeight,
                             SCROLLLIST_VERTICAL, kVisibleRows, 1, nullptr);
  // Without children the list has not taken over the rows, so they are freed here. Otherwise they
  // belong to the list and go with it in freeObject.
  if (!list.children) GUIFreeObjects(rows, n);
  return failed;
}

void refreshPoints() {
  const CPState& s = screen->state;
  GUIObject& bar = object(kPoints);
  // The maximum is set along with the value because it depends on the kind: 17 x 12 = 204 points
  // for a skater, 18 x 12 = 216 for a goalie.
  PowerBarMaximum(&bar) = CPBudget(CPKind(s));
  // The remaining points may be below zero when a loaded player's ratings exceed the budget; the
  // bar then shows empty.
  PowerBarSet(&bar, std::max(s.remaining, 0));
}

// Everything after a change: the rows' values and bars, the points.
void refresh(bool rebuild) {
  if (!screen || !screen->objects) return;
  if (rebuild) buildList();
  GUIObject& list = object(kList);
  // The row objects hang below the list's inner container. Their order is that of the row table,
  // so index r fits both.
  GUIObject* rows = list.children ? ScrollListContainer(&list)->children : nullptr;
  const CPState& s = screen->state;
  for (int r = 0; rows && r < screen->rowCount; ++r) {
    rowValue(r, screen->values[r], sizeof screen->values[r]);
    if (screen->rows[r].kind == kRowAttribute && rows[r].children)
      PowerBarSet(&rows[r].children[0], CPAttribute(s, CPKind(s), screen->rows[r].attribute));
  }
  refreshPoints();
  GUIComputeBoundsTree(screen->objects, kObjects, 0, 0);
  redrawAll();
}

int32_t rebuildTask(int32_t arg) {
  RemoveProcessCallback(rebuildTask, arg);
  refresh(true);
  return 0;
}

// Handles a press or an arrow on a row: turns it into a step of +1 or -1, changes the state, then
// refreshes the screen. Returns 1 when the event was used and 0 when it was not meant for a row's
// value.
int32_t rowEvent(GUIObject* row, int32_t code) {
  if (!screen) return 0;
  int step = 0;
  if (code == GUI_EV_PRESS || code == GUI_EV_RIGHT) step = 1;
  if (code == GUI_EV_BUTTON2 || code == GUI_EV_LEFT) step = -1;
  if (step == 0 || row->identifier < 0 || row->identifier >= screen->rowCount) return 0;
  CPState& s = screen->state;
  const Row& r = screen->rows[row->identifier];
  bool rebuild = false;
  // Steps go round at both ends. The extra + n is for negative values, as C++ gives -1 % 12 as -1:
  // January stepped down is wrap(-1, 12) = 11, which becomes month 12.
  auto wrap = [](int v, int n) { return (v % n + n) % n; };
  switch (r.kind) {
    case kRowPool: if (!s.edit) CPSetPool(s, s.pool == '1' ? '0' : '1'); break;
    case kRowPosition:
      if (!s.inTeam) {
        const int kind = CPKind(s);
        // Position 1 stepped down gives wrap(-1, 5) + 1 = 5, the goalie. That changes the kind, so
        // the rating rows must be replaced.
        CPSetPosition(s, wrap(CPPosition(s) - 1 + step, 5) + 1);
        rebuild = CPKind(s) != kind;
      }
      break;
    case kRowMonth: CPSetMonth(s, wrap(s.month - 1 + step, 12) + 1); break;
    case kRowTall: CPSetHeight(s, wrap(CPHeightEntry(s) + step, kCPHeights)); s.changed = true; break;
    case kRowWeight: CPSetWeight(s, wrap(CPWeightEntry(s) + step, kCPWeights)); s.changed = true; break;
    // With two entries, a step in either direction picks the other one.
    case kRowHand: CPSetHand(s, 1 - CPHandEntry(s)); break;
    case kRowStyle:
      // The two bits are cleared before the new value goes in, leaving the rest of the word as it
      // is. Because the record is written directly here, the changed flag has to be set by hand;
      // without it the screen would leave without asking.
      s.ai[0].word[1] = (s.ai[0].word[1] & ~(3u << 14)) | static_cast<uint32_t>(wrap(styleOf(s) + step, 4)) << 14;
      s.changed = true;
      break;
    case kRowPhoto: if (s.photo >= 0) CPSetPhoto(s, wrap(s.photo + step, kCPPhotos)); break;
    case kRowTwoChoice: s.raw.word0 ^= 1u << 24; s.changed = true; break;
    case kRowAttribute:
      // The wanted value may lie outside the range or the budget, such as 16 for a rating at 15.
      // CPSpendPoints settles what stands, and the refresh below shows that.
      CPSpendPoints(s, r.attribute, CPAttribute(s, CPKind(s), r.attribute) + step);
      break;
    default: return 0;
  }
  // A new kind needs the other page: its rows are made after this event,
  // not under the row that is handling it.
  if (rebuild) AddProcessCallback(rebuildTask, 0);
  refresh(false);
  return 1;
}

// ---- the text fields ----------------------------------------------------------------

void setField(int f, const char* text) {
  // Cuts the text to the field's limit. 'text' must not be the field's own buffer, since snprintf
  // may not read from what it writes.
  std::snprintf(screen->field[f], sizeof screen->field[f], "%.*s", kFieldChars[f], text);
  GUIObject& e = object(kField0 + f);
  const uint32_t w = TextEntryWord(&e);
  const int32_t n = static_cast<int32_t>(std::strlen(screen->field[f]));
  // The entry keeps the text's length in this word, so it is repacked with the new length while
  // the limit, insert mode, filter and width are carried over.
  TextEntryWord(&e) = TEPack(TEMax(w), n, n, TEInsert(w), TEFilter(w), TEWidth(w));
}

// Shows the state in the six text fields. Run after each finished entry, it puts the old value
// back where an entry was refused or adjusted.
void fillFields() {
  const CPState& s = screen->state;
  char number[8];
  std::snprintf(screen->field[0], sizeof screen->field[0], "%s", s.raw.firstName);
  std::snprintf(screen->field[1], sizeof screen->field[1], "%s", s.raw.lastName);
  std::snprintf(screen->field[2], sizeof screen->field[2], "%d", s.jersey);
  std::snprintf(screen->field[3], sizeof screen->field[3], "%s", s.player.homeTown);
  // Two digits at least, so 1905, held as 5, shows as 05.
  std::snprintf(number, sizeof number, "%02d", s.year);
  std::snprintf(screen->field[4], sizeof screen->field[4], "%s", number);
  std::snprintf(screen->field[5], sizeof screen->field[5], "%d", s.day);
  // CPOpen calls this before the objects exist. Filling the buffers is enough then, because build
  // makes the text entries over them.
  if (!screen->objects) return;
  for (int f = 0; f < 6; ++f) {
    char copy[48];
    std::snprintf(copy, sizeof copy, "%s", screen->field[f]);
    setField(f, copy);
  }
}

void takeOverAnswered(void*, int32_t answer);

// Both names filled: a real player of these names may be taken over.
void offerTakeOver() {
  CPState& s = screen->state;
  const db::RawPlayer* raws = DB_cachedRawPlayers();
  // Asked in create mode only, and not while the question is already up.
  if (s.edit || screen->offered || !raws) return;
  const int found = CPFindRealPlayer(s, raws, db::kStaticPlayers);
  if (found < 0) return;
  screen->offered = true;
  // The answer arrives in a later callback, so the player's index waits here until
  // takeOverAnswered picks it up.
  screen->pendingSlot = found;
  std::snprintf(lastMessage, sizeof lastMessage, "%s", STRGet(0, kCPTextTakeOver));
  MenuDialog(STRGet(0, kCPTextTakeOver), 200, 130, MENUDIALOG_ACCEPT | MENUDIALOG_CANCEL, nullptr,
             takeOverAnswered);
}

void takeOverAnswered(void*, int32_t answer) {
  if (!screen) return;
  // Cleared for either answer, so after a refusal the question can come again with the next
  // finished name.
  screen->offered = false;
  const int index = screen->pendingSlot;
  screen->pendingSlot = -1;
  if (answer != 1 || index < 0) return;
  db::RawPlayer raw{};
  db::PlayerRecord player{};
  const db::RawPlayer* raws = DB_cachedRawPlayers();
  if (raws) raw = raws[index];
  // The player record comes from the database, while the raw record and the ratings come from the
  // caches. Each one starts zeroed in case its source is missing.
  DB_readRecord(db::kChunkPlayerRecs, static_cast<uint32_t>(index), &player);
  const db::AIRec ai = g_dbCaches.aiRecs ? g_dbCaches.aiRecs[index] : db::AIRec{};
  CPTakeOverPlayer(screen->state, index, raw, player, ai, g_dbCaches.teams);
  // His photo goes into the eleventh slot and the photo task stops.
  screen->photoStopped = true;
  loadPhoto(kTakenOverSlot, static_cast<int32_t>(screen->state.raw.word1 >> 3 & 0xFFFu));
  fillFields();
  // A full rebuild, as the real player may be of the other kind and need the other rating rows.
  refresh(true);
}

int32_t fieldDone(GUIObject* e, int32_t code) {
  if (!screen || code != GUI_EV_CHOSEN) return 0;
  // The six field objects stand side by side in the array, so the distance from the first is the
  // field number.
  const int f = static_cast<int>(e - &object(kField0));
  CPState& s = screen->state;
  int refused = 0;
  switch (f) {
    case 0: CPSetNames(s, screen->field[0], nullptr); break;
    case 1: CPSetNames(s, nullptr, screen->field[1]); break;
    case 2: refused = CPSetJersey(s, screen->field[2]); break;
    case 3: CPSetHomeTown(s, screen->field[3]); break;
    case 4: {
      int y = 0;
      // An entry without a number changes nothing, and fillFields below shows the old year again.
      if (std::sscanf(screen->field[4], "%d", &y) == 1) CPSetYear(s, y);
      break;
    }
    case 5: refused = CPSetDay(s, screen->field[5]); break;
    default: return 0;
  }
  // The dialog itself opens a frame later, so restoring the fields below is finished before the
  // user sees it.
  if (refused) message(refused, true);
  fillFields();
  refresh(false);
  if (f <= 1) offerTakeOver();
  return 0;
}

// ---- created players ----------------------------------------------------------------

void listCreated() {
  Screen& sc = *screen;
  sc.editCount = sc.deleteCount = sc.createdCount = 0;
  uint32_t size = 0, count = 0;
  db::RawPlayer* created = DB_loadCreatedPlayerNames(&size, &count);
  if (!created) return;
  for (int i = 0; i < db::kCreatedPlayers; ++i) {
    const db::RawPlayer& r = created[i];
    // An unused slot is marked by the empty position value, not by an empty name.
    if (db::rawPosition(r.word1) == db::kPosEmpty) continue;
    // The precision limits the read of the stored last name, which may fill its array without a
    // terminator. The longest result, 18 characters such as "J. " and 15 letters, fits the 24
    // bytes.
    std::snprintf(sc.names[i], sizeof sc.names[i], "%c. %.15s", r.firstName[0] ? r.firstName[0] : ' ', r.lastName);
    ++sc.createdCount;
    sc.editNames[sc.editCount] = sc.names[i];
    sc.editSlots[sc.editCount++] = i;
    // Created slots follow the real players in the numbering: slot 5 is player 1209.
    if (CPDeletable(g_dbCaches.teams, static_cast<uint32_t>(db::kStaticPlayers + i))) {
      sc.deleteNames[sc.deleteCount] = sc.names[i];
      sc.deleteSlots[sc.deleteCount++] = i;
    }
  }
  void* v = created;
  DB_freeBlock(&v);
}

// ---- leaving --------------------------------------------------------------------------

void leaveTo(FETask destination, int32_t arg = 0) {
  // The close is queued ahead of the destination because CPOpen gives up at once while a Screen
  // exists, and most paths through here lead back to it or to another screen.
  AddProcessCallback(CPClose, 0);
  // Without a destination it goes to the screen set as the return screen, or to the exhibition
  // setup when there is none.
  AddProcessCallback(destination ? destination : (FEReturnScreen ? FEReturnScreen : GSOpenExhibition), arg);
}

// Saves; a refusal or a failed write shows its message and keeps the screen.
bool save() {
  int text = 0;
  const int result = CPSave(screen->state, league(), &text);
  if (result == kCPSaved) return true;
  // A failed write has a fixed text and no sound; for a refusal CPSave supplied the text, and the
  // sound plays.
  message(result == kCPWriteFailed ? kTextSaveFailed : text, result != kCPWriteFailed);
  return false;
}

void acceptAnswered(void*, int32_t answer) {
  // Saving comes before the answer is looked at. If it is refused, the screen stays open with its
  // message and the entries are kept.
  if (!screen || !save()) return;
  if (screen->state.edit)
    leaveTo(CPOpen, 0);
  else
    leaveTo(answer == 1 ? CPOpen : nullptr, 0);
}

int32_t acceptPressed(GUIObject*, int32_t code) {
  if (code != GUI_EV_CHOSEN || !screen) return 0;
  if (!screen->state.changed) {
    leaveTo(nullptr);
    return 0;
  }
  MenuDialog(STRGet(0, screen->state.edit ? kTextSaveEdit : kTextSaveCreate), 200, 130,
             MENUDIALOG_ACCEPT | MENUDIALOG_CANCEL, nullptr, acceptAnswered);
  return 0;
}

void cancelAnswered(void*, int32_t answer) {
  if (screen && answer == 1) leaveTo(nullptr);
}

int32_t cancelPressed(GUIObject*, int32_t code) {
  if (code != GUI_EV_CHOSEN || !screen) return 0;
  if (!screen->state.changed) {
    leaveTo(nullptr);
    return 0;
  }
  MenuDialog(STRGet(0, kTextDiscard), 200, 130, MENUDIALOG_ACCEPT | MENUDIALOG_CANCEL, nullptr, cancelAnswered);
  return 0;
}

void goToAnswered(void*, int32_t answer) {
  if (!screen || !screen->pending) return;
  const FETask to = screen->pending;
  screen->pending = nullptr;
  // Answer 1 saves first and leaves only if that worked. Any other answer leaves without saving.
  if (answer != 1 || save()) leaveTo(to);
}

int32_t goToChosen(GUIObject* ladder, int32_t code) {
  if (code != GUI_EV_CHOSEN || !screen) return 0;
  const int k = LadderCurrent(ladder);
  if (k < 0 || k >= screen->goToCount) return 0;
  if (!screen->state.changed) {
    leaveTo(screen->goToTask[k]);
    return 0;
  }
  screen->pending = screen->goToTask[k];
  MenuDialog(STRGet(0, kTextLeave), 360, 240, MENUDIALOG_ACCEPT | MENUDIALOG_CANCEL, nullptr, goToAnswered);
  return 0;
}

// Switching between the modes.
void switchTo(int slot) {
  // A slot of 0 or more opens that player for editing; a negative one opens create mode. The
  // choice is stored before CPOpen is queued, as CPOpen reads it from editedSlot.
  if (slot >= 0) {
    editedSlot = slot;
    leaveTo(CPOpen, 1);
  } else {
    leaveTo(CPOpen, 0);
  }
}

void switchAnswered(void*, int32_t answer) {
  if (!screen) return;
  const int slot = screen->pendingSlot;
  screen->pendingSlot = -1;
  // pendingSlot is not tested here, because -1 is a valid choice: it leads back to create mode.
  if (answer == 1) switchTo(slot);
}

void askSwitch(int slot) {
  if (!screen->state.changed) {
    switchTo(slot);
    return;
  }
  screen->pendingSlot = slot;
  MenuDialog(STRGet(0, kTextDiscard), 200, 130, MENUDIALOG_ACCEPT | MENUDIALOG_CANCEL, nullptr, switchAnswered);
}

// Serves the three forms that build gives this object: a plain button in edit mode that leads back
// to create mode, a plain button that says there is nobody to edit, or the ladder of created
// players. The buttons answer to a press, the ladder to a choice.
int32_t editChosen(GUIObject* o, int32_t code) {
  if (!screen) return 0;
  if (screen->state.edit) {
    if (code == GUI_EV_PRESS) askSwitch(-1);
    return 0;
  }
  if (screen->editCount == 0) {
    if (code == GUI_EV_PRESS) message(kTextNoCreated, false);
    return 0;
  }
  if (code != GUI_EV_CHOSEN) return 0;
  const int k = LadderCurrent(o);
  if (k >= 0 && k < screen->editCount) askSwitch(screen->editSlots[k]);
  return 0;
}

void deleteAnswered(void*, int32_t answer) {
  if (!screen) return;
  const int slot = screen->pendingSlot;
  screen->pendingSlot = -1;
  if (answer != 1 || slot < 0) return;
  const db::RawPlayer* raws = DB_cachedRawPlayers();
  // Bit 25 of raw word 0 tells the pool: set means '1', clear means '0'.
  const char pool = raws && (raws[db::kStaticPlayers + slot].word0 >> 25 & 1u) ? '1' : '0';
  if (CPDelete(slot, pool) != DB_OK) {
    message(kTextSaveFailed, false);
    return;
  }
  // The lists change: the screen opens again in the mode it had, or in
  // create mode when the edited player is gone.
  const bool self = screen->state.edit && screen->state.slot == slot;
  if (self || !screen->state.edit)
    leaveTo(CPOpen, 0);
  else
    leaveTo(CPOpen, 1);
}

int32_t deleteChosen(GUIObject* o, int32_t code) {
  if (!screen) return 0;
  if (screen->deleteCount == 0) {
    // Two reasons for an empty list: no created players at all, or some that exist but cannot be
    // deleted at present.
    if (code == GUI_EV_PRESS) message(screen->createdCount == 0 ? kTextNoneDeletable : kTextNoneFree, false);
    return 0;
  }
  if (code != GUI_EV_CHOSEN) return 0;
  const int k = LadderCurrent(o);
  if (k < 0 || k >= screen->deleteCount) return 0;
  const int slot = screen->deleteSlots[k];
  screen->pendingSlot = slot;
  const db::RawPlayer* raws = DB_cachedRawPlayers();
  const db::RawPlayer r = raws ? raws[db::kStaticPlayers + slot] : db::RawPlayer{};
  // The last name is measured with strnlen because it may lack a terminator. The temporary string
  // lives until the end of this statement, long enough for the call.
  STRFormat(screen->message, sizeof screen->message, STRGet(0, kTextDeleteQuestion),
            {r.firstName[0] ? r.firstName[0] : ' ', std::string(r.lastName, strnlen(r.lastName, sizeof r.lastName)).c_str()});
  std::snprintf(lastMessage, sizeof lastMessage, "%s", screen->message);
  MenuDialog(screen->message, 200, 130, MENUDIALOG_ACCEPT | MENUDIALOG_CANCEL, nullptr, deleteAnswered);
  return 0;
}

// ---- building -------------------------------------------------------------------------

// The face at item 17: a black back, the frame, the photo 2 pixels inside
// it (plain boxes until the pictures are in), centred in the item.
int32_t faceItems(GUIObject& face) {
  if (ObjectsCreate(&face, itemX(17), itemY(17), kFaceItems) != 0 || !face.items) return 1;
  GUIDrawItem* items = face.items;
  const int32_t x = (itemW(17) - kFrameW) / 2, y = (itemH(17) - kFrameH) / 2;
  int32_t failed = GPBox(&items[kFaceBack], 0, kFrameW, kFrameH, kFaceBlack, -1, 0);
  failed |= GPBox(&items[kFacePhoto], 0, kPhotoW, kPhotoH, kFaceWaiting, -1, 0);
  failed |= GPBox(&items[kFaceFrame], 0, kFrameW, kFrameH, kFaceWaiting, 1, 0);
  items[kFaceBack].x = items[kFaceFrame].x = static_cast<int16_t>(x);
  items[kFaceBack].y = items[kFaceFrame].y = static_cast<int16_t>(y);
  // The rim on both sides makes up the difference in size: 52 + 2 x 2 = 56 wide and 54 + 2 x 2 =
  // 58 high.
  items[kFacePhoto].x = static_cast<int16_t>(x + 2);
  items[kFacePhoto].y = static_cast<int16_t>(y + 2);
  return failed;
}

// Called by FEScreenEnter to make the objects. Needs the state, the field buffers and the ladder
// lists filled beforehand. Returns false with nothing left allocated in sc.objects when any part
// fails.
bool build(FEScreenBuild* out) {
  Screen& sc = *screen;
  // The places are copied because buildList needs them again later, whenever the list is rebuilt.
  for (int i = 1; i <= 18; ++i) {
    sc.place[i][0] = LAYItemX(i);
    sc.place[i][1] = LAYItemY(i);
    sc.place[i][2] = LAYItemW(i);
    sc.place[i][3] = LAYItemH(i);
  }
  sc.objects = GUIAllocObjects("CP screen", kObjects);
  if (!sc.objects) return false;
  GUIObject* o = sc.objects;
  const CPState& s = sc.state;
  int32_t failed = TitleCreate(&o[kTitle], STRGet(0, s.edit ? kTextTitleEdit : kTextTitleCreate),
                               STRGet(0, FEModeTitleText(FEMode())), 0x8000, 0);
  failed |= HelpButtonCreateId(&o[kHelpBtn], nullptr, kHelp);
  failed |= IconButtonIX(&o[kCancel], cancelPressed);
  failed |= IconButtonCK(&o[kAccept], acceptPressed);
  failed |= BoxCreate(&o[kBox], itemX(4), itemY(4), itemW(4), itemH(4));
  failed |= faceItems(o[kFace]);
  // Made with one empty item and no picture; showPreview fills it when the first frame is due.
  failed |= ObjectsCreate(&o[kPreview], itemX(15), itemY(15), 1);
  failed |= TextCreateMiddle(&o[kPointsText], STRGet(0, kTextPoints), itemX(13), itemY(13) - 18, itemW(13), 16);
  failed |= PowerBarCreate(&o[kPoints], itemX(13), itemY(13), itemW(13), 17, CPBudget(CPKind(s)),
                           std::max(s.remaining, 0), 0);
  for (int f = 0; f < 6; ++f) {
    // Field f lies at layout item 5 + f, so the six fields take items 5 to 10. The labels share
    // the left edge of the box, item 4.
    failed |= TextCreate(&o[kFieldLabel0 + f], STRGet(0, kFieldLabels[f]), itemX(4) + 6, itemY(5 + f) + 4, 0, 0);
    const int32_t filter = (f == 2 || f >= 4) ? TEXTENTRY_DIGITS : (TEXTENTRY_LETTERS | TEXTENTRY_DIGITS);
    failed |= TextEntryCreate(&o[kField0 + f], sc.field[f], kFieldChars[f], 1, itemX(5 + f), itemY(5 + f), filter,
                              fieldDone);
  }
  const bool fixed = s.inTeam;
  // The jersey number of a player on a team is fixed, so its field cannot be selected.
  if (fixed) o[kField0 + 2].flags &= static_cast<uint8_t>(~GUI_SELECTABLE);
  failed |= buildList();
  // The edit ladder: back to create mode, or the created players.
  if (s.edit || sc.editCount == 0)
    failed |= ButtonCreate(&o[kEdit], FEBTN_BUTTON, STRGet(0, s.edit ? kTextTitleCreate : kTextEditLadder), itemX(14),
                           itemY(14), 2, editChosen);
  else
    failed |= LadderCreate(&o[kEdit], sc.editNames, STRGet(0, kTextEditLadder), sc.editCount, itemX(14), itemY(14), 2,
                           std::min(sc.editCount, 10), 0, 0, editChosen);
  // An empty list gets a plain button in place of a ladder; a press on it then explains why nobody
  // can be deleted.
  if (sc.deleteCount == 0)
    failed |= ButtonCreate(&o[kDelete], FEBTN_BUTTON, STRGet(0, kTextDeleteLadder), itemX(16), itemY(16), 2,
                           deleteChosen);
  else
    failed |= LadderCreate(&o[kDelete], sc.deleteNames, STRGet(0, kTextDeleteLadder), sc.deleteCount, itemX(16),
                           itemY(16), 2, std::min(sc.deleteCount, 10), 0, 0, deleteChosen);
  // The go-to ladder: trade (not in group leagues), free agents, edit
  // lines, custom teams (exhibition only), coach strategy.
  const struct {
    int32_t text;
    FETask task;
    bool offered;
  } kGoToTable[5] = {{105, TPOpen, FEMode() != 6}, {109, FAOpen, true}, {107, ELOpen, true},
                {110, CTOpen, FEMode() <= 2}, {306, COACHOpen, true}};
  // Packs the offered entries so that the ladder index fits both goTo and goToTask. Mode 6 drops
  // trade and custom teams and leaves 3 entries; mode 2 keeps all 5.
  for (const auto& g : kGoToTable)
    if (g.offered) {
      sc.goTo[sc.goToCount] = STRGet(0, g.text);
      sc.goToTask[sc.goToCount++] = g.task;
    }
  failed |= LadderCreate(&o[kGoTo], sc.goTo, STRGet(0, kTextGoTo), sc.goToCount, itemX(18), itemY(18), 2,
                         sc.goToCount, 0, 0, goToChosen);
  if (failed != 0) {
    GUIFreeObjects(o, kObjects);
    sc.objects = nullptr;
    return false;
  }
  out->objects = o;
  out->count = kObjects;
  out->focus = &o[kField0];
  return true;
}

void loadEdited(CPState& s, int slot) {
  const uint32_t pn = static_cast<uint32_t>(db::kStaticPlayers + slot);
  db::RawPlayer raw{};
  db::PlayerRecord player{};
  db::AIRec ai{};
  // Reads the stored records, not the caches. All three lie under the same player number.
  DB_readRecord(db::kChunkRawPlayers, pn, &raw);
  DB_readRecord(db::kChunkPlayerRecs, pn, &player);
  DB_readRecord(db::kChunkAIRecs, pn, &ai);
  CPLoadCreated(s, slot, raw, player, ai, g_dbCaches.teams);
}

}  // namespace

int32_t CPOpen(int32_t mode) {
  // Already open: the task only takes itself off the list, and the open screen keeps its state.
  if (screen) {
    RemoveProcessCallback(CPOpen, mode);
    return 0;
  }
  screen = new Screen{};
  Screen& sc = *screen;
  // Must come before FEScreenEnter, as build chooses between buttons and ladders by these counts.
  listCreated();
  bool edit = mode != 0;
  if (edit) {
    const db::RawPlayer* raws = DB_cachedRawPlayers();
    // Edit mode needs a slot in range that still holds a player; he may have been deleted since he
    // was chosen. Otherwise the screen opens in create mode.
    edit = editedSlot >= 0 && editedSlot < db::kCreatedPlayers && raws &&
           db::rawPosition(raws[db::kStaticPlayers + editedSlot].word1) != db::kPosEmpty;
  }
  if (edit)
    loadEdited(sc.state, editedSlot);
  else
    CPNewPlayer(sc.state, STRGet(0, kTextHomeTown));
  // Filling the state does not count as a change by the user, so leaving right away asks nothing.
  sc.state.changed = false;
  fillFields();
  const int32_t result = FEScreenEnter(CPOpen, mode, "CP_SCR.LAY", build, CPClose, nullptr);
  if (result != 0 || !sc.objects) {
    delete screen;
    screen = nullptr;
    return result;
  }
  // From here on the focus may rest on one of the rows, and keepFocusOff has to look.
  sc.built = true;
  refresh(false);
  // The player's photo at once; later faces only after the slider rests.
  sc.restValue = sc.state.photo;
  // Starts the count at its limit, so photoTask does not request the same photo again.
  sc.restRuns = kPhotoRest;
  loadCurrentPhoto();
  AddProcessCallback(photoTask, 0);
  loadPreview();
  if (sc.previewFile) {
    sc.previewShown = kPreviewFrames - 1;  // the first run shows frame 0
    sc.previewNext = timerticks.load();
    AddProcessCallback(previewTask, 0);
  }
  return 0;
}

int32_t CPClose(int32_t arg) {
  // The order matters: loads and tasks are stopped while the Screen exists, then the GUI objects
  // are taken down, and last the Screen goes, whose buffers those objects use.
  if (screen) freePhotos();
  FEScreenLeave(CPClose, arg, nullptr);
  ScreenCleanup();
  delete screen;
  screen = nullptr;
  return 0;
}

// The pointer is good until the screen closes; a reopened screen has a new state.
CPState* CPScreenState() { return screen ? &screen->state : nullptr; }
GUIObject* CPScreenObjects() { return screen ? screen->objects : nullptr; }
const char* CPLastMessage() { return lastMessage; }
CPPreviewView CPScreenPreview() {
  CPPreviewView v;
  if (!screen || !screen->previewFile) return v;
  v.frames = kPreviewFrames;
  v.shown = screen->previewShown;
  v.mirrored = screen->mirrored;
  return v;
}
CPFaceView CPScreenFace() {
  CPFaceView v;
  if (!screen) return v;
  v.shown = screen->photoShown;
  v.frame = FEPhotoShape(screen->frameFile) != nullptr;
  v.loading = screen->photoRequest >= 0;
  return v;
}
// Stored unchecked; CPOpen tests the range and whether the slot is in use.
void CPChooseEdited(int32_t slot) { editedSlot = slot; }
int CPScreenSave() { return screen && save() ? 0 : 1; }
void CPResetScreen() {
  if (screen) freePhotos();
  delete screen;
  screen = nullptr;
  // These two outlive a closed screen, so a full reset has to clear them separately.
  editedSlot = 0;
  lastMessage[0] = '\0';
}
