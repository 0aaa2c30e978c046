// The camera cut files, from content/cameras/NAME.CCD (readable, commented
// text in the cut-file grammar), installed unchanged in the game directory,
// where the game reads them at every match start.
#pragma once

#include <span>
#include <string>

#include "mkdata/writers.h"

namespace mkdata {

// Checks the 13 files' texts (in file-number order) with the game's own
// reader: every record header must give a kept record, and the table must
// hold them all. False with a message otherwise.
bool camera_cuts_check(std::span<const std::string> texts, std::string* error = nullptr);

// Writes the 13 cut files into the game directory; false after printing the
// reason when a source is missing or fails the check.
bool write_cameras(const MkContext& ctx);

}  // namespace mkdata
