// The shell tests' scratch directories and file helpers.
#pragma once

#include "fixtures/temp_dir.h"

namespace shelltest {

using testutil::read_bytes;
using testutil::read_text;
using testutil::TempDir;
using testutil::write_bytes;

}  // namespace shelltest
