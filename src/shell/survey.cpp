/*
 * Answers questions about the machine: disk space, system version, processor, memory, drives, file
 * sizes and joysticks. The queries stand on their own and go to the host or platform layer when
 * called. Joystick queries pass through a replaceable source held in g_joysticks, which
 * SYSListJoysticks reads to fill its table. SYSSurvey runs a series of the queries and keeps its
 * results in locals.
 */
#include "shell/survey.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "cmn/cpu.h"
#include "cmn/joystick.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace sysjoysticks {

// The leading :: picks the engine's function of the same name; without it the call would mean this
// one. Names longer than cap - 1 bytes are cut.
bool joystickname(int32_t i, char* out, int32_t cap) {
  std::string name;
  int32_t buttons = 0, axes = 0;
  if (!::joystickname(i, &name, &buttons, &axes) || cap <= 0) return false;
  std::snprintf(out, static_cast<size_t>(cap), "%s", name.c_str());
  return true;
}

// An absent joystick gives 0, the same as one without buttons.
uint32_t joystickbuttons(int32_t i) {
  std::string name;
  int32_t buttons = 0, axes = 0;
  return ::joystickname(i, &name, &buttons, &axes) ? static_cast<uint32_t>(buttons) : 0u;
}

uint32_t joystickaxes(int32_t i) {
  std::string name;
  int32_t buttons = 0, axes = 0;
  return ::joystickname(i, &name, &buttons, &axes) ? static_cast<uint32_t>(axes) : 0u;
}

}  // namespace sysjoysticks

namespace {

SysJoystickSource g_joysticks;

// The host directory standing for a drive letter.
std::string drive_dir(char drive) {
  // A drive without a root of its own uses the default root.
  std::string dir = plat::files_drive_root(drive);
  return dir.empty() ? plat::files_default_root() : dir;
}

bool host_of(const char* path, std::string& host) { return path && plat::translate_path(path, host); }

}  // namespace

// The source is copied, so the caller's structure may go away afterwards; null puts the default
// one back.
void SYSSetJoystickSource(const SysJoystickSource* source) { g_joysticks = source ? *source : SysJoystickSource{}; }

uint64_t SYSFreeKB(uint64_t clusters, uint64_t sectors_per_cluster, uint64_t bytes_per_sector) {
  // Divide first where possible so that the product cannot wrap.
  uint64_t cluster_bytes = sectors_per_cluster * bytes_per_sector;
  // Clusters of 8 sectors of 512 bytes are 4 KB, so the count is just multiplied by 4.
  if (cluster_bytes % 1024 == 0) return clusters * (cluster_bytes / 1024);
  // Cluster sizes that aren't whole KB need the product first, made in 128 bits: 3 clusters of 512
  // bytes give 1536 / 1024 = 1.
  return static_cast<uint64_t>((static_cast<unsigned __int128>(clusters) * cluster_bytes) / 1024);
}

// Returns 0 both for a full disk and when the space can't be found out.
uint64_t SYSFreeDiskKB(char drive) {
  std::string dir = drive_dir(drive);
  uint64_t kb = 0;
  if (dir.empty() || !plat::free_space_kb(dir, kb)) return 0;
  return kb;
}

int32_t SYSOSVersion(int32_t* family, int32_t* version) {
  struct utsname u;
  if (::uname(&u) != 0) return -1;
  int major = 0, minor = 0;
  // Only the first two numbers of the release are used; those that can't be read stay 0.
  std::sscanf(u.release, "%d.%d", &major, &minor);
  if (family) *family = SYS_OS_POSIX;
  // The major number sits above the low 16 bits: release 5.15 gives 5 * 65536 + 15 = 327695.
  if (version) *version = major * 65536 + minor;
  return 0;
}

int32_t SYSCPUClass(int32_t* cls, int32_t* mhz) {
  getcputype();
  // Family 5 and up is class 3 and returns 0; anything lower is class 1 and returns 1.
  int32_t c = cpufamily >= 5 ? 3 : 1;
  if (cls) *cls = c;
  if (mhz) *mhz = static_cast<int32_t>(getcpuspeed() / 1000000);
  return c == 1 ? 1 : 0;
}

uint64_t SYSUsableMemory() { return usablephysmem(); }

int32_t SYSDriveMap(uint32_t* map, int32_t /*flag*/) {
  if (map) *map = plat::files_drive_mask();
  return 0;
}

int64_t SYSFileSize(const char* path) {
  std::string host;
  struct stat st;
  // Directories and other non-regular files count as failures.
  if (!host_of(path, host) || ::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

int64_t SYSFileLength(const char* path) { return SYSFileSize(path); }

int64_t SYSRoundToUnit(int64_t size, int64_t unit) {
  if (unit <= 0 || size <= 0) return size;
  // Rounds up to whole units: 5000 with unit 4096 gives 9095 / 4096 = 2 units, 8192.
  return (size + unit - 1) / unit * unit;
}

int64_t SYSFileDiskSize(const char* path, char drive) {
  int64_t size = SYSFileSize(path);
  if (size < 0) return size;
  std::string dir = plat::files_drive_root(drive);
  // Without a root for the drive, the file's own path tells which file system to ask. If the unit
  // can't be found, the plain size is returned.
  if (dir.empty() && !host_of(path, dir)) return size;
  struct statvfs vfs;
  if (::statvfs(dir.c_str(), &vfs) != 0) return size;
  return SYSRoundToUnit(size, static_cast<int64_t>(vfs.f_frsize));
}

int32_t SYSCapabilities(uint32_t* flags) {
  if (flags) *flags = 1 | 4 | 8;
  return 0;
}

// The table must have room for kSYSJoysticks entries, as all of them are cleared whatever the
// joystick count.
int32_t SYSListJoysticks(JoystickInfo* table) {
  std::memset(table, 0, sizeof(JoystickInfo) * kSYSJoysticks);
  for (int32_t i = 0; i < kSYSJoysticks; ++i) table[i].index = -1;
  const int32_t count = g_joysticks.joystickcount();
  if (count <= 0) return -1;
  for (int32_t i = 0; i < count && i < kSYSJoysticks; ++i) {
    JoystickInfo& e = table[i];
    char name[sizeof e.name] = {};
    // A joystick that gives no name leaves its entry at index -1; later ones aren't moved up, so
    // entry i stays joystick i.
    if (!g_joysticks.joystickname(i, name, static_cast<int32_t>(sizeof name))) continue;
    // A replaced source may fill the buffer without a terminator, so one is forced here.
    name[sizeof name - 1] = 0;
    e.index = static_cast<int16_t>(i);
    std::memcpy(e.name, name, sizeof name);
    e.buttons = g_joysticks.joystickbuttons(i);
    e.axes = g_joysticks.joystickaxes(i);
  }
  return 0;
}

int32_t SYSPlaceholder1() { return 0; }
int32_t SYSPlaceholder2() { return 0; }

uint32_t GetTimeMS() { return plat::clock_ms(); }

void SYSSurvey() {
  int32_t a = 0, b = 0;
  uint32_t flags = 0;
  JoystickInfo joysticks[kSYSJoysticks];
  SYSFreeDiskKB('D');
  SYSUsableMemory();
  SYSCPUClass(&a, &b);
  SYSDriveMap(&flags, 0);
  SYSOSVersion(&a, &b);
  SYSCapabilities(&flags);
  SYSListJoysticks(joysticks);
  SYSFileSize("C:\\ZEBORF.MAP");
  SYSFileDiskSize("C:\\ZEBORF.MAP", 'C');
  SYSPlaceholder1();
}
