// Fuzz target of saved-game and highlight files. A sound image is built once
// in the process: a plain game's blocks registered, a recording of
// synthetic tick inputs over several stretches and ring wraps, serialised.
// Each input is a list of edits to that image (records of a little-endian
// u32 offset and one byte, the offset taken modulo the image size; a first
// byte with bit 0 set also makes the file one byte longer); the edited image
// is written as a file and loaded as a saved game and as a highlight. What
// is accepted is played: its recording is read back through the player's
// reader, keyframes restored, and the game resumed with a few ticks run.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ai/anim.h"
#include "arena/arena_testseam.h"
#include "arena/replay.h"
#include "cmn/bytes.h"
#include "cmn/memory.h"
#include "match/gameloop.h"
#include "match/match.h"
#include "match/objects.h"
#include "match/plaingame.h"
#include "match/playgame.h"
#include "match/setup.h"
#include "match/tickinput.h"
#include "platform/files.h"
#include "shell/config.h"
#include "shell/gameinfo.h"
#include "shell/resfile.h"

namespace {

db::GameInfo game;
std::vector<uint8_t> image;
std::string path;

// The recording: 40 stretches of 300 ticks with one controller, each ended
// by a stoppage of 200 ticks (several keyframes, several passes of the
// ring).
void record() {
  uint8_t* e = RPRecordBuffer();
  int32_t clock = 0;
  for (int stretch = 0; stretch < 40; ++stretch) {
    ANSetClock(clock);
    RPStartRecording();
    for (int t = 0; t < 300; ++t) {
      clock += kAnimUnitsPerTick;
      ANSetClock(clock);
      gameobjects[0].ix = t;  // the state changes from tick to tick
      putmle(e, kRPTickInput | (10u << 16), 4);
      putmle(e + 4, 1, 2);
      putmle(e + 6, 4, 2);
      putmle(e + 8, kCtrlActive | (1u << kCtrlSlotShift) | static_cast<uint32_t>(t & 15), 2);
      RPRecordTick();
    }
    putmle(e, kRPEndOfStretch | (4u << 16), 4);
    RPRecordTick();
    RPStopRecording();
    clock += 200 * kAnimUnitsPerTick;
  }
}

bool prepare() {
  if (initmemman(700, 16 << 20, 0) <= 0) return false;
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "zebor-fuzz-savedgame";
  std::filesystem::create_directories(dir / "USER");
  std::snprintf(gSettings.game_directory, sizeof gSettings.game_directory, "%s/", dir.c_str());
  gSettings.install_type = 0;
  plat::files_reset();
  RFSetupRoots();
  MatchResetAll();
  PGBuildPlainGame(game, 2, 3, 0, 77);
  pggame = &game;
  pgheadless = true;
  RPInit();
  ANInit(62, 0);
  ANSetClock(0);
  RPRegisterGameState();
  RPAllocRing(80000);
  MatchLinkRecords();
  LUInitObjects();
  record();
  image.resize(static_cast<size_t>(RPSerialize(nullptr, 0)));
  if (RPSerialize(image.data(), 1) != static_cast<int32_t>(image.size())) return false;
  // The live header of a saved game.
  putmle(image.data(), kSavedGameSignature, 4);
  putmle(image.data() + 54, 1, 2);
  path = (dir / "USER" / "ZEBOR001.GAM").string();
  return true;
}

void write(const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Reads what a loaded file holds as the player reads it.
void readback() {
  RPForcePlayback(true);
  uint8_t event[kRPEventBytes];
  for (int32_t t : {0, 400000, 2000000, 1 << 30}) {
    RPRestoreAt(t);
    for (int i = 0; i < 2000 && RPReadInput(event) >= 0; ++i) {
      if ((getmle(event, 4) & 15) == kRPEndOfStretch && RPSkipToKeyframe() < 0) break;
    }
  }
  RPForcePlayback(false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = prepare();
  if (!ready) return 0;
  const std::vector<uint8_t> live = RPSnapshotState();
  std::vector<uint8_t> bytes = image;
  if (size > 0 && (data[0] & 1)) bytes.push_back(0);
  for (size_t at = 1; at + 5 <= size; at += 5) bytes[getmle(data + at, 4) % image.size()] = data[at + 4];
  write(bytes);
  std::vector<uint8_t> tail(static_cast<size_t>(RPRegisteredBytes() + 12));
  for (int32_t kind : {1, 2}) {
    if (kind == 2) {
      putmle(bytes.data(), kHighlightSignature, 4);
      putmle(bytes.data() + 54, 2, 2);
      write(bytes);
    }
    if (RPLoadFile(path.c_str(), kind, tail.data())) readback();
  }
  // The saved game resumed, then a few ticks of the match.
  putmle(bytes.data(), kSavedGameSignature, 4);
  putmle(bytes.data() + 54, 1, 2);
  write(bytes);
  if (RPResumeGame(path.c_str())) {
    for (int i = 0; i < 5; ++i) GLTick();
  }
  // Back to the image's own state for the next input.
  std::memcpy(&game, image.data(), sizeof game);
  MatchLinkRecords();
  RPRestoreState(live);
  return 0;
}
