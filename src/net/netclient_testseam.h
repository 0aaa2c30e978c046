// Tests only: feeding the network client's stand-in (netclient_standin.cpp)
// with frames and seeing what it was asked.
#pragma once

#include <string>
#include <vector>

struct TickInput;

// Queues a frame for NGCReadFrame to deliver.
void NGCQueueFrame(const TickInput& frame);
// True between NGCStart and NGCStop.
bool NGCRunning();
// Recorded calls, oldest first, e.g. "NGCStart".
std::vector<std::string>& netcalls();
