// The match engine: playing one match (set-up, frame loop, tear-down), its
// records, tick input and control layer, game clock and statistics, and the
// table through which it calls the services of other modules.
//
// Where each prefix lives (files of src/match/):
//   PG*        playing one match: playgame.h (PGBuildPlainGame: plaingame.h;
//              the shell services PGReadUser ... PGSaveSettings meanwhile
//              stand-ins in playgame_standin.cpp)
//   GL*        frame loop and game tick: gameloop.h
//   GameClock* game clock: gameclock.h
//   GM*        match random numbers and the octant: random.h
//   CTL*       tick input, the sample ring and the control timer: tickinput.h
//   CTRL*      in-game control layer (users, event queues, menu commands,
//              the sampler): control.h; the users' devices, the slot map and
//              the device readers: devices.h; the key poll, key handler
//              table, hot keys and hidden words: keypoll.h;
//              CTRLCountControllers: playercontrol.h; CTRLPlayerInput and
//              the player input's helpers are the AI's (ai/ai.h,
//              ai/playerinput.h)
//   JOY*       joysticks: joysticks.h
//   GO*, Team*, Match*, Rules*  the match's records, their links, resets and
//              stored blocks: objects.h
//   LU*        match set-up on the ice: setup.h;
//              LUClearObjects and LUInitObjects meanwhile in objects.h
//   EV*        two modules: the statistics' event log and counters (EVAdd*,
//              EVLogPenalty, EVCount*, ...) with AddGoalEvent and the PGS*
//              counters in gamestats.h; the commentary and crowd cues
//              (EVZoneCue, EVPeriodEnd, EVClockCommentary, ...) and
//              evannouncehold meanwhile stand-ins in cues_standin.cpp
//   ACTRef*    referee animation starters and hooks: referee.h
//   GF*        game flow: gameflow.h (the state machine gameflow.cpp, the
//              services gameflowsvc.cpp, the camera paths camerapaths.h)
//   RUL*       stoppages, whistles and face-off spots: rules.h; penalties,
//              the penalty clock and power plays: penalties.h
//   AIObjRef*  the referee's objectives: refereeai.h
//   PBOX*      the penalty box's seat queue: penaltybox.h
//   LINEUP*    team line-ups and the automatic line-up: lineup.h
//   LINE*      lines during a match (position lists, unit map, replacements):
//              matchlines.h; energy, the line coach, line-change requests
//              and goalie pulls: linecoach.h
//   COL*       players against the boards and the nets, proximity flags,
//              the net slide and the depth order: boards.h; contact of
//              two players, hits, bumps, falls and body checks (COLPlayers,
//              COLHit ..., PLYTryCheck): contact.h
//   FIGHT*     fights: tension, grudges, the fight chance, the fighters'
//              moves, the watchers and the end with its penalties: fight.h
//              (the fight animations and punches are the AI's, ai/fights.h)
//   PLY*       player reactions (classes 27-31, reaches, shot blocks,
//              evasive turns): reactions.h; body checks: contact.h
//   PK*        puck physics, nets and goal detection: puckphysics.h (the
//              shot code's board height, glass check and release windows
//              are the skater actions', ai/shots.cpp); RULGoalScored, the
//              goal rules, is the AI's (ai/goalrules.cpp)
//   EVGoalScored, EVShotOnGoal, GoalCueState  goal credit and shots on
//              goal: goalcredit.h
//   CMAP*      controller mapping (and cmapinput): controllermap.h
//   PCTL*      controller-to-player assignment and the poke reaches:
//              playercontrol.h
//   KEY*       in-game hot keys and the developer key set: hotkeys.h
//   SREC*      statistics recorder (user records): userstats.h
//   matchparts the table of services (each field named after its function):
//              matchparts.h; the stand-ins' functions are declared there
//   CallTrace  the call trace of the stand-ins and the tick: calltrace.h
//   Match*Reset*  the match-wide resets: this header
#pragma once

// Match-wide reset: every match module and every stand-in of a service the
// match drives (animation, arena, replay, in-game menus, in-game GUI,
// network client, the match's audio) back to its state before any match,
// each through its own reset. The match set-up calls it first thing
// (PGPrepareGame), so that nothing of one match leaks into the next. What
// the match is handed from outside is left as it is: the game block, the
// play settings and the headless switch, the front end's intro report, the
// service tables and the control layer's device readers.
void MatchReset();

// MatchReset, and also what the match is handed, back to a fresh program's:
// no game block, default settings, the front end's state, the call trace off
// and empty, and every service table of the match back to its defaults.
// Tests call this before and after each case.
void MatchResetAll();
