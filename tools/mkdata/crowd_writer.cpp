/*
 * Turns a text description of the crowd sound into a binary image of a 360-byte header followed by
 * 512-byte curve tables. mk_crowd_parse splits the text into lines and hands each one to a handler
 * through a LineReader, which carries the cursor and the error text between them. The finished
 * description goes through mk_crowd_check before the caller receives it. mk_crowd runs the same
 * check again, since a description can also be filled in without the parser, then writes the
 * header and appends the tables that mk_crowd_curve expands from breakpoints. The parser reports
 * failure as false with a message, mk_crowd as an empty vector.
 */
#include "mkdata/crowd_writer.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <sstream>

namespace mkdata {

namespace {

// The areas join without gaps: 16 events of 16 bytes from 40 end at 296, eight 4-byte volume
// offsets end at 328, and eight pitch offsets end at 360, where the first table starts. Changing
// one size moves all that follow.
constexpr size_t kHeaderSize = 360;
constexpr size_t kEventsAt = 40;
constexpr size_t kVolumeOffsetsAt = 296;
constexpr size_t kPitchOffsetsAt = 328;
constexpr int32_t kTable = 512;

void put16(std::vector<uint8_t>& out, size_t at, int32_t v) {
  out[at] = static_cast<uint8_t>(v & 0xFF);
  out[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

// Goes through an unsigned value so that the shifts work on the two's complement bits: -2 is
// stored as FE FF FF FF.
void put32(std::vector<uint8_t>& out, size_t at, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<uint8_t>((u >> (8 * i)) & 0xFF);
}

bool within(int64_t v, int64_t low, int64_t high) { return v >= low && v <= high; }

// Returns the first breakpoint out of range, or an empty string when all fit. The order of the
// points is not a condition, because mk_crowd_curve sorts them.
std::string checkpoints(const std::vector<CrowdPoint>& points, const std::string& what) {
  for (const CrowdPoint& p : points) {
    if (!within(p.level, 0, 511)) return what + ": breakpoint level " + std::to_string(p.level) + " outside 0..511";
    if (!within(p.value, -128, 127)) return what + ": breakpoint value " + std::to_string(p.value) + " outside -128..127";
  }
  return {};
}

}  // namespace

// Expands breakpoints into one value per level 0..511: flat up to the first point, straight lines
// between points, flat from the last one on. Without points the whole table is fill.
std::vector<int8_t> mk_crowd_curve(const std::vector<CrowdPoint>& points, int8_t fill) {
  std::vector<int8_t> table(kTable, fill);
  if (points.empty()) return table;
  std::vector<CrowdPoint> sorted = points;
  // A stable sort keeps points of equal level in the order given, which allows a step: with 0:0
  // 100:10 100:50, level 99 is still near 10 and level 100 is 50.
  std::stable_sort(sorted.begin(), sorted.end(), [](const CrowdPoint& a, const CrowdPoint& b) { return a.level < b.level; });
  for (int32_t level = 0; level < kTable; ++level) {
    int32_t value = sorted.front().value;
    if (level >= sorted.back().level) {
      value = sorted.back().value;
    } else if (level > sorted.front().level) {
      // The search needs no bounds test, since level lies below the last point here. It ends with
      // a.level <= level < b.level, so span is never 0.
      size_t k = 1;
      while (sorted[k].level <= level) ++k;
      const CrowdPoint& a = sorted[k - 1];
      const CrowdPoint& b = sorted[k];
      // Rounded to the nearest value on the line from a to b.
      const int32_t span = b.level - a.level;
      // Doubling the numerator lets integer division round to nearest, with halves going away from
      // zero. From 0:0 to 4:10, level 1 is 2.5: (20 + 4) / 8 gives 3, and a fall to -10 gives -3.
      const int32_t num = (b.value - a.value) * (level - a.level) * 2;
      const int32_t delta = num >= 0 ? (num + span) / (2 * span) : -((-num + span) / (2 * span));
      value = a.value + delta;
    }
    // A direct caller may pass points that mk_crowd_check has not seen, so the clamp keeps the
    // narrowing in range.
    table[static_cast<size_t>(level)] = static_cast<int8_t>(std::clamp(value, -128, 127));
  }
  return table;
}

// Returns the first broken rule as text, or an empty string. The layer and event limits protect
// the fixed header areas: a 17th event would be written over the volume offsets. Times, attack
// step and decay factor have 32-bit fields and need no test.
std::string mk_crowd_check(const CrowdDescription& s) {
  if (s.layers.size() > 8) return "more than 8 layers";
  if (s.events.size() > 16) return "more than 16 events";
  if (!within(s.startevent, 0, 255)) return "start event outside 0..255";
  if (!within(s.baseweight, 0, 100)) return "base weight outside 0..100";
  // put16 would cut a larger value silently: 40000 would read back as -25536.
  for (const int32_t v : {s.lowlevel, s.lowspread, s.highlevel, s.highspread}) {
    if (!within(v, -32768, 32767)) return "a wander level or spread outside 16 bits";
  }
  for (size_t i = 0; i < s.layers.size(); ++i) {
    const CrowdLayerDescription& l = s.layers[i];
    const std::string name = "layer " + std::to_string(i);
    if (!within(l.sound, -128, 127)) return name + ": sound outside -128..127";
    if (std::string why = checkpoints(l.volume, name + " volume"); !why.empty()) return why;
    if (std::string why = checkpoints(l.pitch, name + " pitch"); !why.empty()) return why;
  }
  for (size_t i = 0; i < s.events.size(); ++i) {
    const CrowdEventDescription& e = s.events[i];
    const std::string name = "event " + std::to_string(i);
    if (!within(e.oneshot, -128, 127)) return name + ": one-shot sound outside -128..127";
    if (!within(e.rise, -32768, 32767) || !within(e.peak, -32768, 32767)) return name + ": rise or peak outside 16 bits";
  }
  return {};
}

std::vector<uint8_t> mk_crowd(const CrowdDescription& s) {
  if (!mk_crowd_check(s).empty()) return {};
  std::vector<uint8_t> out(kHeaderSize, 0);
  std::memcpy(out.data(), "CRDl", 4);
  out[4] = 2;
  out[5] = 0;
  out[6] = static_cast<uint8_t>(s.startevent);
  out[7] = static_cast<uint8_t>(s.baseweight);
  put16(out, 8, s.lowlevel);
  put16(out, 10, s.lowspread);
  put32(out, 12, s.falltime);
  put32(out, 16, s.fallspread);
  put16(out, 20, s.highlevel);
  put16(out, 22, s.highspread);
  put32(out, 24, s.risetime);
  put32(out, 28, s.risespread);
  // All eight slots are written, because a zero byte would mean sound 0; an absent layer or any
  // negative sound becomes -1.
  for (size_t i = 0; i < 8; ++i) {
    const int32_t sound = i < s.layers.size() ? s.layers[i].sound : -1;
    out[32 + i] = static_cast<uint8_t>(static_cast<int8_t>(sound < 0 ? -1 : sound));
  }
  for (size_t i = 0; i < s.events.size(); ++i) {
    const CrowdEventDescription& e = s.events[i];
    // Slots beyond the given events keep their zero bytes and so stay inactive. Bytes 6 and 7 of a
    // slot are not written and remain 0.
    const size_t at = kEventsAt + 16 * i;
    out[at] = e.active ? 1 : 0;
    out[at + 1] = static_cast<uint8_t>(static_cast<int8_t>(e.oneshot < 0 ? -1 : e.oneshot));
    put16(out, at + 2, e.rise);
    put16(out, at + 4, e.peak);
    put32(out, at + 8, e.attackstep);
    put32(out, at + 12, e.decayfactor);
  }
  // The tables of each layer that has a sound, volume then pitch; the
  // offsets of the others stay 0 (the engine never reads them).
  for (size_t i = 0; i < s.layers.size(); ++i) {
    const CrowdLayerDescription& l = s.layers[i];
    if (l.sound < 0) continue;
    // A layer with a sound but no breakpoints still gets both tables, filled with 0 for volume and
    // 64 for pitch.
    const std::vector<int8_t> volume = mk_crowd_curve(l.volume, 0);
    const std::vector<int8_t> pitch = mk_crowd_curve(l.pitch, 64);
    const size_t volumeat = out.size();
    out.insert(out.end(), reinterpret_cast<const uint8_t*>(volume.data()),
               reinterpret_cast<const uint8_t*>(volume.data()) + volume.size());
    const size_t pitchat = out.size();
    out.insert(out.end(), reinterpret_cast<const uint8_t*>(pitch.data()),
               reinterpret_cast<const uint8_t*>(pitch.data()) + pitch.size());
    const size_t volumefield = kVolumeOffsetsAt + 4 * i;
    const size_t pitchfield = kPitchOffsetsAt + 4 * i;
    // Each offset counts from its own field, not from the start of the image. If layer 0 is the
    // first with a sound, its tables lie at 360 and 872, and the fields hold 360 - 296 = 64 and
    // 872 - 328 = 544.
    put32(out, volumefield, static_cast<int32_t>(volumeat - volumefield));
    put32(out, pitchfield, static_cast<int32_t>(pitchat - pitchfield));
  }
  return out;
}

namespace {

// Accepts a whole word as decimal or 0x hexadecimal with an optional minus sign, so "-0x10" is
// -16. On failure *value is left alone.
bool number(const std::string& word, int32_t* value) {
  int base = 10;
  std::string_view text = word;
  bool negative = false;
  if (!text.empty() && text[0] == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  int64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, base);
  // The end test refuses words with a numeric start, such as "12a".
  if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) return false;
  if (negative) v = -v;
  // Reading into 64 bits lets the range be tested after the sign is applied: -2147483648 passes,
  // 2147483648 does not.
  if (v < INT32_MIN || v > INT32_MAX) return false;
  *value = static_cast<int32_t>(v);
  return true;
}

// Needs a number on both sides of the colon. A failure in the second half leaves p->level already
// changed, so use p only when this returns true.
bool point(const std::string& word, CrowdPoint* p) {
  const size_t colon = word.find(':');
  return colon != std::string::npos && number(word.substr(0, colon), &p->level) && number(word.substr(colon + 1), &p->value);
}

// Reads "key value" pairs after the line's leading item into the fields a
// caller names; breakpoint lists follow "volume" and "pitch".
struct LineReader {
  std::vector<std::string> words;
  // Word 0 is the line's item, so the cursor starts at 1 and words[at - 1] in the messages exists,
  // provided the line is not empty.
  size_t at = 1;
  std::string error;

  bool more() const { return at < words.size(); }
  bool value(int32_t* v) {
    if (at >= words.size() || !number(words[at], v)) {
      error = "a number expected after '" + words[at - 1] + "'";
      return false;
    }
    ++at;
    return true;
  }
  // Replaces the list and takes words for as long as they read as level:value. The first other
  // word stays for the caller as the next key: in "volume 0:0 511:100 pitch 0:64" the volume list
  // ends at "pitch". At least one point is required.
  bool points(std::vector<CrowdPoint>* out) {
    out->clear();
    CrowdPoint p{};
    while (at < words.size() && point(words[at], &p)) {
      out->push_back(p);
      ++at;
    }
    if (out->empty()) error = "level:value breakpoints expected after '" + words[at - 1] + "'";
    return !out->empty();
  }
};

// "NAME v [spread s]" into two fields.
bool withspread(LineReader& r, int32_t* v, int32_t* spread) {
  if (!r.value(v)) return false;
  // A line that ends after the value leaves the spread as it was.
  if (!r.more()) return true;
  if (r.words[r.at] != "spread") {
    r.error = "'spread' expected";
    return false;
  }
  ++r.at;
  return r.value(spread);
}

bool layerline(LineReader& r, CrowdDescription* crowd) {
  int32_t index = 0;
  if (!r.value(&index)) return false;
  if (index < 0 || index >= 8) {
    r.error = "layer number outside 0..7";
    return false;
  }
  // Layers may come in any order: "layer 3" on its own creates 0 to 3, the gaps holding defaults.
  // A second line for the same layer changes just the items it names. The reference below must be
  // taken after the resize, which can move the elements.
  if (crowd->layers.size() <= static_cast<size_t>(index)) crowd->layers.resize(static_cast<size_t>(index) + 1);
  CrowdLayerDescription& l = crowd->layers[static_cast<size_t>(index)];
  while (r.more()) {
    const std::string key = r.words[r.at++];
    bool ok = false;
    if (key == "sound") ok = r.value(&l.sound);
    else if (key == "volume") ok = r.points(&l.volume);
    else if (key == "pitch") ok = r.points(&l.pitch);
    else r.error = "unknown layer item '" + key + "'";
    if (!ok) return false;
  }
  return true;
}

bool eventline(LineReader& r, CrowdDescription* crowd) {
  int32_t index = 0;
  if (!r.value(&index)) return false;
  if (index < 0 || index >= 16) {
    r.error = "event number outside 0..15";
    return false;
  }
  if (crowd->events.size() <= static_cast<size_t>(index)) crowd->events.resize(static_cast<size_t>(index) + 1);
  CrowdEventDescription& e = crowd->events[static_cast<size_t>(index)];
  // Naming an event is enough to activate it, even with no items after the number.
  e.active = true;
  while (r.more()) {
    const std::string key = r.words[r.at++];
    bool ok = false;
    if (key == "oneshot") ok = r.value(&e.oneshot);
    else if (key == "rise") ok = r.value(&e.rise);
    else if (key == "peak") ok = r.value(&e.peak);
    else if (key == "attack") ok = r.value(&e.attackstep);
    else if (key == "decay") ok = r.value(&e.decayfactor);
    else r.error = "unknown event item '" + key + "'";
    if (!ok) return false;
  }
  return true;
}

}  // namespace

// Works on a local description and copies it out at the very end, so *crowd is unchanged on
// failure. error may be null.
bool mk_crowd_parse(std::string_view text, CrowdDescription* crowd, std::string* error) {
  CrowdDescription s;
  std::istringstream lines{std::string(text)};
  std::string line;
  int32_t number = 0;
  while (std::getline(lines, line)) {
    // Blank and comment lines count too, so the number in a message matches the text.
    ++number;
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    LineReader r;
    std::istringstream words(line);
    for (std::string w; words >> w;) r.words.push_back(w);
    if (r.words.empty()) continue;
    const std::string& item = r.words[0];
    bool ok = false;
    // The !r.more() tests refuse surplus words at the end of a line.
    if (item == "start-event") ok = r.value(&s.startevent) && !r.more();
    else if (item == "base-weight") ok = r.value(&s.baseweight) && !r.more();
    else if (item == "low") ok = withspread(r, &s.lowlevel, &s.lowspread) && !r.more();
    else if (item == "high") ok = withspread(r, &s.highlevel, &s.highspread) && !r.more();
    else if (item == "fall") ok = withspread(r, &s.falltime, &s.fallspread) && !r.more();
    else if (item == "rise") ok = withspread(r, &s.risetime, &s.risespread) && !r.more();
    else if (item == "layer") ok = layerline(r, &s);
    else if (item == "event") ok = eventline(r, &s);
    else r.error = "unknown item '" + item + "'";
    if (!ok) {
      // A failure without a message means that the item was read but words remain, so r.at is a
      // valid index: "start-event 3 4" reports '4'.
      if (r.error.empty()) r.error = "unexpected '" + r.words[r.at] + "'";
      if (error != nullptr) *error = "line " + std::to_string(number) + ": " + r.error;
      return false;
    }
  }
  // These limits concern the description as a whole, so the message carries no line number.
  if (const std::string why = mk_crowd_check(s); !why.empty()) {
    if (error != nullptr) *error = why;
    return false;
  }
  *crowd = s;
  return true;
}

}  // namespace mkdata
