// FACE*: player faces (faces.cpp): the face mesh "face2" of "FACES.VIV"
// with one instance per scene model, the picture each model shows, when a
// face blinks, which morph targets shape it for a draw, and whether a face
// picture's attachments fit the face mesh. PMSetFace is declared in
// arena/sceneparts.h; the face setters the game calls (PMSetFaceExpression
// and the rest) live behind arena/present.h.
#pragma once

#include <cstdint>

#include "arena/arena.h"

struct OriInstance;
struct Skeleton;

// Morph targets of the face mesh.
inline constexpr int32_t FACE_MORPH_EYESCLOSED = 0;
inline constexpr int32_t FACE_MORPH_EXPRESSION1 = 1;
inline constexpr int32_t FACE_MORPH_DETAIL = 2;
inline constexpr int32_t FACE_MORPH_EXPRESSION2 = 3;
inline constexpr int32_t FACE_MORPH_EXPRESSION3 = 4;
inline constexpr int32_t FACE_BLINKTICKS = 100;  // a blink due longer ago than this is skipped
inline constexpr int32_t FACE_SUBSHAPES = 6;
inline constexpr int32_t FACE_DEFAULT = 1508;    // "fac01508"
inline constexpr int32_t FACE_REFEREE = 1037;    // "fac01037"
// Attachment types of a picture's "face" shape: each a 16-byte header
// (entry count at byte 4, values per entry at byte 6, 16-bit) and that
// many little-endian floats.
inline constexpr uint8_t FACE_ATTACH_SUBSHAPES = 1;  // six sets of four (u, v)
inline constexpr uint8_t FACE_ATTACH_FACES = 2;      // four (u, v) per mesh face
inline constexpr uint8_t FACE_ATTACH_OUTLINE = 3;    // (x, y) per mesh point

// Loads the face palette and mesh from "FACES.VIV" and makes one face
// instance per scene model, its points bound to the skeleton's "head"
// bone by PMSetFace, each showing the default face until PMSetFace gives
// it its own. The archive current before is current again after.
// Returns 1 when the mesh loaded; without it no face is drawn.
int32_t FACELoad(Skeleton* skeleton);
// Frees every instance, picture and the mesh.
void FACEFree();
// Loads picture n ("fac%05d") for the model, or the default "fac01508"
// when n has no file or its attachments do not fit the mesh, and applies
// it: the picture as the "face" material's texture, every mesh face's
// texture coordinates, the six sub-shape sets, and the instance's points
// with the picture's outline. Returns the instance and the "face" shape
// (out, may be null); null when neither picture fits (no face drawn).
OriInstance* FACESetFace(PlayerModel* model, int32_t n, uint8_t** shape);
// With a 3-D back end, makes the model's face page current (nothing
// without one: the software path draws the picture itself).
void FACEBindPage(PlayerModel* model);
// The model's face picture as the material's texture.
void FACESetSubShape(OriInstance* instance, int32_t material, PlayerModel* model);
// The six sub-shape sets as the texture coordinates of mesh faces 0-5,
// then the picture as the material's texture.
void FACEApplySubShape(OriInstance* instance, int32_t material, PlayerModel* model);
// Blinks, morphs and draws the model's face (posed with its body); nothing
// while faces are off or the model has no face.
void PMDrawFace(PlayerModel* model);
// The no-faces switch: 1 draws no face.
extern int32_t facesoff;

// For tests and tools: the picture number the model shows (-1 none), how
// many picture files were read since FACELoad, the model's instance and
// its six sub-shape sets (48 values, null without a face).
int32_t FACEPictureNumber(const PlayerModel* model);
int32_t FACEPictureLoads();
OriInstance* FACEInstance(const PlayerModel* model);
const float* FACESubShapes(const PlayerModel* model);

// At a draw at timer tick now: when the eyes are not held closed and the
// next blink is due, the next one is scheduled 100 to 500 ticks on (from
// the engine's generator); 1 when this draw blinks, which it does only
// when the blink fell due less than 100 ticks ago (a model not drawn for a
// while does not blink on its first draw back).
int32_t FACEBlinkStep(PlayerModel* model, int32_t now);
// The morph targets the face gets for a draw (each weight 1): expression
// 1, 2 or 3, eyes closed (held or blinking), detail. Returns their count
// (at most 3) and clears the dirty flag, or -1 when the face is clean and
// not blinking (its points stay). A blink leaves the face dirty so that
// the next draw opens the eyes again.
int32_t FACEPlanMorphs(PlayerModel* model, int32_t blinking, int32_t* morphs);
// 1 when a picture's attachments fit the mesh: a point pair for every mesh
// point, a texture-coordinate set for every mesh face, six sub-shapes.
// A picture that does not fit is replaced by the default face, and a
// default that does not fit draws no face.
int32_t FACEAttachmentsFit(int32_t meshpoints, int32_t meshfaces, int32_t pairs, int32_t facesets,
                           int32_t subshapes);

// Goalie masks ("MASKS.VIV", "MASK_00" to "MASK_15"): PMLoadMask (declared
// in arena/sceneparts.h) frees the side's previous mask and loads mask
// number 0-99 for side 0 or 1, its "MASK" picture remapped to the display's
// palette; a missing or refused file leaves the side without a mask.
// The mask number a side shows (-1 none) and its picture (null none).
int32_t PMMaskNumber(int32_t side);
const uint8_t* PMMaskShape(int32_t side);
// With a 3-D back end: the side's mask drawn into texture page `page`
// (pmpages.h) in the bank's colours, to bind while that page is selected;
// null without a mask or a page.
uint8_t* PMMaskPagePicture(int32_t side, int32_t page);
// Frees both sides' masks (FACEFree does too).
void PMFreeMasks();
