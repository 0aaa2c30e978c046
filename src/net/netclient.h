// The in-game network client that the match calls: while it runs, its
// operations replace the control timer's (start and halt do nothing, the
// next tick input is the next network frame).
//
// Where each prefix lives (files of src/net/):
//   NGC*       the in-game network client: this header; stand-ins in
//              netclient_standin.cpp (tests feed it frames through
//              netclient_testseam.h)
//
// This header is permanent. Until network play is built its bodies are a
// stand-in (netclient_standin.cpp): frames come only from a queue that
// tests fill (net/netclient_testseam.h), and calls are recorded.
#pragma once

struct TickInput;

// Starts the client: its operations replace the control timer's.
void NGCStart();
// Stops it: the control timer's own operations are back.
void NGCStop();
// Copies the next queued frame into the record; 0 when none is due.
int NGCReadFrame(TickInput* record);
// Stops consuming frames and clears the frame queue.
void NGCReset();

// One send of the client: a pending request, or a fresh sample of the
// local controllers. Called by the sender thread and, on the host, by the
// server thread.
void NGCSendTick();

// Back to the state before any network play: stopped, no frame queued (the
// match-wide reset calls it).
void NGCResetState();
