// PCM WAV files of captured device bytes (see audio.h).
#include <limits>

#include "platform/audio.h"
#include "platform/files.h"

namespace plat {

namespace {

// The RIFF header, the "fmt " chunk of 16 bytes and the "data" chunk's
// header.
constexpr size_t kWavHeader = 44;

// Lowest byte first, as RIFF wants it: 44100 (0xAC44) becomes 44 AC 00 00. The vector must already
// reach past at + 3.
void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}
void put16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}
// The parameter type accepts only four-letter literals; their closing zero is not written.
void puttag(std::vector<uint8_t>& out, size_t at, const char (&tag)[5]) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(tag[i]);
}

}  // namespace

std::vector<uint8_t> audio_wav_image(int32_t layout, int32_t rate, std::span<const uint8_t> data) {
  const int32_t frame = audio_frame_bytes(layout);
  // A frame size of 0 has to be caught first, because it is the divisor of the whole-frames test.
  // An empty result means refused.
  if (frame == 0 || rate <= 0 || rate > 192000 || data.size() % static_cast<size_t>(frame) != 0) return {};
  // Keeps the header's 32-bit size fields from wrapping.
  if (data.size() > std::numeric_limits<uint32_t>::max() - kWavHeader) return {};
  const uint16_t channels = (layout == 2 || layout == 8) ? 2 : 1;
  const uint16_t bits = (layout == 1 || layout == 2) ? 8 : 16;
  std::vector<uint8_t> out(kWavHeader + data.size());
  puttag(out, 0, "RIFF");
  // The RIFF size leaves out its own tag and size field: 100 data bytes make a 144-byte image and
  // the value 136.
  put32(out, 4, static_cast<uint32_t>(out.size() - 8));
  puttag(out, 8, "WAVE");
  puttag(out, 12, "fmt ");
  put32(out, 16, 16);
  put16(out, 20, 1);  // PCM
  put16(out, 22, channels);
  put32(out, 24, static_cast<uint32_t>(rate));
  // Bytes per second: 44100 frames of 4 bytes give 176400.
  put32(out, 28, static_cast<uint32_t>(rate * frame));
  put16(out, 32, static_cast<uint16_t>(frame));
  put16(out, 34, bits);
  puttag(out, 36, "data");
  put32(out, 40, static_cast<uint32_t>(data.size()));
  std::copy(data.begin(), data.end(), out.begin() + kWavHeader);
  return out;
}

bool audio_write_wav(std::string_view host_path, int32_t layout, int32_t rate, std::span<const uint8_t> data) {
  const std::vector<uint8_t> image = audio_wav_image(layout, rate, data);
  // Refused input leaves the file alone. Valid input without samples still gives a 44-byte image,
  // so it is written.
  return !image.empty() && replace_file(host_path, image);
}

}  // namespace plat
