// Movies of the data set: a deterministic intra-frame encoder (forward DCT,
// quantisation by the decoder's own table, zigzag order, the coefficient
// codes with the escape for the rest) and the ".DCT" clips, with their
// sound tracks, written for every movie row of the resource table.
//
// A movie file is a run of chunks, each an 8-byte header (tag, then the
// chunk's size including the header, little-endian) and its payload: one
// video chunk "mTCD" per frame (width, height and quantiser scale as 16-bit
// words at offsets 12, 14 and 20, the bit stream from offset 24), and the
// sound track's "SC" chunks as the stream writer lays them out (header,
// block count, one data block per frame, 16-bit mono at 22050 Hz, 15 blocks
// a second), closed by the track's end chunk "SCEl".
//
// The track leads the pictures by the player's priming count: its header,
// count and first kMovieSoundLead blocks come before the first video chunk,
// then each video chunk is followed by the block kMovieSoundLead frames on.
// So the player's sound reader primes without the picture reader having to
// hold more than the first frame.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "mkdata/writers.h"

namespace mkdata {

inline constexpr int32_t kMovieWidth = 320;
inline constexpr int32_t kMovieHeight = 240;
inline constexpr int32_t kMovieFrames = 30;  // two seconds at 15 frames a second
inline constexpr int32_t kMovieQuant = 4;

inline constexpr uint32_t kMovieVideoTag = 0x4443546D;  // "mTCD"
inline constexpr uint32_t kMovieEndTag = 0x6C454353;    // "SCEl"
inline constexpr int32_t kMovieChunkHeader = 8;
inline constexpr int32_t kMovieVideoHeader = 24;  // bit stream offset in a video chunk
inline constexpr int32_t kMovieSoundRate = 22050;
inline constexpr int32_t kMovieSoundBlocks = 15;  // blocks a second: one per frame
inline constexpr int32_t kMovieSoundLead = 15;    // blocks ahead of the pictures

// An image of 0xRRGGBB pixels, row by row.
struct MovieImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> rgb;
};

// One frame's bit stream (16-bit little-endian words, the last padded with
// zero bits) for an image whose sides are multiples of 16, at quantiser
// scale q (1..31).
std::vector<uint8_t> encode_movie_frame(const MovieImage& image, int32_t q);

// Frame `frame` of the clip titled `title`: a card in the clip's colours with
// the title in block letters, and bars that move from frame to frame.
MovieImage movie_clip_frame(std::string_view title, int32_t frame);

// The sound track of the clip `title`: kMovieFrames blocks of 16-bit mono
// samples, a two-note chime on a soft hum whose pitch follows the title.
std::vector<int16_t> movie_clip_sound(std::string_view title);

// A movie file of the given frames (all of one size, multiples of 16) with
// the sound track `samples` (16-bit mono at kMovieSoundRate; none when
// empty) cut into blockspersecond blocks a second, laid out as above.
std::vector<uint8_t> build_movie_file(const std::vector<MovieImage>& frames, int32_t q,
                                      const std::vector<int16_t>& samples,
                                      int32_t blockspersecond = kMovieSoundBlocks);

// A whole movie file of kMovieFrames frames of the clip `title` with its
// sound track.
std::vector<uint8_t> build_movie(std::string_view title);

// Every ".DCT" row of the resource table, titled by its name without the
// extension.
bool write_movies(const MkContext& ctx);

}  // namespace mkdata
