// The stream playback service: plays chunked audio files from a data stream
// (sound/datastream.h) chunk by chunk on one mixer voice, the stream voice.
//
// Chunks: "SCHl" (a "PT" header: the file's format and its blocks per second
// in tag 27; at most 92 bytes), "SCCl" (int32 data chunks of the file),
// "SCDl" (int32 sample count, then the codec's block), "SCLl" (int32 offset
// to read on from) and "SCEl" (end of the file).
//
// Two modes. Queued files (sndstreamattach, sndstreamqueue): music, ditties
// and commentary follow one another without gaps; files of the same format
// play on one voice, a format change drains the voice and starts the next.
// Direct (sndstreamstart, sndstreamset): the film player's sound track on a
// secondary reader, primed first and started on the player's word.
//
// The service is a system task every tick. It parses what the reader has
// delivered, keeps the data blocks queued for the stream voice's decoder,
// whose supplier is sndstreamsource, and serves file loads waiting for disk
// time (the disk-access hook): a load is let through when no stream plays,
// its cost is 0 or less, the reader is idle or waits for space, or the
// queued play time covers it.
//
// Hostile chunks: a header over 92 bytes or not a playable streamed "PT",
// and a data chunk whose payload cannot hold its sample count, are refused
// (-15); the file's data is then dropped until the next header. Unknown
// chunks are given back and skipped.
//
// Everything here runs inside the sound lock: the public calls and the task
// on the main thread, sndstreamsource inside the mix. All calls answer -10
// while the sound system is closed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sound/datastream.h"
#include "sound/patches.h"

inline constexpr int32_t kStreamHeaderMax = 92;
inline constexpr int32_t kStreamFileRing = 20;
inline constexpr int32_t kStreamMaxFiles = 18;
inline constexpr int32_t kStreamPrimeBlocks = 15;

// Service states.
inline constexpr uint8_t kServiceIdle = 0;
inline constexpr uint8_t kServicePriming = 1;
inline constexpr uint8_t kServicePlaying = 2;
inline constexpr uint8_t kServiceFormatChange = 3;

// Attaches a primary reader in queued-files mode with the voice parameters
// of params (255: the default). -16 when a stream is attached.
int32_t sndstreamattach(CdStream* reader, const EffectParams* params);
// Halts and detaches; -14 when nothing is attached.
int32_t sndstreamdetach();
// Queues a file, from its start (offset 0) or as a collection entry at an
// offset. -13 when 18 files are queued or started or the reader has no free
// command records, -14 when nothing is attached, -8 for a missing name or
// one longer than a command record holds.
int32_t sndstreamqueue(const char* name, int32_t offset);
// Stops the voice, gives every block back, clears the counts; 0.
int32_t sndstreamhalt();
// Holds playback, once the next file's header has been read, until bytes
// are buffered (or the reader waits for space). -13 when a hold is set.
int32_t sndstreamhold(int32_t bytes);
// Files queued and started, and the play time left of the current file in
// milliseconds; -14 (both 0) when idle.
int32_t sndstreamgetpos(int32_t* files, int32_t* milliseconds);
// Fades the stream voice to volume (0..127, else -8) over updates.
int32_t sndstreamfade(int32_t updates, int32_t volume);
// Blocks played; -14 when idle.
int32_t sndstreamstatus();
// Direct mode: primes prime blocks from reader, running the system tasks
// until they are there, the track's end chunk has come, the mixer has run
// maxupdates updates, or as many ticks have passed. The blocks collected; -16 when attached, -8 for a prime
// count of 0 or less, -1 when not idle. endflag 0: the block before an
// "SCEl" is the last, and the voice ends after it.
int32_t sndstreamstart(CdStream* reader, int32_t prime, int32_t maxupdates, int32_t unused, int32_t endflag);
// Starts the primed voice at volume: its handle (watch it with sndfxdone);
// -1 while playing or when it cannot start.
int32_t sndstreamset(int32_t unused, int32_t volume);
// The blocks left to play of the current file (minus 1 while the voice
// repeats silence); -10 closed, -14 idle or priming.
int32_t sndstreamblocksleft();
// The supplier of the streamed decoders (pcmdecode.h).
int32_t sndstreamsource(const void** data, int32_t* frames);
// The same for the streamed speech decoders (speech.h), with the block's
// size in bytes.
int32_t sndstreamsourcesized(const void** data, int32_t* frames, int32_t* bytes);

// The service's state, for tests and the audio layer.
uint8_t sndstreamstate();
int32_t sndstreamfilesqueued();
int32_t sndstreamfilesstarted();
int32_t sndstreamvoice();
// The log of the files played (for tests and the match runner; off by
// default): each line the timer tick, then "queue FILE OFFSET", "refused RC
// FILE OFFSET", "begin" (a file's first block to the decoder), "end" (the
// voice leaves its last block: the queue's last block stays, as silence,
// until another file comes) or "halt" ("halt (a file cut)" when one was
// playing).
// Turning it on or off empties it.
void sndstreamsetlog(bool on);
const std::vector<std::string>& sndstreamlog();
// Tests: forgets everything without touching the reader or the voice.
void sndstreamreset();
