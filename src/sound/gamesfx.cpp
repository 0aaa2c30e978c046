// Game effects by id and crowd reactions by kind, over the audio layer and
// the crowd ambience. Every game-facing call is also recorded (the match's
// tests and the match runner's listing read the record).
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "arena/arena.h"
#include "match/objects.h"
#include "shell/config.h"
#include "sound/ambience.h"
#include "sound/audio.h"
#include "sound/audio_testseam.h"
#include "sound/audiolayer.h"

namespace {

// One effect id: a bank slot (4 stands for the loaded variant of 4..6) and
// a sound (255: the id plays nothing).
struct GameEffect {
  uint8_t slot;
  uint8_t sound;
};
constexpr uint8_t kSilent = 255;
constexpr int32_t kGameEffects = 83;

constexpr std::array<GameEffect, kGameEffects> makeeffects() {
  std::array<GameEffect, kGameEffects> t{};
  constexpr uint8_t core[49] = {7,  8,  46, 47, 14, 39, 41,      42, 12, 13, kSilent, 34, 26, 27, 28, 37, 32,
                                33, 30, 45, 31, kSilent, 24, 16, 17, 18, 19, 9,  2,  3,       4,  11, 22, 23,
                                15, 49, 48, kSilent, 50, 52, 51, 0,  1,  35, 53, 36, 43, 11, 29};
  for (int32_t i = 0; i < 49; ++i) t[static_cast<size_t>(i)] = {3, core[i]};
  for (int32_t i = 49; i <= 58; ++i) t[static_cast<size_t>(i)] = {4, static_cast<uint8_t>(i - 48)};
  for (int32_t i = 59; i <= 76; ++i) t[static_cast<size_t>(i)] = {0, kSilent};
  for (int32_t i = 77; i <= 81; ++i) t[static_cast<size_t>(i)] = {15, static_cast<uint8_t>(i - 76)};
  t[82] = {0, 0};
  return t;
}
constexpr std::array<GameEffect, kGameEffects> GameEffectTable = makeeffects();
static_assert(GameEffectTable[10].sound == kSilent && GameEffectTable[21].sound == kSilent);
static_assert(GameEffectTable[37].sound == kSilent && GameEffectTable[48].sound == 29);
static_assert(GameEffectTable[58].slot == 4 && GameEffectTable[58].sound == 10);

// Crowd reaction kinds 1..15: the crowd event and the reaction sound of the
// oh group (slots 7..10) or the cheer group (11..14); group 0 none.
struct CrowdReaction {
  int8_t event;
  uint8_t group;  // 0 none, 7 oh, 11 cheer: the group's first slot
  uint8_t sound;
};
constexpr std::array<CrowdReaction, 16> kReactions = {{
    {-1, 0, 0},                                                                     // 0: nothing
    {2, 11, 7}, {2, 11, 7}, {4, 0, 0}, {0, 7, 0}, {1, 7, 1}, {5, 0, 0}, {6, 0, 0},  // 1..7
    {7, 11, 8}, {8, 11, 10}, {9, 11, 12}, {10, 11, 12}, {11, 11, 12},               // 8..12
    {3, 0, 0}, {13, 0, 0}, {14, 0, 0},                                              // 13..15
}};

// The crowd falls silent while the puck's objective is 68.
constexpr int kPuckQuietObjective = 68;
constexpr int32_t kShotNear = 1412;
constexpr int32_t kShotSlotDeep = 2372;
constexpr int32_t kGoalLine = 4272;
constexpr int32_t kSlotHalfWidth = 576;

int32_t effectcount = 0;
std::vector<std::string> effectcalls;
constexpr size_t kEffectsKept = 256;

void record(std::string text) {
  ++effectcount;
  if (effectcalls.size() < kEffectsKept) effectcalls.push_back(std::move(text));
}

// The stand-in camera 0: above centre ice at the broadcast height, facing
// along +z with the heading the cameras report.
AudioListener standinlistener() { return {0.0f, 600.0f, 0.0f, CAMGetHeading()}; }
AudioListenerFn listener = nullptr;

// Rink floats to integers as the offsets need them: truncated, and kept
// well inside 32 bits whatever the caller passed (far points are silent
// anyway).
int32_t toint(float v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int32_t>(std::fmax(-1.0e8f, std::fmin(1.0e8f, v)));
}

// Radians to a 16-bit turn, truncated and wrapped.
int32_t headingunits(float radians) {
  if (!std::isfinite(radians)) return 0;
  const double units = std::fmod(static_cast<double>(radians) * 65535.0 / (2.0 * 3.14159265358979323846), 65536.0);
  return static_cast<int32_t>(static_cast<int64_t>(units) & 0xFFFF);
}

void playplaced(int32_t slot, int32_t sound, const int32_t offset[3], int32_t heading) {
  if (gSettings.dolby == 1) AUDSFXPlaySurround(slot, sound, offset, heading);
  else AUDSFXPlayStereo(slot, sound, offset, heading);
}

void playeffect(int32_t id, float x, float z) {
  if (id < 0 || id >= kGameEffects) return;
  const AudioListener cam = listener ? listener() : standinlistener();
  const int32_t heading = headingunits(cam.heading);
  const int32_t offset[3] = {toint(x - cam.x), toint(cam.y), toint(z - cam.z)};
  if (id == 26 && std::rand() % 2 == 0) id = 27;
  const GameEffect& e = GameEffectTable[static_cast<size_t>(id)];
  if (e.sound == kSilent) return;
  const int32_t slot = e.slot == 4 ? AUDSFXLoadedVariant(4) : e.slot;
  if (slot >= 0) playplaced(slot, e.sound, offset, heading);
  if (id == 30) {
    const int32_t variant = AUDSFXLoadedVariant(4);
    if (variant >= 0) playplaced(variant, 10, offset, heading);
  }
}

// The depth of an object along the rink toward the end it attacks.
int32_t attackdepth(const GameObject& o) {
  const int32_t z = toint(o.z);
  return (o.flags1 & kObjDefendsMinusZ) != 0 ? z : -z;
}

bool puckquiet() { return gameobjects[kPuck].objcodes[gameobjects[kPuck].objindex & 7] == kPuckQuietObjective; }

}  // namespace

void AUDSetListenerSource(AudioListenerFn source) { listener = source; }

void AUDSFXPlayAux(int32_t effect, int32_t volume, int32_t, int32_t, float x, float z) {
  record("AUDSFXPlayAux " + std::to_string(effect) + " " + std::to_string(volume) + " " + std::to_string(toint(x)) +
         " " + std::to_string(toint(z)));
  playeffect(effect, x, z);
}

void AUDSFXRandomMutter(int32_t effect, int32_t, int32_t volume, float x, float z) {
  record("AUDSFXRandomMutter " + std::to_string(effect) + " " + std::to_string(volume) + " " +
         std::to_string(toint(x)) + " " + std::to_string(toint(z)));
  playeffect(effect, x, z);
}

void AUDSFXPlay(int32_t effect, int32_t a) {
  record("AUDSFXPlay " + std::to_string(effect) + " " + std::to_string(a));
  if (effect < 49 || effect > 58) return;
  const int32_t slot = AUDSFXLoadedVariant(4);
  if (slot >= 0) AUDSFXPlayBank(slot, GameEffectTable[static_cast<size_t>(effect)].sound);
}

void AUDSFXStop() { AUDSFXStopAll(); }

void CRWDReact(int32_t kind) {
  audiocalls().push_back("CRWDReact " + std::to_string(kind));
  if (kind < 1 || kind > 15) return;
  const CrowdReaction& r = kReactions[static_cast<size_t>(kind)];
  AUDCrowdEvent(r.event);
  if (r.group == 0) return;
  const int32_t slot = AUDSFXLoadedVariant(r.group);
  if (slot >= 0) AUDSFXPlayBank(slot, r.sound);
}

void CRWDReactShot(const GameObject* o) {
  if (o == nullptr || puckquiet()) return;
  const int32_t depth = attackdepth(*o);
  int32_t kind = 0;
  if (depth < -kShotNear) kind = 6;
  else if (depth < kShotNear) kind = 7;
  else if (depth > kGoalLine || depth < kShotSlotDeep) kind = 8;
  else kind = std::abs(toint(o->x)) <= kSlotHalfWidth ? 10 : 9;
  CRWDReact(kind);
}

void CRWDReactPlayer(const GameObject* o) {
  if (o == nullptr || puckquiet()) return;
  if (o->index == kReferee) CRWDReact(10);
  else if ((o->flags1 & kObjAway) != 0) CRWDReact(attackdepth(*o) > kShotNear ? 10 : 9);
  else CRWDReact(4);
}

int32_t AUDSFXCount() { return effectcount; }
std::vector<std::string>& sfxcalls() { return effectcalls; }

void AUDResetGameEffects() {
  effectcount = 0;
  effectcalls.clear();
}
