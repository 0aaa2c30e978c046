// AI, player actions and animation. This header holds the AI services the
// match calls through its table (match/matchparts.h): the team AI, the
// objective stack and table, the crease and zone tests, the puck's
// possession and the input of controlled players.
//
// Where each prefix lives (files of src/ai/):
//   AI*        team AI, crease and zone tests, puck contacts: this header;
//              the crease and goal-mouth tests in goalrules.cpp (with the
//              goal rules RULGoalScored .. RULBreakawayFoulCall and the
//              shot credit AICreditShotOnGoal: goalrules.h); the puck
//              contacts in possession.cpp
//   AIRunObjective, AIPushObjective and the objective table (AISet*,
//              AIPop*, AIResetToPosition, the handlers' slots):
//              objectives.h, objectives.cpp; the handlers not built yet
//              (the players') objectives_standin.cpp; the bench, the box
//              and the ejection (AIObjBench .. AIObjEPen, AIEnterBox,
//              AIKeepGoaliePulled, AIAnthemPlace): benchbox.h, benchbox.cpp
//   the AI services the set-up, rules, referee and flow call (face-off
//              places, settled test, the drop, anthem places ...):
//              aiservices.h; stand-ins in aiservices_standin.cpp
//   PUCK*      the puck's possession (contacts, take, poke, saves, the
//              loose counter): possession.h, possession.cpp; the puck's
//              objectives 65-67 (AIObjPNorm, AIObjPFaceof, AIObjPFaceof2):
//              puckobjectives.cpp; PUCKMakeLoose: ai_standin.cpp
//   CTRLPlayerInput  input of controlled players: this header;
//              playerinput.cpp, with its helpers (CTRLSteer, CTRLBurst,
//              CTRLHumanPass ...) in playerinput.h (every other CTRL* is
//              the match's control layer, match/control.h)
//   AN*, ANL*, PA*  the animation player (pool, chains, posing):
//              animplayer.cpp; player animation control (PAPlayAnim,
//              PATick, PAPlaceModels ...): playeranim.cpp; root motion,
//              the physics step and the callbacks of classes 0-5:
//              rootmotion.cpp (rootmotion.h); all declared in anim.h
//              except the root-motion routines; the banks' loading
//              (ANLLoadAll, ANLFreeAll, ANLLoadCup) in animload.cpp
//   AnimCallbackTable  the 54 animation-event handlers: animcallbacks.h
//   PAUpdateState .. PADecideState  movement states: movement.h,
//              movement.cpp; PAInterruptCheck, PAChooseLocomotion and the
//              PAStart* choosers: locomotion.cpp; the animation pickers
//              (PASkateAnim, PAStopAnim ...): animpick.cpp;
//              FALLDragPartner and the stick-handling layer: stand-ins in
//              actions_standin.cpp
//   GK*  the goalie (his state record: goaliestate.h), declared in
//              goaliemove.h: shuffle, stance, keeper, ambient and
//              goal-reaction pickers: goaliemove.cpp; idle look (GKIdleLook):
//              goalielook.cpp; skating (GKManualSteer, GKAutoSteer,
//              GKSteerVelocity, GKRootMotion, GKSaveEvents): goaliesteer.cpp;
//              covering the puck and the handlers of classes 34-46 and 51:
//              goaliecallbacks.cpp. Declared in goaliesave.h: shot
//              prediction, save trigger, lists and choice (GKPredictShot,
//              GKSaveDue, GKStartSave ...): goaliesave.cpp; the reaction
//              (GKReactToShot, GKLoosePuck ...): goaliereact.cpp; the
//              contact test (GKChooseCatchPoint): goaliecontact.cpp. The
//              goalie objective (AIObjGoalie, GKCreaseFlags, the dump-in
//              watch), declared in goalieai.h: goalieai.cpp; his spot and
//              the way round the net (GKPositionTarget, GKAvoidNet, which
//              is also AIAdjustTarget): goalieposition.cpp; the controlled
//              goalie (GKForbiddenPoint, GKControlledMove, GKControlTick):
//              goaliecontrol.cpp; the shot harness (GKShot*):
//              goalieshots.h. The AI services they call: goalieservices.h,
//              stand-ins in goalieservices_standin.cpp
//   the player AI's services the movement and pass reception call
//              (AITurnSide, AIFacingCarrier, AIAdjustTarget, the power-play
//              point, the reference opponent ...): playerai.h; stand-ins
//              in playerai_standin.cpp
//   AIOneTimerChoice, AIPassReceived, AIClearReceiveWord: passreception.h
//   AIClearSteerFlag, AISetSteerFlag, AISetHoldFlag: skating.h,
//              steerhold.cpp
//   AISkillFactor .. AIThrottleSpeed  skating formulas: skating.h
//   the goalie state of each end (goal-flag bytes): goaliestate.h
//   AN* of one bank (ANLoadBank, ANFindByName, ANFramePosition, ...):
//              animbank.h; the loading steps and derived tables (ANL*,
//              AnimInfo, AnimCueFrame, SaveCatchTable, ANInfo*): animload.h
//   setbitbuf .. putbits, quantiserange: the bit stream, bitstream.h
//   the built-in animation tables (categories, AnimPropTable,
//              SaveAnimTable, stride keys): animtables.h
//   ACT*       player and referee actions: passes, shots, pick-ups and the
//              carry layer (and PKBoundaryHeight, PKGlassBreakCheck) in
//              shots.cpp; bench, box, celebration, draw and layer
//              starters and handlers and the referee's hop in actions.cpp;
//              both declared in actions.h; the referee's starters and hooks
//              (ACTRef*, ACTMotion*) meanwhile in match/referee.h;
//              ACTSyncIntPos and the joint helpers in playeranim.cpp and
//              rootmotion.cpp (declared in rootmotion.h)
//   Tests watch the stand-ins through anim_testseam.h.
//
// This header is permanent. Until the AI is built these are stand-ins
// (ai_standin.cpp) that record their call in the call trace
// (match/calltrace.h); making the puck loose clears its carrier.
#pragma once

struct GameObject;

// Team AI once per tick; the deflection play's tick; a player's reaction to
// his team's play.
void AITeamThink();
void AIDeflectionPlayTick();
void AITeamPlayReact(GameObject* player);

// Objectives: runs the handler of the object's top objective code from the
// objective table; pushes an objective (a code already on top is only
// restarted).
void AIRunObjective(GameObject* object, int code);
void AIPushObjective(GameObject* object, int code);

// Crease and zone tests: the puck in the goal mouth, a goalie's crease (end
// 0 the -z goal, 1 the +z goal), a skater's crease flag, a skater's zone
// bits.
void AIPuckGoalMouthTest(GameObject* puck);
int AICreaseTest(GameObject* player, int end);
void AIUpdateCreaseFlag(GameObject* player);
void AIUpdateZoneBits(GameObject* player);

// The puck's possession: the contacts of a puck in play; the puck made
// loose (no carrier).
void AIPuckContacts(GameObject* puck);
void PUCKMakeLoose();

// Input of a controlled player from his controller's decoded words.
void CTRLPlayerInput(GameObject* object, int slot);
