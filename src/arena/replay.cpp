// The replay recorder and player.
//
// Recording keeps, in one ring allocated per match, the input of every live
// game tick and, every 15 seconds of play, a keyframe: a copy of every
// registered block. Playback restores the keyframe before the wanted moment
// and runs the match's own tick again with the recorded inputs; the
// simulation is deterministic (its random generator is in the match state),
// so the play comes out the same. While the playback flag is set the other
// parts leave out their side effects.
//
// Ring positions are offsets from the ring start. Events never straddle the
// end of the ring: one that does not fit before the limit (8 bytes before
// the end) goes to the start behind a wrap byte. The writer drops the
// oldest keyframe as soon as it writes over its first byte. Nothing is
// allocated while recording; the live copy taken for a playback session is
// allocated when the session starts.
#include "arena/replay.h"
#include "arena/replay_internal.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "ai/anim.h"
#include "arena/arena.h"
#include "arena/arena_testseam.h"
#include "cmn/bytes.h"
#include "cmn/monomem.h"
#include "cmn/timer.h"
#include "match/calltrace.h"
#include "match/gameflow.h"
#include "match/gameloop.h"
#include "match/matchparts.h"
#include "match/objects.h"
#include "match/playgame.h"
#include "match/setup.h"
#include "match/tickinput.h"
#include "shell/gameinfo.h"
#include "sound/audiolayer.h"
#include "sound/pbpstream.h"

namespace rp {

// Records a match into a ring and runs stretches of it again. A match calls RPInit, registers
// blocks and hooks, then calls RPAllocRing, which closes registration because the keyframe length
// is fixed from there on. While recording, RPRecordTick sends the event through RPWriteEvent to
// RPRingWrite and adds a keyframe when one is due. In playback RPUpdateTarget sets how far to go
// and RPFeedTick hands out recorded inputs until the clock gets there, while RPSeek restores a
// keyframe and runs the ticks itself. The live state waits in `livecopy` until RPLeavePlayback
// puts it back.
std::array<RegisteredBlock, kRPMaxBlocks> blocks{};
int32_t blockcount = 0;
int32_t keyframetotal = 0;
int32_t savedtotal = 0;
std::array<RPRestoreHook, kRPMaxHooks> hooks{};
int32_t hookcount = 0;
std::array<KeyframeHook, kRPMaxHooks> keyframehooks{};
int32_t keyframehookcount = 0;
std::array<RPCaptureHook, kRPMaxHooks> capturehooks{};
int32_t capturehookcount = 0;
std::vector<uint8_t> ring;
int32_t writepos = 0;
int32_t limit = 0;
std::array<RPKeySlot, kRPKeyframeSlots> slots{};
// Index of the oldest keyframe in `slots`; the `count` live ones follow from it in time order,
// round the end of the table.
int32_t oldest = 0;
int32_t count = 0;
bool recording = false;
// The time the next event's delta is counted from; in playback it also marks the end of what can
// be read.
int32_t lasteventtime = 0;
int32_t nextkeyframetime = 0;
bool ringrestarted = true;
bool fileplayback = false;

// The image is the blocks end to end in registration order, with no header or sizes, so it can be
// read back only under the same registration. The capture hooks go first, as they refresh blocks
// that are packed from state kept elsewhere.
void copyout(uint8_t* out) {
  for (int32_t i = 0; i < capturehookcount; ++i) capturehooks[i]();
  for (int32_t i = 0; i < blockcount; ++i) {
    std::memcpy(out, blocks[i].data, static_cast<size_t>(blocks[i].keyframesize));
    out += blocks[i].keyframesize;
  }
}
void copyin(const uint8_t* in) {
  for (int32_t i = 0; i < blockcount; ++i) {
    std::memcpy(blocks[i].data, in, static_cast<size_t>(blocks[i].keyframesize));
    in += blocks[i].keyframesize;
  }
}

bool runhooks() {
  bool good = true;
  // The hook is called before `good` is looked at, so a refusal by one does not keep the later
  // ones from running.
  for (int32_t i = 0; i < hookcount; ++i) good = hooks[i]() != 0 && good;
  return good;
}

void capturekeyframe() {
  for (int32_t i = 0; i < keyframehookcount; ++i) keyframehooks[i].capture();
}

void passkeyframe(const uint8_t* image) {
  for (int32_t i = 0; i < keyframehookcount; ++i) keyframehooks[i].pass(image + keyframehooks[i].offset);
}

// All or nothing: the present state is copied aside, and when a hook refuses the image the old
// bytes return. The hooks then run a second time, so that what they derive from the blocks fits
// the old state again.
bool restoreblocks(const uint8_t* image) {
  std::vector<uint8_t> before(static_cast<size_t>(keyframetotal));
  copyout(before.data());
  copyin(image);
  if (runhooks()) return true;
  copyin(before.data());
  runhooks();
  return false;
}

}  // namespace rp

using namespace rp;

namespace {

// Open from RPInit to RPAllocRing. A block added later would change the image length after the
// ring was checked against it.
bool registrationopen = false;
// A keyframe that does not fit the ring or a 16-bit length: no recording.
bool keyframetoolarge = false;

// Recorder.
std::array<uint8_t, kRPEventBytes> recordbuffer{};  // the event the loop builds
int32_t recordedevents = 0;
std::array<uint8_t, kRPEventBytes> lastrecorded{};
int32_t lastrecordedlength = 0;

// Player.
bool playback = false;
int32_t speed = kRPPaused;
// Units are 10000 to the second. `playtime` is where playback stands, `target` how far the next
// feeding may go, and `readtime` the time of the last event read.
int32_t playtime = 0;
int32_t target = 0;
int32_t readpos = 0;
int32_t readtime = 0;
// The oldest keyframe's time on entering playback and the span from it to the last event; the
// seeks to start and end use them.
int32_t starttime = 0;
int32_t length = 0;
int32_t entrytick = 0;
int32_t lasttargettick = 0;
int32_t carried = 0;
int32_t savedclock = 0;
bool savedrecording = false;
// The audio was paused already when playback began (the pause menu's
// pause): leaving playback must not resume it.
bool savedaudiopaused = false;
bool savedcommentary = false;  // the commentary was enabled on entering playback
// The announcement hold holds the referee (and so the match) while a call
// is announced; it lives outside the stored blocks and the re-run ticks count
// it down or set it again, so the live value is kept aside for the return.
int32_t savedannouncehold = -1;
bool seeking = false;
int32_t laststretchend = 0;
std::vector<uint8_t> livecopy;                    // RP_GAME
std::array<uint8_t, kRPEventBytes> scratch{};     // RP_EVENT
// Tests: who watches the ticks, and whether the last feed handed one out.
RPTickObserver tickobserver = nullptr;
bool fedlast = false;

void note(std::string text) { arenacalls().push_back(std::move(text)); }

int32_t clocknow() { return ANGetClock(); }
int32_t nowtick() { return timerticks.load(std::memory_order_acquire); }

uint32_t header(int32_t at) { return getmle(ring.data() + at, 4); }
// A header word has the type in bits 0-3, the time since the previous event in bits 4-15 and the
// length in bytes in the upper half: 0x000C0532 is type 2, 83 units later, 12 bytes long.
constexpr uint32_t eventtype(uint32_t h) { return h & 15; }
constexpr int32_t eventdelta(uint32_t h) { return static_cast<int32_t>((h >> 4) & 0xFFF); }
constexpr int32_t eventlength(uint32_t h) { return static_cast<int32_t>(h >> 16); }
int32_t keyframelength() { return 4 + keyframetotal; }

// A tick-input event of the live ring or of a checked file: length 8 + 2n
// with n the active count of word 0, at most 12.
bool goodtickevent(const uint8_t* e, int32_t len) {
  // With the most words, 12, an event is 8 + 24 = 32 bytes long; a count that disagrees with the
  // length is refused.
  const int32_t n = static_cast<int32_t>(getmle(e + 4, 2) & kTickCountMask);
  return n <= 12 && len == 8 + 2 * n;
}

}  // namespace

// ---------------------------------------------------------------- registry

void RPResetState() {
  blockcount = 0;
  keyframetotal = savedtotal = 0;
  hookcount = 0;
  keyframehookcount = 0;
  capturehookcount = 0;
  registrationopen = false;
  ring.clear();
  ring.shrink_to_fit();
  writepos = limit = 0;
  slots.fill(RPKeySlot{0, 0});
  oldest = count = 0;
  keyframetoolarge = false;
  recording = false;
  lasteventtime = nextkeyframetime = 0;
  ringrestarted = true;
  recordbuffer.fill(0);
  recordedevents = 0;
  lastrecorded.fill(0);
  lastrecordedlength = 0;
  playback = false;
  speed = kRPPaused;
  playtime = target = readpos = readtime = starttime = length = 0;
  entrytick = lasttargettick = carried = savedclock = 0;
  savedannouncehold = -1;
  savedrecording = savedaudiopaused = savedcommentary = seeking = false;
  laststretchend = 0;
  fileplayback = false;
  livecopy.clear();
  scratch.fill(0);
  fedlast = false;  // the tests' observer stays until they take it off
  RPMResetState();
}

bool RPInPlayback() { return playback; }
void RPForcePlayback(bool on) { playback = on; }

void RPInit() {
  note("RPInit");
  blockcount = 0;
  keyframetotal = savedtotal = 0;
  hookcount = 0;
  keyframehookcount = 0;
  capturehookcount = 0;
  recordedevents = 0;
  lastrecordedlength = 0;
  scratch.fill(0);
  RPResetRing();
  registrationopen = true;
}

// Keeps the address and copies nothing, so the block must stay in place for as long as it is
// registered. The order of registration is the layout of every image. A refused block returns 0
// and leaves the totals alone.
int32_t RPRegisterState(void* block, int32_t keyframesize, int32_t savedsize) {
  if (!registrationopen || !block || keyframesize <= 0 || keyframesize != savedsize ||
      blockcount >= kRPMaxBlocks)
    return 0;
  blocks[blockcount++] = RegisteredBlock{static_cast<uint8_t*>(block), keyframesize, savedsize};
  keyframetotal += keyframesize;
  savedtotal += savedsize;
  return 1;
}

int32_t RPRegisterCaptureHook(RPCaptureHook capture) {
  if (!registrationopen || !capture || capturehookcount >= kRPMaxHooks) return 0;
  capturehooks[capturehookcount++] = capture;
  return 1;
}

void RPRegisterRestoreHook(RPRestoreHook hook) {
  if (!registrationopen || !hook || hookcount >= kRPMaxHooks) return;
  hooks[hookcount++] = hook;
}

// Finds the block's offset in the image by adding up the sizes before it: behind blocks of 100 and
// 40 bytes it is 140. The block has to be registered first and given by its start address;
// otherwise the hook is dropped without a message.
void RPRegisterKeyframeHook(const void* block, RPCaptureHook capture, RPPassHook pass) {
  if (!registrationopen || !block || !capture || !pass || keyframehookcount >= kRPMaxHooks) return;
  int32_t offset = 0;
  for (int32_t i = 0; i < blockcount; ++i) {
    if (blocks[i].data == block) {
      keyframehooks[keyframehookcount++] = KeyframeHook{offset, capture, pass};
      return;
    }
    offset += blocks[i].keyframesize;
  }
}

void RPRegisterGameState() {
  note("RPRegisterGameState");
  for (GameObject& o : gameobjects) RPRegisterState(&o, kObjectStoredBytes, kObjectStoredBytes);
  RPRegisterState(objsteering, kSteeringBlockBytes, kSteeringBlockBytes);
  for (TeamInGame& t : teamingame) RPRegisterState(&t, kTeamStoredBytes, kTeamStoredBytes);
  RPRegisterState(animchaincells, sizeof animchaincells, sizeof animchaincells);
  for (MotionRecord& m : objmotion) RPRegisterState(&m, kMotionRecordBytes, kMotionRecordBytes);
  RPRegisterState(&matchstate, kMatchStateBytes, kMatchStateBytes);
  RPRegisterState(&rulesoptions, sizeof rulesoptions, sizeof rulesoptions);
  // The line-up areas of both team blocks (game block offsets 172, 1464).
  if (pggame) {
    for (db::TeamBlock& side : pggame->game.side) RPRegisterState(side.lines, db::kLineEntries, db::kLineEntries);
  }
  RPRegisterRestoreHook(RPGameStateRestored);
}

// Returning 0 makes restoreblocks put the old bytes back, which is enough because the models are
// touched only after the last check.
int32_t RPGameStateRestored() {
  // Checks first: nothing is changed when a value is out of range.
  for (AnimChainCell cell : animchaincells)
    if (cell != 0 && ANState(cell) == nullptr) return 0;
  for (const GameObject& o : gameobjects) {
    if (o.objindex > 7) return 0;
    const int code = o.objcodes[o.objindex];
    if (code < 0 || code >= 80) return 0;
    if (o.controller < -1 || o.controller > 11) return 0;
    if (o.rosterslot >= 20 && o.rosterslot != 255) return 0;
  }
  if (gameobjects[kPuck].carrier < -1 || gameobjects[kPuck].carrier > 12) return 0;
  for (int16_t object : matchstate.ctrlobject)
    if (object < -1 || object >= kNumObjects) return 0;
  if (pggame)
    for (const db::TeamBlock& side : pggame->game.side)
      for (uint8_t entry : side.lines)
        if (entry != db::kLineEmpty && entry >= db::kDressed) return 0;

  for (int n = 0; n < kNumAnimated; ++n)
    if (playermodels[n]) ANApplyToModel(&animchaincells[n], playermodels[n]);
  for (int n = 0; n < 12; ++n) {
    GameObject& o = gameobjects[n];
    if (!playermodels[n]) continue;
    if (pggame && o.rosterslot < 20) {
      const db::DressedPlayer& entry = pggame->game.side[GOSide(o)].player[o.rosterslot];
      const auto* bytes = reinterpret_cast<const uint8_t*>(&entry);
      LUApplyModel(&o, bytes, static_cast<int>(getmle(bytes + 48, 4) & 31));
    }
    PMSetMarkerColour(playermodels[n], o.controller, gameobjects[kPuck].carrier == n ? 1 : 0);
  }
  return 1;
}

void RPAllocRing(int32_t size) {
  registrationopen = false;
  note("RPAllocRing " + std::to_string(size));
  ring.assign(size > 16 ? static_cast<size_t>(size) : 0, 0);
  limit = ring.empty() ? 0 : size - 8;
  // The length has 16 bits in the header, and RPRingWrite refuses an event that is not shorter
  // than `limit`. Recording then stays off, while the blocks can still be snapshot and restored.
  keyframetoolarge = keyframelength() > 65535 || keyframelength() >= limit;
  if (!ring.empty() && keyframetoolarge)
    monoprint("RPAllocRing: a keyframe of %d bytes does not fit the ring: no recording\n",
              static_cast<int>(keyframelength()));
  RPResetRing();
}

void RPResetRing() {
  count = 0;
  oldest = 0;
  nextkeyframetime = 0;
  ringrestarted = true;
  writepos = 0;
  playback = false;
  recording = false;
  livecopy.clear();
  livecopy.shrink_to_fit();
}

void RPFree() {
  note("RPFree");
  ring.clear();
  ring.shrink_to_fit();
  livecopy.clear();
  livecopy.shrink_to_fit();
  writepos = limit = 0;
  count = oldest = 0;
  recording = false;
  playback = false;
  fileplayback = false;
  blockcount = 0;
  keyframetotal = savedtotal = 0;
  hookcount = 0;
  keyframehookcount = 0;
  capturehookcount = 0;
  registrationopen = false;
}

bool RPHasReplay() { return !ring.empty() && count > 0; }

// ---------------------------------------------------------------- the ring

void RPRingWrite(int32_t len, const uint8_t* data, int32_t headeronly) {
  if (ring.empty() || len < 1 || len >= limit) return;
  bool danger;
  // With limit 1000 and writepos 990, 12 bytes do not fit: the wrap byte goes to 990 and the event
  // to 0. Equality wraps too, which keeps writepos below the limit, so there is a byte left for
  // the next wrap mark.
  if (limit - writepos <= len) {
    ring[static_cast<size_t>(writepos)] = 0x01;
    writepos = 0;
    danger = true;
  } else {
    danger = count > 0 && writepos < slots[oldest].position;
  }
  // For a keyframe only the header is copied; the room behind it is reserved and RPWriteKeyframe
  // fills it in place.
  std::memcpy(ring.data() + writepos, data, static_cast<size_t>(headeronly ? 4 : len));
  writepos += len;
  // Reaching the position exactly counts as well: the next write would find writepos no longer
  // below it and miss the overlap.
  if (danger && count > 0 && writepos >= slots[oldest].position) {
    --count;
    oldest = (oldest + 1) % kRPKeyframeSlots;
  }
}

void RPWriteEvent(uint8_t* event) {
  const int32_t now = clocknow();
  int32_t from = lasteventtime;
  uint8_t filler[4];
  putmle(filler, kRPFillerWord, 4);
  // The delta has 12 bits, so a longer pause is bridged by filler events of 4095 units: a gap of
  // 10000 takes two and leaves 1810 for the event itself.
  while (now - from > 4095) {
    RPRingWrite(4, filler, 0);
    from += 4095;
  }
  const uint32_t h = getmle(event, 4);
  const int32_t delta = std::max(now - from, 0);
  putmle(event, (h & 0xFFFF000Fu) | (static_cast<uint32_t>(delta) << 4), 4);
  lasteventtime = now;
  RPRingWrite(eventlength(h), event, eventtype(h) == kRPKeyframe ? 1 : 0);
}

void RPWriteKeyframe() {
  if (ring.empty() || keyframetoolarge) return;
  // Stays right even if the write below drops the oldest keyframe, since `oldest` then goes up by
  // one as `count` goes down.
  const int32_t slot = (oldest + count) % kRPKeyframeSlots;
  uint8_t head[4];
  putmle(head, kRPKeyframe | (static_cast<uint32_t>(keyframelength()) << 16), 4);
  RPWriteEvent(head);
  // Taken after the write, because the event may have wrapped to the start of the ring.
  const int32_t at = writepos - keyframelength();
  // The hooks come before the copy so that what they store in the blocks is part of the image.
  capturekeyframe();
  copyout(ring.data() + at + 4);
  // The slot of the oldest may only be reused once the table is full.
  if (count != 0 && slot == oldest) oldest = (oldest + 1) % kRPKeyframeSlots;
  else ++count;
  slots[slot] = RPKeySlot{at, clocknow()};
  nextkeyframetime = clocknow() + kRPKeyframeStep;
  if (tickobserver) tickobserver(clocknow(), false);
}

// ---------------------------------------------------------------- recording

bool RPIsRecording() { return recording; }
uint8_t* RPRecordBuffer() { return recordbuffer.data(); }

void RPRecordTick() {
  const uint32_t h = getmle(recordbuffer.data(), 4);
  const int32_t len = eventlength(h);
  CallTrace("RPRecordTick", static_cast<int>(eventtype(h)));
  // The loop may not write these two types: one stands for a whole image and the other would be
  // read as a jump to the ring's start.
  if (len < 4 || len > kRPEventBytes || eventtype(h) == kRPKeyframe || eventtype(h) == kRPWrap) {
    monoprint("RPRecordTick: event of type %u and %d bytes refused\n", eventtype(h), static_cast<int>(len));
    return;
  }
  ++recordedevents;
  lastrecordedlength = len;
  std::memcpy(lastrecorded.data(), recordbuffer.data(), static_cast<size_t>(len));
  if (!recording) return;
  RPWriteEvent(recordbuffer.data());
  if (tickobserver && eventtype(h) == kRPTickInput) tickobserver(clocknow(), false);
  // Comes after the event, so that reading on from the keyframe begins with the tick that follows.
  if (clocknow() >= nextkeyframetime) RPWriteKeyframe();
}

void RPStartRecording() {
  CallTrace("RPStartRecording");
  if (playback || ring.empty()) return;
  if (keyframetoolarge) return;
  RPSetPlayback(0);
  recording = true;
  // Without this the first delta on a new ring would reach back to an old event. In a ring that
  // goes on, the pause is kept and bridged by fillers.
  if (ringrestarted) {
    lasteventtime = clocknow();
    ringrestarted = false;
  }
  // A stretch begins with a keyframe, since that is where RPSkipToKeyframe lands after the stretch
  // before it.
  RPWriteKeyframe();
  GLResetClock();
}

void RPStopRecording() {
  CallTrace("RPStopRecording");
  if (!recording || playback || ring.empty()) return;
  recording = false;
  GLResetClock();
}

// ---------------------------------------------------------------- playback

void RPSetPlayback(int32_t on) {
  if (ring.empty()) return;
  if (on) {
    playback = true;
    if (count == 0) {
      playback = false;
      return;
    }
    if (!fileplayback) {
      livecopy.resize(static_cast<size_t>(keyframetotal));
      copyout(livecopy.data());
    }
    recording = false;
    // Puts reading at its end: RPReadInput gives -1 until RPRestoreAt has set a position.
    readtime = lasteventtime;
    laststretchend = 0;
    return;
  }
  // Cleared before the restore hooks run, so that they see the live game and not a playback.
  playback = false;
  if (!livecopy.empty()) {
    copyin(livecopy.data());
    runhooks();
    livecopy.clear();
    livecopy.shrink_to_fit();
    GLResetClock();
  }
}

// Copies the next event out and returns its time, or -1 at the end of the recording or on a
// damaged event. Wrap bytes and keyframes are stepped over, the latter with their delta added to
// `readtime`.
int32_t RPReadInput(uint8_t* event) {
  if (!playback || ring.empty() || readtime >= lasteventtime) return -1;
  // Every step moves on by at least one byte or wraps once; a walk longer
  // than the ring is a damaged ring.
  for (size_t steps = 0; steps <= ring.size(); ++steps) {
    if (readpos == writepos || readpos < 0 || readpos >= limit) return -1;
    if (ring[static_cast<size_t>(readpos)] == kRPWrap) {
      if (readpos == 0) return -1;
      readpos = 0;
      continue;
    }
    const uint32_t h = header(readpos);
    const int32_t len = eventlength(h);
    if (len < 4 || readpos + len > limit) return -1;
    readtime += eventdelta(h);
    const uint32_t type = eventtype(h);
    if (type == kRPKeyframe) {
      if (len == keyframelength()) passkeyframe(ring.data() + readpos + 4);
      readpos += len;
      continue;
    }
    if (type > kRPEndOfStretch || len > kRPEventBytes) return -1;
    std::memcpy(event, ring.data() + readpos, static_cast<size_t>(len));
    readpos += len;
    return readtime;
  }
  return -1;
}

namespace {

// Playback ran the tick a keyframe followed: the keyframe hooks take their
// values from it before anything looks at the tick's state.
void passnextkeyframe() {
  if (keyframehookcount == 0 || ring.empty()) return;
  int32_t p = readpos;
  if (p < 0 || p >= limit || p == writepos) return;
  if (ring[static_cast<size_t>(p)] == kRPWrap) {
    if (p == 0) return;
    p = 0;
    if (p == writepos) return;
  }
  const uint32_t h = header(p);
  if (eventtype(h) != kRPKeyframe || eventlength(h) != keyframelength() || p + eventlength(h) > limit) return;
  passkeyframe(ring.data() + p + 4);
}

}  // namespace

// Strictly earlier, unlike RPRestoreAt: with keyframes at 100, 200 and 300, t 200 gives 100 here
// and 200 there. A time before the oldest still gives the oldest.
int32_t RPKeyframeBefore(int32_t t) {
  if (count == 0) return -1;
  int32_t found = slots[oldest].time;
  for (int32_t i = 1; i < count; ++i) {
    const int32_t k = slots[(oldest + i) % kRPKeyframeSlots].time;
    if (k >= t) break;
    found = k;
  }
  return found;
}

int32_t RPRestoreAt(int32_t t) {
  if (!playback || count == 0) return 0;
  int32_t s = oldest;
  for (int32_t steps = 0; steps < count - 1; ++steps) {
    const int32_t next = (s + 1) % kRPKeyframeSlots;
    if (slots[next].time > t) break;
    s = next;
  }
  int32_t at = slots[s].position;
  if (ring[static_cast<size_t>(at)] == kRPWrap) at = 0;
  readpos = at + keyframelength();
  restoreblocks(ring.data() + at + 4);
  readtime = slots[s].time;
  return 1;
}

int32_t RPSkipToKeyframe() {
  for (size_t steps = 0; steps <= ring.size(); ++steps) {
    if (readtime >= lasteventtime || readpos == writepos || readpos < 0 || readpos >= limit) return -1;
    if (ring[static_cast<size_t>(readpos)] == kRPWrap) {
      if (readpos == 0) return -1;
      readpos = 0;
      continue;
    }
    const uint32_t h = header(readpos);
    const int32_t len = eventlength(h);
    if (len < 4 || readpos + len > limit) return -1;
    // The keyframe's own time counts too: its slot holds the clock at which
    // it was written.
    readtime += eventdelta(h);
    if (eventtype(h) == kRPKeyframe) {
      // The sum of the deltas is the slot's time, so this picks the keyframe just reached and
      // moves `readpos` behind it.
      RPRestoreAt(readtime);
      return readtime;
    }
    readpos += len;
  }
  return -1;
}

namespace {

// Unpacks a tick-input event into the tick's input record.
void unpack(const uint8_t* e, TickInput* record) {
  *record = TickInput{};
  record->word0 = static_cast<uint16_t>(getmle(e + 4, 2));
  record->word1 = static_cast<uint16_t>(getmle(e + 6, 2));
  // Bounded by the length as well as the count, so a short event is not read past its end;
  // controllers it does not name keep the default.
  const int32_t n = std::min<int32_t>(record->word0 & kTickCountMask, (eventlength(getmle(e, 4)) - 8) / 2);
  for (int32_t i = 0; i < n; ++i) {
    const auto word = static_cast<uint16_t>(getmle(e + 8 + 2 * i, 2));
    // The slot is in bits 10-12 and the side in bit 13: 0x2800 is slot 2 of side 1, entry 8. Slots
    // 6 and 7 would fall into the other side's entries or beyond the twelve.
    const int slot = ((word >> 10) & 7);
    if (slot > 5) continue;
    record->ctrl[((word >> 13) & 1 ? 6 : 0) + slot] = word;
  }
}

void drawframe() {
  PAPlaceModels(0);
  for (int n = 0; n < 12; ++n)
    if (playermodels[n])
      PMSetMarkerColour(playermodels[n], gameobjects[n].controller, gameobjects[kPuck].carrier == n ? 1 : 0);
  matchparts.LUSetPeriodProgress(1);
  SCNDrawFrame(entrytick);
  servicesystemtasks(0);
  SCNPresentFrame();
}

void afterrestore() {
  ANSetClock(playtime);
  AnimVec3 p{};
  int16_t heading = 0;
  PADisplayPosition(&gameobjects[kPuck], &p, &heading, 0.0f);
  RMSetPuckPos(p.x, p.y, p.z, 0.0f, 20.0f, 0.0f);
  ARENAFlareOn();
  drawframe();
}

void posemodels() {
  for (int n = 0; n < kNumAnimated; ++n)
    if (playermodels[n]) ANApplyToModel(&animchaincells[n], playermodels[n]);
}

}  // namespace

int RPFeedTick(TickInput* record) {
  // The tick handed out by the last call has run by now, which is the moment a keyframe behind it
  // describes.
  if (fedlast && playback) passnextkeyframe();
  if (fedlast && tickobserver) tickobserver(clocknow(), true);
  fedlast = false;
  if (!playback) return 0;
  for (;;) {
    // One call hands out at most one tick, and the clock moves on when that tick is run. A result
    // of 0 says that the target is reached or nothing more can be read.
    if (clocknow() >= target) {
      playtime = target;
      return 0;
    }
    if (RPReadInput(scratch.data()) < 0) {
      speed = kRPPaused;
      return 0;
    }
    const uint32_t h = getmle(scratch.data(), 4);
    if (eventtype(h) == kRPTickInput && goodtickevent(scratch.data(), eventlength(h))) {
      unpack(scratch.data(), record);
      playtime = clocknow();
      fedlast = true;
      return 1;
    }
    // Recording stopped here for a while. Playback jumps to the keyframe that opens the next
    // stretch and lifts the target to it, so the gap is not waited out.
    if (eventtype(h) == kRPEndOfStretch) {
      const int32_t t = RPSkipToKeyframe();
      if (t < 0) {
        speed = kRPPaused;
        return 0;
      }
      playtime = t;
      if (target < t) target = t;
      afterrestore();
      if (tickobserver) tickobserver(playtime, true);
      servicesystemtasks(0);
    }
  }
}

int32_t RPUpdateTarget() {
  const int32_t now = nowtick();
  const int32_t e = std::max(tickdiff(now, lasttargettick), 0);
  lasttargettick = now;
  switch (speed) {
    case kRPStep:
      target = playtime + kAnimUnitsPerTick;
      speed = kRPPaused;
      break;
    case kRPHalf:
      // Elapsed timer ticks are 120 to the second: 12 of them make 500 units at half, 1000 at
      // normal and 2000 at double speed. The 64-bit product keeps a long wait from overflowing.
      target = playtime + static_cast<int32_t>(static_cast<int64_t>(e) * 10000 / 240);
      break;
    case kRPNormal: {
      // Normal speed moves in whole groups of four: 6 elapsed with 1 carried gives k 4, leaves 3
      // carried, and adds 333 units.
      const int32_t k = (e + carried) & ~3;
      carried = e + carried - k;
      target = playtime + static_cast<int32_t>(static_cast<int64_t>(k) * 10000 / 120);
      break;
    }
    case kRPDouble:
      target = playtime + static_cast<int32_t>(static_cast<int64_t>(e) * 10000 / 60);
      break;
    default:
      target = clocknow();
      break;
  }
  return target;
}

// Goes to the last keyframe not after t and runs the recorded ticks from there, ending paused on
// the first tick at or past t, or where the recording ends. When t falls in a gap between
// stretches, it ends on the keyframe behind the gap.
int32_t RPSeek(int32_t t) {
  if (!playback) return playtime;
  seeking = true;
  speed = kRPHalf;
  RPRestoreAt(t);
  playtime = readtime;
  ANSetClock(playtime);
  while (t > playtime) {
    if (RPReadInput(scratch.data()) < 0) {
      speed = kRPPaused;
      break;
    }
    const uint32_t h = getmle(scratch.data(), 4);
    if (eventtype(h) == kRPTickInput && goodtickevent(scratch.data(), eventlength(h))) {
      unpack(scratch.data(), &glinput);
      GLTick();
      playtime = clocknow();
      passnextkeyframe();
      if (tickobserver) tickobserver(playtime, true);
    } else if (eventtype(h) == kRPEndOfStretch) {
      laststretchend = clocknow();
      const int32_t k = RPSkipToKeyframe();
      if (k < 0) {
        speed = kRPPaused;
        break;
      }
      playtime = k;
      ANSetClock(k);
      if (tickobserver) tickobserver(playtime, true);
    }
  }
  posemodels();
  afterrestore();
  speed = kRPPaused;
  seeking = false;
  return playtime;
}

void RPToStart() { RPSeek(starttime); }
void RPToEnd() { RPSeek(starttime + length); }
void RPBeforeEnd(int32_t seconds) { RPSeek(starttime + length - seconds * 10000); }

namespace {
void stepback(int32_t units) {
  const int32_t before = playtime;
  RPSeek(playtime - units);
  // A step into a gap ends on the keyframe it came from. With stretches 0-30000 and from 80000 on,
  // stepping 10000 back from 80000 seeks 70000 and lands on 80000 again; the second seek goes to
  // 30000. At the oldest keyframe there is nothing earlier, so no second seek follows.
  if (playtime == before && count > 0 && playtime != slots[oldest].time) RPSeek(laststretchend);
}
}  // namespace

void RPBackSecond() { stepback(10000); }
void RPBackTick() { stepback(kAnimUnitsPerTick); }

void RPTogglePause() { speed = speed == kRPPaused ? kRPStep : kRPPaused; }
void RPPlay() {
  speed = kRPNormal;
  GLResetClock();
}
void RPSlow() { speed = kRPHalf; }
void RPFast() { speed = kRPDouble; }
bool RPNearEnd() { return playback && clocknow() >= starttime + length - 10000; }
bool RPIsNormalSpeed() { return speed == kRPNormal; }
int32_t RPSpeed() { return speed; }
int32_t RPPlaybackTime() { return playtime; }
bool RPSeeking() { return seeking; }

void RPEnterPlayback() {
  note("RPEnterPlayback");
  lasttargettick = nowtick();
  carried = 0;
  entrytick = lasttargettick;
  savedrecording = recording;
  recording = false;
  savedannouncehold = evannouncehold;
  GFSaveState();
  RPSetPlayback(1);
  if (!playback) {
    GFRestoreState();
    recording = savedrecording;
    return;
  }
  // Effects, crowd and speech stay quiet while the recorded ticks re-run.
  savedaudiopaused = AUDBlockCount() != 0;
  AUDPause();
  // The recorded ticks re-run the match's reports: the commentary must not
  // call them again.
  savedcommentary = PBPIsEnabled();
  PBPDisable();
  RMSetViewMode(2);
  RMSetViewMode(3);
  savedclock = clocknow();
  // Time 0 picks the oldest keyframe, so `playtime` becomes the start of what is recorded.
  RPSeek(0);
  length = lasteventtime - playtime;
  starttime = playtime;
  target = playtime;
  // The seek took real time; without a new base the first RPUpdateTarget would play it as elapsed.
  lasttargettick = nowtick();
  carried = 0;
}

void RPLeavePlayback() {
  note("RPLeavePlayback");
  if (!playback) return;
  ANSetClock(savedclock);
  GFRestoreState();
  evannouncehold = savedannouncehold;
  CTLResync();
  RPSetPlayback(0);
  recording = savedrecording;
  if (!savedaudiopaused) AUDResume();
  if (savedcommentary) PBPEnable();
  speed = kRPPaused;
  // Reads the play flags after the live blocks are back, so the view fits the live match.
  RMSetViewMode((matchstate.playflags & kPlayStopped) ? 1 : 0);
}

// ---------------------------------------------------------------- test seam

int32_t RPRecordedEvents() { return recordedevents; }
std::vector<uint8_t> RPLastEvent() {
  return std::vector<uint8_t>(lastrecorded.begin(), lastrecorded.begin() + lastrecordedlength);
}
int32_t RPRegisteredBytes() { return savedtotal; }
int32_t RPRegisteredBlocks() { return blockcount; }
std::vector<uint8_t> RPSnapshotState() {
  std::vector<uint8_t> out(static_cast<size_t>(keyframetotal));
  copyout(out.data());
  return out;
}
// An image of another length cannot belong to the blocks now registered. 0 also comes back when a
// hook refuses the image, with the old state in place.
int32_t RPRestoreState(const std::vector<uint8_t>& image) {
  if (image.size() != static_cast<size_t>(keyframetotal)) return 0;
  return restoreblocks(image.data()) ? 1 : 0;
}
RPRingView RPRing() {
  return RPRingView{ring.data(), static_cast<int32_t>(ring.size()), writepos, oldest, count, slots.data(),
                    lasteventtime, nextkeyframetime, ringrestarted};
}
int32_t RPCarriedTicks() { return carried; }
void RPSetSpeed(int32_t s) { speed = s; }
void RPSetPlaybackTime(int32_t t) { playtime = t; }
void RPSetTickObserver(RPTickObserver observer) {
  tickobserver = observer;
  fedlast = false;
}

bool rp::livevalues(LiveValues* out) {
  if (!playback || livecopy.empty() || out == nullptr) return false;
  out->clock = savedclock;
  out->recording = savedrecording;
  out->announcehold = savedannouncehold;
  out->blocks = livecopy.data();
  return true;
}
