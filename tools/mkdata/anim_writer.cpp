/*
 * Builds the animation archives from the text sources and writes them out. write_anims calls
 * make_anim_set, which loads the skeleton, the poses and one script per category, has EntryBuilder
 * turn the entries into root motion and point values, and packs each bank with encode_bank. An
 * entry's root motion is worked out before its key poses, because a reach walks that motion to
 * find where the body stands at its frame. BuiltEntry carries the result to the encoder, which
 * relies on the values lying frame by frame and, within a frame, channel by channel.
 */
#include "mkdata/anim_writer.h"
#include "mkdata/player_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "ai/animbank.h"
#include "ai/animtables.h"
#include "ai/bitstream.h"
#include "cmn/maths.h"
#include "mkdata/archive_writer.h"
#include "shell/resfile.h"

namespace mkdata {

namespace fs = std::filesystem;

namespace {

constexpr double kPi = 3.14159265358979323846;
// Quantisation tolerance of every channel, rink units.
constexpr float kTolerance = 0.5f;

bool readtext(const fs::path& path, std::string& out, std::string& error) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    error = "cannot read " + path.string();
    return false;
  }
  std::stringstream ss;
  ss << f.rdbuf();
  out = ss.str();
  return true;
}

int16_t toint16(double v) {
  // Halves round away from zero, and what does not fit is pinned: 40000 becomes 32767 instead of
  // wrapping to a negative number.
  const double r = std::round(v);
  return static_cast<int16_t>(std::clamp(r, -32768.0, 32767.0));
}

// Piecewise linear value at frame f; before the first point its value,
// after the last point the last value.
double curve(const std::vector<std::pair<int32_t, double>>& points, int32_t f) {
  // No points means 0, so an entry without a speed stays in place and one without a dir steps
  // straight along its heading.
  if (points.empty()) return 0.0;
  std::vector<std::pair<int32_t, double>> p = points;
  std::stable_sort(p.begin(), p.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  if (f <= p.front().first) return p.front().second;
  for (size_t i = 1; i < p.size(); ++i) {
    if (f <= p[i].first) {
      // f lies strictly past the previous point here, so the divisor is not 0 even with two points
      // on one frame. Between 0:10 and 10:30, frame 5 gives 10 + 20 * 0.5 = 20.
      const double t = static_cast<double>(f - p[i - 1].first) / static_cast<double>(p[i].first - p[i - 1].first);
      return p[i - 1].second + (p[i].second - p[i - 1].second) * t;
    }
  }
  return p.back().second;
}

// The root walk of the loader: the heading gains each frame's turn, the
// step runs along the heading plus the frame's direction, with the game's
// fixed-point sine and cosine.
struct Walk {
  uint16_t heading = 0;
  double x = 0, z = 0;
  void step(int16_t step, int16_t turn, int16_t dir) {
    // A circle is 1024 turn units but 65536 heading units, hence the factor 64: a quarter turn is
    // 256, or 16384 in the heading. The cast wraps a full circle to 0. The turn goes in first, so
    // a frame's own turn already bends its step.
    heading = static_cast<uint16_t>(heading + turn * 64);
    // dir bends the step but leaves the heading alone. Heading 0 steps along +z, a quarter turn
    // along +x.
    const int32_t d = static_cast<uint16_t>(heading + dir * 64);
    x += static_cast<float>(step) * (static_cast<float>(fixsin(d)) / 65536.0f);
    z += static_cast<float>(step) * (static_cast<float>(fixcos(d)) / 65536.0f);
  }
};

// Stride phase (0..1) of frame f of a cycle of n frames with key frames
// k0..k3 at phases 1/4, 1/2, 3/4 and 0.
double stridephase(const StrideKeys& keys, int32_t n, int32_t f) {
  // The key frames in phase order from phase 0 (k3), each unwrapped past the
  // one before, ending one cycle after k3.
  std::array<double, 5> at;
  // With n = 20 and keys 3, 8, 13, 18 the array becomes 18, 23, 28, 33, 38. Frame 0 is moved to
  // 20, which is 2/5 into the first segment, so its phase is 0.4 / 4 = 0.1; frame 3 becomes 23 and
  // gives 0.25. The keys must follow one another around the cycle for the array to rise within one
  // cycle.
  at[0] = keys.keys[3];
  for (size_t i = 0; i < 3; ++i) {
    double k = keys.keys[i];
    while (k <= at[i]) k += n;
    at[i + 1] = k;
  }
  at[4] = at[0] + n;
  double x = f;
  while (x < at[0]) x += n;
  while (x >= at[4]) x -= n;
  for (size_t i = 0; i < 4; ++i) {
    if (x <= at[i + 1]) return (static_cast<double>(i) + (x - at[i]) / (at[i + 1] - at[i])) / 4.0;
  }
  return 0.0;
}

void shiftpose(PoseParams& p, Vec3 d) {
  // Angles are left alone, since moving the body does not turn it. A position added to PoseParams
  // has to be shifted here too, or it would stay behind.
  p.pelvis = p.pelvis + d;
  p.lwrist = p.lwrist + d;
  p.rwrist = p.rwrist + d;
  p.lfoot = p.lfoot + d;
  p.rfoot = p.rfoot + d;
  p.butt = p.butt + d;
  p.heel = p.heel + d;
}

// The position of a reach joint in a posed body.
Vec3 jointat(const Rig& rig, const std::vector<Vec3>& pts, const std::string& joint) {
  // "shoulders" is not looked up as a point but taken as the midpoint of two. Other names must be
  // known to the rig, which build checks first, because an index of -1 would read outside pts.
  if (joint == "shoulders") {
    return (pts[static_cast<size_t>(rig.index("lshldr"))] + pts[static_cast<size_t>(rig.index("rshldr"))]) * 0.5;
  }
  return pts[static_cast<size_t>(rig.index(joint))];
}

// Turns one script entry at a time into frames. It holds references to the rig and the poses,
// which must outlive it, and keeps no state between entries, so they can be built in a different
// order.
class EntryBuilder {
 public:
  EntryBuilder(const Rig& rig, const PoseLibrary& poses) : rig_(rig), poses_(poses) {}

  bool build(const EntrySpec& spec, int32_t animid, BuiltEntry& out, std::string& error) {
    out = BuiltEntry{};
    out.spec = spec;
    out.animid = animid;
    out.channels = 3 * rig_.count();
    // n must be at least 1, because the clamps below use n - 1 as their upper bound.
    const int32_t n = spec.frames;
    const double sign = spec.mirror ? -1.0 : 1.0;

    // Root motion.
    const int32_t total = static_cast<int32_t>(std::lround(spec.turn / 360.0 * 1024.0 * sign));
    const int32_t from = std::clamp(spec.turnfrom, 0, n - 1);
    const int32_t to = std::clamp(spec.turnto, from, n - 1);
    const int32_t span = to - from + 1;
    for (int32_t f = 0; f < n; ++f) {
      out.step.push_back(toint16(curve(spec.speed, f)));
      int32_t t = 0;
      if (f >= from && f <= to) {
        const int32_t k = f - from;
        // The frame gets the difference of two rounded running totals, so the turns add up to
        // exactly total. A total of 10 over 4 frames gives 3, 2, 3, 2, where rounding 2.5 for each
        // frame would give 12.
        t = static_cast<int32_t>(std::lround(static_cast<double>(total) * (k + 1) / span) -
                                 std::lround(static_cast<double>(total) * k / span));
      }
      out.turn.push_back(static_cast<int16_t>(t));
      // Degrees become 1024ths of a circle: 45 gives 128, or -128 in a mirrored entry.
      out.dir.push_back(toint16(curve(spec.dir, f) / 360.0 * 1024.0 * sign));
      auto ev = spec.events.find(f);
      out.events.push_back(ev == spec.events.end() ? 0 : ev->second);
    }

    // Key poses, with the reaches worked in.
    std::vector<std::pair<int32_t, PoseParams>> keys;
    for (const auto& [frame, name] : spec.keys) {
      auto it = poses_.poses.find(name);
      if (it == poses_.poses.end()) {
        error = "unknown pose " + name;
        return false;
      }
      if (frame >= n) {
        error = "key frame " + std::to_string(frame) + " beyond the frames";
        return false;
      }
      // This is a copy, so sets and reaches change the entry's own key and not the library's pose,
      // which other entries share.
      PoseParams pose = spec.mirror ? mirrored(it->second) : it->second;
      for (const auto& [field, v] : spec.sets) (field == "lwrist" ? pose.lwrist : pose.rwrist) = v;
      keys.push_back({frame, pose});
    }
    // interpolate needs the keys in frame order.
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const ReachSpec& r : spec.reaches) {
      // A reach adjusts a key that is already there; the frames around it get their share through
      // interpolation.
      auto key = std::find_if(keys.begin(), keys.end(), [&](const auto& k) { return k.first == r.frame; });
      if (key == keys.end()) {
        error = "reach at frame " + std::to_string(r.frame) + " without a key there";
        return false;
      }
      if (r.joint != "shoulders" && rig_.index(r.joint) < 0) {
        error = "unknown reach joint " + r.joint;
        return false;
      }
      // Reaches run in script order. On a shared key, a later one that shifts the body also moves
      // the joint an earlier one placed.
      if (!reach(out, r, key->second, error)) return false;
    }

    // Frames.
    PoseParams layerbase;
    if (!spec.layer.empty()) {
      auto it = poses_.poses.find(spec.layer);
      if (it == poses_.poses.end()) {
        error = "unknown layer base pose " + spec.layer;
        return false;
      }
      layerbase = spec.mirror ? mirrored(it->second) : it->second;
    }
    // The base is posed once and subtracted point by point from each frame below. An empty list
    // means the frames hold plain positions.
    const std::vector<Vec3> basepoints = spec.layer.empty() ? std::vector<Vec3>{} : rig_.points(layerbase);
    const StrideKeys* stride = ANStrideKeys(animid);
    // A negative first key is treated like a missing row.
    if (spec.cycle != Cycle::none && (!stride || stride->keys[0] < 0)) {
      error = "a skating cycle needs stride keys for animation " + std::to_string(animid);
      return false;
    }
    // "rest" alone is the skeleton's rest points as they are (the rig's
    // arms would find their elbows a little elsewhere).
    const bool rest = spec.keys.size() == 1 && spec.keys[0].second == "rest" && spec.layer.empty() &&
                      spec.cycle == Cycle::none && spec.breathe == 0.0 && spec.reaches.empty() && spec.sets.empty();
    for (int32_t f = 0; f < n; ++f) {
      if (rest) {
        for (const Vec3& v : rig_.restpoints()) {
          out.values.push_back(static_cast<float>(spec.mirror ? -v.x : v.x));
          out.values.push_back(static_cast<float>(v.y));
          out.values.push_back(static_cast<float>(v.z));
        }
        continue;
      }
      PoseParams p = interpolate(keys, spec.loop, n, f);
      if (spec.breathe != 0.0 && n > 1) {
        // Dividing by n and not n - 1 makes frame n equal frame 0, so a loop closes without a held
        // frame. With breathe = 2 and n = 20, frame 5 lowers the pelvis by 1 and adds 0.8 degrees
        // of lean, and frame 10 lowers it by 2 with no extra lean.
        const double a = 2.0 * kPi * f / n;
        p.pelvis.y -= spec.breathe * (1.0 - std::cos(a)) * 0.5;
        p.lean += spec.breathe * 0.4 * std::sin(a);
      }
      // The cycle comes after the key pose because it replaces the pose's feet and adds to its
      // pelvis and side; the wrist targets stay as keyed.
      if (spec.cycle != Cycle::none) skate(p, spec, sign, stridephase(*stride, n, f));
      const std::vector<Vec3> pts = rig_.points(p);
      // Point i of frame f starts at f * channels + 3 * i in values.
      for (size_t i = 0; i < pts.size(); ++i) {
        Vec3 v = pts[i];
        if (!basepoints.empty()) v = v - basepoints[i];
        out.values.push_back(static_cast<float>(v.x));
        out.values.push_back(static_cast<float>(v.y));
        out.values.push_back(static_cast<float>(v.z));
      }
    }
    return true;
  }

 private:
  // Smooth steps between key poses; a loop runs from the last key back to
  // the first one.
  static PoseParams interpolate(const std::vector<std::pair<int32_t, PoseParams>>& keys, bool loop, int32_t n,
                                int32_t f) {
    // keys must not be empty. A single key holds for the whole entry.
    if (keys.size() == 1) return keys.front().second;
    // The blend starts and ends with zero slope, so motion eases in and out of the keys: 0.25
    // becomes 0.15625, 0.5 stays 0.5.
    auto smooth = [](double t) { return t * t * (3.0 - 2.0 * t); };
    for (size_t i = 0; i + 1 < keys.size(); ++i) {
      if (f >= keys[i].first && f <= keys[i + 1].first) {
        const double t = static_cast<double>(f - keys[i].first) / (keys[i + 1].first - keys[i].first);
        return lerp(keys[i].second, keys[i + 1].second, smooth(t));
      }
    }
    if (f < keys.front().first) return keys.front().second;
    if (!loop) return keys.back().second;
    const int32_t a = keys.back().first;
    // The first key is taken one cycle later. With keys at 0 and 10 and n = 16 the way back runs
    // from 10 to 16, so frame 13 is halfway. Frame 16 is not stored, being frame 0 of the next
    // round.
    const int32_t b = keys.front().first + n;
    const double t = static_cast<double>(f - a) / (b - a);
    return lerp(keys.back().second, keys.front().second, smooth(t));
  }

  // The feet of a skating cycle. u is each foot's own phase: planted at 0,
  // pushing out and back until 1/2, lifted and brought back in after.
  void skate(PoseParams& p, const EntrySpec& spec, double sign, double phase) const {
    const PoseParams rest = rig_.rest();
    const double turn = spec.turn * sign;
    for (int side = 0; side < 2; ++side) {
      const double out = side == 0 ? -1.0 : 1.0;  // left foot out along -x
      // The right foot is half a cycle away from the left, so one pushes while the other is
      // lifted.
      const double u = std::fmod(phase + (side == 0 ? 0.0 : 0.5), 1.0);
      // push is 0.5 at both u = 0.25 and u = 0.75; lift tells them apart, being 0 on the way out
      // and 1 on the way back.
      const double push = u < 0.5 ? u / 0.5 : 1.0 - (u - 0.5) / 0.5;  // 0 planted .. 1 pushed out
      const double lift = u < 0.5 ? 0.0 : std::sin((u - 0.5) / 0.5 * kPi);
      Vec3 foot = side == 0 ? rest.lfoot : rest.rfoot;
      switch (spec.cycle) {
        case Cycle::stride:
          // The foot is planted 24 ahead of its rest place and pushed to 36 behind it and 26
          // outward.
          foot = foot + Vec3{out * 26.0 * push, 0.0, 24.0 - 60.0 * push};
          break;
        case Cycle::backstride:
          // Reversed for going backward: planted 16 behind the rest place, pushed to 34 ahead of
          // it.
          foot = foot + Vec3{out * 24.0 * push, 0.0, -16.0 + 50.0 * push};
          break;
        case Cycle::crossover: {
          // The outside foot crosses over the inside one while lifted.
          const bool outside = (turn > 0) == (side == 0);
          // In a turn toward +x the left foot is the outside one. At u = 0.75 it is 10 outward
          // from the push and 44 inward from the crossing, so 34 inward of its rest place.
          const double cross = outside ? -out * 44.0 * lift : 0.0;
          foot = foot + Vec3{out * 20.0 * push + cross, 0.0, 16.0 - 40.0 * push};
          break;
        }
        case Cycle::none:
          break;
      }
      // Both feet use the left ankle's rest height. They follow the pelvis in x and z but not in
      // height, so the dip below is taken up by the knees and does not sink the feet.
      foot.y = rest.lfoot.y + 22.0 * lift;
      (side == 0 ? p.lfoot : p.rfoot) = foot + Vec3{p.pelvis.x - rest.pelvis.x, 0.0, p.pelvis.z - rest.pelvis.z};
    }
    // The body rides over the pushing foot and dips as it pushes.
    p.side += -6.0 * std::cos(2.0 * kPi * phase);
    // Two dips a cycle, one for each foot's push: 5 units at phases 0.25 and 0.75, none at 0 and
    // 0.5.
    p.pelvis.y -= 5.0 * std::fabs(std::sin(2.0 * kPi * phase));
  }

  // Moves the key pose so that the joint meets the reach point at the key's
  // frame, the root motion up to that frame included.
  bool reach(const BuiltEntry& out, const ReachSpec& r, PoseParams& pose, std::string& error) const {
    Vec3 world = r.point;
    if (r.opponent) {
      auto stance = poses_.poses.find("fightstance");
      if (stance == poses_.poses.end()) {
        error = "reach=...:opponent needs the pose fightstance";
        return false;
      }
      const Vec3 neck = rig_.points(stance->second)[static_cast<size_t>(rig_.index("neck"))];
      // The opponent faces back from 160 ahead, so his x and z are both reversed: a neck at (2,
      // 70, 10) in his own coordinates is at (-2, 70, 150) in ours.
      world = Vec3{-neck.x, neck.y, 160.0 - neck.z};
    } else if (out.spec.mirror) {
      world.x = -world.x;
    }
    Walk walk;
    // The reach frame's own motion is included. Its number is within the arrays because build has
    // matched it to a key.
    for (int32_t f = 0; f <= r.frame; ++f) {
      walk.step(out.step[static_cast<size_t>(f)], out.turn[static_cast<size_t>(f)], out.dir[static_cast<size_t>(f)]);
    }
    const double c = static_cast<float>(fixcos(walk.heading)) / 65536.0f;
    const double s = static_cast<float>(fixsin(walk.heading)) / 65536.0f;
    // Undoes the walk: subtract the root's position, then turn back by its heading. After a
    // quarter turn, a point 50 along +x from the root comes out at local z = 50, straight ahead.
    const double dx = world.x - walk.x, dz = world.z - walk.z;
    const Vec3 local{dx * c - dz * s, world.y, dx * s + dz * c};
    // Wrists and ankles have targets of their own; another joint, such as the neck, gets there by
    // the shift below alone.
    if (r.joint == "lwrist") pose.lwrist = local;
    if (r.joint == "rwrist") pose.rwrist = local;
    if (r.joint == "lankle") pose.lfoot = local;
    if (r.joint == "rankle") pose.rfoot = local;
    // Whatever the limb could not reach, the whole body makes up.
    const Vec3 miss = local - jointat(rig_, rig_.points(pose), r.joint);
    // Limb roots and targets move by the same amount, so the limbs keep their shape and the shift
    // closes the gap.
    shiftpose(pose, miss);
    return true;
  }

  const Rig& rig_;
  const PoseLibrary& poses_;
};

void putle16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}
void putle32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

std::vector<uint8_t> encode_bank(const std::vector<BuiltEntry>& entries) {
  // The bank is a 12-byte header, one 32-byte descriptor per entry, then for each entry its
  // channel widths, its bases and ranges, and its frame records. Descriptors are zeroed first and
  // patched as the data is appended.
  std::vector<uint8_t> out(12 + 32 * entries.size(), 0);
  putle32(out, 4, static_cast<uint32_t>(entries.size()));
  putle32(out, 8, 12);
  for (size_t i = 0; i < entries.size(); ++i) {
    const BuiltEntry& e = entries[i];
    const size_t at = 12 + 32 * i;
    const int32_t frames = static_cast<int32_t>(e.step.size());
    const int32_t channels = e.channels;
    // Per channel: base, range, width.
    std::vector<int16_t> bases(static_cast<size_t>(channels)), ranges(static_cast<size_t>(channels));
    std::vector<uint8_t> widths(static_cast<size_t>(channels), 0);
    uint32_t bits = 0;
    for (int32_t c = 0; c < channels; ++c) {
      // A single frame needs no range: the rounded values become the bases, the widths stay 0 and
      // the record has no channel bits.
      if (frames == 1) {
        bases[static_cast<size_t>(c)] = toint16(e.values[static_cast<size_t>(c)]);
        continue;
      }
      // Values of one channel lie channels apart, so the channel count is passed along with the
      // address of the first one.
      const int32_t w = quantiserange(&e.values[static_cast<size_t>(c)], frames, channels, kTolerance,
                                      &bases[static_cast<size_t>(c)], &ranges[static_cast<size_t>(c)]);
      widths[static_cast<size_t>(c)] = static_cast<uint8_t>(std::min(w, kMaxChannelWidth));
      bits += widths[static_cast<size_t>(c)];
    }
    // 8 bytes of events, step, turn and dir, then the channel bits rounded up to whole bytes: 100
    // bits take 13 bytes and make a record of 21.
    const uint32_t stride = 8 + (bits + 7) / 8;

    std::memcpy(&out[at], e.spec.name.data(), std::min<size_t>(8, e.spec.name.size()));
    out[at + 12] = e.spec.loop ? kAnimDescLoops : 0;
    putle16(out, at + 14, static_cast<uint16_t>(e.spec.period));
    // Channel count, frame count and record size get one byte each, so none of them may exceed
    // 255.
    out[at + 16] = static_cast<uint8_t>(channels);
    out[at + 17] = static_cast<uint8_t>(frames);
    out[at + 18] = static_cast<uint8_t>(stride);
    out[at + 19] = 8;
    // An animation without a row keeps 0 in both bytes.
    if (const AnimPropRow* row = ANPropRow(e.animid)) {
      out[at + 24] = row->motion;
      out[at + 25] = row->callback;
    }

    // Offsets are taken from the size of out just before the block is appended. The descriptor is
    // addressed by index because growing out can move its storage.
    putle32(out, at + 20, static_cast<uint32_t>(out.size()));
    out.insert(out.end(), widths.begin(), widths.end());
    putle32(out, at + 28, static_cast<uint32_t>(out.size()));
    for (int32_t c = 0; c < channels; ++c) {
      const size_t k = out.size();
      out.resize(k + 2);
      putle16(out, k, static_cast<uint16_t>(bases[static_cast<size_t>(c)]));
      // A channel of width 0 stores its base alone, so this table has 2 or 4 bytes per channel and
      // can only be read along with the widths.
      if (frames > 1 && widths[static_cast<size_t>(c)] != 0) {
        out.resize(k + 4);
        putle16(out, k + 2, static_cast<uint16_t>(ranges[static_cast<size_t>(c)]));
      }
    }
    putle32(out, at + 8, static_cast<uint32_t>(out.size()));
    for (int32_t f = 0; f < frames; ++f) {
      const size_t rec = out.size();
      out.resize(rec + stride + 4, 0);  // room for the bit writer's last byte
      putle16(out, rec, e.events[static_cast<size_t>(f)]);
      putle16(out, rec + 2, static_cast<uint16_t>(e.step[static_cast<size_t>(f)]));
      putle16(out, rec + 4, static_cast<uint16_t>(e.turn[static_cast<size_t>(f)]));
      putle16(out, rec + 6, static_cast<uint16_t>(e.dir[static_cast<size_t>(f)]));
      if (frames > 1) {
        // The bit writer gets a raw pointer into out, so out must not grow until the channels of
        // this frame are written.
        setbitbuf(static_cast<void*>(&out[rec + 8]));
        for (int32_t c = 0; c < channels; ++c) {
          const int32_t w = widths[static_cast<size_t>(c)];
          // A constant channel is fully given by its base; skipping it also avoids dividing by a
          // range that was not stored.
          if (w == 0) continue;
          const double v = e.values[static_cast<size_t>(f) * static_cast<size_t>(channels) + static_cast<size_t>(c)];
          // Maps base..base + range onto the whole numbers w bits can hold. With base 10, range 30
          // and w = 4, the value 20 gives 10 / 30 * 15 = 5.
          const double scaled = (v - bases[static_cast<size_t>(c)]) / ranges[static_cast<size_t>(c)] * ((1 << w) - 1);
          putbits(static_cast<int32_t>(std::lround(scaled)), w);
        }
      }
      // Cuts the spare bytes off again, so that records follow one another exactly stride bytes
      // apart.
      out.resize(rec + stride);
    }
  }
  // A 32-bit read of the last frame's last field stays inside the file.
  out.resize(out.size() + kAnimFramePadding, 0);
  return out;
}

bool make_anim_set(const fs::path& content, AnimSet& out, std::string& error) {
  out = AnimSet{};
  const fs::path dir = content / "anims";
  std::string text;
  SkeletonDef skeleton;
  if (!readtext(dir / "skeleton.txt", text, error)) return false;
  if (!parse_skeleton(text, skeleton, error)) {
    error = "skeleton.txt: " + error;
    return false;
  }
  Rig rig;
  if (!rig.init(skeleton, error)) return false;
  PoseLibrary poses;
  if (!readtext(dir / "poses.txt", text, error)) return false;
  if (!parse_poses(text, rig, poses, error)) {
    error = "poses.txt: " + error;
    return false;
  }
  out.skeleton = skeleton_image(skeleton);
  // Uniform colours come from the league's teams; a content tree without
  // a league (animation-only test trees) gives every uniform grey and white.
  LeagueSources league;
  if (fs::exists(content / "league" / "teams.txt") && !readLeagueSources(content, &league, &error)) return false;
  if (!player_archive_entries(skeleton, league.teams, &out.bodies, &error)) return false;
  out.teams = league.teams;

  EntryBuilder builder(rig, poses);
  for (int32_t category = 0; category < kAnimCategories; ++category) {
    const AnimCategory& c = kAnimCategoryInfo[static_cast<size_t>(category)];
    const std::string bank(c.bank);
    if (!readtext(dir / (bank + ".txt"), text, error)) return false;
    std::vector<EntrySpec> specs;
    if (!parse_bank_script(text, specs, error)) {
      error = bank + ".txt: " + error;
      return false;
    }
    // The count and the index check below together require entries 0 to count - 1 without a gap:
    // indices 0, 2, 3 pass a count of 3 but fail at 1.
    if (static_cast<int32_t>(specs.size()) != c.entries) {
      error = bank + ".txt: " + std::to_string(specs.size()) + " entries, the category has " +
              std::to_string(c.entries);
      return false;
    }
    std::vector<BuiltEntry> built(specs.size());
    for (size_t i = 0; i < specs.size(); ++i) {
      if (specs[i].index != static_cast<int32_t>(i)) {
        error = bank + ".txt: entry " + std::to_string(i) + " missing";
        return false;
      }
      // The id is made from category and position, and it selects the stride keys and the property
      // row, so moving an entry within a script changes both.
      if (!builder.build(specs[i], ANMakeId(category, static_cast<int32_t>(i)), built[i], error)) {
        error = bank + ".txt: entry " + std::to_string(i) + ": " + error;
        return false;
      }
    }
    out.banks.push_back({bank + ".4da", encode_bank(built)});
  }
  return true;
}

bool write_anims(const MkContext& ctx) {
  AnimSet set;
  std::string error;
  // Everything is built in memory before the first archive is written, so an error in the sources
  // leaves the existing archives untouched.
  if (!make_anim_set(mk_content_dir(), set, error)) {
    std::fprintf(stderr, "zebor-mkdata: animations: %s\n", error.c_str());
    return false;
  }
  std::vector<ArchiveEntry> banks;
  // The bytes are moved out, so set.banks is of no further use after this loop.
  for (auto& [name, bytes] : set.banks) banks.push_back({name, std::move(bytes)});
  const fs::path gamedata = mk_dir_path(ctx, RFDIR_GAMEDATA);
  std::string why;
  std::vector<ArchiveEntry> common{ArchiveEntry{"player.4db", set.skeleton}};
  for (auto& body : set.bodies) common.push_back(std::move(body));
  // The calls run in order and stop at the first failure; archives written before it stay on disk.
  if (!write_archive((gamedata / "ANIMS.VIV").string(), ArchiveForm::form2, banks, &why) ||
      !write_archive((gamedata / "PLYRCOMN.VIV").string(), ArchiveForm::form2, common, &why) ||
      !write_uniform_archives(gamedata, set.teams, &why)) {
    std::fprintf(stderr, "zebor-mkdata: animations: %s\n", why.c_str());
    return false;
  }
  return true;
}

}  // namespace mkdata
