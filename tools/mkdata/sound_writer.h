// The data set's sound banks and crowd definition, from the recipes of
// content/sound/: effects.txt (every effect, crowd-situation, mutter, horn
// and front-end sound) and crowd.txt (the crowd's loops, written as lines
// "sound BANK ...", and the crowd definition in the crowd writer's text
// form).
//
// A recipe's bank names a bank set: the files it is written to, each at its
// own sample rate, and whether the set carries rear copies (positioned
// sounds: sound n's rear copy is sound n + 64, so positioned sounds are
// numbered below 64). Crowd loops are written as looping samples.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mkdata/sound_recipes.h"

namespace mkdata {

struct SoundBankFile {
  const char* name;
  int32_t rate;
};

struct SoundBankSet {
  const char* key;
  bool rear;
  std::vector<SoundBankFile> files;
};

// The bank sets recipes may name.
const std::vector<SoundBankSet>& mk_sound_bank_sets();

struct SoundFile {
  std::string name;
  std::vector<uint8_t> bytes;
};

// Every bank of the recipes (sorted by file name) and, when crowdtext is
// not empty, the crowd definition "PCCROWDD". False with the reason in
// *error: a recipe naming an unknown bank, a number used twice in a bank,
// a positioned sound numbered 64 or above, a crowd definition that does
// not read or names a sound its bank lacks.
bool mk_sound_files(const std::vector<SoundRecipe>& recipes, const std::string& crowdtext,
                    std::vector<SoundFile>* out, std::string* error);

// Reads content/sound/ and writes the files into data directory 14.
bool write_sound(const struct MkContext& ctx);

}  // namespace mkdata
