/*
 * Lays out an archive in memory in two passes and passes the finished image on to be written. The
 * first pass checks names and adds up the header size, which must be known before any data offset
 * can be stored. The second writes the directory, and the data follows in the same order.
 */
#include "mkdata/archive_writer.h"

#include "cmn/bytes.h"
#include "platform/files.h"

namespace mkdata {

namespace {

// Appends value as a big-endian number of the given width (archive headers
// and directories are big-endian).
void put_be(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  const size_t at = out.size();
  out.resize(at + static_cast<size_t>(bytes));
  putmbe(out.data() + at, value, bytes);
}

}  // namespace

bool build_archive(ArchiveForm form, std::span<const ArchiveEntry> entries, std::vector<uint8_t>& out,
                   std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  const bool old = form == ArchiveForm::form1;
  // Each entry takes two numbers, 3 bytes each in form 1 and 4 in form 2, then its name and a NUL.
  // One form 2 entry "A.PAT" gives 16 + 8 + 5 + 1 = 30, so its data starts at 30.
  const size_t fixed = old ? 6 : 8;
  uint64_t header = old ? 6 : 16;
  for (const auto& e : entries) {
    if (e.name.empty() || e.name.find('\0') != std::string::npos) return fail("bad entry name");
    if (old && e.name.size() < 4) return fail("form 1 names need at least 4 characters: " + e.name);
    header += fixed + e.name.size() + 1;
  }
  const uint64_t limit_offset = old ? 0xFFFFFFu : 0xFFFFFFFFu;
  // The stored 16-bit length leaves out the first 4 bytes, hence header - 4.
  if (old && (entries.size() > 0xFFFF || header - 4 > 0xFFFF)) return fail("form 1 directory too large");
  if (!old && entries.size() > 0xFFFFFFFFu) return fail("too many entries");

  std::vector<uint8_t> image;
  image.reserve(static_cast<size_t>(header));
  if (old) {
    image.push_back(0xC0);
    image.push_back(0xFB);
    put_be(image, static_cast<uint32_t>(header - 4), 2);
    put_be(image, static_cast<uint32_t>(entries.size()), 2);
  } else {
    image.insert(image.end(), {'B', 'I', 'G', 'F'});
    put_be(image, 0, 4);  // total size, filled in below
    put_be(image, static_cast<uint32_t>(entries.size()), 4);
    put_be(image, static_cast<uint32_t>(header), 4);
  }
  uint64_t offset = header;
  for (const auto& e : entries) {
    // The 64-bit sum cannot wrap before this test, which also keeps the total size within its
    // 32-bit field.
    if (offset > limit_offset || e.data.size() > limit_offset || offset + e.data.size() > 0xFFFFFFFFu) {
      return fail("archive too large for its form");
    }
    put_be(image, static_cast<uint32_t>(offset), old ? 3 : 4);
    put_be(image, static_cast<uint32_t>(e.data.size()), old ? 3 : 4);
    image.insert(image.end(), e.name.begin(), e.name.end());
    image.push_back(0);
    offset += e.data.size();
  }
  for (const auto& e : entries) image.insert(image.end(), e.data.begin(), e.data.end());
  if (!old) putmbe(image.data() + 4, static_cast<uint32_t>(image.size()), 4);
  // Assigned only here, so a failed build leaves the caller's buffer as it was.
  out = std::move(image);
  return true;
}

bool write_archive(std::string_view host_path, ArchiveForm form, std::span<const ArchiveEntry> entries,
                   std::string* error) {
  std::vector<uint8_t> image;
  if (!build_archive(form, entries, image, error)) return false;
  if (!plat::replace_file(host_path, image)) {
    if (error) *error = "cannot write " + std::string(host_path);
    return false;
  }
  return true;
}

}  // namespace mkdata
