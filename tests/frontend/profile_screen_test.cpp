// The player profile dialog over the player statistics screen in the real
// front end over the small data set: the second mouse button on a row label
// opens the profile of that row's player, the pages offered, the page
// change, the accept button's close with the owner called back, refusals,
// and a golden image of the biography page.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cmn/archive.h"
#include "cmn/pack.h"
#include "cmn/random.h"
#include "graphics/shapes.h"
#include "mkdata/archive_writer.h"
#include "mkdata/photo_writer.h"
#include "fe_fixture.h"
#include "load_wait.h"
#include "frontend/gamesetup.h"
#include "setup_fixture.h"
#include "frontend/plystat.h"
#include "frontend/profile.h"
#include "gui/guimgr.h"
#include "gui/menu.h"
#include "gui/powerbar.h"
#include "gui/script_driver.h"
#include "gui/stattable.h"
#include "shell/dbfile.h"
#include "shell/leaguecache.h"
#include "shell/resfile.h"
#include "shell/rfasync.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kScript = R"(# the screen, then the profile over it
1  mouse 8 470 0
90 shot profile-biography
92 end
)";

class ProfileDialog : public fetest::SetupScreenTest {
 protected:
  void SetUp() override {
    SetupScreenTest::SetUp();
    if (HasFatalFailure()) return;
    gSettings.language = 0;
  }
  void TearDown() override {
    if (PROFIsOpen()) {
      PROFAccept();
      frames(1);
    }
    if (PSCurrent() != nullptr) {
      AddProcessCallback(PSClose, 0);
      frames(1);
    }
    SetupScreenTest::TearDown();
  }
  static void frame() {
    servicesystemtasks(0);
    GUIDispatch();
    GUIDrawPointer();
  }
  // The set-up screen, then the player statistics screen in its place.
  void open() {
    start(0);
    if (HasFatalFailure()) return;
    AddProcessCallback(GSClose, 0);
    AddProcessCallback(PSOpen, 0);
    frames(2);
    ASSERT_NE(PSCurrent(), nullptr);
  }
  // The second mouse button on the i-th visible row label, as the menu
  // sends it to the focused object.
  static int32_t button2(int32_t i) {
    GUIObject* label = StatRowLabel(PSCurrent()->st.table, i);
    return label != nullptr ? GUISendEvent(label, GUI_EV_BUTTON2) : -1;
  }
};

TEST_F(ProfileDialog, SecondButtonOnARowOpensThatPlayer) {
  open();
  PSState* s = PSCurrent();
  ASSERT_GT(s->st.count, 1);
  const int32_t depth = GUIGetMenuDepth();
  // The first mouse button still sorts by the row labels, no dialog.
  StatRowLabelEvent(StatRowLabel(s->st.table, 1), GUI_EV_PRESS);
  EXPECT_FALSE(PROFIsOpen());
  EXPECT_EQ(button2(1), 1);
  ASSERT_TRUE(PROFIsOpen());
  EXPECT_EQ(GUIGetMenuDepth(), depth + 1);
  EXPECT_EQ(PROFCurrentPage(), 1);
  // A player below 699 with seasons in the history file: all four pages.
  ASSERT_LT(s->st.order[1], PROF_HISTORYPLAYERS);
  EXPECT_EQ(PROFPagesOffered(), 4);
  PROFShowPage(3);
  EXPECT_EQ(PROFCurrentPage(), 3);
  PROFShowPage(4);
  EXPECT_EQ(PROFCurrentPage(), 4);
  PROFShowPage(2);
  EXPECT_EQ(PROFCurrentPage(), 2);
  frame();
  // A second profile while one is open is refused.
  EXPECT_NE(PROFOpen(s->st.order[0], nullptr, 0), 0);
  PROFAccept();
  frame();
  EXPECT_FALSE(PROFIsOpen());
  EXPECT_EQ(GUIGetMenuDepth(), depth);
  EXPECT_NE(PSCurrent(), nullptr);  // the screen under it stays
}

TEST_F(ProfileDialog, OwnerHearsTheResultAndBadPlayersAreRefused) {
  open();
  struct Heard {
    int32_t calls = 0;
    int32_t result = 0;
  } heard;
  PROFOwner owner;
  owner.userdata = &heard;
  owner.callback = [](void* data, int32_t result) {
    auto* h = static_cast<Heard*>(data);
    ++h->calls;
    h->result = result;
  };
  EXPECT_NE(PROFOpen(db::kPlayerNumbers, &owner, 7), 0);
  EXPECT_NE(PROFOpen(0xFFFF, &owner, 7), 0);
  EXPECT_FALSE(PROFIsOpen());
  const int32_t p = PSCurrent()->st.order[0];
  ASSERT_EQ(PROFOpen(p | 0xFFFF << 16, &owner, 7), 0);  // no team colour: grey
  EXPECT_EQ(heard.calls, 0);
  PROFAccept();
  frame();
  EXPECT_EQ(heard.calls, 1);
  EXPECT_EQ(heard.result, 7);
  // Opened and closed again with a page change between.
  ASSERT_EQ(PROFOpen(p, &owner, 3), 0);
  PROFShowPage(2);
  PROFShowPage(1);
  EXPECT_EQ(PROFCurrentPage(), 1);
  PROFAccept();
  frame();
  EXPECT_EQ(heard.calls, 2);
  EXPECT_EQ(heard.result, 3);
}

TEST_F(ProfileDialog, GoldenBiographyPage) {
  open();
  guitest::ScriptDriver driver;
  std::string error;
  ASSERT_TRUE(driver.load(kScript, &error)) << error;
  int32_t frames = 0;
  const auto shots = driver.run(
      [&] {
        if (++frames == 30 && PSCurrent() != nullptr) {
          EXPECT_EQ(button2(0), 1);
          // The photo is in before the shot, however fast the reader.
          fetest::settleloads([] { guitest::ScriptDriver::advance(1), frame(); });
        }
        fetest::readerdone();  // loads arrive at fixed ticks
        frame();
        return true;
      },
      120);
  ASSERT_TRUE(PROFIsOpen());
  ASSERT_EQ(shots.size(), 1u);
  for (const auto& [name, tga] : shots) guitest::expectscriptgolden(name, tga);
}

}  // namespace

namespace {

using fetest::loadspending;

std::vector<uint8_t> readall(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

fs::path largephotos() {
  const FileEntry& f = kRFFiles[static_cast<size_t>(mkdata::kLargePhotoRow)];
  return mkdata::mk_dir_path(mkdata::mk_context(fetest::fedata()), f.location) / f.name;
}

std::string photoname(int32_t n) {
  char name[16];
  std::snprintf(name, sizeof name, "l%03d.fsh", static_cast<int>(n));
  return name;
}

// The large-photo archive rewritten for one test and put back after it.
class PhotoArchive {
 public:
  PhotoArchive() : original_(readall(largephotos())) {
    for (uint32_t i = 0; i < bigentrycount(original_); ++i) {
      uint32_t offset = 0, size = 0;
      const char* name = locatebigentrya(original_, nullptr, static_cast<int32_t>(i), &offset, &size, 0);
      if (name == nullptr) break;
      entries.push_back({name, std::vector<uint8_t>(original_.begin() + offset, original_.begin() + offset + size)});
    }
  }
  ~PhotoArchive() { mkdata::write_archive(largephotos().string(), mkdata::ArchiveForm::form2, restore()); }
  mkdata::ArchiveEntry* find(int32_t n) {
    for (auto& e : entries)
      if (e.name == photoname(n)) return &e;
    return nullptr;
  }
  void remove(int32_t n) { std::erase_if(entries, [&](const auto& e) { return e.name == photoname(n); }); }
  bool write() { return mkdata::write_archive(largephotos().string(), mkdata::ArchiveForm::form2, entries); }
  bool writeraw(const std::vector<uint8_t>& bytes) {
    std::ofstream out(largephotos(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
  }
  std::vector<mkdata::ArchiveEntry> entries;

 private:
  std::vector<mkdata::ArchiveEntry> restore() {
    std::vector<mkdata::ArchiveEntry> all;
    for (uint32_t i = 0; i < bigentrycount(original_); ++i) {
      uint32_t offset = 0, size = 0;
      const char* name = locatebigentrya(original_, nullptr, static_cast<int32_t>(i), &offset, &size, 0);
      if (name == nullptr) break;
      all.push_back({name, std::vector<uint8_t>(original_.begin() + offset, original_.begin() + offset + size)});
    }
    return all;
  }
  std::vector<uint8_t> original_;
};

class ProfilePhoto : public ProfileDialog {
 protected:
  // A player of team 0: the small data set holds his photo (his number).
  int32_t teamplayer() {
    const db::TeamRecord& t = g_dbCaches.teams[0];
    for (uint32_t w : t.roster)
      if (db::rosterUsed(w)) return static_cast<int32_t>(db::rosterPlayer(w));
    return -1;
  }
  void settle() {
    fetest::settleloads([this] { frames(1); });
  }
};

// The photo box of the biography page (layout item 4).
constexpr int32_t kBoxX = 80, kBoxY = 110;

uint32_t shapepixel(const mkdata::MkShape& s, int32_t x, int32_t y) {
  const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(s.width) + static_cast<size_t>(x)) * 2;
  return static_cast<uint32_t>(s.rows[at] | s.rows[at + 1] << 8);
}

TEST_F(ProfilePhoto, ThePlayersOwnPhotoFillsTheBox) {
  open();
  const int32_t p = teamplayer();
  ASSERT_GE(p, 0);
  ASSERT_EQ(PROFOpen(p, nullptr, 0), 0);
  settle();
  ASSERT_EQ(PROFPhotoShown(), p);
  // Backdrop, forehead and chin of his face as generated; the jersey's
  // colours do not reach these pixels.
  const mkdata::MkShape face = mkdata::mk_photo(p, true, 0, 0);
  for (const auto& [x, y] : {std::pair{4, 4}, std::pair{88, 60}, std::pair{88, 110}, std::pair{88, 150}}) {
    SCOPED_TRACE(testing::Message() << x << "," << y);
    EXPECT_EQ(guitest::backpixel(kBoxX + x, kBoxY + y), shapepixel(face, x, y));
  }
  // Away from page 1 and back: the photo comes back with the page.
  PROFShowPage(2);
  frames(2);
  PROFShowPage(1);
  frames(2);
  EXPECT_EQ(guitest::backpixel(kBoxX + 88, kBoxY + 110), shapepixel(face, 88, 110));
}

struct DamageCase {
  const char* name;
  int32_t damage;  // what happens to the archive (below)
  int32_t shown;   // -2: the player's own photo; else the photo shown
};

enum Damage : int32_t { kMissing, kNotAShape, kCutShort, kFallbackToo, kDirectory };

class ProfilePhotoDamage : public ProfilePhoto, public testing::WithParamInterface<DamageCase> {};

TEST_P(ProfilePhotoDamage, FallsBackOrStaysEmpty) {
  const DamageCase& c = GetParam();
  open();
  const int32_t p = teamplayer();
  ASSERT_GE(p, 0);
  {
    PhotoArchive archive;
    ASSERT_NE(archive.find(p), nullptr);
    std::vector<uint8_t> junk(3000);
    for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<uint8_t>(i * 7 / 5);
    switch (c.damage) {
      case kMissing: archive.remove(p); break;
      case kNotAShape: archive.find(p)->data = packimage(PACKRUN, junk); break;
      case kCutShort: archive.find(p)->data.resize(24); break;
      case kFallbackToo:
        archive.find(p)->data = packimage(PACKRUN, junk);
        archive.find(2000)->data.resize(24);
        break;
      default: break;
    }
    if (c.damage == kDirectory) {
      std::vector<uint8_t> cut = readall(largephotos());
      cut.resize(40);
      ASSERT_TRUE(archive.writeraw(cut));
    } else {
      ASSERT_TRUE(archive.write());
    }
    ASSERT_EQ(PROFOpen(p, nullptr, 0), 0);
    settle();
    EXPECT_EQ(PROFPhotoShown(), c.shown);
    if (c.shown == 2000) {
      const mkdata::MkShape none = mkdata::mk_photo(2000, true, 0, 0);
      EXPECT_EQ(guitest::backpixel(kBoxX + 88, kBoxY + 110), shapepixel(none, 88, 110));
    }
    PROFAccept();
    frames(2);
  }
  EXPECT_FALSE(PROFIsOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Profile, ProfilePhotoDamage,
    testing::Values(DamageCase{"OwnPhotoMissing", kMissing, 2000}, DamageCase{"OwnPhotoNotAShape", kNotAShape, 2000},
                    DamageCase{"OwnPhotoCutShort", kCutShort, 2000},
                    DamageCase{"FallbackDamagedToo", kFallbackToo, -1},
                    DamageCase{"ArchiveDirectoryCut", kDirectory, -1}),
    [](const testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

TEST_F(ProfilePhoto, ClosingWhileThePhotoLoadsQueuesNothing) {
  open();
  settle();  // the screen's own loads
  const int32_t p = teamplayer();
  ASSERT_EQ(PROFOpen(p, nullptr, 0), 0);
  EXPECT_TRUE(loadspending());
  PROFAccept();
  frames(4);
  EXPECT_FALSE(PROFIsOpen());
  EXPECT_FALSE(loadspending());  // cancelled, and no fallback queued by the cancel
}

}  // namespace
