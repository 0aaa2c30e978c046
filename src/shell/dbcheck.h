// The database's layout check applied to a whole league file image held in
// memory (a league file received from a network peer), before it is written
// anywhere.
#pragma once

#include <cstdint>

// Checks the image as a file read from disk is checked: header, directory,
// every chunk inside the image with its type's record size. 0, or 2 when it
// does not check.
int DB_checkImage(const void* data, uint64_t size);
