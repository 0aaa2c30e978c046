// Loading and freeing the arena: the board model (whose floor holds the
// rink's lines) with its textures, the goal nets, the scoreboard and the
// rink; the named points, parts and materials the per-frame code needs;
// the doors, the net placement, the seats; the replayed state block.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "arena/arena.h"
#include "arena/arena_internal.h"
#include "arena/arena_testseam.h"
#include "arena/arenaparts.h"
#include "arena/doors.h"
#include "arena/icemachine.h"
#include "arena/rink.h"
#include "arena/scene.h"
#include "arena/sceneparts.h"
#include "arena/scoreboard.h"
#include "arena/replay.h"
#include "cmn/archive.h"
#include "cmn/memory.h"
#include "cmn/timer.h"
#include "graphics/aalines.h"
#include "graphics/backend.h"
#include "graphics/dispmgr.h"
#include "graphics/object.h"
#include "graphics/palmanager.h"
#include "graphics/shapes.h"
#include "graphics/texpage.h"
#include "graphics/view.h"
#include "match/calltrace.h"
#include "shell/resfile.h"

ArenaData arena;
ArenaStateBlock arenastate{};

namespace {

// The sides' team values live apart from the loaded arena: the match-up
// screen sets them before ARENALoad, which starts from an empty arena.
int32_t teamvalues[2] = {};

std::string num(int32_t v) { return std::to_string(v); }

// Without a board model (no arena archive): the bench doors and the box
// seats of our board layout, the seats behind the +x boards, the home box
// toward -z, seat 2 nearest the box door.
constexpr ArenaPoint kBenchDoorFallback[2] = {{-2184.0f, 0.0f, -144.0f}, {-2184.0f, 0.0f, 144.0f}};
constexpr ArenaPoint kBoxSeatFallback[2][3] = {
    {{2280.0f, 0.0f, -408.0f}, {2280.0f, 0.0f, -312.0f}, {2280.0f, 0.0f, -216.0f}},
    {{2280.0f, 0.0f, 408.0f}, {2280.0f, 0.0f, 312.0f}, {2280.0f, 0.0f, 216.0f}},
};

int32_t namedpoint(const char* name) {
  return arena.boardsobject != nullptr ? orifindnamedpoint(arena.boardsobject, name) : -1;
}
int32_t part(const char* name) { return arena.boardsobject != nullptr ? orifindpart(arena.boardsobject, name) : -1; }
int32_t mat(const char* name) {
  return arena.boardsobject != nullptr ? orifindmaterial(arena.boardsobject, name) : -1;
}

float pointx(int32_t n, float fallback) {
  float p[3];
  return arenapoint(n, p) ? p[0] : fallback;
}
float pointy(int32_t n, float fallback) {
  float p[3];
  return arenapoint(n, p) ? p[1] : fallback;
}
float pointz(int32_t n, float fallback) {
  float p[3];
  return arenapoint(n, p) ? p[2] : fallback;
}

// Seats named prefix + side + k, from 0 up to the first missing name.
int32_t seatlist(const char* prefix, int32_t side, int32_t* out, int32_t max) {
  int32_t n = 0;
  for (; n < max; ++n) {
    char name[12];
    std::snprintf(name, sizeof name, "%s%d%d", prefix, side, n);
    const int32_t p = namedpoint(name);
    if (p < 0) break;
    out[n] = p;
  }
  return n;
}

void freelinetables() {
  for (uint8_t** t : {&arena.redtable, &arena.bluetable, &arena.boardtable, &arena.whitetable, &arena.glasslinetable}) {
    if (*t != nullptr) freeblock(*t);
    *t = nullptr;
  }
}

void freenet(ArenaNet& net) {
  for (OriInstance*& i : net.instance) {
    if (i != nullptr) orifreeinstance(i);
    i = nullptr;
  }
  if (net.object != nullptr) oripurge(net.object);
  net = ArenaNet{};
}

void loadnet(ArenaNet& net, const char* name) {
  net.object = oriload(name, MEM_VMM);
  if (net.object == nullptr) return;
  const uint32_t options = active3d != nullptr ? (ORI_SOFTLIST | ORI_HARDLIST) : ORI_SOFTLIST;
  for (OriInstance*& i : net.instance) i = orinewinstance(net.object, MEM_VMM, options);
  const char* parts[6] = {"LPOST", "RPOST", "XPOST", "CNTRPOST", "MESH", "TOP"};
  for (int32_t k = 0; k < 6; ++k) net.parts[k] = orifindpart(net.object, parts[k]);
  net.lpost = orifindnamedpoint(net.object, "LPOST");
  net.rpost = orifindnamedpoint(net.object, "RPOST");
}

// Places both detail levels of a net at its stored point and heading.
void placenet(int32_t goal) {
  const float a = static_cast<float>(arena.netangle[goal]) * (6.283185307f / 65536.0f);
  const float c = std::cos(a), s = std::sin(a);
  // A turn about y: x' = x c + z s, z' = -x s + z c.
  const float m[9] = {c, 0.0f, -s, 0.0f, 1.0f, 0.0f, s, 0.0f, c};
  for (ArenaNet* net : {&arena.lonet, &arena.hinet}) {
    OriInstance* i = net->instance[goal];
    if (i == nullptr) continue;
    orisetinstancematrix(i, m);
    orisetinstancepos(i, arena.netpos[goal]);
  }
}

// The page "boards": the board textures drawn in and kept, so that the
// scoreboard's clock and the resurfacer's roller can be copied into it
// later. The page selected before stays selected.
void addboardpage() {
  int32_t selected = -1;
  arena.boardpage = arenaaddpage("boards", arena.boardshapes, &selected);
  arenarestorepage(selected);
}

// The board textures: the page "boards" with a back end, the palette
// manager's bank in software; the board colour from the swatch.
void loadboardshapes(int32_t type) {
  char name[24];
  std::snprintf(name, sizeof name, "BRDS_%02d.FSH", type);
  arena.boardshapes = loadshapefile(name, MEM_VMM);
  if (arena.boardshapes == nullptr) return;
  if (active3d != nullptr) addboardpage();
  else PAAddBank(arena.boardshapes);
  uint8_t* swatch = findshape(arena.boardshapes, "SWCH");
  uint8_t* pal = findshape(arena.boardshapes, "!pal");
  if (swatch != nullptr && pal != nullptr && shapetype(swatch) == 0x7B && shapewidth(swatch) > 0 &&
      shapeheight(swatch) > 0) {
    const int32_t index = shapepixels(swatch)[0];
    const int32_t count = shapewidth(pal);
    if (index < count) {
      const uint8_t* rgb = shapepixels(pal) + 3 * index;
      arena.boardrgb = (uint32_t{rgb[0]} << 16) | (uint32_t{rgb[1]} << 8) | rgb[2];
    }
  }
  const char* lamps[4] = {"GLOF", "GLON", "PLOF", "PLON"};
  for (int32_t k = 0; k < 4; ++k) arena.lampshapes[k] = findshape(arena.boardshapes, lamps[k]);
}

// Points, planes, parts, materials and seat lists of the board model.
void readboardnames() {
  arena.minx = pointx(namedpoint("minx"), -2040.0f);
  arena.maxx = pointx(namedpoint("maxx"), 2040.0f);
  arena.minz = pointz(namedpoint("minz"), -4800.0f);
  arena.maxz = pointz(namedpoint("maxz"), 4800.0f);
  arena.rlite[0] = namedpoint("rlite0");
  arena.rlite[1] = namedpoint("rlite1");
  arena.glite[0] = namedpoint("glite0");
  arena.glite[1] = namedpoint("glite1");
  arena.goal[0] = namedpoint("goal0");
  arena.goal[1] = namedpoint("goal1");
  for (int32_t d = 0; d < kArenaDoorRows; ++d) {
    char name[8];
    std::snprintf(name, sizeof name, "door%02d", d);
    arena.doorpoint[d] = namedpoint(name);
  }
  arena.benchx = namedpoint("benchx");
  arena.benchdiv = namedpoint("benchdiv");
  arena.benchz[0] = namedpoint("benchz0");
  arena.benchz[1] = namedpoint("benchz1");
  arena.penboxt[0] = namedpoint("penboxt0");
  arena.penboxt[1] = namedpoint("penboxt1");
  arena.penboxz[0] = namedpoint("penboxz0");
  arena.penboxz[1] = namedpoint("penboxz1");
  for (int32_t side = 0; side < 2; ++side) {
    arena.benchseats[side] = seatlist("pbench", side, arena.benchseat[side], kArenaBenchSeats);
    arena.boxseats[side] = seatlist("penbox", side, arena.boxseat[side], kArenaBoxSeats);
  }
  arena.glassb00 = pointy(namedpoint("b00"), 168.0f);
  arena.glassgt004y = pointy(namedpoint("gt004"), 408.0f);
  arena.glassgt004z = std::fabs(pointz(namedpoint("gt004"), 1440.0f));
  arena.glassgt007z = std::fabs(pointz(namedpoint("gt007"), 3840.0f));
  arena.glassgt302y = pointy(namedpoint("gt302"), 672.0f);
  const char* exits[3] = {"p_exit0", "p_exit1", "z_exit"};
  for (int32_t k = 0; k < 3; ++k) arena.exits[k] = part(exits[k]);
  const char* pen[5] = {"penboxz0", "penboxz1", "penboxt0", "penboxt1", "penback"};
  for (int32_t k = 0; k < 5; ++k) arena.penparts[k] = part(pen[k]);
  const char* bench[4] = {"benchz0", "benchz1", "benchdiv", "benchbck"};
  for (int32_t k = 0; k < 4; ++k) arena.benchparts[k] = part(bench[k]);
  arena.glassmat = mat("glass");
  arena.glassbkmat = mat("glassbk");
  arena.glasslinemat = mat("glassline");
  arena.topmat = mat("topboards");
  arena.flatmat = mat("flatboards");
  arena.redmat = mat("fat_red_lines");
  arena.bluemat = mat("fat_blue_lines");
  arena.brln = mat("BRLN");
  arena.bbln = mat("BBLN");
  arena.creasemat = mat("crease");
}

// The file colour (0xRRGGBB) of a material of the board model; black when
// the model has no such material.
uint32_t boardcolour(const char* material) {
  const int32_t m = mat(material);
  return m >= 0 ? origetmaterial(arena.boardsobject, m)->colour & 0xFFFFFFu : 0u;
}

void putrgb(uint32_t c, uint8_t* out) {
  out[0] = static_cast<uint8_t>(c >> 16);
  out[1] = static_cast<uint8_t>(c >> 8);
  out[2] = static_cast<uint8_t>(c);
}

// The board materials' colours join the "render" range before it is built.
void addarenacolours() {
  if (scene.renderrange < 0 || arena.boardsobject == nullptr) return;
  const int32_t count = arena.boardsobject->materialcount;
  std::vector<uint8_t> rgb(3 * static_cast<size_t>(count + 1 + 64));
  int32_t n = ARENAFallbackColours(rgb.data());
  for (int32_t m = 0; m < count; ++m) putrgb(origetmaterial(arena.boardsobject, m)->colour, rgb.data() + 3 * n++);
  putrgb(arena.boardrgb, rgb.data() + 3 * n++);
  PAAddFixedColours("arena", scene.renderrange, n, rgb.data(), 0);
}

// The flag picture of each side whose team value lies in 26-45, for the
// roof's two flag materials (loaded before the roof, which places them).
void loadteamflags() {
  for (int32_t side = 0; side < 2; ++side) {
    const int32_t value = teamvalues[side];
    if (value < kArenaFlagFirst || value > kArenaFlagLast) continue;
    char name[24];
    std::snprintf(name, sizeof name, "iflag_%2d.fsh", value);
    arena.teamflagfile[side] = loadshapefile(name, MEM_VMM);
    if (arena.teamflagfile[side] == nullptr) continue;
    // With a back end the roof puts the picture on its own page; in
    // software its colours join the palette.
    if (active3d == nullptr) PAAddBank(arena.teamflagfile[side]);
    arena.teamflag[side] = findshape(arena.teamflagfile[side], "FLAG");
    arena.teamflagvalue[side] = value;
  }
}

void loadboards(int32_t type) {
  char name[16];
  std::snprintf(name, sizeof name, "BRDS_%02d", 0);
  arena.boardsobject = oriload(name, MEM_VMM);
  loadboardshapes(type);
  if (arena.boardsobject == nullptr) return;
  // Its own world points: the door morphs move them, never the model's.
  const uint32_t options = ORI_OWNWORLD | (active3d != nullptr ? (ORI_SOFTLIST | ORI_HARDLIST) : ORI_SOFTLIST);
  arena.boards = orinewinstance(arena.boardsobject, MEM_VMM, options);
  if (arena.boards == nullptr) return;
  oricopypoints(arena.boards);
  // The board pictures (the advertisements) bound by their tags; with a
  // back end while the page "boards" is current, so that the faces take
  // their places on it.
  if (arena.boardshapes != nullptr) {
    const int32_t selected = texturepagestate.current;
    const bool page = active3d != nullptr && arena.boardpage >= 0;
    if (page) TXPSelectPage(arena.boardpage);
    orisetdefaultmaterialtextures(arena.boards, arena.boardshapes);
    if (page) arenarestorepage(selected);
  }
  readboardnames();
  addarenacolours();
}

}  // namespace

int32_t arenaaddpage(const char* name, uint8_t* shapefile, int32_t* selected, uint32_t flags) {
  *selected = texturepagestate.current;
  const int32_t page = TXPCreatePage(name, TXPC_KEEP | TXPC_OWNCOLOURS | flags);
  if (page >= 0) {
    TXPAllocTexture(256, 256);
    TXPAddImage(shapefile);
  }
  return page;
}

void arenarestorepage(int32_t selected) {
  if (selected >= 0) TXPSelectPage(selected);
  else TXPClearSelection();
}

namespace {

void freeall() {
  arenaglassreset_state();
  ARENANetsHide();
  if (arena.rink) RINKFree();
  RINKSetLines(nullptr, nullptr, nullptr);
  freelinetables();
  freenet(arena.lonet);
  freenet(arena.hinet);
  if (arena.boards != nullptr) orifreeinstance(arena.boards);
  if (arena.boardsobject != nullptr) oripurge(arena.boardsobject);
  if (arena.boardshapes != nullptr) freeblock(arena.boardshapes);
  if (arena.boardpage >= 0) TXPFreePage(arena.boardpage);
  ICEMSetArenaPage(-1);
  ARENAFreeLightSet();
  ARENAFreeSpotlights();
  ARENAFreeCrowd();
  ARENAFreeRoof();
  ARENAFreePuck();
  for (uint8_t* file : arena.teamflagfile)
    if (file != nullptr) freeblock(file);
  // Everything, the shown flag of the nets included, goes back to its
  // first state: the next match enters its nets again.
  arena = ArenaData{};
}

}  // namespace

bool arenapoint(int32_t named, float* out) {
  if (arena.boardsobject == nullptr || named < 0 || named >= arena.boardsobject->basepoints) return false;
  const float* p = origetpoint(arena.boardsobject, named);
  out[0] = p[0];
  out[1] = p[1];
  out[2] = p[2];
  return true;
}

int32_t ARENALoad(int32_t type, int32_t value) {
  CallTrace("ARENALoad " + num(type) + " " + num(value));
  freeall();
  // 1. Type, value, the rink's flag.
  arena.type = type;
  arena.value = value;
  arena.rinkflag = (type == 7 || type == 11 || type == 18) ? 0 : 1;
  if (RFSetBigByNameChecked("ARENA.VIV") != nullptr) {
    // 2. Boards.
    loadboards(type);
    servicesystemtasks(0);
    // 3. The crowd.
    ARENALoadCrowd();
    servicesystemtasks(0);
    // 4. The sides' flags and the roof that shows them.
    loadteamflags();
    ARENALoadRoof(type);
    // 5. Nets: net 0 at "goal0" facing -z, net 1 at "goal1" facing +z.
    loadnet(arena.lonet, "lonet");
    loadnet(arena.hinet, "hinet");
    for (int32_t g = 0; g < 2; ++g) {
      float p[3] = {0.0f, 0.0f, g == 0 ? 4272.0f : -4272.0f};
      arenapoint(arena.goal[g], p);
      ARENASetNetPos(g, p[0], p[1], p[2]);
      ARENASetNetAngle(g, static_cast<int16_t>(g == 0 ? 0 : -0x8000));
    }
    ARENANetsShow();
    servicesystemtasks(0);
    // 6. The scoreboard, with the arena's shape file for its clock.
    SBSetArena(arena.boardshapes, arena.boardpage, scene.renderrange);
    ICEMSetArenaPage(arena.boardpage);
    SBLoad(type);
    // 7. The puck's pictures.
    ARENALoadPuck(type);
    // 9. The rink on the board model's floor.
    if (arena.boards != nullptr) {
      RINKSetLines(arena.boards, nullptr, nullptr);
      arena.rink = RINKLoad(type) == 1;
      if (arena.rink) RINKInitLines();
      // 10. Sections, door morphs, the four spotlights.
      ARENABuildSections();
      ARENACreateSpotlights();
    }
    arena.loaded = arena.boards != nullptr;
    arenaglassstop();
    // 12. The light set of this type.
    ARENALoadLightSet(type);
  }
  setbigfile(nullptr);
  // 11. The state block and its restore hook.
  arenastate = ArenaStateBlock{};
  arenastate.shardrecord = arenastate.shardface = -1;
  RPRegisterState(&arenastate, sizeof arenastate, sizeof arenastate);
  RPRegisterRestoreHook(ARENARestored);
  RPRegisterKeyframeHook(&arenastate, ARENAFlashRateCapture, ARENAFlashRatePass);
  ARENAFlashRateResetState();
  // Every door closed.
  for (int32_t d = 0; d < kArenaDoors; ++d) ARENAApplyDoor(d);
  return 1;
}

void ARENAFree() {
  CallTrace("ARENAFree");
  freeall();
  SBFree();
}

void ARENASetTeamValue(int32_t side, int32_t value) {
  if (side == 0 || side == 1) teamvalues[side] = value;
}

int32_t ARENATeamValue(int32_t side) { return side == 0 || side == 1 ? teamvalues[side] : 0; }

const uint8_t* ARENATeamFlag(int32_t side, int32_t* value) {
  const bool valid = side == 0 || side == 1;
  if (value != nullptr) *value = valid ? arena.teamflagvalue[side] : -1;
  return valid ? arena.teamflag[side] : nullptr;
}

int32_t ARENARinkFlag() { return arena.rinkflag; }

void ARENASetDoor(int32_t n, int32_t open) {
  arenacalls().push_back("ARENASetDoor " + std::to_string(n) + " " + std::to_string(open ? 1 : 0));
  if (n < 0 || n >= kArenaDoors) return;
  arenastate.doors[n] = open ? 1 : 0;
  ARENAApplyDoor(n);
}

void ARENAApplyDoor(int32_t n) {
  if (n < 0 || n >= kArenaDoors || arena.boards == nullptr || arena.doormorph[n] < 0) return;
  orisetmorph(arena.boards, arena.doormorph[n], arenastate.doors[n] ? 0.0f : 1.0f);
}

int32_t ARENADoorOpen(int32_t n) { return n >= 0 && n < kArenaDoors ? arenastate.doors[n] : 0; }

void ARENADoorsResetState() { std::memset(arenastate.doors, 0, sizeof arenastate.doors); }

ArenaPoint ARENAItemPos(int side, int item) {
  if (side < 0 || side > 1 || item < 0 || item >= kArenaItems) return kArenaFarPoint;
  if (item == kArenaBenchDoor) {
    // The bench door of the side: door 3 (home) or 4 (away).
    float p[3];
    if (arenapoint(arena.doorpoint[side == 0 ? 3 : 4], p)) return {p[0], p[1], p[2]};
    return kBenchDoorFallback[side];
  }
  if (arena.boardsobject == nullptr) return kBoxSeatFallback[side][item];
  // A seat the model does not name is out of sight.
  float p[3];
  if (item < arena.boxseats[side] && arenapoint(arena.boxseat[side][item], p)) return {p[0], p[1], p[2]};
  return kArenaFarPoint;
}

void ARENASetNetPos(int32_t net, float x, float y, float z) {
  if (net < 0 || net > 1) return;
  arena.netpos[net][0] = x;
  arena.netpos[net][1] = y;
  arena.netpos[net][2] = z;
  placenet(net);
}

void ARENASetNetAngle(int32_t net, int16_t angle) {
  if (net < 0 || net > 1) return;
  arena.netangle[net] = angle;
  placenet(net);
}

const ArenaPlaced& ARENANetPlaced(int32_t net) {
  static ArenaPlaced placed[2];
  const int32_t n = net == 1 ? 1 : 0;
  placed[n] = ArenaPlaced{arena.netpos[n][0], arena.netpos[n][1], arena.netpos[n][2], 0, 0, 0, arena.netangle[n]};
  return placed[n];
}

void ARENANetsShow() {
  if (arena.netsshown) return;
  arena.netsshown = 1;
  static const intptr_t goals[2] = {0, 1};
  for (int32_t g = 0; g < 2; ++g) {
    void* user = const_cast<intptr_t*>(&goals[g]);
    if (active3d != nullptr) {
      arena.netobjects[2 * g] = RMAddObject("net", arena.netpos[g], ARENANetDepth, ARENANetDraw, RMT_ARENA, user);
    } else {
      arena.netobjects[2 * g] = RMAddObject("netback", arena.netpos[g], ARENANetBackDepth, ARENANetBackDraw, RMT_ARENA, user);
      arena.netobjects[2 * g + 1] =
          RMAddObject("netfrnt", arena.netpos[g], ARENANetFrontDepth, ARENANetFrontDraw, RMT_ARENA, user);
    }
  }
}

void ARENANetsHide() {
  if (!arena.netsshown) return;
  arena.netsshown = 0;
  for (int32_t& id : arena.netobjects) {
    if (id != -1) RMRemoveObject(id);
    id = -1;
  }
}

void ARENASetIceShade(int32_t a, int32_t b) { RINKSetIceShade(a, b); }

void ARENAModelsResetState() {
  freeall();
  teamvalues[0] = teamvalues[1] = 0;
  ARENAFlashRateResetState();
  arenastate = ArenaStateBlock{};
  arenastate.shardrecord = arenastate.shardface = -1;
}

// The arena's colours once the palette is final: the board materials' pixel
// values, the line tables over the palette, the rink's colours, the remap
// tables.
void ARENAFinishColours() {
  CallTrace("ARENAFinishColours");
  if (arena.boards == nullptr) {
    ARENAStandInColours();
    return;
  }
  oriresetmaterialcolours(arena.boards);
  SBFinishColours();
  if (arena.crowd != nullptr) oriresetmaterialcolours(arena.crowd);
  if (arena.roof != nullptr) oriresetmaterialcolours(arena.roof);
  for (ArenaNet* net : {&arena.lonet, &arena.hinet})
    for (OriInstance* i : net->instance)
      if (i != nullptr) oriresetmaterialcolours(i);
  if (arena.creasemat >= 0) rink.creasepixel = arena.boards->materials[arena.creasemat].pixel;
  rink.surroundpixel = ARENAPixelOf(0x303040);
  const uint32_t red = boardcolour("fat_red_lines"), blue = boardcolour("fat_blue_lines");
  rinklines.dotpixel = active3d != nullptr ? 0xFF000000u | red : dmpaletteindex(red);
  freelinetables();
  if (active3d == nullptr) {
    uint8_t palette[768];
    PAGatherMask(0xFFFFFFFFu, palette);
    arena.redtable = makeaaliastable((red >> 16) & 0xFF, (red >> 8) & 0xFF, red & 0xFF, palette, MEM_VMM);
    arena.bluetable = makeaaliastable((blue >> 16) & 0xFF, (blue >> 8) & 0xFF, blue & 0xFF, palette, MEM_VMM);
    const uint32_t board = arena.boardrgb, glassline = boardcolour("glassline");
    arena.boardtable = makeaaliastable((board >> 16) & 0xFF, (board >> 8) & 0xFF, board & 0xFF, palette, MEM_VMM);
    arena.whitetable = makeaaliastable(240, 240, 240, palette, MEM_VMM);
    arena.glasslinetable =
        makeaaliastable((glassline >> 16) & 0xFF, (glassline >> 8) & 0xFF, glassline & 0xFF, palette, MEM_VMM);
  }
  RINKSetLines(arena.boards, arena.redtable, arena.bluetable);
  RINKIceColoursUsed();
  ARENACrowdPalettes();
}
