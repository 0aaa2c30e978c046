// The start-up intro: the legal notice pages, the arena panels, the logo
// movies and the attract loop; and the full-screen crossfade.
#include "arena/intro.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "cmn/cpu.h"
#include "cmn/keyboard.h"
#include "cmn/memory.h"
#include "cmn/timer.h"
#include "graphics/blit.h"
#include "graphics/display.h"
#include "graphics/primitives.h"
#include "graphics/shapes.h"
#include "graphics/windows.h"
#include "platform/backend.h"
#include "platform/window.h"
#include "shell/config.h"
#include "shell/gamefonts.h"
#include "shell/gamemain.h"
#include "shell/rfload.h"
#include "frontend/frontend.h"
#include "frontend/logos.h"
#include "frontend/matchup.h"
#include "match/keypoll.h"
#include "match/objects.h"
#include "match/playgame.h"
#include "shell/dbfile.h"
#include "shell/gameinfo.h"
#include "shell/leaguecache.h"
#include "sound/audiolayer.h"
#include "sound/streamer.h"

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr int32_t kRowPanels = 150;
constexpr int32_t kRowPictures = 151;
constexpr int32_t kRowIntroMovie = 153;
constexpr int32_t kRowSurroundMovie = 154;
constexpr int32_t kRowLabelMovie = 155;
constexpr int32_t kStreamLogoMusic = 80;
constexpr int32_t kKeyEscape = 27;
constexpr int32_t kFadeSteps = 16;
constexpr int32_t kLanguageGerman = 2;
constexpr int32_t kPanelWidth = 213;
constexpr int32_t kMusicWaitLimit = 120;

// The legal notices, fixed texts of the program in English and German.
constexpr const char* kNoticeOneEnglish[] = {
    "All teams and players are fictional.",
    "Any likeness to real people is chance.",
    "(C) Korvane. All rights reserved.",
    "This program is protected by law.",
    "Do not copy or share it unlawfully.",
};
constexpr const char* kNoticeOneGerman[] = {
    "Alle Teams und Spieler sind erfunden.",
    "Aehnlichkeiten sind rein zufaellig.",
    "(C) Korvane. Alle Rechte vorbehalten.",
    "Dieses Programm ist geschuetzt.",
    "Kopieren und Verbreiten verboten.",
};
constexpr const char* kNoticeTwoEnglish[] = {
    "Published by Korvane.",
    "Music and sounds made for ZEBOR.",
    "Thank you for playing fair.",
};
constexpr const char* kNoticeTwoGerman[] = {
    "Herausgegeben von Korvane.",
    "Musik und Klaenge fuer ZEBOR.",
    "Deutsche Fassung von Korvane.",
    "Danke fuer faires Spielen.",
};

struct IntroState {
  WIND* pagea = nullptr;
  WIND* pageb = nullptr;
  WIND* scratch = nullptr;
  bool skip = false;
  bool played = false;
  bool sound = false;
  int32_t demomatches = 0;
  int32_t loops = 0;
};
IntroState I;

bool defaultuserpresent() {
  return plat::backend_current() != plat::Backend::headless || plat::headless_script_pending();
}

IntroServices realservices() {
  return IntroServices{
      .AUDInit = AUDInit,
      .AUDShutdown = [] { AUDShutdown(); },
      .AUDStreamInit = AUDStreamInit,
      .AUDStreamPlay = AUDStreamPlay,
      .AUDStreamStop = AUDStreamStop,
      .AUDStreamIsPlaying = AUDStreamIsPlaying,
      .INTDemoMatch = INTDemoMatch,
      .userpresent = defaultuserpresent,
      .PGPrepareGame = PGPrepareGame,
      .PGPlayGame = PGPlayGame,
      .CFGSave = [] { CFGSave(gSettings); },
      .setmode = setmode,
  };
}

IntroServices introservices = realservices();

int32_t rate() {
  const int32_t f = timerfrequency.load();
  return f > 0 ? f : 120;
}

// Waits seconds of the timer running the system tasks; with escape set,
// Escape ends the wait and the answer is true.
bool waitseconds(int32_t seconds, bool escape) {
  const int32_t start = timerticks.load();
  for (;;) {
    servicesystemtasks(0);
    if (escape && readkey() == kKeyEscape) return true;
    if (tickdiff(timerticks.load(), start) >= seconds * rate()) return false;
    timeridle();
  }
}

// As waitseconds, until the given tick.
void waituntil(int32_t tick) {
  while (tickdiff(tick, timerticks.load()) > 0) {
    servicesystemtasks(0);
    timeridle();
  }
}

// A skippable wait: sets the skip flag on Escape; none once skipped.
void skippablewait(int32_t seconds) {
  if (!I.skip && waitseconds(seconds, true)) I.skip = true;
}

WIND* newpage() { return createwindowsimple(kWidth, kHeight, 16, memdefaultflags); }

void clearpage(WIND* w) {
  if (setwindow(w) == 1) clearwindow(0);
  releasewindow();
}

// Puts a page on the screen at once.
void showpage(WIND* w) {
  if (w == nullptr) return;
  setfrontpage();
  blitshape(w->pixelbase, 0, 0);
  releasewindow();
}

bool fadeable(const WIND* w) {
  return w != nullptr && w->tag == WIND_TAG && w->videoflag == 0 && w->width == kWidth && w->height == kHeight &&
         (w->depth == 16 || w->depth == 15) && w->pitch >= 2 * kWidth;
}

// The screen can take a crossfade: 640 x 480 at 15 or 16 bits.
bool screenfadeable() {
  const WIND* f = getfrontpage();
  return (screendepth() == 15 || screendepth() == 16) && f->width == kWidth && f->height == kHeight;
}

void drawnotice(const char* const* lines, int32_t count, int32_t top) {
  FONTSetColours(0xFFFFFFFF, 0xFF000000);
  for (int32_t i = 0; i < count; ++i) FONTDrawString(FONT_CENTRE, 320, top + 14 * i, lines[i]);
}

void drawpicture(uint8_t* file, const char* tag, int32_t x, int32_t y) {
  if (file == nullptr) return;
  if (const uint8_t* shape = findshape(file, tag)) blitshape(shape, x, y);
}

// The two legal notice pages on pages A and B.
void drawlegalpages() {
  const bool german = gSettings.language == kLanguageGerman;
  auto* pictures = static_cast<uint8_t*>(RFLoadById0(kRowPictures, memdefaultflags));
  if (setwindow(I.pagea) == 1) {
    clearwindow(0);
    if (german) {
      drawnotice(kNoticeOneGerman, 5, 354);
    } else {
      drawnotice(kNoticeOneEnglish, 5, 360);
    }
    drawpicture(pictures, "IN01", 197, 30);
  }
  if (setwindow(I.pageb) == 1) {
    clearwindow(0);
    if (german) {
      drawnotice(kNoticeTwoGerman, 4, 360);
    } else {
      drawnotice(kNoticeTwoEnglish, 3, 370);
    }
    drawpicture(pictures, "IN02", 221, 30);
  }
  releasewindow();
  if (pictures != nullptr) freeblock(pictures);
}

void drawpanels(uint8_t* panels) {
  if (panels == nullptr) return;
  if (setwindow(I.pagea) == 1) {
    const int32_t n = numshapes(panels);
    for (int32_t i = 0; i < 3 && i < n; ++i) {
      if (const uint8_t* shape = getshape(panels, static_cast<uint32_t>(i))) blitshape(shape, kPanelWidth * i, 0);
    }
  }
  releasewindow();
}

void crossfadeorshow(WIND* to, WIND* from) {
  if (screenfadeable()) {
    FADECrossfade(to, from, I.scratch);
  } else {
    showpage(to);
  }
}

// The logo music, "Music Volume" raised to 100 for the call and put back
// whatever the streamer answers.
void startlogomusic() {
  if (!I.sound) return;
  introservices.AUDStreamStop();
  const int32_t volume = gSettings.music_volume;
  gSettings.music_volume = 100;
  if (introservices.AUDStreamInit() == 0) introservices.AUDStreamPlay(kStreamLogoMusic, 0);
  gSettings.music_volume = volume;
}

void stopmusic() {
  if (I.sound) introservices.AUDStreamStop();
}

// Waits while the music plays (Escape skips when escape is set), at most
// kMusicWaitLimit seconds: a stream that never ends must not hold the game.
void waitformusic(bool escape) {
  const int32_t start = timerticks.load();
  while (introservices.AUDStreamIsPlaying() != 0 && tickdiff(timerticks.load(), start) < kMusicWaitLimit * rate()) {
    servicesystemtasks(0);
    if (escape && !I.skip && readkey() == kKeyEscape) {
      I.skip = true;
      return;
    }
    timeridle();
  }
}

// The music and the panels, once.
void musicandpanels() {
  startlogomusic();
  skippablewait(1);
  // Fade in from black: the screen shows the end of a movie, not page B.
  clearpage(I.pageb);
  crossfadeorshow(I.pagea, I.pageb);
}

void freepages() {
  for (WIND** w : {&I.pagea, &I.pageb, &I.scratch}) {
    if (*w != nullptr) freewindow(*w);
    *w = nullptr;
  }
}

}  // namespace

uint32_t FADEMixPair(uint32_t to, uint32_t from, int32_t i, bool fifteen) {
  uint32_t r;
  if (i <= 0) {
    r = from;
  } else if (i >= kFadeSteps) {
    r = to;
  } else {
    const int32_t f = kFadeSteps - i;
    r = 0;
    if (f & 8) r += (from >> 1) & 0x7BEF7BEFu;
    if (f & 4) r += (from >> 2) & 0x39E739E7u;
    if (f & 2) r += (from >> 3) & 0x18E318E3u;
    if (f & 1) r += (from >> 4) & 0x08610861u;
    if (i & 8) r += (to >> 1) & 0x7BEF7BEFu;
    if (i & 4) r += (to >> 2) & 0x39E739E7u;
    if (i & 2) r += (to >> 3) & 0x18E318E3u;
    if (i & 1) r += (to >> 4) & 0x08610861u;
  }
  if (fifteen) r = ((r >> 1) & 0x7FE07FE0u) | (r & 0x001F001Fu);
  return r;
}

void FADEBlendPage(const WIND* to, const WIND* from, int32_t i, bool fifteen) {
  if (!fadeable(to) || !fadeable(from) || currentwindow.width < kWidth || currentwindow.height < kHeight ||
      (currentwindow.depth != 15 && currentwindow.depth != 16)) {
    return;
  }
  for (int32_t y = 0; y < kHeight; ++y) {
    const uint8_t* t = to->pixelbase + SHAPE_HEADER + static_cast<size_t>(y) * static_cast<size_t>(to->pitch);
    const uint8_t* f = from->pixelbase + SHAPE_HEADER + static_cast<size_t>(y) * static_cast<size_t>(from->pitch);
    uint8_t* d = currentwindow.pixelbase + currentwindow.rowtable[y];
    for (int32_t x = 0; x < kWidth; x += 2) {
      uint32_t tw, fw;
      std::memcpy(&tw, t + 2 * x, 4);
      std::memcpy(&fw, f + 2 * x, 4);
      const uint32_t r = FADEMixPair(tw, fw, i, fifteen);
      std::memcpy(d + 2 * x, &r, 4);
    }
  }
}

int64_t FADECrossfade(WIND* to, WIND* from, WIND*) {
  if (!fadeable(to) || !fadeable(from) || !screenfadeable()) {
    showpage(to);
    return 0;
  }
  const bool fifteen = screendepth() == 15;
  const bool tsc = cputsc != 0;
  int64_t total = 0;
  for (int32_t i = 0; i <= kFadeSteps; ++i) {
    setdeadline(1);
    const uint64_t start = tsc ? cpuinstr::readtsc() : 0;
    if (setfrontpage() == 1) FADEBlendPage(to, from, i, fifteen);
    releasewindow();
    if (tsc) total += static_cast<int64_t>(cpuinstr::readtsc() - start);
    waitdeadline();
  }
  return total;
}

void INTPlayIntro() {
  I.skip = false;
  I.played = false;
  I.sound = nosoundflag == 0;
  // 1. The sound driver; the screen black.
  if (I.sound) introservices.AUDInit(6);
  setfrontpage();
  clearwindow(0);
  releasewindow();
  // 2. Fonts and pages.
  FONTInit();
  FONTSelect(4);
  I.pagea = newpage();
  I.pageb = newpage();
  I.scratch = newpage();
  if (I.pagea == nullptr || I.pageb == nullptr || I.scratch == nullptr) {
    FONTShutdown();
    freepages();
    if (I.sound) introservices.AUDShutdown();
    return;
  }
  // 3. The legal pages.
  drawlegalpages();
  // 4. Page A, page B, then black; the panels load meanwhile.
  showpage(I.pagea);
  waitseconds(4, false);
  crossfadeorshow(I.pageb, I.pagea);
  const int32_t until = tickdiff(timerticks.load(), -4 * rate());
  auto* panels = static_cast<uint8_t*>(RFLoadById0(kRowPanels, memdefaultflags));
  waituntil(until);
  clearpage(I.pagea);
  crossfadeorshow(I.pagea, I.pageb);
  FONTShutdown();
  // 5. The panels on page A.
  drawpanels(panels);
  if (panels != nullptr) freeblock(panels);
  // 6. The sports-label logo.
  MOVPlay(kRowLabelMovie, 1, 3, -1, -1);
  skippablewait(1);
  // 7. The attract loop, while somebody is there to leave it.
  while (!I.skip && introservices.userpresent()) {
    ++I.loops;
    I.skip = MOVPlaySkippable(kRowIntroMovie, 1, 3, -1, -1) != 0;
    musicandpanels();
    if (I.sound) {
      waitformusic(true);
    } else {
      skippablewait(5);
    }
    skippablewait(1);
    I.played = true;
    stopmusic();
    if (!I.skip) {
      I.skip = introservices.INTDemoMatch() != 0;
    }
    if (!I.skip) {
      I.skip = MOVPlaySkippable(kRowSurroundMovie, 1, 3, -1, -1) != 0;
      stopmusic();
    }
  }
  // 8. Music and panels once when the loop never got that far.
  if (!I.played) {
    startlogomusic();
    clearpage(I.pageb);
    crossfadeorshow(I.pagea, I.pageb);
    if (I.sound) {
      waitformusic(false);
    } else {
      waitseconds(8, false);
    }
    stopmusic();
    I.played = true;
  }
  // 9. Done.
  if (I.sound) introservices.AUDShutdown();
  freepages();
}

namespace {

// The number of clubs among the exhibition database's teams that a demo
// may draw from (the league's clubs are its first 26 teams).
constexpr int32_t kDemoClubs = 26;

// The demo's teams into the exhibition settings the game block is built
// from; the cached record is put back afterwards. False when there is no
// demo to play.
bool builddemogame(db::GameInfo& block) {
  if (DB_init() != DB_OK) return false;
  bool built = false;
  // The game block is built from the exhibition settings, read through the
  // cache pointer when one is set; the demo's teams go there for the build
  // only.
  db::ExhibSettings local{};
  db::ExhibSettings* const cached = g_dbCaches.exhib;
  const bool have = cached != nullptr || DB_readExhibSettings(&local) == DB_OK;
  const int32_t clubs = std::min(DB_chunkRecordCount(db::kChunkTeamRecords), kDemoClubs);
  if (have && clubs >= 2 && DB_loadLeague() == DB_OK) {
    const int32_t home = std::rand() % clubs;
    int32_t away = std::rand() % clubs;
    while (away == home) away = std::rand() % clubs;
    db::ExhibSettings& exhib = cached != nullptr ? *cached : local;
    const db::ExhibSettings kept = exhib;
    exhib.homeTeam = static_cast<uint8_t>(home);
    exhib.awayTeam = static_cast<uint8_t>(away);
    std::memset(exhib.users, 0, sizeof exhib.users);
    std::memset(exhib.devices, 0, sizeof exhib.devices);
    exhib.netRole = 0;
    g_dbCaches.exhib = &exhib;
    FESetIntroDone(1);
    LOGOLoadAll();
    MUPrepare();
    MUBuildScreen();
    MUDrawScreen();
    LOGOFreeAll();
    built = DB_constructGame(&block) != nullptr && DB_loadConstructedGame(&block) != nullptr;
    exhib = kept;
    g_dbCaches.exhib = cached;
  }
  DB_shutdown();
  return built;
}

// Nobody controls a player: the block's controllers and the match's slots.
void nohumans(db::GameInfo& block) {
  db::ConstructedGame& g = block.game;
  std::memset(g.users, 0, sizeof g.users);
  std::memset(g.devices, 0, sizeof g.devices);
  std::memset(g.owner, 0, sizeof g.owner);
  std::memset(g.slotState, 0, sizeof g.slotState);
}

void nohumanslots() {
  for (int32_t i = 0; i < 12; ++i) {
    matchstate.ctrlslotstate[i] = 0;
    matchstate.ctrlobject[i] = -1;
  }
}

bool demorunning = false;

}  // namespace

int32_t INTDemoMatch() {
  const int32_t mode = gSettings.current_mode;
  const int32_t camera = gSettings.camera;
  const PlaySettings play = playsettings;
  gSettings.current_mode = kModeDemo;
  gSettings.camera = kDemoCamera;
  playsettings.currentmode = kModeDemo;
  playsettings.camera = kDemoCamera;
  static db::GameInfo block;
  int32_t stop = 0;
  if (builddemogame(block)) {
    nohumans(block);
    block.game.rules = kDemoRules | (block.game.rules & 0x80000000u);
    db::GameInfo* const previous = pggame;
    pggame = &block;
    const int32_t exits = CTRLDemoExits();
    demorunning = true;
    introservices.PGPrepareGame();
    nohumanslots();
    introservices.PGPlayGame();
    demorunning = false;
    stop = CTRLDemoExits() != exits ? 1 : 0;
    pggame = previous;
    ++I.demomatches;
  }
  releasewindow();
  introservices.setmode(kWidth, kHeight, 16);
  gSettings.current_mode = mode;
  gSettings.camera = camera;
  playsettings = play;
  introservices.CFGSave();
  if (nosoundflag == 0) introservices.AUDInit(0);
  return stop;
}

bool INTDemoRunning() { return demorunning; }

void INTCleanup() {}

void INTSetServices(const IntroServices& s) { introservices = s; }
IntroServices INTRealServices() { return realservices(); }

IntroView INTView() { return IntroView{I.skip, I.played, I.demomatches, I.loops}; }

void INTResetState() {
  freepages();
  I = IntroState{};
  introservices = realservices();
}
