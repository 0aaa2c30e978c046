/*
 * Maps each line-up unit to the bytes of a record that hold it. One offset table feeds a template,
 * the numbered functions are its instances with a plain function-pointer signature, and gLineSlots
 * pairs them with slot counts. A caller takes an address from slot[u] and may step over count[u]
 * bytes from there.
 */
#include "gui/lineslots.h"

#include <cstddef>

#include "match/lineup.h"
#include "shell/dbrecords.h"

namespace {

// Byte offset of a line entry inside the record.
constexpr int32_t at(int32_t entry) { return static_cast<int32_t>(offsetof(db::TeamRecord, lines)) + entry; }

// Offsets count from the record's start. With the counts in gLineSlots they cover bytes 4 to 57
// without gap or overlap, though not in unit order: unit 7 takes 40 and 41, between unit 11 (36 to
// 39) and unit 12 (from 42).
constexpr int32_t kOffset[LINE_UNITS] = {4, 7, 10, 13, 16, 18, 20, 40, 22, 27, 32, 36, 42, 46, 50, 53, 56};
static_assert(kOffset[0] == at(kLUForwardLines));
static_assert(kOffset[4] == at(kLUDefencePairs));
static_assert(kOffset[7] == at(kLUExtraAttackers));
static_assert(kOffset[8] == at(kLUFiveMan));
static_assert(kOffset[10] == at(kLUFourManPP));
static_assert(kOffset[12] == at(kLUFourManPK));
static_assert(kOffset[14] == at(kLUThreeMan));
static_assert(kOffset[16] == at(kLUGoalies));
// Unit 16 lies last in the record, so this check bounds all the units.
static_assert(kOffset[16] + 2 <= at(db::kLineEntries));

template <int32_t N>
uint8_t* slotat(void* record) {
  return static_cast<uint8_t*>(record) + kOffset[N];
}

}  // namespace

uint8_t* LINESlot0(void* record) { return slotat<0>(record); }
uint8_t* LINESlot1(void* record) { return slotat<1>(record); }
uint8_t* LINESlot2(void* record) { return slotat<2>(record); }
uint8_t* LINESlot3(void* record) { return slotat<3>(record); }
uint8_t* LINESlot4(void* record) { return slotat<4>(record); }
uint8_t* LINESlot5(void* record) { return slotat<5>(record); }
uint8_t* LINESlot6(void* record) { return slotat<6>(record); }
uint8_t* LINESlot7(void* record) { return slotat<7>(record); }
uint8_t* LINESlot8(void* record) { return slotat<8>(record); }
uint8_t* LINESlot9(void* record) { return slotat<9>(record); }
uint8_t* LINESlot10(void* record) { return slotat<10>(record); }
uint8_t* LINESlot11(void* record) { return slotat<11>(record); }
uint8_t* LINESlot12(void* record) { return slotat<12>(record); }
uint8_t* LINESlot13(void* record) { return slotat<13>(record); }
uint8_t* LINESlot14(void* record) { return slotat<14>(record); }
uint8_t* LINESlot15(void* record) { return slotat<15>(record); }
uint8_t* LINESlot16(void* record) { return slotat<16>(record); }

const LineSlotTable gLineSlots = {
    {LINESlot0, LINESlot1, LINESlot2, LINESlot3, LINESlot4, LINESlot5, LINESlot6, LINESlot7, LINESlot8, LINESlot9,
     LINESlot10, LINESlot11, LINESlot12, LINESlot13, LINESlot14, LINESlot15, LINESlot16},
    {3, 3, 3, 3, 2, 2, 2, 2, 5, 5, 4, 4, 4, 4, 3, 3, 2},
};
