// Every row of the game's resource-file table at its place: plain files in
// their data directories, archive entries inside the seven archives.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "mkdata/archive_writer.h"
#include "mkdata/writers.h"
#include "shell/resfile.h"
#include "shell/userlog.h"

namespace mkdata {

namespace fs = std::filesystem;

namespace {

constexpr char kLanguageLetters[] = {'E', 'S', 'G', 'F'};

// A row's file names: one, or one per language letter for a '$' name. A
// trailing dot means "no extension" (the file layer reads it so), so the
// file is written without it.
std::vector<std::string> row_names(const FileEntry& f) {
  std::string name = f.name;
  while (!name.empty() && name.back() == '.') name.pop_back();
  if (name.find('$') == std::string::npos) return {name};
  std::vector<std::string> out;
  for (char letter : kLanguageLetters) {
    std::string n = name;
    for (char& c : n) {
      if (c == '$') c = letter;
    }
    out.push_back(n);
  }
  return out;
}

// Rows that name no single file: the replay wildcard.
bool names_a_file(const FileEntry& f) {
  std::string_view n = f.name;
  return f.id != 0 && n.find('?') == std::string_view::npos;
}

// The contents of a plain row no other writer produced: the default user
// log, an archive without entries for an archive file (so that it opens and
// every look-up in it fails cleanly), else an empty file.
std::vector<uint8_t> placeholder(int32_t row, std::string_view name) {
  if (row == RFROW_USERLOG) return ULDefaultImage(1);
  std::vector<uint8_t> out;
  if (name.ends_with(".VIV") && build_archive(ArchiveForm::form2, {}, out)) return out;
  return {};
}

bool read_file(const fs::path& p, std::vector<uint8_t>& out) {
  std::ifstream f(p, std::ios::binary);
  if (!f) return false;
  std::stringstream ss;
  ss << f.rdbuf();
  std::string s = ss.str();
  out.assign(s.begin(), s.end());
  return true;
}

}  // namespace

fs::path mk_archive_staging(const MkContext& ctx, int32_t big) {
  return ctx.out / "archives" / kRFBigs.at(static_cast<size_t>(big)).name;
}

bool write_rows(const MkContext& ctx) {
  // The archives first: some of them are rows of their own.
  std::map<int32_t, std::vector<std::string>> entries;
  for (const FileEntry& f : kRFFiles) {
    int32_t big = RFRowArchive(f.id);
    if (big == 0 || !names_a_file(f)) continue;
    for (const std::string& n : row_names(f)) {
      std::vector<std::string>& list = entries[big];
      bool seen = false;
      for (const std::string& e : list) seen = seen || e == n;
      if (!seen) list.push_back(n);
    }
  }
  for (int32_t big = 1; big < kRFBigCount; ++big) {
    std::vector<ArchiveEntry> files;
    fs::path staging = mk_archive_staging(ctx, big);
    // Entries the game names itself rather than by a row (pictures of a
    // series, say) follow the rows' entries, in name order.
    std::vector<std::string> extra;
    std::error_code dirError;
    for (const fs::directory_entry& d : fs::directory_iterator(staging, dirError)) {
      const std::string n = d.path().filename().string();
      const std::vector<std::string>& listed = entries[big];
      if (std::find(listed.begin(), listed.end(), n) == listed.end()) extra.push_back(n);
    }
    std::sort(extra.begin(), extra.end());
    entries[big].insert(entries[big].end(), extra.begin(), extra.end());
    for (const std::string& n : entries[big]) {
      ArchiveEntry e{n, {}};
      fs::path staged = staging / n;
      std::error_code ec;
      if (fs::exists(staged, ec) && !read_file(staged, e.data)) {
        std::fprintf(stderr, "zebor-mkdata: cannot read %s\n", staged.c_str());
        return false;
      }
      files.push_back(std::move(e));
    }
    const BigEntry& b = kRFBigs[static_cast<size_t>(big)];
    fs::path target = mk_dir_path(ctx, b.dir) / b.name;
    std::string error;
    if (!write_archive(target.string(), ArchiveForm::form2, files, &error)) {
      std::fprintf(stderr, "zebor-mkdata: %s: %s\n", target.c_str(), error.c_str());
      return false;
    }
  }
  std::error_code ec;
  fs::remove_all(ctx.out / "archives", ec);

  // Plain rows that no earlier writer produced.
  for (const FileEntry& f : kRFFiles) {
    if (RFRowArchive(f.id) != 0 || !names_a_file(f)) continue;
    for (const std::string& n : row_names(f)) {
      fs::path target = mk_dir_path(ctx, f.location) / n;
      if (fs::exists(target, ec)) continue;
      if (!mk_write_file(target, placeholder(f.id, n))) return false;
    }
  }
  return true;
}

}  // namespace mkdata
