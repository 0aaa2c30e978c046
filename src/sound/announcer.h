// The arena announcer (SPEECH, prefix AUDSpeech): sentences made of recorded
// clips. In a match it announces goals with their assists, penalties,
// penalty shots and the last minute of a period; in the front end it speaks
// the introduction before a match. The same sub-system plays the period
// horn as the audio layer's one-shot clip.
//
// A sentence is a clip list built from index tables (which clip of a speech
// archive says which team, number, name or phrase); the clips are read
// asynchronously from the archive into blocks of their own, added as
// patches to a 12-entry speech bank and handed in order to the clip
// sequencer (clips.h), which plays them back to back. The audio layer's
// service task (AUDService, every 10 ticks) moves a sentence along:
// AUDSpeechStep queues each clip once its read has completed and ends the
// sentence once the sequencer has played it.
//
// Where SPEECH lives (files of src/sound/):
//   AUDSpeechInit ... AUDSpeechStep, AUDRinkSpeech*  announcer.cpp
//   AUDSpeechBuildClips, the penalty clip table, the test aid
//              announcer_clips.cpp
//
// Bank modes: 1..4; mode 2 is the front end (the intro archive, file row
// 70, "Frontend Speech Volume", clips joined end to end), any other mode
// the arena (the language's rink speech archive, "Rink Speech Volume",
// each clip starting when the one before has one second left).
//
// Results: 0, -1 SPEECH not ready (AUDSpeechInit: the driver closed), -2
// the clip list could not be built, -4 a bad argument.
//
// Everything runs on the main thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// ---- sentences ---------------------------------------------------------------------

inline constexpr int32_t kSpeechKinds = 6;
inline constexpr int32_t kSpeechHorn = 5;
inline constexpr int32_t kSpeechMaxClips = 9;
inline constexpr int32_t kSpeechPatches = 12;
inline constexpr int32_t kSpeechFrontEndMode = 2;
// Start thresholds of the sequencer (hundredths of a second left).
inline constexpr int32_t kSpeechArenaThreshold = 100;
inline constexpr int32_t kSpeechFrontEndThreshold = 0;
// File rows: the front end's intro archive and the period horn.
inline constexpr int32_t kSpeechFrontEndRow = 70;
inline constexpr int32_t kSpeechHornRow = 131;

// The arguments of a sentence, by kind (values the caller does not use are
// ignored). Sides are 0 home, 1 away; slots are roster slots 0..19 of the
// match's game block (pggame, match/playgame.h); a slot outside it, or a
// player whose sweater number is above 99, is a missing clip.
//   0 the front-end introduction: v[0] the first team's index (its intro
//     count: 2, 1 for teams 26 and 27, 4 for 46 and above, which say
//     "TIKV<n>"), v[1] the game number (0: none), v[2] the context (0
//     "TIGAME", 1..7 "TICUP<n>", 8..10 "TIZEB<n>", 11..13 "TITOU<n>");
//     code[0] the first team's clip code (three letters or digits),
//     code[1] team A's, code[2] team B's; any other code finds no clip.
//   1 one minute left: v[0] the period index (0, 1, 2; later ones share a
//     clip).
//   2 goal: v[0] assists 0..2, v[1] side, v[2] scorer, v[3] first
//     assistant, v[4] second assistant.
//   3 penalty: v[0] side, v[1] 1 for one player (else two), v[2] the
//     player, v[3] his penalty code (kind in the low byte, variant in the
//     second), v[4] the second player, v[5] the second penalty code.
//   4 penalty shot: v[0] side, v[1] nonzero adds the goalie part, v[2] the
//     shooter, v[3] the goalie (of the other side).
//   5 the period horn: none.
struct SpeechArgs {
  std::array<int32_t, 6> v{};
  std::array<const char*, 3> code{};
};

// The sentence's clip list, one 12-byte entry per clip (kept in memory
// only, in a block tagged "Offset list").
struct PlayerSpeechClip {
  int32_t offset;  // in the archive; 0: the clip is missing
  int32_t size;    // bytes; 0: the clip is skipped
  int32_t word;    // while building a flag; then the clip's read request
};
static_assert(sizeof(PlayerSpeechClip) == 12);
static_assert(offsetof(PlayerSpeechClip, size) == 4 && offsetof(PlayerSpeechClip, word) == 8);

// Starts SPEECH in a bank mode: 0 (at once when already started), -1 with
// the driver closed, -4 for banks outside 1..4. Installs the clip sequencer
// at "Rink Speech Volume", builds the speech bank ("Speech Bank") and the
// patch table ("Speech Patches"), clears the done hook.
int32_t AUDSpeechInit(int32_t banks);
// Stops a playing sentence in the arena mode, cancels its pending reads,
// releases the speech bank and frees every block SPEECH holds; ends the
// clip sequencer. A no-op when not started.
void AUDSpeechShutdown();
// Shutdown and start again in another mode; -4 outside 1..4.
int32_t AUDSpeechReinit(int32_t banks);
// The function called once when the current sentence ends or fails to
// start. It is cleared before the call, so a hook may start the next
// sentence and set a new hook.
using SpeechDoneHook = void (*)();
void AUDSpeechSetDoneHook(SpeechDoneHook hook);

// Starts a sentence (see SpeechArgs). Kinds 0..4 do nothing (0) while a
// sentence runs, and in the front-end mode for every kind but 0. -2 (the
// done hook called at once) when the clip list cannot be built; -4 for a
// kind outside 0..5.
int32_t AUDSpeechPlay(int32_t kind, const SpeechArgs& args);
// True while the clip sequencer plays.
bool AUDSpeechIsPlaying();
// Stops the sequencer and counts every clip as queued, so that the next
// service run ends the sentence (and calls the done hook); 0.
int32_t AUDSpeechStop();
// Remembers percent (clamped to 0..100) and fades the sequence to it over
// steps sound updates; AUDSpeechFade uses 25 steps unless told otherwise.
int32_t AUDSpeechSetVolume(int32_t percent, int32_t steps);
void AUDSpeechFade(int32_t percent, int32_t steps = 25);
int32_t AUDSpeechGetVolume();

// The rink speech tables of the current "Language" (index and size table,
// 32-bit clip offsets into the archive and sizes, numbered alike): 1 when
// both are loaded, 0 otherwise. AUDRinkSpeechFree frees them.
int32_t AUDRinkSpeechLoad();
void AUDRinkSpeechFree();
// The rows of a language: archive, index table, size table; false for a
// language outside 0..3.
struct RinkSpeechRows {
  int32_t archive, index, size;
};
bool AUDRinkSpeechRows(int32_t language, RinkSpeechRows* rows);
// Clip k of the loaded tables: true with its offset and size; false (both
// 0) when the tables are not loaded, k lies beyond them, its offset is 0,
// or its place (offset + size) does not fit 31 bits.
bool AUDRinkClip(int32_t k, int32_t* offset, int32_t* size);

// ---- the audio layer's service ---------------------------------------------------------

// True while a sentence runs.
bool AUDSpeechRunning();
// The announcer step of AUDService.
void AUDSpeechStep();

// ---- clip lists ------------------------------------------------------------------------

// Builds the clip list of a sentence of kind 0..4 into list
// (kSpeechMaxClips entries): the clip count, or -2 when the list cannot be
// built (kind 0: a clip missing from the intro archive; kinds 2..4: no game
// block). Kind 0 looks clips up by name in the intro archive; kinds 1..4 in
// the loaded rink speech tables.
// What a sentence says, entry by entry: the rink clip number of each entry
// of kinds 1..4 (-1: skipped) and the intro archive's entry name of each
// entry of kind 0 ("": skipped). AUDSpeechBuildClips fills it when given
// one.
struct SpeechSentence {
  int32_t kind = -1;
  int32_t count = 0;
  std::array<int32_t, kSpeechMaxClips> clip{};
  std::array<std::array<char, 16>, kSpeechMaxClips> name{};
};

int32_t AUDSpeechBuildClips(PlayerSpeechClip* list, int32_t kind, const SpeechArgs& args,
                            SpeechSentence* said = nullptr);

// Called once for every sentence AUDSpeechPlay starts, with what it says
// as its reads are queued (a clip whose read is refused then is skipped;
// dropped requests and sentences that cannot be built are not reported).
// Tools list what the announcer says with it; null: none.
using SpeechWatch = void (*)(const SpeechSentence& sentence);
void AUDSpeechSetWatch(SpeechWatch watch);

// The clip counts of kinds 0..4.
inline constexpr std::array<int32_t, 5> kSpeechClipCounts = {5, 1, 9, 9, 6};

// Rink clip numbers.
inline constexpr int32_t kClipShotConnector = 0;
inline constexpr int32_t kClipSecondAssist = 2;
inline constexpr int32_t kClipSecondPenalty = 3;
inline constexpr int32_t kClipFirstAssist = 4;
inline constexpr int32_t kClipMinuteLeft = 7;       // + period 0..2
inline constexpr int32_t kClipMinuteLeftLater = 12;
inline constexpr int32_t kClipPenaltyTwo = 10;
inline constexpr int32_t kClipPenaltyOne = 11;
inline constexpr int32_t kClipNumberEnd = 15;   // + number
inline constexpr int32_t kClipNumberOn = 117;   // + number
inline constexpr int32_t kClipPenaltyFirst = 217;
inline constexpr int32_t kClipPenaltyLast = 286;
inline constexpr int32_t kClipTeam = 287;       // + 3 team: goal, penalty, penalty shot
inline constexpr int32_t kClipTeams = 48;
inline constexpr int32_t kClipNameEnd = 434;    // + 2 code
inline constexpr int32_t kClipNameOn = 435;     // + 2 code
inline constexpr int32_t kClipNameCodes = 4096;
inline constexpr int32_t kRinkClipCount = kClipNameEnd + 2 * kClipNameCodes;

// Penalty clips: 14 kinds of 5 variants (0 two minutes, 1 two minutes
// flagged, 2 four, 3 five, 4 five flagged), index kind x 5 + variant.
inline constexpr int32_t kSpeechPenaltyKinds = 14;
inline constexpr int32_t kSpeechPenaltyVariants = 5;
extern const std::array<uint16_t, kSpeechPenaltyKinds * kSpeechPenaltyVariants> AUDPenaltyClipTable;
// The clip of a penalty code, -1 when the code is outside the table.
int32_t AUDPenaltyClip(int32_t code);

// Intro clip names of kind 0: the number of intros of a team, and the
// context names.
int32_t AUDIntroCount(int32_t team);
inline constexpr int32_t kSpeechContexts = 14;
extern const std::array<const char*, kSpeechContexts> AUDIntroContexts;

// ---- tests ---------------------------------------------------------------------------------

// The test aid: fills the first three roster slots of each team of the
// game block with random sweater numbers 0..99 and name codes, and both
// team indices with random values 0..29 (C library rand). Nothing in the
// game calls it.
namespace db {
struct ConstructedGame;
}
void AUDSpeechRandomTeams(db::ConstructedGame* game);

// The asynchronous reads a sentence makes, replaceable for tests: open an
// archive by file row (1 queued), read count bytes at offset into buffer
// (a request id above 0, else refused), a request's state (1 done, 0
// pending, -1 failed; a finished request is forgotten once answered), and
// cancel one (waits while it is being read).
struct SpeechReader {
  int32_t (*open)(int32_t row);
  int32_t (*read)(int32_t offset, void* buffer, int32_t count);
  int32_t (*status)(int32_t id);
  void (*cancel)(int32_t id);
};
// null restores the engine's reader.
void AUDSpeechSetReader(const SpeechReader* reader);

// What SPEECH holds, for tests.
struct SpeechView {
  bool started;   // AUDSpeechInit has run
  int32_t mode;
  bool running;
  bool sequencerstarted;
  int32_t count;  // clips of the sentence
  int32_t next;   // the next clip to queue
  int32_t volume; // remembered percent
  int32_t bank;   // speech bank handle, -1 none
  int32_t patches;  // patches in the speech bank
  int32_t tables;   // rink table entries (0: not loaded)
  int32_t queued;   // clips handed to the sequencer in this sentence
};
SpeechView AUDSpeechView();
// The clip list of the running sentence (null when none).
const PlayerSpeechClip* AUDSpeechClips();
// Forgets everything without touching the sound library (tests).
void AUDResetSpeech();
