// Shared set-up of the stat-card tests: the heads-up fixture with the
// English in-game texts, the data set's fonts and logo shapes, two teams
// with names, shirt numbers and positions, a place table of our own, and a
// recorder of every text the card painters draw.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "test_paths.h"
#include "arena/hudtexts.h"
#include "arena/statcards.h"
#include "cmn/memory.h"
#include "graphics/palmanager.h"
#include "graphics/windows.h"
#include "hud_fixture.h"
#include "ingame/tokens.h"
#include "mkdata/font_writer.h"
#include "mkdata/hud_writer.h"
#include "mkdata/strings_writer.h"
#include "shell/gamefonts.h"
#include "shell/gameinfo.h"
#include "shell/strings.h"
#include "fixtures/string_tables.h"

namespace cardtest {

// Gives a stat-card test a full drawing environment and lets it read back what the card painters
// wrote. CardTest::SetUp loads the palette, string table, fonts, logos and two teams, and then
// installs the hooks. draw() paints a token into a new window, record() appends each reported text
// to the list returned here, and at() looks a text up by its position. The list is a static inside
// an inline function, so it outlives a single test. That is why both SetUp and draw() empty it
// before anything new is recorded.
inline std::vector<OVDrawnText>& drawn() {
  static std::vector<OVDrawnText> texts;
  return texts;
}
inline void record(const OVDrawnText& t) { drawn().push_back(t); }

// Our place table: "Place n" for the league's 48 teams.
inline std::string placeof(int32_t team) {
  // A number outside 0 to 47 gives an empty text, which lets a test see a card line whose place is
  // missing, such as "Against " for place 300.
  if (team < 0 || team >= 48) return "";
  return "Place " + std::to_string(team);
}

// The loader handed to FONTSetLoader(). It looks the row up in the written font rows, builds that
// font and returns a copy in an allocated block. An unlisted row, a failed build and a failed
// allocation all come back as null.
inline void* fontrow(int32_t row) {
  for (const mkdata::FontRow& r : mkdata::kFontRowsWritten) {
    if (r.row != row) continue;
    std::string error;
    const std::vector<uint8_t> bytes = mkdata::make_font(r.style, &error);
    if (bytes.empty()) return nullptr;
    // The bytes have to move into a block of their own because the vector is destroyed when this
    // function returns.
    void* block = allocblock("cardfont", static_cast<int32_t>(bytes.size()), MEM_VMM);
    if (block != nullptr) std::memcpy(block, bytes.data(), bytes.size());
    return block;
  }
  return nullptr;
}

inline bool englishtexts(mkdata::StringSource& src) { return testutil::read_string_source("game-english.txt", src); }

// Zeroes the whole field and then copies at most size - 1 characters, so the text stays terminated
// and a long name is cut. The size must be at least 1, since size - 1 is unsigned.
inline void setname(char* field, size_t size, const char* text) {
  std::memset(field, 0, size);
  std::strncpy(field, text, size - 1);
}

class CardTest : public hudtest::HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    // The palette is set first because shapeblock() remaps the logos as soon as they are made.
    colourpalette();
    mkdata::StringSource src;
    ASSERT_TRUE(englishtexts(src));
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(mkdata::build_string_file(src, image, &error)) << error;
    ASSERT_EQ(STRSetTable(0, image), 0);
    // FONTInit() comes after this call, so that the loader is in place when the fonts start up.
    FONTSetLoader(fontrow);
    ASSERT_EQ(FONTInit(), 0);
    PAInit();
    home_ = logoblock(5, "HAR", "RAVENS", 0x1B4F8C, 0xF2C230);
    away_ = logoblock(11, "NOR", "ELKS", 0x7B1E1E, 0xE8E8E8);
    ASSERT_NE(home_, nullptr);
    ASSERT_NE(away_, nullptr);
    OVSetShapeFiles(nullptr, home_, away_);
    game_ = std::make_unique<db::GameInfo>();
    maketeam(game_->game.side[0], 5, "Harbour Ravens",
             {"Anna", "Bo", "Cid", "Dag", "Eli", "Fay", "Gus", "Hal", "Ida", "Jon", "Kai", "Liv", "Max", "Nils",
              "Ola", "Per", "Rut", "Sam", "Tove", "Ulf"},
             {"Alder", "Birch", "Cole", "Dunn", "Eklund", "Frost", "Grell", "Holm", "Ivers", "Jarl", "Kask",
              "Lind", "Moss", "Nord", "Orr", "Pike", "Quist", "Roos", "Sand", "Tarn"});
    maketeam(game_->game.side[1], 11, "Northfield Elks",
             {"Ari", "Bea", "Cal", "Dot", "Eva", "Finn", "Gil", "Hope", "Ivo", "Joy", "Ken", "Lou", "Mia", "Ned",
              "Oto", "Pia", "Ray", "Sue", "Tim", "Val"},
             {"Ames", "Brook", "Crane", "Drake", "Ely", "Fenn", "Gage", "Hale", "Irwin", "Jude", "Kerr", "Lowe",
              "Marsh", "Nash", "Oakes", "Pratt", "Reed", "Shaw", "Todd", "Vale"});
    pggame = game_.get();
    // Times on the cards depend on this length: with 1200 seconds to a period, 1325 is 1200 + 125
    // and reads "2:05 P2".
    rulesoptions = 2u << 16;  // twenty-minute periods
    OVSetPlaceSource(placeof);
    drawn().clear();
    // Installed as the last step, so nothing from the set-up reaches the list.
    OVSetTextWatch(record);
  }
  void TearDown() override {
    // The number watch and the mask source are set by single tests. Clearing them here keeps a
    // test's hook from staying on after it, even when the test stopped early at an ASSERT.
    OVSetTextWatch(nullptr);
    OVSetTextNumberWatch(nullptr);
    OVSetPlaceSource(nullptr);
    OVSetMaskSource(nullptr);
    OVSetShapeFiles(nullptr, nullptr, nullptr);
    // GoogleTest runs TearDown even when SetUp stopped at an ASSERT, so either block may still be
    // null. The shape files were reset above, before the memory they point to is freed.
    for (uint8_t* block : {home_, away_})
      if (block != nullptr) freeblock(block);
    PAInit();
    FONTShutdown();
    FONTSetLoader(nullptr);
    STRFreeTable(0);
    // Cleared while game_ is still alive, because the global would otherwise point at a game that
    // goes away with the fixture.
    pggame = nullptr;
    HudTest::TearDown();
  }

  // A 6 x 6 x 6 colour cube, then greys; 254 and 255 take no colour.
  static void colourpalette() {
    uint8_t rgb[768] = {};
    // Index 36 r + 6 g + b, each part 0 to 5 in steps of 51. Colour 100 is r 2, g 4, b 4, which
    // gives 102, 204, 204.
    for (int i = 0; i < 216; ++i) {
      rgb[3 * i] = static_cast<uint8_t>(51 * (i / 36));
      rgb[3 * i + 1] = static_cast<uint8_t>(51 * (i / 6 % 6));
      rgb[3 * i + 2] = static_cast<uint8_t>(51 * (i % 6));
    }
    // The 38 greys run from 0 at index 216 to 37 * 255 / 37 = 255 at index 253.
    for (int i = 216; i < 254; ++i) rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = static_cast<uint8_t>((i - 216) * 255 / 37);
    rgb[3 * 254] = 40;
    rgb[3 * 255] = 255;
    rgb[3 * 255 + 2] = 255;
    setpalette(0, 256, rgb);
    for (int i = 0; i < 256; ++i) paletteinuse[i] = i < 254 ? 1 : 0;
  }

  // Writes the shapes as a file image, copies it into an allocated block and remaps it there in
  // place. It returns null when the allocation fails, and otherwise the caller has to free the
  // block.
  static uint8_t* shapeblock(const std::vector<mkdata::MkShape>& shapes, uint32_t flags) {
    const std::vector<uint8_t> bytes = mkdata::mk_shape_file(shapes);
    auto* block = static_cast<uint8_t*>(allocblock("cardshape", static_cast<int32_t>(bytes.size()), MEM_VMM));
    if (block == nullptr) return nullptr;
    std::memcpy(block, bytes.data(), bytes.size());
    PARemapBankOwnPal(0, block, flags);
    return block;
  }

  static uint8_t* logoblock(int id, const char* code, const char* title, uint32_t first, uint32_t second) {
    mkdata::TeamSource t;
    t.id = id;
    t.code = code;
    t.textName = title;
    t.colours[0] = first;
    t.colours[1] = second;
    t.coloured = true;
    std::string error;
    return shapeblock(mkdata::mk_hud_logo_shapes(t, &error), PAF_KEEP248);
  }

  // Player n: shirt number 2 n + 3 (slot 4 wears 0), position 1-4 by slot,
  // goalies (18, 19) position 5.
  static void maketeam(db::TeamBlock& t, int number, const char* name, const std::vector<const char*>& first,
                       const std::vector<const char*>& last) {
    t.team = static_cast<uint8_t>(number);
    setname(t.name, sizeof t.name, name);
    // Both name lists are indexed without a check, so they must hold at least db::kDressed names.
    for (int i = 0; i < db::kDressed; ++i) {
      db::DressedPlayer& p = t.player[i];
      setname(p.firstName, sizeof p.firstName, first[static_cast<size_t>(i)]);
      setname(p.lastName, sizeof p.lastName, last[static_cast<size_t>(i)]);
      p.number = static_cast<uint8_t>(i == 4 ? 0 : 2 * i + 3);
      // Slot 2 gets 3, which the cards show as R; slot 3 gets 4, shown as D; the goalies' 5 is
      // shown as G.
      p.word1 = static_cast<uint32_t>(i >= 18 ? 5 : 1 + i % 4);
    }
  }

  // Fills the words from index 0, where the kind stands, and leaves the rest 0. The list must not
  // be longer than the words array, as no check is made. A subject of -1 makes a card that draws
  // no text.
  static StatToken token(std::initializer_list<int32_t> words, int32_t subject = 0) {
    StatToken t{};
    size_t i = 0;
    for (int32_t w : words) t.words[i++] = w;
    t.subject = subject;
    return t;
  }

  // The card drawn into a fresh stat-card bitmap; the texts drawn are in
  // drawn().
  static WIND* draw(const StatToken& t) {
    drawn().clear();
    WIND* w = createwindowsimple(550, 108, 8, MEM_VMM);
    // EXPECT and a plain return, because ASSERT cannot be used in a function that returns a value.
    // The caller has to free the window.
    EXPECT_NE(w, nullptr);
    if (w == nullptr) return nullptr;
    setwindow(w);
    OVStatCardOf(t, w);
    releasewindow();
    return w;
  }

  // The text drawn at (x, y), "<none>" when nothing was.
  static std::string at(int32_t x, int32_t y) {
    std::string found = "<none>";
    for (const OVDrawnText& d : drawn())
      if (d.x == x && d.y == y) found = d.text;
    return found;
  }

  db::GameInfo* game() { return game_.get(); }

 private:
  std::unique_ptr<db::GameInfo> game_;
  uint8_t* home_ = nullptr;
  uint8_t* away_ = nullptr;
};

}  // namespace cardtest
