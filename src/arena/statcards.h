// Stat cards (prefix OV): the card the heads-up display shows at a
// stoppage from the stat-token slot (overlay kind 19) and the penalty
// shooter's card (kind 27).
//
// A token (ingame/tokens.h: word 0 the kind 0-56, words 1-19 its
// arguments) becomes a card in two steps: OVBuildCard turns it into a plain
// card record (which frame, picture, number, title, subtitle, columns and
// texts), and the frame painters draw that record. Nineteen kinds are
// described by the descriptor table (OVCardFromTable), the others have a
// builder each; kinds without a card show their name and small words.
//
// Token words come from the stat-token engine, which reads league files:
// every word that picks a table entry, a text number, a side, a roster
// slot or a date is checked, and one out of range gives an empty text (or
// no picture), never a read outside a table.
//
// Main thread only; the painters draw into the selected 8-bit window.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

struct WIND;
struct StatToken;

inline constexpr int kOVStatKinds = 57;

// ---- text helpers -------------------------------------------------------------------
// Side 0 home, 1 away; player a roster slot 0-19. A bad side or slot gives
// "" (and number 0, picture -1 none).
std::string OVCardName(int side, int player);   // "FIRST LAST - P", capitals a-z only
std::string OVFullName(int side, int player);   // "FIRST LAST", capitals a-z only
std::string OVLastName(int side, int player);
int32_t OVShirtNumber(int side, int player);
// The goalies (slots 18 and 19) show their mask: 100 + 2 x side + slot - 18;
// everybody else the side's logo (the side).
int32_t OVCardPicture(int side, int player);
std::string OVTimeText(int32_t seconds);         // "m:ss"
// "Month Nth, year" of a day number; "" for a word that is no day number
// (outside 0..65534).
std::string OVDateText(int32_t day);
// The home place of a team number (the league's team table); "" outside it.
std::string OVPlace(int32_t team);
// The text number T[i] of the card's text-number table (57 entries), -1
// outside it.
int32_t OVCardTextT(int32_t index);
// The kind's name, "" outside 0..56.
const char* OVStatKindName(int kind);
// The team text of a team card: its name, with the fixed names of teams
// 26, 27 and 42.
std::string OVTeamCardText(int side);

// ---- the card record ------------------------------------------------------------------
enum class OVFrame : uint8_t { kFallback, kPlayer, kTeam };

struct OVCard {
  OVFrame frame = OVFrame::kFallback;
  int32_t picture = -1;   // player frame: 0/1 logo, 100-103 mask, else none
  int32_t number = 0;     // player frame: shirt number, 0 no number box
  int32_t teamside = -1;  // team frame: 0 or 1 one side, -1 both
  int32_t columns = 0;
  std::string title, subtitle;
  std::array<std::string, 6> texts;  // team frame: a1, a2, b1, b2
};

// The card of a token (its status word is not read); a kind without a
// card of its own (or outside 0..56) gives the fallback record.
OVCard OVBuildCard(const StatToken& token);
// True for the kinds drawn by the descriptor table or a builder.
bool OVCardHasBuilder(int kind);

// ---- the descriptor table (kinds 2, 3, 6, 7, 22-28, 42-49) -------------------------------
#pragma pack(push, 1)
struct OVCardDescriptor {
  uint8_t kind;
  uint8_t s;                // word index of the scope (3: tonight, 2: always the league branch)
  uint8_t r, c, q, u;       // word indices: playoffs, team, team played for (255 none), exhibition
  uint8_t columns;
  int32_t text[6];          // text numbers, 0 none
  uint8_t pair[6][2];       // word indices (a, b) of each text's values, 255 none
  uint8_t format[6];        // format codes 0-7
};
#pragma pack(pop)
static_assert(sizeof(OVCardDescriptor) == 49);
static_assert(offsetof(OVCardDescriptor, s) == 1);
static_assert(offsetof(OVCardDescriptor, r) == 2);
static_assert(offsetof(OVCardDescriptor, u) == 5);
static_assert(offsetof(OVCardDescriptor, columns) == 6);
static_assert(offsetof(OVCardDescriptor, text) == 7);
static_assert(offsetof(OVCardDescriptor, pair) == 31);
static_assert(offsetof(OVCardDescriptor, format) == 43);
inline constexpr uint8_t kOVNoWord = 255;

std::span<const OVCardDescriptor> OVCardDescriptors();
// The descriptor of a kind, null when the kind has none.
const OVCardDescriptor* OVCardDescriptorOf(int kind);
// The card of a descriptor kind (the record OVCardFromTable draws).
OVCard OVCardFromTableRecord(const StatToken& token, const OVCardDescriptor& d);

// ---- painters -----------------------------------------------------------------------------
// The player card frame into the bitmap (selected by the caller).
void OVCardFrame(WIND* bitmap, int32_t picture, int32_t number, const std::string& title,
                 const std::string& subtitle, int32_t columns, const std::array<std::string, 6>& texts);
// The team card frame: side 0 or 1, or -1 both sides next to each other.
void OVTeamCardFrame(int32_t side, WIND* bitmap, const std::string& title, const std::string& subtitle,
                     const std::string& a1, const std::string& a2, const std::string& b1,
                     const std::string& b2);
// The data-driven card of a descriptor kind (nothing for another kind).
void OVCardFromTable(const StatToken& token, WIND* bitmap);
// Kind 19: the card of the game flow's token slot (stattokenslot).
void OVStatCard(WIND* bitmap);
// The same for a given token and status word.
void OVStatCardOf(const StatToken& token, WIND* bitmap);
// Kind 27: the penalty shooter (the match state's side and roster slot)
// against the other side's goalie on the ice.
void OVShooterCard(WIND* bitmap);

// ---- seams -------------------------------------------------------------------------------
// Shape 1 of the mask file of a side's goalie (0 roster slot 18, 1 slot 19),
// null when none is loaded. The player models install theirs; until then
// (and after a null) no mask is loaded and the cards show the logo.
using OVMaskSource = const uint8_t* (*)(int side, int goalie);
void OVSetMaskSource(OVMaskSource source);
// Where the place table comes from (null: the league's team table).
using OVPlaceSource = std::string (*)(int32_t team);
void OVSetPlaceSource(OVPlaceSource source);
// Every text the card painters draw, with the font and flags it was drawn
// in (null: none watched).
struct OVDrawnText {
  int32_t font, flags, x, y;
  std::string text;
};
using OVTextWatch = void (*)(const OVDrawnText& drawn);
void OVSetTextWatch(OVTextWatch watch);
// Every text number a card looks up, when watched (null: none).
using OVTextNumberWatch = void (*)(int32_t number);
void OVSetTextNumberWatch(OVTextNumberWatch watch);
