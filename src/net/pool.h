// The host connection pool: the connections of the remote players of a
// hosted IPX game.
//
// One NetConnection per possible remote player moves through five lists:
// free -> pending (the net service admitted the player; he must ask for his
// link within 8 seconds) -> open-requested (his machine sent "opn") -> open
// (link up, ordered by player number) -> closed (link lost or released) ->
// free. Two system tasks do the slow work: NQOpenTask (every 10 ticks)
// opens the links that were asked for, NQReleaseTask (every 100 ticks)
// releases closed links and drops one overdue pending player per run.
//
// The pool reaches the channel layer through two hooks set with
// NQSetChannelLayer: opening the host's channels over the records, and
// handing a received payload to the channel of a player number. Without a
// channel layer no channels are opened and received payloads are dropped.
//
// Threads: the tasks run on the thread that runs the system tasks;
// NQOnJoin and NQAcceptConnection run inside the net service's task, the
// link callbacks inside the link polls. The lists are locked queues.
#pragma once

#include <cstdint>

#include "cmn/queue.h"
#include "net/comm.h"

using NQCallback = int32_t (*)(NetConnection* connection);
using NQChannelOpen = int32_t (*)(NetConnection* records, int32_t n, int32_t host);
using NQChannelDispatch = int32_t (*)(int32_t channel, const uint8_t* payload, int32_t length);

// 0 on success; -1 when the IPX service or the game could not be set up
// (nothing is left running then).
int32_t NQInit(const char* playername, const char* gamename, int32_t n, int32_t unused, int32_t kind);
void NQShutdown();
void NQSetOpenCallback(NQCallback function);
void NQSetCloseCallback(NQCallback function);
void NQSetChannelLayer(NQChannelOpen open, NQChannelDispatch dispatch);
// Moves an open record to the closed list (0); 1 when it was not open.
int32_t NQReleaseConn(NetConnection* record);
int32_t NQCallOpen(NetConnection* record);
int32_t NQCallClose(NetConnection* record);

// The callbacks given to the net service and the links.
int32_t NQOnJoin(NetService* service, const NetPlayerRecord* player, int32_t number);
int32_t NQAcceptConnection(NetService* service, const NetAddress* address, uint32_t tag, const void* body);
int32_t NQAbortTest(NetLink* link);
void NQOnLinkClosed(NetLink* link);
int32_t NQOnReceive(NetLink* link, const uint8_t* payload, int32_t length);
int32_t NQRetryCount(NetLink* link);

int32_t NQOpenTask(int32_t arg, int32_t late);
int32_t NQReleaseTask(int32_t arg, int32_t late);

// The lists, for the lobby and tests.
enum NQList : int32_t { NQ_FREE, NQ_PENDING, NQ_OPENREQUESTED, NQ_OPEN, NQ_CLOSED, NQ_LISTS };
Queue* NQQueue(NQList list);
int32_t NQOpenCount();
