// Movies of the data set: the frame encoder and the silent clips.
#include "mkdata/movie_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "graphics/fmv.h"
#include "graphics/fmvcodes.h"
#include "mkdata/stream_writer.h"
#include "mkdata/synth.h"
#include "shell/resfile.h"

namespace mkdata {

namespace {

// ---- bit writer: 16-bit little-endian words, bits from the top down --------

struct BitWriter {
  std::vector<uint8_t> bytes;
  uint32_t word = 0;
  // Between calls this stays in 0..15, because put() flushes as soon as the word is full.
  int32_t used = 0;  // bits in word

  // Appends the low count bits of value, highest first, and ignores the bits above them, so
  // negative numbers can be passed in two's complement. A value may straddle two words.
  void put(uint32_t value, int32_t count) {
    for (int32_t i = count - 1; i >= 0; --i) {
      word = word << 1 | ((value >> i) & 1u);
      if (++used == 16) flush();
    }
  }
  void flush() {
    bytes.push_back(static_cast<uint8_t>(word));
    bytes.push_back(static_cast<uint8_t>(word >> 8));
    word = 0;
    used = 0;
  }
  // Fills the last word with zero bits, which makes put() flush it; a word already complete adds
  // nothing. The bytes are moved out, so the writer is spent afterwards.
  std::vector<uint8_t> finish() {
    if (used > 0) put(0, 16 - used);
    return std::move(bytes);
  }
};

// ---- the coefficient codes by run and level -----------------------------------

struct CodeIndex {
  // [run][level]: index + 1 into fmvcodes, 0 when the pair has no code.
  std::array<std::array<uint8_t, 41>, 32> at{};
};

// Built on first use by turning the code table round, so that a pair is found without a search.
// Storing i + 1 keeps 0 free for "no code", and the uint8_t cells limit the table to 255 codes.
const CodeIndex& codeindex() {
  static const CodeIndex index = [] {
    CodeIndex c;
    for (size_t i = 0; i < fmvcodes.size(); ++i) c.at[fmvcodes[i].run][fmvcodes[i].level] = static_cast<uint8_t>(i + 1);
    return c;
  }();
  return index;
}

void putcode(BitWriter& out, std::string_view bits) { out.put(fmvcodebits(bits), fmvcodelength(bits)); }

// Writes a nonzero level after run zeros: the pair's code and a sign bit, or, for a pair without a
// code, the escape code and 16 bits, 6 of run and 10 of level in two's complement. Run 40 with
// level -2 gives 40 << 10 | 0x3FE = 41982. The caller keeps run at 62 or less and level within
// -511..511, so both fit.
void putcoefficient(BitWriter& out, int32_t run, int32_t level) {
  const int32_t magnitude = level < 0 ? -level : level;
  if (run < 32 && magnitude <= 40) {
    const uint8_t i = codeindex().at[static_cast<size_t>(run)][static_cast<size_t>(magnitude)];
    if (i != 0) {
      putcode(out, fmvcodes[i - 1U].bits);
      out.put(level < 0 ? 1 : 0, 1);
      return;
    }
  }
  putcode(out, FMV_ESCAPECODE);
  out.put(static_cast<uint32_t>(run) << 10 | (static_cast<uint32_t>(level) & 0x3FFu), 16);
}

// ---- the forward transform ---------------------------------------------------------

// c(k, n) = C(k) / 2 cos((2n + 1) k pi / 16), C(0) = sqrt(1/2): the
// orthonormal transform the decoder inverts.
const std::array<double, 64>& cosines() {
  static const std::array<double, 64> table = [] {
    std::array<double, 64> t{};
    for (int32_t k = 0; k < 8; ++k)
      for (int32_t n = 0; n < 8; ++n)
        t[static_cast<size_t>(8 * k + n)] =
            (k == 0 ? std::sqrt(0.5) : 1.0) / 2.0 * std::cos((2 * n + 1) * k * M_PI / 16.0);
    return t;
  }();
  return table;
}

// block[y][x] samples (-64..63) to F[8 i + j], i the horizontal frequency.
std::array<double, 64> forwarddct(const std::array<int32_t, 64>& block) {
  const std::array<double, 64>& c = cosines();
  std::array<double, 64> rows{};  // rows[y][i]: each row transformed along x
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t i = 0; i < 8; ++i) {
      double sum = 0;
      for (int32_t x = 0; x < 8; ++x) sum += c[static_cast<size_t>(8 * i + x)] * block[static_cast<size_t>(8 * y + x)];
      rows[static_cast<size_t>(8 * y + i)] = sum;
    }
  // The second pass runs down the columns of the first pass's result. Horizontal frequency becomes
  // the slow index here, and encodeblock() applies the zigzag and matrix tables to this order, so
  // swapping i and j would pair coefficients with the wrong steps.
  std::array<double, 64> out{};
  for (int32_t i = 0; i < 8; ++i)
    for (int32_t j = 0; j < 8; ++j) {
      double sum = 0;
      for (int32_t y = 0; y < 8; ++y) sum += c[static_cast<size_t>(8 * j + y)] * rows[static_cast<size_t>(8 * y + i)];
      out[static_cast<size_t>(8 * i + j)] = sum;
    }
  return out;
}

// The level the decoder multiplies by its table entry (q x M[p] x A[p] + 8)
// / 16, A the transform's scaling, stands for F = level x q x M[p] / 16.
double quantstep(int32_t q, size_t p) { return static_cast<double>(q) * fmvintramatrix[p] / 16.0; }

// Writes one block as a 10-bit DC value, the run and level pairs of the other coefficients in
// zigzag order, and the end-of-block code. DC is not divided by a step. q must be above 0, because
// it scales the divisor of the rest.
void encodeblock(BitWriter& out, const std::array<int32_t, 64>& block, int32_t q) {
  // A block of equal samples has no other frequencies, so the transform can be skipped. A sample
  // of 10 gives DC 80, and the lowest sample, -64, gives exactly -512.
  const bool flat = std::all_of(block.begin(), block.end(), [&](int32_t v) { return v == block[0]; });
  if (flat) {
    // DC only: 8 x the sample, the transform's gain at frequency 0.
    out.put(static_cast<uint32_t>(std::clamp(8 * block[0], -512, 510)) & 0x3FFu, 10);
    putcode(out, FMV_EOBCODE);
    return;
  }
  const std::array<double, 64> f = forwarddct(block);
  // The upper limit is 510 and not 511, because encode_movie_frame() writes 511 in this same
  // 10-bit place to end the frame.
  const int32_t dc = std::clamp(static_cast<int32_t>(std::lround(f[0])), -512, 510);
  out.put(static_cast<uint32_t>(dc) & 0x3FFu, 10);
  int32_t run = 0;
  // Starts at 1 because DC is already out. Zeros are only counted, and those after the last
  // nonzero level are never written; the end-of-block code stands for them.
  for (size_t k = 1; k < 64; ++k) {
    const size_t p = fmvzigzag[k];
    const double step = quantstep(q, p);
    // With q = 8 and a matrix entry of 16 the step is 8, so a coefficient of 20 becomes 2.5 and
    // rounds to level 3. The clamp keeps the level within the escape form's 10 bits.
    const int32_t level = std::clamp(static_cast<int32_t>(std::lround(f[p] / step)), -511, 511);
    if (level == 0) {
      ++run;
      continue;
    }
    putcoefficient(out, run, level);
    run = 0;
  }
  putcode(out, FMV_EOBCODE);
}

// Full white, 255, maps to (255 - 129) / 2 = 63. Black maps to -64.5, which rounds to -65, so the
// clamp is needed to bring it back to -64.
int32_t clampsample(double v) { return std::clamp(static_cast<int32_t>(std::lround(v)), -64, 63); }

// The 7-bit samples the decoder's colour tables invert: s = (C - 129) / 2
// for luma and for both chroma components (centred on 128).
struct Planes {
  std::vector<int32_t> y, cr, cb;  // y: width x height; chroma: a quarter
};

// Splits the picture into full-size luma and chroma of half the width and height. Both dimensions
// must be even for the chroma planes to match their size of a quarter.
Planes toplanes(const MovieImage& image) {
  Planes p;
  const int32_t w = image.width, h = image.height;
  p.y.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  p.cr.resize(p.y.size() / 4);
  p.cb.resize(p.y.size() / 4);
  auto channel = [&](int32_t x, int32_t y, int32_t shift) {
    return static_cast<double>((image.rgb[static_cast<size_t>(y * w + x)] >> shift) & 0xFF);
  };
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const double luma = 0.299 * channel(x, y, 16) + 0.587 * channel(x, y, 8) + 0.114 * channel(x, y, 0);
      p.y[static_cast<size_t>(y * w + x)] = clampsample((luma - 129.0) / 2.0);
    }
  for (int32_t y = 0; y < h / 2; ++y)
    for (int32_t x = 0; x < w / 2; ++x) {
      // Each chroma sample comes from the mean colour of a 2 x 2 square of pixels, so colour edges
      // soften while luma keeps its full detail.
      double r = 0, g = 0, b = 0;
      for (int32_t dy = 0; dy < 2; ++dy)
        for (int32_t dx = 0; dx < 2; ++dx) {
          r += channel(2 * x + dx, 2 * y + dy, 16) / 4.0;
          g += channel(2 * x + dx, 2 * y + dy, 8) / 4.0;
          b += channel(2 * x + dx, 2 * y + dy, 0) / 4.0;
        }
      const double cr = 0.5 * r - 0.418688 * g - 0.081312 * b + 128.0;
      const double cb = -0.168736 * r - 0.331264 * g + 0.5 * b + 128.0;
      p.cr[static_cast<size_t>(y * (w / 2) + x)] = clampsample((cr - 129.0) / 2.0);
      p.cb[static_cast<size_t>(y * (w / 2) + x)] = clampsample((cb - 129.0) / 2.0);
    }
  return p;
}

// Copies the 8 x 8 block whose top left sample is (x0, y0). pitch is the width of the plane
// itself, thus half the picture's width for chroma. Nothing is checked against the plane's size;
// the caller must stay inside.
std::array<int32_t, 64> cut(const std::vector<int32_t>& plane, int32_t pitch, int32_t x0, int32_t y0) {
  std::array<int32_t, 64> block{};
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x)
      block[static_cast<size_t>(8 * y + x)] = plane[static_cast<size_t>((y0 + y) * pitch + x0 + x)];
  return block;
}

// ---- the clips ----------------------------------------------------------------------

// Block letters, 5 x 7, for the titles of the movie rows.
struct Glyph {
  char c;
  std::array<std::string_view, 7> rows;
};
// Holds only some of the capitals, the digits and no lower case. A character without an entry
// leaves a blank place in the title, so a new movie name may need its letters added here.
constexpr Glyph kGlyphs[] = {
    {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
    {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
    {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
    {'G', {" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ####"}},
    {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'I', {" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
    {'N', {"#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"}},
    {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
    {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
    {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
    {'Y', {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'Z', {"#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"}},
    {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
    {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
    {'3', {"#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "}},
    {'4', {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}},
    {'5', {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "}},
    {'6', {"  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "}},
    {'7', {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "}},
    {'8', {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}},
    {'9', {" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "}},
};

const Glyph* glyph(char c) {
  for (const Glyph& g : kGlyphs)
    if (g.c == c) return &g;
  return nullptr;
}

// A small deterministic hash of the title for its colours.
uint32_t titlehash(std::string_view title) {
  // This is 32-bit FNV-1a, with the multiplication wrapping on purpose. The cast to uint8_t gives
  // the same hash whether char is signed or not. movie_clip_sound() takes its pitch from it too,
  // so a change alters both picture and sound.
  uint32_t h = 2166136261u;
  for (char c : title) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  return h;
}

uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF); }

// Clips the rectangle to the picture, which the sliding bars rely on when they are partly or
// wholly outside, as does a title too wide for the frame.
void fillrect(MovieImage& im, int32_t x0, int32_t y0, int32_t w, int32_t h, uint32_t colour) {
  for (int32_t y = std::max(0, y0); y < std::min(im.height, y0 + h); ++y)
    for (int32_t x = std::max(0, x0); x < std::min(im.width, x0 + w); ++x)
      im.rgb[static_cast<size_t>(y * im.width + x)] = colour;
}

}  // namespace

// Width and height should be multiples of 16, since a remainder at the right or bottom is not
// encoded. Each macroblock is six blocks: Cr, Cb and four of luma.
std::vector<uint8_t> encode_movie_frame(const MovieImage& image, int32_t q) {
  const Planes p = toplanes(image);
  const int32_t w = image.width, h = image.height;
  BitWriter out;
  // Macroblocks column by column, the order the player decodes them in.
  for (int32_t mx = 0; mx < w / 16; ++mx)
    for (int32_t my = 0; my < h / 16; ++my) {
      encodeblock(out, cut(p.cr, w / 2, 8 * mx, 8 * my), q);
      encodeblock(out, cut(p.cb, w / 2, 8 * mx, 8 * my), q);
      // b counts the luma blocks left to right, then down. For mx = 1, my = 0 and b = 3, the block
      // starts at x = 24, y = 8.
      for (int32_t b = 0; b < 4; ++b) encodeblock(out, cut(p.y, w, 16 * mx + 8 * (b % 2), 16 * my + 8 * (b / 2)), q);
    }
  // Stands where the next block's DC would be; encodeblock() never writes 511 there, so the two
  // cannot be confused.
  out.put(511, 10);  // end of frame
  return out.finish();
}

// Depends on nothing but the title and the frame number, so the same clip comes out on every run.
MovieImage movie_clip_frame(std::string_view title, int32_t frame) {
  MovieImage im;
  im.width = kMovieWidth;
  im.height = kMovieHeight;
  const uint32_t h = titlehash(title);
  const uint32_t background = rgb(16 + (h & 63), 24 + ((h >> 6) & 63), 48 + ((h >> 12) & 95));
  im.rgb.assign(static_cast<size_t>(im.width) * static_cast<size_t>(im.height), background);

  // Bars in three colours sliding across the top and the bottom.
  const uint32_t bars[3] = {rgb(220, 40, 40), rgb(240, 220, 60), rgb(40, 160, 230)};
  for (int32_t i = 0; i < 8; ++i) {
    // x runs from -48 up to the last column and moves 6 pixels a frame. At -48 a bar 24 wide is
    // fully hidden, so it slides in at the left instead of popping up. The bottom row mirrors x
    // and moves the other way.
    const int32_t x = (i * 48 + frame * 6) % (im.width + 48) - 48;
    fillrect(im, x, 16, 24, 40, bars[i % 3]);
    fillrect(im, im.width - 24 - x, 184, 24, 40, bars[(i + 1) % 3]);
  }

  // The title in block letters, scaled 4 x, centred on a light card.
  constexpr int32_t scale = 4;
  // A letter takes 5 columns and a gap of 1, and the gap after the last letter is taken off again:
  // five letters give 5 * 24 - 4 = 116 pixels.
  const int32_t textw = static_cast<int32_t>(title.size()) * 6 * scale - scale;
  const int32_t x0 = (im.width - textw) / 2;
  const int32_t y0 = (im.height - 7 * scale) / 2;
  fillrect(im, x0 - 12, y0 - 12, textw + 24, 7 * scale + 24, rgb(235, 235, 225));
  for (size_t n = 0; n < title.size(); ++n) {
    const Glyph* g = glyph(title[n]);
    if (g == nullptr) continue;
    for (int32_t r = 0; r < 7; ++r)
      for (int32_t c = 0; c < 5; ++c)
        if (g->rows[static_cast<size_t>(r)][static_cast<size_t>(c)] == '#')
          fillrect(im, x0 + (static_cast<int32_t>(n) * 6 + c) * scale, y0 + r * scale, scale, scale, rgb(20, 20, 40));
  }
  return im;
}

std::vector<int16_t> movie_clip_sound(std::string_view title) {
  constexpr int32_t rate = kMovieSoundRate;
  // As many samples as kMovieFrames sound blocks hold, because build_movie_file() lays down one
  // block for each frame.
  constexpr int32_t count = kMovieFrames * rate / kMovieSoundBlocks;
  // A base pitch between 330 and 660 Hz from the title; the second note a
  // fifth above, the hum an octave below.
  const int64_t base = 330000 + static_cast<int64_t>(titlehash(title) % 330) * 1000;
  constexpr int32_t half = count / 2;
  const Signal first = syn_apply(syn_osc(Wave::sine, half, rate, base, 9000),
                                 syn_adsr(half, rate / 100, rate / 4, 24000, rate / 8));
  Signal second = syn_apply(syn_osc(Wave::sine, count - half, rate, base * 3 / 2, 9000),
                            syn_adsr(count - half, rate / 100, rate / 4, 24000, rate / 4));
  // The silence in front makes the second note start where the first ends. With its own count -
  // half samples it reaches exactly count, even when count is odd.
  second.insert(second.begin(), half, 0);
  const Signal hum = syn_apply(syn_osc(Wave::triangle, count, rate, base / 2, 3000),
                               syn_adsr(count, rate / 10, 0, 65536, rate / 5));
  return syn_to16(syn_mix({{&first, 65536}, {&second, 65536}, {&hum, 65536}}));
}

// Interleaves sound and pictures: the track's opening chunks, kMovieSoundLead sound blocks, then
// each frame followed by one more block, and last the remaining blocks and the end. With a lead of
// 2 the order is block 0, block 1, frame 0, block 2, frame 1, block 3. Empty samples give a silent
// movie.
std::vector<uint8_t> build_movie_file(const std::vector<MovieImage>& frames, int32_t q,
                                      const std::vector<int16_t>& samples, int32_t blockspersecond) {
  // The sound track's chunks, taken apart: those before the first data
  // block (header, count), the data blocks, and the end.
  std::vector<std::vector<uint8_t>> lead, blocks, tail;
  if (!samples.empty()) {
    StreamFileSpec spec;
    spec.format.samplerate = kMovieSoundRate;
    spec.format.blockspersecond = blockspersecond;
    spec.samples = samples;
    const StreamFile track = mk_stream_file(spec);
    size_t at = 0;
    while (at + kMovieChunkHeader <= track.bytes.size()) {
      const uint8_t* c = track.bytes.data() + at;
      // The size is little-endian and counts the chunk's own header, since it is also the step to
      // the next chunk. The walk therefore relies on mk_stream_file() giving sizes that are above
      // 0 and stay inside the track.
      const size_t size = static_cast<size_t>(c[4] | c[5] << 8 | c[6] << 16 | c[7] << 24);
      std::vector<uint8_t> bytes(c, c + size);
      if (std::string_view(reinterpret_cast<const char*>(c), 4) == "SCDl") {
        blocks.push_back(std::move(bytes));
      } else if (blocks.empty()) {
        lead.push_back(std::move(bytes));
      } else {
        tail.push_back(std::move(bytes));
      }
      at += size;
    }
  }
  std::vector<uint8_t> file;
  auto append = [&](const std::vector<uint8_t>& chunk) { file.insert(file.end(), chunk.begin(), chunk.end()); };
  auto put16 = [&](size_t at, uint32_t v) {
    file[at] = static_cast<uint8_t>(v);
    file[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  auto put32 = [&](size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  for (const auto& c : lead) append(c);
  size_t nextblock = 0;
  // n is the total of blocks to have been written so far, not a number to add. Asking for more
  // than exist writes what is left, so sound shorter than the pictures needs no special case.
  auto blocksupto = [&](size_t n) {
    for (; nextblock < std::min(n, blocks.size()); ++nextblock) append(blocks[nextblock]);
  };
  blocksupto(kMovieSoundLead);
  for (size_t f = 0; f < frames.size(); ++f) {
    const MovieImage& image = frames[f];
    const std::vector<uint8_t> bits = encode_movie_frame(image, q);
    const size_t at = file.size();
    // The zero fill sets the header bytes that none of the lines below write. at is taken before
    // the file grows, so it stays the start of this chunk.
    file.resize(at + kMovieVideoHeader + bits.size(), 0);
    put32(at, kMovieVideoTag);
    put32(at + 4, static_cast<uint32_t>(kMovieVideoHeader + bits.size()));
    put16(at + 12, static_cast<uint32_t>(image.width));
    put16(at + 14, static_cast<uint32_t>(image.height));
    put16(at + 20, static_cast<uint32_t>(q));
    std::copy(bits.begin(), bits.end(), file.begin() + static_cast<std::ptrdiff_t>(at + kMovieVideoHeader));
    blocksupto(f + 1 + kMovieSoundLead);
  }
  // Sound that outlasts the pictures is still written in full, and before the end chunks.
  blocksupto(blocks.size());
  // With sound, the track's own closing chunks end the file. A silent movie has none, so a bare
  // header with the end tag is added.
  if (samples.empty()) {
    const size_t at = file.size();
    file.resize(at + kMovieChunkHeader, 0);
    put32(at, kMovieEndTag);
    put32(at + 4, kMovieChunkHeader);
  } else {
    for (const auto& c : tail) append(c);
  }
  return file;
}

std::vector<uint8_t> build_movie(std::string_view title) {
  std::vector<MovieImage> frames;
  for (int32_t f = 0; f < kMovieFrames; ++f) frames.push_back(movie_clip_frame(title, f));
  return build_movie_file(frames, kMovieQuant, movie_clip_sound(title));
}

// Makes a movie for each row of the resource table whose name ends in ".DCT", in capitals, and
// uses the name without those four characters as the title shown and as the seed of its colours
// and pitch. The first file that cannot be written ends the run.
bool write_movies(const MkContext& ctx) {
  for (const FileEntry& f : kRFFiles) {
    const std::string_view name = f.name;
    if (!name.ends_with(".DCT")) continue;
    const std::vector<uint8_t> movie = build_movie(name.substr(0, name.size() - 4));
    if (!mk_write_file(mk_dir_path(ctx, f.location) / std::string(name), movie)) return false;
  }
  return true;
}

}  // namespace mkdata
