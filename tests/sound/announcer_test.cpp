// The arena announcer: clip lists with their skip rules, the front-end
// introduction, sentences played through the clip sequencer on the capture
// device, the done hook, stop, failed reads, the period horn and the rink
// speech tables.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <thread>
#include <string>
#include <vector>

#include "announcer_fixture.h"
#include "cmn/archive.h"
#include "cmn/asyncio.h"

namespace {

using sndtest::Announcer;
using sndtest::testreader;

// numbers() in the fixture gives the same -1 for an entry of size 0, while an offset that belongs
// to no clip gives -99. So X matches a deliberate skip, and a wrong offset can't pass for one.
constexpr int32_t X = -1;  // a skipped entry

// ---- clip lists --------------------------------------------------------------------------

struct ListCase {
  // Used as the suffix of the generated test's name, so it must be unique in the table and hold
  // only letters, digits and underscores.
  const char* name;
  // 1 is the minute call, 2 a goal, 3 a penalty and 4 a penalty shot.
  int32_t kind;
  // The meaning depends on the kind. Goal: assist count, side, scorer slot, assistant slots.
  // Penalty: side, a selector (1 names one player; 0 and 2 name two), then slot and penalty code
  // for each player. Penalty shot: side, goalie flag, shooter slot, goalie slot. Minute: the
  // period. Values not given are zero.
  std::array<int32_t, 6> v;
  // The length is fixed by the kind, not by what is said: 9 for goals and penalties, 6 for penalty
  // shots, 1 for the minute. Unused places are X. A number or name has two recordings: the closing
  // one ends the sentence, the other leads on. Home 0 as an unassisted scorer ends on 444, but
  // with an assist to follow he gets 445.
  std::vector<int32_t> clips;
};

// Home team 1 says 290 (goal), 291 (penalty), 292 (penalty shot); away
// team 2 293..295. Home 0 is #7 (124 / 22) named 444 / 445, home 1 #12
// (129 / 27) 446 / 447, home 2 #33 (150 / 48) has no name clip, home 3
// wears 150 (no number clip) and is named 450 / 451, home 4 #44 (161 / 59)
// has the last name code, 8624 / 8625. Away 0 #30 (147 / 45) 452 / 453,
// away 1 #31 (148 / 46) has no name clip.
const ListCase kLists[] = {
    {"goal_unassisted", 2, {0, 0, 0}, {290, 124, 444, X, X, X, X, X, X}},
    {"goal_unassisted_without_name_ends_on_the_number", 2, {0, 0, 2}, {290, 48, X, X, X, X, X, X, X}},
    {"goal_one_assist", 2, {1, 0, 0, 1}, {290, 124, 445, 4, 129, 446, X, X, X}},
    {"goal_only_assistant_without_name", 2, {1, 0, 0, 2}, {290, 124, 445, 4, 48, X, X, X, X}},
    {"goal_two_assists", 2, {2, 0, 0, 1, 4}, {290, 124, 445, 4, 129, 447, 2, 161, 8624}},
    {"goal_second_assistant_without_name", 2, {2, 0, 1, 0, 2}, {290, 129, 447, 4, 124, 445, 2, 48, X}},
    {"goal_scorer_without_name_keeps_the_continuing_number", 2, {2, 0, 2, 0, 1},
     {290, 150, X, 4, 124, 445, 2, 129, 446}},
    {"goal_scorer_number_above_99", 2, {0, 0, 3}, {290, X, 450, X, X, X, X, X, X}},
    {"goal_scorer_slot_outside_the_roster", 2, {0, 0, 20}, {290, X, X, X, X, X, X, X, X}},
    {"goal_away", 2, {0, 1, 0}, {293, 147, 452, X, X, X, X, X, X}},
    {"penalty_one_player", 3, {0, 1, 0, 0x0100}, {291, 11, 124, 445, 217, X, X, X, X}},
    {"penalty_one_player_without_name", 3, {0, 1, 2, 0x0201}, {291, 11, 150, X, 250, X, X, X, X}},
    {"penalty_two_players", 3, {0, 0, 0, 0x0000, 1, 0x0401}, {291, 10, 124, 445, 218, 3, 129, 447, 263}},
    {"penalty_second_player_without_name", 3, {1, 2, 0, 0x0301, 1, 0x0001}, {294, 10, 147, 453, 262, 3, 148, X, 220}},
    {"penalty_kind_beyond_the_table", 3, {0, 1, 0, 0x0014}, {291, 11, 124, 445, X, X, X, X, X}},
    {"penalty_variant_beyond_the_table", 3, {0, 1, 0, 0x0500}, {291, 11, 124, 445, X, X, X, X, X}},
    {"penalty_last_kind_five_flagged", 3, {1, 1, 0, 0x040D}, {294, 11, 147, 453, 248, X, X, X, X}},
    {"penalty_shot_without_goalie", 4, {0, 0, 0}, {292, 124, 445, X, X, X}},
    {"penalty_shot_with_goalie", 4, {0, 1, 0, 0}, {292, 124, 445, 0, 147, 452}},
    {"penalty_shot_goalie_without_name", 4, {0, 1, 0, 1}, {292, 124, 445, 0, 46, X}},
    {"penalty_shot_away_shooter", 4, {1, 1, 0, 0}, {295, 147, 453, 0, 124, 444}},
    {"minute_period_0", 1, {0}, {7}},
    {"minute_period_1", 1, {1}, {8}},
    {"minute_period_2", 1, {2}, {9}},
    {"minute_period_3", 1, {3}, {12}},
    {"minute_period_4", 1, {4}, {12}},
};

// Takes the whole announcer fixture, so each row of the table runs with its own set-up, a fresh
// game block and a reset reader.
class ClipLists : public Announcer, public ::testing::WithParamInterface<ListCase> {};

// Builds the list without playing it, then checks it two ways: by mapping archive offsets back to
// clip numbers, and by the numbers the builder itself records in the sentence.
TEST_P(ClipLists, SayTheTableClipsAndSkipTheMissing) {
  const ListCase& c = GetParam();
  start(4);
  SpeechArgs a;
  a.v = c.v;
  PlayerSpeechClip list[kSpeechMaxClips];
  SpeechSentence said;
  ASSERT_EQ(AUDSpeechBuildClips(list, c.kind, a, &said), static_cast<int32_t>(c.clips.size()));
  EXPECT_EQ(numbers(list, static_cast<int32_t>(c.clips.size())), c.clips);
  // What the sentence says is recorded by clip number alike.
  EXPECT_EQ(said.kind, c.kind);
  // Must stop the test on a mismatch, because the next line uses this count as the end of a range
  // over the clip array.
  ASSERT_EQ(said.count, static_cast<int32_t>(c.clips.size()));
  EXPECT_EQ(std::vector<int32_t>(said.clip.begin(), said.clip.begin() + said.count), c.clips);
  // Every clip's size is the size table's at its number.
  const auto& sizes = sndtest::rinkfixture().archive.sizes;
  const std::vector<int32_t> got = numbers(list, static_cast<int32_t>(c.clips.size()));
  for (size_t i = 0; i < got.size(); ++i) {
    // A skipped entry has the number -1, which would index in front of the size table.
    if (got[i] < 0) continue;
    // The size table holds one little-endian 32-bit value per clip number, so clip 124 has its
    // size at byte 4 * 124 = 496.
    const uint8_t* s = sizes.data() + 4 * got[i];
    EXPECT_EQ(list[i].size, s[0] | s[1] << 8 | s[2] << 16 | s[3] << 24) << "entry " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ClipLists, ::testing::ValuesIn(kLists),
                         [](const auto& info) { return std::string(info.param.name); });

// Two outcomes are kept apart here. A team with no clip costs just its own entry and the rest is
// still said, while an argument outside its range, or absent game data, refuses the whole list
// with -2.
TEST_F(Announcer, TeamsBeyondTheTablesAndBadArgumentsAreMissingNotReadsPastTheTables) {
  start(4);
  PlayerSpeechClip list[kSpeechMaxClips];
  SpeechArgs a;
  // Team clips are numbered 287 + 3 * team + event, so team 255 would come out as 287 + 765 =
  // 1052, a number in the range of the name clips. The entry has to be skipped instead.
  game->game.side[0].team = 255;
  a.v = {0, 0, 0};
  ASSERT_EQ(AUDSpeechBuildClips(list, 2, a), 9);
  EXPECT_EQ(numbers(list, 3), (std::vector<int32_t>{X, 124, 444}));
  a.v = {3, 0, 0};
  EXPECT_EQ(AUDSpeechBuildClips(list, 2, a), -2) << "three assists";
  a.v = {0, 2, 0};
  EXPECT_EQ(AUDSpeechBuildClips(list, 2, a), -2) << "no side 2";
  a.v = {2, 1, 0};
  EXPECT_EQ(AUDSpeechBuildClips(list, 3, a), -2);
  EXPECT_EQ(AUDSpeechBuildClips(list, 4, a), -2);
  a.v = {-1, 1, 0};
  EXPECT_EQ(AUDSpeechBuildClips(list, 3, a), -2);
  // Only the global pointer is cleared. The fixture's unique_ptr still owns the block and frees it
  // as usual.
  pggame = nullptr;
  a.v = {0, 0, 0};
  EXPECT_EQ(AUDSpeechBuildClips(list, 2, a), -2) << "no game block";
  AUDRinkSpeechFree();
  a.v = {0};
  EXPECT_EQ(AUDSpeechBuildClips(list, 1, a), -2) << "no tables";
}

// The table has five entries per penalty kind. The low byte of a code picks the kind and the next
// byte the variant, so the entry is 5 * kind + variant.
TEST_F(Announcer, PenaltyClipTableCoversClips217To286Once) {
  const std::array<uint16_t, 15> first = {218, 217, 249, 261, 260, 220, 219, 250, 262, 263, 222, 221, 251, 264, 265};
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(AUDPenaltyClipTable[i], first[i]) << i;
  // A set drops duplicates, so equal sizes mean that no clip is listed twice. It is also sorted,
  // which makes its two ends the lowest and highest clip.
  std::set<int32_t> seen(AUDPenaltyClipTable.begin(), AUDPenaltyClipTable.end());
  EXPECT_EQ(seen.size(), AUDPenaltyClipTable.size());
  EXPECT_EQ(*seen.begin(), kClipPenaltyFirst);
  EXPECT_EQ(*seen.rbegin(), kClipPenaltyLast);
  // Kind 2, variant 4: entry 5 * 2 + 4 = 14, the last of the fifteen values listed above.
  EXPECT_EQ(AUDPenaltyClip(0x0402), 265);
  EXPECT_EQ(AUDPenaltyClip(0x000D), 244);
  // Kinds run from 0 to 13 and variants from 0 to 4. Without the variant check, 0x0500 would land
  // on entry 5, which belongs to kind 1.
  EXPECT_EQ(AUDPenaltyClip(0x000E), -1);
  EXPECT_EQ(AUDPenaltyClip(0x0500), -1);
  EXPECT_EQ(AUDPenaltyClip(0x10000), 218) << "only the two low bytes count";
}

// ---- the rink speech tables ----------------------------------------------------------------

TEST_F(Announcer, RinkTablesByLanguageSwedishAndFinnishSpeakEnglish) {
  RinkSpeechRows r{};
  // Indexed by the language setting; the columns are the rows of the archive, its index table and
  // its size table.
  const int32_t want[4][3] = {{71, 283, 284}, {74, 289, 290}, {73, 287, 288}, {72, 285, 286}};
  for (int32_t l = 0; l < 4; ++l) {
    ASSERT_TRUE(AUDRinkSpeechRows(l, &r));
    EXPECT_EQ(r.archive, want[l][0]);
    EXPECT_EQ(r.index, want[l][1]);
    EXPECT_EQ(r.size, want[l][2]);
  }
  EXPECT_FALSE(AUDRinkSpeechRows(4, &r));
  EXPECT_FALSE(AUDRinkSpeechRows(-1, &r));
  // The languages have rows of their own in the file table, but three of them carry the same file
  // names. That is why one set of English files in the fixture serves settings 0, 1 and 3.
  for (int32_t row : {72, 74}) EXPECT_STREQ(kRFFiles[row].name, kRFFiles[71].name);
  for (int32_t row : {285, 289}) EXPECT_STREQ(kRFFiles[row].name, kRFFiles[283].name);
  for (int32_t row : {286, 290}) EXPECT_STREQ(kRFFiles[row].name, kRFFiles[284].name);
  // The fixture has only the English files: Swedish and Finnish load them,
  // German finds none, and a language outside 0..3 has no tables.
  for (int32_t l : {1, 3, 0}) {
    // No driver is opened in this test: the tables load without one.
    gSettings.language = l;
    EXPECT_EQ(AUDRinkSpeechLoad(), 1) << l;
    EXPECT_EQ(AUDSpeechView().tables, kRinkClipCount);
  }
  gSettings.language = 2;
  EXPECT_EQ(AUDRinkSpeechLoad(), 0);
  // The last pass of the loop left the English tables loaded, so a count of 0 shows that a failed
  // load also drops what was there before.
  EXPECT_EQ(AUDSpeechView().tables, 0);
  gSettings.language = 7;
  EXPECT_EQ(AUDRinkSpeechLoad(), 0);
  gSettings.language = 0;
}

TEST_F(Announcer, ClipsBeyondTheTableOrAtOffsetZeroAreMissing) {
  start(4);
  int32_t offset = 0, size = 0;
  EXPECT_TRUE(AUDRinkClip(444, &offset, &size));
  EXPECT_GT(offset, 0);
  EXPECT_FALSE(AUDRinkClip(kRinkClipCount, &offset, &size));
  // The successful lookup above left a positive offset in this variable, so the zero shows that a
  // failed lookup clears its output.
  EXPECT_EQ(offset, 0);
  EXPECT_FALSE(AUDRinkClip(-1, &offset, &size));
  // Clip 1 is within the table but is not among the fixture's clips. Its index entry is 0, which
  // stands for an absent clip.
  EXPECT_FALSE(AUDRinkClip(1, &offset, &size)) << "offset 0: not in the archive";
}

// ---- start and stop ------------------------------------------------------------------------

TEST_F(Announcer, InitChecksTheDriverAndTheModeAndIsIdempotent) {
  // The result codes tell the causes apart: -1 when the driver or speech is not ready, -4 for a
  // mode or kind out of range. A sentence that can't be built gives -2 in other tests.
  EXPECT_EQ(AUDSpeechInit(4), -1) << "driver closed";
  ASSERT_EQ(AUDInit(-1), 0);
  EXPECT_EQ(AUDSpeechInit(0), -4);
  EXPECT_EQ(AUDSpeechInit(5), -4);
  EXPECT_FALSE(AUDIsReady(4));
  SpeechArgs a;
  EXPECT_EQ(AUDSpeechPlay(1, a), -1) << "not ready";
  EXPECT_EQ(AUDSpeechStop(), -1);
  EXPECT_EQ(AUDSpeechGetVolume(), -1);
  ASSERT_EQ(AUDSpeechInit(4), 0);
  EXPECT_TRUE(AUDIsReady(4));
  EXPECT_TRUE(sndclipview().installed);
  // The sequencer's volume has 16 fraction bits on a scale of 0 to 127. The division is in
  // integers: 80 * 127 / 100 = 101, which is then multiplied by 65536.
  EXPECT_EQ(sndclipview().volume, 80 * 127 / 100 * 65536) << "the rink speech volume";
  // Kept so that the bank can still be looked up after shutdown, when the view no longer describes
  // a started announcer.
  const int32_t bank = AUDSpeechView().bank;
  EXPECT_GE(bank, 0);
  EXPECT_EQ(sndbankentries(bank), kSpeechPatches);
  // A second init succeeds but ignores the mode it is given. Changing the mode takes
  // AUDSpeechReinit, as below.
  EXPECT_EQ(AUDSpeechInit(2), 0) << "already started: nothing changes";
  EXPECT_EQ(AUDSpeechView().mode, 4);
  EXPECT_EQ(AUDSpeechPlay(6, a), -4);
  EXPECT_EQ(AUDSpeechPlay(-1, a), -4);
  EXPECT_EQ(AUDSpeechReinit(7), -4);
  ASSERT_EQ(AUDSpeechReinit(2), 0);
  EXPECT_EQ(AUDSpeechView().mode, 2);
  AUDSpeechShutdown();
  EXPECT_FALSE(AUDIsReady(4));
  EXPECT_FALSE(sndclipview().installed);
  EXPECT_EQ(sndbankimage(bank), nullptr) << "the speech bank is released";
  AUDSpeechShutdown();  // a no-op
}

TEST_F(Announcer, VolumeIsClampedRememberedAndFaded) {
  start(4);
  ASSERT_EQ(AUDSpeechSetVolume(150, 10), 0);
  EXPECT_EQ(AUDSpeechGetVolume(), 100);
  EXPECT_EQ(sndclipview().volumetarget, 127 * 65536);
  // The whole change is spread over the updates asked for: 26 * 65536 / 10 = 170393 per update
  // after truncation.
  EXPECT_EQ(sndclipview().volumestep, (127 - 101) * 65536 / 10) << "from 80 percent (101) over 10 updates";
  // The negative target is clamped to 0. No update has run since the volume was set, so the fade
  // starts from 101 and not from the target of 127.
  AUDSpeechFade(-5);
  EXPECT_EQ(AUDSpeechGetVolume(), 0);
  EXPECT_EQ(sndclipview().volumestep, -(101 * 65536) / 25) << "25 steps from where the volume stands";
}

// A paused announcer refuses a request with -1 instead of keeping it for later, so the caller has
// to ask again after resuming. Once accepted, the sentence counts as running even before the first
// service.
TEST_F(Announcer, PauseMakesSpeechNotReadyUntilResume) {
  start(4);
  AUDPause();
  SpeechArgs a;
  EXPECT_EQ(AUDSpeechPlay(1, a), -1);
  AUDResume();
  EXPECT_EQ(AUDSpeechPlay(1, a), 0);
  EXPECT_TRUE(AUDSpeechRunning());
}

// ---- sentences -----------------------------------------------------------------------------

TEST_F(Announcer, GoalSentencePlaysInOrderEachClipStartingWithOneSecondLeft) {
  // Play only issues the reads. AUDService is what hands finished reads to the clip sequencer, and
  // later what notices the end, frees the clips and calls the hook. The test therefore has to keep
  // both the sound updates and the services going.
  start(4);
  AUDSpeechSetDoneHook(onhook);
  SpeechArgs a;
  a.v = {2, 0, 0, 1, 4};
  ASSERT_EQ(AUDSpeechPlay(2, a), 0);
  EXPECT_EQ(testreader.lastrow, 71) << "the English rink archive";
  const std::vector<int32_t> want = {290, 124, 445, 4, 129, 447, 2, 161, 8624};
  ASSERT_EQ(numbers(AUDSpeechClips(), 9), want);
  // Marks where the capture stands now, so the loudness check at the end measures this sentence
  // alone.
  const size_t origin = plat::audio_captured().size();
  AUDService();
  // Every read had completed: all nine are queued, and the sequencer runs.
  EXPECT_EQ(AUDSpeechView().queued, 9);
  EXPECT_EQ(AUDSpeechView().patches, 9);
  EXPECT_TRUE(AUDSpeechView().sequencerstarted);
  EXPECT_TRUE(AUDSpeechIsPlaying());
  // The update at which each ring entry started.
  std::vector<int32_t> startedat(9, -1);
  // The bound makes a sentence that never ends fail at the assertion after the loop instead of
  // hanging the test.
  int32_t u = 0;
  for (; u < 3000 && AUDSpeechRunning(); ++u) {
    // One update per pass, because start times are recorded to the update. State 8 marks an entry
    // that has not started yet; the first pass that sees another state gives its start.
    run(1);
    for (int32_t e = 0; e < 9; ++e)
      if (startedat[static_cast<size_t>(e)] < 0 && sndclipstate(e) != 8) startedat[static_cast<size_t>(e)] = u;
    if (u % 10 == 9) AUDService();
  }
  ASSERT_FALSE(AUDSpeechRunning());
  EXPECT_EQ(hookcalls, 1);
  // Each clip starts when the one before has a second left (within two
  // updates of the mix); its spoken part has ended by then.
  for (size_t i = 1; i < want.size(); ++i) {
    const int32_t gap = startedat[i] - startedat[i - 1];
    // An update is a hundredth of a second here, so clip lengths and gaps compare directly. Clip
    // 290 lasts 140 + 10 * (290 % 7) = 170 hundredths, and the next clip is due 70 updates after
    // it started.
    EXPECT_NEAR(gap, sndtest::clipcs(want[i - 1]) - 100, 2) << "clip " << i;
    // The shortest fixture clip lasts 140 hundredths, which leaves a gap of about 40, still longer
    // than the 30 of the spoken part. Shorter quiet tails in the fixture would make the words
    // overlap.
    EXPECT_GE(gap, sndtest::kSpokenCs) << "spoken parts overlap at clip " << i;
  }
  EXPECT_GT(rms(origin).first, 0) << "the sentence was heard";
  // Everything is given back.
  EXPECT_EQ(AUDSpeechView().patches, 0);
  EXPECT_EQ(AUDSpeechClips(), nullptr);
  // A service with no sentence running must be harmless and must not call the hook again.
  EXPECT_EQ(AUDService(), 0);
  EXPECT_EQ(hookcalls, 1) << "the hook runs once";
}

TEST_F(Announcer, SequencerStartsOnceMoreThanHalfAreQueued) {
  start(4);
  SpeechArgs a;
  a.v = {2, 0, 0, 1, 4};
  // Must be set before the request, since the reader fixes a read's status at the moment the read
  // is issued.
  testreader.hold = true;
  ASSERT_EQ(AUDSpeechPlay(2, a), 0);
  AUDService();
  EXPECT_EQ(AUDSpeechView().queued, 0);
  EXPECT_FALSE(AUDSpeechView().sequencerstarted);
  // Four of nine read: not yet more than half.
  for (int32_t id = 1; id <= 4; ++id) testreader.status[static_cast<size_t>(id - 1)] = 1;
  AUDService();
  EXPECT_EQ(AUDSpeechView().queued, 4);
  EXPECT_FALSE(AUDSpeechView().sequencerstarted);
  // Ids start at 1, so this completes read 5. Twice five is 10, more than nine, while twice four
  // was only 8: this read tips the balance.
  testreader.status[4] = 1;
  AUDService();
  EXPECT_EQ(AUDSpeechView().next, 5);
  EXPECT_TRUE(AUDSpeechView().sequencerstarted);
  sndtest::releasereads();
  EXPECT_GE(playout(), 0);
  EXPECT_EQ(sndclipview().pending, 0);
}

TEST_F(Announcer, SequencerThatRanDryBeforeTheLastReadsIsStartedAgain) {
  start(4);
  AUDSpeechSetDoneHook(onhook);
  SpeechArgs a;
  a.v = {2, 0, 0, 1, 4};
  testreader.hold = true;
  ASSERT_EQ(AUDSpeechPlay(2, a), 0);
  // Five of nine is just enough to start the sequencer, which leaves four clips that it can't know
  // about when it runs out.
  for (int32_t id = 1; id <= 5; ++id) testreader.status[static_cast<size_t>(id - 1)] = 1;
  AUDService();
  ASSERT_TRUE(AUDSpeechView().sequencerstarted);
  // The five play out while the last four reads are still under way.
  for (int32_t u = 0; u < 2000 && AUDSpeechIsPlaying(); ++u) run(1);
  // The two queries differ here. The sequencer has nothing left to play, but the sentence is still
  // running because reads are outstanding. Ending it on the first condition would lose the last
  // four clips.
  ASSERT_FALSE(AUDSpeechIsPlaying());
  EXPECT_TRUE(AUDSpeechRunning());
  sndtest::releasereads();
  AUDService();
  EXPECT_EQ(AUDSpeechView().queued, 9);
  EXPECT_TRUE(AUDSpeechIsPlaying()) << "the rest is spoken, not dropped";
  EXPECT_GE(playout(), 0);
  // State 7 marks an entry that has been played. Entries 5 to 8 are the clips whose reads came
  // late.
  for (int32_t e = 5; e < 9; ++e) EXPECT_EQ(sndclipstate(e), 7) << "entry " << e << " played";
  EXPECT_EQ(hookcalls, 1);
}

// A dropped request returns 0 just like an accepted one, so the caller can't tell the two apart by
// the result. The evidence is that no read was added and the clip list is unchanged.
TEST_F(Announcer, RequestWhileASentenceRunsIsDropped) {
  start(4);
  SpeechArgs a;
  a.v = {0, 0, 0};
  ASSERT_EQ(AUDSpeechPlay(2, a), 0);
  const int32_t reads = static_cast<int32_t>(testreader.status.size());
  SpeechArgs b;
  b.v = {1};
  EXPECT_EQ(AUDSpeechPlay(1, b), 0);
  EXPECT_EQ(static_cast<int32_t>(testreader.status.size()), reads) << "nothing read";
  EXPECT_EQ(numbers(AUDSpeechClips(), 3), (std::vector<int32_t>{290, 124, 444}));
}

TEST_F(Announcer, StopEndsTheSentenceAtTheNextServiceAndTheHookRunsOnce) {
  start(4);
  AUDSpeechSetDoneHook(onhook);
  SpeechArgs a;
  a.v = {2, 0, 0, 1, 4};
  ASSERT_EQ(AUDSpeechPlay(2, a), 0);
  AUDService();
  // Twenty updates leave the first clip, which lasts 170, in the middle of playing, so the stop
  // has a live voice to end.
  run(20);
  ASSERT_TRUE(AUDSpeechIsPlaying());
  // The stop silences the sequencer at once but leaves the clean-up to the next service. Until
  // then the sentence counts as running, and the hook is called from the service and not from
  // inside the stop.
  EXPECT_EQ(AUDSpeechStop(), 0);
  EXPECT_FALSE(AUDSpeechIsPlaying());
  EXPECT_TRUE(AUDSpeechRunning());
  EXPECT_EQ(hookcalls, 0);
  AUDService();
  EXPECT_FALSE(AUDSpeechRunning());
  EXPECT_EQ(hookcalls, 1);
  EXPECT_EQ(AUDSpeechView().patches, 0);
  run(5);
  AUDService();
  EXPECT_EQ(hookcalls, 1);
  EXPECT_LT(sndvoiceindex(sndclipview().current), 0) << "the clip that played was stopped";
}

TEST_F(Announcer, StopBeforeTheReadsCompletedCancelsThem) {
  start(4);
  AUDSpeechSetDoneHook(onhook);
  SpeechArgs a;
  a.v = {0, 0, 0};
  testreader.hold = true;
  ASSERT_EQ(AUDSpeechPlay(2, a), 0);
  ASSERT_EQ(AUDSpeechStop(), 0);
  AUDService();
  EXPECT_FALSE(AUDSpeechRunning());
  EXPECT_EQ(hookcalls, 1);
  // The set-up resets the reader, so the ids begin at 1: one for each of the three clips in an
  // unassisted goal. The skipped entries issue no read and have nothing to cancel.
  EXPECT_EQ(testreader.cancelled, (std::vector<int32_t>{1, 2, 3})) << "no read may land in a freed block";
  EXPECT_FALSE(AUDSpeechIsPlaying());
}

TEST_F(Announcer, ShutdownCancelsPendingReadsAndFreesEverything) {
  start(4);
  SpeechArgs a;
  // A goal with one assist needs six reads: 290, 124, 445, 4, 129 and 446. The first is completed
  // and queued below, which is why just ids 2 to 6 are cancelled.
  a.v = {1, 0, 0, 1};
  testreader.hold = true;
  ASSERT_EQ(AUDSpeechPlay(2, a), 0);
  testreader.status[0] = 1;
  AUDService();
  EXPECT_EQ(AUDSpeechView().queued, 1);
  AUDSpeechShutdown();
  EXPECT_EQ(testreader.cancelled, (std::vector<int32_t>{2, 3, 4, 5, 6}));
  EXPECT_FALSE(AUDSpeechRunning());
  EXPECT_FALSE(AUDSpeechView().started);
}

TEST_F(Announcer, FailedReadIsSkippedAndTheRestIsSpoken) {
  start(4);
  AUDSpeechSetDoneHook(onhook);
  SpeechArgs a;
  a.v = {0, 0, 0};
  // The read is accepted and gets an id; its failure shows only in the status that the service
  // asks for. Play therefore still succeeds, unlike a refused read, which is already skipped when
  // the sentence starts.
  testreader.failnext = 1;  // the team's clip
  ASSERT_EQ(AUDSpeechPlay(2, a), 0);
  AUDService();
  EXPECT_EQ(AUDSpeechView().queued, 2);
  EXPECT_EQ(AUDSpeechView().patches, 2) << "no patch for the failed read";
  EXPECT_EQ(sndclipview().pending, 2);
  EXPECT_GE(playout(), 0);
  EXPECT_EQ(hookcalls, 1);
}

TEST_F(Announcer, ReadsOfAMissingArchiveFailAndTheSentenceEndsAtOnce) {
  start(4);
  AUDSpeechSetDoneHook(onhook);
  // Changed after start() and without loading again. The clip list still comes from the English
  // tables in memory, while the archive row is taken from the current setting.
  gSettings.language = 2;  // German: no archive in the fixture, no tables loaded
  SpeechArgs a;
  a.v = {1};
  EXPECT_EQ(AUDSpeechPlay(1, a), 0) << "the English tables are still loaded";
  // The archive of the German row resolves: reads of it fail, the clip is
  // skipped and the sentence ends at once.
  EXPECT_EQ(testreader.lastrow, 73);
  AUDService();
  EXPECT_FALSE(AUDSpeechRunning());
  EXPECT_EQ(hookcalls, 1);
}

// The hook that starts the next sentence.
int32_t chainstage = 0;
// Records that the hook installed from inside firsthook() was the one called at the end of the
// second sentence.
void secondhook() { chainstage = 2; }
// Runs while the first sentence is being finished. It installs its successor before it plays, so
// the announcer must already be free for a new request and must not clear the hook after this call
// returns.
void firsthook() {
  chainstage = 1;
  SpeechArgs b;
  b.v = {2};
  AUDSpeechSetDoneHook(secondhook);
  AUDSpeechPlay(1, b);
}

TEST_F(Announcer, HookThatStartsTheNextSentenceKeepsItsNewHook) {
  start(4);
  chainstage = 0;
  AUDSpeechSetDoneHook(firsthook);
  SpeechArgs a;
  a.v = {0};
  ASSERT_EQ(AUDSpeechPlay(1, a), 0);
  // The end is noticed in a service, so the hook can only run on every tenth pass. The loop stops
  // as soon as it has.
  for (int32_t u = 0; u < 3000 && chainstage == 0; ++u) {
    run(1);
    if (u % 10 == 9) AUDService();
  }
  ASSERT_EQ(chainstage, 1);
  ASSERT_TRUE(AUDSpeechRunning()) << "the second sentence runs";
  // Clip 9 is the minute call for period 2, the argument firsthook() passed, so this is the second
  // sentence and not the first one still open.
  EXPECT_EQ(numbers(AUDSpeechClips(), 1), (std::vector<int32_t>{9}));
  ASSERT_GE(playout(), 0);
  EXPECT_EQ(chainstage, 2) << "the new hook was kept and called";
}

TEST_F(Announcer, InitOfTheDriverClearsTheDoneHook) {
  start(4);
  AUDSpeechSetDoneHook(onhook);
  // Closing the driver loses the speech state too, so init and table load are repeated. The
  // sentence then plays to its end, and a hook that survived would have been counted.
  AUDShutdown();
  ASSERT_EQ(AUDInit(-1), 0);
  ASSERT_EQ(AUDSpeechInit(4), 0);
  ASSERT_EQ(AUDRinkSpeechLoad(), 1);
  SpeechArgs a;
  ASSERT_EQ(AUDSpeechPlay(1, a), 0);
  ASSERT_GE(playout(), 0);
  EXPECT_EQ(hookcalls, 0);
}

// ---- the front end -------------------------------------------------------------------------

SpeechArgs intro(int32_t team, int32_t game, int32_t context, const char* first, const char* a, const char* b) {
  SpeechArgs s;
  s.v = {team, game, context};
  s.code = {first, a, b};
  return s;
}

TEST_F(Announcer, IntroWithEveryNameFoundPlaysItsClipsBackToBack) {
  start(kSpeechFrontEndMode);
  AUDSpeechSetDoneHook(onhook);
  // Building the list has to switch the current archive to the intro one. A different name set
  // beforehand shows that the switch is undone.
  setbigfile("SOMEOTHER.VIV");
  ASSERT_EQ(AUDSpeechPlay(0, intro(0, 0, 0, "HVN", "PIN", "RVR")), 0);
  EXPECT_STREQ(getbigfilename(), "SOMEOTHER.VIV") << "the caller's archive is given back";
  EXPECT_EQ(testreader.lastrow, kSpeechFrontEndRow);
  const PlayerSpeechClip* list = AUDSpeechClips();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list[1].size, 0) << "no game number";
  AUDService();
  // Five entries less the skipped game number. Skipped entries take no place in the sequencer's
  // ring, so the four clips are entries 0 to 3.
  EXPECT_EQ(AUDSpeechView().queued, 4);
  // The threshold is the time left in a clip when the next one starts. Rink clips overlap by a
  // second of quiet, but here each clip follows only when the last has ended.
  for (int32_t e = 0; e < 4; ++e) EXPECT_EQ(sndclipentry(e).threshold, 0) << "joined end to end";
  // 60 * 127 / 100 truncates to 76. The front end uses a volume setting of its own, not the rink's
  // 80.
  EXPECT_EQ(sndclipview().volumetarget, 60 * 127 / 100 * 65536) << "the front end's speech volume";
  ASSERT_GE(playout(), 0);
  EXPECT_EQ(hookcalls, 1);
  setbigfile(nullptr);
}

TEST_F(Announcer, IntroNamesByTeamGameAndContext) {
  start(kSpeechFrontEndMode);
  PlayerSpeechClip list[kSpeechMaxClips];
  // Looks an entry up directly in the intro archive, independent of the list builder, and clears
  // the current archive on both sides of the lookup. Note that the find call gives the length
  // first, while the pair holds the offset first.
  auto sizeof_entry = [](const char* name) {
    setbigfile(nullptr);
    RFSetBigByRow(kSpeechFrontEndRow);
    int32_t length = 0, offset = 0;
    AUDBigFileFind(name, &length, &offset);
    setbigfile(nullptr);
    return std::pair<int32_t, int32_t>{offset, length};
  };
  ASSERT_EQ(AUDSpeechBuildClips(list, 0, intro(0, 3, 2, "HVN", "HVN", "PIN")), 5);
  // The first name is left null because the opening clip is drawn at random between two
  // recordings; it is checked separately below.
  const char* names[5] = {nullptr, "TIGAME3.PAT", "TICUP2.PAT", "TAHVN.PAT", "THPIN.PAT"};
  for (int32_t i = 1; i < 5; ++i) {
    const auto [offset, length] = sizeof_entry(names[i]);
    EXPECT_EQ(list[i].offset, offset) << names[i];
    EXPECT_EQ(list[i].size, length) << names[i];
  }
  const auto one = sizeof_entry("TIHVN1.PAT"), two = sizeof_entry("TIHVN2.PAT");
  EXPECT_TRUE(list[0].offset == one.first || list[0].offset == two.first);
  // Teams 46 and above say "TIKV<n>" whatever their code.
  std::set<int32_t> kv;
  // With four equally likely clips, the chance that 40 draws miss one is about 4 * 0.75^40, or 1
  // in 25,000. Far fewer rounds would make the test fail now and then.
  for (int32_t round = 0; round < 40; ++round) {
    ASSERT_EQ(AUDSpeechBuildClips(list, 0, intro(47, 0, 0, nullptr, "HVN", "PIN")), 5);
    kv.insert(list[0].offset);
  }
  EXPECT_EQ(kv.size(), 4u) << "four intros drawn at random";
}

// One introduction with a single flaw. The other arguments are good, so the refusal can only come
// from the flaw the row is named after.
struct IntroFault {
  const char* name;
  int32_t team, game, context;
  const char *first, *a, *b;
};

class IntroFaults : public Announcer, public ::testing::WithParamInterface<IntroFault> {};

// The introduction is all or nothing, unlike a rink sentence, which skips what it lacks. The hook
// is still called, from within the request itself, so a caller that waits for the end is not left
// waiting.
TEST_P(IntroFaults, MissingClipSpeaksNothingAndCallsTheHookAtOnce) {
  const IntroFault& f = GetParam();
  start(kSpeechFrontEndMode);
  AUDSpeechSetDoneHook(onhook);
  EXPECT_EQ(AUDSpeechPlay(0, intro(f.team, f.game, f.context, f.first, f.a, f.b)), -2);
  EXPECT_EQ(hookcalls, 1);
  EXPECT_FALSE(AUDSpeechRunning());
  EXPECT_TRUE(testreader.status.empty()) << "nothing read";
  // The hook has already been called by the request, so a later service must not call it a second
  // time.
  AUDService();
  EXPECT_EQ(hookcalls, 1);
}

INSTANTIATE_TEST_SUITE_P(Table, IntroFaults,
                         ::testing::Values(IntroFault{"home_team_missing", 0, 0, 0, "HVN", "PIN", "XYZ"},
                                           IntroFault{"first_team_missing", 0, 0, 0, "XYZ", "PIN", "RVR"},
                                           IntroFault{"game_number_missing", 0, 4, 0, "HVN", "PIN", "RVR"},
                                           IntroFault{"game_number_too_long", 0, 2000000000, 0, "HVN", "PIN", "RVR"},
                                           IntroFault{"context_missing", 0, 0, 13, "HVN", "PIN", "RVR"},
                                           IntroFault{"context_outside", 0, 0, 14, "HVN", "PIN", "RVR"},
                                           IntroFault{"code_of_two_letters", 0, 0, 0, "HVN", "PI", "RVR"},
                                           IntroFault{"code_of_four_letters", 0, 0, 0, "HVN", "PINX", "RVR"},
                                           IntroFault{"code_with_a_stop", 0, 0, 0, "HVN", "P.N", "RVR"},
                                           IntroFault{"no_code", 0, 0, 0, "HVN", nullptr, "RVR"},
                                           IntroFault{"negative_team", -1, 0, 0, "HVN", "PIN", "RVR"}),
                         [](const auto& info) { return std::string(info.param.name); });

// These kinds are accepted and ignored, which differs from a failed introduction: the result is 0
// and the hook is not called. Code that waits for the hook must not count on it here.
TEST_F(Announcer, FrontEndIgnoresKindsOneToFour) {
  start(kSpeechFrontEndMode);
  AUDSpeechSetDoneHook(onhook);
  SpeechArgs a;
  a.v = {0, 0, 0};
  for (int32_t kind = 1; kind <= 4; ++kind) {
    EXPECT_EQ(AUDSpeechPlay(kind, a), 0) << kind;
    EXPECT_FALSE(AUDSpeechRunning()) << kind;
  }
  EXPECT_EQ(hookcalls, 0);
  EXPECT_TRUE(testreader.status.empty());
}

// ---- listening in --------------------------------------------------------------------------

std::vector<SpeechSentence> heard;
// Stores a copy, so a test can look at the sentence after the announcer has moved on.
void listen(const SpeechSentence& s) { heard.push_back(s); }

// Only the first count places belong to the sentence, so the rest of the fixed-size array is left
// out.
std::vector<int32_t> clipsof(const SpeechSentence& s) { return {s.clip.begin(), s.clip.begin() + s.count}; }

TEST_F(Announcer, WatchHearsEachSentenceThatStartsByItsClips) {
  start(4);
  // The list is shared by the tests in this file and would otherwise still hold sentences from an
  // earlier one.
  heard.clear();
  AUDSpeechSetWatch(listen);
  SpeechArgs a;
  a.v = {1, 0, 0, 2};  // one assist, the assistant without a name clip
  ASSERT_EQ(AUDSpeechPlay(2, a), 0);
  // The watch is called within the request, before any service, so it hears what is going to be
  // said and not what has been played.
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].kind, 2);
  EXPECT_EQ(clipsof(heard[0]), (std::vector<int32_t>{290, 124, 445, 4, 48, X, X, X, X}));
  // A request while it runs is dropped, and not heard.
  SpeechArgs minute;
  minute.v = {2};
  EXPECT_EQ(AUDSpeechPlay(1, minute), 0);
  EXPECT_EQ(heard.size(), 1u);
  // The first sentence must finish here, or the next request would be dropped like the one above.
  ASSERT_GE(playout(), 0);
  EXPECT_EQ(AUDSpeechPlay(1, minute), 0);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(clipsof(heard[1]), (std::vector<int32_t>{9}));
  ASSERT_GE(playout(), 0);
  // A sentence that cannot be built is not heard.
  AUDRinkSpeechFree();
  EXPECT_EQ(AUDSpeechPlay(1, minute), -2);
  EXPECT_EQ(heard.size(), 2u);
  // Without a watch nothing is heard.
  ASSERT_EQ(AUDRinkSpeechLoad(), 1);
  AUDSpeechSetWatch(nullptr);
  EXPECT_EQ(AUDSpeechPlay(1, minute), 0);
  EXPECT_TRUE(AUDSpeechRunning());
  EXPECT_EQ(heard.size(), 2u);
}

// A reader that refuses its first read, then reads as the test reader.
int32_t refusals = 0;
// Returns 0, which is no valid id since ids start at 1, to refuse a read outright. The counter
// drops on each call and lets reads through once it is no longer positive, so a test must set it
// first.
int32_t refusefirst(int32_t offset, void* buffer, int32_t count) {
  if (refusals-- > 0) return 0;
  return sndtest::testread(offset, buffer, count);
}

TEST_F(Announcer, WatchHearsAClipWhoseReadIsRefusedAsSkipped) {
  start(4);
  heard.clear();
  AUDSpeechSetWatch(listen);
  // The shared reader is a constant, so a copy is changed; opening, status and cancelling stay
  // those of the test reader.
  SpeechReader reader = sndtest::kTestReader;
  reader.read = refusefirst;
  refusals = 1;
  AUDSpeechSetReader(&reader);
  SpeechArgs a;
  a.v = {0, 0, 0};
  ASSERT_EQ(AUDSpeechPlay(2, a), 0);
  ASSERT_EQ(heard.size(), 1u);
  // The refusal is known before the watch is called, so the team's clip 290 is already reported as
  // skipped, and its size in the live list is cleared to match.
  EXPECT_EQ(clipsof(heard[0]), (std::vector<int32_t>{X, 124, 444, X, X, X, X, X, X}));
  EXPECT_EQ(AUDSpeechClips()[0].size, 0) << "the refused clip is skipped";
  AUDService();
  EXPECT_EQ(AUDSpeechView().queued, 2);
  ASSERT_GE(playout(), 0);
}

TEST_F(Announcer, WatchHearsTheIntroductionByEntryName) {
  start(kSpeechFrontEndMode);
  heard.clear();
  AUDSpeechSetWatch(listen);
  ASSERT_EQ(AUDSpeechPlay(0, intro(0, 3, 2, "HVN", "HVN", "PIN")), 0);
  ASSERT_EQ(heard.size(), 1u);
  const SpeechSentence& s = heard[0];
  EXPECT_EQ(s.kind, 0);
  ASSERT_EQ(s.count, 5);
  const std::string first = s.name[0].data();
  EXPECT_TRUE(first == "TIHVN1.PAT" || first == "TIHVN2.PAT") << first;
  EXPECT_STREQ(s.name[1].data(), "TIGAME3.PAT");
  EXPECT_STREQ(s.name[2].data(), "TICUP2.PAT");
  EXPECT_STREQ(s.name[3].data(), "TAHVN.PAT");
  EXPECT_STREQ(s.name[4].data(), "THPIN.PAT");
  // Intro clips are found by entry name and have no rink clip number, so every number is -1 even
  // for the clips that are spoken. A watcher has to read the names for this kind.
  EXPECT_EQ(clipsof(s), (std::vector<int32_t>{X, X, X, X, X}));
  ASSERT_GE(playout(), 0);
  // Without a game number its entry is skipped and has no name.
  ASSERT_EQ(AUDSpeechPlay(0, intro(0, 0, 0, "HVN", "HVN", "PIN")), 0);
  ASSERT_EQ(heard.size(), 2u);
  // The places do not move up when the game number is left out: its name is empty, and the context
  // clip stays at index 2.
  EXPECT_STREQ(heard[1].name[1].data(), "");
  EXPECT_STREQ(heard[1].name[2].data(), "TIGAME.PAT");
}

// ---- the period horn -----------------------------------------------------------------------

TEST_F(Announcer, HornLoadsPlaysOnceAndFreesSlot16) {
  // The horn is loaded in the background instead of going through the speech reader. Its state
  // goes from 0 while loading to 1 when loaded, to 2 once a service has started it, and back to 0
  // when the slot is released.
  start(4);
  RFAsyncSetReader(nullptr);
  ASSERT_EQ(RFAsyncInit(kRFAsyncSlots), kRFAsyncSlots);
  SpeechArgs none;
  ASSERT_EQ(AUDSpeechPlay(kSpeechHorn, none), 0);
  // The load completes through the reader's thread: poll until it has (or
  // a minute passed: the reader is broken, not slow).
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (AUDClipState() == 0 && std::chrono::steady_clock::now() < limit) {
    // The load finishes only if this thread keeps dispatching and polling. The short sleep gives
    // the reading thread time to run.
    asyncdispatch(0, 0);
    RFAsyncPoll(0, 0);
    if (AUDClipState() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(AUDClipState(), 1);
  AUDService();
  ASSERT_EQ(AUDClipState(), 2);
  EXPECT_GE(AUDSlotHandle(kAudClipSlot), 0);
  // Half a second of horn: gone within 60 updates.
  for (int32_t u = 0; u < 200 && AUDClipState() != 0; ++u) {
    // The horn is 11025 samples at 22050 a second, or 50 updates. A service runs only every tenth
    // update, so the slot is freed a little after the sound ends.
    run(1);
    if (u % 10 == 9) AUDService();
  }
  EXPECT_EQ(AUDClipState(), 0);
  EXPECT_EQ(AUDSlotHandle(kAudClipSlot), -1) << "slot 16 is free again";
  RFAsyncShutdown();
}

// ---- the test aid --------------------------------------------------------------------------

TEST_F(Announcer, RandomTeamsStayWithinTheTables) {
  // A fixed seed makes the std::rand sequence repeatable, so a failure can be reproduced.
  std::srand(7);
  for (int32_t round = 0; round < 50; ++round) {
    AUDSpeechRandomTeams(&game->game);
    for (const db::TeamBlock& t : game->game.side) {
      EXPECT_LT(t.team, 30);
      for (int32_t i = 0; i < 3; ++i) {
        EXPECT_LE(t.player[i].number, 99);
        EXPECT_LT((t.player[i].word0 >> 12) & 0xFFF, 4096u);
      }
    }
  }
  // Slot 3 still has the number 150 from the fixture, a value the random numbers, at most 99,
  // could not have produced.
  EXPECT_EQ(game->game.side[0].player[3].number, 150) << "only three players change";
  // The mask leaves out bits 12 to 23, which hold the name code. The fixture sets bits on both
  // sides of them, so a write of the whole word would show.
  EXPECT_EQ(game->game.side[0].player[0].word0 & 0xFF000FFFu, 0xFF000ABCu) << "bits outside the code are kept";
}

}  // namespace
