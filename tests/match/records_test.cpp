/*
 * Checks how the match records are turned into one flat byte image and back, and how the reset and
 * init routines fill those records. The tests work on the shared global arrays: each puts known
 * values or a junk pattern in them, calls one routine, then compares single fields or whole byte
 * ranges. Layout tests read the image through small byte readers and hand-written offsets, so an
 * error in the record types can't hide itself. Reset tests dirty the records first, because a
 * field the routine forgets would otherwise look correctly cleared.
 */
#include "match_fixture.h"

#include <cstdint>
#include <vector>

namespace {

// Little-endian readers of a byte image, independent of the record types.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  // The top byte is widened to unsigned before the shift, since a uint8_t promotes to int and a
  // value of 0x80 or more would be shifted into the sign bit. Bytes D4 C3 B2 A1 give 0xA1B2C3D4.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
int16_t le16(const std::vector<uint8_t>& b, size_t at) {
  // The cast restores the sign: bytes FD FF join to 65533 and come back as -3.
  return static_cast<int16_t>(b[at] | (b[at + 1] << 8));
}
float lefloat(const std::vector<uint8_t>& b, size_t at) {
  // The bits are copied rather than converted, so the result is the float whose representation is
  // stored there. Going through le32 also lets the field sit at an offset that isn't a multiple of
  // four.
  const uint32_t v = le32(b, at);
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}

// Byte positions of the blocks in the stored image.
constexpr size_t kImgObjects = 0;
// Each offset builds on the one before, so a size change in one block moves all the later ones.
// The sums run 3328 for steering, 4048 for teams, 4440 for motion, 5624 for the match state and
// 6806 for the rules word, which ends the image at 6810 bytes.
constexpr size_t kImgSteering = 16 * 208;
constexpr size_t kImgTeams = kImgSteering + 720;
constexpr size_t kImgMotion = kImgTeams + 2 * 196;
constexpr size_t kImgMatchState = kImgMotion + 16 * 74;
constexpr size_t kImgRules = kImgMatchState + 1182;

class Records : public MatchTest {};

// The block list mixes granularity: objects take entries 0 to 15, the steering array is a single
// entry 16 of 16 * 45 = 720 bytes, teams take 17 and 18, motion records start at 19, and the match
// state and rules word are 35 and 36. Inserting or reordering a block shifts these indices as well
// as the image offsets.
TEST_F(Records, StoredImageHasTheFixedSizes) {
  EXPECT_EQ(kMatchStoredBytes, kImgRules + 4);
  const auto blocks = MatchStoredBlocks();
  size_t total = 0;
  for (const auto& b : blocks) total += b.size;
  EXPECT_EQ(total, kMatchStoredBytes);
  EXPECT_EQ(v(blocks[0].data), &gameobjects[0]);
  EXPECT_EQ(v(blocks[0].size), 208u);
  EXPECT_EQ(v(blocks[16].data), objsteering);
  EXPECT_EQ(v(blocks[16].size), 720u);
  EXPECT_EQ(v(blocks[17].size), 196u);
  EXPECT_EQ(v(blocks[19].size), 74u);
  EXPECT_EQ(v(blocks[35].data), &matchstate);
  EXPECT_EQ(v(blocks[35].size), 1182u);
  EXPECT_EQ(v(blocks[36].data), &rulesoptions);
  EXPECT_EQ(v(blocks[36].size), 4u);
}

// Several of the chosen fields sit at the end of their stored range, such as lateral at byte 207
// of 208, bestpassstart at 195 of 196 and penaltybox[1][127] at 1181 of 1182. A field added or
// resized anywhere earlier in a record pushes them off these positions.
TEST_F(Records, NamedFieldsLandAtTheirBytesInTheStoredImage) {
  gameobjects[3].x = 1234.5f;
  gameobjects[3].facing = 0x1234;
  gameobjects[3].position = -3;
  gameobjects[3].flags1 = 0xC5;
  gameobjects[3].ratings[14] = 1;
  gameobjects[3].lateral = 2;
  objsteering[2].lookoffset = -77;
  objsteering[2].flags33 = 9;
  teamingame[1].score = 4;
  teamingame[1].carrierchain[2] = 17;
  teamingame[1].rosterstate[19] = kRosterOut;
  teamingame[1].bestpassstart = 0xEE;
  objmotion[5].lookanim = 3329;
  matchstate.randomstate = 0xA1B2C3D4;
  matchstate.endstate = 2;
  matchstate.lasttouch = -1;
  matchstate.penaltybox[1][127] = 0x5A;
  rulesoptions = 0x02010140;

  std::vector<uint8_t> img(kMatchStoredBytes);
  ASSERT_TRUE(MatchWriteBlocks(img));

  // Object 3 starts at byte 624, so its facing is expected at 624 + 76 = 700. Odd offsets such as
  // 165 for position show that the stored layout has no alignment padding there.
  const size_t o3 = kImgObjects + 3 * 208;
  EXPECT_FLOAT_EQ(lefloat(img, o3 + 28), 1234.5f);
  EXPECT_EQ(le16(img, o3 + 76), 0x1234);
  EXPECT_EQ(le16(img, o3 + 165), -3);
  EXPECT_EQ(img[o3 + 187], 0xC5);
  EXPECT_EQ(img[o3 + 204], 1);
  EXPECT_EQ(img[o3 + 207], 2);
  EXPECT_EQ(le16(img, kImgSteering + 2 * 45 + 41), -77);
  EXPECT_EQ(img[kImgSteering + 2 * 45 + 33], 9);
  const size_t t1 = kImgTeams + 196;
  EXPECT_EQ(le16(img, t1 + 0), 4);
  EXPECT_EQ(le16(img, t1 + 12), 17);
  // le16 returns 0x8004 as -32764, so it is cast back to unsigned before the comparison. The
  // offset is 64 for the start of rosterstate plus 19 entries of two bytes.
  EXPECT_EQ(static_cast<uint16_t>(le16(img, t1 + 64 + 38)), 0x8004);
  EXPECT_EQ(img[t1 + 195], 0xEE);
  EXPECT_EQ(le32(img, kImgMotion + 5 * 74 + 70), 3329u);
  EXPECT_EQ(le32(img, kImgMatchState + 33), 0xA1B2C3D4u);
  EXPECT_EQ(le16(img, kImgMatchState + 272), 2);
  EXPECT_EQ(le32(img, kImgMatchState + 917), 0xFFFFFFFFu);
  EXPECT_EQ(img[kImgMatchState + 1181], 0x5A);
  EXPECT_EQ(le32(img, kImgRules), 0x02010140u);
}

TEST_F(Records, StoredBlocksRoundTripThroughBytes) {
  // A distinct byte pattern in every record.
  auto fill = [](void* p, size_t n, uint8_t seed) {
    // The sum wraps modulo 256, and because 7 is odd the pattern repeats only after 256 bytes, so
    // data restored a few bytes out of place does not match.
    auto* b = static_cast<uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 7);
  };
  fill(gameobjects, sizeof gameobjects, 1);
  fill(objsteering, sizeof objsteering, 2);
  fill(teamingame, sizeof teamingame, 3);
  fill(objmotion, sizeof objmotion, 4);
  fill(&matchstate, sizeof matchstate, 5);
  rulesoptions = 0xDEADBEEF;

  std::vector<uint8_t> img(kMatchStoredBytes);
  ASSERT_TRUE(MatchWriteBlocks(img));
  GameObject objsbefore[16];
  TeamInGame teamsbefore[2];
  std::memcpy(objsbefore, gameobjects, sizeof objsbefore);
  std::memcpy(teamsbefore, teamingame, sizeof teamsbefore);
  const MatchState msbefore = matchstate;

  // Scramble, then restore from the image.
  fill(gameobjects, sizeof gameobjects, 99);
  // Each scramble seed differs from the first one by less than 256 (98 against 2 here), so every
  // byte of the record changes and one that is not restored shows up in the comparisons.
  fill(objsteering, sizeof objsteering, 98);
  fill(teamingame, sizeof teamingame, 97);
  fill(objmotion, sizeof objmotion, 96);
  fill(&matchstate, sizeof matchstate, 95);
  rulesoptions = 0;
  // These are read after the scramble, because the read must leave the scrambled values in place.
  // The earlier fill also covered them, so a read that restored too much would bring back
  // different bytes.
  const float unstoredstartx = gameobjects[7].startx;
  const int16_t unstorednearest = teamingame[0].nearest;
  ASSERT_TRUE(MatchReadBlocks(img));

  // Only the stored prefixes of 208 and 196 bytes are compared, since the in-memory records
  // continue past them. The match state is compared over its whole size.
  for (int n = 0; n < 16; ++n)
    EXPECT_EQ(std::memcmp(&gameobjects[n], &objsbefore[n], 208), 0) << "object " << n;
  for (int s = 0; s < 2; ++s)
    EXPECT_EQ(std::memcmp(&teamingame[s], &teamsbefore[s], 196), 0) << "side " << s;
  EXPECT_EQ(std::memcmp(&matchstate, &msbefore, sizeof matchstate), 0);
  EXPECT_EQ(rulesoptions, 0xDEADBEEFu);
  // Fields past the stored prefixes are recomputed, not restored.
  EXPECT_EQ(std::memcmp(&gameobjects[7].startx, &unstoredstartx, 4), 0);
  EXPECT_EQ(v(teamingame[0].nearest), unstorednearest);

  // Writing again covers the steering and motion records too, which have no direct comparison
  // above.
  std::vector<uint8_t> again(kMatchStoredBytes);
  ASSERT_TRUE(MatchWriteBlocks(again));
  EXPECT_EQ(again, img);
}

// Both images reach well past the random state at byte 5624 + 33, so a read that copied first and
// checked the size later would turn 77 into 0xFFFFFFFF. The write must likewise refuse before
// touching the buffer, which keeps its first 0xFF.
TEST_F(Records, ImageOfTheWrongSizeIsRefusedAndChangesNothing) {
  matchstate.randomstate = 77;
  std::vector<uint8_t> shortimg(kMatchStoredBytes - 1, 0xFF);
  std::vector<uint8_t> longimg(kMatchStoredBytes + 1, 0xFF);
  EXPECT_FALSE(MatchReadBlocks(shortimg));
  EXPECT_FALSE(MatchReadBlocks(longimg));
  EXPECT_EQ(v(matchstate.randomstate), 77u);
  EXPECT_FALSE(MatchWriteBlocks(shortimg));
  EXPECT_EQ(shortimg[0], 0xFF);
}

TEST_F(Records, MatchStateResetKeepsTheRandomStateAndSetsTheNoneWords) {
  std::memset(&matchstate, 0xAB, sizeof matchstate);
  // This must follow the memset, as the reset preserves this word and also copies it into
  // startseed.
  matchstate.randomstate = 0x12345678;
  MatchStateReset();

  EXPECT_EQ(v(matchstate.randomstate), 0x12345678u);
  EXPECT_EQ(v(matchstate.startseed), 0x12345678u);
  EXPECT_EQ(v(matchstate.penshooter), -1);
  EXPECT_EQ(v(matchstate.delayedcall), -1);
  EXPECT_EQ(v(matchstate.refsignalhold), -1);
  EXPECT_EQ(v(matchstate.stoppagework), -1);
  EXPECT_EQ(v(matchstate.firsthomeslot), -1);
  EXPECT_EQ(v(matchstate.firstawayslot), -1);
  EXPECT_EQ(v(matchstate.shootoutcounter), -1);
  EXPECT_EQ(v(matchstate.lasttouch), -1);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(v(matchstate.ctrlobject[i]), -1);
  for (uint8_t b : matchstate.ctrlwork) EXPECT_EQ(b, 255);
  for (uint8_t b : matchstate.pulledgoalie) EXPECT_EQ(b, 255);

  // Every other byte is zero.
  MatchState expect{};
  // Clears any padding bytes too, which the whole-record memcmp would otherwise compare.
  std::memset(&expect, 0, sizeof expect);
  expect.randomstate = matchstate.randomstate;
  expect.startseed = matchstate.startseed;
  expect.penshooter = expect.delayedcall = expect.refsignalhold = -1;
  expect.stoppagework = -1;
  expect.firsthomeslot = expect.firstawayslot = -1;
  expect.shootoutcounter = -1;
  expect.lasttouch = -1;
  for (int i = 0; i < 12; ++i) expect.ctrlobject[i] = -1;
  std::memset(expect.ctrlwork, 255, sizeof expect.ctrlwork);
  std::memset(expect.pulledgoalie, 255, sizeof expect.pulledgoalie);
  // Each slot's held-direction record: direction and previous direction 8.
  for (auto& hold : expect.ctrlhold) {
    // The value 8 is also what GMOctant gives for a zero vector, which has no direction.
    const int32_t none[4] = {8, 8, 0, 0};
    std::memcpy(hold, none, sizeof none);
  }
  EXPECT_EQ(std::memcmp(&expect, &matchstate, sizeof expect), 0);
}

TEST_F(Records, TeamResetClearsAllButTheUnitMapsAndSetsRosterStates) {
  std::memset(teamingame, 0x5C, sizeof teamingame);
  for (int i = 0; i < 8; ++i) teamingame[1].unitmap[i] = static_cast<uint8_t>(i * 3);

  std::vector<uint8_t> home(kTeamBlockBytes, 0), away(kTeamBlockBytes, 0);
  auto status = [](std::vector<uint8_t>& block, int slot) -> uint8_t& {
    // Returns a reference so the test can assign through it. Slot 1 resolves to byte 172 + 56 + 42
    // = 270 of the team block.
    return block[172 + slot * 56 + 42];
  };
  // 63 and 64 straddle the limit: the first leaves a player on the bench, the second marks him
  // out. Slots 17 and 18 get the same 200 to show where the goalie exception begins.
  status(home, 0) = 63;
  status(home, 1) = 64;
  status(home, 17) = 200;
  status(home, 18) = 200;  // a goalie is always on the bench
  status(away, 5) = 1;
  TeamInGameReset(home.data(), away.data());

  for (int s = 0; s < 2; ++s) {
    const TeamInGame& t = teamingame[s];
    EXPECT_EQ(v(t.score), 0);
    EXPECT_EQ(v(t.extraattacker), -1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(v(t.carrierchain[i]), -1);
    EXPECT_EQ(v(t.linework104), 255);
    EXPECT_EQ(v(t.linestate), 0);
    EXPECT_EQ(v(t.sideflags), 0);
    EXPECT_EQ(v(t.energy[3]), 0);
    EXPECT_EQ(v(teamlinks[s].firstobject), &gameobjects[s * 6]);
  }
  // The links hold the caller's pointers, not copies, so the team blocks must stay alive for as
  // long as the links are used.
  EXPECT_EQ(v(teamlinks[0].teamblock), home.data());
  EXPECT_EQ(v(teamlinks[1].teamblock), away.data());
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(v(teamingame[0].unitmap[i]), 0x5C);
    EXPECT_EQ(v(teamingame[1].unitmap[i]), i * 3);
  }
  EXPECT_EQ(v(teamingame[0].rosterstate[0]), kRosterBench);
  EXPECT_EQ(v(teamingame[0].rosterstate[1]), kRosterOut);
  EXPECT_EQ(v(teamingame[0].rosterstate[17]), kRosterOut);
  EXPECT_EQ(v(teamingame[0].rosterstate[18]), kRosterBench);
  EXPECT_EQ(v(teamingame[0].rosterstate[19]), kRosterBench);
  for (int slot = 0; slot < 20; ++slot) EXPECT_EQ(v(teamingame[1].rosterstate[slot]), kRosterBench);
}

// Expected start values for one object. The integer position is also expected in the float
// position and in the steering target, so an object starts with nowhere to go.
struct TemplateCase {
  int object;
  int32_t x, y, z;
  int8_t objective;
  uint8_t flags1;
  float radius;
};

TEST_F(Records, ObjectsStartFromTheTemplateTable) {
  // Players stand off the ice at x = -4584 whatever their row says.
  const TemplateCase cases[] = {
      {0, -4584, 0, -192, 1, 0x82, 72.0f},   {5, -4584, 0, -1152, 1, 0x82, 72.0f},
      {6, -4584, 0, 192, 1, 0x42, 72.0f},    {11, -4584, 0, 1152, 1, 0x42, 72.0f},
      {12, -144, 0, 0, 51, 0x02, 72.0f},     {13, 0, 0, 0, 65, 0x03, 12.0f},
      {14, 0, 0, -4272, 0, 0x02, 0.0f},      {15, 0, 0, 4272, 0, 0x02, 0.0f},
  };
  for (const auto& c : cases) gameobjects[c.object].startx = 5.0f;  // cleared by the init
  // Last touches to be forgotten.
  puckinnet = 5;
  matchstate.lasttouch = 5;
  LUInitObjects();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.object);
    const GameObject& o = gameobjects[c.object];
    EXPECT_EQ(v(o.ix), v(c.x));
    EXPECT_EQ(v(o.iy), v(c.y));
    EXPECT_EQ(v(o.iz), v(c.z));
    EXPECT_EQ(v(o.x), static_cast<float>(c.x));
    EXPECT_EQ(v(o.z), static_cast<float>(c.z));
    EXPECT_EQ(v(o.objindex), 0);
    EXPECT_EQ(v(o.objcodes[0]), v(c.objective));
    EXPECT_EQ(v(o.flags1), v(c.flags1));
    EXPECT_EQ(v(o.radius), v(c.radius));
    EXPECT_EQ(v(o.index), v(c.object));
    EXPECT_EQ(v(o.rosterslot), 255);
    EXPECT_EQ(v(o.inslot), -1);
    EXPECT_EQ(v(o.inposition), -1);
    EXPECT_EQ(v(o.startx), 0.0f);
    EXPECT_EQ(v(o.flags3), v(c.object < 12 ? 1 : 0));
    EXPECT_EQ(v(objsteering[c.object].tx), v(c.x));
    EXPECT_EQ(v(objsteering[c.object].tz), v(c.z));
    EXPECT_EQ(GOSteering(o), v(&objsteering[c.object]));
    EXPECT_EQ(GOMotion(o), v(&objmotion[c.object]));
    EXPECT_EQ(v(objmotion[c.object].rootscale), 1.0f);
    EXPECT_TRUE(objmotion[c.object].flags4 & 0x08);
    // An object without the away flag resolves to teamingame[0] as its own team, and that includes
    // the puck, the referee and the nets.
    const bool away = (c.flags1 & kObjAway) != 0;
    EXPECT_EQ(GOOwnTeam(o), &teamingame[away ? 1 : 0]);
    EXPECT_EQ(GOOtherTeam(o), &teamingame[away ? 0 : 1]);
  }
  EXPECT_EQ(v(gameobjects[kPuck].carrier), -1);
  EXPECT_EQ(v(gameobjects[kNetPlusZ].facing), static_cast<int16_t>(0x8000));
  EXPECT_EQ(v(gameobjects[kNetPlusZ].ifacing), static_cast<int16_t>(0x8000));
  EXPECT_EQ(v(gameobjects[kNetMinusZ].facing), 0);
  EXPECT_EQ(v(gameobjects[kReferee].position), -1);
  const uint8_t ratings[16] = {5, 10, 10, 10, 10, 10, 10, 10, 2, 10, 10, 10, 0, 10, 0, 10};
  EXPECT_EQ(std::memcmp(gameobjects[kReferee].ratings, ratings, 16), 0);
  EXPECT_EQ(puckinnet, -1);
  EXPECT_EQ(v(matchstate.lasttouch), -1);
}

TEST_F(Records, ObjectInitLinksModelsAndAnimationOnlyForAnimatedObjects) {
  // Static storage, because the global playermodels table still points at these after the test
  // body ends.
  static PlayerModel models[13];
  for (int n = 0; n < 13; ++n) playermodels[n] = &models[n];
  LUInitObjects();
  for (int n = 0; n < 13; ++n) {
    EXPECT_EQ(GOModel(gameobjects[n]), playermodels[n]);
    EXPECT_EQ(v(objectlinks[n].chainhead), &animchaincells[n]);
  }
  for (int n = 13; n < 16; ++n) {
    EXPECT_EQ(GOModel(gameobjects[n]), nullptr);
    EXPECT_EQ(v(objectlinks[n].chainhead), nullptr);
  }
  int inits = 0;
  // rfind with position 0 can match only at the start, so this adds one for each logged call
  // beginning with that name.
  for (const auto& c : animcalls()) inits += c.rfind("ANLInitPlayerAnim ", 0) == 0;
  EXPECT_EQ(inits, 13);
}

std::vector<int> released;
// Reads the object's index at the moment of the call, so the init has to release places before it
// rewrites the object.
void recordrelease(GameObject* o) { released.push_back(o->index); }

TEST_F(Records, ClearingReleasesBoxPlacesOfPlayersOffTheIce) {
  for (int n = 0; n < 16; ++n) {
    gameobjects[n].index = static_cast<uint8_t>(n);
    gameobjects[n].position = 3;
  }
  gameobjects[2].position = -1;
  gameobjects[9].position = -5;
  gameobjects[kReferee].position = -1;  // the referee holds no box place
  // The list outlives a single test, so it is emptied before the hook is installed.
  released.clear();
  matchparts.PBOXRemove = recordrelease;
  LUInitObjects();
  EXPECT_EQ(released, (std::vector<int>{2, 9}));
}

TEST_F(Records, SwitchedEndsFlipOnlyBitSevenOfThePlayers) {
  LUInitObjects();
  uint8_t before[16];
  for (int n = 0; n < 16; ++n) before[n] = gameobjects[n].flags1;
  // The switch is read during the init, so it is set between the two calls. Players 0 to 5 go from
  // 0x82 to 0x02 and players 6 to 11 from 0x42 to 0xC2, while team membership stays put.
  matchstate.playflags = kPlayEndsSwitched;
  LUInitObjects();
  for (int n = 0; n < 16; ++n) {
    SCOPED_TRACE(n);
    const uint8_t expected = n < 12 ? static_cast<uint8_t>(before[n] ^ 0x80) : before[n];
    EXPECT_EQ(v(gameobjects[n].flags1), expected);
  }
  // Other per-player fields are as without the switch.
  EXPECT_EQ(v(gameobjects[4].iz), -960);
  EXPECT_EQ(GOOwnTeam(gameobjects[4]), &teamingame[0]);
}

TEST_F(Records, ObjectIndexAndSidesResolveFromTheArrays) {
  // The sides depend on flags the init writes, so it has to run first. Objects 5 and 6 are the
  // last of one team and the first of the other.
  LUInitObjects();
  for (int n = 0; n < 16; ++n) EXPECT_EQ(GOIndex(gameobjects[n]), n);
  EXPECT_EQ(GOSide(gameobjects[5]), 0);
  EXPECT_EQ(GOSide(gameobjects[6]), 1);
  EXPECT_EQ(TeamSide(teamingame[0]), 0);
  EXPECT_EQ(TeamSide(teamingame[1]), 1);
}

}  // namespace
