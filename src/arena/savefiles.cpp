// Saved games and highlights: one file image made of the game block, the
// game-flow snapshot, the replay ring with its keyframe table and the
// registered blocks.
//
// Files come from outside and are treated as hostile: the loader checks the
// whole image (header, game block, flow snapshot, keyframe table, every
// event of the kept recording, every keyframe body and the saved blocks
// through the registered restore hooks) before anything live changes, so a
// bad file is refused with the match as it was. Files are written through
// the platform's atomic replace: the old file stays whole until the new one
// was written and flushed completely.
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "ai/anim.h"
#include "arena/replay.h"
#include "arena/replay_internal.h"
#include "cmn/bytes.h"
#include "cmn/files.h"
#include "cmn/monomem.h"
#include "cmn/timer.h"
#include "cmn/wholefile.h"
#include "match/gameflow.h"
#include "match/gamestats.h"
#include "match/matchparts.h"
#include "match/objects.h"
#include "match/playgame.h"
#include "platform/files.h"
#include "shell/gameinfo.h"
#include "shell/resfile.h"

using namespace rp;

namespace {

constexpr int32_t kGameBlockBytes = static_cast<int32_t>(db::kGameInfoSize);  // 26432
constexpr int32_t kFlowBytes = 140;
constexpr int32_t kRingAt = kGameBlockBytes + kFlowBytes;  // 26572
constexpr int32_t kTableBytes = 108;
constexpr int32_t kHeaderBytes = 48;
constexpr uint16_t kFileVersion = 259;

// Offsets inside the table behind the ring.
constexpr int32_t kTabOldest = 0;
constexpr int32_t kTabCount = 4;
constexpr int32_t kTabTimes = 8;
constexpr int32_t kTabLastEvent = 48;
constexpr int32_t kTabPositions = 52;
constexpr int32_t kTabWrite = 92;
constexpr int32_t kTabClock = 96;
constexpr int32_t kTabRecording = 100;
constexpr int32_t kTabNextKeyframe = 104;

// The announcement hold in the statistics part's unused tail (the hold + 1,
// 0 for none; see match/gamestats.h).
constexpr int32_t kHoldAt = static_cast<int32_t>(kGameStatsOffset + offsetof(GameStatsPart, savedannouncehold));
static_assert(kHoldAt == 5376 && kHoldAt + 4 <= kGameBlockBytes);

// Header fields inside the game block.
constexpr int32_t kHdrSignature = 0;
constexpr int32_t kHdrVersion = 4;
constexpr int32_t kHdrKind = 54;
constexpr int32_t kHdrStamp = 44;

uint32_t signatureof(int32_t kind) { return kind == 1 ? kSavedGameSignature : kHighlightSignature; }

int32_t ringsize() { return static_cast<int32_t>(ring.size()); }

uint32_t rd(const uint8_t* p) { return getmle(p, 4); }

// ---- the checks of a file image ----

bool goodheader(const uint8_t* image, int32_t kind) {
  return rd(image + kHdrSignature) == signatureof(kind) && getmle(image + kHdrVersion, 2) == kFileVersion &&
         getmle(image + kHdrKind, 2) == static_cast<uint32_t>(kind);
}

// The file's game block must be sound and describe the match that was set
// up: the same teams, arena and rules.
bool goodgameblock(const uint8_t* image) {
  if (!pggame) return false;
  db::ConstructedGame g;
  std::memcpy(&g, image, sizeof g);
  if (DB_validateConstructedGame(g, false) != 0) return false;
  const db::ConstructedGame& live = pggame->game;
  return g.homeTeam == live.homeTeam && g.awayTeam == live.awayTeam && g.side[0].team == live.side[0].team &&
         g.side[1].team == live.side[1].team && g.arena == live.arena && g.rules == live.rules;
}

struct FileTable {
  int32_t oldest, count, lastevent, write;
  int32_t times[kRPKeyframeSlots];
  int32_t positions[kRPKeyframeSlots];
};

FileTable readtable(const uint8_t* t) {
  FileTable f{};
  f.oldest = static_cast<int32_t>(rd(t + kTabOldest));
  f.count = static_cast<int32_t>(rd(t + kTabCount));
  f.lastevent = static_cast<int32_t>(rd(t + kTabLastEvent));
  f.write = static_cast<int32_t>(rd(t + kTabWrite));
  for (int32_t i = 0; i < kRPKeyframeSlots; ++i) {
    f.times[i] = static_cast<int32_t>(rd(t + kTabTimes + 4 * i));
    f.positions[i] = static_cast<int32_t>(rd(t + kTabPositions + 4 * i));
  }
  return f;
}

// Keyframe table and write offset: slots inside the ring, each a keyframe
// event of exactly the registered size, times in order.
bool goodtable(const uint8_t* ringbytes, const FileTable& f, int32_t lim) {
  if (f.oldest < 0 || f.oldest >= kRPKeyframeSlots || f.count < 0 || f.count > kRPKeyframeSlots) return false;
  if (f.write < 0 || f.write >= lim) return false;
  const int32_t keylen = 4 + keyframetotal;
  for (int32_t i = 0; i < f.count; ++i) {
    const int32_t s = (f.oldest + i) % kRPKeyframeSlots;
    const int32_t p = f.positions[s];
    if (p < 0 || p > lim - keylen) return false;
    const uint32_t h = rd(ringbytes + p);
    if ((h & 15) != kRPKeyframe || static_cast<int32_t>(h >> 16) != keylen) return false;
    if (i > 0 && f.times[s] < f.times[(s + kRPKeyframeSlots - 1) % kRPKeyframeSlots]) return false;
  }
  return true;
}

// Walks the recording from the oldest keyframe to the write offset as the
// player would read it: wrap bytes, lengths inside the ring, the types with
// their lengths, controller slots, and times that add up to each
// keyframe's time and to the last event time.
bool goodwalk(const uint8_t* ringbytes, const FileTable& f, int32_t lim) {
  if (f.count == 0) return true;
  const int32_t keylen = 4 + keyframetotal;
  int32_t pos = f.positions[f.oldest];
  int32_t time = f.times[f.oldest];
  int32_t next = 0;  // keyframes met so far
  bool wrapped = false;
  for (int32_t steps = 0; steps <= lim + 1; ++steps) {
    if (pos == f.write) return next == f.count && time == f.lastevent;
    if (ringbytes[pos] == kRPWrap) {
      // One wrap per pass, never at the ring start.
      if (pos == 0 || wrapped) return false;
      wrapped = true;
      pos = 0;
      continue;
    }
    if (pos > lim - 4) return false;
    const uint32_t h = rd(ringbytes + pos);
    const uint32_t type = h & 15;
    const int32_t len = static_cast<int32_t>(h >> 16);
    if (len < 4 || pos + len > lim) return false;
    const int32_t delta = static_cast<int32_t>((h >> 4) & 0xFFF);
    if (next > 0) time += delta;  // the oldest keyframe's own delta is before the kept recording
    switch (type) {
      case kRPKeyframe: {
        if (len != keylen || next >= f.count) return false;
        const int32_t s = (f.oldest + next) % kRPKeyframeSlots;
        if (f.positions[s] != pos || f.times[s] != time) return false;
        ++next;
        break;
      }
      case kRPFiller:
        if (h != kRPFillerWord) return false;
        break;
      case kRPTickInput: {
        const int32_t n = static_cast<int32_t>(getmle(ringbytes + pos + 4, 2) & 15);
        if (n > 12 || len != 8 + 2 * n) return false;
        for (int32_t i = 0; i < n; ++i) {
          const uint32_t w = getmle(ringbytes + pos + 8 + 2 * i, 2);
          if (((w >> 10) & 7) > 5) return false;
        }
        break;
      }
      case kRPEndOfStretch:
        if (len != 4) return false;
        break;
      default:
        return false;
    }
    if (next == 0) return false;  // the walk starts on the oldest keyframe
    pos += len;
    if (wrapped && pos > f.positions[f.oldest]) return false;  // ran over the start of the recording
  }
  return false;
}

// Every keyframe body and the saved blocks, put in place one after the other
// and offered to the restore hooks; the live blocks go back afterwards.
bool goodbodies(const uint8_t* ringbytes, const FileTable& f, const uint8_t* savedblocks) {
  std::vector<uint8_t> live(static_cast<size_t>(keyframetotal));
  copyout(live.data());
  bool good = true;
  for (int32_t i = 0; i < f.count && good; ++i) {
    const int32_t s = (f.oldest + i) % kRPKeyframeSlots;
    copyin(ringbytes + f.positions[s] + 4);
    good = runhooks();
  }
  if (good) {
    copyin(savedblocks);
    good = runhooks();
  }
  copyin(live.data());
  runhooks();
  return good;
}

// Reads the first count bytes of a file (a game path) into out; false on
// any failure, a short file included.
bool readhead(const char* path, uint8_t* out, int32_t count) {
  std::string host;
  if (!path || !plat::translate_path(path, host)) return false;
  std::ifstream in(host, std::ios::binary);
  if (!in) return false;
  in.read(reinterpret_cast<char*>(out), count);
  return in.gcount() == count;
}

// The match set-up names the file alone ("ZEBOR005.GAM"): such a name is
// looked up in the user directory; a path is taken as it is.
std::string inuserdir(const char* path) {
  if (!path) return {};
  const std::string p = path;
  if (p.find_first_of("\\/:") != std::string::npos) return p;
  char dir[260] = "";
  if (RFBuildDirPath(dir, 2, 0) != 0) return p;
  return std::string(dir) + p;
}

// The flow's deadlines lie at most the longest wait (20 s) after the saved
// clock. A later one can only come from a damaged or forged file, and it
// would hold a stoppage wait or the game's end for hours.
bool gooddeadlines(const uint8_t* flow, int32_t clock) {
  static constexpr size_t kDeadlines[] = {
      offsetof(FlowSnapshot, stopdeadline),    offsetof(FlowSnapshot, introdeadline),
      offsetof(FlowSnapshot, anthemdeadline),  offsetof(FlowSnapshot, faceoffdeadline),
      offsetof(FlowSnapshot, carddeadline),    offsetof(FlowSnapshot, fadedeadline)};
  static_assert(offsetof(FlowSnapshot, stopdeadline) == 28 && offsetof(FlowSnapshot, introdeadline) == 32 &&
                offsetof(FlowSnapshot, anthemdeadline) == 36 && offsetof(FlowSnapshot, faceoffdeadline) == 40 &&
                offsetof(FlowSnapshot, carddeadline) == 68 && offsetof(FlowSnapshot, fadedeadline) == 104);
  for (const size_t at : kDeadlines) {
    const uint32_t ahead = static_cast<uint32_t>(getmle(flow + at, 4)) - static_cast<uint32_t>(clock);
    if (static_cast<int32_t>(ahead) > kFlow20s) return false;
  }
  return true;
}

}  // namespace

std::string RPUserFilePath(int32_t number, int32_t kind) { return RFUserFilePath(number, kind == 1 ? "GAM" : "HLT"); }

int32_t RPSerialize(uint8_t* buffer, int32_t write) {
  const int32_t size = kRingAt + ringsize() + kTableBytes + savedtotal;
  if (!write) return size;
  if (!buffer || !pggame || ring.empty()) return 0;
  std::memcpy(buffer, pggame, static_cast<size_t>(kGameBlockBytes));
  // Saved while the recording plays back (the replay menu's save): the file
  // holds the live match as it was when playback began, not the rewound
  // clock and blocks of the playback position, which would disagree with
  // the flow's deadlines and make the file one that no load accepts.
  LiveValues live;
  const bool inplayback = livevalues(&live);
  const int32_t announcehold = inplayback ? live.announcehold : evannouncehold;
  // The hold affects play (the referee waits for it before the face-off):
  // a game saved during it resumes with it.
  const int32_t hold = announcehold >= 0 ? std::min(announcehold, kAnnounceHoldLongest) + 1 : 0;
  putmle(buffer + kHoldAt, static_cast<uint32_t>(hold), 4);
  const std::span<uint8_t> flow(buffer + kGameBlockBytes, static_cast<size_t>(kFlowBytes));
  if (inplayback) {
    GFWriteLiveState(flow);
  } else {
    GFWriteState(flow);
  }
  std::memcpy(buffer + kRingAt, ring.data(), ring.size());
  uint8_t* t = buffer + kRingAt + ringsize();
  putmle(t + kTabOldest, static_cast<uint32_t>(oldest), 4);
  putmle(t + kTabCount, static_cast<uint32_t>(count), 4);
  for (int32_t i = 0; i < kRPKeyframeSlots; ++i) {
    putmle(t + kTabTimes + 4 * i, static_cast<uint32_t>(slots[i].time), 4);
    putmle(t + kTabPositions + 4 * i, static_cast<uint32_t>(slots[i].position), 4);
  }
  putmle(t + kTabLastEvent, static_cast<uint32_t>(lasteventtime), 4);
  putmle(t + kTabWrite, static_cast<uint32_t>(writepos), 4);
  putmle(t + kTabClock, static_cast<uint32_t>(inplayback ? live.clock : ANGetClock()), 4);
  putmle(t + kTabRecording, (inplayback ? live.recording : recording) ? 1u : 0u, 4);
  putmle(t + kTabNextKeyframe, static_cast<uint32_t>(nextkeyframetime), 4);
  if (inplayback) {
    std::memcpy(t + kTableBytes, live.blocks, static_cast<size_t>(savedtotal));
  } else {
    copyout(t + kTableBytes);
  }
  return size;
}

int32_t RPSaveGame(const char* path) {
  if (!path || !pggame || ring.empty()) return 0;
  const int32_t size = RPSerialize(nullptr, 0);
  std::vector<uint8_t> image(static_cast<size_t>(size));  // "savegame"
  if (RPSerialize(image.data(), 1) != size) return 0;
  return savefile0(path, image.data(), size) == size ? 1 : 0;
}

int32_t RPLoadFile(const char* path, int32_t kind, uint8_t* tail) {
  if (!path || !pggame || ring.empty()) return 0;
  const int32_t size = RPSerialize(nullptr, 0);
  if (filelength0(path) != size) return 0;
  std::vector<uint8_t> image(static_cast<size_t>(size));
  if (loadfilebuf0(path, image.data(), size) == nullptr) return 0;

  const uint8_t* ringbytes = image.data() + kRingAt;
  const uint8_t* table = ringbytes + ringsize();
  const FileTable f = readtable(table);
  const int32_t lim = ringsize() - 8;
  if (!goodheader(image.data(), kind) || !goodgameblock(image.data())) return 0;
  if (!GFCheckState(std::span<const uint8_t>(image.data() + kGameBlockBytes, static_cast<size_t>(kFlowBytes))))
    return 0;
  if (!gooddeadlines(image.data() + kGameBlockBytes, static_cast<int32_t>(rd(table + kTabClock)))) return 0;
  if (!goodtable(ringbytes, f, lim) || !goodwalk(ringbytes, f, lim)) return 0;
  // A highlight is watched from its oldest keyframe: it needs one.
  if (kind == 2 && f.count == 0) return 0;
  if (rd(table + kTabRecording) > 1) return 0;
  if (!goodbodies(ringbytes, f, table + kTableBytes)) return 0;
  const uint32_t hold = rd(image.data() + kHoldAt);
  if (hold > static_cast<uint32_t>(kAnnounceHoldLongest) + 1) return 0;

  // Everything is sound: the image goes live.
  std::memcpy(pggame, image.data(), static_cast<size_t>(kGameBlockBytes));
  std::memset(pggame->stats.savedannouncehold, 0, sizeof pggame->stats.savedannouncehold);
  evannouncehold = static_cast<int32_t>(hold) - 1;
  GFReadState(std::span<const uint8_t>(image.data() + kGameBlockBytes, static_cast<size_t>(kFlowBytes)));
  std::memcpy(ring.data(), ringbytes, ring.size());
  oldest = f.oldest;
  count = f.count;
  for (int32_t i = 0; i < kRPKeyframeSlots; ++i) slots[i] = RPKeySlot{f.positions[i], f.times[i]};
  lasteventtime = f.lastevent;
  writepos = f.write;
  // The game block was replaced: the run-time links are set again.
  MatchLinkRecords();
  ringrestarted = false;
  if (tail) std::memcpy(tail, table + kTabClock, static_cast<size_t>(savedtotal + 12));
  return 1;
}

int RPLoadHighlight(const char* path) {
  arenacalls().push_back(std::string("RPLoadHighlight ") + (path ? path : ""));
  const std::string full = inuserdir(path);
  if (!RPLoadFile(full.c_str(), 2, nullptr)) return 0;
  fileplayback = true;
  RPSetPlayback(1);
  if (!RPInPlayback()) {
    fileplayback = false;
    return 0;
  }
  RPSeek(0);
  return 1;
}

int RPResumeGame(const char* path) {
  arenacalls().push_back(std::string("RPResumeGame ") + (path ? path : ""));
  std::vector<uint8_t> tail(static_cast<size_t>(savedtotal + 12));  // "RP_GAME"
  const std::string full = inuserdir(path);
  if (!RPLoadFile(full.c_str(), 1, tail.data())) return 0;
  // The seek below re-runs the recorded ticks since the last keyframe, and
  // their cues and rules set the announcement hold and the flow's flags as
  // they did live (the game's end and a goal announcement set the hold
  // afresh). The file holds their values at the saved tick: they go back
  // after it.
  const int32_t hold = evannouncehold;
  std::array<uint8_t, kFlowBytes> flow{};
  GFWriteState(flow);
  fileplayback = true;
  RPSetPlayback(1);
  if (RPInPlayback()) {
    RPSeek(0);
    RPSeek(RPPlaybackTime() + (lasteventtime - RPPlaybackTime()));
    RPSetPlayback(0);
  }
  fileplayback = false;
  GFReadState(flow);
  evannouncehold = hold;
  ANSetClock(static_cast<int32_t>(rd(tail.data())));
  recording = rd(tail.data() + 4) != 0;
  nextkeyframetime = static_cast<int32_t>(rd(tail.data() + 8));
  copyin(tail.data() + 12);
  runhooks();
  return 1;
}

int32_t HLTReadHeader(const char* path, uint8_t* header, int32_t kind) {
  if (!path || !header) return 1;
  std::string host;
  struct stat st {};
  if (!plat::translate_path(path, host) || ::stat(host.c_str(), &st) != 0) return 1;
  uint8_t head[kHeaderBytes];
  if (!readhead(path, head, kHeaderBytes)) return 1;
  if (rd(head + kHdrSignature) != signatureof(kind)) return 1;
  std::memcpy(header, head, sizeof head);
  putmle(header + kHdrStamp, static_cast<uint32_t>(st.st_mtime), 4);
  return 0;
}

int32_t HLTReadGameBlock(int32_t number, int32_t kind) {
  if (!pggame || number < 0 || number > 999) return 1;
  const std::string path = RPUserFilePath(number, kind);
  if (path.empty()) return 1;
  std::vector<uint8_t> block(static_cast<size_t>(kGameBlockBytes));
  if (!readhead(path.c_str(), block.data(), kGameBlockBytes)) return 1;
  if (!goodheader(block.data(), kind == 1 ? 1 : 2) || getmle(block.data() + kHdrKind, 2) != static_cast<uint32_t>(kind))
    return 1;
  db::ConstructedGame g;
  std::memcpy(&g, block.data(), sizeof g);
  if (DB_validateConstructedGame(g, false) != 0) return 1;
  std::memcpy(pggame, block.data(), block.size());
  return 0;
}

int32_t HLTFirstFreeNumber() {
  for (int32_t n = 0; n < 100; ++n) {
    if (n > 0) servicesystemtasks(0);
    const std::string path = RPUserFilePath(n, 2);
    if (path.empty()) return -1;
    if (!fileexistsh(path.c_str())) return n;
  }
  return -1;
}

int32_t RPSaveFileNumbered(int32_t kind, int32_t number, const char* name) {
  const std::string path = RPUserFilePath(number, kind);
  return path.empty() ? 0 : RPSaveFileAt(path.c_str(), kind, number, name);
}

int32_t RPSaveFileAt(const char* path, int32_t kind, int32_t number, const char* name) {
  if (!path || !pggame || number < 0 || number > 999) return 0;
  db::ConstructedGame& g = pggame->game;
  const db::ConstructedGame kept = g;
  g.leagueIdentity = signatureof(kind);
  g.version = kFileVersion;
  if (kind != 1) g.leagueFile = 0;
  g.savedGame = static_cast<uint32_t>(number);
  std::memset(g.leagueName, 0, sizeof g.leagueName);
  if (name) std::strncpy(g.leagueName, name, sizeof g.leagueName - 1);
  if (kind != 1) g.netRole = 0;
  g.source = static_cast<int16_t>(kind == 1 ? 1 : 2);
  const int32_t saved = RPSaveGame(path);
  // The live header goes back whatever happened.
  g = kept;
  return saved;
}

int32_t RPSaveHighlight(const char* name) {
  const int32_t number = HLTFirstFreeNumber();
  if (number < 0) return -1;
  return RPSaveFileNumbered(2, number, name) ? number : -1;
}
