/*
 * Turns the two text sources into checked LeagueSources, or stops at the first problem with a
 * reason in *error. Both readers trim a line and skip it when it is empty or starts with '#'. A
 * team line is then split, checked against the raw record's limits and stored under its number,
 * while a name line either switches the current word list or adds words to it. Both end with a
 * completeness check, so success means a full team table and six lists with words in them.
 */
#include "mkdata/league_sources.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "shell/dbrecords.h"

namespace mkdata {

namespace {

std::string trim(const std::string& s) {
  // '\r' counts as blank, so lines with CRLF endings parse like the others. An all-blank string
  // leaves a at npos and gives an empty string.
  size_t a = s.find_first_not_of(" \t\r");
  size_t b = s.find_last_not_of(" \t\r");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// A colour of six hex digits RRGGBB; false for anything else.
bool parseColour(const std::string& text, uint32_t* out) {
  if (text.size() != 6) return false;
  uint32_t v = 0;
  for (char ch : text) {
    int d = -1;
    if (ch >= '0' && ch <= '9') d = ch - '0';
    else if (ch >= 'A' && ch <= 'F') d = ch - 'A' + 10;
    else if (ch >= 'a' && ch <= 'f') d = ch - 'a' + 10;
    if (d < 0) return false;
    // Earlier digits move up four bits for the next one: "FF8000" passes through 0xF, 0xFF and
    // 0xFF8 to 0xFF8000.
    v = v << 4 | static_cast<uint32_t>(d);
  }
  *out = v;
  return true;
}

// The fields of a team line; missing trailing fields are empty. False when
// the colours are given but not both well formed, or the line has more
// fields than a team has.
bool parseTeamLine(const std::string& line, TeamSource* out) {
  std::vector<std::string> f;
  std::stringstream ss(line);
  std::string part;
  while (std::getline(ss, part, '|')) f.push_back(trim(part));
  // std::getline yields no field after a final '|', so eight fields closed by a '|' still pass.
  if (f.size() > 8) return false;
  while (f.size() < 8) f.emplace_back();
  TeamSource t;
  t.id = std::atoi(f[0].c_str());
  t.code = f[1];
  t.name = f[2];
  t.textName = f[3];
  t.arena = f[4];
  t.location = f[5];
  // One colour alone enters here and fails, as parseColour rejects the empty one. With both empty
  // the default colours stay and coloured remains false.
  if (!f[6].empty() || !f[7].empty()) {
    if (!parseColour(f[6], &t.colours[0]) || !parseColour(f[7], &t.colours[1])) return false;
    t.coloured = true;
  }
  *out = t;
  return true;
}

// A team number in range and texts that fit their fields of the raw team.
bool fitsRawTeam(const TeamSource& t) {
  // size() counts bytes, so a character of several bytes uses up several places. The id check also
  // guards the index in readTeams.
  return t.id >= 0 && t.id < db::kRawTeams && t.code.size() <= 3 && t.name.size() <= 29 &&
         t.textName.size() <= 19 && t.arena.size() <= 35 && t.location.size() <= 19;
}

bool readTeams(const std::string& path, std::vector<TeamSource>* teams, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = "cannot read " + path;
    return false;
  }
  // Entries start with id -1, which is how the loop at the end finds numbers that no line
  // supplied. When a number occurs twice, the later line replaces the earlier.
  teams->assign(db::kRawTeams, TeamSource{});
  std::string line;
  while (std::getline(in, line)) {
    line = trim(line);
    if (line.empty() || line[0] == '#') continue;
    TeamSource t;
    if (!parseTeamLine(line, &t) || !fitsRawTeam(t)) {
      *error = "bad team line: " + line;
      return false;
    }
    (*teams)[static_cast<size_t>(t.id)] = t;
  }
  for (int i = 0; i < db::kRawTeams; ++i)
    if ((*teams)[static_cast<size_t>(i)].id != i) {
      *error = "team " + std::to_string(i) + " missing from " + path;
      return false;
    }
  return true;
}

// The word list a section line starts; null for any other line.
std::vector<std::string>* sectionList(const std::string& line, NameSource* names) {
  if (line == "[first]") return &names->first;
  if (line == "[last-start]") return &names->lastStart;
  if (line == "[last-end]") return &names->lastEnd;
  if (line == "[town-start]") return &names->townStart;
  if (line == "[town-end]") return &names->townEnd;
  if (line == "[region]") return &names->region;
  return nullptr;
}

bool readNames(const std::string& path, NameSource* names, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = "cannot read " + path;
    return false;
  }
  std::vector<std::string>* cur = nullptr;
  std::string line;
  while (std::getline(in, line)) {
    line = trim(line);
    if (line.empty() || line[0] == '#') continue;
    if (std::vector<std::string>* list = sectionList(line, names)) {
      // Words before the first section line are dropped, since cur is still null; a repeated
      // section adds to its list.
      cur = list;
    } else if (cur) {
      std::stringstream ss(line);
      std::string w;
      while (ss >> w) cur->push_back(w);
    }
  }
  if (names->first.empty() || names->lastStart.empty() || names->lastEnd.empty() || names->townStart.empty() ||
      names->townEnd.empty() || names->region.empty()) {
    *error = "incomplete name lists in " + path;
    return false;
  }
  return true;
}

}  // namespace

bool readLeagueSources(const std::filesystem::path& contentDir, LeagueSources* out, std::string* error) {
  const std::filesystem::path dir = contentDir / "league";
  return readTeams((dir / "teams.txt").string(), &out->teams, error) &&
         readNames((dir / "names.txt").string(), &out->names, error);
}

}  // namespace mkdata
