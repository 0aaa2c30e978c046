// Waiting for the asynchronous loads of a screen (photos, pictures) in
// tests. The reader is a thread: before every frame the wait lets it finish
// what it is reading (asyncreading), so each load arrives at the first poll
// after it was queued and the number of frames run, and so the test clock
// and what is drawn, do not depend on how fast the reader was. The frames
// must move the test clock (the load table's poll is a 25-tick task). The
// wait is bounded by a minute of real time, a bound no busy machine
// reaches.
#pragma once

#include <chrono>
#include <thread>

#include "cmn/asyncio.h"
#include "shell/rfasync.h"

namespace fetest {

inline bool loadspending() {
  const LoadTableEntry* t = RFAsyncTable();
  for (int32_t i = 0; t != nullptr && i < RFAsyncTableSize(); ++i)
    if (t[i].request != -1) return true;
  return false;
}

inline void waitreader(std::chrono::steady_clock::time_point limit) {
  while (asyncreading() != 0 && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Before a frame of a golden image's run: the reader has finished what it
// was asked for, so loads queued by earlier frames arrive at a fixed tick.
inline void readerdone() { waitreader(std::chrono::steady_clock::now() + std::chrono::seconds(60)); }

// Runs frame() until no load is queued, then twice more (the screen draws
// what arrived).
template <typename Frame>
void settleloads(Frame frame) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (loadspending() && std::chrono::steady_clock::now() < limit) {
    waitreader(limit);
    frame();
  }
  waitreader(limit);
  frame();
  waitreader(limit);
  frame();
}

}  // namespace fetest
