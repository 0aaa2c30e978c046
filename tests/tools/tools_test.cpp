// End-to-end tests of zebor-mkdata and zebor-match, run as separate programs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "test_paths.h"
#include "cmn/memory.h"
#include "fixtures/shared_data.h"
#include "fixtures/speech_data.h"
#include "fixtures/temp_dir.h"
#include "fixtures/virtual_display.h"
#include "commentary_log.h"
#include "mkdata/announcer_writer.h"
#include "mkdata/commentary_writer.h"
#include "mkdata/espeak.h"
#include "mkdata/install.h"
#include "mkdata/layout.h"
#include "mkdata/league_writer.h"
#include "mkdata/writers.h"
#include "net/modemlist.h"
#include "platform/backend.h"
#include "platform/settings.h"
#include "shell/config.h"

namespace fs = std::filesystem;

extern char** environ;

namespace {

constexpr const char* kKey = "SOFTWARE\\Korvane\\ZEBOR";

using testutil::TempDir;

std::string read_text(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void write_text(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary);
  f << text;
}

struct RunResult {
  int code = -1;
  std::string out, err;
};

// How a tool is started beyond its arguments.
struct RunPlace {
  fs::path exe;                  // empty: the tool in the build directory
  fs::path cwd;                  // empty: the test's own working directory
  std::vector<std::string> env;  // "NAME=value" set on top of ours
};

// Runs a tool with args; the environment is ours with ZEBOR_SETTINGS set to
// settings (so a test never touches the real configuration), HOME and
// XDG_CONFIG_HOME pointed away from the real ones, and place.env on top.
RunResult run_tool(const char* tool, const std::vector<std::string>& args, const fs::path& scratch,
                   const std::string& settings, const RunPlace& place = {}) {
  std::string exe = place.exe.empty() ? std::string(ZEBOR_BINARY_DIR) + "/" + tool : place.exe.string();
  fs::path out_file = scratch / "stdout.txt", err_file = scratch / "stderr.txt";

  std::vector<std::string> env_strings{"ZEBOR_SETTINGS=" + settings, "HOME=" + (scratch / "fakehome").string(),
                                       "XDG_CONFIG_HOME=" + (scratch / "xdg").string()};
  env_strings.insert(env_strings.end(), place.env.begin(), place.env.end());
  auto overridden = [&](std::string_view s) {
    for (const std::string& mine : env_strings) {
      if (s.substr(0, s.find('=') + 1) == mine.substr(0, mine.find('=') + 1)) return true;
    }
    return false;
  };
  for (char** e = environ; *e; ++e) {
    if (!overridden(*e)) env_strings.emplace_back(*e);
  }
  std::vector<char*> envp;
  for (std::string& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);

  std::vector<std::string> argv_strings{exe};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  RunResult r;
  pid_t pid = ::fork();
  if (pid == 0) {
    int o = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (o < 0 || e < 0) ::_exit(127);
    ::dup2(o, 1);
    ::dup2(e, 2);
    if (!place.cwd.empty() && ::chdir(place.cwd.c_str()) != 0) ::_exit(126);
    ::execve(exe.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  int status = 0;
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.code = WEXITSTATUS(status);
  r.out = read_text(out_file);
  r.err = read_text(err_file);
  return r;
}

// Every entry below root: relative path -> "dir" or the file's bytes.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> m;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    std::string rel = e.path().lexically_relative(root).string();
    m[rel] = e.is_directory() ? "dir" : (e.is_regular_file() ? "file:" + read_text(e.path()) : "other");
  }
  return m;
}

class Tools : public ::testing::Test {
 protected:
  TempDir tmp;
  std::string settings() const { return (tmp.path() / "cfg" / "settings.reg").string(); }
  RunResult mkdata(const std::vector<std::string>& args) {
    return run_tool("zebor-mkdata", args, tmp.path(), settings());
  }
  RunResult match(const std::vector<std::string>& args) {
    return run_tool("zebor-match", args, tmp.path(), settings());
  }
};

// ---- zebor-mkdata ---------------------------------------------------------------

// Two runs write the same bytes: the shared set was written by an earlier
// run of the same generator, this test's run writes beside it.
TEST_F(Tools, MkdataIsDeterministicAndLaysOutBothParts) {
  fs::path a = tmp.path() / "a";
  RunResult ra = mkdata({a.string()});
  ASSERT_EQ(ra.code, 0) << ra.err;
  std::map<std::string, std::string> sa = snapshot(a);
  EXPECT_EQ(sa, snapshot(testutil::full_data_set()));

  // Every data directory exists, in its part only.
  for (const mkdata::DataDir& d : mkdata::kDataDirs) {
    if (d.name == ".") continue;
    std::string name(d.name);
    fs::path here = a / (d.on_hard_disk ? "game" : "cd") / name;
    fs::path there = a / (d.on_hard_disk ? "cd" : "game") / name;
    EXPECT_TRUE(fs::is_directory(here)) << here;
    // The CD also carries the original league files, to go back to.
    if (name != "DB") {
      EXPECT_FALSE(fs::exists(there)) << there;
    }
  }
  EXPECT_TRUE(fs::is_directory(a / "game" / "DB"));
  EXPECT_TRUE(fs::is_directory(a / "cd" / "GAMEDATA"));
  // The generator never touches the settings.
  EXPECT_FALSE(fs::exists(settings()));
}

TEST_F(Tools, MkdataRejectsBadArguments) {
  EXPECT_EQ(mkdata({}).code, 2);
  EXPECT_EQ(mkdata({"a", "b"}).code, 2);
  EXPECT_EQ(mkdata({"--bogus"}).code, 2);
  EXPECT_EQ(mkdata({"--install", "x"}).code, 2);
  EXPECT_EQ(mkdata({"--install", "x", "y", "z"}).code, 2);
  EXPECT_EQ(mkdata({"--install", "x", "y", "--with-modem", "z"}).code, 2);
  EXPECT_EQ(mkdata({"--with-modem", "x", "y"}).code, 2);
  RunResult help = mkdata({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("usage: zebor-mkdata"), std::string::npos);
}

// A copy of the generator far from the source and build trees, started from
// there, writes the same data set as the one in the build directory (the
// shared set): the sources are found without looking around the program or
// the working directory.
TEST_F(Tools, MkdataRunsAwayFromTheSourceTree) {
  const fs::path bin = tmp.path() / "bin";
  fs::create_directories(bin);
  fs::copy_file(fs::path(ZEBOR_BINARY_DIR) / "zebor-mkdata", bin / "zebor-mkdata");
  const fs::path away = tmp.path() / "away";
  RunResult r = run_tool("zebor-mkdata", {away.string()}, tmp.path(), settings(), {bin / "zebor-mkdata", bin, {}});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(snapshot(away), snapshot(testutil::full_data_set()));
  EXPECT_TRUE(fs::is_regular_file(away / "game" / "DB" / "ZEBOR001.DBF"));
}

// $ZEBOR_CONTENT takes the place of the source tree's content/ for every
// writer: what is missing there is reported under that name, and what is
// changed there shows in the data set.
TEST_F(Tools, MkdataReadsTheContentOverride) {
  const fs::path content = tmp.path() / "content";
  fs::create_directories(content);
  RunResult empty = run_tool("zebor-mkdata", {(tmp.path() / "none").string()}, tmp.path(), settings(),
                             {{}, {}, {"ZEBOR_CONTENT=" + content.string()}});
  EXPECT_EQ(empty.code, 1);
  EXPECT_NE(empty.err.find(content.string()), std::string::npos) << empty.err;

  fs::remove(content);
  fs::copy(mkdata::mk_content_dir(), content, fs::copy_options::recursive);
  std::string teams = read_text(content / "league" / "teams.txt");
  const size_t at = teams.find("|Harbour Haven Gulls|");
  ASSERT_NE(at, std::string::npos);
  teams.replace(at, 21, "|Harbour Haven Herons|");
  write_text(content / "league" / "teams.txt", teams);
  const fs::path out = tmp.path() / "out";
  RunResult r = run_tool("zebor-mkdata", {out.string()}, tmp.path(), settings(),
                         {{}, {}, {"ZEBOR_CONTENT=" + content.string()}});
  ASSERT_EQ(r.code, 0) << r.err;
  mkdata::LeagueImages changed, original;
  ASSERT_TRUE(mkdata::buildLeagueImages(content.string(), &changed, nullptr));
  ASSERT_TRUE(mkdata::buildLeagueImages(mkdata::mk_content_dir().string(), &original, nullptr));
  const std::string written = read_text(out / "game" / "DB" / "ZEBOR000.DBF");
  EXPECT_EQ(written, std::string(changed.staticFile.begin(), changed.staticFile.end()));
  EXPECT_NE(written, std::string(original.staticFile.begin(), original.staticFile.end()));
}

// Sets or clears an environment variable for one test, restoring it after.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(ContentDir, OverrideElseTheSourceTree) {
  {
    ScopedEnv env("ZEBOR_CONTENT", "/somewhere/else");
    EXPECT_EQ(mkdata::mk_content_dir(), fs::path("/somewhere/else"));
  }
  for (const char* unset : {static_cast<const char*>(nullptr), ""}) {
    ScopedEnv env("ZEBOR_CONTENT", unset);
    EXPECT_EQ(mkdata::mk_content_dir(), fs::path(ZEBOR_SOURCE_DIR) / "content");
    EXPECT_TRUE(fs::is_regular_file(mkdata::mk_content_dir() / "league" / "teams.txt"));
  }
}

class Install : public Tools {
 protected:
  fs::path data = tmp.path() / "data";
  fs::path home = tmp.path() / "home";
  void SetUp() override {
    // A copy of the shared set: the tests change the data set they install.
    ASSERT_TRUE(testutil::copy_data_set(testutil::full_data_set(), data));
    // Stand-ins for files later writers produce.
    write_text(data / "game" / "DB" / "ZEBOR000.DBF", "fresh league");
    write_text(data / "game" / "USER" / "USER.LOG", "fresh log");
    write_text(data / "cd" / "GAMEDATA" / "ARENA.VIV", "arena v2");
  }
  RunResult install() { return mkdata({"--install", data.string(), home.string()}); }
  plat::SettingsStore load_settings() {
    plat::SettingsStore s;
    EXPECT_EQ(plat::settings_load(s, settings()), plat::SettingsLoad::loaded);
    return s;
  }
};

TEST_F(Install, CopiesBothPartsAndWritesSettings) {
  RunResult r = install();
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(read_text(home / "game" / "DB" / "ZEBOR000.DBF"), "fresh league");
  EXPECT_EQ(read_text(home / "cd" / "GAMEDATA" / "ARENA.VIV"), "arena v2");
  EXPECT_EQ(snapshot(home / "cd"), snapshot(data / "cd"));

  plat::SettingsStore s = load_settings();
  fs::path root = fs::canonical(home);
  std::string game_dir, cd_dir;
  ASSERT_TRUE(plat::settings_get_string(s, kKey, "Game Directory", game_dir));
  ASSERT_TRUE(plat::settings_get_string(s, kKey, "CD Directory", cd_dir));
  EXPECT_EQ(game_dir, (root / "game").string() + "/");
  EXPECT_EQ(cd_dir, (root / "cd").string() + "/");
  uint32_t v = 0;
  ASSERT_TRUE(plat::settings_get_dword(s, kKey, "Version", v));
  EXPECT_EQ(v, 3u);
  ASSERT_TRUE(plat::settings_get_dword(s, kKey, "Install Type", v));
  EXPECT_EQ(v, mkdata::kInstallType);
  ASSERT_TRUE(plat::settings_get_dword(s, kKey, "Window Size", v));
  EXPECT_EQ(v, 10u);
  for (const mkdata::DataDir& d : mkdata::kDataDirs) {
    ASSERT_TRUE(plat::settings_get_dword(s, kKey, d.name, v)) << d.name;
    EXPECT_EQ(v, d.on_hard_disk ? 1u : 0u) << d.name;
  }
  // The game reads these settings whole, directories included, without a
  // reset, however long the installation's paths are.
  REGSetStore(&s);
  Settings cfg{};
  EXPECT_EQ(CFGLoad(cfg), 0);
  REGSetStore(nullptr);
  EXPECT_EQ(std::string(cfg.cd_directory), cd_dir);
  EXPECT_EQ(std::string(cfg.game_directory), game_dir);
  EXPECT_EQ(cfg.install_type, static_cast<int32_t>(mkdata::kInstallType));
  EXPECT_STREQ(cfg.chat_name, "");
}

TEST_F(Install, KeepsGameFilesAndPlayerSettingsRefreshesCd) {
  ASSERT_EQ(install().code, 0);
  // The player plays: the league and the user log change, a setting too.
  write_text(home / "game" / "DB" / "ZEBOR000.DBF", "my season");
  write_text(home / "game" / "USER" / "REPLAY.001", "my replay");
  write_text(home / "cd" / "GAMEDATA" / "STALE.VIV", "left over");
  {
    plat::SettingsStore s = load_settings();
    plat::settings_set_dword(s, kKey, "Language", 2);
    ASSERT_TRUE(plat::settings_save(s));
  }
  // A newer data set is installed over it.
  write_text(data / "cd" / "GAMEDATA" / "ARENA.VIV", "arena v3");
  write_text(data / "game" / "DB" / "ZEBOR000.DBF", "newer fresh league");
  write_text(data / "game" / "DB" / "ZEBOR002.DBF", "new league file");

  RunResult r = install();
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(read_text(home / "game" / "DB" / "ZEBOR000.DBF"), "my season");
  EXPECT_EQ(read_text(home / "game" / "USER" / "REPLAY.001"), "my replay");
  EXPECT_EQ(read_text(home / "game" / "DB" / "ZEBOR002.DBF"), "new league file");
  EXPECT_EQ(read_text(home / "cd" / "GAMEDATA" / "ARENA.VIV"), "arena v3");
  EXPECT_FALSE(fs::exists(home / "cd" / "GAMEDATA" / "STALE.VIV"));
  EXPECT_FALSE(fs::exists(home / "cd.new"));
  EXPECT_FALSE(fs::exists(home / "cd.old"));

  plat::SettingsStore s = load_settings();
  uint32_t v = 0;
  ASSERT_TRUE(plat::settings_get_dword(s, kKey, "Language", v));
  EXPECT_EQ(v, 2u);
}

TEST_F(Install, LongInstallPathsAreReadWithoutAReset) {
  home = tmp.path() / "a fairly long directory name" / "for the game's data" / "home";
  ASSERT_EQ(install().code, 0);
  plat::SettingsStore s = load_settings();
  REGSetStore(&s);
  Settings cfg{};
  EXPECT_EQ(CFGLoad(cfg), 0);
  REGSetStore(nullptr);
  EXPECT_GT(std::string(cfg.cd_directory).size(), 32u);
  EXPECT_EQ(std::string(cfg.cd_directory), (fs::canonical(home) / "cd").string() + "/");
}

TEST_F(Install, OldVersionSettingsStartAfresh) {
  write_text(settings(),
             "[SOFTWARE\\Korvane\\ZEBOR]\n\"Version\"=dword:00000002\n\"Language\"=dword:00000003\n"
             "[Other]\n\"Keep\"=dword:00000005\n");
  ASSERT_EQ(install().code, 0);
  plat::SettingsStore s = load_settings();
  uint32_t v = 0;
  ASSERT_TRUE(plat::settings_get_dword(s, kKey, "Version", v));
  EXPECT_EQ(v, 3u);
  ASSERT_TRUE(plat::settings_get_dword(s, kKey, "Language", v));
  EXPECT_EQ(v, 0u);
  ASSERT_TRUE(plat::settings_get_dword(s, "Other", "Keep", v));
  EXPECT_EQ(v, 5u);
}

TEST_F(Install, FailsCleanly) {
  // Not a data set.
  RunResult r = mkdata({"--install", (tmp.path() / "nothing").string(), home.string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("not a data set"), std::string::npos);
  EXPECT_FALSE(fs::exists(settings()));

  // Settings that cannot be read are not replaced.
  fs::create_directories(settings());
  r = install();
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(fs::is_directory(settings()));
}

// The modems the game would list from the installed settings.
struct ListedModems {
  int32_t count = -1;
  std::vector<ModemEntry> entries;
};

ListedModems list_modems(const plat::SettingsStore& s) {
  EXPECT_GT(initmemman(64, 8 << 20, 0), 0);
  ListedModems m;
  const ModemEntry* list = MODEMListFrom(s, &m.count);
  if (list != nullptr) m.entries.assign(list, list + m.count);
  MODEMFreeList();
  restorememman();
  return m;
}

TEST_F(Install, AFreshInstallListsNoModem) {
  ASSERT_EQ(install().code, 0);
  plat::SettingsStore s = load_settings();
  ListedModems m = list_modems(s);
  EXPECT_EQ(m.count, 0);
  EXPECT_TRUE(m.entries.empty());
  std::string text;
  EXPECT_FALSE(plat::settings_get_string(s, kKey, "Modem Link", text));
  for (int n = 1; n <= 8; ++n) {
    EXPECT_FALSE(plat::settings_get_string(s, kKey, "COM" + std::to_string(n), text)) << n;
  }
}

TEST_F(Install, WithModemListsExactlyTheVirtualModemOnItsLinkAgainAfterAReinstall) {
  const std::string link = (fs::canonical(tmp.path()) / "home" / "modem").string();
  for (int run = 0; run < 2; ++run) {
    RunResult r = mkdata({"--install", data.string(), home.string(), "--with-modem"});
    ASSERT_EQ(r.code, 0) << r.err;
    plat::SettingsStore s = load_settings();
    ListedModems m = list_modems(s);
    ASSERT_EQ(m.count, 1) << "run " << run;
    ASSERT_EQ(m.entries.size(), 1u);
    EXPECT_STREQ(m.entries[0].model, mkdata::kVirtualModemModel);
    EXPECT_EQ(m.entries[0].comport, 0);  // COM1
    std::string text;
    ASSERT_TRUE(plat::settings_get_string(s, kKey, "COM1", text));
    EXPECT_EQ(text, link);
    ASSERT_TRUE(plat::settings_get_string(s, kKey, "Modem Link", text));
    EXPECT_EQ(text, link);
    EXPECT_FALSE(plat::settings_get_string(s, kKey, "COM2", text));
  }
  // The game's own settings are there too.
  std::string game_dir;
  EXPECT_TRUE(plat::settings_get_string(load_settings(), kKey, "Game Directory", game_dir));
}

struct ModemPortCase {
  const char* name;
  std::vector<std::pair<int, std::string>> ports;  // "COM%d" settings already there
  int32_t comport;                                 // -1: no port is free
};

class InstallModemPort : public ::testing::TestWithParam<ModemPortCase> {};

TEST_P(InstallModemPort, TakesTheLinksPortElseTheFirstFreeAndKeepsOthers) {
  const ModemPortCase& c = GetParam();
  const std::string link = "/home/player/zebor/modem";
  plat::SettingsStore s;
  for (const auto& [n, path] : c.ports) {
    ASSERT_TRUE(plat::settings_set_string(s, kKey, "COM" + std::to_string(n), path));
  }
  EXPECT_EQ(mkdata::install_modem(s, link), c.comport >= 0);
  ListedModems m = list_modems(s);
  if (c.comport < 0) {
    EXPECT_EQ(m.count, 0);
    return;
  }
  ASSERT_EQ(m.count, 1);
  EXPECT_EQ(m.entries[0].comport, c.comport);
  for (const auto& [n, path] : c.ports) {
    std::string text;
    ASSERT_TRUE(plat::settings_get_string(s, kKey, "COM" + std::to_string(n), text));
    EXPECT_EQ(text, n == c.comport + 1 ? link : path) << n;
  }
  std::string text;
  ASSERT_TRUE(plat::settings_get_string(s, kKey, "COM" + std::to_string(c.comport + 1), text));
  EXPECT_EQ(text, link);
}

std::vector<std::pair<int, std::string>> all_ports_taken() {
  std::vector<std::pair<int, std::string>> p;
  for (int n = 1; n <= 8; ++n) p.emplace_back(n, "/dev/ttyUSB" + std::to_string(n));
  return p;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InstallModemPort,
    ::testing::Values(ModemPortCase{"NoPortSet", {}, 0}, ModemPortCase{"Com1Taken", {{1, "/dev/ttyUSB0"}}, 1},
                      ModemPortCase{"LinkAlreadyOnCom3", {{1, "/dev/ttyS0"}, {3, "/home/player/zebor/modem"}}, 2},
                      ModemPortCase{"AllTaken", all_ports_taken(), -1}),
    [](const ::testing::TestParamInfo<ModemPortCase>& i) { return std::string(i.param.name); });

// ---- zebor-match ---------------------------------------------------------------

struct BadMatchCase {
  std::vector<std::string> args;
  const char* message;  // part of the error text
};

TEST_F(Tools, MatchRejectsBadOptions) {
  const BadMatchCase cases[] = {
      {{"--bogus"}, "unknown option"},
      {{"stray"}, "unexpected argument"},
      {{"--seed"}, "needs a value"},
      {{"--seed", "abc"}, "bad seed"},
      {{"--seed", "-1"}, "bad seed"},
      {{"--seed", "4294967296"}, "bad seed"},
      {{"--seed", "12x"}, "bad seed"},
      {{"--seed="}, "bad seed"},
      {{"--home-team", "128"}, "bad team number"},
      {{"--away-team", "0x"}, "bad team number"},
      {{"--rules", "0xZZ"}, "bad rules word"},
      {{"--rules", "0x100000000"}, "bad rules word"},
      {{"--data", "/nonexistent/zebor"}, "no such directory"},
      {{"--home="}, "no such directory"},
      {{"--output", ""}, "empty output"},
      {{"--audio="}, "empty audio"},
      {{"--mode", "8"}, "bad mode"},
      {{"--mode="}, "bad mode"},
      {{"--kind", "256"}, "bad game kind"},
      {{"--tick-budget", "0"}, "bad tick budget"},
      {{"--tick-budget", "0x80000000"}, "bad tick budget"},
      {{"--window", "--frames", "f"}, "--window is not taken"},
      {{"--window", "--commentary"}, "--window is not taken"},
      {{"--commentary", "--pbp-volume", "101"}, "bad commentary volume"},
      {{"--commentary", "--pbp-volume=-1"}, "bad commentary volume"},
      {{"--commentary", "--commentary-log="}, "empty commentary log"},
      {{"--pbp-volume", "0"}, "need --commentary"},
      {{"--commentary-log", "c.log"}, "need --commentary"},
      {{"--commentary", "--organ-volume", "101"}, "bad organ volume"},
      {{"--organ-volume", "0"}, "need --commentary"},
      {{"--frames", "f", "--shot", "broadcast,,cam2"}, "no camera shot"},
      {{"--frames", "f", "--shot", "broadcast,cam10"}, "no camera shot"},
      {{"--frames", "f", "--shot="}, "no camera shot"},
      {{"--shot", "broadcast"}, "need --frames"},
      {{"--frames", "f", "--ticks", "100,100"}, "bad tick list"},
      {{"--frames", "f", "--ticks", "200,100"}, "bad tick list"},
      {{"--frames", "f", "--ticks", "0"}, "bad tick list"},
      {{"--frames", "f", "--ticks", "10,"}, "bad tick list"},
      {{"--ticks", "10"}, "need --frames"},
      {{"--stop-after", "0"}, "bad stop tick"},
      {{"--arena", "29"}, "bad arena"},
  };
  for (const BadMatchCase& c : cases) {
    RunResult r = match(c.args);
    std::string shown = c.args.empty() ? "" : c.args[0];
    EXPECT_EQ(r.code, 2) << shown;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << shown << ": " << r.err;
  }
}

// A window needs a display: without one the match is not played.
TEST_F(Tools, MatchInAWindowWithoutADisplayPlaysNothing) {
  RunPlace place;
  place.env = {"DISPLAY=", "WAYLAND_DISPLAY="};
  RunResult r = run_tool("zebor-match", {"--window", "--tick-budget", "30"}, tmp.path(), settings(), place);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("window"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("frames presented"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("end state"), std::string::npos) << r.out;
}

// On a (virtual) display the match is drawn and presented in a window on
// the real clock; the tick budget stops it after a few seconds of play.
TEST_F(Tools, MatchInAWindowPresentsItsFrames) {
  if (!plat::backend_sdl_built()) GTEST_SKIP() << "built without SDL2";
  testutil::VirtualDisplay display;
  const char* shown = std::getenv("DISPLAY");
  if ((!shown || !*shown) && !display.start()) GTEST_SKIP() << "no display and no Xvfb";
  // SDL and the X libraries keep a few allocations until the process ends.
  write_text(tmp.path() / "lsan.supp", "leak:libSDL2\nleak:libX11\nleak:libdbus\nleak:libxcb\n");
  RunPlace place;
  place.env = {std::string("DISPLAY=") + std::getenv("DISPLAY"), "ZEBOR_PLATFORM=sdl",
               "SDL_AUDIODRIVER=dummy", "LSAN_OPTIONS=suppressions=" + (tmp.path() / "lsan.supp").string()};
  RunResult r = run_tool("zebor-match", {"--window", "--seed", "3", "--tick-budget", "90"}, tmp.path(), settings(),
                         place);
  // The budget ends the match: exit 1 with its message, after the frames.
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_NE(r.err.find("budget of 90 game ticks"), std::string::npos) << r.err;
  int frames = 0;
  const size_t at = r.err.find("zebor-match: ");
  ASSERT_NE(r.err.find("frames presented in the window"), std::string::npos) << r.err;
  for (size_t p = at; p != std::string::npos; p = r.err.find("zebor-match: ", p + 1))
    if (std::sscanf(r.err.c_str() + p, "zebor-match: %d frames presented", &frames) == 1) break;
  EXPECT_GT(frames, 0) << r.err;
}

TEST_F(Tools, MatchWithoutADatabaseSaysSoAndPlaysNothing) {
  fs::path out = tmp.path() / "result.txt";
  RunResult r = match({"--data", tmp.path().string(), "--seed", "5", "--output", out.string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("no league database"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(out)) << "no result may be written for a match that was not played";
}

TEST_F(Tools, MatchPlaysPlainRostersHeadlessToTheEnd) {
  fs::path out = tmp.path() / "result.txt";
  RunResult r = match({"--home-team", "3", "--away-team=127", "--seed", "0xFFFFFFFF", "--rules", "0x8000",
                       "--output", out.string()});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("plain rosters"), std::string::npos) << r.err;
  ASSERT_TRUE(fs::exists(out));
  std::ifstream in(out);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("home team 3, away team 127, seed 4294967295, rules 0x00008000"), std::string::npos)
      << text;
  // A regular-season game: decided in regulation (0:00 of period index 2),
  // or it went to the overtime, which ends tied at 0:00 or on the first goal.
  EXPECT_NE(text.find("end state 2\n"), std::string::npos) << text;
  int period = -1, minutes = -1, seconds = -1, home = -1, away = -1;
  const size_t at = text.find("period ");
  ASSERT_NE(at, std::string::npos) << text;
  ASSERT_EQ(std::sscanf(text.c_str() + at, "period %d, clock %d:%d", &period, &minutes, &seconds), 3) << text;
  const size_t sc = text.find("score ");
  ASSERT_NE(sc, std::string::npos) << text;
  ASSERT_EQ(std::sscanf(text.c_str() + sc, "score %d - %d", &home, &away), 2) << text;
  if (period == 2) {
    EXPECT_NE(home, away) << text;
    EXPECT_EQ(minutes * 60 + seconds, 0) << text;
  } else {
    EXPECT_EQ(period, 3) << text;
    if (minutes * 60 + seconds == 0) EXPECT_EQ(home, away) << text;
    else EXPECT_EQ(std::abs(home - away), 1) << text;
  }
  // Fighting and penalties are off in these rules.
  EXPECT_NE(text.find("penalties 0 (0 min) - 0 (0 min)\n"), std::string::npos) << text;
  // The computer teams play: both shoot, pass and complete passes.
  int shotshome = -1, shotsaway = -1;
  const size_t sh = text.find("shots on goal ");
  ASSERT_NE(sh, std::string::npos) << text;
  ASSERT_EQ(std::sscanf(text.c_str() + sh, "shots on goal %d - %d", &shotshome, &shotsaway), 2) << text;
  EXPECT_GT(shotshome, 0) << text;
  EXPECT_GT(shotsaway, 0) << text;
  EXPECT_EQ(text.find("passes completed 0 of"), std::string::npos) << text;

  RunResult d = match({"--rules", "33024"});
  EXPECT_EQ(d.code, 0);
  EXPECT_NE(d.out.find("rules 0x00008100"), std::string::npos) << d.out;
  RunResult again = match({"--rules", "33024"});
  EXPECT_EQ(again.out, d.out);

  RunResult help = match({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("--home-team"), std::string::npos);
}

// A playoff game (league mode, a playoff round's kind) never ends tied;
// --hash adds the final records' hashes, the same for the same seed.
TEST_F(Tools, MatchPlayoffGameEndsWithAWinnerAndHashesItsRecords) {
  RunResult r = match({"--mode", "4", "--kind", "2", "--seed", "11", "--hash"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("end state 2\n"), std::string::npos) << r.out;
  const size_t sc = r.out.find("\nscore ");
  ASSERT_NE(sc, std::string::npos) << r.out;
  const std::string scoreline = r.out.substr(sc + 1, r.out.find('\n', sc + 1) - sc - 1);
  int home = -1, away = -1;
  ASSERT_EQ(std::sscanf(scoreline.c_str(), "score %d - %d", &home, &away), 2) << scoreline;
  EXPECT_NE(home, away) << scoreline;
  EXPECT_EQ(scoreline.find("tie"), std::string::npos) << scoreline;
  const size_t at = r.out.find("final records hash ");
  ASSERT_NE(at, std::string::npos) << r.out;
  unsigned long long all = 0, stored = 0, stats = 0, log = 0;
  ASSERT_EQ(std::sscanf(r.out.c_str() + at,
                        "final records hash %llx (stored blocks %llx, statistics %llx, event log %llx)", &all,
                        &stored, &stats, &log),
            4)
      << r.out.substr(at);
  // The stored blocks' hash is the one the result always shows.
  char shown[64];
  std::snprintf(shown, sizeof shown, "stored blocks hash %016llx\n", stored);
  EXPECT_NE(r.out.find(shown), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("shots by period home "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("time on ice home "), std::string::npos) << r.out;
  EXPECT_EQ(match({"--mode", "4", "--kind", "2", "--seed", "11", "--hash"}).out, r.out);
  // Without --hash no hash of the records is added.
  RunResult plain = match({"--mode", "4", "--kind", "2", "--seed", "11"});
  EXPECT_EQ(plain.out.find("final records hash "), std::string::npos) << plain.out;
}

// A match still running at its tick budget is stopped with a message and a
// failing exit code, and no result.
TEST_F(Tools, MatchPastItsTickBudgetStopsAndFails) {
  RunResult r = match({"--seed", "3", "--tick-budget", "200"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("still running after its budget of 200 game ticks"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("end state"), std::string::npos) << r.out;
}

TEST_F(Tools, MatchWithAutomaticLineChangesRotatesUnitsTheSameEveryTime) {
  // Line changes automatic (2 in bits 9-10): the coach picks each side's
  // unit at every face-off, and the same seed plays the same way.
  RunResult r = match({"--rules", "0x8400", "--seed", "5"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("end state 2\n"), std::string::npos) << r.out;
  const size_t at = r.out.find("units played home 0x");
  ASSERT_NE(at, std::string::npos) << r.out;
  unsigned home = 0, away = 0;
  ASSERT_EQ(std::sscanf(r.out.c_str() + at, "units played home 0x%x away 0x%x", &home, &away), 2) << r.out;
  EXPECT_NE(home & ~1u, 0u) << "the home side never changed lines";
  EXPECT_NE(away & ~1u, 0u) << "the visitors never changed lines";
  EXPECT_EQ(match({"--rules", "0x8400", "--seed", "5"}).out, r.out);
  // With line changes off the first units play throughout.
  RunResult off = match({"--rules", "0x8000", "--seed", "5"});
  EXPECT_NE(off.out.find("units played home 0x01 away 0x01"), std::string::npos) << off.out;
}

TEST_F(Tools, MatchCountsTheFaceoffsEachSideWon) {
  RunResult r = match({"--seed", "3"});
  ASSERT_EQ(r.code, 0) << r.err;
  const size_t at = r.out.find("face-offs won ");
  ASSERT_NE(at, std::string::npos) << r.out;
  int home = -1, away = -1;
  ASSERT_EQ(std::sscanf(r.out.c_str() + at, "face-offs won %d - %d", &home, &away), 2) << r.out;
  // At least the opening face-off was taken.
  EXPECT_GE(home + away, 1) << r.out;
  EXPECT_EQ(match({"--seed", "3"}).out, r.out);
}

TEST_F(Tools, MatchOpeningLineUpStandsAndFidgets) {
  // With the intro in the rules word the opening line-up stands through
  // its 20 seconds (600 game ticks); the players fidget now and then.
  RunResult r = match({"--rules", "0x400000", "--seed", "3"});
  ASSERT_EQ(r.code, 0) << r.err;
  const size_t at = r.out.find("opening line-up ticks ");
  ASSERT_NE(at, std::string::npos) << r.out;
  int ticks = -1, fidgets = -1;
  ASSERT_EQ(std::sscanf(r.out.c_str() + at, "opening line-up ticks %d, fidgets %d", &ticks, &fidgets), 2) << r.out;
  EXPECT_GE(ticks, 500) << r.out;
  EXPECT_GE(fidgets, 1) << r.out;
  EXPECT_NE(r.out.find("face-offs won "), std::string::npos) << r.out;
  EXPECT_EQ(match({"--rules", "0x400000", "--seed", "3"}).out, r.out);
}

// --commentary: the match runs with its sound system on the capture device
// and the music manager's requests follow the result, each led by its tick;
// without it there is no listing.
TEST_F(Tools, MatchListsTheMusicManagersRequests) {
  RunResult plain = match({"--rules", "0x8000", "--seed", "5"});
  ASSERT_EQ(plain.code, 0) << plain.err;
  EXPECT_EQ(plain.out.find("music manager:"), std::string::npos) << plain.out;
  RunResult r = match({"--rules", "0x8000", "--seed", "5", "--commentary"});
  ASSERT_EQ(r.code, 0) << r.err;
  const size_t at = r.out.find("music manager:\n");
  ASSERT_NE(at, std::string::npos) << r.out;
  // The listing follows a whole result. (Not compared with the plain run
  // byte for byte: opening the sound device moves the stepped clock by a
  // varying amount before the match, which seeds the flow's presentation
  // generator.)
  const std::string result = r.out.substr(0, at);
  EXPECT_NE(result.find("end state 2\n"), std::string::npos) << result;
  EXPECT_NE(result.find("stored blocks hash "), std::string::npos) << result;
  EXPECT_NE(result.find("shots on goal "), std::string::npos) << result;
  // The opening asks for the commentary mode (1) once the match is under way.
  int tick = -1, from = -1, to = -1, argument = -1;
  const size_t req = r.out.find(" request ", at);
  ASSERT_NE(req, std::string::npos) << r.out;
  const size_t line = r.out.rfind('\n', req) + 1;
  ASSERT_EQ(std::sscanf(r.out.c_str() + line, "%d request %d -> %d (%d)", &tick, &from, &to, &argument), 4)
      << r.out.substr(line);
  EXPECT_GT(tick, 0);
  EXPECT_EQ(to, 1);
}

// --audio: the match's mix through the capture device, as a WAV of the
// device's format (16-bit stereo at 22050 Hz, the best it offers), as long
// as the match ran; silent while no sound is played.
TEST_F(Tools, MatchWritesItsMixAsAWav) {
  fs::path out = tmp.path() / "result.txt", wav = tmp.path() / "mix.wav";
  RunResult r = match({"--rules", "0x8000", "--output", out.string(), "--audio", wav.string()});
  ASSERT_EQ(r.code, 0) << r.err;
  std::ifstream in(wav, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 44u);
  auto get32 = [&](size_t at) {
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (static_cast<uint32_t>(bytes[at + 3]) << 24);
  };
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
  EXPECT_EQ(get32(24), 22050u);
  EXPECT_EQ(bytes[22] | (bytes[23] << 8), 2);
  EXPECT_EQ(bytes[34] | (bytes[35] << 8), 16);
  EXPECT_EQ(get32(40), bytes.size() - 44);
  // The game ticks of the result: four timer ticks each at 120 Hz, and 100
  // updates of 220.5 frames a second while the device was open. The device
  // opens before the match and closes after it, and the stepped clock also
  // moves while the window thread answers those two requests (in real time,
  // so by a varying amount): the mix is at least as long as the match.
  std::ifstream result(out);
  const std::string text((std::istreambuf_iterator<char>(result)), std::istreambuf_iterator<char>());
  const size_t at = text.find("game ticks ");
  ASSERT_NE(at, std::string::npos) << text;
  const double seconds = std::stod(text.substr(at + 11)) * 4.0 / 120.0;
  EXPECT_GE(static_cast<double>(bytes.size() - 44) / (22050.0 * 4.0), seconds - 0.1);
  EXPECT_TRUE(std::all_of(bytes.begin() + 44, bytes.end(), [](uint8_t b) { return b == 0; }));
}

}  // namespace

namespace {

// The whole path of run.sh: generate the data set, install it, play a match
// from the installed league database.
TEST_F(Tools, MatchPlaysFromTheInstalledLeague) {
  const fs::path& data = testutil::full_data_set();
  const fs::path home = tmp.path() / "home";
  ASSERT_EQ(mkdata({"--install", data.string(), home.string()}).code, 0);
  RunResult r = match({"--data", home.string(), "--seed", "7"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("seed 7"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("end state 2\n"), std::string::npos) << r.out;
  // The league file is still readable afterwards: a second match plays the
  // same way.
  RunResult again = match({"--data", home.string(), "--seed", "7"});
  EXPECT_EQ(again.out, r.out);
  // Relative paths are taken from the working directory, once.
  RunPlace inTmp;
  inTmp.cwd = tmp.path();
  RunResult relative = run_tool("zebor-match", {"--data", "home", "--seed", "7", "--output", "rel.txt"},
                                tmp.path(), settings(), inTmp);
  ASSERT_EQ(relative.code, 0) << relative.err;
  EXPECT_EQ(read_text(tmp.path() / "rel.txt"), r.out);
}

}  // namespace

namespace {

// One line of the announcer's listing: the game clock and what was said.
struct Sentence {
  int period = 0, minutes = 0, seconds = 0;
  std::string kind, text;
};

std::vector<Sentence> sentences(const std::string& listing) {
  std::vector<Sentence> out;
  std::istringstream in(listing);
  std::string line;
  while (std::getline(in, line)) {
    Sentence s;
    int used = 0;
    if (std::sscanf(line.c_str(), "announcer period %d %d:%d %n", &s.period, &s.minutes, &s.seconds, &used) != 3 ||
        used == 0)
      continue;
    const size_t colon = line.find(':', static_cast<size_t>(used));
    if (colon == std::string::npos) continue;
    s.kind = line.substr(static_cast<size_t>(used), colon - static_cast<size_t>(used));
    s.text = colon + 2 <= line.size() ? line.substr(colon + 2) : "";
    out.push_back(s);
  }
  return out;
}

// Whole matches with the play-by-play commentary (300-s periods, the
// installed full data set, the capture device), from the listing of the
// phrases said: the same seed says the same; every phrase is whole text;
// at least 15 different events per match, no more than a third of the
// phrases passes, no event said more times in a row than its repeat limit,
// and as many goal calls as goals. The first match's listing is pinned.
// From the same matches' commentary and stream logs (commentary_log.h):
// every phrase answers an event posted before it within its lifetime and
// names only that event's players and teams; the samples reach the stream
// in order, each played whole, one at a time, a phrase's unbroken, never
// mixed with music, and in mode 1 committed only on an idle stream. The
// organ plays at the settings' "Organ Volume", so its tunes share those
// matches' stream, and every goal still gets its call.
TEST_F(Tools, MatchCommentaryIsBelievable) {
  const fs::path& data = testutil::full_data_set();
  const fs::path home = tmp.path() / "home";
  ASSERT_EQ(mkdata({"--install", data.string(), home.string()}).code, 0);
  mkdata::CommentarySource src;
  std::string error;
  ASSERT_TRUE(mkdata::mk_parse_commentary(read_text(mkdata::mk_content_dir() / "speech" / "commentary-english.txt"),
                                          &src, &error))
      << error;
  std::map<int, int> repeatlimit, lifetime;
  for (const mkdata::CommentaryEventSource& e : src.events) {
    repeatlimit[e.id] = e.repeat;
    lifetime[e.id] = e.life;
  }
  const commentarylog::Samples samples =
      commentarylog::readsamples(read_text(home / "commentary-samples.txt"), "AUDPBPE.BIG");
  ASSERT_FALSE(samples.empty());
  // The listing's phrases: event id and text.
  const auto listing = [](const std::string& out, std::string* block) {
    std::vector<std::pair<int, std::string>> said;
    const size_t at = out.find("\ncommentary:\n");
    if (at == std::string::npos) return said;
    *block = out.substr(at + 1);
    std::istringstream lines(*block);
    std::string line;
    while (std::getline(lines, line)) {
      int id = -1;
      if (std::sscanf(line.c_str(), "commentary event %d:", &id) != 1) continue;
      said.emplace_back(id, line.substr(line.find(':') + 1));
    }
    return said;
  };
  for (const char* seed : {"5", "9"}) {
    const fs::path logfile = tmp.path() / (std::string("commentary-") + seed + ".log");
    const std::vector<std::string> args = {"--data",   home.string(), "--seed",           seed,
                                           "--rules",  "0x8000",      "--commentary",     "--commentary-log",
                                           logfile.string()};
    RunResult r = match(args);
    ASSERT_EQ(r.code, 0) << r.err;
    {
      const std::string text = read_text(logfile);
      const commentarylog::Log log = commentarylog::parse(text);
      ASSERT_FALSE(log.banks.empty()) << "the log names the speech banks";
      int names = 0, halts = 0;
      const std::vector<std::string> answers = commentarylog::checkanswers(log, lifetime, samples, &names);
      EXPECT_TRUE(answers.empty()) << "seed " << seed << ":\n" << testing::PrintToString(answers);
      EXPECT_GT(names, 10) << "names said";
      const std::vector<std::string> posted = commentarylog::checkposted(text);
      EXPECT_TRUE(posted.empty()) << "seed " << seed << ":\n" << testing::PrintToString(posted);
      const std::vector<std::string> stream = commentarylog::checkstream(log, "AUDPBPE.BIG", &halts);
      EXPECT_TRUE(stream.empty()) << "seed " << seed << ":\n" << testing::PrintToString(stream);
      EXPECT_GE(log.streamed.size(), log.phrases.size()) << "the samples reach the stream";
      // The organ plays at the settings' volume: its tunes take turns with
      // the commentary on the stream (the checks above hold with them).
      int tunes = 0;
      for (const commentarylog::StreamLine& s : log.stream) tunes += s.what == "queue" && s.file != "AUDPBPE.BIG";
      EXPECT_GT(tunes, 2) << "seed " << seed << ": organ tunes streamed";
    }
    std::string block;
    const std::vector<std::pair<int, std::string>> said = listing(r.out, &block);
    ASSERT_FALSE(said.empty()) << r.out;
    if (std::string(seed) == "5") {
      // Again, its log into another file: the same listing, and the same
      // commentary and stream log line for line (ticks included).
      std::vector<std::string> twiceargs = args;
      const fs::path twicelog = tmp.path() / "commentary-5-again.log";
      twiceargs.back() = twicelog.string();
      RunResult again = match(twiceargs);
      ASSERT_EQ(again.code, 0) << again.err;
      std::string twice;
      listing(again.out, &twice);
      EXPECT_EQ(twice, block) << "the same seed and settings say the same";
      EXPECT_TRUE(read_text(twicelog) == read_text(logfile)) << "the same seed and settings give the same log";
      // Rewrite with: ZEBOR_UPDATE_GOLDEN=1 ./test_tools --gtest_filter='Tools.MatchCommentaryIsBelievable'
      const fs::path golden = fs::path(ZEBOR_SOURCE_DIR) / "tests/tools/golden/commentary-seed5.txt";
      if (std::getenv("ZEBOR_UPDATE_GOLDEN") != nullptr) {
        fs::create_directories(golden.parent_path());
        std::ofstream(golden, std::ios::binary) << block;
      }
      EXPECT_EQ(block, read_text(golden));
    }
    std::map<int, int> count;
    int run = 0;
    for (size_t i = 0; i < said.size(); ++i) {
      const auto& [id, text] = said[i];
      ++count[id];
      EXPECT_EQ(text.find('['), std::string::npos) << "a sample without text: " << text;
      run = i > 0 && said[i - 1].first == id ? run + 1 : 1;
      const int limit = repeatlimit.count(id) ? repeatlimit[id] : 0;
      if (limit > 0) {
        EXPECT_LE(run, limit) << "seed " << seed << ": event " << id << " said " << run << " times in a row";
      }
    }
    EXPECT_GE(count.size(), 15u) << block;
    EXPECT_LE(3 * count[0], static_cast<int>(said.size())) << "passes: " << count[0] << " of " << said.size();
    // Goals of the result, and the goal calls said.
    int goals = 0;
    std::istringstream lines(r.out.substr(0, r.out.find("music manager:")));
    for (std::string line; std::getline(lines, line);) goals += line.rfind("goal period ", 0) == 0;
    EXPECT_EQ(count[4] + count[64] + count[131] + count[132], goals) << block;
    EXPECT_GT(count[3], 0) << "saves are called";
  }
}

// "PBP Volume" 0: the match reports its plays and the events are posted,
// but no phrase is committed, no sample queued and none streamed.
TEST_F(Tools, MatchCommentaryAtVolumeZeroSaysNothing) {
  const fs::path& data = testutil::full_data_set();
  const fs::path home = tmp.path() / "home";
  ASSERT_EQ(mkdata({"--install", data.string(), home.string()}).code, 0);
  const fs::path logfile = tmp.path() / "silent.log";
  RunResult r = match({"--data", home.string(), "--seed", "5", "--rules", "0x8000", "--commentary", "--pbp-volume", "0",
                       "--commentary-log", logfile.string()});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string text = read_text(logfile);
  const commentarylog::Log log = commentarylog::parse(text);
  EXPECT_GT(log.posts.size(), 50u) << "the plays are still reported and posted";
  EXPECT_TRUE(log.phrases.empty()) << log.phrases.size() << " phrases said";
  EXPECT_EQ(text.find("ring write "), std::string::npos);
  EXPECT_TRUE(log.streamed.empty());
  for (const commentarylog::StreamLine& s : log.stream)
    EXPECT_NE(s.file, "AUDPBPE.BIG") << "a sample queued at tick " << s.tick;
  const size_t at = r.out.find("\ncommentary:\n");
  ASSERT_NE(at, std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("commentary event ", at), std::string::npos) << r.out.substr(at);
  EXPECT_NE(r.out.find("commentary samples streamed: 0\n", at), std::string::npos) << r.out.substr(at);
}

// --commentary with the announcer's speech installed (the small set with
// speech, whose players of teams 0 and 1 are named): after the music
// manager's listing comes every sentence the announcer started, led by the
// game clock, as the text of its clips; no clip lacks its text. Each goal
// sentence follows a goal of the result within seconds, led by the scoring
// team, and ends on a full stop; the first goal is always announced (a
// later one may fall while a sentence is still spoken, and is dropped).
// The last minute of every period is called. Without the writer's clip
// list the same match lists the clips by number.
TEST_F(Tools, MatchCommentaryListsTheAnnouncersSentences) {
  if (!mkdata::mk_espeak_available()) GTEST_SKIP() << "espeak-ng is not installed";
  const fs::path& data = testutil::speech_small_data();
  ASSERT_TRUE(fs::exists(data / "speech-clips.txt"));
  const fs::path home = tmp.path() / "home";
  ASSERT_EQ(mkdata({"--install", data.string(), home.string()}).code, 0);
  ASSERT_EQ(read_text(home / "speech-clips.txt"), read_text(data / "speech-clips.txt")) << "installed beside the game";
  // Short periods with goals in them, and in each the clock reaching 1:00
  // while the announcer is free: with every goal called, seeds 4, 6 and 14
  // have him still saying a late goal's call at 1:00 of some period; seed 9
  // has seven goals and him free at each 1:00.
  const std::vector<std::string> args = {"--data", home.string(), "--seed", "9", "--rules", "0x8000", "--commentary"};
  RunResult r = match(args);
  ASSERT_EQ(r.code, 0) << r.err;
  const size_t music = r.out.find("music manager:\n");
  const size_t at = r.out.find("\nannouncer:\n");
  ASSERT_NE(music, std::string::npos) << r.out;
  ASSERT_NE(at, std::string::npos) << r.out;
  ASSERT_LT(music, at) << r.out;
  const std::string result = r.out.substr(0, music);
  EXPECT_NE(result.find("end state 2\n"), std::string::npos) << result;
  const std::vector<Sentence> said = sentences(r.out.substr(at));

  mkdata::SpeechLeague league;
  std::string error;
  ASSERT_TRUE(mkdata::mk_speech_league(true, &league, &error)) << error;
  unsigned teams[2] = {0, 0};
  ASSERT_EQ(std::sscanf(result.c_str(), "home team %u, away team %u", &teams[0], &teams[1]), 2) << result;
  auto teamname = [&](unsigned t) {
    for (const mkdata::SpeechLeague::Team& team : league.teams)
      if (team.index == static_cast<int32_t>(t)) return team.name;
    return std::string("?");
  };

  // Each sentence is whole: a known kind, every clip as text.
  for (const Sentence& s : said) {
    EXPECT_TRUE(s.kind == "goal" || s.kind == "penalty" || s.kind == "penalty shot" || s.kind == "one minute left")
        << s.kind;
    EXPECT_FALSE(s.text.empty()) << s.kind;
    EXPECT_EQ(s.text.find('['), std::string::npos) << "a clip without text: " << s.text;
    if (s.kind != "penalty shot") {
      EXPECT_EQ(s.text.back(), '.') << s.text;
    }
  }
  // The goals of the result: period, clock left, the scoring team's lead.
  struct Goal {
    int period, clock;
    std::string lead;
  };
  std::vector<Goal> goals;
  std::istringstream lines(result);
  std::string line;
  while (std::getline(lines, line)) {
    int period = 0, minutes = 0, seconds = 0;
    char side[8] = "";
    if (std::sscanf(line.c_str(), "goal period %d %d:%d %7s", &period, &minutes, &seconds, side) != 4) continue;
    goals.push_back({period, minutes * 60 + seconds,
                     teamname(teams[std::string(side) == "away" ? 1 : 0]) + " goal, scored by number "});
  }
  ASSERT_FALSE(goals.empty()) << "the match should have goals to announce: " << result;
  auto follows = [](const Sentence& s, const Goal& g) {
    const int when = s.minutes * 60 + s.seconds;
    return s.kind == "goal" && s.period == g.period && when <= g.clock && when >= g.clock - 5 &&
           s.text.rfind(g.lead, 0) == 0;
  };
  int goalsentences = 0;
  for (const Sentence& s : said) {
    if (s.kind != "goal") continue;
    ++goalsentences;
    EXPECT_TRUE(std::any_of(goals.begin(), goals.end(), [&](const Goal& g) { return follows(s, g); }))
        << "a goal sentence without its goal: " << s.text;
  }
  // Every goal of the result has its sentence.
  for (size_t g = 0; g < goals.size(); ++g)
    EXPECT_TRUE(std::any_of(said.begin(), said.end(), [&](const Sentence& s) { return follows(s, goals[g]); }))
        << "goal " << g + 1 << " of " << goals.size() << " (period " << goals[g].period << ", " << goals[g].clock
        << " s left) is not announced\n"
        << r.out.substr(at);
  EXPECT_LE(goalsentences, static_cast<int>(goals.size()));
  // The last minute of each period up to the result's last (the result
  // counts periods from 0, the listing like the goal lines from 1).
  int last = -1;
  ASSERT_EQ(std::sscanf(result.c_str() + result.find("\nperiod ") + 1, "period %d", &last), 1) << result;
  ASSERT_GE(last, 2) << result;
  for (int p = 1; p <= last + 1; ++p) {
    EXPECT_TRUE(std::any_of(said.begin(), said.end(), [&](const Sentence& s) {
      return s.kind == "one minute left" && s.period == p && s.minutes == 1 && s.seconds == 0;
    })) << "period " << p;
  }

  // Then every phrase of the play-by-play commentary, each sample as text
  // (its list installed beside the game too), and some said.
  ASSERT_EQ(read_text(home / "commentary-samples.txt"), read_text(data / "commentary-samples.txt"));
  const size_t pbp = r.out.find("\ncommentary:\n");
  ASSERT_NE(pbp, std::string::npos) << r.out;
  ASSERT_GT(pbp, at);
  std::istringstream phrases(r.out.substr(pbp + 1));
  int phrasecount = 0;
  while (std::getline(phrases, line)) {
    if (line.rfind("commentary event ", 0) != 0) continue;
    ++phrasecount;
    EXPECT_EQ(line.find('['), std::string::npos) << "a sample without text: " << line;
    EXPECT_GT(line.size(), line.find(':') + 2) << line;
  }
  EXPECT_GT(phrasecount, 0) << r.out.substr(pbp);

  // Without the clip list, the clips by number.
  fs::remove(home / "speech-clips.txt");
  RunResult bare = match(args);
  ASSERT_EQ(bare.code, 0) << bare.err;
  const size_t bareat = bare.out.find("\nannouncer (no speech-clips.txt: clips by number):\n");
  ASSERT_NE(bareat, std::string::npos) << bare.out;
  const std::vector<Sentence> numbered = sentences(bare.out.substr(bareat));
  ASSERT_FALSE(numbered.empty()) << bare.out.substr(bareat);
  for (const Sentence& s : numbered) {
    if (s.kind != "goal") continue;
    // The team's goal form (287 + 3t) leads.
    int clip = -1;
    ASSERT_EQ(std::sscanf(s.text.c_str(), "[%d]", &clip), 1) << s.text;
    EXPECT_EQ((clip - 287) % 3, 0) << s.text;
  }
}

}  // namespace
