// The module registry (see module.h).
#include "platform/module.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/glide.h"
#include "platform/sgl.h"
#include "platform/soundlib.h"

namespace plat {

namespace {

// Entry names keep their case, unlike the module name. Loads are counted per record, so a replaced
// module and its successor have separate counts.
struct Module {
  std::string name;  // lower case
  std::vector<std::pair<std::string, ModuleFn>> entries;
  void (*unload)() = nullptr;
  bool registered = true;  // false once removed or replaced
  int32_t loads = 0;
};

// Registrations are never erased while the program runs (a replaced or
// removed module keeps its record for the loads still made of it), so a
// handle stays an index + 1 into this list; the list is capped.
constexpr size_t kMaxModules = 256;

// Recursive because ensurebuiltins runs with the lock held, and the built-in modules it registers
// lock it again on the same thread.
std::recursive_mutex registrymutex;
std::vector<Module> modules;
bool builtins = false;

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The registered module of a name, or null.
Module* find(std::string_view name) {
  const std::string key = lower(name);
  for (Module& m : modules) {
    if (m.registered && m.name == key) return &m;
  }
  return nullptr;
}

void ensurebuiltins() {
  if (builtins) return;
  // Set before the calls below: a registration made from inside them comes back through
  // ensurebuiltins and must return at once, not start over.
  builtins = true;
  soundlib_register();
  glide_register();
  sgl_register();
}

// Does not look at registered, so a removed or replaced module still resolves through its old
// handles. The pointer holds only until the next registration, which may move the vector's
// storage.
Module* loaded(ModuleHandle handle) {
  if (handle <= 0 || static_cast<size_t>(handle) > modules.size()) return nullptr;
  Module& m = modules[static_cast<size_t>(handle) - 1];
  return m.loads > 0 ? &m : nullptr;
}

}  // namespace

bool module_register(std::string_view name, std::span<const ModuleExport> exports, void (*unload)()) {
  std::lock_guard<std::recursive_mutex> hold(registrymutex);
  ensurebuiltins();
  // Replaced and removed records count towards the cap too, so registering one name again and
  // again uses up a place each time.
  if (name.empty() || modules.size() >= kMaxModules) return false;
  // The old record is only marked, so its handles go on finding its own entries and unload
  // function, not the new ones.
  if (Module* old = find(name)) old->registered = false;
  Module m;
  m.name = lower(name);
  m.unload = unload;
  for (const ModuleExport& e : exports) {
    // Incomplete exports are skipped, and the module is registered all the same.
    if (e.name != nullptr && e.function != nullptr) m.entries.emplace_back(e.name, e.function);
  }
  modules.push_back(std::move(m));
  return true;
}

bool module_remove(std::string_view name) {
  std::lock_guard<std::recursive_mutex> hold(registrymutex);
  ensurebuiltins();
  Module* m = find(name);
  if (m == nullptr) return false;
  m->registered = false;
  return true;
}

bool module_set_entry(std::string_view module, std::string_view entry, ModuleFn function) {
  std::lock_guard<std::recursive_mutex> hold(registrymutex);
  ensurebuiltins();
  Module* m = find(module);
  if (m == nullptr) return false;
  // The entry name must match in case. A change reaches handles already loaded, since
  // module_symbol searches this table on each call, but not pointers a caller has already fetched.
  auto it = std::find_if(m->entries.begin(), m->entries.end(), [entry](const auto& e) { return e.first == entry; });
  if (function == nullptr) {
    if (it == m->entries.end()) return false;
    m->entries.erase(it);
    return true;
  }
  if (it == m->entries.end()) {
    m->entries.emplace_back(std::string(entry), function);
  } else {
    it->second = function;
  }
  return true;
}

ModuleHandle module_load(std::string_view name) {
  std::lock_guard<std::recursive_mutex> hold(registrymutex);
  ensurebuiltins();
  Module* m = find(name);
  if (m == nullptr) return 0;
  ++m->loads;
  // The record at index 0 gives handle 1, which keeps 0 free to mean no module.
  return static_cast<ModuleHandle>(m - modules.data()) + 1;
}

ModuleFn module_symbol(ModuleHandle handle, std::string_view entry) {
  std::lock_guard<std::recursive_mutex> hold(registrymutex);
  const Module* m = loaded(handle);
  if (m == nullptr) return nullptr;
  for (const auto& e : m->entries) {
    if (e.first == entry) return e.second;
  }
  return nullptr;
}

bool module_free(ModuleHandle handle) {
  void (*unload)() = nullptr;
  {
    std::lock_guard<std::recursive_mutex> hold(registrymutex);
    Module* m = loaded(handle);
    if (m == nullptr) return false;
    // The pointer is copied out under the lock, because the record may move once the lock is
    // released. Only the step from 1 to 0 runs it.
    if (--m->loads == 0) unload = m->unload;
  }
  // Outside the registry's lock: an unload may close a device.
  if (unload != nullptr) unload();
  return true;
}

int32_t module_loads(std::string_view name) {
  std::lock_guard<std::recursive_mutex> hold(registrymutex);
  ensurebuiltins();
  const std::string key = lower(name);
  int32_t n = 0;
  for (const Module& m : modules) {
    // Unregistered records count as well: two loads of a replaced module and one of its successor
    // give 3.
    if (m.name == key) n += m.loads;
  }
  return n;
}

void module_reset() {
  // Handles from before a reset must not be used afterwards, because numbering starts again at 1.
  std::lock_guard<std::recursive_mutex> hold(registrymutex);
  modules.clear();
  builtins = false;
  ensurebuiltins();
}

}  // namespace plat
