// The installed modems list.
#include "net/modemlist.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "cmn/memory.h"

namespace {

// Builds one block of modem entries from the settings store and keeps it as the current list. Each
// direct sub-key of the modem key gives one entry, whose texts pass through small parsers that
// turn missing or malformed values into defaults. The dialling mode is worked out once from the
// location key and copied to every entry. Building a list first frees the previous one, so
// pointers into the old list end there, even if no new list results.
ModemEntry* modem_list = nullptr;

// Copies text into a field, cut to fit with its terminating NUL.
template <size_t N>
void put_text(char (&field)[N], std::string_view text) {
  const size_t n = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), n);
  // Clears the rest of the field, so no old bytes stay behind the text. A 60-byte field holds at
  // most 59 characters.
  std::memset(field + n, 0, N - n);
}

// A missing value and an empty one both come back as an empty string, so callers cannot tell them
// apart.
std::string get_text(const plat::SettingsStore& store, const std::string& key, std::string_view name) {
  std::string text;
  if (!plat::settings_get_string(store, key, name, text)) return {};
  return text;
}

bool equal_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// The modem sub-keys in file order: keys exactly one level below MODEM_KEY.
std::vector<std::string> modem_keys(const plat::SettingsStore& store) {
  std::vector<std::string> keys;
  const std::string_view base = MODEM_KEY;
  for (const plat::SettingsKey& k : store.keys) {
    // The length test comes first: it makes the index of the separator valid and demands at least
    // one character after it.
    if (k.name.size() <= base.size() + 1 || !equal_nocase(std::string_view(k.name).substr(0, base.size()), base) ||
        k.name[base.size()] != '\\') {
      continue;
    }
    if (k.name.find('\\', base.size() + 1) != std::string::npos) continue;
    keys.push_back(k.name);
  }
  return keys;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Keeps the part before the first line end and makes sure the echo is on, as the modem dialogue
// accepts a command only when it is echoed. For example, "AT&FW1S95=47<cr>" becomes
// "AT&FW0S95=0E1". An empty string gives plain "ATZ".
std::string modeminitstring(std::string_view init2) {
  std::string s(init2);
  const size_t cr = s.find("<cr>");
  if (cr != std::string::npos) s.resize(cr);
  const size_t realcr = s.find_first_of("\r\n");
  if (realcr != std::string::npos) s.resize(realcr);
  if (s.empty()) return "ATZ";
  const size_t w1 = s.find("W1");
  if (w1 != std::string::npos) s[w1 + 1] = '0';
  const size_t s95 = s.find("S95=47");
  if (s95 != std::string::npos) s.replace(s95, 6, "S95=0");
  s += "E1";
  return s;
}

int32_t modemcomport(std::string_view attachedto) {
  // The length limit leaves one to three digits, so the number cannot overflow. "COM3" gives 2,
  // while "COM0" and "COM9" give -1.
  if (attachedto.size() < 4 || attachedto.size() > 6 || !equal_nocase(attachedto.substr(0, 3), "COM")) return -1;
  int32_t n = 0;
  for (char c : attachedto.substr(3)) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n >= 1 && n <= 8 ? n - 1 : -1;
}

// Reads pairs of hex digits, with or without separators between pairs, so "1F" gives 31. A missing
// value, a stray character, half a pair or fewer than 13 bytes all give 1, which leaves the
// speaker on.
int32_t modemspeaker(std::string_view defaulthex, bool present) {
  if (!present) return 1;
  std::vector<uint8_t> bytes;
  int high = -1;
  for (char c : defaulthex) {
    if (c == ' ' || c == ',' || c == '\t') {
      if (high >= 0) return 1;  // a lone digit: not hex bytes
      continue;
    }
    const int d = hex_digit(c);
    if (d < 0) return 1;
    if (high < 0) {
      high = d;
    } else {
      bytes.push_back(static_cast<uint8_t>(high * 16 + d));
      high = -1;
    }
  }
  if (high >= 0 || bytes.size() < 13) return 1;
  return bytes[12];
}

int32_t modemtone(std::string_view currentlocation, const plat::SettingsStore& store) {
  const size_t comma = currentlocation.find(',');
  // Without a comma there is no location to read: tone, the usual mode.
  if (comma == std::string_view::npos) return 1;
  const std::string id(currentlocation.substr(comma + 1));
  std::string line;
  if (!plat::settings_get_string(store, MODEM_LOCATIONKEY, "Location" + id, line)) line = ",0,\"\"";
  // Two cuts at the last quote remove a closing quoted text, so commas inside it are not counted.
  // The line x,1,"" shrinks to x,1, and then to x,1 below, whose last field "1" means pulse and
  // returns 0.
  for (int cut = 0; cut < 2; ++cut) {
    const size_t quote = line.rfind('"');
    if (quote != std::string::npos) line.resize(quote);
  }
  const size_t last = line.rfind(',');
  if (last == std::string::npos) return 1;
  line.resize(last);
  const size_t decisive = line.rfind(',');
  if (decisive == std::string::npos) return 1;
  return line.compare(decisive + 1, 1, "1") == 0 ? 0 : 1;
}

ModemEntry* MODEMListFrom(const plat::SettingsStore& store, int32_t* count) {
  MODEMFreeList();
  if (count != nullptr) *count = 0;
  const std::vector<std::string> keys = modem_keys(store);
  // The upper limit also keeps the block size within 32 bits: 1000 entries of 371 bytes are
  // 371000.
  if (keys.empty() || keys.size() > 1000) return nullptr;
  const auto n = static_cast<int32_t>(keys.size());
  void* block = allocblock("modemlst", n * static_cast<int32_t>(sizeof(ModemEntry)), MEM_VMM);
  if (block == nullptr) return nullptr;
  auto* list = static_cast<ModemEntry*>(block);
  // The fields not filled below, such as the number and the answer and used flags, rely on this
  // clearing.
  std::memset(list, 0, static_cast<size_t>(n) * sizeof(ModemEntry));
  std::string location;
  if (!plat::settings_get_string(store, MODEM_LOCATIONKEY, "CurrentLocation", location)) location = "0,0";
  const int32_t tone = modemtone(location, store);
  for (int32_t i = 0; i < n; ++i) {
    ModemEntry& e = list[i];
    const std::string& key = keys[static_cast<size_t>(i)];
    std::string model = get_text(store, key, "Model");
    if (model.empty()) {
      char unknown[24];
      // The number is the entry's position in the list, counted from 0, so unnamed modems can be
      // told apart.
      std::snprintf(unknown, sizeof unknown, "Unknown %d", static_cast<int>(i));
      model = unknown;
    }
    put_text(e.model, model);
    put_text(e.init, modeminitstring(get_text(store, key, "Init2")));
    put_text(e.userinit, get_text(store, key, "UserInit"));
    put_text(e.dialcommand, "ATD");
    e.comport = modemcomport(get_text(store, key, "AttachedTo"));
    e.tone = tone;
    std::string hex;
    const bool present = plat::settings_get_string(store, key, "Default", hex);
    e.speaker = static_cast<uint8_t>(modemspeaker(hex, present));
  }
  // The list and count are published only once every entry is filled; the early returns leave a
  // count of 0.
  modem_list = list;
  if (count != nullptr) *count = n;
  return list;
}

ModemEntry* MODEMList(int32_t* count) { return MODEMListFrom(plat::settings_default(), count); }

void MODEMFreeList() {
  if (modem_list != nullptr) freeblock(modem_list);
  // Clearing the pointer makes a second call do nothing instead of freeing the block twice.
  modem_list = nullptr;
}
