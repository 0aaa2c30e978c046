// The organ and its band (see organ_synth.h).
#include "mkdata/organ_synth.h"

#include <algorithm>

#include "cmn/maths.h"

namespace mkdata {

namespace {

// The size must stay a power of two, because lookup takes the top kTableBits bits of a 32-bit
// phase as its index.
constexpr int32_t kTableBits = 12;
constexpr int32_t kTableSize = 1 << kTableBits;
using Table = std::vector<int32_t>;  // one period, peak 32767

// A period built from harmonics (multiple, level); normalised to its peak.
Table additive(const std::vector<std::pair<int32_t, int32_t>>& harmonics) {
  // Sums stay in 64 bits and are scaled once at the end, so the levels matter only relative to
  // each other.
  std::vector<int64_t> sum(kTableSize, 0);
  for (const auto& [multiple, level] : harmonics) {
    for (int32_t i = 0; i < kTableSize; ++i) {
      // With i at 4095 and a multiple of 16 the product is 4293918720, too large for a signed
      // 32-bit value, hence the widening first. The mask wraps the angle to one turn of 65536.
      const int32_t angle = static_cast<int32_t>((static_cast<int64_t>(i) * multiple * 65536 / kTableSize) & 0xFFFF);
      sum[static_cast<size_t>(i)] += static_cast<int64_t>(fixsin(angle)) * level;
    }
  }
  // Starting at 1 keeps the division below valid when the sum is zero throughout.
  int64_t peak = 1;
  for (int64_t v : sum) peak = std::max(peak, v < 0 ? -v : v);
  Table t(kTableSize);
  for (int32_t i = 0; i < kTableSize; ++i) t[static_cast<size_t>(i)] = static_cast<int32_t>(sum[static_cast<size_t>(i)] * 32767 / peak);
  return t;
}

// The organ's period at the 16' pipe: the pipes are its harmonics 1, 3, 2,
// 4, 6, 8, 10, 12 and 16.
Table organtable(const Drawbars& bars) {
  static constexpr int32_t kMultiples[9] = {1, 3, 2, 4, 6, 8, 10, 12, 16};
  std::vector<std::pair<int32_t, int32_t>> h;
  // Levels are squared, so a bar at 8 weighs 64 and a bar at 4 weighs 16. A bar at 0 adds no
  // harmonic.
  for (size_t i = 0; i < 9; ++i) {
    if (bars[i] > 0) h.push_back({kMultiples[i], bars[i] * bars[i]});
  }
  // With every bar at 0 the table would be silent. Harmonic 2 then stands alone, which organnote
  // sounds at the written pitch.
  if (h.empty()) h.push_back({2, 1});
  return additive(h);
}

// A xorshift state of 0 would stay 0 for good, so render_tune replaces a zero seed with 1. One
// instance is passed by reference through a whole tune, so changing the order or number of draws
// changes all later noise.
struct Noise {
  uint32_t x;
  int32_t next() {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    // The remainder is 0 to 65534, so the result is balanced around zero, from -32767 to 32767.
    return static_cast<int32_t>(x % 65535) - 32767;
  }
};

// The phase is a 32-bit fraction of a period that wraps by overflow. 440000 millihertz gives 440 /
// 22050 of 2^32, cut down to 85704562 per sample.
uint64_t phasestep(int64_t millihertz) {
  return static_cast<uint64_t>((static_cast<__int128>(millihertz) << 32) / (static_cast<int64_t>(kMusicRate) * 1000));
}

int32_t lookup(const Table& t, uint32_t phase) { return t[phase >> (32 - kTableBits)]; }

struct Mix {
  std::vector<int64_t> left, right;
  explicit Mix(size_t n) : left(n, 0), right(n, 0) {}
  // Samples beyond the end are dropped, so the instruments can write their releases without
  // knowing the length of the tune.
  void add(size_t at, int64_t l, int64_t r) {
    if (at < left.size()) {
      left[at] += l;
      right[at] += r;
    }
  }
};

// Rounds down to whole samples: 30 ms is 661.
int32_t ms(int32_t milliseconds) { return kMusicRate * milliseconds / 1000; }

// A linear attack, sustain and release; 16.16 gain of sample i of a note
// of n samples.
int64_t gate(int32_t i, int32_t n, int32_t attack, int32_t release) {
  // The attack is tested before the end of the note, so a note shorter than its attack goes on
  // rising past n. With an attack of 132 samples, sample 66 gets 32768.
  if (i < attack) return static_cast<int64_t>(i) * 65536 / std::max(attack, 1);
  // The release lies after sample n, which is why the callers loop to n + release.
  if (i >= n) return std::max<int64_t>(0, 65536 - static_cast<int64_t>(i - n) * 65536 / std::max(release, 1));
  return 65536;
}

struct Timing {
  int32_t tempo;
  size_t at(int32_t tick) const {
    // Positions are worked out from absolute ticks, so rounding does not build up along the tune.
    // At a tempo of 120 one beat is 11025 samples. The tempo must not be 0.
    return static_cast<size_t>(static_cast<int64_t>(tick) * 60 * kMusicRate / (static_cast<int64_t>(tempo) * kScoreTicksPerBeat));
  }
};

// One organ note: vibrato, key click and the rotary speaker's chorus (the
// horn's sweep moves the sound between the sides).
void organnote(Mix& m, const Table& t, size_t start, int32_t n, int32_t note, int32_t level, Noise& noise) {
  // The table's fundamental is the 16' pipe, an octave below the written note, so it is read at
  // half the note's frequency.
  const uint64_t step = phasestep(note_millihertz(note) / 2);
  // The vibrato phase is scrambled from the start sample: notes of one chord waver together, while
  // notes starting elsewhere begin at another point of the cycle.
  uint32_t phase = 0, vib = static_cast<uint32_t>(start * 2654435761u);
  const uint64_t vibstep = phasestep(6200);
  const int32_t release = ms(30), click = ms(3);
  for (int32_t i = 0; i < n + release; ++i) {
    const size_t at = start + static_cast<size_t>(i);
    // The rotor turns at 0.8 Hz whatever the note: its phase is the time.
    const int32_t rotor = fixsin(static_cast<int32_t>((static_cast<int64_t>(at) * 65536 * 4 / (kMusicRate * 5)) & 0xFFFF));
    const int64_t g = gate(i, n, ms(6), release);
    int64_t v = static_cast<int64_t>(lookup(t, phase)) * level >> 15;
    // The click is noise at a quarter of the level, fading out over 66 samples. It is added before
    // the gate, so the attack shapes it too.
    if (i < click) v += static_cast<int64_t>(noise.next()) * level * (click - i) / click / 4 >> 15;
    v = v * g >> 16;
    // The two side gains move against each other and add up to 109072 apart from rounding. With
    // the rotor at 0 both are 54536.
    const int64_t depth = 22000;  // of 65536
    const int64_t l = v * (65536 - depth * (65536 + rotor) / 131072) >> 16;
    const int64_t r = v * (65536 - depth * (65536 - rotor) / 131072) >> 16;
    m.add(at, l, r);
    const int32_t wobble = fixsin(static_cast<int32_t>(vib >> 16));
    // The step is made signed before the product because the wobble swings below zero. The pitch
    // bends in proportion to the note's own step.
    phase += static_cast<uint32_t>(step + (static_cast<int64_t>(step) * wobble * 180 >> 32));
    vib += static_cast<uint32_t>(vibstep);
  }
}

// Brass: a bright period whose upper partials open with the attack.
void hornnote(Mix& m, const Table& dull, const Table& bright, size_t start, int32_t n, int32_t note, int32_t level) {
  const uint64_t step = phasestep(note_millihertz(note));
  uint32_t phase = 0, vib = 0;
  const uint64_t vibstep = phasestep(5000);
  const int32_t attack = ms(45), release = ms(80), open = ms(120);
  for (int32_t i = 0; i < n + release; ++i) {
    // The blend reaches the bright table after 2646 samples, with half of each at 1323. Both
    // tables are read at one phase, so their partials stay aligned.
    const int64_t b = std::min<int64_t>(65536, static_cast<int64_t>(i) * 65536 / open);
    const int64_t v0 = (static_cast<int64_t>(lookup(dull, phase)) * (65536 - b) + static_cast<int64_t>(lookup(bright, phase)) * b) >> 16;
    const int64_t v = (v0 * level >> 15) * gate(i, n, attack, release) >> 16;
    m.add(start + static_cast<size_t>(i), v * 9 / 10, v);
    // Vibrato only once the note has sounded for a while.
    const int32_t wobble = i > ms(250) ? fixsin(static_cast<int32_t>(vib >> 16)) : 0;
    phase += static_cast<uint32_t>(step + (static_cast<int64_t>(step) * wobble * 150 >> 32));
    vib += static_cast<uint32_t>(vibstep);
  }
}

// Bass and lead: a plain period with a decay to a held level.
void plainnote(Mix& m, const Table& t, size_t start, int32_t n, int32_t note, int32_t level, int32_t pan) {
  const uint64_t step = phasestep(note_millihertz(note));
  uint32_t phase = 0;
  const int32_t release = ms(40), decay = ms(300);
  for (int32_t i = 0; i < n + release; ++i) {
    // The gain falls from 65536 to 39536 over 300 ms and stays there until the release.
    const int64_t fall = 65536 - std::min<int64_t>(26000, static_cast<int64_t>(i) * 26000 / decay);
    const int64_t v = ((static_cast<int64_t>(lookup(t, phase)) * level >> 15) * gate(i, n, ms(4), release) >> 16) * fall >> 16;
    // A pan of 30 gives 98/128 on the left and 158/128 on the right. Gains above one are harmless
    // here because render_tune scales the finished mix.
    m.add(start + static_cast<size_t>(i), v * (128 - pan) / 128, v * (128 + pan) / 128);
    phase += static_cast<uint32_t>(step);
  }
}

// A burst of noise through a one-pole band (low-passed minus its slower
// copy), decaying over the given time.
void noiseburst(Mix& m, size_t start, int32_t length, int32_t level, int32_t pan, Noise& noise, int32_t fast, int32_t slow) {
  int64_t a = 0, b = 0;
  for (int32_t i = 0; i < length; ++i) {
    const int64_t x = noise.next();
    // The first filter follows the noise and the second follows the first. Their difference loses
    // both the fastest and the slowest movement; larger factors follow more quickly.
    a += (x - a) * fast >> 16;
    b += (a - b) * slow >> 16;
    const int64_t env = static_cast<int64_t>(length - i) * 65536 / length;
    const int64_t v = ((a - b) * level >> 15) * env >> 16;
    m.add(start + static_cast<size_t>(i), v * (128 - pan) / 128, v * (128 + pan) / 128);
  }
}

void kick(Mix& m, size_t start, int32_t level) {
  uint32_t phase = 0;
  const int32_t n = ms(140);
  for (int32_t i = 0; i < n; ++i) {
    // Despite its name the value is in millihertz, as phasestep expects, and the step is
    // recomputed for each sample as the pitch drops.
    const int64_t hz = 45000 + static_cast<int64_t>(75000) * (n - i) / n;  // 120 to 45 Hz
    const int64_t v = (static_cast<int64_t>(fixsin(static_cast<int32_t>(phase >> 16))) * level >> 16) * (n - i) / n;
    m.add(start + static_cast<size_t>(i), v, v);
    phase += static_cast<uint32_t>(phasestep(hz));
  }
}

void drumhit(Mix& m, size_t start, int32_t hit, Noise& noise) {
  // For drum voices the event's pitches are hit codes, and a code without its own case plays the
  // last burst.
  switch (hit) {
    case kHitKick: kick(m, start, 15000); break;
    case kHitSnare: noiseburst(m, start, ms(130), 16000, 0, noise, 40000, 3000); break;
    case kHitHat: noiseburst(m, start, ms(45), 9000, 40, noise, 60000, 25000); break;
    default: noiseburst(m, start, ms(90), 14000, -10, noise, 45000, 8000); break;
  }
}

// A crowd clapping along: ten clappers, each a little early or late and
// placed somewhere across the stands.
void crowdclap(Mix& m, size_t start, Noise& noise) {
  for (int32_t k = 0; k < 10; ++k) {
    // Adding 32767 makes the draw non-negative before the remainder, so a clap starts 0 to 616
    // samples after the beat.
    const int32_t jitter = static_cast<int32_t>(static_cast<uint32_t>(noise.next() + 32767) % static_cast<uint32_t>(ms(28)));
    // Spreads the clappers from -100 to 84: k = 8 gives 84 and k = 9 wraps to -93.
    const int32_t pan = (k * 23) % 200 - 100;
    noiseburst(m, start + static_cast<size_t>(jitter), ms(60), 5000, pan, noise, 50000, 6000);
  }
}

}  // namespace

int64_t note_millihertz(int32_t note) {
  // Octave 4 (MIDI 60..71), equal temperament from A 440.
  static constexpr int64_t kOctave4[12] = {261626, 277183, 293665, 311127, 329628, 349228,
                                           369994, 391995, 415305, 440000, 466164, 493883};
  note = std::clamp(note, 0, 127);
  // Note 69 is octave 0, entry 9, or 440000. Note 45 is octave -2, so the same entry is shifted
  // down to 110000.
  const int32_t octave = note / 12 - 5;
  const int64_t base = kOctave4[note % 12];
  return octave >= 0 ? base << octave : base >> -octave;
}

std::vector<int16_t> render_tune(const Tune& tune, const RenderOptions& options) {
  const Timing timing{tune.tempo};
  // The tail leaves room for the releases; whatever still sounds after it is cut off by Mix::add.
  const size_t length = timing.at(tune_ticks(tune)) + static_cast<size_t>(ms(options.tailms));
  Mix m(length);
  Noise noise{options.seed != 0 ? options.seed : 1};
  const Table organ = organtable(options.drawbars);
  const Table dull = additive({{1, 8}, {2, 4}, {3, 2}});
  const Table bright = additive({{1, 10}, {2, 8}, {3, 7}, {4, 6}, {5, 5}, {6, 4}, {7, 3}, {8, 2}, {9, 2}, {10, 1}});
  const Table bass = additive({{1, 10}, {2, 4}, {3, 1}});
  const Table lead = additive({{1, 12}, {3, 4}, {5, 2}, {7, 1}});
  for (const ScoreVoice& v : tune.voices) {
    for (const ScoreEvent& e : v.events) {
      const size_t start = timing.at(e.start);
      // Notes are held for nine tenths of their length.
      const int32_t n = static_cast<int32_t>(timing.at(e.start + e.length) - start) * 9 / 10;
      for (int32_t p : e.pitches) {
        switch (v.instrument) {
          case Instrument::organ: organnote(m, organ, start, n, p, 7000, noise); break;
          case Instrument::horn: hornnote(m, dull, bright, start, n, p, 9000); break;
          case Instrument::bass: plainnote(m, bass, start, n, p, 9000, 0); break;
          case Instrument::lead: plainnote(m, lead, start, n, p, 6000, 30); break;
          case Instrument::drums: drumhit(m, start, p, noise); break;
          case Instrument::claps: crowdclap(m, start, noise); break;
        }
      }
    }
  }
  // One peak serves both sides, which keeps the stereo balance, and starting at 1 lets a silent
  // tune through without dividing by zero.
  int64_t peak = 1;
  for (size_t i = 0; i < length; ++i) {
    peak = std::max(peak, m.left[i] < 0 ? -m.left[i] : m.left[i]);
    peak = std::max(peak, m.right[i] < 0 ? -m.right[i] : m.right[i]);
  }
  std::vector<int16_t> out(length * 2);
  for (size_t i = 0; i < length; ++i) {
    // Quiet mixes are raised as well as loud ones lowered: a peak of 48000 with a target of 24000
    // halves each sample. The clamp matters only for a target above 32767.
    out[2 * i] = static_cast<int16_t>(std::clamp<int64_t>(m.left[i] * options.peak / peak, -32767, 32767));
    out[2 * i + 1] = static_cast<int16_t>(std::clamp<int64_t>(m.right[i] * options.peak / peak, -32767, 32767));
  }
  return out;
}

}  // namespace mkdata
