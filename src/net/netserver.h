// The network game server and its lobby, on the hosting machine.
//
// In the lobby it keeps the one authoritative game description (the master
// copy of the 2724-byte constructed game), tells every player which
// controller slots are taken by whom, relays chat, collects ready flags and
// starts the match when every player holding a slot is ready. In the match
// it synchronises the players, merges their latest inputs into numbered
// frames at a fixed period and sends every frame to every player, and turns
// pause requests into a pause every machine reaches after the same frame.
//
// Players are channel numbers: 1-12 remote, 13 the host's own client
// (through the loopback pair). The creator is the host's own player.
//
// Peers are hostile: every block is length-checked and validated
// (DB_validateConstructedGame) before use; a player's inputs and team
// commands are filtered to the slots and sides it owns; a joiner's merged
// description changes only the slots that are free or its own.
//
// Locking: the server lock is taken after the channel layer's lock (which
// the packet callbacks already hold), so every entry here takes both, in
// that order; the server thread never waits while holding them.
#pragma once

#include <cstdint>

#include "net/comm.h"
#include "shell/gameinfo.h"

// Server states.
enum NGSState : int32_t {
  NGS_IDLE = 0,
  NGS_WAITGAME = 1,
  NGS_LOBBY = 2,
  NGS_STARTING = 3,
  NGS_RUNNING = 4,
  NGS_PAUSED = 5,
  NGS_SYNCING = 6,
  NGS_FINISHING = 8,
};

// Player flags, first byte.
constexpr uint16_t NGSF_CONNECTED = 1 << 0;
constexpr uint16_t NGSF_SENDGAME = 1 << 1;
constexpr uint16_t NGSF_TRANSFER = 1 << 2;
constexpr uint16_t NGSF_SENDNAMES = 1 << 3;
constexpr uint16_t NGSF_SENDCTRL = 1 << 4;
constexpr uint16_t NGSF_SENDMERGED = 1 << 5;
constexpr uint16_t NGSF_SLOT = 1 << 6;
constexpr uint16_t NGSF_READY = 1 << 7;  // ready in the lobby, running after a synchronisation
// Second byte.
constexpr uint16_t NGSF_INMATCH = 1 << 8;  // urgent 10, or resumed
constexpr uint16_t NGSF_SENDPAUSE = 1 << 11;
constexpr uint16_t NGSF_SENDSTART = 1 << 12;
constexpr uint16_t NGSF_SENDLEFTOUT = 1 << 13;
constexpr uint16_t NGSF_SETTLE1 = 1 << 14;
constexpr uint16_t NGSF_SETTLE2 = 1 << 15;

constexpr int32_t NGS_PLAYERS = 14;
constexpr int32_t NGS_HOSTPLAYER = 13;
constexpr int32_t NGS_RING = 128;
constexpr int32_t NGS_COMMANDS = 64;
// Frames after which a silent player's inputs are left out.
constexpr int32_t NGS_MAXAGE = 30;

// Lobby user types: urgent packets from players.
enum NGSUrgentType : uint32_t {
  NGSU_CREATE = 0,  // also the synchronisation echo in state 6
  NGSU_DESTROY = 1,
  NGSU_QUERY = 2,
  NGSU_CHOICE = 4,
  NGSU_REQUEST = 7,
  NGSU_INMATCH = 10,
  NGSU_CHAT = 11,
  NGSU_READY = 12,
  NGSU_RELAY13 = 13,
  NGSU_RELAY14 = 14,
};
// Transfers between players and the server.
enum NGSTransfer : uint32_t {
  NGST_CREATE = 0,
  NGST_GAME = 8,
  NGST_CONTROLLERS = 9,
  NGST_MERGED = 15,
  NGST_NAMES = 16,
};
constexpr int32_t NGS_GAMESIZE = 2724;
constexpr int32_t NGS_CTRLOFFSET = 2640;
constexpr int32_t NGS_CTRLSIZE = 84;
constexpr int32_t NGS_NAMESSIZE = 224;
constexpr int32_t NGS_CHOICESIZE = 40;
constexpr int32_t NGS_CHATSIZE = 60;

void NGSMultiGames(int32_t host);
void NGSStop();
int32_t NGSOnConnect(NetConnection* connection);
int32_t NGSOnDisconnect(NetConnection* connection);
void NGSSetLeaveCallback(void (*function)());
// The server thread: on the host the host's own client's send, then a
// server tick, then a sleep of the current period, until stopped.
void NGSStartThread();
void NGSStopThread();

// Packet and transfer callbacks of the server's channels.
void NGSUrgent(uint32_t usertype, const uint8_t* payload, int32_t length, int32_t sender);
int32_t NGSGamePacket(uint32_t usertype, const uint8_t* payload, int32_t length, int32_t sender);
int32_t NGSRecvDone(uint32_t usertype, uint8_t* buffer, int32_t size, int32_t sender);
// Accepts only the transfers a player may send (types 0 and 15 of 2724 bytes).
int32_t NGSRecvStart(uint32_t usertype, uint8_t* buffer, int32_t size, int32_t sender);

int32_t NGSLobbyTask(int32_t arg, int32_t late);
void NGSSetReady(int32_t player, int32_t ready);
void NGSServerTick();
// Merges the latest inputs of the listed players into 14 words.
void NGSBuildFrame(uint16_t frame[14]);
void NGSQueueCommand(uint16_t command);
uint16_t NGSNextCommand();

// ---- for the host's client, tests and the match runner --------------------------------
int32_t NGSGetState();
int32_t NGSGetCreator();
uint16_t NGSGetFlags(int32_t player);
int32_t NGSCurrentPeriod();
int32_t NGSBasePeriod();
uint32_t NGSFrameCounter();
// The player list (0 entries for players who left) and its length.
int32_t NGSListLength();
int32_t NGSListEntry(int32_t index);
// The master game description.
const db::ConstructedGame& NGSMaster();
// Sets the master (the host's lobby, tests) and validates it; 0 when taken.
int32_t NGSSetMaster(const db::ConstructedGame& game);
// Back to the state before any server ran (tests and the match-wide reset).
void NGSResetState();
