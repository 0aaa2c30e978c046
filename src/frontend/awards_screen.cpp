// The awards screen: a ladder of the league's awards and, for the award
// chosen, its trophy, name, description, six past winners, the winner with
// the team's logo, and the winner's statistics rows.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "cmn/memory.h"
#include "cmn/random.h"
#include "frontend/awards.h"
#include "frontend/frontend.h"
#include "frontend/logos.h"
#include "frontend/photos.h"
#include "frontend/screens.h"
#include "graphics/blends.h"
#include "graphics/primitives.h"
#include "graphics/shapes.h"
#include "graphics/smooth.h"
#include "graphics/windows.h"
#include "gui/backdrop.h"
#include "gui/buttons.h"
#include "gui/cornerbtn.h"
#include "gui/guimgr.h"
#include "gui/guiobj.h"
#include "gui/ladder.h"
#include "gui/layout.h"
#include "gui/polyfill.h"
#include "gui/statictext.h"
#include "league/leaguerecords.h"
#include "shell/dbfile.h"
#include "shell/gamefonts.h"
#include "shell/leaguecache.h"
#include "shell/rfasync.h"
#include "shell/rfload.h"
#include "shell/strings.h"

namespace {

constexpr const char* kLayout = "awards.lay";
// The size of the allocated object array, larger than kObjectCount; GUIFreeObjects must get this
// same number.
constexpr int32_t kObjects = 30;
constexpr int32_t kTrophyRow = 152;
constexpr int32_t kMusicAwards = 81;
constexpr int32_t kLogoWindow = 260;
constexpr float kLogoScale = 1.3f;
constexpr int32_t kNoPhoto = 2000;
constexpr int32_t kPhotoX = 460, kPhotoY = 186;
constexpr int32_t kBandLevel = 64;
constexpr uint32_t kYellow = 0xFFFFFF50;
constexpr uint32_t kWhite = 0xFFFFFFFF;

// Indices into the object array made by build().
enum Obj : int32_t { kTitle, kLadder, kSeasonCaption, kPlayoffCaption, kAccept, kObjectCount };

// State of the open screen. build() constructs it in an allocblock block and freescreen() destroys
// it by hand, because it has members with destructors.
struct Screen {
  AWView view{};
  GUIObject* objects = nullptr;
  std::array<const char*, kAwards> ladder{};
  std::vector<uint8_t> teamStats;    // chunk 10
  std::vector<uint8_t> playerStats;  // chunk 8
  std::vector<uint8_t> career;       // chunk 9 (read as the screen reads it; the rows use chunk 8)
  uint8_t* trophyFile = nullptr;
  // Points inside trophyFile, so it is not freed separately and is valid only as long as the file.
  uint8_t* trophy = nullptr;         // the shown award's shape in trophyFile
  WIND* logo = nullptr;
  int32_t logoWidth = 0, logoHeight = 0;  // the logo drawn in the window
  // The winner's photo: queued, then its file once it has arrived whole.
  void* photo = nullptr;
  int32_t photoslot = -1;
  // The number being loaded; view.photo takes it over only when the photo has arrived and proved
  // usable.
  int32_t photonumber = -1;
  bool closing = false;  // loads cancelled by the close queue nothing new
  // Layout items read while the layout is selected: 9, 10, 11, 13, 15.
  int32_t x9 = 0, y9 = 0, y10 = 0, y11 = 0, y13 = 0, y15 = 0;
};

// Null while the screen is closed. Callbacks that may come late test it first.
Screen* g_aw = nullptr;

// Copies the chunk into a vector and frees the original at once. A missing chunk gives an empty
// vector, hence no records.
std::vector<uint8_t> readchunk(uint32_t type) {
  uint32_t size = 0, count = 0;
  auto* data = static_cast<uint8_t*>(DB_readChunk(type, &size, &count));
  std::vector<uint8_t> out;
  if (data != nullptr) {
    out.assign(data, data + size);
    DB_freeBlock(reinterpret_cast<void**>(&data));
  }
  return out;
}

template <typename Record>
std::span<const Record> records(const std::vector<uint8_t>& bytes) {
  // Rounds down to whole records, so a cut-off last one is ignored. The span is valid only while
  // the vector is unchanged.
  return {reinterpret_cast<const Record*>(bytes.data()), bytes.size() / sizeof(Record)};
}

// Relies on view.award being in range, which the clamp in showaward() ensures.
const AwardWinner& winner() { return g_aw->view.winners[static_cast<size_t>(g_aw->view.award)]; }
const AwardDef& def() { return AwardTable[static_cast<size_t>(g_aw->view.award)]; }
bool haswinner() { return winner().team >= 0; }

void loadtrophy() {
  // Reset first, so a missing shape does not leave the previous award's trophy on screen.
  g_aw->trophy = nullptr;
  if (g_aw->trophyFile != nullptr) g_aw->trophy = findshape(g_aw->trophyFile, def().trophyTag);
  g_aw->view.trophy = g_aw->trophy != nullptr;
}

void clearlogo() {
  WIND* w = g_aw->logo;
  // A width of 0 makes AWDraw leave out the logo, even if no new one is drawn.
  g_aw->logoWidth = g_aw->logoHeight = 0;
  if (w == nullptr) return;
  WindowState saved;
  // Drawing into the logo window changes the current window, so the caller's state is saved and
  // put back.
  savewindowstate(&saved);
  setwindow(w);
  clearwindow(w->depth == 8 ? 255 : 0);
  restorewindowstate(&saved);
}

void drawteamlogo(int32_t team) {
  clearlogo();
  const uint8_t* shape = LOGOGet(team);
  if (g_aw->logo == nullptr || shape == nullptr) return;
  // Each side is capped on its own: a shape 220 wide would scale to 286 and is held to 260.
  const auto w = std::min(kLogoWindow, static_cast<int32_t>(kLogoScale * static_cast<float>(shapewidth(shape))));
  const auto h = std::min(kLogoWindow, static_cast<int32_t>(kLogoScale * static_cast<float>(shapeheight(shape))));
  if (w <= 0 || h <= 0) return;
  WindowState saved;
  savewindowstate(&saved);
  setwindow(g_aw->logo);
  // Centres the logo: at a width of 200 it starts at x 30.
  putshapesmooth(shape, (kLogoWindow - w) / 2, (kLogoWindow - h) / 2, w, h);
  restorewindowstate(&saved);
  g_aw->logoWidth = w;
  g_aw->logoHeight = h;
}

// Cancels a queued photo and frees an arrived one.
void releasephoto() {
  Screen* sc = g_aw;
  if (sc->photoslot >= 0) {
    const int32_t slot = sc->photoslot;
    const bool closing = sc->closing;
    sc->closing = true;  // the cancel's callback must not queue the fallback
    RFAsyncCancel(slot);
    // Put back rather than cleared: after a change of award the next photo can load, while a
    // release from freescreen() stays closing.
    sc->closing = closing;
  }
  sc->photoslot = -1;
  // The cancel comes first because the queued load was given the address of this pointer.
  if (sc->photo != nullptr) freeblock(sc->photo);
  sc->photo = nullptr;
  sc->photonumber = -1;
  // AWDraw reads the photo only when this is not negative, so it no longer touches the freed
  // block.
  g_aw->view.photo = -1;
}

void photoloaded(int32_t status, void*);

// Queues photo n, or photo 2000 when n cannot be queued.
void queuephoto(int32_t n) {
  // Set before queuing, so that photoloaded knows which photo it received.
  g_aw->photonumber = n;
  g_aw->photoslot = RFLoadPhoto(n, 1, &g_aw->photo, memdefaultflags, photoloaded);
  // Stops after success, and also when photo 2000 itself failed, since there is nothing further to
  // fall back on.
  if (g_aw->photoslot >= 0 || n == kNoPhoto) return;
  g_aw->photonumber = kNoPhoto;
  g_aw->photoslot = RFLoadPhoto(kNoPhoto, 1, &g_aw->photo, memdefaultflags, photoloaded);
}

void photoloaded(int32_t status, void*) {
  Screen* sc = g_aw;
  if (sc == nullptr || sc->closing) return;
  sc->photoslot = -1;
  if (status >= 0 && FEPhotoShape(sc->photo) != nullptr) {
    sc->view.photo = sc->photonumber;
    GUIPostEvent(GUI_EVK_REDRAW, 0, 40, 640, 400);
    return;
  }
  // Missing or damaged: photo 2000 once, else the logo alone.
  if (sc->photo != nullptr) freeblock(sc->photo);
  sc->photo = nullptr;
  // Testing the number ends the chain: a failed 2000 does not queue itself again.
  if (sc->photonumber != kNoPhoto) {
    queuephoto(kNoPhoto);
  } else {
    sc->photonumber = -1;
  }
}

// The winner's photo: bits 3-14 of his raw record's second word, numbers
// above 2000 taken as 2000.
void loadphoto(int32_t player) {
  const db::RawPlayer* raw = DB_cachedRawPlayers();
  // Without the cache or with a number out of range nothing is queued, and the logo is shown
  // alone.
  if (raw == nullptr || player < 0 || player >= db::kPlayerNumbers) return;
  // The shift binds tighter than the mask, so the word is shifted first and then cut to 12 bits.
  const auto n = static_cast<int32_t>(raw[player].word1 >> 3 & 0xFFFu);
  queuephoto(std::min(n, kNoPhoto));
}

void showcaptions(bool shown) {
  g_aw->view.captions = shown;
  GUIObject* o = g_aw->objects;
  const auto set = [](GUIObject* c, bool on) {
    if (on) {
      c->flags |= GUI_VISIBLE;
    } else {
      c->flags &= static_cast<uint8_t>(~GUI_VISIBLE);
    }
  };
  set(&o[kPlayoffCaption], shown);
  set(&o[kSeasonCaption], shown && g_aw->view.season);
}

std::string teamname(int32_t team) {
  if (g_dbCaches.rawTeams == nullptr || team < 0 || team >= db::kRawTeams) return "";
  const char* n = g_dbCaches.rawTeams[team].name;
  // The length is bounded by the field, so a name that fills it without a terminator is not read
  // past its end.
  return std::string(n, strnlen(n, sizeof g_dbCaches.rawTeams[team].name));
}

// Fills in all that depends on the winner of the award in view.award: name, captions, logo and
// photo.
void showwinner() {
  AWView& v = g_aw->view;
  const AwardWinner& w = winner();
  const bool team = def().kind == kAwardTeam;
  // Done before the early return, so an award without a winner does not keep the last one's photo.
  releasephoto();
  if (!haswinner()) {
    v.name = STRGet(0, AWNoWinnerText(v.award));
    clearlogo();
    showcaptions(false);
    return;
  }
  if (team) {
    v.name = teamname(w.team);
  } else {
    const db::RawPlayer* raw = DB_cachedRawPlayers();
    if (raw != nullptr && w.player >= 0 && w.player < db::kPlayerNumbers) {
      const db::RawPlayer& r = raw[w.player];
      v.name = std::string(r.firstName, strnlen(r.firstName, sizeof r.firstName)) + " " +
               std::string(r.lastName, strnlen(r.lastName, sizeof r.lastName));
    } else {
      v.name.clear();
    }
  }
  showcaptions(true);
  drawteamlogo(w.team);
  if (!team) loadphoto(w.player);
}

void showaward(int32_t award) {
  AWView& v = g_aw->view;
  // Must come first: def() and winner(), used by the steps below, read view.award.
  v.award = std::clamp<int32_t>(award, 0, v.awards - 1);
  loadtrophy();
  v.description = AWSplitDescription(STRGet(0, def().descriptionText));
  v.history = AWFormatHistory(v.award);
  showwinner();
}

void freescreen() {
  if (g_aw == nullptr) return;
  // Set for good, so a callback during the release cannot queue another photo.
  g_aw->closing = true;
  releasephoto();
  if (g_aw->trophyFile != nullptr) freeblock(g_aw->trophyFile);
  if (g_aw->logo != nullptr) freewindow(g_aw->logo);
  // Placement new needs an explicit destructor call; it frees the vectors and strings before their
  // block goes.
  g_aw->~Screen();
  freeblock(g_aw);
  g_aw = nullptr;
}

void loadtrophyfile() {
  auto* file = static_cast<uint8_t*>(RFLoadById(kTrophyRow, 0));
  // Without the file the screen still opens, only with no trophies.
  if (file == nullptr) return;
  // The file is outside input: its directory and records must lie inside it.
  if (shapefilevalid(file, blocksize(file)) == 0) {
    freeblock(file);
    return;
  }
  g_aw->trophyFile = file;
}

// Creates the state and objects, reads the statistics, computes all winners once and shows award
// 0. On failure it frees what it made and returns false.
bool build(FEScreenBuild* out) {
  const db::LeagueHeader* h = g_dbCaches.header;
  if (h == nullptr) return false;
  void* block = allocblock("test menu", static_cast<int32_t>(sizeof(Screen)), memdefaultflags);
  if (block == nullptr) return false;
  g_aw = new (block) Screen{};
  AWView& v = g_aw->view;
  FEMusicSwitch(kMusicAwards);
  BackdropClearLogos();
  BackdropSetKind(1);
  // The count is needed before the ladder texts are filled and the ladder is created.
  v.awards = AWAwardCount(*h);
  v.season = LHType(*h) == kLeagueSeason;
  for (int32_t i = 0; i < v.awards; ++i)
    g_aw->ladder[static_cast<size_t>(i)] = STRGet(0, AwardTable[static_cast<size_t>(i)].ladderText);

  GUIObject* o = GUIAllocObjects("test menu", kObjects);
  if (o == nullptr) {
    freescreen();
    return false;
  }
  g_aw->objects = o;
  v.ladder = &o[kLadder];
  // The results are ORed together, so one test after all creations catches a failure in any of
  // them.
  int32_t failed = TitleCreate(&o[kTitle], STRGet(0, v.season ? 60 : 301), STRGet(0, 779), 16, 12);
  failed |= LadderCreate(&o[kLadder], g_aw->ladder.data(), STRGet(0, 779), v.awards, LAYItemX(16), LAYItemY(16), 2,
                         v.season ? 12 : 4, 0, 1, AWSelect);
  failed |= TextCreateMiddle(&o[kSeasonCaption], STRGet(0, 60), 320, LAYItemY(12), 100, 20);
  failed |= TextCreateMiddle(&o[kPlayoffCaption], STRGet(0, 489), 320, LAYItemY(14), 100, 20);
  failed |= IconButtonCK(&o[kAccept], AWDone);
  g_aw->logo = createwindowsimple(kLogoWindow, kLogoWindow, 0, 0);
  g_aw->x9 = LAYItemX(9);
  g_aw->y9 = LAYItemY(9);
  g_aw->y10 = LAYItemY(10);
  g_aw->y11 = LAYItemY(11);
  g_aw->y13 = LAYItemY(13);
  g_aw->y15 = LAYItemY(15);
  if (failed != 0) {
    GUIFreeObjects(o, kObjects);
    freescreen();
    return false;
  }

  // Read only after the objects were created, so a failed build has no statistics to load.
  g_aw->teamStats = readchunk(db::kChunkTeamStats);
  g_aw->playerStats = readchunk(db::kChunkSeasonStats);
  g_aw->career = readchunk(db::kChunkCareerStats);
  loadtrophyfile();
  AwardLeague league;
  league.header = h;
  // Without the team cache the span stays empty, and awards that need a roster get no winner.
  if (g_dbCaches.teams != nullptr) league.teams = {g_dbCaches.teams, static_cast<size_t>(db::kTeamRecords)};
  league.teamStats = records<db::TeamStats>(g_aw->teamStats);
  league.playerStats = records<db::SeasonStats>(g_aw->playerStats);
  v.winners = AWComputeWinners(league);
  showaward(0);
  out->objects = o;
  out->count = kObjectCount;
  out->focus = &o[kLadder];
  out->paint = AWDraw;
  return true;
}

void drawtext(int32_t font, uint32_t colour, int32_t flags, int32_t x, int32_t y, const std::string& text) {
  FONTSelect(font);
  FONTSetColours(colour, 0);
  FONTDrawString(flags, x, y, text.c_str());
}

// Captions go at y and values 14 pixels below. The shorter of the lists sets how many are drawn.
void drawrow(const AWStatColumns& c, const std::vector<std::string>& values, int32_t y) {
  for (size_t i = 0; i < c.label.size() && i < c.x.size(); ++i) {
    drawtext(0, kWhite, FONT_CENTRE, c.x[i], y, STRGet(0, c.label[i]));
    if (i < values.size()) drawtext(0, kWhite, FONT_CENTRE, c.x[i], y + 14, values[i]);
  }
}

// The winner record holds a single block, but the rows show season and playoffs, so the full
// record is looked up again.
const db::SeasonStats* statsof(int32_t player) {
  const auto all = records<db::SeasonStats>(g_aw->playerStats);
  if (player < 0 || static_cast<size_t>(player) >= all.size()) return nullptr;
  return &all[static_cast<size_t>(player)];
}

void drawstatlines() {
  const AwardWinner& w = winner();
  const int32_t first = g_aw->y13, second = g_aw->y15;
  if (def().kind == kAwardTeam) {
    db::TeamTotals season{}, playoffs{};
    std::memcpy(&season, w.block, std::min(sizeof season, sizeof w.block));
    // takeTeam put the playoff record here. The other totals stay 0, and AWTeamRow does not show
    // them.
    playoffs.wins = w.value[0];
    playoffs.losses = w.value[1];
    playoffs.ties = w.value[2];
    drawrow(AWTeamColumns(), AWTeamRow(season), first);
    drawrow(AWTeamColumns(), AWTeamRow(playoffs), second);
    return;
  }
  const db::SeasonStats* s = statsof(w.player);
  if (s == nullptr) return;
  // The kind is a bit mask, with 3 meaning either, so position 5 decides which columns fit. A
  // mismatch draws no rows.
  if ((def().kind & kAwardSkater) != 0 && w.position != 5) {
    drawrow(AWSkaterColumns(), AWSkaterRow(s->skater.season), first);
    drawrow(AWSkaterColumns(), AWSkaterRow(s->skater.playoffs), second);
  } else if ((def().kind & kAwardGoalie) != 0 && w.position == 5) {
    drawrow(AWGoalieColumns(), AWGoalieRow(s->goalie.season), first);
    drawrow(AWGoalieColumns(), AWGoalieRow(s->goalie.playoffs), second);
  }
}

}  // namespace

int32_t AWOpen(int32_t arg) { return FEScreenEnter(AWOpen, arg, kLayout, build, AWClose, nullptr); }

int32_t AWClose(int32_t arg) {
  FEMusicSwitch(75 + static_cast<int32_t>(random32() % 3));
  FEScreenLeave(AWClose, arg, nullptr);
  // Comes after FEScreenLeave because the ladder object was given the address of the texts in this
  // state.
  freescreen();
  ScreenCleanup();
  return 0;
}

int32_t AWSelect(GUIObject* ladder, int32_t event) {
  // A press and a final choice are treated alike; events that arrive after closing are ignored.
  if (g_aw == nullptr || (event != GUI_EV_PRESS && event != GUI_EV_CHOSEN)) return 0;
  showaward(LadderCurrent(ladder));
  GUIPostEvent(GUI_EVK_REDRAW, 0, 40, 640, 400);
  return 0;
}

int32_t AWDone(GUIObject*, int32_t event) {
  if (event != GUI_EV_CHOSEN) return 0;
  // Both steps are queued instead of run inside the button's own handler, with the close added
  // first.
  AddProcessCallback(AWClose, 0);
  AddProcessCallback(LPOpenNextGame, 0);
  return 0;
}

void AWDraw() {
  if (g_aw == nullptr) return;
  const AWView& v = g_aw->view;
  // The bands in the winner's team colour (a neutral grey without one).
  const uint32_t colour = AWBandColour(haswinner() ? winner().team : -1) & 0xFFFFFF;
  // Four corners as x, y pairs. The three bands share their edges at y 327 and y 420.
  const int32_t band1[] = {178, 327, 200, 283, 640, 283, 640, 327};
  const int32_t band2[] = {0, 327, 640, 327, 640, 420, 0, 420};
  const int32_t band3[] = {169, 420, 640, 420, 640, 436, 178, 436};
  POLYDrawFunky(colour, 4, band1, kBandLevel);
  POLYDrawFunky(colour, 4, band2, kBandLevel);
  POLYDrawFunky(colour, 4, band3, kBandLevel);
  if (g_aw->trophy != nullptr)
    putshapeblend(g_aw->trophy, 100 - shapewidth(g_aw->trophy) / 2, 324 - shapeheight(g_aw->trophy));
  // A player award's photo stands beside a faint logo; otherwise the logo
  // stands bottom-centred on (520, 440).
  uint8_t* photo = def().kind != kAwardTeam && v.photo >= 0 ? FEPhotoShape(g_aw->photo) : nullptr;
  if (g_aw->logo != nullptr && g_aw->logo->pixelbase != nullptr && g_aw->logoWidth > 0) {
    if (photo != nullptr) {
      // The fainter level, 70 against 200, applies when a photo is shown as well.
      putshapefade(g_aw->logo->pixelbase, 320, 64, 70);
    } else {
      // The window's top left corner: 520 - 130 = 390 and 440 - 260 = 180.
      putshapefade(g_aw->logo->pixelbase, 520 - kLogoWindow / 2, 440 - kLogoWindow, 200);
    }
  }
  if (photo != nullptr) putshapeblend(photo, kPhotoX, kPhotoY);
  const int32_t x9 = g_aw->x9, y9 = g_aw->y9, y10 = g_aw->y10, y11 = g_aw->y11;
  drawtext(4, kYellow, FONT_CENTRE, 320, y9 - 10, STRGet(0, def().ladderText));
  for (int32_t i = 0; i < v.description.count; ++i)
    drawtext(4, kWhite, 0, x9 + 10, y9 + 10 + 12 * (i + 1), v.description.line[static_cast<size_t>(i)]);
  for (size_t i = 0; i < v.history.size(); ++i)
    drawtext(4, kWhite, 0, x9 + 10, y10 - 9 + 16 * static_cast<int32_t>(i + 1), v.history[i]);
  drawtext(4, kWhite, FONT_CENTRE, 320, y11 + 8, v.name);
  if (haswinner()) drawstatlines();
}

// The view belongs to the screen, so the pointer must not be kept past AWClose.
const AWView* AWCurrent() { return g_aw != nullptr ? &g_aw->view : nullptr; }
