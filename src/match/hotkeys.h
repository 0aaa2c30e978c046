// The match's hot-key services that the hidden words and the key handlers
// use: the screen capture, a side's first skater on the ice and the puck
// placed at one end.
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
