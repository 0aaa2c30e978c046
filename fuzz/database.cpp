// Fuzz target for the league database reader. The input is a league file:
// it is put beside valid static and exhibition files, the database is started
// and every chunk and record of the league is read, and a game record and a
// chunk rewrite are attempted. Damaged input must be refused, never crash.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/dbfile.h"
#include "shell/dbimage.h"
#include "shell/gameinfo.h"

namespace {

db::ChunkImage zeroChunk(uint32_t type, uint32_t count, uint32_t size = 0) {
  db::ChunkImage c;
  c.type = type;
  c.count = count;
  c.recordSize = db::kRecordSize[type];
  c.bytes.assign(size ? size : static_cast<size_t>(count) * c.recordSize, 0);
  return c;
}

void writeFile(const std::filesystem::path& p, const uint8_t* data, size_t size) {
  const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n <= 0) break;
    data += n;
    size -= static_cast<size_t>(n);
  }
  ::close(fd);
}

void writeFile(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
  writeFile(p, bytes.data(), bytes.size());
}

// A minimal static file (one team, one player with names) and exhibition file.
void writeBaseFiles(const std::filesystem::path& dir) {
  std::vector<db::ChunkImage> s;
  db::ChunkImage teams = zeroChunk(0, 1, 24 + 8);
  db::RawTeamDisk t{0, 0, 24, 24, 24, 0, 0};
  std::memcpy(teams.bytes.data(), &t, sizeof(t));
  std::memcpy(teams.bytes.data() + 24, "TEAM", 5);
  s.push_back(teams);
  db::ChunkImage players = zeroChunk(1, 1, 16 + 8);
  db::RawPlayerDisk p{0, 1, 16, 16};
  std::memcpy(players.bytes.data(), &p, sizeof(p));
  std::memcpy(players.bytes.data() + 16, "NAME", 5);
  s.push_back(players);
  s.push_back(zeroChunk(2, 1));
  s.push_back(zeroChunk(3, 1));
  writeFile(dir / "ZEBOR000.DBF", db::buildFileImage(0, "static", s));
  std::vector<db::ChunkImage> e;
  e.push_back(zeroChunk(7, 50));
  e.push_back(zeroChunk(11, 1));
  writeFile(dir / "ZEBOR001.DBF", db::buildFileImage(1, "exhibition", e));
}

// A memory file system when there is one: every input rewrites the league
// file, and a sync there costs nothing.
std::filesystem::path scratchBase() {
  std::error_code ec;
  if (std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0) return "/dev/shm";
  return std::filesystem::temp_directory_path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path root = [] {
    auto r = scratchBase() / ("zebor_fuzz_db_" + std::to_string(::getpid()));
    std::filesystem::create_directories(r / "DB");
    writeBaseFiles(r / "DB");
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(scratchBase() / ("zebor_fuzz_db_" + std::to_string(::getpid())), ec);
    });
    return r;
  }();
  static const std::filesystem::path league = root / "DB" / "ZEBOR002.DBF";
  writeFile(league, data, size);
  DB_setDirectories(root.string() + "/", root.string() + "/");
  DB_shutdown();
  if (DB_init() != DB_OK) return 0;
  if (DB_setCurrentFile(nullptr, 2) == DB_OK) {
    for (uint32_t type = 0; type < db::kChunkTypes; ++type) {
      uint32_t chunkSize = 0;
      uint32_t count = 0;
      void* chunk = DB_readChunk(type, &chunkSize, &count);
      if (chunk && (type == 0 || type == 1 || type == 4)) {
        for (uint32_t i = 0; i < count && i < 64; ++i) {
          if (type == 0) DB_rawTeamString(chunk, chunkSize, i, static_cast<int>(i % 5));
          else DB_rawPlayerName(chunk, chunkSize, i, static_cast<int>(i % 2));
        }
      }
      DB_freeBlock(&chunk);
      // The first records, the middle one and the last (where a count that
      // runs past the chunk shows), and one past the end.
      const int32_t n = DB_chunkRecordCount(type);
      for (int32_t i : {0, 1, n / 2, n - 1, n}) {
        if (i < 0 || (i == 1 && n < 3)) continue;
        void* rec = DB_readRecord(type, static_cast<uint32_t>(i), nullptr);
        DB_freeBlock(&rec);
      }
    }
    // The writes as one group: every write path runs on the hostile file,
    // and the file is written (synced and renamed) once per input, not once
    // per write.
    DB_beginWrites();
    db::SGD g{};
    DB_writeGameRecord(0, &g, 3);
    DB_writeGameRecord(1, &g, 0);
    db::TeamRecord t{};
    DB_writeChunk(db::kChunkTeamRecords, &t, sizeof(t), 1);
    DB_endWrites(true);
  }
  // The same bytes as a constructed game received from a peer.
  if (size >= sizeof(db::ConstructedGame)) {
    db::ConstructedGame g;
    std::memcpy(&g, data, sizeof(g));
    DB_validateConstructedGame(g, true);
  }
  DB_shutdown();
  return 0;
}
