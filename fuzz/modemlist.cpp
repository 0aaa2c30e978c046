// Fuzz target of the installed modems list: any settings text gives a list
// whose every text field is terminated inside its field, whose port is -1
// or 0..7 and whose dialling mode is 0 or 1.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "cmn/memory.h"
#include "net/modemlist.h"
#include "platform/settings.h"

namespace {

template <size_t N>
void check_text(const char (&field)[N]) {
  if (std::memchr(field, 0, N) == nullptr) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = initmemman(64, 8 << 20, 0) > 0;
  if (!ready) return 0;
  plat::SettingsStore store;
  plat::settings_parse(store, std::string_view(reinterpret_cast<const char*>(data), size));
  int32_t count = -1;
  ModemEntry* list = MODEMListFrom(store, &count);
  if ((list == nullptr) != (count == 0)) std::abort();
  for (int32_t i = 0; i < count; ++i) {
    const ModemEntry& e = list[i];
    check_text(e.model);
    check_text(e.init);
    check_text(e.userinit);
    check_text(e.dialcommand);
    const int32_t port = e.comport;
    const int32_t tone = e.tone;
    if (port < -1 || port > 7 || (tone != 0 && tone != 1)) std::abort();
  }
  MODEMFreeList();
  return 0;
}
