/*
 * Exercises a queue that threads caller-owned items together through a link inside each item. Most
 * tests share one fixture queue ordered by an integer key, change it, then compare the ids from
 * head to tail with the expected order. The rest cover address ordering on queues of their own and
 * walks over the queue: full, stopped by the callback, or cut short by a change made in the
 * callback or on another thread. The items must outlive their time in the queue, since it holds
 * pointers to them.
 */
#include "cmn/queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// The link must stay the first member: the queue is handed the item's own address and no offset,
// and the tests compare its tail with the address of the link.
struct Item {
  QueueLink link;
  int key;
  int id;
};

QueueKey key_of(void* item, void*) { return static_cast<QueueKey>(static_cast<Item*>(item)->key); }

std::vector<int> ids(Queue* q) {
  std::vector<int> out;
  for (int i = 0; i < queuecount(q); ++i) out.push_back(static_cast<Item*>(queuenth(q, i))->id);
  return out;
}

class QueueTest : public ::testing::Test {
 protected:
  void SetUp() override { initqueue(&q, key_of, nullptr); }
  void TearDown() override { freequeue(&q); }
  Queue q;
};

// With keys 5, 3, 5 inserted as ids 1, 2, 3, id 2 leads and id 3 lands before id 1, because a
// later insert goes ahead of its equals. Find and take by key therefore both meet c first.
TEST_F(QueueTest, InsertKeepsKeyOrderAndEqualKeysGoFirst) {
  Item a{{}, 5, 1}, b{{}, 3, 2}, c{{}, 5, 3};
  queueinsert(&q, &a);
  queueinsert(&q, &b);
  queueinsert(&q, &c);
  EXPECT_EQ(ids(&q), (std::vector<int>{2, 3, 1}));
  EXPECT_EQ(queueheadkey(&q), 3u);
  EXPECT_EQ(queueindex(&q, &a), 2);
  EXPECT_EQ(queuefindkey(&q, 5), &c);
  EXPECT_EQ(queuefindkey(&q, 4), nullptr);
  EXPECT_EQ(queuetakekey(&q, 5), &c);
  EXPECT_EQ(ids(&q), (std::vector<int>{2, 1}));
  EXPECT_EQ(c.link.next, nullptr);
}

TEST_F(QueueTest, PushAppendPopAndTail) {
  Item a{{}, 0, 1}, b{{}, 0, 2}, c{{}, 0, 3};
  queueappend(&q, &a);
  queuepush(&q, &b);
  queueappend(&q, &c);
  EXPECT_EQ(ids(&q), (std::vector<int>{2, 1, 3}));
  EXPECT_EQ(queuepoptail(&q), &c);
  EXPECT_EQ(q.tail, &a.link);
  EXPECT_EQ(queuepop(&q), &b);
  EXPECT_EQ(queuepoptail(&q), &a);  // one item: the queue empties
  EXPECT_EQ(q.head, nullptr);
  EXPECT_EQ(q.tail, nullptr);
  EXPECT_EQ(queuecount(&q), 0);
  // Clearing the flags first means the bit tested below can come only from the empty pop.
  q.flags = 0;
  EXPECT_EQ(queuepop(&q), nullptr);
  EXPECT_EQ(q.flags.load() & QUEUE_CHANGED, QUEUE_CHANGED);  // even an empty pop marks a change
  EXPECT_EQ(queueheadkey(&q), ~QueueKey{0});
  EXPECT_EQ(queuefirstkey(&q), 0u);
}

TEST_F(QueueTest, NthRemoveAndFind) {
  Item items[4] = {{{}, 1, 0}, {{}, 2, 1}, {{}, 3, 2}, {{}, 4, 3}};
  for (auto& it : items) queueappend(&q, &it);
  EXPECT_EQ(queuenth(&q, 0), &items[0]);
  EXPECT_EQ(queuenth(&q, 4), nullptr);
  // The position counts from zero starting after the given item, so 1 skips items[1] and removes
  // items[2].
  EXPECT_EQ(queueremoveafter(&q, &items[0], 1), &items[2]);
  EXPECT_EQ(ids(&q), (std::vector<int>{0, 1, 3}));
  // Removing the last item must also move the tail back, here to items[1].
  EXPECT_EQ(queueremoventh(&q, 2), &items[3]);
  EXPECT_EQ(q.tail, &items[1].link);
  EXPECT_EQ(queueremove(&q, &items[3]), 0);
  auto is_two = [](void* it, void*) -> int32_t { return static_cast<Item*>(it)->key == 2; };
  // The keep variant leaves the item queued, and a null predicate accepts the first item. The
  // plain find unlinks what it returns, so the count drops from 2 to 1.
  EXPECT_EQ(queuefindkeep(&q, is_two, nullptr), &items[1]);
  EXPECT_EQ(queuefindkeep(&q, nullptr, nullptr), &items[0]);
  EXPECT_EQ(queuefind(&q, is_two, nullptr), &items[1]);
  EXPECT_EQ(queuecount(&q), 1);
  EXPECT_EQ(queueremove(&q, &items[0]), 1);
  EXPECT_EQ(queuecount(&q), 0);
}

// Array elements have rising addresses, so inserting 2, 0, 1 must read back as 0, 1, 2.
TEST_F(QueueTest, DefaultKeyIsTheItemAddress) {
  Queue byaddr;
  initqueue(&byaddr, nullptr, nullptr);
  Item items[3];
  queueinsert(&byaddr, &items[2]);
  queueinsert(&byaddr, &items[0]);
  queueinsert(&byaddr, &items[1]);
  EXPECT_EQ(queuenth(&byaddr, 0), &items[0]);
  EXPECT_EQ(queuenth(&byaddr, 2), &items[2]);
  EXPECT_EQ(queueheadkey(&byaddr), reinterpret_cast<QueueKey>(&items[0]));
  freequeue(&byaddr);
}

struct Walk {
  int stop_at;  // function returns 0 on this visit (1-based), never when 0
  int visits = 0;
};

int32_t walker(void*, void* arg) {
  auto* w = static_cast<Walk*>(arg);
  ++w->visits;
  return w->visits == w->stop_at ? 0 : 1;
}

TEST_F(QueueTest, ForeachStopsEarlyOrRunsThrough) {
  struct Case {
    int items;
    int stop_at;
    int32_t result;
    int visits;
  };
  const Case cases[] = {
      {3, 2, 2, 2},   // stopped on the second item
      {3, 0, -1, 3},  // a full pass
      {0, 0, -1, 0},  // empty queue
      {3, 3, 3, 3},   // stopped on the last item still reports the stop
  };
  for (const auto& c : cases) {
    Queue local;
    initqueue(&local, nullptr, nullptr);
    // Sized once up front: growing the vector later would move items that the queue already links.
    std::vector<Item> items(static_cast<size_t>(c.items));
    for (auto& it : items) queueappend(&local, &it);
    Walk w{c.stop_at};
    EXPECT_EQ(queueforeach(&local, walker, &w), c.result) << c.items << "/" << c.stop_at;
    EXPECT_EQ(w.visits, c.visits);
    // A fresh counter is needed because the first walk has already advanced its own.
    Walk w2{c.stop_at};
    EXPECT_EQ(queueforeachlocked(&local, walker, &w2), c.result);
    freequeue(&local);
  }
}

TEST_F(QueueTest, ForeachKeepsAnEarlierChangeMarked) {
  Item a{}, b{};
  queueappend(&q, &a);
  queueappend(&q, &b);  // the changed bit is set now
  Walk w{0};
  EXPECT_EQ(queueforeach(&q, walker, &w), -1);
  EXPECT_EQ(q.flags.load() & QUEUE_CHANGED, QUEUE_CHANGED);
}

TEST_F(QueueTest, ForeachEndsWhenTheFunctionChangesTheQueue) {
  Item items[3] = {{{}, 0, 0}, {{}, 0, 1}, {{}, 0, 2}};
  for (auto& it : items) queueappend(&q, &it);
  struct Ctx {
    Queue* q;
    int seen = 0;
  } ctx{&q};
  auto remove_self = [](void* it, void* arg) -> int32_t {
    auto* c = static_cast<Ctx*>(arg);
    ++c->seen;
    queueremove(c->q, it);
    return 1;
  };
  // The callback asks to continue, yet the walk ends with 1, the position of the visit that
  // changed the queue. It also calls into the queue in mid-walk, so queueforeach must allow that
  // on the same thread.
  EXPECT_EQ(queueforeach(&q, remove_self, &ctx), 1);
  EXPECT_EQ(ctx.seen, 1);
  EXPECT_EQ(queuecount(&q), 2);
}

// Another thread removes and frees items while the walk runs; the walk must
// never follow a link of an item that left the queue.
TEST_F(QueueTest, ForeachIsSafeWhileAnotherThreadChangesTheQueue) {
  for (int round = 0; round < 50; ++round) {
    for (int i = 0; i < 20; ++i) queueappend(&q, new Item{{}, i, i});
    std::atomic<bool> go{false};
    std::thread other([&] {
      while (!go.load()) std::this_thread::yield();
      while (void* it = queuepop(&q)) delete static_cast<Item*>(it);
    });
    struct Ctx {
      std::atomic<bool>* go;
      int sum = 0;
    } ctx{&go};
    auto visit = [](void* it, void* arg) -> int32_t {
      auto* c = static_cast<Ctx*>(arg);
      // The first visit releases the other thread, so popping and deleting begin while the walk is
      // under way.
      c->go->store(true);
      c->sum += static_cast<Item*>(it)->id;
      std::this_thread::yield();
      return 1;
    };
    int32_t r = queueforeach(&q, visit, &ctx);
    // If no item was visited, the other thread would still be spinning and join would never
    // return.
    go.store(true);
    other.join();
    EXPECT_TRUE(r == -1 || r >= 1);
    EXPECT_EQ(queuecount(&q), 0);
  }
}

}  // namespace
