// Tests only: what the in-game menus' stand-in (ingame_standin.cpp) was
// asked, and the setter tests use to put the pause menu up or down.
#pragma once

#include <string>
#include <vector>

// Recorded calls, oldest first, e.g. "PAUSEPeriodEndTask 0".
std::vector<std::string>& ingamecalls();
// Sets what PAUSEIsActive returns.
void PAUSESetActive(bool active);
// Whether a pause counts as attended: 1 somebody will leave it, 0 nobody
// (it resumes by itself), -1 decided from the users and the input script
// (the default, and what INGAMEResetState puts back).
void PAUSESetAttendedForTests(int attended);
