// The scoreboard's share of "ARENA.VIV": per arena number the board model
// "score_%02d" (a four-faced board hanging on a cable: parts "CABLE" and
// "OUTSIDE", named point "TOP", material "SCOR" showing the face) and its
// shape file "score_%02d.fsh" (the face "SCOR" with the hot spots of its
// fields, the digits "NUM0".."NUM9"); the animation banks "anim_%02d" (the
// arena's name), "animzeb", "animdru", "clap", "goal", "louder", "noise";
// and the team flags "flag_00".."flag_45" (a waving flag in the team's
// colours with its code). Every bank holds its palette "!pal" as entry 0
// and its pictures from entry 1 on; pictures are drawn with the game
// font's master glyphs.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "mkdata/archive_writer.h"
#include "mkdata/ori_writer.h"
#include "mkdata/shape_writer.h"

namespace mkdata {

inline constexpr int32_t kBoardFaceWidth = 96;
inline constexpr int32_t kBoardFaceHeight = 48;
inline constexpr int32_t kBoardPictureWidth = 32;
inline constexpr int32_t kBoardPictureHeight = 24;
inline constexpr int32_t kBoardFlags = 46;
// Team values with a roof flag "iflag_%2d.fsh" (its picture "FLAG").
inline constexpr int32_t kArenaFlagFirst = 26, kArenaFlagLast = 45;
// The board hangs with its bottom at this height above centre ice, so that
// its middle is the point the cameras aim at for the scoreboard
// (0, 2700, 0); its cable rises to the arena's decorations over centre ice.
inline constexpr int32_t kBoardHalfWidth = 240;
inline constexpr int32_t kBoardHalfHeight = 120;
inline constexpr int32_t kBoardMiddle = 2700;
inline constexpr int32_t kBoardBottom = kBoardMiddle - kBoardHalfHeight;
inline constexpr int32_t kBoardCableTop = 4300;

// The face's palette entries.
inline constexpr uint8_t kBoardCasing = 0, kBoardDigit = 1, kBoardLabel = 2, kBoardFrame = 3;

// The hot spots of the face, fields 0-12 ((0, 0): a field the board lacks).
std::vector<std::pair<int32_t, int32_t>> board_face_spots();
OriModel board_model(int32_t arena);
std::vector<MkShape> board_shapes();
// A bank: "!pal" then the pictures (at least three).
std::vector<MkShape> board_text_bank(const std::string& text, uint32_t ink, uint32_t ground);
// Team t's flag (its code and two colours).
std::vector<MkShape> board_flag_bank(const std::string& code, uint32_t colour0, uint32_t colour1);
// The two colours of a team, from its code.
std::pair<uint32_t, uint32_t> board_team_colours(const std::string& code);
// Every scoreboard entry of the archive.
// A team's roof flag: the picture "FLAG" in the team's two colours with its
// code, carrying its own palette.
std::vector<MkShape> arena_team_flag(const std::string& code, uint32_t colour0, uint32_t colour1);
bool board_archive_entries(std::vector<ArchiveEntry>* out, std::string* error);

}  // namespace mkdata
