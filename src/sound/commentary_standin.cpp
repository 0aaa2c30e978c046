// Stand-ins of the commentary manager (sound/commentary.h): calls recorded,
// nothing queued, nothing said.
#include "sound/commentary.h"

#include <cstdio>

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
