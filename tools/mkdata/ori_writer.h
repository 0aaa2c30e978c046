// Object files (".ori") for the data set: a model is described as plain
// lists (points, faces with their vertex and texture-coordinate lists,
// materials, morphs, parts, named points and values, texture bindings, bone
// bindings and smoothing pairs) and ori_image lays them out in the file
// format oriload reads. The images load back through oriload unchanged.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mkdata {

struct OriModelFace {
  std::vector<int32_t> vertices;  // point indices
  std::vector<int32_t> uvs;       // texture-coordinate indices, one per vertex, or none
  int32_t next = -1;              // face drawn after this one, or -1
  int32_t material = 0;
  uint32_t flags = 0;             // span mode, sidedness, chaining and uv bits beyond the counts
  int32_t drawtype = 0;
};

struct OriModelMaterial {
  std::string name;
  std::string tag;                // empty: the name's first four characters serve
  uint32_t colour = 0xFFFFFF;     // 0xAARRGGBB
  bool textured = false;
  std::vector<std::pair<int32_t, std::string>> bindings;  // face, shape tag: textured face by face
};

struct OriModelMorph {
  std::string name;
  std::vector<int32_t> points;
  std::vector<std::array<int32_t, 3>> deltas;  // one per point
};

struct OriModelPart {
  std::string name;
  std::vector<int32_t> indices;  // listed faces or points
  bool range = false;            // indices ignored: first .. first + count - 1
  int32_t first = 0, count = 0;
};

// Points firstpoint .. firstpoint + max(plain, smooth) - 1 follow one bone.
struct OriModelBinding {
  std::string bone;
  int32_t plain = 0;   // moved without smoothing
  int32_t smooth = 0;  // moved with smoothing
  int32_t firstpoint = 0;
};

struct OriModel {
  char kind = 'O';
  std::string texturefile;        // texture shape-file name, or none
  std::vector<std::array<int32_t, 3>> points;
  std::vector<std::array<int32_t, 2>> uvs;
  std::vector<OriModelFace> faces;
  std::vector<OriModelMaterial> materials;
  std::vector<OriModelMorph> morphs;
  std::vector<OriModelPart> parts;
  std::vector<std::pair<std::string, int32_t>> namedpoints;
  std::vector<std::pair<std::string, int32_t>> namedvalues;
  std::vector<OriModelBinding> bindings;
  std::array<std::vector<std::array<int32_t, 2>>, 4> smoothing;  // point index pairs per level
};

// The file image of a model.
std::vector<uint8_t> ori_image(const OriModel& model);

// ---- the mesh kit ----------------------------------------------------------------
//
// Each call appends points and faces (quads and triangles of one material,
// facing outward) to a model and says where they went, so that callers can
// make parts, named points, bindings and morphs of them. Coordinates are the
// file's integers; angles step evenly around the y axis.

struct MeshRange {
  int32_t firstpoint = 0, pointcount = 0;
  int32_t firstface = 0, facecount = 0;
};
using IVec3 = std::array<int32_t, 3>;

// A box of the given centre and half extents: 8 points, corner i at
// +x when bit 0 is set, +y for bit 1, +z for bit 2; 6 quads.
MeshRange addbox(OriModel& m, IVec3 centre, IVec3 half, int32_t material);
// A solid of revolution about the vertical line through `centre`: the
// profile's (radius, height) pairs from bottom to top, each a ring of
// `segments` points (a radius of 0 is one point on the axis). Quads join
// consecutive rings, triangles meet the axis points.
MeshRange addlathe(OriModel& m, IVec3 centre, const std::vector<std::array<int32_t, 2>>& profile, int32_t segments,
                   int32_t material);
// A closed cylinder standing on `base`.
MeshRange addcylinder(OriModel& m, IVec3 base, int32_t radius, int32_t height, int32_t segments, int32_t material);
// A flat grid in the plane y = origin y, nx x nz cells of `cell` units from
// the origin toward +x and +z, facing up.
MeshRange addgrid(OriModel& m, IVec3 origin, int32_t nx, int32_t nz, int32_t cell, int32_t material);
// A convex polygon (x, y pairs, counter-clockwise seen from +z) extruded
// from z = z0 to z = z1: two caps and a quad per edge.
MeshRange addextrusion(OriModel& m, const std::vector<std::array<int32_t, 2>>& polygon, int32_t z0, int32_t z1,
                       int32_t material);

// Faces are wound for the drawing paths' back-face test: seen from outside,
// with y up, the vertices run clockwise.

// A cube of the given half edge, six textured quads with explicit texture
// coordinates over a 64 x 64 texel face, one material "cube" tagged "CUBE".
OriModel ori_textured_cube(int32_t half);

}  // namespace mkdata
