// Player faces: the face mesh and one instance per scene model, the
// pictures they show, blinking, the morph targets of a draw, and the fit of
// a face picture's attachments to the face mesh.
#include "arena/faces.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "arena/pmodel.h"
#include "arena/pmpages.h"
#include "arena/sceneparts.h"
#include "cmn/archive.h"
#include "cmn/memory.h"
#include "cmn/random.h"
#include "cmn/timer.h"
#include "cmn/wholefile.h"
#include "graphics/backend.h"
#include "graphics/palette.h"
#include "graphics/object.h"
#include "graphics/palmanager.h"
#include "graphics/shapes.h"
#include "graphics/skeleton.h"
#include "graphics/view.h"
#include "match/calltrace.h"
#include "shell/resfile.h"

int32_t FACEBlinkStep(PlayerModel* model, int32_t now) {
  if (model == nullptr || model->eyesclosed) return 0;
  const int32_t late = now - model->nextblink;
  if (late < 0) return 0;
  const int32_t wait = static_cast<int32_t>(random32() % 400u);
  const int32_t bit = static_cast<int32_t>(random32() & 1u);
  model->nextblink = now + FACE_BLINKTICKS + wait + bit;
  return late < FACE_BLINKTICKS ? 1 : 0;
}

int32_t FACEPlanMorphs(PlayerModel* model, int32_t blinking, int32_t* morphs) {
  if (model == nullptr || (!model->facedirty && !blinking)) return -1;
  int32_t n = 0;
  switch (model->expression) {
    case 1: morphs[n++] = FACE_MORPH_EXPRESSION1; break;
    case 2: morphs[n++] = FACE_MORPH_EXPRESSION2; break;
    case 3: morphs[n++] = FACE_MORPH_EXPRESSION3; break;
    default: break;
  }
  if (model->eyesclosed || blinking) morphs[n++] = FACE_MORPH_EYESCLOSED;
  if (model->facedetail) morphs[n++] = FACE_MORPH_DETAIL;
  model->facedirty = blinking ? 1 : 0;
  return n;
}

int32_t FACEAttachmentsFit(int32_t meshpoints, int32_t meshfaces, int32_t pairs, int32_t facesets,
                           int32_t subshapes) {
  if (meshpoints <= 0 || meshfaces <= 0) return 0;
  return pairs >= meshpoints && facesets >= meshfaces && subshapes >= FACE_SUBSHAPES ? 1 : 0;
}

// ---- loading, pictures and drawing ------------------------------------------------

namespace {

struct FaceModel {
  OriInstance* instance = nullptr;
  MemBlock* bank = nullptr;        // the picture file, own block
  uint8_t* shape = nullptr;        // its "face" shape
  std::vector<uint8_t> shown;      // the picture in the display's palette
  float subshapes[FACE_SUBSHAPES * 8] = {};
  int32_t number = -1;             // the number asked for, -1 none
  int32_t picture = -1;            // the number shown, -1 none
  uint32_t stamp = 0;              // names the loaded picture for the back end's page
  const uint8_t* paged = nullptr;  // the page picture bound to the instance, and its stamp
  uint32_t pagedstamp = 0;
};
uint32_t facestamps = 0;

struct FaceState {
  OriHeader* mesh = nullptr;
  Skeleton* skeleton = nullptr;
  int32_t material = -1;           // the mesh's "face" material
  uint8_t palette[768] = {};       // the face palette ("facepal")
  FaceModel models[kPlayerModels];
  int32_t loads = 0;
};
FaceState faces;

FaceModel* faceof(const PlayerModel* model) {
  const int32_t n = PMModelIndex(model);
  return n >= 0 && n < kPlayerModels ? &faces.models[n] : nullptr;
}

void freepicture(FaceModel& f) {
  if (f.bank != nullptr) freeblock(f.bank->data);
  f.bank = nullptr;
  f.shape = nullptr;
  f.shown.clear();
  f.picture = -1;
}

// A picture attachment of the given type with count entries of per values,
// its floats wholly inside the file's block; null otherwise.
const float* attachment(const MemBlock* bank, const uint8_t* shape, uint8_t type, int32_t count, int32_t per) {
  const uint8_t* a = findattachment(shape, type);
  if (a == nullptr) return nullptr;
  const uint8_t* end = bank->data + bank->reqsize;
  if (a < bank->data || end - a < SHAPE_HEADER) return nullptr;
  const int32_t have = a[4] | a[5] << 8, width = a[6] | a[7] << 8;
  if (have < count || width != per) return nullptr;
  if ((end - a - SHAPE_HEADER) / 4 < static_cast<int64_t>(have) * per) return nullptr;
  if ((reinterpret_cast<uintptr_t>(a) & 3u) != 0) return nullptr;  // floats are read in place
  return reinterpret_cast<const float*>(a + SHAPE_HEADER);
}

// The entry count of a found attachment (0 when missing or cut short).
int32_t entries(const MemBlock* bank, const uint8_t* shape, uint8_t type, int32_t per) {
  const uint8_t* a = findattachment(shape, type);
  if (a == nullptr || a < bank->data || bank->data + bank->reqsize - a < SHAPE_HEADER) return 0;
  const int32_t have = a[4] | a[5] << 8;
  return attachment(bank, shape, type, have, per) != nullptr ? have : 0;
}

// Reads picture n from the faces archive: the file, its "face" shape (an
// unpacked 8-bit picture inside the block) and "!PAL", and attachments that
// fit the mesh. Null when any of it is missing or does not fit.
MemBlock* readpicture(int32_t n) {
  if (n < 0 || n > 99999) return nullptr;
  char name[24];
  std::snprintf(name, sizeof name, "fac%05d.fsh", static_cast<int>(n));
  MemBlock* bank = loadfilepackblock0(name, MEM_VMM);
  if (bank == nullptr) return nullptr;
  ++faces.loads;
  uint8_t* shape = shapefilevalid(bank->data, bank->reqsize) != 0 ? findshape(bank->data, "face") : nullptr;
  const uint8_t* pal = shape != nullptr ? findshape(bank->data, "!PAL") : nullptr;
  bool ok = shape != nullptr && pal != nullptr && shapetype(shape) == SHAPE_8 && shapewidth(shape) > 0 &&
            shapeheight(shape) > 0 &&
            static_cast<int64_t>(shaperowbytes(shape)) * shapeheight(shape) <=
                bank->reqsize - (shape - bank->data) - SHAPE_HEADER;
  if (ok) {
    const OriHeader* mesh = faces.mesh;
    ok = FACEAttachmentsFit(mesh->basepoints, mesh->facecount, entries(bank, shape, FACE_ATTACH_OUTLINE, 2),
                            entries(bank, shape, FACE_ATTACH_FACES, 8),
                            entries(bank, shape, FACE_ATTACH_SUBSHAPES, 8)) != 0;
  }
  if (!ok) {
    freeblock(bank->data);
    return nullptr;
  }
  return bank;
}

// The picture's "!PAL" colours (8-bit or 6-bit triples) as 768 bytes.
void picturepalette(uint8_t* bank, uint8_t* out) {
  std::memset(out, 0, 768);
  const uint8_t* pal = findshape(bank, "!PAL");
  if (pal == nullptr) return;
  const uint8_t type = shapetype(pal);
  if (type != CLUT_RGB8 && type != CLUT_RGB6) return;
  const int32_t count = std::min(shapewidth(pal), 256);
  const MemBlock* node = findblockanywhere(pal);
  const uint8_t* end = node != nullptr ? static_cast<const uint8_t*>(blockaddress(node)) + blocknodesize(node) : pal;
  if (count <= 0 || end - pal < SHAPE_HEADER + 3 * count) return;
  for (int32_t i = 0; i < 3 * count; ++i) {
    const uint8_t v = pal[SHAPE_HEADER + i];
    out[i] = type == CLUT_RGB6 ? static_cast<uint8_t>(v << 2 | v >> 4) : v;
  }
}

// An unpacked 8-bit picture's pixels, indices of the given colours (768
// bytes), to the display palette's nearest entries.
void remaptodisplay(uint8_t* shape, const uint8_t* palette) {
  uint8_t table[256];
  for (int32_t i = 0; i < 256; ++i) {
    const uint8_t* c = palette + 3 * i;
    table[i] = static_cast<uint8_t>(
        closestcolour(static_cast<uint32_t>(c[0]) << 16 | static_cast<uint32_t>(c[1]) << 8 | c[2]));
  }
  uint8_t* rows = shapepixels(shape);
  const int32_t step = shaperowbytes(shape), w = shapewidth(shape);
  for (int32_t y = 0; y < shapeheight(shape); ++y) remapbytes(rows + y * step, table, w);
}

// The picture copied without attachments and remapped to the display's
// palette, for the software path.
void makeshown(FaceModel& f) {
  const int32_t bytes = SHAPE_HEADER + shaperowbytes(f.shape) * shapeheight(f.shape);
  f.shown.assign(f.shape, f.shape + bytes);
  std::memset(f.shown.data() + 1, 0, 3);
  uint8_t palette[768];
  picturepalette(f.bank->data, palette);
  remaptodisplay(f.shown.data(), palette);
}

// Every mesh face's texture coordinates from the picture's attachment 2
// (checked to fit the mesh when the picture was read).
void applyfaceuvs(const FaceModel& f, OriInstance* inst) {
  const OriHeader* mesh = faces.mesh;
  const float* uvs = attachment(f.bank, f.shape, FACE_ATTACH_FACES, mesh->facecount, 8);
  if (uvs == nullptr) return;
  for (int32_t i = 0; i < mesh->facecount; ++i) {
    OriFace* face = origetface(const_cast<OriHeader*>(mesh), i);
    const int32_t* vertices = orifacevertices(mesh, face);
    const int32_t count = std::min(facevertexcount(face->flags), 4);
    for (int32_t k = 0; k < count; ++k)
      orisetfaceuv(inst, faces.material, vertices[k], uvs[8 * i + 2 * k], uvs[8 * i + 2 * k + 1]);
  }
}

}  // namespace

int32_t facesoff = 0;

int32_t FACELoad(Skeleton* skeleton) {
  FACEFree();
  char previous[256] = {};
  std::snprintf(previous, sizeof previous, "%s", getbigfilename());
  if (RFSetBigByNameChecked("FACES.VIV") != nullptr) {
    if (MemBlock* pal = loadfilepackblock0("facepal.fsh", MEM_VMM)) {
      if (shapefilevalid(pal->data, pal->reqsize) != 0) PAGetShapefilePal(pal->data, faces.palette);
      freeblock(pal->data);
    }
    faces.mesh = oriload("face2", MEM_VMM);
  }
  setbigfile(previous[0] != '\0' ? previous : nullptr);
  if (faces.mesh == nullptr) return 0;
  faces.skeleton = skeleton;
  faces.material = orifindmaterial(faces.mesh, "face");
  if (faces.material < 0 || faces.mesh->basepoints <= 0 || faces.mesh->facecount <= 0) {
    FACEFree();
    return 0;
  }
  // Own source and world points: a picture's outline replaces the
  // instance's points, never the shared mesh's.
  const uint32_t list = active3d != nullptr ? ORI_HARDLIST : ORI_SOFTLIST;
  for (FaceModel& f : faces.models) f.instance = orinewinstance(faces.mesh, MEM_VMM, ORI_OWNWORLD | ORI_OWNSOURCE | list);
  // Every model starts with the default face until its own is assigned.
  for (int32_t n = 0; n < kPlayerModels; ++n) PMSetFace(PMModel(n), FACE_DEFAULT);
  return 1;
}

void FACEFree() {
  PMFreeMasks();
  for (FaceModel& f : faces.models) {
    freepicture(f);
    if (f.instance != nullptr) orifreeinstance(f.instance);
    f = FaceModel{};
  }
  if (faces.mesh != nullptr) oripurge(faces.mesh);
  faces.mesh = nullptr;
  faces.skeleton = nullptr;
  faces.material = -1;
  faces.loads = 0;
}

OriInstance* FACESetFace(PlayerModel* model, int32_t n, uint8_t** shape) {
  if (shape != nullptr) *shape = nullptr;
  FaceModel* f = faceof(model);
  if (f == nullptr || f->instance == nullptr || faces.mesh == nullptr) return nullptr;
  freepicture(*f);
  char previous[256] = {};
  std::snprintf(previous, sizeof previous, "%s", getbigfilename());
  MemBlock* bank = nullptr;
  int32_t shown = n;
  if (RFSetBigByNameChecked("FACES.VIV") != nullptr) {
    bank = readpicture(n);
    if (bank == nullptr && n != FACE_DEFAULT) {
      bank = readpicture(FACE_DEFAULT);
      shown = FACE_DEFAULT;
    }
  }
  setbigfile(previous[0] != '\0' ? previous : nullptr);
  if (bank == nullptr) return nullptr;
  f->bank = bank;
  f->shape = findshape(bank->data, "face");
  f->picture = shown;
  const OriHeader* mesh = faces.mesh;
  OriInstance* inst = f->instance;
  if (active3d == nullptr) makeshown(*f);
  f->stamp = ++facestamps;
  f->paged = nullptr;
  // Every mesh face's texture coordinates, then the sub-shape sets.
  applyfaceuvs(*f, inst);
  FACESetSubShape(inst, faces.material, model);
  std::memcpy(f->subshapes, attachment(bank, f->shape, FACE_ATTACH_SUBSHAPES, FACE_SUBSHAPES, 8), sizeof f->subshapes);
  f->subshapes[1] = f->subshapes[3] = 0.0f;
  // The mesh's points, x and y from the picture's outline.
  oriscalepoints(inst, 1.0f);
  const float* outline = attachment(bank, f->shape, FACE_ATTACH_OUTLINE, mesh->basepoints, 2);
  for (int32_t i = 0; i < mesh->basepoints; ++i) {
    inst->sourcepoints[3 * i] = outline[2 * i];
    inst->sourcepoints[3 * i + 1] = outline[2 * i + 1];
  }
  oricopypoints(inst);
  if (shape != nullptr) *shape = f->shape;
  return inst;
}

void FACEBindPage(PlayerModel* model) {
  // The software path binds the picture to the material. With a 3-D back
  // end the picture goes to the model's place of the "FACE" page in its own
  // colours, which is bound; the instance takes the page's picture and its
  // texture coordinates again whenever the picture or the page changed.
  if (active3d == nullptr) return;
  FaceModel* f = faceof(model);
  if (f == nullptr || f->instance == nullptr || f->bank == nullptr || f->shape == nullptr || faces.mesh == nullptr ||
      PMBindPage(PMPG_FACES) == 0)
    return;
  uint8_t palette[768];
  picturepalette(f->bank->data, palette);
  uint8_t* picture = PMPagePicture(PMPG_FACES, PMModelIndex(model), f->shape, palette, 0, f->stamp);
  if (picture == nullptr || (picture == f->paged && f->pagedstamp == f->stamp)) return;
  orisetmaterialshape(f->instance, faces.material, picture);
  applyfaceuvs(*f, f->instance);
  f->paged = picture;
  f->pagedstamp = f->stamp;
}

void FACESetSubShape(OriInstance* instance, int32_t material, PlayerModel* model) {
  FaceModel* f = faceof(model);
  if (instance == nullptr || f == nullptr || material < 0 || material >= instance->materialcount) return;
  orisetmaterialshape(instance, material, f->shown.empty() ? nullptr : f->shown.data());
}

void FACEApplySubShape(OriInstance* instance, int32_t material, PlayerModel* model) {
  FaceModel* f = faceof(model);
  if (instance == nullptr || f == nullptr || f->picture < 0 || faces.mesh == nullptr) return;
  const int32_t first = std::min(FACE_SUBSHAPES, faces.mesh->facecount);
  for (int32_t i = 0; i < first; ++i) {
    OriFace* face = origetface(faces.mesh, i);
    const int32_t* vertices = orifacevertices(faces.mesh, face);
    const int32_t count = std::min(facevertexcount(face->flags), 4);
    for (int32_t k = 0; k < count; ++k)
      orisetfaceuv(instance, material, vertices[k], f->subshapes[8 * i + 2 * k], f->subshapes[8 * i + 2 * k + 1]);
  }
  FACESetSubShape(instance, material, model);
}

void PMSetFace(PlayerModel* model, int32_t face) {
  CallTrace("PMSetFace " + std::to_string(PMModelIndex(model)) + " " + std::to_string(face));
  FaceModel* f = faceof(model);
  if (f == nullptr || f->instance == nullptr) return;
  if (f->number == face && f->picture >= 0) return;  // the same picture: nothing to load
  f->number = face;
  OriInstance* inst = FACESetFace(model, face, nullptr);
  if (inst == nullptr) return;
  // The points follow the head bone from now on; the morphs start from them.
  if (faces.skeleton != nullptr) skelfrominstance(faces.mesh, faces.skeleton, inst->sourcepoints);
  oricopypoints(inst);
  model->facedirty = 1;
}

void PMDrawFace(PlayerModel* model) {
  FaceModel* f = faceof(model);
  if (facesoff || f == nullptr || f->instance == nullptr || f->picture < 0) return;
  OriInstance* inst = f->instance;
  const int32_t blinking = FACEBlinkStep(model, getticks());
  int32_t morphs[3];
  const int32_t n = FACEPlanMorphs(model, blinking, morphs);
  if (n >= 0) {
    oricopypoints(inst);
    for (int32_t i = 0; i < n; ++i) oriaddmorph(inst, morphs[i], 1.0f);
  }
  FACEBindPage(model);
  if (!PMPoseBound(model, inst)) return;
  // The display's palette settles after the models are built: the picture
  // is matched to the palette of the moment.
  if (active3d == nullptr) {
    makeshown(*f);
    FACESetSubShape(inst, faces.material, model);
  }
  drawinstance(inst);
}

int32_t FACEPictureNumber(const PlayerModel* model) {
  const FaceModel* f = faceof(model);
  return f != nullptr ? f->picture : -1;
}
int32_t FACEPictureLoads() { return faces.loads; }
OriInstance* FACEInstance(const PlayerModel* model) {
  const FaceModel* f = faceof(model);
  return f != nullptr ? f->instance : nullptr;
}
const float* FACESubShapes(const PlayerModel* model) {
  const FaceModel* f = faceof(model);
  return f != nullptr && f->picture >= 0 ? f->subshapes : nullptr;
}

// ---- goalie masks -------------------------------------------------------------------

namespace {

struct MaskSide {
  MemBlock* bank = nullptr;
  std::vector<uint8_t> shown;  // "MASK" in the display's palette
  int32_t number = -1;
  uint8_t palette[768] = {};   // the bank's colours
  uint32_t stamp = 0;          // names the picture for the back end's pages
};
MaskSide masks[2];
uint32_t maskstamps = 0;

void freemask(MaskSide& m) {
  if (m.bank != nullptr) freeblock(m.bank->data);
  m = MaskSide{};
}

}  // namespace

void PMLoadMask(int32_t side, int32_t mask) {
  CallTrace("PMLoadMask " + std::to_string(side) + " " + std::to_string(mask));
  if (side < 0 || side > 1) return;
  MaskSide& m = masks[side];
  freemask(m);
  if (mask < 0 || mask > 99) return;
  char previous[256] = {};
  std::snprintf(previous, sizeof previous, "%s", getbigfilename());
  MemBlock* bank = nullptr;
  if (RFSetBigByNameChecked("MASKS.VIV") != nullptr) {
    char name[24];
    std::snprintf(name, sizeof name, "mask_%02d.fsh", static_cast<int>(mask));
    bank = loadfilepackblock0(name, MEM_VMM);
  }
  setbigfile(previous[0] != '\0' ? previous : nullptr);
  if (bank == nullptr) return;
  const uint8_t* shape = shapefilevalid(bank->data, bank->reqsize) != 0 ? findshape(bank->data, "MASK") : nullptr;
  if (shape == nullptr || shapetype(shape) != SHAPE_8 || shapewidth(shape) <= 0 || shapeheight(shape) <= 0 ||
      findshape(bank->data, "!pal") == nullptr ||
      static_cast<int64_t>(shaperowbytes(shape)) * shapeheight(shape) > bank->reqsize - (shape - bank->data) - SHAPE_HEADER) {
    freeblock(bank->data);
    return;
  }
  m.bank = bank;
  m.number = mask;
  m.shown.assign(shape, shape + SHAPE_HEADER + shaperowbytes(shape) * shapeheight(shape));
  std::memset(m.shown.data() + 1, 0, 3);
  PAGetShapefilePal(bank->data, m.palette);
  remaptodisplay(m.shown.data(), m.palette);
  m.stamp = ++maskstamps;
}

int32_t PMMaskNumber(int32_t side) { return side >= 0 && side <= 1 ? masks[side].number : -1; }

const uint8_t* PMMaskShape(int32_t side) {
  if (side < 0 || side > 1 || masks[side].shown.empty()) return nullptr;
  return masks[side].shown.data();
}

uint8_t* PMMaskPagePicture(int32_t side, int32_t page) {
  if (side < 0 || side > 1 || masks[side].bank == nullptr) return nullptr;
  const MaskSide& m = masks[side];
  return PMPagePicture(page, PMPG_MASK + side, findshape(m.bank->data, "MASK"), m.palette, 0, m.stamp);
}

void PMFreeMasks() {
  for (MaskSide& m : masks) freemask(m);
}
