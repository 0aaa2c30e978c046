// The three stars screen: the three best players of the game so far, each
// with up to two statistics of the categories that earned the choice and,
// in league games, the league points of his star count.
#include <cstdio>
#include <cstring>
#include <string>

#include "gui/drawitem.h"
#include "ingame/gamestat.h"
#include "ingame/tokens.h"
#include "match/playgame.h"
#include "shell/gameinfo.h"
#include "shell/strings.h"

namespace {

// STRGet may hand back null, and the result goes straight into a %s, so null becomes an empty
// string.
const char* str(int n) {
  const char* s = STRGet(0, n);
  return s ? s : "";
}

// A name that fills its whole field has no terminator; strnlen stops the read at the field's size.
std::string field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

// One set of texts at file scope, rewritten by starspanel each time the panel is built, so the
// items can point at it after the function returns.
struct StarTexts {
  GStatStar star[3];
  char number[3][4] = {};
};
StarTexts startexts;

// The value of category k of a player's record, and its text.
struct Category {
  // Number of the category's name, looked up through str.
  int text;
  int32_t (*value)(const PlayerGameStats&);
};
// Row k belongs to bit k of the mask from STStarMask, so the order of the rows must not change.
constexpr Category kSkaterCategories[7] = {
    {475, [](const PlayerGameStats& p) -> int32_t { return p.skater.goals; }},
    {476, [](const PlayerGameStats& p) -> int32_t { return p.skater.assists; }},
    {477, [](const PlayerGameStats& p) -> int32_t { return static_cast<int32_t>(p.packed & kPGSShotsMask); }},
    {478, [](const PlayerGameStats& p) -> int32_t {
       // Hits sit above the shots in the packed word, so they are shifted down before masking.
       return static_cast<int32_t>((p.packed >> kPGSHitsShift) & kPGSHitsMask);
     }},
    {479, [](const PlayerGameStats& p) -> int32_t { return p.plusminus; }},
    {480, [](const PlayerGameStats& p) -> int32_t { return p.shgoals; }},
    {481, [](const PlayerGameStats& p) -> int32_t { return p.pim; }},
};
constexpr Category kGoalieCategories[4] = {
    {473, [](const PlayerGameStats& p) -> int32_t { return p.goalsagainst; }},
    {474, [](const PlayerGameStats& p) -> int32_t { return p.goalsagainst; }},
    {475, [](const PlayerGameStats& p) -> int32_t { return p.pim; }},
    {476, [](const PlayerGameStats& p) -> int32_t { return p.goalieassists; }},
};

bool leaguemode() {
  const int mode = PGGameMode();
  return mode >= 3 && mode <= 7;
}

// No league header is reachable from a match yet: a game kind above 1 (a
// playoff round) counts as the playoffs.
bool playoffs() { return pggame && pggame->game.gameKind > 1; }

}  // namespace

// Builds the texts of star n from the star byte, the dressed player and his game record. A bad n
// or a missing game or statistics block returns the star as constructed.
GStatStar GSTATStarLines(int n) {
  GStatStar out;
  if (n < 0 || n > 2 || !gamestats || !pggame) return out;
  const uint8_t byte = gamestats->threestars[n];
  // The top three bits are the side and the low five the roster slot: 50 gives side 1, slot 18, a
  // goalie.
  const int side = byte >> 5;
  const int index = byte & 31;
  // A star byte from a saved game may name no player: the star stays empty.
  if (side > 1 || index >= db::kDressed) return out;
  out.present = true;
  const db::DressedPlayer& p = pggame->game.side[side].player[index];
  const std::string first = field(p.firstName, sizeof p.firstName);
  // An empty first name puts a blank before the dot; snprintf cuts a name too long for the text.
  std::snprintf(out.name, sizeof out.name, "%c. %s", first.empty() ? ' ' : first[0],
                field(p.lastName, sizeof p.lastName).c_str());
  const char* code = pggame->game.side[side].code;
  std::snprintf(out.team, sizeof out.team, "%s", field(code, sizeof pggame->game.side[side].code).c_str());
  const bool goalie = index > 17;
  if (leaguemode()) {
    const db::SeasonStats& s = pggame->season[side][index];
    uint8_t earlier = 0;
    if (goalie) earlier = playoffs() ? s.goalie.playoffs.stars : s.goalie.season.stars;
    else earlier = playoffs() ? s.skater.playoffs.stars : s.skater.season.stars;
    // The season count does not yet include this game, hence the 1. With 2 earlier stars c is 3
    // and the text ends in "5(15)". An earlier count of 255 wraps to 0 and writes no points.
    const uint8_t c = static_cast<uint8_t>(earlier + 1);
    if (c != 0) std::snprintf(out.points, sizeof out.points, "%s  5(%d)", str(489), 5 * c);
  }
  const PlayerGameStats& stats = gamestats->players[side][index];
  // The mask comes from the last STThreeStars, so it fits the star byte only while both stem from
  // the same run.
  const int mask = STStarMask(n);
  const Category* table = goalie ? kGoalieCategories : kSkaterCategories;
  const int count = goalie ? 4 : 7;
  int written = 0;
  // Lower bits win: a mask of 21 (bits 0, 2 and 4) writes rows 0 and 2 and drops row 4.
  for (int k = 0; k < count && written < 2; ++k) {
    if ((mask & (1 << k)) == 0) continue;
    std::snprintf(out.line[written], sizeof out.line[written], "%s %d", str(table[k].text), table[k].value(stats));
    ++written;
  }
  return out;
}

namespace {

// The position is stored in the item after UGPText has set it up, narrowed to 16 bits.
void textitem(GUIDrawItem* it, const char* text, int32_t font, int32_t x, int32_t y) {
  UGPText(it, 0, text, font, UGP_WHITE, GP_JUST_MIDDLE, 0, 0);
  it->x = static_cast<int16_t>(x);
  it->y = static_cast<int16_t>(y);
}

// The 21 items are seven for each of the three stars. Returns 1 when the panel cannot be created,
// before any item is touched.
int32_t starspanel(GUIObject* o) {
  if (UGPCreatePanel(o, 68, 88, 0, 0, 21) != 0) return 1;
  GUIDrawItem* it = o->items;
  for (int n = 0; n < 3; ++n) {
    GStatStar& s = startexts.star[n];
    s = GSTATStarLines(n);
    std::snprintf(startexts.number[n], sizeof startexts.number[n], "%d", n + 1);
    const int32_t x = 10, y = 10 + 90 * n;
    // Star n owns items 7n to 7n + 6, and its block starts at y 10, 100 or 190.
    GUIDrawItem* t = &it[7 * n];
    gstatframe::shapeitem(&t[0], "STR2", 0);
    t[0].x = static_cast<int16_t>(x);
    t[0].y = static_cast<int16_t>(y);
    textitem(&t[1], startexts.number[n], 2, x + 75, y + 28);
    textitem(&t[2], s.name, 1, x + 100, y + 12);
    textitem(&t[3], s.team, 1, x + 245, y + 12);
    textitem(&t[4], s.points, 1, x + 100, y + 72);
    textitem(&t[5], s.line[0], 1, x + 115, y + 32);
    textitem(&t[6], s.line[1], 1, x + 115, y + 52);
  }
  return 0;
}

}  // namespace

int GSTATStarsScreen(intptr_t argument) {
  // 0, 1 team panels, 2 title, 3 stars, 4 navigation panel, 5-7 buttons.
  GUIObject* o = gstatframe::begin(GSTATStarsScreen, argument, kGStatStars, 8);
  if (!o) return 0;
  // The results are ORed, so a part that fails does not stop the later ones, and show receives the
  // combined result.
  int32_t r = gstatframe::teampanel(&o[0], 1, true);
  r |= gstatframe::teampanel(&o[1], 0, true);
  r |= gstatframe::title(&o[2], 43, false);
  r |= starspanel(&o[3]);
  r |= gstatframe::nav(4);
  gstatframe::show(r, argument);
  return 0;
}
