// The profiler's drawing through the graphics engine (dbug.h's DBDrawOps):
// rectangles, lines and pixels of 0xRRGGBB colours in the current window,
// boxed text in the built-in font.
#pragma once

#include "shell/dbug.h"

DBDrawOps DBGraphicsDrawOps();
// Makes them the profiler's drawing operations.
void DBInstallGraphicsDraw();
