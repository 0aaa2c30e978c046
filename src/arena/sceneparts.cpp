// The reset of the arena modules the scene and the frame drawing call
// (sceneparts.h).
#include "arena/aicons.h"
#include "arena/arena.h"
#include "arena/arenaparts.h"
#include "arena/icemachine.h"
#include "arena/particles.h"
#include "arena/scoreboard.h"
#include "arena/sceneparts.h"

void SCNPartsResetState() {
  ARENAModelsResetState();
  ARENAPuckResetState();
  SBResetState();
  AICResetState();
  PARTResetState();
  ICEMResetState();
}
