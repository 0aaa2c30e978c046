// The front end's multiplayer lobby (see lobby.h).
#include "net/lobby.h"

#include <array>
#include <cstring>

#include "cmn/bytes.h"
#include "cmn/timer.h"
#include "frontend/ctrlselect.h"
#include "frontend/frontend.h"
#include "gui/chatbox.h"
#include "gui/dialog.h"
#include "gui/guimgr.h"
#include "gui/guiobj.h"
#include "gui/menu.h"
#include "ingame/ingame.h"
#include "league/nextgame_screen.h"
#include "net/channel.h"
#include "net/connectscreen.h"
#include "net/netserver.h"
#include "net/pool.h"
#include "shell/dbfile.h"
#include "shell/gameinfo.h"
#include "shell/strings.h"

namespace {

using db::ConstructedGame;

// Requests the callbacks raise for the poll task.
enum Request : uint32_t {
  REQ_LEAVE = 1u << 0,
  REQ_SENDGAME = 1u << 1,
  REQ_CLOSEBOX = 1u << 2,
  REQ_RECVBOX = 1u << 3,
  REQ_SENDBOX = 1u << 4,
  REQ_OPENCS = 1u << 5,
  REQ_REDRAW = 1u << 6,
  REQ_QUEUENET = 1u << 7,
  REQ_PROMPT = 1u << 8,
  REQ_STEPDONE = 1u << 9,
  REQ_START = 1u << 10,
  REQ_REQUEST = 1u << 11,  // urgent 7 still to be sent
};

// Room for the chat that arrives between two runs of the poll task, which empties the list each
// time; a ninth line in that span is dropped.
constexpr int32_t kChatLines = 8;
constexpr int32_t kDelays = 8;
constexpr int32_t kLeagueCompare = 112;  // leading bytes of a team block compared

// One chat line as it came off the wire: raw bytes that are not terminated, so the length has to
// travel with them.
struct ChatLine {
  uint8_t bytes[COMM_URGENTMAX];
  int32_t length;
};

// The lobby. Fields the callbacks touch are guarded by the channel layer's
// lock (CommLock); the menu, the box and the tasks belong to the main thread.
struct Lobby {
  // One of the FEMULTI_ values, or whatever 16-bit value packets 3 and 8 carried.
  int16_t lobbystate = FEMULTI_NONE;
  uint16_t inlobby = 0;
  uint16_t slotschanged = 0;
  // Start delays that have already run out; FEMultiReadyCount reports them and
  // FEMultiResetReadyCount zeroes them.
  int16_t startdelays = 0;
  uint16_t started = 0;
  uint16_t csopen = 0;
  // Nonzero once this machine no longer needs packet 3 to let it in. A host starts out joined, so
  // a bad packet 3 cannot throw it out.
  uint16_t joined = 0;
  int32_t ownnumber = 0;
  bool host = false;
  // Set once by the poll task when it accepts a leave. From then on packets and transfers are
  // ignored until FEMultiSetup clears it.
  bool leaving = false;
  uint32_t requests = 0;
  std::array<ChatLine, kChatLines> chat{};
  int32_t chatcount = 0;
  std::array<int32_t, kDelays> delaydue{};
  int32_t delaycount = 0;
  // Main thread.
  GUIObject* block = nullptr;
  int32_t box = 0;
  // Keeps FEMultiSendGame from rebuilding the description on every frame in which the channel is
  // busy.
  bool uploadbuilt = false;
};
Lobby lobby;
// What the channel sends from: a transfer's buffer must outlive the send.
ConstructedGame upload{};

// Starts out with null pointers. The entries take a null csopen as the sign that the defaults
// still have to be filled in.
FEMultiTargets targets;

const char* text(int32_t id) {
  const char* s = STRGet(0, id);
  return s != nullptr ? s : "";
}

bool leaguemode() {
  const int32_t mode = FEMode();
  return mode >= FEMODE_SEASON && mode <= 7;
}

// The argument is unsigned, so a wire value with its top bit set is rejected as too large instead
// of turning negative. 0 and 14 both fail.
bool validnumber(uint32_t n) { return n >= 1 && n <= 13; }

// For callers that do not hold the lock themselves; code already inside a locked block sets the
// bits directly.
void request(uint32_t bits) {
  CommLock lock;
  lobby.requests |= bits;
}

// Returns a reference into the front end's block, so an assignment through it changes the game the
// other screens read.
ConstructedGame& localgame() { return FEGameBlock().game; }

// ---- defaults of the target table ----------------------------------------------------

void showpopup(int32_t id) { StaticPopup(text(id)); }

// Every pointer gets a value here, because the lobby calls its targets without testing them for
// null.
FEMultiTargets defaulttargets() {
  FEMultiTargets t;
  t.csopen = CSOpen;
  t.csclose = CSClose;
  t.netstepdone = CSNetStepDone;
  t.queuenettask = CSQueueNetTask;
  t.netprompt = CSNetPromptTask;
  t.refreshslots = CSRefreshSlots;
  t.redrawslots = CSRedrawSlots;
  t.nextgame = LPOpen;
  t.connect = ConnectEnter;
  t.popup = showpopup;
  return t;
}

// ---- the progress box -------------------------------------------------------------------

int32_t progresstask(int32_t arg) {
  // With no box open there is nothing to drive, so the task takes itself off the list.
  if (lobby.box == 0) {
    RemoveProcessCallback(progresstask, arg);
    return 0;
  }
  MenuDialogSetProgress(lobby.box == 1 ? ZEBCommRecvProgress(0) : ZEBCommSendProgress(0));
  return 0;
}

// Does nothing without an open box, so callers need not check first. The depth test keeps the
// lobby's own menu from being popped when the dialog is already gone.
void closebox() {
  if (lobby.box == 0) return;
  lobby.box = 0;
  RemoveProcessCallback(progresstask, 0);
  if (GUIGetMenuDepth() > 1) GUIPopDialog(0);
}

// kind 1: the receive percent of channel 0 drives the bar; 2: the send one.
void showbox(int32_t kind) {
  // Only one box exists at a time: a send box that follows a receive box replaces it.
  closebox();
  // The kind is stored only after the dialog opened, so a failed dialog leaves box at 0 and a
  // later closebox pops nothing.
  if (MenuDialog(text(FEMULTI_TEXT_WAIT), 0, 0, MENUDIALOG_PROGRESS, nullptr, nullptr) != 0) return;
  lobby.box = kind;
  AddProcessCallback(progresstask, 0);
}

// ---- the lobby's screen -------------------------------------------------------------------

// The lobby's menu: one static object under the pop-ups and progress boxes.
void createmenu() {
  lobby.block = GUIAllocObjects("multi menu", 1);
  if (lobby.block != nullptr) GUICreateMenu(lobby.block, 1);
}

// Closes everything the network holds: the channels and the connection
// below, the server, the network role of the game.
void closenetwork() {
  // The poll task goes first, so that it cannot turn requests into screens while the network is
  // being taken down.
  RemoveProcessCallback(FEMultiPollTask, 0);
  ZEBCommPurge();
  NGSStop();
  NQSetOpenCallback(nullptr);
  // The role is kept in the exhibition settings and in the game block, and both have to be
  // cleared.
  ExhibSettings.netRole = 0;
  localgame().netRole = 0;
  // The leaving flag is deliberately not among the values reset here: it stays set, so packets and
  // transfers that still come in are ignored.
  CommLock lock;
  lobby.inlobby = 0;
  lobby.lobbystate = FEMULTI_NONE;
  lobby.requests = 0;
  lobby.chatcount = 0;
  lobby.delaycount = 0;
}

// ---- GUI tasks the requests become ---------------------------------------------------------

int32_t opencstask(int32_t arg) {
  RemoveProcessCallback(opencstask, arg);
  // The progress box lies on top of the lobby's menu and has to go before the screen is left.
  closebox();
  {
    CommLock lock;
    // A leave that was accepted first wins, and a second open request finds csopen set and does
    // nothing.
    if (lobby.leaving || lobby.csopen != 0) return 0;
    lobby.csopen = 1;
  }
  GUILeaveScreen();
  // Leaving the screen ends the use of the menu object, so the pointer is dropped with it.
  lobby.block = nullptr;
  AddProcessCallback(targets.csopen, 8);
  AddProcessCallback(ChatBoxTask, 0);
  return 0;
}

int32_t starttask(int32_t arg) {
  RemoveProcessCallback(starttask, arg);
  // The target runs before the lock is taken, so screen code is not entered with the channel layer
  // held up.
  targets.csclose(2);
  CommLock lock;
  // From here on a lost connection is reported to the pause code instead of ending the lobby.
  lobby.started = 1;
  return 0;
}

// Takes a received description: the local game block becomes it.
void takegame(const ConstructedGame& in) { localgame() = in; }

// Whether a received league game is the game of the local league: same
// league, day, schedule word, mode, kind, arena, teams and the leading part
// of both team blocks.
bool sameleaguegame(const ConstructedGame& in, const ConstructedGame& local, const db::LeagueHeader& h) {
  if (in.leagueIdentity != h.seed) return false;
  if (in.day != local.day || in.schedKind != local.schedKind) return false;
  if (in.mode != local.mode || in.gameKind != local.gameKind || in.arena != local.arena) return false;
  if (in.homeTeam != local.homeTeam || in.awayTeam != local.awayTeam) return false;
  for (int32_t s = 0; s < 2; ++s) {
    // Only the first kLeagueCompare bytes of each team block have to agree; a difference further
    // on does not refuse the game.
    if (std::memcmp(&in.side[s], &local.side[s], kLeagueCompare) != 0) return false;
  }
  return true;
}

// Puts this machine's side of the local league game into the received
// description: its users and devices (owned by this machine) and its team
// block. The received rules stay.
void mergeleaguegame(ConstructedGame& in, const ConstructedGame& local, const db::LeagueHeader& h, int32_t own) {
  // The slot is checked against 26 before it indexes the table. The side is home when the local
  // user's team is the received home team, otherwise away.
  const bool home = h.userSlot < 26 && h.slotTeam[h.userSlot] == in.homeTeam;
  const int32_t s = home ? 0 : 1;
  for (int32_t i = 0; i < 6; ++i) {
    // Slots without a local user are zeroed rather than skipped, so nothing the sender had in this
    // side's slots survives the merge.
    if (local.users[s][i] > 0) {
      in.users[s][i] = local.users[s][i];
      in.devices[s][i] = local.devices[s][i];
      in.owner[s][i] = static_cast<int16_t>(own);
    } else {
      in.users[s][i] = 0;
      in.devices[s][i] = 0;
      in.owner[s][i] = 0;
    }
  }
  in.side[s] = local.side[s];
}

// Transfer 8 on a joining machine; false when the game cannot be joined.
bool joingame(const ConstructedGame& in) {
  // Outside a league there is nothing to compare or merge: the description is taken as it is and
  // the controller select screen can open at once.
  if (!leaguemode()) {
    takegame(in);
    lobby.lobbystate = FEMULTI_OPEN;
    lobby.requests |= REQ_CLOSEBOX | REQ_OPENCS;
    return true;
  }
  const db::LeagueHeader* h = g_dbCaches.header;
  if (h == nullptr || !sameleaguegame(in, localgame(), *h)) return false;
  // The merge works on a copy, so a result that fails the check leaves the local game block as it
  // was.
  ConstructedGame merged = in;
  mergeleaguegame(merged, localgame(), *h, lobby.ownnumber);
  // The received block was already checked, but the merge has put new users, devices and a team
  // block into it, so the result is checked again.
  if (DB_validateConstructedGame(merged, true) != 0) return false;
  takegame(merged);
  upload = merged;
  // Unlike FEMultiSendGame this does not retry: a busy channel also counts as failure and the
  // caller leaves the lobby.
  if (ZEBCommSend(NGST_MERGED, 0, &upload, NGS_GAMESIZE, FEMultiOnSendDone, FEMultiOnTransferFail) != 0)
    return false;
  // The select screen is not requested yet; FEMultiOnSendDone does that when the merged game has
  // gone out.
  lobby.requests |= REQ_SENDBOX;
  return true;
}

// A received description: exactly a game block's first part that passes
// the checks of a peer's block.
bool readgame(const uint8_t* buffer, int32_t size, ConstructedGame* out) {
  if (buffer == nullptr || size != NGS_GAMESIZE) return false;
  // The copy takes the size of the structure, so ConstructedGame must not grow beyond
  // NGS_GAMESIZE. The output is written before the check and is only usable when true is returned.
  std::memcpy(out, buffer, sizeof *out);
  return DB_validateConstructedGame(*out, true) == 0;
}

void takecontrollers(const uint8_t* buffer, int32_t size) {
  if (buffer == nullptr || size != NGS_CTRLSIZE) return;
  // The received part is laid over a copy of the current game, which replaces the local block only
  // if the whole still passes.
  ConstructedGame g = localgame();
  std::memcpy(reinterpret_cast<uint8_t*>(&g) + NGS_CTRLOFFSET, buffer, NGS_CTRLSIZE);
  // The part holds users, devices and owners: a block they make invalid
  // is not taken.
  if (DB_validateConstructedGame(g, true) != 0) return;
  takegame(g);
  // The poll task sees this and has the slots refreshed on the main thread.
  lobby.slotschanged = 1;
}

void takenames(const uint8_t* buffer, int32_t size) {
  if (buffer == nullptr || size != NGS_NAMESSIZE) return;
  // The host keeps the names it already has and only redraws its labels; a joining machine
  // overwrites its table.
  if (!lobby.host) {
    std::memcpy(&netplayernames, buffer, sizeof netplayernames);
    // The sender may have filled a name to its last byte, so the last one is forced to zero.
    for (auto& name : netplayernames.name) name[sizeof name - 1] = '\0';
  }
  lobby.requests |= REQ_REDRAW;
}

// Called with the lock held. A delay armed at tick 1000 is due at 1300; when all entries are
// taken, a further one is not recorded.
void armdelay() {
  if (lobby.delaycount < kDelays) lobby.delaydue[static_cast<size_t>(lobby.delaycount++)] = getticks() + FEMULTI_STARTDELAY;
}

// Counts the start delays whose time has come.
void countdelays() {
  CommLock lock;
  // Delays still running are moved down over the finished ones. With due ticks 100 and 500 at tick
  // 200, the first is counted, 500 moves to index 0 and one entry is left.
  int32_t kept = 0;
  for (int32_t i = 0; i < lobby.delaycount; ++i) {
    const int32_t due = lobby.delaydue[static_cast<size_t>(i)];
    if (tickdiff(getticks(), due) >= 0) {
      ++lobby.startdelays;
    } else {
      lobby.delaydue[static_cast<size_t>(kept++)] = due;
    }
  }
  lobby.delaycount = kept;
}

// Called with the lock held. If the channel does not take the message, the bit stays set and the
// poll task tries again on its next run.
void sendrequest() {
  if (ZEBCommSendUrgent(NGSU_REQUEST, 0, nullptr, 0) == COMM_OK) {
    lobby.requests &= ~static_cast<uint32_t>(REQ_REQUEST);
  } else {
    lobby.requests |= REQ_REQUEST;
  }
}

// The caller must hold the lock; request is the variant that takes it.
void leavelobby() { lobby.requests |= REQ_LEAVE; }

}  // namespace

// ---- the target table -------------------------------------------------------------------

void FEMultiSetTargets(const FEMultiTargets* t) { targets = t != nullptr ? *t : defaulttargets(); }

// ---- entries ------------------------------------------------------------------------------

void FEMultiSetup(int32_t host) {
  if (targets.csopen == nullptr) targets = defaulttargets();
  ZEBCommSetRecv(0, FEMultiOnTransfer, FEMultiOnTransferStart, FEMultiOnTransferFail);
  ZEBCommSetPacketRecv(0, FEMultiOnChat, FEMultiOnPacket);
  // Clears the mark FEMultiConnectionLost may have left from an earlier match.
  PAUSESetLostLink(0);
  {
    CommLock lock;
    lobby.host = host != 0;
    lobby.joined = host != 0 ? 1 : 0;
    lobby.lobbystate = FEMULTI_NONE;
    // A host is in the lobby from the start and uses the host's number until packet 0 gives it
    // another.
    lobby.inlobby = host != 0 ? 1 : 0;
    lobby.ownnumber = host != 0 ? NGS_HOSTPLAYER : 0;
    lobby.slotschanged = 0;
    lobby.leaving = false;
    lobby.requests = 0;
    lobby.chatcount = 0;
    lobby.delaycount = 0;
  }
  lobby.uploadbuilt = false;
  // Removed before it is added, so a second setup does not rely on the task being absent.
  RemoveProcessCallback(FEMultiPollTask, 0);
  AddProcessCallback(FEMultiPollTask, 0);
}

int32_t FEMultiHost(int32_t arg) {
  RemoveProcessCallback(FEMultiHost, arg);
  if (targets.csopen == nullptr) targets = defaulttargets();
  // The pool's callbacks are in place before the server is started, so no connection is made
  // without them.
  NQSetOpenCallback(NGSOnConnect);
  NQSetCloseCallback(NGSOnDisconnect);
  ZEBCommLinkLocal();
  NGSMultiGames(1);
  FEMultiSetup(1);
  createmenu();
  targets.popup(FEMULTI_TEXT_WAIT);
  // The wait keeps the system tasks running. The create message follows it and needs FEMultiSetup
  // done before, since its answer comes in through FEMultiOnPacket.
  waittickstasks(FEMULTI_HOSTWAIT);
  ZEBCommSendUrgent(NGSU_CREATE, 0, nullptr, 0);
  return 0;
}

int32_t FEMultiJoin(int32_t arg) {
  RemoveProcessCallback(FEMultiJoin, arg);
  if (targets.csopen == nullptr) targets = defaulttargets();
  {
    CommLock lock;
    // A csopen left from an earlier game would make opencstask return early and would send a lost
    // connection down the wrong branch.
    lobby.started = 0;
    lobby.csopen = 0;
    lobby.startdelays = 0;
  }
  GUISetFocus(GUIGetMenu(), nullptr);
  FEMultiSetup(0);
  // Set after FEMultiSetup, so a connection lost from here on raises its request after the reset
  // of the requests and is not wiped by it.
  NQSetCloseCallback(FEMultiConnectionLost);
  createmenu();
  targets.popup(FEMULTI_TEXT_JOINING);
  waittickstasks(FEMULTI_JOINWAIT);
  ZEBCommSendUrgent(NGSU_QUERY, 0, nullptr, 0);
  return 0;
}

int32_t FEMultiInLobby() {
  CommLock lock;
  return lobby.inlobby;
}

void FEMultiResetReadyCount() {
  CommLock lock;
  lobby.startdelays = 0;
}

int32_t FEMultiReadyCount() {
  CommLock lock;
  // The fixed 1 lets a caller that waits for a count go on when no lobby is active.
  return lobby.inlobby != 0 ? lobby.startdelays : 1;
}

int32_t FEMultiSendGame(int32_t arg) {
  int32_t own = 0;
  {
    CommLock lock;
    // Any state but FEMULTI_NONE means the description is already on its way or the game is open,
    // so a repeated packet 0 sends nothing more.
    if (lobby.leaving || lobby.lobbystate != FEMULTI_NONE) {
      RemoveProcessCallback(FEMultiSendGame, arg);
      return 0;
    }
    own = lobby.ownnumber;
  }
  ConstructedGame& g = localgame();
  if (!lobby.uploadbuilt) {
    std::memset(g.slotState, 0, sizeof g.slotState);
    if (!leaguemode()) {
      // The description is built from the exhibition settings with the
      // network role of a hosted game.
      db::ExhibSettings* cached = g_dbCaches.exhib;
      // DB_constructGame reads the settings through the cache pointer, so without cached settings
      // the global ones are put there for the call.
      db::ExhibSettings& e = cached != nullptr ? *cached : ExhibSettings;
      e.netRole = 3;
      g_dbCaches.exhib = &e;
      const db::GameInfo* built = DB_constructGame(&FEGameBlock());
      // Restored before the result is tested, so the failure path leaves the cache pointer as it
      // was too.
      g_dbCaches.exhib = cached;
      if (built == nullptr) {
        RemoveProcessCallback(FEMultiSendGame, arg);
        request(REQ_LEAVE);
        return 0;
      }
    }
    g.netRole = 3;
    g.localMachine = static_cast<uint32_t>(own);
    for (int32_t s = 0; s < 2; ++s) {
      for (int32_t i = 0; i < 6; ++i) {
        // Every occupied slot belongs to the creator at this point. With own number 1, users 5 and
        // 0 give owners 1 and 0 and slot states 1 and 0.
        const bool used = g.users[s][i] > 0;
        g.owner[s][i] = static_cast<int16_t>(used ? own : 0);
        g.slotState[s][i] = used ? 1 : 0;
      }
    }
    lobby.uploadbuilt = true;
  }
  // The lock is held from the copy to the new state. Otherwise a send completed on the other
  // thread could store FEMULTI_OPEN first and have FEMULTI_UPLOADED written over it.
  CommLock lock;
  upload = g;
  const int32_t r = ZEBCommSend(NGST_CREATE, 0, &upload, NGS_GAMESIZE, FEMultiOnSendDone, FEMultiOnTransferFail);
  if (r == COMM_BUSY) return 0;  // again next frame
  RemoveProcessCallback(FEMultiSendGame, arg);
  // Any other error will not go away by waiting, so the lobby is left.
  if (r != COMM_OK) {
    lobby.requests |= REQ_LEAVE;
    return 0;
  }
  lobby.slotschanged = 1;
  lobby.lobbystate = FEMULTI_UPLOADED;
  lobby.inlobby = 1;
  lobby.requests |= REQ_SENDBOX;
  return 0;
}

// ---- channel-0 callbacks --------------------------------------------------------------------

void FEMultiOnSendDone(uint32_t usertype, const uint8_t*, int32_t, int32_t) {
  // Only the two game descriptions open the select screen; other transfers that finish change
  // nothing.
  if (usertype != NGST_CREATE && usertype != NGST_MERGED) return;
  CommLock lock;
  lobby.requests |= REQ_CLOSEBOX | REQ_OPENCS;
  lobby.lobbystate = FEMULTI_OPEN;
}

int32_t FEMultiOnTransferStart(uint32_t usertype, uint8_t*, int32_t size, int32_t) {
  // No real size equals -1, so an unknown type is refused by the same comparison as a wrong size.
  int32_t wanted = -1;
  switch (usertype) {
    case NGST_GAME:
    case NGST_MERGED:
      wanted = NGS_GAMESIZE;
      break;
    case NGST_CONTROLLERS:
      wanted = NGS_CTRLSIZE;
      break;
    case NGST_NAMES:
      wanted = NGS_NAMESSIZE;
      break;
    default:
      break;
  }
  if (size != wanted) return 0;
  // Names and controller parts are small updates and arrive without a progress box.
  if (usertype == NGST_GAME || usertype == NGST_MERGED) request(REQ_RECVBOX);
  return 1;
}

void FEMultiOnTransferFail(uint32_t, int32_t) { request(REQ_STEPDONE); }

void FEMultiOnChat(uint32_t usertype, const uint8_t* payload, int32_t length, int32_t) {
  if (usertype != NGSU_CHAT || payload == nullptr || length <= 0) return;
  CommLock lock;
  if (lobby.chatcount >= kChatLines) return;  // the chat box is behind: the line is dropped
  ChatLine& line = lobby.chat[static_cast<size_t>(lobby.chatcount++)];
  // Longer payloads are cut to the buffer, so the copy below cannot run past it.
  line.length = length < COMM_URGENTMAX ? length : COMM_URGENTMAX;
  std::memcpy(line.bytes, payload, static_cast<size_t>(line.length));
}

int32_t FEMultiOnPacket(uint32_t usertype, const uint8_t* payload, int32_t length, int32_t) {
  CommLock lock;
  if (lobby.leaving) return 1;
  // Packets 3 and 8 carry the lobby state at offset 0 and the player number at offset 4, so both
  // need eight bytes.
  const bool state = payload != nullptr && length >= 8;
  switch (usertype) {
    case 0:
      // Only a host asks for a game to be created.
      if (!lobby.host || payload == nullptr || length < 4 || !validnumber(getmle(payload, 4))) break;
      lobby.ownnumber = static_cast<int32_t>(getmle(payload, 4));
      lobby.requests |= REQ_SENDGAME;
      break;
    case 1:
      // The game is no longer open, but the lobby is not left; FEMultiReadyCount answers 1 from
      // now on.
      lobby.lobbystate = FEMULTI_NONE;
      lobby.inlobby = 0;
      break;
    case 3: {
      if (!state || !validnumber(getmle(payload + 4, 4))) {
        // A malformed answer ends the lobby only while this machine is still waiting to get in.
        if (lobby.joined == 0) leavelobby();
        break;
      }
      lobby.lobbystate = static_cast<int16_t>(getmle(payload, 2));
      lobby.ownnumber = static_cast<int32_t>(getmle(payload + 4, 4));
      // For a machine already in, the packet just updates state and number.
      if (lobby.joined != 0) break;
      if (lobby.lobbystate == FEMULTI_OPEN) {
        sendrequest();
        // Set even if the channel refused the request, because sendrequest has then noted it for
        // the poll task.
        lobby.joined = 1;
      } else {
        leavelobby();
      }
      break;
    }
    case 5:
      lobby.requests |= REQ_START;
      break;
    case 8:
      if (!state || !validnumber(getmle(payload + 4, 4))) break;
      lobby.lobbystate = static_cast<int16_t>(getmle(payload, 2));
      lobby.ownnumber = static_cast<int32_t>(getmle(payload + 4, 4));
      // The game is asked for again whether or not this machine has joined already.
      sendrequest();
      break;
    case 13:
      lobby.requests |= REQ_QUEUENET;
      break;
    case 14:
      lobby.requests |= REQ_PROMPT;
      break;
    default:
      break;
  }
  return 1;
}

int32_t FEMultiOnTransfer(uint32_t usertype, uint8_t* buffer, int32_t size, int32_t) {
  {
    CommLock lock;
    if (!lobby.leaving) {
      ConstructedGame in;
      switch (usertype) {
        case NGST_GAME:
          if (!readgame(buffer, size, &in) || !joingame(in)) leavelobby();
          break;
        case NGST_MERGED:
          if (!readgame(buffer, size, &in)) {
            leavelobby();
            break;
          }
          // The block was written on another machine and names that one as local, so the number is
          // replaced by this machine's own.
          in.localMachine = static_cast<uint32_t>(lobby.ownnumber);
          takegame(in);
          lobby.requests |= REQ_CLOSEBOX;
          lobby.slotschanged = 1;
          // Each merged description that is taken arms one delay, which the poll task later counts
          // as one start delay.
          armdelay();
          break;
        case NGST_NAMES:
          takenames(buffer, size);
          break;
        case NGST_CONTROLLERS:
          takecontrollers(buffer, size);
          break;
        default:
          break;
      }
    }
  }
  // Reached on every path, also when the lobby is being left and the contents were ignored.
  ZEBCommFreeBuffer(buffer);
  return 1;
}

int32_t FEMultiConnectionLost(NetConnection*) {
  NQSetCloseCallback(nullptr);
  CommLock lock;
  // Tested before csopen, because csopen is still set while the match runs.
  if (lobby.started != 0) {
    PAUSESetLostLink(1);
  } else if (lobby.csopen != 0) {
    lobby.requests |= REQ_STEPDONE;
  } else {
    leavelobby();
  }
  return 1;
}

// ---- tasks ----------------------------------------------------------------------------------

int32_t FEMultiLeaveTask(int32_t arg) {
  // Taken off the list first: the wait below runs tasks, and this one must not be entered again
  // from inside it.
  RemoveProcessCallback(FEMultiLeaveTask, arg);
  closebox();
  targets.popup(FEMULTI_TEXT_REFUSED);
  waittickstasks(FEMULTI_REFUSEDWAIT);
  GUILeaveScreen();
  lobby.block = nullptr;
  closenetwork();
  // An upload that kept finding the channel busy may still be registered.
  RemoveProcessCallback(FEMultiSendGame, 0);
  if (leaguemode()) {
    AddProcessCallback(targets.nextgame, 0);
  } else {
    AddProcessCallback(targets.connect, CONNECT_HEADTOHEAD);
  }
  return 0;
}

int32_t FEMultiPollTask(int32_t) {
  uint32_t requests = 0;
  std::array<ChatLine, kChatLines> chat{};
  int32_t chatcount = 0;
  bool slots = false;
  {
    CommLock lock;
    if ((lobby.requests & REQ_REQUEST) != 0) sendrequest();
    // The requests are taken and cleared in one locked step, so one raised later is kept for the
    // next run. Only the unsent urgent 7 stays behind.
    requests = lobby.requests & ~static_cast<uint32_t>(REQ_REQUEST);
    lobby.requests &= REQ_REQUEST;
    // Chat is copied out so that the chat box is not called with the lock held.
    chat = lobby.chat;
    chatcount = lobby.chatcount;
    lobby.chatcount = 0;
    slots = lobby.slotschanged != 0;
    lobby.slotschanged = 0;
    if ((requests & REQ_LEAVE) != 0) {
      // The leave task is already on its way, so a second one is not added.
      if (lobby.leaving) return 0;
      lobby.leaving = true;
    }
  }
  if ((requests & REQ_LEAVE) != 0) {
    AddProcessCallback(FEMultiLeaveTask, 0);
    // A leave discards everything else gathered in this run, chat lines included.
    return 0;
  }
  for (int32_t i = 0; i < chatcount; ++i) ChatBoxAddLine(chat[static_cast<size_t>(i)].bytes, chat[static_cast<size_t>(i)].length);
  // Closing comes before showing, so an old box is gone before a new one opens. If both kinds are
  // asked for at once, the send box is the one that stays.
  if ((requests & REQ_CLOSEBOX) != 0) closebox();
  if ((requests & REQ_RECVBOX) != 0) showbox(1);
  if ((requests & REQ_SENDBOX) != 0) showbox(2);
  if ((requests & REQ_OPENCS) != 0) AddProcessCallback(opencstask, 0);
  if ((requests & REQ_SENDGAME) != 0) AddProcessCallback(FEMultiSendGame, 0);
  if ((requests & REQ_REDRAW) != 0) targets.redrawslots();
  if (slots) targets.refreshslots();
  if ((requests & REQ_QUEUENET) != 0) targets.queuenettask();
  if ((requests & REQ_PROMPT) != 0) AddProcessCallback(targets.netprompt, 0);
  if ((requests & REQ_STEPDONE) != 0) targets.netstepdone();
  if ((requests & REQ_START) != 0) AddProcessCallback(starttask, 0);
  countdelays();
  return 0;
}

// ---- inspection ------------------------------------------------------------------------------

FEMultiInfo FEMultiState() {
  // The values are copied under the lock, so the caller gets one consistent picture that does not
  // follow later changes.
  CommLock lock;
  FEMultiInfo info{};
  info.lobbystate = lobby.lobbystate;
  info.inlobby = lobby.inlobby;
  info.slotschanged = lobby.slotschanged;
  info.startdelays = lobby.startdelays;
  info.started = lobby.started;
  info.csopen = lobby.csopen;
  info.joined = lobby.joined;
  info.ownnumber = lobby.ownnumber;
  info.box = lobby.box;
  return info;
}

void FEMultiResetState() {
  // The tasks go first, so none of them runs on the cleared state. The server and the channels are
  // not touched; closenetwork does that.
  RemoveProcessCallback(FEMultiPollTask, 0);
  RemoveProcessCallback(FEMultiSendGame, 0);
  RemoveProcessCallback(FEMultiLeaveTask, 0);
  RemoveProcessCallback(progresstask, 0);
  RemoveProcessCallback(opencstask, 0);
  RemoveProcessCallback(starttask, 0);
  {
    CommLock lock;
    lobby = Lobby{};
  }
  upload = ConstructedGame{};
  targets = defaulttargets();
}
