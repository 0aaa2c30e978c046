// The goalie mask showcase: the mask table, the screen and its movie loop.
#include "frontend/masks.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "arena/movie.h"
#include "cmn/memory.h"
#include "cmn/timer.h"
#include "cmn/window.h"
#include "frontend/feservices.h"
#include "frontend/frontend.h"
#include "frontend/plystat.h"
#include "graphics/fonts.h"
#include "gui/backdrop.h"
#include "gui/buttons.h"
#include "gui/cornerbtn.h"
#include "gui/guimgr.h"
#include "gui/guiobj.h"
#include "gui/ladder.h"
#include "gui/pointer.h"
#include "shell/config.h"
#include "shell/dbfile.h"
#include "shell/dbrecords.h"
#include "shell/gamefonts.h"
#include "shell/gamemain.h"
#include "shell/strings.h"
#include "sound/streamer.h"

namespace {

// One mask: the goalie's name (or, with nameteam 0 or more, that team's
// short name), the caption's team (or a fixed city) and season label.
struct MaskEntry {
  const char* name;
  // A value of 0 or more makes MASKFillTable ignore name, which is why those rows leave it empty.
  int32_t nameteam;
  int32_t captionteam;
  // Takes precedence over captionteam, which is -1 in the rows that have a city.
  const char* city;
  // Null means no caption at all: its text stays empty and MASKDraw draws nothing.
  const char* season;
  // The rows do not follow the table's order (mask 2 has 330, mask 3 has 309), so look them up
  // through MASKMovieRow rather than computing them.
  int32_t row;
};

constexpr const char* k9293 = "1992/93";
constexpr const char* k9495 = "1994/95";
constexpr const char* k9596 = "1995/96";
constexpr const char* k9697 = "1996/97";
constexpr const char* k9798 = "1997/98";
constexpr const char* k98 = "1998";

// The goalies are invented.
constexpr MaskEntry kMasks[MASK_COUNT] = {
    {"Aarne Koskivuori", -1, 0, nullptr, k9798, 307},
    {"Bram Okafor", -1, 1, nullptr, k9697, 308},
    {"Cyril Vantanen", -1, 2, nullptr, k9798, 330},
    {"Dag Holmstrand", -1, 3, nullptr, k9596, 309},
    {"Emil Raczek", -1, 4, nullptr, k9798, 310},
    {"", 5, 5, nullptr, k9697, 311},
    {"Frode Lindqvist", -1, 6, nullptr, k9495, 312},
    {"Gideon Mbeki", -1, 7, nullptr, k9798, 313},
    {"Hannes Ortolani", -1, 8, nullptr, k9697, 314},
    {"Ivo Castellane", -1, 9, nullptr, k9798, 315},
    {"Jalmari Pesonen", -1, 10, nullptr, k9293, 316},
    {"Kasimir Duval", -1, 11, nullptr, k9798, 317},
    {"Lorcan Veit", -1, 12, nullptr, k9596, 319},
    {"Matti Haapsalo", -1, 13, nullptr, k9798, 320},
    {"Nils Brandvold", -1, 14, nullptr, k9697, 321},
    {"Oskar Feldmann", -1, 15, nullptr, k9798, 322},
    {"Pim van Aalst", -1, 16, nullptr, k9495, 323},
    {"", 17, 17, nullptr, k9798, 324},
    {"Quentin Marais", -1, 18, nullptr, k9697, 326},
    {"Rasmus Kvarnby", -1, 19, nullptr, k9798, 325},
    {"Sander Tuominen", -1, 20, nullptr, k9596, 327},
    {"Teodor Wiklander", -1, 21, nullptr, k9798, 328},
    {"Ulrik Svedberg", -1, 22, nullptr, k9697, 329},
    {"Valter Ahonen", -1, 23, nullptr, k9798, 331},
    {"Wim Dekkers", -1, 24, nullptr, k9293, 332},
    {"Xaver Brunnhuber", -1, 25, nullptr, k9798, 333},
    {"Yngve Solberg", -1, -1, "Nordhavn", k98, 334},
    {"Zdenek Horal", -1, 0, nullptr, k9596, 335},
    {"Anselm Grubert", -1, 3, nullptr, k9697, 336},
    {"Bertil Lundmark", -1, 6, nullptr, k9798, 318},
    {"Casimir Ekholm", -1, 9, nullptr, k9495, 337},
    {"", 12, 12, nullptr, k9798, 338},
    {"Dorian Falk", -1, 15, nullptr, k9697, 339},
    {"Elias Morgenroth", -1, 18, nullptr, k9798, 340},
    {"Fabian Kettunen", -1, -1, "Vellberg", k98, 342},
    {"Gustav Rehnquist", -1, 21, nullptr, k9596, 343},
    {"Halvard Ness", -1, 24, nullptr, k9798, 341},
    {"Ilmari Sarkola", -1, 2, nullptr, k9697, 345},
    {"Jaro Pietarinen", -1, 11, nullptr, k9798, 344},
    {"VOLTAROS", -1, -1, nullptr, nullptr, 346},
};

constexpr uint32_t kBlack = 0xFF000000, kWhite = 0xFFFFFFFF;

const char* teamname(int32_t team) {
  // The table entries without a team pass -1 and get an empty string, as does any team while the
  // database cache is not loaded.
  if (team < 0 || team >= 48 || g_dbCaches.rawTeams == nullptr) return "";
  const db::RawTeam& t = g_dbCaches.rawTeams[team];
  // The cached name is a fixed field: read it only as far as it goes.
  return std::memchr(t.textName, '\0', sizeof t.textName) != nullptr ? t.textName : "";
}

void moviestop() { MOVService(0); }
void movieplay(int32_t row, int32_t x, int32_t y) { MOVPlaySilent(row, 0, 0, x, y); }

MASKMovieServices defaultservices() {
  return MASKMovieServices{movieplay, moviestop, MOVPause, MOVResume, MOVIsPlaying, BackdropIdle};
}
// The screen's movie calls go through this table, so MASKSetMovieServices can replace the player
// as a whole.
MASKMovieServices g_movies = defaultservices();

// Lives in one allocated block from build to freescreen. The pointers in names lead into texts of
// the same object, so a Screen must not be copied or moved.
struct Screen {
  MASKState state;
  MASKTexts texts;
  GUIObject* objects = nullptr;
  const char* names[MASK_COUNT] = {};
  const char* pausetexts[2] = {};
  const char* navtexts[3] = {};
  // Set once MASKOpen has pushed the pointer limits, so that MASKClose pops them only if they were
  // pushed.
  bool confined = false;
};
Screen* g_screen = nullptr;

void freescreen() {
  if (g_screen == nullptr) return;
  // The object was made by placement new, so its destructor is called by hand before the block is
  // released.
  g_screen->~Screen();
  freeblock(g_screen);
  g_screen = nullptr;
}

// The music is faded out and its stream closed while the movies play.
void stopmusic() {
  if (AUDStreamIsPlaying() != 0) {
    FEServicesInUse().AUDStreamSetVolume(0, 60);
    // Waits as long as the fade was given; stopping the stream at once would cut the music off.
    // With nothing playing, both steps are skipped but the stream is still shut down.
    waittickstasks(60);
  }
  AUDStreamStop();
  AUDStreamShutdown();
}

void restartmusic() {
  // With sound off or the music volume at 0, the stream stays closed.
  if (nosoundflag != 0 || gSettings.music_volume < 1) return;
  FEPlayMusic(AUDStreamInit());
}

// Called from the handlers of the screen's own buttons. MASKClose frees the screen state, so it is
// queued as a task instead of being called while a handler still runs, and it is queued ahead of
// the next screen. A null next only closes.
void leavewith(FETask next) {
  AddProcessCallback(MASKClose, 0);
  if (next != nullptr) AddProcessCallback(next, 0);
}

// Called through FEScreenEnter. On failure it frees what it allocated and leaves g_screen null, so
// the screen is either complete or absent.
bool build(FEScreenBuild* out) {
  void* block = allocblock("mask", static_cast<int32_t>(sizeof(Screen)), memdefaultflags);
  if (block == nullptr) return false;
  g_screen = new (block) Screen{};
  Screen& sc = *g_screen;
  sc.objects = GUIAllocObjects("mask objects", 20);
  if (sc.objects == nullptr) {
    freescreen();
    return false;
  }
  // Must come before the names are collected, since the ladder is given pointers to these texts.
  MASKFillTable(&sc.texts);
  for (int32_t i = 0; i < MASK_COUNT; ++i) sc.names[i] = sc.texts.names[i];
  sc.pausetexts[0] = STRGet(0, 878);
  sc.pausetexts[1] = STRGet(0, 877);
  sc.navtexts[0] = STRGet(0, 111);
  sc.navtexts[1] = STRGet(0, 666);
  sc.navtexts[2] = STRGet(0, 114);
  BackdropClearLogos();
  BackdropSetKind(8);
  GUIObject* o = sc.objects;
  // Results are or-ed together, so every object is attempted and a single test below handles a
  // failure of any of them.
  int32_t failed =
      TitleCreate(&o[MASK_OBJ_TITLE], STRGet(0, FEModeTitleText(gSettings.current_mode)), STRGet(0, 173), 16, 12);
  failed |= LadderCreate(&o[MASK_OBJ_LADDER], sc.names, STRGet(0, MASK_TEXT_LADDER), MASK_COUNT, 230, 358, 0, 12, 2,
                         1, MASKChosen);
  failed |= SpinnerCreate(&o[MASK_OBJ_PAUSE], sc.pausetexts, 2, 450, 447, 0, MASKPauseToggled);
  failed |= LadderCreate(&o[MASK_OBJ_NAV], sc.navtexts, STRGet(0, 12), 3, 250, 442, 4, 2, 0, 0, MASKNavigate);
  failed |= IconButtonCK(&o[MASK_OBJ_ACCEPT], MASKDone);
  if (failed != 0) {
    GUIFreeObjects(sc.objects, 20);
    freescreen();
    return false;
  }
  // Added only when nothing can fail any more, so a failed build leaves no task behind; MASKClose
  // removes it.
  AddProcessCallback(MASKMovieTask, 0);
  out->objects = o;
  out->count = MASK_OBJ_COUNT;
  out->focus = &o[MASK_OBJ_TITLE];
  out->paint = MASKDraw;
  return true;
}

}  // namespace

// A number outside the table gives the row of mask 0: mask 2 gives 330, mask -1 gives 307.
int32_t MASKMovieRow(int32_t mask) { return mask >= 0 && mask < MASK_COUNT ? kMasks[mask].row : kMasks[0].row; }

// Texts longer than MASK_TEXT_SIZE - 1 are cut and still terminated. Mask 26 has a fixed city and
// gets "Nordhavn  1998"; mask 0 gets the name of team 0 before "  1997/98", or just the season
// part if that name is unavailable.
void MASKFillTable(MASKTexts* out) {
  for (int32_t i = 0; i < MASK_COUNT; ++i) {
    const MaskEntry& m = kMasks[i];
    const char* name = m.nameteam >= 0 ? teamname(m.nameteam) : m.name;
    std::snprintf(out->names[i], MASK_TEXT_SIZE, "%s", name);
    if (m.season == nullptr) {
      out->captions[i][0] = '\0';
      continue;
    }
    const char* where = m.city != nullptr ? m.city : teamname(m.captionteam);
    std::snprintf(out->captions[i], MASK_TEXT_SIZE, "%s  %s", where, m.season);
  }
}

void MASKSetMovieServices(const MASKMovieServices* services) {
  // The struct is copied, so the caller's own need not outlive the call.
  g_movies = services != nullptr ? *services : defaultservices();
}

namespace {

// The keyboard hook that was in force before the screen installed its own
// (the game installs one for its whole run): put back on close, so that
// leaving the showcase does not leave the rest of the front end unhooked.
KeyHookState g_hookbefore;
bool g_hookheld = false;

void holdkeyhook() {
  // A second hold would save this screen's own hook as the earlier one, and the game's hook could
  // then not be put back.
  if (g_hookheld) return;
  g_hookbefore = keyhookstate();
  g_hookheld = true;
  installkeyhook(1, nullptr);
}

void releasekeyhook() {
  if (!g_hookheld) return;
  g_hookheld = false;
  removekeyhook();
  // If no hook was active before, the keyboard is left unhooked, as it was found.
  if (g_hookbefore.active != 0) installkeyhook(g_hookbefore.altmode, g_hookbefore.callback);
}

}  // namespace

int32_t MASKOpen(int32_t arg) {
  // The movie plays full screen in the original sense of the front end:
  // the system's task-switch keys are swallowed while the screen is up.
  holdkeyhook();
  if (FEScreenEnter(MASKOpen, arg, nullptr, build, MASKClose, nullptr) != 0) {
    // A failed open undoes the hook and returns before the pointer limits and the music are
    // touched, so the music keeps playing.
    releasekeyhook();
    return 1;
  }
  PTRPushLimits(MASK_POINTER_X, MASK_POINTER_Y, MASK_POINTER_W, MASK_POINTER_H);
  g_screen->confined = true;
  stopmusic();
  return 0;
}

// Undoes what MASKOpen and build set up: movie, task, objects, screen state, pointer limits, music
// and keyboard hook.
int32_t MASKClose(int32_t arg) {
  FEScreenLeave(MASKClose, arg, nullptr);
  if (g_movies.playing() != 0) g_movies.stop();
  RemoveProcessCallback(MASKMovieTask, 0);
  ScreenCleanup();
  // Read before freescreen, which destroys the flag along with the screen.
  const bool confined = g_screen != nullptr && g_screen->confined;
  freescreen();
  if (confined) PTRPopLimits();
  restartmusic();
  releasekeyhook();
  return 0;
}

// Runs repeatedly while the screen is up. It is the only place that starts a movie; the handlers
// just change the state or stop the one playing.
int32_t MASKMovieTask(int32_t) {
  if (g_screen == nullptr) return 0;
  MASKState& s = g_screen->state;
  if (s.ready == 0) {
    // The movie draws over the backdrop: it waits until the backdrop's
    // change is over.
    if (g_movies.backdropidle() == 0) return 0;
    s.ready = 1;
  }
  // Nothing is playing both when a movie has ended and when MASKChosen has stopped it, so this one
  // test repeats the current movie and also switches to a new choice. While paused or held,
  // nothing is started.
  if (s.paused == 0 && s.held == 0 && g_movies.playing() == 0)
    g_movies.play(MASKMovieRow(s.current), MASK_MOVIE_X, MASK_MOVIE_Y);
  return 0;
}

void MASKDraw() {
  if (g_screen == nullptr) return;
  const char* caption = g_screen->texts.captions[g_screen->state.current];
  if (caption[0] == '\0') return;
  FONTSelect(4);
  // Centres the caption on x = 320: a width of 100 starts at 270.
  const int32_t x = 320 - textwidth256(caption) / 2;
  // The black copy, 2 to the right and 2 down, goes first so that the white text covers it and
  // leaves a shadow.
  settextcolour(kBlack, 0);
  printat(caption, x + 2, 405 + 2);
  settextcolour(kWhite, 0);
  printat(caption, x, 405);
}

int32_t MASKChosen(GUIObject* object, int32_t event) {
  if (g_screen == nullptr) return 0;
  MASKState& s = g_screen->state;
  const int32_t choice = LadderCurrent(object);
  // The range test also guards the tables, which MASKDraw indexes with s.current unchecked.
  const bool differs = choice >= 0 && choice < MASK_COUNT && choice != s.current;
  switch (event) {
    case GUI_EV_PRESS:
      // The list opens (an arrow step also reports 12, with a new choice).
      if (!differs) {
        // Kept apart from paused, so that opening and closing the list does not lose a pause the
        // user made.
        s.held = 1;
        g_movies.pause();
      }
      break;
    case GUI_EV_CHOSEN:
      s.held = 0;
      g_movies.resume();
      break;
    case GUI_EV_LADDERCLOSED:
      s.held = 0;
      // Closing the list without a choice lets the movie go on only if the user had not paused it.
      if (s.paused == 0) g_movies.resume();
      break;
    default:
      return 0;
  }
  if (differs) {
    s.current = choice;
    // Clears the hold the open list may have set; otherwise MASKMovieTask would not start the new
    // movie.
    s.held = 0;
    if (g_movies.playing() != 0) g_movies.stop();
    // The caption belongs to the old mask until MASKDraw runs again.
    GUIPostEvent(GUI_EVK_REDRAW, 180, 340, 240, 180);
  }
  return 0;
}

int32_t MASKPauseToggled(GUIObject*, int32_t event) {
  if (g_screen == nullptr || event != GUI_EV_PRESS) return 0;
  MASKState& s = g_screen->state;
  // If another mask is chosen while paused, its movie starts only after this returns to 0 and
  // MASKMovieTask runs.
  s.paused = s.paused == 0 ? 1 : 0;
  if (s.paused != 0)
    g_movies.pause();
  else
    g_movies.resume();
  return 0;
}

int32_t MASKNavigate(GUIObject* object, int32_t event) {
  if (g_screen == nullptr || event != GUI_EV_CHOSEN) return 0;
  constexpr int32_t kEntries[3] = {0, 1, 3};  // team, player, user statistics
  const int32_t choice = LadderCurrent(object);
  if (choice < 0 || choice >= 3) return 0;
  // The list has three lines but skips slot 2 of the table: choice 2 opens StatsScreenTable[3].
  leavewith(StatsScreenTable[kEntries[choice]]);
  BackdropSetKind(1);
  return 0;
}

int32_t MASKDone(GUIObject*, int32_t event) {
  if (g_screen == nullptr || event != GUI_EV_CHOSEN) return 0;
  // If FEReturnScreen is null, the screen just closes and no other is queued.
  leavewith(FEReturnScreen);
  return 0;
}

// The pointer leads into the open screen and is no longer valid once MASKClose has run.
const MASKState* MASKCurrent() { return g_screen != nullptr ? &g_screen->state : nullptr; }

GUIObject* MASKObject(int32_t which) {
  if (g_screen == nullptr || which < 0 || which >= MASK_OBJ_COUNT) return nullptr;
  return &g_screen->objects[which];
}
