// The statistics export file.
#include "frontend/statexport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "gui/dialog.h"
#include "gui/stattable.h"
#include "shell/config.h"
#include "shell/strings.h"
#include "sound/fesfx.h"

namespace {

// Exports a statistics table as quoted, tab-separated text into a numbered file. StatTableExport
// supplies the base directory and shows the resulting message. StatExportWrite looks for the
// lowest free number, writes the whole text to a temporary file and only then links it under its
// final name. The text comes from tabletext, which calls the columns' own display functions, so
// cells read as the screen formats them. The file name and the messages are built from patterns in
// the string table.
constexpr int32_t kMaxNumber = 99;

// One field: the text between double quotes, then a TAB.
void addfield(std::string* out, const char* text) {
  out->push_back('"');
  out->append(text);
  out->push_back('"');
  out->push_back('\t');
}

// Columns run from 0 to n inclusive, since column 0 holds the row labels. Each field adds its own
// TAB, so a line ends in TAB, CR, LF. A null table or one without columns gives an empty text.
std::string tabletext(GUIObject* table) {
  std::string text;
  if (table == nullptr || StatColumns(table) == nullptr) return text;
  const StatColumn* columns = StatColumns(table);
  const int32_t n = StatTotalColumns(table);
  for (int32_t c = 0; c <= n; ++c) addfield(&text, columns[c].title != nullptr ? columns[c].title : "");
  text.append("\r\n");
  const int16_t* order = StatRowOrder(table);
  // Without a row order only the heading line is written.
  const int32_t rows = order != nullptr ? StatTotalRows(table) : 0;
  for (int32_t r = 0; r < rows; ++r) {
    for (int32_t c = 0; c <= n; ++c) {
      // A roomy scratch line, cut to the field's capacity.
      char scratch[256] = {};
      // order[r] turns the shown position into the data item, so the file follows the table's
      // current sort. A column without a display function still gets an empty field, which keeps
      // later columns aligned.
      if (columns[c].display != nullptr) columns[c].display(columns[c].data, order[r], scratch);
      scratch[sizeof scratch - 1] = '\0';
      scratch[STAT_EXPORT_CELLCHARS - 1] = '\0';
      addfield(&text, scratch);
    }
    text.append("\r\n");
  }
  return text;
}

// The part of the name after its first separator (empty without one).
const char* basepart(const char* name) {
  // Stops at the first separator, so "a/b/c" gives "b/c".
  for (const char* p = name; *p != '\0'; ++p) {
    if (*p == '\\' || *p == '/') return p + 1;
  }
  return "";
}

// The message 959 with its one "%s" replaced by the name; the rest of the
// text is copied as it is (no other conversion is interpreted).
void successmessage(char* out, const char* pattern, const char* name) {
  std::string text;
  bool done = false;
  for (const char* p = pattern; *p != '\0'; ++p) {
    if (!done && p[0] == '%' && p[1] == 's') {
      text.append(name);
      done = true;
      ++p;
    } else if (p[0] == '%' && p[1] == '%') {
      text.push_back('%');
      ++p;
    } else {
      text.push_back(*p);
    }
  }
  std::snprintf(out, STAT_EXPORT_MESSAGECHARS, "%s", text.c_str());
}

// Joins the two parts without adding a separator, so basedir must end in one unless it is empty.
// Only the name has its backslashes turned into slashes.
std::string pathof(const char* basedir, const char* name) {
  std::string path = basedir != nullptr ? basedir : "";
  for (const char* p = name; *p != '\0'; ++p) path.push_back(*p == '\\' ? '/' : *p);
  return path;
}

// Any stat failure counts as absent; the link call in StatExportWrite settles whether the name is
// really free.
bool exists(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0;
}

// Continues after short writes and retries interrupted ones. The fsync brings out storage errors
// before the file gets its final name.
bool writeall(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return ::fsync(fd) == 0;
}

}  // namespace

// Accepts just one %s followed by one %d, with an optional width and zero flag: "%s/T%02d.TXT"
// with "EXP" and 7 gives "EXP/T07.TXT". Anything else returns 1 and leaves out untouched.
int32_t StatExportFormatName(char* out, const char* pattern, const char* directory, int32_t number) {
  std::string text;
  bool dirdone = false;
  bool numberdone = false;
  for (const char* p = pattern; *p != '\0'; ++p) {
    if (*p != '%') {
      text.push_back(*p);
      continue;
    }
    ++p;
    if (*p == '%') {
      text.push_back('%');
    } else if (*p == 's' && !dirdone && !numberdone) {
      text.append(directory);
      dirdone = true;
    } else {
      int32_t width = 0;
      bool zero = false;
      if (*p == '0') {
        zero = true;
        ++p;
      }
      while (*p >= '0' && *p <= '9' && width < 10) width = width * 10 + (*p++ - '0');
      // Also catches a pattern ending in '%', before the loop could step past the terminator.
      if (*p != 'd' || numberdone) return 1;
      char digits[16];
      std::snprintf(digits, sizeof digits, zero ? "%0*d" : "%*d", static_cast<int>(width), number);
      text.append(digits);
      numberdone = true;
    }
  }
  // A length equal to the capacity is refused too, because the terminator needs a byte.
  if (!dirdone || !numberdone || text.size() >= static_cast<size_t>(STAT_EXPORT_NAMECHARS)) return 1;
  std::memcpy(out, text.c_str(), text.size() + 1);
  return 0;
}

// The text belongs to a static string and stays valid only until the next call.
void StatExportText(GUIObject* table, char** text, int32_t* size) {
  static std::string last;
  last = tabletext(table);
  *text = last.data();
  *size = static_cast<int32_t>(last.size());
}

StatExportResult StatExportWrite(GUIObject* table, int32_t kind, const char* basedir) {
  StatExportResult result;
  // An unknown kind is treated as 0, so the texts used stay within 952-954 for names and 955-957
  // for the full message.
  const int32_t k = kind < 0 || kind > 2 ? 0 : kind;
  const char* directory = STRGet(0, 951);
  const char* pattern = STRGet(0, 952 + k);
  const std::string dirpath = pathof(basedir, directory);
  ::mkdir(dirpath.c_str(), 0777);  // an existing directory is no error

  // The lowest number without a file.
  int32_t number = 1;
  char name[STAT_EXPORT_NAMECHARS] = {};
  // Gaps are reused: with 1, 2 and 4 present the search stops at 3.
  for (; number <= kMaxNumber; ++number) {
    if (StatExportFormatName(name, pattern, directory, number) != 0) {
      successmessage(result.message, STRGet(0, 960), "");
      return result;
    }
    if (!exists(pathof(basedir, name))) break;
  }
  if (number > kMaxNumber) {
    result.outcome = STAT_EXPORT_FULL;
    successmessage(result.message, STRGet(0, 955 + k), "");
    return result;
  }

  // Placed in the target directory because a hard link cannot cross file systems. Unlinking it
  // later removes only this name, not the published file.
  std::string temp = dirpath + "/.export-XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    result.outcome = STAT_EXPORT_CANNOT_CREATE;
    successmessage(result.message, STRGet(0, 960), "");
    return result;
  }
  const bool written = writeall(fd, tabletext(table));
  // Closed even when writing failed, and a close error counts as a failed write.
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) {
    ::unlink(temp.c_str());
    result.outcome = STAT_EXPORT_WRITE_FAILED;
    successmessage(result.message, STRGet(0, 958), "");
    return result;
  }
  // Publish under the number found, or the next free one when another
  // writer took it meanwhile: link refuses an existing name.
  result.outcome = STAT_EXPORT_FULL;
  for (; number <= kMaxNumber; ++number) {
    if (StatExportFormatName(name, pattern, directory, number) != 0) break;
    if (::link(temp.c_str(), pathof(basedir, name).c_str()) == 0) {
      result.outcome = STAT_EXPORT_WRITTEN;
      break;
    }
    // A name taken meanwhile moves on to the next number; any other error would not be cured by a
    // new number.
    if (errno != EEXIST) {
      result.outcome = STAT_EXPORT_CANNOT_CREATE;
      break;
    }
  }
  ::unlink(temp.c_str());
  if (result.outcome == STAT_EXPORT_WRITTEN) {
    result.number = number;
    std::memcpy(result.name, name, sizeof name);
    successmessage(result.message, STRGet(0, 959), basepart(name));
  } else if (result.outcome == STAT_EXPORT_FULL) {
    successmessage(result.message, STRGet(0, 955 + k), "");
  } else {
    successmessage(result.message, STRGet(0, 960), "");
  }
  return result;
}

int32_t StatTableExport(GUIObject* table, int32_t kind) {
  // Static because MenuDialog receives the pointer, and the text then outlives this call.
  static char message[STAT_EXPORT_MESSAGECHARS];
  std::string base = gSettings.game_directory;
  // Supplies the separator that pathof does not add; an empty directory stays empty, making the
  // path relative.
  if (!base.empty() && base.back() != '/' && base.back() != '\\') base.push_back('/');
  const StatExportResult result = StatExportWrite(table, kind, base.c_str());
  if (result.outcome != STAT_EXPORT_WRITTEN) FESFXPlay(2);
  std::memcpy(message, result.message, sizeof message);
  return MenuDialog(message, 0, 0, MENUDIALOG_ACCEPT, table, nullptr);
}
