// The in-memory device pair with injected faults.
#include "net/lossydevice.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <random>
#include <vector>

namespace {

// Carries bytes between two ends in memory and damages them on the way, under the control of a
// seeded random generator. A link finds its end through a port number that indexes a global table;
// a write goes through the fault steps in post and lands in the other end's inbox with a due tick.
// Polling end 0 or calling lossytick moves the clock, and chunks become readable once their tick
// is reached. Each pair has one mutex for its state, and the table has its own. A link has to be
// attached before the device functions can find its end.
struct Chunk {
  uint32_t due = 0;
  uint64_t order = 0;
  std::vector<uint8_t> bytes;
  size_t readpos = 0;
};

}  // namespace

struct LossySide {
  LossyPair* pair = nullptr;
  int index = 0;
  int32_t slot = 0;  // index + 1 in the side table
  NetReceivedFunc received = nullptr;
  bool open = false;
  std::vector<Chunk> inbox;  // sorted by (due, order)
  // The latest 64 writes as the sender passed them, before any fault is applied.
  std::vector<std::vector<uint8_t>> writes;
  LossyStats stats;
};

struct LossyPair {
  LossyConfig config;
  // All faults draw from this one generator, so the same seed, settings and order of calls repeat
  // the same faults. An added or moved draw changes every later one.
  std::mt19937 rng;
  uint32_t now = 0;
  uint64_t counter = 0;
  uint64_t trace = 1469598103934665603ull;
  std::array<LossySide, 2> sides;
  // Mutable so that the functions taking a const pair can lock it as well.
  mutable std::recursive_mutex mu;
};

namespace {

constexpr int kSlots = 64;
std::mutex table_mu;
std::array<LossySide*, kSlots> table{};

// Ports count from 1, so an unattached link with port 0 yields null. The pointer is used after the
// table lock is released, so a pair must not be destroyed while a call on it is running.
LossySide* side_of(NetLink* link) {
  if (link == nullptr) return nullptr;
  std::lock_guard lock(table_mu);
  int32_t i = link->port.port - 1;
  if (i < 0 || i >= kSlots) return nullptr;
  return table[static_cast<size_t>(i)];
}

// A negative cuttick never cuts. With cuttick 50, tick 49 still passes and tick 50 does not.
bool cut(const LossyPair* p) { return p->config.cuttick >= 0 && p->now >= static_cast<uint32_t>(p->config.cuttick); }

// Gives 0 to range - 1. A range of 0 returns 0 without using up a random number.
uint32_t draw(LossyPair* p, uint32_t range) { return range == 0 ? 0 : static_cast<uint32_t>(p->rng() % range); }

void mix(LossyPair* p, uint64_t v) {
  // The multiplication after each exclusive-or makes the result depend on the order of the values.
  p->trace ^= v;
  p->trace *= 1099511628211ull;
}

void enqueue(LossyPair* p, LossySide& to, std::vector<uint8_t> bytes, uint32_t due, uint64_t order) {
  Chunk c{due, order, std::move(bytes), 0};
  // Inserting after equal keys keeps the inbox sorted, which due_count and dev_read rely on when
  // they look only at its head.
  auto at = std::upper_bound(to.inbox.begin(), to.inbox.end(), c, [](const Chunk& a, const Chunk& b) {
    return a.due != b.due ? a.due < b.due : a.order < b.order;
  });
  to.inbox.insert(at, std::move(c));
  (void)p;
}

void post(LossyPair* p, LossySide& from, LossySide& to, const uint8_t* data, int32_t length) {
  const LossyConfig& c = p->config;
  ++from.stats.writes;
  if (from.writes.size() == 64) from.writes.erase(from.writes.begin());
  from.writes.emplace_back(data, data + length);
  // After the cut nothing is delivered and no random numbers are drawn, but the write has been
  // counted and recorded.
  if (cut(p)) return;
  // The draw is 0 to 999, so 0 never loses a write, 250 loses about a quarter and 1000 loses all.
  if (draw(p, 1000) < static_cast<uint32_t>(c.losspermille)) {
    ++from.stats.lost;
    return;
  }
  std::vector<uint8_t> bytes(data, data + length);
  if (c.corruptevery > 0 && length > 0 && draw(p, static_cast<uint32_t>(c.corruptevery)) == 0) {
    // The mask is 1 to 255 and never 0, so the chosen byte really changes.
    bytes[draw(p, static_cast<uint32_t>(length))] ^= static_cast<uint8_t>(1 + draw(p, 255));
    ++from.stats.corrupted;
  }
  if (length > 1 && draw(p, 1000) < static_cast<uint32_t>(c.truncpermille)) {
    // Keeps at least one byte and drops at least one: a length of 10 leaves 1 to 9.
    bytes.resize(1 + draw(p, static_cast<uint32_t>(length - 1)));
    ++from.stats.truncated;
  }
  int copies = draw(p, 1000) < static_cast<uint32_t>(c.duppermille) ? 2 : 1;
  if (copies == 2) ++from.stats.duplicated;
  for (int i = 0; i < copies; ++i) {
    uint32_t due = p->now + static_cast<uint32_t>(c.delay);
    uint64_t order = p->counter++;
    // With tick 10, delay 3 and reorder 4 a copy falls due at 13 to 16. The random upper half of
    // the order also shuffles chunks due on the same tick, and two copies of one write can drift
    // apart.
    if (c.reorder > 0) {
      due += draw(p, static_cast<uint32_t>(c.reorder));
      order = (static_cast<uint64_t>(p->rng()) << 32) | order;
    }
    mix(p, p->now);
    mix(p, static_cast<uint64_t>(from.index));
    for (uint8_t byte : bytes) mix(p, byte);
    enqueue(p, to, bytes, due, order);
  }
}

// Due chunks at the head of the inbox: their count, or their unread bytes.
int32_t due_count(const LossyPair* p, const LossySide& s, bool bytes) {
  int32_t n = 0;
  for (const Chunk& c : s.inbox) {
    // The inbox is sorted by due tick, so nothing behind the first future chunk can be due.
    if (c.due > p->now) break;
    n += bytes ? static_cast<int32_t>(c.bytes.size() - c.readpos) : 1;
  }
  return n;
}

int32_t dev_open(NetLink* link, NetReceivedFunc received) {
  LossySide* s = side_of(link);
  if (s == nullptr) return 0;
  std::lock_guard lock(s->pair->mu);
  if (s->pair->config.refuseopen != 0) return 0;
  s->received = received;
  s->open = true;
  ++s->stats.opens;
  return 1;
}

int32_t dev_close(NetLink* link) {
  LossySide* s = side_of(link);
  if (s == nullptr) return 0;
  std::lock_guard lock(s->pair->mu);
  // The inbox is kept, so unread chunks are still there after a reopen; lossyflush empties it.
  s->open = false;
  s->received = nullptr;
  ++s->stats.closes;
  return 1;
}

int32_t dev_poll(NetLink* link) {
  LossySide* s = side_of(link);
  if (s == nullptr) return 0;
  NetReceivedFunc received;
  {
    std::lock_guard lock(s->pair->mu);
    // Only end 0 moves the clock, so polling both ends once is one tick. It moves even when the
    // end is closed or the pair is cut.
    if (s->index == 0) ++s->pair->now;
    if (!s->open || cut(s->pair)) return 0;
    received = due_count(s->pair, *s, false) > 0 ? s->received : nullptr;
  }
  // The link's receive path reads back through the device; the pair's
  // mutex is not held while it runs.
  if (received != nullptr) received(link);
  return 1;
}

int32_t dev_room(NetLink* link) {
  LossySide* s = side_of(link);
  if (s == nullptr) return 0;
  std::lock_guard lock(s->pair->mu);
  // A fixed figure from the settings; queued bytes do not reduce it.
  return s->pair->config.room;
}

int32_t dev_waiting(NetLink* link) {
  LossySide* s = side_of(link);
  if (s == nullptr) return 0;
  std::lock_guard lock(s->pair->mu);
  // Counts datagrams in datagram mode and unread bytes in stream mode.
  return due_count(s->pair, *s, s->pair->config.datagram == 0);
}

int32_t dev_read(NetLink* link, uint8_t* buffer, int32_t capacity) {
  LossySide* s = side_of(link);
  if (s == nullptr || buffer == nullptr || capacity <= 0) return 0;
  std::lock_guard lock(s->pair->mu);
  LossyPair* p = s->pair;
  int32_t got = 0;
  // A stream read joins chunks until the buffer is full: with room for 10 and chunks of 6 and 8,
  // it takes 6 and 4 and leaves 4 for the next read.
  while (!s->inbox.empty() && s->inbox.front().due <= p->now && got < capacity) {
    Chunk& c = s->inbox.front();
    size_t n = std::min(c.bytes.size() - c.readpos, static_cast<size_t>(capacity - got));
    std::copy_n(c.bytes.begin() + static_cast<std::ptrdiff_t>(c.readpos), n, buffer + got);
    got += static_cast<int32_t>(n);
    c.readpos += n;
    // A datagram read takes the whole datagram, even when it did not fit.
    if (p->config.datagram != 0 || c.readpos == c.bytes.size()) s->inbox.erase(s->inbox.begin());
    if (p->config.datagram != 0) break;
  }
  if (got > 0) ++s->stats.reads;
  return got;
}

int32_t dev_write(NetLink* link, const uint8_t* data, int32_t length) {
  LossySide* s = side_of(link);
  if (s == nullptr || data == nullptr || length <= 0) return 0;
  std::lock_guard lock(s->pair->mu);
  LossyPair* p = s->pair;
  post(p, *s, p->sides[static_cast<size_t>(1 - s->index)], data, length);
  // Reports the full length even if the write was lost or cut, so the sender cannot tell from the
  // result.
  return length;
}

// The two tables share their functions and differ only in the last value. The functions go by the
// pair's own setting, so lossydevice picks the table that matches it.
const NetDevice datagram_device = {dev_open, dev_close, dev_poll, dev_room, dev_waiting, dev_read, dev_write, 0, 0, 1};
const NetDevice stream_device = {dev_open, dev_close, dev_poll, dev_room, dev_waiting, dev_read, dev_write, 0, 0, 0};

}  // namespace

LossyPair* lossycreate(const LossyConfig& config) {
  auto* p = new LossyPair;
  p->config = config;
  p->rng.seed(config.seed);
  std::lock_guard lock(table_mu);
  for (int i = 0; i < 2; ++i) {
    LossySide& s = p->sides[static_cast<size_t>(i)];
    s.pair = p;
    s.index = i;
    // Each end takes the first free entry. If none is left, slot stays 0 and device calls through
    // a link attached to it return 0.
    for (int k = 0; k < kSlots; ++k) {
      if (table[static_cast<size_t>(k)] == nullptr) {
        table[static_cast<size_t>(k)] = &s;
        s.slot = k + 1;
        break;
      }
    }
  }
  return p;
}

void lossydestroy(LossyPair* pair) {
  if (pair == nullptr) return;
  {
    std::lock_guard lock(table_mu);
    for (auto& entry : table) {
      // Entries are cleared before the pair is deleted, so a link that still carries the old port
      // finds null until the slot is given out again.
      if (entry != nullptr && entry->pair == pair) entry = nullptr;
    }
  }
  delete pair;
}

const NetDevice* lossydevice(const LossyPair* pair) {
  return pair->config.datagram != 0 ? &datagram_device : &stream_device;
}

void lossyattach(LossyPair* pair, int side, NetLink* link) {
  // Only the lowest bit of side counts, so any number selects one of the two ends.
  link->port.port = pair->sides[static_cast<size_t>(side & 1)].slot;
}

void lossytick(LossyPair* pair) {
  std::lock_guard lock(pair->mu);
  ++pair->now;
}

uint32_t lossynow(const LossyPair* pair) {
  std::lock_guard lock(pair->mu);
  return pair->now;
}

void lossyinject(LossyPair* pair, int side, std::span<const uint8_t> bytes) {
  std::lock_guard lock(pair->mu);
  // Goes straight into the inbox, due at once: no faults, no statistics and no entry in the trace.
  enqueue(pair, pair->sides[static_cast<size_t>(side & 1)], std::vector<uint8_t>(bytes.begin(), bytes.end()),
          pair->now, pair->counter++);
}

void lossyflush(LossyPair* pair, int side) {
  std::lock_guard lock(pair->mu);
  // Drops the chunks that are not due yet as well.
  pair->sides[static_cast<size_t>(side & 1)].inbox.clear();
}

LossyStats lossystats(const LossyPair* pair, int side) {
  std::lock_guard lock(pair->mu);
  return pair->sides[static_cast<size_t>(side & 1)].stats;
}

uint64_t lossytrace(const LossyPair* pair) {
  std::lock_guard lock(pair->mu);
  // Covers tick, sender and bytes of each copy delivered by post, so equal values from two runs
  // indicate the same traffic.
  return pair->trace;
}

std::vector<std::vector<uint8_t>> lossywrites(const LossyPair* pair, int side) {
  std::lock_guard lock(pair->mu);
  return pair->sides[static_cast<size_t>(side & 1)].writes;
}

void lossyconfigure(LossyPair* pair, const LossyConfig& config) {
  std::lock_guard lock(pair->mu);
  // The old seed is kept and the generator is not restarted, so the random sequence runs on.
  // Chunks already queued keep their due ticks.
  const uint32_t seed = pair->config.seed;
  pair->config = config;
  pair->config.seed = seed;
}
