// The movie player (prefix MOV): plays ".DCT" movie files, full screen or in
// a part of a front-end screen, blocking or in the background.
//
// A movie file is a run of chunks (4-byte tag, little-endian int32 size
// counting the 8 header bytes, payload) read by a data stream
// (sound/datastream.h). Video chunks, tag "mTCD" (0x4443546D), hold one
// intra-coded frame each: width at offset 12, height at 14, quantiser scale
// at 20, the bit stream from 24. The first video chunk's width and height
// hold for the whole movie. Chunks whose big-endian tag has "SC" in its upper
// half are the sound track: a secondary reader takes them and the stream
// voice plays them (sound/streamplay.h), and the sound paces the pictures;
// without a sound track (or when it cannot prime) the pictures run at 15
// frames a second on the timer.
//
// Frames are decoded into a frame buffer and a word buffer of the movie's
// size (the block "SHOWDCT") and converted straight onto the front page
// with the movie's scaling mode (graphics/fmv.h).
//
// The file is outside input: a chunk the stream reader cannot take (shorter
// than its header, past the file's end) ends the movie; a first video chunk
// whose width and height are not positive multiples of 16 within 640 x 480,
// or no video chunk at all, means the movie is not played; a later video
// chunk shorter than its 24-byte header is passed over; the decoder is
// bounded by the buffers' sizes.
//
// One movie at a time; main thread only (the stream reader runs its own
// thread and hands over whole chunks).
#pragma once

#include <cstdint>

struct CdStream;

// Entry points: file id is a row of the resource-file table; blocking 0
// plays in the background (a front-end task advances it each frame); mode
// 0..3 is the scaling mode (doubled for 1..3; lowered on slow processors);
// x or y below 0 centres the doubled picture, and the picture is kept on
// the screen at the right and the bottom.
// The result is the done flag: 1 when the movie was skipped, stalled or not
// played, 0 when it played to its end (a background movie answers 0 at once).
//
// With its sound track, not skippable.
int32_t MOVPlay(int32_t fileid, int32_t blocking, int32_t mode, int32_t x, int32_t y);
// With its sound track; Escape or a mouse button skips it.
int32_t MOVPlaySkippable(int32_t fileid, int32_t blocking, int32_t mode, int32_t x, int32_t y);
// Without sound; skippable.
int32_t MOVPlaySilent(int32_t fileid, int32_t blocking, int32_t mode, int32_t x, int32_t y);
// What the three run: sound wanted and skippable as given.
int32_t MOVPlayCommon(int32_t fileid, int32_t blocking, int32_t mode, int32_t x, int32_t y, bool sound,
                      bool skippable);

// MOVPlayCommon from the file's path on: after the entry points' key check
// and the music's fade (whose restart it still does).
int32_t MOVPlayFile(const char* path, int32_t blocking, int32_t mode, int32_t x, int32_t y, bool sound,
                    bool skippable);

// Ends a background movie now through its end handler (argument passed on);
// nothing without one.
void MOVService(int32_t argument);
// Hold and release a background movie's pictures and its stall timer (a
// playing sound track goes on).
void MOVPause();
void MOVResume();
// 1 while a movie plays, blocking or in the background.
int32_t MOVIsPlaying();

// ---- what the player calls in sound and the front end ------------------------------
//
// The player reaches the stream voice, the front-end music streamer and the
// front end's music choice through this table, named after the functions it
// holds. The game uses the real ones; tests put in recording ones so that a
// sound track's pace and the music's hand-over can be scripted.
struct MovieServices {
  int32_t (*sndstreamstart)(CdStream* reader, int32_t prime, int32_t maxupdates, int32_t unused, int32_t endflag);
  int32_t (*sndstreamset)(int32_t pan, int32_t volume);
  int32_t (*sndstreamstatus)();
  int32_t (*sndfxdone)(int32_t handle);
  // Detaches the movie's sound stream: stops the voice, gives back its blocks.
  void (*sndstreamdetach)();
  int32_t (*AUDStreamIsPlaying)();
  int32_t (*AUDStreamSetVolume)(int32_t percent, int32_t time);
  int32_t (*AUDStreamStop)();
  void (*AUDStreamShutdown)();
  int32_t (*AUDStreamInit)();
  void (*FEPlayMusic)(int32_t streamerresult);
};
// The game's table.
MovieServices MOVRealServices();
// Tests: the table the player uses from now on (the game's by default).
void MOVSetServices(const MovieServices& services);

// ---- state, for tests ------------------------------------------------------------------

struct MovieView {
  bool playing;
  bool background;
  bool soundplays;  // the sound track primed and paces the pictures
  bool done;
  bool endreached;
  int32_t x, y;
  int32_t width, height;
  int32_t mode;
  int32_t framesshown;    // frames taken in turn, dropped ones included
  int32_t framesdropped;  // passed over without decoding (behind the sound)
  int32_t blocksplayed;   // the most sound blocks seen played
};
MovieView MOVView();
// Forgets any movie (buffers and readers freed, the task removed) and puts
// the game's services back.
void MOVResetState();
