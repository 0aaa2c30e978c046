/*
 * Keeps a table of fixed-size user records in one log file and lets callers add, delete, find,
 * read, write and list them. Each operation loads the whole file into a local LogImage, checks its
 * header, and works on records there; those that change something write the whole image back in
 * one replacement. Copies handed to callers therefore go stale as soon as another operation saves.
 * The only state kept between calls is the name of the last search, which ULFindByName sets and
 * ULFindNext reads.
 */
#include "shell/userlog.h"

#include <strings.h>
#include <sys/stat.h>

#include <cerrno>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cmn/memory.h"
#include "platform/files.h"
#include "shell/memalloc.h"
#include "shell/resfile.h"

const uint16_t kULDefaultKeys[kULAssignments] = {0x48,   0x50,   0x4B,   0x4D,   0x39,   0x2E,   0x2D,  0x2C,
                                                 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
const uint16_t kULDefaultButtons[kULAssignments] = {0, 0, 0, 0, 1, 2, 4, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                                                    0xFFFF, 0xFFFF, 0xFFFF};
const uint16_t kULDefaultButtons2[kULAssignments] = {0,      0,     0,     0,      0x10,   0x20,  0x40, 0x80,
                                                     0x4000, 0x400, 0x100, 0x2000, 0x1000, 0x800, 0};

namespace {

// The number, state, flags and name lie before this offset, so they can be read from a stored
// record without undoing the rotation.
constexpr size_t kBodyStart = 24;

// The log read whole.
struct LogImage {
  std::string host;
  UserLogHeader header{};
  std::vector<uint8_t> bytes;

  // For n equal to the record count this is the end of the file: two records give 48 + 288 * 2 =
  // 624.
  size_t record_at(uint32_t n) const { return kULHeaderSize + kULRecordSize * n; }
  UserLogRecord raw(uint32_t n) const {
    UserLogRecord r;
    std::memcpy(&r, bytes.data() + record_at(n), sizeof r);
    return r;
  }
  UserLogRecord read(uint32_t n) const {
    UserLogRecord r = raw(n);
    ULRotateIn(r);
    return r;
  }
  // The record's own number picks the place and nothing is checked here, so callers must make sure
  // that it lies below the record count.
  void put(const UserLogRecord& r) { std::memcpy(bytes.data() + record_at(r.number), &r, sizeof r); }
  // Changes to header reach the file only through this copy, so it must run before save whenever a
  // count has changed.
  void put_header() { std::memcpy(bytes.data(), &header, sizeof header); }
};

// Holds 16 characters, one more than a stored name can have, so an overlong search name stays too
// long to match instead of being cut to a name that exists.
char g_find_name[kULNameSize + 1];

bool log_host_path(std::string& host) {
  char path[kRFPathSize];
  return RFResolve(path, RFROW_USERLOG) == 0 && plat::translate_path(path, host);
}

bool read_file(const std::string& host, std::vector<uint8_t>& out) {
  int fd = plat::file_open(host, true, false, plat::FileDisposition::open_existing);
  if (fd < 0) return false;
  uint64_t size = 0;
  // The size is limited to 64 MiB before the buffer is allocated, and a short read counts as
  // failure.
  bool ok = plat::file_size(fd, size) && size <= (64u << 20);
  if (ok) {
    out.assign(static_cast<size_t>(size), 0);
    ok = plat::file_pread(fd, out.data(), out.size(), 0) == static_cast<int64_t>(size);
  }
  plat::file_close(fd);
  return ok;
}

UserLogRecord default_record(uint32_t i, int32_t n) {
  UserLogRecord r{};
  r.number = i;
  // State 2 keeps record 0 out of ULListEntries, and ULDeleteEntry refuses it.
  r.state = i == 0 ? UL_USED_FIRST : UL_USED;
  // With n = 1 both records get the same plain name. The longest numbered name, with 10000, has 14
  // characters and fits the field.
  if (n > 1) {
    std::snprintf(r.name, sizeof r.name, "VOLTAROS %u", i + 1);
  } else {
    std::snprintf(r.name, sizeof r.name, "VOLTAROS");
  }
  std::memcpy(r.keys, kULDefaultKeys, sizeof r.keys);
  std::memcpy(r.buttons, kULDefaultButtons, sizeof r.buttons);
  std::memcpy(r.buttons2, kULDefaultButtons2, sizeof r.buttons2);
  r.profile_byte = static_cast<int8_t>(static_cast<int32_t>(i) - 1);
  return r;
}

// Reads and checks the log; creates it first when it does not exist.
int32_t load(LogImage& log) {
  if (!log_host_path(log.host)) return UL_FAILED;
  plat::remove_stale_temporaries(log.host);
  // Only a log that does not exist is created; any other failure to reach
  // it is reported, so that a passing fault never wipes every profile.
  struct stat st;
  // lstat looks at a link itself, so a link whose target is gone counts as an existing log and is
  // not replaced by a new one.
  if (::lstat(log.host.c_str(), &st) != 0) {
    if (errno != ENOENT) return UL_FAILED;
    if (ULCreate(1) != 0) return UL_FAILED;
  }
  if (!read_file(log.host, log.bytes)) return UL_FAILED;
  int32_t checked = ULCheckImage(log.bytes.data(), log.bytes.size(), &log.header);
  if (checked != UL_OPENED) return checked;
  return UL_OPENED;
}

bool save(const LogImage& log) { return plat::replace_file(log.host, log.bytes); }

bool name_matches(const char* record_name, const char* name) {
  return strncasecmp(record_name, name, kULNameSize) == 0;
}

}  // namespace

int32_t ULCheckImage(const uint8_t* image, size_t size, UserLogHeader* out) {
  if (!image || size < kULHeaderSize) return UL_REFUSED;
  UserLogHeader h;
  std::memcpy(&h, image, sizeof h);
  if (h.version != kULVersion || h.signature != kULSignature) return UL_REFUSED;
  // Counts must describe records the file holds.
  if (h.count > (size - kULHeaderSize) / kULRecordSize || h.live > h.count) return UL_REFUSED;
  if (out) *out = h;
  return UL_OPENED;
}

uint8_t ULByteSum(const UserLogRecord& r) {
  const auto* b = reinterpret_cast<const uint8_t*>(&r);
  uint32_t sum = 0;
  // The last byte is the sum itself and is left out. Only the low 8 bits are kept: a total of 300
  // gives 44.
  for (size_t i = 0; i < kULRecordSize - 1; ++i) sum += b[i];
  return static_cast<uint8_t>(sum);
}

void ULRotateOut(UserLogRecord& r) {
  // The sum must be taken before the rotation and before UL_ROTATED is set, because ULRotateIn
  // compares it with the plain record with that flag cleared.
  r.sum = ULByteSum(r);
  auto* b = reinterpret_cast<uint8_t*>(&r);
  // Bytes 24-287 as one big-endian bit string, rotated right by one bit.
  uint8_t carry = static_cast<uint8_t>(b[kULRecordSize - 1] << 7);
  for (size_t i = kBodyStart; i < kULRecordSize; ++i) {
    // The low bit is saved before the byte is overwritten and becomes the top bit of the next
    // byte: 0x01, 0x00 with no carry coming in turns into 0x00, 0x80.
    uint8_t next = static_cast<uint8_t>(b[i] << 7);
    b[i] = static_cast<uint8_t>((b[i] >> 1) | carry);
    carry = next;
  }
  r.flags |= UL_ROTATED;
}

void ULRotateIn(UserLogRecord& r) {
  // A record stored plain, such as a default one, returns here, so its sum is never checked.
  if (!(r.flags & UL_ROTATED)) return;
  auto* b = reinterpret_cast<uint8_t*>(&r);
  uint8_t carry = static_cast<uint8_t>(b[kBodyStart] >> 7);
  // Runs from the last byte down to byte 24, since each byte needs the top bit of the one after
  // it; the last byte takes the top bit of byte 24.
  for (size_t i = kULRecordSize; i-- > kBodyStart;) {
    uint8_t next = static_cast<uint8_t>(b[i] >> 7);
    b[i] = static_cast<uint8_t>((b[i] << 1) | carry);
    carry = next;
  }
  r.flags &= static_cast<uint16_t>(~UL_ROTATED);
  // A wrong sum only marks the record; it is still returned, so callers who care must test
  // UL_BADSUM.
  if (ULByteSum(r) != r.sum) r.flags |= UL_BADSUM;
}

int32_t ULOpen(UserLogHeader* out) {
  LogImage log;
  int32_t result = load(log);
  if (result == UL_OPENED && out) *out = log.header;
  return result;
}

std::vector<uint8_t> ULDefaultImage(int32_t n) {
  if (n < 0 || n >= 10000) return {};
  LogImage log;
  uint32_t count = static_cast<uint32_t>(n) + 1;
  log.header = UserLogHeader{kULVersion, kULSignature, count, count, {}};
  log.bytes.assign(kULHeaderSize + kULRecordSize * count, 0);
  log.put_header();
  for (uint32_t i = 0; i < count; ++i) log.put(default_record(i, n));
  // A member is not moved implicitly on return, so without std::move the whole image would be
  // copied.
  return std::move(log.bytes);
}

int32_t ULCreate(int32_t n) {
  std::vector<uint8_t> image = ULDefaultImage(n);
  std::string host;
  if (image.empty() || !log_host_path(host)) return -1;
  return plat::replace_file(host, image) ? 0 : -1;
}

int32_t ULAddEntry(UserLogRecord* record) {
  if (!record) return -1;
  LogImage log;
  if (load(log) != UL_OPENED) return -1;
  UserLogHeader& h = log.header;
  uint32_t number = h.count;
  // The scan is skipped when no record is free. The state lies outside the rotated body, so the
  // raw record is enough.
  if (h.live < h.count) {
    for (uint32_t i = 0; i < h.count; ++i) {
      if (log.raw(i).state == UL_FREE) {
        number = i;
        break;
      }
    }
  }
  if (number == h.count) {
    // Append a record.
    if (h.count >= 0x7FFFFFFF / kULRecordSize) return -1;
    // The count goes up first, so that the new size includes the added record: from 2 to 3 records
    // the image grows to 912 bytes.
    ++h.count;
    log.bytes.resize(log.record_at(h.count), 0);
  }
  ++h.live;
  // The caller's record is changed before the save, so it keeps the new number and state even when
  // the save fails.
  record->number = number;
  record->name[kULNameSize - 1] = 0;
  record->state = UL_USED;
  record->sum = ULByteSum(*record);
  // Only this copy is rotated; the caller's record stays readable.
  UserLogRecord stored = *record;
  ULRotateOut(stored);
  log.put(stored);
  log.put_header();
  return save(log) ? 0 : -1;
}

int32_t ULDeleteEntry(const char* name, uint32_t number) {
  if (!name) return -1;
  LogImage log;
  if (load(log) != UL_OPENED || number >= log.header.count) return -1;
  UserLogRecord r = log.read(number);
  if (r.state != UL_USED || !name_matches(r.name, name)) return -1;
  // All zero means UL_FREE with no rotation flag; the number is kept because put uses it to find
  // the place.
  UserLogRecord cleared{};
  cleared.number = number;
  log.put(cleared);
  --log.header.live;
  log.put_header();
  return save(log) ? 0 : -1;
}

int32_t ULFindByName(const char* name, UserLogRecord* out) {
  if (!name) return -1;
  // Remembered before the log is loaded, so it replaces the previous name even when this search
  // fails.
  std::snprintf(g_find_name, sizeof g_find_name, "%s", name);
  LogImage log;
  if (load(log) != UL_OPENED) return -1;
  for (uint32_t i = 0; i < log.header.count; ++i) {
    UserLogRecord r = log.read(i);
    if (r.state != UL_FREE && name_matches(r.name, g_find_name)) {
      if (out) *out = r;
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

int32_t ULFindNext(UserLogRecord* record) {
  if (!record) return -1;
  LogImage log;
  if (load(log) != UL_OPENED) return -1;
  // The 64-bit index keeps a record number of 0xFFFFFFFF from wrapping round to 0 and restarting
  // the search.
  for (uint64_t i = uint64_t{record->number} + 1; i < log.header.count; ++i) {
    UserLogRecord r = log.read(static_cast<uint32_t>(i));
    if (r.state != UL_FREE && name_matches(r.name, g_find_name)) {
      *record = r;
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

UserLogRecord* ULReadEntry(uint32_t number, UserLogRecord* buffer) {
  LogImage log;
  if (load(log) != UL_OPENED || number >= log.header.count) return nullptr;
  UserLogRecord* out = buffer;
  // A block allocated here passes to the caller.
  if (!out) out = static_cast<UserLogRecord*>(MEMAlloc("newul", sizeof(UserLogRecord), memdefaultflags));
  if (!out) return nullptr;
  *out = log.read(number);
  return out;
}

int32_t ULWriteEntry(const UserLogRecord* record) {
  if (!record) return -1;
  LogImage log;
  if (load(log) != UL_OPENED || record->number >= log.header.count) return -1;
  // The header is left alone, so changing a record's state this way does not adjust the live
  // count.
  log.put(*record);
  return save(log) ? 0 : -1;
}

UserLogListEntry* ULListEntries(int32_t* count) {
  if (count) *count = 0;
  LogImage log;
  if (load(log) != UL_OPENED || log.header.live == 0) return nullptr;
  // The live count includes the unlisted first record, so the block may have spare entries; the
  // loop's n < room test keeps a log with more used records than that from overrunning it.
  uint32_t room = log.header.live;
  auto* list = static_cast<UserLogListEntry*>(
      MEMAlloc("ulentries", static_cast<int32_t>(room * sizeof(UserLogListEntry)), memdefaultflags));
  if (!list) return nullptr;
  uint32_t n = 0;
  for (uint32_t i = 0; i < log.header.count && n < room; ++i) {
    UserLogRecord r = log.read(i);
    if (r.state != UL_USED) continue;
    UserLogListEntry& e = list[n++];
    e.number = r.number;
    std::memcpy(e.name, r.name, kULNameSize);
    e.name[kULNameSize - 1] = 0;
    e.profile_byte = r.profile_byte;
  }
  if (n == 0) {
    freeblock(list);
    return nullptr;
  }
  if (count) *count = static_cast<int32_t>(n);
  return list;
}
