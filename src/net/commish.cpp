/*
 * Serves league clients on the commissioner's side, with one row per channel holding a state, a
 * substate and the data being received or sent. A command that reaches a waiting row picks the
 * state. After that the receive and send-done callbacks advance the substate, and CommishConnTask
 * does the work it calls for: checking results, writing records, sending blocks. Substates are set
 * before a send starts, because the callbacks read them to tell what has just finished. The rows
 * are shared by callbacks and task, so the task and the connection hooks hold CommLock while they
 * change them.
 */
#include "net/commish.h"

#include <cstring>

#include "cmn/skwosh.h"
#include "league/leaguerecords.h"
#include "league/leagueteams.h"
#include "league/season.h"
#include "net/channel.h"
#include "net/connect.h"
#include "shell/dbfile.h"
#include "shell/dbio.h"
#include "shell/leaguecache.h"

namespace {

constexpr uint8_t kTeamRecords = 50;

CommishConn rows[COMMISH_ROWS];

// The channel layer is purged before the line is opened again. A nonzero result means no new line,
// and disconnecting() then calls the leave target.
int32_t reopenline() {
  ZEBCommPurge();
  return ConnectReconnect();
}

CommishTargets defaulttargets() {
  CommishTargets t;
  t.reconnect = reopenline;
  t.leave = CommishLeaveScreen;
  return t;
}
CommishTargets targets = defaulttargets();

// Row 0 is rejected, so the valid rows are 1 to COMMISH_ROWS - 1. The callbacks use this before
// they index rows with a channel number.
bool rowValid(int32_t row) { return row >= 1 && row < COMMISH_ROWS; }

// A row's fullsync once its full synchronisation has marked its team.
constexpr uint8_t kMarked = 2;

// Ends the current exchange but not the connection: checkedout, ownslot, fullsync and auth keep
// their values, so a later command on the same line can still build on an earlier check-out or
// challenge.
void toWaiting(CommishConn& r) {
  r.state = COMMISH_WAITING;
  r.substate = 0;
  r.buffer.clear();
  r.buffer.shrink_to_fit();
  r.received.clear();
}

// Sends the row's buffer (or nothing) on its channel.
int32_t sendBuffer(int32_t row) {
  CommishConn& r = rows[row];
  // An empty buffer still goes out as a message of length 0, so the client gets an answer even
  // when there is nothing to send. The data stays in the row during the send.
  const int32_t result = ZEBCommSend(0, row, r.buffer.empty() ? nullptr : r.buffer.data(),
                                     static_cast<int32_t>(r.buffer.size()), CommishSendDone, CommishFail);
  // The caller has already moved the substate on. Since this send will not finish, the row would
  // wait for an acknowledgement that never comes, so it goes back to waiting.
  if (result != COMM_OK) toWaiting(r);
  return result;
}

// Copies the bytes into the row first, so callers may pass locals such as the two answer bytes or
// a masked header.
int32_t sendBytes(int32_t row, const void* data, size_t size) {
  rows[row].buffer.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
  return sendBuffer(row);
}

int32_t sendAnswer(int32_t row, uint8_t answer, uint8_t slot) {
  const uint8_t bytes[2] = {answer, slot};
  return sendBytes(row, bytes, sizeof bytes);
}

// ---- Check Out Team --------------------------------------------------------------

// Accepts or refuses a check-out of 'slot'; the answer goes out either way.
void checkOut(int32_t row, int slot) {
  CommishConn& r = rows[row];
  db::LeagueHeader* h = LHLoaded();
  uint8_t answer = NLP_REFUSED;
  // The range test comes before the flag test because slot indexes h->team. A slot that is already
  // checked out, or for which SNNextGame finds nothing, keeps the refusal set above.
  if (h != nullptr && slot >= 0 && slot < LHTeams(*h) && !LTCheckedOut(h->team[slot]) &&
      SNNextGame(slot, 0) != 0) {
    answer = NLP_ACCEPTED;
    h->team[slot].flags |= kLTPaired | kLTCheckedOut;
    const int opponent = NLScheduleOpponent(slot);
    if (opponent >= 0 && opponent < LHTeams(*h)) {
      h->team[opponent].flags |= kLTPaired;
      // A computer-run opponent has no client to check it out, so it is taken together with the
      // slot. A human opponent is only marked as paired and can still be checked out by its own
      // client.
      if (!LTHuman(h->team[opponent])) h->team[opponent].flags |= kLTCheckedOut;
    }
    // checkedout is what authorisedSlot later accepts for an upload; ownslot names the team that
    // markUpToDate marks after a full synchronisation.
    r.checkedout = static_cast<uint8_t>(slot);
    r.ownslot = static_cast<uint8_t>(slot);
  }
  // Substate 1 waits for the answer to leave. CommishSendDone then sets 2, and the next task run
  // returns the row to waiting and tells the clients that the league changed.
  r.substate = 1;
  sendAnswer(row, answer, static_cast<uint8_t>(slot));
}

void checkOutRequest(int32_t row) {
  CommishConn& r = rows[row];
  db::LeagueHeader* h = LHLoaded();
  const int slot = r.team;
  // A team with a password is not checked out yet. The challenge goes out, CommishSendDone returns
  // the row to waiting, and the proof arrives there as a new command that leads to checkProof. A
  // team without a password goes straight to checkOut.
  if (h != nullptr && slot < LHTeams(*h) && NLPHasPassword(h->team[slot])) {
    CommishBeginChallenge(r.auth, slot, CommishRandomBytes());
    r.substate = COMMISH_SUB_AUTHANSWER;
    sendBytes(row, r.auth.challenge, sizeof r.auth.challenge);
    return;
  }
  checkOut(row, slot);
}

void checkProof(int32_t row) {
  CommishConn& r = rows[row];
  db::LeagueHeader* h = LHLoaded();
  const int slot = r.team;
  const bool known = h != nullptr && slot < LHTeams(*h);
  const int ok = known ? CommishCheckProof(r.auth, r.received.data(), static_cast<int32_t>(r.received.size()),
                                           slot, h->seed, h->team[slot].password)
                       : CommishCheckProof(r.auth, nullptr, 0, slot, 0, "");
  r.received.clear();
  if (ok) {
    r.ownslot = static_cast<uint8_t>(slot);
    // A proved slot that is already checked out (its game played while the
    // client was away) may now be uploaded for.
    if (LTCheckedOut(h->team[slot])) r.checkedout = static_cast<uint8_t>(slot);
    // For a slot that is already checked out this answers with a refusal, but checkedout was set
    // just before, so the client may still upload its result.
    checkOut(row, slot);
    return;
  }
  // Once the count of wrong proofs reaches the limit, the channel is closed without an answer.
  // Below it, the client is told and the row returns to waiting after the send, ready for another
  // command.
  if (r.auth.wrong >= NLP_MAXWRONGPROOFS) {
    ZEBCommClose(row);
    toWaiting(r);
    return;
  }
  r.substate = COMMISH_SUB_AUTHANSWER;
  sendAnswer(row, NLP_WRONGPASSWORD, static_cast<uint8_t>(slot));
}

// ---- Check In Team and Uploading Roster --------------------------------------------

// The slot this row may upload for: the one it checked out, or one it
// proved the password of; a team without password that is checked out in
// the league may be uploaded for by any of its clients (the upload of a
// game played after reconnecting). 255 otherwise.
int authorisedSlot(const CommishConn& r, const db::LeagueHeader& h, int claimed) {
  // Comes first because claimed is read from the client's message and indexes h.team below. A
  // negative or too large value yields the no-slot byte.
  if (claimed < 0 || claimed >= LHTeams(h)) return CommishConn::kNoSlotByte;
  if (claimed == r.checkedout) return claimed;
  const db::LeagueTeamEntry& e = h.team[claimed];
  if (LTCheckedOut(e) && LTHuman(e) && !NLPHasPassword(e)) return claimed;
  return CommishConn::kNoSlotByte;
}

// Reads the slot field before the result has been checked. A message of the wrong size gives -1,
// which authorisedSlot turns into no slot. memcpy is used because the bytes carry no alignment
// guarantee.
int claimedSlot(const std::vector<uint8_t>& result) {
  if (result.size() != sizeof(NLPResult)) return -1;
  int32_t slot;
  std::memcpy(&slot, result.data() + offsetof(NLPResult, slot), sizeof slot);
  return slot;
}

// True when the result names a game of the current schedule that is
// already processed: it is then only compared, never stored, so any client
// of the slot may send it (a repeated upload whose answer was lost).
bool namesProcessedGame(const std::vector<uint8_t>& result, const db::LeagueHeader& h) {
  if (result.size() != sizeof(NLPResult)) return false;
  int32_t index;
  std::memcpy(&index, result.data() + offsetof(NLPResult, index), sizeof index);
  if (index < 0 || static_cast<size_t>(index) >= LHCurrentSchedule(h).size()) return false;
  return SNGameProcessed(index, LHPlayoffsStarted(h) ? 1 : 0, h.processed) != 0;
}

// Call it only with a result that passed CommishCheckResult, since slot and opponent are used as
// indexes unchecked. A human opponent keeps its flags; a computer-run one is released along with
// the slot, mirroring checkOut.
void clearCheckOut(db::LeagueHeader& h, const NLPResult& res) {
  h.team[res.slot].flags &= static_cast<uint8_t>(~(kLTCheckedOut | kLTPaired));
  if (!LTHuman(h.team[res.opponent]))
    h.team[res.opponent].flags &= static_cast<uint8_t>(~(kLTCheckedOut | kLTPaired));
}

void checkIn(int32_t row) {
  CommishConn& r = rows[row];
  db::LeagueHeader* h = LHLoaded();
  NLPResult res{};
  if (h == nullptr) {
    toWaiting(r);
    return;
  }
  const int claimed = claimedSlot(r.received);
  int slot = authorisedSlot(r, *h, claimed);
  // The exception applies only when the normal authorisation failed. The claimed slot is then used
  // for the check, but nothing of the result may be stored on this path.
  const bool compareOnly = slot == CommishConn::kNoSlotByte && namesProcessedGame(r.received, *h);
  if (compareOnly) slot = claimed;
  if (CommishCheckResult(r.received.data(), static_cast<int32_t>(r.received.size()), slot, *h,
                         LHCurrentSchedule(*h), &res) != NLP_OK) {
    toWaiting(r);  // discarded: nothing stored, no answer
    return;
  }
  r.received.clear();
  // A compare-only upload changes neither the team flags nor the row's own check-out, as its
  // sender was not authorised for the slot.
  if (!compareOnly) {
    clearCheckOut(*h, res);
    r.checkedout = CommishConn::kNoSlotByte;
  }
  const int playoffs = LHPlayoffsStarted(*h) ? 1 : 0;
  if (SNGameProcessed(res.index, playoffs, h->processed)) {
    db::SGD stored{};
    const uint32_t chunk = playoffs ? db::kChunkPlayoffGames : db::kChunkSeasonGames;
    // A game that is already processed is never overwritten. If the upload equals the stored
    // record byte for byte, it is answered as stored, so repeating an upload does no harm. If it
    // differs or the record cannot be read, the client gets the urgent download message instead.
    if (DB_readRecord(chunk, static_cast<uint32_t>(res.index), &stored) == nullptr ||
        std::memcmp(&stored, &res.game, sizeof stored) != 0) {
      ZEBCommSendUrgent(NLP_URGENT_DOWNLOAD, row, nullptr, 0);
      toWaiting(r);
      return;
    }
  } else {
    // The order matters: the record must be in place before SNProcessResults runs. That call is
    // repeated after SNSimPlayoffCPU, and saving comes last so that the file holds the outcome of
    // both passes.
    DB_writeGameRecord(playoffs, &res.game, static_cast<uint32_t>(res.index));
    SNProcessResults();
    SNNextGame(res.slot, 0);
    SNSimPlayoffCPU();
    SNProcessResults();
    DB_saveLeague();
  }
  // Substate 2 makes CommishSendDone end the exchange and broadcast the change once the one-byte
  // answer has gone out.
  r.substate = 2;
  const uint8_t stored = NLP_STORED;
  sendBytes(row, &stored, 1);
}

void uploadRoster(int32_t row) {
  CommishConn& r = rows[row];
  db::LeagueHeader* h = LHLoaded();
  db::TeamRecord t{};
  if (h == nullptr || CommishCheckRoster(r.received.data(), static_cast<int32_t>(r.received.size()), r.team,
                                         authorisedSlot(r, *h, r.team), *h, &t) != NLP_OK) {
    toWaiting(r);
    return;
  }
  r.received.clear();
  // The roster belongs to a league slot, but team records are numbered by team, so the slot is
  // translated and the number checked before it indexes the cache.
  const uint8_t team = LHSlotTeam(*h, r.team);
  if (team >= kTeamRecords) {
    toWaiting(r);
    return;
  }
  // Cache and file are updated together. syncBlock prefers the cache, so leaving it stale would
  // send the old roster to the next client.
  if (g_dbCaches.teams != nullptr) g_dbCaches.teams[team] = t;
  DB_writeRecord(db::kChunkTeamRecords, team, &t);
  r.substate = 2;
  const uint8_t stored = NLP_STORED;
  sendBytes(row, &stored, 1);
}

// ---- Send League and Send Settings ---------------------------------------------------

void sendLeague(int32_t row) {
  std::vector<uint8_t> image;
  dbio::File f;
  // Any failure here, whether no league file, a bad size or a failed read, leaves the image empty.
  // An empty message is then sent, so the client is not left waiting.
  if (DB_currentFile() >= 2 && f.open(DB_fileName(DB_currentFile()), false)) {
    const int64_t size = f.size();
    if (size > 0 && size <= NLP_MAXLEAGUEFILE) {
      image.resize(static_cast<size_t>(size));
      if (!f.readAt(0, image.data(), image.size())) image.clear();
    }
  }
  // Passwords are masked in the copy before it leaves. If the masking fails, the image is dropped
  // rather than sent with them.
  if (!image.empty() && CommishMaskFilePasswords(image) != NLP_OK) image.clear();
  rows[row].substate = 1;
  CommishSendCompressed(image.data(), static_cast<int32_t>(image.size()), row);
  SecureWipe(image.data(), image.size());
}

void sendSettings(int32_t row) {
  CommishConn& r = rows[row];
  db::LeagueHeader* h = LHLoaded();
  if (h == nullptr) {
    toWaiting(r);
    return;
  }
  // Even substates are steps for this function and odd ones wait. The header goes out at 0, the
  // client's acknowledgement turns 1 into 2, the season schedule goes out at 2, and with playoffs
  // started the next acknowledgement turns 3 into 4. Without playoffs, CommishSendDone ends the
  // exchange at 3.
  switch (r.substate) {
    case 0: {
      // Works on a copy, because the loaded header must keep its real passwords for checkProof.
      db::LeagueHeader copy = *h;
      CommishMaskPasswords(copy);
      r.substate = 1;
      sendBytes(row, &copy, sizeof copy);
      break;
    }
    case 2: {
      const auto season = LHSeasonSchedule(*h);
      r.substate = 3;
      sendBytes(row, season.data(), season.size_bytes());
      break;
    }
    case 4:
      if (LHPlayoffsStarted(*h)) {
        const auto playoffs = LHPlayoffSchedule();
        r.substate = 5;
        sendBytes(row, playoffs.data(), playoffs.size_bytes());
      } else {
        toWaiting(r);
      }
      break;
    case 6:
      toWaiting(r);
      break;
    default:
      break;
  }
}

// ---- Disconnecting -----------------------------------------------------------------------

constexpr uint32_t kFirstCreated = db::kStaticPlayers;

// Reads record type 'chunk' of the 90 created players, 'size' bytes each.
std::vector<uint8_t> createdRecords(uint32_t chunk, size_t size) {
  std::vector<uint8_t> out(size * db::kCreatedPlayers);
  for (uint32_t i = 0; i < static_cast<uint32_t>(db::kCreatedPlayers); ++i) {
    // A record that cannot be read becomes zeros instead of being left out, so positions stay
    // fixed: created player 3 starts at 3 * size whatever came before.
    if (DB_readRecord(chunk, kFirstCreated + i, out.data() + i * size) == nullptr)
      std::memset(out.data() + i * size, 0, size);
  }
  return out;
}

// Unlike createdRecords this block varies in length. A record is taken only when its second word
// is positive, its first word is replaced by the player number, and one 0 byte closes the block.
// Three matching players give 3 * NLP_CAREERSIZE + 1 bytes, none gives a single byte.
std::vector<uint8_t> tradedCareers() {
  std::vector<uint8_t> out;
  for (uint32_t p = 0; p < static_cast<uint32_t>(db::kPlayerNumbers); ++p) {
    uint8_t record[NLP_CAREERSIZE];
    if (DB_readRecord(db::kChunkCareerStats, p, record) == nullptr) continue;
    int32_t index, second;
    std::memcpy(&index, record, 4);
    std::memcpy(&second, record + 4, 4);
    if (second <= 0) continue;
    index = static_cast<int32_t>(p);
    std::memcpy(record, &index, 4);
    out.insert(out.end(), record, record + NLP_CAREERSIZE);
  }
  out.push_back(0);
  return out;
}

// Builds the block for one odd substate of the synchronisation. The order of the cases is the
// order in which the client receives them, and a short synchronisation enters at 7.
std::vector<uint8_t> syncBlock(int32_t substate) {
  db::LeagueHeader* h = LHLoaded();
  switch (substate) {
    case 1: return createdRecords(db::kChunkRawPlayers, db::kRawPlayerMemSize);
    case 3: return createdRecords(db::kChunkAIRecs, sizeof(db::AIRec));
    case 5: return createdRecords(db::kChunkPlayerRecs, sizeof(db::PlayerRecord));
    case 7: return createdRecords(db::kChunkSeasonStats, sizeof(db::SeasonStats));
    case 9: return createdRecords(db::kChunkCareerStats, sizeof(db::CareerStats));
    case 11: return tradedCareers();
    case 13: {
      // The header's bitmaps fill the block's first words; the rest is 0.
      std::vector<uint8_t> out(NLP_BITMAPSIZE, 0);
      if (h != nullptr) std::memcpy(out.data(), h->processed, sizeof h->processed);
      return out;
    }
    case 15: {
      std::vector<uint8_t> out(NLP_ROSTERSSIZE, 0);
      // Each of the 50 teams has a fixed place at t * NLP_TEAMSIZE, taken from the cache if it is
      // loaded, else from the file, else filled with zeros.
      for (uint32_t t = 0; t < kTeamRecords; ++t) {
        if (g_dbCaches.teams != nullptr)
          std::memcpy(out.data() + t * NLP_TEAMSIZE, &g_dbCaches.teams[t], NLP_TEAMSIZE);
        else if (DB_readRecord(db::kChunkTeamRecords, t, out.data() + t * NLP_TEAMSIZE) == nullptr)
          std::memset(out.data() + t * NLP_TEAMSIZE, 0, NLP_TEAMSIZE);
      }
      return out;
    }
    default: return {};
  }
}

void disconnecting(int32_t row) {
  CommishConn& r = rows[row];
  // Odd substates 1 to 15 send a block and move to the even number, where the row waits. At 1 the
  // raw players go out and the row stands at 2; the client's acknowledgement makes it 3, and so
  // on. After the rosters, at 16, the client's bitmap is awaited instead, which leads to 18.
  if (r.substate >= 1 && r.substate <= 15 && (r.substate & 1) != 0) {
    std::vector<uint8_t> block = syncBlock(r.substate);
    r.substate += 1;
    r.buffer = std::move(block);
    sendBuffer(row);
  } else if (r.substate == 18) {
    // Set before the send, since the acknowledgement that CommishRecv accepts at 19 is what leads
    // to closing at 20.
    r.substate = 19;
    CommishSendDiff(row);
  } else if (r.substate == 20) {
    ZEBCommClose(row);
    toWaiting(r);
    r.checkedout = CommishConn::kNoSlotByte;
    // The mark made at the client's last acknowledgement is kept in the file.
    if (r.fullsync == kMarked) DB_saveLeague();
    r.ownslot = CommishConn::kNoSlotByte;
    r.fullsync = 0;
    // A point-to-point line carries one client: it is shut down and opened
    // again for the next caller; when that fails the screen is left.
    if (ZEBCommProtocol() != COMM_IPX) {
      // The row counts as unconnected until CommishOnConnect sets it up for the next caller, so
      // broadcasts and chat skip it meanwhile.
      r.state = COMMISH_UNCONNECTED;
      if (targets.reconnect() != 0) targets.leave();
    }
  }
}

}  // namespace

// Null restores the defaults, and a null member falls back to its own default, so disconnecting()
// can call both without a test. The structure is copied and need not outlive the call.
void CommishSetTargets(const CommishTargets* t) {
  const CommishTargets d = defaulttargets();
  targets = t != nullptr ? *t : d;
  if (targets.reconnect == nullptr) targets.reconnect = d.reconnect;
  if (targets.leave == nullptr) targets.leave = d.leave;
}

// An invalid row number yields row 0, so the reference can always be read.
const CommishConn& CommishRow(int32_t row) { return rows[row < 0 || row >= COMMISH_ROWS ? 0 : row]; }

void CommishSetRowState(int32_t row, int32_t state, int32_t substate) {
  if (!rowValid(row)) return;
  CommLock lock;
  rows[row].state = state;
  rows[row].substate = substate;
}

void CommishResetState() {
  CommLock lock;
  for (CommishConn& r : rows) r = CommishConn{};
}

void CommishSetupRows() {
  CommLock lock;
  for (int32_t k = 0; k < COMMISH_ROWS; ++k) {
    rows[k] = CommishConn{};
    rows[k].visible = k < 10 ? 1 : 0;
  }
  for (int32_t k = 1; k <= 9; ++k) ZEBCommSetPacketRecv(k, CommishChatRelay, nullptr);
  ZEBCommSetPacketRecv(COMM_LOCALSERVER, CommishChatRelay, nullptr);
}

int32_t CommishOnConnect(NetConnection* connection) {
  if (connection == nullptr) return 1;
  const int32_t row = connection->playerslot;
  if (!rowValid(row)) return 1;
  CommLock lock;
  // The row is cleared before the channel is attached, so nothing of the previous client, such as
  // its check-out or its count of wrong proofs, passes to the new one.
  rows[row] = CommishConn{};
  rows[row].visible = 1;
  rows[row].state = COMMISH_WAITING;
  ZEBCommAttach(connection);
  ZEBCommSetRecv(row, CommishRecv, CommishRecvStart, CommishFail);
  ZEBCommSetPacketRecv(row, CommishChatRelay, nullptr);
  std::memset(netplayernames.name[row], 0, sizeof netplayernames.name[row]);
  std::memcpy(netplayernames.name[row], connection->playername,
              std::min(sizeof netplayernames.name[row] - 1, sizeof connection->playername));
  netplayernames.name[row][sizeof netplayernames.name[row] - 1] = '\0';
  return 1;
}

int32_t CommishOnDisconnect(NetConnection* connection) {
  if (connection == nullptr) return 1;
  const int32_t row = connection->playerslot;
  if (!rowValid(row)) return 1;
  CommLock lock;
  toWaiting(rows[row]);
  // Set after toWaiting, which would otherwise leave the row waiting, and before the channel is
  // closed, so that a failure reported by the close is ignored in CommishFail.
  rows[row].state = COMMISH_UNCONNECTED;
  // Only the row forgets the check-out; the league's flags stay set. After reconnecting, a client
  // can prove the password again and then upload the game it played.
  rows[row].checkedout = CommishConn::kNoSlotByte;
  rows[row].ownslot = CommishConn::kNoSlotByte;
  rows[row].fullsync = 0;
  ZEBCommClose(row);
  return 1;
}

// Substate 1 only shows that a message is arriving on a waiting row. CommishRecv sets it again
// once the message is complete.
int32_t CommishRecvStart(uint32_t, uint8_t*, int32_t, int32_t channel) {
  if (rowValid(channel) && rows[channel].state == COMMISH_WAITING) rows[channel].substate = 1;
  return 1;
}

void CommishFail(uint32_t, int32_t channel) {
  // An unconnected row must stay so; toWaiting would make it look like a connected client.
  if (!rowValid(channel) || rows[channel].state == COMMISH_UNCONNECTED) return;
  toWaiting(rows[channel]);
}

namespace {

// The client of a known team has acknowledged the last block of a full
// synchronisation: it holds every created player, so its next one may take
// the short path, until a player is created in the league again (which
// clears every team's mark). Marked here, as the acknowledgement arrives,
// since the client may close the line before the row's task runs again.
void markUpToDate(CommishConn& r) {
  db::LeagueHeader* h = LHLoaded();
  // A short synchronisation has fullsync 0 and is not marked. An ownslot of 255, meaning no known
  // team, is stopped by the team count, and a team already marked needs no second save.
  if (h == nullptr || r.fullsync == 0 || r.ownslot >= LHTeams(*h) || h->team[r.ownslot].spareFlag != 0) return;
  h->team[r.ownslot].spareFlag = 1;
  r.fullsync = kMarked;
}

// Only chooses the state; the work follows in the task or with the next message. For a result, a
// roster or a synchronisation, substate 0 makes CommishRecv wait for that next message, which
// carries the data or the kind of synchronisation.
void command(CommishConn& r, const uint8_t* buffer, int32_t size) {
  const NLPParsed p = NLPParseCommand(buffer, size);
  switch (p.command) {
    case NLPCommand::League: r.state = COMMISH_SENDLEAGUE; break;
    case NLPCommand::Settings: r.state = COMMISH_SENDSETTINGS; break;
    case NLPCommand::Sync: r.state = COMMISH_DISCONNECTING; break;
    case NLPCommand::Result: r.state = COMMISH_CHECKIN; break;
    case NLPCommand::CheckOut:
      r.state = COMMISH_CHECKOUT;
      r.team = static_cast<uint8_t>(p.slot);
      break;
    case NLPCommand::Roster:
      r.state = COMMISH_ROSTER;
      r.team = static_cast<uint8_t>(p.slot);
      break;
    case NLPCommand::Proof:
      // A proof counts only while a challenge is pending and only for the slot in the challenge's
      // second byte, so a challenge for one team cannot be answered for another.
      if (r.auth.pending == 0 || r.auth.challenge[1] != p.slot) {
        r.substate = 0;
        return;  // no challenge for it: ignored
      }
      r.state = COMMISH_CHECKOUT;
      r.team = static_cast<uint8_t>(p.slot);
      // The proof comes inside the command itself, so it is copied here before CommishRecv frees
      // the buffer. The early return keeps the proof substate from being reset to 0.
      r.received.assign(buffer, buffer + size);
      r.substate = COMMISH_SUB_PROOF;
      return;
    case NLPCommand::None: break;
  }
  r.substate = 0;
}

}  // namespace

// Takes ownership of the buffer and frees it on each path, so whatever is needed later must be
// copied into the row first.
int32_t CommishRecv(uint32_t usertype, uint8_t* buffer, int32_t size, int32_t channel) {
  if (!rowValid(channel)) {
    ZEBCommFreeBuffer(buffer);
    return 1;
  }
  CommishConn& r = rows[channel];
  const bool data = buffer != nullptr && size > 0;
  switch (r.state) {
    case COMMISH_WAITING:
      if (data) command(r, buffer, size);
      else r.substate = 0;
      break;
    case COMMISH_SENDSETTINGS:
      if (r.substate == 1) r.substate = 2;
      else if (r.substate == 3) {
        const db::LeagueHeader* h = LHLoaded();
        // Without playoffs the substate stays 3, and the finished send ends the exchange instead.
        if (h != nullptr && LHPlayoffsStarted(*h)) r.substate = 4;
      } else if (r.substate == 5) {
        r.state = COMMISH_WAITING;
        r.substate = 0;
      }
      break;
    case COMMISH_DISCONNECTING:
      if (r.substate == 0) {
        // User type 1 asks for the full synchronisation from block 1. Otherwise it starts at 7 and
        // leaves out the raw player, AI and player records sent at 1, 3 and 5.
        r.substate = usertype == 1 ? 1 : 7;
        r.fullsync = usertype == 1 ? 1 : 0;
      } else if (r.substate == 16 || r.substate == 17) {
        // The bitmap may overtake the send-done of the rosters.
        if (data && size == NLP_BITMAPSIZE) {
          r.received.assign(buffer, buffer + size);
          r.substate = 18;
        } else {
          toWaiting(r);
        }
      } else if ((r.substate >= 2 && r.substate <= 14 && (r.substate & 1) == 0) || r.substate == 19) {
        // An acknowledgement moves a waiting step on to the next sending one, for example 2 to 3
        // or 14 to 15, and 19 to 20 after the last block. Odd values below 16 are not accepted,
        // because there the task has yet to send.
        r.substate += 1;
        if (r.substate == 20) markUpToDate(r);
      }
      break;
    case COMMISH_CHECKIN:
    case COMMISH_ROSTER:
      // Only the first message after the command is kept. At substate 1 it belongs to the task,
      // and further messages are dropped so they cannot replace it.
      if (r.substate == 0) {
        if (data) r.received.assign(buffer, buffer + size);
        else r.received.clear();
        r.substate = 1;
      }
      break;
    default:
      break;
  }
  ZEBCommFreeBuffer(buffer);
  return 1;
}

void CommishSendDone(uint32_t, const uint8_t*, int32_t, int32_t channel) {
  if (!rowValid(channel)) return;
  CommishConn& r = rows[channel];
  const db::LeagueHeader* h = LHLoaded();
  const bool playoffs = h != nullptr && LHPlayoffsStarted(*h);
  switch (r.state) {
    case COMMISH_SENDLEAGUE:
      if (r.substate == 1) toWaiting(r);
      break;
    case COMMISH_SENDSETTINGS:
      // These are the last blocks of the settings, so the finished send is enough. At 3 with
      // playoffs started, the client's acknowledgement is needed first.
      if ((r.substate == 3 && !playoffs) || r.substate == 5) toWaiting(r);
      break;
    case COMMISH_CHECKOUT:
      if (r.substate == 1) {
        r.substate = 2;
        r.buffer.clear();
      } else if (r.substate == COMMISH_SUB_AUTHANSWER) {
        toWaiting(r);
      }
      break;
    case COMMISH_DISCONNECTING:
      // The buffer can go, but the substate stays: here the client's acknowledgement, not the
      // finished send, moves the synchronisation on.
      if (r.substate == 2 || r.substate == 19) {
        r.buffer.clear();
      } else if (r.substate == 16) {
        r.substate = 17;
        r.buffer.clear();
      }
      break;
    case COMMISH_CHECKIN:
      if (r.substate == 2) {
        toWaiting(r);
        CommishBroadcastChanged();
      }
      break;
    case COMMISH_ROSTER:
      if (r.substate == 2) toWaiting(r);
      break;
    default:
      break;
  }
}

void CommishChatRelay(uint32_t usertype, const uint8_t* payload, int32_t length, int32_t channel) {
  // Only chat messages of the full fixed length are relayed, which makes the two writes into the
  // copy below stay in range.
  if (usertype != NLP_URGENT_CHAT || payload == nullptr || length != COMM_URGENTMAX) return;
  uint8_t line[COMM_URGENTMAX];
  std::memcpy(line, payload, sizeof line);
  // The channel the message came in on replaces whatever the sender wrote, and the last byte is
  // forced to 0 so the text ends within the message.
  line[1] = static_cast<uint8_t>(channel);
  line[COMM_URGENTMAX - 1] = 0;
  for (int32_t k = 1; k < COMMISH_ROWS; ++k)
    if (rows[k].state != COMMISH_UNCONNECTED) ZEBCommSendUrgent(NLP_URGENT_CHAT, k, line, sizeof line);
  ZEBCommSendUrgent(NLP_URGENT_CHAT, COMM_LOCALSERVER, line, sizeof line);
}

int32_t CommishSendCompressed(const uint8_t* data, int32_t size, int32_t row) {
  if (!rowValid(row)) return COMM_BADCHANNEL;
  CommishConn& r = rows[row];
  r.buffer.clear();
  if (size > 0) {
    // The buffer is sized for the worst case, then cut to the length actually produced. A failed
    // compression sends nothing and returns the row to waiting.
    r.buffer.resize(SKWEncodeBound(static_cast<size_t>(size)));
    const int32_t n = SKWEncode(std::span<const uint8_t>(data, static_cast<size_t>(size)), r.buffer);
    if (n <= 0) {
      toWaiting(r);
      return COMM_TOOLONG;
    }
    r.buffer.resize(static_cast<size_t>(n));
  }
  return sendBuffer(row);
}

void CommishBroadcastChanged() {
  const uint8_t changed = NLP_CHANGED;
  for (int32_t k = 0; k < COMMISH_ROWS; ++k)
    if (rows[k].state != COMMISH_UNCONNECTED) ZEBCommSendUrgent(NLP_URGENT_CHANGED, k, &changed, 1);
}

int32_t CommishSendDiff(int32_t row) {
  if (!rowValid(row)) return COMM_BADCHANNEL;
  CommishConn& r = rows[row];
  const db::LeagueHeader* h = LHLoaded();
  std::vector<uint8_t> records;
  // Without a loaded league or a bitmap of the exact size, no records are collected and an empty
  // message goes out, which the client can still acknowledge.
  if (h != nullptr && r.received.size() == static_cast<size_t>(NLP_BITMAPSIZE)) {
    uint32_t client[NLP_BITMAPSIZE / 4];
    std::memcpy(client, r.received.data(), sizeof client);
    for (int i = 0; i < NLP_MAXGAMERECORDS; ++i) {
      // The loop depends on this call marking the returned game in the local client bitmap;
      // otherwise the same record would be added again. A negative result means the client lacks
      // nothing more.
      const int game = SNFirstMissingGame(client, h->processed);
      if (game < 0) break;
      const bool playoff = game >= NLP_PLAYOFFBASE;
      // Playoff games are numbered from NLP_PLAYOFFBASE, so NLP_PLAYOFFBASE + 3 reads playoff
      // record 3, while smaller numbers are season records as they stand.
      const uint32_t index = static_cast<uint32_t>(playoff ? game - NLP_PLAYOFFBASE : game);
      db::SGD record{};
      if (DB_readRecord(playoff ? db::kChunkPlayoffGames : db::kChunkSeasonGames, index, &record) == nullptr)
        break;
      const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
      records.insert(records.end(), bytes, bytes + sizeof record);
    }
  }
  r.received.clear();
  return CommishSendCompressed(records.data(), static_cast<int32_t>(records.size()), row);
}

int32_t CommishAnyConnected() {
  for (int32_t k = 1; k < COMMISH_ROWS; ++k)
    if (rows[k].state != COMMISH_UNCONNECTED) return 1;
  return 0;
}

int32_t CommishConnTask(int32_t row) {
  if (!rowValid(row)) return 0;
  CommLock lock;
  CommishConn& r = rows[row];
  // Taken before the work below, so the shown values are those the row had when this run began,
  // even if the step changes them.
  r.shownstate = r.state;
  r.shownsubstate = r.substate;
  switch (r.state) {
    case COMMISH_WAITING:
      break;
    case COMMISH_SENDLEAGUE:
      if (r.substate == 0) sendLeague(row);
      else if (r.substate == 2) toWaiting(r);
      break;
    case COMMISH_SENDSETTINGS:
      sendSettings(row);
      break;
    case COMMISH_CHECKOUT:
      if (r.substate == 0) checkOutRequest(row);
      else if (r.substate == COMMISH_SUB_PROOF) checkProof(row);
      else if (r.substate == 2) {
        // Runs after an accepted and a refused check-out alike. The row is put back to waiting
        // first, then the connected clients are told to look again.
        toWaiting(r);
        CommishBroadcastChanged();
      }
      break;
    case COMMISH_DISCONNECTING:
      disconnecting(row);
      break;
    case COMMISH_CHECKIN:
      if (r.substate == 1) checkIn(row);
      break;
    case COMMISH_ROSTER:
      if (r.substate == 1) uploadRoster(row);
      break;
    default:
      break;
  }
  return 0;
}
