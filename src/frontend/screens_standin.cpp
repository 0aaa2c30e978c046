// Stand-ins for the screens not built yet (see screens.h) and for the
// saved-game list.
#include "frontend/screens.h"

#include <string>
#include <vector>

#include "frontend/frontend.h"
#include "frontend/frontend_testseam.h"
#include "frontend/loadlist.h"
#include "gui/buttons.h"
#include "gui/guimgr.h"
#include "gui/guiobj.h"
#include "shell/strings.h"

namespace {

std::vector<std::string> frontendlog;
std::vector<int32_t> openedscreens;

// The stand-in screen: a start button and an exit button.
constexpr int32_t kStandinObjects = 2;
GUIObject* standinobjects = nullptr;

int32_t closestandin(int32_t arg) {
  FEScreenLeave(closestandin, arg, nullptr);
  standinobjects = nullptr;
  FESetupKind = 255;
  return 0;
}

int32_t startpressed(GUIObject*, int32_t event) {
  if (event != GUI_EV_PRESS) return 0;
  AddProcessCallback(closestandin, 0);
  AddProcessCallback(FEStartGame, 0);
  return 0;
}

bool buildstandin(FEScreenBuild* out) {
  standinobjects = GUIAllocObjects("setup standin", kStandinObjects);
  if (standinobjects == nullptr) return false;
  // The stand-in borrows text 2 (the exhibition) for its start button and
  // 897 (quit) for the exit dialog.
  int32_t failed = FrameTextButtonCreate(&standinobjects[0], STRGet(0, 2), FEBTN_TEXT_NORMAL, FEBTN_TEXT_FOCUSED,
                                         FEBTN_TEXT_PRESSED, FEBTN_BOX_FOCUSED, 250, 190, 140, 28, startpressed);
  failed |= FrameTextButtonCreate(&standinobjects[1], STRGet(0, 897), FEBTN_TEXT_NORMAL, FEBTN_TEXT_FOCUSED,
                                  FEBTN_TEXT_PRESSED, FEBTN_BOX_FOCUSED, 250, 250, 140, 28, FEExitDialog);
  if (failed != 0) {
    GUIFreeObjects(standinobjects, kStandinObjects);
    standinobjects = nullptr;
    return false;
  }
  out->objects = standinobjects;
  out->count = kStandinObjects;
  out->focus = &standinobjects[0];
  return true;
}

int32_t openstandin(FETask enter, int32_t arg, int32_t which, uint8_t kind) {
  openedscreens.push_back(which);
  FESetupKind = kind;
  return FEScreenEnter(enter, arg, "gs_scr.lay", buildstandin, closestandin, enter);
}

}  // namespace

int32_t LPOpenNextGame(int32_t arg) { return openstandin(LPOpenNextGame, arg, FESCREEN_NEXTGAME, 255); }

std::vector<int32_t>& FEOpenedScreens() { return openedscreens; }
std::vector<std::string>& frontendcalls() { return frontendlog; }

void FLResetScan() {
  frontendlog.clear();
  FLTitles() = FLTitleTable{};
  openedscreens.clear();
}

