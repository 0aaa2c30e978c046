/*
 * Keeps a limited number of fonts loaded, each with its own cache of ready colour tables, so that
 * going back to a font or colour needs no new load or build. After FONTInit, FONTSelect loads or
 * activates a font, FONTSetColours finds or builds a table, and FONTDrawString prints through the
 * engine's shared textstate. Slots own their memory while the engine draws from it, so a freed
 * font must also leave the text state. Fonts and tables are dropped oldest first, however recently
 * used. Calls that can be refused return 0 on success and 1 otherwise.
 */
#include "shell/gamefonts.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "cmn/memory.h"
#include "graphics/fonts.h"
#include "graphics/palette.h"
#include "graphics/windows.h"
#include "shell/memalloc.h"
#include "shell/rfload.h"

namespace {

// One cached colour table: the engine's glyph buffer and the colours of
// the text state it goes with.
struct CacheEntry {
  uint8_t* table = nullptr;  // GLYPH_BUFFER bytes, block "FontTbl"
  uint32_t key = 0;
  uint32_t state = 0;
  uint32_t foreground = 0, background = 0;
  uint32_t ramp[16] = {};
  int32_t customramp = 0;
  uint32_t customcolours[16] = {};
};

// Has no destructor: freeslot must run before a slot is erased, or its blocks are lost. Copies
// share the same pointers.
struct Slot {
  uint8_t* data = nullptr;
  int32_t font = 255;  // 255: empty
  GlyphDraw writer = nullptr;
  std::vector<CacheEntry> cache;  // in use, oldest first
  int32_t currententry = -1;
};

struct FontTbl {
  int32_t ready = 0;
  int32_t capacity = FONT_SLOTS;
  int32_t cachesize = FONT_CACHE;
  std::vector<Slot> slots;  // loaded fonts, oldest first
  int32_t current = -1;
  int16_t box[4] = {0, 0, 0, 0};
  bool loadedonce = false;  // a font of ours has been made the engine's
};

FontTbl g_fonts;
int32_t g_loads = 0;
int32_t g_builds = 0;

void* loadrow(int32_t row) { return RFLoadById(row, MEM_VMM); }
FontLoader g_loader = loadrow;

void freeentry(CacheEntry& e) {
  if (e.table != nullptr) freeblock(e.table);
  e.table = nullptr;
}
void freeslot(Slot& s) {
  for (CacheEntry& e : s.cache) freeentry(e);
  s.cache.clear();
  if (s.data != nullptr) freeblock(s.data);
  s.data = nullptr;
}

// The pointer goes into a vector, so it must not be kept across a call that adds or drops slots.
Slot* currentslot() {
  if (g_fonts.current < 0 || g_fonts.current >= static_cast<int32_t>(g_fonts.slots.size())) return nullptr;
  return &g_fonts.slots[static_cast<size_t>(g_fonts.current)];
}

int32_t slotof(int32_t font) {
  for (size_t i = 0; i < g_fonts.slots.size(); ++i) {
    if (g_fonts.slots[i].font == font) return static_cast<int32_t>(i);
  }
  return -1;
}

// The engine's colour state into a cache entry and back.
void savecolours(CacheEntry& e) {
  const TextState& t = textstate;
  if (uint8_t* b = glyphbuffer()) std::memcpy(e.table, b, GLYPH_BUFFER);
  e.foreground = t.foreground;
  e.background = t.background;
  std::memcpy(e.ramp, t.ramp, sizeof e.ramp);
  e.customramp = t.customramp;
  std::memcpy(e.customcolours, t.customcolours, sizeof e.customcolours);
}
void loadcolours(const CacheEntry& e) {
  TextState& t = textstate;
  if (uint8_t* b = glyphbuffer()) std::memcpy(b, e.table, GLYPH_BUFFER);
  t.foreground = e.foreground;
  t.background = e.background;
  // Marks the colours as matching the table just copied in; setcolours clears this to force a
  // build.
  t.coloursset = 1;
  std::memcpy(t.ramp, e.ramp, sizeof t.ramp);
  t.customramp = e.customramp;
  std::memcpy(t.customcolours, e.customcolours, sizeof t.customcolours);
}

// Drops the slot's font and caches, the later slots moving down with theirs.
void dropslot(int32_t index) {
  freeslot(g_fonts.slots[static_cast<size_t>(index)]);
  g_fonts.slots.erase(g_fonts.slots.begin() + index);
  // Indices after the dropped slot shift: if slot 2 is current, dropping slot 0 makes it slot 1.
  // When the current slot itself goes, the caller must see that the text state no longer uses the
  // freed font.
  if (g_fonts.current == index) {
    g_fonts.current = -1;
  } else if (g_fonts.current > index) {
    --g_fonts.current;
  }
}

// Looks the table up by foreground alone, the background being fixed. A hit is copied into the
// text state; a miss is built there and then saved to the cache.
int32_t setcolours(uint32_t foreground, bool eight) {
  Slot* s = currentslot();
  if (g_fonts.ready == 0 || s == nullptr) return 1;
  const uint32_t key = foreground;
  for (size_t i = 0; i < s->cache.size(); ++i) {
    if (s->cache[i].key == key) {
      loadcolours(s->cache[i]);
      s->currententry = static_cast<int32_t>(i);
      return 0;
    }
  }
  // Build the table in the engine.
  ++g_builds;
  // Reads bytes 12 to 15, lowest first. The top byte is cast before shifting, because 128 or more
  // shifted by 24 does not fit a signed int.
  const uint32_t flags = static_cast<uint32_t>(s->data[12] | s->data[13] << 8 | s->data[14] << 16) |
                         static_cast<uint32_t>(s->data[15]) << 24;
  if (!eight && (flags & 2) != 0) {
    makeblendramp(foreground, FONT_BACKGROUND);
  } else {
    textstate.customramp = 0;
    textstate.coloursset = 0;  // build even when the pixel values repeat
    settextcolour(rgbtopixel(foreground), rgbtopixel(FONT_BACKGROUND));
  }
  if (eight && foreground != 0xFFFF0000u) {
    // A ramp from mid grey to the colour.
    for (int32_t i = 0; i < 16; ++i) {
      uint32_t c = 0;
      for (int sh = 0; sh < 24; sh += 8) {
        const int32_t comp = static_cast<int32_t>((foreground >> sh) & 255);
        // Moves from 128 towards the component in sixteenths: for 255, step 0 gives 128, step 8
        // gives 191 and step 15 gives 247. Results stay within 0..255, so none spills into the
        // next component.
        c |= static_cast<uint32_t>(128 + i * (comp - 128) / 16) << sh;
      }
      textstate.ramp[i] = rgbtopixel(c);
    }
  }
  // Store it: the next unused entry, or the oldest one dropped.
  if (static_cast<int32_t>(s->cache.size()) >= g_fonts.cachesize) {
    if (s->cache.empty()) return 1;
    // With room for three and keys 1, 2, 3, adding 4 leaves 2, 3, 4, the last in the block that
    // held 1. Erasing an entry frees nothing, as it holds only a pointer.
    CacheEntry oldest = s->cache.front();
    s->cache.erase(s->cache.begin());
    s->cache.push_back(oldest);  // its block is reused
  } else {
    CacheEntry e;
    e.table = static_cast<uint8_t*>(MEMAlloc("FontTbl", GLYPH_BUFFER, MEM_VMM | MEM_HIGH));
    if (e.table == nullptr) return 1;
    s->cache.push_back(e);
  }
  CacheEntry& e = s->cache.back();
  savecolours(e);
  // savecolours leaves the key alone, so without this a reused entry would still answer to its old
  // colour.
  e.key = key;
  e.state = FONT_BACKGROUND;
  s->currententry = static_cast<int32_t>(s->cache.size()) - 1;
  return 0;
}

}  // namespace

// The slot takes ownership of the block a loader returns and releases it with freeblock, so it
// must be allocated to match.
void FONTSetLoader(FontLoader loader) { g_loader = loader != nullptr ? loader : loadrow; }
// Failed loads count too, and neither FONTInit nor FONTShutdown resets the counters.
int32_t FONTLoadCount() { return g_loads; }
int32_t FONTBuildCount() { return g_builds; }

int32_t FONTInit() {
  // Resetting g_fonts while fonts are loaded would lose the only pointers to their blocks.
  if (g_fonts.ready != 0) FONTShutdown();
  g_fonts = FontTbl{};
  g_fonts.ready = 1;
  if (FONTSelect(0) != 0) {
    FONTShutdown();
    return 1;
  }
  return 0;
}

int32_t FONTShutdown() {
  for (Slot& s : g_fonts.slots) freeslot(s);
  g_fonts.slots.clear();
  g_fonts.current = -1;
  // Only a font of ours may be in the engine's text state.
  const bool ours = g_fonts.ready != 0 && g_fonts.loadedonce;
  g_fonts.ready = 0;
  g_fonts.loadedonce = false;
  // The engine must not keep drawing from freed fonts.
  if (ours) cleartextstate();
  return 0;
}

int32_t FONTActivate(int32_t slot) {
  if (g_fonts.ready == 0 || slot < 0 || slot >= static_cast<int32_t>(g_fonts.slots.size())) return 1;
  Slot& s = g_fonts.slots[static_cast<size_t>(slot)];
  if (setfont(s.data) == 0) return 1;
  // The font's own writer: a 1-bit font after a 4-bit one keeps its own.
  textstate.glyphdraw = s.writer;
  // After FONTSetCacheSize there is no entry to restore, and colours must be set anew.
  if (s.currententry >= 0 && s.currententry < static_cast<int32_t>(s.cache.size())) {
    loadcolours(s.cache[static_cast<size_t>(s.currententry)]);
  }
  g_fonts.current = slot;
  return 0;
}

int32_t FONTSelect(int32_t font) {
  if (g_fonts.ready == 0 || font < 0 || font >= FONT_COUNT) return 1;
  if (const int32_t slot = slotof(font); slot >= 0) return FONTActivate(slot);
  auto* data = static_cast<uint8_t*>(g_loader(kFontRows[font]));
  ++g_loads;
  if (data == nullptr) return 1;
  if (setfont(data) == 0) {  // a bad file: the current font stays
    freeblock(data);
    return 1;
  }
  // The oldest font goes only once setfont has accepted the new one. A failed load therefore costs
  // no slot, and the engine has already moved off the data freed here.
  if (static_cast<int32_t>(g_fonts.slots.size()) >= g_fonts.capacity) dropslot(0);
  Slot s;
  s.data = data;
  s.font = font;
  s.writer = textstate.glyphdraw;
  g_fonts.slots.push_back(std::move(s));
  g_fonts.loadedonce = true;
  g_fonts.current = static_cast<int32_t>(g_fonts.slots.size()) - 1;
  // Builds the first table of the empty cache. If this fails, the font is still loaded and current
  // despite the 1 returned.
  return FONTSetColours(FONT_DEFAULT_FOREGROUND, FONT_DEFAULT_BACKGROUND);
}

int32_t FONTGetCurrent(int32_t* font) {
  const Slot* s = currentslot();
  if (g_fonts.ready == 0 || s == nullptr || font == nullptr) return 1;
  *font = s->font;
  return 0;
}

int32_t FONTUnload(int32_t font) {
  if (g_fonts.ready == 0) return 1;
  const int32_t slot = slotof(font);
  if (slot < 0) return 1;
  // Must be read first, since dropslot sets current to -1. The oldest remaining font takes over;
  // with none left, drawing is refused until the next FONTSelect.
  const bool wascurrent = slot == g_fonts.current;
  dropslot(slot);
  if (wascurrent) {
    cleartextstate();
    if (!g_fonts.slots.empty()) FONTActivate(0);
  }
  return 0;
}

int32_t FONTSetSlotCount(int32_t count) {
  if (g_fonts.ready == 0 || count < 1) return 1;
  // Fonts are unloaded even when the count grows, so the caller has to select one again.
  for (Slot& s : g_fonts.slots) freeslot(s);
  g_fonts.slots.clear();
  g_fonts.current = -1;
  cleartextstate();
  g_fonts.capacity = count;
  return 0;
}
int32_t FONTGetSlotCount(int32_t* count) {
  if (g_fonts.ready == 0 || count == nullptr) return 1;
  *count = g_fonts.capacity;
  return 0;
}

int32_t FONTSetCacheSize(int32_t count) {
  if (g_fonts.ready == 0 || count < 1) return 1;
  for (Slot& s : g_fonts.slots) {
    for (CacheEntry& e : s.cache) freeentry(e);
    s.cache.clear();
    s.currententry = -1;
  }
  g_fonts.cachesize = count;
  return 0;
}
int32_t FONTGetCacheSize(int32_t* count) {
  if (g_fonts.ready == 0 || count == nullptr) return 1;
  *count = g_fonts.cachesize;
  return 0;
}

int32_t FONTSetColours(uint32_t foreground, uint32_t) {
  if (currentwindow.depth != 0 && currentwindow.depth <= 8) return FONTSetColours8(foreground, 0);
  // A foreground of 0 is replaced, so black has to be asked for with other bits set, as in
  // 0xFF000000.
  return setcolours(foreground == 0 ? 5 : foreground, false);
}
int32_t FONTSetColours8(uint32_t foreground, uint32_t) { return setcolours(foreground == 0 ? 1 : foreground, true); }

int32_t FONTGetColours(uint32_t* foreground, uint32_t* state) {
  const Slot* s = currentslot();
  if (g_fonts.ready == 0 || s == nullptr || s->currententry < 0) return 1;
  const CacheEntry& e = s->cache[static_cast<size_t>(s->currententry)];
  if (foreground != nullptr) *foreground = e.key;
  if (state != nullptr) *state = e.state;
  return 0;
}

int32_t FONTDrawString(int32_t flags, int32_t x, int32_t y, const char* text) {
  Slot* s = currentslot();
  if (g_fonts.ready == 0 || s == nullptr || text == nullptr) return 1;
  const int32_t w = textwidth256(text), h = fontheight();
  // The low two bits place the text horizontally, the next two vertically. Centred on 100, a text
  // 51 wide starts at 75.
  switch (flags & 3) {
    case FONT_CENTRE: x -= w / 2; break;
    case FONT_RIGHT: x -= w; break;
    default: break;
  }
  switch (flags & 12) {
    case FONT_MIDDLE: y -= h / 2; break;
    case FONT_BOTTOM: y -= h; break;
    default: break;
  }
  if ((flags & FONT_SHADOW) != 0) {
    // Black on black one pixel down and right, then the colours back.
    const int32_t entry = s->currententry;
    // Copied out because setcolours may move or reuse the entry. In a cache of one, black replaces
    // this table, and setting the colour back builds it again.
    const uint32_t key = entry >= 0 ? s->cache[static_cast<size_t>(entry)].key : FONT_DEFAULT_FOREGROUND;
    setcolours(0xFF000000u, currentwindow.depth != 0 && currentwindow.depth <= 8);
    printat(text, x + 1, y + 1);
    setcolours(key, currentwindow.depth != 0 && currentwindow.depth <= 8);
  }
  printat(text, x, y);
  // The box leaves out the shadow's extra pixel.
  g_fonts.box[0] = static_cast<int16_t>(x);
  g_fonts.box[1] = static_cast<int16_t>(y);
  g_fonts.box[2] = static_cast<int16_t>(x + w);
  g_fonts.box[3] = static_cast<int16_t>(y + h);
  return 0;
}

int32_t FONTPrintf(int32_t flags, int32_t x, int32_t y, const char* format, ...) {
  char buffer[256];
  va_list args;
  va_start(args, format);
  vtextformat(buffer, sizeof buffer, format, args);
  va_end(args);
  return FONTDrawString(flags, x, y, buffer);
}

int32_t FONTStringWidth(int32_t* width, int32_t* height, const char* text) {
  if (g_fonts.ready == 0 || currentslot() == nullptr || text == nullptr) return 1;
  if (width != nullptr) *width = textwidth256(text);
  if (height != nullptr) *height = fontheight();
  return 0;
}

int32_t FONTMeasuref(int32_t* width, int32_t* height, const char* format, ...) {
  char buffer[256];
  va_list args;
  va_start(args, format);
  vtextformat(buffer, sizeof buffer, format, args);
  va_end(args);
  return FONTStringWidth(width, height, buffer);
}

int32_t FONTStringWidthIn(int32_t font, int32_t* width, int32_t* height, const char* text) {
  if (g_fonts.ready == 0 || text == nullptr) return 1;
  const int32_t slot = slotof(font);
  if (slot < 0) return 1;
  TextState saved;
  // Measuring uses the engine's current font, so the other one is put in for a moment. The state
  // is restored even when setfont fails, and the current slot never changes.
  savetextstate(&saved);
  int32_t result = 1;
  if (setfont(g_fonts.slots[static_cast<size_t>(slot)].data) != 0) {
    if (width != nullptr) *width = textwidth256(text);
    if (height != nullptr) *height = fontheight();
    result = 0;
  }
  restoretextstate(&saved);
  return result;
}

int32_t FONTBestFit(int32_t* font, int32_t maxwidth, int32_t maxheight, const char* text) {
  if (g_fonts.ready == 0 || text == nullptr || font == nullptr) return 1;
  int32_t best = -1, bestw = -1, besth = -1;
  for (const Slot& s : g_fonts.slots) {
    int32_t w = 0, h = 0;
    // The limits are exclusive: a text 100 wide does not fit a maxwidth of 100.
    if (FONTStringWidthIn(s.font, &w, &h, text) != 0 || w >= maxwidth || h >= maxheight) continue;
    // The widest text, then the tallest line; later slots win ties.
    if (w > bestw || (w == bestw && h >= besth)) {
      best = s.font;
      bestw = w;
      besth = h;
    }
  }
  if (best < 0) return 1;
  *font = best;
  return 0;
}

int32_t FONTGetLastBox(int32_t* left, int32_t* top, int32_t* width, int32_t* height) {
  if (g_fonts.ready == 0) return 1;
  if (left != nullptr) *left = g_fonts.box[0];
  if (top != nullptr) *top = g_fonts.box[1];
  // The box stores edges, so sizes are differences; they are 0 from FONTInit until the first draw.
  if (width != nullptr) *width = g_fonts.box[2] - g_fonts.box[0];
  if (height != nullptr) *height = g_fonts.box[3] - g_fonts.box[1];
  return 0;
}
