// The network league's protocol records and checks: commands, the result and
// roster checks of the commissioner, the block sizes of the client, capped
// unpacking, password masking and the challenge-response proof.
#include "net/leagueproto.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cmn/skwosh.h"
#include "shell/dbfile.h"

namespace {

using db::LeagueHeader;
using db::SchedGame;
using db::SGD;
using db::TeamRecord;

// A four-team league: slots 0..3 hold teams 5, 9, 12, 20.
struct League {
  // Value-initialised, so slots the tests leave alone start with no password; LeavesOnlyTheMarker
  // relies on that for slot 2.
  LeagueHeader header{};
  std::vector<SchedGame> schedule;
  League() {
    header.seed = 0x12345678;
    // Slots 0 to 3 are in the league, so 4 is the first slot number the checks must refuse,
    // although the header has room for 26 teams.
    header.teams = 4;
    const uint8_t teams[4] = {5, 9, 12, 20};
    std::memcpy(header.slotTeam, teams, 4);
    // Must equal the number of schedule entries below: the index checks refuse 4, and the season
    // schedule block is expected to be 4 * 8 = 32 bytes.
    header.games = 4;
    schedule = {
        SchedGame{0, 1, -1, -1, 100, 0},  // 0: slot 0 home against 1
        SchedGame{2, 3, -1, -1, 100, 0},  // 1: 2 against 3
        SchedGame{1, 0, -1, -1, 101, 0},  // 2: slot 1 home against 0
        SchedGame{2, 2, -1, -1, 102, 0},  // 3: no game
    };
  }
};

// Takes team numbers, not slots: slot 0 at home against slot 1 is gameOf(5, 9) in the league
// above.
SGD gameOf(uint8_t home, uint8_t away) {
  SGD g{};
  g.present = 1;
  g.homeTeam = home;
  g.awayTeam = away;
  g.summary[0].goals = 3;
  g.summary[1].goals = 2;
  // -1 leaves a player entry empty. Zero would not do, because 0 is a valid player index.
  for (auto& side : g.playerNumber)
    for (int16_t& n : side) n = -1;
  // A recognisable value that the accepting test looks for in the returned result, to show that
  // the game record was copied out too.
  g.playerNumber[0][0] = 17;
  return g;
}

// Builds the packet as the struct lies in memory: three 4-byte integers, then the game record, 620
// bytes in all. The values are not checked here, so the refusal table can make packets with
// impossible slots and indices.
std::vector<uint8_t> resultBytes(int32_t index, int32_t slot, int32_t opponent, const SGD& game) {
  NLPResult r{index, slot, opponent, game};
  std::vector<uint8_t> out(sizeof r);
  std::memcpy(out.data(), &r, sizeof r);
  return out;
}

// ---- commands ---------------------------------------------------------------------

struct CommandCase {
  const char* name;
  std::vector<uint8_t> bytes;
  NLPCommand command;
  // -1 when the command carries no slot or the bytes are refused.
  int slot;
};

class ParseCommand : public ::testing::TestWithParam<CommandCase> {};

TEST_P(ParseCommand, NamesCommandAndSlot) {
  const CommandCase& c = GetParam();
  // The length counts as much as the first byte: a lone 'c' is a check-out of slot 2, while 'c' at
  // the head of NLP_PROOFSIZE bytes is a proof for slot 2.
  const NLPParsed p = NLPParseCommand(c.bytes.data(), static_cast<int32_t>(c.bytes.size()));
  EXPECT_EQ(p.command, c.command);
  EXPECT_EQ(p.slot, c.slot);
}

// The filler is no real proof. Parsing goes by first byte and length, and the content is judged
// later by CommishCheckProof.
std::vector<uint8_t> proofOf(uint8_t first) {
  std::vector<uint8_t> v(NLP_PROOFSIZE, 0x55);
  v[0] = first;
  return v;
}

// Slots are counted from the letter, so 'z' - 'a' gives 25 and 'c' - 'a' gives 2. Case separates
// check-out from roster, and a proof exists only in lower case. A letter with one extra byte has
// neither the length of a command nor that of a proof, so it is refused instead of being read as a
// check-out.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseCommand,
    ::testing::Values(CommandCase{"league", {'#'}, NLPCommand::League, -1},
                      CommandCase{"settings", {'$'}, NLPCommand::Settings, -1},
                      CommandCase{"sync", {'%'}, NLPCommand::Sync, -1},
                      CommandCase{"result", {'^'}, NLPCommand::Result, -1},
                      CommandCase{"checkout0", {'a'}, NLPCommand::CheckOut, 0},
                      CommandCase{"checkout25", {'z'}, NLPCommand::CheckOut, 25},
                      CommandCase{"roster0", {'A'}, NLPCommand::Roster, 0},
                      CommandCase{"roster25", {'Z'}, NLPCommand::Roster, 25},
                      CommandCase{"proof", proofOf('c'), NLPCommand::Proof, 2},
                      CommandCase{"proofUpper", proofOf('C'), NLPCommand::None, -1},
                      CommandCase{"unknownByte", {'@'}, NLPCommand::None, -1},
                      CommandCase{"empty", {}, NLPCommand::None, -1},
                      CommandCase{"twoBytes", {'#', '#'}, NLPCommand::None, -1},
                      CommandCase{"letterPlusTail", {'a', 0}, NLPCommand::None, -1}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

// ---- results ----------------------------------------------------------------------

TEST(CheckResult, AcceptsTheCheckedOutSlotsGameFromEitherSide) {
  League l;
  NLPResult out{};
  // Schedule entry 0 pairs slots 0 and 1, which hold teams 5 and 9, so index, slots and record all
  // agree.
  const auto home = resultBytes(0, 0, 1, gameOf(5, 9));
  EXPECT_EQ(CommishCheckResult(home.data(), 620, 0, l.header, l.schedule, &out), NLP_OK);
  EXPECT_EQ(out.index, 0);
  EXPECT_EQ(out.opponent, 1);
  EXPECT_EQ(out.game.playerNumber[0][0], 17);
  // The sender is now the visiting slot, so slot and opponent change places. The record still
  // names 5 as home and 9 as away, because it follows the schedule and not the sender.
  const auto away = resultBytes(0, 1, 0, gameOf(5, 9));
  EXPECT_EQ(CommishCheckResult(away.data(), 620, 1, l.header, l.schedule, &out), NLP_OK);
  EXPECT_EQ(out.slot, 1);
}

struct ResultCase {
  const char* name;
  // The size reported to the check, which may differ from the length of the buffer.
  int32_t size;
  // The slot the commissioner has checked out to this client; 255 means none.
  int checkedOut;
  int32_t index, slot, opponent;
  uint8_t homeTeam, awayTeam;
  int expected;
};

class CheckResultRefuses : public ::testing::TestWithParam<ResultCase> {};

TEST_P(CheckResultRefuses, NothingReturned) {
  League l;
  const ResultCase& c = GetParam();
  auto bytes = resultBytes(c.index, c.slot, c.opponent, gameOf(c.homeTeam, c.awayTeam));
  // The buffer never gets shorter than a full record, even when 619 is reported, so a check that
  // read too far would still stay inside it. For 621 one zero byte is added.
  bytes.resize(static_cast<size_t>(std::max(c.size, 620)));
  NLPResult out{};
  // A marker no accepted result could leave: if it survives, the refusal did not write to the
  // output.
  out.index = -7;
  EXPECT_EQ(CommishCheckResult(bytes.data(), c.size, c.checkedOut, l.header, l.schedule, &out), c.expected);
  EXPECT_EQ(out.index, -7);
}

// Each row breaks one rule and expects that rule's own code. In checkedOutOutsideLeague sender and
// checked-out slot agree on 4, so only the league's size can refuse it. In foreignGame the
// record's teams 12 and 20 fit schedule entry 1, but that game belongs to slots 2 and 3, not to 0
// and 1. In noGameRecord entry 3 pairs slot 2 with itself, so it matches no opponent. In
// recordTeamsSwapped the schedule fits, and only the order of teams inside the record is wrong.
INSTANTIATE_TEST_SUITE_P(
    Table, CheckResultRefuses,
    ::testing::Values(
        ResultCase{"short", 619, 0, 0, 0, 1, 5, 9, NLP_BADSIZE},
        ResultCase{"long", 621, 0, 0, 0, 1, 5, 9, NLP_BADSIZE},
        ResultCase{"nothingCheckedOut", 620, 255, 0, 0, 1, 5, 9, NLP_BADSLOT},
        ResultCase{"otherSlotThanCheckedOut", 620, 1, 0, 0, 1, 5, 9, NLP_BADSLOT},
        ResultCase{"checkedOutOutsideLeague", 620, 4, 0, 4, 1, 5, 9, NLP_BADSLOT},
        ResultCase{"opponentOutsideLeague", 620, 0, 0, 0, 30, 5, 9, NLP_BADSLOT},
        ResultCase{"opponentSelf", 620, 0, 0, 0, 0, 5, 9, NLP_BADSLOT},
        ResultCase{"negativeIndex", 620, 0, -1, 0, 1, 5, 9, NLP_BADINDEX},
        ResultCase{"indexPastSchedule", 620, 0, 4, 0, 1, 5, 9, NLP_BADINDEX},
        ResultCase{"hugeIndex", 620, 0, 0x7FFFFFFF, 0, 1, 5, 9, NLP_BADINDEX},
        ResultCase{"noGameRecord", 620, 2, 3, 2, 3, 12, 20, NLP_BADTEAMS},
        ResultCase{"foreignGame", 620, 0, 1, 0, 1, 12, 20, NLP_BADTEAMS},
        ResultCase{"wrongOpponent", 620, 0, 0, 0, 2, 5, 9, NLP_BADTEAMS},
        ResultCase{"recordTeamsSwapped", 620, 0, 0, 0, 1, 9, 5, NLP_BADRECORD}),
    [](const ::testing::TestParamInfo<ResultCase>& info) { return std::string(info.param.name); });

TEST(CheckResult, RefusesARecordThatFailsTheGameRecordCheck) {
  League l;
  SGD bad = gameOf(5, 9);
  // Player indices end at 1293, so this is the first one out of range. Slots, index and teams are
  // right, which leaves the record's contents as the only cause of refusal.
  bad.playerNumber[1][3] = 1294;
  auto bytes = resultBytes(0, 0, 1, bad);
  EXPECT_EQ(CommishCheckResult(bytes.data(), 620, 0, l.header, l.schedule, nullptr), NLP_BADRECORD);
  SGD absent = gameOf(5, 9);
  // A record not marked present is refused even though everything else in it fits.
  absent.present = 0;
  bytes = resultBytes(0, 0, 1, absent);
  EXPECT_EQ(CommishCheckResult(bytes.data(), 620, 0, l.header, l.schedule, nullptr), NLP_BADRECORD);
}

// ---- rosters ----------------------------------------------------------------------

TeamRecord rosterOf(std::initializer_list<uint32_t> players) {
  TeamRecord t{};
  // 255 marks an unused line entry and has to pass the check, although it lies above the highest
  // roster place, 27.
  std::memset(t.lines, 255, sizeof t.lines);
  int i = 0;
  for (uint32_t p : players) {
    // The second argument is the position. It must not be 0, or the word would count as unused and
    // its player would escape the range and duplicate checks.
    t.roster[i] = db::makeRosterWord(p, 1, 0, 0, static_cast<uint32_t>(10 + i));
    ++i;
  }
  // The lowest and highest roster places a line may name. Place 27 is empty in these rosters and
  // still passes, so the check is on the range and not on whether a player stands there.
  t.lines[0] = 0;
  t.lines[1] = 27;
  return t;
}

std::vector<uint8_t> bytesOf(const TeamRecord& t) {
  std::vector<uint8_t> v(sizeof t);
  std::memcpy(v.data(), &t, sizeof t);
  return v;
}

TEST(CheckRoster, AcceptsDistinctPlayersOfTheCheckedOutSlot) {
  League l;
  // Players 0 and 1293 are the two ends of the valid range. 1293 stands at roster[2] and is
  // repeated below, so counting the unused word would make it a duplicate and fail the test.
  TeamRecord t = rosterOf({0, 1204, 1293});
  t.roster[5] = 1293;  // position 0: an unused word, its player is not counted
  TeamRecord out{};
  const auto b = bytesOf(t);
  // After the size come the slot the roster is for and the slot checked out to the client; the two
  // must be equal.
  EXPECT_EQ(CommishCheckRoster(b.data(), 196, 2, 2, l.header, &out), NLP_OK);
  EXPECT_EQ(std::memcmp(&out, &t, sizeof t), 0);
}

TEST(CheckRoster, RefusesWrongSizeSlotPlayersAndLines) {
  League l;
  const auto good = bytesOf(rosterOf({3, 4}));
  EXPECT_EQ(CommishCheckRoster(good.data(), 195, 2, 2, l.header, nullptr), NLP_BADSIZE);
  EXPECT_EQ(CommishCheckRoster(good.data(), 196, 2, 255, l.header, nullptr), NLP_BADSLOT) << "not checked out";
  EXPECT_EQ(CommishCheckRoster(good.data(), 196, 1, 2, l.header, nullptr), NLP_BADSLOT) << "another slot";
  // 1294 is one past the last player. The temporary bytes live until the whole expression ends, so
  // the pointer stays valid during the call.
  EXPECT_EQ(CommishCheckRoster(bytesOf(rosterOf({3, 1294})).data(), 196, 2, 2, l.header, nullptr),
            NLP_BADRECORD);
  // Player 3 appears twice with another player between, so comparing neighbours alone would miss
  // it.
  EXPECT_EQ(CommishCheckRoster(bytesOf(rosterOf({3, 8, 3})).data(), 196, 2, 2, l.header, nullptr),
            NLP_BADRECORD);
  TeamRecord t = rosterOf({3});
  // One past the last roster place, 27.
  t.lines[7] = 28;
  EXPECT_EQ(CommishCheckRoster(bytesOf(t).data(), 196, 2, 2, l.header, nullptr), NLP_BADRECORD);
}

// ---- client block sizes --------------------------------------------------------------

struct BlockCase {
  const char* name;
  NLPBlock block;
  int32_t good;
};

class BlockSizes : public ::testing::TestWithParam<BlockCase> {};

TEST_P(BlockSizes, OnlyTheTableSizePasses) {
  League l;
  const BlockCase& c = GetParam();
  // One byte longer than the right size, so the call with good + 1 stays inside the buffer. The
  // bytes are zero, which is a valid player index for the traded careers.
  std::vector<uint8_t> data(static_cast<size_t>(c.good) + 1);
  EXPECT_EQ(NLCheckBlock(c.block, data.data(), c.good, l.header), NLP_OK);
  EXPECT_NE(NLCheckBlock(c.block, data.data(), c.good - 1, l.header), NLP_OK);
  EXPECT_NE(NLCheckBlock(c.block, data.data(), c.good + 1, l.header), NLP_OK);
  EXPECT_NE(NLCheckBlock(c.block, data.data(), 0, l.header), NLP_OK);
}

// The season schedule depends on the league: 4 games * 8 bytes = 32. The playoff schedule is 105 *
// 8 = 840 whatever the number of games. Traded careers are whole 344-byte records plus one byte, 2
// * 344 + 1 = 689, so 688 is refused although it is an exact multiple of the record size.
INSTANTIATE_TEST_SUITE_P(
    Table, BlockSizes,
    ::testing::Values(BlockCase{"header", NLPBlock::Header, 6732},
                      BlockCase{"season", NLPBlock::SeasonSchedule, 4 * 8},
                      BlockCase{"playoffs", NLPBlock::PlayoffSchedule, 105 * 8},
                      BlockCase{"raw", NLPBlock::CreatedRaw, 3600},
                      BlockCase{"ai", NLPBlock::CreatedAI, 1080},
                      BlockCase{"origins", NLPBlock::CreatedOrigins, 3960},
                      BlockCase{"stats", NLPBlock::CreatedStats, 6120},
                      BlockCase{"careers", NLPBlock::CreatedCareers, 30960},
                      BlockCase{"bitmap", NLPBlock::Bitmap, 160},
                      BlockCase{"rosters", NLPBlock::Rosters, 9800},
                      BlockCase{"traded", NLPBlock::TradedCareers, 2 * 344 + 1}),
    [](const ::testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.name); });

TEST(BlockSizes, SeasonScheduleFollowsACheckedGameCount) {
  // The expected size comes from the header's game count, so that count needs limits of its own:
  // 1066 passes and 1067 does not, though the size fits both times. No data is needed, since this
  // block is judged by size alone.
  League l;
  l.header.games = 1066;
  EXPECT_EQ(NLCheckBlock(NLPBlock::SeasonSchedule, nullptr, 1066 * 8, l.header), NLP_OK);
  l.header.games = 1067;
  EXPECT_NE(NLCheckBlock(NLPBlock::SeasonSchedule, nullptr, 1067 * 8, l.header), NLP_OK);
  l.header.games = -1;
  // -1 * 8 is -8, so a comparison of sizes alone would accept this; the negative count has to be
  // refused first.
  EXPECT_NE(NLCheckBlock(NLPBlock::SeasonSchedule, nullptr, -8, l.header), NLP_OK);
  l.header.games = 0;
  EXPECT_EQ(NLCheckBlock(NLPBlock::SeasonSchedule, nullptr, 0, l.header), NLP_OK);
}

TEST(BlockSizes, TradedCareersNeedPlayerIndices) {
  League l;
  std::vector<uint8_t> data(2 * 344 + 1);
  // Each 344-byte record starts with its player index, so the two indices lie at offsets 0 and
  // 344. 1293 and 0 are the ends of the valid range.
  const int32_t first = 1293, second = 0;
  std::memcpy(data.data(), &first, 4);
  std::memcpy(data.data() + 344, &second, 4);
  EXPECT_EQ(NLCheckBlock(NLPBlock::TradedCareers, data.data(), 689, l.header), NLP_OK);
  // Only the one extra byte, hence no records; the indices still in the buffer lie past the given
  // size and are not looked at.
  EXPECT_EQ(NLCheckBlock(NLPBlock::TradedCareers, data.data(), 1, l.header), NLP_OK) << "no traded player";
  // The bad index goes into the second record while the first stays valid, so a check that stopped
  // after one record would be caught. -1 shows that the lower end is tested as well.
  for (int32_t bad : {1294, -1}) {
    std::memcpy(data.data() + 344, &bad, 4);
    EXPECT_EQ(NLCheckBlock(NLPBlock::TradedCareers, data.data(), 689, l.header), NLP_BADRECORD) << bad;
  }
}

// ---- capped unpacking -----------------------------------------------------------------

std::vector<uint8_t> pack(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out(SKWEncodeBound(data.size()));
  const int32_t n = SKWEncode(data, out);
  // Cut from the worst-case bound to the bytes really written; the damaged-stream test depends on
  // the last byte belonging to the stream.
  out.resize(static_cast<size_t>(n));
  return out;
}

TEST(Unpack, RoundTripsUpToTheCap) {
  std::vector<uint8_t> data(5000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i % 13);
  std::vector<uint8_t> out;
  // The cap is inclusive: 5000 bytes unpack under a cap of 5000, and the next test refuses the
  // same length under 4999.
  EXPECT_EQ(NLPUnpack(pack(data), 5000, &out), NLP_OK);
  EXPECT_EQ(out, data);
  // Empty input is valid and yields empty output. The 5000 bytes from the call before must be
  // gone, so the output is replaced and not appended to.
  EXPECT_EQ(NLPUnpack({}, 5000, &out), NLP_OK);
  EXPECT_TRUE(out.empty());
}

TEST(Unpack, RefusesOverCapDamagedAndForeignStreams) {
  std::vector<uint8_t> data(5000, 7);
  const auto packed = pack(data);
  // Filled beforehand to show that a refusal empties the output, unlike CommishCheckResult, which
  // leaves its output as it was.
  std::vector<uint8_t> out = {1, 2, 3};
  EXPECT_EQ(NLPUnpack(packed, 4999, &out), NLP_BADSIZE);
  EXPECT_TRUE(out.empty());
  auto cut = packed;
  cut.resize(cut.size() - 1);
  EXPECT_EQ(NLPUnpack(cut, 5000, &out), NLP_BADSIZE);
  auto foreign = packed;
  foreign[0] = 0x42;
  EXPECT_EQ(NLPUnpack(foreign, 5000, &out), NLP_BADSIZE);
  const std::vector<uint8_t> headerOnly = {0x10, 0xFB, 0x00};
  EXPECT_EQ(NLPUnpack(headerOnly, 5000, &out), NLP_BADSIZE);
}

// ---- passwords --------------------------------------------------------------------------

bool containsText(const uint8_t* data, size_t size, const char* text) {
  // Built with an explicit size, because the data holds zero bytes that would otherwise end the
  // search early.
  const std::string hay(reinterpret_cast<const char*>(data), size);
  return hay.find(text) != std::string::npos;
}

TEST(MaskPasswords, LeavesOnlyTheMarker) {
  League l;
  std::strcpy(l.header.team[0].password, "Secret1");
  // Copied by length, since strcpy would stop at the leading zero. The first byte alone decides
  // whether there is a password, but the stale characters behind it must be cleared too.
  std::memcpy(l.header.team[1].password, "\0leftove", 9);  // no password, stale bytes
  // Slot 25 lies outside this four-team league and is masked all the same. Eight characters are
  // the longest password the 9-byte field holds with its terminator.
  std::strcpy(l.header.team[25].password, "abcdefgh");
  CommishMaskPasswords(l.header);
  const uint8_t marker[9] = {1, 0, 0, 0, 0, 0, 0, 0, 0};
  const uint8_t none[9] = {};
  // All nine bytes are compared, so a mask that wrote only the marker and left "ecret1" behind it
  // would fail.
  EXPECT_EQ(std::memcmp(l.header.team[0].password, marker, 9), 0);
  EXPECT_EQ(std::memcmp(l.header.team[1].password, none, 9), 0);
  EXPECT_EQ(std::memcmp(l.header.team[2].password, none, 9), 0);
  EXPECT_EQ(std::memcmp(l.header.team[25].password, marker, 9), 0);
  // The marker still counts as a password, so the receiver can tell that a team is protected
  // without learning the text.
  EXPECT_TRUE(NLPHasPassword(l.header.team[0]));
  EXPECT_FALSE(NLPHasPassword(l.header.team[1]));
}

// A minimal league file image: header, directory, one league header chunk.
std::vector<uint8_t> fileWith(const LeagueHeader& lh) {
  std::vector<uint8_t> image(db::kDataOffset + sizeof lh);
  db::DBHeader h{};
  h.fileSize = static_cast<uint32_t>(image.size());
  h.version = db::kFormatVersion;
  h.chunkCount = 1;
  db::DBChunkEntry e{};
  e.size = sizeof lh;
  e.type = db::kChunkLeagueHeader;
  e.count = 1;
  e.recordSize = sizeof lh;
  // Counted from the start of the image, not from the end of the directory; the header is copied
  // to the same place below.
  e.offset = db::kDataOffset;
  std::memcpy(image.data(), &h, sizeof h);
  std::memcpy(image.data() + db::kDirectoryOffset, &e, sizeof e);
  std::memcpy(image.data() + db::kDataOffset, &lh, sizeof lh);
  return image;
}

TEST(MaskPasswords, FileImageLosesEveryPassword) {
  League l;
  std::strcpy(l.header.team[3].password, "Zq9xPw");
  auto image = fileWith(l.header);
  // Without this the search after masking would prove nothing, as the text might never have been
  // in the image.
  ASSERT_TRUE(containsText(image.data(), image.size(), "Zq9xPw"));
  EXPECT_EQ(CommishMaskFilePasswords(image), NLP_OK);
  EXPECT_FALSE(containsText(image.data(), image.size(), "Zq9xPw"));
  LeagueHeader back;
  std::memcpy(&back, image.data() + db::kDataOffset, sizeof back);
  EXPECT_EQ(back.team[3].password[0], 1);
  EXPECT_EQ(back.seed, l.header.seed);
}

TEST(MaskPasswords, DamagedImageIsLeftAlone) {
  League l;
  std::strcpy(l.header.team[3].password, "Zq9xPw");
  auto image = fileWith(l.header);
  db::DBChunkEntry e;
  std::memcpy(&e, image.data() + db::kDirectoryOffset, sizeof e);
  e.offset = static_cast<uint32_t>(image.size());  // past the end
  std::memcpy(image.data() + db::kDirectoryOffset, &e, sizeof e);
  // Taken after the damage, so the comparison shows that the refusal changed nothing. The password
  // is therefore still in the image, and the result has to be looked at before the image is used.
  const auto before = image;
  EXPECT_EQ(CommishMaskFilePasswords(image), NLP_BADRECORD);
  EXPECT_EQ(image, before);
  // 100 bytes cannot hold a league header, which alone takes 6732.
  std::vector<uint8_t> tiny(100);
  EXPECT_EQ(CommishMaskFilePasswords(tiny), NLP_BADRECORD);
}

// ---- challenge and proof ------------------------------------------------------------------

struct Proofs : ::testing::Test {
  CommishAuth auth{};
  const uint32_t seed = 0xCAFEF00D;
  const char* stored = "Pass8chr";
  std::array<uint8_t, 16> random{};
  void SetUp() override {
    // Fixed bytes instead of CommishRandomBytes keep each run the same: 1, 32, 63 and so on,
    // wrapping at 256, so index 9 gives 280 - 256 = 24.
    for (size_t i = 0; i < random.size(); ++i) random[i] = static_cast<uint8_t>(i * 31 + 1);
  }
  // Plays the client's part for the challenge now in auth, so CommishBeginChallenge must have run
  // first. The typed text goes into a local buffer because NLAnswerChallenge wipes it, and at most
  // 8 characters are copied so that the ninth byte stays the terminator.
  std::array<uint8_t, NLP_PROOFSIZE> answer(const char* typedText) {
    uint8_t challenge[NLP_CHALLENGESIZE];
    std::memcpy(challenge, auth.challenge, sizeof challenge);
    char typed[9] = {};
    std::memcpy(typed, typedText, std::min<size_t>(8, std::strlen(typedText)));
    return NLAnswerChallenge(challenge, seed, typed);
  }
};

TEST_F(Proofs, ChallengeCarriesSlotAndRandomBytes) {
  CommishBeginChallenge(auth, 7, random);
  EXPECT_EQ(auth.challenge[0], '?');
  EXPECT_EQ(auth.challenge[1], 7);
  EXPECT_EQ(std::memcmp(auth.challenge + 2, random.data(), 16), 0);
  EXPECT_EQ(NLParseChallenge(auth.challenge, NLP_CHALLENGESIZE), 7);
  EXPECT_EQ(NLParseChallenge(auth.challenge, NLP_CHALLENGESIZE - 1), -1);
  uint8_t bad[NLP_CHALLENGESIZE];
  std::memcpy(bad, auth.challenge, sizeof bad);
  // Slots end at 25, so 26 is the first number refused even though the length is right.
  bad[1] = 26;
  EXPECT_EQ(NLParseChallenge(bad, NLP_CHALLENGESIZE), -1);
}

TEST_F(Proofs, RightPasswordIsAcceptedOnce) {
  CommishBeginChallenge(auth, 7, random);
  const auto proof = answer("Pass8chr");
  // The slot travels as a letter, 7 as 'h', which is the form NLPParseCommand reads back.
  EXPECT_EQ(proof[0], 'a' + 7);
  EXPECT_EQ(CommishCheckProof(auth, proof.data(), NLP_PROOFSIZE, 7, seed, stored), 1);
  EXPECT_EQ(auth.wrong, 0);
  EXPECT_EQ(auth.pending, 0);
  // The same proof again: the challenge is used up.
  EXPECT_EQ(CommishCheckProof(auth, proof.data(), NLP_PROOFSIZE, 7, seed, stored), 0);
}

TEST_F(Proofs, ReplayOnANewChallengeFails) {
  CommishBeginChallenge(auth, 7, random);
  const auto captured = answer("Pass8chr");
  CommishAuth fresh{};
  // One changed bit is enough: the proof is bound to the random bytes, so an answer to one
  // challenge does not fit another for the same slot and password.
  random[0] ^= 1;
  CommishBeginChallenge(fresh, 7, random);
  EXPECT_EQ(CommishCheckProof(fresh, captured.data(), NLP_PROOFSIZE, 7, seed, stored), 0);
  EXPECT_EQ(fresh.wrong, 1);
}

struct WrongCase {
  const char* name;
  const char* typed;
  // The slot the commissioner checks against; the challenge and the answer are for slot 7 in each
  // case.
  int slot;
  // Added to the seed on the client's side only, as if the password had been typed for another
  // league.
  uint32_t seedDelta;
};

class WrongProofs : public Proofs, public ::testing::WithParamInterface<WrongCase> {};

TEST_P(WrongProofs, AreRefusedAndCounted) {
  const WrongCase& c = GetParam();
  CommishBeginChallenge(auth, 7, random);
  uint8_t challenge[NLP_CHALLENGESIZE];
  std::memcpy(challenge, auth.challenge, sizeof challenge);
  char typed[9] = {};
  std::memcpy(typed, c.typed, std::min<size_t>(8, std::strlen(c.typed)));
  const auto proof = NLAnswerChallenge(challenge, seed + c.seedDelta, typed);
  EXPECT_EQ(CommishCheckProof(auth, proof.data(), NLP_PROOFSIZE, c.slot, seed, stored), 0);
  EXPECT_EQ(auth.wrong, 1);
  // A wrong proof uses up the challenge just as a right one does, so each further try needs a new
  // challenge.
  EXPECT_EQ(auth.pending, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, WrongProofs,
                         ::testing::Values(WrongCase{"wrongCase", "pass8chr", 7, 0},
                                           WrongCase{"prefix", "Pass8ch", 7, 0},
                                           WrongCase{"empty", "", 7, 0},
                                           WrongCase{"otherLeague", "Pass8chr", 7, 1},
                                           WrongCase{"otherSlot", "Pass8chr", 6, 0}),
                         [](const ::testing::TestParamInfo<WrongCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(Proofs, MalformedProofsAndNoChallengeAreRefused) {
  CommishBeginChallenge(auth, 7, random);
  auto proof = answer("Pass8chr");
  EXPECT_EQ(CommishCheckProof(auth, proof.data(), NLP_PROOFSIZE - 1, 7, seed, stored), 0);
  // Begun anew so that the wrong letter is the only reason for the next refusal. Slot and random
  // bytes are the same, so the proof computed above would still fit this challenge.
  CommishBeginChallenge(auth, 7, random);
  proof[0] = 'a' + 6;
  EXPECT_EQ(CommishCheckProof(auth, proof.data(), NLP_PROOFSIZE, 7, seed, stored), 0);
  CommishAuth none{};
  proof[0] = 'a' + 7;
  EXPECT_EQ(CommishCheckProof(none, proof.data(), NLP_PROOFSIZE, 7, seed, stored), 0);
  // One for the short proof and one for the wrong letter: beginning a new challenge does not reset
  // the count, and the third refusal concerned another CommishAuth.
  EXPECT_EQ(auth.wrong, 2);
}

TEST_F(Proofs, TypedPasswordIsWipedAndNotInTheProof) {
  CommishBeginChallenge(auth, 3, random);
  char typed[9] = "Pass8chr";
  const auto proof = NLAnswerChallenge(auth.challenge, seed, typed);
  // The whole buffer is cleared, terminator included, so a caller that needs the password again
  // must keep its own copy.
  for (char c : typed) EXPECT_EQ(c, 0);
  EXPECT_FALSE(containsText(proof.data(), proof.size(), "Pass"));
}

TEST(ProofKey, DependsOnSeedAndCharactersUpToTheTerminator) {
  // Bytes after the terminator must not count: a password field can hold remains of an older,
  // longer password, and both sides would then derive different keys.
  EXPECT_EQ(NLPPasswordKey(1, "abc"), NLPPasswordKey(1, "abc\0zz"));
  EXPECT_NE(NLPPasswordKey(1, "abc"), NLPPasswordKey(2, "abc"));
  EXPECT_NE(NLPPasswordKey(1, "abc"), NLPPasswordKey(1, "abd"));
  // The hashed bytes are the seed, lowest byte first, then the characters without the terminator:
  // 4 + 3 = 7 bytes. Client and commissioner must both use this layout, or no proof would match.
  const uint8_t material[7] = {1, 0, 0, 0, 'a', 'b', 'c'};
  EXPECT_EQ(NLPPasswordKey(1, "abc"), Sha256(material));
}

TEST(RandomBytes, DifferBetweenCalls) {
  // If the bytes repeated, an old proof would fit a later challenge, which
  // ReplayOnANewChallengeFails rules out only for differing bytes.
  EXPECT_NE(CommishRandomBytes(), CommishRandomBytes());
}

}  // namespace
