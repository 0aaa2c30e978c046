// FACE*: player faces (faces.cpp): when a face blinks, which morph targets
// shape it for a draw, and whether a face picture's attachments fit the
// face mesh. The face setters the game calls (PMSetFaceExpression and the
// rest) live behind arena/present.h.
#pragma once

#include <cstdint>

#include "arena/arena.h"

// Morph targets of the face mesh.
inline constexpr int32_t FACE_MORPH_EYESCLOSED = 0;
inline constexpr int32_t FACE_MORPH_EXPRESSION1 = 1;
inline constexpr int32_t FACE_MORPH_DETAIL = 2;
inline constexpr int32_t FACE_MORPH_EXPRESSION2 = 3;
inline constexpr int32_t FACE_MORPH_EXPRESSION3 = 4;
inline constexpr int32_t FACE_BLINKTICKS = 100;  // a blink due longer ago than this is skipped
inline constexpr int32_t FACE_SUBSHAPES = 6;
inline constexpr int32_t FACE_DEFAULT = 1508;    // "fac01508"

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
