/*
 * Logs intro requests by name instead of playing anything.
 */
#include "arena/intro.h"
#include "arena/arena_testseam.h"

std::vector<std::string>& introcalls() {
  // Built on first call, then kept across INTResetState.
  static std::vector<std::string> calls;
  return calls;
}

void INTPlayIntro() { introcalls().emplace_back("INTPlayIntro"); }

void INTCleanup() {}
void INTResetState() {}
