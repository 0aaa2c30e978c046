// The help buttons of the statistics and coach screens carry their own help
// texts (the resource-file rows named by a letter), not the default row 0.
#include <gtest/gtest.h>

#include <string>

#include "frontend/coach.h"
#include "frontend/plystat.h"
#include "frontend/teamstat.h"
#include "frontend/userstat.h"
#include "gui/guimgr.h"
#include "gui/help.h"
#include "gui/menu.h"
#include "setup_fixture.h"
#include "shell/resfile.h"

namespace {

struct HelpCase {
  std::string name;
  FETask open;
  FETask close;
  int32_t row;
  const char* file;  // the help text the row names ('$' stands for the language letter)
};

class ScreenHelp : public fetest::SetupScreenTest, public ::testing::WithParamInterface<HelpCase> {};

TEST_P(ScreenHelp, TheHelpButtonOpensTheScreensOwnText) {
  const HelpCase& c = GetParam();
  start(0);
  if (HasFatalFailure()) return;
  AddProcessCallback(GSClose, 0);
  AddProcessCallback(c.open, 0);
  frames(3);
  ASSERT_NE(GUIGetMenu(), nullptr);
  const GUIObject& level = GUIGetMenu()->levels[0];
  GUIObject* help = nullptr;
  for (int32_t i = 0; i < level.childcount; ++i)
    if (level.children[i].behaviour == HelpPressLatch) help = &level.children[i];
  ASSERT_NE(help, nullptr) << "no help button on the screen";
  EXPECT_EQ(HelpFile(help), c.row);
  const FileEntry* entry = nullptr;
  for (const FileEntry& f : kRFFiles)
    if (f.id == c.row) entry = &f;
  ASSERT_NE(entry, nullptr);
  EXPECT_STREQ(entry->name, c.file);
  AddProcessCallback(c.close, 0);
  frames(2);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ScreenHelp,
    ::testing::Values(HelpCase{"Coach", COACHOpen, COACHClose, 'e', "COACH$.TXT"},
                      HelpCase{"PlayerStatistics", PSOpen, PSClose, 'h', "ROSSTAT$.TXT"},
                      HelpCase{"TeamStatistics", TMOpen, TMClose, 'i', "TMSTAT$.TXT"},
                      HelpCase{"UserStatistics", USOpen, USClose, 'j', "USTAT$.TXT"}),
    [](const ::testing::TestParamInfo<HelpCase>& info) { return info.param.name; });

}  // namespace
