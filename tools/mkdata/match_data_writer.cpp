/*
 * Builds the animation set once in memory and packs it into archives in one directory. The banks
 * and the skeleton are part of every successful call, while the bits of parts add bodies, uniforms
 * and the arena. The first step that fails ends the call, and archives already written stay.
 */
#include "mkdata/match_data_writer.h"

#include <system_error>
#include <utility>
#include <vector>

#include "mkdata/anim_writer.h"
#include "mkdata/archive_writer.h"
#include "mkdata/arena_models_writer.h"
#include "mkdata/arena_writer.h"
#include "mkdata/player_writer.h"
#include "mkdata/writers.h"

namespace mkdata {

bool write_match_data(const std::filesystem::path& gamedata, uint32_t parts, std::string& why,
                      size_t* bankbytes) {
  AnimSet set;
  if (!make_anim_set(mk_content_dir(), set, why)) return false;
  std::vector<ArchiveEntry> banks;
  size_t bytes = 0;
  // The loop empties set.banks, so each size is added before its data is moved out. The total
  // reaches bankbytes before the directory is made, even if a later write fails.
  for (auto& [name, data] : set.banks) {
    bytes += data.size();
    banks.push_back({name, std::move(data)});
  }
  if (bankbytes != nullptr) *bankbytes = bytes;
  std::error_code ec;
  std::filesystem::create_directories(gamedata, ec);
  if (ec) {
    why = "cannot make " + gamedata.string();
    return false;
  }
  std::vector<ArchiveEntry> common{ArchiveEntry{"player.4db", set.skeleton}};
  if (parts & kMatchDataBodies)
    for (auto& body : set.bodies) common.push_back(std::move(body));
  if (!write_archive((gamedata / "ANIMS.VIV").string(), ArchiveForm::form2, banks, &why) ||
      !write_archive((gamedata / "PLYRCOMN.VIV").string(), ArchiveForm::form2, common, &why))
    return false;
  if ((parts & kMatchDataBodies) && !write_uniform_archives(gamedata, set.teams, &why)) return false;
  if (!(parts & kMatchDataArena)) return true;
  std::vector<ArchiveEntry> entries;
  if (!arena_archive_entries(&entries, &why) || !write_archive((gamedata / "ARENA.VIV").string(), ArchiveForm::form1, entries, &why)) {
    why = "the arena: " + why;
    return false;
  }
  return true;
}

}  // namespace mkdata
