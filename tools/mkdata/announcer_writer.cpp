/*
 * Turns line-based text sources and the generated league into spoken announcer clips packed in
 * archives. The parsers check that a source is complete, the text builders expand its templates
 * into a map from clip number or entry name to sentence, and write_announcer speaks, encodes and
 * packs each sentence. Rink clips are found by number through an offset table and a size table,
 * intro clips by entry name. The functions that fill an output object work on a local copy and
 * move it out at the end, so a failed call leaves the caller's object as it was.
 */
#include "mkdata/announcer_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "cmn/archive.h"
#include "mkdata/archive_writer.h"
#include "mkdata/espeak.h"
#include "mkdata/league_generator.h"
#include "mkdata/league_sources.h"
#include "mkdata/speech_encoder.h"
#include "sound/announcer.h"

namespace mkdata {

namespace fs = std::filesystem;

namespace {

// Stores the value low byte first. The position counts 32-bit words, not bytes: word 3 covers
// bytes 12 to 15, and the table must already be that long.
void put32(std::vector<uint8_t>& table, int32_t at, uint32_t value) {
  for (int32_t b = 0; b < 4; ++b) table[static_cast<size_t>(at * 4 + b)] = static_cast<uint8_t>(value >> (8 * b));
}

// Replaces each occurrence of the key. The search resumes behind the inserted value, so a value
// that contains the key is not expanded again and the loop ends.
std::string fill(std::string text, const std::string& key, const std::string& value) {
  for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
    text.replace(at, key.size(), value);
  return text;
}

// The fields of a source line split at '|'.
std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  size_t from = 0;
  // Empty fields are kept, because the parsers tell line forms apart by field count: "a||b" gives
  // "a", "" and "b", and a line without a bar gives one field.
  for (size_t at = line.find('|'); at != std::string::npos; at = line.find('|', from)) {
    out.push_back(line.substr(from, at - from));
    from = at + 1;
  }
  out.push_back(line.substr(from));
  return out;
}

bool readtext(const fs::path& p, std::string* out) {
  // Binary mode leaves line ends as they are in the source; eachline drops the carriage return.
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  *out = ss.str();
  return true;
}

bool number(const std::string& s, int32_t lo, int32_t hi, int32_t* out) {
  // Signs, blanks and more than four characters are refused first, so std::stoi can neither throw
  // nor overflow. A number outside lo..hi still reaches *out, which counts just when the result is
  // true.
  if (s.empty() || s.size() > 4 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  *out = std::stoi(s);
  return *out >= lo && *out <= hi;
}

// Each non-comment line through take(fields); false with the line's number.
template <typename Take>
bool eachline(const std::string& text, std::string* error, Take take) {
  std::istringstream in(text);
  std::string line;
  int32_t n = 0;
  while (std::getline(in, line)) {
    // Blank and comment lines are counted too, so the number in the error matches the line in the
    // source.
    ++n;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (!take(fields(line))) {
      if (error) *error = "line " + std::to_string(n) + ": " + line;
      return false;
    }
  }
  return true;
}

// The penalty clip of a kind and variant.
int32_t penaltyclip(int32_t kind, int32_t variant) {
  // The table is flat, one row of variants per kind: kind 2, variant 1 is element 2 *
  // kSpeechPenaltyVariants + 1.
  return AUDPenaltyClipTable[static_cast<size_t>(kind * kSpeechPenaltyVariants + variant)];
}

}  // namespace

// Wraps the sample in a patch of a single zone. The sample data goes inline, so the returned bytes
// are taken alone and the second buffer that mk_pt asks for is dropped.
std::vector<uint8_t> mk_clip_patch(const BankSample& sample) {
  PtZoneSpec zone;
  zone.sample = sample;
  zone.inlinedata = true;
  PtSpec spec;
  spec.zones.push_back(zone);
  std::vector<uint8_t> unused;
  return mk_pt(spec, unused).bytes;
}

// Packs the clips first, then looks each one up in the finished archive, so the tables hold the
// offsets and sizes the archive really has. Word n of both tables belongs to clip n.
bool mk_rink_archive(const std::vector<RinkClip>& clips, int32_t count, RinkArchive* out, std::string* error) {
  std::vector<ArchiveEntry> entries;
  std::set<int32_t> seen;
  for (const RinkClip& c : clips) {
    // The insert fails for a number already seen. The range test also keeps put32 inside the
    // tables, which are sized from count.
    if (c.number < 0 || c.number >= count || !seen.insert(c.number).second) {
      if (error) *error = "clip number " + std::to_string(c.number) + " outside the tables or given twice";
      return false;
    }
    entries.push_back({"C" + std::to_string(c.number) + ".PAT", c.patch});
  }
  RinkArchive r;
  if (!build_archive(ArchiveForm::form2, entries, r.archive, error)) return false;
  // Clips that were not supplied keep offset 0 and size 0.
  r.index.assign(static_cast<size_t>(count) * 4, 0);
  r.sizes.assign(static_cast<size_t>(count) * 4, 0);
  for (const ArchiveEntry& e : entries) {
    uint32_t offset = 0, size = 0;
    if (locatebigentrya(r.archive, e.name.c_str(), 0, &offset, &size, 0) == nullptr) {
      if (error) *error = "entry " + e.name + " not found in its archive";
      return false;
    }
    // The number is read back from the entry name: "C120.PAT" without its first letter is
    // "120.PAT", and std::stoi stops at the dot with 120.
    const int32_t n = std::stoi(e.name.substr(1));
    put32(r.index, n, offset);
    put32(r.sizes, n, size);
  }
  *out = std::move(r);
  return true;
}

// ---- sources ----

bool mk_parse_announcer(const std::string& text, AnnouncerSource* out, std::string* error) {
  AnnouncerSource s;
  std::set<std::string> have;
  // Lines with two fields set a voice or a template, lines with three set a numbered text. The
  // comma in each return stores the text and then yields true; an unknown key or a number out of
  // range ends the parse. A repeated key overwrites the earlier text.
  const bool ok = eachline(text, error, [&](const std::vector<std::string>& f) {
    int32_t i = 0;
    if (f.size() == 2 && !f[1].empty()) {
      have.insert(f[0]);
      if (f[0] == "voice") return s.voice = f[1], true;
      if (f[0] == "number-end") return s.numberend = f[1], true;
      if (f[0] == "number-on") return s.numberon = f[1], true;
      if (f[0] == "name-end") return s.nameend = f[1], true;
      if (f[0] == "name-on") return s.nameon = f[1], true;
      return false;
    }
    if (f.size() != 3 || f[2].empty()) return false;
    // Fixed texts stop below kClipNumberEnd, where the clips generated from the number template
    // begin.
    if (f[0] == "fixed" && number(f[1], 0, kClipNumberEnd - 1, &i)) return s.fixed[i] = f[2], true;
    if (f[0] == "team" && number(f[1], 0, 2, &i)) return s.team[static_cast<size_t>(i)] = f[2], true;
    if (f[0] == "penalty" && number(f[1], 0, kSpeechPenaltyKinds - 1, &i)) return s.penalty[static_cast<size_t>(i)] = f[2], true;
    if (f[0] == "variant" && number(f[1], 0, kSpeechPenaltyVariants - 1, &i))
      return s.variant[static_cast<size_t>(i)] = f[2], true;
    return false;
  });
  if (!ok) return false;
  // An unknown two-field key has already failed the parse, so five distinct keys mean that all
  // five are present. Fixed texts 1, 5 and 6 may be left out.
  bool whole = have.size() == 5;
  for (int32_t k : {0, 2, 3, 4, 7, 8, 9, 10, 11, 12}) whole = whole && s.fixed.count(k) == 1;
  for (const std::string& t : s.team) whole = whole && !t.empty();
  for (const std::string& t : s.penalty) whole = whole && !t.empty();
  for (const std::string& t : s.variant) whole = whole && !t.empty();
  if (!whole) {
    if (error) *error = "a clip kind is missing";
    return false;
  }
  *out = std::move(s);
  return true;
}

bool mk_parse_intro(const std::string& text, IntroSource* out, std::string* error) {
  IntroSource s;
  const bool ok = eachline(text, error, [&](const std::vector<std::string>& f) {
    int32_t i = 0;
    if (f.size() == 2 && !f[1].empty()) {
      if (f[0] == "voice") return s.voice = f[1], true;
      if (f[0] == "game") return s.game = f[1], true;
      if (f[0] == "away") return s.away = f[1], true;
      if (f[0] == "home") return s.home = f[1], true;
      return false;
    }
    if (f.size() != 3 || f[2].empty()) return false;
    // The source counts from 1, the arrays from 0: "intro|2|..." fills slot 1.
    if (f[0] == "intro" && number(f[1], 1, 2, &i)) return s.intro[static_cast<size_t>(i - 1)] = f[2], true;
    if (f[0] == "custom" && number(f[1], 1, 4, &i)) return s.custom[static_cast<size_t>(i - 1)] = f[2], true;
    if (f[0] == "context") return s.context[f[1]] = f[2], true;
    return false;
  });
  if (!ok) return false;
  bool whole = !s.voice.empty() && !s.game.empty() && !s.away.empty() && !s.home.empty();
  for (const std::string& t : s.intro) whole = whole && !t.empty();
  for (const std::string& t : s.custom) whole = whole && !t.empty();
  // Context names are accepted unchecked while reading. Here each known name must be present, and
  // the equal size then rules out any further one.
  for (const char* c : AUDIntroContexts) whole = whole && s.context.count(c) == 1;
  if (!whole || s.context.size() != AUDIntroContexts.size()) {
    if (error) *error = "a clip kind is missing or a context is unknown";
    return false;
  }
  *out = std::move(s);
  return true;
}

bool mk_speech_league(bool small, SpeechLeague* out, std::string* error) {
  LeagueSources sources;
  if (!readLeagueSources(mk_content_dir(), &sources, error)) return false;
  const League league = generateLeague(sources);
  SpeechLeague s;
  s.small = small;
  for (const TeamSource& t : sources.teams) s.teams.push_back({t.id, t.code, t.textName});
  // Name codes are the players' numbers (bits 12..23 of their first word).
  std::set<int32_t> wanted;
  // The small set keeps the names of players in the slots of teams 0 and 1, where a negative slot
  // is empty. The team list stays whole; the small flag goes along with it for later choices.
  if (small) {
    for (int32_t t : {0, 1})
      for (int32_t n : league.teams[static_cast<size_t>(t)].slot)
        if (n >= 0) wanted.insert(n);
  }
  for (const Player& p : league.players)
    if (!small || wanted.count(p.number)) s.players[p.number] = p.first + " " + p.last;
  *out = std::move(s);
  return true;
}

// Respells whole words that match an entry exactly, including case, and copies the separators
// through. With "cd" listed as "see dee", "ab-cd" becomes "ab-see dee".
std::string mk_pronounce(const std::string& text, const std::map<std::string, std::string>& say) {
  std::string out;
  std::string word;
  auto flush = [&] {
    auto it = say.find(word);
    out += it == say.end() ? word : it->second;
    word.clear();
  };
  for (char c : text) {
    if (c == ' ' || c == '-' || c == ',' || c == '.') {
      flush();
      out += c;
    } else {
      word += c;
    }
  }
  // The last word has no separator behind it, so it needs its own flush.
  flush();
  return out;
}

std::map<int32_t, std::string> mk_rink_texts(const AnnouncerSource& src, const SpeechLeague& league) {
  std::map<int32_t, std::string> t(src.fixed.begin(), src.fixed.end());
  // Each number from 0 to 99 gets two clips, one from each template; number 24 lies at
  // kClipNumberEnd + 24 and kClipNumberOn + 24.
  for (int32_t n = 0; n <= 99; ++n) {
    t[kClipNumberEnd + n] = fill(src.numberend, "{n}", std::to_string(n));
    t[kClipNumberOn + n] = fill(src.numberon, "{n}", std::to_string(n));
  }
  for (int32_t k = 0; k < kSpeechPenaltyKinds; ++k)
    for (int32_t v = 0; v < kSpeechPenaltyVariants; ++v)
      t[penaltyclip(k, v)] = fill(src.variant[static_cast<size_t>(v)], "{penalty}", src.penalty[static_cast<size_t>(k)]);
  // A team owns three consecutive clips, one per team template: index 5 takes kClipTeam + 15 to
  // kClipTeam + 17. The index test keeps other teams out of the neighbouring ranges.
  for (const SpeechLeague::Team& team : league.teams)
    if (team.index >= 0 && team.index < kClipTeams)
      for (int32_t f = 0; f < 3; ++f) t[kClipTeam + 3 * team.index + f] = fill(src.team[static_cast<size_t>(f)], "{team}", team.name);
  // Name clips advance by two per code: code 7 lies 14 past both kClipNameEnd and kClipNameOn.
  for (const auto& [code, name] : league.players) {
    if (code < 0 || code >= kClipNameCodes) continue;
    t[kClipNameEnd + 2 * code] = fill(src.nameend, "{name}", name);
    t[kClipNameOn + 2 * code] = fill(src.nameon, "{name}", name);
  }
  return t;
}

std::map<std::string, std::string> mk_intro_texts(const IntroSource& src, const SpeechLeague& league) {
  std::map<std::string, std::string> t;
  for (const SpeechLeague::Team& team : league.teams) {
    // Teams from index 46 up get no numbered intro here, but the loop further down still gives
    // them their away and home lines if they are introduced.
    if (team.index >= 46 || !league.introduced(team.index)) continue;
    // The count must not exceed the number of intro templates, since n - 1 indexes them directly.
    const int32_t count = AUDIntroCount(team.index);
    for (int32_t n = 1; n <= count; ++n)
      t["TI" + team.code + std::to_string(n) + ".PAT"] = fill(src.intro[static_cast<size_t>(n - 1)], "{team}", team.name);
  }
  for (int32_t n = 1; n <= 4; ++n) t["TIKV" + std::to_string(n) + ".PAT"] = src.custom[static_cast<size_t>(n - 1)];
  for (int32_t n = 1; n <= 7; ++n) t["TIGAME" + std::to_string(n) + ".PAT"] = fill(src.game, "{n}", std::to_string(n));
  for (const auto& [name, text] : src.context) t[name + ".PAT"] = text;
  for (const SpeechLeague::Team& team : league.teams) {
    if (!league.introduced(team.index)) continue;
    t["TA" + team.code + ".PAT"] = fill(src.away, "{team}", team.name);
    t["TH" + team.code + ".PAT"] = fill(src.home, "{team}", team.name);
  }
  return t;
}

std::vector<int16_t> mk_arena_voice(const std::vector<int16_t>& dry) {
  // Band-limit: a one-pole high-pass near 300 Hz and a one-pole low-pass
  // near 3400 Hz (a public-address horn); then a slap echo off the far end
  // of the rink after 90 ms, and a decaying tail of three late echoes.
  constexpr int32_t kRate = 22050;
  constexpr size_t kSecond = kRate;
  const size_t words = dry.size();
  // The tail is at least 1.2 s, 26460 samples, and longer if needed to bring the clip to 2 s:
  // 10000 dry samples get 34100 for 44100 in all, while 30000 get 26460. The comparison comes
  // before the subtraction because the sizes are unsigned and would wrap. The latest echo, 14773
  // samples behind, fits in full.
  const size_t tail = std::max(kSecond + kSecond / 5, 2 * kSecond > words ? 2 * kSecond - words : 0);
  std::vector<float> wet(words + tail, 0.0f);
  // Both coefficients follow from the corner frequency and the sample rate: hp is about 0.918 and
  // lp about 0.62. Another rate changes them, so kRate must match the rate of the speech passed
  // in.
  const float hp = std::exp(-2.0f * 3.14159265f * 300.0f / kRate);
  const float lp = 1.0f - std::exp(-2.0f * 3.14159265f * 3400.0f / kRate);
  float x1 = 0, y1 = 0, z = 0;
  for (size_t i = 0; i < words; ++i) {
    const float x = dry[i];
    const float y = hp * (y1 + x - x1);  // high-pass
    x1 = x;
    y1 = y;
    z += lp * (y - z);  // low-pass
    wet[i] = z;
  }
  const std::array<std::pair<int32_t, float>, 4> echoes = {{{kRate * 9 / 100, 0.35f}, {kRate * 23 / 100, 0.18f},
                                                            {kRate * 41 / 100, 0.09f}, {kRate * 67 / 100, 0.04f}}};
  std::vector<float> out(wet);
  // Echoes are read from wet and added to out. Reading from out would make each echo repeat the
  // ones added before it.
  for (const auto& [delay, gain] : echoes)
    for (size_t i = 0; i + static_cast<size_t>(delay) < out.size(); ++i) out[i + static_cast<size_t>(delay)] += gain * wet[i];
  std::vector<int16_t> s(out.size());
  // The voice and its four echoes can add up to 1.66 times the level, or 1.33 after the 0.8 gain,
  // so a loud passage can pass the 16-bit range. The clamp has to come before the cast, which
  // would otherwise wrap.
  for (size_t i = 0; i < out.size(); ++i) s[i] = static_cast<int16_t>(std::clamp(std::lround(out[i] * 0.8f), -32767L, 32767L));
  return s;
}

// ---- the writer ----

namespace {

struct SpeechJob {
  std::string voice;
  std::string text;
  bool arena;
};

// Speaks and encodes one clip: its patch, or empty when espeak-ng failed.
std::vector<uint8_t> speak(const SpeechJob& job) {
  std::vector<int16_t> samples;
  if (!mk_espeak_say(job.text, job.voice, &samples)) return {};
  // Rink clips get the arena filter and echoes; intro clips stay dry.
  if (job.arena) samples = mk_arena_voice(samples);
  return mk_clip_patch(mk_speech_sample(samples));
}

// Reports a missing source itself, so callers just return false.
bool readsources(const char* name, std::string* text) {
  const fs::path p = mk_content_dir() / "speech" / name;
  if (readtext(p, text)) return true;
  std::fprintf(stderr, "zebor-mkdata: cannot read %s\n", p.c_str());
  return false;
}

// The list is optional: without the file the map is empty and names are spoken as written. Lines
// of another shape are skipped, since the callback returns true for them too, and for a repeated
// word the last line wins.
std::map<std::string, std::string> pronunciations() {
  std::map<std::string, std::string> say;
  std::string text;
  if (!readtext(mk_content_dir() / "speech" / "pronounce.txt", &text)) return say;
  eachline(text, nullptr, [&](const std::vector<std::string>& f) {
    if (f.size() == 2 && !f[0].empty() && !f[1].empty()) say[f[0]] = f[1];
    return true;
  });
  return say;
}

}  // namespace

// With speech switched off or espeak-ng absent it writes nothing and still returns true, so
// neither counts as a failure. After that point the first error ends the run with false, and files
// already written stay.
bool write_announcer(const MkContext& ctx) {
  if (!ctx.speech) return true;
  if (!mk_espeak_available()) {
    std::fprintf(stderr, "zebor-mkdata: espeak-ng is not available: the announcer's speech is not written\n");
    return true;
  }
  std::string error;
  SpeechLeague league;
  if (!mk_speech_league(ctx.small, &league, &error)) {
    std::fprintf(stderr, "zebor-mkdata: announcer: %s\n", error.c_str());
    return false;
  }
  const std::map<std::string, std::string> say = pronunciations();
  // Names are respelled once, before the rink loop that uses them, and so sound from the same
  // spelling in both languages. Team names are not respelled.
  for (auto& [code, name] : league.players) name = mk_pronounce(name, say);
  std::string list;

  struct Rink {
    const char* source;
    char letter;
  };
  for (const Rink r : {Rink{"announcer-english.txt", 'E'}, Rink{"announcer-german.txt", 'G'}}) {
    std::string text;
    AnnouncerSource src;
    if (!readsources(r.source, &text)) return false;
    if (!mk_parse_announcer(text, &src, &error)) {
      std::fprintf(stderr, "zebor-mkdata: %s: %s\n", r.source, error.c_str());
      return false;
    }
    const std::string base = std::string("RSPCH") + r.letter;
    std::vector<RinkClip> clips;
    // The map runs in ascending clip number with each number once, which sets the order of entries
    // in the archive and of lines in the list.
    for (const auto& [k, line] : mk_rink_texts(src, league)) {
      std::vector<uint8_t> patch = speak({src.voice, line, true});
      if (patch.empty()) {
        std::fprintf(stderr, "zebor-mkdata: espeak-ng could not say \"%s\"\n", line.c_str());
        return false;
      }
      clips.push_back({k, std::move(patch)});
      list += base + ".VIV|" + std::to_string(k) + "|" + line + "\n";
    }
    RinkArchive archive;
    if (!mk_rink_archive(clips, kRinkClipCount, &archive, &error)) {
      std::fprintf(stderr, "zebor-mkdata: %s.VIV: %s\n", base.c_str(), error.c_str());
      return false;
    }
    // The archive and its two tables belong together and go to different directories; a failed
    // write skips the rest.
    if (!mk_write_file(mk_dir_path(ctx, 8) / (base + ".VIV"), archive.archive) ||
        !mk_write_file(mk_dir_path(ctx, 14) / (base + ".IDX"), archive.index) ||
        !mk_write_file(mk_dir_path(ctx, 14) / (base + ".SIZ"), archive.sizes))
      return false;
  }

  struct Intro {
    const char* source;
    char letter;
  };
  for (const Intro in : {Intro{"intro-english.txt", 'E'}, Intro{"intro-swedish.txt", 'S'}, Intro{"intro-german.txt", 'G'},
                         Intro{"intro-finnish.txt", 'F'}}) {
    std::string text;
    IntroSource src;
    if (!readsources(in.source, &text)) return false;
    if (!mk_parse_intro(text, &src, &error)) {
      std::fprintf(stderr, "zebor-mkdata: %s: %s\n", in.source, error.c_str());
      return false;
    }
    const std::string name = std::string("FESPCH") + in.letter + ".VIV";
    std::vector<ArchiveEntry> entries;
    // The map is sorted by entry name, so the archive order does not depend on the order of the
    // source lines.
    for (const auto& [entry, line] : mk_intro_texts(src, league)) {
      std::vector<uint8_t> patch = speak({src.voice, line, false});
      if (patch.empty()) {
        std::fprintf(stderr, "zebor-mkdata: espeak-ng could not say \"%s\"\n", line.c_str());
        return false;
      }
      entries.push_back({entry, std::move(patch)});
      list += name + "|" + entry + "|" + line + "\n";
    }
    // No index or size file goes with an intro archive, as its entries carry meaningful names.
    if (!write_archive((mk_dir_path(ctx, 7) / name).string(), ArchiveForm::form2, entries, &error)) {
      std::fprintf(stderr, "zebor-mkdata: %s: %s\n", name.c_str(), error.c_str());
      return false;
    }
  }
  // The list has one line per clip, archive, number or entry name, and spoken text, and is written
  // last, after all the archives have succeeded.
  return mk_write_file(ctx.out / "speech-clips.txt", list);
}

}  // namespace mkdata
