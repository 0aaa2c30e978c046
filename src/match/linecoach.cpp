// Line changes, energy and the line coach (see match/linecoach.h).
#include "match/linecoach.h"

#include <algorithm>
#include <cmath>

#include "match/calltrace.h"
#include "match/cues.h"
#include "match/matchparts.h"
#include "match/objects.h"
#include "match/playgame.h"
#include "match/random.h"
#include "shell/gameinfo.h"

namespace {

constexpr int kRosterSlotsInMatch = 20;
constexpr int16_t kPairCount = 3;

// The energy below which a drain is not made up by the player's rating 10.
constexpr int kEnergyNoRecovery = 3072;
// The first power-play or penalty-kill unit stays out while it is this fresh.
constexpr int kSpecialUnitStays = 3891;
// While play is dead every bound of the coach rises by this much.
constexpr int kDeadPlayMargin = 400;

// Line states (TeamInGame::linestate as 16 bits): high byte 255 while the
// goalie is pulled; 0xFFF0 in the top 12 bits for a pull by a human.
constexpr uint16_t kPulledByComputer = 0xFF00;
constexpr uint16_t kPulledByHuman = 0xFFF0;

// The rows of each mode as written; rows a mode does not have (4-7 of
// every mode but 1) and the codes after a row's last are -1.
constexpr std::array<LineRotationRows, kCoachModes> makerotation() {
  constexpr int8_t x = -1;
  constexpr int8_t rows[kCoachModes][8][4] = {
      {{2, 1, 0, 3}, {0, 3, 2, 1}, {3, 2, 1, 0}, {1, 0, 3, 2}},
      {{1, 2, 3, x}, {2, 0, 3, x}, {0, 1, 3, x}, {0, 1, 2, x},
       {1, 2, 3, x}, {2, 0, 3, x}, {3, 0, 1, x}, {0, 1, 2, x}},
      {{2, 1, 0, x}, {0, 2, 1, x}, {1, 2, 0, x}, {1, 0, 2, x}},
      {{2, 1, 0, 3}, {0, 1, 2, 3}, {3, 2, 1, 0}, {1, 0, 3, 2}},
      {{2, 1, 0, 3}, {0, 1, 3, 2}, {3, 2, 1, 0}, {1, 0, 3, 2}},
      {{2, 1, 0, x}, {0, 1, 2, x}, {2, 1, 0, x}, {1, 0, 2, x}},
      {{5, 4, x, x}, {4, 5, x, x}, {4, 5, x, x}, {4, 5, x, x}},
      {{1, 0, x, x}, {0, 1, x, x}, {0, 1, x, x}, {0, 1, x, x}},
      {{1, 2, x, x}, {2, 0, x, x}, {0, 1, x, x}, {0, 1, 2, x}},
      {{1, 2, 3, x}, {2, 3, 0, x}, {3, 0, 1, x}, {0, 1, 2, x}},
      {{1, 2, x, x}, {0, 2, x, x}, {0, 1, x, x}, {0, 1, 2, x}},
  };
  std::array<LineRotationRows, kCoachModes> table{};
  for (int mode = 0; mode < kCoachModes; ++mode) {
    const int count = mode == 1 ? 8 : 4;
    for (int r = 0; r < 8; ++r)
      for (int i = 0; i < 4; ++i) table[mode][r][i] = r < count ? rows[mode][r][i] : x;
  }
  return table;
}

bool fatigue() { return RulesLineChanges(rulesoptions) != 0; }
bool playdead() { return (matchstate.playflags & kPlayStopped) != 0; }
int other(int side) { return 1 - side; }

// Stored bytes brought into range: anything outside counts as 0.
int unitof(const TeamInGame& t) { return t.unit >= 0 && t.unit < 8 ? t.unit : 0; }
int pairof(const TeamInGame& t) { return t.defpair >= 0 && t.defpair < kPairCount ? t.defpair : 0; }
int modeof(const TeamInGame& t) { return t.coachmode < kCoachModes ? t.coachmode : 0; }
int mapped(const TeamInGame& t, int code) {
  if (code < 0 || code > 7) return 0;
  const uint8_t u = t.unitmap[code];
  return u < 8 ? u : 0;
}

// The threshold word comes back from saved games too: kept within what an
// energy can be, so that adding the stoppage margin cannot overflow.
int thresholdof(const TeamInGame& t) {
  const int32_t threshold = t.coachthreshold;
  return std::clamp(threshold, 0, kEnergyFull + 1);
}

int humans(int side) { return side == 0 ? matchstate.homectrls : matchstate.awayctrls; }

const uint8_t* linetable(const TeamInGame& t) {
  const db::TeamBlock* block = reinterpret_cast<const db::TeamBlock*>(teamlinks[TeamSide(t)].teamblock);
  return block ? block->lines : nullptr;
}

// Average energy of the places first .. first + count - 1 that name a
// roster slot.
int placesenergy(const TeamInGame& t, int first, int count) {
  const uint8_t* table = linetable(t);
  if (!table) return 0;
  int32_t sum = 0;
  int32_t n = 0;
  for (int e = first; e < first + count; ++e) {
    if (table[e] >= kRosterSlotsInMatch) continue;
    sum += t.energy[table[e]];
    ++n;
  }
  return n > 0 ? static_cast<int>(sum / n) : 0;
}

// Skaters on the ice, not counting the goalie (none while the net is empty).
int skatersof(const TeamInGame& t) { return t.linestate < 0 ? t.onice : t.onice - 1; }

int bound(int value) { return playdead() ? value + kDeadPlayMargin : value; }

void setcoach(TeamInGame& t, int32_t threshold, int mode, int a, int b, bool rotate) {
  t.coachthreshold = threshold;
  t.coachmode = static_cast<uint8_t>(mode);
  t.coachcounta = static_cast<uint8_t>(a);
  t.coachcountb = static_cast<uint8_t>(b);
  t.coachflags = static_cast<uint8_t>(rotate ? t.coachflags | kCoachRotate : t.coachflags & ~kCoachRotate);
}

// The third period and overtime, by the seconds left s and the goals the
// side trails by.
void homebyclock(int s, int d) {
  TeamInGame& t = teamingame[0];
  const int trailing = -d;
  if ((s <= 60 && trailing >= 1) || (s <= 120 && trailing >= 2)) setcoach(t, kCoachThreshold70, 6, 4, 1, true);
  else if ((s <= 180 && trailing >= 1) || (s <= 300 && trailing >= 2)) setcoach(t, kCoachThreshold70, 7, 4, 1, true);
  else if (s <= 600 && trailing >= 2) setcoach(t, kCoachThreshold70, 10, 4, 1, true);
  else if (s <= 600) setcoach(t, d <= 2 ? kCoachThreshold85 : kCoachThreshold80, 3, 3, 2, false);
  else LINECoachByScore(0);
}

void awaybyclock(int s, int d) {
  TeamInGame& t = teamingame[1];
  const int trailing = d;
  if ((s <= 60 && trailing >= 1) || (s <= 120 && trailing >= 2)) setcoach(t, kCoachThreshold70, 6, 4, 1, true);
  else if (s <= 300 && trailing >= 2) setcoach(t, kCoachThreshold70, 7, 4, 1, true);
  else if (s <= 600 && trailing >= 2) setcoach(t, kCoachThreshold70, 10, 4, 1, true);
  else if (s <= 600 && d < -2) setcoach(t, kCoachThreshold80, 9, 3, 2, true);
  else if (s <= 600) setcoach(t, kCoachThreshold85, 8, 3, 2, true);
  else LINECoachByScore(1);
}

// The roster slot of the side's goalie on the ice (255 none).
uint8_t goalieslot(int side) {
  for (int k = 0; k < 6; ++k) {
    const GameObject& o = gameobjects[side * 6 + k];
    if (o.position == 0) return o.rosterslot;
  }
  return 255;
}

void pullgoalie(int side) {
  TeamInGame& t = teamingame[side];
  t.linestate = static_cast<int16_t>((static_cast<uint16_t>(t.linestate) & 0x00FF) | kPulledByComputer);
  matchstate.pulledgoalie[side] = goalieslot(side);
  matchparts.LUMakeLineChange(side);
}

bool attacksplusz(int side) { return (gameobjects[side * 6].flags1 & kObjDefendsMinusZ) != 0; }

}  // namespace

const std::array<LineRotationRows, kCoachModes> LineRotationTable = makerotation();

// ---- energies ------------------------------------------------------------------------

int LINEPairEnergy(const TeamInGame& t, int pair) {
  if (pair < 0 || pair >= kPairCount) pair = 0;
  return placesenergy(t, 12 + 2 * pair, 2);
}

int LINEUnitEnergy(const TeamInGame& t, int unit) {
  if (unit < 0 || unit > 7) unit = 0;
  if (unit < 4) return placesenergy(t, 3 * unit, 3);
  const int k = unit & 1;
  const int skaters = skatersof(t);
  if (unit < 6) return skaters == 4 ? placesenergy(t, 28 + 4 * k, 4) : placesenergy(t, 18 + 5 * k, 5);
  return skaters == 3 ? placesenergy(t, 46 + 3 * k, 3) : placesenergy(t, 38 + 4 * k, 4);
}

int LINEAverageEnergy(int side, int unit) {
  if (side < 0 || side > 1) return 0;
  return LINEUnitEnergy(teamingame[side], unit);
}

int LINEOnIceEnergy(const TeamInGame& t) {
  const int side = TeamSide(t);
  int32_t sum = 0;
  int32_t n = 0;
  for (int k = 0; k < 6; ++k) {
    const GameObject& o = gameobjects[side * 6 + k];
    if (o.position <= 0 || o.rosterslot >= kRosterSlotsInMatch) continue;
    sum += t.energy[o.rosterslot];
    ++n;
  }
  return n > 0 ? static_cast<int>(sum / n) : 0;
}

void LINEEnergyDrain(GameObject* player) {
  CallTrace("LINEEnergyDrain", player);
  if (!player || !fatigue() || playdead()) return;
  const int index = GOIndex(*player);
  if (index >= kReferee || player->position <= 0) return;
  if (GMRandom(40) != 0) return;
  const int slot = player->rosterslot;
  if (slot >= kRosterSlotsInMatch) return;
  TeamInGame& t = teamingame[GOSide(*player)];
  // The approach speed is a float of the AI: kept to a sane range before it
  // is rounded, so that no value of a stored block converts out of range.
  const float approach = objsteering[index].approachspeed;
  const float speed = std::clamp(approach, -100000.0f, 100000.0f);
  const int32_t s = std::isnan(speed) ? 0 : static_cast<int32_t>(std::lrint(speed));
  const int32_t e = t.energy[slot] - s * 40 / 100;
  int32_t energy;
  if (e < kEnergyNoRecovery) energy = std::max(e, 0);
  else energy = std::clamp(e + player->ratings[10], 0, kEnergyFull);
  t.energy[slot] = static_cast<int16_t>(energy);
}

void LINEBenchRecover() {
  CallTrace("LINEBenchRecover");
  for (TeamInGame& t : teamingame)
    for (int slot = 0; slot < kRosterSlotsInMatch; ++slot)
      if (t.rosterstate[slot] == kRosterBench)
        t.energy[slot] = static_cast<int16_t>(std::min(t.energy[slot] + 5, kEnergyFull));
}

// ---- the coach -----------------------------------------------------------------------

void LINEChooseUnit(TeamInGame& o, TeamInGame& t) {
  MatchState& ms = matchstate;
  // A unit or pair out of range (a stored byte) is the first.
  t.unit = static_cast<int16_t>(unitof(t));
  t.defpair = static_cast<int16_t>(pairof(t));
  const bool beforeclock = ms.period == 0 && ms.secondsleft == ms.periodlength;
  auto done = [&t] { t.coachflags = static_cast<uint8_t>(t.coachflags & ~kCoachChooseAgain); };
  if (beforeclock) return done();

  if (t.onice != o.onice) {
    int u = t.onice > o.onice ? 4 : 6;
    if (LINEUnitEnergy(t, u) < bound(kSpecialUnitStays) && LINEUnitEnergy(t, u + 1) > LINEUnitEnergy(t, u)) ++u;
    t.unit = static_cast<int16_t>(u);
    return done();
  }

  const int mode = modeof(t);
  int c;
  if (t.coachflags & kCoachRotate) {
    c = unitof(t);
    if (playdead() && c < 4 && !(t.coachflags & kCoachChooseAgain) &&
        LINEOnIceEnergy(t) > thresholdof(t) + kDeadPlayMargin)
      return done();
    c = std::min(c, 3);
    if (mode == 6) c = 3;
  } else {
    c = unitof(o);
    if (c >= 6) c -= 6;
    else if (c >= 4) c -= 4;
    if (beforeclock) c = 0;
  }
  if (mode == 1 && (t.coachflags & kCoachAlternate)) c += 4;

  const int current = unitof(t);
  int best = current;
  int bestenergy = LINEUnitEnergy(t, current);
  int chosen = -1;
  const int32_t threshold = bound(thresholdof(t));
  for (int8_t code : LineRotationTable[static_cast<size_t>(mode)][static_cast<size_t>(c)]) {
    if (code < 0) break;
    const int u = mapped(t, code);
    const int energy = LINEUnitEnergy(t, u);
    if (energy > threshold) {
      chosen = u;
      break;
    }
    if (energy > bestenergy) {
      best = u;
      bestenergy = energy;
    }
  }
  if (chosen < 0) chosen = best;

  const bool changed = chosen != current;
  if (changed) {
    t.unit = static_cast<int16_t>(chosen);
    if (mode == 1 && chosen == 2) t.coachflags = static_cast<uint8_t>(t.coachflags ^ kCoachAlternate);
  }
  if (changed || playdead()) {
    const int p = pairof(t);
    if (LINEPairEnergy(t, p) < threshold) {
      // The next two pairs in turn; the first fresh enough is taken, else
      // the fresher of the two.
      int freshest = -1;
      int freshestenergy = 0;
      int take = -1;
      for (int step = 1; step <= 2 && take < 0; ++step) {
        const int q = (p + step) % kPairCount;
        const int energy = LINEPairEnergy(t, q);
        if (energy > threshold) take = q;
        else if (freshest < 0 || energy > freshestenergy) {
          freshest = q;
          freshestenergy = energy;
        }
      }
      t.defpair = static_cast<int16_t>(take >= 0 ? take : freshest);
    }
  }
  done();
}

void LINECoachReset() {
  TeamInGame& home = teamingame[0];
  TeamInGame& away = teamingame[1];
  for (TeamInGame& t : teamingame) {
    t.coachflags = 0;
    t.coachcounta = 3;
    t.coachcountb = 2;
  }
  const int period = matchstate.period;
  if (period > 2) {
    home.coachmode = 2;
    away.coachmode = 8;
    home.coachthreshold = kCoachThreshold85;
    away.coachthreshold = kCoachThreshold85;
    away.coachflags = kCoachRotate;
  } else if (period == 2) {
    LINECoachByScore(0);
    LINECoachByScore(1);
  } else {
    home.coachthreshold = kCoachThreshold80;
    away.coachthreshold = kCoachThreshold80;
    home.coachmode = 0;
    away.coachmode = 1;
    away.coachflags = kCoachRotate | kCoachAlternate;
  }
  for (TeamInGame& t : teamingame) {
    t.unit = 0;
    t.defpair = 0;
  }
  // The visitors' rotation then starts with their first line.
  if (fatigue() && period > 0 && (matchstate.awayctrls == 0 || RulesLineChanges(rulesoptions) == 2)) away.unit = 3;
}

void LINECoachByScore(int side) {
  if (side < 0 || side > 1) return;
  TeamInGame& t = teamingame[side];
  const int d = teamingame[0].score - teamingame[1].score;
  if (side == 0) {
    t.coachflags = static_cast<uint8_t>(t.coachflags & ~kCoachRotate);
    if (d < -1) {
      t.coachmode = 5;
    } else if (d > 3) {
      t.coachthreshold = kCoachThreshold85;
      t.coachmode = 4;
      t.coachcountb = 2;
      t.coachcounta = 3;
    } else {
      t.coachthreshold = kCoachThreshold80;
      t.coachmode = 0;
    }
  } else {
    t.coachflags = static_cast<uint8_t>(t.coachflags | kCoachRotate);
    if (d > 1) {
      t.coachmode = 8;
    } else if (d < -3) {
      t.coachthreshold = kCoachThreshold85;
      t.coachcounta = 3;
      t.coachcountb = 2;
      t.coachmode = 1;
    } else {
      t.coachthreshold = kCoachThreshold80;
      t.coachmode = 1;
    }
  }
}

// The minutes the clock passes are not needed: the coach reads the clock.
void LINECoachByClock(int) {
  const MatchState& ms = matchstate;
  const int d = teamingame[0].score - teamingame[1].score;
  const int s = ms.secondsleft;
  const uint8_t before[2] = {teamingame[0].coachmode, teamingame[1].coachmode};
  if (ms.period == 1 && s <= 600) {
    LINECoachByScore(0);
    LINECoachByScore(1);
    if (s == 600) {
      // The side trailing by two or more shortens its bench.
      const int trailing = d < -1 ? 0 : (d > 1 ? 1 : -1);
      if (trailing >= 0) {
        TeamInGame& t = teamingame[trailing];
        t.coachcounta = static_cast<uint8_t>(std::min(t.coachcounta + 1, 4));
        t.coachcountb = static_cast<uint8_t>(std::max(t.coachcountb - 1, 1));
      }
    }
  } else if (ms.period >= 2) {
    homebyclock(s, d);
    awaybyclock(s, d);
  }
  for (int side = 0; side < 2; ++side) {
    TeamInGame& t = teamingame[side];
    if (t.coachmode != before[side]) t.coachflags = static_cast<uint8_t>(t.coachflags | kCoachChooseAgain);
  }
}

// ---- requests, windows and the goalie ------------------------------------------------

int LINERequestChange(int side, int n) {
  CallTrace("LINERequestChange", side * 10 + n);
  if (!fatigue() || side < 0 || side > 1) return 0;
  TeamInGame& t = teamingame[side];
  const TeamInGame& o = teamingame[other(side)];
  if (t.onice != o.onice) {
    if (n < 0 || n > 1) return 0;
    n += t.onice > o.onice ? 4 : 6;
  } else if (n < 0 || n > 3) {
    return 0;
  }
  t.sideflags = static_cast<uint8_t>(t.sideflags & ~kSideChangeRequested);
  if (n != t.unit) {
    t.unit = static_cast<int16_t>(n);
    if (n < 4) t.defpair = static_cast<int16_t>((pairof(t) + 1) % kPairCount);
    // The cue says only the side: any object of the side names it.
    EVLineChangeCue(&gameobjects[side * 6]);
  }
  matchparts.LUMakeLineChange(side);
  EVShowLineBar(side);
  matchstate.linechangewin[4 + side] = static_cast<int16_t>(n);
  matchstate.linechangereq[side] = 0;
  return 1;
}

void LINEStartChangeWindow(const GameObject* player) {
  if (!player) return;
  const int16_t index = static_cast<int16_t>(GOIndex(*player));
  if (GOSide(*player) == 1) {
    matchstate.linechangewin[2] = 360;
    matchstate.linechangewin[3] = index;
  } else {
    matchstate.linechangewin[0] = 600;
    matchstate.linechangewin[1] = index;
  }
}

int LINEPulledGoalieSlot(int side) { return side == 0 || side == 1 ? matchstate.pulledgoalie[side] : 255; }

void LINEGoaliePullTick() {
  CallTrace("LINEGoaliePullTick");
  if (playdead()) return;
  const int carrier = gameobjects[kPuck].carrier;
  if (carrier < 0 || carrier >= kReferee) return;
  for (int side = 0; side < 2; ++side) {
    TeamInGame& t = teamingame[side];
    if (t.linestate < 0 || GOSide(gameobjects[carrier]) != side) continue;
    if (matchstate.playflags & kPlayDelayedCall) pullgoalie(side);
    else if (humans(side) == 0) LINEPullGoalieLate(t, teamingame[other(side)], gameobjects[kPuck].iz);
  }
}

void LINEPullGoalieLate(TeamInGame& t, TeamInGame& o, int32_t z) {
  const MatchState& ms = matchstate;
  // Only a goalie still in goal: pulling again would lose the slot of the
  // goalie already on the bench.
  if (t.linestate < 0 || ms.penshotsetup != 0 || ms.period != 2 || ms.secondsleft > 60) return;
  const int side = TeamSide(t);
  if (attacksplusz(side) ? z < 0 : z > 0) return;
  const int trailing = o.score - t.score;
  if (trailing == 1 || trailing == 2) pullgoalie(side);
}

void LINEFaceoffGoalie() {
  for (int side = 0; side < 2; ++side) {
    TeamInGame& t = teamingame[side];
    if ((t.linestate & 0xFF) < 16) t.linestate = static_cast<int16_t>(t.linestate & 0x00FF);
    if (humans(side) == 0) LINEPullGoalieLate(t, teamingame[other(side)], matchstate.faceoffz);
  }
}

void LINEToggleGoalie(int side) {
  CallTrace("LINEToggleGoalie", side);
  if (side < 0 || side > 1 || PGGameMode() == kModeShootout || humans(side) == 0) return;
  TeamInGame& t = teamingame[side];
  const uint16_t state = static_cast<uint16_t>(t.linestate);
  // A goalie the computer pulled stays out.
  if ((state & 0xFFF0) == kPulledByComputer) return;
  if (t.linestate < 0) {
    t.linestate = static_cast<int16_t>(state & 0x000F);
  } else {
    t.linestate = static_cast<int16_t>(state | kPulledByHuman);
    matchstate.pulledgoalie[side] = goalieslot(side);
  }
  matchparts.LUMakeLineChange(side);
}
