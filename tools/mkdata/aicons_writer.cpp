// The indicator archive: one small model.
#include "mkdata/aicons_writer.h"

#include <cstdio>
#include <string>
#include <vector>

#include "mkdata/archive_writer.h"
#include "shell/resfile.h"

namespace mkdata {

namespace {

// Row of kRFFiles that supplies both the directory and the file name of the archive.
constexpr int32_t kAiconsRow = 160;  // "AICONS.VIV"

}  // namespace

// The two boxes differ only in swapped x and z extents, which makes the cross.
OriModel aicons_cross_model() {
  OriModel m;
  // Material 0 takes the colour of each draw.
  m.materials.push_back({"cross", "", 0xFF00AA00, false, {}});
  const MeshRange a = addbox(m, {0, kCrossHalfHeight, 0}, {kCrossArm, kCrossHalfHeight, kCrossHalfWidth}, 0);
  const MeshRange b = addbox(m, {0, kCrossHalfHeight, 0}, {kCrossHalfWidth, kCrossHalfHeight, kCrossArm}, 0);
  for (OriModelFace& f : m.faces) f.drawtype = 10;  // flat quads
  OriModelPart part{"cross", {}, false, 0, 0};
  // One run of indices covers both boxes. This relies on b's faces directly following a's, so
  // nothing may add faces between the two addbox calls.
  for (int32_t f = a.firstface; f < b.firstface + b.facecount; ++f) part.indices.push_back(f);
  m.parts.push_back(part);
  return m;
}

// Returns false after printing the path and reason when the archive cannot be written.
bool write_aicons(const MkContext& ctx) {
  std::vector<ArchiveEntry> entries;
  entries.push_back({"cross.ori", ori_image(aicons_cross_model())});
  const FileEntry& row = kRFFiles[kAiconsRow];
  const std::filesystem::path path = mk_dir_path(ctx, row.location) / row.name;
  std::string error;
  if (!write_archive(path.string(), ArchiveForm::form1, entries, &error)) {
    std::fprintf(stderr, "aicons: %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  return true;
}

}  // namespace mkdata
