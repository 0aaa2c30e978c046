// The announcer's player: the speech bank, the rink speech tables, the
// sentence's asynchronous reads and its hand-over to the clip sequencer.
#include "sound/announcer.h"

#include <algorithm>
#include <cstring>

#include "cmn/asyncio.h"
#include "cmn/memory.h"
#include "shell/config.h"
#include "shell/rfasync.h"
#include "shell/rfload.h"
#include "sound/audiolayer.h"
#include "sound/audiosubsys.h"
#include "sound/banks.h"
#include "sound/clips.h"
#include "sound/mixer.h"

namespace {

// One entry of "Speech Patches": the clip's data block and its patch in the
// speech bank.
struct SpeechPatch {
  void* block;
  int32_t patch;  // -1 none
};

// Where each clip of the sentence stands.
enum class ClipStage : uint8_t { skipped, reading, queued };

// A clip larger than this is not a spoken phrase: the tables are damaged.
constexpr int32_t kMaxClipBytes = 8 << 20;

struct Speech {
  bool started = false;
  int32_t mode = 0;
  int32_t volume = 0;  // percent
  void* bankblock = nullptr;
  int32_t bank = -1;
  SpeechPatch* patches = nullptr;  // kSpeechPatches
  PlayerSpeechClip* list = nullptr;  // "Offset list"
  std::array<ClipStage, kSpeechPatches> stage{};
  bool running = false;
  bool sequencerstarted = false;
  int32_t count = 0;
  int32_t next = 0;
  int32_t queued = 0;
  SpeechDoneHook hook = nullptr;
  // The rink speech tables.
  uint32_t* index = nullptr;
  uint32_t* sizes = nullptr;
  int32_t entries = 0;
};
Speech S;

// The horn's file image while it loads.
void* hornimage = nullptr;

// Told of every sentence that starts.
SpeechWatch watch = nullptr;

// ---- the engine's reader ----

int32_t engineread(int32_t offset, void* buffer, int32_t count) { return asyncread(offset, buffer, count); }
int32_t enginestatus(int32_t id) { return asyncstatus(id); }
void enginecancel(int32_t id) { asynccancel(id); }

constexpr SpeechReader kEngineReader = {RFAsyncOpenById, engineread, enginestatus, enginecancel};
SpeechReader reader = kEngineReader;

bool frontend() { return S.mode == kSpeechFrontEndMode; }

// Ready: started, and the layer counts SPEECH ready (not while paused).
// Both, since a resume gives back the flag of a pause taken before a
// shutdown.
bool ready() { return S.started && AUDIsReady(4); }

void callhook() {
  // Cleared first: the hook may start the next sentence and set a new one.
  SpeechDoneHook hook = S.hook;
  S.hook = nullptr;
  if (hook) hook();
}

// Gives back clip i's patch and block; a read still under way is cancelled
// first, so the reader never writes into freed memory.
void releaseclip(int32_t i) {
  SpeechPatch& p = S.patches[i];
  if (S.list && S.stage[static_cast<size_t>(i)] == ClipStage::reading) reader.cancel(S.list[i].word);
  if (p.patch >= 0 && S.bank >= 0) sndremovepatch(S.bank, p.patch);
  if (p.block) freeblock(p.block);
  p = {nullptr, -1};
  S.stage[static_cast<size_t>(i)] = ClipStage::skipped;
}

// Frees everything the sentence holds and clears running.
void endsentence() {
  for (int32_t i = 0; i < S.count; ++i) releaseclip(i);
  if (S.list) freeblock(S.list);
  S.list = nullptr;
  S.count = S.next = S.queued = 0;
  S.running = false;
  S.sequencerstarted = false;
}

int32_t threshold() { return frontend() ? kSpeechFrontEndThreshold : kSpeechArenaThreshold; }

// The read of clip i has completed: its block becomes a patch of the
// speech bank and is queued for the sequencer. A clip that cannot be added
// is skipped.
void queueclip(int32_t i) {
  SpeechPatch& p = S.patches[i];
  const int32_t size = S.list[i].size;
  int32_t index = -1;
  S.stage[static_cast<size_t>(i)] = ClipStage::skipped;
  if (sndaddpatchself(S.bank, &index, p.block, static_cast<size_t>(size)) != 0 || index < 0) {
    releaseclip(i);
    return;
  }
  p.patch = index;
  if (sndclipqueue(S.bank, index, threshold()) < 0) {
    releaseclip(i);
    return;
  }
  S.stage[static_cast<size_t>(i)] = ClipStage::queued;
  ++S.queued;
}

void hornloaded(int32_t status, void*) {
  void* image = hornimage;
  hornimage = nullptr;
  if (status != 1 || image == nullptr) return;
  // The layer plays it from its next service; when it cannot take it now
  // (another clip is pending) the image is ours to free.
  if (AUDClipLoaded(image) != 0) freeblock(image);
}

void freetables() {
  if (S.index) freeblock(S.index);
  if (S.sizes) freeblock(S.sizes);
  S.index = S.sizes = nullptr;
  S.entries = 0;
}

}  // namespace

// ---- start and stop ----------------------------------------------------------------

int32_t AUDSpeechInit(int32_t banks) {
  if (!AUDIsReady(0)) return -1;
  if (S.started) return 0;
  if (banks < 1 || banks > 4) return -4;
  const int32_t rink = std::clamp(gSettings.rink_speech_volume, 0, 100);
  if (sndclipinit(rink * 127 / 100) != 0) return -1;
  const int32_t banksize = sndnewbanksize(kSpeechPatches);
  S.bankblock = banksize > 0 ? allocblock("Speech Bank", banksize, 0) : nullptr;
  S.patches = static_cast<SpeechPatch*>(allocblock("Speech Patches", sizeof(SpeechPatch) * kSpeechPatches, 0));
  S.bank = S.bankblock ? sndnewbank(kSpeechPatches, S.bankblock) : -1;
  if (S.bank < 0 || S.patches == nullptr) {
    if (S.bank >= 0) sndreleasebank(S.bank);
    if (S.bankblock) freeblock(S.bankblock);
    if (S.patches) freeblock(S.patches);
    S.bankblock = nullptr;
    S.patches = nullptr;
    S.bank = -1;
    sndclipend();
    return -1;
  }
  for (int32_t i = 0; i < kSpeechPatches; ++i) S.patches[i] = {nullptr, -1};
  S.mode = banks;
  S.volume = rink;
  S.hook = nullptr;
  S.started = true;
  AUDSetReady(4, true);
  return 0;
}

void AUDSpeechShutdown() {
  if (!S.started) return;
  // The sequencer may still be playing from the bank: stop it before the
  // patches go (in the front end too, whose clips are freed as well).
  sndclipstop();
  endsentence();
  for (int32_t i = 0; i < kSpeechPatches; ++i) releaseclip(i);
  if (S.bank >= 0) sndreleasebank(S.bank);
  if (S.bankblock) freeblock(S.bankblock);
  if (S.patches) freeblock(S.patches);
  S.bankblock = nullptr;
  S.patches = nullptr;
  S.bank = -1;
  S.started = false;
  AUDSetReady(4, false);
  sndclipend();
}

int32_t AUDSpeechReinit(int32_t banks) {
  if (!ready()) return -1;
  if (banks < 1 || banks > 4) return -4;
  AUDSpeechShutdown();
  return AUDSpeechInit(banks);
}

void AUDSpeechSetDoneHook(SpeechDoneHook hook) { S.hook = hook; }

// ---- sentences ---------------------------------------------------------------------

int32_t AUDSpeechPlay(int32_t kind, const SpeechArgs& args) {
  if (!ready()) return -1;
  if (kind < 0 || kind >= kSpeechKinds) return -4;
  if (kind == kSpeechHorn) {
    if (hornimage != nullptr) return 0;  // already loading
    RFAsyncLoadById(kSpeechHornRow, &hornimage, 768, hornloaded);
    return 0;
  }
  if (S.running || (frontend() && kind != 0)) return 0;
  auto* list = static_cast<PlayerSpeechClip*>(allocblock("Offset list", sizeof(PlayerSpeechClip) * kSpeechMaxClips, 0));
  SpeechSentence said;
  const int32_t count = list ? AUDSpeechBuildClips(list, kind, args, &said) : -2;
  if (count <= 0) {
    if (list) freeblock(list);
    callhook();
    return -2;
  }
  int32_t row = kSpeechFrontEndRow;
  RinkSpeechRows rows{};
  if (!frontend()) row = AUDRinkSpeechRows(gSettings.language, &rows) ? rows.archive : -1;
  if (row < 0 || reader.open(row) != 1) {
    freeblock(list);
    callhook();
    return -2;
  }
  AUDSpeechFade(frontend() ? gSettings.frontend_speech_volume : gSettings.rink_speech_volume);
  S.list = list;
  S.count = count;
  S.next = S.queued = 0;
  S.running = true;
  S.sequencerstarted = false;
  for (int32_t i = 0; i < count; ++i) {
    S.stage[static_cast<size_t>(i)] = ClipStage::skipped;
    PlayerSpeechClip& c = list[i];
    void* block = c.size > 0 && c.size <= kMaxClipBytes ? allocblock("Speech Bank", c.size, 0) : nullptr;
    const int32_t id = block ? reader.read(c.offset, block, c.size) : 0;
    if (id <= 0) {
      if (block) freeblock(block);
      c.size = 0;
      said.clip[static_cast<size_t>(i)] = -1;
      said.name[static_cast<size_t>(i)][0] = 0;
      continue;
    }
    c.word = id;
    S.patches[i] = {block, -1};
    S.stage[static_cast<size_t>(i)] = ClipStage::reading;
  }
  if (watch) watch(said);
  return 0;
}

bool AUDSpeechIsPlaying() { return ready() && sndclipstatus() == 3; }

int32_t AUDSpeechStop() {
  if (!ready()) return -1;
  if (!S.running) return 0;
  sndclipstop();
  // Every clip counts as queued: the next service ends the sentence. Reads
  // still under way are cancelled then; the sequencer is not started again.
  S.next = S.count;
  S.sequencerstarted = true;
  return 0;
}

int32_t AUDSpeechSetVolume(int32_t percent, int32_t steps) {
  if (!ready()) return -1;
  S.volume = std::clamp(percent, 0, 100);
  sndclipvolume(S.volume * 127 / 100, steps);
  return 0;
}

void AUDSpeechFade(int32_t percent, int32_t steps) { AUDSpeechSetVolume(percent, steps); }

int32_t AUDSpeechGetVolume() { return ready() ? S.volume : -1; }

// ---- the rink speech tables ------------------------------------------------------------

bool AUDRinkSpeechRows(int32_t language, RinkSpeechRows* rows) {
  static constexpr std::array<RinkSpeechRows, 4> kRows = {{{71, 283, 284}, {74, 289, 290}, {73, 287, 288}, {72, 285, 286}}};
  if (language < 0 || language > 3 || rows == nullptr) return false;
  *rows = kRows[static_cast<size_t>(language)];
  return true;
}

int32_t AUDRinkSpeechLoad() {
  AUDRinkSpeechFree();
  RinkSpeechRows rows{};
  if (!AUDRinkSpeechRows(gSettings.language, &rows)) return 0;
  S.index = static_cast<uint32_t*>(RFLoadById(rows.index, 32));
  S.sizes = static_cast<uint32_t*>(RFLoadById(rows.size, 32));
  if (S.index == nullptr || S.sizes == nullptr) {
    freetables();
    return 0;
  }
  // Clips beyond the shorter table are missing.
  S.entries = std::min(blocksize(S.index), blocksize(S.sizes)) / 4;
  if (S.entries <= 0) {
    freetables();
    return 0;
  }
  return 1;
}

void AUDRinkSpeechFree() { freetables(); }

bool AUDRinkClip(int32_t k, int32_t* offset, int32_t* size) {
  *offset = *size = 0;
  if (k < 0 || k >= S.entries) return false;
  const uint32_t o = S.index[k];
  const uint32_t n = S.sizes[k];
  if (o == 0 || uint64_t{o} + n > 0x7FFFFFFFu) return false;
  *offset = static_cast<int32_t>(o);
  *size = static_cast<int32_t>(n);
  return true;
}

// ---- the service step ------------------------------------------------------------------

bool AUDSpeechRunning() { return S.running; }

void AUDSpeechStep() {
  if (!S.running) return;
  while (S.next < S.count) {
    const int32_t i = S.next;
    if (S.stage[static_cast<size_t>(i)] == ClipStage::reading) {
      const int32_t status = reader.status(S.list[i].word);
      if (status == 0) break;
      S.stage[static_cast<size_t>(i)] = ClipStage::skipped;
      if (status == 1)
        queueclip(i);
      else
        releaseclip(i);  // a failed read plays nothing
    }
    ++S.next;
  }
  if (S.queued > 0 && S.next >= S.count / 2 + 1) {
    // Started once more than half are queued; a sequencer that ran dry
    // while later reads were still under way is started again.
    if (!S.sequencerstarted || (sndclipstatus() == 2 && sndclipview().pending > 0)) sndclipstart();
    S.sequencerstarted = true;
  }
  if (S.next < S.count || sndclipstatus() == 3) return;
  endsentence();
  callhook();
}

// ---- tests ---------------------------------------------------------------------------------

void AUDSpeechSetReader(const SpeechReader* r) { reader = r ? *r : kEngineReader; }

void AUDSpeechSetWatch(SpeechWatch w) { watch = w; }

SpeechView AUDSpeechView() {
  int32_t patches = 0;
  if (S.patches)
    for (int32_t i = 0; i < kSpeechPatches; ++i) patches += S.patches[i].patch >= 0;
  return SpeechView{S.started, S.mode, S.running, S.sequencerstarted, S.count, S.next,
                    S.volume, S.bank, patches, S.entries, S.queued};
}

const PlayerSpeechClip* AUDSpeechClips() { return S.running ? S.list : nullptr; }

void AUDResetSpeech() {
  S = Speech{};
  hornimage = nullptr;
  reader = kEngineReader;
  watch = nullptr;
}
