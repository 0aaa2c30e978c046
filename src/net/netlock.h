// The network mutex: every socket send and receive of the datagram and
// stream transports runs under it, so that the game thread, the secondary
// timer thread and the network threads never interleave calls on one
// socket. Recursive; never held while waiting.
#pragma once

void netlock();
void netunlock();

class NetLock {
 public:
  NetLock() { netlock(); }
  ~NetLock() { netunlock(); }
  NetLock(const NetLock&) = delete;
  NetLock& operator=(const NetLock&) = delete;
};
