/*
 * Builds the corner icon buttons and the swap button from bank shapes and steps their pictures
 * from timed tasks. A constructor lays out the draw items and ends the list with a group whose
 * draw function starts the task, so nothing moves before the first draw. On a corner button a
 * press sets a latch; the task takes it up at a later step, plays the press animation and then
 * calls the user callback. The swap button passes events to its callback at once and lets its task
 * finish the pictures. Progress lives in the button's kind data, the corner step times in
 * file-level variables.
 */
#include "gui/cornerbtn.h"

#include <array>
#include <cstddef>

#include "cmn/timer.h"
#include "graphics/shapes.h"
#include "gui/buttons.h"
#include "gui/drawitem_tasks.h"
#include "gui/guimgr.h"
#include "gui/help.h"
#include "gui/statictext.h"
#include "sound/fesfx.h"

namespace {

// The values index both kInfo and g_next, so their order has to match the rows of kInfo; kMembers
// is the count that sizes the two arrays.
enum Member : int32_t { kCK, kFC, kIX, kOT, kJO, kMembers };

// For the four burst members opening runs from first to first + 4, and rest equals that last
// frame: CK goes from 132 to 136 and shows 134 when pressed. FC opens from 120 to 124, plays on to
// 128 after a press and leaves pressed unused.
struct MemberInfo {
  int16_t x, y;
  int16_t first;    // closed frame
  int16_t pressed;  // shape while pressed
  int16_t rest;     // frame after the press animation
  GUITaskFn task;
};
constexpr std::array<MemberInfo, kMembers> kInfo{{
    {580, 438, 132, 134, 136, IconTaskCK},
    {572, 438, 120, 0, 128, IconTaskFC},
    {30, 432, 140, 142, 144, IconTaskIX},
    {30, 439, 148, 150, 152, IconTaskOT},
    {450, 436, 179, 181, 183, IconTaskJO},
}};
constexpr int32_t kFCOpen = 124;
constexpr int32_t kPuckX = 26, kPuckY = 19;

std::array<int32_t, kMembers> g_next{};
// The puck turns on its own clock, so it keeps spinning while the FC face waits for its next step.
int32_t g_pucknext = 0;

// Swaps the picture alone; position, fade and state mask stay as they were and are the caller's
// business.
void show(GUIDrawItem& item, int32_t slot) { item.shape = FEBtnShape(slot); }

// A task is handed a slot number, not a button. The way back is the starter item in that slot,
// whose owner the constructor set to the button; null tells the task to do nothing.
GUIObject* buttonof(int32_t arg) {
  GUIDrawItem* item = GPTaskItem(arg);
  return item != nullptr ? static_cast<GUIObject*>(item->owner) : nullptr;
}

// The starter (item 2's draw function): the member's task from the first
// draw on, on the input layer current then.
int32_t cornerstarter(int32_t, int32_t, GUIDrawItem* item) {
  auto* button = static_cast<GUIObject*>(item->owner);
  // With an empty state mask the item is not drawn again, so the task is started once.
  item->statemask = 0;
  if (button == nullptr) return 0;
  const MemberInfo& info = kInfo[static_cast<size_t>(CornerMember(button))];
  CornerFrame(button) = info.first;
  CornerPhase(button) = 0;
  CornerLatch(button) = 0;
  CornerPuck(button) = 0;
  GPTaskStart(item, info.task);
  return 0;
}

// Shapes are looked up before the item list is allocated, so a missing one returns 1 with no items
// attached. Later errors are gathered in the result while the items stay on the button.
int32_t corner(GUIObject* button, GUIHandler callback, int32_t member) {
  if (button == nullptr) return 1;
  const MemberInfo& info = kInfo[static_cast<size_t>(member)];
  ObjectClear(button);
  button->kind = GUI_KIND_BUTTON;
  button->state = GUI_STATE_NORMAL;
  button->flags = GUI_VISIBLE | GUI_SELECTABLE;
  button->x = info.x;
  button->y = info.y;
  button->focussound = 3;
  // The task plays the press sound itself when it takes up the latch, in step with the picture.
  button->presssound = -1;
  button->behaviour = CornerPressLatch;
  button->callback = callback;
  CornerMember(button) = member;
  uint8_t* frame = FEBtnShape(info.first);
  uint8_t* second = FEBtnShape(member == kFC ? CORNER_PUCK : CORNER_BURST);
  if (frame == nullptr || second == nullptr) return 1;
  GUIDrawItem* items = GPAllocList("GUI check", 3);
  if (items == nullptr) return 1;
  button->items = items;
  button->itemcount = 3;
  int32_t result = GPShape(&items[0], GP_HITTEST | GP_FADED, frame, 256, 0);
  result |= GPShape(&items[1], GP_FADED, second, 256, 0);
  if (member == kFC) {
    items[1].x = kPuckX;
    items[1].y = kPuckY;
  } else {
    // The burst stays hidden until a press and is centred on the closed frame: on a frame 60 wide,
    // a burst 80 wide gets x -10 and sticks out 10 on both sides.
    items[1].statemask = 0;
    items[1].x = static_cast<int16_t>((shapewidth(frame) - shapewidth(second)) / 2);
    items[1].y = static_cast<int16_t>((shapeheight(frame) - shapeheight(second)) / 2);
  }
  result |= GPInit(&items[2], GP_GROUP, 1, GP_NODRAWNFLAG);
  items[2].draw = cornerstarter;
  items[2].owner = button;
  return result;
}

// Measures the button's screen rectangle again from an empty one. Needed when the burst appears,
// as it may reach past the frame; the caller unhides the burst first.
void recomputebounds(GUIObject* button) {
  int32_t ox = 0, oy = 0;
  GUIParentOffset(button->parent, &ox, &oy);
  button->bounds = GUIRect{};
  GPBounds(ox + button->x, oy + button->y, button->items, button->itemcount, 0xFF, &button->bounds);
}

// One step of the four burst members.
void burststep(GUIObject* button, int32_t member) {
  const int32_t now = timerticks.load();
  int32_t& next = g_next[static_cast<size_t>(member)];
  if (tickdiff(now, next) < 0) return;
  const MemberInfo& info = kInfo[static_cast<size_t>(member)];
  // Opening takes four steps, so CK is fully open at 136 after about 32 ticks of focus.
  const int32_t open = info.first + 4;
  GUIDrawItem* items = button->items;
  int32_t frame = CornerFrame(button);
  int32_t phase = CornerPhase(button);
  int32_t nextstep = now + CORNER_STEPTICKS;
  bool redraw = true;
  // Phase 3 is first seen here when the 208 ticks are over. Clearing the latch drops a press made
  // during the burst or the rest, and phase 1 lets this same step open or close the face.
  if (phase == 3) {
    CornerLatch(button) = 0;
    phase = 1;
  }
  // In phase 2 the frame counts burst slots, not face slots. The press step shows 176, the next
  // two show 177 and 178, and at 179 the burst is hidden and the choice reported, 24 ticks or more
  // after the latch was taken. This test comes before the latch, so a second press cannot restart
  // the burst.
  if (phase == 2) {
    ++frame;
    if (frame > CORNER_BURST + 2) {
      items[1].statemask = 0;
      phase = 3;
      frame = info.rest;
      show(items[0], frame);
      nextstep = now + CORNER_PAUSETICKS;
      // Frame, phase and due time are stored before the callback, because afterwards the button
      // may no longer be there to write to.
      CornerFrame(button) = frame;
      CornerPhase(button) = phase;
      next = nextstep;
      // The callback may leave the screen and free the button.
      const uint32_t generation = GUIFreeGeneration();
      if (button->callback != nullptr) button->callback(button, GUI_EV_CHOSEN);
      // An unchanged generation means no object was freed during the callback, so the button can
      // still be redrawn.
      if (GUIFreeGeneration() == generation) GUIRedrawObject(button);
      return;
    }
    show(items[0], info.first);
    show(items[1], frame);
  } else if (CornerLatch(button) == 12) {
    show(items[0], info.pressed);
    items[1].statemask = 1;
    show(items[1], CORNER_BURST);
    recomputebounds(button);
    CornerLatch(button) = 0;
    FESFXPlay(0);
    phase = 2;
    frame = CORNER_BURST;
  } else {
    // A face already at its end frame does not change, and then no redraw is asked for. States
    // other than normal and focused leave the frame where it is.
    const int32_t old = frame;
    if (button->state == GUI_STATE_NORMAL) {
      if (frame > info.first) --frame;
      items[1].statemask = 0;
      phase = 0;
    } else if (button->state == GUI_STATE_FOCUSED) {
      if (frame < open) ++frame;
      items[1].statemask = 0;
      phase = 1;
    }
    redraw = frame != old;
    show(items[0], frame);
  }
  CornerFrame(button) = frame;
  CornerPhase(button) = phase;
  next = nextstep;
  if (redraw) GUIRedrawObject(button);
}

void fcstep(GUIObject* button) {
  const int32_t now = timerticks.load();
  GUIDrawItem* items = button->items;
  bool redraw = false;
  if (tickdiff(now, g_pucknext) >= 0) {
    // Runs through slots 164 to 171 and wraps from 7 back to 0.
    CornerPuck(button) = (CornerPuck(button) + 1) % 8;
    show(items[1], CORNER_PUCK + CornerPuck(button));
    g_pucknext = now + CORNER_STEPTICKS;
    redraw = true;
  }
  int32_t& next = g_next[kFC];
  if (tickdiff(now, next) >= 0) {
    const MemberInfo& info = kInfo[kFC];
    int32_t frame = CornerFrame(button);
    int32_t phase = CornerPhase(button);
    int32_t nextstep = now + CORNER_STEPTICKS;
    bool chosen = false;
    // A press run starts at frame 124. Two steps bring it to 126; the next three each push the
    // puck 20 to the right, from x 26 to 46, 66 and 86, with sound 9 on the first push. The last
    // one would make the frame 129, so it is held at 128 and the choice is reported.
    if (phase == 2) {
      if (frame == 126) FESFXPlay(9);
      if (frame > 125) items[1].x = static_cast<int16_t>(items[1].x + 20);
      ++frame;
      if (frame > info.rest) {
        nextstep = now + CORNER_PAUSETICKS;
        chosen = true;
        frame = info.rest;
        phase = 1;
      }
    } else if (CornerLatch(button) == 12) {
      CornerLatch(button) = 0;
      FESFXPlay(0);
      frame = kFCOpen;
      phase = 2;
    } else if (button->state == GUI_STATE_NORMAL) {
      // The puck stays where the press run left it through the pause and returns to its start on
      // the first ordinary step.
      items[1].x = kPuckX;
      if (frame > info.first) --frame;
      phase = 0;
    } else if (button->state == GUI_STATE_FOCUSED) {
      items[1].x = kPuckX;
      if (frame < kFCOpen) ++frame;
      phase = 1;
    }
    show(items[0], frame);
    CornerFrame(button) = frame;
    CornerPhase(button) = phase;
    next = nextstep;
    redraw = true;
    if (chosen && button->callback != nullptr) {
      // The callback may leave the screen and free the button.
      const uint32_t generation = GUIFreeGeneration();
      button->callback(button, GUI_EV_CHOSEN);
      if (GUIFreeGeneration() != generation) return;
    }
  }
  if (redraw) GUIRedrawObject(button);
}

int32_t membertask(int32_t arg, int32_t member) {
  GUIObject* button = buttonof(arg);
  // The steps use items 0 and 1 unchecked, so a button whose construction stopped before its three
  // items were attached is passed over here.
  if (button == nullptr || button->items == nullptr || button->itemcount < 3) return 0;
  if (member == kFC) {
    fcstep(button);
  } else {
    burststep(button, member);
  }
  return 0;
}

// ---- swap button ----

constexpr int32_t kSwapFrame = 172;    // "sw1b"
constexpr int32_t kSwapPressed = 173;  // second to fourth swap frames up to 175
constexpr int32_t kArrowLeft = 52, kArrowRight = 68;
constexpr int32_t kArrowLit = 60;  // highlighted left arrows 60..67, right ones 16 further
constexpr int32_t kDimLevel = 160;

// Both arrows are set together so they stay in step; a lit right arrow lies 16 slots after its
// left one, 60 with 76 up to 67 with 83.
void arrows(GUIDrawItem* items, int32_t left, int32_t right, int32_t level) {
  show(items[1], left);
  show(items[2], right);
  items[1].fade = static_cast<int16_t>(level);
  items[2].fade = static_cast<int16_t>(level);
}

// Unlike cornerstarter this sets no state, so a focus that arrived before the first draw keeps its
// animation.
int32_t swapstarter(int32_t, int32_t, GUIDrawItem* item) {
  item->statemask = 0;
  if (item->owner != nullptr) GPTaskStart(item, SwapTask);
  return 0;
}

}  // namespace

int32_t CornerPressLatch(GUIObject* button, int32_t code) {
  if (button != nullptr && code == GUI_EV_PRESS) CornerLatch(button) = 12;
  return 0;
}

int32_t IconButtonCK(GUIObject* button, GUIHandler callback) { return corner(button, callback, kCK); }
int32_t IconButtonFC(GUIObject* button, GUIHandler callback) { return corner(button, callback, kFC); }
int32_t IconButtonIX(GUIObject* button, GUIHandler callback) { return corner(button, callback, kIX); }
int32_t IconButtonOT(GUIObject* button, GUIHandler callback) { return corner(button, callback, kOT); }
int32_t IconButtonJO(GUIObject* button, GUIHandler callback) { return corner(button, callback, kJO); }

int32_t IconTaskCK(int32_t arg) { return membertask(arg, kCK); }
int32_t IconTaskFC(int32_t arg) { return membertask(arg, kFC); }
int32_t IconTaskIX(int32_t arg) { return membertask(arg, kIX); }
int32_t IconTaskOT(int32_t arg) { return membertask(arg, kOT); }
int32_t IconTaskJO(int32_t arg) { return membertask(arg, kJO); }

int32_t SwapButtonCreate(GUIObject* button, int32_t x, int32_t y, const char* label, GUIHandler callback) {
  if (button == nullptr) return 1;
  ObjectClear(button);
  button->kind = GUI_KIND_BUTTON;
  button->state = GUI_STATE_NORMAL;
  button->flags = GUI_VISIBLE | GUI_SELECTABLE;
  button->x = static_cast<int16_t>(x);
  button->y = static_cast<int16_t>(y);
  button->focussound = 10;
  button->presssound = 7;
  // SwapHandler takes the callback place to see the events itself and forwards them to the user's
  // handler kept in the kind data.
  button->callback = SwapHandler;
  button->kinddata.handler = callback;
  uint8_t* face = FEBtnShape(kSwapFrame);
  uint8_t* left = FEBtnShape(kArrowLeft);
  uint8_t* right = FEBtnShape(kArrowRight);
  if (face == nullptr || left == nullptr || right == nullptr) return 1;
  GUIDrawItem* items = GPAllocList("GUI swap", 6);
  if (items == nullptr) return 1;
  button->items = items;
  button->itemcount = 6;
  int32_t result = GPShape(&items[0], GP_HITTEST | GP_FADED, face, kDimLevel, 0);
  result |= GPShape(&items[1], GP_FADED, left, kDimLevel, 0);
  result |= GPShape(&items[2], GP_FADED, right, kDimLevel, 0);
  items[1].x = 9;
  items[1].y = 15;
  items[1].statemask = 6;
  items[2].x = 116;
  items[2].y = 15;
  items[2].statemask = 6;
  const char* text = label != nullptr ? label : "";
  // The label is made twice, in the normal and the focused colour, with different state masks, so
  // the button's state picks which one shows.
  for (int32_t i = 0; i < 2; ++i) {
    GUIDrawItem& t = items[3 + i];
    result |= GPText(&t, GP_NODRAWNFLAG, text, 0, i == 0 ? FEBTN_TEXT_NORMAL : FEBTN_TEXT_FOCUSED,
                     GP_JUST_CENTRE | GP_JUST_MIDDLE, 0, 0);
    t.x = static_cast<int16_t>(shapewidth(face) / 2);
    t.y = static_cast<int16_t>(shapeheight(face) / 2 + 1);
    t.statemask = static_cast<uint8_t>(i == 0 ? 2 : 4);
  }
  result |= GPInit(&items[5], GP_GROUP, 12, GP_NODRAWNFLAG);
  items[5].draw = swapstarter;
  items[5].owner = button;
  return result;
}

int32_t SwapHandler(GUIObject* button, int32_t code) {
  if (button == nullptr) return 0;
  if (button->kinddata.handler != nullptr) button->kinddata.handler(button, code);
  // During the press animation events no longer touch the pictures; SwapTask looks at the button's
  // state at the end and catches up with a focus change missed here.
  if (SwapState(button) == 2 || button->items == nullptr || button->itemcount < 6) return 0;
  GUIDrawItem* items = button->items;
  const int32_t now = timerticks.load();
  switch (code) {
    case GUI_EV_PRESS:
      SwapFrame(button) = kSwapPressed;
      SwapState(button) = 2;
      // Takes away both arrows and both labels, leaving the turning face alone until SwapTask
      // brings them back.
      for (int32_t i = 1; i <= 4; ++i) items[i].statemask = 0;
      items[0].fade = 256;
      show(items[0], kSwapPressed);
      SwapNext(button) = now + 10;
      break;
    case GUI_EV_FOCUS:
      FESFXPlay(11);
      items[0].fade = 256;
      show(items[0], kSwapFrame);
      arrows(items, kArrowLit, kArrowLit + 16, 256);
      SwapFrame(button) = kArrowLit;
      SwapState(button) = 1;
      SwapNext(button) = now + 8;
      break;
    case GUI_EV_UNFOCUS:
      FESFXStopEffect(11);
      items[0].fade = kDimLevel;
      arrows(items, kArrowLeft, kArrowRight, kDimLevel);
      SwapState(button) = 0;
      break;
    default: break;
  }
  return 0;
}

int32_t SwapTask(int32_t arg) {
  GUIObject* button = buttonof(arg);
  if (button == nullptr || button->items == nullptr || button->itemcount < 6) return 0;
  const int32_t now = timerticks.load();
  // An idle button has nothing to animate. While help is open the due time is left alone, so the
  // animation goes on at the first call after help closes.
  if (SwapState(button) == 0 || tickdiff(now, SwapNext(button)) < 0 || HelpIsOpen() != 0) return 0;
  GUIDrawItem* items = button->items;
  int32_t frame = SwapFrame(button) + 1;
  // The press showed 173 at once; 174 and 175 follow at 10 tick steps, and the step after that
  // restores the resting face 172, about 30 ticks after the press.
  if (SwapState(button) == 2) {
    if (frame <= kSwapPressed + 2) {
      show(items[0], frame);
      SwapNext(button) = now + 10;
    } else {
      show(items[0], kSwapFrame);
      items[1].statemask = 1;
      items[2].statemask = 1;
      items[3].statemask = 2;
      items[4].statemask = 12;
      if (button->state == GUI_STATE_NORMAL) {
        SwapState(button) = 0;
        arrows(items, kArrowLeft, kArrowRight, kDimLevel);
      } else {
        SwapState(button) = 1;
        arrows(items, kArrowLit, kArrowLit + 16, 256);
        frame = kArrowLit;
        SwapNext(button) = now + 8;
      }
    }
  } else {
    // The lit arrows cycle through eight frames, 67 being followed by 60.
    if (frame > kArrowLit + 7) frame = kArrowLit;
    show(items[1], frame);
    show(items[2], frame + 16);
    SwapNext(button) = now + 8;
  }
  SwapFrame(button) = frame;
  GUIRedrawObject(button);
  return 0;
}

void ScreenCleanup() {
  GUIRemoveProcessFn(HelpAnimTask);
  // Taking the tasks from the table means a member added to kInfo is cleaned up without a change
  // here.
  for (const MemberInfo& info : kInfo) GUIRemoveProcessFn(info.task);
  GUIRemoveProcessFn(SwapTask);
  HelpFreeText();
}

// A due time left from an earlier run would stall the buttons if the clock starts over: with 5000
// left behind, they would stand still until tick 5000.
void CornerReset() {
  g_next.fill(0);
  g_pucknext = 0;
}
