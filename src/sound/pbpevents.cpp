// The play-by-play events: PBPEvent, the rink classifiers and the memory of
// the reports (sound/pbpevents.h).
#include "sound/pbpevents.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cmn/maths.h"
#include "cmn/timer.h"
#include "match/gamestats.h"
#include "match/objects.h"
#include "match/playgame.h"
#include "shell/config.h"
#include "shell/gameinfo.h"
#include "sound/audiolayer.h"
#include "sound/commentary_testseam.h"
#include "sound/pbpposters.h"
#include "sound/pbpqueue.h"
#include "sound/pbpstream.h"
#include "sound/talk.h"

namespace {

// Memory shared by the report handlers and the carrier tracker. Handlers leave values here for
// later reports: k for reports that carry no play code, the pass and time bands to limit repeats,
// and the sequence fields, which events 36 to 38 replay.
PbpEventState E;

// ---- the region table ----

struct Quad {
  // Corner order matters: listed the other way round, inquad would reject the points inside.
  int32_t c[4][2];  // corners (x', z'), all in the same winding
};
// Only the first count slots are real. The rest are zero-filled, and an all-zero quad would pass
// inquad for every point, so a loop over q must stop at count.
struct Region {
  int32_t count;
  Quad q[4];
};

// The 13 regions. Every quadrilateral winds the same way, so the inside test
// of one sign holds for all (the second slot is listed in that winding).
constexpr std::array<Region, kPbpRegions> kRegions{{
    {1, {{{{0, 624}, {120, 624}, {120, 8976}, {0, 8976}}}}},
    {1, {{{{3960, 624}, {4080, 624}, {4080, 8976}, {3960, 8976}}}}},
    {2, {{{{0, 624}, {120, 624}, {120, 8976}, {0, 8976}}}, {{{3960, 624}, {4080, 624}, {4080, 8976}, {3960, 8976}}}}},
    {1, {{{{0, 3580}, {4080, 3580}, {4080, 6020}, {0, 6020}}}}},
    {1, {{{{1224, 3696}, {2856, 3696}, {2856, 5904}, {1224, 5904}}}}},
    {2, {{{{0, 3148}, {4080, 3148}, {4080, 3628}, {0, 3628}}}, {{{0, 5972}, {4080, 5972}, {4080, 6452}, {0, 6452}}}}},
    {4,
     {{{{0, 2332}, {1272, 2332}, {1272, 3388}, {0, 3388}}},
      {{{2808, 2332}, {4080, 2332}, {4080, 3388}, {2808, 3388}}},
      {{{0, 6212}, {1272, 6212}, {1272, 7268}, {0, 7268}}},
      {{{2808, 6212}, {4080, 6212}, {4080, 7268}, {2808, 7268}}}}},
    {2, {{{{1800, 528}, {2280, 528}, {2280, 1584}, {1800, 1584}}}, {{{1800, 8016}, {2280, 8016}, {2280, 9072}, {1800, 9072}}}}},
    {4,
     {{{{0, 0}, {1512, 0}, {120, 624}, {0, 624}}},
      {{{2568, 0}, {4080, 0}, {4080, 624}, {3960, 624}}},
      {{{3960, 8976}, {4080, 8976}, {4080, 9600}, {2568, 9600}}},
      {{{0, 8976}, {120, 8976}, {1512, 9600}, {0, 9600}}}}},
    {2, {{{{1656, 1248}, {2424, 1248}, {2424, 2668}, {1656, 2668}}}, {{{1656, 6932}, {2424, 6932}, {2424, 8352}, {1656, 8352}}}}},
    {2, {{{{0, 2668}, {1224, 2668}, {1224, 6932}, {0, 6932}}}, {{{2856, 2668}, {4080, 2668}, {4080, 6932}, {2856, 6932}}}}},
    {2, {{{{1704, 0}, {2376, 0}, {2280, 528}, {1800, 528}}}, {{{1800, 9072}, {2280, 9072}, {2376, 9600}, {1704, 9600}}}}},
    {4,
     {{{{1512, 288}, {1896, 288}, {1896, 624}, {1512, 624}}},
      {{{2184, 288}, {2568, 288}, {2568, 624}, {2184, 624}}},
      {{{1512, 8976}, {1896, 8976}, {1896, 9312}, {1512, 9312}}},
      {{{2184, 8976}, {2568, 8976}, {2568, 9312}, {2184, 9312}}}}},
}};

// Takes the cross product of each edge with the point; a positive one means outside, so points on
// an edge count as inside. For the edge (0, 624) to (120, 624), the point (60, 500) gives (-124) *
// (-120) = 14880 and is rejected. The products need 64 bits, because frame coordinates can reach
// 2^28.
bool inquad(const Quad& q, int64_t px, int64_t pz) {
  for (int i = 0; i < 4; ++i) {
    const int64_t xa = q.c[i][0], za = q.c[i][1];
    const int64_t xb = q.c[(i + 1) % 4][0], zb = q.c[(i + 1) % 4][1];
    if ((pz - zb) * (xa - xb) - (px - xb) * (za - zb) > 0) return false;
  }
  return true;
}

bool in(int32_t region, int32_t xf, int32_t zf) { return PBPInRegion(region, xf, zf) != 0; }

// The random draws: 0..n-1 from the commentary's own generator.
int32_t draw(int32_t n) { return spchrandom(n); }

// The direction d chooses which end is the far one. With d 0, z' 7000 is the far end; with d 1 it
// is the own end. From 3388 to 6212 inclusive both tests fail, and the classifiers treat that as
// the neutral zone.
bool farend(int32_t d, int32_t zf) { return d ? zf < 3388 : zf > 6212; }
bool ownend(int32_t d, int32_t zf) { return d ? zf > 6212 : zf < 3388; }
// On the far-end side of the centre line.
bool farside(int32_t d, int32_t zf) { return d ? zf < 4800 : zf > 4800; }

// Turns a one-bit location into an index for carrierpoints, so 8 gives 3. Zero, several bits, or a
// bit above 20 falls back to slot 0, which is shared with location 1.
int32_t bitnumber(int32_t location) {
  for (int32_t b = 0; b < 21; ++b)
    if (static_cast<uint32_t>(location) == 1u << b) return b;
  return 0;
}

// With both coordinates held within 2^28 of zero, the difference of two is at most 2^29 and still
// fits an int32_t, which the pass and carrier code relies on.
int32_t clampframe(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -(1 << 28), 1 << 28)); }

// ---- reading a report's arguments ----

// The value a point argument holds (read bytewise: it may be a field of a
// packed record); a number stands for itself; nothing reads 0.
int32_t pointof(const PBPArg* p) {
  if (!p) return 0;
  if (p->kind == PBPArg::kPoint && p->point) {
    int32_t v;
    std::memcpy(&v, p->point, sizeof v);
    return v;
  }
  if (p->kind == PBPArg::kPoint16 && p->point16) {
    int16_t v;
    std::memcpy(&v, p->point16, sizeof v);
    return v;
  }
  // A point argument whose pointer is null also ends up here and reads 0.
  return p->kind == PBPArg::kValue ? p->value : 0;
}

// The arguments in order; missing ones read as 0 or nobody. The play code is
// the last argument the caller passed (none: 0).
class Args {
 public:
  // An initializer_list doesn't own its elements, so an Args must not outlive the call that
  // supplied the list.
  explicit Args(std::initializer_list<PBPArg> a) : a_(a) {}
  // Past the end it returns null and leaves the cursor alone, so reading too many arguments is
  // harmless.
  const PBPArg* next() { return at_ < a_.size() ? a_.begin() + at_++ : nullptr; }
  // An argument of another kind is still consumed and reads 0, which keeps the later reads aligned
  // with their positions.
  int32_t value() {
    const PBPArg* p = next();
    return p && p->kind == PBPArg::kValue ? p->value : 0;
  }
  const db::DressedPlayer* player() {
    const PBPArg* p = next();
    return p && p->kind == PBPArg::kPlayer ? p->player : nullptr;
  }
  int32_t point() { return pointof(next()); }
  // Looks at the last argument without moving the cursor. If a caller passes a short list, the
  // same argument can therefore serve both as a named value and as the play code.
  int32_t playcode() const {
    if (a_.size() == 0) return 0;
    const PBPArg& last = *(a_.end() - 1);
    return last.kind == PBPArg::kValue ? last.value : 0;
  }

 private:
  std::initializer_list<PBPArg> a_;
  size_t at_ = 0;
};

int32_t P(const db::DressedPlayer* p) { return PBPPlayerSpeechId(p); }
int32_t T(int32_t side) { return side == 0 || side == 1 ? E.teams[static_cast<size_t>(side)] : -1; }
int32_t other(int32_t side) { return side == 0 || side == 1 ? 1 - side : -1; }
int32_t dir(int32_t d) { return d != 0 ? 1 : 0; }
bool dead() { return (matchstate.playflags & kPlayStopped) != 0; }
// K from the report's play code, remembered for the reports that read none.
int32_t readk(const Args& a) { return E.k = PBPShotKind(a.playcode()); }
uint32_t now() { return static_cast<uint32_t>(timerticks.load()); }

// A goalie of either line-up: roster slots 18 and 19 (by name code).
bool isgoalie(const db::DressedPlayer* p) {
  // Matches on bits 12 to 23 of word0 rather than on the pointer, so a copy of the record is
  // recognised too. Slots with word0 zero are skipped below, or they would match a player whose
  // code is 0.
  if (!p || !pggame || p->word0 == 0) return false;
  const uint32_t code = (p->word0 >> 12) & 0xFFF;
  for (const auto& side : pggame->game.side)
    for (int32_t i = 18; i < 20; ++i)
      if (side.player[i].word0 != 0 && ((side.player[i].word0 >> 12) & 0xFFF) == code) return true;
  return false;
}

// The time-left band of seconds left: its bit (1..16) and number (1..5), 0
// when none. Band 1 takes 120 s, when the clock posts it.
struct Band {
  int32_t bit, number;
};
// The seconds between bands, such as 45 or 60 to 115, give {0, 0}. A band spans at least two
// seconds, so several reports can land in the same one; the callers remember what they last posted
// to avoid repeating it.
Band timeband(int32_t seconds) {
  if (seconds >= 116 && seconds <= 120) return {1, 1};
  if (seconds >= 46 && seconds <= 59) return {2, 2};
  if (seconds >= 29 && seconds <= 30) return {4, 3};
  if (seconds >= 19 && seconds <= 20) return {8, 4};
  if (seconds >= 9 && seconds <= 10) return {16, 5};
  return {0, 0};
}

// Side s has a penalty in the game event log.
int32_t penaltyof(int32_t side) {
  if (!gamestats) return 0;
  const GameEventLog& log = gamestats->eventlog;
  // The clamp bounds the scan even if the stored count is negative or larger than the log.
  const int32_t count = std::clamp<int32_t>(log.count, 0, kEventLogCapacity);
  for (int32_t i = 0; i < count; ++i)
    if ((log.events[i].kind & kEventPenalty) && log.events[i].who.side == side) return 1;
  return 0;
}

// 1 when side 0 leads, 2 when side 1 leads, 4 when level or when there are no statistics.
int32_t scorestate() {
  if (!gamestats) return 4;
  const int32_t home = gamestats->teams[0].goalsfor, away = gamestats->teams[1].goalsfor;
  return home == away ? 4 : home > away ? 1 : 2;
}

// One bit per period: anything below 2 gives 1, and every period from the fourth on shares 8.
int32_t periodvalue(int32_t period) { return period < 2 ? 1 : period == 2 ? 2 : period == 3 ? 4 : 8; }

// ---- the codes ----

void pass(Args& a, bool received) {
  // The reads follow the order in which the caller passes the arguments; since Args is a cursor,
  // moving one of these lines shifts every value after it.
  const int32_t d = dir(a.value());
  const db::DressedPlayer* passer = a.player();
  const int32_t px = a.point(), pz = a.point();
  const db::DressedPlayer* receiver = a.player();
  const int32_t rx = a.point(), rz = a.point();
  int32_t code = a.value();
  const int32_t passkind = a.value();
  const int32_t k = readk(a);
  const int32_t from = P(passer), to = P(receiver);
  // The deadline is compared as a signed difference, so it keeps working when the 32-bit tick
  // count wraps. The draw comes last, so the generator advances only for a return pass inside the
  // memory time.
  if (code == 8192 && static_cast<int32_t>(E.passdeadline - now()) > 0 && to == E.lastpasser && draw(2) == 0)
    code = 256;
  PbpPassClass c = PBPClassifyPass(d, px, pz, rx, rz, code);
  // A short pass (distance class 2) loses its location while the puck is less than 3552 from the
  // centre line in z.
  if (c.distance == 2 && std::fabs(gameobjects[kPuck].z) < 3552.0f) c.location = 0;
  int32_t kind = 4;
  if (passkind == 0x2003) kind = draw(2) == 0 ? 16 : 1;
  else if (passkind == 0x2004) kind = 32;
  else if (passkind == 0x2005) kind = 2;
  // Equal speech ids or stopped play drop the report. A goalie's pass is posted only once
  // received, and through its own call.
  if (from != to && !dead()) {
    if (!isgoalie(passer))
      PBPPost000(from, to, k, c.code | 1, c.direction | 1, kind | 1, c.distance | 1, c.location, received ? 1 : 0);
    else if (received)
      PBPPost595(k, from, to);
  }
  // Updated even when nothing was posted, so a return pass is still recognised after a suppressed
  // report.
  E.passdeadline = now() + kPbpPassMemoryTicks;
  E.lastpasser = from;
}

int32_t shotform(int32_t form) { return 1 + (form == 0x3000 ? 2 : 0) + (form == 0x3002 ? 4 : 0); }
int32_t shotkind(int32_t kind) {
  switch (kind) {
    case 0x3003: return 129;
    case 0x3004: return 3;
    case 0x3005: return 5;
    case 0x3006: return 9;
    case 0x3007: return 17;
    case 0x3008: return 65;
    default: return 1;
  }
}
// The range test also guards the table index: 0x4004 reads kinds[3], which is 17, and 0x400B reads
// the last entry, 4097.
int32_t savekind(int32_t code) {
  static constexpr int32_t kinds[] = {3, 5, 8, 17, 33, 65, 129, 257, 513, 1025, 4097};
  return code >= 0x4001 && code <= 0x400B ? kinds[code - 0x4001] : 1;
}
int32_t goalkind(int32_t code) {
  switch (code) {
    case 0x5001: return 2;
    case 0x5002: return 4;
    case 0x5003: return 8;
    case 0x5004: return 16;
    case 0x5005: return 2048;
    default: return 1;
  }
}
// Three on one gives 1, two on one 2, one on one 4, three on none 8 and two on none 16. Any other
// pairing gives 0, which the caller takes as nothing to post.
int32_t oddman(int32_t attackers, int32_t defenders) {
  if (defenders == 1) return attackers == 3 ? 1 : attackers == 2 ? 2 : attackers == 1 ? 4 : 0;
  if (defenders == 0) return attackers == 3 ? 8 : attackers == 2 ? 16 : 0;
  return 0;
}
int32_t changekind(int32_t code) {
  static constexpr int32_t kinds[] = {3, 5, 9, 17, 33, 65};
  return code >= 0xA001 && code <= 0xA006 ? kinds[code - 0xA001] : 1;
}
int32_t playerkind(int32_t code) {
  static constexpr int32_t kinds[] = {1, 2, 4, 8, 16};
  return code >= 0xD001 && code <= 0xD005 ? kinds[code - 0xD001] : 8;
}

void timeleft(Args& a) {
  const int32_t kind = a.value(), seconds = a.value();
  const int32_t k = readk(a);
  if (seconds < 1 || seconds > 120) return;
  const Band b = timeband(seconds);
  if (b.bit == 0 || b.bit == E.lastband || dead()) return;
  // Set only when the call is really posted, so a band first met during a stoppage can still be
  // announced if a report arrives in it after play resumes.
  E.lastband = b.bit;
  PBPPost022(k, b.bit, kind == 3 ? 1 : 2);
}

void timeleftplayer(Args& a) {
  const db::DressedPlayer* p = a.player();
  const int32_t s = a.value(), seconds = a.value();
  const int32_t k = readk(a);
  if (seconds < 1 || seconds > 120) return;
  const Band b = timeband(seconds);
  if (b.bit == 0) return;
  const int32_t name = P(p);
  // Packs player and band into one number for the repeat check. The band number is at most 5 and
  // fits the low three bits, so name 10 in band 3 gives 83. Another player in the same band gives
  // another value and is posted.
  const int32_t value = name * 8 + b.number;
  if (value == E.playerband || dead()) return;
  E.playerband = value;
  PBPPost023(k, b.bit, T(s), name);
}

void icing(Args& a) {
  const db::DressedPlayer* p = a.player();
  const int32_t va = a.value(), vb = a.value();
  const int32_t k = readk(a);
  const int32_t name = P(p);
  const bool same = va == vb;
  // Language 2 needs the name and the two values in different argument slots, with -1 marking an
  // unused one. Unlike most play reports, this one is posted during stoppages too.
  if (gSettings.language == 2) {
    if (same) PBPPost028(k, -1, va, -1, name, 0);
    else PBPPost028(k, vb, -1, name, -1, 1);
  } else {
    if (same) PBPPost028(k, va, va, name, -1, 0);
    else PBPPost028(k, vb, va, -1, name, 1);
  }
}

// A small state machine. Event 35 opens a sequence and stores its teams and names, 36 and 37 post
// the stored values again with stage 2 or 4, and 38 closes it. A second 35 while one is open is
// ignored, as are 36 to 38 when none is.
void sequence(int32_t n, Args& a) {
  if (n == 35) {
    const db::DressedPlayer* pa = a.player();
    // Taken raw because this argument may be something other than a player; in that case, or for a
    // null player, the stored name is -1.
    const PBPArg* b = a.next();
    const int32_t s = a.value();
    const int32_t k = readk(a);
    if (E.sequence) return;
    E.sequence = 1;
    E.seqteam = T(s);
    E.seqother = T(other(s));
    E.seqa = P(pa);
    E.seqb = b && b->kind == PBPArg::kPlayer && b->player ? P(b->player) : -1;
    PBPPost030(k, E.seqteam, E.seqother, E.seqa, E.seqb, 1);
    return;
  }
  if (!E.sequence) return;
  if (n == 38) {
    E.sequence = 0;
    PBPPost031(E.seqteam, E.k);
    return;
  }
  PBPPost030(E.k, E.seqteam, E.seqother, E.seqa, E.seqb, n == 36 ? 2 : 4);
}

void periodcall(int32_t n, Args& a) {
  const int32_t period = a.value();
  pbpsetmode(0);
  if (n == 42) {
    PBPPost036(periodvalue(period));
    return;
  }
  if (period < 2) {
    // The kind is set here, not read from a play code, and stays in force for later reports that
    // use E.k.
    E.k = 7;
    const bool known = pggame && pggame->game.side[0].team < 26;
    PBPPost034(known ? T(0) : -1, T(1), 7);
    return;
  }
  E.k = 1;
  PBPPost035(periodvalue(period), 1, T(0));
}

void handle(int32_t n, Args& a) {
  // Each cursor read gets its own declaration because C++ leaves the evaluation order of function
  // arguments unspecified. readk doesn't move the cursor, so it may stand inside an argument list.
  switch (n) {
    case 1:
    case 2: pass(a, n == 2); return;
    case 3: {
      const int32_t d = dir(a.value());
      const db::DressedPlayer* p = a.player();
      const int32_t x = a.point(), z = a.point();
      const int32_t k = readk(a);
      // The spot isn't posted for this event, but the call can take draws from the commentary
      // generator, so removing it would change later random choices.
      PBPShotSpot(d, x, z);
      if (!dead()) PBPPost547(k, 1, 32, P(p));
      return;
    }
    case 4: {
      const int32_t d = dir(a.value());
      const db::DressedPlayer* p = a.player();
      const int32_t x = a.point(), z = a.point();
      const int32_t form = shotform(a.value()), kind = shotkind(a.value());
      const int32_t k = readk(a);
      const int32_t location = PBPShotSpot(d, x, z);
      if (!dead()) PBPPost001(P(p), k, form, kind, location);
      return;
    }
    case 5: {
      const int32_t d = dir(a.value());
      const db::DressedPlayer* p = a.player();
      const int32_t x = a.point(), z = a.point();
      const int32_t k = readk(a);
      // Tracking runs before the stoppage test, so the carrier memory stays current even when
      // nothing is posted.
      const PbpCarrierReport r = PBPTrackCarrier(d, p, x, z, now());
      if (r.reported && !dead()) PBPPost002(k, r.direction, r.value16, r.previous, r.location, P(p));
      return;
    }
    case 6: {
      const db::DressedPlayer* p = a.player();
      const int32_t kind = savekind(a.value());
      const int32_t k = readk(a);
      if (!dead()) PBPPost003(P(p), k, kind);
      return;
    }
    case 7: {
      const db::DressedPlayer* p = a.player();
      const int32_t kind = goalkind(a.value());
      PBPPost004(P(p), readk(a), kind);
      return;
    }
    case 8: {
      const db::DressedPlayer* pa = a.player();
      const db::DressedPlayer* pb = a.player();
      const int32_t x = a.point(), z = a.point();
      const int32_t code = a.value();
      int32_t kind = 1, k = 0;
      if (code == 0x6002) {
        kind = 16;
        k = E.k = 6;
      } else {
        k = readk(a);
        // The contact position matters only for 0x6001. The codes 0x6003 to 0x6005 shift to 32, 64
        // and 128, and the rest keep 1.
        if (code == 0x6001) kind = PBPContactSpot(x, z);
        else if (code >= 0x6003 && code <= 0x6005) kind = 32 << (code - 0x6003);
      }
      if (!dead()) PBPPost005(P(pa), P(pb), k, kind);
      return;
    }
    case 9: {
      const db::DressedPlayer* p = a.player();
      const int32_t s = a.value();
      PBPPost006(readk(a), P(p), T(s));
      return;
    }
    case 11:
    case 12:
    case 14:
    case 15: {
      const db::DressedPlayer* p = a.player();
      const int32_t s = a.value();
      const int32_t k = readk(a);
      if (dead()) return;
      if (n == 11) PBPPost008(P(p), k, T(s));
      else if (n == 12) PBPPost009(P(p), k, T(s));
      else if (n == 14) PBPPost011(P(p), k, T(s));
      else PBPPost012(P(p), k, T(s));
      return;
    }
    case 13: {
      const db::DressedPlayer* pa = a.player();
      const db::DressedPlayer* pb = a.player();
      const int32_t s = a.value(), flag = a.value();
      const int32_t k = readk(a);
      if (!dead()) PBPPost010(k, flag != 0 ? 3 : 1, P(pa), P(pb), T(s));
      return;
    }
    case 16:
    case 17: {
      const db::DressedPlayer* p = a.player();
      const int32_t s = a.value(), code = a.value();
      const int32_t k = readk(a);
      if (dead()) return;
      if (n == 16) PBPPost013(P(p), k, code == 0x8002 ? 3 : 1, T(s));
      else PBPPost014(P(p), k, code == 0x9001 ? 5 : code == 0x9002 ? 3 : 1, T(s));
      return;
    }
    case 18: {
      const int32_t k = readk(a);
      if (!dead()) PBPPost015(k);
      return;
    }
    case 19: {
      const int32_t attackers = a.value(), defenders = a.value();
      const int32_t k = readk(a);
      const int32_t value = oddman(attackers, defenders);
      if (value != 0 && !dead()) PBPPost016(k, value);
      return;
    }
    case 20: {
      const db::DressedPlayer* p = a.player();
      const int32_t k = readk(a);
      if (!dead()) PBPPost017(P(p), k);
      return;
    }
    case 21: {
      const int32_t code = a.value(), s = a.value();
      const db::DressedPlayer* p = a.player();
      const int32_t k = readk(a);
      const int32_t name = code == 0xA004 ? P(p) : -1;
      if (!dead()) PBPPost018(T(s), k, changekind(code), name);
      return;
    }
    case 22:
    case 23: {
      const db::DressedPlayer* p = a.player();
      const int32_t s = a.value(), code = a.value();
      const int32_t k = readk(a);
      if (dead()) return;
      // The two events fill opposite slots for player and team, and -1 goes into the pair that
      // doesn't apply.
      if (n == 22) PBPPost019(-1, P(p), k, code == 0xB001 ? 8 : code == 0xB002 ? 16 : 1, -1, T(s));
      else PBPPost019(P(p), -1, k, code == 0xB004 ? 4 : code == 0xB005 ? 8 : 2, T(s), -1);
      return;
    }
    case 24: {
      const db::DressedPlayer* pa = a.player();
      const db::DressedPlayer* pb = a.player();
      const int32_t flag = a.value();
      const int32_t k = readk(a);
      // Two independent draws: one decides the order in which the players are named, the other
      // which opening value goes with them.
      if (draw(2) == 0) std::swap(pa, pb);
      const int32_t first = draw(2) == 0 ? 1 : 2;
      PBPPost021(k, first, P(pa), P(pb), flag ? 2 : 1, -1);
      return;
    }
    case 25: {
      const int32_t s = a.value();
      const db::DressedPlayer* pa = a.player();
      const db::DressedPlayer* pb = a.player();
      const int32_t flag = a.value();
      const int32_t k = readk(a);
      // With the flag set, the first player is always named, with 8 + 4 = 12, and no draw is
      // taken. Otherwise two draws in three name that player with 8 + 1 = 9, and the third names
      // the other side's player with 10.
      if (flag != 0 || draw(3) < 2) PBPPost020(T(s), k, P(pa), 8 + (flag ? 4 : 1));
      else PBPPost020(T(other(s)), k, P(pb), 10);
      return;
    }
    case 26: timeleft(a); return;
    case 27: timeleftplayer(a); return;
    case 28: {
      const int32_t s = a.value();
      const int32_t k = readk(a);
      if (!dead()) PBPPost024(T(s), T(other(s)), k, 1, penaltyof(s));
      return;
    }
    case 29:
    case 30: PBPPost025(n == 29 ? 1 : 2, readk(a)); return;
    case 31: {
      const int32_t code = a.value();
      PBPPost026(readk(a), code == 0xC001 ? 1 : 2, T(0), T(1), scorestate());
      return;
    }
    case 32: {
      const db::DressedPlayer* p = a.player();
      const int32_t kind = playerkind(a.value());
      PBPPost027(readk(a), kind, P(p));
      return;
    }
    case 33: icing(a); return;
    case 34: {
      const db::DressedPlayer* p = a.player();
      const int32_t s = a.value();
      PBPPost029(readk(a), P(p), T(s));
      return;
    }
    case 35:
    case 36:
    case 37:
    case 38: sequence(n, a); return;
    case 39: {
      const db::DressedPlayer* pa = a.player();
      const db::DressedPlayer* pb = a.player();
      E.k = -1;
      PBPPost032(-1, P(pa), P(pb));
      return;
    }
    case 40: {
      const db::DressedPlayer* p = a.player();
      PBPPost033(readk(a), P(p));
      return;
    }
    case 41:
    case 42: periodcall(n, a); return;
    case 43: PBPPost038(E.k, T(a.value())); return;
    case 45: PBPPost039(); return;
    case 46: {
      const db::DressedPlayer* p = a.player();
      const int32_t flag = a.value();
      PBPPost040(readk(a), P(p), flag != 0 ? 1 : 2);
      return;
    }
    case 53: {
      const db::DressedPlayer* p = a.player();
      E.k = 1;
      PBPPost064(P(p), 1);
      return;
    }
    default: return;  // 10, 44 and 47 to 52 post nothing
  }
}

// The commentary log's line of a report: "PBPEvent n a1 a2 ..." (players as
// "rec" + the record's player number, points as "@" + the value they hold).
void logreport(uint32_t code, std::initializer_list<PBPArg> args) {
  std::string line = "PBPEvent " + std::to_string(code - 0xA0000000u);
  for (const PBPArg& a : args) {
    if (a.kind == PBPArg::kPlayer) {
      line += a.player ? " rec" + std::to_string(a.player->word0 & 0xFFF) : " rec-";
    } else if (a.kind == PBPArg::kPoint || a.kind == PBPArg::kPoint16) {
      line += (a.point || a.point16) ? " @" + std::to_string(pointof(&a)) : " @-";
    } else {
      line += " " + std::to_string(a.value);
    }
  }
  commentarycalls().push_back(line);
}

}  // namespace

// ---- the classifiers ----

int32_t PBPFrameX(int32_t x) { return clampframe(static_cast<int64_t>(x) + 2040); }
// Flips z as well as moving it: world z 1000 becomes 3800, and the centre line is 4800.
int32_t PBPFrameZ(int32_t z) { return clampframe(4800 - static_cast<int64_t>(z)); }

int32_t PBPInRegion(int32_t region, int32_t xf, int32_t zf) {
  if (region < 0 || region >= kPbpRegions) return 0;
  const Region& r = kRegions[static_cast<size_t>(region)];
  for (int32_t i = 0; i < r.count; ++i)
    if (inquad(r.q[i], xf, zf)) return 1;
  return 0;
}

// Expects frame coordinates, unlike PBPShotSpot. Regions overlap, so the order of the tests
// decides: with d 1, the point (2040, 1400) lies in both the crease and the slot, and the crease
// wins because it is tested first.
int32_t PBPZoneSpot(int32_t d, int32_t xf, int32_t zf) {
  d = dir(d);
  if (farend(d, zf) || ownend(d, zf)) {
    if (in(8, xf, zf)) return kPbpCorner;
    if (in(11, xf, zf)) return kPbpBehindNet;
    if (in(12, xf, zf)) return kPbpBesideNet;
    if (in(7, xf, zf)) return kPbpCrease;
    if (farend(d, zf)) {
      if (in(9, xf, zf)) return kPbpSlot;
      return in(6, xf, zf) ? kPbpFarCircle : kPbpFarEnd;
    }
    if (in(5, xf, zf)) return kPbpOwnBlue;
    return in(10, xf, zf) ? kPbpSideLane : kPbpOwnEnd;
  }
  if (in(5, xf, zf)) return farside(d, zf) ? kPbpFarBlue : kPbpOwnBlue;
  if (in(10, xf, zf)) return kPbpSideLane;
  // Across x' 0 to 4080, regions 5 and 3 together cover the whole neutral zone, so this result is
  // left for points beyond the side edges.
  if (!in(3, xf, zf)) return kPbpNeutral;
  return in(4, xf, zf) ? kPbpCentreCircle : kPbpCentreBand;
}

// Takes world coordinates and converts them itself. Where regions overlap or several names fit, it
// draws, so the same spot can give different answers and use a different number of draws.
int32_t PBPShotSpot(int32_t d, int32_t x, int32_t z) {
  d = dir(d);
  const int32_t xf = PBPFrameX(x), zf = PBPFrameZ(z);
  if (in(3, xf, zf)) return draw(2) == 0 ? kPbpCentreBand : kPbpNeutral;
  if (ownend(d, zf)) return kPbpOwnEnd;
  if (!farend(d, zf)) return farside(d, zf) && in(5, xf, zf) ? kPbpFarBlue : kPbpNeutral;
  // Where crease and slot overlap, draws 0 to 3 of ten choose the slot, a four in ten chance.
  if (in(7, xf, zf)) return in(9, xf, zf) && draw(10) <= 3 ? kPbpSlot : kPbpShotCrease;
  if (in(9, xf, zf)) return kPbpSlot;
  if (!in(6, xf, zf)) return in(5, xf, zf) ? kPbpFarBlue : kPbpShotFarEnd;
  if (draw(3) < 2) return kPbpFarCircle;
  if (in(5, xf, zf) && draw(2) == 0) return kPbpFarBlue;
  if (std::llabs(static_cast<int64_t>(x)) <= 480) return kPbpFarCircle;
  return (xf < 2040 && d == 1) || (xf > 2040 && d == 0) ? kPbpShotCircleB : kPbpShotCircleA;
}

int32_t PBPContactSpot(int32_t x, int32_t z) {
  // Widened first because the absolute value of the lowest int32_t doesn't fit in 32 bits.
  const int64_t az = std::llabs(static_cast<int64_t>(z));
  if (x < 0 && az > 144 && az < 1296) return 2;
  return draw(3) == 0 ? 8 : 4;
}

PbpPassClass PBPClassifyPass(int32_t d, int32_t passerx, int32_t passerz, int32_t receiverx, int32_t receiverz,
                             int32_t passcode) {
  // Direction must be settled before the code, because two of the code choices below depend on it.
  d = dir(d);
  const int32_t px = PBPFrameX(passerx), pz = PBPFrameZ(passerz);
  const int32_t rx = PBPFrameX(receiverx), rz = PBPFrameZ(receiverz);
  const int32_t dx = rx - px, dz = rz - pz;
  const int32_t length = fixdist(dx, dz);
  PbpPassClass c{0, 1, 1, 1};
  // Direction.
  if (draw(10) < 3 || length <= 240) {
    c.direction = 1;
  } else if (std::abs(dz) > std::abs(dx)) {
    // Forward means toward the far end, which is falling z' when d is 1 and rising z' when d is 0.
    const bool forward = d ? rz < pz : rz > pz;
    c.direction = forward ? 2 : 8;
  } else if (draw(10) < 4) {
    c.direction = 4;
  } else {
    c.direction = (d == 1 && rx < px) || (d == 0 && rx > px) ? 16 : 32;
  }
  // A length below 1200 gives 2, 1200 to 3120 gives 1, and anything longer gives 4.
  c.distance = length < 1200 ? 2 : length <= 3120 ? 1 : 4;
  // Location: only for a receiver in the neutral zone.
  if (!farend(d, rz) && !ownend(d, rz)) {
    if (in(5, rx, rz) && draw(2) == 0) c.location = farside(d, rz) ? kPbpFarBlue : kPbpOwnBlue;
    else if (in(10, rx, rz) && draw(10) < 3) c.location = kPbpSideLane;
    else if (in(3, rx, rz)) c.location = in(4, rx, rz) ? kPbpCentreCircle : kPbpCentreBand;
  }
  if (passcode == 8192) {
    // The first match wins: both ends along the same side strip, then a pass into the far end (13
    // chances in 20), then a forward pass between side lanes, then any forward pass (6 in 20,
    // split evenly between 64 and 8).
    if ((in(0, px, pz) && in(0, rx, rz)) || (in(1, px, pz) && in(1, rx, rz))) c.code = 32;
    else if (farend(d, rz) && !farend(d, pz) && draw(20) > 6) c.code = 2;
    else if (in(10, px, pz) && in(10, rx, rz) && c.direction == 2) c.code = 16;
    else if (c.direction == 2 && draw(20) > 13) c.code = draw(2) == 0 ? 64 : 8;
    else c.code = 1;
  } else {
    // Other pass codes discard the direction and distance worked out above and keep only the
    // location.
    c.direction = c.distance = 1;
    c.code = passcode == 8193 ? 4 : passcode == 8194 ? 128 : 1;
  }
  return c;
}

PbpCarrierReport PBPTrackCarrier(int32_t d, const db::DressedPlayer* player, int32_t x, int32_t z, uint32_t now) {
  d = dir(d);
  const int32_t xf = PBPFrameX(x), zf = PBPFrameZ(z);
  int32_t location = PBPZoneSpot(d, xf, zf);
  PbpCarrierReport r{false, E.carrierlocation, location, 0, 16, E.carrierrepeat};
  // A new carrier only sets the starting point and clears the counters; nothing is reported until
  // that player has moved on. The pointer serves as an identity and is never dereferenced here.
  if (player != E.carrier) {
    E.carrier = player;
    E.carrierlocation = location;
    E.carrierpoints[static_cast<size_t>(bitnumber(location))] = {xf, zf};
    E.carrierchange = now;
    E.carriercount = 0;
    E.carrierrepeat = 0;
    r.previous = location;
    r.repeat = 0;
    return r;
  }
  const auto& was = E.carrierpoints[static_cast<size_t>(bitnumber(E.carrierlocation))];
  const int32_t dx = xf - was[0], dz = zf - was[1];
  // A report needs a new location, enough time and enough distance, all measured from the last
  // recorded point. Returning early leaves that point in place, so slow movement adds up until it
  // qualifies. The unsigned tick difference survives a wrap.
  if (location == E.carrierlocation || now - E.carrierchange <= static_cast<uint32_t>(kPbpCarrierTicks) ||
      fixdist(dx, dz) <= kPbpCarrierDistance)
    return r;
  E.carrierchange = now;
  ++E.carriercount;
  // Turns on with the fourth report for the same carrier and stays on until the carrier changes.
  if (E.carriercount > 3) E.carrierrepeat = 1;
  r.reported = true;
  r.repeat = E.carrierrepeat;
  if (std::abs(dx) >= std::abs(dz)) r.direction = 4;
  else r.direction = (d == 1 ? dz > 0 : dz < 0) ? 2 : 8;
  if (location == kPbpFarEnd) {
    // Nearer the centre of the far goal line than before, and not behind it.
    const int32_t goalz = d ? 528 : 9072;
    const bool infront = d ? zf >= goalz : zf <= goalz;
    // Compares distances to the middle of the far goal line. With d 1, going from (1000, 3000) to
    // (1500, 2000) shrinks the offsets from 1040 and 2472 to 540 and 1472, so the location becomes
    // kPbpMovedIn.
    const int64_t before = fixdist(was[0] - 2040, was[1] - goalz), after = fixdist(xf - 2040, zf - goalz);
    if (infront && after < before) location = kPbpMovedIn;
  }
  r.location = location;
  // The moved-in value is stored too. PBPZoneSpot never returns it, so a carrier still in the far
  // end counts as being in a new location and can be reported again once time and distance allow.
  // The reference was may point at the slot written next, so it must not be read after that.
  E.carrierlocation = location;
  E.carrierpoints[static_cast<size_t>(bitnumber(location))] = {xf, zf};
  return r;
}

// ---- the entry ----

const PbpEventState& PBPEventState() { return E; }
// Replaces the whole state at once, so an open sequence, the carrier and all repeat memory are
// dropped together.
void PBPEventReset() { E = PbpEventState{}; }

void PBPEventHandle(uint32_t code, std::initializer_list<PBPArg> args) {
  // Refreshed before dispatch because the handlers look up team ids through T().
  E.teams = {PBPTeamSpeechId(0), PBPTeamSpeechId(1)};
  // The subtraction is unsigned, so a code below 0xA0000000 wraps to a huge number and fails the
  // range test. Such a code is still stored as lastcode.
  const uint32_t n = code - 0xA0000000u;
  if (n >= 1 && n <= 53) {
    Args a(args);
    handle(static_cast<int32_t>(n), a);
  }
  if (E.started == 0) E.started = 1;
  E.lastcode = static_cast<int32_t>(code);
}

void PBPEvent(uint32_t code, std::initializer_list<PBPArg> args) {
  // Logged before the readiness tests, so the log also holds reports that were never handled.
  logreport(code, args);
  if (!PBPIsLoaded() || !PBPIsEnabled() || !AUDIsReady(0)) return;
  PBPEventHandle(code, args);
}

// 4096 gives 1 and 4098 gives 4; all else gives 2, including the 0 that stands for a missing play
// code.
int32_t PBPShotKind(int32_t code) {
  if (code == 4096) return 1;
  return code == 4098 ? 4 : 2;
}
