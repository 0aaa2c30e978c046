#include "arena/intro.h"
#include "arena/arena_testseam.h"

#include <cstdio>

std::vector<std::string>& introcalls() {
  static std::vector<std::string> calls;
  return calls;
}

void INTPlayIntro() { introcalls().emplace_back("INTPlayIntro"); }

void INTCleanup() {}

void MOVPlay(int32_t row, int32_t a, int32_t b, int32_t c, int32_t d) {
  char text[80];
  std::snprintf(text, sizeof text, "MOVPlay %d %d %d %d %d", static_cast<int>(row), static_cast<int>(a),
                static_cast<int>(b), static_cast<int>(c), static_cast<int>(d));
  introcalls().emplace_back(text);
}
