#include "arena/arena_standin.h"

namespace {
std::vector<std::string> calls;
bool playback = false;
}  // namespace

int32_t arenalasttouch = -1;

std::vector<std::string>& arenacalls() { return calls; }

void PMSetGloveState(PlayerModel* model, int hand, int state) {
  // Models are named by their address; tests compare against the model they
  // installed.
  calls.push_back("PMSetGloveState " + std::to_string(reinterpret_cast<uintptr_t>(model)) + " " +
                  std::to_string(hand) + " " + std::to_string(state));
}

void ARENAFlareOn() { calls.push_back("ARENAFlareOn"); }
void ARENAFlareOff() { calls.push_back("ARENAFlareOff"); }

bool RPInPlayback() { return playback; }
void RPSetPlayback(bool on) { playback = on; }

// ---- scene, frames and replays ----------------------------------------------

#include <cstring>

#include "cmn/timer.h"
#include "match/calltrace.h"
#include "match/tickinput.h"

namespace {
SceneConfig sceneconfig;
bool sceneup = false;
float camheading = 0.0f;
int32_t framespresented = 0;
bool recording = false;
int32_t recordedevents = 0;
std::array<uint8_t, 64> eventbuffer{};
std::vector<uint8_t> lastevent;
bool hasreplay = false;
bool replaymenuopen = false;

// Our arena layout: the penalty-box seats by the +x boards, three to a
// side, the home box on the -z side of centre, seat 2 nearest the door; the
// bench door of each side by the -x boards.
constexpr ArenaPoint kBoxSeats[2][3] = {
    {{1986.0f, 0.0f, -528.0f}, {1986.0f, 0.0f, -384.0f}, {1986.0f, 0.0f, -240.0f}},
    {{1986.0f, 0.0f, 528.0f}, {1986.0f, 0.0f, 384.0f}, {1986.0f, 0.0f, 240.0f}},
};
constexpr ArenaPoint kBenchDoor[2] = {{-2184.0f, 0.0f, -144.0f}, {-2184.0f, 0.0f, 144.0f}};

std::string number(intptr_t v) { return std::to_string(v); }
}  // namespace

void RMSetSceneWord(int32_t value) { calls.push_back("RMSetSceneWord " + number(value)); }

void RMInit3DScene(const SceneConfig* config) {
  if (config) sceneconfig = *config;
  sceneup = true;
  calls.push_back("RMInit3DScene " + number(sceneconfig.uniform[0]) + " " +
                  number(sceneconfig.uniform[1]) + " " + number(sceneconfig.arena));
}

void RMShutdown3DScene() {
  sceneup = false;
  calls.push_back("RMShutdown3DScene");
}

void RMOpenMainView() { calls.push_back("RMOpenMainView"); }
void RMSetViewMode(int32_t mode) { calls.push_back("RMSetViewMode " + number(mode)); }
void PMClearModelWords() { calls.push_back("PMClearModelWords"); }
const SceneConfig& RMSceneConfig() { return sceneconfig; }
bool RMSceneUp() { return sceneup; }

void ARENACrowdPalettes(int32_t factor) { calls.push_back("ARENACrowdPalettes " + number(factor)); }
void ARENAFadeAllNormal() { calls.push_back("ARENAFadeAllNormal"); }

ArenaPoint ARENAItemPos(int side, int item) {
  if (side < 0 || side > 1 || item < 0 || item >= kArenaItems) return kArenaFarPoint;
  if (item == kArenaBenchDoor) return kBenchDoor[side];
  return kBoxSeats[side][item];
}

void PMSetMarkerColour(PlayerModel*, int, int) {}

float CAMGetHeading() { return camheading; }
void CAMSetHeading(float radians) { camheading = radians; }

void SCNFrameHook() {}
void SCNDrawFrame(int32_t) { CallTrace("SCNDrawFrame"); }

void SCNPresentFrame() {
  CallTrace("SCNPresentFrame");
  ++framespresented;
  // A headless display has no refresh to wait for: let the time of one
  // timer tick pass instead, so that a frame loop on the stepped clock moves
  // on.
  timeridle();
}

int32_t SCNFramesPresented() { return framespresented; }

void RPInit() {
  calls.push_back("RPInit");
  recording = false;
  recordedevents = 0;
  hasreplay = false;
  lastevent.clear();
}

void RPRegisterGameState() { calls.push_back("RPRegisterGameState"); }
void RPAllocRing(int32_t size, int32_t keyframestep) {
  calls.push_back("RPAllocRing " + number(size) + " " + number(keyframestep));
}
void RPFree() {
  calls.push_back("RPFree");
  recording = false;
  hasreplay = false;
}
bool RPHasReplay() { return hasreplay; }
void RPEnterPlayback() {
  calls.push_back("RPEnterPlayback");
  recording = false;
  RPSetPlayback(true);
}
void RPLeavePlayback() {
  calls.push_back("RPLeavePlayback");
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
  const uint32_t header = static_cast<uint32_t>(eventbuffer[0]) | (eventbuffer[1] << 8) |
                          (eventbuffer[2] << 16) | (static_cast<uint32_t>(eventbuffer[3]) << 24);
  size_t length = header >> 16;
  if (length > eventbuffer.size()) length = eventbuffer.size();
  lastevent.assign(eventbuffer.begin(), eventbuffer.begin() + static_cast<ptrdiff_t>(length));
  ++recordedevents;
  CallTrace("RPRecordTick", static_cast<int>(header & 15));
}
int32_t RPRecordedEvents() { return recordedevents; }
std::vector<uint8_t> RPLastEvent() { return lastevent; }

int RPLoadHighlight(const char* path) {
  calls.push_back(std::string("RPLoadHighlight ") + (path ? path : ""));
  return 0;
}
int RPResumeGame(const char* path) {
  calls.push_back(std::string("RPResumeGame ") + (path ? path : ""));
  return 0;
}

bool RPMIsOpen() { return replaymenuopen; }
int RPMOpen(intptr_t) {
  calls.push_back("RPMOpen");
  return 0;
}
void RPCameraKey(int32_t key) { calls.push_back("RPCameraKey " + number(key)); }
