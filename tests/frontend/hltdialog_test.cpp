// The highlight load dialog in a whole front-end visit over highlight files
// of the user directory: the list skips damaged headers and names that are
// not three digits, its height follows the count, a row is selected and
// deselected, delete asks and removes the file (down to an empty list in
// an open dialog), and an unreadable game block is not played.
#include <gtest/gtest.h>

#include <utime.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "arena/hltdialog.h"
#include "arena/replay.h"
#include "cmn/timer.h"
#include "frontend/fe_fixture.h"
#include "frontend/gamesetup.h"
#include "frontend/screens.h"
#include "gui/script_driver.h"
#include "gui/guimgr.h"
#include "gui/guiobj.h"
#include "gui/menu.h"
#include "platform/files.h"
#include "platform/inputscript.h"
#include "shell/resfile.h"

namespace {

using fetest::FrontEndVisitTest;

// From two to eight rows the height is 60 + 16 per row: 5 gives 140, 7 gives 172, 8 gives 188.
// Fewer rows keep the two-row height and more keep the eight-row height, so both ends of the range
// are tried, and also counts beyond them.
TEST(HLTDialogHeight, FollowsTheCountBetween92And188) {
  const std::vector<std::pair<int32_t, int32_t>> cases = {{0, 92},  {1, 92},  {2, 92},   {5, 140},
                                                          {7, 172}, {8, 188}, {12, 188}, {200, 188}};
  for (const auto& [count, height] : cases) EXPECT_EQ(HLTDialogHeight(count), height) << count << " highlights";
}

// Letter case does not matter, but length, prefix and suffix must match exactly. A letter or a
// space among the digits refuses the whole name, and so do an empty and a null name, with -1.
TEST(HLTParseName, OnlyThreeDigitsAreANumber) {
  const std::vector<std::pair<const char*, int32_t>> cases = {
      {"ZEBOR005.HLT", 5}, {"zebor099.hlt", 99}, {"ZEBOR999.HLT", 999}, {"ZEBOR0X5.HLT", -1},
      {"ZEBOR 05.HLT", -1}, {"ZEBOR005.GAM", -1}, {"ZEBOR0005.HLT", -1}, {"ZEBRA005.HLT", -1}, {"", -1}};
  for (const auto& [name, number] : cases) EXPECT_EQ(HLTParseName(name), number) << name;
  EXPECT_EQ(HLTParseName(nullptr), -1);
}

TEST(HLTGameSetup, TheHighlightsTargetOpensTheDialog) {
  EXPECT_EQ(GSDefaultTargets().highlights, HLTScreenEnter);
}

// One action of a scripted visit. The tick counts from runscript, and steps must be listed in
// rising order, because inputtask looks only at the next one.
struct Step {
  int32_t tick;
  std::function<void()> act;
};
// Kept outside the tests because the system task is a plain function and cannot capture anything.
// The actions may refer to a test's locals, which stay alive while FEMain runs inside that test.
std::vector<Step> script;
size_t scriptat = 0;
int32_t scriptstart = 0;
// 2400 ticks after the start. The latest step of these tests is at 170, so only a visit that
// nobody ended gets here.
constexpr int32_t kVisitLimit = 20 * 120;

// Runs every step that has come due, so a clock that jumps from 39 to 61 runs the steps at 40, 60
// and 61 in one call. The index moves on before the action is called, so a step is not started
// twice.
int32_t inputtask(int32_t, int32_t) {
  const int32_t now = tickdiff(timerticks.load(), scriptstart);
  while (scriptat < script.size() && script[scriptat].tick <= now) script[scriptat++].act();
  // FEMain returns only after the exit flag changes, so a script that never sets it would hang the
  // test run. This turns the hang into a failure and ends the visit.
  if (now > kVisitLimit && FEExitFlag == FE_STAY) {
    ADD_FAILURE() << "the visit did not end";
    FEExitFlag = FE_QUIT;
  }
  return 0;
}

// Call this just before FEMain: the start tick is taken here, so the ticks of the steps do not
// depend on how long earlier tests ran.
void runscript(std::vector<Step> steps) {
  script = std::move(steps);
  scriptat = 0;
  scriptstart = timerticks.load();
  addsystemtask(inputtask, 1, 0);
}

// The length is bounded by the field, so a name without a terminator is not read past its end.
std::vector<std::string> names(const std::vector<HLTEntry>& entries) {
  std::vector<std::string> out;
  for (const HLTEntry& e : entries) out.emplace_back(e.name, strnlen(e.name, sizeof e.name));
  return out;
}

// Finds a row by its title, so the checks on number and date do not assume a place in the list.
// Gives -1 when no entry has the title.
int32_t indexof(const std::vector<HLTEntry>& entries, const char* name) {
  for (size_t i = 0; i < entries.size(); ++i)
    if (std::strncmp(entries[i].name, name, sizeof entries[i].name) == 0) return static_cast<int32_t>(i);
  return -1;
}

class HLTDialogVisit : public FrontEndVisitTest {
 protected:
  void SetUp() override {
    FrontEndVisitTest::SetUp();
    gSettings.current_mode = 0;
    savesettings();
    char dir[260] = "";
    // The dialog reads real files, so the fixture asks the game for its directory and translates
    // it to a host path. The files written here are then the ones the scan finds.
    ASSERT_EQ(RFBuildDirPath(dir, 2, 0), 0);
    std::string host;
    ASSERT_TRUE(plat::translate_path(dir, host));
    std::filesystem::create_directories(host);
    dir_ = host;
  }
  void TearDown() override {
    // The task stays registered after FEMain returns, and its steps hold references to locals of a
    // test that has ended, so it goes first. The highlight files go too:
    // NoHighlightShowsTheMessage needs a directory without them.
    delsystemtask(inputtask);
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      if (e.path().extension() == ".HLT") std::filesystem::remove(e.path());
    FrontEndVisitTest::TearDown();
  }
  // A highlight's header (and a short body: its game block cannot be read).
  void write(const std::string& name, const char* title, bool good = true) {
    std::vector<uint8_t> h(64, 0);
    if (good) {
      // The signature is stored low byte first, whatever the byte order of the host.
      for (int i = 0; i < 4; ++i) h[static_cast<size_t>(i)] = static_cast<uint8_t>(kHighlightSignature >> (8 * i));
      // 259 is 0x103, so the two bytes are 3 and then 1.
      h[4] = 259 & 0xFF;
      h[5] = 259 >> 8;
      // A name filling all 32 bytes with no terminator is read bounded.
      std::memcpy(h.data() + 12, title, std::min<size_t>(std::strlen(title), 32));
    } else {
      // Six zero bytes: the signature is wrong, and the file ends before the title at offset 12.
      h.resize(6);
    }
    const std::filesystem::path p = dir_ / name;
    // The stream is a temporary, closed at the end of this statement. The time must be set after
    // that, since writing would replace it with the present.
    std::ofstream(p, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(h.data()), static_cast<std::streamsize>(h.size()));
    // 1 March 2001, noon.
    utimbuf t{983448000, 983448000};
    // The header carries no date, so the date in the list can come only from this file time. Noon
    // UTC is still 1 March in every zone from UTC-12 to UTC+11.
    utime(p.c_str(), &t);
  }
  std::filesystem::path dir_;
};

// Each step leaves the dialog some ticks to react before the next one looks at it. An ASSERT in a
// step leaves only that step, so the later ones still run and the last one ends the visit.
TEST_F(HLTDialogVisit, ListsGoodFilesSelectsDeletesDownToAnEmptyListAndCancels) {
  write("ZEBOR001.HLT", "First");
  write("ZEBOR002.HLT", "", false);    // damaged: skipped, the scan goes on
  write("ZEBOR0X3.HLT", "Not a number");
  write("ZEBOR004.HLT", "Fourth highlight with a long name and more");
  runscript(std::vector<Step>{
      {10, [] { AddProcessCallback(HLTScreenEnter, 0); }},
      {40,
       [&] {
         const HLTDialogView v = HLTCurrentDialog();
         ASSERT_TRUE(v.open);
         // The long title fills all 32 bytes of its field, ending in "nam", but 31 characters are
         // shown: the last place goes to the terminator.
         EXPECT_EQ(names(v.entries),
                   (std::vector<std::string>{"First", "Fourth highlight with a long na"}));
         EXPECT_EQ(v.height, 92);
         EXPECT_EQ(v.x, 155);
         EXPECT_EQ(v.y, 240 - 46);
         EXPECT_EQ(v.rows, 2);
         const int32_t first = indexof(v.entries, "First");
         ASSERT_GE(first, 0);
         EXPECT_EQ(v.entries[static_cast<size_t>(first)].number, 1);
         EXPECT_EQ(v.entries[static_cast<size_t>(first)].year, 2001);
         EXPECT_EQ(v.entries[static_cast<size_t>(first)].month, 3);
         EXPECT_EQ(v.entries[static_cast<size_t>(first)].day, 1);
         EXPECT_EQ(GUIGetFocus(), &v.objects[HLT_OBJ_CANCEL]);
         // A press selects, a second one on the same row deselects.
         GUISendEvent(HLTRow(first), GUI_EV_PRESS);
         EXPECT_EQ(HLTCurrentDialog().selected, first);
         GUISendEvent(HLTRow(first), GUI_EV_PRESS);
         EXPECT_EQ(HLTCurrentDialog().selected, -1);
         // The row is selected a third time because the second press cleared the selection, and
         // delete needs a selected row to ask about.
         GUISendEvent(HLTRow(first), GUI_EV_PRESS);
         GUISendEvent(&v.objects[HLT_OBJ_DELETE], GUI_EV_PRESS);
         EXPECT_EQ(HLTCurrentDialog().question, "Delete the highlight First?");
       }},
      {60,
       [&] {
         EXPECT_TRUE(std::filesystem::exists(dir_ / "ZEBOR001.HLT")) << "nothing removed before the answer";
         // The question box holds the focus now, so pressing the focused object answers it without
         // knowing the box's own objects.
         GUISendEvent(GUIGetFocus(), GUI_EV_PRESS);  // yes
       }},
      {90,
       [&] {
         const HLTDialogView v = HLTCurrentDialog();
         EXPECT_TRUE(v.open);
         EXPECT_EQ(names(v.entries), (std::vector<std::string>{"Fourth highlight with a long na"}));
         // The deleted row was the selected one. The selection must be cleared, or it would now
         // point at the highlight that moved into its place.
         EXPECT_EQ(v.selected, -1);
         EXPECT_FALSE(std::filesystem::exists(dir_ / "ZEBOR001.HLT"));
         EXPECT_TRUE(std::filesystem::exists(dir_ / "ZEBOR002.HLT")) << "the damaged file is not touched";
         EXPECT_TRUE(std::filesystem::exists(dir_ / "ZEBOR0X3.HLT"));
         // One entry is left, so it is row 0, and the same select, delete and answer sequence
         // empties the list.
         GUISendEvent(HLTRow(0), GUI_EV_PRESS);
         GUISendEvent(&v.objects[HLT_OBJ_DELETE], GUI_EV_PRESS);
       }},
      {110, [&] { GUISendEvent(GUIGetFocus(), GUI_EV_PRESS); }},
      {140,
       [&] {
         const HLTDialogView v = HLTCurrentDialog();
         EXPECT_TRUE(v.open) << "deleting the last leaves the dialog open";
         EXPECT_TRUE(v.entries.empty());
         EXPECT_EQ(v.rows, 0);
         EXPECT_FALSE(std::filesystem::exists(dir_ / "ZEBOR004.HLT"));
         GUISendEvent(&v.objects[HLT_OBJ_CANCEL], GUI_EV_PRESS);
       }},
      {170, [&] {
         EXPECT_FALSE(HLTCurrentDialog().open);
         // Cancel closes the dialog but not the front end, so the script has to end the visit
         // itself.
         EXPECT_EQ(FEExitFlag, FE_STAY);
         FEExitFlag = FE_QUIT;
       }}});
  FEMain();
  // Checks in a step that never ran cannot fail. Comparing the index with the script's length
  // shows that the visit did not end early.
  EXPECT_EQ(scriptat, script.size());
}

TEST_F(HLTDialogVisit, AnUnreadableGameBlockGoesBackWithoutPlaying) {
  // The numbers run from 010 to 021, so each name keeps its three digits. Each file is only a
  // 64-byte header.
  for (int n = 0; n < 12; ++n) write("ZEBOR0" + std::to_string(10 + n) + ".HLT", ("H" + std::to_string(n)).c_str());
  runscript(std::vector<Step>{{10, [] { AddProcessCallback(HLTScreenEnter, 0); }},
                              {40,
                               [&] {
                                 const HLTDialogView v = HLTCurrentDialog();
                                 ASSERT_TRUE(v.open);
                                 EXPECT_EQ(v.entries.size(), 12u);
                                 // Twelve entries are listed, but the height stays at that of
                                 // eight rows.
                                 EXPECT_EQ(v.height, 188);
                                 GUISendEvent(HLTRow(3), GUI_EV_PRESS);
                                 GUISendEvent(&v.objects[HLT_OBJ_ACCEPT], GUI_EV_PRESS);
                               }},
                              {70, [&] {
                                 EXPECT_FALSE(HLTCurrentDialog().open) << "back to the screen";
                                 // Playing a highlight would have to leave the front end, so an
                                 // unchanged exit flag shows that the accept was dropped.
                                 EXPECT_EQ(FEExitFlag, FE_STAY) << "the highlight is not played";
                                 FEExitFlag = FE_QUIT;
                               }}});
  FEMain();
  EXPECT_EQ(scriptat, script.size());
}

TEST_F(HLTDialogVisit, NoHighlightShowsTheMessage) {
  // No file is written, so the scan finds nothing and a message appears in place of an empty
  // dialog. An empty list is seen only after deleting in an open one.
  runscript(std::vector<Step>{{10, [] { AddProcessCallback(HLTScreenEnter, 0); }},
                              {40, [&] {
                                 EXPECT_FALSE(HLTCurrentDialog().open);
                                 EXPECT_GE(GUIGetMenuDepth(), 1) << "the message box is up";
                                 FEExitFlag = FE_QUIT;
                               }}});
  FEMain();
  EXPECT_EQ(scriptat, script.size());
}

// The dialog with five highlights, the second row selected: a frame of
// 140 pixels, five rows with names and dates, the three buttons on one line.
TEST_F(HLTDialogVisit, GoldenFiveRowsOneSelected) {
  const char* titles[] = {"Overtime winner", "Short-handed goal", "Penalty shot", "The big save", "Hat trick"};
  for (int n = 0; n < 5; ++n) write("ZEBOR00" + std::to_string(n) + ".HLT", titles[n]);
  // Filled by a step but compared after FEMain, so the image check stays outside the running
  // visit. The shot comes 20 ticks after the press, which leaves time to draw the selected row.
  std::vector<uint8_t> shot;
  runscript(std::vector<Step>{{10, [] { AddProcessCallback(HLTScreenEnter, 0); }},
                              {40,
                               [&] {
                                 const HLTDialogView v = HLTCurrentDialog();
                                 ASSERT_TRUE(v.open);
                                 EXPECT_EQ(v.height, 140);
                                 // The first row on screen at the list's place (x + 30, y + 15).
                                 GUIObject* row = HLTRow(0);
                                 ASSERT_NE(row, nullptr);
                                 int32_t ox = row->x, oy = row->y;
                                 // A row's position is relative to its parent. This adds the
                                 // parents' offsets, so the result can be compared with the
                                 // dialog's place on screen.
                                 GUIParentOffset(row->parent, &ox, &oy);
                                 EXPECT_EQ(ox, v.x + 30);
                                 EXPECT_EQ(oy, v.y + 15);
                                 GUISendEvent(HLTRow(1), GUI_EV_PRESS);
                               }},
                              {60, [&] { shot = plat::presented_frame_tga(); }},
                              {61, [&] {
                                 EXPECT_EQ(HLTCurrentDialog().selected, 1);
                                 FEExitFlag = FE_QUIT;
                               }}});
  FEMain();
  EXPECT_EQ(scriptat, script.size());
  guitest::expectscriptgolden("hlt_dialog_five", guitest::withouttitleband(shot));
}

}  // namespace
