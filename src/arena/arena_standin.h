// Stand-in for the presentation services the match engine calls: the glove
// states of a player model, the puck flare, the presentation's copy of the
// puck's last touch, and the replay playback flag.
//
// The real arena presentation and replay player replace this file in place.
// Until then calls are recorded (arenacalls()) so that match code and its
// tests can see them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A player model of the 3-D scene (owned by the scene; opaque to the match).
struct PlayerModel;

// Glove state of a hand (0 left, 1 right) of a model.
void PMSetGloveState(PlayerModel* model, int hand, int state);

// Draw, or stop drawing, the puck flare.
void ARENAFlareOn();
void ARENAFlareOff();

// The presentation's copy of the puck's last-touch value (-1 none).
extern int32_t arenalasttouch;

// True while a replay re-runs game ticks: statistics, the event log,
// commentary, crowd and announcer calls do nothing then.
bool RPInPlayback();
void RPSetPlayback(bool on);

// Recorded calls, oldest first, e.g. "PMSetGloveState 0x... 1 2".
std::vector<std::string>& arenacalls();
