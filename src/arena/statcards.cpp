// Stat cards: the token's card record (descriptor table and builders), the
// player and team card frames, kind 19 and the penalty shooter's card.
#include "arena/statcards.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "arena/hud.h"
#include "arena/hudtexts.h"
#include "graphics/blit.h"
#include "graphics/palette.h"
#include "graphics/primitives.h"
#include "graphics/shapes.h"
#include "graphics/windows.h"
#include "ingame/tokens.h"
#include "match/objects.h"
#include "match/playgame.h"
#include "shell/dbdate.h"
#include "shell/dbfile.h"
#include "shell/gamefonts.h"
#include "shell/gameinfo.h"
#include "shell/strings.h"

namespace {

// Turns a stat token, a row of twenty numbers whose first is the card's kind, into a card of plain
// strings and paints it into a window. OVBuildCard fills the card from a row of kTable when the
// kind has one and otherwise from a builder function chosen in build; both start from playercard
// or a team variant and fetch their texts through cardtext. drawcard then hands the finished card
// to the player or the team frame, so a card can be built and read without drawing anything. The
// replaceable sources and watches in seams and the font last selected by font() are shared by the
// whole path, and text() relies on font() having been called first.
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;
// Bound for every word read through Words and for the table check below. OVStatCardOf also loops
// over the raw token with it, so the token's array must hold at least this many words.
constexpr int kWords = 20;

// ---- seams -----------------------------------------------------------------------------

const uint8_t* nomask(int, int) { return nullptr; }

// Uses the cached team table when there is one and reads a single record otherwise. A team number
// outside the table or a failed read gives "", and a record without a location falls back to its
// textName.
std::string leagueplace(int32_t team) {
  if (team < 0 || team >= db::kRawTeams) return "";
  db::RawTeam raw{};
  if (g_dbCaches.rawTeams != nullptr) {
    raw = g_dbCaches.rawTeams[team];
  } else if (DB_readRecord(db::kChunkRawTeams, static_cast<uint32_t>(team), &raw) == nullptr) {
    return "";
  }
  const std::string place = OVFieldText(raw.location);
  return place.empty() ? OVFieldText(raw.textName) : place;
}

// mask and place are called without a test because their setters replace null with the defaults
// here. The two watches may be null, so each use tests them first.
struct Seams {
  OVMaskSource mask = nomask;
  OVPlaceSource place = leagueplace;
  OVTextWatch textwatch = nullptr;
  OVTextNumberWatch numberwatch = nullptr;
};
Seams seams;

// ---- texts -----------------------------------------------------------------------------

// Text n of slot 0 with as many of the values as its declaration asks
// for; a string file text whose conversions differ from the declaration
// comes back as it stands, an undeclared number as "".
std::string cardtext(int32_t number, std::initializer_list<OVArg> values = {}) {
  // The watch is told before any check, so a number whose text ends up empty is reported as well.
  if (seams.numberwatch != nullptr) seams.numberwatch(number);
  const char* declared = OVDeclaredArgs(number);
  if (declared == nullptr) return "";
  const char* text = STRGet(0, number);
  // An unsuitable text is returned unfilled, so that no value is put to a conversion of another
  // kind.
  if (!OVTextMatches(number, text)) return text;
  const size_t n = std::strlen(declared);
  // Values beyond the declared count are ignored, but too few give "" because the span below would
  // run past the list.
  if (n > values.size()) return "";
  for (size_t i = 0; i < n; ++i) {
    // Kinds are compared position by position: 's' needs a text value and any other letter a
    // number. One mismatch empties the whole text.
    if ((declared[i] == 's') != values.begin()[i].istext) return "";
  }
  return OVFill(text, std::span<const OVArg>(values.begin(), n));
}

// A text number computed from a token word: "" unless it lies in lo..hi.
std::string rangedtext(int64_t number, int64_t lo, int64_t hi, std::initializer_list<OVArg> values = {}) {
  // The comparison is made in 64 bits before the cast, so a wild token word plus its base cannot
  // wrap round into a valid text number.
  if (number < lo || number > hi) return "";
  return cardtext(static_cast<int32_t>(number), values);
}

// The text-number table T.
constexpr std::array<int32_t, 57> kT = {
    188, 189, 190, 179, 180, 181, 182, 183, 184, 214, 215, 216, 217, 218, 219, 220,  // 0-15
    226, 227, 228, 230, 229, 231, 232, 233, 234, 235, 236, 237, 238, 581, 582,       // 16-30
    226, 227, 228, 230, 232, 233, 229, 231, 234, 235, 237, 236, 238, 582, 581,       // 31-45
    84,  579, 263, 487, 265, 264, 260, 261, 258, 259, 580};                          // 46-56

// Callers reach the groups of kT by adding 0, 16, 31 or 46 to a token word. Only the table's ends
// are checked here, not the ends of a group.
std::string ttext(int64_t index) {
  if (index < 0 || index >= static_cast<int64_t>(kT.size())) return "";
  return cardtext(kT[static_cast<size_t>(index)]);
}

// The index is the kind number, so the order is fixed: entry 19 belongs to kind 19. The array's
// size is declared, so a name too few would compile and leave a null pointer at the end, which
// OVStatCardOf would then turn into a std::string.
constexpr const char* kKindNames[kOVStatKinds] = {
    "ST_Tonight_Powerplay", "ST_Shots", "ST_Saves", "ST_Player_Scoring", "ST_Goal_Summary",
    "ST_Ice_Time_Compare", "ST_Goalie_With_Shutout", "ST_Player_With_Hattrick",
    "!!!!!!ST_Replay_Of_Goal_Summary!!!!!!!", "ST_Penalty_Summary", "ST_Injury_Summary", "ST_CTeam_WLT",
    "ST_Team_WLT", "ST_Team_DayMonth_Record", "ST_Team_GFGA", "ST_CTeam_GFGA", "ST_Team_Streak",
    "ST_ShotsGoals_By_Period", "ST_Team_Score_Record", "ST_Team_Game_Recap", "ST_Team_Season_PP_Compare",
    "ST_Team_Last_Hattrick", "ST_Player_Season_Scoring_Display", "ST_Player_Season_PP_Display",
    "ST_Player_Season_PK_Display", "ST_Player_GWG_Display", "ST_Player_GTG_Display",
    "ST_Player_Shooting_Display", "ST_Player_PIM_Display", "ST_Player_Last_Game_Summary",
    "ST_Player_Milestone", "ST_Player_Last_Hattrick", "ST_Player_Last_GWG", "ST_Player_Personal_Record",
    "ST_Player_Number_Good_Games", "ST_Player_Top_Ten", "ST_Player_1st_Goal", "ST_Player_Streak",
    "ST_Player_HomeRoad_Scoring", "ST_Player_Fastest_Goal", "ST_Player_Last_Year_Awards", "ST_Acquisition",
    "ST_Goalie_Vitals", "ST_Goalie_Saves", "ST_Goalie_Scorer", "ST_Goalie_Goon", "ST_Goalie_Shutouts",
    "ST_Goalie_GAA_Focus", "ST_Goalie_WLT_Focus", "ST_Goalie_SvPct_Focus", "ST_Goalie_Last_Game",
    "ST_Goalie_Last_Shutout", "ST_Goalie_Streak", "ST_Goalie_Top_Ten", "ST_Goalie_First",
    "ST_Goalie_Hookage", "ST_Goalie_HomeRoad_Record"};

// ---- match data -----------------------------------------------------------------------

bool isside(int64_t side) { return side == 0 || side == 1; }
// Guards each index into a side's player array; callers test the 64-bit value before narrowing it
// to int.
bool isslot(int64_t slot) { return slot >= 0 && slot < db::kDressed; }

// Null when no game exists or the side is not 0 or 1. The name and roster helpers all go through
// here, which is why a card built without a match gets empty names instead of failing.
const db::TeamBlock* teamblock(int64_t side) {
  if (pggame == nullptr || !isside(side)) return nullptr;
  return &pggame->game.side[side];
}
// The pointer leads into the running game's own data, so it is for immediate reading and must not
// outlive pggame.
const db::DressedPlayer* rosterentry(int64_t side, int64_t player) {
  const db::TeamBlock* t = teamblock(side);
  if (t == nullptr || !isslot(player)) return nullptr;
  return &t->player[player];
}
std::string sidename(int64_t side) {
  const db::TeamBlock* t = teamblock(side);
  return t != nullptr ? OVFieldText(t->name) : "";
}

// Capitals of the bytes a-z; every other byte (Latin-1 letters too) stays.
std::string capitals(std::string s) {
  for (char& ch : s) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  return s;
}

// Seconds in a period under the current rules: 5, 10 or, for every other code, 20 minutes.
// goalsummary subtracts a token word from it.
int32_t periodlength() {
  switch (RulesPeriodLengthCode(rulesoptions)) {
    case 0: return 300;
    case 1: return 600;
    default: return 1200;
  }
}

// ---- drawing ---------------------------------------------------------------------------

int32_t currentfont = 1;

// Selects the font and its colours for all text() calls up to the next font(). The number is kept
// in currentfont so that the text watch can report it; selecting a font by FONTSelect alone would
// leave that report stale. Both colours get full alpha in the top byte.
void font(int32_t number, uint32_t rgb) {
  currentfont = number;
  FONTSelect(number);
  FONTSetColours(0xFF000000u | rgb, 0xFF000000u);
}

// The watch receives the string with its font, flags and position before it is drawn, so it sees
// what was asked for even if nothing becomes visible.
void text(int32_t flags, int32_t x, int32_t y, const std::string& s) {
  if (seams.textwatch != nullptr) seams.textwatch(OVDrawnText{currentfont, flags, x, y, s});
  FONTDrawString(flags, x, y, s.c_str());
}

// Widths here are often a window width minus 68, which is zero or negative in a narrow window;
// such rectangles are dropped instead of reaching fillrect.
void fill(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t rgb) {
  if (w > 0 && h > 0) fillrect(x, y, w, h, rgbtopixel(rgb));
}
// kOVShadow goes to fillrect as it is, while fill() has to convert its RGB value to a pixel first.
void shade(int32_t x, int32_t y, int32_t w, int32_t h) {
  if (w > 0 && h > 0) fillrect(x, y, w, h, kOVShadow);
}

// A missing shape file or a file without "LOGO" leaves the space empty and the rest of the card is
// still drawn.
void logo(int side, int32_t x, int32_t y) {
  uint8_t* file = OVTeamShapeFile(side);
  if (file == nullptr) return;
  if (const uint8_t* s = findshape(file, "LOGO")) blitshape(s, x, y);
}

// ---- the card record of each kind -------------------------------------------------------

struct Words {
  const int32_t* w;
  // An index outside the token reads as 0. The result is 64 bits wide so that the sums,
  // differences and products by 100 or 10000 in the builders cannot overflow.
  int64_t operator[](int i) const { return i >= 0 && i < kWords ? w[i] : 0; }
};

OVCard playercard(int64_t side, int64_t player) {
  OVCard c;
  c.frame = OVFrame::kPlayer;
  // The clamps narrow to int without making a bad value good: a side below 0 becomes -1 and one
  // above 1 becomes 2, both of which OVCardName answers with "".
  c.title = OVCardName(static_cast<int>(std::clamp<int64_t>(side, -1, 2)),
                       static_cast<int>(std::clamp<int64_t>(player, -1, 99)));
  // Number 0 also means "no number": OVCardFrame then leaves out the digits and lets the light
  // panel cover their box.
  c.number = isside(side) && isslot(player) ? OVShirtNumber(static_cast<int>(side), static_cast<int>(player)) : 0;
  // The plain side number asks for the team logo and -1 for no picture. Goalie cards replace this
  // value with cardpicture afterwards.
  c.picture = isside(side) ? static_cast<int32_t>(side) : -1;
  return c;
}

// A team card with the player frame: the side's name, no number.
OVCard teamtitlecard(int64_t side) {
  OVCard c;
  c.frame = OVFrame::kPlayer;
  c.title = sidename(side);
  c.picture = isside(side) ? static_cast<int32_t>(side) : -1;
  return c;
}

// Differs from OVCardPicture for a bad roster slot: this one keeps the side's logo, while
// OVCardPicture would answer -1 and leave the picture out.
int32_t cardpicture(int64_t side, int64_t player) {
  if (!isside(side) || !isslot(player)) return isside(side) ? static_cast<int32_t>(side) : -1;
  return OVCardPicture(static_cast<int>(side), static_cast<int>(player));
}

std::string lastname(int64_t side, int64_t player) {
  if (!isside(side) || !isslot(player)) return "";
  return OVLastName(static_cast<int>(side), static_cast<int>(player));
}

// Only protects the narrowing to 32 bits; OVDateText applies the real range of days.
std::string date(int64_t day) { return day < INT32_MIN || day > INT32_MAX ? "" : OVDateText(static_cast<int32_t>(day)); }
std::string place(int64_t team) { return team < 0 || team > 255 ? "" : OVPlace(static_cast<int32_t>(team)); }
// n counts from 0: 0 gives text 144, the same text OVDateText uses for day 1. last keeps the
// number inside the block of ordinals.
std::string ordinal(int64_t n, int64_t last) { return rangedtext(n + 144, 144, 144 + last); }

// min(100, part x 100 / whole), computed whole.
int64_t capped(int64_t part, int64_t whole) { return std::min<int64_t>(100, part * 100 / whole); }

// The ordinal is fetched first and then placed into text 175. Only 0 to 25 count as a rank;
// anything else leaves the line empty.
std::string ranktext(int64_t n) {
  if (n < 0 || n > 25) return "";
  const std::string o = cardtext(static_cast<int32_t>(n + 144));
  return cardtext(175, {OVStr(o.c_str())});
}

// Kind 0.
OVCard tonightpowerplay(Words w) {
  OVCard c;
  c.frame = OVFrame::kTeam;
  // Must end up as 0 or 1, because OVTeamCardFrame takes -1 as the request for a card split
  // between both teams.
  c.teamside = w[1] == 1 ? 1 : 0;
  c.title = cardtext(562);
  // The test keeps capped() from dividing by zero and leaves the line empty instead. With w3 = 1
  // and w4 = 3 the values are 1, 3 and 33.
  if (w[4] != 0) c.texts[0] = cardtext(176, {OVNum(w[3]), OVNum(w[4]), OVNum(capped(w[3], w[4]))});
  return c;
}

// Kind 4.
OVCard goalsummary(Words w) {
  OVCard c = playercard(w[1], w[2]);
  const int32_t kindtext = w[6] == 1 ? 196 : w[6] == 2 ? 197 : 198;
  const std::string k = cardtext(kindtext);
  const OVArg sub[] = {OVStr(k.c_str()), OVNum(w[10])};
  c.subtitle = OVFill("%s (%d)", sub);
  // In a shootout the card ends with title and subtitle; the lines for further players and the
  // time stay empty.
  if (playsettings.currentmode == kModeShootout) return c;
  // w3 and w4 are roster slots on the scorer's side, with -1 for nobody. w3 is tested first, so w4
  // is not looked at when w3 is -1.
  if (w[3] == -1) {
    c.texts[0] = cardtext(199);
  } else if (w[4] == -1) {
    const std::string a = lastname(w[1], w[3]);
    c.texts[0] = cardtext(200, {OVStr(a.c_str())});
  } else {
    const std::string a = lastname(w[1], w[3]), b = lastname(w[1], w[4]);
    c.texts[0] = cardtext(201, {OVStr(a.c_str()), OVStr(b.c_str())});
  }
  // Converts between time left and time elapsed: in a 20-minute period w7 = 450 gives 1200 - 450 =
  // 750, shown as "12:30". The subtraction is done in 64 bits and checked before the cast.
  const int64_t t = periodlength() - w[7];
  if (t >= INT32_MIN && t <= INT32_MAX) c.texts[1] = OVTimeText(static_cast<int32_t>(t));
  return c;
}

// Kind 9: a later severity bit replaces an earlier one.
OVCard penaltysummary(Words w) {
  OVCard c = playercard(w[1], w[2]);
  c.subtitle = sidename(w[1]);
  // Words 14 to 32 become texts 1 to 19; any other value puts an empty string into the line.
  const std::string x = rangedtext(w[4] - 13, 1, 19);
  const OVArg args[] = {OVStr(x.c_str())};
  const int64_t bits = w[5];
  std::string line;
  // The order of these tests is the ranking: bit 2 wins over bit 4, and bit 4 over bit 1. Swapping
  // them changes which line a combined value shows.
  if (bits & 1) line = cardtext(462, {args[0]});
  if (bits & 4) line = cardtext(463, {args[0]});
  if (bits & 2) line = cardtext(464, {args[0]});
  if (bits == 16) line = cardtext(465, {args[0]});
  c.texts[0] = line;
  // Bit 16 is the whole first line when it stands alone and a second line when it comes with
  // others. So 16 gives text 465 only, while 18 gives text 464 and below it text 466.
  if ((bits & 16) && bits != 16) c.texts[1] = cardtext(466);
  return c;
}

// Kind 11.
OVCard cteamwlt(Words w) {
  OVCard c = teamtitlecard(w[1]);
  // Overwrites the team name that teamtitlecard put in the title, since both names appear in the
  // lines below; only the first team's logo is kept from it.
  c.title = cardtext(245);
  c.subtitle = cardtext(w[10] == 0 ? 244 : 243);
  // One word picks a text for each team, but from two groups of kT in different order. With w9 = 4
  // the first team reads kT[20] = 229 and the second kT[35] = 232.
  const std::string n1 = sidename(w[1]), t1 = ttext(w[9] + 16);
  const std::string n2 = sidename(w[2]), t2 = ttext(w[9] + 31);
  const OVArg l1[] = {OVStr(n1.c_str()), OVStr(t1.c_str()), OVNum(w[3]), OVNum(w[4]), OVNum(w[5])};
  const OVArg l2[] = {OVStr(n2.c_str()), OVStr(t2.c_str()), OVNum(w[6]), OVNum(w[7]), OVNum(w[8])};
  c.texts[0] = OVFill("%s %s %d-%d-%d", l1);
  c.texts[1] = OVFill("%s %s %d-%d-%d", l2);
  return c;
}

// Follows the layout OVCardFrame expects: labels in texts 0-2 and the value of column i three
// places after its label. Zeros are printed, so the columns never shift.
void wltcolumns(OVCard& c, int64_t wins, int64_t losses, int64_t ties) {
  c.columns = 3;
  c.texts[0] = cardtext(211);
  c.texts[1] = cardtext(212);
  c.texts[2] = cardtext(213);
  c.texts[3] = std::to_string(wins);
  c.texts[4] = std::to_string(losses);
  c.texts[5] = std::to_string(ties);
}

// Kinds 12 and 13.
OVCard teamwlt(Words w) {
  OVCard c = teamtitlecard(w[1]);
  // Offset 16 starts the second group of kT, the same one cteamwlt uses for its first team.
  const std::string t = ttext(w[5] + 16);
  c.subtitle = cardtext(w[6] == 0 ? 242 : 241, {OVStr(t.c_str())});
  wltcolumns(c, w[2], w[3], w[4]);
  return c;
}
// Kind 13: a team's record; w2 is its win count, not a roster index, so the
// picture is the side's logo as on every other team record card.
OVCard daymonth(Words w) {
  OVCard c = teamtitlecard(w[1]);
  const std::string t = ttext(w[7]);
  // The word is used without an offset, so it picks from the first group of kT.
  c.subtitle = cardtext(242, {OVStr(t.c_str())});
  wltcolumns(c, w[2], w[3], w[4]);
  return c;
}

// Kinds 14 and 16: two columns.
OVCard twocolumns(Words w, int32_t label1, int32_t label2, int64_t v1, int64_t v2) {
  OVCard c = teamtitlecard(w[1]);
  c.columns = 2;
  c.texts[0] = cardtext(label1);
  c.texts[1] = cardtext(label2);
  // With two columns texts 2 and 5 stay empty: values still begin at index 3 because the painter
  // pairs each label with the text three places on.
  c.texts[3] = std::to_string(v1);
  c.texts[4] = std::to_string(v2);
  return c;
}
OVCard teamgfga(Words w) {
  OVCard c = twocolumns(w, 255, 256, w[2], w[3]);
  const std::string t = rangedtext(w[4] + 246, 246, 252);
  c.subtitle = cardtext(w[5] == 0 ? 254 : 253, {OVStr(t.c_str())});
  return c;
}
OVCard teamstreak(Words w) {
  OVCard c = twocolumns(w, 244, 399, w[3], w[4]);
  // Words 0 to 3 select texts 395 to 398; outside that range the subtitle is empty.
  c.subtitle = rangedtext(w[2] + 395, 395, 398);
  return c;
}

// Kind 18.
OVCard scorerecord(Words w) {
  OVCard c = teamtitlecard(w[1]);
  c.subtitle = cardtext(400);
  const std::string n = sidename(w[1]);
  c.texts[0] = cardtext(401, {OVStr(n.c_str()), OVNum(w[2]), OVNum(w[3])});
  return c;
}

// Kind 19.
OVCard gamerecap(Words w) {
  OVCard c = teamtitlecard(w[1]);
  // The range starts at 531 although the base is 530, because text 530 is the date line below.
  // Word 0 therefore gives an empty string instead of that line.
  const std::string v = rangedtext(w[3] + 530, 531, 533);
  c.subtitle = cardtext(528, {OVStr(v.c_str())});
  const std::string p = place(w[2]);
  c.texts[0] = cardtext(529, {OVStr(p.c_str())});
  const std::string d = date(w[6]);
  c.texts[1] = cardtext(530, {OVStr(d.c_str())});
  return c;
}

// Kind 20: the power play of one side against the penalty kill of the
// other; the away side's half is on the left.
OVCard ppcompare(Words w) {
  OVCard c;
  c.frame = OVFrame::kTeam;
  // Selects the split frame with both teams. It takes texts 0 and 1 for the left half and 2 and 3
  // for the right.
  c.teamside = -1;
  std::string a1, b1;
  if (w[4] != 0) a1 = cardtext(176, {OVNum(w[3]), OVNum(w[4]), OVNum(capped(w[3], w[4]))});
  if (w[9] != 0) {
    // The penalty kill is worked out from the goals let in: w9 = 20 and w8 = 3 give 17 of 20, or
    // 85. The lower limit of 0 covers a w8 larger than w9.
    const int64_t killed = w[9] - w[8];
    b1 = cardtext(176, {OVNum(killed), OVNum(w[9]), OVNum(std::max<int64_t>(0, killed * 100 / w[9]))});
  }
  const std::string a2 = ranktext(w[6]), b2 = ranktext(w[10]);
  // The a texts belong to side w1 and the b texts to its opponent. Since the frame always draws
  // side 1 on the left, headings and texts must be swapped together when w1 is not 1.
  if (w[1] == 1) {
    c.title = cardtext(177);
    c.subtitle = cardtext(178);
    c.texts = {a1, a2, b1, b2, "", ""};
  } else {
    c.title = cardtext(178);
    c.subtitle = cardtext(177);
    c.texts = {b1, b2, a1, a2, "", ""};
  }
  return c;
}

// Kinds 21, 31 and 32: a date and a place.
OVCard datedplace(OVCard c, int32_t subtitle, int64_t day, int64_t team) {
  // The card comes in by value, so team and player kinds share this step and differ only in the
  // card they start from.
  c.subtitle = cardtext(subtitle);
  const std::string d = date(day), p = place(team);
  c.texts[0] = cardtext(404, {OVStr(d.c_str()), OVStr(p.c_str())});
  return c;
}

// Kind 29: up to three non-zero values in this order, then the plus-minus.
OVCard lastgame(Words w) {
  OVCard c = playercard(w[1], w[2]);
  const std::string d = date(w[13]);
  c.subtitle = cardtext(257, {OVStr(d.c_str())});
  // The order of this list is the priority, not the order of the words in the token. With only w9
  // = 2, w11 = 1 and w6 = 5 set, the columns are texts 259, 261 and 264, and the plus-minus no
  // longer fits.
  const std::pair<int32_t, int64_t> items[] = {{258, w[8]}, {259, w[9]},  {260, w[10]}, {261, w[11]},
                                               {262, w[4]}, {263, w[5]}, {264, w[6]}};
  int k = 0;
  for (const auto& [label, value] : items) {
    if (k == 3) break;
    if (value == 0) continue;
    c.texts[static_cast<size_t>(k)] = cardtext(label);
    c.texts[static_cast<size_t>(k + 3)] = std::to_string(value);
    ++k;
  }
  // A free column takes the plus-minus even when it is 0. A player with nothing else to show
  // therefore still gets one column, and k is never 0 below.
  if (k < 3) {
    c.texts[static_cast<size_t>(k)] = cardtext(265);
    c.texts[static_cast<size_t>(k + 3)] = std::to_string(w[7]);
    ++k;
  }
  c.columns = k;
  return c;
}

// Kind 30.
OVCard milestone(Words w) {
  OVCard c = playercard(w[1], w[2]);
  c.subtitle = cardtext(413);
  // Value 6 has a sentence of its own with a single number. Values 0 to 5 name their statistic
  // through texts 405 to 410 and take a second number as well.
  if (w[3] == 6) {
    c.texts[0] = cardtext(411, {OVNum(w[4])});
  } else {
    const std::string what = rangedtext(w[3] + 405, 405, 410);
    c.texts[0] = cardtext(412, {OVNum(w[4]), OVStr(what.c_str()), OVNum(w[5])});
  }
  return c;
}

// Kind 33.
OVCard personalrecord(Words w) {
  OVCard c = playercard(w[1], w[2]);
  c.subtitle = cardtext(418);
  if (w[3] != 0) {
    c.texts[0] = cardtext(74, {OVNum(w[4])});
  } else {
    const std::string d = date(w[6]), p = place(0);
    c.texts[0] = cardtext(419, {OVNum(w[4]), OVStr(d.c_str()), OVStr(p.c_str())});
  }
  return c;
}

// Kind 35.
OVCard topten(Words w) {
  OVCard c = playercard(w[1], w[2]);
  c.subtitle = cardtext(w[4] == 0 ? 483 : 482);
  // The rank in w6 counts from 0, so 0 yields the first ordinal, text 144.
  const std::string o = ordinal(w[6], 30);
  if (w[3] != 0) {
    const std::string n = sidename(w[1]);
    c.texts[0] = cardtext(484, {OVStr(o.c_str()), OVStr(n.c_str())});
  } else {
    c.texts[0] = cardtext(485, {OVStr(o.c_str())});
  }
  // Offset 46 starts the last group of kT, so words 0 to 10 name a statistic.
  const std::string what = ttext(w[5] + 46);
  c.texts[1] = cardtext(486, {OVNum(w[7]), OVStr(what.c_str())});
  return c;
}

// One line: text (w3 + base) with w4, for w3 in 0..last.
OVCard countline(Words w, int32_t subtitle, int32_t base, int32_t last) {
  OVCard c = playercard(w[1], w[2]);
  c.subtitle = cardtext(subtitle);
  // The range is checked before the text is fetched, so an unknown w3 leaves the line empty
  // instead of borrowing another kind's text.
  c.texts[0] = rangedtext(w[3] + base, base, base + last, {OVNum(w[4])});
  return c;
}

OVCard withdate(OVCard c, int32_t subtitle, int32_t line, int64_t day) {
  c.subtitle = cardtext(subtitle);
  const std::string d = date(day);
  c.texts[0] = cardtext(line, {OVStr(d.c_str())});
  return c;
}

// Kind 38.
OVCard homeroadscoring(Words w) {
  OVCard c = playercard(w[1], w[2]);
  c.subtitle = cardtext(244);
  // The total comes first and its two parts after it: w4 = 3 and w5 = 4 fill in 7, 3 and 4.
  c.texts[0] = cardtext(544, {OVNum(w[4] + w[5]), OVNum(w[4]), OVNum(w[5])});
  c.texts[1] = cardtext(545, {OVNum(w[6] + w[7]), OVNum(w[6]), OVNum(w[7])});
  return c;
}

// Kind 39.
OVCard fastestgoal(Words w) {
  OVCard c = playercard(w[1], w[2]);
  c.subtitle = cardtext(542);
  const std::string d = date(w[3]);
  c.texts[0] = cardtext(543, {OVNum(w[4]), OVStr(d.c_str())});
  return c;
}

// Kind 50.
OVCard goalielastgame(Words w) {
  OVCard c = playercard(w[1], w[2]);
  // Replaces the logo from playercard with the mask code when the slot is 18 or 19; any other slot
  // keeps the logo.
  c.picture = cardpicture(w[1], w[2]);
  c.subtitle = cardtext(w[3] == 0 ? 191 : w[3] == 1 ? 192 : 193);
  c.texts[0] = cardtext(194, {OVNum(w[4]), OVNum(w[5])});
  const std::string d = date(w[7]);
  c.texts[1] = cardtext(195, {OVStr(d.c_str())});
  return c;
}

// Kind 51.
OVCard lastshutout(Words w) {
  OVCard c = playercard(w[1], w[2]);
  c.picture = cardpicture(w[1], w[2]);
  c.subtitle = cardtext(202);
  c.texts[0] = date(w[3]);
  const std::string p = place(w[5]);
  c.texts[1] = cardtext(203, {OVNum(w[6]), OVStr(p.c_str())});
  return c;
}

// Kind 54.
OVCard goaliefirst(Words w) {
  OVCard c = playercard(w[1], w[2]);
  c.picture = cardpicture(w[1], w[2]);
  c.subtitle = sidename(w[1]);
  const std::string d = date(w[4]);
  c.texts[0] = cardtext(w[3] == 0 ? 204 : w[3] == 1 ? 205 : 206, {OVStr(d.c_str())});
  return c;
}

// Kind 56.
OVCard goaliehomeroad(Words w) {
  OVCard c = playercard(w[1], w[2]);
  c.picture = cardpicture(w[1], w[2]);
  const bool exh = w[7] != 0, road = w[3] != 0;
  // Two flags choose among four texts: both set gives 207, w7 alone 208, w3 alone 209 and neither
  // 210.
  c.subtitle = cardtext(exh && road ? 207 : exh ? 208 : road ? 209 : 210);
  wltcolumns(c, w[4], w[5], w[6]);
  return c;
}

// Holds the kinds that have no row in kTable. A new case must also be entered in kBuilderKinds,
// otherwise OVCardHasBuilder denies it and OVStatCardOf prints the raw words.
OVCard build(int kind, Words w) {
  switch (kind) {
    case 0: return tonightpowerplay(w);
    case 4: return goalsummary(w);
    case 9: return penaltysummary(w);
    case 10: {
      // This kind keeps the roster slot in w3, where the other player cards have it in w2.
      OVCard c = playercard(w[1], w[3]);
      c.subtitle = sidename(w[1]);
      c.texts[0] = cardtext(560);
      return c;
    }
    case 11: return cteamwlt(w);
    case 12: return teamwlt(w);
    case 13: return daymonth(w);
    case 14: return teamgfga(w);
    case 16: return teamstreak(w);
    case 18: return scorerecord(w);
    case 19: return gamerecap(w);
    case 20: return ppcompare(w);
    // A team token has no roster slot in w2, so place and day sit in w2 and w3. The player kinds
    // 31 and 32 have them one word later.
    case 21: return datedplace(teamtitlecard(w[1]), 402, w[3], w[2]);
    case 29: return lastgame(w);
    case 30: return milestone(w);
    case 31: return datedplace(playercard(w[1], w[2]), 402, w[4], w[3]);
    case 32: return datedplace(playercard(w[1], w[2]), 403, w[4], w[3]);
    case 33: return personalrecord(w);
    case 34: return countline(w, 267, 414, 3);
    case 35: return topten(w);
    case 36: return withdate(playercard(w[1], w[2]), 393, 394, w[3]);
    case 37: return countline(w, 244, 546, 3);
    case 38: return homeroadscoring(w);
    case 39: return fastestgoal(w);
    case 50: return goalielastgame(w);
    case 51: return lastshutout(w);
    case 52: return countline(w, 244, 538, 3);
    case 54: return goaliefirst(w);
    // The last argument is 2 here because text 538 already begins the block of kind 52.
    case 55: return countline(w, 244, 535, 2);
    case 56: return goaliehomeroad(w);
    default: return OVCard{};
  }
}

// Must list the same kinds as the cases of build. Nothing ties the two together at compile time.
constexpr std::array<int, 30> kBuilderKinds = {0,  4,  9,  10, 11, 12, 13, 14, 16, 18, 19, 20, 21, 29, 30,
                                               31, 32, 33, 34, 35, 36, 37, 38, 39, 50, 51, 52, 54, 55, 56};

// ---- the descriptor table -------------------------------------------------------------

constexpr uint8_t N = kOVNoWord;

// The defaults let a row write {64} for a bare label: with both words absent and format 0,
// values() asks for no arguments.
struct Text {
  int32_t number;
  uint8_t a = N, b = N, format = 0;
};

constexpr OVCardDescriptor descriptor(uint8_t kind, uint8_t s, uint8_t r, uint8_t c, uint8_t q, uint8_t u,
                                      uint8_t columns, std::initializer_list<Text> texts) {
  OVCardDescriptor d{};
  d.kind = kind;
  d.s = s;
  d.r = r;
  d.c = c;
  d.q = q;
  d.u = u;
  d.columns = columns;
  size_t i = 0;
  for (const Text& t : texts) {
    d.text[i] = t.number;
    d.pair[i][0] = t.a;
    d.pair[i][1] = t.b;
    d.format[i] = t.format;
    ++i;
  }
  // Unnamed places get text 63 without values, the same filler the two-column rows write
  // themselves as {63} so that their values start at index 3.
  for (; i < 6; ++i) {
    d.text[i] = 63;
    d.pair[i][0] = N;
    d.pair[i][1] = N;
    d.format[i] = 0;
  }
  return d;
}

// A value in tenths ("91.5"): the save percentage of kind 49 is kept in
// tenths, and text 93 shows hundredths (it would read "91.05").
constexpr int32_t kTextTenths = 598;

// Read a row as kind, the five subtitle words s, r, c, q and u, the column count and up to six
// texts with their words and format. In the row of kind 2 the third text is filler, so word 4
// appears under text 64 and word 3 under text 256.
constexpr std::array<OVCardDescriptor, 19> kTable = {{
    descriptor(2, 3, 0, 1, 0, 0, 2, {{64}, {256}, {63}, {65, 4, N, 0}, {65, 3, N, 0}}),
    descriptor(3, 3, 0, 1, 0, 0, 0, {{66, 3, 4, 0}, {67, 5, 6, 0}}),
    descriptor(6, 3, 0, 1, 0, 0, 0, {{68, 3, N, 0}, {69, 4, N, 6}}),
    descriptor(7, 3, 0, 1, 0, 0, 3, {{70}, {71}, {72}, {73, 3, N, 6}, {73, 4, N, 6}, {73, 5, N, 6}}),
    descriptor(22, 9, 8, 1, 11, 10, 2, {{74, 3, 4, 5}, {75, 3, 4, 0}, {63}, {277, 5, N, 0}, {76, 6, N, 0}}),
    descriptor(23, 7, 6, 1, 9, 8, 3, {{77}, {262}, {78}, {65, 4, N, 0}, {65, 3, N, 0}, {79, 4, 3, 1}}),
    descriptor(24, 6, 5, 1, 8, 7, 0, {{80, 3, N, 0}}),
    descriptor(25, 6, 5, 1, 8, 7, 0, {{81, 3, N, 0}}),
    descriptor(26, 6, 5, 1, 8, 7, 0, {{82, 3, N, 0}}),
    descriptor(27, 7, 8, 1, 9, 6, 3, {{262}, {64}, {83}, {65, 3, N, 0}, {65, 4, N, 0}, {79, 3, 4, 1}}),
    descriptor(28, 7, 6, 1, 9, 8, 2, {{84}, {85}, {63}, {65, 4, N, 0}, {65, 3, N, 0}}),
    descriptor(42, 2, 12, 1, N, 13, 3,
               {{86, 4, N, 0}, {87, 6, N, 7}, {88, 8, 9, 4}, {89, 5, N, 0}, {90, 7, N, 3}, {91, 3, N, 0}}),
    descriptor(43, 2, 6, 1, N, 7, 3, {{84}, {278}, {92}, {65, 4, N, 0}, {65, 3, N, 0}, {93, 3, 4, 2}}),
    descriptor(44, 2, 6, 1, N, 7, 0, {{74, 3, 4, 5}, {75, 3, 4, 0}}),
    descriptor(45, 2, 5, 1, N, 6, 0, {{94, 3, N, 0}}),
    descriptor(46, 2, 7, 1, N, 6, 2, {{84}, {95}, {63}, {65, 4, N, 0}, {65, 3, N, 0}}),
    descriptor(47, 5, 8, 1, 9, 7, 2, {{84}, {96}, {63}, {65, 4, N, 0}, {93, 3, N, 7}}),
    descriptor(48, 7, 10, 1, 11, 9, 2, {{84}, {97}, {63}, {65, 6, N, 0}, {98, 3, 4, 4}}),
    descriptor(49, 5, 8, 1, 9, 7, 2, {{84}, {99}, {63}, {65, 4, N, 0}, {kTextTenths, 3, N, 3}}),
}};

// Every word index of the table reads a token word (format 4 reads b + 1
// too); every format code is known.
constexpr bool wordok(uint8_t i) { return i == N || i < kWords; }
// Runs in the compiler through the static_assert below, so a wrong word index or format code in a
// row stops the build rather than showing a wrong number on a card.
constexpr bool tablevalid() {
  for (const OVCardDescriptor& d : kTable) {
    if (!wordok(d.s) || !wordok(d.r) || !wordok(d.c) || !wordok(d.q) || !wordok(d.u)) return false;
    if (d.columns > 3) return false;
    for (int i = 0; i < 6; ++i) {
      if (!wordok(d.pair[i][0]) || !wordok(d.pair[i][1]) || d.format[i] > 7) return false;
      if (d.format[i] == 4 && d.pair[i][1] + 1 >= kWords) return false;
    }
  }
  return true;
}
static_assert(tablevalid());

// Word index i of the token (255 and other indices outside it: 0).
int64_t word(Words w, uint8_t i) { return i < kWords ? w[i] : 0; }

// The six texts' values by format code; false when the text is skipped.
bool values(Words w, uint8_t a, uint8_t b, uint8_t format, std::array<int64_t, 3>& v, size_t& n) {
  // An absent word (N) lies outside the token and reads as 0, so the formats below can use x and y
  // without checking for it.
  const int64_t x = word(w, a), y = word(w, b);
  switch (format) {
    // A percentage as whole part and two decimals: 1 of 3 gives 100 / 3 = 33 and 10000 / 3 % 100 =
    // 33. A divisor of 0 skips the text altogether.
    case 1:
      if (y == 0) return false;
      v = {x * 100 / y, x * 10000 / y % 100, 0};
      n = 2;
      return true;
    // A plain quotient with two decimals: 7 over 4 gives 1 and 700 / 4 % 100 = 75.
    case 2:
      if (y == 0) return false;
      v = {x / y, x * 100 / y % 100, 0};
      n = 2;
      return true;
    case 3: v = {x / 10, x % 10, 0}; n = 2; return true;
    case 4: v = {x, y, word(w, static_cast<uint8_t>(b + 1))}; n = 3; return true;
    case 5: v = {x + y, 0, 0}; n = 1; return true;
    // Splits seconds counted over the whole game into minute, second and period of 1200 seconds
    // each: 1325 becomes 2, 5 and period 2.
    case 6: v = {x / 60 % 20, x % 60, x / 1200 + 1}; n = 3; return true;
    case 7: v = {x / 100, x % 100, 0}; n = 2; return true;
    default:
      v = {x, y, 0};
      // The count follows from which words are absent: none for a bare label, one for a single
      // word, two for a pair.
      n = a == N ? 0 : b == N ? 1 : 2;
      return true;
  }
}

std::string tablesubtitle(Words w, const OVCardDescriptor& d) {
  const uint8_t s = d.s;
  const bool r = word(w, d.r) != 0;
  // An s of 2 or 3 is a code and not a word index: 3 gives a fixed subtitle and 2 goes straight to
  // the texts with a place. Rows must therefore not use words 2 or 3 as their selector.
  if (s == 3) return cardtext(266);
  if (s != 2 && word(w, s) == 1) return cardtext(r ? 268 : 267);
  // Reached with s = 2 or with any selector other than 0 and 1. The place comes from word c, and
  // the flags u and r choose among texts 273 to 276.
  if (s == 2 || word(w, s) != 0) {
    const std::string p = place(word(w, d.c));
    const int32_t n = word(w, d.u) != 0 ? (r ? 274 : 273) : (r ? 276 : 275);
    return cardtext(n, {OVStr(p.c_str())});
  }
  // With selector 0, word q decides: -1 takes the place from word c, a value below 26 is itself
  // the team, and 26 or more gives no subtitle. A row without q is treated as 26.
  const int64_t q = d.q == N ? 26 : word(w, d.q);
  if (q == -1) {
    const std::string p = place(word(w, d.c));
    return cardtext(r ? 272 : 271, {OVStr(p.c_str())});
  }
  if (q < 26) {
    const std::string p = place(q);
    return cardtext(r ? 270 : 269, {OVStr(p.c_str())});
  }
  return "";
}

// ---- frames --------------------------------------------------------------------------------

void drawcard(const OVCard& c, WIND* bitmap) {
  switch (c.frame) {
    case OVFrame::kPlayer:
      OVCardFrame(bitmap, c.picture, c.number, c.title, c.subtitle, c.columns, c.texts);
      break;
    case OVFrame::kTeam:
      OVTeamCardFrame(c.teamside, bitmap, c.title, c.subtitle, c.texts[0], c.texts[1], c.texts[2], c.texts[3]);
      break;
    case OVFrame::kFallback: break;
  }
}

}  // namespace

// ---- text helpers ---------------------------------------------------------------------------

std::string OVCardName(int side, int player) {
  const db::DressedPlayer* p = rosterentry(side, player);
  if (p == nullptr) return "";
  const std::string first = OVFieldText(p->firstName), last = OVFieldText(p->lastName);
  // The low three bits of word1 choose the letter. It is made into a one-character string because
  // the format takes it as %s.
  const char letter[2] = {STRLangCode(static_cast<int32_t>(p->word1 & 7)), '\0'};
  const OVArg args[] = {OVStr(first.c_str()), OVStr(last.c_str()), OVStr(letter)};
  return capitals(OVFill("%s %s - %s", args));
}

std::string OVFullName(int side, int player) {
  const db::DressedPlayer* p = rosterentry(side, player);
  if (p == nullptr) return "";
  const std::string first = OVFieldText(p->firstName), last = OVFieldText(p->lastName);
  const OVArg args[] = {OVStr(first.c_str()), OVStr(last.c_str())};
  return capitals(OVFill("%s %s", args));
}

// Keeps the case stored in the roster, unlike OVCardName and OVFullName, because it is placed
// inside running sentences.
std::string OVLastName(int side, int player) {
  const db::DressedPlayer* p = rosterentry(side, player);
  return p != nullptr ? OVFieldText(p->lastName) : "";
}

int32_t OVShirtNumber(int side, int player) {
  const db::DressedPlayer* p = rosterentry(side, player);
  return p != nullptr ? p->number : 0;
}

int32_t OVCardPicture(int side, int player) {
  if (!isside(side) || !isslot(player)) return -1;
  // Packs side and goalie into one number from 100 to 103: side 1 with slot 19 gives 103.
  // OVCardFrame unpacks it with a division and a remainder by 2, so both places must change
  // together.
  if (player == 18 || player == 19) return 100 + 2 * side + (player - 18);
  return side;
}

std::string OVTimeText(int32_t seconds) {
  const OVArg args[] = {OVNum(seconds / 60), OVNum(seconds % 60)};
  return OVFill("%d:%02d", args);
}

std::string OVDateText(int32_t day) {
  // The upper limit keeps the cast to 16 bits from wrapping and leaves out 0xFFFF. A day outside
  // the range gives an empty date.
  if (day < 0 || day > 0xFFFE) return "";
  int year = 0, month = 0, dom = 0;
  DB_splitDate(static_cast<uint16_t>(day), &year, &month, &dom);
  // Month 1 is text 179 and day 1 is text 144, hence the bases 178 and 143. A month or day outside
  // its block leaves that part empty.
  const std::string m = rangedtext(178 + month, 179, 190);
  const std::string d = rangedtext(143 + dom, 144, 174);
  const OVArg args[] = {OVStr(m.c_str()), OVStr(d.c_str()), OVNum(year)};
  return OVFill("%s %s, %d", args);
}

// Calls the current source without a range check; the builders' place() limits the number to 0-255
// beforehand.
std::string OVPlace(int32_t team) { return seams.place(team); }

int32_t OVCardTextT(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(kT.size())) return -1;
  return kT[static_cast<size_t>(index)];
}

const char* OVStatKindName(int kind) {
  if (kind < 0 || kind >= kOVStatKinds) return "";
  return kKindNames[kind];
}

std::string OVTeamCardText(int side) {
  const db::TeamBlock* t = teamblock(side);
  if (t == nullptr) return "";
  // Three team numbers carry fixed titles in place of the stored name. Only the team frame asks
  // for this text; sidename still gives the stored name.
  switch (t->team) {
    case 26: return "EASTERN";
    case 27: return "WESTERN";
    case 42: return "RUSSIA";
    default: return OVFieldText(t->name);
  }
}

// ---- records -----------------------------------------------------------------------------------

std::span<const OVCardDescriptor> OVCardDescriptors() { return kTable; }

const OVCardDescriptor* OVCardDescriptorOf(int kind) {
  for (const OVCardDescriptor& d : kTable) {
    if (d.kind == kind) return &d;
  }
  return nullptr;
}

// OVStatCardOf uses this to choose between a real card and the list of raw words.
bool OVCardHasBuilder(int kind) {
  if (OVCardDescriptorOf(kind) != nullptr) return true;
  return std::find(kBuilderKinds.begin(), kBuilderKinds.end(), kind) != kBuilderKinds.end();
}

OVCard OVCardFromTableRecord(const StatToken& token, const OVCardDescriptor& d) {
  const Words w{token.words};
  OVCard c = playercard(w[1], w[2]);
  c.picture = cardpicture(w[1], w[2]);
  c.subtitle = tablesubtitle(w, d);
  c.columns = d.columns;
  for (size_t i = 0; i < 6; ++i) {
    int32_t number = 0;
    std::memcpy(&number, &d.text[i], sizeof number);
    // Number 0 marks a place without a text and is skipped; the filler number 63 is looked up like
    // any other.
    if (number == 0) continue;
    std::array<int64_t, 3> v{};
    size_t n = 0;
    // A format with a zero divisor reports false, and the text stays empty while the rest of the
    // card is still filled.
    if (!values(w, d.pair[i][0], d.pair[i][1], d.format[i], v, n)) continue;
    const OVArg args[] = {OVNum(v[0]), OVNum(v[1]), OVNum(v[2])};
    // Exactly n values are passed on, so a text that declares more than its row supplies comes
    // back empty from cardtext instead of showing a zero.
    switch (n) {
      case 0: c.texts[i] = cardtext(number); break;
      case 1: c.texts[i] = cardtext(number, {args[0]}); break;
      case 2: c.texts[i] = cardtext(number, {args[0], args[1]}); break;
      default: c.texts[i] = cardtext(number, {args[0], args[1], args[2]}); break;
    }
  }
  return c;
}

OVCard OVBuildCard(const StatToken& token) {
  const int kind = token.words[0];
  if (const OVCardDescriptor* d = OVCardDescriptorOf(kind)) return OVCardFromTableRecord(token, *d);
  return build(kind, Words{token.words});
}

// ---- painters ----------------------------------------------------------------------------------

void OVCardFrame(WIND* bitmap, int32_t picture, int32_t number, const std::string& title,
                 const std::string& subtitle, int32_t columns, const std::array<std::string, 6>& texts) {
  // Only the width is read from the bitmap. The drawing calls are not given it, so it must already
  // be the window they draw to.
  if (bitmap == nullptr) return;
  const int32_t W = bitmap->width;
  // How far the text area is shifted from its normal start at 68. It stays 0 for a logo or no
  // picture and changes only with a mask of another width.
  int32_t l = 0;
  if (picture == 0 || picture == 1) {
    logo(picture, 0, 0);
  } else if (picture >= 100 && picture <= 103) {
    const int side = (picture - 100) / 2, goalie = (picture - 100) % 2;
    // A goalie without a mask gets the team logo. With one, the text area begins where the mask
    // ends: a mask 100 wide in a window 400 wide gives l = 32.
    if (const uint8_t* mask = seams.mask(side, goalie)) {
      blitshape(mask, 0, 0);
      // A mask from a file may be of any width: the text area stays inside
      // the bitmap.
      l = std::clamp<int32_t>(shapewidth(mask) - 68, -68, std::max(-68, W - 140));
    } else {
      logo(side, 0, 0);
    }
  }
  // h is the left edge of the bands and g the text start after the 36-pixel number box: 68 and 104
  // without a shift, 100 and 136 with l = 32.
  const int32_t h = l + 68, g = l + 104;
  OVPanelDark(h, 0, 36, 36);
  // Without a number the light panel starts at h and covers the dark box drawn just before, so the
  // dark panel has to come first.
  const int32_t from = number == 0 ? h : g;
  OVPanelLight(from, 0, W - from, 36);
  fill(h, 36, W - 68, 24, kBlack);
  shade(h, 60, W - 68, 48);
  font(2, kBlack);
  text(FONT_MIDDLE, l + 124, 20, title);
  font(1, kWhite);
  text(FONT_MIDDLE, g, 49, subtitle);
  if (number != 0) text(FONT_CENTRE | FONT_MIDDLE, l + 86, 18, std::to_string(number));
  if (columns > 0) {
    // Limited to 3 because column c reads texts[c + 2], and the array ends at index 5.
    const int32_t k = std::min<int32_t>(columns, 3);
    // Spreads k columns evenly with equal margins: a width of 308 and two columns give 240 / 3 =
    // 80, so they are centred at h + 80 and h + 160.
    const int32_t m = (W - 68) / (k + 1);
    for (int32_t c = 1; c <= k; ++c) {
      text(FONT_CENTRE | FONT_SHADOW, h + c * m, 62, texts[static_cast<size_t>(c - 1)]);
      text(FONT_CENTRE | FONT_SHADOW, h + c * m, 84, texts[static_cast<size_t>(c + 2)]);
    }
  } else {
    // Without columns only texts 0 and 1 have a place; anything a builder puts in the others is
    // not shown.
    text(FONT_MIDDLE | FONT_SHADOW, g, 73, texts[0]);
    text(FONT_MIDDLE | FONT_SHADOW, g, 97, texts[1]);
  }
}

void OVTeamCardFrame(int32_t side, WIND* bitmap, const std::string& title, const std::string& subtitle,
                     const std::string& a1, const std::string& a2, const std::string& b1,
                     const std::string& b2) {
  if (bitmap == nullptr) return;
  const int32_t W = bitmap->width;
  // Paints the three stacked bands from x on, so the single and the split card share the same
  // heights. Text must be drawn after it or it would be covered.
  auto bands = [](int32_t x, int32_t w) {
    OVPanelLight(x, 0, w, 36);
    fill(x, 36, w, 24, kBlack);
    shade(x, 60, w, 48);
  };
  // A card for one team uses the title and the a texts only; subtitle, b1 and b2 are ignored.
  if (side == 0 || side == 1) {
    logo(side, 0, 0);
    bands(68, W - 68);
    font(2, kBlack);
    text(0, 78, 4, OVTeamCardText(side));
    font(1, kWhite);
    text(0, 78, 38, title);
    text(FONT_MIDDLE | FONT_SHADOW, 78, 73, a1);
    text(FONT_MIDDLE | FONT_SHADOW, 78, 97, a2);
    return;
  }
  if (side != -1) return;
  // The right half repeats the left one shifted by half: at a width of 640 its logo is at 320 and
  // its text at 398.
  const int32_t half = W / 2;
  logo(1, 0, 0);
  logo(0, half, 0);
  bands(68, half - 68);
  bands(half + 68, half - 68);
  font(2, kBlack);
  text(0, 78, 4, OVTeamCardText(1));
  text(0, half + 78, 4, OVTeamCardText(0));
  font(1, kWhite);
  text(0, 78, 38, title);
  text(0, half + 78, 38, subtitle);
  text(FONT_MIDDLE | FONT_SHADOW, 78, 73, a1);
  text(FONT_MIDDLE | FONT_SHADOW, 78, 97, a2);
  text(FONT_MIDDLE | FONT_SHADOW, half + 78, 73, b1);
  text(FONT_MIDDLE | FONT_SHADOW, half + 78, 97, b2);
}

void OVCardFromTable(const StatToken& token, WIND* bitmap) {
  // A kind without a row draws nothing at all, and the window is not cleared here.
  if (const OVCardDescriptor* d = OVCardDescriptorOf(token.words[0])) drawcard(OVCardFromTableRecord(token, *d), bitmap);
}

void OVStatCardOf(const StatToken& token, WIND* bitmap) {
  if (bitmap == nullptr) return;
  // Clears before the subject is tested, so a token without a subject wipes the previous card
  // instead of leaving it on view.
  clearwindow(kOVShadow);
  if (token.subject == -1) return;
  font(1, kWhite);
  const int kind = token.words[0];
  if (OVCardHasBuilder(kind)) {
    drawcard(OVBuildCard(token), bitmap);
    return;
  }
  // Fallback for kinds without a card: the kind's name and, below it, the token words from 0 to
  // 199. Each word keeps its own 20-pixel slot, so word 7 is at x = 140 and a skipped word leaves
  // a gap that preserves the numbering.
  text(FONT_SHADOW, 0, 0, OVStatKindName(kind));
  for (int i = 0; i < kWords; ++i) {
    const int32_t v = token.words[i];
    if (v >= 0 && v <= 199) text(0, 20 * i, 30, std::to_string(v));
  }
}

// Draws whatever token the slot holds at the time of the call.
void OVStatCard(WIND* bitmap) { OVStatCardOf(stattokenslot, bitmap); }

void OVShooterCard(WIND* bitmap) {
  if (bitmap == nullptr) return;
  const int side = matchstate.penshooteraway != 0 ? 1 : 0;
  OVCard c = playercard(side, matchstate.penshooterslot);
  c.subtitle = sidename(side);
  const int other = 1 - side;
  int goalie = -1;
  // The players on the ice are grouped six to a side, so the opponents of side 0 are objects 6 to
  // 11. The one whose roster slot is 18 or 19 is the goalie.
  for (int n = 6 * other; n < 6 * other + 6; ++n) {
    const int slot = gameobjects[n].rosterslot;
    if (slot == 18 || slot == 19) goalie = slot;
  }
  std::string name;
  // With no goalie among the six the name stays empty, and text 550 is still filled and shown with
  // it.
  if (goalie >= 0) name = OVFullName(other, goalie);
  c.texts[0] = cardtext(550, {OVStr(name.c_str())});
  drawcard(c, bitmap);
}

// ---- seams ------------------------------------------------------------------------------------

void OVSetMaskSource(OVMaskSource source) { seams.mask = source != nullptr ? source : nomask; }
// Null restores the default source, which keeps the pointer callable at all times.
void OVSetPlaceSource(OVPlaceSource source) { seams.place = source != nullptr ? source : leagueplace; }
// Null is stored as it is and switches the watch off.
void OVSetTextWatch(OVTextWatch watch) { seams.textwatch = watch; }
void OVSetTextNumberWatch(OVTextNumberWatch watch) { seams.numberwatch = watch; }
