// Player faces and goalie masks, generated: a face is a 32 x 32 picture of
// skin, hair, brows, eyes, nose and mouth in its own palette, with the
// texture coordinates and outline that fit it to the face mesh.
#include "mkdata/faces_writer.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "graphics/object.h"
#include "mkdata/shape_writer.h"
#include "mkdata/wordmark.h"
#include "shell/resfile.h"

namespace mkdata {

namespace {

constexpr int32_t kFacesRow = 161;  // "FACES.VIV"
constexpr int32_t kMasksRow = 162;  // "MASKS.VIV"
constexpr int32_t kPoints = (kFaceColumns + 1) * (kFaceRows + 1);
constexpr int32_t kFaces = kFaceColumns * kFaceRows;
// Mesh half width and the height the grid spans below the head point.
constexpr int32_t kHalfWidth = 8;
constexpr int32_t kHeight = 24;

int32_t point(int32_t column, int32_t row) { return row * (kFaceColumns + 1) + column; }

// Texel of grid point (column, row) in the picture.
float texel(int32_t i, int32_t cells) { return static_cast<float>(i * (kFacePicture - 1)) / static_cast<float>(cells); }

// Palette entries of a face picture.
enum FaceIndex : uint8_t { kSkin, kShade, kHair, kBrow, kWhite, kIris, kMouth, kFaceColours };

struct Look {
  uint32_t skin, hair, iris;
  int32_t hairline;  // rows of hair at the top
  int32_t brow;      // brow thickness in rows
  float width;       // outline width factor
};

constexpr std::array<uint32_t, 4> kSkins = {0xF1C8A8, 0xD8A880, 0xB07850, 0x6E4A30};
constexpr std::array<uint32_t, 4> kHairs = {0x201810, 0x6A4020, 0xC89848, 0x8A3018};
constexpr std::array<uint32_t, 4> kIrises = {0x305890, 0x4A3018, 0x3A6A38, 0x505050};

uint32_t darker(uint32_t c, int32_t pct) {
  uint32_t out = 0;
  for (int32_t s = 0; s < 24; s += 8) out |= (((c >> s) & 0xFF) * static_cast<uint32_t>(pct) / 100) << s;
  return out;
}

// The look of face number n: catalogue numbers walk skin, hair and the
// rest so that neighbours differ; other numbers hash into the same space.
Look lookof(int32_t n) {
  const uint32_t k = static_cast<uint32_t>(n) * 2654435761u >> 7;
  Look l;
  l.skin = kSkins[static_cast<size_t>(n % 4)];
  l.hair = kHairs[static_cast<size_t>((n / 4) % 4)];
  l.iris = kIrises[static_cast<size_t>((n / 16 + k) % 4)];
  l.hairline = 4 + static_cast<int32_t>((n / 16) % 4) + static_cast<int32_t>(k % 2);
  l.brow = 1 + static_cast<int32_t>((k >> 3) % 2);
  l.width = 0.9f + 0.05f * static_cast<float>((k >> 5) % 5);
  return l;
}

uint8_t facepixel(const Look& l, int32_t x, int32_t y) {
  const int32_t cx = x < 16 ? x : 31 - x;  // distance from the left or right edge
  if (y < l.hairline || (cx < 2 && y < l.hairline + 8)) return kHair;  // hair and sideburns
  if (y >= 11 && y < 11 + l.brow && cx >= 6 && cx <= 12) return kBrow;
  if (y >= 14 && y <= 15 && cx >= 7 && cx <= 12) return (cx == 9 || cx == 10) ? kIris : kWhite;
  if (y >= 16 && y <= 21 && (x == 15 || x == 16)) return y == 21 ? kShade : kSkin;
  if (y == 25 && cx >= 11) return kMouth;
  if (y >= 29 || cx == 0) return kShade;
  return kSkin;
}

MkShapeData data(uint8_t type, uint16_t count, uint16_t per) {
  MkShapeData d;
  d.type = type;
  d.count = count;
  d.per = per;
  d.values.reserve(static_cast<size_t>(count) * per);
  return d;
}

// The face picture file of number n: "face" with its three attachments
// (1 the six sub-shape coordinate sets, 2 every mesh face's coordinates,
// 3 the outline's x and y per mesh point) and its palette "!PAL".
std::vector<uint8_t> facefile(int32_t n, const OriModel& mesh) {
  const Look l = lookof(n);
  MkShape face;
  face.tag = "face";
  face.type = 0x7B;
  face.width = face.height = kFacePicture;
  face.rows = mk_shape_rows(face.type, kFacePicture, kFacePicture,
                            [&l](int32_t x, int32_t y) { return static_cast<uint32_t>(facepixel(l, x, y)); });
  MkShapeData faces = data(2, kFaces, 8);
  for (int32_t r = 0; r < kFaceRows; ++r) {
    for (int32_t c = 0; c < kFaceColumns; ++c) {
      // The corners in the mesh face's order (see face_mesh).
      const int32_t corners[4][2] = {{c, r}, {c + 1, r}, {c + 1, r + 1}, {c, r + 1}};
      for (const auto& k : corners) {
        faces.values.push_back(texel(k[0], kFaceColumns));
        faces.values.push_back(texel(k[1], kFaceRows));
      }
    }
  }
  MkShapeData subshapes = data(1, 6, 8);
  for (int32_t s = 0; s < 6; ++s)
    for (int32_t v = 0; v < 8; ++v) subshapes.values.push_back(faces.values[static_cast<size_t>(8 * s + v)]);
  MkShapeData outline = data(3, kPoints, 2);
  for (const auto& p : mesh.points) {
    outline.values.push_back(static_cast<float>(p[0]) * l.width);
    outline.values.push_back(static_cast<float>(p[1]));
  }
  face.data = {subshapes, faces, outline};
  std::vector<uint32_t> colours(kFaceColours);
  colours[kSkin] = l.skin;
  colours[kShade] = darker(l.skin, 80);
  colours[kHair] = l.hair;
  colours[kBrow] = darker(l.hair, 70);
  colours[kWhite] = 0xF4F4F0;
  colours[kIris] = l.iris;
  colours[kMouth] = darker(l.skin, 60) | 0x300000;
  MkShape pal = mk_palette_shape(colours);
  pal.tag = "!PAL";
  const MkShape shapes[] = {face, pal};
  return mk_shape_file(shapes);
}

// The face palette: every skin, hair and iris colour with their shades.
std::vector<uint8_t> facepalette() {
  std::vector<uint32_t> colours;
  for (uint32_t c : kSkins) colours.insert(colours.end(), {c, darker(c, 80), darker(c, 60) | 0x300000});
  for (uint32_t c : kHairs) colours.insert(colours.end(), {c, darker(c, 70)});
  for (uint32_t c : kIrises) colours.push_back(c);
  colours.push_back(0xF4F4F0);
  const MkShape shapes[] = {mk_palette_shape(colours)};
  return mk_shape_file(shapes);
}

// A goalie mask: a white or coloured shell with bars and a stripe pattern.
std::vector<uint8_t> maskfile(int32_t n) {
  static constexpr uint32_t kShells[] = {0xF0F0F0, 0x1B4F8C, 0xB01818, 0x186A30, 0xE0B020, 0x202020, 0x6A2A8A,
                                         0xE06A10};
  const uint32_t shell = kShells[n % 8];
  const uint32_t paint = n < 8 ? 0x101010 : 0xF0F0F0;
  MkShape mask;
  mask.tag = "MASK";
  mask.type = 0x7B;
  mask.width = mask.height = 32;
  mask.rows = mk_shape_rows(mask.type, 32, 32, [n](int32_t x, int32_t y) -> uint32_t {
    if (y >= 14 && y <= 28 && x >= 8 && x <= 23 && (x % 4 == 0 || y % 5 == 4)) return 3;  // the cage
    if (((x + y + n) / 4) % (2 + n % 3) == 0 && y < 12) return 2;                         // the paint
    return 1;
  });
  const MkShape shapes[] = {mask, mk_palette_shape({0x000000, shell, paint, 0xA0A0A0})};
  return mk_shape_file(shapes);
}

bool readskeleton(SkeletonDef* out, std::string* error) {
  std::ifstream in(mk_content_dir() / "anims" / "skeleton.txt", std::ios::binary);
  if (!in) {
    *error = "no anims/skeleton.txt";
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  return parse_skeleton(text.str(), *out, *error);
}

bool write(const MkContext& ctx, int32_t row, const std::vector<ArchiveEntry>& entries) {
  const FileEntry& f = kRFFiles[static_cast<size_t>(row)];
  const std::filesystem::path path = mk_dir_path(ctx, f.location) / f.name;
  std::string error;
  if (!write_archive(path.string(), ArchiveForm::form2, entries, &error)) {
    std::fprintf(stderr, "faces: %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool face_mesh(const SkeletonDef& skeleton, OriModel* out, std::string* error) {
  const int32_t neck = skeleton.index("neck"), head = skeleton.index("head");
  if (neck < 0 || head < 0) {
    if (error) *error = "face mesh: the skeleton lacks neck or head";
    return false;
  }
  const Vec3 top = skeleton.points[static_cast<size_t>(head)].rest;
  OriModel m;
  m.materials.push_back({"face", "face", 0xFFD8A880, true, {}});
  // The grid stands just in front of the helmet box (+z is the front),
  // curved back toward its sides.
  for (int32_t r = 0; r <= kFaceRows; ++r) {
    for (int32_t c = 0; c <= kFaceColumns; ++c) {
      const int32_t x = -kHalfWidth + 2 * kHalfWidth * c / kFaceColumns;
      const int32_t y = static_cast<int32_t>(std::lround(top.y)) + 2 - kHeight * r / kFaceRows;
      const int32_t z = static_cast<int32_t>(std::lround(top.z)) + 12 - std::abs(2 * c - kFaceColumns);
      m.points.push_back({x, y, z});
      m.uvs.push_back({static_cast<int32_t>(texel(c, kFaceColumns)), static_cast<int32_t>(texel(r, kFaceRows))});
    }
  }
  for (int32_t r = 0; r < kFaceRows; ++r) {
    for (int32_t c = 0; c < kFaceColumns; ++c) {
      OriModelFace f;
      f.vertices = {point(c, r), point(c + 1, r), point(c + 1, r + 1), point(c, r + 1)};
      f.uvs = f.vertices;
      f.flags = FACE_TEXTURED | FACE_EXPLICITUV;  // one-sided: not seen through the back of the head
      f.drawtype = 12;
      m.faces.push_back(f);
    }
  }
  // Morph targets: 0 eyes closed (the eye row down onto the brows' shade),
  // 1 expression 1 (mouth corners down), 2 detail (the nose forward),
  // 3 expression 2 (a smile: corners up and out), 4 expression 3 (the jaw
  // open).
  auto morph = [&m](const char* name, std::vector<std::pair<int32_t, IVec3>> moves) {
    OriModelMorph mo;
    mo.name = name;
    for (auto& [p, d] : moves) {
      mo.points.push_back(p);
      mo.deltas.push_back(d);
    }
    m.morphs.push_back(mo);
  };
  morph("eyes", {{point(1, 2), {0, 3, 0}}, {point(2, 2), {0, 3, 0}}, {point(3, 2), {0, 3, 0}}});
  morph("exp1", {{point(1, 3), {0, -2, 0}}, {point(3, 3), {0, -2, 0}}});
  morph("detail", {{point(2, 2), {0, 0, 3}}});
  morph("exp2", {{point(1, 3), {-1, 2, 0}}, {point(3, 3), {1, 2, 0}}});
  morph("exp3", {{point(1, 4), {0, -3, 0}}, {point(2, 4), {0, -4, 0}}, {point(3, 4), {0, -3, 0}}});
  m.bindings.push_back({"head", kPoints, kPoints, 0});
  OriModelPart all{"face", {}, false, 0, 0};
  for (int32_t f = 0; f < kFaces; ++f) all.indices.push_back(f);
  m.parts.push_back(all);
  *out = std::move(m);
  return true;
}

std::vector<int32_t> face_numbers() {
  std::vector<int32_t> out;
  for (int32_t n = 0; n < kFaceCatalogue; ++n) out.push_back(n);
  out.push_back(kFaceReferee);
  for (int32_t n = 0; n < kFaceCreatedCount; ++n) out.push_back(kFaceCreatedFirst + n);
  return out;
}

bool face_archive_entries(const SkeletonDef& skeleton, std::vector<ArchiveEntry>* out, std::string* error) {
  OriModel mesh;
  if (!face_mesh(skeleton, &mesh, error)) return false;
  out->push_back({"facepal.fsh", facepalette()});
  out->push_back({"face2.ori", ori_image(mesh)});
  for (int32_t n : face_numbers()) {
    char name[16];
    std::snprintf(name, sizeof name, "fac%05d.fsh", static_cast<int>(n));
    out->push_back({name, facefile(n, mesh)});
  }
  return true;
}

std::vector<ArchiveEntry> mask_archive_entries() {
  std::vector<ArchiveEntry> out;
  for (int32_t n = 0; n < kGoalieMasks; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "mask_%02d.fsh", static_cast<int>(n));
    out.push_back({name, maskfile(n)});
  }
  return out;
}

bool write_faces(const MkContext& ctx) {
  SkeletonDef skeleton;
  std::vector<ArchiveEntry> faces;
  std::string error;
  if (!readskeleton(&skeleton, &error) || !face_archive_entries(skeleton, &faces, &error)) {
    std::fprintf(stderr, "faces: %s\n", error.c_str());
    return false;
  }
  return write(ctx, kFacesRow, faces) && write(ctx, kMasksRow, mask_archive_entries());
}

}  // namespace mkdata
