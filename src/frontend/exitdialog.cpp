// The exit dialog: quit, credits or close, and the watcher of the three
// hidden words typed while it is open in the exhibition and shootout modes.
#include <array>
#include <cctype>
#include <cstring>

#include "cmn/keyboard.h"
#include "frontend/credits.h"
#include "frontend/feservices.h"
#include "frontend/frontend.h"
#include "frontend/screens.h"
#include "gui/buttons.h"
#include "gui/dialog.h"
#include "gui/drawitem.h"
#include "gui/guimgr.h"
#include "gui/guiobj.h"
#include "gui/menu.h"
#include "gui/pointer.h"
#include "shell/strings.h"
#include "sound/fesfx.h"

// A press on the exit button builds four GUI objects and pushes them as a dialog; in two modes it
// also starts a task that feeds typed keys to a word matcher. The buttons queue process callbacks
// for the larger steps, with the current screen's exit task queued ahead of quitting or the
// credits. Matcher progress lives in two file variables, cleared whenever the watcher starts,
// while closing undoes the pointer limits and the watcher. Closing leaves FENetUnlock as it is.
int32_t FENetUnlock = 0;

namespace {

// The order must match the kWord indices below. The first letters differ, so one letter is enough
// to pick a word.
constexpr std::array<const char*, 3> kExitWords = {"ZEDIREZ", "RIRIV", "DIVAZUDIDOVED"};
constexpr int32_t kWordTrophy = 0, kWordHiddenTeam = 1, kWordNetwork = 2;
constexpr int32_t kTrophyMovieRow = 353;
constexpr int32_t kDialogObjects = 4;
constexpr uint32_t kTextPressed = 0xFF00AAAA;
constexpr uint32_t kTextBox = 0x80AA0000;
constexpr uint8_t kFocusedOrPressed = 4 | 8;

// The word in progress (-1 none) and the position of its next letter.
int32_t wordindex = -1;
int32_t wordposition = 0;

// The first word that starts with the letter, -1 when none does.
int32_t wordstartingwith(int32_t letter) {
  for (size_t i = 0; i < kExitWords.size(); ++i)
    if (kExitWords[i][0] == letter) return static_cast<int32_t>(i);
  return -1;
}

void actonword(int32_t word) {
  switch (word) {
    case kWordTrophy:
      FESFXPlay(2);
      FEServicesInUse().MOVPlaySkippable(kTrophyMovieRow, 1, 3, -1, -1);
      // Posted after the movie call, so the whole 640 x 480 screen is drawn again.
      GUIPostEvent(GUI_EVK_REDRAW, 0, 0, 640, 480);
      break;
    case kWordHiddenTeam:
      FEServicesInUse().CTBuildHiddenTeam();
      FESFXPlay(2);
      break;
    case kWordNetwork:
      FENetUnlock = 1;
      FESFXPlay(2);
      break;
    default:
      break;
  }
}

int32_t quittask(int32_t arg) {
  // A process callback stays queued until removed, and the argument must be the one it was added
  // with.
  RemoveProcessCallback(quittask, arg);
  FEExitToQuit();
  return 0;
}

int32_t quitpressed(GUIObject*, int32_t event) {
  if (event != GUI_EV_PRESS) return 0;
  if (FEScreenExit != nullptr) AddProcessCallback(FEScreenExit, 0);
  AddProcessCallback(quittask, 0);
  return 0;
}

int32_t creditspressed(GUIObject*, int32_t event) {
  if (event != GUI_EV_PRESS) return 0;
  // Runs the close handler directly, so the pointer limits and the word task are gone before the
  // credits are queued.
  FEExitDialogClosed(nullptr, 0);
  if (FEScreenExit != nullptr) AddProcessCallback(FEScreenExit, 0);
  AddProcessCallback(CREDRun, 0);
  return 0;
}

int32_t closepressed(GUIObject*, int32_t event) {
  if (event != GUI_EV_PRESS) return 0;
  AddProcessCallback(GUIPopDialog, 0);
  return 0;
}

// A text button centred on its box, with a box of its own size shown while
// it is focused or pressed.
int32_t textbutton(GUIObject* o, int32_t text, int32_t x, int32_t y, GUIHandler handler) {
  const int32_t failed = FrameTextButtonCreate(o, STRGet(0, text), 0xFFFFFFFF, FEBTN_TEXT_FOCUSED, kTextPressed,
                                               kTextBox, x, y, 131, 28, handler);
  if (failed == 0 && o->items != nullptr) o->items[0].statemask = kFocusedOrPressed;
  return failed;
}

}  // namespace

// Advances the match by one key and returns the word's index on its last letter, otherwise -1. A
// wrong letter is tried again as the start of a word: in ZEZEDIREZ the second Z fails against D,
// restarts word 0 at position 1, and the rest completes it.
int32_t FEExitWordStep(int32_t* index, int32_t* position, int32_t key) {
  // A key without a character (0) matches no letter: it breaks the word.
  const int32_t letter = std::toupper(key & 0xFF);
  if (*index >= 0) {
    const char* word = kExitWords[static_cast<size_t>(*index)];
    if (word[*position] == letter) {
      ++*position;
      if (word[*position] != 0) return -1;
      const int32_t done = *index;
      *index = -1;
      *position = 0;
      return done;
    }
    *index = -1;
    *position = 0;
  }
  *index = wordstartingwith(letter);
  *position = *index >= 0 ? 1 : 0;
  return -1;
}

int32_t FEExitWordTask(int32_t) {
  const int32_t key = readkey();
  // No key waiting is not a wrong letter, so pauses in typing keep the progress.
  if (key == 0) return 0;
  const int32_t word = FEExitWordStep(&wordindex, &wordposition, key);
  if (word >= 0) actonword(word);
  return 0;
}

void FEExitDialogClosed(void*, int32_t) {
  PTRPopLimits();
  GUIRemoveProcessFn(FEExitWordTask);
}

int32_t FEExitDialog(GUIObject*, int32_t event) {
  if (event != GUI_EV_PRESS) return 0;
  GUIObject* o = GUIAllocObjects("Exit Dlg2", kDialogObjects);
  if (o == nullptr) return 0;
  // The results are or-ed together, so one check covers all four objects before anything is
  // pushed.
  int32_t failed = DialogCreate(&o[0], 230, 180, 180, 120);
  failed |= textbutton(&o[1], 897, 253, 210, quitpressed);
  failed |= textbutton(&o[2], 898, 253, 240, creditspressed);
  failed |= PopupCloseButtonCreate(&o[3], 233, 274, 0, closepressed);
  if (failed != 0) {
    GUIFreeObjects(o, kDialogObjects);
    return 0;
  }
  PTRPushLimits(235, 184, 170, 112);
  if (GUIPushDialog(o, kDialogObjects, &o[3], nullptr, FEExitDialogClosed) != 0) {
    // The close handler is not relied on after a failed push, so the limits and objects are
    // released here.
    PTRPopLimits();
    GUIFreeObjects(o, kDialogObjects);
    return 0;
  }
  const int32_t mode = FEMode();
  if (mode == FEMODE_EXHIBITION || mode == FEMODE_SHOOTOUT) {
    // Drops a half-typed word left from an earlier opening.
    wordindex = -1;
    wordposition = 0;
    AddProcessCallback(FEExitWordTask, 0);
  }
  return 0;
}

void FEExitDialogResetState() {
  wordindex = -1;
  wordposition = 0;
  FENetUnlock = 0;
}
