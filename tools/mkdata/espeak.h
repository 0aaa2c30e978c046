// Speech synthesis at data-generation time: Debian's espeak-ng library,
// called in-process, one utterance per call, its samples taken from the
// synthesis callback. The game never runs it; the data set's writers turn
// what it says into the game's speech codec.
//
// Built only where the library was found (ZEBOR_HAVE_ESPEAK); elsewhere
// every call answers that it is not there, and the writers that need it
// leave their phrases out (and say so).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mkdata {

// The fixed delivery of every utterance: speed in words a minute and pitch
// (0..100), so the same text always sounds the same.
inline constexpr int32_t kEspeakRate = 150;
inline constexpr int32_t kEspeakPitch = 45;
// The library's output rate, which the game's speech sounds use.
inline constexpr int32_t kEspeakSampleRate = 22050;

// True when the library is built in and starts (it is started once).
bool mk_espeak_available();

// The library keeps a little state from one utterance to the next: the
// same text said again may come out a few samples apart. The same
// utterances in the same order from a fresh process give the same samples,
// which is what keeps the data set's output the same on every run.
//
// Speaks text (UTF-8) in a voice ("en", "sv", "de", "fi"): 16-bit mono
// samples at 22050 Hz into *samples. False, with *samples empty, when the
// library is absent, the voice unknown or the synthesis failed.
bool mk_espeak_say(const std::string& text, const std::string& voice, std::vector<int16_t>* samples);

}  // namespace mkdata
