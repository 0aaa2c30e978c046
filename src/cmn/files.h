// The engine's file layer: a table of 64 open files with one lock per drive,
// the engine's file handles (loose files or entries of the current archive),
// block handles for streaming, drive and directory helpers, a one-at-a-time
// file search and the disk-access wait through which loads give way to a
// playing disk stream.
//
// A file handle is a negative 32-bit number, the complement of its slot in
// the table (slot 0 is -1, slot 63 is -64); 0 means no file. Every operation
// checks the handle first and does nothing (returning 0, or null) for one
// that names no open slot.
//
// Paths are the game's own ("GAMEDATA\ARENA.VIV", "C:\ZEBOR\DB\..."); the
// platform layer translates them against the configured game and CD roots,
// matching names without regard to case and refusing anything outside them
// (never the process's working directory).
#pragma once

#include <cstdint>

// FileMode bits.
constexpr uint32_t FILE_READ = 0x01;
constexpr uint32_t FILE_WRITE = 0x02;
constexpr uint32_t FILE_SHAREREAD = 0x04;
constexpr uint32_t FILE_SHAREWRITE = 0x08;
constexpr uint32_t FILE_CREATE = 0x10;
constexpr uint32_t FILE_REPLACE = 0x20;  // with create: replace; without: truncate
constexpr uint32_t FILE_EXACTBLOCK = 0x100;
constexpr uint32_t FILE_SEQUENTIAL = 0x200;
constexpr uint32_t FILE_WRITETHROUGH = 0x400;
constexpr uint32_t FILE_MAPPED = 0x800;
constexpr uint32_t FILE_MIRRORED = 0x1000;

// The modes in use.
constexpr uint32_t FILEMODE_READ = 0x305;
constexpr uint32_t FILEMODE_CREATE = 0x332;
constexpr uint32_t FILEMODE_MAPREAD = 0x805;
constexpr uint32_t FILEMODE_BLOCKREAD = 0x205;
constexpr uint32_t FILEMODE_MIRRORREAD = 0x1201;

constexpr int32_t MAXFILEHANDLES = 64;
constexpr int32_t MAXFILEPATH = 260;
// Block size of files on every drive (the platform reports no sector size).
constexpr int32_t FILESECTORSIZE = 2048;
// Reads and writes move at least this many bytes per step.
constexpr int32_t FILESTEPSIZE = 4096;

// Reading ahead of CD files into memory is not built; the switch exists so
// that block opens can ask for it and always finds it off.
extern int32_t cdmirroring;

// ------------------------------------------------------------ Windows-style files

// Opens (or creates) path; 1 and the handle, or 0 with handle 0. A file
// created with FILE_CREATE | FILE_REPLACE and not opened for reading is
// written to a temporary file that replaces the old one only when it is
// closed after every write succeeded.
int32_t openwinfile(const char* path, uint32_t mode, int32_t blocksize, int32_t* handle);
int32_t readwinfile(int32_t handle, void* buffer, int32_t count);
int32_t writewinfile(int32_t handle, const void* buffer, int32_t count);
int32_t seekwinfile(int32_t handle, int32_t position);
int32_t tellwinfile(int32_t handle);
// 1 when closed; 0 for an invalid handle and for a replaced file whose new
// contents could not be written whole (the old file then stays).
int32_t closewinfile(int32_t handle);
// Each out may be null. 1, or 0 when the free-space query failed.
int32_t winfileinfo(int32_t handle, uint32_t* mode, int32_t* blocksize, int32_t* size, uint64_t* freebytes);
int32_t lockwinfile(int32_t handle);
int32_t unlockwinfile(int32_t handle);
const uint8_t* winfileview(int32_t handle);
int32_t setendwinfile(int32_t handle, int32_t position);
int32_t setmirrormode(int32_t handle, int32_t on);
int32_t initfilehandles(int32_t count);
void closefilehandles();

// ------------------------------------------------------------ engine file handles

// Opens name as a loose file (offset 0) or as an entry of the current
// archive (the handle positioned at the entry). 1 when opened.
int32_t openhandlea(const char* name, int32_t* handle, int32_t* offset, int32_t* size, int32_t report);
int32_t openhandle(const char* name, int32_t* handle, int32_t* offset, int32_t* size);
int32_t openhandle0(const char* name, int32_t* handle, int32_t* offset, int32_t* size);
int32_t openwritehandle(const char* name, int32_t* handle, int32_t* offset, int32_t* size);
// Address of the file's bytes in memory (a mapped file, or the entry inside
// the mapped archive); null when it cannot be opened. The handle stays open
// until closehandle.
const uint8_t* openmaphandlea(const char* name, int32_t* handle, int32_t* offset, int32_t* size,
                              int32_t report);
const uint8_t* openmaphandle(const char* name, int32_t* handle, int32_t* offset, int32_t* size);
const uint8_t* openmaphandle0(const char* name, int32_t* handle, int32_t* offset, int32_t* size);
int32_t readhandle(int32_t handle, void* buffer, int32_t count);
int32_t writehandle(int32_t handle, const void* buffer, int32_t count);
int32_t seekhandle(int32_t handle, int32_t position);
int32_t closehandle(int32_t handle);
int32_t filelengtha(const char* name, int32_t report);
int32_t filelength(const char* name);
int32_t filelength0(const char* name);
int32_t fileexistsh(const char* name);

// ------------------------------------------------------------ block handles

int32_t openblockhandlea(const char* name, int32_t* handle, int32_t* position, int32_t* size,
                         int32_t* blocksize, int32_t report);
int32_t openblockhandle(const char* name, int32_t* handle, int32_t* position, int32_t* size,
                        int32_t* blocksize);
int32_t openblockhandle0(const char* name, int32_t* handle, int32_t* position, int32_t* size,
                         int32_t* blocksize);
int32_t readblockhandlea(int32_t handle, void* buffer, int32_t blocks, int32_t report);
int32_t readblockhandle(int32_t handle, void* buffer, int32_t blocks);
int32_t readblockhandle0(int32_t handle, void* buffer, int32_t blocks);
int32_t seekblockhandlea(int32_t handle, int32_t position, int32_t report);
int32_t seekblockhandle(int32_t handle, int32_t position);
int32_t seekblockhandle0(int32_t handle, int32_t position);
int32_t closeblockhandle(int32_t handle);
int32_t blockhandlefile(int32_t handle);

// ------------------------------------------------------------ drives, directories, search

int32_t drivenumber(const char* path);
int32_t iscdromdrive(int32_t drive);
uint32_t logicaldrives();
// Drive letter of the volume holding path; root ("X:\") written to root
// (at least 4 bytes) when given. Paths under no mapped drive get the letter
// after the last mapped one.
char pathdrive(const char* path, char* root);
// Root part of a path: "C:\" or "\\server\share\"; empty when it has none.
// Writes at most capacity bytes (terminated).
char* pathroot(const char* path, char* root, int32_t capacity);
// 1 and the host path the game path names (names spelled as stored); 0 and
// the path copied unchanged when it cannot be translated.
int32_t fullpathname(const char* path, char* buffer, int32_t length);
// The engine's current directory: the directory relative names resolve
// against. It can only be set to a directory inside the configured roots.
int32_t setdirectory(const char* path);
int32_t getdirectory(char* buffer, int32_t capacity = 512);
int32_t currentdirpath(char* buffer, const char* name, int32_t capacity);
// Free bytes of the volume holding path; 0 when the query fails.
uint64_t freebytes(const char* rootpath);
// One search at a time: the full path (the pattern's directory part plus the
// found name) of the first or next plain file matching; null when no more.
const char* findfirstfile(const char* pattern);
const char* findnextfile();

// ------------------------------------------------------------ disk-access wait

using DiskAccessHook = int32_t (*)(int32_t cost);

// Installs or removes the hook. Removing it releases anyone waiting for a
// grant that the removed hook would have given.
void setdiskaccesshook(DiskAccessHook hook);
int32_t requestdiskaccess(int32_t cost);
void grantdiskaccess();
int32_t diskaccessgranted();
void waitdiskaccess(int32_t cost);
void waitdiskgrant();
// waitdiskgrant for a thread that may give up: also ends when still_wanted
// returns 0 (checked at least once a tick). 1 when granted (or no hook
// stands in the way), 0 when given up.
int32_t waitdiskgrantwhile(int32_t (*still_wanted)(void* arg), void* arg);
