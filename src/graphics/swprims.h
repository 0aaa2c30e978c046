// Software primitive lists and the per-face path.
//
// buildprimlist walks an object's faces once, when an instance is made, and
// writes per face a primitive record: the handler chosen by draw type
// (bits 24-31 of the face flags), by two-sided (0x100) / reversed (0x200) /
// normal and, for textured types, by span mode (bits 3-6: 2, 1, other 0),
// with the face's point indices, its pixel value or its texture shape and
// 16.16 texture coordinates. Drawing a face is then one indirect call that
// applies the near-plane test (when the instance's option bit 0x0002 was
// set), the back-face test and calls the flat or the texture filler.
//
// The list is one "PRIMLIST" block: a table of one record address per face
// (file order), then the records. Its records hold point indices into the
// instance's arrays, not addresses. An object whose list would pass
// PRIMLIST_BYTES gets no list (null): it is drawn face by face by drawface.
//
// drawface is the path of instances without a list: it decides by the face
// flags at every draw, follows material draw callbacks and chains of faces
// (flag 0x800) and uses the four FaceHandlers rows for textured faces.
//
// Main thread only: the instance being drawn, the near-plane flag and the
// mirrored flag are global.
#pragma once

#include <cstdint>

#include "graphics/object.h"

inline constexpr int32_t PRIMLIST_BYTES = 60000;

struct SwPrim;
using SwPrimHandler = void (*)(SwPrim* prim);

// One face's record. Textured draw types (5, 9, 12, 16) carry SwPrimTex.
struct SwPrim {
  SwPrimHandler handler = nullptr;
  OriFace* face = nullptr;
  int32_t drawtype = 0;
  int32_t count = 0;         // vertices drawn: 2, 3 or 4
  int32_t vertices[4] = {};  // point indices into the instance's arrays
  uint32_t pixel = 0;
};
struct SwPrimTex : SwPrim {
  uint8_t* shape = nullptr;
  int32_t uvs[8] = {};  // u, v per vertex, 16.16
};

struct SwPrimList {
  int32_t facecount = 0;
  SwPrim** records = nullptr;  // one per face of the object
};

// The handler a face of these flags gets (draws nothing for other types).
SwPrimHandler swprimhandler(uint32_t flags);
SwPrimList* buildprimlist(OriInstance* instance, uint32_t region);
void freeprimlist(void* list);
// The records of faces first .. first + count - 1 (faces the object does not
// have are left out), option bit 0x0002 handed on as the near-plane flag.
void drawswprims(OriInstance* instance, int32_t first, int32_t count);
// While set, both back-face tests are inverted (mirrored drawing).
void setswmirrored(int32_t mirrored);

// Patchers of a built list; an instance without one is left alone.
void swprimsethandler(OriInstance* instance, int32_t material, SwPrimHandler handler);
// The pixel value of the material's records of draw types 1, 3 and 10.
void swprimsetcolour(OriInstance* instance, int32_t material, uint32_t pixel);
// Types 5 and 9 take the shape; 12 and 16 too, with whole-shape
// coordinates unless the face has explicit ones (0x1000).
void swprimsetmaterialshape(OriInstance* instance, int32_t material, uint8_t* shape);
// A face of draw type 12 or 16: the shape and its whole-shape coordinates.
void swprimsetfaceshape(OriInstance* instance, int32_t face, uint8_t* shape);
// In each face of the material with flag 0x1000 that lists the point (its
// first occurrence i): pair i = round(u x 65536), round(v x 65536).
void swprimsetuv(OriInstance* instance, int32_t material, int32_t point, float u, float v);
// Whole-shape texture coordinates of a quad (the fourth vertex's v is
// (height - 1) x 65536); with no shape only the first pair is set.
void wholeshapeuvs(const uint8_t* shape, int32_t* uvs);

// ---- the per-face path ----------------------------------------------------------

void drawfacesetup(OriInstance* instance);
// Draws the face and its chain; the last handler's result (0 when nothing
// was drawn or a callback stopped the chain).
int32_t drawface(int32_t face);
// The arrays the per-face calls below read (pointcount points).
void setclipobject(const float* viewpoints, const int32_t* screenpoints, const int32_t* uvtable, int32_t pointcount);
// 1 when some listed vertex has view z not greater than the near distance.
int32_t anybehindnear(int32_t n, const int32_t* vertices);
// (y2 - y1)(x0 - x1) - (x2 - x1)(y0 - y1) of the first three listed screen points.
int64_t facearea(const int32_t* vertices);
int32_t drawpolyclipped(uint32_t pixel, int32_t n, const int32_t* vertices);
int32_t drawpolynearclipped(uint32_t pixel, int32_t n, const int32_t* vertices);
int32_t drawpolyclippedshade(int32_t n, const int32_t* vertices);
int32_t drawpolyclippedgen(int32_t n, const int32_t* vertices);

// Fills the software entries of the instance services.
void swfillprimhooks(OriPrimHooks& hooks);
// Clears the global drawing state (tests).
void resetswprims();
