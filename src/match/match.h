// The match engine: playing one match (set-up, frame loop, tear-down), its
// records, tick input and control layer, game clock and statistics, and the
// table through which it calls the services of other modules.
#pragma once

// Match-wide reset: every match module and every stand-in of a service the
// match drives (animation, arena, replay, in-game menus, in-game GUI,
// network client, the match's audio) back to its state before any match,
// each through its own reset. The match set-up calls it first thing
// (PGPrepareGame), so that nothing of one match leaks into the next. What
// the match is handed from outside is left as it is: the game block, the
// play settings and the headless switch, the front end's intro report, the
// service tables and the control layer's device readers.
void MatchReset();

// MatchReset, and also what the match is handed, back to a fresh program's:
// no game block, default settings, the front end's state, the call trace off
// and empty, and every service table of the match back to its defaults.
// Tests call this before and after each case.
void MatchResetAll();
