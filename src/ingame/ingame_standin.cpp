/*
 * Keeps one list of trace lines that INGAMETrace appends to and tests read by reference;
 * INGAMEResetState empties it before it runs the pause, statistics, line-change, shootout and
 * editor resets.
 */
#include "ingame/ingame.h"
#include "ingame/ingame_testseam.h"

#include "match/objects.h"

#include "gui/ugi.h"
#include "ingame/editlines.h"
#include "ingame/gamestat.h"
#include "ingame/ingame_trace.h"
#include "ingame/linepopup.h"
#include "ingame/pause.h"
#include "ingame/shootoutlineup.h"

namespace {
std::vector<std::string> calls;
}  // namespace

void INGAMETrace(const std::string& line) { calls.push_back(line); }

std::vector<std::string>& ingamecalls() { return calls; }

void INGAMEResetState() {
  calls.clear();
  PAUSEResetState();
  GSTATResetState();
  PAUSENetResetState();
  LCHGResetState();
  SOResetState();
  EDResetState();
}
