/*
 * Gives scripted runs named conditions to wait on in the network screens, and a running hash of
 * the frames a match reads. Installing it registers small predicates over the connection screen,
 * the controller select screen and the net client, and sets onframe as the client's frame hook.
 * onframe folds each frame into framehash and publishes the result in reported, the value that
 * ConnectScriptFrameHash returns.
 */
#include "net/connectscript.h"

#include <atomic>
#include <cstdio>
#include <vector>

#include "frontend/ctrlselect.h"
#include "match/matchhash.h"
#include "match/objects.h"
#include "net/connect.h"
#include "net/connectscreen.h"
#include "net/netclient.h"
#include "platform/inputscript.h"

namespace {

constexpr uint64_t kHashSeed = 1469598103934665603ull;

// Touched only on the thread that reads the frames.
uint64_t framehash = kHashSeed;
// Atomic copy of framehash, stored after all 14 words are folded in, so a reader never sees a
// half-hashed frame.
std::atomic<uint64_t> reported{kHashSeed};

bool connectshowing() { return ConnectObjects(nullptr) != nullptr; }

bool controllersopen() { return CSIsOpen() != 0; }

bool othersthere() {
  if (!controllersopen()) return false;
  const CSState& s = CSScreenState();
  for (int32_t slot = 0; slot < kCSSlots; ++slot)
    if (CSSlotRemote(s, slot)) return true;
  return false;
}

bool matchrunning() { return NGCRunning(); }

bool connectidle() { return connectshowing() && connectstate.searching == 0; }

// The list pointer alone is not enough: a non-null list with a count of 0 still means no game was
// found.
bool gamefound() {
  int32_t count = 0;
  return connectshowing() && ConnectFoundGames(&count) != nullptr && count > 0;
}

void onframe(uint32_t count, const uint16_t frame[14]) {
  // Each match's frames are counted from its start.
  if (count == 1) framehash = kHashSeed;
  // Low byte first: the word 0x1234 goes in as 0x34, then 0x12, whatever the host's byte order.
  for (int32_t i = 0; i < 14; ++i) {
    framehash = (framehash ^ (frame[i] & 0xFFu)) * 1099511628211ull;
    framehash = (framehash ^ (frame[i] >> 8)) * 1099511628211ull;
  }
  reported.store(framehash);
  // Frames 100, 200 and so on get past this; the others only update the hash.
  if (count % kConnectScriptEvery != 0) return;
  // The match as it stands before this frame is played: every machine has
  // played the same frames before it, so the stored blocks must agree.
  std::vector<uint8_t> stored(kMatchStoredBytes);
  const uint64_t state = MatchWriteBlocks(stored) ? MatchHashBytes(stored) : 0;
  std::fprintf(stderr, "zebor: net frame %u inputs %016llx state %016llx\n", static_cast<unsigned>(count),
               static_cast<unsigned long long>(framehash), static_cast<unsigned long long>(state));
}

}  // namespace

void ConnectScriptInstall() {
  framehash = kHashSeed;
  reported.store(kHashSeed);
  plat::script_set_condition("net-connect", connectshowing);
  plat::script_set_condition("net-idle", connectidle);
  plat::script_set_condition("net-found", gamefound);
  plat::script_set_condition("net-controllers", controllersopen);
  plat::script_set_condition("net-others", othersthere);
  plat::script_set_condition("net-match", matchrunning);
  // Set last, so the first frame finds both hashes already restarted.
  ngcframehook = onframe;
}

uint64_t ConnectScriptFrameHash() { return reported.load(); }
