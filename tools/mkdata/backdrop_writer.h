// The front-end backdrop's art, all drawn by code: in "BACKGND.VIV" the
// banner file "BANNER.FSH" (BA01 top banner, BA02 bottom banner, GL01 the
// glint, BA03 and BA04 the corner pieces), the panels "CLG2.FSH" to
// "CLG4.FSH" and the background pictures (BG01-BG22, BG50-BG58, BG64-BG66,
// three vertical strips each, packed); and the photo archive "BGPHOTO.VIV"
// with one packed photo per entry of the photo digit table, named from the
// clubs' codes in content/league/teams.txt.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mkdata/shape_writer.h"
#include "mkdata/writers.h"

namespace mkdata {

// Sizes of the art.
inline constexpr int32_t kBannerTopHeight = 68;
inline constexpr int32_t kBannerBottomHeight = 44;
inline constexpr int32_t kPictureHeight = 480 - kBannerTopHeight - kBannerBottomHeight;
inline constexpr int32_t kPictureStrips[3] = {256, 256, 128};
inline constexpr int32_t kPhotoWidth = 112;
inline constexpr int32_t kPhotoHeight = 84;

// The picture numbers the backdrop names.
std::vector<int32_t> mk_backdrop_picture_numbers();
// A picture's three strips (16 bits, 565).
std::vector<MkShape> mk_backdrop_picture(int32_t number);
// The photo of a club (0..25) with its photo digit.
MkShape mk_backdrop_photo(int32_t team, int32_t digit);
// "BANNER.FSH"'s five shapes and a panel of frame mode 1 to 3.
std::vector<MkShape> mk_backdrop_banner();
MkShape mk_backdrop_panel(int32_t mode);

bool write_backdrops(const MkContext& ctx);

}  // namespace mkdata
