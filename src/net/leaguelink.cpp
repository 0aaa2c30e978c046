// The league client's channel-0 driver (see leaguelink.h).
#include "net/leaguelink.h"

#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "cmn/sha256.h"
#include "cmn/timer.h"
#include "league/leaguerecords.h"
#include "league/leagueteams.h"
#include "net/channel.h"
#include "net/leagueclient.h"
#include "net/leagueproto.h"
#include "net/pool.h"
#include "shell/dbfile.h"
#include "shell/leaguecache.h"

namespace {

// Runs the conversation with the commissioner as a state machine: conv.wait names the one answer
// expected, and each received transfer goes to the handler for that state, which checks and stores
// it and queues what follows. Callbacks write only to the shared arrived record under CommLock;
// NLLinkPoll takes it over once a frame and works on conv, which the callbacks leave alone.
// Requests fill conv.outbox and set the wait, then pumpoutbox starts at most one send. The usual
// path is league file, settings, schedules, check-out, upload, and at last the synchronisation
// that ends the conversation.
struct Transfer {
  uint32_t type;
  std::vector<uint8_t> bytes;
};

// What the callbacks record (guarded by the channel layer's lock).
struct Arrived {
  // Kept in order of arrival, because a transfer is interpreted by the state the one before it
  // left behind.
  std::deque<Transfer> transfers;
  std::deque<std::string> chat;
  bool started = false;
  bool failed = false;
  bool senddone = false;
  bool broadcast = false;
  bool download = false;
};

// The driver (front-end thread).
struct Link {
  NLWait wait = NLWait::None;
  bool active = false;
  bool fromlink = false;
  bool repeating = false;  // the join menu's '#' until the file starts
  int32_t lastrequest = 0;
  // Zero lets the first '#' go out at once; from then on NL_REQUESTTICKS must pass between two.
  int32_t requests = 0;
  bool broadcast = false;
  int32_t countdown = 0;
  int32_t checkoutslot = -1;
  std::deque<Transfer> outbox;
  bool sending = false;
  Transfer current;  // the transfer on its way (the layer reads from it)
  // Filled by NLDisconnect. The blocks arrive without a name, so syncstep, the index into this
  // list, is what tells them apart.
  std::vector<NLPBlock> syncorder;
  size_t syncstep = 0;
  int32_t synced = 0;  // blocks of the synchronisation stored so far
  // Set once the game records are stored; the link then ends when the outbox has drained.
  bool leaveaftersend = false;
  // Kept from the start of an upload until its last answer: the result goes out only after the
  // roster is confirmed, and NLUploaded needs it after that.
  NLPResult upload{};
  db::TeamRecord roster{};
  // One byte longer than the limit, so the text stays terminated at full length.
  char typed[NLP_PASSWORDCHARS + 1] = {};
  int32_t typedslot = -1;
  // The commissioner takes an upload for a protected team only on a
  // connection that proved its password. The slot proved on this one, -1
  // none; whether a challenge of the check-out under way was answered;
  // whether a played game waits for the proof to be uploaded.
  int32_t proved = -1;
  bool challenged = false;
  bool uploadwaits = false;
};

Arrived arrived;
Link conv;
int32_t linkchannel = 0;

void nobox(int32_t) {}
void nocloseb() {}
void nomessage(int32_t, const char*, const char*) {}
void nothing() {}
void noline(const char*) {}
void noask(int32_t) {}
void noleave(int32_t) {}

NLLinkHooks defaulthooks() {
  NLLinkHooks h;
  h.showbox = nobox;
  h.closebox = nocloseb;
  h.message = nomessage;
  h.teamlist = nothing;
  h.chatline = noline;
  h.openlink = nothing;
  h.askpassword = noask;
  h.leave = noleave;
  return h;
}
NLLinkHooks hooks = defaulthooks();

void wipetyped() {
  SecureWipe(conv.typed, sizeof conv.typed);
  conv.typedslot = -1;
}

const char* slotname(int slot) {
  const db::LeagueHeader* h = LHLoaded();
  if (h == nullptr || slot < 0 || slot >= LHTeams(*h) || g_dbCaches.rawTeams == nullptr) return "";
  const uint8_t team = LHSlotTeam(*h, slot);
  return team < 48 ? g_dbCaches.rawTeams[team].textName : "";
}

void queue(std::vector<uint8_t> bytes, uint32_t type = 0) { conv.outbox.push_back(Transfer{type, std::move(bytes)}); }
void queuebyte(uint8_t b) { queue(std::vector<uint8_t>{b}); }
// An acknowledgement is a transfer of type 0 without bytes; pumpoutbox passes it on as a null
// pointer with size 0.
void ack() { queue({}); }

void installcallbacks() {
  ZEBCommSetRecv(linkchannel, NLOnRecv, NLOnRecvStart, NLOnFail);
  ZEBCommSetPacketRecv(linkchannel, NLUrgent, nullptr);
  NQSetCloseCallback(NLConnectionLost);
}

// Ends the conversation: the network closed, the typed password wiped.
void closenetwork() {
  conv.active = false;
  conv.repeating = false;
  conv.wait = NLWait::None;
  conv.outbox.clear();
  conv.sending = false;
  wipetyped();
  // Removed before the purge, so a connection that closes from here on is no longer recorded as a
  // failure by NLConnectionLost.
  NQSetCloseCallback(nullptr);
  ZEBCommPurge();
  CommLock lock;
  // Cleared last, so nothing recorded up to the purge is left for the next conversation.
  arrived = Arrived{};
}

void leave(int32_t lost) {
  hooks.closebox();
  if (lost) hooks.message(NL_TEXT_LOST, nullptr, nullptr);
  closenetwork();
  hooks.leave(lost);
}
void lost() { leave(1); }

void restartcountdown() { conv.countdown = NL_BROADCASTFRAMES; }

// ---- answers ---------------------------------------------------------------------

void settingsdone() {
  conv.wait = NLWait::None;
  hooks.teamlist();
  hooks.closebox();
  // May start a new wait with its own progress box, so the old wait and box must be gone by now;
  // closing the box afterwards would remove the new one.
  TryToUploadGameCallback();
  restartcountdown();
  int first = -1, second = -1;
  const int32_t text = NLRefusalText(&first, &second);
  // Cleared after NLRefusalText has read it, so each refusal is shown once.
  NLState().refused = 0;
  if (text != 0) hooks.message(text, slotname(first), slotname(second));
}

void onleague(const std::vector<uint8_t>& bytes) {
  int number = -1;
  if (NLWriteLeagueFile(bytes, conv.fromlink ? 1 : 0, &number) != NL_OK) {
    lost();
    return;
  }
  // A file fetched from the link menu overwrites the current league, so the settings are asked
  // again on top of it. From the join menu the driver goes idle and the link menu, once open, asks
  // for them.
  if (conv.fromlink) {
    AskForLeagueSettings();
    return;
  }
  conv.wait = NLWait::None;
  hooks.closebox();
  hooks.openlink();
}

void onsettings(const std::vector<uint8_t>& bytes) {
  const int r = NLReceivedSettings(bytes.data(), static_cast<int32_t>(bytes.size()));
  // Another league is no connection failure: the menus are left without the lost message.
  if (r == NL_GIVEUP) {
    leave(0);
    return;
  }
  if (r != NL_OK) {
    lost();
    return;
  }
  hooks.teamlist();
  ack();
  conv.wait = NLWait::SeasonSchedule;
}

void onschedule(int playoff, const std::vector<uint8_t>& bytes) {
  if (NLReceivedSchedule(playoff, bytes.data(), static_cast<int32_t>(bytes.size())) != NL_OK) {
    lost();
    return;
  }
  // The header just received decides whether a second schedule follows. Only then is the season
  // schedule acknowledged; the last schedule leads straight to settingsdone.
  if (!playoff && LHPlayoffsStarted(NLState().copy)) {
    ack();
    conv.wait = NLWait::PlayoffSchedule;
    return;
  }
  settingsdone();
}

void oncheckout(const std::vector<uint8_t>& bytes) {
  const int32_t size = static_cast<int32_t>(bytes.size());
  const int challenged = NLParseChallenge(bytes.data(), size);
  if (challenged >= 0) {
    const db::LeagueHeader* h = LHLoaded();
    // The proof is given only when the challenge names both the requested slot and the slot the
    // password was typed for. With a password typed for slot 3 and a challenge for slot 5, the
    // text is wiped and the user is asked for slot 5.
    if (challenged == conv.checkoutslot && challenged == conv.typedslot && h != nullptr) {
      uint8_t challenge[NLP_CHALLENGESIZE];
      std::memcpy(challenge, bytes.data(), sizeof challenge);
      const auto proof = NLAnswerChallenge(challenge, h->seed, conv.typed);
      // One typed password answers one challenge: typedslot is -1 afterwards, so a second
      // challenge asks the user again.
      wipetyped();
      conv.challenged = true;
      queue(std::vector<uint8_t>(proof.begin(), proof.end()));
      return;  // still waiting for the answer
    }
    wipetyped();
    conv.wait = NLWait::None;
    hooks.closebox();
    hooks.askpassword(challenged);
    return;
  }
  const int answer = NLCheckOutAnswer(bytes.data(), size);
  // After a proof, '.' and '!' both say the password was right ('!': the
  // team is checked out already, by this user before reconnecting).
  const bool proved = conv.challenged && (answer == NLP_ACCEPTED || answer == NLP_REFUSED);
  // Read just above and cleared here, so a proof counts for a single check-out only.
  conv.challenged = false;
  if (proved) conv.proved = conv.checkoutslot;
  conv.wait = NLWait::None;
  hooks.closebox();
  wipetyped();
  if (answer == NLP_WRONGPASSWORD) {
    // Without a proof the waiting game is not sent now; its game state is untouched, so a later
    // settings refresh tries again.
    conv.uploadwaits = false;
    hooks.message(NL_TEXT_PASSWORDWRONG, nullptr, nullptr);
    return;
  }
  if (answer < 0) return;  // malformed: nothing stored
  hooks.teamlist();
  restartcountdown();
  if (proved && conv.uploadwaits) {
    // The proof was asked for the upload: the team is this user's own, no
    // refusal to show.
    conv.uploadwaits = false;
    NLState().refused = 0;
    TryToUploadGameCallback();
  }
}

bool isstored(const std::vector<uint8_t>& bytes) { return bytes.size() == 1 && bytes[0] == NLP_STORED; }

// Second step of the upload: the result command and the result follow only when the roster was
// confirmed. Anything else ends the upload without marking the game as sent.
void onrosterstored(const std::vector<uint8_t>& bytes) {
  if (!isstored(bytes)) {
    conv.wait = NLWait::None;
    hooks.closebox();
    return;
  }
  restartcountdown();
  queuebyte(NLP_RESULT);
  std::vector<uint8_t> result(sizeof conv.upload);
  std::memcpy(result.data(), &conv.upload, sizeof conv.upload);
  queue(std::move(result));
  conv.wait = NLWait::ResultStored;
}

void onresultstored(const std::vector<uint8_t>& bytes) {
  conv.wait = NLWait::None;
  hooks.closebox();
  if (!isstored(bytes)) return;
  // Only a confirmed result clears the played state. Cleared earlier, a lost result would never be
  // offered again; not cleared, the next settings refresh would upload the same game twice.
  NLUploaded(conv.upload);
  hooks.teamlist();
  restartcountdown();
}

// The transfer's position decides its meaning. With the full list of 8 blocks, transfers 1 to 8
// are the blocks and the ninth holds the game records, so synced ends at 9; with the short list of
// 5 the sixth holds them and synced ends at 6.
void onsync(const std::vector<uint8_t>& bytes) {
  const int32_t size = static_cast<int32_t>(bytes.size());
  if (conv.syncstep < conv.syncorder.size()) {
    const NLPBlock block = conv.syncorder[conv.syncstep++];
    if (NLReceivedSyncBlock(block, bytes.data(), size) != NL_OK) {
      lost();
      return;
    }
    ++conv.synced;
    // The rosters are answered with the local bitmap instead of an empty acknowledgement, because
    // the game records that follow are those the commissioner has and this client lacks.
    if (block == NLPBlock::Rosters)
      queue(NLLocalBitmap());
    else
      ack();
    return;
  }
  // The packed game records: acknowledged first, then stored; the
  // commissioner closes the channel once the acknowledgement arrived.
  ack();
  // The acknowledgement is only queued so far. If storing fails, lost() empties the outbox and it
  // is not sent.
  if (NLReceivedSGDs(bytes) != NL_OK) {
    lost();
    return;
  }
  ++conv.synced;
  conv.wait = NLWait::None;
  conv.leaveaftersend = true;
}

// Only conv.wait selects the handler; the transfer's user type is not looked at.
void ontransfer(const Transfer& t) {
  switch (conv.wait) {
    case NLWait::League: onleague(t.bytes); break;
    case NLWait::Settings: onsettings(t.bytes); break;
    case NLWait::SeasonSchedule: onschedule(0, t.bytes); break;
    case NLWait::PlayoffSchedule: onschedule(1, t.bytes); break;
    case NLWait::CheckOut: oncheckout(t.bytes); break;
    case NLWait::RosterStored: onrosterstored(t.bytes); break;
    case NLWait::ResultStored: onresultstored(t.bytes); break;
    case NLWait::Sync: onsync(t.bytes); break;
    case NLWait::None: break;  // nothing asked: ignored
  }
}

// ---- sending -----------------------------------------------------------------------

void pumpoutbox() {
  // Returns while a send is under way, since conv.current must keep its bytes until NLLinkPoll
  // sees that send completed.
  if (conv.sending || conv.outbox.empty()) return;
  conv.current = std::move(conv.outbox.front());
  conv.outbox.pop_front();
  conv.sending = true;
  const std::vector<uint8_t>& b = conv.current.bytes;
  const int32_t r = ZEBCommSend(conv.current.type, linkchannel, b.empty() ? nullptr : b.data(),
                                static_cast<int32_t>(b.size()), NLOnSendDone, NLOnSendFail);
  // A send that cannot even start produces no callback to wait for here, so the conversation ends
  // at once.
  if (r != COMM_OK) {
    conv.sending = false;
    lost();
  }
}

// Nothing is added while something is queued or on its way, so requests cannot pile up on a slow
// line. With the first '#' sent at tick 1000, the next is due from tick 1500.
void repeatrequest() {
  if (!conv.repeating || conv.sending || !conv.outbox.empty()) return;
  if (conv.requests > 0 && getticks() - conv.lastrequest < NL_REQUESTTICKS) return;
  conv.lastrequest = getticks();
  ++conv.requests;
  queuebyte(NLP_LEAGUE);
}

void start(NLWait wait, int32_t box) {
  conv.wait = wait;
  hooks.showbox(box);
}

}  // namespace

// A number outside 0 to COMM_CHANNELS - 1 falls back to channel 0.
void NLSetLinkChannel(int32_t channel) { linkchannel = channel >= 0 && channel < COMM_CHANNELS ? channel : 0; }

void NLSetLinkHooks(const NLLinkHooks* h) {
  const NLLinkHooks d = defaulthooks();
  hooks = h != nullptr ? *h : d;
  if (hooks.showbox == nullptr) hooks.showbox = d.showbox;
  if (hooks.closebox == nullptr) hooks.closebox = d.closebox;
  if (hooks.message == nullptr) hooks.message = d.message;
  if (hooks.teamlist == nullptr) hooks.teamlist = d.teamlist;
  if (hooks.chatline == nullptr) hooks.chatline = d.chatline;
  if (hooks.openlink == nullptr) hooks.openlink = d.openlink;
  if (hooks.askpassword == nullptr) hooks.askpassword = d.askpassword;
  if (hooks.leave == nullptr) hooks.leave = d.leave;
}

void NLStartJoin() {
  // Resets come before the callbacks are installed, so nothing recorded for the new conversation
  // is thrown away.
  NLLinkResetState();
  NLResetState();
  installcallbacks();
  conv.active = true;
  conv.fromlink = false;
  conv.repeating = true;
  start(NLWait::League, 1);
  repeatrequest();
  pumpoutbox();
}

void NLStartLink() {
  // From the join menu the conversation goes on (a send may still be on
  // its way); otherwise it starts afresh.
  if (!conv.active) {
    NLLinkResetState();
    NLResetState();
  }
  installcallbacks();
  conv.active = true;
  conv.fromlink = true;
  conv.repeating = false;
  AskForLeagueSettings();
}

void AskForLeagueSettings() {
  queuebyte(NLP_SETTINGS);
  start(NLWait::Settings, 1);
  pumpoutbox();
}

void AcceptBroadcast() { AskForLeagueSettings(); }

void BroadcastSent() {
  // Makes onleague write over the current league and then ask for the settings again.
  conv.fromlink = true;
  queuebyte(NLP_LEAGUE);
  start(NLWait::League, 1);
  pumpoutbox();
}

// The slot is added to the command byte, so the range check also keeps the byte within the
// check-out commands. The remembered slot is later compared with the challenge's.
void SendRequestForTeam(int32_t slot) {
  if (slot < 0 || slot >= NLP_SLOTS) return;
  conv.checkoutslot = slot;
  queuebyte(static_cast<uint8_t>(NLP_CHECKOUT + slot));
  start(NLWait::CheckOut, 1);
  pumpoutbox();
}

// Ignored while an answer is awaited, as conv.wait can hold one expectation only. For a protected
// team it is called twice: first it opens the dialog, then, with typedslot equal to slot, it sends
// the request.
void NLChooseTeam(int32_t slot) {
  const db::LeagueHeader* h = LHLoaded();
  if (h == nullptr || slot < 0 || slot >= LHTeams(*h) || conv.wait != NLWait::None) return;
  if (NLPHasPassword(h->team[slot]) && conv.typedslot != slot) {
    hooks.askpassword(slot);
    return;
  }
  SendRequestForTeam(slot);
}

// The wipe comes first, so a shorter password leaves no rest of a longer one, and the byte after
// the copy is zero as terminator. Null or a bad slot only wipes.
void NLSetTypedPassword(int32_t slot, const char* typed) {
  wipetyped();
  if (typed == nullptr || slot < 0 || slot >= NLP_SLOTS) return;
  size_t n = 0;
  while (n < NLP_PASSWORDCHARS && typed[n] != '\0') {
    conv.typed[n] = typed[n];
    ++n;
  }
  conv.typedslot = slot;
}

int32_t NLTypedPasswordWiped() {
  for (char c : conv.typed)
    if (c != 0) return 0;
  return 1;
}

void TryToUploadGameCallback() {
  db::TeamRecord roster{};
  NLPResult result{};
  if (NLBuildUpload(&roster, &result) == 0) return;
  const db::LeagueHeader* h = LHLoaded();
  // For protected slot 4 with proved at -1 the game is parked and the password asked for; the
  // accepted check-out sets proved to 4 and calls this method again, which then passes this test.
  if (h != nullptr && NLPHasPassword(h->team[result.slot]) && conv.proved != result.slot) {
    // A game played since the team was checked out on an earlier
    // connection: the password is proved first (the typed one, else the
    // user is asked), and the upload follows the commissioner's answer.
    // Sent without the proof it would be discarded and never answered.
    conv.uploadwaits = true;
    if (conv.typedslot == result.slot)
      SendRequestForTeam(result.slot);
    else
      hooks.askpassword(result.slot);
    return;
  }
  conv.roster = roster;
  conv.upload = result;
  queuebyte(static_cast<uint8_t>(NLP_ROSTER + result.slot));
  std::vector<uint8_t> bytes(sizeof roster);
  std::memcpy(bytes.data(), &roster, sizeof roster);
  queue(std::move(bytes));
  start(NLWait::RosterStored, 2);
  pumpoutbox();
}

void NLDisconnect() {
  const db::LeagueHeader* h = LHLoaded();
  const NLClientState& s = NLState();
  bool full = true;
  // The commissioner's copy of the user's slot chooses the list: a spareFlag of 0 means the full
  // one. Without a league, a valid slot or a received header it stays full.
  if (h != nullptr && h->userSlot < NLP_SLOTS && s.havecopy) full = s.copy.team[h->userSlot].spareFlag == 0;
  conv.syncorder = full ? std::vector<NLPBlock>{NLPBlock::CreatedRaw, NLPBlock::CreatedAI, NLPBlock::CreatedOrigins,
                                                NLPBlock::CreatedStats, NLPBlock::CreatedCareers,
                                                NLPBlock::TradedCareers, NLPBlock::Bitmap, NLPBlock::Rosters}
                        : std::vector<NLPBlock>{NLPBlock::CreatedStats, NLPBlock::CreatedCareers,
                                                NLPBlock::TradedCareers, NLPBlock::Bitmap, NLPBlock::Rosters};
  conv.syncstep = 0;
  conv.synced = 0;
  conv.broadcast = false;
  queuebyte(NLP_SYNC);
  // The user type of this empty transfer, 1 or 0, tells the commissioner which list is expected;
  // it must agree with syncorder, or blocks would be stored as the wrong kind.
  queue({}, full ? 1u : 0u);
  start(NLWait::Sync, 1);
  pumpoutbox();
}

int32_t NLLinkPoll() {
  if (!conv.active) return 0;
  Arrived got;
  {
    // The record is taken under the lock and handled after releasing it, so file writes and screen
    // hooks do not hold up the callbacks. Moving leaves the flags set, hence the explicit reset;
    // without it a failure would be seen again next frame.
    CommLock lock;
    got = std::move(arrived);
    arrived = Arrived{};
  }
  if (got.failed) {
    // Once the last block is stored the commissioner closes the line as its
    // acknowledgement arrives, which may come before the send is reported
    // done here: that is the end of the synchronisation, not a failure.
    leave(conv.leaveaftersend ? 0 : 1);
    return 0;
  }
  for (const std::string& line : got.chat) hooks.chatline(line.c_str());
  if (got.started) conv.repeating = false;
  // Handled before the transfers, and the only place where the sent bytes are released.
  if (got.senddone && conv.sending) {
    conv.sending = false;
    conv.current = Transfer{};
  }
  for (const Transfer& t : got.transfers) {
    ontransfer(t);
    // A handler may have ended the conversation; the remaining transfers belong to it and are
    // dropped.
    if (!conv.active) return 0;
  }
  if (got.download) BroadcastSent();
  if (got.broadcast) conv.broadcast = true;
  if (conv.leaveaftersend && !conv.sending && conv.outbox.empty()) {
    leave(0);
    return 0;
  }
  repeatrequest();
  if (conv.broadcast && conv.wait == NLWait::None && !conv.sending && conv.outbox.empty()) {
    // Counts idle frames only. Set to 5 by the last answer, it reaches 0 on the fifth idle frame
    // and the settings are asked again.
    if (--conv.countdown <= 0) {
      conv.broadcast = false;
      AcceptBroadcast();
    }
  }
  pumpoutbox();
  return 0;
}

// ---- callbacks -------------------------------------------------------------------------

int32_t NLOnRecv(uint32_t usertype, uint8_t* buffer, int32_t size, int32_t channel) {
  Transfer t{usertype, {}};
  if (buffer != nullptr && size > 0) t.bytes.assign(buffer, buffer + size);
  // Freed before the channel is tested, so a transfer for another channel is dropped without
  // keeping its buffer.
  ZEBCommFreeBuffer(buffer);
  if (channel != linkchannel) return 1;
  CommLock lock;
  arrived.transfers.push_back(std::move(t));
  return 1;
}

int32_t NLOnRecvStart(uint32_t, uint8_t*, int32_t, int32_t channel) {
  if (channel == linkchannel) {
    CommLock lock;
    arrived.started = true;
  }
  return 1;
}

void NLOnFail(uint32_t, int32_t channel) {
  if (channel != linkchannel) return;
  CommLock lock;
  arrived.failed = true;
}

void NLOnSendDone(uint32_t, const uint8_t*, int32_t, int32_t channel) {
  if (channel != linkchannel) return;
  CommLock lock;
  arrived.senddone = true;
}

void NLOnSendFail(uint32_t usertype, int32_t channel) { NLOnFail(usertype, channel); }

void NLUrgent(uint32_t usertype, const uint8_t* payload, int32_t length, int32_t channel) {
  if (channel != linkchannel) return;
  CommLock lock;
  if (usertype == NLP_URGENT_CHAT) {
    // The exact length also guarantees that the length minus 2 below is positive.
    if (payload == nullptr || length != COMM_URGENTMAX) return;
    // Bytes 0-1 are the layout's kind and sender; the text follows and is
    // cut at the packet's end.
    const char* text = reinterpret_cast<const char*>(payload + 2);
    arrived.chat.emplace_back(text, strnlen(text, static_cast<size_t>(length - 2)));
  } else if (usertype == NLP_URGENT_CHANGED) {
    if (payload != nullptr && length == 1 && payload[0] == NLP_CHANGED) arrived.broadcast = true;
  } else if (usertype == NLP_URGENT_DOWNLOAD) {
    if (length == 0) arrived.download = true;
  }
}

int32_t NLConnectionLost(NetConnection*) {
  CommLock lock;
  arrived.failed = true;
  return 1;
}

NLLinkInfo NLLinkState() {
  NLLinkInfo info{};
  info.wait = conv.wait;
  info.active = conv.active ? 1 : 0;
  info.fromlink = conv.fromlink ? 1 : 0;
  info.broadcast = conv.broadcast ? 1 : 0;
  info.countdown = conv.countdown;
  info.requests = conv.requests;
  // Counts the transfer on its way as well: two waiting and one being sent give 3.
  info.queued = static_cast<int32_t>(conv.outbox.size()) + (conv.sending ? 1 : 0);
  info.synced = conv.synced;
  CommLock lock;
  info.arrived = static_cast<int32_t>(arrived.transfers.size());
  return info;
}

void NLLinkResetState() {
  // The hooks and the link channel are not part of conv and survive the reset.
  SecureWipe(conv.typed, sizeof conv.typed);
  conv = Link{};
  CommLock lock;
  arrived = Arrived{};
}
