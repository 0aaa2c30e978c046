// The back-end operation table: every 3-D back end offers the same 35
// operations (BackEndOps) in a fixed slot order. The engine keeps seven rows
// of them: row 0 the software renderer (all null), row 1 the Glide back end,
// row 2 the PowerVR back end, rows 3 to 6 empty reserves. set3ddevice copies
// one row into the current operations (hwops), which are the only way the
// engine reaches a back end.
//
// The 3-D flag (active3d) is the capability record pointer of the started
// back end, null while the software renderer draws. Every drawing layer
// chooses its path by it and calls a slot of hwops only while it is set; a
// back end leaves a slot null where it has nothing to do, so no slot is
// called on a flag it does not own.
//
// Main thread only.
#pragma once

#include <cstdint>

// The one vertex format of the drawing slots: screen pixels, depth, 1/z,
// colour 0xAARRGGBB, a second colour, texture coordinates.
struct HWVertex {
  float x = 0, y = 0;
  float depth = 0;
  float oow = 0;  // 1/z
  uint32_t colour = 0;
  uint32_t colour2 = 0;
  float u = 0, v = 0;
};
static_assert(sizeof(HWVertex) == 32);

// The capability record hwdescribe fills; owned by the back end, valid
// until its next hwdescribe. Only its presence is used; the fields are
// informational.
struct BackEndCaps {
  uint32_t tag = 0;
  uint32_t recordsize = 128;
  uint32_t version = 0;
  uint16_t features = 0;
  uint16_t zero = 0;
  uint32_t texturesizes[7] = {};
  uint32_t formatcount = 0;
  const uint8_t* formatmap = nullptr;
  uint32_t secondcount = 0;
  const uint8_t* secondmap = nullptr;
  uint32_t modecount = 0;
  const void* modes = nullptr;
  uint32_t extracount = 0;
  const int32_t* extra = nullptr;
  char name[32] = {};
  uint32_t reserved = 0;
};

// What hwlockwindow hands out: direct access to the selected buffer.
struct HWLockRecord {
  uint8_t* pixels = nullptr;
  int32_t pitch = 0;   // bytes
  int32_t format = 0;  // a pixel-format id (Glide answers 10 for its 5:6:5 mode)
  uint32_t backend = 0;
};

// Pixel-format ids of the back ends, texture pages and display manager.
inline constexpr int32_t HWFMT_NONE = 0;
inline constexpr int32_t HWFMT_1555 = 3;
inline constexpr int32_t HWFMT_565 = 4;
inline constexpr int32_t HWFMT_888 = 5;
inline constexpr int32_t HWFMT_X888 = 6;
inline constexpr int32_t HWFMT_4444 = 7;

// State ids of hwsetstate.
inline constexpr int32_t HWSTATE_TEXTURE = 1;
inline constexpr int32_t HWSTATE_CULL = 2;
inline constexpr int32_t HWSTATE_FILTER = 3;
inline constexpr int32_t HWSTATE_CLEARCOLOUR = 4;
inline constexpr int32_t HWSTATE_DITHER = 6;
inline constexpr int32_t HWSTATE_BLEND = 7;
inline constexpr int32_t HWSTATE_COLOURKEY = 8;
inline constexpr int32_t HWSTATE_PVRFLAG = 9;
inline constexpr int32_t HWSTATE_DEPTH = 10;
inline constexpr int32_t HWSTATE_FOG = 13;
inline constexpr int32_t HWSTATE_FOGCOLOUR = 14;
inline constexpr int32_t HWSTATE_CLAMP = 15;
inline constexpr int32_t HWSTATE_GAMMA = 101;       // a float's bit pattern
inline constexpr int32_t HWSTATE_DEPTHBIAS = 102;   // a float's bit pattern
inline constexpr int32_t HWSTATE_SWAPINTERVAL = 103;

// A texture handle of a back end; null when none.
using HWTexture = void*;

// The 35 slots in their order. Integer results are 32-bit; "non-zero on
// success" unless said otherwise.
struct BackEndOps {
  BackEndCaps* (*hwdescribe)();                                   // 0
  int32_t (*hwdetect)();                                          // 1: score 0 (absent) .. 100
  int32_t (*hwinit)();                                            // 2
  int32_t (*hwshutdown)();                                        // 3
  int32_t (*hwselectdevice)(int32_t board);                       // 4: 0 no such board
  int32_t (*hwsetvideomode)(int32_t mode, int32_t colourbuffers, int32_t auxbuffers);  // 5
  HWTexture (*hwalloctexture)(int32_t width, int32_t height, int32_t format, int32_t reserved,
                              int32_t mipmap);                    // 6: null when out of memory
  HWTexture (*hwdownloadtexture)(HWTexture texture, const void* pixels, const void* palette);  // 7
  int32_t (*hwfreetextures)();                                    // 8
  int32_t (*hwselectbuffer)(int32_t buffer);                      // 9: 1 front, 2 back
  int32_t (*hwclearbuffer)();                                     // 10
  int32_t (*hwflushwindow)();                                     // 11
  int32_t (*hwswapbuffers)();                                     // 12
  int32_t (*hwwaitrender)();                                      // 13: 0 when idle
  int32_t (*hwstatus)(int32_t query);                             // 14
  int32_t (*hwclipwindow)(int32_t left, int32_t top, int32_t right, int32_t bottom);  // 15
  int32_t (*hwsetstate)(int32_t id, uintptr_t value);             // 16: 0 for an unknown id
  int32_t (*hwsettexture)(HWTexture texture);                     // 17
  HWLockRecord* (*hwlockwindow)();                                // 18: null on failure
  int32_t (*hwunlockwindow)(HWLockRecord* lock);                  // 19
  int32_t (*hwreadregion)(int32_t x, int32_t y, int32_t width, int32_t height, void* destination);       // 20
  int32_t (*hwwriteregion)(int32_t x, int32_t y, int32_t width, int32_t height, const void* source);     // 21
  int32_t (*hwdrawquad)(const HWVertex* a, const HWVertex* b, const HWVertex* c, const HWVertex* d);     // 22
  int32_t (*hwdrawquadlist)(int32_t count, const HWVertex* vertices, const int32_t* indices);           // 23
  int32_t (*hwdrawquadstrip)(int32_t count, const HWVertex* vertices, const int32_t* indices);          // 24
  int32_t (*hwdrawtriangle)(const HWVertex* a, const HWVertex* b, const HWVertex* c);                   // 25
  int32_t (*hwdrawtrianglelist)(int32_t count, const HWVertex* vertices, const int32_t* indices);       // 26
  int32_t (*hwdrawtrianglestrip)(int32_t count, const HWVertex* vertices, const int32_t* indices);      // 27
  int32_t (*hwdrawtrianglefan)(int32_t count, const HWVertex* vertices, const int32_t* indices);        // 28
  int32_t (*hwdrawline)(const HWVertex* a, const HWVertex* b);                                          // 29
  int32_t (*hwdrawlinelist)(int32_t count, const HWVertex* vertices, const int32_t* indices);           // 30
  int32_t (*hwdrawlinestrip)(int32_t count, const HWVertex* vertices, const int32_t* indices);          // 31
  int32_t (*hwdrawpoint)(const HWVertex* a);                                                            // 32
  int32_t (*hwdrawpointlist)(int32_t count, const HWVertex* vertices, const int32_t* indices);          // 33
  int32_t (*hwdrawpoints)(int32_t count, const HWVertex* vertices);                                     // 34
};
static_assert(sizeof(BackEndOps) == 35 * sizeof(void (*)()), "35 slots, nothing else");

inline constexpr int32_t BACKEND_ROWS = 7;
inline constexpr int32_t BACKEND_SOFTWARE = 0;
inline constexpr int32_t BACKEND_GLIDE = 1;
inline constexpr int32_t BACKEND_POWERVR = 2;

// The current operations; all null until set3ddevice selects a row that
// holds a back end.
extern BackEndOps hwops;
// The 3-D flag: the started back end's capability record, null in software.
extern BackEndCaps* active3d;

// Row n (outside 0..6: row 0) becomes the current row and its slots the
// current operations. Returns the last slot copied (callers ignore it).
decltype(BackEndOps::hwdrawpoints) set3ddevice(int32_t n);
int32_t get3ddevice();
// The row count, empty rows included: 7.
int32_t num3ddevices();

// Puts a back end into a row (the back ends fill rows 1 and 2; tests put a
// recording back end into a reserve row). Row 0 stays the software row.
// 1 when stored.
int32_t setbackendrow(int32_t row, const BackEndOps& ops);
const BackEndOps& backendrow(int32_t row);

// What the scene set-up does around detection: the settings say software
// before hwdetect and the working accelerator after it, so that a crash
// inside detection leaves software chosen for the next start. Either may
// be null.
struct BackEndDetectHooks {
  void (*beforedetect)();
  void (*afterdetect)();
};

// The back-end selection of a match start, from the "3D Accelerator"
// setting (0 software, 1 Glide, 2 PowerVR): with 0 the 3-D flag is cleared
// and no slot is called. Otherwise the row is selected, probed (hwdetect,
// between the hooks), described (its record becomes the 3-D flag), started
// (hwinit), board 0 selected, video mode 1 with 2 colour buffers and 1
// depth buffer set, and the states swap interval 0, depth buffer 1 and
// filtering 1 sent. A row that holds no back end, a null description or a
// failed hwinit, hwselectdevice or hwsetvideomode ends on software: the back
// end is shut down (when it was started), row 0 selected and the flag
// cleared. Returns the 3-D flag.
BackEndCaps* start3dbackend(int32_t setting, const BackEndDetectHooks& hooks);

// Empties every row, selects none and clears the 3-D flag.
void resetbackends();

// Puts the built-in hardware back ends into their rows (Glide in row 1, PowerVR in row 2);
// the match start calls it before start3dbackend.
void installbackends();
