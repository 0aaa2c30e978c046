// RS*: the render-to-sprite cache (rsprite.cpp).
//
// A distant model can be rendered once into a small 8-bit picture and that
// picture drawn, scaled, in the following frames while the viewpoint has not
// moved or zoomed too far. The cache owns twelve such pictures in one block
// "RSPRITE", decides when a cached picture may stand in for a model
// (RSLookup), replaces the least recently used one (RSAlloc), points the
// projection and the drawing window into a picture while a model is
// rendered into it (RSBeginRender .. RSEndRender) and draws a picture
// (RSDraw).
//
// Every call before RSInit, or after RSFree, finds nothing and draws
// nothing. Slot numbers given by callers are checked.
#pragma once

#include <cstdint>

#include "graphics/shapes.h"

inline constexpr int32_t RS_SLOTS = 12;
inline constexpr int32_t RS_PIXELS = 4096;                       // 64 x 64 worth of space
inline constexpr int32_t RS_PICTURE = SHAPE_HEADER + RS_PIXELS;  // bytes of one picture
inline constexpr int32_t RS_REACH = 1608;                        // rink units a picture stays valid
inline constexpr float RS_ANYSCALE = 9999999.0f;                 // reuse scale of a reduced picture
inline constexpr float RS_DRAWLIMIT = 4.0f;                      // larger than this: draw the model

// One cached picture. In memory only (it holds the picture's address).
struct RSSlot {
  float scale = 0.0f;         // 1 / projection scale at the model's depth when rendered
  float maxscale = 0.0f;      // largest projection scale the picture may be reused at
  int32_t x = 0, y = 0;       // rink position the picture was made for
  int32_t widthfactor = 0;    // 464 / picture width, 16.16
  int32_t lastuse = 0;        // stamp of the last hit or allocation
  int32_t key = -1;           // what the picture shows; -1 free
  uint8_t* picture = nullptr;  // 8-bit shape, RS_PICTURE bytes
};

// Allocates the block, points every slot at its picture (8-bit type, empty)
// and frees every key. 1 when ready (also when it already was), 0 when the
// block could not be had.
int32_t RSInit();
void RSFree();
// Every key freed: the palette or the models changed.
void RSInvalidate();
// 1 between RSInit and RSFree.
int32_t RSReady();
// The slot record, none for a slot outside 0..11 or before RSInit.
const RSSlot* RSGetSlot(int32_t slot);

// A slot whose picture may stand in for the model shown by key at rink
// position (x, y) seen at projection scale `scale`, or -1. Among slots of
// the key within RS_REACH on both axes and allowed at that scale, the first
// is taken and replaced by any later one no farther on both axes. A hit
// counts as a use.
int32_t RSLookup(int32_t key, int32_t x, int32_t y, float scale);
// The least recently used slot (the first of equals), now holding key and
// position and counted as used; -1 before RSInit.
int32_t RSAlloc(int32_t key, int32_t x, int32_t y);

// Prepares the slot's picture for the model whose n projected screen
// points (x, y pairs) are given, and makes it the drawing target: the
// picture covers the points' box (reduced to fit RS_PIXELS pixels), the
// points and the projection move into it, anchor (a screen point) becomes
// its hot spot. depth is the model's view depth. The points are rewritten
// in picture coordinates. 1 when the caller should now draw the model and
// call RSEndRender; 0 when no picture can be made (bad slot, no points, a
// point or the depth not finite, depth not positive): nothing has changed
// and the caller draws the model itself.
int32_t RSBeginRender(int32_t slot, const float* anchor, float depth, int32_t n, float* points);
// Puts back the projection and the window RSBeginRender replaced; nothing
// when no rendering is open.
void RSEndRender();
// Draws the slot's picture centred on the screen point at the size for a
// model at depth. 0 when nothing was drawn (the picture would be scaled
// above RS_DRAWLIMIT, or the slot holds nothing): the caller draws the
// model itself.
int32_t RSDraw(int32_t slot, const int32_t* position, float depth);

// Back to the state before any match (frees the block when held).
void RSResetState();
