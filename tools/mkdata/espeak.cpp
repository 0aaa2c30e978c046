#include "mkdata/espeak.h"

#ifdef ZEBOR_HAVE_ESPEAK
#include <espeak-ng/speak_lib.h>
#endif

namespace mkdata {

#ifdef ZEBOR_HAVE_ESPEAK

namespace {

// The utterance being synthesised: the callback appends to it. The library
// runs synchronously on the calling thread, one utterance at a time.
std::vector<int16_t>* g_target = nullptr;

int collect(short* wav, int count, espeak_EVENT*) {
  if (wav != nullptr && count > 0 && g_target != nullptr) g_target->insert(g_target->end(), wav, wav + count);
  return 0;  // go on
}

// Starts the library once; its output rate must be the game's.
bool started() {
  static const bool ok = [] {
    const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (rate != kEspeakSampleRate) return false;
    espeak_SetSynthCallback(collect);
    return true;
  }();
  return ok;
}

}  // namespace

bool mk_espeak_available() { return started(); }

bool mk_espeak_say(const std::string& text, const std::string& voice, std::vector<int16_t>* samples) {
  samples->clear();
  if (!started()) return false;
  if (espeak_SetVoiceByName(voice.c_str()) != EE_OK) return false;
  espeak_SetParameter(espeakRATE, kEspeakRate, 0);
  espeak_SetParameter(espeakPITCH, kEspeakPitch, 0);
  g_target = samples;
  const espeak_ERROR rc =
      espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
  espeak_Synchronize();
  g_target = nullptr;
  if (rc != EE_OK || samples->empty()) {
    samples->clear();
    return false;
  }
  return true;
}

#else

bool mk_espeak_available() { return false; }

bool mk_espeak_say(const std::string&, const std::string&, std::vector<int16_t>* samples) {
  samples->clear();
  return false;
}

#endif

}  // namespace mkdata
