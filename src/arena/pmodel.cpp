// Player model state: defaults, the stored record and its checks, names and
// numbers, controller indicators and the name plate's model, and the
// checks of a restored sitter table.
#include "arena/pmodel.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "arena/pmpages.h"
#include "arena/scene.h"
#include "arena/sceneparts.h"
#include "cmn/archive.h"
#include "cmn/memory.h"
#include "cmn/timer.h"
#include "cmn/wholefile.h"
#include "graphics/backend.h"
#include "graphics/object.h"
#include "graphics/palette.h"
#include "graphics/palmanager.h"
#include "graphics/shapes.h"
#include "graphics/skeleton.h"
#include "graphics/texpage.h"
#include "graphics/view.h"
#include "match/calltrace.h"
#include "shell/resfile.h"

namespace {

// Marker state shared by all models. A slot's lit flag belongs to the slot, not to a model, and
// nameplate points at the model whose call last turned a slot from dark to lit.
struct MarkerState {
  bool on[PM_MARKERSLOTS] = {};
  PlayerModel* nameplate = nullptr;
  int32_t nameplatetick = 0;
};
MarkerState markers;

bool finite3(const float* p) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

// The slot's colour into the palette entry 240 + slot. The scene's "marks"
// range is left alone: the inverse colour map and the line tables would
// match other colours onto its entries, which then change with the slots.
void paintslot(int32_t slot, bool on) {
  // The first colour of each pair is the lit one and the second the dark one, so the index is 0
  // when on. Slot 0 goes from 169, 0, 29 to 233, 0, 41 when it lights.
  setpalette(PM_MARKERPALETTE + slot, 1, kPMMarkerColours[slot][on ? 0 : 1]);
}

// Latin-1 small letters to capitals (0xDF and 0xFF have none), then the
// accented vowels to plain ones.
char showchar(uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 32);
  // Capitals come first because the vowel tests below know only the capital ranges: 0xE9 becomes
  // 0xC9, which then gives 'E'. 0xF7 is the division sign, not a letter, and is kept out. A letter
  // outside the vowel ranges stays accented, as 0xE7 does when it becomes 0xC7.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) c = static_cast<uint8_t>(c - 32);
  if (c >= 0xC0 && c <= 0xC5) return 'A';
  if (c >= 0xC8 && c <= 0xCB) return 'E';
  if (c >= 0xCC && c <= 0xCF) return 'I';
  if (c >= 0xD2 && c <= 0xD6) return 'O';
  if (c >= 0xD9 && c <= 0xDC) return 'U';
  return static_cast<char>(c);
}

}  // namespace

const uint8_t kPMMarkerColours[PM_MARKERSLOTS][2][3] = {
    {{233, 0, 41}, {169, 0, 29}},     {{69, 98, 255}, {0, 0, 145}},    {{0, 250, 0}, {0, 133, 0}},
    {{251, 236, 55}, {189, 174, 55}}, {{255, 150, 0}, {200, 103, 0}},  {{255, 0, 255}, {128, 0, 128}},
    {{0, 255, 255}, {0, 128, 128}},   {{128, 0, 255}, {64, 0, 128}},   {{128, 128, 0}, {74, 74, 0}},
    {{255, 157, 206}, {249, 0, 124}}, {{200, 200, 200}, {128, 128, 128}}, {{5, 250, 183}, {0, 160, 112}},
};

// Builds the start state in a fresh model and copies it over the old one, so whatever is not set
// here falls back to the defaults of PlayerModel. Only the pose and the skeleton pointer are
// carried over, which is why InitPlayers can set the skeleton before this call.
void PMDefaultModel(PlayerModel* model, int32_t n) {
  if (model == nullptr) return;
  PlayerModel d{};
  std::memcpy(d.pose, model->pose, sizeof d.pose);
  d.skeleton = model->skeleton;
  d.indicatorslot = -1;
  d.linked = PM_NOLINK;
  d.stickinhands = 1;
  d.facedirty = 1;
  d.visor = static_cast<uint8_t>(n % 2);
  float x = 1000.0f, z = 0.0f;
  if (n < 12) {
    const bool away = n >= 6;
    // Models 0 and 6 stand alone at x 0. The other five of a side form a row 500 apart: n % 6 of 1
    // gives -1000 and 5 gives 1000. The referee and the sitters keep x 1000, z 0.
    if (n % 6 == 0) {
      x = 0.0f;
      z = away ? -4135.0f : 4135.0f;
    } else {
      x = 500.0f * static_cast<float>(n % 6) - 1500.0f;
      z = away ? -1350.0f : 1350.0f;
    }
  }
  d.x = d.position[0] = x;
  d.y = d.position[1] = 0.0f;
  d.z = d.position[2] = z;
  // Sitter 13 gets side 0 and sitter 14 side 1, matching the model PMAddBogie picks for a side.
  // The referee's 2 is the highest side PMUnpackRecord accepts.
  d.side = static_cast<uint8_t>(n < 6 ? 0 : (n < 12 ? 1 : (n == PM_REFEREE ? 2 : n - 13)));
  d.goalie = static_cast<uint8_t>(n == 5 || n == 11);
  d.referee = n == PM_REFEREE;
  d.sitter = n > PM_REFEREE;
  if (d.sitter) d.heading = 0x4000;
  *model = d;
}

// Takes the position from the array alone, since PMSetPosition and PMUnpackRecord keep x, y and z
// equal to it. Neither pointer may be null. A field added here needs its counterpart in
// PMUnpackRecord, or it is stored but not restored.
void PMPackRecord(const PlayerModel* model, PMModelRecord* out) {
  PMModelRecord r{};
  std::memcpy(r.position, model->position, sizeof r.position);
  r.heading = model->heading;
  r.number = model->number;
  std::memcpy(r.name, model->name, sizeof r.name);
  r.bodyscale = model->bodyscale;
  r.lefthanded = model->lefthanded;
  r.hands[0] = model->hands[0];
  r.hands[1] = model->hands[1];
  r.visor = model->visor;
  r.goalie = model->goalie;
  r.stickinhands = model->stickinhands;
  r.side = model->side;
  r.facedetail = model->facedetail;
  r.expression = model->expression;
  r.eyesclosed = model->eyesclosed;
  r.linked = model->linked;
  *out = r;
}

// Returns 1 for a good record. 0 means either a null argument, with the model untouched, or a
// damaged record, with start values written.
int32_t PMUnpackRecord(const PMModelRecord* record, PlayerModel* model, int32_t n) {
  if (record == nullptr || model == nullptr) return 0;
  PMModelRecord r;
  // Works on a copy, so that start values can replace the contents without changing the caller's
  // record.
  std::memcpy(&r, record, sizeof r);
  const bool terminated = std::memchr(r.name, 0, sizeof r.name) != nullptr;
  // A link must name another model up to the referee, or none. Whether that model links back is
  // not tested here; PMLinkRole does so when it draws.
  const bool link = r.linked == PM_NOLINK || (r.linked <= PM_REFEREE && r.linked != n);
  const bool good = r.side <= 2 && link && terminated && finite3(r.position) && std::isfinite(r.bodyscale);
  if (!good) {
    // The whole record is taken as damaged: every stored field gets model
    // n's start value; what is not stored (kind flags, indicator, trophy,
    // pose) stays as it is.
    PlayerModel d{};
    // The start values are packed into the same record, so both cases share the copying below. A
    // record for model 7 with side 3 is refused whole, and the model gets side 1, x -1000 and z
    // -1350. The scratch model keeps the real pose and skeleton out of it.
    PMDefaultModel(&d, n);
    PMPackRecord(&d, &r);
  }
  for (int i = 0; i < 3; ++i) model->position[i] = r.position[i];
  model->x = r.position[0];
  model->y = r.position[1];
  model->z = r.position[2];
  model->heading = static_cast<int16_t>(r.heading);
  model->number = r.number;
  std::memcpy(model->name, r.name, sizeof r.name);
  model->bodyscale = r.bodyscale;
  model->lefthanded = r.lefthanded;
  model->hands[0] = r.hands[0];
  model->hands[1] = r.hands[1];
  model->visor = r.visor;
  model->goalie = r.goalie;
  model->stickinhands = r.stickinhands;
  model->side = r.side;
  model->facedetail = r.facedetail;
  // Keeps the expression in the range 0 to 3 that PMApplyFaceExpression accepts: a stored 6
  // becomes 2. An odd value here does not condemn the whole record.
  model->expression = static_cast<uint8_t>(r.expression & 3);
  model->eyesclosed = r.eyesclosed;
  model->linked = r.linked;
  model->facedirty = 1;
  return good ? 1 : 0;
}

// Returns how many occupied slots had to be freed. Slots already free are not counted, only their
// flag is brought to exactly 1; PMSittersRestored resets their other fields afterwards.
int32_t PMCheckSitterSlots(PMSitterSlot* slots) {
  int32_t freed = 0;
  for (int32_t i = 0; i < PM_SITTERSLOTS; ++i) {
    PMSitterSlot& s = slots[i];
    if (s.free != 0) {
      s.free = 1;
      continue;
    }
    float seat[3];
    std::memcpy(seat, s.seat, sizeof seat);
    if ((s.model != 13 && s.model != 14) || !finite3(seat)) {
      s = PMSitterSlot{};
      s.objectid = -1;
      s.free = 1;
      ++freed;
    }
  }
  return freed;
}

// out must have room for 20 bytes and must not overlap latin1, because it is cleared before the
// name is read. A null name gives an empty one, and a long one is cut at PM_NAMECHARS.
void PMNormaliseName(const char* latin1, char* out) {
  std::memset(out, 0, 20);
  if (latin1 == nullptr) return;
  for (int32_t i = 0; i < PM_NAMECHARS && latin1[i] != '\0'; ++i) out[i] = showchar(static_cast<uint8_t>(latin1[i]));
}

// digits needs room for two values. 7 gives one digit, 42 gives 4 and 2, and hundreds are dropped,
// so 107 gives 0 and 7. A negative number counts as 0.
int32_t PMNumberDigits(int32_t number, int32_t* digits) {
  if (number < 0) number = 0;
  if (number < 10) {
    digits[0] = number;
    return 1;
  }
  digits[0] = (number / 10) % 10;
  digits[1] = number % 10;
  return 2;
}

void PMSetNameNumber(PlayerModel* model, const char* name, int32_t number) {
  if (model == nullptr || model->referee) return;
  model->number = number;
  PMNormaliseName(name, model->name);
  // Comes last, once the new number and name are both in the model.
  PMPaintTorso(model);
}

// The model's own indicator is updated on each call, but the palette and the name plate follow
// only a change of the slot. An invalid slot takes the indicator from the model and leaves the
// slots as they are.
void PMSetMarkerColour(PlayerModel* model, int slot, int on) {
  if (model == nullptr) return;
  if (slot < 0 || slot >= PM_MARKERSLOTS) {
    model->indicatorslot = -1;
    model->indicatoron = 0;
    return;
  }
  const bool lit = on != 0;
  model->indicatorslot = slot;
  model->indicatoron = lit ? 1 : 0;
  // Repeated calls stop here, so they neither repaint the entry nor restart the name plate's time.
  if (markers.on[slot] == lit) return;
  markers.on[slot] = lit;
  paintslot(slot, lit);
  if (lit) {
    markers.nameplate = model;
    markers.nameplatetick = getticks();
  }
}

// Paints each slot even if its flag is already off, because PMResetState clears the flags without
// touching the palette. The name plate is left alone.
void PMResetMarkers() {
  for (int32_t s = 0; s < PM_MARKERSLOTS; ++s) {
    markers.on[s] = false;
    paintslot(s, false);
  }
}

int32_t PMMarkerOn(int32_t slot) { return slot >= 0 && slot < PM_MARKERSLOTS && markers.on[slot] ? 1 : 0; }

// Packs the slot's present colour as 0xRRGGBB: slot 1 when lit, 69, 98, 255, gives 0x4562FF. An
// invalid slot gives white.
uint32_t PMMarkerRGB(int32_t slot) {
  if (slot < 0 || slot >= PM_MARKERSLOTS) return 0xFFFFFFu;
  const uint8_t* c = kPMMarkerColours[slot][markers.on[slot] ? 0 : 1];
  return static_cast<uint32_t>(c[0]) << 16 | static_cast<uint32_t>(c[1]) << 8 | c[2];
}

uint32_t PMMarkerColour3D(int32_t slot) {
  if (slot < 0 || slot >= PM_MARKERSLOTS) return 0xA0FFFFFFu;  // an indicator without a slot: white
  const uint8_t* c = kPMMarkerColours[slot][markers.on[slot] ? 0 : 1];
  return 0xA0000000u | static_cast<uint32_t>(c[0]) << 16 | static_cast<uint32_t>(c[1]) << 8 | c[2];
}

PlayerModel* PMNamePlateModel() { return markers.nameplate; }
int32_t PMNamePlateTick() { return markers.nameplatetick; }

// The plate ends once the full PM_NAMEPLATETICKS have passed, and only this call ends it:
// PMNamePlateModel goes on returning the model until then.
PlayerModel* PMNamePlateUpdate(int32_t now) {
  if (markers.nameplate != nullptr && now - markers.nameplatetick >= PM_NAMEPLATETICKS) markers.nameplate = nullptr;
  return markers.nameplate;
}

void PMApplyFaceExpression(PlayerModel* model, int32_t expression) {
  if (model == nullptr || expression < 0 || expression > 3) return;
  // The comparison must precede the store. The face is marked for rebuilding only on a real
  // change, and the detail and eye setters below work the same way.
  if (model->expression != expression) model->facedirty = 1;
  model->expression = static_cast<uint8_t>(expression);
}

void PMApplyFaceDetail(PlayerModel* model, int32_t on) {
  if (model == nullptr) return;
  const uint8_t v = on != 0 ? 1 : 0;
  if (model->facedetail != v) model->facedirty = 1;
  model->facedetail = v;
}

void PMApplyEyesClosed(PlayerModel* model, int32_t on) {
  if (model == nullptr) return;
  const uint8_t v = on != 0 ? 1 : 0;
  if (model->eyesclosed != v) model->facedirty = 1;
  model->eyesclosed = v;
}

void PMApplyGloveState(PlayerModel* model, int32_t hand, int32_t state) {
  if (model == nullptr || hand < 0 || hand > 1) return;
  model->hands[hand] = state != 0 ? 1 : 0;
}

// Writes both ends, as PMLinkRole wants the link to hold both ways. An earlier partner keeps his
// old value: after linking 2 with 7 and then 2 with 9, model 7 still names 2, but 2 names 9, so 7
// is drawn as unlinked.
void PMApplyLink(PlayerModel* a, PlayerModel* b) {
  const int32_t ia = PMModelIndex(a), ib = PMModelIndex(b);
  if (ia < 0 || ib < 0 || ia == ib) return;
  a->linked = static_cast<uint8_t>(ib);
  b->linked = static_cast<uint8_t>(ia);
}

void PMApplyUnlinkAll() {
  for (int32_t n = 0; n <= PM_REFEREE; ++n)
    if (PlayerModel* m = PMModel(n)) m->linked = PM_NOLINK;
}

namespace {
// Holds the caller's pointer without owning it: nothing here frees it, so the shape file must stay
// valid until it is replaced or PMResetState drops it.
struct RefTexture {
  int32_t page = -1;
  uint8_t* shapefile = nullptr;
};
RefTexture reftexture;
}  // namespace

void PMSetRefTexture(int32_t page, uint8_t* shapefile) {
  reftexture.page = page;
  reftexture.shapefile = shapefile;
}

void PMAddRefTexture() {
  if (reftexture.page < 0 || reftexture.shapefile == nullptr || !texturepagestate.enabled) return;
  // The page selected before is put back afterwards, so the caller's page stays current. If there
  // was none, the referee's page stays selected.
  const int32_t current = texturepagestate.current;
  TXPSelectPage(reftexture.page);
  TXPAddImage(reftexture.shapefile);
  if (current >= 0) TXPSelectPage(current);
}

void PMResetState() {
  markers = MarkerState{};
  reftexture = RefTexture{};
}

// ---- the trophy ------------------------------------------------------------------

namespace {

// The trophy of "PLYRCOMN.VIV": the object "cup", its picture bank
// "cup.fsh" (own block) with the bank's colours, and one instance, made on
// first draw for the renderer of the moment and bound to the player
// skeleton's stick bone.
struct CupState {
  // The object, the bank and the instance are owned and released by PMFreeCup. The picture
  // pointers point into the bank and end with it.
  OriHeader* object = nullptr;
  MemBlock* bank = nullptr;
  uint8_t* pictures[2] = {};      // "CUPS", "CUPB"
  int32_t materials[2] = {-1, -1};
  uint8_t palette[768] = {};
  std::vector<uint8_t> shown[2];  // the pictures in the display's palette
  OriInstance* instance = nullptr;
  bool hardware = false;          // the instance was made for a 3-D back end
};
CupState cupstate;
constexpr const char* kCupTags[2] = {"CUPS", "CUPB"};

// An unpacked 8-bit picture whose rows lie inside the bank.
bool wholepicture(const MemBlock* bank, const uint8_t* shape) {
  // The product is taken in 64 bits so that large dimensions cannot wrap round and pass the test.
  // The right side is what remains of the bank behind this picture's header.
  return shape != nullptr && shapetype(shape) == SHAPE_8 && shapewidth(shape) > 0 && shapeheight(shape) > 0 &&
         static_cast<int64_t>(shaperowbytes(shape)) * shapeheight(shape) <=
             bank->reqsize - (shape - bank->data) - SHAPE_HEADER;
}

// Reads the trophy from "PLYRCOMN.VIV", keeping the current archive. A
// missing object, a refused bank or one without its palette or pictures
// gives no trophy.
bool loadcup() {
  // The archive name is copied before the switch, so that it can be set again afterwards. An empty
  // name means none was current, and that state is restored with null.
  char previous[256] = {};
  std::snprintf(previous, sizeof previous, "%s", getbigfilename());
  CupState c;
  if (RFSetBigByNameChecked("PLYRCOMN.VIV") != nullptr) {
    c.object = oriload("cup", MEM_VMM);
    c.bank = loadfilepackblock0("cup.fsh", MEM_VMM);
  }
  setbigfile(previous[0] != '\0' ? previous : nullptr);
  bool ok = c.object != nullptr && c.bank != nullptr && shapefilevalid(c.bank->data, c.bank->reqsize) != 0 &&
            findshape(c.bank->data, "!pal") != nullptr;
  for (int32_t k = 0; k < 2 && ok; ++k) {
    c.pictures[k] = findshape(c.bank->data, kCupTags[k]);
    // A missing material does not refuse the trophy, as bindcup skips a negative index. A missing
    // or cut-off picture does, and ends the loop.
    c.materials[k] = orifindmaterial(c.object, kCupTags[k]);
    ok = wholepicture(c.bank, c.pictures[k]);
  }
  if (!ok) {
    // Everything was loaded into a local state, so a failure releases just that and leaves
    // cupstate empty. PMLoadCup will then try again at its next call.
    if (c.object != nullptr) oripurge(c.object);
    if (c.bank != nullptr) freeblock(c.bank->data);
    return false;
  }
  PAGetShapefilePal(c.bank->data, c.palette);
  for (int32_t k = 0; k < 2; ++k) {
    const uint8_t* p = c.pictures[k];
    c.shown[k].assign(p, p + SHAPE_HEADER + static_cast<size_t>(shaperowbytes(p)) * static_cast<size_t>(shapeheight(p)));
    std::memset(c.shown[k].data() + 1, 0, 3);  // the copy has no attachments
  }
  // CupState has no destructor that frees anything, so the pointers left in the local copy do no
  // harm. PMLoadCup calls this only while no object is held, so nothing is lost by the overwrite.
  cupstate = std::move(c);
  return true;
}

void freecupinstance() {
  if (cupstate.instance != nullptr) orifreeinstance(cupstate.instance);
  cupstate.instance = nullptr;
}

// The instance for the renderer of the moment, bound to the skeleton.
OriInstance* cupinstance() {
  const Skeleton* skeleton = PMBodySkeleton();
  if (cupstate.object == nullptr || skeleton == nullptr) return nullptr;
  const bool hardware = active3d != nullptr;
  // The instance is reused until the renderer changes between software and 3-D, since its list
  // type is fixed when it is made. The skeleton is bound only at creation, so a reused instance
  // keeps that binding.
  if (cupstate.instance != nullptr && cupstate.hardware == hardware) return cupstate.instance;
  freecupinstance();
  cupstate.instance = orinewinstance(cupstate.object, MEM_VMM, ORI_OWNWORLD | (hardware ? ORI_HARDLIST : ORI_SOFTLIST));
  if (cupstate.instance == nullptr) return nullptr;
  skelfrominstance(cupstate.object, skeleton, cupstate.instance->worldpoints);
  cupstate.hardware = hardware;
  return cupstate.instance;
}

// Binds the pictures: with a back end those drawn into the referee's page
// (which is left bound), in software copies in the display's palette of
// the moment. A picture that cannot be had leaves its material's colour.
void bindcup(OriInstance* inst) {
  oriresetmaterialcolours(inst);
  const bool page = active3d != nullptr && PMBindPage(PMPG_REF) != 0;
  for (int32_t k = 0; k < 2; ++k) {
    if (cupstate.materials[k] < 0) continue;
    uint8_t* picture = nullptr;
    if (active3d != nullptr) {
      // The page's picture numbers for the trophy must follow one another in the order of
      // kCupTags. Without the page, picture stays null and no shape is set.
      if (page) picture = PMPagePicture(PMPG_REF, PMPG_CUPSILVER + k, cupstate.pictures[k], cupstate.palette, 0, 1);
    } else {
      std::vector<uint8_t>& shown = cupstate.shown[k];
      const uint8_t* source = cupstate.pictures[k];
      // The pixels are fetched from the bank again on each draw because the remapping works in
      // place. Remapping the last result would translate indices that are already the display's.
      std::memcpy(shown.data() + SHAPE_HEADER, shapepixels(source), shown.size() - SHAPE_HEADER);
      uint8_t table[256];
      for (int32_t i = 0; i < 256; ++i) {
        const uint8_t* c = cupstate.palette + 3 * i;
        table[i] = static_cast<uint8_t>(closestcolour(static_cast<uint32_t>(c[0]) << 16 | static_cast<uint32_t>(c[1]) << 8 | c[2]));
      }
      remapbytes(shown.data() + SHAPE_HEADER, table, static_cast<int32_t>(shown.size()) - SHAPE_HEADER);
      picture = shown.data();
    }
    if (picture != nullptr) orisetmaterialshape(inst, cupstate.materials[k], picture);
  }
}

}  // namespace

void PMLoadCup(PlayerModel* model) {
  if (PMModelIndex(model) < 0) return;
  // The trophy is read once and shared by later callers. On failure neither flag below is touched.
  if (cupstate.object == nullptr && !loadcup()) return;  // no trophy: he keeps his stick
  // PMDrawCup and the part list both look at this flag, so a trophy without it would not be drawn.
  model->stickinhands = 1;
  model->cup = 1;
}

int32_t PMCupLoaded() { return cupstate.object != nullptr ? 1 : 0; }

OriInstance* PMCupInstance() { return cupstate.instance; }

// Returns 1 only when the trophy was drawn. The instance is posed before the pictures are bound,
// so a failed pose costs no binding.
int32_t PMDrawCup(PlayerModel* model) {
  if (model == nullptr || !model->cup || !model->stickinhands) return 0;
  OriInstance* inst = cupinstance();
  if (inst == nullptr || PMPoseBound(model, inst) == 0) return 0;
  bindcup(inst);
  drawinstance(inst);
  return 1;
}

void PMFreeCup() {
  // The instance goes before the object it was made from. The models' cup flags stay set, but
  // PMDrawCup then finds no object and draws nothing.
  freecupinstance();
  if (cupstate.object != nullptr) oripurge(cupstate.object);
  if (cupstate.bank != nullptr) freeblock(cupstate.bank->data);
  cupstate = CupState{};
}
