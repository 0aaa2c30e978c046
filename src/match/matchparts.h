// The match's table of services: everything the frame loop, the game tick,
// the match set-up, the records, the clock and the statistics call in other
// match modules and in the AI, other than through a module's own header.
//
// Each field is named after the function it holds, and the default table
// (matchpartsdefaults, in matchparts.cpp) sets each field from the function
// of the same name, so that one search for a name finds the call site, the
// table entry and the body. The table is complete from the start and no
// entry is ever null: where a module is not built yet its function is a
// stand-in, in a *_standin.cpp file of the folder that will own it (the
// prefixes and files are listed in match/match.h and ai/ai.h). A module
// that lands deletes its stand-in bodies and defines the same functions;
// the table does not change. Callers always call through the table, so that
// tests can put their own entries in to watch the calls (and put the
// defaults back through the match-wide reset).
//
// What the stand-ins do: each records its call in the call trace
// (match/calltrace.h) and does the least the callers rely on:
//  - the whistle stops play and records the stoppage type in the match
//    state (the word the game flow reads);
//  - the period start puts the objects in their starting places and starts
//    the period clock;
//  - the game flow drops the puck whenever play is stopped, runs the next
//    period after a period-end whistle and, after the game-end whistle,
//    starts the period-end screen, which ends the match;
//  - pushing an objective pushes it onto the object's objective stack;
//  - making the puck loose clears its carrier;
//  - the controller slot and roster assignments set the object's fields.
// The services called from the records, the clock and the statistics
// (penalty box, penalty shot end, clock and penalty cues, period progress,
// the line coach, the statistics recorder's counters, the stat tokens) are
// called every game second or for every event, outside the fixed order of
// the tick, so their stand-ins do not record a trace entry; they do nothing
// except keep the announcement hold they are given.
#pragma once

#include <cstdint>

struct GameObject;
struct TeamInGame;

struct MatchParts {
  // Controller binding and decoding.
  void (*CMAPAssignControllers)();
  void (*CMAPReadController)(int slot);
  void (*CTRLPlayerInput)(GameObject* object, int slot);
  void (*PCTLSetSlot)(GameObject* object, int slot);
  // Binds controller slot to object (-1 releases the slot's player); the
  // object a new controller of a side takes (-1 none).
  void (*PCTLAssign)(int slot, int object);
  int (*CMAPNearestPlayer)(int side);
  // A player who takes the puck (or starts a fight) is followed by a
  // controller of his side.
  void (*PCTLFollowPlayer)(int object);
  // A computer defender's poke reaches (the body-check search).
  void (*PCTLReachA)(GameObject* player);
  void (*PCTLReachB)(GameObject* player);

  // Rules, penalties and the penalty box.
  void (*RULPenaltyTick)();
  void (*RULWhistle)(GameObject* player, int type, int severity);
  void (*RULPenaltyShotEnd)();
  void (*PBOXRemove)(GameObject* player);
  // The goal handling when the puck crosses a goal's scoring plane.
  void (*RULGoalScored)(GameObject* net);
  // The penalty Part's side of a stoppage: the per-second penalty work, the
  // team strengths recounted, a queued penalty served (queue index), a
  // penalty shot started; the box emptied and a seat handed over; fights
  // reset.
  void (*RULPenaltySecond)();
  void (*RULRecountStrengths)();
  void (*RULServePenalty)(int index);
  void (*RULPenaltyShotStart)();
  void (*PBOXClear)();
  void (*PBOXReplace)(GameObject* player, int slot);
  void (*FIGHTReset)();

  // Lines, energy and the line coach.
  void (*LINEGoaliePullTick)();
  void (*LINEBenchRecover)();
  void (*LINEEnergyDrain)(GameObject* player);
  void (*LINEToggleGoalie)(int side);
  int (*LINERequestChange)(int side, int unit);
  void (*LINECoachByClock)(int minutesleft);
  // Position lists (roster slots, ended by a negative entry), built at the
  // start of a match with the absent players taken out; the coach's period
  // start.
  const int8_t* (*LINEPositionList)(int side, int list);
  void (*LINEBuildLists)();
  void (*LINEDropAbsent)(int side);
  void (*LINECoachReset)();
  // A player injured or ejected taken out of his side's lines.
  void (*LINERemovePlayer)(int side, int slot);

  // Team AI, objectives, crease tests and the puck's possession.
  void (*AITeamThink)();
  void (*AIDeflectionPlayTick)();
  void (*AITeamPlayReact)(GameObject* player);
  void (*AIPuckGoalMouthTest)(GameObject* puck);
  int (*AICreaseTest)(GameObject* player, int end);
  void (*AIUpdateCreaseFlag)(GameObject* player);
  void (*AIUpdateZoneBits)(GameObject* player);
  void (*AIRunObjective)(GameObject* object, int code);
  void (*AIPushObjective)(GameObject* object, int code);
  void (*AIPuckContacts)(GameObject* puck);
  void (*PUCKMakeLoose)();

  // Collisions, proximity and the puck's physics.
  void (*COLDepthSort)();
  void (*COLBoardProximity)(GameObject* object);
  void (*COLNetProximity)(GameObject* object);
  void (*COLCornerZone)(GameObject* object);
  void (*COLNetSlide)(GameObject* net);
  int (*COLBoards)(GameObject* object);
  void (*COLPlayers)(GameObject* object, GameObject* other);
  void (*PLYTurnReact)(GameObject* object, GameObject* other);
  void (*PKAttachToStick)();
  void (*PKUpdate)();

  // Match set-up on the ice.
  void (*LUStartPeriod)();
  void (*LUShootoutPositions)();
  void (*LUAssignRosterPlayer)(GameObject* object, int slot);
  void (*LUSetPeriodProgress)(int forced);
  void (*LUMakeLineChange)(int side);
  void (*LUPlaceTeam)(int side);
  void (*LUShootoutNext)();

  // Commentary and crowd cues.
  void (*EVZoneCue)();
  void (*EVPeriodEnd)(int period);
  void (*EVIntermission)();
  void (*EVGameEnd)();
  void (*EVClockCommentary)(int period, int secondsleft);
  void (*EVTimeLeftCall)(int period, int secondsleft);
  void (*EVSetAnnouncementHold)(int32_t ticks);
  void (*EVPenaltyAnnounce)(GameObject* player, int type, int minutes, int flag);
  // Cues of the whistle, the referee and the flow.
  void (*EVWhistleCrowd)(GameObject* player, int type, int flag);
  void (*EVStoppageCall)(GameObject* player, int type);
  void (*EVWhistleBlown)(int type);
  void (*EVPenaltySpeech)(GameObject* player, int type);
  void (*EVDelayedPenaltyCall)(GameObject* player);
  void (*EVPowerPlayCall)();
  void (*EVStoppageDone)();
  void (*EVGoalAnnouncement)();
  void (*EVScheduleGoalCall)();
  void (*EVFlashFaceoff)();
  // Passes: one completed to a team-mate, one taken by an opponent, a pass
  // that ended loose.
  void (*EVPassReceived)(GameObject* passer, GameObject* receiver);
  void (*EVPassIntercepted)(GameObject* player);
  void (*EVLoosePuckCall)();
  void (*EVPenaltyShotAwarded)();
  void (*EVWhistleLive)();
  void (*EVPeriodStart)(int period);
  void (*EVAnthemCue)();
  void (*EVIntermissionStats)();
  void (*EVStartingGoaliesCall)();
  // The puck rang off a post or the crossbar.
  void (*EVPostCall)();
  // A player injured by a body contact.
  void (*EVInjuryCall)(GameObject* player);
  // A penalty running out: its last 90 seconds (seconds left), the box
  // camera over its last 5, the team back at full strength when it ends.
  void (*EVPenaltyExpiringCall)(TeamInGame* team, int slot, int secondsleft);
  void (*EVBoxCameraCue)(TeamInGame* team);
  void (*EVFullStrengthCall)(TeamInGame* team);
  // The line rules' cues: a touch that judges or waves off an icing, a
  // breakaway found as the puck crosses a blue line, the delayed-offside
  // tag taken off the screen.
  void (*EVIcingCall)(GameObject* player);
  void (*EVBreakawayCall)(GameObject* carrier);
  void (*EVTagHide)();
  // The puck contacts' and the puck objective's cues: the crowd's reaction
  // to a shot, a deflection, a poke check, the goalie's saves (a catch, a
  // cover, a coded save), a turnover and a pick-up, the first possession
  // after a drop (which counts the face-off win), the breakout, the
  // odd-man rush, the unattended puck, dump-ins and clears, the crowd
  // following the play, the drop between two centres.
  void (*EVCrowdShotReact)(GameObject* player);
  void (*EVDeflectionCall)(GameObject* player);
  void (*EVPokeCheckCall)(GameObject* player);
  void (*EVSaveCallA)(GameObject* goalie);
  void (*EVSaveCallB)(GameObject* goalie);
  void (*EVSaveCall)(GameObject* goalie, int code);
  void (*EVTurnoverCall)(GameObject* taker);
  void (*EVPickupCall)(GameObject* taker);
  void (*EVPuckRecovered)(GameObject* taker);
  void (*EVBreakoutCall)(GameObject* carrier);
  void (*EVOddManRushCall)(int attackers, int defenders);
  void (*EVUnattendedPuckCall)();
  void (*EVDumpInCall)(GameObject* player, int code);
  void (*EVClearingCall)(GameObject* player, int code);
  void (*EVCrowdFollowPlay)();
  void (*EVFaceoffCall)(GameObject* homecentre, GameObject* awaycentre);
  // The computer carrier's cues: the carrier every tick, a shot's wind-up
  // reaching the one-timer call, a wind-up cancelled, a drop pass made, a
  // quick shot's speed, a line change on a dump, the offside tag shown.
  void (*EVCarrierCall)(GameObject* carrier);
  void (*EVOneTimerCall)(GameObject* shooter);
  void (*EVSlapShotCall)(GameObject* shooter);
  void (*EVPassMade)(GameObject* passer, GameObject* receiver);
  void (*EVShotSpeedCall)(GameObject* shooter);
  void (*EVLineChangeCall)(GameObject* carrier);
  void (*EVTagShow)();

  // Game flow.
  void (*GFInitGame)(int loadrequest);
  void (*GFStartPresentation)(int resumed);
  int (*GFUpdate)();
  void (*GFFreeMatch)();
  int (*GFIsPlayLive)();

  // Hot keys: the camera key operation.
  void (*KEYCameraKey)(int32_t key);

  // Statistics recorder (user records): side counters take the side (0, 1);
  // slot counters the acting controller slot or -1/-2 for the computer of
  // the home/away side.
  void (*SRECEndOfGame)();
  void (*SRECPenaltyMinutes)(int side, int minutes);
  void (*SRECPowerPlay)(int side);
  void (*SRECShortHanded)(int side);
  void (*SRECSetupPlay)(int slot);
  void (*SRECHit)(int slot);

  // Stat-token engine's penalty summary: clock seconds left, period count,
  // side, roster slot, stoppage type byte, severity byte.
  void (*STEmitPenaltySummary)(int secondsleft, int periodcount, int side, int slot, int type,
                               int severity);
  // Its goal card: seconds left, period count, side, scorer, assists (-1
  // none), situation code, 0, home and away goals (ingame/tokens.h).
  void (*STEmitGoalSummary)(int secondsleft, int period, int side, int scorer, int assist1,
                            int assist2, int situation, int zero, int homegoals, int awaygoals);
};

// The table in use, and the default table it starts with (and is reset to).
extern MatchParts matchparts;
extern const MatchParts matchpartsdefaults;

// ---- the match's functions the table holds -------------------------------------
// (The AI's are declared in ai/ai.h, the stat tokens' in ingame/ingame.h.)

// Controller mapping: binds controllers to players each tick, and decodes
// the controller of the object being updated into cmapinput.
void CMAPAssignControllers();
void CMAPReadController(int slot);
// The four decoded input words of the controller being read for the object
// being updated (reset to 0 for an object without a controller).
struct DecodedInput {
  int32_t input;
  int32_t pressed;
  int32_t changed;
  int32_t held;
};
extern DecodedInput cmapinput;

// Controller-to-player assignment: the object's controller slot (-1 none).
void PCTLSetSlot(GameObject* object, int slot);
// Gives a controller slot (0-11) to an object (0-11).
void PCTLAssign(int slot, int object);
void PCTLFollowPlayer(int object);
void PCTLReachA(GameObject* player);
void PCTLReachB(GameObject* player);
// The side's player nearest the puck for a controller hand-over.
int CMAPNearestPlayer(int side);

// Rules (match/rules.h): the penalty clocks and the whistle queue's watch
// every tick; the whistle (stoppage type and severity; player null for a
// whistle of the clock); the end of a penalty shot.
void RULPenaltyTick();
void RULWhistle(GameObject* player, int type, int severity);
void RULPenaltyShotEnd();
// The goal handling (stand-in in puckservices_standin.cpp until the goal
// rules land: the call is recorded and play stops with a goal whistle).
void RULGoalScored(GameObject* net);
// Penalty box: releases the player's penalty-box place (nothing when he
// holds none).
void PBOXRemove(GameObject* player);
// Penalties: the per-second work after the game-second pulse, the team
// strengths, a queued penalty served (ends with RULRecordStoppage of its
// type), the penalty shot's start; the box emptied, a seat handed over to
// an incoming roster slot; the fights' reset.
void RULPenaltySecond();
void RULRecountStrengths();
void RULServePenalty(int index);
void RULPenaltyShotStart();
void PBOXClear();
void PBOXReplace(GameObject* player, int slot);
void FIGHTReset();

// Lines: the goalie pull and bench recovery once per game second, the energy
// drain of every object each tick, the goalie toggle and line-change
// commands, and the computer coach's check by the clock (minutes left).
void LINEGoaliePullTick();
void LINEBenchRecover();
void LINEEnergyDrain(GameObject* player);
void LINEToggleGoalie(int side);
int LINERequestChange(int side, int unit);
void LINECoachByClock(int minutesleft);
// Position lists of a side by list number (below): up to 18 roster slots,
// ended by a negative entry.
inline constexpr int kListCentresByAttack = 0;
inline constexpr int kListDefenceByAttack = 6;
inline constexpr int kListDefenceByDefence = 7;
inline constexpr int kListForwardsByAttack = 8;
inline constexpr int kListForwardsByDefence = 9;
const int8_t* LINEPositionList(int side, int list);
void LINEBuildLists();
void LINEDropAbsent(int side);
void LINECoachReset();
// Takes a roster slot out of every entry of the side's line table and
// refills them (his roster state must already make him unavailable).
void LINERemovePlayer(int side, int slot);

// Collisions and proximity of the tick; the nets sliding back while play is
// stopped.
void COLDepthSort();
void COLBoardProximity(GameObject* object);
void COLNetProximity(GameObject* object);
void COLCornerZone(GameObject* object);
void COLNetSlide(GameObject* net);
// Contacts of the physics step (not traced: they run inside every object's
// step): a player or the referee against the boards and the nets (1 when
// anything moved him; match/boards.h), and two players or the referee
// closer than their radii (the stand-in does nothing).
int COLBoards(GameObject* object);
void COLPlayers(GameObject* object, GameObject* other);
// A turn or stumble reaction of the object toward the other (the stand-in,
// match/reactions_standin.cpp, is traced and does nothing).
void PLYTurnReact(GameObject* object, GameObject* other);
// The puck: placed at its carrier's stick; its physics and goal tests.
void PKAttachToStick();
void PKUpdate();

// Match set-up on the ice: the start of a period, the shootout's places, a
// roster player put on an object, the period progress for the presentation,
// a side's line change and placement, the next shootout shot (the rest of
// the set-up: match/setup.h; LUClearObjects and LUInitObjects are in
// match/objects.h).
void LUStartPeriod();
void LUShootoutPositions();
void LUAssignRosterPlayer(GameObject* object, int slot);
void LUSetPeriodProgress(int forced);
void LUMakeLineChange(int side);
void LUPlaceTeam(int side);
void LUShootoutNext();

// Commentary and crowd cues: the zone cue each tick, the period and game
// ends, the clock's cues every game second, the announcement hold
// (evannouncehold, timer ticks) and the announcer's penalty call. The
// statistics' event log (also EV*) is match/gamestats.h.
void EVZoneCue();
void EVPeriodEnd(int period);
void EVIntermission();
void EVGameEnd();
void EVClockCommentary(int period, int secondsleft);
void EVTimeLeftCall(int period, int secondsleft);
void EVSetAnnouncementHold(int32_t ticks);
void EVPenaltyAnnounce(GameObject* player, int type, int minutes, int flag);
// The whistle's and the referee's cues and the flow's commentary calls
// (the announcements of a goal and a penalty set the announcement hold).
void EVWhistleCrowd(GameObject* player, int type, int flag);
void EVStoppageCall(GameObject* player, int type);
void EVWhistleBlown(int type);
void EVPenaltySpeech(GameObject* player, int type);
void EVDelayedPenaltyCall(GameObject* player);
void EVPowerPlayCall();
void EVStoppageDone();
void EVGoalAnnouncement();
void EVScheduleGoalCall();
void EVFlashFaceoff();
void EVPassReceived(GameObject* passer, GameObject* receiver);
void EVPassIntercepted(GameObject* player);
void EVLoosePuckCall();
void EVPenaltyShotAwarded();
void EVWhistleLive();
void EVPeriodStart(int period);
void EVAnthemCue();
void EVIntermissionStats();
void EVStartingGoaliesCall();
void EVPostCall();
void EVInjuryCall(GameObject* player);
void EVPenaltyExpiringCall(TeamInGame* team, int slot, int secondsleft);
void EVBoxCameraCue(TeamInGame* team);
void EVFullStrengthCall(TeamInGame* team);
void EVIcingCall(GameObject* player);
void EVBreakawayCall(GameObject* carrier);
void EVTagHide();
void EVCrowdShotReact(GameObject* player);
void EVDeflectionCall(GameObject* player);
void EVPokeCheckCall(GameObject* player);
void EVSaveCallA(GameObject* goalie);
void EVSaveCallB(GameObject* goalie);
void EVSaveCall(GameObject* goalie, int code);
void EVTurnoverCall(GameObject* taker);
void EVPickupCall(GameObject* taker);
void EVPuckRecovered(GameObject* taker);
void EVBreakoutCall(GameObject* carrier);
void EVOddManRushCall(int attackers, int defenders);
void EVUnattendedPuckCall();
void EVDumpInCall(GameObject* player, int code);
void EVClearingCall(GameObject* player, int code);
void EVCrowdFollowPlay();
void EVFaceoffCall(GameObject* homecentre, GameObject* awaycentre);
void EVCarrierCall(GameObject* carrier);
void EVOneTimerCall(GameObject* shooter);
void EVSlapShotCall(GameObject* shooter);
void EVPassMade(GameObject* passer, GameObject* receiver);
void EVShotSpeedCall(GameObject* shooter);
void EVLineChangeCall(GameObject* carrier);
void EVTagShow();
// The commentary's announcement hold countdown in timer ticks (negative:
// none); the frame loop counts it down.
extern int32_t evannouncehold;
// The longest hold anything sets (the game end's); a saved file holding a
// longer one is refused.
inline constexpr int32_t kAnnounceHoldLongest = 1000;
// Back to the state before any match: no announcement hold (the match-wide
// reset calls it).
void EVCueResetState();

// Game flow (match/gameflow.h): started once per match with the load
// request, the opening presentation (resumed or not), one update per tick
// (negative: the match ends), the match's resources freed at the tear-down,
// the play-live flag.
void GFInitGame(int loadrequest);
void GFStartPresentation(int resumed);
int GFUpdate();
void GFFreeMatch();
int GFIsPlayLive();

// Hot keys: the camera key operation (a camera code).
void KEYCameraKey(int32_t key);

// Statistics recorder: the end of the game (credits the result and writes
// the user records) and the counters the statistics feed it.
void SRECEndOfGame();
void SRECPenaltyMinutes(int side, int minutes);
void SRECPowerPlay(int side);
void SRECShortHanded(int side);
void SRECSetupPlay(int slot);
void SRECHit(int slot);
