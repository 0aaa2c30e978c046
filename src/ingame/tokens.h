// The stat-token engine: which statistic the heads-up display's stat card
// shows at a face-off, the event cards of goals, penalties, injuries and
// power plays, and the three stars of the game.
//
// Where each piece lives (files of src/ingame/):
//   stattoken.cpp    the grade block "STATIS", grading, the choice, STEmit,
//                    the commentary follow-ups, the three stars
//   skaterfacts.cpp  the 71 skater facts (predicate and emitter each)
//   goaliefacts.cpp  the 37 goalie facts
//   teamfacts.cpp    the 63 team facts
//   eventtokens.cpp  goal, penalty, injury and power-play cards
//   stattoken_facts.h  what the fact files share with the engine
//
// Every interest grade is two bits: 0 not worth showing, 1 worth showing,
// 2 well worth showing, 3 shown in this match (final until the next
// STInit). Subjects: 0-35 skaters (18 x side + roster slot 0-17), 36-39
// goalies (36 + 2 x side + goalie, goalie 0 roster slot 18, 1 slot 19),
// 255 returned for a team fact, -1 none (or, for STSetSituation, any
// subject on the ice).
//
// All of it runs on the main thread, in the game flow's step and the
// match's event code. Its random draws come from a generator of its own,
// restarted by STInit from the match seed, never from the match generator:
// a presentation setting such as colour commentary (which decides whether
// the follow-up draws happen) must not change the match.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

// The stat-token slot: word 0 the kind (0-56), words 1-19 its arguments,
// and the chosen-subject word (-1: the card shows nothing).
struct StatToken {
  int32_t words[20];
  int32_t subject;
};

inline constexpr int kSTKinds = 57;
inline constexpr int kSTBlockBytes = 800;
inline constexpr int kSTSkaterFacts = 71;
inline constexpr int kSTGoalieFacts = 37;
inline constexpr int kSTTeamFacts = 63;
inline constexpr int kSTTeamSubject = 255;

// Words each kind writes, its kind word included; the words after them keep
// what an earlier token left.
inline constexpr std::array<int, kSTKinds> kSTWordCount = {
    7,  5,  5,  7,  11, 11, 5,  6,  1,  7,  6,  12, 8,  9,  7,  9,  6,  14, 5,
    10, 12, 6,  12, 10, 9,  9,  9,  10, 10, 15, 6,  6,  6,  8,  6,  9,  4,  7,
    8,  5,  4,  9,  14, 8,  8,  7,  8,  10, 12, 10, 9,  7,  6,  9,  6,  6,  9};

// Kinds with a name used by the game flow.
inline constexpr int kSTTonightPowerplay = 0;
inline constexpr int kSTGoalSummary = 4;
inline constexpr int kSTTeamSeasonPPCompare = 20;

// ---- the engine ---------------------------------------------------------------
// Takes and clears the grade block, points the engine at the game flow's
// slot (stattokenslot), restarts the engine's generator from the match seed
// of the game block (pggame) and grades every fact of every subject.
void STInit();
// Gives the grade block back (nothing when none is held).
void STFree();
// Stores the subject code and the 10 on-ice subject bytes (255 an empty
// place), then grades again every slot whose grade is not 3.
void STSetSituation(int subject, const uint8_t* onice);
// Points the engine at the slot, chooses a fact for the stored situation and
// lets it write its token. The subject code of the fact, 255 for a team
// fact, -1 when nothing was written (the slot is then left alone).
int STChooseToken(StatToken* slot);
// Marks the last chosen fact used (grade 3); nothing when no fact was chosen
// since STInit. Returns value.
int STCheckAgain(int value);
// Writes the kind and its word count minus one argument words into the
// slot; missing arguments are 0, extra ones are dropped. A kind outside
// 0-56 or no slot writes nothing.
void STEmit(int kind, std::initializer_list<int32_t> args);
// Goalie fact k of side t, goalie g (0 slot 18, 1 slot 19) written without
// reading its grade (the anthem's vitals card); recorded as the last choice.
void STEmitGoalie(int side, int goalie, int fact);
// Chooses the three stars into the statistics part of the game block.
void STThreeStars();
// The category mask of star n (0-2) of the last STThreeStars.
int STStarMask(int star);

// ---- event tokens ---------------------------------------------------------------
// A goal: clock seconds left, period (unused), scoring side, scorer's roster
// slot, first and second assist (-1 none), situation code (0 even, 1 power
// play, 2 short-handed, + 4 empty net), 0, home and away goals.
void STEmitGoalSummary(int secondsleft, int period, int side, int scorer, int assist1,
                       int assist2, int situation, int zero, int homegoals, int awaygoals);
// A player injured (roster slot, side).
void STEmitInjury(int slot, int side);
// A power play begins for the side; the pending flag is set either way.
void STEmitPowerplay(int side);
// (The penalty card, STEmitPenaltySummary, is declared in ingame/ingame.h
// with the arguments the match hands it.)

// The power-play-pending flag: set by every STEmitPowerplay, cleared by the
// game flow when it shows a pending power-play card.
extern int32_t stpowerplaypending;
// The commentary follow-up flag: nonzero once a statistics commentary has
// been posted during the current presentation; the game flow clears it
// before each choice.
extern uint8_t stcommentaryposted;
// The team rating bytes of each side the match-up preparation copies from
// the team records (the power-play card reads bytes 6 and 7); 0 until set.
void STSetTeamRatings(int side, const uint8_t* ratings);

// The game flow's token slot (the heads-up display draws it).
extern StatToken stattokenslot;
// The object index (0-11) of the scorer of the goal card in the game
// flow's slot; -1 when the slot holds no goal card or he is not on the ice.
int STScorerObject();

// ---- inspection (tests, the match runner) -----------------------------------------
// The grade block, null while none is held.
const uint8_t* STGradeBlock();
// Grade of fact k of a subject code (0-39), or of a team fact (subject 255
// + side, that is 255 home, 256 away); -1 for a bad subject or fact or no
// block.
int STGetGrade(int subject, int fact);
void STSetGrade(int subject, int fact, int grade);
// The last chosen fact: its row's subject code (team rows 255 and 256) and
// fact index; false when none since STInit.
bool STLastChoice(int* subject, int* fact);
// Called once per token written, with the subject of a chosen or goalie
// fact (255 a team) or -1 for an event card (null: none); the match runner
// prints the tokens with it. STResetState keeps it.
using STWatch = void (*)(const StatToken& slot, int subject);
void STSetWatch(STWatch watch);

// Back to the state before any match: no block, no choice, flags clear.
void STResetState();
