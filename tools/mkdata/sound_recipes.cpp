// Sound recipes: reading and synthesis (see sound_recipes.h).
#include "mkdata/sound_recipes.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <sstream>

#include "cmn/maths.h"
#include "mkdata/synth.h"

namespace mkdata {

namespace {

using Wide = std::vector<int64_t>;

// ---- reading --------------------------------------------------------------------------

bool number(std::string_view s, int64_t lo, int64_t hi, int64_t* out) {
  // The whole text must be one decimal number: empty text, a leading '+' and trailing characters
  // as in "12x" are refused. On failure *out keeps its value, which opt and ratios use to hold
  // their defaults.
  int64_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || v < lo || v > hi) return false;
  *out = v;
  return true;
}

struct Named {
  const char* name;
  int value;
};
// mk_sound_parse casts these values straight to SoundGenerator, and those of the next table to
// SoundEnvelope, so they must equal the enumerators' values.
constexpr Named kGenerators[] = {{"noise", 0}, {"band", 1},  {"modal", 2}, {"fm", 3},      {"tone", 4},
                                 {"vowel", 5}, {"crowd", 6}, {"clap", 7},  {"whistle", 8}, {"stomp", 9}};
constexpr Named kEnvelopes[] = {{"perc", 0}, {"short", 1}, {"swell", 2}, {"rise", 3}, {"flat", 4}, {"loop", 5}};
constexpr const char* kOptions[] = {"level", "glide",  "mod",   "index", "ratios", "decay",   "cut",
                                    "vowels", "voices", "spread", "syll", "noise", "beat", "vibrato", "q"};

template <size_t N>
int lookup(const Named (&table)[N], std::string_view word) {
  for (const Named& n : table)
    if (word == n.name) return n.value;
  return -1;
}

// A numeric option, or its default; the reader has checked every option.
int64_t opt(const SoundRecipe& r, const char* key, int64_t fallback) {
  const auto it = r.options.find(key);
  int64_t v = fallback;
  if (it != r.options.end()) number(it->second, INT32_MIN, INT32_MAX, &v);
  return v;
}

std::string optstr(const SoundRecipe& r, const char* key, const char* fallback) {
  const auto it = r.options.find(key);
  return it != r.options.end() ? it->second : fallback;
}

bool checkoption(std::string_view key, std::string_view value, std::string* why) {
  if (std::find(std::begin(kOptions), std::end(kOptions), key) == std::end(kOptions)) {
    *why = "unknown option " + std::string(key);
    return false;
  }
  if (key == "vowels") {
    // genvoices draws a letter by index and looks it up in "aeiou" to pick a source. An empty text
    // would make its random range empty, and another letter would index past the five sources.
    const bool ok = !value.empty() && value.find_first_not_of("aeiou") == std::string_view::npos;
    if (!ok) *why = "vowels takes letters of a e i o u";
    return ok;
  }
  if (key == "ratios") {
    size_t i = 0;
    // The <= makes an empty last piece count: for "100/" the second pass starts at i = 4, the
    // size, and the empty piece is refused. After a good last piece i is size + 1 and the loop
    // ends.
    while (i <= value.size()) {
      size_t j = value.find('/', i);
      if (j == std::string_view::npos) j = value.size();
      int64_t v = 0;
      if (!number(value.substr(i, j - i), 1, 10000, &v)) {
        *why = "ratios takes percentages 1..10000 separated by '/'";
        return false;
      }
      i = j + 1;
    }
    return true;
  }
  int64_t v = 0;
  // The cap on voices bounds the work, since the generators run a loop per voice, hand, person or
  // foot.
  const int64_t hi = key == "voices" ? 200 : 100000;
  if (!number(value, 0, hi, &v)) {
    *why = std::string(key) + " takes a number 0.." + std::to_string(hi);
    return false;
  }
  return true;
}

// ---- synthesis helpers ------------------------------------------------------------------

struct Rng {
  uint32_t x;
  // A xorshift state of zero would stay zero for good, so seed 0 is replaced and gives the same
  // sound as seed 1. The generators draw in a fixed order; adding or moving a draw changes the
  // sound of existing seeds.
  explicit Rng(uint32_t seed) : x(seed != 0 ? seed : 1) {}
  uint32_t next() {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  }
  // lo..hi inclusive.
  int32_t range(int32_t lo, int32_t hi) {
    // hi must not be below lo: with hi = lo - 1 the span is 0 and the modulo divides by zero.
    // range(-2, 2) has span 5.
    return lo + static_cast<int32_t>(next() % static_cast<uint32_t>(hi - lo + 1));
  }
  int32_t noise(int32_t amplitude) { return range(-amplitude, amplitude); }
};

// Rounds down, so 3 ms at 22050 Hz is 66 samples and a low rate can give 0; callers that divide by
// the result raise it to 1.
int32_t ms(int32_t rate, int64_t millis) { return static_cast<int32_t>(int64_t{rate} * millis / 1000); }

// The 32-bit phase step of a frequency in millihertz.
uint32_t phasestep(int64_t millihertz, int32_t rate) {
  // A full turn is 2^32, so 1000 Hz at a rate of 32000 steps by 2^32 / 32 = 134217728. The 128-bit
  // product is needed for high modulator pitches. Negative pitches count as 0, and whole turns per
  // sample drop out in the cast.
  return static_cast<uint32_t>((static_cast<__int128>(std::max<int64_t>(millihertz, 0)) << 32) /
                               (int64_t{rate} * 1000));
}

// Sine of a 32-bit phase, 16.16 (-65536..65536).
int64_t sine(uint32_t phase) { return fixsin(static_cast<int32_t>(phase >> 16)); }

// The pitch at sample i of n gliding from a to b (millihertz).
int64_t glideat(int64_t a, int64_t b, int64_t i, int64_t n) { return a + (b - a) * i / std::max<int64_t>(n, 1); }

// A two-pole resonator: y = x + b1 y1 + b2 y2, coefficients in 2.30.
struct Resonator {
  int64_t b1 = 0, b2 = 0, y1 = 0, y2 = 0;
  bool on = false;
  Resonator(int64_t hz, int32_t rate, int64_t decaysamples) {
    // A resonator left out this way returns 0 from step, so callers can add it to a sum without a
    // check.
    if (hz <= 0 || hz * 2 >= rate) return;  // above the band: left out
    on = true;
    const int32_t angle = static_cast<int32_t>(hz * 65536 / rate);
    const int64_t one = int64_t{1} << 30;
    // The pole radius r shrinks the ringing to about 1/e over decaysamples: 1000 samples give r =
    // 0.999, and 0.999^1000 is about 0.37. The floor of 2 keeps r at one half or more.
    const int64_t r = one - one / std::max<int64_t>(decaysamples, 2);
    // fixcos returns 16.16, so 14 more bits bring it to 2.30. b1 is then 2 r cos(angle) and b2 is
    // -r * r.
    const int64_t c = int64_t{fixcos(angle)} << 14;
    b1 = 2 * static_cast<int64_t>((static_cast<__int128>(r) * c) >> 30);
    b2 = -static_cast<int64_t>((static_cast<__int128>(r) * r) >> 30);
  }
  int64_t step(int64_t x) {
    if (!on) return 0;
    const int64_t y = x + static_cast<int64_t>((static_cast<__int128>(b1) * y1 + static_cast<__int128>(b2) * y2) >> 30);
    // The older output must be saved before y1 is overwritten.
    y2 = y1;
    y1 = y;
    return y;
  }
};

// Samples for a resonance of a bandwidth in Hz: rate / (pi bw).
int64_t bandwidthdecay(int32_t rate, int64_t bw) { return int64_t{rate} * 113 / (355 * std::max<int64_t>(bw, 1)); }

struct Formants {
  int32_t f[3];
};
Formants vowelformants(char v) {
  switch (v) {
    case 'a': return {{730, 1090, 2440}};
    case 'e': return {{530, 1840, 2480}};
    case 'i': return {{270, 2290, 3010}};
    case 'o': return {{570, 840, 2410}};
    default: return {{300, 870, 2240}};  // u
  }
}

// A source through a vowel's three formants (second and third softer).
Wide formant(const Wide& source, char vowel, int32_t rate) {
  const Formants f = vowelformants(vowel);
  // The filters run side by side on the same source and start silent at each call. At 22050 Hz a
  // bandwidth of 90 Hz gives a decay of 77 samples.
  Resonator r1(f.f[0], rate, bandwidthdecay(rate, 90));
  Resonator r2(f.f[1], rate, bandwidthdecay(rate, 110));
  Resonator r3(f.f[2], rate, bandwidthdecay(rate, 160));
  Wide out(source.size());
  for (size_t i = 0; i < source.size(); ++i) {
    const int64_t x = source[i];
    out[i] = r1.step(x) + r2.step(x) / 2 + r3.step(x) / 4;
  }
  return out;
}

Wide lowpass(const Wide& in, int32_t rate, int32_t cutoff) {
  const int64_t a = syn_pole(rate, cutoff);
  Wide out(in.size());
  int64_t y = 0;
  for (size_t i = 0; i < in.size(); ++i) {
    // y carries 16 fraction bits, so steps smaller than one sample unit still add up instead of
    // being lost. The shift applies to the product, before the addition.
    y += ((in[i] << 16) - y) * a >> 16;
    out[i] = y >> 16;
  }
  return out;
}

// ---- generators -------------------------------------------------------------------------

Wide gennoise(const SoundRecipe& r, int32_t rate, int32_t n) {
  Rng rng(r.seed);
  Wide w(static_cast<size_t>(n));
  for (int64_t& s : w) s = rng.noise(16384);
  const int32_t cut = std::min<int32_t>(r.pitch, rate / 2 - 1);
  // Two one-pole passes fall off twice as steeply above the cutoff as one would.
  return lowpass(lowpass(w, rate, cut), rate, cut);
}

Wide genband(const SoundRecipe& r, int32_t rate, int32_t n) {
  Rng rng(r.seed);
  const int64_t q = std::max<int64_t>(opt(r, "q", 400), 1);
  // q is in hundredths: at 1000 Hz the default 400 means a quality of 4 and a bandwidth of 250 Hz.
  // A pitch at or above half the rate switches the resonator off and the sound is silent.
  Resonator res(r.pitch, rate, bandwidthdecay(rate, r.pitch * 100 / q));
  Wide w(static_cast<size_t>(n));
  for (int64_t& s : w) s = res.step(rng.noise(4096));
  return w;
}

std::vector<int64_t> ratios(const SoundRecipe& r) {
  std::vector<int64_t> out;
  const std::string text = optstr(r, "ratios", "100/276/540/893");
  size_t i = 0;
  // Splits as checkoption does, so the pieces here have passed the same test. Each is a percentage
  // of the pitch.
  while (i <= text.size()) {
    size_t j = text.find('/', i);
    if (j == std::string::npos) j = text.size();
    int64_t v = 100;
    number(std::string_view(text).substr(i, j - i), 1, 10000, &v);
    out.push_back(v);
    i = j + 1;
  }
  return out;
}

Wide genmodal(const SoundRecipe& r, int32_t rate, int32_t n) {
  Rng rng(r.seed);
  const int64_t decay = std::max<int64_t>(ms(rate, opt(r, "decay", r.length / 3)), 2);
  const int32_t burst = std::max(ms(rate, 3), 1);
  const std::vector<int64_t> parts = ratios(r);
  std::vector<Resonator> res;
  // A mode's decay shortens as its ratio rises: ratio 100 keeps the full decay, 276 gets 200/376
  // of it, about half. At a pitch of 200 Hz the default ratios give 200, 552, 1080 and 1786 Hz.
  for (size_t k = 0; k < parts.size(); ++k)
    res.emplace_back(int64_t{r.pitch} * parts[k] / 100, rate, decay * 200 / (100 + parts[k]));
  const int64_t noise = opt(r, "noise", 20);
  Wide w(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    // The strike is noise that fades linearly to nothing over 3 ms; after it the resonators ring
    // on with no input.
    const int64_t x = i < burst ? rng.noise(8192) * (burst - i) / burst : 0;
    int64_t sum = 0;
    for (size_t k = 0; k < res.size(); ++k) sum += res[k].step(x) / static_cast<int64_t>(k + 1);
    // A little of the strike itself, for the contact's crack.
    w[static_cast<size_t>(i)] = sum + x * noise * 8;
  }
  return w;
}

Wide genfm(const SoundRecipe& r, int32_t rate, int32_t n, bool plain) {
  Rng rng(r.seed);
  const int64_t from = int64_t{r.pitch} * 1000;
  const int64_t to = opt(r, "glide", r.pitch) * 1000;
  const int64_t mod = opt(r, "mod", 100);
  // A tone is this generator with the modulation depth forced to 0, whatever the index option
  // says.
  const int64_t index = plain ? 0 : opt(r, "index", 100);
  const int64_t vibrato = opt(r, "vibrato", 0);
  uint32_t pc = 0, pm = 0, pv = rng.next();
  const uint32_t vstep = phasestep(vibrato * 1000, rate);
  Wide w(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    int64_t f = glideat(from, to, i, n);
    // Vibrato: +-3 percent.
    if (vibrato > 0) f += f * 3 * sine(pv) / (100 * 65536);
    // index is in hundredths of a radian and 628 hundredths make a turn: index 100 at the sine's
    // peak gives 65536 * 100 / 628 = 10435, one radian in 16-bit turns. The shift by 16 on the
    // next line fits it to the 32-bit phase, where whole turns wrap away.
    const int64_t dev = index * 65536 * sine(pm) / 628 / 65536;  // a 16-bit turn deviation
    w[static_cast<size_t>(i)] = sine(pc + static_cast<uint32_t>(dev << 16)) / 4;
    // Phases add up step by step, so a changing pitch bends the wave without a jump. The modulator
    // is a percentage of the current pitch and so follows glide and vibrato.
    pc += phasestep(f, rate);
    pm += phasestep(f * mod / 100, rate);
    pv += vstep;
  }
  return w;
}

// One voice's pulse source: a saw at the voice's pitch with a slow drift.
void addvoice(Wide& acc, Rng& rng, int64_t from, int64_t to, int32_t rate, int32_t start, int32_t end,
              int64_t syllables, int32_t amplitude) {
  const int32_t n = static_cast<int32_t>(acc.size());
  uint32_t phase = rng.next();
  uint32_t drift = rng.next();
  // The drift runs at 0.3 to 1.1 Hz and the syllables within 20 percent of the asked number per
  // second, so voices do not move in step.
  const uint32_t driftstep = phasestep(rng.range(300, 1100), rate);
  uint32_t syll = rng.next();
  const uint32_t syllstep = phasestep(syllables * rng.range(800, 1200), rate);
  const int32_t fade = std::max(ms(rate, 30), 1);
  for (int32_t i = std::max(start, 0); i < std::min(end, n); ++i) {
    // The glide is measured over the whole sound, not from this voice's start, so a late voice
    // enters at the pitch the others have reached.
    int64_t f = glideat(from, to, i, n);
    f += f * 3 * sine(drift) / (100 * 65536);
    int64_t a = amplitude;
    // Negative half waves are cut to 0, which leaves a pause after each syllable.
    if (syllables > 0) a = a * std::max<int64_t>(sine(syll), 0) / 65536;
    if (i - start < fade) a = a * (i - start) / fade;
    if (end - i < fade) a = a * (end - i) / fade;
    // The top 16 phase bits run 0..65535; less 32768 they make a saw between about -a and a.
    acc[static_cast<size_t>(i)] += (static_cast<int64_t>(phase >> 16) - 32768) * a / 32768;
    phase += phasestep(f, rate);
    drift += driftstep;
    syll += syllstep;
  }
}

Wide genvoices(const SoundRecipe& r, int32_t rate, int32_t n, int32_t defaultvoices) {
  Rng rng(r.seed);
  const std::string vowels = optstr(r, "vowels", "aeo");
  const int32_t voices = static_cast<int32_t>(std::max<int64_t>(opt(r, "voices", defaultvoices), 1));
  const int32_t spread = static_cast<int32_t>(opt(r, "spread", 30));
  const int64_t syll = opt(r, "syll", 0);
  const int64_t glide = opt(r, "glide", r.pitch);
  const bool loop = r.envelope == SoundEnvelope::loop;
  // Voices of one vowel share their formant filters: the filters are
  // linear, so filtering the sum is filtering each voice.
  std::array<Wide, 5> sources;
  for (Wide& s : sources) s.assign(static_cast<size_t>(n), 0);
  for (int32_t v = 0; v < voices; ++v) {
    // Repeating a letter makes it likelier: "aao" draws a in two of three cases on average.
    const char vowel = vowels[static_cast<size_t>(rng.range(0, static_cast<int32_t>(vowels.size()) - 1))];
    const size_t group = std::string_view("aeiou").find(vowel);
    const int32_t cents = rng.range(-spread, spread);
    // cents is used as a percentage here: 10 at a pitch of 200 Hz gives 220 Hz. The same factor
    // scales the glide's target, so the interval between voices holds.
    const int64_t from = int64_t{r.pitch} * 1000 * (100 + cents) / 100;
    const int64_t to = glide * 1000 * (100 + cents) / 100;
    // Voices of a one-shot join in over its first fifth; a loop's all sound.
    const int32_t start = loop || voices == 1 ? 0 : rng.range(0, n / 5);
    addvoice(sources[group], rng, from, to, rate, start, n, syll, rng.range(2000, 6000));
  }
  Wide out(static_cast<size_t>(n), 0);
  for (size_t g = 0; g < sources.size(); ++g) {
    if (std::all_of(sources[g].begin(), sources[g].end(), [](int64_t s) { return s == 0; })) continue;
    const Wide f = formant(sources[g], "aeiou"[g], rate);
    for (size_t i = 0; i < out.size(); ++i) out[i] += f[i];
  }
  // Breath: noise in the voices' band.
  const int64_t noise = opt(r, "noise", 10);
  if (noise > 0) {
    // Breath is scaled to the voices' loudest sample: with noise = 10, a breath value of 8192 adds
    // a tenth of that peak. Its draws come after the voices', so this option leaves them
    // unchanged.
    int64_t peak = 1;
    for (int64_t s : out) peak = std::max(peak, s < 0 ? -s : s);
    Wide breath(static_cast<size_t>(n));
    for (int64_t& s : breath) s = rng.noise(16384);
    breath = lowpass(breath, rate, std::min(3000, rate / 2 - 1));
    for (size_t i = 0; i < out.size(); ++i) out[i] += breath[i] * peak * noise / (100 * 8192);
  }
  // 0 means no cut. It comes last so that it also darkens the breath.
  const int64_t cut = opt(r, "cut", 0);
  if (cut > 0) out = lowpass(out, rate, static_cast<int32_t>(std::min<int64_t>(cut, rate / 2 - 1)));
  return out;
}

Wide genclap(const SoundRecipe& r, int32_t rate, int32_t n) {
  Rng rng(r.seed);
  const int32_t hands = static_cast<int32_t>(std::max<int64_t>(opt(r, "voices", 40), 1));
  // Claps are summed as a gain curve first, and one noise stream is shaped by it later, so a clap
  // costs just its own 12 ms.
  Wide gain(static_cast<size_t>(n), 0);
  const int32_t burst = std::max(ms(rate, 12), 1);
  for (int32_t h = 0; h < hands; ++h) {
    // Each hand keeps its own period of 150 to 260 ms, starts somewhere within it and varies each
    // gap by up to a tenth, so the crowd does not fall into step.
    const int32_t period = ms(rate, rng.range(150, 260));
    const int32_t weight = rng.range(40, 100);
    for (int32_t t = rng.range(0, period); t < n; t += period + rng.range(-period / 10, period / 10)) {
      for (int32_t k = 0; k < burst && t + k < n; ++k)
        gain[static_cast<size_t>(t + k)] += int64_t{weight} * (burst - k) * (burst - k) / (burst * burst);
    }
  }
  // A bandwidth equal to the pitch makes a very broad resonance that colours the noise without
  // ringing.
  Resonator body(r.pitch, rate, bandwidthdecay(rate, r.pitch));
  Wide w(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    const int64_t x = rng.noise(2048) * gain[static_cast<size_t>(i)] / 64;
    w[static_cast<size_t>(i)] = x + body.step(x) / 4;
  }
  return w;
}

Wide genwhistle(const SoundRecipe& r, int32_t rate, int32_t n) {
  Rng rng(r.seed);
  const int32_t people = static_cast<int32_t>(std::max<int64_t>(opt(r, "voices", 6), 1));
  const bool loop = r.envelope == SoundEnvelope::loop;
  Wide w(static_cast<size_t>(n), 0);
  const int32_t fade = std::max(ms(rate, 40), 1);
  for (int32_t p = 0; p < people; ++p) {
    // Each whistles a few notes: a rising or falling sweep each time.
    for (int32_t t = loop ? rng.range(0, n / 2) : rng.range(0, n / 4); t < n;) {
      const int32_t len = std::min(ms(rate, rng.range(250, 900)), n - t);
      // pitch * percent * 10 is in millihertz: 1000 Hz at 100 percent gives 1000000. The sweep
      // ends at 70 to 140 percent of its own start.
      const int64_t from = int64_t{r.pitch} * rng.range(80, 130) * 10;
      const int64_t to = from * rng.range(70, 140) / 100;
      uint32_t phase = 0;
      for (int32_t k = 0; k < len; ++k) {
        // Both ends of a note fade over 40 ms, so neither clicks; this also covers a note cut
        // short by the sound's end.
        int64_t a = 6000;
        if (k < fade) a = a * k / fade;
        if (len - k < fade) a = a * (len - k) / fade;
        w[static_cast<size_t>(t + k)] += sine(phase) * a / 65536;
        phase += phasestep(glideat(from, to, k, len), rate);
      }
      t += len + ms(rate, rng.range(100, 700));
    }
  }
  return w;
}

Wide genstomp(const SoundRecipe& r, int32_t rate, int32_t n) {
  Rng rng(r.seed);
  const int32_t beat = std::max(ms(rate, opt(r, "beat", 500)), 1);
  const int32_t feet = static_cast<int32_t>(std::max<int64_t>(opt(r, "voices", 12), 1));
  Wide excite(static_cast<size_t>(n), 0);
  // Beats are counted from sample 0. For a loop the length should be a multiple of beat, so that
  // the beat at n folds onto the one at 0.
  for (int32_t t = 0; t < n; t += beat) {
    for (int32_t f = 0; f < feet; ++f) {
      // Each foot lands up to 25 ms late, which spreads one beat into many close hits.
      const int32_t at = t + ms(rate, rng.range(0, 25));
      const int32_t len = ms(rate, 6);
      for (int32_t k = 0; k < len && at + k < n; ++k) excite[static_cast<size_t>(at + k)] += rng.noise(3000);
    }
  }
  Resonator thump(r.pitch, rate, ms(rate, 60));
  Resonator wood(r.pitch * 4, rate, ms(rate, 20));
  Wide w(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    const int64_t x = excite[static_cast<size_t>(i)];
    w[static_cast<size_t>(i)] = thump.step(x) + wood.step(x) / 3;
  }
  return lowpass(w, rate, std::min(1200, rate / 2 - 1));
}

// ---- envelopes ------------------------------------------------------------------------------

// The envelope's level at sample i of n, 16.16.
int64_t envelopeat(const SoundRecipe& r, int32_t rate, int64_t i, int64_t n) {
  const int64_t full = 65536;
  // Climbs from 0 to full over len samples and then holds; a length of 0 gives full at once
  // instead of dividing by zero.
  auto ramp = [&](int64_t k, int64_t len) { return len <= 0 ? full : std::min(full, full * k / len); };
  const int64_t tail = n - 1 - i;
  switch (r.envelope) {
    case SoundEnvelope::perc: {
      // Exponential decay: halves every decay / 3 (about 1/e per decay).
      const int64_t decay = std::max<int64_t>(ms(rate, opt(r, "decay", r.length / 3)), 1);
      const int64_t third = std::max<int64_t>(decay / 3, 1);
      // The shift halves the level per third and the next line slopes linearly between halvings.
      // With a decay of 300 samples, i = 150 gives 32768 - 32768 * 50 / 200 = 24576.
      int64_t level = full >> std::min<int64_t>(i / third, 30);
      level -= level * (i % third) / (2 * third);
      return std::min(ramp(i, ms(rate, 1)), std::min(level, ramp(tail, ms(rate, 5))));
    }
    case SoundEnvelope::shortenv: return std::min(ramp(i, ms(rate, 5)), ramp(tail, ms(rate, 25)));
    // Rises over the first 35 percent, holds, and falls over the last 40.
    case SoundEnvelope::swell: return std::min(ramp(i, n * 35 / 100), ramp(tail, n * 40 / 100));
    case SoundEnvelope::rise: {
      // Grows with the square of time from a tenth to full: halfway it is 6553 + 14745 = 21298,
      // about a third.
      const int64_t grow = full / 10 + (full - full / 10) * i / std::max<int64_t>(n, 1) * i / std::max<int64_t>(n, 1);
      return std::min(grow, ramp(tail, ms(rate, 40)));
    }
    case SoundEnvelope::flat: return std::min(ramp(i, ms(rate, 10)), ramp(tail, ms(rate, 10)));
    // A fade would be heard at each pass, so the seam is left to the crossfade in mk_sound_render.
    case SoundEnvelope::loop: return full;
  }
  return full;
}

Wide generate(const SoundRecipe& r, int32_t rate, int32_t n) {
  switch (r.generator) {
    case SoundGenerator::noise: return gennoise(r, rate, n);
    case SoundGenerator::band: return genband(r, rate, n);
    case SoundGenerator::modal: return genmodal(r, rate, n);
    case SoundGenerator::fm: return genfm(r, rate, n, false);
    case SoundGenerator::tone: return genfm(r, rate, n, true);
    case SoundGenerator::vowel: return genvoices(r, rate, n, 1);
    case SoundGenerator::crowd: return genvoices(r, rate, n, 20);
    case SoundGenerator::clap: return genclap(r, rate, n);
    case SoundGenerator::whistle: return genwhistle(r, rate, n);
    case SoundGenerator::stomp: return genstomp(r, rate, n);
  }
  return Wide(static_cast<size_t>(n), 0);
}

}  // namespace

// Recipes are appended to *out, which is not cleared. Reading stops at the first bad line, and the
// recipes before it stay in *out.
bool mk_sound_parse(std::string_view text, std::vector<SoundRecipe>* out, std::string* error,
                    std::string_view prefix) {
  std::istringstream in{std::string(text)};
  std::string line;
  int32_t lineno = 0;
  while (std::getline(in, line)) {
    ++lineno;
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    if (w.empty()) continue;
    // With a prefix, other lines are passed over but still counted, so error messages name the
    // real line. Removing the prefix keeps the field positions below the same in both cases.
    if (!prefix.empty()) {
      if (w.front() != prefix) continue;
      w.erase(w.begin());
    }
    auto fail = [&](const std::string& why) {
      *error = "line " + std::to_string(lineno) + ": " + why;
      return false;
    };
    if (w.size() < 8) return fail("a sound takes bank, number, name, generator, envelope, pitch, length, seed");
    SoundRecipe r;
    r.line = lineno;
    r.bank = w[0];
    r.name = w[2];
    int64_t v = 0;
    if (!number(w[1], 0, 127, &v)) return fail("sound number " + w[1] + " is not 0..127");
    r.number = static_cast<int32_t>(v);
    const int g = lookup(kGenerators, w[3]);
    if (g < 0) return fail("unknown generator " + w[3]);
    r.generator = static_cast<SoundGenerator>(g);
    const int e = lookup(kEnvelopes, w[4]);
    if (e < 0) return fail("unknown envelope " + w[4]);
    r.envelope = static_cast<SoundEnvelope>(e);
    if (!number(w[5], 1, 20000, &v)) return fail("pitch " + w[5] + " is not 1..20000 Hz");
    r.pitch = static_cast<int32_t>(v);
    if (!number(w[6], 5, 20000, &v)) return fail("length " + w[6] + " is not 5..20000 ms");
    r.length = static_cast<int32_t>(v);
    if (!number(w[7], 0, UINT32_MAX, &v)) return fail("seed " + w[7] + " is not a 32-bit number");
    r.seed = static_cast<uint32_t>(v);
    for (size_t i = 8; i < w.size(); ++i) {
      const size_t eq = w[i].find('=');
      if (eq == std::string::npos) return fail("option " + w[i] + " is not key=value");
      const std::string key = w[i].substr(0, eq), value = w[i].substr(eq + 1);
      std::string why;
      // Values are checked here and stored as text; the generators later read them with no way to
      // report an error.
      if (!checkoption(key, value, &why)) return fail(why);
      // A key given twice keeps its last value.
      r.options[key] = value;
    }
    out->push_back(std::move(r));
  }
  return true;
}

std::vector<int16_t> mk_sound_render(const SoundRecipe& recipe, int32_t rate) {
  const int32_t n = std::max(ms(rate, recipe.length), 1);
  const bool loop = recipe.envelope == SoundEnvelope::loop;
  // A loop is rendered longer by a crossfade that then folds its end into
  // its start: sample n - 1 runs on into sample 0.
  const int32_t cross = loop ? std::min(n / 4, rate / 4) : 0;
  Wide w = generate(recipe, rate, n + cross);
  if (loop && cross > 0) {
    for (int32_t i = 0; i < cross; ++i) {
      // Sample 0 becomes w[n], the natural successor of w[n - 1], and the mix then moves over to
      // the start. With cross = 4, sample 1 is (w[1] + 3 * w[n + 1]) / 4. Fades at the ends of the
      // longer rendering get little weight here.
      const size_t a = static_cast<size_t>(i), b = static_cast<size_t>(n + i);
      w[a] = (w[a] * i + w[b] * (cross - i)) / cross;
    }
  }
  w.resize(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) w[static_cast<size_t>(i)] = w[static_cast<size_t>(i)] * envelopeat(recipe, rate, i, n) >> 16;
  // The peak is taken after the envelope, so level sets the loudness of the finished sound
  // whatever scale the generator used. The default 70 puts the peak at 22936; silence stays
  // silence.
  int64_t peak = 0;
  for (int64_t s : w) peak = std::max(peak, s < 0 ? -s : s);
  const int64_t target = 32767 * std::clamp<int64_t>(opt(recipe, "level", 70), 0, 100) / 100;
  std::vector<int16_t> out(static_cast<size_t>(n));
  for (size_t i = 0; i < out.size(); ++i) {
    const int64_t s = peak > 0 ? w[i] * target / peak : 0;
    out[i] = static_cast<int16_t>(std::clamp<int64_t>(s, -32768, 32767));
  }
  return out;
}

std::vector<int16_t> mk_sound_rear(const std::vector<int16_t>& front, int32_t rate) {
  Wide w(front.begin(), front.end());
  // The rear version is duller and quieter: two passes at 2500 Hz, or just under half the rate if
  // that is lower, then four fifths of the level. It keeps the front's length.
  const int32_t cut = std::min(2500, rate / 2 - 1);
  w = lowpass(lowpass(w, rate, cut), rate, cut);
  std::vector<int16_t> out(front.size());
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<int16_t>(std::clamp<int64_t>(w[i] * 4 / 5, -32768, 32767));
  return out;
}

}  // namespace mkdata
