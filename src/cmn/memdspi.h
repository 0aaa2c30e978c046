// The memory display: a developer's view of the blocks of a memory region,
// drawn through a device table (the monochrome debug screen here; the
// graphics window's device belongs to the graphics engine), with moving,
// sorting and a text dump "MEMMAP??.TXT".
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "cmn/memory.h"

// The null device: nothing is drawn, the screen is 80 x 24 characters of
// 640 x 480 pixels, and every key read is Escape, so that a display on it
// ends at once. Its operations are the defaults of every device field.
namespace memnulldevice {
void begin();
void end();
int32_t size(int32_t type);
void text(int32_t column, int32_t row, const char* text);
void echo(int32_t column, int32_t row, const char* text);
void showshape(const void* shape, int32_t x, int32_t y);
int32_t readkey();
void clear();
void fill(int32_t column, int32_t row, int32_t width, int32_t height, int32_t colour);
void setcolours(int32_t foreground, int32_t background);
}  // namespace memnulldevice

// A device's drawing operations; a device fills the ones it has (the
// monochrome screen's are mono_begin, mono_end, ... in memdspi.cpp).
struct MemDisplayDevice {
  void (*begin)() = memnulldevice::begin;
  void (*end)() = memnulldevice::end;
  int32_t (*size)(int32_t type) = memnulldevice::size;  // 0 columns, 1 rows, 2 width, 3 height
  void (*text)(int32_t column, int32_t row, const char* text) = memnulldevice::text;
  void (*echo)(int32_t column, int32_t row, const char* text) = memnulldevice::echo;
  void (*showshape)(const void* shape, int32_t x, int32_t y) = memnulldevice::showshape;
  int32_t (*readkey)() = memnulldevice::readkey;  // letters upper-cased; 0 when none is waiting
  void (*clear)() = memnulldevice::clear;
  void (*fill)(int32_t column, int32_t row, int32_t width, int32_t height,
               int32_t colour) = memnulldevice::fill;
  void (*setcolours)(int32_t foreground, int32_t background) = memnulldevice::setcolours;
};

// The monochrome debug screen (cmn/monomem.h).
extern const MemDisplayDevice monomemdevice;

enum class MemEntryType : uint8_t { region, block, gap };

struct MemDisplayEntry {
  MemEntryType type = MemEntryType::block;
  const MemBlock* node = nullptr;  // the block; for a gap the block before it
  uint16_t crc = 0;
};

// The display list is bounded: a 4 KB work space of 32-bit entries.
inline constexpr int32_t memdisplaymax = 1024;

struct MemDisplayList {
  std::array<MemDisplayEntry, memdisplaymax> entries{};
  int32_t count = 0;
  bool truncated = false;  // the region had more lines than fit
};

struct MemDisplaySummary {
  int64_t used = 0;     // sizes of the blocks that are not sentinels
  int64_t free = 0;     // sum of the gaps
  int64_t largest = 0;  // largest gap
};

// View state kept between runs.
struct MemDisplayView {
  int32_t selected = 0;
  int32_t first = 0;
  int32_t columns = 2;  // 2..8 columns switched on
  int32_t hex = 1;
};
extern MemDisplayView memdisplayview;

void buildmemdisplaylist(int32_t region, MemDisplayList& list);
MemDisplaySummary memdisplaysummary(const MemDisplayList& list);
// One dump line (ends in "\n") and one screen line of an entry.
std::string memdumpline(const MemDisplayList& list, int32_t index, bool hex);
std::string memscreenline(const MemDisplayList& list, int32_t index, int32_t columns, bool hex);
// Size and address of an entry (the region line spans the whole region).
int64_t memdisplaysize(const MemDisplayEntry& e);
uintptr_t memdisplayaddress(const MemDisplayEntry& e);
// Sorts entries 1.. by a column (0 name, 1 size, 2 address, 3 flags, 4 file,
// 5 line, 6 CRC, 7 tail check).
void sortmemdisplaylist(MemDisplayList& list, int32_t column, bool ascending);
// Writes "MEMMAP??.TXT" in dir (the first free number 00..99, "xx" when all
// are taken); returns the file's name, empty when it could not be written.
std::string memdump(const std::string& dir, int32_t region, bool hex);

void memsizedisplay(const MemDisplayDevice& device);
void monomemdisplay();
// Directory the P key dumps into (default: the working directory).
void setmemdumpdir(const std::string& dir);
// The module back to its state at load: the view's defaults, the dump
// directory the working directory, the debug screen's colour plain.
void resetmemdisplay();
