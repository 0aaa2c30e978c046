// The Glide back end (see glide.h).
#include "graphics/glide/glide.h"

#include <array>
#include <bit>
#include <cstring>

#include "cmn/monomem.h"
#include "cmn/threads.h"
#include "graphics/display.h"
#include "platform/module.h"

namespace {

using plat::GlideHwConfig;
using plat::GlideLfbInfo;
using plat::GlideTexInfo;
using plat::GlideVertex;

// The board's entry points, in the order they are taken.
struct GlideEntries {
  // These fields and kEntryNames must keep the same order, because loadlibrary copies the pointers
  // across as one block. A swapped pair would still pass the size check and call the wrong
  // function.
  void (*grGlideInit)();
  int32_t (*grSstQueryHardware)(GlideHwConfig*);
  void (*grGlideShutdown)();
  void (*grSstSelect)(int32_t);
  void (*grSstWinClose)();
  int32_t (*grSstWinOpen)(uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
  void (*grTexCombineFunction)(int32_t, int32_t);
  void (*grChromakeyValue)(uint32_t);
  void (*grAlphaTestReferenceValue)(int32_t);
  void (*grTexDownloadTable)(int32_t, int32_t, const void*);
  void (*grRenderBuffer)(int32_t);
  void (*grBufferClear)(uint32_t, int32_t, int32_t);
  void (*grBufferSwap)(int32_t);
  uint32_t (*grSstStatus)();
  void (*grSstIdle)();
  int32_t (*grSstIsBusy)();
  void (*grClipWindow)(int32_t, int32_t, int32_t, int32_t);
  void (*grColorCombine)(int32_t, int32_t, int32_t, int32_t, int32_t);
  void (*grAlphaCombine)(int32_t, int32_t, int32_t, int32_t, int32_t);
  void (*grAlphaBlendFunction)(int32_t, int32_t, int32_t, int32_t);
  void (*grCullMode)(int32_t);
  void (*grTexFilterMode)(int32_t, int32_t, int32_t);
  void (*grDitherMode)(int32_t);
  void (*grChromakeyMode)(int32_t);
  void (*grAlphaTestFunction)(int32_t);
  void (*grDepthBufferMode)(int32_t);
  void (*grDepthBufferFunction)(int32_t);
  void (*grDepthMask)(int32_t);
  void (*grFogColorValue)(uint32_t);
  void (*grFogMode)(int32_t);
  void (*grFogTable)(const uint8_t*);
  int32_t (*grLfbLock)(int32_t, int32_t, int32_t, int32_t, int32_t, GlideLfbInfo*);
  int32_t (*grLfbUnlock)(int32_t, int32_t);
  int32_t (*grLfbWriteRegion)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, const void*);
  int32_t (*grLfbReadRegion)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, void*);
  void (*grDrawTriangle)(const GlideVertex*, const GlideVertex*, const GlideVertex*);
  void (*grDrawLine)(const GlideVertex*, const GlideVertex*);
  void (*grDrawPoint)(const GlideVertex*);
  void (*grGammaCorrectionValue)(float);
  void (*grDepthBiasLevel)(int32_t);
  void (*grTexMipMapMode)(int32_t, int32_t, int32_t);
  void (*grTexCombine)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
  uint32_t (*grTexCalcMemRequired)(int32_t, int32_t, int32_t, int32_t);
  void (*grTexDownloadMipMap)(int32_t, uint32_t, int32_t, const GlideTexInfo*);
  uint32_t (*grTexMinAddress)(int32_t);
  uint32_t (*grTexMaxAddress)(int32_t);
  void (*grTexSource)(int32_t, uint32_t, int32_t, const GlideTexInfo*);
  void (*grTexClampMode)(int32_t, int32_t, int32_t);
  void (*grGlideGetVersion)(char*);
};
static_assert(sizeof(GlideEntries) == 49 * sizeof(void (*)()), "49 entry points");

// The number after @ is the size of the arguments in bytes and part of the exported name: the
// seven 4-byte arguments of grSstWinOpen give @28.
constexpr std::array<const char*, 49> kEntryNames = {
    "_grGlideInit@0",          "_grSstQueryHardware@4",    "_grGlideShutdown@0",
    "_grSstSelect@4",          "_grSstWinClose@0",         "_grSstWinOpen@28",
    "_grTexCombineFunction@8", "_grChromakeyValue@4",      "_grAlphaTestReferenceValue@4",
    "_grTexDownloadTable@12",  "_grRenderBuffer@4",        "_grBufferClear@12",
    "_grBufferSwap@4",         "_grSstStatus@0",           "_grSstIdle@0",
    "_grSstIsBusy@0",          "_grClipWindow@16",         "_grColorCombine@20",
    "_grAlphaCombine@20",      "_grAlphaBlendFunction@16", "_grCullMode@4",
    "_grTexFilterMode@12",     "_grDitherMode@4",          "_grChromakeyMode@4",
    "_grAlphaTestFunction@4",  "_grDepthBufferMode@4",     "_grDepthBufferFunction@4",
    "_grDepthMask@4",          "_grFogColorValue@4",       "_grFogMode@4",
    "_grFogTable@4",           "_grLfbLock@24",            "_grLfbUnlock@8",
    "_grLfbWriteRegion@32",    "_grLfbReadRegion@28",      "_grDrawTriangle@12",
    "_grDrawLine@8",           "_grDrawPoint@4",           "_grGammaCorrectionValue@4",
    "_grDepthBiasLevel@4",     "_grTexMipMapMode@12",      "_grTexCombine@28",
    "_grTexCalcMemRequired@16", "_grTexDownloadMipMap@16", "_grTexMinAddress@4",
    "_grTexMaxAddress@4",      "_grTexSource@16",          "_grTexClampMode@12",
    "_grGlideGetVersion@4"};

// Resolution codes of modes 0..12 (mode n is entry n - 1 of the mode list).
constexpr std::array<int32_t, 13> kResolutionOfMode = {0, 7, 8, 0, 1, 2, 3, 4, 5, 6, 9, 10, 11};

// The capability record's mode list: {two words, width, height, 16, 4}.
constexpr std::array<std::array<uint32_t, 6>, 12> kModeList = {{{0, 0, 640, 480, 16, 4},
                                                                {3, 2, 800, 600, 16, 4},
                                                                {2, 1, 320, 200, 16, 4},
                                                                {3, 3, 320, 240, 16, 4},
                                                                {3, 3, 400, 256, 16, 4},
                                                                {3, 3, 512, 384, 16, 4},
                                                                {3, 3, 640, 200, 16, 4},
                                                                {3, 3, 640, 350, 16, 4},
                                                                {3, 3, 640, 400, 16, 4},
                                                                {3, 3, 960, 720, 16, 4},
                                                                {1, 0, 856, 480, 16, 4},
                                                                {2, 1, 512, 256, 16, 4}}};
// The lengths of this table and the next are repeated as formatcount and secondcount in
// hwdescribe, so they have to change together.
constexpr uint8_t kFormatMap[9] = {0, 0, 2, 3, 4, 0, 6, 7, 8};
constexpr uint8_t kSecondMap[4] = {0, 0, 2, 0};

constexpr int32_t kTmu0 = 0;

// Colour bytes as floats 0.0 .. 255.0 for the vertex conversion.
constexpr std::array<float, 256> kByteFloats = [] {
  std::array<float, 256> t{};
  for (size_t i = 0; i < t.size(); ++i) t[i] = static_cast<float>(i);
  return t;
}();
constexpr uint32_t kTextureLine = plat::glide::line_2mb;

// All state of the back end, held in the single object g. A nonzero library means the pointers in
// gr are usable, which is why the operations test it before they touch the board. started is set
// only once a board was found and selected, so hwdetect can load the library without starting
// anything.
struct GlideBackEnd {
  plat::ModuleHandle library = 0;
  GlideEntries gr{};
  bool started = false;
  bool windowopen = false;
  bool exitregistered = false;
  GlideHwConfig hardware{};
  // Glide's own buffer number, one less than the number hwselectbuffer takes. Locks and region
  // copies use it too.
  int32_t renderbuffer = plat::glide::buffer_back;
  // The board takes the clear values and the swap interval as arguments, so they are held here
  // until the next clear or swap.
  uint32_t clearcolour = 0;
  int32_t depthclear = 0xFFFF;
  int32_t swapinterval = 1;
  // True while the combine units are set up for textured drawing. It has to match the board, since
  // hwsettexture skips the set-up when this says it is already right.
  bool textured = false;
  // Start of unused texture memory. Each allocation moves it up and hwfreetextures puts it back;
  // single textures are not given back.
  uint32_t nextfree = 0;
  GlideTexture* textures = nullptr;
  BackEndCaps caps{};
  // hwlockwindow hands out the address of this record, so one lock can be held at a time.
  HWLockRecord lock{};
  bool lockheld = false;
};

GlideBackEnd g;

// Loads the library and takes every entry point; false (and nothing kept)
// when the library or any entry point is missing.
bool loadlibrary() {
  if (g.library != 0) return true;
  const plat::ModuleHandle handle = plat::module_load(plat::kGlideLibName);
  if (handle == 0) return false;
  // Gathered locally first, so g.gr stays empty when a name is missing halfway.
  std::array<plat::ModuleFn, 49> entries{};
  for (size_t i = 0; i < kEntryNames.size(); ++i) {
    entries[i] = plat::module_symbol(handle, kEntryNames[i]);
    if (entries[i] == nullptr) {
      monoprint("GLIDE: %s is missing from %s\n", kEntryNames[i], plat::kGlideLibName);
      plat::module_free(handle);
      return false;
    }
  }
  // Every field of the table is a function pointer in the order of the
  // names: copy the pointers over as they are.
  static_assert(sizeof(entries) == sizeof(GlideEntries));
  std::memcpy(&g.gr, entries.data(), sizeof(GlideEntries));
  g.library = handle;
  return true;
}

void freelibrary() {
  if (g.library != 0) plat::module_free(g.library);
  g.library = 0;
  g.gr = GlideEntries{};
}

void freerecords() {
  while (g.textures != nullptr) {
    GlideTexture* next = g.textures->next;
    delete g.textures;
    g.textures = next;
  }
}

int32_t log2of(int32_t v) { return std::bit_width(static_cast<uint32_t>(v)) - 1; }

bool powerof2side(int32_t v) { return v >= 1 && v <= 256 && std::has_single_bit(static_cast<uint32_t>(v)); }

// ---- The 35 operations -------------------------------------------------------------

BackEndCaps* hwdescribe() {
  g.caps = BackEndCaps{};
  g.caps.tag = 0x33444658;
  g.caps.recordsize = 128;
  g.caps.version = 100;
  g.caps.features = 0x01DF;
  constexpr uint32_t sizes[7] = {1, 256, 1, 1, 256, 1, 1};
  std::memcpy(g.caps.texturesizes, sizes, sizeof sizes);
  g.caps.formatcount = 9;
  g.caps.formatmap = kFormatMap;
  g.caps.secondcount = 4;
  g.caps.secondmap = kSecondMap;
  g.caps.modecount = 12;
  g.caps.modes = kModeList.data();
  // At most one byte less than the field is copied, and the record was zeroed above, so the name
  // is always terminated.
  std::strncpy(g.caps.name, "3Dfx Voodoo", sizeof g.caps.name - 1);
  return &g.caps;
}

// Scores the board without starting the back end: 0 without a library or board, otherwise the
// score of the Glide version text.
int32_t hwdetect() {
  const bool wasloaded = g.library != 0;
  if (!loadlibrary()) return 0;
  g.gr.grGlideInit();
  int32_t score = 0;
  GlideHwConfig config{};
  if (g.gr.grSstQueryHardware(&config) != 0) {
    char version[80] = {};
    g.gr.grGlideGetVersion(version);
    version[79] = '\0';
    score = GLIDEversionscore(version);
  }
  // A probe leaves the board as it found it: a started back end keeps its
  // library and its board.
  if (!wasloaded) {
    g.gr.grGlideShutdown();
    freelibrary();
  }
  return score;
}

int32_t hwshutdown();

int32_t hwselectdevice(int32_t board) {
  if (g.library == 0 || board < 0 || board >= g.hardware.boards) return 0;
  g.gr.grSstSelect(board);
  return 1;
}

void shutdownatexit() { hwshutdown(); }

// Returns the number of boards, or 0. Order matters: the library must be loaded before
// grGlideInit, and the query must fill g.hardware before hwselectdevice compares board 0 against
// its count. The || keeps the selection from running after a failed query.
int32_t hwinit() {
  if (!loadlibrary()) return 0;
  g.gr.grGlideInit();
  // Without a board (or one that cannot be selected) nothing is started:
  // the library goes again, so a later start loads it afresh.
  if (g.gr.grSstQueryHardware(&g.hardware) == 0 || hwselectdevice(0) == 0) {
    g.gr.grGlideShutdown();
    freelibrary();
    g.hardware = GlideHwConfig{};
    return 0;
  }
  g.started = true;
  // Registered once, as a start after a shutdown would otherwise add the handler again.
  if (!g.exitregistered) {
    atexitfunc(shutdownatexit);
    g.exitregistered = true;
  }
  return g.hardware.boards;
}

// Does nothing unless hwinit succeeded, so the exit handler can follow an explicit shutdown. Glide
// is shut down while its pointers are still loaded; the texture records are plain memory and can
// go after the library.
int32_t hwshutdown() {
  if (g.started) {
    g.gr.grGlideShutdown();
    freelibrary();
    g.started = false;
    g.windowopen = false;
    g.textured = false;
    g.lockheld = false;
    freerecords();
  }
  return 1;
}

int32_t hwfreetextures();
int32_t hwsetstate(int32_t id, uintptr_t value);

// Opens the window for a mode and sets up the board's drawing state. Returns Glide's own result,
// or 0. The old window is closed before the new one opens, so a failed open leaves no window.
int32_t hwsetvideomode(int32_t mode, int32_t colourbuffers, int32_t auxbuffers) {
  if (g.library == 0 || mode < 0 || mode >= static_cast<int32_t>(kResolutionOfMode.size())) return 0;
  if (g.windowopen) {
    g.gr.grSstWinClose();
    g.windowopen = false;
  }
  // The mode is an index into kResolutionOfMode: mode 3, the 320 x 200 entry of kModeList, passes
  // resolution code 0.
  const int32_t opened = g.gr.grSstWinOpen(static_cast<uint32_t>(getmainwindow()),
                                           kResolutionOfMode[static_cast<size_t>(mode)], 0, 0, 0, colourbuffers,
                                           auxbuffers);
  if (opened == 0) return 0;
  // Texture allocation starts over with the new window, so handles from hwalloctexture are invalid
  // after a mode change and textures have to be allocated and downloaded again.
  hwfreetextures();
  g.gr.grTexCombineFunction(kTmu0, 1);
  g.gr.grChromakeyValue(0);
  g.gr.grAlphaTestReferenceValue(16);
  g.gr.grTexFilterMode(kTmu0, 1, 1);
  g.gr.grTexMipMapMode(kTmu0, 0, 0);
  g.gr.grTexCombine(kTmu0, 1, 0, 1, 0, 0, 0);
  // The same untextured set-up that hwsettexture uses for a null texture; textured is cleared
  // below to agree with it.
  g.gr.grColorCombine(1, 0, 0, 2, 0);
  g.gr.grAlphaCombine(1, 0, 0, 2, 0);
  g.gr.grAlphaBlendFunction(1, 5, 4, 0);
  g.textured = false;
  constexpr float one = 1.0f;
  // Replayed through hwsetstate, so the values kept in g are set along with the board. State 10
  // gets 2 when auxiliary buffers were asked for and 0 otherwise. The float goes in as its bit
  // pattern.
  const std::array<std::array<uintptr_t, 2>, 13> states = {{{1, 0},
                                                            {2, 1},
                                                            {3, 1},
                                                            {7, 1},
                                                            {8, 2},
                                                            {9, 0},
                                                            {4, 0},
                                                            {6, 1},
                                                            {10, auxbuffers != 0 ? 2u : 0u},
                                                            {13, 0},
                                                            {14, 0xFFFFFFFFu},
                                                            {15, 0},
                                                            {101, std::bit_cast<uint32_t>(one)}}};
  for (const auto& s : states) hwsetstate(static_cast<int32_t>(s[0]), s[1]);
  g.windowopen = true;
  return opened;
}

// Places a texture at nextfree and records it; no pixels are sent until hwdownloadtexture. Returns
// null for sides that are not powers of two up to 256, a ratio beyond 8 to 1, an unsupported
// format or too little memory. The fourth argument is ignored.
HWTexture hwalloctexture(int32_t width, int32_t height, int32_t format, int32_t, int32_t mipmap) {
  if (g.library == 0) return nullptr;
  const int32_t largest = GLIDElevelcode(std::max(width, height));
  const int32_t aspect = GLIDEaspectcode(width, height);
  const int32_t glideformat = GLIDEformatcode(format);
  if (largest < 0 || aspect < 0 || glideformat == 0) return nullptr;
  // A mip-mapped texture runs down to one texel.
  const int32_t smallest = mipmap != 0 ? 8 : largest;
  // Level codes run backwards: 0 is a side of 256 and 8 a single texel, so smallest is never below
  // largest.
  const uint32_t required = g.gr.grTexCalcMemRequired(smallest, largest, aspect, glideformat);
  const uint32_t top = g.gr.grTexMaxAddress(kTmu0);
  if (required == 0) return nullptr;
  // A texture that would straddle the 2 MB line starts at the line; the
  // space is checked where it finally starts.
  uint32_t start = g.nextfree;
  // With the line at 0x200000, a texture of 0x20000 bytes at 0x1F0000 has only 0x10000 left and
  // moves to the line. The gap stays unused until hwfreetextures.
  if (start < kTextureLine && required > kTextureLine - start) start = kTextureLine;
  // The start is compared with top first, because the unsigned difference would otherwise wrap
  // round to a huge value.
  if (start >= top || top - start <= required) return nullptr;
  auto* record = new (std::nothrow) GlideTexture;
  if (record == nullptr) return nullptr;
  record->info.smalllod = smallest;
  record->info.largelod = largest;
  record->info.aspect = aspect;
  record->info.format = glideformat;
  record->start = start;
  record->next = g.textures;
  g.textures = record;
  g.nextfree = start + required;
  return record;
}

// Sends pixels, palette or both; a null part is skipped. The palette goes to the table of the
// texture unit, not into the record, so it does not belong to one texture.
HWTexture hwdownloadtexture(HWTexture texture, const void* pixels, const void* palette) {
  auto* record = static_cast<GlideTexture*>(texture);
  if (g.library == 0) return texture;
  if (record != nullptr && pixels != nullptr) {
    record->info.data = pixels;
    g.gr.grTexDownloadMipMap(kTmu0, record->start, record->levelmask, &record->info);
  }
  if (palette != nullptr) g.gr.grTexDownloadTable(kTmu0, plat::glide::table_palette, palette);
  return texture;
}

// Drops every texture at once. The lowest address comes from the library, so nextfree is left
// alone without it. Handles given out earlier point to deleted records afterwards.
int32_t hwfreetextures() {
  if (g.library != 0) g.nextfree = g.gr.grTexMinAddress(kTmu0);
  freerecords();
  return 1;
}

// Selects a texture, or untextured drawing for null. The source is set on every call with a
// texture, while the combine units change only when switching between textured and untextured.
int32_t hwsettexture(HWTexture texture) {
  if (g.library == 0) return 1;
  const auto* record = static_cast<const GlideTexture*>(texture);
  if (record != nullptr) {
    g.gr.grTexSource(kTmu0, record->start, record->levelmask, &record->info);
    if (!g.textured) {
      g.gr.grColorCombine(3, 1, 0, 1, 0);
      g.gr.grAlphaCombine(3, 1, 0, 1, 0);
      g.textured = true;
    }
  } else if (g.textured) {
    g.gr.grColorCombine(1, 0, 0, 2, 0);
    g.gr.grAlphaCombine(1, 0, 0, 2, 0);
    g.textured = false;
  }
  return 1;
}

int32_t hwselectbuffer(int32_t buffer) {
  g.renderbuffer = buffer - 1;
  if (g.library != 0) g.gr.grRenderBuffer(buffer - 1);
  return 1;
}

int32_t hwclearbuffer() {
  if (g.library != 0) g.gr.grBufferClear(g.clearcolour, 0, g.depthclear);
  return 1;
}

int32_t hwflushwindow() { return 1; }

int32_t hwswapbuffers() {
  if (g.library != 0) g.gr.grBufferSwap(g.swapinterval);
  return 1;
}

// Query 1 asks whether the board is busy. Query 2 takes bits 12 to 27 of the status and counts
// down from 0xFFFF: a field of 0xFFF0 gives 15. Any other query waits until the board is idle and
// returns 0.
int32_t hwstatus(int32_t query) {
  if (g.library == 0) return 0;
  if (query == 1) return g.gr.grSstIsBusy();
  if (query == 2) return 0xFFFF - static_cast<int32_t>((g.gr.grSstStatus() >> 12) & 0xFFFF);
  g.gr.grSstIdle();
  return 0;
}

int32_t hwclipwindow(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (g.library != 0) g.gr.grClipWindow(left, top, right, bottom);
  return 1;
}

// Returns 1 when the state was accepted and 0 for an unknown id, a refused value or no library.
// Values arrive as one integer: textures as full pointers, the rest as their low 32 bits, with
// floats as bit patterns.
int32_t hwsetstate(int32_t id, uintptr_t value) {
  if (g.library == 0) return 0;
  const auto v = static_cast<uint32_t>(value);
  switch (id) {
    case HWSTATE_TEXTURE: hwsettexture(reinterpret_cast<HWTexture>(value)); return 1;
    case HWSTATE_CULL: g.gr.grCullMode(static_cast<int32_t>(v)); return 1;
    case HWSTATE_FILTER: g.gr.grTexFilterMode(kTmu0, static_cast<int32_t>(v), static_cast<int32_t>(v)); return 1;
    case HWSTATE_CLEARCOLOUR: g.clearcolour = v; return 1;
    case HWSTATE_DITHER: g.gr.grDitherMode(v != 0 ? 2 : 0); return 1;
    // Colour key and alpha test are set as a pair in each accepted branch, so neither is left over
    // from the previous value.
    case HWSTATE_COLOURKEY:
      if (v == 0) {
        g.gr.grChromakeyMode(0);
        g.gr.grAlphaTestFunction(7);
      } else if (v == 1) {
        g.gr.grChromakeyMode(1);
        g.gr.grAlphaTestFunction(4);
      } else if (v == 2) {
        g.gr.grChromakeyMode(0);
        g.gr.grAlphaTestFunction(4);
      } else {
        return 0;
      }
      return 1;
    case HWSTATE_DEPTH:
      // Value 0 leaves the buffer mode as it is and changes only the compare function and the
      // write mask; 1 and 2 are passed on as the mode itself.
      if (v == 0) {
        g.gr.grDepthBufferFunction(7);
        g.gr.grDepthMask(0);
      } else if (v == 1 || v == 2) {
        g.gr.grDepthBufferMode(static_cast<int32_t>(v));
        g.gr.grDepthBufferFunction(3);
        g.depthclear = 0xFFFF;
        g.gr.grDepthMask(1);
      } else {
        return 0;
      }
      return 1;
    case HWSTATE_FOG:
      if (v == 0) g.gr.grFogMode(0);
      return 1;
    case HWSTATE_FOGCOLOUR: g.gr.grFogColorValue(v); return 1;
    case HWSTATE_CLAMP: g.gr.grTexClampMode(kTmu0, 1, v == 0 ? 1 : 0); return 1;
    case HWSTATE_GAMMA: g.gr.grGammaCorrectionValue(std::bit_cast<float>(v)); return 1;
    case HWSTATE_DEPTHBIAS: {
      // Truncated to a 16-bit level; out-of-range floats (and NaN) give 0
      // rather than an undefined conversion.
      const float f = std::bit_cast<float>(v);
      // The lower limit is -32769 because truncation goes towards zero: -32768.9 still becomes
      // -32768, which fits 16 bits.
      const int32_t level = (f > -32769.0f && f < 32768.0f) ? static_cast<int32_t>(static_cast<int16_t>(f)) : 0;
      g.gr.grDepthBiasLevel(level);
      return 1;
    }
    case HWSTATE_SWAPINTERVAL: g.swapinterval = static_cast<int32_t>(v); return 1;
    default: return 0;
  }
}

// Locks the current render buffer for writing and returns the record in g, or null when a lock is
// already held or Glide refuses. Glide needs info.size filled in before the call.
HWLockRecord* hwlockwindow() {
  if (g.library == 0 || g.lockheld) return nullptr;
  GlideLfbInfo info{};
  info.size = sizeof info;
  if (g.gr.grLfbLock(plat::glide::lfb_write, g.renderbuffer, 0, 0, 0, &info) == 0) return nullptr;
  g.lock = HWLockRecord{static_cast<uint8_t*>(info.pointer), static_cast<int32_t>(info.stride), 10,
                        static_cast<uint32_t>(g.renderbuffer)};
  g.lockheld = true;
  return &g.lock;
}

int32_t hwunlockwindow(HWLockRecord* lock) {
  // Only the record this back end handed out is unlocked.
  if (lock == &g.lock && g.lockheld && g.library != 0) {
    // Uses the buffer stored at lock time, because hwselectbuffer may have changed renderbuffer
    // since.
    g.gr.grLfbUnlock(plat::glide::lfb_write, static_cast<int32_t>(g.lock.backend));
    g.lockheld = false;
  }
  return 1;
}

// Rows are 2 bytes per pixel with no padding, so destination needs width * height * 2 bytes. The
// width limit keeps the row size at 65534 or less, within 16 bits.
int32_t hwreadregion(int32_t x, int32_t y, int32_t width, int32_t height, void* destination) {
  if (g.library == 0 || width <= 0 || width > 0x7FFF) return 0;
  return g.gr.grLfbReadRegion(g.renderbuffer, x, y, width, height, width * 2, destination);
}

int32_t hwwriteregion(int32_t x, int32_t y, int32_t width, int32_t height, const void* source) {
  if (g.library == 0 || width <= 0 || width > 0x7FFF) return 0;
  return g.gr.grLfbWriteRegion(g.renderbuffer, x, y, 0, width, height, width * 2, source);
}

// ---- Drawing -----------------------------------------------------------------------

int32_t triangle(const HWVertex& a, const HWVertex& b, const HWVertex& c) {
  // The library is not checked here, so each caller must do it first: the pointers in gr are null
  // without one.
  const GlideVertex ga = GLIDEvertex(a), gb = GLIDEvertex(b), gc = GLIDEvertex(c);
  g.gr.grDrawTriangle(&ga, &gb, &gc);
  return 1;
}

// Split along the diagonal from a to c; both halves follow the order of the corners, so they face
// the same way.
int32_t hwdrawquad(const HWVertex* a, const HWVertex* b, const HWVertex* c, const HWVertex* d) {
  if (g.library == 0) return 0;
  triangle(*a, *b, *c);
  return triangle(*a, *c, *d);
}

int32_t hwdrawquadlist(int32_t count, const HWVertex* v, const int32_t* i) {
  if (g.library == 0) return 0;
  for (int32_t q = 0; q < count; ++q, i += 4) {
    triangle(v[i[0]], v[i[1]], v[i[2]]);
    triangle(v[i[0]], v[i[2]], v[i[3]]);
  }
  return 1;
}

// Neighbouring quads share two indices, so count quads read 2 * count + 2 of them. Quad 0 draws 0,
// 1, 2 and 1, 3, 2; quad 1 starts at index 2. The order in the second triangle keeps both facing
// the same way.
int32_t hwdrawquadstrip(int32_t count, const HWVertex* v, const int32_t* i) {
  if (g.library == 0) return 0;
  for (int32_t q = 0; q < count; ++q, i += 2) {
    // (p0, q0) then (p1, q1)
    triangle(v[i[0]], v[i[1]], v[i[2]]);
    triangle(v[i[1]], v[i[3]], v[i[2]]);
  }
  return 1;
}

int32_t hwdrawtriangle(const HWVertex* a, const HWVertex* b, const HWVertex* c) {
  if (g.library == 0) return 0;
  return triangle(*a, *b, *c);
}

int32_t hwdrawtrianglelist(int32_t count, const HWVertex* v, const int32_t* i) {
  if (g.library == 0) return 0;
  for (int32_t t = 0; t < count; ++t, i += 3) triangle(v[i[0]], v[i[1]], v[i[2]]);
  return 1;
}

// count is the number of triangles, so count + 2 indices are read. Odd triangles swap their first
// two corners to keep the winding of the even ones: triangle 1 draws indices 2, 1, 3.
int32_t hwdrawtrianglestrip(int32_t count, const HWVertex* v, const int32_t* i) {
  if (g.library == 0) return 0;
  for (int32_t t = 0; t < count; ++t) {
    if (t % 2 == 0) {
      triangle(v[i[t]], v[i[t + 1]], v[i[t + 2]]);
    } else {
      triangle(v[i[t + 1]], v[i[t]], v[i[t + 2]]);
    }
  }
  return 1;
}

int32_t hwdrawtrianglefan(int32_t count, const HWVertex* v, const int32_t* i) {
  if (g.library == 0) return 0;
  for (int32_t t = 0; t < count; ++t) triangle(v[i[0]], v[i[t + 1]], v[i[t + 2]]);
  return 1;
}

int32_t line(const HWVertex& a, const HWVertex& b) {
  const GlideVertex ga = GLIDEvertex(a), gb = GLIDEvertex(b);
  g.gr.grDrawLine(&ga, &gb);
  return 1;
}

int32_t hwdrawline(const HWVertex* a, const HWVertex* b) {
  if (g.library == 0) return 0;
  return line(*a, *b);
}

int32_t hwdrawlinelist(int32_t count, const HWVertex* v, const int32_t* i) {
  if (g.library == 0) return 0;
  for (int32_t l = 0; l < count; ++l, i += 2) line(v[i[0]], v[i[1]]);
  return 1;
}

// Each line starts where the last one ended, so count lines read count + 1 indices.
int32_t hwdrawlinestrip(int32_t count, const HWVertex* v, const int32_t* i) {
  if (g.library == 0) return 0;
  for (int32_t l = 0; l < count; ++l) line(v[i[l]], v[i[l + 1]]);
  return 1;
}

int32_t point(const HWVertex& a) {
  const GlideVertex ga = GLIDEvertex(a);
  g.gr.grDrawPoint(&ga);
  return 1;
}

int32_t hwdrawpoint(const HWVertex* a) {
  if (g.library == 0) return 0;
  return point(*a);
}

int32_t hwdrawpointlist(int32_t count, const HWVertex* v, const int32_t* i) {
  if (g.library == 0) return 0;
  for (int32_t p = 0; p < count; ++p) point(v[i[p]]);
  return 1;
}

int32_t hwdrawpoints(int32_t count, const HWVertex* v) {
  if (g.library == 0) return 0;
  for (int32_t p = 0; p < count; ++p) point(v[p]);
  return 1;
}

}  // namespace

BackEndOps GLIDEOps() {
  BackEndOps ops{};
  ops.hwdescribe = hwdescribe;
  ops.hwdetect = hwdetect;
  ops.hwinit = hwinit;
  ops.hwshutdown = hwshutdown;
  ops.hwselectdevice = hwselectdevice;
  ops.hwsetvideomode = hwsetvideomode;
  ops.hwalloctexture = hwalloctexture;
  ops.hwdownloadtexture = hwdownloadtexture;
  ops.hwfreetextures = hwfreetextures;
  ops.hwselectbuffer = hwselectbuffer;
  ops.hwclearbuffer = hwclearbuffer;
  ops.hwflushwindow = hwflushwindow;
  ops.hwswapbuffers = hwswapbuffers;
  // The one operation here set to null, so a caller has to test it before calling.
  ops.hwwaitrender = nullptr;
  ops.hwstatus = hwstatus;
  ops.hwclipwindow = hwclipwindow;
  ops.hwsetstate = hwsetstate;
  ops.hwsettexture = hwsettexture;
  ops.hwlockwindow = hwlockwindow;
  ops.hwunlockwindow = hwunlockwindow;
  ops.hwreadregion = hwreadregion;
  ops.hwwriteregion = hwwriteregion;
  ops.hwdrawquad = hwdrawquad;
  ops.hwdrawquadlist = hwdrawquadlist;
  ops.hwdrawquadstrip = hwdrawquadstrip;
  ops.hwdrawtriangle = hwdrawtriangle;
  ops.hwdrawtrianglelist = hwdrawtrianglelist;
  ops.hwdrawtrianglestrip = hwdrawtrianglestrip;
  ops.hwdrawtrianglefan = hwdrawtrianglefan;
  ops.hwdrawline = hwdrawline;
  ops.hwdrawlinelist = hwdrawlinelist;
  ops.hwdrawlinestrip = hwdrawlinestrip;
  ops.hwdrawpoint = hwdrawpoint;
  ops.hwdrawpointlist = hwdrawpointlist;
  ops.hwdrawpoints = hwdrawpoints;
  return ops;
}

// A side of 256 gives 0, 128 gives 1 and 1 gives 8; a side that is not a power of two up to 256
// gives -1.
int32_t GLIDElevelcode(int32_t side) { return powerof2side(side) ? 8 - log2of(side) : -1; }

// Equal sides give 3, 256 x 32 gives 0 and 32 x 256 gives 6. Ratios beyond 8 to 1 fall outside
// that range and give -1.
int32_t GLIDEaspectcode(int32_t width, int32_t height) {
  if (!powerof2side(width) || !powerof2side(height)) return -1;
  const int32_t code = 3 - (log2of(width) - log2of(height));
  return code >= 0 && code <= 6 ? code : -1;
}

// 0 stands for an unsupported format, which hwalloctexture refuses.
int32_t GLIDEformatcode(int32_t pixelformat) {
  switch (pixelformat) {
    case 2: return plat::glide::fmt_p8;
    case HWFMT_1555: return plat::glide::fmt_argb1555;
    case HWFMT_565: return plat::glide::fmt_rgb565;
    case HWFMT_4444: return plat::glide::fmt_argb4444;
    default: return 0;
  }
}

int32_t GLIDEversionscore(const char* version) {
  const char* p = version;
  while (*p != '\0' && (*p < '0' || *p > '9')) ++p;
  // Compared as text from the first digit on: 2.2 scores 90, exactly 2.3 scores 100 and 2.43
  // scores 95. Text without a digit leaves an empty string, which sorts lower and scores 90.
  const int c = std::strcmp(p, "2.3");
  return c < 0 ? 90 : c == 0 ? 100 : 95;
}

GlideVertex GLIDEvertex(const HWVertex& v) {
  GlideVertex out{};
  const std::array<float, 256>& f = kByteFloats;
  // A float of this size holds only steps of 1/16, so the sum rounds the position to that grid:
  // 10.3 becomes 786442.3125.
  out.x = v.x + 786432.0f;
  out.y = v.y + 786432.0f;
  out.a = f[v.colour >> 24];
  out.r = f[(v.colour >> 16) & 0xFF];
  out.g = f[(v.colour >> 8) & 0xFF];
  out.b = f[v.colour & 0xFF];
  out.ooz = v.depth * 65536.0f;
  out.oow = v.oow;
  // Texture coordinates go to Glide already multiplied by oow: u of 1.0 with oow 0.5 gives 127.5,
  // half of the full 255.
  out.sow = v.u * (v.oow * 255.0f);
  out.tow = v.v * (v.oow * 255.0f);
  return out;
}

const GlideTexture* GLIDEtextures() { return g.textures; }
uint32_t GLIDEnextfree() { return g.nextfree; }

void GLIDEReset() {
  // hwshutdown acts only on a started back end, so the two calls after it release what one that
  // was never started may hold; they do nothing when nothing is left.
  hwshutdown();
  freelibrary();
  freerecords();
  // Kept across the reset, because the exit handler stays registered and must not be added twice.
  const bool registered = g.exitregistered;
  g = GlideBackEnd{};
  g.exitregistered = registered;
}
