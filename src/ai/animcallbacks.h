// The animation callback table: one animation-event handler per callback
// class (the descriptor's callback byte). PAPlayAnim stores the class's
// handler as the new state's callback; the animation player calls it on the
// frames the request asks for and once when the animation ends.
//
// Classes 0-5 are the locomotion callbacks (rootmotion.cpp), 6-18, 26, 32
// and 53 the skater actions' handlers (ai/actions.h), 19-25 and 33 the falls'
// (ai/falls.h), 34-46 and 51 the goalie's (goaliecallbacks.cpp), 47-50 the
// referee's hooks (match/referee.h), 27-31 the contact reactions'
// (match/reactions.h), 52 the fights' (ai/fights.h). A class outside these
// is a stand-in that hands the object back to locomotion when its animation
// ends (animcallbacks.cpp).
#pragma once

#include <array>
#include <cstdint>

#include "ai/anim.h"

inline constexpr int32_t kAnimCallbackClasses = 54;
extern const std::array<AnimCallback, kAnimCallbackClasses> AnimCallbackTable;

// The handler of a class; null for a class outside the table.
AnimCallback ANCallbackOfClass(int32_t callbackclass);
// The class whose handler is callback; -1 when none is.
int32_t ANClassOfCallback(AnimCallback callback);

// The locomotion callbacks of classes 0-5.
void PADefaultCallback(ANIMSTAT* state);
void PAStopCallback(ANIMSTAT* state);
void PABackwardCallback(ANIMSTAT* state);
void PAForwardCallback(ANIMSTAT* state);
void PASkateSoundCallback(ANIMSTAT* state);
void PASkidCallback(ANIMSTAT* state);
// The stand-in of the classes not built yet: ends the animation through
// PAResumeLocomotion once it has finished.
void ANCallbackStandin(ANIMSTAT* state);
