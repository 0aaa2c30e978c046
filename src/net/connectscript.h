// What a scripted headless run of the game (`zebor --script`) can wait on
// and learns on its way through the network screens, so that two game
// processes, each on its own stepped clock, meet: the conditions its waits
// name (see platform/inputscript.h) and the frames it reads in a network
// match, reported on the error stream.
//
//   net-connect      the connection screen is showing
//   net-idle         it shows and no search for games runs
//   net-found        it lists a game found on the local network
//   net-controllers  the controller select screen is open (on the way
//                    through the network screens: the lobby's)
//   net-others       a slot of that screen is held by another machine
//   net-match        the network match is running (lock-step frames flow)
//
// Every kConnectScriptEvery-th frame read prints "zebor: net frame F
// inputs H state S": H hashes every frame's words read so far, S the
// match's stored blocks as they stand before frame F is played (64-bit
// FNV-1a, 0 when they cannot be written); both are the same on every
// machine of one match.
#pragma once

#include <cstdint>

inline constexpr uint32_t kConnectScriptEvery = 100;

// Registers the conditions and the frame report.
void ConnectScriptInstall();

// The running hash of the frames reported (64-bit FNV-1a over each frame's
// 14 little-endian words), for tests; ConnectScriptInstall restarts it.
uint64_t ConnectScriptFrameHash();
