// The replay services the match engine calls: recording each live tick into
// the replay ring, playing a replay back by re-running recorded ticks,
// highlights and saved games, the replay menu and the replay camera key.
//
// The folder's index of prefixes is in arena/arena.h. This header is
// permanent. Until the replay player is built its bodies are
// stand-ins (replay_standin.cpp): calls are recorded for tests
// (arena/arena_testseam.h), the recording state is kept, the last recorded
// event is kept whole, and playback ends at once (nothing can be re-run).
#pragma once

#include <cstdint>

struct TickInput;

// Signature word of a highlight's game block.
inline constexpr uint32_t kHighlightSignature = 0x484C4954;

// True while a replay re-runs game ticks: statistics, the event log,
// commentary, crowd and announcer calls do nothing then.
bool RPInPlayback();

void RPInit();
// The registry of per-match state blocks, open from RPInit to RPAllocRing
// (registrations outside that window are ignored); the order of
// registration is the layout of every keyframe and saved block area.
// Restore hooks run after every restore in registration order; a hook
// answers 0 when the restored state is unusable, and the restore is then
// undone.
void RPRegisterState(void* block, int32_t keyframesize, int32_t savedsize);
using RPRestoreHook = int32_t (*)();
void RPRegisterRestoreHook(RPRestoreHook hook);
// Registers the match's own blocks (objects, steering, sides, the chain
// cells, the motion records, the match state, the rules word).
void RPRegisterGameState();
void RPAllocRing(int32_t size, int32_t keyframestep);
void RPFree();
bool RPHasReplay();
void RPEnterPlayback();
void RPLeavePlayback();
void RPUpdateTarget();
// Next recorded tick input while playback has not reached its target.
int RPFeedTick(TickInput* record);
bool RPIsNormalSpeed();
bool RPIsRecording();
void RPStartRecording();
void RPStopRecording();
// Space for the event being recorded (at least 32 bytes), then the record:
// a little-endian header word (type in bits 0-3, length in bytes in bits
// 16-31) followed by the event's bytes.
uint8_t* RPRecordBuffer();
void RPRecordTick();
// Saved games and highlights.
int RPLoadHighlight(const char* path);
int RPResumeGame(const char* path);
// The replay menu.
bool RPMIsOpen();
int RPMOpen(intptr_t argument);
// The replay camera key installed as the control layer's camera-key
// operation.
void RPCameraKey(int32_t key);

// Back to the state before any match: not recording, no replay, no
// playback, the replay menu closed (the match-wide reset calls it).
void RPResetState();
