/*
 * Builds a scroll bar from a track and two arrow buttons and turns their events into a value from
 * 0 to the range. The value and the knob's pixel position are converted into each other by
 * knobposition and valueat, and placeknob fits the coloured boxes round the knob. Arrow and key
 * steps go through SliderSetPos, while a drag places the knob by pixel and derives the value from
 * it. Every handler that has a slider ends in notify, after the value has changed, so that the
 * slider's callback can read the new one.
 */
#include "gui/slider.h"

#include <algorithm>

#include "graphics/shapes.h"
#include "gui/buttons.h"
#include "gui/drawitem_tasks.h"
#include "gui/guimgr.h"
#include "gui/pointer.h"
#include "gui/statictext.h"
#include "sound/fesfx.h"
#include "sound/mixer.h"

namespace {

constexpr uint32_t kRail = 0x80AA0000;
constexpr uint32_t kFilled = 0xFFC0C000;
constexpr uint32_t kEmpty = 0xFF303030;
constexpr int32_t kDragEffect = 6;
constexpr int32_t kArrowEffect = 11;

bool vertical(const GUIObject* slider) { return (slider->kindflags & 1) != 0; }

GUIObject* trackof(GUIObject* slider) {
  return slider->children != nullptr && slider->childcount >= 1 ? &slider->children[0] : nullptr;
}

// Track length T: the hit area's extent along the track.
int32_t tracklength(GUIObject* slider, GUIObject* track) {
  // The hit area is the only box along the track that placeknob leaves alone, so its extent can
  // serve as the fixed length.
  const GUIDrawItem& area = track->items[SLIDER_HITAREA];
  return vertical(slider) ? area.height : area.width;
}

// Puts the knob at p pixels along the track and sizes the filled and empty
// parts round it.
void placeknob(GUIObject* slider, int32_t p) {
  GUIObject* track = trackof(slider);
  // A slider whose creation stopped early may lack these items; SliderSetPos then still stores the
  // value but moves nothing.
  if (track == nullptr || track->items == nullptr || track->itemcount <= SLIDER_HITAREA) return;
  const int32_t length = tracklength(slider, track);
  GUIDrawItem* items = track->items;
  const auto pos = static_cast<int16_t>(p);
  // The two parts always add up to the track: length 160 with the knob at 50 gives 50 filled and
  // 110 empty.
  const auto rest = static_cast<int16_t>(length - p);
  if (vertical(slider)) {
    items[SLIDER_KNOB].y = pos;
    items[SLIDER_FILLED].height = pos;
    items[SLIDER_EMPTY].height = rest;
  } else {
    items[SLIDER_KNOB].x = pos;
    items[SLIDER_FILLED].width = pos;
    items[SLIDER_EMPTY].width = rest;
  }
}

int32_t knobposition(GUIObject* slider, int32_t value) {
  const int32_t range = SliderRange(slider), travel = SliderTravel(slider);
  if (range <= 0 || travel <= 0) return 0;
  // Half the range is added to round to the nearest pixel: travel 144, range 7 and value 3 give
  // (432 + 3) / 7 = 62. The product is formed in 64 bits so that it cannot overflow.
  return static_cast<int32_t>((static_cast<int64_t>(travel) * value + range / 2) / range);
}

// The value the knob stands for at p pixels; a track no longer than the
// knob (travel 0) stands for nothing but 0.
int32_t valueat(GUIObject* slider, int32_t p) {
  const int32_t range = SliderRange(slider), travel = SliderTravel(slider);
  if (travel <= 0 || range <= 0) return 0;
  // The inverse of knobposition, also rounded: travel 144, range 7 and pixel 62 give (434 + 72) /
  // 144 = 3. When the range exceeds the travel, several values share a pixel and some cannot be
  // reached by dragging.
  return static_cast<int32_t>((static_cast<int64_t>(range) * p + travel / 2) / travel);
}

int32_t pitchof(GUIObject* slider, int32_t value) {
  const int32_t range = SliderRange(slider);
  // Besides capping the top at 127, this test keeps a range of 0 away from the division, since the
  // value is then 0 as well. Below the top, value 3 of 7 gives 384 / 7 = 54.
  if (value >= range) return 127;
  return value * 128 / range;
}

void dragsound(GUIObject* slider) {
  SliderPitch(slider) = pitchof(slider, SliderValue(slider));
  SliderVoice(slider) = FESFXPlay(kDragEffect);
  // A negative voice means that no sound was started, so there is nothing to bend.
  if (SliderVoice(slider) >= 0) sndpitchbend(SliderVoice(slider), SliderPitch(slider));
}

int32_t notify(GUIObject* slider, int32_t code) {
  int32_t result = 0;
  if (slider->behaviour != nullptr) result |= slider->behaviour(slider, code);
  if (slider->callback != nullptr) result |= slider->callback(slider, code);
  return result;
}

void button(GUIObject* object, int32_t x, int32_t y) {
  object->kind = GUI_KIND_BUTTON;
  object->state = GUI_STATE_NORMAL;
  object->flags = GUI_VISIBLE | GUI_SELECTABLE;
  object->presssound = 1;
  object->x = static_cast<int16_t>(x);
  object->y = static_cast<int16_t>(y);
}

// Eight shape steps of the bank from slot first, as an animated sequence.
int32_t animset(GUIDrawItem* item, int32_t first, int32_t mask) {
  GUIDrawItem* steps = GPAllocList("GUI frames", 8);
  if (steps == nullptr) return 1;
  int32_t result = 0;
  for (int32_t i = 0; i < 8; ++i) {
    uint8_t* shape = FEBtnShape(first + i);
    // A missing shape marks the result as failed, but the loop goes on so that all eight steps are
    // set up.
    if (shape == nullptr) result = 1;
    result |= GPShape(&steps[i], GP_FADED, shape, 256, 0);
  }
  result |= GPAnimList(item, 0, steps, 8, 8, 0, nullptr);
  item->statemask = static_cast<uint8_t>(mask);
  return result;
}

}  // namespace

int32_t SliderAnimReset(int32_t, int32_t, GUIDrawItem* item) {
  // Relies on the item order in SliderFramesCreate: each group item carrying this handler stands
  // directly before the animation it resets. Clearing the frames' masks, setting the step to -1
  // and stopping the task puts that animation back to its start.
  GUIDrawItem* next = item + 1;
  if (next->type != GP_ANIM) return 1;
  for (int32_t i = 0; i < next->childcount; ++i) next->children[i].statemask = 0;
  next->step = -1;
  GPTaskStop(next);
  return 0;
}

int32_t SliderFramesCreate(GUIObject* object, int32_t first, int32_t x, int32_t y) {
  if (object == nullptr) return 1;
  button(object, x, y);
  object->behaviour = SliderArrowEvent;
  GUIDrawItem* items = GPAllocList("GUI buttons", 5);
  if (items == nullptr) return 1;
  object->items = items;
  object->itemcount = 5;
  uint8_t* shape = FEBtnShape(first);
  int32_t result = shape == nullptr ? 1 : 0;
  result |= GPShape(&items[0], GP_HITTEST | GP_FADED, shape, 256, 0);
  items[0].statemask = GUI_STATE_NORMAL;
  // This group's mask holds the states in which the animation after it is not shown, so drawing
  // the arrow in one of them resets the focus animation. Item 3 does the same for the pressed
  // animation.
  result |= GPInit(&items[1], GP_GROUP, GUI_STATE_NORMAL | GUI_STATE_PRESSED, GP_NODRAWNFLAG);
  items[1].draw = SliderAnimReset;
  result |= animset(&items[2], first, GUI_STATE_FOCUSED);
  result |= GPInit(&items[3], GP_GROUP, GUI_STATE_NORMAL | GUI_STATE_FOCUSED, GP_NODRAWNFLAG);
  items[3].draw = SliderAnimReset;
  // The pressed frames follow the eight focus frames in the bank, so an arrow uses 16 consecutive
  // slots from first.
  result |= animset(&items[4], first + 8, GUI_STATE_PRESSED);
  return result;
}

int32_t SliderCreate(GUIObject* slider, int32_t isvertical, int32_t x, int32_t y, int32_t length, int32_t total,
                     int32_t visible, GUIHandler callback) {
  if (slider == nullptr) return 1;
  ObjectClear(slider);
  slider->kind = GUI_KIND_SLIDER;
  slider->state = GUI_STATE_NORMAL;
  slider->flags = GUI_VISIBLE | GUI_SELECTABLE | GUI_GROUP;
  slider->kindflags = isvertical != 0 ? 1 : 0;
  slider->x = static_cast<int16_t>(x);
  slider->y = static_cast<int16_t>(y);
  slider->callback = callback;
  SliderRange(slider) = std::max(total - visible, 0);
  SliderTotal(slider) = total;

  const bool v = isvertical != 0;
  const int32_t firstarrow = v ? FEBTN_UP : FEBTN_LEFT;
  const int32_t secondarrow = v ? FEBTN_DOWN : FEBTN_RIGHT;
  uint8_t* arrow = FEBtnShape(firstarrow);
  uint8_t* knob = FEBtnShape(v ? FEBTN_VKNOB : FEBTN_HKNOB);
  uint8_t* highlight = FEBtnShape(v ? FEBTN_VKNOB + 1 : FEBTN_HKNOB + 1);
  // Checked before anything is allocated, because the sizes below are measured from these shapes.
  if (arrow == nullptr || knob == nullptr || highlight == nullptr) return 1;
  GUIObject* children = GUIAllocObjects("slider btn", 3);
  if (children == nullptr) return 1;
  slider->children = children;
  slider->childcount = 3;
  for (int32_t i = 0; i < 3; ++i) {
    // SliderArrowEvent depends on these numbers: 1 is the arrow that steps back, 2 the one that
    // steps forward, and 0 is the track.
    children[i].identifier = i;
    children[i].parent = slider;
  }
  GUIObject& track = children[0];
  GUIObject& first = children[1];
  GUIObject& second = children[2];

  const int32_t aw = shapewidth(arrow), ah = shapeheight(arrow);
  const int32_t along = v ? length - 2 * ah : length - 2 * aw;  // T
  const int32_t across = v ? aw : ah;                            // t
  // The knob's own length is taken off, so that at the last value it ends flush with the track. A
  // length of 200 with arrows of 20 leaves a track of 160, and a highlight of 16 a travel of 144.
  SliderTravel(slider) = v ? along - shapeheight(highlight) : along - shapewidth(highlight);

  int32_t result = SliderFramesCreate(&first, firstarrow, 0, 0);
  result |= SliderFramesCreate(&second, secondarrow, v ? 0 : length - aw, v ? length - ah : 0);
  button(&track, v ? 0 : aw, v ? ah : 0);
  track.behaviour = SliderTrackEvent;
  GUIDrawItem* items = GPAllocList("GUI slider", 6);
  if (items == nullptr) return 1;
  track.items = items;
  track.itemcount = 6;
  // Boxes described for a vertical track (a along, c across); a horizontal
  // one swaps the two.
  auto box = [&](GUIDrawItem& item, int32_t flags, int32_t c, int32_t a, int32_t clen, int32_t alen,
                 uint32_t colour, int32_t justify) {
    result |= v ? GPBox(&item, flags, clen, alen, colour, -1, justify) : GPBox(&item, flags, alen, clen, colour, -1, justify);
    item.x = static_cast<int16_t>(v ? c : a);
    item.y = static_cast<int16_t>(v ? a : c);
  };
  // Across the track the boxes fit side by side: with across 30 the rails cover 2 to 4 and 25 to
  // 27, and the filled and empty parts 5 to 24 between them.
  box(items[0], 0, 2, 0, 3, along, kRail, 0);
  box(items[1], 0, across - 5, 0, 3, along, kRail, 0);
  box(items[SLIDER_FILLED], 0, 5, 0, across - 10, 0, kFilled, 0);
  // Anchored at the track's far end, so placeknob only has to change its extent and never its
  // position.
  box(items[SLIDER_EMPTY], 0, 5, along, across - 10, along, kEmpty, v ? GP_JUST_BOTTOM : GP_JUST_RIGHT);
  GUIDrawItem* knobs = GPAllocList("GUI knobs", 2);
  if (knobs == nullptr) return 1;
  result |= GPInit(&items[SLIDER_KNOB], GP_GROUP, 1, GP_NODRAWNFLAG);
  items[SLIDER_KNOB].children = knobs;
  items[SLIDER_KNOB].childcount = 2;
  result |= GPShape(&knobs[0], 0, knob, 256, 0);
  knobs[0].statemask = GUI_STATE_NORMAL;
  result |= GPShape(&knobs[1], 0, highlight, 256, 0);
  knobs[1].statemask = GUI_STATE_FOCUSED | GUI_STATE_PRESSED;
  box(items[SLIDER_HITAREA], GP_HITTEST, 0, 0, across, along, 0xFF000000, 0);
  // With no state bit set the box is there for hit testing and as the measure of the track, not as
  // a visible part.
  items[SLIDER_HITAREA].statemask = 0;

  // Links: the arrows either side of the track.
  const int32_t before = v ? 0 : 3, after = v ? 2 : 1;
  track.neighbours[before] = &first;
  track.neighbours[after] = &second;
  first.neighbours[after] = &track;
  second.neighbours[before] = &track;
  // Comes last because placeknob needs the hit area and the knob item to exist.
  SliderSetPos(slider, 0);
  return result;
}

int32_t SliderSetPos(GUIObject* slider, int32_t value) {
  if (slider == nullptr) return 1;
  // Neither redraws nor notifies; callers do that themselves where it is wanted.
  SliderValue(slider) = std::clamp(value, 0, std::max(SliderRange(slider), 0));
  placeknob(slider, knobposition(slider, SliderValue(slider)));
  return 0;
}

int32_t SliderResize(GUIObject* slider, int32_t total, int32_t visible) {
  if (slider == nullptr || total <= 0 || visible <= 0 || slider->kind != GUI_KIND_SLIDER) return 1;
  SliderRange(slider) = std::max(total - visible, 0);
  SliderTotal(slider) = total;
  // Setting the old value again clamps it to the new range and moves the knob: value 6 becomes 3
  // when the total drops to 8 with 5 visible.
  SliderSetPos(slider, SliderValue(slider));
  return 0;
}

int32_t SliderArrowEvent(GUIObject* arrow, int32_t code) {
  if (arrow == nullptr || arrow->parent == nullptr) return 1;
  GUIObject* slider = arrow->parent;
  if (code == GUI_EV_PRESS) {
    // At either end SliderSetPos clamps the step, so the value stays put, though the handlers are
    // still told of the press.
    SliderSetPos(slider, SliderValue(slider) + (arrow->identifier == 1 ? -1 : 1));
    GUIRedrawObject(trackof(slider));
  } else if (code == GUI_EV_FOCUS) {
    FESFXPlay(kArrowEffect);
  } else if (code == GUI_EV_UNFOCUS) {
    FESFXStopEffect(kArrowEffect);
  }
  return notify(slider, code);
}

int32_t SliderTrackEvent(GUIObject* track, int32_t code) {
  if (track == nullptr || track->parent == nullptr) return 1;
  GUIObject* slider = track->parent;
  if (track->items == nullptr || track->itemcount <= SLIDER_HITAREA) return notify(slider, code);
  const bool v = vertical(slider);
  int32_t ax = 0, ay = 0;
  GUIParentOffset(track, &ax, &ay);
  const uint8_t* knobshape = track->items[SLIDER_KNOB].children != nullptr ? track->items[SLIDER_KNOB].children[0].shape
                                                                         : nullptr;
  const int32_t knob = knobshape == nullptr ? 0 : v ? shapeheight(knobshape) : shapewidth(knobshape);
  const int32_t w = track->items[SLIDER_HITAREA].width, h = track->items[SLIDER_HITAREA].height;
  // Follows the pointer: the knob centre under it, the value it stands for.
  auto follow = [&]() {
    PTRReadPosition();
    int32_t buttons = 0, px = 0, py = 0;
    PTRGetState(&buttons, &px, &py);
    // Half the knob is subtracted so that its centre, not its edge, sits under the pointer: a
    // track at 100, a knob of 16 and the pointer at 158 give p 50.
    int32_t p = v ? py - (ay + knob / 2) : px - (ax + knob / 2);
    p = std::clamp(p, 0, std::max(SliderTravel(slider), 0));
    placeknob(slider, p);
    // The knob stays at the exact pixel during the drag even though the value is rounded; the
    // release brings the two together.
    SliderValue(slider) = valueat(slider, p);
  };
  // The dragging flag lets a drag push the pointer limits only once, to match the single pop on
  // release.
  if (code == GUI_EV_PRESS && SliderDragging(slider) == 0) {
    if (v) {
      // Confines the pointer to where the knob's centre can go. A track of 160 and a knob of 16
      // allow 145 positions, which follow turns into p 0 to 144.
      PTRPushLimits(ax, ay + knob / 2, w, h - knob + 1);
    } else {
      PTRPushLimits(ax + knob / 2, ay, w - knob + 1, h);
    }
    follow();
    GUIStopRepeat();
    SliderDragging(slider) = 1;
    dragsound(slider);
  } else if (code == GUI_EV_HELD) {
    const int32_t before = SliderValue(slider);
    follow();
    GUIRedrawObject(track);
    // The sound restarts only when the value changes, not on each held event, and takes its pitch
    // from the new value.
    if (SliderValue(slider) != before) dragsound(slider);
  } else if (code == GUI_EV_RELEASE && SliderDragging(slider) != 0) {
    FESFXStopEffect(kDragEffect);
    SliderDragging(slider) = 0;
    PTRPopLimits();
    // Snaps the knob from the pixel where it was dropped to the value's own place: with travel 144
    // and range 7, pixel 50 stands for value 2, whose position is 41.
    SliderSetPos(slider, SliderValue(slider));
  } else if (code >= 4 && code <= 7) {
    // Codes 4 to 7 are up, right, down and left. Only the pair along the track changes the value;
    // the other two just redraw the track and are passed on.
    const bool back = v ? code == 4 : code == 7;
    const bool on = v ? code == 6 : code == 5;
    if (back) SliderSetPos(slider, SliderValue(slider) - 1);
    if (on) SliderSetPos(slider, SliderValue(slider) + 1);
    GUIRedrawObject(track);
  }
  return notify(slider, code);
}
