/*
 * Holds the one shared call table, whose entries start null.
 */
#include "match/matchcalls.h"

MatchCalls matchcalls;
