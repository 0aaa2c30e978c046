// Tests read what the front end asked to play.
#pragma once

#include <cstdint>
#include <vector>

// Every FESFXPlay argument in 0..12, in call order, heard or not.
std::vector<int32_t>& fesfxplayed();
void resetfesfx();
// True between a FESFXLoad that loaded the bank and FESFXFree.
bool FESFXLoaded();
