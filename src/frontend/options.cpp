// The options and details pop-ups.
#include "frontend/options.h"

#include <algorithm>
#include <array>

#include "arena/arena.h"
#include "frontend/frontend.h"
#include "gui/buttons.h"
#include "gui/dialog.h"
#include "gui/guimgr.h"
#include "gui/guiobj.h"
#include "gui/ladder.h"
#include "gui/layout.h"
#include "gui/menu.h"
#include "gui/pointer.h"
#include "gui/slider.h"
#include "gui/statictext.h"
#include "shell/config.h"
#include "shell/dbfile.h"
#include "shell/gamemain.h"
#include "shell/strings.h"
#include "sound/audiolayer.h"
#include "sound/streamer.h"

namespace {

// Places in the options array: 0 dialog, 1 title, 2 labels, 3 accept, 4 cancel, 5 details button,
// 6 to 12 sliders, 13 to 16 spinners. Callbacks work out a slider's setting from its place, so
// creation order and these numbers must agree.
constexpr int32_t kOptionObjects = 17;
// Places 0 to 4 are as in the options array; the eleven detail spinners follow at 5 to 15.
constexpr int32_t kDetailObjects = 16;
constexpr int32_t kSliders = 7;
constexpr int32_t kDetails = 11;
constexpr uint32_t kRulesBit23 = 1u << 23;
constexpr uint32_t kHighlight = 0xFFFFFF50;
constexpr uint32_t kGrey = 0xFFAAAAAA;
constexpr int32_t kPositions = 26;       // 0..100 in steps of 4
constexpr int32_t kOrganPositions = 24;  // 0..92
constexpr int32_t kMusicFadeTicks = 20;

// The option settings' working copies, taken when a new edit starts.
struct OptionCopies {
  // These copies outlive a visit to the details pop-up and reach gSettings only when the options
  // are accepted.
  std::array<int32_t, kSliders> volume{};  // music, sound, crowd, fe speech, rink speech, pbp, organ
  int32_t bit23 = 0;
  int32_t accelerator = 0;
  int32_t quality = 0;
  int32_t dolby = 0;
};

// The detail settings in the details pop-up's spinner order.
int32_t* detailsetting(int32_t i) {
  // The pointers lead straight into gSettings, so a write through one changes the live setting at
  // once. The order must match the spinners, kDetailOffsets and the indices in kForced.
  Settings& s = gSettings;
  int32_t* const fields[kDetails] = {&s.crowd_gfx, &s.ice_logos,     &s.ice_texture, &s.board_ads,
                                     &s.glass,     &s.names,         &s.benches,     &s.player_detail,
                                     &s.reflections, &s.window_size, &s.interlacing};
  return fields[i];
}
int32_t* volumesetting(int32_t i) {
  // Same order as the volume copies and the sliders; entry 6, the organ, is the one with the
  // shorter slider.
  Settings& s = gSettings;
  int32_t* const fields[kSliders] = {&s.music_volume,       &s.sound_volume, &s.crowd_volume, &s.frontend_speech_volume,
                                     &s.rink_speech_volume, &s.pbp_volume,   &s.organ_volume};
  return fields[i];
}
constexpr std::array<int32_t, kDetails> kDetailOffsets = {-6, 20, 46, 72, 98, 124, 150, 176, 202, 228, 254};
constexpr int32_t kPlayerDetail = 7, kReflections = 8, kWindowSize = 9, kInterlacing = 10;
// Slider rows: music one row above item 3, then items 3..8.
constexpr std::array<int32_t, kSliders> kSliderLabels = {74, 73, 75, 77, 78, 82, 76};

// At most one of the two pop-ups is open, since each open function returns when either flag is
// set. The flag falls as soon as a pop-up starts to close, while objects stays set until the
// dialog level is gone, so callbacks test both.
struct OptionsState {
  bool optionsopen = false;
  bool detailsopen = false;
  GUIObject* objects = nullptr;
  OptionCopies copies;
  // What force3d puts back when the accelerator is switched off or the options are cancelled.
  std::array<int32_t, kDetails> details{};  // taken at every opening
  // Kept beside the volume copies because a slider is coarser than a volume: 50 is shown at
  // position 12, which stands for 48.
  std::array<int32_t, kSliders> shown{};    // slider positions shown
  // OFF means the stored music volume was zero when the edit began; STARTED means a slider move
  // has started the stream since, so cancelling must stop it.
  int32_t musicstate = OPT_MUSIC_ON;
  std::array<const char*, 2> onoff{};
  std::array<const char*, 3> quality{};
  std::array<const char*, 2> playerdetail{};
  std::array<const char*, 3> interlacing{};
  std::array<const char*, 4> windowsize{};
  std::array<int32_t, kDetails> detailedit{};  // the details pop-up's copies
};
OptionsState opt;

// OPTOpen reads bit 23 through this pointer and optionsaccept writes it back the same way, so both
// reach the same rules word as long as the mode and the loaded header stay the same.
uint32_t* editedrules() {
  if (FEMode() > FEMODE_SHOOTOUT && g_dbCaches.header != nullptr) return &g_dbCaches.header->rules;
  return &ExhibSettings.rules;
}

// A text's index is the number its spinner reports, so the order carries meaning: onoff[0] is the
// text for a setting of 0.
void loadstrings() {
  opt.onoff = {STRGet(0, 34), STRGet(0, 33)};
  opt.quality = {STRGet(0, 941), STRGet(0, 942), STRGet(0, 940)};
  opt.playerdetail = {STRGet(0, 941), STRGet(0, 940)};
  opt.interlacing = {STRGet(0, 1025), STRGet(0, 985), STRGet(0, 986)};
  opt.windowsize = {STRGet(0, 987), STRGet(0, 988), STRGet(0, 989), STRGet(0, 990)};
}

// The nine settings the 3-D card rule forces: interlacing, window size and
// seven detail switches.
constexpr std::array<int32_t, 9> kForced = {kInterlacing, kWindowSize, 6, 5, 4, 3, 2, 0, 1};

// Changes the live settings at once, not a copy. On gives the fixed values, off gives back the
// snapshot from the latest opening. Player detail and reflections are not in kForced and keep
// their values.
void force3d(bool on) {
  for (int32_t i : kForced) {
    int32_t value = opt.details[static_cast<size_t>(i)];
    // Window size 10 is the last of the four choices, 2 * 3 + 4.
    if (on) value = i == kInterlacing ? 0 : i == kWindowSize ? 10 : 1;
    *detailsetting(i) = value;
  }
}

int32_t sliderindex(GUIObject* object) {
  if (opt.objects == nullptr || !opt.optionsopen) return -1;
  // The distance from the first slider is the volume index: object 8 gives 2, the crowd. Objects
  // outside the seven sliders give -1.
  const std::ptrdiff_t i = object - &opt.objects[6];
  return i >= 0 && i < kSliders ? static_cast<int32_t>(i) : -1;
}

int32_t sliderchanged(GUIObject* object, int32_t code) {
  if (code != GUI_EV_PRESS && code != GUI_EV_RELEASE && code != GUI_EV_HELD) return 0;
  const int32_t i = sliderindex(object);
  if (i < 0) return 0;
  const int32_t position = SliderValue(object);
  // Only a real move stores a value: a value the slider cannot show (an
  // organ volume of 100) stays as it was until the slider moves.
  if (position == opt.shown[static_cast<size_t>(i)]) return 0;
  opt.shown[static_cast<size_t>(i)] = position;
  const int32_t value = 4 * position;
  int32_t& copy = opt.copies.volume[static_cast<size_t>(i)];
  if (value == copy) return 0;
  if (i == 0) {
    // With music off no stream is running, so one has to be started before a fade can be heard.
    // The state change keeps later moves from starting it again.
    if (opt.musicstate == OPT_MUSIC_OFF) {
      FEPlayMusic(AUDStreamInit());
      opt.musicstate = OPT_MUSIC_STARTED;
    }
    copy = value;
    AUDStreamFade(value);
  } else {
    copy = value;
    // Music and sound effects follow the slider at once; the other five volumes only wait in the
    // copies.
    if (i == 1) AUDSFXSetVolume(value);
  }
  return 0;
}

// Like the quality and dolby callbacks below, it changes only a working copy, so cancelling has
// nothing to undo for it.
int32_t bit23changed(GUIObject* o, int32_t code) {
  if (code == GUI_EV_PRESS) opt.copies.bit23 = SpinnerCurrent(o);
  return 0;
}
int32_t qualitychanged(GUIObject* o, int32_t code) {
  if (code == GUI_EV_PRESS) opt.copies.quality = SpinnerCurrent(o);
  return 0;
}
int32_t dolbychanged(GUIObject* o, int32_t code) {
  if (code == GUI_EV_PRESS) opt.copies.dolby = SpinnerCurrent(o);
  return 0;
}
// Besides its copy, this spinner changes the live detail settings, so a details pop-up opened next
// already shows the forced values.
int32_t acceleratorchanged(GUIObject* o, int32_t code) {
  if (code != GUI_EV_PRESS) return 0;
  opt.copies.accelerator = SpinnerCurrent(o);
  const bool on = opt.copies.accelerator != 0;
  // The message does not refuse the choice: the copy stays on and the details are forced all the
  // same.
  if (on && gSettings.install_3d == 0) MenuDialog(STRGet(0, 1024), 0, 0, MENUDIALOG_ACCEPT, nullptr, nullptr);
  force3d(on);
  return 0;
}

void closeoptions() {
  opt.optionsopen = false;
  PTRPopLimits();
  // The pop is queued and not done here, because the caller is still inside a callback of one of
  // the dialog's own objects.
  AddProcessCallback(GUIPopDialog, 0);
}

int32_t optionsaccept(GUIObject*, int32_t code) {
  if (code != GUI_EV_PRESS || !opt.optionsopen) return 0;
  gSettings.music_volume = opt.copies.volume[0];
  // A volume of zero ends the stream. In the OFF state none was started, so there is nothing to
  // stop.
  if (gSettings.music_volume == 0 && opt.musicstate != OPT_MUSIC_OFF) {
    AUDStreamStop();
    AUDStreamShutdown();
  }
  for (int32_t i = 1; i < kSliders; ++i) *volumesetting(i) = opt.copies.volume[static_cast<size_t>(i)];
  gSettings.accelerator_3d = opt.copies.accelerator;
  gSettings.dolby = opt.copies.dolby;
  gSettings.audio_quality = opt.copies.quality;
  // Only bit 23 is replaced; the other rules in the word stay as they are.
  uint32_t* rules = editedrules();
  *rules = (*rules & ~kRulesBit23) | (opt.copies.bit23 != 0 ? kRulesBit23 : 0u);
  CFGSave(gSettings);
  FEWriteExhibSettings();
  closeoptions();
  // Comes after accelerator_3d has its new value, which is what OPTRelease passes on.
  OPTRelease();
  return 0;
}

// The working copies need no reset, because the next opening with argument 0 takes new ones.
int32_t optionscancel(GUIObject*, int32_t code) {
  if (code != GUI_EV_PRESS || !opt.optionsopen) return 0;
  if (opt.musicstate == OPT_MUSIC_STARTED) {
    AUDStreamStop();
    AUDStreamShutdown();
  }
  force3d(false);
  closeoptions();
  // The sliders never write gSettings.music_volume, so it still holds the level from before the
  // edit.
  AUDStreamSetVolume(gSettings.music_volume, kMusicFadeTicks);
  OPTRelease();
  return 0;
}

// Leaves the options without storing or undoing anything; the edit goes on when the details pop-up
// closes. DETOpen refuses to open while optionsopen is set, so closeoptions has to clear it.
int32_t detailspressed(GUIObject*, int32_t code) {
  if (code != GUI_EV_PRESS || !opt.optionsopen) return 0;
  closeoptions();
  AddProcessCallback(DETOpen, 0);
  OPTRelease();
  return 0;
}

int32_t detailchanged(GUIObject* o, int32_t code) {
  if (code != GUI_EV_PRESS || opt.objects == nullptr || !opt.detailsopen) return 0;
  const std::ptrdiff_t i = o - &opt.objects[5];
  if (i < 0 || i >= kDetails) return 0;
  const int32_t choice = SpinnerCurrent(o);
  // The other spinners store their choice as it is, but a window size is converted: choice 2
  // becomes 8.
  opt.detailedit[static_cast<size_t>(i)] = i == kWindowSize ? OPTWindowSize(choice) : choice;
  return 0;
}

// Both ways out end here and go back to the options with argument 1, which keeps the unfinished
// option copies. That opening also takes a new snapshot of the details, so cancelling the options
// later keeps what was stored here.
void closedetails(bool store) {
  if (store) {
    for (int32_t i = 0; i < kDetails; ++i) *detailsetting(i) = opt.detailedit[static_cast<size_t>(i)];
    CFGSave(gSettings);
  }
  opt.detailsopen = false;
  PTRPopLimits();
  AddProcessCallback(GUIPopDialog, 0);
  AddProcessCallback(OPTOpen, 1);
}

int32_t detailsaccept(GUIObject*, int32_t code) {
  if (code == GUI_EV_PRESS && opt.detailsopen) closedetails(true);
  return 0;
}
int32_t detailscancel(GUIObject*, int32_t code) {
  if (code == GUI_EV_PRESS && opt.detailsopen) closedetails(false);
  return 0;
}

// Once this has run, the callbacks and OPTCurrentView find null and leave the old array alone.
void closed(void*, int32_t) { opt.objects = nullptr; }

// Pushes the built array as a dialog level with the accept button focused;
// frees it when that fails.
bool push(GUIObject* o, int32_t count, GUIObject* focus) {
  // The limits come from the selected layout, so the callers release it only after this call. A
  // failed push takes them off again; otherwise the close functions do.
  PTRPushLimits(LAYItemX(1), LAYItemY(1), LAYItemW(1), LAYItemH(1));
  if (GUIPushDialog(o, count, focus, nullptr, closed) != 0) {
    PTRPopLimits();
    GUIFreeObjects(o, count);
    return false;
  }
  opt.objects = o;
  return true;
}

int32_t label(GUIObject* labels, int32_t text, int32_t x, int32_t y, uint32_t colour) {
  const int32_t before = labels->itemcount;
  const int32_t failed = TextConnect(labels, STRGet(0, text), x, y);
  // The count shows whether an item was really added; without that test a failed label could
  // recolour the one before it.
  if (failed == 0 && labels->items != nullptr && labels->itemcount > before)
    labels->items[labels->itemcount - 1].colour = colour;
  return failed;
}

}  // namespace

// 100 / 4 = 25 is the last of 26 positions; on the organ's 24 the same 100 is held at 23. Negative
// values give 0.
int32_t OPTSliderPosition(int32_t value, int32_t positions) { return std::clamp(value / 4, 0, positions - 1); }
// Sizes 4, 6, 8 and 10 give choices 0 to 3. An odd size rounds down, so 7 gives 1, and sizes
// outside the range take the nearest end. OPTWindowSize is the inverse for the four exact sizes.
int32_t OPTWindowChoice(int32_t size) { return std::clamp((size - 4) / 2, 0, 3); }
int32_t OPTWindowSize(int32_t choice) { return 2 * choice + 4; }

// Runs as a process callback and removes itself first, so one request opens one pop-up. Argument 0
// starts a new edit from the stored settings; argument 1 comes back from the details and keeps the
// edit in progress.
int32_t OPTOpen(int32_t arg) {
  RemoveProcessCallback(OPTOpen, arg);
  if (opt.optionsopen || opt.detailsopen) return 0;
  LAYSelect("opt_scr.lay");
  loadstrings();
  if (arg == 0) {
    for (int32_t i = 0; i < kSliders; ++i) opt.copies.volume[static_cast<size_t>(i)] = *volumesetting(i);
    opt.copies.bit23 = (*editedrules() & kRulesBit23) != 0 ? 1 : 0;
    opt.copies.accelerator = gSettings.accelerator_3d != 0 ? 1 : 0;
    opt.copies.quality = gSettings.audio_quality;
    opt.copies.dolby = gSettings.dolby != 0 ? 1 : 0;
    // Set only for a new edit: after a visit to the details, a stream started earlier must still
    // be known as STARTED.
    opt.musicstate = gSettings.music_volume == 0 ? OPT_MUSIC_OFF : OPT_MUSIC_ON;
  }
  for (int32_t i = 0; i < kDetails; ++i) opt.details[static_cast<size_t>(i)] = *detailsetting(i);

  GUIObject* o = GUIAllocObjects("optpop", kOptionObjects);
  if (o == nullptr) {
    LAYRelease();
    return 0;
  }
  // Results are combined and tested once before the push, so one failure frees the whole array and
  // no partial pop-up appears.
  int32_t failed = DialogCreate(&o[0], LAYItemX(1), LAYItemY(1), LAYItemW(1), LAYItemH(1));
  failed |= TextCreateMiddle(&o[1], STRGet(0, 81), LAYItemX(17), LAYItemY(17), 300, 30);
  if (o[1].items != nullptr) o[1].items[0].colour = kHighlight;
  failed |= ObjectsCreate(&o[2], 0, 0, 0);
  const int32_t lx = LAYItemX(19);
  for (int32_t i = 0; i < kSliders; ++i) failed |= label(&o[2], kSliderLabels[static_cast<size_t>(i)], lx, LAYItemY(18 + i), GUI_WHITE);
  failed |= label(&o[2], 79, lx, LAYItemY(25), GUI_WHITE);
  failed |= label(&o[2], 895, lx, LAYItemY(26) + 1, GUI_WHITE);
  failed |= label(&o[2], 943, lx, LAYItemY(27) + 3, GUI_WHITE);
  failed |= label(&o[2], 171, lx, LAYItemY(28) + 5, GUI_WHITE);
  failed |= AcceptButtonCreate(&o[3], LAYItemX(14), LAYItemY(14), optionsaccept);
  failed |= CancelButtonCreate(&o[4], LAYItemX(15), LAYItemY(15), optionscancel);
  failed |= ButtonCreate(&o[5], FEBTN_BUTTON, STRGet(0, 72), LAYItemX(16), LAYItemY(16), 1, detailspressed);
  for (int32_t i = 0; i < kSliders; ++i) {
    // The music row has no layout item, so it is placed one row spacing above item 3: with items 3
    // and 4 at 100 and 126 it lands at 74. Sliders 1 to 6 use items 3 to 8.
    const int32_t y = i == 0 ? LAYItemY(3) - (LAYItemY(4) - LAYItemY(3)) : LAYItemY(2 + i);
    const int32_t positions = i == 6 ? kOrganPositions : kPositions;
    GUIObject* s = &o[6 + i];
    failed |= SliderCreate(s, 0, 375, y, 100, positions, 1, sliderchanged);
    // Remembered as shown so that a first event without a move does not overwrite the volume.
    opt.shown[static_cast<size_t>(i)] = OPTSliderPosition(opt.copies.volume[static_cast<size_t>(i)], positions);
    SliderSetPos(s, opt.shown[static_cast<size_t>(i)]);
  }
  failed |= SpinnerCreate(&o[13], opt.onoff.data(), 2, 375, LAYItemY(9) + 5, 1, bit23changed);
  SpinnerSetIndex(&o[13], opt.copies.bit23);
  failed |= SpinnerCreate(&o[14], opt.onoff.data(), 2, 375, LAYItemY(10) + 10, 1, acceleratorchanged);
  SpinnerSetIndex(&o[14], opt.copies.accelerator);
  failed |= SpinnerCreate(&o[15], opt.quality.data(), 3, 375, LAYItemY(11) + 15, 1, qualitychanged);
  SpinnerSetIndex(&o[15], opt.copies.quality);
  failed |= SpinnerCreate(&o[16], opt.onoff.data(), 2, 375, LAYItemY(12) + 20, 1, dolbychanged);
  SpinnerSetIndex(&o[16], opt.copies.dolby);
  if (failed != 0) {
    GUIFreeObjects(o, kOptionObjects);
    LAYRelease();
    return 0;
  }
  // The flag follows a successful push only; a failed one has already freed the array.
  if (push(o, kOptionObjects, &o[3])) opt.optionsopen = true;
  LAYRelease();
  return 0;
}

int32_t DETOpen(int32_t arg) {
  RemoveProcessCallback(DETOpen, arg);
  if (opt.optionsopen || opt.detailsopen) return 0;
  LAYSelect("opt_scr.lay");
  loadstrings();
  GUIObject* o = GUIAllocObjects("detpop", kDetailObjects);
  if (o == nullptr) {
    LAYRelease();
    return 0;
  }
  // Taken from the working copy and not from gSettings, because the accelerator choice may not
  // have been accepted yet.
  const bool forced = opt.copies.accelerator != 0;
  int32_t failed = DialogCreate(&o[0], LAYItemX(1), LAYItemY(1), LAYItemW(1), LAYItemH(1));
  failed |= TextCreateMiddle(&o[1], STRGet(0, 72), LAYItemX(17), LAYItemY(17), 300, 30);
  if (o[1].items != nullptr) o[1].items[0].colour = kHighlight;
  failed |= ObjectsCreate(&o[2], 0, 0, 0);
  const int32_t lx = LAYItemX(19), ly = LAYItemY(1) + 36;
  // Grey marks the rows whose spinners are locked further down; player detail and reflections stay
  // white.
  const uint32_t dim = forced ? kGrey : GUI_WHITE;
  for (int32_t i = 0; i < 7; ++i) failed |= label(&o[2], 98 + i, lx, ly + 26 * i, dim);
  failed |= label(&o[2], 939, lx, ly + 182, GUI_WHITE);
  failed |= label(&o[2], 1008, lx, ly + 208, GUI_WHITE);
  failed |= label(&o[2], 991, lx, ly + 234, dim);
  failed |= label(&o[2], 992, lx, ly + 260, dim);
  failed |= AcceptButtonCreate(&o[3], LAYItemX(14), LAYItemY(14), detailsaccept);
  failed |= CancelButtonCreate(&o[4], LAYItemX(15), LAYItemY(15), detailscancel);
  for (int32_t i = 0; i < kDetails; ++i) {
    const int32_t value = *detailsetting(i);
    // The raw value is kept until its spinner moves: a window size of 7 shows as choice 1, yet
    // accepting without a change stores 7 again.
    opt.detailedit[static_cast<size_t>(i)] = value;
    const char** choices = opt.onoff.data();
    int32_t count = 2, shown = value != 0 ? 1 : 0;
    if (i == kPlayerDetail) {
      choices = opt.playerdetail.data();
      shown = std::clamp(value, 0, 1);
    } else if (i == kWindowSize) {
      choices = opt.windowsize.data();
      count = 4;
      shown = OPTWindowChoice(value);
    } else if (i == kInterlacing) {
      choices = opt.interlacing.data();
      count = 3;
      shown = std::clamp(value, 0, 2);
    }
    GUIObject* s = &o[5 + i];
    failed |= SpinnerCreate(s, choices, count, LAYItemX(2), LAYItemY(2) + kDetailOffsets[static_cast<size_t>(i)], 1,
                            detailchanged);
    SpinnerSetIndex(s, shown);
    // A forced spinner still shows its value but can no longer be selected.
    if (forced && i != kPlayerDetail && i != kReflections)
      s->flags = static_cast<uint8_t>(s->flags & ~GUI_SELECTABLE);
  }
  if (failed != 0) {
    GUIFreeObjects(o, kDetailObjects);
    LAYRelease();
    return 0;
  }
  if (push(o, kDetailObjects, &o[3])) opt.detailsopen = true;
  LAYRelease();
  return 0;
}

void OPTRelease() {
  // The spinner strings point into the front-end string table, which
  // outlives the pop-up: only the scene word is left to pass on.
  RMSetSceneWord(gSettings.accelerator_3d);
}

// Place 5 is the details button in one array and the first detail spinner in the other, so the
// open flag decides how objects is read.
OPTView OPTCurrentView() {
  OPTView v;
  v.options = opt.optionsopen;
  v.details = opt.detailsopen;
  v.musicstate = opt.musicstate;
  if (opt.objects != nullptr && opt.optionsopen) {
    for (int32_t i = 0; i < kSliders; ++i) v.sliders[i] = &opt.objects[6 + i];
    for (int32_t i = 0; i < 4; ++i) v.spinners[i] = &opt.objects[13 + i];
    v.accept = &opt.objects[3];
    v.cancel = &opt.objects[4];
    v.detailsbutton = &opt.objects[5];
  }
  if (opt.objects != nullptr && opt.detailsopen) {
    for (int32_t i = 0; i < kDetails; ++i) v.detailspinners[i] = &opt.objects[5 + i];
    v.accept = &opt.objects[3];
    v.cancel = &opt.objects[4];
  }
  return v;
}

// Resets the bookkeeping only; a dialog still on screen is not popped and no setting changes.
void OPTResetState() { opt = OptionsState{}; }
