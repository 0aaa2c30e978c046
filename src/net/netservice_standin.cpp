// Stand-in of the IPX net-service protocol: every operation reports failure
// (the null link size query included), so services never open over it.
#include "net/netservice.h"

namespace {

// Answers each call with 0 at once, without reading an argument, changing a record or running a
// callback. A description passed in to be filled therefore keeps what the caller had in it, and a
// player or search function is not called.
int32_t refuse_open(NetService*, const NetGuid*, const NetGuid*, uint16_t, const char*, const char*) { return 0; }
int32_t refuse_service(NetService*) { return 0; }
int32_t refuse_search(NetService*, NetGameFunc, int32_t, const char*) { return 0; }
int32_t refuse_join(NetService*, const NetAddress*, const char*) { return 0; }
int32_t refuse_describe(NetService*, const NetAddress*, NetGameDesc*) { return 0; }
int32_t refuse_newgame(NetService*, const NetGameDesc*, const char*, NetNewPlayerFunc) { return 0; }
int32_t refuse_setdesc(NetService*, const NetGameDesc*) { return 0; }
int32_t refuse_closegame(NetService*, int32_t) { return 0; }
int32_t refuse_list(NetService*, const NetAddress*, NetPlayerFunc) { return 0; }
int32_t refuse_kill(NetService*, const NetAddress*) { return 0; }
int32_t refuse_connection(NetService*, NetLink*, int32_t, int32_t) { return 0; }

}  // namespace

// Entries are matched to the members of NetProtocol by position, so their order must follow that
// type. refuse_service fills three places because those operations share one signature.
const NetProtocol ipxprotocol = {
    0,
    nullptr,
    refuse_open,
    refuse_service,
    refuse_search,
    refuse_join,
    refuse_describe,
    refuse_newgame,
    refuse_setdesc,
    refuse_closegame,
    refuse_service,
    refuse_service,
    refuse_list,
    refuse_kill,
    refuse_connection,
};
