// The game server and its lobby on the channel layer's in-memory link:
// remote players are channels 1-12 whose packets are recorded, the host's
// own client is channel 0 of the loopback pair.
#include "net/netserver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "channel_fixture.h"
#include "ingame/ingame.h"
#include "ingame/ingame_testseam.h"
#include "match/tickinput.h"

namespace {

using channeltest::ChannelFixture;
using channeltest::Sent;

// What the host's own client got on channel 0, recorded like a link's
// packets (slot 13).
int32_t host_game(uint32_t type, const uint8_t* data, int32_t length, int32_t) {
  std::vector<uint8_t> b(4 + static_cast<size_t>(length));
  // The type is shifted up eight bits so the low byte can hold the packet kind, giving the
  // four-byte header that link packets carry. With it rebuilt here, the body starts at byte 4 for
  // slot 13 too, and tests can use the same offsets for the host as for remote players.
  putmle(b.data(), COMM_KGAME | (type << 8), 4);
  if (length > 0) std::memcpy(b.data() + 4, data, static_cast<size_t>(length));
  channeltest::sent.push_back(Sent{13, b});
  return 1;
}
// Records urgent packets under the same slot 13, so the host takes its place in the send order
// that the chat test compares.
void host_urgent(uint32_t type, const uint8_t* data, int32_t length, int32_t) {
  std::vector<uint8_t> b(4 + static_cast<size_t>(length));
  putmle(b.data(), COMM_KURGENT | (type << 8), 4);
  if (length > 0) std::memcpy(b.data() + 4, data, static_cast<size_t>(length));
  channeltest::sent.push_back(Sent{13, b});
}
// The completed transfer's buffer belongs to this callback, which frees it; tests that want the
// contents install host_names_done instead.
int32_t host_done(uint32_t, uint8_t* buffer, int32_t, int32_t) {
  ZEBCommFreeBuffer(buffer);
  return 1;
}

// Everything not set here is zero, and tests rely on that: rules start at 0 and side names are
// empty. The owner of home slot 0 is not filled in either, yet later tests read 13 there, so that
// value comes from the server. The seed is a recognisable value that is looked for again in the
// copy sent to a joiner.
db::ConstructedGame make_game() {
  db::ConstructedGame g{};
  g.version = db::kGameVersion;
  g.homeTeam = 3;
  g.awayTeam = 5;
  g.side[0].team = 3;
  g.side[1].team = 5;
  g.users[0][0] = 1;  // the host's user on home slot 0
  g.devices[0][0] = 0;
  g.seed = 0xC0FFEE;
  return g;
}

// Offsets count from the start of the packet, so a body field at n is read at n + 4. The caller
// must make sure that offset + n stays within the vector, since nothing is checked here.
uint32_t word(const std::vector<uint8_t>& b, size_t offset, int n = 4) { return getmle(b.data() + offset, n); }

// Drives the server from outside: packets go in through ZEBCommDispatch, time passes through tick
// or NGSServerTick, and results are read from channeltest::sent and the NGS getters. The server
// state and the recording are global, so each test starts with a reset, and the helpers clear the
// recording once their own traffic is over.
class Server : public ChannelFixture {
 public:
  void SetUp() override {
    ChannelFixture::SetUp();
    INGAMEResetState();
    NGSResetState();
  }
  void TearDown() override {
    NGSResetState();
    ChannelFixture::TearDown();
  }

  // The callbacks of channel 0 are in place before NGSMultiGames runs, so whatever the server
  // sends to the host's own client afterwards is recorded or freed.
  void start(int32_t bit) {
    open_host(bit, {});
    ZEBCommSetRecv(0, host_done, nullptr, nullptr);
    ZEBCommSetPacketRecv(0, host_urgent, host_game);
    NGSMultiGames(1);
  }

  // A packet from a player, as its channel delivers it.
  static int32_t from(int32_t player, uint8_t kind, uint32_t type, const std::vector<uint8_t>& body = {}) {
    // Player 13 stands for the host's own client. The result is that of the dispatch: 1 means the
    // packet was consumed, not that its request was granted, and 0 that it is held back, as the
    // pause test shows.
    std::vector<uint8_t> p(4 + body.size());
    putmle(p.data(), kind | (type << 8), 4);
    std::copy(body.begin(), body.end(), p.begin() + 4);
    return ZEBCommDispatch(player, p.data(), static_cast<int32_t>(p.size()));
  }
  static std::vector<uint8_t> le32(uint32_t v) {
    std::vector<uint8_t> b(4);
    putmle(b.data(), v, 4);
    return b;
  }
  // A whole transfer from a player, packet by packet.
  void upload(int32_t player, uint32_t type, const void* data, int32_t size) {
    // The start packet announces the total size in its first body word. Every packet is full
    // length, so a short last chunk is padded with zeros, and the std::min below keeps the copy
    // from reading past the end of data. A failed ASSERT leaves only this helper, not the calling
    // test.
    std::vector<uint8_t> start(ZEBCommPacketSize(), 0);
    putmle(start.data(), COMM_KSTART | (type << 8), 4);
    putmle(start.data() + 4, static_cast<uint32_t>(size), 4);
    ASSERT_NE(ZEBCommDispatch(player, start.data(), static_cast<int32_t>(start.size())), 0);
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (int32_t at = 0; at < size; at += ZEBCommChunkSize()) {
      std::vector<uint8_t> chunk(ZEBCommPacketSize(), 0);
      putmle(chunk.data(), COMM_KCHUNK | (type << 8), 4);
      std::memcpy(chunk.data() + 4, bytes + at, static_cast<size_t>(std::min(ZEBCommChunkSize(), size - at)));
      ASSERT_NE(ZEBCommDispatch(player, chunk.data(), static_cast<int32_t>(chunk.size())), 0);
    }
  }

  // The host creates the game and uploads its description; the players
  // connect and settle.
  void lobby(std::initializer_list<int32_t> players, db::ConstructedGame g = make_game()) {
    // The send below is given a pointer and completes during the ticks that follow, so the
    // description is kept in the fixture, where it outlives this call, and not in the parameter.
    game = g;
    ASSERT_EQ(from(13, COMM_KURGENT, NGSU_CREATE), 1);
    ASSERT_EQ(NGSGetState(), NGS_WAITGAME);
    // These players connect while the server is still waiting for the description; running() adds
    // its extra players later, to show nothing but an open lobby.
    for (int32_t p : players) NGSOnConnect(&conns[p]);
    ASSERT_EQ(ZEBCommSend(NGST_CREATE, 0, &game, sizeof game, nullptr, nullptr), 0);
    tick(200);
    ASSERT_EQ(NGSGetState(), NGS_LOBBY);
    tick(600);  // two settle steps, then the lobby data
    for (int32_t p : players) ASSERT_NE(NGSGetFlags(p) & NGSF_CONNECTED, 0) << p;
    // Drops the traffic of the setup, so that a test counts only what it causes itself.
    channeltest::sent.clear();
  }

  // A player's controller choice: one user on a slot (side x 6 + slot).
  static std::vector<uint8_t> choice(int32_t slot, uint8_t user, uint8_t device) {
    // Users sit in bytes 2-13 and devices in bytes 14-25, one byte for each of the twelve slots.
    // For example, choice(6, 2, 1) sets byte 8 to 2 and byte 20 to 1: user 2 with device 1 on away
    // slot 0. Zeros elsewhere claim nothing.
    std::vector<uint8_t> c(NGS_CHOICESIZE, 0);
    c[static_cast<size_t>(2 + slot)] = user;
    c[static_cast<size_t>(14 + slot)] = device;
    return c;
  }

  // Host (home slot 0) and player 1 (away slot 0) in a running match.
  void running(int32_t bit = COMM_IPX, std::initializer_list<int32_t> others = {}) {
    start(bit);
    std::vector<int32_t> players{1};
    players.insert(players.end(), others.begin(), others.end());
    lobby({1});
    for (int32_t p : others) {
      NGSOnConnect(&conns[p]);
    }
    tick(600);
    ASSERT_EQ(from(1, COMM_KURGENT, NGSU_CHOICE, choice(6, 2, 1)), 1);
    // The others take the away slots after player 1, from 7 upwards. Slot 11 is the last one, so
    // at most five others fit; a slot of 12 would write its user into the first device byte.
    int32_t slot = 7;
    for (int32_t p : others) ASSERT_EQ(from(p, COMM_KURGENT, NGSU_CHOICE, choice(slot++, 3, 2)), 1);
    for (int32_t p : players) ASSERT_EQ(from(p, COMM_KURGENT, NGSU_READY, le32(1)), 1);
    // The host reports ready last, and that packet is the one that moves the lobby to
    // NGS_STARTING.
    ASSERT_EQ(from(13, COMM_KURGENT, NGSU_READY, le32(1)), 1);
    ASSERT_EQ(NGSGetState(), NGS_STARTING);
    // Synchronisation begins once everybody in the match has reported in. The tick after that
    // sends the synchronisation packet, each player answers with game packet 3, and the next tick
    // finds all answers and starts the frames.
    for (int32_t p : players) from(p, COMM_KURGENT, NGSU_INMATCH);
    from(13, COMM_KURGENT, NGSU_INMATCH);
    ASSERT_EQ(NGSGetState(), NGS_SYNCING);
    NGSServerTick();
    for (int32_t p : players) from(p, COMM_KGAME, 3);
    from(13, COMM_KGAME, 3);
    NGSServerTick();
    ASSERT_EQ(NGSGetState(), NGS_RUNNING);
    channeltest::sent.clear();
  }

  // Frames a player got (game packets longer than 4 bytes), in order.
  static std::vector<Sent> frames_to(int32_t player) {
    std::vector<Sent> out;
    // A frame has a 4-byte header, two 2-byte words and at least one controller word, so it is 10
    // bytes or more. Messages with a single 32-bit value are 8 bytes and are left out by this
    // limit.
    for (const Sent& s : channeltest::sent)
      if (s.slot == player && s.kind() == COMM_KGAME && s.bytes.size() > 8) out.push_back(s);
    return out;
  }
  // Finds the short game messages. A frame's type is its number, and frames with one or two
  // controller words are 10 or 12 bytes, so they pass the size limit as well; ask only for a type
  // that no recorded frame has as its number.
  static std::vector<Sent> game_to(int32_t player, uint32_t type) {
    std::vector<Sent> out;
    for (const Sent& s : channeltest::sent)
      if (s.slot == player && s.kind() == COMM_KGAME && s.usertype() == type && s.bytes.size() <= 12) out.push_back(s);
    return out;
  }
  // An input packet: controller words, team command.
  static std::vector<uint8_t> inputs(std::initializer_list<uint16_t> words, uint16_t command = 0) {
    // The first word shares its low four bits with the count, so the command must leave those bits
    // clear. The controller words follow from byte 4 of the body.
    std::vector<uint8_t> b(4 + 2 * words.size());
    putmle(b.data(), command | static_cast<uint16_t>(words.size()), 2);
    putmle(b.data() + 2, 4, 2);
    size_t at = 4;
    for (uint16_t w : words) {
      putmle(b.data() + at, w, 2);
      at += 2;
    }
    return b;
  }
  static uint16_t ctrl(int32_t side, int32_t slot, uint16_t buttons) {
    // Bit 13 is the side, bits 10-12 the slot and the low ten bits the buttons, under two set top
    // bits. For example, ctrl(1, 0, 0x11) gives 0xE011 and ctrl(1, 1, 0x5) gives 0xE405. Larger
    // buttons or slots would spill into the neighbouring field.
    return static_cast<uint16_t>(0xC000 | (side << 13) | (slot << 10) | buttons);
  }

  // Source of the description transfer started in lobby(), so it must stay unchanged until that
  // transfer is done.
  db::ConstructedGame game{};
};

// ---- lobby ------------------------------------------------------------------------

TEST_F(Server, OnlyTheHostCreatesAndDestroys) {
  start(COMM_IPX);
  NGSOnConnect(&conns[2]);
  // The request is consumed, hence 1, but the state shows that it had no effect.
  EXPECT_EQ(from(2, COMM_KURGENT, NGSU_CREATE), 1);
  EXPECT_EQ(NGSGetState(), NGS_IDLE);
  EXPECT_EQ(from(13, COMM_KURGENT, NGSU_CREATE), 1);
  EXPECT_EQ(NGSGetState(), NGS_WAITGAME);
  EXPECT_EQ(NGSGetCreator(), 13);
  const std::vector<Sent> answer = game_to(13, 0);
  ASSERT_EQ(answer.size(), 1u);
  EXPECT_EQ(word(answer[0].bytes, 4), 13u);
  // A description from anybody else, or of the wrong size, is not taken.
  db::ConstructedGame g = make_game();
  upload(2, NGST_CREATE, &g, sizeof g);
  EXPECT_EQ(NGSGetState(), NGS_WAITGAME);
  // Lets player 2 settle, so the refusal below does not come merely from its connection being too
  // new.
  tick(600);
  EXPECT_EQ(from(2, COMM_KURGENT, NGSU_DESTROY), 1);
  EXPECT_EQ(NGSGetState(), NGS_WAITGAME);
}

TEST_F(Server, TheCreatorsDescriptionOpensTheLobbyAndReachesEveryJoinerWithItsNumber) {
  start(COMM_IPX);
  lobby({});
  NGSOnConnect(&conns[4]);
  EXPECT_EQ(NGSGetFlags(4), NGSF_SETTLE1 | NGSF_SETTLE2);
  tick(600);
  EXPECT_NE(NGSGetFlags(4) & NGSF_CONNECTED, 0);
  ASSERT_EQ(from(4, COMM_KURGENT, NGSU_REQUEST), 1);
  tick(100);
  // The game (8) then the names (16), each as start + chunks.
  std::vector<uint32_t> starts;
  std::vector<uint8_t> copy;
  for (const Sent& s : channeltest::sent) {
    if (s.slot != 4) continue;
    if (s.kind() == COMM_KSTART) starts.push_back(s.usertype());
    // Strips the header of each chunk and joins the bodies, so offsets into copy are offsets into
    // the description. The end may include padding, which is why the size is only checked to reach
    // 2724, the end of the last field read below.
    if (s.kind() == COMM_KCHUNK && s.usertype() == NGST_GAME) copy.insert(copy.end(), s.bytes.begin() + 4, s.bytes.end());
  }
  EXPECT_EQ(starts, (std::vector<uint32_t>{NGST_GAME, NGST_NAMES}));
  ASSERT_GE(copy.size(), 2724u);
  // This field differs for each receiver: it tells the joiner its own player number, here 4.
  EXPECT_EQ(word(copy, 2680), 4u);
  EXPECT_EQ(word(copy, 2720), 0xC0FFEEu);
  EXPECT_EQ(getmle(copy.data() + 2684, 2), 13u);  // home slot 0 owned by the host
}

// On TCP a joiner's name comes after its connection: the names table
// shows nobody in its row until the name has arrived. Once it has, every
// connected player is sent the names again, the host's own client (whose
// lobby screen then redraws) as well as the joiner.
std::vector<NetPlayerNames> hostnames;
// Copies the table out before freeing the buffer, and only if both type and size match, because
// other transfers to the host come through here too.
int32_t host_names_done(uint32_t type, uint8_t* buffer, int32_t size, int32_t) {
  if (type == NGST_NAMES && size == static_cast<int32_t>(sizeof(NetPlayerNames))) {
    NetPlayerNames n{};
    std::memcpy(&n, buffer, sizeof n);
    hostnames.push_back(n);
  }
  ZEBCommFreeBuffer(buffer);
  return 1;
}

TEST_F(Server, AJoinersNameArrivingAfterItsConnectionReachesEveryScreen) {
  start(COMM_TCP);
  ZEBCommSetRecv(0, host_names_done, nullptr, nullptr);
  std::memset(conns[2].playername, 0, sizeof conns[2].playername);
  lobby({2});
  hostnames.clear();
  EXPECT_EQ(netplayernames.name[2][0], '\0');
  tick(100);
  EXPECT_TRUE(hostnames.empty()) << "names sent again with nothing changed";

  // The name is written straight into the connection without any packet, so the server has to
  // notice the change during its ticks.
  std::snprintf(conns[2].playername, sizeof conns[2].playername, "Latecomer");
  tick(100);
  EXPECT_STREQ(netplayernames.name[2], "Latecomer");
  ASSERT_EQ(hostnames.size(), 1u);
  EXPECT_STREQ(hostnames[0].name[2], "Latecomer");
  size_t tojoiner = 0;
  // Each transfer has one start packet, so counting those counts transfers, however many chunks
  // they need.
  for (const Sent& s : channeltest::sent)
    if (s.slot == 2 && s.kind() == COMM_KSTART && s.usertype() == NGST_NAMES) ++tojoiner;
  EXPECT_EQ(tojoiner, 1u);
}

TEST_F(Server, AHostAloneNeverStartsAndItsReadySlotFallsBack) {
  start(COMM_TCP);
  lobby({});
  ASSERT_EQ(from(13, COMM_KURGENT, NGSU_READY, le32(1)), 1);
  EXPECT_EQ(NGSGetState(), NGS_LOBBY);
  // The slot is back at 1, chosen but not ready; a ready slot shows 3, as the next test checks for
  // player 1.
  EXPECT_EQ(NGSMaster().slotState[0][0], 1);
  EXPECT_EQ(NGSGetFlags(13) & NGSF_READY, 0);
  EXPECT_EQ(NGSListLength(), 1);
}

TEST_F(Server, TwoReadyPlayersStartAndTheJoinerHearsItFirstWhileASlotlessOneIsLeftOut) {
  start(COMM_IPX);
  lobby({1, 2});
  ASSERT_EQ(from(1, COMM_KURGENT, NGSU_CHOICE, choice(6, 2, 1)), 1);
  ASSERT_EQ(from(1, COMM_KURGENT, NGSU_READY, le32(1)), 1);
  EXPECT_EQ(NGSGetState(), NGS_LOBBY);
  EXPECT_EQ(NGSMaster().slotState[1][0], 3);
  ASSERT_EQ(from(13, COMM_KURGENT, NGSU_READY, le32(1)), 1);
  EXPECT_EQ(NGSGetState(), NGS_STARTING);
  channeltest::sent.clear();
  tick(30);
  std::vector<std::string> order;
  for (const Sent& s : channeltest::sent)
    if (s.kind() == COMM_KGAME) order.push_back(std::to_string(s.slot) + ":" + std::to_string(s.usertype()));
  // Each entry is slot:type. Those with a slot get packet 5, the joiner before the host, while
  // player 2, who chose no slot, gets packet 1 with the new state.
  EXPECT_EQ(order, (std::vector<std::string>{"1:5", "2:1", "13:5"}));
  EXPECT_EQ(word(game_to(2, 1)[0].bytes, 4), static_cast<uint32_t>(NGS_STARTING));
}

TEST_F(Server, ChatAddressedToEverybodyOrToOnePlayer) {
  start(COMM_IPX);
  lobby({1, 5, 7});
  std::vector<uint8_t> line(60, 'x');
  line[0] = 0;
  line[1] = 99;  // overwritten with the sender
  ASSERT_EQ(from(7, COMM_KURGENT, NGSU_CHAT, line), 1);
  tick(2);
  std::vector<int32_t> to;
  for (const Sent& s : channeltest::sent) {
    if (s.kind() != COMM_KURGENT) continue;
    to.push_back(s.slot);
    // Byte 5 is the second byte of the body, where the forged 99 has been replaced by the sender's
    // number.
    EXPECT_EQ(s.bytes[5], 7);
    EXPECT_EQ(s.bytes.size(), 64u);
  }
  EXPECT_EQ(to, (std::vector<int32_t>{1, 5, 7, 13}));
  channeltest::sent.clear();
  line[0] = 5;
  ASSERT_EQ(from(7, COMM_KURGENT, NGSU_CHAT, line), 1);
  tick(2);
  to.clear();
  for (const Sent& s : channeltest::sent)
    if (s.kind() == COMM_KURGENT) to.push_back(s.slot);
  // The sender gets its own line back along with the addressee; player 1 and the host get nothing.
  EXPECT_EQ(to, (std::vector<int32_t>{5, 7}));
}

TEST_F(Server, AControllerChoiceTakesOnlyFreeOrOwnSlotsWithRealDevices) {
  start(COMM_IPX);
  lobby({1});
  std::vector<uint8_t> c = choice(0, 9, 1);  // the host's slot
  c[2 + 1] = 4;
  c[14 + 1] = 6;  // no such device
  c[2 + 6] = 5;
  c[14 + 6] = 2;
  c[39] = 1;
  ASSERT_EQ(from(1, COMM_KURGENT, NGSU_CHOICE, c), 1);
  // The three claims are judged one by one: the occupied slot and the unknown device are passed
  // over, while the valid away slot from the same packet is still taken. Byte 39 ends up in the
  // rules bits under 0x3000, where 1 becomes 0x2000.
  const db::ConstructedGame& g = NGSMaster();
  EXPECT_EQ(g.users[0][0], 1);
  EXPECT_EQ(g.owner[0][0], 13);
  EXPECT_EQ(g.users[0][1], 0);
  EXPECT_EQ(g.users[1][0], 5);
  EXPECT_EQ(g.devices[1][0], 2);
  EXPECT_EQ(g.owner[1][0], 1);
  EXPECT_EQ(g.slotState[1][0], 1);
  EXPECT_EQ(g.rules & 0x3000u, 0x2000u);
  EXPECT_NE(NGSGetFlags(1) & NGSF_SLOT, 0);
  EXPECT_NE(NGSGetFlags(13) & NGSF_SENDCTRL, 0);
}

TEST_F(Server, AJoinersMergedDescriptionChangesOnlyItsOwnSlots) {
  start(COMM_IPX);
  lobby({2});
  // Starts from the server's own copy so that the block passes the checks, and each difference
  // seen afterwards comes from a field changed here.
  db::ConstructedGame forged = NGSMaster();
  forged.seed = 1;
  forged.users[0][0] = 7;  // the host's slot
  forged.owner[0][0] = 2;
  forged.users[1][3] = 4;  // a free slot
  forged.devices[1][3] = 3;
  forged.rules = 0xFFFF;
  std::strcpy(forged.side[0].name, "FORGED");
  upload(2, NGST_MERGED, &forged, sizeof forged);
  const db::ConstructedGame& g = NGSMaster();
  EXPECT_EQ(g.seed, 0xC0FFEEu);
  EXPECT_EQ(g.users[0][0], 1);
  EXPECT_EQ(g.owner[0][0], 13);
  EXPECT_EQ(g.users[1][3], 4);
  EXPECT_EQ(g.owner[1][3], 2);
  EXPECT_EQ(g.slotState[1][3], 1);
  EXPECT_EQ(g.rules, 0u);
  EXPECT_STREQ(g.side[0].name, "");
  EXPECT_NE(NGSGetFlags(13) & NGSF_SENDMERGED, 0);
  // A block that fails the checks is not taken at all.
  forged.version = 1;
  forged.users[1][4] = 2;
  upload(2, NGST_MERGED, &forged, sizeof forged);
  EXPECT_EQ(NGSMaster().users[1][4], 0);
}

TEST_F(Server, ALeagueJoinerBringsTheTeamOfTheSideTheHostDoesNotPlay) {
  start(COMM_IPX);
  db::ConstructedGame g = make_game();
  g.gameKind = 1;
  // The host's user is on the home side, so the away side is the one the joiner may fill; the home
  // name it sends is ignored.
  lobby({2}, g);
  db::ConstructedGame in = NGSMaster();
  std::strcpy(in.side[0].name, "HOME");
  std::strcpy(in.side[1].name, "AWAY");
  upload(2, NGST_MERGED, &in, sizeof in);
  EXPECT_STREQ(NGSMaster().side[0].name, "");
  EXPECT_STREQ(NGSMaster().side[1].name, "AWAY");
}

TEST_F(Server, TransfersOfOtherSizesAreRefusedAtTheStart) {
  start(COMM_IPX);
  lobby({2});
  std::vector<uint8_t> big(3000, 0);
  upload(2, NGST_MERGED, big.data(), 3000);
  // The refused start leaves the channel idle with no buffer, and the chunks sent after it are
  // consumed without changing that.
  EXPECT_EQ(ZEBCommChannelState(2).recvstate, COMM_IDLE);
  EXPECT_EQ(ZEBCommChannelState(2).recvbuffer, nullptr);
}

TEST_F(Server, ADisconnectFreesTheSlotsAndTheLastOneSetsTheLostLinkFlag) {
  start(COMM_IPX);
  lobby({1});
  ASSERT_EQ(from(1, COMM_KURGENT, NGSU_CHOICE, choice(6, 2, 1)), 1);
  int left = 0;
  static int* counter = &left;
  NGSSetLeaveCallback([] { ++*counter; });
  NGSOnDisconnect(&conns[1]);
  EXPECT_EQ(NGSMaster().users[1][0], 0);
  EXPECT_EQ(NGSMaster().owner[1][0], 0);
  EXPECT_EQ(PAUSELostLink(), 1);
  EXPECT_EQ(left, 1);
  EXPECT_EQ(NGSGetFlags(1), 0);
}

// ---- synchronisation and frames ----------------------------------------------------------------

TEST_F(Server, SynchronisationChoosesThePeriodFromTheLatencyAverageOnTCP) {
  start(COMM_TCP);
  EXPECT_EQ(NGSBasePeriod(), 66);
  lobby({1});
  ASSERT_EQ(from(1, COMM_KURGENT, NGSU_CHOICE, choice(6, 2, 1)), 1);
  from(1, COMM_KURGENT, NGSU_READY, le32(1));
  from(13, COMM_KURGENT, NGSU_READY, le32(1));
  from(1, COMM_KURGENT, NGSU_INMATCH);
  EXPECT_EQ(NGSGetState(), NGS_STARTING);
  from(13, COMM_KURGENT, NGSU_INMATCH);
  ASSERT_EQ(NGSGetState(), NGS_SYNCING);
  const int32_t now = getticks();
  // In this state NGSU_CREATE carries a time stamp, and the latency is its distance from now. The
  // samples of 20 and 30 average 25, which gives a period of 33. Had the 5000 been counted too,
  // the average would be 1683.
  from(1, COMM_KURGENT, NGSU_CREATE, le32(static_cast<uint32_t>(now - 20)));
  from(13, COMM_KURGENT, NGSU_CREATE, le32(static_cast<uint32_t>(now - 30)));
  from(1, COMM_KURGENT, NGSU_CREATE, le32(static_cast<uint32_t>(now - 5000)));  // out of range
  from(5, COMM_KURGENT, NGSU_CREATE, le32(static_cast<uint32_t>(now - 1000)));  // not listed
  NGSServerTick();
  EXPECT_EQ(game_to(1, 0).size(), 1u);  // a synchronisation packet
  from(1, COMM_KGAME, 3);
  from(13, COMM_KGAME, 3);
  NGSServerTick();
  EXPECT_EQ(NGSGetState(), NGS_RUNNING);
  EXPECT_EQ(NGSBasePeriod(), 33);  // average 25 ticks
  EXPECT_EQ(NGSCurrentPeriod(), 33);
}

TEST_F(Server, WithNoInputsFramesCarryOneZeroWord) {
  running();
  NGSServerTick();
  const std::vector<Sent> f = frames_to(1);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].bytes.size(), 10u);  // header, word 0, word 1, one word
  EXPECT_EQ(f[0].usertype(), 0u);
  EXPECT_EQ(word(f[0].bytes, 4, 2), 1u);
  EXPECT_EQ(word(f[0].bytes, 6, 2), 4u);
  // Nobody has sent input, yet the count is 1 and a zero word fills the place, so a frame is never
  // without a controller word.
  EXPECT_EQ(word(f[0].bytes, 8, 2), 0u);
  EXPECT_EQ(frames_to(13).size(), 1u);
  EXPECT_EQ(NGSFrameCounter(), 1u);
}

TEST_F(Server, InputsAreMergedAndAForgedWordForAnOpponentsSlotNeverReachesAFrame) {
  running();
  // Player 1 owns away slot 0; it also claims the host's home slot 0 and
  // sends a home team command along with its own away one.
  ASSERT_EQ(from(1, COMM_KGAME, 0, inputs({ctrl(1, 0, 0x11), ctrl(0, 0, 0x22)}, TickCommands(19, 23))), 1);
  ASSERT_EQ(from(13, COMM_KGAME, 0, inputs({ctrl(0, 0, 0x33)})), 1);
  NGSServerTick();
  const std::vector<Sent> f = frames_to(1);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].bytes.size(), 4u + 4u + 4u);
  // The home command 19 from player 1 is removed and its away command 23 kept. The count of 2
  // covers one word from each player, without the claimed 0x22.
  EXPECT_EQ(word(f[0].bytes, 4, 2), TickCommands(0, 23) | 2u);
  EXPECT_EQ(word(f[0].bytes, 8, 2), ctrl(1, 0, 0x11));  // list order: 1, then 13
  EXPECT_EQ(word(f[0].bytes, 10, 2), ctrl(0, 0, 0x33));
  // Counts that overrun the packet or the 12 words drop the packet.
  std::vector<uint8_t> lying = inputs({ctrl(1, 0, 0x44)});
  putmle(lying.data(), 5, 2);
  from(1, COMM_KGAME, 1, lying);
  std::vector<uint8_t> many(4 + 2 * 13, 0);
  putmle(many.data(), 13, 2);
  from(1, COMM_KGAME, 1, many);
  channeltest::sent.clear();
  NGSServerTick();
  // The dropped packets leave player 1's last good input in force, so it is repeated in this
  // frame.
  EXPECT_EQ(word(frames_to(1)[0].bytes, 8, 2), ctrl(1, 0, 0x11));
}

TEST_F(Server, ASilentPlayerVanishesFromFramesAfter30) {
  running(COMM_IPX, {2});
  ASSERT_EQ(NGSListLength(), 3);
  // Player 2 sends just this once, while player 1 sends before every frame. Player 2's word is
  // repeated in frames 0 to 29 and is gone from frame 30, where the count falls from 2 to 1.
  from(2, COMM_KGAME, 0, inputs({ctrl(1, 1, 0x5)}));
  for (int32_t i = 0; i < 31; ++i) {
    from(1, COMM_KGAME, 0, inputs({ctrl(1, 0, 0x1)}));
    NGSServerTick();
  }
  const std::vector<Sent> f = frames_to(1);
  ASSERT_EQ(f.size(), 31u);
  EXPECT_EQ(word(f[29].bytes, 4, 2) & 15, 2u);
  EXPECT_EQ(word(f[29].bytes, 10, 2), ctrl(1, 1, 0x5));
  EXPECT_EQ(word(f[30].bytes, 4, 2) & 15, 1u);
  EXPECT_EQ(f[30].usertype(), 30u);
}

TEST_F(Server, APauseDeliversTheBuiltFramesThenThePausePacketThen100ms) {
  running();
  channeltest::refusing = true;  // player 1's link holds the frames back
  NGSServerTick();
  NGSServerTick();
  // The host's loopback is not affected by the refusing link, so it already has both frames while
  // player 1 has none.
  EXPECT_EQ(frames_to(13).size(), 2u);
  ASSERT_EQ(from(13, COMM_KGAME, 2, le32(2)), 1);
  EXPECT_EQ(NGSGetState(), NGS_FINISHING);
  EXPECT_EQ(from(1, COMM_KGAME, 3), 0);  // held back until the pause is out
  channeltest::refusing = false;
  NGSServerTick();
  NGSServerTick();
  NGSServerTick();
  EXPECT_EQ(NGSGetState(), NGS_FINISHING);
  NGSServerTick();  // nothing left to send
  std::vector<std::string> seen;
  for (const Sent& s : channeltest::sent)
    if (s.slot == 1) seen.push_back(std::to_string(s.usertype()) + "/" + std::to_string(s.bytes.size()));
  // Each entry is type/size: frames 0 and 1 of ten bytes, then the pause packet of type 2 with its
  // single 32-bit value. The pause must not overtake frames already built, or the players would
  // stop at different points.
  EXPECT_EQ(seen, (std::vector<std::string>{"0/10", "1/10", "2/8"}));
  EXPECT_EQ(word(game_to(1, 2)[0].bytes, 4), 2u);
  EXPECT_EQ(NGSGetState(), NGS_PAUSED);
  NGSServerTick();
  EXPECT_EQ(NGSCurrentPeriod(), 100);
}

TEST_F(Server, ATeamCommandMadeWhilePausedGoesIntoTheFirstFrameAfterTheResynchronisation) {
  running();
  NGSServerTick();
  NGSServerTick();
  from(13, COMM_KGAME, 2, le32(0));
  NGSServerTick();
  NGSServerTick();
  ASSERT_EQ(NGSGetState(), NGS_PAUSED);
  from(13, COMM_KGAME, 8, le32(TickCommands(27, 31)));  // the host plays home only
  // Leaving the pause takes two rounds of packet 3: the first, complete when both have sent it,
  // starts the synchronisation, and the second answers it so that the next tick can run.
  from(13, COMM_KGAME, 3);
  EXPECT_EQ(NGSGetState(), NGS_PAUSED);
  from(1, COMM_KGAME, 3);
  ASSERT_EQ(NGSGetState(), NGS_SYNCING);
  from(1, COMM_KGAME, 3);
  from(13, COMM_KGAME, 3);
  NGSServerTick();
  ASSERT_EQ(NGSGetState(), NGS_RUNNING);
  channeltest::sent.clear();
  NGSServerTick();
  const std::vector<Sent> f = frames_to(1);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].usertype(), 2u);  // numbering goes on across the pause
  // The home command 27 survives the pause, while 31 is removed because the host does not play the
  // away side.
  EXPECT_EQ(word(f[0].bytes, 4, 2), TickCommands(27, 0) | 1u);
}

TEST_F(Server, AFullRingStopsBuildingUntilTheSlowestPlayerCatchesUp) {
  running();
  channeltest::refusing = true;
  for (int32_t i = 0; i < 140; ++i) NGSServerTick();
  // The last 13 of the 140 ticks build nothing, because a new frame would overwrite one that
  // player 1 still has to get. Once the link accepts again, delivery resumes at frame 0 with no
  // gap.
  EXPECT_EQ(NGSFrameCounter(), 127u);
  channeltest::refusing = false;
  NGSServerTick();
  NGSServerTick();
  const std::vector<Sent> f = frames_to(1);
  ASSERT_GE(f.size(), 2u);
  EXPECT_EQ(f[0].usertype(), 0u);
  EXPECT_EQ(f[1].usertype(), 1u);
}

TEST_F(Server, TheCommandRingDropsWhenFull) {
  // The values are shifted by four to keep the count bits clear. Of the 70 commands, 1 to 63 are
  // kept in order and the newest seven are dropped; reading an empty ring then gives 0.
  for (int32_t i = 1; i <= 70; ++i) NGSQueueCommand(static_cast<uint16_t>(i << 4));
  for (int32_t i = 1; i <= 63; ++i) EXPECT_EQ(NGSNextCommand(), i << 4);
  EXPECT_EQ(NGSNextCommand(), 0);
}

}  // namespace
