// The control values of the 16 mixer channels: in use, target volumes, rate
// step and send. The rendering (mixrender.cpp) reads them under the sound
// lock.
#include <algorithm>

#include "sound/mixer.h"

namespace {
std::array<MixerChannelControl, kVoiceCount> channels;
SoundReleaseFn releasecallback = sndvoicereleased;
}  // namespace

MixerChannelControl& sndchannel(int32_t index) { return channels.at(static_cast<size_t>(index)); }

void sndsetreleasecallback(SoundReleaseFn release) {
  releasecallback = release != nullptr ? release : sndvoicereleased;
}

void sndchannelstop(int32_t index) {
  MixerChannelControl& c = sndchannel(index);
  if (!c.inuse) return;
  c.inuse = false;
  c.stopping = true;
  c.lefttarget = 0;
  c.righttarget = 0;
  releasecallback(index);
}

void sndchannelsetrate(int32_t index, uint32_t step) {
  sndchannel(index).ratestep = std::min<uint32_t>(step, 0x80000);
}

void sndchannelsetvolumes(int32_t index, int32_t left, int32_t right) {
  MixerChannelControl& c = sndchannel(index);
  c.lefttarget = std::clamp(left, -127, 127);
  c.righttarget = std::clamp(right, -127, 127);
}

void sndresetchannels() {
  channels = {};
  releasecallback = sndvoicereleased;
  sndresetmixer();
}
