// The organ's tunes and the front-end music (see music_writer.h).
#include "mkdata/music_writer.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "mkdata/archive_writer.h"
#include "mkdata/stream_writer.h"
#include "mkdata/writers.h"

namespace mkdata {

namespace {

// Plans, renders and packs the organ's tunes and writes the front-end pieces. write_music reads
// both scores, plan_ditties gives each index entry a tune number, and build_ditties renders the
// planned tunes into one archive and notes where each begins. The front-end pieces skip the plan
// and become a stream file each. Variations are worked out from the entry's number and fixed
// seeds, so the order in which plan_ditties visits the entries decides which tune an entry gets.
constexpr int32_t kRegularMotifs = 12;
constexpr int32_t kHymns = 6;
constexpr int32_t kChants = 6;
constexpr int32_t kTailMs = 400;

// Keys, tempos (percent) and registrations of the variations.
constexpr int32_t kShift[7] = {0, 2, -3, 5, -5, 3, -2};
// Indexed, like kShift, by variation number. The 74 stoppage tunes over 12 motifs reach variation
// 6, the last element; more entries or fewer motifs would need longer tables.
constexpr int32_t kPace[7] = {100, 108, 94, 114, 90, 104, 97};
constexpr Drawbars kRegistrations[4] = {
    kStadiumDrawbars, {8, 0, 8, 8, 0, 8, 0, 0, 8}, {6, 8, 8, 0, 0, 0, 0, 0, 0}, {8, 8, 8, 8, 8, 8, 8, 8, 8}};

// The pointer leads into score, so it lasts only while that vector is unchanged. Callers copy the
// tune before altering it. If a name occurs twice, the first one is used.
const Tune* find(const std::vector<Tune>& score, const std::string& name, std::string* error) {
  for (const Tune& t : score) {
    if (t.name == name) return &t;
  }
  if (error) *error = "no tune '" + name + "' in the organ's score";
  return nullptr;
}


// Repeats the tune until it lasts at least seconds.
void atleast(Tune& t, int32_t seconds) {
  // At least 1, so that a tune without length does not divide by zero below.
  const int64_t one = std::max<int64_t>(tune_samples(t, kMusicRate), 1);
  const int64_t want = static_cast<int64_t>(seconds) * kMusicRate;
  // Rounded up: a tune of 2.5 s asked to last 8 s is played four times, for 10 s. The tail added
  // in rendering is not counted.
  const int32_t times = static_cast<int32_t>((want + one - 1) / one);
  if (times > 1) repeat_voices(t, times);
}

// Kept within the tempo range read_score accepts. The percentage is cut to a whole number: 120 at
// 94 percent becomes 112.
void pace(Tune& t, int32_t percent) { t.tempo = std::clamp(t.tempo * percent / 100, 30, 300); }

// Advances the caller's state in place. A state of zero would stay zero for good.
uint32_t xorshift(uint32_t& x) {
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return x;
}

// A seeded ornament: some of the organ's single notes of an eighth or more
// become two, the second a step higher.
void ornament(Tune& t, uint32_t seed) {
  // The added 1 keeps seed 0 from giving a zero state. The one state runs on through all the organ
  // voices of the tune.
  uint32_t x = seed * 2654435761u + 1;
  for (ScoreVoice& v : t.voices) {
    if (v.instrument != Instrument::organ) continue;
    std::vector<ScoreEvent> out;
    for (const ScoreEvent& e : v.events) {
      // The draw comes last, so only notes that qualify use up a number; about one in four of them
      // is split.
      if (e.pitches.size() == 1 && e.length >= kScoreTicksPerBeat / 2 && xorshift(x) % 4 == 0) {
        ScoreEvent a = e, b = e;
        a.length = e.length / 2;
        b.start = e.start + a.length;
        // The second note takes what is left, so the pair fills exactly the old length. A quarter
        // on 60 becomes 24 ticks on 60 and 24 on 62, and the voice's length stays as it was.
        b.length = e.length - a.length;
        b.pitches[0] = std::min(e.pitches[0] + 2, 108);
        out.push_back(a);
        out.push_back(b);
      } else {
        out.push_back(e);
      }
    }
    v.events = std::move(out);
  }
}

TunePart part(const Tune& t, const Drawbars& bars, uint32_t seed) {
  TunePart p;
  p.tune = t;
  p.options.drawbars = bars;
  p.options.seed = seed;
  p.options.tailms = kTailMs;
  return p;
}

int32_t add(DittyPlan& plan, PlannedTune t) {
  plan.tunes.push_back(std::move(t));
  return static_cast<int32_t>(plan.tunes.size()) - 1;
}

// Stoppage tune r (0..73): motif r mod 12 in variation r / 12.
bool regular(const std::vector<Tune>& score, int32_t r, PlannedTune& out, std::string* error) {
  const int32_t m = r % kRegularMotifs, v = r / kRegularMotifs;
  const Tune* base = find(score, "regular-" + std::to_string(m + 1), error);
  if (!base) return false;
  Tune t = *base;
  transpose(t, kShift[v]);
  pace(t, kPace[v]);
  if (v > 0) ornament(t, static_cast<uint32_t>(r + 1));
  // Comes after pace, because the tempo decides how many passes are needed, and after ornament, so
  // that every pass carries the same ornaments. For r = 73 this is motif 2 in variation 7: two
  // semitones down at 97 percent.
  atleast(t, 6);
  out = {"stoppage " + std::to_string(m + 1) + "." + std::to_string(v + 1), DittyKind::regular,
         {part(t, kRegistrations[v % 4], static_cast<uint32_t>(100 + r))}};
  return true;
}

// The 22 anthem entries number a from 0 to 21, so v stays within 0..3. Number 21 is hymn-4 in its
// fourth variation, five semitones up at 114 percent. The registration is taken two places on from
// the one a stoppage tune of the same variation has.
bool anthem(const std::vector<Tune>& score, int32_t a, PlannedTune& out, std::string* error) {
  const int32_t h = a % kHymns, v = a / kHymns;
  const Tune* base = find(score, "hymn-" + std::to_string(h + 1), error);
  if (!base) return false;
  Tune t = *base;
  transpose(t, kShift[v]);
  pace(t, kPace[v]);
  atleast(t, 31);
  out = {"anthem " + std::to_string(h + 1) + "." + std::to_string(v + 1), DittyKind::anthem,
         {part(t, kRegistrations[(v + 2) % 4], static_cast<uint32_t>(300 + a))}};
  return true;
}

// Chant c: pattern c mod 6, in a key and tempo of its own.
bool chant(const std::vector<Tune>& score, int32_t c, PlannedTune& out, std::string* error) {
  const int32_t p = c % kChants, v = c / kChants;
  const Tune* base = find(score, "chant-" + std::to_string(p + 1), error);
  if (!base) return false;
  Tune t = *base;
  transpose(t, kShift[v % 7]);
  pace(t, kPace[v % 7]);
  atleast(t, 8);
  out = {"chant " + std::to_string(p + 1) + "." + std::to_string(v + 1), DittyKind::chant,
         {part(t, kStadiumDrawbars, static_cast<uint32_t>(500 + c))}};
  return true;
}

bool named(const std::vector<Tune>& score, const std::string& name, DittyKind kind, int32_t seconds,
           PlannedTune& out, std::string* error) {
  const Tune* base = find(score, name, error);
  if (!base) return false;
  Tune t = *base;
  if (seconds > 0) atleast(t, seconds);
  // The seed comes from the name's length alone, so names of equal length, such as the four
  // waltzes, share it.
  out = {name, kind, {part(t, kStadiumDrawbars, static_cast<uint32_t>(name.size() * 7919))}};
  return true;
}

// Goal horn h: the blast alone (h 0), or the blast and fanfare h.
bool horn(const std::vector<Tune>& score, int32_t h, PlannedTune& out, std::string* error) {
  const Tune* blast = find(score, "horn-blast", error);
  if (!blast) return false;
  out = {"goal horn " + std::to_string(h + 1), DittyKind::horn, {part(*blast, kStadiumDrawbars, 700)}};
  if (h == 0) return true;
  // The fanfare follows the blast closely: the horn stays within 8 s.
  out.parts[0].options.tailms = 150;
  const Tune* fanfare = find(score, "fanfare-" + std::to_string(h), error);
  if (!fanfare) return false;
  out.parts.push_back(part(*fanfare, kStadiumDrawbars, static_cast<uint32_t>(700 + h)));
  return true;
}

int32_t chantnumber(int32_t entry) {
  if (entry <= 2) return 26 + entry;  // team 5's others
  return entry - 110;                 // teams 0..25 (115 is team 5's own)
}

}  // namespace

// The order of the tests matters, since the later ones check only an upper bound. Resurfacing
// (75..78) must come before the stoppage test, which is left with 3..74 and 79..80, 74 entries in
// all. The chants from 110 on are gone before the switch.
DittyKind ditty_kind(int32_t entry) {
  if (entry < 0 || entry >= kDittyCount || entry == 86 || entry == 87 || entry == 136) return DittyKind::none;
  if (entry <= 2 || (entry >= 110 && entry <= 135)) return DittyKind::chant;
  if (entry >= 75 && entry <= 78) return DittyKind::resurfacing;
  if (entry <= 80) return DittyKind::regular;
  if (entry <= 85) return DittyKind::horn;
  if (entry <= 109) return DittyKind::anthem;
  switch (entry) {
    case 137: return DittyKind::cup;
    case 138: return DittyKind::win;
    case 139: return DittyKind::lose;
    default: return DittyKind::rare;
  }
}

bool plan_ditties(const std::vector<Tune>& score, bool small, DittyPlan& plan, std::string* error) {
  plan = DittyPlan{};
  // An entry that keeps -1 has no tune; listing and build_ditties both test for this.
  plan.entry.fill(-1);
  // The tunes shared by a kind in the small set, made on first use.
  std::array<int32_t, 10> shared;
  shared.fill(-1);
  int32_t regularnumber = 0, anthemnumber = 0;
  for (int32_t e = 0; e < kDittyCount; ++e) {
    const DittyKind kind = ditty_kind(e);
    if (kind == DittyKind::none) continue;
    int32_t& slot = shared[static_cast<size_t>(kind)];
    // The small set: two stoppage tunes, one of every other kind.
    const bool reuse = small && slot >= 0 && !(kind == DittyKind::regular && regularnumber < 2);
    if (reuse) {
      // slot holds the second stoppage tune, and the first is right before it because entries 3
      // and 4 are planned in succession. Odd entries take the first, even ones the second. Putting
      // another tune between the two would break the subtraction.
      plan.entry[static_cast<size_t>(e)] = kind == DittyKind::regular ? slot - (e % 2) : slot;
      continue;
    }
    PlannedTune t;
    bool ok = true;
    switch (kind) {
      case DittyKind::chant: ok = chant(score, chantnumber(e), t, error); break;
      // The counter moves only when a tune is built, so the four resurfacing entries in the middle
      // leave no gap in the numbering.
      case DittyKind::regular: ok = regular(score, regularnumber++, t, error); break;
      case DittyKind::resurfacing: ok = named(score, "waltz-" + std::to_string(e - 74), kind, 8, t, error); break;
      case DittyKind::horn: ok = horn(score, e - 81, t, error); break;
      case DittyKind::anthem: ok = anthem(score, anthemnumber++, t, error); break;
      case DittyKind::cup: ok = named(score, "cup", kind, 8, t, error); break;
      case DittyKind::win: ok = named(score, "win", kind, 6, t, error); break;
      case DittyKind::lose: ok = named(score, "lose", kind, 6, t, error); break;
      case DittyKind::rare: ok = named(score, "rare", kind, 8, t, error); break;
      case DittyKind::none: break;
    }
    if (!ok) return false;
    slot = add(plan, std::move(t));
    plan.entry[static_cast<size_t>(e)] = slot;
  }
  return true;
}

std::vector<int16_t> render_planned(const PlannedTune& t) {
  std::vector<int16_t> out;
  for (const TunePart& p : t.parts) {
    const std::vector<int16_t> s = render_tune(p.tune, p.options);
    out.insert(out.end(), s.begin(), s.end());
  }
  return out;
}

// Works the length out from ticks and tails without rendering, which lets listing give durations
// cheaply.
int64_t planned_frames(const PlannedTune& t) {
  int64_t n = 0;
  for (const TunePart& p : t.parts) n += tune_samples(p.tune, kMusicRate) + kMusicRate * p.options.tailms / 1000;
  return n;
}

namespace {

// Settings common to the organ's tunes and the front-end pieces. Callers add what differs: the
// collection end for tunes in the archive, the loop offset for menus.
StreamFileSpec musicspec(std::vector<int16_t> samples) {
  StreamFileSpec s;
  s.format.bits = 16;
  s.format.channels = 2;
  s.format.codec = 2;
  s.format.samplerate = kMusicRate;
  s.format.blockspersecond = 15;
  s.samples = std::move(samples);
  return s;
}

std::string listing(const DittyPlan& plan) {
  std::ostringstream out;
  out << "ZEBOR arena organ: the tunes of DITTIES.VIV by entry of DITTIES.IDX\n";
  for (int32_t e = 0; e < kDittyCount; ++e) {
    const int32_t t = plan.entry[static_cast<size_t>(e)];
    char line[96];
    if (t < 0) {
      std::snprintf(line, sizeof line, "%3d  (none)\n", e);
    } else {
      const PlannedTune& p = plan.tunes[static_cast<size_t>(t)];
      // The number in the file name is the tune's place in the plan, the same one build_ditties
      // names its entries by. Entries that share a tune show the same file.
      std::snprintf(line, sizeof line, "%3d  T%03d.ASF  %-18s %3d s\n", e, t, p.name.c_str(),
                    static_cast<int>(planned_frames(p) / kMusicRate));
    }
    out << line;
  }
  // Padded with newlines to a multiple of four bytes. The listing is the archive's first entry, so
  // its size shifts the position of every tune after it.
  std::string s = out.str();
  while (s.size() % 4 != 0) s += '\n';
  return s;
}

bool readscore(const std::string& file, std::vector<Tune>& tunes) {
  const std::filesystem::path p = mk_content_dir() / "music" / file;
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string error;
  // The stream is tested before the text is parsed, so an unreadable file is reported as such and
  // not as an empty score.
  if (!in || !read_score(ss.str(), tunes, &error)) {
    std::fprintf(stderr, "zebor-mkdata: %s: %s\n", p.c_str(), in ? error.c_str() : "cannot read");
    return false;
  }
  return true;
}

// One front-end piece: the tune's name in the score, the file it goes to and how it ends. The row
// also serves as the render seed.
struct FrontEndPiece {
  int32_t row;
  const char* file;
  const char* tune;
  int32_t seconds;  // at least, in the whole data set
  bool loop;
};
constexpr FrontEndPiece kFrontEnd[] = {
    {75, "MENU1.ASF", "menu-1", 30, true},    {76, "MENU2.ASF", "menu-2", 30, true},
    {77, "MENU3.ASF", "menu-3", 30, true},    {78, "MENU4.ASF", "menu-4", 30, true},
    {79, "LEGAL.ASF", "legal", 8, false},     {80, "KVLOGO.ASF", "logo", 4, false},
    {81, "AWARDS.ASF", "awards", 20, false},  {82, "CREDITS.ASF", "credits", 60, false},
};

bool writefrontend(const MkContext& ctx, const std::vector<Tune>& score) {
  for (const FrontEndPiece& f : kFrontEnd) {
    std::string error;
    const Tune* base = find(score, f.tune, &error);
    if (!base) {
      std::fprintf(stderr, "zebor-mkdata: %s\n", error.c_str());
      return false;
    }
    Tune t = *base;
    if (!ctx.small) atleast(t, f.seconds);
    RenderOptions o;
    o.seed = static_cast<uint32_t>(f.row);
    // A looping piece gets no tail, so the jump back comes right at the end of its last bar rather
    // than after 400 ms more.
    o.tailms = f.loop ? 0 : kTailMs;
    StreamFileSpec spec = musicspec(render_tune(t, o));
    // The file is built once just to learn where its first data block lies, then again below with
    // that offset stored in it.
    if (f.loop) spec.loopoffset = mk_stream_file(spec).firstdata;  // back to the first block
    if (!mk_write_file(mk_dir_path(ctx, 9) / f.file, mk_stream_file(spec).bytes)) return false;
  }
  return true;
}

}  // namespace

bool build_ditties(const DittyPlan& plan, DittyFiles& out, std::string* error) {
  std::vector<ArchiveEntry> entries;
  entries.push_back({"DITTIES.TXT", {}});
  const std::string text = listing(plan);
  entries[0].data.assign(text.begin(), text.end());
  // Sums the data bytes of all entries; the offsets below are derived from this total, so every
  // entry added must be counted.
  size_t payload = entries[0].data.size();
  for (size_t t = 0; t < plan.tunes.size(); ++t) {
    StreamFileSpec spec = musicspec(render_planned(plan.tunes[t]));
    spec.collectionend = true;
    char name[16];
    std::snprintf(name, sizeof name, "T%03d.ASF", static_cast<int>(t));
    entries.push_back({name, mk_stream_file(spec).bytes});
    payload += entries.back().data.size();
  }
  if (!build_archive(ArchiveForm::form2, entries, out.archive, error)) return false;
  // The entries' data lie back to back after the header and directory.
  std::vector<int64_t> at(entries.size());
  // What the archive holds beyond the payload is its header and directory. With 1100 bytes in all
  // and a payload of 1000, the listing starts at 100, and if it is 200 bytes long the first tune
  // starts at 300.
  int64_t pos = static_cast<int64_t>(out.archive.size() - payload);
  for (size_t i = 0; i < entries.size(); ++i) {
    at[i] = pos;
    pos += static_cast<int64_t>(entries[i].data.size());
  }
  out.index.assign(kDittyCount, -1);
  for (int32_t e = 0; e < kDittyCount; ++e) {
    const int32_t t = plan.entry[static_cast<size_t>(e)];
    if (t < 0) continue;
    // Entry 0 of the archive is the listing, so tune t is entry t + 1.
    const int64_t offset = at[static_cast<size_t>(t) + 1];
    // The index stores offsets as 32-bit signed values, so one that would not fit stops the build
    // instead of being cut short.
    if (offset < kDittyMinOffset || offset > INT32_MAX) {
      if (error) *error = "tune offset " + std::to_string(offset) + " out of range";
      return false;
    }
    out.index[static_cast<size_t>(e)] = static_cast<int32_t>(offset);
  }
  return true;
}

bool write_music(const MkContext& ctx) {
  std::vector<Tune> organ, frontend;
  if (!readscore("organ.txt", organ) || !readscore("frontend.txt", frontend)) return false;
  DittyPlan plan;
  DittyFiles files;
  std::string error;
  // Plan and archive are finished in memory before the first write, so a fault in the organ's
  // score leaves no files behind.
  if (!plan_ditties(organ, ctx.small, plan, &error) || !build_ditties(plan, files, &error)) {
    std::fprintf(stderr, "zebor-mkdata: the organ's tunes: %s\n", error.c_str());
    return false;
  }
  std::vector<uint8_t> index;
  for (int32_t v : files.index) {
    // Lowest byte first, whatever the host's byte order: 300 is written as 2C 01 00 00, and the -1
    // of an entry without a tune as four FF bytes.
    for (int32_t b = 0; b < 4; ++b) index.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * b)));
  }
  // The index holds positions inside this very archive, so the two files belong together. Writing
  // stops at the first failure, and files written before it stay in place.
  return mk_write_file(mk_dir_path(ctx, 15) / "DITTIES.VIV", files.archive) &&
         mk_write_file(mk_dir_path(ctx, 14) / "DITTIES.IDX", index) && writefrontend(ctx, frontend);
}

}  // namespace mkdata
