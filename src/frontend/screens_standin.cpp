// Stand-ins for the saved-game list's scan and the front end's call log.
#include "frontend/screens.h"

#include <string>
#include <vector>

#include "frontend/frontend.h"
#include "frontend/frontend_testseam.h"
#include "frontend/loadlist.h"

namespace {

std::vector<std::string> frontendlog;
std::vector<int32_t> openedscreens;

}  // namespace

std::vector<int32_t>& FEOpenedScreens() { return openedscreens; }
std::vector<std::string>& frontendcalls() { return frontendlog; }

void FLResetScan() {
  frontendlog.clear();
  FLTitles() = FLTitleTable{};
  openedscreens.clear();
}

