// The league commissioner's rows over the channel layer: commissioner rows 1
// and 2 are wired to channels 5 and 6 of the same in-memory host, on which
// the test plays two league clients (recording what arrives, sending
// commands). The league is a generated 26-club season.
#include "net/commish.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "league/leaguefixture.h"
#include "league/leaguerecords.h"
#include "league/leagueteams.h"
#include "league/season.h"
#include "net/channel.h"
#include "net/channel_fixture.h"
#include "net/leagueclient.h"
#include "shell/dbcheck.h"
#include "shell/leaguecache.h"
#include "cmn/skwosh.h"

namespace {

struct Got {
  uint32_t type;
  std::vector<uint8_t> bytes;
};

constexpr int32_t kClientOf[3] = {0, 5, 6};  // row -> the test client's channel
std::vector<Got> got[COMM_CHANNELS];
std::vector<Got> urgents[COMM_CHANNELS];

int32_t clientDone(uint32_t type, uint8_t* buffer, int32_t size, int32_t channel) {
  got[channel].push_back(Got{type, std::vector<uint8_t>(buffer, buffer + std::max(size, 0))});
  ZEBCommFreeBuffer(buffer);
  return 1;
}
int32_t clientStart(uint32_t, uint8_t*, int32_t, int32_t) { return 1; }
void clientFail(uint32_t, int32_t) {}
void clientUrgent(uint32_t type, const uint8_t* data, int32_t length, int32_t channel) {
  urgents[channel].push_back(Got{type, std::vector<uint8_t>(data, data + length)});
}

class Commish : public channeltest::ChannelFixture {
 public:
  void SetUp() override {
    ChannelFixture::SetUp();
    for (auto& g : got) g.clear();
    for (auto& u : urgents) u.clear();
    CommishResetState();
    ASSERT_TRUE(makeLeague());
    header().team[0].flags = kLTHuman;
    std::strcpy(header().team[0].owner, "Ann");
    header().team[1].flags = kLTHuman;
    std::strcpy(header().team[1].owner, "Bob");
    std::strcpy(header().team[1].password, "Bob2pass");
    open_host(COMM_IPX, {5, 6});
    join(1, 5);
    join(2, 6);
    CommishSetupRows();
    for (int32_t row : {1, 2}) {
      ASSERT_EQ(CommishOnConnect(&conns[row]), 1);
      ZEBCommSetRecv(kClientOf[row], clientDone, clientStart, clientFail);
      ZEBCommSetPacketRecv(kClientOf[row], clientUrgent, nullptr);
    }
  }
  void TearDown() override {
    CommishResetState();
    ChannelFixture::TearDown();
  }

  static db::LeagueHeader& header() { return *LHLoaded(); }
  // The league the commissioner holds: a season unless a test asks otherwise.
  virtual bool makeLeague() { return files.createSeason(); }

  // The client of a row sends a transfer (the bytes stay alive until the end).
  void send(int32_t row, std::vector<uint8_t> bytes, uint32_t type = 0) {
    keep.push_back(std::move(bytes));
    const std::vector<uint8_t>& b = keep.back();
    ASSERT_EQ(ZEBCommSend(type, kClientOf[row], b.empty() ? nullptr : b.data(), static_cast<int32_t>(b.size()),
                          nullptr, nullptr),
              COMM_OK);
  }
  // Runs the layer and the rows' tasks until nothing moves for a while.
  void run(int frames = 200) {
    for (int i = 0; i < frames; ++i) {
      tick(1);
      CommishConnTask(1);
      CommishConnTask(2);
    }
  }
  // Sends and waits for the row to be Waiting again.
  std::vector<Got> exchange(int32_t row, std::vector<uint8_t> bytes, uint32_t type = 0, int frames = 200) {
    const size_t before = got[kClientOf[row]].size();
    send(row, std::move(bytes), type);
    run(frames);
    return std::vector<Got>(got[kClientOf[row]].begin() + static_cast<std::ptrdiff_t>(before),
                            got[kClientOf[row]].end());
  }

  // The index of the slot's next unplayed game of the season schedule.
  static int nextGameIndex(int slot) {
    const auto s = LHCurrentSchedule(header());
    for (size_t i = 0; i < s.size(); ++i)
      if (SGReal(s[i]) && SGUnplayed(s[i]) && (s[i].home == slot || s[i].away == slot)) return static_cast<int>(i);
    return -1;
  }
  static std::vector<uint8_t> resultFor(int slot, int index) {
    const db::SchedGame g = LHCurrentSchedule(header())[static_cast<size_t>(index)];
    NLPResult r{};
    r.index = index;
    r.slot = slot;
    r.opponent = g.home == slot ? g.away : g.home;
    r.game.present = 1;
    r.game.homeTeam = LHSlotTeam(header(), g.home);
    r.game.awayTeam = LHSlotTeam(header(), g.away);
    r.game.day = g.day;
    r.game.summary[0].goals = 4;
    r.game.summary[1].goals = 1;
    for (auto& side : r.game.playerNumber)
      for (int16_t& n : side) n = -1;
    std::vector<uint8_t> out(sizeof r);
    std::memcpy(out.data(), &r, sizeof r);
    return out;
  }

  leaguetest::LeagueFiles files;
  std::deque<std::vector<uint8_t>> keep;
};

bool hasBytes(const std::vector<uint8_t>& hay, const char* text) {
  return std::string(hay.begin(), hay.end()).find(text) != std::string::npos;
}

TEST_F(Commish, SettingsAndScheduleWithoutPasswords) {
  auto answers = exchange(1, {'$'});
  ASSERT_EQ(answers.size(), 1u);
  ASSERT_EQ(answers[0].bytes.size(), sizeof(db::LeagueHeader));
  db::LeagueHeader sent;
  std::memcpy(&sent, answers[0].bytes.data(), sizeof sent);
  EXPECT_EQ(sent.seed, header().seed);
  EXPECT_EQ(sent.team[1].password[0], 1);
  EXPECT_EQ(sent.team[1].password[1], 0);
  EXPECT_EQ(sent.team[0].password[0], 0);
  EXPECT_FALSE(hasBytes(answers[0].bytes, "Bob2pass"));
  answers = exchange(1, {});
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].bytes.size(), static_cast<size_t>(header().games) * 8);
  EXPECT_EQ(CommishRow(1).state, COMMISH_WAITING);
}

TEST_F(Commish, LeagueFileIsPackedAndHoldsNoPassword) {
  const auto answers = exchange(1, {'#'}, 0, 4000);
  ASSERT_EQ(answers.size(), 1u);
  std::vector<uint8_t> file;
  ASSERT_EQ(NLPUnpack(answers[0].bytes, NLP_MAXLEAGUEFILE, &file), NLP_OK);
  ASSERT_EQ(DB_saveLeague(), DB_OK);
  const std::vector<uint8_t> disk = files.fileBytes();
  ASSERT_EQ(file.size(), disk.size());
  EXPECT_EQ(DB_checkImage(file.data(), file.size()), DB_OK);
  EXPECT_FALSE(hasBytes(file, "Bob2pass"));
  EXPECT_TRUE(hasBytes(disk, "Bob2pass")) << "the commissioner's own file keeps it";
  EXPECT_EQ(CommishRow(1).state, COMMISH_WAITING);
}

TEST_F(Commish, CheckOutPairsAndSecondCheckOutIsRefused) {
  const int opponent = NLScheduleOpponent(0);
  ASSERT_GE(opponent, 2) << "the fixture's first game is against a computer team";
  auto answers = exchange(1, {'a'});
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].bytes, (std::vector<uint8_t>{'.', 0}));
  EXPECT_EQ(header().team[0].flags, kLTHuman | kLTCheckedOut | kLTPaired);
  EXPECT_EQ(header().team[opponent].flags, kLTCheckedOut | kLTPaired) << "computer opponent checked out too";
  EXPECT_EQ(CommishRow(1).checkedout, 0);
  ASSERT_FALSE(urgents[6].empty()) << "every client hears the change";
  EXPECT_EQ(urgents[6].back().bytes, std::vector<uint8_t>{'*'});

  const uint8_t before = header().team[0].flags;
  answers = exchange(2, {'a'});
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].bytes, (std::vector<uint8_t>{'!', 0}));
  EXPECT_EQ(header().team[0].flags, before);
  EXPECT_EQ(CommishRow(2).checkedout, CommishConn::kNoSlotByte);
}

TEST_F(Commish, CheckOutOfASlotOutsideTheLeagueIsRefused) {
  header().teams = 20;
  const auto answers = exchange(1, {'a' + 22});
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].bytes, (std::vector<uint8_t>{'!', 22}));
  EXPECT_EQ(header().team[22].flags, 0);
  EXPECT_EQ(CommishRow(1).checkedout, CommishConn::kNoSlotByte);
}

TEST_F(Commish, ChatIsRelayedWithTheSenderAndTerminated) {
  std::vector<uint8_t> line(COMM_URGENTMAX, 'x');
  line[0] = 0;
  line[1] = 9;  // a forged sender
  ASSERT_EQ(ZEBCommSendUrgent(NLP_URGENT_CHAT, 5, line.data(), COMM_URGENTMAX), COMM_OK);
  ASSERT_EQ(ZEBCommSendUrgent(12, 6, line.data(), COMM_URGENTMAX), COMM_OK);  // not chat: dropped
  run(20);
  for (int32_t ch : {5, 6}) {
    ASSERT_EQ(urgents[ch].size(), 1u) << ch;
    EXPECT_EQ(urgents[ch][0].type, NLP_URGENT_CHAT);
    ASSERT_EQ(urgents[ch][0].bytes.size(), static_cast<size_t>(COMM_URGENTMAX));
    EXPECT_EQ(urgents[ch][0].bytes[1], 1) << "the sender is the row it came from";
    EXPECT_EQ(urgents[ch][0].bytes[COMM_URGENTMAX - 1], 0);
  }
}

TEST_F(Commish, ProtectedTeamNeedsTheProof) {
  auto answers = exchange(2, {'b'});
  ASSERT_EQ(answers.size(), 1u);
  ASSERT_EQ(NLParseChallenge(answers[0].bytes.data(), static_cast<int32_t>(answers[0].bytes.size())), 1);
  uint8_t challenge[NLP_CHALLENGESIZE];
  std::memcpy(challenge, answers[0].bytes.data(), sizeof challenge);
  EXPECT_EQ(header().team[1].flags, kLTHuman) << "nothing changes before the proof";

  char wrong[9] = "bob2pass";
  const auto bad = NLAnswerChallenge(challenge, header().seed, wrong);
  answers = exchange(2, std::vector<uint8_t>(bad.begin(), bad.end()));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].bytes, (std::vector<uint8_t>{'X', 1}));
  EXPECT_EQ(header().team[1].flags, kLTHuman);

  // The right password on a fresh challenge; the first (captured) proof
  // would no longer do.
  answers = exchange(2, {'b'});
  ASSERT_EQ(answers.size(), 1u);
  std::memcpy(challenge, answers[0].bytes.data(), sizeof challenge);
  char right[9] = "Bob2pass";
  const auto good = NLAnswerChallenge(challenge, header().seed, right);
  answers = exchange(2, std::vector<uint8_t>(good.begin(), good.end()));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].bytes, (std::vector<uint8_t>{'.', 1}));
  EXPECT_TRUE(LTCheckedOut(header().team[1]));

  // A replay of the accepted proof on another connection finds no challenge.
  const size_t before = got[5].size();
  send(1, std::vector<uint8_t>(good.begin(), good.end()));
  run();
  EXPECT_EQ(got[5].size(), before);
  EXPECT_EQ(CommishRow(1).checkedout, CommishConn::kNoSlotByte);
}

TEST_F(Commish, ThreeWrongProofsCloseTheConnection) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    auto answers = exchange(2, {'b'});
    ASSERT_EQ(answers.size(), 1u);
    uint8_t challenge[NLP_CHALLENGESIZE];
    std::memcpy(challenge, answers[0].bytes.data(), sizeof challenge);
    char wrong[9] = "guess";
    const auto bad = NLAnswerChallenge(challenge, header().seed, wrong);
    answers = exchange(2, std::vector<uint8_t>(bad.begin(), bad.end()));
    if (attempt < 2) {
      ASSERT_EQ(answers.size(), 1u);
      EXPECT_EQ(answers[0].bytes[0], 'X');
    } else {
      EXPECT_TRUE(answers.empty());
    }
  }
  EXPECT_EQ(ZEBCommChannelState(2).recvstate, COMM_CLOSED);
  EXPECT_EQ(header().team[1].flags, kLTHuman);
}

TEST_F(Commish, ResultOfTheCheckedOutGameIsStoredOnce) {
  const int index = nextGameIndex(0);
  ASSERT_GE(index, 0);
  ASSERT_EQ(exchange(1, {'a'})[0].bytes[0], '.');
  urgents[6].clear();
  send(1, {'^'});
  run(20);
  const auto answers = exchange(1, resultFor(0, index));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].bytes, std::vector<uint8_t>{'~'});
  EXPECT_EQ(SNGameProcessed(index, 0, header().processed), 1);
  EXPECT_FALSE(LTCheckedOut(header().team[0]));
  EXPECT_EQ(header().team[0].flags, kLTHuman);
  EXPECT_FALSE(urgents[6].empty()) << "'*' broadcast after a stored result";
  db::SGD stored{};
  ASSERT_NE(DB_readRecord(db::kChunkSeasonGames, static_cast<uint32_t>(index), &stored), nullptr);
  EXPECT_EQ(stored.summary[0].goals, 4);

  // The same result again: '~', nothing changes; a different one: urgent 1.
  const std::vector<uint8_t> file = (DB_saveLeague(), files.fileBytes());
  send(1, {'^'});
  run(20);
  auto again = exchange(1, resultFor(0, index));
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].bytes, std::vector<uint8_t>{'~'});
  auto other = resultFor(0, index);
  other[12 + offsetof(db::SGD, summary)] ^= 1;  // another score
  urgents[5].clear();
  send(1, {'^'});
  run(20);
  again = exchange(1, other);
  EXPECT_TRUE(again.empty());
  ASSERT_EQ(urgents[5].size(), 1u);
  EXPECT_EQ(urgents[5][0].type, NLP_URGENT_DOWNLOAD);
  ASSERT_EQ(DB_saveLeague(), DB_OK);
  EXPECT_EQ(files.fileBytes(), file);
}

// A game played after the client reconnected comes on another connection:
// an unprotected team checked out in the league may be uploaded for; a
// protected one only by a connection that proved its password.
TEST_F(Commish, UploadAfterReconnectNeedsTheProofOfAProtectedTeam) {
  const int index = nextGameIndex(0);
  ASSERT_EQ(exchange(1, {'a'})[0].bytes[0], '.');
  send(2, {'^'});
  run(20);
  auto answers = exchange(2, resultFor(0, index));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].bytes, std::vector<uint8_t>{'~'});
  EXPECT_EQ(SNGameProcessed(index, 0, header().processed), 1);

  // Slot 1 (protected) checked out by row 2 with its proof.
  answers = exchange(2, {'b'});
  ASSERT_EQ(answers.size(), 1u);
  uint8_t challenge[NLP_CHALLENGESIZE];
  std::memcpy(challenge, answers[0].bytes.data(), sizeof challenge);
  char right[9] = "Bob2pass";
  const auto proof = NLAnswerChallenge(challenge, header().seed, right);
  ASSERT_EQ(exchange(2, std::vector<uint8_t>(proof.begin(), proof.end())).at(0).bytes[0], '.');
  const int index1 = nextGameIndex(1);
  ASSERT_GE(index1, 0);
  // Row 1 has no proof for slot 1: discarded.
  send(1, {'^'});
  run(20);
  EXPECT_TRUE(exchange(1, resultFor(1, index1)).empty());
  EXPECT_EQ(SNGameProcessed(index1, 0, header().processed), 0);
  // With a proof on row 1 (the check-out itself is refused: already out)
  // the upload is taken.
  answers = exchange(1, {'b'});
  ASSERT_EQ(answers.size(), 1u);
  std::memcpy(challenge, answers[0].bytes.data(), sizeof challenge);
  char again[9] = "Bob2pass";
  const auto proof1 = NLAnswerChallenge(challenge, header().seed, again);
  EXPECT_EQ(exchange(1, std::vector<uint8_t>(proof1.begin(), proof1.end())).at(0).bytes,
            (std::vector<uint8_t>{'!', 1}));
  send(1, {'^'});
  run(20);
  answers = exchange(1, resultFor(1, index1));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].bytes, std::vector<uint8_t>{'~'});
  EXPECT_EQ(SNGameProcessed(index1, 0, header().processed), 1);
}

struct Bad {
  const char* name;
  int checkOut;    // slot checked out by row 1 first, -1 none
  int slot;        // slot the result claims
  int indexShift;  // added to the slot's next game index
  int size;
};

class CommishRefuses : public Commish, public ::testing::WithParamInterface<Bad> {};

TEST_P(CommishRefuses, ResultsThatDoNotBelongToTheRow) {
  const Bad& b = GetParam();
  if (b.checkOut >= 0) {
    ASSERT_EQ(exchange(1, {static_cast<uint8_t>('a' + b.checkOut)})[0].bytes[0], '.');
  }
  const int index = nextGameIndex(b.slot);
  auto bytes = resultFor(b.slot, index);
  if (b.indexShift != 0) {
    const int32_t shifted = index + b.indexShift;
    std::memcpy(bytes.data(), &shifted, 4);
  }
  bytes.resize(static_cast<size_t>(b.size));
  ASSERT_EQ(DB_saveLeague(), DB_OK);
  const std::vector<uint8_t> file = files.fileBytes();
  send(1, {'^'});
  run(20);
  EXPECT_TRUE(exchange(1, bytes).empty());
  EXPECT_EQ(CommishRow(1).state, COMMISH_WAITING);
  EXPECT_EQ(SNGameProcessed(index, 0, header().processed), 0);
  ASSERT_EQ(DB_saveLeague(), DB_OK);
  EXPECT_EQ(files.fileBytes(), file);
}

INSTANTIATE_TEST_SUITE_P(Table, CommishRefuses,
                         ::testing::Values(Bad{"nothingCheckedOut", -1, 0, 0, 620},
                                           Bad{"foreignSlot", 0, 5, 0, 620},
                                           Bad{"indexOutside", 0, 0, 5000, 620},
                                           Bad{"otherGame", 0, 0, 1, 620},
                                           Bad{"short", 0, 0, 0, 619},
                                           Bad{"long", 0, 0, 0, 700}),
                         [](const ::testing::TestParamInfo<Bad>& info) { return std::string(info.param.name); });

TEST_F(Commish, RosterOnlyForTheCheckedOutSlot) {
  const uint8_t team = LHSlotTeam(header(), 0);
  const db::TeamRecord original = g_dbCaches.teams[team];
  db::TeamRecord changed = original;
  std::swap(changed.lines[0], changed.lines[1]);
  ASSERT_NE(std::memcmp(&changed, &original, sizeof changed), 0);
  std::vector<uint8_t> bytes(sizeof changed);
  std::memcpy(bytes.data(), &changed, sizeof changed);

  send(1, {'A'});

  run(20);
  EXPECT_TRUE(exchange(1, bytes).empty()) << "slot 0 not checked out";
  EXPECT_EQ(std::memcmp(&g_dbCaches.teams[team], &original, sizeof original), 0);

  ASSERT_EQ(exchange(1, {'a'})[0].bytes[0], '.');
  send(1, {'B'});
  run(20);
  EXPECT_TRUE(exchange(1, bytes).empty()) << "another slot than the checked-out one";
  db::TeamRecord twice = changed;
  twice.roster[1] = twice.roster[0];
  std::vector<uint8_t> bad(sizeof twice);
  std::memcpy(bad.data(), &twice, sizeof twice);
  send(1, {'A'});
  run(20);
  EXPECT_TRUE(exchange(1, bad).empty()) << "a player twice";
  EXPECT_EQ(std::memcmp(&g_dbCaches.teams[team], &original, sizeof original), 0);

  send(1, {'A'});

  run(20);
  const auto answers = exchange(1, bytes);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].bytes, std::vector<uint8_t>{'~'});
  EXPECT_EQ(std::memcmp(&g_dbCaches.teams[team], &changed, sizeof changed), 0);
}

// Runs the synchronisation of row 1 with the path type; returns the sizes
// of the blocks received, in order. The client answers the rosters with
// 'bitmap'.
std::vector<size_t> synchronise(Commish& t, uint32_t path, const std::vector<uint8_t>& bitmap,
                                std::vector<uint8_t>* games, int32_t row = 1,
                                std::vector<std::vector<uint8_t>>* blocks = nullptr) {
  const int32_t ch = kClientOf[row];
  std::vector<size_t> sizes;
  t.send(row, {'%'});
  t.run(20);
  t.send(row, {}, path);
  for (int step = 0; step < 12; ++step) {
    const size_t before = got[ch].size();
    for (int frames = 0; frames < 3000 && got[ch].size() == before; frames += 10) t.run(10);
    if (got[ch].size() == before) break;
    const Got& g = got[ch].back();
    sizes.push_back(g.bytes.size());
    if (blocks != nullptr) blocks->push_back(g.bytes);
    if (g.bytes.size() == static_cast<size_t>(NLP_ROSTERSSIZE)) {
      t.send(row, bitmap);
    } else {
      if (sizes.size() >= 2 && sizes[sizes.size() - 2] == static_cast<size_t>(NLP_ROSTERSSIZE)) *games = g.bytes;
      t.send(row, {});
    }
  }
  t.run(20);
  return sizes;
}

TEST_F(Commish, FullAndShortSynchronisation) {
  std::vector<uint8_t> games;
  const std::vector<uint8_t> none(NLP_BITMAPSIZE, 0);
  const auto full = synchronise(*this, 1, none, &games);
  ASSERT_EQ(full.size(), 9u);
  EXPECT_EQ(full[0], 3600u);
  EXPECT_EQ(full[1], 1080u);
  EXPECT_EQ(full[2], 3960u);
  EXPECT_EQ(full[3], 6120u);
  EXPECT_EQ(full[4], 30960u);
  EXPECT_EQ((full[5] - 1) % 344, 0u);
  EXPECT_EQ(full[6], 160u);
  EXPECT_EQ(full[7], 9800u);
  EXPECT_EQ(full[8], 0u) << "no game played: nothing missing";
  EXPECT_EQ(ZEBCommChannelState(1).recvstate, COMM_CLOSED);
}

TEST_F(Commish, ShortSynchronisationStartsAtSeasonStatistics) {
  // One game played so that the client lacks exactly it.
  const int index = nextGameIndex(0);
  ASSERT_EQ(exchange(1, {'a'})[0].bytes[0], '.');
  send(1, {'^'});
  run(20);
  ASSERT_EQ(exchange(1, resultFor(0, index)).size(), 1u);
  std::vector<uint8_t> games;
  const std::vector<uint8_t> none(NLP_BITMAPSIZE, 0);
  const auto sizes = synchronise(*this, 0, none, &games);
  ASSERT_EQ(sizes.size(), 6u);
  EXPECT_EQ(sizes[0], 6120u);
  EXPECT_EQ(sizes[1], 30960u);
  EXPECT_EQ(sizes[3], 160u);
  EXPECT_EQ(sizes[4], 9800u);
  std::vector<uint8_t> unpacked;
  ASSERT_EQ(NLPUnpack(games, NLP_MAXGAMESBLOCK, &unpacked), NLP_OK);
  ASSERT_EQ(unpacked.size() % sizeof(db::SGD), 0u);
  ASSERT_GE(unpacked.size(), sizeof(db::SGD));
  // Every record the commissioner holds as processed, in bitmap order; the
  // uploaded game among them with its score.
  db::SGD first;
  bool found = false;
  for (size_t at = 0; at < unpacked.size(); at += sizeof first) {
    std::memcpy(&first, unpacked.data() + at, sizeof first);
    if (first.summary[0].goals == 4 && first.summary[1].goals == 1 &&
        first.homeTeam == LHSlotTeam(header(), LHSeasonSchedule(header())[static_cast<size_t>(index)].home))
      found = true;
  }
  EXPECT_TRUE(found);
}

// A team's mark of an up-to-date client (byte 245 of its entry) after one
// synchronisation of row 1: set only for the slot the connection showed to
// be its own (an accepted check-out, or a proved password), and only when
// the synchronisation took the full path with the created players.
struct MarkCase {
  const char* name;
  const char* own;  // commands of row 1 before it synchronises: 'a' check-out, 'p' proof of slot 1
  bool refused;     // row 2 has checked slot 0 out first, so row 1's 'a' is refused
  uint32_t path;    // 1 full, 0 short
  int marked;       // the slot marked afterwards, -1 none
};

void PrintTo(const MarkCase& c, std::ostream* os) { *os << c.name; }

class CommishMarks : public Commish, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(CommishMarks, AFullSynchronisationMarksTheConnectionsOwnTeam) {
  const MarkCase& c = GetParam();
  if (c.refused) {
    ASSERT_EQ(exchange(2, {'a'})[0].bytes[0], '.');
  }
  for (const char* k = c.own; *k != '\0'; ++k) {
    if (*k == 'a') {
      ASSERT_EQ(exchange(1, {'a'})[0].bytes[0], c.refused ? '!' : '.');
    } else {
      const auto answers = exchange(1, {'b'});
      ASSERT_EQ(answers.size(), 1u);
      uint8_t challenge[NLP_CHALLENGESIZE];
      std::memcpy(challenge, answers[0].bytes.data(), sizeof challenge);
      char right[9] = "Bob2pass";
      const auto proof = NLAnswerChallenge(challenge, header().seed, right);
      ASSERT_EQ(exchange(1, std::vector<uint8_t>(proof.begin(), proof.end()))[0].bytes,
                (std::vector<uint8_t>{'.', 1}));
    }
  }
  std::vector<uint8_t> games;
  const std::vector<size_t> sizes = synchronise(*this, c.path, std::vector<uint8_t>(NLP_BITMAPSIZE, 0), &games);
  ASSERT_EQ(sizes.size(), c.path == 1 ? 9u : 6u);
  for (int slot = 0; slot < LHTeams(header()); ++slot)
    EXPECT_EQ(header().team[slot].spareFlag, slot == c.marked ? 1 : 0) << "slot " << slot;
  // The mark is in the league file too, for the settings of the next visit.
  ASSERT_EQ(DB_loadLeague(), DB_OK);
  EXPECT_EQ(c.marked >= 0 ? header().team[c.marked].spareFlag : 0, c.marked >= 0 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, CommishMarks,
                         ::testing::Values(MarkCase{"FullAfterCheckOut", "a", false, 1, 0},
                                           MarkCase{"FullAfterProof", "p", false, 1, 1},
                                           MarkCase{"FullWithoutATeam", "", false, 1, -1},
                                           MarkCase{"FullAfterARefusedCheckOut", "a", true, 1, -1},
                                           MarkCase{"ShortAfterCheckOut", "a", false, 0, -1}),
                         [](const ::testing::TestParamInfo<MarkCase>& info) { return std::string(info.param.name); });

// The 160-byte bitmap block carries the header's bitmaps and zeros after
// them, whatever the header holds beyond its bitmaps; the client's own
// bitmap block alike.
TEST_F(Commish, TheBitmapBlockHoldsTheBitmapsAndNothingElse) {
  const int index = nextGameIndex(0);
  ASSERT_EQ(exchange(1, {'a'})[0].bytes[0], '.');
  send(1, {'^'});
  run(20);
  ASSERT_EQ(exchange(1, resultFor(0, index)).size(), 1u);
  const uint8_t beyond[4] = {0xA1, 0xB2, 0xC3, 0xD4};
  std::memcpy(header().unused268, beyond, sizeof beyond);
  std::vector<uint8_t> games;
  std::vector<std::vector<uint8_t>> blocks;
  const auto sizes = synchronise(*this, 0, std::vector<uint8_t>(NLP_BITMAPSIZE, 0), &games, 1, &blocks);
  ASSERT_EQ(sizes.size(), 6u);
  const std::vector<uint8_t>& sent = blocks[3];
  ASSERT_EQ(sent.size(), static_cast<size_t>(NLP_BITMAPSIZE));
  const auto* bitmaps = reinterpret_cast<const uint8_t*>(header().processed);
  EXPECT_TRUE(std::equal(bitmaps, bitmaps + sizeof header().processed, sent.begin()));
  EXPECT_NE(std::count(sent.begin(), sent.end(), 0), static_cast<std::ptrdiff_t>(sent.size())) << "a game processed";
  EXPECT_EQ(std::vector<uint8_t>(sent.end() - 4, sent.end()), std::vector<uint8_t>(4, 0));
  const std::vector<uint8_t> own = NLLocalBitmap();
  ASSERT_EQ(own.size(), static_cast<size_t>(NLP_BITMAPSIZE));
  EXPECT_TRUE(std::equal(bitmaps, bitmaps + sizeof header().processed, own.begin()));
  EXPECT_EQ(std::vector<uint8_t>(own.end() - 4, own.end()), std::vector<uint8_t>(4, 0));
}

// A league in its playoffs: the commissioner checks a human team's playoff
// game out, stores the uploaded result as a playoff record, counts it in the
// playoff bitmap, plays the computer's games of the round, and the
// synchronisation sends the playoff records after the season ones.
class CommishPlayoffs : public Commish {
 public:
  bool makeLeague() override { return files.createPlayoffs(1); }
};

TEST_F(CommishPlayoffs, APlayoffGameIsCheckedOutUploadedStoredAndSynchronised) {
  ASSERT_TRUE(LHPlayoffsStarted(header()));
  const int index = nextGameIndex(0);
  ASSERT_GE(index, 0);
  const db::SchedGame game = LHPlayoffSchedule()[static_cast<size_t>(index)];
  const int opponent = game.home == 0 ? game.away : game.home;
  EXPECT_EQ(NLScheduleOpponent(0), opponent);
  ASSERT_EQ(exchange(1, {'a'})[0].bytes, (std::vector<uint8_t>{'.', 0}));
  EXPECT_EQ(header().team[0].flags, kLTHuman | kLTCheckedOut | kLTPaired);
  send(1, {'^'});
  run(20);
  const auto answers = exchange(1, resultFor(0, index));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].bytes, std::vector<uint8_t>{'~'});
  EXPECT_EQ(header().team[0].flags & kLTCheckedOut, 0) << "checked in";
  db::SGD stored{};
  ASSERT_NE(DB_readRecord(db::kChunkPlayoffGames, static_cast<uint32_t>(index), &stored), nullptr);
  EXPECT_EQ(stored.summary[0].goals, 4);
  EXPECT_EQ(stored.summary[1].goals, 1);
  EXPECT_TRUE(SNGameProcessed(index, 1, header().processed));
  EXPECT_FALSE(SNGameProcessed(index, 0, header().processed)) << "not counted as a season game";
  int playoffgames = 0;
  for (int i = 0; i < db::kPlayoffSchedule; ++i) playoffgames += SNGameProcessed(i, 1, header().processed);
  EXPECT_GT(playoffgames, 1) << "the computer's games of the round are played too";

  std::vector<uint8_t> games;
  const auto sizes = synchronise(*this, 0, std::vector<uint8_t>(NLP_BITMAPSIZE, 0), &games);
  ASSERT_EQ(sizes.size(), 6u);
  std::vector<uint8_t> unpacked;
  ASSERT_EQ(NLPUnpack(games, NLP_MAXGAMESBLOCK, &unpacked), NLP_OK);
  EXPECT_EQ(unpacked.size(), static_cast<size_t>(playoffgames) * sizeof(db::SGD)) << "every processed playoff game";
  bool found = false;
  for (size_t at = 0; at + sizeof stored <= unpacked.size(); at += sizeof stored)
    found = found || std::memcmp(unpacked.data() + at, &stored, sizeof stored) == 0;
  EXPECT_TRUE(found) << "the uploaded record is among them";
}

// A client of a league of playoffs only takes its settings and its empty
// season schedule (the league has none) and then the playoff schedule.
TEST_F(CommishPlayoffs, AClientTakesTheEmptySeasonScheduleOfALeagueOfPlayoffsOnly) {
  uint32_t count = 0;
  ASSERT_EQ(DB_cachedSchedule(0, &count), nullptr) << "no season schedule";
  const db::LeagueHeader copy = header();
  ASSERT_EQ(NLReceivedSettings(reinterpret_cast<const uint8_t*>(&copy), sizeof copy), NL_OK);
  EXPECT_EQ(NLReceivedSchedule(0, nullptr, 0), NL_OK);
  const uint8_t one[NLP_SCHEDRECORD] = {};
  EXPECT_EQ(NLReceivedSchedule(0, one, sizeof one), NL_REFUSED) << "a season game the league does not have";
  const auto playoffs = LHPlayoffSchedule();
  std::vector<uint8_t> bytes(static_cast<size_t>(NLP_PLAYOFFRECORDS) * NLP_SCHEDRECORD, 0);
  std::memcpy(bytes.data(), playoffs.data(), std::min(bytes.size(), playoffs.size_bytes()));
  EXPECT_EQ(NLReceivedSchedule(1, bytes.data(), static_cast<int32_t>(bytes.size())), NL_OK);
}

// ---- a commissioner and two clients ------------------------------------------------
//
// One process holds one loaded league at a time, so the test switches
// between the commissioner's league and the two clients' leagues: what the
// commissioner sends is captured on the client channels and applied to the
// client's league afterwards.

class CommishAndClients : public Commish {
 public:
  void use(int number) {
    ASSERT_EQ(DB_saveLeague(), DB_OK);
    DB_freeLeague();
    SNReset();
    ASSERT_EQ(DB_setCurrentFile(nullptr, number), DB_OK);
    ASSERT_EQ(DB_loadLeague(), DB_OK);
  }
  int commissioner() const { return files.number; }

  // Downloads the league for a row and writes it as a new client league.
  int join(int32_t row) {
    const auto answers = exchange(row, {'#'}, 0, 4000);
    EXPECT_EQ(answers.size(), 1u);
    if (answers.empty()) return -1;
    int number = -1;
    EXPECT_EQ(NLWriteLeagueFile(answers[0].bytes, 0, &number), NL_OK);
    return number;
  }
  static std::vector<uint8_t> chunk(uint32_t type) {
    uint32_t size = 0, count = 0;
    void* data = DB_readChunk(type, &size, &count);
    std::vector<uint8_t> out;
    if (data != nullptr) out.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    DB_freeBlock(&data);
    return out;
  }
};

TEST_F(CommishAndClients, DownloadCheckOutUploadAndSynchronise) {
  ASSERT_EQ(DB_saveLeague(), DB_OK);
  const int c1 = join(1);
  ASSERT_GE(c1, 2);
  ASSERT_NE(c1, commissioner());
  // The client's league: not held here, no password, flags only human.
  EXPECT_FALSE(LHHeldHere(header()));
  EXPECT_EQ(header().team[1].password[0], 1);
  EXPECT_EQ(header().team[0].flags, kLTHuman);
  {
    const auto bytes = dbtest::readFile(files.dir.file(c1));
    EXPECT_FALSE(hasBytes(bytes, "Bob2pass"));
  }
  use(commissioner());
  const int c2 = join(2);
  ASSERT_GE(c2, 2);
  ASSERT_NE(c2, c1);
  use(commissioner());

  // Client 1: settings, schedule, check-out of slot 0 (computer opponent).
  const auto settings = exchange(1, {'$'});
  const auto schedule = exchange(1, {});
  const auto checkout = exchange(1, {'a'});
  ASSERT_EQ(settings.size(), 1u);
  ASSERT_EQ(schedule.size(), 1u);
  ASSERT_EQ(checkout.size(), 1u);
  const int opponent = NLScheduleOpponent(0);
  ASSERT_FALSE(LTHuman(header().team[opponent]));

  use(c1);
  NLResetState();
  ASSERT_EQ(NLReceivedSettings(settings[0].bytes.data(), static_cast<int32_t>(settings[0].bytes.size())), NL_OK);
  ASSERT_EQ(NLReceivedSchedule(0, schedule[0].bytes.data(), static_cast<int32_t>(schedule[0].bytes.size())),
            NL_OK);
  ASSERT_EQ(NLCheckOutAnswer(checkout[0].bytes.data(), 2), '.');
  EXPECT_EQ(header().team[0].flags, kLTHuman | kLTCheckedOut | kLTPaired);
  EXPECT_EQ(header().team[opponent].flags, kLTCheckedOut | kLTPaired);
  EXPECT_EQ(header().userSlot, 0);
  // Nothing played yet: nothing to upload.
  db::TeamRecord roster{};
  NLPResult result{};
  EXPECT_EQ(NLBuildUpload(&roster, &result), 0);
  // The game, played here: its record stored and processed, game state 2.
  const int index = nextGameIndex(0);
  const auto played = resultFor(0, index);
  NLPResult game{};
  std::memcpy(&game, played.data(), sizeof game);
  ASSERT_EQ(DB_writeGameRecord(0, &game.game, static_cast<uint32_t>(index)), DB_OK);
  ASSERT_EQ(SNProcessResults(), DB_OK);
  header().team[0].gameState = 2;
  ASSERT_EQ(NLBuildUpload(&roster, &result), 1);
  EXPECT_EQ(result.index, index);
  EXPECT_EQ(result.opponent, opponent);
  NLUploaded(result);
  EXPECT_EQ(header().team[0].flags, kLTHuman);
  std::vector<uint8_t> rosterBytes(sizeof roster), resultBytes(sizeof result);
  std::memcpy(rosterBytes.data(), &roster, sizeof roster);
  std::memcpy(resultBytes.data(), &result, sizeof result);
  const std::vector<uint8_t> bitmap1 = NLLocalBitmap();
  use(c2);
  const std::vector<uint8_t> bitmap2 = NLLocalBitmap();

  // The commissioner takes the roster and the result; client 2 hears '*'.
  use(commissioner());
  urgents[6].clear();
  send(1, {'A'});
  run(20);
  EXPECT_EQ(exchange(1, rosterBytes).at(0).bytes, std::vector<uint8_t>{'~'});
  send(1, {'^'});
  run(20);
  EXPECT_EQ(exchange(1, resultBytes).at(0).bytes, std::vector<uint8_t>{'~'});
  EXPECT_FALSE(urgents[6].empty());
  const auto games16 = chunk(db::kChunkSeasonGames);
  const auto stats8 = chunk(db::kChunkSeasonStats);
  const auto teams7 = chunk(db::kChunkTeamRecords);

  // Both clients synchronise (client 1 on the short path) and end with the
  // commissioner's game records, statistics and rosters.
  struct Client {
    int32_t row;
    int number;
    uint32_t path;
    std::vector<uint8_t> bitmap;
  };
  for (const Client& c : {Client{1, c1, 0, bitmap1}, Client{2, c2, 1, bitmap2}}) {
    use(commissioner());
    std::vector<std::vector<uint8_t>> blocks;
    std::vector<uint8_t> packed;
    synchronise(*this, c.path, c.bitmap, &packed, c.row, &blocks);
    const std::vector<NLPBlock> order =
        c.path == 1 ? std::vector<NLPBlock>{NLPBlock::CreatedRaw, NLPBlock::CreatedAI, NLPBlock::CreatedOrigins,
                                            NLPBlock::CreatedStats, NLPBlock::CreatedCareers,
                                            NLPBlock::TradedCareers, NLPBlock::Bitmap, NLPBlock::Rosters}
                    : std::vector<NLPBlock>{NLPBlock::CreatedStats, NLPBlock::CreatedCareers,
                                            NLPBlock::TradedCareers, NLPBlock::Bitmap, NLPBlock::Rosters};
    ASSERT_EQ(blocks.size(), order.size() + 1) << "row " << c.row;
    use(c.number);
    if (c.row == 2) {
      EXPECT_NE(chunk(db::kChunkSeasonGames), games16) << "client 2 lacks the uploaded game before";
      EXPECT_NE(chunk(db::kChunkSeasonStats), stats8);
    }
    for (size_t k = 0; k < order.size(); ++k)
      ASSERT_EQ(NLReceivedSyncBlock(order[k], blocks[k].data(), static_cast<int32_t>(blocks[k].size())), NL_OK)
          << "row " << c.row << " block " << k;
    ASSERT_EQ(NLReceivedSGDs(blocks.back()), NL_OK);
    EXPECT_EQ(chunk(db::kChunkSeasonGames), games16) << "row " << c.row;
    EXPECT_EQ(chunk(db::kChunkSeasonStats), stats8) << "row " << c.row;
    EXPECT_EQ(chunk(db::kChunkTeamRecords), teams7) << "row " << c.row;
  }
}

// ---- the client refuses what does not check ----------------------------------------

TEST_F(CommishAndClients, ClientRefusesBadBlocksAndStoresNothing) {
  ASSERT_EQ(DB_saveLeague(), DB_OK);
  const auto answers = exchange(1, {'#'}, 0, 4000);
  ASSERT_EQ(answers.size(), 1u);
  const std::vector<uint8_t> packed = answers[0].bytes;
  const auto settings = exchange(1, {'$'});
  const auto schedule = exchange(1, {});
  ASSERT_EQ(settings.size(), 1u);
  ASSERT_EQ(schedule.size(), 1u);
  int c1 = -1;
  ASSERT_EQ(NLWriteLeagueFile(packed, 0, &c1), NL_OK);
  NLResetState();

  // A league file cut short, or one that unpacks to a damaged layout,
  // replaces nothing (the link menu's overwrite of the current league).
  const std::vector<uint8_t> before = dbtest::readFile(files.dir.file(c1));
  std::vector<uint8_t> cut = packed;
  cut.resize(cut.size() / 2);
  EXPECT_EQ(NLWriteLeagueFile(cut, 1, nullptr), NL_REFUSED);
  std::vector<uint8_t> image;
  ASSERT_EQ(NLPUnpack(packed, NLP_MAXLEAGUEFILE, &image), NLP_OK);
  image[db::kDirectoryOffset + 16] ^= 0x40;  // first chunk's offset
  std::vector<uint8_t> damaged(SKWEncodeBound(image.size()));
  damaged.resize(static_cast<size_t>(SKWEncode(image, damaged)));
  EXPECT_EQ(NLWriteLeagueFile(damaged, 1, nullptr), NL_REFUSED);
  EXPECT_EQ(NLWriteLeagueFile({}, 1, nullptr), NL_REFUSED);
  EXPECT_EQ(dbtest::readFile(files.dir.file(c1)), before);

  // Settings of another league: the client gives up; wrong sizes: refused.
  std::vector<uint8_t> other = settings[0].bytes;
  db::LeagueHeader h;
  std::memcpy(&h, other.data(), sizeof h);
  h.seed ^= 1;
  std::memcpy(other.data(), &h, sizeof h);
  EXPECT_EQ(NLReceivedSettings(other.data(), static_cast<int32_t>(other.size())), NL_GIVEUP);
  EXPECT_EQ(NLReceivedSettings(settings[0].bytes.data(), 6731), NL_REFUSED);
  ASSERT_EQ(NLReceivedSettings(settings[0].bytes.data(), 6732), NL_OK);
  EXPECT_EQ(NLReceivedSchedule(0, schedule[0].bytes.data(), static_cast<int32_t>(schedule[0].bytes.size()) - 8),
            NL_REFUSED);
  EXPECT_EQ(NLReceivedSchedule(1, schedule[0].bytes.data(), 104 * 8), NL_REFUSED);
  EXPECT_EQ(NLCheckOutAnswer(reinterpret_cast<const uint8_t*>(".\x1e"), 2), -1) << "slot outside the league";
  EXPECT_EQ(NLCheckOutAnswer(reinterpret_cast<const uint8_t*>("."), 1), -1);

  // Synchronisation blocks of the wrong size, traded careers naming a
  // player outside 0..1293, and game records that do not match the missing
  // games store nothing.
  ASSERT_EQ(DB_saveLeague(), DB_OK);
  const std::vector<uint8_t> file = dbtest::readFile(files.dir.file(c1));
  std::vector<uint8_t> block(40000, 0);
  EXPECT_EQ(NLReceivedSyncBlock(NLPBlock::CreatedRaw, block.data(), 3599), NL_REFUSED);
  EXPECT_EQ(NLReceivedSyncBlock(NLPBlock::CreatedCareers, block.data(), 30961), NL_REFUSED);
  EXPECT_EQ(NLReceivedSyncBlock(NLPBlock::Rosters, block.data(), 9799), NL_REFUSED);
  const int32_t outside = 1294;
  std::memcpy(block.data(), &outside, 4);
  EXPECT_EQ(NLReceivedSyncBlock(NLPBlock::TradedCareers, block.data(), 345), NL_REFUSED);
  std::vector<uint32_t> bitmap(40, 0);
  bitmap[0] = 1;  // the commissioner holds game 0
  ASSERT_EQ(NLReceivedSyncBlock(NLPBlock::Bitmap, reinterpret_cast<const uint8_t*>(bitmap.data()), 160), NL_OK);
  std::vector<uint8_t> two(2 * sizeof(db::SGD), 0);
  std::vector<uint8_t> packedTwo(SKWEncodeBound(two.size()));
  packedTwo.resize(static_cast<size_t>(SKWEncode(two, packedTwo)));
  EXPECT_EQ(NLReceivedSGDs(packedTwo), NL_REFUSED) << "two records for one missing game";
  ASSERT_EQ(DB_saveLeague(), DB_OK);
  EXPECT_EQ(dbtest::readFile(files.dir.file(c1)), file);
}

}  // namespace
