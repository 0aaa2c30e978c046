// The front-end backdrop with the generated data on the stepped clock. Loads
// go through the resource layer's load table with a reader that reads at
// once, so a load completes at the table's next poll, whatever the machine
// is doing.
#include "test_paths.h"
#include "gui/backdrop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "cmn/random.h"
#include "graphics/golden_image.h"
#include "graphics/primitives.h"
#include "gui/drawitem.h"
#include "gui/gui_fixture.h"
#include "mkdata/backdrop_writer.h"
#include "mkdata/league_sources.h"
#include "platform/files.h"
#include "shell/rfasync.h"
#include "sound/fesfx_testseam.h"

namespace {

using guitest::FrontEndTest;

struct SyncReader {
  std::string path;
  std::vector<int32_t> status;
  int32_t failnext = 0;
};
SyncReader g_reader;

const RFAsyncReader kSyncReader = {
    .initasync = [](int32_t) { return true; },
    .closeasync = [] { g_reader = SyncReader{}; },
    .asyncload = [](const char*, uint32_t) -> int32_t { return -1; },
    .asyncopen =
        [](const char* path) {
          g_reader.path = path;
          return true;
        },
    .asyncread = [](int32_t offset, void* buffer, int32_t count) -> int32_t {
      const auto id = static_cast<int32_t>(g_reader.status.size());
      if (g_reader.failnext > 0) {
        --g_reader.failnext;
        g_reader.status.push_back(-1);
        return id;
      }
      std::string host;
      bool ok = plat::translate_path(g_reader.path, host);
      std::ifstream f(host, std::ios::binary);
      ok = ok && f.seekg(offset) && f.read(static_cast<char*>(buffer), count);
      g_reader.status.push_back(ok ? 1 : -1);
      return id;
    },
    .asyncdone = [](int32_t) -> void* { return nullptr; },
    .asyncstatus = [](int32_t id) {
      return id >= 0 && id < static_cast<int32_t>(g_reader.status.size()) ? g_reader.status[static_cast<size_t>(id)]
                                                                           : -1;
    },
    .asynccancel =
        [](int32_t id) {
          if (id >= 0 && id < static_cast<int32_t>(g_reader.status.size())) g_reader.status[static_cast<size_t>(id)] = -1;
        },
};

struct Redraw {
  int32_t tick;
  GUIEvent e;
};

class BackdropTest : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    RFAsyncSetReader(&kSyncReader);
    ASSERT_EQ(RFAsyncInit(12), 12);
    seedrandom(1234);
    BackdropInit();
    ASSERT_EQ(BackdropGetView().initialised, 1);
  }
  void TearDown() override {
    BackdropShutdown();
    RFAsyncShutdown();
    RFAsyncSetReader(nullptr);
    FrontEndTest::TearDown();
  }
  // One frame, then the redraw events it posted.
  void frame() {
    driver_.run(1);
    GUIEvent* e = nullptr;
    while (GUIGetEvent(&e)) redraws_.push_back(Redraw{timerticks.load(), *e});
    driver_.advance(1);
  }
  // Frames until done() holds; false when it never does within the bound.
  template <typename Fn>
  bool rununtil(Fn done, int32_t frames = 3000) {
    for (int32_t i = 0; i < frames; ++i) {
      if (done()) return true;
      frame();
    }
    return done();
  }
  bool changeto(int32_t kind) {
    BackdropSetKind(kind);
    frame();
    return rununtil([] { return BackdropIdle() == 1; });
  }
  std::vector<Redraw> redraws_;
};

TEST_F(BackdropTest, StartsWithFrameRegionAndAFirstPicture) {
  const BackdropView v = BackdropGetView();
  EXPECT_EQ(v.top, mkdata::kBannerTopHeight);
  EXPECT_EQ(v.bottom, 480 - mkdata::kBannerBottomHeight);
  EXPECT_GE(v.picture, 64);
  EXPECT_LE(v.picture, 66);
  EXPECT_EQ(v.kind, 0);
  EXPECT_EQ(v.framemode, 1);
  EXPECT_EQ(v.panelvisible, 200);
  EXPECT_EQ(v.wipestate, 0);
  EXPECT_EQ(BackdropIdle(), 1);
  EXPECT_EQ((std::vector<int32_t>{v.regionx, v.regiony, v.regionw, v.regionh}),
            (std::vector<int32_t>{100, 68, 540, 368}));
  EXPECT_EQ(GUIGetRedrawHook(), BackdropRedraw);
}

TEST_F(BackdropTest, RegionIsBroughtInsideThePicture) {
  struct Row {
    int32_t in[4], out[4];
  };
  const Row rows[] = {{{100, -1, -1, -1}, {100, 68, 540, 368}}, {{700, 500, 0, 0}, {0, 68, 640, 368}},
                      {{10, 100, 1000, 1000}, {10, 100, 630, 336}}, {{639, 435, 5, 5}, {639, 435, 1, 1}},
                      {{-1, 67, 20, 20}, {0, 68, 20, 20}},           {{5, 436, 20, 20}, {5, 68, 20, 20}}};
  for (const Row& r : rows) {
    BackdropSetRegion(r.in[0], r.in[1], r.in[2], r.in[3]);
    const BackdropView v = BackdropGetView();
    EXPECT_EQ((std::vector<int32_t>{v.regionx, v.regiony, v.regionw, v.regionh}),
              (std::vector<int32_t>(r.out, r.out + 4)))
        << r.in[0] << "," << r.in[1] << "," << r.in[2] << "," << r.in[3];
  }
}

// The first full frame, pinned by a digest of the back page; the image
// itself lands in images/ of the build tree for a look. A change of the art
// or of the drawing is confirmed by setting ZEBOR_UPDATE_GOLDEN=1, which
// prints the new digest to paste here.
TEST_F(BackdropTest, FirstFullFrame) {
  setbackpage();
  resetcliprect();
  GPRepaint(nullptr);
  const WIND& w = currentwindow;
  uint64_t digest = 1469598103934665603ull;
  for (int32_t y = 0; y < 480; ++y) {
    const uint8_t* row = w.pixelbase + w.rowtable[y];
    for (int32_t i = 0; i < 640 * 2; ++i) digest = (digest ^ row[i]) * 1099511628211ull;
  }
  std::filesystem::create_directories(std::filesystem::path(ZEBOR_BINARY_DIR) / "images");
  plat::files_add_root((std::filesystem::path(ZEBOR_BINARY_DIR) / "images").string());
  savescreen((std::filesystem::path(ZEBOR_BINARY_DIR) / "images" / "backdrop_first.tga").c_str());
  releasewindow();
  if (std::getenv("ZEBOR_UPDATE_GOLDEN") != nullptr) {
    std::printf("backdrop digest 0x%016llx\n", static_cast<unsigned long long>(digest));
  }
  EXPECT_EQ(digest, 0xe04b981d9d972824ull);
}

// Kind 1 always loads another picture than the one on screen.
TEST_F(BackdropTest, KindOneNeverReloadsThePictureOnScreen) {
  ASSERT_TRUE(changeto(1));
  for (int32_t i = 0; i < 8; ++i) {
    const int32_t before = BackdropGetView().picture;
    ASSERT_GE(before, 1);
    ASSERT_LE(before, 22);
    ASSERT_TRUE(changeto(1));
    EXPECT_NE(BackdropGetView().picture, before);
    EXPECT_EQ(BackdropGetView().kind, 1);
  }
}

// A change wipes the new picture in from the top: one 16-row band every 2
// ticks from the top until past the bottom, after the swap effect 8.
TEST_F(BackdropTest, WipeReachesTheBottomIn16RowBands) {
  fesfxplayed().clear();
  BackdropSetKind(6);  // "BG54.FSH"
  ASSERT_TRUE(rununtil([] { return BackdropIdle() == 1; }));
  EXPECT_EQ(BackdropGetView().picture, 54);
  EXPECT_EQ(BackdropGetView().kind, 6);
  EXPECT_EQ(fesfxplayed(), (std::vector<int32_t>{8}));
  std::vector<int32_t> ys, gaps;
  int32_t last = -1;
  for (const Redraw& r : redraws_) {
    if (r.e.kind != GUI_EVK_REDRAW || r.e.b != 640 || r.e.c != 16) continue;
    ys.push_back(r.e.a);
    if (last >= 0) gaps.push_back(r.tick - last);
    last = r.tick;
  }
  std::vector<int32_t> expected;
  for (int32_t y = 68; y <= 452; y += 16) expected.push_back(y);
  EXPECT_EQ(ys, expected);
  EXPECT_EQ(gaps, std::vector<int32_t>(expected.size() - 1, 2));
}

// A failed load keeps the picture, ends the change and serves the next one.
TEST_F(BackdropTest, FailedLoadRecovers) {
  BackdropClearLogos();  // no photo load takes the failure
  const int32_t before = BackdropGetView().picture;
  g_reader.failnext = 1;
  BackdropSetKind(2);
  ASSERT_TRUE(rununtil([] { return BackdropIdle() == 1; }));
  EXPECT_EQ(BackdropGetView().picture, before);
  EXPECT_EQ(BackdropGetView().incomingstatus, 0);
  ASSERT_TRUE(changeto(4));
  EXPECT_EQ(BackdropGetView().picture, 53);
}

// A photo rises from 7 by 6 to 205, turns to 198 and falls by 6 to 0, one
// step every 20 ticks, and is then freed.
TEST_F(BackdropTest, PhotoFadeSequence) {
  BackdropSetLogos(3, -1);
  ASSERT_TRUE(rununtil([] { return BackdropGetView().photos[0].status == 2; }));
  const BackdropView v = BackdropGetView();
  EXPECT_EQ(v.photos[0].team, 3);
  EXPECT_EQ(v.area, mkdata::kPhotoWidth * mkdata::kPhotoHeight);
  EXPECT_GE(v.photos[0].x, 100);
  EXPECT_LE(v.photos[0].x + v.photos[0].w, 640);
  std::vector<int32_t> fades{BackdropGetView().photos[0].fade};
  std::vector<int32_t> ticks{timerticks.load()};
  BackdropClearLogos();  // only this photo
  ASSERT_TRUE(rununtil(
      [&] {
        const BackdropPhotoView p = BackdropGetView().photos[0];
        if (p.status == 2 && p.fade != fades.back()) {
          fades.push_back(p.fade);
          ticks.push_back(timerticks.load());
        }
        return p.status == 0;
      },
      5000));
  std::vector<int32_t> expected;
  for (int32_t f = 7; f <= 205; f += 6) expected.push_back(f);
  for (int32_t f = 198; f >= 0; f -= 6) expected.push_back(f);
  std::string got;
  for (int32_t f : fades) got += std::to_string(f) + " ";
  EXPECT_EQ(fades, expected) << got;
  for (size_t i = 2; i < ticks.size(); ++i) EXPECT_EQ(ticks[i] - ticks[i - 1], 20) << i;
  EXPECT_EQ(BackdropGetView().area, 0);
}

TEST_F(BackdropTest, OpenDialogFreezesPhotos) {
  BackdropSetLogos(7, 8);
  ASSERT_TRUE(rununtil([] { return BackdropGetView().photos[0].status == 2; }));
  for (int32_t i = 0; i < 45; ++i) frame();
  BackdropDialogFlag(0);
  const int32_t fade = BackdropGetView().photos[0].fade;
  EXPECT_GT(fade, 7);
  for (int32_t i = 0; i < 100; ++i) frame();
  EXPECT_EQ(BackdropGetView().photos[0].fade, fade);
  BackdropDialogFlag(1);
  for (int32_t i = 0; i < 30; ++i) frame();
  EXPECT_NE(BackdropGetView().photos[0].fade, fade);
}

// A photo completion with no photo loading frees its file and shows
// nothing; a shown photo is never replaced.
TEST_F(BackdropTest, StrayPhotoCompletionIsFreed) {
  void* stray = allocblock("stray photo", 64, memdefaultflags);
  ASSERT_NE(findblock(stray), nullptr);
  BackdropPhotoLoaded(1, stray);
  EXPECT_EQ(findblock(stray), nullptr);
  for (const BackdropPhotoView& p : BackdropGetView().photos) EXPECT_EQ(p.status, 0);
  EXPECT_EQ(BackdropGetView().area, 0);
}

TEST_F(BackdropTest, FrameModeFiveGoesToOneOfTheOthers) {
  BackdropFrameMode(2);
  ASSERT_TRUE(rununtil([] { return BackdropGetView().slide == 0; }));
  EXPECT_EQ(BackdropGetView().framemode, 2);
  EXPECT_EQ(BackdropGetView().panelvisible, 200);
  BackdropFrameMode(5);
  ASSERT_TRUE(rununtil([] { return BackdropGetView().slide == 0; }));
  const int32_t mode = BackdropGetView().framemode;
  EXPECT_TRUE(mode == 1 || mode == 3) << mode;
}

// After shutdown a late completion frees its file; loads still queued were
// cancelled.
TEST_F(BackdropTest, ShutdownCancelsAndLateCompletionsAreFreed) {
  BackdropSetKind(4);
  frame();
  frame();
  ASSERT_EQ(BackdropGetView().wipestate, 2);
  BackdropShutdown();
  EXPECT_EQ(BackdropGetView().initialised, 0);
  for (const LoadTableEntry* t = RFAsyncTable(); t != nullptr && t < RFAsyncTable() + RFAsyncTableSize(); ++t) {
    EXPECT_EQ(t->request, -1);
  }
  void* late = allocblock("late picture", 64, memdefaultflags);
  ASSERT_NE(findblock(late), nullptr);
  BackdropLoaded(1, late);
  EXPECT_EQ(findblock(late), nullptr);
}

// The photo table names our clubs' photos: the codes are those of the
// league content and every run starts with 1.
TEST(BackdropTables, CodesAndDigitRuns) {
  mkdata::LeagueSources league;
  std::string error;
  ASSERT_TRUE(mkdata::readLeagueSources(mkdata::mk_content_dir(), &league, &error)) << error;
  for (int32_t t = 0; t < BACKDROP_TEAMS; ++t) EXPECT_EQ(league.teams[static_cast<size_t>(t)].code, kBackdropTeamCodes[t]);
  int32_t runs = 0;
  for (int32_t i = 0; i < BACKDROP_DIGITS; ++i) {
    runs += kBackdropPhotoDigits[i] == 1;
    EXPECT_LT(kBackdropPhotoDigits[i], 100);
  }
  EXPECT_EQ(runs, 27);
  EXPECT_EQ(kBackdropPhotoDigits[BACKDROP_DIGITS], 100);
  EXPECT_EQ(kBackdropPhotoDigits[BACKDROP_DIGITS - 1], 1);
}

}  // namespace
