// The pause menu's header panel (both teams' columns, the title band and
// the status line) and the team colour stripe item.
#include <algorithm>
#include <array>
#include <cstring>
#include <cstdio>
#include <string>

#include "graphics/primitives.h"
#include "graphics/shapes.h"
#include "ingame/ingame.h"
#include "ingame/pause.h"
#include "match/gameflow.h"
#include "match/objects.h"
#include "match/playgame.h"
#include "shell/gameinfo.h"
#include "shell/strings.h"
#include "sound/audiolayer.h"

namespace {

constexpr int kHeaderItems = 22;
// Logo sizes used when a team's logo file is not loaded.
constexpr int kDefaultLogoW = 96, kDefaultLogoH = 72;

uint8_t* shapefiles[3] = {};  // common, home, away

// The texts the header items point at (items do not own their text).
struct HeaderTexts {
  std::array<std::string, 2> name, goals, shots;
  std::string status;
};
HeaderTexts texts;

const char* str(int n) {
  const char* s = STRGet(0, n);
  return s ? s : "";
}

uint8_t* find(uint8_t* file, const char* tag) { return file ? findshape(file, tag) : nullptr; }

}  // namespace

void PAUSESetShapeFiles(uint8_t* common, uint8_t* home, uint8_t* away) {
  shapefiles[0] = common;
  shapefiles[1] = home;
  shapefiles[2] = away;
}

std::string PAUSEStatusText(bool periodendorover, int femode, int period, int secondsleft, int periodlength,
                            int* fadeout) {
  *fadeout = -1;
  if (periodendorover) return str(40);
  if (femode == 2) return str(494);
  if (secondsleft == periodlength) {
    *fadeout = 0;
    if (period == 0) return str(518);
    return str(period <= 2 ? 20 + period : 24);
  }
  if (secondsleft > 0) {
    *fadeout = 1;
    const int label = period >= 0 && period <= 2 ? 133 + period : 120;
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%d:%02d %s", secondsleft / 60, secondsleft % 60, str(label));
    return buffer;
  }
  *fadeout = 0;
  return str(period >= 0 && period <= 1 ? 21 + period : 24);
}

std::vector<PauseRun> PAUSEStripeRuns(const uint8_t* row, int32_t width) {
  std::vector<PauseRun> runs;
  if (!row) return runs;
  for (int32_t x = 0; x < width;) {
    int32_t end = x + 1;
    while (end < width && row[end] == row[x]) ++end;
    runs.push_back({x, end - x, row[x]});
    x = end;
  }
  return runs;
}

int32_t PAUSEDrawStripe(int32_t x, int32_t y, GUIDrawItem* item) {
  if (!item || item->type != GP_EMPTY) return 1;
  const uint8_t* shape = item->shape;
  if (!shape || shapetype(shape) != SHAPE_8) return 0;
  // (x, y) is the item's own place: the draw list has added its offset.
  const int32_t width = std::min<int32_t>(shapewidth(shape), item->width);
  for (const PauseRun& r : PAUSEStripeRuns(shapepixels(shape), width))
    fillrect(x + r.start, y, r.length, item->height, r.value);
  return 0;
}

uint8_t* PAUSECommonShape(const char* tag) { return tag ? find(shapefiles[0], tag) : nullptr; }

uint8_t* PAUSETeamShape(int side, const char* tag) {
  return (side == 0 || side == 1) && tag ? find(shapefiles[1 + side], tag) : nullptr;
}

uint8_t* PAUSETeamLogo(int side) { return PAUSETeamShape(side, "LOGO"); }

int32_t PAUSEMakeStripeItem(GUIDrawItem* item, int32_t width, int32_t height, uint8_t* stripe) {
  if (UGPInit(item, GP_EMPTY, 1, 0) != 0) return 1;
  item->width = static_cast<int16_t>(width);
  item->height = static_cast<int16_t>(height);
  item->shape = stripe;
  item->draw = PAUSEDrawStripe;
  return 0;
}

int32_t PAUSEHeaderCreate(GUIObject* object, int32_t title, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (UGPCreatePanel(object, x, y, 0, 0, kHeaderItems) != 0) return 1;
  GUIDrawItem* it = object->items;
  db::GameInfo* g = pggame;
  uint8_t* awaylogo = find(shapefiles[2], "LOGO");
  const int32_t L = awaylogo ? shapewidth(awaylogo) : kDefaultLogoW;
  const int32_t Lh = awaylogo ? shapeheight(awaylogo) : kDefaultLogoH;
  const int32_t W = width, H = height;
  constexpr int32_t centred = GP_JUST_CENTRE | GP_JUST_MIDDLE;
  int32_t r = 0;
  int n = 0;
  auto place = [&](int32_t px, int32_t py) {
    it[n].x = static_cast<int16_t>(px);
    it[n].y = static_cast<int16_t>(py);
    ++n;
  };
  // Two columns: away on the left, home on the right.
  for (int column = 0; column < 2; ++column) {
    const int side = column == 0 ? 1 : 0;
    const int32_t cx = column == 0 ? 0 : W - L;
    uint8_t* file = shapefiles[1 + side];
    texts.name[side] = g ? std::string(g->game.side[side].code, strnlen(g->game.side[side].code, 4)) : "";
    texts.goals[side] = std::to_string(teamingame[side].score);
    texts.shots[side] = g ? std::to_string(g->stats.teams[side].shots) : "0";
    r |= UGPPanelBg(&it[n], 0, L, 30, 0, 0);
    place(cx, 0);
    r |= UGPText(&it[n], 0, texts.name[side].c_str(), 1, UGP_BLACK, centred, 0, 0);
    place(cx + L / 2, 18);
    uint8_t* logo = find(file, "LOGO");
    if (logo) r |= UGPShape(&it[n], 0, logo, 0, 0);
    else r |= UGPInit(&it[n], GP_EMPTY, 1, 0);
    place(cx, 30);
    r |= PAUSEMakeStripeItem(&it[n], L, H - 30 - Lh, find(file, side == 0 ? "STP1" : "STP2"));
    place(cx, Lh + 30);
    r |= UGPText(&it[n], 0, texts.goals[side].c_str(), 2, UGP_WHITE, centred, 0, 0);
    place(cx + L / 2, Lh + 42);
    r |= UGPText(&it[n], 0, str(64), 1, UGP_WHITE, centred, 0, 0);
    place(cx + L / 2, H - 50);
    r |= UGPText(&it[n], 0, texts.shots[side].c_str(), 1, UGP_WHITE, centred, 0, 0);
    place(cx + L / 2, H - 30);
  }
  // The title band between the columns.
  const int32_t mid = W - 2 * L;
  r |= UGPBox(&it[n], 0, mid, 36, UGP_BLACK, -1, 0);
  place(L, 0);
  r |= UGPPanelBg(&it[n], 0, mid, 36, 0, 0);
  place(L, 36);
  r |= UGPBox(&it[n], 0, mid, 36, UGP_BLACK, -1, 0);
  place(L, 72);
  uint8_t* bg = find(shapefiles[0], "kvbg");
  const int32_t B = bg ? shapewidth(bg) : 0;
  if (bg) r |= UGPShape(&it[n], 0, bg, 0, GP_JUST_MIDDLE);
  else r |= UGPInit(&it[n], GP_EMPTY, 1, 0);
  place(L + 10, 18);
  // The product title in two colours, its halves meeting at one point (as
  // on the statistics screens): two words placed a fixed step apart
  // overlapped whenever the first was wider than the step.
  r |= UGPText(&it[n], 0, "ZEB", 2, UGP_WHITE, GP_JUST_RIGHT | GP_JUST_MIDDLE, 0, 0);
  place(L + B + 80, 23);
  r |= UGPText(&it[n], 0, "OR", 2, UGP_RED, GP_JUST_MIDDLE, 0, 0);
  place(L + B + 80, 23);
  r |= UGPText(&it[n], 0, str(title), 2, UGP_BLACK, centred, 0, 0);
  place(W / 2, 57);
  // The status line, and the game sound faded out while the clock runs.
  int fade = -1;
  const bool periodendorover = pausestate.periodend != 0 || GFStoppageIs2() != 0;
  texts.status = PAUSEStatusText(periodendorover, PGGameMode(), matchstate.period, matchstate.secondsleft,
                                 matchstate.periodlength, &fade);
  if (fade >= 0) AUDGameFadeOut(fade);
  r |= UGPText(&it[n], 0, texts.status.c_str(), 2, UGP_WHITE, GP_JUST_CENTRE, 0, 0);
  place(W / 2, 93);
  return r;
}
