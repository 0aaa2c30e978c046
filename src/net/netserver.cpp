// The network game server and lobby.
#include "net/netserver.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

#include "cmn/bytes.h"
#include "cmn/threads.h"
#include "cmn/timer.h"
#include "ingame/ingame.h"
#include "net/channel.h"
#include "net/netclient.h"
#include "net/periodic.h"
#include "shell/config.h"
#include "shell/survey.h"

namespace {

using db::ConstructedGame;

// All changeable state of the server apart from the game descriptions, guarded by ServerLock.
// Value-initialising it is how NGSResetState and NGSMultiGames start over, so each default here is
// also the reset value.
struct Server {
  int32_t state = NGS_IDLE;
  int32_t creator = 0;
  // Counts connections from the moment NGSOnConnect takes them, the host as one. It therefore runs
  // ahead of NGSF_CONNECTED, which a joiner gets only after settling.
  int32_t connected = 0;
  uint32_t framecounter = 0;
  // The intended milliseconds between frames. The field below is the actual wait before the next
  // step, which running_tick nudges around this value.
  int32_t baseperiod = 33;
  int32_t period = 33;
  bool host = false;
  bool taskstarted = false;
  void (*leave)() = nullptr;
  std::array<uint16_t, NGS_PLAYERS> flags{};
  // The last inputs of each player. Word 0 holds command bits above a four-bit count, word 1 the
  // age in frames, and the words from 2 on the inputs themselves.
  std::array<std::array<uint16_t, 14>, NGS_PLAYERS> latest{};
  // Player numbers taking part in the match. A player who leaves is set to 0 in place, because
  // sentto is indexed by the same position and would no longer fit if the entries moved up.
  std::array<int32_t, 12> list{};
  int32_t listlength = 0;
  std::array<std::array<uint16_t, 14>, NGS_RING> ring{};
  std::array<uint32_t, NGS_RING> ringnumber{};
  // The slot of the newest frame, not the next free one. Each sentto entry likewise names the last
  // slot that player was sent, so equal values mean nothing is pending.
  int32_t write = 0;
  int32_t oldest = 0;
  std::array<int32_t, 12> sentto{};
  std::array<uint16_t, NGS_COMMANDS> commands{};
  int32_t cmdwrite = 0;
  int32_t cmdread = 0;
  uint32_t pausekind = 0;
  int32_t latencysum = 0;
  int32_t latencycount = 0;
  uint32_t previousframe = 0;
  int32_t nextsettle = 0;
};

Server server;
// Copy 0 is the master; copy p the one being sent to player p. The buffers
// must outlive the transfers that send them, so they live here.
std::array<ConstructedGame, NGS_PLAYERS> copies{};
std::recursive_mutex servermutex;

ConstructedGame& master() { return copies[0]; }

// The channel layer's lock, then the server's.
class ServerLock {
 public:
  ServerLock() { servermutex.lock(); }
  ~ServerLock() { servermutex.unlock(); }
  ServerLock(const ServerLock&) = delete;
  ServerLock& operator=(const ServerLock&) = delete;

 private:
  // Being a member, this lock is taken before the constructor body locks servermutex and released
  // after the destructor body unlocks it. That keeps one order of locking for every user of the
  // class.
  CommLock comm;
};

bool valid_player(int32_t p) { return p >= 1 && p < NGS_PLAYERS; }
bool connected(int32_t p) { return (server.flags[static_cast<size_t>(p)] & NGSF_CONNECTED) != 0; }
uint16_t& flags(int32_t p) { return server.flags[static_cast<size_t>(p)]; }

// These four accessors take a flat slot number from 0 to 11 and split it into side and place: slot
// 8 is side 1, place 2.
int16_t& owner_of(ConstructedGame& g, int32_t i) { return g.owner[i / 6][i % 6]; }
int16_t& user_of(ConstructedGame& g, int32_t i) { return g.users[i / 6][i % 6]; }
uint8_t& device_of(ConstructedGame& g, int32_t i) { return g.devices[i / 6][i % 6]; }
uint8_t& slotstate_of(ConstructedGame& g, int32_t i) { return g.slotState[i / 6][i % 6]; }

// Sides (bit 0 home, bit 1 away) on which the player owns a slot.
int32_t sides_of(int32_t p) {
  int32_t sides = 0;
  // Owning slots 2 and 9, for example, sets bit 0 and bit 1 and gives 3.
  for (int32_t i = 0; i < 12; ++i)
    if (owner_of(master(), i) == p) sides |= 1 << (i / 6);
  return sides;
}

// Packs each value into four bytes. The body has room for two values, so callers must not pass
// more. A result of 0 means the packet was taken, and callers clear their owed flag only then.
int32_t send_game(int32_t p, uint32_t type, std::initializer_list<uint32_t> values) {
  uint8_t body[8] = {};
  int32_t n = 0;
  for (uint32_t v : values) {
    putmle(body + n, v, 4);
    n += 4;
  }
  return ZEBCommSendGame(type, p, body, n);
}

// Entries of players who left are skipped, and an empty list counts as true. Callers for whom that
// matters test the list length themselves.
bool all_listed_have(uint16_t flag) {
  for (int32_t i = 0; i < server.listlength; ++i) {
    const int32_t p = server.list[static_cast<size_t>(i)];
    if (p != 0 && (flags(p) & flag) == 0) return false;
  }
  return true;
}

// ---- frames -----------------------------------------------------------------------

void empty_ring() {
  // Moves every mark to the newest slot, so nothing is pending and the whole ring can be written
  // again. The old frame contents stay but are no longer reached.
  server.oldest = server.write;
  for (int32_t& s : server.sentto) s = server.write;
}

bool frame_pending(int32_t index) { return server.sentto[static_cast<size_t>(index)] != server.write; }

// Sends list entry index its next pending frame; true when the link took it.
bool send_next_frame(int32_t index) {
  // The caller must have seen frame_pending for this entry; otherwise the slot after the newest
  // one, which holds no new frame, would be sent.
  const int32_t p = server.list[static_cast<size_t>(index)];
  const int32_t slot = (server.sentto[static_cast<size_t>(index)] + 1) % NGS_RING;
  const auto& f = server.ring[static_cast<size_t>(slot)];
  uint8_t bytes[28];
  for (int32_t w = 0; w < 14; ++w) putmle(bytes + 2 * w, f[static_cast<size_t>(w)], 2);
  // Two header words and then the counted input words: a frame with 3 inputs takes 4 + 2 * 3 = 10
  // bytes.
  const int32_t length = 4 + 2 * (f[0] & 15);
  // On refusal the player's mark stays where it is, so the same frame is offered again next time
  // and none is skipped.
  if (ZEBCommSendGame(server.ringnumber[static_cast<size_t>(slot)], p, bytes, length) != 0) return false;
  // The frame went: this player moves on, and the oldest slot with it once
  // nobody is left there.
  server.sentto[static_cast<size_t>(index)] = slot;
  // Suppose two players stand at slot 4, which is the oldest, and the newest is 6. The first send
  // moves one player to 5 and the oldest stays at 4; the second leaves nobody at 4, and the oldest
  // becomes 5.
  bool anyatoldest = false;
  for (int32_t i = 0; i < server.listlength; ++i)
    if (server.list[static_cast<size_t>(i)] != 0 && server.sentto[static_cast<size_t>(i)] == server.oldest) anyatoldest = true;
  if (!anyatoldest && server.oldest != server.write) server.oldest = (server.oldest + 1) % NGS_RING;
  return true;
}

// Every listed player with a pending frame is offered one; false when any
// refused.
bool offer_frames(bool* sentany = nullptr) {
  bool allok = true;
  // One frame at most for each player per call. A refusal does not end the loop, so one slow link
  // does not hold back the others.
  for (int32_t i = 0; i < server.listlength; ++i) {
    if (server.list[static_cast<size_t>(i)] == 0 || !frame_pending(i)) continue;
    if (send_next_frame(i)) {
      if (sentany != nullptr) *sentany = true;
    } else {
      allok = false;
    }
  }
  return allok;
}

// Used for the first start and for resuming after a pause. The latency sums are cleared so that
// the average comes from this synchronisation alone.
void start_sync() {
  server.pausekind = 0;
  server.previousframe = GetTimeMS() + static_cast<uint32_t>(server.baseperiod);
  server.latencysum = 0;
  server.latencycount = 0;
  server.state = NGS_SYNCING;
}

// Builds one frame, puts it in the ring, offers it to the listed players and then corrects the
// wait before the next step. The inputs age on every call, even when the ring has no room for a
// frame.
void running_tick() {
  const uint32_t t = GetTimeMS();
  std::array<uint16_t, 14> frame{};
  NGSBuildFrame(frame.data());
  const int32_t next = (server.write + 1) % NGS_RING;
  // The ring is full when the next slot is the oldest, which some player may still be waiting
  // behind. No frame is made and no command is taken from the queue, so nothing is lost while the
  // players catch up.
  if (next == server.oldest) {
    if (!offer_frames()) server.period = server.baseperiod;
    return;
  }
  // The count is at most 12 and fits the low four bits, and own_commands leaves those bits clear,
  // so the two can share the word: 3 inputs with command 0x0400 give 0x0403.
  frame[0] |= NGSNextCommand();
  frame[1] = 4;
  // The top bit is set at the base period of 66 and clear at 33.
  if (server.baseperiod > 45) frame[1] |= 0x8000;
  server.ring[static_cast<size_t>(next)] = frame;
  // The number travels as the packet type and is cut to 24 bits, so it wraps while framecounter
  // itself goes on.
  server.ringnumber[static_cast<size_t>(next)] = server.framecounter & 0xFFFFFFu;
  server.write = next;
  ++server.framecounter;
  // Each call gives a player one frame, so offering twice lets somebody who missed a frame catch
  // up within the same tick.
  offer_frames();
  offer_frames();
  // The unsigned subtraction stays right when the millisecond clock wraps.
  const int32_t dt = static_cast<int32_t>(t - server.previousframe);
  server.previousframe = t;
  // Steers the measured interval towards the base by one millisecond a tick: too short lengthens
  // the wait, too long shortens it. Once the wait is down to half the base it starts over, so with
  // a base of 33 a period of 16 returns to 33.
  if (server.period * 2 <= server.baseperiod) {
    server.period = server.baseperiod;
  } else if (dt < server.baseperiod) {
    ++server.period;
  } else if (dt > server.baseperiod) {
    --server.period;
  }
}

// Sends every listed player the current tick count on each step; the echoes come back through
// NGSUrgent as latency samples. The match runs once all listed players have reported ready.
void syncing_tick() {
  for (int32_t i = 0; i < server.listlength; ++i) {
    const int32_t p = server.list[static_cast<size_t>(i)];
    if (p != 0) send_game(p, 0, {static_cast<uint32_t>(getticks())});
  }
  if (all_listed_have(NGSF_READY)) {
    // The average is in ticks. Samples of 30, 40 and 62 give 44, which is above 40 and selects 66
    // on TCP or modem; no samples count as 0 and select 33. Other protocols keep the base period
    // they have.
    const int32_t average = server.latencycount > 0 ? server.latencysum / server.latencycount : 0;
    const int32_t bit = ZEBCommProtocol();
    if (bit == COMM_TCP || bit == COMM_MODEM) server.baseperiod = average > 40 ? 66 : 33;
    for (int32_t i = 0; i < server.listlength; ++i) {
      const int32_t p = server.list[static_cast<size_t>(i)];
      // Ready is used up here, so the next synchronisation after a pause waits for fresh reports.
      if (p != 0) flags(p) &= static_cast<uint16_t>(~NGSF_READY);
    }
    server.state = NGS_RUNNING;
  }
  server.period = server.baseperiod;
}

// Each player first gets the frames still pending and only then the pause packet, so nobody pauses
// before having the last frame. The state changes on the first tick that finds nothing left to
// send.
void finishing_tick() {
  server.period = server.baseperiod;
  bool attempted = false;
  for (int32_t i = 0; i < server.listlength; ++i) {
    const int32_t p = server.list[static_cast<size_t>(i)];
    if (p == 0) continue;
    if (frame_pending(i)) {
      attempted = true;
      send_next_frame(i);
    } else if ((flags(p) & NGSF_SENDPAUSE) != 0) {
      attempted = true;
      if (send_game(p, 2, {server.pausekind}) == 0) flags(p) &= static_cast<uint16_t>(~NGSF_SENDPAUSE);
    }
  }
  if (!attempted) {
    // Commands left from the match are dropped here. Those that arrive later, during the pause,
    // stay queued for the resumed match.
    server.cmdread = server.cmdwrite;
    server.state = NGS_PAUSED;
  }
}

// ---- the lobby ----------------------------------------------------------------------

void clear_flag_of(int32_t channel, uint16_t flag) {
  ServerLock lock;
  if (valid_player(channel)) flags(channel) &= static_cast<uint16_t>(~flag);
}
// Success and failure both just free the channel, so NGSLobbyTask can start the next transfer owed
// to that player.
void transfer_done(uint32_t, const uint8_t*, int32_t, int32_t channel) { clear_flag_of(channel, NGSF_TRANSFER); }
void transfer_failed(uint32_t, int32_t channel) { clear_flag_of(channel, NGSF_TRANSFER); }

// Starts the next transfer a player is owed, in the order game, merged
// game, names, controller part.
void start_transfer_for(int32_t p) {
  struct Owed {
    uint16_t flag;
    uint32_t type;
  };
  static constexpr Owed order[] = {{NGSF_SENDGAME, NGST_GAME},
                                   {NGSF_SENDMERGED, NGST_MERGED},
                                   {NGSF_SENDNAMES, NGST_NAMES},
                                   {NGSF_SENDCTRL, NGST_CONTROLLERS}};
  for (const Owed& o : order) {
    if ((flags(p) & o.flag) == 0) continue;
    const void* data = nullptr;
    int32_t size = 0;
    if (o.type == NGST_NAMES) {
      data = &netplayernames;
      size = NGS_NAMESSIZE;
    } else {
      ConstructedGame& copy = copies[static_cast<size_t>(p)];
      // The copy is refreshed from the master only when a transfer starts. NGSLobbyTask skips
      // players with NGSF_TRANSFER set, so a buffer is not overwritten while it is being sent.
      copy = master();
      copy.localMachine = static_cast<uint32_t>(p);
      const auto* bytes = reinterpret_cast<const uint8_t*>(&copy);
      data = o.type == NGST_CONTROLLERS ? bytes + NGS_CTRLOFFSET : bytes;
      size = o.type == NGST_CONTROLLERS ? NGS_CTRLSIZE : NGS_GAMESIZE;
    }
    // The owed flag is cleared only when the channel accepts the transfer; after a refusal the
    // next pass tries the same one again.
    if (ZEBCommSend(o.type, p, data, size, transfer_done, transfer_failed) == 0) {
      flags(p) &= static_cast<uint16_t>(~o.flag);
      flags(p) |= NGSF_TRANSFER;
    }
    // Leaves after the first kind owed, taken or not, which keeps the order and limits a player to
    // one transfer at a time.
    return;
  }
}

// Tells the other players about the start or about being left out, and the creator last. The
// creator is served only in a pass that had nothing to send to anybody else, so a refused packet
// holds the creator back too.
void starting_pass() {
  bool attempted = false;
  for (int32_t p = 1; p < NGS_PLAYERS; ++p) {
    if (!connected(p) || p == server.creator) continue;
    if ((flags(p) & NGSF_SENDSTART) != 0) {
      attempted = true;
      if (send_game(p, 5, {static_cast<uint32_t>(server.state)}) == 0) flags(p) &= static_cast<uint16_t>(~NGSF_SENDSTART);
    } else if ((flags(p) & NGSF_SENDLEFTOUT) != 0) {
      attempted = true;
      if (send_game(p, 1, {static_cast<uint32_t>(server.state)}) == 0)
        flags(p) &= static_cast<uint16_t>(~NGSF_SENDLEFTOUT);
    }
  }
  const int32_t c = server.creator;
  if (attempted || !valid_player(c) || (flags(c) & NGSF_SENDSTART) == 0) return;
  if (send_game(c, 5, {static_cast<uint32_t>(server.state)}) == 0) {
    flags(c) &= static_cast<uint16_t>(~NGSF_SENDSTART);
    if (ZEBCommProtocol() == COMM_IPX) ipx_closegame();
  }
}

// Lists the connected players holding a slot in rising player number. The sent marks go by list
// position, so this must not run while frames are pending.
void rebuild_list() {
  server.list.fill(0);
  server.listlength = 0;
  for (int32_t p = 1; p < NGS_PLAYERS; ++p)
    if (connected(p) && (flags(p) & NGSF_SLOT) != 0) server.list[static_cast<size_t>(server.listlength++)] = p;
}

void set_all_connected(uint16_t flag) {
  for (int32_t p = 1; p < NGS_PLAYERS; ++p)
    if (connected(p)) flags(p) |= flag;
}

// A joiner's name reaches its connection after the connection itself (on
// TCP its name packet follows the link's handshake), so the names table
// filled at the connection may still show nobody. Before the match the
// table takes the connections' names again, and when a name has changed
// every connected player, the host's own client and screen among them, is
// owed the names once more.
void refresh_names() {
  const NetPlayerNames before = netplayernames;
  ZEBCommPeerNames();
  if (server.state <= NGS_LOBBY && std::memcmp(&before, &netplayernames, sizeof before) != 0)
    set_all_connected(NGSF_SENDNAMES);
}

// The packet states the sender's whole selection: users in bytes 2 to 13, devices in 14 to 25, one
// rule switch per side in 38 and 39. An own slot with user 0 is given up, and slots owned by
// others are left alone.
void apply_choice(const uint8_t* c, int32_t sender) {
  ConstructedGame& g = master();
  // The slot flag is earned again in the loop below, and a changed choice has to be confirmed by a
  // new ready.
  flags(sender) &= static_cast<uint16_t>(~(NGSF_SLOT | NGSF_READY));
  for (int32_t i = 0; i < 12; ++i) {
    const int16_t owner = owner_of(g, i);
    if (owner != 0 && owner != sender) continue;
    const uint8_t user = c[2 + i];
    const uint8_t device = c[14 + i];
    if (user != 0) {
      if (device > 5) continue;  // no such device: the choice is ignored
      user_of(g, i) = user;
      device_of(g, i) = device;
      owner_of(g, i) = static_cast<int16_t>(sender);
      slotstate_of(g, i) = 1;
      flags(sender) |= NGSF_SLOT;
    } else {
      user_of(g, i) = 0;
      device_of(g, i) = 0;
      owner_of(g, i) = 0;
      slotstate_of(g, i) = 0;
    }
  }
  // Taken after the slots are assigned, so the new ownership decides. A sender holding just slot 7
  // gets 2 here and can change the 0x2000 rule but not the 0x1000 one.
  const int32_t sides = sides_of(sender);
  if ((sides & 1) != 0) g.rules = c[38] != 0 ? (g.rules | 0x1000u) : (g.rules & ~0x1000u);
  if ((sides & 2) != 0) g.rules = c[39] != 0 ? (g.rules | 0x2000u) : (g.rules & ~0x2000u);
  set_all_connected(NGSF_SENDCTRL);
}

void relay_chat(const uint8_t* payload, int32_t length, int32_t sender) {
  uint8_t line[NGS_CHATSIZE] = {};
  // A short text is padded with zeros by the initialiser and a long one is cut, so receivers get a
  // line of fixed size.
  std::memcpy(line, payload, static_cast<size_t>(std::min(length, NGS_CHATSIZE)));
  // The channel's player number replaces whatever the packet held here, so the line names its
  // actual sender.
  line[1] = static_cast<uint8_t>(sender);
  // Zero addresses everybody, 1 to 13 one player with an echo to the sender, 100 the owners of
  // home slots and higher values those of away slots. Values from 14 to 99 reach nobody.
  const uint8_t to = line[0];
  if (to == 0) {
    for (int32_t p = 1; p < NGS_PLAYERS; ++p)
      if (connected(p)) ZEBCommSendUrgent(NGSU_CHAT, p, line, NGS_CHATSIZE);
  } else if (to <= 13) {
    if (connected(to)) ZEBCommSendUrgent(NGSU_CHAT, to, line, NGS_CHATSIZE);
    if (to != sender && connected(sender)) ZEBCommSendUrgent(NGSU_CHAT, sender, line, NGS_CHATSIZE);
  } else if (to >= 100) {
    const int32_t side = to == 100 ? 0 : 1;
    for (int32_t s = 0; s < 6; ++s) {
      const int16_t p = master().owner[side][s];
      if (valid_player(p) && connected(p)) ZEBCommSendUrgent(NGSU_CHAT, p, line, NGS_CHATSIZE);
    }
  }
}

// A received description that passes the checks, or false.
bool acceptable(const uint8_t* bytes, int32_t size) {
  if (size != NGS_GAMESIZE || bytes == nullptr) return false;
  ConstructedGame g;
  // Checked as a local copy, so the received bytes need no particular alignment and stay as they
  // are.
  std::memcpy(&g, bytes, sizeof g);
  return DB_validateConstructedGame(g, true) == 0;
}

// Makes the creator's description the master and opens the lobby. The owners in the received data
// are ignored: every slot with a user goes to the creator, the rest become free.
void take_creators_game(const ConstructedGame& in) {
  ConstructedGame& g = master();
  g = in;
  server.state = NGS_LOBBY;
  const int32_t c = server.creator;
  flags(c) &= static_cast<uint16_t>(~(NGSF_SLOT | NGSF_READY));
  for (int32_t i = 0; i < 12; ++i) {
    if (user_of(g, i) > 0) {
      owner_of(g, i) = static_cast<int16_t>(c);
      slotstate_of(g, i) = 1;
      flags(c) |= NGSF_SLOT;
    } else {
      owner_of(g, i) = 0;
      slotstate_of(g, i) = 0;
    }
  }
  // The creator already has the game and needs only the controller part, while the other connected
  // players are owed the full description.
  flags(c) |= NGSF_SENDCTRL;
  for (int32_t p = 1; p < NGS_PLAYERS; ++p) {
    if (p == c || !connected(p)) continue;
    flags(p) |= NGSF_SENDGAME;
    send_game(p, 8, {static_cast<uint32_t>(NGS_LOBBY), static_cast<uint32_t>(p)});
  }
}

// A joiner's merged description: only its own part is taken.
void merge_joiners_game(const ConstructedGame& in, int32_t sender) {
  ConstructedGame& g = master();
  const int32_t c = server.creator;
  flags(sender) &= static_cast<uint16_t>(~(NGSF_SLOT | NGSF_READY));
  // The creator's slot flag is cleared as well, and the last loop sets it again from actual
  // ownership.
  flags(c) &= static_cast<uint16_t>(~(NGSF_SLOT | NGSF_READY));
  const int32_t creatorsides = sides_of(c);
  for (int32_t i = 0; i < 12; ++i) {
    const int16_t owner = owner_of(g, i);
    if (owner != 0 && owner != sender) continue;
    const int16_t user = in.users[i / 6][i % 6];
    const uint8_t device = in.devices[i / 6][i % 6];
    if (user > 0) {
      user_of(g, i) = user;
      device_of(g, i) = device;
      owner_of(g, i) = static_cast<int16_t>(sender);
    } else {
      user_of(g, i) = 0;
      device_of(g, i) = 0;
      owner_of(g, i) = 0;
    }
  }
  if (g.gameKind != 0) {
    // With a non-zero gameKind the joiner supplies each side on which the creator holds no slot. A
    // creator with only slot 1 keeps side 0, and side 1 comes from the joiner.
    for (int32_t side = 0; side < 2; ++side)
      if ((creatorsides & (1 << side)) == 0) g.side[side] = in.side[side];
  }
  for (int32_t i = 0; i < 12; ++i) {
    const int16_t owner = owner_of(g, i);
    if (user_of(g, i) > 0 && valid_player(owner)) {
      slotstate_of(g, i) = 1;
      flags(owner) |= NGSF_SLOT;
    } else {
      slotstate_of(g, i) = 0;
    }
  }
  // The joiner needs just the controller part back, while the creator is owed the merged
  // description with the joiner's side.
  flags(sender) |= NGSF_SENDCTRL;
  flags(c) |= NGSF_SENDMERGED;
}

}  // namespace

// ---- lifecycle ------------------------------------------------------------------------

void NGSResetState() {
  // The stop comes before the lock, because a server step in progress needs that lock to finish.
  NGSStopThread();
  ServerLock lock;
  // The task must be removed while taskstarted is still known; the assignment below clears it.
  if (server.taskstarted) delsystemtask(NGSLobbyTask);
  server = Server{};
  copies.fill(ConstructedGame{});
}

void NGSMultiGames(int32_t host) {
  ServerLock lock;
  // The leave callback and the task registration outlive a restart. Losing the flag would add the
  // lobby task a second time below.
  void (*leave)() = server.leave;
  const bool task = server.taskstarted;
  server = Server{};
  server.leave = leave;
  server.taskstarted = task;
  PAUSESetLostLink(0);
  copies.fill(ConstructedGame{});
  if (host != 0) {
    server.host = true;
    flags(NGS_HOSTPLAYER) = NGSF_CONNECTED;
    server.connected = 1;
    ZEBCommSetRecv(13, NGSRecvDone, NGSRecvStart, nullptr);
    ZEBCommSetPacketRecv(13, NGSUrgent, NGSGamePacket);
    // At most 15 characters are copied into the cleared 16 bytes, so the name always ends in a
    // zero.
    std::memset(netplayernames.name[13], 0, 16);
    std::memcpy(netplayernames.name[13], gSettings.chat_name,
                std::min<size_t>(strnlen(gSettings.chat_name, sizeof gSettings.chat_name), 15));
  }
  if (!server.taskstarted) {
    addsystemtask(NGSLobbyTask, 6, 6);
    server.taskstarted = true;
  }
  const int32_t bit = ZEBCommProtocol();
  // On TCP and modem this is only a first value, which syncing_tick replaces from the measured
  // latency. Elsewhere 33 stays.
  server.baseperiod = (bit == COMM_TCP || bit == COMM_MODEM) ? 66 : 33;
  server.period = server.baseperiod;
}

void NGSStop() {
  ServerLock lock;
  if (server.taskstarted) delsystemtask(NGSLobbyTask);
  server.taskstarted = false;
  ZEBCommSetPacketRecv(13, nullptr, nullptr);
  if (ZEBCommChannelState(13).recvstate == 1) ZEBCommSetRecv(13, nullptr, nullptr, nullptr);
}

// Takes player slots 1 to 12, since 13 is the host's own channel, and returns 0 for any other. The
// newcomer is counted at once but joins the lobby traffic only after settling.
int32_t NGSOnConnect(NetConnection* c) {
  ServerLock lock;
  if (c == nullptr || c->playerslot < 1 || c->playerslot > 12) return 0;
  const int32_t p = c->playerslot;
  ZEBCommAttach(c);
  ZEBCommSetRecv(p, NGSRecvDone, NGSRecvStart, nullptr);
  ZEBCommSetPacketRecv(p, NGSUrgent, NGSGamePacket);
  std::memset(netplayernames.name[p], 0, 16);
  std::memcpy(netplayernames.name[p], c->playername, 15);
  ++server.connected;
  set_all_connected(NGSF_SENDNAMES);
  // A plain assignment, so nothing a former player in this slot was owed carries over.
  // NGSF_CONNECTED is missing on purpose: NGSLobbyTask grants it after both settle steps.
  flags(p) = NGSF_SETTLE1 | NGSF_SETTLE2;
  return 1;
}

int32_t NGSOnDisconnect(NetConnection* c) {
  // The callback is copied under the lock and called after its release, so it runs without holding
  // the server's or the channel layer's lock.
  void (*leave)() = nullptr;
  {
    ServerLock lock;
    if (c == nullptr || !valid_player(c->playerslot)) return 0;
    const int32_t p = c->playerslot;
    flags(p) = 0;
    if (server.state >= NGS_LOBBY) {
      // Without its creator the game ends, even in the middle of a match. The checks below then
      // see the idle state and owe nobody a controller update.
      if (p == server.creator) server.state = NGS_IDLE;
      bool freed = false;
      for (int32_t i = 0; i < 12; ++i) {
        if (owner_of(master(), i) != p) continue;
        user_of(master(), i) = 0;
        device_of(master(), i) = 0;
        owner_of(master(), i) = 0;
        slotstate_of(master(), i) = 0;
        freed = true;
      }
      for (int32_t& entry : server.list)
        if (entry == p) entry = 0;
      if (freed && server.state == NGS_LOBBY) set_all_connected(NGSF_SENDCTRL);
    }
    if (server.connected > 0) --server.connected;
    // One remaining connection means there is nobody left to play against, which is reported as a
    // lost link.
    if (server.connected == 1) PAUSESetLostLink(1);
    if (server.connected == 0 && server.state == NGS_LOBBY) server.state = NGS_IDLE;
    leave = server.leave;
  }
  if (leave != nullptr) leave();
  return 1;
}

void NGSSetLeaveCallback(void (*function)()) {
  ServerLock lock;
  server.leave = function;
}

namespace {
// One step of the server: the host's own client sends (without the
// server's lock: its packets reach the server through the loopback pair),
// then the server ticks; the next step comes after the current period.
int32_t server_step() {
  bool host = false;
  {
    ServerLock lock;
    host = server.host;
  }
  if (host) NGCSendTick();
  NGSServerTick();
  return NGSCurrentPeriod();
}
// On a thread of the real clock, or at the same periods from the secondary
// timer of the stepped clock, so a stepped run is the same every time.
NetPeriodic ticker{server_step};
}  // namespace

void NGSStartThread() { NetPeriodicStart<ticker>(0); }

void NGSStopThread() { NetPeriodicStop<ticker>(); }

// ---- the lobby protocol -----------------------------------------------------------------

void NGSUrgent(uint32_t type, const uint8_t* payload, int32_t length, int32_t sender) {
  // Handles the lobby requests by state; a type that does not fit the current state is ignored.
  // The test after the switch runs for every packet that passes the checks, whatever its type.
  ServerLock lock;
  if (!valid_player(sender) || length < 0 || (length > 0 && payload == nullptr)) return;
  switch (type) {
    case NGSU_CREATE:
      if (server.state == NGS_SYNCING) {
        // The synchronisation echo: a latency sample from a listed player.
        if (length < 4) break;
        bool listed = false;
        for (int32_t i = 0; i < server.listlength; ++i) listed |= server.list[static_cast<size_t>(i)] == sender;
        // The payload is the tick count syncing_tick sent, so the difference is the round trip:
        // sent at 5000 and back at 5030 gives 30. Negative values and those above 1200 are left
        // out of the average.
        const int32_t sample = tickdiff(getticks(), static_cast<int32_t>(getmle(payload, 4)));
        if (!listed || sample < 0 || sample > 1200) break;
        server.latencysum += sample;
        ++server.latencycount;
      } else if (server.state == NGS_IDLE && sender == NGS_HOSTPLAYER) {
        server.creator = sender;
        send_game(sender, 0, {static_cast<uint32_t>(sender)});
        server.state = NGS_WAITGAME;
      }
      break;
    case NGSU_DESTROY:
      if (server.state != NGS_LOBBY || sender != server.creator || sender != NGS_HOSTPLAYER) break;
      server.state = NGS_IDLE;
      for (int32_t p = 1; p < NGS_PLAYERS; ++p)
        if (connected(p)) ZEBCommSendGame(1, p, nullptr, 0);
      break;
    case NGSU_QUERY:
      refresh_names();
      send_game(sender, 3, {static_cast<uint32_t>(server.state), static_cast<uint32_t>(sender)});
      break;
    case NGSU_CHOICE:
      if (server.state == NGS_LOBBY && length >= NGS_CHOICESIZE) apply_choice(payload, sender);
      break;
    case NGSU_REQUEST:
      if (server.state == NGS_LOBBY) flags(sender) |= NGSF_SENDGAME | NGSF_SENDNAMES;
      break;
    case NGSU_INMATCH:
      if (server.state == NGS_STARTING) flags(sender) |= NGSF_INMATCH;
      break;
    case NGSU_CHAT:
      if (length >= 2) relay_chat(payload, length, sender);
      break;
    case NGSU_READY:
      if (server.state == NGS_LOBBY && length >= 4) NGSSetReady(sender, static_cast<int32_t>(getmle(payload, 4)));
      break;
    case NGSU_RELAY13:
    case NGSU_RELAY14:
      if (server.state != NGS_LOBBY) break;
      for (int32_t p = 1; p < NGS_PLAYERS; ++p)
        if (p != sender && connected(p)) ZEBCommSendGame(type, p, nullptr, 0);
      break;
    default:
      break;
  }
  // The length test is needed because all_listed_have is true for an empty list. The frame counter
  // is cleared only here; resuming from a pause goes through start_sync alone and carries the
  // numbering on.
  if (server.state == NGS_STARTING && server.listlength > 0 && all_listed_have(NGSF_INMATCH)) {
    server.framecounter = 0;
    start_sync();
  }
}

// Returns 1 only for the two description types at their exact size. NGSRecvDone checks the size
// again before it copies.
int32_t NGSRecvStart(uint32_t type, uint8_t*, int32_t size, int32_t) {
  return (type == NGST_CREATE || type == NGST_MERGED) && size == NGS_GAMESIZE ? 1 : 0;
}

// Uses a description only if it is valid and fits both the state and the sender: the creator's
// while waiting for the game, a joiner's in the lobby. The buffer is freed in every case, after
// the lock is released.
int32_t NGSRecvDone(uint32_t type, uint8_t* buffer, int32_t size, int32_t sender) {
  {
    ServerLock lock;
    if (valid_player(sender) && acceptable(buffer, size)) {
      ConstructedGame in;
      std::memcpy(&in, buffer, sizeof in);
      if (type == NGST_CREATE && server.state == NGS_WAITGAME && sender == server.creator) {
        take_creators_game(in);
      } else if (type == NGST_MERGED && server.state == NGS_LOBBY && sender != server.creator) {
        merge_joiners_game(in, sender);
      }
    }
  }
  ZEBCommFreeBuffer(buffer);
  return 1;
}

int32_t NGSLobbyTask(int32_t, int32_t) {
  ServerLock lock;
  if (server.state == NGS_STARTING) {
    starting_pass();
    return 0;
  }
  // All joiners share one settling clock. If a step at tick 1000 takes the first settle flag, the
  // one that clears the second and connects the player comes at tick 1200 or later.
  if (server.state == NGS_LOBBY && tickdiff(getticks(), server.nextsettle) >= 0) {
    bool stepped = false;
    for (int32_t p = 1; p < NGS_PLAYERS; ++p) {
      uint16_t& f = flags(p);
      if ((f & NGSF_SETTLE1) != 0) {
        f &= static_cast<uint16_t>(~NGSF_SETTLE1);
        stepped = true;
      } else if ((f & NGSF_SETTLE2) != 0) {
        f &= static_cast<uint16_t>(~NGSF_SETTLE2);
        f |= NGSF_CONNECTED;
        stepped = true;
      }
    }
    if (stepped) server.nextsettle = getticks() + 200;
  }
  refresh_names();
  for (int32_t p = 1; p < NGS_PLAYERS; ++p) {
    if (!connected(p) || (flags(p) & NGSF_TRANSFER) != 0) continue;
    if ((flags(p) & (NGSF_SENDGAME | NGSF_SENDNAMES | NGSF_SENDCTRL | NGSF_SENDMERGED)) != 0) start_transfer_for(p);
  }
  return 0;
}

// Records one player's readiness and starts the match once at least two players hold slots and all
// of them are ready. Becoming ready needs a slot, but withdrawing always works.
void NGSSetReady(int32_t player, int32_t ready) {
  ServerLock lock;
  if (!valid_player(player)) return;
  if ((flags(player) & NGSF_SLOT) != 0) {
    flags(player) = ready != 0 ? (flags(player) | NGSF_READY) : (flags(player) & static_cast<uint16_t>(~NGSF_READY));
  } else if (ready == 0) {
    flags(player) &= static_cast<uint16_t>(~NGSF_READY);
  }
  ConstructedGame& g = master();
  for (int32_t i = 0; i < 12; ++i) {
    if (user_of(g, i) <= 0) {
      slotstate_of(g, i) = 0;
    } else if (owner_of(g, i) == player) {
      // Slot state 3 is ready, 1 is taken and 0 is empty.
      slotstate_of(g, i) = ready != 0 ? 3 : 1;
    }
  }
  // Rebuilt before the test below, since choices and departures may have changed who holds slots
  // since the last call.
  rebuild_list();
  if (server.listlength >= 2 && all_listed_have(NGSF_READY)) {
    server.state = NGS_STARTING;
    PAUSESetLostLink(0);
    for (int32_t p = 1; p < NGS_PLAYERS; ++p) {
      if (!connected(p)) continue;
      // With players 3 and 13 ready and player 5 connected without a slot, 3 and 13 are owed the
      // start and 5 the left-out notice. This reads the ready flags, so they can be cleared only
      // afterwards.
      flags(p) |= (flags(p) & NGSF_READY) != 0 ? NGSF_SENDSTART : NGSF_SENDLEFTOUT;
    }
    for (uint16_t& f : server.flags) f &= static_cast<uint16_t>(~NGSF_READY);
    return;
  }
  set_all_connected(NGSF_SENDCTRL);
  // A single player cannot be ready alone: the flag and the slot display both go back, and ready
  // has to be given again once somebody else holds a slot.
  if (server.listlength < 2) {
    for (int32_t p = 1; p < NGS_PLAYERS; ++p)
      if (connected(p)) flags(p) &= static_cast<uint16_t>(~NGSF_READY);
    for (int32_t i = 0; i < 12; ++i)
      if (slotstate_of(g, i) == 3) slotstate_of(g, i) = 1;
  }
}

// ---- the match ------------------------------------------------------------------------------

void NGSServerTick() {
  ServerLock lock;
  switch (server.state) {
    case NGS_SYNCING:
      syncing_tick();
      break;
    case NGS_RUNNING:
      running_tick();
      break;
    case NGS_FINISHING:
      finishing_tick();
      break;
    case NGS_PAUSED:
      // Nothing is sent while paused, so the step only needs to come round now and then.
      server.period = 100;
      break;
    default:
      break;
  }
}

void NGSBuildFrame(uint16_t frame[14]) {
  ServerLock lock;
  std::memset(frame, 0, 28);
  int32_t m = 0;
  for (int32_t i = 0; i < server.listlength; ++i) {
    const int32_t p = server.list[static_cast<size_t>(i)];
    if (p == 0) continue;
    auto& in = server.latest[static_cast<size_t>(p)];
    // Counts the frames since the player's last packet and stops at 0xFFFF, since wrapping to 0
    // would make old inputs look new. Until NGS_MAXAGE is passed, the last inputs are repeated in
    // every frame.
    if (in[1] < 0xFFFF) ++in[1];
    if (in[1] > NGS_MAXAGE) continue;
    const int32_t n = in[0] & 15;
    for (int32_t w = 0; w < n && w < 12; ++w) {
      const uint16_t word = in[static_cast<size_t>(2 + w)];
      // Words with both top bits clear are left out, and a frame takes 12 words at most in list
      // order.
      if ((word & 0xC000) != 0 && m < 12) frame[2 + m++] = word;
    }
  }
  frame[0] = static_cast<uint16_t>(m);
  // A frame without inputs carries a single zero word, so its count is never 0 and it is sent as 6
  // bytes.
  if (m == 0) {
    frame[0] = 1;
    frame[2] = 0;
  }
}

namespace {

// Keeps only the team-command fields of the sides the player holds slots on.
uint16_t own_commands(uint16_t command, int32_t sides) {
  // Bits 4 to 9 belong to the home side, bits 10 to 15 to the away side. A home player's 0x0410 is
  // reduced to 0x0010.
  uint16_t mask = 0;
  if ((sides & 1) != 0) mask |= 0x03F0;
  if ((sides & 2) != 0) mask |= 0xFC00;
  return command & mask;
}

void store_inputs(const uint8_t* payload, int32_t length, int32_t sender) {
  const int32_t n = getmle(payload, 2) & 15;
  // The packet must hold every word it announces: a count of 2 needs 8 bytes. Otherwise it is
  // dropped and the earlier inputs stay in use.
  if (n > 12 || length < 4 + 2 * n) return;
  std::array<uint16_t, 14> in{};
  int32_t kept = 0;
  for (int32_t i = 0; i < n; ++i) {
    const auto word = static_cast<uint16_t>(getmle(payload + 4 + 2 * i, 2));
    // Bit 13 is the side and bits 10 to 12 the slot, so 0x2C00 means side 1, slot 3. Three bits
    // can also give 6 or 7, which must be refused before they index the owner table.
    const int32_t side = (word >> 13) & 1;
    const int32_t slot = (word >> 10) & 7;
    if (slot > 5 || master().owner[side][slot] != sender) continue;  // not its controller
    in[static_cast<size_t>(2 + kept++)] = word;
  }
  const uint16_t command = own_commands(static_cast<uint16_t>(getmle(payload, 2) & 0xFFF0), sides_of(sender));
  in[0] = static_cast<uint16_t>(command | kept);
  in[1] = 0;
  server.latest[static_cast<size_t>(sender)] = in;
  // Commands are queued once on arrival. NGSBuildFrame repeats the stored inputs over several
  // frames but reads only the count from their first word, so a command is not repeated with them.
  if (command != 0) NGSQueueCommand(command);
}

}  // namespace

// Packets longer than 4 bytes are inputs whatever their type; the short ones pause, report
// readiness or give a command. Types 3 and 8 return 0 while the match is finishing and change
// nothing.
int32_t NGSGamePacket(uint32_t type, const uint8_t* payload, int32_t length, int32_t sender) {
  ServerLock lock;
  if (server.state < NGS_RUNNING || !valid_player(sender) || length < 0 || (length > 0 && payload == nullptr)) return 1;
  if (length > 4) {
    store_inputs(payload, length, sender);
    return 1;
  }
  switch (type) {
    case 2:
      if (server.state != NGS_RUNNING) return 1;
      server.pausekind = length >= 4 ? getmle(payload, 4) : 0;
      for (int32_t i = 0; i < server.listlength; ++i) {
        const int32_t p = server.list[static_cast<size_t>(i)];
        if (p == 0) continue;
        flags(p) |= NGSF_SENDPAUSE;
        // Cleared so that a resume has to wait until every listed player has reported in again.
        flags(p) &= static_cast<uint16_t>(~NGSF_INMATCH);
      }
      server.state = NGS_FINISHING;
      return 1;
    case 3:
      if (server.state == NGS_FINISHING) return 0;
      if (server.state == NGS_SYNCING) {
        flags(sender) |= NGSF_READY;
      } else if (server.state == NGS_PAUSED) {
        flags(sender) |= NGSF_INMATCH;
        if (all_listed_have(NGSF_INMATCH)) {
          // Inputs and frames from before the pause are thrown away before the new
          // synchronisation, so the resumed match does not replay them.
          for (auto& in : server.latest) in.fill(0);
          empty_ring();
          start_sync();
        }
      }
      return 1;
    case 8:
      if (server.state == NGS_FINISHING) return 0;
      // A command given during the pause waits in the queue and goes out with a frame after the
      // match resumes.
      if (server.state == NGS_PAUSED && length >= 2)
        NGSQueueCommand(own_commands(static_cast<uint16_t>(getmle(payload, 2) & 0xFFF0), sides_of(sender)));
      return 1;
    default:
      return 1;
  }
}

void NGSQueueCommand(uint16_t command) {
  ServerLock lock;
  if (command == 0) return;
  const int32_t next = (server.cmdwrite + 1) % NGS_COMMANDS;
  // One place stays unused to tell a full queue from an empty one, so it holds NGS_COMMANDS - 1
  // commands. When it is full the new command is dropped.
  if (next == server.cmdread) return;
  server.commands[static_cast<size_t>(server.cmdwrite)] = command;
  server.cmdwrite = next;
}

uint16_t NGSNextCommand() {
  ServerLock lock;
  // Zero can stand for an empty queue because NGSQueueCommand refuses to store it.
  if (server.cmdread == server.cmdwrite) return 0;
  const uint16_t c = server.commands[static_cast<size_t>(server.cmdread)];
  server.cmdread = (server.cmdread + 1) % NGS_COMMANDS;
  return c;
}

// ---- inspection ---------------------------------------------------------------------------------

int32_t NGSGetState() {
  ServerLock lock;
  return server.state;
}
int32_t NGSGetCreator() {
  ServerLock lock;
  return server.creator;
}
uint16_t NGSGetFlags(int32_t player) {
  ServerLock lock;
  return valid_player(player) ? flags(player) : 0;
}
int32_t NGSCurrentPeriod() {
  ServerLock lock;
  return server.period;
}
int32_t NGSBasePeriod() {
  ServerLock lock;
  return server.baseperiod;
}
uint32_t NGSFrameCounter() {
  ServerLock lock;
  return server.framecounter;
}
int32_t NGSListLength() {
  ServerLock lock;
  return server.listlength;
}
int32_t NGSListEntry(int32_t index) {
  ServerLock lock;
  // Gives 0 outside the list and also for the entry of a player who has left.
  return index >= 0 && index < server.listlength ? server.list[static_cast<size_t>(index)] : 0;
}
const db::ConstructedGame& NGSMaster() { return master(); }
// Returns 2 and keeps the old description when the new one fails validation. Only the master is
// replaced; player flags and the list stay as they were.
int32_t NGSSetMaster(const db::ConstructedGame& game) {
  ServerLock lock;
  if (DB_validateConstructedGame(game, true) != 0) return 2;
  master() = game;
  return 0;
}
