// Membership of the arrival-ordered link and service lists.
#include <gtest/gtest.h>

#include "cmn/queue.h"
#include "net/netlink.h"

namespace {

TEST(NetQueueHas, FindsEveryItemWhateverItsAddressAndPlace) {
  Queue list;
  initqueue(&list, nullptr, nullptr);
  NetLink links[3];
  // Appended from the highest address down: a search that assumes
  // ascending addresses would stop at the first item.
  queueappend(&list, &links[2]);
  queueappend(&list, &links[0]);
  EXPECT_TRUE(netqueuehas(&list, &links[2]));
  EXPECT_TRUE(netqueuehas(&list, &links[0]));
  EXPECT_FALSE(netqueuehas(&list, &links[1]));
  queueremove(&list, &links[2]);
  EXPECT_FALSE(netqueuehas(&list, &links[2]));
  EXPECT_TRUE(netqueuehas(&list, &links[0]));
  queueremove(&list, &links[0]);
  freequeue(&list);
}

}  // namespace
