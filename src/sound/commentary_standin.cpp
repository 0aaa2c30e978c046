// Stand-ins of the commentary manager (sound/commentary.h): calls recorded,
// nothing queued, nothing said.
#include "sound/commentary.h"

#include <cstdio>
#include <cstring>

#include "shell/gameinfo.h"

#include <initializer_list>

namespace {
std::vector<std::string> calls;

int post(int event, std::initializer_list<int32_t> args) {
  char id[16];
  std::snprintf(id, sizeof id, "PBPPost%03d", event);
  std::string line = id;
  for (int32_t a : args) line += " " + std::to_string(a);
  calls.push_back(line);
  return 0;
}
// Points are fields of packed match records and may sit at odd addresses.
template <class T>
T readpoint(const T* p) {
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}
}  // namespace

std::vector<std::string>& commentarycalls() { return calls; }
void CDMResetState() { calls.clear(); }
int pbpservice() { return 0; }
int PBPQueued() { return 0; }
int pbpdispatch() { return 0; }
void AUDMuteCommentary(int muted) { calls.push_back("AUDMuteCommentary " + std::to_string(muted)); }
int PBPPost230(int32_t a1, int32_t a2, int32_t a3) { return post(230, {a1, a2, a3}); }
int PBPPost232(int32_t a1, int32_t a2, int32_t a3) { return post(232, {a1, a2, a3}); }
int PBPPost234(int32_t a1, int32_t a2, int32_t a3) { return post(234, {a1, a2, a3}); }
int PBPPost237(int32_t a1, int32_t a2) { return post(237, {a1, a2}); }
int PBPPost239() { return post(239, {}); }
int PBPPost241(int32_t a1) { return post(241, {a1}); }
int PBPPost245(int32_t a1, int32_t a2, int32_t a3) { return post(245, {a1, a2, a3}); }
int PBPPost247(int32_t a1, int32_t a2, int32_t a3) { return post(247, {a1, a2, a3}); }
int PBPPost249(int32_t a1, int32_t a2) { return post(249, {a1, a2}); }
int PBPPost250(int32_t a1, int32_t a2, int32_t a3) { return post(250, {a1, a2, a3}); }
int PBPPost253(int32_t a1, int32_t a2, int32_t a3) { return post(253, {a1, a2, a3}); }
int PBPPost255(int32_t a1, int32_t a2) { return post(255, {a1, a2}); }
int PBPPost258(int32_t a1, int32_t a2) { return post(258, {a1, a2}); }
int PBPPost260(int32_t a1, int32_t a2) { return post(260, {a1, a2}); }
int PBPPost262(int32_t a1) { return post(262, {a1}); }
int PBPPost265(int32_t a1, int32_t a2, int32_t a3) { return post(265, {a1, a2, a3}); }
int PBPPost266(int32_t a1, int32_t a2) { return post(266, {a1, a2}); }
int PBPPost268(int32_t a1, int32_t a2, int32_t a3) { return post(268, {a1, a2, a3}); }
int PBPPost270(int32_t a1, int32_t a2, int32_t a3) { return post(270, {a1, a2, a3}); }
int PBPPost272(int32_t a1) { return post(272, {a1}); }
int PBPPost276(int32_t a1, int32_t a2, int32_t a3) { return post(276, {a1, a2, a3}); }
int PBPPost283(int32_t) { return post(283, {}); }
int PBPPost285(int32_t a1) { return post(285, {a1}); }
int PBPPost287(int32_t a1) { return post(287, {a1}); }
int PBPPost289(int32_t a1, int32_t a2, int32_t a3) { return post(289, {a1, a2, a3}); }
int PBPPost294(int32_t a1) { return post(294, {a1}); }
int PBPPost295(int32_t a1, int32_t a2, int32_t a3) { return post(295, {a1, a2, a3}); }
int PBPPost297(int32_t a1) { return post(297, {a1}); }
int PBPPost301(int32_t a1, int32_t a2, int32_t a3, int32_t a4) { return post(301, {a1, a2, a3, a4}); }
int PBPPost303(int32_t a1) { return post(303, {a1}); }
int PBPPost305(int32_t a1) { return post(305, {a1}); }

int PBPPlayerSpeechId(const db::DressedPlayer*) { return -1; }
int PBPPlayerSpeechIdAlt(const db::DressedPlayer*) { return -1; }
int PBPTeamSpeechId(int) { return -1; }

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
  calls.push_back(line);
}
void pbpsetmode(int32_t mode) { calls.push_back("pbpsetmode " + std::to_string(mode)); }
void PBPForce() { calls.push_back("PBPForce"); }
int32_t PBPShotKind(int32_t code) {
  if (code == 4096) return 1;
  return code == 4098 ? 4 : 2;
}
void PBPSetParam(int32_t kind, int32_t value) {
  calls.push_back("PBPSetParam " + std::to_string(kind) + " " + std::to_string(value));
}
int32_t PBPStreamPosition() { return 0; }
void PBPStreamStop() { calls.push_back("PBPStreamStop"); }

int PBPPost005(int32_t a1, int32_t a2, int32_t a3, int32_t a4) { return post(5, {a1, a2, a3, a4}); }
int PBPPost007(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5) {
  return post(7, {a1, a2, a3, a4, a5});
}
int PBPPost104(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5) {
  return post(104, {a1, a2, a3, a4, a5});
}
int PBPPost121(int32_t a1, int32_t a2) { return post(121, {a1, a2}); }
int PBPPost131(int32_t a1, int32_t a2, int32_t a3) { return post(131, {a1, a2, a3}); }
int PBPPost132(int32_t a1, int32_t a2) { return post(132, {a1, a2}); }
int PBPPost136(int32_t a1, int32_t a2, int32_t a3) { return post(136, {a1, a2, a3}); }
int PBPPost140() { return post(140, {}); }
int PBPPost142(int32_t a1, int32_t a2, int32_t a3, int32_t a4) { return post(142, {a1, a2, a3, a4}); }
int PBPPost145(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5) {
  return post(145, {a1, a2, a3, a4, a5});
}
int PBPPost263(int32_t a1) { return post(263, {a1}); }
int PBPPost299() { return post(299, {}); }
int PBPPost307(int32_t a1) { return post(307, {a1}); }
int PBPPost309(int32_t a1, int32_t a2) { return post(309, {a1, a2}); }
int PBPPost315(int32_t a1, int32_t a2) { return post(315, {a1, a2}); }
int PBPPost320(int32_t a1, int32_t a2, int32_t a3) { return post(320, {a1, a2, a3}); }
int PBPPost322(int32_t a1, int32_t a2, int32_t a3) { return post(322, {a1, a2, a3}); }
int PBPPost334(int32_t a1, int32_t a2) { return post(334, {a1, a2}); }
