// Checks over a played match's commentary log (zebor-match
// --commentary-log): the commentary's own lines, then "stream log:" and the
// stream's lines. Each check answers the faults it found, one line each
// (empty: none), so that one played match serves every check.
//
// The commentary's lines read here:
//   "speech banks SLOT:GROUP:ID ..."   which sample each speech-bank slot holds
//   "PBPPostNNN v1 v2 ..."             an event posted
//   "ring write OFFSET"                a sample of the phrase being committed
//   "say CODE alt A SLOT:SAMPLE ... Nms manager M posted P said T event v1 .. v11"
//   "stream FILE OFFSET"               a ring entry handed to the streamer
// The stream's: "TICK queue FILE OFFSET", "TICK refused RC FILE OFFSET",
// "TICK begin", "TICK end", "TICK halt", "TICK halt (a file cut)".
//
// The samples list beside the data set (commentary-samples.txt,
// FILE|OFFSET|BYTES|GROUP|ID|SAMPLE|ROW|READING|TEXT) says which group and
// id each sample's bank has: groups 1, 3 and 9 are player names, 4, 10 and
// 11 team names.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace commentarylog {

struct Phrase {
  int code = -1, manager = -1;
  int64_t posted = -1, said = -1;
  std::vector<int32_t> event;     // v1 .. v11 as logged (empty: not logged)
  std::vector<uint32_t> samples;  // the ring writes, in order
};

struct StreamLine {
  int64_t tick = 0;
  std::string what;  // queue, refused, begin, end, halt
  std::string file;
  uint32_t offset = 0;
  bool cut = false;  // a halt that cut a playing file
};

struct Log {
  std::map<int32_t, std::pair<int, int>> banks;      // slot -> group, id
  std::vector<std::pair<int, std::vector<int32_t>>> posts;  // in order
  std::vector<Phrase> phrases;
  std::vector<uint32_t> streamed;  // offsets handed to the streamer, in order
  std::vector<StreamLine> stream;
};

inline std::vector<int64_t> numbers(const std::string& text) {
  std::vector<int64_t> out;
  std::istringstream in(text);
  for (int64_t v; in >> v;) out.push_back(v);
  return out;
}

inline Log parse(const std::string& text) {
  Log log;
  std::istringstream in(text);
  std::string line;
  std::vector<uint32_t> ring;
  bool streampart = false;
  while (std::getline(in, line)) {
    if (line == "stream log:") {
      streampart = true;
      continue;
    }
    if (streampart) {
      StreamLine s;
      std::istringstream w(line);
      w >> s.tick >> s.what;
      if (s.what == "queue") {
        w >> s.file >> s.offset;
      } else if (s.what == "refused") {
        int rc = 0;
        w >> rc >> s.file >> s.offset;
      } else if (s.what == "halt") {
        s.cut = line.find("(a file cut)") != std::string::npos;
      }
      log.stream.push_back(s);
      continue;
    }
    if (line.rfind("speech banks", 0) == 0) {
      std::istringstream w(line.substr(12));
      for (std::string item; w >> item;) {
        int slot = -1, group = -1, id = -1;
        if (std::sscanf(item.c_str(), "%d:%d:%d", &slot, &group, &id) == 3) log.banks[slot] = {group, id};
      }
    } else if (line.rfind("PBPPost", 0) == 0 && line.size() >= 10) {
      const int code = std::atoi(line.substr(7, 3).c_str());
      std::vector<int32_t> v;
      for (int64_t n : numbers(line.substr(10))) v.push_back(static_cast<int32_t>(n));
      log.posts.emplace_back(code, v);
    } else if (line.rfind("ring write ", 0) == 0) {
      ring.push_back(static_cast<uint32_t>(std::strtoul(line.c_str() + 11, nullptr, 10)));
    } else if (line.rfind("say ", 0) == 0) {
      Phrase p;
      p.code = std::atoi(line.c_str() + 4);
      p.samples = ring;
      ring.clear();
      const size_t manager = line.find(" manager ");
      if (manager != std::string::npos) p.manager = std::atoi(line.c_str() + manager + 9);
      const size_t posted = line.find(" posted ");
      const size_t event = line.find(" event ");
      if (posted != std::string::npos && event != std::string::npos) {
        long long a = -1, b = -1;
        if (std::sscanf(line.c_str() + posted, " posted %lld said %lld", &a, &b) == 2) {
          p.posted = a;
          p.said = b;
        }
        for (int64_t n : numbers(line.substr(event + 7))) p.event.push_back(static_cast<int32_t>(n));
      }
      log.phrases.push_back(p);
    } else if (line.rfind("stream ", 0) == 0) {
      const std::vector<int64_t> n = numbers(line.substr(7));
      if (n.size() == 2) log.streamed.push_back(static_cast<uint32_t>(n[1]));
    }
  }
  return log;
}

// Samples by their offset in the audio file: group and id of their bank.
using Samples = std::map<uint32_t, std::pair<int, int>>;

inline Samples readsamples(const std::string& list, const std::string& audio) {
  Samples out;
  std::istringstream in(list);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> f;
    std::istringstream w(line);
    for (std::string field; f.size() < 5 && std::getline(w, field, '|');) f.push_back(field);
    if (f.size() < 5 || f[0] != audio) continue;
    out[static_cast<uint32_t>(std::strtoul(f[1].c_str(), nullptr, 10))] = {std::atoi(f[3].c_str()),
                                                                           std::atoi(f[4].c_str())};
  }
  return out;
}

inline bool namegroup(int group) {
  return group == 1 || group == 3 || group == 9 || group == 4 || group == 10 || group == 11;
}

// Every phrase said answers an event of its code posted earlier (values
// equal) within the event's lifetime (timer ticks, by event code), and every
// name it says is the name held by a speech-bank slot among that event's
// values. names counts the name samples checked.
inline std::vector<std::string> checkanswers(const Log& log, const std::map<int, int>& lifetime,
                                             const Samples& samples, int* names) {
  std::vector<std::string> faults;
  *names = 0;
  for (const Phrase& p : log.phrases) {
    const std::string what = "event " + std::to_string(p.code) + " said at " + std::to_string(p.said);
    if (p.event.empty() || p.posted < 0 || p.said < 0) {
      faults.push_back(what + ": no post and say ticks or values logged");
      continue;
    }
    const auto life = lifetime.find(p.code);
    if (life == lifetime.end()) {
      faults.push_back(what + ": not an event of the table");
    } else if (p.said < p.posted || p.said - p.posted > life->second) {
      faults.push_back(what + ": posted at " + std::to_string(p.posted) + ", lifetime " +
                       std::to_string(life->second));
    }
    for (uint32_t offset : p.samples) {
      const auto s = samples.find(offset);
      if (s == samples.end()) {
        faults.push_back(what + ": sample at " + std::to_string(offset) + " is not in the list");
        continue;
      }
      if (!namegroup(s->second.first)) continue;
      ++*names;
      bool found = false;
      for (int32_t v : p.event) {
        const auto bank = log.banks.find(v);
        if (bank != log.banks.end() && bank->second == s->second) found = true;
      }
      if (!found)
        faults.push_back(what + ": says name " + std::to_string(s->second.first) + ":" +
                         std::to_string(s->second.second) + ", not one of its event");
    }
  }
  return faults;
}

// Every phrase's event was posted before it, with the same values, and no
// post answers two phrases.
inline std::vector<std::string> checkposted(const std::string& text) {
  std::vector<std::string> faults;
  std::multiset<std::pair<int, std::vector<int32_t>>> open;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line == "stream log:") break;
    const Log one = parse(line);
    for (const auto& post : one.posts) {
      std::vector<int32_t> v = post.second;
      v.resize(11, 0);
      open.insert({post.first, v});
    }
    for (const Phrase& p : one.phrases) {
      const auto it = open.find({p.code, p.event});
      if (it == open.end()) {
        faults.push_back("event " + std::to_string(p.code) + " said at " + std::to_string(p.said) +
                         " answers no event posted before it");
        continue;
      }
      open.erase(it);
    }
  }
  return faults;
}

// The stream: the samples of every phrase reach the streamer in the order
// of the phrases and their parts; each is queued (never refused), the
// stream plays one file at a time, each from begin to end in the order
// queued, and a phrase's samples follow one another with no other file
// between them unless a halt cuts them; a file of another kind (organ,
// music) is never queued while a commentary sample waits to begin, nor a
// sample while such a file waits. In the manager's mode 1 a phrase is
// committed only while at most one file is still to end.
inline std::vector<std::string> checkstream(const Log& log, const std::string& audio, int* halts) {
  std::vector<std::string> faults;
  *halts = 0;
  std::vector<uint32_t> said;
  std::vector<size_t> phraseof;  // the phrase of each sample said
  for (size_t i = 0; i < log.phrases.size(); ++i)
    for (uint32_t s : log.phrases[i].samples) {
      said.push_back(s);
      phraseof.push_back(i);
    }
  if (log.streamed.size() > said.size() || !std::equal(log.streamed.begin(), log.streamed.end(), said.begin()))
    faults.push_back("the streamer was not handed the phrases' samples in order");

  struct File {
    bool commentary;
    uint32_t offset;
    int64_t queued;
  };
  std::deque<File> waiting;
  std::optional<File> playing;
  size_t nextsample = 0;    // the next commentary sample expected in the queue
  bool phraseopen = false;  // a phrase's samples are being queued
  bool cutsince = false;    // a halt since the phrase's last sample
  // Files queued before a tick and not yet ended or halted, as ticks go by.
  std::vector<std::pair<int64_t, int>> pending;  // tick, files pending after that tick's lines
  int count = 0;
  for (const StreamLine& s : log.stream) {
    const std::string at = "stream tick " + std::to_string(s.tick) + ": ";
    if (s.what == "refused") {
      faults.push_back(at + "file " + s.file + " " + std::to_string(s.offset) + " refused");
    } else if (s.what == "queue") {
      const bool commentary = s.file == audio;
      const auto otherwaits = [&](bool kind) {
        for (const File& f : waiting)
          if (f.commentary != kind) return true;
        return false;
      };
      if (otherwaits(commentary))
        faults.push_back(at + (commentary ? "a sample queued while music waits" : "music queued while a sample waits"));
      if (commentary) {
        if (nextsample >= said.size() || said[nextsample] != s.offset) {
          faults.push_back(at + "sample " + std::to_string(s.offset) + " queued out of order");
        } else {
          const bool first = nextsample == 0 || phraseof[nextsample - 1] != phraseof[nextsample];
          if (!first && !phraseopen && !cutsince)
            faults.push_back(at + "another file came between the samples of a phrase");
          ++nextsample;
          const bool last = nextsample == said.size() || phraseof[nextsample] != phraseof[nextsample - 1];
          phraseopen = !last;
          cutsince = false;
        }
      } else if (phraseopen && !cutsince) {
        faults.push_back(at + "file " + s.file + " queued between the samples of a phrase");
        phraseopen = false;
      }
      waiting.push_back({commentary, s.offset, s.tick});
      ++count;
    } else if (s.what == "begin") {
      if (playing) faults.push_back(at + "a file began while another played");
      if (waiting.empty()) {
        faults.push_back(at + "a file began with none queued");
      } else {
        playing = waiting.front();
        waiting.pop_front();
      }
    } else if (s.what == "end") {
      if (!playing) faults.push_back(at + "a file ended that never began");
      else --count;
      playing.reset();
    } else if (s.what == "halt") {
      ++*halts;
      cutsince = phraseopen || cutsince;
      if (phraseopen) phraseopen = false;
      waiting.clear();
      playing.reset();
      count = 0;
    }
    if (!pending.empty() && pending.back().first == s.tick) pending.back().second = count;
    else pending.emplace_back(s.tick, count);
  }
  // Mode 1: at a phrase's commit, the files queued at earlier ticks and not
  // ended by its tick.
  for (const Phrase& p : log.phrases) {
    if (p.manager != 1 || p.said < 0) continue;
    int before = 0;  // pending after the last tick before the commit
    for (const auto& [tick, n] : pending) {
      if (tick >= p.said) break;
      before = n;
    }
    // Files that ended at the commit's own tick (before the commit in the
    // mix) count as ended.
    int endedthen = 0;
    for (const StreamLine& s : log.stream)
      if (s.tick == p.said && s.what == "end") ++endedthen;
    if (before - endedthen > 1)
      faults.push_back("event " + std::to_string(p.code) + " committed at " + std::to_string(p.said) +
                       " in mode 1 with " + std::to_string(before - endedthen) + " files still to play");
  }
  return faults;
}

}  // namespace commentarylog
