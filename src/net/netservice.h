// The net-service protocols: the IPX protocol that speaks tagged datagrams
// between machines (games hosted, found, joined; peer links opened through
// the service's endpoint).
//
// This header is permanent. Until the protocol is built its operations are
// a stand-in (netservice_standin.cpp) that refuses everything: no service
// opens over IPX, so nothing above it runs.
#pragma once

#include "net/net.h"

extern const NetProtocol ipxprotocol;
