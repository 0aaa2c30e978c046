// The controller select screen's user choices, profiles and network
// choices (ctrldialogs.h).
#include "frontend/ctrldialogs.h"

#include <cstring>

#include "cmn/memory.h"
#include "shell/strings.h"

namespace {

// Applies the rules behind the user and controller choices to the slots of a game block, and keeps
// the screen's bookkeeping in CSState in step with them. Profile changes go to the user log first
// and reach the list and the slots only when the log accepts them. A local slot is emptied through
// emptyslot, so its device, its contents and the used count change together. A user choice ends by
// redoing labels and goalies and sending the result in a network game. A received body has to pass
// CSParseChoices before CSApplyChoices stores it.
int16_t& slotuser(db::ConstructedGame& g, int32_t slot) { return g.users[CSSide(slot)][CSSideIndex(slot)]; }
uint8_t& slotdevice(db::ConstructedGame& g, int32_t slot) { return g.devices[CSSide(slot)][CSSideIndex(slot)]; }
int16_t& slotowner(db::ConstructedGame& g, int32_t slot) { return g.owner[CSSide(slot)][CSSideIndex(slot)]; }

// Sends the whole block at once, which makes a pending send needless; the flag is cleared even
// when no send function is set.
void sendnow(CSState& s, const db::ConstructedGame& g) {
  if (!s.network) return;
  s.sendPending = false;
  if (s.send != nullptr) s.send(g);
}

// Empties a used slot of this machine and frees its device.
void emptyslot(CSState& s, db::ConstructedGame& g, int32_t slot) {
  // The device is read from the slot, so it has to be released before CSClearSlot runs.
  CSReleaseDevice(s, slotdevice(g, slot), slot);
  CSClearSlot(s, g, slot);
  --s.used;
}

bool validmachine(int32_t m) { return m >= kCSLowestMachine && m <= kCSHighestMachine; }

int32_t listsize(const CSState& s) { return static_cast<int32_t>(s.users.size()); }

}  // namespace

// ---- users and profiles ------------------------------------------------------------

int32_t CSReadUserList(CSState& s, db::ConstructedGame& g) {
  int32_t count = 0;
  UserLogListEntry* list = ULListEntries(&count);
  s.users.assign(list, list + (list != nullptr ? count : 0));
  if (list != nullptr) freeblock(list);
  // Positions move when an entry before them went or came: each slot
  // follows its user's record number.
  for (int32_t slot = 0; slot < kCSSlots; ++slot) {
    if (!CSSlotUsed(s, slot)) continue;
    const int32_t position = CSStoredUserPosition(s, slotuser(g, slot));
    if (position == CS_EMPTY) {
      emptyslot(s, g, slot);
      continue;
    }
    // The slot's user number is no longer in the list, so the slot takes over entry 0's number.
    if (CSFindUser(s, slotuser(g, slot)) < 0) slotuser(g, slot) = static_cast<int16_t>(s.users[0].number);
    s.listIndex[slot] = position;
  }
  CSBuildLabels(s);
  return listsize(s);
}

int32_t CSDropUser(CSState& s, db::ConstructedGame& g, int32_t user) {
  int32_t cleared = 0;
  for (int32_t slot = 0; slot < kCSSlots; ++slot) {
    if (!CSSlotUsed(s, slot) || slotuser(g, slot) != user) continue;
    emptyslot(s, g, slot);
    ++cleared;
  }
  if (cleared > 0) {
    CSBuildLabels(s);
    CSAdjustGoalies(s, g);
    sendnow(s, g);
  }
  return cleared;
}

void CSUserChosen(CSState& s, db::ConstructedGame& g, int32_t slot, int32_t row) {
  if (slot < 0 || slot >= kCSSlots || !CSSlotUsed(s, slot)) return;
  if (row == CS_ROW_NO_USER) {
    emptyslot(s, g, slot);
  } else {
    if (row < 0 || row >= listsize(s)) return;
    const int32_t user = static_cast<int32_t>(s.users[static_cast<size_t>(row)].number);
    // Example: slot 3 holds user 7, slot 5 holds user 9, and row 4 is user 9. CSDropUser empties
    // slot 5, then slot 3 gets row 4. When the slot already holds the user the drop is skipped, as
    // it would empty this very slot.
    if (slotuser(g, slot) != user) CSDropUser(s, g, user);
    CSSetSlotUser(s, g, slot, row);
  }
  CSBuildLabels(s);
  CSAdjustGoalies(s, g);
  sendnow(s, g);
}

bool CSNameIsBlank(const char* name) {
  if (name == nullptr) return true;
  for (const char* p = name; *p != '\0'; ++p) {
    if (*p != ' ' && *p != '\t') return false;
  }
  return true;
}

void CSNewProfileRecord(UserLogRecord* record, const char* name) {
  *record = UserLogRecord{};
  // Copies at most kULNameSize - 1 bytes into the zeroed record, so a terminator is left. The name
  // must not be null; CSNewProfile sees to that with its blank test.
  std::memcpy(record->name, name, strnlen(name, kULNameSize - 1));
  std::memcpy(record->keys, kULDefaultKeys, sizeof record->keys);
  std::memcpy(record->buttons, kULDefaultButtons, sizeof record->buttons);
  std::memcpy(record->buttons2, kULDefaultButtons2, sizeof record->buttons2);
}

int32_t CSNewProfile(CSState& s, db::ConstructedGame& g, const char* name, int32_t* position) {
  if (listsize(s) >= kCSMaxProfiles) return CS_TEXT_PROFILE_LIMIT;
  if (CSNameIsBlank(name)) return -1;
  UserLogRecord record;
  CSNewProfileRecord(&record, name);
  if (ULAddEntry(&record) != 0) return -1;
  CSReadUserList(s, g);
  // The new entry's place is known only after the list was read again, so it is looked up by its
  // record number.
  const int32_t at = CSFindUser(s, static_cast<int32_t>(record.number));
  if (position != nullptr) *position = at;
  return at >= 0 ? 0 : -1;
}

int32_t CSRenameProfile(CSState& s, int32_t position, const char* name) {
  if (position == 0) return CS_TEXT_NO_RENAME;
  if (position < 0 || position >= listsize(s) || CSNameIsBlank(name)) return -1;
  UserLogListEntry& entry = s.users[static_cast<size_t>(position)];
  UserLogRecord record{};
  if (ULReadEntry(entry.number, &record) == nullptr) return -1;
  // The copy below brings no terminator, so the old name is cleared first: BO over ANNA would
  // otherwise leave BONA. The rest of the record is written back as it was read.
  std::memset(record.name, 0, sizeof record.name);
  std::memcpy(record.name, name, strnlen(name, kULNameSize - 1));
  if (ULWriteEntry(&record) != 0) return -1;
  std::memcpy(entry.name, record.name, sizeof entry.name);
  CSBuildLabels(s);
  return 0;
}

int32_t CSDeleteProfile(CSState& s, db::ConstructedGame& g, int32_t slot, int32_t position) {
  if (position == 0) return CS_TEXT_NO_DELETE;
  if (position < 0 || position >= listsize(s)) return -1;
  const UserLogListEntry entry = s.users[static_cast<size_t>(position)];
  const int32_t user = static_cast<int32_t>(entry.number);
  char name[kULNameSize + 1] = {};
  std::memcpy(name, entry.name, kULNameSize);
  if (ULDeleteEntry(name, entry.number) != 0) return -1;
  if (slot >= 0 && slot < kCSSlots && CSSlotUsed(s, slot) && slotuser(g, slot) == user) {
    // Done before CSDropUser, which empties every slot still holding the user; in the other order
    // this slot would be emptied too.
    CSSetSlotUser(s, g, slot, 0);
  }
  CSDropUser(s, g, user);
  CSReadUserList(s, g);
  return 0;
}

int32_t CSMouseSwapState(const UserLogRecord& record) { return record.buttons[5] == 2 ? 0 : 1; }

void CSMouseApply(UserLogRecord* record, int32_t swapState) {
  record->buttons[5] = swapState == 1 ? 1 : 2;
  record->buttons[4] = swapState == 1 ? 2 : 1;
}

// ---- the network choices ------------------------------------------------------------

CSChoicesPacket CSBuildChoices(const db::ConstructedGame& g) {
  CSChoicesPacket p{};
  p.machine = static_cast<uint16_t>(g.localMachine);
  for (int32_t slot = 0; slot < kCSSlots; ++slot) {
    p.user[slot] = static_cast<uint8_t>(g.users[CSSide(slot)][CSSideIndex(slot)]);
    p.device[slot] = g.devices[CSSide(slot)][CSSideIndex(slot)];
    p.owner[slot] = static_cast<uint8_t>(g.owner[CSSide(slot)][CSSideIndex(slot)]);
  }
  p.homeGoalie = (g.rules & CS_RULE_HOME_GOALIE) != 0 ? 1 : 0;
  p.roadGoalie = (g.rules & CS_RULE_ROAD_GOALIE) != 0 ? 1 : 0;
  return p;
}

int32_t CSParseChoices(const uint8_t* body, size_t size, CSChoicesPacket* out) {
  if (body == nullptr || out == nullptr || size != sizeof(CSChoicesPacket)) return -1;
  CSChoicesPacket p;
  // Copied into a local, so body needs no alignment, and out is written only once every test has
  // passed.
  std::memcpy(&p, body, sizeof p);
  if (!validmachine(p.machine)) return -1;
  if (p.homeGoalie > 1 || p.roadGoalie > 1) return -1;
  for (int32_t slot = 0; slot < kCSSlots; ++slot) {
    if (p.user[slot] == 0) {
      if (p.owner[slot] != 0 || p.device[slot] != 0) return -1;
      continue;
    }
    if (p.device[slot] >= kCSDevices || !validmachine(p.owner[slot])) return -1;
  }
  *out = p;
  return 0;
}

void CSApplyChoices(db::ConstructedGame& g, const CSChoicesPacket& p) {
  for (int32_t slot = 0; slot < kCSSlots; ++slot) {
    const int32_t holder = slotowner(g, slot);
    // A sender changes its own slots and free ones; a slot another machine
    // holds stays with it.
    if (holder != 0 && holder != p.machine) continue;
    // A sender can fill slots only in its own name. With sender 2, a free slot sent with user 5
    // and owner 2 is taken, one with owner 3 is ignored, and a slot held by 2 but sent with user 0
    // is cleared.
    if (p.user[slot] != 0 && p.owner[slot] != p.machine) continue;
    if (p.user[slot] == 0 && holder == 0) continue;
    slotuser(g, slot) = p.user[slot];
    slotdevice(g, slot) = p.device[slot];
    slotowner(g, slot) = p.owner[slot];
  }
  // Only the two goalie bits are replaced, whichever machine sent them, so the packet applied last
  // decides them.
  g.rules &= ~(CS_RULE_HOME_GOALIE | CS_RULE_ROAD_GOALIE);
  if (p.homeGoalie != 0) g.rules |= CS_RULE_HOME_GOALIE;
  if (p.roadGoalie != 0) g.rules |= CS_RULE_ROAD_GOALIE;
}

void CSBuildReady(uint8_t body[kCSReadySize]) {
  body[0] = 1;
  body[1] = body[2] = body[3] = 0;
}

int32_t CSParseReady(const uint8_t* body, size_t size) {
  if (body == nullptr || size != kCSReadySize) return -1;
  return body[0] == 1 && body[1] == 0 && body[2] == 0 && body[3] == 0 ? 0 : -1;
}
