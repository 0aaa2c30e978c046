#include "shell/dbfile.h"
#include "shell/dbcheck.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "shell/config.h"
#include "shell/dbimage.h"
#include "shell/dbio.h"
#include "shell/leaguecache.h"

using namespace db;

DBLeagueCaches g_dbCaches;

namespace {

constexpr uint32_t kCareerBufferSize = 445136;  // 1294 x 344

struct DBState {
  bool initialised = false;
  DBHeader* headers = nullptr;  // "DB headers", kDBSlots entries
  int slotCount = kDBSlots;
  DBDirectory* dirStatic = nullptr;  // file 0
  DBDirectory* dirExhib = nullptr;   // file 1
  DBDirectory* dirLeague = nullptr;  // the loaded league
  int current = 1;
  int loadedLeague = 0;
  int findSlot = -1;
  bool useCD = false;
  bool damaged[kDBSlots] = {};  // present on disk but refused at start-up
  std::string gameDir;
  std::string cdDir;
  std::string path;
  int32_t* currentMode = &gSettings.current_mode;
  int32_t* currentLeague = &gSettings.current_league;
  bool directoriesSet = false;
};

DBState g_db;
int g_blocksInUse = 0;  // DB_allocBlock minus DB_freeBlock

bool slotUsed(int n) { return g_db.headers && n >= 0 && n < kDBSlots && g_db.headers[n].fileSize != 0; }

// Copies at most size-1 characters of a possibly unterminated source and
// always terminates; the rest of the field is zero-filled.
void boundedCopy(char* dst, size_t size, const char* src, size_t srcMax) {
  std::memset(dst, 0, size);
  if (!src) return;
  size_t n = 0;
  while (n + 1 < size && n < srcMax && src[n] != '\0') ++n;
  std::memcpy(dst, src, n);
}

// Checks a header and directory read from a file of 'actual' bytes. The
// chunks must lie inside the file, in directory order and without overlap,
// with the record size of their type and room for their records.
bool validLayout(const DBHeader& h, const DBDirectory& d, uint64_t actual) {
  if (h.fileSize < kDataOffset || h.fileSize > actual) return false;
  if (h.chunkCount > static_cast<uint32_t>(kMaxChunks)) return false;
  uint64_t lastEnd = kDataOffset;
  for (uint32_t i = 0; i < h.chunkCount; ++i) {
    const DBChunkEntry& e = d.entry[i];
    if (e.type >= static_cast<uint32_t>(kChunkTypes)) return false;
    if (e.recordSize != kRecordSize[e.type]) return false;
    if (static_cast<uint64_t>(e.count) * e.recordSize > e.size) return false;
    if (e.size == 0) {
      if (e.count != 0 || e.offset > h.fileSize) return false;
      continue;
    }
    if (e.offset < lastEnd) return false;
    if (static_cast<uint64_t>(e.offset) + e.size > h.fileSize) return false;
    lastEnd = static_cast<uint64_t>(e.offset) + e.size;
    switch (e.type) {
      case kChunkCreatedRaw:
        if (e.size != kCreatedRawChunkSize || e.count > static_cast<uint32_t>(kCreatedPlayers))
          return false;
        break;
      case kChunkInjuries:
        if (e.size != kInjuryChunkSize) return false;
        break;
      case kChunkExhibSettings:
      case kChunkLeagueHeader:
        if (e.count == 0) return false;
        break;
      default:
        break;
    }
  }
  return true;
}

// Reads header and directory of a file and checks them.
bool readLayout(const std::string& path, DBHeader* h, DBDirectory* d) {
  dbio::File f;
  if (!f.open(path, false)) return false;
  const int64_t actual = f.size();
  if (actual < static_cast<int64_t>(kDataOffset)) return false;
  if (!f.readAt(0, h, sizeof(DBHeader)) || !f.readAt(kDirectoryOffset, d, sizeof(DBDirectory)))
    return false;
  h->name[sizeof(h->name) - 1] = '\0';
  return validLayout(*h, *d, static_cast<uint64_t>(actual));
}

DBDirectory* dirForFile(int n) {
  if (n == 0) return g_db.dirStatic;
  if (n == 1) return g_db.dirExhib;
  if (n >= 2 && n < kDBSlots && n == g_db.loadedLeague) return g_db.dirLeague;
  return nullptr;
}

int findEntryIndex(int file, uint32_t type) {
  const DBDirectory* d = dirForFile(file);
  if (!d || !slotUsed(file)) return -1;
  const uint32_t count = std::min<uint32_t>(g_db.headers[file].chunkCount, kMaxChunks);
  for (uint32_t i = 0; i < count; ++i)
    if (d->entry[i].type == type) return static_cast<int>(i);
  return -1;
}

// Lookup order: the static file, then the current file.
DBChunkEntry* findEntry(uint32_t type, bool skipStatic, int* file) {
  if (!skipStatic) {
    int i = findEntryIndex(0, type);
    if (i >= 0) {
      *file = 0;
      return &g_db.dirStatic->entry[i];
    }
  }
  int i = findEntryIndex(g_db.current, type);
  if (i >= 0) {
    *file = g_db.current;
    return &dirForFile(g_db.current)->entry[i];
  }
  return nullptr;
}

// Types 1..3 addressed with a created player's number go to types 4..6.
void redirectCreated(uint32_t* type, uint32_t* index, bool* skipStatic) {
  *skipStatic = false;
  if (*type >= 1 && *type <= 3 && *index >= static_cast<uint32_t>(kStaticPlayers)) {
    *type += 3;
    *index -= kStaticPlayers;
    *skipStatic = true;
  }
  if (*type >= 4 && *type <= 6) *skipStatic = true;
}

// Reads a NUL-terminated string of at most max-1 characters at 'offset'
// inside a chunk. False when the offset lies outside the chunk.
bool readChunkString(dbio::File& f, const DBChunkEntry& e, uint32_t offset, char* out,
                     size_t max) {
  std::memset(out, 0, max);
  if (offset >= e.size) return false;
  char tmp[64] = {};
  const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(max), e.size - offset);
  if (!f.readAt(static_cast<uint64_t>(e.offset) + offset, tmp, n)) return false;
  boundedCopy(out, max, tmp, n);
  return true;
}

bool readRawTeam(dbio::File& f, const DBChunkEntry& e, uint32_t index, RawTeam* out) {
  RawTeamDisk disk{};
  if (!f.readAt(static_cast<uint64_t>(e.offset) + static_cast<uint64_t>(index) * sizeof(disk),
                &disk, sizeof(disk)))
    return false;
  std::memset(out, 0, sizeof(*out));
  out->value1 = static_cast<uint8_t>(disk.value1);
  out->value2 = static_cast<uint8_t>(disk.value2);
  if (!readChunkString(f, e, disk.nameOffset, out->name, sizeof(out->name))) return false;
  if (!readChunkString(f, e, disk.codeOffset, out->code, sizeof(out->code))) return false;
  if (!readChunkString(f, e, disk.textNameOffset, out->textName, sizeof(out->textName)))
    return false;
  if (disk.locationOffset != 0) {
    if (!readChunkString(f, e, disk.arenaOffset, out->arena, sizeof(out->arena))) return false;
    if (!readChunkString(f, e, disk.locationOffset, out->location, sizeof(out->location)))
      return false;
  }
  return true;
}

bool readRawPlayer(dbio::File& f, const DBChunkEntry& e, uint32_t index, RawPlayer* out) {
  RawPlayerDisk disk{};
  if (!f.readAt(static_cast<uint64_t>(e.offset) + static_cast<uint64_t>(index) * sizeof(disk),
                &disk, sizeof(disk)))
    return false;
  out->word0 = (out->word0 & ~kRawWord0Mask) | (disk.word0 & kRawWord0Mask);
  out->word1 = (out->word1 & ~kRawWord1Mask) | (disk.word1 & kRawWord1Mask);
  if (rawPosition(disk.word1) == kPosEmpty && e.type == kChunkCreatedRaw) {
    // A free created slot may carry no names at all.
    std::memset(out->firstName, 0, sizeof(out->firstName));
    std::memset(out->lastName, 0, sizeof(out->lastName));
    readChunkString(f, e, disk.firstNameOffset, out->firstName, sizeof(out->firstName));
    readChunkString(f, e, disk.lastNameOffset, out->lastName, sizeof(out->lastName));
    return true;
  }
  return readChunkString(f, e, disk.firstNameOffset, out->firstName, sizeof(out->firstName)) &&
         readChunkString(f, e, disk.lastNameOffset, out->lastName, sizeof(out->lastName));
}

// The stored form of a created-player chunk: offsets always point at the
// slot's own name block and names are terminated.
std::vector<uint8_t> normalisedCreatedChunk(const void* data) {
  std::vector<uint8_t> buf(kCreatedRawChunkSize);
  std::memcpy(buf.data(), data, kCreatedRawChunkSize);
  auto* c = reinterpret_cast<CreatedRawChunk*>(buf.data());
  for (uint32_t i = 0; i < static_cast<uint32_t>(kCreatedPlayers); ++i) {
    c->record[i].firstNameOffset = createdFirstNameOffset(i);
    c->record[i].lastNameOffset = createdLastNameOffset(i);
    c->names[i].firstName[15] = '\0';
    c->names[i].lastName[15] = '\0';
  }
  return buf;
}

// ---------------------------------------------------------------------------
// All-or-nothing writes. Every change to a file is made on an image of the
// whole file (read and checked first), and the image is written through a
// temporary file that is synced and renamed over the old one: a kill at any
// moment leaves the old file or the new one, and the temporaries a kill
// leaves behind are removed at start-up. Inside a group of writes
// (DB_beginWrites) the edits collect on one image per file, which is put in
// place when the group ends.

struct WriteGroup {
  int depth = 0;
  bool failed = false;
  std::vector<std::pair<int, FileImage>> files;  // file number, staged image
};
WriteGroup g_group;

// Reads a whole file into an image; false when it cannot be read or its
// layout does not check.
bool loadImage(int file, FileImage* out) {
  dbio::File f;
  if (!f.open(DB_fileName(file), false)) return false;
  const int64_t actual = f.size();
  if (actual < static_cast<int64_t>(kDataOffset)) return false;
  FileImage image;
  if (!f.readAt(0, &image.header, sizeof(DBHeader)) ||
      !f.readAt(kDirectoryOffset, &image.dir, sizeof(DBDirectory)))
    return false;
  image.header.name[sizeof(image.header.name) - 1] = '\0';
  if (!validLayout(image.header, image.dir, static_cast<uint64_t>(actual))) return false;
  image.chunks.resize(image.header.chunkCount);
  for (uint32_t i = 0; i < image.header.chunkCount; ++i) {
    const DBChunkEntry& e = image.dir.entry[i];
    image.chunks[i].resize(e.size);
    if (e.size != 0 && !f.readAt(e.offset, image.chunks[i].data(), e.size)) return false;
  }
  *out = std::move(image);
  return true;
}

// Puts an image in place of file 'file'. The in-memory header and directory
// follow what is on disk: they change whenever the new file took the old
// one's place, even when the sync of the directory then failed (reported as
// an error: the change may not survive a power cut).
int commitImage(int file, FileImage& image) {
  const std::vector<uint8_t> bytes = fileImageBytes(image);
  if (bytes.empty()) return DB_ERROR;
  dbio::AtomicFile dst;
  bool ok = dst.open(DB_fileName(file)) && dst.writeAt(0, bytes.data(), bytes.size());
  ok = ok ? dst.commit() : (dst.discard(), false);
  if (dst.replaced()) {
    g_db.headers[file] = image.header;
    if (DBDirectory* mem = dirForFile(file)) *mem = image.dir;
  }
  return ok ? DB_OK : DB_ERROR;
}

// The group's image of a file, read on first use; null when it cannot be
// read.
FileImage* groupImage(int file) {
  for (auto& [n, image] : g_group.files)
    if (n == file) return &image;
  FileImage image;
  if (!loadImage(file, &image)) return nullptr;
  g_group.files.emplace_back(file, std::move(image));
  return &g_group.files.back().second;
}

bool groupHas(int file) {
  for (const auto& staged : g_group.files)
    if (staged.first == file) return true;
  return false;
}

// Applies one edit to a file: inside a group to the group's image, else to
// a fresh image of the file that is put in place at once. An edit returns
// false when it refuses; a refused edit fails the group.
template <class Edit>
int editFile(int file, Edit&& edit) {
  if (g_group.depth > 0) {
    FileImage* image = groupImage(file);
    if (!image || !edit(*image)) {
      g_group.failed = true;
      return DB_ERROR;
    }
    return DB_OK;
  }
  FileImage image;
  if (!loadImage(file, &image) || !edit(image)) return DB_ERROR;
  return commitImage(file, image);
}

// Overwrites bytes of the first chunk of a type.
int patchFile(int file, uint32_t type, uint64_t offset, const void* data, uint64_t size) {
  return editFile(file, [&](FileImage& image) {
    const int idx = findChunk(image, type);
    return idx >= 0 && patchChunk(image, static_cast<uint32_t>(idx), offset, data, size);
  });
}

void freeAll() {
  DB_freeBlock(reinterpret_cast<void**>(&g_db.headers));
  DB_freeBlock(reinterpret_cast<void**>(&g_db.dirStatic));
  DB_freeBlock(reinterpret_cast<void**>(&g_db.dirExhib));
  DB_freeBlock(reinterpret_cast<void**>(&g_db.dirLeague));
  g_db.loadedLeague = 0;
  g_db.current = 1;
  g_db.findSlot = -1;
  std::fill(std::begin(g_db.damaged), std::end(g_db.damaged), false);
}

// Number of a "ZEBORnnn.DBF" name (three digits before the extension), or -1.
int numberOfName(const std::string& name) {
  if (name.size() != 12) return -1;
  int n = 0;
  for (int i = 5; i < 8; ++i) {
    if (name[i] < '0' || name[i] > '9') return -1;
    n = n * 10 + (name[i] - '0');
  }
  return n;
}

// The base directory ends in a separator; unless set explicitly it is the
// settings' "Game Directory" or "CD Directory".
std::string dbDirectory() {
  if (!g_db.directoriesSet)
    return std::string(g_db.useCD ? gSettings.cd_directory : gSettings.game_directory) + "DB";
  return (g_db.useCD ? g_db.cdDir : g_db.gameDir) + "DB";
}

// File 100 is the temporary file of the older way of rewriting a league:
// write file 100 whole, delete the league file, rename file 100 to its name.
// Cut short between the delete and the rename, file 100 is the only copy of
// the league, so it goes back under the number its header names when no file
// has that number. Otherwise (the league file is there, or file 100 is too
// short to name one) it is a leftover and is deleted.
void recoverTempFile(const std::string& name) {
  const std::string path = dbDirectory() + "\\" + name;
  DBHeader h{};
  bool named = false;
  {
    dbio::File f;
    named = f.open(path, false) && f.readAt(0, &h, sizeof(h)) && h.fileNumber < kDBSlots;
  }
  if (named) {
    const std::string own = DB_fileName(h.fileNumber);
    if (!dbio::exists(own)) {
      // Should the rename fail, the only copy stays where it is.
      dbio::rename(path, own);
      return;
    }
  }
  dbio::remove(path);
}

}  // namespace

// ---------------------------------------------------------------------------
// Configuration.

int DB_checkImage(const void* data, uint64_t size) {
  if (data == nullptr || size < kDataOffset) return DB_ERROR;
  DBHeader h;
  DBDirectory d;
  std::memcpy(&h, data, sizeof h);
  std::memcpy(&d, static_cast<const uint8_t*>(data) + kDirectoryOffset, sizeof d);
  return validLayout(h, d, size) ? DB_OK : DB_ERROR;
}

// Directory settings end in a separator ("C:\ZEBOR\"); one given without it
// gets it, so that the database directory is always a child of it.
static std::string withSeparator(const std::string& dir) {
  if (dir.empty() || dir.back() == '\\' || dir.back() == '/') return dir;
  return dir + "/";
}

void DB_setDirectories(const std::string& gameDir, const std::string& cdDir) {
  g_db.gameDir = withSeparator(gameDir);
  g_db.cdDir = withSeparator(cdDir);
  g_db.directoriesSet = true;
}

void DB_useCDDirectory(bool cd) { g_db.useCD = cd; }

void DB_bindSettings(int32_t* currentMode, int32_t* currentLeague) {
  g_db.currentMode = currentMode ? currentMode : &gSettings.current_mode;
  g_db.currentLeague = currentLeague ? currentLeague : &gSettings.current_league;
}

void* DB_allocBlock(const char* /*tag*/, uint32_t size) {
  void* block = std::calloc(1, size == 0 ? 1 : size);
  if (block) ++g_blocksInUse;
  return block;
}

void DB_freeBlock(void** block) {
  if (!block || !*block) return;
  std::free(*block);
  *block = nullptr;
  --g_blocksInUse;
}

int DB_blocksInUse() { return g_blocksInUse; }

bool DB_initialised() { return g_db.initialised; }

int32_t DB_currentMode() { return g_db.currentMode ? *g_db.currentMode : 0; }

void DB_setCurrentLeague(int32_t mode, int32_t league) {
  if (g_db.currentMode) *g_db.currentMode = mode;
  if (g_db.currentLeague) *g_db.currentLeague = league;
}

int DB_readExhibSettings(ExhibSettings* out) {
  if (!g_db.initialised || !out) return DB_ERROR;
  const int saved = g_db.current;
  g_db.current = 1;
  uint32_t size = 0;
  void* r = DB_readChunkInto(kChunkExhibSettings, &size, nullptr, out, sizeof(*out));
  g_db.current = saved;
  return r && size >= sizeof(*out) ? DB_OK : DB_ERROR;
}

int DB_writeExhibSettings(const ExhibSettings& in) {
  if (!g_db.initialised) return DB_ERROR;
  const int saved = g_db.current;
  g_db.current = 1;
  int file = 0;
  const DBChunkEntry* e = findEntry(kChunkExhibSettings, false, &file);
  const int r = e ? patchFile(file, kChunkExhibSettings, 0, &in, sizeof(in)) : DB_ERROR;
  g_db.current = saved;
  return r;
}
int DB_currentFile() { return g_db.current; }

const char* DB_fileName(int number) {
  char name[16];
  if (number < 0)
    std::snprintf(name, sizeof(name), "ZEBOR*.DBF");
  else
    std::snprintf(name, sizeof(name), "ZEBOR%03d.DBF", number % 1000);
  g_db.path = dbDirectory() + "\\" + name;
  return g_db.path.c_str();
}

// ---------------------------------------------------------------------------
// Start-up and shut-down.

int DB_init() {
  if (g_db.initialised) return DB_OK;
  g_db.useCD = false;
  g_db.current = 1;
  g_db.loadedLeague = 0;
  DB_freeLeague();

  // Temporary files of rewrites cut short by a crash: the rename that ends a
  // rewrite is atomic, so the league file itself is whole and they can go.
  // The directory is read once; only a put-back number-100 file changes it.
  const std::vector<std::string> all = dbio::listMatching(dbDirectory(), "ZEBOR*");
  std::vector<std::string> files;
  bool putBack = false;
  for (const std::string& name : all) {
    if (plat::wildcard_match("ZEBOR???.DBF.tmp*", name)) {
      dbio::remove(dbDirectory() + "\\" + name);
    } else if (plat::wildcard_match("ZEBOR*.DBF", name)) {
      if (numberOfName(name) == kDBTempFile) {
        recoverTempFile(name);
        putBack = true;
      } else {
        files.push_back(name);
      }
    }
  }
  if (putBack) files = dbio::listMatching(dbDirectory(), "ZEBOR*.DBF");
  if (files.empty()) return DB_ERROR;

  freeAll();
  g_db.headers = static_cast<DBHeader*>(DB_allocBlock("DB headers", sizeof(DBHeader) * kDBSlots));
  if (!g_db.headers) return DB_ERROR;
  int result = DB_OK;
  for (const std::string& name : files) {
    const int n = numberOfName(name);
    if (n < 0 || n >= kDBSlots) continue;
    if (DB_readHeader(n, (dbDirectory() + "\\" + name).c_str()) != DB_OK) {
      // A damaged league is skipped; only files 0 and 1 are required.
      g_db.damaged[n] = true;
      if (n <= 1) result = DB_ERROR;
    }
  }
  if (result == DB_OK) {
    if (slotUsed(0)) g_db.dirStatic = DB_readDirectory(nullptr, 0);
    if (slotUsed(1)) g_db.dirExhib = DB_readDirectory(nullptr, 1);
    if (!g_db.dirStatic || !g_db.dirExhib) result = DB_ERROR;
  }
  if (result == DB_OK && g_db.currentMode && *g_db.currentMode >= 3) {
    const int league = g_db.currentLeague ? (*g_db.currentLeague & 0xFF) : 0;
    DBDirectory* d = nullptr;
    if (league >= 2 && league < kDBSlots && slotUsed(league)) d = DB_readDirectory(nullptr, league);
    if (d) {
      g_db.dirLeague = d;
      g_db.loadedLeague = league;
    } else {
      *g_db.currentMode = 0;
    }
  }
  if (result != DB_OK) {
    freeAll();
    return result;
  }
  g_db.initialised = true;
  return DB_OK;
}

void DB_shutdown() {
  g_group = WriteGroup{};
  DB_leaveCDExhibition();
  DB_freeLeague();
  freeAll();
  g_db.initialised = false;
}

int DB_readHeader(int slot, const char* path) {
  if (!g_db.headers || slot < 0 || slot >= kDBSlots || !path) return DB_ERROR;
  DBHeader h{};
  DBDirectory d{};
  if (!readLayout(path, &h, &d)) return DB_ERROR;
  g_db.headers[slot] = h;
  return DB_OK;
}

DBDirectory* DB_readDirectory(DBDirectory* buffer, int number) {
  DBHeader h{};
  DBDirectory d{};
  if (number < 0 || number >= kDBSlots || !slotUsed(number) || !readLayout(DB_fileName(number), &h, &d)) {
    // Every failure frees the buffer, so a caller only forgets its pointer.
    DB_freeBlock(reinterpret_cast<void**>(&buffer));
    return nullptr;
  }
  if (!buffer) buffer = static_cast<DBDirectory*>(DB_allocBlock("DB chunk", sizeof(DBDirectory)));
  if (!buffer) return nullptr;
  *buffer = d;
  g_db.headers[number] = h;
  return buffer;
}

// ---------------------------------------------------------------------------
// Files.

int DB_findLeague(const char** name, int* number) {
  if (!g_db.initialised || !number) return DB_ERROR;
  const char* want = name ? *name : nullptr;
  int found = -1;
  if (*number != 0) {
    const int n = *number;
    if (n >= 1 && n < kDBSlots && slotUsed(n) &&
        (!want || std::strncmp(want, g_db.headers[n].name, sizeof(g_db.headers[n].name)) == 0))
      found = n;
  } else if (want) {
    for (int n = 1; n < kDBSlots && found < 0; ++n)
      if (slotUsed(n) && std::strncmp(want, g_db.headers[n].name, sizeof(g_db.headers[n].name)) == 0)
        found = n;
  } else {
    for (int n = 1; n < kDBSlots && found < 0; ++n)
      if (slotUsed(n)) found = n;
  }
  if (found < 0) return DB_NOT_FOUND;
  *number = found;
  if (name && !*name) *name = g_db.headers[found].name;
  g_db.findSlot = found;
  return DB_OK;
}

int DB_nextLeague(const char** name, int* number) {
  if (!g_db.initialised) return DB_ERROR;
  if (g_db.findSlot < 0) return DB_NO_EARLIER_FIND;
  for (int n = g_db.findSlot + 1; n < kDBSlots; ++n) {
    if (!slotUsed(n)) continue;
    g_db.findSlot = n;
    if (number) *number = n;
    if (name) *name = g_db.headers[n].name;
    return DB_OK;
  }
  return DB_NOT_FOUND;
}

int DB_setCurrentFile(const char* name, int number) {
  if (!g_db.initialised) return DB_ERROR;
  const char* nm = name;
  int n = number;
  const int r = DB_findLeague(&nm, &n);
  if (r != DB_OK) return r;
  if (n >= 2 && n != g_db.loadedLeague) {
    DBDirectory* d = DB_readDirectory(g_db.dirLeague, n);
    if (!d) {
      // DB_readDirectory freed the old buffer on failure.
      g_db.dirLeague = nullptr;
      g_db.loadedLeague = 0;
      g_db.current = 1;
      return DB_ERROR;
    }
    g_db.dirLeague = d;
    g_db.loadedLeague = n;
  }
  g_db.current = n;
  return DB_OK;
}

// A free league number: no header, not refused at start-up, no file.
static int freeLeagueSlot() {
  for (int i = 2; i < kDBSlots; ++i)
    if (!slotUsed(i) && !g_db.damaged[i] && !dbio::exists(DB_fileName(i))) return i;
  return -1;
}

int DB_createFile(const char* name, int* number) {
  if (!g_db.initialised || !number) return DB_ERROR;
  const int n = freeLeagueSlot();
  if (n < 0) return DB_NO_FREE_SLOT;
  // Written whole beside its name and renamed: the file appears complete or
  // not at all.
  FileImage image = emptyFileImage(static_cast<uint16_t>(n), name);
  if (commitImage(n, image) != DB_OK) return DB_ERROR;
  *number = n;
  return DB_OK;
}

int DB_deleteFile(const char* name, int number) {
  if (!g_db.initialised) return DB_ERROR;
  const char* nm = name;
  int n = number;
  const int r = DB_findLeague(&nm, &n);
  if (r != DB_OK) return r;
  if (n < 2) return DB_NOT_FOUND;
  if (!dbio::remove(DB_fileName(n))) return DB_ERROR;
  g_db.headers[n] = DBHeader{};
  if (g_db.current == n) g_db.current = 1;
  if (g_db.loadedLeague == n) {
    DB_freeBlock(reinterpret_cast<void**>(&g_db.dirLeague));
    g_db.loadedLeague = 0;
  }
  return DB_OK;
}

const char* DB_currentLeagueName(int* number) {
  if (number) *number = g_db.current;
  if (!slotUsed(g_db.current)) return "";
  return g_db.headers[g_db.current].name;
}

const DBHeader* DB_headerOf(int number) { return slotUsed(number) ? &g_db.headers[number] : nullptr; }

const DBDirectory* DB_directoryOf(int number) { return dirForFile(number); }

// ---------------------------------------------------------------------------
// Records and chunks.

int32_t DB_chunkRecordCount(uint32_t type) {
  if (!g_db.initialised) return -2;
  int file = 0;
  const DBChunkEntry* e = findEntry(type, false, &file);
  return e ? static_cast<int32_t>(e->count) : -1;
}

const DBChunkEntry* DB_findChunk(uint32_t type, int* file) {
  if (!g_db.initialised) return nullptr;
  int f = 0;
  const DBChunkEntry* e = findEntry(type, false, &f);
  if (file) *file = f;
  return e;
}

void* DB_readRecord(uint32_t type, uint32_t index, void* buffer) {
  if (!g_db.initialised) return nullptr;
  if (type == kChunkExhibSettings || type == kChunkLeagueHeader || type == kChunkInjuries ||
      type >= static_cast<uint32_t>(kChunkTypes))
    return nullptr;
  bool skipStatic = false;
  redirectCreated(&type, &index, &skipStatic);
  int file = 0;
  const DBChunkEntry* e = findEntry(type, skipStatic, &file);
  if (!e || index >= e->count) return nullptr;

  uint32_t memSize = e->recordSize;
  const char* tag = "DB record";
  if (type == kChunkRawTeams) {
    memSize = kRawTeamMemSize;
    tag = "DB raw team";
  } else if (type == kChunkRawPlayers || type == kChunkCreatedRaw) {
    memSize = kRawPlayerMemSize;
    tag = "DB raw plr";
  }
  const bool allocated = buffer == nullptr;
  if (allocated) buffer = DB_allocBlock(tag, memSize);
  if (!buffer) return nullptr;

  dbio::File f;
  bool ok = f.open(DB_fileName(file), false);
  if (ok) {
    if (type == kChunkRawTeams) {
      ok = readRawTeam(f, *e, index, static_cast<RawTeam*>(buffer));
    } else if (type == kChunkRawPlayers || type == kChunkCreatedRaw) {
      ok = readRawPlayer(f, *e, index, static_cast<RawPlayer*>(buffer));
    } else {
      ok = f.readAt(static_cast<uint64_t>(e->offset) + static_cast<uint64_t>(index) * e->recordSize,
                    buffer, e->recordSize);
    }
  }
  if (!ok) {
    if (allocated) DB_freeBlock(&buffer);
    return nullptr;
  }
  return buffer;
}

namespace {

// Record type and in-memory size of the team-record readers and writers.
bool teamRecordType(uint32_t type, uint32_t* readType, uint32_t* size) {
  switch (type) {
    case 1: case 4: *readType = 1; *size = kRawPlayerMemSize; return true;
    case 2: case 5: *readType = 2; *size = 12; return true;
    case 3: case 6: *readType = 3; *size = 44; return true;
    case 8: *readType = 8; *size = 68; return true;
    case 9: *readType = 9; *size = 344; return true;
    default: return false;
  }
}

}  // namespace

void* DB_readTeamRecords(uint32_t type, const TeamRecord* team, void* buffer) {
  uint32_t readType = 0;
  uint32_t size = 0;
  if (!g_db.initialised || !team || !teamRecordType(type, &readType, &size)) return nullptr;
  const bool allocated = buffer == nullptr;
  if (allocated) buffer = DB_allocBlock("DB records", size * kRosterSlots);
  if (!buffer) return nullptr;
  auto* out = static_cast<uint8_t*>(buffer);
  std::memset(out, 0, size * kRosterSlots);
  for (int i = 0; i < kRosterSlots; ++i) {
    const uint32_t w = team->roster[i];
    if (!rosterUsed(w)) continue;
    const uint32_t pn = rosterPlayer(w);
    uint8_t* slot = out + static_cast<size_t>(i) * size;
    // One slot that cannot be read (a player the file does not hold, a read
    // that fails half-way) is zeroed on its own; the other slots keep their
    // records.
    if (pn >= static_cast<uint32_t>(kPlayerNumbers) || !DB_readRecord(readType, pn, slot))
      std::memset(slot, 0, size);
  }
  return buffer;
}

void* DB_readChunkInto(uint32_t type, uint32_t* size, uint32_t* count, void* buffer,
                       uint32_t capacity) {
  if (!g_db.initialised || type >= static_cast<uint32_t>(kChunkTypes)) return nullptr;
  int file = 0;
  const DBChunkEntry* e = findEntry(type, false, &file);
  if (!e) return nullptr;
  if (buffer && capacity < e->size) return nullptr;
  const bool allocated = buffer == nullptr;
  if (allocated) buffer = DB_allocBlock("DB records", e->size);
  if (!buffer) return nullptr;
  dbio::File f;
  if (e->size != 0 && (!f.open(DB_fileName(file), false) || !f.readAt(e->offset, buffer, e->size))) {
    if (allocated) DB_freeBlock(&buffer);
    return nullptr;
  }
  if (size) *size = e->size;
  if (count) *count = e->count;
  return buffer;
}

void* DB_readChunk(uint32_t type, uint32_t* size, uint32_t* count) {
  return DB_readChunkInto(type, size, count, nullptr, 0);
}

int DB_writeRecord(uint32_t type, uint32_t index, const void* record) {
  if (!g_db.initialised || !record) return DB_ERROR;
  bool skipStatic = false;
  redirectCreated(&type, &index, &skipStatic);
  if (type == kChunkRawTeams || type == kChunkRawPlayers || type == kChunkExhibSettings ||
      type == kChunkLeagueHeader || type == kChunkInjuries ||
      type >= static_cast<uint32_t>(kChunkTypes))
    return DB_ERROR;
  int file = 0;
  const DBChunkEntry* e = findEntry(type, skipStatic, &file);
  if (!e || index >= e->count) return DB_ERROR;
  if (type == kChunkCreatedRaw) {
    const auto* mem = static_cast<const RawPlayer*>(record);
    RawPlayerDisk disk{mem->word0, mem->word1, createdFirstNameOffset(index),
                       createdLastNameOffset(index)};
    CreatedNameBlock names{};
    boundedCopy(names.firstName, sizeof(names.firstName), mem->firstName, sizeof(mem->firstName));
    boundedCopy(names.lastName, sizeof(names.lastName), mem->lastName, sizeof(mem->lastName));
    // The record and its names change together.
    return editFile(file, [&](FileImage& image) {
      const int idx = findChunk(image, type);
      if (idx < 0 || index >= image.dir.entry[idx].count) return false;
      const uint32_t i = static_cast<uint32_t>(idx);
      const uint64_t namesAt = createdFirstNameOffset(index);
      if (static_cast<uint64_t>(namesAt) + sizeof(names) > image.chunks[i].size()) return false;
      return patchChunk(image, i, 16ull * index, &disk, sizeof(disk)) &&
             patchChunk(image, i, namesAt, &names, sizeof(names));
    });
  }
  const uint32_t recordSize = e->recordSize;
  return editFile(file, [&](FileImage& image) {
    const int idx = findChunk(image, type);
    return idx >= 0 && index < image.dir.entry[idx].count &&
           patchChunk(image, static_cast<uint32_t>(idx), static_cast<uint64_t>(index) * recordSize,
                      record, recordSize);
  });
}

int DB_writeTeamRecords(uint32_t type, const TeamRecord* team, const void* records) {
  if (!g_db.initialised) return DB_OK;
  uint32_t writeType = 0;
  uint32_t size = 0;
  if (!team || !records || type == 1 || !teamRecordType(type, &writeType, &size)) return DB_ERROR;
  const auto* in = static_cast<const uint8_t*>(records);
  // The team's records are stored together or not at all.
  DB_beginWrites();
  int result = DB_OK;
  for (int i = 0; i < kRosterSlots && result == DB_OK; ++i) {
    const uint32_t w = team->roster[i];
    if (!rosterUsed(w)) continue;
    const uint32_t pn = rosterPlayer(w);
    // Raw records can be written for created players only.
    if (writeType == 1 && pn < static_cast<uint32_t>(kStaticPlayers)) continue;
    result = DB_writeRecord(writeType, pn, in + static_cast<size_t>(i) * size);
  }
  const int end = DB_endWrites(result == DB_OK);
  return result != DB_OK ? result : end;
}

int DB_writeChunk(uint32_t type, const void* data, uint32_t size, uint32_t count) {
  if (!g_db.initialised || (!data && size != 0) || type >= static_cast<uint32_t>(kChunkTypes))
    return DB_ERROR;
  if (static_cast<uint64_t>(count) * kRecordSize[type] > size) return DB_ERROR;
  std::vector<uint8_t> created;
  if (type == kChunkCreatedRaw) {
    if (size != kCreatedRawChunkSize || count > static_cast<uint32_t>(kCreatedPlayers))
      return DB_ERROR;
    created = normalisedCreatedChunk(data);
    data = created.data();
  }
  if (type == kChunkInjuries && size != kInjuryChunkSize) return DB_ERROR;

  // The exhibition settings live in the exhibition file whatever is current.
  const int savedCurrent = g_db.current;
  if (type == kChunkExhibSettings) g_db.current = 1;
  int result = DB_ERROR;
  int file = 0;
  DBChunkEntry* e = findEntry(type, type >= 4 && type <= 6, &file);
  if (e && size == 0 && e->size == 0 && count == e->count) {
    result = DB_OK;
  } else if (e) {
    result = editFile(file, [&](FileImage& image) {
      const int idx = findChunk(image, type);
      return idx >= 0 && replaceChunk(image, static_cast<uint32_t>(idx), data, size, count);
    });
  }
  g_db.current = savedCurrent;
  return result;
}

int DB_appendChunk(int file, uint32_t type, const void* data, uint32_t count, uint32_t recordSize,
                   uint32_t size) {
  if (!g_db.initialised || file < 2 || file >= kDBSlots) return DB_ERROR;
  if (type >= static_cast<uint32_t>(kChunkTypes) || recordSize != kRecordSize[type] ||
      static_cast<uint64_t>(count) * recordSize > size || (!data && size != 0))
    return DB_ERROR;
  // A league being created exists only as the group's image until the group
  // ends; any other file must be on disk.
  if (!slotUsed(file) && !(g_group.depth > 0 && groupHas(file))) return DB_ERROR;
  std::vector<uint8_t> created;
  if (type == kChunkCreatedRaw) {
    if (size != kCreatedRawChunkSize) return DB_ERROR;
    created = normalisedCreatedChunk(data);
    data = created.data();
  }
  return editFile(file, [&](FileImage& image) {
    uint64_t total = kDataOffset;
    for (const auto& c : image.chunks) total += c.size();
    return total + size <= 0xFFFFFFFFull && appendChunk(image, type, data, count, recordSize, size);
  });
}

int DB_createLeague(const char* name, int* number, const LeagueHeader* header) {
  if (!g_db.initialised || !header || !number) return DB_ERROR;
  const int n = freeLeagueSlot();
  if (n < 0) return DB_NO_FREE_SLOT;
  // The whole league is put together in memory and written once: a kill
  // while it is made leaves no half-made league behind.
  DB_beginWrites();
  g_group.files.emplace_back(n, emptyFileImage(static_cast<uint16_t>(n), name));
  int result = DB_OK;  // reads of the current file that failed
  int staged = DB_OK;  // chunks of the new file that could not be added

  staged |= DB_appendChunk(n, kChunkLeagueHeader, header, 1, sizeof(LeagueHeader),
                           sizeof(LeagueHeader));

  // Created players of the current file.
  const uint32_t createdSizes[3] = {kCreatedRawChunkSize, kCreatedPlayers * 12u,
                                    kCreatedPlayers * 44u};
  for (uint32_t t = kChunkCreatedRaw; t <= kChunkCreatedPlayerRecs; ++t) {
    const uint32_t want = createdSizes[t - kChunkCreatedRaw];
    std::vector<uint8_t> buf(want, 0);
    uint32_t size = 0;
    uint32_t count = 0;
    if (!DB_readChunkInto(t, &size, &count, buf.data(), want) || size != want) {
      result |= DB_ERROR;
      std::fill(buf.begin(), buf.end(), 0);
    }
    staged |= DB_appendChunk(n, t, buf.data(), kCreatedPlayers, kRecordSize[t], want);
  }

  // Career statistics, filled up to every player number.
  {
    std::vector<uint8_t> buf(kCareerBufferSize, 0);
    uint32_t size = 0;
    uint32_t count = 0;
    if (!DB_readChunkInto(kChunkCareerStats, &size, &count, buf.data(), kCareerBufferSize))
      result |= DB_ERROR;
    staged |= DB_appendChunk(n, kChunkCareerStats, buf.data(), kPlayerNumbers, 344,
                             kCareerBufferSize);
  }

  // Team records: the league cache's, shaped like the current file's chunk.
  {
    int file = 0;
    const DBChunkEntry* e = findEntry(kChunkTeamRecords, false, &file);
    const uint32_t count = e ? e->count : static_cast<uint32_t>(kTeamRecords);
    std::vector<uint8_t> buf(static_cast<size_t>(count) * sizeof(TeamRecord), 0);
    if (g_dbCaches.teams && count <= static_cast<uint32_t>(kTeamRecords)) {
      std::memcpy(buf.data(), g_dbCaches.teams, buf.size());
    } else if (!DB_readChunkInto(kChunkTeamRecords, nullptr, nullptr, buf.data(),
                                 static_cast<uint32_t>(buf.size()))) {
      result |= DB_ERROR;
    }
    staged |= DB_appendChunk(n, kChunkTeamRecords, buf.data(), count, sizeof(TeamRecord),
                             static_cast<uint32_t>(buf.size()));
  }

  // Team statistics, prepared for a new season.
  {
    std::vector<uint8_t> buf(kTeamStatRecords * sizeof(TeamStats), 0);
    uint32_t size = 0;
    uint32_t count = 0;
    if (!DB_readChunkInto(kChunkTeamStats, &size, &count, buf.data(),
                          static_cast<uint32_t>(buf.size())))
      result |= DB_ERROR;
    for (int t = 0; t < kTeamStatRecords; ++t) {
      uint8_t* r = buf.data() + static_cast<size_t>(t) * sizeof(TeamStats);
      std::memcpy(r + 56, r, 56);
      std::memset(r, 0, 56);
      std::memset(r + 112, 0, 224 - 112);
      std::memset(r + kTeamStatsKeepEnd, 0, sizeof(TeamStats) - kTeamStatsKeepEnd);
    }
    staged |= DB_appendChunk(n, kChunkTeamStats, buf.data(), kTeamStatRecords, sizeof(TeamStats),
                             static_cast<uint32_t>(buf.size()));
  }

  {
    std::vector<uint8_t> zero(kPlayerNumbers * sizeof(SeasonStats), 0);
    staged |= DB_appendChunk(n, kChunkSeasonStats, zero.data(), kPlayerNumbers, 68,
                             static_cast<uint32_t>(zero.size()));
  }
  {
    std::vector<uint8_t> zero(kInjuryChunkSize, 0);
    staged |= DB_appendChunk(n, kChunkInjuries, zero.data(), kPlayerNumbers, 1, kInjuryChunkSize);
  }
  if ((header->flags & kLeagueTypeMask) != 4) {
    std::vector<uint8_t> zero(kSeasonSchedule * sizeof(SchedGame), 0);
    staged |= DB_appendChunk(n, kChunkSeasonSchedule, zero.data(), kSeasonSchedule, 8,
                             static_cast<uint32_t>(zero.size()));
  }
  {
    std::vector<uint8_t> zero(kPlayoffSchedule * sizeof(SchedGame), 0);
    staged |= DB_appendChunk(n, kChunkPlayoffSchedule, zero.data(), kPlayoffSchedule, 8,
                             static_cast<uint32_t>(zero.size()));
  }
  staged |= DB_appendChunk(n, kChunkSeasonGames, nullptr, 0, sizeof(SGD), 0);
  staged |= DB_appendChunk(n, kChunkPlayoffGames, nullptr, 0, sizeof(SGD), 0);
  if (DB_endWrites(staged == DB_OK) != DB_OK) return DB_ERROR;
  *number = n;
  return result;
}

int DB_writeGameRecord(int playoff, const SGD* record, uint32_t index) {
  if (!g_db.initialised || !record || g_db.current < 2 || g_db.current != g_db.loadedLeague) return DB_ERROR;
  const int file = g_db.current;
  const uint32_t type = playoff ? kChunkPlayoffGames : kChunkSeasonGames;
  // The record index is a schedule index; anything past the schedule is refused.
  const int sched = findEntryIndex(file, playoff ? kChunkPlayoffSchedule : kChunkSeasonSchedule);
  if (sched < 0 || index >= g_db.dirLeague->entry[sched].count) return DB_ERROR;
  if (findEntryIndex(file, type) < 0) return DB_ERROR;
  return editFile(file, [&](FileImage& image) {
    const int idx = findChunk(image, type);
    if (idx < 0) return false;
    const uint32_t i = static_cast<uint32_t>(idx);
    if (index < image.dir.entry[i].count)
      return patchChunk(image, i, 608ull * index, record, sizeof(SGD));
    // Past the last record the chunk grows with zero records up to the index.
    std::vector<uint8_t> grown(static_cast<size_t>(index + 1) * sizeof(SGD), 0);
    const size_t keep = std::min(grown.size(), image.chunks[i].size());
    if (keep != 0) std::memcpy(grown.data(), image.chunks[i].data(), keep);
    std::memcpy(grown.data() + static_cast<size_t>(index) * sizeof(SGD), record, sizeof(SGD));
    return replaceChunk(image, i, grown.data(), static_cast<uint32_t>(grown.size()), index + 1);
  });
}

// ---------------------------------------------------------------------------
// Groups of writes.

int DB_beginWrites() {
  if (!g_db.initialised) return DB_ERROR;
  if (g_group.depth++ == 0) {
    g_group.failed = false;
    g_group.files.clear();
  }
  return DB_OK;
}

int DB_endWrites(bool commit) {
  if (g_group.depth <= 0) return DB_ERROR;
  if (!commit) g_group.failed = true;
  if (--g_group.depth > 0) return g_group.failed ? DB_ERROR : DB_OK;
  int result = g_group.failed ? DB_ERROR : DB_OK;
  if (result == DB_OK)
    for (auto& [file, image] : g_group.files) result |= commitImage(file, image);
  g_group = WriteGroup{};
  return result;
}

bool DB_inWriteGroup() { return g_group.depth > 0; }

// ---------------------------------------------------------------------------
// The CD's copy of the exhibition file.

namespace {

struct CDSwitch {
  bool active = false;
  DBHeader* headers = nullptr;
  DBDirectory* dirExhib = nullptr;
  int current = 1;
  int slotCount = kDBSlots;
  bool useCD = false;
};
CDSwitch g_cd;

}  // namespace

int DB_enterCDExhibition() {
  if (!g_db.initialised || g_cd.active || !slotUsed(0)) return DB_ERROR;
  auto* headers = static_cast<DBHeader*>(DB_allocBlock("DB headers", sizeof(DBHeader) * kDBSlots));
  auto* dir = static_cast<DBDirectory*>(DB_allocBlock("DB chunk", sizeof(DBDirectory)));
  if (!headers || !dir) {
    DB_freeBlock(reinterpret_cast<void**>(&headers));
    DB_freeBlock(reinterpret_cast<void**>(&dir));
    return DB_ERROR;
  }
  const bool savedCD = g_db.useCD;
  g_db.useCD = true;
  DBHeader h{};
  if (!readLayout(DB_fileName(1), &h, dir)) {
    g_db.useCD = savedCD;
    DB_freeBlock(reinterpret_cast<void**>(&headers));
    DB_freeBlock(reinterpret_cast<void**>(&dir));
    return DB_ERROR;
  }
  headers[0] = g_db.headers[0];
  headers[1] = h;
  g_cd = CDSwitch{true, g_db.headers, g_db.dirExhib, g_db.current, g_db.slotCount, savedCD};
  g_db.headers = headers;
  g_db.dirExhib = dir;
  g_db.current = 1;
  g_db.slotCount = 2;
  return DB_OK;
}

void DB_leaveCDExhibition() {
  if (!g_cd.active) return;
  DB_freeBlock(reinterpret_cast<void**>(&g_db.headers));
  DB_freeBlock(reinterpret_cast<void**>(&g_db.dirExhib));
  g_db.headers = g_cd.headers;
  g_db.dirExhib = g_cd.dirExhib;
  g_db.current = g_cd.current;
  g_db.slotCount = g_cd.slotCount;
  g_db.useCD = g_cd.useCD;
  g_cd = CDSwitch{};
}

// ---------------------------------------------------------------------------
// String accessors of whole chunks.

namespace {

std::string chunkString(const uint8_t* chunk, uint32_t chunkSize, uint32_t offset, size_t max) {
  if (offset >= chunkSize) return {};
  const size_t n = std::min<size_t>(max - 1, chunkSize - offset);
  size_t len = 0;
  while (len < n && chunk[offset + len] != 0) ++len;
  return std::string(reinterpret_cast<const char*>(chunk + offset), len);
}

}  // namespace

std::string DB_rawTeamString(const void* chunk, uint32_t chunkSize, uint32_t index, int which) {
  if (!chunk || which < 0 || which > 4 ||
      (static_cast<uint64_t>(index) + 1) * sizeof(RawTeamDisk) > chunkSize)
    return {};
  RawTeamDisk r{};
  std::memcpy(&r, static_cast<const uint8_t*>(chunk) + index * sizeof(RawTeamDisk), sizeof(r));
  static constexpr size_t kMax[5] = {30, 4, 20, 36, 20};
  const uint32_t offsets[5] = {r.nameOffset, r.codeOffset, r.textNameOffset, r.arenaOffset,
                               r.locationOffset};
  if (which >= 3 && r.locationOffset == 0) return {};
  return chunkString(static_cast<const uint8_t*>(chunk), chunkSize, offsets[which], kMax[which]);
}

std::string DB_rawPlayerName(const void* chunk, uint32_t chunkSize, uint32_t index, int which) {
  if (!chunk || which < 0 || which > 1 ||
      (static_cast<uint64_t>(index) + 1) * sizeof(RawPlayerDisk) > chunkSize)
    return {};
  RawPlayerDisk r{};
  std::memcpy(&r, static_cast<const uint8_t*>(chunk) + index * sizeof(RawPlayerDisk), sizeof(r));
  return chunkString(static_cast<const uint8_t*>(chunk), chunkSize,
                     which == 0 ? r.firstNameOffset : r.lastNameOffset, 16);
}
