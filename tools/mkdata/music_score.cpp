// The score notation's reader (see music_score.h).
#include "mkdata/music_score.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <sstream>

namespace mkdata {

namespace {

// Turns score text into tunes, then measures, shifts and repeats them. read_score takes the text
// line by line and hands the words after a voice's colon to events, which calls itself for
// brackets and event for a note, chord or rest. Times are ticks from the start of the tune, and a
// voice's ticks field is the write position while reading and the voice's length afterwards. The
// first fault ends the reading through Reader::fail.
constexpr int32_t kMaxRepeat = 64;
// 2000 whole notes, or 384000 ticks. It is tested after each event and each repeat pass, so nested
// repeats stop long before int32_t could overflow.
constexpr int32_t kMaxVoiceTicks = kScoreTicksPerBeat * 4 * 2000;

struct Reader {
  int32_t line = 0;
  std::string* error = nullptr;
  // The result is false in every case, so a caller can report and give up in one return statement.
  // With a null error the reason is dropped.
  bool fail(const std::string& why) {
    if (error) *error = "line " + std::to_string(line) + ": " + why;
    return false;
  }
};

// The whole text must be the number: "4x", an empty text and a value beyond int32_t fail. A minus
// sign passes, so callers check the range themselves.
bool number(std::string_view s, int32_t& out) {
  const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

bool instrument(std::string_view name, Instrument& out) {
  static constexpr std::pair<std::string_view, Instrument> kNames[] = {
      {"organ", Instrument::organ}, {"horn", Instrument::horn}, {"bass", Instrument::bass},
      {"lead", Instrument::lead},   {"drums", Instrument::drums}, {"claps", Instrument::claps}};
  for (const auto& [n, i] : kNames) {
    if (n == name) {
      out = i;
      return true;
    }
  }
  return false;
}

bool drumvoice(Instrument i) { return i == Instrument::drums || i == Instrument::claps; }

// A note name: C4, F#3, Bb5.
bool pitch(std::string_view s, int32_t& out) {
  // Semitones above C. Octaves change at C, so A and B stand at the top of their octave.
  static constexpr int32_t kSteps[] = {9, 11, 0, 2, 4, 5, 7};  // A..G
  if (s.size() < 2 || s[0] < 'A' || s[0] > 'G') return false;
  int32_t n = kSteps[s[0] - 'A'];
  size_t at = 1;
  if (s[at] == '#') ++n, ++at;
  else if (s[at] == 'b') --n, ++at;
  int32_t octave = 0;
  if (!number(s.substr(at), octave) || octave < 0 || octave > 8) return false;
  // Octave 0 begins at 12: C4 gives 12 * 5 + 0 = 60, F#3 gives 48 + 6 = 54 and Bb5 gives 72 + 10 =
  // 82.
  out = 12 * (octave + 1) + n;
  return true;
}

bool hit(std::string_view s, int32_t& out) {
  if (s == "k") out = kHitKick;
  else if (s == "s") out = kHitSnare;
  else if (s == "h") out = kHitHat;
  else if (s == "c") out = kHitClap;
  else return false;
  return true;
}

bool duration(std::string_view s, int32_t& ticks) {
  bool dotted = false;
  if (!s.empty() && s.back() == '.') {
    dotted = true;
    s.remove_suffix(1);
  }
  int32_t d = 0;
  // The list of lengths also keeps zero out of the division below.
  if (!number(s, d) || (d != 1 && d != 2 && d != 4 && d != 8 && d != 16)) return false;
  ticks = kScoreTicksPerBeat * 4 / d;
  // "4." gives 48 + 24 = 72 ticks. Half is exact for all five lengths, down to 12 + 6 = 18 for
  // "16.".
  if (dotted) ticks += ticks / 2;
  return true;
}

bool event(Reader& r, std::string_view token, Instrument inst, ScoreEvent& e) {
  const size_t slash = token.find('/');
  if (slash == std::string_view::npos) return r.fail("no length in '" + std::string(token) + "'");
  if (!duration(token.substr(slash + 1), e.length)) return r.fail("bad length in '" + std::string(token) + "'");
  const std::string_view notes = token.substr(0, slash);
  // A rest has its length set but no pitches, which is how events knows to advance the time
  // without storing anything.
  if (notes == "r") return true;
  size_t from = 0;
  // The test is <= so that an empty piece is still read: "C4+/4" and "/4" then fail as bad notes
  // instead of passing unnoticed.
  while (from <= notes.size()) {
    const size_t plus = std::min(notes.find('+', from), notes.size());
    const std::string_view one = notes.substr(from, plus - from);
    int32_t p = 0;
    if (!(drumvoice(inst) ? hit(one, p) : pitch(one, p))) return r.fail("bad note '" + std::string(one) + "'");
    e.pitches.push_back(p);
    from = plus + 1;
  }
  return true;
}

// The events of tokens [at, end) until a closing bracket; appended to v.
bool events(Reader& r, const std::vector<std::string>& tokens, size_t& at, ScoreVoice& v, int32_t depth) {
  while (at < tokens.size()) {
    const std::string& t = tokens[at++];
    if (t == "[") {
      // The outermost call has depth 0, so five levels of brackets are accepted and a sixth is
      // refused.
      if (depth > 4) return r.fail("brackets nested too deep");
      const size_t first = v.events.size();
      const int32_t begin = v.ticks;
      // The inner call shares the cursor and the voice: it appends the bracket's first pass and
      // leaves at just after the closing token.
      if (!events(r, tokens, at, v, depth + 1)) return false;
      if (at == 0 || tokens[at - 1].rfind("]", 0) != 0) return r.fail("'[' without ']'");
      int32_t times = 1;
      const std::string& close = tokens[at - 1];
      if (close.size() > 1 && (close[1] != 'x' || !number(std::string_view(close).substr(2), times))) {
        return r.fail("bad repeat '" + close + "'");
      }
      if (times < 1 || times > kMaxRepeat) return r.fail("repeat out of range");
      // A copy, because the loop appends to v.events. It already holds inner brackets written out
      // in full.
      const std::vector<ScoreEvent> body(v.events.begin() + static_cast<ptrdiff_t>(first), v.events.end());
      // Measured in ticks, not from the last event, so rests at the end of the bracket count. "[
      // C5/4 D5/4 ]x2" has a span of 96: its copies start at 96 and 144 and the voice ends at 192.
      const int32_t span = v.ticks - begin;
      for (int32_t k = 1; k < times; ++k) {
        for (ScoreEvent e : body) {
          e.start += span * k;
          v.events.push_back(e);
        }
        v.ticks += span;
        if (v.ticks > kMaxVoiceTicks) return r.fail("voice too long");
      }
    } else if (t.rfind("]", 0) == 0) {
      if (depth == 0) return r.fail("']' without '['");
      return true;
    } else {
      ScoreEvent e;
      if (!event(r, t, v.instrument, e)) return false;
      e.start = v.ticks;
      v.ticks += e.length;
      if (v.ticks > kMaxVoiceTicks) return r.fail("voice too long");
      if (!e.pitches.empty()) v.events.push_back(std::move(e));
    }
  }
  if (depth > 0) return r.fail("'[' without ']'");
  return true;
}

}  // namespace

// Each tune is appended at its "end", so after a fault the tunes completed before it are still in
// the caller's vector.
bool read_score(std::string_view text, std::vector<Tune>& tunes, std::string* error) {
  Reader r;
  r.error = error;
  std::istringstream in{std::string(text)};
  std::string raw;
  bool open = false;
  Tune tune;
  while (std::getline(in, raw)) {
    ++r.line;
    std::string_view l = raw;
    // In "lead: F#3/4 # coda" the first '#' follows F and is kept as a sharp, while the second
    // follows a space and cuts the line there.
    if (const size_t hash = l.find('#'); hash != std::string_view::npos) {
      // A sharp sits right after a note letter; a comment follows a space
      // or starts the line.
      size_t h = hash;
      while (h != std::string_view::npos && h > 0 && l[h - 1] >= 'A' && l[h - 1] <= 'G') h = l.find('#', h + 1);
      if (h != std::string_view::npos) l = l.substr(0, h);
    }
    l = trim(l);
    if (l.empty()) continue;
    if (!open) {
      if (l.rfind("tune ", 0) != 0) return r.fail("expected 'tune NAME'");
      // Restores the default tempo and metre, so nothing carries over from the tune before.
      tune = Tune{};
      tune.name = std::string(trim(l.substr(5)));
      if (tune.name.empty()) return r.fail("tune without a name");
      open = true;
      continue;
    }
    if (l == "end") {
      if (tune.voices.empty()) return r.fail("tune '" + tune.name + "' has no voice");
      tunes.push_back(std::move(tune));
      open = false;
      continue;
    }
    // Both keywords are six characters with their space, so one offset finds the number and the
    // first letter tells them apart.
    if (l.rfind("tempo ", 0) == 0 || l.rfind("metre ", 0) == 0) {
      int32_t v = 0;
      if (!number(trim(l.substr(6)), v)) return r.fail("bad number");
      if (l[0] == 't') {
        if (v < 30 || v > 300) return r.fail("tempo out of range");
        tune.tempo = v;
      } else {
        if (v < 1 || v > 12) return r.fail("metre out of range");
        tune.metre = v;
      }
      continue;
    }
    const size_t colon = l.find(':');
    ScoreVoice v;
    if (colon == std::string_view::npos || !instrument(trim(l.substr(0, colon)), v.instrument)) {
      return r.fail("expected 'INSTRUMENT: events'");
    }
    std::vector<std::string> tokens;
    std::istringstream words{std::string(l.substr(colon + 1))};
    for (std::string w; words >> w;) tokens.push_back(w);
    size_t at = 0;
    if (!events(r, tokens, at, v, 0)) return false;
    tune.voices.push_back(std::move(v));
  }
  if (open) return r.fail("tune '" + tune.name + "' has no 'end'");
  return true;
}

int32_t tune_ticks(const Tune& tune) {
  int32_t t = 0;
  for (const ScoreVoice& v : tune.voices) t = std::max(t, v.ticks);
  return t;
}

// The product is taken in 64 bits, since ticks * 60 * rate soon passes 32. 192 ticks at tempo 120
// and rate 22050 give 44100 samples, two seconds; fractions are cut off.
int64_t tune_samples(const Tune& tune, int32_t rate) {
  // ticks x 60 / (tempo x 48) seconds.
  return static_cast<int64_t>(tune_ticks(tune)) * 60 * rate / (static_cast<int64_t>(tune.tempo) * kScoreTicksPerBeat);
}

void transpose(Tune& tune, int32_t semitones) {
  for (ScoreVoice& v : tune.voices) {
    // Hits are small codes in the pitch field, and the clamp below would turn them all into 12.
    if (drumvoice(v.instrument)) continue;
    for (ScoreEvent& e : v.events) {
      for (int32_t& p : e.pitches) p = std::clamp(p + semitones, 12, 108);
    }
  }
}

void repeat_voices(Tune& tune, int32_t times) {
  // Every voice repeats at the length of the longest, so a shorter one waits and all start again
  // together. With voices of 192 and 96 ticks, both second passes begin at 192.
  const int32_t span = tune_ticks(tune);
  for (ScoreVoice& v : tune.voices) {
    const std::vector<ScoreEvent> body = v.events;
    for (int32_t k = 1; k < times; ++k) {
      for (ScoreEvent e : body) {
        e.start += span * k;
        v.events.push_back(e);
      }
    }
    v.ticks = span * std::max(times, 1);
  }
}

}  // namespace mkdata
