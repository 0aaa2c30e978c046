// The module registry: stands in for loading a library at run time and
// looking up its entry points by name. A module is a name (compared without
// regard to case, as library names are) and a table of named entry points;
// the program's own modules register themselves when the registry is first
// used or reset. Loading counts references; the module's unload function
// runs when the last reference is freed.
//
// Tests change what a load finds: they remove a module or one entry point,
// or put their own function in an entry's place, and module_reset() brings
// the built-in set back.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace plat {

// Every entry point is stored as this type; callers cast it back to the
// entry's real type (a cast back to the original type is well defined).
using ModuleFn = void (*)();

template <class F>
ModuleFn module_fn(F* function) {
  return reinterpret_cast<ModuleFn>(function);
}
template <class F>
F* module_cast(ModuleFn function) {
  return reinterpret_cast<F*>(function);
}

struct ModuleExport {
  const char* name;
  ModuleFn function;
};

// A loaded module: 0 is no module.
using ModuleHandle = int32_t;

// Registers (or replaces) a module and its entry points; unload, when not
// null, runs when the last load of it is freed. False for an empty name or
// a full registry.
bool module_register(std::string_view name, std::span<const ModuleExport> exports,
                     void (*unload)() = nullptr);
// Takes a module out of the registry; loads already made stay valid until
// they are freed. False when it was not there.
bool module_remove(std::string_view name);
// Removes one entry point, or sets it to another function (null removes).
// False when the module or entry is not there (setting adds a new entry).
bool module_set_entry(std::string_view module, std::string_view entry, ModuleFn function);

// Loads a module: its handle, or 0 when no module of that name exists.
ModuleHandle module_load(std::string_view name);
// The entry point of a loaded module; null when the handle or the entry is
// not there.
ModuleFn module_symbol(ModuleHandle handle, std::string_view entry);
// Frees one load; false for a handle that is not loaded.
bool module_free(ModuleHandle handle);
// References held on a module (0 when not loaded or unknown).
int32_t module_loads(std::string_view name);

// Drops every registration and load (without running unload functions)
// and registers the built-in modules again.
void module_reset();

}  // namespace plat
