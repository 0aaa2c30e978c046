/*
 * Keeps a match's records in fixed global arrays and resets them, places them for play, links them
 * and copies them to and from a flat byte buffer. One index names the same object in gameobjects,
 * objsteering, objmotion and objectlinks: six players a side, then the referee, the puck and the
 * two nets. LUInitObjects drives the set-up, clearing the objects, filling them from the
 * templates, linking them and then starting their motion and animation. Saving and loading walk
 * one shared block list, which keeps both in the same order.
 */
#include "match/objects.h"

#include "ai/anim.h"
#include "arena/arena.h"
#include "match/matchparts.h"
#include "match/playercontrol.h"

#include <cstring>
#include <functional>

GameObject gameobjects[kNumObjects];
ObjSteering objsteering[kNumObjects];
TeamInGame teamingame[2];
MatchState matchstate;
RulesOptions rulesoptions;
MotionRecord objmotion[kNumObjects];
AnimChainCell animchaincells[kNumAnimated];
PlayerModel* playermodels[kNumAnimated];
int16_t humanplayer = -1;
ObjectLinks objectlinks[kNumObjects];
TeamLinks teamlinks[2];

// Rows: x, y, z, first objective, spare, first flag byte, spare. Players 0-5
// defend the -z goal (bit 7), players 6-11 are the away side (bit 6); the
// referee starts with objective 51, the puck (bit 0) with 65.
const std::array<ObjectTemplate, kNumObjects> objecttemplates = {{
    {-2040, 0, -192, 1, 0, 0x80, 0},
    {-2040, 0, -384, 1, 0, 0x80, 0},
    {-2040, 0, -576, 1, 0, 0x80, 0},
    {-2040, 0, -768, 1, 0, 0x80, 0},
    {-2040, 0, -960, 1, 0, 0x80, 0},
    {-2040, 0, -1152, 1, 0, 0x80, 0},
    {-2040, 0, 192, 1, 0, 0x40, 0},
    {-2040, 0, 384, 1, 0, 0x40, 0},
    {-2040, 0, 576, 1, 0, 0x40, 0},
    {-2040, 0, 768, 1, 0, 0x40, 0},
    {-2040, 0, 960, 1, 0, 0x40, 0},
    {-2040, 0, 1152, 1, 0, 0x40, 0},
    {-144, 0, 0, 51, 0, 0, 0},
    {0, 0, 0, 65, 0, 0x01, 0},
    {0, 0, -4272, 0, 0, 0, 0},
    {0, 0, 4272, 0, 0, 0, 0},
}};

const std::array<uint8_t, 16> refereeratings = {5, 10, 10, 10, 10, 10, 10, 10,
                                                2, 10, 10, 10, 0, 10, 0, 10};

int GOIndex(const GameObject& object) {
  // Objects are always elements of gameobjects; compare addresses with
  // std::less so that a stray pointer is not undefined behaviour.
  const GameObject* p = &object;
  if (!std::less<const GameObject*>{}(p, gameobjects) &&
      std::less<const GameObject*>{}(p, gameobjects + kNumObjects))
    return static_cast<int>(p - gameobjects);
  // A copy kept outside the array has no position to measure, so its stored index is used, cut to
  // 0-15: a stored 13 gives 13, and so does 29.
  return object.index & 15;
}

// Compares addresses only, so anything but teamingame[1] itself counts as side 0, even a copy of
// the away record.
int TeamSide(const TeamInGame& team) { return &team == &teamingame[1] ? 1 : 0; }

void MatchStateReset() {
  // The random state is carried across the clear, so the sequence runs on instead of restarting;
  // startseed below records the value it had at this point.
  const uint32_t seed = matchstate.randomstate;
  std::memset(&matchstate, 0, sizeof matchstate);
  matchstate.randomstate = seed;
  matchstate.penshooter = -1;
  matchstate.delayedcall = -1;
  matchstate.refsignalhold = -1;
  matchstate.stoppagework = -1;
  // Filling with 255 sets every byte to 0xFF, which a signed integer of any width reads as -1.
  std::memset(matchstate.ctrlwork, 255, sizeof matchstate.ctrlwork);
  std::memset(matchstate.pulledgoalie, 255, sizeof matchstate.pulledgoalie);
  for (int i = 0; i < 12; ++i) matchstate.ctrlobject[i] = -1;
  matchstate.firsthomeslot = -1;
  matchstate.firstawayslot = -1;
  matchstate.shootoutcounter = -1;
  matchstate.lasttouch = -1;
  matchstate.startseed = seed;
  PCTLResetHoldTable();
}

void MatchRecordsResetState() {
  std::memset(gameobjects, 0, sizeof gameobjects);
  std::memset(objsteering, 0, sizeof objsteering);
  std::memset(teamingame, 0, sizeof teamingame);
  // Unlike MatchStateReset, this wipes the random state too and leaves 0 in the fields which that
  // function sets to -1.
  std::memset(&matchstate, 0, sizeof matchstate);
  std::memset(objmotion, 0, sizeof objmotion);
  rulesoptions = 0;
  for (AnimChainCell& cell : animchaincells) cell = 0;
  // Only the pointers are dropped; no model is freed here.
  for (PlayerModel*& model : playermodels) model = nullptr;
  humanplayer = -1;
  for (ObjectLinks& links : objectlinks) links = ObjectLinks{};
  for (TeamLinks& links : teamlinks) links = TeamLinks{};
}

void TeamInGameReset(uint8_t* hometeamblock, uint8_t* awayteamblock) {
  uint8_t* blocks[2] = {hometeamblock, awayteamblock};
  for (int side = 0; side < 2; ++side) {
    TeamInGame& team = teamingame[side];
    uint8_t unitmap[8];
    // The unit map must be set aside first, since the clear covers the whole team record.
    std::memcpy(unitmap, team.unitmap, sizeof unitmap);
    std::memset(&team, 0, sizeof team);
    std::memcpy(team.unitmap, unitmap, sizeof unitmap);

    teamlinks[side].firstobject = &gameobjects[side * 6];
    teamlinks[side].teamblock = blocks[side];
    team.extraattacker = -1;
    // The goal credit reads -1 as "no carrier"; a cleared chain would credit
    // roster slot 0.
    for (int i = 0; i < 3; ++i) team.carrierchain[i] = -1;
    team.linework104 = 255;
    team.linestate = 0;

    for (int slot = 0; slot < 20; ++slot) {
      int16_t state = kRosterBench;
      // Slots 18 and 19 have no status read and start on the bench, as does every slot of a side
      // whose block is null. For the others a status of 63 gives the bench and 64 gives out.
      if (slot < 18 && blocks[side]) {
        const uint8_t status =
            blocks[side][kTeamBlockPlayers + slot * kDressedPlayerBytes + kDressedStatus];
        if (status >= 64) state = kRosterOut;
      }
      team.rosterstate[slot] = state;
    }
  }
}

// Penalty-box places are released before the clear, which would wipe the position tested here and
// the record handed to PBOXRemove. The loop ends at the twelfth player, so the referee's position
// of -1 never leads to a release.
void LUClearObjects() {
  for (int n = 0; n < 12; ++n)
    if (gameobjects[n].position < 0) matchparts.PBOXRemove(&gameobjects[n]);
  std::memset(gameobjects, 0, sizeof gameobjects);
  std::memset(objsteering, 0, sizeof objsteering);
}

void MatchLinkRecords() {
  for (int n = 0; n < kNumObjects; ++n) {
    ObjectLinks& links = objectlinks[n];
    // The away bit picks both teams, so flags1 must be filled in before this runs. An object
    // without the bit, such as the puck or a net, gets teamingame[0] as its own team.
    const bool away = (gameobjects[n].flags1 & kObjAway) != 0;
    links.steering = &objsteering[n];
    links.motion = &objmotion[n];
    // The pointer is copied, so a later change in playermodels reaches the links only when this
    // function runs again.
    links.model = n < kNumAnimated ? playermodels[n] : nullptr;
    links.chainhead = n < kNumAnimated ? &animchaincells[n] : nullptr;
    links.ownteam = &teamingame[away ? 1 : 0];
    links.otherteam = &teamingame[away ? 0 : 1];
  }
  for (int side = 0; side < 2; ++side) teamlinks[side].firstobject = &gameobjects[side * 6];
}

void LUInitObjects() {
  LUClearObjects();

  for (int n = 0; n < kNumObjects; ++n) {
    const ObjectTemplate& row = objecttemplates[n];
    GameObject& o = gameobjects[n];
    const bool player = n < 12;

    o.rosterslot = 255;
    o.inslot = -1;
    o.inposition = -1;
    o.index = static_cast<uint8_t>(n);
    // Players take their x from the constant and ignore the template's, but their z does come from
    // the row: -192 for player 0, 192 for player 6.
    o.ix = player ? kPlayerStartX : row.x;
    o.iy = row.y;
    o.iz = row.z;
    if (player) o.flags3 |= 0x01;
    // The referee gets 0 here like the nets, and his 72 only after the loops.
    o.radius = player ? 72.0f : (n == kPuck ? 12.0f : 0.0f);
    o.x = static_cast<float>(o.ix);
    o.y = static_cast<float>(o.iy);
    o.z = static_cast<float>(o.iz);
    objsteering[n].tx = o.ix;
    objsteering[n].tz = o.iz;
    o.objindex = 0;
    o.objcodes[0] = static_cast<int8_t>(row.objective);
    o.flags1 = static_cast<uint8_t>(row.flags | kObjEntered);
    if (n == kNetPlusZ) {
      // 0x8000 is one past the largest int16_t, so the cast stores -32768; the other objects keep
      // the 0 left by the clear.
      o.facing = static_cast<int16_t>(0x8000);
      o.ifacing = o.facing;
    }
  }

  // Has to follow the loop above, which sets the away bits the links are chosen by.
  MatchLinkRecords();
  for (int n = 0; n < kNumObjects; ++n) {
    PAResetRootMotion(&objmotion[n]);
    if (n < kNumAnimated) ANLInitPlayerAnim(&gameobjects[n]);
  }

  // In a period with the ends switched every player defends the other goal.
  if (matchstate.playflags & kPlayEndsSwitched)
    for (int n = 0; n < 12; ++n)
      gameobjects[n].flags1 = static_cast<uint8_t>(gameobjects[n].flags1 ^ kObjDefendsMinusZ);

  GameObject& referee = gameobjects[kReferee];
  referee.position = -1;
  referee.radius = 72.0f;
  // Copied on every set-up, because LUClearObjects has zeroed the ratings with the rest of the
  // record.
  std::memcpy(referee.ratings, refereeratings.data(), refereeratings.size());

  // The referee's last-touch trackers: the presentation's copy and the puck
  // physics' value.
  puckinnet = -1;
  matchstate.lasttouch = -1;
}

// The order of this list is the layout of the stored data, so moving an entry changes where every
// later block lies. Entries point at the live records, which lets the same list serve reading and
// writing. The links, models, animation chain cells and humanplayer are not in it, so a load
// leaves them as they were. Adding a block means raising kMatchStoredBlockCount and
// kMatchStoredBytes with it, as neither the index nor the copies are checked against them one by
// one.
std::array<MatchStoredBlock, kMatchStoredBlockCount> MatchStoredBlocks() {
  std::array<MatchStoredBlock, kMatchStoredBlockCount> blocks{};
  size_t i = 0;
  for (GameObject& o : gameobjects) blocks[i++] = {&o, kObjectStoredBytes};
  blocks[i++] = {objsteering, kSteeringBlockBytes};
  for (TeamInGame& t : teamingame) blocks[i++] = {&t, kTeamStoredBytes};
  for (MotionRecord& m : objmotion) blocks[i++] = {&m, kMotionRecordBytes};
  blocks[i++] = {&matchstate, kMatchStateBytes};
  blocks[i++] = {&rulesoptions, sizeof rulesoptions};
  return blocks;
}

bool MatchWriteBlocks(std::span<uint8_t> out) {
  // The size must match exactly, and a refused buffer is left untouched.
  if (out.size() != kMatchStoredBytes) return false;
  size_t at = 0;
  for (const MatchStoredBlock& b : MatchStoredBlocks()) {
    std::memcpy(out.data() + at, b.data, b.size);
    at += b.size;
  }
  return true;
}

bool MatchReadBlocks(std::span<const uint8_t> in) {
  // A wrong size is refused before any live record changes. Past this test the bytes are copied
  // over the records as they stand.
  if (in.size() != kMatchStoredBytes) return false;
  size_t at = 0;
  for (const MatchStoredBlock& b : MatchStoredBlocks()) {
    std::memcpy(b.data, in.data() + at, b.size);
    at += b.size;
  }
  return true;
}
