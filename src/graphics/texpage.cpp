// Texture page slots, binding, uploads and texture coordinates.
#include "graphics/texpage.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "graphics/shapes.h"

TexturePage texturepages[TXP_SLOTS];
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
  for (int32_t i = 0; i < steps && texturepages[slot].next != 0; ++i) slot = texturepages[slot].next;
  return slot;
}

uint16_t pixel16(const WIND* window, int32_t x, int32_t y) {
  uint16_t p = 0;
  std::memcpy(&p, window->pixelbase + SHAPE_HEADER + y * window->pitch + 2 * x, 2);
  return p;
}

// A 15-bit window texel as 4:4:4:4: empty and zero texels are transparent.
uint16_t to4444(uint16_t p) {
  if (p == TXP_EMPTY || p == 0) return 0;
  const uint32_t r = (p >> 10) & 0x1F, g = (p >> 5) & 0x1F, b = p & 0x1F;
  return static_cast<uint16_t>(0xF000u | (r >> 1) << 8 | (g >> 1) << 4 | (b >> 1));
}

// Hands the page's window to its texture. A page without a texture (the
// allocation failed) or without a window has nothing to download into or
// from; binding it then draws untextured. Format-7 pages are drawn in a
// 15-bit window and converted to 4:4:4:4 on the way.
void txpdownload(TexturePage& page) {
  if (page.texture == nullptr || page.window == nullptr) return;
  const WIND* w = page.window;
  std::vector<uint16_t> packed(static_cast<size_t>(w->width) * static_cast<size_t>(w->height));
  for (int32_t y = 0; y < w->height; ++y) {
    for (int32_t x = 0; x < w->width; ++x) {
      const uint16_t p = pixel16(w, x, y);
      packed[static_cast<size_t>(y) * static_cast<size_t>(w->width) + static_cast<size_t>(x)] =
          page.format == HWFMT_4444 ? to4444(p) : p;
    }
  }
  hwops.hwdownloadtexture(page.texture, packed.data(), nullptr);
}

}  // namespace

void TXPReset(const void* active) {
  for (TexturePage& p : texturepages) {
    if (p.window != nullptr) freewindow(p.window);
    p = TexturePage{};
  }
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
  if (name != nullptr) std::memcpy(p.name, name, strnlen(name, sizeof p.name));
  p.flags = TXP_USED;
  if (creationflags & TXPC_BUILD) p.flags |= TXP_BUILD;
  if (creationflags & TXPC_KEEP) p.flags |= TXP_KEEP;
  if (creationflags & TXPC_OWNCOLOURS) p.flags |= TXP_OWNCOLOURS;
  if (creationflags & TXPC_SHOW) p.flags |= TXP_SHOW;
  p.format = (creationflags & TXPC_4444) ? HWFMT_4444 : (creationflags & TXPC_1555) ? HWFMT_1555 : HWFMT_565;
  p.width = p.height = 256;
  p.uscale = p.vscale = 1.0f / 256.0f;
  p.chainlength = 1;
  texturepagestate.current = texturepagestate.currentlevel = slot;
  texturepagestate.created++;
  return slot;
}

void TXPSelectPage(int32_t slot) {
  if (slot < 0 || slot >= TXP_SLOTS) return;
  texturepagestate.current = texturepagestate.currentlevel = slot;
}

void TXPClearSelection() { texturepagestate.current = texturepagestate.currentlevel = -1; }

int32_t TXPShapeLevel(const uint8_t* shape) { return static_cast<int32_t>((shapeposition(shape) >> 8) & 7) + 1; }

float TXPShapeU(const uint8_t* shape, float x) {
  const uint32_t position = shapeposition(shape);
  const int32_t slot = chainmember(static_cast<int32_t>((position >> 8) & 7));
  if (slot < 0) return 0.0f;
  return (static_cast<float>(position & 0xFF) + x + 0.5f) * texturepages[slot].uscale;
}

float TXPShapeV(const uint8_t* shape, float y) {
  const uint32_t position = shapeposition(shape);
  const int32_t slot = chainmember(static_cast<int32_t>((position >> 8) & 7));
  if (slot < 0) return 0.0f;
  return (static_cast<float>((position >> 16) & 0xFF) + y + 0.5f) * texturepages[slot].vscale;
}

void TXPBindPage(int32_t slot) {
  if (!texturepagestate.enabled || slot < 0 || slot >= TXP_SLOTS) return;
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
  if (p.flags & TXP_DIRTY) {
    txpdownload(p);
    p.flags &= ~TXP_DIRTY;
  }
  hwops.hwsetstate(HWSTATE_TEXTURE, reinterpret_cast<uintptr_t>(p.texture));
}

void TXPSetKeyColour(uint16_t value) { texturepagestate.keycolour = value; }

void TXPAllocTexture(int32_t width, int32_t height) {
  TexturePage* p = currentlevelpage();
  if (!texturepagestate.enabled || p == nullptr || width <= 0 || height <= 0) return;
  p->texture = hwops.hwalloctexture(width, height, p->format, 0, 0);
  p->width = width, p->height = height;
  p->uscale = 1.0f / static_cast<float>(width);
  p->vscale = 1.0f / static_cast<float>(height);
  texturepagestate.memory += width * height * 2;
  p->flags |= TXP_LOADED;
}

void TXPMarkDirty() {
  if (TexturePage* p = currentlevelpage()) p->flags |= TXP_DIRTY;
}
