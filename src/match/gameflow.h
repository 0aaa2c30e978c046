// The game flow: the match's presentation and pacing machine (the opening
// with its arena shots and anthems, the face-off presentations, the waits at
// stoppages, goals with their replays, penalties, intermissions and the end
// of the game), and the services around it: start and restart, the flag
// operations through which the rules, the AI and the pause menu talk to it,
// its snapshot, fades, the built-in camera paths, the goal replay and the
// score and time record of the scoreboard.
//
// GFUpdate runs once after every game tick, never during replay playback,
// on the main thread. The rules only record a stoppage (GFSetStoppage) and
// the puck drop sets play live (GFSetPlayLive); everything between is
// decided here. Deadlines are in animation-clock units (1/10000 s, 333 a
// game tick). The flow's own random choices (camera paths, cards, ditties,
// fireworks) use the flow's run-time generator, never the match generator:
// they change only what is shown, and the flow does not run in playback.
//
// GFInitGame, GFStartPresentation, GFUpdate, GFFreeMatch and GFIsPlayLive
// are reached through the match table (match/matchparts.h).
#pragma once

#include <array>
#include <cstdint>
#include <span>

// Flow states.
inline constexpr int kFlowStates = 37;
inline constexpr int kFlowGameOver = 35;

// Animation-clock durations of the flow.
inline constexpr int32_t kFlow20s = 200000;
inline constexpr int32_t kFlow10s = 100000;
inline constexpr int32_t kFlow6s = 60000;
inline constexpr int32_t kFlow5s = 50000;
inline constexpr int32_t kFlow4s = 40000;
inline constexpr int32_t kFlow3s = 30000;
inline constexpr int32_t kFlow2s = 20000;
inline constexpr int32_t kFadeUnits = 5000;

// The flow's variables as the 35 words of its stored snapshot, in order.
struct FlowSnapshot {
  int32_t state;
  int32_t faceoffcount;
  int32_t skip;
  int32_t stoppage;
  int32_t faceoffready;
  int32_t playlive;
  int32_t presentationdone;
  int32_t stopdeadline;  // also paces the shots of the game's end
  int32_t introdeadline;
  int32_t anthemdeadline;
  int32_t faceoffdeadline;
  int32_t pagedeadline;
  int32_t summarypage;
  int32_t pathstate;
  int32_t pathfinished;
  int32_t pathtarget;
  int32_t pathtime;
  int32_t carddeadline;
  int32_t dropcamera;
  int32_t droppath;
  int32_t endshots;
  int32_t camerareturn;
  int32_t extraviewport;
  int32_t extraclose;
  int32_t dittyflag;
  int32_t faderunning;
  int32_t fadedeadline;
  int32_t cameramode;
  int32_t anthem;
  int32_t faceoffallowed;
  int32_t clockshown;
  int32_t puckdropready;
  int32_t periodend;
  int32_t penshotcamera;
  int32_t penshotwait;
};
static_assert(sizeof(FlowSnapshot) == 140);
inline constexpr size_t kFlowSnapshotBytes = 140;

// The flow's variables (the snapshot words are the stored ones).
extern FlowSnapshot gfvars;

// The flow's working state that is not stored: the suspension and the
// flags kept aside by GFSaveState, step markers, the camera-path player's
// step, the presentation's transition, the cue arms, the replay watch.
struct FlowWork {
  bool suspended = false;
  FlowSnapshot saved{};
  bool periodendstats = false;    // the period-end statistics flag
  bool periodendrequest = false;  // a period-end statistics request pending
  int laststate = -1;             // state of the previous step (-1 none)
  int32_t steps = 0;              // steps run in the current state
  int pathstep = 0;               // index of the step playing (camerasteps)
  int pathlast = 0;               // one past the path's last step
  int pathwatched = -1;           // object watched when the path started
  bool cutset = false;            // the path playing is a cut set (the cut runner)
  int32_t presentationend = 0;    // the running camera transition ends
  bool presentationstarted = false;
  bool introcue = false;
  bool clockarmed = true;
  bool powerplayarmed = true;
  bool linepopups = false;        // the line-change pop-ups opened
  int card = -1;                  // statistics card of the face-off (-1 none)
  bool cardpending = false;       // a card chosen at the goal waits
  int shooter = -1;               // the penalty-shot shooter remembered
  int replays = 0;                // goal replays shown of the current goal
  uint32_t rng = 1;               // the flow's run-time generator
};
extern FlowWork gfwork;

// ---- start, restart, presentation, tear-down ----------------------------------------
void GFInitGame(int loadrequest);
void GFReset();
void GFStartPresentation(int resumed);
void GFFreeMatch();
// One step: -1 when the match is aborted (or the attract demo ends), else 0.
int GFUpdate();

// ---- flag operations ----------------------------------------------------------------
int GFIsPlayLive();
int GFGetState();
void GFSetStoppage(int kind);
int GFStoppageIs2();
void GFSetPlayLive();
int GFAnthemActive();
// 0 during replay playback or while the penalty hold runs; else the
// face-off-allowed flag.
int GFCanFaceoff();
// 1 during replay playback, else the puck-drop-ready flag.
int GFPuckDropReady();
int GFClockShown();
// The face-off set-up reports the players in place.
void GFSetFaceoffReady();
// The user asks to skip the current presentation.
void GFSkip();
// A penalty was assessed: the penalty presentation has done its work.
void GFSetPresentationDone();
void GFFade(int toblack);
int GFFadeDone();
int GFPenaltyQueued();
// Opens the automatic line-change pop-ups of the sides with a human player
// once per stoppage (manual line changes only); 0 once their commands are
// executed and the presentations are off, else 1.
int GFLineChangePopups();
// 1 when no line-change pop-up awaits its command: no pending bit, or no
// human player on either side (the bits are then dropped).
int GFLineChangesAnswered();
void GFScoreRecord();
// Camera path n (0-42) from its first step; with the cut-file switch on,
// paths 0-12 play the camera cut set of the same number instead whenever
// that set holds shots (the cut runner, arena/cameras.h).
void GFCameraPath(int path);
// The path's target object (a camera target id); a built-in path restarts
// its step on it, a cut set keeps the targets its records name.
void GFCameraPathTarget(int object);
void GFCameraPathStop();
// One step of the camera-path player (GFUpdate runs it every step).
void GFRunCameraPath();
// The cut-file switch (on unless a test turns it off; the reset turns it
// on again).
int32_t GFCutFileSwitch();
void GFSetCutFileSwitch(int32_t on);
inline constexpr int32_t kTimerTicksPerFlowStep = 4;  // one game tick
// A camera shot of the flow on a slot: mode, target, then the transition
// (CAMTransition: 0 ticks a cut, kind 3 a blend, other kinds hold the old
// view for the ticks and then cut). A target of -1 keeps the mode's own,
// except that a game camera (modes 2-10) follows the puck.
void GFSelectCamera(int slot, int mode, int target, int kind, int ticks);
void GFPenaltyBoxView(int side);
void GFGoalieView(int side);
void GFLoadFlagPalette();

// ---- snapshot --------------------------------------------------------------------
// Suspends the flow around a pause screen or a replay viewing (its flags
// kept aside) and brings it back.
void GFSaveState();
void GFRestoreState();
bool GFSuspended();
// Writes the 140-byte snapshot (little-endian words); false when out is
// not exactly 140 bytes.
bool GFWriteState(std::span<uint8_t> out);
// The same snapshot as the flow stands outside the suspension: while
// suspended, its flags as they were kept aside (the flow itself does not run
// while suspended, so the rest is as it was).
bool GFWriteLiveState(std::span<uint8_t> out);
// Reads a snapshot from a file image. A snapshot with a state above 36, a
// path state above 4 or a flag word outside 0/1 is rejected: false, and the
// flow restarts at state 0 with its variables cleared.
bool GFReadState(std::span<const uint8_t> in);
// The checks of GFReadState alone: true when in would be read; nothing
// changes either way.
bool GFCheckState(std::span<const uint8_t> in);

// ---- the score and time record ---------------------------------------------------------
// The 16 bytes the scoreboard draws.
std::array<uint8_t, 16> GFBuildScoreRecord();

// ---- the flow's run-time generator -------------------------------------------------------
void GFSeedRandom(uint32_t seed);
// 0..n-1.
int GFRandom(int n);

// The arena flag shown in the intro for home team t.
int GFIntroFlag(int team);

// Back to the state before any match (the match-wide reset calls it).
void GFResetState();
