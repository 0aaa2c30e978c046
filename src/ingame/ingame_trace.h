// The in-game menus' call trace: a line per pause-menu entry point that
// the match and GUI tests follow ("PAUSEOpen 1", "PAUSEClose"...). Read it
// through ingame/ingame_testseam.h.
#pragma once

#include <string>

void INGAMETrace(const std::string& line);
