// The playoff and tournament tree screens: the bracket as a group of boxes
// that scrolls sideways at the screen's edges, the logos added once their
// file is in, and on the tournament tree the medal games and the podium
// with the medallists' pictures.
#include <array>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "cmn/memory.h"
#include "cmn/timer.h"
#include "frontend/dates.h"
#include "frontend/frontend.h"
#include "frontend/logos.h"
#include "frontend/playofftree.h"
#include "graphics/blends.h"
#include "graphics/blit.h"
#include "graphics/primitives.h"
#include "graphics/shapes.h"
#include "graphics/smooth.h"
#include "graphics/windows.h"
#include "gui/backdrop.h"
#include "gui/buttons.h"
#include "gui/cornerbtn.h"
#include "gui/guimgr.h"
#include "gui/guiobj.h"
#include "gui/help.h"
#include "gui/pointer.h"
#include "gui/statictext.h"
#include "league/leaguerecords.h"
#include "league/nextgame.h"
#include "shell/dbfile.h"
#include "shell/rfasync.h"
#include "shell/strings.h"

namespace {

constexpr int32_t kLogoRow = 115;
constexpr int32_t kPictureRow = 276;
constexpr int32_t kObjects = 20;
constexpr int32_t kBoxes = 50;
constexpr int32_t kEntries = 32;
constexpr uint32_t kYellow = 0xFFFFFF50;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kGoldCaption = 0xFFEFC553;
constexpr uint32_t kBronzeCaption = 0xFFA1651D;
constexpr uint32_t kPodiumFrame = 0x60203050;
constexpr int32_t kBoxShape = 184;  // + side: the left and right bracket frames
constexpr int32_t kPictureWidth = 84, kPictureHeight = 182;
constexpr int32_t kFinalWidth = 120, kFinalHeight = 112;
constexpr int32_t kTreeCentre = 624;

// Box items: frame, text, seed text (playoffs) and the logo added later.
enum : int32_t { kItemFrame, kItemText, kItemSeed, kItemLogo, kBoxItems };

struct Place {
  int16_t x, y;
  uint8_t side;
};

// Playoff boxes by entry: the layout's item positions (the box stands 9 to
// the left of its item). The tree is twice as wide as the screen.
constexpr std::array<Place, 28> kPlayoffPlaces = {{
    {24, 87, 0},    {24, 173, 0},   {24, 259, 0},   {24, 345, 0},   {24, 383, 0},   {24, 297, 0},
    {24, 211, 0},   {24, 125, 0},   {1155, 87, 1},  {1155, 173, 1}, {1155, 259, 1}, {1155, 345, 1},
    {1155, 383, 1}, {1155, 297, 1}, {1155, 211, 1}, {1155, 125, 1}, {226, 129, 0},  {226, 303, 0},
    {226, 341, 0},  {226, 167, 0},  {952, 129, 1},  {952, 303, 1},  {952, 341, 1},  {952, 167, 1},
    {352, 217, 0},  {352, 255, 0},  {826, 217, 1},  {826, 255, 1},
}};
// The final series: item 69's y holds the centre of entry 28's logo, item
// 70 the rectangle right of the centre line.
constexpr int32_t kItem69Y = 236;
constexpr int32_t kItem70X = 624, kItem70Y = 176, kItem70W = 80, kItem70H = 120;
constexpr int32_t kNextGameX = 182, kNextGameY = 417;  // item 63

// Tournament boxes by entry: quarter- and semi-finals.
constexpr std::array<Place, 12> kTournamentPlaces = {{
    {15, 257, 0},
    {15, 295, 0},
    {15, 342, 0},
    {15, 380, 0},
    {1033, 256, 1},
    {1033, 294, 1},
    {1033, 342, 1},
    {1033, 380, 1},
    {220, 297, 0},
    {220, 335, 0},
    {814, 300, 1},
    {814, 338, 1},
}};
// Medal games: item 22 (gold) and 23 (bronze), the second team box at item
// 24 minus item 22, the caption at item 29's y, the team texts at item 30's
// and the "vs." text at item 31's.
constexpr int32_t kGoldX = 461, kGoldY = 277, kBronzeY = 363, kGameWidth = 64;
constexpr int32_t kSecondBoxX = 127;
constexpr int32_t kCaptionDY = -15, kTeamTextDY = 30, kVersusDY = 8;
constexpr int32_t kTournamentNextX = 257, kTournamentNextY = 421;  // item 33
// Podium frames (118 x 158): gold item 35, silver item 36, bronze item 34.
constexpr std::array<Place, 3> kPodium = {{{278, 84, 0}, {476, 95, 0}, {84, 123, 0}}};
// Where the paint hook draws the medallists' pictures: gold, silver, bronze.
constexpr std::array<Place, 3> kPictureAt = {{{211, 70, 0}, {413, 95, 0}, {21, 120, 0}}};

enum Obj : int32_t { kTitle, kName, kTree, kNextGame, kHelp, kAccept, kGold, kSilver, kBronze, kObjectCount };

struct Screen {
  PTView view;
  bool tournament = false;
  int32_t limit = PT_PLAYOFF_LIMIT;
  GUIObject* objects = nullptr;
  GUIObject* boxes = nullptr;  // the tree's children ("PT screen2")
  int32_t boxcount = 0;
  GUIObject* medalBoxes[2][2] = {};  // [gold, bronze][first, second] team boxes
  GUIObject* finalBox = nullptr;
  std::array<std::array<char, 24>, kEntries> text{};  // "PT screen3"
  std::array<std::array<char, 8>, 28> seed{};
  std::array<std::array<char, 24>, 3> podiumName{};
  char finalText[2][32] = {};
  char versus[32] = {};
  char nextGame[128] = {};
  char date[64] = {};
  char leagueName[64] = {};
  uint8_t* logofile = nullptr;
  int32_t logorequest = -1;
  bool logosloaded = false;
  std::array<WIND*, 3> picture{};  // gold, silver, bronze
  std::array<bool, 3> drawn{};
  std::array<int32_t, 3> picturerequest{-1, -1, -1};
};

Screen* g_pt = nullptr;
// Set by the tree's enter, cleared by PTClose; late picture loads check it.
bool g_open = false;

const db::LeagueHeader* header() { return LHLoaded(); }

// The team number at entry e, -1 when the entry names no team of the league.
int32_t entryteam(const db::LeagueHeader& h, int32_t e) {
  if (e < 0 || e >= kEntries) return -1;
  const int32_t slot = h.bracket[e];
  if (slot >= kLeagueSlots) return -1;
  const int32_t team = h.slotTeam[slot];
  return team < 48 ? team : -1;
}

std::string shortname(int32_t team) {
  if (team < 0 || team >= 48 || g_dbCaches.rawTeams == nullptr) return {};
  const char* n = g_dbCaches.rawTeams[team].textName;
  return std::string(n, strnlen(n, sizeof g_dbCaches.rawTeams[team].textName));
}

void settext(GUIDrawItem* item, const char* text, int32_t font, uint32_t colour, int32_t justify, int32_t x,
             int32_t y) {
  GPText(item, 0, text, font, colour, justify, 0, 0);
  item->x = static_cast<int16_t>(x);
  item->y = static_cast<int16_t>(y);
}

GUIObject* childrenof(GUIObject* parent, int32_t count, const char* tag) {
  GUIObject* kids = GUIAllocObjects(tag, count);
  if (kids == nullptr) return nullptr;
  for (int32_t i = 0; i < count; ++i) kids[i].parent = parent;
  parent->children = kids;
  parent->childcount = count;
  return kids;
}

// A bracket box for entry e (counted from 0) at (x, y): the frame, the
// name and wins shown from the entry's round on, and on the playoff tree
// the seed number.
void makebox(GUIObject* box, const db::LeagueHeader& h, int32_t e, int32_t side, int32_t x, int32_t y) {
  Screen& s = *g_pt;
  ObjectsCreate(box, x, y, kBoxItems);
  if (box->items == nullptr) return;
  GPShape(&box->items[kItemFrame], 0, FEBtnShape(kBoxShape + side), 0, 0);
  const bool human = PTEntryHuman(h, e);
  const uint32_t colour = human ? kYellow : kWhite;
  std::snprintf(s.text[static_cast<size_t>(e)].data(), s.text[static_cast<size_t>(e)].size(), "%s",
                PTEntryText(h, e).c_str());
  if (e < PTVisibleEntries(s.tournament, h.round)) {
    settext(&box->items[kItemText], s.text[static_cast<size_t>(e)].data(), 0, colour,
            side == 0 ? 0 : GP_JUST_RIGHT, side == 0 ? 85 : 1, 11);
    s.view.named |= 1u << e;
  }
  if (!s.tournament) {
    auto& seed = s.seed[static_cast<size_t>(e)];
    std::snprintf(seed.data(), seed.size(), "%2d ", static_cast<int>(PTSeed(e + 1)));
    settext(&box->items[kItemSeed], seed.data(), 0, colour, 0, side == 0 ? -7 : 93, 1);
  }
}

// A cleared window holding team's logo scaled to two thirds, centred.
WIND* finallogo(int32_t team) {
  WIND* w = createwindowsimple(kFinalWidth, kFinalHeight, 0, 0);
  if (w == nullptr) return nullptr;
  WindowState saved;
  savewindowstate(&saved);
  setwindow(w);
  clearwindow(w->depth == 8 ? 255 : 0);
  if (const uint8_t* logo = team >= 0 ? LOGOGet(team) : nullptr) {
    const int32_t lw = shapewidth(logo) * 2 / 3, lh = shapeheight(logo) * 2 / 3;
    if (lw > 0 && lh > 0) putshapesmooth(logo, (kFinalWidth - lw) / 2, (kFinalHeight - lh) / 2, lw, lh);
  }
  restorewindowstate(&saved);
  return w;
}

// The final series round the tree's centre line: both logos, "vs." and the
// two teams with their wins.
void makefinal(GUIObject* box, const db::LeagueHeader& h) {
  Screen& s = *g_pt;
  ObjectsCreate(box, 0, 0, 5);
  if (box->items == nullptr) return;
  const int32_t centre = kItem70Y + kItem70H / 2;
  for (int32_t i = 0; i < 2; ++i) {
    const int32_t e = 28 + i;
    WIND* w = finallogo(entryteam(h, e));
    if (w != nullptr) {
      GPSurface(&box->items[i], 0, w, 0, 0);
      const int32_t x = i == 0 ? kTreeCentre - kItem70W - kFinalWidth / 2 : kTreeCentre + kItem70W - kFinalWidth / 2;
      const int32_t cy = i == 0 ? kItem69Y : kItem70Y + kItem70H / 2;
      box->items[i].x = static_cast<int16_t>(x);
      box->items[i].y = static_cast<int16_t>(cy - kFinalHeight / 2);
    }
    std::snprintf(s.finalText[i], sizeof s.finalText[i], "%s %d", shortname(entryteam(h, e)).c_str(),
                  static_cast<int>(h.seriesWins[e]));
    settext(&box->items[3 + i], s.finalText[i], 4, PTEntryHuman(h, e) ? kYellow : kWhite, GP_JUST_CENTRE,
            kTreeCentre, centre + (i == 0 ? -20 : 20));
  }
  settext(&box->items[2], STRGet(0, 780), 4, kWhite, GP_JUST_CENTRE | GP_JUST_MIDDLE, kTreeCentre, centre);
  s.finalBox = box;
  s.view.finalBox = true;
  s.view.named |= 3u << 28;
}

// The user team's next game: away, "at", home, the date and the time.
void nextgameline(const db::LeagueHeader& h) {
  Screen& s = *g_pt;
  s.nextGame[0] = '\0';
  if (h.userSlot == kNoSlot) return;
  db::SchedGame g{};
  if (LPFindNextGame(h.userSlot, &g) < 0) return;
  const auto name = [&h](int32_t slot) {
    return slot < kLeagueSlots ? shortname(h.slotTeam[slot] < 48 ? h.slotTeam[slot] : -1) : std::string{};
  };
  DATEFormatDay(s.date, sizeof s.date, g.day);
  std::snprintf(s.nextGame, sizeof s.nextGame, "%s %s %s   %s - %d:%d", name(g.away).c_str(), STRGet(0, 185),
                name(g.home).c_str(), s.date, static_cast<int>(g.kind >> 8), static_cast<int>(g.kind & 0xFF));
}

void leaguename() {
  int number = -1;
  const char* name = DB_currentLeagueName(&number);
  std::snprintf(g_pt->leagueName, sizeof g_pt->leagueName, "%s", name != nullptr ? name : "");
}

void freescreen() {
  if (g_pt == nullptr) return;
  Screen& s = *g_pt;
  if (s.logofile != nullptr) freeblock(s.logofile);
  for (WIND*& w : s.picture) {
    if (w != nullptr) freewindow(w);
    w = nullptr;
  }
  s.~Screen();
  freeblock(g_pt);
  g_pt = nullptr;
}

bool startscreen(bool tournament) {
  void* block = allocblock("PT screen3", static_cast<int32_t>(sizeof(Screen)), memdefaultflags);
  if (block == nullptr) return false;
  g_pt = new (block) Screen{};
  g_pt->tournament = tournament;
  g_pt->limit = tournament ? PT_TOURNAMENT_LIMIT : PT_PLAYOFF_LIMIT;
  g_pt->view.tournament = tournament;
  g_pt->objects = GUIAllocObjects("PT screen1", kObjects);
  if (g_pt->objects == nullptr) {
    freescreen();
    return false;
  }
  g_open = true;
  return true;
}

void startlogos() {
  g_pt->logorequest = RFAsyncLoadById(kLogoRow, nullptr, memdefaultflags, PTLogosLoaded);
}

// The tree group, its boxes and the common objects of both screens.
bool finishscreen(FEScreenBuild* out, int32_t helpid, int32_t scroll, int32_t count) {
  Screen& s = *g_pt;
  GUIObject* o = s.objects;
  int32_t failed = IconButtonCK(&o[kAccept], PTDone);
  failed |= HelpButtonCreateId(&o[kHelp], nullptr, helpid);
  if (failed != 0) return false;
  GUISetFlagsTree(&o[kTree], 1, GUI_DYNAMIC, 0);
  o[kTree].x = static_cast<int16_t>(scroll);
  s.view.offset = scroll;
  s.view.nextGameLine = s.nextGame;
  AddProcessCallback(PTAddLogos, 0);
  AddProcessCallback(PTEdgeScroll, 0);
  out->objects = o;
  out->count = count;
  out->focus = &o[kAccept];
  return true;
}

bool failbuild() {
  if (g_pt != nullptr && g_pt->objects != nullptr) GUIFreeObjects(g_pt->objects, kObjects);
  if (g_pt != nullptr) {
    if (g_pt->logorequest >= 0) RFAsyncCancel(g_pt->logorequest);
    for (const int32_t r : g_pt->picturerequest)
      if (r >= 0) RFAsyncCancel(r);
    g_pt->objects = nullptr;
  }
  g_open = false;
  freescreen();
  return false;
}

bool buildplayoffs(FEScreenBuild* out) {
  const db::LeagueHeader* h = header();
  if (h == nullptr || !startscreen(false)) return false;
  Screen& s = *g_pt;
  BackdropClearLogos();
  startlogos();
  BackdropSetKind(6);
  GUIObject* o = s.objects;
  const int32_t mode = FEMode();
  int32_t failed = TitleCreate(&o[kTitle], STRGet(0, mode == FEMODE_PLAYOFFS ? 159 : 158), STRGet(0, 612), 16, 12);
  leaguename();
  ObjectsCreate(&o[kName], 320, 76, 1);
  if (o[kName].items != nullptr) settext(&o[kName].items[0], s.leagueName, 4, kWhite, GP_JUST_CENTRE, 0, 0);

  const bool final = PTThirdRoundDecidedIn(*h) != 0;
  s.boxcount = final ? 29 : 28;
  ObjectsCreate(&o[kTree], 0, 0, 0);
  s.boxes = childrenof(&o[kTree], s.boxcount, "PT screen2");
  if (s.boxes == nullptr) return failbuild();
  for (int32_t e = 0; e < 28; ++e) {
    const Place& p = kPlayoffPlaces[static_cast<size_t>(e)];
    makebox(&s.boxes[e], *h, e, p.side, p.x - 9, p.y);
  }
  if (final) makefinal(&s.boxes[28], *h);
  s.view.boxes = s.boxcount;

  nextgameline(*h);
  ObjectsCreate(&o[kNextGame], kNextGameX, kNextGameY + 6, 1);
  if (o[kNextGame].items != nullptr) settext(&o[kNextGame].items[0], s.nextGame, 0, kWhite, 0, 0, 0);
  if (failed != 0 || !finishscreen(out, 'Z', PTInitialScrollPlayoffs(*h), kHelp + 2)) return failbuild();
  return true;
}

// A medal game's team box: the frame of its side, the text centred under
// it from round 2 on.
void medalteam(GUIObject* box, const db::LeagueHeader& h, int32_t e, int32_t side, int32_t x) {
  Screen& s = *g_pt;
  ObjectsCreate(box, x, 0, kBoxItems);
  if (box->items == nullptr) return;
  GPShape(&box->items[kItemFrame], 0, FEBtnShape(kBoxShape + side), 0, 0);
  auto& text = s.text[static_cast<size_t>(e)];
  std::snprintf(text.data(), text.size(), "%s", PTEntryText(h, e).c_str());
  if (h.round >= 2) {
    settext(&box->items[kItemText], text.data(), 0, PTEntryHuman(h, e) ? kYellow : kWhite, GP_JUST_CENTRE,
            kGameWidth / 2, kTeamTextDY);
    s.view.named |= 1u << e;
  }
}

// The gold (game 0) or bronze (game 1) game: caption, two team boxes and
// "vs." between them.
void medalgame(GUIObject* game, const db::LeagueHeader& h, int32_t which) {
  Screen& s = *g_pt;
  ObjectsCreate(game, kGoldX, which == 0 ? kGoldY : kBronzeY, 0);
  GUIObject* kids = childrenof(game, 4, "PT medal game");
  if (kids == nullptr) return;
  ObjectsCreate(&kids[0], 0, 0, 1);
  if (kids[0].items != nullptr)
    settext(&kids[0].items[0], STRGet(0, which == 0 ? 620 : 621), 4, which == 0 ? kGoldCaption : kBronzeCaption,
            GP_JUST_CENTRE, (kSecondBoxX + kGameWidth) / 2, kCaptionDY);
  const int32_t first = which == 0 ? 12 : 14;
  medalteam(&kids[1], h, first, 0, 0);
  medalteam(&kids[2], h, first + 1, 1, kSecondBoxX);
  s.medalBoxes[which][0] = &kids[1];
  s.medalBoxes[which][1] = &kids[2];
  std::snprintf(s.versus, sizeof s.versus, "%s ", STRGet(0, 780));
  ObjectsCreate(&kids[3], 0, 0, 1);
  if (kids[3].items != nullptr)
    settext(&kids[3].items[0], s.versus, 4, kWhite, GP_JUST_CENTRE, (kGameWidth + kSecondBoxX) / 2, kVersusDY);
}

void loadpicture(int32_t medal, int32_t team) {
  Screen& s = *g_pt;
  if (team < 0) return;
  s.picture[static_cast<size_t>(medal)] = createwindowsimple(kPictureWidth, kPictureHeight, 0, 0);
  if (s.picture[static_cast<size_t>(medal)] == nullptr) return;
  char name[24];
  std::snprintf(name, sizeof name, "pc%02d.FSH", static_cast<int>(team));
  static constexpr RFLoadCallback kDone[3] = {PTPictureLoadedGold, PTPictureLoadedSilver, PTPictureLoadedBronze};
  s.picturerequest[static_cast<size_t>(medal)] =
      RFAsyncLoadByName(kPictureRow, name, 0, nullptr, memdefaultflags, kDone[medal]);
}

bool buildtournament(FEScreenBuild* out) {
  const db::LeagueHeader* h = header();
  if (h == nullptr || !startscreen(true)) return false;
  Screen& s = *g_pt;
  BackdropSetKind(7);
  BackdropClearLogos();
  startlogos();
  const int32_t medals = PTMedalGamesDecidedIn(*h);
  if ((medals & 1) != 0) {
    loadpicture(0, entryteam(*h, 16));
    loadpicture(1, entryteam(*h, 17));
  }
  if ((medals & 2) != 0) loadpicture(2, entryteam(*h, 18));

  GUIObject* o = s.objects;
  // Mode 7 (group games only) shares the tournament's title.
  int32_t failed =
      TitleCreate(&o[kTitle], STRGet(0, FEMode() == FEMODE_GROUPLEAGUE ? 161 : 160), STRGet(0, 622), 16, 12);
  leaguename();
  ObjectsCreate(&o[kName], 320, 72, 1);
  if (o[kName].items != nullptr) settext(&o[kName].items[0], s.leagueName, 4, kWhite, GP_JUST_CENTRE, 0, 0);
  for (int32_t m = 0; m < 3; ++m) {
    GUIObject& frame = o[kGold + m];
    ObjectsCreate(&frame, kPodium[static_cast<size_t>(m)].x, kPodium[static_cast<size_t>(m)].y, 3);
    if (frame.items != nullptr) GPBox(&frame.items[0], 0, 118, 158, kPodiumFrame, 2, 0);
  }

  s.boxcount = 14;
  ObjectsCreate(&o[kTree], 0, 0, 0);
  s.boxes = childrenof(&o[kTree], s.boxcount, "PT screen2");
  if (s.boxes == nullptr) return failbuild();
  for (int32_t e = 0; e < 12; ++e) {
    const Place& p = kTournamentPlaces[static_cast<size_t>(e)];
    makebox(&s.boxes[e], *h, e, p.side, p.x, p.y);
  }
  medalgame(&s.boxes[12], *h, 0);
  medalgame(&s.boxes[13], *h, 1);
  s.view.boxes = 12;

  nextgameline(*h);
  ObjectsCreate(&o[kNextGame], kTournamentNextX, kTournamentNextY, 1);
  if (o[kNextGame].items != nullptr) {
    GPText(&o[kNextGame].items[0], 0, s.nextGame, 4, kWhite, 0, 140, 20);
  }
  if (failed != 0 || !finishscreen(out, 'k', PTInitialScrollTournament(*h), kObjectCount)) return failbuild();
  out->paint = PTPodiumDraw;
  return true;
}

// Puts the logo of a team into item kItemLogo of a box at (x, y).
void addlogo(GUIObject* box, int32_t team, int32_t x, int32_t y) {
  Screen& s = *g_pt;
  if (box == nullptr || box->items == nullptr || box->itemcount <= kItemLogo || team < 0) return;
  char tag[16];
  std::snprintf(tag, sizeof tag, "PL%02d", static_cast<int>(team));
  uint8_t* logo = findshape(s.logofile, tag);
  if (logo == nullptr) return;
  GPShape(&box->items[kItemLogo], 0, logo, 0, 0);
  box->items[kItemLogo].x = static_cast<int16_t>(x);
  box->items[kItemLogo].y = static_cast<int16_t>(y);
}

void playofflogos(const db::LeagueHeader& h) {
  Screen& s = *g_pt;
  for (int32_t e = 0; e < 28; ++e) {
    const int32_t round = e < 16 ? 0 : (e < 24 ? 1 : 2);
    if (h.round < round) continue;
    const int32_t side = kPlayoffPlaces[static_cast<size_t>(e)].side;
    addlogo(&s.boxes[e], entryteam(h, e), side == 0 ? 9 : 12, 3);
    s.view.logos |= 1u << e;
  }
}

void tournamentlogos(const db::LeagueHeader& h) {
  Screen& s = *g_pt;
  const auto logo = [&](GUIObject* box, int32_t e) {
    addlogo(box, entryteam(h, e), e % 2 == 0 ? 9 : 12, 3);
    s.view.logos |= 1u << e;
  };
  for (int32_t e = 0; e < 8; ++e) {
    logo(&s.boxes[e], e);
    if (PTEntryDecided(h, e)) logo(&s.boxes[8 + e / 2], 8 + e / 2);
  }
  if (PTEntryDecided(h, 8) || PTEntryDecided(h, 9)) {
    logo(s.medalBoxes[0][0], 12);
    logo(s.medalBoxes[1][0], 14);
  }
  if (PTEntryDecided(h, 10) || PTEntryDecided(h, 11)) {
    logo(s.medalBoxes[0][1], 13);
    logo(s.medalBoxes[1][1], 15);
  }
  const int32_t medals = PTMedalGamesDecidedIn(h);
  for (int32_t m = 0; m < 3; ++m) {
    GUIObject& frame = s.objects[kGold + m];
    if (frame.items == nullptr || frame.itemcount < 3) continue;
    char tag[16];
    std::snprintf(tag, sizeof tag, "MD%02d", static_cast<int>(m));
    if (uint8_t* shape = findshape(s.logofile, tag)) {
      GPShape(&frame.items[1], 0, shape, 0, 0);
      ++s.view.medals;
    }
    const bool decided = (medals & (m < 2 ? 1 : 2)) != 0;
    if (!decided) continue;
    auto& name = s.podiumName[static_cast<size_t>(m)];
    std::snprintf(name.data(), name.size(), "%s", shortname(entryteam(h, 16 + m)).c_str());
    settext(&frame.items[2], name.data(), 4, kWhite, GP_JUST_CENTRE, 56, 118);
  }
}

// A picture's load completed: drawn into its window while the screen is
// open, freed in any case.
void pictureloaded(int32_t medal, int32_t status, void* data) {
  auto* file = static_cast<uint8_t*>(data);
  if (!g_open || g_pt == nullptr) {
    if (file != nullptr) freeblock(file);
    return;
  }
  Screen& s = *g_pt;
  s.picturerequest[static_cast<size_t>(medal)] = -1;
  WIND* w = s.picture[static_cast<size_t>(medal)];
  // The archive entry is outside input: a file that is not a whole shape
  // file is dropped.
  if (status == 1 && file != nullptr && w != nullptr && shapefilevalid(file, blocksize(file)) != 0 &&
      numshapes(file) > 0) {
    WindowState saved;
    savewindowstate(&saved);
    setwindow(w);
    clearwindow(w->depth == 8 ? 255 : 0);
    putshapefade(getshape(file, 0), 0, 0, 128);
    restorewindowstate(&saved);
    s.drawn[static_cast<size_t>(medal)] = true;
    s.view.pictures |= 1 << medal;
    const Place& p = kPictureAt[static_cast<size_t>(medal)];
    GUIPostEvent(GUI_EVK_REDRAW, p.x, p.y, kPictureWidth, kPictureHeight);
  }
  if (file != nullptr) freeblock(file);
}

}  // namespace

int32_t PTOpenPlayoffs(int32_t arg) {
  return FEScreenEnter(PTOpenPlayoffs, arg, "pofftree.lay", buildplayoffs, PTClose, nullptr);
}

int32_t PTOpenTournament(int32_t arg) {
  return FEScreenEnter(PTOpenTournament, arg, "torntree.lay", buildtournament, PTClose, nullptr);
}

int32_t PTClose(int32_t arg) {
  FEScreenLeave(PTClose, arg, nullptr);
  RemoveProcessCallback(PTEdgeScroll, 0);
  g_open = false;
  if (g_pt != nullptr) {
    Screen& s = *g_pt;
    if (!s.logosloaded && s.logorequest >= 0) {
      const int32_t r = s.logorequest;
      s.logorequest = -1;
      RFAsyncCancel(r);
      servicesystemtasks(0);
    }
    for (int32_t& r : s.picturerequest) {
      // A picture still on its way is dropped by its callback (the screen is
      // closed by then); cancelling it frees nothing of ours.
      if (r >= 0) RFAsyncCancel(r);
      r = -1;
    }
  }
  RemoveProcessCallback(PTAddLogos, 0);
  freescreen();
  ScreenCleanup();
  BackdropSetKind(1);
  return 0;
}

int32_t PTDone(GUIObject*, int32_t event) {
  if (event != GUI_EV_CHOSEN) return 0;
  AddProcessCallback(PTClose, 0);
  if (FEReturnScreen != nullptr) AddProcessCallback(FEReturnScreen, 0);
  return 0;
}

void PTLogosLoaded(int32_t status, void* data) {
  auto* file = static_cast<uint8_t*>(data);
  if (!g_open || g_pt == nullptr) {
    if (file != nullptr) freeblock(file);
    return;
  }
  g_pt->logorequest = -1;
  // The logo file is outside input: one that is not a whole shape file is
  // dropped, and the boxes stay without logos.
  if (status == 1 && file != nullptr && shapefilevalid(file, blocksize(file)) != 0) {
    g_pt->logofile = file;
  } else if (file != nullptr) {
    freeblock(file);
  }
  g_pt->logosloaded = true;
}

int32_t PTAddLogos(int32_t arg) {
  if (g_pt == nullptr) {
    RemoveProcessCallback(PTAddLogos, arg);
    return 0;
  }
  Screen& s = *g_pt;
  // A load table that was full at the open is asked again.
  if (!s.logosloaded && s.logorequest < 0) startlogos();
  if (!s.logosloaded) return 0;
  RemoveProcessCallback(PTAddLogos, arg);
  const db::LeagueHeader* h = header();
  if (s.logofile != nullptr && h != nullptr) {
    if (s.tournament) {
      tournamentlogos(*h);
    } else {
      playofflogos(*h);
    }
  }
  s.view.logosAdded = true;
  GUIResetBounds(s.objects, kObjectCount, 0, 0);
  GUIPostEvent(GUI_EVK_REDRAW, 0, 68, 640, 369);
  return 0;
}

int32_t PTEdgeScroll(int32_t arg) {
  if (g_pt == nullptr || g_pt->objects == nullptr) {
    RemoveProcessCallback(PTEdgeScroll, arg);
    return 0;
  }
  Screen& s = *g_pt;
  int32_t buttons = 0, x = 0, y = 0;
  PTRGetState(&buttons, &x, &y);
  const int32_t d = PTEdgeScrollDelta(s.limit, s.view.offset, x, y);
  if (d == 0) return 0;
  GUIMoveObject(&s.objects[kTree], d, 0);
  s.view.offset += d;
  return 0;
}

void PTPodiumDraw() {
  if (g_pt == nullptr || !g_open) return;
  // Bronze first, then silver and gold over it.
  for (int32_t m = 2; m >= 0; --m) {
    const WIND* w = g_pt->picture[static_cast<size_t>(m)];
    if (!g_pt->drawn[static_cast<size_t>(m)] || w == nullptr || w->pixelbase == nullptr) continue;
    const Place& p = kPictureAt[static_cast<size_t>(m)];
    putshapetrans(w->pixelbase, p.x, p.y);
  }
}

void PTPictureLoadedGold(int32_t status, void* data) { pictureloaded(0, status, data); }
void PTPictureLoadedSilver(int32_t status, void* data) { pictureloaded(1, status, data); }
void PTPictureLoadedBronze(int32_t status, void* data) { pictureloaded(2, status, data); }

const PTView* PTCurrentView() { return g_pt != nullptr && g_open ? &g_pt->view : nullptr; }

GUIObject* PTTree() { return g_pt != nullptr && g_open ? &g_pt->objects[kTree] : nullptr; }
