/*
 * Keeps each side's queue of seated players in the match state and moves the people and models on
 * show to match it. Entries are handled as copies: a caller reads one, sets its new place, shows
 * it, then writes it back. That order matters, because showing an entry can remove or create its
 * sitter model and so change the handle that must be stored. Adding shifts the queue back from its
 * far end; removing closes the gap from the front.
 */
#include "match/penaltybox.h"

#include <cstring>

#include "ai/anim.h"
#include "ai/objectives.h"
#include "ai/rootmotion.h"
#include "arena/arena.h"
#include "arena/present.h"
#include "match/matchparts.h"
#include "match/objects.h"

// One side's raw bytes hold exactly its 32 entries, so the offset n * sizeof(BoxSeat) stays inside
// the row for n from 0 to 31.
static_assert(sizeof(MatchState::penaltybox[0]) == kBoxSeats * sizeof(BoxSeat));

namespace {

constexpr float kOutOfSightX = 19200.0f;

bool validside(int side) { return side == 0 || side == 1; }
// An entry without an object still counts while it has a roster slot; PBOXReplace leaves such
// entries behind.
bool listed(const BoxSeat& s) { return s.object != kBoxNone || s.slot != kBoxNone; }

// Clears the handle only in the caller's copy; the stored entry keeps the old one until
// PBOXSetEntry.
void removemodel(BoxSeat& s) {
  if (s.model == kBoxNone) return;
  PMRemoveBogie(s.model);
  s.model = kBoxNone;
}

ArenaPoint seatpoint(int side, int place) {
  ArenaPoint p{};
  PBOXSeatPos(side, place, &p);
  return p;
}

// Shows an entry at its place: a player or his sitter model on a visible
// seat; beyond the visible seats the model goes and the player is sent out
// of sight. With makevisible, an entry without player object gets a model.
void show(int side, BoxSeat& s, bool makevisible) {
  if (s.place >= kBoxVisibleSeats) {
    removemodel(s);
    if (s.object < 12) gameobjects[s.object].x = kOutOfSightX;
    return;
  }
  const ArenaPoint p = seatpoint(side, s.place);
  if (s.object < 12) {
    GameObject& o = gameobjects[s.object];
    o.x = p.x;
    o.z = p.z;
    PASteerHold(&o);
    ACTSyncIntPos(&o);
    return;
  }
  // An existing model is removed and made again at the new seat, so its handle may change.
  if (s.model != kBoxNone || makevisible) {
    removemodel(s);
    s.model = static_cast<uint8_t>(PMAddBogie(side, p.x, p.z));
  }
}

void removeentry(int side, int n) {
  BoxSeat removed = PBOXEntry(side, n);
  removemodel(removed);
  for (int i = n; i < kBoxSeats - 1; ++i) {
    BoxSeat s = PBOXEntry(side, i + 1);
    if (listed(s)) {
      s.place = static_cast<uint8_t>(i);
      // Only the entry moving from place 3 to place 2 comes into view, so only there may a missing
      // model be created.
      show(side, s, i + 1 == kBoxVisibleSeats);
    }
    PBOXSetEntry(side, i, s);
  }
  // The loop copies entries forward, so the last one would otherwise remain twice.
  PBOXSetEntry(side, kBoxSeats - 1, BoxSeat{kBoxNone, kBoxNone, kBoxNone, kBoxNone});
}

int findobject(int side, int object) {
  for (int i = 0; i < kBoxSeats; ++i)
    if (PBOXEntry(side, i).object == object) return i;
  return -1;
}

}  // namespace

BoxSeat PBOXEntry(int side, int n) {
  BoxSeat s{kBoxNone, kBoxNone, kBoxNone, kBoxNone};
  if (!validside(side) || n < 0 || n >= kBoxSeats) return s;
  std::memcpy(&s, &matchstate.penaltybox[side][n * sizeof(BoxSeat)], sizeof s);
  return s;
}

void PBOXSetEntry(int side, int n, const BoxSeat& seat) {
  if (!validside(side) || n < 0 || n >= kBoxSeats) return;
  std::memcpy(&matchstate.penaltybox[side][n * sizeof(BoxSeat)], &seat, sizeof seat);
}

int PBOXFind(int side, int slot) {
  // Unused entries hold kBoxNone as their slot, so searching for it would find an empty seat.
  if (!validside(side) || slot == kBoxNone) return -1;
  for (int i = 0; i < kBoxSeats; ++i)
    if (PBOXEntry(side, i).slot == slot) return i;
  return -1;
}

void PBOXSeatPos(int side, int place, ArenaPoint* out) {
  if (!out) return;
  *out = place >= 0 && place < kBoxVisibleSeats ? ARENAItemPos(side, 2 - place) : kArenaFarPoint;
}

void PBOXAdd(GameObject* player) {
  if (!player || player->index >= 12) return;
  const int side = GOSide(*player);
  // The last entry has nowhere to go: it leaves the queue.
  BoxSeat last = PBOXEntry(side, kBoxSeats - 1);
  removemodel(last);
  // Runs from the back so that each entry is read before it is overwritten.
  for (int i = kBoxSeats - 1; i > 0; --i) {
    BoxSeat s = PBOXEntry(side, i - 1);
    if (listed(s)) {
      s.place = static_cast<uint8_t>(i);
      // Includes place 3, where the entry pushed off the last visible seat must be hidden; those
      // further back already are.
      if (i <= kBoxVisibleSeats) show(side, s, false);
    }
    PBOXSetEntry(side, i, s);
  }
  BoxSeat seat{player->index, player->rosterslot, kBoxNone, 0};
  show(side, seat, false);
  PBOXSetEntry(side, 0, seat);
}

void PBOXRemove(GameObject* player) {
  if (!player || player->index >= 12) return;
  const int side = GOSide(*player);
  const int n = findobject(side, player->index);
  if (n >= 0) removeentry(side, n);
}

void PBOXRemoveById(int side, int slot) {
  const int n = PBOXFind(side, slot);
  if (n >= 0) removeentry(side, n);
}

void PBOXReplace(GameObject* player, int slot) {
  if (!player || player->index >= 12) return;
  const int side = GOSide(*player);
  const int n = findobject(side, player->index);
  if (n >= 0) {
    BoxSeat s = PBOXEntry(side, n);
    if (s.slot != slot) {
      // His object leaves the box; a sitter keeps his seat.
      s.object = kBoxNone;
      // With the object cleared first, show places a model and leaves the player where he is.
      if (s.model == kBoxNone) show(side, s, true);
      PBOXSetEntry(side, n, s);
    }
  }
  const int m = PBOXFind(side, slot);
  if (m < 0) return;
  BoxSeat in = PBOXEntry(side, m);
  if (in.object < 12 && in.object != player->index &&
      AITopObjective(&gameobjects[in.object]) == kObjDoPen)
    gameobjects[in.object].x = kOutOfSightX;
  removemodel(in);
  PBOXSetEntry(side, m, in);
}

void PBOXClear() { std::memset(matchstate.penaltybox, kBoxNone, sizeof matchstate.penaltybox); }

void PBOXClearAll() {
  for (int side = 0; side < 2; ++side)
    for (int i = 0; i < kBoxSeats; ++i) {
      // The handles must be read before PBOXClear overwrites them.
      BoxSeat s = PBOXEntry(side, i);
      removemodel(s);
    }
  PBOXClear();
}
