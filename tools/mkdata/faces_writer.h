// Player faces and goalie masks: "FACES.VIV" holds the face palette
// "facepal", the face mesh "face2" (a small grid in front of the head bone
// with five morph targets) and one picture file per face number: the
// catalogue the league draws from, the created players' faces, the default
// and the referee's. "MASKS.VIV" holds the goalie masks "MASK_00" to
// "MASK_15". All of it is generated here: skin, hair, brows and eyes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mkdata/anim_rig.h"
#include "mkdata/archive_writer.h"
#include "mkdata/ori_writer.h"
#include "mkdata/writers.h"

namespace mkdata {

// Pictures of the league's players, numbered 0 .. kFaceCatalogue - 1.
inline constexpr int32_t kFaceCatalogue = 64;
// The created players' faces 1500 .. 1509 (1508 is also the default).
inline constexpr int32_t kFaceCreatedFirst = 1500;
inline constexpr int32_t kFaceCreatedCount = 10;
inline constexpr int32_t kFaceDefault = 1508;
inline constexpr int32_t kFaceReferee = 1037;
inline constexpr int32_t kGoalieMasks = 16;

// Mesh layout: a grid of kFaceColumns x kFaceRows quads, (columns + 1) x
// (rows + 1) points, row 0 at the top; the picture is 32 x 32.
inline constexpr int32_t kFaceColumns = 4;
inline constexpr int32_t kFaceRows = 4;
inline constexpr int32_t kFacePicture = 32;

// The face number of league player n: a catalogue picture.
inline int32_t face_for_player(int32_t n) { return ((n % kFaceCatalogue) + kFaceCatalogue) % kFaceCatalogue; }

// The face mesh in front of the skeleton's head (points "neck" and "head");
// false with a reason when the skeleton lacks them.
bool face_mesh(const SkeletonDef& skeleton, OriModel* out, std::string* error);
// Every face number the archive holds, in ascending order.
std::vector<int32_t> face_numbers();
// The archive entries: "facepal.fsh", "face2.ori", "fac%05d.fsh" per number.
bool face_archive_entries(const SkeletonDef& skeleton, std::vector<ArchiveEntry>* out, std::string* error);
// "mask_%02d.fsh" for the 16 masks.
std::vector<ArchiveEntry> mask_archive_entries();

bool write_faces(const MkContext& ctx);

}  // namespace mkdata
