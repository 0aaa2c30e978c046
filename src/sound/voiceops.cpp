// The public voice operations (stop, fade, volume, bend, send) and the
// reverb's master level and line set-up. Each operation takes the sound
// lock for its whole work and calls only lock-free helpers inside it.
#include <algorithm>
#include <atomic>

#include "sound/driver.h"
#include "sound/mixer.h"
#include "sound/soundmath.h"

namespace {

std::atomic<bool> opened{false};
int32_t masterreverb = 0;
SoundWorkerCalls workercalls;

// The lock held for one operation.
struct AudioLock {
  AudioLock() { lockaudio(); }
  ~AudioLock() { unlockaudio(); }
  AudioLock(const AudioLock&) = delete;
  AudioLock& operator=(const AudioLock&) = delete;
};

// Calls f for the voice of the handle, or for every playing voice of its
// group. -8 for an invalid handle, else 0.
template <typename F>
int32_t forvoices(int32_t handle, F f) {
  const int32_t index = sndvoiceindex(handle);
  if (index < 0) return -8;
  const uint8_t group = sndvoice(index).group;
  if (group == 0) {
    f(index);
    return 0;
  }
  for (int32_t i = 0; i < kVoiceCount; ++i) {
    const VoiceRecord& v = sndvoice(i);
    if (v.group == group && v.state != 0 && v.handle != -1) f(i);
  }
  return 0;
}

bool isprime(int32_t n) {
  if (n < 2) return false;
  for (int32_t d = 2; d * d <= n; ++d) {
    if (n % d == 0) return false;
  }
  return true;
}

void applysend(int32_t index) {
  const VoiceRecord& v = sndvoice(index);
  sndchannel(index).send = v.sendlevel * v.reverbamount * masterreverb / 16129;
}

}  // namespace

bool sndisopen() { return opened.load(); }
void sndsetopen(bool open) { opened = open; }

int32_t sndstop(int32_t handle) {
  if (!sndisopen()) return -10;
  AudioLock lock;
  return sndstoplocked(handle);
}

int32_t sndstoplocked(int32_t handle) {
  return forvoices(handle, [](int32_t i) { sndvoicestoplocked(i); });
}

int32_t sndfxdone(int32_t handle) {
  if (!sndisopen()) return -10;
  AudioLock lock;
  return sndvoiceindex(handle) < 0 ? 1 : 0;
}

int32_t sndfade(int32_t handle, int32_t updates, int32_t volume) {
  if (!sndisopen()) return -10;
  if (volume < -1 || volume > 127) return -8;
  AudioLock lock;
  const int32_t n = std::max(updates, 1);
  return forvoices(handle, [n, volume](int32_t i) {
    VoiceRecord& v = sndvoice(i);
    v.volumetarget = volume * 65536;
    int32_t step = (v.volumetarget - v.volume) / n;
    // A ramp too small for its length still moves by one unit an update.
    if (step == 0 && v.volumetarget != v.volume) step = v.volumetarget > v.volume ? 1 : -1;
    v.volumestep = step;
  });
}

int32_t sndsetvolume(int32_t handle, int32_t volume) {
  if (!sndisopen()) return -10;
  AudioLock lock;
  return sndsetvolumelocked(handle, volume);
}

int32_t sndsetvolumelocked(int32_t handle, int32_t volume) {
  ++workercalls.volume;
  if (volume < 0 || volume > 127) return -8;
  return forvoices(handle, [volume](int32_t i) {
    VoiceRecord& v = sndvoice(i);
    v.volumestep = 0;
    v.volumetarget = volume * 65536;
    if (v.volume == volume * 65536) return;
    v.volume = volume * 65536;
    sndvoicereplace(i);
  });
}

int32_t sndpitchbend(int32_t handle, int32_t position) {
  if (!sndisopen()) return -10;
  AudioLock lock;
  return sndpitchbendlocked(handle, position);
}

int32_t sndpitchbendlocked(int32_t handle, int32_t position) {
  ++workercalls.bend;
  if (position < 0 || position > 127) return -8;
  return forvoices(handle, [position](int32_t i) {
    VoiceRecord& v = sndvoice(i);
    if (v.bendposition == position || v.bendrange == 0) return;
    v.bendposition = static_cast<uint8_t>(position);
    sndvoiceapplypitch(i);
  });
}

int32_t sndsetsend(int32_t handle, int32_t send, int32_t level) {
  if (!sndisopen()) return -10;
  if (send != 0 || level < 0 || level > 127) return -8;
  AudioLock lock;
  return forvoices(handle, [level](int32_t i) {
    sndvoice(i).sendlevel = static_cast<uint8_t>(level);
    applysend(i);
  });
}

int32_t sndsetreverblevel(int32_t index, int32_t level) {
  if (!sndisopen()) return -10;
  if (index != 0 || level < 0 || level > 127) return -8;
  AudioLock lock;
  masterreverb = level;
  for (int32_t i = 0; i < kVoiceCount; ++i) {
    const VoiceRecord& v = sndvoice(i);
    if (v.state != 0 && v.handle != -1) applysend(i);
  }
  return 0;
}

int32_t sndreverblevel() { return masterreverb; }

int32_t sndsetmastervolume(int32_t volume) {
  if (!sndisopen()) return -10;
  if (volume < 0 || volume > 127) return -8;
  AudioLock lock;
  sndsetmastervolumelocked(volume);
  return 0;
}

int32_t sndgetpos(int32_t handle) {
  if (!sndisopen()) return -10;
  AudioLock lock;
  const int32_t index = sndvoiceindex(handle);
  if (index < 0) return -8;
  return sndchannelposition(index);
}

namespace {

// Hundredths of a second the voice's channel still plays at its rate step,
// 0x7FFFFFFF for a sound with no end, -1024 for a channel that is over.
int32_t channeltimeleft(int32_t index) {
  const MixerChannelControl& c = sndchannel(index);
  if (!c.inuse) return -1024;
  const int32_t position = sndchannelposition(index);
  if (position < 0) return 0x7FFFFFFF;
  const int64_t remaining = std::max<int64_t>(sndvoiceslot(index).length - int64_t{position}, 0);
  const int64_t rate = sndoutputrate();
  if (c.ratestep == 0 || rate <= 0) return 0x7FFFFFFF;
  // Output frames = source frames / step; hundredths = frames x 100 / rate.
  const int64_t frames = remaining * 65536 / c.ratestep;
  return static_cast<int32_t>(std::min<int64_t>(frames * 100 / rate, 0x7FFFFFFF));
}

}  // namespace

int32_t sndtimeleft(int32_t handle) {
  if (!sndisopen()) return -10;
  AudioLock lock;
  return sndtimeleftlocked(handle);
}

int32_t sndtimeleftlocked(int32_t handle) {
  int32_t longest = -1024;
  const int32_t rc = forvoices(handle, [&longest](int32_t i) { longest = std::max(longest, channeltimeleft(i)); });
  return rc < 0 ? rc : longest;
}

std::array<int32_t, 4> sndreverblengths(int32_t rate) {
  // Each line 0.7 times the previous one.
  constexpr std::array<double, 4> kFactors = {0.1, 0.07, 0.049, 0.0343};
  std::array<int32_t, 4> lengths{};
  for (size_t i = 0; i < lengths.size(); ++i) {
    int32_t length = static_cast<int32_t>(rate * kFactors[i]);
    while (!isprime(length)) ++length;
    lengths[i] = length;
  }
  return lengths;
}

int32_t sndreverbsetup(int32_t rate) {
  if (rate > 22050 || rate <= 0) return -1;
  return sndreverblines(sndreverblengths(rate));
}

SoundWorkerCalls sndworkercalls() { return workercalls; }

void sndresetvoiceops() {
  opened = false;
  masterreverb = 0;
  workercalls = SoundWorkerCalls{};
}
