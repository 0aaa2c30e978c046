// Services of the AI and the animation player that the match's set-up,
// rules, referee and game flow call: face-off places, the players' stoppage
// and anthem places, the referee's signal and dodging, steering helpers,
// and the power play's time left.
//
// This header is permanent; until the AI modules land the bodies are
// stand-ins (aiservices_standin.cpp) that do the least the callers rely on
// and record their call for tests (aiservicecalls()).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GameObject;

// Puts the player's steering target on his face-off place (by his position
// and the face-off spot).
void AIFaceoffSpot(GameObject* player);
// 1 when every player on the ice has reached his steering target.
int AIPlayersSettled();
// Players to their stoppage places: skaters to the face-off, the changed
// ones to the bench.
void AISendToFaceoffOrBench();
// The sides' players to their line for the intermission.
void AIAnthemLineup();
// A player's place in the pre-game row by the bench.
void AIAnthemPlace(GameObject* player);
// The bench-side wait of a penalty shot, started at once.
void AIPenShotWaitStart(GameObject* player);
// The referee hops out of the puck's way; 1 when a hop started.
int32_t ACTDodgePuck(GameObject* referee);
// Heading at the puck carrier, then the look (ai/defence.cpp).
void AIFacePuckCarrier(GameObject* object);
// The puck drop: play live, the puck in play.
void AIFaceoffDrop();
// Seconds of the running power play left (0 none).
int AIPowerPlayTimeLeft();
// The players sent to the places of a changed line.
void AISendChangedPlayers(int side);
// The breakaway test: 1 (and the match state's breakaway flag set) when
// the puck carrier, outside the neutral zone, is beyond the opponents'
// rearmost skater; 0 when the puck is loose or play is not live, a
// stoppage is pending, in a shootout or during a penalty shot
// (ai/shooting.cpp).
int AIBreakawayTest();

// Tests only: the calls recorded by the stand-ins, oldest first.
std::vector<std::string>& aiservicecalls();
// Back to the state before any match (the match-wide reset calls it).
void AIServicesResetState();
