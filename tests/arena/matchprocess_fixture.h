// Runs zebor-match as its own process in a directory and reads what it
// wrote: for tests that compare whole headless matches by their final hash.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/wait.h>
#include "test_paths.h"

namespace matchprocess {

namespace fs = std::filesystem;

inline std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs zebor-match headless in dir with args, its output in out and
// out.err; its exit code (-1 when it did not exit normally).
inline int runmatch(const fs::path& dir, const std::string& args, const char* out) {
  const std::string cmd = "cd '" + dir.string() + "' && ZEBOR_PLATFORM=headless '" ZEBOR_BINARY_DIR
                          "/zebor-match' " + args + " > " + out + " 2> " + out + ".err";
  const int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// The result's "stored blocks hash ..." line, empty when there is none.
inline std::string hashline(const std::string& text) {
  const size_t at = text.find("stored blocks hash ");
  return at == std::string::npos ? "" : text.substr(at, text.find('\n', at) - at);
}

}  // namespace matchprocess
