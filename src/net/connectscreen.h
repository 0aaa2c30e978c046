// The connection screen: the front-end screen through which every network
// feature starts (see net/connect.h for the connection logic behind it).
//
// ConnectEnter(flags) is a GUI task: it probes the transports (COM ports on
// the first visit only), lists those found on a ladder (direct cable,
// modem, TCP/IP, IPX; TCP/IP is offered to every purpose), the player's
// name entry ("Chat Name") and, per transport, a panel of the choices that
// transport needs; only the chosen transport's panel is shown. A machine
// with no transport shows only the title and the back button.
//
// The screens that follow a successful Go (the lobby, the commissioner, the
// league client's menus) come from a target table, so that screens not
// built yet stay stand-ins and tests can watch which one was queued.
#pragma once

#include <cstdint>

#include "net/connect.h"

struct GUIObject;

using ConnectTask = int32_t (*)(int32_t arg);

struct ConnectTargets {
  ConnectTask lobbyhost = nullptr;  // FEMultiHost
  ConnectTask lobbyjoin = nullptr;  // FEMultiJoin
  ConnectTask commissioner = nullptr;
  ConnectTask clientjoin = nullptr;
  ConnectTask clientlink = nullptr;
};
// Null restores the defaults: the lobby (FEMultiHost, FEMultiJoin) after a
// head-to-head connect, CommishEnter for the commissioner, NLJoinMenu and
// NLLinkMenu for a league client. A null entry of a table given is a
// stand-in that closes the connection and shows the not-ready message.
void ConnectSetTargets(const ConnectTargets* targets);

// The enter task (arg: the purpose flags, see net/connect.h).
int32_t ConnectEnter(int32_t flags);
// The exit task: tears the screen down.
int32_t ConnectLeave(int32_t arg);
// The accept button's callback (acts on event 17).
int32_t ConnectGoEvent(GUIObject* object, int32_t event);
// The back button's callback (acts on event 12): back to the join view
// from the IPX create view, otherwise leaves to the screen the front end
// came from, shutting IPX down and resetting the transport selection.
int32_t ConnectBackEvent(GUIObject* object, int32_t event);
// Chooses a transport (its protocol bit): hides the old panel, shows the
// new one, opens or closes the IPX service as needed.
void ConnectChooseTransport(int32_t bit);

// The screen's objects, for tests: slot numbers and the visible ones.
enum ConnectObject : int32_t {
  CONNECT_OBJ_TITLE = 0,
  CONNECT_OBJ_BACK,
  CONNECT_OBJ_LADDER,
  CONNECT_OBJ_NAME,
  CONNECT_OBJ_ACCEPT,
  CONNECT_OBJ_CABLEPORT,
  CONNECT_OBJ_CABLESPEED,
  CONNECT_OBJ_CABLEROLE,
  CONNECT_OBJ_MODEM,
  CONNECT_OBJ_MODEMNAME,
  CONNECT_OBJ_MODEMNUMBER,
  CONNECT_OBJ_MODEMPORT,
  CONNECT_OBJ_MODEMROLE,
  CONNECT_OBJ_IPXCREATE,
  CONNECT_OBJ_IPXNAME,
  CONNECT_OBJ_TCPOWN,
  CONNECT_OBJ_TCPADDRESS,
  CONNECT_OBJ_TCPROLE,
  CONNECT_OBJ_ROW0,  // the found-games rows follow
  CONNECT_OBJ_ROWS = 8,
  // The current league's name on the commissioner and league client screens.
  CONNECT_OBJ_LEAGUENAME = CONNECT_OBJ_ROW0 + CONNECT_OBJ_ROWS,
  CONNECT_OBJ_COUNT,
};
// The screen's object array (null while the screen is not up) and the
// number of objects in use.
GUIObject* ConnectObjects(int32_t* count);
// Whether the IPX create view is showing.
int32_t ConnectCreateView();
// The found-games refresh counter task (every 6 seconds) and the GUI task
// that rebuilds the list when the count changed.
int32_t ConnectRefreshTask(int32_t arg, int32_t late);
int32_t ConnectListTask(int32_t arg);
// Tests: what the probe finds (protocol bits) in place of the machine's
// transports; null restores the real probe.
using ConnectProbeFunc = int32_t (*)();
void ConnectSetProbe(ConnectProbeFunc probe);
// Tests: the machine's own address the TCP panel shows (null: none known)
// in place of the probe's; a null function restores the probe's address.
using ConnectOwnAddressFunc = const char* (*)();
void ConnectSetOwnAddress(ConnectOwnAddressFunc own);
// Back to the state of a program that never showed the screen.
void ConnectScreenResetState();
