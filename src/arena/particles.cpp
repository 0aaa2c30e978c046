// Particles and fireworks: pools with free lists, the gradient tables, the
// emitters' batches and physics, and drawing the flash and the streaks.
#include "arena/particles.h"

#include <algorithm>
#include <cstring>

#include "arena/present.h"
#include "arena/scene.h"
#include "arena/sceneparts.h"
#include "cmn/archive.h"
#include "cmn/maths.h"
#include "cmn/memory.h"
#include "cmn/random.h"
#include "cmn/timer.h"
#include "graphics/draw2d.h"
#include "graphics/hwclip.h"
#include "graphics/palette.h"
#include "graphics/palmanager.h"
#include "graphics/primitives.h"
#include "graphics/shapes.h"
#include "graphics/texpage.h"
#include "graphics/view.h"
#include "match/calltrace.h"
#include "shell/resfile.h"

// Holds the pools, lists, colour tables and texture page. A particle is either on the free list or
// on one emitter's list, and both use its next pointer; emitters likewise are on the free list or
// the active list.
ParticleState particles;

namespace {

// "Fireworks": kept, built, own colours, 1:5:5:5 with a back end.
constexpr uint32_t kPageFlagsBackEnd = TXPC_KEEP | TXPC_BUILD | TXPC_OWNCOLOURS | TXPC_1555;

// Age is counted in ticks from the particle's birth; the colour has alpha in its top byte.
struct Key {
  int32_t age;
  uint32_t colour;
};
constexpr uint32_t kWhite = 0xFFFFFFFF, kRed = 0xFFFF0000, kLightGreen = 0xFF64FF64, kYellow = 0xFFFFFF00,
                   kMagenta = 0xFFFF00FF, kBlue = 0xFF0000FF;
// Ages in a row must not decrease. A type that needs fewer than four keys repeats its last one,
// and gradient() handles the zero span this makes.
constexpr Key kKeys[PART_TYPES][4] = {
    {{0, kWhite}, {20, kRed}, {150, kRed}, {150, kRed}},
    {{0, kWhite}, {20, kLightGreen}, {50, kLightGreen}, {150, kYellow}},
    {{0, kWhite}, {20, kMagenta}, {50, kBlue}, {150, kBlue}},
    {{0, kRed}, {40, kWhite}, {150, kWhite}, {150, kWhite}},
};

// One channel between two keys, 16.16 with rounding at bit 15.
uint32_t channel(uint32_t start, uint32_t end, int32_t step, int32_t span) {
  // 64 bits are needed: a full channel difference in 16.16 times a step of 150 does not fit in 32.
  // Halfway from 255 to 0 is 127.5, which rounds to 128.
  const int64_t a = static_cast<int64_t>(start) << 16;
  const int64_t delta = ((static_cast<int64_t>(end) - static_cast<int64_t>(start)) << 16) * step / span;
  return static_cast<uint32_t>((a + delta + 0x8000) >> 16);
}

// Finds the segment the age falls in and blends each of its four channels. Type 0 at age 10 is
// halfway from white to red, which gives 0xFFFF8080. The type is not checked here.
uint32_t gradient(int32_t type, int32_t age) {
  const Key* k = kKeys[type];
  int32_t j = 0;
  while (j < 2 && !(age < k[j + 1].age)) ++j;
  const int32_t span = k[j + 1].age - k[j].age;
  // Two keys of equal age would make channel() divide by zero, so the later key's colour is taken.
  if (span <= 0) return k[j + 1].colour;
  uint32_t out = 0;
  for (int32_t shift = 0; shift < 32; shift += 8) {
    const uint32_t c = channel((k[j].colour >> shift) & 0xFF, (k[j + 1].colour >> shift) & 0xFF, age - k[j].age, span);
    out |= (c & 0xFF) << shift;
  }
  return out;
}

// Colour for drawing without a back end. The inverse table is indexed by five bits a channel, so
// pure red is entry 31 * 1024 = 31744; without the table the nearest palette colour is searched
// for.
uint32_t pixelof(uint32_t argb) {
  if (inversetable != nullptr) {
    const uint32_t r = (argb >> 19) & 31, g = (argb >> 11) & 31, b = (argb >> 3) & 31;
    return inversetable[r * 1024 + g * 32 + b];
  }
  return static_cast<uint32_t>(closestcolour(argb & 0xFFFFFF));
}

void tocamera(const float* p, float* out) {
  const float rel[3] = {p[0] - view.camerapos[0], p[1] - view.camerapos[1], p[2] - view.camerapos[2]};
  matrixapplyf(rel, view.camera, out);
}

int32_t poolindex(const Particle* p) { return static_cast<int32_t>(p - particles.particles); }

// Overwrites next, so the particle must already be off its emitter's list and the caller must have
// read its next.
void freeparticle(Particle* p) {
  p->next = particles.freeparticles;
  particles.freeparticles = p;
}

// Moves one particle from the free list to the emitter. With the pool empty it does nothing, and
// the burst is just thinner.
void emit(Emitter* e, int32_t now) {
  Particle* p = particles.freeparticles;
  if (p == nullptr) return;
  // Must come before the memset, which wipes next.
  particles.freeparticles = p->next;
  std::memset(p, 0, sizeof *p);
  p->next = e->particles;
  e->particles = p;
  p->birth = now;
  p->death = now + e->lifetime;
  // Keeps a colour type out of range from indexing past the tables.
  const int32_t type = std::clamp(e->colourtype, 0, PART_TYPES - 1);
  // The back end takes full colours, the software lines palette pixels. The particle keeps the
  // table pointer, so step() needs no such choice.
  p->table = active3d != nullptr ? particles.hwtable[type] : particles.swtable[type];
  p->colour = p->table[0];
  std::memcpy(p->position, e->position, sizeof p->position);
  for (int32_t a = 0; a < 3; ++a) {
    p->velocity[a] = e->velocity[a];
    if (e->spread > 0) {
      const uint32_t u = random32();
      // A spread of 30 adds -15 to 14 on each axis. A spread of 0 or less is skipped, as the
      // remainder would have no meaning.
      p->velocity[a] += static_cast<float>(static_cast<int32_t>(u % static_cast<uint32_t>(e->spread)) - e->spread / 2);
    }
  }
  // Particle i owns vertices 2i and 2i + 1, the two ends of its streak. The index follows from the
  // pool position, so it is set again after each memset.
  p->vertexpair = 2 * poolindex(p);
  if (active3d != nullptr && particles.outcodes != nullptr) {
    // Not projected yet: neither end may be drawn before it is.
    particles.outcodes[p->vertexpair] = particles.outcodes[p->vertexpair + 1] = 0xFF;
  } else {
    // Both ends start at the same screen point, so the first streak drawn runs from the birthplace
    // instead of from the screen's corner.
    tocamera(p->position, p->view);
    projectpoint(p->view, p->trail[0]);
    p->trail[1][0] = p->trail[0][0];
    p->trail[1][1] = p->trail[0][1];
  }
}

void freeemitterparticles(Emitter* e) {
  while (Particle* p = e->particles) {
    e->particles = p->next;
    freeparticle(p);
  }
}

// Takes the emitter off the active list and frees it.
void retire(Emitter* e) {
  // Walking the links rather than the emitters lets the first one be unlinked like any other. The
  // emitter's scene object is not touched here; whoever retires a registered emitter removes that
  // first.
  for (Emitter** link = &particles.active; *link != nullptr; link = &(*link)->next) {
    if (*link != e) continue;
    *link = e->next;
    break;
  }
  freeemitterparticles(e);
  e->next = particles.freeemitters;
  particles.freeemitters = e;
}

void step(Emitter* e, int32_t now) {
  // Number of fixed steps since the last update, but at least one, so each call moves the
  // particles. Ticks left over from the division are dropped.
  int32_t k = (now - e->lastupdate) / PART_STEPTICKS;
  if (k < 1) k = 1;
  e->lastupdate = now;
  for (Particle** link = &e->particles; *link != nullptr;) {
    Particle* p = *link;
    // The link is not advanced after a removal, because it already points to the following
    // particle.
    if (now >= p->death) {
      *link = p->next;
      freeparticle(p);
      continue;
    }
    for (int32_t s = 0; s < k; ++s) {
      for (int32_t a = 0; a < 3; ++a) p->position[a] += p->velocity[a];
      // The order shapes the path: move, then gravity, then damping. A firework's upward speed of
      // 20 becomes (20 - 1.5) * 0.92 = 17.02 after one step.
      p->velocity[1] -= e->gravity;
      for (float& v : p->velocity) v *= e->damping;
    }
    p->colour = p->table[std::clamp(now - p->birth, 0, PART_AGES - 1)];
    link = &p->next;
  }
}

void drawflash(Emitter* e) {
  // Only emitters without a flash source show the flash. It advances one frame for each draw,
  // whatever time has passed, and ends after the last frame.
  if (e->flashsource != nullptr || e->flashframe >= PART_FLASHFRAMES) return;
  const uint8_t* shape = particles.flash[e->flashframe];
  ++e->flashframe;
  if (shape == nullptr) return;
  // With a back end the frame has to be in the bound page before the sprite is drawn from it.
  if (active3d != nullptr && particles.page >= 0) {
    TXPBindPage(particles.page);
    TXPCopyShape(shape);
  }
  // Scaled by the emitter's depth, then centred on its screen point by half the size.
  const float size = PART_FLASHSIZE * projectscale(e->view[2]);
  HW2DSprite(shape, static_cast<float>(e->screen[0]) - size / 2, static_cast<float>(e->screen[1]) - size / 2, size,
             size, e->view[2]);
  ++particles.flashesdrawn;
}

void drawstreaksbackend(Emitter* e) {
  particles.linecount = 0;
  for (Particle* p = e->particles; p != nullptr; p = p->next) {
    const int32_t v = p->vertexpair;
    // Both ends must be inside the view, so a streak that crosses the edge is left out whole. A
    // new particle has had only one end projected after its first draw and appears from the
    // second.
    if (particles.outcodes[v] != 0 || particles.outcodes[v + 1] != 0) continue;
    if (particles.linecount >= PART_MAXLINES) break;
    particles.lines[2 * particles.linecount] = v;
    particles.lines[2 * particles.linecount + 1] = v + 1;
    ++particles.linecount;
  }
  // Texture and depth are switched to 0 for the lines and are not set back here.
  hwops.hwsetstate(HWSTATE_TEXTURE, 0);
  hwops.hwsetstate(HWSTATE_DEPTH, 0);
  drawlinelist3d(particles.linecount, particles.vertices, particles.lines, particles.outcodes);
}

}  // namespace

// Rounding makes both ends possible, so the range is 0 to n inclusive, with each end about half as
// likely as the values between. A negative n gives n to 0.
int32_t PARTRandom(int32_t n) {
  const int64_t u = random32() & 0xFFFF;
  return static_cast<int32_t>((u * n + 0x8000) >> 16);
}

uint32_t PARTGradient(int32_t type, int32_t age) {
  if (type < 0 || type >= PART_TYPES) return 0;
  return gradient(type, std::clamp(age, 0, PART_AGES - 1));
}

// Replaces existing pools, which ends all running emitters. Returns 1 on success and 0 with
// nothing allocated.
int32_t PARTAllocPools(int32_t particlecount, int32_t emittercount) {
  PARTFreePools();
  if (particlecount <= 0 || emittercount <= 0) return 0;
  particles.particles = static_cast<Particle*>(
      allocblock("PARTICLE", static_cast<int32_t>(sizeof(Particle)) * particlecount, MEM_VMM));
  particles.emitters =
      static_cast<Emitter*>(allocblock("PARTICLE", static_cast<int32_t>(sizeof(Emitter)) * emittercount, MEM_VMM));
  // The vertex and outcode arrays exist only if a back end is active at this moment, two entries
  // for each particle.
  if (active3d != nullptr) {
    particles.vertices = static_cast<HWVertex*>(
        allocblock("PARTICLE", static_cast<int32_t>(sizeof(HWVertex)) * 2 * particlecount, MEM_VMM));
    particles.outcodes = static_cast<uint8_t*>(allocblock("PARTICLE", 2 * particlecount, MEM_VMM));
  }
  if (particles.particles == nullptr || particles.emitters == nullptr ||
      (active3d != nullptr && (particles.vertices == nullptr || particles.outcodes == nullptr))) {
    // Releases whichever blocks were made; the freeing skips the null ones.
    PARTFreePools();
    return 0;
  }
  particles.particlecount = particlecount;
  particles.emittercount = emittercount;
  std::memset(static_cast<void*>(particles.particles), 0, sizeof(Particle) * static_cast<size_t>(particlecount));
  std::memset(static_cast<void*>(particles.emitters), 0, sizeof(Emitter) * static_cast<size_t>(emittercount));
  // Pushed from last to first, so the list hands out index 0 first.
  for (int32_t i = particlecount - 1; i >= 0; --i) freeparticle(&particles.particles[i]);
  for (int32_t i = emittercount - 1; i >= 0; --i) {
    particles.emitters[i].next = particles.freeemitters;
    particles.freeemitters = &particles.emitters[i];
  }
  if (particles.vertices != nullptr) {
    for (int32_t i = 0; i < 2 * particlecount; ++i) particles.vertices[i] = HWVertex{};
    // Marks all ends as outside until they have been projected.
    std::memset(particles.outcodes, 0xFF, static_cast<size_t>(2 * particlecount));
  }
  return 1;
}

void PARTFreePools() {
  // Emitters still in the scene would call back into freed pools.
  for (Emitter* e = particles.active; e != nullptr; e = e->next) RMRemoveObject(e->object);
  for (void* block : {static_cast<void*>(particles.particles), static_cast<void*>(particles.emitters),
                      static_cast<void*>(particles.vertices), static_cast<void*>(particles.outcodes)}) {
    if (block != nullptr) freeblock(block);
  }
  // Cleared so that a second call finds nothing to free and no list leads into the freed blocks.
  particles.particles = nullptr;
  particles.emitters = nullptr;
  particles.vertices = nullptr;
  particles.outcodes = nullptr;
  particles.freeparticles = nullptr;
  particles.freeemitters = nullptr;
  particles.active = nullptr;
  particles.particlecount = particles.emittercount = 0;
}

void PARTInit() {
  for (int32_t t = 0; t < PART_TYPES; ++t) {
    for (int32_t age = 0; age < PART_AGES; ++age) {
      particles.hwtable[t][age] = gradient(t, age);
      // Worked out with the palette in force now; a later palette change does not reach this table
      // until PARTInit runs again.
      particles.swtable[t][age] = pixelof(particles.hwtable[t][age]);
    }
  }
  // Stays 0 if the pools could not be made, and PARTLaunchFirework then tries again.
  particles.inited = PARTAllocPools(PART_PARTICLES, PART_EMITTERS);
}

void PARTLoad() {
  CallTrace("PARTLoad");
  PASelectRange(scene.renderrange);
  // Selected only for loading the shapes and dropped again right after.
  RFSetBigByNameChecked("arena.viv");
  particles.page = TXPCreatePage("Fireworks", active3d != nullptr ? kPageFlagsBackEnd : 0);
  particles.explo = TXPLoadShapeFile("explo", MEM_VMM);
  setbigfile(nullptr);
  for (int32_t i = 0; i < PART_FLASHFRAMES; ++i)
    particles.flash[i] = particles.explo != nullptr ? getshape(particles.explo, static_cast<uint32_t>(i + 1)) : nullptr;
  TXPUploadIfDirty();
  for (uint8_t* shape : particles.flash)
    if (shape != nullptr) setshapeposition(shape, 0, 0);
}

namespace {
// Declared early because the counter it clears is defined with the fireworks task further down.
void fireworklaunchesreset();
}  // namespace

void PARTFree() {
  CallTrace("PARTFree");
  PARTResetState();
}

// The order matters: the task is stopped first so that it can't launch into freed pools, and the
// pools and the page go before the state that holds their pointers is overwritten.
void PARTResetState() {
  PARTStopFireworks();
  fireworklaunchesreset();
  if (particles.inited) PARTFreePools();
  if (particles.page >= 0) TXPFreePage(particles.page);  // frees "explo" with it
  particles = ParticleState{};
}

// Returns null when no emitter is free or the scene refuses the object. The emitter belongs to the
// pool and goes back to it once its last particle has died, so a kept pointer goes stale. now must
// be on the clock that PARTUpdate is given.
Emitter* PARTCreateEmitter(const float* position, const float* velocity, const void* flashsource, int32_t spread,
                           int32_t length, int32_t batch, int32_t lifetime, int32_t colourtype, float damping,
                           float gravity, int32_t now) {
  Emitter* e = particles.freeemitters;
  if (e == nullptr) return nullptr;
  particles.freeemitters = e->next;
  std::memset(static_cast<void*>(e), 0, sizeof *e);
  std::memcpy(e->position, position, sizeof e->position);
  std::memcpy(e->velocity, velocity, sizeof e->velocity);
  e->flashsource = flashsource;
  e->spread = spread;
  e->emissionend = now + length;
  e->batch = batch;
  e->lifetime = lifetime;
  e->colourtype = colourtype;
  e->nextemission = e->lastupdate = now;
  e->damping = damping;
  e->gravity = gravity;
  e->next = particles.active;
  particles.active = e;
  // One particle is made at once, because PARTUpdate retires an emitter without particles before
  // it looks at emission.
  emit(e, now);
  e->object = RMAddObject("KAPOW", nullptr, PARTDepth, PARTDraw, RMT_EFFECT, e);
  // A refused object must not stay: its id would name no object, or
  // another module's once ids are reused.
  if (e->object == RM_NOOBJECT) {
    retire(e);
    return nullptr;
  }
  return e;
}

// A burst starts at x and z from -1000 to 1000 and y from 1000 to 2000.
void PARTLaunchFirework(int32_t now) {
  if (!particles.inited) PARTInit();
  if (!particles.inited) return;
  float position[3] = {0.0f, 1500.0f, 0.0f};
  position[0] += static_cast<float>(PARTRandom(2000) - 1000);
  position[1] += static_cast<float>(PARTRandom(1000) - 500);
  position[2] += static_cast<float>(PARTRandom(2000) - 1000);
  const float velocity[3] = {0.0f, 20.0f, 0.0f};
  const int32_t spread = 30 + PARTRandom(30);
  const int32_t length = 10 + PARTRandom(10);
  // The negative argument gives -20 to 0, so a batch is 10 to 30 particles.
  const int32_t batch = 30 + PARTRandom(-20);
  const int32_t lifetime = 80 + PARTRandom(70);
  // Covers types 0 to 3; the two end types come up about half as often as the middle ones.
  const int32_t type = PARTRandom(3);
  PARTCreateEmitter(position, velocity, nullptr, spread, length, batch, lifetime, type, 0.92f, 1.5f, now);
}

void PARTUpdate(int32_t now) {
  CallTrace("PARTUpdate");
  for (Emitter* e = particles.active; e != nullptr;) {
    // Read before the emitter can be retired, since that points next into the free list.
    Emitter* next = e->next;
    if (e->particles == nullptr) {
      // The scene object goes first, so that its callbacks can't reach an emitter that is back in
      // the pool.
      RMRemoveObject(e->object);
      retire(e);
      e = next;
      continue;
    }
    // Emits one batch for each tick due. If the next emission is 100 and now is 103, four batches
    // come out, all born at 103. After emissionend missed batches are not made up.
    while (now < e->emissionend && now >= e->nextemission) {
      for (int32_t i = 0; i < e->batch; ++i) emit(e, now);
      e->nextemission += 1;
    }
    step(e, now);
    e = next;
  }
}

// Callback for the scene: returns the emitter's camera depth as a whole number.
int32_t PARTDepth(void* user) {
  auto* e = static_cast<Emitter*>(user);
  tocamera(e->position, e->view);
  projectpoint(e->view, e->screen);
  return static_cast<int32_t>(e->view[2]);
}

void PARTDraw(void* user) {
  auto* e = static_cast<Emitter*>(user);
  tocamera(e->position, e->view);
  // Written as a negation so that a depth that is not a number is rejected too. Leaving here
  // changes neither flash frame nor streak ends.
  if (!(e->view[2] > PART_NEARZ)) return;
  projectpoint(e->view, e->screen);
  drawflash(e);
  const bool backend = active3d != nullptr && particles.vertices != nullptr;
  for (Particle* p = e->particles; p != nullptr; p = p->next) {
    // Switches to the other end, so each draw replaces the older point and the streak joins the
    // last two positions drawn.
    p->toggle ^= 1;
    tocamera(p->position, p->view);
    if (backend) {
      HWVertex& v = particles.vertices[p->vertexpair + p->toggle];
      // Only a positive depth may be projected and divided by.
      if (p->view[2] > 0.0f) {
        float s[2];
        projectpointf(p->view, s);
        v.x = s[0];
        v.y = s[1];
        v.oow = 1.0f / p->view[2];
        v.depth = v.oow;
      } else {
        v.oow = -1.0f;  // behind the camera: outside
      }
      v.colour = v.colour2 = p->colour;
      vertexoutcode(&v, &particles.outcodes[p->vertexpair + p->toggle]);
    } else {
      projectpoint(p->view, p->trail[p->toggle]);
    }
  }
  if (backend) {
    drawstreaksbackend(e);
    return;
  }
  // The streaks are drawn after all new ends are projected, with the pixel value step() took from
  // the table.
  for (Particle* p = e->particles; p != nullptr; p = p->next) {
    drawline(p->trail[0][0], p->trail[0][1], p->trail[1][0], p->trail[1][1], p->colour);
    ++particles.streaksdrawn;
  }
}

int32_t PARTActiveEmitters() {
  int32_t n = 0;
  for (const Emitter* e = particles.active; e != nullptr; e = e->next) ++n;
  return n;
}

int32_t PARTParticleCount(const Emitter* emitter) {
  int32_t n = 0;
  for (const Particle* p = emitter != nullptr ? emitter->particles : nullptr; p != nullptr; p = p->next) ++n;
  return n;
}

// The game flow's celebration: one burst now.
void ARENAFireworks() { PARTLaunchFirework(getticks()); }

// The fireworks process: a system task that launches one burst every 20 to
// 99 ticks (the engine's generator picks each wait) until it is stopped or
// the particles are freed.
namespace {
// True while the task is registered; it guards against adding or removing it twice.
bool fireworkson = false;
// Counted in taskticks, while the launch itself gets its time from getticks(); the two must not be
// mixed.
int32_t nextfirework = 0;
int32_t fireworklaunches = 0;

int32_t fireworkstask(int32_t, int32_t) {
  if (!fireworkson) return 0;
  const int32_t now = taskticks.load();
  if (tickdiff(now, nextfirework) < 0) return 0;
  PARTLaunchFirework(getticks());
  // Counts the task's launches, even if no emitter was free. Bursts from ARENAFireworks are not
  // included.
  ++fireworklaunches;
  nextfirework = now + 20 + static_cast<int32_t>(random32() % 80u);
  return 0;
}
}  // namespace

void PARTStartFireworks() {
  if (fireworkson) return;
  fireworkson = true;
  // Due at once, so the first burst comes on the task's first run.
  nextfirework = taskticks.load();
  addsystemtask(fireworkstask, 1, 0);
}

void PARTStopFireworks() {
  if (!fireworkson) return;
  fireworkson = false;
  delsystemtask(fireworkstask);
}

// Stopping leaves the count as it is; PARTResetState clears it.
int32_t PARTFireworkLaunches() { return fireworklaunches; }

namespace {
void fireworklaunchesreset() { fireworklaunches = 0; }
}  // namespace

void ARENAFireworksStart() { PARTStartFireworks(); }
