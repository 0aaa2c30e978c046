// zebor-laycc: compiles the screen layouts' sources into the C++ tables the
// game is built with. The output is rewritten only when it changes.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "mkdata/layout_source.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: zebor-laycc LAYOUTDIR OUTFILE.cpp\n", stderr);
    return 2;
  }
  std::vector<mkdata::LayoutSource> layouts;
  std::string error;
  if (!mkdata::read_layout_sources(argv[1], layouts, &error)) {
    std::fprintf(stderr, "zebor-laycc: %s\n", error.c_str());
    return 1;
  }
  const std::string code = mkdata::emit_layout_tables(layouts);
  std::ifstream old(argv[2], std::ios::binary);
  std::stringstream ss;
  if (old) ss << old.rdbuf();
  if (old && ss.str() == code) return 0;
  old.close();
  const std::string temp = std::string(argv[2]) + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << code;
    if (!out.flush()) {
      std::fprintf(stderr, "zebor-laycc: cannot write %s\n", temp.c_str());
      return 1;
    }
  }
  if (std::rename(temp.c_str(), argv[2]) != 0) {
    std::fprintf(stderr, "zebor-laycc: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
