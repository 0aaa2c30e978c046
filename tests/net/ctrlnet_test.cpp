// The controller select screen's network variant, opened by the lobby, on
// the channel layer's in-memory link. A joining machine talks to a
// recording stand-in of the server on channel 13 (the loopback partner of
// its channel 0); a hosting machine runs the real game server, with a
// second machine played through channel 1 (its packets are dispatched into
// the channel as its link would deliver them, what the server sends it is
// recorded).
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cmn/bytes.h"
#include "frontend/ctrldialogs.h"
#include "frontend/ctrlselect.h"
#include "frontend/frontend.h"
#include "graphics/shapes.h"
#include "cmn/random.h"
#include "gui/backdrop.h"
#include "gui/chatbox.h"
#include "gui/dialog.h"
#include "gui/drawitem.h"
#include "gui/gui_fixture.h"
#include "gui/guimgr.h"
#include "gui/script_driver.h"
#include "gui/title_band.h"
#include "gui/menu.h"
#include "gui/powerbar.h"
#include "ingame/ingame.h"
#include "league/creation.h"
#include "league/season.h"
#include "match/lineup.h"
#include "shell/league_testdb.h"
#include "shell/leaguecache.h"
#include "league/leaguerecords.h"
#include "league/nextgame.h"
#include "net/channel.h"
#include "net/channel_fixture.h"
#include "net/connectscreen.h"
#include "net/lobby.h"
#include "net/netserver.h"
#include "net/pool.h"
#include "shell/config.h"
#include "shell/dbfile.h"
#include "shell/gameinfo.h"
#include "shell/rfasync.h"
#include "shell/strings.h"
#include "mkdata/strings_writer.h"
#include "test_paths.h"
#include "fixtures/string_tables.h"

namespace {

using db::ConstructedGame;

// ---- the stand-in server on channel 13 -------------------------------------------------

struct Urgent {
  uint32_t type;
  std::vector<uint8_t> body;
};
std::vector<Urgent> urgents;

void server_urgent(uint32_t type, const uint8_t* data, int32_t length, int32_t) {
  urgents.push_back(Urgent{type, std::vector<uint8_t>(data, data + (data != nullptr ? length : 0))});
}
int32_t server_game(uint32_t, const uint8_t*, int32_t, int32_t) { return 1; }
int32_t server_start(uint32_t, uint8_t*, int32_t, int32_t) { return 1; }
int32_t server_done(uint32_t, uint8_t* buffer, int32_t, int32_t) {
  ZEBCommFreeBuffer(buffer);
  return 1;
}

std::vector<Urgent> urgentsof(uint32_t type) {
  std::vector<Urgent> out;
  for (const Urgent& u : urgents)
    if (u.type == type) out.push_back(u);
  return out;
}

// A description the checks of a peer's block accept: the host (machine
// 13) holds home slot 0 with user 1 on the keyboard.
ConstructedGame hostgame() {
  ConstructedGame g{};
  g.version = db::kGameVersion;
  g.homeTeam = 1;
  g.awayTeam = 2;
  g.arena = 1;
  g.source = 3;
  g.netRole = 3;
  for (int32_t s = 0; s < 2; ++s) {
    g.side[s].team = s == 0 ? 1 : 2;
    std::memset(g.side[s].lines, 0xFF, sizeof g.side[s].lines);
    std::snprintf(g.side[s].name, sizeof g.side[s].name, "Team %d", static_cast<int>(s));
  }
  g.users[0][0] = 1;
  g.owner[0][0] = 13;
  g.slotState[0][0] = 1;
  g.localMachine = 13;
  return g;
}

std::vector<std::string> exits;
int32_t rec_connect(int32_t arg) {
  RemoveProcessCallback(rec_connect, arg);
  exits.push_back("connect " + std::to_string(arg));
  return 0;
}
int32_t rec_nextgame(int32_t arg) {
  RemoveProcessCallback(rec_nextgame, arg);
  exits.push_back("nextgame");
  return 0;
}

bool queued(GUITaskFn fn) {
  const GUILayer* layer = GUIGetLayer(GUICurrentLayer());
  for (int32_t i = 0; i < GUI_TASKS; ++i)
    if (layer->tasks.fn[i] == fn) return true;
  return false;
}

class NetScreen : public guitest::FrontEndTest {
 protected:
  void SetUp() override {
    guitest::FrontEndTest::SetUp();
    if (HasFatalFailure()) return;
    ZEBCommResetState();
    ZEBCommSetLinkOps(&channeltest::fakeops);
    channeltest::sent.clear();
    channeltest::protocolbit = COMM_TCP;
    for (int32_t& w : channeltest::wire) w = -1;
    for (int32_t k = 0; k < COMM_CHANNELS; ++k) {
      conns_[k].playerslot = k;
      std::snprintf(conns_[k].playername, sizeof conns_[k].playername, "player%d", k);
    }
    NGSResetState();
    FEMultiResetState();
    FEMultiSetTargets(nullptr);
    // The screen loads its light bank in the background, as in the game.
    ASSERT_EQ(RFAsyncInit(12), 12);
    CSSetNetworkExits(rec_connect, rec_nextgame);
    exits.clear();
    urgents.clear();
    FEGameBlock() = db::GameInfo{};
    ExhibSettings = db::ExhibSettings{};
    std::memset(&netplayernames, 0, sizeof netplayernames);
    gSettings.current_mode = 0;
    PAUSESetLostLink(0);
    // The front end's menus take the input through this filter.
    GUIAddInputFilter(MENUInputFilter);
  }
  void TearDown() override {
    if (CSIsOpen() != 0) CSClose(0);
    FEMultiResetState();
    FEMultiSetTargets(nullptr);
    CSSetNetworkExits(nullptr, nullptr);
    NGSResetState();
    ZEBCommResetState();
    NQSetOpenCallback(nullptr);
    NQSetCloseCallback(nullptr);
    g_dbCaches.header = nullptr;
    gSettings.current_mode = 0;
    RFAsyncShutdown();
    guitest::FrontEndTest::TearDown();
  }

  // Each frame lets the asynchronous reader finish first (the light bank,
  // the backdrop's pictures), so what arrives never depends on its speed.
  void frames(int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
      guitest::ScriptDriver::advance(1);
      driver_.run(1);
    }
  }
  // Runs frames until done() holds, at most limit of them.
  template <typename F>
  bool until(F done, int32_t limit = 2000) {
    for (int32_t i = 0; i < limit && !done(); ++i) frames(1);
    return done();
  }

  // A joining machine (player 5) whose lobby took the host's exhibition
  // game (the server sends each player a copy with its own number as the
  // receiver); the controller screen is open.
  void joinedscreen(ConstructedGame in = hostgame(), uint32_t self = 5) {
    in.localMachine = self;
    ASSERT_EQ(ZEBCommOpen(1, nullptr), 0);
    ZEBCommLinkLocal();
    ZEBCommSetRecv(13, server_done, server_start, nullptr);
    ZEBCommSetPacketRecv(13, server_urgent, server_game);
    FEMultiJoin(0);
    frames(2);
    gamepacket(3, {2, self});
    frames(2);
    serve(NGST_GAME, &in, sizeof in);
    ASSERT_TRUE(until([] { return CSIsOpen() != 0; }, 200)) << "the network controller screen opens";
    frames(2);
  }
  static void gamepacket(uint32_t type, std::initializer_list<uint32_t> values) {
    uint8_t body[8] = {};
    int32_t n = 0;
    for (uint32_t v : values) {
      putmle(body + n, v, 4);
      n += 4;
    }
    ASSERT_EQ(ZEBCommSendGame(type, 13, body, n), 0);
  }
  void serve(uint32_t type, const void* data, int32_t size) {
    ASSERT_EQ(ZEBCommSend(type, 13, data, size, nullptr, nullptr), COMM_OK);
    for (int32_t i = 0; i < 200 && ZEBCommChannelState(13).sendstate == COMM_ACTIVE; ++i) frames(1);
    ASSERT_EQ(ZEBCommChannelState(13).sendstate, COMM_IDLE);
    frames(3);
  }
  // Presses and releases the pointer over an object.
  void click(const GUIObject& o) {
    int32_t px = -1, py = -1;
    for (int32_t y = o.bounds.y0; y <= o.bounds.y1 && px < 0; ++y) {
      for (int32_t x = o.bounds.x0; x <= o.bounds.x1 && px < 0; ++x) {
        if (GUIHitTestObject(const_cast<GUIObject*>(&o), x, y, nullptr, nullptr) != nullptr) {
          px = x;
          py = y;
        }
      }
    }
    ASSERT_GE(px, 0) << "the object takes a press";
    const int32_t now = timerticks.load();
    driver_.mouse(now + 1, px, py, 0);
    driver_.mouse(now + 4, px, py, plat::mk_lbutton);
    driver_.mouse(now + 8, px, py, 0);
    // A corner button answers once its latch has run out.
    frames(30);
  }
  // The screen's object of a slot's device button / label (the menu's
  // objects, in creation order: title, 12 labels, 12 device buttons).
  static GUIObject& screenobject(int32_t n) { return GUIGetMenu()->levels[0].children[n]; }

  NetConnection conns_[COMM_CHANNELS];
};

// ---- a joining machine ------------------------------------------------------------------

TEST_F(NetScreen, TheJoinerSeesTheHostsSlotAsAnotherMachinesAndSendsItsFirstChoices) {
  joinedscreen();
  const CSState& s = CSScreenState();
  EXPECT_TRUE(s.network);
  EXPECT_EQ(ChatBoxExists(), 1);
  EXPECT_EQ(FEGameBlock().game.localMachine, 5u);
  EXPECT_EQ(s.listIndex[0], ~13) << "home slot 0 belongs to the host";
  for (int32_t slot = 1; slot < kCSSlots; ++slot) EXPECT_EQ(s.listIndex[slot], CS_EMPTY) << slot;
  // On opening the screen sends its choices once: nothing of its own yet.
  const std::vector<Urgent> sent = urgentsof(CS_PKT_CHOICES);
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0].body.size(), sizeof(CSChoicesPacket));
  CSChoicesPacket p{};
  ASSERT_EQ(CSParseChoices(sent[0].body.data(), sent[0].body.size(), &p), 0);
  EXPECT_EQ(p.machine, 5);
  EXPECT_EQ(p.user[0], 1);
  EXPECT_EQ(p.owner[0], 13);
  EXPECT_EQ(p.user[6], 0);
}

TEST_F(NetScreen, ADevicePressOnAnEmptyRoadSlotTakesItAndTheChoicesGoToTheServer) {
  joinedscreen();
  urgents.clear();
  click(screenobject(1 + 12 + 6));  // road slot 0's device button
  const CSState& s = CSScreenState();
  EXPECT_EQ(s.listIndex[6], 0);
  const ConstructedGame& g = FEGameBlock().game;
  EXPECT_EQ(g.owner[1][0], 5);
  EXPECT_EQ(g.devices[1][0], CS_DEV_KEYBOARD);
  const std::vector<Urgent> sent = urgentsof(CS_PKT_CHOICES);
  ASSERT_EQ(sent.size(), 1u) << "one packet for one change";
  CSChoicesPacket p{};
  ASSERT_EQ(CSParseChoices(sent[0].body.data(), sent[0].body.size(), &p), 0);
  EXPECT_EQ(p.machine, 5);
  EXPECT_EQ(p.user[6], static_cast<uint8_t>(g.users[1][0]));
  EXPECT_NE(p.user[6], 0);
  EXPECT_EQ(p.device[6], CS_DEV_KEYBOARD);
  EXPECT_EQ(p.owner[6], 5);
  EXPECT_EQ(p.user[0], 1) << "the host's slot is reported as it stands";
  // The host's slot cannot be taken from here.
  urgents.clear();
  click(screenobject(1 + 12 + 0));
  EXPECT_EQ(CSScreenState().listIndex[0], ~13);
  EXPECT_TRUE(urgentsof(CS_PKT_CHOICES).empty());
}

TEST_F(NetScreen, StartSendsReadyOnceForTheSideItPlaysAndTheStartPacketStartsTheMatch) {
  joinedscreen();
  // Start with no slot of its own: nothing is ready. (The corner button's
  // answer, as its animation gives it; the click path is the host test's.)
  GUIObject& start = screenobject(30);
  start.callback(&start, GUI_EV_CHOSEN);
  frames(2);
  EXPECT_TRUE(urgentsof(CS_PKT_READY).empty());
  click(screenobject(1 + 12 + 6));
  urgents.clear();
  start.callback(&start, GUI_EV_CHOSEN);
  frames(2);
  const std::vector<Urgent> ready = urgentsof(CS_PKT_READY);
  ASSERT_EQ(ready.size(), 1u);
  EXPECT_EQ(CSParseReady(ready[0].body.data(), ready[0].body.size()), 0);
  EXPECT_EQ(CSScreenState().network, true);
  // The server's start: the screen closes with kind 2 and the match is
  // queued; the network stays open for it.
  gamepacket(5, {3});
  ASSERT_TRUE(until([] { return CSIsOpen() == 0; }, 50));
  EXPECT_TRUE(queued(FEStartGame));
  RemoveProcessCallback(FEStartGame, 0);
  EXPECT_EQ(FEMultiState().started, 1);
  EXPECT_EQ(ZEBCommIsOpen(), 1);
  EXPECT_EQ(ChatBoxExists(), 0);
}

TEST_F(NetScreen, ControllersAndNamesFromTheServerShowOnTheSlots) {
  joinedscreen();
  // Machine 7 took road slot 1; names arrive.
  ConstructedGame g = FEGameBlock().game;
  g.users[1][1] = 3;
  g.devices[1][1] = 2;
  g.owner[1][1] = 7;
  g.slotState[1][1] = 3;
  serve(NGST_CONTROLLERS, reinterpret_cast<const uint8_t*>(&g) + NGS_CTRLOFFSET, NGS_CTRLSIZE);
  const CSState& s = CSScreenState();
  EXPECT_EQ(s.listIndex[7], ~7);
  NetPlayerNames names{};
  std::snprintf(names.name[7], 16, "Seventh");
  std::memset(names.name[13], 'H', 16);  // unterminated: cut in our copy
  serve(NGST_NAMES, &names, sizeof names);
  EXPECT_NE(std::string(s.labels[7]).find("Seventh"), std::string::npos) << s.labels[7];
  EXPECT_EQ(std::strlen(s.machineNames[13]), 15u);
  EXPECT_NE(std::string(s.labels[0]).find("HHHHHHHHHHHHHHH"), std::string::npos) << s.labels[0];
}

TEST_F(NetScreen, AFailedTransferEndsTheStepAndTheScreenGoesBackToTheConnectionScreen) {
  joinedscreen();
  FEMultiOnTransferFail(NGST_CONTROLLERS, 0);
  ASSERT_TRUE(until([] { return CSIsOpen() == 0; }, 400));
  EXPECT_EQ(ZEBCommIsOpen(), 0) << "the network is closed";
  EXPECT_EQ(exits, std::vector<std::string>{"connect 4"});
  EXPECT_EQ(FEGameBlock().game.netRole, 0);
  EXPECT_EQ(ExhibSettings.netRole, 0);
  EXPECT_FALSE(queued(FEStartGame));
}

TEST_F(NetScreen, BackLeavesTheNetworkForTheConnectionScreen) {
  joinedscreen();
  click(screenobject(28));  // back
  ASSERT_TRUE(until([] { return CSIsOpen() == 0; }, 50));
  EXPECT_EQ(ZEBCommIsOpen(), 0);
  EXPECT_EQ(exits, std::vector<std::string>{"connect 4"});
  EXPECT_EQ(FEGameBlock().game.netRole, 0);
}

TEST_F(NetScreen, TheLightsShowTheBanksPicturesAndBlinkWithTheSlotStates) {
  joinedscreen();
  ASSERT_TRUE(until([] { return CSLightsFrom() != CSLightSource::Loading; }, 200));
  ASSERT_EQ(CSLightsFrom(), CSLightSource::Bank);
  // The host's slot is taken (1): it blinks between "LT03" and "LT04"; an
  // empty slot shows nothing.
  const GUIObject& lights = screenobject(33);
  ASSERT_NE(lights.items, nullptr);
  int32_t seen[2] = {0, 0};
  const uint8_t* shapes[2] = {nullptr, nullptr};
  for (int32_t i = 0; i < 240; ++i) {
    frames(1);
    seen[CSLightPhase()] = CSLightShown(0);
    shapes[CSLightPhase()] = lights.items[0].shape;
    EXPECT_EQ(CSLightShown(1), 0);
    EXPECT_EQ(lights.items[1].statemask, 0) << "an unlit slot is not drawn";
  }
  EXPECT_EQ(seen[0], 3);
  EXPECT_EQ(seen[1], 4);
  EXPECT_EQ(lights.items[0].type, GP_SHAPE);
  ASSERT_TRUE(shapes[0] != nullptr && shapes[1] != nullptr);
  EXPECT_NE(shapes[0], shapes[1]);
  EXPECT_EQ(shapewidth(const_cast<uint8_t*>(shapes[0])), 24);
  // Home slot 0 stands 50 pixels right of the road column, slot j 34 j lower.
  EXPECT_EQ(lights.items[0].x, 50);
  EXPECT_EQ(lights.items[6 + 2].x, 0);
  EXPECT_EQ(lights.items[6 + 2].y, 68);
}

TEST_F(NetScreen, WithoutTheLightBankTheLightsAreBoxesInItsColours) {
  // The archive holding "LIT.FSH" is gone.
  const std::filesystem::path archive = guitest::guidata() / "cd" / "FEFLUFF" / "VFLUFF.VIV";
  const std::filesystem::path away = archive.string() + ".away";
  ASSERT_TRUE(std::filesystem::exists(archive)) << archive;
  std::filesystem::rename(archive, away);
  struct Back {
    std::filesystem::path from, to;
    ~Back() { std::filesystem::rename(from, to); }
  } back{away, archive};
  joinedscreen();
  ASSERT_TRUE(until([] { return CSLightsFrom() != CSLightSource::Loading; }, 200));
  EXPECT_EQ(CSLightsFrom(), CSLightSource::Boxes);
  const GUIObject& lights = screenobject(33);
  bool phases[2] = {false, false};
  uint32_t colours[2] = {0, 0};
  for (int32_t i = 0; i < 240; ++i) {
    frames(1);
    phases[CSLightPhase()] = true;
    colours[CSLightPhase()] = lights.items[0].colour;
    EXPECT_EQ(lights.items[0].type, GP_BOX);
  }
  EXPECT_TRUE(phases[0] && phases[1]);
  EXPECT_NE(colours[0], colours[1]);
  EXPECT_NE(colours[0], 0u);
  EXPECT_EQ(lights.items[1].statemask, 0);
}

// The screen as a person sees it: the front end's English strings, the
// host on home slot 0, this machine's keyboard on road slot 0, machine 7's
// mouse on road slot 1, the lights of the bank in their first phase.
TEST_F(NetScreen, Picture) {
  std::string error;
  ASSERT_TRUE(testutil::set_string_table(0, "front-english.txt", &error)) << error;
  struct Strings {
    ~Strings() { STRFreeTable(0); }
  } strings;
  // The front end's backdrop, its first picture up.
  seedrandom(1234);
  BackdropInit();
  for (int32_t i = 0; i < 600 && BackdropIdle() == 0; ++i) frames(1);
  NetPlayerNames names{};
  std::snprintf(names.name[13], 16, "Harbour");
  std::snprintf(names.name[7], 16, "Seventh");
  joinedscreen();
  serve(NGST_NAMES, &names, sizeof names);
  click(screenobject(1 + 12 + 6));
  ConstructedGame g = FEGameBlock().game;
  g.users[1][1] = 3;
  g.devices[1][1] = 1;
  g.owner[1][1] = 7;
  g.slotState[1][1] = 3;
  g.slotState[1][0] = 2;
  serve(NGST_CONTROLLERS, reinterpret_cast<const uint8_t*>(&g) + NGS_CTRLOFFSET, NGS_CTRLSIZE);
  ASSERT_TRUE(until([] { return CSLightsFrom() == CSLightSource::Bank && CSLightPhase() == 0; }, 400));
  driver_.mouse(timerticks.load() + 1, 320, 60, 0);
  GUIRedrawScreen();
  frames(2);
  ASSERT_EQ(CSLightPhase(), 0) << "the picture shows the first phase";
  guitest::expectscriptgolden("ctrlselect_network", guitest::withouttitleband(plat::presented_frame_tga()));
}

// ---- the joint simulation of a network league game -------------------------------------

// A joining machine of a network league game: the league is held here
// with slot 0 the user team, the lobby's final description has arrived
// (which starts the lobby's start delay) and the ready button's wait on
// TCP is over.
class LeagueNet : public NetScreen {
 protected:
  void TearDown() override {
    if (CSIsOpen() != 0) CSClose(0);
    SNReset();
    SEASReset();
    DB_freeLeague();
    if (made_ >= 2) DB_deleteFile(nullptr, made_);
    DB_shutdown();
    DB_bindSettings(nullptr, nullptr);
    NetScreen::TearDown();
  }
  void leaguescreen(uint32_t self = 5, uint32_t other = 13) {
    // A season made as the league creation makes it, in the data set's own
    // game directory (the file layer reaches no other).
    ASSERT_TRUE(dbtest::writeGeneratedLeague(std::string(gSettings.game_directory)));
    DB_setDirectories(gSettings.game_directory, gSettings.cd_directory);
    DB_bindSettings(&gSettings.current_mode, &gSettings.current_league);
    ASSERT_EQ(DB_init(), DB_OK);
    LINEUPInstallLeagueOps();
    SEASReset();
    SEASState.rostersChoice = 0;
    ASSERT_EQ(SEASCreateLeague(kLeagueSeason, 0, 0, "Net"), kSEASCreated);
    DB_currentLeagueName(&made_);
    db::LeagueHeader& h = *LHLoaded();
    h.team[0].flags = kLTHuman;
    h.userSlot = 0;
    ASSERT_EQ(DB_saveLeague(), DB_OK);
    db::SchedGame next{};
    first_ = LPFindNextGame(0, &next);
    ASSERT_GE(first_, 0);
    gSettings.current_mode = 3;
    // This machine's league game, and the other machine's description of
    // it: the other machine holds home slot 0.
    db::GameInfo& block = FEGameBlock();
    std::memset(static_cast<void*>(&block), 0, sizeof block);
    ASSERT_NE(DB_constructGameFor(&block, next), nullptr);
    ConstructedGame g = block.game;
    g.netRole = 3;
    g.users[0][0] = 1;
    g.owner[0][0] = static_cast<int16_t>(other);
    g.slotState[0][0] = 1;
    g.localMachine = other;
    joinedscreen(g, self);
    if (HasFatalFailure()) return;
    // The server's final description starts the lobby's start delay.
    g = FEGameBlock().game;
    serve(NGST_MERGED, &g, sizeof g);
    frames(960);
    ASSERT_NE(screenobject(32).flags & GUI_SELECTABLE, 0) << "the ready button's wait is over";
    ASSERT_NE(FEMultiReadyCount(), 0) << "the start delay has been counted";
    urgents.clear();
  }
  // The user team's first game has its result and is processed.
  bool simulated() const {
    const db::LeagueHeader& h = *LHLoaded();
    const db::SchedGame& g = LHCurrentSchedule(h)[static_cast<size_t>(first_)];
    return g.homeGoals >= 0 && g.awayGoals >= 0 && SNGameProcessed(first_, 0, h.processed) == 1;
  }
  // Presses the button of the top dialog level: 1 accept, 0 cancel.
  void answer(int32_t id) {
    const int32_t depth = GUIGetMenuDepth();
    ASSERT_GE(depth, 2) << "a question is open";
    GUIObject& level = GUIGetMenu()->levels[depth - 1];
    for (int32_t i = 0; i < level.childcount; ++i) {
      GUIObject& b = level.children[i];
      if ((b.behaviour == MenuDialogButton || b.callback == MenuDialogButton) && b.identifier == id) {
        GUISendEvent(&b, GUI_EV_PRESS);
        frames(3);
        return;
      }
    }
    FAIL() << "no button " << id;
  }
  // The open dialog's progress bar (the second object of the top level).
  static int32_t progress() {
    const int32_t depth = GUIGetMenuDepth();
    if (depth < 2) return -1;
    GUIObject& level = GUIGetMenu()->levels[depth - 1];
    return level.childcount >= 2 ? PowerBarValue(&level.children[1]) : -1;
  }
  int made_ = -1;
  int first_ = -1;
};

TEST_F(LeagueNet, AnAgreedProposalOfThisMachineSimulatesTheNextGameAndLeavesForTheNextGameScreen) {
  leaguescreen();
  click(screenobject(32));
  EXPECT_EQ(urgentsof(CS_PKT_PROPOSE).size(), 1u);
  EXPECT_EQ(CSProposalPending(), 1);
  click(screenobject(32));
  EXPECT_EQ(urgentsof(CS_PKT_PROPOSE).size(), 1u) << "a pending proposal is not sent again";
  EXPECT_FALSE(simulated());
  // The other machine agrees (the server relays its 13): no wait away
  // from machine 13, the game is simulated and the screen leaves.
  gamepacket(13, {0, 0});
  ASSERT_TRUE(until([] { return CSIsOpen() == 0; }, 50));
  EXPECT_TRUE(simulated());
  EXPECT_EQ(exits, std::vector<std::string>{"nextgame"});
  EXPECT_EQ(FEGameBlock().game.source, 3u) << "the next-game screen is told the game was simulated";
  EXPECT_EQ(FEGameBlock().game.netRole, 0);
  EXPECT_FALSE(queued(FEStartGame)) << "no match is played";
}

TEST_F(LeagueNet, AProposalOfTheOtherMachineIsAskedRefusedThenAgreed) {
  leaguescreen();
  const int32_t depth = GUIGetMenuDepth();
  gamepacket(13, {0, 0});
  frames(3);
  ASSERT_EQ(GUIGetMenuDepth(), depth + 1) << "the question 970";
  answer(0);
  EXPECT_EQ(urgentsof(CS_PKT_REFUSE).size(), 1u);
  EXPECT_TRUE(urgentsof(CS_PKT_PROPOSE).empty());
  EXPECT_EQ(CSProposalPending(), 0);
  frames(30);
  EXPECT_EQ(CSIsOpen(), 1) << "a refusal stays on the screen";
  EXPECT_FALSE(simulated());
  // Asked again, agreed: the agreement goes out and both simulate.
  gamepacket(13, {0, 0});
  frames(3);
  answer(1);
  EXPECT_EQ(urgentsof(CS_PKT_PROPOSE).size(), 1u);
  ASSERT_TRUE(until([] { return CSIsOpen() == 0; }, 50));
  EXPECT_TRUE(simulated());
  EXPECT_EQ(exits, std::vector<std::string>{"nextgame"});
}

TEST_F(LeagueNet, ARefusalOfThisMachinesProposalIsToldAndAllowsAnotherProposal) {
  leaguescreen();
  click(screenobject(32));
  ASSERT_EQ(CSProposalPending(), 1);
  const int32_t depth = GUIGetMenuDepth();
  gamepacket(14, {0, 0});
  frames(3);
  EXPECT_EQ(GUIGetMenuDepth(), depth + 1) << "the message 969";
  EXPECT_EQ(CSProposalPending(), 0);
  answer(1);
  EXPECT_EQ(GUIGetMenuDepth(), depth);
  urgents.clear();
  click(screenobject(32));
  EXPECT_EQ(urgentsof(CS_PKT_PROPOSE).size(), 1u) << "a new proposal goes out";
  EXPECT_FALSE(simulated());
  EXPECT_EQ(CSIsOpen(), 1);
}

TEST_F(LeagueNet, OnMachineThirteenTheAgreementWaitsSixHundredTicksWithAProgressBar) {
  // This machine is number 13; the other machine (7) holds home slot 0.
  leaguescreen(13, 7);
  click(screenobject(32));
  const int32_t depth = GUIGetMenuDepth();
  gamepacket(13, {0, 0});
  frames(10);
  ASSERT_EQ(GUIGetMenuDepth(), depth + 1) << "the message 716 with its bar";
  const int32_t early = progress();
  frames(280);
  const int32_t middle = progress();
  EXPECT_GT(middle, early);
  EXPECT_GE(middle, 40);
  EXPECT_LE(middle, 60);
  EXPECT_FALSE(simulated()) << "nothing is simulated during the wait";
  EXPECT_EQ(CSIsOpen(), 1);
  ASSERT_TRUE(until([] { return CSIsOpen() == 0; }, 400));
  EXPECT_TRUE(simulated());
  EXPECT_EQ(exits, std::vector<std::string>{"nextgame"});
  EXPECT_EQ(GUIGetMenuDepth(), 1) << "the message was closed";
}

// ---- the hosting machine with the real server ---------------------------------------------

class HostScreen : public NetScreen {
 protected:
  // The host's lobby in a league mode (its description is built already),
  // its screen open, machine 1 connected.
  void hostscreen() {
    gSettings.current_mode = 3;
    ConstructedGame& g = FEGameBlock().game;
    g = hostgame();
    g.localMachine = 0;
    g.owner[0][0] = 0;
    ASSERT_EQ(ZEBCommOpen(1, nullptr), 0);
    FEMultiHost(0);
    ASSERT_TRUE(until([] { return CSIsOpen() != 0; }, 400));
    ZEBCommAttach(&conns_[1]);
    NGSOnConnect(&conns_[1]);
    frames(700);  // the settle steps and the lobby data for machine 1
    ASSERT_NE(NGSGetFlags(1) & NGSF_CONNECTED, 0);
  }
  static int32_t from(int32_t player, uint32_t type, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> p(4 + body.size());
    putmle(p.data(), COMM_KURGENT | (type << 8), 4);
    std::copy(body.begin(), body.end(), p.begin() + 4);
    return ZEBCommDispatch(player, p.data(), static_cast<int32_t>(p.size()));
  }
};

TEST_F(HostScreen, BothMachinesChooseGetReadyAndTheServerStartsTheHostsMatch) {
  hostscreen();
  const CSState& s = CSScreenState();
  EXPECT_EQ(FEGameBlock().game.localMachine, 13u);
  EXPECT_EQ(s.listIndex[0], 0) << "the host's own user on home slot 0";
  // Machine 1 takes road slot 0 with the mouse; the server's controller
  // part reaches the host's screen.
  std::vector<uint8_t> choice(NGS_CHOICESIZE, 0);
  choice[2 + 6] = 2;
  choice[14 + 6] = 1;
  ASSERT_EQ(from(1, NGSU_CHOICE, choice), 1);
  ASSERT_TRUE(until([&] { return s.listIndex[6] == ~1; }, 400)) << "road slot 0 shows machine 1";
  EXPECT_EQ(NGSMaster().owner[1][0], 1);
  EXPECT_EQ(NGSMaster().owner[0][0], 13) << "the host's choices reached the server";
  // The host presses start; machine 1 says it is ready: the match starts.
  click(screenobject(30));
  ASSERT_EQ(from(1, NGSU_READY, {1, 0, 0, 0}), 1);
  ASSERT_TRUE(until([] { return CSIsOpen() == 0; }, 600)) << "the start packet closes the screen";
  EXPECT_TRUE(queued(FEStartGame));
  RemoveProcessCallback(FEStartGame, 0);
  EXPECT_EQ(NGSGetState(), NGS_STARTING);
  EXPECT_EQ(FEMultiState().started, 1);
}

TEST_F(HostScreen, TheReadyButtonWaitsForTheTransportAndProposesNothingBeforeAStartDelay) {
  hostscreen();
  GUIObject& ready = screenobject(32);
  // 960 ticks on TCP from the opening; the settle frames passed 700.
  EXPECT_EQ(ready.flags & GUI_SELECTABLE, 0);
  frames(300);
  EXPECT_NE(ready.flags & GUI_SELECTABLE, 0);
  // No start delay counted yet (no final description): no proposal.
  click(ready);
  EXPECT_EQ(CSProposalPending(), 0);
}

}  // namespace
