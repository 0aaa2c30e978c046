// The front-end GUI's own shape files: the mouse pointer "MOUSE.FSH", one
// 32-bit shape with alpha drawn from content/gui/pointer.txt.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mkdata/shape_writer.h"
#include "mkdata/writers.h"

namespace mkdata {

// The pointer shape from its text drawing; false (with the reason in
// error) when the drawing is malformed.
bool mk_pointer_shape(const std::string& drawing, MkShape& out, std::string* error);

// Writes "MOUSE.FSH" at its resource row (an entry of its archive).
bool write_gui(const MkContext& ctx);

}  // namespace mkdata
