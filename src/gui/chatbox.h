// The chat box of the network screens: a framed history of received lines
// with a scroll bar, and an input line behind a prompt with the local
// player's name. A press on the box starts typing; a press while typing
// (Enter) sends the line and Escape discards it. Lines to send wait in a
// ring of six 60-byte messages (five can wait) from which ChatBoxTask hands
// one every 10 ticks to the channel layer as an urgent packet of user type
// 11 on channel 0; a refused message is offered again 10 ticks later.
// Received messages reach the history through ChatBoxAddLine. At most one
// chat box exists at a time. Main thread only.
//
// A message: bytes 0 and 1 zero, then the player's name, ": " and the
// line, terminated.
#pragma once

#include <cstdint>

#include "gui/guiobj.h"

inline constexpr int32_t CHAT_MESSAGE = 60;
inline constexpr int32_t CHAT_RING = 6;
inline constexpr int32_t CHAT_HISTORY = 20;
inline constexpr int32_t CHAT_LINECHARS = 55;
inline constexpr int32_t CHAT_CAPACITY = 39;
inline constexpr int32_t CHAT_USERTYPE = 11;
inline constexpr int32_t CHAT_SENDTICKS = 10;
inline constexpr uint32_t CHAT_IDLE = 0x80000000;
inline constexpr uint32_t CHAT_FOCUSED = 0x80006040;
inline constexpr uint32_t CHAT_TYPING = 0x80500030;

// 1 when a chat box exists already (nothing built), else the OR of the
// constructors' results.
int32_t ChatBoxCreate(GUIObject* box, int32_t x, int32_t y, int32_t width, int32_t height);
// Forgets the chat box (its objects are freed with the screen's).
void ChatBoxDetach();
int32_t ChatBoxExists();
int32_t ChatBoxEvent(GUIObject* box, int32_t code);
// The key task while typing.
int32_t ChatBoxKey(int32_t arg);
// Queues name, ": " and text. 1, or 0 when the ring is full or there is no
// chat box.
int32_t ChatBoxSend(const char* text);
uint8_t* ChatBoxNextOut();
void ChatBoxAdvanceOut();
// The network screens' task: sends, and redraws after received lines.
int32_t ChatBoxTask(int32_t arg);
// Appends a received message (its text from byte 2, never read past the
// length given nor past 60 bytes, cut to 55 characters) to the history.
void ChatBoxAddLine(const uint8_t* message, int32_t length);

// The state, for screens and tests.
const char* ChatBoxInput();
int32_t ChatBoxTyping();
const char* ChatBoxHistoryLine(int32_t n);  // 0 the oldest kept
int32_t ChatBoxNewest();                    // -1 when empty
int32_t ChatBoxWaiting();                   // messages in the ring
const char* ChatBoxPrompt();
GUIObject* ChatBoxScrollBar();
int32_t ChatBoxFirstShown();
// Forgets the whole state, the chat box and the sender (tests).
void ChatBoxReset();
