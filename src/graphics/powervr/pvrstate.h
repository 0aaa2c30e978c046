// The PowerVR back end's render context and its state table
// (POWERVR_setstate). The context is the record handed to every triangle
// call of the board library: cull mode, a flags word, the bound texture's
// name, the background colour, a word of state 202 and the tile rectangle.
//
// Flags word (initially 0x90011): 0x01, 0x04 and 0x08 the blend bits of
// state 7; 0x02 textured; 0x10 state 9; 0x100 set while neither colour key
// nor alpha test is asked for (state 8); 0x200 state 206; 0x1800 set while
// strips and fans are drawn; 0x2000 depth off (state 10); 0x40000 state 205;
// 0x80000 bilinear filtering (state 3).
//
// Diagnostics go to host service 6 when a host table is installed (state
// 19), else to the debug output.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "graphics/backend.h"

inline constexpr uint32_t PVR_FLAGS_DEFAULT = 0x90011;
inline constexpr uint32_t PVR_TEXTURED = 0x02;
inline constexpr uint32_t PVR_FLAG9 = 0x10;
inline constexpr uint32_t PVR_BLENDBITS = 0x0D;
inline constexpr uint32_t PVR_NOKEY = 0x100;
inline constexpr uint32_t PVR_STATE206 = 0x200;
inline constexpr uint32_t PVR_STRIPS = 0x1800;
inline constexpr uint32_t PVR_DEPTHOFF = 0x2000;
inline constexpr uint32_t PVR_STATE205 = 0x40000;
inline constexpr uint32_t PVR_FILTER = 0x80000;

struct PVRContext {
  int32_t cull = 0;
  uint32_t flags = PVR_FLAGS_DEFAULT;
  int32_t texture = 0;          // the board's texture name
  float scale[3] = {1, 1, 1};
  int32_t word = 1;
  float background[3] = {0, 0, 0};  // 0..1 (state 4)
  int32_t word202 = 0;
  int32_t tiles[4] = {0, 0, 0, 0};  // first and last tile in x, then in y
};

// The host services of state 19, in their order.
struct PVRHostServices {
  int32_t (*service)();                             // 0: negative ends a wait
  uintptr_t (*mainwindow)();                        // 1
  int32_t (*registerhandler)(uint32_t message, void (*handler)());  // 2
  void (*unused)();                                 // 3
  void (*displayobject)(void* object);              // 4
  void (*surfacelocked)(int32_t locked);            // 5
  void (*message)(int32_t kind, const char* text);  // 6
};

// One texture of the back end (the handle hwalloctexture answers).
struct PVRTextureNode {
  PVRTextureNode* next = nullptr;
  int32_t name = 0;     // the board's texture name
  int32_t maptype = 0;
  int32_t sizecode = 0; // 0 = 32, 1 = 64, 2 = 128, 3 = 256 texels square
  int32_t format = 0;   // pixel-format id
  int32_t mipmap = 0;
};

struct PVRState {
  PVRContext context;
  int32_t state16 = 0;
  int32_t state201 = 0;
  int32_t fanmode = 0;
  int32_t shadowmode = 0;
  uint8_t shadow[16] = {};
  PVRHostServices host{};
  bool hosttable = false;
};

PVRState& pvrstate();
// The context and the states back to their defaults (the host table too).
void PVRResetState();

// Binds a texture node (null: untextured). Answers 1.
int32_t PVRsettexture(HWTexture texture);
// The state table: 1 accepted, 0 not supported (see the flags above).
int32_t POWERVR_setstate(int32_t id, uintptr_t value);
// A diagnostic text to host service 6, or to the debug output.
void PVRmessage(const char* text);
