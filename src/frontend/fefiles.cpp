#include "frontend/fefiles.h"

#include <string>
#include <vector>

#include "cmn/archive.h"
#include "cmn/memory.h"
#include "frontend/logos.h"
#include "graphics/fonts.h"
#include "graphics/shapes.h"
#include "shell/gamefonts.h"
#include "shell/resfile.h"
#include "shell/strings.h"

namespace {

struct RequiredFile {
  int32_t row;
  int32_t kind;
};

// Shape banks read at the front end's start: the title's caption letters,
// its texture, the pointer, the buttons, the backdrop's banner and first
// panel. The title letters depend on the language (below).
constexpr RequiredFile kShapeBanks[] = {
    {15, FEFILE_SHAPES},  // "ALPHA26.FSH", the caption letters
    {19, FEFILE_SHAPES},  // "ICETEXT.FSH", the title texture
    {17, FEFILE_SHAPES},  // "MOUSE.FSH", the pointer
    {6, FEFILE_SHAPES},   // "MENUIO.FSH", the buttons
    {18, FEFILE_SHAPES},  // "BANNER.FSH", the backdrop frame
    {5, FEFILE_SHAPES},   // "CLG2.FSH", the backdrop's first panel
};
// The backdrop's second and third panels have no row of their own: the
// backdrop reads them by name from its archive, which the check names when
// one of them is missing or refused.
constexpr int32_t kRowBackdropArchive = 4;  // "BACKGND.VIV"
constexpr const char* kArchivePanels[] = {"CLG3.FSH", "CLG4.FSH"};
constexpr int32_t kRowLettersEnglish = 16;  // "A__Z.FSH"
constexpr int32_t kRowLettersOther = 306;   // "A__ZF.FSH"

bool fits(const std::vector<uint8_t>& bytes) { return !bytes.empty() && bytes.size() <= (1u << 28); }

// True when the archive of the row holds the named shape file and the shape
// loader accepts it with at least one shape. The current archive is put back
// as it was.
bool archiveshapessound(int32_t archiverow, const char* name) {
  char path[kRFPathSize];
  char archive[kRFPathSize];
  if (RFResolveA(path, archiverow, archive) < 0) return false;
  const std::string previous = getbigfilename();
  setbigfile(path);
  uint8_t* file = loadshapefiledata(name, memdefaultflags, 0);
  const bool sound = file != nullptr && shapefilevalid(file, blocksize(file)) != 0 && numshapes(file) > 0;
  if (file != nullptr) freeblock(file);
  setbigfile(previous.empty() ? nullptr : previous.c_str());
  return sound;
}

}  // namespace

int32_t FEFileSound(int32_t row, int32_t kind) {
  std::vector<uint8_t> bytes;
  if (row <= 0 || row >= kRFRowCount || !RFReadRow(row, bytes) || !fits(bytes)) return 0;
  const auto size = static_cast<int32_t>(bytes.size());
  switch (kind) {
    case FEFILE_STRINGS:
      return STRTableCount(bytes) > 0 ? 1 : 0;
    case FEFILE_SHAPES:
      return shapefilevalid(bytes.data(), size) != 0 && numshapes(bytes.data()) > 0 ? 1 : 0;
    case FEFILE_FONT:
      return fontvalid(bytes.data(), size) != 0 ? 1 : 0;
    default:
      return 0;
  }
}

int32_t FECheckFiles(int32_t language) {
  std::vector<RequiredFile> files = {
      {kSTRFirstRow + STRFrontFile(language), FEFILE_STRINGS},
      {kSTRFirstRow + STRGameFile(language), FEFILE_STRINGS},
  };
  for (const int32_t row : kFontRows) files.push_back({row, FEFILE_FONT});
  files.push_back({language == 0 ? kRowLettersEnglish : kRowLettersOther, FEFILE_SHAPES});
  files.insert(files.end(), std::begin(kShapeBanks), std::end(kShapeBanks));
  for (const RequiredFile& f : files) {
    if (FEFileSound(f.row, f.kind) == 0) return f.row;
  }
  for (const char* panel : kArchivePanels) {
    if (!archiveshapessound(kRowBackdropArchive, panel)) return kRowBackdropArchive;
  }
  // The logos through their own loader, which refuses a damaged one.
  LOGOLoadAll();
  int32_t missing = 0;
  for (int32_t n = 0; n < LOGO_COUNT && missing == 0; ++n) {
    if (LOGOLoaded(n) == 0) missing = LOGO_FIRST_ROW + n;
  }
  LOGOFreeAll();
  return missing;
}
