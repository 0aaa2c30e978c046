#include "frontend/frontend_standin.h"

namespace {
std::vector<std::string> calls;
bool scanned = false;
}  // namespace

int FEIntroDone = 0;

std::vector<std::string>& frontendcalls() { return calls; }

void FLScanSavedGames() {
  calls.push_back("FLScanSavedGames");
  // The saved games are listed once per run.
  if (scanned) return;
  scanned = true;
}

void MUFreeScreen() { calls.push_back("MUFreeScreen"); }
