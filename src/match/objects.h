// The match's records: the sixteen match objects, their steering records,
// one record per side, the match state and the rules word.
//
// Every part of the match engine and of the AI reads and writes these fields
// directly, once per game tick, on the main thread. Replays and saved games
// store them as raw blocks (the first 208 bytes of each object, the 720-byte
// steering block, the first 196 bytes of each side record, the whole
// 1182-byte match state and the rules word), so the records are packed,
// little-endian and their offsets are checked at compile time. The fields
// past the stored prefix are recomputed every tick; the links the records
// need (steering record, model, animation chain, motion record, team records,
// team block) live in separate run-time records (ObjectLinks, TeamLinks) and
// are never part of the stored bytes.
//
// Units: rink units of 48 per foot; x across the rink, y height, z along it
// (goal lines at z = -4272 and +4272); angles are 16-bit turns.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>

#include "ai/anim.h"

static_assert(std::endian::native == std::endian::little,
              "stored match blocks are little-endian images of these records");

struct PlayerModel;

// Object roles by index.
inline constexpr int kNumObjects = 16;
inline constexpr int kHomeFirst = 0;     // objects 0-5
inline constexpr int kAwayFirst = 6;     // objects 6-11
inline constexpr int kReferee = 12;
inline constexpr int kPuck = 13;
inline constexpr int kNetMinusZ = 14;    // net at z = -4272
inline constexpr int kNetPlusZ = 15;     // net at z = +4272 (facing a half turn)
inline constexpr int kNumAnimated = 13;  // players and the referee

// First flag byte (GameObject::flags1).
inline constexpr uint8_t kObjPuckOrReceiving = 0x01;
inline constexpr uint8_t kObjEntered = 0x02;     // objective entered
inline constexpr uint8_t kObjHuman = 0x08;
inline constexpr uint8_t kObjBusy = 0x20;        // busy in an action animation
inline constexpr uint8_t kObjAway = 0x40;
inline constexpr uint8_t kObjDefendsMinusZ = 0x80;  // attacks +4272

// Play flags (MatchState::playflags).
inline constexpr uint8_t kPlayStopped = 0x01;
inline constexpr uint8_t kPlayEndsSwitched = 0x02;
inline constexpr uint8_t kPlayPenaltyRules = 0x04;
inline constexpr uint8_t kPlayDelayedCall = 0x08;
inline constexpr uint8_t kPlayGameOver = 0x40;
inline constexpr uint8_t kPlayTrophy = 0x80;

// Situation flags (MatchState::situationflags).
inline constexpr uint8_t kSitShotInFlight = 0x10;
inline constexpr uint8_t kSitDead = 0x04;           // play is dead
inline constexpr uint8_t kSitPowerPlay = 0x20;      // a power play has been announced
inline constexpr uint8_t kSitAwayAdvantage = 0x40;  // the away side has the advantage

// The stand-still flag (MatchState::standstill): players hold their places.
inline constexpr uint8_t kMatchStandStill = 0x01;

// Tick flags (MatchState::tickflags).
inline constexpr uint8_t kTickPuckDropped = 0x10;  // cleared by the first possession
inline constexpr uint8_t kTickSecond = 0x40;       // a game second elapsed this tick

// Roster states (TeamInGame::rosterstate).
inline constexpr int16_t kRosterOnIce = static_cast<int16_t>(0x8001);
inline constexpr int16_t kRosterBench = static_cast<int16_t>(0x8002);
inline constexpr int16_t kRosterInjured = static_cast<int16_t>(0x8003);
inline constexpr int16_t kRosterOut = static_cast<int16_t>(0x8004);
inline constexpr int16_t kRosterEjected = static_cast<int16_t>(0x8005);

#pragma pack(push, 1)

// One match object (bytes 0-241; bytes 0-207 are stored).
struct GameObject {
  uint8_t link[2];        // 0   two link bytes (stoppage and ceremony objectives)
  int16_t ifacing;        // 2   integer copy of facing
  int32_t ix;             // 4   rounded float position
  int32_t iy;             // 8
  int32_t iz;             // 12
  int32_t ivx;            // 16  velocity, 16.16
  int32_t ivy;            // 20
  int32_t ivz;            // 24
  float x;                // 28
  float y;                // 32  height
  float z;                // 36
  float vx;               // 40  units per tick
  float vy;               // 44
  float vz;               // 48
  float speed;            // 52  along the travel direction
  uint8_t motionvals[12]; // 56  owned by the animation player
  float radius;           // 68  72.0 players and referee, 12.0 puck
  int16_t direction;      // 72  travel direction
  int16_t wantheading;    // 74  working heading of the physics code
  int16_t facing;         // 76  body heading
  int16_t physwork78;     // 78
  int16_t prevz;          // 80  puck: z at the start of its last physics step
  int32_t objwork1;       // 82  first working value of the objective handler
  int32_t objwork2;       // 86  second; puck: ticks loose
  int16_t shortcountdown; // 90
  int32_t arrival;        // 92  -100 on arrival
  int32_t countdown;      // 96
  int16_t work100;        // 100 shooter: fake counter (ai/shooting.h)
  int16_t work102;        // 102
  uint8_t partner;        // 104 object fought or checked
  int16_t passstate;      // 105 puck: pass and possession state
  uint8_t passlane[52];   // 107 puck: flight state; players: pass-lane cache
  uint8_t unused159;      // 159 shooter: shot request bits (ai/shooting.h)
  uint8_t index;          // 160 object index 0-15
  uint8_t crease;         // 161
  uint8_t rosterslot;     // 162 0-19 (18, 19 goalies); 255 none
  int8_t inslot;          // 163 incoming roster slot (-1 none)
  union {                 // 164
    int8_t inposition;    //     players: incoming position code (-1 none)
    int8_t carrier;       //     puck: 0-11 a player, 12 the referee, -1 loose
  };
  int16_t position;       // 165 0 G 1 LD 2 RD 3 LW 4 C 5 RW 6 extra; <0 off ice
  int16_t acting;         // 167 acting position
  int32_t covered;        // 169 covered opponent (-1 none)
  uint8_t objindex;       // 173 objective stack index 0-7
  int8_t objcodes[8];     // 174 objective stack codes
  int16_t controller;     // 182 controller slot, -1 computer
  int16_t aiwork184;      // 184
  uint8_t condition;      // 186
  uint8_t flags1;         // 187 first flag byte
  uint8_t flags2;         // 188 second flag byte
  uint8_t flags3;         // 189 third flag byte
  uint8_t ratings[16];    // 190 ratings 0-15; ratings[14] (204) handedness
  uint8_t zonebits;       // 206
  uint8_t lateral;        // 207 lateral third of the rink
  // Recomputed every tick; not stored.
  float startx;           // 208
  float starty;           // 212
  float startz;           // 216
  float startfacing;      // 220
  float startvx;          // 224
  float startvz;          // 228
  int32_t puckdist;       // 232
  int32_t puckqdist;      // 236 (dx/4)^2 + (dz/4)^2
  int16_t puckangle;      // 240
};

// Steering record of one object (45 bytes; the 16 are stored as one block).
struct ObjSteering {
  int32_t tx;              // 0  target x
  int32_t tz;              // 4  target z
  float aiwork8;           // 8
  float targetspeed;       // 12 feet per second
  float speedlimit;        // 16 per tick
  float aiwork20;          // 20
  float approachspeed;     // 24
  uint8_t flags28;         // 28 bit 7 hold position
  uint8_t flags29;         // 29 bit 0 cleared every tick, bit 1 near puck, bit 5 follow
  uint8_t aiwork30[2];     // 30
  uint8_t targetobj;       // 32
  uint8_t flags33;         // 33 bit 0 down, bit 3 skate backwards
  uint8_t aiwork34[3];     // 34
  int16_t inputheading;    // 37
  int16_t headingtarget;   // 39
  int16_t lookoffset;      // 41
  uint8_t tickclear;       // 43 cleared every tick
  uint8_t aiwork44;        // 44
};

// One record per side (bytes 0-203; bytes 0-195 are stored).
struct TeamInGame {
  int16_t score;             // 0
  int16_t unit;              // 2  current unit of the line code, 0-7
  int16_t defpair;           // 4  0-2
  int16_t extraattacker;     // 6  roster slot, -1 while the goalie is in
  int16_t carrierchain[3];   // 8  last carrier, the one before, before that (-1 none)
  int16_t onice;             // 14 players on the ice, goalie included
  int16_t linestate;         // 16 low byte change state, high byte 255 goalie pulled
  int32_t chasedist;         // 18
  uint8_t sideflags;         // 22
  int8_t nearestword;        // 23 the side's nearest player (objective 10), -1 none
  int16_t energy[20];        // 24 0-4096
  int16_t rosterstate[20];   // 64
  uint8_t linework104;       // 104 255 after a reset
  uint8_t linework[19];      // 105
  uint8_t coachcounta;       // 124
  uint8_t coachcountb;       // 125
  uint8_t coachflags;        // 126
  uint8_t coachmode;         // 127
  int32_t coachthreshold;    // 128 energy threshold
  uint8_t unitmap[8];        // 132 kept by the reset
  uint8_t slotvalues[55];    // 140
  uint8_t bestpassstart;     // 195 where the side's best-pass search starts, 0..5
  // Recomputed every tick; not stored.
  int16_t goalie;            // 196 goalie object index (-1 none)
  int32_t nearestqdist;      // 198
  int16_t nearest;           // 202 skater nearest the puck (-1 none)
};

// One entry of the whistle queue.
struct WhistleEntry {
  uint8_t type;      // stoppage type, 0 ends the queue
  uint8_t object;    // bits 0-6 object index, bit 7 noticed
  uint8_t severity;  // severity flags
};

// The goalie state of one end (22 bytes, two in the match state: the
// goalie defending -z first). ai/goaliestate.h gives the meaning of every
// bit; the goalie's behaviour keeps these fields, the animation code only
// reads the control bits.
struct GoalieState {
  uint8_t flags0;         // 0  goal flags, control: behind the net, wide, stop side, near goal, crease, outside, loose puck
  uint8_t flags1;         // 1  look flags of the idle movement; bit 7 challenger
  uint8_t flags2;         // 2  save flags: rolls made, arrived, weak (armed), recovery
  int16_t pendingstance;  // 3  animation id queued for the next stance (0 none)
  int16_t chaseword;      // 5  1 while he skates out to a loose puck
  int32_t stancetimer;    // 7  animation clock before which no ambient stance starts
  int32_t looktimer;      // 11 animation clock until which the idle pose holds
  int32_t handover;       // 15 time the controller passes to a team-mate (-1 none)
  uint8_t objflags;       // 19 goalie objective's flags: bit 0 play-the-puck lock
  int16_t secondword;     // 20 goalie objective's second word (cleared when it starts)
};

// The match state (1182 bytes, stored whole).
struct MatchState {
  int16_t period;             // 0   0-2 regulation, 3 overtime, 4 no further play
  int16_t periodcount;        // 2   counts every overtime period
  int16_t secondsleft;        // 4
  int16_t tickcountdown;      // 6   15 down to 0
  int16_t lastholder;         // 8   object of the last recorded touch
  int16_t holderx;            // 10
  int16_t holderz;            // 12
  int16_t touchpuckx;         // 14
  int16_t touchpuckz;         // 16
  int16_t passpower;          // 18  pass record: power
  int16_t passaim;            // 20  pass record: direction or aim slot (0-7 an octant, 8 none)
  int16_t passreceiver;       // 22
  int16_t passtargetx;        // 24  pass record: target point x
  int16_t passtargetz;        // 26  pass record: target point z
  int16_t work28;             // 28
  int16_t lastshooter;        // 30
  uint8_t playflags;          // 32
  uint32_t randomstate;       // 33  kept by the reset
  uint8_t pendingaction;      // 37  flags of the shooting and puck code
  uint8_t standstill;         // 38  bit 0 the stand-still flag (no part sets it yet)
  uint8_t situationflags;     // 39
  uint8_t rulesflags;         // 40
  uint8_t tickflags;          // 41
  uint8_t work42[3];          // 42
  uint8_t icingstate;         // 45
  uint8_t icingshooter;       // 46
  int32_t dumpinx;            // 47  x at which a dump-in reaches a goal line (the goalie's watch, both ends)
  int32_t injurystoppage;     // 51
  int32_t puckwork55;         // 55
  GoalieState goaliestate[2]; // 59  -z goal, +z goal
  int16_t secondpulse;        // 103 countdown to the once-a-second flag
  int16_t onetimerrequest;    // 105
  int16_t passreceived;       // 107
  int16_t breakawaycopy;      // 109
  int16_t breakaway;          // 111
  int16_t penshotsetup;       // 113
  int16_t penshottaken;       // 115
  int16_t penshotlive;        // 117 penalty shot in progress
  int16_t penshotcountdown;   // 119
  int16_t penshooter;         // 121 -1 none
  int16_t penshooterslot;     // 123
  int16_t penshooteraway;     // 125
  int16_t penwork127;         // 127
  int16_t delayedcall;        // 129 -1 none
  int16_t refsignalhold;      // 131 -1 none
  int16_t penaltystoppage;    // 133
  uint8_t boxcount[2];        // 135
  WhistleEntry whistlequeue[32];  // 137
  int16_t stoppagetype;       // 233
  int32_t stoppagework;       // 235 -1 after the reset
  int32_t penaltywork239;     // 239
  uint8_t penaltywork243;     // 243
  int16_t work244[8];         // 244
  int16_t faceoffx;           // 260
  int16_t faceoffz;           // 262
  int16_t savedfaceoffx;      // 264
  int16_t savedfaceoffz;      // 266
  int16_t work268[2];         // 268
  int16_t endstate;           // 272 nonzero ends the frame loop
  int16_t fightwork274;       // 274
  int16_t commandhold;        // 276
  int16_t abort;              // 278
  int16_t periodlength;       // 280 seconds
  int16_t fightwork282;       // 282
  uint8_t ctrlwork[2];        // 284 255 after the reset
  uint8_t pulledgoalie[2];    // 286 roster slot of each side's pulled goalie; 255 after the reset
  int16_t ctrlobject[12];     // 288 object per controller slot (-1 none)
  int16_t ctrlslotstate[12];  // 312 0 free, 1 home, 2 away
  int16_t homectrls;          // 336
  int16_t awayctrls;          // 338
  int16_t firsthomeslot;      // 340 -1 none
  int16_t firstawayslot;      // 342 -1 none
  int16_t ctrlpenwork[2];     // 344
  int16_t previnput[12];      // 348
  uint8_t ctrlhold[12][16];   // 372
  int32_t inputwork564[12];   // 564
  int16_t linechangereq[4];   // 612
  int16_t anthemwork[2];      // 620
  int16_t linechangewin[6];   // 624
  int32_t inputwork636;       // 636
  int32_t inputwork640[12];   // 640
  int32_t inputwork688[12];   // 688
  uint8_t carriertrack[28];   // 736
  uint32_t startseed;         // 764 random state at the last reset
  uint8_t teamai[2][38];      // 768 team AI records, home then away
  uint8_t aiwork844[22];      // 844
  int8_t shootoutcounter;     // 866 -1 before the first shot
  uint8_t shootoutorder[12];  // 867
  uint8_t aiwork879[14];      // 879
  uint8_t poslock[12];        // 893
  uint8_t slotlock[12];       // 905
  int32_t lasttouch;          // 917 puck physics' last touch (-1 after the reset)
  uint8_t work921[5];         // 921
  uint8_t penaltybox[2][128]; // 926
};

#pragma pack(pop)

// The 32-bit rules word of the game block.
using RulesOptions = uint32_t;
inline constexpr uint32_t kRulesPenaltyFreqMask = 0x7;
inline constexpr uint32_t kRulesOffside = 0x40;
inline constexpr uint32_t kRulesTwoLine = 0x80;
inline constexpr uint32_t kRulesIcing = 0x100;
inline constexpr uint32_t kRulesInjuries = 0x800;
inline constexpr uint32_t kRulesManualGoalieHome = 0x1000;
inline constexpr uint32_t kRulesManualGoalieAway = 0x2000;
inline constexpr uint32_t kRulesFights = 0x8000;
inline constexpr uint32_t kRulesIntro = 0x400000;
inline constexpr uint32_t kRulesScoreClock = 0x800000;
inline constexpr uint32_t kRulesAnthems = 0x1000000;
constexpr int RulesPenaltyFrequency(RulesOptions r) { return static_cast<int>(r & 7); }
constexpr int RulesLineChanges(RulesOptions r) { return static_cast<int>((r >> 9) & 3); }
constexpr int RulesPeriodLengthCode(RulesOptions r) { return static_cast<int>((r >> 16) & 3); }
constexpr int RulesGoalReplays(RulesOptions r) { return static_cast<int>((r >> 19) & 7); }
constexpr int RulesSkill(RulesOptions r) { return static_cast<int>((r >> 25) & 7); }

// Stored sizes.
inline constexpr size_t kObjectStoredBytes = 208;
inline constexpr size_t kSteeringBlockBytes = 720;
inline constexpr size_t kTeamStoredBytes = 196;
inline constexpr size_t kMatchStateBytes = 1182;
inline constexpr size_t kMotionRecordBytes = 74;

static_assert(sizeof(ObjSteering) == 45 && 16 * sizeof(ObjSteering) == kSteeringBlockBytes);
static_assert(sizeof(GameObject) == 242);
static_assert(sizeof(TeamInGame) == 204);
static_assert(sizeof(MatchState) == kMatchStateBytes);
static_assert(sizeof(WhistleEntry) == 3);

// GameObject offsets.
static_assert(offsetof(GameObject, link) == 0 && offsetof(GameObject, ifacing) == 2);
static_assert(offsetof(GameObject, ix) == 4 && offsetof(GameObject, iy) == 8 &&
              offsetof(GameObject, iz) == 12);
static_assert(offsetof(GameObject, ivx) == 16 && offsetof(GameObject, ivy) == 20 &&
              offsetof(GameObject, ivz) == 24);
static_assert(offsetof(GameObject, x) == 28 && offsetof(GameObject, y) == 32 &&
              offsetof(GameObject, z) == 36);
static_assert(offsetof(GameObject, vx) == 40 && offsetof(GameObject, vy) == 44 &&
              offsetof(GameObject, vz) == 48);
static_assert(offsetof(GameObject, speed) == 52);
static_assert(offsetof(GameObject, motionvals) == 56);
static_assert(offsetof(GameObject, radius) == 68);
static_assert(offsetof(GameObject, direction) == 72);
static_assert(offsetof(GameObject, wantheading) == 74);
static_assert(offsetof(GameObject, facing) == 76);
static_assert(offsetof(GameObject, physwork78) == 78);
static_assert(offsetof(GameObject, prevz) == 80);
static_assert(offsetof(GameObject, objwork1) == 82);
static_assert(offsetof(GameObject, objwork2) == 86);
static_assert(offsetof(GameObject, shortcountdown) == 90);
static_assert(offsetof(GameObject, arrival) == 92);
static_assert(offsetof(GameObject, countdown) == 96);
static_assert(offsetof(GameObject, work100) == 100);
static_assert(offsetof(GameObject, work102) == 102);
static_assert(offsetof(GameObject, partner) == 104);
static_assert(offsetof(GameObject, passstate) == 105);
static_assert(offsetof(GameObject, passlane) == 107);
static_assert(offsetof(GameObject, unused159) == 159);
static_assert(offsetof(GameObject, index) == 160);
static_assert(offsetof(GameObject, crease) == 161);
static_assert(offsetof(GameObject, rosterslot) == 162);
static_assert(offsetof(GameObject, inslot) == 163);
static_assert(offsetof(GameObject, inposition) == 164 && offsetof(GameObject, carrier) == 164);
static_assert(offsetof(GameObject, position) == 165);
static_assert(offsetof(GameObject, acting) == 167);
static_assert(offsetof(GameObject, covered) == 169);
static_assert(offsetof(GameObject, objindex) == 173);
static_assert(offsetof(GameObject, objcodes) == 174);
static_assert(offsetof(GameObject, controller) == 182);
static_assert(offsetof(GameObject, aiwork184) == 184);
static_assert(offsetof(GameObject, condition) == 186);
static_assert(offsetof(GameObject, flags1) == 187);
static_assert(offsetof(GameObject, flags2) == 188);
static_assert(offsetof(GameObject, flags3) == 189);
static_assert(offsetof(GameObject, ratings) == 190);
static_assert(offsetof(GameObject, zonebits) == 206);
static_assert(offsetof(GameObject, lateral) == 207);
static_assert(offsetof(GameObject, startx) == kObjectStoredBytes);
static_assert(offsetof(GameObject, starty) == 212 && offsetof(GameObject, startz) == 216);
static_assert(offsetof(GameObject, startfacing) == 220);
static_assert(offsetof(GameObject, startvx) == 224 && offsetof(GameObject, startvz) == 228);
static_assert(offsetof(GameObject, puckdist) == 232);
static_assert(offsetof(GameObject, puckqdist) == 236);
static_assert(offsetof(GameObject, puckangle) == 240);

// ObjSteering offsets.
static_assert(offsetof(ObjSteering, tz) == 4);
static_assert(offsetof(ObjSteering, aiwork8) == 8);
static_assert(offsetof(ObjSteering, targetspeed) == 12);
static_assert(offsetof(ObjSteering, speedlimit) == 16);
static_assert(offsetof(ObjSteering, aiwork20) == 20);
static_assert(offsetof(ObjSteering, approachspeed) == 24);
static_assert(offsetof(ObjSteering, flags28) == 28);
static_assert(offsetof(ObjSteering, flags29) == 29);
static_assert(offsetof(ObjSteering, aiwork30) == 30);
static_assert(offsetof(ObjSteering, targetobj) == 32);
static_assert(offsetof(ObjSteering, flags33) == 33);
static_assert(offsetof(ObjSteering, aiwork34) == 34);
static_assert(offsetof(ObjSteering, inputheading) == 37);
static_assert(offsetof(ObjSteering, headingtarget) == 39);
static_assert(offsetof(ObjSteering, lookoffset) == 41);
static_assert(offsetof(ObjSteering, tickclear) == 43);
static_assert(offsetof(ObjSteering, aiwork44) == 44);

// TeamInGame offsets.
static_assert(offsetof(TeamInGame, unit) == 2);
static_assert(offsetof(TeamInGame, defpair) == 4);
static_assert(offsetof(TeamInGame, extraattacker) == 6);
static_assert(offsetof(TeamInGame, carrierchain) == 8);
static_assert(offsetof(TeamInGame, onice) == 14);
static_assert(offsetof(TeamInGame, linestate) == 16);
static_assert(offsetof(TeamInGame, chasedist) == 18);
static_assert(offsetof(TeamInGame, sideflags) == 22);
static_assert(offsetof(TeamInGame, nearestword) == 23);
static_assert(offsetof(TeamInGame, energy) == 24);
static_assert(offsetof(TeamInGame, rosterstate) == 64);
static_assert(offsetof(TeamInGame, linework104) == 104);
static_assert(offsetof(TeamInGame, linework) == 105);
static_assert(offsetof(TeamInGame, coachcounta) == 124);
static_assert(offsetof(TeamInGame, coachthreshold) == 128);
static_assert(offsetof(TeamInGame, unitmap) == 132);
static_assert(offsetof(TeamInGame, slotvalues) == 140);
static_assert(offsetof(TeamInGame, bestpassstart) == 195);
static_assert(offsetof(TeamInGame, goalie) == kTeamStoredBytes);
static_assert(offsetof(TeamInGame, nearestqdist) == 198);
static_assert(offsetof(TeamInGame, nearest) == 202);

// MatchState offsets.
static_assert(offsetof(MatchState, periodcount) == 2);
static_assert(offsetof(MatchState, secondsleft) == 4);
static_assert(offsetof(MatchState, tickcountdown) == 6);
static_assert(offsetof(MatchState, lastholder) == 8);
static_assert(offsetof(MatchState, holderx) == 10);
static_assert(offsetof(MatchState, touchpuckz) == 16);
static_assert(offsetof(MatchState, passpower) == 18 && offsetof(MatchState, passaim) == 20);
static_assert(offsetof(MatchState, passtargetx) == 24 && offsetof(MatchState, passtargetz) == 26);
static_assert(offsetof(MatchState, passreceiver) == 22);
static_assert(offsetof(MatchState, lastshooter) == 30);
static_assert(offsetof(MatchState, playflags) == 32);
static_assert(offsetof(MatchState, randomstate) == 33);
static_assert(offsetof(MatchState, pendingaction) == 37);
static_assert(offsetof(MatchState, standstill) == 38);
static_assert(offsetof(MatchState, situationflags) == 39);
static_assert(offsetof(MatchState, rulesflags) == 40);
static_assert(offsetof(MatchState, tickflags) == 41);
static_assert(offsetof(MatchState, work42) == 42);
static_assert(offsetof(MatchState, icingstate) == 45);
static_assert(offsetof(MatchState, icingshooter) == 46);
static_assert(offsetof(MatchState, dumpinx) == 47);
static_assert(offsetof(MatchState, injurystoppage) == 51);
static_assert(offsetof(MatchState, puckwork55) == 55);
static_assert(offsetof(MatchState, goaliestate) == 59 && sizeof(MatchState::goaliestate) == 44);
static_assert(offsetof(MatchState, secondpulse) == offsetof(MatchState, goaliestate) + 2 * sizeof(GoalieState));

// GoalieState offsets.
static_assert(sizeof(GoalieState) == 22);
static_assert(offsetof(GoalieState, flags1) == 1 && offsetof(GoalieState, flags2) == 2);
static_assert(offsetof(GoalieState, pendingstance) == 3);
static_assert(offsetof(GoalieState, chaseword) == 5);
static_assert(offsetof(GoalieState, stancetimer) == 7);
static_assert(offsetof(GoalieState, looktimer) == 11);
static_assert(offsetof(GoalieState, handover) == 15);
static_assert(offsetof(GoalieState, objflags) == 19);
static_assert(offsetof(GoalieState, secondword) == 20);
static_assert(offsetof(MatchState, secondpulse) == 103);
static_assert(offsetof(MatchState, onetimerrequest) == 105);
static_assert(offsetof(MatchState, passreceived) == 107);
static_assert(offsetof(MatchState, breakawaycopy) == 109);
static_assert(offsetof(MatchState, breakaway) == 111);
static_assert(offsetof(MatchState, penshotsetup) == 113);
static_assert(offsetof(MatchState, penshottaken) == 115);
static_assert(offsetof(MatchState, penshotlive) == 117);
static_assert(offsetof(MatchState, penshotcountdown) == 119);
static_assert(offsetof(MatchState, penshooter) == 121);
static_assert(offsetof(MatchState, penshooterslot) == 123);
static_assert(offsetof(MatchState, penshooteraway) == 125);
static_assert(offsetof(MatchState, penwork127) == 127);
static_assert(offsetof(MatchState, delayedcall) == 129);
static_assert(offsetof(MatchState, refsignalhold) == 131);
static_assert(offsetof(MatchState, penaltystoppage) == 133);
static_assert(offsetof(MatchState, boxcount) == 135);
static_assert(offsetof(MatchState, whistlequeue) == 137);
static_assert(offsetof(MatchState, stoppagetype) == 233);
static_assert(offsetof(MatchState, stoppagework) == 235);
static_assert(offsetof(MatchState, penaltywork239) == 239);
static_assert(offsetof(MatchState, penaltywork243) == 243);
static_assert(offsetof(MatchState, work244) == 244);
static_assert(offsetof(MatchState, faceoffx) == 260);
static_assert(offsetof(MatchState, faceoffz) == 262);
static_assert(offsetof(MatchState, savedfaceoffx) == 264);
static_assert(offsetof(MatchState, savedfaceoffz) == 266);
static_assert(offsetof(MatchState, work268) == 268);
static_assert(offsetof(MatchState, endstate) == 272);
static_assert(offsetof(MatchState, fightwork274) == 274);
static_assert(offsetof(MatchState, commandhold) == 276);
static_assert(offsetof(MatchState, abort) == 278);
static_assert(offsetof(MatchState, periodlength) == 280);
static_assert(offsetof(MatchState, fightwork282) == 282);
static_assert(offsetof(MatchState, ctrlwork) == 284);
static_assert(offsetof(MatchState, pulledgoalie) == 286);
static_assert(offsetof(MatchState, ctrlobject) == 288);
static_assert(offsetof(MatchState, ctrlslotstate) == 312);
static_assert(offsetof(MatchState, homectrls) == 336);
static_assert(offsetof(MatchState, awayctrls) == 338);
static_assert(offsetof(MatchState, firsthomeslot) == 340);
static_assert(offsetof(MatchState, firstawayslot) == 342);
static_assert(offsetof(MatchState, ctrlpenwork) == 344);
static_assert(offsetof(MatchState, previnput) == 348);
static_assert(offsetof(MatchState, ctrlhold) == 372);
static_assert(offsetof(MatchState, inputwork564) == 564);
static_assert(offsetof(MatchState, linechangereq) == 612);
static_assert(offsetof(MatchState, anthemwork) == 620);
static_assert(offsetof(MatchState, linechangewin) == 624);
static_assert(offsetof(MatchState, inputwork636) == 636);
static_assert(offsetof(MatchState, inputwork640) == 640);
static_assert(offsetof(MatchState, inputwork688) == 688);
static_assert(offsetof(MatchState, carriertrack) == 736);
static_assert(offsetof(MatchState, startseed) == 764);
static_assert(offsetof(MatchState, teamai) == 768);
static_assert(offsetof(MatchState, aiwork844) == 844);
static_assert(offsetof(MatchState, shootoutcounter) == 866);
static_assert(offsetof(MatchState, shootoutorder) == 867);
static_assert(offsetof(MatchState, aiwork879) == 879);
static_assert(offsetof(MatchState, poslock) == 893);
static_assert(offsetof(MatchState, slotlock) == 905);
static_assert(offsetof(MatchState, lasttouch) == 917);
static_assert(offsetof(MatchState, work921) == 921);
static_assert(offsetof(MatchState, penaltybox) == 926);

// Fixed homes of the working values the AI keeps from one tick to the next.
// Each lives in a stored block (an object's first 208 bytes, its steering
// record, the match state), so a replay or a saved game restored mid-play
// carries on exactly; values recomputed before use each tick live outside.
// One row per value; the asserts below forbid two homes sharing a byte of
// the same block and a home outside its block's stored bytes.
enum class StoredBlockKind : uint8_t { Object, Steering, Match, Team };
struct StoredHome {
  const char* name;
  StoredBlockKind block;
  uint16_t offset;
  uint16_t size;
};
inline constexpr StoredHome aiworkhomes[] = {
    {"decision timer (players)", StoredBlockKind::Object, 82, 4},
    {"positioning timer (players)", StoredBlockKind::Object, 86, 4},
    {"arrival counter (players); count of pass and reception (puck)", StoredBlockKind::Object, 92, 4},
    {"fake counter (shooter)", StoredBlockKind::Object, 100, 2},
    {"shot requests (shooter)", StoredBlockKind::Object, 159, 1},
    {"covered-opponent link", StoredBlockKind::Object, 169, 4},
    {"last band of a forward's target", StoredBlockKind::Object, 184, 2},
    {"watch flag", StoredBlockKind::Steering, 30, 1},
    {"watched object", StoredBlockKind::Steering, 31, 1},
    {"turn-side byte", StoredBlockKind::Steering, 44, 1},
    {"shot kind, quick-shot flag, clear play code", StoredBlockKind::Match, 42, 3},
    {"dump-in crossing x (goalies of both ends)", StoredBlockKind::Match, 47, 4},
    {"goalie states of both ends", StoredBlockKind::Match, 59, 44},
    {"deflection play: flag, follow, countdown, shooter", StoredBlockKind::Match, 246, 8},
    {"shot aim point", StoredBlockKind::Match, 254, 6},
    {"face-off draw direction words", StoredBlockKind::Match, 268, 4},
    {"line-up hold words", StoredBlockKind::Match, 620, 4},
    {"give-and-go: play state, return target, human-started (per side)", StoredBlockKind::Match, 736, 24},
    {"team AI records", StoredBlockKind::Match, 768, 76},
    {"hand-over speed", StoredBlockKind::Match, 844, 4},
    {"hand-over travel direction", StoredBlockKind::Match, 848, 2},
    {"team-mate allowed to take a pass", StoredBlockKind::Match, 850, 2},
    {"screen play: state, passer, deflector, countdown, spot, placed", StoredBlockKind::Match, 852, 14},
    {"stick check used this possession", StoredBlockKind::Match, 636, 4},
    {"skip request of the second face-off puck state", StoredBlockKind::Match, 923, 1},
    {"shot record", StoredBlockKind::Match, 879, 11},
    {"forced pass", StoredBlockKind::Match, 890, 1},
    {"power-play corner bits", StoredBlockKind::Match, 891, 2},
    {"nearest player of the side", StoredBlockKind::Team, 23, 1},
    {"best-pass start index of the side", StoredBlockKind::Team, 195, 1},
};

constexpr size_t StoredBlockBytes(StoredBlockKind k) {
  return k == StoredBlockKind::Object     ? kObjectStoredBytes
         : k == StoredBlockKind::Steering ? sizeof(ObjSteering)
         : k == StoredBlockKind::Team     ? kTeamStoredBytes
                                          : kMatchStateBytes;
}
constexpr bool StoredHomesInside() {
  for (const StoredHome& h : aiworkhomes)
    if (h.size == 0 || h.offset + h.size > StoredBlockBytes(h.block)) return false;
  return true;
}
constexpr bool StoredHomesDisjoint() {
  for (size_t i = 0; i < std::size(aiworkhomes); ++i)
    for (size_t j = i + 1; j < std::size(aiworkhomes); ++j) {
      const StoredHome& a = aiworkhomes[i];
      const StoredHome& b = aiworkhomes[j];
      if (a.block == b.block && a.offset < b.offset + b.size && b.offset < a.offset + a.size) return false;
    }
  return true;
}
static_assert(StoredHomesInside(), "an AI working value lies outside the stored bytes");
static_assert(StoredHomesDisjoint(), "two AI working values share stored bytes");
static_assert(offsetof(GameObject, objwork1) == 82 && offsetof(GameObject, objwork2) == 86 &&
              offsetof(GameObject, arrival) == 92 && offsetof(GameObject, covered) == 169 &&
              offsetof(GameObject, aiwork184) == 184);
static_assert(offsetof(ObjSteering, aiwork30) == 30 && offsetof(ObjSteering, aiwork44) == 44);
static_assert(offsetof(MatchState, work244) + 2 == 246 && offsetof(MatchState, work268) == 268);

// Object template table row (10 bytes).
struct ObjectTemplate {
  int16_t x, y, z;
  uint8_t objective;
  uint8_t spare1;
  uint8_t flags;
  uint8_t spare2;
};
extern const std::array<ObjectTemplate, kNumObjects> objecttemplates;

// Ratings the referee gets at every object initialisation.
extern const std::array<uint8_t, 16> refereeratings;

// Players start off the ice by the benches, whatever the template's x.
inline constexpr int32_t kPlayerStartX = -4440 - 144;

// Run-time links of an object (never stored; set again by the loader).
struct ObjectLinks {
  ObjSteering* steering = nullptr;
  PlayerModel* model = nullptr;       // none for the puck and the nets
  AnimChainCell* chainhead = nullptr;  // none for the puck and the nets
  MotionRecord* motion = nullptr;
  TeamInGame* ownteam = nullptr;
  TeamInGame* otherteam = nullptr;
};

// Run-time links of a side.
struct TeamLinks {
  GameObject* firstobject = nullptr;  // object 0 or 6
  uint8_t* teamblock = nullptr;       // the side's 1292-byte team block of the game block
};

// The match's records. There is one match at a time; these are its state.
extern GameObject gameobjects[kNumObjects];
extern ObjSteering objsteering[kNumObjects];
extern TeamInGame teamingame[2];
extern MatchState matchstate;
extern RulesOptions rulesoptions;
extern MotionRecord objmotion[kNumObjects];
// The chain-head cells of objects 0-12 (state index + 1, 0 empty), stored
// with replays and saved games.
extern AnimChainCell animchaincells[kNumAnimated];
static_assert(sizeof(AnimChainCell) * kNumAnimated == 52);
// The object a person controls whose animations get the stick-handling
// layer (-1 none).
extern int16_t humanplayer;
// Player models of objects 0-12, installed by the 3-D scene set-up.
extern PlayerModel* playermodels[kNumAnimated];

extern ObjectLinks objectlinks[kNumObjects];
extern TeamLinks teamlinks[2];

// Index (0-15) of an object of gameobjects.
int GOIndex(const GameObject& object);
inline ObjSteering* GOSteering(const GameObject& o) { return objectlinks[GOIndex(o)].steering; }
inline PlayerModel* GOModel(const GameObject& o) { return objectlinks[GOIndex(o)].model; }
inline MotionRecord* GOMotion(const GameObject& o) { return objectlinks[GOIndex(o)].motion; }
inline TeamInGame* GOOwnTeam(const GameObject& o) { return objectlinks[GOIndex(o)].ownteam; }
inline TeamInGame* GOOtherTeam(const GameObject& o) { return objectlinks[GOIndex(o)].otherteam; }
// Side of an object by its away bit: 0 home, 1 away.
inline int GOSide(const GameObject& o) { return (o.flags1 & kObjAway) ? 1 : 0; }
// Side (0, 1) of a team record of teamingame.
int TeamSide(const TeamInGame& team);

// Team block layout used by the team reset: dressed players of 56 bytes from
// offset 172, status byte at +42.
inline constexpr size_t kTeamBlockBytes = 1292;
inline constexpr size_t kTeamBlockPlayers = 172;
inline constexpr size_t kDressedPlayerBytes = 56;
inline constexpr size_t kDressedStatus = 42;

// Every record, link, model and animation chain cell cleared (all zero,
// null links): the state before any match (the match-wide reset calls it).
void MatchRecordsResetState();

// Clears the match state except the random state, sets the words whose
// reset value is -1 or 255 and records the random state as the starting
// seed.
void MatchStateReset();

// Resets both side records: cleared except their unit maps; links set; the
// extra attacker -1; the carrier chain -1; the line-code byte 104 255; the
// line state 0; roster states from the team blocks (skaters 0x8004 when the
// status byte is 64 or more, else 0x8002; both goalies 0x8002). A null team
// block leaves every roster state at 0x8002.
void TeamInGameReset(uint8_t* hometeamblock, uint8_t* awayteamblock);

// Releases penalty-box places of objects off the ice, then clears the
// objects and the steering records.
void LUClearObjects();
// Initialises the 16 objects from the template table (every period start
// and every restart). With the ends switched (play flags bit 1) bit 7 of
// every player's first flag byte is inverted.
void LUInitObjects();

// Stored blocks of the match, in the order replays and saved games keep
// them: 16 object prefixes, the steering block, 2 team prefixes, 16 motion
// records, the match state, the rules word.
struct MatchStoredBlock {
  void* data;
  size_t size;
};
inline constexpr size_t kMatchStoredBlockCount = 16 + 1 + 2 + 16 + 1 + 1;
inline constexpr size_t kMatchStoredBytes = 16 * kObjectStoredBytes + kSteeringBlockBytes +
                                            2 * kTeamStoredBytes + 16 * kMotionRecordBytes +
                                            kMatchStateBytes + 4;
std::array<MatchStoredBlock, kMatchStoredBlockCount> MatchStoredBlocks();

// Writes the stored blocks into out (exactly kMatchStoredBytes); false and
// nothing written when the size differs.
bool MatchWriteBlocks(std::span<uint8_t> out);
// Restores the stored blocks from in (exactly kMatchStoredBytes); false and
// nothing changed when the size differs. The unstored fields and links are
// left as they are.
bool MatchReadBlocks(std::span<const uint8_t> in);

// Sets every run-time link of the objects and sides (object n: steering n,
// motion n, model and chain cell n for objects 0-12, team records by the
// away bit of the first flag byte).
void MatchLinkRecords();
