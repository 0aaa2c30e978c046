// The user log "USER.LOG" (resource row 281, in the "USER" directory): one
// fixed-size profile record per user, with the name chosen on the front
// end, the user's control assignments and the cumulative records that the
// front end and the statistics recorder keep.
//
// File layout (little-endian): a 48-byte header, then record n at 48 + 288 n.
// Records added through ULAddEntry are stored with a one-bit rotation of
// their body (bytes 24-287) and a byte sum, which every read undoes and
// checks. Records are never removed: a deleted record becomes free and the
// next addition reuses it.
//
// The log is read whole and, when changed, replaced atomically, around every
// operation; no file stays open. A log that does not exist is created with
// the default records; a log that exists but cannot be read, or whose
// version, signature or counts are wrong, is refused and never overwritten.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

static_assert(std::endian::native == std::endian::little, "the user log is stored little-endian");

constexpr uint32_t kULVersion = 101;
constexpr uint32_t kULSignature = 0xBEEF;
constexpr size_t kULHeaderSize = 48;
constexpr size_t kULRecordSize = 288;
constexpr size_t kULNameSize = 16;
constexpr int32_t kULAssignments = 15;

// Record states.
constexpr uint16_t UL_FREE = 0;
constexpr uint16_t UL_USED = 1;
constexpr uint16_t UL_USED_FIRST = 2;  // used, created first, not listed
// Record flags.
constexpr uint16_t UL_ROTATED = 0x01;  // body stored rotated
constexpr uint16_t UL_BADSUM = 0x02;   // set on reading when the byte sum is wrong

struct UserLogHeader {
  uint32_t version;    // 101
  uint32_t signature;  // 0xBEEF
  uint32_t count;      // records in the file, used or free
  uint32_t live;       // records in use
  uint8_t zero[32];
};
static_assert(sizeof(UserLogHeader) == kULHeaderSize);
static_assert(offsetof(UserLogHeader, count) == 8);
static_assert(offsetof(UserLogHeader, live) == 12);

struct UserLogRecord {
  uint32_t number;
  uint16_t state;
  uint16_t flags;
  char name[kULNameSize];  // NUL-terminated, at most 15 characters
  uint8_t profile[172];    // kept by the front end and the statistics recorder
  uint16_t keys[kULAssignments];     // keyboard assignment: key codes
  uint16_t buttons[kULAssignments];  // joystick button masks
  uint16_t buttons2[kULAssignments]; // second button assignment
  int8_t profile_byte;     // the default records hold record number - 1
  uint8_t sum;             // bytes 0-286 summed, written with a rotated body
};
static_assert(sizeof(UserLogRecord) == kULRecordSize);
static_assert(offsetof(UserLogRecord, state) == 4);
static_assert(offsetof(UserLogRecord, flags) == 6);
static_assert(offsetof(UserLogRecord, name) == 8);
static_assert(offsetof(UserLogRecord, profile) == 24);
static_assert(offsetof(UserLogRecord, keys) == 196);
static_assert(offsetof(UserLogRecord, buttons) == 226);
static_assert(offsetof(UserLogRecord, buttons2) == 256);
static_assert(offsetof(UserLogRecord, profile_byte) == 286);
static_assert(offsetof(UserLogRecord, sum) == 287);

#pragma pack(push, 1)
struct UserLogListEntry {
  uint32_t number;
  char name[kULNameSize];
  int8_t profile_byte;
};
#pragma pack(pop)
static_assert(sizeof(UserLogListEntry) == 21);

// The default assignments of a new record.
extern const uint16_t kULDefaultKeys[kULAssignments];
extern const uint16_t kULDefaultButtons[kULAssignments];
extern const uint16_t kULDefaultButtons2[kULAssignments];

// ULOpen results.
constexpr int32_t UL_OPENED = 1;
constexpr int32_t UL_FAILED = 0;    // cannot be read or created
constexpr int32_t UL_REFUSED = -1;  // another version or signature, or damaged counts

// Reads the header, creating the log with two default records when it does
// not exist. UL_OPENED, or why not.
int32_t ULOpen(UserLogHeader* out);
// The bytes of a new log of n + 1 default records (empty for n outside
// 0..9999).
std::vector<uint8_t> ULDefaultImage(int32_t n);
// Creates or replaces the log with n + 1 default records (0 <= n < 10000).
// 0, or -1 when it could not be written.
int32_t ULCreate(int32_t n);
// Stores the record rotated in the first free record (or a new one at the
// end); the caller's record gets its number, state 1 and a name cut to 15
// characters. 0, or -1 when the log cannot be opened or written.
int32_t ULAddEntry(UserLogRecord* record);
// Frees the used record of that name and number: 0, or -1 when there is
// none.
int32_t ULDeleteEntry(const char* name, uint32_t number);
// Number of the first used record (in file order) whose name matches without
// regard to case, read into out when given; -1 when none. The name is
// remembered for ULFindNext.
int32_t ULFindByName(const char* name, UserLogRecord* out);
// Number of the next used record after record->number whose name matches the
// remembered name, read into record; -1 when none.
int32_t ULFindNext(UserLogRecord* record);
// The record, un-rotated and checked, into buffer (or a new block "newul" of
// 288 bytes when buffer is null); null when number is not below the record
// count or the log cannot be read.
UserLogRecord* ULReadEntry(uint32_t number, UserLogRecord* buffer);
// Writes the record as it is at its number's place (no rotation, no sum).
// 0, or -1 (also for a number not below the record count).
int32_t ULWriteEntry(const UserLogRecord* record);
// A block "ulentries" of listing entries, one per record of state 1 (at
// most the live count), and their number in *count; null with 0 when none.
UserLogListEntry* ULListEntries(int32_t* count);

// Checks a whole log image: UL_OPENED with its header, or UL_REFUSED for a
// short image, another version or signature, or counts the image does not
// hold.
int32_t ULCheckImage(const uint8_t* image, size_t size, UserLogHeader* out);

// The rotation and byte sum of stored records, in place.
uint8_t ULByteSum(const UserLogRecord& r);
void ULRotateOut(UserLogRecord& r);  // sets the sum, rotates right, sets UL_ROTATED
void ULRotateIn(UserLogRecord& r);   // when UL_ROTATED: rotates left, clears it, checks the sum
