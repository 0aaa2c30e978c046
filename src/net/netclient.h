// The in-game network client that the match calls: while it runs, its
// operations replace the control timer's (start and halt do nothing, the
// next tick input is the next network frame).
//
// Every machine of a network match (the host included, whose client talks
// to the server through the channel layer's loopback pair) sends its local
// controller samples to the server at a fixed period and runs the numbered
// frames the server merges from everybody's inputs, in number order, at
// most one per 3 timer ticks. No tick runs without its frame.
//
// Frames and input packets (NetFrame, at most 28 bytes of little-endian
// 16-bit words): word 0 bits 0-3 the number n of controller words that
// follow, bits 4-15 the team commands; word 1 in a frame the ticks since the
// previous sample (4) and bit 15 when the frame stands for two game ticks;
// then n controller words as in TickInput. A frame travels as a game packet
// whose user type is its 24-bit number.
//
// Where each prefix lives (files of src/net/):
//   NGC*       the in-game network client: this header, netclient.cpp
//
// Threads: the receive path (NGCReceive, under the channel layer's lock)
// writes the frame queue; the game thread reads it (NGCReadFrame) and sets
// the pending requests; the sender (a thread in real time, the secondary
// timer in stepped time, the server's on the host) sends them. One client
// lock, taken after the channel layer's, guards the state.
#pragma once

#include <cstdint>

struct TickInput;

constexpr int32_t NGC_QUEUE = 128;
// Frames queued at which further frames are refused.
constexpr int32_t NGC_QUEUEFULL = 124;
// Timer ticks without a game packet after which a running client has
// timed out.
constexpr int32_t NGC_TIMEOUT = 1200;
// Synchronisation packets after which the client runs.
constexpr int32_t NGC_SYNCS = 10;
// Timer ticks NGCStart keeps offering its in-the-match packet.
constexpr int32_t NGC_STARTRETRY = 1200;

// Starts the client: its operations replace the control timer's.
void NGCStart();
// Stops it: the control timer's own operations are back.
void NGCStop();
// Copies the next frame into the record; 0 when none is due.
int NGCReadFrame(TickInput* record);
// Stops consuming frames and clears the frame queue.
void NGCReset();
// True while running and more than 1200 ticks have passed since the last
// game packet.
bool NGCTimedOut();
// Pending requests the next send carries. Pause and resume return 0 (a
// pending one is kept); NGCSendCommand returns 1 while one is pending.
int NGCRequestPause(uint32_t kind);
int NGCRequestResume();
int NGCSendCommand(uint32_t command);
// One send of the client: a pending request, or a fresh sample of the
// local controllers. Called by the sender and, on the host, by the server
// thread.
void NGCSendTick();
// Packs a sample into an input packet (28 bytes); returns its length. At
// most `maxwords` controller words go in (the link's payload limit).
int32_t NGCPackInputs(const TickInput& sample, uint8_t out[28], int32_t maxwords = 12);
// The game callback of channel 0.
int32_t NGCReceive(uint32_t usertype, const uint8_t* payload, int32_t length, int32_t channel);
// Queues a frame (14 words in wire form, already checked) under a number.
void NGCQueueFrame(const uint16_t frame[14], uint32_t number);

// What the client does at a pause entry and after the next
// synchronisation, by pause kind: 0 opens the pause menu and clears its
// flag when play resumes, 2 starts the goal replay, 3 replays it again.
struct NGCPauseOps {
  void (*openpausemenu)();
  void (*goalreplay)();
  void (*replayagain)();
  void (*clearpauseflag)();
};
extern NGCPauseOps ngcpauseops;

// Takes the local sample the sender sends: the match's CTRLReadControllers,
// unless a runner plays scripted inputs.
extern void (*ngcsampler)(TickInput* record);
// Called on the reading thread with every frame read (its count since the
// start and its 14 words), under the client's lock: scripted runs report
// what they read. Null: nobody listens.
extern void (*ngcframehook)(uint32_t count, const uint16_t frame[14]);

// ---- for the match, tests and the match runner ----------------------------------------
bool NGCRunning();
int32_t NGCQueued();
uint32_t NGCExpectedFrame();
int32_t NGCSyncCount();
// Frames consumed since the last start (the match runner's checkpoints).
uint32_t NGCFramesRead();

// Back to the state before any network play: stopped, no frame queued (the
// match-wide reset calls it).
void NGCResetState();
