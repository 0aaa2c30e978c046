// Every text the pause menu and its screens show is given, non-empty, in all
// four in-game string files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "test_paths.h"
#include "mkdata/strings_writer.h"
#include "fixtures/string_tables.h"

namespace {

// Texts of the menu items, status lines, questions, side choosers, the
// waiting box and the coach, details and rules screens' rows and choices.
constexpr int kPauseTexts[] = {
    20,  21,  22,  23,  24,  25,  26,  27,  28,  29,  30,  31,  32,  33,  34,  35,  36,  37,  38,  40,  42,
    45,  55,  56,  57,  58,  59,  60,  61,  64,  120, 133, 134, 135, 136, 137, 140, 328, 330, 365, 366, 367,
    369, 370, 371, 372, 374, 375, 376, 377, 378, 494, 495, 496, 497, 498, 499, 500, 501, 504, 505, 506, 507,
    508, 509, 510, 512, 513, 514, 515, 516, 517, 518, 519, 523, 524, 525, 526, 527, 551, 553, 554, 555, 564,
    565, 566, 567, 568, 583, 584, 585, 586, 587, 588, 590, 591, 592, 593, 594, 595, 596};

class PauseTexts : public ::testing::TestWithParam<const char*> {};

TEST_P(PauseTexts, EveryTextIsGiven) {
  mkdata::StringSource s;
  std::string error;
  ASSERT_TRUE(testutil::read_string_source(std::string("game-") + GetParam() + ".txt", s, &error)) << error;
  for (int n : kPauseTexts) {
    ASSERT_TRUE(s.count(n)) << n;
    EXPECT_FALSE(s.at(n).empty()) << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, PauseTexts, ::testing::Values("english", "finnish", "german", "swedish"));

}  // namespace
