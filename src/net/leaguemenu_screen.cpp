// The league client's screens: the join menu (fetching the league), the
// link menu (the human teams with their owners and next opponents, the
// chat box, the legend), the password dialog and the progress box. The
// conversation behind them is leaguelink.cpp's; these screens install its
// hooks and run its frame (NLLinkPoll) from their task.
//
// The typed password lives in the dialog's entry buffer only while it is
// typed; on accept it is handed to the driver and the buffer is wiped. It
// is never drawn after that, stored or logged.
#include <array>
#include <cstdio>
#include <cstring>

#include "cmn/sha256.h"
#include "frontend/frontend.h"
#include "gui/backdrop.h"
#include "gui/buttons.h"
#include "gui/chatbox.h"
#include "gui/cornerbtn.h"
#include "gui/dialog.h"
#include "gui/drawitem.h"
#include "gui/guimgr.h"
#include "gui/guiobj.h"
#include "gui/help.h"
#include "gui/menu.h"
#include "gui/scrolllist.h"
#include "gui/statictext.h"
#include "gui/textentry.h"
#include "league/leaguerecords.h"
#include "league/leagueteams.h"
#include "league/nextgame_screen.h"
#include "net/channel.h"
#include "net/leagueclient.h"
#include "net/leaguelink.h"
#include "net/leaguemenu.h"
#include "net/pool.h"
#include "shell/dbfile.h"
#include "shell/gamefonts.h"
#include "shell/leaguecache.h"
#include "shell/strformat.h"
#include "shell/strings.h"

namespace {

// Shows the join and link menus on top of the driver in leaguelink. Each menu resets the shared
// screen object, builds its objects, installs the hooks and then starts the conversation; from
// there NLMenuTask polls the driver every frame, and the driver calls back through the hooks to
// update boxes, rows, chat and dialogs. User choices go the other way, from row, accept button and
// password entry into the driver. Changes of menu are queued as process callbacks, so a menu is
// not torn down from inside its own hook.
constexpr int32_t kTextModeBase = 155;
constexpr int32_t kTextJoinTitle = 790;
constexpr int32_t kTextJoinCaption = 791;
constexpr int32_t kTextLinkCaption = 792;
constexpr int32_t kTextPassword = 967;
constexpr int32_t kTextVersus = 968;
constexpr int32_t kTextNoGame = 948;
constexpr int32_t kTextLegendFree = 239, kTextLegendOut = 240, kTextLegendOther = 884;
constexpr int32_t kTextOwnerCaption = 936, kTextTeamCaption = 787, kTextOpponentCaption = 937;
constexpr int32_t kHelpRow = 300;

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kOut = 0xFFFFFF50;    // checked out for this game
constexpr uint32_t kOther = 0xFFAA0000;  // paired on the commissioner only, or the opponent elsewhere
constexpr uint32_t kRowFocused = 0x800000AA;
constexpr int32_t kRowHeight = 20, kRowWidth = 540, kVisibleRows = 8;

// Positions within each screen's object array; the last name of each list is its length.
enum : int32_t { kJoinTitle = 0, kJoinObjects };
enum : int32_t { kLinkTitle = 0, kLinkAccept, kLinkHelp, kLinkChat, kLinkList, kLinkObjects };
enum : int32_t { kPwCaption = 0, kPwEntry, kPwObjects };

// Text buffers of one row, rewritten in place by rowtexts when settings or check-out answers
// arrive.
struct RowText {
  char owner[24];
  char team[24];
  char opponent[80];
};

struct Screen {
  GUIObject* objects = nullptr;
  int32_t kind = 0;  // 1 join menu, 2 link menu
  int32_t box = 0;   // progress box: 0 none, 1 receiving, 2 sending
  GUIObject* rows = nullptr;
  int32_t rowcount = 0;
  // Maps a row to its league slot, needed because computer teams get no row: with human teams in
  // slots 0, 3 and 5, row 1 stands for slot 3.
  std::array<int32_t, NLP_SLOTS> rowslot{};
  std::array<RowText, NLP_SLOTS> texts{};
  char message[400] = {};
  int32_t passwordslot = -1;
  char typed[NLP_PASSWORDCHARS + 1] = {};
};
Screen screen;

// An unknown text becomes an empty string, so callers can format and draw it without a null test.
const char* text(int32_t id) {
  const char* s = STRGet(0, id);
  return s != nullptr ? s : "";
}

const char* slotname(int slot) {
  const db::LeagueHeader* h = LHLoaded();
  if (h == nullptr || slot < 0 || slot >= LHTeams(*h) || g_dbCaches.rawTeams == nullptr) return "";
  const uint8_t team = LHSlotTeam(*h, slot);
  return team < 48 ? g_dbCaches.rawTeams[team].textName : "";
}

void redraw() { GUIPostEvent(GUI_EVK_REDRAW, 0, 0, 640, 480); }

// ---- the progress box ---------------------------------------------------------------

int32_t progresstask(int32_t arg) {
  // The task takes itself off once the box is gone, so it cannot set progress on some other
  // dialog.
  if (screen.box == 0) {
    RemoveProcessCallback(progresstask, arg);
    return 0;
  }
  MenuDialogSetProgress(screen.box == 1 ? ZEBCommRecvProgress(0) : ZEBCommSendProgress(0));
  return 0;
}

void closebox() {
  if (screen.box == 0) return;
  // Zeroed before the pop; a second call then returns at the top and pops nothing else.
  screen.box = 0;
  RemoveProcessCallback(progresstask, 0);
  // The depth test keeps the menu's own level from being popped when no dialog is above it.
  if (GUIGetMenuDepth() > 1) GUIPopDialog(0);
}

void showbox(int32_t kind) {
  // Closing the old box first means there is at most one, even when one wait follows another
  // directly.
  closebox();
  if (screen.objects == nullptr) return;
  if (MenuDialog(text(NL_TEXT_WAIT), 320, 200, MENUDIALOG_PROGRESS, nullptr, nullptr) != 0) return;
  // Set only after the dialog opened. After a failure it stays 0, and closebox will not pop a
  // dialog that is not the box.
  screen.box = kind;
  AddProcessCallback(progresstask, 0);
}

// ---- the team list ----------------------------------------------------------------------

uint32_t rowcolour(int slot) {
  const db::LeagueHeader* h = LHLoaded();
  const NLClientState& s = NLState();
  // Without the commissioner's header nothing can be compared, so the row stays in the free
  // colour.
  if (h == nullptr || !s.havecopy) return kWhite;
  const bool here = LTPaired(h->team[slot]);
  const bool there = LTPaired(s.copy.team[slot]);
  // Paired here and at the commissioner means checked out by this user. Paired at the commissioner
  // only gives kOther, and so does a team not paired there whose opponent is; a team paired in the
  // local header alone stays white unless its opponent is paired there.
  if (here && there) return kOut;
  const int opponent = NLScheduleOpponent(slot);
  const bool opponentElsewhere =
      opponent >= 0 && opponent < LHTeams(*h) && LTPaired(s.copy.team[opponent]) && !there;
  if (there || opponentElsewhere) return kOther;
  return kWhite;
}

void rowtexts(int32_t i) {
  const db::LeagueHeader* h = LHLoaded();
  const int slot = screen.rowslot[static_cast<size_t>(i)];
  RowText& t = screen.texts[static_cast<size_t>(i)];
  if (h == nullptr) return;
  // The precision limits the read to the owner field, which therefore needs no terminator.
  std::snprintf(t.owner, sizeof t.owner, "(%.*s)", static_cast<int>(sizeof h->team[slot].owner), h->team[slot].owner);
  std::snprintf(t.team, sizeof t.team, "%s", slotname(slot));
  const int opponent = NLScheduleOpponent(slot);
  // No scheduled opponent, or one outside the league, shows the text for no next game.
  if (opponent >= 0 && opponent < LHTeams(*h)) {
    std::snprintf(t.opponent, sizeof t.opponent, "%s %s (%.*s)", text(kTextVersus), slotname(opponent),
                  static_cast<int>(sizeof h->team[opponent].owner), h->team[opponent].owner);
  } else {
    std::snprintf(t.opponent, sizeof t.opponent, "%s", text(kTextNoGame));
  }
}

void refreshrows() {
  for (int32_t i = 0; i < screen.rowcount; ++i) {
    rowtexts(i);
    GUIObject& row = screen.rows[i];
    const uint32_t colour = rowcolour(screen.rowslot[static_cast<size_t>(i)]);
    // Only items with visible text are recoloured; the button's empty caption keeps its own
    // colour.
    for (int32_t k = 0; k < row.itemcount; ++k)
      if (row.items[k].text != nullptr && row.items[k].text[0] != '\0') row.items[k].colour = colour;
  }
  redraw();
}

int32_t rowevent(GUIObject* object, int32_t event) {
  if (object == nullptr || event != GUI_EV_CHOSEN) return 0;
  // The identifier is the row index set by buildrows, not a slot; rowslot translates it.
  const int32_t i = object->identifier;
  if (i < 0 || i >= screen.rowcount) return 0;
  NLChooseTeam(screen.rowslot[static_cast<size_t>(i)]);
  return 0;
}

// One row per human team of the league held here.
bool buildrows(GUIObject* list) {
  const db::LeagueHeader* h = LHLoaded();
  // Reset first, so a failure below leaves no rows for refreshrows or the accessors to touch.
  screen.rowcount = 0;
  screen.rows = nullptr;
  if (h == nullptr) return false;
  // Also bounded by NLP_SLOTS, the size of rowslot and texts.
  for (int slot = 0; slot < LHTeams(*h) && slot < NLP_SLOTS; ++slot)
    if (LTHuman(h->team[slot])) screen.rowslot[static_cast<size_t>(screen.rowcount++)] = slot;
  const int32_t x = 50, y = 100;
  // A league without human teams gets a plain empty object, so the list's place in the object
  // array is still filled.
  if (screen.rowcount == 0) return ObjectsCreate(list, x, y, 0) == 0;
  screen.rows = GUIAllocObjects("teamlist", screen.rowcount);
  if (screen.rows == nullptr) return false;
  int32_t failed = 0;
  for (int32_t i = 0; i < screen.rowcount; ++i) {
    GUIObject& row = screen.rows[i];
    rowtexts(i);
    const RowText& t = screen.texts[static_cast<size_t>(i)];
    // Row positions are relative to the list, which places its container.
    failed |= FrameTextButtonCreate(&row, "", kWhite, kWhite, kWhite, kRowFocused, 0, kRowHeight * i, kRowWidth,
                                    kRowHeight, rowevent);
    // Column offsets 0, 160 and 320 within the row; with the list at x 50 they fall under the
    // captions drawn at 50, 210 and 370.
    TextConnect(&row, t.owner, 0, 4);
    TextConnect(&row, t.team, 160, 4);
    TextConnect(&row, t.opponent, 320, 4);
    row.identifier = i;
  }
  // The rows are not yet handed to the scroll list here, so they are freed directly.
  if (failed != 0) {
    GUIFreeObjects(screen.rows, screen.rowcount);
    screen.rows = nullptr;
    return false;
  }
  return ScrollListCreate(list, screen.rows, screen.rowcount, x, y, kRowWidth, kRowHeight * kVisibleRows,
                          SCROLLLIST_VERTICAL, kVisibleRows, 1, nullptr) == 0;
}

// ---- the password dialog -------------------------------------------------------------------

void wipedialog() { SecureWipe(screen.typed, sizeof screen.typed); }

// After the entry's level has closed: the dialog goes, the typed text
// reaches the driver, the buffer is wiped.
int32_t passwordtask(int32_t slot) {
  RemoveProcessCallback(passwordtask, slot);
  // The text must be handed over before the wipe, and before NLChooseTeam: with a password held
  // for this slot the driver sends the check-out, otherwise it would open this dialog again.
  NLSetTypedPassword(slot, screen.typed);
  wipedialog();
  if (GUIGetMenuDepth() > 1) GUIPopDialog(1);
  NLChooseTeam(slot);
  return 0;
}

int32_t passworddone(GUIObject*, int32_t code) {
  if (code == GUI_EV_PRESS) {
    wipedialog();  // typed from the start
    return 0;
  }
  if (code != GUI_EV_CHOSEN || screen.passwordslot < 0) return 0;
  // The slot travels as the task's argument, because passwordclosed sets screen.passwordslot back
  // to -1.
  AddProcessCallback(passwordtask, screen.passwordslot);
  return 0;
}

// Wipes on closing as well, so text typed but not accepted does not stay in the buffer.
void passwordclosed(void*, int32_t) {
  wipedialog();
  screen.passwordslot = -1;
}

// ---- hooks of the driver ---------------------------------------------------------------------

void hookmessage(int32_t id, const char* first, const char* second) {
  if (id == NL_TEXT_LOST) return;  // shown by the leave hook
  // A message may have fewer than two names; null becomes an empty string before formatting.
  STRFormat(screen.message, sizeof screen.message, text(id), {first != nullptr ? first : "", second != nullptr ? second : ""});
  MenuDialog(screen.message, 320, 240, MENUDIALOG_ACCEPT, nullptr, nullptr);
}

void hookteamlist() {
  // Only the link menu has rows; during the join menu the call does nothing.
  if (screen.kind == 2) refreshrows();
}

void hookchat(const char* line) {
  uint8_t message[COMM_URGENTMAX] = {};
  // Rebuilds the packet layout the chat box takes: two leading bytes, here zero, then the text,
  // cut so that a terminator still fits.
  std::snprintf(reinterpret_cast<char*>(message + 2), sizeof message - 2, "%s", line);
  ChatBoxAddLine(message, COMM_URGENTMAX);
}

// Runs as a separate task because the leave hook is normally reached from NLLinkPoll inside
// NLMenuTask, the very task NLMenuLeave removes.
int32_t leavetask(int32_t arg) {
  RemoveProcessCallback(leavetask, arg);
  NLMenuLeave(0);
  AddProcessCallback(LPOpen, 0);
  return 0;
}

void lostclosed(void*, int32_t) { AddProcessCallback(leavetask, 0); }

void hookleave(int32_t lost) {
  closebox();
  if (lost) {
    // After a failure the menu stays until the message is closed; lostclosed then queues the same
    // task as an ordinary leave.
    MenuDialog(text(NL_TEXT_LOST), 320, 240, MENUDIALOG_ACCEPT, nullptr, lostclosed);
    return;
  }
  AddProcessCallback(leavetask, 0);
}

int32_t openlinktask(int32_t arg) {
  RemoveProcessCallback(openlinktask, arg);
  // The join menu is torn down completely before the link menu is queued, as both use the one
  // screen object. The conversation stays active, and NLStartLink carries it on.
  NLMenuLeave(0);
  AddProcessCallback(NLLinkMenu, 0);
  return 0;
}
void hookopenlink() { AddProcessCallback(openlinktask, 0); }

void installhooks() {
  NLLinkHooks h;
  h.showbox = showbox;
  h.closebox = closebox;
  h.message = hookmessage;
  h.teamlist = hookteamlist;
  h.chatline = hookchat;
  h.openlink = hookopenlink;
  h.askpassword = NLPasswordEntry;
  h.leave = hookleave;
  // The local table may go out of scope, since the driver keeps a copy.
  NLSetLinkHooks(&h);
}

// ---- the menus ---------------------------------------------------------------------------

int32_t acceptpressed(GUIObject*, int32_t code) {
  // The synchronisation takes over the driver's single wait state, so accept is ignored until the
  // answer under way has arrived.
  if (code == GUI_EV_CHOSEN && NLLinkState().wait == NLWait::None) NLDisconnect();
  return 0;
}

bool buildjoin(FEScreenBuild* out) {
  screen.objects = GUIAllocObjects("join menu", kJoinObjects);
  if (screen.objects == nullptr) return false;
  if (TitleCreate(&screen.objects[kJoinTitle], text(kTextJoinTitle), text(kTextJoinCaption), 20, 20) != 0) {
    GUIFreeObjects(screen.objects, kJoinObjects);
    screen.objects = nullptr;
    return false;
  }
  out->objects = screen.objects;
  out->count = kJoinObjects;
  out->focus = &screen.objects[kJoinTitle];
  return true;
}

bool buildlink(FEScreenBuild* out) {
  const db::LeagueHeader* h = LHLoaded();
  if (h == nullptr) return false;
  screen.objects = GUIAllocObjects("link menu", kLinkObjects);
  if (screen.objects == nullptr) return false;
  GUIObject* o = screen.objects;
  // The title's text number follows the league type: type 2 gives 155 + 2 = 157.
  int32_t failed = TitleCreate(&o[kLinkTitle], text(kTextModeBase + LHType(*h)), text(kTextLinkCaption), 20, 20);
  failed |= IconButtonCK(&o[kLinkAccept], acceptpressed);
  failed |= HelpButtonCreateId(&o[kLinkHelp], nullptr, kHelpRow);
  failed |= ChatBoxCreate(&o[kLinkChat], 200, 300, 400, 100);
  // The rows are built only when the other objects succeeded.
  if (failed == 0 && !buildrows(&o[kLinkList])) failed = 1;
  if (failed != 0) {
    // Detached before the objects are freed, since the chat box is one of them.
    ChatBoxDetach();
    GUIFreeObjects(o, kLinkObjects);
    screen.objects = nullptr;
    return false;
  }
  out->objects = o;
  out->count = kLinkObjects;
  // The first team row gets the focus; without human teams it goes to the accept button.
  out->focus = screen.rowcount > 0 ? &screen.rows[0] : &o[kLinkAccept];
  out->paint = NLLinkPaint;
  return true;
}

void drawtext(int32_t font, uint32_t colour, int32_t x, int32_t y, const char* s) {
  FONTSelect(font);
  FONTSetColours(colour, 0xFF000000);
  FONTDrawString(FONT_SHADOW, x, y, s);
}

}  // namespace

int32_t NLJoinMenu(int32_t arg) {
  BackdropClearLogos();
  BackdropSetKind(4);
  // Must precede FEScreenEnter, whose build function stores the new objects here.
  screen = Screen{};
  screen.kind = 1;
  if (FEScreenEnter(NLJoinMenu, arg, nullptr, buildjoin, NLMenuLeave, nullptr) != 0) return 0;
  // Installed before NLStartJoin, which shows the progress box through a hook at once. If entering
  // the screen failed, neither the hooks nor the conversation are started.
  installhooks();
  AddProcessCallback(NLMenuTask, 0);
  NLStartJoin();
  return 0;
}

int32_t NLLinkMenu(int32_t arg) {
  BackdropClearLogos();
  BackdropSetKind(4);
  screen = Screen{};
  screen.kind = 2;
  // buildlink fails without a loaded league, and then no settings are requested.
  if (FEScreenEnter(NLLinkMenu, arg, nullptr, buildlink, NLMenuLeave, nullptr) != 0) return 0;
  installhooks();
  AddProcessCallback(ChatBoxTask, 0);
  AddProcessCallback(NLMenuTask, 0);
  NLStartLink();
  return 0;
}

int32_t NLMenuTask(int32_t arg) {
  // Stops itself once the screen has no objects, so the driver is not polled without a menu.
  if (screen.objects == nullptr) {
    RemoveProcessCallback(NLMenuTask, arg);
    return 0;
  }
  NLLinkPoll();
  return 0;
}

int32_t NLMenuLeave(int32_t arg) {
  closebox();
  RemoveProcessCallback(NLMenuTask, 0);
  RemoveProcessCallback(ChatBoxTask, 0);
  // Removed with the slot it was added with, so this must come before the reset of screen below.
  RemoveProcessCallback(passwordtask, screen.passwordslot);
  wipedialog();
  FEScreenLeave(NLMenuLeave, arg, nullptr);
  // Tests the menu kind, which the next line clears; the join menu has no chat box.
  if (screen.kind == 2) ChatBoxDetach();
  screen = Screen{};
  return 0;
}

void NLPasswordEntry(int32_t slot) {
  if (screen.objects == nullptr || slot < 0 || slot >= NLP_SLOTS) return;
  GUIObject* o = GUIAllocObjects("password", kPwObjects);
  if (o == nullptr) return;
  wipedialog();
  int32_t failed = TextCreate(&o[kPwCaption], text(kTextPassword), 240, 240, 0, 0);
  // The entry writes straight into screen.typed, one byte larger than its limit, and takes letters
  // and digits only.
  failed |= TextEntryCreate(&o[kPwEntry], screen.typed, NLP_PASSWORDCHARS, 1, 240, 260,
                            TEXTENTRY_LETTERS | TEXTENTRY_DIGITS, passworddone);
  // If creating or opening the dialog fails, the objects are freed here and passwordslot stays
  // unset.
  if (failed != 0 || GUIPushDialog(o, kPwObjects, &o[kPwEntry], nullptr, passwordclosed) != 0) {
    GUIFreeObjects(o, kPwObjects);
    return;
  }
  // Set only once the dialog is open; passworddone ignores an accept while it is negative.
  screen.passwordslot = slot;
  redraw();
}

void NLLinkPaint() {
  drawtext(0, kWhite, 50, 330, text(kTextLegendFree));
  drawtext(0, kOut, 50, 350, text(kTextLegendOut));
  drawtext(0, kOther, 50, 370, text(kTextLegendOther));
  drawtext(4, kWhite, 50, 80, text(kTextOwnerCaption));
  drawtext(4, kWhite, 210, 80, text(kTextTeamCaption));
  drawtext(4, kWhite, 370, 80, text(kTextOpponentCaption));
}

NLMenuInfo NLMenuState() {
  NLMenuInfo info{};
  // A kind without objects counts as no menu, as after a failed build.
  info.kind = screen.objects != nullptr ? screen.kind : 0;
  info.box = screen.box;
  info.rows = screen.rowcount;
  info.passwordslot = screen.passwordslot;
  return info;
}

GUIObject* NLMenuObjects() { return screen.objects; }
GUIObject* NLMenuRow(int32_t i) { return i >= 0 && i < screen.rowcount ? &screen.rows[i] : nullptr; }
const char* NLMenuRowText(int32_t i, int32_t column) {
  if (i < 0 || i >= screen.rowcount) return "";
  const RowText& t = screen.texts[static_cast<size_t>(i)];
  return column == 0 ? t.owner : column == 1 ? t.team : t.opponent;
}
// Computed afresh from both headers rather than read from the row, so it can run ahead of the
// screen until refreshrows has run.
uint32_t NLMenuRowColour(int32_t i) { return i >= 0 && i < screen.rowcount ? rowcolour(screen.rowslot[static_cast<size_t>(i)]) : 0; }
const char* NLPasswordBuffer() { return screen.typed; }

void NLMenuResetState() {
  // Wiped before the object is replaced; the GUI objects themselves are not freed here, only
  // forgotten.
  SecureWipe(screen.typed, sizeof screen.typed);
  screen = Screen{};
}
