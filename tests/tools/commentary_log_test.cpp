// The whole-match commentary log checks (commentary_log.h) on small made-up
// logs: a sound log passes, and each fault they exist to find is found.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commentary_log.h"

namespace {

using commentarylog::Log;

// Two banks: slot 5 a player (group 1, id 40), slot 7 a team (group 4, id 2);
// samples 1000 (a phrase text), 2000 (the player), 3000 (the team), 4000
// (another player, id 41).
const commentarylog::Samples kSamples = {
    {1000, {2, 0}}, {2000, {1, 40}}, {3000, {4, 2}}, {4000, {1, 41}}};
const std::map<int, int> kLifetime = {{0, 240}, {3, 300}};

// A pass by player 5 for team 7 said 100 ticks after it was posted, its
// three samples streamed and played one by one.
const std::string kSound =
    "speech banks 5:1:40 7:4:2\n"
    "PBPPost000 5 7 1\n"
    "dispatch 0 chosen\n"
    "ring write 2000\n"
    "ring write 1000\n"
    "ring write 3000\n"
    "say 0 alt 1 5:0 9:3 7:0 900ms manager 1 posted 100 said 200 event 5 7 1 0 0 0 0 0 0 0 0\n"
    "stream 84 2000\n"
    "stream 84 1000\n"
    "stream 84 3000\n"
    "stream log:\n"
    "201 queue AUDPBPE.BIG 2000\n"
    "202 begin\n"
    "221 queue AUDPBPE.BIG 1000\n"
    "230 end\n"
    "230 begin\n"
    "241 queue AUDPBPE.BIG 3000\n"
    "260 end\n"
    "260 begin\n"
    "290 end\n";

std::vector<std::string> all(const std::string& text) {
  const Log log = commentarylog::parse(text);
  int names = 0, halts = 0;
  std::vector<std::string> faults = commentarylog::checkanswers(log, kLifetime, kSamples, &names);
  for (const std::string& f : commentarylog::checkposted(text)) faults.push_back(f);
  for (const std::string& f : commentarylog::checkstream(log, "AUDPBPE.BIG", &halts)) faults.push_back(f);
  return faults;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(CommentaryLogChecks, ASoundLogPasses) {
  const Log log = commentarylog::parse(kSound);
  ASSERT_EQ(log.phrases.size(), 1u);
  EXPECT_EQ(log.phrases[0].posted, 100);
  EXPECT_EQ(log.phrases[0].said, 200);
  EXPECT_EQ(log.phrases[0].manager, 1);
  EXPECT_EQ(log.phrases[0].samples, (std::vector<uint32_t>{2000, 1000, 3000}));
  int names = 0;
  EXPECT_TRUE(commentarylog::checkanswers(log, kLifetime, kSamples, &names).empty());
  EXPECT_EQ(names, 2);
  EXPECT_EQ(all(kSound), std::vector<std::string>{});
}

struct Fault {
  const char* name;
  std::string from, to;  // the change made to the sound log
  const char* found;     // part of the fault reported
};

class CommentaryLogFaults : public ::testing::TestWithParam<Fault> {};

TEST_P(CommentaryLogFaults, AreFound) {
  const Fault& f = GetParam();
  const std::vector<std::string> faults = all(replaced(kSound, f.from, f.to));
  bool found = false;
  for (const std::string& s : faults) found = found || s.find(f.found) != std::string::npos;
  EXPECT_TRUE(found) << testing::PrintToString(faults);
}

INSTANTIATE_TEST_SUITE_P(
    Each, CommentaryLogFaults,
    ::testing::Values(
        Fault{"SaidAfterItsLifetime", "posted 100 said 200", "posted 100 said 341", "lifetime 240"},
        Fault{"SaidBeforeItWasPosted", "posted 100 said 200", "posted 300 said 200", "posted at 300"},
        Fault{"ANameNotOfItsEvent", "ring write 2000\n", "ring write 4000\n", "not one of its event"},
        Fault{"NoEventPosted", "PBPPost000 5 7 1\n", "PBPPost000 5 7 2\n", "answers no event posted"},
        Fault{"TicksNotLogged", " posted 100 said 200 event 5 7 1 0 0 0 0 0 0 0 0", "", "no post and say ticks"},
        Fault{"ASampleRefused", "221 queue AUDPBPE.BIG 1000", "221 refused -13 AUDPBPE.BIG 1000", "refused"},
        Fault{"SamplesOutOfOrder", "stream 84 2000\nstream 84 1000\n", "stream 84 1000\nstream 84 2000\n",
              "not handed the phrases' samples in order"},
        Fault{"TwoFilesAtOnce", "230 end\n230 begin\n", "230 begin\n", "began while another played"},
        Fault{"MusicBetweenSamples", "221 queue AUDPBPE.BIG 1000\n",
              "215 queue MUSIC.STR 0\n221 queue AUDPBPE.BIG 1000\n", "between the samples of a phrase"},
        Fault{"CommittedOnABusyStream", "201 queue AUDPBPE.BIG 2000\n",
              "150 queue MUSIC.STR 0\n151 queue MUSIC.STR 9\n201 queue AUDPBPE.BIG 2000\n", "in mode 1 with 2"}),
    [](const auto& info) { return std::string(info.param.name); });

// A halt that cuts a phrase is allowed (the named stops do it); the
// samples after it may follow other files.
TEST(CommentaryLogChecks, AHaltMayCutAPhrase) {
  const std::string cut = replaced(kSound, "221 queue AUDPBPE.BIG 1000\n230 end\n230 begin\n",
                                   "210 halt (a file cut)\n215 queue MUSIC.STR 0\n216 begin\n220 end\n"
                                   "221 queue AUDPBPE.BIG 1000\n230 begin\n");
  const Log log = commentarylog::parse(cut);
  int halts = 0;
  EXPECT_EQ(commentarylog::checkstream(log, "AUDPBPE.BIG", &halts), std::vector<std::string>{});
  EXPECT_EQ(halts, 1);
}

}  // namespace
