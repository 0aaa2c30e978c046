// The league client's handling of what the commissioner sends: the league
// file, the settings and schedules, the check-out answers, the uploads of a
// played game and the synchronisation blocks. These are the stores behind
// the join and link menus; each runs on the front-end thread (the channel
// callbacks only keep the received buffer and queue the step).
//
// Every block is checked before anything is stored (leagueproto.h): exact
// sizes, player indices, capped unpacking. A league file must pass the
// database's layout check and is written through a temporary file renamed
// into place, so a bad or interrupted download replaces nothing.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "net/leagueproto.h"

// Results: 0 stored, 1 refused (nothing stored), 2 the commissioner holds
// another league (the client gives up).
inline constexpr int NL_OK = 0;
inline constexpr int NL_REFUSED = 1;
inline constexpr int NL_GIVEUP = 2;

// Texts of the client.
inline constexpr int32_t NL_TEXT_CHECKEDOUT = 793;  // "%s" is checked out
inline constexpr int32_t NL_TEXT_PAIRED = 794;      // "%s" and "%s" are paired
inline constexpr int32_t NL_TEXT_NOGAME = 949;      // "%s" has no next game
inline constexpr int32_t NL_TEXT_WRONGPASSWORD = 966;
inline constexpr int32_t NL_TEXT_FAILED = 944;

struct NLClientState {
  db::LeagueHeader copy;        // the commissioner's header, the last received
  uint8_t havecopy;
  uint32_t commishbitmap[NLP_BITMAPSIZE / 4];
  uint8_t refused;              // a check-out refusal waits to be shown
  uint8_t refusedslot;
};
NLClientState& NLState();
void NLResetState();

// The league file after '#': unpacked (capped), checked, written as a new
// league (fromLink 0: the first free number) or over the current league
// (fromLink 1), then loaded as the current league with the local-league
// flag cleared and every team entry keeping only its human flag, and saved.
// *number gets the league number.
int NLWriteLeagueFile(std::span<const uint8_t> packed, int fromLink, int* number);

// The header after '$'. NL_GIVEUP when its seed is not the local league's;
// otherwise the local header takes the commissioner's period length, owners,
// password markers, human flags, bracket, series wins, playoffs flag and
// round.
int NLReceivedSettings(const uint8_t* data, int32_t size);
// The season (playoff 0) or playoff (1) schedule; replaces the local one.
int NLReceivedSchedule(int playoff, const uint8_t* data, int32_t size);

// A check-out answer {'.' or '!', slot} (2 bytes). '.' marks the slot
// checked out and paired (local and copy), its game state 1 and the user
// slot; its opponent paired (and checked out when a computer team). '!'
// remembers the refusal. Returns the answer byte, or -1 when malformed.
int NLCheckOutAnswer(const uint8_t* data, int32_t size);
// The text and the names of a pending refusal's message (0 none).
int32_t NLRefusalText(int* first, int* second);

// The upload after a settings refresh: 1 when the user slot's game state is
// 2 (played) and its game was found; *roster and *result are then what
// 'A' + slot and '^' send.
int NLBuildUpload(db::TeamRecord* roster, NLPResult* result);
// After the result went: the slot's flags 1 and 2 cleared and its game
// state 0; the opponent's too unless human.
void NLUploaded(const NLPResult& result);

// The synchronisation blocks, in order; each is checked and stored.
int NLReceivedSyncBlock(NLPBlock block, const uint8_t* data, int32_t size);
// The packed game records (step 6i): for every game set in the
// commissioner's bitmap and not in the local one, in order, the next record
// is stored; then the results are processed.
int NLReceivedSGDs(std::span<const uint8_t> packed);
// This client's own 160-byte processed-games bitmap (the answer to the
// rosters).
std::vector<uint8_t> NLLocalBitmap();
