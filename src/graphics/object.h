// 3-D object files (".ori") and their instances.
//
// An object file is one block read whole and fixed up in place: the header
// (OriHeader) addresses tables of points, faces, materials, morphs, parts,
// named points and values, bone and texture bindings and smoothing pairs by
// byte offsets from the file's start, and those offsets stay offsets after
// loading (the accessors below add the block's address). The fix-up turns the
// integer points into floats; the faces' two list fields stay entry numbers
// of the index table, resolved by orifacevertices / orifaceuvs, because the
// check at load has proved every entry they reach.
//
// The file is outside input: oricheck refuses any count, offset or index
// that would lead a reader outside the file or outside the table it names,
// and oriload returns null for such a file. Everything that reads a loaded
// object afterwards may rely on what oricheck proved.
//
// An instance ("ORI_INST") is one use of a loaded object: its own position
// and matrix, the point arrays the transform and projection stages write,
// its face list and its per-material state, and as chosen at creation the
// software and hardware primitive lists (built through oriprimhooks, which
// the primitive-list modules fill).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "object files are read in place as little-endian");

#pragma pack(push, 1)
struct OriHeader {
  char kind;                // 'F' marks an object whose instances carry option bit 0x0800
  uint8_t unused1[11];
  uint32_t texturename;     // offset of the texture shape-file name (zero-terminated)
  int32_t instances;        // counted by instance creation and release
  int32_t totalpoints;      // base points plus morph delta vectors
  int32_t basepoints;       // points an instance transforms and projects
  uint32_t points;          // 12 bytes each: int32 x, y, z in the file, floats once loaded
  uint32_t unused32;
  uint32_t uvs;             // texture coordinates, 8 bytes each: int32 u, v
  int32_t facecount;
  uint32_t faces;           // OriFace records
  int32_t materialcount;
  uint32_t materials;       // OriFileMaterial records
  int32_t morphcount;
  uint32_t morphs;          // OriMorph records
  int32_t partcount;
  uint32_t parts;           // OriPart records
  int32_t namedpointcount;
  uint32_t namedpoints;     // OriNamed records holding a point index
  int32_t namedvaluecount;
  uint32_t namedvalues;     // OriNamed records holding a value
  int32_t bindingcount;
  uint32_t bindings;        // bone bindings, 28 bytes each
  uint32_t unused96;
  uint32_t texbindings;     // OriTexBinding records
  uint32_t indextable;      // int32 entries addressed by entry number
  uint8_t smoothcounts[4];  // smoothing pairs of levels 0..3
  uint32_t smoothpairs;     // 8 bytes each
  uint8_t unused116[8];
  uint32_t cleared124;      // set to 0 on load
};

struct OriFace {
  uint32_t flags;
  int32_t vertexlist;  // entry number in the index table
  int32_t uvlist;      // entry number in the index table
};

struct OriFileMaterial {
  char name[8];
  char tag[4];         // texture tag; empty: the name's first four characters
  uint32_t texture;    // bits 0-9 first binding, 10-19 binding count, 20 textured, 21 bound face by face
  uint32_t colour;     // default colour 0xAARRGGBB
  uint32_t unused20;
};

struct OriTexBinding {
  int32_t face;
  char tag[4];
};

struct OriMorph {
  char name[8];
  int32_t count;
  int32_t list;        // entry number of the point indices
  int32_t firstdelta;  // point index of the first delta vector
};

struct OriPart {
  char name[8];
  int32_t first;
  int32_t count;
  uint32_t flags;      // bit 2: first..first+count-1 is a face range
};

struct OriNamed {
  char name[8];
  int32_t value;
};

// A bone binding: the points that follow one bone of a skeleton. Point and
// pivot offsets are byte offsets into point arrays (12 bytes a point).
struct OriBoneBinding {
  char bone[8];
  int32_t plain;       // bound points moved without smoothing
  int32_t smooth;      // bound points moved with smoothing (and converted at binding)
  int32_t firstpoint;  // byte offset of the first bound point in the object's point arrays
  int32_t pivot;       // set at binding: byte offset of the bone's pivot in the skeleton's points
  int32_t matrix;      // set at binding: byte offset of the bone's matrix (bone index x 36)
};

// A smoothing pair: two byte offsets into a point array.
struct OriSmoothPair {
  int32_t a;
  int32_t b;
};
#pragma pack(pop)

static_assert(sizeof(OriHeader) == 128);
static_assert(offsetof(OriHeader, texturename) == 12);
static_assert(offsetof(OriHeader, instances) == 16);
static_assert(offsetof(OriHeader, totalpoints) == 20);
static_assert(offsetof(OriHeader, basepoints) == 24);
static_assert(offsetof(OriHeader, points) == 28);
static_assert(offsetof(OriHeader, uvs) == 36);
static_assert(offsetof(OriHeader, facecount) == 40);
static_assert(offsetof(OriHeader, materialcount) == 48);
static_assert(offsetof(OriHeader, morphcount) == 56);
static_assert(offsetof(OriHeader, partcount) == 64);
static_assert(offsetof(OriHeader, namedpointcount) == 72);
static_assert(offsetof(OriHeader, namedvaluecount) == 80);
static_assert(offsetof(OriHeader, bindingcount) == 88);
static_assert(offsetof(OriHeader, texbindings) == 100);
static_assert(offsetof(OriHeader, indextable) == 104);
static_assert(offsetof(OriHeader, smoothcounts) == 108);
static_assert(offsetof(OriHeader, smoothpairs) == 112);
static_assert(offsetof(OriHeader, cleared124) == 124);
static_assert(sizeof(OriFace) == 12);
static_assert(sizeof(OriFileMaterial) == 24);
static_assert(offsetof(OriFileMaterial, texture) == 12);
static_assert(offsetof(OriFileMaterial, colour) == 16);
static_assert(sizeof(OriTexBinding) == 8);
static_assert(sizeof(OriMorph) == 20);
static_assert(sizeof(OriPart) == 20);
static_assert(sizeof(OriNamed) == 12);
static_assert(sizeof(OriBoneBinding) == 28);
static_assert(offsetof(OriBoneBinding, plain) == 8);
static_assert(offsetof(OriBoneBinding, firstpoint) == 16);
static_assert(offsetof(OriBoneBinding, pivot) == 20);
static_assert(offsetof(OriBoneBinding, matrix) == 24);
static_assert(sizeof(OriSmoothPair) == 8);

inline constexpr int32_t ORI_BINDING_SIZE = 28;
inline constexpr int32_t ORI_SMOOTH_SIZE = 8;

// Face flags.
inline constexpr uint32_t FACE_VERTEXMASK = 0x7;
inline constexpr uint32_t FACE_TEXTURED = 0x80;
inline constexpr uint32_t FACE_TWOSIDED = 0x100;
inline constexpr uint32_t FACE_REVERSED = 0x200;
inline constexpr uint32_t FACE_CHAINED = 0x400;
inline constexpr uint32_t FACE_HASNEXT = 0x800;
inline constexpr uint32_t FACE_EXPLICITUV = 0x1000;
inline int32_t facevertexcount(uint32_t flags) { return static_cast<int32_t>(flags & FACE_VERTEXMASK); }
inline int32_t facematerial(uint32_t flags) { return static_cast<int32_t>((flags >> 16) & 0xFF); }
inline int32_t facedrawtype(uint32_t flags) { return static_cast<int32_t>(flags >> 24); }
// Whether a face reads a texture-coordinate list: textured triangles, and
// faces with explicit coordinates.
bool facehasuvs(uint32_t flags);

// Material texture word.
inline constexpr uint32_t MAT_TEXTURED = 1u << 20;
inline constexpr uint32_t MAT_BINDINGS = 1u << 21;
inline int32_t materialfirstbinding(uint32_t word) { return static_cast<int32_t>(word & 0x3FF); }
inline int32_t materialbindingcount(uint32_t word) { return static_cast<int32_t>((word >> 10) & 0x3FF); }

inline constexpr uint32_t PART_RANGE = 0x4;

// ---- loading ---------------------------------------------------------------

// Directory prefix of object files (at most 40 characters; a longer one is
// refused and the prefix stays as it was). Empty until set.
void orisetdir(const char* directory);
// Checks an object image as stored (before the fix-up); empty when good,
// else the reason. oriload refuses what this refuses.
const char* oricheck(const uint8_t* image, int32_t size);
// Loads the directory prefix + name + ".ori", the name's extension (a '.' in
// the file's own name, never in a directory) replaced, through loadfilepack0
// into a block of the region, checks and fixes it up. A block that was
// fixed up already (a cached object handed back by the memory manager) is
// recognised by a mark the fix-up leaves in the header and never converted
// twice. Null when the file is missing,
// cannot be had or is refused; nothing is reported.
OriHeader* oriload(const char* name, uint32_t region);
// Fixes up a checked image in place: offset 124 and the instance count
// cleared, the points turned into floats. Only for images oricheck accepted.
void orifixup(OriHeader* object);
// The object's texture shape file, loaded with loadshapefile; null when the
// object names none or it cannot be had.
uint8_t* oriloadtextures(const OriHeader* object, uint32_t region);
// Frees the object's block; null is accepted. No instance may be left.
void oripurge(OriHeader* object);
// Forgets the directory prefix and puts the primitive-list stand-ins back.
void resetobjects();

// ---- reading a loaded object ------------------------------------------------

float* origetpoint(OriHeader* object, int32_t i);
OriFace* origetface(OriHeader* object, int32_t i);
const OriFileMaterial* origetmaterial(const OriHeader* object, int32_t i);
const OriMorph* origetmorph(const OriHeader* object, int32_t i);
const OriPart* origetpart(const OriHeader* object, int32_t i);
const OriTexBinding* origettexbinding(const OriHeader* object, int32_t i);
OriBoneBinding* origetbinding(OriHeader* object, int32_t i);
// Smoothing pair i, counted over all levels (level 0's pairs first).
const OriSmoothPair* origetsmoothpair(const OriHeader* object, int32_t i);
// The face's point indices (vertex count of them, then the successor's face
// index when it has one) and its texture-coordinate indices.
const int32_t* orifacevertices(const OriHeader* object, const OriFace* face);
const int32_t* orifaceuvs(const OriHeader* object, const OriFace* face);
// Texture coordinate i (u, v).
const int32_t* origetuv(const OriHeader* object, int32_t i);
// The texture shape-file name, or "" when there is none.
const char* oritexturename(const OriHeader* object);

// ---- instances ---------------------------------------------------------------

struct OriInstance;
// Draw callback of a material: called by the software face path with the
// instance and the face; 0 stops the face's chain.
using OriDrawCallback = int32_t (*)(OriInstance* instance, OriFace* face);

struct OriMaterial {
  uint32_t colour = 0;      // 0xAARRGGBB
  uint32_t pixel = 0;       // pixel value at the current display depth
  uint8_t* shape = nullptr; // texture shape, or none
  OriDrawCallback callback = nullptr;
};

// Creation options.
inline constexpr uint32_t ORI_OWNWORLD = 0x0001;
inline constexpr uint32_t ORI_OWNSECOND = 0x0002;
inline constexpr uint32_t ORI_FIXEDSCREEN = 0x0004;
inline constexpr uint32_t ORI_SOFTLIST = 0x0008;
inline constexpr uint32_t ORI_RECORD10 = 0x0010;
inline constexpr uint32_t ORI_RECORD20 = 0x0020;
inline constexpr uint32_t ORI_HARDLIST = 0x0040;
inline constexpr uint32_t ORI_OWNSOURCE = 0x0080;
inline constexpr uint32_t ORI_NOSCREEN = 0x0100;
inline constexpr uint32_t ORI_NOVIEWSCREEN = 0x0200;
inline constexpr uint32_t ORI_NOFACELIST = 0x0400;
inline constexpr uint32_t ORI_NOMATERIALS = 0x0800;
inline constexpr uint32_t ORI_NOVIEW = 0x1000;
inline constexpr uint32_t ORI_SEPARATESOURCE = 0x2000;

// Option-word bits.
inline constexpr uint32_t OPT_NEARTEST = 0x0002;
inline constexpr uint32_t OPT_MATRIX = 0x0004;
inline constexpr uint32_t OPT_OWNSECOND = 0x0008;
inline constexpr uint32_t OPT_OWNWORLD = 0x0010;
inline constexpr uint32_t OPT_OWNSOURCE = 0x0020;
inline constexpr uint32_t OPT_FIXEDSCREEN = 0x0040;
inline constexpr uint32_t OPT_ALTHANDLERS = 0x0080;
inline constexpr uint32_t OPT_SOFTLIST = 0x0100;
inline constexpr uint32_t OPT_RECORD10 = 0x0200;
inline constexpr uint32_t OPT_RECORD20 = 0x0400;
inline constexpr uint32_t OPT_KINDF = 0x0800;
inline constexpr uint32_t OPT_HARDLIST = 0x2000;

struct OriInstance {
  OriHeader* object = nullptr;
  int32_t pointcount = 0;        // the object's base point count
  float* viewpoints = nullptr;   // camera space, 3 floats per point
  float* sourcepoints = nullptr; // object space
  int32_t facelistlength = 0;
  int32_t materialcount = 0;
  int32_t depth = 0;             // camera-space depth of the origin, rounded
  uint32_t options = 0;          // option word
  OriMaterial* materials = nullptr;
  float position[3] = {};
  float matrix[9] = {};
  float combined[9] = {};
  float* worldpoints = nullptr;
  float* secondpoints = nullptr;
  int32_t* screenpoints = nullptr;      // x, y per point
  int32_t* fixedscreenpoints = nullptr; // 16.16 x, y per point
  int32_t* facelist = nullptr;          // null with ORI_NOFACELIST
  void* softlist = nullptr;
  OriMaterial* materialsend = nullptr;
  void* hardlist = nullptr;
  float* separatesource = nullptr;      // the "3dpoints" block, owned by the instance
};

// The primitive-list services an instance uses. The hardware entries are
// the hardware list module's (hwprims.h); the software entries are
// stand-ins that build no list, patch nothing and draw nothing until the
// software list module fills them.
struct OriPrimHooks {
  void* (*buildprimlist)(OriInstance* instance);
  void (*freeprimlist)(void* list);
  void* (*buildhwlist)(OriInstance* instance);
  void (*freehwlist)(void* list);
  // The material's colour and pixel value, or its shape, changed.
  void (*patchsoftmaterial)(OriInstance* instance, int32_t material);
  void (*patchhwmaterial)(OriInstance* instance, int32_t material);
  // A face-by-face texture binding of the software list.
  void (*setsoftfacetexture)(OriInstance* instance, int32_t face, uint8_t* shape);
  // Texture coordinates of one point in every face of a material.
  void (*setsoftfaceuv)(OriInstance* instance, int32_t material, int32_t point, float u, float v);
  void (*sethwfaceuv)(OriInstance* instance, int32_t material, int32_t point, float u, float v);
  // Projects the view points of an instance with a hardware list.
  void (*projecthw)(OriInstance* instance);
  // Drawing through the hardware list: a run of faces through the batcher,
  // and the batcher itself (begun at a face with the near-plane flag, faces
  // added, flushed).
  void (*hwdrawprims)(OriInstance* instance, int32_t first, int32_t count);
  void (*hwbeginbatch)(OriInstance* instance, int32_t face, int32_t nearflag);
  void (*hwaddprim)(OriInstance* instance, int32_t face);
  void (*hwflushbatch)();
  // Drawing through the software list: the primitive records of faces
  // first .. first + count - 1, option bit 0x0002 handed to the handlers as
  // the near-plane flag; and the mirrored flag that inverts the back-face
  // tests.
  void (*drawswprims)(OriInstance* instance, int32_t first, int32_t count);
  void (*setswmirrored)(int32_t mirrored);
  // The per-face path: makes the instance current, then draws one face (and
  // its chain).
  void (*drawfacesetup)(OriInstance* instance);
  int32_t (*drawface)(int32_t face);
};
extern OriPrimHooks oriprimhooks;
// Puts the stand-ins back.
void resetoriprimhooks();

// Bytes of the "ORI_INST" block orinewinstance makes for these options.
int32_t oriinstancesize(const OriHeader* object, uint32_t options);
OriInstance* orinewinstance(OriHeader* object, uint32_t region, uint32_t options);
void orifreeinstance(OriInstance* instance);
void orisetinstancematrix(OriInstance* instance, const float* matrix);
void orisetinstancepos(OriInstance* instance, const float* position);
void oricopypoints(OriInstance* instance);
void oriscalepoints(OriInstance* instance, float factor);
// A part's faces, or every face not chained from another when part is out of
// range. Listed indices that name no face are left out of the list.
void orisetfacelist(OriInstance* instance, int32_t part);

// ---- materials ------------------------------------------------------------------

int32_t orisetdefaultmaterialtextures(OriInstance* instance, uint8_t* shapefile);
void oriresetmaterialcolours(OriInstance* instance);
void orisetmaterialcolour(OriInstance* instance, int32_t material, uint32_t colour);
uint32_t orirgbtopixel(uint32_t colour);
void orisetmaterialindex(OriInstance* instance, int32_t material, int32_t index);
void orisetmaterialshape(OriInstance* instance, int32_t material, uint8_t* shape);
void orisetmaterialcallback(OriInstance* instance, int32_t material, OriDrawCallback callback);
void orisetfaceuv(OriInstance* instance, int32_t material, int32_t point, float u, float v);

// ---- look-ups (8 characters, case-insensitive; -1 when missing) ---------------

int32_t orifindmaterial(const OriHeader* object, const char* name);
int32_t orilocatematerial(const OriInstance* instance, const char* name);
int32_t orifindpart(const OriHeader* object, const char* name);
int32_t orilocatepart(const OriInstance* instance, const char* name);
int32_t orifindnamedpoint(const OriHeader* object, const char* name);
int32_t orilocatenamedpoint(const OriInstance* instance, const char* name);
int32_t orifindnamedvalue(const OriInstance* instance, const char* name);
int32_t orilocatemorph(const OriInstance* instance, const char* name);
// The part's count and index list (null for a range part); 0 and nothing
// written for a part that does not exist.
int32_t origetpartpoints(const OriHeader* object, int32_t part, int32_t* count, const int32_t** list);
int32_t origetpartpointsinst(const OriInstance* instance, int32_t part, int32_t* count, const int32_t** list);
int32_t origetpartrange(const OriHeader* object, int32_t part, int32_t* count, int32_t* first);

// ---- morphs -------------------------------------------------------------------

void oriaddmorph(OriInstance* instance, int32_t morph, float weight);
void orisetmorph(OriInstance* instance, int32_t morph, float weight);
