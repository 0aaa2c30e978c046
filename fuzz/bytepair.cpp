// Fuzz target of pairdecode (see decoder_target.h for what it checks).
#include "decoder_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzzpackeddecoder(pairdecode, data, size);
}
