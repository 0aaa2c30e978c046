// Drawing an instance: the choice between the hardware list, the software
// list and the per-face path, and the face lists each is given.
#include <algorithm>

#include "graphics/object.h"
#include "graphics/view.h"

namespace {

bool isface(const OriInstance* instance, int32_t face) {
  return face >= 0 && face < instance->object->facecount;
}

int32_t nearflag(const OriInstance* instance) { return (instance->options & OPT_NEARTEST) ? 1 : 0; }

// Faces first .. first + count - 1, kept inside the object's faces (a part's
// range was checked against the larger of the face and point counts).
void drawfacerun(OriInstance* instance, int32_t first, int32_t count) {
  const int32_t faces = instance->object->facecount;
  // 64 bits keep first + count from overflowing. With first = -2, count = 5 and ten faces, from is
  // 0 and to is 3, so faces 0 to 2 are drawn.
  const int64_t from = std::max<int64_t>(first, 0);
  const int64_t to = std::min<int64_t>(int64_t{first} + count, faces);
  if (to <= from) return;
  const auto f = static_cast<int32_t>(from);
  const auto n = static_cast<int32_t>(to - from);
  // A hardware list wins over a software one; the per-face path is used when the instance has
  // neither.
  if (instance->hardlist) {
    oriprimhooks.hwdrawprims(instance, f, n);
  } else if (instance->softlist) {
    oriprimhooks.drawswprims(instance, f, n);
  } else {
    oriprimhooks.drawfacesetup(instance);
    for (int32_t i = f; i < f + n; ++i) oriprimhooks.drawface(i);
  }
}

}  // namespace

void drawinstancefaces(OriInstance* instance, int32_t n, const int32_t* faces) {
  if (instance == nullptr || faces == nullptr || n <= 0) return;
  if (instance->hardlist) {
    // The batch is opened with the first valid face, so the list is searched for one; with none,
    // no batch is begun and none needs flushing.
    const int32_t* first = std::find_if(faces, faces + n, [instance](int32_t f) { return isface(instance, f); });
    if (first == faces + n) return;
    oriprimhooks.hwbeginbatch(instance, *first, nearflag(instance));
    for (int32_t i = 0; i < n; ++i) {
      if (isface(instance, faces[i])) oriprimhooks.hwaddprim(instance, faces[i]);
    }
    oriprimhooks.hwflushbatch();
  } else if (instance->softlist) {
    for (int32_t i = 0; i < n; ++i) {
      if (isface(instance, faces[i])) oriprimhooks.drawswprims(instance, faces[i], 1);
    }
  } else {
    oriprimhooks.drawfacesetup(instance);
    for (int32_t i = 0; i < n; ++i) {
      if (isface(instance, faces[i])) oriprimhooks.drawface(faces[i]);
    }
  }
}

void drawinstancepart(OriInstance* instance, int32_t part) {
  if (instance == nullptr || part < 0 || part >= instance->object->partcount) return;
  const OriPart* p = origetpart(instance->object, part);
  // A range part names a run of faces directly; otherwise its point list is read as face numbers,
  // and those out of range are skipped.
  if (p->flags & PART_RANGE) {
    drawfacerun(instance, p->first, p->count);
    return;
  }
  int32_t count = 0;
  const int32_t* list = nullptr;
  origetpartpoints(instance->object, part, &count, &list);
  drawinstancefaces(instance, count, list);
}

void drawinstance(OriInstance* instance) {
  if (instance == nullptr) return;
  // The hardware list is drawn as one run and the face list is not consulted. The other paths
  // follow the face list when there is one, else the run from face 0.
  if (instance->hardlist) {
    oriprimhooks.hwdrawprims(instance, 0, instance->facelistlength);
  } else if (instance->facelist) {
    drawinstancefaces(instance, instance->facelistlength, instance->facelist);
  } else {
    drawfacerun(instance, 0, instance->facelistlength);
  }
}

void drawinstanceprims(OriInstance* instance) {
  if (instance == nullptr) return;
  // Skips the face list: the software list is drawn as one run from face 0.
  if (instance->softlist && !instance->hardlist) {
    drawfacerun(instance, 0, instance->facelistlength);
    return;
  }
  drawinstance(instance);
}

void drawinstancemirrored(OriInstance* instance) {
  if (instance == nullptr || instance->softlist == nullptr) return;
  const int32_t n = std::min(instance->facelistlength, instance->object->facecount);
  if (n <= 0) return;
  // The mirrored setting stays on until cleared, so it wraps just this draw; the count is tested
  // first so that no return leaves it on.
  oriprimhooks.setswmirrored(1);
  oriprimhooks.drawswprims(instance, 0, n);
  oriprimhooks.setswmirrored(0);
}
