// The created-player rules (see createplayer.h).
#include "league/createplayer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "league/season.h"
#include "league/trade.h"
#include "shell/attributes.h"
#include "shell/dbfile.h"
#include "shell/leaguecache.h"

using namespace db;

namespace {

// In word 1 of an AIRec; set means hand entry 0, clear means entry 1.
constexpr uint32_t kHandBit = 1u << 13;
// In word 0 of the raw record; it mirrors CPState's pool character.
constexpr uint32_t kPoolBit = 1u << 25;
constexpr uint32_t kTwoChoiceBit = 1u << 24;
constexpr uint32_t kNumberMask = 0x7Fu << 21;
constexpr uint32_t kPositionMask = 7u << 13;
constexpr int kSkaterKind = 0, kGoalieKind = 1;
constexpr int kHiddenFirst = 1176;

// Attributes paid for from the point budget. Attribute 0 is in neither list because CPSpendPoints
// derives it from the others; a skater's attribute 8 is set freely.
constexpr int8_t kSkaterBudgeted[] = {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
constexpr int8_t kGoalieBudgeted[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
// Jersey numbers of the last 28 database players by their place.
constexpr uint8_t kHiddenNumbers[28] = {3,  96, 12, 91, 16, 77, 6,  9,  69, 66, 40, 27, 17, 13,
                                        19, 37, 7,  65, 74, 18, 42, 67, 98, 29, 11, 88, 23, 91};

// Copies at most 'limit' characters of a possibly unterminated field into
// a terminated one of 'size' bytes.
void boundedCopy(char* dst, size_t size, const char* src, size_t limit) {
  // The whole field is cleared first, so no characters of a longer old text stay behind the new
  // one.
  std::memset(dst, 0, size);
  size_t n = 0;
  while (n < limit && n + 1 < size && src[n] != '\0') ++n;
  std::memcpy(dst, src, n);
}

int clamp15(int v) { return std::clamp(v, 0, 15); }

// Height, weight and hand of 'from' into 'to' (word 1 bits 0-13).
void copyBody(const AIRec& from, AIRec& to) {
  // Bits 0-4 are the height, 5-12 the weight and 13 the hand; the ratings above them stay
  // untouched.
  to.word[1] = (to.word[1] & ~0x3FFFu) | (from.word[1] & 0x3FFFu);
}

// His ratings into the buffer of his kind, his body into the other; a
// goalie's skater buffer gets attribute 8 = 7.
void takeRatings(CPState& s, const AIRec& ai) {
  // The kind comes from the position in raw.word1, so the caller must have stored that word first.
  const int kind = CPKind(s);
  s.ai[kind] = ai;
  s.ai[1 - kind] = AIRec{};
  copyBody(ai, s.ai[1 - kind]);
  if (kind == kGoalieKind) AttrAccessors.skaterSet[8](&s.ai[kSkaterKind], 7);
}

int birthYear(int fullYear) {
  int y = fullYear >= 1900 ? fullYear - 1900 : fullYear;
  // A year of 2079 arrives here as 179. This must come before the clamp, which would turn it into
  // 99.
  if (y == 179) y = 79;  // an unset date
  return std::clamp(y, 0, 99);
}

void takeBirthDate(CPState& s, const PlayerRecord& p) {
  // A negative date leaves the date fields alone, so callers put a default in them beforehand.
  if (p.birthDay < 0) return;
  int y = 0, m = 1, d = 1;
  DB_splitDate(static_cast<uint16_t>(p.birthDay), &y, &m, &d);
  s.year = birthYear(y);
  s.month = m;
  s.day = std::min(d, CPMonthDays(s.year, m));
}

// Spaces are skipped wherever they stand, so "1 2" reads as 12 and a text of spaces as 0. The
// running value is held at 1000, so a long string of digits cannot overflow. On failure *out is
// unchanged.
bool parseNumber(const char* text, int* out) {
  if (!text || !*text) return false;
  int v = 0;
  for (const char* c = text; *c; ++c) {
    if (*c == ' ') continue;
    if (*c < '0' || *c > '9') return false;
    v = std::min(v * 10 + (*c - '0'), 1000);
  }
  *out = v;
  return true;
}

char poolOfTeam(int team) { return (team < 28 || team == kPoolZero) ? '0' : '1'; }

}  // namespace

int CPKind(const CPState& s) { return CPPosition(s) == kPosGoalie ? kGoalieKind : kSkaterKind; }
int CPPosition(const CPState& s) { return static_cast<int>(rawPosition(s.raw.word1)); }

int CPBudgeted(int kind, const int8_t** attributes) {
  if (attributes) *attributes = kind == kGoalieKind ? kGoalieBudgeted : kSkaterBudgeted;
  // The sizes equal the counts because each entry is one byte: 17 for skaters, 18 for goalies.
  return kind == kGoalieKind ? static_cast<int>(sizeof kGoalieBudgeted) : static_cast<int>(sizeof kSkaterBudgeted);
}
int CPBudget(int kind) { return kCPBudgetPerAttribute * CPBudgeted(kind, nullptr); }

int CPAttribute(const CPState& s, int kind, int k) {
  if (k < 0 || k >= kAttributes) return 0;
  // Each kind has its own rating buffer, ai[0] for skaters and ai[1] for goalies, so switching
  // position and back loses no ratings.
  return kind == kGoalieKind ? AttrAccessors.goalieGet[k](&s.ai[1]) : AttrAccessors.skaterGet[k](&s.ai[0]);
}
void CPSetAttribute(CPState& s, int kind, int k, int value) {
  if (k < 0 || k >= kAttributes) return;
  if (kind == kGoalieKind)
    AttrAccessors.goalieSet[k](&s.ai[1], clamp15(value));
  else
    AttrAccessors.skaterSet[k](&s.ai[0], clamp15(value));
}

// Resets everything except the edit flag and slot, which are saved across the assignment. The
// recount comes last because it sums the attributes set before it.
void CPNewPlayer(CPState& s, const char* homeTown) {
  const bool edit = s.edit;
  const int slot = s.slot;
  s = CPState{};
  s.edit = edit;
  s.slot = slot;
  // The position is in bits 0-2 and the photo number in the 12 bits above it.
  s.raw.word1 = kPosCentre | static_cast<uint32_t>(kCPFirstPhoto) << 3;
  CPSetHomeTown(s, homeTown ? homeTown : "");
  s.player.draftWord = 0xFFFF;
  s.player.birthDay = static_cast<int16_t>(DB_makeDate(79, 1, 1));
  // Entry 18 is 54 + 18 = 72 inches, or 6'0"; weight entry 20 is 100 + 5 x 20 = 200 lbs.
  CPSetHeight(s, 18);
  CPSetWeight(s, 20);
  AttrAccessors.skaterSet[8](&s.ai[kSkaterKind], 7);
  s.ai[kGoalieKind].word[1] |= kHandBit;
  CPRecount(s);
}

// Must follow any change of ratings or kind that bypasses CPSpendPoints. The result is negative
// for a player whose ratings exceed the budget.
void CPRecount(CPState& s) {
  const int kind = CPKind(s);
  const int8_t* list = nullptr;
  const int n = CPBudgeted(kind, &list);
  int sum = 0;
  for (int i = 0; i < n; ++i) sum += CPAttribute(s, kind, list[i]);
  s.remaining = CPBudget(kind) - sum;
}

// Sets one attribute as far as the points allow and returns the value it really got, which may
// differ from the one asked for.
int CPSpendPoints(CPState& s, int attribute, int value) {
  const int kind = CPKind(s);
  value = clamp15(value);
  // Outside the budget: neither the remaining points nor attribute 0 change.
  if (kind == kSkaterKind && attribute == 8) {
    CPSetAttribute(s, kind, 8, value);
    s.changed = true;
    return value;
  }
  const int8_t* list = nullptr;
  const int n = CPBudgeted(kind, &list);
  // An attribute outside the list, such as 0, is refused by returning its present value.
  if (std::find(list, list + n, attribute) == list + n) return CPAttribute(s, kind, attribute);
  const int old = CPAttribute(s, kind, attribute);
  const int delta = value - old;
  int now = value;
  // With old 6, 3 points left and 12 asked, delta is 6 and the value stops at 9 with 0 left. With
  // -4 left, a 10 asked down to 9 goes to 6, which clears the deficit.
  if (s.remaining - delta <= 0) {
    // The points run out: the value stops where they do. With a deficit
    // (a taken-over player above the budget) it may not drop below 0.
    now = clamp15(old + s.remaining);
  }
  // Charges the change really made, not the one asked for, so the remaining points agree with a
  // fresh CPRecount.
  s.remaining -= now - old;
  CPSetAttribute(s, kind, attribute, now);
  // Attribute 0 is the average of the budgeted ones, rounded down: 175 points over a skater's 17
  // attributes give 10.
  CPSetAttribute(s, kind, 0, (CPBudget(kind) - s.remaining) / n);
  s.changed = true;
  return now;
}

// Reading buffer 0 is enough for height and weight, since the setters write both buffers alike.
int CPHeightEntry(const CPState& s) { return static_cast<int>(s.ai[0].word[1] & 31u); }
int CPWeightEntry(const CPState& s) { return static_cast<int>((s.ai[0].word[1] >> 5 & 0xFFu) / 5); }

void CPSetHeight(CPState& s, int entry) {
  const uint32_t e = static_cast<uint32_t>(std::clamp(entry, 0, kCPHeights - 1));
  for (AIRec& r : s.ai) r.word[1] = (r.word[1] & ~31u) | e;
}
void CPSetWeight(CPState& s, int entry) {
  // Stored as pounds above 100, so entry 20 is kept as 100 and CPWeightEntry divides by 5 to get
  // it back.
  const uint32_t w = 5u * static_cast<uint32_t>(std::clamp(entry, 0, kCPWeights - 1));
  for (AIRec& r : s.ai) r.word[1] = (r.word[1] & ~(0xFFu << 5)) | w << 5;
}

void CPHeightText(int entry, int language, char* out, int size) {
  // Entry 18 is 72 inches: 6'0", or 72 x 254 = 18288 tenths of a millimetre, printed as 1.82m. The
  // rest is cut off, not rounded.
  const int inches = 54 + std::clamp(entry, 0, kCPHeights - 1);
  if (language == 0)
    std::snprintf(out, static_cast<size_t>(size), "%d'%d\"", inches / 12, inches % 12);
  else
    std::snprintf(out, static_cast<size_t>(size), "%d.%02dm", inches * 254 / 10000, inches * 254 % 10000 / 100);
}

void CPWeightText(int entry, int language, char* out, int size) {
  const int i = std::clamp(entry, 0, kCPWeights - 1);
  if (language == 0)
    std::snprintf(out, static_cast<size_t>(size), "%d lbs", 100 + 5 * i);
  else
    std::snprintf(out, static_cast<size_t>(size), "%d kg", (1000 + 50 * i) / 22);
}

int CPHandEntry(const CPState& s) { return (s.ai[CPKind(s)].word[1] & kHandBit) ? 0 : 1; }
void CPSetHand(CPState& s, int entry) {
  // Both buffers get the hand, so it survives a change between goalie and skater.
  for (AIRec& r : s.ai) r.word[1] = entry == 1 ? (r.word[1] & ~kHandBit) : (r.word[1] | kHandBit);
  s.changed = true;
}

void CPSetPosition(CPState& s, int position) {
  const int kind = CPKind(s);
  s.raw.word1 = (s.raw.word1 & ~7u) | static_cast<uint32_t>(std::clamp(position, 1, 5));
  // Points are recounted only when he turns goalie or stops being one, as the other kind has its
  // own ratings and budget. A move from centre to defence costs nothing.
  if (CPKind(s) != kind) CPRecount(s);
  s.changed = true;
}

void CPSetPool(CPState& s, char pool) {
  // Any character but '1' counts as pool '0', and the record's bit is kept in step with it.
  s.pool = pool == '1' ? '1' : '0';
  s.raw.word0 = s.pool == '1' ? (s.raw.word0 | kPoolBit) : (s.raw.word0 & ~kPoolBit);
  s.changed = true;
}

void CPSetPhoto(CPState& s, int index) {
  s.photo = std::clamp(index, 0, kCPPhotos - 1);
  s.raw.word1 = (s.raw.word1 & ~(0xFFFu << 3)) | static_cast<uint32_t>(kCPFirstPhoto + s.photo) << 3;
  s.changed = true;
}

void CPSetNames(CPState& s, const char* first, const char* last) {
  // A null name leaves that field as it is, so either name can be changed alone.
  if (first) boundedCopy(s.raw.firstName, sizeof s.raw.firstName, first, kCPNameChars);
  if (last) boundedCopy(s.raw.lastName, sizeof s.raw.lastName, last, kCPNameChars);
  s.changed = true;
}

void CPSetHomeTown(CPState& s, const char* text) {
  boundedCopy(s.player.homeTown, sizeof s.player.homeTown, text, kCPHomeTownChars);
  s.changed = true;
}

int CPMonthDays(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  month = std::clamp(month, 1, 12);
  // Years are two digits counted from 1900, and 1900 was no leap year, hence the test for 0.
  if (month == 2 && year % 4 == 0 && year != 0) return 29;
  return kDays[month - 1];
}

int CPSetJersey(CPState& s, const char* text) {
  int v = 0;
  // A refused text leaves the old number in place; the return is the message to show, or 0 when
  // the number was taken.
  if (!parseNumber(text, &v) || v < 1 || v > 99) return kCPTextBadNumber;
  s.jersey = v;
  s.changed = true;
  return 0;
}

void CPSetYear(CPState& s, int year) {
  s.year = std::clamp(year, 0, 99);
  // The day follows the new year: 29 February of 80 becomes the 28th when the year changes to 81.
  s.day = std::min(s.day, CPMonthDays(s.year, s.month));
  s.changed = true;
}

void CPSetMonth(CPState& s, int month) {
  s.month = std::clamp(month, 1, 12);
  // 31 January becomes 28 February, or the 29th in a leap year.
  s.day = std::min(s.day, CPMonthDays(s.year, s.month));
  s.changed = true;
}

int CPSetDay(CPState& s, const char* text) {
  int v = 0;
  // A text of spaces reads as 0 and is treated like a missing day.
  if (!parseNumber(text, &v) || v == 0) return kCPTextNoDay;
  if (v > CPMonthDays(s.year, s.month)) return kCPTextDayTooLarge;
  s.day = v;
  s.changed = true;
  return 0;
}

// Looks for a database player with the same full name and returns his number, or -1. Without both
// names nothing is searched.
int CPFindRealPlayer(const CPState& s, const RawPlayer* raws, int count) {
  if (!raws || !s.raw.firstName[0] || !s.raw.lastName[0]) return -1;
  const uint32_t photo = s.raw.word1 >> 3 & 0xFFFu;
  // Created players come after the static ones and are not compared.
  const int n = std::min(count, kStaticPlayers);
  for (int i = 0; i < n; ++i) {
    const RawPlayer& r = raws[i];
    // Empty records are passed over, and so is a namesake with the same photo number.
    if (rawPosition(r.word1) == kPosEmpty || (r.word1 >> 3 & 0xFFFu) == photo) continue;
    if (std::strncmp(r.firstName, s.raw.firstName, sizeof r.firstName) == 0 &&
        std::strncmp(r.lastName, s.raw.lastName, sizeof r.lastName) == 0)
      return i;
  }
  return -1;
}

// Searches records first to last, both included, and returns the first one that lists the player.
// *word is written only on a hit, so callers preset it.
int CPFindRoster(const TeamRecord* teams, uint32_t player, int first, int last, uint32_t* word) {
  if (!teams) return -1;
  for (int t = first; t <= last; ++t)
    for (int i = 0; i < TPSlotCount(t); ++i) {
      const uint32_t w = TPSlotWord(teams[t], t, i);
      if (rosterUsed(w) && rosterPlayer(w) == player) {
        if (word) *word = w;
        return t;
      }
    }
  return -1;
}

// Deletable only while he is in a free-agent pool and on none of the records 0-47. Without team
// records the first search fails, so the answer is false.
bool CPDeletable(const TeamRecord* teams, uint32_t player) {
  if (CPFindRoster(teams, player, kPoolZero, kPoolOne, nullptr) < 0) return false;
  return CPFindRoster(teams, player, 0, 47, nullptr) < 0;
}

void CPTakeOverPlayer(CPState& s, int index, const RawPlayer& raw, const PlayerRecord& player, const AIRec& ai,
                      const TeamRecord* teams) {
  // The home town keeps what follows its last comma or space.
  char town[sizeof player.homeTown + 1] = {};
  boundedCopy(town, sizeof town, player.homeTown, kCPHomeTownChars);
  // Each comma or space moves the start on, so "Thunder Bay, ON" keeps only "ON".
  const char* from = town;
  for (const char* c = town; *c; ++c)
    if (*c == ',' || *c == ' ') from = c + 1;
  while (*from == ' ') ++from;
  CPSetHomeTown(s, from);
  s.player.draftWord = player.draftWord;
  // The low 12 bits of word 0 hold the player number; the masked rest comes from his record.
  s.raw.word0 = (raw.word0 & (kRawWord0Mask & ~0xFFFu)) | (static_cast<uint32_t>(index) & 0xFFFu);
  s.raw.word1 = raw.word1 & kRawWord1Mask;
  CPSetNames(s, raw.firstName, raw.lastName);
  uint32_t word = 0;
  // Teams are searched before the pools, so a team's jersey number wins. A missing listing or
  // number 0 falls back to 50.
  int team = CPFindRoster(teams, static_cast<uint32_t>(index), 0, 47, &word);
  if (team < 0) team = CPFindRoster(teams, static_cast<uint32_t>(index), kPoolZero, kPoolOne, &word);
  s.jersey = team >= 0 && rosterNumber(word) >= 1 ? static_cast<int>(rosterNumber(word)) : 50;
  s.pool = (raw.word0 & kPoolBit) ? '1' : '0';
  // Needs raw.word1 from above, because the kind decides which buffer takes the ratings.
  takeRatings(s, ai);
  // These last database players get 15 in every attribute of both buffers and a jersey from the
  // table: player 1176 takes its first entry, 3.
  if (index >= kHiddenFirst && index < kStaticPlayers) {
    for (int k = 0; k < kAttributes; ++k) {
      AttrAccessors.skaterSet[k](&s.ai[0], 15);
      AttrAccessors.goalieSet[k](&s.ai[1], 15);
    }
    s.jersey = kHiddenNumbers[index - kHiddenFirst];
  }
  // Stays in force when the record has no birth date.
  s.year = 79, s.month = 1, s.day = 1;
  takeBirthDate(s, player);
  s.photo = static_cast<int>(raw.word1 >> 3 & 0xFFFu) - kCPFirstPhoto;
  CPRecount(s);
  s.changed = true;
}

// Fills the editor from a stored created player. The order matters: the position goes in before
// the ratings, the ratings before the recount, and the changed flag is cleared last because the
// setters used on the way raise it.
void CPLoadCreated(CPState& s, int slot, const RawPlayer& raw, const PlayerRecord& player, const AIRec& ai,
                   const TeamRecord* teams) {
  CPNewPlayer(s, "");
  // CPNewPlayer keeps the previous edit flag and slot, so both are set after it.
  s.edit = true;
  s.slot = slot;
  const uint32_t pn = static_cast<uint32_t>(kStaticPlayers + slot);
  boundedCopy(s.player.homeTown, sizeof s.player.homeTown, player.homeTown, kCPHomeTownChars);
  s.player.draftWord = player.draftWord;
  s.raw.word0 = (raw.word0 & (kRawWord0Mask & ~0xFFFu)) | pn;
  s.raw.word1 = raw.word1 & kRawWord1Mask;
  if (CPKind(s) == kGoalieKind) s.raw.word0 &= ~kTwoChoiceBit;
  CPSetNames(s, raw.firstName, raw.lastName);
  s.photo = static_cast<int>(raw.word1 >> 3 & 0xFFFu) - kCPFirstPhoto;
  uint32_t word = 0;
  // Records 46 and 47 are left out here and looked at only when he turns up in a pool.
  int team = CPFindRoster(teams, pn, 0, 45, &word);
  if (team < 0) team = CPFindRoster(teams, pn, kPoolZero, kPoolOne, &word);
  // One more than the record index, so 0 means that no record lists him.
  s.where = team + 1;
  s.rosterWord = word;
  s.inTeam = team >= 0 && team < kPoolZero;
  if (team >= kPoolZero) {
    // A custom team listing him counts as where he plays.
    const int custom = CPFindRoster(teams, pn, 46, 47, nullptr);
    if (custom >= 0) {
      s.where = custom + 1;
      s.inTeam = true;
    }
  }
  // The record that lists him decides the pool; the stored bit counts only when none does. The bit
  // is then rewritten to agree.
  s.pool = team >= 0 ? poolOfTeam(team) : ((raw.word0 & kPoolBit) ? '1' : '0');
  s.raw.word0 = s.pool == '1' ? (s.raw.word0 | kPoolBit) : (s.raw.word0 & ~kPoolBit);
  if (team >= 0 && rosterNumber(word) >= 1) s.jersey = static_cast<int>(rosterNumber(word));
  takeBirthDate(s, player);
  takeRatings(s, ai);
  CPRecount(s);
  s.changed = false;
}

namespace {

// The pool's entries are read out of the storage of a TeamRecord, the form in which the cache
// keeps pools.
int usedPoolEntries(const TeamRecord& pool) {
  int n = 0;
  for (int i = 0; i < kPoolSlots; ++i) n += rosterUsed(reinterpret_cast<const PoolRecord&>(pool).entry[i]) ? 1 : 0;
  return n;
}

// The first free created slot (position 0), -1 none or unreadable.
int freeCreatedSlot() {
  // With the cache loaded its answer is final, even -1; the file is read only without it. The
  // cache is indexed from kStaticPlayers, the loaded names from 0.
  const RawPlayer* cached = DB_cachedRawPlayers();
  if (cached) {
    for (int i = 0; i < kCreatedPlayers; ++i)
      if (rawPosition(cached[kStaticPlayers + i].word1) == kPosEmpty) return i;
    return -1;
  }
  uint32_t size = 0, count = 0;
  RawPlayer* names = DB_loadCreatedPlayerNames(&size, &count);
  if (!names) return -1;
  int slot = -1;
  for (int i = 0; i < kCreatedPlayers && slot < 0; ++i)
    if (rawPosition(names[i].word1) == kPosEmpty) slot = i;
  void* v = names;
  DB_freeBlock(&v);
  return slot;
}

// Room in the pool and a free slot are both checked before anything is written, so a refusal
// leaves the file and the caches as they were.
int saveNew(CPState& s, int* text) {
  TeamRecord* live = g_dbCaches.teams;
  const int poolTeam = s.pool == '1' ? kPoolOne : kPoolZero;
  TeamRecord poolRec{};
  if (live)
    poolRec = live[poolTeam];
  else if (!DB_readFreeAgents(s.pool, reinterpret_cast<PoolRecord*>(&poolRec)))
    return kCPWriteFailed;
  if (usedPoolEntries(poolRec) >= kPoolSlots) {
    *text = kCPTextPoolFull;
    return kCPNoRoom;
  }
  const int slot = freeCreatedSlot();
  if (slot < 0) {
    *text = kCPTextNoRoom;
    return kCPNoRoom;
  }
  const int kind = CPKind(s);
  s.player.birthDay = static_cast<int16_t>(DB_makeDate(s.year, s.month, s.day));
  s.raw.word0 = s.pool == '1' ? (s.raw.word0 | kPoolBit) : (s.raw.word0 & ~kPoolBit);
  // The writer changes the caches before it knows whether the file took
  // the records: keep what it touches and put it back on a failure.
  const uint32_t pn = static_cast<uint32_t>(kStaticPlayers + slot);
  RawPlayer* rawCache = DB_cachedRawPlayers();
  const RawPlayer keepRaw = rawCache ? rawCache[pn] : RawPlayer{};
  const AIRec keepAI = g_dbCaches.aiRecs ? g_dbCaches.aiRecs[pn] : AIRec{};
  // The writer gets a copy, so the editor's own record changes only after success.
  RawPlayer raw = s.raw;
  const int result = DB_addCreatedPlayer(&raw, &s.ai[kind], &s.player, s.pool, static_cast<uint32_t>(s.jersey));
  if (result != DB_OK) {
    // Puts back the whole pool record as copied above, including any entry the writer added.
    if (live) live[poolTeam] = poolRec;
    if (rawCache) rawCache[pn] = keepRaw;
    if (g_dbCaches.aiRecs) g_dbCaches.aiRecs[pn] = keepAI;
    if (result == DB_NO_FREE_SLOT) {
      *text = kCPTextPoolFull;
      return kCPNoRoom;
    }
    return kCPWriteFailed;
  }
  s.raw = raw;
  s.changed = false;
  return kCPSaved;
}

// Writes an edited player over his stored records. The caches are touched only after the file has
// taken everything, so a failure leaves them unchanged.
int saveEdit(CPState& s, bool league) {
  const uint32_t pn = static_cast<uint32_t>(kStaticPlayers + s.slot);
  RawPlayer stored{};
  // The stored record serves as the base, so bits outside the raw masks survive the edit.
  if (s.slot < 0 || s.slot >= kCreatedPlayers || !DB_readRecord(kChunkRawPlayers, pn, &stored)) return kCPWriteFailed;
  const int kind = CPKind(s);
  s.player.birthDay = static_cast<int16_t>(DB_makeDate(s.year, s.month, s.day));
  // His roster word with the edited number and position.
  TeamRecord* live = g_dbCaches.teams;
  uint32_t word = 0;
  const int team = CPFindRoster(live, pn, 0, kPoolOne, &word);
  // Only number and position are replaced; the player number and the other bits of the slot stay.
  const uint32_t newWord = (word & ~(kNumberMask | kPositionMask)) | static_cast<uint32_t>(s.jersey) << 21 |
                           static_cast<uint32_t>(CPPosition(s)) << 13;
  TeamRecord poolRec{};
  const bool inPool = team >= kPoolZero && team <= kPoolOne;
  RawPlayer raw = stored;
  // The low 12 bits, his player number, come from the stored record and never from the editor.
  raw.word0 = (stored.word0 & ~(kRawWord0Mask & ~0xFFFu)) | (s.raw.word0 & kRawWord0Mask & ~0xFFFu);
  raw.word1 = (stored.word1 & ~kRawWord1Mask) | (s.raw.word1 & kRawWord1Mask);
  boundedCopy(raw.firstName, sizeof raw.firstName, s.raw.firstName, kCPNameChars);
  boundedCopy(raw.lastName, sizeof raw.lastName, s.raw.lastName, kCPNameChars);

  DB_beginWrites();
  int result = DB_writeRecord(kChunkPlayerRecs, pn, &s.player);
  // Only the buffer of his present kind is stored. The results are ORed, so later writes still
  // run, and DB_endWrites is told whether all succeeded.
  result |= DB_writeRecord(kChunkAIRecs, pn, &s.ai[kind]);
  if (inPool) {
    // Works on a copy, so the live pool is not altered before the writes succeed. live cannot be
    // null here, as the search would have returned -1.
    poolRec = live[team];
    for (int i = 0; i < kPoolSlots; ++i) {
      uint32_t& w = reinterpret_cast<PoolRecord&>(poolRec).entry[i];
      if (rosterUsed(w) && rosterPlayer(w) == pn) w = newWord;
    }
    result |= DB_writeFreeAgents(team == kPoolOne ? '1' : '0', reinterpret_cast<const PoolRecord*>(&poolRec));
  }
  result |= DB_writeRecord(kChunkRawPlayers, pn, &raw);
  const int end = DB_endWrites(result == DB_OK);
  if (result != DB_OK || end != DB_OK) return kCPWriteFailed;

  // Stored: the caches follow.
  if (g_dbCaches.aiRecs) g_dbCaches.aiRecs[pn] = s.ai[kind];
  if (RawPlayer* cached = DB_cachedRawPlayers()) cached[pn] = raw;
  // A pool replaces its record with the written copy. A team slot is found by its complete old
  // word and changed only in the cache.
  if (inPool) live[team] = poolRec;
  else if (team >= 0)
    for (int i = 0; i < TPSlotCount(team); ++i)
      if (TPSlotWord(live[team], team, i) == word) TPSetSlotWord(live[team], team, i, newWord);
  if (league) SNClearTeamMarks();
  s.changed = false;
  return kCPSaved;
}

}  // namespace

// Saves through saveEdit or saveNew by the edit flag, once both names are present. text may be
// null; otherwise it gets a message number, or 0 when there is none.
int CPSave(CPState& s, bool league, int* text) {
  int dummy = 0;
  if (!text) text = &dummy;
  *text = 0;
  if (!s.raw.firstName[0] || !s.raw.lastName[0]) {
    *text = kCPTextNameMissing;
    return kCPNameMissing;
  }
  return s.edit ? saveEdit(s, league) : saveNew(s, text);
}

int CPDelete(int slot, char pool) {
  if (slot < 0 || slot >= kCreatedPlayers) return DB_ERROR;
  // A slot counts from 0 among the created players, whose numbers follow the static ones.
  return DB_removeCreatedPlayer(static_cast<uint32_t>(kStaticPlayers + slot), pool == '1' ? '1' : '0');
}
