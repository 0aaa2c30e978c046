// The recorder's and player's state shared by replay.cpp and savefiles.cpp
// (the file image is the ring, its table and the registered blocks). Not
// for other folders.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "arena/arena_testseam.h"
#include "arena/replay.h"

namespace rp {

struct RegisteredBlock {
  uint8_t* data;
  int32_t keyframesize;
  int32_t savedsize;
};

struct KeyframeHook {
  int32_t offset;  // of the block in a keyframe image
  RPCaptureHook capture;
  RPPassHook pass;
};

// Registry.
extern std::array<RegisteredBlock, kRPMaxBlocks> blocks;
extern int32_t blockcount;
extern int32_t keyframetotal;
extern int32_t savedtotal;
extern std::array<RPRestoreHook, kRPMaxHooks> hooks;
extern int32_t hookcount;
extern std::array<KeyframeHook, kRPMaxHooks> keyframehooks;
extern int32_t keyframehookcount;
extern std::array<RPCaptureHook, kRPMaxHooks> capturehooks;
extern int32_t capturehookcount;

// The ring (positions are offsets from its start) and the keyframe table.
extern std::vector<uint8_t> ring;
extern int32_t writepos;
extern int32_t limit;
extern std::array<RPKeySlot, kRPKeyframeSlots> slots;
extern int32_t oldest;
extern int32_t count;

// Recorder.
extern bool recording;
extern int32_t lasteventtime;
extern int32_t nextkeyframetime;
extern bool ringrestarted;

// A file is played: no live copy is taken when playback starts.
extern bool fileplayback;

// While the live match's recording is played back (not a file): what the
// live match had when playback began, put back when it ends: the clock,
// the recording flag, the announcement hold and the registered blocks
// (keyframe sizes). False at any other time.
struct LiveValues {
  int32_t clock = 0;
  bool recording = false;
  int32_t announcehold = -1;
  const uint8_t* blocks = nullptr;
};
bool livevalues(LiveValues* out);

// Copies the registered blocks (keyframe sizes, equal to the saved sizes)
// out to or in from bytes; copying out runs the capture hooks first.
void copyout(uint8_t* out);
void copyin(const uint8_t* in);
// Runs every restore hook; false when one refused.
bool runhooks();
// Keyframe hooks: capture before a keyframe is copied out; pass with a
// keyframe image that playback runs past.
void capturekeyframe();
void passkeyframe(const uint8_t* image);
// Copies image in and runs the hooks; when one refuses, puts the blocks as
// they were back and answers false.
bool restoreblocks(const uint8_t* image);

}  // namespace rp
