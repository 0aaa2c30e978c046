// Encoders of the game's two ADPCM codecs, for the sound banks and streamed
// audio the data set carries. Both track the decoder's state exactly as the
// game's integer decoder computes it (the same tables, sound/adpcmdecode.h),
// so an encoded sound decodes to what the encoder predicted, and a stream
// may be cut into buffers at any block whose 8-byte header carries that
// state.
//
// IMA: each sample gets the nibble whose reconstruction lies nearest to it.
// XA: each block and channel gets the filter (0..3) and shift (0..12) whose
// reconstruction has the least squared error and never leaves 16 bits; the
// encoder never writes a filter or shift outside those ranges.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace mkdata {

// ---------------------------------------------------------------- IMA

// Predictor and step index per channel: the decoder's state between samples.
struct ImaEncoderState {
  std::array<int32_t, 2> predictor{};
  std::array<int32_t, 2> index{};
};

// Encodes frames of interleaved samples (channels 1 or 2), continuing from
// state and leaving it after the last frame. Mono: two samples a byte, high
// nibble first (an odd count leaves the last low nibble 0); stereo: one byte
// a frame, high nibble left.
std::vector<uint8_t> mk_ima_encode(const std::vector<int16_t>& samples, int32_t channels, ImaEncoderState& state);

// The 8-byte stream-buffer header of a state: predictor and step index of
// the left (or only) channel, then of the right (zero for mono).
std::array<uint8_t, 8> mk_ima_header(const ImaEncoderState& state, int32_t channels);

// ---------------------------------------------------------------- XA

// Previous sample and the one before, per channel, as the integer decoder
// holds them.
struct XaEncoderState {
  std::array<int16_t, 4> history{};
};

// Encodes frames of interleaved samples (channels 1 or 2) into whole blocks
// of 28 frames (15 bytes mono, 30 stereo); a last partial block is padded
// with silence. Continues from state and leaves it after the last block.
std::vector<uint8_t> mk_xa_encode(const std::vector<int16_t>& samples, int32_t channels, XaEncoderState& state);

// The 8-byte stream-buffer header of a state: previous and before of the
// left (or only) channel, then of the right (zero for mono).
std::array<uint8_t, 8> mk_xa_header(const XaEncoderState& state, int32_t channels);

// A stream of buffers as the stream supplier hands them out: the samples cut
// into pieces of at most frames frames (a multiple of 28 for XA), each the
// 8-byte header of the state at its start followed by its encoded data.
struct AdpcmBuffer {
  std::vector<uint8_t> bytes;  // header + data
  int32_t frames = 0;
};
std::vector<AdpcmBuffer> mk_ima_stream(const std::vector<int16_t>& samples, int32_t channels, int32_t frames);
std::vector<AdpcmBuffer> mk_xa_stream(const std::vector<int16_t>& samples, int32_t channels, int32_t frames);

}  // namespace mkdata
