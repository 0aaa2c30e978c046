// The shootout statistics screen: for each team the five shooters of the
// first power-play unit with their goals and the starting goalie with his
// saves; a back button returns to the pause menu.
#include <cstdio>
#include <cstring>
#include <string>

#include "gui/drawitem.h"
#include "ingame/gamestat.h"
#include "ingame/lineuprows.h"
#include "match/playgame.h"
#include "shell/gameinfo.h"
#include "shell/strings.h"

namespace {

constexpr int kFirstShooterSlot = 18;
constexpr int kGoalieSlot = 52;

const char* str(int n) {
  const char* s = STRGet(0, n);
  return s ? s : "";
}

// A fixed name field of the roster (not always terminated).
std::string field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

// The roster index a line slot holds, -1 when it holds none a roster has.
int slotplayer(int side, int slot) {
  if (!pggame || side < 0 || side > 1 || slot < 0 || slot >= db::kLineEntries) return -1;
  const int index = pggame->game.side[side].lines[slot];
  return index < db::kDressed ? index : -1;
}

// "%c.%s" of a roster index: first letter of the first name, last name.
std::string shortname(int side, int index) {
  if (index < 0 || !pggame) return kEmptyPlaceName;
  const db::DressedPlayer& p = pggame->game.side[side].player[index];
  const std::string first = field(p.firstName, sizeof p.firstName);
  const std::string last = field(p.lastName, sizeof p.lastName);
  return std::string(1, first.empty() ? ' ' : first[0]) + "." + last;
}

struct ShootoutTexts {
  GStatShootoutLines lines[2];  // 0 home, 1 away
  char goals[2][5][12] = {};
};
ShootoutTexts sotexts;

void textitem(GUIDrawItem* it, const char* text, int32_t justify, int32_t x, int32_t y) {
  UGPText(it, 0, text, 1, UGP_WHITE, justify, 0, 0);
  it->x = static_cast<int16_t>(x);
  it->y = static_cast<int16_t>(y);
}

int32_t shooterpanel(GUIObject* o, int side) {
  if (UGPCreatePanel(o, side == 0 ? 275 : 68, 90, 0, 0, 17) != 0) return 1;
  GUIDrawItem* it = o->items;
  const size_t s = static_cast<size_t>(side);
  for (int j = 0; j < 5; ++j) {
    UGPBox(&it[3 * j], 0, 207, 25, UGP_PANELFILL, -1, 0);
    it[3 * j].y = static_cast<int16_t>(25 * j);
    textitem(&it[3 * j + 1], sotexts.lines[s].shooter[j], GP_JUST_MIDDLE, 10, 25 * j + 14);
    std::snprintf(sotexts.goals[s][j], sizeof sotexts.goals[s][j], "%d", sotexts.lines[s].goals[j]);
    textitem(&it[3 * j + 2], sotexts.goals[s][j], GP_JUST_RIGHT | GP_JUST_MIDDLE, 170, 25 * j + 14);
  }
  UGPBox(&it[15], 0, 207, 60, UGP_PANELFILL, -1, 0);
  it[15].y = 125;
  textitem(&it[16], sotexts.lines[s].goalie, GP_JUST_MIDDLE, 10, 172);
  return 0;
}

int32_t backevent(GUIObject*, int32_t code) {
  if (code == GUI_EV_PRESS || code == GUI_EV_CANCEL) {
    GSTATLeave();
    return 1;
  }
  return 0;
}

}  // namespace

GStatShootoutLines GSTATShootoutLines(int side) {
  GStatShootoutLines out;
  if (side < 0 || side > 1) return out;
  const PlayerGameStats* stats = gamestats ? gamestats->players[side] : nullptr;
  for (int j = 0; j < 5; ++j) {
    const int index = slotplayer(side, kFirstShooterSlot + j);
    std::snprintf(out.shooter[j], sizeof out.shooter[j], "%d. %s", j + 1, shortname(side, index).c_str());
    out.goals[j] = index >= 0 && stats ? stats[index].skater.goals : 0;
  }
  const int goalie = slotplayer(side, kGoalieSlot);
  int32_t saves = 0;
  if (goalie >= 0 && stats) saves = stats[goalie].shotsagainst - stats[goalie].goalsagainst;
  std::snprintf(out.goalie, sizeof out.goalie, "%s - %d %s", shortname(side, goalie).c_str(), saves, str(278));
  return out;
}

int GSTATShootoutScreen(intptr_t argument) {
  // 0, 1 team panels, 2 title, 3, 4 shooter panels (home, away), 5 the
  // box behind the button, 6 the back button.
  GUIObject* o = gstatframe::begin(GSTATShootoutScreen, argument, kGStatShootout, 7);
  if (!o) return 0;
  sotexts.lines[0] = GSTATShootoutLines(0);
  sotexts.lines[1] = GSTATShootoutLines(1);
  int32_t r = gstatframe::teampanel(&o[0], 1, false);
  r |= gstatframe::teampanel(&o[1], 0, false);
  r |= gstatframe::title(&o[2], 494, true);
  r |= shooterpanel(&o[3], 0);
  r |= shooterpanel(&o[4], 1);
  r |= UGPCreatePanel(&o[5], 68, 320 - 62, 0, 0, 1);
  if (r == 0) UGPBox(&o[5].items[0], 0, 414, 62, UGP_PANELFILL, -1, 0);
  r |= UGPCreateTextButton(&o[6], str(330), 243, 291, 64, 24, backevent);
  gstatframe::setmiddle(6);
  gstatframe::show(r, 0);
  return 0;
}
