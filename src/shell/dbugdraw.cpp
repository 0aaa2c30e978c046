#include "shell/dbugdraw.h"

#include "graphics/fonts.h"
#include "graphics/palette.h"
#include "graphics/primitives.h"
#include "graphics/windows.h"

namespace {

void dbfillrect(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) { fillrect(x, y, w, h, rgbtopixel(colour)); }
void dbdrawline(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour) {
  drawline(x1, y1, x2, y2, rgbtopixel(colour));
}
void dbputpixel(int32_t x, int32_t y, uint32_t colour) { putpixel(x, y, rgbtopixel(colour)); }

// Text over its box, in white on black, into the target window (null: the
// window now current), the drawing state put back afterwards.
void dbprintfatbox(void* target, int32_t x, int32_t y, const char* text) {
  WindowState saved;
  savewindowstate(&saved);
  if (target != nullptr) setwindow(static_cast<WIND*>(target));
  settextcolour(rgbtopixel(0xFFFFFF), rgbtopixel(0x000000));
  printatbox(text, x, y);
  restorewindowstate(&saved);
}

void dbselectfont() { setfont(builtinfont()); }

}  // namespace

DBDrawOps DBGraphicsDrawOps() {
  DBDrawOps ops;
  ops.fillrect = dbfillrect;
  ops.drawline = dbdrawline;
  ops.putpixel = dbputpixel;
  ops.printfatbox = dbprintfatbox;
  ops.selectfont = dbselectfont;
  return ops;
}

void DBInstallGraphicsDraw() {
  const DBDrawOps ops = DBGraphicsDrawOps();
  DBSetDrawOps(&ops);
}
