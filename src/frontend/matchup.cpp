// The match-up and loading picture between the front end and a match.
#include "frontend/matchup.h"

#include <cstdio>
#include <cstring>

#include "cmn/memory.h"
#include "cmn/timer.h"
#include "frontend/feservices.h"
#include "frontend/frontend.h"
#include "frontend/logos.h"
#include "graphics/fonts.h"
#include "graphics/primitives.h"
#include "graphics/shapes.h"
#include "graphics/smooth.h"
#include "graphics/surfaces.h"
#include "graphics/windows.h"
#include "gui/drawitem.h"
#include "gui/guiobj.h"
#include "gui/polyfill.h"
#include "gui/powerbar.h"
#include "match/calltrace.h"
#include "shell/attributes.h"
#include "shell/config.h"
#include "shell/dbfile.h"
#include "shell/gamefonts.h"
#include "shell/gameinfo.h"
#include "shell/resfile.h"
#include "shell/strings.h"

namespace {

constexpr uint32_t kShapeFlags = 768;
constexpr int32_t kBandLevel = 128;
constexpr uint32_t kOutline = 0xFFAAAAAA;
// The labels of rating bars 0..5.
constexpr std::array<int32_t, 6> kLabelTexts = {180, 181, 183, 184, 182, 179};

// The state kept between the public calls. MUPrepare fills the teams, ratings, labels and the four
// large logos; MUBuildScreen adds the picture surface, the arena and the small logos. The art goes
// after the final drawing, but the surface stays, because the loading bar is still drawn on it.
struct MatchUp {
  bool shown = false;
  bool speechrunning = false;
  int32_t finaldraws = 0;
  int32_t lastprogress = -1;
  int32_t home = 0, road = 0;
  // Eight bytes are copied from each team's record, but only the first six are drawn, one for each
  // label.
  std::array<uint8_t, 8> homeratings{}, roadratings{};
  std::array<std::array<char, 20>, 6> labels{};
  WIND* picture = nullptr;
  uint8_t* arena = nullptr;
  uint8_t* smalllogo[2] = {};  // home, road
  WIND* logo[4] = {};          // road 1.0, home 1.0, road 0.61, home 0.61
};
MatchUp mu;

// Four corners as x, y pairs, in order round the shape, with a second line just outside the first.
// The -1 and 641 ends lie past the 640-wide picture, so no closing edge shows on that side.
struct Band {
  int32_t band[8];
  int32_t outline[8];
};
// Road and home bands of the first and the final picture.
constexpr Band kFirstRoad = {{-1, 105, 554, 105, 510, 164, -1, 164}, {-1, 104, 555, 104, 510, 165, -1, 165}};
constexpr Band kFirstHome = {{87, 239, 641, 239, 641, 298, 130, 298}, {86, 238, 641, 238, 641, 299, 131, 299}};
constexpr Band kFinalRoad = {{-1, 46, 468, 46, 424, 104, -1, 104}, {-1, 45, 469, 45, 424, 105, -1, 105}};
constexpr Band kFinalHome = {{172, 105, 641, 105, 641, 166, 216, 166}, {171, 104, 641, 104, 641, 167, 217, 167}};

const db::ConstructedGame& game() { return FEGameBlock().game; }

// The archive is selected for this one load and deselected again even when the file is not found,
// so it does not stay selected for later loads. The caller owns the returned block; freeresources
// gives it back.
uint8_t* loadfromarchive(int32_t row, const char* name) {
  if (RFSetBigByRow(row) == nullptr) return nullptr;
  uint8_t* file = loadshapefilea(name, kShapeFlags);
  RFSetBigById(RFBIG_NONE);
  return file;
}

void drawband(const Band& b, uint32_t colour) {
  POLYDrawFunky(colour & 0xFFFFFF, 4, b.band, kBandLevel);
  // The modulo closes both shapes: edge 3 runs from corner 3 back to corner 0.
  for (int32_t i = 0; i < 4; ++i) {
    const int32_t* p = b.outline + 2 * i;
    const int32_t* q = b.outline + 2 * ((i + 1) % 4);
    const int32_t* r = b.band + 2 * i;
    const int32_t* s = b.band + 2 * ((i + 1) % 4);
    drawline(p[0], p[1], q[0], q[1], kOutline);
    drawline(r[0], r[1], s[0], s[1], kOutline);
  }
}

void drawshapeat(const uint8_t* shape, int32_t x, int32_t y) {
  if (shape != nullptr) putshapesmooth(shape, x, y, shapewidth(shape), shapeheight(shape));
}

// The arena picture comes as up to three strips, placed at x = 0, 213 and 426. A file with fewer
// shapes leaves the remaining strips undrawn.
void drawarena() {
  if (mu.arena == nullptr) return;
  for (uint32_t i = 0; i < 3; ++i) {
    if (numshapes(mu.arena) > static_cast<int32_t>(i)) drawshapeat(getshape(mu.arena, i), 213 * static_cast<int32_t>(i), 0);
  }
}

// The window's pixelbase is read as a shape, and its own size gives the offset: a shape 100 wide
// centred on 125 starts at x = 75. A logo that is missing is skipped.
void drawwindowcentred(WIND* w, int32_t cx, int32_t cy) {
  if (w == nullptr || w->pixelbase == nullptr) return;
  const uint8_t* shape = w->pixelbase;
  drawshapeat(shape, cx - shapewidth(shape) / 2, cy - shapeheight(shape) / 2);
}

// The road logo is placed by its left edge and the home logo by its right edge: with homeright
// 418, a logo 60 wide starts at x = 358. Index 1 is the road team here, unlike in the logo array.
void drawsmalllogos(int32_t roadx, int32_t roady, int32_t homeright, int32_t homey) {
  if (mu.smalllogo[1] != nullptr && numshapes(mu.smalllogo[1]) > 0)
    drawshapeat(getshape(mu.smalllogo[1], 0), roadx, roady);
  if (mu.smalllogo[0] != nullptr && numshapes(mu.smalllogo[0]) > 0) {
    const uint8_t* s = getshape(mu.smalllogo[0], 0);
    drawshapeat(s, homeright - shapewidth(s), homey);
  }
}

// The black copy, one pixel right and down, must be printed first so that the white text lies over
// its own shadow.
void printcentred(const char* text, int32_t cx, int32_t cy) {
  const int32_t w = textwidth256(text);
  const int32_t x = cx - w / 2, y = cy - fontheight() / 2;
  settextcolour(0xFF000000, 0);
  printat(text, x + 1, y + 1);
  settextcolour(0xFFFFFFFF, 0);
  printat(text, x, y);
}

// A power bar drawn onto the current window and freed again.
void drawbar(int32_t x, int32_t y, int32_t w, int32_t h, int32_t maximum, int32_t value, int32_t flags) {
  // The object only serves to build the draw items, which GPDrawList paints at once. It is freed
  // whether or not the bar could be created; a bar that fails is simply left out.
  GUIObject* bar = GUIAllocObjects("MU bar", 1);
  if (bar == nullptr) return;
  if (PowerBarCreate(bar, x, y, w, h, maximum, value, flags) == 0)
    GPDrawList(bar->x, bar->y, bar->items, bar->itemcount, GUI_STATE_NORMAL);
  GUIFreeObjects(bar, 1);
}

void showpicture() {
  if (mu.picture == nullptr) return;
  blitwindowat(mu.picture, getbackpage(), 0, 0);
  pageflip();
}

// The final form and the loading bar: with a 3-D card through the 3-D back
// end, else (or while no back end is started) as the first picture.
void showfinal() {
  if (mu.picture == nullptr) return;
  // A zero from RMShowBitmap3D means nothing was shown there, so control falls through to the
  // ordinary blit and page flip.
  if (gSettings.accelerator_3d != 0 && FEServicesInUse().RMShowBitmap3D(mu.picture) != 0) return;
  showpicture();
}

// Can be called repeatedly, since each pointer is nulled after its release. The picture surface is
// left alone here.
void freeresources() {
  if (mu.arena != nullptr) freeblock(mu.arena);
  mu.arena = nullptr;
  for (uint8_t*& s : mu.smalllogo) {
    if (s != nullptr) freeblock(s);
    s = nullptr;
  }
  for (WIND*& w : mu.logo) {
    if (w != nullptr) freewindow(w);
    w = nullptr;
  }
}

// Selects the picture for drawing; restored by the caller's saved state.
bool selectpicture(WindowState* saved) {
  // On false neither the current window nor the saved state has been touched, so a caller restores
  // only after true.
  if (mu.picture == nullptr) return false;
  savewindowstate(saved);
  setwindow(mu.picture);
  return true;
}

int32_t pausefor() {
  if (FEMode() == FEMODE_ATTRACT) return 240;
  return gSettings.language != 0 ? 1000 : 500;
}

}  // namespace

int32_t MUTeamClass(int32_t team) {
  switch (team) {
    case 3: case 9: case 12: case 16: case 23: case 24: case 26: case 27: case 46: case 47:
      return 0;
    default:
      // Teams 46 and 47 are above 27 too; the cases above must catch them before this test.
      return team > 27 ? 2 : 1;
  }
}

// Both values are zero unless at least one side is a national team. Then class 0 gives 30, class 1
// gives 45 and a national team its own number: home 3 against road 35 gives {30, 35}.
std::array<int32_t, 2> MUArenaValues(int32_t home, int32_t road) {
  const int32_t teams[2] = {home, road};
  if (MUTeamClass(home) != 2 && MUTeamClass(road) != 2) return {0, 0};
  std::array<int32_t, 2> v{};
  for (int32_t side = 0; side < 2; ++side) {
    const int32_t c = MUTeamClass(teams[side]);
    v[static_cast<size_t>(side)] = c == 0 ? 30 : c == 1 ? 45 : teams[side];
  }
  return v;
}

// Must run before MUBuildScreen, which reads the teams and large logos from mu, while MUDrawScreen
// takes the ratings and labels from there.
void MUPrepare() {
  const db::ConstructedGame& g = game();
  mu.home = g.homeTeam;
  mu.road = g.awayTeam;
  const std::array<int32_t, 2> values = MUArenaValues(mu.home, mu.road);
  for (int32_t side = 0; side < 2; ++side) FEServicesInUse().ARENASetTeamValue(side, values[static_cast<size_t>(side)]);

  mu.logo[0] = LOGOImage(mu.road, 1.0f);
  mu.logo[1] = LOGOImage(mu.home, 1.0f);
  mu.logo[2] = LOGOImage(mu.road, 0.61f);
  mu.logo[3] = LOGOImage(mu.home, 0.61f);

  uint32_t size = 0, count = 0;
  auto* teams = static_cast<db::TeamRecord*>(DB_readChunk(db::kChunkTeamRecords, &size, &count));
  const uint32_t records = teams != nullptr ? size / sizeof(db::TeamRecord) : 0;
  if (teams != nullptr && FEMode() > FEMODE_SHOOTOUT) {
    uint32_t ssize = 0, scount = 0;
    auto* stats = static_cast<uint8_t*>(DB_readChunk(db::kChunkTeamStats, &ssize, &scount));
    bool recomputed = false;
    const uint32_t statrecords = stats != nullptr ? ssize / db::kRecordSize[db::kChunkTeamStats] : 0;
    // The loop ends at the shortest of the statistics chunk, the team chunk and 48, so t is a
    // valid index into both.
    for (uint32_t t = 0; t < statrecords && t < 48 && t < records; ++t) {
      uint32_t first = 0;
      std::memcpy(&first, stats + t * db::kRecordSize[db::kChunkTeamStats], sizeof first);
      // A team whose statistics record starts with zero keeps its stored ratings.
      if (first == 0) continue;
      DB_computeTeamRatings(&teams[t]);
      recomputed = true;
    }
    // Ranking and writing back need all 48 records. With fewer, the recomputed ratings still
    // appear in this picture but are not stored.
    if (recomputed && records >= 48) {
      DB_rankTeamRatingsAll(teams);
      DB_writeChunk(db::kChunkTeamRecords, teams, size, count);
    }
    if (stats != nullptr) DB_freeBlock(reinterpret_cast<void**>(&stats));
  }
  // Cleared first, so that a team without a record shows zeros and not the ratings of the previous
  // match.
  mu.homeratings = {};
  mu.roadratings = {};
  if (teams != nullptr) {
    // Team numbers come from the game block: only those inside the chunk
    // have ratings.
    if (static_cast<uint32_t>(mu.home) < records) std::memcpy(mu.homeratings.data(), teams[mu.home].ratingDisplay, 8);
    // The cast turns a negative team number into a very large one, so a single comparison covers
    // both ends of the range.
    if (static_cast<uint32_t>(mu.road) < records) std::memcpy(mu.roadratings.data(), teams[mu.road].ratingDisplay, 8);
    DB_freeBlock(reinterpret_cast<void**>(&teams));
  }
  for (size_t i = 0; i < kLabelTexts.size(); ++i)
    std::snprintf(mu.labels[i].data(), mu.labels[i].size(), "%s", STRGet(0, kLabelTexts[i]));
  mu.shown = false;
  mu.speechrunning = true;
}

void MUBuildScreen() {
  const db::ConstructedGame& g = game();
  // With a 3-D card the picture is a plain 16-bit surface, the form the
  // 3-D back end writes to the screen; else one of the display's depth.
  if (mu.picture == nullptr) mu.picture = createwindowsimple(640, 480, gSettings.accelerator_3d != 0 ? 16 : 0, 0);
  FONTInit();
  FONTSelect(4);
  char name[16];
  std::snprintf(name, sizeof name, "CT%02d.FSH", g.arena);
  mu.arena = loadfromarchive(MU_CITY_ROW, name);
  // An arena without a file of its own gets the picture of number 1. If that fails as well, the
  // bands and logos are drawn on the cleared surface.
  if (mu.arena == nullptr) mu.arena = loadfromarchive(MU_CITY_ROW, "CT01.FSH");
  const int32_t sides[2] = {mu.home, mu.road};
  for (int32_t side = 0; side < 2; ++side) {
    // The mask limits the number to three digits, so the name always fits its buffer.
    std::snprintf(name, sizeof name, "lg%02d.fsh", sides[side] & 0xFF);
    mu.smalllogo[side] = loadfromarchive(MU_TEAMNAME_ROW, name);
  }
  WindowState saved;
  if (selectpicture(&saved)) {
    clearwindow(0);
    drawarena();
    drawband(kFirstRoad, FETeamColour(mu.road));
    drawband(kFirstHome, FETeamColour(mu.home));
    drawwindowcentred(mu.logo[0], 125, 143);
    drawwindowcentred(mu.logo[1], 515, 262);
    drawsmalllogos(218, 101, 418, 235);
    char line[40];
    // The precision ends the copy at the size of the field, even when the text fills it without a
    // terminator.
    std::snprintf(line, sizeof line, "%.*s", static_cast<int>(sizeof g.side[0].location), g.side[0].location);
    printcentred(line, 320, 410);
    std::snprintf(line, sizeof line, "%.*s", static_cast<int>(sizeof g.side[0].arena), g.side[0].arena);
    printcentred(line, 320, 390);
    restorewindowstate(&saved);
  }
  showpicture();
  // Set before the pause, because MUIsShown is how code that runs during the wait learns that the
  // first picture is up.
  mu.shown = true;
  waittickstasks(pausefor());
  if (!mu.speechrunning) MUDrawScreen();
}

void MUDrawScreen() {
  WindowState saved;
  if (selectpicture(&saved)) {
    ++mu.finaldraws;
    // Painting the arena again is what removes the first picture's bands and text; the surface is
    // not cleared here.
    drawarena();
    // The bars' colour ramps are built with the GUI's button bank, which
    // is gone by now: build them again for the bars drawn here and for
    // the loading bar.
    PowerBarRamps();
    if (FEMode() != FEMODE_ATTRACT) {
      // Six rows from y = 250 to 400, each with the road bar on the left, the label at 320 and the
      // home bar on the right. Ratings are drawn against a maximum of 48.
      for (int32_t i = 0; i < 6; ++i) {
        const int32_t y = 250 + 30 * i;
        drawbar(190, y, 150, 20, 48, mu.roadratings[static_cast<size_t>(i)], 2);
        drawbar(450, y, 150, 20, 48, mu.homeratings[static_cast<size_t>(i)], 0);
        printcentred(mu.labels[static_cast<size_t>(i)].data(), 320, y);
      }
    }
    drawband(kFinalRoad, FETeamColour(mu.road));
    drawband(kFinalHome, FETeamColour(mu.home));
    drawwindowcentred(mu.logo[2], 69, 74);
    drawwindowcentred(mu.logo[3], 571, 134);
    drawsmalllogos(127, 42, 511, 102);
    restorewindowstate(&saved);
    showfinal();
    // Fonts and art are finished with once the picture is up. The loading bar needs only the
    // surface.
    FONTShutdown();
    freeresources();
    waittickstasks(240);
    return;
  }
  // Without a surface nothing can be drawn, but art that was loaded is still given back.
  freeresources();
}

// Has an effect only until MUBuildScreen's pause ends, where the flag is tested.
void MUCancelFinal() { mu.speechrunning = false; }

int32_t MUIsShown() { return mu.shown ? 1 : 0; }

// Draws the bar onto the kept surface and shows the whole picture again. A call above 90 also
// frees the surface after the wait, so calls after it find no picture and draw nothing.
void MUShowProgress(int32_t percent) {
  // The scene set-up's steps are traced for its tests.
  CallTrace("MUShowProgress", percent);
  WindowState saved;
  if (selectpicture(&saved)) {
    drawbar(150, 440, 340, 20, 100, percent, 0);
    restorewindowstate(&saved);
    showfinal();
    mu.lastprogress = percent;
  }
  // Without a picture the front end handed over no match this visit (a
  // match runner, a test): there is no announcer of ours to wait for.
  if (percent <= 90 || mu.picture == nullptr) return;
  // The announcer normally ends long before the scene is loaded; one that
  // never ends must not hold the match, so the wait is bounded.
  const int32_t start = timerticks.load();
  while (FEIntroDone == 0 && tickdiff(timerticks.load(), start) < MU_INTRO_WAIT_LIMIT) waittickstasks(1);
  // Tested again because tasks run during the wait and may have freed the picture.
  if (mu.picture != nullptr) freewindow(mu.picture);
  mu.picture = nullptr;
}

// Works at any stage and also twice in a row, since each pointer is tested before its release. The
// ratings and the drawing count stay readable.
void MUFreeScreen() {
  freeresources();
  if (mu.picture != nullptr) freewindow(mu.picture);
  mu.picture = nullptr;
  mu.shown = false;
}

MUView MUViewState() {
  return MUView{mu.shown, mu.speechrunning, mu.picture != nullptr, mu.finaldraws, mu.homeratings, mu.roadratings,
                mu.lastprogress};
}

WIND* MUPictureWindow() { return mu.picture; }

// The release comes first: assigning the defaults would otherwise drop the only pointers to the
// surface and the art.
void MUResetState() {
  MUFreeScreen();
  mu = MatchUp{};
}
