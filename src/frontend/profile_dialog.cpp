// The player profile dialog: the frame, the page ladder, the accept button
// and the page container whose children each page builds.
#include <algorithm>
#include <cstring>
#include <new>

#include "cmn/memory.h"
#include "frontend/frontend.h"
#include "frontend/logos.h"
#include "frontend/photos.h"
#include "frontend/profile.h"
#include "graphics/shapes.h"
#include "gui/buttons.h"
#include "gui/dialog.h"
#include "gui/drawitem.h"
#include "gui/guimgr.h"
#include "gui/guiobj.h"
#include "gui/ladder.h"
#include "gui/layout.h"
#include "gui/menu.h"
#include "gui/pointer.h"
#include "gui/powerbar.h"
#include "gui/statictext.h"
#include "gui/stattable.h"
#include "shell/attributes.h"
#include "shell/config.h"
#include "shell/dbfile.h"
#include "shell/leaguecache.h"
#include "shell/resfile.h"
#include "shell/rfasync.h"
#include "shell/rfload.h"
#include "shell/strings.h"
#include "sound/fesfx.h"

namespace {

// Must match the number of enumerators in Obj, which index the dialog's object array.
constexpr int32_t kObjects = 6;
enum Obj : int32_t { kFrame, kName, kGroup, kLadder, kAccept, kPage };
constexpr int32_t kPageObjects = 20;  // the most a page builds: 18 bars and their labels' group
constexpr int32_t kPhotoWidth = 177;
constexpr int32_t kPhotoFallback = 2000;
constexpr uint32_t kNoTeamColour = 0xFF808080;  // a player of no team

// Lives in a block from allocblock and is built by placement new in PROFOpen. freedialog ends it
// and releases the photo, history and order blocks it owns, but not the objects.
struct Dialog {
  GUIObject* objects = nullptr;  // owned by the dialog level once pushed
  PROFOwner owner;
  int32_t result = 0;
  int32_t player = 0;
  int32_t colour = 0;
  int32_t page = 1;
  int32_t pages = 2;
  char name[PROF_NAMECHARS] = {};
  const char* pagenames[4] = {};
  PROFBio bio;
  db::AIRec ai{};
  uint8_t* history = nullptr;    // the history file (null when none)
  PROFCareer career;
  int16_t* order = nullptr;      // count + 1 rows
  char bio_lines[PROF_BIOLINES][PROF_BIOCHARS] = {};
  void* photo = nullptr;         // the photo file once loaded
  int32_t photoslot = -1;
  int32_t photonumber = -1;      // the photo being loaded or shown
  // Set once the loaded file has proved to hold a usable shape, so it says more than a non-null
  // photo does.
  bool photoready = false;
  bool closing = false;          // loads cancelled by the close queue nothing new
};

Dialog* g_dialog = nullptr;
// True from a successful push until the accept button or the close function. After an accept
// g_dialog lives on until the level closes, which is why PROFOpen tests both.
bool g_open = false;

GUIObject* container() { return g_dialog != nullptr ? &g_dialog->objects[kPage] : nullptr; }

// Frees the current page's children and the labels of the group.
void freepage() {
  GUIObject* c = container();
  if (c == nullptr) return;
  if (c->children != nullptr) GUIFreeObjects(c->children, c->childcount);
  c->children = nullptr;
  c->childcount = 0;
}

// The children are hooked into the container before a builder fills them, so a page that fails
// halfway can still be released through the container. The old page must be freed first, because
// its pointer is overwritten here.
GUIObject* pagechildren(int32_t count) {
  GUIObject* c = container();
  GUIObject* kids = GUIAllocObjects("PROF page", count);
  if (kids == nullptr) return nullptr;
  for (int32_t i = 0; i < count; ++i) kids[i].parent = c;
  c->children = kids;
  c->childcount = count;
  return kids;
}

// The photo's shape over the box, once both exist.
void showphoto() {
  if (g_dialog == nullptr || g_dialog->page != 1 || !g_dialog->photoready || g_dialog->photo == nullptr) return;
  GUIObject* c = container();
  if (c->children == nullptr || c->childcount < 1) return;
  GUIObject& box = c->children[0];
  // Item 0 is the coloured box and item 1 the place kept for the photo.
  if (box.items == nullptr || box.itemcount < 2) return;
  uint8_t* shape = FEPhotoShape(g_dialog->photo);
  if (shape == nullptr) return;
  GPShape(&box.items[1], 0, shape, 0, 0);
  GUIRedrawObject(&box);
}

// Declared early because queuephoto passes it as the callback and it calls queuephoto in turn.
void photoloaded(int32_t status, void*);

// Queues photo n, or the fallback photo when n cannot be queued.
void queuephoto(Dialog* d, int32_t n) {
  d->photonumber = n;
  d->photoslot = RFLoadPhoto(n, 1, &d->photo, memdefaultflags, photoloaded);
  // A negative slot means nothing was queued. Stopping at the fallback number keeps a failing
  // fallback from being asked for a second time here.
  if (d->photoslot >= 0 || n == kPhotoFallback) return;
  d->photonumber = kPhotoFallback;
  d->photoslot = RFLoadPhoto(kPhotoFallback, 1, &d->photo, memdefaultflags, photoloaded);
}

void photoloaded(int32_t status, void*) {
  Dialog* d = g_dialog;
  if (d == nullptr || d->closing) return;  // the dialog's close freed what it asked for
  // This load is finished, so freedialog must no longer try to cancel it.
  d->photoslot = -1;
  if (status >= 0 && FEPhotoShape(d->photo) != nullptr) {
    d->photoready = true;
    showphoto();
    return;
  }
  // A photo that failed to load or is not a sound shape file: the
  // fallback photo instead (once), else the box stays empty.
  if (d->photo != nullptr) freeblock(d->photo);
  // Cleared so that freedialog does not free the block a second time if no further photo arrives.
  d->photo = nullptr;
  // The number tells which attempt failed: a player's own photo leads to 2000, and a failing 2000
  // ends the chain.
  if (d->photonumber != kPhotoFallback) {
    queuephoto(d, kPhotoFallback);
  } else {
    d->photonumber = -1;
  }
}

int32_t buildpage1(GUIObject* kids) {
  LAYSelect("profile1.lay");
  uint32_t rgb = kNoTeamColour;
  // An index outside the table leaves the grey in place. Otherwise the three components are packed
  // below a fixed top byte: 0x12, 0x34, 0x56 become 0xFF123456.
  if (g_dialog->colour >= 0 && g_dialog->colour < static_cast<int32_t>(TeamColourTable.size())) {
    const auto& colour = TeamColourTable[static_cast<size_t>(g_dialog->colour)];
    rgb = 0xFF000000u | static_cast<uint32_t>(colour[0]) << 16 | static_cast<uint32_t>(colour[1]) << 8 |
          static_cast<uint32_t>(colour[2]);
  }
  int32_t failed = ObjectsCreate(&kids[0], LAYItemX(4), LAYItemY(4), 2);
  // Failures are collected with |=, so the remaining steps still run and LAYRelease is reached on
  // every path.
  if (kids[0].items != nullptr) failed |= GPBox(&kids[0].items[0], 0, kPhotoWidth, LAYItemH(4), rgb, -1, 0);
  const int32_t n = PROFBioLines(g_dialog->bio, g_dialog->bio_lines);
  failed |= ObjectsCreate(&kids[1], LAYItemX(3), LAYItemY(3), 0);
  for (int32_t i = 0; i < n; ++i) {
    // Index 5 is the home town, because the only optional line of PROFBioLines comes last and
    // cannot shift it.
    failed |= TextConnect(&kids[1], g_dialog->bio_lines[i], i == 5 ? 15 : 0, PROF_BIOY[i]);
  }
  LAYRelease();
  // Puts back a photo that arrived earlier, for instance while another page was showing.
  showphoto();
  return failed;
}

// Rating groups: heading text, first rating, label texts (0 ends).
struct RatingGroup {
  int32_t heading;
  int32_t first;
  int32_t labels[8];
};
// A bar's rating number is first + k, so label order matters. The four groups cover ratings 1 to
// 18 once each: 1-4, 12-16, 5-11 and 17-18 here, and 1-4, 13-16, 5-12 and 17-18 for goalies.
constexpr RatingGroup kSkaterGroups[4] = {{628, 1, {217, 218, 219, 220}},
                                          {630, 12, {230, 183, 231, 232, 233}},
                                          {629, 5, {222, 223, 224, 225, 226, 299, 228}},
                                          {631, 17, {236, 235}}};
constexpr RatingGroup kGoalieGroups[4] = {{628, 1, {217, 242, 219, 220}},
                                          {630, 13, {230, 249, 231, 233}},
                                          {629, 5, {243, 244, 245, 246, 226, 227, 247, 248}},
                                          {631, 17, {236, 235}}};

int32_t buildpage2(GUIObject* kids) {
  LAYSelect("profile2.lay");
  const bool goalie = g_dialog->bio.goalie != 0;
  const RatingGroup* groups = goalie ? kGoalieGroups : kSkaterGroups;
  const int32_t s = LAYItemY(4) - LAYItemY(3);
  const int32_t gap = LAYItemY(6) - LAYItemY(5);
  // Heading positions and the bars' x of the four groups.
  const int32_t hx[4] = {LAYItemX(3), LAYItemX(3), LAYItemX(5), LAYItemX(5)};
  // The lower group of each side starts after the heading and bars of the upper one, plus the gap:
  // five rows on the left, and on the right nine for goalies or eight for skaters. Changing the
  // length of a first or third group means changing these factors.
  const int32_t hy[4] = {LAYItemY(3), LAYItemY(3) + 5 * s + gap, LAYItemY(5), LAYItemY(6) + (goalie ? 9 : 8) * s};
  const int32_t bx[4] = {LAYItemX(3) + 140, LAYItemX(3) + 140, LAYItemX(5) + 152, LAYItemX(5) + 152};
  int32_t failed = ObjectsCreate(&kids[0], 0, 0, 0);
  // Child 0 carries the headings and labels, so the bars start at 1 and the 18 of them end at
  // child 18.
  int32_t bar = 1;
  for (int32_t g = 0; g < 4; ++g) {
    failed |= TextConnect(&kids[0], STRGet(0, groups[g].heading), hx[g], hy[g]);
    for (int32_t k = 0; k < 8 && groups[g].labels[k] != 0 && bar < kPageObjects; ++k) {
      const int32_t rating = groups[g].first + k;
      const AttrGetter get = goalie ? AttrAccessors.goalieGet[rating] : AttrAccessors.skaterGet[rating];
      // The clamp comes before the + 10, so a stored 0 to 15 becomes 10 to 25 and cannot pass the
      // 25 given to PowerBarCreate.
      const int32_t value = std::clamp(get(&g_dialog->ai), 0, 15) + 10;
      const int32_t y = hy[g] + (k + 1) * s;
      // The two offsets give the same indent: 140 - 128 and 152 - 140 both put a label 12 pixels
      // right of its group's heading.
      failed |= TextConnect(&kids[0], STRGet(0, groups[g].labels[k]), bx[g] - (g < 2 ? 128 : 140), y);
      failed |= PowerBarCreate(&kids[bar++], bx[g], y, 70, 11, 25, value, 0);
    }
  }
  LAYRelease();
  return failed;
}

int32_t buildcareer(GUIObject* kids, int32_t playoffs) {
  LAYSelect("profile3.lay");
  PROFCareer& c = g_dialog->career;
  // Pages 3 and 4 share this one record, so the flag must be set before the table is filled or
  // sorted; every figure's offset depends on it.
  c.playoffs = playoffs;
  const int32_t rows = c.history.count + 1;
  // Rows start in stored order with the totals item, equal to the count, at the end. The 16-bit
  // cast holds because PROFFindHistory rejects counts above 1000.
  for (int32_t i = 0; i < rows; ++i) g_dialog->order[i] = static_cast<int16_t>(i);
  GUIObject* t = &kids[0];
  // At most eight rows are asked for at once: three seasons give four rows with the totals, while
  // twelve seasons still give eight.
  int32_t failed = StatTableCreate(t, LAYItemX(2), LAYItemY(2), rows, c.tables.n, rows < 8 ? rows : 8, 5, 50, 60, 20,
                                   1, g_dialog->order, nullptr);
  failed |= StatTableSetColumn0(t, STRGet(0, 830), &c, PROFSeasonDisplay, PROFSeasonCompare);
  // Table column 0 is the season, so column m takes its caption and functions from entry m - 1.
  for (int32_t m = 1; m <= c.tables.n; ++m) {
    failed |= InitStatColumn(t, m, STRGet(0, c.tables.caption[m - 1]), &c, 1, c.tables.display[m - 1],
                             c.tables.compare[m - 1]);
  }
  SortStatItem(t, 0);
  SetupStatItem(t);
  LAYRelease();
  return failed;
}

int32_t buildpage(int32_t page) {
  GUIObject* kids = pagechildren(kPageObjects);
  if (kids == nullptr) return 1;
  // Set before the builder runs, because buildpage1 ends in showphoto, which draws nothing unless
  // the page is already 1.
  g_dialog->page = page;
  switch (page) {
    case 1:
      return buildpage1(kids);
    case 2:
      return buildpage2(kids);
    // Pages 3 and 4 both come here and differ in the playoff flag alone. Callers keep the page
    // within 1 to 4.
    default:
      return buildcareer(kids, page == 4 ? 1 : 0);
  }
}

void redrawdialog() {
  // Item 1 of this layout is the rectangle PROFOpen gave the frame, so the whole dialog is redrawn
  // whichever page is up.
  LAYSelect("profile1.lay");
  GUIPostEvent(GUI_EVK_REDRAW, LAYItemX(1), LAYItemY(1), LAYItemW(1), LAYItemH(1));
  LAYRelease();
}

int32_t pagechosen(GUIObject* ladder, int32_t code) {
  if (code != GUI_EV_CHOSEN && code != GUI_EV_PRESS) return 0;
  // The ladder counts from 0 and the pages from 1. A second event for the same choice is harmless,
  // since PROFShowPage ignores the current page.
  PROFShowPage(LadderCurrent(ladder) + 1);
  return 0;
}

int32_t acceptpressed(GUIObject*, int32_t code) {
  if (code == GUI_EV_PRESS) PROFAccept();
  return 0;
}

// The objects are left alone: before the push PROFOpen frees them itself, and afterwards they
// belong to the level.
void freedialog() {
  if (g_dialog == nullptr) return;
  g_dialog->closing = true;
  if (g_dialog->photoslot >= 0) RFAsyncCancel(g_dialog->photoslot);
  if (g_dialog->photo != nullptr) freeblock(g_dialog->photo);
  if (g_dialog->history != nullptr) freeblock(g_dialog->history);
  if (g_dialog->order != nullptr) freeblock(g_dialog->order);
  Dialog* d = g_dialog;
  g_dialog = nullptr;
  // The block came from allocblock, so the destructor is called by hand before the memory goes
  // back.
  d->~Dialog();
  freeblock(d);
}

// The level's close function: the owner hears the result; the dialog's
// blocks go (the level frees the objects and the page's children with them).
void dialogclosed(void*, int32_t result) {
  g_open = false;
  if (g_dialog == nullptr) return;
  // Copied out because freedialog destroys the record it sits in. The callback runs last, with
  // both globals already cleared, so it may open another profile.
  const PROFOwner owner = g_dialog->owner;
  freedialog();
  if (owner.callback != nullptr) owner.callback(owner.userdata, result);
}

// Reads what the pages show of player p.
void readplayer(Dialog* d, int32_t p) {
  db::RawPlayer raw{};
  uint32_t count = 0;
  if (db::RawPlayer* all = DB_loadRawPlayers(&count); all != nullptr) {
    // Takes a copy of the one record so the whole list can be freed at once. A player beyond the
    // count keeps zeroes, which gives an empty name.
    if (static_cast<uint32_t>(p) < count) raw = all[p];
    DB_freeBlock(reinterpret_cast<void**>(&all));
  }
  PROFFormatName(d->name, raw.firstName, sizeof raw.firstName, raw.lastName, sizeof raw.lastName);
  d->bio.goalie = db::rawPosition(raw.word1) == db::kPosGoalie ? 1 : 0;
  if (const db::AIRec* ai = g_dbCaches.aiRecs; ai != nullptr) d->ai = ai[p];
  // Bits 0-4 hold the height, 5-12 the weight and 13 the hand. The word 11410 gives 18, 100 and 1:
  // 72 inches, 200 pounds and hand bit set.
  d->bio.height = static_cast<int32_t>(d->ai.word[1] & 31u);
  d->bio.weight = static_cast<int32_t>(d->ai.word[1] >> 5 & 0xFFu);
  d->bio.hand = static_cast<int32_t>(d->ai.word[1] >> 13 & 1u);
  db::PlayerRecord rec{};
  rec.birthDay = -1;
  rec.draftWord = 0xFFFF;
  if (DB_readRecord(db::kChunkPlayerRecs, static_cast<uint32_t>(p), &rec) == nullptr) {
    // Starts afresh so that nothing a failed read wrote is shown; -1 and 0xFFFF are the values
    // PROFBioLines prints as "not available".
    rec = db::PlayerRecord{};
    rec.birthDay = -1;
    rec.draftWord = 0xFFFF;
  }
  std::memcpy(d->bio.hometown, rec.homeTown, sizeof d->bio.hometown);
  d->bio.birthday = rec.birthDay;
  d->bio.draft = rec.draftWord;
  uint8_t career[db::kRecordSize[db::kChunkCareerStats]] = {};
  if (DB_readRecord(db::kChunkCareerStats, static_cast<uint32_t>(p), career) != nullptr) {
    // Bytes 4 and 5 form a signed number, low byte first. If the read fails, traded stays 0 and
    // teamleft 255, which suppresses the trade line.
    d->bio.traded = static_cast<int16_t>(static_cast<uint16_t>(career[4] | career[5] << 8));
    d->bio.teamleft = career[6];
  }
  d->bio.teamleftname = "";
  if (d->bio.teamleft < db::kRawTeams && g_dbCaches.rawTeams != nullptr) {
    // Only the pointer is kept, so the team cache has to stay loaded while page 1 can be built.
    d->bio.teamleftname = g_dbCaches.rawTeams[d->bio.teamleft].name;
  }
  d->bio.mode = gSettings.current_mode;
  d->bio.language = gSettings.language;
  // The photo number: bits 3-14 of the second word; the loader takes
  // numbers above 2000 as the fallback photo.
  const int32_t photo = static_cast<int32_t>(raw.word1 >> 3 & 0xFFFu);
  queuephoto(d, photo > kPhotoFallback ? kPhotoFallback : photo);
}

// Must follow readplayer, whose goalie flag selects the column tables.
void readhistory(Dialog* d, int32_t p) {
  d->career.label = 912;
  d->career.goalie = d->bio.goalie;
  PROFSelectTables(&d->career);
  if (p < PROF_HISTORYPLAYERS) {
    d->history = static_cast<uint8_t*>(RFLoadById0(280, memdefaultflags));
    // The records stay inside the d->history block, which is therefore kept until the dialog
    // closes.
    if (d->history != nullptr) d->career.history = PROFFindHistory(d->history, blocksize(d->history), p);
  }
  d->order = static_cast<int16_t*>(
      allocblock("PROF rows", static_cast<int32_t>(sizeof(int16_t)) * (d->career.history.count + 1), memdefaultflags));
  // buildcareer writes to the order array unchecked, so without it the career pages are not
  // offered.
  d->pages = d->order != nullptr ? PROFPageCount(p, d->career.history) : 2;
}

}  // namespace

int32_t PROFOpen(int32_t arg, const PROFOwner* owner, int32_t result) {
  // The mask makes the number 0 to 65535, so the upper bound is the only one to test. An argument
  // of 327780 means player 100 with colour 5.
  const int32_t p = arg & 0xFFFF;
  if (g_open || g_dialog != nullptr || p >= db::kPlayerNumbers) return 1;
  void* block = allocblock("PROF dialog", static_cast<int32_t>(sizeof(Dialog)), memdefaultflags);
  if (block == nullptr) return 1;
  g_dialog = new (block) Dialog{};
  Dialog* d = g_dialog;
  if (owner != nullptr) d->owner = *owner;
  d->result = result;
  d->player = p;
  d->colour = arg >> 16 & 0xFFFF;
  readplayer(d, p);
  readhistory(d, p);
  const int32_t names[4] = {829, 268, 799, 800};
  for (int32_t i = 0; i < 4; ++i) d->pagenames[i] = STRGet(0, names[i]);

  d->objects = GUIAllocObjects("PROF objects", kObjects);
  // No object exists yet, so freedialog alone undoes everything, including the photo load already
  // queued.
  if (d->objects == nullptr) {
    freedialog();
    return 1;
  }
  GUIObject* o = d->objects;
  LAYSelect("profile1.lay");
  int32_t failed = DialogCreate(&o[kFrame], LAYItemX(1), LAYItemY(1), LAYItemW(1), LAYItemH(1));
  failed |= TextCreate(&o[kName], d->name, LAYItemX(2), LAYItemY(2) + LAYItemH(2) / 2 - 8, 0, 0);
  failed |= ObjectsCreate(&o[kGroup], LAYItemX(2), LAYItemY(2) + 15, 0);
  failed |= LadderCreate(&o[kLadder], d->pagenames, STRGet(0, 913), d->pages, LAYItemX(5), LAYItemY(5), 1, 4, 1, 1,
                         pagechosen);
  failed |= AcceptButtonCreate(&o[kAccept], LAYItemX(6), LAYItemY(6), acceptpressed);
  failed |= ObjectsCreate(&o[kPage], 0, 0, 0);
  // Kept in locals because the layout is released here and buildpage selects its own, while the
  // pointer limits are set after that.
  const int32_t x = LAYItemX(1), y = LAYItemY(1), w = LAYItemW(1), h = LAYItemH(1);
  LAYRelease();
  if (failed == 0) failed = buildpage(1);
  if (failed != 0) {
    // freedialog does not touch the objects, so they are released separately, page children
    // included, while the record holding their texts still exists.
    GUIFreeObjects(o, kObjects);
    freedialog();
    return 1;
  }
  PTRPushLimits(x, y, w, h);
  FESFXPlay(4);
  if (GUIPushDialog(o, kObjects, &o[kAccept], nullptr, dialogclosed) != 0) {
    // Undoes the push above, so a refused dialog does not leave the pointer confined.
    PTRPopLimits();
    GUIFreeObjects(o, kObjects);
    freedialog();
    return 1;
  }
  g_open = true;
  return 0;
}

bool PROFIsOpen() { return g_open; }
int32_t PROFCurrentPage() { return g_dialog != nullptr ? g_dialog->page : 0; }
int32_t PROFPagesOffered() { return g_dialog != nullptr ? g_dialog->pages : 0; }

int32_t PROFPhotoShown() {
  // photonumber is also set while a load is under way, so photoready decides whether it counts as
  // shown.
  return g_dialog != nullptr && g_dialog->photoready ? g_dialog->photonumber : -1;
}

void PROFShowPage(int32_t page) {
  // The bound is the number of pages offered, so a player without career tables cannot reach pages
  // 3 and 4.
  if (g_dialog == nullptr || page < 1 || page > g_dialog->pages || page == g_dialog->page) return;
  freepage();
  // A page that could not be built leaves an empty container, and the dialog stays open with its
  // ladder and button.
  if (buildpage(page) != 0) freepage();
  GUIMarkOverlaps(g_dialog->objects, kObjects);
  redrawdialog();
}

void PROFAccept() {
  if (!g_open || g_dialog == nullptr) return;
  // Cleared first, so a second press before the dialog is gone neither queues another pop nor
  // removes the pointer limits twice.
  g_open = false;
  // The pop is handed on and not made here; the memory is released later in dialogclosed, which
  // passes the result to the owner.
  AddProcessCallback(GUIPopDialog, g_dialog->result);
  PTRPopLimits();
}
