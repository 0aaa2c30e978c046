// Tests read what the front-end effects stand-in was asked to play.
#pragma once

#include <cstdint>
#include <vector>

// Every FESFXPlay argument in 0..12, in call order.
std::vector<int32_t>& fesfxplayed();
void resetfesfx();
