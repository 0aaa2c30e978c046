// The announcer's clip lists: which clip of the speech archive says each
// part of a sentence, with the rules that skip missing clips and turn a
// number into its sentence-ending form when the name after it is missing.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cmn/archive.h"
#include "match/playgame.h"
#include "shell/gameinfo.h"
#include "shell/resfile.h"
#include "sound/announcer.h"
#include "sound/audiolayer.h"

// Kinds 0..2 as the installation gives them; the others follow the same
// pattern over the rest of clips 217..286: each kind's two-minute clips in
// pairs, its four-minute clip, its two five-minute clips.
const std::array<uint16_t, kSpeechPenaltyKinds * kSpeechPenaltyVariants> AUDPenaltyClipTable = {
    218, 217, 249, 261, 260,  // 0
    220, 219, 250, 262, 263,  // 1
    222, 221, 251, 264, 265,  // 2
    224, 223, 252, 266, 267,  // 3
    226, 225, 253, 268, 269,  // 4
    228, 227, 254, 270, 271,  // 5
    230, 229, 255, 272, 273,  // 6
    232, 231, 256, 274, 275,  // 7
    234, 233, 257, 276, 277,  // 8
    236, 235, 258, 278, 279,  // 9
    238, 237, 259, 280, 281,  // 10
    240, 239, 245, 282, 283,  // 11
    242, 241, 246, 284, 285,  // 12
    244, 243, 247, 286, 248,  // 13
};

const std::array<const char*, kSpeechContexts> AUDIntroContexts = {
    "TIGAME", "TICUP1", "TICUP2", "TICUP3", "TICUP4", "TICUP5", "TICUP6", "TICUP7",
    "TIZEB1", "TIZEB2", "TIZEB3", "TITOU1", "TITOU2", "TITOU3",
};

int32_t AUDPenaltyClip(int32_t code) {
  const int32_t kind = code & 0xFF;
  const int32_t variant = (code >> 8) & 0xFF;
  if (kind >= kSpeechPenaltyKinds || variant >= kSpeechPenaltyVariants) return -1;
  return AUDPenaltyClipTable[static_cast<size_t>(kind * kSpeechPenaltyVariants + variant)];
}

int32_t AUDIntroCount(int32_t team) {
  if (team == 26 || team == 27) return 1;
  if (team >= 46) return 4;
  return 2;
}

namespace {

// ---- the rink sentences ----

// The list being built and the clip numbers its entries came from.
struct Builder {
  PlayerSpeechClip* list;
  int32_t count;
  SpeechSentence* said;  // may be null

  void skip(int32_t i) {
    list[i] = {0, 0, 0};
    if (said) said->clip[static_cast<size_t>(i)] = -1;
  }
  // Entry i says rink clip k (a negative k is a missing clip). False when
  // the clip is missing: the entry is then skipped.
  bool put(int32_t i, int32_t k) {
    int32_t offset = 0, size = 0;
    if (k < 0 || !AUDRinkClip(k, &offset, &size)) {
      skip(i);
      return false;
    }
    list[i] = {offset, size, 0};
    if (said) said->clip[static_cast<size_t>(i)] = k;
    return true;
  }
};

// A player of the game block: his sweater number (-1 when above 99) and
// name code; false for a side or slot outside the block.
struct Speaker {
  int32_t number = -1;
  int32_t code = -1;
};

Speaker speaker(const db::ConstructedGame& game, int32_t side, int32_t slot) {
  Speaker s;
  if (side < 0 || side > 1 || slot < 0 || slot >= db::kDressed) return s;
  const db::DressedPlayer& p = game.side[side].player[slot];
  s.number = p.number <= 99 ? p.number : -1;
  s.code = static_cast<int32_t>((p.word0 >> 12) & 0xFFF);
  return s;
}

int32_t teamclip(const db::ConstructedGame& game, int32_t side, int32_t form) {
  if (side < 0 || side > 1) return -1;
  const int32_t t = game.side[side].team;
  return t < kClipTeams ? kClipTeam + 3 * t + form : -1;
}

int32_t numberon(const Speaker& s) { return s.number < 0 ? -1 : kClipNumberOn + s.number; }
int32_t numberend(const Speaker& s) { return s.number < 0 ? -1 : kClipNumberEnd + s.number; }
int32_t nameon(const Speaker& s) { return s.code < 0 ? -1 : kClipNameOn + 2 * s.code; }
int32_t nameend(const Speaker& s) { return s.code < 0 ? -1 : kClipNameEnd + 2 * s.code; }

// A number and the name after it at entries i and i + 1. A name that ends
// the sentence and is missing makes the number the sentence-ending form.
void numbername(Builder& b, int32_t i, const Speaker& s, bool ends) {
  const bool named = b.put(i + 1, ends ? nameend(s) : nameon(s));
  b.put(i, ends && !named ? numberend(s) : numberon(s));
}

int32_t buildgoal(Builder& b, const db::ConstructedGame& game, const SpeechArgs& a) {
  const int32_t assists = a.v[0];
  const int32_t side = a.v[1];
  if (assists < 0 || assists > 2 || side < 0 || side > 1) return -2;
  b.put(0, teamclip(game, side, 0));
  numbername(b, 1, speaker(game, side, a.v[2]), assists == 0);
  if (assists == 0) return b.count;
  b.put(3, kClipFirstAssist);
  numbername(b, 4, speaker(game, side, a.v[3]), assists == 1);
  if (assists == 1) return b.count;
  b.put(6, kClipSecondAssist);
  numbername(b, 7, speaker(game, side, a.v[4]), true);
  return b.count;
}

int32_t buildpenalty(Builder& b, const db::ConstructedGame& game, const SpeechArgs& a) {
  const int32_t side = a.v[0];
  const bool one = a.v[1] == 1;
  if (side < 0 || side > 1) return -2;
  b.put(0, teamclip(game, side, 1));
  b.put(1, one ? kClipPenaltyOne : kClipPenaltyTwo);
  numbername(b, 2, speaker(game, side, a.v[2]), false);
  b.put(4, AUDPenaltyClip(a.v[3]));
  if (one) return b.count;
  b.put(5, kClipSecondPenalty);
  numbername(b, 6, speaker(game, side, a.v[4]), false);
  b.put(8, AUDPenaltyClip(a.v[5]));
  return b.count;
}

int32_t buildshot(Builder& b, const db::ConstructedGame& game, const SpeechArgs& a) {
  const int32_t side = a.v[0];
  if (side < 0 || side > 1) return -2;
  b.put(0, teamclip(game, side, 2));
  numbername(b, 1, speaker(game, side, a.v[2]), false);
  if (a.v[1] == 0) return b.count;
  b.put(3, kClipShotConnector);
  numbername(b, 4, speaker(game, 1 - side, a.v[3]), true);
  return b.count;
}

// ---- the front-end introduction ----

// A team clip code: exactly three letters or digits (the custom teams'
// codes end in a digit).
bool teamcode(const char* code) {
  if (code == nullptr) return false;
  for (int32_t i = 0; i < 3; ++i) {
    const char c = code[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return code[3] == 0;
}

// Entry i is the intro archive's clip of that name: false when the name
// did not fit or the archive has no such entry.
bool findintro(PlayerSpeechClip* list, SpeechSentence* said, int32_t i, const char* name, int32_t written,
               size_t room) {
  list[i] = {0, 0, 0};
  if (written < 0 || static_cast<size_t>(written) >= room) return false;
  int32_t length = 0, offset = 0;
  if (AUDBigFileFind(name, &length, &offset) != 1 || offset <= 0 || length <= 0) return false;
  list[i] = {offset, length, 0};
  if (said) std::snprintf(said->name[static_cast<size_t>(i)].data(), said->name[0].size(), "%s", name);
  return true;
}

int32_t buildintro(PlayerSpeechClip* list, SpeechSentence* said, const SpeechArgs& a) {
  for (int32_t i = 0; i < kSpeechClipCounts[0]; ++i) list[i] = {0, 0, 0};
  const int32_t team = a.v[0];
  const int32_t game = a.v[1];
  const int32_t context = a.v[2];
  // Look the names up in the intro archive, then give the caller's current
  // archive back.
  const std::string before = getbigfilename() ? getbigfilename() : "";
  if (RFSetBigByRow(kSpeechFrontEndRow) == nullptr) {
    setbigfile(before.empty() ? nullptr : before.c_str());
    return -2;
  }
  char name[16];
  bool good = team >= 0;
  if (good) {
    const int32_t pick = 1 + std::rand() % AUDIntroCount(team);
    int32_t n = -1;
    if (team >= 46)
      n = std::snprintf(name, sizeof name, "TIKV%d.PAT", pick);
    else if (teamcode(a.code[0]))
      n = std::snprintf(name, sizeof name, "TI%s%d.PAT", a.code[0], pick);
    good = findintro(list, said, 0, name, n, sizeof name);
  }
  if (good && game >= 1)
    good = findintro(list, said, 1, name, std::snprintf(name, sizeof name, "%s%d.PAT", "TIGAME", game), sizeof name);
  if (good) {
    const bool known = context >= 0 && context < kSpeechContexts;
    const int32_t n = known ? std::snprintf(name, sizeof name, "%s.PAT", AUDIntroContexts[static_cast<size_t>(context)]) : -1;
    good = findintro(list, said, 2, name, n, sizeof name);
  }
  for (int32_t i = 0; good && i < 2; ++i) {
    const char* code = a.code[static_cast<size_t>(1 + i)];
    const int32_t n = teamcode(code) ? std::snprintf(name, sizeof name, "T%c%s.PAT", i == 0 ? 'A' : 'H', code) : -1;
    good = findintro(list, said, 3 + i, name, n, sizeof name);
  }
  setbigfile(before.empty() ? nullptr : before.c_str());
  return good ? kSpeechClipCounts[0] : -2;
}

}  // namespace

int32_t AUDSpeechBuildClips(PlayerSpeechClip* list, int32_t kind, const SpeechArgs& args, SpeechSentence* said) {
  if (list == nullptr || kind < 0 || kind > 4) return -2;
  if (said) {
    *said = SpeechSentence{};
    said->kind = kind;
    said->count = kSpeechClipCounts[static_cast<size_t>(kind)];
    said->clip.fill(-1);
  }
  if (kind == 0) return buildintro(list, said, args);
  Builder b{list, kSpeechClipCounts[static_cast<size_t>(kind)], said};
  for (int32_t i = 0; i < b.count; ++i) b.skip(i);
  // Without tables nothing can be said.
  if (AUDSpeechView().tables == 0) return -2;
  if (kind == 1) {
    const int32_t period = args.v[0];
    b.put(0, period >= 0 && period <= 2 ? kClipMinuteLeft + period : kClipMinuteLeftLater);
    return b.count;
  }
  if (pggame == nullptr) return -2;
  const db::ConstructedGame& game = pggame->game;
  if (kind == 2) return buildgoal(b, game, args);
  if (kind == 3) return buildpenalty(b, game, args);
  return buildshot(b, game, args);
}

void AUDSpeechRandomTeams(db::ConstructedGame* game) {
  if (game == nullptr) return;
  for (db::TeamBlock& team : game->side) {
    team.team = static_cast<uint8_t>(std::rand() % 30);
    for (int32_t i = 0; i < 3; ++i) {
      db::DressedPlayer& p = team.player[i];
      p.number = static_cast<uint8_t>(std::rand() % 100);
      p.word0 = (p.word0 & ~0xFFF000u) | (static_cast<uint32_t>(std::rand() % kClipNameCodes) << 12);
    }
  }
}
