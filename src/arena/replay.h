// The replay services the match engine calls: recording each live tick into
// the replay ring, playing a replay back by re-running recorded ticks,
// highlights and saved games, the replay menu and the replay camera key.
//
// The folder's index of prefixes is in arena/arena.h. This header is
// permanent. The recorder and player live in replay.cpp, the saved-game
// and highlight files in savefiles.cpp; the replay menu and the camera key
// in replaymenu.cpp (its other parts: arena/replaymenu.h).
//
// Times are animation clock values (1/10000 s, 333 per game tick). The ring
// holds events: a little-endian u32 header (bits 0-3 type, 4-15 time since
// the previous event, 16-31 length with the header) and a payload. Types:
// 0 keyframe (every registered block), 1 wrap (the single byte 0x01: the
// next event is at the ring start), 2 time filler (0x0004FFF2, 4095 units),
// 3 tick input (8 + 2n bytes), 4 end of a stretch of live play.
#pragma once

#include <cstdint>
#include <string>

struct TickInput;

// Signature words of the game block of a saved game and of a highlight.
inline constexpr uint32_t kSavedGameSignature = 0x47414D45;
inline constexpr uint32_t kHighlightSignature = 0x484C4954;

// Event types of the ring.
inline constexpr uint32_t kRPKeyframe = 0;
inline constexpr uint32_t kRPWrap = 1;
inline constexpr uint32_t kRPFiller = 2;
inline constexpr uint32_t kRPTickInput = 3;
inline constexpr uint32_t kRPEndOfStretch = 4;
inline constexpr uint32_t kRPFillerWord = 0x0004FFF2;
// Keyframes every 15 seconds of play; ten slots in the keyframe table.
inline constexpr int32_t kRPKeyframeStep = 150000;
inline constexpr int32_t kRPKeyframeSlots = 10;
// Registry capacity.
inline constexpr int32_t kRPMaxBlocks = 130;
inline constexpr int32_t kRPMaxHooks = 6;
// The scratch event (RP_EVENT) and the record buffer.
inline constexpr int32_t kRPEventBytes = 32;

// Speed codes of playback.
inline constexpr int32_t kRPPaused = 0;
inline constexpr int32_t kRPStep = 1;
inline constexpr int32_t kRPHalf = 333;
inline constexpr int32_t kRPNormal = 666;
inline constexpr int32_t kRPDouble = 1332;

// True while a replay re-runs game ticks: statistics, the event log,
// commentary, crowd and announcer calls do nothing then.
bool RPInPlayback();

// Clears the registry, empties the ring and opens registration.
void RPInit();
// The registry of per-match state blocks, open from RPInit to RPAllocRing
// (registrations outside that window, beyond 130 blocks or 6 hooks, with
// unequal sizes or a null block are ignored); the order of registration is
// the layout of every keyframe and saved block area. Restore hooks run
// after every restore in registration order; a hook answers 0 when the
// restored state is unusable (it then changes nothing itself). 1 when the
// block was registered, 0 when it was ignored.
int32_t RPRegisterState(void* block, int32_t keyframesize, int32_t savedsize);
using RPRestoreHook = int32_t (*)();
void RPRegisterRestoreHook(RPRestoreHook hook);
// A block that mirrors state kept elsewhere in another layout (a module's
// records packed into the stored form): its capture hook writes the state
// in force into the block before every copy of the registered blocks is
// taken (a keyframe, the live copy of a playback session, a saved file, the
// snapshot a checked restore falls back to), and the module's restore hook
// takes the block back into its own records. At most kRPMaxHooks; same
// window as RPRegisterState. Captures run in registration order. 1 when
// the hook was registered.
using RPCaptureHook = void (*)();
int32_t RPRegisterCaptureHook(RPCaptureHook capture);
// A value of a registered block that only keyframes carry: a presentation
// value the game flow sets, which playback cannot re-derive because the flow
// does not run then. Live recording calls capture just before each keyframe
// is copied (capture writes the value in force into the block); playback
// calls pass with that block's bytes in every keyframe it runs past, right
// after it re-ran the tick the keyframe followed, so a replayed tick holds
// the value its live tick held. Between keyframes the block's copy stays as
// the last keyframe left it, live and in playback alike. At most
// kRPMaxHooks; same window as RPRegisterState; block must be registered.
using RPPassHook = void (*)(const uint8_t* block);
void RPRegisterKeyframeHook(const void* block, RPCaptureHook capture, RPPassHook pass);
// Registers the match's own blocks (objects, steering, sides, the chain
// cells, the motion records, the match state, the rules word, the two
// line-up areas of the game block) and RPGameStateRestored.
void RPRegisterGameState();
// After a restore: checks the chain cells and the objects' indices,
// objective and controller words (0 and nothing changed when one is out of
// range), then poses the models and re-applies each player's appearance and
// controller mark.
int32_t RPGameStateRestored();
// Allocates the ring (keyframes every kRPKeyframeStep) and closes
// registration. A keyframe that would not fit the ring or a 16-bit event
// length keeps recording off.
void RPAllocRing(int32_t size);
// Empties the ring: no keyframe, not recording, not playing, no live copy.
void RPResetRing();
void RPFree();
// A ring holding at least one keyframe.
bool RPHasReplay();

// ---- recording (the game loop calls these after each live tick) ----
bool RPIsRecording();
void RPStartRecording();
void RPStopRecording();
// Space for the event being recorded (kRPEventBytes), then the record: the
// loop writes the header and payload here and calls RPRecordTick, which
// writes it to the ring and adds a keyframe when one is due.
uint8_t* RPRecordBuffer();
void RPRecordTick();

// ---- playback ----
void RPEnterPlayback();
void RPLeavePlayback();
// Switches the playback flag (see the header paragraph of replay.cpp).
void RPSetPlayback(int32_t on);
// Called once per drawn frame during playback: the new target time.
int32_t RPUpdateTarget();
// 1 when the next recorded input is in record and a tick is due.
int RPFeedTick(TickInput* record);
int32_t RPSeek(int32_t t);
void RPToStart();
// The time of the last keyframe before t (the oldest keyframe when none
// lies before it); -1 without a keyframe.
int32_t RPKeyframeBefore(int32_t t);
void RPToEnd();
void RPBeforeEnd(int32_t seconds);
void RPBackSecond();
void RPBackTick();
void RPTogglePause();
void RPPlay();
void RPSlow();
void RPFast();
bool RPNearEnd();
bool RPIsNormalSpeed();
int32_t RPSpeed();
int32_t RPPlaybackTime();
// The glass starts no shake while a seek re-runs ticks.
bool RPSeeking();

// ---- saved games and highlights (savefiles.cpp) ----
// Size of the file image; with write set the image is written to buffer
// (which must hold that many bytes).
int32_t RPSerialize(uint8_t* buffer, int32_t write);
// 1 when the image was written whole and put in place of path; 0 otherwise
// (an old file of that name is then untouched).
int32_t RPSaveGame(const char* path);
// Loads a file image of the expected kind (1 saved game, 2 highlight)
// after checking all of it; tail, when given, receives the last S + 12
// bytes. 1 when loaded; 0 with nothing live changed otherwise.
int32_t RPLoadFile(const char* path, int32_t kind, uint8_t* tail);
int RPLoadHighlight(const char* path);
int RPResumeGame(const char* path);
// The first 48 bytes of a file, checked for the kind's signature, with the
// file's time stamp at offset 44: 0, or nonzero on any failure.
int32_t HLTReadHeader(const char* path, uint8_t* header, int32_t kind);
// The game block of file number (kind 1 ".GAM", else ".HLT") of the user
// directory, checked, copied into the live block only when whole and good.
int32_t HLTReadGameBlock(int32_t number, int32_t kind);
// The first free highlight number 0-99 of the user directory, -1 when all
// are taken.
int32_t HLTFirstFreeNumber();
// The path of "ZEBOR%03d.GAM" (kind 1) or ".HLT" (kind 2) in the user
// directory; empty when the directory is not known.
std::string RPUserFilePath(int32_t number, int32_t kind);
// Saves the match as "ZEBOR%03d.GAM" (kind 1) or ".HLT" (kind 2) of the
// user directory: the header (signature, version, number, the typed name,
// kind; for a highlight the league field and network role 0) is filled into
// the live game block for the save and put back after it. 1 when saved.
int32_t RPSaveFileNumbered(int32_t kind, int32_t number, const char* name);
// The same under any path.
int32_t RPSaveFileAt(const char* path, int32_t kind, int32_t number, const char* name);
// Saves a highlight under the first free number: the number, or -1 when
// all hundred are taken or the save failed.
int32_t RPSaveHighlight(const char* name);

// ---- the replay menu (replaymenu.cpp) ----
bool RPMIsOpen();
int RPMOpen(intptr_t argument);
// The open replay menu's view takes a camera mode: -1 the next (9 wraps to
// 2), 2-9 that mode; any other value changes nothing. Nothing while closed.
void RPMRefreshView(int32_t mode);
// The replay camera key installed as the control layer's camera-key
// operation: nothing while a fight runs; the open menu's next mode, else the
// next "Camera" mode on camera 0 following the puck.
void RPCameraKey(int32_t key);
// The menu closed again (RPResetState calls it).
void RPMResetState();

// Back to the state before any match: not recording, no replay, no
// playback, the replay menu closed (the match-wide reset calls it).
void RPResetState();
