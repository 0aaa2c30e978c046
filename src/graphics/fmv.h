// The movie frame decoder: one intra-coded frame's bit stream to a packed
// YUV frame buffer, and that buffer to the current 15- or 16-bit window.
//
// A frame is a grid of 16 x 16 macroblocks, each six 8 x 8 blocks of DCT
// coefficients (Cr, Cb, then the four luma blocks left to right, top to
// bottom). The stream holds, per block, a 10-bit DC and the AC coefficients
// as variable-length codes; a DC of 511 ends the frame.
//
// Decoding runs in two steps, as the movie player drives them:
//  1. fmvdecodevlc expands the stream into a list of 16-bit run/level words
//     (run in bits 10-15, level in bits 0-9 as two's complement; 0xFE00
//     ends a block, one more ends the frame);
//  2. fmvdecodemacroblock dequantises (fmvsetquant's table), transforms and
//     packs one macroblock after another from that list.
// Every stream, list and buffer is bounded by the size its caller gives;
// a stream that does not fit (an unknown code, a list or stream that runs
// out, a run past the block's 64 coefficients) ends the frame as corrupt.
//
// The packed frame buffer holds one 32-bit word per horizontal pixel pair:
// byte 0 Cr, byte 1 Cb, byte 2 the right pixel's Y, byte 3 the left pixel's
// Y, each a 7-bit value (the signed sample plus 64), so that sums and
// averages of whole words never carry between bytes.
//
// Main thread only (the tables are built on first use and kept).
#pragma once

#include <array>
#include <cstdint>
#include <span>

inline constexpr uint16_t FMV_ENDOFBLOCK = 0xFE00;
inline constexpr int32_t FMV_CORRUPT = -1;

// Expands one frame. stream: the chunk's bit stream of streambytes bytes
// (16-bit little-endian words; an odd last byte is never read); words: room
// for wordcapacity words. The number of words written (the last one the
// frame's closing 0xFE00), or FMV_CORRUPT when the stream holds an unknown
// code, ends inside a code, or needs more words than given; nothing is
// written beyond wordcapacity.
int32_t fmvdecodevlc(const uint8_t* stream, int32_t streambytes, uint16_t* words, int32_t wordcapacity);

// Builds the dequantisation table for quantiser scale q (the player calls it
// once per frame).
void fmvsetquant(int32_t q);
// The table fmvsetquant built (index p = 8 x horizontal + vertical frequency).
const std::array<int32_t, 64>& fmvquanttable();
// Where the k-th coefficient of a block (k = 0..63, 0 the DC) goes.
extern const std::array<uint8_t, 64> fmvzigzag;

// Decodes the macroblock whose words start the list into the packed frame
// buffer: frame[0] is the macroblock's top-left word, rows are width / 2
// words apart, 16 rows of 8 words. The number of words used, or FMV_CORRUPT
// (the list ends inside the macroblock, a block runs past 64 coefficients,
// the list is at the frame's end, or the frame span cannot hold 16 rows);
// nothing is written outside the frame span.
int32_t fmvdecodemacroblock(std::span<const uint16_t> words, std::span<uint32_t> frame, int32_t width);

// Decodes a whole expanded frame (macroblocks column by column: top to
// bottom, the columns left to right, as a movie file stores them)
// into a packed frame of width x height pixels (multiples of 16). 0 when
// every macroblock decoded or the frame ended early at its closing word,
// FMV_CORRUPT otherwise.
int32_t fmvdecodeframe(std::span<const uint16_t> words, std::span<uint32_t> frame, int32_t width, int32_t height);

// The scaling modes of fmvblitframe.
inline constexpr int32_t FMV_NORMAL = 0;       // one window pixel per frame pixel
inline constexpr int32_t FMV_DOUBLELINES = 1;  // doubled, every other window row untouched
inline constexpr int32_t FMV_DOUBLEROWS = 2;   // doubled, in-between rows averaged
inline constexpr int32_t FMV_DOUBLESMOOTH = 3; // doubled, pairs widened and rows averaged
// Doubled areas above this many pixels pause (relockwindow) before the
// in-between rows.
inline constexpr int32_t FMV_RELOCKAREA = 153600;

// Converts a packed frame of width x height pixels (frame holds at least
// width / 2 x height words) into the current window at (x, y), clipped to
// its clip rectangle by whole frame pixel pairs and rows. 0 done (also when
// too little is visible to draw), -1 a mode other than 0..3, -2 the window
// is not 15 or 16 bits deep, -3 a frame span smaller than its size.
int32_t fmvblitframe(int32_t x, int32_t y, std::span<const uint32_t> frame, int32_t width, int32_t height,
                     int32_t mode);

// The 7-bit clamp of a sample byte (two's complement).
uint8_t fmvclamp7(int32_t sample);
// Tests: forget the colour tables (the next blit rebuilds them).
void fmvreset();
