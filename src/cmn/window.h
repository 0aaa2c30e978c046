// The window thread and the message-handler table.
//
// The main window belongs to a thread of its own, which creates it, runs its
// message loop and destroys it. Every message goes through a sorted table of
// up to 128 {message, handler} pairs that other parts fill at run time. Other
// threads make the window thread act by posting private messages and polling
// a state word that the handler sets (see WindowRequest).
//
// Lock order: the window mutex, then the key-ring mutex.
#pragma once

#include <atomic>
#include <cstdint>

#include "graphics/display.h"
#include "platform/window.h"

// Private messages of the display and the sound device.
inline constexpr uint32_t WM_OPENDISPLAY = 1124;
inline constexpr uint32_t WM_SETDISPLAYMODE = 1125;
inline constexpr uint32_t WM_DESTROYREQUEST = 1126;
inline constexpr uint32_t WM_RELEASEPOWERVR = 1128;
inline constexpr uint32_t WM_SOUNDDEVICE = 33280;

inline constexpr int32_t msghandlermax = 128;

// A handler returns non-zero when it handled the message; the window
// procedure then answers with *result (0 unless the handler stored one).
using MsgHandler = int32_t (*)(DisplayRecord* display, plat::WindowHandle hwnd, uint32_t message,
                               uint32_t wparam, uint32_t lparam, int32_t* result);

plat::WindowHandle initwindow(int32_t width, int32_t height, int32_t fullscreen);
void closemainwindow();
int32_t setmsghandler(uint32_t message, MsgHandler handler);
MsgHandler getmsghandler(uint32_t message);
int32_t msghandlercount();
int32_t postwindowmsg(uint32_t message, uint32_t lparam, uint32_t wparam, int32_t send);
void lockwindowmutex();
void unlockwindowmutex();
bool windowmutexexists();
void makewindowmutex();
using ActivateHook = void (*)(int32_t active);
void setactivatehook(ActivateHook hook);
using RepaintHook = void (*)();
void setrepainthook(RepaintHook hook);
void repaintnotify();
// Calls the installed repaint hook (the display after it restored lost
// surfaces or made new ones).
void callrepainthook();
extern std::atomic<int32_t> repaintcount;
void setwindowrect(int32_t x, int32_t y, int32_t width, int32_t height);
void centrewindow(int32_t width, int32_t height);
void fullscreenwindow();
using KeyHookCallback = int32_t (*)(int32_t modifier, int32_t key, int32_t pressed);
void installkeyhook(int32_t altmode, KeyHookCallback callback);
void removekeyhook();
// Keyboard hook state words (the hook itself is a no-op on this platform).
struct KeyHookState {
  int32_t installed = 0;
  int32_t active = 0;
  int32_t altmode = 0;
  KeyHookCallback callback = nullptr;
};
KeyHookState keyhookstate();
int32_t singleinstance(const char* name);
void releasesingleinstance();
int32_t windowthreadready();
int32_t windowexists();
// Releases and retakes the current surface lock (long blits call it between
// rows): 1 when the window is usable, 0 when the dummy window is current.
int32_t relockwindow();
void screensize(int32_t* out);
int32_t alwaystrue();

// The window procedure: the table's handler, else default handling (0).
int32_t windowproc(plat::WindowHandle hwnd, uint32_t message, uint32_t wparam, uint32_t lparam);

// True while a window thread runs.
bool windowthreadrunning();
// Waits until every message posted so far has been dispatched (tests).
bool windowidle(uint32_t timeout_ms = 5000);

// Requests to the window thread: the requester sets `state` to 1 (pending),
// posts `message` and polls until the handler sets it to 0 (done) or -1
// (not ready yet: the requester waits 100 ms and posts again). The wait runs
// system tasks on the main thread and gives up when the window thread ends
// or `timeout_ticks` timer ticks pass (0 = no time limit). Returns 0 when
// the handler answered, -1 when posting failed, -2 when the window thread
// was gone, -3 on time-out.
int32_t windowrequest(std::atomic<int32_t>& state, uint32_t message, uint32_t lparam,
                      int32_t timeout_ticks = 0);

// Display requests (1124 open, 1125 set mode, 1128 release) while no display
// is built: answered at once with "no display".
extern const char* const nodisplayanswer;
// The display's request state word and answer, written by those handlers.
extern std::atomic<int32_t> displayrequeststate;
extern std::atomic<const char*> displayrequestanswer;
