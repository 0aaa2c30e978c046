// Small helpers the animation-event handlers share (actions.cpp,
// falls.cpp, fights.cpp, shots.cpp, goaliecallbacks.cpp): whether an
// animation has run out, whose animation it is, and the effects and faces
// the handlers start. Internal to those files.
#pragma once

#include <cstdint>

#include "ai/movementutil.h"
#include "arena/present.h"
#include "sound/audio.h"

namespace movement {

inline bool finished(const ANIMSTAT* s) { return (s->flags & kAnimFinished) != 0; }

// The object an animation runs on when it is animated (a player or the
// referee) and has its records; else null.
inline GameObject* animatedof(const ANIMSTAT* s) {
  GameObject* o = s ? s->object : nullptr;
  return hasrecords(o) ? o : nullptr;
}

// The same, for the players only (objects 0-11).
inline GameObject* playerof(const ANIMSTAT* s) {
  GameObject* o = animatedof(s);
  return o && o->index < 12 ? o : nullptr;
}

// A sound effect at the object's place.
inline void effect(const GameObject* o, int32_t id, int32_t volume = 100) {
  AUDSFXPlayAux(id, volume, 0, 0, o->x, o->z);
}

// The player model's face: expression, detail and closed eyes.
inline void face(const GameObject* o, int expression, int detail, int eyesclosed) {
  PlayerModel* model = GOModel(*o);
  PMSetFaceExpression(model, expression);
  PMSetFaceDetail(model, detail);
  PMSetEyesClosed(model, eyesclosed);
}

}  // namespace movement
