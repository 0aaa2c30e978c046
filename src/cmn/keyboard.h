// Keyboard: which keys are down, the key ring filled by the window thread,
// the five translation tables that turn scan codes into 16-bit key codes
// (character in the low byte, or a BIOS-style scan code in the high byte),
// the key reader and the 64 key bindings.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

// ---- Key state ---------------------------------------------------------------

// 1 while the key with that engine scan code is down. Written by the window
// thread, read by the main thread and the controller sampler; each byte is
// atomic so readers never see a torn or stale-forever value.
using KeyStateTable = std::array<std::atomic<uint8_t>, 128>;
extern KeyStateTable keystatetable;

extern std::atomic<int32_t> rawkeymode;   // key-downs push bare scan codes
extern std::atomic<int32_t> capsflag;     // the engine's own Caps Lock state
extern std::atomic<int32_t> ctrlescquit;  // 1 at load: Ctrl+Esc ends the program

// ---- Set-up ------------------------------------------------------------------

void initkeyboard();
void rawkeysoff();
void clearkeystate();
// Ring size n clamped to 1..32; empties the ring.
void setkeyqueuesize(int32_t n);

int32_t keydown(int32_t scan);

// ---- Window-thread side ------------------------------------------------------

// Key messages of the window (key-down, system-key-down, key-up,
// system-key-up, character). Returns 1 when the message was consumed, 0
// when it goes on to the system's default handling.
int32_t keymessage(uint32_t message, uint32_t wparam, uint32_t lparam);
// Pushes one ring entry: extended flag, scan code, key code (0 = translate
// the scan code when read).
void pushkeyentry(uint8_t extended, uint8_t scan, uint16_t code);
// Key code of a virtual key outside raw-key mode (0 = leave it to the system).
uint16_t virtualkeycode(uint32_t vk);

// ---- Reading -----------------------------------------------------------------

int32_t readkeyentry();
int32_t peekkeyentry();
int32_t readkeycode();
int32_t peekkeycode();
void flushkeys();
int32_t scantokey(int32_t scan);
int32_t keyindex(int32_t keycode);

using KeyReader = int32_t (*)();
void setkeyreader(KeyReader reader);
int32_t readkey();
int32_t keyreader();

int32_t waitkey();
int32_t waitkeydeadline();
int32_t waitkeyticks(int32_t n);

// ---- Bindings ------------------------------------------------------------------

using KeyHandler = void (*)();
int32_t setkeyhandler(int32_t keycode, KeyHandler fn);
void clearkeyhandler(int32_t keycode);
// The application's handlers for Ctrl+P (16) and Ctrl+X (24); the game sets
// them before the engine starts, `defaultkeybindings` binds them.
void setappkeyhandlers(KeyHandler key16, KeyHandler key24);
void defaultkeybindings();
// Forgets every binding and slot (tests and a fresh start).
void resetkeybindings();
// The whole keyboard module back to its state at load: no key down or
// queued (ring of 32), raw-key mode and the engine's Caps Lock off, Ctrl+Esc
// quitting, no bindings, no application handlers, no key reader, no scan-code
// translation. Tests call it between cases.
void resetkeyboard();

// ---- Lock keys and keyboard type -----------------------------------------------

int32_t setlockkey(int32_t which, int32_t on);
int32_t numlockon();
int32_t numlockoff();
int32_t keyboardtype();
// The PC-9800 scan-code translation table, when set (null otherwise).
const uint8_t* scantranslation();
void setscantranslation(bool on);

// The five translation tables (plain, shift, caps, ctrl, alt), 91 bytes each.
inline constexpr int keytablesize = 91;
const std::array<std::array<uint8_t, keytablesize>, 5>& keytables();

