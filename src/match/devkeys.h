// The developer key set: hot keys that move the puck, stop the clock, blow
// whistles, drive the replay player, toggle test switches and open the
// developer pages. KEYBindGameKeys binds them only while the developer
// switch is on (match/hotkeys.h); the game ships with it off. The handlers
// run on the key poll (match/keypoll.h) on the main thread, between ticks.
//
// A key whose condition fails (no carrier, no skater on the side it names,
// no replay playing) does nothing at all: it neither moves the clock nor
// half-applies its change.
#pragma once

#include <cstdint>
#include <string>

// Binds the whole developer set, not replaceable (a key that already has a
// fixed handler keeps it).
void KEYBindDeveloperKeys();

// Key codes of the developer set beyond the plain characters.
inline constexpr int32_t kKeyAltF1 = 0x7800;
inline constexpr int32_t kKeyAltF12 = 0x8E00;
constexpr int32_t KeyAltF(int n) { return kKeyAltF1 + ((n - 1) << 8); }  // 1..10

// The shot animations the test-shot key "j" cycles through, and the index
// the next press starts (0..13).
inline constexpr int kTestShots = 14;
extern const int32_t keytestshots[kTestShots];
int32_t KEYTestShotIndex();

// The engine detail switches 0-9 as the detail keys (Alt+F1..Alt+F10) last
// set them: bit n for switch n. The keys toggle from this record, since the
// presentation keeps no readable copy.
int32_t KEYDetailSwitches();

// The toggles of the keys "z", "=", "B", "L" and "S", which nothing else
// reads: 1 while on (0 for any other key).
int32_t KEYDeveloperToggle(int32_t key);

// Where the keys "y" and "Y" save and resume the match: "save1.dat" in the
// user directory; empty when that directory cannot be named.
std::string KEYSaveGamePath();

// Back to the state before any match: test-shot index 0, the detail-switch
// record and the toggles cleared (the match-wide reset calls it).
void KEYResetDeveloperKeys();
