// PM*: player models.
//   pmrecord.cpp the 13 models' records as replays and saved games keep
//               them, with their capture and restore
//   pmodel.cpp  the stored 55-byte model record and its checks on restore,
//               model defaults, names and numbers, controller indicator
//               colours and the name plate's model, the penalty-box sitter
//               slots and their checks on restore
//   pmbody.cpp  the bodies and sticks of "PLYRCOMN.VIV", uniforms and
//               jerseys, posing and drawing a model, its plain shadow
//   pmdraw.cpp  level-of-detail distances and the bodies they choose, the
//               paint order of a model's parts on the software path, the
//               arrow to a player out of view, the camera's aim point
//   rsprite.h   the render-to-sprite cache (RS*)
//   pmmodels.cpp the 15 models, InitPlayers and PMFree, positions, the
//               seated pose, the penalty-box sitters ("BOGIE" objects),
//               the setters the game calls (arena/present.h)
//   pmscene.cpp a model's depth, drawing and shadow as a scene object
//   pmlinked.cpp two linked models drawn together, part by part
// Their declarations the game sees are in arena/arena.h, arena/present.h
// and arena/sceneparts.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "arena/arena.h"

inline constexpr int32_t PM_MODELS = 15;        // 12 players, the referee, two sitters
inline constexpr int32_t PM_REFEREE = 12;
inline constexpr int32_t PM_NAMECHARS = 19;     // a name keeps its terminator in 20 bytes
inline constexpr int32_t PM_MARKERSLOTS = 12;
inline constexpr int32_t PM_MARKERPALETTE = 240;  // first palette entry of the indicator colours
inline constexpr int32_t PM_NAMEPLATETICKS = 100;
inline constexpr uint8_t PM_NOLINK = 255;

// What replays and saved files keep of a model, in this order and width,
// little-endian.
#pragma pack(push, 1)
struct PMModelRecord {
  float position[3];
  int32_t heading;  // 16-bit angle
  int32_t number;
  char name[20];
  float bodyscale;
  uint8_t lefthanded;
  uint8_t hands[2];
  uint8_t visor;
  uint8_t goalie;
  uint8_t stickinhands;
  uint8_t side;
  uint8_t facedetail, expression, eyesclosed;
  uint8_t linked;
};
#pragma pack(pop)
static_assert(sizeof(PMModelRecord) == 55);
static_assert(offsetof(PMModelRecord, heading) == 12);
static_assert(offsetof(PMModelRecord, number) == 16);
static_assert(offsetof(PMModelRecord, name) == 20);
static_assert(offsetof(PMModelRecord, bodyscale) == 40);
static_assert(offsetof(PMModelRecord, lefthanded) == 44);
static_assert(offsetof(PMModelRecord, visor) == 47);
static_assert(offsetof(PMModelRecord, side) == 50);
static_assert(offsetof(PMModelRecord, facedetail) == 51);
static_assert(offsetof(PMModelRecord, linked) == 54);

// A penalty-box sitter slot as stored (six of them, 96 bytes).
#pragma pack(push, 1)
struct PMSitterSlot {
  int16_t objectid;  // scene object of the sitter
  uint8_t free;      // 1 when the slot is unused
  uint8_t model;     // 13 home sitter, 14 away sitter
  float seat[3];
};
#pragma pack(pop)
static_assert(sizeof(PMSitterSlot) == 16);
static_assert(offsetof(PMSitterSlot, model) == 3);
static_assert(offsetof(PMSitterSlot, seat) == 4);
inline constexpr int32_t PM_SITTERSLOTS = 6;
static_assert(sizeof(PMSitterSlot) * PM_SITTERSLOTS == 96);

// Model n (0-14) as a match start leaves it: no indicator, no partner, the
// stick in hands, visor on odd models, face morphs off and to be rebuilt,
// its start position and side, goalie for models 5 and 11, referee for 12,
// sitter for 13 and 14 (heading a quarter turn); pose and skeleton are kept.
void PMDefaultModel(PlayerModel* model, int32_t n);

// The stored record of a model.
void PMPackRecord(const PlayerModel* model, PMModelRecord* out);
// Takes a stored record back into model n (0-14) and marks its face for
// rebuilding. A record from a file is not trusted: a side above 2, a
// partner other than 0-12 or 255 (or the model itself), a name without its
// terminator or a position or scale that is not finite gives every stored
// field its start value (PMDefaultModel) instead, and 0 is returned; the
// fields a record does not hold are kept. 1 when taken.
int32_t PMUnpackRecord(const PMModelRecord* record, PlayerModel* model, int32_t n);

// ---- the models' records in replays and saved games (pmrecord.cpp) -------------

// Registers the records of models 0 to count - 1 (at most 13) with the
// replay registry, 55 bytes each in model order, and the capture hook that
// packs them (PMCaptureRecords) before each copy is taken. Called in the
// registration window, after the sitter slots; returns how many were
// registered (those the registry refused are never restored).
int32_t PMRegisterRecords(int32_t count);
// Packs the registered models into their records; position and heading
// are those of the model's game object as the tick left them (its display
// position at lateness 0), so a tick re-run in a replay stores the bytes
// its live run stored, however many frames were drawn in between.
void PMCaptureRecords();
// Takes the restored records back into their models (PMUnpackRecord) and
// packs them again, so that a damaged record no longer stands in the block.
// Returns the number of records that were reset to the start values.
int32_t PMRecordsRestored();
// The record block of model n as registered; null for n outside the
// registered models.
PMModelRecord* PMRecord(int32_t n);
// No records registered (PMFree and the resets call it).
void PMForgetRecords();
// The six sitter slots, the block replays and saved games keep and a
// restore overwrites (PMAddBogie in arena/present.h fills them: the handle
// is the slot, -1 when all six are in use).
PMSitterSlot* PMSitterSlots();
// The restore hook of the player models: first the models' records are
// taken back (PMRecordsRestored); then, for the sitters, a slot with a
// model other than 13 or 14 or a seat that is not finite is freed; every "BOGIE" object of the sitter
// type leaves the scene and each used slot's object is entered again
// (stored ids are never trusted). Marks every face for rebuilding.
int32_t PMSittersRestored();
// The model table, sitters and stored seated pose as before any match.
void PMResetModels();
// A restored sitter table: a used slot whose model is not 13 or 14, or
// whose seat is not finite, is freed. Returns the number of slots freed.
int32_t PMCheckSitterSlots(PMSitterSlot* slots);

// A database name (Latin-1) as the model shows it: at most PM_NAMECHARS
// characters, upper case, accented vowels as plain capitals; out holds 20
// bytes and is always terminated.
void PMNormaliseName(const char* latin1, char* out);
// The number's digits as the shirt shows them: one digit below 10, else
// the tens and the units. Returns the count; negative numbers show 0.
int32_t PMNumberDigits(int32_t number, int32_t* digits);
// Stores the model's number and shown name and draws them on its own
// jersey copy; the referee gets neither.
void PMSetNameNumber(PlayerModel* model, const char* name, int32_t number);

// Indicator colours of the 12 controller slots, on and off (r, g, b).
extern const uint8_t kPMMarkerColours[PM_MARKERSLOTS][2][3];
// The model's controller slot and whether it is lit (the puck carrier).
// A slot outside 0-11 means no slot: the model keeps the plain shadow and
// nothing else changes. The slot's palette entry (240 + slot) and back-end
// colour change only when its state changes, and only turning a slot on
// makes the model the name plate's for the next 100 ticks; the frame loop
// calls this every frame.
void PMSetMarkerColour(PlayerModel* model, int slot, int on);
// Every slot off, its off colour in the palette and for the back end.
void PMResetMarkers();
// 1 while the slot is on.
int32_t PMMarkerOn(int32_t slot);
// The slot's colour (0xRRGGBB), its on or off colour; white for no slot.
uint32_t PMMarkerRGB(int32_t slot);
// The slot's back-end colour (alpha 0xA0), its on or off colour.
uint32_t PMMarkerColour3D(int32_t slot);
// The model whose name plate shows (none) and the tick it was set.
PlayerModel* PMNamePlateModel();
int32_t PMNamePlateTick();
// Clears the name plate's model once its 100 ticks have passed at now;
// the model when its plate still shows.
PlayerModel* PMNamePlateUpdate(int32_t now);

// The face selectors: each stores its value (expression 0-3, others 0 or
// 1; an expression outside 0-3 is ignored) and marks the face for
// rebuilding when it changed.
void PMApplyFaceExpression(PlayerModel* model, int32_t expression);
void PMApplyFaceDetail(PlayerModel* model, int32_t on);
void PMApplyEyesClosed(PlayerModel* model, int32_t on);
// Gloves of a hand (0 left, 1 right) off (1) or on (0).
void PMApplyGloveState(PlayerModel* model, int32_t hand, int32_t state);
// Grapplers: each model's partner is the other (both must be scene models
// 0-12); unlinking clears the partner of every scene model.
void PMApplyLink(PlayerModel* a, PlayerModel* b);
void PMApplyUnlinkAll();

// A roster player's look (PMSetPlayerLook in arena/present.h sets all of
// it for models 0-11): PMSetModelKind rebuilds the body as a skater or a
// goalie of the model's side (models 0-5 home, 6-11 away; others are left
// alone); PMSetAltBody stores the left-handed flag and gives a goalie the
// body with catcher and blocker swapped (a skater's stick set follows the
// flag); PMSetHandedness stores only the flag; PMSetModelScale takes a
// scale from PM_MINSCALE to PM_MAXSCALE, anything else (not a number,
// out of range) gives 1.0.
inline constexpr float PM_MINSCALE = 0.5f, PM_MAXSCALE = 2.0f;
void PMSetModelKind(PlayerModel* model, int32_t goalie);
void PMSetAltBody(PlayerModel* model, int32_t lefthanded);
void PMSetHandedness(PlayerModel* model, int32_t hand);
void PMSetModelScale(PlayerModel* model, float scale);
// The second copy of the player skeleton, through which the partner of a
// linked pair is posed (null while the models are down or without one).
Skeleton* PMPartnerSkeleton();

// Back to the state before any match: markers off, no name plate.
void PMResetState();

// The players' reflection picture on the ice (3-D back end): the shape file
// whose pictures lie on a texture page that other loads may draw over (the
// ice-resurfacing machine's pictures go to the arena's page). Registering
// keeps the page and file (no copy; the caller frees the file and calls
// PMSetRefTexture(-1, nullptr) first). PMAddRefTexture draws the file's
// pictures into their page again; nothing while none is registered or
// without a back end.
void PMSetRefTexture(int32_t page, uint8_t* shapefile);
void PMAddRefTexture();

// The trophy ("cup" and its picture bank "cup.fsh" of "PLYRCOMN.VIV"):
// PMLoadCup (arena.h) reads it once and puts it into the model's hands in
// place of his stick (stick in hands and the cup flag set); without a
// readable trophy the model keeps his stick. PMDrawCup poses the trophy
// with the model's skeleton (it hangs on the stick bone) and draws it,
// textured from the referee's page with a 3-D back end; 1 when drawn.
struct OriInstance;
int32_t PMCupLoaded();
OriInstance* PMCupInstance();
int32_t PMDrawCup(PlayerModel* model);
void PMFreeCup();

// ---- bodies (pmbody.cpp) ---------------------------------------------------------

struct Skeleton;
struct OriHeader;
struct OriInstance;
enum PMBodyKind : int32_t { PMK_SKATER, PMK_GOALIE, PMK_REFEREE, PMK_SITTER };
// The 17 bodies of "PLYRCOMN.VIV" in load order, then its 7 sticks (right
// far, middle, near; left near; goalie far, middle, near); of each triple
// the first is the far (least detailed) version.
inline constexpr int32_t PM_BODIES = 17;
inline constexpr int32_t PM_STICKS = 7;
inline constexpr int32_t PM_OBJECTS = PM_BODIES + PM_STICKS;
enum PMBodyIndex : int32_t {
  PMB_TORSO0, PMB_TORSO1, PMB_TORSO2, PMB_REFEREE, PMB_PLAYER0, PMB_PLAYER1, PMB_PLAYER2, PMB_GOALIE0,
  PMB_GOALIE1, PMB_GOALIE2, PMB_GLGLOV0, PMB_GRGLOV0, PMB_GLGLOV1, PMB_GRGLOV1, PMB_PGLOV0, PMB_PGLOV1, PMB_FISTS,
  PMB_STICK0, PMB_STICK1, PMB_STICK2, PMB_LSTICK2, PMB_GSTICK0, PMB_GSTICK1, PMB_GSTICK2
};
extern const char* const kPMBodyNames[PM_OBJECTS];
// The parts a body may have, looked up by name at load.
inline constexpr int32_t PM_PARTS = 17;
enum PMPartName : int32_t {
  PMN_TORSO, PMN_LUARM, PMN_LLARM, PMN_LHAND, PMN_RUARM, PMN_RLARM, PMN_RHAND, PMN_NECK, PMN_LULEG, PMN_LLLEG,
  PMN_RULEG, PMN_RLLEG, PMN_HEAD, PMN_RFOOT, PMN_LFOOT, PMN_LCUFF, PMN_RCUFF
};
extern const char* const kPMPartNames[PM_PARTS];
// Loads the 17 bodies and 7 sticks from the current archive and binds them
// to the skeleton, which poses them model by model from then on; returns
// how many loaded. A model whose bodies are all missing is not drawn.
// Whatever an earlier call loaded is freed first; the texture pages stay.
int32_t PMLoadCommon(Skeleton* skeleton);
// Loads body or stick `index` from the object file `name` and looks up its
// parts; 1 when loaded.
int32_t PMLoadBody(int32_t index, const char* name);
// The skeleton the bodies are bound to, null before PMLoadCommon.
const Skeleton* PMBodySkeleton();
// The loaded body's index of a part (PMPartName), -1 when it has none.
int32_t PMBodyPart(int32_t body, int32_t part);
// The loaded body, null when missing.
OriHeader* PMBodyObject(int32_t body);
// The bodies a model is drawn with at a view depth: its body, its hand
// overlay, its stick and whether the visor shows (-1 for no body, overlay
// or stick).
struct PMBodyChoice {
  int32_t body = -1;
  int32_t overlay = -1;
  int32_t stick = -1;
  int32_t visor = 0;
};
// The choice by kind and distance: goalies "GOALIE0" beyond distance 6,
// "GOALIE1" beyond distance 10, else "GOALIE2", with the catcher and
// blocker overlay of their hand ("GRGLOV0"/"GLGLOV0" at the first two,
// "GRGLOV1"/"GLGLOV1" nearest); the referee "REFEREE" at every distance
// without an overlay; skaters (and sitters) "PLAYER0" to "PLAYER2" the
// same way, with "FISTS" when the gloves are off, else "PGLOV0" at the
// first two and "PGLOV1" nearest, and the visor at the second and third
// when worn. A model holding his stick (never the referee) has the far
// stick of his set beyond distance 4 in software, else the middle one
// beyond distance 5 and the near one inside it: goalies "gstick0" to
// "gstick2", skaters "stick0" to "stick2" with "lstick2" nearest when
// left-handed.
PMBodyChoice PMChooseBodies(const PlayerModel* model, float depth);
// The choice for the model at the depth, its instances made; a body or
// overlay that is not loaded is -1. Kept for the drawing.
PMBodyChoice PMSelectLOD(PlayerModel* model, float depth);
// The choice the model's last transform made.
PMBodyChoice PMChosenBodies(const PlayerModel* model);
// Palette entries of a uniform bank's "!pal" and pictures: clear (the
// digits' see-through ground), base, trim, stripe, number and its outline.
enum PMUniformIndex : uint8_t { kPMUniClear, kPMUniBase, kPMUniTrim, kPMUniStripe, kPMUniNumber, kPMUniOutline };
// Rows of the jersey back where the name's top and the number's top go.
inline constexpr int32_t PM_NAMEROW = 14;
inline constexpr int32_t PM_NUMBERROW = 26;
// Loads uniform `number` for a side (0 home, 1 away, 2 referee) from
// "uni%04d.viv": its shape bank "uniform" ("!pal", "TORB", "TORF", the
// digits "NUM0".."NUM9" and "ARM0".."ARM9", the textures) and its name
// font "a2z.ffn"; the body and trim colours are the bank's base and trim.
// A missing or refused archive gives the side's default uniform (1 home,
// 2 away, 0 referee); without that the colours of "unicolr.dat" in the
// current archive. The current archive is kept. Models of the side get
// the new jersey with their names and numbers.
void PMLoadUniform(int32_t side, int32_t number);
// The uniform number a side's archive came from (-1 none loaded).
int32_t PMUniformNumber(int32_t side);
// A picture of the side's uniform bank by tag; null without one.
uint8_t* PMUniformShape(int32_t side, const char* tag);
// The model's jersey back is the side's "TORB" (copy 0, shared) or its own
// copy with its name and number drawn on (copy 1).
void PMSetTorsoShape(PlayerModel* model, int32_t side, int32_t copy);
// Draws the model's name and number on its own jersey copy again.
void PMPaintTorso(PlayerModel* model);
// The model's jersey back: its own copy in the bank's colours (shown 0) or
// remapped to the display's palette (shown 1), or the side's shared
// picture; null without a uniform.
const uint8_t* PMTorsoShape(const PlayerModel* model, int32_t shown);
// A side's body (0) or trim (1) colour, 0xRRGGBB.
uint32_t PMUniformRGB(int32_t side, int32_t which);
// Uniform `number`'s two colours from a table image; 0 when the image is
// not a table or lacks the number.
int32_t PMUniformColours(const uint8_t* table, int32_t size, int32_t number, uint32_t* out);
// Gives scene model `model` its side and kind (skater, goalie, referee,
// sitter) and an instance of the matching body.
void PMSetBody(PlayerModel* model, int32_t side, int32_t kind);
int32_t PMHasBody(const PlayerModel* model);
// Poses the model's body and hand overlay for the view being drawn
// and stick (skeleton points from its pose, its heading and position), choosing them
// by its distance (PMSelectLOD), and projects them; 0 without a body.
int32_t PMBodyTransform(PlayerModel* model);
// The same through a given skeleton (null: the shared one) into a given
// buffer of posed points, PM_POSEDVALUES floats in view space (null: the
// shared buffer, which the next model's posing overwrites).
inline constexpr int32_t PM_POSEDVALUES = 3 * 64;
int32_t PMPoseWith(PlayerModel* model, Skeleton* skeleton, float* posed);
// The instance of the model's chosen body (which 0), hand overlay (1) or
// stick (2), null when none; its visor instance (made on first use).
OriInstance* PMBodyInstance(const PlayerModel* model, int32_t which);
OriInstance* PMVisorInstance(const PlayerModel* model);
// Gives an instance of the model's bodies his side's colours and pictures.
void PMDressInstance(OriInstance* instance, const PlayerModel* model);
// Poses another instance bound to the same skeleton (the face) with the
// model's pose, heading and position, and projects it; 0 without it.
int32_t PMPoseBound(PlayerModel* model, OriInstance* instance);
int32_t PMBodyDepth(const PlayerModel* model);
// The posed body's point count and point i in the camera's frame (null
// without a body or for i out of range); the overlay's are its own.
int32_t PMBodyPointCount(const PlayerModel* model);
const float* PMBodyViewPoint(const PlayerModel* model, int32_t i);
// Draws the posed body, then its hand overlay, in the side's colours, then
// the stick, the face and, for a skater with the visor at mid and near
// detail, the visor (before the body when he faces away, PMFacesAway).
void PMBodyDraw(PlayerModel* model);
// The off-screen arrowhead of a quadrant (0 down, 1 right, 2 up, 3 left;
// its tip the shape's centre) from "marks", null when not loaded.
const uint8_t* PMMarkShape(int32_t quadrant);
// 1 when the model's front points away from the camera of the view.
int32_t PMFacesAway(const PlayerModel* model);

// Seated figures on the benches: the side's figure (uniform colours, the
// stored seated pose, facing +x) at a world point. Nothing while the
// ice-resurfacing machine is out or behind the camera. In software a figure
// nearer than depth PM_BENCHNEAR is not drawn, a farther one is drawn from
// the render-to-sprite cache, keyed by side, seat and the direction from
// the view point (PMBenchKey), rendered into a new picture when none fits.
// 1 drawn as a picture, 2 drawn as the figure itself, 0 nothing drawn.
inline constexpr float PM_BENCHNEAR = 500.0f;
int32_t PMDrawBenchFigure(int32_t side, const float* point, const float* viewpoint, int32_t seat);
int32_t PMBenchKey(int32_t side, int32_t seat, const float* point, const float* viewpoint);
// Frees the bodies, sticks, faces, masks, trophy, uniforms and the texture
// pages.
void PMFreeBodies();

// The plain shadow on the ice of a model without a controller: quads of
// world points (four corners each, y 0). First the body quad from the
// shoulders and hips, each corner pushed 30 (shoulders) or 20 (hips) away
// from their middle; then quads around joint segments laid on the ice,
// half-widths at their ends: the forearms (wrist 20, elbow 15), the stick
// (butt to heel, 8 and 8) while held, and nearer than distance 6 the legs
// (ankle to hip, 30 and 20) and upper arms (elbow to shoulder, 20 and 15).
// A segment of zero length gives no quad. Returns the count written (at
// most `room`); 0 without a skeleton.
inline constexpr int32_t PM_SHADOWQUADS = 9;
int32_t PMShadowQuads(const PlayerModel* model, float depth, float (*quads)[4][3], int32_t room);

// ---- level of detail and paint order (pmdraw.cpp) ------------------------------

inline constexpr int32_t PM_LODCOUNT = 11;
// Base distances, multiplied by the detail scale.
extern const float kPMLODBase[PM_LODCOUNT];
// The detail multiplier the game may set (1.0).
extern float pmdetailmultiplier;
// Recomputes the 11 distances from the view's projection scale: base x
// scale x 0.002 x multiplier, and x 0.33 more when "Player Detail" is off.
void PMSetLODDistances();
float PMLODDistance(int32_t index);
// The body version for a view depth: 0 far (beyond distance 6), 1 middle
// (beyond distance 10), 2 near.
int32_t PMBodyLevel(float depth);

// The parts the software path paints, in the order they are listed.
enum PMPart : int32_t {
  PMP_LLARM, PMP_LUARM, PMP_RLARM, PMP_RUARM, PMP_LSHIN, PMP_LTHIGH, PMP_RSHIN, PMP_RTHIGH,
  PMP_HEAD, PMP_TORSO, PMP_RHAND, PMP_LHAND, PMP_STICK, PMP_RFOOT, PMP_LFOOT, PMP_COUNT
};
// View depths of the joints the parts hang on.
struct PMJointDepths {
  float lwrist, lelbow, rwrist, relbow, lknee, lhip, rknee, rhip, head, back, stikbutt, stikheel, rankle, lankle;
};
// One entry of the paint list: its key (even for the model, odd for its
// partner) and the part.
struct PMPartEntry {
  int32_t key;
  int32_t part;
};
// Camera quadrant of a model from the camera's angle of it and its heading
// (16-bit angles).
int32_t PMQuadrant(int32_t cameraangle, int32_t heading);
// Part bias by goalie (1) or skater (0), quadrant and part slot (0-13).
int32_t PMPartBias(int32_t goalie, int32_t quadrant, int32_t slot);
// Appends the model's parts to out (room for PMP_COUNT entries) with keys
// base + 2 x (rounded joint depth + bias); returns the count. The stick
// comes only when held, the feet only for skaters that are not sitters.
int32_t PMBuildPartList(const PMJointDepths& depths, int32_t goalie, int32_t sitter, int32_t stick,
                        int32_t lefthanded, int32_t quadrant, int32_t base, PMPartEntry* out);
// Sorts the list by key, largest (farthest) first.
void PMSortParts(int32_t n, PMPartEntry* parts);

// Grapplers (pmlinked.cpp), on the software path: of two models linked both
// ways, both drawn by the scene and within PM_LINKRANGE of each other, the
// farther draws both and the nearer nothing (at equal depth the lower model
// number draws). PMLinkRole answers 1 for the one that draws both (its
// partner written), -1 for the one that draws nothing, 0 for a model drawn
// on its own. PMDrawLinkedPair poses the model through the shared skeleton
// and the partner through the second one (PMPartnerSkeleton; the shared one
// without it), each with his own pose, and paints the parts of both in one
// order, farthest key first (keys even for the model, odd for the partner);
// 0 when either cannot be posed.
inline constexpr float PM_LINKRANGE = 200.0f;
int32_t PMLinkRole(const PlayerModel* model, PlayerModel** partner);
int32_t PMDrawLinkedPair(PlayerModel* model, PlayerModel* partner);

// Where the arrow to a controlled player out of view stands: the direction
// fixatan2(view x, -view z) as a unit step on the screen (x right, y down:
// behind the camera is down, to the right is right), from the window
// centre until it meets the window border less 8 pixels. Writes the
// arrow's point and returns the quadrant of the direction (0 down, 1
// right, 2 up, 3 left). PMDrawOffscreenArrow (sceneparts.h) draws a filled
// arrowhead there in the slot's colour (palette entry 240 + slot in
// software) for a model with a controller slot that is out of view.
int32_t PMArrowPlace(float viewx, float viewz, int32_t centrex, int32_t centrey, int32_t halfwidth,
                     int32_t halfheight, int32_t* x, int32_t* y);

// The camera's aim point at a model whose head stands headheight above its
// position: the height scaled by 1.0 within 500 of point, 0.5 beyond 2000
// and linearly between, added to the model's position.
void PMHeadTarget(const PlayerModel* model, float headheight, const float* point, float* out);
