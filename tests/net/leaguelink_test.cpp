// The league client's channel-0 driver against the commissioner's rows in
// one process: on the in-memory host channel 0 is the loopback, so the
// client plays on channel 5, wired to the commissioner's row 1 (what it
// sends arrives there as from a client's channel 0). The ticks are
// stepped; nothing waits on real time.
//
// One process holds one loaded league at a time: the test loads the
// commissioner's league before the commissioner's row works and the
// client's league before the client stores what arrived.
#include "net/leaguelink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cmn/skwosh.h"
#include "league/leaguefixture.h"
#include "league/leagueteams.h"
#include "league/season.h"
#include "net/channel.h"
#include "net/channel_fixture.h"
#include "net/commish.h"
#include "net/leagueclient.h"
#include "shell/dbcheck.h"
#include "shell/leaguecache.h"

namespace {

struct Seen {
  int32_t openlink = 0;
  int32_t teamlist = 0;
  int32_t left = -1;  // the leave hook's argument, -1 not called
  std::vector<int32_t> messages;
  std::vector<int32_t> asked;
  std::vector<std::string> chat;
  int32_t reconnects = 0;
  int32_t reconnectresult = 0;
  int32_t commishleft = 0;
};
Seen seen;
constexpr int32_t kClient = 5;  // the client's channel in these tests

void hookOpenLink() { ++seen.openlink; }
void hookTeamList() { ++seen.teamlist; }
void hookLeave(int32_t lost) { seen.left = lost; }
void hookMessage(int32_t text, const char*, const char*) { seen.messages.push_back(text); }
void hookAsk(int32_t slot) { seen.asked.push_back(slot); }
void hookChat(const char* line) { seen.chat.emplace_back(line); }
int32_t hookReconnect() {
  ++seen.reconnects;
  return seen.reconnectresult;
}
void hookCommishLeave() { ++seen.commishleft; }

class LeagueLink : public channeltest::ChannelFixture {
 public:
  void SetUp() override {
    ChannelFixture::SetUp();
    seen = Seen{};
    CommishResetState();
    NLLinkResetState();
    NLResetState();
    NLLinkHooks h;
    h.openlink = hookOpenLink;
    h.teamlist = hookTeamList;
    h.leave = hookLeave;
    h.message = hookMessage;
    h.askpassword = hookAsk;
    h.chatline = hookChat;
    NLSetLinkHooks(&h);
    CommishTargets t;
    t.reconnect = hookReconnect;
    t.leave = hookCommishLeave;
    CommishSetTargets(&t);
    ASSERT_TRUE(files.createSeason());
    header().team[0].flags = kLTHuman;
    std::strcpy(header().team[0].owner, "Ann");
    header().team[1].flags = kLTHuman;
    std::strcpy(header().team[1].owner, "Bob");
    std::strcpy(header().team[1].password, "Bob2pass");
    ASSERT_EQ(DB_saveLeague(), DB_OK);
    commish = files.number;
    loaded = commish;
  }
  void TearDown() override {
    NLLinkResetState();
    NLSetLinkHooks(nullptr);
    NLSetLinkChannel(0);
    CommishSetTargets(nullptr);
    CommishResetState();
    ChannelFixture::TearDown();
  }

  // The host's layer on 'bit' with channel 0 (the client) wired to row 1
  // (the commissioner's side of that client).
  void connect(int32_t bit = COMM_IPX) {
    channeltest::protocolbit = bit;
    ASSERT_EQ(ZEBCommOpen(1, nullptr), 0);
    ZEBCommAttach(&conns[kClient]);
    join(kClient, 1);
    NLSetLinkChannel(kClient);
    CommishSetupRows();
    ASSERT_EQ(CommishOnConnect(&conns[1]), 1);
  }

  static db::LeagueHeader& header() { return *LHLoaded(); }

  void use(int number) {
    if (number < 0 || number == loaded) return;
    ASSERT_EQ(DB_saveLeague(), DB_OK);
    DB_freeLeague();
    SNReset();
    ASSERT_EQ(DB_setCurrentFile(nullptr, number), DB_OK);
    ASSERT_EQ(DB_loadLeague(), DB_OK);
    loaded = number;
  }

  // One frame: the layer, the commissioner's row (with its league, when
  // its state moved since it last ran: the row's task only acts on a new
  // state or substate), the client's driver (with its league when a
  // transfer waits for it).
  void frame() {
    tick(1);
    const CommishConn& r = CommishRow(1);
    if (r.state > COMMISH_WAITING && (r.state != ranstate || r.substate != ransub)) {
      use(commish);
      CommishConnTask(1);
      ranstate = r.state;
      ransub = r.substate;
    }
    if (NLLinkState().arrived > 0 && client >= 0) use(client);
    NLLinkPoll();
    // The join menu's league file becomes the current league.
    if (DB_currentFile() != loaded) {
      loaded = DB_currentFile();
      client = loaded;
    }
  }
  // Runs until the driver waits for nothing and nothing is queued (or the
  // frame budget is spent).
  void settle(int frames = 6000) {
    for (int i = 0; i < frames; ++i) {
      frame();
      const NLLinkInfo s = NLLinkState();
      if (!s.active || (s.wait == NLWait::None && s.queued == 0 && !s.broadcast &&
                        CommishRow(1).state <= COMMISH_WAITING))
        return;
    }
  }

  // Join and link: the client holds the league and its settings.
  void joinAndLink() {
    connect();
    NLStartJoin();
    settle();
    ASSERT_EQ(seen.openlink, 1);
    ASSERT_GE(client, 2);
    NLStartLink();
    settle();
    ASSERT_EQ(NLLinkState().wait, NLWait::None);
    ASSERT_EQ(NLState().havecopy, 1);
    use(client);
  }

  leaguetest::LeagueFiles files;
  int commish = -1;
  int client = -1;
  int loaded = -1;
  int32_t ranstate = -1;
  int32_t ransub = -1;
};

bool hasBytes(const std::vector<uint8_t>& hay, const char* text) {
  return std::string(hay.begin(), hay.end()).find(text) != std::string::npos;
}

std::vector<uint8_t> chunk(uint32_t type) {
  uint32_t size = 0, count = 0;
  void* data = DB_readChunk(type, &size, &count);
  std::vector<uint8_t> out;
  if (data != nullptr) out.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  DB_freeBlock(&data);
  return out;
}

// ---- the join menu's request --------------------------------------------------------

std::vector<int32_t> requestTicks;
int32_t recordRequest(uint32_t, uint8_t* buffer, int32_t size, int32_t) {
  if (size == 1 && buffer[0] == '#') requestTicks.push_back(getticks());
  ZEBCommFreeBuffer(buffer);
  return 1;
}

// '#' goes at once and again every 500 ticks while nothing arrives; once a
// transfer starts to arrive the requests stop.
TEST_F(LeagueLink, JoinRepeatsItsRequestUntilTheFileStarts) {
  connect();
  requestTicks.clear();
  ZEBCommSetRecv(1, recordRequest, nullptr, nullptr);  // a silent commissioner
  NLStartJoin();
  const int32_t t0 = getticks();
  for (int i = 0; i < 1200; ++i) frame();
  ASSERT_EQ(requestTicks.size(), 3u);
  EXPECT_LE(requestTicks[0] - t0, 2);
  // The first request goes from the menu's start, the others from its
  // frames: one tick of difference in when they reach the wire.
  EXPECT_GE(requestTicks[1] - requestTicks[0], NL_REQUESTTICKS);
  EXPECT_LE(requestTicks[1] - requestTicks[0], NL_REQUESTTICKS + 1);
  EXPECT_EQ(requestTicks[2] - requestTicks[1], NL_REQUESTTICKS);

  // The commissioner starts sending (a long transfer): no further request.
  static std::vector<uint8_t> big(5000, 7);
  ASSERT_EQ(ZEBCommSend(0, 1, big.data(), static_cast<int32_t>(big.size()), nullptr, nullptr), COMM_OK);
  for (int i = 0; i < 1500; ++i) frame();
  EXPECT_EQ(requestTicks.size(), 3u);
  // What arrived is no league file: the join fails with 944 and the
  // network is closed; no league was created.
  EXPECT_EQ(seen.left, 1);
  EXPECT_EQ(seen.messages, std::vector<int32_t>{NL_TEXT_LOST});
  EXPECT_EQ(client, -1);
  EXPECT_EQ(ZEBCommIsOpen(), 0);
}

// The whole join: the league file arrives, becomes a new league here with
// the local flag clear and no password, the link menu takes the settings
// and the schedule.
TEST_F(LeagueLink, JoinStoresTheLeagueAndTheLinkTakesTheSettings) {
  const uint32_t seed = header().seed;
  const std::vector<uint8_t> schedule = chunk(db::kChunkSeasonSchedule);
  joinAndLink();
  EXPECT_EQ(NLLinkState().requests, 1);
  EXPECT_NE(client, commish);
  EXPECT_EQ(DB_currentFile(), client);
  EXPECT_EQ(header().seed, seed);
  EXPECT_FALSE(LHHeldHere(header()));
  EXPECT_EQ(header().team[1].password[0], 1) << "the marker, not the password";
  EXPECT_EQ(std::string(header().team[1].owner), "Bob");
  EXPECT_FALSE(hasBytes(dbtest::readFile(files.dir.file(client)), "Bob2pass"));
  EXPECT_EQ(NLState().copy.seed, seed);
  EXPECT_GE(seen.teamlist, 1);
  EXPECT_TRUE(seen.messages.empty());
  ASSERT_EQ(DB_saveLeague(), DB_OK);
  EXPECT_EQ(chunk(db::kChunkSeasonSchedule), schedule);
}

// ---- check-out -------------------------------------------------------------------

struct PasswordCase {
  const char* name;
  const char* typed;
  bool accepted;
};

class LeagueLinkPassword : public LeagueLink, public ::testing::WithParamInterface<PasswordCase> {};

// A protected team asks for the password before anything is sent; the
// typed password answers the commissioner's challenge and is wiped.
TEST_P(LeagueLinkPassword, ProtectedTeamIsCheckedOutWithTheTypedPassword) {
  const PasswordCase& c = GetParam();
  joinAndLink();
  NLChooseTeam(1);
  EXPECT_EQ(seen.asked, std::vector<int32_t>{1});
  EXPECT_EQ(NLLinkState().queued, 0) << "nothing sent without a password";

  NLSetTypedPassword(1, c.typed);
  EXPECT_EQ(NLTypedPasswordWiped(), c.typed[0] == '\0' ? 1 : 0);
  NLChooseTeam(1);
  settle();
  use(client);
  EXPECT_EQ(NLTypedPasswordWiped(), 1);
  EXPECT_EQ(LTCheckedOut(header().team[1]), c.accepted) << "client's league";
  if (c.accepted) {
    EXPECT_EQ(header().userSlot, 1);
    EXPECT_EQ(header().team[1].gameState, 1);
    EXPECT_TRUE(std::find(seen.messages.begin(), seen.messages.end(), NL_TEXT_PASSWORDWRONG) == seen.messages.end());
  } else {
    EXPECT_EQ(seen.messages, std::vector<int32_t>{NL_TEXT_PASSWORDWRONG});
  }
  use(commish);
  EXPECT_EQ(LTCheckedOut(header().team[1]), c.accepted) << "commissioner's league";
}

INSTANTIATE_TEST_SUITE_P(Table, LeagueLinkPassword,
                         ::testing::Values(PasswordCase{"right", "Bob2pass", true},
                                           PasswordCase{"otherCase", "bob2pass", false},
                                           PasswordCase{"short", "Bob2pas", false},
                                           PasswordCase{"empty", "", false}),
                         [](const ::testing::TestParamInfo<PasswordCase>& info) {
                           return std::string(info.param.name);
                         });

// The commissioner's '*' after a change makes the client ask for the
// settings again (after the countdown), which brings the change.
TEST_F(LeagueLink, BroadcastRefreshesTheSettings) {
  joinAndLink();
  NLChooseTeam(0);
  // The change the refresh must bring: a new owner on the commissioner.
  for (int i = 0; i < 4000 && NLLinkState().wait != NLWait::None; ++i) frame();
  use(commish);
  std::strcpy(header().team[0].owner, "Zed");
  ASSERT_EQ(DB_saveLeague(), DB_OK);
  for (int i = 0; i < 50; ++i) frame();
  settle();
  use(client);
  EXPECT_EQ(std::string(header().team[0].owner), "Zed");
  EXPECT_TRUE(LTCheckedOut(header().team[0]));
  EXPECT_TRUE(LTCheckedOut(NLState().copy.team[0]));
}

// ---- urgent packets ----------------------------------------------------------------

struct UrgentCase {
  const char* name;
  int32_t channel;  // -1: the commissioner's channel
  uint32_t type;
  std::vector<uint8_t> payload;
  bool broadcast;
  bool download;
};

class LeagueLinkUrgent : public LeagueLink, public ::testing::WithParamInterface<UrgentCase> {};

TEST_P(LeagueLinkUrgent, OnlyTheCommissionersChangeAndDownloadAct) {
  const UrgentCase& c = GetParam();
  joinAndLink();
  NLUrgent(c.type, c.payload.empty() ? nullptr : c.payload.data(), static_cast<int32_t>(c.payload.size()),
           c.channel < 0 ? kClient : c.channel);
  NLLinkPoll();
  const NLLinkInfo s = NLLinkState();
  EXPECT_EQ(s.broadcast != 0, c.broadcast);
  EXPECT_EQ(s.wait == NLWait::League, c.download);
  if (c.download) {
    EXPECT_EQ(s.fromlink, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, LeagueLinkUrgent,
    ::testing::Values(UrgentCase{"changed", -1, 0, {'*'}, true, false},
                      UrgentCase{"changedOnChannelZero", 0, 0, {'*'}, false, false},
                      UrgentCase{"typeZeroOtherByte", -1, 0, {'#'}, false, false},
                      UrgentCase{"typeZeroLonger", -1, 0, {'*', '*'}, false, false},
                      UrgentCase{"otherType", -1, 5, {'*'}, false, false},
                      UrgentCase{"download", -1, 1, {}, false, true},
                      UrgentCase{"downloadOnAnotherChannel", 13, 1, {}, false, false},
                      UrgentCase{"downloadWithPayload", -1, 1, {'*'}, false, false}),
    [](const ::testing::TestParamInfo<UrgentCase>& info) { return std::string(info.param.name); });

// Chat text is cut at the packet's end and terminated; a line of another
// size is dropped.
TEST_F(LeagueLink, ChatLinesAreTerminated) {
  joinAndLink();
  std::vector<uint8_t> line(COMM_URGENTMAX, 'x');
  line[0] = 0;
  line[1] = 2;
  NLUrgent(NLP_URGENT_CHAT, line.data(), COMM_URGENTMAX, kClient);
  NLUrgent(NLP_URGENT_CHAT, line.data(), 20, kClient);
  NLUrgent(NLP_URGENT_CHAT, line.data(), COMM_URGENTMAX, 3);
  NLLinkPoll();
  ASSERT_EQ(seen.chat.size(), 1u);
  EXPECT_EQ(seen.chat[0], std::string(COMM_URGENTMAX - 2, 'x'));
}

// Urgent 1 through the layer: the league is downloaded again over the
// current league, then the settings follow.
TEST_F(LeagueLink, DownloadAgainOverwritesTheCurrentLeague) {
  joinAndLink();
  const int before = client;
  std::strcpy(header().team[2].owner, "Local");
  ASSERT_EQ(DB_saveLeague(), DB_OK);
  ASSERT_EQ(ZEBCommSendUrgent(NLP_URGENT_DOWNLOAD, 1, nullptr, 0), COMM_OK);
  settle();
  use(client);
  EXPECT_EQ(client, before) << "no new league";
  EXPECT_EQ(DB_currentFile(), before);
  EXPECT_STRNE(header().team[2].owner, "Local");
  EXPECT_EQ(NLLinkState().wait, NLWait::None);
  EXPECT_TRUE(seen.messages.empty());
}

// ---- upload and synchronisation ---------------------------------------------------

// Check out, play here, upload on the next settings refresh, synchronise:
// afterwards the client's game records, statistics and rosters equal the
// commissioner's, and the client left for the next-game screen.
// Stores a 3:2 result of the slot's first unplayed game in the current
// (client's) league, as the game's end does, and marks the slot's game
// played. The game's index, -1 when there is none.
int playHere(int slot, db::SGD* game) {
  db::LeagueHeader& h = *LHLoaded();
  const auto schedule = LHSeasonSchedule(h);
  int index = -1;
  for (size_t i = 0; i < schedule.size() && index < 0; ++i)
    if (SGReal(schedule[i]) && SGUnplayed(schedule[i]) && (schedule[i].home == slot || schedule[i].away == slot))
      index = static_cast<int>(i);
  if (index < 0) return -1;
  *game = db::SGD{};
  game->present = 1;
  game->homeTeam = LHSlotTeam(h, schedule[static_cast<size_t>(index)].home);
  game->awayTeam = LHSlotTeam(h, schedule[static_cast<size_t>(index)].away);
  game->day = schedule[static_cast<size_t>(index)].day;
  game->summary[0].goals = 3;
  game->summary[1].goals = 2;
  for (auto& side : game->playerNumber)
    for (int16_t& n : side) n = -1;
  if (DB_writeGameRecord(0, game, static_cast<uint32_t>(index)) != DB_OK || SNProcessResults() != DB_OK) return -1;
  h.team[slot].gameState = 2;
  return DB_saveLeague() == DB_OK ? index : -1;
}

TEST_F(LeagueLink, PlayedGameIsUploadedAndTheClientSynchronises) {
  joinAndLink();
  const int opponent = NLScheduleOpponent(0);
  ASSERT_GE(opponent, 2);
  NLChooseTeam(0);
  settle();
  use(client);
  ASSERT_TRUE(LTCheckedOut(header().team[0]));
  EXPECT_TRUE(LTCheckedOut(header().team[opponent])) << "computer opponent checked out too";

  // The game, played here.
  db::SGD game{};
  const int index = playHere(0, &game);
  ASSERT_GE(index, 0);

  AcceptBroadcast();
  settle();
  use(client);
  EXPECT_EQ(header().team[0].flags, kLTHuman) << "checked in here";
  EXPECT_EQ(header().team[0].gameState, 0);
  use(commish);
  ASSERT_EQ(SNGameProcessed(index, 0, header().processed), 1);
  db::SGD stored{};
  ASSERT_NE(DB_readRecord(db::kChunkSeasonGames, static_cast<uint32_t>(index), &stored), nullptr);
  EXPECT_EQ(std::memcmp(&stored, &game, sizeof stored), 0);
  EXPECT_FALSE(LTCheckedOut(header().team[0]));
  // The commissioner moves on (computer games up to the next day), so the
  // client lacks records before it synchronises.
  ASSERT_EQ(DB_saveLeague(), DB_OK);
  const auto games16 = chunk(db::kChunkSeasonGames);
  const auto stats8 = chunk(db::kChunkSeasonStats);
  const auto teams7 = chunk(db::kChunkTeamRecords);

  use(client);
  NLDisconnect();
  settle(20000);
  use(client);
  EXPECT_EQ(seen.left, 0);
  EXPECT_TRUE(seen.messages.empty());
  EXPECT_EQ(NLLinkState().active, 0);
  EXPECT_EQ(ZEBCommIsOpen(), 0) << "the network is closed";
  ASSERT_EQ(DB_currentFile(), client);
  EXPECT_EQ(chunk(db::kChunkSeasonGames), games16);
  EXPECT_EQ(chunk(db::kChunkSeasonStats), stats8);
  EXPECT_EQ(chunk(db::kChunkTeamRecords), teams7);
  EXPECT_EQ(seen.reconnects, 0) << "IPX keeps its line";
}

// A protected team checked out on one visit and played before the next:
// on the new connection the commissioner takes its upload only after the
// password is proved again. With the password typed the client proves it
// first and then uploads; without one it asks for it (at each settings
// refresh while the game waits) and sends nothing; a wrong one shows 966,
// uploads nothing and asks for the password again.
struct RevisitCase {
  const char* name;
  const char* typed;  // nullptr: none typed
  bool uploaded;
  bool asked;  // the user was asked for the password of slot 1
  std::vector<int32_t> messages;
};

class LeagueLinkRevisit : public LeagueLink, public ::testing::WithParamInterface<RevisitCase> {};

TEST_P(LeagueLinkRevisit, ProtectedTeamProvesItsPasswordBeforeUploadingOnANewConnection) {
  const RevisitCase& c = GetParam();
  joinAndLink();
  NLSetTypedPassword(1, "Bob2pass");
  NLChooseTeam(1);
  settle();
  use(client);
  ASSERT_TRUE(LTCheckedOut(header().team[1]));
  db::SGD game{};
  const int index = playHere(1, &game);
  ASSERT_GE(index, 0);

  // The next visit: a new connection, a new row on the commissioner.
  NLLinkResetState();
  ASSERT_EQ(CommishOnConnect(&conns[1]), 1);
  ranstate = ransub = -1;
  seen.asked.clear();
  seen.messages.clear();
  NLStartLink();
  if (c.typed != nullptr) NLSetTypedPassword(1, c.typed);
  settle();
  EXPECT_EQ(NLLinkState().wait, NLWait::None) << "no answer awaited that never comes";
  EXPECT_EQ(!seen.asked.empty(), c.asked);
  EXPECT_EQ(std::count(seen.asked.begin(), seen.asked.end(), 1), static_cast<long>(seen.asked.size()));
  EXPECT_EQ(seen.messages, c.messages) << "no refusal shown for the user's own team";
  use(client);
  EXPECT_EQ(header().team[1].gameState, c.uploaded ? 0 : 2);
  EXPECT_EQ(LTCheckedOut(header().team[1]), !c.uploaded);
  use(commish);
  EXPECT_EQ(SNGameProcessed(index, 0, header().processed), c.uploaded ? 1 : 0);
  EXPECT_EQ(LTCheckedOut(header().team[1]), !c.uploaded);
  if (c.uploaded) {
    db::SGD stored{};
    ASSERT_NE(DB_readRecord(db::kChunkSeasonGames, static_cast<uint32_t>(index), &stored), nullptr);
    EXPECT_EQ(std::memcmp(&stored, &game, sizeof stored), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, LeagueLinkRevisit,
    ::testing::Values(RevisitCase{"typed", "Bob2pass", true, false, {}},
                      RevisitCase{"notTyped", nullptr, false, true, {}},
                      RevisitCase{"wrong", "bob2pass", false, true, {NL_TEXT_PASSWORDWRONG}}),
    [](const ::testing::TestParamInfo<RevisitCase>& info) { return std::string(info.param.name); });

// ---- leaving ----------------------------------------------------------------------

// The commissioner holds another league (other seed): the client leaves
// without the failure message.
TEST_F(LeagueLink, OtherLeagueOnTheCommissionerLeavesQuietly) {
  joinAndLink();
  use(commish);
  header().seed ^= 0x55;
  ASSERT_EQ(DB_saveLeague(), DB_OK);
  use(client);
  const auto before = dbtest::readFile(files.dir.file(client));
  AcceptBroadcast();
  settle();
  EXPECT_EQ(seen.left, 0);
  EXPECT_TRUE(seen.messages.empty());
  EXPECT_EQ(ZEBCommIsOpen(), 0);
  ASSERT_EQ(DB_saveLeague(), DB_OK);
  EXPECT_EQ(dbtest::readFile(files.dir.file(client)), before) << "nothing taken from the other league";
}

// A lost connection: 944, the network closed, the typed password wiped.
TEST_F(LeagueLink, LostConnectionShowsTheMessageAndLeaves) {
  joinAndLink();
  NLSetTypedPassword(1, "Bob2pass");
  EXPECT_EQ(NLConnectionLost(&conns[0]), 1);
  NLLinkPoll();
  EXPECT_EQ(seen.left, 1);
  EXPECT_EQ(seen.messages, std::vector<int32_t>{NL_TEXT_LOST});
  EXPECT_EQ(NLTypedPasswordWiped(), 1);
  EXPECT_EQ(ZEBCommIsOpen(), 0);
  EXPECT_EQ(NLLinkState().active, 0);
}

// Joins, links and disconnects; once the synchronisation reaches the point
// 'when' names, the line closes (the close callback runs before the next
// poll, which then runs). False when that point never came.
bool closeDuringSync(LeagueLink& t, bool (*when)(const NLLinkInfo&)) {
  t.joinAndLink();
  NLDisconnect();
  for (int i = 0; i < 20000 && NLLinkState().active != 0; ++i) {
    t.frame();
    if (when(NLLinkState())) {
      EXPECT_EQ(NLConnectionLost(&t.conns[0]), 1);
      NLLinkPoll();
      return true;
    }
  }
  return false;
}

// The commissioner closes the line as the acknowledgement of the last block
// arrives; when the close is seen here before the send is reported done,
// the client still leaves as after a synchronisation, without the failure
// message. A close before the last block is stored stays a failure.
TEST_F(LeagueLink, TheCommissionersCloseAfterTheLastBlockEndsTheSynchronisation) {
  ASSERT_TRUE(closeDuringSync(*this, [](const NLLinkInfo& s) {
    return s.active != 0 && s.wait == NLWait::None && s.synced == 9;
  }));
  EXPECT_EQ(seen.left, 0);
  EXPECT_TRUE(seen.messages.empty());
  EXPECT_EQ(NLLinkState().active, 0);
  EXPECT_EQ(ZEBCommIsOpen(), 0);
}

TEST_F(LeagueLink, ACloseBeforeTheLastBlockIsAFailure) {
  ASSERT_TRUE(closeDuringSync(*this, [](const NLLinkInfo& s) { return s.synced >= 3; }));
  EXPECT_EQ(seen.left, 1);
  EXPECT_EQ(seen.messages, std::vector<int32_t>{NL_TEXT_LOST});
}

// ---- the commissioner after a point-to-point client --------------------------------

struct ReconnectCase {
  const char* name;
  int32_t bit;
  int32_t result;  // of reopening the line
  int32_t reconnects;
  int32_t left;
};

class CommishLine : public LeagueLink, public ::testing::WithParamInterface<ReconnectCase> {};

// After a client's synchronisation a point-to-point line is opened again
// for the next caller; when that fails the commissioner screen is left. An
// IPX host keeps serving.
TEST_P(CommishLine, AfterTheClientLeaves) {
  const ReconnectCase& c = GetParam();
  seen.reconnectresult = c.result;
  connect(c.bit);
  NLStartJoin();
  settle();
  ASSERT_EQ(seen.openlink, 1);
  NLStartLink();
  settle();
  NLDisconnect();
  settle(40000);
  EXPECT_EQ(seen.left, 0);
  EXPECT_EQ(seen.reconnects, c.reconnects);
  EXPECT_EQ(seen.commishleft, c.left);
}

INSTANTIATE_TEST_SUITE_P(Table, CommishLine,
                         ::testing::Values(ReconnectCase{"ipx", COMM_IPX, 0, 0, 0},
                                           ReconnectCase{"tcpReopened", COMM_TCP, 0, 1, 0},
                                           ReconnectCase{"tcpFailed", COMM_TCP, 1, 1, 1}),
                         [](const ::testing::TestParamInfo<ReconnectCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
