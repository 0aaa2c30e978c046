/*
 * Fills the global animation tables from an archive of banks and answers look-ups in them by
 * animation id. A full load frees the old banks, resolves the skeleton points, then takes each
 * bank through loadcategory, which stores it and derives its per-entry values. The save table is
 * built inside that loop; "cup" and the property rows follow it. The order matters: catch points
 * need resolved skeleton points, and computing a record wipes the fields the property rows fill.
 * LoaderState carries the pose value count, archive path and error text between calls.
 */
#include "ai/animload.h"

#include <cmath>
#include <cstring>
#include <string>

#include "ai/anim.h"
#include "ai/anim_testseam.h"
#include "arena/arena.h"
#include "cmn/abort.h"
#include "cmn/archive.h"
#include "cmn/maths.h"
#include "cmn/monomem.h"
#include "graphics/skeleton.h"
#include "shell/resfile.h"

std::array<AnimBank*, kAnimCategories> AnimCategoryTable{};
std::array<int32_t, kAnimCategories> AnimCategoryBase{};
std::array<int32_t, kAnimCategories> AnimBankCount{};
// Indexed, like AnimCueFrame, by global index, which is the category's base plus the entry: base
// 100 and entry 5 would give slot 105. The fall and interference tables below use the bare entry
// number instead.
std::array<AnimInfo, kAnimGlobalCount> AnimInfoTable{};
std::array<uint8_t, kAnimGlobalCount> AnimCueFrame{};
std::array<uint8_t, kFallEntries> FallContactFrame{};
std::array<uint8_t, kInterferEntries> InterferContactFrame{};
std::array<float, kFallEntries> FallMaxStep{};
std::array<SaveAnimRecord, kSaveRecords> SaveCandidates = SaveAnimTable;
SaveCatchData SaveCatchTable{};
// Starts at -1 because 0 is a valid point index.
std::array<int32_t, kAnimNamedPoints> AnimNamedPoint = [] {
  std::array<int32_t, kAnimNamedPoints> points{};
  points.fill(-1);
  return points;
}();

namespace {

// The loader's own state: the reason of the last failure, the archive and
// the pose values of the last load (ANLLoadCupFrom checks "cup" with them).
struct LoaderState {
  std::string error;
  std::string archive;
  // 0 means no load is in force, which makes ANLLoadCupFrom refuse to run.
  int32_t channels = 0;
};
LoaderState animloader;

// 16.16 fixed point to float: 32768 gives 0.5.
float fixfloat(int32_t value) { return static_cast<float>(value) / 65536.0f; }

// A float multiplied by 65536 and truncated, saturated to 32 bits so that
// any bank gives a defined angle.
int32_t truncfix(float value) {
  const double v = static_cast<double>(value) * 65536.0;
  // Written as a negated comparison so that NaN, which fails every comparison, also ends here
  // instead of reaching the cast.
  if (!(v > -2147483648.0)) return INT32_MIN;
  // Example: 1.5 gives 98304, while 40000.0 would give 2621440000 and is held at INT32_MAX.
  if (v >= 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(v);
}

// A root angle (already x 64) rounded to a 16-bit angle.
uint16_t rootangle(float value) { return static_cast<uint16_t>(static_cast<int32_t>(std::lround(value))); }

// Walks a root triple: the heading gains the frame's turn, the frame's
// displacement runs along the heading plus the step's direction.
struct RootWalk {
  uint16_t heading = 0;
  float x = 0.0f;
  float z = 0.0f;

  void step(const AnimRoot& root) {
    // The turn comes first, so a frame's displacement already uses its new heading. The sum wraps
    // at a full circle: 65000 plus a turn of 1000 gives 464.
    heading = static_cast<uint16_t>(heading + rootangle(root.turn));
    const int32_t direction = static_cast<uint16_t>(heading + rootangle(root.direction));
    // Sine drives x and cosine drives z, so direction 0 runs along +z.
    x += root.step * fixfloat(fixsin(direction));
    z += root.step * fixfloat(fixcos(direction));
  }
};

void clearderived() {
  AnimInfoTable.fill(AnimInfo{});
  AnimCueFrame.fill(0);
  FallContactFrame.fill(0);
  InterferContactFrame.fill(0);
  FallMaxStep.fill(0.0f);
  SaveCandidates = SaveAnimTable;
  SaveCatchTable = SaveCatchData{};
  // The reset above leaves zeros here, but 0 is a real catch frame; -1 marks a group without one.
  SaveCatchTable.latestframe.fill(-1);
}

// Runs for every category, loaded or not, so ANFreeBank is also handed null. Descriptors obtained
// from the bank must not be used afterwards.
void freebank(int32_t category) {
  AnimBank*& slot = AnimCategoryTable[static_cast<size_t>(category)];
  ANFreeBank(slot);
  slot = nullptr;
  AnimBankCount[static_cast<size_t>(category)] = 0;
}

bool loadcategory(int32_t category, std::string& error) {
  const AnimCategory& c = kAnimCategoryInfo[static_cast<size_t>(category)];
  const std::string name(c.bank);
  AnimBank* bank = ANLoadBank(name.c_str(), c.entries, animloader.channels, &error);
  if (!bank) return false;
  // The slot must be filled before ANLLoadEntries, which finds the bank through this table and
  // does nothing when it is null.
  AnimCategoryTable[static_cast<size_t>(category)] = bank;
  AnimBankCount[static_cast<size_t>(category)] = bank->count;
  ANLLoadEntries(category);
  return true;
}

bool resolvepoints(const Skeleton* skeleton, std::string& error) {
  for (size_t i = 0; i < kAnimPointNames.size(); ++i) {
    const std::string name(kAnimPointNames[i]);
    AnimNamedPoint[i] = skelfindbone(skeleton, name.c_str());
    if (AnimNamedPoint[i] < 0) {
      error = "the player skeleton has no point \"" + name + "\"";
      return false;
    }
    // Each point's triple must be a pose triple the banks animate.
    if (3 * AnimNamedPoint[i] + 3 > skeleton->posevalues) {
      error = "the player skeleton's point \"" + name + "\" is not animated";
      return false;
    }
  }
  return true;
}

// The catch point of one save record.
SaveCatchRecord catchpoint(const AnimDesc* entry, int32_t joint) {
  std::array<AnimRoot, 256> roots;
  std::array<uint16_t, 256> events;
  const int32_t frames = ANDecodeRoots(entry, roots.data(), events.data());
  RootWalk walk;
  // Without a catch event the last frame counts, and the walk then covers the whole animation.
  int32_t frame = frames - 1;
  for (int32_t f = 0; f < frames; ++f) {
    // Steps before testing the event, so the catch frame's own motion is included.
    walk.step(roots[static_cast<size_t>(f)]);
    if (events[static_cast<size_t>(f)] & 0x01) {
      frame = f;
      break;
    }
  }
  // A joint number that matches neither case below keeps this zero, and the result is then just
  // the walked root position.
  float p[3] = {0.0f, 0.0f, 0.0f};
  if (joint == kCatchJointShoulders) {
    float l[3], r[3];
    ANFramePosition(entry, frame, 3 * AnimNamedPoint[ANPT_LSHLDR], l);
    ANFramePosition(entry, frame, 3 * AnimNamedPoint[ANPT_RSHLDR], r);
    // The shoulders' catch point is the midpoint between the two.
    for (int k = 0; k < 3; ++k) p[k] = (l[k] + r[k]) * 0.5f;
  } else if (joint >= 0 && joint < kCatchJoints) {
    ANFramePosition(entry, frame, 3 * AnimNamedPoint[static_cast<size_t>(ANPT_CATCH0 + joint)], p);
  }
  const float c = fixfloat(fixcos(walk.heading));
  const float s = fixfloat(fixsin(walk.heading));
  SaveCatchRecord out{};
  out.frame = static_cast<uint8_t>(frame);
  out.framef = static_cast<float>(frame);
  // Rotates about the vertical axis in the same sense as RootWalk. At a quarter turn (heading
  // 0x4000) c is about 0 and s about 1, so a point one unit ahead on +z ends one unit along +x.
  out.point[0] = p[0] * c + p[2] * s + walk.x;
  out.point[1] = p[1];
  out.point[2] = p[2] * c - p[0] * s + walk.z;
  return out;
}

}  // namespace

void ANLLoadEntries(int32_t category) {
  AnimBank* bank = AnimCategoryTable[static_cast<size_t>(category)];
  if (!bank) return;
  const int32_t entries = kAnimCategoryInfo[static_cast<size_t>(category)].entries;
  // Both limits are needed: the bank may hold fewer entries than the category lists, and entries
  // past the listed ones have no slot of their own in AnimInfoTable.
  for (int32_t e = 0; e < entries && e < bank->count; ++e) {
    AnimDesc* d = ANEntry(bank, e);
    if (!(d->flags & kAnimDescLoops)) d->flags = static_cast<uint8_t>(d->flags | kAnimDescHolds);
    ANLComputeInfo(d, category, e);
  }
}

void ANLComputeInfo(const AnimDesc* entry, int32_t category, int32_t index) {
  const int32_t global = kAnimCategoryInfo[static_cast<size_t>(category)].base + index;
  AnimInfo& info = AnimInfoTable[static_cast<size_t>(global)];
  // Also clears kind and soundclass, so ANLApplyProps has to run after this.
  info = AnimInfo{};
  std::array<AnimRoot, 256> roots;
  std::array<uint16_t, 256> events;
  const int32_t frames = ANDecodeRoots(entry, roots.data(), events.data());

  const bool fall = category == ANCAT_PL_FALL && index < kFallEntries;
  const bool interference = category == ANCAT_INTERFER && index < kInterferEntries;
  uint8_t cue = kCueFrameUnset;
  if (fall) FallMaxStep[static_cast<size_t>(index)] = 0.0f;
  if (fall) FallContactFrame[static_cast<size_t>(index)] = 0;
  if (interference) InterferContactFrame[static_cast<size_t>(index)] = 0;
  const int32_t speedframe = category == ANCAT_SKATE && index == 44 ? 1 : 0;

  RootWalk walk;
  for (int32_t i = 0; i < frames; ++i) {
    const AnimRoot& r = roots[static_cast<size_t>(i)];
    const uint16_t ev = events[static_cast<size_t>(i)];
    // The first frame with event bit 0x10 wins, unlike the contact frame below, where later events
    // overwrite earlier ones.
    if (cue == kCueFrameUnset && (ev & 0x10)) cue = static_cast<uint8_t>(i);
    // Events on frames 0 and 1 are ignored, and the stored value is the frame before the event.
    // Events on frames 7 and 12 leave 11; a stored 0 therefore means no contact was found.
    if ((fall || interference) && (ev & 0x01) && i > 1) {
      uint8_t& contact = fall ? FallContactFrame[static_cast<size_t>(index)]
                              : InterferContactFrame[static_cast<size_t>(index)];
      contact = static_cast<uint8_t>(i - 1);
    }
    // The maximum starts at 0, so a fall with no positive step keeps 0.
    if (fall && r.step > FallMaxStep[static_cast<size_t>(index)]) FallMaxStep[static_cast<size_t>(index)] = r.step;
    walk.step(r);
    info.summedstep += r.step;
    if (i == speedframe) info.nominalspeed = r.step;
    if (i == frames - 1) info.laststep = r.step;
  }
  // The heading wraps at 65536, so an animation that makes one full turn reports 0.
  info.summedturn = walk.heading;
  // Without a cue event the cue lies five frames before the count: 30 frames give 25, and fewer
  // than 5 give 0.
  if (cue == kCueFrameUnset) cue = static_cast<uint8_t>(frames >= 5 ? frames - 5 : 0);
  AnimCueFrame[static_cast<size_t>(global)] = cue;
  // x goes first to match RootWalk, where sine drives x, so 0 means straight along the start
  // heading.
  info.meandirection = static_cast<float>(fixatan2(truncfix(walk.x), truncfix(walk.z)));
}

// The motion and callback go into the bank's own descriptor and are lost when the bank is freed;
// kind and sound go into AnimInfoTable.
void ANLApplyProps(std::span<const AnimPropRow> rows) {
  std::array<uint8_t, 4096> seen{};
  for (const AnimPropRow& row : rows) {
    const int32_t id = row.id;
    if (id >= static_cast<int32_t>(seen.size()) || seen[static_cast<size_t>(id)]) continue;
    AnimDesc* d = ANDescriptor(id);
    if (!d) continue;
    d->motion = row.motion;
    d->callback = row.callback;
    const int32_t global = ANGlobalIndex(id);
    if (global < 0) continue;
    AnimInfo& info = AnimInfoTable[static_cast<size_t>(global)];
    info.kind = row.kind;
    info.soundclass = row.sound;
    // Marked only once a row has been applied. The marks last for one call, so a later call may
    // write the same ids again.
    seen[static_cast<size_t>(id)] = 1;
  }
}

void ANLBuildSaveTable() {
  SaveCatchTable.latestframe.fill(-1);
  int32_t record = 0;
  for (int32_t group = 0; group < kSaveGroups; ++group) {
    // The record number runs on across groups, so the group sizes must not add up to more than
    // kSaveRecords.
    for (int32_t k = 0; k < kSaveGroupSizes[static_cast<size_t>(group)]; ++k, ++record) {
      SaveAnimRecord& r = SaveCandidates[static_cast<size_t>(record)];
      r = SaveAnimTable[static_cast<size_t>(record)];
      r.index = static_cast<uint8_t>(record);
      const AnimDesc* d = ANDescriptor(r.id);
      SaveCatchRecord& out = SaveCatchTable.records[static_cast<size_t>(record)];
      // Only the low five bits of the joint field select the joint: 0x23 gives 3. A record whose
      // bank is not loaded gets zeros and does not count toward its group's latest frame.
      out = d ? catchpoint(d, r.joint & 0x1F) : SaveCatchRecord{};
      int32_t& latest = SaveCatchTable.latestframe[static_cast<size_t>(group)];
      if (d && out.frame > latest) latest = out.frame;
    }
  }
}

int32_t ANLLoadFrom(const Skeleton* skeleton, const char* archivepath) {
  // The old banks go first, so a failed load does not bring them back.
  ANLFreeBanks();
  animloader.error.clear();
  for (int32_t c = 0; c < kAnimCategories; ++c) {
    AnimCategoryBase[static_cast<size_t>(c)] = kAnimCategoryInfo[static_cast<size_t>(c)].base;
  }
  std::string error;
  auto fail = [&]() {
    ANLFreeBanks();
    animloader.error = "animation banks: " + error;
    setbigfile(nullptr);
    return 0;
  };
  if (!skeleton) {
    error = "no player skeleton";
    return fail();
  }
  // Has to follow ANLFreeBanks, which sets this to 0.
  animloader.channels = skeleton->posevalues;
  if (!resolvepoints(skeleton, error)) return fail();
  if (!archivepath || !*archivepath) {
    error = "no animation archive";
    return fail();
  }
  animloader.archive = archivepath;
  // An empty string returned by setbigfile signals that the path was not accepted.
  if (!*setbigfile(archivepath)) {
    error = std::string(archivepath) + ": archive path too long";
    return fail();
  }
  for (int32_t category : kAnimLoadOrder) {
    if (category == ANCAT_CUP) continue;
    if (!loadcategory(category, error)) return fail();
    // Every save bank must come no later than this category in kAnimLoadOrder; one placed after it
    // would leave zero records without an error.
    if (category == ANCAT_G_AMBI) ANLBuildSaveTable();
  }
  // "cup" comes last, through its own loader (which leaves no archive
  // current).
  if (!ANLLoadCupFrom(animloader.archive.c_str())) {
    error = animloader.error;
    ANLFreeBanks();
    animloader.error = error;
    return 0;
  }
  // Runs after the last bank because ANLComputeInfo resets the record of every entry it processes.
  // The "cup" rows are simply written a second time with the same values.
  ANLApplyProps(AnimPropTable);
  return 1;
}

int32_t ANLLoadCupFrom(const char* archivepath) {
  // An already loaded bank counts as success before the path is even looked at.
  if (AnimCategoryTable[ANCAT_CUP]) return 1;
  std::string error;
  if (!archivepath || !*archivepath || animloader.channels <= 0) {
    animloader.error = "animation banks: \"cup\" needs the other banks loaded first";
    return 0;
  }
  if (!*setbigfile(archivepath)) {
    animloader.error = "animation banks: " + std::string(archivepath) + ": archive path too long";
    setbigfile(nullptr);
    return 0;
  }
  const bool good = loadcategory(ANCAT_CUP, error);
  // Done before the result is tested, so no archive stays current on either outcome.
  setbigfile(nullptr);
  if (!good) {
    animloader.error = "animation banks: " + error;
    return 0;
  }
  // Rows of "cup" apply now that it is loaded; the other rows were applied
  // already and the first row of an id still wins.
  std::array<AnimPropRow, kAnimPropRows> cuprows{};
  // cuprows has room for the whole property table, so n cannot run past it.
  size_t n = 0;
  for (const AnimPropRow& row : AnimPropTable) {
    if (ANIdCategory(row.id) == ANCAT_CUP) cuprows[n++] = row;
  }
  ANLApplyProps(std::span<const AnimPropRow>(cuprows.data(), n));
  animloader.error.clear();
  return 1;
}

// Can be repeated, since freed slots are null. The error text and archive path survive, so callers
// may set their message before or after it.
void ANLFreeBanks() {
  for (int32_t c = 0; c < kAnimCategories; ++c) freebank(c);
  clearderived();
  // "cup" alone may not load after this: it needs a load's skeleton.
  animloader.channels = 0;
}

// Points into the loader's own string, so use or copy it before the next load changes the text.
const char* ANLLoadError() { return animloader.error.c_str(); }

bool ANLCategoryLoaded(int32_t category) {
  return category >= 0 && category < kAnimCategories && AnimCategoryTable[static_cast<size_t>(category)] != nullptr;
}

AnimDesc* ANDescriptor(int32_t id) {
  // The id is checked first because its category is used as an array index below.
  const int32_t global = ANGlobalIndex(id);
  if (global < 0) return nullptr;
  AnimBank* bank = AnimCategoryTable[static_cast<size_t>(ANIdCategory(id))];
  return bank ? ANEntryChecked(bank, ANIdEntry(id)) : nullptr;
}

const AnimInfo* ANInfo(int32_t id) {
  const int32_t global = ANGlobalIndex(id);
  // The table has a slot for every id, zeroed while its bank is not loaded; asking for the
  // descriptor tells such a slot from a real record.
  if (global < 0 || !ANDescriptor(id)) return nullptr;
  return &AnimInfoTable[static_cast<size_t>(global)];
}

float ANInfoNominalSpeed(int32_t id) {
  const AnimInfo* info = ANInfo(id);
  return info ? info->nominalspeed : 0.0f;
}

float ANInfoSecondSpeed(int32_t id) {
  const AnimInfo* info = ANInfo(id);
  if (!info) return 0.0f;
  // Indexed directly by entry, so "pl_fall" may not have more than kFallEntries entries.
  if (ANIdCategory(id) == ANCAT_PL_FALL) return FallMaxStep[static_cast<size_t>(ANIdEntry(id))];
  return info->laststep;
}

uint16_t ANInfoOwnTurn(int32_t id) {
  const AnimInfo* info = ANInfo(id);
  return info ? info->summedturn : 0;
}

int32_t ANInfoStartFrame(int32_t id) {
  if (!ANInfo(id)) return 0;
  // 0 here can also mean a fall without a contact event, since stored contact frames are at least
  // 1.
  if (ANIdCategory(id) == ANCAT_PL_FALL) return FallContactFrame[static_cast<size_t>(ANIdEntry(id))];
  if (ANIdCategory(id) == ANCAT_INTERFER) return InterferContactFrame[static_cast<size_t>(ANIdEntry(id))];
  return 0;
}

uint8_t ANInfoKind(int32_t id) {
  const AnimInfo* info = ANInfo(id);
  return info ? info->kind : 0;
}

int32_t ANInfoCutFrame(int32_t id) {
  const int32_t global = ANGlobalIndex(id);
  if (global < 0 || !ANDescriptor(id)) return 0;
  return AnimCueFrame[static_cast<size_t>(global)];
}

// ---- the match's entry points -------------------------------------------------------------

namespace {

void fatal() {
  abortfile = "animload";
  // Records this line, not the place that called fatal.
  abortline = __LINE__;
  abortmsg("%s\n", ANLLoadError());
}

}  // namespace

int32_t ANLLoadInstalled(const Skeleton* skeleton) {
  const char* archive = RFSetBigByNameChecked("ANIMS.VIV");
  // Copied before setbigfile(nullptr), so the path does not depend on the returned pointer
  // outlasting that call.
  const std::string path = archive ? archive : "";
  setbigfile(nullptr);
  if (!skeleton) {
    // Frees here as well, so that every failure returns with nothing loaded.
    ANLFreeBanks();
    animloader.error = "animation banks: no player skeleton (player.4db in PLYRCOMN.VIV)";
    return 0;
  }
  if (path.empty()) {
    ANLFreeBanks();
    animloader.error = "animation banks: ANIMS.VIV not found";
    return 0;
  }
  return ANLLoadFrom(skeleton, path.c_str());
}

void ANLLoadAll() {
  ANResetRequest();
  if (ANLLoadInstalled(PMModelSkeleton(0))) return;
  monoprint("%s\n", ANLLoadError());
  fatal();
}

void ANLFreeAll() { ANLFreeBanks(); }

void ANLLoadCup() {
  // Uses the path kept by the last load. Without a load in force this fails and ends in fatal,
  // unless "cup" is already there.
  if (ANLLoadCupFrom(animloader.archive.c_str())) return;
  monoprint("%s\n", ANLLoadError());
  fatal();
}

bool ANLBanksLoaded() {
  for (AnimBank* bank : AnimCategoryTable) {
    // Includes "cup", so this is false while that bank alone is absent.
    if (!bank) return false;
  }
  return true;
}

// ---- the constant tables' look-ups ---------------------------------------------------

const AnimPropRow* ANPropRow(int32_t id) {
  // Returns the first row of an id, the same one ANLApplyProps lets win. It reads only the
  // constant table, so no bank need be loaded.
  for (const AnimPropRow& row : AnimPropTable) {
    if (row.id == id) return &row;
  }
  return nullptr;
}

const StrideKeys* ANStrideKeys(int32_t id) {
  for (const StrideKeys& k : kStrideKeyTable) {
    if (k.id == id) return &k;
  }
  return nullptr;
}
