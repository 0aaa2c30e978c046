// Animation banks built in memory and installed as loaded categories, an
// open replay registry and a pool: what the animation player's tests run
// on. The banks come from the bank fixture's byte-by-byte writer and go
// through the loader's own checks and relocation.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "ai/anim.h"
#include "ai/anim_testseam.h"
#include "ai/animbank.h"
#include "ai/animload.h"
#include "arena/arena.h"
#include "arena/arena_testseam.h"
#include "arena/replay.h"
#include "bank_fixture.h"
#include "cmn/memory.h"
#include "cmn/threads.h"
#include "graphics/skeleton.h"
#include "match/match.h"
#include "match/objects.h"
#include "sound/audio.h"

namespace animfx {

// The records are packed: read fields by value.
template <class T>
T v(T x) {
  return x;
}

// A frame of a multi-frame entry with one bit field per channel.
inline Frame bitsframe(std::vector<uint32_t> bits, uint16_t events = 0, int16_t step = 0, int16_t turn = 0,
                       int16_t direction = 0) {
  Frame f;
  f.events = events;
  f.step = step;
  f.turn = turn;
  f.direction = direction;
  f.bits = std::move(bits);
  return f;
}

// An entry of frames frames over channels channels, each channel of width 4
// with base 10 x (c + 1) and range 15 (so a field b decodes to base + b),
// the field of frame f being f % 16; flags as given.
inline Entry countingentry(const std::string& name, int32_t frames, int32_t channels, uint8_t flags = 0,
                           int16_t period = 333) {
  Entry e;
  e.name = name;
  e.flags = flags;
  e.period = period;
  e.widths.assign(static_cast<size_t>(channels), 4);
  for (int32_t c = 0; c < channels; ++c) {
    e.values.push_back(static_cast<int16_t>(10 * (c + 1)));
    e.values.push_back(15);
  }
  for (int32_t f = 0; f < frames; ++f) {
    Frame fr;
    fr.events = 0;
    fr.step = static_cast<int16_t>(f + 1);
    fr.bits.assign(static_cast<size_t>(channels), static_cast<uint32_t>(f % 16));
    e.frames.push_back(fr);
  }
  return e;
}

// Banks installed as loaded categories for the life of the object.
class InstalledBanks {
 public:
  ~InstalledBanks() { clear(); }
  // Installs the entries as category cat (entry 0 first). Entries keep the
  // flags, motion category and callback class they were built with; the
  // derived information is computed as the loader does.
  void install(int32_t cat, const std::vector<Entry>& entries) {
    std::vector<uint8_t>& image = images_[cat];
    image = buildbank(entries);
    const std::string error = ANCheckBank(image, 1, static_cast<int32_t>(entries[0].widths.size()));
    ASSERT_EQ(error, "");
    ANRelocateBank(image.data());
    auto* bank = reinterpret_cast<AnimBank*>(image.data());
    AnimCategoryTable[static_cast<size_t>(cat)] = bank;
    AnimBankCount[static_cast<size_t>(cat)] = bank->count;
    for (int32_t i = 0; i < bank->count && i < kAnimCategoryInfo[static_cast<size_t>(cat)].entries; ++i)
      ANLComputeInfo(ANEntry(bank, i), cat, i);
  }
  void clear() {
    for (auto& [cat, image] : images_) {
      AnimCategoryTable[static_cast<size_t>(cat)] = nullptr;
      AnimBankCount[static_cast<size_t>(cat)] = 0;
    }
    images_.clear();
  }

 private:
  std::map<int32_t, std::vector<uint8_t>> images_;
};

// The memory manager, a clean match, an open registry and a pool of
// states + 1 states.
class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    initthreads();
    if (lowmemadr == nullptr) {
      ASSERT_GT(initmemman(700, 8 << 20, 0), 0);
    }
    memdefaultflags = MEM_VMM;
    MatchResetAll();
    RPInit();
  }
  void TearDown() override {
    banks.clear();
    MatchResetAll();
  }
  void makepool(int32_t states) {
    ANInit(states, MEM_VMM);
    ASSERT_TRUE(ANPoolReady());
  }
  // A request for id with the template's defaults and the given flags.
  AnimRequest request(int32_t id, uint16_t flags = 0x6000, AnimCallback callback = nullptr) const {
    AnimRequest r;
    r.animid = id;
    r.descriptor = ANDescriptor(id);
    r.flags = flags;
    r.callback = callback;
    return r;
  }
  // States of the chain from the cell, head first.
  static std::vector<ANIMSTAT*> chain(AnimChainCell cell) {
    std::vector<ANIMSTAT*> out;
    for (ANIMSTAT* s = ANState(cell); s; s = ANNext(s)) out.push_back(s);
    return out;
  }
  void tick(AnimChainCell* cell, int32_t ticks = 1) {
    for (int32_t i = 0; i < ticks; ++i) {
      ANAdvanceClock(kAnimUnitsPerTick);
      ANAdvanceChain(cell);
    }
  }

  InstalledBanks banks;
};

}  // namespace animfx
