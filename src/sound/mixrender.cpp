// The rendering side of the mixer: the mixer start and format change, the
// channels' sample chains, and sndmixcallback, which renders every channel
// into the mix buffer piece by piece, runs the reverb and converts the
// piece into the device's layout.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "sound/mixer.h"
#include "sound/mixsteps.h"
#include "sound/soundmath.h"

namespace {

// The reverb stays idle after this many pieces in which no channel fed it;
// the counter starts there, so nothing runs until a voice sends.
constexpr int32_t kQuietPieces = 500;

// A channel's sample chain and what of its control values the chain has
// been given.
struct ChannelRender {
  ChannelStages stages;
  bool opened = false;
  uint32_t appliedstep = 0x10000;
  int32_t speecharea = -1;  // the shared speech area the decoder uses, -1 none
};

// One shared speech area: the speech decoder's state of one channel.
struct SpeechArea {
  alignas(16) std::array<std::byte, kSpeechArea> bytes{};
};

struct Mixer {
  bool started = false;
  StageTable table;
  OutputConverterFn converter = nullptr;
  int32_t piecebytes = 0;
  int32_t quiet = kQuietPieces;
  std::array<ChannelRender, kVoiceCount> channels;
  // Two speech channels can play at once: an area is busy while a channel
  // that took it is open (ramping down after a stop included).
  std::array<SpeechArea, kSpeechAreas> speech{};
  std::array<float, kPieceFrames> mono{};  // the reverb's mono signal
  // A phase-inverted channel is rendered here first, then added into the
  // mix with its sides' signs.
  alignas(16) std::array<float, kMixFloats> inverted{};
};

StageBuffers buffers;
Mixer mixer;

// Converter slot (0..3) and bytes per piece of a format's sample bits,
// tested 8, 2, 4, 1; slot -1 when none is set.
struct OutputChoice {
  int32_t slot;
  int32_t piecebytes;
};
OutputChoice outputfor(int32_t format) {
  if ((format & kLayout16Stereo) != 0) return {3, 1024};
  if ((format & kLayout8Stereo) != 0) return {1, 512};
  if ((format & kLayout16Mono) != 0) return {2, 512};
  if ((format & kLayout8Mono) != 0) return {0, 256};
  return {-1, 0};
}

bool ratebitsusable(int32_t format) { return (format & 0x3F00) != 0; }

// A shared speech area no other open channel uses, for channel index (its
// own area is free to it: the channel is being opened afresh); -1 when both
// are busy.
int32_t freespeecharea(int32_t index) {
  for (int32_t a = 0; a < kSpeechAreas; ++a) {
    bool busy = false;
    for (int32_t i = 0; i < kVoiceCount; ++i) {
      const ChannelRender& r = mixer.channels[static_cast<size_t>(i)];
      busy = busy || (i != index && r.opened && r.speecharea == a);
    }
    if (!busy) return a;
  }
  return -1;
}

// The mix steps take volumes 0..127: a negative (phase-inverted) side is
// given as its magnitude and its sign applied when the block is added. The
// send mix step follows the channel's volumes scaled by its send.
void applyvolumes(ChannelRender& r, const MixerChannelControl& c) {
  const int32_t left = std::abs(c.left);
  const int32_t right = std::abs(c.right);
  r.stages.volumemain(r.stages.mainmix.data(), left, right);
  r.stages.volumesend(r.stages.sendmix.data(), left * c.send / 127, right * c.send / 127);
}

// Adds n frames at offset of the inverted-channel buffer into the mix, each
// side negated where asked.
void addsigned(int32_t n, int32_t offset, bool negleft, bool negright) {
  if (mixer.table.frameshift != 0) {
    auto* mix = static_cast<float*>(mixer.table.mixbuffer);
    const float* in = mixer.inverted.data();
    for (int32_t i = offset; i < offset + n; ++i) {
      mix[2 * i] += negleft ? -in[2 * i] : in[2 * i];
      mix[2 * i + 1] += negright ? -in[2 * i + 1] : in[2 * i + 1];
    }
    return;
  }
  auto* mix = static_cast<int16_t*>(mixer.table.mixbuffer);
  const auto* in = reinterpret_cast<const int16_t*>(mixer.inverted.data());
  for (int32_t i = offset; i < offset + n; ++i) {
    for (int32_t side = 0; side < 2; ++side) {
      const int32_t v = in[2 * i + side];
      const bool neg = side == 0 ? negleft : negright;
      int16_t& lane = mix[2 * i + side];
      lane = static_cast<int16_t>(std::clamp(lane + (neg ? -v : v), -32768, 32767));
    }
  }
}

int32_t towards(int32_t from, int32_t to) { return from < to ? from + 1 : (from > to ? from - 1 : from); }

// The decoder has no more data: the channel ends at once (what follows its
// data is silence, so there is nothing to ramp).
void endchannel(int32_t index) {
  MixerChannelControl& c = sndchannel(index);
  if (c.inuse) sndchannelstop(index);
  c.stopping = false;
  mixer.channels[static_cast<size_t>(index)].opened = false;
}

// Renders n frames of a channel at frame offset; false when it ended.
bool renderblock(int32_t index, int32_t n, int32_t offset, void* send) {
  ChannelRender& r = mixer.channels[static_cast<size_t>(index)];
  const MixerChannelControl& c = sndchannel(index);
  int32_t rc;
  if (c.left >= 0 && c.right >= 0) {
    rc = sndrenderpiece(mixer.table, r.stages, n, offset, send);
  } else {
    StageTable table = mixer.table;
    table.mixbuffer = mixer.inverted.data();
    mixer.table.clear(mixer.inverted.data(), kMixFloats);
    rc = sndrenderpiece(table, r.stages, n, offset, send);
    if (rc >= 0) addsigned(n, offset, c.left < 0, c.right < 0);
  }
  if (rc < 0) {
    endchannel(index);
    return false;
  }
  return true;
}

// One channel's part of a piece of f frames. True when it fed the reverb.
bool renderchannel(int32_t index, int32_t f) {
  ChannelRender& r = mixer.channels[static_cast<size_t>(index)];
  MixerChannelControl& c = sndchannel(index);
  if (!r.opened) return false;
  if (!c.inuse && !c.stopping) {
    r.opened = false;
    return false;
  }
  if (c.ratestep != r.appliedstep) {
    r.stages.setstep(r.stages.resampler.data(), std::min(c.ratestep, kStepCap));
    r.appliedstep = c.ratestep;
  }
  void* send = c.send > 0 ? static_cast<void*>(buffers.send.data()) : nullptr;
  int32_t done = 0;
  // While the volumes move, one step a frame, one frame at a time.
  while (done < f && (c.left != c.lefttarget || c.right != c.righttarget)) {
    c.left = towards(c.left, c.lefttarget);
    c.right = towards(c.right, c.righttarget);
    applyvolumes(r, c);
    if (!renderblock(index, 1, done, send)) return send != nullptr;
    ++done;
  }
  if (c.stopping && c.left == 0 && c.right == 0) {
    // The stop's ramp has reached silence: the channel is free.
    c.stopping = false;
    r.opened = false;
    return send != nullptr && done > 0;
  }
  if (done < f) {
    applyvolumes(r, c);
    renderblock(index, f - done, done, send);
  }
  return send != nullptr;
}

int16_t saturate16(float v) {
  const float r = std::nearbyint(v);
  return static_cast<int16_t>(std::clamp(r, -32768.0f, 32767.0f));
}

// The reverb over the send buffer of f frames, added back into both sides
// of the mix buffer; the send buffer is cleared.
void reverbstep(int32_t f) {
  float* mono = mixer.mono.data();
  if (mixer.table.frameshift != 0) {
    sumstereof(f, buffers.send.data(), mono);
  } else {
    const auto* lanes = reinterpret_cast<const int16_t*>(buffers.send.data());
    for (int32_t i = 0; i < f; ++i) mono[i] = static_cast<float>(lanes[2 * i]) + static_cast<float>(lanes[2 * i + 1]);
  }
  mixer.table.clear(buffers.send.data(), f << mixer.table.frameshift);
  sndreverbprocess(f, mono);
  if (mixer.table.frameshift != 0) {
    auto* mix = static_cast<float*>(mixer.table.mixbuffer);
    for (int32_t i = 0; i < f; ++i) {
      mix[2 * i] += mono[i];
      mix[2 * i + 1] += mono[i];
    }
  } else {
    // The integer mix is at half scale in saturating 16-bit lanes.
    auto* mix = static_cast<int16_t*>(mixer.table.mixbuffer);
    for (int32_t i = 0; i < f; ++i) {
      const int16_t v = saturate16(mono[i]);
      for (int32_t side = 0; side < 2; ++side) {
        int16_t& lane = mix[2 * i + side];
        lane = static_cast<int16_t>(std::clamp(lane + v, -32768, 32767));
      }
    }
  }
}

// One piece of f frames (1..256) into dest.
void mixpiece(int32_t f, std::byte* dest) {
  bool fed = false;
  for (int32_t i = 0; i < kVoiceCount; ++i) fed = renderchannel(i, f) || fed;
  if (fed) {
    mixer.quiet = 0;
  } else if (mixer.quiet < kQuietPieces) {
    ++mixer.quiet;
  }
  if (mixer.quiet < kQuietPieces) reverbstep(f);
  mixer.converter(f, mixer.table.mixbuffer, dest);
  mixer.table.clear(mixer.table.mixbuffer, 2 * f);
  mixer.table.endblock();
}

}  // namespace

int32_t sndmixerstart(int32_t format, SoundReleaseFn release) {
  const OutputChoice out = outputfor(format);
  if (out.slot < 0 || !ratebitsusable(format)) return -8;
  sndstagesstart(mixer.table, buffers);
  sndsetreleasecallback(release);
  mixer.converter = mixer.table.converters[static_cast<size_t>(out.slot)];
  mixer.piecebytes = out.piecebytes;
  for (int32_t i = 0; i < kVoiceCount; ++i) {
    MixerChannelControl& c = sndchannel(i);
    c.inuse = false;
    c.stopping = false;
    mixer.channels[static_cast<size_t>(i)].opened = false;
  }
  buffers.mix.fill(0.0f);
  buffers.send.fill(0.0f);
  mixer.quiet = kQuietPieces;
  mixer.started = true;
  return 0;
}

int32_t sndmixersetformat(int32_t format) {
  const OutputChoice out = outputfor(format);
  if (out.slot < 0 || !mixer.started) return -8;
  mixer.converter = mixer.table.converters[static_cast<size_t>(out.slot)];
  mixer.piecebytes = out.piecebytes;
  return 0;
}

int32_t sndmixerpiecebytes() { return mixer.started ? mixer.piecebytes : 0; }

void sndmixcallback(void* buffer, int32_t frames) {
  if (!mixer.started || buffer == nullptr || frames <= 0) return;
  auto* dest = static_cast<std::byte*>(buffer);
  while (frames > 0) {
    const int32_t f = std::min(frames, kPieceFrames);
    mixpiece(f, dest);
    dest += static_cast<ptrdiff_t>(f) * (mixer.piecebytes / kPieceFrames);
    frames -= f;
  }
}

int32_t sndchannelopen(int32_t index, const ChainSound& sound, int32_t samplerate, uint32_t step, int32_t left,
                       int32_t right, int32_t send, int32_t qualityadjust) {
  if (index < 0 || index >= kVoiceCount) return -8;
  if (!mixer.started) return -10;
  ChannelRender& r = mixer.channels[static_cast<size_t>(index)];
  const uint32_t capped = std::min(step, kStepCap);
  const auto bias = static_cast<int32_t>(std::clamp<int64_t>(int64_t{sndqualitybias()} + qualityadjust, 0, 100));
  const bool speech = sound.codec == kCodecSpeech || sound.codec == kCodecSpeechAlt;
  const int32_t area = speech ? freespeecharea(index) : -1;
  void* speecharea = area >= 0 ? mixer.speech[static_cast<size_t>(area)].bytes.data() : nullptr;
  const int32_t rc = sndopenchain(mixer.table, r.stages, sound, bias, capped, 0, 0, 0, 0, speecharea);
  if (rc < 0) return rc;
  r.speecharea = area;
  MixerChannelControl& c = sndchannel(index);
  c.inuse = true;
  c.stopping = false;
  c.sourcerate = samplerate;
  c.left = 0;
  c.right = 0;
  c.ratestep = capped;
  c.send = std::clamp(send, 0, 127);
  sndchannelsetvolumes(index, left, right);
  r.appliedstep = capped;
  r.opened = true;
  return 0;
}

int32_t sndchannelposition(int32_t index) {
  if (index < 0 || index >= kVoiceCount) return -1;
  ChannelRender& r = mixer.channels[static_cast<size_t>(index)];
  if (!r.opened || r.stages.position == nullptr) return -1;
  return r.stages.position(r.stages.decoderstate != nullptr ? r.stages.decoderstate : r.stages.decoder.data());
}

StageTable& sndmixerstages() { return mixer.table; }
int32_t sndmixerquietpieces() { return mixer.quiet; }

void sndresetmixer() {
  const int32_t enable = mixer.table.mmxenable;
  mixer.started = false;
  mixer.converter = nullptr;
  mixer.piecebytes = 0;
  mixer.quiet = kQuietPieces;
  for (ChannelRender& r : mixer.channels) {
    r.opened = false;
    r.speecharea = -1;
  }
  mixer.table = StageTable{};
  mixer.table.mmxenable = enable;  // the tests' choice of set survives a reset
}
