// The generated fonts of the data set: each loads, covers every character
// of the string files, and draws as its checked-in images show.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "cmn/files.h"
#include "cmn/memory.h"
#include "graphics/fonts.h"
#include "graphics/golden_image.h"
#include "graphics/palette.h"
#include "graphics/primitives.h"
#include "graphics/rowpool.h"
#include "graphics/windows.h"
#include "mkdata/font_writer.h"
#include "shell/gamefonts.h"
#include "shell/rfload.h"
#include "shell/strings.h"
#include "shell_fixture.h"

namespace {

namespace fs = std::filesystem;

// Loads the generated fonts from the data set, checks that they have a glyph for each character
// above the space that the string files use, and compares rendered text with stored images. SetUp
// points the settings at the generated data and starts the memory manager and graphics; TearDown
// shuts the fonts down before the memory manager and restores the default settings.
// stringcharacters supplies the characters for the coverage test, and drawtext renders samples and
// sheets for the image test.
class GeneratedFonts : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path& data = shelltest::mkdata_output();
    shelltest::point_settings_at(data / "game", data / "cd", 1);
    ASSERT_GT(initmemman(700, 64 << 20, 0), 0);
    resetwindows();
    resetpalette();
    ASSERT_EQ(initrow(), 1);
    cleartextstate();
  }
  void TearDown() override {
    FONTShutdown();
    cleartextstate();
    closefilehandles();
    resetwindows();
    resetpalette();
    restorememman();
    plat::files_reset();
    CFGSetDefaults(gSettings);
  }
  // Every character of the eight string files.
  static std::set<uint32_t> stringcharacters() {
    std::set<uint32_t> out;
    // Each constant is the first of four consecutive file numbers, which gives the eight files.
    // They are loaded in turn into table 0.
    for (int32_t first : {STRFILE_FRONT_ENG, STRFILE_GAME_ENG}) {
      for (int32_t file = first; file < first + 4; ++file) {
        EXPECT_EQ(STRLoadTable(0, file), 0) << file;
        for (int32_t n = 0; n < STRCount(0); ++n)
          for (const char* p = STRGet(0, n); *p != 0; ++p) out.insert(static_cast<uint8_t>(*p));
      }
    }
    STRFreeTable(0);  // the table's block goes with the memory manager
    return out;
  }
};

TEST_F(GeneratedFonts, EveryGameFontLoadsAndCoversTheStringFiles) {
  const std::set<uint32_t> chars = stringcharacters();
  // Guards the loops below: with an empty or tiny set they would pass without checking much.
  ASSERT_GT(chars.size(), 60u);
  EXPECT_NE(chars.count(0xE4), 0u);  // the Latin-1 letters are there
  ASSERT_EQ(FONTInit(), 0);
  for (int32_t n = 0; n < FONT_COUNT; ++n) {
    ASSERT_EQ(FONTSelect(n), 0) << n;
    for (uint32_t c : chars) {
      // Control codes and the space are left out here; the space gets its own check after the
      // loop.
      if (c >= 33) {
        EXPECT_NE(fontglyph(c), nullptr) << "font " << n << " character " << c;
      }
    }
    EXPECT_NE(fontglyph(32), nullptr);
  }
  // The start-up's and the match's fonts, which the engine takes whole.
  for (int32_t row : {156, 157}) {
    auto* font = static_cast<uint8_t*>(RFLoadById(row, MEM_VMM));
    ASSERT_NE(font, nullptr) << row;
    EXPECT_EQ(setfont(font), 1) << row;
    for (uint32_t c : chars) {
      if (c >= 33) {
        EXPECT_NE(fontglyph(c), nullptr) << "row " << row << " character " << c;
      }
    }
    // The engine was given this block as its font, so the text state is cleared before the block
    // is freed.
    cleartextstate();
    freeblock(font);
  }
}

// Draws text in the font on a dark field, white at 16 bits or the palette's
// nearest white at 8.
void drawtext(const uint8_t* font, int32_t depth, int32_t width, int32_t lines, const std::vector<std::string>& text,
              const std::string& name) {
  ASSERT_EQ(setfont(font), 1);
  // The 4 extra pixels leave a margin of 2 above and below. A font height of 10 with two lines
  // gives a window 24 high.
  const int32_t height = std::max(1, fontheight()) * lines + 4;
  WIND* w = createwindowsimple(width, height, depth, MEM_VMM);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(setwindow(w), 1);
  clearwindow(rgbtopixel(0x102040));
  settextcolour(rgbtopixel(0xFFFFF0), rgbtopixel(0x102040));
  int32_t y = 2;
  for (const std::string& line : text) {
    printat(line.c_str(), 2, y);
    y += fontheight();
  }
  gfxtest::expectgolden(name, "shell");
  // Deselects the window before it is freed, so that the engine does not keep a freed window as
  // its current one.
  releasewindow();
  freewindow(w);
}

TEST_F(GeneratedFonts, SampleTextsAndGlyphSheetsMatchTheirImages) {
  // The Latin-1 letters are written as byte escapes, so the strings hold one byte per character
  // whatever the encoding of the source.
  const std::vector<std::string> sample = {"Zebor 3-2 Iceland!", "\xC4rger \xF6ver m\xE5l: \xDC\xDF\xFC."};
  for (const mkdata::FontRow& r : mkdata::kFontRowsWritten) {
    SCOPED_TRACE(r.name);
    auto* font = static_cast<uint8_t*>(RFLoadById(r.row, MEM_VMM));
    ASSERT_NE(font, nullptr);
    ASSERT_EQ(setfont(font), 1);
    // The width of a W serves as the unit for the window widths. An advance of 9 gives 184 pixels
    // for the samples and 148 for a sheet row of sixteen glyphs.
    const int32_t advance = textwidth("W", 1);
    // The sheet: every glyph, sixteen to a line.
    std::vector<std::string> sheet;
    std::string line;
    for (uint32_t c = 33; c < 256; ++c) {
      // Missing glyphs are skipped and leave no gap, so adding or removing one shifts all later
      // glyphs on the sheet.
      if (fontglyph(c) == nullptr) continue;
      line += static_cast<char>(c);
      if (line.size() == 16) {
        sheet.push_back(line);
        line.clear();
      }
    }
    // The last row is usually shorter than sixteen and would otherwise be lost.
    if (!line.empty()) sheet.push_back(line);
    // Cuts the name at its first dot; a name without one is kept whole, because find then returns
    // npos.
    const std::string stem = std::string(r.name).substr(0, std::string(r.name).find('.'));
    // The samples are drawn at both depths against separate images, while the sheet is checked at
    // 8 bits only.
    for (int32_t depth : {8, 16}) {
      drawtext(font, depth, advance * 20 + 4, 2, sample, "font_" + stem + "_" + std::to_string(depth) + ".tga");
    }
    drawtext(font, 8, advance * 16 + 4, static_cast<int32_t>(sheet.size()), sheet, "sheet_" + stem + ".tga");
    cleartextstate();
    freeblock(font);
  }
}

}  // namespace
