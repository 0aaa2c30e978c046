// The camera cut files: 13 small text files of scripted shots (fixed
// cameras, moves and orbits) read at every match start into a table of
// 32-byte cut records with an index of (first record, count) per file; and
// the runner that plays one file's shots on the main camera.
//
// The files are outside input: a line longer than the 256-byte buffer is
// cut, numbers are clamped to 16 bits, a record cut short by the end of the
// file is dropped, and records beyond the 63 of the table are dropped with
// a debug line, never written.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "arena/arena.h"
#include "arena/cameras.h"
#include "arena/sceneparts.h"
#include "cmn/files.h"
#include "cmn/monomem.h"

namespace {

constexpr const char* kFileNames[CCD_FILES] = {"INTRO0",   "BTHBNCH0", "BENCH00", "BENCH10", "CENTER0",
                                               "SCORE0",   "GOALIE00", "GOALIE10", "RAFTERS0", "FLAGS0",
                                               "HIGH0",    "PENSHOTH", "PENSHOTV"};
constexpr const char* kKeywords[CCD_KEYWORDS] = {
    "PUCK",   "NET0",    "NET1",    "SCORE",   "USER",    "FROSTEL", "MULTI", "PBOX0",
    "PBOX1",  "BENCH0",  "BENCH1",  "CENTER",  "CIRCLE1", "CIRCLE2", "CIRCLE3", "CIRCLE4",
    "DOT0",   "DOT1",    "DOT2",    "DOT3",    "QUORLY_PHLAG", "QUORLY_BANNERS"};
constexpr int32_t kMaxFileBytes = 1 << 20;  // far more than any cut file holds

std::array<CameraCutRecord, CCD_MAXRECORDS> records{};
std::array<CameraCutIndex, CCD_FILES> cutindex{};
int32_t total = 0;

// ---- line reading ----

class LineReader {
 public:
  explicit LineReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  // The next line without its carriage returns and tabs, cut to the
  // buffer; false at the end of the file (or after a byte 0xFF).
  bool next(std::string& line) {
    line.clear();
    if (ended_ || pos_ >= bytes_.size()) {
      ended_ = true;
      return false;
    }
    while (pos_ < bytes_.size()) {
      const uint8_t c = bytes_[pos_++];
      if (c == 0xFF) {
        ended_ = true;
        break;
      }
      if (c == '\n') break;
      if (c == '\r' || c == '\t') continue;
      if (line.size() < static_cast<size_t>(CCD_LINEMAX - 1)) line.push_back(static_cast<char>(c));
    }
    return true;
  }
  // The next line that is not a comment; false at the end.
  bool nextcontent(std::string& line) {
    while (next(line))
      if (line.empty() || line[0] != ';') return true;
    return false;
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
  bool ended_ = false;
};

bool isnumberchar(char c) { return (c >= '0' && c <= '9') || c == '-'; }

// A run of digits and '-' as a decimal integer (an optional sign, then the
// digits up to the first other character), clamped to 16 bits; -1 for an
// empty run.
int16_t runvalue(const std::string& s, size_t begin, size_t end) {
  if (begin >= end) return -1;
  size_t i = begin;
  const bool negative = s[i] == '-';
  if (negative) ++i;
  int32_t v = 0;
  for (; i < end && s[i] >= '0' && s[i] <= '9'; ++i) v = std::min(v * 10 + (s[i] - '0'), 100000);
  if (negative) v = -v;
  return static_cast<int16_t>(std::clamp(v, -32768, 32767));
}

int16_t numberline(const std::string& s) {
  size_t end = 0;
  while (end < s.size() && isnumberchar(s[end])) ++end;
  return runvalue(s, 0, end);
}

// Three fields; each ends at any character that is not a digit or '-',
// and exactly one character is skipped after it.
void pointline(const std::string& s, int16_t* out) {
  size_t pos = 0;
  for (int i = 0; i < 3; ++i) {
    const size_t begin = pos;
    while (pos < s.size() && isnumberchar(s[pos])) ++pos;
    out[i] = runvalue(s, begin, pos);
    if (pos < s.size()) ++pos;
  }
}

// The keyword index of a name line (up to the first blank or ';'), -1 for
// none.
int32_t keywordof(const std::string& line) {
  const size_t end = line.find_first_of(" ;");
  const std::string name = line.substr(0, end);
  for (int32_t k = 0; k < CCD_KEYWORDS; ++k) {
    const char* w = kKeywords[k];
    if (name.size() != std::strlen(w)) continue;
    bool same = true;
    for (size_t i = 0; i < name.size() && same; ++i) {
      char c = name[i];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      same = c == w[i];
    }
    if (same) return k;
  }
  return -1;
}

uint8_t kindof(const std::string& header) {
  if (header.size() < 3 || header[0] != ':') return 0;
  switch (header[2]) {
    case 'N': return CCD_FIXED;
    case 'P': return CCD_MOVE;
    case 'R': return CCD_ORBIT;
    default: return 0;
  }
}

// Reads one record's lines after its header into r. 0 when the name matches
// no keyword (nothing more is read), -1 when the file ends before the record
// does, 1 when kept, 2 when its switch drops it.
int32_t readrecord(LineReader& in, uint8_t kind, CameraCutRecord& r) {
  std::string line;
  if (!in.nextcontent(line)) return -1;
  const int32_t keyword = keywordof(line);
  if (keyword < 0) return 0;
  r.kind = kind;
  r.target = static_cast<int16_t>(keyword);
  if (keyword == CAMT_USER) {
    if (!in.nextcontent(line)) return -1;
    pointline(line, r.user);
  }
  if (!in.nextcontent(line)) return -1;
  r.flags = static_cast<uint8_t>(numberline(line) & 0xFF);
  if (!in.nextcontent(line)) return -1;
  const int16_t keep = numberline(line);
  if (!in.nextcontent(line)) return -1;
  pointline(line, r.first);
  int16_t* numbers[5] = {&r.hold, nullptr, nullptr, nullptr, nullptr};
  int32_t count = 1;
  if (kind == CCD_MOVE) {
    if (!in.nextcontent(line)) return -1;
    pointline(line, r.second);
    numbers[1] = &r.transition;
    numbers[2] = &r.third;
    count = 3;
  } else if (kind == CCD_ORBIT) {
    numbers[1] = &r.transition;
    numbers[2] = &r.third;
    numbers[3] = &r.radius;
    numbers[4] = &r.angle;
    count = 5;
  }
  for (int32_t i = 0; i < count; ++i) {
    if (!in.nextcontent(line)) return -1;
    *numbers[i] = numberline(line);
  }
  return keep != 0 ? 1 : 2;
}

// Reads one file's records into the table from slot `total` on; returns how
// many it kept.
int16_t readfile(std::span<const uint8_t> bytes, int32_t file) {
  LineReader in(bytes);
  std::string line;
  int16_t kept = 0;
  CameraCutRecord scratch{};
  while (in.nextcontent(line)) {
    if (!line.empty() && line[0] == '@') break;
    const uint8_t kind = kindof(line);
    if (kind == 0) continue;
    // With the table full the record is still read (its lines consumed)
    // but lands in a scratch record.
    const bool full = total >= CCD_MAXRECORDS;
    CameraCutRecord& r = full ? scratch : records[static_cast<size_t>(total)];
    const int32_t result = readrecord(in, kind, r);
    if (result != 1) continue;
    if (full) {
      monoprint("Camera cuts: %s.CCD has more records than the table's %d; dropped\n", kFileNames[file],
                CCD_MAXRECORDS);
      continue;
    }
    ++total;
    ++kept;
  }
  return kept;
}

// ---- the runner ----

struct Runner {
  bool active = false;
  int32_t next = 0;  // the next record to play
  int32_t end = 0;   // one past the set's last record
  int32_t hold = 0;  // ticks the shot on screen is still held
  int32_t savedscoreboard = 0;
  int32_t savedbackground = 1;
};
Runner runner;

void topoint(const int16_t* in, float* out) {
  for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(in[i]);
}

// A new camera on slot 0 looking at the record's target.
void selectshot(const CameraCutRecord& r) {
  CAMSelect(0, 0);
  CAMSetSingleTarget(0, r.target >= 0 && r.target < CCD_KEYWORDS ? r.target : CAMT_NONE);
}

void playrecord(const CameraCutRecord& r) {
  constexpr float kDegrees = 3.14159265f / 180.0f;
  if (r.target == CAMT_USER) topoint(r.user, CAMUserPoint());
  float first[3], second[3];
  topoint(r.first, first);
  topoint(r.second, second);
  selectshot(r);
  switch (r.kind) {
    case CCD_FIXED:
      CAMSetParam(PARM_POSITION, first);
      CAMTransition(2, 0);
      break;
    case CCD_MOVE:
      if (r.first[0] != -1) {  // start from the first point
        CAMSetParam(PARM_POSITION, first);
        CAMTransition(2, 0);
        selectshot(r);
      }
      CAMSetParam(PARM_POSITION, second);
      CAMTransition(3, r.transition);
      break;
    case CCD_ORBIT:
      CAMSetParam(PARM_POSITION, first);
      CAMStartOrbit(0, static_cast<float>(r.angle) * kDegrees, r.transition, static_cast<float>(r.radius));
      CAMTransition(2, 0);
      break;
    default: break;
  }
  scoreboardshown = (r.flags & 1) != 0 ? 1 : 0;
  arenabackground = (r.flags & 2) != 0 ? 1 : 0;
  runner.hold = r.hold;
}

void stoprunner() {
  if (!runner.active) return;
  runner.active = false;
  scoreboardshown = runner.savedscoreboard;
  arenabackground = runner.savedbackground;
}

}  // namespace

const char* CCDFileName(int32_t n) { return n >= 0 && n < CCD_FILES ? kFileNames[n] : nullptr; }
const char* CCDKeyword(int32_t index) { return index >= 0 && index < CCD_KEYWORDS ? kKeywords[index] : nullptr; }
const CameraCutIndex& CCDIndex(int32_t file) { return cutindex[static_cast<size_t>(std::clamp(file, 0, CCD_FILES - 1))]; }
const CameraCutRecord& CCDRecord(int32_t n) {
  return records[static_cast<size_t>(std::clamp(n, 0, CCD_MAXRECORDS - 1))];
}
int32_t CCDRecordCount() { return total; }

void CCDRecordBytes(const CameraCutRecord& r, uint8_t* out) {
  out[0] = r.kind;
  out[1] = r.flags;
  const int16_t words[15] = {r.user[0],   r.user[1],   r.user[2],  r.first[0],      r.first[1],
                             r.first[2],  r.second[0], r.second[1], r.second[2],    r.hold,
                             r.transition, r.third,    r.angle,    r.radius,        r.target};
  for (int i = 0; i < 15; ++i) {
    const auto u = static_cast<uint16_t>(words[i]);
    out[2 + 2 * i] = static_cast<uint8_t>(u & 0xFF);
    out[3 + 2 * i] = static_cast<uint8_t>(u >> 8);
  }
}

void CCDResetState() {
  records.fill(CameraCutRecord{});
  cutindex.fill(CameraCutIndex{});
  total = 0;
  runner = Runner{};
}

void CCDLoadFrom(std::span<const std::span<const uint8_t>> files) {
  total = 0;
  for (int32_t n = 0; n < CCD_FILES; ++n) {
    const std::span<const uint8_t> bytes = static_cast<size_t>(n) < files.size() ? files[static_cast<size_t>(n)]
                                                                                   : std::span<const uint8_t>{};
    cutindex[static_cast<size_t>(n)].first = static_cast<int16_t>(total);
    cutindex[static_cast<size_t>(n)].count = readfile(bytes, n);
  }
}

int32_t CCDLoadAll() {
  std::array<std::vector<uint8_t>, CCD_FILES> contents;
  std::array<std::span<const uint8_t>, CCD_FILES> files;
  for (int32_t n = 0; n < CCD_FILES; ++n) {
    const std::string name = std::string(kFileNames[n]) + ".CCD";
    int32_t handle = 0, offset = 0, size = 0;
    if (openhandle0(name.c_str(), &handle, &offset, &size) != 1) continue;  // missing: skipped
    std::vector<uint8_t>& bytes = contents[static_cast<size_t>(n)];
    bytes.resize(static_cast<size_t>(std::clamp(size, 0, kMaxFileBytes)));
    const int32_t got = bytes.empty() ? 0 : readhandle(handle, bytes.data(), static_cast<int32_t>(bytes.size()));
    bytes.resize(static_cast<size_t>(std::max(got, 0)));
    closehandle(handle);
    files[static_cast<size_t>(n)] = bytes;
  }
  CCDLoadFrom(files);
  return 0;
}

int32_t CCDRunnerStart(int32_t set) {
  stoprunner();
  if (set < 0 || set >= CCD_FILES) return 0;
  const CameraCutIndex& e = cutindex[static_cast<size_t>(set)];
  if (e.count <= 0 || e.first < 0 || e.first + e.count > total) return 0;
  runner.active = true;
  runner.savedscoreboard = scoreboardshown;
  runner.savedbackground = arenabackground;
  runner.next = e.first + 1;
  runner.end = e.first + e.count;
  playrecord(records[static_cast<size_t>(e.first)]);
  return 1;
}

int32_t CCDRunnerTick(int32_t ticks) {
  if (!runner.active) return 0;
  runner.hold -= std::max(ticks, 0);
  while (runner.hold <= 0) {
    if (runner.next >= runner.end) {
      stoprunner();
      return 0;
    }
    playrecord(records[static_cast<size_t>(runner.next++)]);
  }
  return 1;
}

bool CCDRunnerActive() { return runner.active; }

void CCDRunnerStop() { stoprunner(); }
