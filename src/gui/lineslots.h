// The line-up units as the line editing screens walk them: for each of 17
// units an accessor giving the address of the unit's first one-byte roster
// slot inside a line-up record (a team record: a 4-byte word, then the 54
// line entries), and the unit's number of slots.
#pragma once

#include <cstdint>

inline constexpr int32_t LINE_UNITS = 17;

using LineSlotFn = uint8_t* (*)(void* record);

struct LineSlotTable {
  LineSlotFn slot[LINE_UNITS];
  int32_t count[LINE_UNITS];
};

uint8_t* LINESlot0(void* record);
uint8_t* LINESlot1(void* record);
uint8_t* LINESlot2(void* record);
uint8_t* LINESlot3(void* record);
uint8_t* LINESlot4(void* record);
uint8_t* LINESlot5(void* record);
uint8_t* LINESlot6(void* record);
uint8_t* LINESlot7(void* record);
uint8_t* LINESlot8(void* record);
uint8_t* LINESlot9(void* record);
uint8_t* LINESlot10(void* record);
uint8_t* LINESlot11(void* record);
uint8_t* LINESlot12(void* record);
uint8_t* LINESlot13(void* record);
uint8_t* LINESlot14(void* record);
uint8_t* LINESlot15(void* record);
uint8_t* LINESlot16(void* record);

// Units 0-3 the forward lines, 4-6 the defence pairs, 7 the extra
// attackers, 8-9 the five-man units, 10-11 the four-man power-play units,
// 12-13 the four-man penalty-killing units, 14-15 the three-man units, 16
// the goalies.
extern const LineSlotTable gLineSlots;
