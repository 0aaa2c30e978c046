// Sound bank builders (see bank_writer.h).
#include "mkdata/bank_writer.h"

#include <cstring>

namespace mkdata {

namespace {

// Builds sound patches as flat byte images and packs them into one bank. mk_patl and mk_pt append
// sample data to a data block the caller shares between patches, and note in fixups where a patch
// holds an offset into that block. mk_bank lays the patches out, copies the block in behind them
// if asked, and then moves the noted offsets by the block's position. Build the patches before
// calling mk_bank, since it copies the block as it stands. Table offsets inside a patch count from
// the field that holds them, so a patch can be placed without rewriting them.
void align4(std::vector<uint8_t>& v) {
  while (v.size() % 4 != 0) v.push_back(0);
}

void putle(std::vector<uint8_t>& v, size_t at, uint32_t value, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) v[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

void putbe32(std::vector<uint8_t>& v, size_t at, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

uint32_t getle32(const std::vector<uint8_t>& v, size_t at) {
  uint32_t x;
  std::memcpy(&x, v.data() + at, 4);
  return x;
}

uint32_t getbe32(const std::vector<uint8_t>& v, size_t at) {
  return (uint32_t{v[at]} << 24) | (uint32_t{v[at + 1]} << 16) | (uint32_t{v[at + 2]} << 8) | v[at + 3];
}

// Appends bytes to the data block (4-byte aligned): their offset there.
uint32_t appenddata(std::vector<uint8_t>& block, const std::vector<uint8_t>& bytes) {
  align4(block);
  const auto at = static_cast<uint32_t>(block.size());
  block.insert(block.end(), bytes.begin(), bytes.end());
  return at;
}

// Appends a table (4-byte aligned): its position.
size_t appendtable(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) {
  align4(out);
  const size_t at = out.size();
  out.insert(out.end(), bytes.begin(), bytes.end());
  return at;
}

std::vector<uint8_t> curvebytes(const std::vector<int8_t>& curve) {
  std::vector<uint8_t> out(curve.size());
  std::memcpy(out.data(), curve.data(), curve.size());
  return out;
}

// Eight bytes a segment, both numbers little-endian, also in a PT patch whose items are
// big-endian. A negative duration keeps its two's complement bits.
std::vector<uint8_t> envelopebytes(const std::vector<Segment>& segments) {
  std::vector<uint8_t> out(segments.size() * 8);
  for (size_t i = 0; i < segments.size(); ++i) {
    putle(out, 8 * i, static_cast<uint32_t>(segments[i].duration), 4);
    putle(out, 8 * i + 4, static_cast<uint32_t>(segments[i].level), 4);
  }
  return out;
}

// A 4-byte big-endian item whose value is filled in later: its value's position.
size_t placeholder(std::vector<uint8_t>& out, int32_t tag) {
  out.push_back(static_cast<uint8_t>(tag));
  // The length is fixed at 4, not the fewest bytes, because the value is not known yet and the
  // bytes after it must not move when it is filled in.
  out.push_back(4);
  out.insert(out.end(), 4, 0);
  return out.size() - 4;
}

}  // namespace

BankSample mk_plain_sample(const std::vector<int16_t>& samples, int32_t channels, int32_t rate) {
  BankSample s;
  s.bits = 16;
  s.channels = channels;
  s.samplerate = rate;
  s.length = static_cast<int32_t>(samples.size()) / channels;
  s.data.resize(samples.size() * 2);
  std::memcpy(s.data.data(), samples.data(), s.data.size());
  return s;
}

void mk_pt_item(std::vector<uint8_t>& out, int32_t tag, int32_t value) {
  size_t n = 4;
  // The ranges are signed, so the top bit of the first byte is the sign: 200 misses the 1-byte
  // range and takes two bytes, 00 C8, while -1 is the single byte FF.
  if (value >= -128 && value <= 127) {
    n = 1;
  } else if (value >= -32768 && value <= 32767) {
    n = 2;
  } else if (value >= -8388608 && value <= 8388607) {
    n = 3;
  }
  out.push_back(static_cast<uint8_t>(tag));
  out.push_back(static_cast<uint8_t>(n));
  for (size_t i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * (n - 1 - i))));
}

BuiltPatch mk_patl(const PatlSpec& spec, std::vector<uint8_t>& datablock) {
  BuiltPatch p;
  std::vector<uint8_t>& out = p.bytes;
  const size_t zones = spec.zones.size();
  // Zone records are reserved before a table is appended, so their positions stay put as out
  // grows. The 68 bytes are 24 of scalars, 12 for three curve offsets, 4 for the envelope offset
  // and 28 of TMpl header.
  out.assign(16 + 68 * zones, 0);
  std::memcpy(out.data(), "PATl", 4);
  out[4] = spec.version;
  out[6] = spec.playkind;
  out[7] = static_cast<uint8_t>(zones);
  putle(out, 8, static_cast<uint16_t>(spec.pitch), 2);
  out[10] = spec.pan;
  out[11] = spec.volume;
  putle(out, 12, 4, 4);  // the zone table follows the header
  for (size_t z = 0; z < zones; ++z) {
    const PatlZoneSpec& s = spec.zones[z];
    const size_t b = 16 + 68 * z;
    out[b] = s.velocitylow;
    out[b + 1] = s.velocityhigh;
    out[b + 2] = s.keylow;
    out[b + 3] = s.keyhigh;
    putle(out, b + 4, static_cast<uint32_t>(s.voicemask), 4);
    out[b + 8] = s.priority;
    out[b + 9] = s.rootkey;
    out[b + 10] = static_cast<uint8_t>(s.envelope.size());
    out[b + 12] = s.bendposition;
    out[b + 13] = s.bendrange;
    out[b + 14] = s.reverb;
    out[b + 15] = s.voicecount;
    out[b + 16] = s.pan;
    out[b + 17] = static_cast<uint8_t>(s.panspread);
    out[b + 18] = s.volume;
    out[b + 19] = static_cast<uint8_t>(s.volumespread);
    putle(out, b + 20, static_cast<uint16_t>(s.finetune), 2);
    putle(out, b + 22, static_cast<uint16_t>(s.pitchspread), 2);
    const std::optional<std::vector<int8_t>>* curves[] = {&s.volumecurve, &s.pantable, &s.bendcurve};
    for (size_t c = 0; c < 3; ++c) {
      if (!curves[c]->has_value()) continue;
      const size_t at = appendtable(out, curvebytes(**curves[c]));
      // With one zone the fixed part ends at 84, so a volume curve whose field is at 40 lands at
      // 84 and stores 44. An absent curve leaves 0, which no present one can give, as tables lie
      // behind the fields.
      putle(out, b + 24 + 4 * c, static_cast<uint32_t>(at - (b + 24 + 4 * c)), 4);
    }
    const size_t envelope = appendtable(out, envelopebytes(s.envelope));
    putle(out, b + 36, static_cast<uint32_t>(envelope - (b + 36)), 4);
    const size_t t = b + 40;
    std::memcpy(&out[t], "TMpl", 4);
    out[t + 5] = static_cast<uint8_t>(s.sample.bits);
    out[t + 6] = static_cast<uint8_t>(s.sample.channels);
    out[t + 7] = static_cast<uint8_t>(s.sample.codec);
    putle(out, t + 10, static_cast<uint16_t>(s.sample.samplerate), 2);
    putle(out, t + 12, static_cast<uint32_t>(s.sample.length), 4);
    putle(out, t + 16, static_cast<uint32_t>(s.sample.loopstart), 4);
    putle(out, t + 20, static_cast<uint32_t>(s.sample.loopend), 4);
    putle(out, t + 24, appenddata(datablock, s.sample.data), 4);
    // This offset is into the data block, not the patch, so mk_bank must be told where it is and
    // that it is little-endian.
    p.fixups.push_back({t + 24, false});
  }
  return p;
}

BuiltPatch mk_pt(const PtSpec& spec, std::vector<uint8_t>& datablock) {
  BuiltPatch p;
  std::vector<uint8_t>& out = p.bytes;
  out = {'P', 'T', 0, 2, 0, 0, 0, 0};  // flags: the size follows
  struct Pending {
    size_t valueat;
    std::vector<uint8_t> table;
  };
  // Tables are kept out of the tag stream: they wait here until the last zone is closed. Positions
  // are held rather than pointers because out reallocates as it grows.
  std::vector<Pending> pending;
  for (size_t z = 0; z < spec.zones.size(); ++z) {
    const PtZoneSpec& s = spec.zones[z];
    for (const auto& [tag, value] : s.tags) mk_pt_item(out, tag, value);
    const std::pair<int32_t, const std::optional<std::vector<int8_t>>*> tables[] = {
        {18, &s.volumecurve}, {21, &s.pantable}, {23, &s.bendcurve}, {29, &s.tremolo}, {32, &s.vibrato}};
    for (const auto& [tag, table] : tables) {
      if (!table->has_value()) continue;
      if (tag == 29) mk_pt_item(out, 30, static_cast<int32_t>((*table)->size()));
      if (tag == 32) mk_pt_item(out, 33, static_cast<int32_t>((*table)->size()));
      pending.push_back({placeholder(out, tag), curvebytes(**table)});
    }
    if (s.envelope.has_value()) {
      mk_pt_item(out, 9, static_cast<int32_t>(s.envelope->size()));
      pending.push_back({placeholder(out, 25), envelopebytes(*s.envelope)});
    }
    out.push_back(253);
    const BankSample& m = s.sample;
    mk_pt_item(out, 0x81, m.bits);
    mk_pt_item(out, 0x82, m.channels);
    mk_pt_item(out, 0x83, m.codec);
    mk_pt_item(out, 0x84, m.samplerate);
    mk_pt_item(out, 0x85, m.length);
    mk_pt_item(out, 0x86, m.loopstart);
    mk_pt_item(out, 0x87, m.loopend);
    if (s.quality != 0) mk_pt_item(out, 0x91, s.quality);
    if (s.placement != 0) mk_pt_item(out, 0x92, s.placement);
    if (s.inlinedata) {
      // Length byte 255 announces a 4-byte length. Inline data moves with the patch and so needs
      // no fixup.
      out.push_back(0x8A);
      out.push_back(255);
      out.insert(out.end(), 4, 0);
      putbe32(out, out.size() - 4, static_cast<uint32_t>(m.data.size()));
      out.insert(out.end(), m.data.begin(), m.data.end());
    } else {
      const size_t at = placeholder(out, 0x88);
      putbe32(out, at, appenddata(datablock, m.data));
      p.fixups.push_back({at, true});
    }
    // 255 closes the last zone, and 254 one that another follows.
    out.push_back(z + 1 == spec.zones.size() ? 255 : 254);
  }
  // The loop wrote no closing 255 if there were no zones.
  if (spec.zones.empty()) out.push_back(255);
  for (const Pending& t : pending) {
    const size_t at = appendtable(out, t.table);
    putbe32(out, t.valueat, static_cast<uint32_t>(at - t.valueat));
  }
  align4(out);
  // Taken after the padding, so the size counts it.
  putbe32(out, 4, static_cast<uint32_t>(out.size()));
  return p;
}

std::vector<uint8_t> mk_bank(const std::vector<BuiltPatch>& patches, const std::vector<uint8_t>& datablock, bool self) {
  std::vector<uint8_t> out(12 + 4 * patches.size(), 0);
  std::memcpy(out.data(), "BNKl", 4);
  out[4] = 2;
  putle(out, 6, static_cast<uint16_t>(patches.size()), 2);
  std::vector<size_t> places(patches.size(), 0);
  for (size_t i = 0; i < patches.size(); ++i) {
    if (patches[i].bytes.empty()) continue;
    places[i] = appendtable(out, patches[i].bytes);
    // Counted from the entry itself: with one patch the table ends at 16, the patch starts there
    // and the entry at 12 holds 4.
    putle(out, 12 + 4 * i, static_cast<uint32_t>(places[i] - (12 + 4 * i)), 4);
  }
  // Stays 0 for a separate block, so the fixups below then change nothing. With the block at 400,
  // a stored offset of 24 becomes 424.
  size_t base = 0;
  if (self) base = appendtable(out, datablock);
  for (size_t i = 0; i < patches.size(); ++i) {
    for (const BuiltPatch::Fixup& f : patches[i].fixups) {
      const size_t at = places[i] + f.at;
      if (f.bigendian) {
        putbe32(out, at, getbe32(out, at) + static_cast<uint32_t>(base));
      } else {
        putle(out, at, getle32(out, at) + static_cast<uint32_t>(base), 4);
      }
    }
  }
  align4(out);
  putle(out, 8, static_cast<uint32_t>(out.size()), 4);
  return out;
}

}  // namespace mkdata
