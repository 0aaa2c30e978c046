// Texture page slots, binding, uploads and texture coordinates.
#include "graphics/texpage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cmn/memory.h"
#include "cmn/timer.h"
#include "graphics/blit.h"
#include "graphics/palmanager.h"
#include "graphics/shapes.h"

// Keeps a fixed table of texture pages, each with a hardware texture and, for some, an ordinary
// window that holds the same picture. Shape files loaded while a page is selected join one shared
// list, of which each page owns a run. Building then draws those shapes into a window, converts it
// to the page's texel format and downloads it, continuing into further slots when shapes start
// beyond column 255. Create or select a page first, load its files next, then build, and only then
// ask for texture coordinates, since building sets the scales.
TexturePage texturepages[TXP_SLOTS];
// Two selections live here: current is the page whose files are loaded and from which chain steps
// are counted, and currentlevel is the chain page that uploads and edits act on. TXPBindLevel
// moves only currentlevel, so later levels still count from the same start.
TexturePageState texturepagestate;

namespace {

TexturePage* currentlevelpage() {
  const int32_t slot = texturepagestate.currentlevel;
  return slot >= 0 && slot < TXP_SLOTS ? &texturepages[slot] : nullptr;
}

// The chain member `steps` links after the current page; the walk stops at
// the chain's last page (a next of 0 ends the chain).
int32_t chainmember(int32_t steps) {
  int32_t slot = texturepagestate.current;
  if (slot < 0 || slot >= TXP_SLOTS) return -1;
  // Stopping at the last page means a step count past the chain's end yields that page, not an
  // error. This matters when buildchain ran out of slots and the chain is shorter than the shapes'
  // positions ask for.
  for (int32_t i = 0; i < steps && texturepages[slot].next != 0; ++i) slot = texturepages[slot].next;
  return slot;
}

// The two tables hold byte offsets from pixelbase. Nothing is checked here, so callers must clip x
// and y to the window first, as fillrect and keyfixup do.
uint8_t* pixeladdress(const WIND* window, int32_t x, int32_t y) {
  return window->pixelbase + window->rowtable[y] + window->columntable[x];
}

uint16_t pixel16(const WIND* window, int32_t x, int32_t y) {
  uint16_t p = 0;
  // Copied bytewise because the address is a plain byte pointer, which a 16-bit access could not
  // use without alignment and aliasing rules coming into play.
  std::memcpy(&p, pixeladdress(window, x, y), 2);
  return p;
}

void setpixel16(WIND* window, int32_t x, int32_t y, uint16_t value) {
  std::memcpy(pixeladdress(window, x, y), &value, 2);
}

// A window texel in the page's format. A 15-bit window of a format-3 page
// already holds its opacity bit (the key fix-up) and a 16-bit window of a
// format-4 page is the texture's own format; anything else is converted,
// 4:4:4:4 with empty and zero texels transparent.
uint16_t texel(uint16_t p, int32_t depth, int32_t format) {
  if ((depth == 15 && format == HWFMT_1555) || (depth == 16 && format == HWFMT_565)) return p;
  uint32_t r = 0, g = 0, b = 0;  // 5, 6 and 5 bits
  if (depth == 16) {
    r = p >> 11, g = (p >> 5) & 0x3F, b = p & 0x1F;
  } else {
    // Green is widened to 6 bits so that both depths share the packing below. The 15-bit texel
    // 0x7FFF gives r 31, g 62, b 31, which format 4444 packs as 0xFFFF.
    r = (p >> 10) & 0x1F, g = ((p >> 5) & 0x1F) << 1, b = p & 0x1F;
  }
  const bool empty = p == TXP_EMPTY || p == 0;
  switch (format) {
    case HWFMT_4444:
      if (empty) return 0;
      return static_cast<uint16_t>(0xF000u | (r >> 1) << 8 | (g >> 2) << 4 | (b >> 1));
    case HWFMT_1555:
      // Reached for 16-bit windows, such as the temporary one in TXPLoadImage. Pure red 0xF800
      // becomes 0xFC00: the opacity bit plus 31 in the red field. An empty or zero texel keeps the
      // bit clear.
      return static_cast<uint16_t>((empty ? 0u : 0x8000u) | r << 10 | (g >> 1) << 5 | b);
    default:
      return static_cast<uint16_t>(r << 11 | g << 5 | b);
  }
}

// Hands a window to the page's texture. A page without a texture (the
// allocation failed) has nothing to download into; binding it then draws
// untextured.
void download(const TexturePage& page, const WIND* w) {
  if (page.texture == nullptr || w == nullptr) return;
  // Rows are gathered into one gapless block because the window finds its rows through a table and
  // may not store them back to back. The download call receives no dimensions, so the window
  // should have the texture's size.
  std::vector<uint16_t> packed(static_cast<size_t>(w->width) * static_cast<size_t>(w->height));
  for (int32_t y = 0; y < w->height; ++y) {
    for (int32_t x = 0; x < w->width; ++x) {
      packed[static_cast<size_t>(y) * static_cast<size_t>(w->width) + static_cast<size_t>(x)] =
          texel(pixel16(w, x, y), w->depth, page.format);
    }
  }
  hwops.hwdownloadtexture(page.texture, packed.data(), nullptr);
}

void txpdownload(const TexturePage& page) { download(page, page.window); }

int32_t windowdepth(const TexturePage& page) { return page.format == HWFMT_565 ? 16 : 15; }

void fillrect(WIND* w, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t value) {
  // The right and bottom edges are exclusive. After clipping, a rectangle that lies outside the
  // window has x0 >= x1 or y0 >= y1 and the loops write nothing.
  x0 = std::max(x0, 0), y0 = std::max(y0, 0);
  x1 = std::min(x1, w->width), y1 = std::min(y1, w->height);
  for (int32_t y = y0; y < y1; ++y) {
    for (int32_t x = x0; x < x1; ++x) setpixel16(w, x, y, value);
  }
}

// Format-3 pages: empty texels become the key colour, every other texel
// gets its opacity bit. A texel that already holds the key colour stays the
// key: a kept page is fixed up again after every image added to it, and its
// uncovered texels must not turn opaque the second time.
void keyfixup(WIND* w, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  x0 = std::max(x0, 0), y0 = std::max(y0, 0);
  x1 = std::min(x1, w->width), y1 = std::min(y1, w->height);
  const uint16_t key = texturepagestate.keycolour;
  for (int32_t y = y0; y < y1; ++y) {
    for (int32_t x = x0; x < x1; ++x) {
      const uint16_t p = pixel16(w, x, y);
      // Setting the opacity bit twice changes nothing, so 0x001F becomes 0x801F and stays so on
      // later passes.
      setpixel16(w, x, y, p == TXP_EMPTY || p == key ? key : static_cast<uint16_t>(p | 0x8000u));
    }
  }
}

// Draws into a window with the drawing state put back afterwards.
template <typename Draw>
void drawinto(WIND* w, Draw draw) {
  WindowState saved;
  savewindowstate(&saved);
  setwindow(w);
  draw();
  restorewindowstate(&saved);
}

// ---- the shared shape-file list ------------------------------------------------

std::vector<uint8_t*> shapefiles;

// The new entry goes after the page's own; later entries of other pages
// move up. The page's chain members share its entries.
void insertfile(int32_t slot, uint8_t* file) {
  const int32_t first = texturepages[slot].firstfile, count = texturepages[slot].filecount + 1;
  // The position is just past the page's present run. With first 2 and three files, count is 4 and
  // the new file lands at index 5; a page starting at 5 then moves to 6. A new page with no files
  // inserts at its firstfile, pushing the run already there upward.
  const int32_t at = std::min(first + count - 1, static_cast<int32_t>(shapefiles.size()));
  shapefiles.insert(shapefiles.begin() + at, file);
  bool member[TXP_SLOTS] = {};
  // The walk only goes forward along next, so slot has to be the chain's first page for all
  // members to get the new range. The counter bounds the walk to the table size.
  for (int32_t n = slot, k = 0; k < TXP_SLOTS; n = texturepages[n].next, ++k) {
    member[n] = true;
    if (texturepages[n].next == 0) break;
  }
  for (int32_t i = 0; i < TXP_SLOTS; ++i) {
    TexturePage& other = texturepages[i];
    if ((other.flags & TXP_USED) == 0) continue;
    if (member[i]) {
      other.firstfile = first;
      other.filecount = count;
    } else if (other.firstfile >= at) {
      other.firstfile++;
    }
  }
}

// The 8-bit shapes of the page's files.
template <typename Visit>
void forpageshapes(const TexturePage& p, Visit visit) {
  for (int32_t f = p.firstfile; f < p.firstfile + p.filecount && f < static_cast<int32_t>(shapefiles.size()); ++f) {
    uint8_t* file = shapefiles[static_cast<size_t>(f)];
    for (int32_t i = 0; i < numshapes(file); ++i) {
      const uint8_t* shape = getshape(file, static_cast<uint32_t>(i));
      if (shape != nullptr && shapetype(shape) == SHAPE_8) visit(shape);
    }
  }
}

int32_t freeslot(int32_t from) {
  for (int32_t n = from; n < TXP_SLOTS; ++n) {
    if ((texturepages[n].flags & TXP_USED) == 0) return n;
  }
  return -1;
}

// Builds the chain from `slot`, one page per 256-column band.
void buildchain(int32_t slot) {
  // Runs once per 256-column band. A band in which no shape starts still gets a small page if a
  // later one is needed, because TXPShapeLevel takes the level straight from the column: a shape
  // at column 600 needs the third page even when the second is empty.
  int32_t pages = 1;
  const int32_t head = slot;
  for (int32_t band = 0;; band += 256) {
    TexturePage& p = texturepages[slot];
    int32_t extent = 0;
    bool later = false;
    forpageshapes(p, [&](const uint8_t* shape) {
      const uint32_t position = shapeposition(shape);
      const auto y = static_cast<int32_t>((position >> 16) & 0xFFF);
      if (y > 256) return;
      const int32_t x = static_cast<int32_t>(position & 0xFFF) - band;
      if (x >= 256) {
        later = true;
      } else if (x >= 0) {
        // Pages are square, so the larger of the right and bottom edges decides. A shape at (40,
        // 10) of 60 x 20 gives 100, and the size doubles from 2 up to 128. Only shapes that start
        // in this band count, and the size stops at 256.
        extent = std::max({extent, x + shapewidth(shape), y + shapeheight(shape)});
      }
    });
    int32_t size = 2;
    while (size < extent && size < 256) size *= 2;
    p.xorigin = band;
    p.width = p.height = size;
    // The scale depends on the size just chosen, so coordinates computed before the build would no
    // longer fit the page.
    p.uscale = p.vscale = 1.0f / static_cast<float>(size - 1);
    if (p.window != nullptr) freewindow(p.window);
    p.window = createwindowsimple(size, size, windowdepth(p), MEM_VMM);
    p.texture = hwops.hwalloctexture(size, size, p.format, 0, 0);
    texturepagestate.memory += size * size * 2;
    if (p.window != nullptr) {
      fillrect(p.window, 0, 0, size, size, TXP_EMPTY);
      drawinto(p.window, [&] {
        forpageshapes(p, [&](const uint8_t* shape) {
          // Every 8-bit shape of the files is passed, also those of other bands, with x negative
          // or beyond the window. A shape at column 250 is drawn at -6 in the second band, so the
          // drawing call has to clip.
          putshapetrans(shape, static_cast<int32_t>(shapeposition(shape) & 0xFFF) - band,
                        static_cast<int32_t>((shapeposition(shape) >> 16) & 0xFFF));
        });
      });
      // Must precede the download: texel passes a 15-bit window of this format through unchanged,
      // so the opacity bits have to be in the window already.
      if (p.format == HWFMT_1555) keyfixup(p.window, 0, 0, size, size);
      txpdownload(p);
    }
    if (p.flags & TXP_KEEP) {
      p.flags |= TXP_HASWINDOW;
    } else {
      if (p.window != nullptr) freewindow(p.window);
      p.window = nullptr;
      p.flags &= ~TXP_HASWINDOW;
    }
    // Clearing TXP_BUILD before the slot is copied below keeps TXPUploadAll from building the
    // continuation pages again as chains of their own when its loop reaches them.
    p.flags = (p.flags | TXP_LOADED) & ~(TXP_BUILD | TXP_DIRTY);
    if (!later) break;
    // Slot 0 never continues a chain: a next of 0 ends it.
    const int32_t n = freeslot(1);
    if (n < 0) {
      std::fprintf(stderr, "texture pages: all %d slots in use, page \"%.8s\" ends at column %d\n", TXP_SLOTS,
                   texturepages[head].name, band + 256);
      break;
    }
    p.next = n;
    // The copy hands on name, format, flags and file range. Window and texture must then be
    // cleared, or the next round would free the window that the previous page may still keep.
    texturepages[n] = p;
    texturepages[n].next = 0;
    texturepages[n].window = nullptr;
    texturepages[n].texture = nullptr;
    ++pages;
    slot = n;
  }
  // Stored in the first page only; continuation pages keep the value copied from it earlier.
  texturepages[head].chainlength = pages;
}

}  // namespace

void TXPReset(const void* active) {
  for (TexturePage& p : texturepages) {
    // Windows go before the slots are overwritten, as the slot holds the pointer. The listed shape
    // files are freed too, so shape pointers into them are dead afterwards.
    if (p.window != nullptr) freewindow(p.window);
    p = TexturePage{};
  }
  for (uint8_t* file : shapefiles) freeblock(file);
  shapefiles.clear();
  texturepagestate = TexturePageState{};
  texturepagestate.enabled = active != nullptr;
}

int32_t TXPCreatePage(const char* name, uint32_t creationflags) {
  int32_t slot = 0;
  while (slot < TXP_SLOTS && (texturepages[slot].flags & TXP_USED)) ++slot;
  if (slot == TXP_SLOTS) {
    std::fprintf(stderr, "texture pages: all %d slots in use, page \"%.8s\" refused\n", TXP_SLOTS,
                 name != nullptr ? name : "");
    return -1;
  }
  TexturePage& p = texturepages[slot];
  p = TexturePage{};
  // A name that fills the field is stored without a terminator, so anything printing it has to
  // bound the length.
  if (name != nullptr) std::memcpy(p.name, name, strnlen(name, sizeof p.name));
  p.flags = TXP_USED;
  if (creationflags & TXPC_BUILD) p.flags |= TXP_BUILD;
  if (creationflags & TXPC_KEEP) p.flags |= TXP_KEEP;
  if (creationflags & TXPC_OWNCOLOURS) p.flags |= TXP_OWNCOLOURS;
  if (creationflags & TXPC_SHOW) p.flags |= TXP_SHOW;
  // When both format flags are given, 4444 wins; with neither, the page is 565.
  p.format = (creationflags & TXPC_4444) ? HWFMT_4444 : (creationflags & TXPC_1555) ? HWFMT_1555 : HWFMT_565;
  p.width = p.height = 256;
  p.uscale = p.vscale = 1.0f / 256.0f;
  p.chainlength = 1;
  texturepagestate.current = texturepagestate.currentlevel = slot;
  texturepagestate.created++;
  return slot;
}

// Changes the selection without touching the hardware state; TXPBindPage does both. An invalid
// slot leaves the selection as it was.
void TXPSelectPage(int32_t slot) {
  if (slot < 0 || slot >= TXP_SLOTS) return;
  texturepagestate.current = texturepagestate.currentlevel = slot;
}

void TXPClearSelection() { texturepagestate.current = texturepagestate.currentlevel = -1; }

// Bits 8 to 10 of the shape's column give the band, and levels start at 1 because TXPBindLevel
// uses 0 for untextured. Column 300 is band 1, so level 2.
int32_t TXPShapeLevel(const uint8_t* shape) { return static_cast<int32_t>((shapeposition(shape) >> 8) & 7) + 1; }

float TXPShapeU(const uint8_t* shape, float x) {
  const uint32_t position = shapeposition(shape);
  const int32_t slot = chainmember(static_cast<int32_t>((position >> 8) & 7));
  if (slot < 0) return 0.0f;
  // The low 8 bits are the column within the band, and 0.5 aims at the texel's centre. For column
  // 300 and x 0 on a page built at size 128, this is 44.5 / 127, about 0.35. The result depends on
  // the current page, which must be selected beforehand.
  return (static_cast<float>(position & 0xFF) + x + 0.5f) * texturepages[slot].uscale;
}

float TXPShapeV(const uint8_t* shape, float y) {
  const uint32_t position = shapeposition(shape);
  // The page is still chosen by column, since pages of one chain can differ in size and so in
  // vertical scale.
  const int32_t slot = chainmember(static_cast<int32_t>((position >> 8) & 7));
  if (slot < 0) return 0.0f;
  return (static_cast<float>((position >> 16) & 0xFF) + y + 0.5f) * texturepages[slot].vscale;
}

void TXPBindPage(int32_t slot) {
  if (!texturepagestate.enabled || slot < 0 || slot >= TXP_SLOTS) return;
  // Has to be set before TXPBindLevel, which counts its steps from current.
  texturepagestate.current = slot;
  TXPBindLevel(1);
}

void TXPBindLevel(int32_t level) {
  if (!texturepagestate.enabled) return;
  if (level == 0) {
    hwops.hwsetstate(HWSTATE_TEXTURE, 0);
    return;
  }
  const int32_t slot = chainmember(level - 1);
  if (slot < 0) return;
  texturepagestate.currentlevel = slot;
  TexturePage& p = texturepages[slot];
  // Edits to the window reach the texture here, on the next bind, and not when they are made.
  if (p.flags & TXP_DIRTY) {
    download(p, p.window);
    p.flags &= ~TXP_DIRTY;
    if ((p.flags & TXP_SHOW) && p.window != nullptr) {
      // A viewing aid: the page at the front page's top left.
      WindowState saved;
      savewindowstate(&saved);
      setfrontpage();
      blitshape(p.window->pixelbase, 0, 0);
      restorewindowstate(&saved);
    }
  }
  hwops.hwsetstate(HWSTATE_TEXTURE, reinterpret_cast<uintptr_t>(p.texture));
}

// Set this before 1555 pages are fixed up. In a kept window, texels holding an earlier key no
// longer match and would turn opaque on the next whole-window pass.
void TXPSetKeyColour(uint16_t value) { texturepagestate.keycolour = value; }

void TXPAllocTexture(int32_t width, int32_t height) {
  TexturePage* p = currentlevelpage();
  if (!texturepagestate.enabled || p == nullptr || width <= 0 || height <= 0) return;
  p->texture = hwops.hwalloctexture(width, height, p->format, 0, 0);
  p->width = width, p->height = height;
  // Here the scale is 1 / width, while buildchain uses 1 / (size - 1), so coordinates depend on
  // which way the page got its texture.
  p->uscale = 1.0f / static_cast<float>(width);
  p->vscale = 1.0f / static_cast<float>(height);
  texturepagestate.memory += width * height * 2;
  p->flags |= TXP_LOADED;
}

// Call after drawing into a window obtained through TXPLockPage; the next bind then downloads it.
void TXPMarkDirty() {
  if (TexturePage* p = currentlevelpage()) p->flags |= TXP_DIRTY;
}

// ---- shape files and objects ---------------------------------------------------

uint8_t* TXPLoadShapeFile(const char* name, uint32_t loadflags) {
  uint8_t* file = loadshapefile(name, loadflags);
  if (file == nullptr) return nullptr;
  const int32_t slot = texturepagestate.current;
  // From here the page's list owns the file and frees it in TXPFreePage or TXPReset, so the caller
  // must not. With no page selected the file is merely returned. Loading draws nothing; the shapes
  // appear when the page is built.
  if (slot >= 0 && slot < TXP_SLOTS) insertfile(slot, file);
  servicesystemtasks(0);
  if (slot < 0 || (texturepages[slot].flags & TXP_OWNCOLOURS) == 0) PAAddBank(file);
  servicesystemtasks(0);
  return file;
}

OriInstance* TXPLoadObject(const char* name, uint32_t instanceflags, uint32_t loadflags) {
  OriHeader* object = oriload(name, loadflags);
  if (object == nullptr) return nullptr;
  uint8_t* file = oriloadtextures(object, loadflags);
  const int32_t slot = texturepagestate.current;
  if (file != nullptr) {
    if (slot >= 0 && slot < TXP_SLOTS) insertfile(slot, file);
    const bool owncolours = slot >= 0 && slot < TXP_SLOTS && (texturepages[slot].flags & TXP_OWNCOLOURS);
    // An own-colours page keeps its file out of the palette banks only while texture pages are
    // enabled; otherwise the bank is added regardless.
    if (!(texturepagestate.enabled && owncolours)) PAAddBank(file);
  }
  OriInstance* instance = orinewinstance(object, loadflags, instanceflags);
  if (instance == nullptr) {
    oripurge(object);
    return nullptr;
  }
  oriresetmaterialcolours(instance);
  orisetdefaultmaterialtextures(instance, file);
  return instance;
}

void TXPFreeObject(OriInstance* instance) {
  if (instance == nullptr) return;
  // Read before the instance is freed. A texture file loaded with the object stays with its page
  // and outlives this call.
  OriHeader* object = instance->object;
  orifreeinstance(instance);
  oripurge(object);
}

int32_t TXPPageFileCount(int32_t slot) {
  return slot >= 0 && slot < TXP_SLOTS ? texturepages[slot].filecount : 0;
}

uint8_t* TXPPageFile(int32_t slot, int32_t i) {
  if (i < 0 || i >= TXPPageFileCount(slot)) return nullptr;
  // The index counts from the page's own first file. List positions shift as other pages gain or
  // lose files, so keep the returned pointer, not a list index.
  return shapefiles[static_cast<size_t>(texturepages[slot].firstfile + i)];
}

// ---- building and uploading ------------------------------------------------------

void TXPUploadIfDirty() {
  const int32_t slot = texturepagestate.current;
  if (!texturepagestate.enabled || slot < 0 || slot >= TXP_SLOTS) return;
  // Tests TXP_BUILD, not TXP_DIRTY, which TXPBindLevel handles. Building clears the flag, so a
  // repeated call does nothing.
  if (texturepages[slot].flags & TXP_BUILD) buildchain(slot);
}

void TXPUploadAll() {
  if (texturepagestate.enabled) {
    for (int32_t slot = 0; slot < TXP_SLOTS; ++slot) {
      const uint32_t f = texturepages[slot].flags;
      if ((f & TXP_USED) && (f & TXP_BUILD)) {
        // After the loop, the last page built remains selected, not the one that was current
        // before.
        texturepagestate.current = texturepagestate.currentlevel = slot;
        buildchain(slot);
      }
    }
  }
  PABuildRanges();
  PAUploadMask(255);
}

void TXPLoadImage(uint8_t* shape) {
  TexturePage* p = currentlevelpage();
  if (!texturepagestate.enabled || p == nullptr || shape == nullptr) return;
  // Changes the caller's shape permanently, so that it is drawn at the window's top left corner.
  setshapeposition(shape, 0, 0);
  // Both tests are needed: a build with TXP_KEEP sets TXP_HASWINDOW even when the window could not
  // be created.
  const bool kept = (p->flags & TXP_HASWINDOW) && p->window != nullptr;
  WIND* w = kept ? p->window : createwindowsimple(shapewidth(shape), shapeheight(shape), 16, MEM_VMM);
  if (w == nullptr) return;
  drawinto(w, [&] { blitshapepos(shape); });
  download(*p, w);
  if (!kept) freewindow(w);
  p->flags |= TXP_LOADED;
}

void TXPAddImage(uint8_t* shapefile) {
  TexturePage* p = currentlevelpage();
  if (!texturepagestate.enabled || p == nullptr || shapefile == nullptr) return;
  // Images add up only on pages with TXP_KEEP. Without it the window is freed below, and the next
  // call starts from an empty one, replacing the earlier picture.
  if (p->window == nullptr) {
    p->window = createwindowsimple(p->width, p->height, windowdepth(*p), MEM_VMM);
    if (p->window == nullptr) return;
    fillrect(p->window, 0, 0, p->width, p->height, TXP_EMPTY);
  }
  drawinto(p->window, [&] {
    for (int32_t i = 0; i < numshapes(shapefile); ++i) {
      const uint8_t* shape = getshape(shapefile, static_cast<uint32_t>(i));
      if (shape != nullptr && shapetype(shape) == SHAPE_8) {
        putshapetrans(shape, static_cast<int32_t>(shapeposition(shape) & 0xFFF),
                      static_cast<int32_t>((shapeposition(shape) >> 16) & 0xFFF));
      }
    }
  });
  if (p->format == HWFMT_1555) keyfixup(p->window, 0, 0, p->width, p->height);
  download(*p, p->window);
  if (p->flags & TXP_KEEP) {
    p->flags |= TXP_HASWINDOW;
  } else {
    freewindow(p->window);
    p->window = nullptr;
    p->flags &= ~TXP_HASWINDOW;
  }
}

void TXPLockPage() {
  TexturePage* p = currentlevelpage();
  // The page's window stays the current one, so the caller has to save and restore the window
  // state around its drawing.
  if (p != nullptr && p->window != nullptr) setwindow(p->window);
}

void TXPCopyShape(const uint8_t* shape) {
  if (!texturepagestate.enabled || shape == nullptr) return;
  // Selects the chain page that holds the shape. If an earlier copy left that page dirty, this
  // bind downloads it first; the shape copied now follows on the next bind.
  TXPBindLevel(TXPShapeLevel(shape));
  TexturePage* p = currentlevelpage();
  if (p == nullptr) return;
  p->flags |= TXP_DIRTY;
  if (p->window == nullptr) return;
  const int32_t x = static_cast<int32_t>(shapeposition(shape) & 0xFFF) - p->xorigin;
  const auto y = static_cast<int32_t>((shapeposition(shape) >> 16) & 0xFFF);
  const int32_t x1 = x + shapewidth(shape), y1 = y + shapeheight(shape);
  // Emptying the rectangle first makes texels the shape leaves undrawn end up as the key colour
  // instead of showing the previous picture.
  if (p->format == HWFMT_1555) fillrect(p->window, x, y, x1, y1, TXP_EMPTY);
  drawinto(p->window, [&] { putshapetrans(shape, x, y); });
  if (p->format == HWFMT_1555) keyfixup(p->window, x, y, x1, y1);
}

// Drops only the window copies; the textures stay bound to their pages and can still be drawn
// with. Later TXPCopyShape calls on such a page find no window and change no texels.
void TXPReleaseSurfaces() {
  for (TexturePage& p : texturepages) {
    if ((p.flags & TXP_USED) == 0 || (p.flags & TXP_HASWINDOW) == 0) continue;
    if (p.window != nullptr) freewindow(p.window);
    p.window = nullptr;
    p.flags &= ~TXP_HASWINDOW;
  }
}

void TXPFreePage(int32_t slot) {
  if (slot < 0 || slot >= TXP_SLOTS || (texturepages[slot].flags & TXP_USED) == 0) return;
  const int32_t first = texturepages[slot].firstfile, count = texturepages[slot].filecount;
  // The whole chain goes: its members share the page's files.
  std::vector<int32_t> chain;
  // Links are collected before any slot is cleared, because clearing a slot also wipes its next.
  for (int32_t n = slot; chain.size() < TXP_SLOTS; n = texturepages[n].next) {
    chain.push_back(n);
    if (texturepages[n].next == 0) break;
  }
  for (int32_t n : chain) {
    TexturePage& p = texturepages[n];
    if (p.window != nullptr) freewindow(p.window);
    p = TexturePage{};
    if (texturepagestate.current == n || texturepagestate.currentlevel == n) TXPClearSelection();
  }
  if (count > 0) {
    for (int32_t f = first; f < first + count; ++f) freeblock(shapefiles[static_cast<size_t>(f)]);
    shapefiles.erase(shapefiles.begin() + first, shapefiles.begin() + first + count);
    for (TexturePage& p : texturepages) {
      // Closes the gap left in the list. Freeing a run of three files at index 2 moves a page that
      // started at 5 back to 2.
      if ((p.flags & TXP_USED) && p.firstfile >= first + count) p.firstfile -= count;
    }
  }
}
