// ADPCM encoders (see adpcm_encoder.h).
#include "mkdata/adpcm_encoder.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "sound/adpcmdecode.h"

namespace mkdata {

namespace {

// Copies the low 16 bits in the byte order of the machine running the tool. memcpy is used because
// the target is a plain byte address with no promised alignment.
void put16(uint8_t* at, int32_t value) {
  const int16_t v = static_cast<int16_t>(value);
  std::memcpy(at, &v, 2);
}

// ---------------------------------------------------------------- IMA

// The nibble whose reconstruction lies nearest to the sample; the channel's
// predictor and step index move as the decoder will move them.
int32_t imanibble(int32_t sample, int32_t& predictor, int32_t& index) {
  const auto& row = imadifferences[static_cast<size_t>(index)];
  int32_t best = 0;
  // The largest possible start makes nibble 0 win the first comparison, so best and bestvalue are
  // set on the first pass.
  int64_t besterror = std::numeric_limits<int64_t>::max();
  int32_t bestvalue = predictor;
  for (int32_t n = 0; n < 16; ++n) {
    // The error is measured on the clamped value, because that is what the predictor becomes.
    // Clamping here also keeps the predictor within the 16 bits the header has for it.
    const int32_t value = std::clamp(predictor + row[static_cast<size_t>(n)], -32768, 32767);
    const int64_t error = std::abs(static_cast<int64_t>(value) - sample);
    if (error < besterror) {
      besterror = error;
      best = n;
      bestvalue = value;
    }
  }
  predictor = bestvalue;
  // Only the low three bits choose the step change, so nibbles 3 and 11 move the index alike. The
  // clamp matters because the next call uses the index to pick a row of imadifferences.
  index = std::clamp(index + imaindexsteps[static_cast<size_t>(best & 7)], 0, 88);
  return best;
}

// ---------------------------------------------------------------- XA

struct XaChoice {
  int32_t filter = 0;
  int32_t shift = 12;
  std::array<uint8_t, 28> nibbles{};
  // The last two reconstructed samples, s1 the newer. They seed the prediction of the channel's
  // next block.
  int16_t s1 = 0;
  int16_t s2 = 0;
};

// One channel's best block: every filter and shift tried, each sample given
// the nibble whose integer reconstruction is nearest, combinations whose
// reconstruction would leave 16 bits refused.
XaChoice xachoose(const std::array<int32_t, 28>& target, int16_t s1, int16_t s2) {
  XaChoice best;
  int64_t besterror = std::numeric_limits<int64_t>::max();
  for (int32_t filter = 0; filter < 4; ++filter) {
    const int32_t k0 = xafilters[static_cast<size_t>(filter)][0];
    const int32_t k1 = xafilters[static_cast<size_t>(filter)][1];
    for (int32_t shift = 0; shift < 13; ++shift) {
      const auto& row = xanibblesmmx[static_cast<size_t>(shift)];
      XaChoice c;
      c.filter = filter;
      c.shift = shift;
      int32_t a1 = s1;
      int32_t a2 = s2;
      int64_t error = 0;
      bool fits = true;
      // A combination is dropped as soon as its running error reaches the best so far; the test
      // after the loop then refuses it. Once a perfect block is found, besterror is 0 and later
      // combinations try no samples.
      for (size_t k = 0; k < 28 && fits && error < besterror; ++k) {
        const int32_t prediction = k0 * a1 + k1 * a2;
        int64_t nearest = std::numeric_limits<int64_t>::max();
        int32_t chosen = -1;
        int32_t value = 0;
        for (int32_t n = 0; n < 16; ++n) {
          // Prediction and differences carry 8 fractional bits. The shift rounds downwards: 1000
          // gives 3, and -1 gives -1, not 0.
          const int32_t x = (prediction + row[static_cast<size_t>(n)]) >> 8;
          if (x < -32768 || x > 32767) continue;
          const int64_t e = std::abs(static_cast<int64_t>(x) - target[k]);
          if (e < nearest) {
            nearest = e;
            chosen = n;
            value = x;
          }
        }
        // One nibble out of range is merely skipped; the combination fails only when all sixteen
        // are.
        if (chosen < 0) {
          fits = false;
          break;
        }
        c.nibbles[k] = static_cast<uint8_t>(chosen);
        // Squares need 64 bits: a single miss of 65535 already squares to 4294836225.
        error += nearest * nearest;
        // The older sample must take a1 before a1 is replaced. The history holds reconstructed
        // values, not the wanted ones, so later nibbles also correct earlier errors.
        a2 = a1;
        a1 = value;
      }
      // The strict comparison keeps the first of equals, that is the lower filter, then the lower
      // shift.
      if (fits && error < besterror) {
        besterror = error;
        c.s1 = static_cast<int16_t>(a1);
        c.s2 = static_cast<int16_t>(a2);
        best = c;
      }
    }
  }
  return best;
}

// Picks one channel out of the interleaved samples. With 2 channels, frame 28 and c 1, the first
// value comes from samples[57]. Places past the last whole frame stay 0.
std::array<int32_t, 28> xatarget(const std::vector<int16_t>& samples, int32_t channels, size_t frame, int32_t c) {
  std::array<int32_t, 28> t{};
  const size_t frames = samples.size() / static_cast<size_t>(channels);
  for (size_t k = 0; k < 28 && frame + k < frames; ++k) {
    t[k] = samples[(frame + k) * static_cast<size_t>(channels) + static_cast<size_t>(c)];
  }
  return t;
}

}  // namespace

// Any channel count but 2 takes the mono path and uses only the first predictor and index.
std::vector<uint8_t> mk_ima_encode(const std::vector<int16_t>& samples, int32_t channels, ImaEncoderState& state) {
  std::vector<uint8_t> out;
  if (channels == 2) {
    const size_t frames = samples.size() / 2;
    out.resize(frames);
    for (size_t f = 0; f < frames; ++f) {
      const int32_t l = imanibble(samples[2 * f], state.predictor[0], state.index[0]);
      const int32_t r = imanibble(samples[2 * f + 1], state.predictor[1], state.index[1]);
      out[f] = static_cast<uint8_t>((l << 4) | r);
    }
    return out;
  }
  out.resize((samples.size() + 1) / 2);
  for (size_t k = 0; k < samples.size(); ++k) {
    const int32_t n = imanibble(samples[k], state.predictor[0], state.index[0]);
    // The OR relies on resize having zeroed the bytes. Three samples give two bytes: samples 0 and
    // 1 share the first, sample 2 fills the high half of the second.
    out[k / 2] |= static_cast<uint8_t>((k & 1) == 0 ? n << 4 : n);
  }
  return out;
}

std::array<uint8_t, 8> mk_ima_header(const ImaEncoderState& state, int32_t channels) {
  std::array<uint8_t, 8> h{};
  for (int32_t c = 0; c < channels && c < 2; ++c) {
    put16(&h[static_cast<size_t>(4 * c)], state.predictor[static_cast<size_t>(c)]);
    put16(&h[static_cast<size_t>(4 * c + 2)], state.index[static_cast<size_t>(c)]);
  }
  return h;
}

std::vector<uint8_t> mk_xa_encode(const std::vector<int16_t>& samples, int32_t channels, XaEncoderState& state) {
  const size_t frames = samples.size() / static_cast<size_t>(channels);
  // Rounds up: 28 frames make one block, 29 make two, none make none.
  const size_t blocks = (frames + 27) / 28;
  std::vector<uint8_t> out;
  if (channels == 2) {
    out.resize(blocks * kXaStereoBlockBytes);
    for (size_t b = 0; b < blocks; ++b) {
      uint8_t* block = &out[b * kXaStereoBlockBytes];
      const XaChoice l = xachoose(xatarget(samples, 2, 28 * b, 0), state.history[0], state.history[1]);
      const XaChoice r = xachoose(xatarget(samples, 2, 28 * b, 1), state.history[2], state.history[3]);
      // Filters up to 3 and shifts up to 12 each fit four bits, so filter 2 left and 1 right give
      // 0x21.
      block[0] = static_cast<uint8_t>((l.filter << 4) | r.filter);
      block[1] = static_cast<uint8_t>((l.shift << 4) | r.shift);
      for (size_t k = 0; k < 28; ++k) block[2 + k] = static_cast<uint8_t>((l.nibbles[k] << 4) | r.nibbles[k]);
      // Both channels are chosen before the history is replaced, left pair first, which is also
      // the order the header writes.
      state.history = {l.s1, l.s2, r.s1, r.s2};
    }
    return out;
  }
  out.resize(blocks * kXaMonoBlockBytes);
  for (size_t b = 0; b < blocks; ++b) {
    uint8_t* block = &out[b * kXaMonoBlockBytes];
    const XaChoice m = xachoose(xatarget(samples, 1, 28 * b, 0), state.history[0], state.history[1]);
    block[0] = static_cast<uint8_t>((m.filter << 4) | m.shift);
    // Samples 0 and 1 go into block[1], samples 26 and 27 into block[14], the last of the 15
    // bytes.
    for (size_t k = 0; k < 28; ++k) block[1 + k / 2] |= static_cast<uint8_t>((k & 1) == 0 ? m.nibbles[k] << 4 : m.nibbles[k]);
    state.history[0] = m.s1;
    state.history[1] = m.s2;
  }
  return out;
}

std::array<uint8_t, 8> mk_xa_header(const XaEncoderState& state, int32_t channels) {
  std::array<uint8_t, 8> h{};
  for (int32_t i = 0; i < 2 * channels && i < 4; ++i) put16(&h[static_cast<size_t>(2 * i)], state.history[static_cast<size_t>(i)]);
  return h;
}

namespace {

template <typename State, typename Encode, typename Header>
std::vector<AdpcmBuffer> stream(const std::vector<int16_t>& samples, int32_t channels, int32_t frames, Encode encode,
                                Header header) {
  std::vector<AdpcmBuffer> out;
  // One state runs through the whole stream, starting from zeros, so cutting into buffers does not
  // reset the prediction.
  State state;
  const size_t total = samples.size() / static_cast<size_t>(channels);
  // At least one frame a piece, or the loop would never advance.
  const size_t piece = static_cast<size_t>(std::max(frames, 1));
  for (size_t at = 0; at < total; at += piece) {
    const size_t n = std::min(piece, total - at);
    const std::vector<int16_t> part(samples.begin() + static_cast<ptrdiff_t>(at * static_cast<size_t>(channels)),
                                    samples.begin() + static_cast<ptrdiff_t>((at + n) * static_cast<size_t>(channels)));
    AdpcmBuffer buffer;
    // The header must be built before encode runs, since encode moves the state on to the end of
    // the piece.
    const std::array<uint8_t, 8> h = header(state, channels);
    buffer.bytes.assign(h.begin(), h.end());
    const std::vector<uint8_t> data = encode(part, channels, state);
    buffer.bytes.insert(buffer.bytes.end(), data.begin(), data.end());
    // Counts real frames without padding: 70 frames in pieces of 28 give 28, 28 and 14, though the
    // last XA buffer still holds a full block.
    buffer.frames = static_cast<int32_t>(n);
    out.push_back(std::move(buffer));
  }
  return out;
}

}  // namespace

std::vector<AdpcmBuffer> mk_ima_stream(const std::vector<int16_t>& samples, int32_t channels, int32_t frames) {
  return stream<ImaEncoderState>(samples, channels, frames, mk_ima_encode, mk_ima_header);
}

// Rounds the buffer length down to whole blocks, but at least one: 100 becomes 84 and 10 becomes
// 28. Otherwise the silence padding a block would fall inside the stream and advance the state
// past the real samples.
std::vector<AdpcmBuffer> mk_xa_stream(const std::vector<int16_t>& samples, int32_t channels, int32_t frames) {
  // Buffers hold whole blocks except the last.
  return stream<XaEncoderState>(samples, channels, std::max(frames / 28, 1) * 28, mk_xa_encode, mk_xa_header);
}

}  // namespace mkdata
