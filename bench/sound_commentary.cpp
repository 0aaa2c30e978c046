// Phrase selection and commit over the English commentary table the data
// set's compiler makes (small league, teams 0 and 1 named): one select and
// one commit per event, every event id of the table in turn, with the
// match's name and team samples in the context. The items are phrases;
// BM_CommentaryHurried runs the same in mode 1 (the shortest-fit search).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "mkdata/commentary_writer.h"
#include "sound/pbpqueue.h"
#include "sound/pbpstream.h"
#include "sound/talk.h"

namespace {

struct Loaded {
  mkdata::CommentarySet set;
  std::vector<std::vector<uint8_t>> banks;  // the index's banks, copied
  std::vector<CommentaryEvent> events;
};

// The compiled English set with a one-sample voice (lengths do not matter
// to selection but for mode 1's limit, so a tiny voice keeps set-up short).
const Loaded& loaded() {
  static const Loaded l = [] {
    Loaded out;
    std::ifstream in(mkdata::mk_content_dir() / "speech" / "commentary-english.txt");
    std::stringstream ss;
    ss << in.rdbuf();
    mkdata::CommentarySource src;
    mkdata::SpeechLeague league;
    std::string error;
    if (!mkdata::mk_parse_commentary(ss.str(), &src, &error) || !mkdata::mk_speech_league(true, &league, &error) ||
        !mkdata::mk_commentary_set(src, league, 0, mkdata::mk_placeholder_commentary_voice(), &out.set, &error))
      std::abort();
    for (const mkdata::CommentaryEventSource& e : src.events) out.events.push_back(CommentaryEvent{{e.id}});
    return out;
  }();
  return l;
}

std::vector<uint8_t> g_banks;

void* alloc(uint32_t size, const char*) { return std::calloc(size, 1); }
void release(void* p) { std::free(p); }
int32_t play(int32_t, int32_t, int32_t) { return 0; }

// The library started with every bank of the index added, and events whose
// name, team and number slots point at loaded samples.
std::vector<CommentaryEvent> start(int32_t mode) {
  const Loaded& l = loaded();
  spchinit(play, 7, kPbpDataRate);
  spchsetalloc(alloc, release, 460);
  spchregisterbank(l.set.events);
  pbpsetmode(mode);
  g_banks = l.set.index;
  uint32_t count = 0;
  std::memcpy(&count, g_banks.data(), 4);
  int32_t player = -1, team = -1;
  for (uint32_t n = 0; n < count && n < 400; ++n) {
    SpeechIndexRecord r;
    std::memcpy(&r, g_banks.data() + 4 + 16 * n, sizeof r);
    const int32_t slot = spchaddbank(std::span<uint8_t>(g_banks.data() + r.offset, r.size));
    if (r.key / 4096 == 1 && player < 0) player = slot;
    if (r.key / 4096 == 4 && team < 0) team = slot;
  }
  std::vector<CommentaryEvent> events = l.events;
  // Names and teams in the slots the posters fill with them, small numbers
  // and intensity 2 elsewhere: most alternatives can be said.
  for (CommentaryEvent& e : events)
    for (int32_t i = 1; i < 12; ++i) e.v[static_cast<size_t>(i)] = i <= 2 ? player : i == 3 ? team : 2;
  return events;
}

void run(benchmark::State& state, int32_t mode) {
  const std::vector<CommentaryEvent> events = start(mode);
  size_t next = 0;
  int64_t said = 0;
  for (auto _ : state) {
    spchresetrepeat();
    if (spchselectphrase(events[next]) != 0) said += spchcommit() > 0;
    next = (next + 1) % events.size();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["said"] = benchmark::Counter(static_cast<double>(said), benchmark::Counter::kAvgIterations);
  spchshutdown();
}

void BM_CommentarySelectCommit(benchmark::State& state) { run(state, 0); }
void BM_CommentaryHurried(benchmark::State& state) { run(state, 1); }

}  // namespace

BENCHMARK(BM_CommentarySelectCommit);
BENCHMARK(BM_CommentaryHurried);
