// The front-end visit: FEMain's frame loop, start-up, the first screen and
// the tear-down; the exit flag, the mode and the screen bookkeeping words.
#include <atomic>
#include <ctime>

#include "cmn/archive.h"
#include "cmn/monomem.h"
#include "cmn/random.h"
#include "cmn/timer.h"
#include "cmn/window.h"
#include "frontend/feservices.h"
#include "frontend/gamesetup.h"
#include "frontend/frontend.h"
#include "frontend/logos.h"
#include "frontend/matchup.h"
#include "frontend/screens.h"
#include "gui/backdrop.h"
#include "gui/drawitem.h"
#include "gui/drawitem_tasks.h"
#include "gui/guiobj.h"
#include "gui/guimgr.h"
#include "gui/menu.h"
#include "platform/window.h"
#include "platform/walltime.h"
#include "shell/config.h"
#include "shell/dbfile.h"
#include "shell/gamefonts.h"
#include "shell/gamemain.h"
#include "shell/leaguecache.h"
#include "shell/strings.h"
#include "sound/announcer.h"
#include "sound/audiolayer.h"
#include "sound/fesfx.h"
#include "sound/streamer.h"

int32_t FEExitFlag = FE_STAY;
FETask FEScreenExit = nullptr;
FETask FEReturnScreen = nullptr;
uint8_t FESetupKind = 255;
db::ExhibSettings ExhibSettings{};

static_assert(sizeof(db::ExhibSettings) == 46);
static_assert(offsetof(db::ExhibSettings, rules) == 0 && offsetof(db::ExhibSettings, users) == 4);
static_assert(offsetof(db::ExhibSettings, users) + 6 * sizeof(int16_t) == 16);
static_assert(offsetof(db::ExhibSettings, devices) == 28 && offsetof(db::ExhibSettings, devices) + 6 == 34);
static_assert(offsetof(db::ExhibSettings, manualGoalie) == 40 && offsetof(db::ExhibSettings, homeTeam) == 43);
static_assert(offsetof(db::ExhibSettings, awayTeam) == 44 && offsetof(db::ExhibSettings, netRole) == 45);

namespace {

GUIObject* fadeobject = nullptr;

// The front-end string file row of a "Language" value: 0 English (7), 1
// Swedish (10), 2 German (9), 3 Finnish (8); anything else English.
int32_t frontfile(int32_t language) { return STRFrontFile(language); }

bool nosound() { return nosoundflag != 0; }

// ---- closing the window -----------------------------------------------------
// While the front end runs, closing the game's window leaves it the way the
// exit dialog's quit does: the current main screen's exit task runs, then
// the exit flag says quit, so that the game shuts down as usual and writes
// its settings back. The close arrives on the window thread; the main
// thread acts on it from its system tasks, between two frames.

std::atomic<int32_t> closerequested{0};
MsgHandler closebefore = nullptr;  // the close handler outside the front end

int32_t closequittask(int32_t arg) {
  RemoveProcessCallback(closequittask, arg);
  FEExitToQuit();
  return 0;
}

int32_t closetask(int32_t, int32_t) {
  delsystemtask(closetask);
  // Already leaving: a close on the way to a match is passed on (giveclose).
  if (FEExitFlag != FE_STAY || closerequested.exchange(0) == 0) return 0;
  if (FEScreenExit != nullptr) AddProcessCallback(FEScreenExit, 0);
  AddProcessCallback(closequittask, 0);
  FECloseQueued = 1;
  return 0;
}

// The window thread's close handler: the window stays; the front end ends.
int32_t onclose(DisplayRecord*, plat::WindowHandle, uint32_t, uint32_t, uint32_t, int32_t*) {
  closerequested.store(1);
  addsystemtask(closetask, 1, 0);
  return 1;
}

void takeclose() {
  closerequested.store(0);
  FECloseQueued = 0;
  closebefore = getmsghandler(plat::wm::close);
  setmsghandler(plat::wm::close, onclose);
}

// Gives the close back. A close that came too late for this visit (the
// front end was already leaving for a match) reaches the handler outside
// the front end again, so it is not lost.
void giveclose() {
  setmsghandler(plat::wm::close, closebefore);
  delsystemtask(closetask);
  if (closerequested.exchange(0) != 0 && FEExitFlag == FE_PLAY) postwindowmsg(plat::wm::close, 0, 0, 0);
}

}  // namespace

int32_t FECloseQueued = 0;

int32_t FEMode() { return gSettings.current_mode; }

int32_t FEModeTitleText(int32_t mode) {
  if (mode == 7) return 160;
  return mode >= 2 && mode <= 6 ? 155 + mode : 155;
}

void FEExitToGame() { FEExitFlag = FE_PLAY; }
void FEExitToQuit() { FEExitFlag = FE_QUIT; }

int32_t FEWriteExhibSettings() { return DB_writeExhibSettings(ExhibSettings); }

void FEInit() {
  FEServicesInUse().FLResetLoaded();
  DB_init();
  if (!nosound()) {
    AUDInit(6);
    FESFXLoad();
    AUDSpeechInit(kSpeechFrontEndMode);
    if (gSettings.music_volume >= 1) AUDStreamInit();
  }
  STRLoadTable(0, frontfile(gSettings.language));
  GUIInit();
  FONTSelect(4);
  BackdropInit();
  LOGOLoadAll();
  FEScreenExit = nullptr;
}

int32_t FEStartup(int32_t arg) {
  DB_init();
  RemoveProcessCallback(FEStartup, arg);
  GUIAddInputFilter(MENUInputFilter);
  CFGLoad(gSettings);
  db::ExhibSettings read{};
  if (DB_readExhibSettings(&read) == 0) ExhibSettings = read;
  const int32_t mode = FEMode();
  if (mode == FEMODE_SHOOTOUT) {
    AddProcessCallback(GSOpenShootout, 0);
  } else if (mode == FEMODE_EXHIBITION || mode == FEMODE_ATTRACT) {
    AddProcessCallback(GSOpenExhibition, 0);
  } else {
    int number = gSettings.current_league;
    const char* name = nullptr;
    // League files are numbered 2..99; any other number names no league.
    if (number >= 2 && number <= 99 && DB_findLeague(&name, &number) == 0) {
      AddProcessCallback(LPOpenNextGame, 0);
      DB_setCurrentFile(name, number);
      DB_freeLeague();
      DB_loadLeague();
    } else {
      gSettings.current_league = 0;
      AddProcessCallback(GSOpenExhibition, 0);
    }
  }
  return 0;
}

void FEShutdown() {
  GUIDispatch();
  delsystemtask(FEMusicWatch);
  BackdropShutdown();
  if (FEExitFlag == FE_PLAY) MUPrepare();
  LOGOFreeAll();
  GUIShutdown();
  for (int32_t slot = 0; slot < 3; ++slot) STRFreeTable(slot);
  FONTShutdown();
  // The archive the front end's loads left current is let go: its
  // directory buffer would outlive the front end.
  setbigfile(nullptr);
  if (FEExitFlag == FE_QUIT) FEAudioShutdown(1);
  if (FEExitFlag == FE_PLAY) {
    MUBuildScreen();
    // No announcer runs for a resumed game, without sound, or when its
    // sentence did not start (the counter is already nonzero): the intro is
    // over at once, and the final form must still be drawn.
    if (FEGameBlock().game.source != 0 || nosound() || FEIntroDone != 0) FEIntroSpeechEnd();
  }
}

int32_t FEMain() {
  seedrandom(static_cast<uint32_t>(plat::wall_time()));
  FEInit();
  AddProcessCallback(FEStartup, 0);
  FEPlayMusic(1);
  takeclose();
  while (FEExitFlag == FE_STAY) {
    servicesystemtasks(0);
    GUIDispatch();
    GUIDrawPointer();
    // At most one frame a timer tick: the loop does not spin the processor,
    // and on the stepped clock time moves on between frames.
    const int32_t frame = timerticks.load();
    while (FEExitFlag == FE_STAY && timerticks.load() == frame && timerfrequency.load() > 0) timeridle();
  }
  giveclose();
  FEShutdown();
  return FEExitFlag == FE_PLAY ? 1 : 0;
}

void FESetMonoLevel(int32_t level) { debuglevel.store(level); }

GUIObject* FESetFadeObject(GUIObject* object) {
  fadeobject = object;
  return object;
}

// The title's crossfade runs as a draw-item task named by its slot; while
// the connection screen searches, the GUI tasks do not run, so this system
// task takes one fade step of every task slot that holds one of the
// remembered object's items.
int32_t FEFadeObjectTask(int32_t, int32_t) {
  if (fadeobject != nullptr && fadeobject->items != nullptr) {
    for (int32_t slot = 0; slot < GP_TASK_SLOTS; ++slot) {
      const GUIDrawItem* item = GPTaskItem(slot);
      if (item != nullptr && item >= fadeobject->items && item < fadeobject->items + fadeobject->itemcount)
        GPFadeTask(slot);
    }
  }
  GUIDrawPointer();
  return 0;
}

void FEResetState() {
  FEExitFlag = FE_STAY;
  FEIntroDone = 0;
  FEScreenExit = nullptr;
  FEReturnScreen = nullptr;
  FESetupKind = 255;
  FENetUnlock = 0;
  fadeobject = nullptr;
  ExhibSettings = db::ExhibSettings{};
  FEMusicResetState();
  FEExitDialogResetState();
  GSResetState();
  MUResetState();
  FEServicesInUse().FLResetScan();
}
