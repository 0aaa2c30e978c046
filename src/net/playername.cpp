/*
 * Holds the name in one zeroed static buffer, so any copy stays terminated.
 */
#include "net/playername.h"

#include <cstring>

namespace {
char g_name[NET_PLAYERNAME_CHARS] = {};
}

const char* NetLocalPlayerName() { return g_name; }

void NetSetLocalPlayerName(const char* name) {
  std::memset(g_name, 0, sizeof g_name);
  if (name != nullptr) std::strncpy(g_name, name, sizeof g_name - 1);
}
