// Stand-in for the in-game network client: while it runs, its operations
// replace the control timer's (start and halt do nothing, the next tick
// input is the next queued network frame).
//
// The real network client replaces this file in place. Frames are queued
// here by NGCQueueFrame (tests).
#pragma once

#include <string>
#include <vector>

struct TickInput;

void NGCStart();
void NGCStop();
// Copies the next queued frame into the record; 0 when none is due.
int NGCReadFrame(TickInput* record);
// Stops consuming frames and clears the frame queue.
void NGCReset();
void NGCQueueFrame(const TickInput& frame);
bool NGCRunning();

std::vector<std::string>& netcalls();
