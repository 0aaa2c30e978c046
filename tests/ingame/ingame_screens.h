// What the in-game screen tests set up as the game has it: the English
// in-game texts in string slot 0, a generated shape file remapped to the
// screen palette as the match remaps its images, and the display a match's
// menus draw on (windows, fonts, an 8-bit front page and the display
// manager's full-screen view: a match run without them builds no pop-up).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../gui/ugi_fixture.h"
#include "cmn/memory.h"
#include "graphics/dispmgr.h"
#include "graphics/overlays.h"
#include "graphics/palette.h"
#include "graphics/palmanager.h"
#include "graphics/rowpool.h"
#include "graphics/shapes.h"
#include "graphics/windows.h"
#include "gui/guiobj.h"
#include "ingame/gamestat.h"
#include "ingame/pause.h"
#include "mkdata/hud_writer.h"
#include "mkdata/league_sources.h"
#include "mkdata/strings_writer.h"
#include "shell/gamefonts.h"
#include "shell/strings.h"
#include "test_paths.h"
#include "fixtures/string_tables.h"

namespace ingametest {

// The English in-game texts from the content file into string slot 0.
inline void setenglishtexts() {
  std::string error;
  ASSERT_TRUE(testutil::set_string_table(0, "game-english.txt", &error)) << error;
}

// A generated shape file held in a memory block as the match holds it,
// remapped from its own palette to the screen's (a logo file keeps its
// overlay values 248-255 with PAF_KEEP248); null when it is not valid.
inline uint8_t* loadremapped(const std::vector<mkdata::MkShape>& shapes, uint32_t remapflags) {
  const std::vector<uint8_t> bytes = mkdata::mk_shape_file(shapes);
  auto* block = static_cast<uint8_t*>(allocblock("gstatshapes", static_cast<int32_t>(bytes.size()), MEM_VMM));
  if (block == nullptr) return nullptr;
  std::memcpy(block, bytes.data(), bytes.size());
  if (shapefilevalid(block, static_cast<int32_t>(bytes.size())) == 0) return nullptr;
  PARemapBankOwnPal(0, block, remapflags);
  return block;
}

// The pause screens' shape files as the match loads them: files[0] the
// common shapes, files[1] and files[2] the logos of the league's teams home
// and away, each remapped to the screen palette.
inline void loadscreenfiles(const mkdata::LeagueSources& league, size_t home, size_t away, uint8_t* files[3]) {
  ASSERT_LT(home, league.teams.size());
  ASSERT_LT(away, league.teams.size());
  std::string error;
  PAInit();
  files[0] = loadremapped(mkdata::mk_hud_common_shapes(&error), 0);
  files[1] = loadremapped(mkdata::mk_hud_logo_shapes(league.teams[home], &error), PAF_KEEP248);
  files[2] = loadremapped(mkdata::mk_hud_logo_shapes(league.teams[away], &error), PAF_KEEP248);
  for (int i = 0; i < 3; ++i) ASSERT_NE(files[i], nullptr) << "shape file " << i << ": " << error;
}

// The display a match's menus draw on; the front page is returned.
inline void setupdisplay(WIND** frontpage) {
  resetwindows();
  resetpalette();
  ASSERT_EQ(initrow(), 1);
  ugitest::colourpalette();
  FONTSetLoader(ugitest::fontrow);
  ASSERT_EQ(FONTInit(), 0);
  WIND* front = createwindowsimple(640, 480, 8, MEM_VMM);
  ASSERT_NE(front, nullptr);
  *getfrontpage() = *front;
  ASSERT_EQ(DMInit(1, 0, 0, MEM_VMM), 1);
  ASSERT_EQ(DMCreateWindow(640, 480, MEM_VMM), 0);
  DMSelectWindow(0);
  if (frontpage != nullptr) *frontpage = front;
}

// Undoes setupdisplay.
inline void teardowndisplay() {
  resetdisplaymanager();
  *getfrontpage() = WIND{};
  FONTShutdown();
  FONTSetLoader(nullptr);
  resetwindows();
  resetpalette();
}

// Hands the pause screens their shape files (common, home logo, away logo)
// and sets the stripes' translucent colours from the logo palettes as the
// match does: home 253-251, away 250-248.
inline void setscreenfiles(uint8_t* const files[3]) {
  for (int side = 0; side < 2; ++side) {
    uint8_t palette[768];
    PAGetShapefilePal(files[1 + side], palette);
    for (int i = 0; i < 3; ++i) DMSetOverlayColour((side == 0 ? 253 : 250) - i, 0x8000, palette + 3 * (255 - i));
  }
  PAUSESetShapeFiles(files[0], files[1], files[2]);
}

// Walks the statistics ring opened at a period end from the three stars
// through the team page and the scoring summary to the first player page,
// comparing the first three with their golden images (prefix + screen).
// `command` hands a menu command to the screen and runs the frames that
// build the next one; `golden` compares the composed display with a file.
template <class Command, class Golden>
void walkstatisticsring(const std::string& prefix, Command command, Golden golden) {
  ASSERT_EQ(gstat.kind, kGStatStars);
  golden(prefix + "stars.tga");
  command(GUI_EV_RIGHT);  // to the right arrow
  command(GUI_EV_PRESS);
  ASSERT_EQ(gstat.kind, kGStatTeam);
  golden(prefix + "team.tga");
  command(GUI_EV_PRESS);
  ASSERT_EQ(gstat.kind, kGStatSummary);
  golden(prefix + "summary.tga");
  command(GUI_EV_PRESS);
  ASSERT_EQ(gstat.kind, kGStatPlayers);
}

}  // namespace ingametest
