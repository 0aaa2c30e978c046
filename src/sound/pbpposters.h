// The commentary event posters: one function per commentary event id, each
// building one commentary event (the id, then its arguments in order, the
// remaining slots 0) and handing it to the request queue (pbpqueue.h). They
// are the only place where event ids are written; each answers what the
// queue answers (0). Nothing is checked or converted: callers pass name
// samples, team samples and kind bits as their own reports define them.
//
// kPbpPosters lists every id with its number of argument slots; the named
// functions are checked against it when they are compiled. The poster of
// event 283 takes one argument and ignores it.
#pragma once

#include <array>
#include <cstdint>

// Declares the calls through which game reports raise commentary events, beside a compile-time
// table of how many arguments each id carries. A report calls a poster, the poster puts its id in
// v[0] of a CommentaryEvent and its arguments from v[1] on, and pbppostevent then decides whether
// the event is stored. The table is searched by id through pbppostslots. An id therefore has its
// count stated twice, in its table row and in its parameter list, and the two have to change
// together.
struct PbpPosterInfo {
  int16_t id;
  int8_t slots;  // argument slots filled
};

// The size has to follow the rows: one row too many does not compile, while one too few leaves a
// last element of {0, 0} without any error. Ids ascend with gaps (40 is followed by 50), but the
// lookup does not depend on the order. The largest count is 9, for event 0, which fits the eleven
// argument places of CommentaryEvent.
inline constexpr std::array<PbpPosterInfo, 128> kPbpPosters{{
    {0, 9}, {1, 5}, {2, 6}, {3, 3}, {4, 3}, {5, 4}, {6, 3}, {7, 5}, {8, 3}, {9, 3}, {10, 5}, {11, 3}, {12, 3},
    {13, 4}, {14, 4}, {15, 1}, {16, 2}, {17, 2}, {18, 4}, {19, 6}, {20, 4}, {21, 6}, {22, 3}, {23, 4}, {24, 5},
    {25, 2}, {26, 5}, {27, 3}, {28, 6}, {29, 3}, {30, 6}, {31, 2}, {32, 3}, {33, 2}, {34, 3}, {35, 3}, {36, 1},
    {37, 1}, {38, 2}, {39, 0}, {40, 3}, {50, 3}, {53, 2}, {55, 3}, {57, 3}, {58, 2}, {64, 2}, {74, 2}, {77, 3},
    {83, 2}, {85, 2}, {88, 4}, {97, 4}, {102, 0}, {104, 5}, {112, 3}, {119, 3}, {120, 0}, {121, 2}, {122, 3},
    {131, 3}, {132, 2}, {136, 3}, {140, 0}, {142, 4}, {145, 5}, {230, 3}, {232, 3}, {234, 3}, {235, 4}, {237, 2},
    {239, 0}, {241, 1}, {243, 3}, {245, 3}, {247, 3}, {249, 2}, {250, 3}, {251, 1}, {253, 3}, {254, 2}, {255, 2},
    {256, 3}, {258, 2}, {260, 2}, {262, 1}, {263, 1}, {265, 3}, {266, 2}, {268, 3}, {270, 3}, {272, 1}, {274, 3},
    {276, 3}, {278, 3}, {279, 3}, {281, 0}, {283, 0}, {285, 1}, {287, 1}, {289, 3}, {291, 1}, {294, 1}, {295, 3},
    {297, 1}, {299, 0}, {301, 4}, {303, 1}, {305, 1}, {307, 1}, {309, 2}, {311, 1}, {313, 2}, {315, 2}, {317, 1},
    {319, 3}, {320, 3}, {322, 3}, {324, 1}, {329, 1}, {331, 1}, {334, 2}, {337, 1}, {341, 0}, {344, 3}, {547, 4},
    {582, 3}, {595, 3},
}};

// The slot count of an event id, -1 when no poster exists for it.
constexpr int32_t pbppostslots(int32_t id) {
  // The scan stops at the first match, so a second row with the same id would never be seen. The
  // stored id is widened for the comparison instead of the argument being narrowed, so 65541 does
  // not turn into event 5.
  for (const PbpPosterInfo& p : kPbpPosters)
    if (p.id == id) return p.slots;
  // Unknown ids need a negative answer because 0 is a valid count: 39 answers 0, 41 answers -1. A
  // caller has to test for less than zero, not for zero.
  return -1;
}

// The widest poster: nine arguments reach v[1] to v[9], and v[10] and v[11] stay 0. Every
// parameter is a plain int32_t, so two arguments passed in the wrong order still compile and land
// in each other's slots.
int PBPPost000(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6, int32_t a7, int32_t a8, int32_t a9);
int PBPPost001(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5);
int PBPPost002(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6);
int PBPPost003(int32_t a1, int32_t a2, int32_t a3);
int PBPPost004(int32_t a1, int32_t a2, int32_t a3);
int PBPPost005(int32_t a1, int32_t a2, int32_t a3, int32_t a4);
int PBPPost006(int32_t a1, int32_t a2, int32_t a3);
int PBPPost007(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5);
int PBPPost008(int32_t a1, int32_t a2, int32_t a3);
int PBPPost009(int32_t a1, int32_t a2, int32_t a3);
// The digits in the name are the decimal id padded to three places. Table rows leave the padding
// out, since C++ reads a literal 010 as octal, which is 8.
int PBPPost010(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5);
int PBPPost011(int32_t a1, int32_t a2, int32_t a3);
int PBPPost012(int32_t a1, int32_t a2, int32_t a3);
int PBPPost013(int32_t a1, int32_t a2, int32_t a3, int32_t a4);
int PBPPost014(int32_t a1, int32_t a2, int32_t a3, int32_t a4);
// The event becomes {15, a1, 0, ...}. An unused slot looks the same as an argument passed as 0, so
// the slots alone do not tell how many were given.
int PBPPost015(int32_t a1);
int PBPPost016(int32_t a1, int32_t a2);
int PBPPost017(int32_t a1, int32_t a2);
int PBPPost018(int32_t a1, int32_t a2, int32_t a3, int32_t a4);
int PBPPost019(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6);
int PBPPost020(int32_t a1, int32_t a2, int32_t a3, int32_t a4);
int PBPPost021(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6);
int PBPPost022(int32_t a1, int32_t a2, int32_t a3);
int PBPPost023(int32_t a1, int32_t a2, int32_t a3, int32_t a4);
int PBPPost024(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5);
int PBPPost025(int32_t a1, int32_t a2);
int PBPPost026(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5);
int PBPPost027(int32_t a1, int32_t a2, int32_t a3);
int PBPPost028(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6);
int PBPPost029(int32_t a1, int32_t a2, int32_t a3);
int PBPPost030(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6);
int PBPPost031(int32_t a1, int32_t a2);
int PBPPost032(int32_t a1, int32_t a2, int32_t a3);
int PBPPost033(int32_t a1, int32_t a2);
int PBPPost034(int32_t a1, int32_t a2, int32_t a3);
int PBPPost035(int32_t a1, int32_t a2, int32_t a3);
int PBPPost036(int32_t a1);
int PBPPost037(int32_t a1);
int PBPPost038(int32_t a1, int32_t a2);
// Without arguments the event is still complete: the queue finds its table entry by v[0] alone.
int PBPPost039();
int PBPPost040(int32_t a1, int32_t a2, int32_t a3);
int PBPPost050(int32_t a1, int32_t a2, int32_t a3);
int PBPPost053(int32_t a1, int32_t a2);
int PBPPost055(int32_t a1, int32_t a2, int32_t a3);
int PBPPost057(int32_t a1, int32_t a2, int32_t a3);
int PBPPost058(int32_t a1, int32_t a2);
int PBPPost064(int32_t a1, int32_t a2);
int PBPPost074(int32_t a1, int32_t a2);
int PBPPost077(int32_t a1, int32_t a2, int32_t a3);
int PBPPost083(int32_t a1, int32_t a2);
int PBPPost085(int32_t a1, int32_t a2);
int PBPPost088(int32_t a1, int32_t a2, int32_t a3, int32_t a4);
int PBPPost097(int32_t a1, int32_t a2, int32_t a3, int32_t a4);
int PBPPost102();
int PBPPost104(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5);
int PBPPost112(int32_t a1, int32_t a2, int32_t a3);
int PBPPost119(int32_t a1, int32_t a2, int32_t a3);
int PBPPost120();
int PBPPost121(int32_t a1, int32_t a2);
int PBPPost122(int32_t a1, int32_t a2, int32_t a3);
int PBPPost131(int32_t a1, int32_t a2, int32_t a3);
int PBPPost132(int32_t a1, int32_t a2);
int PBPPost136(int32_t a1, int32_t a2, int32_t a3);
int PBPPost140();
int PBPPost142(int32_t a1, int32_t a2, int32_t a3, int32_t a4);
int PBPPost145(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5);
// The order of poster calls can matter. Two events of equal priority posted in the same tick to an
// empty queue take slots 0 and 1, and the first one posted is then preferred at dispatch.
int PBPPost230(int32_t a1, int32_t a2, int32_t a3);
int PBPPost232(int32_t a1, int32_t a2, int32_t a3);
int PBPPost234(int32_t a1, int32_t a2, int32_t a3);
int PBPPost235(int32_t a1, int32_t a2, int32_t a3, int32_t a4);
int PBPPost237(int32_t a1, int32_t a2);
int PBPPost239();
int PBPPost241(int32_t a1);
int PBPPost243(int32_t a1, int32_t a2, int32_t a3);
int PBPPost245(int32_t a1, int32_t a2, int32_t a3);
int PBPPost247(int32_t a1, int32_t a2, int32_t a3);
int PBPPost249(int32_t a1, int32_t a2);
int PBPPost250(int32_t a1, int32_t a2, int32_t a3);
int PBPPost251(int32_t a1);
int PBPPost253(int32_t a1, int32_t a2, int32_t a3);
int PBPPost254(int32_t a1, int32_t a2);
int PBPPost255(int32_t a1, int32_t a2);
int PBPPost256(int32_t a1, int32_t a2, int32_t a3);
int PBPPost258(int32_t a1, int32_t a2);
int PBPPost260(int32_t a1, int32_t a2);
int PBPPost262(int32_t a1);
int PBPPost263(int32_t a1);
int PBPPost265(int32_t a1, int32_t a2, int32_t a3);
int PBPPost266(int32_t a1, int32_t a2);
int PBPPost268(int32_t a1, int32_t a2, int32_t a3);
int PBPPost270(int32_t a1, int32_t a2, int32_t a3);
int PBPPost272(int32_t a1);
int PBPPost274(int32_t a1, int32_t a2, int32_t a3);
int PBPPost276(int32_t a1, int32_t a2, int32_t a3);
int PBPPost278(int32_t a1, int32_t a2, int32_t a3);
int PBPPost279(int32_t a1, int32_t a2, int32_t a3);
int PBPPost281();
// The table row says 0 because it counts filled slots, not parameters: the event is {283, 0, ...}
// whatever a1 holds.
int PBPPost283(int32_t a1);
int PBPPost285(int32_t a1);
int PBPPost287(int32_t a1);
int PBPPost289(int32_t a1, int32_t a2, int32_t a3);
int PBPPost291(int32_t a1);
int PBPPost294(int32_t a1);
int PBPPost295(int32_t a1, int32_t a2, int32_t a3);
int PBPPost297(int32_t a1);
int PBPPost299();
int PBPPost301(int32_t a1, int32_t a2, int32_t a3, int32_t a4);
int PBPPost303(int32_t a1);
int PBPPost305(int32_t a1);
int PBPPost307(int32_t a1);
int PBPPost309(int32_t a1, int32_t a2);
int PBPPost311(int32_t a1);
int PBPPost313(int32_t a1, int32_t a2);
int PBPPost315(int32_t a1, int32_t a2);
int PBPPost317(int32_t a1);
int PBPPost319(int32_t a1, int32_t a2, int32_t a3);
int PBPPost320(int32_t a1, int32_t a2, int32_t a3);
int PBPPost322(int32_t a1, int32_t a2, int32_t a3);
int PBPPost324(int32_t a1);
int PBPPost329(int32_t a1);
int PBPPost331(int32_t a1);
int PBPPost334(int32_t a1, int32_t a2);
int PBPPost337(int32_t a1);
int PBPPost341();
int PBPPost344(int32_t a1, int32_t a2, int32_t a3);
// Ids from 256 up do not fit in eight bits; the table's int16_t holds them up to 32767.
int PBPPost547(int32_t a1, int32_t a2, int32_t a3, int32_t a4);
int PBPPost582(int32_t a1, int32_t a2, int32_t a3);
// A further poster needs its declaration, a table row and a larger array size. Its id also needs
// an entry in the registered event tables, or pbppostevent drops the event.
int PBPPost595(int32_t a1, int32_t a2, int32_t a3);
