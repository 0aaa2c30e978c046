// Encoder of the game's speech codec (codec 8), for the spoken phrases the
// data set carries: 22050 Hz 16-bit mono in, a bit stream the game's speech
// decoder (sound/speech.h) plays.
//
// Per frame of 432 samples: reflection coefficients from the windowed
// autocorrelation (Levinson-Durbin), each quantised to the nearest entry of
// the decoder's table in the range its index can reach. Per sub-frame of
// 108 samples: the pitch lag and gain that best predict the ideal
// excitation from the decoder's own past excitation, then the excitation
// gain and values, chosen sample by sample so that the synthesised output
// follows the input. Frames whose first coefficient is not negative
// (noise-like sounds, unless quiet) fall at or above the header's threshold of 32 and use
// the cheap three-value code; the others the prefix code. The header's gain
// ladder is fitted to the excitation gains the material needs.
//
// Closed loop: after each frame the encoder runs the game's decoder over the
// bits it has written, so its history, coefficients and filter memory are
// the decoder's own. The same samples always give the same bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "mkdata/bank_writer.h"

namespace mkdata {

// Bits appended lowest first, as the decoder reads them.
struct SpeechBitString {
  std::vector<uint8_t> bytes;
  int64_t count = 0;
  void put(uint32_t value, int32_t n);
  void append(const SpeechBitString& other);
};

// An encoded sound: its header's bits and each frame's bits (a frame's bits
// do not depend on where they start), and its length in samples.
struct SpeechEncoding {
  SpeechBitString header;
  std::vector<SpeechBitString> frames;
  int32_t samples = 0;
};

SpeechEncoding mk_speech_encode(const std::vector<int16_t>& samples);

// The form played from memory: the header's bits, then every frame's.
std::vector<uint8_t> mk_speech_bytes(const SpeechEncoding& encoding);

// The form streamed: buffers of at most samplesperbuffer samples (the last
// holds the rest), the first with flag byte 1 and the header, the others
// with flag byte 0; each frame's bits lie in the buffer in which its first
// sample is counted.
struct SpeechBuffer {
  std::vector<uint8_t> bytes;  // flag byte, then the bits
  int32_t samples = 0;
};
std::vector<SpeechBuffer> mk_speech_buffers(const SpeechEncoding& encoding, int32_t samplesperbuffer);

// A bank sample of codec 8 (16-bit mono) of samples at 22050 Hz.
BankSample mk_speech_sample(const std::vector<int16_t>& samples);

}  // namespace mkdata
