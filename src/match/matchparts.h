// The match services the frame loop, the game tick and the match set-up
// call that are not built yet: controller binding, the rules, penalties,
// lines and energy, physics and collisions, the game flow, the commentary
// cues, the statistics recorder and the AI.
//
// This table is where those services plug in: each module sets its entries
// when it lands (and tests set entries to watch calls). Until then every
// entry holds a stand-in that records its call in the call trace and does the
// least the callers rely on:
//  - the whistle stops play and records the stoppage type;
//  - the period start puts the objects in their starting places and starts
//    the period clock;
//  - the game flow drops the puck whenever play is stopped, runs the next
//    period after a period-end whistle and, after the game-end whistle,
//    starts the period-end screen, which ends the match;
//  - pushing an objective pushes it onto the object's objective stack;
//  - making the puck loose clears its carrier.
// Everything else only records the call.
#pragma once

#include <cstdint>

struct GameObject;

struct MatchParts {
  // Controller binding and decoding.
  void (*assigncontrollers)();                              // CMAPAssignControllers
  void (*readcontroller)(int slot);                         // CMAPReadController
  void (*playerinput)(GameObject* object, int slot);        // CTRLPlayerInput
  void (*setslot)(GameObject* object, int slot);            // PCTLSetSlot

  // Rules, penalties, lines and energy.
  void (*penaltytick)();                                    // RULPenaltyTick
  void (*whistle)(GameObject* player, int type, int severity);  // RULWhistle
  void (*goaliepulltick)();                                 // LINEGoaliePullTick
  void (*benchrecover)();                                   // LINEBenchRecover
  void (*energydrain)(GameObject* player);                  // LINEEnergyDrain
  void (*togglegoalie)(int side);                           // LINEToggleGoalie
  int (*requestchange)(int side, int unit);                 // LINERequestChange

  // Team AI, positioning and crease tests.
  void (*teamthink)();                                      // AITeamThink
  void (*deflectionplaytick)();                             // AIDeflectionPlayTick
  void (*teamplayreact)(GameObject* player);                // AITeamPlayReact
  void (*puckgoalmouthtest)(GameObject* puck);              // AIPuckGoalMouthTest
  int (*creasetest)(GameObject* player, int end);           // AICreaseTest
  void (*updatecreaseflag)(GameObject* player);             // AIUpdateCreaseFlag
  void (*updatezonebits)(GameObject* player);               // AIUpdateZoneBits
  void (*objective)(GameObject* object, int code);          // the objective table's handler
  void (*pushobjective)(GameObject* object, int code);      // AIPushObjective

  // Collisions, proximity and the puck.
  void (*depthsort)();                                      // COLDepthSort
  void (*boardproximity)(GameObject* object);               // COLBoardProximity
  void (*netproximity)(GameObject* object);                 // COLNetProximity
  void (*cornerzone)(GameObject* object);                   // COLCornerZone
  void (*netslide)(GameObject* net);                        // COLNetSlide
  void (*attachtostick)();                                  // PKAttachToStick
  void (*puckcontacts)(GameObject* puck);                   // AIPuckContacts
  void (*puckupdate)();                                     // PKUpdate
  void (*puckloose)();                                      // the puck is made loose

  // Match set-up on the ice.
  void (*startperiod)();                                    // LUStartPeriod
  void (*shootoutpositions)();                              // LUShootoutPositions
  void (*assignroster)(GameObject* object, int slot);       // LUAssignRosterPlayer

  // Commentary cues.
  void (*zonecue)();                                        // EVZoneCue
  void (*periodendcue)(int period);                         // EVPeriodEnd
  void (*intermissioncue)();                                // EVIntermission
  void (*gameendcue)();                                     // EVGameEnd

  // Game flow.
  void (*gfinitgame)(int loadrequest);                      // GFInitGame
  void (*gfstartpresentation)(int resumed);                 // GFStartPresentation
  int (*gfupdate)();                                        // GFUpdate
  void (*gffreematch)();                                    // GFFreeMatch
  int (*gfisplaylive)();                                    // GFIsPlayLive

  // The camera key operation of the hot keys; the statistics recorder's
  // end of game.
  void (*camerakey)(int32_t key);                           // KEYCameraKey
  void (*srecendofgame)();                                  // SRECEndOfGame
};

// The table in use and the stand-ins it starts with.
extern MatchParts matchparts;
extern const MatchParts matchpartsstandins;

// The four decoded input words of the controller being read for the object
// being updated (reset to 0 for an object without a controller).
struct DecodedInput {
  int32_t input;
  int32_t pressed;
  int32_t changed;
  int32_t held;
};
extern DecodedInput cmapinput;

// The commentary's announcement hold countdown in timer ticks (negative:
// none).
extern int32_t evannouncehold;

// The stoppage kind recorded by the stand-in whistle (0 none).
int32_t StandinStoppage();
void StandinResetFlow();
