#include "cmn/archive.h"

#include <cstring>

#include "cmn/files.h"
#include "cmn/memory.h"

namespace {

uint32_t be16(const uint8_t* p) { return (uint32_t{p[0]} << 8) | p[1]; }
uint32_t be24(const uint8_t* p) { return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2]; }
uint32_t be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Case-insensitive equality of a stored name (length known) and a C string.
bool name_equal(const char* stored, size_t len, const char* wanted) {
  for (size_t i = 0; i < len; ++i) {
    if (wanted[i] == '\0' || ascii_lower(stored[i]) != ascii_lower(wanted[i])) return false;
  }
  return wanted[len] == '\0';
}

struct BigRecord {
  uint32_t offset = 0;
  uint32_t size = 0;
  const char* name = nullptr;
  size_t namelen = 0;
};

enum class Step { entry, end, damaged };

// Walks the records of a directory image, never reading outside it.
class BigWalker {
 public:
  // False when the image is no archive or its header cannot hold itself.
  bool start(BigImage dir) {
    form_ = typeofbigfile(dir);
    if (form_ == 0) return false;
    header_ = bigheadersize(dir);
    fixed_ = form_ == 2 ? 8 : 6;
    pos_ = form_ == 2 ? 16 : 6;
    if (header_ < pos_) return false;
    dir_ = dir;
    end_ = header_ < dir.size() ? header_ : dir.size();
    partial_ = end_ < header_;
    return true;
  }

  Step next(BigRecord& r) {
    if (pos_ >= end_) return Step::end;
    // A record cut by the end of a partial read simply ends the walk (its
    // entries are not found); one cut by the header length is damage.
    const Step cut = partial_ ? Step::end : Step::damaged;
    if (end_ - pos_ < fixed_ + 1) return cut;
    const uint8_t* p = dir_.data() + pos_;
    const void* nul = std::memchr(p + fixed_, 0, end_ - pos_ - fixed_);
    if (!nul) return cut;
    if (form_ == 2) {
      r.offset = be32(p);
      r.size = be32(p + 4);
    } else {
      r.offset = be24(p);
      r.size = be24(p + 3);
    }
    r.name = reinterpret_cast<const char*>(p + fixed_);
    r.namelen = static_cast<size_t>(static_cast<const uint8_t*>(nul) - (p + fixed_));
    pos_ += fixed_ + r.namelen + 1;
    return Step::entry;
  }

  uint32_t header() const { return header_; }

 private:
  BigImage dir_;
  int form_ = 0;
  uint32_t header_ = 0;
  size_t fixed_ = 0;
  size_t pos_ = 0;
  size_t end_ = 0;
  bool partial_ = false;
};

// Entry data lies wholly inside the archive.
bool inside(const BigRecord& r, uint64_t archive_size) {
  return uint64_t{r.offset} + uint64_t{r.size} <= archive_size;
}

}  // namespace

int typeofbigfile(BigImage dir) {
  if (dir.size() >= 4 && std::memcmp(dir.data(), "BIGF", 4) == 0) return 2;
  if (dir.size() >= 2 && dir[0] == 0xC0 && dir[1] == 0xFB) return 1;
  return 0;
}

uint32_t bigheadersize(BigImage dir) {
  switch (typeofbigfile(dir)) {
    case 1:
      return dir.size() >= 4 ? be16(dir.data() + 2) + 4 : 0;
    case 2:
      return dir.size() >= 16 ? be32(dir.data() + 12) : 0;
    default:
      return 0;
  }
}

uint32_t bigentrycount(BigImage dir) {
  switch (typeofbigfile(dir)) {
    case 1:
      return dir.size() >= 6 ? be16(dir.data() + 4) : 0;
    case 2:
      return dir.size() >= 16 ? be32(dir.data() + 8) : 0;
    default:
      return 0;
  }
}

bool bigdirectoryvalid(BigImage dir, uint64_t archive_size) {
  BigWalker w;
  if (!w.start(dir) || w.header() > archive_size) return false;
  BigRecord r;
  for (;;) {
    switch (w.next(r)) {
      case Step::end:
        return true;
      case Step::damaged:
        return false;
      case Step::entry:
        if (!inside(r, archive_size)) return false;
        break;
    }
  }
}

const char* locatebigentrya(BigImage dir, const char* name, int32_t number, uint32_t* offset,
                            uint32_t* size, int /*report*/) {
  if (offset) *offset = 0;
  if (size) *size = 0;
  BigWalker w;
  if (!w.start(dir)) return nullptr;
  if (!name && number < 0) return nullptr;
  BigRecord r;
  for (int32_t count = 0; w.next(r) == Step::entry; ++count) {
    bool hit = name ? name_equal(r.name, r.namelen, name) : count == number;
    if (hit) {
      if (offset) *offset = r.offset;
      if (size) *size = r.size;
      return r.name;
    }
  }
  return nullptr;
}

uint32_t locatebigoffseta(BigImage dir, const char* name, int report) {
  uint32_t offset = 0, size = 0;
  locatebigentrya(dir, name, 0, &offset, &size, report);
  bigfilelocator().lastentrysize = size;
  return offset;
}
uint32_t locatebigoffset(BigImage dir, const char* name) { return locatebigoffseta(dir, name, 1); }
uint32_t locatebigoffset0(BigImage dir, const char* name) { return locatebigoffseta(dir, name, 0); }

namespace {

// Entry lookup inside a whole archive image: the directory must be sound
// against the image's size before any entry is handed out.
const uint8_t* locate_in_image(BigImage archive, const char* name, int32_t number) {
  if (!bigdirectoryvalid(archive, archive.size())) return nullptr;
  uint32_t offset = 0, size = 0;
  if (!locatebigentrya(archive, name, number, &offset, &size, 0)) return nullptr;
  return archive.data() + offset;
}

}  // namespace

const uint8_t* locatebiga(BigImage archive, const char* name, int /*report*/) {
  if (!name) return nullptr;
  return locate_in_image(archive, name, 0);
}
const uint8_t* locatebig(BigImage archive, const char* name) { return locatebiga(archive, name, 1); }
const uint8_t* locatebig0(BigImage archive, const char* name) { return locatebiga(archive, name, 0); }

const uint8_t* locatebigsa(BigImage archive, const char* names, std::span<const uint8_t*> out,
                           int report) {
  const uint8_t* last = nullptr;
  if (!names) return nullptr;
  char one[kBigFileNameSize];
  size_t slot = 0;
  const char* p = names;
  while (slot < out.size()) {
    const char* comma = std::strchr(p, ',');
    size_t len = comma ? static_cast<size_t>(comma - p) : std::strlen(p);
    // A name longer than any stored name could be matches nothing.
    if (len < sizeof one) {
      std::memcpy(one, p, len);
      one[len] = '\0';
      last = locatebiga(archive, one, report);
    } else {
      last = nullptr;
    }
    out[slot++] = last;
    if (!comma) break;
    p = comma + 1;
  }
  return last;
}
const uint8_t* locatebigs(BigImage archive, const char* names, std::span<const uint8_t*> out) {
  return locatebigsa(archive, names, out, 1);
}
const uint8_t* locatebigs0(BigImage archive, const char* names, std::span<const uint8_t*> out) {
  return locatebigsa(archive, names, out, 0);
}

const uint8_t* bigentryaddress(BigImage archive, int32_t number) {
  if (number < 0) return nullptr;
  return locate_in_image(archive, nullptr, number);
}

const char* bigentryname(BigImage dir, int32_t number, std::span<char> out) {
  if (out.empty()) return nullptr;
  out[0] = '\0';
  if (number < 0) return nullptr;
  BigWalker w;
  if (!w.start(dir)) return nullptr;
  BigRecord r;
  for (int32_t count = 0; w.next(r) == Step::entry; ++count) {
    if (count == number) {
      size_t len = r.namelen < out.size() - 1 ? r.namelen : out.size() - 1;
      std::memcpy(out.data(), r.name, len);
      out[len] = '\0';
      return out.data();
    }
  }
  return nullptr;
}

BigFileLocator& bigfilelocator() {
  static BigFileLocator current;
  return current;
}

// ------------------------------------------------------------ current archive

namespace {

// Used when the memory manager is not running (tools, early start-up).
uint8_t g_static_bigbuf[kBigFileBufSize];

void free_bigbuf(BigFileLocator& big) {
  if (big.buf && big.buf != g_static_bigbuf) freeblock(big.buf);
  big.buf = nullptr;
  big.buflen = 0;
}

}  // namespace

std::mutex& bigfilemutex() {
  static std::mutex lock;
  return lock;
}

const char* setbigfile(const char* name) {
  std::lock_guard<std::mutex> guard(bigfilemutex());
  BigFileLocator& big = bigfilelocator();
  big.locator = locatebigoffset0;
  free_bigbuf(big);
  big.name[0] = '\0';
  if (!name) return big.name;
  const size_t len = std::strlen(name);
  const bool add_ext = std::strchr(name, '.') == nullptr;
  // A name that does not fit the buffer (with ".viv" when added) makes no
  // archive current rather than a truncated one.
  if (len == 0 || len + (add_ext ? 4 : 0) >= kBigFileNameSize) return big.name;
  // The directory buffer goes to the far end of the default region so that
  // it does not split the loaders' blocks.
  void* buf = allocblock("bigfile buf", kBigFileBufSize, memdefaultflags ^ MEM_HIGH);
  big.buf = buf ? static_cast<uint8_t*>(buf) : g_static_bigbuf;
  big.buflen = kBigFileBufSize;
  big.buf[0] = 0;
  std::memcpy(big.name, name, len + 1);
  if (add_ext) std::memcpy(big.name + len, ".viv", 5);
  return big.name;
}

const char* getbigfilename() { return bigfilelocator().name; }

uint8_t* loadbigdirectorya(const char* name, uint32_t flags, int report) {
  int32_t handle = 0, offset = 0, size = 0;
  if (!openhandlea(name, &handle, &offset, &size, report)) return nullptr;
  auto* head = static_cast<uint8_t*>(allocblock(name, kBigDirFirstRead, flags));
  if (!head) {
    closehandle(handle);
    return nullptr;
  }
  const int32_t got = readhandle(handle, head, kBigDirFirstRead);
  BigImage first(head, static_cast<size_t>(got));
  const uint32_t header = bigheadersize(first);
  // The archive's own size bounds the header: an entry of the current
  // archive is as large as its entry size, a loose file as large as the file.
  if (typeofbigfile(first) == 0 || header == 0 || header > static_cast<uint32_t>(size)) {
    freeblock(head);
    closehandle(handle);
    return nullptr;
  }
  uint8_t* dir = head;
  if (header > static_cast<uint32_t>(kBigDirFirstRead)) {
    dir = static_cast<uint8_t*>(allocblock(name, static_cast<int32_t>(header), flags));
    if (!dir) {
      freeblock(head);
      closehandle(handle);
      return nullptr;
    }
    std::memcpy(dir, head, kBigDirFirstRead);
    freeblock(head);
    const int32_t rest = static_cast<int32_t>(header) - kBigDirFirstRead;
    if (readhandle(handle, dir + kBigDirFirstRead, rest) != rest) {
      freeblock(dir);
      closehandle(handle);
      return nullptr;
    }
  } else if (static_cast<uint32_t>(got) < header) {
    freeblock(head);
    closehandle(handle);
    return nullptr;
  }
  closehandle(handle);
  // The whole header is in: refuse a damaged directory.
  if (!bigdirectoryvalid(BigImage(dir, header), static_cast<uint64_t>(size))) {
    freeblock(dir);
    return nullptr;
  }
  return dir;
}
uint8_t* loadbigdirectory(const char* name, uint32_t flags) { return loadbigdirectorya(name, flags, 1); }
uint8_t* loadbigdirectory0(const char* name, uint32_t flags) { return loadbigdirectorya(name, flags, 0); }
