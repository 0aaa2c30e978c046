// The league client's conversation with the commissioner on channel 0: the
// requests of the join and link menus, their answers, the commissioner's
// urgent packets, the upload of a played game and the synchronisation
// before disconnecting. The stores behind it are in leagueclient.h.
//
// Threads: the channel-0 callbacks (NLOn*, NLUrgent) run on the secondary
// timer thread with the channel layer's lock held; they only record what
// arrived (a copy of the transfer, a started or failed flag, an urgent
// request, a chat line) and return. Everything else (storing, database
// writes, the next request, the screens' hooks) runs in NLLinkPoll on the
// front-end thread, which the menus call once a frame.
//
// Outgoing transfers wait in a queue and go one at a time, each after the
// previous one's send completed, so a command and the data that follows it
// ('A' + n and its roster, '^' and its result, '%' and its path) reach the
// commissioner in order.
//
// Only channel 0 (the commissioner's connection) is listened to; what
// arrives on any other channel is dropped. Of the
// urgent packets only a 60-byte chat line, user type 0 with the single
// byte '*' (the league changed: the settings are asked again) and user
// type 1 without payload (download the league again) are taken; anything
// else is ignored. Chat text is cut at its 60th byte and terminated.
#pragma once

#include <cstdint>

// What the driver waits for.
enum class NLWait : uint8_t {
  None,
  League,          // the packed league file ('#')
  Settings,        // the header ('$')
  SeasonSchedule,
  PlayoffSchedule,
  CheckOut,        // {'.' / '!' / 'X', slot} or a challenge
  RosterStored,    // '~' after 'A' + n and the roster
  ResultStored,    // '~' after '^' and the result
  Sync,            // the synchronisation blocks ('%')
};

// Ticks between two '#' requests of the join menu until the league file
// starts to arrive, and the frames the broadcast countdown waits.
inline constexpr int32_t NL_REQUESTTICKS = 500;
inline constexpr int32_t NL_BROADCASTFRAMES = 5;

// Texts.
inline constexpr int32_t NL_TEXT_WAIT = 716;
inline constexpr int32_t NL_TEXT_PASSWORDWRONG = 966;
inline constexpr int32_t NL_TEXT_LOST = 944;

// What the driver calls in the screens around it. Null entries are
// replaced by stand-ins that do nothing (leave: closes the network).
struct NLLinkHooks {
  // Progress box: 1 receiving, 2 sending; closebox removes it.
  void (*showbox)(int32_t kind) = nullptr;
  void (*closebox)() = nullptr;
  // A message box with a text (and up to two team names for %s).
  void (*message)(int32_t text, const char* first, const char* second) = nullptr;
  // The team list changed (settings, check-out answers).
  void (*teamlist)() = nullptr;
  // A chat line (terminated) for the chat box.
  void (*chatline)(const char* line) = nullptr;
  // The join menu's league file is stored: open the link menu.
  void (*openlink)() = nullptr;
  // The protected team of 'slot' was chosen without a typed password.
  void (*askpassword)(int32_t slot) = nullptr;
  // Leave the menus for the league's next-game screen (the network is
  // already closed). lost: 1 after a failure (the 944 message was shown).
  void (*leave)(int32_t lost) = nullptr;
};
void NLSetLinkHooks(const NLLinkHooks* hooks);
// The channel the commissioner is reached on: 0 on a client machine (the
// default). Tests that play the client on a host's layer pick another.
void NLSetLinkChannel(int32_t channel);

// Starts the join menu's conversation: channel-0 callbacks, then '#' at
// once and every NL_REQUESTTICKS ticks until the file starts to arrive.
void NLStartJoin();
// Starts the link menu's conversation: callbacks, then AskForLeagueSettings.
void NLStartLink();
// One frame of the driver (the menus' GUI task calls it).
int32_t NLLinkPoll();

// Requests.
void AskForLeagueSettings();
void AcceptBroadcast();
void BroadcastSent();
void SendRequestForTeam(int32_t slot);
// A row of the team list chosen: a protected team asks for the password
// (askpassword hook) unless one was typed for it (NLSetTypedPassword).
void NLChooseTeam(int32_t slot);
// The password typed for a slot (at most 8 characters are kept). It is
// used for the next challenge of that slot and wiped then, or when another
// password is typed, or when the link ends.
void NLSetTypedPassword(int32_t slot, const char* typed);
// 1 while no typed password is held (every byte of its buffer zero).
int32_t NLTypedPasswordWiped();
void TryToUploadGameCallback();
void NLDisconnect();

// Channel-0 callbacks.
int32_t NLOnRecv(uint32_t usertype, uint8_t* buffer, int32_t size, int32_t channel);
int32_t NLOnRecvStart(uint32_t usertype, uint8_t* buffer, int32_t size, int32_t channel);
void NLOnFail(uint32_t usertype, int32_t channel);
void NLOnSendDone(uint32_t usertype, const uint8_t* buffer, int32_t size, int32_t channel);
void NLOnSendFail(uint32_t usertype, int32_t channel);
void NLUrgent(uint32_t usertype, const uint8_t* payload, int32_t length, int32_t channel);
// The host connection pool's close callback while the menus are up.
struct NetConnection;
int32_t NLConnectionLost(NetConnection* connection);

// For the screens and tests.
struct NLLinkInfo {
  NLWait wait;
  uint8_t active;       // a conversation is running
  uint8_t fromlink;     // the league file goes over the current league
  uint8_t broadcast;    // a '*' waits for its countdown
  int32_t countdown;
  int32_t requests;     // '#' requests of the join menu sent
  int32_t queued;       // transfers waiting to be sent
  int32_t arrived;      // received transfers not yet handled
  int32_t synced;       // blocks the last synchronisation stored (kept after leaving)
};
NLLinkInfo NLLinkState();
// Back to the state of a program that never joined a league (callbacks
// not touched).
void NLLinkResetState();
