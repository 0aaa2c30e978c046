// Player faces: blinking, the morph targets of a draw, and the fit of a
// face picture's attachments to the face mesh.
#include "arena/faces.h"

#include "cmn/random.h"

int32_t FACEBlinkStep(PlayerModel* model, int32_t now) {
  if (model == nullptr || model->eyesclosed) return 0;
  const int32_t late = now - model->nextblink;
  if (late < 0) return 0;
  const int32_t wait = static_cast<int32_t>(random32() % 400u);
  const int32_t bit = static_cast<int32_t>(random32() & 1u);
  model->nextblink = now + FACE_BLINKTICKS + wait + bit;
  return late < FACE_BLINKTICKS ? 1 : 0;
}

int32_t FACEPlanMorphs(PlayerModel* model, int32_t blinking, int32_t* morphs) {
  if (model == nullptr || (!model->facedirty && !blinking)) return -1;
  int32_t n = 0;
  switch (model->expression) {
    case 1: morphs[n++] = FACE_MORPH_EXPRESSION1; break;
    case 2: morphs[n++] = FACE_MORPH_EXPRESSION2; break;
    case 3: morphs[n++] = FACE_MORPH_EXPRESSION3; break;
    default: break;
  }
  if (model->eyesclosed || blinking) morphs[n++] = FACE_MORPH_EYESCLOSED;
  if (model->facedetail) morphs[n++] = FACE_MORPH_DETAIL;
  model->facedirty = blinking ? 1 : 0;
  return n;
}

int32_t FACEAttachmentsFit(int32_t meshpoints, int32_t meshfaces, int32_t pairs, int32_t facesets,
                           int32_t subshapes) {
  if (meshpoints <= 0 || meshfaces <= 0) return 0;
  return pairs >= meshpoints && facesets >= meshfaces && subshapes >= FACE_SUBSHAPES ? 1 : 0;
}
