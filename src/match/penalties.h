// Penalties: the judgment of body contacts, the service of a called penalty,
// the penalty clock, the team strengths and the power plays.
//
// A call reaches the whistle queue through RULCallPenalty (match/rules.h);
// when the queue is served, RULServePenalty turns the entry into a roster
// state word of the server (the offender, or the team-mate chosen to serve
// a goalie's penalty), appends him to his team's box list and sends him to
// the box. Once per live game second the first two listed players of each
// team lose a second; a player whose time is up comes back at once unless a
// third penalty of his team is waiting. Everything here reads and writes
// the stored match records only (objects, team records, match state), so
// replays and saved games re-run it identically.
//
// Roster state word (TeamInGame::rosterstate, one per roster slot): with
// bit 15 set a plain state (kRosterOnIce ... kRosterEjected); with bit 15
// clear a penalty, made of the seconds left (mask 0x7FF) and the flags
// below.
#pragma once

#include <cstdint>
#include <span>

struct ANIMSTAT;
struct GameObject;
struct TeamInGame;

inline constexpr int16_t kPenSecondsMask = 0x7FF;
inline constexpr int16_t kPenNew = 0x400;            // assigned in this stoppage
inline constexpr int16_t kPenServed = 0x800;         // time up, waiting to come back
inline constexpr int16_t kPenCoincidental = 0x1000;  // does not cost the team a skater
inline constexpr int16_t kPenDoubleMinor = 0x2000;
inline constexpr int16_t kPenMajor = 0x4000;
// Ignored when two states are compared for coincidental penalties and by
// the strength recount.
inline constexpr int16_t kPenBit9 = 0x200;

// Severity bit 7 of a whistle-queue entry: a goalie's penalty already
// announced once, waiting a second time for a skater to serve it.
inline constexpr uint8_t kSevRetry = 0x80;

// A penalty state (bit 15 clear). A zero word is a cleared record, not a
// penalty: no served penalty is ever left at 0 (its time up sets 0x800).
constexpr bool RULIsPenaltyState(int16_t state) { return state > 0; }

// A team's box list: the roster slots of its penalised players in serving
// order, ended by 255 (TeamInGame bytes 104-123).
std::span<uint8_t, 20> RULBoxList(TeamInGame& team);
// Number of listed slots (up to the first 255).
int RULBoxListCount(const TeamInGame& team);

// Minutes a severity costs (7 for the minor or major of type 29); -1 for a
// severity without time (a game misconduct alone, or a combination no
// caller makes).
int RULPenaltyMinutes(int type, int severity);
// The state word of a new penalty of that many seconds (seconds > 0).
int16_t RULNewPenaltyState(int seconds);

// The roll of the penalty judgments: GMRandom of a range built from the
// offender's discipline, the puck's distance, overtime, the strengths and a
// delayed call; the callers call a penalty when it is small.
int RULCheckPenaltyRoll(const GameObject* offender);
// 2 when the player is out of the game (0x8004), 1 injured (0x8003), else 0.
int RULInjuryState(const GameObject* player);
// The forced-injury word, set by the typed injury word: the next injury
// check injures its player whatever the option and the odds.
void RULForceInjury(bool on);
bool RULInjuryForced();
// Back to the start of a match (the match-wide reset calls it): no injury
// forced, so a word typed in one match cannot injure a player of the next.
void RULResetState();
// A body contact of that impact may injure the player (only with the
// injuries option, unless forced): he leaves the ice with roster state
// 0x8003 (0x8004 when his injury rating, the condition byte, is 75 or
// more), is flagged in the game block, taken out of his lines, and an
// injury stoppage is whistled.
void RULInjuryCheck(GameObject* player, int impact);
// 0 no foul, 1 a penalty shot, 99 the goal is awarded (the net was empty).
int RULBreakawayFoul(GameObject* carrier);

// Event hooks of the check and infraction animations (the animation's
// object is the checker or offender, his contact partner the victim).
// eventvalue is the value of the animation event that fired; the
// infraction judgment acts only on the value 10.
void RULCheckPenalty(ANIMSTAT* state);
void RULHitPenalty(ANIMSTAT* state);
void RULInfractionPenalty(ANIMSTAT* state, int eventvalue);
// The infraction judgment itself, by the offender's animation id (exposed
// for the event hook and for tests).
void RULInfractionJudge(GameObject* offender, int32_t animid);

// The team-mate who serves a goalie's penalty: the skater on the ice, not
// already called, with the lowest score; null when there is none.
GameObject* RULChooseScapegoat(const GameObject* goalie);

// Once per game second of live play (after the game-second pulse).
void RULPowerPlayFlags();
void RULBoxCountdown(TeamInGame& team);
// A listed slot whose seconds ran (slot bit 7: coincidental).
void RULPenaltyExpiry(TeamInGame& team, int slot);
// The player of the roster slot comes back on the first free object.
void RULReturnFromBox(TeamInGame& team, int slot);
// A goal by side t (0 home, 1 away): a short-handed player of the other
// side may leave the box, and the delayed calls are compacted.
void RULReleaseOnGoal(int t);
