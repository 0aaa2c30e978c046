// netpeer: one machine of a network test, as its own process. It plays one
// role given on the command line, prints what happens, one event a line, on
// standard output (flushed at once), and exits with 0 when the role ran to
// its end, 1 on a usage error, 2 when set-up failed.
//
//   netpeer host  [--max N] [--kind K] [--refuse] [--ticks T] [--waitfile F]
//                 [--sap PORT]
//       hosts an IPX game for T ticks (ending early once file F exists);
//       prints "port P", then "mask M tick T" whenever the player mask
//       changes, "join N name" for every admitted player.
//   netpeer join  --server P [--kind K] [--name X] [--stay T] [--vanish]
//                 [--delay T] [--waitfile F] [--list] [--sap PORT]
//       joins the game at loopback port P; prints "port P", "join CODE",
//       after --delay ticks (or as soon as file F exists) with --list "player N ISHOST NAME" for every
//       listed player and "listed R", then
//       stays T ticks and prints "joined" or "lost"; --vanish ends the
//       process at once after the join, without a word to the host.
//   netpeer lockstep (--answer | --call PORT) --listen P [--frames N]
//                 [--every K] [--seed S]
//       over a TCP connection, the answering side hosts the lobby and the
//       game server, the calling side joins; both take a controller slot,
//       get ready, start and run N lock-step frames with scripted inputs.
//       Prints "lobby R", "player N", then "frame F hash H" every K frames
//       and "done F hash H" (H: a hash of every tick input read so far).
//   netpeer screen (--answer | --call PORT) --listen P --data DIR
//                 [--frames N] [--every K] [--seed S]
//       the front end's path of a network league game over TCP, on the GUI
//       data set in DIR (a copy of its own): the answering side hosts the
//       lobby (FEMultiHost), the calling side joins (FEMultiJoin) and merges
//       its side into the host's game; both reach the network controller
//       select screen, where the host also takes home slot 1 with its
//       device button, each waits until it sees the other's slots, then
//       presses start. Prints "screen open", "slots S" (every slot as
//       user:device:owner) when the server starts the match, "start", then
//       runs N lock-step frames as the lockstep role does ("frame F hash
//       H", "done F hash H"). With --via-screen the connection is made
//       through the connection screen: the settings (in DIR/settings.reg)
//       get "TCP Port" P and, on the calling side, "TCP Call Port" PORT;
//       the TCP panel is chosen, host or join with the address 127.0.0.1,
//       and Go is pressed; it prints "transport T" once the screen is up.
//       With --udp as well the game goes over the UDP transport: the host
//       opens the create view, names its game and presses Go (the
//       connection pool hosts it), the joiner waits until the game is
//       listed ("found N"), picks its row and presses Go; --sap gives the
//       discovery port both use.
//   netpeer commish --answer --listen P --data DIR --league N [--dump F]
//                 [--change SLOT:NAME]
//       the league commissioner over TCP: loads league N of the databases
//       in DIR (game/DB), prints "league seed S schedule H", takes the
//       client's connection and runs its row every frame until the client
//       has gone ("client gone", "processed N"); with --sessions K it
//       serves K such visits in turn ("session S" before each); then writes the league's game records,
//       season statistics and team records to F (see writedump). With
//       --change, once the client has had the settings the owner of SLOT
//       becomes NAME, the league is saved and every client is sent '*'
//       ("changed owner SLOT NAME").
//   netpeer leagueclient --call PORT --listen P --data DIR [--name SECRET]
//                 [--play SLOT] [--password P] [--dump F] [--await SLOT:NAME]
//       the league client over TCP on the base databases in DIR: the join
//       menu's download ("joined league N held here F marker M password in
//       file X": X is whether SECRET occurs in the stored file), then the
//       link menu's settings and schedule ("league seed S schedule H").
//       With --await it then asks nothing until the settings show NAME as
//       the owner of SLOT ("owner SLOT NAME"): only the commissioner's '*'
//       brings them.
//       With --play it checks out SLOT (P typed when the slot is protected):
//       "checked out S flags F opponent O flags G"; stores a 3:2 result of
//       the slot's first unplayed game as played here ("played game I
//       record H", H a hash of the 608-byte record), uploads it on the next
//       settings request ("uploaded flags F state G"). Then it disconnects,
//       which synchronises ("left L", "synchronised B": the blocks stored,
//       "processed N": the games counted as processed), and writes the
//       same dump as the commissioner to F. With --step checkout it only
//       checks SLOT out before it disconnects. With --league N the league
//       is held here already (joined on an earlier visit): the link menu
//       opens on it, and with --play SLOT the game played since is uploaded
//       after the settings ("uploaded flags F state G"; P typed when the
//       commissioner asks for the password first).
//   netpeer leaguematch --call PORT --listen P --data DIR --league N
//                 --play SLOT [--frames F] [--every K] [--seed S] [--rules R]
//       meets the client of the checked-out SLOT's opponent for SLOT's next
//       game of league N ("game I home H away A"): the home team's machine
//       answers on P and offers the game built from its league (seed S,
//       rules R: 0 plays 300-second periods), the away team's calls PORT;
//       both read F lock-step frames as the lockstep role does. Each then
//       plays the match of the agreed game headless (DIR/game/GAMEDATA
//       holds the animation data; "match score X:Y end state E") and stores
//       its game record ("played game I score X:Y shots A:B record H").
//   netpeer tcp   (--answer | --call PORT) --listen P [--phase N]
//                 [--ids A,B,C,D] [--limit T] [--waitfile F]
//       sets up a TCP connection with the handshake; prints "handshake R
//       status S slot N", then keeps the connection until file F exists.
//
// Time: the real clock at 120 Hz. Every wait is a bounded number of the
// process's own ticks.
#include <unistd.h>

#include <atomic>
#include <bit>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cmn/keyboard.h"
#include "cmn/memory.h"
#include "cmn/mouse.h"
#include "cmn/threads.h"
#include "cmn/window.h"
#include "frontend/ctrlselect.h"
#include "frontend/frontend.h"
#include "graphics/display.h"
#include "graphics/palette.h"
#include "graphics/rowpool.h"
#include "graphics/windows.h"
#include "gui/guimgr.h"
#include "gui/guiobj.h"
#include "gui/menu.h"
#include "net/connect.h"
#include "net/connectscreen.h"
#include "platform/settings.h"
#include "platform/tcp.h"
#include "net/leagueclient.h"
#include "net/leaguelink.h"
#include "net/commish.h"
#include "net/lobby.h"
#include "net/playername.h"
#include "net/pool.h"
#include "platform/backend.h"
#include "platform/display.h"
#include "platform/files.h"
#include "shell/config.h"
#include "league/leaguerecords.h"
#include "league/leagueteams.h"
#include "league/gamerecord.h"
#include "league/season.h"
#include "shell/dbfile.h"
#include "shell/leaguecache.h"
#include "shell/resfile.h"
#include "shell/userlog.h"
#include "cmn/timer.h"
#include "cmn/bytes.h"
#include "shell/gamemain.h"
#include "match/objects.h"
#include "match/playgame.h"
#include "match/tickinput.h"
#include "net/channel.h"
#include "net/comm.h"
#include "net/netclient.h"
#include "net/netserver.h"
#include "net/ipx.h"
#include "net/netlink.h"
#include "net/netregistry.h"
#include "net/netservice.h"
#include "net/tcp.h"
#include "platform/clock.h"
#include "platform/tcp.h"
#include "platform/udp.h"

namespace {

struct Args {
  std::string role;
  int32_t max = 4;
  int32_t kind = 0;
  bool refuse = false;
  int32_t ticks = 600;
  int32_t server = 0;
  std::string name = "peer";
  int32_t stay = 0;
  bool vanish = false;
  bool list = false;
  int32_t delay = 0;
  std::string waitfile;
  std::string data;
  int32_t league = 0;
  bool answer = false;
  int32_t call = 0;
  int32_t listen = 0;
  int32_t phase = 0;
  uint32_t ids[4] = {0, 0, 0, 0};
  int32_t limit = 1200;
  int32_t sap = 0;
  int32_t frames = 300;
  int32_t every = 50;
  uint32_t seed = 1;
  int32_t play = -1;
  std::string dump;
  std::string password;
  bool viascreen = false;
  bool udp = false;
  int32_t changeslot = -1;  // --change SLOT:NAME (commissioner)
  std::string changeowner;
  int32_t awaitslot = -1;   // --await SLOT:NAME (client)
  std::string awaitowner;
  int32_t sessions = 1;     // --sessions K (commissioner)
  uint32_t rules = 0;       // --rules R (league match): 0 plays 300-second periods
  std::string step;         // --step checkout (client)
};

// Reads "SLOT:NAME"; false when it is not that.
bool slotandname(const char* text, int32_t* slot, std::string* name) {
  const char* colon = std::strchr(text, ':');
  if (colon == nullptr || colon == text || colon[1] == '\0') return false;
  char* end = nullptr;
  const long n = std::strtol(text, &end, 10);
  if (end != colon || n < 0 || n >= 26) return false;
  *slot = static_cast<int32_t>(n);
  *name = colon + 1;
  return name->size() < sizeof(db::LeagueTeamEntry::owner);
}

void say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void say(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::printf("\n");
  std::fflush(stdout);
}

bool parse(int argc, char** argv, Args& a) {
  if (argc < 2) return false;
  a.role = argv[1];
  for (int i = 2; i < argc; ++i) {
    std::string k = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : "0"; };
    if (k == "--max") a.max = std::atoi(value());
    else if (k == "--kind") a.kind = std::atoi(value());
    else if (k == "--refuse") a.refuse = true;
    else if (k == "--ticks") a.ticks = std::atoi(value());
    else if (k == "--server") a.server = std::atoi(value());
    else if (k == "--name") a.name = value();
    else if (k == "--stay") a.stay = std::atoi(value());
    else if (k == "--vanish") a.vanish = true;
    else if (k == "--list") a.list = true;
    else if (k == "--delay") a.delay = std::atoi(value());
    else if (k == "--waitfile") a.waitfile = value();
    else if (k == "--data") a.data = value();
    else if (k == "--league") a.league = std::atoi(value());
    else if (k == "--answer") a.answer = true;
    else if (k == "--via-screen") a.viascreen = true;
    else if (k == "--udp") a.udp = true;
    else if (k == "--call") a.call = std::atoi(value());
    else if (k == "--listen") a.listen = std::atoi(value());
    else if (k == "--phase") a.phase = std::atoi(value());
    else if (k == "--limit") a.limit = std::atoi(value());
    else if (k == "--sap") a.sap = std::atoi(value());
    else if (k == "--frames") a.frames = std::atoi(value());
    else if (k == "--every") a.every = std::atoi(value());
    else if (k == "--rules") a.rules = static_cast<uint32_t>(std::strtoul(value(), nullptr, 0));
    else if (k == "--play") a.play = std::atoi(value());
    else if (k == "--dump") a.dump = value();
    else if (k == "--password") a.password = value();
    else if (k == "--sessions") a.sessions = std::atoi(value());
    else if (k == "--step") a.step = value();
    else if (k == "--change") {
      if (!slotandname(value(), &a.changeslot, &a.changeowner)) return false;
    } else if (k == "--await") {
      if (!slotandname(value(), &a.awaitslot, &a.awaitowner)) return false;
    }
    else if (k == "--seed") a.seed = static_cast<uint32_t>(std::strtoul(value(), nullptr, 10));
    else if (k == "--ids") {
      if (std::sscanf(value(), "%u,%u,%u,%u", &a.ids[0], &a.ids[1], &a.ids[2], &a.ids[3]) != 4) return false;
    } else {
      return false;
    }
  }
  return true;
}

NetService service;
bool refuse_all = false;

int32_t on_new_player(NetService*, const NetPlayerRecord* p, int32_t number) {
  if (refuse_all) return 0;
  say("join %d %s", number, p->name);
  return 1;
}

int32_t on_player(NetService*, const NetPlayerRecord* p, int32_t number, int32_t ishost) {
  say("player %d %d %s", number, ishost, p->name);
  return 1;
}

bool open_service(const char* name) {
  registernetpair(&ipxtransport, &ipxprotocol);
  return initnetservice(&service, nullptr, &commgameid, &ipxtransport.identifier, 0, name, name) != 0;
}

int run_host(const Args& a) {
  refuse_all = a.refuse;
  if (!open_service("host")) return 2;
  NetGameDesc d{};
  std::strncpy(d.name, "netpeer", sizeof d.name - 1);
  d.maxpacket = 248;
  d.windowexp = 4;
  d.kind = static_cast<uint32_t>(a.kind);
  d.maxplayers = static_cast<uint32_t>(a.max);
  if (newnetgame(&service, &d, commkindnames[a.kind], on_new_player) != 1) return 2;
  say("port %d", ipxaddrport(service.own.address));
  uint32_t last = 0;
  for (int32_t t = 0; t < a.ticks; ++t) {
    if (!a.waitfile.empty() && access(a.waitfile.c_str(), F_OK) == 0) break;
    waittickstasks(1);
    const NetServer* h = netserverof(&service);
    const uint32_t mask = h != nullptr ? h->mask : 0;
    if (mask != last) say("mask %x tick %d", mask, getticks());
    last = mask;
  }
  closenetservice(&service);
  return 0;
}

int run_join(const Args& a) {
  if (!open_service(a.name.c_str())) return 2;
  say("port %d", ipxaddrport(service.own.address));
  const NetAddress server = ipxaddress(0x7F000001, static_cast<uint16_t>(a.server));
  const int32_t code = setnetgame(&service, &server, commkindnames[a.kind]);
  say("join %d", code);
  if (a.vanish) _exit(0);
  // The delay ends early once the wait file exists: the test says when.
  for (int32_t t = 0; t < a.delay; ++t) {
    if (!a.waitfile.empty() && access(a.waitfile.c_str(), F_OK) == 0) break;
    waittickstasks(1);
  }
  if (a.list && code == 1) say("listed %d", getnetplayers(&service, nullptr, on_player));
  for (int32_t t = 0; t < a.stay; ++t) waittickstasks(1);
  if (code == 1) say(service.keepalivecountdown != 0 ? "joined" : "lost");
  closenetservice(&service);
  return 0;
}

int32_t limit_deadline = 0;
int32_t abort_at_limit(NetLink*) { return tickdiff(getticks(), limit_deadline) >= 0 ? 1 : 0; }

int32_t feed_handshake(NetLink*, const uint8_t* payload, int32_t length) {
  if (comm_handshakedone() == 0) comm_handshakepacket(payload, length);
  return 1;
}

void closed_during_handshake(NetLink*) {
  const uint8_t refusal = COMM_REFUSAL;
  if (comm_handshakedone() == 0) comm_handshakepacket(&refusal, 1);
}

int run_tcp(const Args& a) {
  if (a.listen == 0 || (!a.answer && a.call == 0)) return 1;
  plat::TcpConfig c = plat::tcp_config();
  c.bind_ip = 0x7F000001;
  plat::tcp_set_config(c);
  comm_reset();
  tcpprobereset();
  if ((comm_probenet() & COMM_TCP) == 0) return 2;
  if (comm_pickprotocol(COMM_TCP) != 0) return 2;
  limit_deadline = getticks() + a.limit;
  ipx_register_callbacks(abort_at_limit, closed_during_handshake, nullptr, feed_handshake, nullptr, nullptr);
  comm_sethandshakeids(static_cast<uint16_t>(a.ids[2]), static_cast<uint16_t>(a.ids[3]),
                       static_cast<uint8_t>(a.ids[1]), static_cast<uint8_t>(a.ids[0]));
  comm_sethandshakelimit(a.limit);
  comm_settcpport(static_cast<uint16_t>(a.listen));
  if (tcp_init("tcp") == nullptr) return 2;
  say("port %d", a.listen);
  NetConnection* conn;
  if (a.answer) {
    conn = tcp_connect(nullptr, a.phase);
  } else {
    comm_settcpport(static_cast<uint16_t>(a.call));
    conn = tcp_connect("127.0.0.1", a.phase);
  }
  say("handshake %d status %d slot %d", conn != nullptr ? 0 : 1, comm_status(), conn != nullptr ? conn->playerslot : -1);
  // Let the peer's last frames arrive before the link goes: until the test
  // says both sides have answered (file F), else 30 ticks. Closing a socket
  // that still holds unread frames resets the connection, and the peer then
  // loses the frames it has not read yet.
  const int32_t start = getticks();
  const int32_t linger = a.waitfile.empty() ? 30 : a.limit;
  while (tickdiff(getticks(), start) < linger) {
    if (!a.waitfile.empty() && access(a.waitfile.c_str(), F_OK) == 0) break;
    waittickstasks(1);
  }
  tcp_shutdown();
  return 0;
}


// ---- lock-step over TCP --------------------------------------------------------

struct Lockstep {
  bool host = false;
  bool gotgame = false;
  bool start = false;
  bool leftout = false;
  int32_t player = 0;
  uint32_t seed = 1;
  uint32_t samples = 0;
};
Lockstep ls;
db::GameInfo lsblock;
// A league game the answering side offers instead of the made-up one
// (the league match role), and the hash of every tick input the last
// match read.
const db::ConstructedGame* lsleaguegame = nullptr;
uint64_t lshash = 0;

NetConnection* lsconn = nullptr;
std::atomic<bool> lsleft{false};

// After the handshake a closed link is a player who left.
void lockstep_closed(NetLink* link) {
  if (lsconn == nullptr) {
    closed_during_handshake(link);
    return;
  }
  if (ls.host && !lsleft.exchange(true)) NGSOnDisconnect(lsconn);
}

int32_t to_channel(NetLink*, const uint8_t* payload, int32_t length) {
  return ZEBCommDispatch(ls.host ? 1 : 0, payload, length);
}

// The lobby side of this machine's channel 0: the sizes each transfer of
// the server can have, checked game blocks, the start packet.
int32_t lobby_start(uint32_t type, uint8_t*, int32_t size, int32_t) {
  return ((type == NGST_GAME || type == NGST_MERGED) && size == NGS_GAMESIZE) ||
                 (type == NGST_NAMES && size == NGS_NAMESSIZE) || (type == NGST_CONTROLLERS && size == NGS_CTRLSIZE)
             ? 1
             : 0;
}
int32_t lobby_done(uint32_t type, uint8_t* buffer, int32_t size, int32_t) {
  db::ConstructedGame scratch = lsblock.game;
  if ((type == NGST_GAME || type == NGST_MERGED) && size == NGS_GAMESIZE) {
    std::memcpy(&scratch, buffer, sizeof scratch);
    if (DB_validateConstructedGame(scratch, true) == 0) {
      lsblock.game = scratch;
      ls.gotgame = true;
    }
  } else if (type == NGST_CONTROLLERS && size == NGS_CTRLSIZE) {
    std::memcpy(reinterpret_cast<uint8_t*>(&scratch) + NGS_CTRLOFFSET, buffer, NGS_CTRLSIZE);
    if (DB_validateConstructedGame(scratch, true) == 0) lsblock.game = scratch;
  }
  ZEBCommFreeBuffer(buffer);
  return 1;
}
int32_t lobby_game(uint32_t type, const uint8_t*, int32_t length, int32_t) {
  if (type == 5) ls.start = true;
  if (type == 1 && length >= 4) ls.leftout = true;
  return 1;
}
void lobby_urgent(uint32_t, const uint8_t*, int32_t, int32_t) {}

// The scripted player: one controller on its own slot, buttons from the
// seed and the sample count.
void scripted(TickInput* r) {
  *r = TickInput{};
  const int side = ls.player == NGS_HOSTPLAYER ? 0 : 1;
  const uint32_t mix = (ls.seed * 2654435761u) ^ (ls.samples++ * 40503u) ^ static_cast<uint32_t>(side * 977);
  r->word0 = 1;
  r->word1 = 4;
  r->ctrl[side * 6] = static_cast<uint16_t>(kCtrlActive | kCtrlSampled | (side << kCtrlSideShift) | ((mix >> 9) & 0x3FF));
}

// The lock-step peers' bound on every wait: 100 seconds of their own
// clock. Only a lost or hung peer reaches it; a busy machine can take many
// seconds to start a sanitized process or to run its network thread.
constexpr int32_t kPatience = 12000;

bool wait_for(bool (*done)(), int32_t ticks) {
  const int32_t start = getticks();
  while (!done()) {
    if (tickdiff(getticks(), start) > ticks) return false;
    waittickstasks(1);
  }
  return true;
}

void urgent(uint32_t type, const void* data, int32_t length) {
  const int32_t start = getticks();
  while (ZEBCommSendUrgent(type, 0, data, length) == COMM_BUSY && tickdiff(getticks(), start) < kPatience)
    waittickstasks(1);
}

// Runs the lock-step match of lsblock from its start: reads the frames the
// server sends, hashing every tick input, and prints the checkpoints. The
// number of frames read.
int32_t playframes(const Args& a) {
  pggame = &lsblock;
  NGCStart();
  uint64_t hash = 1469598103934665603ull;
  int32_t read = 0;
  int32_t idle = 0;
  while (read < a.frames && idle < kPatience) {
    TickInput t{};
    if (NGCReadFrame(&t) == 0) {
      waittickstasks(1);
      ++idle;
      continue;
    }
    idle = 0;
    const auto* b = reinterpret_cast<const uint8_t*>(&t);
    for (size_t i = 0; i < sizeof t; ++i) hash = (hash ^ b[i]) * 1099511628211ull;
    ++read;
    if (read % a.every == 0) say("frame %d hash %016llx", read, static_cast<unsigned long long>(hash));
  }
  say("done %d hash %016llx", read, static_cast<unsigned long long>(hash));
  lshash = hash;
  return read;
}

int run_lockstep(const Args& a) {
  if (a.listen == 0 || (!a.answer && a.call == 0)) return 1;
  plat::TcpConfig c = plat::tcp_config();
  c.bind_ip = 0x7F000001;
  plat::tcp_set_config(c);
  comm_reset();
  tcpprobereset();
  if ((comm_probenet() & COMM_TCP) == 0 || comm_pickprotocol(COMM_TCP) != 0) return 2;
  limit_deadline = getticks() + kPatience;
  lsconn = nullptr;
  lsleft.store(false);
  ipx_register_callbacks(abort_at_limit, lockstep_closed, nullptr, feed_handshake, nullptr, nullptr);
  comm_sethandshakeids(1, 2, 3, 4);
  comm_sethandshakelimit(kPatience);
  comm_settcpport(static_cast<uint16_t>(a.listen));
  if (tcp_init(a.answer ? "host" : "joiner") == nullptr) return 2;
  say("port %d", a.listen);
  NetConnection* conn = nullptr;
  if (a.answer) {
    conn = tcp_connect(nullptr, 0);
  } else {
    comm_settcpport(static_cast<uint16_t>(a.call));
    conn = tcp_connect("127.0.0.1", 0);
  }
  if (conn == nullptr) {
    say("lobby 1 at connect");
    return 2;
  }
  ls = Lockstep{};
  ls.host = a.answer;
  lsconn = conn;
  ls.seed = a.seed;
  ngcsampler = scripted;
  ZEBCommInstall();
  ZEBCommOpen(ls.host ? 1 : 0, conn);
  conn->link.receive = to_channel;
  ZEBCommSetRecv(0, lobby_done, lobby_start, nullptr);
  ZEBCommSetPacketRecv(0, lobby_urgent, lobby_game);
  bool ok = true;
  const char* step = "";
  // Records where the lobby stopped, for the failure line.
  auto passed = [&step](bool done, const char* name) {
    if (!done && step[0] == '\0') step = name;
    return done;
  };
  if (ls.host) {
    ZEBCommLinkLocal();
    ZEBCommSetRecv(0, lobby_done, lobby_start, nullptr);
    ZEBCommSetPacketRecv(0, lobby_urgent, lobby_game);
    conn->playerslot = 1;
    NGSMultiGames(1);
    NGSOnConnect(conn);
    urgent(NGSU_CREATE, nullptr, 0);
    ok = passed(wait_for([] { return NGSGetState() == NGS_WAITGAME; }, kPatience), "create");
    db::ConstructedGame& g = lsblock.game;
    if (lsleaguegame != nullptr) g = *lsleaguegame;
    g.version = db::kGameVersion;
    if (lsleaguegame == nullptr) {
      g.homeTeam = 3;
      g.awayTeam = 5;
      g.side[0].team = 3;
      g.side[1].team = 5;
    }
    g.users[0][0] = 1;
    g.seed = a.seed;
    ok = ok && passed(ZEBCommSend(NGST_CREATE, 0, &g, sizeof g, nullptr, nullptr) == 0, "send game");
    ok = ok && passed(wait_for([] { return NGSGetState() == NGS_LOBBY; }, kPatience), "lobby");
    // The joiner takes away slot 0; then the host is ready too.
    ok = ok && passed(wait_for([] { return NGSMaster().owner[1][0] == 1; }, kPatience), "joiner's slot");
    uint8_t ready[4];
    putmle(ready, 1, 4);
    urgent(NGSU_READY, ready, 4);
    ls.player = NGS_HOSTPLAYER;
    lsblock.game = NGSMaster();
    lsblock.game.localMachine = NGS_HOSTPLAYER;
  } else {
    const int32_t start = getticks();
    while (!ls.gotgame && tickdiff(getticks(), start) < kPatience) {
      urgent(NGSU_REQUEST, nullptr, 0);
      for (int i = 0; i < 60 && !ls.gotgame; ++i) waittickstasks(1);
    }
    ok = passed(ls.gotgame, "game block");
    ls.player = static_cast<int32_t>(lsblock.game.localMachine);
    uint8_t choice[NGS_CHOICESIZE] = {};
    choice[2 + 6] = 2;
    choice[14 + 6] = 1;
    urgent(NGSU_CHOICE, choice, sizeof choice);
    // Its own choice holds here at once, as on the controller screen; the
    // server's controller part may still be on its way when the match starts.
    lsblock.game.users[1][0] = 2;
    lsblock.game.devices[1][0] = 1;
    lsblock.game.owner[1][0] = static_cast<int16_t>(ls.player);
    uint8_t ready[4];
    putmle(ready, 1, 4);
    urgent(NGSU_READY, ready, 4);
  }
  ok = ok && passed(wait_for([] { return ls.start; }, kPatience), "start");
  if (!ok) {
    say("lobby 1 at %s", step);
    return 2;
  }
  say("lobby 0");
  say("player %d", ls.player);
  const int32_t read = playframes(a);
  say("users home %d away %d", lsblock.game.users[0][0], lsblock.game.users[1][0]);
  // The host keeps serving until the joiner has had its frames too: the
  // joiner closes its connection once it has read them all.
  if (ls.host) wait_for([] { return lsleft.load(); }, kPatience);
  NGCStop();
  NGSStop();
  ZEBCommPurge();
  return read == a.frames ? 0 : 2;
}

// ---- the front end's network path ------------------------------------------------------

// The front end on the GUI data set in dir: settings pointing at it, the
// memory, the headless display, keyboard, mouse and the GUI with its menus'
// input filter.
bool startfrontend(const std::string& dir) {
  CFGSetDefaults(gSettings);
  std::snprintf(gSettings.game_directory, sizeof gSettings.game_directory, "%s/game/", dir.c_str());
  std::snprintf(gSettings.cd_directory, sizeof gSettings.cd_directory, "%s/cd/", dir.c_str());
  gSettings.install_type = 1;
  for (DirEntry& d : gRFDirs) d.on_hard_disk = RFAlwaysOnHardDisk(d.index) ? 1 : 0;
  plat::files_reset();
  RFSetupRoots();
  memdefaultflags = MEM_VMM;
  resetwindows();
  resetpalette();
  if (initrow() != 1) return false;
  resetdisplay();
  displayconfig = DCFG_DEFAULT;
  plat::DisplayModeDesc mode;
  mode.width = 640;
  mode.height = 480;
  mode.bpp = 16;
  const std::vector<plat::DisplayModeDesc> modes{mode};
  plat::headless_display_modes(modes);
  if (setmode(640, 480, 16) != 1) return false;
  resetkeyboard();
  initkeyboard();
  resetmouse();
  initmouse();
  if (GUIInit() != 0) return false;
  GUIAddInputFilter(MENUInputFilter);
  return true;
}

// Takes the front end down again, on every way out of the role (the
// window must be closed before the program's static objects go).
struct FrontEndGuard {
  ~FrontEndGuard() {
    GUIShutdown();
    releasewindow();
    closemainwindow();
    resetdisplay();
    resetkeyboard();
    resetmouse();
  }
};

// One front-end frame, then the rest of the tick.
void feframe() {
  GUIDispatch();
  GUIDrawPointer();
  waittickstasks(1);
}

// Runs frames until done() holds; false when the patience ran out first.
bool frames_until(bool (*done)()) {
  const int32_t start = getticks();
  while (!done()) {
    if (tickdiff(getticks(), start) > kPatience) return false;
    feframe();
  }
  return true;
}

// The league game both machines hold: the same description of the same
// league (seed 0xA5A5), the host's team 1 at home, the joiner's team 2 away;
// each machine's own user (record 1, the default profile) on slot 0 of its
// side with the keyboard.
db::LeagueHeader screenheader;

void setupleaguegame(bool host) {
  screenheader = db::LeagueHeader{};
  screenheader.seed = 0xA5A5;
  screenheader.slotTeam[3] = 1;
  screenheader.slotTeam[4] = 2;
  screenheader.userSlot = host ? 3 : 4;
  g_dbCaches.header = &screenheader;
  gSettings.current_mode = 3;
  db::ConstructedGame& g = FEGameBlock().game;
  g = db::ConstructedGame{};
  g.version = db::kGameVersion;
  g.homeTeam = 1;
  g.awayTeam = 2;
  g.arena = 1;
  g.leagueIdentity = 0xA5A5;
  g.day = 35000;
  g.schedKind = 4;
  g.mode = 3;
  g.gameKind = 1;
  g.seed = 77;
  for (int32_t s = 0; s < 2; ++s) {
    g.side[s].team = s == 0 ? 1 : 2;
    std::memset(g.side[s].lines, 0xFF, sizeof g.side[s].lines);
    std::snprintf(g.side[s].name, sizeof g.side[s].name, "Team %d", static_cast<int>(s + 1));
  }
  const int32_t side = host ? 0 : 1;
  g.users[side][0] = 1;
  g.devices[side][0] = 0;
}

GUIObject& screenobject(int32_t n) { return GUIGetMenu()->levels[0].children[n]; }

void sayslots() {
  const db::ConstructedGame& g = FEGameBlock().game;
  std::string line = "slots";
  for (int32_t slot = 0; slot < 12; ++slot) {
    char one[24];
    std::snprintf(one, sizeof one, " %d:%d:%d", g.users[slot / 6][slot % 6], g.devices[slot / 6][slot % 6],
                  g.owner[slot / 6][slot % 6]);
    line += one;
  }
  say("%s", line.c_str());
}

// The connection, as the connection screen makes it over TCP (both
// machines here listen on ports of their own).
bool connectdirectly(const Args& a) {
  plat::TcpConfig c = plat::tcp_config();
  c.bind_ip = 0x7F000001;
  plat::tcp_set_config(c);
  comm_reset();
  tcpprobereset();
  if ((comm_probenet() & COMM_TCP) == 0 || comm_pickprotocol(COMM_TCP) != 0) return false;
  ConnectInstallCallbacks(0);
  comm_sethandshakeids(1, 2, 3, 4);
  comm_sethandshakelimit(kPatience);
  comm_settcpport(static_cast<uint16_t>(a.listen));
  if (tcp_init(gSettings.chat_name) == nullptr) return false;
  say("port %d", a.listen);
  NetConnection* conn = nullptr;
  if (ls.host) {
    ZEBCommOpen(1, comm_currentconn());
    conn = tcp_connect(nullptr, 0);
  } else {
    comm_settcpport(static_cast<uint16_t>(a.call));
    ZEBCommOpen(0, comm_currentconn());
    conn = tcp_connect("127.0.0.1", 0);
  }
  if (conn == nullptr) {
    say("connect failed");
    return false;
  }
  ngcsampler = scripted;
  if (ls.host) {
    FEMultiHost(0);
    NQCallOpen(comm_currentconn());
  } else {
    FEMultiJoin(0);
  }
  return true;
}

// The UDP transport on the connection screen: the host creates a game,
// the joiner picks it from the found games.
bool udpthroughscreen(GUIObject* o) {
  ConnectChooseTransport(COMM_IPX);
  if (connectstate.transport != COMM_IPX) {
    say("no UDP transport");
    return false;
  }
  if (ls.host) {
    o[CONNECT_OBJ_IPXCREATE].callback(&o[CONNECT_OBJ_IPXCREATE], GUI_EV_PRESS);
    std::snprintf(connectstate.gamename, sizeof connectstate.gamename, "%s", "Netpeer");
    o[CONNECT_OBJ_ACCEPT].callback(&o[CONNECT_OBJ_ACCEPT], GUI_EV_CHOSEN);
    say("port %d", ipxaddrport(comm_service()->own.address));
    return true;
  }
  if (!frames_until([] {
        int32_t count = 0;
        ConnectFoundGames(&count);
        return count > 0;
      })) {
    say("no game found");
    return false;
  }
  int32_t count = 0;
  const NetGameInfo* games = ConnectFoundGames(&count);
  say("found %d %s", count, games[0].desc.name);
  o[CONNECT_OBJ_ROW0].callback(&o[CONNECT_OBJ_ROW0], GUI_EV_PRESS);
  o[CONNECT_OBJ_ACCEPT].callback(&o[CONNECT_OBJ_ACCEPT], GUI_EV_CHOSEN);
  return true;
}

// The connection through the connection screen, as a person makes it: the
// ports come from this machine's settings (both games run on one machine,
// so the joiner listens on a port of its own and calls the host's), the
// TCP panel, host or join, the address, Go. Go leads to the lobby.
bool connectthroughscreen(const Args& a) {
  plat::settings_default_reload(a.data + "/settings.reg");
  plat::SettingsStore& store = plat::settings_default();
  constexpr const char* kKey = "SOFTWARE\\Korvane\\ZEBOR";
  plat::settings_set_dword(store, kKey, "TCP Port", static_cast<uint32_t>(a.listen));
  if (!ls.host) plat::settings_set_dword(store, kKey, "TCP Call Port", static_cast<uint32_t>(a.call));
  plat::settings_set_string(store, kKey, "TCP Bind", "127.0.0.1");
  // No serial ports on a test machine.
  for (const char* com : {"COM1", "COM2", "COM3", "COM4"}) plat::settings_set_string(store, kKey, com, "/nonexistent/tty");
  plat::tcp_load_config();
  comm_settcpport(0);
  comm_reset();
  tcpprobereset();
  comm_sethandshakelimit(kPatience);
  // The screen's messages are printed ("message N") besides being shown.
  ConnectSetMessageHook([](int32_t id) { say("message %d", static_cast<int>(id)); });
  AddProcessCallback(ConnectEnter, CONNECT_HEADTOHEAD | CONNECT_LEAGUEGAME);
  if (!frames_until([] { return ConnectObjects(nullptr) != nullptr; })) {
    say("connection screen never opened");
    return false;
  }
  say("transport %d", connectstate.transport);
  ngcsampler = scripted;
  GUIObject* o = ConnectObjects(nullptr);
  if (a.udp) return udpthroughscreen(o);
  if (connectstate.transport != COMM_TCP) ConnectChooseTransport(COMM_TCP);
  connectstate.host = ls.host ? 1 : 0;
  if (!ls.host) std::snprintf(connectstate.address, sizeof connectstate.address, "%s", "127.0.0.1");
  say("port %d", a.listen);
  o[CONNECT_OBJ_ACCEPT].callback(&o[CONNECT_OBJ_ACCEPT], GUI_EV_CHOSEN);
  return true;
}

int run_screen(const Args& a) {
  if (a.listen == 0 || a.data.empty() || (!a.answer && a.call == 0)) return 1;
  const FrontEndGuard guard;
  if (!startfrontend(a.data)) return 2;
  ls = Lockstep{};
  ls.host = a.answer;
  ls.seed = a.seed;
  std::snprintf(gSettings.chat_name, sizeof gSettings.chat_name, "%s", ls.host ? "Hoster" : "Joiner");
  NetSetLocalPlayerName(gSettings.chat_name);
  UserLogHeader log{};
  ULOpen(&log);
  setupleaguegame(ls.host);
  // No sound: the hand-over to the match is immediate.
  nosoundflag = 1;
  FEExitFlag = FE_STAY;
  if (a.viascreen) {
    if (!connectthroughscreen(a)) return 2;
  } else if (!connectdirectly(a)) {
    return 2;
  }
  if (!frames_until([] { return CSIsOpen() != 0; })) {
    say("screen never opened");
    return 2;
  }
  say("screen open");
  // The host also takes home slot 1 (the keyboard is taken: the mouse).
  if (ls.host) GUISendEvent(&screenobject(1 + 12 + 1), GUI_EV_PRESS);
  // Each waits until it sees the other machine's slots, then is ready.
  const bool seen = ls.host ? frames_until([] { return CSScreenState().listIndex[6] < 0 && CSScreenState().listIndex[6] != CS_EMPTY; })
                            : frames_until([] { return CSScreenState().listIndex[1] < 0 && CSScreenState().listIndex[1] != CS_EMPTY; });
  if (!seen) {
    say("the other machine's slots never arrived");
    return 2;
  }
  GUIObject& start = screenobject(30);
  start.callback(&start, GUI_EV_CHOSEN);
  // The server's start closes the screen and the front end hands over to
  // the match (FEStartGame, once).
  if (!frames_until([] { return CSIsOpen() == 0 && FEExitFlag == FE_PLAY; })) {
    say("the match never started (server state %d, screen open %d)", NGSGetState(), CSIsOpen());
    sayslots();
    return 2;
  }
  RemoveProcessCallback(FEStartGame, 0);
  sayslots();
  say("start");
  lsblock = FEGameBlock();
  ls.player = static_cast<int32_t>(lsblock.game.localMachine);
  const int32_t read = playframes(a);
  // The host serves until the joiner has read its frames and left.
  if (ls.host) wait_for([] { return (NGSGetFlags(1) & NGSF_CONNECTED) == 0; }, kPatience);
  NGCStop();
  NGSStop();
  ZEBCommPurge();
  tcp_shutdown();
  if (a.udp) {
    NQShutdown();
    ipx_shutdown();
  }
  return read == a.frames ? 0 : 2;
}

// ---- the network league: commissioner and client ---------------------------------------

int32_t dbmode = 0;
int32_t dbleague = 0;

// The league databases of the directory (its game/DB and cd/DB).
bool opendatabase(const std::string& dir) {
  DB_setDirectories(dir + "/game/", dir + "/cd/");
  DB_bindSettings(&dbmode, &dbleague);
  return DB_init() == DB_OK;
}

// The mode of the loaded league (its type), as loading a league sets it in
// the game: the simulation builds league games only in a league mode.
void leaguemode() {
  const db::LeagueHeader* h = LHLoaded();
  dbmode = h != nullptr ? h->flags & 0x07 : 0;
}

void closedatabase() {
  DB_freeLeague();
  DB_shutdown();
  DB_bindSettings(nullptr, nullptr);
}

// A hash of a chunk of the current league file.
uint64_t chunkhash(uint32_t type) {
  uint32_t size = 0, count = 0;
  void* data = DB_readChunk(type, &size, &count);
  uint64_t hash = 1469598103934665603ull;
  if (data == nullptr) return 0;
  const auto* b = static_cast<const uint8_t*>(data);
  for (uint32_t i = 0; i < size; ++i) hash = (hash ^ b[i]) * 1099511628211ull;
  DB_freeBlock(&data);
  return hash;
}

// A hash of bytes (64-bit FNV-1a).
uint64_t fnv(const uint8_t* b, size_t size) {
  uint64_t hash = 1469598103934665603ull;
  for (size_t i = 0; i < size; ++i) hash = (hash ^ b[i]) * 1099511628211ull;
  return hash;
}

constexpr uint32_t kDumpProcessed = 0xFFFF0001u;

// Writes the current league's season and playoff game records, season statistics,
// team records and processed-games bitmaps to 'path', each as its 4-byte type, 4-byte size (little
// endian) and bytes, so a test can compare two sides byte for byte.
bool writedump(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = true;
  for (uint32_t type :
       {db::kChunkSeasonGames, db::kChunkPlayoffGames, db::kChunkSeasonStats, db::kChunkTeamRecords}) {
    uint32_t size = 0, count = 0;
    void* data = DB_readChunk(type, &size, &count);
    if (data == nullptr) size = 0;
    uint8_t head[8];
    putmle(putmle(head, type, 4), size, 4);
    ok = ok && std::fwrite(head, 1, sizeof head, f) == sizeof head;
    if (size > 0) ok = ok && std::fwrite(data, 1, size, f) == size;
    if (data != nullptr) DB_freeBlock(&data);
  }
  // Last the header's processed-games bitmaps, under a type no chunk has.
  const db::LeagueHeader* h = LHLoaded();
  if (h != nullptr) {
    uint8_t head[8];
    putmle(putmle(head, kDumpProcessed, 4), sizeof h->processed, 4);
    ok = ok && std::fwrite(head, 1, sizeof head, f) == sizeof head;
    ok = ok && std::fwrite(h->processed, 1, sizeof h->processed, f) == sizeof h->processed;
  }
  return std::fclose(f) == 0 && ok;
}

// Prints how many games the current league counts as processed.
void sayprocessed() {
  const db::LeagueHeader* h = LHLoaded();
  int32_t count = 0;
  if (h != nullptr)
    for (uint32_t word : h->processed) count += std::popcount(word);
  say("processed %d", count);
}

// The TCP connection of both roles, as the lock-step role makes it, with
// the connection screen's receive path (packets after the handshake go to
// the channel of the link's slot).
NetConnection* connecttcp(const Args& a, const char* name) {
  plat::TcpConfig c = plat::tcp_config();
  c.bind_ip = 0x7F000001;
  plat::tcp_set_config(c);
  comm_reset();
  tcpprobereset();
  if ((comm_probenet() & COMM_TCP) == 0 || comm_pickprotocol(COMM_TCP) != 0) return nullptr;
  ConnectInstallCallbacks(0);
  comm_sethandshakeids(1, 2, 3, 4);
  comm_sethandshakelimit(kPatience);
  comm_settcpport(static_cast<uint16_t>(a.listen));
  if (tcp_init(name) == nullptr) return nullptr;
  say("port %d", a.listen);
  if (a.answer) {
    ZEBCommOpen(1, comm_currentconn());
    return tcp_connect(nullptr, 0);
  }
  comm_settcpport(static_cast<uint16_t>(a.call));
  ZEBCommOpen(0, comm_currentconn());
  return tcp_connect("127.0.0.1", 0);
}

// Serves one client connection: its row runs every frame, as the
// commissioner screen's task runs them, until the client has gone again.
// With --change, once a client has had the settings the league changes here
// and every connected client hears '*' (once per process).
bool changedowner = false;

bool servecommishclient(const Args& a) {
  NetConnection* conn = connecttcp(a, "commish");
  if (conn == nullptr) return false;
  // A closed link frees the client's row, as on the commissioner screen.
  NQSetCloseCallback(CommishOnDisconnect);
  CommishSetupRows();
  if (CommishOnConnect(conn) != 1) return false;
  say("client connected");
  const int32_t start = getticks();
  bool seen = false;
  bool sentsettings = false;
  while (tickdiff(getticks(), start) < kPatience) {
    waittickstasks(1);
    const CommishConn& r = CommishRow(conn->playerslot);
    if (r.state != COMMISH_UNCONNECTED) {
      seen = true;
      CommishConnTask(conn->playerslot);
    } else if (seen) {
      break;
    }
    if (r.state == COMMISH_SENDSETTINGS) sentsettings = true;
    if (!changedowner && sentsettings && r.state == COMMISH_WAITING) {
      changedowner = true;
      db::LeagueHeader& league = *LHLoaded();
      std::snprintf(league.team[a.changeslot].owner, sizeof league.team[a.changeslot].owner, "%s",
                    a.changeowner.c_str());
      if (DB_saveLeague() != DB_OK) return false;
      CommishBroadcastChanged();
      say("changed owner %d %s", a.changeslot, a.changeowner.c_str());
    }
  }
  say("client gone");
  NQSetCloseCallback(nullptr);
  // A point-to-point link serves one client: the network is closed and
  // opened again for the next one.
  ZEBCommPurge();
  tcp_shutdown();
  return seen;
}

int run_commish(const Args& a) {
  if (a.listen == 0 || a.data.empty() || a.league <= 0 || a.sessions < 1) return 1;
  if (!opendatabase(a.data)) return 2;
  if (DB_setCurrentFile(nullptr, a.league) != DB_OK || DB_loadLeague() != DB_OK) return 2;
  leaguemode();
  const db::LeagueHeader* h = LHLoaded();
  say("league seed %u schedule %016llx", h->seed, static_cast<unsigned long long>(chunkhash(db::kChunkSeasonSchedule)));
  changedowner = a.changeslot < 0;
  for (int32_t session = 1; session <= a.sessions; ++session) {
    if (a.sessions > 1) say("session %d", session);
    if (!servecommishclient(a)) return 2;
    sayprocessed();
  }
  if (!a.dump.empty() && !writedump(a.dump)) return 2;
  closedatabase();
  return 0;
}

bool linkopen = false;
int32_t linkleft = -1;
void hook_openlink() { linkopen = true; }
void hook_leave(int32_t lost) { linkleft = lost; }
void hook_message(int32_t text, const char*, const char*) { say("message %d", text); }

// Runs the client's driver until done() holds.
bool client_until(bool (*done)()) {
  const int32_t start = getticks();
  while (!done()) {
    if (tickdiff(getticks(), start) > kPatience || linkleft >= 0) return false;
    NLLinkPoll();
    waittickstasks(1);
  }
  return true;
}

// Whether a file holds the text anywhere.
bool fileholds(const std::string& path, const char* text) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  std::string bytes;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
  std::fclose(f);
  return bytes.find(text) != std::string::npos;
}

// Whether the driver waits for nothing and has nothing to send.
bool linkidle() {
  const NLLinkInfo s = NLLinkState();
  return s.wait == NLWait::None && s.queued == 0 && s.arrived == 0 && !s.broadcast;
}

// The first unplayed game of a slot in the current schedule (the season's,
// or the playoffs' once they are under way), -1 when it has none.
int32_t firstunplayed(int32_t slot) {
  const auto schedule = LHCurrentSchedule(*LHLoaded());
  for (size_t i = 0; i < schedule.size(); ++i)
    if (SGReal(schedule[i]) && SGUnplayed(schedule[i]) && (schedule[i].home == slot || schedule[i].away == slot))
      return static_cast<int32_t>(i);
  return -1;
}

// Checks out the slot (with the typed password when it is protected) and
// prints the flags of it and its opponent.
bool checkout(const Args& a) {
  const int32_t slot = a.play;
  const int32_t opponent = NLScheduleOpponent(slot);
  if (LHLoaded()->team[slot].password[0] != 0) NLSetTypedPassword(slot, a.password.c_str());
  NLChooseTeam(slot);
  if (!client_until([] { return linkidle(); })) {
    say("check-out failed");
    return false;
  }
  const db::LeagueHeader& h = *LHLoaded();
  say("checked out %d flags %d opponent %d flags %d", slot, h.team[slot].flags, opponent,
      opponent >= 0 ? h.team[opponent].flags : -1);
  return LTCheckedOut(h.team[slot]);
}

// Stores a played game's record (of the season or of the playoffs, once
// they are under way) as the game's end stores it on a client: checked
// against the scheduled game, written, the results processed and the
// slot's game marked played here. False when any step failed.
bool storerecord(int32_t slot, int32_t index, const db::SGD& record) {
  db::LeagueHeader& h = *LHLoaded();
  const db::SchedGame& g = LHCurrentSchedule(h)[static_cast<size_t>(index)];
  if (DB_validateGameRecord(&record, &g, &h) != 0) return false;
  db::SGD game = record;
  const int playoffs = LHPlayoffsStarted(h) ? 1 : 0;
  if (DB_writeGameRecord(playoffs, &game, static_cast<uint32_t>(index)) != DB_OK || SNProcessResults() != DB_OK)
    return false;
  h.team[slot].gameState = 2;
  return DB_saveLeague() == DB_OK;
}

// Stores a made-up result of the slot's first unplayed game. The
// game's index, -1 when it failed; *record gets a hash of the stored record.
int32_t storeplayed(int32_t slot, uint8_t homegoals, uint8_t awaygoals, uint64_t* record) {
  const db::LeagueHeader& h = *LHLoaded();
  const int32_t index = firstunplayed(slot);
  if (index < 0) return -1;
  const db::SchedGame& g = LHCurrentSchedule(h)[static_cast<size_t>(index)];
  db::SGD game{};
  game.present = 1;
  game.homeTeam = LHSlotTeam(h, g.home);
  game.awayTeam = LHSlotTeam(h, g.away);
  game.day = g.day;
  game.summary[0].goals = homegoals;
  game.summary[1].goals = awaygoals;
  for (auto& side : game.playerNumber)
    for (int16_t& n : side) n = -1;
  if (!storerecord(slot, index, game)) return -1;
  *record = fnv(reinterpret_cast<const uint8_t*>(&game), sizeof game);
  return index;
}

// Waits for the upload a settings request makes of a played game.
bool awaitupload(int32_t slot) {
  if (!client_until([] { return linkidle(); })) {
    say("upload failed");
    return false;
  }
  say("uploaded flags %d state %d", LHLoaded()->team[slot].flags, LHLoaded()->team[slot].gameState);
  return true;
}

// Checks out the slot, plays its next game here (a made-up 3:2 result, as
// the game's end stores it) and uploads it with the next settings request.
bool playandupload(const Args& a) {
  if (!checkout(a)) return false;
  uint64_t record = 0;
  const int32_t index = storeplayed(a.play, 3, 2, &record);
  if (index < 0) return false;
  say("played game %d record %016llx", index, static_cast<unsigned long long>(record));
  AcceptBroadcast();
  return awaitupload(a.play);
}

// The join menu: the league file arrives and becomes a league here.
bool joinleague(const Args& a) {
  NLStartJoin();
  if (!client_until([] { return linkopen; })) {
    say("join failed");
    return false;
  }
  const int32_t number = DB_currentFile();
  const db::LeagueHeader* h = LHLoaded();
  char path[32];
  std::snprintf(path, sizeof path, "/game/DB/ZEBOR%03d.DBF", number);
  say("joined league %d held here %d marker %d password in file %d", number, h != nullptr && LHHeldHere(*h) ? 1 : 0,
      h != nullptr ? h->team[1].password[0] : -1, fileholds(a.data + path, a.name.c_str()) ? 1 : 0);
  return true;
}

int run_leagueclient(const Args& a) {
  if (a.listen == 0 || a.data.empty() || a.call == 0) return 1;
  if (!opendatabase(a.data)) return 2;
  NLLinkHooks hooks;
  hooks.openlink = hook_openlink;
  hooks.leave = hook_leave;
  hooks.message = hook_message;
  NLSetLinkHooks(&hooks);
  // With --league the league is held here already (joined before): the
  // link menu opens on it at once.
  if (a.league > 0 && (DB_setCurrentFile(nullptr, a.league) != DB_OK || DB_loadLeague() != DB_OK)) return 2;
  NetConnection* conn = connecttcp(a, "client");
  if (conn == nullptr) return 2;
  if (a.league <= 0 && !joinleague(a)) return 2;
  leaguemode();
  // The link menu: the settings and the schedule; a game played since the
  // last visit is uploaded right after them.
  NLStartLink();
  // A protected team's game played since an earlier visit is uploaded
  // after its password is proved again.
  if (a.league > 0 && a.play >= 0 && !a.password.empty()) NLSetTypedPassword(a.play, a.password.c_str());
  if (!client_until([] { return NLLinkState().wait == NLWait::None && NLState().havecopy != 0; })) {
    say("link failed");
    return 2;
  }
  if (a.league > 0 && a.play >= 0 && !awaitupload(a.play)) return 2;
  DB_saveLeague();
  say("league seed %u schedule %016llx", LHLoaded()->seed,
      static_cast<unsigned long long>(chunkhash(db::kChunkSeasonSchedule)));
  // With --await: nothing is asked until the commissioner's '*' brings
  // the settings again with the changed owner.
  static Args awaited;
  awaited = a;
  if (a.awaitslot >= 0) {
    if (!client_until([] {
          return linkidle() && std::strcmp(LHLoaded()->team[awaited.awaitslot].owner, awaited.awaitowner.c_str()) == 0;
        })) {
      say("the change never arrived");
      return 2;
    }
    say("owner %d %s", a.awaitslot, LHLoaded()->team[a.awaitslot].owner);
  }
  if (a.league <= 0 && a.play >= 0 && !(a.step == "checkout" ? checkout(a) : playandupload(a))) return 2;
  NLDisconnect();
  // The synchronisation runs before the driver leaves for the next-game
  // screen (the leave hook) and closes the network.
  const int32_t start = getticks();
  while (linkleft < 0 && NLLinkState().active != 0 && tickdiff(getticks(), start) <= kPatience) {
    NLLinkPoll();
    waittickstasks(1);
  }
  say("left %d", linkleft);
  say("synchronised %d", NLLinkState().synced);
  sayprocessed();
  if (!a.dump.empty() && !writedump(a.dump)) return 2;
  ZEBCommPurge();
  tcp_shutdown();
  NLSetLinkHooks(nullptr);
  closedatabase();
  return 0;
}
// The match of a league game, played headless on the stepped clock from
// the game block this machine builds of its own league for the scheduled
// game, with the seed and rules both machines agreed on in the lobby. The
// match engine reads the installed animation data (DIR/game/GAMEDATA); the
// league stays loaded through the match, so its end can build the record.
void keepleague() {}

bool playleaguematch(const std::string& dir, const db::SchedGame& sg, const db::ConstructedGame& agreed,
                     db::GameInfo& block) {
  block = db::GameInfo{};
  if (DB_constructGameFor(&block, sg) == nullptr) return false;
  block.game.seed = agreed.seed;
  block.game.rules = agreed.rules;
  // Both machines play the computer's game of the agreed block: no device
  // of this machine takes a slot.
  for (auto& side : block.game.users)
    for (auto& user : side) user = 0;
  block.game.netRole = 0;
  std::snprintf(gSettings.game_directory, sizeof gSettings.game_directory, "%s/game/", dir.c_str());
  gSettings.install_type = 0;
  if (!RFSetupRoots()) return false;
  // The match runs as fast as the machine allows, the same on both.
  stoptimer();
  plat::clock_init(plat::ClockMode::stepped);
  inittimer(120);
  PlayGameOps ops = playgamedefaultops;
  ops.PGFreeLeague = keepleague;
  ops.DB_shutdown = keepleague;
  playgameops = ops;
  pggame = &block;
  pgheadless = true;
  playsettings.currentmode = block.game.mode;
  PGPrepareGame();
  PGPlayGame();
  pggame = nullptr;
  playgameops = playgamedefaultops;
  return true;
}

// The league game of a checked-out slot, played in lock-step between the
// two clients whose teams meet in it: the machine of the home team answers
// on its port, the other calls it (--call). The home machine builds the
// scheduled game of its league (with the short periods of --rules, the seed
// of --seed) and offers it; the away machine checks that the game it is
// sent is the one its own schedule holds. Both read the same frames, then
// play the match of the agreed game and store its record, which is the
// same on both machines (the match is the same for the same seed, rules
// and teams), to be uploaded at the next visit to the commissioner.
int run_leaguematch(const Args& a) {
  if (a.listen == 0 || a.data.empty() || a.league <= 0 || a.play < 0 || a.call == 0) return 1;
  if (!opendatabase(a.data)) return 2;
  if (DB_setCurrentFile(nullptr, a.league) != DB_OK || DB_loadLeague() != DB_OK) return 2;
  leaguemode();
  const db::LeagueHeader& h = *LHLoaded();
  const int32_t index = firstunplayed(a.play);
  if (index < 0 || !LTCheckedOut(h.team[a.play])) {
    say("no game checked out");
    return 2;
  }
  const db::SchedGame sg = LHCurrentSchedule(h)[static_cast<size_t>(index)];
  static db::GameInfo built;
  built = db::GameInfo{};
  if (DB_constructGameFor(&built, sg) == nullptr) {
    say("the game cannot be built");
    return 2;
  }
  static db::ConstructedGame offered;
  offered = built.game;
  offered.rules = a.rules;
  offered.netRole = 0;
  Args match = a;
  match.answer = sg.home == a.play;
  lsleaguegame = match.answer ? &offered : nullptr;
  say("game %d home %d away %d", index, sg.home, sg.away);
  const int result = run_lockstep(match);
  lsleaguegame = nullptr;
  tcp_shutdown();
  if (result != 0) return result;
  const db::ConstructedGame agreed = lsblock.game;
  if (agreed.homeTeam != built.game.homeTeam || agreed.awayTeam != built.game.awayTeam) {
    say("another game: teams %d and %d", agreed.homeTeam, agreed.awayTeam);
    return 2;
  }
  static db::GameInfo played;
  if (!playleaguematch(a.data, sg, agreed, played)) {
    say("the match could not be played");
    return 2;
  }
  say("match score %d:%d end state %d", static_cast<int>(teamingame[0].score), static_cast<int>(teamingame[1].score),
      static_cast<int>(matchstate.endstate));
  static db::SGD record;
  record = db::SGD{};
  if (DB_postGameUpdate(&played, &record) != DB_OK || !storerecord(a.play, index, record)) {
    say("the result was refused");
    return 2;
  }
  say("played game %d score %d:%d shots %d:%d record %016llx", index, record.summary[0].goals,
      record.summary[1].goals, record.summary[0].shots, record.summary[1].shots,
      static_cast<unsigned long long>(fnv(reinterpret_cast<const uint8_t*>(&record), sizeof record)));
  closedatabase();
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  Args a;
  if (!parse(argc, argv, a)) {
    std::fprintf(stderr, "usage: netpeer host|join|tcp [options]\n");
    return 1;
  }
  if (a.role == "screen" || a.role == "commish" || a.role == "leagueclient" || a.role == "leaguematch") {
    // The front end and the league databases want the memory and the
    // headless platform of a game.
    if (initmemman(700, 64 << 20, 0) <= 0) return 2;
    plat::backend_force(plat::Backend::headless);
    plat::clock_init(plat::ClockMode::real);
    initthreads();
  } else if (initmemman(64, 16 << 20, 0) <= 0) {
    return 2;
  } else {
    plat::clock_init(plat::ClockMode::real);
  }
  inittimer(120);
  plat::UdpConfig u;
  if (a.sap != 0) u.sap_port = static_cast<uint16_t>(a.sap);
  plat::udp_set_config(u);
  int result = 1;
  if (a.role == "host") result = run_host(a);
  else if (a.role == "join") result = run_join(a);
  else if (a.role == "tcp") result = run_tcp(a);
  else if (a.role == "lockstep") result = run_lockstep(a);
  else if (a.role == "screen") result = run_screen(a);
  else if (a.role == "commish") result = run_commish(a);
  else if (a.role == "leagueclient") result = run_leagueclient(a);
  else if (a.role == "leaguematch") result = run_leaguematch(a);
  linkexit();
  winstoptimer();
  stoptimer();
  plat::clock_shutdown();
  return result;
}
