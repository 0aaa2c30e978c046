// The team comparison screen (TS*): the two teams of an exhibition or
// shootout game chosen on two ladders, each with its logo and six rating
// bars; seven sort buttons order both ladders by team number or by one of
// the six ratings. The chosen teams reach ExhibSettings when a corner
// button leaves, and chunk 11 when the screen closes.
#pragma once

#include <array>
#include <cstdint>

struct GUIObject;

// The enter task (argument: 1 opened from the set-up screen) and the exit
// task.
int32_t TSOpen(int32_t arg);
int32_t TSClose(int32_t arg);

inline constexpr int32_t TS_TEAMS = 48;
inline constexpr int32_t TS_RATINGS = 6;

// Whether custom team 46 or 47 is complete enough to be chosen: by default
// TPTeamComplete (league/customteam.h); null restores it.
using TSCompleteFn = int32_t (*)(int32_t team);
void TSSetTeamComplete(TSCompleteFn fn);

// The group a team sorts in under a rating: 0 the club teams 0-25, 1 the
// all-star teams 26-27, 2 the national teams 28-45, 3 the custom teams.
int32_t TSGroupOrder(int32_t team);
// The team list in ladder order for a sort (0 team number, 1..6 the
// rating rows) over the teams listed and their ratings (row k of the bar
// table per team).
struct TSTeamList {
  std::array<int32_t, TS_TEAMS> teams{};
  int32_t count = 0;
};
TSTeamList TSBuildList(bool custom46, bool custom47);
void TSSortList(TSTeamList* list, int32_t sort, const std::array<std::array<uint8_t, TS_RATINGS>, TS_TEAMS>& ratings);
// Sorts the open screen's list by a sort button and refreshes the ladders.
void TSSortTeams(int32_t sort);
// Sets the twelve bars from the two chosen teams.
void TSShowRatings();

struct TSView {
  bool open = false;
  TSTeamList list;
  int32_t home = 0, road = 0;
  int32_t sort = 0;
  GUIObject* objects = nullptr;
  int32_t bars[2][TS_RATINGS] = {};  // road, home
};
TSView TSCurrentView();
// Object indices.
enum : int32_t {
  TS_OBJ_TITLE = 0,
  TS_OBJ_SWAPTEXT = 1,
  TS_OBJ_SORT = 2,  // seven sort buttons
  TS_OBJ_ROADLADDER = 9,
  TS_OBJ_HOMELADDER = 10,
  TS_OBJ_BARS = 11,  // twelve bars: road six, home six
  TS_OBJ_BACK = 23,
  TS_OBJ_HELP = 24,
  TS_OBJ_CONTROLLERS = 25,
  TS_OBJ_PLAY = 26,
  TS_OBJECTS = 27,
};
void TSResetState();
