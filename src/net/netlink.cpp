// The link layer over the link-operations tables.
#include "net/netlink.h"

#include <mutex>

#include "cmn/threads.h"
#include "cmn/timer.h"

namespace {

Queue open_links;
Queue closed_links;
bool lists_ready = false;
bool exit_registered = false;

// Guards list changes and the poll pass. Recursive: a poll may close its
// own link (the closed callback calling linkclose).
std::recursive_mutex layer_mu;

// Opened polled links not yet released. linkclose may run on the timer
// thread (from a closed callback) while the main thread opens another link.
std::atomic<int32_t> polled_links{0};

int32_t default_test(NetLink*) { return 0; }
void default_closed(NetLink*) {}
int32_t default_receive(NetLink*, const uint8_t*, int32_t) { return 0; }

int32_t is_item(void* item, void* wanted) { return item == wanted ? 1 : 0; }

void count_polled_on() {
  if (polled_links.fetch_add(1) == 0) winaddtimer(linkpolltask);
}

void count_polled_off() {
  if (polled_links.fetch_sub(1) == 1) windeltimer(linkpolltask);
}

}  // namespace

bool netqueuehas(Queue* list, const void* item) {
  return queuefindkeep(list, is_item, const_cast<void*>(item)) != nullptr;
}

Queue* linkopenlist() { return &open_links; }
Queue* linkclosedlist() { return &closed_links; }
void linklock() { layer_mu.lock(); }
void linkunlock() { layer_mu.unlock(); }
int32_t linkpolledcount() { return polled_links.load(); }

void linkinit() {
  std::lock_guard lock(layer_mu);
  if (lists_ready) return;
  initqueue(&open_links, nullptr, nullptr);
  initqueue(&closed_links, nullptr, nullptr);
  lists_ready = true;
  if (!exit_registered) {
    exit_registered = true;
    atexitfunc(linkexit);
  }
}

void linkexit() {
  if (!lists_ready) return;
  linkcloseall();
  std::lock_guard lock(layer_mu);
  freequeue(&open_links);
  freequeue(&closed_links);
  lists_ready = false;
}

int32_t openlink(NetLink* link, const NetLinkOps* ops, const void* argument, int32_t maxpayload, int32_t windowexp) {
  if (ops == nullptr) return 0;
  linkinit();
  if (link == nullptr) return ops->open(nullptr, argument, maxpayload, windowexp);
  if (link->aborttest == nullptr) link->aborttest = default_test;
  if (link->closed == nullptr) link->closed = default_closed;
  if (link->retrycount == nullptr) link->retrycount = default_test;
  if (link->receive == nullptr) link->receive = default_receive;
  if (link->ackinterval == 0) link->ackinterval = 2;
  if (link->requestinterval == 0) link->requestinterval = 4;
  if (link->resendinterval == 0) link->resendinterval = 6;
  link->ops = ops;
  const bool polled = ops->poll != nullptr;
  if (polled) count_polled_on();
  int32_t result = ops->open(link, argument, maxpayload, windowexp);
  if (result == 0 && polled) count_polled_off();
  return result;
}

void linkpolltask() {
  std::lock_guard lock(layer_mu);
  if (!lists_ready) return;
  // A poll may move its own link to the closed list (or release it); the
  // next link then takes its place in the list.
  int32_t i = 0;
  while (auto* link = static_cast<NetLink*>(queuenth(&open_links, i))) {
    if (link->ops != nullptr && link->ops->poll != nullptr) link->ops->poll(link);
    if (queuenth(&open_links, i) == link) ++i;
  }
}

int32_t linksend(NetLink* link, const uint8_t* data, int32_t length) {
  if (link == nullptr || link->state.load() == 0 || link->ops == nullptr) return 0;
  return link->ops->send(link, data, length);
}

int32_t linkclose(NetLink* link) {
  if (link == nullptr || link->datablock == nullptr || link->ops == nullptr) return 0;
  const bool polled = link->ops->poll != nullptr;
  int32_t result = link->ops->close(link);
  if (result != 0 && polled) count_polled_off();
  return result;
}

void linkcloseall() {
  if (!lists_ready) return;
  for (Queue* list : {&open_links, &closed_links}) {
    while (auto* link = static_cast<NetLink*>(queuenth(list, 0))) {
      linkclose(link);
      // A link whose close could not release it must not stall the loop.
      if (queuenth(list, 0) == link) queueremove(list, link);
    }
  }
}
