// The connection screen's connection logic (see connect.h).
#include "net/connect.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "cmn/keyboard.h"
#include "cmn/timer.h"
#include "gui/dialog.h"
#include "net/channel.h"
#include "net/modemlist.h"
#include "net/playername.h"
#include "net/pool.h"
#include "shell/config.h"
#include "shell/strings.h"

ConnectState connectstate;

namespace {

constexpr int32_t kRetries = 18;
constexpr int32_t kEscScan = 1;

// Texts of the screen.
constexpr int32_t kTextFull = 1027;
constexpr int32_t kTextPhase0 = 931;
constexpr int32_t kTextPhase1 = 932;
constexpr int32_t kTextPhase2 = 933;
constexpr int32_t kTextIds = 976;
constexpr int32_t kTextSameRole = 1006;
constexpr int32_t kTextNoModemList = 920;
constexpr int32_t kTextResolving = 921;
constexpr int32_t kTextBadAddress = 922;
constexpr int32_t kTextNoNumber = 923;
constexpr int32_t kTextPickClient = 924;
constexpr int32_t kTextPickGame = 925;
constexpr int32_t kTextJoinFailed = 926;
constexpr int32_t kTextCableFailed = 927;
constexpr int32_t kTextModemFailed = 929;
constexpr int32_t kTextTcpFailed = 930;
constexpr int32_t kTextCablePort = 1000;
constexpr int32_t kTextHosting = 900;
constexpr int32_t kTextCalling = 899;

ConnectMessageFunc messagehook = nullptr;
// The phase of a late handshake packet still to answer (-1 none).
std::atomic<int32_t> answerphase{-1};
bool answertaskon = false;

NetGameInfo found[COMM_MAXGAMES];
int32_t foundcount = 0;

int32_t rate() {
  const int32_t r = timerfrequency.load();
  return r > 0 ? r : 120;
}

const char* playername() {
  return gSettings.chat_name;
}

void defaultmessage(int32_t textid) {
  const char* text = STRGet(0, textid);
  if (text != nullptr) MenuDialog(text, 0, 0, 1, nullptr, nullptr);
}

// A pop-up while a connect waits (host: 900, client: 899, resolving: 921).
void waitpopup(int32_t textid) {
  if (messagehook == nullptr) {
    const char* text = STRGet(0, textid);
    if (text != nullptr) StaticPopup(text);
  }
}

void statusmessage() {
  const int32_t text = ConnectStatusText(comm_status());
  if (text != 0) ConnectMessage(text);
}

// Sends this machine's name to the host after a point-to-point connect.
void sendname() {
  uint8_t packet[kCfgChatNameSize + 2];
  const int32_t length = ConnectNamePacket(playername(), packet, sizeof packet);
  if (length > 0) comm_send(comm_currentconn(), packet, length);
}

void remember(int32_t transport, int32_t host, int32_t kind) {
  connectstate.lasttransport = transport;
  connectstate.lasthost = host;
  connectstate.lastkind = kind;
}

void startanswertask() {
  if (answertaskon) return;
  answertaskon = true;
  addsystemtask(ConnectAnswerTask, 1, 1);
}


// A failed point-to-point connect: the channel table freed, the transport
// shut down, the status shown.
void pointfailed() {
  ZEBCommFree();
  comm_shutdown();
  statusmessage();
}

bool isdigit(char c) {
  return c >= '0' && c <= '9';
}

// A test's stand-in for the network's game search (null: none).
ConnectSearchFunc searchhook = nullptr;

}  // namespace

void ConnectResetState() {
  connectstate = ConnectState{};
  messagehook = nullptr;
  answerphase.store(-1);
  if (answertaskon) delsystemtask(ConnectAnswerTask);
  answertaskon = false;
  foundcount = 0;
}

void ConnectSetMessageHook(ConnectMessageFunc hook) {
  messagehook = hook;
}

void ConnectMessage(int32_t textid) {
  if (messagehook != nullptr) {
    messagehook(textid);
  } else {
    defaultmessage(textid);
  }
}

// ---- pure rules -----------------------------------------------------------------------

bool ConnectAddressValid(const char* text) {
  if (text == nullptr) return false;
  int32_t groups = 0;
  int32_t digits = 0;
  for (const char* p = text;; ++p) {
    if (isdigit(*p)) {
      if (++digits > 3) return false;
    } else if (*p == '.' || *p == '\0') {
      if (digits == 0) return false;
      ++groups;
      digits = 0;
      if (*p == '\0') break;
    } else {
      return false;
    }
  }
  return groups == 4;
}

int32_t ConnectStatusText(int32_t status) {
  switch (status) {
    case COMM_STATUS_FULL:
      return kTextFull;
    case COMM_STATUS_PHASE0:
      return kTextPhase0;
    case COMM_STATUS_PHASE0 + 1:
      return kTextPhase1;
    case COMM_STATUS_PHASE0 + 2:
      return kTextPhase2;
    case COMM_STATUS_IDS:
      return kTextIds;
    case COMM_STATUS_SAMEROLE:
      return kTextSameRole;
    default:
      return 0;
  }
}

int32_t ConnectTransportLadder(int32_t available, int32_t out[4]) {
  static constexpr int32_t kOrder[4] = {COMM_CABLE, COMM_MODEM, COMM_TCP, COMM_IPX};
  int32_t n = 0;
  for (int32_t bit : kOrder) {
    if ((available & bit) != 0) out[n++] = bit;
  }
  return n;
}

int32_t ConnectKind(int32_t flags) {
  if ((flags & (CONNECT_LEAGUECLIENT | CONNECT_COMMISSIONER)) != 0) return COMM_KIND_COMMISSIONER;
  if ((flags & CONNECT_LEAGUEGAME) != 0) return COMM_KIND_LEAGUEGAME;
  return COMM_KIND_GAME;
}

int32_t ConnectSearchKind(int32_t flags) {
  if ((flags & CONNECT_LEAGUECLIENT) != 0) return COMM_KIND_COMMISSIONER;
  if (flags == CONNECT_HEADTOHEAD) return COMM_KIND_GAME;
  if ((flags & CONNECT_LEAGUEGAME) != 0) return COMM_KIND_LEAGUEGAME;
  return -1;
}

int32_t ConnectStoreName(NetConnection* connection, const uint8_t* packet, int32_t length) {
  if (connection == nullptr || packet == nullptr || length < 2 || packet[0] != '#') return 0;
  // The name ends at the first '$' within the packet; a name of more than 16
  // characters is cut, a packet without '$' stores nothing.
  const int32_t limit = length - 1;
  int32_t end = -1;
  for (int32_t i = 0; i < limit; ++i) {
    if (packet[1 + i] == '$') {
      end = i;
      break;
    }
  }
  if (end < 0) return 0;
  const int32_t keep = std::min(end, CONNECT_PEERNAMELEN);
  static_assert(sizeof connection->playername > CONNECT_PEERNAMELEN);
  std::memset(connection->playername, 0, sizeof connection->playername);
  std::memcpy(connection->playername, packet + 1, static_cast<size_t>(keep));
  return 1;
}

int32_t ConnectNamePacket(const char* name, uint8_t* out, int32_t capacity) {
  if (name == nullptr || out == nullptr) return 0;
  const auto length = static_cast<int32_t>(strnlen(name, kCfgChatNameSize - 1));
  if (length + 2 > capacity) return 0;
  out[0] = '#';
  std::memcpy(out + 1, name, static_cast<size_t>(length));
  out[length + 1] = '$';
  return length + 2;
}

// ---- callbacks --------------------------------------------------------------------------

int32_t ConnectAbortTest(NetLink*) {
  return keydown(kEscScan) != 0 ? 1 : 0;
}

void ConnectLinkClosed(NetLink* link) {
  if (comm_handshakedone() == 0) {
    const uint8_t refusal = COMM_REFUSAL;
    comm_handshakepacket(&refusal, 1);
  }
  NetConnection* c = comm_currentconn();
  if (c != nullptr && &c->link == link) NQCallClose(c);
}

int32_t ConnectRetryCount(NetLink* link) {
  // Each connection counts its own retries (in its record): a link that is
  // not the connection being made or played (one of an earlier attempt,
  // still closing) gets no more time and takes none from it.
  NetConnection* c = comm_currentconn();
  if (c == nullptr || link == nullptr || &c->link != link) return 0;
  if (c->due == 0) c->due = kRetries;
  const int32_t left = c->due--;
  if (left > 1) return rate();
  c->due = -1;  // spent for good
  return 0;
}

int32_t ConnectReceive(NetLink* link, const uint8_t* packet, int32_t length) {
  if (packet == nullptr || length <= 0) return 1;
  if (comm_handshakedone() == 0) {
    comm_handshakepacket(packet, length);
    return 1;
  }
  if (packet[0] == COMM_HANDSHAKEMARK) {
    // The peer is still in its handshake: answer with its own phase so that
    // it completes too. Only a well-formed handshake packet is answered.
    if (length == COMM_HANDSHAKESIZE && packet[1] <= 2) answerphase.store(packet[1]);
    return 1;
  }
  NetConnection* c = comm_currentconn();
  if (packet[0] == '#') {
    if (c != nullptr && &c->link == link) ConnectStoreName(c, packet, length);
    return 1;
  }
  const int32_t slot = c != nullptr && &c->link == link ? c->playerslot : 0;
  return ZEBCommDispatch(slot, packet, length);
}

int32_t ConnectAccept(NetService*, const NetAddress* address, uint32_t, const void*) {
  NetConnection* c = comm_currentconn();
  if (c == nullptr || address == nullptr || comm_handshakedone() != 0) return 0;
  if (commstate.role == 1) return 1;
  return std::memcmp(address->bytes, c->link.peer.address.bytes, 16) == 0 ? 1 : 0;
}

void ConnectInstallCallbacks(int32_t withaccept) {
  ipx_register_callbacks(ConnectAbortTest, ConnectLinkClosed, ConnectRetryCount, ConnectReceive, nullptr,
                         withaccept != 0 ? ConnectAccept : nullptr);
}

int32_t ConnectAnswerPending() {
  return answerphase.load();
}

int32_t ConnectAnswerTask(int32_t, int32_t) {
  const int32_t phase = answerphase.load();
  if (phase < 0) return 0;
  uint8_t packet[COMM_HANDSHAKESIZE];
  comm_buildhandshake(packet, phase, commstate.role);
  // Repeated every tick until the link takes it.
  if (comm_send(comm_currentconn(), packet, sizeof packet) != 0) {
    int32_t expected = phase;
    answerphase.compare_exchange_strong(expected, -1);
  }
  return 0;
}

// ---- connecting ---------------------------------------------------------------------------

int32_t ConnectIPX() {
  if (connectstate.selectedgame < 0 || connectstate.selectedgame >= foundcount) {
    ConnectMessage(kTextJoinFailed);
    return 1;
  }
  if (comm_pickprotocol(COMM_IPX) != 0) {
    ConnectMessage(kTextJoinFailed);
    return 1;
  }
  NetSetLocalPlayerName(playername());
  NetService* service = comm_service();
  std::memset(service->own.name, 0, sizeof service->own.name);
  std::strncpy(service->own.name, playername(), sizeof service->own.name - 1);
  ConnectInstallCallbacks(0);
  const int32_t kind = ConnectSearchKind(connectstate.flags);
  NetConnection* c = ipx_joingame(&found[connectstate.selectedgame], nullptr, std::max(kind, 0));
  if (c == nullptr) {
    const int32_t text = ConnectStatusText(comm_status());
    ConnectMessage(text != 0 ? text : kTextJoinFailed);
    return 1;
  }
  ZEBCommOpen(0, c);
  startanswertask();
  return 0;
}

int32_t ConnectSerial(int32_t host, int32_t kind) {
  kind = ConnectPointKind(host, kind);
  ConnectInstallCallbacks(0);
  if (comm_pickprotocol(COMM_CABLE) != 0 || connectstate.comportcount == 0) {
    ConnectMessage(kTextCableFailed);
    return 1;
  }
  const int32_t choice = std::clamp(connectstate.comchoice, 0, connectstate.comportcount - 1);
  const int32_t speed = std::clamp(connectstate.speedchoice, 0, CONNECT_SPEEDS - 1);
  const CommSerialSetup setup{static_cast<uint16_t>(host != 0 ? 1 : 0),
                              static_cast<int16_t>(connectstate.comports[choice]), kConnectSpeedCodes[speed]};
  NetConnection* c = serial_open(&setup);
  if (c == nullptr) {
    ConnectMessage(kTextCableFailed);
    return 1;
  }
  waitpopup(host != 0 ? kTextHosting : kTextCalling);
  ZEBCommOpen(host != 0 ? 1 : 0, c);
  if (serial_connect(c, kind) != 0) {
    pointfailed();
    return 1;
  }
  if (host == 0) sendname();
  remember(COMM_CABLE, host, kind);
  startanswertask();
  return 0;
}

int32_t ConnectModem(int32_t host, int32_t kind) {
  kind = ConnectPointKind(host, kind);
  int32_t count = 0;
  ModemEntry* modems = MODEMList(&count);
  if (modems == nullptr || count <= 0) {
    ConnectMessage(kTextNoModemList);
    return 1;
  }
  ModemEntry& entry = modems[std::clamp(connectstate.modemchoice, 0, count - 1)];
  const int32_t port = entry.comport >= 0 ? entry.comport : connectstate.modemcomport;
  if (port >= 0 && port < 31 && (connectstate.cableports & (1 << port)) != 0) {
    ConnectMessage(kTextCablePort);
    return 1;
  }
  if (host == 0 && connectstate.phone[0] == '\0') {
    ConnectMessage(kTextNoNumber);
    return 1;
  }
  ConnectInstallCallbacks(0);
  if (comm_pickprotocol(COMM_MODEM) != 0) {
    ConnectMessage(kTextModemFailed);
    return 1;
  }
  // The chosen port stands in for a missing one for this call only.
  ModemEntry use = entry;
  use.comport = port;
  use.answer = host != 0 ? 1 : 0;
  std::memset(use.number, 0, sizeof use.number);
  if (host == 0) std::strncpy(use.number, connectstate.phone, sizeof use.number - 1);
  entry.answer = use.answer;
  std::memcpy(entry.number, use.number, sizeof entry.number);
  NetConnection* c = modem_open(&use);
  if (c == nullptr) {
    ConnectMessage(kTextModemFailed);
    return 1;
  }
  // The link reads the dial texts from the entry it was given: point it at
  // the list entry, which lives as long as the list.
  if (host == 0) {
    c->link.port.dial = entry.dialcommand;
    c->link.port.number = entry.number;
  }
  c->link.port.init[0] = entry.init;
  waitpopup(host != 0 ? kTextHosting : kTextCalling);
  ZEBCommOpen(host != 0 ? 1 : 0, c);
  if (modem_connect(c, kind) != 0) {
    pointfailed();
    return 1;
  }
  entry.used = 1;
  if (host == 0) sendname();
  remember(COMM_MODEM, host, kind);
  startanswertask();
  return 0;
}

int32_t ConnectTCP(int32_t host, int32_t kind) {
  kind = ConnectPointKind(host, kind);
  // The address is checked before anything is set up or resolved: only a
  // dotted quad is taken, never a host name.
  if (host == 0 && !ConnectAddressValid(connectstate.address)) {
    ConnectMessage(kTextBadAddress);
    return 1;
  }
  if (comm_pickprotocol(COMM_TCP) != 0) {
    ConnectMessage(kTextTcpFailed);
    return 1;
  }
  ConnectInstallCallbacks(1);
  NetSetLocalPlayerName(playername());
  if (tcp_init(playername()) == nullptr) {
    ConnectMessage(kTextTcpFailed);
    return 1;
  }
  NetConnection* c = nullptr;
  if (host != 0) {
    ZEBCommOpen(1, comm_currentconn());
    waitpopup(kTextHosting);
    c = tcp_connect(nullptr, kind);
  } else {
    waitpopup(kTextResolving);
    if (comm_settcphost(connectstate.address) == 0) {
      tcp_shutdown();
      ConnectMessage(kTextBadAddress);
      return 1;
    }
    waitpopup(kTextCalling);
    ZEBCommOpen(0, comm_currentconn());
    c = tcp_connect(connectstate.address, kind);
  }
  if (c == nullptr) {
    pointfailed();
    return 1;
  }
  if (host == 0) sendname();
  remember(COMM_TCP, host, kind);
  startanswertask();
  return 0;
}

int32_t ConnectReconnect() {
  int32_t result = 1;
  switch (connectstate.lasttransport) {
    case COMM_CABLE:
      result = ConnectSerial(connectstate.lasthost, connectstate.lastkind);
      break;
    case COMM_MODEM:
      result = ConnectModem(connectstate.lasthost, connectstate.lastkind);
      break;
    case COMM_TCP:
      result = ConnectTCP(connectstate.lasthost, connectstate.lastkind);
      break;
    default:
      return 1;
  }
  if (result == 0) NQCallOpen(comm_currentconn());
  return result;
}

// ---- found games -------------------------------------------------------------------------

void ConnectSetSearch(ConnectSearchFunc search) { searchhook = search; }

// The handshake compares the phases of both ends, so both machines of a
// league game connect with the league game's kind (the hosting one too,
// else the caller's handshake fails with 931 every time).
int32_t ConnectPointKind(int32_t, int32_t kind) {
  if (kind == COMM_KIND_GAME && (connectstate.flags & CONNECT_LEAGUEGAME) != 0) return COMM_KIND_LEAGUEGAME;
  return kind;
}

NetGameInfo* ConnectFoundGames(int32_t* count) {
  if (count != nullptr) *count = foundcount;
  return foundcount > 0 ? found : nullptr;
}

int32_t ClientListCreate(int32_t first) {
  const int32_t kind = ConnectSearchKind(connectstate.flags);
  if (kind < 0) return 0;
  const int32_t oldrow = first == 0 ? connectstate.selectedgame : -1;
  NetGameInfo selected{};
  const bool hadselection = oldrow >= 0 && oldrow < foundcount;
  if (hadselection) selected = found[oldrow];
  connectstate.searching = 1;
  int32_t count = 0;
  const NetGameInfo* searched = searchhook != nullptr ? searchhook(&count, kind) : ipx_searchgames(&count, kind);
  connectstate.searching = 0;
  count = searched != nullptr ? std::clamp(count, 0, COMM_MAXGAMES) : 0;
  // The names come from the network: each is terminated in our copy before
  // it is compared or shown.
  static NetGameInfo games[COMM_MAXGAMES];
  for (int32_t i = 0; i < count; ++i) {
    games[i] = searched[i];
    games[i].desc.name[sizeof games[i].desc.name - 1] = '\0';
  }
  connectstate.selectedgame = -1;
  // The selected game keeps its row when it is found again (matched by its
  // whole entry); the others fill the remaining rows in order.
  int32_t keptat = -1;
  for (int32_t i = 0; hadselection && i < count; ++i) {
    if (std::memcmp(&games[i], &selected, sizeof selected) == 0) {
      keptat = i;
      break;
    }
  }
  const int32_t keeprow = keptat >= 0 ? std::min(oldrow, count - 1) : -1;
  int32_t row = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (i == keptat) continue;
    if (row == keeprow) ++row;
    found[row++] = games[i];
  }
  if (keeprow >= 0) {
    found[keeprow] = selected;
    connectstate.selectedgame = keeprow;
  }
  foundcount = count;
  return foundcount;
}

// ---- Go ------------------------------------------------------------------------------------

ConnectNext ConnectGo() {
  if (connectstate.searching != 0) return CONNECT_NEXT_NONE;
  // Saved only when the settings came from the store, so that a tool or a
  // test that set them up by hand never writes over the player's file.
  if (CFGFromStore()) CFGSave(gSettings);
  const int32_t flags = connectstate.flags;
  const int32_t transport = connectstate.transport;
  if (transport == 0) return CONNECT_NEXT_NONE;
  // The name the chat box and the lobby show for this machine, whichever
  // way it connects (a hosted game over the pool too).
  NetSetLocalPlayerName(playername());
  const bool pointtopoint = transport != COMM_IPX;
  // A hosted game's connections reach the channel layer through the pool's
  // hooks (nothing else installs them).
  if (!pointtopoint) ZEBCommInstall();
  auto connect = [&](int32_t host, int32_t kind) {
    switch (transport) {
      case COMM_CABLE:
        return ConnectSerial(host, kind);
      case COMM_MODEM:
        return ConnectModem(host, kind);
      default:
        return ConnectTCP(host, kind);
    }
  };
  if ((flags & CONNECT_COMMISSIONER) != 0) {
    if (!pointtopoint) {
      if (NQInit(playername(), "", 8, 0, COMM_KIND_COMMISSIONER) != 0) {
        ConnectMessage(kTextJoinFailed);
        return CONNECT_NEXT_NONE;
      }
      return CONNECT_NEXT_COMMISSIONER;
    }
    return connect(1, COMM_KIND_COMMISSIONER) == 0 ? CONNECT_NEXT_COMMISSIONER : CONNECT_NEXT_NONE;
  }
  const ConnectNext clientnext =
      (flags & CONNECT_LINKMENU) != 0 ? CONNECT_NEXT_CLIENTLINK : CONNECT_NEXT_CLIENTJOIN;
  if ((flags & CONNECT_LEAGUECLIENT) != 0) {
    if (!pointtopoint) {
      if (connectstate.selectedgame < 0) {
        ConnectMessage(kTextPickClient);
        return CONNECT_NEXT_NONE;
      }
      return ConnectIPX() == 0 ? clientnext : CONNECT_NEXT_NONE;
    }
    return connect(0, COMM_KIND_COMMISSIONER) == 0 ? clientnext : CONNECT_NEXT_NONE;
  }
  // Head-to-head (a league game when 0x20 is set).
  const bool leaguegame = (flags & CONNECT_LEAGUEGAME) != 0;
  if (connectstate.host != 0) {
    if (!pointtopoint) {
      const int32_t kind = leaguegame ? COMM_KIND_LEAGUEGAME : COMM_KIND_GAME;
      if (NQInit(playername(), connectstate.gamename, leaguegame ? 2 : 8, 0, kind) != 0) {
        ConnectMessage(kTextJoinFailed);
        return CONNECT_NEXT_NONE;
      }
      return CONNECT_NEXT_LOBBYHOST;
    }
    return connect(1, COMM_KIND_GAME) == 0 ? CONNECT_NEXT_LOBBYHOST : CONNECT_NEXT_NONE;
  }
  if (!pointtopoint) {
    if (connectstate.selectedgame < 0) {
      ConnectMessage(kTextPickGame);
      return CONNECT_NEXT_NONE;
    }
    return ConnectIPX() == 0 ? CONNECT_NEXT_LOBBYJOIN : CONNECT_NEXT_NONE;
  }
  return connect(0, COMM_KIND_GAME) == 0 ? CONNECT_NEXT_LOBBYJOIN : CONNECT_NEXT_NONE;
}
