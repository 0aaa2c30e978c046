// The string files: FRONT.* and GAMETEXT.* of the four languages.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "arena/hudtexts.h"
#include "mkdata/strings_writer.h"
#include "mkdata/writers.h"
#include "shell/resfile.h"
#include "shell/strings.h"

namespace mkdata {

namespace fs = std::filesystem;

namespace {

// Source file of each string file number (0 FRONT.ENG, 1 FRONT.FIN, 2
// FRONT.GER, 3 FRONT.SWE, then the same four of GAMETEXT).
constexpr const char* kSources[kSTRFileCount] = {
    "front-english.txt", "front-finnish.txt", "front-german.txt", "front-swedish.txt",
    "game-english.txt",  "game-finnish.txt",  "game-german.txt",  "game-swedish.txt",
};

// Prints its own message on either failure, so write_strings only has to pass the false on.
bool read_source(const fs::path& path, StringSource& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    std::fprintf(stderr, "zebor-mkdata: cannot read %s\n", path.c_str());
    return false;
  }
  std::stringstream ss;
  ss << f.rdbuf();
  std::string error;
  if (!parse_string_source(ss.str(), out, &error)) {
    std::fprintf(stderr, "zebor-mkdata: %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  return true;
}

// Every language of a kind must give the same string numbers.
bool same_numbers(const StringSource& a, const StringSource& b) {
  // With equal sizes, the loop below can stop at the end of a without running past the end of b.
  // Both maps are sorted by number, so equal sets of numbers line up pair by pair. The texts
  // themselves are not compared.
  if (a.size() != b.size()) return false;
  for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
    if (ia->first != ib->first) return false;
  }
  return true;
}

}  // namespace

// Walks the declared texts, not the source, so a number in the source that is not declared goes
// unchecked.
bool check_declared_texts(const StringSource& strings, std::string* error) {
  for (const HUDText& t : OVDeclaredTexts()) {
    const auto it = strings.find(t.number);
    std::string message;
    // This test has to come first, since the next branch reads the found entry.
    if (it == strings.end()) {
      message = "text " + std::to_string(t.number) + " is missing";
    } else if (!OVTextMatches(t.number, it->second)) {
      message = "text " + std::to_string(t.number) + " does not take the arguments \"" + t.args + "\"";
    } else {
      continue;
    }
    if (error != nullptr) *error = message;
    return false;
  }
  return true;
}

// Reads and parses all sources before writing, so a broken source leaves the targets untouched.
// The later checks run file by file: when one fails, the files before it have already been
// written.
bool write_strings(const MkContext& ctx) {
  fs::path dir = mk_content_dir() / "strings";
  StringSource sources[kSTRFileCount];
  for (int32_t file = 0; file < kSTRFileCount; ++file) {
    if (!read_source(dir / kSources[file], sources[file])) return false;
  }
  for (int32_t file = 0; file < kSTRFileCount; ++file) {
    // Each file is compared with the English one of its kind, so all four languages of a kind
    // agree once each has passed. The English file is compared with itself, which passes.
    int32_t first = file < STRFILE_GAME_ENG ? 0 : STRFILE_GAME_ENG;
    if (!same_numbers(sources[first], sources[file])) {
      std::fprintf(stderr, "zebor-mkdata: %s and %s do not give the same string numbers\n", kSources[first],
                   kSources[file]);
      return false;
    }
    std::string error;
    // The declared texts belong to the GAMETEXT files; for a FRONT file the check is not called.
    if (file >= STRFILE_GAME_ENG && !check_declared_texts(sources[file], &error)) {
      std::fprintf(stderr, "zebor-mkdata: %s: %s\n", kSources[file], error.c_str());
      return false;
    }
    std::vector<uint8_t> image;
    if (!build_string_file(sources[file], image, &error)) {
      std::fprintf(stderr, "zebor-mkdata: %s: %s\n", kSources[file], error.c_str());
      return false;
    }
    // The file number serves both as index into kSources and as offset from the first string row,
    // and the row then gives directory and name. Reordering kSources alone would store a language
    // under the name of another.
    int32_t row = kSTRFirstRow + file;
    fs::path target = mk_dir_path(ctx, RFRowDirectory(row)) / kRFFiles[static_cast<size_t>(row)].name;
    if (!mk_write_file(target, image)) return false;
  }
  return true;
}

}  // namespace mkdata
