#include "mkdata/gui_writer.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "shell/resfile.h"

namespace mkdata {

namespace fs = std::filesystem;

namespace {

constexpr int32_t kPointerRow = 17;  // "MOUSE.FSH"

// 0xAARRGGBB of one drawing character; false for an unknown one.
bool pixelof(char c, uint32_t& out) {
  switch (c) {
    case ' ': out = 0x00000000; return true;
    case '#': out = 0xFF000000; return true;
    case '.': out = 0xFFF4F8FC; return true;
    case ':': out = 0xFFB4CCE4; return true;
    case '-': out = 0x40000000; return true;
    default: return false;
  }
}

}  // namespace

bool mk_pointer_shape(const std::string& drawing, MkShape& out, std::string* error) {
  std::istringstream in(drawing);
  std::string line;
  bool started = false;
  std::vector<std::string> rows;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!started) {
      started = line == "---";
      continue;
    }
    rows.push_back(line);
  }
  while (!rows.empty() && rows.back().find_first_not_of(' ') == std::string::npos) rows.pop_back();
  size_t width = 0;
  for (const std::string& r : rows) width = std::max(width, r.size());
  if (!started || rows.empty() || width == 0 || width > 64 || rows.size() > 64) {
    if (error != nullptr) *error = "the pointer drawing needs \"---\" and 1 to 64 rows of 1 to 64 pixels";
    return false;
  }
  for (size_t y = 0; y < rows.size(); ++y) {
    for (char c : rows[y]) {
      uint32_t v = 0;
      if (!pixelof(c, v)) {
        if (error != nullptr) *error = "unknown pointer pixel '" + std::string(1, c) + "' in row " + std::to_string(y);
        return false;
      }
    }
  }
  out = MkShape{};
  out.tag = "PTR0";
  out.type = 0x7D;
  out.width = static_cast<int32_t>(width);
  out.height = static_cast<int32_t>(rows.size());
  out.rows = mk_shape_rows(out.type, out.width, out.height, [&](int32_t x, int32_t y) {
    const std::string& r = rows[static_cast<size_t>(y)];
    uint32_t v = 0;
    if (static_cast<size_t>(x) < r.size()) pixelof(r[static_cast<size_t>(x)], v);
    return v;
  });
  return true;
}

bool write_gui(const MkContext& ctx) {
  const fs::path source = mk_content_dir() / "gui" / "pointer.txt";
  std::ifstream f(source, std::ios::binary);
  if (!f) {
    std::fprintf(stderr, "zebor-mkdata: cannot read %s\n", source.c_str());
    return false;
  }
  std::stringstream ss;
  ss << f.rdbuf();
  MkShape pointer;
  std::string error;
  if (!mk_pointer_shape(ss.str(), pointer, &error)) {
    std::fprintf(stderr, "zebor-mkdata: %s: %s\n", source.c_str(), error.c_str());
    return false;
  }
  const FileEntry& row = kRFFiles[static_cast<size_t>(kPointerRow)];
  const int32_t big = RFRowArchive(kPointerRow);
  const fs::path target = big != 0 ? mk_archive_staging(ctx, big) / row.name : mk_dir_path(ctx, row.location) / row.name;
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  return mk_write_shape_file(target, std::vector<MkShape>{pointer}, MkPack::none);
}

}  // namespace mkdata
