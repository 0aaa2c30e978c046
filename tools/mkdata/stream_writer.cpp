/*
 * Builds chunked audio files in memory. mk_stream_file gets the block length from
 * mk_stream_blockframes, cuts the samples into blocks with the codec's encoder and only then
 * writes chunks, because the SCCl chunk holds the block count and comes before the first SCDl.
 * mk_stream_chunk adds tag, size and padding. mk_stream_collection joins such files and shifts
 * each loop offset by the place of its entry.
 */
#include "mkdata/stream_writer.h"

#include <algorithm>
#include <cstring>

#include "mkdata/adpcm_encoder.h"
#include "mkdata/bank_writer.h"
#include "mkdata/speech_encoder.h"

namespace mkdata {

namespace {

// Overwrites four bytes in place, lowest first, so out must already reach at + 4.
void putle32(std::vector<uint8_t>& out, size_t at, int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  for (size_t i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

std::vector<uint8_t> int32payload(int32_t value) {
  std::vector<uint8_t> p(4);
  putle32(p, 0, value);
  return p;
}

// Bytes a data chunk of frames frames takes, with its 8-byte chunk header.
int64_t datachunkbytes(const StreamFormat& f, int64_t frames) {
  int64_t data = 0;
  switch (f.codec) {
    // XA packs 28 frames into 15 bytes per channel and a started group counts in full: 30 stereo
    // frames give 8 + 2 * 15 * 2 = 68 bytes.
    case 7: data = 8 + (frames + 27) / 28 * 15 * f.channels; break;
    // IMA takes 4 bits a sample: half a byte for a mono frame, rounded up, and one byte for a
    // stereo frame.
    case 2: data = 8 + (f.channels == 1 ? (frames + 1) / 2 : frames); break;
    default: data = frames * f.channels * (f.bits / 8); break;
  }
  // Adds the chunk header and the 4-byte sample count, then rounds up as mk_stream_chunk does: 68
  // data bytes make a chunk of 80.
  return (8 + 4 + data + 3) / 4 * 4;
}

// The plain data of frames [first, first + count).
std::vector<uint8_t> plainblock(const StreamFileSpec& s, size_t first, size_t count) {
  const size_t channels = static_cast<size_t>(s.format.channels);
  std::vector<uint8_t> out;
  for (size_t i = first * channels; i < (first + count) * channels; ++i) {
    const uint16_t v = static_cast<uint16_t>(s.samples[i]);
    if (s.format.bits == 8) {
      // The high byte keeps the sign, so 8-bit data is signed: -256 gives 0xFF.
      out.push_back(static_cast<uint8_t>(v >> 8));
    } else {
      out.push_back(static_cast<uint8_t>(v));
      out.push_back(static_cast<uint8_t>(v >> 8));
    }
  }
  return out;
}

}  // namespace

std::vector<uint8_t> mk_stream_header(const StreamFormat& format) {
  std::vector<uint8_t> out = {'P', 'T', 0, 0};
  mk_pt_item(out, 0, 2);  // streamed
  mk_pt_item(out, 27, format.blockspersecond);
  out.push_back(253);
  mk_pt_item(out, 0x81, format.bits);
  mk_pt_item(out, 0x82, format.channels);
  mk_pt_item(out, 0x83, format.codec);
  mk_pt_item(out, 0x84, format.samplerate);
  out.push_back(255);
  return out;
}

void mk_stream_chunk(std::vector<uint8_t>& out, const char tag[4], const std::vector<uint8_t>& payload) {
  const size_t at = out.size();
  const size_t size = (8 + payload.size() + 3) / 4 * 4;
  // Growing with zeros supplies the padding, which the size field counts too: a 5-byte payload
  // makes a 16-byte chunk ending in three zeros.
  out.resize(at + size, 0);
  std::memcpy(out.data() + at, tag, 4);
  putle32(out, at + 4, static_cast<int32_t>(size));
  if (!payload.empty()) std::memcpy(out.data() + at + 8, payload.data(), payload.size());
}

int32_t mk_stream_blockframes(const StreamFileSpec& spec) {
  const StreamFormat& f = spec.format;
  // At 22050 Hz and 15 blocks a second this gives 1470 frames. The inner max prevents a division
  // by zero; the next line prevents a block of 0 frames, with which the plain loop in
  // mk_stream_file would not advance.
  int64_t frames = spec.blockframes > 0 ? spec.blockframes : f.samplerate / std::max(f.blockspersecond, 1);
  frames = std::max<int64_t>(frames, 1);
  while (frames > 1 && datachunkbytes(f, frames) > kStreamChunkLimit) frames -= std::max<int64_t>(frames / 16, 1);
  // XA blocks hold whole groups of 28 frames, so 1470 becomes 1456. Rounding down keeps the chunk
  // within the limit applied above; a block shorter than one group is raised to 28.
  if (f.codec == 7) frames = std::max<int64_t>(frames / 28, 1) * 28;
  return static_cast<int32_t>(frames);
}

StreamFile mk_stream_file(const StreamFileSpec& spec) {
  StreamFile file;
  std::vector<uint8_t>& out = file.bytes;
  const StreamFormat& f = spec.format;
  const int32_t per = mk_stream_blockframes(spec);
  // Samples of an incomplete last frame drop out of this division and are not written.
  const size_t frames = spec.samples.size() / static_cast<size_t>(std::max(f.channels, 1));

  // The data blocks, each a sample count and its codec's bytes.
  std::vector<std::vector<uint8_t>> blocks;
  auto addblock = [&](int32_t count, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> payload = int32payload(count);
    payload.insert(payload.end(), data.begin(), data.end());
    blocks.push_back(std::move(payload));
    // Recorded together with the block, so entry i here belongs to SCDl chunk i.
    file.blockframes.push_back(count);
  };
  if (f.codec == 2 || f.codec == 7) {
    const std::vector<int16_t> whole(spec.samples.begin(),
                                     spec.samples.begin() + static_cast<ptrdiff_t>(frames * static_cast<size_t>(f.channels)));
    const std::vector<AdpcmBuffer> buffers =
        f.codec == 2 ? mk_ima_stream(whole, f.channels, per) : mk_xa_stream(whole, f.channels, per);
    for (const AdpcmBuffer& b : buffers) addblock(b.frames, b.bytes);
  } else if (f.codec == 8) {
    // Speech (16-bit mono): the first block carries the header, each
    // frame's bits the block in which its first sample is counted.
    const std::vector<int16_t> whole(spec.samples.begin(), spec.samples.begin() + static_cast<ptrdiff_t>(frames));
    for (const SpeechBuffer& b : mk_speech_buffers(mk_speech_encode(whole), per)) addblock(b.samples, b.bytes);
  } else {
    for (size_t first = 0; first < frames; first += static_cast<size_t>(per)) {
      // The last block takes what is left: 3000 frames at 1470 a block give 1470, 1470 and 60.
      const size_t count = std::min(frames - first, static_cast<size_t>(per));
      addblock(static_cast<int32_t>(count), plainblock(spec, first, count));
    }
  }

  mk_stream_chunk(out, "SCHl", mk_stream_header(f));
  mk_stream_chunk(out, "SCCl", int32payload(static_cast<int32_t>(blocks.size())));
  // Must be taken before the first SCDl is appended. If there are no blocks, it is the offset of
  // whatever follows SCCl.
  file.firstdata = static_cast<int32_t>(out.size());
  for (const std::vector<uint8_t>& b : blocks) mk_stream_chunk(out, "SCDl", b);
  if (spec.loopoffset >= 0) mk_stream_chunk(out, "SCLl", int32payload(spec.loopoffset));
  mk_stream_chunk(out, "SCEl", {});
  if (spec.collectionend) out.insert(out.end(), 8, 0);  // a chunk of size 0: the reader stops
  return file;
}

StreamCollection mk_stream_collection(const std::vector<StreamFileSpec>& entries) {
  StreamCollection c;
  // A copy, because the closing flag and the loop offset are changed per entry.
  for (StreamFileSpec e : entries) {
    e.collectionend = true;
    // A loop offset of an entry is given from the entry's start.
    const int32_t at = static_cast<int32_t>(c.bytes.size());
    // SCLl counts from the start of the whole file: loop offset 100 in an entry at 4096 becomes
    // 4196. A negative value means no loop and must not be shifted, or it could turn into a valid
    // offset.
    if (e.loopoffset >= 0) e.loopoffset += at;
    const StreamFile f = mk_stream_file(e);
    c.offsets.push_back(at);
    c.bytes.insert(c.bytes.end(), f.bytes.begin(), f.bytes.end());
  }
  return c;
}

}  // namespace mkdata
