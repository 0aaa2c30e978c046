// The heads-up display's shapes: the common overlay shape file "OV.FSH"
// (resource row 277) and one logo file "LOGO%02d.FSH" per team number in
// the logo archive (row 274). Everything is drawn here from the teams'
// colours and codes (content/league/teams.txt) and wordmarks in the game's
// fonts.
//
// Every file is 8-bit with a "!pal" palette shape; the game remaps the
// pixels to its palette when it loads them. Logo files keep pixel values
// 248 to 255 out of that remap: the colour stripes "STP1" (home) and
// "STP2" (away) are drawn in the translucent overlay colours 251-253 and
// 248-250, which the game defines from the logo palette's entries 253 to
// 255 (first colour darkened, second colour, first colour).
#pragma once

#include <cstdint>
#include <vector>

#include "mkdata/league_sources.h"
#include "mkdata/shape_writer.h"
#include "mkdata/writers.h"

namespace mkdata {

// Resource rows of the files.
inline constexpr int32_t kHudLogoArchiveRow = 274;  // "OVERLAYS.VIV"
inline constexpr int32_t kHudCommonRow = 277;       // "OV.FSH"

// The tags of the common file and of each logo file.
inline constexpr const char* kHudCommonTags[] = {"kvsm", "kvbg", "ZEB1", "ZEB2", "ZEB3", "VOLT",
                                                 "SUME", "SUMS", "SUMG", "SUMF", "STR2"};
inline constexpr const char* kHudLogoTags[] = {"LOGO", "STP1", "STP2", "TINY", "TEAM"};

// The logo shapes' sizes.
inline constexpr int32_t kHudLogoWidth = 68, kHudLogoHeight = 108;

// The shapes of "OV.FSH" ("!pal" first); empty with error when the font
// drawings cannot be read.
std::vector<MkShape> mk_hud_common_shapes(std::string* error);
// The shapes of one team's logo file ("!pal" first).
std::vector<MkShape> mk_hud_logo_shapes(const TeamSource& team, std::string* error);
// The logo palette's last three entries, 253 to 255, as 0xRRGGBB: the
// first colour darkened, the second colour, the first colour.
std::vector<uint32_t> mk_hud_logo_palette(const TeamSource& team);

// Writes "OV.FSH" into its archive's staging and the logo archive.
bool write_hud(const MkContext& ctx);

}  // namespace mkdata
