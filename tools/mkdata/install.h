// zebor-mkdata --install: puts a generated data set where the game finds it.
#pragma once

#include <filesystem>

namespace mkdata {

// Copies data/cd to home/cd (replacing what was there), data/game to
// home/game without touching files already there (they hold the player's
// leagues and user files), and points the settings store (settings file of
// plat::settings_default_path()) at both. 0 on success, 1 after printing why.
int install_data(const std::filesystem::path& data, const std::filesystem::path& home);

}  // namespace mkdata
