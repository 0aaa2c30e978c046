// The palette manager: named ranges of the 256-entry palette, fed by the
// shape banks that draw into them.
//
// Each bank registered with a range leaves a histogram ("HIST") of the
// colours its 8-bit shapes really use. Building a range gathers them
// ("MEGAHIST"), merges the closest colours (weighted distance
// 2 dr^2 + 3 dg^2 + db^2) until the range's entries suffice, assigns them to
// the entries (127 always stays out of use), makes a new inverse colour map
// and remaps every bank's pixels to the final entries. Banks registered with
// a range that is built already are remapped at once.
//
// Every remap borrows the shape remap table as scratch and puts it back
// whole. Pixel value 255 is transparent and never remapped; 248-255 (flag
// bit 2) or 254-255 (flag bit 0) can be kept out as well.
//
// Main thread only. System tasks run between colours and between banks,
// so sound and timers keep going during a long build.
#pragma once

#include <cstdint>

inline constexpr int32_t PA_MAXRANGES = 16;
inline constexpr int32_t PA_MEGACOLOURS = 2500;

// Registration flags.
inline constexpr uint32_t PAF_KEEP254 = 0x1;     // entries 254 and 255 kept out of matching
inline constexpr uint32_t PAF_SOURCEPAL = 0x2;   // the source palette instead of the bank's own
inline constexpr uint32_t PAF_KEEP248 = 0x4;     // entries 248-255 kept out of matching

inline constexpr uint32_t PAR_BUILT = 0x1;

// One bank's (or one set of fixed colours') use of a range.
struct PaHist {
  char name[8] = {};
  uint32_t colours[256] = {};  // 0x00RRGGBB from the bank's palette; 255 is 0xFF000000
  int32_t counts[256] = {};    // pixels per index
  int32_t used[256] = {};      // 1 for first..first + number - 1
  uint8_t* bank = nullptr;     // none for fixed colours
  PaHist* next = nullptr;
  uint32_t flags = 0;
  int32_t first = 0, number = 0;
};

struct PaletteRange {
  char name[8] = {};
  int32_t first = 0;
  int32_t count = 0;
  int32_t needsbuild = 0;   // 1 once a histogram is attached, 0 after colours were set directly
  uint32_t flags = 0;       // PAR_BUILT: colours final, later banks remapped at once
  uint32_t colours[256] = {};  // 0x00RRGGBB by palette index
  PaHist* histograms = nullptr;
};

struct PaletteManagerState {
  int32_t rangecount = 0;
  uint8_t shapetype = 0;     // the 8-bit shape type; shapes of other types are never remapped
  int32_t current = -1;      // current range, -1 for none
  uint32_t flags = 0;        // current registration flags
  uint8_t source[768] = {};  // the source palette of PAUseShapePal
  uint32_t mask = 0;
  int32_t level = 0;
};
extern PaletteRange paletteranges[PA_MAXRANGES];
extern PaletteManagerState palettemanager;

void PAInit();
void PAShutdown();
// A range of entries first..last; -1 when they are outside 0..255, reversed
// or every range slot is taken.
int32_t PADefineRange(const char* name, int32_t first, int32_t last);
void PASelectRange(int32_t range);
void PAClearRange();
// Copies the palette shape's colours into the source palette and sets
// PAF_SOURCEPAL.
void PAUseShapePal(const uint8_t* paletteshape);
// Registers the bank with the current range, or remaps it now when the
// range is built.
void PAAddBank(uint8_t* bank);
void PARegisterBank(const char* name, int32_t range, uint8_t* bank, uint32_t flags);
// Drops what the ranges not yet built hold of the bank: its owner is
// freeing it, and building a range reads and remaps every bank it holds.
void PAForgetBank(const uint8_t* bank);
// Histogram of the bank's 8-bit pixels over palette entries first..first +
// number - 1 (RGB triples), attached to the range.
void PAAddBankHist(const char* name, int32_t range, uint8_t* bank, const uint8_t* palette, int32_t first,
                   int32_t number, uint32_t flags);
// number RGB triples, each counted once.
void PAAddFixedColours(const char* name, int32_t range, int32_t number, const uint8_t* colours, uint32_t flags);
void PASetRangeColours(int32_t range, const uint8_t* colours);
// The bank's palette shape (type 0x24 or 0x22) as 768 bytes at its first
// index; black where it says nothing or the bank has none.
void PAGetShapefilePal(uint8_t* bank, uint8_t* out);
void PABuildRanges();
void PABuildRange(int32_t range);

void PARemapBank(const uint32_t* colours, uint8_t* bank, int32_t first, int32_t number, uint32_t flags);
void PARemapBankOwnPal(int32_t range, uint8_t* bank, uint32_t flags);
void PARemapShape(uint8_t* shape, const uint8_t* palette, uint32_t flags);
void PAMapBankToRange(int32_t range, uint8_t* bank, int32_t start);
void PARemapBankToMask(uint8_t* bank);

void PAGetRangeRGB(int32_t range, uint8_t* out);
void PAGetRangeRGBClear(int32_t range, uint8_t* out);
// Colours of the ranges whose bit (1 << range) is set; black elsewhere.
void PAGatherMask(uint32_t mask, uint8_t* out);
// Colour matching then picks only the entries of those ranges (127 never):
// in-use flags and a new inverse map from the gathered colours.
void PAUploadMask(uint32_t mask);
void PASetMask(uint32_t mask);
void PASetFlags(uint32_t bits);
void PAClearFlags(uint32_t bits);
// A viewing aid: the 256 entries as 16 x 16 squares at the front page's top
// left. (It does not wait for a key: the engine has no key wait yet.)
void PAShowPalette();
