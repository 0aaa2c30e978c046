// Writes ".viv" archives in either form for the data set (and for tests that
// build archives of their own to load).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mkdata {

enum class ArchiveForm : uint8_t { form1 = 1, form2 = 2 };

struct ArchiveEntry {
  std::string name;
  std::vector<uint8_t> data;
};

// Builds the archive image: header and directory in the given order, then
// the entries' data back to back in the same order. False (with a reason)
// when the entries do not fit the form: form 1 holds at most 65535 entries,
// a directory up to 65539 bytes, offsets and sizes below 16 MB and names of
// at least 4 characters; no name may be empty or hold a NUL.
bool build_archive(ArchiveForm form, std::span<const ArchiveEntry> entries, std::vector<uint8_t>& out,
                   std::string* error = nullptr);

// Builds the archive and writes it atomically to a host path.
bool write_archive(std::string_view host_path, ArchiveForm form, std::span<const ArchiveEntry> entries,
                   std::string* error = nullptr);

}  // namespace mkdata
