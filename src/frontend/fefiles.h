// The data files the front end and the match cannot start without (prefix
// FEFile / FECheckFiles), checked once at start-up, before the intro: the
// string files of the "Language" setting, the five game fonts, the shape
// banks of the title, the pointer, the buttons, the backdrop frame and its
// three panels, and the 49 team logos. Each loader on its own makes do with
// a missing file (a placeholder text, no pointer, no logo), which left the
// player with a screen of "UNLOADED! WAGD!" or a black screen and a program
// that ended as if all was well; the check lets main stop at once with a
// message naming the file instead.
//
// Files are outside input: a file counts as sound only when it is read
// whole and its own loader's checks accept it (a string table with at least
// one entry, a shape file with at least one shape, a valid font, a logo
// that unpacks into a shape with its palette).
#pragma once

#include <cstdint>

enum : int32_t {
  FEFILE_STRINGS = 0,
  FEFILE_SHAPES = 1,
  FEFILE_FONT = 2,
};

// 1 when the row's file can be read whole and is a sound file of the kind.
int32_t FEFileSound(int32_t row, int32_t kind);

// The first row of the required files that is missing or refused, 0 when
// every one is sound. The logos are loaded and freed again (call it outside
// a front-end visit). Needs the memory manager and the resource roots.
int32_t FECheckFiles(int32_t language);
