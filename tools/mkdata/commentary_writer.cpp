// The commentary speech sets: source parser, compiler and writer.
#include "mkdata/commentary_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "mkdata/espeak.h"
#include "mkdata/stream_writer.h"
#include "sound/pbpqueue.h"
#include "sound/talk.h"

namespace mkdata {

namespace {

namespace fs = std::filesystem;

// Turns a commentary script into an event table, a sample index and an audio file per language,
// plus one text list of the samples. mk_parse_commentary reads the script into events whose
// alternatives are rows of text and slots. mk_commentary_set then plans banks while it writes the
// event table, speaks and lays out the banks, and sorts their keys into the index. The order
// counts: the number bank must exist before the event table refers to it, and the phrase banks
// take their keys before the name banks join the plan.
bool fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

std::string trim(const std::string& s) {
  // '\r' counts as blank, so a phrase from a file with CRLF line ends does not keep it.
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  const size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

std::vector<std::string> words(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// A whole decimal or 0x number within [lo, hi].
bool number(const std::string& w, int64_t lo, int64_t hi, int32_t* out) {
  // Twelve characters cannot overflow the 64-bit parse. Base 0 reads 0x1F as 31 and takes a
  // leading zero as octal, so 010 is 8.
  if (w.empty() || w.size() > 12) return false;
  char* end = nullptr;
  const long long v = std::strtoll(w.c_str(), &end, 0);
  // Without digits, end stays at the start of the word, so this refuses "abc" as well as "12x".
  // *out is written only after the checks pass.
  if (*end != '\0' || v < lo || v > hi) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

// A context value index a slot may name: the event's arguments 1..11.
bool contextindex(const std::string& w, int32_t* out) { return number(w, 1, 11, out); }

bool parseslot(const std::string& inside, CommentarySlot* slot, std::string* error) {
  const size_t colon = inside.find(':');
  // The words before the colon are the slot's kind and context index: "pick 3: left | right" gives
  // "pick" and "3".
  const std::vector<std::string> head = words(colon == std::string::npos ? inside : inside.substr(0, colon));
  if (head.size() != 2) return fail(error, "a slot is {name n}, {team n}, {number n} or {pick n: a | b}");
  if (!contextindex(head[1], &slot->value)) return fail(error, "a slot's context value must be 1..11");
  if (head[0] == "pick") {
    if (colon == std::string::npos) return fail(error, "{pick n: ...} lists its choices after a colon");
    std::string rest = inside.substr(colon + 1);
    for (size_t at = 0;;) {
      const size_t bar = rest.find('|', at);
      // An empty choice is kept, because its place is the number it answers to: "a || b" puts b at
      // number 2.
      slot->choices.push_back(trim(rest.substr(at, bar == std::string::npos ? std::string::npos : bar - at)));
      if (bar == std::string::npos) break;
      at = bar + 1;
    }
    if (slot->choices.size() > 32) return fail(error, "a pick has at most 32 choices (bits of a value)");
    slot->kind = CommentarySlot::kPick;
    return true;
  }
  if (colon != std::string::npos) return fail(error, "only a pick lists choices");
  if (head[0] == "name") slot->kind = CommentarySlot::kName;
  else if (head[0] == "team") slot->kind = CommentarySlot::kTeam;
  else if (head[0] == "number") slot->kind = CommentarySlot::kNumber;
  else return fail(error, "unknown slot {" + head[0] + "}");
  return true;
}

// Takes text and slots by turns: "Shot by {name 1}!" gives the text "Shot by", a name slot and the
// text "!". Blanks between two slots make no part.
bool parsebody(const std::string& body, CommentaryAlternative* alt, std::string* error) {
  size_t at = 0;
  while (at < body.size()) {
    const size_t open = body.find('{', at);
    const std::string text = trim(body.substr(at, open == std::string::npos ? std::string::npos : open - at));
    // text runs up to the next '{', so a '}' found in it closes nothing.
    if (text.find('}') != std::string::npos) return fail(error, "'}' without '{'");
    if (!text.empty()) {
      CommentarySlot s;
      s.text = text;
      alt->slots.push_back(s);
    }
    if (open == std::string::npos) break;
    const size_t close = body.find('}', open);
    if (close == std::string::npos) return fail(error, "'{' without '}'");
    CommentarySlot s;
    if (!parseslot(body.substr(open + 1, close - open - 1), &s, error)) return false;
    alt->slots.push_back(s);
    at = close + 1;
  }
  if (alt->slots.empty()) return fail(error, "an alternative says nothing");
  if (alt->slots.size() > static_cast<size_t>(kTalkMaxParts)) return fail(error, "an alternative has at most 12 parts");
  // partof records a once line as a bit in a cycle bank's mask, and does so for text slots alone.
  for (const CommentarySlot& s : alt->slots)
    if (alt->once && s.kind != CommentarySlot::kText) return fail(error, "a once-a-match line is plain text");
  return true;
}

bool parseevent(const std::vector<std::string>& w, CommentaryEventSource* e, std::string* error) {
  if (w.size() < 2 || !number(w[1], 0, 65535, &e->id)) return fail(error, "event needs an id 0..65535");
  // "event" and its id are two words, so complete pairs of name and value keep the count even and
  // w[i + 1] exists.
  if (w.size() % 2 != 0) return fail(error, "event fields come as name and value");
  for (size_t i = 2; i < w.size(); i += 2) {
    const std::string& k = w[i];
    const std::string& v = w[i + 1];
    // Stays false for an unknown field name, which then ends in the same error as a bad value.
    bool ok = false;
    if (k == "repeat") ok = number(v, -128, 127, &e->repeat);
    else if (k == "chance") ok = number(v, 0, 100, &e->chance);
    else if (k == "life") ok = number(v, 0, 65535, &e->life);
    else if (k == "priority") ok = number(v, 0, 65535, &e->priority);
    else if (k == "mode") ok = number(v, 0, 1, &e->mode);
    else if (k == "drop") ok = number(v, 0, 1, &e->drop);
    else if (k == "keep") ok = number(v, 0, 1, &e->keep);
    else if (k == "mood") {
      static const std::map<std::string, uint32_t> kMasks = {{"calm", 1}, {"excited", 2}, {"very", 4}, {"any", 7}};
      const auto m = kMasks.find(v);
      // A named mood is a fixed mask with index 0; a number from 1 to 11 names the event argument
      // that gives the mood instead, and partof then ignores the mask.
      if (m != kMasks.end()) {
        e->moodindex = 0;
        e->moodmask = m->second;
        ok = true;
      } else {
        ok = contextindex(v, &e->moodindex);
      }
    }
    if (!ok) return fail(error, "bad event field " + k + " " + v);
  }
  return true;
}

bool parsealt(const std::string& line, CommentaryAlternative* alt, std::string* error) {
  // The first colon ends the fields, so later ones, as in a pick, belong to the phrase.
  const size_t colon = line.find(':');
  if (colon == std::string::npos) return fail(error, "alt WEIGHT [gate G] [mask M] [value V] [once] : phrase");
  const std::vector<std::string> w = words(line.substr(0, colon));
  if (w.size() < 2 || !number(w[1], 0, 100, &alt->weight)) return fail(error, "an alternative's weight is 0..100");
  for (size_t i = 2; i < w.size(); ++i) {
    if (w[i] == "once") {
      alt->once = true;
      continue;
    }
    if (i + 1 >= w.size()) return fail(error, "bad alternative field " + w[i]);
    int32_t* field = w[i] == "gate" ? &alt->gate : w[i] == "mask" ? &alt->mask : w[i] == "value" ? &alt->value : nullptr;
    if (!field || !number(w[i + 1], 0, 255, field)) return fail(error, "bad alternative field " + w[i]);
    ++i;
  }
  // Comes last because parsebody looks at once, which the loop above sets.
  return parsebody(line.substr(colon + 1), alt, error);
}

// ---- the compiled set ----

void put16(std::vector<uint8_t>& b, size_t at, int32_t v) {
  const uint16_t x = static_cast<uint16_t>(v);
  std::memcpy(b.data() + at, &x, 2);
}
void put32(std::vector<uint8_t>& b, size_t at, int64_t v) {
  const uint32_t x = static_cast<uint32_t>(v);
  std::memcpy(b.data() + at, &x, 4);
}
// Returns the old end and adds n zero bytes rounded up to a multiple of 4, so 10 adds 12. Later
// blocks stay aligned as long as the vector began at such a multiple. Callers keep positions,
// since growing can move the bytes.
size_t grow(std::vector<uint8_t>& b, size_t n) {
  const size_t at = b.size();
  b.resize(at + ((n + 3) & ~size_t{3}), 0);
  return at;
}

// One sample to speak: what is said, in which reading, with its tag bytes.
struct Say {
  std::string text;
  int32_t reading = 0;
  std::vector<uint8_t> tags;
};

// A bank before it is laid out: its samples per row (one row when it has
// none).
struct BankPlan {
  // For a fixed bank this equals its place in Plan::banks; the name banks share two ids.
  int16_t id = 0;
  int32_t tagbytes = 0;
  // cycle marks a once-a-match bank with one reading a text; rows marks the number bank, whose
  // rows are the numbers.
  bool cycle = false, rows = false;
  std::vector<std::vector<Say>> samples;  // [row][sample]
  std::vector<std::pair<int32_t, int32_t>> keys;  // (group, id) records naming it
};

// The fixed banks of an event table, made as the events name them.
struct Plan {
  std::vector<BankPlan> banks;
  std::map<std::string, std::pair<int32_t, int32_t>> texts, once;  // text -> bank, number
  // Keyed by the whole list in order, so two picks with the same choices share a bank whichever
  // value they test.
  std::map<std::vector<std::string>, int32_t> picks;
  // -1 until numberbank has run.
  int32_t numbers = -1;
};

// Texts are pooled into banks of at most kCommentaryTextsPerBank.
std::pair<int32_t, int32_t> pooled(Plan& p, std::map<std::string, std::pair<int32_t, int32_t>>& pool,
                                   const std::string& text, bool cycle) {
  // A phrase used twice in one pool is spoken and stored once.
  const auto found = pool.find(text);
  if (found != pool.end()) return found->second;
  // New texts go into the newest bank of this pool; -1 means that the pool has none yet. Banks of
  // other kinds may lie between, so it is searched for.
  int32_t last = -1;
  for (const auto& [t, where] : pool) last = std::max(last, where.first);
  if (last < 0 || static_cast<int32_t>(p.banks[static_cast<size_t>(last)].samples[0].size()) >=
                      (cycle ? 1 : 3) * kCommentaryTextsPerBank) {
    BankPlan b;
    b.id = static_cast<int16_t>(p.banks.size());
    b.tagbytes = 2;
    b.cycle = cycle;
    b.samples.resize(1);
    p.banks.push_back(b);
    last = static_cast<int32_t>(p.banks.size()) - 1;
  }
  BankPlan& b = p.banks[static_cast<size_t>(last)];
  // Six samples in an ordinary bank are two texts in three readings, so the next text is number 2.
  // partof shifts 1u by this number, so a bank must not hold more than 32 texts.
  const int32_t n = static_cast<int32_t>(b.samples[0].size()) / (cycle ? 1 : 3);
  for (int32_t r = 0; r < (cycle ? 1 : 3); ++r)
    b.samples[0].push_back({text, r, {static_cast<uint8_t>(n), static_cast<uint8_t>(r)}});
  return pool[text] = {last, n};
}

int32_t pickbank(Plan& p, const std::vector<std::string>& choices) {
  const auto found = p.picks.find(choices);
  if (found != p.picks.end()) return found->second;
  BankPlan b;
  b.id = static_cast<int16_t>(p.banks.size());
  b.tagbytes = 2;
  b.samples.resize(1);
  // An empty choice gets no sample but still uses up its number c.
  for (size_t c = 0; c < choices.size(); ++c)
    if (!choices[c].empty())
      for (int32_t r = 0; r < 3; ++r) b.samples[0].push_back({choices[c], r, {static_cast<uint8_t>(c), static_cast<uint8_t>(r)}});
  p.banks.push_back(b);
  return p.picks[choices] = static_cast<int32_t>(p.banks.size()) - 1;
}

void numberbank(Plan& p) {
  BankPlan b;
  b.id = static_cast<int16_t>(p.banks.size());
  b.rows = true;
  // Row n holds the spoken number n, so the samples need no tags to be told apart.
  for (int32_t n = 0; n < kCommentaryNumbers; ++n) b.samples.push_back({{std::to_string(n), 0, {}}});
  p.banks.push_back(b);
  p.numbers = static_cast<int32_t>(p.banks.size()) - 1;
}

// One part as stored: bank id, kind, tag bytes and literal masks.
struct PartBytes {
  int16_t bank = 0;
  uint8_t kind = 0;
  std::vector<uint8_t> tags;
  std::vector<uint32_t> literals;
};

PartBytes partof(Plan& p, const CommentaryEventSource& e, const CommentaryAlternative& a, const CommentarySlot& s) {
  // Index 0 leaves the tag 0xF0 and puts the mask in the literal; an argument index goes into the
  // tag and leaves the literal 0. Mood "excited" gives 0xF0 with 2, mood 3 gives 0xF3 with 0.
  const uint8_t mood = static_cast<uint8_t>(0xF0 | e.moodindex);
  const uint32_t moodmask = e.moodindex ? 0 : e.moodmask;
  switch (s.kind) {
    case CommentarySlot::kName: return {kCommentaryPlayerBank, static_cast<uint8_t>(0x10 | s.value), {}, {}};
    case CommentarySlot::kTeam: return {kCommentaryTeamBank, static_cast<uint8_t>(0x10 | s.value), {}, {}};
    case CommentarySlot::kNumber:
      return {p.banks[static_cast<size_t>(p.numbers)].id, static_cast<uint8_t>(0x20 | s.value), {}, {}};
    case CommentarySlot::kPick: {
      const int32_t b = pickbank(p, s.choices);
      // The first tag carries the context value that chooses the sample, the second the mood that
      // chooses its reading.
      return {p.banks[static_cast<size_t>(b)].id, 0, {static_cast<uint8_t>(0xF0 | s.value), mood}, {0, moodmask}};
    }
    case CommentarySlot::kText: break;
  }
  if (a.once) {
    const auto [b, n] = pooled(p, p.once, s.text, true);
    // Text 3 of its bank becomes the mask 8. A cycle bank has one reading, so no mood tag is
    // stored.
    return {p.banks[static_cast<size_t>(b)].id, 0, {0xF0}, {1u << n}};
  }
  const auto [b, n] = pooled(p, p.texts, s.text, false);
  return {p.banks[static_cast<size_t>(b)].id, 0, {0xF0, mood}, {1u << n, moodmask}};
}

// The event table; its fixed banks are planned on the way.
std::vector<uint8_t> eventtable(const CommentarySource& src, Plan& p) {
  // Positions stored in the table count from its start. The 16 bytes are the two limits, the event
  // count and the position of the event list.
  std::vector<uint8_t> b(16, 0);
  put32(b, 0, src.maxlength);
  put32(b, 4, src.threshold);
  put32(b, 8, static_cast<int64_t>(src.events.size()));
  const size_t etable = grow(b, 4 * src.events.size());
  put32(b, 12, static_cast<int64_t>(etable));
  for (size_t i = 0; i < src.events.size(); ++i) {
    const CommentaryEventSource& e = src.events[i];
    // 20 fixed bytes and two for each pair; 3 pairs take 26, which grow rounds to 28.
    const size_t at = grow(b, 20 + 2 * e.pairs.size());
    put32(b, etable + 4 * i, static_cast<int64_t>(at));
    put16(b, at, e.id);
    b[at + 2] = static_cast<uint8_t>(e.repeat);
    b[at + 3] = static_cast<uint8_t>(e.chance);
    put16(b, at + 4, e.life);
    put16(b, at + 6, e.priority);
    put32(b, at + 8, static_cast<int64_t>(e.alternatives.size()));
    b[at + 16] = static_cast<uint8_t>(e.mode);
    b[at + 17] = static_cast<uint8_t>(e.drop);
    b[at + 18] = static_cast<uint8_t>(e.keep);
    b[at + 19] = static_cast<uint8_t>(e.pairs.size());
    for (size_t k = 0; k < e.pairs.size(); ++k) {
      b[at + 20 + 2 * k] = static_cast<uint8_t>(e.pairs[k].first);
      b[at + 21 + 2 * k] = static_cast<uint8_t>(e.pairs[k].second);
    }
    const size_t ptable = grow(b, 4 * e.alternatives.size());
    put32(b, at + 12, static_cast<int64_t>(ptable));
    for (size_t k = 0; k < e.alternatives.size(); ++k) {
      const CommentaryAlternative& a = e.alternatives[k];
      std::vector<PartBytes> parts;
      // This also plans the banks that the slots need, so phrase banks are numbered in script
      // order.
      for (const CommentarySlot& s : a.slots) parts.push_back(partof(p, e, a, s));
      const size_t pat = grow(b, 12);
      put32(b, ptable + 4 * k, static_cast<int64_t>(pat));
      b[pat] = static_cast<uint8_t>(a.weight);
      b[pat + 1] = static_cast<uint8_t>(a.gate);
      b[pat + 2] = static_cast<uint8_t>(a.mask);
      b[pat + 3] = static_cast<uint8_t>(a.value);
      put32(b, pat + 4, static_cast<int64_t>(parts.size()));
      const size_t rtable = grow(b, 4 * parts.size());
      put32(b, pat + 8, static_cast<int64_t>(rtable));
      for (size_t r = 0; r < parts.size(); ++r) {
        const PartBytes& pb = parts[r];
        // Four bytes of head, four tag bytes and then four bytes per literal mask. partof gives as
        // many literals as tags, so the tag count is enough to size the record.
        const size_t rat = grow(b, 8 + 4 * pb.tags.size());
        put32(b, rtable + 4 * r, static_cast<int64_t>(rat));
        put16(b, rat, pb.bank);
        b[rat + 2] = pb.kind;
        b[rat + 3] = static_cast<uint8_t>(pb.tags.size());
        // Four tag bytes are stored even if fewer are used, with 0xF0 in the rest.
        for (size_t t = 0; t < 4; ++t) b[rat + 4 + t] = t < pb.tags.size() ? pb.tags[t] : 0xF0;
        for (size_t t = 0; t < pb.literals.size(); ++t) put32(b, rat + 8 + 4 * t, pb.literals[t]);
      }
    }
  }
  return b;
}

// Where the fixed banks go in the sample index: group 2, then group 6 in the
// 460-entry set.
bool fixedkeys(Plan& p, int32_t language, std::string* error) {
  const int32_t group2 = language == 2 ? 158 : 258;
  const int32_t group6 = language == 2 ? 0 : 107;
  if (static_cast<int32_t>(p.banks.size()) > group2 + group6)
    return fail(error, "too many phrase banks for the set (" + std::to_string(p.banks.size()) + ")");
  // Gives a key to each bank in the plan so far, so it must run before namebanks, whose banks
  // bring their own. Outside language 2, bank 257 gets key (2, 257) and bank 258 gets (6, 0).
  for (size_t n = 0; n < p.banks.size(); ++n) {
    const int32_t i = static_cast<int32_t>(n);
    p.banks[n].keys.push_back(i < group2 ? std::pair{2, i} : std::pair{6, i - group2});
  }
  return true;
}

std::string surname(const std::string& full) {
  // Cuts at the last space, so of a name of three words only the third is spoken; a name without a
  // space stays whole.
  const size_t sp = full.rfind(' ');
  return sp == std::string::npos ? full : full.substr(sp + 1);
}

// The name banks: one sample each, sharing the player or the team bank id.
void namebanks(Plan& p, const SpeechLeague& league, int32_t language) {
  auto one = [&](int16_t id, const std::string& text, int32_t reading, std::vector<std::pair<int32_t, int32_t>> keys) {
    BankPlan b;
    b.id = id;
    b.samples = {{{text, reading, {}}}};
    b.keys = std::move(keys);
    p.banks.push_back(b);
  };
  for (const auto& [code, full] : league.players) {
    // Codes up to 700 go to group 1 and higher ones to group 3.
    one(kCommentaryPlayerBank, surname(full), 0, {{code > 700 ? 3 : 1, code}});
    if (language != 2) one(kCommentaryPlayerBank, full, 0, {{9, code}});
  }
  for (const SpeechLeague::Team& t : league.teams) {
    std::vector<std::pair<int32_t, int32_t>> keys;
    if (language == 2) {
      // Language 2 gives these four teams no key, and the test for empty keys below then leaves
      // them out.
      if (t.index != 26 && t.index != 27 && t.index != 46 && t.index != 47) keys.push_back({4, t.index});
    } else {
      // The game looks 26 and 27 up swapped; the derby pair has ids of its own.
      keys.push_back({4, t.index == 26 ? 27 : t.index == 27 ? 26 : t.index});
    }
    // A second key for the same bank: layout speaks it once, and both index records point at that
    // audio.
    if (t.index == 14) keys.push_back({4, 48});
    if (t.index == 15) keys.push_back({4, 49});
    if (!keys.empty()) one(kCommentaryTeamBank, t.name, 0, keys);
    if (language != 2) {
      one(kCommentaryTeamBank, t.name, 1, {{10, t.index}});
      one(kCommentaryTeamBank, t.name, 2, {{11, t.index}});
    }
  }
}

// Every sample is a complete chunked file of its own at a 256-byte boundary.
std::vector<uint8_t> samplefile(const std::vector<int16_t>& pcm) {
  StreamFileSpec spec;
  spec.samples = pcm;
  spec.collectionend = true;
  return mk_stream_file(spec).bytes;
}

// Offsets inside a bank are stored in units of 256 bytes; 300 bytes are padded to 512.
void align(std::vector<uint8_t>& audio) { audio.resize((audio.size() + 255) & ~size_t{255}, 0); }

constexpr uint32_t kUnits = 65535;  // the largest start or row size in units of 256

// Speaks and lays out one bank; its stored bytes and base offset.
bool layout(const BankPlan& plan, const CommentaryVoice& voice, CommentarySet* set, std::vector<uint8_t>* bank,
            uint32_t* base, std::string* error) {
  align(set->audio);
  *base = static_cast<uint32_t>(set->audio.size());
  const size_t count = plan.samples[0].size();
  // The count is stored in one byte of the bank header.
  if (count > 255) return fail(error, "a bank holds at most 255 samples");
  std::vector<std::vector<uint8_t>> files;  // [row * count + sample]
  for (const std::vector<Say>& row : plan.samples) {
    if (row.size() != count) return fail(error, "a bank's rows differ in length");
    for (const Say& s : row) {
      std::vector<int16_t> pcm;
      if (!voice(s.text, s.reading, &pcm) || pcm.empty()) return fail(error, "the voice could not say \"" + s.text + "\"");
      files.push_back(samplefile(pcm));
    }
  }
  // Sample starts within a row and the row size, in units of 256: rows
  // share the starts, each the longest of its sample over the rows.
  std::vector<uint32_t> start(count, 0);
  // If the first samples of two rows take 3 and 5 units, the second sample starts at unit 5 in
  // both.
  uint32_t rowunits = 0;
  for (size_t s = 0; s < count; ++s) {
    start[s] = rowunits;
    uint32_t longest = 0;
    for (size_t r = 0; r < plan.samples.size(); ++r)
      longest = std::max(longest, static_cast<uint32_t>((files[r * count + s].size() + 255) / 256));
    rowunits += longest;
  }
  // rowunits goes into a 16-bit field, and 65535 units of 256 bytes are just under 16 MB.
  if (rowunits > kUnits) return fail(error, "a bank is longer than 16 MB");
  const size_t rows = plan.samples.size();
  // Computed in 64 bits so that the product cannot wrap before the test.
  if (static_cast<uint64_t>(*base) + static_cast<uint64_t>(rows) * rowunits * 256u > 0x7FFFFFFFu)
    return fail(error, "the audio file is larger than 2 GB");
  // Zero-fills the space behind samples shorter than the longest in their column.
  set->audio.resize(*base + rows * rowunits * 256u, 0);
  // The list names a sample by its bank's first key, though the bank may have two.
  const std::pair<int32_t, int32_t> key = plan.keys.empty() ? std::pair{-1, -1} : plan.keys.front();
  for (size_t r = 0; r < rows; ++r)
    for (size_t s = 0; s < count; ++s) {
      const std::vector<uint8_t>& f = files[r * count + s];
      const size_t at = *base + (r * rowunits + start[s]) * 256u;
      std::memcpy(set->audio.data() + at, f.data(), f.size());
      const Say& say = plan.samples[r][s];
      set->samples.push_back({static_cast<uint32_t>(at), static_cast<uint32_t>(f.size()), key.first, key.second,
                              static_cast<int32_t>(s), plan.rows ? static_cast<int32_t>(r) : -1, say.reading, say.text});
    }
  // The bank: header, sample table, availability bits.
  bank->assign(8, 0);
  put16(*bank, 0, plan.id);
  (*bank)[2] = static_cast<uint8_t>(plan.tagbytes | (plan.cycle ? 0x10 : 0));
  (*bank)[3] = static_cast<uint8_t>(count);
  put16(*bank, 4, static_cast<int32_t>(rowunits));
  put16(*bank, 6, plan.rows ? static_cast<int32_t>(rows) : kTalkNoRows);
  // Rows share starts and tags, so those of row 0 serve for the whole bank.
  for (size_t s = 0; s < count; ++s) {
    std::vector<uint8_t> entry(2 + static_cast<size_t>(plan.tagbytes), 0);
    std::vector<uint8_t> tags = plan.samples[0][s].tags;
    tags.resize(static_cast<size_t>(plan.tagbytes), 0);
    if (spchwritesample(entry, start[s] * 256u, tags) == 0) return fail(error, "a sample start does not fit");
    bank->insert(bank->end(), entry.begin(), entry.end());
  }
  if (plan.cycle) {
    bank->push_back(1);  // one cycle: every line once a match
    // One bit per sample, rounded up to whole bytes and cleared.
    bank->resize(bank->size() + (count + 7) / 8, 0);
  } else if (plan.rows) {
    std::vector<uint8_t> bits((count * rows + 7) / 8, 0);
    // Here the bits start set, one for each sample of each row; unused ones in the last byte stay
    // 0.
    for (size_t n = 0; n < count * rows; ++n) bits[n / 8] = static_cast<uint8_t>(bits[n / 8] | 1u << (n % 8));
    bank->insert(bank->end(), bits.begin(), bits.end());
  }
  return true;
}

}  // namespace

bool mk_parse_commentary(const std::string& text, CommentarySource* out, std::string* error) {
  // Parsed into a local, so *out keeps its old contents on failure.
  CommentarySource src;
  std::istringstream in(text);
  std::string line;
  std::set<int32_t> ids;
  // Blank and comment lines count too, so the number in a message matches the text.
  for (int32_t n = 1; std::getline(in, line); ++n) {
    const std::string where = "line " + std::to_string(n) + ": ";
    const size_t hash = line.find('#');
    // The cut comes before the line is parsed, so a phrase cannot contain '#'.
    if (hash != std::string::npos) line.resize(hash);
    const std::vector<std::string> w = words(line);
    if (w.empty()) continue;
    std::string why;
    bool ok = true;
    if (w[0] == "voice" && w.size() == 2) {
      src.voice = w[1];
    } else if (w[0] == "maxlength" && w.size() == 2) {
      ok = number(w[1], 1, 0x7FFFFFFF, &src.maxlength);
      why = "bad maxlength";
    } else if (w[0] == "threshold" && w.size() == 2) {
      ok = number(w[1], 0, 65535, &src.threshold);
      why = "bad threshold";
    } else if (w[0] == "event") {
      CommentaryEventSource e;
      ok = parseevent(w, &e, &why);
      if (ok && !ids.insert(e.id).second) ok = false, why = "event " + std::to_string(e.id) + " given twice";
      if (ok) src.events.push_back(e);
    } else if (w[0] == "pair") {
      std::pair<int32_t, int32_t> p;
      // pair and alt lines belong to the last event read; the test for no events comes first
      // because back() needs an element.
      ok = !src.events.empty() && w.size() == 3 && number(w[1], 0, 255, &p.first) && number(w[2], 0, 255, &p.second);
      why = "pair SELECTOR KIND after an event";
      if (ok && src.events.back().pairs.size() >= static_cast<size_t>(kTalkMaxPairs)) ok = false, why = "at most 8 pairs";
      if (ok) src.events.back().pairs.push_back(p);
    } else if (w[0] == "alt") {
      CommentaryAlternative a;
      ok = !src.events.empty() && parsealt(line, &a, &why);
      if (src.events.empty()) why = "alt before any event";
      if (ok) src.events.back().alternatives.push_back(a);
    } else {
      ok = false;
      why = "unknown line";
    }
    if (!ok) return fail(error, where + why);
  }
  if (src.voice.empty()) return fail(error, "no voice");
  for (const CommentaryEventSource& e : src.events)
    if (e.alternatives.empty()) return fail(error, "event " + std::to_string(e.id) + " has no alternative");
  *out = std::move(src);
  return true;
}

std::vector<int16_t> mk_placeholder_voice(const std::string& text, int32_t reading) {
  constexpr int32_t kRate = 22050;
  // A fiftieth of a second per character: 10 characters give 4410 frames. Empty text counts as one
  // character, so the result is not empty, which layout would refuse.
  const int32_t frames = std::max<int32_t>(1, static_cast<int32_t>(text.size())) * kRate / 50;
  // A triangle wave (integer only, the same on every machine), higher for
  // livelier readings, with 5 ms fades so that no sample ends in a click.
  const int32_t period = kRate / (220 + 110 * std::clamp(reading, 0, 2));
  const int32_t fade = kRate / 200;
  std::vector<int16_t> out(static_cast<size_t>(frames));
  for (int32_t i = 0; i < frames; ++i) {
    const int32_t phase = i % period;
    // At reading 0 the period is 100 frames: phase 0 gives -8000, 25 gives 0, 50 gives 8000 and 99
    // gives -7680.
    const int32_t tri = phase < period / 2 ? phase * 4 * 8000 / period - 8000 : 24000 - phase * 4 * 8000 / period;
    // Distance to the nearer end, capped at fade: 0 at both ends and 110, the full level, in the
    // middle.
    const int32_t edge = std::min({i, frames - 1 - i, fade});
    out[static_cast<size_t>(i)] = static_cast<int16_t>(tri * edge / fade);
  }
  return out;
}

CommentaryVoice mk_placeholder_commentary_voice() {
  return [](const std::string& text, int32_t reading, std::vector<int16_t>* samples) {
    *samples = mk_placeholder_voice(text, reading);
    return true;
  };
}

CommentaryVoice mk_espeak_commentary_voice(const std::string& voice) {
  // voice is captured by copy, so the returned function does not depend on the caller's string.
  return [voice](const std::string& text, int32_t reading, std::vector<int16_t>* samples) {
    // The reading is passed on as punctuation: "Goal" in reading 2 is said as "Goal!!!".
    static const char* const kEnds[] = {".", "!", "!!!"};
    return mk_espeak_say(text + kEnds[std::clamp(reading, 0, 2)], voice, samples);
  };
}

bool mk_commentary_set(const CommentarySource& src, const SpeechLeague& league, int32_t language,
                       const CommentaryVoice& voice, CommentarySet* out, std::string* error) {
  Plan plan;
  numberbank(plan);
  CommentarySet set;
  set.events = eventtable(src, plan);
  if (!fixedkeys(plan, language, error)) return false;
  namebanks(plan, league, language);
  struct Record {
    uint32_t key;
    size_t bank;
    uint32_t base;
  };
  std::vector<Record> records;
  std::vector<std::vector<uint8_t>> banks(plan.banks.size());
  for (size_t n = 0; n < plan.banks.size(); ++n) {
    uint32_t base = 0;
    if (!layout(plan.banks[n], voice, &set, &banks[n], &base, error)) return false;
    // The group sits above the low 12 bits, so group 2, id 5 is 8197. Ids must stay below 4096 or
    // they run into the next group.
    for (const auto& [group, id] : plan.banks[n].keys)
      records.push_back({static_cast<uint32_t>(group) * 4096u + static_cast<uint32_t>(id), n, base});
  }
  // Sorting puts equal keys side by side, so the loop below finds duplicates by comparing
  // neighbours.
  std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) { return a.key < b.key; });
  for (size_t n = 1; n < records.size(); ++n)
    if (records[n].key == records[n - 1].key) return fail(error, "two samples under one key");
  // The index: count, records, then each bank's bytes once (a bank named by
  // two keys is stored twice, so every record owns its data).
  set.index.assign(4 + 16 * records.size(), 0);
  put32(set.index, 0, static_cast<int64_t>(records.size()));
  for (size_t n = 0; n < records.size(); ++n) {
    const std::vector<uint8_t>& b = banks[records[n].bank];
    const size_t at = grow(set.index, b.size());
    std::memcpy(set.index.data() + at, b.data(), b.size());
    put32(set.index, 4 + 16 * n, records[n].key);
    // The size without the padding that grow added.
    put32(set.index, 8 + 16 * n, static_cast<int64_t>(b.size()));
    put32(set.index, 12 + 16 * n, static_cast<int64_t>(at));
    put32(set.index, 16 + 16 * n, records[n].base);
  }
  *out = std::move(set);
  return true;
}

std::string mk_commentary_list(const std::string& file, const CommentarySet& set) {
  std::string list;
  for (const CommentarySample& s : set.samples)
    list += file + "|" + std::to_string(s.offset) + "|" + std::to_string(s.bytes) + "|" + std::to_string(s.group) + "|" +
            std::to_string(s.id) + "|" + std::to_string(s.sample) + "|" + std::to_string(s.row) + "|" +
            std::to_string(s.reading) + "|" + s.text + "\n";
  return list;
}

bool write_commentary(const MkContext& ctx) {
  std::string error;
  SpeechLeague league;
  if (!mk_speech_league(ctx.small, &league, &error)) {
    std::fprintf(stderr, "zebor-mkdata: commentary: %s\n", error.c_str());
    return false;
  }
  const bool spoken = ctx.speech && mk_espeak_available();
  if (ctx.speech && !spoken)
    std::fprintf(stderr, "zebor-mkdata: espeak-ng is not available: the commentary uses the placeholder voice\n");
  struct Language {
    const char* source;
    int32_t language;
    const char *events, *index, *audio;
  };
  std::string list;
  for (const Language& l : {Language{"commentary-english.txt", 0, "EVENTE.DAT", "ZEBORE.IDX", "AUDPBPE.BIG"},
                            Language{"commentary-german.txt", 2, "EVENTG.DAT", "ZEBORG.IDX", "AUDPBPG.BIG"}}) {
    const fs::path path = mk_content_dir() / "speech" / l.source;
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    CommentarySource src;
    // in is tested first, so a source that could not be opened is reported as unreadable, not as a
    // parse error.
    if (!in || !mk_parse_commentary(ss.str(), &src, &error)) {
      std::fprintf(stderr, "zebor-mkdata: %s: %s\n", path.c_str(), in ? error.c_str() : "cannot read");
      return false;
    }
    CommentarySet set;
    // Chosen per language, as the voice's name comes from the script.
    const CommentaryVoice voice = spoken ? mk_espeak_commentary_voice(src.voice) : mk_placeholder_commentary_voice();
    if (!mk_commentary_set(src, league, l.language, voice, &set, &error)) {
      std::fprintf(stderr, "zebor-mkdata: %s: %s\n", l.source, error.c_str());
      return false;
    }
    // A failure here leaves files already written in place, and the sample list is then not
    // written.
    if (!mk_write_file(mk_dir_path(ctx, 14) / l.events, set.events) ||
        !mk_write_file(mk_dir_path(ctx, 14) / l.index, set.index) ||
        !mk_write_file(mk_dir_path(ctx, 11) / l.audio, set.audio))
      return false;
    list += mk_commentary_list(l.audio, set);
  }
  return mk_write_file(ctx.out / "commentary-samples.txt", list);
}

}  // namespace mkdata
