// The archives the scene's set-up reads (the arena, the players' common
// file, the indicator icons, the goalie masks): each looked up and its
// directory checked. Lives in scene.cpp.
#pragma once

#include <string>

// False with the first problem by file name ("ARENA.VIV not found", "... is
// not an archive this game reads") when one is missing or refused. The
// set-up reports each problem and goes on without what the file would have
// given: nothing of it is drawn.
bool RMCheckSceneFiles(std::string& why);
