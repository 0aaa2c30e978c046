// The presentation services the match's game flow and set-up call: the
// overlay manager, the extra viewport, the scoreboard, arena lights and
// crowd flashes, ice shade, the ice-resurfacing machine, nets, fades, the
// player models' looks, the replay viewing.
//
// This header is permanent; until the presentation is built most bodies are
// stand-ins (present_standin.cpp; the player models' calls and sitters are
// real, in pmmodels.cpp) that record each call for tests
// (presentcalls()) and keep the little state the flow reads back (the
// summary page count, the replay viewing's time left).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PlayerModel;

// Whether play runs and the flow state, published for the presentation.
void PRSetPlayRunning(int running);
void PRSetFlowState(int state);

// Overlays (the heads-up display, arena/hud.h): set up and freed per match,
// run every flow step, requests by code.
void OVInit();
void OVFree();
void OVUpdate();
void OVRequest(int code);
// The fight meter of a fighter (object 0-11) drops after a punch.
void OVFightMeterHit(int fighter);
int OVSummaryPageCount();
void OVShowSummaryPage(int page);

// The cameras are arena/cameras.h (the slots, modes, transitions, orbits
// and the cut runner).

// An extra viewport (x, y, width, height): its slot 1-3, or 0 when none
// could be opened; closing one slot, closing them all (arena/scene.h).
int32_t RMOpenViewport(int32_t x, int32_t y, int32_t width, int32_t height);
void RMCloseViewport(int32_t slot);
void RMCloseAllViewports();

// The scoreboard: the score and time record; its animation.
void SBSetInfo(const uint8_t* record16);
void SBAnimation(int animation, int interval);
void SBDraw();

// Arena: ice shade (16.16 period fraction), the opening hook, the
// resurfacing machine, the nets shown or hidden, a flag shown, engine
// detail switches, fireworks. The lights and the crowd's flash rate are
// arena/arenaparts.h.
void ARENASetIceShade(int32_t fraction);
void ARENAOpeningHook();
void ARENAResurfacerStart();
void ARENAResurfacerFree();
void ARENANetsVisible(int visible);
void ARENAShowFlag(int flag);
void ARENADetailSwitch(int number, int on);
void ARENAFireworks();
// Starts the fireworks process (a burst every 20 to 99 ticks until the
// particles are freed).
void ARENAFireworksStart();
// Fades: every palette range to black (1) or back (0) over ticks.
void ARENAFade(int toblack, int ticks);

// Replay viewing of the goal replay: enter and leave playback, seek back
// from the ring's end, the speed, the time left (animation units; 0 when
// nothing was recorded).
void RPVEnter();
void RPVLeave();
void RPVSeekFromEnd(int32_t units);
void RPVHalfSpeed();
int32_t RPVTimeLeft();

// Player models: eyes closed, and the look of a roster player.
inline constexpr int kModelSkater = 0;
inline constexpr int kModelGoalie = 1;
struct PMPlayerLook {
  int kind = kModelSkater;
  int altbody = 0;
  int number = 0;
  int face = 0;
  int hand = 0;
  int mask = 0;
  float scale = 1.0f;
  char name[16] = {};
};
void PMSetEyesClosed(PlayerModel* model, int closed);
// Face of a player model: expression 0 to 3 and the face detail on or off.
void PMSetFaceExpression(PlayerModel* model, int expression);
void PMSetFaceDetail(PlayerModel* model, int on);
// The model's stick in his hands (drawn, shadowed, steering the stop
// animation and the stick's net contact) or out of them (gloves dropped
// for a fight, the trophy ceremony's followers); two models linked as a
// pair (a fight's clinch) and every link of a model cleared.
void PMSetStanceFlag(PlayerModel* model);
void PMClearStanceFlag(PlayerModel* model);
void PMLinkPair(PlayerModel* model, PlayerModel* partner);
void PMUnlinkAll(PlayerModel* model);
// Sitter models: a seated figure of a side's colours shown in the penalty
// box where no player object sits (arena/pmodel.h keeps them). PMAddBogie
// returns the sitter slot, 0-5, or -1 when all six are in use or the side
// is not 0 or 1; PMRemoveBogie ignores handles that are not a used slot.
int PMAddBogie(int side, float x, float z);
void PMRemoveBogie(int handle);
// A roster player's look on his model (0-11; others are left alone): the
// body of his kind and hand (alternate body), name and number; a skater
// his face picture and the hand bit, a goalie his side's mask when `mask`
// is above 0 (no face); the body scale (1.0 when out of range).
void PMSetPlayerLook(PlayerModel* model, const PMPlayerLook& look);

// Tests only: the recorded calls; the replay viewing's time left to report
// (a seek then sets it to the seek's length; 0 means nothing recorded).
std::vector<std::string>& presentcalls();
void PRSetReplayTimeLeft(int32_t units);
// Back to the state before any match (the match-wide reset calls it).
void PRResetState();
