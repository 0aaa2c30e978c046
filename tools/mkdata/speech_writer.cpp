/*
 * Turns the phrase list into one sound bank per language. write_speech reads the file,
 * mk_parse_phrases splits it into records, and mk_phrase_bank speaks, encodes and packs the
 * records of one language. The patches of a bank share one data block, handed to mk_pt for each
 * patch and to mk_bank at the end. An empty vector or false carries a failure up, and write_speech
 * stops at the first one without removing banks it has already written.
 */
#include "mkdata/speech_writer.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "mkdata/bank_writer.h"
#include "mkdata/espeak.h"
#include "mkdata/speech_encoder.h"

namespace mkdata {

namespace {

// The front-end speech directory of the resource table.
constexpr int kFrontEndSpeechDir = 7;

}  // namespace

bool mk_parse_phrases(const std::string& text, std::vector<Phrase>* phrases) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t a = line.find('|');
    // Without a first '|' the npos in a is passed on as b, so the single test of b below covers
    // either missing separator.
    const size_t b = a == std::string::npos ? a : line.find('|', a + 1);
    // No field may be empty. In "en|v|Go" a is 2, b is 4 and the text starts at 5; a further '|'
    // would stay in the text.
    if (b == std::string::npos || a == 0 || b == a + 1 || b + 1 >= line.size()) return false;
    phrases->push_back({line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1)});
  }
  return true;
}

std::string mk_phrase_bank_name(const std::string& language) {
  if (language == "en") return "PHRASEE.BNK";
  if (language == "sv") return "PHRASES.BNK";
  if (language == "de") return "PHRASEG.BNK";
  if (language == "fi") return "PHRASEF.BNK";
  return {};
}

std::vector<uint8_t> mk_phrase_bank(const std::vector<Phrase>& phrases, const std::string& language) {
  std::vector<BuiltPatch> patches;
  std::vector<uint8_t> datablock;
  for (const Phrase& p : phrases) {
    if (p.language != language) continue;
    std::vector<int16_t> samples;
    if (!mk_espeak_say(p.text, p.voice, &samples)) return {};
    PtZoneSpec zone;
    zone.sample = mk_speech_sample(samples);
    zone.inlinedata = true;
    PtSpec spec;
    spec.zones.push_back(zone);
    patches.push_back(mk_pt(spec, datablock));
  }
  // A language without phrases gives the same empty result as a failed phrase, and write_speech
  // stops on either.
  if (patches.empty()) return {};
  return mk_bank(patches, datablock, true);
}

bool write_speech(const MkContext& ctx) {
  if (!mk_espeak_available()) {
    std::fprintf(stderr, "zebor-mkdata: espeak-ng is not available: the speech phrases are not written\n");
    // A missing espeak-ng counts as success, unlike an unreadable or malformed phrase file.
    return true;
  }
  const std::filesystem::path source = mk_content_dir() / "speech" / "phrases.txt";
  std::ifstream in(source, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "zebor-mkdata: cannot read %s\n", source.c_str());
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::vector<Phrase> phrases;
  if (!mk_parse_phrases(text.str(), &phrases)) {
    std::fprintf(stderr, "zebor-mkdata: %s: a line is not LANGUAGE|VOICE|TEXT\n", source.c_str());
    return false;
  }
  // mk_phrase_bank_name must know each code here: an unknown one gives an empty name, and the
  // target would be the directory itself.
  for (const char* language : {"en", "sv", "de", "fi"}) {
    const std::vector<uint8_t> bank = mk_phrase_bank(phrases, language);
    if (bank.empty()) {
      std::fprintf(stderr, "zebor-mkdata: espeak-ng could not speak the %s phrases\n", language);
      return false;
    }
    if (!mk_write_file(mk_dir_path(ctx, kFrontEndSpeechDir) / mk_phrase_bank_name(language), bank)) return false;
  }
  return true;
}

}  // namespace mkdata
