// The movie player: opening a movie on its data streams, showing its video
// chunks, the audio-synchronised and the timer-paced steps, the blocking
// player and the background task.
#include "arena/movie.h"

#include <cstring>
#include <span>

#include "cmn/cpu.h"
#include "cmn/keyboard.h"
#include "cmn/memory.h"
#include "cmn/mouse.h"
#include "cmn/timer.h"
#include "frontend/frontend.h"
#include "graphics/fmv.h"
#include "graphics/primitives.h"
#include "graphics/surfaces.h"
#include "graphics/windows.h"
#include "gui/guimgr.h"
#include "shell/resfile.h"
#include "sound/datastream.h"
#include "sound/mixer.h"
#include "sound/streamer.h"
#include "sound/streamplay.h"

namespace {

constexpr uint32_t kVideoTag = 0x4443546D;  // "mTCD" read little-endian
constexpr int32_t kVideoHeader = 24;        // the bit stream's offset
constexpr int32_t kMaxWidth = 640;
constexpr int32_t kMaxHeight = 480;
constexpr int32_t kMainBuffer = 0x80000;
constexpr int32_t kMainBlock = 8192;
constexpr uint32_t kSoundTag = 0x53430000;
constexpr uint32_t kSoundMask = 0xFFFF0000;
constexpr int32_t kSoundBuffer = 0x40000;
constexpr int32_t kPrimeBlocks = 15;
constexpr int32_t kMusicFadeTicks = 60;
constexpr int32_t kFramesPerSecond = 15;
constexpr int32_t kKeyEscape = 27;
// A video chunk's header fields.
constexpr size_t kWidthAt = 12;
constexpr size_t kHeightAt = 14;
constexpr size_t kQuantAt = 20;

// The pending video chunk: none, a chunk, or the end of the file.
uint8_t* const kNoChunk = nullptr;

using EndHandler = void (*)(int32_t argument);

struct Movie {
  char path[kRFPathSize] = {};
  int32_t x = 0, y = 0;
  int32_t width = 0, height = 0;
  int32_t mode = 0;
  void* block = nullptr;  // "SHOWDCT": the frame buffer, then the word buffer
  std::span<uint32_t> frame;
  std::span<uint16_t> words;
  CdStream* reader = nullptr;
  CdStream* soundreader = nullptr;
  int32_t voice = -1;
  uint8_t* pending = kNoChunk;
  bool soundwanted = false;
  bool skippable = false;
  bool paused = false;
  bool playing = false;
  bool background = false;
  bool musicwasplaying = false;
  bool streamerclosed = false;  // the music streamer gave up its reader to us
  bool soundplays = false;
  bool soundfinished = false;
  bool endreached = false;
  bool done = false;
  int32_t framesshown = 0;
  int32_t framesdropped = 0;
  int32_t blocksplayed = 0;
  int32_t stalltick = 0;
  EndHandler endhandler = nullptr;
};

Movie M;

void realdetach() {
  sndstreamhalt();
  sndstreamdetach();
}

void realplaymusic(int32_t result) { FEPlayMusic(result); }

MovieServices services = MOVRealServices();

int32_t ticksnow() { return timerticks.load(); }
int32_t ticksrate() {
  const int32_t f = timerfrequency.load();
  return f > 0 ? f : 120;
}

uint32_t read32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
int32_t read16(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8)); }

bool isvideo(const uint8_t* chunk) { return read32(chunk) == kVideoTag; }
// The chunk's size; the stream reader hands out only chunks of at least 8
// bytes that lie whole in its buffer.
int32_t chunksize(const uint8_t* chunk) { return static_cast<int32_t>(read32(chunk + 4)); }

bool ischunk(const uint8_t* c) { return c != kNoChunk && c != kStreamEndOfData; }

// Escape or a mouse button, when the movie may be skipped.
void skipcheck() {
  if (!M.skippable) return;
  if (readkey() == kKeyEscape || mousecallback() != 0) M.done = true;
}

void drainkeys() {
  // Bounded: a key reader that never runs dry must not hold the player.
  for (int32_t i = 0; i < 256 && readkey() != 0; ++i) servicesystemtasks(0);
}

// Whether a picture of this size can be shown.
bool sizeok(int32_t width, int32_t height) {
  return width > 0 && height > 0 && width % 16 == 0 && height % 16 == 0 && width <= kMaxWidth &&
         height <= kMaxHeight;
}

void place(int32_t width, int32_t height) {
  M.width = width;
  M.height = height;
  if (M.x < 0) M.x = (kMaxWidth - 2 * width) / 2;
  if (M.x > kMaxWidth - width) M.x = kMaxWidth - width;
  if (M.y < 0) M.y = (kMaxHeight - 2 * height) / 2;
  if (M.y > kMaxHeight - height) M.y = kMaxHeight - height;
}

void freebuffers() {
  if (M.block != nullptr) freeblock(M.block);
  M.block = nullptr;
  M.frame = {};
  M.words = {};
}

void freereaders() {
  if (M.reader != nullptr) freecdstream(M.reader);  // the chain: the sound reader too
  M.reader = nullptr;
  M.soundreader = nullptr;
  M.pending = kNoChunk;
}

// The next video chunk of the main reader into pending; other chunks are
// released at once. At the end of the file pending becomes the end mark and
// the end flag is set.
void takevideo() {
  if (M.pending != kNoChunk || M.reader == nullptr) return;
  for (;;) {
    uint8_t* c = getstreamblock(M.reader);
    if (c == kStreamEndOfData || (c == nullptr && streamfinished(M.reader, c))) {
      M.pending = kStreamEndOfData;
      M.endreached = true;
      return;
    }
    if (c == nullptr) return;
    if (isvideo(c)) {
      M.pending = c;
      return;
    }
    streamsignal(M.reader, c);
  }
}

void releasepending() {
  if (ischunk(M.pending)) streamsignal(M.reader, M.pending);
  M.pending = kNoChunk;
}

// Decodes the pending video chunk and draws it on the front page. A chunk
// too short for its header is passed over.
void showpending() {
  const uint8_t* c = M.pending;
  const int32_t size = chunksize(c);
  if (size < kVideoHeader) return;
  const int32_t n = fmvdecodevlc(c + kVideoHeader, size - kVideoHeader, M.words.data(),
                                 static_cast<int32_t>(M.words.size()));
  if (n > 0) {
    fmvsetquant(read16(c + kQuantAt));
    fmvdecodeframe(M.words.first(static_cast<size_t>(n)), M.frame, M.width, M.height);
  }
  // A frame that did not decode shows what the buffer held: the picture
  // stands still rather than tearing.
  setfrontpage();
  fmvblitframe(M.x, M.y, M.frame, M.width, M.height, M.mode);
  releasewindow();
}

bool stalled() { return tickdiff(ticksnow(), M.stalltick) > 2 * ticksrate(); }

void stalltest() {
  if (stalled()) {
    M.endreached = true;
    M.done = true;
  }
}

// One step paced by the sound: true when a frame was taken.
bool audiostep() {
  servicesystemtasks(0);
  if (M.paused) {
    M.stalltick = ticksnow();
    return false;
  }
  const int32_t played = services.sndstreamstatus();
  if (played > M.blocksplayed) {
    M.blocksplayed = played;
    M.stalltick = ticksnow();
  }
  takevideo();
  bool took = false;
  if (ischunk(M.pending) && M.framesshown <= M.blocksplayed) {
    if (M.blocksplayed - M.framesshown > 1) {
      ++M.framesdropped;
    } else {
      showpending();
    }
    releasepending();
    ++M.framesshown;
    took = true;
  }
  stalltest();
  return took;
}

// One step paced by the timer at 15 frames a second: true when a frame was
// taken.
bool timerstep() {
  if (M.paused) {
    M.stalltick = ticksnow();
    return false;
  }
  if (M.soundreader != nullptr) {
    // Nobody plays the sound chunks any more: keep the shared buffer moving.
    uint8_t* c = getstreamblock(M.soundreader);
    if (ischunk(c)) streamsignal(M.soundreader, c);
  }
  takevideo();
  bool took = false;
  if (ischunk(M.pending)) {
    waitdeadline();
    setdeadline(ticksrate() / kFramesPerSecond);
    M.stalltick = ticksnow();
    showpending();
    releasepending();
    ++M.framesshown;
    took = true;
  }
  stalltest();
  return took;
}

// Lets a tick pass when a step found nothing to do, so that a loop waiting
// for the reader or the sound moves the clock on (and the stall test can
// end it).
void idleunless(bool took) {
  if (!took) timeridle();
}

void detachsound() {
  if (M.soundwanted) services.sndstreamdetach();
}

// Opens the movie: readers, the first video chunk, placement, buffers and the
// sound track. False when nothing can be shown (readers freed).
bool openmovie() {
  setstreamspeed(M.path, M.path);
  if (streamchain() != nullptr) {
    // The one chain belongs to the music streamer: it gives way for the movie.
    services.AUDStreamShutdown();
    M.streamerclosed = true;
  }
  M.reader = newcdstreamb(kMainBuffer, kMainBlock, memdefaultflags);
  if (M.reader == nullptr) return false;
  if (M.soundwanted) M.soundreader = newseccdstream(kSoundTag, kSoundMask, kSoundBuffer, memdefaultflags);
  if (openstreamfile(M.reader, M.path) == 0) {
    freereaders();
    return false;
  }
  M.stalltick = ticksnow();
  for (;;) {
    takevideo();
    if (M.pending != kNoChunk) break;
    if (stalled()) break;
    servicesystemtasks(0);
    timeridle();
  }
  if (!ischunk(M.pending) || chunksize(M.pending) < kVideoHeader ||
      !sizeok(read16(M.pending + kWidthAt), read16(M.pending + kHeightAt))) {
    freereaders();
    return false;
  }
  place(read16(M.pending + kWidthAt), read16(M.pending + kHeightAt));
  const int32_t pixels = M.width * M.height;
  M.block = allocblock("SHOWDCT", pixels * 3, memdefaultflags);
  if (M.block == nullptr) {
    freereaders();
    return false;
  }
  std::memset(M.block, 0, static_cast<size_t>(pixels) * 3);
  auto* base = static_cast<uint8_t*>(M.block);
  M.frame = std::span(reinterpret_cast<uint32_t*>(base), static_cast<size_t>(pixels / 2));
  M.words = std::span(reinterpret_cast<uint16_t*>(base + static_cast<size_t>(pixels) * 2), static_cast<size_t>(pixels / 2));
  M.framesshown = M.framesdropped = M.blocksplayed = 0;
  M.endreached = false;
  M.soundplays = false;
  M.soundfinished = false;
  if (M.soundwanted && M.soundreader != nullptr) {
    M.soundplays = services.sndstreamstart(M.soundreader, kPrimeBlocks, 2 * ticksrate(), kSoundBuffer, 0) > 2;
  }
  return true;
}

// Starts the primed sound track. The stall timer starts with it: priming
// may have taken up to its own limit of 2 x T, which must not count as a
// stall of the playing movie.
void startvoice() {
  M.voice = services.sndstreamset(15, 255);
  M.stalltick = ticksnow();
}

void closemovie() {
  releasepending();
  freebuffers();
  freereaders();
}

void restartmusic() {
  if (M.musicwasplaying) {
    services.FEPlayMusic(services.AUDStreamInit());
  } else if (M.streamerclosed) {
    services.AUDStreamInit();
  }
  M.musicwasplaying = false;
  M.streamerclosed = false;
}

void blockingplayer() {
  if (!openmovie()) {
    M.done = true;
    return;
  }
  if (M.soundplays) {
    startvoice();
    while (services.sndfxdone(M.voice) == 0 && !M.done) {
      idleunless(audiostep());
      skipcheck();
    }
  }
  detachsound();
  setdeadline(0);
  M.stalltick = ticksnow();
  while (!M.done && !M.endreached) {
    idleunless(timerstep());
    skipcheck();
  }
  closemovie();
  drainkeys();
}

// ---- background play ----------------------------------------------------------------

int32_t backgroundtask(int32_t argument);

void endcommon(int32_t) {
  M.playing = false;
  RemoveProcessCallback(backgroundtask, 0);
  closemovie();
  M.endhandler = nullptr;
  servicesystemtasks(0);
  restartmusic();
  GUIPostEvent(3, M.x, M.y, M.width, M.height);
}

void endwithsound(int32_t argument) {
  detachsound();
  endcommon(argument);
}

void endsilent(int32_t argument) { endcommon(argument); }

int32_t backgroundtask(int32_t argument) {
  if (M.soundplays && !M.soundfinished) {
    if (services.sndfxdone(M.voice) == 0) {
      audiostep();
    } else {
      M.soundfinished = true;
      detachsound();
      setdeadline(0);
      M.stalltick = ticksnow();
      M.endhandler = endsilent;
    }
  }
  if (M.endreached) {
    if (M.endhandler != nullptr) M.endhandler(argument);
  } else {
    timerstep();
  }
  return 0;
}

// Fades the front-end music out and gives its reader up.
void fadeoutmusic() {
  if (services.AUDStreamIsPlaying() == 0) return;
  services.AUDStreamSetVolume(0, ticksnow() + kMusicFadeTicks);
  waittickstasks(kMusicFadeTicks);
  services.AUDStreamStop();
  services.AUDStreamShutdown();
  M.musicwasplaying = true;
}

int32_t clampmode(int32_t mode) {
  if (mode < 0 || mode > 3) mode = 0;
  // An unknown clock speed (0) leaves the mode alone.
  if ((mode == 2 || mode == 3) && cpuspeed > 0) {
    if (cpuspeed < 133000000) {
      mode = 1;
    } else if (cpuspeed < 166000000) {
      mode = 2;
    }
  }
  return mode;
}

}  // namespace

MovieServices MOVRealServices() {
  return MovieServices{
      .sndstreamstart = sndstreamstart,
      .sndstreamset = sndstreamset,
      .sndstreamstatus = sndstreamstatus,
      .sndfxdone = sndfxdone,
      .sndstreamdetach = realdetach,
      .AUDStreamIsPlaying = AUDStreamIsPlaying,
      .AUDStreamSetVolume = AUDStreamSetVolume,
      .AUDStreamStop = AUDStreamStop,
      .AUDStreamShutdown = AUDStreamShutdown,
      .AUDStreamInit = AUDStreamInit,
      .FEPlayMusic = realplaymusic,
  };
}

void MOVSetServices(const MovieServices& s) { services = s; }

int32_t MOVPlayCommon(int32_t fileid, int32_t blocking, int32_t mode, int32_t x, int32_t y, bool sound,
                      bool skippable) {
  if (M.playing) return 1;  // one movie at a time
  M.done = false;
  M.playing = false;
  M.skippable = skippable;
  if (skippable) {
    if (readkey() == kKeyEscape) {
      M.done = true;
      drainkeys();
      return 1;
    }
    if (blocking != 0) {
      while (mousecallback() != 0) {
        servicesystemtasks(0);
        timeridle();
      }
    }
  }
  fadeoutmusic();
  char path[kRFPathSize];
  if (RFResolve(path, fileid) != 0) {
    // Only a plain file can be streamed.
    restartmusic();
    return 1;
  }
  return MOVPlayFile(path, blocking, mode, x, y, sound, skippable);
}

int32_t MOVPlayFile(const char* path, int32_t blocking, int32_t mode, int32_t x, int32_t y, bool sound,
                    bool skippable) {
  if (M.playing) return 1;
  M.done = false;
  M.soundwanted = sound;
  M.skippable = skippable;
  if (path == nullptr || std::strlen(path) >= sizeof M.path) {
    restartmusic();
    return 1;
  }
  std::memcpy(M.path, path, std::strlen(path) + 1);
  M.x = x;
  M.y = y;
  M.mode = clampmode(mode);
  M.paused = false;
  if (blocking != 0) {
    M.background = false;
    setbackpage();
    clearwindow(0);
    releasewindow();
    pageflip();
    M.playing = true;
    blockingplayer();
    M.playing = false;
    restartmusic();
  } else {
    M.background = true;
    M.endhandler = endwithsound;
    M.playing = true;
    if (!openmovie()) {
      M.playing = false;
      M.endhandler = nullptr;
      restartmusic();
      return 1;
    }
    if (M.soundplays) {
      startvoice();
    } else {
      setdeadline(0);
    }
    AddProcessCallback(backgroundtask, 0);
  }
  return M.done ? 1 : 0;
}

int32_t MOVPlay(int32_t fileid, int32_t blocking, int32_t mode, int32_t x, int32_t y) {
  return MOVPlayCommon(fileid, blocking, mode, x, y, true, false);
}

int32_t MOVPlaySkippable(int32_t fileid, int32_t blocking, int32_t mode, int32_t x, int32_t y) {
  return MOVPlayCommon(fileid, blocking, mode, x, y, true, true);
}

int32_t MOVPlaySilent(int32_t fileid, int32_t blocking, int32_t mode, int32_t x, int32_t y) {
  return MOVPlayCommon(fileid, blocking, mode, x, y, false, true);
}

void MOVService(int32_t argument) {
  if (M.endhandler != nullptr) M.endhandler(argument);
}

void MOVPause() { M.paused = true; }
void MOVResume() { M.paused = false; }
int32_t MOVIsPlaying() { return M.playing ? 1 : 0; }

MovieView MOVView() {
  return MovieView{M.playing,     M.background,    M.soundplays,    M.done,   M.endreached,
                   M.x,           M.y,             M.width,         M.height, M.mode,
                   M.framesshown, M.framesdropped, M.blocksplayed};
}

void MOVResetState() {
  RemoveProcessCallback(backgroundtask, 0);
  closemovie();
  M = Movie{};
  services = MOVRealServices();
}
