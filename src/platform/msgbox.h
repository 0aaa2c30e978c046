// Message boxes: a modal dialog in a window session, standard error headless.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// Shows text under title and waits for the user to close it. Headless (or
// when no dialog can be shown) the box is written to standard error as
// "title: text".
void message_box(std::string_view title, std::string_view text);

// Tests: every box shown from now on is also appended to *sink (one
// "title\ntext\n" entry each); nullptr stops capturing.
void message_box_capture(std::string* sink);

}  // namespace plat
