// Fuzz target of the network league's checks of received blocks. The first
// byte chooses the check, the rest is the block: the commissioner's result
// and roster checks against a fixed four-team league, the client's block
// size checks (second byte: the block kind), capped unpacking, command and
// challenge parsing, a proof against a pending challenge, and password
// masking of a league file image. Whatever the bytes, an accepted result or
// roster satisfies every rule the commissioner relies on before storing.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "league/gamerecord.h"
#include "net/leagueproto.h"

namespace {

struct League {
  db::LeagueHeader header{};
  std::vector<db::SchedGame> schedule;
  League() {
    header.seed = 99;
    header.teams = 4;
    const uint8_t teams[4] = {5, 9, 12, 20};
    std::memcpy(header.slotTeam, teams, 4);
    header.games = 3;
    schedule = {db::SchedGame{0, 1, -1, -1, 1, 0}, db::SchedGame{2, 3, -1, -1, 1, 0},
                db::SchedGame{1, 1, -1, -1, 2, 0}};
    std::strcpy(header.team[2].password, "pw");
  }
};

void result(const uint8_t* data, int32_t size, int checkedOut) {
  static const League l;
  NLPResult r{};
  if (CommishCheckResult(data, size, checkedOut, l.header, l.schedule, &r) != NLP_OK) return;
  if (size != 620 || r.slot != checkedOut || r.index < 0 || r.index >= 3) std::abort();
  const db::SchedGame& g = l.schedule[static_cast<size_t>(r.index)];
  if (!((g.home == r.slot && g.away == r.opponent) || (g.away == r.slot && g.home == r.opponent))) std::abort();
  if (DB_validateGameRecord(&r.game, &g, &l.header) != 0) std::abort();
}

void roster(const uint8_t* data, int32_t size, int slot) {
  static const League l;
  db::TeamRecord t{};
  if (CommishCheckRoster(data, size, slot, slot, l.header, &t) != NLP_OK) return;
  bool seen[db::kPlayerNumbers] = {};
  for (uint32_t w : t.roster) {
    if (!db::rosterUsed(w)) continue;
    const uint32_t p = db::rosterPlayer(w);
    if (p >= static_cast<uint32_t>(db::kPlayerNumbers) || seen[p]) std::abort();
    seen[p] = true;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t choice = data[0];
  const uint8_t arg = data[1];
  const uint8_t* body = data + 2;
  const int32_t n = static_cast<int32_t>(size - 2);
  static const League l;
  switch (choice % 8) {
    case 0: result(body, n, arg % 6); break;
    case 1: roster(body, n, arg % 6); break;
    case 2: NLCheckBlock(static_cast<NLPBlock>(arg % 11), body, n, l.header); break;
    case 3: {
      std::vector<uint8_t> out;
      if (NLPUnpack({body, static_cast<size_t>(n)}, 1 << 16, &out) == NLP_OK && out.size() > (1u << 16))
        std::abort();
      break;
    }
    case 4: {
      const NLPParsed p = NLPParseCommand(body, n);
      if (p.slot < -1 || p.slot > 25) std::abort();
      const int s = NLParseChallenge(body, n);
      if (s < -1 || s > 25) std::abort();
      break;
    }
    case 5: {
      CommishAuth auth{};
      uint8_t random[NLP_CHALLENGEBYTES] = {};
      CommishBeginChallenge(auth, arg % 26, std::span<const uint8_t, NLP_CHALLENGEBYTES>(random));
      CommishCheckProof(auth, body, n, arg % 26, 99, "pw");
      if (auth.pending != 0) std::abort();
      break;
    }
    case 6: {
      std::vector<uint8_t> image(body, body + n);
      if (CommishMaskFilePasswords(image) != NLP_OK &&
          std::memcmp(image.data(), body, static_cast<size_t>(n)) != 0)
        std::abort();
      break;
    }
    default: {
      db::LeagueHeader h{};
      std::memcpy(&h, body, std::min<size_t>(static_cast<size_t>(n), sizeof h));
      CommishMaskPasswords(h);
      for (const auto& e : h.team)
        for (int i = 1; i < 9; ++i)
          if (e.password[i] != 0) std::abort();
      break;
    }
  }
  return 0;
}
