// Player bodies: the 17 named objects of "PLYRCOMN.VIV" bound to the
// shared skeleton. Each scene model gets its own instance of a body the
// first time its kind and distance choose that body; every frame the body
// and its hand overlay are posed from the model's skeleton points and
// drawn in its uniform's colours.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "arena/arena_testseam.h"
#include "arena/faces.h"
#include "arena/icemachine.h"
#include "arena/pmodel.h"
#include "arena/pmpages.h"
#include "arena/rsprite.h"
#include "arena/scene.h"
#include "arena/sceneparts.h"
#include "cmn/maths.h"
#include "cmn/archive.h"
#include "cmn/memory.h"
#include "cmn/wholefile.h"
#include "graphics/backend.h"
#include "graphics/object.h"
#include "graphics/skeleton.h"
#include "graphics/fonts.h"
#include "graphics/palette.h"
#include "graphics/palmanager.h"
#include "graphics/shapes.h"
#include "graphics/view.h"
#include "graphics/windows.h"
#include "shell/resfile.h"

namespace {

struct BodyState {
  Skeleton* skeleton = nullptr;                        // shared, posed model by model
  OriHeader* bodies[PM_OBJECTS] = {};                  // by kPMBodyNames
  int32_t parts[PM_OBJECTS][PM_PARTS] = {};            // part indices by kPMPartNames, -1 absent
  OriInstance* instances[PM_MODELS][PM_OBJECTS] = {};  // made when first chosen
  OriHeader* visor = nullptr;                          // "vizor", shared by the skaters
  MemBlock* marks = nullptr;                           // "marks": the four arrowheads
  OriInstance* visors[PM_MODELS] = {};             // made when first drawn
  PMBodyChoice chosen[PM_MODELS] = {};             // the last transform's choice
  bool kinded[PM_MODELS] = {};                     // PMSetBody has run
  uint32_t uniform[3][2] = {};                         // per side: body and trim colour
  float posed[PM_POSEDVALUES] = {};
};
BodyState bodystate;

void freebodies();

// Colours of a side when no uniform could be read: dark blue, white, and
// the referee's black and white.
constexpr uint32_t kFallbackUniform[3][2] = {{0x1B4F8C, 0xF2F2F2}, {0xF2F2F2, 0x1B4F8C}, {0x101010, 0xF0F0F0}};

void freeinstances(int32_t n) {
  for (OriInstance*& inst : bodystate.instances[n]) {
    if (inst != nullptr) orifreeinstance(inst);
    inst = nullptr;
  }
  if (bodystate.visors[n] != nullptr) orifreeinstance(bodystate.visors[n]);
  bodystate.visors[n] = nullptr;
}

// Model n's visor instance, made on first use; null without the object.
OriInstance* visorinstance(int32_t n) {
  if (bodystate.visor == nullptr || bodystate.skeleton == nullptr) return nullptr;
  OriInstance*& inst = bodystate.visors[n];
  if (inst != nullptr) return inst;
  inst = orinewinstance(bodystate.visor, MEM_VMM, ORI_OWNWORLD | (active3d != nullptr ? ORI_HARDLIST : ORI_SOFTLIST));
  if (inst != nullptr) skelfrominstance(bodystate.visor, bodystate.skeleton, inst->worldpoints);
  return inst;
}

// Model n's instance of body b, made on first use. Each instance keeps its
// own copy of the body's points and binds that copy, so the loaded file is
// never converted (a cached file handed back on the next load is never
// converted twice). Null without the body.
OriInstance* bodyinstance(int32_t n, int32_t b) {
  if (b < 0 || b >= PM_OBJECTS || bodystate.bodies[b] == nullptr || bodystate.skeleton == nullptr) return nullptr;
  OriInstance*& inst = bodystate.instances[n][b];
  if (inst != nullptr) return inst;
  inst = orinewinstance(bodystate.bodies[b], MEM_VMM,
                        ORI_OWNWORLD | (active3d != nullptr ? ORI_HARDLIST : ORI_SOFTLIST));
  if (inst != nullptr) skelfrominstance(bodystate.bodies[b], bodystate.skeleton, inst->worldpoints);
  return inst;
}

// Uniform u's colours from the table image; false when the image is not
// a table or has no such entry.
bool uniformcolours(const uint8_t* data, int32_t size, int32_t u, uint32_t* out) {
  if (data == nullptr || size < 8 || std::memcmp(data, "UNIC", 4) != 0) return false;
  int32_t count = 0;
  std::memcpy(&count, data + 4, 4);
  if (count < 0 || u < 0 || u >= count || static_cast<int64_t>(size) < 8 + 8 * (static_cast<int64_t>(u) + 1))
    return false;
  std::memcpy(out, data + 8 + 8 * u, 8);
  out[0] &= 0xFFFFFFu;
  out[1] &= 0xFFFFFFu;
  return true;
}

}  // namespace

int32_t PMUniformColours(const uint8_t* table, int32_t size, int32_t number, uint32_t* out) {
  return uniformcolours(table, size, number, out) ? 1 : 0;
}

int32_t PMLoadCommon(Skeleton* skeleton) {
  // The texture pages InitPlayers made stay.
  freebodies();
  // A skeleton with more points than the posed buffer holds, or more root
  // points than a model's pose carries, cannot be posed: no bodies.
  if (skeleton == nullptr || skeleton->points * 3 > static_cast<int32_t>(std::size(bodystate.posed)) ||
      skeleton->rootpoints * 3 > kModelPoseValues)
    return 0;
  bodystate.skeleton = skeleton;
  int32_t loaded = 0;
  for (int32_t k = 0; k < PM_OBJECTS; ++k) loaded += PMLoadBody(k, kPMBodyNames[k]);
  // Without the visor object the skaters go without one.
  bodystate.visor = oriload("vizor", MEM_VMM);
  // The off-screen arrows; without them a plain arrowhead is drawn.
  bodystate.marks = loadfilepackblock0("marks.fsh", MEM_VMM);
  if (bodystate.marks != nullptr && shapefilevalid(bodystate.marks->data, bodystate.marks->reqsize) == 0) {
    freeblock(bodystate.marks->data);
    bodystate.marks = nullptr;
  }
  FACELoad(skeleton);
  return loaded;
}

int32_t PMLoadBody(int32_t index, const char* name) {
  if (index < 0 || index >= PM_OBJECTS || name == nullptr) return 0;
  for (int32_t& part : bodystate.parts[index]) part = -1;
  OriHeader* body = oriload(name, MEM_VMM);
  if (body == nullptr) return 0;
  if (bodystate.bodies[index] != nullptr) {
    for (int32_t n = 0; n < PM_MODELS; ++n) {
      if (bodystate.instances[n][index] != nullptr) orifreeinstance(bodystate.instances[n][index]);
      bodystate.instances[n][index] = nullptr;
    }
    oripurge(bodystate.bodies[index]);
  }
  bodystate.bodies[index] = body;
  for (int32_t k = 0; k < PM_PARTS; ++k) bodystate.parts[index][k] = orifindpart(body, kPMPartNames[k]);
  return 1;
}

const uint8_t* PMMarkShape(int32_t quadrant) {
  if (bodystate.marks == nullptr || quadrant < 0 || quadrant > 3) return nullptr;
  const char tag[5] = {'0', '0', '0', static_cast<char>('0' + quadrant), '\0'};
  const uint8_t* shape = findshape(bodystate.marks->data, tag);
  // Only an unpacked 8-bit picture whose rows the file holds whole.
  if (shape == nullptr || shapetype(shape) != SHAPE_8 || shapewidth(shape) <= 0 || shapeheight(shape) <= 0 ||
      static_cast<int64_t>(shaperowbytes(shape)) * shapeheight(shape) >
          bodystate.marks->reqsize - (shape - bodystate.marks->data) - SHAPE_HEADER)
    return nullptr;
  return shape;
}

const Skeleton* PMBodySkeleton() { return bodystate.skeleton; }

int32_t PMBodyPart(int32_t body, int32_t part) {
  if (body < 0 || body >= PM_OBJECTS || part < 0 || part >= PM_PARTS || bodystate.bodies[body] == nullptr) return -1;
  return bodystate.parts[body][part];
}

OriHeader* PMBodyObject(int32_t body) {
  return body >= 0 && body < PM_OBJECTS ? bodystate.bodies[body] : nullptr;
}

namespace {

// A side's uniform archive as loaded: the shape bank "uniform" (own block,
// never the shape cache's, since every archive's bank has the same name),
// its name font, the jersey pictures and the bank's colours.
struct UniformSide {
  MemBlock* bank = nullptr;
  MemBlock* font = nullptr;
  uint8_t* torb = nullptr;
  uint8_t* torf = nullptr;
  uint8_t palette[768] = {};
  int32_t number = -1;
  std::vector<uint8_t> shown;  // "TORB" in the display's palette
  uint32_t stamp = 0;          // names the pictures for the back end's pages
};
UniformSide uniforms[3];
// A side's plain jersey when no picture could be read: 2 x 2 of the body
// colour's nearest display entry.
std::vector<uint8_t> plainjersey[3];

// Per scene model: its own copy of the side's "TORB" carrying the name and
// number (in the bank's colours), the same remapped to the display's
// palette, or none when the model shares the side's picture.
struct TorsoState {
  int32_t side = -1;
  bool own = false;
  std::vector<uint8_t> shape;
  std::vector<uint8_t> shown;
  uint32_t stamp = 0;  // names the picture for the back end's pages
};
TorsoState torsos[PM_MODELS];
// Each picture made gets a new stamp: a page redraws a place only when the
// stamp it holds is not the picture's.
uint32_t picturestamps = 0;

void freeuniformside(UniformSide& u) {
  if (u.bank != nullptr) freeblock(u.bank->data);
  if (u.font != nullptr) freeblock(u.font->data);
  u = UniformSide{};
}

// An unpacked 8-bit picture with rows inside the block.
bool plain8(const uint8_t* shape) {
  return shape != nullptr && shapetype(shape) == SHAPE_8 && shapewidth(shape) > 0 && shapeheight(shape) > 0;
}

// Reads "uni%04d.viv" into u; false (u left empty) when the archive is
// missing or its bank lacks "!pal", an 8-bit "TORB" or "TORF", or its font
// is refused. The archive current before is current again afterwards.
// A shown copy (see remaptorso) is mirrored as well.
// An 8-bit picture's pixels, indices of the given colours (768 bytes), to
// the display palette's nearest entries.
void remaptodisplay(uint8_t* shape, const uint8_t* palette) {
  uint8_t table[256];
  for (int32_t i = 0; i < 256; ++i) {
    const uint8_t* c = palette + 3 * i;
    table[i] = static_cast<uint8_t>(closestcolour(static_cast<uint32_t>(c[0]) << 16 | static_cast<uint32_t>(c[1]) << 8 | c[2]));
  }
  const int32_t rows = shapeheight(shape), step = shaperowbytes(shape), w = shapewidth(shape);
  for (int32_t y = 0; y < rows; ++y) remapbytes(shapepixels(shape) + y * step, table, w);
}

bool readuniform(int32_t number, UniformSide& u) {
  if (number < 0 || number > 9999) return false;
  char previous[256] = {};
  std::snprintf(previous, sizeof previous, "%s", getbigfilename());
  char name[16];
  std::snprintf(name, sizeof name, "UNI%04d.VIV", static_cast<int>(number));
  bool ok = false;
  UniformSide got;
  if (RFSetBigByNameChecked(name) != nullptr) {
    got.bank = loadfilepackblock0("uniform.fsh", MEM_VMM);
    got.font = loadfilepackblock0("a2z.ffn", MEM_VMM);
    ok = got.bank != nullptr && got.font != nullptr && shapefilevalid(got.bank->data, got.bank->reqsize) != 0 &&
         fontvalid(got.font->data, got.font->reqsize) != 0;
    if (ok) {
      got.torb = findshape(got.bank->data, "TORB");
      got.torf = findshape(got.bank->data, "TORF");
      ok = findshape(got.bank->data, "!pal") != nullptr && plain8(got.torb) && plain8(got.torf) &&
           static_cast<int64_t>(shaperowbytes(got.torb)) * shapeheight(got.torb) <=
               got.bank->reqsize - (got.torb - got.bank->data) - SHAPE_HEADER;
    }
    if (ok) PAGetShapefilePal(got.bank->data, got.palette);
  }
  if (ok) {
    got.shown.assign(got.torb, got.torb + SHAPE_HEADER + shaperowbytes(got.torb) * shapeheight(got.torb));
    std::memset(got.shown.data() + 1, 0, 3);  // the copy has no attachments
    remaptodisplay(got.shown.data(), got.palette);
    horizflip(got.shown.data());
  }
  setbigfile(previous[0] != '\0' ? previous : nullptr);
  if (!ok) {
    freeuniformside(got);
    return false;
  }
  got.number = number;
  got.stamp = ++picturestamps;
  u = got;
  return true;
}

uint32_t bankrgb(const UniformSide& u, int32_t index) {
  const uint8_t* c = u.palette + 3 * index;
  return static_cast<uint32_t>(c[0]) << 16 | static_cast<uint32_t>(c[1]) << 8 | c[2];
}

// The table's colours for a side (the last resort when no archive loads).
void tablecolours(int32_t side, int32_t number, int32_t fallback) {
  MemBlock* block = loadfilepackblock0("unicolr.dat", MEM_VMM);
  const uint8_t* data = block != nullptr ? block->data : nullptr;
  const int32_t size = block != nullptr ? block->reqsize : 0;
  uint32_t c[2];
  if (uniformcolours(data, size, number, c) || uniformcolours(data, size, fallback, c)) {
    bodystate.uniform[side][0] = c[0];
    bodystate.uniform[side][1] = c[1];
  } else {
    bodystate.uniform[side][0] = kFallbackUniform[side][0];
    bodystate.uniform[side][1] = kFallbackUniform[side][1];
  }
  if (block != nullptr) freeblock(block->data);
}

}  // namespace

void PMLoadUniform(int32_t side, int32_t number) {
  if (side < 0 || side > 2) return;
  // A missing or refused archive: the side's default uniform (1 home, 2
  // away, 0 the referee); without that the colour table, then built-in
  // colours.
  const int32_t fallback = side == 2 ? 0 : side + 1;
  freeuniformside(uniforms[side]);
  if (readuniform(number, uniforms[side]) || readuniform(fallback, uniforms[side])) {
    bodystate.uniform[side][0] = bankrgb(uniforms[side], kPMUniBase);
    bodystate.uniform[side][1] = bankrgb(uniforms[side], kPMUniTrim);
  } else {
    tablecolours(side, number, fallback);
  }
  // Models of the side show the new uniform's jersey.
  for (int32_t n = 0; n < PM_MODELS; ++n)
    if (torsos[n].side == side) PMSetTorsoShape(PMModel(n), side, torsos[n].own ? 1 : 0);
}

int32_t PMUniformNumber(int32_t side) { return side >= 0 && side <= 2 ? uniforms[side].number : -1; }

uint8_t* PMUniformShape(int32_t side, const char* tag) {
  if (side < 0 || side > 2 || uniforms[side].bank == nullptr || tag == nullptr) return nullptr;
  return findshape(uniforms[side].bank->data, tag);
}

namespace {

int32_t shapebytes(const uint8_t* shape) { return SHAPE_HEADER + shaperowbytes(shape) * shapeheight(shape); }

// Copies the clear-free pixels of an 8-bit picture onto another at (x, y),
// clipped to the target.
void overlay(uint8_t* target, const uint8_t* picture, int32_t x, int32_t y) {
  if (!plain8(picture)) return;
  const int32_t w = shapewidth(picture), h = shapeheight(picture);
  const int32_t tw = shapewidth(target), th = shapeheight(target);
  for (int32_t row = 0; row < h; ++row) {
    const int32_t ty = y + row;
    if (ty < 0 || ty >= th) continue;
    const uint8_t* src = shapepixels(picture) + row * shaperowbytes(picture);
    uint8_t* dst = shapepixels(target) + ty * shaperowbytes(target);
    for (int32_t col = 0; col < w; ++col) {
      const int32_t tx = x + col;
      if (tx >= 0 && tx < tw && src[col] != kPMUniClear) dst[tx] = src[col];
    }
  }
}

// Prints the name centred on x 51 with its top at y 14, in the bank's
// number colour, with the side's font, into the picture.
void printname(uint8_t* shape, const UniformSide& u, const char* name) {
  if (name[0] == '\0') return;
  WIND* window = makeshapewindow(shape, 0);
  if (window == nullptr) return;
  WindowState savedwindow;
  savewindowstate(&savedwindow);
  TextState savedtext;
  savetextstate(&savedtext);
  if (setwindow(window) != 0 && setfont(u.font->data) != 0) {
    settextcolour(kPMUniNumber, kPMUniClear);
    printat(name, 51 - textwidth256(name) / 2, PM_NAMEROW);
  }
  restoretextstate(&savedtext);
  restorewindowstate(&savedwindow);
  freewindow(window);
}

// The model's picture as the body shows it: in the display's palette and
// mirrored left to right, since the back face's corners spread a picture
// over it as seen from inside the body.
void remaptorso(TorsoState& t, const UniformSide& u) {
  t.shown = t.shape;
  remaptodisplay(t.shown.data(), u.palette);
  horizflip(t.shown.data());
}

// The side's jersey back with the model's name and number drawn on it.
void painttorso(int32_t n, const PlayerModel* model) {
  TorsoState& t = torsos[n];
  if (t.side < 0 || !t.own) return;
  const UniformSide& u = uniforms[t.side];
  if (u.torb == nullptr) {
    t.shape.clear();
    t.shown.clear();
    return;
  }
  t.shape.assign(u.torb, u.torb + shapebytes(u.torb));
  uint8_t* shape = t.shape.data();
  std::memset(shape + 1, 0, 3);  // the copy has no attachments
  if (!model->referee) {
    printname(shape, u, model->name);
    int32_t digits[2];
    const int32_t count = PMNumberDigits(model->number, digits);
    // Each digit is the bank's "NUM0" with the digit in place of the last
    // character; together they are centred on x 50 at y 26.
    const uint8_t* pictures[2] = {};
    int32_t width = 0;
    for (int32_t i = 0; i < count; ++i) {
      char tag[5] = {'N', 'U', 'M', static_cast<char>('0' + digits[i]), '\0'};
      pictures[i] = findshape(u.bank->data, tag);
      if (plain8(pictures[i])) width += shapewidth(pictures[i]);
    }
    int32_t x = 50 - width / 2;
    for (int32_t i = 0; i < count; ++i) {
      if (!plain8(pictures[i])) continue;
      overlay(shape, pictures[i], x, PM_NUMBERROW);
      x += shapewidth(pictures[i]);
    }
  }
  remaptorso(t, u);
  t.stamp = ++picturestamps;
}

}  // namespace

void PMSetTorsoShape(PlayerModel* model, int32_t side, int32_t copy) {
  const int32_t n = PMModelIndex(model);
  if (n < 0 || side < 0 || side > 2) return;
  TorsoState& t = torsos[n];
  t.side = side;
  t.own = copy != 0;
  t.shape.clear();
  t.shown.clear();
  if (t.own) painttorso(n, model);
}

void PMPaintTorso(PlayerModel* model) {
  const int32_t n = PMModelIndex(model);
  if (n >= 0) painttorso(n, model);
}

const uint8_t* PMTorsoShape(const PlayerModel* model, int32_t shown) {
  const int32_t n = PMModelIndex(model);
  if (n < 0 || torsos[n].side < 0) return nullptr;
  const TorsoState& t = torsos[n];
  if (!t.own) return shown ? (uniforms[t.side].shown.empty() ? nullptr : uniforms[t.side].shown.data()) : uniforms[t.side].torb;
  const std::vector<uint8_t>& v = shown ? t.shown : t.shape;
  return v.empty() ? nullptr : v.data();
}

uint32_t PMUniformRGB(int32_t side, int32_t which) {
  if (side < 0 || side > 2 || which < 0 || which > 1) return 0;
  return bodystate.uniform[side][which];
}

void PMSetBody(PlayerModel* model, int32_t side, int32_t kind) {
  const int32_t n = PMModelIndex(model);
  if (n < 0) return;
  model->sitter = model->referee = 0;
  model->goalie = 0;
  model->side = static_cast<uint8_t>(side < 0 || side > 2 ? 0 : side);
  if (kind == PMK_GOALIE) model->goalie = 1;
  if (kind == PMK_REFEREE) {
    model->referee = 1;
  }
  // A sitter holds the skater's stick and faces the ice from his box.
  if (kind == PMK_SITTER) {
    model->sitter = 1;
    model->heading = 0x4000;
  }
  // Players of the two sides wear their own jersey with name and number;
  // the referee and the sitters the side's.
  PMSetTorsoShape(model, model->side, n < 12 && kind != PMK_REFEREE && kind != PMK_SITTER ? 1 : 0);
  // The bodies themselves are chosen by distance when the model is
  // transformed (PMSelectLOD); a kind change starts from fresh instances.
  freeinstances(n);
  bodystate.kinded[n] = true;
  bodystate.chosen[n] = PMBodyChoice{};
}

int32_t PMHasBody(const PlayerModel* model) {
  const int32_t n = PMModelIndex(model);
  if (n < 0 || !bodystate.kinded[n] || bodystate.skeleton == nullptr) return 0;
  // Any of the bodies the model can be given is loaded.
  for (float depth : {0.0f, 1e9f}) {
    const PMBodyChoice c = PMChooseBodies(model, depth);
    if (c.body >= 0 && bodystate.bodies[c.body] != nullptr) return 1;
  }
  return 0;
}

PMBodyChoice PMSelectLOD(PlayerModel* model, float depth) {
  const int32_t n = PMModelIndex(model);
  PMBodyChoice c = PMChooseBodies(model, depth);
  if (n < 0) return c;
  if (bodyinstance(n, c.body) == nullptr) c.body = -1;
  if (bodyinstance(n, c.overlay) == nullptr) c.overlay = -1;
  if (bodyinstance(n, c.stick) == nullptr) c.stick = -1;
  bodystate.chosen[n] = c;
  return c;
}

PMBodyChoice PMChosenBodies(const PlayerModel* model) {
  const int32_t n = PMModelIndex(model);
  return n >= 0 ? bodystate.chosen[n] : PMBodyChoice{};
}

namespace {

// The model's instance of its chosen body (which 0), hand overlay (1) or
// stick (2).
OriInstance* choseninstance(int32_t n, int32_t which) {
  if (n < 0) return nullptr;
  const PMBodyChoice& c = bodystate.chosen[n];
  const int32_t b = which == 0 ? c.body : (which == 1 ? c.overlay : c.stick);
  return b >= 0 && b < PM_OBJECTS ? bodystate.instances[n][b] : nullptr;
}

// Projects a skinned instance and sorts its faces; faces near the camera
// get the near-plane test.
void projectinstance(OriInstance* inst) {
  if (instanceproject(inst) & 1) {
    inst->options |= OPT_NEARTEST;
  } else {
    inst->options &= ~OPT_NEARTEST;
  }
  orisortallfaces(inst);
}

}  // namespace

namespace {

// The model turned by its heading, then into the camera's frame
// (`combined`); its origin where the model stands, seen from the camera
// (`offset`).
void modelview(const PlayerModel* model, float combined[9], float offset[3]) {
  Matrix turn{};
  rotymatrix(turn, model->heading);
  mulmatrixf(turn.m, view.camera, combined);
  const float rel[3] = {model->position[0] - view.camerapos[0], model->position[1] - view.camerapos[1],
                        model->position[2] - view.camerapos[2]};
  matrixapplyf(rel, view.camera, offset);
}

}  // namespace

int32_t PMPoseWith(PlayerModel* model, Skeleton* skeleton, float* posed) {
  const int32_t n = PMModelIndex(model);
  Skeleton* skel = skeleton != nullptr ? skeleton : bodystate.skeleton;
  float* out = posed != nullptr ? posed : bodystate.posed;
  if (n < 0 || skel == nullptr || !PMHasBody(model)) return 0;
  float combined[9];
  float offset[3];
  modelview(model, combined, offset);
  PMSelectLOD(model, offset[2]);
  OriInstance* body = choseninstance(n, 0);
  if (body == nullptr) return 0;
  body->depth = static_cast<int32_t>(std::lround(offset[2]));
  // The pose holds the skeleton's points in body space, three values each.
  skelupdate(skel, combined, offset, skelrestpoint(skel, 0), model->pose, nullptr, out);
  skelapply(body, skel, out, 0);
  projectinstance(body);
  for (int32_t which : {1, 2}) {
    OriInstance* extra = choseninstance(n, which);
    if (extra == nullptr) continue;
    extra->depth = body->depth;
    skelapply(extra, skel, out, 0);
    projectinstance(extra);
  }
  return 1;
}

int32_t PMBodyTransform(PlayerModel* model) { return PMPoseWith(model, nullptr, nullptr); }

OriInstance* PMBodyInstance(const PlayerModel* model, int32_t which) {
  return choseninstance(PMModelIndex(model), which);
}

OriInstance* PMVisorInstance(const PlayerModel* model) {
  const int32_t n = PMModelIndex(model);
  return n >= 0 ? visorinstance(n) : nullptr;
}

int32_t PMPoseBound(PlayerModel* model, OriInstance* inst) {
  Skeleton* skel = bodystate.skeleton;
  if (model == nullptr || inst == nullptr || skel == nullptr) return 0;
  float combined[9];
  float offset[3];
  modelview(model, combined, offset);
  inst->depth = static_cast<int32_t>(std::lround(offset[2]));
  skelupdate(skel, combined, offset, skelrestpoint(skel, 0), model->pose, nullptr, bodystate.posed);
  skelapply(inst, skel, bodystate.posed, 0);
  projectinstance(inst);
  return 1;
}

int32_t PMBodyDepth(const PlayerModel* model) {
  const OriInstance* inst = choseninstance(PMModelIndex(model), 0);
  return inst != nullptr ? inst->depth : 0;
}

int32_t PMBodyPointCount(const PlayerModel* model) {
  const OriInstance* inst = choseninstance(PMModelIndex(model), 0);
  return inst != nullptr ? inst->pointcount : 0;
}

const float* PMBodyViewPoint(const PlayerModel* model, int32_t i) {
  const OriInstance* inst = choseninstance(PMModelIndex(model), 0);
  if (inst == nullptr || inst->viewpoints == nullptr || i < 0 || i >= inst->pointcount) return nullptr;
  return inst->viewpoints + 3 * i;
}

namespace {

// The picture the model's jersey back shows in the display's palette: its
// own, the side's, or the side's plain colour.
uint8_t* jerseypicture(const PlayerModel* model, int32_t side) {
  if (const uint8_t* own = PMTorsoShape(model, 1)) return const_cast<uint8_t*>(own);
  std::vector<uint8_t>& plain = plainjersey[side];
  plain.assign(SHAPE_HEADER + 2 * shaperowbytesof(SHAPE_8, 2), 0);
  uint8_t* shape = plain.data();
  shape[0] = SHAPE_8;
  const uint8_t header[] = {2, 0, 2, 0};  // width and height, 16 bits each
  std::memcpy(shape + 4, header, sizeof header);
  std::memset(shapepixels(shape), closestcolour(bodystate.uniform[side][0]), 2 * static_cast<size_t>(shaperowbytesof(SHAPE_8, 2)));
  return shape;
}

}  // namespace

namespace {

// With a 3-D back end: the jersey back and the mask come from the model's
// texture page (pmpages.h), which is left bound for drawing the instance.
// The same pictures as in software: the model's own jersey (mirrored like
// the software copy) or the side's, and the side's mask. A material whose
// picture cannot be had keeps its colour.
void pagepictures(OriInstance* inst, const PlayerModel* model, int32_t side, int32_t back, int32_t mask) {
  const int32_t n = PMModelIndex(model);
  const int32_t page = PMModelPage(n);
  if (page < 0 || (back < 0 && mask < 0) || PMBindPage(page) == 0) return;
  if (back >= 0) {
    const TorsoState* t = torsos[n].side >= 0 ? &torsos[n] : nullptr;
    const int32_t jerseyside = t != nullptr ? t->side : side;
    const UniformSide& u = uniforms[jerseyside];
    uint8_t* picture = nullptr;
    if (t != nullptr && t->own && !t->shape.empty()) {
      picture = PMPagePicture(page, PMPG_JERSEY0 + n % 6, t->shape.data(), u.palette, 1, t->stamp);
    } else if (u.torb != nullptr) {
      const int32_t place = PMPG_SHARED + (jerseyside == 1 ? 1 : 0);
      picture = PMPagePicture(page, place, u.torb, u.palette, 1, u.stamp);
    }
    if (picture != nullptr) orisetmaterialshape(inst, back, picture);
  }
  if (mask >= 0 && side < 2) {
    uint8_t* picture = PMMaskPagePicture(side, page);
    if (picture == nullptr) {
      // Without a mask the helmet's colour, as a picture: a face once
      // bound to a page keeps drawing from it.
      uint8_t plain[SHAPE_HEADER + 4] = {SHAPE_8, 0, 0, 0, 2, 0, 2, 0};
      uint8_t colours[768] = {};
      const uint32_t body = bodystate.uniform[side][0];
      colours[0] = static_cast<uint8_t>(body >> 16);
      colours[1] = static_cast<uint8_t>(body >> 8);
      colours[2] = static_cast<uint8_t>(body);
      picture = PMPagePicture(page, PMPG_MASK + side, plain, colours, 0, 0xFF000000u | body);
    }
    if (picture != nullptr) orisetmaterialshape(inst, mask, picture);
  }
}

// Colours an instance in its side's uniform: jersey, helmet and gloves in
// the body colour, the trim in the second; in software the jersey's back
// shows the model's own picture with name and number.
void dressinstance(OriInstance* inst, const PlayerModel* model, int32_t side) {
  const uint32_t body = 0xFF000000u | bodystate.uniform[side][0];
  const uint32_t trim = 0xFF000000u | bodystate.uniform[side][1];
  // Pixel values follow the palette of the moment: the file's colours
  // again, then the side's.
  oriresetmaterialcolours(inst);
  static constexpr const char* kBody[] = {"jersey", "TORB", "TORF", "helmet", "glove"};
  for (const char* name : kBody) {
    const int32_t m = orilocatematerial(inst, name);
    if (m >= 0) orisetmaterialcolour(inst, m, body);
  }
  const int32_t t = orilocatematerial(inst, "trim");
  if (t >= 0) orisetmaterialcolour(inst, t, trim);
  // A goalie's face shows his side's mask; without one the helmet colour.
  const int32_t mask = orilocatematerial(inst, "MASK");
  if (mask >= 0) orisetmaterialcolour(inst, mask, body);
  if (active3d != nullptr) {
    pagepictures(inst, model, side, orilocatematerial(inst, "TORB"), mask);
    return;
  }
  const int32_t back = orilocatematerial(inst, "TORB");
  if (back >= 0) orisetmaterialshape(inst, back, jerseypicture(model, side));
  // Bound at every draw: a mask freed or replaced since is never shown.
  if (mask >= 0) orisetmaterialshape(inst, mask, side < 2 ? const_cast<uint8_t*>(PMMaskShape(side)) : nullptr);
}

}  // namespace

void PMDressInstance(OriInstance* instance, const PlayerModel* model) {
  if (instance == nullptr || model == nullptr) return;
  dressinstance(instance, model, model->referee ? 2 : (model->side > 2 ? 0 : model->side));
}

void PMBodyDraw(PlayerModel* model) {
  const int32_t n = PMModelIndex(model);
  OriInstance* inst = choseninstance(n, 0);
  if (inst == nullptr) return;
  const int32_t side = model->referee ? 2 : (model->side > 2 ? 0 : model->side);
  // The visor is painted with the body's depth order in mind: seen from
  // behind it lies beyond the head and goes first, seen from the front it
  // goes over the face, last.
  OriInstance* visor = bodystate.chosen[n].visor ? visorinstance(n) : nullptr;
  const bool visorfirst = visor != nullptr && PMFacesAway(model);
  if (visor != nullptr) {
    if (PMPoseBound(model, visor) == 0) visor = nullptr;
    else oriresetmaterialcolours(visor);
  }
  if (visor != nullptr && visorfirst) drawinstance(visor);
  dressinstance(inst, model, side);
  drawinstance(inst);
  if (OriInstance* overlay = choseninstance(n, 1)) {
    dressinstance(overlay, model, side);
    drawinstance(overlay);
  }
  // The trophy in his hands, else the stick in its own colours.
  const bool cup = model->cup && PMDrawCup(model) != 0;
  if (OriInstance* stick = cup ? nullptr : choseninstance(n, 2)) {
    oriresetmaterialcolours(stick);
    drawinstance(stick);
  }
  // The face on a skater's or the referee's head, near the camera only.
  if (!model->goalie && !model->sitter && !model->cup && inst->depth < PMLODDistance(3)) PMDrawFace(model);
  if (visor != nullptr && !visorfirst) drawinstance(visor);
}

int32_t PMFacesAway(const PlayerModel* model) {
  if (model == nullptr) return 0;
  float combined[9];
  float offset[3];
  modelview(model, combined, offset);
  // The body's forward direction (+z) seen from the camera: away when it
  // points deeper into the view.
  const float forward[3] = {0.0f, 0.0f, 1.0f};
  float seen[3];
  matrixapplyf(forward, combined, seen);
  return seen[2] > 0.0f ? 1 : 0;
}

namespace {
void freebenchfigures();
}

void PMFreeBodies() {
  freebodies();
  PMFreePages();
}

namespace {

// Everything PMLoadCommon makes, and the uniforms; the texture pages stay.
void freebodies() {
  FACEFree();
  PMFreeCup();
  freebenchfigures();
  for (int32_t n = 0; n < PM_MODELS; ++n) {
    freeinstances(n);
    bodystate.kinded[n] = false;
    bodystate.chosen[n] = PMBodyChoice{};
  }
  for (auto& parts : bodystate.parts)
    for (int32_t& part : parts) part = -1;
  for (OriHeader*& body : bodystate.bodies) {
    oripurge(body);
    body = nullptr;
  }
  oripurge(bodystate.visor);
  bodystate.visor = nullptr;
  if (bodystate.marks != nullptr) freeblock(bodystate.marks->data);
  bodystate.marks = nullptr;
  bodystate.skeleton = nullptr;
  for (UniformSide& u : uniforms) freeuniformside(u);
  for (TorsoState& t : torsos) t = TorsoState{};
  for (std::vector<uint8_t>& p : plainjersey) p.clear();
}

}  // namespace

int32_t PMShadowQuads(const PlayerModel* model, float depth, float (*quads)[4][3], int32_t room) {
  const Skeleton* skel = bodystate.skeleton;
  if (model == nullptr || skel == nullptr || quads == nullptr) return 0;
  // A named point of the pose on the ice (body space).
  auto ice = [&](const char* name, float* out) {
    const int32_t i = skelfindbone(skel, name);
    if (i < 0 || i >= skel->rootpoints || 3 * i + 2 >= kModelPoseValues) return false;
    out[0] = model->pose[3 * i];
    out[1] = 0.0f;
    out[2] = model->pose[3 * i + 2];
    return true;
  };
  Matrix turn{};
  rotymatrix(turn, model->heading);
  auto toworld = [&](const float* p, float* out) {
    matrixapplyf(p, turn.m, out);
    out[0] += model->position[0];
    out[1] = 0.0f;
    out[2] += model->position[2];
  };
  int32_t n = 0;
  // The body: shoulders and hips, each corner pushed away from their middle.
  {
    static constexpr const char* kCorners[4] = {"lshldr", "rshldr", "rhip", "lhip"};
    static constexpr float kPush[4] = {30.0f, 30.0f, 20.0f, 20.0f};
    float c[4][3];
    bool ok = n < room;
    for (int32_t k = 0; k < 4 && ok; ++k) ok = ice(kCorners[k], c[k]);
    if (ok) {
      const float mx = (c[0][0] + c[1][0] + c[2][0] + c[3][0]) * 0.25f;
      const float mz = (c[0][2] + c[1][2] + c[2][2] + c[3][2]) * 0.25f;
      for (int32_t k = 0; k < 4; ++k) {
        const float dx = c[k][0] - mx, dz = c[k][2] - mz;
        const float len = std::sqrt(dx * dx + dz * dz);
        float p[3] = {c[k][0], 0.0f, c[k][2]};
        if (len > 1e-3f) {
          p[0] += dx / len * kPush[k];
          p[2] += dz / len * kPush[k];
        }
        toworld(p, quads[n][k]);
      }
      ++n;
    }
  }
  // A quad around the segment a to b on the ice.
  auto segment = [&](const char* a, const char* b, float wa, float wb) {
    float pa[3], pb[3];
    if (n >= room || !ice(a, pa) || !ice(b, pb)) return;
    const float dx = pb[0] - pa[0], dz = pb[2] - pa[2];
    const float len = std::sqrt(dx * dx + dz * dz);
    if (!(len > 1e-3f)) return;
    const float px = -dz / len, pz = dx / len;
    const float corners[4][3] = {{pa[0] + px * wa, 0.0f, pa[2] + pz * wa},
                                 {pb[0] + px * wb, 0.0f, pb[2] + pz * wb},
                                 {pb[0] - px * wb, 0.0f, pb[2] - pz * wb},
                                 {pa[0] - px * wa, 0.0f, pa[2] - pz * wa}};
    for (int32_t k = 0; k < 4; ++k) toworld(corners[k], quads[n][k]);
    ++n;
  };
  segment("lwrist", "lelbow", 20.0f, 15.0f);
  segment("rwrist", "relbow", 20.0f, 15.0f);
  if (model->stickinhands) segment("stikbutt", "stikheel", 8.0f, 8.0f);
  if (depth < PMLODDistance(6)) {
    segment("lankle", "lhip", 30.0f, 20.0f);
    segment("rankle", "rhip", 30.0f, 20.0f);
    segment("lelbow", "lshldr", 20.0f, 15.0f);
    segment("relbow", "rshldr", 20.0f, 15.0f);
  }
  return n;
}

// ---- seated figures on the benches ----------------------------------------------------

namespace {

// One seated figure per side, outside the scene's models: its pose, place
// and the body instance it is drawn with.
struct BenchFigure {
  PlayerModel model{};
  OriInstance* instance = nullptr;
  int32_t body = -1;
};
BenchFigure benchfigures[2];
// The seated pose the cached pictures show: a new pose makes them stale.
std::vector<float> picturedpose;

void freebenchfigures() {
  for (BenchFigure& f : benchfigures) {
    if (f.instance != nullptr) orifreeinstance(f.instance);
    f = BenchFigure{};
  }
  picturedpose.clear();
}

// The side's figure posed seated at the point, facing +x (the rink side of
// the benches); its instance made on first use. Null without a body.
BenchFigure* benchfigure(int32_t side, const float* point) {
  BenchFigure& f = benchfigures[side];
  const int32_t body = bodystate.bodies[PMB_PLAYER1] != nullptr ? PMB_PLAYER1 : PMB_PLAYER0;
  if (bodystate.skeleton == nullptr || bodystate.bodies[body] == nullptr) return nullptr;
  if (f.instance == nullptr || f.body != body) {
    if (f.instance != nullptr) orifreeinstance(f.instance);
    f.instance = orinewinstance(bodystate.bodies[body], MEM_VMM,
                                ORI_OWNWORLD | (active3d != nullptr ? ORI_HARDLIST : ORI_SOFTLIST));
    if (f.instance == nullptr) return nullptr;
    skelfrominstance(bodystate.bodies[body], bodystate.skeleton, f.instance->worldpoints);
    f.body = body;
  }
  PlayerModel& m = f.model;
  m.side = static_cast<uint8_t>(side);
  m.sitter = 1;
  m.heading = 0x4000;
  m.position[0] = point[0];
  m.position[1] = point[1];
  m.position[2] = point[2];
  // The stored seated pose, else the skeleton's rest pose.
  const std::vector<float>& seated = PMSitterPose();
  const Skeleton* skel = bodystate.skeleton;
  const int32_t want = std::min(skel->rootpoints * 3, kModelPoseValues);
  if (static_cast<int32_t>(seated.size()) >= want)
    std::copy(seated.begin(), seated.begin() + want, m.pose);
  else
    std::copy(skelrestpoint(skel, 0), skelrestpoint(skel, 0) + want, m.pose);
  return &f;
}

void drawfigure(BenchFigure& f, int32_t side) {
  PMPoseBound(&f.model, f.instance);
  dressinstance(f.instance, &f.model, side);
  drawinstance(f.instance);
}

}  // namespace

int32_t PMBenchKey(int32_t side, int32_t seat, const float* point, const float* viewpoint) {
  const float dx = point[0] - viewpoint[0], dy = point[1] - viewpoint[1], dz = point[2] - viewpoint[2];
  const auto yaw = static_cast<uint32_t>(fixatan2(static_cast<int32_t>(std::lround(dx)), static_cast<int32_t>(std::lround(dz))));
  const float across = std::sqrt(dx * dx + dz * dz);
  const auto pitch = static_cast<uint32_t>(
      fixatan2(static_cast<int32_t>(std::lround(dy)), static_cast<int32_t>(std::lround(across))));
  // 64 steps of heading and of pitch (about 5.6 degrees each), rounded to
  // the nearest so that looking straight on sits inside a step.
  return static_cast<int32_t>(((static_cast<uint32_t>(seat & 0xFF) * 2 + static_cast<uint32_t>(side & 1)) << 12) |
                              (((yaw + 512u) >> 10) & 63u) << 6 | (((pitch + 512u) >> 10) & 63u));
}

int32_t PMDrawBenchFigure(int32_t side, const float* point, const float* viewpoint, int32_t seat) {
  if (point == nullptr || viewpoint == nullptr || side < 0 || side > 1 || icemachine.active) return 0;
  float cam[3];
  int32_t screen[2];
  if (!RMPointInFront(point, cam, screen)) return 0;
  const float depth = cam[2];
  BenchFigure* f = nullptr;
  if (active3d != nullptr) {
    f = benchfigure(side, point);
    if (f == nullptr) return 0;
    drawfigure(*f, side);
    return 2;
  }
  // In software a near figure is not drawn at all; a far one is drawn as a
  // cached picture of the figure as seen from about this direction.
  if (depth < PM_BENCHNEAR) return 0;
  if (PMSitterPose() != picturedpose) {
    RSInvalidate();
    picturedpose = PMSitterPose();
  }
  const int32_t key = PMBenchKey(side, seat, point, viewpoint);
  const auto x = static_cast<int32_t>(std::lround(point[0])), z = static_cast<int32_t>(std::lround(point[2]));
  int32_t slot = RSLookup(key, x, z, projectscale(depth));
  if (slot >= 0 && RSDraw(slot, screen, depth)) return 1;
  f = benchfigure(side, point);
  if (f == nullptr) return 0;
  PMPoseBound(&f->model, f->instance);
  std::vector<float> points(2 * static_cast<size_t>(f->instance->pointcount));
  for (int32_t i = 0; i < f->instance->pointcount; ++i) {
    points[2 * static_cast<size_t>(i)] = static_cast<float>(f->instance->screenpoints[2 * i]);
    points[2 * static_cast<size_t>(i) + 1] = static_cast<float>(f->instance->screenpoints[2 * i + 1]);
  }
  slot = RSAlloc(key, x, z);
  const float anchor[2] = {static_cast<float>(screen[0]), static_cast<float>(screen[1])};
  if (slot >= 0 && RSBeginRender(slot, anchor, depth, f->instance->pointcount, points.data())) {
    drawfigure(*f, side);
    RSEndRender();
    if (RSDraw(slot, screen, depth)) return 1;
  }
  // No picture could be had: the figure itself.
  drawfigure(*f, side);
  return 2;
}
