/*
 * Lets the user pick one string from a caller's array, either through a pop-up list, by arrow
 * buttons or by repeated presses of a single button. The array and its strings are kept by pointer
 * and must outlive the widget. A press on a ladder's main button builds the pop-up; a press on a
 * row queues the pop of that level with the row's number as result, and LadderPopupClosed turns
 * the result into the current choice and tells the handlers. Arrows and spinners skip the pop-up
 * and change the index before their handlers run.
 */
#include "gui/ladder.h"

#include <algorithm>

#include "graphics/shapes.h"
#include "gui/buttons.h"
#include "gui/dialog.h"
#include "gui/guimgr.h"
#include "gui/menu.h"
#include "gui/pointer.h"
#include "gui/scrolllist.h"
#include "gui/statictext.h"
#include "shell/gamefonts.h"
#include "sound/fesfx.h"

namespace {

constexpr uint32_t kYellow = 0xFFFFFF50;

// The child count is the only record of arrows. Without them the main button shows the title, so a
// changed choice has no text to update.
bool hasarrows(const GUIObject* ladder) { return ladder->childcount == 3; }

// The behaviour runs before the user callback, and both receive the ladder, not the child button
// that caused the event.
int32_t notify(GUIObject* ladder, int32_t code) {
  int32_t result = 0;
  if (ladder->behaviour != nullptr) result |= ladder->behaviour(ladder, code);
  if (ladder->callback != nullptr) result |= ladder->callback(ladder, code);
  return result;
}

void showcurrent(GUIObject* ladder) {
  if (hasarrows(ladder)) ButtonSetText(&ladder->children[0], LadderChoices(ladder)[LadderCurrent(ladder)]);
}

GUIObject* ladderof(GUIObject* child) { return child != nullptr ? child->parent : nullptr; }

// One row of the pop-up: the choice's text on a red box when focused or
// pressed, over an invisible box that takes the clicks.
int32_t makerow(GUIObject* row, const char* text, int32_t i, int32_t a, int32_t rh) {
  if (TextButtonCreate(row, text, 0xFFFFFFFF, kYellow, 0xFF00AAAA, 0, rh * i, GP_JUST_CENTRE | GP_JUST_MIDDLE,
                       nullptr) != 0) {
    return 1;
  }
  row->focussound = 5;
  row->identifier = i;
  // The three texts made by TextButtonCreate become children of a new item list, so that boxes can
  // lie beneath them and the group can be centred as one.
  GUIDrawItem* texts = row->items;
  for (int32_t k = 0; k < 3; ++k) texts[k].flags |= GP_NODRAWNFLAG;
  texts[0].flags &= static_cast<uint16_t>(~GP_HITTEST);
  GUIDrawItem* items = GPAllocList("GUI text btn", 3);
  if (items == nullptr) return 1;
  int32_t result = GPBox(&items[0], GP_HITTEST, a, rh, 0x80AA0000, -1, 0);
  // The two masks complement each other: in each of the normal, focused and pressed states exactly
  // one box is active, so the whole row takes clicks and not just its letters.
  items[0].statemask = GUI_STATE_FOCUSED | GUI_STATE_PRESSED;
  result |= GPBox(&items[1], GP_HITTEST, a, rh, 0, -1, 0);
  items[1].statemask = GUI_STATE_NORMAL;
  result |= GPInit(&items[2], GP_GROUP, 1, GP_NODRAWNFLAG);
  items[2].children = texts;
  items[2].childcount = 3;
  // The texts are centred on their own origin, so the group moves to the middle of the row: 112 by
  // 17 gives 56, 9.
  items[2].x = static_cast<int16_t>(a / 2);
  items[2].y = static_cast<int16_t>(rh / 2 + 1);
  row->items = items;
  row->itemcount = 3;
  return result;
}

void openpopup(GUIObject* ladder, GUIObject* button) {
  const char** choices = LadderChoices(ladder);
  const int32_t count = LadderCount(ladder);
  int32_t tw = 0, th = 0;
  // Index -1 stands for the title, so the pop-up is also wide enough for a title longer than every
  // choice.
  for (int32_t i = -1; i < count; ++i) {
    const char* text = i < 0 ? LadderTitle(ladder) : choices[i];
    int32_t w = 0, h = 0;
    if (text != nullptr && FONTStringWidthIn(0, &w, &h, text) == 0) {
      tw = std::max(tw, w);
      th = std::max(th, h);
    }
  }
  int32_t ax = button->x, ay = button->y;
  // Turns the button's position within its parents into the screen position the geometry needs.
  GUIParentOffset(button->parent, &ax, &ay);
  const GUIRect& b = button->bounds;
  const LadderPopup p = LadderPopupGeometry(ax, ay, b.x1 - b.x0, b.y1 - b.y0, tw, th, LadderVisibleRows(ladder),
                                            LadderSide(ladder));
  GUIObject* popup = GUIAllocObjects("ladder dialog", 3);
  GUIObject* rows = GUIAllocObjects("ladder butts", count);
  if (popup == nullptr || rows == nullptr) {
    GUIFreeObjects(rows, count);
    GUIFreeObjects(popup, 3);
    return;
  }
  int32_t result = 0;
  for (int32_t i = 0; i < count; ++i) result |= makerow(&rows[i], choices[i], i, p.rowwidth, p.rowheight);
  GUIObject& frame = popup[0];
  GUIObject& list = popup[1];
  GUIObject& close = popup[2];
  // From here the rows go with the list, which is why the failure path below frees only the pop-up
  // objects.
  result |= ScrollListCreate(&list, rows, count, p.listx, p.listy, p.rowwidth, p.listheight, SCROLLLIST_VERTICAL,
                             LadderVisibleRows(ladder), 1, LadderListEvent);
  result |= DialogCreate(&frame, p.x, p.y, p.width, p.height);
  if (frame.items != nullptr) {
    // The title and a line under it hang under the frame's body (at 23, 9).
    GUIDrawItem* addon = GPAllocList("ladder addon", 2);
    if (addon == nullptr) {
      result = 1;
    } else {
      result |= GPText(&addon[0], GP_NODRAWNFLAG, LadderTitle(ladder), 0, kYellow, GP_JUST_CENTRE, 0, 0);
      // The offsets from the pop-up's corner are reduced by the body's own 23 and 9. With a row
      // width of 112 the title is centred at 56 + 30 - 23 = 63.
      addon[0].x = static_cast<int16_t>(p.rowwidth / 2 + 30 - 23);
      addon[0].y = static_cast<int16_t>(15 - 9);
      result |= GPBox(&addon[1], 0, p.rowwidth, 2, kYellow, -1, 0);
      addon[1].x = static_cast<int16_t>(30 - 23);
      addon[1].y = static_cast<int16_t>(15 + p.rowheight - 2 - 9);
      frame.items[0].children = addon;
      frame.items[0].childcount = 2;
    }
  }
  result |= PopupCloseButtonCreate(&close, p.x + 3, p.y + p.height - 26, p.height - 26, LadderCancelEvent);
  // The close button is no child of the ladder, so LadderCancelEvent needs this pointer to find
  // it.
  close.kinddata.ptr[0] = ladder;
  // Slot 3 leads left and slot 1 right; the close button stands to the left of the list.
  list.neighbours[3] = &close;
  close.neighbours[1] = &list;
  // A pop-up that could not be built whole, or that finds four dialogs
  // open, is freed again and leaves nothing behind.
  if (result != 0 || GUIPushDialog(popup, 3, &close, ladder, LadderPopupClosed) != 0) {
    GUIFreeObjects(popup, 3);
    return;
  }
  // Reached only after a successful push, because LadderPopupClosed pops the limits once for each
  // closed pop-up. The area is the pop-up less 2 at each side and 8 at top and bottom.
  PTRPushLimits(p.x + 2, p.y + 8, p.rowwidth + 66, p.height - 16);
  FESFXPlay(4);
}

}  // namespace

// Stores the pointer in every state's text without copying or redrawing, so the string must stay
// alive and the caller has to ask for the redraw.
void ButtonSetText(GUIObject* button, const char* text) {
  if (button == nullptr || button->items == nullptr || button->itemcount < 1) return;
  // The button's text is the last group of its items: a label connected
  // after the button was built (a plain text item) follows that group and
  // keeps its own text.
  for (int32_t k = button->itemcount - 1; k >= 0; --k) {
    GUIDrawItem& group = button->items[k];
    if (group.children == nullptr || group.childcount < 1) continue;
    for (int32_t i = 0; i < group.childcount; ++i) group.children[i].text = text;
    return;
  }
}

// For a 120 by 30 button at 200, 300 with text 100 by 12, five rows and side 2: rows are 112 by
// 17, the list 85 high, the pop-up 182 by 136 at 169, 330. Its bottom would be 466, so y becomes
// 298 and the list starts at 199, 334.
LadderPopup LadderPopupGeometry(int32_t ax, int32_t ay, int32_t bw, int32_t bh, int32_t tw, int32_t th,
                                int32_t visiblerows, int32_t side) {
  LadderPopup p{};
  p.rowwidth = tw + 12;
  p.rowheight = th + 5;
  p.listheight = p.rowheight * visiblerows;
  p.width = p.rowwidth + 70;
  p.height = p.listheight + th + 39;
  switch (side & 3) {
    case 0: p.x = ax + (bw - p.width) / 2, p.y = ay - p.height; break;
    case 1: p.x = ax + bw, p.y = ay; break;
    case 2: p.x = ax + (bw - p.width) / 2, p.y = ay + bh; break;
    default: p.x = ax - p.width, p.y = ay; break;
  }
  if (p.y + p.height > 434) p.y = 434 - p.height;
  // Tested last so that the top edge wins: a pop-up taller than 364 starts at 70 and runs past
  // 434.
  if (p.y < 70) p.y = 70;
  p.listx = p.x + 30;
  p.listy = p.y + th + 24;
  return p;
}

int32_t LadderCreate(GUIObject* ladder, const char** choices, const char* title, int32_t count, int32_t x,
                     int32_t y, int32_t widthclass, int32_t visiblerows, int32_t side, int32_t witharrows,
                     GUIHandler callback) {
  if (ladder == nullptr || choices == nullptr || count < 1) return 1;
  ObjectClear(ladder);
  // The wide frames, class 3 and up, have no arrow version, so the request is dropped for them
  // without an error.
  const bool arrows = witharrows != 0 && widthclass < 3;
  GUIObject* children = GUIAllocObjects("ladder btn", arrows ? 3 : 1);
  if (children == nullptr) return 1;
  ladder->kind = GUI_KIND_LADDER;
  ladder->state = GUI_STATE_NORMAL;
  ladder->flags = GUI_VISIBLE | GUI_SELECTABLE | GUI_GROUP;
  ladder->x = static_cast<int16_t>(x);
  ladder->y = static_cast<int16_t>(y);
  ladder->callback = callback;
  // Attached before the buttons are built, so that the children can still be reached from the
  // ladder when a constructor fails.
  ladder->children = children;
  ladder->childcount = arrows ? 3 : 1;
  ladder->kinddata.ptr[0] = choices;
  ladder->kinddata.ptr[1] = const_cast<char*>(title);
  LadderCount(ladder) = count;
  LadderVisibleRows(ladder) = visiblerows;
  LadderCurrent(ladder) = 0;
  LadderSide(ladder) = side & 3;
  LadderClass(ladder) = widthclass;

  GUIObject& main = children[0];
  int32_t result = 0;
  if (arrows) {
    result |= ButtonCreate(&main, FEBTN_LADDER, choices[0], 0, 0, widthclass, LadderEvent);
    if (main.itemcount > 3) main.items[3].flags &= static_cast<uint16_t>(~GP_HITTEST);
  } else if (widthclass < 3) {
    result |= ButtonCreate(&main, FEBTN_BUTTON, title, 0, 0, widthclass, LadderEvent);
  } else {
    result |= WideButtonCreate(&main, title, 0, 0, widthclass % 3, LadderEvent);
  }
  main.presssound = 1;
  if (arrows) {
    GUIObject& left = children[1];
    GUIObject& right = children[2];
    // The right arrow is placed from the right edge of the frame shape, so it fits each width
    // class.
    const uint8_t* frame = FEBtnShape(FEBTN_LADDER + widthclass % 3);
    const int32_t fw = frame != nullptr ? shapewidth(frame) : 0;
    result |= ShapeButtonCreate(&left, FEBtnShape(FEBTN_ARROWLEFT), FEBtnShape(FEBTN_ARROWLEFT + 1),
                                FEBtnShape(FEBTN_ARROWLEFT + 1), 5, 6, 1, LadderArrowEvent);
    result |= ShapeButtonCreate(&right, FEBtnShape(FEBTN_ARROWRIGHT), FEBtnShape(FEBTN_ARROWRIGHT + 1),
                                FEBtnShape(FEBTN_ARROWRIGHT + 1), fw - 24, 6, 1, LadderArrowEvent);
    for (GUIObject* arrow : {&left, &right}) {
      for (int32_t i = 0; i < arrow->itemcount; ++i) arrow->items[i].flags |= GP_NODRAWNFLAG;
      if (arrow->itemcount == 3) arrow->items[2].x = 1, arrow->items[2].y = 1;
    }
    // Links the three buttons in a row for moving the focus; the outer ends are left unlinked
    // here.
    left.neighbours[1] = &main;
    main.neighbours[3] = &left;
    main.neighbours[1] = &right;
    right.neighbours[3] = &main;
  }
  // LadderArrowEvent tells the left arrow by identifier 1, and the child handlers find the ladder
  // through parent.
  for (int32_t i = 0; i < ladder->childcount; ++i) {
    children[i].identifier = i;
    children[i].parent = ladder;
  }
  return result;
}

int32_t LadderCreateDefault(GUIObject* ladder, const char** choices, int32_t count, int32_t x, int32_t y,
                            int32_t widthclass, int32_t visiblerows, int32_t side, int32_t witharrows,
                            GUIHandler callback) {
  return LadderCreate(ladder, choices, "CHANGE ME", count, x, y, widthclass, visiblerows, side, witharrows,
                      callback);
}

// Handlers are not told. A ladder without arrows ignores the call entirely and keeps its index.
void LadderSetCurrent(GUIObject* ladder, int32_t choice) {
  if (ladder == nullptr || !hasarrows(ladder)) return;
  if (choice == LadderCurrent(ladder) || choice < 0 || choice >= LadderCount(ladder)) return;
  LadderCurrent(ladder) = choice;
  showcurrent(ladder);
}

int32_t LadderArrowEvent(GUIObject* arrow, int32_t code) {
  GUIObject* ladder = ladderof(arrow);
  if (ladder == nullptr) return 1;
  // Direction codes are returned as not handled, and the ladder's handlers do not see them.
  if (code >= GUI_EV_UP && code <= GUI_EV_LEFT) return 0;
  if (code == GUI_EV_PRESS) {
    const int32_t count = LadderCount(ladder);
    // Stepping left adds count - 1 so that the remainder never turns negative: with 5 choices, 0
    // goes to (0 + 4) % 5 = 4.
    const int32_t step = arrow->identifier == 1 ? count - 1 : 1;
    LadderCurrent(ladder) = (LadderCurrent(ladder) + step) % count;
    showcurrent(ladder);
  }
  notify(ladder, code);
  GUIRedrawList(ladder->children, ladder->childcount);
  return 1;
}

int32_t LadderEvent(GUIObject* button, int32_t code) {
  GUIObject* ladder = ladderof(button);
  if (ladder == nullptr) return 1;
  if (code >= GUI_EV_UP && code <= GUI_EV_LEFT) return 0;
  // The pop-up is opened before the handlers hear of the press, so at that moment the current
  // choice is still the old one.
  if (code == GUI_EV_PRESS) openpopup(ladder, button);
  notify(ladder, code);
  GUIRedrawList(ladder->children, ladder->childcount);
  return 1;
}

int32_t LadderListEvent(GUIObject*, int32_t code) {
  if (code == GUI_EV_PRESS) {
    GUIObject* focus = GUIGetFocus();
    // The focused object's identifier is the row number set by makerow. Without a focus the result
    // is -1, which LadderPopupClosed takes as a cancel.
    AddProcessCallback(GUIPopDialog, focus != nullptr ? focus->identifier : -1);
  }
  return 0;
}

int32_t LadderCancelEvent(GUIObject* button, int32_t code) {
  if (code == GUI_EV_PRESS && button != nullptr) {
    // The result -1 keeps LadderPopupClosed from reporting a choice; the callback gets its own
    // code below instead.
    AddProcessCallback(GUIPopDialog, -1);
    auto* ladder = static_cast<GUIObject*>(button->kinddata.ptr[0]);
    if (ladder != nullptr && ladder->callback != nullptr) ladder->callback(ladder, GUI_EV_LADDERCLOSED);
  }
  return 0;
}

void LadderPopupClosed(void* userdata, int32_t result) {
  auto* ladder = static_cast<GUIObject*>(userdata);
  // Done before any test, because the limits must go for a cancelled pop-up as well.
  PTRPopLimits();
  if (ladder == nullptr || result < 0) return;
  // A result beyond the last choice leaves the index alone, yet the handlers are still notified.
  if (result < LadderCount(ladder)) {
    LadderCurrent(ladder) = result;
    showcurrent(ladder);
  }
  notify(ladder, GUI_EV_CHOSEN);
}

int32_t SpinnerCreate(GUIObject* spinner, const char** choices, int32_t count, int32_t x, int32_t y,
                      int32_t widthclass, GUIHandler callback) {
  if (spinner == nullptr || choices == nullptr || count <= 0) return 1;
  // SpinnerEvent takes the button's handler place, so the user callback is kept in
  // kinddata.handler and called from there.
  const int32_t result = ButtonCreate(spinner, FEBTN_TOGGLE, choices[0], x, y, widthclass % 3, SpinnerEvent);
  spinner->kind = GUI_KIND_SPINNER;
  spinner->kinddata.ptr[0] = choices;
  SpinnerCount(spinner) = count;
  SpinnerCurrent(spinner) = 0;
  SpinnerClass(spinner) = widthclass;
  spinner->kinddata.handler = callback;
  return result;
}

int32_t SpinnerSetIndex(GUIObject* spinner, int32_t choice) {
  if (spinner == nullptr) return 1;
  // The inner max keeps the upper bound from falling below 0 when there are no choices. With 5
  // choices, 9 becomes 4 and -3 becomes 0.
  choice = std::clamp(choice, 0, std::max(SpinnerCount(spinner) - 1, 0));
  if (choice != SpinnerCurrent(spinner)) {
    SpinnerCurrent(spinner) = choice;
    ButtonSetText(spinner, SpinnerChoices(spinner)[choice]);
  }
  return 0;
}

// Advances before calling the handler, which therefore reads the new index: with 3 choices a press
// at 2 gives 0. Codes other than a press are passed on unchanged, and the count test avoids a
// division by zero.
int32_t SpinnerEvent(GUIObject* spinner, int32_t code) {
  if (spinner == nullptr) return 0;
  if (code == GUI_EV_PRESS && SpinnerCount(spinner) > 0) {
    SpinnerSetIndex(spinner, (SpinnerCurrent(spinner) + 1) % SpinnerCount(spinner));
  }
  return spinner->kinddata.handler != nullptr ? spinner->kinddata.handler(spinner, code) : 0;
}
