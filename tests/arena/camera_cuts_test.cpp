// The camera cut files: the line grammar, the three record kinds, the
// table and its index, hostile input, the files zebor-mkdata installs, and
// the runner that plays a cut set on the main camera.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "camera_fixture.h"
#include "fixtures/case_name.h"
#include "fixtures/temp_dir.h"
#include "mkdata/camera_writer.h"
#include "mkdata/writers.h"

namespace {

using camtest::CameraTest;

// Loads the texts as files 0, 1, ... (the rest missing).
void load(const std::vector<std::string>& texts) {
  std::array<std::span<const uint8_t>, CCD_FILES> files{};
  // Slots beyond the given texts keep the empty spans of the value initialisation and count as
  // missing files. The spans only borrow the strings, so texts must live until the load is done.
  for (size_t i = 0; i < texts.size() && i < files.size(); ++i)
    files[i] = std::span(reinterpret_cast<const uint8_t*>(texts[i].data()), texts[i].size());
  CCDLoadFrom(files);
}

// One cut text and the record it must give. Fields a case does not name are checked against their
// defaults, one record and zeros; a number that a line should have held but did not is expected as
// -1 instead.
struct CutCase {
  const char* label;
  std::string text;
  int16_t count = 1;
  uint8_t kind = 0, flags = 0;
  int16_t target = 0;
  std::array<int16_t, 3> user{}, first{}, second{};
  int16_t hold = 0, transition = 0, third = 0, radius = 0, angle = 0;
};
// googletest finds this through the argument's type, so it must stay in the namespace of CutCase;
// a failure then prints the label instead of raw bytes.
void PrintTo(const CutCase& c, std::ostream* os) { *os << c.label; }

// After a ":-N" header the lines run target, flags, switch, point and hold, with the point of a
// USER target right after its keyword. A switch of 0 drops the record, while -1 counts as on.
// Comma and blank both part numbers, so "1000, 800, -2000" has an empty field after each comma and
// reads as 1000, -1, 800, the -2000 falling outside the three. Tabs vanish beforehand and leave no
// empty field. Numbers stop at the 16-bit limits, but flags are cut to a byte: 258 is 0x102 and
// gives 2.
const CutCase kCutCases[] = {
    {.label = "fixed shot", .text = ":-N\nPUCK\n0\n1\n10,20,30\n99\n", .kind = 1, .first = {10, 20, 30}, .hold = 99},
    {.label = "keyword in lower case", .text = ":xN\nnet1\n0\n1\n1,2,3\n4\n", .kind = 1, .target = 2,
     .first = {1, 2, 3}, .hold = 4},
    {.label = "blank after each comma", .text = ":-N\nPUCK\n0\n1\n1000, 800, -2000\n5\n", .kind = 1,
     .first = {1000, -1, 800}, .hold = 5},
    {.label = "tabs dropped", .text = ":-N\nPUCK\n0\n1\n1000,\t800,\t-2000\n5\n", .kind = 1,
     .first = {1000, 800, -2000}, .hold = 5},
    {.label = "two numbers", .text = ":-N\nPUCK\n0\n1\n5,6\n5\n", .kind = 1, .first = {5, 6, -1}, .hold = 5},
    {.label = "comments only", .text = ";one\n;two\n", .count = 0},
    {.label = "at sign ends the file", .text = ":-N\nPUCK\n0\n1\n1,1,1\n5\n@\n:-N\nSCORE\n0\n1\n2,2,2\n6\n",
     .kind = 1, .first = {1, 1, 1}, .hold = 5},
    {.label = "orbit numbers in order", .text = ":-R\nCENTER\n2\n1\n1,2,3\n10\n20\n30\n40\n50\n", .kind = 4,
     .flags = 2, .target = 11, .first = {1, 2, 3}, .hold = 10, .transition = 20, .third = 30, .radius = 40,
     .angle = 50},
    {.label = "move without a start", .text = ":-P\nNET1\n0\n1\n-1\n4,5,6\n7\n8\n9\n", .kind = 2, .target = 2,
     .first = {-1, -1, -1}, .second = {4, 5, 6}, .hold = 7, .transition = 8, .third = 9},
    {.label = "user point", .text = ":-R\nUSER\n7,8,9\n1\n1\n1,2,3\n10\n20\n30\n40\n50\n", .kind = 4, .flags = 1,
     .target = 4, .user = {7, 8, 9}, .first = {1, 2, 3}, .hold = 10, .transition = 20, .third = 30, .radius = 40,
     .angle = 50},
    {.label = "switch 0 drops and frees the slot",
     .text = ":-N\nPUCK\n1\n0\n1,1,1\n5\n:-N\nSCORE\n0\n1\n2,2,2\n6\n", .kind = 1, .target = 3, .first = {2, 2, 2},
     .hold = 6},
    {.label = "unknown keyword dropped", .text = ":-N\nBALL\n:-N\nPUCK\n0\n-1\n3,3,3\n7\n", .kind = 1,
     .first = {3, 3, 3}, .hold = 7},
    {.label = "comment inside a record", .text = ":-N\nPUCK\n;note\n0\n1\n;more\n1,2,3\n4\n", .kind = 1,
     .first = {1, 2, 3}, .hold = 4},
    {.label = "header too short", .text = ":N\nPUCK\n0\n1\n1,1,1\n5\n", .count = 0},
    {.label = "header of another kind", .text = ":-X\nPUCK\n0\n1\n1,1,1\n5\n", .count = 0},
    {.label = "record cut short by the end", .text = ":-N\nPUCK\n0\n1\n1,2,3\n", .count = 0},
    {.label = "carriage returns dropped", .text = ":-N\r\nPUCK\r\n0\r\n1\r\n1,2,3\r\n4\r\n", .kind = 1,
     .first = {1, 2, 3}, .hold = 4},
    {.label = "byte FF ends the file", .text = ":-N\nPUCK\n0\n1\n1,1,1\n5\n\xff:-N\nSCORE\n0\n1\n2,2,2\n6\n", .kind = 1,
     .first = {1, 1, 1}, .hold = 5},
    {.label = "numbers clamped to 16 bits", .text = ":-N\nPUCK\n0\n1\n-70000,40000,5\n99999999999999999999\n",
     .kind = 1, .first = {-32768, 32767, 5}, .hold = 32767},
    {.label = "flags keep their low byte", .text = ":-N\nPUCK\n258\n1\n1,1,1\n5\n", .kind = 1, .flags = 2,
     .first = {1, 1, 1}, .hold = 5},
    {.label = "number line without digits", .text = ":-N\nPUCK\n0\n1\n1,1,1\nabc\n", .kind = 1, .first = {1, 1, 1},
     .hold = -1},
    {.label = "long line cut and its rest skipped",
     .text = ";" + std::string(400, 'x') + "\n:-N\nPUCK\n0\n1\n1,2," + std::string(300, '7') + ":-N\n9\n", .kind = 1,
     .first = {1, 2, 32767}, .hold = 9},
};

class CameraCutFile : public CameraTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(CameraCutFile, Reads) {
  const CutCase& c = GetParam();
  load({"", c.text});  // file 0 missing, the case as file 1
  // A missing file still has an index entry, with no records, and does not move the start of the
  // file after it.
  EXPECT_EQ(CCDIndex(0).first, 0);
  EXPECT_EQ(CCDIndex(0).count, 0);
  EXPECT_EQ(CCDIndex(1).first, 0);
  // An assertion, because the comparison below needs a record 0; cases that expect none return
  // before reading it.
  ASSERT_EQ(CCDIndex(1).count, c.count);
  EXPECT_EQ(CCDRecordCount(), c.count);
  if (c.count == 0) return;
  const CameraCutRecord& r = CCDRecord(0);
  EXPECT_EQ(r.kind, c.kind);
  EXPECT_EQ(r.flags, c.flags);
  EXPECT_EQ(r.target, c.target);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(r.user[i], c.user[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(r.first[i], c.first[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(r.second[i], c.second[static_cast<size_t>(i)]) << i;
  }
  EXPECT_EQ(r.hold, c.hold);
  EXPECT_EQ(r.transition, c.transition);
  EXPECT_EQ(r.third, c.third);
  EXPECT_EQ(r.radius, c.radius);
  EXPECT_EQ(r.angle, c.angle);
}

// googletest allows letters, digits and underscores in a test name and wants every name once, so
// the labels go through case_name and must differ from each other.
INSTANTIATE_TEST_SUITE_P(Cases, CameraCutFile, ::testing::ValuesIn(kCutCases),
                         [](const ::testing::TestParamInfo<CutCase>& i) { return testutil::case_name(i.param.label); });

// The first coordinate counts up from base, so a record's first[0] tells which file and shot it
// came from: fixedshots(5, 120) gives 120 to 124.
std::string fixedshots(int n, int base) {
  std::string s;
  for (int i = 0; i < n; ++i) s += ":-N\nPUCK\n0\n1\n" + std::to_string(base + i) + ",0,0\n1\n";
  return s;
}

// Thirteen files of 5 shots make 65 records, two more than fit. Files 0 to 11 take 60, so file 12
// starts at 60 and keeps 3; record 62 is its third shot, 120 + 2 = 122.
TEST_F(CameraTest, TableOverflowDropsTheRest) {
  std::vector<std::string> texts;
  for (int f = 0; f < CCD_FILES; ++f) texts.push_back(fixedshots(5, f * 10));
  load(texts);
  EXPECT_EQ(CCDRecordCount(), CCD_MAXRECORDS);
  EXPECT_EQ(CCDIndex(11).count, 5);
  EXPECT_EQ(CCDIndex(12).first, 60);
  EXPECT_EQ(CCDIndex(12).count, 3);
  EXPECT_EQ(CCDRecord(62).first[0], 122);
}

// File 0 fills records 0 to 13, so record 15 is the second shot of file 1, 100 + 1.
TEST_F(CameraTest, NoStopAfterThirteenRecords) {
  load({fixedshots(14, 0), fixedshots(2, 100)});
  EXPECT_EQ(CCDIndex(0).count, 14);
  EXPECT_EQ(CCDIndex(1).first, 14);
  EXPECT_EQ(CCDIndex(1).count, 2);
  EXPECT_EQ(CCDRecord(15).first[0], 101);
}

TEST_F(CameraTest, MissingFilesHoldTheTotalSoFar) {
  load({fixedshots(2, 0), "", fixedshots(3, 10)});
  EXPECT_EQ(CCDIndex(1).first, 2);
  EXPECT_EQ(CCDIndex(1).count, 0);
  EXPECT_EQ(CCDIndex(2).first, 2);
  EXPECT_EQ(CCDIndex(2).count, 3);
  EXPECT_EQ(CCDIndex(12).first, 5);
  // A second load starts afresh.
  load({fixedshots(1, 0)});
  EXPECT_EQ(CCDRecordCount(), 1);
}

// Pins the 32-byte layout. 300 is 0x012C and is stored as 2C 01; -2 becomes FE FF. The angle is
// stored before the radius although the text gives the radius first, and the target comes last.
TEST_F(CameraTest, RecordBytesAreLittleEndian) {
  load({":-R\nUSER\n-2,3,4\n3\n1\n5,6,7\n300\n-1\n9\n1000\n-90\n"});
  uint8_t b[32];
  CCDRecordBytes(CCDRecord(0), b);
  const uint8_t expected[32] = {4, 3, 0xFE, 0xFF, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 0, 0,
                                0, 0, 0,    0,    0x2C, 1, 0xFF, 0xFF, 9, 0, 0xA6, 0xFF, 0xE8, 3, 4, 0};
  for (int i = 0; i < 32; ++i) EXPECT_EQ(b[i], expected[i]) << i;
}

// Both lookups answer the index just past their last entry with null: 13 for files, 22 for
// keywords.
TEST_F(CameraTest, FileNamesAndKeywords) {
  EXPECT_STREQ(CCDFileName(0), "INTRO0");
  EXPECT_STREQ(CCDFileName(12), "PENSHOTV");
  EXPECT_EQ(CCDFileName(13), nullptr);
  EXPECT_STREQ(CCDKeyword(20), "QUORLY_PHLAG");
  EXPECT_EQ(CCDKeyword(22), nullptr);
}

TEST_F(CameraTest, GeneratedCutFilesLoadFromTheGameDirectory) {
  testutil::TempDir dir;
  mkdata::MkContext ctx = mkdata::mk_context(dir.path());
  std::filesystem::create_directories(ctx.game);
  ASSERT_TRUE(mkdata::write_cameras(ctx));
  ASSERT_TRUE(plat::files_use_install(ctx.game.string(), ctx.game.string()));
  // The result is 0 here and again below with no files to read, so the record count is what tells
  // the two apart.
  EXPECT_EQ(CCDLoadAll(), 0);
  // Must match what write_cameras puts in each file. Every file has to start where the sum of the
  // counts before it ends, and the whole sum is 26.
  const int16_t counts[CCD_FILES] = {3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 2, 2};
  int16_t first = 0;
  for (int32_t n = 0; n < CCD_FILES; ++n) {
    EXPECT_EQ(CCDIndex(n).first, first) << CCDFileName(n);
    EXPECT_EQ(CCDIndex(n).count, counts[n]) << CCDFileName(n);
    first = static_cast<int16_t>(first + counts[n]);
  }
  EXPECT_EQ(CCDRecordCount(), 26);
  EXPECT_EQ(CCDRecord(0).kind, CCD_ORBIT);
  EXPECT_EQ(CCDRecord(0).target, 11);
  // Without the files nothing is read.
  plat::files_reset();
  EXPECT_EQ(CCDLoadAll(), 0);
  EXPECT_EQ(CCDRecordCount(), 0);
}

// Comment-only texts pass, so a set without records is no error. The BALL record fails because the
// reader would drop it, and 64 shots fail because the table holds 63.
TEST(CameraCutWriter, RefusesRecordsThatDoNotReadBack) {
  std::vector<std::string> texts(CCD_FILES, "; nothing\n");
  std::string error;
  EXPECT_TRUE(mkdata::camera_cuts_check(texts, &error));
  texts[3] = ":-N\nBALL\n0\n1\n1,1,1\n5\n";
  EXPECT_FALSE(mkdata::camera_cuts_check(texts, &error));
  EXPECT_NE(error.find("BENCH10"), std::string::npos);
  texts[3] = fixedshots(64, 0);
  EXPECT_FALSE(mkdata::camera_cuts_check(texts, &error));
}

TEST_F(CameraTest, RunnerPlaysASetOnTheMainCamera) {
  load({":-N\nUSER\n1,2,3\n1\n1\n100,500,-300\n10\n"
        ":-P\nPUCK\n2\n1\n0,600,0\n0,600,1000\n50\n100\n0\n"
        ":-R\nCENTER\n0\n1\n0,800,-800\n5\n120\n0\n800\n90\n",
        ""});
  // The opposite of what the first shot, with flags 1, must leave, so that both changes show. The
  // second record, with flags 2, must bring these values back.
  scoreboardshown = 0;
  arenabackground = 1;
  EXPECT_EQ(CCDRunnerStart(1), 0);  // empty set
  EXPECT_EQ(CCDRunnerStart(13), 0);
  ASSERT_EQ(CCDRunnerStart(0), 1);
  float eye[3], pitch, heading, roll, fov;
  CAMGetViewParams(0, eye, &pitch, &heading, &roll, &fov);
  EXPECT_EQ(eye[0], 100.0f);
  EXPECT_EQ(eye[2], -300.0f);
  EXPECT_EQ(CAMUserPoint()[2], 3.0f);
  EXPECT_EQ(CAMGetTargetPoint(0)[1], 2.0f);  // looking at the user point
  EXPECT_EQ(scoreboardshown, 1);
  EXPECT_EQ(arenabackground, 0);
  // The holds are 10, 50 and 5 ticks. Nine ticks leave the first shot standing, and the tenth
  // starts the next record.
  EXPECT_EQ(CCDRunnerTick(9), 1);
  EXPECT_EQ(CAMSlot(0).shown.transitionstate, CAMS_IDLE);
  EXPECT_EQ(CCDRunnerTick(1), 1);  // the move: from its start, blending to its end
  EXPECT_EQ(CAMSlot(0).shown.transitionstate, CAMS_BLEND);
  // The countdown is the record's transition of 100, twice its hold of 50, so the orbit takes over
  // while this blend is still under way.
  EXPECT_EQ(CAMSlot(0).shown.countdown, 100);
  EXPECT_EQ(CAMSlot(0).shown.currentpos[1], 600.0f);
  EXPECT_EQ(CAMSlot(0).shown.currentpos[2], 0.0f);
  EXPECT_EQ(CAMSlot(0).pending.currentpos[2], 1000.0f);
  EXPECT_EQ(scoreboardshown, 0);
  EXPECT_EQ(arenabackground, 1);
  EXPECT_EQ(CCDRunnerTick(50), 1);  // the orbit
  const CameraRecord& r = CAMSlot(0).shown;
  EXPECT_EQ(r.posmode, 10);
  // 90 degrees spread over the transition's 120 ticks, about 0.0131 radians a tick. The hold of 5
  // ends the set long before the orbit has turned that far.
  EXPECT_FLOAT_EQ(r.orbitspeed, 3.14159265f / 2.0f / 120.0f);
  EXPECT_EQ(r.distance, 800.0f);
  EXPECT_EQ(r.orbitticks, 120);
  EXPECT_EQ(CCDRunnerTick(5), 0);
  EXPECT_FALSE(CCDRunnerActive());
  EXPECT_EQ(scoreboardshown, 0);
  EXPECT_EQ(arenabackground, 1);
}

}  // namespace
