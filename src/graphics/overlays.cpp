/*
 * Keeps 8-bit bitmaps laid over the screen and draws them by one of two paths. In software, each
 * overlay's rows are scanned into a shared table, DMBuildSpans merges the main view and the
 * overlays into a list of row pieces, and DMRunSpans writes that list to the screen. With a 3-D
 * device, the bitmaps are converted to 64x64 texture pages that DMDrawOverlaysHW draws as quads.
 * Both paths share overlaystate, where array order is stacking order and pages and rows lie packed
 * in the same order. Spans point straight into the bitmaps, so a bitmap must stay valid until its
 * overlay is removed.
 */
#include "graphics/overlays.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "cmn/memory.h"
#include "graphics/blends.h"
#include "graphics/dispmgr.h"
#include "graphics/hwprims.h"
#include "graphics/palette.h"
#include "graphics/palmanager.h"
#include "graphics/shapes.h"
#include "graphics/texpage.h"
#include "graphics/windows.h"

OverlayState overlaystate;

namespace {

// The span list: rebuilt when stale, run every frame.
std::vector<DMSpan> spanlist;
// Overlay spans copied once since the last reset (tests and the benchmark).
int32_t onceCopies = 0;

// Chooses the path. An overlay is given either texture pages or table rows when it is added, and
// removal releases the same kind, so the answer must not change while overlays are registered.
bool hwpath() { return displaymanager.threed && active3d != nullptr; }

void identityshadow() {
  for (int32_t i = 0; i < 256; ++i) overlaystate.shadowtable[i] = static_cast<uint8_t>(i);
}

// The overlay whose bitmap it is, or -1.
int32_t find(const uint8_t* bitmap) {
  for (int32_t j = 0; j < overlaystate.count; ++j) {
    if (overlaystate.overlays[j].bitmap == bitmap) return j;
  }
  return -1;
}

const uint8_t* bitmaprow(const uint8_t* bitmap, int32_t row) {
  return shapepixels(bitmap) + static_cast<ptrdiff_t>(row) * shapewidth(bitmap);
}

// ---- the software span list -----------------------------------------------

// A piece of a screen row while the row is built: [a, b) from the top
// source (id, pixels at a), mixing with the source under it when composing.
struct Segment {
  int32_t a = 0, b = 0;
  // 0 is the main view; overlay j has id j + 1.
  int32_t id = 0;
  // Addresses the pixel at a, not the start of the row, so it has to move whenever a moves.
  const uint8_t* source = nullptr;
  uint32_t rowflags = 0;
  bool compose = false;
  // Null unless compose is set; like source, it addresses the pixel at a.
  const uint8_t* under = nullptr;
};

// Narrows a piece to [a, b) and advances both pixel pointers by the same distance. The new range
// must lie inside the old one, or the pointers leave the source row.
Segment cut(const Segment& s, int32_t a, int32_t b) {
  Segment out = s;
  out.source = s.source + (a - s.a);
  if (s.under != nullptr) out.under = s.under + (a - s.a);
  out.a = a;
  out.b = b;
  return out;
}

// Lays the span over the row: it is clipped to the row; where it covers
// earlier pieces a plain span replaces them and a span with special pixels
// composes with what it covers (an earlier composing piece keeps its under
// source and loses its top); where it covers nothing it is a copy.
void addspan(std::vector<Segment>& row, Segment s, int32_t width) {
  if (s.b <= 0 || s.a >= width || s.a >= s.b) return;
  // Clipping on the left must go through cut so that the source pointer skips the hidden pixels;
  // on the right, moving the end is enough.
  if (s.a < 0) s = cut(s, 0, s.b);
  s.b = std::min(s.b, width);
  if (s.a >= s.b) return;
  // Decided per row, not per overlay: a row without special pixels replaces what it covers even if
  // its overlay allows transparency.
  const bool special = s.rowflags != 0;
  std::vector<Segment> out;
  out.reserve(row.size() + 3);
  std::vector<std::pair<int32_t, int32_t>> covered;
  for (const Segment& e : row) {
    if (e.b <= s.a || e.a >= s.b) {
      out.push_back(e);
      continue;
    }
    // What sticks out on either side of the new span survives; a piece wider than the span is
    // split in two.
    if (e.a < s.a) out.push_back(cut(e, e.a, s.a));
    if (e.b > s.b) out.push_back(cut(e, s.b, e.b));
    const int32_t m0 = std::max(e.a, s.a), m1 = std::min(e.b, s.b);
    covered.emplace_back(m0, m1);
    if (special) {
      Segment mix = cut(s, m0, m1);
      mix.compose = true;
      mix.under = e.compose ? e.under + (m0 - e.a) : e.source + (m0 - e.a);
      out.push_back(mix);
    }
  }
  if (!special) {
    out.push_back(s);
  } else {
    std::sort(covered.begin(), covered.end());
    // Fills the gaps between the covered ranges, where nothing lies below to compose with.
    // Position at is the end of what has been handled so far.
    int32_t at = s.a;
    for (const auto& [c0, c1] : covered) {
      if (c0 > at) out.push_back(cut(s, at, c0));
      at = std::max(at, c1);
    }
    if (at < s.b) out.push_back(cut(s, at, s.b));
  }
  std::sort(out.begin(), out.end(), [](const Segment& l, const Segment& r) { return l.a < r.a; });
  row = std::move(out);
}

// Turns a piece into list entries of at most DM_MAXSPAN pixels. The packed word holds the length
// from bit 0, the id from bit 10 and the flags from bit 16, so length 100 of id 2 without flags is
// 100 + 2048 = 2148.
void emit(const Segment& s, int32_t y) {
  for (int32_t a = s.a; a < s.b; a += DM_MAXSPAN) {
    const int32_t length = std::min(DM_MAXSPAN, s.b - a);
    uint32_t flags = s.rowflags;
    if (s.compose) flags |= SPAN_COMPOSE;
    // Overlay pieces start out due for copying, so a rebuilt list paints them all again on its
    // next run.
    if (s.id != 0) flags |= SPAN_NEEDSCOPY;
    DMSpan span;
    span.source = s.source + (a - s.a);
    span.x = a;
    span.y = y;
    span.packed = static_cast<uint32_t>(length) | static_cast<uint32_t>(s.id) << 10 | flags << 16;
    span.under = s.compose ? s.under + (a - s.a) : nullptr;
    spanlist.push_back(span);
  }
}

// One pixel of a composing span: o the overlay's, b the one below.
uint8_t mix(uint32_t rowflags, uint8_t o, uint8_t b) {
  // Must be tested first: a translucent row may hold 254 and 255 as well as 248 to 253, and its
  // scan records no shadow or transparency flag for them.
  if (rowflags & ROW_TRANSLUCENT) {
    if (o == 255) return b;
    if (o == 254) return translucencytable[b];
    if (o >= 248) return overlaystate.translucency[o - 248][b];
    return o;
  }
  if (rowflags & ROW_BOTH) return o == 255 ? b : o == 254 ? translucencytable[b] : o;
  if (rowflags & ROW_SHADOW) return o == 254 ? translucencytable[b] : o;
  if (rowflags & ROW_TRANSPARENT) return o == 255 ? b : o;
  return o;
}

// ---- 3-D pages ----------------------------------------------------------------

uint16_t to4444(uint32_t argb) {
  return static_cast<uint16_t>((argb >> 28 & 0xF) << 12 | (argb >> 20 & 0xF) << 8 | (argb >> 12 & 0xF) << 4 |
                               (argb >> 4 & 0xF));
}

// Builds the palette index to 4444 table for one overlay. The order matters: the special entries
// are written after the near-black pass so that it cannot alter them, and 255 ends up fully
// transparent whatever the flags.
void conversiontable(uint32_t flags, uint16_t* table) {
  uint32_t words[256];
  getpalettewords(0, 256, words);
  for (int32_t i = 0; i < 255; ++i) {
    // Near-black entries are nudged so that they stay opaque and visible
    // once cut to four bits.
    if ((words[i] & 0xF0F0F0) == 0) words[i] += 0xFF000010u - (words[i] & 0xFF000000u);
  }
  if (flags & OVF_TRANSLUCENT) {
    for (int32_t i = 0; i < 6; ++i) words[248 + i] = overlaystate.colours[i];
  }
  if (flags & (OVF_TRANSLUCENT | OVF_SHADOW)) words[254] = 0x80404040u;
  words[255] = 0;
  for (int32_t i = 0; i < 256; ++i) table[i] = to4444(words[i]);
}

void freespilled(int32_t k) {
  if (overlaystate.spilled[k] != nullptr) freeblock(overlaystate.spilled[k]);
  overlaystate.spilled[k] = nullptr;
}

// Closes the gap left by overlay j's pages so that page numbers stay contiguous. Pages below the
// resident limit live in textures, the others in spilled memory blocks, and a page moving down may
// cross that limit.
void removepages(int32_t j) {
  const DMOverlay& o = overlaystate.overlays[j];
  const int32_t n = o.pagecount, first = o.firstpage, resident = DMOverlayTextures();
  for (int32_t k = first; k < first + n; ++k) freespilled(k);
  for (int32_t k = first + n; k < overlaystate.pagesused; ++k) {
    const int32_t d = k - n;
    if (k < resident) {
      // Swapping moves the surviving page down without a new upload and passes the freed texture
      // handle towards the end for reuse. Removing the first 2 of 5 pages turns handles 0 1 2 3 4
      // into 2 3 4 1 0.
      std::swap(overlaystate.textures[d], overlaystate.textures[k]);
    } else if (d < resident) {
      // The page crosses from memory into a texture: it is uploaded to the handle that the swaps
      // have freed, and its block is no longer needed.
      if (overlaystate.spilled[k] != nullptr) hwops.hwdownloadtexture(overlaystate.textures[d], overlaystate.spilled[k], nullptr);
      freespilled(k);
    } else {
      // Ownership of the block moves with the pointer; clearing the old slot keeps it from being
      // freed twice.
      overlaystate.spilled[d] = overlaystate.spilled[k];
      overlaystate.spilled[k] = nullptr;
    }
  }
  for (int32_t k = overlaystate.pagesused - n; k < overlaystate.pagesused; ++k) freespilled(k);
  overlaystate.pagesused -= n;
  for (int32_t l = j + 1; l < overlaystate.count; ++l) overlaystate.overlays[l].firstpage -= n;
}

// Closes the gap in the row table. The height is read from the bitmap again, so it must still be
// the height the rows were entered with.
void removerows(int32_t j) {
  const DMOverlay& o = overlaystate.overlays[j];
  const int32_t h = shapeheight(o.bitmap), first = o.firstrow;
  std::memmove(&overlaystate.spantable[first], &overlaystate.spantable[first + h],
               static_cast<size_t>(overlaystate.rowsused - first - h) * sizeof(uint32_t));
  overlaystate.rowsused -= h;
  for (int32_t l = j + 1; l < overlaystate.count; ++l) overlaystate.overlays[l].firstrow -= h;
}

}  // namespace

// Number of pages that keep a texture of their own. The last texture is held back as a staging
// texture for spilled pages, so with a single texture every page is spilled.
int32_t DMOverlayTextures() { return std::max(overlaystate.texturecount - 1, 0); }

void resetoverlays() {
  // The blocks have to go first, because the assignment below drops the only pointers to them.
  for (int32_t k = 0; k < DM_MAXPAGES; ++k) freespilled(k);
  overlaystate = OverlayState{};
  identityshadow();
  spanlist.clear();
  onceCopies = 0;
}

int32_t DMOverlayCopies() { return onceCopies; }

// Takes textures until the table is full or the device refuses; having fewer only means that more
// pages spill. It belongs before the first overlay is added, since a larger count raises the
// resident limit without moving pages already placed in memory.
void DMAllocTexturePages() {
  if (active3d == nullptr) return;
  while (overlaystate.texturecount < DM_MAXTEXTURES) {
    HWTexture t = hwops.hwalloctexture(64, 64, HWFMT_4444, 0, 0);
    if (t == nullptr) break;
    overlaystate.textures[overlaystate.texturecount++] = t;
    texturepagestate.memory += DM_PAGEBYTES;
  }
}

// Appends one entry per bitmap row with the first visible pixel, the length and the kinds of
// special pixel found. Returns 1 with nothing changed when the table lacks room and 0 on success,
// the reverse of DMAddOverlay.
int32_t DMEnterOverlaySpans(const uint8_t* bitmap, uint32_t flags) {
  const int32_t w = shapewidth(bitmap), h = shapeheight(bitmap);
  if (overlaystate.rowsused + h > DM_SPANROWS) return 1;
  uint32_t* entries = &overlaystate.spantable[overlaystate.rowsused];
  overlaystate.rowsused += h;
  for (int32_t r = 0; r < h; ++r) {
    if (flags == 0) {
      entries[r] = rowentry(0, static_cast<uint32_t>(w), 0);
      continue;
    }
    const uint8_t* p = bitmaprow(bitmap, r);
    // Trims 255 at both ends. The row 255 255 10 254 7 255 is entered as first 2, length 3; a row
    // of nothing but 255 gets length 0 and is skipped when spans are built.
    int32_t first = 0;
    while (first < w && p[first] == 255) ++first;
    int32_t end = w;
    while (end > first && p[end - 1] == 255) --end;
    bool translucent = false, shadow = false, transparent = false;
    for (int32_t x = first; x < end; ++x) {
      // This test takes in 254 and 255 too, so under OVF_TRANSLUCENT the two tests below are never
      // reached with a special value.
      if (p[x] >= 248 && (flags & OVF_TRANSLUCENT)) {
        translucent = true;
      } else if (p[x] == 254 && (flags & OVF_SHADOW)) {
        shadow = true;
      } else if (p[x] == 255 && (flags & OVF_TRANSPARENT)) {
        transparent = true;
      }
    }
    uint32_t rowflags = translucent ? ROW_TRANSLUCENT : 0;
    rowflags |= (shadow && transparent) ? ROW_BOTH : shadow ? ROW_SHADOW : transparent ? ROW_TRANSPARENT : 0;
    entries[r] = rowentry(static_cast<uint32_t>(first), static_cast<uint32_t>(end - first), rowflags);
  }
  return 0;
}

// Registers an overlay on top of the others and returns 1, or 0 when it is refused. When pages or
// rows run out, the lowest overlays, which are also the longest registered, are removed until the
// new one fits.
int32_t DMAddOverlay(int32_t x, int32_t y, const uint8_t* bitmap, uint32_t flags) {
  if (bitmap == nullptr || overlaystate.count >= DM_MAXOVERLAYS || shapetype(bitmap) != SHAPE_8) return 0;
  const int32_t w = shapewidth(bitmap), h = shapeheight(bitmap);
  if (w <= 0 || h <= 0 || w > DM_MAXSPAN || h > DM_SPANROWS) return 0;
  DMOverlay o;
  o.bitmap = bitmap;
  o.flags = flags;
  o.x = x;
  o.y = y;
  if (hwpath()) {
    // Rounds up to whole pages: 100 x 70 pixels need 99 / 64 + 1 = 2 across and 69 / 64 + 1 = 2
    // down, 4 pages in all.
    o.pagesacross = (w - 1) / 64 + 1;
    o.pagesdown = (h - 1) / 64 + 1;
    o.pagecount = o.pagesacross * o.pagesdown;
    // Without this check the loop below would remove every overlay for one that cannot fit even in
    // an empty table.
    if (o.pagecount > DM_MAXPAGES) return 0;
    while (overlaystate.pagesused + o.pagecount > DM_MAXPAGES && overlaystate.count > 0) {
      DMRemoveOverlay(overlaystate.overlays[0].bitmap);
    }
    // Read only after the removals, which lower pagesused.
    o.firstpage = overlaystate.pagesused;
    overlaystate.pagesused += o.pagecount;
    // The overlay must be in the array before the upload, which looks it up by index.
    overlaystate.overlays[overlaystate.count++] = o;
    DMUploadOverlayPages(overlaystate.count - 1, 0);
  } else {
    for (;;) {
      // Set again on each try, because a removal moves the end of the table.
      o.firstrow = overlaystate.rowsused;
      if (DMEnterOverlaySpans(bitmap, flags) == 0) break;
      if (overlaystate.count == 0) return 0;
      DMRemoveOverlay(overlaystate.overlays[0].bitmap);
    }
    overlaystate.overlays[overlaystate.count++] = o;
  }
  displaymanager.spansstale = 1;
  return 1;
}

void DMRemoveOverlay(const uint8_t* bitmap) {
  const int32_t j = find(bitmap);
  if (j < 0) return;
  if (hwpath()) {
    // Pages or rows are released while entry j is still in place, since both helpers read it and
    // correct the entries after it.
    removepages(j);
  } else {
    removerows(j);
  }
  for (int32_t l = j; l + 1 < overlaystate.count; ++l) overlaystate.overlays[l] = overlaystate.overlays[l + 1];
  overlaystate.overlays[--overlaystate.count] = DMOverlay{};
  if (!hwpath()) {
    displaymanager.bordersdirty = 1;
    // Rebuilt at once rather than marked stale: the old spans still point into the removed bitmap,
    // and the ids of the overlays above it have just dropped by one.
    DMBuildSpans();
  }
}

// Tells the overlay code that the bitmap's pixels have changed. In software the row entries made
// at registration stay in use, so the new pixels are shown within the old row extents and with the
// old row flags.
void DMUpdateOverlay(const uint8_t* bitmap) {
  const int32_t j = find(bitmap);
  if (j < 0) return;
  if (hwpath()) {
    DMUploadOverlayPages(j, 1);
    return;
  }
  for (DMSpan& s : spanlist) {
    // Composing spans read the bitmap on every run anyway; the mark matters for the spans that are
    // copied only once.
    if (spansource(s.packed) == j + 1) s.packed |= SPAN_NEEDSCOPY << 16;
  }
}

void DMMoveOverlay(const uint8_t* bitmap, int32_t x, int32_t y) {
  const int32_t j = find(bitmap);
  if (j < 0) return;
  overlaystate.overlays[j].x = x;
  overlaystate.overlays[j].y = y;
  displaymanager.spansstale = 1;
  displaymanager.bordersdirty = 1;
}

// Paints the overlay's visible pieces in the border colour. The id is the array index, one less
// than the id in the spans, and the list must still describe the overlay, so erase before removing
// or rebuilding.
void DMEraseOverlay(int32_t id) {
  if (id < 0 || id >= overlaystate.count) return;
  DMSelectScreen();
  for (const DMSpan& s : spanlist) {
    if (spansource(s.packed) != id + 1) continue;
    const auto length = static_cast<int32_t>(spanlength(s.packed));
    if (s.y < 0 || s.y >= currentwindow.height || s.x < 0 || s.x + length > currentwindow.width) continue;
    std::memset(currentwindow.pixelbase + currentwindow.rowtable[s.y] + s.x, displaymanager.bordercolour,
                static_cast<size_t>(length));
  }
  releasewindow();
}

void DMSetOverlayColour(int32_t index, int32_t factor, const uint8_t* colour) {
  if (index < 248 || index > 253 || colour == nullptr) return;
  // With a device, the colour is only stored; it shows once an overlay's pages are converted
  // again.
  if (hwpath()) {
    overlaystate.colours[index - 248] = static_cast<uint32_t>((factor >> 8) & 0xFF) << 24 |
                                        static_cast<uint32_t>(colour[0]) << 16 |
                                        static_cast<uint32_t>(colour[1]) << 8 | colour[2];
    return;
  }
  // The palette's colours as the ranges hold them; entries of no range as
  // the palette has them now.
  uint8_t gathered[768];
  getpalettergb(0, 256, gathered);
  // The ranges are written over the palette's colours, so the order of these two reads decides
  // which wins.
  for (int32_t r = 0; r < palettemanager.rangecount && r < PA_MAXRANGES; ++r) PAGetRangeRGB(r, gathered);
  const int64_t f = std::clamp(factor, 0, 0x10000);
  uint8_t* row = overlaystate.translucency[index - 248];
  for (int32_t p = 0; p < 256; ++p) {
    uint32_t mixed = 0;
    for (int32_t c = 0; c < 3; ++c) {
      // Mixes in 16.16 fixed point with rounding: factor 0x8000, colour 200 and palette 100 give
      // (32768 x 200 + 32768 x 100 + 32768) >> 16 = 150.
      const int64_t v = (f * colour[c] + (0x10000 - f) * gathered[3 * p + c] + 0x8000) >> 16;
      mixed |= static_cast<uint32_t>(v) << (16 - 8 * c);
    }
    row[p] = dmpaletteindex(mixed);
  }
}

void DMSetShadowTable(const uint8_t* table) {
  if (table != nullptr) std::memcpy(overlaystate.shadowtable, table, 256);
}

// Rebuilds the whole list row by row: the view first, then the overlays from lowest to highest,
// each laid over what is there. Spans keep raw pointers into the view's window and the bitmaps, so
// the list goes out of date when either moves.
void DMBuildSpans() {
  spanlist.clear();
  displaymanager.spansstale = 0;
  DMSelectScreen();
  const int32_t screenw = currentwindow.width, screenh = currentwindow.height;
  releasewindow();
  const DMWindow* view = displaymanager.slots != nullptr && (displaymanager.slots[0].flags & DMW_USED)
                             ? &displaymanager.slots[0]
                             : nullptr;
  std::vector<Segment> row;
  for (int32_t y = 0; y < screenh; ++y) {
    row.clear();
    if (view != nullptr) {
      const bool zoomed = (view->flags & DMW_ZOOMED) != 0;
      const int32_t r = y - view->y;
      const int32_t rows = zoomed ? 2 * view->visibleheight : view->visibleheight;
      // A zoomed view takes two screen rows per source row. Row r = 7 shows source row 3, but only
      // with DMW_DOUBLED; otherwise odd rows are left without a view piece.
      if (r >= 0 && r < rows && (!zoomed || (r & 1) == 0 || (view->flags & DMW_DOUBLED))) {
        const int32_t source = zoomed ? r / 2 : r;
        Segment s;
        s.a = view->x;
        s.b = view->x + view->visiblewidth;
        s.source = view->window->pixelbase + view->window->rowtable[source];
        addspan(row, s, screenw);
      }
    }
    for (int32_t j = 0; j < overlaystate.count; ++j) {
      const DMOverlay& o = overlaystate.overlays[j];
      const int32_t r = y - o.y;
      if (r < 0 || r >= shapeheight(o.bitmap)) continue;
      const uint32_t entry = overlaystate.spantable[o.firstrow + r];
      if (rowlength(entry) == 0) continue;
      Segment s;
      s.id = j + 1;
      // The trimmed pixels shift the start on screen and the source pointer by the same amount.
      s.a = o.x + static_cast<int32_t>(rowfirst(entry));
      s.b = s.a + static_cast<int32_t>(rowlength(entry));
      s.source = bitmaprow(o.bitmap, r) + rowfirst(entry);
      s.rowflags = rowflags(entry);
      addspan(row, s, screenw);
    }
    for (const Segment& s : row) emit(s, y);
  }
}

// Writes the list into the current window, which the caller must have set to an 8-bit screen. View
// and composing spans are redrawn on every run, as what they read may change each frame; overlay
// pixels with no view or overlay below are written once and left standing.
void DMRunSpans() {
  const WIND& w = currentwindow;
  if (w.pixelbase == nullptr || w.depth != 8) return;
  for (DMSpan& s : spanlist) {
    const auto length = static_cast<int32_t>(spanlength(s.packed));
    // The window may differ in size from the one the list was built for. A span that does not fit
    // is skipped whole and keeps its copy mark for a later run.
    if (s.y < 0 || s.y >= w.height || s.x < 0 || s.x + length > w.width) continue;
    uint8_t* dst = w.pixelbase + w.rowtable[s.y] + s.x;
    const uint32_t flags = spanflags(s.packed);
    if (flags & SPAN_COMPOSE) {
      for (int32_t i = 0; i < length; ++i) dst[i] = mix(flags, s.source[i], s.under[i]);
    } else if (spansource(s.packed) == 0) {
      std::memcpy(dst, s.source, static_cast<size_t>(length));
    } else if (flags & SPAN_NEEDSCOPY) {
      if (flags & ROW_TRANSLUCENT) {
        // Nothing lies below this span, so its translucent pixels mix with the border colour.
        for (int32_t i = 0; i < length; ++i) dst[i] = mix(ROW_TRANSLUCENT, s.source[i], displaymanager.bordercolour);
      } else {
        std::memcpy(dst, s.source, static_cast<size_t>(length));
      }
      s.packed &= ~(SPAN_NEEDSCOPY << 16);
      ++onceCopies;
    }
  }
}

int32_t DMSpanCount() { return static_cast<int32_t>(spanlist.size()); }
// The pointer holds only until the list is next rebuilt.
const DMSpan* DMSpans() { return spanlist.data(); }

// Converts an overlay's bitmap page by page, row of pages after row of pages, the numbering
// DMDrawOverlaysHW uses. A resident page goes straight to its texture, any other into a memory
// block allocated on first use.
void DMUploadOverlayPages(int32_t overlay, int32_t again) {
  (void)again;  // pages are converted whole either way; spilled buffers are reused
  if (overlay < 0 || overlay >= overlaystate.count || active3d == nullptr) return;
  const DMOverlay& o = overlaystate.overlays[overlay];
  uint16_t table[256];
  conversiontable(o.flags, table);
  const int32_t w = shapewidth(o.bitmap), h = shapeheight(o.bitmap);
  const int32_t resident = DMOverlayTextures();
  uint16_t page[64 * 64];
  for (int32_t r = 0; r < o.pagesdown; ++r) {
    for (int32_t c = 0; c < o.pagesacross; ++c) {
      const int32_t k = o.firstpage + r * o.pagesacross + c;
      if (k >= DM_MAXPAGES) return;
      for (int32_t py = 0; py < 64; ++py) {
        const int32_t by = r * 64 + py;
        const uint8_t* src = by < h ? bitmaprow(o.bitmap, by) : nullptr;
        for (int32_t px = 0; px < 64; ++px) {
          const int32_t bx = c * 64 + px;
          // Pages at the right and bottom edges are filled up with 0, fully transparent: in a
          // bitmap 100 wide, the second page holds pixels only up to px = 35.
          page[py * 64 + px] = (src != nullptr && bx < w) ? table[src[bx]] : 0;
        }
      }
      if (k < resident) {
        hwops.hwdownloadtexture(overlaystate.textures[k], page, nullptr);
        continue;
      }
      if (overlaystate.spilled[k] == nullptr) {
        overlaystate.spilled[k] = static_cast<uint8_t*>(allocblock("VTpage", DM_PAGEBYTES, memdefaultflags));
      }
      // If no block could be had, the page stays absent and drawing leaves it out.
      if (overlaystate.spilled[k] != nullptr) std::memcpy(overlaystate.spilled[k], page, DM_PAGEBYTES);
    }
  }
}

// Draws the pages as 64x64 quads in array order. Depth testing is off, so the order alone puts
// later overlays on top; both states are set to 1 again at the end.
void DMDrawOverlaysHW() {
  hwsetcullmode(1);
  hwops.hwsetstate(HWSTATE_DEPTH, 0);
  hwops.hwsetstate(HWSTATE_FILTER, 0);
  const int32_t resident = DMOverlayTextures();
  const HWTexture staging = overlaystate.texturecount > 0 ? overlaystate.textures[overlaystate.texturecount - 1] : nullptr;
  for (int32_t j = 0; j < overlaystate.count; ++j) {
    const DMOverlay& o = overlaystate.overlays[j];
    for (int32_t r = 0; r < o.pagesdown; ++r) {
      for (int32_t c = 0; c < o.pagesacross; ++c) {
        const int32_t k = o.firstpage + r * o.pagesacross + c;
        if (k >= DM_MAXPAGES) break;
        HWTexture texture = nullptr;
        if (k < resident) {
          texture = overlaystate.textures[k];
        } else if (overlaystate.spilled[k] != nullptr && staging != nullptr) {
          // All spilled pages share the staging texture, so each is uploaded right before its own
          // quad is drawn.
          hwops.hwdownloadtexture(staging, overlaystate.spilled[k], nullptr);
          texture = staging;
        }
        if (texture == nullptr) continue;
        hwops.hwsetstate(HWSTATE_TEXTURE, reinterpret_cast<uintptr_t>(texture));
        const auto x0 = static_cast<float>(o.x + 64 * c), y0 = static_cast<float>(o.y + 64 * r);
        const float corners[4][4] = {{x0, y0, 0, 0}, {x0 + 64, y0, 1, 0}, {x0 + 64, y0 + 64, 1, 1}, {x0, y0 + 64, 0, 1}};
        HWVertex q[4];
        for (int32_t i = 0; i < 4; ++i) {
          q[i].x = corners[i][0];
          q[i].y = corners[i][1];
          q[i].u = corners[i][2];
          q[i].v = corners[i][3];
          q[i].oow = 1.0f;
          q[i].colour = 0xFFFFFFFFu;
        }
        hwops.hwdrawquad(&q[0], &q[1], &q[2], &q[3]);
      }
    }
  }
  hwops.hwsetstate(HWSTATE_DEPTH, 1);
  hwops.hwsetstate(HWSTATE_FILTER, 1);
  // The overlays bound textures of their own.
  hwforgettexturelevel();
}
