// The spoken phrases of the data set: each line of content/speech/
// phrases.txt spoken by espeak-ng and encoded in the game's speech codec,
// one "PT" patch (codec 8, played once) per phrase, one sound bank per
// language in the front-end speech directory: PHRASEE.BNK (English),
// PHRASES.BNK (Swedish), PHRASEG.BNK (German), PHRASEF.BNK (Finnish).
// Without espeak-ng the banks are not written (said on standard error).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "mkdata/writers.h"

namespace mkdata {

struct Phrase {
  std::string language;  // en, sv, de, fi
  std::string voice;
  std::string text;
};

// The phrases of a phrase file's text (comments and blank lines skipped);
// false when a line is not LANGUAGE|VOICE|TEXT.
bool mk_parse_phrases(const std::string& text, std::vector<Phrase>* phrases);

// The bank of one language's phrases; empty when espeak-ng could not speak
// one of them.
std::vector<uint8_t> mk_phrase_bank(const std::vector<Phrase>& phrases, const std::string& language);

// The bank's file name for a language, e.g. "PHRASEE.BNK"; empty when the
// language is not one of the four.
std::string mk_phrase_bank_name(const std::string& language);

bool write_speech(const MkContext& ctx);

}  // namespace mkdata
