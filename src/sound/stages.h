// The sample chain: every playing sound is rendered by a decoder (the
// sound's frames), a resampler (to the output rate) and a mix step (scaled by
// the left and right volumes into the mix buffer; a second mix step feeds the
// reverb-send buffer). After all channels of a piece the reverb runs over the
// send buffer and an output converter writes the mix buffer in the device's
// layout.
//
// Two complete sets of stages exist. The float set keeps samples as 32-bit
// floats in 16-bit units. The integer set (the "MMX" set: it was written for
// that instruction set, here it is plain integer code with the same
// arithmetic) keeps samples in the sound's own layout and mixes at half scale
// with saturating 16-bit lanes, doubled by the output converters. The set is
// chosen at registration from the processor's MMX flag (getcputype) and the
// enable switch of the stage table.
//
// Where each name lives (files of src/sound/):
//   StageTable, sndstagesstart, sndreg*, sndopenchain, sndrenderpiece
//              this header; stages.cpp
//   sndreverb*, sndpitchratio, sndpanlaw   soundmath.h; soundmath.cpp
//   mixf*, mixmmx*, outf*, outmmx*, clear*, sumstereof   mixsteps.h; mixsteps.cpp
//   rsnear*, rslin*, rsmmx*   resample.h; resample.cpp
//   pcm*, cvt8f, cvt16f, sndstreamsupplier   pcmdecode.h; pcmdecode.cpp
//   xa*, ima*  ADPCM decoders   adpcmdecode.h; adpcmdecode.cpp
//   spch*  the speech decoder   speech.h; speech.cpp
//
// Concurrency: everything here runs inside the mixer's sound lock. Nothing
// allocates: pieces are at most 256 frames and every buffer has a fixed size.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------- layouts and codecs

// Sample layout flags (a sound's samples and the device buffer alike). Sample
// data is signed, 8-bit too; only an 8-bit device buffer is unsigned.
inline constexpr int32_t kLayout8Mono = 1;
inline constexpr int32_t kLayout8Stereo = 2;
inline constexpr int32_t kLayout16Mono = 4;
inline constexpr int32_t kLayout16Stereo = 8;

inline constexpr int32_t kCodecPlain = 0;
inline constexpr int32_t kCodecIma = 2;
inline constexpr int32_t kCodecXa = 7;
inline constexpr int32_t kCodecSpeech = 8;
inline constexpr int32_t kCodecSpeechAlt = 9;

// Play kinds: from memory (once when the loop end is 0 or below, else
// looped) and streamed from the stream supplier.
inline constexpr int32_t kPlayMemory = 1;
inline constexpr int32_t kPlayStreamed = 2;

// Frames of one piece, and the cap of the rate step (8 source frames per
// output frame).
inline constexpr int32_t kPieceFrames = 256;
inline constexpr uint32_t kStepCap = 0x80000;

// ---------------------------------------------------------------- stage operations
//
// States are plain memory in the channel's fixed areas (ChannelStages); a
// constructor writes only inside its area and into the slots it is given.

// Decoder read: on entry *buffer holds the caller's buffer; on return it
// points at the requested frames, either there or (plain samples from
// memory, integer set) in the sound's own data. 0, or -1 when the sound has
// ended. A decoder points into its data only where the frames just before
// that point are the last ones it delivered, so the carried frames a
// resampler puts before its source equal what is already there.
using DecodeReadFn = int32_t (*)(void* state, int32_t frames, void** buffer);
// Frames delivered since the start.
using DecodePositionFn = int32_t (*)(void* state);
// (state area, data, length in frames, loop start, loop end, read slot,
// position slot) -> bytes of state used. Looped and streamed decoders store
// null in the position slot; streamed ones ignore data, length and loop
// points; looped ones ignore the length.
using DecoderCtor = int32_t (*)(void* state, const void* data, int32_t length, int32_t loopstart,
                                int32_t loopend, DecodeReadFn* read, DecodePositionFn* position);

// Set step (16.16 source frames per output frame) installs the frames-needed
// and resample variants for steps below, at or above 1.0.
using SetStepFn = int32_t (*)(void* state, uint32_t step);
// New source frames the next resample of n output frames consumes.
using FramesNeededFn = int32_t (*)(void* state, int32_t n);
// Resamples n frames of source (up to two carried frames may be written just
// before it); on entry *result holds the resampler output buffer, on return
// it points at the n frames (at the source itself for a step of 1.0).
using ResampleFn = void (*)(void* state, int32_t n, void* source, void** result);
// (state area, set-step slot, frames-needed slot, resample slot) -> 0.
using ResamplerCtor = int32_t (*)(void* state, SetStepFn* setstep, FramesNeededFn* framesneeded,
                                  ResampleFn* resample);

// Adds n source frames, scaled by the volumes, into the destination frames.
using MixStepFn = void (*)(void* state, int32_t n, const void* source, void* destination);
// Left and right volume 0..127.
using VolumeSetterFn = void (*)(void* state, int32_t left, int32_t right);
// (state area, mix-step slot, volume-setter slot).
using MixStepCtor = void (*)(void* state, MixStepFn* mixstep, VolumeSetterFn* volume);

// Writes n frames of the mix buffer into the device buffer in its layout.
using OutputConverterFn = void (*)(int32_t n, const void* mix, void* device);
// Fills count 32-bit words with zero.
using ClearFn = void (*)(void* buffer, int32_t words);
using EndBlockFn = void (*)();

// ---------------------------------------------------------------- buffers

// Bytes of room before the decode buffer into which a resampler writes up to
// two carried frames (float stereo: 8 bytes a frame).
inline constexpr int32_t kDecodeRoom = 16;
// Largest request: 256 x 8 + 2 frames at the step cap, plus 27 frames that a
// block decoder may write past it, at 8 bytes a frame.
inline constexpr int32_t kDecodeFrames = kPieceFrames * 8 + 2 + 27;
inline constexpr int32_t kMixFloats = kPieceFrames * 2;

// The mixer's sample buffers (the mixer owns them; the stage table holds
// their addresses).
struct StageBuffers {
  alignas(16) std::array<float, kMixFloats> mix{};        // 256 float stereo frames
  alignas(16) std::array<float, kMixFloats> send{};       // the reverb-send buffer
  alignas(16) std::array<float, kMixFloats> resampled{};  // resampler output
  alignas(16) std::array<std::byte, kDecodeRoom + kDecodeFrames * 8> decode{};
};

// ---------------------------------------------------------------- the stage table

inline constexpr int32_t kStageSlots = 53;
inline constexpr int32_t kSlotMixSteps = 30;
inline constexpr int32_t kSlotResamplersLow = 34;
inline constexpr int32_t kSlotResamplersHigh = 38;
inline constexpr int32_t kSlotConverters = 42;
inline constexpr int32_t kSlotClear = 46;
inline constexpr int32_t kSlotEndBlock = 47;
inline constexpr int32_t kSlotMixBuffer = 48;
inline constexpr int32_t kSlotDecodeBuffer = 49;
inline constexpr int32_t kSlotResampleBuffer = 50;
inline constexpr int32_t kSlotFrameShift = 51;
inline constexpr int32_t kSlotEnable = 52;

// The 53 slots in slot order. Decoder slot = codec base + kind offset (bases
// 0, 3, 6, 9 plain 8-bit mono, 8-bit stereo, 16-bit mono, 16-bit stereo; 12
// and 15 XA ADPCM mono and stereo; 18 and 21 IMA ADPCM; 27 speech; offsets 0
// once, 1 looped, 2 streamed). Layout-indexed slots go 8-bit mono, 8-bit
// stereo, 16-bit mono, 16-bit stereo.
struct StageTable {
  std::array<DecoderCtor, 30> decoders{};         // 0-29
  std::array<MixStepCtor, 4> mixsteps{};          // 30-33
  std::array<ResamplerCtor, 4> resamplerslow{};   // 34-37
  std::array<ResamplerCtor, 4> resamplershigh{};  // 38-41
  std::array<OutputConverterFn, 4> converters{};  // 42-45
  ClearFn clear = nullptr;                        // 46
  EndBlockFn endblock = nullptr;                  // 47
  void* mixbuffer = nullptr;                      // 48
  void* decodebuffer = nullptr;                   // 49
  void* resamplebuffer = nullptr;                 // 50
  // 51: 1 in the float set (a mix frame is 2 floats), 0 in the integer set
  // (2 x 16 bits): byte offset of frame i = (i << frameshift) x 4.
  int32_t frameshift = 1;
  // 52: the integer set is used only while this is 1; nothing in the sound
  // code changes it (tests clear it to force the float set).
  int32_t mmxenable = 1;
};

// The word a slot holds, for tests that address slots by number: the
// function or buffer address as an integer, the value of slots 51 and 52, 0
// for an empty slot or a number outside 0..52.
uintptr_t sndstageslot(const StageTable& table, int32_t slot);

// True when the registration at hand should choose the integer set: the
// processor reports MMX (getcputype is asked again each time) and slot 52 is 1.
bool sndusemmx(const StageTable& table);

// The registration routines of the decoder slots, called in this order by
// sndstagesstart; each returns 0. sndregxa and sndregima fill slots 12 to
// 23 (adpcmdecode.h); sndregspeech fills 24 and 27 with the speech once
// constructor and 29 with the streamed one (speech.h). Slot 24 is never
// selected; 25, 26 and 28 stay empty (there is no looped speech).
int32_t sndregpcm8(StageTable& table);
int32_t sndregpcm16(StageTable& table);
int32_t sndregxa(StageTable& table);
int32_t sndregima(StageTable& table);
int32_t sndregspeech(StageTable& table);

// The mixer start's part of the table: slots 30-47 get the float set, the
// five registrations run, and when the integer set is chosen slots 30-47 are
// replaced by it and slot 51 becomes 0; the buffer addresses (rounded up to
// multiples of 8) go into slots 48-50. Slot 52 is kept as it is.
void sndstagesstart(StageTable& table, StageBuffers& buffers);

// ---------------------------------------------------------------- a channel's chain

inline constexpr int32_t kDecoderArea = 512;
// The speech decoder's state does not fit a channel's decoder area: the
// mixer keeps two shared areas of this size and hands one to each speech
// channel.
inline constexpr int32_t kSpeechArea = 4096;
inline constexpr int32_t kSpeechAreas = 2;
inline constexpr int32_t kResamplerArea = 64;
inline constexpr int32_t kMixStepArea = 32;

// The stage states and operation slots of one mixer channel.
struct ChannelStages {
  DecodeReadFn read = nullptr;
  DecodePositionFn position = nullptr;
  SetStepFn setstep = nullptr;
  FramesNeededFn framesneeded = nullptr;
  ResampleFn resample = nullptr;
  MixStepFn mixmain = nullptr;
  VolumeSetterFn volumemain = nullptr;
  MixStepFn mixsend = nullptr;
  VolumeSetterFn volumesend = nullptr;
  // The state the read and position operations take: the decoder area, or
  // a shared speech area; null means the decoder area.
  void* decoderstate = nullptr;
  alignas(16) std::array<std::byte, kDecoderArea> decoder{};
  alignas(16) std::array<std::byte, kResamplerArea> resampler{};
  alignas(16) std::array<std::byte, kMixStepArea> mainmix{};
  alignas(16) std::array<std::byte, kMixStepArea> sendmix{};
};

// What a channel plays.
struct ChainSound {
  int32_t layout = kLayout16Mono;  // 1, 2, 4 or 8
  int32_t codec = kCodecPlain;
  int32_t kind = kPlayMemory;  // 1 memory, 2 streamed
  const void* data = nullptr;  // sample data (memory kinds)
  int32_t length = 0;          // frames
  // Loop points in frames (memory kind): looped when loopend > 0, playing
  // frames loopstart..loopend and jumping back; a loop start of -1 loops
  // from frame 0.
  int32_t loopstart = 0;
  int32_t loopend = 0;
  // Bytes of data a decoder may read (memory kind); the speech codec, whose
  // size does not follow from its length, reads nothing past them.
  int32_t databytes = 0;
};

// The stage table's decoder slot for a layout, codec and kind; a negative
// code when there is none: -15 unknown layout or codec, -7 a codec that does
// not fit the layout, -14 an unknown kind. The slot may still be empty.
int32_t sndchainslot(int32_t layout, int32_t codec, int32_t kind, int32_t loopend);

// Chain selection at a channel's open: picks and constructs the decoder, the
// main and send mix steps and the resampler (the high-quality set when the
// quality bias is above 25), sets the step (capped at 0x80000) and both
// volume pairs. 0, or -15 (unknown layout or codec), -7 (codec does not fit
// the layout, or loop points outside the data: a loop end at or past the
// length, a loop start after the loop end, or an IMA loop end not after
// its loop start), -14 (unknown kind or empty
// slot), -9 (a speech sound without a shared speech area: speecharea is
// the free one the mixer found, null when both are busy). On a refusal
// the channel's slots are left as they were.
int32_t sndopenchain(const StageTable& table, ChannelStages& channel, const ChainSound& sound,
                     int32_t qualitybias, uint32_t step, int32_t left, int32_t right,
                     int32_t sendleft, int32_t sendright, void* speecharea = nullptr);

// Renders one piece of n frames (1..256) of a channel at the frame offset of
// the piece: frames needed, read into the decode buffer (after its room),
// resample, main mix step into the mix buffer and, when send is not null,
// the send mix step into that buffer (same frame layout as the mix buffer).
// 0, -1 when the decoder has ended (the mixer stops the channel), -8 for an
// n or offset outside the piece.
int32_t sndrenderpiece(const StageTable& table, ChannelStages& channel, int32_t n,
                       int32_t frameoffset, void* send);
