// The player models' texture pages (pmpages.h).
#include "arena/pmpages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "graphics/backend.h"
#include "graphics/fonts.h"
#include "graphics/hwprims.h"
#include "graphics/shapes.h"
#include "graphics/texpage.h"
#include "graphics/windows.h"

namespace {

// Keeps the player models' pictures and name plates drawn in cached 16-bit texture pages.
// PMPagePicture, PMPageNameTag and PMBindPage go through ensurepage, which hands back the page's
// slot or makes the page again when stillours finds it lost. The shared array `pages` remembers
// the slot and what has been drawn; remaking a page clears its entry, so later calls draw the
// contents anew. Texels are written straight into the page's window, after which the page is
// marked dirty and the earlier page selection put back.
constexpr const char* kPageNames[PMPG_PAGES] = {"UNI0", "UNI1", "REF", "TAGS", "FACE"};
constexpr int32_t kPlaces = 13;  // the most places of a page: the faces of 13 models

struct Place {
  std::vector<uint8_t> shape;  // the page's copy: header with the place as position, pixels
  uint32_t stamp = 0;
  bool drawn = false;
};
struct ModelPage {
  int32_t slot = -1;
  Place places[kPlaces];
  char tags[13][20] = {};  // the names the "TAGS" rows show
  int32_t tagwidths[13] = {};
};
ModelPage pages[PMPG_PAGES];

// The slot still holds this page with its window (a reset of the
// texture pages forgets every page).
bool stillours(const ModelPage& p, int32_t page) {
  // The name and window are checked as well as the flag, because after a reset another page may
  // sit in the same slot.
  if (p.slot < 0 || p.slot >= TXP_SLOTS) return false;
  const TexturePage& t = texturepages[p.slot];
  return (t.flags & TXP_USED) != 0 && std::strncmp(t.name, kPageNames[page], sizeof t.name) == 0 &&
         t.window != nullptr && t.window->depth == 16 && t.window->width >= PMPG_PAGESIZE &&
         t.window->height >= PMPG_PAGESIZE;
}

void restoreselection(int32_t selected) {
  if (selected >= 0) TXPSelectPage(selected);
  else TXPClearSelection();
}

// The page, made when missing; -1 without a back end or a free slot.
int32_t ensurepage(int32_t page) {
  if (active3d == nullptr || !texturepagestate.enabled) return -1;
  ModelPage& p = pages[page];
  if (stillours(p, page)) return p.slot;
  // Forgets stamps, shapes and tag names along with the lost page; a stale `drawn` would leave
  // places of the new page empty. Shape pointers handed out earlier for this page end here.
  p = ModelPage{};
  const int32_t selected = texturepagestate.current;
  const int32_t slot = TXPCreatePage(kPageNames[page], TXPC_KEEP | TXPC_OWNCOLOURS);
  if (slot < 0) return -1;
  TXPAllocTexture(PMPG_PAGESIZE, PMPG_PAGESIZE);
  // An empty shape file: the page gets its kept window, every texel empty.
  uint8_t empty[16] = {'S', 'H', 'P', 'I', 16, 0, 0, 0, 0, 0, 0, 0, 'Z', 'B', 'O', 'R'};
  TXPAddImage(empty);
  restoreselection(selected);
  p.slot = slot;
  // A window that is missing, too small or not 16 bits deep cannot take the direct texel writes,
  // so the page is given up.
  if (!stillours(p, page)) {
    TXPFreePage(slot);
    restoreselection(selected);
    p.slot = -1;
    return -1;
  }
  return slot;
}

// Packs r, g, b bytes into 5, 6 and 5 bits by dropping the low bits: 255, 128, 0 gives 31, 32, 0,
// which is 0xFC00.
uint16_t rgb565(const uint8_t* c) {
  return static_cast<uint16_t>((c[0] >> 3) << 11 | (c[1] >> 2) << 5 | (c[2] >> 3));
}

}  // namespace

void PMPagePlaceRectOf(int32_t page, int32_t place, int32_t* rect) {
  if (page == PMPG_FACES) {
    // Place 12 lands at x 32 * 4 = 128, y 32. A bad place gets an empty rectangle, which no
    // picture fits.
    const bool ok = place >= 0 && place < kPlaces;
    rect[0] = ok ? 32 * (place % 8) : 0;
    rect[1] = ok ? 32 * (place / 8) : 0;
    rect[2] = rect[3] = ok ? 32 : 0;
    return;
  }
  PMPagePlaceRect(place, rect);
}

int32_t PMModelPage(int32_t n) { return n >= 0 && n < 12 ? n / 6 : (n == 12 ? PMPG_REF : -1); }

void PMPagePlaceRect(int32_t place, int32_t* rect) {
  if (place >= PMPG_JERSEY0 && place < PMPG_MASK) {
    rect[0] = (place % 2) * 104;
    rect[1] = (place / 2) * 64;
    rect[2] = 104;
    rect[3] = 64;
    return;
  }
  // The column starts where the two jersey columns end, 2 * 104 = 208, and its 48 texels reach the
  // page's edge at 256. Place 10 is at y 128.
  if (place >= PMPG_MASK && place < PMPG_PLACES) {
    rect[0] = 208;
    rect[1] = (place - PMPG_MASK) * 64;
    rect[2] = 48;
    rect[3] = 64;
    return;
  }
  rect[0] = rect[1] = rect[2] = rect[3] = 0;
}

uint8_t* PMPagePicture(int32_t page, int32_t place, const uint8_t* picture, const uint8_t* palette, int32_t mirror,
                       uint32_t stamp) {
  if (page < 0 || page >= PMPG_PAGES || place < 0 || place >= kPlaces || picture == nullptr || palette == nullptr)
    return nullptr;
  int32_t rect[4];
  PMPagePlaceRectOf(page, place, rect);
  const int32_t w = shapewidth(picture), h = shapeheight(picture);
  if (shapetype(picture) != SHAPE_8 || w <= 0 || h <= 0 || w > rect[2] || h > rect[3]) return nullptr;
  const int32_t slot = ensurepage(page);
  if (slot < 0) return nullptr;
  Place& at = pages[page].places[place];
  // Only the stamp is compared: a caller that changes the palette or the mirroring must change the
  // stamp too, or the old texels stay.
  if (at.drawn && at.stamp == stamp) return at.shape.data();
  // The page's copy: the picture's header and rows, no attachments, the
  // place as its position in the page.
  const int32_t rowbytes = shaperowbytes(picture);
  // Refilling the vector may move it, so a pointer returned for this place before is no longer
  // good.
  at.shape.assign(picture, picture + SHAPE_HEADER + static_cast<size_t>(rowbytes) * static_cast<size_t>(h));
  std::memset(at.shape.data() + 1, 0, 3);
  setshapeposition(at.shape.data(), rect[0], rect[1]);
  // The texels, in the picture's own colours.
  WIND* window = texturepages[slot].window;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = shapepixels(picture) + static_cast<size_t>(y) * static_cast<size_t>(rowbytes);
    for (int32_t x = 0; x < w; ++x) {
      // Mirroring reads the row from its far end: with w 48, column 0 takes source column 47.
      const uint16_t texel = rgb565(palette + 3 * row[mirror ? w - 1 - x : x]);
      std::memcpy(window->pixelbase + window->rowtable[rect[1] + y] + window->columntable[rect[0] + x], &texel, 2);
    }
  }
  const int32_t selected = texturepagestate.current;
  // TXPMarkDirty takes no slot, so the page has to be selected around it.
  TXPSelectPage(slot);
  TXPMarkDirty();
  restoreselection(selected);
  at.stamp = stamp;
  at.drawn = true;
  return at.shape.data();
}

int32_t PMPageNameTag(int32_t n, const char* name, int32_t* width) {
  if (n < 0 || n >= 13 || name == nullptr || name[0] == '\0') return -1;
  const int32_t slot = ensurepage(PMPG_TAGS);
  if (slot < 0) return -1;
  ModelPage& p = pages[PMPG_TAGS];
  const int32_t row = PMPG_TAGROW * n;
  // Names are cut to 19 characters before the comparison, so two that differ only after that count
  // as the same.
  char shown[20] = {};
  std::snprintf(shown, sizeof shown, "%s", name);
  // A drawn plate is at least 2 wide, so width 0 means the row was not yet drawn in this page.
  if (std::strcmp(p.tags[n], shown) != 0 || p.tagwidths[n] == 0) {
    WIND* window = texturepages[slot].window;
    const uint16_t white = 0xFFFF, black = 0x0000;
    for (int32_t y = row; y < row + PMPG_TAGROW; ++y)
      for (int32_t x = 0; x < PMPG_TAGWIDTH; ++x)
        std::memcpy(window->pixelbase + window->rowtable[y] + window->columntable[x], &white, 2);
    WindowState savedwindow;
    savewindowstate(&savedwindow);
    TextState savedtext;
    savetextstate(&savedtext);
    int32_t textwidth = 0;
    if (setwindow(window) != 0 && setfont(builtinfont()) != 0) {
      // The glyphs stay inside the row: the window's clip is the row.
      setcliprect(0, row, PMPG_TAGWIDTH - 1, row + PMPG_TAGROW - 1);
      textwidth = textwidth256(shown);
      // White goes first, so that the black name lies on top where the two overlap.
      settextcolour(white, 0);
      printat(shown, 0, row + 2);
      settextcolour(black, 0);
      printat(shown, 1, row + 1);
      resetcliprect();
    }
    restoretextstate(&savedtext);
    restorewindowstate(&savedwindow);
    std::memcpy(p.tags[n], shown, sizeof shown);
    p.tagwidths[n] = std::min(textwidth + 2, PMPG_TAGWIDTH);
    const int32_t selected = texturepagestate.current;
    TXPSelectPage(slot);
    TXPMarkDirty();
    restoreselection(selected);
  }
  if (width != nullptr) *width = p.tagwidths[n];
  return row;
}

int32_t PMBindPage(int32_t page) {
  if (page < 0 || page >= PMPG_PAGES) return 0;
  const int32_t slot = ensurepage(page);
  if (slot < 0) return 0;
  TXPBindPage(slot);
  // The faces' own level binds go to this page from now on.
  hwforgettexturelevel();
  return 1;
}

int32_t PMPageSlot(int32_t page) {
  return page >= 0 && page < PMPG_PAGES && stillours(pages[page], page) ? pages[page].slot : -1;
}

int32_t PMCreatePages() {
  // The old pages go first, so that ensurepage makes new ones and does not hand back those still
  // standing.
  PMFreePages();
  int32_t made = 0;
  for (int32_t page = 0; page < PMPG_PAGES; ++page) made += ensurepage(page) >= 0 ? 1 : 0;
  return made;
}

void PMFreePages() {
  for (int32_t page = 0; page < PMPG_PAGES; ++page) {
    // A slot that is no longer ours may hold another page, which must not be freed.
    if (stillours(pages[page], page)) TXPFreePage(pages[page].slot);
    pages[page] = ModelPage{};
  }
}
