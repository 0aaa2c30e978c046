// Hardware primitive lists and the batcher.
//
// An instance made with the hardware option gets one HWPrimList: its faces
// as indexed primitives over an array of HWVertex records, one vertex for
// every distinct (point, material, texture-coordinate keys). Vertex p below
// the point count is point p's own vertex; the clones after it are extra
// vertices of points used with a second material or coordinate pair, in
// ascending point order, so that the projection step can copy each point's
// screen position into its clones in one pass.
//
// Each frame the projection (hwclip.h) writes positions and outcodes; the
// batcher groups consecutive faces with equal batch keys (vertex count,
// texture level, cull mode) into one list call of the back end, through the
// clippers unless the clip flag is cleared. Cull mode and texture level go
// to the back end only when they change.
//
// The list is an in-memory record in one "PRIMLIST" block of the memory
// manager: header, face records, clone-count map, index list, outcode
// bytes and (32-byte aligned) vertices. The build tables grow with the
// object; the batch is flushed before it would overflow.
//
// Main thread only; the batch state is global and lives across instances.
#pragma once

#include <cstdint>

#include "graphics/backend.h"
#include "graphics/object.h"

// One face of a list. The first four bytes are the face's batch key.
struct HWFace {
  uint8_t vertexcount = 0;   // 2, 3 or 4 (others are kept but never drawn)
  uint8_t texturelevel = 0;  // 0 untextured, n the n-th page of the bound chain
  uint8_t cullmode = 0;      // 0 two-sided, 1 reversed winding, 2 otherwise
  uint8_t zero = 0;
  uint32_t one = 1;
  int32_t* indices = nullptr;  // the face's first index in the list's index array
  OriFace* face = nullptr;     // the face in the object file
};

struct HWPrimList {
  int32_t facecount = 0;
  int32_t built = 0;
  HWFace* faces = nullptr;
  HWVertex* vertices = nullptr;  // points' own vertices, then the clones
  HWVertex* clones = nullptr;    // vertices + pointcount
  uint8_t* outcodes = nullptr;   // one per vertex
  uint8_t* cloneoutcodes = nullptr;
  int32_t vertexcount = 0;       // points plus clones
  int32_t pointcount = 0;
  int32_t* indices = nullptr;
  int32_t* clonecounts = nullptr;  // per point: how many clones follow for it
};

// The batch key of a face: its first four bytes as one word.
uint32_t hwfacekey(const HWFace& face);

// Builds the instance's list in a "PRIMLIST" block made with the given
// allocation flags (null when the block cannot be had). Placeholder colours
// come from the engine generator until colours or textures are set.
HWPrimList* buildhwprimlist(OriInstance* instance, uint32_t flags);
void freehwprimlist(HWPrimList* list);

// Texture binding of a material: every face of it gets the shape's page
// level plus 1 and its vertices the shape's texture coordinates (explicit
// coordinates, else the shape's four corners); colour 0xFFFFFFFF, second
// colour 0.
void hwsetmaterialtexture(OriInstance* instance, int32_t material, const uint8_t* shape);
// The colour word of every vertex of every face of the material.
void hwsetmaterialcolour(OriInstance* instance, int32_t material, uint32_t colour);
// For faces of the material with explicit coordinates: the vertex whose
// coordinate index matches gets u, v through the material's shape.
void hwsetfaceuv(OriInstance* instance, int32_t material, int32_t coordinate, float u, float v);

// Draws faces first .. first + count - 1 of the instance's list.
void hwdrawprims(OriInstance* instance, int32_t first, int32_t count);
// The batcher: begun at a face of the instance's list, faces added, flushed.
void hwbeginbatch(OriInstance* instance, int32_t face);
void hwaddprim(OriInstance* instance, int32_t face);
void hwflushbatch();

// Cull mode in bits 16-23, texture level in bits 8-15, for drawing outside
// a list.
void hwsetprimstate(uint32_t key);
void hwsetcullmode(int32_t mode);
// 0 unbinds; n binds level n of the current page chain. Only changes are sent.
void hwsettexturelevel(int32_t level);
// Forgets the level sent last, so that the next hwsettexturelevel binds
// again (for layers that bind textures of their own in between).
void hwforgettexturelevel();
// Depth bias = value x 1.5625e-05, added to every projected depth.
void hwsetzbias(float value);
float hwzbias();
bool hwzbiasset();

// The clip flag (set by default): batches go through the clippers. Player
// models that lie wholly on the screen clear it around their drawing.
void hwsetclipflag(int32_t on);
// While set, batches keep the cull mode that was sent last.
void hwsetculloverride(int32_t on);

// Fills the hardware entries of a table of object hooks (list build and
// release, material patches, projection, drawing); the object module's
// default table is made with it.
void hwfillprimhooks(OriPrimHooks& hooks);
// Empties the batch, forgets the last-sent states, clears the bias and the
// override and sets the clip flag.
void resethwprims();
