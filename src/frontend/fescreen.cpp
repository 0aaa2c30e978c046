// The screen task protocol: how every front-end screen is entered and left.
#include "frontend/frontend.h"
#include "gui/drawitem.h"
#include "gui/guimgr.h"
#include "gui/layout.h"
#include "gui/menu.h"

// Entering runs a screen's build function between selecting and releasing its layout, then makes
// the menu and records the exit and return tasks; leaving takes the screen down. A failed build
// returns 1 with those tasks unchanged.
int32_t FEScreenEnter(FETask enter, int32_t arg, const char* layout, bool (*build)(FEScreenBuild* out),
                      FETask exitTask, FETask returnTo) {
  RemoveProcessCallback(enter, arg);
  LAYSelect(layout);
  FEScreenBuild screen;
  if (!build(&screen) || screen.objects == nullptr) {
    LAYRelease();
    return 1;
  }
  GUISetPostRedrawHook(screen.paint);
  MainMenu* menu = GUICreateMenu(screen.objects, screen.count);
  if (menu != nullptr) GUISetFocus(menu, screen.focus);
  LAYRelease();
  if (exitTask != nullptr) FEScreenExit = exitTask;
  if (returnTo != nullptr) FEReturnScreen = returnTo;
  GUIPostEvent(GUI_EVK_REDRAW, 0, 0, 640, 480);
  return menu != nullptr ? 0 : 1;
}

// The write-back runs after the GUI has left the screen, so it must not depend on the screen still
// being up.
void FEScreenLeave(FETask exitTask, int32_t arg, void (*writeback)()) {
  GUILeaveScreen();
  GUISetPostRedrawHook(nullptr);
  if (writeback != nullptr) writeback();
  RemoveProcessCallback(exitTask, arg);
}
