// The generated league databases, written into a test directory. The writer
// is compiled into the shell test executable by league_content_test.cpp.
#pragma once

#include <string>

#include "mkdata/league_writer.h"
#include "shell/dbfixture.h"

namespace dbtest {

inline bool writeGeneratedLeague(const DBDir& dir) {
  std::string error;
  return mkdata::writeLeagueDatabases(ZEBOR_SOURCE_DIR "/content", dir.gameDir(), dir.cdDir(), &error);
}

}  // namespace dbtest
