// The heads-up display's declared texts and the checked formatter.
#include "arena/hudtexts.h"


#include "shell/strings.h"

namespace {

// Every text of string slot 0 the overlay kinds look up.
constexpr HUDText kTexts[] = {
    {104, ""}, {105, ""}, {106, ""}, {107, ""},  // unit names
    {115, "ss"},                                 // name banner: away, home
    {116, ""},                                   // name banner corner
    {117, ""}, {118, ""}, {119, ""}, {120, ""},  // period names (intro card), overtime
    {121, "s"},                                  // summary title: period name
    {122, ""},                                   // summary heading
    {123, ""}, {124, ""}, {125, ""}, {126, ""},  // clock period names, overtime
    {127, ""},                                   // summary heading: total
    {128, ""},                                   // no assist
    {129, ""},                                   // no goals on the page
    {130, "s"},                                  // intro card: period name
    {131, ""},                                   // power play
    {133, ""}, {134, ""}, {135, ""},             // banner period texts
    {136, ""}, {137, ""}, {138, ""}, {140, ""}, {141, ""},  // tags of kinds 11-13, 15, 16
    {143, ""},                                   // tag of kind 20
    {221, ""}, {222, ""},                        // forwards, defence
    {223, ""}, {224, ""}, {225, ""},             // line-up headings
    {260, ""}, {261, ""},                        // goal kinds: power play, short-handed
    {441, ""},                                   // goal kind: empty net
    {589, ""},                                   // message box
    // Stat cards: penalty names, labels, subtitles, lines, ordinals, months,
    // weekdays and the situations of the text-number table.
    {1, ""}, {2, ""}, {3, ""}, {4, ""}, {5, ""}, {6, ""}, {7, ""}, {8, ""}, {9, ""}, {10, ""}, {11, ""},
    {12, ""}, {13, ""}, {14, ""}, {15, ""}, {16, ""}, {17, ""}, {18, ""}, {19, ""}, {63, ""}, {64, ""},
    {65, "d"}, {66, "dd"}, {67, "dd"}, {68, "d"}, {69, "ddd"}, {70, ""}, {71, ""}, {72, ""}, {73, "ddd"},
    {74, "d"}, {75, "dd"}, {76, "d"}, {77, ""}, {78, ""}, {79, "dd"}, {80, "d"}, {81, "d"}, {82, "d"},
    {83, ""}, {84, ""}, {85, ""}, {86, "d"}, {87, "dd"}, {88, "ddd"}, {89, "d"}, {90, "dd"}, {91, "d"},
    {92, ""}, {93, "dd"}, {94, "d"}, {95, ""}, {96, ""}, {97, ""}, {98, "ddd"}, {99, ""}, {144, ""},
    {145, ""}, {146, ""}, {147, ""}, {148, ""}, {149, ""}, {150, ""}, {151, ""}, {152, ""}, {153, ""},
    {154, ""}, {155, ""}, {156, ""}, {157, ""}, {158, ""}, {159, ""}, {160, ""}, {161, ""}, {162, ""},
    {163, ""}, {164, ""}, {165, ""}, {166, ""}, {167, ""}, {168, ""}, {169, ""}, {170, ""}, {171, ""},
    {172, ""}, {173, ""}, {174, ""}, {175, "s"}, {176, "ddd"}, {177, ""}, {178, ""}, {179, ""}, {180, ""},
    {181, ""}, {182, ""}, {183, ""}, {184, ""}, {185, ""}, {186, ""}, {187, ""}, {188, ""}, {189, ""},
    {190, ""}, {191, ""}, {192, ""}, {193, ""}, {194, "dd"}, {195, "s"}, {196, ""}, {197, ""}, {198, ""},
    {199, ""}, {200, "s"}, {201, "ss"}, {202, ""}, {203, "ds"}, {204, "s"}, {205, "s"}, {206, "s"}, {207, ""},
    {208, ""}, {209, ""}, {210, ""}, {211, ""}, {212, ""}, {213, ""}, {214, ""}, {215, ""}, {216, ""},
    {217, ""}, {218, ""}, {219, ""}, {220, ""}, {226, ""}, {227, ""}, {228, ""}, {229, ""}, {230, ""},
    {231, ""}, {232, ""}, {233, ""}, {234, ""}, {235, ""}, {236, ""}, {237, ""}, {238, ""}, {241, "s"},
    {242, "s"}, {243, ""}, {244, ""}, {245, ""}, {246, ""}, {247, ""}, {248, ""}, {249, ""}, {250, ""},
    {251, ""}, {252, ""}, {253, "s"}, {254, "s"}, {255, ""}, {256, ""}, {257, "s"}, {258, ""}, {259, ""},
    {262, ""}, {263, ""}, {264, ""}, {265, ""}, {266, ""}, {267, ""}, {268, ""}, {269, "s"}, {270, "s"},
    {271, "s"}, {272, "s"}, {273, ""}, {274, ""}, {275, ""}, {276, ""}, {277, "d"}, {278, ""}, {393, ""},
    {394, "s"}, {395, ""}, {396, ""}, {397, ""}, {398, ""}, {399, ""}, {400, ""}, {401, "sdd"}, {402, ""},
    {403, ""}, {404, "ss"}, {405, ""}, {406, ""}, {407, ""}, {408, ""}, {409, ""}, {410, ""}, {411, "d"},
    {412, "dsd"}, {413, ""}, {414, "d"}, {415, "d"}, {416, "d"}, {417, "d"}, {418, ""}, {419, "ds"},
    {462, "s"}, {463, "s"}, {464, "s"}, {465, "s"}, {466, ""}, {482, ""}, {483, ""}, {484, "ss"}, {485, "s"},
    {486, "ds"}, {487, ""}, {528, "s"}, {529, "s"}, {530, "s"}, {531, ""}, {532, ""}, {533, ""}, {535, "d"},
    {536, "d"}, {537, "d"}, {538, "d"}, {539, "d"}, {540, "d"}, {541, "d"}, {542, ""}, {543, "ds"},
    {544, "ddd"}, {545, "ddd"}, {546, "d"}, {547, "d"}, {548, "d"}, {549, "d"}, {550, "s"}, {560, ""},
    {562, ""}, {579, ""}, {580, ""}, {581, ""}, {582, ""}, {598, "dd"},
};

}  // namespace

// The span views a constant table that lasts for the whole run, so callers may keep it. Entries
// are grouped by use and not sorted by number, so a lookup has to scan.
std::span<const HUDText> OVDeclaredTexts() { return kTexts; }

// Scans from the front, so the first entry would win if a number were listed twice. An empty
// string and null mean different things here: number 104 gives "" (declared, no arguments), while
// a number absent from the table gives null.
const char* OVDeclaredArgs(int32_t number) {
  for (const HUDText& t : OVDeclaredTexts()) {
    if (t.number == number) return t.args;
  }
  return nullptr;
}

// Walks the text once and appends a letter for each conversion, so "%-12s %3d%%" gives "sd". The
// output is cleared first; after a false answer it still holds the letters found before the bad
// conversion, so use it only when the answer is true.
bool OVConversions(std::string_view text, std::string* letters) {
  letters->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    ++i;
    // A doubled percent sign takes no argument and adds no letter; the loop's own step then moves
    // past the second sign.
    if (i < text.size() && text[i] == '%') continue;
    // At most one '-' is taken and it must come before the width. Anything else between the sign
    // and the letter, such as the point in "%.2d", fails the letter test below.
    if (i < text.size() && text[i] == '-') ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    // The text ended inside a conversion, as in "50%" or "%-3".
    if (i >= text.size()) return false;
    if (text[i] != 'd' && text[i] != 's') return false;
    letters->push_back(text[i]);
  }
  return true;
}

// The null test has to come first, because comparing a string with a null pointer is undefined.
// For number 66, declared "dd", "%d of %02d" matches, while "%d" alone or "%d %s" does not; flags
// and widths play no part in the comparison.
bool OVTextMatches(int32_t number, std::string_view text) {
  const char* declared = OVDeclaredArgs(number);
  std::string letters;
  return declared != nullptr && OVConversions(text, &letters) && letters == declared;
}

// Takes the arguments in order, one for each conversion. It does not report a mismatch: the output
// simply ends where the template and the arguments part, and arguments left over are ignored.
// OVFormat therefore checks both sides before calling it.
std::string OVFill(std::string_view format, std::span<const OVArg> args) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out.push_back(format[i]);
      continue;
    }
    ++i;
    if (i >= format.size()) break;
    if (format[i] == '%') {
      out.push_back('%');
      continue;
    }
    const bool left = format[i] == '-';
    if (left) ++i;
    // The zero is only noted here, not skipped: the width loop reads it as a leading digit, so
    // "%05d" gives zero padding and width 5. After '-' a zero is just part of the width.
    const bool zero = !left && i < format.size() && format[i] == '0';
    int32_t width = 0;
    // Reading stops once the width has reached 1000, so it can be 9999 at the most and cannot
    // overflow however many digits the text holds.
    while (i < format.size() && format[i] >= '0' && format[i] <= '9' && width < 1000) {
      width = width * 10 + (format[i] - '0');
      ++i;
    }
    // Either the letter is missing or the arguments have run out; what was built so far is
    // returned.
    if (i >= format.size() || next >= args.size()) break;
    const OVArg& a = args[next++];
    std::string piece;
    // The letter and the argument's kind must agree, since an OVArg built for one kind holds only
    // a zero or null in the other field.
    if (format[i] == 'd' && !a.istext) {
      piece = std::to_string(a.number);
    } else if (format[i] == 's' && a.istext) {
      // A null text prints as nothing, though a width still pads it.
      piece = a.text != nullptr ? a.text : "";
    } else {
      break;  // the caller's arguments differ from the template
    }
    const size_t w = static_cast<size_t>(width);
    // The width is a minimum counted in bytes: a longer piece is neither cut nor padded.
    if (piece.size() < w) {
      const size_t pad = w - piece.size();
      if (left) {
        piece.append(pad, ' ');
      } else if (zero && format[i] == 'd') {
        // The zeros go in behind a minus sign: -7 under "%04d" is two characters, gets two zeros
        // at index 1 and becomes "-007".
        const size_t sign = !piece.empty() && piece[0] == '-' ? 1 : 0;
        piece.insert(sign, pad, '0');
      } else {
        piece.insert(0, pad, ' ');
      }
    }
    out += piece;
  }
  return out;
}

// Two checks guard the filling: the text against the declaration, then the caller's arguments
// against the same declaration. If either fails, the raw text comes back with its percent signs
// still in it.
std::string OVFormat(int32_t number, std::span<const OVArg> args) {
  const char* text = STRGet(0, number);
  if (!OVTextMatches(number, text)) return text;
  std::string expected;
  for (const OVArg& a : args) expected.push_back(a.istext ? 's' : 'd');
  // The declaration cannot be null here, because OVTextMatches has already found the number in the
  // table.
  if (expected != OVDeclaredArgs(number)) return text;
  return OVFill(text, args);
}

// With no arguments, a text declared with conversions comes back raw. A plain text still goes
// through OVFill, which turns "%%" into "%".
std::string OVText(int32_t number) { return OVFormat(number, {}); }
