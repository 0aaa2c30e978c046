// The stat-token engine: the "STATIS" grade block, grading, the choice of a
// fact, STEmit, the commentary follow-ups and the three stars.
#include <algorithm>
#include <cstring>

#include "cmn/memory.h"
#include "ingame/stattoken_facts.h"
#include "ingame/tokens.h"
#include "match/objects.h"
#include "match/playgame.h"
#include "shell/config.h"
#include "shell/memalloc.h"
#include "sound/commentary.h"

// Rates facts about skaters, goalies and teams, picks a well-rated one and has its emitter write
// it into a token slot. STInit allocates and fills a block of two-bit grades and must come before
// a choice. STSetSituation then sets the subject and regrades, and STChooseToken searches the
// block and calls the emitter, which writes through STEmit. STCheckAgain turns the last choice's
// grade into 3, which later regrading respects. These steps share the single Engine object st. The
// three stars are scored separately, straight from the game's statistics.
StatToken stattokenslot{};
int32_t stpowerplaypending = 0;
// Holds the low byte of the latest stpost result. While it is non-zero, emitskater and emitteam
// skip their follow-up commentary.
uint8_t stcommentaryposted = 0;

namespace {

// Byte offsets of the row kinds in the block.
constexpr int kSkaterRows = 0;      // 36 rows of 20 bytes
// Skater rows fill 36 x 20 = 720 bytes, so goalies start here; their 4 x 10 bytes put the team
// rows at 760.
constexpr int kGoalieRows = 720;    // 4 rows of 10 bytes
constexpr int kTeamRows = 760;      // 2 rows of 20 bytes
// 20 bytes x 4 grades per byte. Slots past the last real fact stay 0 from the memset in STInit, so
// a search for grade 1 or 2 across whole rows cannot land on them.
constexpr int kRowSlots = 80;       // grade slots of a skater or team row
constexpr int kSkaterSlots = 36 * kRowSlots;
constexpr int kTeamSlots = 2 * kRowSlots;
constexpr int kAttempts = 50;

struct Engine {
  uint8_t* block = nullptr;
  StatToken* slot = &stattokenslot;
  // -1 lets chooseany pick the subject, 0-35 is a skater (18 x side + slot) and 36-39 a goalie (36
  // + 2 x side + goalie). STChooseToken returns -1 for other values.
  int situation = -1;
  // Skater subjects on the ice; 255 matches no subject from 0 to 35, so the default list admits
  // nobody.
  uint8_t onice[10] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
  int lastfact = -1;      // -1: no choice since STInit
  int lastrow = -1;       // byte offset of the row it came from
  int starmask[3] = {};
  uint32_t rng = 1;
  int emitsubject = -1;   // the subject of the token being written
  uint8_t ratings[2][8] = {};
  STWatch watch = nullptr;
};
Engine st;

// ---- grade packing ------------------------------------------------------------------

int getgrade(int row, int slot) {
  // Slot 0 of a byte sits in its top two bits. Slot 5, for example, is in the row's second byte at
  // shift 4.
  const int shift = 6 - 2 * (slot % 4);
  return (st.block[row + slot / 4] >> shift) & 3;
}

void setgrade(int row, int slot, int grade) {
  const int shift = 6 - 2 * (slot % 4);
  uint8_t& b = st.block[row + slot / 4];
  // Clears the two bits first, then ors in the new grade, leaving the byte's other three grades
  // alone.
  b = static_cast<uint8_t>((b & ~(3 << shift)) | ((grade & 3) << shift));
}

int skaterrow(int subject) { return kSkaterRows + 20 * subject; }
int goalierow(int side, int goalie) { return kGoalieRows + 20 * side + 10 * goalie; }
int teamrow(int side) { return kTeamRows + 20 * side; }

// ---- the records --------------------------------------------------------------------

const db::GameInfo& zerogame() {
  // Stands in when no game block is set, so predicates and emitters can take references without
  // null checks.
  static const db::GameInfo zero{};
  return zero;
}
const db::GameInfo& game() { return stgame() ? *stgame() : zerogame(); }

int playoff() { return PGIsPlayoffGame() ? 1 : 0; }

// ---- grading ------------------------------------------------------------------------

void grade(int row, int slot, int value, bool keepused) {
  // Grade 3 means already used. The clamp below keeps a predicate from producing it.
  if (keepused && getgrade(row, slot) == 3) return;
  setgrade(row, slot, std::clamp(value, 0, 2));
}

// Reruns the predicates for both sides and rewrites the block. With keepused, facts marked 3 keep
// that mark; without it they become available again.
void gradeall(bool keepused) {
  const db::GameInfo& g = game();
  const int po = playoff();
  for (int t = 0; t < 2; ++t) {
    for (int s = 0; s < 18; ++s) {
      const int row = skaterrow(18 * t + s);
      for (int k = 0; k < kSTSkaterFacts; ++k) {
        const STPlayerPredicate p = stskaterpredicates[k];
        grade(row, k, p ? p(g.stats.players[t][s], g.career[t][s], g.season[t][s], po) : 0, keepused);
      }
    }
    for (int gi = 0; gi < 2; ++gi) {
      const int row = goalierow(t, gi);
      // Goalies follow the 18 skaters in the player arrays, at slots 18 and 19.
      const int s = 18 + gi;
      for (int k = 0; k < kSTGoalieFacts; ++k) {
        const STPlayerPredicate p = stgoaliepredicates[k];
        grade(row, k, p ? p(g.stats.players[t][s], g.career[t][s], g.season[t][s], po) : 0, keepused);
      }
    }
    const int row = teamrow(t);
    for (int k = 0; k < kSTTeamFacts; ++k) {
      const STTeamPredicate p = stteampredicates[k];
      grade(row, k, p ? p(g.stats.teams[t], stteamrecord(g, t), g, t) : 0, keepused);
    }
  }
}

// ---- the search ---------------------------------------------------------------------

// Slot at position i of a range that spans rows of rowslots slots.
int rangegrade(int firstrow, int rowbytes, int rowslots, int i) {
  // Position 85 of the team range is row 1, slot 5, which lies in byte 760 + 20 + 1 = 781.
  return getgrade(firstrow + rowbytes * (i / rowslots), i % rowslots);
}

// The first slot of grade w visiting r, r + 1, ..., n - 1, 0, ..., r - 1
// from r drawn at random; -1 when none.
int search(int firstrow, int rowbytes, int rowslots, int n, int w) {
  // The random start varies the pick among equal grades at the cost of one draw; the loop then
  // wraps, so a match is found if one exists.
  const int r = STRandom() % n;
  for (int j = 0; j < n; ++j) {
    const int i = (r + j) % n;
    if (rangegrade(firstrow, rowbytes, rowslots, i) == w) return i;
  }
  return -1;
}

// The same over the first 'facts' slots of one row.
int searchrow(int row, int facts, int w) { return search(row, 0, facts, facts, w); }

bool isonice(int subject) {
  return std::find(std::begin(st.onice), std::end(st.onice), subject) != std::end(st.onice);
}

// ---- emitting a chosen fact -----------------------------------------------------------

bool skaterfollowup(int t, int s) {
  const db::DressedPlayer* p = stplayer(20 * t + s);
  if (!p) return false;
  const int alt = PBPPlayerSpeechIdAlt(p);
  // A player with an alternate speech id gets a post naming both ids, and the flags below are not
  // looked at.
  if (alt != -1) {
    stpost(PBPPost301(PBPPlayerSpeechId(p), alt, 0, 1));
    return true;
  }
  const uint32_t w = p->word1;
  int flags = 0;
  if (w & (1u << 15)) flags |= 0x80;
  // Bits 16-21 map to 0x02 up to 0x40; bit 18, for example, gives 0x08.
  for (int b = 16; b <= 21; ++b)
    if (w & (1u << b)) flags |= 0x02 << (b - 16);
  if (w & (1u << 22)) flags |= 0x01;
  if (w & (1u << 23)) flags |= 0x100;
  if (flags != 0) stpost(PBPPost301(-1, -1, flags, 1));
  return true;
}

void emitskater(int t, int s, int k) {
  // The choice is recorded before the emitter runs, for STCheckAgain and STLastChoice.
  st.lastfact = k;
  st.lastrow = skaterrow(18 * t + s);
  // Must be set before the emitter call, because STEmit passes it to the watch and then resets it
  // to -1.
  st.emitsubject = 18 * t + s;
  const db::GameInfo& g = game();
  // Emitters take a roster index of 20 x side + slot, not the subject code. Side 1, slot 3 is
  // subject 21 but index 23.
  stskateremitters[k](g.stats.players[t][s], g.career[t][s], g.season[t][s], playoff(), 20 * t + s);
  if (stcolour() && !stcommentaryposted) skaterfollowup(t, s);
}

void emitgoalie(int t, int gi, int k) {
  st.lastfact = k;
  st.lastrow = goalierow(t, gi);
  st.emitsubject = 36 + 2 * t + gi;
  const db::GameInfo& g = game();
  const int s = 18 + gi;
  stgoalieemitters[k](g.stats.players[t][s], g.career[t][s], g.season[t][s], playoff(), 20 * t + s);
}

void teamfollowup(int t) {
  const db::GameInfo& g = game();
  // An odd draw ends here with the team's own sample, or with silence if it has none; an even draw
  // goes on to the trade count.
  if (STRandom() % 2 == 1) {
    const int sample = PBPTeamSpeechId(t);
    if (sample != -1) stpost(PBPPost303(sample));
    return;
  }
  int traded = 0;
  for (int i = 0; i < 20; ++i)
    if (strd16(&g.career[t][i], db::kCareerTradeNumber) > 0) ++traded;
  const int games = stteamrecord(g, t).season.games;
  // Also keeps the division below from dividing by zero.
  if (games <= 0 || !stleague(g)) return;
  // Whole percent of traded players per season game. 3 players over 25 games give 12 and post 1; 2
  // over 25 give 8 and post 2, because more than 20 games were played.
  const int p = traded * 100 / games;
  if (p > 10) stpost(PBPPost305(1));
  else if (games > 20) stpost(PBPPost305(2));
}

void emitteam(int t, int k) {
  st.lastfact = k;
  st.lastrow = teamrow(t);
  st.emitsubject = kSTTeamSubject;
  const db::GameInfo& g = game();
  stteamemitters[k](g.stats.teams[t], stteamrecord(g, t), g, t, playoff());
  if (stcolour() && !stcommentaryposted) teamfollowup(t);
}

// ---- the choice for each kind of subject ---------------------------------------------------

int chooseplayerrow(int row, int facts, int w1, int w2) {
  int k = searchrow(row, facts, w1);
  if (k < 0) k = searchrow(row, facts, w2);
  return k;
}

// One draw decides between team facts and skaters on the ice; goalies are not considered. The
// result is the subject, or -1 if nothing was emitted.
int chooseany() {
  if (STRandom() % 2 == 1) {
    int i = search(teamrow(0), 20, kRowSlots, kTeamSlots, 2);
    if (i < 0) i = search(teamrow(0), 20, kRowSlots, kTeamSlots, 1);
    if (i < 0) return -1;
    // Position 92 splits into side 1, fact 12. The return value is the same for both sides;
    // STLastChoice tells them apart by row.
    emitteam(i / kRowSlots, i % kRowSlots);
    return kSTTeamSubject;
  }
  // Searches all skater rows from a new random start up to 50 times, rejecting hits on players off
  // the ice. It can therefore fail even though a suitable fact exists.
  const auto attempts = [](int w) {
    for (int a = 0; a < kAttempts; ++a) {
      const int i = search(kSkaterRows, 20, kRowSlots, kSkaterSlots, w);
      if (i < 0 || !isonice(i / kRowSlots)) continue;
      // Position 1525 is subject 19: side 1, slot 1, fact 5.
      emitskater(i / (18 * kRowSlots), (i / kRowSlots) % 18, i % kRowSlots);
      return i / kRowSlots;
    }
    return -1;
  };
  const int subject = attempts(2);
  if (subject >= 0) return subject;
  // Grade 1 facts get their chance on just half the draws, so a weak fact is often passed over for
  // none.
  if (STRandom() % 2 == 0) return -1;
  return attempts(1);
}

}  // namespace

// ---- shared with the fact files -----------------------------------------------------------

int STRandom() {
  // Linear congruential step; unsigned arithmetic wraps modulo 2^32. The result takes bits 16-30,
  // which gives 0..32767.
  st.rng = st.rng * 1103515245u + 12345u;
  return static_cast<int>((st.rng >> 16) & 0x7FFF);
}

void stpost(int result) { stcommentaryposted = static_cast<uint8_t>(result); }

const db::GameInfo* stgame() { return pggame; }

const db::TeamStatsRecord& stteamrecord(const db::GameInfo& g, int side) {
  // The cast below reads the stored team stats through another record type, so the two sizes must
  // agree.
  static_assert(sizeof(db::TeamStatsRecord) == sizeof(db::TeamStats));
  return *reinterpret_cast<const db::TeamStatsRecord*>(&g.teamStats[side & 1]);
}

bool stcolour() { return gSettings.colour != 0; }
bool stleague(const db::GameInfo& g) { return g.game.mode != 0; }
int stexh(const db::GameInfo& g) { return g.game.mode == 0 ? 1 : 0; }
int sttoday(const db::GameInfo& g) { return g.game.day; }
bool stpowerplay() { return (matchstate.situationflags & kSitPowerPlay) != 0; }
int stperiod() { return matchstate.period; }
int stloggedperiod() { return matchstate.periodcount; }
int stsecondsleft() { return matchstate.secondsleft; }
int stperiodlength() {
  static constexpr int kLength[4] = {300, 600, 1200, 1200};
  return kLength[(game().game.rules >> 16) & 3];
}

const db::DressedPlayer* stplayer(int index) {
  if (!stgame() || index < 0 || index >= 40) return nullptr;
  return &stgame()->game.side[stside(index)].player[stslot(index)];
}

// The cast undoes strd16's sign extension, so the word at offset 6 goes out as 0..65535.
void stemitacquisition(const db::CareerStats& c, int index) {
  STEmit(41, {stside(index), stslot(index), strd16(&c, 8), strd16(&c, 10), strd16(&c, 12),
              strd16(&c, 14), strd16(&c, 16), static_cast<uint16_t>(strd16(&c, 6))});
}

const STFactTable& STPredicateTable() {
  static const STFactTable table{stskaterpredicates, stgoaliepredicates, stteampredicates,
                                 stteamemitters,     stskateremitters,   stgoalieemitters};
  return table;
}

// ---- the interface --------------------------------------------------------------------------

void STInit() {
  // A second call reuses the block instead of allocating another.
  if (!st.block) st.block = static_cast<uint8_t*>(MEMAlloc("STATIS", kSTBlockBytes, 0));
  st.slot = &stattokenslot;
  st.lastfact = st.lastrow = -1;
  // Seeding from the game makes the sequence of draws repeat for the same seed and the same calls.
  st.rng = stgame() ? stgame()->game.seed : 1;
  if (!st.block) return;
  std::memset(st.block, 0, kSTBlockBytes);
  gradeall(false);
}

void STFree() {
  if (st.block) freeblock(st.block);
  st.block = nullptr;
  st.lastfact = st.lastrow = -1;
}

void STSetSituation(int subject, const uint8_t* onice) {
  st.situation = subject;
  if (onice) std::memcpy(st.onice, onice, sizeof st.onice);
  // Regrades with keepused so that facts already used in this game do not come back when the
  // subject changes.
  if (st.block) gradeall(true);
}

int STChooseToken(StatToken* slot) {
  // A slot passed here stays the target for later STEmit calls; null keeps the earlier one.
  if (slot) st.slot = slot;
  if (!st.block || !st.slot) return -1;
  const int c = st.situation;
  if (c >= 0 && c < 36) {
    // Strong facts (2) are tried before weak ones (1).
    const int k = chooseplayerrow(skaterrow(c), kSTSkaterFacts, 2, 1);
    if (k < 0) return -1;
    emitskater(c / 18, c % 18, k);
    return c;
  }
  if (c >= 36 && c < 40) {
    const int t = (c - 36) / 2, gi = (c - 36) % 2;
    const int k = chooseplayerrow(goalierow(t, gi), kSTGoalieFacts, 2, 1);
    if (k < 0) return -1;
    emitgoalie(t, gi, k);
    return c;
  }
  if (c == -1) return chooseany();
  return -1;
}

int STCheckAgain(int value) {
  // The mark lasts until STInit or an explicit STSetGrade. Without a recorded choice nothing
  // changes, and value is handed back untouched either way.
  if (st.block && st.lastfact >= 0) setgrade(st.lastrow, st.lastfact, 3);
  return value;
}

void STEmit(int kind, std::initializer_list<int32_t> args) {
  if (kind < 0 || kind >= kSTKinds || !st.slot) return;
  const int n = kSTWordCount[kind];
  st.slot->words[0] = kind;
  auto a = args.begin();
  // Fills the kind's fixed word count: missing arguments become 0 and surplus ones are dropped, so
  // no words of an earlier token of greater length remain within it.
  for (int i = 1; i < n; ++i) st.slot->words[i] = a != args.end() ? *a++ : 0;
  if (st.watch) st.watch(*st.slot, st.emitsubject);
  st.emitsubject = -1;  // event cards have no subject
}

// Emits a given goalie fact without consulting its grade, yet still records it as the last choice.
void STEmitGoalie(int side, int goalie, int fact) {
  if (side < 0 || side > 1 || goalie < 0 || goalie > 1 || fact < 0 || fact >= kSTGoalieFacts) return;
  emitgoalie(side, goalie, fact);
}

// ---- the three stars ------------------------------------------------------------------------

namespace {

// The mask has one bit for each of the two categories that added most to the score.
struct StarScore {
  int score = 0;
  int mask = 0;
};

StarScore starscore(const PlayerGameStats& g, int slot) {
  // A skater with 2 goals, 1 assist, 5 shots, 3 hits, +2 and 2 penalty minutes scores 20 + 3 + 5 +
  // 3 + 6 + 2 = 39. Goals and plus-minus lead, so the mask is 1 | 16 = 17.
  int values[7] = {};
  int count;
  if (slot < 18) {
    values[0] = stgG(g) * 10;
    values[1] = stgA(g) * 3;
    values[2] = stgSOG(g);
    values[3] = static_cast<int>((g.packed >> kPGSHitsShift) & kPGSHitsMask);
    values[4] = stgPM(g) * 3;
    values[5] = stgSHG(g) * 5;
    values[6] = stgPIM(g);
    count = 7;
  } else {
    // Shots against count double in a shutout, once with one goal against and not at all beyond
    // that.
    values[0] = stgGA(g) == 0 ? stgSA(g) * 2 : 0;
    values[1] = stgGA(g) == 1 ? stgSA(g) : 0;
    values[2] = stgGoalieG(g) * 30;
    values[3] = stgGoalieA(g) * 3;
    count = 4;
  }
  StarScore r;
  int largest = 0, second = 0, largestcat = -1, secondcat = -1;
  for (int c = 0; c < count; ++c) {
    r.score += values[c];
    // Zero and negative values never enter the mask, though a negative one still lowers the score.
    // On a tie the earlier category stays.
    if (values[c] <= second) continue;
    if (values[c] > largest) {
      second = largest;
      secondcat = largestcat;
      largest = values[c];
      largestcat = c;
    } else {
      second = values[c];
      secondcat = c;
    }
  }
  if (largestcat >= 0) r.mask |= 1 << largestcat;
  if (secondcat >= 0) r.mask |= 1 << secondcat;
  return r;
}

}  // namespace

void STThreeStars() {
  const db::GameInfo* g = stgame();
  if (!g) return;
  int best[3] = {-1, -1, -1};
  int who[3] = {-1, -1, -1};
  int mask[3] = {};
  for (int t = 0; t < 2; ++t) {
    for (int i = 0; i < 20; ++i) {
      const StarScore s = starscore(g->stats.players[t][i], i);
      // Starting from -1 lets a score of 0 qualify but not a negative one. Ties favour the player
      // visited earlier.
      if (s.score <= best[2]) continue;
      int place = s.score > best[0] ? 0 : (s.score > best[1] ? 1 : 2);
      // Shifts from the bottom up so nothing is overwritten too soon. With 30, 20, 10, a score of
      // 25 takes second place, 20 drops to third and 10 falls out.
      for (int j = 2; j > place; --j) {
        best[j] = best[j - 1];
        who[j] = who[j - 1];
        mask[j] = mask[j - 1];
      }
      best[place] = s.score;
      // The side goes in bit 5 and the slot below it: side 1, slot 4 is stored as 36.
      who[place] = t * 32 + i;
      mask[place] = s.mask;
    }
  }
  // The stars live in the statistics part of the block being played.
  uint8_t* stars = pggame->stats.threestars;
  for (int n = 0; n < 3; ++n) {
    // A place nobody filled keeps its previous byte and mask.
    if (who[n] < 0) continue;
    stars[n] = static_cast<uint8_t>(who[n]);
    st.starmask[n] = mask[n];
  }
}

int STStarMask(int star) { return star >= 0 && star < 3 ? st.starmask[star] : 0; }

void STSetTeamRatings(int side, const uint8_t* ratings) {
  if (side < 0 || side > 1 || !ratings) return;
  std::memcpy(st.ratings[side], ratings, 8);
}

int stteamrating(int side, int byte) { return st.ratings[side & 1][byte & 7]; }

int STScorerObject() {
  const int32_t* w = stattokenslot.words;
  // Checks the token kind first, since words 1 and 2 are read as side and roster slot here.
  if (w[0] != kSTGoalSummary || w[1] < 0 || w[1] > 1 || w[2] < 0 || w[2] > 19) return -1;
  // Side 0 owns objects 0-5 and side 1 objects 6-11. A scorer no longer among his side's six gives
  // -1.
  for (int n = 6 * w[1]; n < 6 * w[1] + 6; ++n)
    if (gameobjects[n].rosterslot == w[2]) return n;
  return -1;
}

// ---- inspection -------------------------------------------------------------------------------

const uint8_t* STGradeBlock() { return st.block; }

namespace {
// Row and fact limit of a subject code (-1 row when bad).
int rowof(int subject, int* facts) {
  if (subject >= 0 && subject < 36) {
    *facts = kSTSkaterFacts;
    return skaterrow(subject);
  }
  if (subject >= 36 && subject < 40) {
    *facts = kSTGoalieFacts;
    return goalierow((subject - 36) / 2, (subject - 36) % 2);
  }
  if (subject == kSTTeamSubject || subject == kSTTeamSubject + 1) {
    *facts = kSTTeamFacts;
    return teamrow(subject - kSTTeamSubject);
  }
  return -1;
}
}  // namespace

int STGetGrade(int subject, int fact) {
  int facts = 0;
  const int row = rowof(subject, &facts);
  if (!st.block || row < 0 || fact < 0 || fact >= facts) return -1;
  return getgrade(row, fact);
}

void STSetGrade(int subject, int fact, int value) {
  int facts = 0;
  const int row = rowof(subject, &facts);
  if (!st.block || row < 0 || fact < 0 || fact >= facts) return;
  // The value is masked to two bits rather than clamped, so 3 can be set here to mark a fact used.
  setgrade(row, fact, value);
}

bool STLastChoice(int* subject, int* fact) {
  if (st.lastfact < 0) return false;
  const int row = st.lastrow;
  if (subject) {
    // Inverts the row offsets: 740 gives 36 + 20 / 10 = subject 38.
    if (row < kGoalieRows) *subject = row / 20;
    else if (row < kTeamRows) *subject = 36 + (row - kGoalieRows) / 10;
    else *subject = kSTTeamSubject + (row - kTeamRows) / 20;
  }
  if (fact) *fact = st.lastfact;
  return true;
}

void STSetWatch(STWatch watch) { st.watch = watch; }

void STResetState() {
  // Free before the assignment below, which would otherwise overwrite the only pointer to the
  // block. The watch is saved because it has to survive the reset.
  STFree();
  const STWatch watch = st.watch;
  st = Engine{};
  st.watch = watch;
  stattokenslot = StatToken{};
  stpowerplaypending = 0;
  stcommentaryposted = 0;
}
