/*
 * Parses two line-based text formats: pose definitions into a library of named poses, and bank
 * scripts into a list of animation entries. Both drop text after '#', split lines at blanks and
 * stop at the first error, giving a line number and a reason. Poses are finished one by one, so a
 * later pose can inherit from or mirror an earlier one. Bank entries are built by applying tokens
 * left to right; they are kept both as written, for reuse by later entries, and with "end" frames
 * resolved, for the result. Pose names in bank entries are stored without being looked up in a
 * library.
 */
#include "mkdata/anim_content.h"

#include <charconv>
#include <sstream>

namespace mkdata {

namespace {

// Empty parts in the middle are kept, but a trailing separator adds none: "a,,b" gives three
// parts, "a," gives one, and an empty string gives none.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string part;
  std::istringstream in(s);
  while (std::getline(in, part, sep)) out.push_back(part);
  return out;
}

bool tonumber(const std::string& s, double& out) {
  if (s.empty()) return false;
  const char* first = s.data();
  const char* last = s.data() + s.size();
  auto [end, ec] = std::from_chars(first, last, out);
  // The whole string must be used up, so "1.5x" is refused rather than read as 1.5.
  return ec == std::errc() && end == last;
}

bool toint(const std::string& s, int64_t& out) {
  if (s.empty()) return false;
  int base = 10;
  std::string_view v = s;
  // "0x1F" gives 31. A bare "0x" stays decimal and then fails, because parsing stops at the x.
  if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
    v.remove_prefix(2);
    base = 16;
  }
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out, base);
  return ec == std::errc() && end == v.data() + v.size();
}

// A frame number or "end" (the last frame, -1 until the count is known).
bool toframe(const std::string& s, int32_t& out) {
  if (s == "end") {
    out = -1;
    return true;
  }
  int64_t v;
  // A written -1 is refused, which keeps -1 free to mean "end".
  if (!toint(s, v) || v < 0 || v > 255) return false;
  out = static_cast<int32_t>(v);
  return true;
}

// ---- poses ----------------------------------------------------------------------

struct PoseSource {
  // Working form of a pose. The grip flag is only a request, carried out when the pose is
  // finished, and children inherit it.
  PoseParams params;
  bool grip = false;
};

bool readvec(std::istringstream& words, Vec3& v) { return static_cast<bool>(words >> v.x >> v.y >> v.z); }

}  // namespace

bool parse_poses(const std::string& text, const Rig& rig, PoseLibrary& out, std::string& error) {
  // Cleared at once, so after a failure out holds just the poses finished before the bad line.
  out = PoseLibrary{};
  std::map<std::string, PoseSource> sources;
  PoseSource rest{rig.rest(), false};
  std::string current;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& why) {
    error = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  // Closes the current pose: applies the grip if asked for and publishes the result. It works on
  // the stored source itself, so children start from the parameters as they stand after the grip.
  auto finish = [&]() {
    if (current.empty()) return;
    PoseSource& s = sources[current];
    if (s.grip) rig.grip(s.params);
    out.poses[current] = s.params;
  };
  while (std::getline(in, line)) {
    ++number;
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string word;
    if (!(words >> word)) continue;
    if (word == "pose") {
      // The previous pose must be finished before this line is read further, as the new one may
      // name it as parent or mirror it.
      finish();
      std::string name, op;
      if (!(words >> name)) return fail("pose NAME");
      if (sources.count(name)) return fail("pose defined twice: " + name);
      // Without a parent or mirror, a pose starts from the rig's rest pose, so a script states
      // only what differs.
      PoseSource s = rest;
      if (words >> op) {
        std::string other;
        if (!(words >> other)) return fail("pose NAME : PARENT or pose NAME = mirror OTHER");
        if (op == ":") {
          if (!sources.count(other)) return fail("unknown parent pose " + other);
          s = sources[other];
        } else if (op == "=" && other == "mirror") {
          std::string mirrored_of;
          // Mirroring reads the finished poses, so the grip of the other pose has already been
          // applied.
          if (!(words >> mirrored_of) || !out.poses.count(mirrored_of)) return fail("mirror of an unknown pose");
          s = sources[mirrored_of];
          s.params = mirrored(out.poses[mirrored_of]);
          s.grip = false;  // the mirrored wrists are kept as they are
        } else {
          return fail("pose NAME : PARENT or pose NAME = mirror OTHER");
        }
      }
      sources[name] = s;
      current = name;
      continue;
    }
    if (current.empty()) return fail("a value before the first pose");
    PoseParams& p = sources[current].params;
    bool good = true;
    // A repeated key overwrites the earlier values. "grip" and "nogrip" only set the flag, so they
    // may stand before or after the "stick" line; the last of them counts.
    if (word == "pelvis") good = readvec(words, p.pelvis);
    else if (word == "lean") good = static_cast<bool>(words >> p.lean);
    else if (word == "side") good = static_cast<bool>(words >> p.side);
    else if (word == "twist") good = static_cast<bool>(words >> p.twist);
    else if (word == "head") good = static_cast<bool>(words >> p.headyaw >> p.headpitch);
    else if (word == "lwrist") good = readvec(words, p.lwrist);
    else if (word == "rwrist") good = readvec(words, p.rwrist);
    else if (word == "lfoot") good = readvec(words, p.lfoot);
    else if (word == "rfoot") good = readvec(words, p.rfoot);
    else if (word == "feetyaw") good = static_cast<bool>(words >> p.lfootyaw >> p.rfootyaw);
    else if (word == "stick") good = readvec(words, p.butt) && readvec(words, p.heel);
    else if (word == "grip") sources[current].grip = true;
    else if (word == "nogrip") sources[current].grip = false;
    else return fail("unknown pose value '" + word + "'");
    if (!good) return fail("bad numbers for " + word);
    // Leftover words are an error, so "lean 1 2" fails instead of silently losing the 2.
    std::string extra;
    if (words >> extra) return fail("unexpected '" + extra + "'");
  }
  finish();
  // Supplied only after parsing, so a script can name "rest" as a parent only if it defines that
  // pose itself.
  if (!out.poses.count("rest")) out.poses["rest"] = rig.rest();
  return true;
}

// ---- bank scripts ------------------------------------------------------------------

namespace {

// Reads three forms into frame and value pairs: "2..5" gives (0, 2) and (-1, 5), "3" gives (0, 3),
// and "0:1,end:4" gives (0, 1) and (-1, 4). The pairs keep the order written; -1 is replaced later
// by resolveends.
bool parsecurve(const std::string& v, std::vector<std::pair<int32_t, double>>& out) {
  out.clear();
  if (const size_t dots = v.find(".."); dots != std::string::npos) {
    double a, b;
    if (!tonumber(v.substr(0, dots), a) || !tonumber(v.substr(dots + 2), b)) return false;
    out = {{0, a}, {-1, b}};
    return true;
  }
  if (v.find(':') == std::string::npos) {
    double s;
    if (!tonumber(v, s)) return false;
    out = {{0, s}};
    return true;
  }
  for (const std::string& part : split(v, ',')) {
    const size_t colon = part.find(':');
    int32_t f;
    double s;
    if (colon == std::string::npos || !toframe(part.substr(0, colon), f) || !tonumber(part.substr(colon + 1), s)) {
      return false;
    }
    out.push_back({f, s});
  }
  return true;
}

// Applies one token to an entry; an empty result means good.
std::string applytoken(const std::string& token, EntrySpec& e, const std::map<int32_t, EntrySpec>& defined,
                       bool& alt) {
  const size_t eq = token.find('=');
  // Without '=' the key is the whole token and the value is empty, as for "loop" or "mirror".
  const std::string key = token.substr(0, eq);
  const std::string value = eq == std::string::npos ? "" : token.substr(eq + 1);
  int64_t n = 0;
  if (key == "frames") {
    if (!toint(value, n) || n < 1 || n > 255) return "frames must be 1 to 255";
    e.frames = static_cast<int32_t>(n);
  } else if (key == "period") {
    if (!toint(value, n) || n < 1 || n > 32767) return "period must be 1 to 32767";
    e.period = static_cast<int32_t>(n);
  } else if (key == "loop") {
    e.loop = true;
  } else if (key == "pose") {
    e.keys = {{0, value}};
  } else if (key == "keys") {
    // Replaces keys copied by an earlier like=. An empty list passes here and is caught by the
    // caller's check for an entry with no pose.
    e.keys.clear();
    for (const std::string& part : split(value, ',')) {
      const size_t colon = part.find(':');
      int32_t f;
      if (colon == std::string::npos || !toframe(part.substr(0, colon), f)) return "keys=F:POSE,...";
      e.keys.push_back({f, part.substr(colon + 1)});
    }
  } else if (key == "speed") {
    if (!parsecurve(value, e.speed)) return "speed=S, A..B or F:S,...";
  } else if (key == "dir") {
    if (!parsecurve(value, e.dir)) return "dir=D or F:D,...";
  } else if (key == "turn") {
    const size_t at = value.find('@');
    if (!tonumber(value.substr(0, at), e.turn)) return "turn=DEG[@F1-F2]";
    // Without a range the turn spans the whole entry. "turn=90@10-end" gives 90 from frame 10 to
    // -1, resolved later.
    e.turnfrom = 0;
    e.turnto = -1;
    if (at != std::string::npos) {
      const std::vector<std::string> range = split(value.substr(at + 1), '-');
      if (range.size() != 2 || !toframe(range[0], e.turnfrom) || !toframe(range[1], e.turnto)) {
        return "turn=DEG@F1-F2";
      }
    }
  } else if (key == "ev") {
    e.events.clear();
    for (const std::string& part : split(value, ',')) {
      const size_t colon = part.find(':');
      int32_t f;
      if (colon == std::string::npos || !toframe(part.substr(0, colon), f) || !toint(part.substr(colon + 1), n) ||
          n < 0 || n > 0xFFFF) {
        return "ev=F:BITS,...";
      }
      // Bits for the same frame add up: "ev=10:1,10:4" leaves 5 at frame 10.
      e.events[f] = static_cast<uint16_t>(e.events[f] | n);
    }
  } else if (key == "stride") {
    e.cycle = Cycle::stride;
  } else if (key == "crossover") {
    e.cycle = Cycle::crossover;
  } else if (key == "backstride") {
    e.cycle = Cycle::backstride;
  } else if (key == "breathe") {
    if (!tonumber(value, e.breathe)) return "breathe=AMPLITUDE";
  } else if (key == "layer") {
    if (value.empty()) return "layer=BASEPOSE";
    e.layer = value;
  } else if (key == "reach") {
    ReachSpec r;
    const size_t at = value.find('@');
    if (at == std::string::npos || !toframe(value.substr(at + 1), r.frame)) return "reach=JOINT:X:Y:Z@F";
    const std::vector<std::string> parts = split(value.substr(0, at), ':');
    if (parts.size() == 2 && parts[1] == "opponent") {
      r.opponent = true;
    } else if (parts.size() != 4 || !tonumber(parts[1], r.point.x) || !tonumber(parts[2], r.point.y) ||
               !tonumber(parts[3], r.point.z)) {
      return "reach=JOINT:X:Y:Z@F";
    }
    r.joint = parts[0];
    // Reaches are appended, as are sets below, so repeated tokens add up and also extend those
    // copied by like=.
    e.reaches.push_back(r);
  } else if (key == "set") {
    const std::vector<std::string> parts = split(value, ':');
    Vec3 v;
    if (parts.size() != 4 || (parts[0] != "lwrist" && parts[0] != "rwrist") || !tonumber(parts[1], v.x) ||
        !tonumber(parts[2], v.y) || !tonumber(parts[3], v.z)) {
      return "set=lwrist:X:Y:Z or set=rwrist:X:Y:Z";
    }
    e.sets.push_back({parts[0], v});
  } else if (key == "like") {
    if (!toint(value, n) || !defined.count(static_cast<int32_t>(n))) return "like= names an entry not defined above";
    const int32_t index = e.index;
    const std::string name = e.name;
    // Copies the whole entry, so tokens written before like= lose their effect, except alt, which
    // is held outside the entry. Put like= first and the changes after it.
    e = defined.at(static_cast<int32_t>(n));
    e.index = index;
    e.name = name;
  } else if (key == "mirror") {
    // Toggles rather than sets, so mirror after like= of a mirrored entry turns the mirroring off.
    e.mirror = !e.mirror;
  } else if (key == "alt") {
    // Only noted here, because the effect depends on the entry's place in its range, which the
    // caller knows.
    alt = true;
  } else {
    return "unknown token '" + token + "'";
  }
  return {};
}

// Frame numbers given as "end" become the last frame.
void resolveends(EntrySpec& e) {
  // Frames count from 0, so an entry of 30 frames ends at 29. This must run after all tokens,
  // since a later frames= moves the end.
  const int32_t last = e.frames - 1;
  for (auto& k : e.keys) {
    if (k.first < 0) k.first = last;
  }
  for (auto& s : e.speed) {
    if (s.first < 0) s.first = last;
  }
  for (auto& d : e.dir) {
    if (d.first < 0) d.first = last;
  }
  if (e.turnfrom < 0) e.turnfrom = last;
  if (e.turnto < 0) e.turnto = last;
  std::map<int32_t, uint16_t> events;
  // Rebuilt in a new map because "end" may meet a frame also given by number; with 30 frames, the
  // bits of "end" and 29 are merged.
  for (const auto& [f, bits] : e.events) events[f < 0 ? last : f] |= bits;
  e.events = events;
  for (ReachSpec& r : e.reaches) {
    if (r.frame < 0) r.frame = last;
  }
}

}  // namespace

bool parse_bank_script(const std::string& text, std::vector<EntrySpec>& out, std::string& error) {
  // Entries as written ("end" not yet resolved, so that like= can change
  // the frame count) and as finished.
  std::map<int32_t, EntrySpec> written, defined;
  std::istringstream in(text);
  std::string line, logical;
  int number = 0, first = 0;
  auto fail = [&](const std::string& why) {
    error = "line " + std::to_string(first) + ": " + why;
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    // Errors in a continued line are reported at its first physical line.
    if (logical.empty()) first = number;
    const size_t end = line.find_last_not_of(" \t\r");
    // The backslash must be the last character that is not blank. Comments are cut first, so one
    // inside a comment does not continue the line. The added space keeps words on the two lines
    // apart.
    if (end != std::string::npos && line[end] == '\\') {
      logical += line.substr(0, end) + " ";
      continue;
    }
    logical += line;
    std::istringstream words(logical);
    logical.clear();
    std::string range, name;
    if (!(words >> range)) continue;
    if (!(words >> name)) return fail("ENTRY NAME tokens...");
    const std::vector<std::string> bounds = split(range, '-');
    int64_t lo = 0, hi = 0;
    // A single number such as "7" is both first and last part, giving a range of one; "3-6"
    // defines four entries from the same tokens.
    if (bounds.empty() || bounds.size() > 2 || !toint(bounds[0], lo) || !toint(bounds.back(), hi) || lo < 0 ||
        hi < lo || hi > 255) {
      return fail("bad entry number " + range);
    }
    std::vector<std::string> tokens;
    for (std::string t; words >> t;) tokens.push_back(t);
    for (int64_t i = lo; i <= hi; ++i) {
      EntrySpec e;
      e.index = static_cast<int32_t>(i);
      std::string n = name;
      if (hi > lo) {
        const std::string digits = std::to_string(i);
        // Ranged names end in the entry number and stay within 8 characters: "skatefast" for entry
        // 12 becomes "skatef12".
        n = name.substr(0, 8 - std::min<size_t>(8, digits.size())) + digits;
      }
      e.name = n.substr(0, 8);
      bool alt = false;
      for (const std::string& t : tokens) {
        std::string why = applytoken(t, e, written, alt);
        if (!why.empty()) return fail(why);
      }
      // Flips every second entry: in 10-13 these are 11 and 13. It acts on top of any mirror
      // token.
      if (alt && (i - lo) % 2 == 1) e.mirror = !e.mirror;
      if (defined.count(e.index)) return fail("entry " + std::to_string(i) + " defined twice");
      if (e.keys.empty()) return fail("entry " + std::to_string(i) + " has no pose");
      // Must be stored before resolveends changes e in place, or an entry using like= with another
      // frame count would inherit the old last frame.
      written[e.index] = e;
      resolveends(e);
      defined[e.index] = e;
    }
  }
  // out is touched only on success. The map hands the entries over in rising index, whatever their
  // order in the script.
  out.clear();
  for (auto& [index, e] : defined) out.push_back(e);
  return true;
}

}  // namespace mkdata
