// The contact test between the puck's path of a tick and a player's catch
// joints (ai/goaliesave.h).
#include <algorithm>
#include <cmath>

#include "ai/animtables.h"
#include "ai/goaliesave.h"
#include "ai/goalieservices.h"
#include "ai/goaliestate.h"
#include "ai/movementutil.h"
#include "match/objects.h"
#include "match/puckphysics.h"

using namespace movement;

namespace {

// Finds which joint, if any, the puck met during the tick, from each joint's distance to the
// straight path between the puck's start and present positions. GKChooseCatchPoint drives the
// test: a goalie's catching hand is tried first with a reach of its own, then the joints in the
// order of GKContactOrder, and the first within reach wins, not the nearest. On contact the puck
// is moved back to the contact point. The puck's start position must be set for the tick before
// the call.
constexpr int32_t kStickHeel = 2;
constexpr int32_t kStickTip = 3;

// The catch joint's rink position; joint 9 is the midpoint of the shoulders.
void jointpos(GameObject* p, int32_t joint, float out[3]) {
  if (joint == kCatchJointShoulders) {
    float l[3], r[3];
    PKPlayerPoint(p, ANPT_CATCH0 + 13, l);
    PKPlayerPoint(p, ANPT_CATCH0 + 14, r);
    for (int i = 0; i < 3; ++i) out[i] = 0.5f * (l[i] + r[i]);
    return;
  }
  PKPlayerPoint(p, ANPT_CATCH0 + joint, out);
}

// The joint's distance to the path P0-P; the contact point in *hit.
float pathdistance(const float joint[3], const float p0[3], const float seg[3], float s2, float hit[3]) {
  // The distance is worked out relative to P0, so the joint is shifted there and the foot point
  // shifted back. s2 is the path's squared length, the same for every joint and so computed once
  // by the caller.
  const float rel[3] = {joint[0] - p0[0], joint[1] - p0[1], joint[2] - p0[2]};
  float foot[3];
  const float d = GKSegmentDistance(rel, seg, s2, foot);
  for (int i = 0; i < 3; ++i) hit[i] = p0[i] + foot[i];
  return d;
}

// Only the position changes; the start point and velocity stay as they were.
void movepuck(const float at[3]) {
  GameObject& puck = gameobjects[kPuck];
  puck.x = at[0];
  puck.y = at[1];
  puck.z = at[2];
}

}  // namespace

// The result is an index into the ratings, not a rating.
int32_t GKJointRating(int32_t joint, bool mirrored) {
  if (joint == 0) return mirrored ? 12 : 7;
  if (joint == 1) return mirrored ? 7 : 12;
  if (joint == kStickHeel || joint == kStickTip) return 8;
  return 10;
}

// Integer division: a rating of 11 gives 5 + 52 = 57.
int32_t GKFirstReach(int32_t rating) { return rating / 2 + 52; }

int32_t GKJointReach(int32_t joint, int32_t skill, int32_t rating, bool hurry) {
  static constexpr int32_t kBase[] = {60, 68, 68, 76};
  // The double remainder keeps the index within 0 to 3 even for a negative skill (-1 gives 3).
  // Skill 1, joint 11, rating 10 and hurry make 68 - 7 - 8 + 10 + 40 = 103.
  int32_t reach = kBase[((skill % 4) + 4) % 4] - 7;
  if (joint == 11 || joint == 12) reach -= 8;
  reach += rating;
  if (hurry) reach += 40;
  return reach;
}

// Returns the number of entries written: 14 for a goalie, whose first joint has been tried
// already, 15 for a skater. For a rising puck the skater's row starts at joint 4 and wraps round:
// 4 to 14, then 0 to 3.
int32_t GKContactOrder(bool goalie, int32_t first, bool rising, int32_t order[15]) {
  int32_t n = 0;
  if (goalie) {
    for (int32_t j = 0; j < 15; ++j)
      if (j != first) order[n++] = j;
    return n;
  }
  for (int32_t k = 0; k < 15; ++k) order[n++] = rising ? (k + 4) % 15 : k;
  return n;
}

int32_t GKChooseCatchPoint(GameObject* player) {
  if (!hasrecords(player) || player->index >= 12) return -1;
  GameObject& puck = gameobjects[kPuck];
  // A coarse box around the player, taken at the puck's end position, saves testing the joints of
  // distant players.
  if (puck.y > 672.0f || std::abs(puck.x - player->x) > 480.0f || std::abs(puck.z - player->z) > 480.0f) return -1;
  const float p0[3] = {puck.startx, puck.starty, puck.startz};
  const float seg[3] = {puck.x - p0[0], puck.y - p0[1], puck.z - p0[2]};
  const float s2 = seg[0] * seg[0] + seg[1] * seg[1] + seg[2] * seg[2];
  const bool goalie = isgoalie(player);
  const bool mirrored = lefthanded(player);
  MotionRecord& m = motionof(player);
  float joint[3], hit[3];

  int32_t first = -1;
  if (goalie) {
    // Cleared first, so that the bit speaks for this test alone.
    m.flags2 = static_cast<uint8_t>(m.flags2 & ~kMotion2CleanCatch);
    first = mirrored ? 1 : 0;
    const int32_t rating = player->ratings[mirrored ? 12 : 7];
    const float reach = static_cast<float>(GKFirstReach(rating));
    jointpos(player, first, joint);
    const float d = pathdistance(joint, p0, seg, s2, hit);
    if (d >= 0.0f && d < reach) {
      // A closer pass also counts as a clean catch. With reach 57 and ratings[5] at 10, d = 51 is
      // clean (56 < 57), while d = 54 is only a contact (59).
      if (d + 15.0f - static_cast<float>(player->ratings[5]) < reach) m.flags2 |= kMotion2CleanCatch;
      movepuck(hit);
      return first;
    }
  }

  int32_t order[15];
  const int32_t n = GKContactOrder(goalie, first, puck.vy > 20.0f, order);
  const int32_t skill = RulesSkill(rulesoptions);
  const bool hurry = goalie && (GKControlByte(*player) & kGoalieHurry);
  for (int32_t k = 0; k < n; ++k) {
    const int32_t j = order[k];
    jointpos(player, j, joint);
    if (goalie && j == kStickTip) {
      // A goalie's stick reaches as far again beyond the tip.
      float heel[3];
      jointpos(player, kStickHeel, heel);
      for (int i = 0; i < 3; ++i) joint[i] += joint[i] - heel[i];
    }
    float reach = 68.0f;
    if (goalie) reach = static_cast<float>(GKJointReach(j, skill, player->ratings[GKJointRating(j, mirrored)], hurry));
    const float d = pathdistance(joint, p0, seg, s2, hit);
    if (!(d >= 0.0f && d < reach)) continue;
    movepuck(hit);
    if (!goalie) return j;
    // Here he takes the puck at once, and -1 is returned although there was contact, so the result
    // alone does not tell this from a miss.
    if (inlist(headid(player), {1549, 1560, 2060, 2066}) || hurry) {
      AIGoalieTakesPuck(player);
      return -1;
    }
    ANIMSTAT* head = headof(player);
    // The time factor is kept in both the animation and the motion record, so both are set back to
    // 1. A factor of 1 or less is left alone.
    if (head && head->descriptor && head->descriptor->motion == 20) {
      if (m.timefactor > 1.0f) {
        ANSetTimeFactor(head, 1.0f);
        m.timefactor = 1.0f;
      }
      m.speedoffset = 0.0f;
      m.flags4 |= kMotion4OffsetAdds;
    }
    return j;
  }
  return -1;
}
