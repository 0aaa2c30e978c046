/*
 * Loads a set of small made-up banks through ANLLoadFrom and compares the tables worked out from
 * them with numbers that can be followed by hand. fixturebanks describes the banks, writeall turns
 * them into ANIMS.VIV and loads a matching skeleton, and a test then calls the loader and reads
 * the tables directly or through the ANInfo functions. Those tables are global, so the fixture
 * empties them before and after a test. A full load either succeeds or leaves every slot empty,
 * while the cup bank can also be loaded later and then fails alone.
 */
#include "ai/animload.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "bank_fixture.h"
#include "cmn/maths.h"
#include "graphics/skeleton.h"

namespace {

using animfx::Entry;
using animfx::Frame;

constexpr int32_t kPoints = 17;
// x, y and z per skeleton point, so point p owns channels 3p to 3p + 2.
constexpr int32_t kChannels = 3 * kPoints;

// Pose values of a one-frame entry: every point at (p, 10 p, -p), with
// chosen points moved.
std::vector<int16_t> pose(const std::map<std::string, std::array<int16_t, 3>>& moved = {}) {
  std::vector<int16_t> v;
  for (int32_t p = 0; p < kPoints; ++p) {
    v.push_back(static_cast<int16_t>(p));
    v.push_back(static_cast<int16_t>(10 * p));
    v.push_back(static_cast<int16_t>(-p));
  }
  for (const auto& [name, xyz] : moved) {
    // Points are moved by name, as their index depends on the order of the fixture's skeleton.
    const int32_t p = animfx::pointindex(name);
    for (int k = 0; k < 3; ++k) v[static_cast<size_t>(3 * p + k)] = xyz[static_cast<size_t>(k)];
  }
  return v;
}

// A multi-frame entry of fixed pose (every channel width 0) with the given
// root frames.
Entry moving(const std::string& name, std::vector<Frame> frames,
             const std::map<std::string, std::array<int16_t, 3>>& moved = {}) {
  // With widths of 0 there are no ranges and no packed bits: the 51 bases are the whole value
  // table, the pose is the same in each frame, and only the roots differ.
  Entry e = animfx::rootentry(name, kChannels, std::move(frames));
  e.values = pose(moved);
  return e;
}

// The step comes first here but the events come first in Frame. Turn and direction are in stored
// units, 256 to a quarter turn.
Frame root(int16_t step, int16_t turn = 0, int16_t direction = 0, uint16_t events = 0) {
  return Frame{events, step, turn, direction, {}};
}

// The given events go on every one of the n frames, not just on one.
std::vector<Frame> still(int n, uint16_t events = 0) { return std::vector<Frame>(static_cast<size_t>(n), root(0, 0, 0, events)); }

// Banks of one-frame entries with the category's count, with a few
// telling entries put in.
std::map<int32_t, std::vector<Entry>> fixturebanks() {
  std::map<int32_t, std::vector<Entry>> banks;
  for (int32_t c = 0; c < kAnimCategories; ++c) {
    const int32_t n = kAnimCategoryInfo[static_cast<size_t>(c)].entries;
    for (int32_t e = 0; e < n; ++e) {
      // The bank name is cut to five characters, which leaves three for the index within the eight
      // that count in a look-up.
      Entry entry = animfx::stillentry(std::string(kAnimCategoryInfo[static_cast<size_t>(c)].bank).substr(0, 5) +
                                           std::to_string(e),
                                       pose());
      // 99 and 98 mark values that came from the bank, so a test can tell which entries the
      // property table has written over.
      entry.motion = 99;
      entry.callback = 98;
      banks[c].push_back(entry);
    }
  }
  auto& skate = banks[ANCAT_SKATE];
  skate[1].flags = kAnimDescLoops;
  skate[3] = moving("three", still(3));
  // Lengths on both sides of the cue rule for unflagged entries: 12 - 5 gives 7, while 3 - 5 would
  // be negative and gives 0.
  skate[4] = moving("twelve", still(12));
  skate[5] = moving("cued", still(12));
  // Two flagged frames, 4 and 6, so that taking the last instead of the first would show.
  skate[5].frames[4].events = 0x10;
  skate[5].frames[6].events = 0x10;
  // z 10, then a quarter turn with the step turned back to z, then x 5.
  skate[7] = moving("path", {root(10), root(10, 256, -256), root(5)});
  // Three different steps, so the nominal speed shows which frame it was taken from.
  skate[44] = moving("skate44", {root(4), root(9), root(2)});

  auto& fall = banks[ANCAT_PL_FALL];
  // Flags on frames 1, 3 and 5 and the largest step in frame 3 keep the contact frame and the
  // largest step apart. The second fall is flagged only on frame 1 and never steps forward, which
  // leaves both of its results at 0.
  fall[1] = moving("fall1", {root(3), root(7, 0, 0, 1), root(-2), root(11, 0, 0, 1), root(0), root(1, 0, 0, 1)});
  fall[2] = moving("fall2", {root(-3), root(-7, 0, 0, 1), root(-2)});
  // The flag on frame 2 gives contact frame 2 - 1 = 1.
  banks[ANCAT_INTERFER][3] = moving("check3", {root(1), root(1), root(1, 0, 0, 1), root(1)});

  // Save record 0: g_saves 7, catch joint 1 (left wrist).
  banks[ANCAT_G_SAVES][7] = moving("save7", {root(0, 256), root(10), root(10, 0, 0, 1), root(99)},
                                   {{"lwrist", {30, 100, 40}}});
  // Save record 17: g_buterf 7, catch joint 9 (the shoulders' midpoint).
  banks[ANCAT_G_BUTERF][7] = animfx::stillentry(
      "butt7", pose({{"lshldr", {-40, 200, 10}}, {"rshldr", {40, 220, 30}}, {"back", {0, 0, 0}},
                     {"lwrist", {-90, 90, 90}}, {"rwrist", {90, 90, 90}}}));
  // One bank longer than its category.
  banks[ANCAT_REFAMBI].push_back(animfx::stillentry("extra", pose()));
  // The bank now holds 6 entries where the category has ids for 4.
  banks[ANCAT_REFAMBI].push_back(animfx::stillentry("extra2", pose()));
  return banks;
}

class AnimLoad : public animfx::GameDir {
 protected:
  void SetUp() override {
    animfx::GameDir::SetUp();
    ANLFreeBanks();
  }
  void TearDown() override {
    // The banks go before the skeleton they were loaded with, and both before the game directory.
    ANLFreeBanks();
    freeskeleton(skeleton);
    animfx::GameDir::TearDown();
  }

  // A category number in skip keeps that bank out of the archive; the default of -1 matches none.
  void writeall(const std::map<int32_t, std::vector<Entry>>& banks,
                const std::vector<std::string>& points = animfx::skeletonpoints(), int32_t skip = -1) {
    std::vector<mkdata::ArchiveEntry> files;
    for (const auto& [category, entries] : banks) {
      if (category == skip) continue;
      files.push_back({std::string(kAnimCategoryInfo[static_cast<size_t>(category)].bank) + ".4da",
                       animfx::buildbank(entries)});
    }
    writearchive("ANIMS.VIV", files);
    writearchive("PLYRCOMN.VIV", {{"player.4db", animfx::buildskeleton(points)}});
    // A test may call this again with changed banks. The skeleton of the call before is released
    // here, and on the first call the pointer is null.
    freeskeleton(skeleton);
    setbigfile("PLYRCOMN.VIV");
    skeleton = loadskeleton("player", MEM_VMM);
    // Leaves no archive current, so the loader has to open its own and the empty name expected
    // after a failed load is a real result.
    setbigfile(nullptr);
    ASSERT_NE(skeleton, nullptr);
  }

  // The state wanted after a failed load. Blocks are also looked up by file name, because an empty
  // slot alone would not reveal a bank still held in memory.
  void expectnothingloaded() {
    for (int32_t c = 0; c < kAnimCategories; ++c) {
      EXPECT_EQ(AnimCategoryTable[static_cast<size_t>(c)], nullptr) << c;
      const std::string file = std::string(kAnimCategoryInfo[static_cast<size_t>(c)].bank) + ".4da";
      EXPECT_EQ(findblockbyname(file.c_str(), MEM_VMM), nullptr) << file;
    }
    // Entry 7 has information after a good load, so null here means that the look-up went back to
    // empty.
    EXPECT_EQ(ANInfo(ANMakeId(0, 7)), nullptr);
    EXPECT_EQ(std::string(getbigfilename()), "");
  }

  Skeleton* skeleton = nullptr;
};

TEST_F(AnimLoad, LoadsEveryCategoryWithItsCountsAndBases) {
  writeall(fixturebanks());
  ASSERT_EQ(ANLLoadFrom(skeleton, "ANIMS.VIV"), 1) << ANLLoadError();
  EXPECT_STREQ(ANLLoadError(), "");
  for (int32_t c = 0; c < kAnimCategories; ++c) {
    const AnimCategory& info = kAnimCategoryInfo[static_cast<size_t>(c)];
    ASSERT_NE(AnimCategoryTable[static_cast<size_t>(c)], nullptr) << c;
    EXPECT_EQ(AnimCategoryBase[static_cast<size_t>(c)], info.base);
    // The count is that of the file, 6 for the lengthened bank, although ids stop at the
    // category's own 4.
    EXPECT_EQ(AnimBankCount[static_cast<size_t>(c)], c == ANCAT_REFAMBI ? 6 : info.entries);
  }
  EXPECT_EQ(std::string(getbigfilename()), "") << "no archive stays current";
  // Each named point must resolve to its place in the skeleton, whatever its place in the name
  // list.
  for (int32_t i = 0; i < kAnimNamedPoints; ++i) {
    EXPECT_EQ(AnimNamedPoint[static_cast<size_t>(i)], animfx::pointindex(std::string(kAnimPointNames[static_cast<size_t>(i)])))
        << kAnimPointNames[static_cast<size_t>(i)];
  }
  // Only the category's entries count: the extra "refambi" entries have no id.
  EXPECT_NE(ANDescriptor(ANMakeId(ANCAT_REFAMBI, 3)), nullptr);
  EXPECT_EQ(ANDescriptor(ANMakeId(ANCAT_REFAMBI, 4)), nullptr);
  EXPECT_EQ(ANDescriptor(ANMakeId(16, 0)), nullptr);
}

TEST_F(AnimLoad, NonLoopingEntriesGainTheHoldFlag) {
  writeall(fixturebanks());
  ASSERT_EQ(ANLLoadFrom(skeleton, "ANIMS.VIV"), 1) << ANLLoadError();
  // Entry 1 came with the loop flag and keeps its flags as they were; entry 2 came with none and
  // gains the hold flag.
  EXPECT_EQ(ANDescriptor(1)->flags, kAnimDescLoops);
  EXPECT_EQ(ANDescriptor(2)->flags, kAnimDescHolds);
  EXPECT_EQ(ANDescriptor(ANMakeId(ANCAT_CUP, 6))->flags, kAnimDescHolds);
  // Entries beyond the category's are not processed.
  EXPECT_EQ(ANEntry(AnimCategoryTable[ANCAT_REFAMBI], 5)->flags, 0);
}

// An animation id and the frame expected both in the cue table and from ANInfoCutFrame.
struct CueCase {
  const char* name;
  int32_t id;
  int32_t cue;
};

class CueFrames : public AnimLoad, public ::testing::WithParamInterface<CueCase> {};

TEST_P(CueFrames, FirstFlaggedFrameElseFiveFromTheEnd) {
  writeall(fixturebanks());
  ASSERT_EQ(ANLLoadFrom(skeleton, "ANIMS.VIV"), 1) << ANLLoadError();
  // The table is indexed through ANGlobalIndex, not by id, while ANInfoCutFrame takes the id
  // itself; the two must agree.
  EXPECT_EQ(AnimCueFrame[static_cast<size_t>(ANGlobalIndex(GetParam().id))], GetParam().cue);
  EXPECT_EQ(ANInfoCutFrame(GetParam().id), GetParam().cue);
}

INSTANTIATE_TEST_SUITE_P(Cases, CueFrames,
                         ::testing::Values(CueCase{"ThreeFramesGiveZero", 3, 0}, CueCase{"TwelveFramesGiveSeven", 4, 7},
                                           CueCase{"FirstFlaggedFrame", 5, 4}, CueCase{"OneFrame", 6, 0},
                                           CueCase{"LastCategory", ANMakeId(ANCAT_REFAMBI, 3), 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnimLoad, InformationFromTheRootMotion) {
  writeall(fixturebanks());
  ASSERT_EQ(ANLLoadFrom(skeleton, "ANIMS.VIV"), 1) << ANLLoadError();
  const AnimInfo* path = ANInfo(7);
  ASSERT_NE(path, nullptr);
  // 10 + 10 + 5, the length walked and not the straight distance, which would be about 20.6.
  EXPECT_EQ(path->summedstep, 25.0f);
  EXPECT_EQ(path->nominalspeed, 10.0f);
  EXPECT_EQ(path->laststep, 5.0f);
  // The one stored turn of 256, times 64.
  EXPECT_EQ(path->summedturn, 0x4000);
  // Displacement (5, 20): atan(5 / 20) of a turn.
  EXPECT_EQ(path->meandirection, static_cast<float>(fixatan2(5 * 65536, 20 * 65536)));
  // atan(5 / 20) is 14.04 degrees, and 14.04 / 360 * 65536 is about 2555. The exact comparison
  // above ties the value to fixatan2, this one to a figure worked out by hand.
  EXPECT_NEAR(path->meandirection, 2555.0f, 2.0f);
  EXPECT_EQ(ANInfoOwnTurn(7), 0x4000);

  // Frame 0 would give 4.
  EXPECT_EQ(ANInfo(44)->nominalspeed, 9.0f) << "skate 44 takes frame 1";
  EXPECT_EQ(ANInfo(44)->laststep, 2.0f);
  EXPECT_EQ(ANInfoNominalSpeed(44), 9.0f);
}

TEST_F(AnimLoad, FallAndInterferenceContactFrames) {
  writeall(fixturebanks());
  ASSERT_EQ(ANLLoadFrom(skeleton, "ANIMS.VIV"), 1) << ANLLoadError();
  // Frames 1, 3 and 5 are flagged; the last is 5, which is stored as 4.
  EXPECT_EQ(FallContactFrame[1], 4) << "the last flagged frame i > 1, as i - 1";
  EXPECT_EQ(FallMaxStep[1], 11.0f);
  EXPECT_EQ(FallContactFrame[2], 0) << "frame 1 does not count";
  EXPECT_EQ(FallMaxStep[2], 0.0f) << "no positive step";
  EXPECT_EQ(InterferContactFrame[3], 1);
  // The start frame is the contact frame for falls and interference. A skating entry such as 7
  // gives 0.
  EXPECT_EQ(ANInfoStartFrame(ANMakeId(ANCAT_PL_FALL, 1)), 4);
  EXPECT_EQ(ANInfoStartFrame(ANMakeId(ANCAT_INTERFER, 3)), 1);
  EXPECT_EQ(ANInfoStartFrame(7), 0);
  // The second speed value: a fall's largest step, else the last step.
  EXPECT_EQ(ANInfoSecondSpeed(ANMakeId(ANCAT_PL_FALL, 1)), 11.0f);
  EXPECT_EQ(ANInfo(ANMakeId(ANCAT_PL_FALL, 1))->laststep, 1.0f);
  EXPECT_EQ(ANInfoSecondSpeed(7), 5.0f);
  // An id of a category that does not exist gives 0.
  EXPECT_EQ(ANInfoSecondSpeed(ANMakeId(16, 1)), 0.0f);
}

TEST_F(AnimLoad, PropertiesGoToTheDescriptorAndTheInformation) {
  writeall(fixturebanks());
  ASSERT_EQ(ANLLoadFrom(skeleton, "ANIMS.VIV"), 1) << ANLLoadError();
  struct Want {
    int32_t id;
    uint8_t motion, callback, kind;
  };
  // Rows wanting 99 and 98 are entries that the property table does not name. Cup entry 6 shows
  // that a 0 in the table is written like other values: its callback goes from the bank's 98 to 0.
  const Want wants[] = {
      {17, 7, 1, 6},
      {ANMakeId(ANCAT_PUCKH, 16), 19, 8, 24},
      {ANMakeId(ANCAT_REFAMBI, 2), 28, 49, 66},
      {ANMakeId(ANCAT_REFAMBI, 3), 19, 50, 67},
      {ANMakeId(ANCAT_CUP, 6), 26, 0, 70},
      {0, 99, 98, 0},                            // entry 0: no row, the bank's values
      {ANMakeId(ANCAT_G_SAVES, 0), 99, 98, 0},
  };
  for (const Want& w : wants) {
    EXPECT_EQ(ANDescriptor(w.id)->motion, w.motion) << w.id;
    EXPECT_EQ(ANDescriptor(w.id)->callback, w.callback) << w.id;
    EXPECT_EQ(ANInfoKind(w.id), w.kind) << w.id;
    EXPECT_EQ(ANInfo(w.id)->soundclass, 0) << w.id;
  }
  // Every row reached its animation.
  for (const AnimPropRow& row : AnimPropTable) {
    // As the first row of an id wins, this also fails if the table gives one id two different
    // motions or kinds.
    ASSERT_EQ(ANDescriptor(row.id)->motion, row.motion) << row.id;
    ASSERT_EQ(ANInfoKind(row.id), row.kind) << row.id;
  }
}

TEST_F(AnimLoad, TheFirstPropertyRowOfAnIdWins) {
  writeall(fixturebanks());
  ASSERT_EQ(ANLLoadFrom(skeleton, "ANIMS.VIV"), 1) << ANLLoadError();
  // The columns are id, motion, callback, sound class and kind. The load has already given 17
  // motion 7 and kind 6, so "first wins" holds within one call, and a later call writes over an
  // earlier one.
  const AnimPropRow rows[] = {
      {17, 1, 2, 3, 4},
      {17, 5, 6, 7, 8},
      {ANMakeId(16, 1), 9, 9, 9, 9},  // no such category: skipped
      {18, 10, 11, 0, 12},
  };
  ANLApplyProps(rows);
  EXPECT_EQ(ANDescriptor(17)->motion, 1);
  EXPECT_EQ(ANDescriptor(17)->callback, 2);
  EXPECT_EQ(ANInfo(17)->soundclass, 3);
  EXPECT_EQ(ANInfoKind(17), 4);
  EXPECT_EQ(ANDescriptor(18)->motion, 10);
  EXPECT_EQ(ANInfoKind(18), 12);
}

TEST_F(AnimLoad, SaveRecordsAreNumberedWithTheirCatchPoints) {
  writeall(fixturebanks());
  ASSERT_EQ(ANLLoadFrom(skeleton, "ANIMS.VIV"), 1) << ANLLoadError();
  for (int32_t r = 0; r < kSaveRecords; ++r) {
    // A record's index is its own position, and its id is copied from the same row of
    // SaveAnimTable.
    EXPECT_EQ(SaveCandidates[static_cast<size_t>(r)].index, r);
    EXPECT_EQ(SaveCandidates[static_cast<size_t>(r)].id, SaveAnimTable[static_cast<size_t>(r)].id);
  }
  // g_saves 7: a quarter turn, two steps of 10 along the new heading, the
  // catch at frame 2; the left wrist (30, 100, 40) turned a quarter.
  const SaveCatchRecord& r0 = SaveCatchTable.records[0];
  // The wrist (30, 100, 40) becomes (40, 100, -30) after the quarter turn, and the steps of frames
  // 1 and 2 add 20 along x: (60, 100, -30). The step of 99 in frame 3 lies after the catch and
  // must not count.
  EXPECT_EQ(r0.frame, 2);
  EXPECT_EQ(r0.framef, 2.0f);
  EXPECT_FLOAT_EQ(r0.point[0], 40.0f + 20.0f);
  EXPECT_FLOAT_EQ(r0.point[1], 100.0f);
  EXPECT_FLOAT_EQ(r0.point[2], -30.0f);
  // g_buterf 7, joint 9: the midpoint of the shoulders, not "back" and not
  // the wrists.
  const SaveCatchRecord& r17 = SaveCatchTable.records[17];
  // No frame is flagged here, so the catch is at frame 0. The shoulders (-40, 200, 10) and (40,
  // 220, 30) average to (0, 210, 20), while the wrists would give (0, 90, 90) and "back" only
  // zeros.
  EXPECT_EQ(r17.frame, 0);
  EXPECT_FLOAT_EQ(r17.point[0], 0.0f);
  EXPECT_FLOAT_EQ(r17.point[1], 210.0f);
  EXPECT_FLOAT_EQ(r17.point[2], 20.0f);
  // A plain joint of a one-frame entry: record 2 is g_saves 11, joint 0
  // (right wrist at (9, 90, -9) in the fixture pose).
  const int32_t rw = animfx::pointindex("rwrist");
  EXPECT_FLOAT_EQ(SaveCatchTable.records[2].point[0], static_cast<float>(rw));
  EXPECT_FLOAT_EQ(SaveCatchTable.records[2].point[1], static_cast<float>(10 * rw));
  // Among the four groups only the first holds a save caught later than frame 0, the one flagged
  // at frame 2.
  EXPECT_EQ(SaveCatchTable.latestframe, (std::array<int32_t, 4>{2, 0, 0, 0}));
}

TEST_F(AnimLoad, AMissingNamedPointFailsTheWholeLoad) {
  std::vector<std::string> points = animfx::skeletonpoints();
  // The point is still there with the same letters, so only the case can make the look-up fail.
  points[animfx::pointindex("stiktip")] = "StikTip";  // the look-up counts case
  writeall(fixturebanks(), points);
  EXPECT_EQ(ANLLoadFrom(skeleton, "ANIMS.VIV"), 0);
  EXPECT_NE(std::string(ANLLoadError()).find("\"stiktip\""), std::string::npos) << ANLLoadError();
  expectnothingloaded();
}

TEST_F(AnimLoad, AMissingBankFailsTheWholeLoad) {
  // One absent bank out of the whole set is enough; the good ones must not stay loaded either.
  writeall(fixturebanks(), animfx::skeletonpoints(), ANCAT_FIGHT);
  EXPECT_EQ(ANLLoadFrom(skeleton, "ANIMS.VIV"), 0);
  EXPECT_NE(std::string(ANLLoadError()).find("fight.4da"), std::string::npos) << ANLLoadError();
  expectnothingloaded();
}

TEST_F(AnimLoad, ADamagedBankFailsTheWholeLoad) {
  auto banks = fixturebanks();
  banks[ANCAT_PL_FALL][30] = moving("hang", still(4));
  // The entry is otherwise sound, so the refusal can only come from its period.
  banks[ANCAT_PL_FALL][30].period = 0;
  writeall(banks);
  EXPECT_EQ(ANLLoadFrom(skeleton, "ANIMS.VIV"), 0);
  EXPECT_NE(std::string(ANLLoadError()).find("pl_fall.4da"), std::string::npos) << ANLLoadError();
  // The reason found by the bank check is passed on together with the file name.
  EXPECT_NE(std::string(ANLLoadError()).find("period 0"), std::string::npos) << ANLLoadError();
  expectnothingloaded();
}

TEST_F(AnimLoad, ABankShorterThanItsCategoryFailsTheWholeLoad) {
  auto banks = fixturebanks();
  // One entry too few is refused, whereas the two extra entries of the refambi bank are accepted
  // in the same fixture.
  banks[ANCAT_CUP].pop_back();
  writeall(banks);
  EXPECT_EQ(ANLLoadFrom(skeleton, "ANIMS.VIV"), 0);
  EXPECT_NE(std::string(ANLLoadError()).find("cup.4da"), std::string::npos) << ANLLoadError();
  expectnothingloaded();
}

TEST_F(AnimLoad, NoSkeletonOrArchiveFails) {
  writeall(fixturebanks());
  EXPECT_EQ(ANLLoadFrom(nullptr, "ANIMS.VIV"), 0);
  EXPECT_NE(std::string(ANLLoadError()).find("skeleton"), std::string::npos);
  EXPECT_EQ(ANLLoadFrom(skeleton, nullptr), 0);
  EXPECT_NE(std::string(ANLLoadError()).find("archive"), std::string::npos) << ANLLoadError();
  // An archive that does not exist is noticed at the first bank asked for, so the message names
  // skate.4da.
  EXPECT_EQ(ANLLoadFrom(skeleton, "NOSUCH.VIV"), 0);
  EXPECT_NE(std::string(ANLLoadError()).find("skate.4da"), std::string::npos) << ANLLoadError();
  expectnothingloaded();
  // "cup" alone cannot load before the others: it needs their skeleton.
  EXPECT_EQ(ANLLoadCupFrom("ANIMS.VIV"), 0);
  EXPECT_NE(std::string(ANLLoadError()).find("needs the other banks"), std::string::npos) << ANLLoadError();
  EXPECT_EQ(AnimCategoryTable[ANCAT_CUP], nullptr);
}

TEST_F(AnimLoad, TheCupBankFailsAloneWhenLoadedLater) {
  auto banks = fixturebanks();
  writeall(banks);
  ASSERT_EQ(ANLLoadFrom(skeleton, "ANIMS.VIV"), 1) << ANLLoadError();
  EXPECT_EQ(ANLLoadCupFrom("ANIMS.VIV"), 1) << "already loaded";
  // Drop the cup bank and put a damaged one in the archive.
  ANFreeBank(AnimCategoryTable[ANCAT_CUP]);
  // A slot that is still set counts as loaded, as the call above shows, so it is emptied for the
  // next call to read the archive.
  AnimCategoryTable[ANCAT_CUP] = nullptr;
  banks[ANCAT_CUP][2].framecount = 0;
  writeall(banks);
  // Kept to show that the failed cup load neither frees nor replaces the other banks.
  AnimBank* skate = AnimCategoryTable[ANCAT_SKATE];
  EXPECT_EQ(ANLLoadCupFrom("ANIMS.VIV"), 0);
  EXPECT_NE(std::string(ANLLoadError()).find("cup.4da"), std::string::npos) << ANLLoadError();
  EXPECT_EQ(AnimCategoryTable[ANCAT_CUP], nullptr);
  EXPECT_EQ(AnimCategoryTable[ANCAT_SKATE], skate);
  EXPECT_EQ(ANInfo(7)->summedstep, 25.0f) << "the other tables stay";
  // A good cup bank loads and takes its property rows.
  banks[ANCAT_CUP][2].framecount = -1;
  // The frame count of -1 undoes the 0 set before, and the builder goes back to the entry's real
  // frames.
  writeall(banks);
  ASSERT_EQ(ANLLoadCupFrom("ANIMS.VIV"), 1) << ANLLoadError();
  // Kind 69 stands in the property table and not in the bank, so loading the cup bank later
  // applies its rows as well.
  EXPECT_EQ(ANInfoKind(ANMakeId(ANCAT_CUP, 3)), 69);
}

TEST_F(AnimLoad, FreeingClearsEverySlotAndTable) {
  writeall(fixturebanks());
  ASSERT_EQ(ANLLoadFrom(skeleton, "ANIMS.VIV"), 1) << ANLLoadError();
  // Loading over a loaded set must work without a call to ANLFreeBanks in between.
  ASSERT_EQ(ANLLoadFrom(skeleton, "ANIMS.VIV"), 1) << "a second load replaces the first";
  ANLFreeBanks();
  expectnothingloaded();
  EXPECT_EQ(AnimInfoTable[7].summedstep, 0.0f);
  EXPECT_EQ(FallContactFrame[1], 0);
  EXPECT_EQ(InterferContactFrame[3], 0);
  EXPECT_EQ(FallMaxStep[1], 0.0f);
  // The cleared value is -1 because 0 is a real catch frame, that of the one-frame saves.
  EXPECT_EQ(SaveCatchTable.latestframe[0], -1);
  EXPECT_EQ(SaveCatchTable.records[0].frame, 0);
  EXPECT_EQ(SaveCatchTable.records[0].point[0], 0.0f);
  // While loaded, 17 had kind 6, 4 had cut frame 7 and 7 had a turn of 0x4000, so these zeros show
  // that nothing old is read.
  EXPECT_EQ(ANInfoKind(17), 0) << "no kind without the banks";
  EXPECT_EQ(ANInfoCutFrame(4), 0);
  EXPECT_EQ(ANInfoOwnTurn(7), 0);
}

}  // namespace
