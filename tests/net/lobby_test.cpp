// The front end's multiplayer lobby, driven through its channel-0
// callbacks on one machine: channel 0 is the loopback partner of channel
// 13, on which either the real game server runs (the host's own lobby) or
// a recording stand-in plays the server of a joined game. The screens
// around the lobby are recording targets.
#include "net/lobby.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "cmn/bytes.h"
#include "frontend/frontend.h"
#include "gui/chatbox.h"
#include "gui/gui_fixture.h"
#include "ingame/ingame.h"
#include "net/channel.h"
#include "net/channel_fixture.h"
#include "net/netserver.h"
#include "net/pool.h"
#include "shell/config.h"
#include "shell/dbfile.h"
#include "shell/gameinfo.h"

namespace {

using db::ConstructedGame;

// ---- what the lobby called ----------------------------------------------------------

std::vector<std::string> calls;
// Text ids handed to the popup target, in call order. They are kept apart from calls, so a test
// can require that no screen was touched although a popup did appear, as the accepted join query
// does.
std::vector<int32_t> popups;

// Takes itself off the process callbacks before recording. A process callback runs again on later
// frames until it is removed, so otherwise one opening would leave several entries. The removal
// has to pass the same argument the task was called with. rec_csclose stays as it is, without a
// removal.
int32_t rec_csopen(int32_t arg) {
  RemoveProcessCallback(rec_csopen, arg);
  calls.push_back("csopen " + std::to_string(arg));
  return 0;
}
int32_t rec_csclose(int32_t kind) {
  calls.push_back("csclose " + std::to_string(kind));
  return 0;
}
int32_t rec_prompt(int32_t arg) {
  RemoveProcessCallback(rec_prompt, arg);
  calls.push_back("prompt");
  return 0;
}
int32_t rec_nextgame(int32_t arg) {
  RemoveProcessCallback(rec_nextgame, arg);
  calls.push_back("nextgame");
  return 0;
}
int32_t rec_connect(int32_t flags) {
  RemoveProcessCallback(rec_connect, flags);
  calls.push_back("connect " + std::to_string(flags));
  return 0;
}

// ---- the stand-in server on channel 13 ----------------------------------------------

struct Received {
  uint32_t type;
  std::vector<uint8_t> bytes;
};
std::vector<uint32_t> urgents;
std::vector<Received> transfers;

void server_urgent(uint32_t type, const uint8_t*, int32_t, int32_t) { urgents.push_back(type); }
int32_t server_game(uint32_t, const uint8_t*, int32_t, int32_t) { return 1; }
// The answer 1 accepts a transfer of whatever type and size, as it does in FEMultiOnTransferStart.
// Judging what the lobby sent is left to the tests, which look at transfers afterwards.
int32_t server_start(uint32_t, uint8_t*, int32_t, int32_t) { return 1; }
// The handler has to give the buffer back to the channel layer, so the bytes are copied into
// transfers first. The copy must stay above the free.
int32_t server_done(uint32_t type, uint8_t* buffer, int32_t size, int32_t) {
  transfers.push_back(Received{type, std::vector<uint8_t>(buffer, buffer + size)});
  ZEBCommFreeBuffer(buffer);
  return 1;
}

// A description that passes the checks of a peer's block.
ConstructedGame validgame() {
  // Fields not set below start at zero, so no slot has a user, a device or an owner until a test
  // adds one. The team of each side repeats the header fields: side 0 gets homeTeam 1, side 1 gets
  // awayTeam 2.
  ConstructedGame g{};
  g.version = db::kGameVersion;
  g.homeTeam = 1;
  g.awayTeam = 2;
  g.arena = 1;
  g.source = 3;
  g.netRole = 3;
  g.rules = 0x12345;
  for (int32_t s = 0; s < 2; ++s) {
    g.side[s].team = s == 0 ? 1 : 2;
    std::memset(g.side[s].lines, 0xFF, sizeof g.side[s].lines);
    std::snprintf(g.side[s].name, sizeof g.side[s].name, "Team %d", static_cast<int>(s));
  }
  return g;
}

// A league game of the local league: league seed 0xA5A5, home team of the
// league's user slot 1 (team 1).
ConstructedGame leaguegame() {
  ConstructedGame g = validgame();
  g.leagueIdentity = 0xA5A5;
  g.day = 35000;
  g.schedKind = 4;
  g.mode = 3;
  g.gameKind = 1;
  g.source = 0;
  return g;
}

// Puts the channel layer, the game server and the lobby back to their start state and points the
// lobby's screen targets at the recorders above. The state involved is global to the process, so
// whatever a test changes has to be reset here or in TearDown, or it leaks into the next test.
class Lobby : public guitest::FrontEndTest {
 protected:
  void SetUp() override {
    guitest::FrontEndTest::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone, so the failure has to be
    // checked here before the rest builds on a front end that did not come up.
    if (HasFatalFailure()) return;
    ZEBCommResetState();
    ZEBCommSetLinkOps(&channeltest::fakeops);
    channeltest::sent.clear();
    channeltest::protocolbit = COMM_TCP;
    NGSResetState();
    FEMultiResetState();
    FEMultiTargets t;
    t.csopen = rec_csopen;
    t.csclose = rec_csclose;
    t.netstepdone = [] { calls.push_back("stepdone"); };
    t.queuenettask = [] { calls.push_back("queuenet"); };
    t.netprompt = rec_prompt;
    t.refreshslots = [] { calls.push_back("refresh"); };
    t.redrawslots = [] { calls.push_back("redraw"); };
    t.nextgame = rec_nextgame;
    t.connect = rec_connect;
    t.popup = [](int32_t id) { popups.push_back(id); };
    FEMultiSetTargets(&t);
    calls.clear();
    popups.clear();
    urgents.clear();
    transfers.clear();
    FEGameBlock() = db::GameInfo{};
    std::memset(&netplayernames, 0, sizeof netplayernames);
    gSettings.current_mode = 0;
    header_ = db::LeagueHeader{};
    // Matches leaguegame: the seed equals its leagueIdentity, and slotTeam[userSlot], that is
    // slotTeam[3], is 1, its home team. The local user therefore plays side 0. Change these
    // together with leaguegame, or the league tests no longer describe one and the same league.
    header_.seed = 0xA5A5;
    header_.userSlot = 3;
    header_.slotTeam[3] = 1;
    // The lost-link flag belongs to the pause code, not to the lobby, and the "match" case of
    // LobbyLost leaves it at 1. Clearing it here keeps the other cases, which expect 0,
    // independent of test order.
    PAUSESetLostLink(0);
  }
  void TearDown() override {
    FEMultiResetState();
    FEMultiSetTargets(nullptr);
    NGSResetState();
    ZEBCommResetState();
    NQSetOpenCallback(nullptr);
    NQSetCloseCallback(nullptr);
    // Tests may have pointed this global at header_, a member of the fixture. It must be cleared
    // before the fixture object goes away, or it would dangle.
    g_dbCaches.header = nullptr;
    gSettings.current_mode = 0;
    guitest::FrontEndTest::TearDown();
  }

  // The channel layer of a host with the loopback pair; channel 13 plays
  // the server.
  void openstandin() {
    // The channel layer must be open before channels 0 and 13 are paired. The recording handlers
    // have to be in place before the lobby starts, because the query it sends on joining is the
    // first thing the tests expect to find in urgents.
    ASSERT_EQ(ZEBCommOpen(1, nullptr), 0);
    ZEBCommLinkLocal();
    ZEBCommSetRecv(13, server_done, server_start, nullptr);
    ZEBCommSetPacketRecv(13, server_urgent, server_game);
  }
  // A joining machine's lobby, past its query.
  void join() {
    openstandin();
    FEMultiJoin(0);
    frames(2);
  }
  // Answers the query with packet 3, whose two words are the game's state and the number given to
  // this machine. State 2 is the one the lobby joins on, as the LobbyQuery cases show. Tests that
  // check slot ownership pass their own number to tell it from the host's 13.
  void joined(int32_t own = 5) {
    join();
    gamepacket(3, {2, static_cast<uint32_t>(own)});
    frames(2);
  }
  // Runs n frames, each one tick after the one before (the driver's first
  // frame runs at the current tick, when the system tasks already ran).
  void frames(int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
      guitest::FrontEndDriver::advance(1);
      driver_.run(1);
    }
  }
  // Each value becomes one four-byte word of the body, which has room for two, so callers may pass
  // at most two values: {2, 9} gives a length of 8, {} a length of 0. The packet leaves on channel
  // 13 and so arrives at the lobby on channel 0.
  static void gamepacket(uint32_t type, std::initializer_list<uint32_t> values) {
    uint8_t body[8] = {};
    int32_t n = 0;
    for (uint32_t v : values) {
      putmle(body + n, v, 4);
      n += 4;
    }
    ASSERT_EQ(ZEBCommSendGame(type, 13, body, n), 0);
  }
  // Sends a transfer from the stand-in server and lets it arrive.
  void serve(uint32_t type, const void* data, int32_t size) {
    ASSERT_EQ(ZEBCommSend(type, 13, data, size, nullptr, nullptr), COMM_OK);
    // The limit of 200 frames turns a stalled transfer into a failed assertion instead of an
    // endless loop. A refused transfer also has to end in COMM_IDLE, since the refusal test goes
    // through this helper too. The three frames at the end give the lobby's own tasks time to act
    // on what arrived.
    for (int32_t i = 0; i < 200 && ZEBCommChannelState(13).sendstate == COMM_ACTIVE; ++i) frames(1);
    ASSERT_EQ(ZEBCommChannelState(13).sendstate, COMM_IDLE) << "the transfer was carried whole";
    frames(3);
  }
  // Looks for an exact match, argument included, and ignores order and repeats. Entries stay until
  // calls is cleared, so a test that repeats an action must clear the list before it can tell the
  // new call from the old one.
  static bool called(const std::string& what) {
    for (const std::string& c : calls)
      if (c == what) return true;
    return false;
  }
  // The lobby was left: text 975, the network closed, then the screen
  // named.
  static void expectleft(const char* screen) {
    // Guards the back() below, which is undefined on an empty vector. The last popup is the one
    // compared because the waiting or joining text was shown before it.
    ASSERT_FALSE(popups.empty());
    EXPECT_EQ(popups.back(), FEMULTI_TEXT_REFUSED);
    EXPECT_TRUE(called(screen)) << screen;
    EXPECT_EQ(ZEBCommIsOpen(), 0);
    EXPECT_EQ(FEMultiInLobby(), 0);
  }

  db::LeagueHeader header_{};
};

// ---- the host --------------------------------------------------------------------------

TEST_F(Lobby, TheHostCreatesItsGameWithTheServerAndOpensTheControllerScreen) {
  gSettings.current_mode = 3;  // a league game: the description is built already
  ConstructedGame& g = FEGameBlock().game;
  g = leaguegame();
  g.users[0][0] = 2;
  g.devices[0][0] = 1;
  g.users[1][3] = 4;
  g.slotState[1][5] = 3;  // left over: cleared
  ASSERT_EQ(ZEBCommOpen(1, nullptr), 0);
  // No frame is run between the two clock readings, so the whole difference comes from the wait
  // inside FEMultiHost.
  const int32_t before = getticks();
  FEMultiHost(0);
  EXPECT_EQ(getticks() - before, FEMULTI_HOSTWAIT) << "the host waits 60 ticks of the stepped clock";
  EXPECT_EQ(popups, std::vector<int32_t>{FEMULTI_TEXT_WAIT});
  for (int32_t i = 0; i < 400 && !called("csopen 8"); ++i) frames(1);
  EXPECT_TRUE(called("csopen 8"));
  EXPECT_EQ(NGSGetState(), NGS_LOBBY);
  const FEMultiInfo info = FEMultiState();
  EXPECT_EQ(info.lobbystate, FEMULTI_OPEN);
  EXPECT_EQ(info.inlobby, 1);
  EXPECT_EQ(info.ownnumber, 13);
  EXPECT_EQ(info.csopen, 1);
  // The server holds this machine's description: slots with users owned
  // by the host's player, the network role of a hosted game.
  const ConstructedGame& m = NGSMaster();
  EXPECT_EQ(m.netRole, 3);
  EXPECT_EQ(m.leagueIdentity, 0xA5A5u);
  // Ownership follows the users set above: users[0][0] and users[1][3] are nonzero, so both slots
  // get player 13, while users[0][1] is 0 and its owner stays 0. Slot [1][5] has no user either,
  // which is why its old state 3 must come back as 0.
  EXPECT_EQ(m.owner[0][0], 13);
  EXPECT_EQ(m.owner[1][3], 13);
  EXPECT_EQ(m.owner[0][1], 0);
  EXPECT_EQ(m.slotState[0][0], 1);
  EXPECT_EQ(m.slotState[1][5], 0);
  EXPECT_EQ(g.localMachine, 13u);
}

TEST_F(Lobby, AHostWhoseGameCannotBeBuiltLeavesTheLobby) {
  // No database: the exhibition description cannot be built.
  ASSERT_EQ(ZEBCommOpen(1, nullptr), 0);
  // current_mode is 0 from SetUp, so unlike the league host above, this one has to build its
  // description itself. When that fails, the lobby must close the network and go back to the
  // connect screen.
  FEMultiHost(0);
  for (int32_t i = 0; i < 60 && !called("connect 4"); ++i) frames(1);
  expectleft("connect 4");
  EXPECT_EQ(ExhibSettings.netRole, 0);
}

// ---- joining ---------------------------------------------------------------------------

struct QueryCase {
  const char* name;
  // state and number are the two words of the packet that answers the query.
  uint32_t state;
  uint32_t number;
  bool joins;
};

class LobbyQuery : public Lobby, public ::testing::WithParamInterface<QueryCase> {};

// Does the steps of join() by hand, because the wait inside FEMultiJoin has to be measured. On
// acceptance calls must still be empty: the lobby has asked for the description, and no screen
// opens before that arrives.
TEST_P(LobbyQuery, AnOpenGameIsRequestedAnythingElseIsLeft) {
  const QueryCase& c = GetParam();
  openstandin();
  const int32_t before = getticks();
  FEMultiJoin(0);
  EXPECT_EQ(getticks() - before, FEMULTI_JOINWAIT) << "a joiner waits 200 ticks of the stepped clock";
  frames(2);
  EXPECT_EQ(urgents, std::vector<uint32_t>{NGSU_QUERY});
  EXPECT_EQ(popups, std::vector<int32_t>{FEMULTI_TEXT_JOINING});
  gamepacket(3, {c.state, c.number});
  frames(6);
  if (c.joins) {
    EXPECT_EQ(urgents, (std::vector<uint32_t>{NGSU_QUERY, NGSU_REQUEST}));
    EXPECT_EQ(FEMultiState().joined, 1);
    EXPECT_EQ(FEMultiState().ownnumber, static_cast<int32_t>(c.number));
    EXPECT_TRUE(calls.empty());
  } else {
    EXPECT_EQ(urgents, std::vector<uint32_t>{NGSU_QUERY});
    expectleft("connect 4");
  }
}

// Both words count. Numbers 5 and 13 are accepted with state 2, but 0 and 14, just outside the
// range 1 to 13, are refused with the same state, and a good number does not help with state 0 or
// 1.
INSTANTIATE_TEST_SUITE_P(Cases, LobbyQuery,
                         ::testing::Values(QueryCase{"open", 2, 5, true}, QueryCase{"open_host_number", 2, 13, true},
                                           QueryCase{"no_game", 0, 5, false},
                                           QueryCase{"waiting_for_creator", 1, 5, false},
                                           QueryCase{"player_zero", 2, 0, false},
                                           QueryCase{"player_fourteen", 2, 14, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Lobby, AnExhibitionGameIsTakenAndTheControllerScreenOpens) {
  joined();
  const ConstructedGame in = validgame();
  serve(NGST_GAME, &in, sizeof in);
  EXPECT_EQ(std::memcmp(&FEGameBlock().game, &in, sizeof in), 0);
  EXPECT_EQ(FEMultiState().lobbystate, FEMULTI_OPEN);
  EXPECT_TRUE(called("csopen 8"));
  EXPECT_TRUE(transfers.empty()) << "an exhibition game is not sent back";
}

struct ForgedCase {
  const char* name;
  // Spoils one part of an otherwise valid description, so that a refusal can be traced to that
  // part.
  void (*forge)(ConstructedGame& g);
};

class LobbyForged : public Lobby, public ::testing::WithParamInterface<ForgedCase> {};

TEST_P(LobbyForged, ADescriptionFailingTheChecksLeavesTheLobbyAndIsNotTaken) {
  joined();
  ConstructedGame in = validgame();
  GetParam().forge(in);
  // A marker that validgame does not use. Had the forged block been stored, rules would read
  // 0x12345 instead of 77.
  FEGameBlock().game.rules = 77;
  serve(NGST_GAME, &in, sizeof in);
  frames(2);
  EXPECT_EQ(FEGameBlock().game.rules, 77u) << "the local description is untouched";
  EXPECT_FALSE(called("csopen 8"));
  expectleft("connect 4");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LobbyForged,
    ::testing::Values(ForgedCase{"version", [](ConstructedGame& g) { g.version = 1; }},
                      ForgedCase{"team_out_of_range", [](ConstructedGame& g) { g.homeTeam = 250; }},
                      ForgedCase{"unterminated_name",
                                 [](ConstructedGame& g) { std::memset(g.side[0].name, 'A', sizeof g.side[0].name); }},
                      ForgedCase{"device", [](ConstructedGame& g) { g.devices[1][2] = 9; }},
                      ForgedCase{"highlight_source", [](ConstructedGame& g) { g.source = 2; }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- league games -------------------------------------------------------------------

struct LeagueCase {
  const char* name;
  // Changes the host's description after the local one is set up, so the two differ in exactly
  // this way on top of the differences the test itself makes.
  void (*change)(ConstructedGame& received);
  bool joins;
};

class LobbyLeague : public Lobby, public ::testing::WithParamInterface<LeagueCase> {};

TEST_P(LobbyLeague, AJoinerMergesItsSideOfTheSameLeagueGameOrIsRefused) {
  const LeagueCase& c = GetParam();
  gSettings.current_mode = 3;
  g_dbCaches.header = &header_;
  // The local league's game, as the next-game screen built it: this
  // machine's users on the home side (its team is the home team).
  ConstructedGame& local = FEGameBlock().game;
  local = leaguegame();
  local.users[0][1] = 3;
  local.devices[0][1] = 2;
  // The received block holds 0 here and the local one 42, so even the unchanged case proves that
  // this field does not take part in the comparison. It also shows later whose team block was
  // kept. The rules, 0x1111 here and 0x2222 received, do the same for the opposite direction.
  local.side[0].player[0].number = 42;  // beyond the compared part
  local.rules = 0x1111;
  // Number 6 differs from the host's 13, so the owner fields of the merged block show which
  // machine each slot was given to.
  joined(6);
  ConstructedGame in = leaguegame();
  in.users[0][4] = 9;  // the host's stale choice on this side
  in.owner[0][4] = 13;
  in.users[1][0] = 1;  // the host's own user on its side
  in.owner[1][0] = 13;
  in.rules = 0x2222;
  c.change(in);
  serve(NGST_GAME, &in, sizeof in);
  // The merged description goes back as transfer 15; once it is sent the
  // controller screen opens.
  for (int32_t i = 0; i < 400 && !called("csopen 8") && !called("nextgame"); ++i) frames(1);
  if (!c.joins) {
    EXPECT_TRUE(transfers.empty());
    expectleft("nextgame");
    return;
  }
  EXPECT_TRUE(called("csopen 8"));
  // Must be an ASSERT: the lines below index transfers[0], which does not exist if nothing was
  // sent back.
  ASSERT_EQ(transfers.size(), 1u);
  EXPECT_EQ(transfers[0].type, NGST_MERGED);
  ASSERT_EQ(transfers[0].bytes.size(), sizeof(ConstructedGame));
  ConstructedGame up;
  std::memcpy(&up, transfers[0].bytes.data(), sizeof up);
  EXPECT_EQ(up.users[0][1], 3);
  EXPECT_EQ(up.devices[0][1], 2);
  EXPECT_EQ(up.owner[0][1], 6);
  EXPECT_EQ(up.users[0][4], 0) << "this machine's side holds only its own users";
  EXPECT_EQ(up.owner[0][4], 0);
  EXPECT_EQ(up.users[1][0], 1) << "the other side is the host's";
  EXPECT_EQ(up.owner[1][0], 13);
  EXPECT_EQ(up.side[0].player[0].number, 42) << "the local team block";
  EXPECT_EQ(up.rules, 0x2222u) << "the received rules";
  EXPECT_EQ(std::memcmp(&FEGameBlock().game, &up, sizeof up), 0);
}

// The first two cases join. In the second, the received number 7 differs from the local 42, and
// the merge still has to keep 42. The others change one compared field each, such as day 35001
// against 35000, and must end at the next-game screen.
INSTANTIATE_TEST_SUITE_P(
    Cases, LobbyLeague,
    ::testing::Values(LeagueCase{"same_game", [](ConstructedGame&) {}, true},
                      LeagueCase{"roster_beyond_compared_part",
                                 [](ConstructedGame& g) { g.side[0].player[0].number = 7; }, true},
                      LeagueCase{"other_day", [](ConstructedGame& g) { ++g.day; }, false},
                      LeagueCase{"other_league", [](ConstructedGame& g) { g.leagueIdentity = 1; }, false},
                      LeagueCase{"other_schedule_word", [](ConstructedGame& g) { g.schedKind = 5; }, false},
                      LeagueCase{"other_home_team_name", [](ConstructedGame& g) { g.side[0].name[0] = 'X'; }, false},
                      LeagueCase{"other_away_location", [](ConstructedGame& g) { g.side[1].location[0] = 'Q'; }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- what the server sends later -----------------------------------------------------

TEST_F(Lobby, TheReadyCountIsOneOutsideAndCountsFromTheFinalDescription) {
  EXPECT_EQ(FEMultiReadyCount(), 1) << "outside a lobby";
  // The host's lobby receives the final description whenever a joiner's
  // merge has reached the server.
  openstandin();
  FEMultiSetup(1);
  ASSERT_EQ(FEMultiInLobby(), 1);
  EXPECT_EQ(FEMultiReadyCount(), 0);
  ConstructedGame final = validgame();
  final.rules = 0x4444;
  // Sent without serve(), whose extra frames after the arrival would hide the tick from which the
  // start delay is counted.
  ASSERT_EQ(ZEBCommSend(NGST_MERGED, 13, &final, sizeof final, nullptr, nullptr), COMM_OK);
  // Frame by frame, so that the tick it arrived on is known.
  for (int32_t i = 0; i < 200 && FEGameBlock().game.rules != 0x4444u; ++i) frames(1);
  ASSERT_EQ(FEGameBlock().game.rules, 0x4444u);
  EXPECT_EQ(FEGameBlock().game.localMachine, 13u) << "the receiver is this machine";
  frames(1);
  EXPECT_TRUE(called("refresh"));
  // The clock moves on without frames; the next frame counts what is due.
  guitest::FrontEndDriver::advance(FEMULTI_STARTDELAY - 3);
  // With arrival at tick T and a delay of D, the frame before the jump ran at T+1 and the jump led
  // to T+D-2. This frame runs at T+D-1, where the count must still be 0, and the next one at T+D,
  // where it becomes 1.
  frames(1);
  EXPECT_EQ(FEMultiReadyCount(), 0) << "one tick early";
  frames(1);
  EXPECT_EQ(FEMultiReadyCount(), 1);
  frames(3);
  EXPECT_EQ(FEMultiReadyCount(), 1) << "counted once";
  FEMultiResetReadyCount();
  EXPECT_EQ(FEMultiReadyCount(), 0);
}

TEST_F(Lobby, NamesAreCopiedTerminatedOnAJoinerAndNotOnTheHost) {
  NetPlayerNames names;
  // Fills the names without a single terminator. The lobby has to end each one itself, so name[3]
  // reads as 15 letters and not as a run into the following names.
  std::memset(&names, 'N', sizeof names);
  joined();
  serve(NGST_NAMES, &names, sizeof names);
  EXPECT_EQ(std::string(netplayernames.name[3]), std::string(15, 'N'));
  EXPECT_TRUE(called("redraw"));

  // The host's table is the server's own.
  calls.clear();
  // Clears what the joiner part stored. Otherwise the old letters would still be there and the
  // check that a host copies nothing could not hold.
  std::memset(&netplayernames, 0, sizeof netplayernames);
  FEMultiSetup(1);
  serve(NGST_NAMES, &names, sizeof names);
  EXPECT_EQ(netplayernames.name[3][0], '\0');
  EXPECT_TRUE(called("redraw"));
}

TEST_F(Lobby, TheControllerPartReplacesTheTailOfTheDescriptionWhenItIsValid) {
  joined();
  const ConstructedGame in = validgame();
  serve(NGST_GAME, &in, sizeof in);
  calls.clear();
  ConstructedGame next = in;
  next.users[1][2] = 4;
  next.owner[1][2] = 7;
  // The rules travel in the controller part as well: the whole-block comparison below can succeed
  // only if this change arrived along with the user and the owner.
  next.rules = 0x99;
  const auto* bytes = reinterpret_cast<const uint8_t*>(&next);
  serve(NGST_CONTROLLERS, bytes + NGS_CTRLOFFSET, NGS_CTRLSIZE);
  EXPECT_EQ(std::memcmp(&FEGameBlock().game, &next, sizeof next), 0);
  EXPECT_TRUE(called("refresh"));

  // An owner no machine can have: nothing taken.
  calls.clear();
  ConstructedGame bad = next;
  // Owners are machine numbers, which end at 13, so 300 makes the whole part invalid. The stored
  // owner must stay 0, and no refresh may follow.
  bad.owner[0][0] = 300;
  serve(NGST_CONTROLLERS, reinterpret_cast<const uint8_t*>(&bad) + NGS_CTRLOFFSET, NGS_CTRLSIZE);
  EXPECT_EQ(FEGameBlock().game.owner[0][0], 0);
  EXPECT_FALSE(called("refresh"));
}

struct SizeCase {
  const char* name;
  uint32_t type;
  int32_t size;
  bool accepted;
};

class LobbySizes : public Lobby, public ::testing::WithParamInterface<SizeCase> {};

// Asks the lobby's start callback directly, without a channel or a buffer, as the answer depends
// on type and size.
TEST_P(LobbySizes, TransfersAreAcceptedOnlyAtTheSizeOfTheirType) {
  const SizeCase& c = GetParam();
  EXPECT_EQ(FEMultiOnTransferStart(c.type, nullptr, c.size, 0), c.accepted ? 1 : 0);
}

// The sizes are plain numbers, not sizeof, so a change to the layout of a transferred structure
// shows up here as a failure. Type 0 is refused even at 2724 bytes, the right size for types 8 and
// 15.
INSTANTIATE_TEST_SUITE_P(Cases, LobbySizes,
                         ::testing::Values(SizeCase{"game", 8, 2724, true}, SizeCase{"game_short", 8, 2723, false},
                                           SizeCase{"final", 15, 2724, true}, SizeCase{"final_long", 15, 2725, false},
                                           SizeCase{"controllers", 9, 84, true},
                                           SizeCase{"controllers_short", 9, 83, false},
                                           SizeCase{"controllers_long", 9, 85, false},
                                           SizeCase{"names", 16, 224, true}, SizeCase{"names_short", 16, 223, false},
                                           SizeCase{"create_is_not_sent_to_players", 0, 2724, false},
                                           SizeCase{"unknown", 7, 4, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Lobby, ARefusedTransferStoresNothingAndEndsTheNetworkStep) {
  joined();
  const ConstructedGame in = validgame();
  serve(NGST_GAME, &in, sizeof in);
  calls.clear();
  // One byte more than the controller part, 85 instead of 84. The comparison with the earlier
  // description then shows that none of it was stored.
  uint8_t part[NGS_CTRLSIZE + 1] = {};
  serve(NGST_CONTROLLERS, part, sizeof part);
  EXPECT_EQ(std::memcmp(&FEGameBlock().game, &in, sizeof in), 0);
  EXPECT_TRUE(called("stepdone"));
  EXPECT_FALSE(called("refresh"));
}

TEST_F(Lobby, GamePacketsReachTheControllerScreen) {
  joined();
  gamepacket(13, {});
  gamepacket(14, {});
  frames(3);
  EXPECT_TRUE(called("queuenet"));
  EXPECT_TRUE(called("prompt"));
  gamepacket(5, {4});
  frames(3);
  EXPECT_TRUE(called("csclose 2"));
  EXPECT_EQ(FEMultiState().started, 1);
  // Packet 8: a new state and number, and the description asked for again.
  urgents.clear();
  // The words are state 2 and number 9. No description is served in this test, so the request
  // recorded next comes from this packet alone; urgents was cleared to drop the one sent on
  // joining.
  gamepacket(8, {2, 9});
  frames(3);
  EXPECT_EQ(FEMultiState().ownnumber, 9);
  EXPECT_EQ(urgents, std::vector<uint32_t>{NGSU_REQUEST});
  EXPECT_EQ(FEMultiState().lobbystate, FEMULTI_OPEN);
  // Packet 1: the game is gone.
  gamepacket(1, {});
  frames(2);
  EXPECT_EQ(FEMultiState().lobbystate, FEMULTI_NONE);
  EXPECT_EQ(FEMultiInLobby(), 0);
}

// Packet 8 names this machine's new number: only 1..13 is taken; any other
// leaves the number and asks nothing.
class LobbyNumber : public Lobby, public ::testing::WithParamInterface<std::pair<const char*, uint32_t>> {};

TEST_P(LobbyNumber, APacketEightNumberOutsideOneToThirteenIsIgnored) {
  joined(5);
  urgents.clear();
  gamepacket(8, {2, GetParam().second});
  frames(3);
  EXPECT_EQ(FEMultiState().ownnumber, 5);
  EXPECT_TRUE(urgents.empty());
}

// Zero and fourteen are the nearest values on either side of the range. 0xFFFFFFFF becomes -1 when
// read as a signed number, so a check of the upper limit alone would let it through.
INSTANTIATE_TEST_SUITE_P(Cases, LobbyNumber,
                         ::testing::Values(std::pair<const char*, uint32_t>{"zero", 0},
                                           std::pair<const char*, uint32_t>{"fourteen", 14},
                                           std::pair<const char*, uint32_t>{"huge", 0xFFFFFFFFu}),
                         [](const auto& info) { return std::string(info.param.first); });

TEST_F(Lobby, ChatLinesReachTheChatBoxFromTheMainThread) {
  joined();
  GUIObject* box = GUIAllocObjects("test chat", 1);
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(ChatBoxCreate(box, 40, 300, 560, 140), 0);
  // The text starts at byte 2. The 11 characters are copied without their terminator, and the
  // zeros of the initialiser behind them end the string.
  uint8_t line[NGS_CHATSIZE] = {0, 13};
  std::memcpy(line + 2, "host: hello", 11);
  ASSERT_EQ(ZEBCommSendUrgent(NGSU_CHAT, 13, line, sizeof line), 0);
  frames(2);
  EXPECT_EQ(ChatBoxNewest(), 0);
  EXPECT_STREQ(ChatBoxHistoryLine(0), "host: hello");
  // Other urgent packets are not chat.
  ASSERT_EQ(ZEBCommSendUrgent(NGSU_READY, 13, line, sizeof line), 0);
  frames(2);
  // The index of the newest line must still be 0. The second packet carried the same bytes, so its
  // type alone keeps it out of the chat box.
  EXPECT_EQ(ChatBoxNewest(), 0);
  // The chat box was created on this object, so it is reset before the object is freed.
  ChatBoxReset();
  GUIFreeObjects(box, 1);
}

struct LostCase {
  const char* name;
  bool csopen;
  bool started;
  const char* expected;  // the call, or "" for the lost-link flag alone
};

class LobbyLost : public Lobby, public ::testing::WithParamInterface<LostCase> {};

TEST_P(LobbyLost, ALostConnectionActsOnWhereTheLobbyIs) {
  const LostCase& c = GetParam();
  joined();
  // Brings the lobby to the wanted stage by the same messages a server sends: the description
  // opens the controller screen, and packet 5 then starts the match.
  if (c.csopen) {
    const ConstructedGame in = validgame();
    serve(NGST_GAME, &in, sizeof in);
  }
  if (c.started) {
    gamepacket(5, {4});
    frames(3);
  }
  // Drops the calls recorded while the stage was set up. The match case requires an empty list
  // afterwards, and a leftover "csopen 8" would break it.
  calls.clear();
  NetConnection conn{};
  EXPECT_EQ(NQCallClose(&conn), 1);
  EXPECT_EQ(NQCallClose(&conn), 0) << "the callback removed itself";
  // The reaction to the closed connection may come from a task on a later frame, so a few frames
  // pass before the calls are checked.
  for (int32_t i = 0; i < 4; ++i) frames(1);
  if (std::string(c.expected).empty()) {
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(PAUSELostLink(), 1);
  } else {
    EXPECT_EQ(PAUSELostLink(), 0);
    EXPECT_TRUE(called(c.expected)) << c.expected;
  }
}

// Before the description arrives the lobby goes back to the connect screen, and on the controller
// screen it ends the network step. Once the match has started it calls no screen and raises the
// lost-link flag instead.
INSTANTIATE_TEST_SUITE_P(Cases, LobbyLost,
                         ::testing::Values(LostCase{"before_the_game", false, false, "connect 4"},
                                           LostCase{"controller_screen", true, false, "stepdone"},
                                           LostCase{"match", true, true, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
