// Puts every match record and stand-in back to a known empty state.
#pragma once

#include "ai/anim.h"
#include "ai/anim_testseam.h"
#include "arena/arena.h"
#include "arena/arena_testseam.h"
#include "arena/replay.h"
#include "match/gamestats.h"
#include "match/matchcalls.h"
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
    std::memset(gameobjects, 0, sizeof gameobjects);
    std::memset(objsteering, 0, sizeof objsteering);
    std::memset(teamingame, 0, sizeof teamingame);
    std::memset(&matchstate, 0, sizeof matchstate);
    std::memset(objmotion, 0, sizeof objmotion);
    rulesoptions = 0;
    for (auto& c : animchaincells) c = nullptr;
    for (auto& m : playermodels) m = nullptr;
    matchcalls = MatchCalls{};
    animcalls().clear();
    arenacalls().clear();
    RPSetPlayback(false);
    arenalasttouch = 0;
    std::memset(&stats, 0, sizeof stats);
    gamestats = &stats;
  }
  void TearDown() override {
    gamestats = nullptr;
    matchcalls = MatchCalls{};
    RPSetPlayback(false);
  }

  GameStatsPart stats{};
};
