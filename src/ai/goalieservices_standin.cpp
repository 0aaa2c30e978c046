// Stand-ins for the AI services the goalie calls (ai/goalieservices.h).
#include "ai/goalieservices.h"

#include "ai/animtables.h"
#include "cmn/maths.h"
#include "match/objects.h"
#include "match/puckphysics.h"

int32_t AIDeflectionPlayState() { return 0; }

void AIGoalieTakesPuck(GameObject* goalie) {
  if (!goalie || goalie->index >= 12) return;
  GameObject& puck = gameobjects[kPuck];
  puck.carrier = static_cast<int8_t>(goalie->index);
  puck.vx = puck.vy = puck.vz = 0.0f;
  puck.speed = 0.0f;
}

void AIGoalieReleasesPuck(GameObject* goalie, float speed, int32_t direction, int32_t) {
  GameObject& puck = gameobjects[kPuck];
  if (!goalie || puck.carrier != goalie->index) return;
  float at[3];
  PKPlayerPoint(goalie, ANPT_PUCK, at);
  puck.carrier = -1;
  puck.x = at[0];
  puck.y = at[1] < 0.0f ? 0.0f : at[1];
  puck.z = at[2];
  int32_t s, c;
  fixsincos(direction, s, c);
  puck.vx = speed * static_cast<float>(s) / 65536.0f;
  puck.vz = speed * static_cast<float>(c) / 65536.0f;
  puck.vy = 0.0f;
  puck.speed = speed;
  puck.direction = static_cast<int16_t>(direction);
}

bool AIPlayerDejected(const GameObject*) { return false; }
