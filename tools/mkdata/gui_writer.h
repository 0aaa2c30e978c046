// The front-end GUI's own shape files: the mouse pointer "MOUSE.FSH", one
// 32-bit shape with alpha drawn from content/gui/pointer.txt; and the screen
// title's letter sets, drawn from the built-in font's glyphs
// (content/fonts/builtin.txt) scaled up: "A__Z.FSH" and "A__ZF.FSH" (32-bit
// letters "AA33".."ZZ33": an opaque rim round a face of pixels of value 255,
// which the title cuts out), "ALPHA26.FSH" (16-bit caption letters
// "AA26".."ZZ26" in three grey levels), the ice texture "IC01" of
// "ICETEXT.FSH", the controller screen's bank "CFIGSTUF.FSH" with the
// mouse dialog's picture "MS01" and its network variant's slot lights
// "LIT.FSH".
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

// The title letters of A..Z from the font source text: 26 shapes each;
// false when a glyph is missing. rim is the colour of the lower rim.
bool mk_title_letters(const std::string& font, uint32_t rim, std::vector<MkShape>& out, std::string* error);
bool mk_caption_letters(const std::string& font, std::vector<MkShape>& out, std::string* error);
MkShape mk_ice_texture();

// The mouse dialog's picture "MS01": 284 x 219, 16-bit (5-6-5), opaque. A
// two-button mouse on the dialog's blue, each button joined by a yellow
// rule to the place of its label: the left button's under the label at
// (17, 63)-(137, 83) of the picture, the right button's under the label at
// (157, 20)-(277, 40).
inline constexpr int32_t kMousePictureWidth = 284;
inline constexpr int32_t kMousePictureHeight = 219;
MkShape mk_mouse_picture();

// The network controller screen's slot lights "LT01".."LT04" (the bank
// "LIT.FSH"): round lamps of 24 x 24, 32-bit with alpha (clear corners), from
// dark to bright: an unlit grey lamp, a dim green, a lit green and a bright
// yellow-green, each with a dark rim and a small highlight.
inline constexpr int32_t kSlotLightSize = 24;
std::vector<MkShape> mk_slot_lights();

// Writes "MOUSE.FSH", the button bank "MENUIO.FSH" (mkdata/menuio_writer.h)
// and the title's sets at their resource rows (entries of their archive).
bool write_gui(const MkContext& ctx);

}  // namespace mkdata
