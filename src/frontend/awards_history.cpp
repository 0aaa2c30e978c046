// The awards' fixed history: six past seasons, one invented winner per award
// and season. The names are built from syllable tables by a fixed-seed
// generator, so every run (and every machine) shows the same 96 strings.
#include <cstdio>

#include "frontend/awards.h"

const std::array<const char*, kAwardHistorySeasons> AwardSeasons = {"96/97", "95/96", "94/95",
                                                                    "93/94", "92/93", "91/92"};

namespace {

// Heads and tails are joined without a space, "Ar" and "an" giving "Aran". Changing a table's
// order or size changes the names, since the draw depends on the size.
constexpr std::array<const char*, 16> kFirstHeads = {"Ar", "Bel", "Cor", "Dav", "Ev", "Fen", "Gar", "Hal",
                                                     "Iv", "Jor", "Kel", "Lor", "Mar", "Nil", "Os", "Per"};
constexpr std::array<const char*, 8> kFirstTails = {"an", "en", "o", "ik", "is", "as", "el", "y"};
constexpr std::array<const char*, 16> kLastHeads = {"Brak", "Dorn", "Fals", "Grev", "Holm", "Kasp", "Lund", "Morv",
                                                    "Norb", "Ostr", "Pell", "Quist", "Rask", "Sved", "Tarn", "Vell"};
constexpr std::array<const char*, 8> kLastTails = {"ings", "ov", "ander", "stad", "berg", "ley", "ane", "urst"};
constexpr std::array<const char*, 12> kCities = {"Ashmere", "Brindlewick", "Coldhaven", "Dunmarrow",
                                                 "Elkridge", "Frostvale", "Glenharrow", "Hollowmere",
                                                 "Ironford", "Juniper Bay", "Kestrel Falls", "Larkspur"};
constexpr std::array<const char*, 12> kNicknames = {"Wardens", "Lynx", "Comets", "Ironclads",
                                                    "Voyagers", "Ravens", "Foxes", "Sentinels",
                                                    "Stormers", "Pikes", "Tundra", "Rangers"};

// A small linear congruential generator with a fixed seed: the history is
// data, not chance.
struct Lcg {
  // Each new Lcg starts the same sequence; another seed or multiplier would rename the whole
  // history.
  uint32_t state = 0x2C9E1F37u;
  uint32_t next(uint32_t n) {
    // Unsigned overflow wraps modulo 2^32, which the generator relies on.
    state = state * 1664525u + 1013904223u;
    // Takes the upper half because the low bits of such a generator repeat after short periods.
    // The result is 0 to n - 1, so n must not be 0.
    return (state >> 16) % n;
  }
};

// A team award uses two draws per season and a player award four, so changing the kind of one
// AwardTable row shifts the names of the awards after it.
std::array<std::string, kAwards * kAwardHistorySeasons> build() {
  std::array<std::string, kAwards * kAwardHistorySeasons> out;
  Lcg lcg;
  for (int a = 0; a < kAwards; ++a) {
    for (int s = 0; s < kAwardHistorySeasons; ++s) {
      char buffer[64];
      if (AwardTable[static_cast<size_t>(a)].kind == kAwardTeam) {
        // Draws are stored one by one because C++ does not fix the order in which arguments are
        // evaluated. Only a single draw is left inside the call.
        const char* city = kCities[lcg.next(kCities.size())];
        std::snprintf(buffer, sizeof buffer, "%s %s", city, kNicknames[lcg.next(kNicknames.size())]);
      } else {
        const char* fh = kFirstHeads[lcg.next(kFirstHeads.size())];
        const char* ft = kFirstTails[lcg.next(kFirstTails.size())];
        const char* lh = kLastHeads[lcg.next(kLastHeads.size())];
        std::snprintf(buffer, sizeof buffer, "%s%s %s%s", fh, ft, lh, kLastTails[lcg.next(kLastTails.size())]);
      }
      // Season 3 of award 2 lands at 2 * 6 + 3 = 15; AWPastWinner uses the same formula.
      out[static_cast<size_t>(a * kAwardHistorySeasons + s)] = buffer;
    }
  }
  return out;
}

}  // namespace

const std::string& AWPastWinner(int award, int season) {
  // Built on the first call and kept, so returned references stay valid while the program runs.
  static const std::array<std::string, kAwards * kAwardHistorySeasons> table = build();
  static const std::string none;
  if (award < 0 || award >= kAwards || season < 0 || season >= kAwardHistorySeasons) return none;
  return table[static_cast<size_t>(award * kAwardHistorySeasons + season)];
}

// A bad award number still gives six lines, each a season label and a space with no name.
std::array<std::string, kAwardHistorySeasons> AWFormatHistory(int award) {
  std::array<std::string, kAwardHistorySeasons> lines;
  for (int s = 0; s < kAwardHistorySeasons; ++s)
    lines[static_cast<size_t>(s)] = std::string(AwardSeasons[static_cast<size_t>(s)]) + " " + AWPastWinner(award, s);
  return lines;
}
