// zebor-mkdata --install: puts a generated data set where the game finds it.
#pragma once

#include <filesystem>
#include <string>

#include "platform/settings.h"

namespace mkdata {

// Copies data/cd to home/cd (replacing what was there), data/game to
// home/game without touching files already there (they hold the player's
// leagues and user files), and points the settings store (settings file of
// plat::settings_default_path()) at both. The speech writers' lists,
// data/speech-clips.txt and data/commentary-samples.txt, are copied beside
// home/game (an old one is removed when the data set has none). With with_modem it also installs
// one emulated modem (see install_modem). 0 on success, 1 after printing why.
int install_data(const std::filesystem::path& data, const std::filesystem::path& home,
                 bool with_modem = false);

// The name of the installed emulated modem.
inline constexpr const char* kVirtualModemModel = "ZEBOR Virtual Modem";
// Writes into store the one emulated modem: the modem entry (model
// kVirtualModemModel) attached to a COM port whose "COM%d" setting, like
// the emulator's "Modem Link", is link. The port is the one already naming
// link, else the first of COM1..COM8 without a setting. False when every
// port is taken.
bool install_modem(plat::SettingsStore& store, const std::string& link);

}  // namespace mkdata
