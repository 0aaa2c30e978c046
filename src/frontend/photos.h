// Player photos as the screens use them (prefix FEPhoto): a photo file
// arrives through RFLoadPhoto as a block of outside data, so a screen takes
// its picture only through FEPhotoShape, which checks the whole shape file
// first.
#pragma once

#include <cstdint>

// The first shape of a loaded photo file, or null when the block is null or
// not a sound shape file (its size is the block's size).
uint8_t* FEPhotoShape(void* file);
