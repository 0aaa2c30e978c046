// Stand-ins of what is not yet built of the commentary (sound/commentary.h):
// the play-by-play entry. Calls are recorded in the commentary log; nothing
// is said.
#include "sound/commentary.h"

#include <cstdio>
#include <cstring>

#include "shell/gameinfo.h"
#include "sound/commentary_testseam.h"

#include <initializer_list>

namespace {
// Points are fields of packed match records and may sit at odd addresses.
template <class T>
T readpoint(const T* p) {
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}
}  // namespace

void CDMResetState() { commentarycalls().clear(); }
void AUDMuteCommentary(int muted) { commentarycalls().push_back("AUDMuteCommentary " + std::to_string(muted)); }


void PBPEvent(uint32_t code, std::initializer_list<PBPArg> args) {
  std::string line = "PBPEvent " + std::to_string(code - 0xA0000000u);
  for (const PBPArg& a : args) {
    if (a.kind == PBPArg::kPlayer)
      line += a.player ? " rec" + std::to_string(a.player->word0 & 0xFFF) : " rec-";
    else if (a.kind == PBPArg::kPoint)
      line += a.point ? " @" + std::to_string(readpoint<int32_t>(a.point)) : " @-";
    else if (a.kind == PBPArg::kPoint16)
      line += a.point16 ? " @" + std::to_string(readpoint<int16_t>(a.point16)) : " @-";
    else
      line += " " + std::to_string(a.value);
  }
  commentarycalls().push_back(line);
}
int32_t PBPShotKind(int32_t code) {
  if (code == 4096) return 1;
  return code == 4098 ? 4 : 2;
}

