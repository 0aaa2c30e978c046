// Stand-in for the replay player behind arena/replay.h: calls are recorded
// in the arena's log (arena/arena_testseam.h); recording keeps the last
// event whole; nothing has been recorded to play back, so playback ends at
// once.
#include "arena/replay.h"
#include "arena/arena_testseam.h"

#include <array>
#include <cstddef>

#include "cmn/bytes.h"
#include "match/calltrace.h"

namespace {

bool playback = false;
bool recording = false;
int32_t recordedevents = 0;
std::array<uint8_t, 64> eventbuffer{};
std::vector<uint8_t> lastevent;
bool hasreplay = false;
bool replaymenuopen = false;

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
}

bool RPInPlayback() { return playback; }
void RPSetPlayback(bool on) { playback = on; }

void RPInit() {
  note("RPInit");
  recording = false;
  recordedevents = 0;
  hasreplay = false;
  lastevent.clear();
}

void RPRegisterGameState() { note("RPRegisterGameState"); }
void RPAllocRing(int32_t size, int32_t keyframestep) {
  note("RPAllocRing " + std::to_string(size) + " " + std::to_string(keyframestep));
}
void RPFree() {
  note("RPFree");
  recording = false;
  hasreplay = false;
}
bool RPHasReplay() { return hasreplay; }
void RPEnterPlayback() {
  note("RPEnterPlayback");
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
  hasreplay = true;
}
void RPStopRecording() {
  CallTrace("RPStopRecording");
  recording = false;
}
uint8_t* RPRecordBuffer() { return eventbuffer.data(); }
void RPRecordTick() {
  const uint32_t header = getmle(eventbuffer.data(), 4);
  size_t length = header >> 16;
  if (length > eventbuffer.size()) length = eventbuffer.size();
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
