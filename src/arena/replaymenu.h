// The replay menu's parts that tests and the game reach besides the calls
// of arena/replay.h (RPMOpen, RPMIsOpen, RPMRefreshView, RPCameraKey):
// the strip's buttons, the camera mode and target with their labels, the
// free camera, the clock box and the highlight name entry.
//
// Main thread only: the menu runs as in-game processes (gui/ugi.h).
#pragma once

#include <cstdint>
#include <string>

struct GUIObject;

// Buttons of the strip, in the order of its object block.
enum RPMButtonId : int32_t {
  RPM_CAMERA = 0,
  RPM_TARGET = 1,
  RPM_EXIT = 2,
  RPM_SAVE = 3,
  RPM_RW1 = 4,  // to start; then REW, PBK, PFW, SLO, PLA, FFW, FF1
  RPM_TAR = 12,
  RPM_ZUM = 13,
  RPM_ORB = 14,
  RPM_BUTTONS = 15,
};

// Free-camera controls.
inline constexpr int32_t RPM_AIM = 0, RPM_ZOOM = 1, RPM_ORBIT = 2;

// The free camera: the engaged control (-1 none), the held directions (bit
// n for code 4 + n), and per axis (0 sideways, 1 forward or up) velocity,
// acceleration and bounds. All zero while nothing is engaged.
struct RPMFreeCam {
  int32_t engaged = -1;
  uint8_t held = 0;
  bool running = false;  // camera 0 is in the interactive mode, its record backed up
  int32_t velocity[2] = {};
  int32_t acceleration[2] = {};
  int32_t lower[2] = {};
  int32_t upper[2] = {};
};
const RPMFreeCam& RPMFreeCamState();
// Press (engage) and release of the TAR, ZUM or ORB control.
void RPMFreeCamEngage(int32_t control);
void RPMFreeCamRelease(int32_t control);
// A GUI direction code 0-11 while a control may be engaged: 1 when the free
// camera took it, 0 when it is left to the GUI (codes 0-3 with nothing
// engaged move the focus).
int32_t RPMFreeCamDirection(int32_t code);
// One step of the free-camera process: velocities advance and camera 0
// moves by them.
void RPMFreeCamStep();
// Blends and cuts camera 0 back to the record kept when the free camera
// started; nothing when it does not run.
void RPMFreeCamStop();

// The menu's camera mode (2-9) and its label; the target id and its label.
int32_t RPMCameraMode();
const char* RPMCameraLabel();
int32_t RPMTarget();
const char* RPMTargetLabel();
// The next target of the cycle of 16 that is on the ice; camera 0 is
// pointed at it and the label follows.
void RPMNextTarget();
// Whether match object 0-11 is on the ice: its objective is not a bench or
// penalty-box one, its off-ice flag is clear and |x| <= 2520.
bool RPMPlayerOnIce(int32_t object);

// The strip's button (null while closed or for an index outside the strip).
GUIObject* RPMButton(int32_t id);

// ---- clock box ----
// Redraws the box when the period's minutes or seconds changed or when
// forced; 1 when it was drawn.
int32_t RPMDrawClock(int32_t force);
// The text last drawn in the box.
const char* RPMClockText();

// ---- highlight name entry ----
// One key of the entry: backspace (8), left arrow (0x4B00) and delete
// (0x5300) take off the last character; a character from 32 to 255 other
// than '%' and '\' is added while the name is shorter than maximum. 1 when
// the name changed.
int32_t RPMNameKey(std::string* name, int32_t key, int32_t maximum);
void RPMOpenNameEntry();
bool RPMNameEntryOpen();
const std::string& RPMEnteredName();
// The entry's process: takes the keys of the control key ring.
int RPMNameEntry(intptr_t argument);
// Saves the recording as a highlight named name under the first free
// number; the number, or -1 with the menu's message set when none is free
// or the write failed.
int32_t RPMSaveHighlightAs(const char* name);
// The last message shown to the user ("" for none) and its text number
// (0 for none).
const char* RPMMessage();
int32_t RPMMessageId();

// ---- processes ----
int RPMClose(intptr_t argument);
int RPMClockProcess(intptr_t argument);
int RPMFreeCamProcess(intptr_t argument);
