// The window closed after the front end has started a match: `zebor
// --script` with the capture sound device, headless. The match ends and
// runs its own tear-down (its sound streams, banks and threads released),
// the front end is not visited again, and the shut-down writes the
// settings; the program ends with code 0 and, under the sanitizers, without
// a leak report.
#include <gtest/gtest.h>

#include <string>

#include "scripted_run.h"

namespace {

using namespace scriptedrun;

struct CloseCase {
  const char* name;
  const char* tail;  // the script after the start, ending with the close
  bool played;       // a match frame was captured before the close
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class CloseInMatch : public ::testing::TestWithParam<CloseCase> {
 protected:
  shelltest::TempDir tmp_;
};

TEST_P(CloseInMatch, EndsTheMatchAndLeavesThroughTheShutDown) {
  const CloseCase& c = GetParam();
  Install run(tmp_.path() / "run");
  ASSERT_TRUE(run.installed());
  // The match hands the reverse camera back switched off, and only the
  // shut-down writes what the match handed back: a 0 stored at the end
  // shows that the shut-down ran.
  run.store("Reverse Cam", 1);

  const Played r = run.play(std::string(kToTheMatch) + c.tail, 300, "--sound");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.find("LeakSanitizer"), std::string::npos) << r.err;
  EXPECT_EQ(run.stored("Reverse Cam"), 0u) << "the settings were not written by the shut-down";
  EXPECT_EQ(r.shot("match").empty(), !c.played);

  // One visit of the front end, which started the match; the match ended
  // through its own end (its records reported) and no visit followed.
  const std::vector<std::string> visits = r.lines("zebor: front end visit");
  ASSERT_EQ(visits.size(), 1u) << r.err;
  EXPECT_EQ(visits[0].rfind("zebor: front end visit 1 answered 1,", 0), 0u) << visits[0];
  EXPECT_EQ(r.lines("zebor: match 1 records").size(), 1u) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Closes, CloseInMatch,
    ::testing::Values(CloseCase{"InPlay", "5000 shot match\n5001 end\n", true},
                      CloseCase{"OnTheLoadingScreen", "4100 end\n", false}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

}  // namespace
