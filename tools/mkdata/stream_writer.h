// Writer of the game's chunked audio files, the files the data streams read
// and the stream playback service plays:
//
//   "SCHl"  a "PT" header: streamed play kind, the blocks per second (tag
//           27) and one sample part with the format (bits, channels, codec,
//           rate) and no data
//   "SCCl"  int32 number of data chunks of the file
//   "SCDl"  int32 sample count, then the block in its codec (plain samples;
//           IMA and XA with their 8-byte decoder-state header first; speech
//           with its flag byte, 1 before the header of the first block)
//   "SCLl"  int32 offset from the file start to read on from (optional)
//   "SCEl"  end of the file
//
// Each chunk is a 4-byte tag, a little-endian int32 size that counts these 8
// bytes, and the payload, padded to a multiple of 4 bytes so that every
// chunk lies aligned in the reader's buffer. No chunk exceeds half the
// game's 102400-byte stream buffer.
//
// A collection holds many entries in one file, played by offset; each entry
// ends with an 8-byte chunk of size 0 after its "SCEl", which stops the
// reader there instead of running on into the next entry.
#pragma once

#include <cstdint>
#include <vector>

namespace mkdata {

// The game's stream buffer and the largest chunk it accepts.
inline constexpr int32_t kStreamBufferBytes = 102400;
inline constexpr int32_t kStreamChunkLimit = kStreamBufferBytes / 2;

struct StreamFormat {
  int32_t bits = 16;
  int32_t channels = 1;
  int32_t codec = 0;  // 0 plain, 2 IMA, 7 XA, 8 speech (16-bit mono)
  int32_t samplerate = 22050;
  int32_t blockspersecond = 15;
};

// The "PT" header payload of a format.
std::vector<uint8_t> mk_stream_header(const StreamFormat& format);

// One chunk: tag, size, payload, padding to 4 bytes.
void mk_stream_chunk(std::vector<uint8_t>& out, const char tag[4], const std::vector<uint8_t>& payload);

struct StreamFileSpec {
  StreamFormat format;
  // Interleaved samples (16-bit; 8-bit plain formats keep the high byte).
  std::vector<int16_t> samples;
  // Frames per data chunk; 0: the rate over the blocks per second. Cut down
  // so that a chunk stays within kStreamChunkLimit (XA: whole blocks).
  int32_t blockframes = 0;
  // Offset to write as "SCLl" (from the file start); -1 for none.
  int32_t loopoffset = -1;
  // Closes the file with the 8-byte chunk of size 0 (collection entries).
  bool collectionend = false;
};

// A file built from a spec, where its parts lie, and what the blocks hold.
struct StreamFile {
  std::vector<uint8_t> bytes;
  int32_t firstdata = 0;  // offset of the first "SCDl" chunk
  // Frames of each data chunk, in order.
  std::vector<int32_t> blockframes;
};
StreamFile mk_stream_file(const StreamFileSpec& spec);

// The frames per data chunk a spec gets.
int32_t mk_stream_blockframes(const StreamFileSpec& spec);

// A collection of entries in one file and the offset of each entry (every
// entry gets its closing chunk).
struct StreamCollection {
  std::vector<uint8_t> bytes;
  std::vector<int32_t> offsets;
};
StreamCollection mk_stream_collection(const std::vector<StreamFileSpec>& entries);

}  // namespace mkdata
