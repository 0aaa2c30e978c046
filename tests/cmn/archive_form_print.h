// Test output names the archive form a case runs with (GoogleTest finds
// PrintTo beside the type).
#pragma once

#include <ostream>

#include "mkdata/archive_writer.h"

namespace mkdata {

inline void PrintTo(ArchiveForm form, std::ostream* os) {
  *os << (form == ArchiveForm::form1 ? "form 1" : form == ArchiveForm::form2 ? "form 2" : "unknown form");
}

}  // namespace mkdata
