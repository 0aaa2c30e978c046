// The stage table, its registration, chain selection and the rendering of a
// channel's piece (see stages.h).
#include "sound/stages.h"

#include <algorithm>
#include <new>

#include "cmn/cpu.h"
#include "sound/adpcmdecode.h"
#include "sound/mixsteps.h"
#include "sound/pcmdecode.h"
#include "sound/resample.h"
#include "sound/speech.h"

namespace {

// Serves function pointers and buffer addresses alike: T is deduced as a function type for the
// stage slots and as void for the buffers, so sndstageslot needs one helper for both.
template <class T>
uintptr_t word(T* pointer) {
  return reinterpret_cast<uintptr_t>(pointer);
}

// Adding 7 and clearing the low three bits moves an address up by at most 7 bytes: one ending in 1
// goes to 8, while one already on a multiple of 8 stays put.
void* alignup8(void* address) {
  return reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(address) + 7) & ~uintptr_t{7});
}

// Once, looped and streamed constructors of one layout into slots base..base+2.
template <int32_t Layout>
void regplain(StageTable& table, int32_t base, bool mmx) {
  // The order once, looped, streamed is a contract with sndchainslot, which adds 0, 1 or 2 to the
  // same base to find the constructor again.
  auto& d = table.decoders;
  if (mmx) {
    d[static_cast<size_t>(base)] = pcmoncemmx<Layout>;
    d[static_cast<size_t>(base) + 1] = pcmloopmmx<Layout>;
    d[static_cast<size_t>(base) + 2] = pcmstreammmx<Layout>;
  } else {
    d[static_cast<size_t>(base)] = pcmoncef<Layout>;
    d[static_cast<size_t>(base) + 1] = pcmloopf<Layout>;
    d[static_cast<size_t>(base) + 2] = pcmstreamf<Layout>;
  }
}

// Samples are floats here whatever the sound's layout was, so the mix steps and resamplers differ
// only by channel count and the 8-bit and 16-bit entries repeat. The converters need four versions
// because they write the device's own format. Decoder slots, buffers and the enable switch are
// left alone.
void floatset(StageTable& table) {
  table.mixsteps = {mixfmono, mixfstereo, mixfmono, mixfstereo};
  table.resamplerslow = {rsnearmono, rsnearstereo, rsnearmono, rsnearstereo};
  table.resamplershigh = {rslinmono, rslinstereo, rslinmono, rslinstereo};
  table.converters = {outf8m, outf8s, outf16m, outf16s};
  table.clear = clearf;
  table.endblock = endblockf;
  table.frameshift = 1;
}

void integerset(StageTable& table) {
  table.mixsteps = {mixmmx8m, mixmmx8s, mixmmx16m, mixmmx16s};
  table.resamplerslow = {rsmmx8m, rsmmx8s, rsmmx16m, rsmmx16s};
  // This set has a single resampler quality; filling both tables lets sndopenchain apply its
  // quality test without knowing which set is active.
  table.resamplershigh = table.resamplerslow;
  table.converters = {outmmx8m, outmmx8s, outmmx16m, outmmx16s};
  table.clear = clearmmx;
  table.endblock = endblockmmx;
  table.frameshift = 0;
}

// 0..3 for the layout flags 1, 2, 4, 8; -1 for anything else.
int32_t layoutindex(int32_t layout) {
  switch (layout) {
    case kLayout8Mono: return 0;
    case kLayout8Stereo: return 1;
    case kLayout16Mono: return 2;
    case kLayout16Stereo: return 3;
    default: return -1;
  }
}

// Loop points that stay inside the data: a loop start of -1 (from frame 0)
// up to the loop end, and a loop end before the length.
bool looppointsfit(const ChainSound& sound) {
  // The loop end is an inclusive frame index, so it must be below the length: with 100 frames, 99
  // fits and 100 does not.
  return sound.loopstart >= -1 && sound.loopstart <= sound.loopend && sound.loopend < sound.length;
}

}  // namespace

uintptr_t sndstageslot(const StageTable& table, int32_t slot) {
  // The range test comes first because the slot becomes an array index below. The comparisons
  // after it rely on the slot constants rising in table order: each test has ruled out the lower
  // groups, and subtracting the group's first slot gives the index, so slot 35 reads
  // resamplerslow[1].
  if (slot < 0 || slot >= kStageSlots) return 0;
  if (slot < kSlotMixSteps) return word(table.decoders[static_cast<size_t>(slot)]);
  if (slot < kSlotResamplersLow) return word(table.mixsteps[static_cast<size_t>(slot - kSlotMixSteps)]);
  if (slot < kSlotResamplersHigh) return word(table.resamplerslow[static_cast<size_t>(slot - kSlotResamplersLow)]);
  if (slot < kSlotConverters) return word(table.resamplershigh[static_cast<size_t>(slot - kSlotResamplersHigh)]);
  if (slot < kSlotClear) return word(table.converters[static_cast<size_t>(slot - kSlotConverters)]);
  switch (slot) {
    case kSlotClear: return word(table.clear);
    case kSlotEndBlock: return word(table.endblock);
    case kSlotMixBuffer: return word(table.mixbuffer);
    case kSlotDecodeBuffer: return word(table.decodebuffer);
    case kSlotResampleBuffer: return word(table.resamplebuffer);
    case kSlotFrameShift: return static_cast<uintptr_t>(table.frameshift);
    // After the range test and the cases above, only slot 52 can arrive here.
    default: return static_cast<uintptr_t>(table.mmxenable);
  }
}

bool sndusemmx(const StageTable& table) {
  // The call must precede the read of cpummx, so that the flag tested is the one from this
  // detection.
  getcputype();
  return cpummx != 0 && table.mmxenable == 1;
}

int32_t sndregpcm8(StageTable& table) {
  // The float set's 8-bit conversion table is a constant (cvt8table): there
  // is nothing to build before the first decode.
  const bool mmx = sndusemmx(table);
  // The bases 0 and 3 here, and 6 and 9 in sndregpcm16, equal three times layoutindex, which is
  // how sndchainslot computes them.
  regplain<kLayout8Mono>(table, 0, mmx);
  regplain<kLayout8Stereo>(table, 3, mmx);
  return 0;
}

int32_t sndregpcm16(StageTable& table) {
  const bool mmx = sndusemmx(table);
  regplain<kLayout16Mono>(table, 6, mmx);
  regplain<kLayout16Stereo>(table, 9, mmx);
  return 0;
}

// The ADPCM tables are constants (adpcmdecode.cpp): registering a set
// only fills its slots.
int32_t sndregxa(StageTable& table) {
  // Mono takes 12 to 14 and stereo 15 to 17, each in the order once, looped, streamed;
  // sndchainslot reaches stereo by adding 3 to the codec's base.
  auto& d = table.decoders;
  if (sndusemmx(table)) {
    d[12] = xaoncemmx<kLayout16Mono>;
    d[13] = xaloopmmx<kLayout16Mono>;
    d[14] = xastreammmx<kLayout16Mono>;
    d[15] = xaoncemmx<kLayout16Stereo>;
    d[16] = xaloopmmx<kLayout16Stereo>;
    d[17] = xastreammmx<kLayout16Stereo>;
  } else {
    d[12] = xaoncef<kLayout16Mono>;
    d[13] = xaloopf<kLayout16Mono>;
    d[14] = xastreamf<kLayout16Mono>;
    d[15] = xaoncef<kLayout16Stereo>;
    d[16] = xaloopf<kLayout16Stereo>;
    d[17] = xastreamf<kLayout16Stereo>;
  }
  return 0;
}

int32_t sndregima(StageTable& table) {
  auto& d = table.decoders;
  if (sndusemmx(table)) {
    d[18] = imaoncemmx<kLayout16Mono>;
    d[19] = imaloopmmx<kLayout16Mono>;
    d[20] = imastreammmx<kLayout16Mono>;
    d[21] = imaoncemmx<kLayout16Stereo>;
    d[22] = imaloopmmx<kLayout16Stereo>;
    d[23] = imastreammmx<kLayout16Stereo>;
  } else {
    d[18] = imaoncef<kLayout16Mono>;
    d[19] = imaloopf<kLayout16Mono>;
    d[20] = imastreamf<kLayout16Mono>;
    d[21] = imaoncef<kLayout16Stereo>;
    d[22] = imaloopf<kLayout16Stereo>;
    d[23] = imastreamf<kLayout16Stereo>;
  }
  return 0;
}

// The speech tables are constants (speech.cpp).
int32_t sndregspeech(StageTable& table) {
  auto& d = table.decoders;
  const bool mmx = sndusemmx(table);
  d[24] = mmx ? spchoncemmx : spchoncef;
  // sndchainslot uses base 27 for speech, so playing from memory finds this entry and streaming
  // finds 29. A loop end above 0 leads to 28, which sndopenchain refuses because it is null.
  d[27] = d[24];
  d[29] = mmx ? spchstreammmx : spchstreamf;
  return 0;
}

void sndstagesstart(StageTable& table, StageBuffers& buffers) {
  floatset(table);
  sndregpcm8(table);
  sndregpcm16(table);
  sndregxa(table);
  sndregima(table);
  sndregspeech(table);
  // This has to follow floatset, whose entries it overwrites. The test is the same one each
  // registration made for its decoders, and the answers must agree: a decoder of one set feeding a
  // resampler or mix step of the other would have its samples read in the wrong format.
  if (sndusemmx(table)) integerset(table);
  // The table keeps bare addresses, so the buffers must outlive it and must not move. The send
  // buffer has no slot; sndrenderpiece receives it as an argument.
  table.mixbuffer = alignup8(buffers.mix.data());
  table.decodebuffer = alignup8(buffers.decode.data());
  table.resamplebuffer = alignup8(buffers.resampled.data());
}

// Checks run in the order layout, codec, kind, and the first failure decides the code. Examples:
// plain 16-bit stereo, looped, is 3 x 3 + 1 = 10; streamed IMA stereo is 18 + 3 + 2 = 23.
int32_t sndchainslot(int32_t layout, int32_t codec, int32_t kind, int32_t loopend) {
  const int32_t li = layoutindex(layout);
  if (li < 0) return -15;
  int32_t base;
  switch (codec) {
    case kCodecPlain:
      base = 3 * li;
      break;
    case kCodecXa:
    case kCodecIma:
      if (layout != kLayout16Mono && layout != kLayout16Stereo) return -7;
      base = (codec == kCodecXa ? 12 : 18) + (layout == kLayout16Stereo ? 3 : 0);
      break;
    case kCodecSpeech:
    case kCodecSpeechAlt:
      if (layout != kLayout16Mono) return -7;
      base = 27;
      break;
    default:
      return -15;
  }
  // The loop end matters only for memory sounds; a streamed sound ignores it.
  if (kind == kPlayMemory) return base + (loopend > 0 ? 1 : 0);
  if (kind == kPlayStreamed) return base + 2;
  return -14;
}

int32_t sndopenchain(const StageTable& table, ChannelStages& channel, const ChainSound& sound,
                     int32_t qualitybias, uint32_t step, int32_t left, int32_t right,
                     int32_t sendleft, int32_t sendright, void* speecharea) {
  const int32_t slot = sndchainslot(sound.layout, sound.codec, sound.kind, sound.loopend);
  if (slot < 0) return slot;
  // Slot 28 (looped speech) is empty, and so is any slot of a set that was
  // not registered.
  const DecoderCtor decoder = table.decoders[static_cast<size_t>(slot)];
  // Every refusal returns before the first constructor runs, which is what keeps the channel's
  // slots untouched on failure.
  if (decoder == nullptr) return -14;
  const bool looped = sound.kind == kPlayMemory && sound.loopend > 0;
  // A loop start equal to the loop end passes this test and gives a loop of one frame, since both
  // ends are played; only IMA is stricter.
  if (looped && !looppointsfit(sound)) return -7;
  // An IMA loop jumps back on reaching its end frame: a loop end on the
  // loop start would be a loop of no frames.
  if (looped && sound.codec == kCodecIma && sound.loopend <= std::max(sound.loopstart, 0)) return -7;
  const bool speech = sound.codec == kCodecSpeech || sound.codec == kCodecSpeechAlt;
  if (speech && speecharea == nullptr) return -9;
  const int32_t li = layoutindex(sound.layout);
  const MixStepCtor mix = table.mixsteps[static_cast<size_t>(li)];
  const ResamplerCtor resampler =
      qualitybias > 25 ? table.resamplershigh[static_cast<size_t>(li)] : table.resamplerslow[static_cast<size_t>(li)];

  if (speech) {
    // The speech decoders take their data with its size: nothing past it is read.
    const SpeechSource source{static_cast<const uint8_t*>(sound.data), sound.data != nullptr ? sound.databytes : 0};
    channel.decoderstate = speecharea;
    // The source is a local of this block, so its address is valid only during the constructor
    // call. Null data is passed with size 0, whatever databytes says.
    decoder(speecharea, &source, sound.length, 0, 0, &channel.read, &channel.position);
  } else {
    channel.decoderstate = channel.decoder.data();
    // The decoder gets 0 in place of a loop start of -1, so a looping constructor sees only real
    // frame indices.
    decoder(channel.decoder.data(), sound.data, sound.length, looped && sound.loopstart < 0 ? 0 : sound.loopstart,
            sound.loopend, &channel.read, &channel.position);
  }
  // The same constructor runs twice on separate state areas, so the main and send volumes stay
  // independent.
  mix(channel.mainmix.data(), &channel.mixmain, &channel.volumemain);
  mix(channel.sendmix.data(), &channel.mixsend, &channel.volumesend);
  resampler(channel.resampler.data(), &channel.setstep, &channel.framesneeded, &channel.resample);
  // This can run only after the resampler constructor has filled the setstep slot, and it must run
  // before the first piece because it installs framesneeded and resample. The cap of 8.0 bounds a
  // full piece to about 256 x 8 + 2 source frames, the request the decode buffer is sized for.
  channel.setstep(channel.resampler.data(), step < kStepCap ? step : kStepCap);
  channel.volumemain(channel.mainmix.data(), left, right);
  channel.volumesend(channel.sendmix.data(), sendleft, sendright);
  return 0;
}

int32_t sndrenderpiece(const StageTable& table, ChannelStages& channel, int32_t n, int32_t frameoffset,
                       void* send) {
  // Subtracting the offset instead of adding it to n avoids overflow for huge values. At offset
  // 156 a piece of 100 frames just fits and 101 is refused; an offset of 256 or more leaves no
  // room for even one frame.
  if (n <= 0 || frameoffset < 0 || n > kPieceFrames - frameoffset) return -8;
  const int32_t needed = channel.framesneeded(channel.resampler.data(), n);
  // Starting past the room lets the resampler write its carried frames just before the source
  // without leaving the buffer. The read may replace this pointer with one into the sound's data.
  void* source = static_cast<std::byte*>(table.decodebuffer) + kDecodeRoom;
  void* state = channel.decoderstate != nullptr ? channel.decoderstate : channel.decoder.data();
  // On the end of the sound nothing has been resampled or mixed yet, so both mix buffers keep what
  // other channels added.
  if (channel.read(state, needed, &source) < 0) return -1;
  void* result = table.resamplebuffer;
  channel.resample(channel.resampler.data(), n, source, &result);
  // Frame 10 lies at byte 80 in the float set, (10 << 1) x 4, and at byte 40 in the integer set.
  const ptrdiff_t offset = static_cast<ptrdiff_t>(frameoffset << table.frameshift) * 4;
  // Both mix steps read through result, not the resample buffer, because at a step of 1.0 the
  // resampler may point it at the source.
  channel.mixmain(channel.mainmix.data(), n, result, static_cast<std::byte*>(table.mixbuffer) + offset);
  if (send != nullptr) channel.mixsend(channel.sendmix.data(), n, result, static_cast<std::byte*>(send) + offset);
  return 0;
}
