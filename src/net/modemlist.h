// The installed modems, read from the settings store.
//
// Each modem is a sub-key of "SOFTWARE\Korvane\ZEBOR\Modems" (in file
// order) holding the strings "Model", "AttachedTo" ("COM1".."COM8"),
// "UserInit", "Init2" (the modem's own initialisation, cut at "<cr>") and
// "Default" (the modem's default settings as hex bytes; byte 12 is its
// speaker mode). The dialling mode comes from the key
// "SOFTWARE\Korvane\ZEBOR\Locations": "CurrentLocation" ("<something>,<id>",
// default "0,0") and "Location<id>" (default ",0,\"\""), whose decisive
// field "1" means pulse; without a comma in "CurrentLocation", tone.
//
// Everything read is outside input: texts that do not fit a field are cut,
// a port other than COM1..COM8 (or any text but "COM" and a number) is -1,
// and "Default" counts only when it is well-formed hex of 13 bytes or more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/settings.h"

#pragma pack(push, 1)
struct ModemEntry {
  char model[60];
  char init[60];
  char userinit[60];
  char dialmodifier[60];
  char dialcommand[60];
  char number[60];
  int32_t comport;   // 0..7 for COM1..COM8, -1 none
  int32_t tone;      // 1 tone, 0 pulse
  uint8_t speaker;   // 0 off
  uint8_t answer;    // set by the connection screens: 1 waits for a call
  uint8_t used;      // set by the connection screens
};
#pragma pack(pop)
static_assert(sizeof(ModemEntry) == 371);
static_assert(offsetof(ModemEntry, init) == 60);
static_assert(offsetof(ModemEntry, number) == 300);
static_assert(offsetof(ModemEntry, comport) == 360);
static_assert(offsetof(ModemEntry, tone) == 364);
static_assert(offsetof(ModemEntry, speaker) == 368);
static_assert(offsetof(ModemEntry, used) == 370);

constexpr const char* MODEM_KEY = "SOFTWARE\\Korvane\\ZEBOR\\Modems";
constexpr const char* MODEM_LOCATIONKEY = "SOFTWARE\\Korvane\\ZEBOR\\Locations";

// Reads the modems of the process-wide settings store into a new list
// (block "modemlst"), freeing the previous one. Null with count 0 when there
// is no modem.
ModemEntry* MODEMList(int32_t* count);
// The same from a given store (tests, fuzzing).
ModemEntry* MODEMListFrom(const plat::SettingsStore& store, int32_t* count);
void MODEMFreeList();

// The pieces, for tests.
std::string modeminitstring(std::string_view init2);
int32_t modemcomport(std::string_view attachedto);
int32_t modemspeaker(std::string_view defaulthex, bool present);
int32_t modemtone(std::string_view currentlocation, const plat::SettingsStore& store);
