// Player photos and the player history file.
//
// "SPHOTO.VIV" (row 87) and "BPHOTO.VIV" (row 88) hold packed shape files
// named "s%03d.fsh" (small, 52 x 54) and "l%03d.fsh" (large, 177 x 220) for
// photo numbers 0..2000: one per player of the league (a player's photo
// number is his number), the ten faces 1500..1509 of the create-player
// screen and photo 2000, the grey silhouette shown when a player has no
// photo. The small archive also holds "EDITFRAM.FSH", the 56 x 58 frame the
// roster screens draw around a small photo. Every picture is a 16-bit
// (5-6-5) shape with black (0) transparent, drawn from a few features chosen
// by the photo number: invented faces, deterministic.
//
// "PSTATS.PST" (row 280) is the history file of the profile dialog: an index
// of 1294 entries {int32 record count, int32 offset of the first record}
// followed by 76-byte season records for players below 699. The newest
// record is the season the data set's statistics hold; the earlier ones are
// drawn from a stream of each player's own.
//
// The small set holds every photo too (the screens show any player's), so
// photo 2000 is seen only for numbers no player has or damaged entries.
#pragma once

#include <cstdint>
#include <vector>

#include "mkdata/league_generator.h"
#include "mkdata/shape_writer.h"
#include "mkdata/writers.h"

namespace mkdata {

inline constexpr int32_t kSmallPhotoRow = 87;
inline constexpr int32_t kLargePhotoRow = 88;
inline constexpr int32_t kHistoryRow = 280;
inline constexpr int32_t kLargePhotoWidth = 177, kLargePhotoHeight = 220;
inline constexpr int32_t kSmallPhotoWidth = 52, kSmallPhotoHeight = 54;
inline constexpr int32_t kPhotoFrameWidth = 56, kPhotoFrameHeight = 58;
inline constexpr int32_t kNoPhoto = 2000;
inline constexpr int32_t kFirstCreatedPhoto = 1500, kCreatedPhotos = 10;
inline constexpr int32_t kHistoryPlayers = 699;
inline constexpr int32_t kHistoryEntries = 1294;
inline constexpr int32_t kHistoryRecordSize = 76;
inline constexpr int32_t kHistoryLastSeason = 1996;  // the season the statistics hold

// Photo n (one shape "PH%02d" of n % 100) at the large or small size; the
// jersey in the given colours (0xRRGGBB).
MkShape mk_photo(int32_t n, bool large, uint32_t jersey, uint32_t trim);
// The photo frame "EDITFRAM.FSH" (one shape "EDFR").
MkShape mk_photo_frame();
// The photo numbers the data set holds: every player's, 1500..1509 and
// 2000, ascending.
std::vector<int32_t> mk_photo_numbers(const League& league);
// The create-player screen's preview "CREATPLR.FSH" (row 83, in its
// archive): 12 frames "CP00".."CP11" of a skater striding, 120 x 190.
inline constexpr int32_t kPreviewRow = 83;
inline constexpr int32_t kPreviewFrames = 12;
inline constexpr int32_t kPreviewWidth = 120, kPreviewHeight = 190;
std::vector<MkShape> mk_preview_frames();
// The history file's bytes.
std::vector<uint8_t> mk_history_file(const League& league, const LeagueSources& sources);

bool write_photos(const MkContext& ctx);

}  // namespace mkdata
