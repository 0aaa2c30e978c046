// The machine survey: free disk space (the start-up check), the operating
// system, the processor, drives, file sizes on disk and the attached
// joysticks, all through the platform layer.
#pragma once

#include <cstdint>

#include "cmn/joystick.h"

// Operating-system families. The Windows families the game knew are 3 (the
// 95 family) and 4 (NT); this system reports its own family.
constexpr int32_t SYS_OS_WIN95 = 3;
constexpr int32_t SYS_OS_NT = 4;
constexpr int32_t SYS_OS_POSIX = 5;

constexpr int32_t kSYSJoysticks = 4;

#pragma pack(push, 1)
struct JoystickInfo {
  int16_t index;   // -1: no joystick in this entry
  char name[32];   // NUL-terminated, at most 31 characters
  uint32_t buttons;
  uint32_t axes;   // axis flags
};
#pragma pack(pop)
static_assert(sizeof(JoystickInfo) == 42);

// The engine's joysticks (cmn/joystick.h) in the form the list needs.
namespace sysjoysticks {
bool joystickname(int32_t i, char* out, int32_t cap);
uint32_t joystickbuttons(int32_t i);
uint32_t joystickaxes(int32_t i);
}  // namespace sysjoysticks

// Where the joystick list comes from: the engine's joysticks unless a test
// installs its own.
struct SysJoystickSource {
  int32_t (*joystickcount)() = ::joystickcount;
  // Writes the name of joystick i (terminated, at most cap bytes); false when
  // it cannot be read.
  bool (*joystickname)(int32_t i, char* out, int32_t cap) = sysjoysticks::joystickname;
  uint32_t (*joystickbuttons)(int32_t i) = sysjoysticks::joystickbuttons;
  uint32_t (*joystickaxes)(int32_t i) = sysjoysticks::joystickaxes;
};
// The source in use from now on; nullptr: the engine's joysticks.
void SYSSetJoystickSource(const SysJoystickSource* source);

// Free space of the drive in KB (the drive's mapped directory; an unmapped
// letter asks about the game's default directory); 0 when the query fails.
uint64_t SYSFreeDiskKB(char drive);
// clusters x sectors per cluster x bytes per sector / 1024, without overflow.
uint64_t SYSFreeKB(uint64_t clusters, uint64_t sectors_per_cluster, uint64_t bytes_per_sector);
// Family and version (major x 65536 + minor); 0, or -1 when the system
// cannot say.
int32_t SYSOSVersion(int32_t* family, int32_t* version);
// Class 3 for a processor of family 5 or later, else 1; clock in MHz.
// Returns 1 for the lower class, else 0.
int32_t SYSCPUClass(int32_t* cls, int32_t* mhz);
uint64_t SYSUsableMemory();
// The bit mask of the drives that exist (bit 0 = A); returns 0.
int32_t SYSDriveMap(uint32_t* map, int32_t flag);
// File size in bytes; -1 when the file cannot be found.
int64_t SYSFileSize(const char* path);
int64_t SYSFileLength(const char* path);
// The file's size rounded up to a whole allocation unit of the drive (the
// drive's mapped directory, else the file's own file system).
int64_t SYSFileDiskSize(const char* path, char drive);
// size rounded up to a multiple of unit; a unit of 0 leaves it.
int64_t SYSRoundToUnit(int64_t size, int64_t unit);
// Capability bits 1, 4 and 8; returns 0.
int32_t SYSCapabilities(uint32_t* flags);
// Clears the table; -1 when no joystick exists; else fills up to 4 entries
// (an entry whose name cannot be read keeps index -1) and returns 0.
int32_t SYSListJoysticks(JoystickInfo* table);
// Runs every query in turn; the values are not kept.
void SYSSurvey();
int32_t SYSPlaceholder1();
int32_t SYSPlaceholder2();
// The millisecond clock.
uint32_t GetTimeMS();
