// Fuzz target of the settings file parser: any text parses, and what the
// store writes back reads back to the same store.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  plat::SettingsStore store;
  plat::settings_parse(store, text);
  std::string once = plat::settings_format(store);

  plat::SettingsStore again;
  plat::settings_parse(again, once);
  if (plat::settings_format(again) != once) std::abort();

  // Every value found can be read back through the lookups.
  for (const plat::SettingsKey& k : store.keys) {
    for (const plat::SettingsValue& v : plat::settings_values(store, k.name)) {
      uint32_t n = 0;
      std::string s;
      bool ok = v.type == plat::SettingsType::dword ? plat::settings_get_dword(again, k.name, v.name, n)
                                                     : plat::settings_get_string(again, k.name, v.name, s);
      if (!ok) std::abort();
    }
  }
  return 0;
}
