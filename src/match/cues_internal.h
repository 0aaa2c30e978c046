// Helpers the cue files share (match/cues.cpp, match/cues_stoppages.cpp).
#pragma once

#include <cstdint>
#include <initializer_list>

#include "sound/commentary.h"

struct GameObject;

namespace cues {
// The cues' run-time generator's state (reset with the cue state).
extern uint32_t runstate;
bool stopped();
bool pending();
bool playback();
int32_t now();
int side(const GameObject* o);
int attack(const GameObject* o);
const db::DressedPlayer* rec(const GameObject* o);
int32_t name(const GameObject* o);
int32_t intensity();
int32_t kind();
GameObject& puck();
GameObject* player(int index);
GameObject* lastcarrier();
// The side s has the power play.
bool powerplay(int s);
// Commentary code n with its arguments.
void post(int n, std::initializer_list<PBPArg> args);
// An announcer sentence of a kind with its values in order.
void announce(int32_t kind, std::initializer_list<int32_t> values);
}  // namespace cues
