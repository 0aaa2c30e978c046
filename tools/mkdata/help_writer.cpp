/*
 * Turns the help texts of the content directory into the game's help files, one per language for
 * each resource row whose name ends in "$.TXT". write_help finds the rows, derives the source and
 * target names and passes each text through help_file_text, which converts its characters and line
 * ends and adds the closing mark. All four languages must be present; the first failure stops the
 * run.
 */
#include "mkdata/help_writer.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "mkdata/strings_writer.h"
#include "shell/resfile.h"

namespace mkdata {

namespace fs = std::filesystem;

namespace {

// Both tables are indexed by the same language number, so their order must agree.
constexpr char kLetters[] = {'E', 'S', 'G', 'F'};
constexpr const char* kLanguages[] = {"english", "swedish", "german", "finnish"};

// The suffix is 5 characters long, so a name must have at least one more.
bool ishelprow(std::string_view name) { return name.ends_with("$.TXT") && name.size() > 5; }

}  // namespace

bool help_file_text(std::string_view utf8, std::string& out, std::string* error) {
  std::string text;
  if (!utf8_to_latin1(utf8, text)) {
    if (error) *error = "character outside ISO 8859-1";
    return false;
  }
  // "@@" closes the file, so it may not occur in the text itself.
  if (text.find("@@") != std::string::npos) {
    if (error) *error = "\"@@\" inside the text";
    return false;
  }
  out.clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a line feed still gets its "\r\n": "a\nb" becomes "a\r\nb\r\n@@". An
    // empty text gives "@@" alone.
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    out.append(line);
    out += "\r\n";
    start = end + 1;
  }
  out += "@@";
  return true;
}

bool write_help(const MkContext& ctx) {
  for (const FileEntry& f : kRFFiles) {
    const std::string_view name = f.name;
    if (!ishelprow(name)) continue;
    const int32_t big = RFRowArchive(f.id);
    std::string screen(name.substr(0, name.size() - 5));
    for (char& c : screen) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (size_t l = 0; l < 4; ++l) {
      const fs::path source = mk_content_dir() / "help" / kLanguages[l] / (screen + ".txt");
      std::ifstream in(source, std::ios::binary);
      if (!in) {
        std::fprintf(stderr, "zebor-mkdata: missing help text %s\n", source.c_str());
        return false;
      }
      std::stringstream ss;
      ss << in.rdbuf();
      std::string out, error;
      if (!help_file_text(ss.str(), out, &error)) {
        std::fprintf(stderr, "zebor-mkdata: %s: %s\n", source.c_str(), error.c_str());
        return false;
      }
      std::string entry(name);
      // The '$' stands for the language: a row "MAIN$.TXT" would read main.txt and write
      // "MAINE.TXT" for English.
      entry[entry.find('$')] = kLetters[l];
      const fs::path target = big != 0 ? mk_archive_staging(ctx, big) / entry : mk_dir_path(ctx, f.location) / entry;
      if (!mk_write_file(target, std::string_view(out))) return false;
    }
  }
  return true;
}

}  // namespace mkdata
