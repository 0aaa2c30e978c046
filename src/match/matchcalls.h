// Calls that the match records, the clock and the statistics make into other
// match services: the penalty box and penalty shot, the commentary and
// announcer cues, the statistics recorder, the line coach, the period
// progress of the presentation and the stat-token summary.
//
// Each entry is set by the module that provides the service when it starts
// (and by tests, to watch the calls); an entry left null is skipped, so the
// callers work before every service exists.
#pragma once

#include <cstdint>

struct GameObject;

struct MatchCalls {
  // Penalty box: release the object's penalty-box place (nothing when it
  // holds none).
  void (*boxrelease)(GameObject* object) = nullptr;
  // End a running penalty shot.
  void (*penaltyshotend)() = nullptr;

  // Game clock cues: every game second (period index, seconds left); the
  // time-remaining call; the period progress (forced flag); the computer
  // coach's check by the clock (minutes left).
  void (*clockcommentary)(int period, int secondsleft) = nullptr;
  void (*timeleftcall)(int period, int secondsleft) = nullptr;
  void (*setperiodprogress)(int forced) = nullptr;
  void (*coachbyclock)(int minutesleft) = nullptr;

  // Commentary: the announcement hold countdown (timer ticks); the arena
  // announcer's penalty call.
  void (*setannouncementhold)(int32_t ticks) = nullptr;
  void (*announcepenalty)(GameObject* player, int type) = nullptr;

  // Stat-token engine's penalty summary: clock seconds left, period count,
  // side, roster slot, stoppage type byte, severity byte.
  void (*penaltysummary)(int secondsleft, int periodcount, int side, int slot, int type,
                         int severity) = nullptr;

  // Statistics recorder (user records): side counters take the side (0, 1);
  // slot counters the acting controller slot or -1/-2 for the computer of the
  // home/away side.
  void (*srecpenaltyminutes)(int side, int minutes) = nullptr;
  void (*srecpowerplay)(int side) = nullptr;
  void (*srecshorthanded)(int side) = nullptr;
  void (*srecsetupplay)(int slot) = nullptr;
  void (*srechit)(int slot) = nullptr;
};

extern MatchCalls matchcalls;
