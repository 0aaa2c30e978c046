// Sound recipes: the data set's effect, crowd and front-end sounds written
// as one line each and synthesized procedurally.
//
//   BANK NUMBER NAME GENERATOR ENVELOPE PITCH LENGTH SEED [key=value ...]
//
// BANK names a bank set (sound_writer.h), NUMBER the sound's place in it,
// NAME is for the reader. PITCH is in Hz (the generator's main frequency:
// a tone, a resonance, a voice's pitch or a noise colour), LENGTH in
// milliseconds, SEED feeds the generator's random numbers. '#' starts a
// comment.
//
// Generators:
//   noise   white noise, low-passed at PITCH (scrapes, skate carves, swooshes)
//   band    noise through a resonator at PITCH (hiss, puffs, glass shards)
//   modal   a strike exciting resonators at PITCH x ratios (posts, boards,
//           glass, the net, doors, sticks)
//   fm      a frequency-modulated tone (whistles, horns, beeps)
//   tone    a sine (clicks, the slider's tone)
//   vowel   one voice: a pulse train through vowel formants (grunts)
//   crowd   many voices at spread pitches (murmur, chatter, cheers, boos,
//           "oh", "ahh", roars, chants)
//   clap    many hands clapping (applause)
//   whistle many people whistling
//   stomp   feet stamping on a beat
// Envelopes: perc (a strike: instant attack, decay over the length),
// short (fast attack and release), swell (slow attack and release), rise
// (grows to the end), flat (held, short fades), loop (a seamless loop: the
// sound's end runs into its start, and the bank loops it whole).
// Options: level (peak, percent of full scale, default 70), glide (end
// pitch in Hz), mod (fm modulator ratio in percent), index (fm depth in
// percent), ratios (modal: partials in percent, '/'-separated), decay
// (modal and perc: ms), cut (low-pass in Hz), vowels (letters of a e i o
// u), voices, spread (pitch spread in percent), syll (syllables a second),
// noise (breath noise in percent), beat (ms between beats), vibrato (Hz),
// q (band: resonance in percent of critical).
//
// Rendering is integer arithmetic over the engine's fixed-point sine and a
// seeded xorshift, so the same recipe gives the same samples everywhere.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace mkdata {

enum class SoundGenerator { noise, band, modal, fm, tone, vowel, crowd, clap, whistle, stomp };
enum class SoundEnvelope { perc, shortenv, swell, rise, flat, loop };

struct SoundRecipe {
  std::string bank;
  int32_t number = 0;
  std::string name;
  SoundGenerator generator = SoundGenerator::tone;
  SoundEnvelope envelope = SoundEnvelope::flat;
  int32_t pitch = 440;   // Hz
  int32_t length = 100;  // ms
  uint32_t seed = 1;
  std::map<std::string, std::string> options;
  int32_t line = 0;  // where it was read
};

// Reads recipe lines. With a prefix only the lines whose first word is the
// prefix are recipes (the word dropped) and every other line is left to
// another reader. False with the line and the reason in *error.
bool mk_sound_parse(std::string_view text, std::vector<SoundRecipe>* out, std::string* error,
                    std::string_view prefix = {});

// The sound at a sample rate, 16-bit mono. A loop's samples repeat
// seamlessly from the last back to the first.
std::vector<int16_t> mk_sound_render(const SoundRecipe& recipe, int32_t rate);

// The rear copy of a sound: duller (low-passed) and a little quieter, as
// a sound from behind is heard.
std::vector<int16_t> mk_sound_rear(const std::vector<int16_t>& front, int32_t rate);

}  // namespace mkdata
