// The stream playback service: chunk parsing, the service task, the stream
// voice's supplier and the disk-access hook.
#include "sound/streamplay.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "cmn/files.h"
#include "cmn/threads.h"
#include "cmn/timer.h"
#include "platform/clock.h"
#include "sound/driver.h"
#include "sound/mixer.h"
#include "sound/pcmdecode.h"
#include "sound/speech.h"

namespace {

struct AudioLock {
  AudioLock() { lockaudio(); }
  ~AudioLock() { unlockaudio(); }
  AudioLock(const AudioLock&) = delete;
  AudioLock& operator=(const AudioLock&) = delete;
};

// A data block waiting for the decoder: the chunk, and whether the voice
// ends after it.
struct QueuedBlock {
  uint8_t* chunk = nullptr;
  bool final = false;
};

struct StreamService {
  bool attached = false;
  bool taskadded = false;
  CdStream* reader = nullptr;
  bool direct = false;
  uint8_t state = kServiceIdle;
  int32_t primetarget = kStreamPrimeBlocks;
  int32_t collected = 0;
  uint8_t filesqueued = 0;
  uint8_t filesstarted = 0;
  char lastname[kStreamNameMax + 1] = {};
  uint8_t holdcounter = 255;
  int32_t holdthreshold = 0;
  int32_t voicehandle = -1;
  int32_t voiceindex = -1;
  int32_t blockspersecond = 15;
  uint8_t volume = 255, pan = 255, bend = 255, send = 255;
  // The payload of the last "SCHl", its format, and the format before it.
  std::array<uint8_t, kStreamHeaderMax> header{};
  int32_t headerbytes = 0;
  int32_t headerblocks = 15;  // tag 27 of the last header
  AudioHeaderInfo info{};
  AudioHeaderInfo previnfo{};
  bool headerseen = false;
  bool previousseen = false;
  // A refused chunk drops the file's data until the next header.
  bool dropping = false;
  // The patch the stream voice was started from (its tables stay valid
  // while the voice plays).
  std::array<uint8_t, kStreamHeaderMax> voicepatch{};
  std::deque<QueuedBlock> queue;
  int32_t queuedbytes = 0;
  uint8_t* held = nullptr;  // the block the decoder reads
  bool repeating = false;   // the held block has been turned into silence
  int32_t blocksplayed = 0;
  std::array<int32_t, kStreamFileRing> ring{};
  int32_t ringread = 0;
  int32_t ringwrite = 0;
  uint8_t endflag = 1;
  int32_t endsseen = 0;
  int32_t pendingcost = 0;
};

StreamService svc;

// The log of the files the stream played (off unless asked for): each
// line led by the timer tick.
struct StreamLog {
  bool on = false;
  bool playing = false;  // a file's first block has gone to the decoder, its last not yet
  std::vector<std::string> lines;
};
StreamLog streamlog;

void lognote(const std::string& what) {
  if (streamlog.on) streamlog.lines.push_back(std::to_string(timerticks.load()) + " " + what);
}

int32_t rd32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
bool istag(const uint8_t* chunk, const char* tag) { return std::memcmp(chunk, tag, 4) == 0; }
int32_t payloadof(const uint8_t* chunk) { return rd32(chunk + 4) - 8; }

int32_t servicetask(int32_t, int32_t);
int32_t diskhook(int32_t cost);
void detachhook() { sndstreamdetach(); }

void giveback(uint8_t* chunk) {
  if (chunk != nullptr) streamsignal(svc.reader, chunk);
}

// Gives every held and queued block back to the reader.
void givebackall() {
  for (const QueuedBlock& b : svc.queue) {
    if (b.chunk != svc.held) giveback(b.chunk);
  }
  giveback(svc.held);
  svc.queue.clear();
  svc.held = nullptr;
  svc.repeating = false;
  svc.queuedbytes = 0;
}

// Stops the stream voice at once: its channel does not ramp down reading
// the held block, which goes back to the reader (or away with it) next.
void stopvoice() {
  const int32_t index = sndvoiceindex(svc.voicehandle);
  if (index >= 0) {
    sndvoicestoplocked(index);
    sndchannel(index).stopping = false;
  } else if (svc.voiceindex >= 0 && svc.voiceindex < kVoiceCount) {
    // Stopped already: make sure its channel no longer reads our blocks.
    if (!sndchannel(svc.voiceindex).inuse) sndchannel(svc.voiceindex).stopping = false;
  }
}

void resetservice() {
  sndsetstreamsupplier(sndstreamsource);
  sndsetspeechsupplier(sndstreamsourcesized);
  sndexithooks().streamdetach = detachhook;
  svc.collected = 0;
  svc.queue.clear();
  svc.queuedbytes = 0;
  svc.held = nullptr;
  svc.repeating = false;
  svc.blocksplayed = 0;
  svc.ring.fill(0);
  svc.ringread = svc.ringwrite = 0;
  svc.voicehandle = -1;
  svc.voiceindex = -1;
  svc.state = kServiceIdle;
  svc.endflag = 1;
  svc.endsseen = 0;
  if (!svc.taskadded) {
    addsystemtask(servicetask, 1, 0);
    svc.taskadded = true;
  }
}

// ---------------------------------------------------------------- headers

// Tags 0 (play kind) and 27 (blocks per second) of a "PT" header's first
// zone; false when its items run past its end.
bool headertags(const uint8_t* bytes, size_t size, int32_t* kind, int32_t* blocks) {
  *kind = 1;
  *blocks = 15;
  if (size < 4) return false;
  size_t at = (bytes[3] & 2) != 0 ? 8 : 4;
  for (;;) {
    PtItem item;
    if (!ptitem(bytes, size, at, &item)) return false;
    at = item.next;
    if (item.tag == 253 || item.tag == 254 || item.tag == 255) return true;
    if (item.tag == 0) *kind = item.value;
    if (item.tag == 27) *blocks = item.value;
  }
}

// Whether a header payload is a streamed "PT" patch that can play: it
// prepares, names a format and gives a positive block rate.
bool playableheader(const uint8_t* payload, int32_t bytes, AudioHeaderInfo* info, int32_t* blocks) {
  if (bytes < 4 || bytes > kStreamHeaderMax) return false;
  std::array<uint8_t, kStreamHeaderMax> copy{};
  std::memcpy(copy.data(), payload, static_cast<size_t>(bytes));
  if (copy[0] != 'P' || copy[1] != 'T' || copy[2] != 0) return false;
  copy[3] &= static_cast<uint8_t>(~1u);
  int32_t kind = 0;
  if (!headertags(copy.data(), static_cast<size_t>(bytes), &kind, blocks)) return false;
  if (kind != kPlayStreamed || *blocks <= 0) return false;
  PatchSpan span{copy.data(), static_cast<size_t>(bytes), 0, nullptr, 0};
  if (sndpreparepatch(span) != 8) return false;
  return sndpatchinfospan(span, info) == 0;
}

// Bytes a block of samples samples takes in the current format; -1 for a
// codec whose blocks are not checked here.
int64_t blockbytes(int32_t samples) {
  const int64_t n = samples;
  const int64_t channels = svc.info.channels;
  switch (svc.info.codec) {
    case kCodecPlain: return n * channels * (svc.info.bits / 8);
    case kCodecIma: return 8 + (channels == 1 ? (n + 1) / 2 : n);
    case kCodecXa: return 8 + (n + 27) / 28 * 15 * channels;
    default: return -1;
  }
}

// ---------------------------------------------------------------- the voice

int32_t requestbyte(uint8_t value) { return value; }

int32_t startvoice() {
  if (svc.voicehandle >= 0 && sndfxdone(svc.voicehandle) == 0) return -1;
  if (!svc.headerseen) return -1;
  svc.voicepatch.fill(0);
  std::memcpy(svc.voicepatch.data(), svc.header.data(), static_cast<size_t>(svc.headerbytes));
  svc.voicepatch[3] &= static_cast<uint8_t>(~1u);
  PatchSpan span{svc.voicepatch.data(), static_cast<size_t>(svc.headerbytes), 0, nullptr, 0};
  if (sndpreparepatch(span) != 8) return -1;
  EffectParams p{};
  p.patch = -1;
  p.bank = 255;
  p.key = 60;
  p.velocity = 127;
  p.pan = static_cast<uint8_t>(requestbyte(svc.pan));
  p.volume = static_cast<uint8_t>(requestbyte(svc.volume));
  p.bend = static_cast<uint8_t>(requestbyte(svc.bend));
  p.send = static_cast<uint8_t>(requestbyte(svc.send));
  const int32_t handle = sndstartpatchspan(span, p);
  if (handle < 0) return handle;
  svc.voicehandle = handle;
  svc.voiceindex = handle & 31;
  svc.blockspersecond = std::max(svc.headerblocks, 1);
  svc.state = kServicePlaying;
  setdiskaccesshook(diskhook);
  return handle;
}

// ---------------------------------------------------------------- chunks

// Parses one chunk: 1 header, 2 count, 3 data, 4 loop, 5 end; -15 refused
// or unknown (given back).
int32_t parsechunk(uint8_t* chunk) {
  const int32_t payload = payloadof(chunk);
  const uint8_t* body = chunk + 8;
  if (istag(chunk, "SCHl")) {
    AudioHeaderInfo info{};
    int32_t blocks = 15;
    if (!playableheader(body, payload, &info, &blocks)) {
      svc.dropping = true;
      giveback(chunk);
      return -15;
    }
    svc.dropping = false;
    if (svc.holdcounter > 0 && svc.holdcounter != 255) --svc.holdcounter;
    if (!svc.direct) {
      if (svc.filesstarted < 255) ++svc.filesstarted;
      if (svc.filesqueued > 0) --svc.filesqueued;  // never wraps
    }
    if (svc.previousseen && std::memcmp(&info, &svc.previnfo, sizeof info) != 0) {
      if (svc.state != kServicePlaying && svc.state != kServiceFormatChange) startvoice();
      svc.state = kServiceFormatChange;
    }
    svc.previnfo = info;
    svc.previousseen = true;
    svc.info = info;
    svc.header.fill(0);
    std::memcpy(svc.header.data(), body, static_cast<size_t>(payload));
    svc.headerbytes = payload;
    svc.headerblocks = blocks;
    svc.headerseen = true;
    giveback(chunk);
    return 1;
  }
  if (svc.dropping) {
    giveback(chunk);
    return -15;
  }
  if (istag(chunk, "SCDl")) {
    const int32_t samples = payload >= 4 ? rd32(body) : -1;
    const int64_t need = samples > 0 && svc.headerseen ? blockbytes(samples) : 0;
    if (samples <= 0 || !svc.headerseen || need > payload - 4) {
      svc.dropping = true;
      giveback(chunk);
      return -15;
    }
    svc.queue.push_back({chunk, false});
    svc.queuedbytes += payload;
    return 3;
  }
  if (istag(chunk, "SCCl")) {
    const int32_t count = payload >= 4 ? rd32(body) : -1;
    giveback(chunk);
    if (count < 0) return -15;
    if (!(svc.ringwrite == svc.ringread && svc.ring[static_cast<size_t>(svc.ringread)] <= 0)) {
      svc.ringwrite = (svc.ringwrite + 1) % kStreamFileRing;
    }
    svc.ring[static_cast<size_t>(svc.ringwrite)] = count;
    return 2;
  }
  if (istag(chunk, "SCLl")) {
    const int32_t offset = payload >= 4 ? rd32(body) : -1;
    giveback(chunk);
    if (offset < 0) return -15;
    readstreamoffset(svc.reader, offset);
    return 4;
  }
  if (istag(chunk, "SCEl")) {
    ++svc.endsseen;
    if (svc.direct && svc.endflag == 0 && !svc.queue.empty()) svc.queue.back().final = true;
    giveback(chunk);
    return 5;
  }
  giveback(chunk);
  return -15;
}

// The hold: once the held file's header has come, consumption pauses until
// enough is buffered or the reader waits for space. True while it pauses.
bool holding() {
  if (svc.holdcounter != 0) return false;
  streamsettle(svc.reader, svc.holdthreshold);
  // A reader that has finished the file will buffer no more: the hold ends.
  if (streambuffered(svc.reader) >= svc.holdthreshold || streamwaiting(svc.reader) != 0 || streamidle()) {
    svc.holdcounter = 255;
    return false;
  }
  return true;
}

int32_t queuedmilliseconds() {
  return static_cast<int32_t>(static_cast<int64_t>(svc.queue.size()) * 1000 / std::max(svc.blockspersecond, 1));
}

// A pending load may go when the stream can spare the disk.
void servediskrequest() {
  if (svc.pendingcost == 0) return;
  if (svc.state == kServiceIdle || queuedmilliseconds() >= svc.pendingcost || streamwaiting(svc.reader) != 0 ||
      streamidle()) {
    svc.pendingcost = 0;
    grantdiskaccess();
  }
}

void prime() {
  for (;;) {
    if (svc.direct && svc.collected >= svc.primetarget) return;
    if (holding()) return;
    uint8_t* chunk = getstreamblock(svc.reader);
    if (chunk == kStreamEndOfData) {
      if (svc.collected > 0 && !svc.direct) startvoice();
      return;
    }
    if (chunk == nullptr) {
      if (!svc.direct && (svc.collected >= svc.primetarget ||
                          (svc.collected > 0 && (streamwaiting(svc.reader) != 0 || streamidle())))) {
        startvoice();
      }
      return;
    }
    const uint8_t before = svc.state;
    const int32_t r = parsechunk(chunk);
    if (r == 3) ++svc.collected;
    if (r == 1 && svc.state != before) return;
  }
}

void play() {
  for (;;) {
    if (holding()) return;
    uint8_t* chunk = getstreamblock(svc.reader);
    if (chunk == nullptr || chunk == kStreamEndOfData) return;
    if (parsechunk(chunk) == 1) return;
  }
}

// The old format's blocks have played: stop, give back, prime the new one.
void changeformat() {
  // Played out: the last block has gone round the decoder once and comes
  // back as silence.
  const bool drained = svc.queue.empty() || (svc.queue.size() == 1 && svc.queue.front().chunk == svc.held && svc.repeating);
  const bool voiceplays = svc.voicehandle >= 0 && sndfxdone(svc.voicehandle) == 0;
  if (voiceplays && !drained) return;
  // The old file has played out: its last block leaves with the voice here
  // rather than through the supplier, so its end is noted here, and the
  // new file's first block begins it afresh.
  if (streamlog.playing) lognote("end");
  streamlog.playing = false;
  stopvoice();
  givebackall();
  if (svc.filesstarted > 0) --svc.filesstarted;
  resetservice();
  svc.state = kServicePriming;
}

int32_t servicetask(int32_t, int32_t) {
  AudioLock lock;
  if (svc.reader == nullptr) return 0;
  switch (svc.state) {
    case kServicePriming: prime(); break;
    case kServicePlaying: play(); break;
    case kServiceFormatChange: changeformat(); break;
    default: break;
  }
  servediskrequest();
  return 0;
}

int32_t diskhook(int32_t cost) {
  // On the stepped clock a load that waited on another thread (the
  // asynchronous reader) would move the clock from that thread for as long
  // as real time kept it waiting, so the same match would not play the same
  // way twice: such a load goes at once. Loads of the main thread wait as
  // the stream's play time allows, their waits stepping the clock in order.
  if (plat::clock_mode() == plat::ClockMode::stepped && isthread(nullptr) != 1) {
    grantdiskaccess();
    return 1;
  }
  AudioLock lock;
  if (cost <= 0 || svc.state == kServiceIdle || svc.reader == nullptr || streamidle() ||
      queuedmilliseconds() >= cost) {
    grantdiskaccess();
    return 1;
  }
  svc.pendingcost = cost;
  return 0;
}

void halt() {
  lognote(streamlog.playing ? "halt (a file cut)" : "halt");
  streamlog.playing = false;
  stopvoice();
  givebackall();
  svc.collected = 0;
  svc.blocksplayed = 0;
  svc.filesqueued = svc.filesstarted = 0;
  svc.ring.fill(0);
  svc.ringread = svc.ringwrite = 0;
  svc.lastname[0] = '\0';
  svc.headerseen = svc.previousseen = false;
  svc.dropping = false;
  svc.voicehandle = svc.voiceindex = -1;
  svc.state = kServiceIdle;
  svc.pendingcost = 0;
  setdiskaccesshook(nullptr);
  if (svc.taskadded) delsystemtask(servicetask);
  svc.taskadded = false;
}

// A block has left the queue after playing: the file's count goes down.
void countdown() {
  int32_t& left = svc.ring[static_cast<size_t>(svc.ringread)];
  if (left <= 0) return;
  if (--left == 0) {
    if (streamlog.playing) lognote("end");
    streamlog.playing = false;
    if (svc.filesstarted > 0) --svc.filesstarted;
    if (svc.ringread != svc.ringwrite) svc.ringread = (svc.ringread + 1) % kStreamFileRing;
  }
}

void handout(const QueuedBlock& b, const void** data, int32_t* frames) {
  *data = b.chunk + 12;
  *frames = rd32(b.chunk + 8);
}

// Nothing now: the decoder plays silence and asks again.
int32_t nothingyet(const void** data, int32_t* frames) {
  static const uint8_t none = 0;
  *data = &none;
  *frames = 0;
  return 1;
}

}  // namespace

// ---------------------------------------------------------------- the supplier

int32_t sndstreamsource(const void** data, int32_t* frames) {
  // A repeated block gives way to a newer one.
  if (svc.repeating && svc.queue.size() > 1 && svc.queue.front().chunk == svc.held) {
    const QueuedBlock old = svc.queue.front();
    svc.queue.pop_front();
    svc.queuedbytes -= payloadof(old.chunk);
    giveback(old.chunk);
    svc.held = nullptr;
    svc.repeating = false;
    countdown();
  }
  if (svc.queue.empty()) return nothingyet(data, frames);
  QueuedBlock& front = svc.queue.front();
  if (front.chunk == svc.held) {
    if (front.final) {
      // The last block has played: the voice ends.
      giveback(front.chunk);
      svc.queuedbytes -= payloadof(front.chunk);
      svc.queue.pop_front();
      svc.held = nullptr;
      countdown();
      *data = nullptr;
      *frames = 0;
      return 1;
    }
    if (svc.queue.size() > 1) {
      // Played once and more has come: on to the next.
      svc.queuedbytes -= payloadof(front.chunk);
      svc.queue.pop_front();
      countdown();
    } else {
      // The disk is late: the block plays once more, as silence.
      if (!svc.repeating) {
        sndfillsilence(front.chunk + 12, static_cast<size_t>(payloadof(front.chunk) - 4), rd32(front.chunk + 8),
                       svc.voiceindex);
        svc.repeating = true;
      }
      handout(front, data, frames);
      return 0;
    }
  }
  QueuedBlock& next = svc.queue.front();
  giveback(svc.held);
  svc.held = next.chunk;
  svc.repeating = false;
  ++svc.blocksplayed;
  if (!streamlog.playing && streamlog.on) {
    lognote("begin");
    streamlog.playing = true;
  }
  handout(next, data, frames);
  return 0;
}

int32_t sndstreamsourcesized(const void** data, int32_t* frames, int32_t* bytes) {
  const int32_t answer = sndstreamsource(data, frames);
  // The block handed out is the held one (its payload: the count, then the
  // data), or nothing.
  *bytes = answer == 0 && svc.held != nullptr && *data == svc.held + 12 ? std::max(payloadof(svc.held) - 4, 0) : 0;
  return answer;
}

// ---------------------------------------------------------------- public

int32_t sndstreamattach(CdStream* reader, const EffectParams* params) {
  if (!sndisopen()) return -10;
  if (svc.attached) return -16;
  if (reader == nullptr) return -8;
  AudioLock lock;
  svc.lastname[0] = '\0';
  svc.direct = false;
  svc.holdcounter = 255;
  svc.primetarget = kStreamPrimeBlocks;
  if (params != nullptr) {
    svc.volume = params->volume;
    svc.pan = params->pan;
    svc.bend = params->bend;
    svc.send = params->send;
  } else {
    svc.volume = svc.pan = svc.bend = svc.send = 255;
  }
  svc.reader = reader;
  svc.attached = true;
  resetservice();
  return 0;
}

int32_t sndstreamdetach() {
  setdiskaccesshook(nullptr);
  if (!svc.attached) return -14;
  AudioLock lock;
  halt();
  if (sndexithooks().streamdetach == detachhook) sndexithooks().streamdetach = nullptr;
  svc.attached = false;
  svc.reader = nullptr;
  return 0;
}

namespace {
int32_t queuefile(const char* name, int32_t offset) {
  if (!sndisopen()) return -10;
  if (!svc.attached) return -14;
  if (name == nullptr || std::strlen(name) > static_cast<size_t>(kStreamNameMax)) return -8;
  AudioLock lock;
  const bool withoffset = offset > 0;
  if (svc.state != kServiceIdle) {
    if (svc.filesqueued + svc.filesstarted >= kStreamMaxFiles) return -13;
    if (withoffset) {
      if (!streamfreecommands(2)) return -13;
      if (std::strcmp(name, svc.lastname) != 0 && !appendstreamfilewait(svc.reader, name)) return -13;
      if (!appendstreamoffset(svc.reader, offset)) return -13;
    } else {
      if (!streamfreecommands(1) || !appendstreamfile(svc.reader, name)) return -13;
    }
  } else {
    if (withoffset) {
      if (!resetstreamfilewait(svc.reader, name) || !appendstreamoffset(svc.reader, offset)) return -13;
    } else if (!resetstreamfile(svc.reader, name)) {
      return -13;
    }
    resetservice();
    svc.state = kServicePriming;
  }
  if (svc.filesqueued < 255) ++svc.filesqueued;
  std::memset(svc.lastname, 0, sizeof svc.lastname);
  std::memcpy(svc.lastname, name, std::strlen(name));
  return 0;
}
}  // namespace

int32_t sndstreamqueue(const char* name, int32_t offset) {
  const int32_t rc = queuefile(name, offset);
  if (streamlog.on) {
    // The file by its last path element.
    std::string file = name != nullptr ? name : "-";
    const size_t slash = file.find_last_of("/\\");
    if (slash != std::string::npos) file.erase(0, slash + 1);
    lognote((rc == 0 ? "queue " : "refused " + std::to_string(rc) + " ") + file + " " + std::to_string(offset));
  }
  return rc;
}

void sndstreamsetlog(bool on) { streamlog = StreamLog{on, false, {}}; }
const std::vector<std::string>& sndstreamlog() { return streamlog.lines; }

int32_t sndstreamhalt() {
  if (!sndisopen()) return -10;
  AudioLock lock;
  halt();
  return 0;
}

int32_t sndstreamhold(int32_t bytes) {
  if (!sndisopen()) return -10;
  AudioLock lock;
  if (svc.holdcounter != 255) return -13;
  svc.holdthreshold = bytes;
  svc.holdcounter = static_cast<uint8_t>(std::min(svc.filesqueued + 1, 254));
  return 0;
}

int32_t sndstreamblocksleft() {
  if (!sndisopen()) return -10;
  AudioLock lock;
  if (svc.state == kServiceIdle || svc.state == kServicePriming) return -14;
  return svc.ring[static_cast<size_t>(svc.ringread)] - (svc.repeating ? 1 : 0);
}

int32_t sndstreamgetpos(int32_t* files, int32_t* milliseconds) {
  if (files != nullptr) *files = 0;
  if (milliseconds != nullptr) *milliseconds = 0;
  if (!sndisopen()) return -10;
  AudioLock lock;
  if (svc.state == kServiceIdle) return -14;
  const int32_t left = std::max(sndstreamblocksleft(), 0);
  int32_t n = svc.filesqueued + svc.filesstarted;
  const int32_t ms = static_cast<int32_t>(static_cast<int64_t>(left) * 1000 / std::max(svc.blockspersecond, 1));
  if (ms == 0 && svc.repeating && n > 0) --n;
  if (files != nullptr) *files = n;
  if (milliseconds != nullptr) *milliseconds = ms;
  return 0;
}

int32_t sndstreamfade(int32_t updates, int32_t volume) {
  if (!sndisopen()) return -10;
  if (volume < 0 || volume > 127) return -8;
  AudioLock lock;
  svc.volume = static_cast<uint8_t>(volume);
  if (svc.voicehandle >= 0) sndfade(svc.voicehandle, updates, volume);
  return 0;
}

int32_t sndstreamstatus() {
  if (!sndisopen()) return -10;
  AudioLock lock;
  if (svc.state == kServiceIdle) return -14;
  return svc.blocksplayed;
}

int32_t sndstreamstart(CdStream* reader, int32_t prime, int32_t maxupdates, int32_t, int32_t endflag) {
  if (!sndisopen()) return -10;
  if (svc.attached) return -16;
  if (prime <= 0 || reader == nullptr) return -8;
  {
    AudioLock lock;
    if (svc.state != kServiceIdle) return -1;
    resetservice();
    svc.direct = true;
    svc.endflag = static_cast<uint8_t>(endflag != 0 ? 1 : 0);
    svc.reader = reader;
    svc.primetarget = prime;
    svc.holdcounter = 255;
    svc.headerseen = svc.previousseen = false;
    svc.dropping = false;
    svc.state = kServicePriming;
  }
  // Bounded by the mixer's updates and, should the mixer stand still, by
  // as many ticks.
  const uint64_t start = sndupdatecount();
  const int32_t frequency = std::max(timerfrequency.load(), 100);
  const int32_t ticks = static_cast<int32_t>(static_cast<int64_t>(std::max(maxupdates, 0)) * frequency / 100) + 1;
  for (int32_t t = 0; t < ticks; ++t) {
    servicesystemtasks(0);
    {
      AudioLock lock;
      // Enough blocks, or the track's end has come: no more will.
      if (svc.collected >= svc.primetarget || svc.endsseen > 0) break;
    }
    if (sndupdatecount() - start >= static_cast<uint64_t>(std::max(maxupdates, 0))) break;
    sleepticks(1);
  }
  AudioLock lock;
  return svc.collected;
}

int32_t sndstreamset(int32_t, int32_t volume) {
  if (!sndisopen()) return -10;
  AudioLock lock;
  if (svc.state == kServicePlaying) return -1;
  svc.volume = static_cast<uint8_t>(std::clamp(volume, 0, 127));
  svc.pan = 64;
  svc.bend = 64;
  svc.send = 255;
  const int32_t handle = startvoice();
  return handle < 0 ? -1 : handle;
}

uint8_t sndstreamstate() { return svc.state; }
int32_t sndstreamfilesqueued() { return svc.filesqueued; }
int32_t sndstreamfilesstarted() { return svc.filesstarted; }
int32_t sndstreamvoice() { return svc.voicehandle; }

void sndstreamreset() {
  if (svc.taskadded) delsystemtask(servicetask);
  if (sndexithooks().streamdetach == detachhook) sndexithooks().streamdetach = nullptr;
  if (sndstreamsupplier() == sndstreamsource) sndsetstreamsupplier(nullptr);
  if (sndspeechsupplier() == sndstreamsourcesized) sndsetspeechsupplier(nullptr);
  svc = StreamService{};
}
