// The pause menu: opening in its forms, the item table, the item callbacks,
// the side chooser and the yes/no question, resume, quit and restart, the
// period-end pause and its tick limiter, the request queue, the header
// panel and the colour stripe item.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ai/teamai.h"
#include "arena/replay.h"
#include "cmn/memory.h"
#include "cmn/timer.h"
#include "graphics/palblend.h"
#include "graphics/primitives.h"
#include "graphics/shapes.h"
#include "ingame/ingame.h"
#include "ingame/ingame_trace.h"
#include "ingame/pause.h"
#include "ingame/tokens.h"
#include "match/control.h"
#include "match/keypoll.h"
#include "gui/textentry.h"
#include "net/channel.h"
#include "match/gameflow.h"
#include "match/gameloop.h"
#include "match/matchparts.h"
#include "match/objects.h"
#include "match/penaltybox.h"
#include "match/playgame.h"
#include "match/setup.h"
#include "match/tickinput.h"
#include "platform/backend.h"
#include "platform/inputscript.h"
#include "platform/window.h"
#include "shell/gamefonts.h"
#include "shell/gameinfo.h"
#include "shell/strings.h"
#include "sound/audiolayer.h"
#include "sound/commentary.h"

// The code builds and runs the pause menu as a set of queued GUI processes. PAUSEOpenForm freezes
// the match, plans the items from a PauseSituation, has buildmenu create the objects and hands
// them to the GUI, whose item callbacks then drive everything else. An item that leads to another
// screen queues PAUSECloseTask and then that screen while pauseactive stays 1. PAUSEResume really
// ends a pause: it replays the queued requests as commands, and the close task restores the
// game-flow snapshot. The period-end pause swaps in its own tick source, which PAUSEResume or
// PAUSEResetState must take out again.
PauseState pausestate;
PauseRequestQueue pauserequests;

namespace {

// The most a menu needs is 16: the header, ten items, the name panel and the four confirmation
// objects. All eleven items never occur together, because save needs a playable game and restart
// an unplayable one.
constexpr int kMenuObjects = 17;
constexpr int kFrameWidth = 420;
constexpr int kItemX = 68, kItemY = 108, kItemW = 284, kItemH = 28;
constexpr int kTeamUser = 7;
constexpr int kCmdGoalie = 13;
// At 120 ticks a second this is about a fifth of a second.
constexpr int kInputDelay = 25;  // timer ticks before the menu takes input
// One record for every 4 ticks gives the frozen game 30 records a second.
constexpr int kLimiterTicks = 4;
// Records the limiter owes at most at once: as many as the control timer's
// ring holds, so a main loop held up for a while does not run a burst of
// game ticks afterwards.
constexpr int kLimiterBacklog = kCtlRingSlots;

// The game's timer ticks (120 a second). On the stepped clock of a headless
// run they move only as the frame loop waits, so a scripted run sees the
// same counts every time.
int32_t nowticks() { return getticks(); }

// The one open menu. The callbacks get no context beyond their object, so they find the rest here;
// a null frame means no menu is up, and buildmenu resets every field but opened, home and away.
struct Menu {
  GUIObject* objects = nullptr;  // the "pause menu" block of 17
  GUIObject* frame = nullptr;    // "pause main"
  int32_t itemobject[kPauseItemCount] = {};  // object index of each present item, 0 none
  int32_t nameobject = 0;        // the save-name panel, 0 none
  int32_t confirm = 0;           // the confirmation panel; its lines follow
  int32_t opened = 0;            // timer count at the opening
  int32_t chooser = -1;          // the item whose side chooser or question is up
  int32_t home = 0, away = 0;    // local users per side
  int32_t resumepressed = 0;
  int32_t savepressed = 0;
};
Menu menu;

// Period-end input source.
bool limiterinstalled = false;
// The tick source that was in ctlops.next before PAUSEKeyLimiter took its place; meaningful while
// limiterinstalled is true.
int (*previousnext)(TickInput*) = nullptr;
int32_t limiterlast = 0;

db::GameInfo* game() { return pggame; }
int femode() { return PGGameMode(); }
bool network() {
  const int role = game() ? game()->game.netRole : 0;
  return role == 3 || role == 4;
}
bool leaguemode(int mode) { return mode >= 3 && mode <= 7; }
bool started() {
  return !(matchstate.period == 0 && matchstate.secondsleft == matchstate.periodlength);
}
bool over() { return GFStoppageIs2() != 0; }
bool deadplay() { return (matchstate.playflags & kPlayStopped) != 0; }

const char* str(int n) {
  const char* s = STRGet(0, n);
  return s ? s : "";
}

// Null when no menu is open. The index itself is not checked, so callers must pass one that
// buildmenu handed out.
GUIObject* obj(int32_t i) { return menu.objects ? &menu.objects[i] : nullptr; }

// Nobody will ever leave a screen when no side has a local user, or when a
// headless run's input script has nothing left to say.
int attendedoverride = -1;  // tests: -1 decide, 0 nobody, 1 somebody

// The test override decides first. After that, no local user on either side is enough to say yes
// on every platform; the script checks matter just for the headless backend.
bool nobodyatcontrols() {
  if (attendedoverride >= 0) return attendedoverride == 0;
  int home = 0, away = 0;
  CTRLCountUsers(&home, &away);
  if (home == 0 && away == 0) return true;
  // A headless run has nobody at the controls unless scripted input (a
  // test's or the game's --script) is still to come.
  return plat::backend_current() == plat::Backend::headless && !plat::headless_script_pending() &&
         !plat::script_events_pending();
}

}  // namespace

bool PAUSENobodyAtControls() { return nobodyatcontrols(); }

namespace {

// ---- confirmation lines --------------------------------------------------------------

GUIObject* line(int n) { return obj(menu.confirm + 1 + n); }  // 0 A, 1 B, 2 D

// Item 0 of a confirmation line is its black box and item 1 its text. The pointer is stored, not
// the characters, so the text must outlive the menu's use of it.
void settext(GUIObject* o, const char* text) {
  if (o && o->items && o->itemcount >= 2) o->items[1].text = text;
}
void setcolour(GUIObject* o, uint32_t colour) {
  if (o && o->items && o->itemcount >= 2) o->items[1].colour = colour;
}

// Places and shows or hides the four confirmation objects as one. The lines sit at 7, 25 and 43
// below the panel's top, 18 apart like the height of their boxes, so the last ends at 61 inside
// the 72 pixel panel.
void showconfirm(int32_t y, bool visible) {
  GUIObject* panel = obj(menu.confirm);
  if (!panel) return;
  panel->y = static_cast<int16_t>(y);
  for (int i = 0; i < 4; ++i) {
    GUIObject* o = obj(menu.confirm + i);
    if (visible) o->flags |= 0x03;
    else o->flags &= static_cast<uint8_t>(~0x03);
    if (i == 0) continue;
    o->y = static_cast<int16_t>(y + (i == 1 ? 7 : i == 2 ? 25 : 43));
    setcolour(o, i == 1 ? UGP_YELLOW : UGP_WHITE);
  }
  if (!visible) obj(menu.confirm)->flags &= static_cast<uint8_t>(~0x02);
  else obj(menu.confirm)->flags &= static_cast<uint8_t>(~0x02);  // the panel itself is never a stop
}

// Closes the chooser or question and gives the focus back to the item that opened it. The item is
// looked up before chooser is cleared, since chooser is the sole record of where to return. A menu
// must be open, as the confirmation panel is read without a null test.
void hideconfirm() {
  showconfirm(obj(menu.confirm)->y, false);
  GUIObject* back = menu.chooser >= 0 ? obj(menu.itemobject[menu.chooser]) : nullptr;
  menu.chooser = -1;
  if (back) UGISetHomeMenu(UGIGetHomeMenu(), back);
  UGIRedrawHomeMenu();
}

// Shared tail of the line callbacks: it does nothing but colour the line by its focus. It returns
// 0, whereas the callbacks return 1 for a press or cancel that closed the lines.
int32_t linefocus(GUIObject* o, int32_t code) {
  if (code == GUI_EV_FOCUS) setcolour(o, UGP_YELLOW);
  if (code == GUI_EV_UNFOCUS) setcolour(o, UGP_WHITE);
  return 0;
}

// Links lines A, B, D into the rings the reachable sides allow.
void linkrings(bool homeok, bool awayok) {
  // Old links are removed first because the same three lines serve each chooser. With just the
  // home side reachable the ring is A, B: down and up both lead from A to B and back, and D has no
  // neighbours. With neither side reachable A stands alone without links.
  GUIObject* a = line(0);
  GUIObject* b = line(1);
  GUIObject* d = line(2);
  for (GUIObject* o : {a, b, d}) {
    o->neighbours[GUI_EV_UP] = nullptr;
    o->neighbours[GUI_EV_DOWN] = nullptr;
  }
  std::vector<GUIObject*> ring{a};
  if (homeok) ring.push_back(b);
  if (awayok) ring.push_back(d);
  if (ring.size() < 2) return;
  for (size_t i = 0; i < ring.size(); ++i) {
    GUIObject* next = ring[(i + 1) % ring.size()];
    ring[i]->neighbours[GUI_EV_DOWN] = next;
    next->neighbours[GUI_EV_UP] = ring[i];
  }
}

void openchooser(int32_t item, GUIHandler sidecallback, const char* b, const char* d, bool homeok, bool awayok,
                 GUIHandler back);

int32_t sideback(GUIObject*, int32_t code);

// ---- item callbacks ------------------------------------------------------------------

void leavefor(UGIProcess screen, intptr_t argument) {
  UGIAddProcess(PAUSECloseTask, 0);
  UGIAddProcess(screen, argument);
}

int32_t statsitem(GUIObject*, int32_t code) {
  if (code == GUI_EV_CANCEL) PAUSECancel();
  if (code != GUI_EV_PRESS) return 0;
  if (pausestate.periodend) leavefor(GSTATOpenAtPeriodEnd, 0);
  else leavefor(GSTATOpenFromPause, 0);
  return 0;
}

int32_t rulesitem(GUIObject* o, int32_t code) {
  if (code == GUI_EV_CANCEL) PAUSECancel();
  if (code != GUI_EV_PRESS) return 0;
  // Rules can be changed just while play is stopped. During live play the press swaps the button's
  // text for the "live" one and opens nothing; the next press in dead play puts the normal text
  // back before leaving.
  if (deadplay()) {
    o->items[3].text = str(pausetext::kRules);
    leavefor(PAUSERulesMenu, 0);
  } else {
    o->items[3].text = str(pausetext::kLive);
  }
  return 0;
}

int32_t detailsitem(GUIObject*, int32_t code) {
  if (code == GUI_EV_CANCEL) PAUSECancel();
  if (code == GUI_EV_PRESS) leavefor(PAUSEDetailsMenu, 0);
  return 0;
}

// The line's identifier is the side, 0 for B and 1 for D as makeline set them, and goes to the
// line editor as its argument.
int32_t editside(GUIObject* o, int32_t code) {
  if (code == GUI_EV_CANCEL) {
    hideconfirm();
    return 1;
  }
  if (code == GUI_EV_PRESS) leavefor(EDLinesScreen, o->identifier);
  return linefocus(o, code);
}

int32_t coachside(GUIObject* o, int32_t code) {
  if (code == GUI_EV_CANCEL) {
    hideconfirm();
    return 1;
  }
  if (code == GUI_EV_PRESS) leavefor(PAUSECoachScreen, o->identifier);
  return linefocus(o, code);
}

int32_t goalieside(GUIObject* o, int32_t code) {
  if (code == GUI_EV_PRESS) {
    const int side = o->identifier;
    // linkrings leaves the line of a side without local users off the ring, but showconfirm still
    // makes it visible and selectable, so the side is checked again before a pull is queued.
    if ((side == 0 && menu.home > 0) || (side == 1 && menu.away > 0)) PAUSEQueueGoaliePull(side);
    hideconfirm();
    return 1;
  }
  if (code == GUI_EV_CANCEL) {
    hideconfirm();
    return 1;
  }
  return linefocus(o, code);
}

int32_t edititem(GUIObject* o, int32_t code) {
  if (code == GUI_EV_CANCEL) PAUSECancel();
  if (code != GUI_EV_PRESS) return 0;
  if (!deadplay()) {
    o->items[3].text = str(pausetext::kLive);
    return 0;
  }
  o->items[3].text = str(pausetext::kEditLines);
  // With local users on both sides the player must say whose lines to edit. With users on one side
  // that side's editor opens directly, and with none the press does nothing.
  if (menu.home > 0 && menu.away > 0) openchooser(kPauseEditLines, editside, str(524), str(525), true, true, sideback);
  else if (menu.home > 0) leavefor(EDLinesScreen, 0);
  else if (menu.away > 0) leavefor(EDLinesScreen, 1);
  return 0;
}

int32_t coachitem(GUIObject*, int32_t code) {
  if (code == GUI_EV_CANCEL) PAUSECancel();
  if (code != GUI_EV_PRESS) return 0;
  if (menu.home > 0 && menu.away > 0) openchooser(kPauseCoach, coachside, str(526), str(527), true, true, sideback);
  else if (menu.home > 0) leavefor(PAUSECoachScreen, 0);
  else if (menu.away > 0) leavefor(PAUSECoachScreen, 1);
  return 0;
}

int32_t goalieitem(GUIObject*, int32_t code) {
  if (code == GUI_EV_CANCEL) PAUSECancel();
  if (code != GUI_EV_PRESS) return 0;
  // A negative goalie index means the net is empty, so each side's line offers the text for the
  // opposite of its present state.
  const bool homepulled = teamingame[0].goalie < 0;
  const bool awaypulled = teamingame[1].goalie < 0;
  openchooser(kPauseGoalie, goalieside, str(homepulled ? 567 : 565), str(awaypulled ? 568 : 566), menu.home > 0,
              menu.away > 0, sideback);
  return 0;
}

int32_t replayitem(GUIObject*, int32_t code) {
  if (code == GUI_EV_CANCEL) PAUSECancel();
  if (code == GUI_EV_PRESS && RPHasReplay()) leavefor(RPMOpen, 0);
  return 0;
}

// Resuming waits for the release, and just for one whose press was seen here. Cancel drops a
// half-finished press and resumes at once, without PAUSECancel's checks, since the item exists
// only when the game can go on.
int32_t resumeitem(GUIObject*, int32_t code) {
  if (code == GUI_EV_PRESS) menu.resumepressed = 1;
  if (code == GUI_EV_RELEASE) {
    const bool pressed = menu.resumepressed != 0;
    menu.resumepressed = 0;
    if (pressed) PAUSEResume(0);
  }
  if (code == GUI_EV_CANCEL) {
    menu.resumepressed = 0;
    PAUSEResume(0);
  }
  return 0;
}

int32_t restartitem(GUIObject*, int32_t code) {
  if (code == GUI_EV_CANCEL) PAUSECancel();
  if (code == GUI_EV_PRESS) UGIAddProcess(PAUSERestartTask, 0);
  return 0;
}

// Serves all three lines of the quit question. Only D carries identifier 1, so a press on the
// question itself or on "no" closes it just as cancel does.
int32_t quityes(GUIObject* o, int32_t code) {
  if (code == GUI_EV_PRESS) {
    if (o->identifier == 1) {
      menu.chooser = -1;
      PAUSEResume(1);
    } else {
      hideconfirm();
    }
    return 1;
  }
  if (code == GUI_EV_CANCEL) {
    hideconfirm();
    return 1;
  }
  return linefocus(o, code);
}

int32_t quititem(GUIObject*, int32_t code) {
  if (code == GUI_EV_CANCEL) PAUSECancel();
  if (code != GUI_EV_PRESS) return 0;
  // openchooser links the lines and records the item to return to, but it also sets the
  // side-choice heading, the place below the item and the focus on A. The steps after it replace
  // those three.
  openchooser(kPauseQuit, quityes, str(378), str(377), true, true, quityes);
  // The question: A the question, B no (focused), D yes.
  settext(line(0), str(376));
  GUIObject* item = obj(menu.itemobject[kPauseQuit]);
  // Quit is the last item, so the panel goes above it. With ten items quit is at y 360 and the 72
  // pixel panel covers 284 to 356; placed below, it would run past the frame's height of 388.
  showconfirm(item->y - 76, true);
  UGISetHomeMenu(UGIGetHomeMenu(), line(1));
  UGIRedrawHomeMenu();
  return 0;
}

// The name entry starts on the release that follows a press here, so a release left over from
// elsewhere does not open it.
int32_t saveitem(GUIObject*, int32_t code) {
  if (code == GUI_EV_CANCEL) PAUSECancel();
  if (code == GUI_EV_PRESS) menu.savepressed = 1;
  if (code == GUI_EV_RELEASE && menu.savepressed) {
    menu.savepressed = 0;
    PAUSEStartNameEntry();
  }
  return 0;
}

int32_t sideback(GUIObject* o, int32_t code) {
  if (code == GUI_EV_PRESS || code == GUI_EV_CANCEL) {
    hideconfirm();
    return 1;
  }
  return linefocus(o, code);
}

// Opens the three lines for an item: A goes back, B and D stand for the home and away sides. Does
// nothing when the item is not in the present menu. The texts and callbacks are set afresh each
// time because the quit and save questions reuse the same lines.
void openchooser(int32_t item, GUIHandler sidecallback, const char* b, const char* d, bool homeok, bool awayok,
                 GUIHandler back) {
  GUIObject* it = obj(menu.itemobject[item]);
  if (!it) return;
  menu.chooser = item;
  settext(line(0), str(564));
  settext(line(1), b);
  settext(line(2), d);
  line(0)->callback = back;
  line(1)->callback = sidecallback;
  line(2)->callback = sidecallback;
  linkrings(homeok, awayok);
  showconfirm(it->y + 24, true);
  UGISetHomeMenu(UGIGetHomeMenu(), line(0));
  UGIRedrawHomeMenu();
}

// Indexed by PauseItem, like kTexts below, so both tables must follow the enum's order. A new item
// needs an entry in each.
constexpr GUIHandler kCallbacks[kPauseItemCount] = {saveitem,  statsitem,  rulesitem,  detailsitem,
                                                    edititem,  coachitem,  goalieitem, replayitem,
                                                    resumeitem, restartitem, quititem};
constexpr int kTexts[kPauseItemCount] = {pausetext::kSave,   pausetext::kStats,   pausetext::kRules,
                                         pausetext::kDetails, pausetext::kEditLines, pausetext::kCoach,
                                         pausetext::kGoalie,  pausetext::kReplay,  pausetext::kResume,
                                         pausetext::kRestart, pausetext::kQuit};

// A static panel at x with a black box and a centred text (a confirmation line).
int32_t makeline(GUIObject* o, int32_t id) {
  int32_t r = UGPCreatePanel(o, 74, 0, 0, 0, 2);
  if (r != 0) return r;
  o->identifier = id;
  r |= UGPBox(&o->items[0], 0, 264, 18, UGP_BLACK, -1, 0);
  r |= UGPText(&o->items[1], 0, "", 1, UGP_WHITE, GP_JUST_CENTRE | GP_JUST_MIDDLE, 0, 0);
  o->items[1].x = 136;
  o->items[1].y = 9;
  o->flags = 0;
  return r;
}

// Creates the child objects in index order, then the frame that holds them. Nonzero means some
// piece failed and the caller must drop the menu; the results are gathered with |= so one check at
// the end covers them all.
int32_t buildmenu(const PauseLayout& plan, const PauseSituation& s) {
  // PAUSEOpenForm fills in the opening time and the user counts before this call, so they have to
  // survive the reset of the other fields.
  const Menu kept = menu;
  menu = Menu{};
  menu.opened = kept.opened;
  menu.home = kept.home;
  menu.away = kept.away;
  GUIObject* objects = GUIAllocObjects("pause menu", kMenuObjects);
  if (!objects) return 1;
  menu.objects = objects;
  int32_t r = 0;
  // Object 0 is the header. Items therefore start at 1, which lets an itemobject of 0 mean "not
  // present".
  int32_t next = 1;
  for (size_t i = 0; i < plan.items.size(); ++i) {
    const int32_t item = plan.items[i];
    GUIObject* o = &objects[next];
    // The quit label depends on the situation, so it comes from the plan and the kTexts entry for
    // quit is not used.
    const int text = item == kPauseQuit ? plan.quittext : kTexts[item];
    r |= UGPCreateTextButton(o, str(text), kItemX, kItemY + kItemH * static_cast<int32_t>(i), kItemW, kItemH,
                             kCallbacks[item]);
    o->identifier = item;
    menu.itemobject[item] = next++;
  }
  r |= PAUSEHeaderCreate(&objects[0], s.linklost ? pausetext::kTitleLinkLost : pausetext::kTitle, 0, 0, kFrameWidth,
                         plan.height);
  if (menu.itemobject[kPauseSave] != 0) {
    GUIObject* o = &objects[next];
    menu.nameobject = next++;
    r |= UGPCreatePanel(o, 70, objects[menu.itemobject[kPauseSave]].y + 24, 0, 0, 4);
    r |= UGPPanelBg(&o->items[0], 0, 280, 62, 0, 0);
    r |= UGPBox(&o->items[1], 0, 272, 54, UGP_BLACK, -1, 0);
    o->items[1].x = 4;
    o->items[1].y = 4;
    r |= UGPText(&o->items[2], 0, str(523), 1, UGP_WHITE, GP_JUST_CENTRE, 0, 0);
    o->items[2].x = 140;
    o->items[2].y = 6;
    r |= UGPText(&o->items[3], 0, "", 1, UGP_YELLOW, 0, 0, 0);
    o->items[3].x = 20;
    o->items[3].y = 30;
    o->flags = 0;
  }
  // The panel and lines A, B and D must take four consecutive indexes: line() and showconfirm
  // reach them by counting from menu.confirm.
  menu.confirm = next;
  GUIObject* panel = &objects[next++];
  r |= UGPCreatePanel(panel, 70, 0, 0, 0, 2);
  r |= UGPPanelBg(&panel->items[0], 0, 280, 72, 0, 0);
  r |= UGPBox(&panel->items[1], 0, 272, 64, UGP_BLACK, -1, 0);
  panel->items[1].x = 4;
  panel->items[1].y = 4;
  panel->flags = 0;
  // Identifiers -1, 0 and 1 tell A, B and D apart in the callbacks; 0 and 1 are also the side
  // numbers.
  r |= makeline(&objects[next++], -1);
  r |= makeline(&objects[next++], 0);
  r |= makeline(&objects[next++], 1);
  settext(line(0), str(564));
  settext(line(1), str(524));
  settext(line(2), str(525));
  PAUSELinkConfirmLines();

  GUIObject* frame = GUIAllocObjects("pause main", 1);
  if (!frame) return 1;
  menu.frame = frame;
  // Centred on a 640 by 480 screen: ten items give a height of 388, so the frame starts at x 110,
  // y 46.
  r |= UGPCreatePanel(frame, 320 - kFrameWidth / 2, 240 - plan.height / 2, kFrameWidth, plan.height, 0);
  frame->kindflags = static_cast<uint8_t>((frame->kindflags & 0x1F) | (6 << UGI_KF_INDEXSHIFT));
  frame->children = objects;
  frame->childcount = next;
  for (int32_t i = 0; i < next; ++i) objects[i].parent = frame;
  // Items linked up and down in order, no wrap; the rules item skipped in
  // the shootout mode.
  GUIObject* prev = nullptr;
  for (int32_t item : plan.items) {
    // The item is still drawn in the shootout mode; the up and down links just pass from
    // statistics to details.
    if (item == kPauseRules && !plan.rulesreachable) continue;
    GUIObject* o = &objects[menu.itemobject[item]];
    if (prev) {
      prev->neighbours[GUI_EV_DOWN] = o;
      o->neighbours[GUI_EV_UP] = prev;
    }
    prev = o;
  }
  return r;
}

// Works for a menu at either stage: one already handed to the GUI is closed through the home menu,
// while a frame no home menu holds is freed here. The pointers are cleared afterwards so obj() and
// PAUSEMenuUp report no menu.
void dropmenu() {
  if (menu.frame && UGIGetHomeMenu() && UGIGetHomeMenu()->levels[0].children == menu.frame) {
    UGICloseHomeMenu();
  } else if (menu.frame) {
    UGIFreeObjects(menu.frame, 1);
  }
  menu.frame = nullptr;
  menu.objects = nullptr;
  menu.chooser = -1;
}

// A pause nobody can leave (no local user, or a headless run whose input
// script is spent) resumes by itself once its first screen is built: after
// the game's end it quits (a finished game), else play goes on.
int unattendedresume(intptr_t) {
  UGIRemoveProcessFn(unattendedresume);
  // A pending request to open the pause menu would start another pause that nobody can leave, so
  // it is removed as well.
  UGIRemoveProcessFn(PAUSEOpen);
  if (!pausestate.pauseactive) return 0;
  PAUSEResume(over() || (matchstate.playflags & kPlayGameOver) ? 1 : 0);
  return 0;
}

}  // namespace

// ---- state -----------------------------------------------------------------------------

void PAUSESetAttendedForTests(int attended) { attendedoverride = attended; }

// Both words are needed. While a sub-menu is open notinpausescreen is back to 1 but pauseactive
// still holds; after a quit pauseactive is already 0 while the menu waits for its close task.
bool PAUSEIsActive() { return pausestate.pauseactive == 1 || pausestate.notinpausescreen == 0; }
void PAUSESetActive(bool active) { pausestate.pauseactive = active ? 1 : 0; }
// Negative values become 0 and values above 2 become 1, so 5 is stored as "detected".
void PAUSESetLostLink(int lost) { pausestate.linklost = lost < 0 ? 0 : (lost > 2 ? 1 : lost); }
int PAUSELostLink() { return pausestate.linklost; }
void PAUSEClearFlag() {
  INGAMETrace("PAUSEClearFlag");
  pausestate.pauseactive = 0;
}
bool PAUSEMenuUp() { return menu.frame != nullptr; }
GUIObject* PAUSEItemObject(int32_t item) {
  if (item < 0 || item >= kPauseItemCount || !menu.objects || menu.itemobject[item] == 0) return nullptr;
  return &menu.objects[menu.itemobject[item]];
}

void PAUSEResetState() {
  // The limiter must not stay in ctlops once its bookkeeping is wiped, because nothing would then
  // know to take it out.
  if (limiterinstalled && previousnext) ctlops.next = previousnext;
  limiterinstalled = false;
  previousnext = nullptr;
  // Menus are forgotten with the in-game GUI's own reset, not freed here.
  menu = Menu{};
  attendedoverride = -1;
  pausestate = PauseState{};
  pauserequests = PauseRequestQueue{};
  // The match's shape files are forgotten with the memory manager's reset.
  PAUSESetShapeFiles(nullptr, nullptr, nullptr);
  PAUSESaveResetState();
}


// ---- the item table ----------------------------------------------------------------

PauseSituation PAUSEReadSituation() {
  PauseSituation s;
  s.periodend = pausestate.periodend != 0;
  s.femode = femode();
  s.network = network();
  s.started = started();
  s.over = over();
  s.linklost = pausestate.linklost != 0;
  s.trophy = (matchstate.playflags & kPlayTrophy) != 0;
  return s;
}

// Decides from the situation alone, touching no game state. In a running local game of mode 0 it
// gives ten items, height 388 and focus 8 (resume); at the end of a period in that mode eight
// items, height 332 and focus 7 (quit).
PauseLayout PAUSEPlanItems(const PauseSituation& s) {
  PauseLayout p;
  const bool league = leaguemode(s.femode);
  auto add = [&](int32_t item, bool present) {
    if (present) p.items.push_back(item);
  };
  add(kPauseSave, !s.periodend && s.femode == 0 && !s.network && s.started && !s.over && !s.linklost);
  add(kPauseStats, true);
  add(kPauseRules, true);
  add(kPauseDetails, true);
  add(kPauseEditLines, true);
  add(kPauseCoach, true);
  // Goalie, resume and restart hang on this: the first two need a game that can go on, and restart
  // is offered just when it cannot.
  const bool playable = !s.periodend && !s.linklost && !s.over;
  add(kPauseGoalie, playable);
  add(kPauseReplay, !s.trophy);
  add(kPauseResume, playable);
  add(kPauseRestart, !playable && !league && !s.network);
  add(kPauseQuit, true);
  p.height = 108 + 28 * static_cast<int32_t>(p.items.size());
  p.quittext = league && !s.periodend && !s.network && s.started && !s.over ? pausetext::kQuitLeague
                                                                              : pausetext::kQuit;
  p.rulesreachable = s.femode != 2;
  // The focus: resume when the game can go on, else quit (the last item),
  // whose question starts on "no". Never restart: it starts the game over
  // at once, clearing the statistics of the game played so far, and a
  // player pressing Enter after the final whistle or at an intermission
  // to go on must not throw the game away.
  p.focus = static_cast<int32_t>(p.items.size()) - 1;
  for (size_t i = 0; i < p.items.size(); ++i)
    if (p.items[i] == kPauseResume) p.focus = static_cast<int32_t>(i);
  return p;
}

// ---- opening and closing ---------------------------------------------------------

void PAUSEFreeze() {
  CTRLSetSideActive(2, kModeMenuNav);
  CTRLClearCommands();
  // A period-end pause may already have halted the control timer when a menu opens on top of it,
  // so the halt is made just once.
  if (CTLIsStopped() == 0) ctlops.halt();
  PAFadeTo(0xFF, 0x10000, 1);
  // The snapshot taken here is what PAUSECloseTask or PAUSERestoreTask puts back when the pause
  // ends.
  GFSaveState();
}

int PAUSEOpen(intptr_t form) { return PAUSEOpenForm(form); }

int PAUSEOpenForm(intptr_t form) {
  // Returning 1 keeps the process queued, so the pause opens once the replay menu or playback is
  // done.
  if (RPMIsOpen() || RPInPlayback()) return 1;
  UGIRemoveProcess(PAUSEOpen, form);
  INGAMETrace("PAUSEOpen " + std::to_string(form));
  // Form 0 is a fresh pause and is ignored while one is in force. Other forms go ahead, which lets
  // the menu come back during a pause.
  if (form == 0 && PAUSEIsActive()) return 0;
  // Must be set before anything below can fail, because PAUSEResume returns at once when no pause
  // is in force.
  pausestate.pauseactive = 1;
  pausestate.notinpausescreen = 0;
  LCHGCloseBoth();
  PAUSEFreeze();
  // Only a fresh pause starts with an empty queue. A return to the menu must keep the goalie pulls
  // and line requests already made in this pause.
  if (form == 0) {
    PAUSEClearRequests();
    LUPackStrategy();
  }
  menu.opened = nowticks();
  CTRLCountUsers(&menu.home, &menu.away);
  FONTSelect(2);
  const PauseSituation s = PAUSEReadSituation();
  const PauseLayout plan = PAUSEPlanItems(s);
  // A menu that cannot be built must not leave the game paused for ever.
  if (buildmenu(plan, s) != 0 || !menu.frame) {
    dropmenu();
    PAUSEResume(0);
    return 0;
  }
  MainMenu* m = UGICreateMenu(menu.frame, 1);
  if (!m) {
    dropmenu();
    PAUSEResume(0);
    return 0;
  }
  // The plan counts items from 0, the objects have the header in front: focus 8 is object 9.
  UGISetHomeMenu(m, &menu.objects[1 + plan.focus]);
  UGIAddProcess(PAUSEEnableInputTask, 0);
  UGIRedrawHomeMenu();
  // With a lost link the menu stays up even when nobody is there to answer it.
  if (nobodyatcontrols() && pausestate.linklost == 0) UGIAddProcess(unattendedresume, 0);
  return 0;
}

// Stays queued by returning 1 until the delay has passed. Commands that came in meanwhile are then
// dropped, so keys held from play do not act on the menu.
int PAUSEEnableInputTask(intptr_t) {
  if (tickdiff(nowticks(), menu.opened) < kInputDelay) return 1;
  UGIAddInput(UGIMenuInput);
  CTRLClearCommands();
  return 0;
}

// Takes the menu down at once instead of queueing PAUSECloseTask, and throws the queued requests
// away unsent. It does not start the control timer or restore the snapshot.
void PAUSEClose() {
  INGAMETrace("PAUSEClose");
  UGICloseHomeMenu();
  menu.frame = nullptr;
  menu.objects = nullptr;
  PAUSEClearRequests();
  UGIRemoveInput(UGIMenuInput);
  CTRLClearCommands();
  CTRLSetSideActive(2, kModePlay);
  pausestate.pauseactive = 0;
  pausestate.notinpausescreen = 1;
}

// Backing out is refused once the game is over or the link is lost; the layout has no resume item
// then either.
void PAUSECancel() {
  if (over() || pausestate.linklost != 0) return;
  PAUSEResume(0);
}

// Ends the pause, going back to play (0) or out of the game (nonzero). The close task is only
// queued here, so it sees the pauseactive value left at the end of this function.
void PAUSEResume(int quit) {
  if (!pausestate.pauseactive) return;
  if (limiterinstalled) {
    // The tick source goes back first, so that play does not run on the limiter's empty records. A
    // null previous source falls back to the default one.
    ctlops.next = previousnext ? previousnext : ctldefaultops.next;
    limiterinstalled = false;
  }
  UGIRemoveInput(UGIMenuInput);
  CTRLSetSideActive(2, kModePlay);
  UGIAddProcess(PAUSECloseTask, quit);
  // Quitting leaves before the control timer is started and before queued requests are sent;
  // PAUSECloseTask then sets the outcome and end state.
  if (quit) {
    pausestate.pauseactive = 0;
    return;
  }
  UGIAddProcess(PAUSEResumePopupsTask, 0);
  // In a network game the timer and pauseactive are left alone here and the resume goes through
  // PAUSENetResumeTask. The snapshot gets its own task because PAUSECloseTask does not restore it
  // in network play.
  if (network()) {
    UGIAddProcess(PAUSENetResumeTask, 1);
    UGIAddProcess(PAUSERestoreTask, 0);
  } else {
    ctlops.start();
    {
      for (int side = 0; side < 2; ++side)
        if (pauserequests.goalie & (1 << side)) CTRLPushEvent(side, kTeamUser, kCmdGoalie);
      for (int side = 0; side < 2; ++side)
        for (int slot = 0; slot < 8; ++slot)
          if (pauserequests.request[side][slot] != 0) CTRLPushEvent(side, kTeamUser, pauserequests.request[side][slot]);
      if (pauserequests.strategyresend) {
        for (int side = 0; side < 2; ++side) {
          int unit = teamingame[side].unit;
          // Brings the unit into 0 to 3 so the command is 5 to 8: unit 2 sends 7, unit 5 becomes 1
          // and sends 6, and a negative unit sends 5.
          if (unit > 3) unit &= 1;
          if (unit < 0) unit = 0;
          CTRLPushEvent(side, kTeamUser, 5 + unit);
        }
      }
    }
    PAUSEClearRequests();
    pausestate.pauseactive = 0;
  }
  AUDGameSetVolumes();
}

// The save runs just for a local league game that has started and is not at a period's end or
// over. There a save returning 0 gives 1, and a failed or absent save gives 3.
int PAUSEQuitOutcome(bool net, bool hasstarted, bool league, bool periodendorover, int (*save)()) {
  if (net) return periodendorover ? 0 : 3;
  if (!hasstarted) return 3;
  if (league) {
    if (periodendorover) return 0;
    return save && save() == 0 ? 1 : 3;
  }
  return periodendorover ? 0 : 3;
}

namespace {
int leaguesave() {
  db::GameInfo* g = game();
  if (!g) return 1;
  // The league name field is copied as 32 raw bytes into 33 zeroed ones, so the result is
  // terminated even when the field is full.
  char name[33] = {};
  std::memcpy(name, g->game.leagueName, 32);
  return PAUSESaveGame(name, g->game.leagueFile, 0);
}
}  // namespace

// Serves both leaving for a sub-screen and ending the pause. With quit 0 and pauseactive still 1
// it just removes the menu; the snapshot waits until the pause itself ends.
int PAUSECloseTask(intptr_t quit) {
  UGIRemoveProcess(PAUSECloseTask, quit);
  if (menu.frame) dropmenu();
  else UGICloseHomeMenu();
  if (quit) {
    const bool periodendorover = pausestate.periodend != 0 || over() || (matchstate.playflags & kPlayGameOver);
    // The source word must be read before the outcome is written into the same word below. The
    // periodend flag is likewise read before it is cleared.
    const bool league = leaguemode(femode()) && !(game() && game()->game.source == 2);
    const int outcome = PAUSEQuitOutcome(network(), started(), league, periodendorover, leaguesave);
    if (network()) ZEBCommPurge();
    if (game()) game()->game.source = static_cast<int16_t>(outcome);
    matchstate.endstate = 2;
    pausestate.periodend = 0;
  }
  // Restores just when the pause is over, no restart asked to skip it and the game is local. The
  // skip flag serves one closing and is then cleared.
  if (pausestate.pauseactive == 0 && pausestate.restoreskip == 0 && !network()) GFRestoreState();
  else if (pausestate.restoreskip) pausestate.restoreskip = 0;
  pausestate.notinpausescreen = 1;
  GLResetClock();
  return 0;
}

int PAUSERestoreTask(intptr_t) {
  GFRestoreState();
  return 0;
}

// Brings back the line change pop-ups that were due, bit 0 for form 2 and bit 1 for form 3, when
// line changes are manual and play is stopped outside a period end.
int PAUSEResumePopupsTask(intptr_t) {
  const bool manual = RulesLineChanges(rulesoptions) == 1;
  if (manual && !pausestate.periodend && !matchparts.GFIsPlayLive()) {
    if (LCHGPendingPopups & 1) UGIAddProcess(LCHGLineChangePopup, 2);
    if (LCHGPendingPopups & 2) UGIAddProcess(LCHGLineChangePopup, 3);
  } else {
    // No pop-up will answer these requests: a pending bit left set would
    // keep the game flow waiting on LCHGNonePending for ever.
    LCHGPendingPopups &= static_cast<uint8_t>(~3);
  }
  return 0;
}

int PAUSERestartTask(intptr_t) {
  DB_startGameStats(game());
  CDMRequest(0, 0);
  PBOXClearAll();
  RPResetRing();
  RPRegisterGameState();
  GFReset();
  STFree();
  STInit();
  // The snapshot belongs to the old game. Without this flag the close task queued by PAUSEResume
  // would put it back over the freshly reset one.
  pausestate.restoreskip = 1;
  if (femode() == 2) matchparts.LUShootoutPositions();
  else matchparts.GFStartPresentation(0);
  pausestate.periodend = 0;
  PAUSEResume(0);
  pausestate.pauseactive = 0;
  return 0;
}

// ---- the period-end pause ---------------------------------------------------------

int PAUSEKeyLimiter(TickInput* record) {
  if (!record) return 0;
  const int32_t behind = tickdiff(nowticks(), limiterlast);
  if (behind < kLimiterTicks) return 0;
  // After a long hold-up the mark jumps forward so that kLimiterBacklog records are owed,
  // including the one handed out now; the older ones are dropped.
  if (behind >= kLimiterTicks * (kLimiterBacklog + 1))
    limiterlast = tickdiff(nowticks(), kLimiterTicks * kLimiterBacklog);
  limiterlast = tickdiff(limiterlast, -kLimiterTicks);  // + 4, wrapping
  *record = TickInput{};
  record->word1 = kLimiterTicks;
  return 1;
}

int PAUSEPeriodEndTask(intptr_t argument) {
  INGAMETrace("PAUSEPeriodEndTask " + std::to_string(argument));
  pausestate.periodend = 1;
  // A second call must not save the limiter as its own predecessor, or PAUSEResume would put the
  // limiter back instead of removing it.
  if (!limiterinstalled) {
    limiterlast = nowticks();
    previousnext = ctlops.next;
    ctlops.next = PAUSEKeyLimiter;
    limiterinstalled = true;
  }
  pausestate.pauseactive = 1;
  PAUSEFreeze();
  // The limiter feeds the game while frozen: the control timer's halt does
  // not stop it.
  UGIAddProcess(GSTATOpenAtPeriodEnd, 0);
  if (nobodyatcontrols()) UGIAddProcess(unattendedresume, 0);
  return 0;
}

// ---- requests ----------------------------------------------------------------------

void PAUSEQueueGoaliePull(int side) {
  if (side < 0 || side > 1) return;
  pauserequests.goalie |= static_cast<uint8_t>(1 << side);
  if (network()) UGIAddProcess(PAUSESendRequestsTask, 0);
}

void PAUSEQueueRequest(int side, int slot, int code) {
  if (side < 0 || side > 1 || slot < 0 || slot > 5) return;
  // A later request for the same slot replaces the earlier one, and code 0 empties it. Six bits
  // are kept, the room between the home shift of 4 and the away shift of 10 in the network command
  // word.
  pauserequests.request[side][slot] = static_cast<uint8_t>(code & 0x3F);
  if (network()) UGIAddProcess(PAUSESendRequestsTask, 0);
}

void PAUSEClearRequests() { pauserequests = PauseRequestQueue{}; }
void PAUSESetStrategyResend() { pauserequests.strategyresend = 1; }

// Links all three lines in the ring A, B, D as the menu's starting state; each chooser relinks
// them for the sides it allows.
void PAUSELinkConfirmLines() {
  if (!menu.objects) return;
  GUIObject* a = line(0);
  GUIObject* b = line(1);
  GUIObject* d = line(2);
  a->neighbours[GUI_EV_DOWN] = b;
  b->neighbours[GUI_EV_DOWN] = d;
  d->neighbours[GUI_EV_DOWN] = a;
  b->neighbours[GUI_EV_UP] = a;
  d->neighbours[GUI_EV_UP] = b;
  a->neighbours[GUI_EV_UP] = d;
}

// ---- the save-name entry -------------------------------------------------------------

namespace {

std::string entered;      // the typed name
std::string shown;        // the typed name and the cursor
int32_t questionmatch = -1;
int32_t questionkind = 0;  // 1 overwrite, 2 table full

void drawname() {
  GUIObject* panel = menu.nameobject ? obj(menu.nameobject) : nullptr;
  if (!panel) return;
  // The text item points into this string, which may move its buffer when it grows, so the pointer
  // is set again after each change.
  shown = entered + "<";
  panel->items[3].text = shown.c_str();
  UGIDrawTree(panel);
}

void drainkeys() {
  CTRLClearKeys();
  CTRLClearCommands();
}

int32_t savequestion(GUIObject* o, int32_t code);

// Puts the overwrite or table-full question in place of the typing. The entry task is removed
// first, otherwise it would go on taking keys for the name.
void askquestion(int kind, int match) {
  questionkind = kind;
  questionmatch = match;
  GUIObject* panel = obj(menu.nameobject);
  UGIRemoveProcessFn(PAUSESaveNameTask);
  settext(line(0), str(kind == 1 ? 590 : 592));
  settext(line(1), str(kind == 1 ? 378 : 591));
  settext(line(2), str(377));
  line(0)->callback = savequestion;
  line(1)->callback = savequestion;
  line(2)->callback = savequestion;
  linkrings(true, true);
  // Below the name panel: with save as the first item that panel is at y 132 and ends at 194, and
  // the question starts at 252. The focus goes to B, which does not overwrite.
  showconfirm(panel->y + 120, true);
  UGISetHomeMenu(UGIGetHomeMenu(), line(1));
  UGIRedrawHomeMenu();
}

// Returns from a question to typing. The entered name is kept, so the player can change it instead
// of starting again.
void restartentry() {
  showconfirm(obj(menu.confirm)->y, false);
  UGISetHomeMenu(UGIGetHomeMenu(), obj(menu.nameobject));
  UGIAddProcess(PAUSESaveNameTask, 0);
  drawname();
}

int32_t savequestion(GUIObject* o, int32_t code) {
  if (code == GUI_EV_PRESS) {
    // Just D on the overwrite question saves. The other lines, and each line of the table-full
    // question, lead back to the name.
    if (questionkind == 1 && o->identifier == 1 && questionmatch >= 0 && questionmatch < kPauseNames) {
      savedgamenames.current = questionmatch;
      char name[kPauseNameLength + 1];
      std::memcpy(name, savedgamenames.names[questionmatch], sizeof name);
      showconfirm(obj(menu.confirm)->y, false);
      PAUSESaveGame(name, 0, 1);
      PAUSESaveNameClose();
    } else {
      restartentry();
    }
    return 1;
  }
  if (code == GUI_EV_CANCEL) {
    restartentry();
    return 1;
  }
  return linefocus(o, code);
}

}  // namespace

const std::string& PAUSEEnteredName() { return entered; }

// Prefills the name of the current save, if there is one, so Enter alone offers to save under it
// again. The keys are drained so that the press that opened the entry is not typed into it.
// PAUSESaveNameClose undoes the handler switch and hides the panel.
void PAUSEStartNameEntry() {
  if (!menu.nameobject) return;
  PAUSEScanSavedGames();
  entered.clear();
  const int current = savedgamenames.current;
  if (current >= 0 && current < kPauseNames) entered = savedgamenames.names[current];
  UGIAddProcess(PAUSESaveNameTask, 0);
  drainkeys();
  CTRLDisableKeyHandlers();
  GUIObject* panel = obj(menu.nameobject);
  panel->flags |= GUI_VISIBLE | GUI_SELECTABLE;
  UGISetHomeMenu(UGIGetHomeMenu(), panel);
  drawname();
}

// Takes one key a run and returns 1 to stay queued. Escape closes without saving; on Enter,
// PAUSENameEnter decides between a question and closing.
int PAUSESaveNameTask(intptr_t) {
  if (!menu.nameobject) return 0;
  const int32_t key = CTRLGetKey();
  if (key == 0) return 1;
  if (key == 13 || key == 27) {
    drainkeys();
    if (key == 27) {
      PAUSESaveNameClose();
      return 0;
    }
    int match = -1;
    switch (PAUSENameEnter(entered, &match)) {
      case 1: askquestion(1, match); return 0;
      case 2: askquestion(2, -1); return 0;
      default: PAUSESaveNameClose(); return 0;
    }
  }
  // Just codes 32 to 255 pass the name filter, and a result of 0 drops the key. Backspace and the
  // extended erase codes such as 0x5300 lie outside that range and go on unchanged.
  const int32_t c = key >= 32 && key <= 255 ? TextEntryFilterName(key) : key;
  if (c != 0 && PAUSENameKey(&entered, c)) drawname();
  return 1;
}

void PAUSESaveNameClose() {
  UGIRemoveProcessFn(PAUSESaveNameTask);
  CTRLEnableKeyHandlers();
  GUIObject* panel = menu.nameobject ? obj(menu.nameobject) : nullptr;
  if (panel) panel->flags &= static_cast<uint8_t>(~(GUI_VISIBLE | GUI_SELECTABLE));
  // The focus must leave the panel just hidden, so it returns to the save item when the menu has
  // one.
  GUIObject* item = PAUSEItemObject(kPauseSave);
  if (item) UGISetHomeMenu(UGIGetHomeMenu(), item);
  drainkeys();
  UGIRedrawHomeMenu();
}
