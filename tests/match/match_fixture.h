// Puts every match record and stand-in back to a known empty state, with a
// statistics part of its own to count into.
#pragma once

#include "ai/anim.h"
#include "ai/anim_testseam.h"
#include "arena/arena.h"
#include "arena/arena_testseam.h"
#include "arena/replay.h"
#include "match/gamestats.h"
#include "match/match.h"
#include "match/matchparts.h"
#include "match/objects.h"

#include <gtest/gtest.h>

#include <cstring>

// The records are packed: their fields may sit at odd addresses, so they are
// compared by value, never bound to a reference.
template <class T>
T v(T x) {
  return x;
}

class MatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MatchResetAll();
    stats = GameStatsPart{};
    gamestats = &stats;
  }
  // Puts the default service tables back for the next case.
  void TearDown() override { MatchResetAll(); }

  GameStatsPart stats{};
};
