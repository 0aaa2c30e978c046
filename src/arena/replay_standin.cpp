// Stand-in for the replay player behind arena/replay.h: calls are recorded
// in the arena's log (arena/arena_testseam.h); recording keeps the last
// event whole; nothing has been recorded to play back, so playback ends at
// once.
#include "arena/replay.h"
#include "arena/arena_testseam.h"

#include <array>
#include <cstddef>
#include <cstring>

#include "cmn/bytes.h"
#include "match/calltrace.h"
#include "match/objects.h"

namespace {

bool playback = false;
bool recording = false;
int32_t recordedevents = 0;
// RPRecordBuffer hands this out as a raw pointer and RPRecordTick reads it back. Its 64 bytes are
// also the cap on what is kept of one event.
std::array<uint8_t, 64> eventbuffer{};
std::vector<uint8_t> lastevent;
bool hasreplay = false;
bool replaymenuopen = false;

// The state registry.
struct RegisteredBlock {
  // Not owned: it points at the live block, which has to stay in place for as long as it is
  // registered.
  uint8_t* data;
  int32_t size;
};
constexpr size_t kMaxRegisteredBlocks = 130;
constexpr size_t kMaxRestoreHooks = 6;
std::vector<RegisteredBlock> registered;
std::vector<RPRestoreHook> restorehooks;
// Opened by RPInit and closed by RPAllocRing, RPFree and RPResetState. While it is false, blocks
// and hooks handed in are dropped without a sign.
bool registrationopen = false;

void note(std::string text) { arenacalls().push_back(std::move(text)); }

}  // namespace

void RPResetState() {
  playback = false;
  recording = false;
  recordedevents = 0;
  eventbuffer.fill(0);
  lastevent.clear();
  hasreplay = false;
  replaymenuopen = false;
  registered.clear();
  restorehooks.clear();
  registrationopen = false;
}

bool RPInPlayback() { return playback; }
void RPSetPlayback(bool on) { playback = on; }

// Drops earlier blocks and hooks before it opens registration, so this comes before any RPRegister
// call. The playback flag is left as it is.
void RPInit() {
  note("RPInit");
  recording = false;
  recordedevents = 0;
  hasreplay = false;
  lastevent.clear();
  registered.clear();
  restorehooks.clear();
  registrationopen = true;
}

void RPRegisterState(void* block, int32_t keyframesize, int32_t savedsize) {
  // Only one size is stored, and snapshot and restore both use it, so the two sizes must agree. A
  // refused block shows only in RPRegisteredBlocks.
  if (!registrationopen || !block || keyframesize <= 0 || keyframesize != savedsize ||
      registered.size() >= kMaxRegisteredBlocks)
    return;
  registered.push_back(RegisteredBlock{static_cast<uint8_t*>(block), keyframesize});
}

void RPRegisterRestoreHook(RPRestoreHook hook) {
  if (!registrationopen || !hook || restorehooks.size() >= kMaxRestoreHooks) return;
  restorehooks.push_back(hook);
}

// Works only between RPInit and RPAllocRing. The order of the calls fixes where each block lies in
// a snapshot image, so changing it changes the image layout.
void RPRegisterGameState() {
  note("RPRegisterGameState");
  for (GameObject& o : gameobjects) RPRegisterState(&o, kObjectStoredBytes, kObjectStoredBytes);
  RPRegisterState(objsteering, kSteeringBlockBytes, kSteeringBlockBytes);
  for (TeamInGame& t : teamingame) RPRegisterState(&t, kTeamStoredBytes, kTeamStoredBytes);
  RPRegisterState(animchaincells, sizeof animchaincells, sizeof animchaincells);
  for (MotionRecord& m : objmotion) RPRegisterState(&m, kMotionRecordBytes, kMotionRecordBytes);
  RPRegisterState(&matchstate, kMatchStateBytes, kMatchStateBytes);
  RPRegisterState(&rulesoptions, sizeof rulesoptions, sizeof rulesoptions);
}

int32_t RPRegisteredBytes() {
  int32_t total = 0;
  for (const RegisteredBlock& b : registered) total += b.size;
  return total;
}
int32_t RPRegisteredBlocks() { return static_cast<int32_t>(registered.size()); }

// The image is the blocks back to back in registration order, with no header or sizes; it fits
// only the same set of blocks.
std::vector<uint8_t> RPSnapshotState() {
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(RPRegisteredBytes()));
  for (const RegisteredBlock& b : registered) out.insert(out.end(), b.data, b.data + b.size);
  return out;
}

namespace {
// Does no size check of its own: the image must hold RPRegisteredBytes() bytes.
void writeblocks(const std::vector<uint8_t>& image) {
  size_t at = 0;
  for (const RegisteredBlock& b : registered) {
    std::memcpy(b.data, image.data() + at, static_cast<size_t>(b.size));
    at += static_cast<size_t>(b.size);
  }
}
}  // namespace

// All or nothing: an image of the wrong size is refused before anything is written, and a refusing
// hook brings back the blocks as they were.
int32_t RPRestoreState(const std::vector<uint8_t>& image) {
  if (image.size() != static_cast<size_t>(RPRegisteredBytes())) return 0;
  const std::vector<uint8_t> before = RPSnapshotState();
  writeblocks(image);
  bool good = true;
  // hook() stands left of the && so that each hook runs, even after an earlier one has refused.
  for (RPRestoreHook hook : restorehooks) good = hook() != 0 && good;
  if (good) return 1;
  writeblocks(before);
  // The hooks have just seen the refused image, so they run once more over the old blocks; their
  // answers no longer count.
  for (RPRestoreHook hook : restorehooks) hook();
  return 0;
}

void RPAllocRing(int32_t size, int32_t keyframestep) {
  registrationopen = false;
  note("RPAllocRing " + std::to_string(size) + " " + std::to_string(keyframestep));
}
void RPFree() {
  note("RPFree");
  // The blocks go with the match.
  registered.clear();
  restorehooks.clear();
  registrationopen = false;
  recording = false;
  hasreplay = false;
}
bool RPHasReplay() { return hasreplay; }
void RPEnterPlayback() {
  note("RPEnterPlayback");
  // RPLeavePlayback does not turn recording back on; that takes RPStartRecording.
  recording = false;
  RPSetPlayback(true);
}
void RPLeavePlayback() {
  note("RPLeavePlayback");
  RPSetPlayback(false);
}
void RPUpdateTarget() {}
// Nothing has been recorded to play back yet: playback ends at once.
int RPFeedTick(TickInput*) { return 0; }
bool RPIsNormalSpeed() { return true; }
bool RPIsRecording() { return recording; }
void RPStartRecording() {
  CallTrace("RPStartRecording");
  recording = true;
  // Stays set after RPStopRecording; RPInit, RPFree and RPResetState clear it.
  hasreplay = true;
}
void RPStopRecording() {
  CallTrace("RPStopRecording");
  recording = false;
}
uint8_t* RPRecordBuffer() { return eventbuffer.data(); }
void RPRecordTick() {
  // The upper 16 bits are the event's length in bytes and the low four go to the trace: 0x000C0003
  // gives length 12 and trace value 3.
  const uint32_t header = getmle(eventbuffer.data(), 4);
  size_t length = header >> 16;
  // A length field of 100 would run past the buffer, so 64 bytes are kept.
  if (length > eventbuffer.size()) length = eventbuffer.size();
  // The copy starts at the header, so the length counts the header's own four bytes too.
  lastevent.assign(eventbuffer.begin(), eventbuffer.begin() + static_cast<ptrdiff_t>(length));
  ++recordedevents;
  CallTrace("RPRecordTick", static_cast<int>(header & 15));
}
int32_t RPRecordedEvents() { return recordedevents; }
std::vector<uint8_t> RPLastEvent() { return lastevent; }

int RPLoadHighlight(const char* path) {
  note(std::string("RPLoadHighlight ") + (path ? path : ""));
  return 0;
}
int RPResumeGame(const char* path) {
  note(std::string("RPResumeGame ") + (path ? path : ""));
  return 0;
}

bool RPMIsOpen() { return replaymenuopen; }
int RPMOpen(intptr_t) {
  note("RPMOpen");
  return 0;
}
void RPCameraKey(int32_t key) { note("RPCameraKey " + std::to_string(key)); }
