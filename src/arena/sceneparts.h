// The arena modules the scene manager and the frame drawing call: arena
// models and passes (ARENA*), rink shadows (RINK*), player models (PM*),
// scoreboard (SB*), particles (PART*), indicator icons (AIC*) and the
// cameras (CAM*).
//
// This header is permanent. Calls the tests follow are put on the call
// trace (match/calltrace.h) when it is on. The player models (arena/pmodel.h;
// pmmodels.cpp the table, set-up and sitters, pmscene.cpp the scene
// callbacks, pmbody.cpp the bodies) are posed bodies in their uniform's
// colours, or a flat square when no body could be loaded; their state,
// detail distances, rings and name plate are real, as is the
// render-to-sprite cache (arena/rsprite.h). The cameras are
// real (cameras.h) and trace their slot calls too; a view may be pinned to a
// named shot (camera_shots.h).
#pragma once

#include <cstdint>

struct PlayerModel;

inline constexpr int32_t kPlayerModels = 13;  // twelve players and the referee

// ---- arena models and passes ----------------------------------------------------
// Loads the arena (number 0-28, a second value); 1 when loaded.
int32_t ARENALoad(int32_t type, int32_t value);
void ARENAFree();
// The arena's clip bounds from the selected window.
void ARENATakeClipBounds();
// The arena's colours once every palette range is known.
void ARENAFinishColours();
// The puck's tracking point: its position and the offset of the point the
// cameras follow.
void ARENASetPuckTrack(const float* position, const float* offset);
// The puck position the arena keeps (three floats; the scene's "puck"
// object points at it).
const float* ARENAPuckPosition();
int32_t ARENAPuckDepth(void* user);
void ARENAPuckDraw(void* user);
// Per frame, before the views.
void ARENAFrameUpdate(int32_t now);
// Per view, in this order.
void ARENAProjectModels();
void ARENADrawBackground();
void ARENASetRemap();
void ARENADrawPuckShadow();
void ARENADrawCrowd();
void ARENADrawFarSide();
void ARENADrawNearSide();

// ---- rink --------------------------------------------------------------------------
// The shadow templates are turned by a view's camera: reset at every view.
void RINKResetShadows();

// ---- player models -------------------------------------------------------------
// Builds the 15 models (12 players, the referee, the home and away
// sitters) with the two uniforms and the referee's, installs models 0-12 in
// the match's playermodels and registers the sitter slots with the replay
// recorder; PMFree takes them out, clears them and frees the sitters.
void InitPlayers(int32_t count, int32_t uniform0, int32_t uniform1);
void PMFree();
void PMLoadMask(int32_t side, int32_t mask);
void PMSetFace(PlayerModel* model, int32_t face);
void PMResetMaterials();
// The model's position as the scene reads it (three floats).
const float* PMPosition(PlayerModel* model);
// Depth and draw callbacks of the "player" objects (user: the model).
int32_t PMTransform(void* model);
void PMDraw(void* model);
void PMSetLODDistances();
void PMDrawShadow(PlayerModel* model);
void PMDrawNamePlate();
void PMDrawOffscreenArrow(PlayerModel* model);

// ---- scoreboard, particles, icons ------------------------------------------------
void SBLoadFlag(int32_t shape);
// SBDraw: arena/present.h.
void PARTLoad();
void PARTFree();
void PARTUpdate(int32_t now);
void AICLoad();
void AICFree();

// ---- cameras (arena/cameras.h has the rest) ----------------------------------------
// Four camera slots, one per view: every record at rest in mode 0.
void CAMInit();
// The slot's next camera mode, prepared in its pending record (shown after
// a transition); the slot becomes the active one.
void CAMSelect(int32_t slot, int32_t mode);
// A point parameter of the active slot (15 position, 29 field of view; 12,
// the followed point, has no effect: targets go by id).
void CAMSetParam(int32_t id, const float* value);
// On the active slot: 0 ticks cut at once; kind 3 blends over the ticks,
// any other kind holds the view for the ticks and then cuts.
void CAMTransition(int32_t kind, int32_t ticks);
// Advances the slot by the timer ticks since the last drawn frame.
void CAMTick(int32_t slot, int32_t ticks);
// The slot's view record (its smoothing block); opaque to the frame drawing.
const void* CAMGetView(int32_t slot);
// The slot's position (three floats), pitch, heading, a fifth value (the
// roll) and the field of view (half-angle, radians).
void CAMGetViewParams(int32_t slot, float* position, float* pitch, float* heading, float* fifth, float* fov);
// The camera target indicator of the view being drawn.
void CAMIndicatorDraw();

// Back to the state before any match (the arena's reset calls them).
void SCNPartsResetState();
void CAMResetState();
// The index (0-12) of a scene player model, -1 for any other pointer.
int32_t PMModelIndex(const PlayerModel* model);
