/*
 * Loads files by table row in two steps: the row is turned into a name in a buffer on the stack,
 * and the name goes to the matching whole-file load. Rows of 0 or less are refused before
 * RFResolve is asked, and a row that doesn't resolve never reaches a load.
 */
#include "shell/rfload.h"

#include "cmn/wholefile.h"
#include "shell/resfile.h"

namespace {

// The name to load a row by, or false for a row that cannot be resolved.
bool resolve(int32_t row, char* name) { return row > 0 && RFResolve(name, row) >= 0; }

}  // namespace

void* RFLoadById(int32_t row, uint32_t flags) {
  char name[kRFPathSize];
  return resolve(row, name) ? loadfile(name, flags) : nullptr;
}

void* RFLoadById0(int32_t row, uint32_t flags) {
  char name[kRFPathSize];
  return resolve(row, name) ? loadfile0(name, flags) : nullptr;
}

void* RFLoadPackById(int32_t row, uint32_t flags) {
  char name[kRFPathSize];
  return resolve(row, name) ? loadfilepack(name, flags) : nullptr;
}

void* RFLoadPackById0(int32_t row, uint32_t flags) {
  char name[kRFPathSize];
  return resolve(row, name) ? loadfilepack0(name, flags) : nullptr;
}

void* RFLoadBufById(int32_t row, void* buffer, int32_t capacity) {
  char name[kRFPathSize];
  return resolve(row, name) ? loadfilebuf(name, buffer, capacity) : nullptr;
}

void* RFLoadBufById0(int32_t row, void* buffer, int32_t capacity) {
  char name[kRFPathSize];
  return resolve(row, name) ? loadfilebuf0(name, buffer, capacity) : nullptr;
}

// Returns a size and not a pointer, so an unresolved row gives 0 where the other loaders give
// null.
int32_t RFLoadUnpackById(int32_t row, void* buffer, int32_t capacity) {
  char name[kRFPathSize];
  return resolve(row, name) ? loadfileunpack(name, buffer, capacity) : 0;
}
