// The controller select screen's slot rules (ctrlselect.h).
#include "frontend/ctrlselect.h"

#include <cstdio>
#include <cstring>

#include "frontend/frontend.h"
#include "shell/strings.h"

namespace {

// Holds the twelve controller slots in step across three places: the game block (user, device,
// owner, goalie bits), the state's list positions, and the table of who holds which device. One of
// the fill functions loads the slots, then CSAssignJoysticks rebuilds the device table and the
// count of used slots from them. CSDeviceEvent changes one slot at a time and relies on that table
// and count, so the rebuild has to come between the fill and the first event. CSStoreChoicesTo
// copies the result back to the settings or league record. CSResolveDevicesIn does a similar
// repair directly on a league header, without a screen state.
constexpr int32_t kLeagueSlots = 26;
constexpr int32_t kLeagueHumanFlag = 0x01;
constexpr uint16_t kLeagueManualGoalie = 0xC000;
// A goalie field with either of its top two bits set lies above this, so 0x4000, 0x8000 and 0xC000
// all read as manual, although storing writes just 0 or 0xC000.
constexpr uint16_t kLeagueManualThreshold = 0x3FFF;
// The settings keep both sides in one word, one bit per side; a league team entry has a field of
// its own.
constexpr uint16_t kSettingsHomeGoalie = 0x4000;
constexpr uint16_t kSettingsRoadGoalie = 0x8000;

// Returns a reference, so assigning to the call writes the game block. The slot must be 0..11, as
// nothing is checked here: slot 8 gives side 1, index 2.
int16_t& slotuser(db::ConstructedGame& g, int32_t slot) { return g.users[CSSide(slot)][CSSideIndex(slot)]; }
uint8_t& slotdevice(db::ConstructedGame& g, int32_t slot) { return g.devices[CSSide(slot)][CSSideIndex(slot)]; }
int16_t& slotowner(db::ConstructedGame& g, int32_t slot) { return g.owner[CSSide(slot)][CSSideIndex(slot)]; }

uint32_t goaliebit(int32_t side) { return side == 0 ? CS_RULE_HOME_GOALIE : CS_RULE_ROAD_GOALIE; }

// Guards every index into the device table that comes from a caller, such as the -1 that means no
// device.
bool isdevice(int32_t device) { return device >= 0 && device < kCSDevices; }

// A missing string becomes "", because the result is handed to a %s format, where null is not
// allowed.
const char* text(int32_t id) {
  const char* t = STRGet(0, id);
  return t != nullptr ? t : "";
}

void setlabel(CSState& s, int32_t slot, const char* label) {
  // Cuts a long label to 39 characters plus the terminator.
  std::snprintf(s.labels[slot], sizeof s.labels[slot], "%s", label);
}

// A copy of a stored name, terminated whatever the record held.
void copyname(char (&out)[kULNameSize + 1], const char* name) {
  std::memcpy(out, name, kULNameSize);
  out[kULNameSize] = '\0';
}

// Works from listIndex alone, so the list position must be up to date before this is called.
void labelslot(CSState& s, int32_t slot) {
  if (CSSlotUsed(s, slot)) {
    const int32_t position = s.listIndex[slot];
    char name[kULNameSize + 1] = {};
    // A position beyond the end of the list leaves the name blank instead of reading past the
    // vector.
    if (position < static_cast<int32_t>(s.users.size())) copyname(name, s.users[position].name);
    setlabel(s, slot, name);
  } else if (CSSlotEmpty(s, slot)) {
    setlabel(s, slot, text(CS_TEXT_EMPTY_SLOT));
  } else {
    // Undoes the complement made in CSFillFromNetwork: owner 3 is held as -4, and ~(-4) is 3
    // again.
    const int32_t owner = ~s.listIndex[slot];
    char name[kCSMachineNameSize + 1] = {};
    // The owner number comes from the game block, so it is range checked before indexing. The
    // buffer is zeroed and one byte longer than the copy, which keeps the name terminated.
    if (owner >= 0 && owner < kCSMachines) std::memcpy(name, s.machineNames[owner], kCSMachineNameSize);
    if (name[0] != '\0') {
      std::snprintf(s.labels[slot], sizeof s.labels[slot], "%s: %s", text(CS_TEXT_REMOTE_LABEL), name);
    } else {
      setlabel(s, slot, text(CS_TEXT_REMOTE_LABEL));
    }
  }
}

// A slot of this machine after any change: its label, the goalie choices
// and, in a network game, the choices to send.
void slotchanged(CSState& s, db::ConstructedGame& g, int32_t slot) {
  // The slot's list position must already hold its new value: both the label and the goalie count
  // read it.
  labelslot(s, slot);
  CSAdjustGoalies(s, g);
  if (s.network) s.sendPending = true;
}

// Another machine's slot has a negative list position and so does not count as used here.
bool sidehasotherused(const CSState& s, int32_t slot) {
  const int32_t first = CSSide(slot) * kCSSlotsPerSide;
  for (int32_t k = first; k < first + kCSSlotsPerSide; ++k) {
    if (k != slot && CSSlotUsed(s, k)) return true;
  }
  return false;
}

// A stored slot of this machine: its list position, or emptied when no
// list entry can stand for it.
void placestored(CSState& s, db::ConstructedGame& g, int32_t slot, uint8_t owner) {
  const int32_t position = CSStoredUserPosition(s, slotuser(g, slot));
  if (position == CS_EMPTY) {
    CSClearSlot(s, g, slot);
    return;
  }
  // When the stored user has left the list, the game block takes entry 0's record number, so that
  // it agrees with position 0. The list cannot be empty here, since that case returned above.
  if (CSFindUser(s, slotuser(g, slot)) < 0) slotuser(g, slot) = static_cast<int16_t>(s.users[0].number);
  s.listIndex[slot] = position;
  slotowner(g, slot) = owner;
}

}  // namespace

// ---- the device table ----------------------------------------------------------------

void CSResetDevices(CSState& s) {
  // Depends on joystickPresent, so CSSetJoysticks has to run first. The used count is not touched;
  // CSAssignJoysticks resets it itself.
  s.devices[CS_DEV_KEYBOARD] = CS_DEV_FREE;
  s.devices[CS_DEV_MOUSE] = CS_DEV_FREE;
  for (int32_t j = 0; j < kSYSJoysticks; ++j) {
    s.devices[CS_DEV_JOY1 + j] = s.joystickPresent[j] ? CS_DEV_FREE : CS_DEV_ABSENT;
  }
}

int32_t CSClaimDevice(CSState& s, int32_t device, int32_t slot) {
  // An absent joystick holds 254, not 255, so a request for it falls through to the fallback
  // order. Slot numbers 0..11 can never be confused with either mark.
  if (isdevice(device) && s.devices[device] == CS_DEV_FREE) {
    s.devices[device] = static_cast<uint8_t>(slot);
    return device;
  }
  static constexpr uint8_t kFallback[kCSDevices] = {2, 3, 4, 5, CS_DEV_KEYBOARD, CS_DEV_MOUSE};
  for (uint8_t d : kFallback) {
    if (s.devices[d] == CS_DEV_FREE) {
      s.devices[d] = static_cast<uint8_t>(slot);
      return d;
    }
  }
  return -1;
}

int32_t CSClaimNextDevice(CSState& s, int32_t after, int32_t slot) {
  // From the keyboard when no device is given: "after" the last one.
  const int32_t start = isdevice(after) ? after : kCSDevices - 1;
  // Runs a full circle including the start: after device 2 it tries 3, 4, 5, 0, 1 and finally 2. A
  // caller that has just released its device can therefore get it back when nothing else is free.
  for (int32_t step = 1; step <= kCSDevices; ++step) {
    const int32_t d = (start + step) % kCSDevices;
    if (s.devices[d] == CS_DEV_FREE) {
      s.devices[d] = static_cast<uint8_t>(slot);
      return d;
    }
  }
  return -1;
}

void CSReleaseDevice(CSState& s, int32_t device, int32_t slot) {
  // The holder check keeps a slot with an outdated device number from freeing a device that
  // another slot has since taken.
  if (isdevice(device) && s.devices[device] == slot) s.devices[device] = CS_DEV_FREE;
}

// ---- the slots -------------------------------------------------------------------------

int32_t CSFindUser(const CSState& s, int32_t user) {
  for (size_t i = 0; i < s.users.size(); ++i) {
    if (static_cast<int32_t>(s.users[i].number) == user) return static_cast<int32_t>(i);
  }
  return -1;
}

int32_t CSStoredUserPosition(const CSState& s, int32_t user) {
  const int32_t position = CSFindUser(s, user);
  if (position >= 0) return position;
  // A user deleted since the slot was stored stands as entry 0; with no
  // entry at all the slot cannot be filled.
  return s.users.empty() ? CS_EMPTY : 0;
}

void CSClearSlot(CSState& s, db::ConstructedGame& g, int32_t slot) {
  s.listIndex[slot] = CS_EMPTY;
  slotuser(g, slot) = 0;
  slotowner(g, slot) = 0;
  // Device 0 is also the keyboard's number, so this field means something only while the slot is
  // used. The device table is not changed: release the device before clearing, or its number is
  // lost.
  slotdevice(g, slot) = 0;
}

void CSSetSlotUser(CSState& s, db::ConstructedGame& g, int32_t slot, int32_t position) {
  // A position outside the list is ignored and the slot keeps its user. Owner and device are left
  // to the caller in either case.
  if (position < 0 || position >= static_cast<int32_t>(s.users.size())) return;
  s.listIndex[slot] = position;
  slotuser(g, slot) = static_cast<int16_t>(s.users[position].number);
  labelslot(s, slot);
}

void CSSetJoysticks(CSState& s, const JoystickInfo* table) {
  // A null table marks all joysticks absent. The device table itself follows at the next
  // CSResetDevices.
  for (int32_t j = 0; j < kSYSJoysticks; ++j) s.joystickPresent[j] = table != nullptr && table[j].index >= 0;
}

void CSAssignJoysticks(CSState& s, db::ConstructedGame& g) {
  CSResetDevices(s);
  s.used = 0;
  // Alternating between the sides shares the limit of four fairly. With slots 0..2 used on both
  // sides, home 0, road 0, home 1 and road 1 stay, and home 2 and road 2 are emptied.
  for (int32_t i = 0; i < kCSSlotsPerSide; ++i) {
    for (int32_t side = 0; side < 2; ++side) {
      const int32_t slot = side * kCSSlotsPerSide + i;
      // Another machine's slots are passed over: they take no device from this machine and do not
      // count toward its limit.
      if (!CSSlotUsed(s, slot)) continue;
      // The limit is checked before claiming so that a refused slot leaves
      // no device taken in its name.
      const int32_t device = s.used >= kCSMaxUsed ? -1 : CSClaimDevice(s, slotdevice(g, slot), slot);
      if (device < 0) {
        CSClearSlot(s, g, slot);
        continue;
      }
      // The claim may have returned another device than the stored one, for instance when two
      // slots were both stored with the keyboard, so the game block is updated to match the table.
      slotdevice(g, slot) = static_cast<uint8_t>(device);
      ++s.used;
    }
  }
}

void CSBuildLabels(CSState& s) {
  for (int32_t slot = 0; slot < kCSSlots; ++slot) labelslot(s, slot);
}

void CSAdjustGoalies(CSState& s, db::ConstructedGame& g) {
  for (int32_t side = 0; side < 2; ++side) {
    int32_t empty = 0;
    for (int32_t i = 0; i < kCSSlotsPerSide; ++i) {
      // Another machine's slot is not empty, so it counts toward a full side just like one of this
      // machine's.
      if (CSSlotEmpty(s, side * kCSSlotsPerSide + i)) ++empty;
    }
    if (empty == 0) {
      // Six humans: one of them keeps goal.
      s.goalieSelectable[side] = false;
      g.rules |= goaliebit(side);
    } else {
      s.goalieSelectable[side] = true;
      // With one to five slots empty the bit stays as it was, so a side that drops from six
      // players to five keeps its manual goalie until the choice changes.
      if (empty == kCSSlotsPerSide) g.rules &= ~goaliebit(side);
    }
  }
}

void CSGoalieChosen(CSState& s, db::ConstructedGame& g, int32_t side, int32_t choice) {
  if (side < 0 || side > 1) return;
  if (choice != 0) {
    g.rules |= goaliebit(side);
  } else {
    g.rules &= ~goaliebit(side);
  }
  if (s.network) s.sendPending = true;
}

int32_t CSDeviceEvent(CSState& s, db::ConstructedGame& g, int32_t slot, int32_t event) {
  if (slot < 0 || slot >= kCSSlots) return 0;
  if (event != CS_EV_PRESS && event != CS_EV_SECOND) return 0;
  // Comes before any change, so a slot owned by another machine can be neither moved nor emptied
  // from here.
  if (CSSlotRemote(s, slot)) return CS_TEXT_OTHER_MACHINE;

  if (event == CS_EV_SECOND) {
    if (!CSSlotUsed(s, slot)) return 0;
    // The release must precede CSClearSlot, which overwrites the device number it needs.
    CSReleaseDevice(s, slotdevice(g, slot), slot);
    CSClearSlot(s, g, slot);
    --s.used;
    slotchanged(s, g, slot);
    return 0;
  }

  int32_t start = -1;  // an empty slot searches from the keyboard
  // Another machine's slots have been turned away above, so not used means empty here.
  const bool wasempty = !CSSlotUsed(s, slot);
  if (!wasempty) {
    start = slotdevice(g, slot);
    // A press on a used slot moves it to the next free device. Releasing first lets the search
    // come back to the same device when no other is free, and the count lowered here is raised
    // again after the claim.
    CSReleaseDevice(s, start, slot);
    --s.used;
  } else {
    // In a shootout a second controller on a side is refused silently, with no message text.
    if (s.mode == FEMODE_SHOOTOUT && sidehasotherused(s, slot)) return 0;
    if (s.used >= kCSMaxUsed) return CS_TEXT_TOO_MANY;
    // No profile to put into the slot (the user log was deleted or cannot
    // be read): the slot stays empty.
    if (s.users.empty()) return CS_TEXT_NO_DEVICE;
  }

  const int32_t device = CSClaimNextDevice(s, start, slot);
  if (device < 0) {
    // The count needs no correction: a used slot was already taken off it above, and an empty one
    // was never added.
    CSClearSlot(s, g, slot);
    slotchanged(s, g, slot);
    return CS_TEXT_NO_DEVICE;
  }
  ++s.used;
  slotowner(g, slot) = static_cast<int16_t>(g.localMachine);
  slotdevice(g, slot) = static_cast<uint8_t>(device);
  // A newly filled slot starts with the first user of the list, while one that only changed device
  // keeps its user. This must precede slotchanged, which reads the list position.
  if (wasempty) CSSetSlotUser(s, g, slot, 0);
  slotchanged(s, g, slot);
  return 0;
}

// ---- filling and storing the slots ----------------------------------------------------

void CSFillFromSettings(CSState& s, db::ConstructedGame& g, const db::ExhibSettings& e, bool allStar) {
  g.homeTeam = allStar ? db::kAllStarHomeSlot : e.homeTeam;
  g.awayTeam = allStar ? static_cast<uint8_t>(db::kAllStarHomeSlot - 1) : e.awayTeam;
  // Clears just the two goalie bits, so the other bits of the rules word survive the fill.
  g.rules &= ~(CS_RULE_HOME_GOALIE | CS_RULE_ROAD_GOALIE);
  if ((e.manualGoalie & kSettingsHomeGoalie) != 0) g.rules |= CS_RULE_HOME_GOALIE;
  if ((e.manualGoalie & kSettingsRoadGoalie) != 0) g.rules |= CS_RULE_ROAD_GOALIE;
  // The stored slots are given owner 1 below, so the local machine number must be 1 too for
  // CSPlaysSide to recognise them.
  g.localMachine = 1;
  for (int32_t slot = 0; slot < kCSSlots; ++slot) {
    slotuser(g, slot) = e.users[CSSide(slot)][CSSideIndex(slot)];
    slotdevice(g, slot) = e.devices[CSSide(slot)][CSSideIndex(slot)];
    // User number 0 marks an unfilled slot; clearing it also drops any device stored with it.
    if (slotuser(g, slot) == 0) {
      CSClearSlot(s, g, slot);
    } else {
      // Takes the stored device as it is, without claiming it. Conflicts and absent joysticks are
      // settled by CSAssignJoysticks.
      placestored(s, g, slot, 1);
    }
  }
}

void CSFillFromLeague(CSState& s, db::ConstructedGame& g, const db::LeagueHeader& h) {
  const int32_t sides[2] = {h.currentGame.home, h.currentGame.away};
  g.rules &= ~(CS_RULE_HOME_GOALIE | CS_RULE_ROAD_GOALIE);
  g.localMachine = 1;
  for (int32_t side = 0; side < 2; ++side) {
    const int32_t leagueslot = sides[side];
    // A team slot outside 0..25 gives team 0 and six empty slots instead of an index outside the
    // header's tables.
    const bool known = leagueslot >= 0 && leagueslot < kLeagueSlots;
    const uint8_t team = known ? h.slotTeam[leagueslot] : 0;
    if (side == 0) {
      g.homeTeam = team;
    } else {
      g.awayTeam = team;
    }
    const db::LeagueTeamEntry* entry = known ? &h.team[leagueslot] : nullptr;
    // The field is stored as 0xC000 for a manual goalie: compare unsigned.
    if (entry != nullptr && static_cast<uint16_t>(entry->manualGoalie) > kLeagueManualThreshold) {
      g.rules |= goaliebit(side);
    }
    for (int32_t i = 0; i < kCSSlotsPerSide; ++i) {
      const int32_t slot = side * kCSSlotsPerSide + i;
      slotuser(g, slot) = entry != nullptr ? entry->users[i] : 0;
      slotdevice(g, slot) = entry != nullptr ? entry->devices[i] : 0;
      if (slotuser(g, slot) == 0) {
        CSClearSlot(s, g, slot);
      } else {
        placestored(s, g, slot, 1);
      }
    }
  }
}

void CSFillFromNetwork(CSState& s, db::ConstructedGame& g) {
  for (int32_t slot = 0; slot < kCSSlots; ++slot) {
    if (slotuser(g, slot) == 0) {
      CSClearSlot(s, g, slot);
    } else if (static_cast<uint32_t>(static_cast<uint16_t>(slotowner(g, slot))) == g.localMachine) {
      placestored(s, g, slot, static_cast<uint8_t>(g.localMachine));
    } else {
      // Owner 2 becomes -3. The complement, unlike plain negation, also makes owner 0 negative, so
      // it cannot be taken for list position 0.
      s.listIndex[slot] = ~static_cast<int32_t>(slotowner(g, slot));
    }
  }
}

bool CSPlaysSide(const CSState& s, const db::ConstructedGame& g, int32_t side) {
  if (side < 0 || side > 1) return false;
  for (int32_t i = 0; i < kCSSlotsPerSide; ++i) {
    const int32_t slot = side * kCSSlotsPerSide + i;
    if (CSSlotUsed(s, slot) && g.users[side][i] > 0 &&
        static_cast<uint32_t>(static_cast<uint16_t>(g.owner[side][i])) == g.localMachine)
      return true;
  }
  return false;
}

void CSCopyMachineNames(CSState& s, const char names[kCSMachines][kCSMachineNameSize]) {
  for (int32_t m = 0; m < kCSMachines; ++m) {
    std::memcpy(s.machineNames[m], names[m], kCSMachineNameSize);
    // The last byte is given up for the terminator, so a name has at most 15 characters.
    s.machineNames[m][kCSMachineNameSize - 1] = '\0';
  }
}

int32_t CSLightShape(int32_t phase, int32_t v) {
  if (v < 1 || v > 3 || phase < 0 || phase > 1) return 0;
  // Value 1 alternates between pictures 3 and 4, value 2 between 2 and 3, and value 3 between 1
  // and 2.
  return phase - v + 4;
}

int32_t CSStoreChoicesTo(const CSState& s, const db::ConstructedGame& g, db::ExhibSettings* e,
                         db::LeagueHeader* h) {
  if (s.network) return 0;
  const bool league = s.mode > FEMODE_SHOOTOUT;
  // The all-star game is a league mode game, but its slots are kept in the exhibition settings; it
  // is recognised by its home team slot.
  const bool allstar = league && h != nullptr && h->currentGame.home == db::kAllStarHomeSlot;
  if (!league || allstar) {
    if (e == nullptr) return 0;
    for (int32_t slot = 0; slot < kCSSlots; ++slot) {
      e->users[CSSide(slot)][CSSideIndex(slot)] = g.users[CSSide(slot)][CSSideIndex(slot)];
      e->devices[CSSide(slot)][CSSideIndex(slot)] = g.devices[CSSide(slot)][CSSideIndex(slot)];
    }
    // The field is rebuilt from zero, so a side whose goalie is no longer manual loses its old
    // bit.
    e->manualGoalie = 0;
    if ((g.rules & CS_RULE_HOME_GOALIE) != 0) e->manualGoalie |= kSettingsHomeGoalie;
    if ((g.rules & CS_RULE_ROAD_GOALIE) != 0) e->manualGoalie |= kSettingsRoadGoalie;
    return 1;
  }
  if (h == nullptr) return 0;
  const int32_t sides[2] = {h->currentGame.home, h->currentGame.away};
  for (int32_t side = 0; side < 2; ++side) {
    if (sides[side] < 0 || sides[side] >= kLeagueSlots) continue;
    db::LeagueTeamEntry& entry = h->team[sides[side]];
    for (int32_t i = 0; i < kCSSlotsPerSide; ++i) {
      entry.users[i] = g.users[side][i];
      entry.devices[i] = g.devices[side][i];
    }
    // As a signed 16-bit value 0xC000 is negative, which is why CSFillFromLeague casts it back
    // before comparing.
    entry.manualGoalie = static_cast<int16_t>((g.rules & goaliebit(side)) != 0 ? kLeagueManualGoalie : 0);
  }
  return 2;
}

void CSResolveDevicesIn(db::LeagueHeader& h, const bool present[kSYSJoysticks]) {
  db::LeagueTeamEntry* entries[2] = {nullptr, nullptr};
  const int32_t sides[2] = {h.currentGame.home, h.currentGame.away};
  for (int32_t side = 0; side < 2; ++side) {
    if (sides[side] < 0 || sides[side] >= kLeagueSlots) continue;
    // The same team on both sides (a damaged header) is repaired once.
    if (side == 1 && sides[1] == sides[0]) continue;
    entries[side] = &h.team[sides[side]];
  }

  uint8_t taken[kCSDevices] = {0, 0, 0, 0, 0, 0};
  // Marking missing joysticks as taken lets one test cover both absent and occupied devices.
  // Keyboard and mouse start out free.
  for (int32_t j = 0; j < kSYSJoysticks; ++j) taken[CS_DEV_JOY1 + j] = present[j] ? 0 : 1;

  // First pass: only human entries keep users; devices made valid.
  for (db::LeagueTeamEntry* entry : entries) {
    if (entry == nullptr) continue;
    const bool human = (entry->flags & kLeagueHumanFlag) != 0;
    for (int32_t i = 0; i < kCSSlotsPerSide; ++i) {
      if (!human) entry->users[i] = 0;
      // An invalid device becomes 0, the keyboard, and then competes for it in the second pass.
      // That pass uses the number as an index into taken, so both entries must be made valid
      // first.
      if (entry->users[i] == 0 || entry->devices[i] >= kCSDevices) entry->devices[i] = 0;
    }
  }
  // Second pass: the first slot wanting a device takes it; a later one
  // moves to a free joystick, the keyboard, the mouse, or loses its user.
  static constexpr uint8_t kMoveOrder[kCSDevices] = {2, 3, 4, 5, CS_DEV_KEYBOARD, CS_DEV_MOUSE};
  for (db::LeagueTeamEntry* entry : entries) {
    if (entry == nullptr || (entry->flags & kLeagueHumanFlag) == 0) continue;
    // All home slots come before the road slots here, so home wins a device that both sides want.
    for (int32_t i = 0; i < kCSSlotsPerSide; ++i) {
      if (entry->users[i] == 0) continue;
      int32_t device = entry->devices[i];
      // If home 0 and road 0 both name the keyboard, home 0 keeps it and road 0 gets joystick 1
      // when that is present and free.
      if (taken[device] != 0) {
        device = -1;
        for (uint8_t d : kMoveOrder) {
          if (taken[d] == 0) {
            device = d;
            break;
          }
        }
      }
      if (device < 0) {
        entry->users[i] = 0;
        entry->devices[i] = 0;
        continue;
      }
      taken[device] = 1;
      entry->devices[i] = static_cast<uint8_t>(device);
    }
  }
}
