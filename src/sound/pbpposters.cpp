// The commentary event posters and the commentary log they write.
#include "sound/pbpposters.h"

#include <cstdio>
#include <string>

#include "sound/commentary_testseam.h"
#include "sound/pbpqueue.h"

namespace {

// One text line for each post, in call order. commentarycalls() hands out this same vector, so
// PBPSetParam's lines are interleaved with the posters' and the log shows the order in which both
// ran. Nothing here trims it: it grows with every call until a holder of the reference clears it.
// No lock guards it or the record below, so posters and readers must share one thread.
std::vector<std::string> posted;
// All zeros until the first post, then overwritten by each one. Event 0 also has v[0] == 0, so a
// zero id alone does not tell "nothing posted yet" from a PBPPost000. Clearing the log leaves this
// record as it was.
CommentaryEvent lastposted{};

// Builds the record of event Id from the poster's arguments (the rest 0),
// notes it in the log and posts it.
template <int Id, class... A>
int post(A... a) {
  // Checked while compiling, so a poster whose argument count differs from the slot table never
  // builds. It compares counts only: a wrong Id with the same number of slots, or two arguments
  // swapped, still compiles, because every argument is an int32_t.
  static_assert(pbppostslots(Id) == static_cast<int32_t>(sizeof...(A)), "poster and table disagree");
  // The braces zero the whole record, so slots past the last argument read 0 and not leftovers
  // from the stack.
  CommentaryEvent event{};
  event.v[0] = Id;
  // The leading 0 lines the indices up with the record, values[1] going to v[1], because v[0]
  // holds the id. It also keeps the array from being empty for posters without arguments, as C++
  // has no zero-length arrays.
  const int32_t values[] = {0, a...};
  char name[16];
  // Pads the id to three digits so that the log line starts with the poster's own name: Id 7 gives
  // "PBPPost007", Id 595 gives "PBPPost595". Either takes 11 bytes with the terminator, within the
  // 16 of name.
  std::snprintf(name, sizeof name, "PBPPost%03d", Id);
  std::string line = name;
  // Starts at 1 to pass over the id slot and the placeholder 0. With no arguments the body never
  // runs and the line stays the bare name. PBPPost016(3, -1) gives v = {16, 3, -1, 0, ...} and the
  // line "PBPPost016 3 -1".
  for (size_t i = 1; i <= sizeof...(A); ++i) {
    event.v[i] = values[i];
    line += " " + std::to_string(values[i]);
  }
  // Log and last record are both written before the event is handed on, so they show what was
  // asked for, whatever pbppostevent answers. A line here is no proof that the event was accepted;
  // only the return value carries that answer.
  posted.push_back(line);
  lastposted = event;
  return pbppostevent(event);
}

}  // namespace

// Returns the log itself and not a copy, so callers can append or clear. A reference to a single
// line may dangle after the next post, since push_back can move the elements.
std::vector<std::string>& commentarycalls() { return posted; }
// A live view: the next post changes what the reference shows. Copy the record to compare two
// posts.
const CommentaryEvent& pbplastposted() { return lastposted; }

// The longest argument list of the posters, filling v[1] to v[9], so the record's array needs at
// least ten elements.
int PBPPost000(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6, int32_t a7, int32_t a8, int32_t a9) { return post<0>(a1, a2, a3, a4, a5, a6, a7, a8, a9); }
int PBPPost001(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5) { return post<1>(a1, a2, a3, a4, a5); }
int PBPPost002(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6) { return post<2>(a1, a2, a3, a4, a5, a6); }
int PBPPost003(int32_t a1, int32_t a2, int32_t a3) { return post<3>(a1, a2, a3); }
int PBPPost004(int32_t a1, int32_t a2, int32_t a3) { return post<4>(a1, a2, a3); }
int PBPPost005(int32_t a1, int32_t a2, int32_t a3, int32_t a4) { return post<5>(a1, a2, a3, a4); }
int PBPPost006(int32_t a1, int32_t a2, int32_t a3) { return post<6>(a1, a2, a3); }
int PBPPost007(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5) { return post<7>(a1, a2, a3, a4, a5); }
int PBPPost008(int32_t a1, int32_t a2, int32_t a3) { return post<8>(a1, a2, a3); }
int PBPPost009(int32_t a1, int32_t a2, int32_t a3) { return post<9>(a1, a2, a3); }
int PBPPost010(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5) { return post<10>(a1, a2, a3, a4, a5); }
// The template id is written without the name's leading zero, because C++ reads 011 as octal 9.
// Events 9 and 11 both take three arguments, so post<011> would pass the count check and post
// event 9.
int PBPPost011(int32_t a1, int32_t a2, int32_t a3) { return post<11>(a1, a2, a3); }
int PBPPost012(int32_t a1, int32_t a2, int32_t a3) { return post<12>(a1, a2, a3); }
int PBPPost013(int32_t a1, int32_t a2, int32_t a3, int32_t a4) { return post<13>(a1, a2, a3, a4); }
int PBPPost014(int32_t a1, int32_t a2, int32_t a3, int32_t a4) { return post<14>(a1, a2, a3, a4); }
int PBPPost015(int32_t a1) { return post<15>(a1); }
int PBPPost016(int32_t a1, int32_t a2) { return post<16>(a1, a2); }
int PBPPost017(int32_t a1, int32_t a2) { return post<17>(a1, a2); }
int PBPPost018(int32_t a1, int32_t a2, int32_t a3, int32_t a4) { return post<18>(a1, a2, a3, a4); }
int PBPPost019(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6) { return post<19>(a1, a2, a3, a4, a5, a6); }
int PBPPost020(int32_t a1, int32_t a2, int32_t a3, int32_t a4) { return post<20>(a1, a2, a3, a4); }
int PBPPost021(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6) { return post<21>(a1, a2, a3, a4, a5, a6); }
int PBPPost022(int32_t a1, int32_t a2, int32_t a3) { return post<22>(a1, a2, a3); }
int PBPPost023(int32_t a1, int32_t a2, int32_t a3, int32_t a4) { return post<23>(a1, a2, a3, a4); }
int PBPPost024(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5) { return post<24>(a1, a2, a3, a4, a5); }
int PBPPost025(int32_t a1, int32_t a2) { return post<25>(a1, a2); }
int PBPPost026(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5) { return post<26>(a1, a2, a3, a4, a5); }
int PBPPost027(int32_t a1, int32_t a2, int32_t a3) { return post<27>(a1, a2, a3); }
int PBPPost028(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6) { return post<28>(a1, a2, a3, a4, a5, a6); }
int PBPPost029(int32_t a1, int32_t a2, int32_t a3) { return post<29>(a1, a2, a3); }
int PBPPost030(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6) { return post<30>(a1, a2, a3, a4, a5, a6); }
int PBPPost031(int32_t a1, int32_t a2) { return post<31>(a1, a2); }
int PBPPost032(int32_t a1, int32_t a2, int32_t a3) { return post<32>(a1, a2, a3); }
int PBPPost033(int32_t a1, int32_t a2) { return post<33>(a1, a2); }
int PBPPost034(int32_t a1, int32_t a2, int32_t a3) { return post<34>(a1, a2, a3); }
int PBPPost035(int32_t a1, int32_t a2, int32_t a3) { return post<35>(a1, a2, a3); }
int PBPPost036(int32_t a1) { return post<36>(a1); }
int PBPPost037(int32_t a1) { return post<37>(a1); }
int PBPPost038(int32_t a1, int32_t a2) { return post<38>(a1, a2); }
// No arguments: the record is the id followed by zeros, and the log line has no trailing space.
int PBPPost039() { return post<39>(); }
int PBPPost040(int32_t a1, int32_t a2, int32_t a3) { return post<40>(a1, a2, a3); }
// The ids have gaps from here on. The number is the event's id and not a running index, so posters
// must not be renumbered to close them.
int PBPPost050(int32_t a1, int32_t a2, int32_t a3) { return post<50>(a1, a2, a3); }
int PBPPost053(int32_t a1, int32_t a2) { return post<53>(a1, a2); }
int PBPPost055(int32_t a1, int32_t a2, int32_t a3) { return post<55>(a1, a2, a3); }
int PBPPost057(int32_t a1, int32_t a2, int32_t a3) { return post<57>(a1, a2, a3); }
int PBPPost058(int32_t a1, int32_t a2) { return post<58>(a1, a2); }
int PBPPost064(int32_t a1, int32_t a2) { return post<64>(a1, a2); }
int PBPPost074(int32_t a1, int32_t a2) { return post<74>(a1, a2); }
int PBPPost077(int32_t a1, int32_t a2, int32_t a3) { return post<77>(a1, a2, a3); }
int PBPPost083(int32_t a1, int32_t a2) { return post<83>(a1, a2); }
int PBPPost085(int32_t a1, int32_t a2) { return post<85>(a1, a2); }
int PBPPost088(int32_t a1, int32_t a2, int32_t a3, int32_t a4) { return post<88>(a1, a2, a3, a4); }
int PBPPost097(int32_t a1, int32_t a2, int32_t a3, int32_t a4) { return post<97>(a1, a2, a3, a4); }
int PBPPost102() { return post<102>(); }
int PBPPost104(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5) { return post<104>(a1, a2, a3, a4, a5); }
int PBPPost112(int32_t a1, int32_t a2, int32_t a3) { return post<112>(a1, a2, a3); }
int PBPPost119(int32_t a1, int32_t a2, int32_t a3) { return post<119>(a1, a2, a3); }
int PBPPost120() { return post<120>(); }
int PBPPost121(int32_t a1, int32_t a2) { return post<121>(a1, a2); }
int PBPPost122(int32_t a1, int32_t a2, int32_t a3) { return post<122>(a1, a2, a3); }
int PBPPost131(int32_t a1, int32_t a2, int32_t a3) { return post<131>(a1, a2, a3); }
int PBPPost132(int32_t a1, int32_t a2) { return post<132>(a1, a2); }
int PBPPost136(int32_t a1, int32_t a2, int32_t a3) { return post<136>(a1, a2, a3); }
int PBPPost140() { return post<140>(); }
int PBPPost142(int32_t a1, int32_t a2, int32_t a3, int32_t a4) { return post<142>(a1, a2, a3, a4); }
int PBPPost145(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5) { return post<145>(a1, a2, a3, a4, a5); }
int PBPPost230(int32_t a1, int32_t a2, int32_t a3) { return post<230>(a1, a2, a3); }
int PBPPost232(int32_t a1, int32_t a2, int32_t a3) { return post<232>(a1, a2, a3); }
int PBPPost234(int32_t a1, int32_t a2, int32_t a3) { return post<234>(a1, a2, a3); }
int PBPPost235(int32_t a1, int32_t a2, int32_t a3, int32_t a4) { return post<235>(a1, a2, a3, a4); }
int PBPPost237(int32_t a1, int32_t a2) { return post<237>(a1, a2); }
int PBPPost239() { return post<239>(); }
int PBPPost241(int32_t a1) { return post<241>(a1); }
int PBPPost243(int32_t a1, int32_t a2, int32_t a3) { return post<243>(a1, a2, a3); }
int PBPPost245(int32_t a1, int32_t a2, int32_t a3) { return post<245>(a1, a2, a3); }
int PBPPost247(int32_t a1, int32_t a2, int32_t a3) { return post<247>(a1, a2, a3); }
int PBPPost249(int32_t a1, int32_t a2) { return post<249>(a1, a2); }
int PBPPost250(int32_t a1, int32_t a2, int32_t a3) { return post<250>(a1, a2, a3); }
int PBPPost251(int32_t a1) { return post<251>(a1); }
int PBPPost253(int32_t a1, int32_t a2, int32_t a3) { return post<253>(a1, a2, a3); }
int PBPPost254(int32_t a1, int32_t a2) { return post<254>(a1, a2); }
int PBPPost255(int32_t a1, int32_t a2) { return post<255>(a1, a2); }
int PBPPost256(int32_t a1, int32_t a2, int32_t a3) { return post<256>(a1, a2, a3); }
int PBPPost258(int32_t a1, int32_t a2) { return post<258>(a1, a2); }
int PBPPost260(int32_t a1, int32_t a2) { return post<260>(a1, a2); }
int PBPPost262(int32_t a1) { return post<262>(a1); }
int PBPPost263(int32_t a1) { return post<263>(a1); }
int PBPPost265(int32_t a1, int32_t a2, int32_t a3) { return post<265>(a1, a2, a3); }
int PBPPost266(int32_t a1, int32_t a2) { return post<266>(a1, a2); }
int PBPPost268(int32_t a1, int32_t a2, int32_t a3) { return post<268>(a1, a2, a3); }
int PBPPost270(int32_t a1, int32_t a2, int32_t a3) { return post<270>(a1, a2, a3); }
int PBPPost272(int32_t a1) { return post<272>(a1); }
int PBPPost274(int32_t a1, int32_t a2, int32_t a3) { return post<274>(a1, a2, a3); }
int PBPPost276(int32_t a1, int32_t a2, int32_t a3) { return post<276>(a1, a2, a3); }
int PBPPost278(int32_t a1, int32_t a2, int32_t a3) { return post<278>(a1, a2, a3); }
int PBPPost279(int32_t a1, int32_t a2, int32_t a3) { return post<279>(a1, a2, a3); }
int PBPPost281() { return post<281>(); }
// The caller's argument is accepted but goes no further. Event 283 has no slots in the table, so
// the record holds just the id and the log line is "PBPPost283" whatever value was passed.
int PBPPost283(int32_t) { return post<283>(); }
int PBPPost285(int32_t a1) { return post<285>(a1); }
int PBPPost287(int32_t a1) { return post<287>(a1); }
int PBPPost289(int32_t a1, int32_t a2, int32_t a3) { return post<289>(a1, a2, a3); }
int PBPPost291(int32_t a1) { return post<291>(a1); }
int PBPPost294(int32_t a1) { return post<294>(a1); }
int PBPPost295(int32_t a1, int32_t a2, int32_t a3) { return post<295>(a1, a2, a3); }
int PBPPost297(int32_t a1) { return post<297>(a1); }
int PBPPost299() { return post<299>(); }
// Arguments fill the slots from left to right: PBPPost301(5, 0, 2, 9) gives v[1] = 5, v[2] = 0,
// v[3] = 2, v[4] = 9 and logs "PBPPost301 5 0 2 9". An argument of 0 is logged, while the unused
// slots after it are not.
int PBPPost301(int32_t a1, int32_t a2, int32_t a3, int32_t a4) { return post<301>(a1, a2, a3, a4); }
int PBPPost303(int32_t a1) { return post<303>(a1); }
int PBPPost305(int32_t a1) { return post<305>(a1); }
int PBPPost307(int32_t a1) { return post<307>(a1); }
int PBPPost309(int32_t a1, int32_t a2) { return post<309>(a1, a2); }
int PBPPost311(int32_t a1) { return post<311>(a1); }
int PBPPost313(int32_t a1, int32_t a2) { return post<313>(a1, a2); }
int PBPPost315(int32_t a1, int32_t a2) { return post<315>(a1, a2); }
int PBPPost317(int32_t a1) { return post<317>(a1); }
int PBPPost319(int32_t a1, int32_t a2, int32_t a3) { return post<319>(a1, a2, a3); }
int PBPPost320(int32_t a1, int32_t a2, int32_t a3) { return post<320>(a1, a2, a3); }
int PBPPost322(int32_t a1, int32_t a2, int32_t a3) { return post<322>(a1, a2, a3); }
int PBPPost324(int32_t a1) { return post<324>(a1); }
int PBPPost329(int32_t a1) { return post<329>(a1); }
int PBPPost331(int32_t a1) { return post<331>(a1); }
int PBPPost334(int32_t a1, int32_t a2) { return post<334>(a1, a2); }
int PBPPost337(int32_t a1) { return post<337>(a1); }
int PBPPost341() { return post<341>(); }
int PBPPost344(int32_t a1, int32_t a2, int32_t a3) { return post<344>(a1, a2, a3); }
int PBPPost547(int32_t a1, int32_t a2, int32_t a3, int32_t a4) { return post<547>(a1, a2, a3, a4); }
int PBPPost582(int32_t a1, int32_t a2, int32_t a3) { return post<582>(a1, a2, a3); }
// A further poster follows the same pattern: the same number in the name and in the template
// argument, and a slot count in the table equal to its parameters. The compiler checks only the
// count, so the match of the two numbers has to be kept by hand.
int PBPPost595(int32_t a1, int32_t a2, int32_t a3) { return post<595>(a1, a2, a3); }
