// The network league's protocol records and the checks both ends apply to
// what they receive (the commissioner in commish.*, the league client in
// leagueclient.*).
//
// Prefixes: Commish* the commissioner's side, NL* the client's side, NLP*
// what both ends share.
//
// Everything received is hostile. A command is one byte (a password proof
// 33 bytes); a result is exactly 620 bytes and names a game of the current
// schedule that the sender's checked-out slot plays; a roster is exactly 196
// bytes whose players are 0..1293, each at most once; every block the client
// takes has exactly its table size; packed blocks unpack to at most a cap.
//
// Team passwords never cross the network. The commissioner replaces each
// password in the header and in the league file it sends by a marker (first
// byte 1: "has a password", the rest 0). Checking out a protected team is
// answered with a challenge {'?', n, 16 random bytes}; the client answers
// {'a' + n, HMAC-SHA-256(K, challenge || n)} with K = SHA-256(seed as 4
// little-endian bytes || the password's characters up to its terminator).
// The commissioner computes K from its header's seed and the stored
// password, compares in constant time, and forgets the challenge whatever
// the outcome, so a proof cannot be replayed. Three wrong proofs on one
// connection close it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "cmn/sha256.h"
#include "shell/dbrecords.h"

// ---- commands and answers ---------------------------------------------------------

inline constexpr uint8_t NLP_LEAGUE = '#';
inline constexpr uint8_t NLP_SETTINGS = '$';
inline constexpr uint8_t NLP_SYNC = '%';
inline constexpr uint8_t NLP_RESULT = '^';
inline constexpr uint8_t NLP_CHECKOUT = 'a';  // + slot
inline constexpr uint8_t NLP_ROSTER = 'A';    // + slot
inline constexpr uint8_t NLP_ACCEPTED = '.';
inline constexpr uint8_t NLP_REFUSED = '!';
inline constexpr uint8_t NLP_STORED = '~';
inline constexpr uint8_t NLP_CHANGED = '*';
inline constexpr uint8_t NLP_CHALLENGE = '?';
inline constexpr uint8_t NLP_WRONGPASSWORD = 'X';

// Urgent user types.
inline constexpr uint32_t NLP_URGENT_CHANGED = 0;   // payload '*'
inline constexpr uint32_t NLP_URGENT_DOWNLOAD = 1;  // no payload
inline constexpr uint32_t NLP_URGENT_CHAT = 11;     // 60 bytes

inline constexpr int NLP_SLOTS = 26;
inline constexpr int NLP_CHALLENGEBYTES = 16;
inline constexpr int NLP_CHALLENGESIZE = 2 + NLP_CHALLENGEBYTES;   // 18
inline constexpr int NLP_PROOFSIZE = 1 + static_cast<int>(kSha256Size);  // 33
inline constexpr int NLP_MAXWRONGPROOFS = 3;
inline constexpr int NLP_PASSWORDCHARS = 8;

// Sizes of the blocks that travel.
inline constexpr int32_t NLP_HEADERSIZE = sizeof(db::LeagueHeader);         // 6732
inline constexpr int32_t NLP_CREATEDRAWSIZE = 90 * 40;                      // 3600
inline constexpr int32_t NLP_CREATEDAISIZE = 90 * 12;                       // 1080
inline constexpr int32_t NLP_CREATEDORIGINSIZE = 90 * 44;                   // 3960
inline constexpr int32_t NLP_CREATEDSTATSIZE = 90 * 68;                     // 6120
inline constexpr int32_t NLP_CREATEDCAREERSIZE = 90 * 344;                  // 30960
inline constexpr int32_t NLP_CAREERSIZE = 344;
inline constexpr int32_t NLP_BITMAPSIZE = 160;
inline constexpr int32_t NLP_BITMAPOFFSET = 112;  // of the header
inline constexpr int32_t NLP_ROSTERSSIZE = 50 * 196;                        // 9800
inline constexpr int32_t NLP_TEAMSIZE = sizeof(db::TeamRecord);             // 196
inline constexpr int32_t NLP_SCHEDRECORD = sizeof(db::SchedGame);           // 8
inline constexpr int32_t NLP_PLAYOFFRECORDS = 105;
inline constexpr int32_t NLP_MAXSEASONGAMES = 1066;
inline constexpr int32_t NLP_MAXGAMERECORDS = 2000;
inline constexpr int32_t NLP_PLAYOFFBASE = 2000;  // playoff games in the missing-game order
// Unpacked size caps of the packed blocks.
inline constexpr int32_t NLP_MAXLEAGUEFILE = 4 << 20;
inline constexpr int32_t NLP_MAXGAMESBLOCK = NLP_MAXGAMERECORDS * static_cast<int32_t>(sizeof(db::SGD));

static_assert(NLP_BITMAPOFFSET == offsetof(db::LeagueHeader, processed));
static_assert(NLP_BITMAPSIZE == 40 * 4);

// ---- the game result ("int+sgd") ----------------------------------------------------

#pragma pack(push, 1)
struct NLPResult {
  int32_t index;     // game of the current schedule
  int32_t slot;      // the sender's league slot
  int32_t opponent;  // the opponent's league slot
  db::SGD game;
};
#pragma pack(pop)
static_assert(sizeof(NLPResult) == 620);
static_assert(offsetof(NLPResult, slot) == 4);
static_assert(offsetof(NLPResult, opponent) == 8);
static_assert(offsetof(NLPResult, game) == 12);

// ---- commands -----------------------------------------------------------------------

enum class NLPCommand : uint8_t { None, League, Settings, CheckOut, Proof, Roster, Result, Sync };
struct NLPParsed {
  NLPCommand command;
  int slot;  // CheckOut, Proof, Roster: 0..25; else -1
};
// The command of a transfer received on a Waiting row. A single byte names
// a command ('a'..'z' and 'A'..'Z' carry a slot); 33 bytes starting with
// 'a'..'z' are a password proof. Anything else is None (ignored). Slots are
// not yet checked against the league's team count.
NLPParsed NLPParseCommand(const uint8_t* data, int32_t size);

// ---- checks of received blocks --------------------------------------------------------

// Results of the checks: 0 accepted.
inline constexpr int NLP_OK = 0;
inline constexpr int NLP_BADSIZE = 1;
inline constexpr int NLP_BADSLOT = 2;
inline constexpr int NLP_BADINDEX = 3;
inline constexpr int NLP_BADTEAMS = 4;
inline constexpr int NLP_BADRECORD = 5;

// The commissioner's check of a received result: exactly 620 bytes, the
// row's checked-out slot (255: none) inside the league and equal to the
// result's slot, the index inside 'schedule' (the current one), that game
// real and played by the slot and the named opponent, and the game record
// passing DB_validateGameRecord against it. On success *out holds the
// result.
int CommishCheckResult(const uint8_t* data, int32_t size, int checkedOut, const db::LeagueHeader& header,
                       std::span<const db::SchedGame> schedule, NLPResult* out);

// The commissioner's check of a received roster: exactly 196 bytes, sent
// for the row's checked-out slot, every used roster word naming a player
// 0..1293 and no player twice, every line entry a roster slot 0..27 or 255
// (empty). On success *out holds the record.
int CommishCheckRoster(const uint8_t* data, int32_t size, int slot, int checkedOut, const db::LeagueHeader& header,
                       db::TeamRecord* out);

// The client's blocks by what it waits for.
enum class NLPBlock : uint8_t {
  Header,
  SeasonSchedule,
  PlayoffSchedule,
  CreatedRaw,
  CreatedAI,
  CreatedOrigins,
  CreatedStats,
  CreatedCareers,
  TradedCareers,
  Bitmap,
  Rosters,
};
// 0 when a block of 'size' bytes is what the client waits for. The season
// schedule must hold the commissioner header's game count (0..1066)
// records; the playoff schedule 105; traded careers 344 x count + 1 bytes
// with each record's first 32-bit value a player 0..1293 (data needed for
// that block only).
int NLCheckBlock(NLPBlock block, const uint8_t* data, int32_t size, const db::LeagueHeader& copy);

// Unpacks a Skwosh block whose unpacked size is at most 'cap'. An empty
// block unpacks to nothing. NLP_OK with *out the data, else NLP_BADSIZE
// (over the cap, or a stream that does not decode to its stated size);
// *out is then empty.
int NLPUnpack(std::span<const uint8_t> packed, int32_t cap, std::vector<uint8_t>* out);

// ---- passwords -------------------------------------------------------------------------

inline bool NLPHasPassword(const db::LeagueTeamEntry& e) { return e.password[0] != 0; }
// Replaces every slot's password by the marker (has one: {1, 0...}; none: all 0).
void CommishMaskPasswords(db::LeagueHeader& header);
// The same on a league file image: every league header chunk's records.
// NLP_OK, or NLP_BADRECORD when the image's layout does not check (nothing
// changed).
int CommishMaskFilePasswords(std::span<uint8_t> image);

// K = SHA-256(seed || password characters up to the terminator, at most 8).
Sha256Digest NLPPasswordKey(uint32_t seed, const char* password);
// The proof of a challenge: HMAC-SHA-256(K, challenge || slot).
Sha256Digest NLPProof(const Sha256Digest& key, const uint8_t (&challenge)[NLP_CHALLENGESIZE], int slot);

// A row's pending challenge.
struct CommishAuth {
  uint8_t challenge[NLP_CHALLENGESIZE];
  uint8_t pending;  // a challenge was sent and not answered
  uint8_t wrong;    // wrong proofs on this connection
};
// Fresh challenge for a slot: {'?', slot, 16 bytes from 'random'}.
void CommishBeginChallenge(CommishAuth& auth, int slot, std::span<const uint8_t, NLP_CHALLENGEBYTES> random);
// 16 unpredictable bytes from the system's random source.
std::array<uint8_t, NLP_CHALLENGEBYTES> CommishRandomBytes();
// Checks a proof (33 bytes) for 'slot' against the pending challenge and
// the stored password; the challenge is used up either way. 1 accepted; 0
// refused (wrong proof, no challenge, other slot, bad size), and then the
// wrong count grows.
int CommishCheckProof(CommishAuth& auth, const uint8_t* data, int32_t size, int slot, uint32_t seed,
                      const char* password);

// Client: the challenge's slot, or -1 when the block is no challenge.
int NLParseChallenge(const uint8_t* data, int32_t size);
// Client: the 33-byte answer to a challenge; the typed password (9 bytes
// with terminator) is wiped.
std::array<uint8_t, NLP_PROOFSIZE> NLAnswerChallenge(const uint8_t (&challenge)[NLP_CHALLENGESIZE], uint32_t seed,
                                                      char (&typed)[NLP_PASSWORDCHARS + 1]);
