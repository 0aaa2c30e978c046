// The match's hot keys: the camera keys bound for every match
// (KEYBindGameKeys, called by the match set-up right after CTRLInit), the
// developer key set behind the developer switch (match/devkeys.h), and the
// services the hidden words use: the screen capture, a side's first skater
// on the ice and the puck placed at one end. KEYCameraKey is declared with the match's
// services (match/matchparts.h).
#pragma once

#include <cstdint>
#include <string>

struct GameObject;

// A side's first skater on the ice (position code above 0) who is not
// leaving it, scanning its objects in index order (0-5 home, 6-11 away);
// null when none qualifies.
GameObject* KEYFirstSkater(int away);
// A loose puck at one end (end above 0: the +z end, else the -z end),
// sliding toward that end's goal; every player waits 10 ticks.
void KEYPlacePuck(int32_t end);
// Writes the screen as the next "ZEBnnn.TGA" of the user directory whose
// file does not exist yet (a new run never overwrites an earlier capture).
// The name written, empty when the directory cannot be named or the screen
// not written.
std::string KEYScreenCapture();
// The capture number the next capture tries first.
int32_t KEYCaptureCounter();
void KEYResetCaptureCounter();

// Binds Ctrl+F1..Ctrl+F8 to KEYCameraKey and Tab to KEYReverseCamera, not
// replaceable (a key that already has a fixed handler keeps it); with the
// developer switch on, the developer set as well.
void KEYBindGameKeys();
// Tab: camera slot 0 mirrored end for end, and the "Reverse Cam" setting
// toggled between 0 and 1.
void KEYReverseCamera(int32_t key);
// 1 while a highlight file plays or a saved game is re-run to its saved
// point; set by the match and replay code.
int32_t KEYFilePlayback();
void KEYSetFilePlayback(int32_t on);

// The developer switch (0: off, as the game ships). Tests turn it on to
// bind the developer keys.
int32_t KEYDeveloperSwitch();
void KEYSetDeveloperSwitch(int32_t on);

// Key codes of the hot keys.
inline constexpr int32_t kKeyTab = 9;
inline constexpr int32_t kKeyCtrlF1 = 0x5E00;
inline constexpr int32_t kKeyCtrlF11 = 0x8B00;
inline constexpr int32_t kKeyShiftF1 = 0x5400;
inline constexpr int32_t kKeyF12 = 0x8800;
inline constexpr int32_t kKeyShiftF11 = 0x8900;
inline constexpr int32_t kKeyShiftF12 = 0x8A00;
constexpr int32_t KeyCtrlF(int n) { return kKeyCtrlF1 + ((n - 1) << 8); }   // 1..10
constexpr int32_t KeyShiftF(int n) { return kKeyShiftF1 + ((n - 1) << 8); } // 1..10
