// The board-and-glass records: the board model's parts "side0".."side33"
// split by material into one shared face list, the top edges of the boards,
// the back-end twins "bside%d" with their glass in the order of the front
// glass, the glass columns of the four boards, and the door morphs.
#include <cstdio>
#include <cstring>
#include <vector>

#include "arena/arena_internal.h"
#include "arena/doors.h"
#include "graphics/object.h"

// The faces of a part (a listed part or a range); empty when missing.
std::vector<int32_t> arenapartfaces(OriHeader* object, int32_t part) {
  std::vector<int32_t> out;
  if (part < 0) return out;
  int32_t count = 0;
  const int32_t* list = nullptr;
  int32_t first = 0;
  if (origetpartpoints(object, part, &count, &list) && list != nullptr) {
    for (int32_t i = 0; i < count; ++i)
      if (list[i] >= 0 && list[i] < object->facecount) out.push_back(list[i]);
  } else if (origetpartrange(object, part, &count, &first)) {
    for (int32_t i = 0; i < count; ++i)
      if (first + i >= 0 && first + i < object->facecount) out.push_back(first + i);
  }
  return out;
}

namespace {

std::vector<int32_t> partfaces(OriHeader* object, int32_t part) { return arenapartfaces(object, part); }

int32_t materialof(OriHeader* object, int32_t face) { return facematerial(origetface(object, face)->flags); }

// Appends faces to the shared list; the start of the slice, or the list's
// end with nothing added when it is full.
int32_t append(const std::vector<int32_t>& faces, int32_t* count) {
  const int32_t start = arena.facelistused;
  if (start + static_cast<int32_t>(faces.size()) > static_cast<int32_t>(arena.facelist.size())) {
    *count = 0;
    return start;
  }
  for (int32_t f : faces) arena.facelist[static_cast<size_t>(arena.facelistused++)] = f;
  *count = static_cast<int32_t>(faces.size());
  return start;
}

// The point set of a face's corners, in order.
std::vector<float> corners(OriHeader* object, int32_t face) {
  const OriFace* f = origetface(object, face);
  const int32_t* v = orifacevertices(object, f);
  std::vector<float> out;
  const int32_t n = facevertexcount(f->flags);
  for (int32_t i = 0; i < n; ++i) {
    if (v[i] < 0 || v[i] >= object->basepoints) return {};
    const float* p = origetpoint(object, v[i]);
    out.insert(out.end(), p, p + 3);
  }
  return out;
}

// The same pane seen from behind: the same corners in any cyclic order or
// reversed.
bool samepane(OriHeader* object, int32_t a, int32_t b) {
  std::vector<float> pa = corners(object, a), pb = corners(object, b);
  if (pa.empty() || pa.size() != pb.size()) return false;
  const size_t n = pa.size() / 3;
  auto has = [&](const float* p) {
    for (size_t j = 0; j < n; ++j)
      if (std::memcmp(p, &pb[3 * j], 3 * sizeof(float)) == 0) return true;
    return false;
  };
  for (size_t i = 0; i < n; ++i)
    if (!has(&pa[3 * i])) return false;
  return true;
}

// The "glassbk" faces of the back part in the order of the front glass;
// false when they do not match face for face.
bool orderbackglass(OriHeader* object, const std::vector<int32_t>& glass, const std::vector<int32_t>& back,
                    std::vector<int32_t>* out) {
  std::vector<int32_t> pool;
  for (int32_t f : back)
    if (materialof(object, f) == arena.glassbkmat) pool.push_back(f);
  if (pool.size() != glass.size()) return false;
  for (int32_t g : glass) {
    bool found = false;
    for (int32_t& f : pool) {
      if (f >= 0 && samepane(object, g, f)) {
        out->push_back(f);
        f = -1;
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

void buildrecord(int32_t r) {
  OriHeader* object = arena.boardsobject;
  ArenaSection& s = arena.sections[r];
  s = ArenaSection{};
  char name[12];
  std::snprintf(name, sizeof name, "side%d", r);
  s.part = orifindpart(object, name);
  std::vector<int32_t> board, glass, glassline, lines;
  for (int32_t f : partfaces(object, s.part)) {
    const int32_t m = materialof(object, f);
    if (m == arena.glassmat && m >= 0) {
      glass.push_back(f);
    } else if (m == arena.glasslinemat && m >= 0) {
      glassline.push_back(f);
    } else if ((m == arena.redmat || m == arena.bluemat) && m >= 0) {
      lines.push_back(f);
    } else if (m == arena.topmat && m >= 0) {
      // A cap of the boards: its first two corners are the top edge.
      const OriFace* face = origetface(object, f);
      if (s.topcount < kArenaMaxTopEdges && facevertexcount(face->flags) >= 2) {
        const int32_t* v = orifacevertices(object, face);
        s.topedges[s.topcount][0] = v[0];
        s.topedges[s.topcount][1] = v[1];
        ++s.topcount;
      }
    } else {
      board.push_back(f);
    }
  }
  s.boardstart = append(board, &s.boardcount);
  s.glassstart = append(glass, &s.glasscount);
  s.glasslinestart = append(glassline, &s.glasslinecount);
  s.linestart = append(lines, &s.linecount);
  {
    std::snprintf(name, sizeof name, "bside%d", r);
    s.backpart = orifindpart(object, name);
    std::vector<int32_t> back;
    if (s.backpart >= 0 && orderbackglass(object, glass, partfaces(object, s.backpart), &back))
      s.backglassstart = append(back, &s.backglasscount);
  }
  // Glass columns of the four boards: "gt%d%02d" up to the first missing.
  if (r < 4) {
    for (int32_t k = 0; k < kArenaMaxColumns; ++k) {
      std::snprintf(name, sizeof name, "gt%d%02d", r, k);
      const int32_t p = orifindnamedpoint(object, name);
      if (p < 0) break;
      s.columns[s.columncount++] = p;
    }
  }
}

}  // namespace

void ARENABuildSections() {
  arena.facelistused = 0;
  for (ArenaSection& s : arena.sections) s = ArenaSection{};
  if (arena.boardsobject == nullptr || arena.boards == nullptr) return;
  for (int32_t r = 0; r < kArenaRecords; ++r) buildrecord(r);
  for (int32_t d = 0; d < kArenaDoors; ++d) {
    char name[12];
    std::snprintf(name, sizeof name, "door%02d", d);
    arena.doormorph[d] = orilocatemorph(arena.boards, name);
  }
}
