// Patches: preparation, the "PT" tag stream, and starting both forms on
// voices (see patches.h).
#include "sound/patches.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "cmn/random.h"
#include "sound/driver.h"
#include "sound/mixer.h"

namespace {

// The group id handed out last, 0 before the first one. nextgroup advances it with the audio lock
// held.
uint8_t lastgroup = 0;

// The built-in "PT" envelope: one segment that holds at full level.
const EnvelopeSegment kBuiltinEnvelope = {0x7FFFFFFF, 127};

// The length is compared with the space left after pos rather than by adding the two, so no sum
// can wrap. With size 100 and pos 90, a length of 20 fails against the 10 bytes left; an empty
// range at the very end fits.
bool fits(size_t size, int64_t pos, int64_t length) {
  return pos >= 0 && length >= 0 && static_cast<uint64_t>(pos) <= size &&
         static_cast<uint64_t>(length) <= size - static_cast<uint64_t>(pos);
}

// Copies the value out, so pos need not be aligned. There is no bounds check here; callers run
// fits first.
template <typename T>
T load(const uint8_t* bytes, size_t pos) {
  T v;
  std::memcpy(&v, bytes + pos, sizeof v);
  return v;
}

// Numbers in the "PT" form are big-endian, whereas load takes the "PATl" structures in the
// machine's own byte order.
uint32_t be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Bytes of sample data a header describes; -1 for a layout or codec that
// cannot play.
int64_t samplebytes(int32_t bits, int32_t channels, int32_t codec, int64_t length) {
  if ((bits != 8 && bits != 16) || (channels != 1 && channels != 2) || length < 0) return -1;
  switch (codec) {
    case kCodecPlain: return length * channels * (bits / 8);
    // Four bits per sample: a mono length of 5 needs 3 bytes, and in stereo each frame fills one
    // byte.
    case kCodecIma: return bits == 16 ? (channels == 1 ? (length + 1) / 2 : length) : -1;
    // Each channel stores 28 samples in 15 bytes and a partial group takes a whole one: a stereo
    // length of 29 needs 2 x 15 x 2 = 60 bytes.
    case kCodecXa: return bits == 16 ? (length + 27) / 28 * 15 * channels : -1;
    // The speech codec's size does not follow from its length: its data
    // runs to the end of what holds it, and its decoder reads
    // nothing past that.
    case kCodecSpeech:
    // The 0 stands for an unknown size, so the later range checks only prove that the data's start
    // lies within its block.
    case kCodecSpeechAlt: return bits == 16 && channels == 1 ? 0 : -1;
    default: return -1;
  }
}

// Bytes from a sample's data to the end of the block that holds it, at most
// what a chain sound can say.
int32_t databytesof(int64_t bytes) { return static_cast<int32_t>(std::clamp<int64_t>(bytes, 0, 0x7FFFFFFF)); }

// The sample data of a sample header: the image position of its data
// field's own offset (from the field) or an offset into the data block.
// Null when it does not lie wholly within its block.
const uint8_t* sampledata(const PatchSpan& span, int64_t fieldpos, int64_t offset, int64_t bytes) {
  // When a separate data block is given, the offset counts from its start and fieldpos plays no
  // part.
  if (span.data != nullptr) {
    return fits(span.datasize, offset, bytes) ? span.data + offset : nullptr;
  }
  const int64_t pos = fieldpos + offset;
  return fits(span.size, pos, bytes) ? span.image + pos : nullptr;
}

// Envelopes are read in place through an EnvelopeSegment pointer instead of being copied, so their
// address must suit 32-bit fields.
bool aligned4(const uint8_t* p) { return reinterpret_cast<uintptr_t>(p) % 4 == 0; }

// ---------------------------------------------------------------- "PATl"

bool ispatl(const PatchSpan& s) { return fits(s.size, static_cast<int64_t>(s.at), 4) && std::memcmp(s.image + s.at, "PATl", 4) == 0; }
bool ispt(const PatchSpan& s) { return fits(s.size, static_cast<int64_t>(s.at), 2) && std::memcmp(s.image + s.at, "PT", 2) == 0; }

// An optional table of length bytes at an offset measured from its field.
bool tablefits(const PatchSpan& s, int64_t fieldpos, int32_t offset, int64_t length) {
  // Offset 0 means that the zone has no such table, which is valid.
  return offset == 0 || fits(s.size, fieldpos + offset, length);
}

// Checks one sample header and, for samples held in memory, that its data can be reached. The
// caller must already have checked that the zone around pos lies in the image.
int32_t checktmpl(const PatchSpan& s, int64_t pos, int32_t playkind) {
  const TmplHeader t = load<TmplHeader>(s.image, static_cast<size_t>(pos));
  if (std::memcmp(t.magic, "TMpl", 4) != 0) return -7;
  const int64_t bytes = samplebytes(t.bits, t.channels, t.codec, t.length);
  if (bytes < 0 || t.samplerate == 0) return -7;
  // A streamed sample takes no data from the patch, so only its layout, codec and rate are
  // checked.
  if (playkind == kPlayStreamed) return 0;
  // The data offset counts from its own field, 24 bytes into the header.
  return sampledata(s, pos + 24, t.dataoffset, bytes) != nullptr ? 0 : -7;
}

int32_t preparepatl(const PatchSpan& s) {
  if (!fits(s.size, static_cast<int64_t>(s.at), sizeof(PatlHeader))) return -7;
  const PatlHeader h = load<PatlHeader>(s.image, s.at);
  // A second preparation is refused before anything is checked or written.
  if (h.prepared != 0) return -1;
  // The zone offset counts from 12 bytes after the start of the patch; zones follow one another at
  // 68 bytes each.
  const int64_t zones = static_cast<int64_t>(s.at) + 12 + h.zoneoffset;
  if (!fits(s.size, zones, int64_t{h.zonecount} * 68)) return -7;
  for (int64_t z = 0; z < h.zonecount; ++z) {
    const int64_t base = zones + 68 * z;
    const PatlZone zone = load<PatlZone>(s.image, static_cast<size_t>(base));
    if (!tablefits(s, base + 24, zone.volumecurve, 128) || !tablefits(s, base + 28, zone.pantable, 128) ||
        !tablefits(s, base + 32, zone.bendcurve, 128)) {
      return -7;
    }
    // Like the three table offsets, this one counts from its own field, here at byte 36 of the
    // zone.
    const int64_t envelope = base + 36 + zone.envelope;
    // Each segment takes 8 bytes, and at least one is required because startvoice reads the first
    // without a test.
    if (zone.segmentcount == 0 || !fits(s.size, envelope, int64_t{zone.segmentcount} * 8) ||
        !aligned4(s.image + envelope)) {
      return -7;
    }
    const int32_t rc = checktmpl(s, base + 40, h.playkind);
    if (rc < 0) return rc;
  }
  // Written last, so a patch with a bad zone is left unmarked and unchanged.
  s.image[s.at + 5] = 1;
  return 8;
}

}  // namespace

// ---------------------------------------------------------------- the tag stream

void ptzonedefaults(PtZoneTags& zone) {
  // Values 0, 27 and 36 carry over from one zone to the next while the rest go back to their
  // defaults. They are read before being written, so the caller must set them before the first
  // call.
  const int32_t keep0 = zone.value[0], keep27 = zone.value[27], keep36 = zone.value[36];
  static constexpr std::array<int32_t, kPtZoneTags> kDefaults = {
      1, 0, 127, 0, 127, -1, 0, 60, -1, 1, 0, 1, 64, 0, 127, 0, 0, 0, -1, 0,
      0, -1, 0, -1, 0, -1, 0, 15, 127, -1, 0, 0, -1, 0, 0, 0, 0, 1};
  std::copy(kDefaults.begin(), kDefaults.end(), zone.value);
  zone.value[0] = keep0;
  zone.value[27] = keep27;
  zone.value[36] = keep36;
}

// Decodes one item without reading past size. Tags from 252 up are a single byte; any other tag is
// followed by a length byte and that many value bytes. False means that the item is cut short.
bool ptitem(const uint8_t* bytes, size_t size, size_t at, PtItem* item) {
  if (at >= size) return false;
  *item = PtItem{};
  item->tag = bytes[at];
  if (item->tag >= 252) {
    item->valueat = at + 1;
    item->next = at + 1;
    return true;
  }
  if (size - at < 2) return false;
  size_t length = bytes[at + 1];
  size_t pos = at + 2;
  // A length byte of 255 announces the real length as four big-endian bytes, which must themselves
  // be present.
  if (length == 255) {
    if (size - pos < 4) return false;
    length = be32(bytes + pos);
    pos += 4;
  }
  // Compared with the bytes left, so a huge stored length cannot wrap the position.
  if (length > size - pos) return false;
  item->valueat = pos;
  item->length = length;
  item->next = pos + length;
  // Only values of one to four bytes are decoded as numbers; longer items, such as inline sample
  // data, are reached through valueat and length.
  if (length >= 1 && length <= 4) {
    uint32_t v = 0;
    for (size_t i = 0; i < length; ++i) v = (v << 8) | bytes[pos + i];
    // Extends the sign of short values: the single byte 0xFF becomes -1, and the bytes FE 0C
    // become -500. The test for less than four bytes also avoids a shift by 32, which is
    // undefined.
    if (length < 4 && (v & (1u << (8 * length - 1))) != 0) v |= ~0u << (8 * length);
    item->value = static_cast<int32_t>(v);
  }
  return true;
}

namespace {

// The bounds of a "PT" patch: where its stream starts and ends.
struct PtBounds {
  // Both positions count from the start of the image, not of the patch.
  size_t stream = 0;
  size_t end = 0;
};
bool ptbounds(const PatchSpan& s, PtBounds* b) {
  if (!fits(s.size, static_cast<int64_t>(s.at), 4)) return false;
  const uint8_t flags = s.image[s.at + 3];
  // Flag bit 2 says that a total size follows the first four bytes. The stream then starts at byte
  // 8 and ends with that size; without the flag it starts at byte 4 and may run to the end of the
  // image.
  if ((flags & 2) != 0) {
    if (!fits(s.size, static_cast<int64_t>(s.at), 8)) return false;
    const uint32_t size = be32(s.image + s.at + 4);
    // The stored size includes these 8 header bytes, so a smaller one cannot be right.
    if (size < 8 || !fits(s.size, static_cast<int64_t>(s.at), size)) return false;
    *b = {s.at + 8, s.at + size};
  } else {
    *b = {s.at + 4, s.size};
  }
  return true;
}

// The values of these tags are offsets counted from the position of the value itself.
bool isoffsettag(int32_t tag) { return tag == 18 || tag == 21 || tag == 23 || tag == 25 || tag == 29 || tag == 32; }

// A walk over a "PT" stream. visitzone is called at the end of each zone
// that holds any item, with the zone's tags and its sample part (null when
// it has none); it answers 0 to go on or a failure that ends the walk. The
// result: 0 after 255, -7 for a stream that runs past its patch or a value
// that does not fit, or visitzone's failure. Offset tags are turned into
// image positions (checked when the zone is visited).
template <typename Visit>
int32_t ptwalk(const PatchSpan& s, Visit visitzone, int32_t* zonesseen = nullptr) {
  PtBounds b;
  if (!ptbounds(s, &b)) return -7;
  PtZoneTags zone{};
  // Sets the three values that ptzonedefaults keeps, so that the first zone starts from known
  // ones.
  zone.value[0] = 1;
  zone.value[27] = 15;
  zone.value[36] = 0;
  ptzonedefaults(zone);
  PtSampleTags sample;
  bool insample = false;
  bool hassample = false;
  bool any = false;
  size_t at = b.stream;
  int32_t zones = 0;
  for (;;) {
    PtItem item;
    if (!ptitem(s.image, b.end, at, &item)) return -7;
    at = item.next;
    if (item.tag == 252) continue;
    if (item.tag == 253) {
      // From here to the end of the zone, items describe the sample. A second 253 in the same zone
      // discards what the first one gathered.
      insample = true;
      hassample = true;
      any = true;
      sample = PtSampleTags{};
      continue;
    }
    if (item.tag == 254 || item.tag == 255) {
      // A zone without items is not visited or counted, so a 254 directly followed by 255 adds
      // nothing.
      if (any) {
        ++zones;
        const int32_t rc = visitzone(zone, hassample ? &sample : nullptr);
        if (rc != 0) return rc;
      }
      if (item.tag == 255) break;
      // Runs after the visit, since the visitor reads these tags. The sample needs no reset here:
      // it is passed on only after a new 253 has cleared it.
      ptzonedefaults(zone);
      insample = hassample = any = false;
      continue;
    }
    any = true;
    if (insample) {
      switch (item.tag) {
        case 0x81: sample.bits = item.value; break;
        case 0x82: sample.channels = item.value; break;
        case 0x83: sample.codec = item.value; break;
        case 0x84: sample.samplerate = item.value; break;
        case 0x85: sample.length = item.value; break;
        case 0x86: sample.loopstart = item.value; break;
        case 0x87: sample.loopend = item.value; break;
        case 0x88: sample.offset = item.value; sample.hasoffset = true; break;
        // Inline data is kept as a position and a length, because it may be far longer than the
        // four bytes a value can hold.
        case 0x8A: sample.data = static_cast<int64_t>(item.valueat); sample.datalength = static_cast<int64_t>(item.length); break;
        case 0x91: sample.quality = item.value; break;
        case 0x92: sample.placement = item.value; break;
        default: break;
      }
      continue;
    }
    // Unknown tags, overlong values and these four tags are passed over without failing, so the
    // zone keeps its earlier or default value.
    if (item.tag >= kPtZoneTags || item.length > 4 || item.tag == 20 || item.tag == 22 || item.tag == 24 ||
        item.tag == 26) {
      continue;
    }
    // An offset of 20 whose value bytes start at image position 100 is stored as 120, so later
    // code can use it as an index into the image.
    zone.value[item.tag] =
        isoffsettag(item.tag) ? static_cast<int32_t>(static_cast<int64_t>(item.valueat) + item.value) : item.value;
    // Refusing positions before or beyond the image also means that a negative stored value can
    // only be the default -1, the sign of a missing table.
    if (isoffsettag(item.tag) && (static_cast<int64_t>(item.valueat) + item.value < 0 ||
                                  static_cast<uint64_t>(static_cast<int64_t>(item.valueat) + item.value) >= s.size)) {
      return -7;
    }
  }
  // The count is handed out only after a complete walk; on failure the caller's variable is left
  // as it was.
  if (zonesseen != nullptr) *zonesseen = zones;
  return 0;
}

// The sample data of a "PT" sample part: in the data block (0x88) or
// inline (0x8A); null when none fits.
const uint8_t* ptsampledata(const PatchSpan& s, const PtSampleTags& t, int64_t bytes) {
  // An offset into the data block takes precedence over inline data, even when the offset turns
  // out not to fit.
  if (t.hasoffset) return s.data != nullptr && fits(s.datasize, t.offset, bytes) ? s.data + t.offset : nullptr;
  // The position needs no range check, because ptitem has already made sure that the whole item
  // lies inside the patch.
  if (t.data >= 0 && t.datalength >= bytes) return s.image + t.data;
  return nullptr;
}

// A zone's tables: every offset tag inside the image, envelopes aligned.
int32_t checkptzone(const PatchSpan& s, const PtZoneTags& z, const PtSampleTags* t) {
  for (int32_t tag : {18, 21, 23}) {
    // A missing table is valid; one that is present must have all 128 entries, one for each value
    // 0..127.
    if (z.value[tag] != -1 && !fits(s.size, z.value[tag], 128)) return -7;
  }
  if (z.value[25] != -1 && (z.value[9] <= 0 || !fits(s.size, z.value[25], int64_t{z.value[9]} * 8) ||
                            !aligned4(s.image + z.value[25]))) {
    return -7;
  }
  // Clamped in the same way as in startvoice, which stores the length in one byte, so exactly the
  // entries that can be used are checked.
  if (z.value[29] != -1 && !fits(s.size, z.value[29], std::clamp(z.value[30], 0, 255))) return -7;
  if (z.value[32] != -1 && !fits(s.size, z.value[32], std::clamp(z.value[33], 0, 255))) return -7;
  // A zone that holds items but no sample part is a failure, so preparing such a patch fails as
  // well.
  if (t == nullptr) return -7;
  const int64_t bytes = samplebytes(t->bits, t->channels, t->codec, t->length);
  // The rate is later stored in 16 bits, hence the upper limit.
  if (bytes < 0 || t->samplerate <= 0 || t->samplerate > 0xFFFF) return -7;
  if (t->placement == 1 && t->channels != 1) return -7;
  if (z.value[0] == kPlayStreamed) return 0;
  return ptsampledata(s, *t, bytes) != nullptr ? 0 : -7;
}

int32_t preparept(const PatchSpan& s) {
  if (!fits(s.size, static_cast<int64_t>(s.at), 4)) return -7;
  // Bit 0 of the flag byte marks a prepared patch; a second preparation is refused.
  if ((s.image[s.at + 3] & 1) != 0) return -1;
  int32_t zones = 0;
  const int32_t rc = ptwalk(s, [&s](const PtZoneTags& z, const PtSampleTags* t) { return checkptzone(s, z, t); }, &zones);
  if (rc < 0) return rc;
  if (zones == 0) return -1;  // no sample part
  s.image[s.at + 3] |= 1;
  return 8;
}

// ---------------------------------------------------------------- starting voices

// Everything one voice needs: what the start computed from the patch.
struct VoiceSetup {
  // The defaults matter, since each form sets only the fields it knows: startpatl, for example,
  // leaves the tremolo, the vibrato and blockspersecond as they are here.
  uint32_t mask = 0xFFFFFFFF;
  int32_t count = 1;
  int32_t priority = 0;
  int32_t pan = 64;
  int32_t basepitch = 0;
  int32_t velocityvolume = 127;
  int32_t volume = 127;
  int32_t bendrange = 0;
  int32_t bendposition = 64;
  const EnvelopeSegment* envelope = &kBuiltinEnvelope;
  int32_t segmentcount = 1;
  int32_t envelopelevel = 127;   // level at the start
  bool rampfromstart = false;    // move from the start level to the first segment's
  const int8_t* volumecurve = nullptr;
  const int8_t* pantable = nullptr;
  const int8_t* bendcurve = nullptr;
  const int8_t* tremolo = nullptr;
  int32_t tremololength = 0;
  bool tremolorandom = false;
  const int8_t* vibrato = nullptr;
  int32_t vibratolength = 0;
  int32_t vibratodepth = 0;
  bool vibratorandom = false;
  int32_t blockspersecond = 15;
  int32_t reverbamount = 0;
  int32_t sendlevel = 127;
  int32_t send = 0;  // the channel's send
  int32_t bank = 255;
  int32_t patch = 0;
  int32_t samplerate = 22050;
  int32_t bits = 16;
  int32_t channels = 1;
  int32_t codec = 0;
  int32_t placement = 0;
  int32_t azimuth = 0;
  int32_t qualityadjust = 0;  // added to the quality bias
  ChainSound sound;
};

// Allocates, fills and opens one voice (lock held): its handle or failure;
// a voice whose channel cannot open is released again.
int32_t startvoice(const VoiceSetup& u) {
  if (u.count <= 0) return -8;
  int32_t handle = 0;
  // The index reaches the voice's record and slot, while the handle is what the caller gets back.
  // On failure no voice is held, so there is nothing to release.
  const int32_t index = sndallocvoices(u.mask, u.count, u.priority, &handle);
  if (index < 0) return index;
  VoiceRecord& v = sndvoice(index);
  // Volumes and envelope levels carry 16 fraction bits, so that small steps add up: 127 is kept as
  // 8323072. Target and volume start equal with a step of 0, so no fade is running.
  v.volume = u.volume << 16;
  v.volumetarget = v.volume;
  v.volumestep = 0;
  v.velocityvolume = static_cast<uint8_t>(std::clamp(u.velocityvolume, 0, 127));
  v.pan = static_cast<uint8_t>(std::clamp(u.pan, 0, 127));
  v.basepitch = static_cast<int16_t>(std::clamp(u.basepitch, -32768, 32767));
  v.bendrange = static_cast<int16_t>(std::clamp(u.bendrange, -32768, 32767));
  v.bendposition = static_cast<uint8_t>(std::clamp(u.bendposition, 0, 127));
  v.volumecurve = u.volumecurve;
  v.bendcurve = u.bendcurve;
  v.envelope = u.envelope;
  v.segmentcount = static_cast<uint8_t>(std::clamp(u.segmentcount, 0, 255));
  v.segmentindex = 0;
  const EnvelopeSegment& first = u.envelope[0];
  // A negative duration means to hold, and becomes the longest countdown there is.
  const int32_t duration = first.duration < 0 ? 0x7FFFFFFF : first.duration;
  v.envelopecountdown = duration;
  if (u.rampfromstart) {
    v.envelopelevel = std::clamp(u.envelopelevel, 0, 127) << 16;
    const int64_t target = int64_t{std::clamp(first.level, 0, 127)} << 16;
    // Going from level 127 to 0 over a duration of 100 gives a step of -83230. A duration of 0
    // gets no step, which also avoids dividing by zero.
    v.envelopestep = first.duration > 0 ? static_cast<int32_t>((target - v.envelopelevel) / duration) : 0;
  } else {
    // Without a ramp the voice starts directly at the first segment's level.
    v.envelopelevel = std::clamp(first.level, 0, 127) << 16;
    v.envelopestep = 0;
  }
  v.tremolotable = u.tremololength > 0 ? u.tremolo : nullptr;
  v.tremololength = static_cast<uint8_t>(std::clamp(u.tremololength, 0, 255));
  // A random start spreads out voices that share a table. The stored length is tested first
  // because the remainder by 0 is undefined.
  v.tremoloposition = u.tremolorandom && v.tremololength > 0 ? static_cast<uint8_t>(random32() % v.tremololength) : 0;
  v.vibratotable = u.vibratolength > 0 ? u.vibrato : nullptr;
  v.vibratolength = static_cast<uint8_t>(std::clamp(u.vibratolength, 0, 255));
  v.vibratoposition = u.vibratorandom && v.vibratolength > 0 ? static_cast<uint8_t>(random32() % v.vibratolength) : 0;
  v.vibratodepth = static_cast<int16_t>(std::clamp(u.vibratodepth, -32768, 32767));
  v.blockspersecond = static_cast<uint8_t>(std::clamp(u.blockspersecond, 0, 255));
  v.reverbamount = static_cast<uint8_t>(std::clamp(u.reverbamount, 0, 127));
  v.sendlevel = static_cast<uint8_t>(std::clamp(u.sendlevel, 0, 127));
  v.bank = static_cast<uint8_t>(u.bank);
  v.patch = static_cast<uint16_t>(u.patch);
  VoiceSlot& slot = sndvoiceslot(index);
  // The slot keeps the sample's format for as long as the voice lives; sndfillsilence reads it to
  // work out the size of a silent block.
  slot.samplerate = static_cast<uint16_t>(u.samplerate);
  slot.bits = static_cast<uint8_t>(u.bits);
  slot.channels = static_cast<uint8_t>(u.channels);
  slot.codec = static_cast<uint8_t>(u.codec);
  slot.placement = static_cast<uint8_t>(u.placement);
  slot.azimuth = static_cast<int16_t>(u.azimuth);
  slot.length = u.sound.kind == kPlayStreamed ? 0 : u.sound.length;
  // Pitch and output volume are computed from the record, so its fields must be filled before this
  // point. The side volumes and the pitch step below build on these two results.
  v.pitch = static_cast<int16_t>(sndvoicepitch(v));
  v.outputvolume = static_cast<uint8_t>(sndvoiceoutputvolume(v));
  int32_t left = 0, right = 0;
  sndplacebyposition(v.pan, v.outputvolume, &left, &right);
  const uint32_t step = sndpitchstep(v.pitch, u.samplerate, sndoutputrate());
  const int32_t rc = sndchannelopen(index, u.sound, u.samplerate, step, left, right, u.send, u.qualityadjust);
  if (rc < 0) {
    sndvoicereleased(index);
    return rc;
  }
  sndvoicereplace(index);
  return handle;
}

// 255 in a request means that no value was given. Values from 128 to 254 pass through, so the
// caller has to reject or limit them.
int32_t requestvalue(uint8_t value, int32_t fallback) { return value == 255 ? fallback : value; }

// The chain sound of a sample: layout, codec, kind, data and loop points.
ChainSound chainsound(int32_t bits, int32_t channels, int32_t codec, int32_t playkind, const uint8_t* data,
                      int32_t length, int32_t loopstart, int32_t loopend) {
  ChainSound c;
  c.layout = bits == 8 ? (channels == 2 ? kLayout8Stereo : kLayout8Mono) : (channels == 2 ? kLayout16Stereo : kLayout16Mono);
  c.codec = codec;
  // Every play kind other than streamed is treated as a sample in memory.
  c.kind = playkind == kPlayStreamed ? kPlayStreamed : kPlayMemory;
  c.data = data;
  c.length = c.kind == kPlayStreamed ? 0 : length;
  // Any negative loop start is brought to -1.
  c.loopstart = std::max(loopstart, -1);
  c.loopend = c.kind == kPlayStreamed ? 0 : loopend;
  return c;
}

int32_t startpatl(const PatchSpan& s, const EffectParams& r) {
  if (!fits(s.size, static_cast<int64_t>(s.at), sizeof(PatlHeader))) return -7;
  const PatlHeader h = load<PatlHeader>(s.image, s.at);
  if (h.version != 1) return -11;
  const int32_t key = requestvalue(r.key, 60);
  const int32_t velocity = requestvalue(r.velocity, 127);
  if (key > 127 || velocity > 127) return -8;
  const int64_t zones = static_cast<int64_t>(s.at) + 12 + h.zoneoffset;
  if (!fits(s.size, zones, int64_t{h.zonecount} * 68)) return -7;
  int64_t base = -1;
  PatlZone z{};
  // The first zone whose key and velocity ranges both match is taken and the search ends, so where
  // zones overlap their order decides. A patch of this form starts one zone, unlike startpt.
  for (int64_t i = 0; i < h.zonecount; ++i) {
    z = load<PatlZone>(s.image, static_cast<size_t>(zones + 68 * i));
    if (velocity >= z.velocitylow && velocity <= z.velocityhigh && key >= z.keylow && key <= z.keyhigh) {
      base = zones + 68 * i;
      break;
    }
  }
  if (base < 0) return -1;
  // The zone was checked when the patch was prepared; checked again here,
  // since an unprepared or altered image may be started directly.
  const int32_t checked = checktmpl(s, base + 40, h.playkind);
  if (checked < 0) return checked;
  const TmplHeader& t = z.sample;
  if (t.zero != 0) return -11;
  const int64_t envelope = base + 36 + z.envelope;
  if (z.segmentcount == 0 || !fits(s.size, envelope, int64_t{z.segmentcount} * 8) || !aligned4(s.image + envelope)) return -7;
  if (!tablefits(s, base + 24, z.volumecurve, 128) || !tablefits(s, base + 28, z.pantable, 128) ||
      !tablefits(s, base + 32, z.bendcurve, 128)) {
    return -7;
  }
  auto table = [&s](int64_t field, int32_t offset) {
    return offset == 0 ? nullptr : reinterpret_cast<const int8_t*>(s.image + field + offset);
  };
  VoiceSetup u;
  // 64 is the centre, so it is subtracted once for each pair of pans added. Patch 64 and zone 80
  // give 80; a request of 40 then gives 40 + 80 - 64 = 56.
  int32_t panoffset = h.pan + z.pan - 64;
  if (z.panspread != 0) panoffset += sndrandomspread(z.panspread);
  panoffset = std::clamp(panoffset, 0, 127);
  u.pantable = table(base + 28, z.pantable);
  u.pan = std::clamp(requestvalue(r.pan, 64) + panoffset - 64, 0, 127);
  // The clamp above keeps the index within the table's 128 entries; the entry is signed and is
  // therefore clamped again.
  if (u.pantable != nullptr) u.pan = std::clamp<int32_t>(u.pantable[u.pan], 0, 127);
  // One key is 100 pitch units: key 64 on a zone with root key 60 adds 400.
  u.basepitch = h.pitch + z.finetune - (z.rootkey - key) * 100;
  if (z.pitchspread != 0) u.basepitch += sndrandomspread(z.pitchspread);
  u.mask = static_cast<uint32_t>(z.voicemask);
  u.count = z.voicecount;
  u.priority = z.priority;
  u.volume = std::min(requestvalue(r.volume, 127), 127);
  // Zone volume 100 and patch volume 64 give 6400 / 127 = 50; velocity 64 then brings it to 64 x
  // 50 / 127 = 25. The spread can push the level below 0, hence the clamp on the next line.
  int32_t level = std::min(127, z.volume * h.volume / 127 + (z.volumespread != 0 ? sndrandomspread(z.volumespread) : 0));
  level = std::clamp(level, 0, 127);
  u.velocityvolume = velocity * level / 127;
  u.volumecurve = table(base + 24, z.volumecurve);
  u.bendcurve = table(base + 32, z.bendcurve);
  u.bendrange = z.bendrange * 100;
  // Without a bend in the request, the zone's own position applies.
  u.bendposition = std::min(requestvalue(r.bend, z.bendposition), 127);
  u.envelope = reinterpret_cast<const EnvelopeSegment*>(s.image + envelope);
  u.segmentcount = z.segmentcount;
  u.reverbamount = z.reverb;
  u.send = sndreverblevel() * z.reverb / 127;
  u.bank = r.bank;
  u.patch = std::max(r.patch, 0);
  u.samplerate = t.samplerate;
  u.bits = t.bits;
  u.channels = t.channels;
  u.codec = t.codec;
  const int64_t bytes = samplebytes(t.bits, t.channels, t.codec, t.length);
  const uint8_t* data = h.playkind == kPlayStreamed ? nullptr : sampledata(s, base + 40 + 24, t.dataoffset, bytes);
  u.sound = chainsound(t.bits, t.channels, t.codec, h.playkind, data, t.length, t.loopstart, t.loopend);
  if (data != nullptr) {
    // The sample's position in the image, used to measure how many bytes follow it when there is
    // no separate data block.
    const int64_t pos = base + 40 + 24 + t.dataoffset;
    u.sound.databytes = databytesof(s.data != nullptr ? static_cast<int64_t>(s.datasize) - t.dataoffset
                                                      : static_cast<int64_t>(s.size) - pos);
  }
  // The lock is taken only now, when the setup is complete, and no path returns between taking and
  // releasing it.
  lockaudio();
  const int32_t handle = startvoice(u);
  unlockaudio();
  return handle;
}

// One "PT" zone's voice (lock held).
int32_t startptzone(const PatchSpan& s, const PtZoneTags& z, const PtSampleTags& t, const EffectParams& r,
                    int32_t key, int32_t velocity, int32_t groupoffset) {
  // Checked again at every start, as an unprepared patch may be started too. The table and
  // envelope pointers taken below rely on this check.
  const int32_t rc = checkptzone(s, z, &t);
  if (rc < 0) return rc;
  const int32_t reqpan = requestvalue(r.pan, 64);
  const int32_t reqvolume = requestvalue(r.volume, 127);
  const int32_t reqbend = requestvalue(r.bend, 64);
  const int32_t reqsend = requestvalue(r.send, 127);
  // Rejects requests above 127, where startpatl limits volume, pan and bend instead.
  if (reqpan > 127 || reqvolume > 127 || reqbend > 127 || reqsend > 127) return -8;
  const auto* image = reinterpret_cast<const int8_t*>(s.image);
  auto table = [image](int32_t pos) { return pos < 0 ? nullptr : image + pos; };
  VoiceSetup u;
  const int32_t panoffset = std::clamp(z.value[12] + (z.value[13] != 0 ? sndrandomspread(z.value[13]) : 0), 0, 127);
  u.pantable = table(z.value[21]);
  // Tag 37 scales the request's distance from the centre: with a zone pan of 64 and a request of
  // 80, a factor of 1 gives 80, 0 ignores the request and -1 mirrors it to 48. The factor can be
  // any 32-bit value, hence the 64-bit product.
  u.pan = static_cast<int32_t>(std::clamp<int64_t>(panoffset + int64_t{z.value[37]} * (reqpan - 64), 0, 127));
  if (u.pantable != nullptr) u.pan = std::clamp<int32_t>(u.pantable[u.pan], 0, 127);
  u.mask = static_cast<uint32_t>(z.value[5]);
  u.count = z.value[11];
  u.priority = z.value[6];
  u.basepitch = z.value[16] - (z.value[7] - key) * 100;
  // The group offset is the same for all voices of this start, so they keep their intervals; tag
  // 17 below is drawn anew for each zone.
  if (z.value[36] != 0) u.basepitch += groupoffset;
  if (z.value[17] != 0) u.basepitch += sndrandomspread(z.value[17]);
  const int32_t level = std::clamp(z.value[14] + (z.value[15] != 0 ? sndrandomspread(z.value[15]) : 0), 0, 127);
  u.velocityvolume = velocity * level / 127;
  u.volume = reqvolume;
  u.volumecurve = table(z.value[18]);
  u.bendcurve = table(z.value[23]);
  u.bendrange = z.value[10] * 100;
  u.bendposition = reqbend;
  // Without an envelope tag, the built-in single segment from VoiceSetup stays in place.
  if (z.value[25] >= 0) {
    u.envelope = reinterpret_cast<const EnvelopeSegment*>(s.image + z.value[25]);
    u.segmentcount = z.value[9];
  }
  // The voice starts at the level of tag 28 and moves to the first segment's level over that
  // segment's duration.
  u.envelopelevel = z.value[28];
  u.rampfromstart = true;
  u.tremolo = table(z.value[29]);
  // A length without a table is dropped, so startvoice never gets a length that has nothing behind
  // it.
  u.tremololength = z.value[29] >= 0 ? z.value[30] : 0;
  u.tremolorandom = z.value[31] != 0;
  u.vibrato = table(z.value[32]);
  u.vibratolength = z.value[32] >= 0 ? z.value[33] : 0;
  u.vibratodepth = z.value[34];
  u.vibratorandom = z.value[35] != 0;
  u.blockspersecond = z.value[27];
  u.reverbamount = std::clamp(z.value[19], 0, 127);
  u.sendlevel = reqsend;
  // 16129 is 127 x 127, which takes out the scale of two of the three factors: reverb level 127,
  // amount 64 and request 127 give 64.
  u.send = sndreverblevel() * u.reverbamount * reqsend / 16129;
  u.bank = r.bank;
  u.patch = std::max(r.patch, 0);
  u.samplerate = t.samplerate;
  u.bits = t.bits;
  u.channels = t.channels;
  u.codec = t.codec;
  u.placement = t.placement;
  u.qualityadjust = t.quality;
  // Without surround the angle follows the pan: 0 gives -16384, 64 gives 0 and 127 gives 16128.
  u.azimuth = r.surround != 0 ? r.azimuth : (u.pan - 64) * 256;
  const int64_t bytes = samplebytes(t.bits, t.channels, t.codec, t.length);
  const uint8_t* data = z.value[0] == kPlayStreamed ? nullptr : ptsampledata(s, t, bytes);
  u.sound = chainsound(t.bits, t.channels, t.codec, z.value[0], data, t.length, t.loopstart, t.loopend);
  if (data != nullptr) {
    // Inline data ends with its item, so its limit is the item's length and not the end of the
    // image.
    u.sound.databytes = databytesof(t.hasoffset ? static_cast<int64_t>(s.datasize) - t.offset : t.datalength);
  }
  return startvoice(u);
}

// The next group id after the last one used, cycling 1..255, skipping ids a
// playing voice carries (lock held).
uint8_t nextgroup() {
  for (int32_t tries = 0; tries < 255; ++tries) {
    // Steps 1, 2 and so on up to 255, then back to 1. Zero is never handed out, because it marks a
    // voice without a group.
    lastgroup = static_cast<uint8_t>(lastgroup % 255 + 1);
    bool busy = false;
    for (int32_t i = 0; i < kVoiceCount; ++i) {
      const VoiceRecord& v = sndvoice(i);
      busy = busy || (v.state != 0 && v.handle != -1 && v.group == lastgroup);
    }
    if (!busy) return lastgroup;
  }
  return lastgroup;  // 16 voices cannot hold 255 groups
}

// Starts one voice for every zone that matches key and velocity. Either all of them start or, on a
// failure, those already started are stopped and the failure is returned.
int32_t startpt(const PatchSpan& s, const EffectParams& r) {
  if (!fits(s.size, static_cast<int64_t>(s.at), 4)) return -7;
  if (s.image[s.at + 2] != 0) return -7;
  const int32_t key = requestvalue(r.key, 60);
  const int32_t velocity = requestvalue(r.velocity, 127);
  if (key > 127 || velocity > 127) return -8;
  // Held over the whole walk, as nextgroup and startptzone need it and the voices of a group
  // belong together. The early returns above come before it, so they need no unlock.
  lockaudio();
  const uint8_t group = nextgroup();
  std::array<int32_t, kVoiceCount> handles{};
  int32_t started = 0;
  int32_t groupoffset = 0;
  int32_t lastspread = 0;
  const int32_t rc = ptwalk(s, [&](const PtZoneTags& z, const PtSampleTags* t) -> int32_t {
    // The group pitch offset is drawn once, when tag 36 first takes a value.
    if (z.value[36] != lastspread) {
      // Done before the range test, so a zone that does not sound can still set the offset for
      // later ones; tag 36 carries over between zones.
      lastspread = z.value[36];
      groupoffset = lastspread != 0 ? sndrandomspread(lastspread) : 0;
    }
    // Answering 0 passes over this zone and lets the walk go on to the next.
    if (velocity < z.value[1] || velocity > z.value[2] || key < z.value[3] || key > z.value[4]) return 0;
    if (t == nullptr) return -7;
    const int32_t handle = startptzone(s, z, *t, r, key, velocity, groupoffset);
    if (handle < 0) return handle;
    if (started < kVoiceCount) handles[static_cast<size_t>(started++)] = handle;
    return 0;
  });
  int32_t result = rc;
  if (rc < 0) {
    // The walk can fail after some voices have started, for instance at a damaged item further on,
    // so they are stopped here.
    for (int32_t k = 0; k < started; ++k) {
      const int32_t index = sndvoiceindex(handles[static_cast<size_t>(k)]);
      if (index >= 0) sndvoicestoplocked(index);
    }
  } else if (started == 0) {
    // The stream was sound, but no zone covers this key and velocity.
    result = -9;
  } else {
    for (int32_t k = 0; k < started; ++k) {
      const int32_t index = sndvoiceindex(handles[static_cast<size_t>(k)]);
      if (index < 0) continue;
      // Only two or more voices form a group. The last one started is its leader, and its handle
      // is the one returned for the whole patch.
      sndvoice(index).group = started > 1 ? group : 0;
      sndvoice(index).leader = started > 1 && k == started - 1 ? 1 : 0;
    }
    result = handles[static_cast<size_t>(started - 1)];
  }
  unlockaudio();
  return result;
}

}  // namespace

int32_t sndpreparepatch(const PatchSpan& span) {
  if (span.image == nullptr) return -1;
  if (ispatl(span)) return preparepatl(span);
  if (ispt(span)) return preparept(span);
  return -1;
}

void sndunpreparepatch(const PatchSpan& span) {
  // Only the "PT" form can be unprepared; a "PATl" patch keeps its mark. Clearing bit 0 leaves the
  // stored-size flag in the same byte untouched.
  if (span.image != nullptr && !ispatl(span) && ispt(span) && fits(span.size, static_cast<int64_t>(span.at), 4)) {
    span.image[span.at + 3] &= static_cast<uint8_t>(~1u);
  }
}

int64_t sndptstoredsize(const uint8_t* patch, size_t available) {
  // Eight bytes are needed to reach the size field, and without flag bit 2 the patch does not
  // state its size. The size is returned as stored, without comparing it with available.
  if (patch == nullptr || available < 8 || std::memcmp(patch, "PT", 2) != 0 || (patch[3] & 2) == 0) return -1;
  return be32(patch + 4);
}

int32_t sndstartpatchspan(const PatchSpan& span, const EffectParams& request) {
  if (!sndisopen()) return -10;
  if (span.image == nullptr) return -8;
  if (ispatl(span)) return startpatl(span, request);
  if (ispt(span)) return startpt(span, request);
  return -7;
}

int32_t sndpatchinfospan(const PatchSpan& span, AudioHeaderInfo* out) {
  if (out == nullptr || span.image == nullptr) return -8;
  *out = AudioHeaderInfo{};
  if (ispatl(span)) {
    if (!fits(span.size, static_cast<int64_t>(span.at), sizeof(PatlHeader))) return -7;
    const PatlHeader h = load<PatlHeader>(span.image, span.at);
    // Only the first zone is described, even if others use different samples.
    const int64_t zone = static_cast<int64_t>(span.at) + 12 + h.zoneoffset;
    if (h.zonecount == 0 || !fits(span.size, zone, 68)) return -7;
    const TmplHeader t = load<TmplHeader>(span.image, static_cast<size_t>(zone + 40));
    *out = {0, t.bits, t.codec, t.channels, t.samplerate, {0, 0}};
    return 0;
  }
  if (!ispt(span)) return -7;
  bool first = true;
  const int32_t rc = ptwalk(span, [&](const PtZoneTags& z, const PtSampleTags* t) -> int32_t {
    // Later zones are passed over rather than ending the walk, since a nonzero answer would count
    // as a failure. A stream damaged further on thus still returns a failure, although *out has
    // been filled.
    if (!first) return 0;
    first = false;
    const PtSampleTags none;
    const PtSampleTags& u = t != nullptr ? *t : none;
    *out = {static_cast<uint8_t>(z.value[19]), static_cast<uint8_t>(u.bits), static_cast<uint8_t>(u.codec),
            static_cast<uint8_t>(u.channels), static_cast<uint16_t>(u.samplerate), {0, 0}};
    return 0;
  });
  return rc < 0 ? rc : 0;
}

int32_t sndrandomspread(int32_t spread) {
  const int64_t s = std::clamp(spread, 0, 65536);
  // The random part lies in -16384..16383, so a spread of 100 gives -100..99. The shift rounds
  // down, which is why the upper end stays one short. A negative spread counts as 0 and gives 0.
  const int64_t r = static_cast<int64_t>(random32() & 0x7FFF) - 0x4000;
  return static_cast<int32_t>((s * r) >> 14);
}

int32_t sndfillsilence(void* block, size_t capacity, int32_t samples, int32_t voice) {
  if (voice < 0 || voice >= kVoiceCount || block == nullptr) return -8;
  const VoiceSlot& slot = sndvoiceslot(voice);
  const int64_t n = std::max(samples, 0);
  int64_t bytes = 0;
  switch (slot.codec) {
    // Eight header bytes come before the packed data: 100 mono samples need 4 groups of 15 bytes,
    // 68 bytes in all. The format comes from the slot that startvoice filled.
    case kCodecXa: bytes = 8 + (n + 27) / 28 * 15 * slot.channels; break;
    case kCodecIma: bytes = 8 + (slot.channels == 1 ? (n + 1) / 2 : n); break;
    case kCodecPlain: bytes = n * slot.channels * (slot.bits / 8); break;
    // Speech: a buffer of zeros continues the bit stream (flag byte 0) with
    // frames of no excitation, so the voice rings down to silence.
    case kCodecSpeech:
    case kCodecSpeechAlt: bytes = static_cast<int64_t>(capacity); break;
    default: return 0;
  }
  // A block that is too small is filled as far as it goes; the result tells the caller how many
  // bytes were written.
  bytes = std::min<int64_t>(bytes, static_cast<int64_t>(capacity));
  std::memset(block, 0, static_cast<size_t>(bytes));
  return static_cast<int32_t>(bytes);
}

// The next group id after this is 1 again, unless a playing voice carries it.
void sndresetpatches() { lastgroup = 0; }
