// The writers of the data set. main() calls them in the fixed order of its
// writer table; each writes its own files below the context's directories
// and returns false (after printing why) when it could not.
//
// Every writer must be deterministic: the same program writes the same bytes
// on every run, so nothing may depend on time, the environment, directory
// iteration order or uninitialised memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace mkdata {

struct MkContext {
  std::filesystem::path out;   // OUTDIR
  std::filesystem::path game;  // OUTDIR/game: the hard-disk part
  std::filesystem::path cd;    // OUTDIR/cd: the read-only part
  // The small data set of the tests (zebor-mkdata --small): every kind of
  // file, but few names and short tunes.
  bool small = false;
  // The announcer's spoken archives (zebor-mkdata --speech), which take
  // minutes to synthesise and encode; without it their rows hold empty
  // placeholders.
  bool speech = false;
};

MkContext mk_context(const std::filesystem::path& out);

// The readable content sources: $ZEBOR_CONTENT when set, else the source
// tree's content/ directory.
std::filesystem::path mk_content_dir();

// Where data directory index dir (0..15) lives in the data set.
std::filesystem::path mk_dir_path(const MkContext& ctx, int dir);

// Writes bytes to path (replacing it); false after printing the reason.
bool mk_write_file(const std::filesystem::path& path, std::span<const uint8_t> bytes);
bool mk_write_file(const std::filesystem::path& path, std::string_view text);

// ---- the writers, in the order main() calls them ----

// The directory tree: game/ and cd/ with every data directory.
bool write_tree(const MkContext& ctx);

// The string files of the four languages (front-end and in-game texts) from
// content/strings/.
bool write_strings(const MkContext& ctx);

// Where earlier writers put the entries of archive row big (1..7) of the
// resource table, one file per entry named as the entry; write_rows builds
// the archive from them and removes the staging directory.
std::filesystem::path mk_archive_staging(const MkContext& ctx, int32_t big);

// Every row of the resource table at its place, last: the seven archives
// (entries from the staging directories, empty where no writer gave one)
// and every plain row no earlier writer produced (the default user log;
// empty placeholders for files no part of the game loads yet).
bool write_rows(const MkContext& ctx);

}  // namespace mkdata
