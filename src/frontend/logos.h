// The team logo cache and the team colours (used by every screen that
// shows a team).
//
// The 49 logos are packed shape files, rows 21..69 of the resource-file
// table (logo n = row 21 + n), loaded once per front-end visit. LOGOGet
// unpacks one into the shared "Logo Buffer", so a returned shape stays
// valid only until the next LOGOGet. Logo files are outside input: a file
// that is not packed, does not unpack, holds no shape or whose palette lies
// outside it is refused when loaded; LOGOGet of a refused logo, or of a
// team number outside 0..48, gives the fallback (logo 0, else none).
#pragma once

#include <array>
#include <cstdint>

struct WIND;

inline constexpr int32_t LOGO_COUNT = 49;
inline constexpr int32_t LOGO_FIRST_ROW = 21;

// Loads the logos and allocates the buffer; returns the buffer (null when
// no logo could be loaded).
uint8_t* LOGOLoadAll();
void LOGOFreeAll();
// 1 when logo n (0..48) was loaded and accepted by the last LOGOLoadAll.
int32_t LOGOLoaded(int32_t n);
// The first shape of team n's logo with its palette fixed: colours whose
// three components are all below 8 raised to (8, 8, 8), colour 255 black
// (the only black, drawn transparent). Null when neither the logo nor the
// fallback is loaded.
uint8_t* LOGOGet(int32_t team);
// A new memory window holding the logo scaled by scale (sizes truncated),
// cleared to 255 at 8 bits per pixel, else to 0. Null when there is no
// logo. Free it with freewindow.
WIND* LOGOImage(int32_t team, float scale);
// Validates an unpacked logo file of size bytes: the offset of its first
// shape's palette (768 bytes), or -1 when the file is refused.
int32_t LOGOPaletteOffset(const uint8_t* file, int32_t size);
// The palette fix LOGOGet applies, on 256 R, G, B triples.
void LOGOFixPalette(uint8_t* palette);

// R, G, B of each team number 0..47.
extern const std::array<std::array<uint8_t, 3>, 48> TeamColourTable;
// The opaque colour 0xFF000000 + RGB of a team; a team number outside the
// table gives the fallback grey.
uint32_t FETeamColour(int32_t team);
inline constexpr uint32_t FE_FALLBACK_COLOUR = 0xFF808080;
