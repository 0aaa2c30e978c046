// The whole program driven from its window through a whole exhibition
// match: the newcomer's path to the start, the match played to its final
// whistle with the keyboard (the arrow keys for a few seconds, Enter to go
// on after each intermission), the final menu left by its quit, the front
// end again, and the program left by the exit dialog's quit.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "scripted_run.h"

namespace {

using namespace scriptedrun;

constexpr int kEnter = 0x1c, kTab = 0x0f, kDown = 0x50, kEscape = 0x01;

// A key held for a few ticks (the menus poll the keyboard once a frame).
std::string press(int tick, int scan, bool extended = false) {
  const std::string verb = extended ? " ekey " : " key ";
  return std::to_string(tick) + verb + std::to_string(scan) + " down\n" + std::to_string(tick + 8) + verb +
         std::to_string(scan) + " up\n";
}

// The path to the start is the newcomer's (scripted_run.h's kToTheMatch).
// Up and left arrows held for a few seconds of play, then a capture.
constexpr const char* kArrows = R"(5000 ekey 0x48 down
5000 ekey 0x4b down
5900 ekey 0x48 up
5900 ekey 0x4b up
)";

// The match from the capture at 6000 on, drawn no more (nothing looks at
// it): Enter every few seconds up to the tick `last` answers the
// intermission menus (their focus is on resume; in play Enter does
// nothing), then the final whistle's screens: Enter leaves the three stars
// for the menu, whose focus is on quit (a restart would start the match
// over), Enter asks, Down moves to yes, Enter quits the match.
std::string wholematch(int last, int whistle) {
  std::string s = "6000 shot match\n6001 frames off\n";
  for (int t = 7000; t <= last; t += 600) s += press(t, kEnter);
  s += press(whistle, kEnter);
  s += press(whistle + 300, kEnter);
  s += press(whistle + 400, kDown, true);
  s += press(whistle + 500, kEnter);
  return s;
}

// The run's line on the error stream that starts with prefix, empty when
// there is none.
std::string line(const Played& r, const std::string& prefix) {
  const std::vector<std::string> l = r.lines(prefix);
  return l.empty() ? std::string() : l.front();
}

// What the run reported of the texts its screens asked for and the string
// files lacked: the front end's two visits and the match, in that order.
std::vector<std::string> textsmissing(const Played& r) {
  return r.lines("zebor: texts missing,");
}
const std::vector<std::string> kNoneMissing = {"zebor: texts missing, front end visit 1: 0",
                                               "zebor: texts missing, match 1: 0",
                                               "zebor: texts missing, front end visit 2: 0"};

// The named blocks a front-end visit's report line (which starts with
// head) says were left behind. The name of a file read still in flight on
// the I/O thread ("asyncfile") is given back when the read ends, in real
// time: it is not counted, or the result would depend on how busy the
// machine is.
std::vector<std::string> blocksleft(const std::string& report, const std::string& head) {
  if (report.rfind(head, 0) != 0) return {"(no report)"};
  std::vector<std::string> names;
  std::istringstream words(report.substr(head.size()));
  for (std::string w; words >> w;)
    if (w != "none" && w != "asyncfile") names.push_back(w);
  return names;
}

class ScriptedMatch : public ::testing::Test {
 protected:
  // An installation whose exhibition matches have the shortest periods.
  void shortperiods(const Install& at) {
    db::ExhibSettings ex{};
    ASSERT_TRUE(read_exhibition(at.game(), &ex));
    ex.rules &= ~(3u << 16);
    ASSERT_TRUE(write_exhibition(at.game(), ex));
  }
  shelltest::TempDir tmp_;
};

// The ticks of this seed's match (its periods of five minutes): the third
// period ends and its intermission is answered before kLastEnter, the
// final whistle's three stars are up before kWhistle. A change to the
// match that moves them past these bounds fails this test (the final menu
// or an intermission is never answered and the run is stopped).
constexpr int kLastEnter = 120000, kWhistle = 140000;

// After the match: the set-up screen again, left by the exit dialog's quit.
std::string backandquit(int from) { return exitdialogquit(from); }

// The newcomer's whole path, played twice with the same input and once
// without the arrow keys: the program ends with code 0 after two visits of
// the front end (the first answered with a match, the second with the
// quit, leaving no block of its own), the match reached its end (its
// records reported), the same records and captures in both runs, the
// keyboard user stored in the exhibition settings and the settings written
// back at the end; the arrow keys changed the match.
TEST_F(ScriptedMatch, AMatchPlayedToItsEndReturnsToTheFrontEndAndTheExitDialogQuits) {
  Install first(tmp_.path() / "first"), second(tmp_.path() / "second"), still(tmp_.path() / "still");
  ASSERT_TRUE(first.installed() && second.installed() && still.installed());
  shortperiods(first);
  shortperiods(second);
  shortperiods(still);
  if (HasFatalFailure()) return;
  first.store("Language", 7);

  const std::string script = std::string(kToTheMatch) + "3000 shot setup\n" + kArrows +
                             wholematch(kLastEnter, kWhistle) + backandquit(kWhistle + 3000);
  const Played a = first.play(script);
  ASSERT_EQ(a.code, 0) << a.err;
  const std::vector<std::string> visits = a.lines("zebor: front end visit");
  ASSERT_EQ(visits.size(), 2u) << a.err;
  EXPECT_EQ(visits[0].rfind("zebor: front end visit 1 answered 1,", 0), 0u) << visits[0];
  EXPECT_EQ(blocksleft(visits[1], "zebor: front end visit 2 answered 0, blocks left:"), std::vector<std::string>{})
      << visits[1];
  const std::string records = line(a, "zebor: match 1 records");
  EXPECT_FALSE(records.empty()) << "the match did not reach its end\n" << a.err;
  EXPECT_TRUE(a.lines("zebor: match 2").empty()) << "the match was played again\n" << a.err;
  EXPECT_EQ(textsmissing(a), kNoneMissing);
  EXPECT_EQ(first.stored("Language"), 0u);
  EXPECT_EQ(first.stored("Version"), 3u);
  const db::ExhibSettings after = expect_keyboard_on_first_home_slot(first.game());
  EXPECT_EQ((after.rules >> 16) & 3u, 0u);

  const Played b = second.play(script);
  ASSERT_EQ(b.code, 0) << b.err;
  EXPECT_EQ(line(b, "zebor: match 1 records"), records);
  for (const char* name : {"setup", "match", "setup-again", "exit-dialog"}) {
    ASSERT_FALSE(a.shot(name).empty()) << name;
    EXPECT_TRUE(a.shot(name) == b.shot(name)) << name << " differs between two runs of the same input";
  }
  // The set-up screen shown again, then under the exit dialog.
  EXPECT_FALSE(a.shot("setup-again") == a.shot("exit-dialog"));

  const Played c = still.play(std::string(kToTheMatch) + "6000 shot match\n6001 end\n");
  ASSERT_EQ(c.code, 0) << c.err;
  EXPECT_FALSE(a.shot("match") == c.shot("match")) << "the arrow keys did not move the home side's player";
}

// The path in each of the other three languages ("Language" 1 Swedish, 2
// German, 3 Finnish), the match left early: its pause menu opened with
// Escape after the face-off, Down from resume to quit, Enter, Down to yes,
// Enter. Every text the front end's screens, the match-up picture and the
// pause menu asked for is in that language's string files. (The match
// starts later than in English, see kMatchUpLonger, and with it the ticks
// of its intermissions and final whistle.)
class ScriptedMatchLanguage : public ScriptedMatch, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(ScriptedMatchLanguage, EveryTextOfThePathIsInTheLanguagesFiles) {
  Install one(tmp_.path() / "language");
  ASSERT_TRUE(one.installed());
  one.store("Language", GetParam());
  std::string script = std::string(kToTheMatch) + kArrows + "6001 frames off\n";
  script += press(6200, kEscape);
  script += press(6600, kDown, true);
  script += press(6700, kEnter);
  script += press(6800, kDown, true);
  script += press(6900, kEnter);
  const Played r = one.play(script + backandquit(12000));
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.lines("zebor: front end visit").size(), 2u) << r.err;
  EXPECT_EQ(textsmissing(r), kNoneMissing) << r.err;
  EXPECT_EQ(one.stored("Language"), GetParam());
}

// The match-up picture between the front end and the match stays up 500
// ticks in English and 1000 in the other languages, so a match of another
// language starts 500 ticks later. A script's ticks count from the start
// of the run: input meant for the same moment of the match comes that much
// later.
constexpr int kMatchUpLonger = 500;

// The path to the match, the arrow keys in play and the match left by the
// pause menu, with the input from the match's start on due shift ticks
// later; the program left by the exit dialog.
std::string arrowsandquit(int shift) {
  std::string s = kToTheMatch;
  for (const char* held : {"0x48", "0x4b"}) {
    s += std::to_string(5000 + shift) + " ekey " + held + " down\n";
    s += std::to_string(5900 + shift) + " ekey " + held + " up\n";
  }
  s += std::to_string(6001 + shift) + " frames off\n";
  s += press(6200 + shift, kEscape);
  s += press(6600 + shift, kDown, true);
  s += press(6700 + shift, kEnter);
  s += press(6800 + shift, kDown, true);
  s += press(6900 + shift, kEnter);
  return s + backandquit(12000 + shift);
}

// The language changes what the screens say, never the match: with the
// same input at the same moments of the match (the arrow keys held while
// the players take the ice, the match left early), German ends with the
// English match's records (stored blocks, statistics, event log). The
// match's generator is seeded from the game block built before the
// match-up picture, so the picture's longer pause must not reach it.
TEST_F(ScriptedMatch, TheMatchPlaysTheSameInEveryLanguage) {
  Install english(tmp_.path() / "english"), german(tmp_.path() / "german");
  ASSERT_TRUE(english.installed() && german.installed());
  german.store("Language", 2);
  if (HasFatalFailure()) return;

  const Played a = english.play(arrowsandquit(0));
  ASSERT_EQ(a.code, 0) << a.err;
  const std::string records = line(a, "zebor: match 1 records");
  ASSERT_FALSE(records.empty()) << a.err;

  const Played b = german.play(arrowsandquit(kMatchUpLonger));
  ASSERT_EQ(b.code, 0) << b.err;
  EXPECT_EQ(textsmissing(b), kNoneMissing) << b.err;
  EXPECT_EQ(line(b, "zebor: match 1 records"), records) << "the German match played differently";
}

std::string languagename(const ::testing::TestParamInfo<uint32_t>& info) {
  static const char* const kNames[] = {"English", "Swedish", "German", "Finnish"};
  return kNames[info.param];
}
INSTANTIATE_TEST_SUITE_P(Languages, ScriptedMatchLanguage, ::testing::Values(1u, 2u, 3u), languagename);

}  // namespace
