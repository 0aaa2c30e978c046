// The arena scoreboard: loading the board and its pictures, drawing the
// numbers that changed and the animation into the face, and drawing the
// model with its cable before or after the board by the camera's height.
#include "arena/scoreboard.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "arena/present.h"
#include "arena/scene.h"
#include "arena/sceneparts.h"
#include "cmn/archive.h"
#include "cmn/memory.h"
#include "graphics/backend.h"
#include "graphics/blit.h"
#include "graphics/palmanager.h"
#include "graphics/shapes.h"
#include "graphics/texpage.h"
#include "graphics/view.h"
#include "match/calltrace.h"
#include "shell/resfile.h"

ScoreboardState scoreboard;

namespace {

// "score": kept, built, own colours with a back end; built otherwise.
constexpr uint32_t kPageFlagsBackEnd = TXPC_KEEP | TXPC_BUILD | TXPC_OWNCOLOURS;
constexpr uint32_t kPageFlagsSoftware = TXPC_BUILD;
constexpr uint32_t kLoadFlags = MEM_VMM;

// Banks 0 and 2-7 by name (bank 0 carries the arena number, bank 1 is the
// flag).
constexpr const char* kBankNames[SB_BANKS] = {"anim_%02d", nullptr, "animzeb", "animdru",
                                              "clap",      "goal",  "louder",  "noise"};

// Whether the last SBUpdate step drew anything (the texture copies depend on it).
bool drew = false;

void registerbank(uint8_t* bank) {
  if (bank == nullptr || scoreboard.backend) return;
  PARegisterBank("anim", scoreboard.arenarange, bank, 0);
}

void freebank(int32_t b) {
  PAForgetBank(scoreboard.banks[b]);
  if (scoreboard.banks[b] != nullptr) freeblock(scoreboard.banks[b]);
  scoreboard.banks[b] = nullptr;
}

// The flat colours of the casing and the cable join the arena's palette
// range before it is built (software only: a back end draws true colours).
void addflatcolours() {
  const ScoreboardState& s = scoreboard;
  if (s.backend || s.arenarange < 0 || s.model == nullptr) return;
  std::vector<uint8_t> rgb;
  for (int32_t m = 0; m < s.model->materialcount; ++m) {
    const OriFileMaterial* material = origetmaterial(s.model, m);
    if (material->texture & MAT_TEXTURED) continue;
    rgb.push_back(static_cast<uint8_t>(material->colour >> 16));
    rgb.push_back(static_cast<uint8_t>(material->colour >> 8));
    rgb.push_back(static_cast<uint8_t>(material->colour));
  }
  if (!rgb.empty()) PAAddFixedColours("score", s.arenarange, static_cast<int32_t>(rgb.size() / 3), rgb.data(), 0);
}

void unload() {
  for (int32_t b = 0; b < SB_BANKS; ++b) freebank(b);
  if (scoreboard.facewindow != nullptr) freewindow(scoreboard.facewindow);
  if (scoreboard.clockwindow != nullptr) freewindow(scoreboard.clockwindow);
  if (scoreboard.instance != nullptr) orifreeinstance(scoreboard.instance);
  oripurge(scoreboard.model);
  // The board's shape file goes with its page; a load that failed after
  // reading it has handed it to the palettes.
  PAForgetBank(scoreboard.shapes);
  if (scoreboard.page >= 0) TXPFreePage(scoreboard.page);
  // The arena's hand-over outlives a board.
  uint8_t* arenashapes = scoreboard.arenashapes;
  const int32_t arenapage = scoreboard.arenapage, arenarange = scoreboard.arenarange;
  scoreboard = ScoreboardState{};
  scoreboard.arenashapes = arenashapes;
  scoreboard.arenapage = arenapage;
  scoreboard.arenarange = arenarange;
}

// One digit, opaque, covering the old one.
void digit(int32_t d, int32_t x, int32_t y) {
  const uint8_t* shape = scoreboard.digits[d];
  if (shape == nullptr) return;
  blitshape(shape, x, y);
  ++scoreboard.blits;
}

void number(const ScoreboardSpots& spots, int32_t value, int32_t field, int32_t offset, int32_t digits) {
  if (field < 0 || field >= SB_FIELDS || !spots.present[field]) return;
  const int32_t x = spots.x[field] + offset, y = spots.y[field];
  if (value < 0) value = 0;
  if (digits > 1) {
    digit(value / 10 % 10, x, y);
    digit(value % 10, x + SB_DIGITSTEP, y);
  } else {
    digit(value % 10, x, y);
  }
  drew = true;
}

// A goal count: one digit below 10, two from 10 on.
int32_t goaldigits(uint8_t goals) { return goals >= 10 ? 2 : 1; }

// The numbers of the face that changed.
void drawfacenumbers(const ScoreboardInfo& info) {
  ScoreboardState& s = scoreboard;
  if (info.minutes != s.lastminutes) SBDrawNumber(info.minutes, SBF_CLOCK, 0, 2);
  if (info.seconds != s.lastseconds) SBDrawNumber(info.seconds, SBF_CLOCK, SB_SECONDSOFFSET, 2);
  if (info.period != s.lastperiod) SBDrawNumber(info.period + 1, SBF_PERIOD, 0, 1);
  if (info.awaygoals != s.lastgoals[1]) {
    SBDrawNumber(info.awaygoals, SBF_AWAYGOALS, 0, goaldigits(info.awaygoals));
    s.lastgoals[1] = info.awaygoals;
  }
  if (info.homegoals != s.lastgoals[0]) {
    SBDrawNumber(info.homegoals, SBF_HOMEGOALS, 0, goaldigits(info.homegoals));
    s.lastgoals[0] = info.homegoals;
  }
  if (info.awayshots != s.lastshots[1]) {
    SBDrawNumber(info.awayshots, SBF_AWAYSHOTS, 0, 2);
    s.lastshots[1] = info.awayshots;
  }
  if (info.homeshots != s.lastshots[0]) {
    SBDrawNumber(info.homeshots, SBF_HOMESHOTS, 0, 2);
    s.lastshots[0] = info.homeshots;
  }
  for (int32_t i = 0; i < 4; ++i) {
    if (info.penaltyminutes[i] != s.lastpenmin[i]) {
      SBDrawNumber(info.penaltyminutes[i], SBF_PENALTY + i, 0, 2);
      s.lastpenmin[i] = info.penaltyminutes[i];
    }
    if (info.penaltyseconds[i] != s.lastpensec[i]) {
      SBDrawNumber(info.penaltyseconds[i], SBF_PENALTY + i, SB_SECONDSOFFSET, 2);
      s.lastpensec[i] = info.penaltyseconds[i];
    }
  }
}

// The animation's next picture when its time has come.
void advanceanimation() {
  ScoreboardState& s = scoreboard;
  if (!(s.nexttime < s.scenetime)) return;
  s.nexttime = (s.nexttime == -1 ? s.scenetime : s.nexttime) + s.interval;
  uint8_t* bank = s.bank >= 0 && s.bank < SB_BANKS ? s.banks[s.bank] : nullptr;
  const int32_t picture = SBNextFrame(&s.frame, bank != nullptr ? numshapes(bank) : 0);
  if (picture < 0 || !s.spots.present[SB_ANIMFIELD]) return;
  const uint8_t* shape = getshape(bank, static_cast<uint32_t>(picture));
  if (shape == nullptr) return;
  blitshape(shape, s.spots.x[SB_ANIMFIELD], s.spots.y[SB_ANIMFIELD]);
  ++s.blits;
  drew = true;
}

// The arena's clock follows the minutes, seconds and period whether or not
// the face drew anything: a face without clock fields would otherwise leave
// the clock standing while the last values moved on.
void drawclock(const ScoreboardInfo& info) {
  ScoreboardState& s = scoreboard;
  if (s.clockwindow == nullptr) return;
  setwindow(s.clockwindow);
  drew = false;
  if (info.minutes != s.lastminutes) SBDrawTimeNumber(info.minutes, SBF_CLOCK, 0, 2);
  if (info.seconds != s.lastseconds) SBDrawTimeNumber(info.seconds, SBF_CLOCK, SB_SECONDSOFFSET, 2);
  if (info.period != s.lastperiod) SBDrawTimeNumber(info.period + 1, SBF_PERIOD, 0, 1);
  if (drew && s.backend && s.arenapage >= 0) {
    TXPBindPage(s.arenapage);
    TXPCopyShape(s.clock);
  }
}

}  // namespace

void SBResetState() {
  unload();
  scoreboard = ScoreboardState{};
  drew = false;
}

void SBSetArena(uint8_t* arenashapes, int32_t arenapage, int32_t range) {
  scoreboard.arenashapes = arenashapes;
  scoreboard.arenapage = arenapage;
  scoreboard.arenarange = range;
}

void SBReadSpots(uint8_t* file, uint8_t* shape, int32_t fields, ScoreboardSpots* out) {
  *out = ScoreboardSpots{};
  if (shape == nullptr) return;
  const uint8_t* attachment = findattachment(shape, ATTACH_HOTSPOTS);
  if (attachment == nullptr) return;
  const uint8_t* first = attachment + 8;
  // The list has no count: it ends at the next attachment, else at the
  // next record of the shape file or the end of its block, whichever comes
  // first, so that no other record's bytes are read as hot spots.
  const uint8_t* end = nullptr;
  if (const MemBlock* node = findblockanywhere(attachment)) {
    end = static_cast<const uint8_t*>(blockaddress(node)) + blocknodesize(node);
  }
  const int32_t link = shapelink(attachment);
  if (link > 8 && (end == nullptr || link < end - attachment)) end = attachment + link;
  for (int32_t i = 0; file != nullptr && i < numshapes(file); ++i) {
    const uint8_t* record = getshape(file, static_cast<uint32_t>(i));
    if (record > attachment && (end == nullptr || record < end)) end = record;
  }
  if (end == nullptr || end < first) return;
  int64_t count = (end - first) / 8;
  if (count > fields) count = fields;
  for (int32_t i = 0; i < count; ++i) {
    int32_t x, y;
    std::memcpy(&x, first + 8 * i, 4);
    std::memcpy(&y, first + 8 * i + 4, 4);
    out->x[i] = x;
    out->y[i] = y;
    out->present[i] = (x != 0 || y != 0) ? 1 : 0;
  }
}

int32_t SBLoad(int32_t arena) {
  unload();
  ScoreboardState& s = scoreboard;
  s.backend = active3d != nullptr ? 1 : 0;
  // 1-2. The page, the model, the board's shape file.
  s.page = TXPCreatePage("score", s.backend ? kPageFlagsBackEnd : kPageFlagsSoftware);
  if (s.page >= 0) TXPSelectPage(s.page);
  char name[32];
  std::snprintf(name, sizeof name, "score_%02d", arena);
  s.model = oriload(name, kLoadFlags);
  std::snprintf(name, sizeof name, "score_%02d.fsh", arena);
  s.shapes = TXPLoadShapeFile(name, kLoadFlags);
  TXPUploadIfDirty();
  // 3. The banks (the flag's stays empty until SBLoadFlag).
  for (int32_t b = 0; b < SB_BANKS; ++b) {
    if (kBankNames[b] == nullptr) continue;
    std::snprintf(name, sizeof name, kBankNames[b], arena);
    s.banks[b] = loadshapefile(name, kLoadFlags);
    registerbank(s.banks[b]);
  }
  if (s.model == nullptr || s.shapes == nullptr) {
    unload();
    return 0;
  }
  // 4. The instance.
  s.instance = orinewinstance(s.model, kLoadFlags, s.backend ? (ORI_SOFTLIST | ORI_HARDLIST) : ORI_SOFTLIST);
  if (s.instance == nullptr) {
    unload();
    return 0;
  }
  addflatcolours();
  oriresetmaterialcolours(s.instance);
  orisetdefaultmaterialtextures(s.instance, s.shapes);
  s.instance->options |= OPT_NEARTEST;
  // 5. The top, the parts, the face and its window.
  const int32_t top = orifindnamedpoint(s.model, "TOP");
  if (top >= 0 && top < s.model->totalpoints) s.top = origetpoint(s.model, top)[1];
  s.cable = orifindpart(s.model, "CABLE");
  s.outside = orifindpart(s.model, "OUTSIDE");
  const int32_t scor = orifindmaterial(s.model, "SCOR");
  if (scor >= 0 && scor < s.instance->materialcount) s.face = s.instance->materials[scor].shape;
  if (s.face != nullptr) s.facewindow = makeshapewindow(s.face, kLoadFlags);
  // 6. The digits and the face's fields.
  for (int32_t d = 0; d < 10; ++d) {
    std::snprintf(name, sizeof name, "NUM%d", d);
    s.digits[d] = locateshape(s.shapes, name);
  }
  SBReadSpots(s.shapes, s.face, SB_FIELDS, &s.spots);
  // 7. The arena's clock.
  s.clock = s.arenashapes != nullptr ? findshape(s.arenashapes, "TIME") : nullptr;
  if (s.clock != nullptr) {
    s.clockwindow = makeshapewindow(s.clock, kLoadFlags);
    SBReadSpots(s.arenashapes, s.clock, 2, &s.clockspots);
  }
  if (s.clockwindow == nullptr) s.clock = nullptr;
  // 8. Nothing drawn yet (the state's defaults).
  s.loaded = 1;
  return 1;
}

void SBFree() { unload(); }

void SBFinishColours() {
  if (scoreboard.instance != nullptr) oriresetmaterialcolours(scoreboard.instance);
}

void SBSetInfo(const uint8_t* record16) {
  if (record16 != nullptr) std::memcpy(&scoreboard.info, record16, sizeof(ScoreboardInfo));
}

void SBSetAnim(int32_t bank, int32_t interval) {
  if (bank < 0 || bank >= SB_BANKS) return;
  scoreboard.bank = bank;
  scoreboard.interval = interval;
  scoreboard.nexttime = -1;
}

void SBAnimation(int animation, int interval) { SBSetAnim(animation, interval); }

void SBSetTime(int32_t scenetime) { scoreboard.scenetime = scenetime; }

int32_t SBNextFrame(int32_t* frame, int32_t count) {
  // The index is shared by every bank: after a larger bank it may stand at
  // or beyond a smaller bank's count, so it wraps whenever it gets there.
  *frame += 1;
  if (*frame >= count) *frame = 1;
  if (count <= 0) return -1;
  // Picture 0 is shown only by a bank that has nothing else.
  return count == 1 ? 0 : *frame;
}

void SBDrawNumber(int32_t value, int32_t field, int32_t offset, int32_t digits) {
  number(scoreboard.spots, value, field, offset, digits);
}

void SBDrawTimeNumber(int32_t value, int32_t field, int32_t offset, int32_t digits) {
  number(scoreboard.clockspots, value, field, offset, digits);
}

void SBUpdate(const ScoreboardInfo& info) {
  ScoreboardState& s = scoreboard;
  if (!s.loaded || s.facewindow == nullptr) return;
  WindowState saved;
  savewindowstate(&saved);
  drew = false;
  setwindow(s.facewindow);
  drawfacenumbers(info);
  advanceanimation();
  if (drew && s.backend) {
    TXPBindPage(s.page);
    TXPCopyShape(s.face);
  }
  drawclock(info);
  if (s.backend) TXPBindPage(s.page);
  s.lastminutes = info.minutes;
  s.lastseconds = info.seconds;
  s.lastperiod = info.period;
  restorewindowstate(&saved);
}

void SBDraw() {
  CallTrace("SBDraw");
  ScoreboardState& s = scoreboard;
  if (!s.loaded) return;
  SBUpdate(s.info);
  instancetransform(s.instance);
  if (instanceproject(s.instance) & 1) {
    s.instance->options |= OPT_NEARTEST;
  } else {
    s.instance->options &= ~OPT_NEARTEST;
  }
  if (s.backend) TXPBindPage(s.page);
  const bool below = view.camerapos[1] < s.top;
  if (s.cable >= 0 && below) drawinstancepart(s.instance, s.cable);
  if (s.outside >= 0) drawinstancepart(s.instance, s.outside);
  if (s.cable >= 0 && !below) drawinstancepart(s.instance, s.cable);
}

void SBLoadFlag(int32_t flag) {
  CallTrace("SBLoadFlag", flag);
  // Only the flags the archive holds; anything else keeps the flag shown.
  if (flag < 0 || flag >= SB_FLAGS) return;
  RFSetBigByNameChecked("arena.viv");
  freebank(SB_FLAGBANK);
  char name[16];
  std::snprintf(name, sizeof name, "flag_%02d", flag);
  scoreboard.banks[SB_FLAGBANK] = loadshapefile(name, kLoadFlags);
  if (scoreboard.banks[SB_FLAGBANK] != nullptr && !scoreboard.backend) {
    PASelectRange(scoreboard.arenarange);
    PAAddBank(scoreboard.banks[SB_FLAGBANK]);
  }
  setbigfile(nullptr);
}
