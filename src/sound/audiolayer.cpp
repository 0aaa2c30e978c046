// The game's audio layer: driver, bank slots, effect queue, positioned
// play, pause, the service task, the archive directory look-up and the
// match's audio start and stop.
#include "sound/audiolayer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "cmn/archive.h"
#include "cmn/files.h"
#include "cmn/maths.h"
#include "cmn/memory.h"
#include "cmn/timer.h"
#include "shell/config.h"
#include "shell/gamemain.h"
#include "shell/rfload.h"
#include "sound/ambience.h"
#include "sound/audio.h"
#include "sound/audio_testseam.h"
#include "sound/audiosubsys.h"
#include "sound/banks.h"
#include "sound/driver.h"
#include "sound/mixer.h"

namespace {

struct BankSlot {
  void* image = nullptr;  // the file image or the "bhdr" block holding the bank
  int32_t handle = -1;
};

struct PauseRecord {
  bool sfx = false, crowd = false, streamer = false, speech = false;
  bool paused = false;
  int32_t blockcount = 0;
};

struct AudioLayer {
  bool open = false;
  // The driver was already open when the layer opened it (a capture set up
  // by the match runner): the layer then leaves closing it to its owner.
  bool borrowed = false;
  bool sfx = false, crowd = false, streamer = false, speech = false;
  int32_t master = 127;  // stored 0..127
  int32_t sfxvolume = 100;
  int32_t reverblevel = 0;
  PauseRecord pause;
  int32_t clipstate = 0;
  int32_t clipentry = -1;
  std::array<BankSlot, kAudSlots> slots{};
  EffectQueueEntry* queue = nullptr;
};
AudioLayer L;

EffectParams lastrequest{};
bool gamerunning = false;
std::vector<std::string> gamecalls;

constexpr int32_t kServiceInterval = 10;

int32_t servicetask(int32_t, int32_t) { return AUDService(); }

int32_t slotfile(int32_t slot) {
  const AudioBankSlotFiles& f = AudioBankSlotTable[static_cast<size_t>(slot)];
  return gSettings.audio_quality == 2 ? f.quality2 : f.other;
}

// Effects of the variant and crowd-reaction banks follow the crowd volume.
int32_t layervolume(int32_t slot) { return slot >= 4 && slot <= 14 ? AUDCrowdGetVolume() : L.sfxvolume; }

// The first free queue entry, -1 when all 16 are busy.
int32_t freeentry() {
  for (int32_t i = 0; i < kAudQueueEntries; ++i)
    if (L.queue[i].voice == -1) return i;
  return -1;
}

// The common checks of the play calls: 1 to go on, else the answer.
int32_t playcheck(int32_t slot, bool pausetest, int32_t* answer) {
  if (!L.sfx) return *answer = -1, 0;
  if (slot < 0 || slot >= kAudSlots) return *answer = -4, 0;
  if (L.slots[static_cast<size_t>(slot)].image == nullptr) return *answer = 0, 0;
  if (pausetest && L.pause.paused && slot != kAudMenuSlot) return *answer = 0, 0;
  return 1;
}

// Starts a request on the first free entry: the entry and the voice (0
// for a silent request, which starts nothing), or -6.
int32_t startentry(int32_t slot, int32_t sound, EffectParams& p, int32_t* voice) {
  const int32_t e = freeentry();
  if (e < 0) return -6;
  int32_t v = 0;
  p.bank = static_cast<uint8_t>(L.slots[static_cast<size_t>(slot)].handle);
  p.patch = sound;
  lastrequest = p;
  if (p.volume != 0) {
    v = sndplayfx(&p);
    if (v < 0) return -6;
  }
  L.queue[e] = {static_cast<uint8_t>(slot), static_cast<uint8_t>(sound), v};
  if (voice) *voice = v;
  return e;
}

EffectParams request(int32_t volume127) {
  EffectParams p;
  sndinitfxparams(&p);
  p.volume = static_cast<uint8_t>(std::clamp(volume127, 0, 127));
  return p;
}

int32_t playplaced(int32_t slot, int32_t sound, const int32_t offset[3], int32_t heading, bool surround) {
  int32_t answer = 0;
  if (!playcheck(slot, true, &answer)) return answer;
  const int32_t h = fixdist(offset[0], offset[2]);
  const int32_t d = fixdist(offset[1], h);
  const int32_t a = (fixatan2(offset[0], offset[2]) + heading) & 0xFFFF;
  const int64_t near = std::max<int64_t>(0, 10000 - int64_t{d});
  const int32_t volume = static_cast<int32_t>(int64_t{layervolume(slot)} * near / 10000) * 127 / 100;
  EffectParams p = request(volume);
  const int64_t s = int64_t{64} * fixsin(a);
  const int64_t rounded = (s >= 0 ? s + 32768 : s - 32768) / 65536;
  p.pan = static_cast<uint8_t>(std::clamp<int64_t>(64 + rounded, 0, 127));
  p.azimuth = static_cast<uint16_t>(a);
  if (surround && a > 0x4000 && a < 0xC000) {
    // Behind the listener: the rear copy, placed by angle and elevation.
    sound += 64;
    p.surround = 1;
    p.elevation = static_cast<int16_t>(fixatan2(h, offset[1]) - 0x4000);
  }
  int32_t voice = 0;
  const int32_t e = startentry(slot, sound, p, &voice);
  return e < 0 ? e : voice;
}

// Stops and frees every busy entry that matches (slot or sound -1: any).
void stopmatching(int32_t slot, int32_t sound) {
  for (int32_t i = 0; i < kAudQueueEntries; ++i) {
    EffectQueueEntry& q = L.queue[i];
    if (q.voice == -1) continue;
    if (slot >= 0 && q.slot != slot) continue;
    if (sound >= 0 && q.sound != sound) continue;
    if (q.voice != 0 && sndfxdone(q.voice) == 0) sndstop(q.voice);
    q.voice = -1;
  }
}

// Registers a loaded image as the slot's bank; a bank that asks for it is
// moved into a "bhdr" block of its own size and the file image freed. On
// failure the image is freed and the slot stays empty, so that no later
// release reaches the bank table with -1 (which releases every bank).
int32_t registerslot(int32_t slot, void* image, uint32_t flags) {
  BankSlot& b = L.slots[static_cast<size_t>(slot)];
  int32_t handle = -1;
  const int32_t size = blocksize(image);
  const int32_t rc = size > 0 ? sndregisterbankself(&handle, image, static_cast<size_t>(size)) : -7;
  if (rc < 0 || handle < 0) {
    freeblock(image);
    b = {};
    return -2;
  }
  if (rc == 7) {
    const int32_t banksize = sndbanksize(handle);
    void* moved = banksize > 0 ? allocblock("bhdr", banksize, flags) : nullptr;
    if (moved == nullptr || sndmovebank(moved, handle) < 0) {
      if (moved) freeblock(moved);
      sndreleasebank(handle);
      freeblock(image);
      b = {};
      return moved == nullptr ? -5 : -2;
    }
    freeblock(image);
    image = moved;
  }
  b.image = image;
  b.handle = handle;
  return 0;
}

// One random variant of a group (first..last) other than avoid.
int32_t drawvariant(int32_t first, int32_t last, int32_t avoid) {
  const int32_t count = last - first + 1;
  int32_t n = first + std::rand() % count;
  while (n == avoid) n = first + std::rand() % count;
  return n;
}

constexpr std::array<std::array<int32_t, 2>, 3> kVariantGroups = {{{4, 6}, {7, 10}, {11, 14}}};

// ---- the current archive's directory ----

struct BigDirectory {
  std::array<uint8_t, kBigDirFirstRead> buf{};  // the current directory buffer
  uint8_t* bigger = nullptr;                    // "biggerfile buf" for longer ones
  int32_t length = 0;                           // bytes of directory held
  char name[kBigFileNameSize] = {};             // the archive they belong to
};
BigDirectory bigdir;

const uint8_t* bigdirbytes() { return bigdir.bigger ? bigdir.bigger : bigdir.buf.data(); }

void forgetbigdir() {
  if (bigdir.bigger) freeblock(bigdir.bigger);
  bigdir.bigger = nullptr;
  bigdir.length = 0;
  bigdir.name[0] = 0;
}

}  // namespace

// ---- the driver -----------------------------------------------------------------------

int32_t AUDInit(int32_t request) {
  if (L.open) return 0;
  L.sfx = L.crowd = L.streamer = false;
  L.clipstate = 0;
  L.clipentry = -1;
  AUDSpeechSetDoneHook(nullptr);
  const int32_t caps = sndcaps(-1);
  const bool low = gSettings.audio_quality == 0 && request == -1 && (caps & 1) != 0;
  L.borrowed = sndisopen();
  // The request only chooses between the low-quality format and the
  // device's best one: the callers' words (6 from the front end and the
  // intro, 0 after it) name no sample layout and rate, and handed on as a
  // format they would open no device at all.
  if (sndinit(low ? 0x202 : -1, -1) != 0) return -1;
  L.open = true;
  // The stored volume is applied as stored (a percent read back through
  // x 127 / 100 again would creep up on every open).
  sndsetmastervolume(L.master);
  L.reverblevel = 0;
  sndsetqualitybias(gSettings.audio_quality != 0 ? 100 : -100);
  delsystemtask(servicetask);
  addsystemtask(servicetask, kServiceInterval, kServiceInterval);
  return 0;
}

void AUDInit() { AUDInit(-1); }

void AUDShutdown() {
  if (!L.open) return;
  // A paused layer keeps its sub-systems behind cleared flags: end the
  // pause so that each is shut down rather than left running.
  AUDResume();
  if (L.sfx) AUDSFXShutdown();
  if (L.crowd) AUDCrowdShutdown();
  if (L.streamer) AUDStreamShutdown();
  if (L.speech) AUDSpeechShutdown();
  L.streamer = L.speech = false;
  delsystemtask(servicetask);
  if (!L.borrowed) sndexit();
  L.open = false;
  L.borrowed = false;
}

bool AUDIsReady(int32_t n) {
  if (!L.open) return false;
  switch (n) {
    case 0: return true;
    case 1: return L.sfx;
    case 2: return L.crowd;
    case 3: return L.streamer;
    case 4: return L.speech;
    default: return false;
  }
}

void AUDSetReady(int32_t n, bool ready) {
  if (n == 1) L.sfx = ready;
  if (n == 2) L.crowd = ready;
  if (n == 3) L.streamer = ready;
  if (n == 4) L.speech = ready;
}

int32_t AUDSetMasterVolume(int32_t percent) {
  if (!L.open) return -1;
  L.master = std::clamp(percent, 0, 100) * 127 / 100;
  return sndsetmastervolume(L.master) == 0 ? 0 : -2;
}

int32_t AUDGetMasterVolume() { return L.open ? L.master * 100 / 127 : -1; }

int32_t AUDSetFormat(int32_t kind, int32_t word) {
  if (!L.open) return -1;
  const int32_t format = kind == 0 ? 0x2008 : kind == 1 ? 0x12008 : kind == 2 ? 0x2004 : word;
  return sndreopen(format, -1);
}

int32_t AUDReverbOn() {
  if (sndsetreverb(0, 24, 30, -1, -1) != 0) return -2;
  L.reverblevel = 24;
  return 0;
}

int32_t AUDReverbOff() {
  if (sndsetreverb(0, 0, 0, -1, -1) != 0) return -2;
  L.reverblevel = 0;
  return 0;
}

// ---- effect banks and the queue -------------------------------------------------

int32_t AUDSFXInit() {
  if (!L.open) return -1;
  if (L.sfx) return 0;
  auto* q = static_cast<EffectQueueEntry*>(allocblock("SFX Queue", sizeof(EffectQueueEntry) * kAudQueueEntries, 0));
  if (q == nullptr) return -5;
  for (int32_t i = 0; i < kAudQueueEntries; ++i) q[i] = {0, 0, -1};
  L.queue = q;
  L.slots.fill(BankSlot{});
  L.sfx = true;
  return 0;
}

int32_t AUDSFXShutdown() {
  if (!L.sfx) return -1;
  AUDSFXStopAll();
  for (int32_t s = 0; s < kAudSlots; ++s) AUDSFXFreeBank(s);
  freeblock(L.queue);
  L.queue = nullptr;
  L.sfx = false;
  if (L.clipstate != 0) L.clipstate = 0;
  L.clipentry = -1;
  return 0;
}

int32_t AUDSFXLoadBank(int32_t slot, uint32_t flags) {
  if (!L.sfx) return -1;
  if (slot < 0 || slot >= kAudLoadableSlots) return -6;
  if (L.slots[static_cast<size_t>(slot)].image != nullptr) return 0;
  const int32_t row = slotfile(slot);
  if (row < 0) return -5;
  void* image = RFLoadById(row, flags);
  if (image == nullptr) return -5;
  return registerslot(slot, image, flags);
}

int32_t AUDSFXFreeBank(int32_t slot) {
  if (!L.sfx) return -1;
  if (slot < 0 || slot >= kAudSlots) return -6;
  BankSlot& b = L.slots[static_cast<size_t>(slot)];
  if (b.image == nullptr) return 0;
  // The entries of the bank's voices go with it.
  stopmatching(slot, -1);
  if (b.handle >= 0) sndreleasebank(b.handle);
  freeblock(b.image);
  b = {};
  return 0;
}

void AUDSFXSetVolume(int32_t percent) { L.sfxvolume = std::clamp(percent, 0, 100); }
int32_t AUDSFXGetVolume() { return L.sfxvolume; }

int32_t AUDSFXPlayBank(int32_t slot, int32_t sound) {
  int32_t answer = 0;
  if (!playcheck(slot, true, &answer)) return answer;
  EffectParams p = request(layervolume(slot) * 127 / 100);
  return startentry(slot, sound, p, nullptr);
}

int32_t AUDSFXPlayBankKey(int32_t slot, int32_t sound, int32_t percent) {
  int32_t answer = 0;
  if (!playcheck(slot, false, &answer)) return answer;
  EffectParams p = request(L.sfxvolume * 127 / 100);
  p.key = static_cast<uint8_t>(42 + std::clamp(percent, 0, 100) * 32 / 100);
  int32_t voice = 0;
  const int32_t e = startentry(slot, sound, p, &voice);
  return e < 0 ? e : voice;
}

int32_t AUDSFXPlayBankPan(int32_t slot, int32_t sound, int32_t percent) {
  int32_t answer = 0;
  if (!playcheck(slot, false, &answer)) return answer;
  EffectParams p = request(L.sfxvolume * 127 / 100);
  p.pan = static_cast<uint8_t>(64 + std::clamp(percent, -100, 100) * 63 / 100);
  int32_t voice = 0;
  const int32_t e = startentry(slot, sound, p, &voice);
  return e < 0 ? e : voice;
}

int32_t AUDSFXPlayStereo(int32_t slot, int32_t sound, const int32_t offset[3], int32_t heading) {
  return playplaced(slot, sound, offset, heading, false);
}

int32_t AUDSFXPlaySurround(int32_t slot, int32_t sound, const int32_t offset[3], int32_t heading) {
  return playplaced(slot, sound, offset, heading, true);
}

int32_t AUDSFXStopSound(int32_t slot, int32_t sound) {
  if (!L.sfx) return -1;
  stopmatching(slot, sound);
  return 0;
}

int32_t AUDSFXStopBank(int32_t slot) {
  if (!L.sfx) return -1;
  stopmatching(slot, -1);
  return 0;
}

int32_t AUDSFXStopAll() {
  if (!L.sfx) return -1;
  stopmatching(-1, -1);
  return 0;
}

int32_t AUDSFXLoadedVariant(int32_t slot) {
  for (const auto& g : kVariantGroups) {
    if (slot < g[0] || slot > g[1]) continue;
    for (int32_t s = g[0]; s <= g[1]; ++s)
      if (L.slots[static_cast<size_t>(s)].image != nullptr) return s;
    return -1;
  }
  return L.slots[0].image != nullptr ? 0 : -1;
}

int32_t AUDSFXReap() {
  if (!L.sfx) return 0;
  for (int32_t i = 0; i < kAudQueueEntries; ++i) {
    EffectQueueEntry& q = L.queue[i];
    if (q.voice == -1) continue;
    if (q.voice == 0 || sndfxdone(q.voice) != 0) q.voice = -1;
  }
  return 0;
}

// ---- pause ------------------------------------------------------------------------------

int32_t AUDPause() {
  if (!L.pause.paused) {
    L.pause.sfx = L.sfx;
    L.pause.crowd = L.crowd;
    L.pause.streamer = L.streamer;
    L.pause.speech = L.speech;
    L.pause.paused = true;
    ++L.pause.blockcount;
    L.crowd = L.streamer = L.speech = false;
  }
  return L.open ? 1 : 0;
}

void AUDResume() {
  if (!L.pause.paused) return;
  L.sfx = L.pause.sfx;
  L.crowd = L.pause.crowd;
  L.streamer = L.pause.streamer;
  L.speech = L.pause.speech;
  L.pause.paused = false;
  L.pause.blockcount = 0;
}

int32_t AUDBlockCount() { return L.pause.blockcount; }

// ---- the service task ----------------------------------------------------------------

int32_t AUDClipLoaded(void* image) {
  if (!L.sfx || L.clipstate != 0 || image == nullptr || L.slots[kAudClipSlot].image != nullptr) return -1;
  L.slots[kAudClipSlot] = {image, -1};
  L.clipstate = 1;
  return 0;
}

int32_t AUDClipState() { return L.clipstate; }

int32_t AUDService() {
  if (L.clipstate == 1) {
    BankSlot& b = L.slots[kAudClipSlot];
    void* image = b.image;
    b = {};
    L.clipstate = 0;
    if (L.sfx && image != nullptr && registerslot(kAudClipSlot, image, 0) == 0) {
      const int32_t e = AUDSFXPlayBank(kAudClipSlot, 0);
      if (e >= 0 && L.slots[kAudClipSlot].image != nullptr && L.queue[e].slot == kAudClipSlot) {
        L.clipstate = 2;
        L.clipentry = e;
      } else {
        AUDSFXFreeBank(kAudClipSlot);
      }
    } else if (image != nullptr && !L.sfx) {
      freeblock(image);
    }
  } else if (L.clipstate == 2 && L.sfx) {
    EffectQueueEntry& q = L.queue[L.clipentry];
    if (q.voice == -1 || q.voice == 0 || sndfxdone(q.voice) != 0) {
      q.voice = -1;
      AUDSFXFreeBank(kAudClipSlot);
      L.clipstate = 0;
      L.clipentry = -1;
    }
  }
  if (L.sfx) AUDSFXReap();
  if (L.crowd) AUDCrowdServiceStop();
  if (L.streamer && AUDMusicQueueOpen()) AUDMusicQueueStep();
  if (L.speech && AUDSpeechRunning()) AUDSpeechStep();
  return 0;
}

// ---- the current archive's directory -------------------------------------------------

int32_t AUDBigFileReadDir() {
  const char* name = getbigfilename();
  if (name == nullptr || name[0] == 0) return 0;
  if (bigdir.length > 0 && std::strcmp(bigdir.name, name) == 0) return 1;
  forgetbigdir();
  int32_t handle = 0, offset = 0, size = 0;
  if (openhandle0(name, &handle, &offset, &size) != 1) return 0;
  const int32_t first = std::min<int32_t>(size, kBigDirFirstRead);
  bool ok = first > 0 && readhandle(handle, bigdir.buf.data(), first) == first;
  int64_t length = 0;
  if (ok) {
    length = bigheadersize(BigImage(bigdir.buf.data(), static_cast<size_t>(first)));
    ok = length > 0 && length <= size;
  }
  if (ok && length > kBigDirFirstRead) {
    // A longer directory: the bytes already read move into a block of the
    // whole directory and the rest is read behind them.
    bigdir.bigger = static_cast<uint8_t*>(allocblock("biggerfile buf", static_cast<int32_t>(length), 0));
    ok = bigdir.bigger != nullptr;
    if (ok) {
      std::memcpy(bigdir.bigger, bigdir.buf.data(), kBigDirFirstRead);
      const int32_t rest = static_cast<int32_t>(length) - kBigDirFirstRead;
      ok = readhandle(handle, bigdir.bigger + kBigDirFirstRead, rest) == rest;
    }
  }
  closehandle(handle);
  if (ok) {
    const BigImage dir(bigdirbytes(), static_cast<size_t>(length));
    ok = bigdirectoryvalid(dir, static_cast<uint64_t>(size));
  }
  if (!ok) {
    forgetbigdir();
    return 0;
  }
  bigdir.length = static_cast<int32_t>(length);
  std::snprintf(bigdir.name, sizeof bigdir.name, "%s", name);
  return 1;
}

int32_t AUDBigFileFind(const char* name, int32_t* length, int32_t* offset) {
  if (length) *length = 0;
  if (offset) *offset = 0;
  if (name == nullptr || AUDBigFileReadDir() != 1) return 0;
  uint32_t off = 0, size = 0;
  const BigImage dir(bigdirbytes(), static_cast<size_t>(bigdir.length));
  if (locatebigentrya(dir, name, 0, &off, &size, 0) == nullptr) return 0;
  if (length) *length = static_cast<int32_t>(size);
  if (offset) *offset = static_cast<int32_t>(off);
  return 1;
}

// ---- the match ------------------------------------------------------------------------

// The match's intro wait has run already (bounded, and skipped headless)
// when the match set-up calls this.
void AUDGameStart() {
  gamecalls.push_back("AUDGameStart");
  gamerunning = true;
  if (nosoundflag == 0) {
    AUDInit(-1);
    AUDStreamInit();
    if (gSettings.crowd_volume > 0) AUDCrowdInit(gSettings.crowd_volume, 256, 0);
    if (gSettings.rink_speech_volume > 0) {
      AUDSpeechInit(4);
      AUDRinkSpeechLoad();
    }
    if (gSettings.sound_volume > 0 && AUDSFXInit() == 0) {
      constexpr uint32_t kFlags = 896;
      AUDSFXLoadBank(3, kFlags);
      for (const auto& g : kVariantGroups) AUDSFXLoadBank(drawvariant(g[0], g[1], -1), kFlags);
      AUDSFXLoadBank(2, kFlags);
      AUDSFXLoadBank(15, kFlags);
      AUDSFXSetVolume(gSettings.sound_volume);
    }
    if (gSettings.organ_volume > 0) DITLoadIndex();
    CDMInit();
  }
  PBPInit();
}

void AUDGameStop() {
  gamecalls.push_back("AUDGameStop");
  gamerunning = false;
  if (nosoundflag == 0) {
    AUDResume();
    AUDCrowdShutdown();
    AUDSpeechShutdown();
    AUDRinkSpeechFree();
    AUDSFXShutdown();
    AUDStreamShutdown();
    AUDShutdown();
    DITFreeIndex();
    CDMShutdown();
  }
  PBPShutdown();
}

void AUDGameFadeOut(int32_t streamtoo) {
  const int32_t length = timerfrequency.load() > 0 ? timerfrequency.load() / 4 : 30;
  AUDCrowdSetVolume(0, length);
  if (streamtoo != 0) AUDStreamSetVolume(0, length);
  AUDSpeechFade(0, length);
  AUDSFXStopAll();
  CDMPause();
}

void AUDGameSetVolumes() {
  const int32_t length = timerfrequency.load() > 0 ? timerfrequency.load() / 2 : 60;
  AUDCrowdSetVolume(gSettings.crowd_volume, length);
  AUDSpeechFade(gSettings.rink_speech_volume, length);
  AUDStreamSetVolume(gSettings.organ_volume != 0 ? gSettings.organ_volume : gSettings.pbp_volume, length);
  CDMResume();
}

void AUDSwapCrowdBanks() {
  for (const auto& g : kVariantGroups) {
    const int32_t old = AUDSFXLoadedVariant(g[0]);
    if (old < 0) continue;
    AUDSFXStopBank(old);
    AUDSFXFreeBank(old);
    AUDSFXLoadBank(drawvariant(g[0], g[1], old), 768);
  }
}

// ---- state for tests and the match-wide reset ---------------------------------------------

bool AUDGameRunning() { return gamerunning; }
std::vector<std::string>& audiocalls() { return gamecalls; }

int32_t AUDSlotHandle(int32_t slot) {
  if (slot < 0 || slot >= kAudSlots) return -1;
  return L.slots[static_cast<size_t>(slot)].image ? L.slots[static_cast<size_t>(slot)].handle : -1;
}

const EffectQueueEntry* AUDQueue() { return L.sfx ? L.queue : nullptr; }
const EffectParams& AUDLastRequest() { return lastrequest; }

void AUDResetLayer() {
  AUDShutdown();
  CDMResetManager();
  DITResetState();
  AUDStreamResetState();
  AUDSpeechShutdown();
  AUDResetSpeech();
  AUDResetAmbience();
  forgetbigdir();
  L = AudioLayer{};
  lastrequest = EffectParams{};
}

void AUDResetState() {
  gamecalls.clear();
  gamerunning = false;
  AUDResetGameEffects();
}
