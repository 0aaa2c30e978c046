#include "frontend/frontend_standin.h"

namespace {
std::vector<std::string> calls;
bool scanned = false;
}  // namespace

int FEIntroDone = 0;

std::vector<std::string>& frontendcalls() { return calls; }

void FLScanSavedGames() {
  if (scanned) return;
  scanned = true;
  calls.push_back("FLScanSavedGames");
}

void MUFreeScreen() { calls.push_back("MUFreeScreen"); }
