// The match's key poll: a system task every 6 timer ticks on the main
// thread that reads one key, ends the attract demo on Escape, keeps a ring
// of 16 keys for the in-game menus, dispatches the key handler table
// (272 entries: key code for codes below 256, else 128 + the scan-code
// byte), watches for the twelve hidden typed words, lets the mouse drive the
// menus and runs a requested camera key. Also the match's fixed hot keys
// (Escape, F1-F10, 1-8), which push team commands as user 7.
#pragma once

#include <array>
#include <cstdint>

// A key handler: called with the key code.
using CtrlKeyHandler = void (*)(int32_t key);
inline constexpr int kCtrlKeyHandlers = 272;
inline constexpr int kCtrlKeyRing = 16;

// Handler table index of a key code; -1 when it falls outside the table
// (such a key has no handler).
int CTRLKeyIndex(int32_t key);
// Installs a handler unless the entry was installed not replaceable (then
// nothing changes); returns the handler the entry held (null for none).
CtrlKeyHandler CTRLSetKeyHandler(int32_t key, CtrlKeyHandler handler, int replaceable);
CtrlKeyHandler CTRLKeyHandlerOf(int32_t key);
// Every entry empty and replaceable.
void CTRLClearKeyHandlers();
void CTRLDisableKeyHandlers();
void CTRLEnableKeyHandlers();

// The key ring: the next key code, 0 when empty.
int32_t CTRLGetKey();
void CTRLClearKeys();

// The camera key runs on the next key poll.
void CTRLRequestCameraKey();

// One key poll (the system task's body).
void CTRLPollKeys();
// The system task: added by CTRLInit, removed by CTRLShutdown.
void CTRLAddKeyPoll();
void CTRLRemoveKeyPoll();

// The fixed hot keys, installed not replaceable.
void CTRLInstallHotKeys();
// Key codes of the hot keys.
inline constexpr int32_t kKeyEscape = 27;
constexpr int32_t KeyF(int n) { return (0x3A + n) << 8; }  // F1..F10

// The hidden words and what each does, in table order. The table of actions
// is the presentation's and the rules' entry points; tests put their own in.
inline constexpr int kHiddenWords = 12;
extern const std::array<const char*, kHiddenWords> ctrlhiddenwords;
using CtrlWordAction = void (*)();
extern std::array<CtrlWordAction, kHiddenWords> ctrlwordactions;
extern const std::array<CtrlWordAction, kHiddenWords> ctrlwordactiondefaults;
// Feeds one key to the word matcher (the key poll does, outside network
// matches). Every word that begins with the letters typed so far is
// followed; a key no word continues restarts the match with that key.
void CTRLFeedWord(int32_t key);

// The hidden words' presentation values.
int32_t CTRLRenderScale();
// Moves the player render scale by delta (the hidden words by 50, the
// developer keys by 1).
void CTRLAddRenderScale(int32_t delta);
bool CTRLCrowdFlashes();

// Attract-demo exits counted by the key poll.
int32_t CTRLDemoExits();

// Everything back to the state before any match.
void CTRLResetKeyPoll();
