// What the fact files (skaterfacts, goaliefacts, teamfacts, eventtokens)
// share with the stat-token engine: the signatures of predicates and
// emitters, the fact table, and readers of the statistics records.
//
// Predicates grade 0-2 from the records only (plus the match clock and the
// game block); emitters write one token with STEmit and may post a colour
// commentary, whose result goes into the follow-up flag (stpost).
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "ingame/tokens.h"
#include "match/gamestats.h"
#include "shell/dbrecords.h"
#include "shell/gameinfo.h"
#include "shell/leaguestats.h"

using STPlayerPredicate = int (*)(const PlayerGameStats& g, const db::CareerStats& c,
                                  const db::SeasonStats& s, int po);
using STPlayerEmitter = void (*)(const PlayerGameStats& g, const db::CareerStats& c,
                                 const db::SeasonStats& s, int po, int index);
using STTeamPredicate = int (*)(const TeamGameStats& g, const db::TeamStatsRecord& r,
                                const db::GameInfo& game, int side);
using STTeamEmitter = void (*)(const TeamGameStats& g, const db::TeamStatsRecord& r,
                               const db::GameInfo& game, int side, int po);

// The fact table in its order: skater, goalie and team predicates, then
// team, skater and goalie emitters. A null predicate grades 0; every
// emitter is present.
struct STFactTable {
  std::array<STPlayerPredicate, kSTSkaterFacts> skaterpredicate;
  std::array<STPlayerPredicate, kSTGoalieFacts> goaliepredicate;
  std::array<STTeamPredicate, kSTTeamFacts> teampredicate;
  std::array<STTeamEmitter, kSTTeamFacts> teamemitter;
  std::array<STPlayerEmitter, kSTSkaterFacts> skateremitter;
  std::array<STPlayerEmitter, kSTGoalieFacts> goalieemitter;
};
inline constexpr int kSTFactTableEntries = 2 * (kSTSkaterFacts + kSTGoalieFacts + kSTTeamFacts);
static_assert(kSTFactTableEntries == 342);

extern const std::array<STPlayerPredicate, kSTSkaterFacts> stskaterpredicates;
extern const std::array<STPlayerEmitter, kSTSkaterFacts> stskateremitters;
extern const std::array<STPlayerPredicate, kSTGoalieFacts> stgoaliepredicates;
extern const std::array<STPlayerEmitter, kSTGoalieFacts> stgoalieemitters;
extern const std::array<STTeamPredicate, kSTTeamFacts> stteampredicates;
extern const std::array<STTeamEmitter, kSTTeamFacts> stteamemitters;
const STFactTable& STPredicateTable();

// The engine's own generator, 0..32767 (restarted by STInit).
int STRandom();
// A commentary post's result into the follow-up flag.
void stpost(int result);

// ---- the match and the game block as the facts read them ------------------------------
// The game block being played (null: the facts read zero records).
const db::GameInfo* stgame();
// The side's team statistics record in the block.
const db::TeamStatsRecord& stteamrecord(const db::GameInfo& game, int side);
bool stcolour();                 // colour commentary is on
bool stleague(const db::GameInfo& game);  // not an exhibition (mode byte not 0)
int stexh(const db::GameInfo& game);      // 1 in an exhibition
int sttoday(const db::GameInfo& game);    // the game's day number
bool stpowerplay();              // a power play is in progress
int stperiod();                  // the match period (0-2, 3 and later overtime)
int stloggedperiod();            // the period number the event log records
int stsecondsleft();
// The regulation period length of the game block's rules word (300, 600,
// 1200 or 1200 seconds for its period-length field 0-3).
int stperiodlength();
// A time of the match as the stat cards read it: period x 1200 + the
// seconds played in that period (period length minus seconds left).
inline int stmatchtime(int period, int secondsleft) { return period * 1200 + (stperiodlength() - secondsleft); }
// The player's line-up record of roster index 20 x side + slot (null when
// the index or the block is bad).
const db::DressedPlayer* stplayer(int index);
inline int stside(int index) { return index / 20; }
inline int stslot(int index) { return index % 20; }

// A day number stored as 16 bits is valid when neither -1 nor 0.
inline bool stvalidday(int day) { return day != -1 && day != 0; }

// ---- record readers --------------------------------------------------------------------
inline int strd16(const void* base, int offset) {
  int16_t v;
  std::memcpy(&v, static_cast<const uint8_t*>(base) + offset, 2);
  return v;
}
inline int strd8(const void* base, int offset) { return static_cast<const uint8_t*>(base)[offset]; }
// A stored day number: unsigned 16 bits, 0xFFFF for none (-1).
inline int strdday(const void* base, int offset) {
  uint16_t v;
  std::memcpy(&v, static_cast<const uint8_t*>(base) + offset, 2);
  return v == 0xFFFF ? -1 : v;
}

// Fields of the skater stat line, in their order.
enum STSkaterField { kSkGP, kSkG, kSkA, kSkPTS, kSkPM, kSkPPG, kSkSHG, kSkGWG, kSkGTG, kSkSOG, kSkPIM };
// Fields of the goalie stat line.
enum STGoalieField {
  kGoGP, kGoMIN, kGoGAA, kGoGA, kGoSV, kGoW, kGoL, kGoT, kGoSA, kGoG, kGoA, kGoPTS, kGoPIM,
  kGoCount, kGoSO
};

// A stat line: 16-bit signed fields at a record offset.
struct STLine {
  const uint8_t* base;
  int operator[](int field) const { return strd16(base, 2 * field); }
};
inline STLine stline(const void* record, int offset) {
  return STLine{static_cast<const uint8_t*>(record) + offset};
}

// Skater lines: C career, T team-season, LG last game (career record), L
// league season (season record), in the phase the playoff flag selects.
inline STLine stskC(const db::CareerStats& c, int po) { return stline(&c, po ? 44 : 20); }
inline STLine stskT(const db::CareerStats& c, int po) { return stline(&c, po ? 92 : 68); }
inline STLine stskLG(const db::CareerStats& c) { return stline(&c, 116); }
inline STLine stskL(const db::SeasonStats& s, int po) { return stline(&s, po ? 28 : 4); }
// Goalie lines.
inline STLine stgoC(const db::CareerStats& c, int po) { return stline(&c, po ? 52 : 20); }
inline STLine stgoT(const db::CareerStats& c, int po) { return stline(&c, po ? 116 : 84); }
inline STLine stgoLG(const db::CareerStats& c) { return stline(&c, 148); }
inline STLine stgoL(const db::SeasonStats& s, int po) { return stline(&s, po ? 36 : 4); }

// The career header's team byte (the current team).
inline int stteambyte(const db::CareerStats& c) { return strd8(&c, 6); }

// Tonight's skater line.
inline int stgG(const PlayerGameStats& g) { return g.skater.goals; }
inline int stgA(const PlayerGameStats& g) { return g.skater.assists; }
inline int stgPIM(const PlayerGameStats& g) { return g.pim; }
inline int stgPM(const PlayerGameStats& g) { return g.plusminus; }
inline int stgPPG(const PlayerGameStats& g) { return g.ppgoals; }
inline int stgSHG(const PlayerGameStats& g) { return g.shgoals; }
inline int stgSOG(const PlayerGameStats& g) { return static_cast<int>(g.packed & kPGSShotsMask); }
inline bool stgahead(const PlayerGameStats& g) { return (g.packed & kPGSGoAheadGoal) != 0; }
inline bool stgtying(const PlayerGameStats& g) { return (g.packed & kPGSTyingGoal) != 0; }

// Tonight's goalie line (the same 12 bytes read as a goalie's).
inline int stgSA(const PlayerGameStats& g) { return static_cast<uint16_t>(g.shotsagainst); }
inline int stgGA(const PlayerGameStats& g) { return g.goalsagainst; }
inline int stgGoalieG(const PlayerGameStats& g) { return g.pim; }
inline int stgGoalieA(const PlayerGameStats& g) { return g.goalieassists; }
inline int stgTOI(const PlayerGameStats& g) { return g.seconds; }
inline int stgfinished(const PlayerGameStats& g) { return g.goalie.played; }

// Team rating byte (0-7) of a side as the match-up preparation set it.
int stteamrating(int side, int byte);

// The shared kind 41 emitter (skater fact 70, goalie fact 36): the career
// header's five words after the team bytes, then the team-byte word.
void stemitacquisition(const db::CareerStats& c, int index);
