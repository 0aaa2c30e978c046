// Stand-ins for the objective handlers of the players (ai/objectives.h)
// until their modules land: they do nothing.
#include "ai/objectives.h"

#include "ai/aiservices.h"
#include "ai/anim.h"
#include "ai/teamai.h"
#include "match/gameflow.h"
#include "match/linecoach.h"
#include "match/linerules.h"
#include "match/matchparts.h"
#include "match/objects.h"
#include "match/playgame.h"
#include "match/random.h"
#include "match/referee.h"
#include "match/rules.h"
#include "match/setup.h"


void AIObjStandIn(GameObject*) {}
// Objectives whose modules are not built yet: nothing.
void AIObjPuckC(GameObject*) {}
void AIObjNearest(GameObject*) {}
void AIObjShoot(GameObject*) {}
void AIObjPenalty(GameObject*) {}
void AIObjDoPen(GameObject*) {}
void AIObjEPen(GameObject*) {}
void AIObjEBen(GameObject*) {}
void AIObjBench(GameObject*) {}
void AIObjGameMiscon(GameObject*) {}
void AIObjBreakaway(GameObject*) {}
void AIObjFight(GameObject*) {}
void AIObjFightWatch(GameObject*) {}
