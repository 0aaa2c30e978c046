// Checked access to loaded player photos (see photos.h).
#include "frontend/photos.h"

#include "cmn/memory.h"
#include "graphics/shapes.h"

uint8_t* FEPhotoShape(void* file) {
  if (file == nullptr) return nullptr;
  auto* bytes = static_cast<uint8_t*>(file);
  if (shapefilevalid(bytes, blocksize(file)) == 0) return nullptr;
  return getshape(bytes, 0);
}
