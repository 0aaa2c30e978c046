/*
 * Validates the bytes that a league commissioner and its clients exchange, and runs the password
 * handshake between them. NLPParseCommand sorts a transfer by its length and first byte, and the
 * matching check then compares its contents with the league header and schedule. The result and
 * roster checks work on a local copy and fill the caller's output only once every test has passed.
 * The handshake runs CommishBeginChallenge, NLParseChallenge, NLAnswerChallenge,
 * CommishCheckProof, with CommishAuth holding the commissioner's state between the first and last
 * step.
 */
#include "net/leagueproto.h"

#include <cstring>
#include <random>

#include "cmn/skwosh.h"
#include "league/gamerecord.h"
#include "league/leaguerecords.h"
#include "shell/dbfile.h"
#include "shell/dbcheck.h"

NLPParsed NLPParseCommand(const uint8_t* data, int32_t size) {
  NLPParsed none{NLPCommand::None, -1};
  if (data == nullptr || size <= 0) return none;
  const uint8_t c = data[0];
  // Length is tested before the letter because both forms share it: a lone 'c' checks out slot 2,
  // while 33 bytes starting with 'c' are a proof for slot 2.
  if (size == NLP_PROOFSIZE) {
    if (c >= 'a' && c <= 'z') return {NLPCommand::Proof, c - 'a'};
    return none;
  }
  if (size != 1) return none;
  switch (c) {
    case NLP_LEAGUE: return {NLPCommand::League, -1};
    case NLP_SETTINGS: return {NLPCommand::Settings, -1};
    case NLP_SYNC: return {NLPCommand::Sync, -1};
    case NLP_RESULT: return {NLPCommand::Result, -1};
    default: break;
  }
  if (c >= 'a' && c <= 'z') return {NLPCommand::CheckOut, c - 'a'};
  if (c >= 'A' && c <= 'Z') return {NLPCommand::Roster, c - 'A'};
  return none;
}

namespace {

bool slotInLeague(int slot, const db::LeagueHeader& h) { return slot >= 0 && slot < LHTeams(h); }

}  // namespace

int CommishCheckResult(const uint8_t* data, int32_t size, int checkedOut, const db::LeagueHeader& header,
                       std::span<const db::SchedGame> schedule, NLPResult* out) {
  if (data == nullptr || size != static_cast<int32_t>(sizeof(NLPResult))) return NLP_BADSIZE;
  NLPResult r;
  // Copying avoids reading the struct through a byte pointer that may not be aligned for it.
  std::memcpy(&r, data, sizeof r);
  if (!slotInLeague(checkedOut, header) || r.slot != checkedOut) return NLP_BADSLOT;
  if (!slotInLeague(r.opponent, header) || r.opponent == r.slot) return NLP_BADSLOT;
  // An index equal to schedule.size() is refused too, so an empty schedule accepts no result.
  if (r.index < 0 || static_cast<size_t>(r.index) >= schedule.size()) return NLP_BADINDEX;
  const db::SchedGame& g = schedule[static_cast<size_t>(r.index)];
  if (!SGReal(g)) return NLP_BADTEAMS;
  // The sender may be on either side: slot 3 naming opponent 7 matches a game of 3 against 7 in
  // both home and away order.
  const bool asHome = g.home == r.slot && g.away == r.opponent;
  const bool asAway = g.away == r.slot && g.home == r.opponent;
  if (!asHome && !asAway) return NLP_BADTEAMS;
  if (DB_validateGameRecord(&r.game, &g, &header) != 0) return NLP_BADRECORD;
  if (out != nullptr) *out = r;
  return NLP_OK;
}

int CommishCheckRoster(const uint8_t* data, int32_t size, int slot, int checkedOut, const db::LeagueHeader& header,
                       db::TeamRecord* out) {
  if (data == nullptr || size != NLP_TEAMSIZE) return NLP_BADSIZE;
  if (!slotInLeague(checkedOut, header) || slot != checkedOut) return NLP_BADSLOT;
  db::TeamRecord t;
  std::memcpy(&t, data, sizeof t);
  std::array<uint8_t, db::kPlayerNumbers> seen{};
  for (uint32_t w : t.roster) {
    // Unused words are skipped before the duplicate test, so several empty places do not count as
    // one player listed twice.
    if (!db::rosterUsed(w)) continue;
    const uint32_t p = db::rosterPlayer(w);
    // The range test must stay first, since p indexes seen.
    if (p >= static_cast<uint32_t>(db::kPlayerNumbers) || seen[p] != 0) return NLP_BADRECORD;
    seen[p] = 1;
  }
  for (uint8_t line : t.lines) {
    if (line != 255 && line >= db::kRosterSlots) return NLP_BADRECORD;
  }
  if (out != nullptr) *out = t;
  return NLP_OK;
}

int NLCheckBlock(NLPBlock block, const uint8_t* data, int32_t size, const db::LeagueHeader& copy) {
  switch (block) {
    case NLPBlock::Header: return size == NLP_HEADERSIZE ? NLP_OK : NLP_BADSIZE;
    case NLPBlock::SeasonSchedule: {
      // The expected size comes from the header copy, so the header has to be in place before the
      // season schedule is checked. With 82 games the block must be 82 * 8 = 656 bytes.
      const int32_t games = copy.games;
      if (games < 0 || games > NLP_MAXSEASONGAMES) return NLP_BADSIZE;
      return size == games * NLP_SCHEDRECORD ? NLP_OK : NLP_BADSIZE;
    }
    case NLPBlock::PlayoffSchedule:
      return size == NLP_PLAYOFFRECORDS * NLP_SCHEDRECORD ? NLP_OK : NLP_BADSIZE;
    case NLPBlock::CreatedRaw: return size == NLP_CREATEDRAWSIZE ? NLP_OK : NLP_BADSIZE;
    case NLPBlock::CreatedAI: return size == NLP_CREATEDAISIZE ? NLP_OK : NLP_BADSIZE;
    case NLPBlock::CreatedOrigins: return size == NLP_CREATEDORIGINSIZE ? NLP_OK : NLP_BADSIZE;
    case NLPBlock::CreatedStats: return size == NLP_CREATEDSTATSIZE ? NLP_OK : NLP_BADSIZE;
    case NLPBlock::CreatedCareers: return size == NLP_CREATEDCAREERSIZE ? NLP_OK : NLP_BADSIZE;
    case NLPBlock::Bitmap: return size == NLP_BITMAPSIZE ? NLP_OK : NLP_BADSIZE;
    case NLPBlock::Rosters: return size == NLP_ROSTERSSIZE ? NLP_OK : NLP_BADSIZE;
    case NLPBlock::TradedCareers: {
      // One byte beyond the records is part of the format: size 1 means no careers, 345 one and
      // 689 two.
      if (size < 1 || (size - 1) % NLP_CAREERSIZE != 0) return NLP_BADSIZE;
      if (data == nullptr) return NLP_BADSIZE;
      const int32_t count = (size - 1) / NLP_CAREERSIZE;
      for (int32_t i = 0; i < count; ++i) {
        int32_t index;
        std::memcpy(&index, data + static_cast<size_t>(i) * NLP_CAREERSIZE, sizeof index);
        if (index < 0 || index >= db::kPlayerNumbers) return NLP_BADRECORD;
      }
      return NLP_OK;
    }
  }
  return NLP_BADSIZE;
}

int NLPUnpack(std::span<const uint8_t> packed, int32_t cap, std::vector<uint8_t>* out) {
  // Clearing first leaves *out empty on each failure path; packed must therefore not be a view of
  // *out.
  out->clear();
  if (packed.empty()) return NLP_OK;
  if (SKWIdentify(packed) == 0) return NLP_BADSIZE;
  const int32_t size = SKWUnpackedSize(packed);
  // The stated size is held to the cap before the buffer is allocated, so a block cannot demand
  // more memory than the caller allows.
  if (size < 0 || size > cap) return NLP_BADSIZE;
  std::vector<uint8_t> data(static_cast<size_t>(size));
  if (SKWDecode(packed, nullptr, data) != size) return NLP_BADSIZE;
  *out = std::move(data);
  return NLP_OK;
}

// Overwrites the passwords in place, so pass a copy if the stored ones are still needed by
// CommishCheckProof. Masking twice changes nothing, because the marker itself counts as a
// password.
void CommishMaskPasswords(db::LeagueHeader& header) {
  for (db::LeagueTeamEntry& e : header.team) {
    const bool has = NLPHasPassword(e);
    std::memset(e.password, 0, sizeof e.password);
    if (has) e.password[0] = 1;
  }
}

int CommishMaskFilePasswords(std::span<uint8_t> image) {
  // This must precede the loops, which follow the image's own chunk counts and offsets without
  // testing them again.
  if (DB_checkImage(image.data(), image.size()) != DB_OK) return NLP_BADRECORD;
  db::DBHeader h;
  std::memcpy(&h, image.data(), sizeof h);
  for (uint32_t i = 0; i < h.chunkCount; ++i) {
    db::DBChunkEntry e;
    std::memcpy(&e, image.data() + db::kDirectoryOffset + i * sizeof(db::DBChunkEntry), sizeof e);
    if (e.type != db::kChunkLeagueHeader) continue;
    for (uint32_t r = 0; r < e.count; ++r) {
      uint8_t* at = image.data() + e.offset + static_cast<size_t>(r) * sizeof(db::LeagueHeader);
      db::LeagueHeader lh;
      std::memcpy(&lh, at, sizeof lh);
      CommishMaskPasswords(lh);
      std::memcpy(at, &lh, sizeof lh);
      SecureWipe(&lh, sizeof lh);
    }
  }
  return NLP_OK;
}

Sha256Digest NLPPasswordKey(uint32_t seed, const char* password) {
  uint8_t material[4 + NLP_PASSWORDCHARS];
  for (int i = 0; i < 4; ++i) material[i] = static_cast<uint8_t>(seed >> (8 * i));
  size_t n = 0;
  // The length test comes before the read, so an 8-character password needs no terminator. Only
  // the bytes filled are hashed: "abc" gives 4 + 3 = 7.
  while (n < NLP_PASSWORDCHARS && password[n] != '\0') {
    material[4 + n] = static_cast<uint8_t>(password[n]);
    ++n;
  }
  const Sha256Digest key = Sha256(std::span<const uint8_t>(material, 4 + n));
  SecureWipe(material, sizeof material);
  return key;
}

Sha256Digest NLPProof(const Sha256Digest& key, const uint8_t (&challenge)[NLP_CHALLENGESIZE], int slot) {
  const uint8_t n = static_cast<uint8_t>(slot);
  const std::span<const uint8_t> parts[2] = {std::span<const uint8_t>(challenge), std::span<const uint8_t>(&n, 1)};
  // The MAC covers 19 bytes: the whole 18-byte challenge, with its marker and slot, then the slot
  // once more.
  return HmacSha256(key, parts);
}

// Replaces any earlier challenge but leaves the wrong count alone, so asking again does not reset
// it.
void CommishBeginChallenge(CommishAuth& auth, int slot, std::span<const uint8_t, NLP_CHALLENGEBYTES> random) {
  auth.challenge[0] = NLP_CHALLENGE;
  auth.challenge[1] = static_cast<uint8_t>(slot);
  std::memcpy(auth.challenge + 2, random.data(), NLP_CHALLENGEBYTES);
  auth.pending = 1;
}

std::array<uint8_t, NLP_CHALLENGEBYTES> CommishRandomBytes() {
  std::random_device source;
  std::array<uint8_t, NLP_CHALLENGEBYTES> out{};
  // Each draw fills four bytes, so the array length must stay a multiple of 4; 16 bytes take four
  // draws.
  for (size_t i = 0; i < out.size(); i += 4) {
    const uint32_t v = source();
    for (size_t k = 0; k < 4; ++k) out[i + k] = static_cast<uint8_t>(v >> (8 * k));
  }
  return out;
}

int CommishCheckProof(CommishAuth& auth, const uint8_t* data, int32_t size, int slot, uint32_t seed,
                      const char* password) {
  // Evaluated before the wipe below, which erases the slot byte it compares.
  const bool pending = auth.pending != 0 && auth.challenge[1] == slot;
  int ok = 0;
  if (pending && data != nullptr && size == NLP_PROOFSIZE && data[0] == NLP_CHECKOUT + slot) {
    Sha256Digest key = NLPPasswordKey(seed, password);
    Sha256Digest want = NLPProof(key, auth.challenge, slot);
    ok = Sha256Equal(want, std::span<const uint8_t>(data + 1, kSha256Size));
    SecureWipe(key.data(), key.size());
    SecureWipe(want.data(), want.size());
  }
  SecureWipe(auth.challenge, sizeof auth.challenge);
  auth.pending = 0;
  // Stops at 255, since wrapping to 0 would forget the earlier failures.
  if (ok == 0 && auth.wrong < 255) ++auth.wrong;
  return ok;
}

int NLParseChallenge(const uint8_t* data, int32_t size) {
  if (data == nullptr || size != NLP_CHALLENGESIZE || data[0] != NLP_CHALLENGE) return -1;
  if (data[1] >= NLP_SLOTS) return -1;
  return data[1];
}

std::array<uint8_t, NLP_PROOFSIZE> NLAnswerChallenge(const uint8_t (&challenge)[NLP_CHALLENGESIZE], uint32_t seed,
                                                      char (&typed)[NLP_PASSWORDCHARS + 1]) {
  // Forces a terminator, so whatever the buffer's last byte held is never taken as a character.
  typed[NLP_PASSWORDCHARS] = '\0';
  Sha256Digest key = NLPPasswordKey(seed, typed);
  SecureWipe(typed, sizeof typed);
  const Sha256Digest proof = NLPProof(key, challenge, challenge[1]);
  SecureWipe(key.data(), key.size());
  std::array<uint8_t, NLP_PROOFSIZE> out{};
  // The slot is echoed from the challenge: slot 3 gives 'd', which NLPParseCommand turns back into
  // 3.
  out[0] = static_cast<uint8_t>(NLP_CHECKOUT + challenge[1]);
  std::memcpy(out.data() + 1, proof.data(), proof.size());
  return out;
}
