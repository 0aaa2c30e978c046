// What the arena's files share: the loaded models and their named parts,
// points and materials, the board-and-glass records, the remap tables and
// the replayed state block. Only src/arena/arena*.cpp include it; everyone
// else goes through arena.h, arenaparts.h and sceneparts.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

struct OriHeader;
struct OriInstance;

inline constexpr int32_t kArenaRecords = 34;     // 0-27 sections, 28-33 door rows 0-5
inline constexpr int32_t kArenaDoorRows = 6;
inline constexpr int32_t kArenaFirstDoorRow = 28;
inline constexpr int32_t kArenaGlassRecords = 30;  // records that can hold a broken pane
inline constexpr int32_t kArenaMaxColumns = 20;
inline constexpr int32_t kArenaMaxTopEdges = 8;
inline constexpr int32_t kArenaBenchSeats = 7;
inline constexpr int32_t kArenaBoxSeats = 3;
inline constexpr int32_t kArenaFlashes = 40;
inline constexpr int32_t kArenaPuckViews = 18;
// The advertising bit of a board material's texture word: the face shows an
// advertisement, its material (2 to 47) the far picture of three in a row
// (far, middle, near).
inline constexpr uint32_t kArenaAdvertisingBit = 1u << 22;
inline constexpr int32_t kArenaFirstAdMaterial = 2, kArenaLastAdMaterial = 47;
// How far to step from an advertisement's far material by the depth of its
// nearest corner: 2 (near) below 1000, 1 (middle) below 4000, else 0.
int32_t ARENAAdStep(float depth);

// One board-and-glass record. Face lists are slices of the shared list.
struct ArenaSection {
  int32_t inview = 0;
  int32_t facing = 0;                // inner face turned to the camera
  int32_t part = -1;                 // "side%d"
  int32_t backpart = -1;             // "bside%d" (back end only), -1 none
  int32_t boardstart = 0, boardcount = 0;
  int32_t glassstart = 0, glasscount = 0;
  int32_t glasslinestart = 0, glasslinecount = 0;
  int32_t linestart = 0, linecount = 0;
  int32_t topedges[kArenaMaxTopEdges][2] = {};  // point pairs of the top edges
  int32_t topcount = 0;
  // "bside" glass faces in the order of the glass faces above (back end);
  // empty (backglasscount 0) when they do not match face for face, which
  // turns the pane substitution of this record off.
  int32_t backglassstart = 0, backglasscount = 0;
  int32_t broken = -1;               // broken glass face, -1 none
  int32_t columns[kArenaMaxColumns] = {};  // named point indices (records 0-3)
  int32_t columncount = 0;
};

// The arena state block, stored in replays, saved games and highlights.
struct ArenaStateBlock {
  // The goal lamp's words, kept zero in the block: the lamp is not
  // replayed (arenaglass.cpp keeps it live).
  int32_t lampon;          // 0 or 1
  int32_t lampside;        // 0 lights the +z end, 1 the -z end
  int32_t lampstart;       // timer tick
  int32_t lampzero;        // always 0
  uint8_t doors[8];        // 0 closed, 1 open
  int32_t flashrate;       // 0-65535
  int32_t shakeside;       // 0-3
  int32_t shakecolumn;     // the hit column
  int32_t shakefirst, shakelast;
  int32_t shakestrength;
  int32_t shakestart;
  int32_t shakerunning;
  float shardpoint[3];     // the impact point
  int32_t shardrecord;     // record of the broken pane, -1 none
  int32_t shardface;       // its face, -1 none
  int32_t shardmode;       // 4: the puck broke it, else a player
  int32_t shardheight;     // whole part of the impact's y
  int32_t shardstart;
  int32_t shardrunning;
  uint8_t unused[20];
};
static_assert(sizeof(ArenaStateBlock) == 112);
static_assert(offsetof(ArenaStateBlock, doors) == 16);
static_assert(offsetof(ArenaStateBlock, flashrate) == 24);
static_assert(offsetof(ArenaStateBlock, shardpoint) == 56);
static_assert(offsetof(ArenaStateBlock, shardrunning) == 88);

struct ArenaNet {
  OriHeader* object = nullptr;
  OriInstance* instance[2] = {};   // nets 0 and 1
  int32_t parts[6] = {-1, -1, -1, -1, -1, -1};  // LPOST RPOST XPOST CNTRPOST MESH TOP
  int32_t lpost = -1, rpost = -1;  // named points
};

struct ArenaData {
  int32_t type = 0, value = 0;
  int32_t rinkflag = 0;            // cleared for arena types 7, 11 and 18
  OriHeader* boardsobject = nullptr;
  OriInstance* boards = nullptr;
  uint8_t* boardshapes = nullptr;  // "BRDS_%02d.FSH"
  int32_t boardpage = -1;          // its texture page "boards" (back end)
  uint32_t boardrgb = 0;           // from "!pal" at the first pixel of "SWCH"
  uint8_t* lampshapes[4] = {};     // GLOF GLON PLOF PLON
  ArenaNet lonet, hinet;
  float netpos[2][3] = {};
  int16_t netangle[2] = {};
  int32_t netsshown = 0;
  int32_t netobjects[4] = {-1, -1, -1, -1};
  // Board planes and their whole parts.
  float minx = -2040, maxx = 2040, minz = -4800, maxz = 4800;
  // Named points (-1 missing).
  int32_t rlite[2] = {-1, -1}, glite[2] = {-1, -1};
  int32_t goal[2] = {-1, -1};
  int32_t doorpoint[kArenaDoorRows] = {-1, -1, -1, -1, -1, -1};
  int32_t benchx = -1, benchdiv = -1, benchz[2] = {-1, -1};
  int32_t benchseat[2][kArenaBenchSeats] = {};
  int32_t benchseats[2] = {};
  int32_t penboxt[2] = {-1, -1}, penboxz[2] = {-1, -1};
  int32_t boxseat[2][kArenaBoxSeats] = {};
  int32_t boxseats[2] = {};
  float glassb00 = 168, glassgt004y = 408, glassgt004z = 1440, glassgt007z = 3840, glassgt302y = 672;
  // Parts of the board model.
  int32_t exits[3] = {-1, -1, -1};  // p_exit0 p_exit1 z_exit
  int32_t penparts[5] = {-1, -1, -1, -1, -1};  // penboxz0 penboxz1 penboxt0 penboxt1 penback
  int32_t benchparts[4] = {-1, -1, -1, -1};    // benchz0 benchz1 benchdiv benchbck
  // Materials of the board model.
  int32_t glassmat = -1, glassbkmat = -1, glasslinemat = -1, topmat = -1, flatmat = -1;
  int32_t redmat = -1, bluemat = -1, brln = -1, bbln = -1, creasemat = -1;
  int32_t doormorph[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  ArenaSection sections[kArenaRecords];
  std::array<int32_t, 4096> facelist{};
  int32_t facelistused = 0;
  uint8_t* redtable = nullptr;     // antialiasing tables ("AALIAS")
  uint8_t* bluetable = nullptr;
  uint8_t* boardtable = nullptr;   // the board colour from "SWCH": top edges
  uint8_t* whitetable = nullptr;   // glass turned to the camera: its top edges
  uint8_t* glasslinetable = nullptr;  // glass turned away: its top edges
  int32_t lightmode = 0;
  float lightlevel = 1.0f;
  uint8_t* lightset = nullptr;     // "lite_%02d.fsh"
  int32_t lightpage = -1;          // its texture page "lites" (back end)
  int32_t lightsetnumber = -1;
  uint8_t* teamflagfile[2] = {};   // "iflag_%2d.fsh" of sides with team values 26-45
  uint8_t* teamflag[2] = {};       // its picture "FLAG"
  int32_t teamflagvalue[2] = {-1, -1};
  int32_t roofflagplaced[2] = {};  // with a back end: the flag stands on the page "roof"
  // The crowd: model, instance, pictures; parts lowercrd uppercrd highcrd
  // flashy spotty; the nine flashing corner materials; "fla0", "fla1".
  OriHeader* crowdobject = nullptr;
  OriInstance* crowd = nullptr;
  uint8_t* crowdshapes = nullptr;
  int32_t crowdpage = -1;          // its texture page "crowd" (back end)
  int32_t crowdparts[5] = {-1, -1, -1, -1, -1};
  int32_t crowdcorners[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
  uint8_t* flashshapes[2] = {};
  // The roof: model, instance, pictures; parts rafters bnnr roof; the
  // flag materials FCAN (side 0) and FUSA (side 1).
  OriHeader* roofobject = nullptr;
  OriInstance* roof = nullptr;
  uint8_t* roofshapes = nullptr;
  int32_t roofpage = -1;           // its texture page "roof" (back end)
  int32_t roofparts[3] = {-1, -1, -1};
  int32_t roofflagmaterial[2] = {-1, -1};
  // The puck's pictures "puck_%02d" (its 18 views "0000"-"0017"), their
  // texture page "puck" (back end); no views when the file is missing or
  // lacks one, and the puck is drawn as a plain quad.
  uint8_t* puckshapes = nullptr;
  int32_t puckpage = -1;
  uint8_t* puckviews[kArenaPuckViews] = {};
  bool rink = false;               // the rink loaded on the boards
  bool loaded = false;
};
extern ArenaData arena;
extern ArenaStateBlock arenastate;

// Remap tables of the software path (256 entries each).
enum ArenaRemap : int32_t {
  ARENA_DESATURATED, ARENA_BRIGHT, ARENA_LIGHT, ARENA_DARK, ARENA_DIM, ARENA_ARENAREMAP, ARENA_SHADOW, ARENA_REMAPS
};
extern uint8_t arenaremaps[ARENA_REMAPS][256];

// The faces of a part of a model (a listed part or a range); empty when
// the part is missing.
std::vector<int32_t> arenapartfaces(OriHeader* object, int32_t part);

// The shards of the broken pane (arenaglass.cpp), drawn in place of the
// broken face: software through the remap table in force for shards 0-3
// and the desaturated or dim table for the rest (the table in force is
// restored), a back end in the shards' eight colours. The number drawn.
int32_t ARENADrawShards();

// A texture page of its own (back end) holding one shape file's pictures,
// made current so that instances bound next take their coordinates from
// it; -1 when no slot is free. arenarestorepage gives the page selected
// before back. flags: further creation flags (TXPC_1555 for pictures whose
// see-through surround must stay see-through on the page).
int32_t arenaaddpage(const char* name, uint8_t* shapefile, int32_t* selected, uint32_t flags = 0);
void arenarestorepage(int32_t selected);

// The spotlights (arenalights.cpp): made at load, swept and set to the
// camera per view (ARENAProjectModels), freed with the arena.
void ARENACreateSpotlights();
void ARENAFreeSpotlights();
void ARENASweepSpotlights();

// The crowd (arenacrowd.cpp): loading and freeing with the arena, its
// projection per view, drawing its tiers and flashes (ARENADrawCrowd's
// last step), the flash slots back to free.
void ARENALoadCrowd();
void ARENAFreeCrowd();
void ARENAProjectCrowd();
void ARENADrawCrowdModel();
void ARENADrawFlashes();
void ARENAFlashesResetState();

// The roof (arenaroof.cpp): loading (after the team flags, which it binds)
// and freeing; the ceiling and low rafters in the background pass; the
// high rafters, banner and flags after the scene objects (software).
void ARENALoadRoof(int32_t type);
void ARENAFreeRoof();
void ARENADrawRoof();
void ARENADrawRoofNear();

// Loads light set n ("lite_%02d.fsh" of "ARENA.VIV") in place of the one
// loaded; frees it.
void ARENALoadLightSet(int32_t set);
void ARENAFreeLightSet();
// With a back end and the spotlights on: the light spots of the four
// spotlights over the crowd's "spotty" faces, from the page "lites".
void ARENADrawLightSpots();

// Builds the board-and-glass records from the loaded board model.
void ARENABuildSections();
// The world position of a named point of the board model.
bool arenapoint(int32_t named, float* out);
// The flash rate's keyframe hooks (the block carries the rate as keyframes
// took it) and the reset of the values the flow sets (no flashes, the goal
// lamp out).
void ARENAFlashRateCapture();
void ARENAFlashRatePass(const uint8_t* block);
void ARENAFlashRateResetState();
// Re-applies the doors and the glass from the state block after a restore.
int32_t ARENARestored();
// Stops the glass shake and the shards and puts the columns at rest.
void arenaglassstop();
// Back to no arena (the arena reset and ARENAFree).
void arenaglassreset_state();
// Sets door n's morph from the state block (weight 1 closed, 0 open).
void ARENAApplyDoor(int32_t n);
// A colour (0xRRGGBB) as the window or the back end takes it.
uint32_t ARENAPixelOf(uint32_t rgb);
// Without a board model: the flat stand-in colours join the "render" range.
void ARENAStandInColours();
// The puck's pictures (arenapuck.cpp): loaded with the arena (into the
// page "puck" with a back end) when the file holds all 18 views, else
// reported on the load watcher and left out; freed with the arena.
void ARENALoadPuck(int32_t type);
void ARENAFreePuck();
// The puck sprite without the in-net test (a net draws the puck it holds).
void ARENAPuckDrawInNet();
// Writes the fallback and marker colours (RGB triples); their count.
int32_t ARENAFallbackColours(uint8_t* rgb);
