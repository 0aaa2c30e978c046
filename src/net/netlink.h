// The link layer: point-to-point links opened through a link-operations
// table, polled on the secondary timer thread and closed.
//
// A link is on the open-link list from a successful open until it closes. A
// link that closed by itself (peer gone, silence, the peer's close frame)
// moves to the closed-link list and stays there until linkclose releases it.
// Links whose operations have a poll entry are "polled": the first one
// starts linkpolltask on the secondary timer thread (winaddtimer) and the
// last one to be released stops it. linkpolltask and the polls it runs hold
// the layer's mutex; list changes take it too, so a link leaves the lists
// only between two polls. The layer never holds it while it waits.
#pragma once

#include <cstdint>

#include "net/net.h"

// Makes the two lists on first use and registers linkexit at exit.
void linkinit();
// Closes every link and frees both lists (exit hook; tests).
void linkexit();

// Opens a link (see the file comment). Zero intervals and null callbacks get
// their defaults (acknowledge 2, request 4, resend 6 ticks; callbacks that
// do nothing and return 0). With a null link only the operations' open is
// asked (the size of the data block). Returns the open's result.
int32_t openlink(NetLink* link, const NetLinkOps* ops, const void* argument, int32_t maxpayload, int32_t windowexp);
// Runs once per timer tick on the secondary timer thread: polls every open
// link that has a poll entry.
void linkpolltask();
// 0 unless the link exists and its state is non-zero; else the send's result.
int32_t linksend(NetLink* link, const uint8_t* data, int32_t length);
// 0 unless the link and its data block exist; else the close's result. The
// link is then on neither list and its block is released.
int32_t linkclose(NetLink* link);
// Closes every open link, then every closed one.
void linkcloseall();

// Number of polled links (opened and not yet released).
int32_t linkpolledcount();

// Whether an item is on a list that is kept in arrival order (the link and
// service lists). queueindex stops at the first item whose address is above
// the wanted one, as it serves lists sorted by key; these lists are not.
bool netqueuehas(Queue* list, const void* item);

// For the link operations: the two lists and the layer's mutex.
Queue* linkopenlist();
Queue* linkclosedlist();
void linklock();
void linkunlock();
