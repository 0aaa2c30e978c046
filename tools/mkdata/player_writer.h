// Player bodies for "PLYRCOMN.VIV": 17 named bodies built of boxes and
// capsules, each piece following one bone of the player skeleton (content/
// anims/skeleton.txt) from the bone's first point to its second in the rest
// pose, so that posing the skeleton carries it with the limb. Each piece is
// a part named after what it forms ("torso", "luarm", ..., "lcuff",
// "rcuff"). Bodies come at three levels of detail: far (about 60 faces for
// a whole player), middle (about 150) and near (about 350). Materials:
// "jersey", "helmet" and "glove" (the team's first colour), "TORB" the
// jersey's back (the picture with name and number) and "TORF" its front,
// "trim" the socks and fists' cuffs (second colour), "pants", "skin",
// "skate" and "pads"; the sticks' "shaft" and "tape"; a goalie's helmet
// front "MASK" (textured with his side's mask picture).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "mkdata/anim_rig.h"
#include "mkdata/archive_writer.h"
#include "mkdata/league_sources.h"
#include "mkdata/ori_writer.h"

namespace mkdata {

// The bodies in archive order ("NAME.ori"): the torso alone, the referee,
// the skater and the goalie (far, middle, near), the goalie's glove
// overlays (left-handed and right-handed, middle and near: catcher and
// blocker), the skater's gloves (middle, near) and bare fists.
inline constexpr int32_t kPlayerBodyCount = 17;
inline constexpr const char* kPlayerBodyNames[kPlayerBodyCount] = {
    "TORSO0",  "TORSO1",  "TORSO2",  "REFEREE", "PLAYER0", "PLAYER1", "PLAYER2", "GOALIE0", "GOALIE1",
    "GOALIE2", "GLGLOV0", "GRGLOV0", "GLGLOV1", "GRGLOV1", "PGLOV0",  "PGLOV1",  "FISTS"};
// The sticks ("NAME.ori"): right-handed far, middle and near, the
// left-handed near one, the goalie's far, middle and near; parts "shaft",
// "blade" and on a goalie's "paddle", all on the stick bone.
inline constexpr int32_t kPlayerStickCount = 7;
inline constexpr const char* kPlayerStickNames[kPlayerStickCount] = {"stick0",  "stick1",  "stick2", "lstick2",
                                                                     "gstick0", "gstick1", "gstick2"};

// Body `index` bound to the skeleton's bones by name; false with a reason
// when a bone the body needs is missing from the skeleton.
bool player_body(const SkeletonDef& skeleton, int32_t index, OriModel* out, std::string* error);
// The visor "vizor" (part "vizor", material "vizor"), a plate on the head
// bone in front of a skater's face.
bool player_visor(const SkeletonDef& skeleton, OriModel* out, std::string* error);
// The shape file "marks": the four arrowheads "0000" to "0003" of the
// off-screen marker, pointing down, right, up and left, pixels 1 on 0, the
// tip at each shape's centre.
std::vector<uint8_t> player_marks_file();
// The trophy "cup" held in the hands: a silver cup on a dark base, a lathe
// along the stick bone (part "cup"), the bowl toward the stick's butt (the
// upper hand), its surfaces textured with the pictures of "cup.fsh".
bool player_cup(const SkeletonDef& skeleton, OriModel* out, std::string* error);
// The cup's shape bank "cup.fsh": "!pal" and the 8-bit pictures "CUPS"
// (the polished silver, bright bands across a grey ground) and "CUPB" (the
// dark wooden base with a thin silver band), each kCupPictureW x
// kCupPictureH; no picture uses entry 0.
inline constexpr int32_t kCupPictureW = 32, kCupPictureH = 32;
std::vector<uint8_t> player_cup_file();
// Stick `index` the same way.
bool player_stick(const SkeletonDef& skeleton, int32_t index, OriModel* out, std::string* error);
// The uniforms' colours, "unicolr.dat": "UNIC", the count (107), then per
// uniform number its body and trim colours (0xRRGGBB, little-endian).
// Uniform 0 is the referee's black and white; a team's uniforms follow the
// league's uniform table: the first (home) its darker colour with the
// lighter as trim, the second (away) the other way round, a third and
// fourth the home and away pair again. Numbers no team uses are grey and
// white.
inline constexpr int32_t kUniformCount = 107;
std::vector<uint8_t> player_uniform_table(const std::vector<TeamSource>& teams);
// A uniform's look: its base, trim, stripe and number colours (0xRRGGBB)
// and its design (0 plain, 1 hem stripes, 2 shoulder yoke, 3 the referee's
// vertical stripes).
struct UniformDesign {
  uint32_t base = 0, trim = 0, stripe = 0, number = 0;
  int32_t design = 0;
};
// Every uniform's look, from the same colours as the table: home dark with
// light trim, away light with dark trim, a third and fourth with stripes.
std::vector<UniformDesign> player_uniform_designs(const std::vector<TeamSource>& teams);
// Palette entries of the uniform bank's "!pal" and of its 8-bit pictures.
enum UniformIndex : uint8_t {
  kUniClear, kUniBase, kUniTrim, kUniStripe, kUniNumber, kUniOutline, kUniPants, kUniSkin, kUniWhite, kUniBlack,
  kUniColours
};
// Size of the jersey pictures "TORB" and "TORF"; the name goes at y 14,
// the number's digits (kUniDigitH high) at y 26.
inline constexpr int32_t kUniTorsoW = 104, kUniTorsoH = 64;
inline constexpr int32_t kUniDigitW = 17, kUniDigitH = 23, kUniArmW = 8, kUniArmH = 9;
// The entries of "uni%04d.viv": the shape bank "uniform.fsh" ("!pal",
// "TORB", "TORF", "NUM0".."NUM9", "ARM0".."ARM9", "HELM", "SLEV", "PANT",
// "SOCK", "GLOV", "SKAT", "PADS") and the name font "a2z.ffn" (bold
// capitals). False with a reason when the font masters cannot be read.
bool player_uniform_archive(const UniformDesign& design, std::vector<ArchiveEntry>* out, std::string* error);
// The 17 bodies, the 7 sticks and the uniform table as archive entries.
bool player_archive_entries(const SkeletonDef& skeleton, const std::vector<TeamSource>& teams,
                            std::vector<ArchiveEntry>* out, std::string* error);
// The archives "UNI0000.VIV".."UNI0106.VIV" written into gamedata.
bool write_uniform_archives(const std::filesystem::path& gamedata, const std::vector<TeamSource>& teams,
                            std::string* error);

}  // namespace mkdata
