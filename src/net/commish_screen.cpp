// The commissioner's screen: a title, the accept button (leave), a help
// button and the chat box; the paint hook lists the connected rows with
// their states. A GUI task runs every row's work each frame and redraws
// the screen when a row's state or substate moved. The commissioner's own
// chat lines travel through the loopback pair (channel 0 to 13) and come
// back on channel 0 from the relay like every client's.
#include <array>
#include <cstdio>
#include <cstring>

#include "frontend/frontend.h"
#include "gui/backdrop.h"
#include "gui/buttons.h"
#include "gui/chatbox.h"
#include "gui/cornerbtn.h"
#include "gui/dialog.h"
#include "gui/drawitem.h"
#include "gui/guimgr.h"
#include "gui/guiobj.h"
#include "gui/help.h"
#include "gui/menu.h"
#include "league/hub.h"
#include "league/leaguerecords.h"
#include "net/channel.h"
#include "net/commish.h"
#include "net/pool.h"
#include "shell/dbfile.h"
#include "shell/leaguecache.h"
#include "shell/gamefonts.h"
#include "shell/strings.h"

namespace {

constexpr int32_t kTextModeBase = 155;
constexpr int32_t kTextTitle = 935;
constexpr int32_t kTextPlayer = 886;
constexpr int32_t kTextConnection = 888;
constexpr int32_t kHelpRow = 299;
constexpr uint32_t kWhite = 0xFFFFFFFF;

enum : int32_t { kAccept = 0, kHelp, kTitle, kChat, kObjects };

// Chat lines from the relay, kept for the rows task (guarded by the
// channel layer's lock: the urgent callback runs on the timer thread).
constexpr int32_t kChatLines = 8;
struct ChatLine {
  uint8_t bytes[COMM_URGENTMAX];
  int32_t length;
};

struct Screen {
  GUIObject* objects = nullptr;
  std::array<ChatLine, kChatLines> chat{};
  int32_t chatcount = 0;
};
Screen screen;

const char* text(int32_t id) {
  const char* s = STRGet(0, id);
  return s != nullptr ? s : "";
}

const char* const kStateNames[] = {"Unconnected",  "Waiting", "Send League",   "Send Settings",
                                   "Check Out Team", "Disconnecting", "Check In Team", "Uploading Roster"};

// Channel 0's urgent callback: the lines the relay sends to the
// commissioner's own chat box.
void chatline(uint32_t usertype, const uint8_t* payload, int32_t length, int32_t) {
  if (usertype != NLP_URGENT_CHAT || payload == nullptr || length <= 0) return;
  CommLock lock;
  if (screen.chatcount >= kChatLines) return;  // the box is behind: dropped
  ChatLine& line = screen.chat[static_cast<size_t>(screen.chatcount++)];
  line.length = length < COMM_URGENTMAX ? length : COMM_URGENTMAX;
  std::memcpy(line.bytes, payload, static_cast<size_t>(line.length));
}

void drawtext(int32_t font, int32_t x, int32_t y, const char* s) {
  FONTSelect(font);
  FONTSetColours(kWhite, 0xFF000000);
  FONTDrawString(FONT_SHADOW, x, y, s);
}

int32_t showmessage(int32_t id) {
  RemoveProcessCallback(showmessage, id);
  MenuDialog(text(id), 320, 240, MENUDIALOG_ACCEPT, nullptr, nullptr);
  return 0;
}

int32_t acceptpressed(GUIObject*, int32_t code) {
  if (code != GUI_EV_CHOSEN) return 0;
  if (CommishAnyConnected() != 0) {
    AddProcessCallback(showmessage, COMMISH_TEXT_CLIENTS);
    return 0;
  }
  AddProcessCallback(CommishLeave, 0);
  return 0;
}

int32_t disconnected(NetConnection* connection) { return CommishOnDisconnect(connection); }

bool build(FEScreenBuild* out) {
  const db::LeagueHeader* h = LHLoaded();
  if (h == nullptr) return false;
  screen.objects = GUIAllocObjects("CommishS menu", kObjects);
  if (screen.objects == nullptr) return false;
  GUIObject* o = screen.objects;
  int32_t failed = IconButtonCK(&o[kAccept], acceptpressed);
  failed |= HelpButtonCreateId(&o[kHelp], nullptr, kHelpRow);
  failed |= TitleCreate(&o[kTitle], text(kTextModeBase + LHType(*h)), text(kTextTitle), 20, 20);
  ZEBCommLinkLocal();
  failed |= ChatBoxCreate(&o[kChat], 200, 300, 400, 100);
  if (failed != 0) {
    ChatBoxDetach();
    GUIFreeObjects(o, kObjects);
    screen.objects = nullptr;
    return false;
  }
  out->objects = o;
  out->count = kObjects;
  out->focus = &o[kAccept];
  out->paint = CommishPaint;
  return true;
}

}  // namespace

int32_t CommishEnter(int32_t arg) {
  DB_saveLeague();
  BackdropClearLogos();
  BackdropSetKind(4);
  screen = Screen{};
  if (FEScreenEnter(CommishEnter, arg, nullptr, build, CommishLeave, nullptr) != 0) return 0;
  CommishSetupRows();
  ZEBCommSetPacketRecv(COMM_LOCALCLIENT, chatline, nullptr);
  NQSetOpenCallback(CommishOnConnect);
  NQSetCloseCallback(disconnected);
  AddProcessCallback(ChatBoxTask, 0);
  AddProcessCallback(CommishRowsTask, 0);
  return 0;
}

int32_t CommishRowsTask(int32_t arg) {
  if (screen.objects == nullptr) {
    RemoveProcessCallback(CommishRowsTask, arg);
    return 0;
  }
  bool moved = false;
  bool waiting = false;
  for (int32_t row = 1; row < COMMISH_ROWS; ++row) {
    const CommishConn& r = CommishRow(row);
    if (r.state == COMMISH_UNCONNECTED) continue;
    moved |= r.state != r.shownstate || r.substate != r.shownsubstate;
    waiting |= r.state == COMMISH_WAITING;
    CommishConnTask(row);
    if (screen.objects == nullptr) return 0;  // the screen was left
  }
  if (waiting) ZEBCommPeerNames();
  std::array<ChatLine, kChatLines> lines{};
  int32_t count = 0;
  {
    CommLock lock;
    lines = screen.chat;
    count = screen.chatcount;
    screen.chatcount = 0;
  }
  for (int32_t i = 0; i < count; ++i) ChatBoxAddLine(lines[static_cast<size_t>(i)].bytes, lines[static_cast<size_t>(i)].length);
  if (moved) GUIPostEvent(GUI_EVK_REDRAW, 0, 0, 640, 480);
  return 0;
}

void CommishPaint() {
  // Headers in the large font; the rows in the small one (a row's state
  // line would not fit the right half in the large font).
  drawtext(4, 480, 90, text(kTextConnection));
  drawtext(4, 50, 90, text(kTextPlayer));
  int32_t y = 110;
  for (int32_t row = 0; row < COMMISH_ROWS; ++row) {
    const CommishConn& r = CommishRow(row);
    if (r.visible == 0 || r.state == COMMISH_UNCONNECTED) continue;
    const int32_t state = r.state >= 0 && r.state <= COMMISH_ROSTER ? r.state : 0;
    char line[96];
    std::snprintf(line, sizeof line, "Connection #%d - %s (%d)", row, kStateNames[state], r.substate);
    drawtext(0, 320, y, line);
    char name[sizeof netplayernames.name[0] + 1] = {};
    std::memcpy(name, netplayernames.name[row], sizeof netplayernames.name[row]);
    std::snprintf(line, sizeof line, "%d. %s", row, name);
    drawtext(0, 50, y, line);
    y += 15;
  }
}

int32_t CommishLeave(int32_t arg) {
  RemoveProcessCallback(CommishRowsTask, 0);
  RemoveProcessCallback(ChatBoxTask, 0);
  RemoveProcessCallback(showmessage, COMMISH_TEXT_CLIENTS);
  FEScreenLeave(CommishLeave, arg, nullptr);
  screen = Screen{};
  CommishResetState();
  NQSetOpenCallback(nullptr);
  NQSetCloseCallback(nullptr);
  ZEBCommPurge();
  ChatBoxDetach();
  AddProcessCallback(LCOpen, 0);
  return 0;
}

GUIObject* CommishScreenObjects() { return screen.objects; }

void CommishLeaveScreen() {
  if (screen.objects != nullptr) AddProcessCallback(CommishLeave, 0);
}
