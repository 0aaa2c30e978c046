/*
 * Reads the camera cut files, checks them with the game's own loader and copies their bytes on
 * unchanged. write_cameras reads and checks the whole set before it writes a file, so a missing or
 * rejected source leaves the targets alone. camera_cuts_check counts record headers itself and
 * compares the count with what CCDLoadFrom kept for each file. The loader's table is shared state,
 * so the check resets it before and after use.
 */
#include "mkdata/camera_writer.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "arena/cameras.h"

namespace fs = std::filesystem;

namespace mkdata {

namespace {

// Record headers of a text: lines starting with ':' whose third character
// is a kind letter.
int32_t headers(const std::string& text) {
  int32_t n = 0;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // A line starting with '@' ends the count, whatever follows it.
    if (!line.empty() && line[0] == '@') break;
    if (line.size() >= 3 && line[0] == ':' && (line[2] == 'N' || line[2] == 'P' || line[2] == 'R')) ++n;
  }
  return n;
}

}  // namespace

bool camera_cuts_check(std::span<const std::string> texts, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (texts.size() != static_cast<size_t>(CCD_FILES)) return fail("13 cut files are needed");
  std::array<std::span<const uint8_t>, CCD_FILES> files;
  int32_t wanted = 0;
  for (size_t n = 0; n < files.size(); ++n) {
    files[n] = std::span(reinterpret_cast<const uint8_t*>(texts[n].data()), texts[n].size());
    wanted += headers(texts[n]);
  }
  if (wanted > CCD_MAXRECORDS) return fail("more than 63 records in the cut files");
  CCDResetState();
  CCDLoadFrom(files);
  bool ok = true;
  for (int32_t n = 0; n < CCD_FILES && ok; ++n) {
    // Compared file by file, so that a record lost in one file is reported under that file's name.
    if (CCDIndex(n).count != headers(texts[static_cast<size_t>(n)])) {
      ok = fail(std::string(CCDFileName(n)) + ".CCD: a record does not read back (keyword, switch or lines)");
    }
  }
  // Reached after a failed comparison too, since the loop ends instead of returning.
  CCDResetState();
  return ok;
}

bool write_cameras(const MkContext& ctx) {
  std::vector<std::string> texts;
  for (int32_t n = 0; n < CCD_FILES; ++n) {
    const std::string name = std::string(CCDFileName(n)) + ".CCD";
    const fs::path source = mk_content_dir() / "cameras" / name;
    std::ifstream in(source, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "zebor-mkdata: missing camera cut file %s\n", source.c_str());
      return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    texts.push_back(ss.str());
  }
  std::string error;
  if (!camera_cuts_check(texts, &error)) {
    std::fprintf(stderr, "zebor-mkdata: camera cut files: %s\n", error.c_str());
    return false;
  }
  for (int32_t n = 0; n < CCD_FILES; ++n) {
    const fs::path target = ctx.game / (std::string(CCDFileName(n)) + ".CCD");
    if (!mk_write_file(target, std::string_view(texts[static_cast<size_t>(n)]))) return false;
  }
  return true;
}

}  // namespace mkdata
