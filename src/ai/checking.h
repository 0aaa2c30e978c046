// The body-check search and shot blocking: every tick a defending skater
// looks for an opponent to hit or poke at; when he finds nobody to act on
// he rolls the chance to block a slap shot. The hit, the pokes and the
// block reaction are the contact, controller and reaction code's; this
// decides when they start.
//
// At most one block (or human stick check) starts per tick across both
// teams: the team AI's block flag, cleared by AITeamThink every tick.
#pragma once

#include <cstdint>

struct GameObject;

void AILookForCheck(GameObject* object);
// The steering record's watch flag and watched object.
void AIWatchObject(GameObject* object, const GameObject* other);
void AIShotBlockRoll(GameObject* object);
void AITryShotBlock(GameObject* object);
// 1 when a block may be tried; the puck's velocity is then the one that
// carries it to the centre of his goal line at 175 a tick.
int AIShotBlockChance(GameObject* object);
int AIInCarrierPath(const GameObject* object);
// The reluctance range b of a computer player (before the special cases);
// sets *slot when he stands in his slot area.
int32_t AICheckReluctance(const GameObject* object, bool* slot);
