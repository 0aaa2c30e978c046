// The connection screen (see connectscreen.h).
#include "net/connectscreen.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "cmn/timer.h"
#include "frontend/frontend.h"
#include "frontend/gamesetup.h"
#include "gui/backdrop.h"
#include "gui/buttons.h"
#include "gui/cornerbtn.h"
#include "gui/dialog.h"
#include "gui/guimgr.h"
#include "gui/guiobj.h"
#include "gui/ladder.h"
#include "gui/menu.h"
#include "gui/statictext.h"
#include "gui/textentry.h"
#include "net/channel.h"
#include "net/commish.h"
#include "net/leaguemenu.h"
#include "net/lobby.h"
#include "net/modemlist.h"
#include "net/pool.h"
#include "shell/config.h"
#include "shell/dbfile.h"
#include "shell/strings.h"

namespace {

constexpr int32_t kTextTitle = 662;
constexpr int32_t kTextLeague = 189;
constexpr int32_t kTextLeagueGame = 1046;
constexpr int32_t kTextHeadToHead = 2;
constexpr int32_t kTextProbing = 995;
constexpr int32_t kTextLadder = 982;
// The ids for COM1 to COM4 follow one another, so a port number counted from 0 is added to this:
// port 2 shows text 647. kTextSpeed1 is the base of the four speed texts in the same way.
constexpr int32_t kTextCom1 = 645;
constexpr int32_t kTextSpeed1 = 658;
constexpr int32_t kTextHost = 664;
constexpr int32_t kTextJoin = 665;
constexpr int32_t kTextOwnAddress = 1023;
constexpr int32_t kTextPlayoffs = 489;
constexpr int32_t kNameChars = 12;
constexpr int32_t kRowHeight = 25;
constexpr int32_t kRowsX = 190;
constexpr int32_t kRowsY = 150;

// Which panel each panel object belongs to (0: none, always shown).
constexpr std::array<int32_t, CONNECT_OBJ_COUNT> panelof() {
  // Slots not assigned here stay 0, which is how the league name, although it comes after the IPX
  // rows, belongs to no panel. A new transport-specific slot needs an entry here, or it shows
  // under every transport.
  std::array<int32_t, CONNECT_OBJ_COUNT> p{};
  p[CONNECT_OBJ_CABLEPORT] = p[CONNECT_OBJ_CABLESPEED] = p[CONNECT_OBJ_CABLEROLE] = COMM_CABLE;
  p[CONNECT_OBJ_MODEM] = p[CONNECT_OBJ_MODEMNAME] = p[CONNECT_OBJ_MODEMNUMBER] = COMM_MODEM;
  p[CONNECT_OBJ_MODEMPORT] = p[CONNECT_OBJ_MODEMROLE] = COMM_MODEM;
  p[CONNECT_OBJ_IPXCREATE] = p[CONNECT_OBJ_IPXNAME] = COMM_IPX;
  for (int32_t i = CONNECT_OBJ_ROW0; i < CONNECT_OBJ_ROW0 + CONNECT_OBJ_ROWS; ++i)
    p[static_cast<size_t>(i)] = COMM_IPX;
  p[CONNECT_OBJ_TCPOWN] = p[CONNECT_OBJ_TCPADDRESS] = p[CONNECT_OBJ_TCPROLE] = COMM_TCP;
  return p;
}
constexpr std::array<int32_t, CONNECT_OBJ_COUNT> kPanelOf = panelof();

// State of the screen that outlives a single visit. ConnectLeave clears only objects and count;
// the rest stays until the next ConnectEnter or build overwrites it, or ConnectScreenResetState
// clears it.
struct Screen {
  GUIObject* objects = nullptr;
  int32_t count = 0;
  int32_t ladder[4] = {};
  int32_t laddercount = 0;
  // The choice arrays live here and not on build's stack, so the pointers handed to the ladder and
  // the spinners stay valid after build returns.
  const char* ladderchoices[4] = {};
  const char* comchoices[4] = {};
  const char* speedchoices[CONNECT_SPEEDS] = {};
  const char* rolechoices[2] = {};
  const char* modemcomchoices[4] = {};
  // Whether each object the screen built exists for this purpose (objects
  // a purpose does not have stay hidden whatever the transport).
  bool present[CONNECT_OBJ_COUNT] = {};
  // For IPX: 0 shows the list of found games, 1 the name entry for a game to host. The value is
  // also used directly as connectstate.host.
  int32_t createview = 0;
  // Raised by ConnectRefreshTask and startrefresh; ConnectListTask searches again when it differs
  // from the value it last saw.
  int32_t refreshcount = 0;
  // Rows counted at the last showrows. It is -1 until the first one, which is how ConnectListTask
  // knows that no search has been shown yet; an empty result stores 0.
  int32_t listedcount = -1;
  int32_t modemcount = 0;
  ModemEntry* modems = nullptr;
  // Set at the end of ConnectEnter. While it is false, probe scans the COM ports and ConnectEnter
  // empties the telephone number and address.
  bool visited = false;
  int32_t available = 0;  // protocol bits found by the probe
  char leaguename[96] = {};
};
Screen screen;
// After Go: the lobby for a head-to-head connect, the commissioner's screen
// or the league client's join and link menus for a network league.
ConnectTargets defaulttargets() {
  ConnectTargets t;
  t.lobbyhost = FEMultiHost;
  t.lobbyjoin = FEMultiJoin;
  t.commissioner = CommishEnter;
  t.clientjoin = NLJoinMenu;
  t.clientlink = NLLinkMenu;
  return t;
}
ConnectTargets targets = defaulttargets();
// True while a caller's table is installed, so that ConnectScreenResetState leaves that table in
// place.
bool targetsset = false;
ConnectProbeFunc probehook = nullptr;
ConnectOwnAddressFunc ownaddresshook = nullptr;

const char* text(int32_t id) {
  const char* s = STRGet(0, id);
  return s != nullptr ? s : "";
}

int32_t rate() {
  // A frequency that is not positive is replaced by 120, so intervals built from it cannot become
  // zero: six seconds are then 720 ticks.
  const int32_t r = timerfrequency.load();
  return r > 0 ? r : 120;
}

bool headtohead() {
  // Tests the single bit, so a league game (4 with 0x20) counts as head-to-head here too.
  return (connectstate.flags & CONNECT_HEADTOHEAD) != 0;
}
bool commissioner() {
  return (connectstate.flags & CONNECT_COMMISSIONER) != 0;
}

// Static objects become visible but are not made selectable. Hiding clears both flags, so a hidden
// object does not stay selectable.
void setshown(GUIObject& o, bool shown) {
  if (shown) {
    o.flags |= GUI_VISIBLE;
    if (o.kind != GUI_KIND_STATIC) o.flags |= GUI_SELECTABLE;
  } else {
    o.flags &= static_cast<uint8_t>(~(GUI_VISIBLE | GUI_SELECTABLE));
  }
}

// Shows the chosen transport's panel (and, for IPX, the view showing).
void showpanels() {
  if (screen.objects == nullptr) return;
  int32_t rows = 0;
  ConnectFoundGames(&rows);
  // Starts at the first panel slot, so the title, back button, ladder, name entry and accept
  // button are never touched. On a machine without transports count is 2 and the loop does
  // nothing.
  for (int32_t i = CONNECT_OBJ_CABLEPORT; i < screen.count; ++i) {
    const auto slot = static_cast<size_t>(i);
    // An object shows only if build made it and it belongs either to no panel or to the chosen
    // transport's.
    bool shown = screen.present[slot] && (kPanelOf[slot] == 0 || kPanelOf[slot] == connectstate.transport);
    if (shown && connectstate.transport == COMM_IPX) {
      if (i == CONNECT_OBJ_IPXNAME) shown = screen.createview != 0;
      // The create button and the rows belong to the list view. The panel test keeps the league
      // name, whose slot is above the rows, out of this rule.
      if (i == CONNECT_OBJ_IPXCREATE || (kPanelOf[slot] == COMM_IPX && i >= CONNECT_OBJ_ROW0))
        shown = screen.createview == 0;
      // Only rows with a game behind them show: with three games found, rows 0 to 2 stay and 3 to
      // 7 are hidden.
      if (i >= CONNECT_OBJ_ROW0 && i < CONNECT_OBJ_ROW0 + CONNECT_OBJ_ROWS)
        shown = shown && i - CONNECT_OBJ_ROW0 < rows;
    }
    setshown(screen.objects[i], shown);
  }
  GUIPostEvent(GUI_EVK_REDRAW, 0, 0, 640, 480);
}

// The rows of the found-games list: one 25-pixel row per game with its
// name (shown as plain text), the selected one highlighted.
void showrows() {
  if (screen.objects == nullptr) return;
  int32_t count = 0;
  NetGameInfo* games = ConnectFoundGames(&count);
  // Games beyond the eighth get no row. Rows past the count keep their old text, which does no
  // harm because showpanels hides them below.
  for (int32_t r = 0; r < CONNECT_OBJ_ROWS; ++r) {
    GUIObject& row = screen.objects[CONNECT_OBJ_ROW0 + r];
    if (r < count && games != nullptr) {
      ButtonSetText(&row, games[r].desc.name);
      if (r == connectstate.selectedgame) {
        row.flags |= GUI_DRAWFOCUSED;
      } else {
        row.flags &= static_cast<uint8_t>(~GUI_DRAWFOCUSED);
      }
    }
  }
  // Stored even when nothing was found, which ends the "first search" state of ConnectListTask.
  screen.listedcount = count;
  showpanels();
}

void stoprefresh() {
  // Stops only the timed counting. ConnectListTask stays registered until it removes itself or
  // ConnectLeave removes it.
  delsystemtask(ConnectRefreshTask);
}

void startrefresh() {
  // Searching makes sense only in the IPX list view, and the commissioner has no list. Callers
  // must therefore set the transport and createview before calling this.
  if (connectstate.transport != COMM_IPX || screen.createview != 0 || commissioner()) return;
  // Removed before it is added, so that calling this again while it runs restarts the interval and
  // does not leave two counters.
  delsystemtask(ConnectRefreshTask);
  addsystemtask(ConnectRefreshTask, 6 * rate(), 0);
  // Counted up at once, so the list task searches on its next run and does not wait out the first
  // six seconds.
  ++screen.refreshcount;
  AddProcessCallback(ConnectListTask, 0);
}

// ---- callbacks ------------------------------------------------------------------------

int32_t ladderchosen(GUIObject* object, int32_t event) {
  if (event != GUI_EV_CHOSEN && event != GUI_EV_PRESS) return 0;
  const int32_t choice = LadderCurrent(object);
  // The ladder lists only the transports offered, so its row number has to be turned into a
  // protocol bit through screen.ladder. An index outside the list is ignored.
  if (choice >= 0 && choice < screen.laddercount) ConnectChooseTransport(screen.ladder[choice]);
  return 0;
}

int32_t cableportchosen(GUIObject* object, int32_t) {
  // This is a position among the ports found, not a port number: with only COM2 and COM4 present,
  // choice 1 means comports[1], which is port 3.
  connectstate.comchoice = SpinnerCurrent(object);
  return 0;
}
int32_t speedchosen(GUIObject* object, int32_t) {
  connectstate.speedchoice = SpinnerCurrent(object);
  return 0;
}
int32_t rolechosen(GUIObject* object, int32_t) {
  // The first spinner entry is the host text, so index 0 gives host 1 and index 1 gives host 0.
  // build does the reverse when it sets the spinners.
  connectstate.host = SpinnerCurrent(object) == 0 ? 1 : 0;
  // Every role spinner shows the same choice.
  for (int32_t slot : {CONNECT_OBJ_CABLEROLE, CONNECT_OBJ_MODEMROLE, CONNECT_OBJ_TCPROLE}) {
    // The spinner that was just used is skipped, as are those that build did not make for this
    // purpose.
    if (slot < screen.count && &screen.objects[slot] != object && screen.present[slot])
      SpinnerSetIndex(&screen.objects[slot], SpinnerCurrent(object));
  }
  return 0;
}
int32_t modemportchosen(GUIObject* object, int32_t) {
  // Unlike the cable spinner, this one lists all four ports, so its index is the port number
  // itself.
  connectstate.modemcomport = SpinnerCurrent(object);
  return 0;
}
int32_t modempressed(GUIObject*, int32_t event) {
  if (event != GUI_EV_PRESS || screen.modemcount <= 0) return 0;
  // Each press moves to the next modem and wraps at the end: with three modems, 2 is followed by
  // 0.
  connectstate.modemchoice = (connectstate.modemchoice + 1) % screen.modemcount;
  GUIObject& name = screen.objects[CONNECT_OBJ_MODEMNAME];
  // The old text's items are cleared before the object is created anew in the same slot.
  // showpanels then sets its visibility by the panel rules again.
  if (name.items != nullptr) ObjectClear(&name);
  TextCreate(&name, screen.modems[connectstate.modemchoice].model, 330, 200, 280, 20);
  showpanels();
  return 0;
}
int32_t entrydone(GUIObject*, int32_t) {
  // Nothing is left to do here: each entry was created directly on the settings or connectstate
  // buffer it edits.
  return 0;
}

int32_t createpressed(GUIObject*, int32_t event) {
  if (event != GUI_EV_PRESS) return 0;
  // Set before showpanels, which picks the view from it. ConnectListTask also sees it and removes
  // itself on its next run.
  screen.createview = 1;
  connectstate.host = 1;
  stoprefresh();
  showpanels();
  return 0;
}

int32_t rowpressed(GUIObject* object, int32_t event) {
  if (event != GUI_EV_PRESS || screen.objects == nullptr) return 0;
  // The rows are consecutive slots, so the distance from the first row is the index of the game in
  // the found list.
  connectstate.selectedgame = static_cast<int32_t>(object - &screen.objects[CONNECT_OBJ_ROW0]);
  showrows();
  return 0;
}

// ---- the next screens ------------------------------------------------------------------

// The stand-in of a next screen not built yet: the connection just made is
// closed again, and the front end's not-built message shows.
int32_t notbuilt(int32_t arg) {
  // A process callback keeps being called until it is removed, so this one-time task takes itself
  // off first, with the argument it was called with.
  RemoveProcessCallback(notbuilt, arg);
  ZEBCommFree();
  NQShutdown();
  comm_shutdown();
  comm_reset();
  AddProcessCallback(GSNotBuilt, 0);
  return 0;
}

ConnectTask target(ConnectNext next) {
  const ConnectTargets& t = targets;
  ConnectTask task = nullptr;
  switch (next) {
    case CONNECT_NEXT_LOBBYHOST:
      task = t.lobbyhost;
      break;
    case CONNECT_NEXT_LOBBYJOIN:
      task = t.lobbyjoin;
      break;
    case CONNECT_NEXT_COMMISSIONER:
      task = t.commissioner;
      break;
    case CONNECT_NEXT_CLIENTJOIN:
      task = t.clientjoin;
      break;
    case CONNECT_NEXT_CLIENTLINK:
      task = t.clientlink;
      break;
    default:
      break;
  }
  return task != nullptr ? task : notbuilt;
}

// Reports a hosted point-to-point connection to the pool's open callback.
int32_t reportopen(int32_t arg) {
  RemoveProcessCallback(reportopen, arg);
  NQCallOpen(comm_currentconn());
  return 0;
}

// ---- building ----------------------------------------------------------------------------

void probe() {
  comm_init();
  // The ports are tested on the first visit only; later visits reuse the stored result.
  if (!screen.visited) {
    connectstate.comportcount = 0;
    connectstate.cableports = 0;
    for (int32_t port = 0; port < 4; ++port) {
      if (comm_checkport(port) != 0) {
        // Found ports are packed to the front while the mask keeps their real numbers: COM2 and
        // COM4 give comports {1, 3}, a count of 2 and cableports 0x0A.
        connectstate.comports[connectstate.comportcount++] = port;
        connectstate.cableports |= 1 << port;
      }
    }
  }
  // Without a hook the comma expression runs the probe first and then takes its result; with a
  // hook neither call is made.
  screen.available = probehook != nullptr ? probehook() : (comm_probe(), comm_available());
  screen.modems = MODEMList(&screen.modemcount);
  // With a null list the count is forced to 0, since the count is what build and modempressed test
  // before they index the list.
  if (screen.modems == nullptr) screen.modemcount = 0;
}

// Makes the objects for the current purpose. It reads what probe found, so probe must have run
// before. Each creation's result is gathered in failed and judged once at the end.
bool build(FEScreenBuild* out) {
  screen.objects = GUIAllocObjects("test menu", CONNECT_OBJ_COUNT);
  if (screen.objects == nullptr) return false;
  GUIObject* o = screen.objects;
  // Cleared on every build, because the purpose, and with it the set of objects, can differ from
  // the last visit.
  std::fill(std::begin(screen.present), std::end(screen.present), false);
  const int32_t flags = connectstate.flags;
  // The league roles are tested first, then the league game bit: flags 0x11 give text 189, flags
  // 0x24 give 1046 and plain 4 gives 2.
  const int32_t titleid = (flags & (CONNECT_LEAGUECLIENT | CONNECT_COMMISSIONER)) != 0 ? kTextLeague
                          : (flags & CONNECT_LEAGUEGAME) != 0                          ? kTextLeagueGame
                                                                                       : kTextHeadToHead;
  int32_t failed = TitleCreate(&o[CONNECT_OBJ_TITLE], text(kTextTitle), text(titleid), 0x8000, 0);
  failed |= IconButtonIX(&o[CONNECT_OBJ_BACK], ConnectBackEvent);
  screen.present[CONNECT_OBJ_TITLE] = screen.present[CONNECT_OBJ_BACK] = true;
  screen.laddercount = ConnectTransportLadder(screen.available, screen.ladder);
  if (screen.laddercount == 0) {
    // Only the title and back slots are in use, so the later slots, which were not created, are
    // left out.
    screen.count = 2;
    connectstate.transport = 0;
  } else {
    // Indexed by protocol bit, not by ladder row; only the entries for the bits 1, 2, 4 and 8 hold
    // a text.
    static constexpr int32_t kLadderText[9] = {0, 655, 656, 0, 654, 0, 0, 0, 653};
    for (int32_t i = 0; i < screen.laddercount; ++i)
      screen.ladderchoices[i] = text(kLadderText[screen.ladder[i]]);
    failed |= LadderCreate(&o[CONNECT_OBJ_LADDER], screen.ladderchoices, text(kTextLadder),
                           screen.laddercount, 42, 89, 2, screen.laddercount, 1, 0, ladderchosen);
    LadderSetCurrent(&o[CONNECT_OBJ_LADDER], 0);
    failed |= TextEntryCreate(&o[CONNECT_OBJ_NAME], gSettings.chat_name, kNameChars, 2, 187, 363,
                              TEXTENTRY_DIGITS | TEXTENTRY_LETTERS | TEXTENTRY_STOP, entrydone);
    failed |= AcceptButtonCreate(&o[CONNECT_OBJ_ACCEPT], 560, 400, ConnectGoEvent);
    for (int32_t i = CONNECT_OBJ_LADDER; i <= CONNECT_OBJ_ACCEPT; ++i) screen.present[i] = true;
    for (int32_t i = 0; i < 2; ++i) screen.rolechoices[i] = text(i == 0 ? kTextHost : kTextJoin);
    const int32_t rolechoice = connectstate.host != 0 ? 0 : 1;
    // Direct cable.
    for (int32_t i = 0; i < connectstate.comportcount; ++i)
      screen.comchoices[i] = text(kTextCom1 + connectstate.comports[i]);
    for (int32_t i = 0; i < CONNECT_SPEEDS; ++i) screen.speedchoices[i] = text(kTextSpeed1 + i);
    // Without a COM port there is nothing to choose from, so the port spinner is left out and its
    // slot stays not present.
    if (connectstate.comportcount > 0) {
      failed |= SpinnerCreate(&o[CONNECT_OBJ_CABLEPORT], screen.comchoices, connectstate.comportcount, 330,
                              120, 1, cableportchosen);
      SpinnerSetIndex(&o[CONNECT_OBJ_CABLEPORT], connectstate.comchoice);
      screen.present[CONNECT_OBJ_CABLEPORT] = true;
    }
    failed |= SpinnerCreate(&o[CONNECT_OBJ_CABLESPEED], screen.speedchoices, CONNECT_SPEEDS, 330, 160, 1,
                            speedchosen);
    SpinnerSetIndex(&o[CONNECT_OBJ_CABLESPEED], connectstate.speedchoice);
    screen.present[CONNECT_OBJ_CABLESPEED] = true;
    // The three role spinners share one position, which works because each belongs to a different
    // panel. Purposes other than head-to-head have none: ConnectChooseTransport fixes their role.
    for (int32_t slot : {CONNECT_OBJ_CABLEROLE, CONNECT_OBJ_MODEMROLE, CONNECT_OBJ_TCPROLE}) {
      if (!headtohead()) continue;
      failed |= SpinnerCreate(&o[slot], screen.rolechoices, 2, 330, 280, 1, rolechosen);
      SpinnerSetIndex(&o[slot], rolechoice);
      screen.present[slot] = true;
    }
    // Modem.
    if (screen.modemcount > 0) {
      // The modem list is fetched on each visit and may have shrunk since the choice was made:
      // choice 4 with two modems left becomes 1.
      connectstate.modemchoice = std::clamp(connectstate.modemchoice, 0, screen.modemcount - 1);
      failed |= ButtonCreate(&o[CONNECT_OBJ_MODEM], FEBTN_BUTTON, text(654), 190, 200, 2, modempressed);
      failed |= TextCreate(&o[CONNECT_OBJ_MODEMNAME], screen.modems[connectstate.modemchoice].model, 330, 200,
                           280, 20);
      screen.present[CONNECT_OBJ_MODEM] = screen.present[CONNECT_OBJ_MODEMNAME] = true;
      bool someunknown = false;
      // A negative comport marks a modem whose port is not known. One such entry is enough for the
      // port spinner to be built.
      for (int32_t i = 0; i < screen.modemcount; ++i) someunknown |= screen.modems[i].comport < 0;
      if (someunknown) {
        for (int32_t i = 0; i < 4; ++i) screen.modemcomchoices[i] = text(kTextCom1 + i);
        failed |=
            SpinnerCreate(&o[CONNECT_OBJ_MODEMPORT], screen.modemcomchoices, 4, 330, 240, 1, modemportchosen);
        SpinnerSetIndex(&o[CONNECT_OBJ_MODEMPORT], connectstate.modemcomport);
        screen.present[CONNECT_OBJ_MODEMPORT] = true;
      }
    }
    // The commissioner only hosts and so needs no number or address to call. A head-to-head screen
    // gets both even as host, since the role can still be switched.
    if ((flags & (CONNECT_LEAGUECLIENT | CONNECT_HEADTOHEAD)) != 0) {
      failed |= TextEntryCreate(&o[CONNECT_OBJ_MODEMNUMBER], connectstate.phone, CONNECT_TEXTLEN, 2, 330, 160,
                                TEXTENTRY_DIGITS, entrydone);
      screen.present[CONNECT_OBJ_MODEMNUMBER] = true;
      failed |= TextEntryCreate(&o[CONNECT_OBJ_TCPADDRESS], connectstate.address, CONNECT_TEXTLEN, 2, 330,
                                160, TEXTENTRY_DIGITS | TEXTENTRY_STOP, entrydone);
      screen.present[CONNECT_OBJ_TCPADDRESS] = true;
    }
    // IPX: the join view's rows and create button, the create view's name.
    if (!commissioner()) {
      for (int32_t r = 0; r < CONNECT_OBJ_ROWS; ++r) {
        // Created empty; showrows puts in the names once a search has run.
        failed |= FrameTextButtonCreate(&o[CONNECT_OBJ_ROW0 + r], "", FEBTN_TEXT_NORMAL, FEBTN_TEXT_FOCUSED,
                                        FEBTN_TEXT_PRESSED, FEBTN_BOX_FOCUSED, kRowsX,
                                        kRowsY + r * kRowHeight, 300, kRowHeight, rowpressed);
        screen.present[CONNECT_OBJ_ROW0 + r] = true;
      }
      if (headtohead()) {
        // To the right of the list (the name entry is at the foot of the
        // screen, the rows fill 150..350).
        failed |= ButtonCreate(&o[CONNECT_OBJ_IPXCREATE], FEBTN_BUTTON, text(kTextHost), 500, 150, 2,
                               createpressed);
        failed |= TextEntryCreate(&o[CONNECT_OBJ_IPXNAME], connectstate.gamename, CONNECT_GAMENAMELEN, 2, 190,
                                  160, TEXTENTRY_DIGITS | TEXTENTRY_LETTERS, entrydone);
        screen.present[CONNECT_OBJ_IPXCREATE] = screen.present[CONNECT_OBJ_IPXNAME] = true;
      }
    }
    // TCP: the machine's own address when known.
    if (const char* own = ownaddresshook != nullptr ? ownaddresshook() : comm_hostaddress(); own != nullptr) {
      failed |= TextCreate(&o[CONNECT_OBJ_TCPOWN], text(kTextOwnAddress), 190, 120, 130, 20);
      // The address stands beside its label (the offsets are from the label).
      failed |= TextConnect(&o[CONNECT_OBJ_TCPOWN], own, 140, 0);
      screen.present[CONNECT_OBJ_TCPOWN] = true;
    }
    // The current league's name (with the playoffs text once they have
    // started) on the commissioner and league client screens.
    if ((flags & (CONNECT_LEAGUECLIENT | CONNECT_COMMISSIONER)) != 0) {
      const char* league = DB_currentLeagueName(nullptr);
      if (league != nullptr) {
        // The header may be missing even when there is a name; the plain name is then shown. Both
        // calls below cut a long name to fit the buffer.
        const db::LeagueHeader* header = g_dbCaches.header;
        if (header != nullptr && (header->flags & db::kLeagueFlagPlayoffs) != 0) {
          std::snprintf(screen.leaguename, sizeof screen.leaguename, "%s (%s)", league, text(kTextPlayoffs));
        } else {
          std::snprintf(screen.leaguename, sizeof screen.leaguename, "%s", league);
        }
        failed |= TextCreateMiddle(&o[CONNECT_OBJ_LEAGUENAME], screen.leaguename, 320, 75, 600, 20);
        screen.present[CONNECT_OBJ_LEAGUENAME] = true;
      }
    }
    // Covers the whole array, including slots this purpose did not create; the present flags keep
    // those hidden.
    screen.count = CONNECT_OBJ_COUNT;
  }
  if (failed != 0) {
    // Frees the full number allocated, which differs from count when no transport was found.
    // Clearing the pointer makes showpanels, showrows and ConnectListTask do nothing.
    GUIFreeObjects(screen.objects, CONNECT_OBJ_COUNT);
    screen.objects = nullptr;
    return false;
  }
  out->objects = screen.objects;
  out->count = screen.count;
  out->focus = screen.laddercount > 0 ? &o[CONNECT_OBJ_LADDER] : &o[CONNECT_OBJ_BACK];
  return true;
}

}  // namespace

void ConnectSetTargets(const ConnectTargets* t) {
  // The table is copied, so the caller's need not outlive the call.
  targets = t != nullptr ? *t : defaulttargets();
  targetsset = t != nullptr;
}

GUIObject* ConnectObjects(int32_t* count) {
  if (count != nullptr) *count = screen.objects != nullptr ? screen.count : 0;
  return screen.objects;
}

void ConnectSetProbe(ConnectProbeFunc probe) {
  probehook = probe;
}

void ConnectSetOwnAddress(ConnectOwnAddressFunc own) {
  ownaddresshook = own;
}

int32_t ConnectCreateView() {
  return screen.createview;
}

void ConnectScreenResetState() {
  stoprefresh();
  // Must come before the assignment below, which forgets the pointer and with it whether there is
  // a list to free.
  if (screen.modems != nullptr) MODEMFreeList();
  screen = Screen{};
  if (!targetsset) targets = defaulttargets();
}

int32_t ConnectEnter(int32_t flags) {
  if (screen.objects == nullptr) StaticPopup(text(kTextProbing));
  BackdropClearLogos();
  BackdropFrameMode(5);
  BackdropSetKind(4);
  // Taken now because visited is set further down, before the last use of this value.
  const bool firstvisit = !screen.visited;
  connectstate.flags = flags;
  screen.createview = 0;
  // Has to run before FEScreenEnter, since build uses the transports and modems found here.
  probe();
  if (firstvisit) {
    connectstate.phone[0] = '\0';
    connectstate.address[0] = '\0';
  }
  // For a league game only machines about to play the same game accept
  // each other: the identification is the league's seed and the pending
  // game's day and teams.
  if ((flags & CONNECT_LEAGUEGAME) != 0 && g_dbCaches.header != nullptr) {
    // Only the low 16 bits of the seed go into the identification: 0x12345678 is sent as 0x5678.
    const db::LeagueHeader& h = *g_dbCaches.header;
    comm_sethandshakeids(static_cast<uint16_t>(h.seed & 0xFFFF), h.currentGame.day, h.currentGame.home,
                         h.currentGame.away);
  }
  const int32_t result = FEScreenEnter(ConnectEnter, flags, "lanjoin.lay", build, ConnectLeave, nullptr);
  screen.visited = true;
  // The first ladder entry is chosen only after the objects exist, so that its panel can be shown.
  // If the screen failed to open, no transport is started.
  if (result == 0 && screen.laddercount > 0) ConnectChooseTransport(screen.ladder[0]);
  if (!firstvisit) waittickstasks(rate());
  return result;
}

int32_t ConnectLeave(int32_t arg) {
  // The refresh and the list task are stopped before the objects go, because the list task writes
  // into the rows.
  stoprefresh();
  RemoveProcessCallback(ConnectListTask, 0);
  FEScreenLeave(ConnectLeave, arg, nullptr);
  // Leaving the screen freed its objects with the menu.
  screen.objects = nullptr;
  screen.count = 0;
  return 0;
}

void ConnectChooseTransport(int32_t bit) {
  const int32_t old = connectstate.transport;
  // Leaving IPX closes its service and stops the searches; choosing IPX again while it is active
  // skips this.
  if (old == COMM_IPX && bit != COMM_IPX) {
    stoprefresh();
    ipx_shutdown();
  }
  connectstate.transport = bit;
  // The index belongs to the list as it stood, so every choice of a transport starts with no game
  // selected.
  connectstate.selectedgame = -1;
  if (bit == COMM_IPX) {
    comm_pickprotocol(COMM_IPX);
    if (!commissioner()) ipx_init(gSettings.chat_name);
    // IPX has no role spinner; the view showing decides between hosting and joining. startrefresh
    // comes last because it tests the transport set above.
    connectstate.host = screen.createview;
    startrefresh();
  } else if (headtohead() && screen.objects != nullptr && screen.present[CONNECT_OBJ_TCPROLE]) {
    // Any role spinner would do, as rolechosen keeps them equal; the TCP one stands for all three.
    connectstate.host = SpinnerCurrent(&screen.objects[CONNECT_OBJ_TCPROLE]) == 0 ? 1 : 0;
  }
  // These two purposes have a fixed role, which overrides whatever was set above: the commissioner
  // hosts, a league client joins.
  if (commissioner()) connectstate.host = 1;
  if ((connectstate.flags & CONNECT_LEAGUECLIENT) != 0) connectstate.host = 0;
  showpanels();
}

int32_t ConnectRefreshTask(int32_t, int32_t) {
  // Only counts. The search waits for answers, so it is left to ConnectListTask, which runs as a
  // process callback.
  ++screen.refreshcount;
  return 0;
}

namespace {

int32_t searchinput(int32_t, int32_t) {
  GUIPollInput();
  return 0;
}

}  // namespace

int32_t ConnectListTask(int32_t arg) {
  if (screen.objects == nullptr || connectstate.transport != COMM_IPX || screen.createview != 0) {
    // Ends itself once the screen, the transport or the view no longer fits; startrefresh
    // registers it again.
    RemoveProcessCallback(ConnectListTask, arg);
    return 0;
  }
  static int32_t seen = -1;
  // Nothing to do until the counter moves, unless no list has been shown yet. After a search at
  // count 1, the next one starts when the timer makes it 2.
  if (seen == screen.refreshcount && screen.listedcount >= 0) return 0;
  // Noted before the search, so a refresh counted while the search runs still leads to another
  // one.
  seen = screen.refreshcount;
  // The search waits for answers for a while with the screen's frames
  // stopped; meanwhile the pointer is still read into the GUI's queue, so a
  // click given during the search is not lost but acts once it is over.
  addsystemtask(searchinput, 1, 0);
  // Passes 1 only while listedcount is still -1; showrows below then stores the real count.
  ClientListCreate(screen.listedcount < 0 ? 1 : 0);
  delsystemtask(searchinput);
  showrows();
  return 0;
}

int32_t ConnectGoEvent(GUIObject*, int32_t event) {
  // The accept button is a shape button: a click (or its key) delivers a
  // press; a chosen event (the screen's own callers) does the same.
  if (event != GUI_EV_PRESS && event != GUI_EV_CHOSEN) return 0;
  if (connectstate.transport == COMM_IPX) connectstate.host = screen.createview;
  const ConnectNext next = ConnectGo();
  // ConnectGo has already shown its message, so the screen simply stays as it is.
  if (next == CONNECT_NEXT_NONE) return 0;
  // Queued and not called directly, because this runs inside the callback of an object that
  // ConnectLeave frees.
  AddProcessCallback(ConnectLeave, 0);
  AddProcessCallback(target(next), 0);
  // A hosted point-to-point connection is reported to the pool's open
  // callback once the next screen is up.
  if (connectstate.transport != COMM_IPX &&
      (next == CONNECT_NEXT_COMMISSIONER || next == CONNECT_NEXT_LOBBYHOST))
    AddProcessCallback(reportopen, 0);
  return 0;
}

int32_t ConnectBackEvent(GUIObject*, int32_t event) {
  if (event != GUI_EV_PRESS) return 0;
  if (connectstate.transport == COMM_IPX && screen.createview != 0) {
    // From the create view, back leads only to the list. createview must be 0 before startrefresh,
    // which otherwise returns without starting anything.
    screen.createview = 0;
    connectstate.host = 0;
    startrefresh();
    showpanels();
    return 0;
  }
  AddProcessCallback(ConnectLeave, 0);
  // Without a screen to return to, only the leave task is queued.
  if (FEReturnScreen != nullptr) AddProcessCallback(FEReturnScreen, 0);
  ipx_shutdown();
  comm_reset();
  return 0;
}
