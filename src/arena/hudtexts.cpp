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
};

}  // namespace

std::span<const HUDText> OVDeclaredTexts() { return kTexts; }

const char* OVDeclaredArgs(int32_t number) {
  for (const HUDText& t : OVDeclaredTexts()) {
    if (t.number == number) return t.args;
  }
  return nullptr;
}

bool OVConversions(std::string_view text, std::string* letters) {
  letters->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    ++i;
    if (i < text.size() && text[i] == '%') continue;
    if (i < text.size() && text[i] == '-') ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i >= text.size()) return false;
    if (text[i] != 'd' && text[i] != 's') return false;
    letters->push_back(text[i]);
  }
  return true;
}

bool OVTextMatches(int32_t number, std::string_view text) {
  const char* declared = OVDeclaredArgs(number);
  std::string letters;
  return declared != nullptr && OVConversions(text, &letters) && letters == declared;
}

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
    const bool zero = !left && i < format.size() && format[i] == '0';
    int32_t width = 0;
    while (i < format.size() && format[i] >= '0' && format[i] <= '9' && width < 1000) {
      width = width * 10 + (format[i] - '0');
      ++i;
    }
    if (i >= format.size() || next >= args.size()) break;
    const OVArg& a = args[next++];
    std::string piece;
    if (format[i] == 'd' && !a.istext) {
      piece = std::to_string(a.number);
    } else if (format[i] == 's' && a.istext) {
      piece = a.text != nullptr ? a.text : "";
    } else {
      break;  // the caller's arguments differ from the template
    }
    const size_t w = static_cast<size_t>(width);
    if (piece.size() < w) {
      const size_t pad = w - piece.size();
      if (left) {
        piece.append(pad, ' ');
      } else if (zero && format[i] == 'd') {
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

std::string OVFormat(int32_t number, std::span<const OVArg> args) {
  const char* text = STRGet(0, number);
  if (!OVTextMatches(number, text)) return text;
  std::string expected;
  for (const OVArg& a : args) expected.push_back(a.istext ? 's' : 'd');
  if (expected != OVDeclaredArgs(number)) return text;
  return OVFill(text, args);
}

std::string OVText(int32_t number) { return OVFormat(number, {}); }
