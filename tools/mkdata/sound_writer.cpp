// The data set's sound banks and crowd definition (see sound_writer.h).
#include "mkdata/sound_writer.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "mkdata/bank_writer.h"
#include "mkdata/crowd_writer.h"
#include "mkdata/writers.h"

namespace mkdata {

namespace {

namespace fs = std::filesystem;

// The number check in mk_sound_files and the slot layout in buildbank both rest on this value, and
// the error text there spells it out as 64, so the three change together.
constexpr int32_t kRearOffset = 64;
constexpr int kSoundDirectory = 14;
constexpr const char* kCrowdDefinitionName = "PCCROWDD";

// One sound as a bank patch: a plain 16-bit sample, looped whole when the
// recipe is a loop.
BuiltPatch patchof(const std::vector<int16_t>& samples, int32_t rate, bool loop, std::vector<uint8_t>& data) {
  // The patch has a single zone. Its sample bytes go into data, which the caller shares between
  // all patches of one bank and later hands to mk_bank with them.
  PatlSpec spec;
  PatlZoneSpec z;
  z.sample = mk_plain_sample(samples, 1, rate);
  if (loop) {
    z.sample.loopstart = 0;
    // The loop end is the index of the last sample, not one past it: a sample of length 2205 loops
    // from 0 to 2204.
    z.sample.loopend = z.sample.length - 1;
  }
  // The crowd engine bends its layers' pitch a little with the crowd level.
  z.bendrange = loop ? 2 : 0;
  spec.zones.push_back(z);
  return mk_patl(spec, data);
}

// Builds one bank file at one rate. A sound's number is its index in the patch list, so gaps in
// the numbering stay as default patches. With sounds 0 and 5 and rear copies the list has 5 + 1 +
// 64 = 70 slots, and sound 5 fills slots 5 and 69; without rear copies it has 6.
std::vector<uint8_t> buildbank(const std::map<int32_t, const SoundRecipe*>& sounds, bool rear, int32_t rate) {
  int32_t count = 0;
  for (const auto& [n, r] : sounds) count = std::max(count, n + 1 + (rear ? kRearOffset : 0));
  std::vector<BuiltPatch> patches(static_cast<size_t>(count));
  std::vector<uint8_t> data;
  for (const auto& [n, r] : sounds) {
    // Each file's sounds are synthesized anew at that file's rate rather than resampled from
    // another file's.
    const std::vector<int16_t> s = mk_sound_render(*r, rate);
    const bool loop = r->envelope == SoundEnvelope::loop;
    patches[static_cast<size_t>(n)] = patchof(s, rate, loop, data);
    // The rear copy is filtered from the samples just rendered, and is written without a loop
    // whatever the recipe's envelope.
    if (rear) patches[static_cast<size_t>(n + kRearOffset)] = patchof(mk_sound_rear(s, rate), rate, false, data);
  }
  return mk_bank(patches, data, true);
}

// The crowd definition's text without the recipe lines (kept as blank lines,
// so that its line numbers stay those of the file).
std::string definitiontext(const std::string& text) {
  // Leading blanks do not matter, but the first word must be exactly "sound", the same prefix
  // write_sound gives mk_sound_parse for this text. Each line, the last included, comes out ending
  // in a newline.
  std::istringstream in(text);
  std::string out, line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string first;
    words >> first;
    out += first == "sound" ? "" : line;
    out += '\n';
  }
  return out;
}

// False only when the file cannot be opened. An empty file gives an empty string and true.
bool readtext(const fs::path& path, std::string* out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::stringstream ss;
  ss << f.rdbuf();
  *out = ss.str();
  return true;
}

}  // namespace

const std::vector<SoundBankSet>& mk_sound_bank_sets() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. Where a set has two files, the second holds the same sounds at half the rate.
  static const std::vector<SoundBankSet> sets = {
      {"fxcore", true, {{"PCFXCORE.BNK", 22050}, {"LCFXCORE.BNK", 11025}}},
      {"fxauxa", true, {{"XFXAUXIA.BNK", 22050}, {"LFXAUXIA.BNK", 11025}}},
      {"fxauxb", true, {{"XFXAUXIB.BNK", 22050}, {"LFXAUXIB.BNK", 11025}}},
      {"fxauxc", true, {{"XFXAUXIC.BNK", 22050}, {"LFXAUXIC.BNK", 11025}}},
      {"cauxa1", false, {{"XCAUXIA1.BNK", 22050}, {"LCAUXIA1.BNK", 11025}}},
      {"cauxa2", false, {{"XCAUXIA2.BNK", 22050}, {"LCAUXIA2.BNK", 11025}}},
      {"cauxb1", false, {{"XCAUXIB1.BNK", 22050}, {"LCAUXIB1.BNK", 11025}}},
      {"cauxb2", false, {{"XCAUXIB2.BNK", 22050}, {"LCAUXIB2.BNK", 11025}}},
      {"cauxc1", false, {{"XCAUXIC1.BNK", 22050}, {"LCAUXIC1.BNK", 11025}}},
      {"cauxc2", false, {{"XCAUXIC2.BNK", 22050}, {"LCAUXIC2.BNK", 11025}}},
      {"cauxd1", false, {{"XCAUXID1.BNK", 22050}, {"LCAUXID1.BNK", 11025}}},
      {"cauxd2", false, {{"XCAUXID2.BNK", 22050}, {"LCAUXID2.BNK", 11025}}},
      {"mutters", true, {{"MUTTERS.BNK", 22050}}},
      {"periodho", false, {{"PERIODHO.BNK", 22050}}},
      {"front", false, {{"PCFRONT.BNK", 22050}, {"LCFRONT.BNK", 11025}}},
      {"ingame", false, {{"INGAMECU.BNK", 22050}}},
      {"crowdcore", false, {{"PCCCORE.BNK", 22050}, {"LCCCORE.BNK", 11025}}},
  };
  return sets;
}

bool mk_sound_files(const std::vector<SoundRecipe>& recipes, const std::string& crowdtext,
                    std::vector<SoundFile>* out, std::string* error) {
  const std::vector<SoundBankSet>& sets = mk_sound_bank_sets();
  // The inner maps point into recipes, which must therefore stay in place until the banks are
  // built.
  std::map<std::string, std::map<int32_t, const SoundRecipe*>> banks;
  for (const SoundRecipe& r : recipes) {
    const auto set = std::find_if(sets.begin(), sets.end(), [&](const SoundBankSet& s) { return r.bank == s.key; });
    const std::string where = "line " + std::to_string(r.line) + ": ";
    if (set == sets.end()) {
      *error = where + "unknown bank " + r.bank;
      return false;
    }
    // Number 63 is the last that fits, with its copy at 127; 64 would land on the rear copy of
    // sound 0. Sets without rear copies skip this test.
    if (set->rear && r.number >= kRearOffset) {
      *error = where + "a positioned sound is numbered below 64 (its rear copy is 64 on)";
      return false;
    }
    // emplace leaves an existing entry alone and reports false, which is how a repeated number is
    // noticed.
    if (!banks[r.bank].emplace(r.number, &r).second) {
      *error = where + "sound " + std::to_string(r.number) + " of bank " + r.bank + " given twice";
      return false;
    }
  }
  for (const SoundBankSet& set : sets) {
    const auto it = banks.find(set.key);
    // A set that no recipe names produces no file at all, rather than an empty bank.
    if (it == banks.end()) continue;
    for (const SoundBankFile& f : set.files) out->push_back({f.name, buildbank(it->second, set.rear, f.rate)});
  }
  if (!crowdtext.empty()) {
    CrowdDescription crowd;
    if (!mk_crowd_parse(definitiontext(crowdtext), &crowd, error)) return false;
    // With no crowdcore recipes this yields an empty map, so the first layer or active event that
    // needs a sound is refused below.
    const auto& core = banks["crowdcore"];
    for (const CrowdLayerDescription& l : crowd.layers) {
      // A negative number passes as no sound.
      if (l.sound >= 0 && core.count(l.sound) == 0) {
        *error = "crowd layer sound " + std::to_string(l.sound) + " is not in the crowd bank";
        return false;
      }
    }
    for (const CrowdEventDescription& e : crowd.events) {
      if (e.active && e.oneshot >= 0 && core.count(e.oneshot) == 0) {
        *error = "crowd event sound " + std::to_string(e.oneshot) + " is not in the crowd bank";
        return false;
      }
    }
    // An empty string means the definition passed; this runs before mk_crowd turns it into bytes.
    if (const std::string why = mk_crowd_check(crowd); !why.empty()) {
      *error = why;
      return false;
    }
    out->push_back({kCrowdDefinitionName, mk_crowd(crowd)});
  }
  // Files were appended to *out, so anything already there is sorted in with them. After a false
  // return *out may already hold finished banks.
  std::sort(out->begin(), out->end(), [](const SoundFile& a, const SoundFile& b) { return a.name < b.name; });
  return true;
}

bool write_sound(const MkContext& ctx) {
  const fs::path dir = mk_content_dir() / "sound";
  std::string effects, crowd, error;
  if (!readtext(dir / "effects.txt", &effects) || !readtext(dir / "crowd.txt", &crowd)) {
    std::fprintf(stderr, "zebor-mkdata: cannot read the sound recipes in %s\n", dir.c_str());
    return false;
  }
  std::vector<SoundRecipe> recipes;
  if (!mk_sound_parse(effects, &recipes, &error)) {
    std::fprintf(stderr, "zebor-mkdata: sound/effects.txt: %s\n", error.c_str());
    return false;
  }
  // The crowd text is read twice: here for its "sound" lines only, then in mk_sound_files for the
  // definition that remains.
  if (!mk_sound_parse(crowd, &recipes, &error, "sound")) {
    std::fprintf(stderr, "zebor-mkdata: sound/crowd.txt: %s\n", error.c_str());
    return false;
  }
  std::vector<SoundFile> files;
  if (!mk_sound_files(recipes, crowd, &files, &error)) {
    std::fprintf(stderr, "zebor-mkdata: sound: %s\n", error.c_str());
    return false;
  }
  // All files are complete in memory before the first is written, so a faulty recipe or definition
  // leaves the directory untouched. A failed write stops here with the earlier files already in
  // place.
  for (const SoundFile& f : files) {
    if (!mk_write_file(mk_dir_path(ctx, kSoundDirectory) / f.name, f.bytes)) return false;
  }
  return true;
}

}  // namespace mkdata
