// The crowd engine (see crowd.h): the definition's checks, the layer
// voices, the event envelope and the step that turns the crowd level into
// layer volumes and bends.
#include "sound/crowd.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "sound/banks.h"
#include "sound/driver.h"
#include "sound/mixer.h"

namespace {

constexpr int32_t kOne = 65536;
constexpr int32_t kUnsent = 255;

enum Phase : int32_t { kAttack = 0, kDecay = 1, kRise = 2, kFall = 3 };

struct Crowd {
  int32_t state = kCrowdNone;
  int32_t bank = -1;
  uint8_t* block = nullptr;  // the definition as loaded
  size_t size = 0;
  CrowdDefinition header{};  // a copy of its header, read without alignment worries
  int32_t weight = 0;        // w = percent x 512 / 100
  int32_t baselevel = 0;
  std::atomic<int32_t> basetarget{0};
  int32_t eventlevel = 0;   // 16.16
  int32_t eventtarget = 0;  // 16.16
  int32_t eventstep = 0;    // 16.16
  int32_t phase = kAttack;
  int32_t event = 0;
  int32_t master = 0;  // 16.16
  int32_t masterstep = 0;
  int32_t mastertarget = 0;
  uint8_t storedvolume = 0;
  std::array<int32_t, kCrowdLayers> layer{};
  std::array<int32_t, kCrowdLayers> sentvolume{};
  std::array<int32_t, kCrowdLayers> sentbend{};
  int32_t layercount = 0;
  int32_t level = 0;
};

Crowd crowd;

struct AudioLock {
  AudioLock() { lockaudio(); }
  ~AudioLock() { unlockaudio(); }
  AudioLock(const AudioLock&) = delete;
  AudioLock& operator=(const AudioLock&) = delete;
};

// Byte offset in the block of a layer's table, or -1 when the table does not
// lie wholly inside the block.
int64_t tableat(const CrowdDefinition& h, size_t size, int32_t layer, bool pitch) {
  const size_t field = pitch ? offsetof(CrowdDefinition, pitchtable) : offsetof(CrowdDefinition, volumetable);
  const int32_t offset = pitch ? h.pitchtable[layer] : h.volumetable[layer];
  const int64_t at = static_cast<int64_t>(field) + 4 * layer + offset;
  if (at < 0 || at + kCrowdTableSize > static_cast<int64_t>(size)) return -1;
  return at;
}

bool haslayer(int32_t layer) { return crowd.header.layersound[layer] >= 0; }

void playsound(int32_t sound, int32_t volume) {
  EffectParams r;
  sndinitfxparams(&r);
  r.bank = static_cast<uint8_t>(crowd.bank);
  r.patch = sound;
  r.volume = static_cast<uint8_t>(std::clamp(volume, 0, 127));
  // A failed start leaves its layer without a voice: the step skips it.
  const int32_t handle = sndplayfx(&r);
  (void)handle;
}

// Starts every layer that has a sound, silent; the last values sent are
// forgotten so that the next step sends both. Lock held.
void startlayers() {
  crowd.layercount = 0;
  for (int32_t i = 0; i < kCrowdLayers; ++i) {
    crowd.layer[i] = -1;
    crowd.sentvolume[i] = kUnsent;
    crowd.sentbend[i] = kUnsent;
    if (!haslayer(i)) continue;
    EffectParams r;
    sndinitfxparams(&r);
    r.bank = static_cast<uint8_t>(crowd.bank);
    r.patch = crowd.header.layersound[i];
    r.volume = 0;
    const int32_t handle = sndplayfx(&r);
    crowd.layer[i] = handle >= 0 ? handle : -1;
    crowd.layercount = i + 1;
  }
}

// Lock held.
void stoplayers() {
  for (int32_t i = 0; i < kCrowdLayers; ++i) {
    if (crowd.layer[i] >= 0) sndstoplocked(crowd.layer[i]);
    crowd.layer[i] = -1;
  }
}

int32_t clamplevel(int64_t level) { return static_cast<int32_t>(std::clamp<int64_t>(level, 0, kCrowdMaxLevel)); }

// A wander level with its spread drawn, clamped to 0..511, as 16.16.
int32_t wandertarget(int16_t level, int16_t spread) {
  return clamplevel(int64_t{level} + sndrandomspread(spread)) * kOne;
}

// A wander duration with its spread drawn: at least 1 update.
int64_t wanderupdates(int32_t time, int32_t spread) {
  return std::max<int64_t>(1, int64_t{time} + sndrandomspread(spread));
}

// A step of at least 1 (16.16) per update, so that no phase can freeze.
int32_t atleastone(int64_t step) { return static_cast<int32_t>(std::clamp<int64_t>(step, 1, 0x7FFFFFFF)); }

// Moves the event level one step in the phase's direction; true when it
// has reached (or passed) the target, on which it then lies.
bool moveevent(bool up) {
  const int64_t step = std::max(crowd.eventstep, 1);
  const int64_t next = int64_t{crowd.eventlevel} + (up ? step : -step);
  const bool reached = up ? next >= crowd.eventtarget : next <= crowd.eventtarget;
  crowd.eventlevel = reached ? crowd.eventtarget : static_cast<int32_t>(next);
  return reached;
}

void beginrise() {
  crowd.eventtarget = wandertarget(crowd.header.highlevel, crowd.header.highspread);
  const int64_t n = wanderupdates(crowd.header.risetime, crowd.header.risespread);
  crowd.eventstep = atleastone((int64_t{crowd.eventtarget} - crowd.eventlevel) / n);
  crowd.phase = kRise;
}

void stepenvelope() {
  switch (crowd.phase) {
    case kAttack: {
      if (!moveevent(true)) return;
      crowd.eventtarget = wandertarget(crowd.header.lowlevel, crowd.header.lowspread);
      const CrowdEventRecord& e = crowd.header.events[crowd.event];
      const int64_t n = std::max<int64_t>(1, int64_t{e.decayfactor} * 33 / 65536);
      const int64_t span = crowd.eventtarget < crowd.eventlevel ? int64_t{crowd.eventlevel} - crowd.eventtarget : kOne;
      crowd.eventstep = atleastone(span / n);
      crowd.phase = kDecay;
      return;
    }
    case kDecay:
    case kFall:
      if (moveevent(false)) beginrise();
      return;
    case kRise: {
      if (!moveevent(true)) return;
      crowd.eventtarget = wandertarget(crowd.header.lowlevel, crowd.header.lowspread);
      const int64_t n = wanderupdates(crowd.header.falltime, crowd.header.fallspread);
      crowd.eventstep = atleastone((int64_t{crowd.eventlevel} - crowd.eventtarget) / n);
      crowd.phase = kFall;
      return;
    }
    default:
      crowd.phase = kAttack;
  }
}

// Sends each layer its volume and bend at the crowd level, only when they
// changed since the last send.
void applylayers() {
  const int64_t event = crowd.eventlevel >> 16;
  crowd.level = clamplevel((event * (512 - crowd.weight) + int64_t{crowd.baselevel} * crowd.weight) >> 9);
  for (int32_t i = 0; i < crowd.layercount; ++i) {
    if (crowd.layer[i] < 0) continue;
    const int8_t* volumes = sndcrowdtable(i, false);
    const int8_t* bends = sndcrowdtable(i, true);
    if (volumes == nullptr || bends == nullptr) continue;
    const int32_t volume = std::clamp((int32_t{volumes[crowd.level]} * crowd.master) >> 23, 0, 127);
    const int32_t bend = std::clamp<int32_t>(bends[crowd.level], 0, 127);
    if (bend != crowd.sentbend[i]) {
      sndpitchbendlocked(crowd.layer[i], bend);
      crowd.sentbend[i] = bend;
    }
    if (volume != crowd.sentvolume[i]) {
      sndsetvolumelocked(crowd.layer[i], volume);
      crowd.sentvolume[i] = volume;
    }
  }
}

// The master ramp; false when a fade-out has just ended (the layers are
// stopped and nothing more happens this update).
bool stepmaster() {
  if (crowd.state == kCrowdFadingOut) {
    crowd.master = static_cast<int32_t>(std::max<int64_t>(int64_t{crowd.master} + crowd.masterstep, crowd.mastertarget));
    if (crowd.master > crowd.mastertarget) return true;
    crowd.masterstep = 0;
    stoplayers();
    crowd.state = kCrowdFadedOut;
    return false;
  }
  if (crowd.masterstep > 0) {
    crowd.master = static_cast<int32_t>(std::min<int64_t>(int64_t{crowd.master} + crowd.masterstep, crowd.mastertarget));
    if (crowd.master >= crowd.mastertarget) crowd.masterstep = 0;
  } else if (crowd.masterstep < 0) {
    // A ramp down of a playing crowd (sndcrowdramp): it stays playing.
    crowd.master = static_cast<int32_t>(std::max<int64_t>(int64_t{crowd.master} + crowd.masterstep, crowd.mastertarget));
    if (crowd.master <= crowd.mastertarget) crowd.masterstep = 0;
  }
  return true;
}

void crowdendhook() { sndcrowdend(); }

}  // namespace

const int8_t* sndcrowdtable(int32_t layer, bool pitch) {
  if (crowd.block == nullptr || layer < 0 || layer >= kCrowdLayers || !haslayer(layer)) return nullptr;
  // Checked at the start against the block's size.
  const int64_t at = tableat(crowd.header, crowd.size, layer, pitch);
  if (at < 0) return nullptr;
  return reinterpret_cast<const int8_t*>(crowd.block + at);
}

int32_t sndcrowdstart(int32_t bank, void* definition, size_t size) {
  if (!sndisopen()) return -10;
  if (crowd.state != kCrowdNone) return -1;
  if (definition == nullptr || size < sizeof(CrowdDefinition)) return -7;
  CrowdDefinition h;
  std::memcpy(&h, definition, sizeof h);
  if (std::memcmp(h.magic, "CRDl", 4) != 0) return -7;
  if (h.version != kCrowdVersion) return -11;
  for (int32_t i = 0; i < kCrowdLayers; ++i) {
    if (h.layersound[i] < 0) continue;
    if (tableat(h, size, i, false) < 0 || tableat(h, size, i, true) < 0) return -7;
  }
  // The offsets stay as they are and are resolved on each use; the flag
  // only records that the definition has been in use.
  auto* block = static_cast<uint8_t*>(definition);
  block[offsetof(CrowdDefinition, relocated)] = 1;
  h.relocated = 1;
  crowd.bank = bank;
  crowd.block = block;
  crowd.size = size;
  crowd.header = h;
  crowd.weight = std::min<int32_t>(h.baseweight, 100) * 512 / 100;
  crowd.layer.fill(-1);
  crowd.layercount = 0;
  crowd.state = kCrowdBound;
  sndexithooks().crowdend = crowdendhook;
  sndsetcrowdstep(sndcrowdstep);
  return 0;
}

int32_t sndcrowdplay(int32_t volume) {
  if (!sndisopen()) return -10;
  if (volume < 0 || volume > 127) return -8;
  AudioLock lock;
  if (crowd.state != kCrowdBound) return -1;
  crowd.eventlevel = crowd.eventtarget = crowd.eventstep = 0;
  crowd.phase = kAttack;
  crowd.event = 0;
  crowd.baselevel = 0;
  crowd.basetarget = 0;
  crowd.storedvolume = static_cast<uint8_t>(volume);
  crowd.master = crowd.mastertarget = volume * kOne;
  crowd.masterstep = 0;
  startlayers();
  crowd.state = kCrowdPlaying;
  sndcrowdevent(crowd.header.startevent);
  return 0;
}

int32_t sndcrowdevent(int32_t n) {
  if (!sndisopen()) return -10;
  AudioLock lock;
  if (crowd.state != kCrowdPlaying) return -1;
  if (n < 0 || n >= kCrowdEvents || crowd.header.events[n].active == 0) return -8;
  const CrowdEventRecord& e = crowd.header.events[n];
  const int32_t level = crowd.eventlevel >> 16;
  if (level < e.peak) {
    // The target stays within the tables' levels whatever the file says.
    crowd.eventtarget = clamplevel(std::min<int64_t>(int64_t{level} + e.rise, e.peak)) * kOne;
    // A step of 0 or below from a file would never reach the target: it
    // takes one level an update instead.
    crowd.eventstep = e.attackstep > 0 ? e.attackstep : kOne;
    crowd.phase = kAttack;
    crowd.event = n;
  }
  if (e.oneshot >= 0) playsound(e.oneshot, crowd.master >> 16);
  return 0;
}

int32_t sndcrowdlevel(int32_t level) {
  if (!sndisopen()) return -10;
  if (level < 0 || level > kCrowdMaxLevel) return -8;
  crowd.basetarget = level;
  return 0;
}

int32_t sndcrowdfadeout(int32_t updates) {
  if (!sndisopen()) return -10;
  AudioLock lock;
  if (crowd.state != kCrowdPlaying) return -1;
  crowd.mastertarget = 0;
  crowd.masterstep = -std::max(crowd.master / std::max(updates, 1), 1);
  crowd.state = kCrowdFadingOut;
  return 0;
}

int32_t sndcrowdfadein(int32_t updates) {
  if (!sndisopen()) return -10;
  AudioLock lock;
  if (crowd.state != kCrowdFadedOut && crowd.state != kCrowdFadingOut) return -1;
  crowd.mastertarget = crowd.storedvolume * kOne;
  crowd.masterstep = std::max(crowd.storedvolume * kOne / std::max(updates, 1), 1);
  if (crowd.state == kCrowdFadedOut) startlayers();
  crowd.state = kCrowdPlaying;
  return 0;
}

int32_t sndcrowdramp(int32_t volume, int32_t updates) {
  if (!sndisopen()) return -10;
  if (volume < 0 || volume > 127) return -8;
  AudioLock lock;
  if (crowd.state != kCrowdPlaying) return -1;
  crowd.storedvolume = static_cast<uint8_t>(volume);
  crowd.mastertarget = volume * kOne;
  const int32_t distance = crowd.mastertarget - crowd.master;
  int32_t step = distance / std::max(updates, 1);
  // A distance too small for its length still moves one unit an update.
  if (step == 0 && distance != 0) step = distance > 0 ? 1 : -1;
  crowd.masterstep = step;
  return 0;
}

int32_t sndcrowdstoplayers() {
  if (!sndisopen()) return -10;
  AudioLock lock;
  if (crowd.state != kCrowdPlaying && crowd.state != kCrowdFadedOut) return -1;
  stoplayers();
  crowd.state = kCrowdBound;
  return 0;
}

int32_t sndcrowdend() {
  if (!sndisopen()) return -10;
  AudioLock lock;
  stoplayers();
  sndsetcrowdstep(nullptr);
  if (sndexithooks().crowdend == crowdendhook) sndexithooks().crowdend = nullptr;
  crowd.state = kCrowdNone;
  crowd.block = nullptr;
  crowd.size = 0;
  return 0;
}

void sndcrowdstep() {
  if (crowd.state != kCrowdPlaying && crowd.state != kCrowdFadingOut) return;
  if (!stepmaster()) return;
  const int32_t target = crowd.basetarget.load();
  crowd.baselevel = crowd.baselevel < target ? std::min(crowd.baselevel + 4, target) : std::max(crowd.baselevel - 4, target);
  stepenvelope();
  applylayers();
}

CrowdView sndcrowdview() {
  CrowdView v{};
  v.state = crowd.state;
  v.level = crowd.level;
  v.eventlevel = crowd.eventlevel;
  v.eventtarget = crowd.eventtarget;
  v.eventstep = crowd.eventstep;
  v.phase = crowd.phase;
  v.event = crowd.event;
  v.baselevel = crowd.baselevel;
  v.basetarget = crowd.basetarget.load();
  v.master = crowd.master;
  v.masterstep = crowd.masterstep;
  v.mastertarget = crowd.mastertarget;
  v.weight = crowd.weight;
  v.layercount = crowd.layercount;
  v.layer = crowd.layer;
  v.sentvolume = crowd.sentvolume;
  v.sentbend = crowd.sentbend;
  return v;
}

void sndresetcrowd() {
  crowd.state = kCrowdNone;
  crowd.bank = -1;
  crowd.block = nullptr;
  crowd.size = 0;
  crowd.header = CrowdDefinition{};
  crowd.weight = 0;
  crowd.baselevel = 0;
  crowd.basetarget = 0;
  crowd.eventlevel = crowd.eventtarget = crowd.eventstep = 0;
  crowd.phase = kAttack;
  crowd.event = 0;
  crowd.master = crowd.masterstep = crowd.mastertarget = 0;
  crowd.storedvolume = 0;
  crowd.layer.fill(-1);
  crowd.sentvolume.fill(kUnsent);
  crowd.sentbend.fill(kUnsent);
  crowd.layercount = 0;
  crowd.level = 0;
}
