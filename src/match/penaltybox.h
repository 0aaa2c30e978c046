// The penalty box's seat queue: per side 32 entries of 4 bytes in the match
// state (object index, roster slot, sitter model handle, seat place; 255
// none). Entry n always sits on place n: place 0 is nearest the door,
// places 0-2 are the three visible seats, the others out of sight. A
// player takes entry 0 when he sits down and everyone moves one place
// back; when he leaves, those behind him move forward. Where a listed
// player's object has been handed to someone else, a sitter model takes his
// seat. The queue is stored with the match state, so replays and saved
// games restore it; the sitter models are the presentation's and are made
// again from it.
//
// PBOXRemove, PBOXClear and PBOXReplace are reached through the match table
// (match/matchparts.h); the rest is called directly.
#pragma once

#include <cstdint>

struct ArenaPoint;
struct GameObject;

inline constexpr int kBoxSeats = 32;
inline constexpr int kBoxVisibleSeats = 3;
inline constexpr uint8_t kBoxNone = 255;

// One seat entry as stored.
struct BoxSeat {
  uint8_t object;  // object index of the seated player
  uint8_t slot;    // roster slot
  uint8_t model;   // sitter model handle
  uint8_t place;   // seat place
};
static_assert(sizeof(BoxSeat) == 4);

// Reads and writes entry n (0-31) of a side's queue (side 0 home, 1 away).
BoxSeat PBOXEntry(int side, int n);
void PBOXSetEntry(int side, int n, const BoxSeat& seat);

// The place of the side's entry of that roster slot, or -1.
int PBOXFind(int side, int slot);
// The seat of a place: the arena's box seats for places 0-2, the far point
// beyond.
void PBOXSeatPos(int side, int place, ArenaPoint* out);
// The player sits down: entry 0 (a full queue loses its last entry).
void PBOXAdd(GameObject* player);
// The entry of that roster slot leaves the box.
void PBOXRemoveById(int side, int slot);
// Every sitter model removed, then every entry cleared (a restart).
void PBOXClearAll();
