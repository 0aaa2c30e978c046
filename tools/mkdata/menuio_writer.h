// The front-end button bank "MENUIO.FSH": every shape the widgets take by
// tag, drawn here as 8-bit shapes over one palette of 0xAARRGGBB entries
// (index 255 and every entry of opacity 0 see-through): the three-piece
// button frames, the arrows and their animation frames, the slider knobs,
// the dialog and box corners and edges, the small dialog buttons and the
// corner-button, help, puck, swap and burst frames.
#pragma once

#include <vector>

#include "mkdata/shape_writer.h"

namespace mkdata {

std::vector<MkShape> mk_menuio_shapes();

}  // namespace mkdata
