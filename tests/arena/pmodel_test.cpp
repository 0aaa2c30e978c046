// Player model state and drawing decisions: the stored 55-byte record and
// the checks of restored bytes, the sitter table's checks, names and
// numbers, controller indicators and the name plate, level-of-detail
// distances, the paint order of parts and the camera's aim point.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "arena/arena.h"
#include "arena/pmodel.h"
#include "arena/scene.h"
#include "arena/sceneparts.h"
#include "cmn/timer.h"
#include "graphics/backend.h"
#include "graphics/palette.h"
#include "graphics/palmanager.h"
#include "graphics/view.h"

namespace {

// Non-finite values for the float checks: NaN goes into a position coordinate and a sitter's
// place, infinity into the body scale. Both are ordinary bit patterns in a stored record, so
// restored bytes can hold them.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A model whose values pass the restore checks but mostly differ from the defaults, so a field
// lost or swapped in packing shows up. The partner is 9 because the records are unpacked as model
// 7, and a model may not be linked to itself.
PlayerModel filledmodel() {
  PlayerModel m{};
  m.position[0] = 12.5f;
  m.position[1] = -3.0f;
  m.position[2] = 4000.0f;
  m.heading = -0x2000;
  m.number = 27;
  std::strcpy(m.name, "LAKSO");
  m.bodyscale = 1.0625f;
  m.lefthanded = 1;
  m.hands[0] = 1;
  m.hands[1] = 0;
  m.visor = 1;
  m.goalie = 0;
  m.stickinhands = 1;
  m.side = 1;
  m.facedetail = 1;
  m.expression = 2;
  m.eyesclosed = 1;
  m.linked = 9;
  return m;
}

// ---- the stored record ------------------------------------------------------------

TEST(PMRecord, PacksItsFieldsAtTheirOffsetsAndComesBack) {
  const PlayerModel m = filledmodel();
  PMModelRecord r;
  PMPackRecord(&m, &r);
  // The record is looked at as plain bytes, so the offsets are tested and not just the struct's
  // own field names. They add up as position 12, heading 4, number 4, name 20, body scale 4 and
  // eleven single bytes: 55.
  uint8_t bytes[55];
  std::memcpy(bytes, &r, sizeof bytes);
  float x;
  std::memcpy(&x, bytes, 4);
  EXPECT_EQ(x, 12.5f);
  // -0x2000 is 0xFFFFE000, stored low byte first as 00 E0 FF FF. Byte 15 shows that the sign
  // reaches the top byte.
  EXPECT_EQ(bytes[12], 0x00);  // heading -0x2000 as a 32-bit value
  EXPECT_EQ(bytes[13], 0xE0);
  EXPECT_EQ(bytes[15], 0xFF);
  EXPECT_EQ(bytes[16], 27);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 20)), "LAKSO");
  EXPECT_EQ(bytes[44], 1);  // left-handed
  EXPECT_EQ(bytes[45], 1);  // left hand
  EXPECT_EQ(bytes[47], 1);  // visor
  EXPECT_EQ(bytes[50], 1);  // side
  EXPECT_EQ(bytes[52], 2);  // expression
  EXPECT_EQ(bytes[54], 9);  // partner

  PlayerModel back{};
  // Cleared so that the 1 expected at the end can only come from the unpacking.
  back.facedirty = 0;
  // The last argument is the model's own number. It chooses the defaults for a refused record;
  // here the record is good and the call returns 1.
  EXPECT_EQ(PMUnpackRecord(&r, &back, 7), 1);
  PMModelRecord again;
  PMPackRecord(&back, &again);
  // Packing the restored model again and comparing whole records also covers the fields that have
  // no check of their own above.
  EXPECT_EQ(std::memcmp(&again, &r, sizeof r), 0);
  EXPECT_EQ(back.heading, -0x2000);
  // The place is read back through x and z as well, which have to agree with what was stored from
  // position[].
  EXPECT_EQ(back.x, 12.5f);
  EXPECT_EQ(back.z, 4000.0f);
  EXPECT_EQ(back.facedirty, 1);  // the face is rebuilt after a restore
}

// One case of the restore checks: spoil changes a single field of an otherwise good record, and
// accepted says whether the record must still be taken. The lambdas capture nothing, so they
// convert to the plain function pointer.
struct BadRecord {
  const char* name;
  void (*spoil)(PMModelRecord&);
  bool accepted;
};

class PMRecordRestore : public ::testing::TestWithParam<BadRecord> {};

// Takes a good record, spoils one field and unpacks it over a model that is already filled. A
// refusal must return 0 and also overwrite the old values, so no half-restored model is left
// behind.
TEST_P(PMRecordRestore, BadBytesResetTheModelToItsDefaults) {
  PlayerModel m = filledmodel();
  PMModelRecord r;
  PMPackRecord(&m, &r);
  GetParam().spoil(r);
  // Starts from the filled model and not from an empty one: its side is already 1, but the place,
  // name, partner and scale all have to change for the checks below to pass.
  PlayerModel out = filledmodel();
  out.pose[4] = 0.75f;
  EXPECT_EQ(PMUnpackRecord(&r, &out, 7), GetParam().accepted ? 1 : 0);
  // For an accepted record only the return value is tested here; the round trip of the fields has
  // its own test.
  if (GetParam().accepted) return;
  // Model 7's defaults: an away skater at x -1000, z -1350.
  EXPECT_EQ(out.position[0], -1000.0f);
  EXPECT_EQ(out.position[2], -1350.0f);
  EXPECT_EQ(out.side, 1);
  EXPECT_EQ(out.linked, PM_NOLINK);
  EXPECT_EQ(out.name[0], '\0');
  EXPECT_EQ(out.bodyscale, 1.0f);
  EXPECT_EQ(out.visor, 1);
  EXPECT_EQ(out.indicatorslot, -1);
  EXPECT_EQ(out.pose[4], 0.75f);  // the animation's pose is kept
}

// The cases sit on both sides of each limit: side 2 and 3, partner 12 and 13, 254 and 255 (no
// partner). The name field has 20 bytes, so 19 letters and a zero just fit, while 20 letters leave
// no terminator and are refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, PMRecordRestore,
    ::testing::Values(BadRecord{"side_3", [](PMModelRecord& r) { r.side = 3; }, false},
                      BadRecord{"side_2", [](PMModelRecord& r) { r.side = 2; }, true},
                      BadRecord{"link_12", [](PMModelRecord& r) { r.linked = 12; }, true},
                      BadRecord{"link_13", [](PMModelRecord& r) { r.linked = 13; }, false},
                      BadRecord{"link_254", [](PMModelRecord& r) { r.linked = 254; }, false},
                      BadRecord{"link_none", [](PMModelRecord& r) { r.linked = 255; }, true},
                      BadRecord{"name_unterminated", [](PMModelRecord& r) { std::memset(r.name, 'A', 20); }, false},
                      BadRecord{"name_of_19", [](PMModelRecord& r) { std::memset(r.name, 'A', 19); r.name[19] = 0; }, true},
                      BadRecord{"position_nan", [](PMModelRecord& r) { r.position[1] = kNaN; }, false},
                      BadRecord{"scale_infinite", [](PMModelRecord& r) { r.bodyscale = kInf; }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Models 6 and 11 stand where 0 and 5 do with z negated, on side 1 instead of 0. Model 12 stands
// at z 0 and belongs to neither team, hence side 2.
TEST(PMRecord, DefaultsPlaceGoaliesSkatersAndTheReferee) {
  struct Case {
    int32_t n;
    float x, z;
    uint8_t side, goalie;
  };
  for (const Case& c : {Case{0, 0, 4135, 0, 0}, Case{3, 0, 1350, 0, 0}, Case{5, 1000, 1350, 0, 1},
                        Case{6, 0, -4135, 1, 0}, Case{11, 1000, -1350, 1, 1}, Case{12, 1000, 0, 2, 0}}) {
    PlayerModel m{};
    PMDefaultModel(&m, c.n);
    EXPECT_EQ(m.position[0], c.x) << c.n;
    EXPECT_EQ(m.position[2], c.z) << c.n;
    EXPECT_EQ(m.side, c.side) << c.n;
    EXPECT_EQ(m.goalie, c.goalie) << c.n;
    EXPECT_EQ(m.stickinhands, 1) << c.n;
  }
  PlayerModel referee{};
  PMDefaultModel(&referee, PM_REFEREE);
  EXPECT_EQ(referee.referee, 1);
}

// Models 13 and 14 are accepted as sitters; models 12 and 0 and a place that is not a number are
// not. The result counts the slots freed by the call: slots 2, 3 and 4 make 3.
TEST(PMSitters, RestoredSlotsWithAForeignModelOrSeatAreFreed) {
  PMSitterSlot slots[PM_SITTERSLOTS] = {};
  // All slots start free, so the five filled below are the only ones to judge, and slot 5 shows
  // that a slot already free stays free and is not counted.
  for (auto& s : slots) s.free = 1;
  slots[0] = PMSitterSlot{4, 0, 13, {1986.0f, 0.0f, -528.0f}};
  slots[1] = PMSitterSlot{5, 0, 14, {1986.0f, 0.0f, 528.0f}};
  slots[2] = PMSitterSlot{6, 0, 12, {1986.0f, 0.0f, 0.0f}};  // the referee: not a sitter
  slots[3] = PMSitterSlot{7, 0, 0, {1986.0f, 0.0f, 0.0f}};
  slots[4] = PMSitterSlot{8, 0, 13, {kNaN, 0.0f, 0.0f}};
  EXPECT_EQ(PMCheckSitterSlots(slots), 3);
  EXPECT_EQ(slots[0].free, 0);
  EXPECT_EQ(slots[1].free, 0);
  EXPECT_EQ(slots[1].objectid, 5);
  for (int i = 2; i < 5; ++i) {
    EXPECT_EQ(slots[i].free, 1) << i;
    // A freed slot also drops its object number to -1, so it no longer points at an object.
    EXPECT_EQ(slots[i].objectid, -1) << i;
  }
  EXPECT_EQ(slots[5].free, 1);
}

// ---- names and numbers ----------------------------------------------------------

struct NameCase {
  // The label becomes part of the test's name, so it is kept to letters, digits and underscores.
  // The name itself is given in Latin-1, one byte to a letter.
  const char* label;
  const char* latin1;
  const char* shown;
};

class PMNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(PMNames, AreUpperCaseWithPlainCapitals) {
  char out[20];
  // Filled with x so that a missing terminator shows up in the string comparison.
  std::memset(out, 'x', sizeof out);
  PMNormaliseName(GetParam().latin1, out);
  EXPECT_STREQ(out, GetParam().shown);
}

// Accented vowels lose their accent, other small letters only become capitals (E7 to C7), and the
// signs D7 and F7 stay as they are. The range ends and their neighbours pin down where each
// vowel's codes stop. The literal is split after F7 because a hex escape takes in every hex digit
// that follows, and b is one. A name of 21 letters is cut to 19 to leave room for the zero in 20
// bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, PMNames,
    ::testing::Values(NameCase{"plain", "Lakso", "LAKSO"},
                      NameCase{"small_e_acute_first", "\xE9ric Varn", "ERIC VARN"},
                      NameCase{"capital_accents", "\xC0\xC9\xCE\xD6\xDC", "AEIOU"},
                      NameCase{"small_accents", "\xE5\xEB\xEF\xF2\xF9", "AEIOU"},
                      NameCase{"range_ends", "\xC5\xC8\xCC\xD2\xD9\xE0\xEF\xF6\xFC", "AEIOUAIOU"},
                      NameCase{"neighbours_kept", "\xC6\xC7\xD7\xDD\xDF", "\xC6\xC7\xD7\xDD\xDF"},
                      NameCase{"other_latin1_upper_cased", "\xE7\xF1", "\xC7\xD1"},
                      NameCase{"division_sign_kept", "a\xF7" "b", "A\xF7" "B"},
                      NameCase{"twenty_one_cut_to_nineteen", "abcdefghijklmnopqrstu", "ABCDEFGHIJKLMNOPQRS"},
                      NameCase{"empty", "", ""}),
    [](const auto& info) { return std::string(info.param.label); });

// 9 and 10 are the two sides of the change from one digit to two; 47 gives 4 and 7. A negative
// number is shown as a single 0.
TEST(PMNumbers, OneDigitBelowTenElseTwo) {
  struct Case {
    int32_t number, count, d0, d1;
  };
  for (const Case& c : {Case{0, 1, 0, -1}, Case{7, 1, 7, -1}, Case{9, 1, 9, -1}, Case{10, 2, 1, 0},
                        Case{47, 2, 4, 7}, Case{99, 2, 9, 9}, Case{-3, 1, 0, -1}}) {
    // Preset to -1, which is the value still expected in the second digit when the count is 1.
    int32_t digits[2] = {-1, -1};
    EXPECT_EQ(PMNumberDigits(c.number, digits), c.count) << c.number;
    EXPECT_EQ(digits[0], c.d0) << c.number;
    EXPECT_EQ(digits[1], c.d1) << c.number;
  }
}

// The same call is made for the referee and for a skater, so the skater proves that it works at
// all. It also shows that the name goes through the normalising: a small e acute comes out as a
// plain E.
TEST(PMNumbers, TheRefereeGetsNoNameOrNumber) {
  PlayerModel referee{}, skater{};
  PMDefaultModel(&referee, PM_REFEREE);
  PMDefaultModel(&skater, 2);
  PMSetNameNumber(&referee, "Zebra", 4);
  PMSetNameNumber(&skater, "\xE9lan", 4);
  EXPECT_EQ(referee.name[0], '\0');
  EXPECT_EQ(referee.number, 0);
  EXPECT_STREQ(skater.name, "ELAN");
  EXPECT_EQ(skater.number, 4);
}

// ---- face selectors, gloves and grapplers ------------------------------------------

TEST(PMSelectors, AChangedFaceSelectorMarksTheFaceForRebuilding) {
  PlayerModel m{};
  // The flag is cleared before each step, so that a 1 afterwards belongs to the call just made.
  m.facedirty = 0;
  PMApplyFaceExpression(&m, 0);
  PMApplyFaceDetail(&m, 0);
  PMApplyEyesClosed(&m, 0);
  EXPECT_EQ(m.facedirty, 0);  // nothing changed
  PMApplyFaceExpression(&m, 3);
  EXPECT_EQ(m.expression, 3);
  EXPECT_EQ(m.facedirty, 1);
  m.facedirty = 0;
  PMApplyFaceExpression(&m, 4);  // out of range: ignored
  PMApplyFaceExpression(&m, -1);
  EXPECT_EQ(m.expression, 3);
  EXPECT_EQ(m.facedirty, 0);
  // Any value but 0 counts as closed and is stored as 1, so 7 must not end up in the one-byte
  // field.
  PMApplyEyesClosed(&m, 7);
  EXPECT_EQ(m.eyesclosed, 1);
  EXPECT_EQ(m.facedirty, 1);
  m.facedirty = 0;
  PMApplyFaceDetail(&m, 1);
  EXPECT_EQ(m.facedetail, 1);
  EXPECT_EQ(m.facedirty, 1);
}

TEST(PMSelectors, GlovesByHand) {
  PlayerModel m{};
  PMApplyGloveState(&m, 0, 1);
  PMApplyGloveState(&m, 1, 5);
  EXPECT_EQ(m.hands[0], 1);
  EXPECT_EQ(m.hands[1], 1);
  // A hand of 2 or -1 would index outside the pair, so the call has to be ignored.
  PMApplyGloveState(&m, 2, 0);  // no third hand
  PMApplyGloveState(&m, -1, 0);
  EXPECT_EQ(m.hands[0], 1);
  PMApplyGloveState(&m, 0, 0);
  EXPECT_EQ(m.hands[0], 0);
}

// A link is stored as the partner's model number, so both models must come from the scene's own
// table. A model outside it has no number to store and is left unlinked.
TEST(PMSelectors, GrapplersAreLinkedBothWaysAndUnlinkedTogether) {
  PlayerModel* a = PMModel(3);
  PlayerModel* b = PMModel(8);
  PlayerModel* referee = PMModel(PM_REFEREE);
  ASSERT_NE(a, nullptr);
  // The scene models are shared with other tests, so links left from earlier are cleared first;
  // the same call at the end leaves none behind.
  PMApplyUnlinkAll();
  PMApplyLink(a, b);
  EXPECT_EQ(a->linked, 8);
  EXPECT_EQ(b->linked, 3);
  PMApplyLink(referee, referee);  // not with himself
  EXPECT_EQ(referee->linked, PM_NOLINK);
  PlayerModel stranger{};
  PMApplyLink(referee, &stranger);  // only scene models
  EXPECT_EQ(referee->linked, PM_NOLINK);
  EXPECT_EQ(stranger.linked, PM_NOLINK);
  PMApplyUnlinkAll();
  EXPECT_EQ(a->linked, PM_NOLINK);
  EXPECT_EQ(b->linked, PM_NOLINK);
}

// ---- controller indicators ------------------------------------------------------

class PMMarkers : public ::testing::Test {
 protected:
  // Palette, markers, model state and clock are all shared by the whole program. Each test starts
  // with every slot off and tick 0, whatever ran before it.
  void SetUp() override {
    resetpalette();
    PMResetState();
    PMResetMarkers();
    resetticks();
  }
  void TearDown() override {
    PMResetState();
    resetpalette();
    resetticks();
  }
  static std::vector<uint8_t> entry(int32_t slot) {
    std::vector<uint8_t> rgb(3);
    getpalettergb(PM_MARKERPALETTE + slot, 1, rgb.data());
    return rgb;
  }
  // Sets the clock by hand, so that the name plate's life can be tested to the exact tick.
  static void settick(int32_t t) { timerticks.store(t); }
};

TEST_F(PMMarkers, SlotThreeOnTwiceChangesThePaletteOnceAndOffRestores) {
  PlayerModel m{};
  EXPECT_EQ(entry(3), (std::vector<uint8_t>{189, 174, 55}));
  PMSetMarkerColour(&m, 3, 1);
  EXPECT_EQ(entry(3), (std::vector<uint8_t>{251, 236, 55}));
  EXPECT_EQ(m.indicatorslot, 3);
  EXPECT_EQ(m.indicatoron, 1);
  // The 3D colour is the palette's with A0 in front: 251, 236, 55 is FB EC 37. Switched off, 189,
  // 174, 55 is BD AE 37.
  EXPECT_EQ(PMMarkerColour3D(3), 0xA0FBEC37u);
  // Something else paints the entry; the second call changes nothing.
  const uint8_t grey[3] = {1, 2, 3};
  // A foreign colour serves as a probe: if the repeated call wrote the palette again, 1, 2, 3
  // would be overwritten.
  setpalette(PM_MARKERPALETTE + 3, 1, grey);
  PMSetMarkerColour(&m, 3, 1);
  EXPECT_EQ(entry(3), (std::vector<uint8_t>{1, 2, 3}));
  PMSetMarkerColour(&m, 3, 0);
  EXPECT_EQ(entry(3), (std::vector<uint8_t>{189, 174, 55}));
  EXPECT_EQ(PMMarkerColour3D(3), 0xA0BDAE37u);
  EXPECT_EQ(PMMarkerOn(3), 0);
}

TEST_F(PMMarkers, TheSlotsColourFollowsItsState) {
  PlayerModel m{};
  EXPECT_EQ(PMMarkerRGB(5), 0x800080u);
  PMSetMarkerColour(&m, 5, 1);
  EXPECT_EQ(PMMarkerRGB(5), 0xFF00FFu);
  EXPECT_EQ(PMMarkerRGB(4), 0xC86700u);
  PMResetMarkers();
  EXPECT_EQ(PMMarkerRGB(5), 0x800080u);
  // Slots run from 0 to 11; a number outside them gives white instead of reading past the table.
  EXPECT_EQ(PMMarkerRGB(-1), 0xFFFFFFu);
  EXPECT_EQ(PMMarkerRGB(12), 0xFFFFFFu);
}

TEST_F(PMMarkers, NoSlotIsNeverAnIndex) {
  PlayerModel m{};
  PMSetMarkerColour(&m, 4, 1);
  const std::vector<uint8_t> before = entry(11);
  for (int bad : {-1, 12, 255, -240}) {
    // A slot out of range takes the model's indicator away but touches neither the palette nor
    // slot 4, since the slot's state is kept apart from the model's.
    PMSetMarkerColour(&m, bad, 1);
    EXPECT_EQ(m.indicatorslot, -1) << bad;
    EXPECT_EQ(m.indicatoron, 0) << bad;
  }
  EXPECT_EQ(entry(11), before);
  EXPECT_EQ(PMMarkerOn(4), 1);  // the slot itself keeps its state
  EXPECT_EQ(PMMarkerColour3D(-1), 0xA0FFFFFFu);
}

TEST_F(PMMarkers, TheCarriersNamePlateExpiresThoughTheFrameLoopRepeatsTheCall) {
  PlayerModel carrier{}, other{};
  settick(1000);
  PMSetMarkerColour(&carrier, 0, 1);
  EXPECT_EQ(PMNamePlateModel(), &carrier);
  EXPECT_EQ(PMNamePlateTick(), 1000);
  // Every frame the loop says the same: the plate is not renewed.
  for (int32_t t = 1004; t < 1100; t += 4) {
    settick(t);
    PMSetMarkerColour(&carrier, 0, 1);
    PMSetMarkerColour(&other, 1, 0);  // a controlled player without the puck
    EXPECT_EQ(PMNamePlateUpdate(t), &carrier) << t;
  }
  // The plate lasts 100 ticks from 1000: after 99 it is still there, after 100 it is gone.
  EXPECT_EQ(PMNamePlateUpdate(1099), &carrier);
  EXPECT_EQ(PMNamePlateUpdate(1100), nullptr);
  // A new carrier lights his slot and gets the plate.
  settick(1200);
  PMSetMarkerColour(&carrier, 0, 0);
  // The plate comes with a slot's change from off to on. Slot 1 was held off throughout the loop,
  // so this call counts as a change and starts a new plate at 1200.
  PMSetMarkerColour(&other, 1, 1);
  EXPECT_EQ(PMNamePlateModel(), &other);
  EXPECT_EQ(PMNamePlateTick(), 1200);
}

// ---- level of detail ------------------------------------------------------------

class PMDetail : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = GraphicDetails[GD_PLAYERDETAIL];
    resetview();
    setviewfov(std::atan(1.0f), 640, 480);  // projection scale 320: detail scale 0.64
  }
  // The distances are recomputed last, once the setting and the view they depend on are back;
  // otherwise later tests would see this test's distances.
  void TearDown() override {
    GraphicDetails[GD_PLAYERDETAIL] = saved_;
    resetview();
    PMSetLODDistances();
  }
  int32_t saved_ = 0;
};

TEST_F(PMDetail, DistancesFollowTheProjectionAndShrinkToAThirdAtReducedDetail) {
  // The expected figures are for drawing with no 3D device active, so that is made sure of first.
  ASSERT_EQ(active3d, nullptr);
  GraphicDetails[GD_PLAYERDETAIL] = 1;
  PMSetLODDistances();
  // The three full-detail figures are 1000, 2500 and 1800 times the detail scale of 0.64.
  EXPECT_FLOAT_EQ(PMLODDistance(3), 640.0f);
  EXPECT_FLOAT_EQ(PMLODDistance(6), 1600.0f);
  EXPECT_FLOAT_EQ(PMLODDistance(10), 1152.0f);
  GraphicDetails[GD_PLAYERDETAIL] = 0;
  PMSetLODDistances();
  EXPECT_FLOAT_EQ(PMLODDistance(3), 640.0f * 0.33f);
  EXPECT_FLOAT_EQ(PMLODDistance(6), 1600.0f * 0.33f);
  EXPECT_FLOAT_EQ(PMLODDistance(10), 1152.0f * 0.33f);
  EXPECT_EQ(PMLODDistance(11), 0.0f);
}

// The level is 2 up to distance 10, 1 up to distance 6 and 0 beyond, both limits included. At
// reduced detail the limits are 1152 * 0.33 = 380.16 and 1600 * 0.33 = 528, so depth 380 still
// gets level 2 and 381 level 1.
TEST_F(PMDetail, BodyVersionByDepth) {
  struct Case {
    int32_t detail;
    float depth;
    int32_t level;
  };
  for (const Case& c : {Case{1, 100.0f, 2}, Case{1, 1152.0f, 2}, Case{1, 1153.0f, 1}, Case{1, 1600.0f, 1},
                        Case{1, 1601.0f, 0}, Case{0, 380.0f, 2}, Case{0, 381.0f, 1}, Case{0, 528.0f, 1},
                        Case{0, 529.0f, 0}, Case{0, 1153.0f, 0}}) {
    GraphicDetails[GD_PLAYERDETAIL] = c.detail;
    PMSetLODDistances();
    EXPECT_EQ(PMBodyLevel(c.depth), c.level) << "detail " << c.detail << " depth " << c.depth;
  }
}

// ---- paint order ----------------------------------------------------------------

PMJointDepths alljoints(float d) { return PMJointDepths{d, d, d, d, d, d, d, d, d, d, d, d, d, d}; }

// Finds a part's place in the list. With two players in one list the lowest bit of the key tells
// whose part it is: 0 for the model, 1 for the partner. A part that is not listed gives -1.
int32_t position(const std::vector<PMPartEntry>& list, int32_t part, int32_t parity = 0) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].part == part && (list[i].key & 1) == parity) return static_cast<int32_t>(i);
  return -1;
}

// A key is twice the sum of joint depth and bias, plus the owner's bit, and the list is sorted
// with the largest key first, so far parts are painted before near ones. With all joints at 1000
// only the bias decides: the torso gets 2000 and an upper arm 2 * (1000 - 10) = 1980.
TEST(PMPaintOrder, BiasDecidesAtEqualJointDepth) {
  // A skater seen from quadrant 2: upper arms at -10 after the torso, thighs
  // at 70 before it.
  PMPartEntry parts[PMP_COUNT];
  const int32_t n = PMBuildPartList(alljoints(1000.0f), 0, 0, 1, 0, 2, 0, parts);
  EXPECT_EQ(n, 15);
  std::vector<PMPartEntry> list(parts, parts + n);
  PMSortParts(n, list.data());
  const int32_t torso = position(list, PMP_TORSO);
  EXPECT_GT(position(list, PMP_LUARM), torso);
  EXPECT_GT(position(list, PMP_RUARM), torso);
  EXPECT_LT(position(list, PMP_LTHIGH), torso);
  EXPECT_LT(position(list, PMP_RTHIGH), torso);
  EXPECT_EQ(list[static_cast<size_t>(torso)].key, 2000);
  EXPECT_EQ(list[static_cast<size_t>(position(list, PMP_LUARM))].key, 1980);
  EXPECT_EQ(list[0].key, 2160);  // the shins at 80 come first
  EXPECT_EQ(list.back().key, 1900);  // the hands at -50 last
  for (size_t i = 1; i < list.size(); ++i) EXPECT_GE(list[i - 1].key, list[i].key);
}

TEST(PMPaintOrder, WhatIsListedForGoaliesSittersAndSticks) {
  struct Case {
    const char* name;
    int32_t goalie, sitter, stick, count;
  };
  // Leaving out the stick takes one part off the 15. A goalie and a sitter each have two parts
  // fewer; for the goalie those are the feet.
  for (const Case& c : {Case{"skater", 0, 0, 1, 15}, Case{"skater_no_stick", 0, 0, 0, 14},
                        Case{"goalie", 1, 0, 1, 13}, Case{"sitter", 0, 1, 1, 13}}) {
    PMPartEntry parts[PMP_COUNT];
    EXPECT_EQ(PMBuildPartList(alljoints(500.0f), c.goalie, c.sitter, c.stick, 0, 0, 0, parts), c.count) << c.name;
  }
  // The stick at the mean of butt and heel, its bias by the hand.
  PMJointDepths d = alljoints(0.0f);
  d.stikbutt = 100.0f;
  d.stikheel = 301.0f;
  PMPartEntry parts[PMP_COUNT];
  const int32_t n = PMBuildPartList(d, 0, 0, 1, 1, 1, 0, parts);
  // The list is not sorted here, so the stick is found at the place where it was built in.
  EXPECT_EQ(parts[12].part, PMP_STICK);
  EXPECT_EQ(parts[12].key, 2 * (201 + 20));  // 200.5 rounds to 201; left-handed, quadrant 1: 20
  EXPECT_EQ(n, 15);
}

TEST(PMPaintOrder, GrapplersAreInterleavedPartByPart) {
  // The partner stands 5 units nearer: each group of his parts sorts right
  // after the model's group of the same bias.
  PMPartEntry parts[2 * PMP_COUNT];
  int32_t n = PMBuildPartList(alljoints(1000.0f), 0, 0, 0, 0, 0, 0, parts);
  // The partner's parts are appended behind the model's, with owner bit 1. Neither has a stick, so
  // each adds 14 parts.
  n += PMBuildPartList(alljoints(995.0f), 0, 0, 0, 0, 0, 1, parts + n);
  ASSERT_EQ(n, 28);
  std::vector<PMPartEntry> list(parts, parts + n);
  PMSortParts(n, list.data());
  std::string parity;
  for (const PMPartEntry& e : list) parity += (e.key & 1) ? 'b' : 'a';
  // Quadrant 0 biases: shins 60; thighs, hands and feet 50; lower arms 30;
  // upper arms 10; head and torso 0. The partner's keys are 9 lower.
  EXPECT_EQ(parity, "aabbaaaaaabbbbbbaabbaabbaabb");
  EXPECT_LT(position(list, PMP_TORSO, 0), position(list, PMP_TORSO, 1));
}

// A full turn is 0x10000, and the quadrants are centred on the axes: the heading is taken from the
// camera angle and each quadrant reaches 0x2000 to either side. So 0x1FFF is still 0 and 0x2000 is
// 1. Differences below zero wrap round: 0 - 0x4000 lands in quadrant 3.
TEST(PMPaintOrder, QuadrantFromCameraAngleAndHeading) {
  struct Case {
    int32_t camera, heading, q;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{0x1FFF, 0, 0}, Case{0x2000, 0, 1}, Case{0x6000, 0, 2},
                        Case{0xA000, 0, 3}, Case{0xE000, 0, 0}, Case{0, 0x4000, 3}, Case{-0x2001, 0, 3}}) {
    EXPECT_EQ(PMQuadrant(c.camera, c.heading), c.q) << c.camera << " " << c.heading;
  }
  EXPECT_EQ(PMPartBias(1, 3, 12), 0);  // goalie feet are never sorted
  EXPECT_EQ(PMPartBias(0, 1, 5), 70);
  EXPECT_EQ(PMPartBias(1, 1, 0), -30);
}

// Full height up to a distance of 500, half from 2000 on, and a straight line between. At 1250,
// halfway along, a quarter is gone: 160 becomes 120.
TEST(PMHeadTarget, HeightShrinksWithDistance) {
  PlayerModel m{};
  m.position[0] = 100.0f;
  m.position[1] = 0.0f;
  m.position[2] = 0.0f;
  struct Case {
    float distance, y;
  };
  for (const Case& c : {Case{0.0f, 160.0f}, Case{500.0f, 160.0f}, Case{1250.0f, 120.0f}, Case{2000.0f, 80.0f},
                        Case{2001.0f, 80.0f}, Case{9000.0f, 80.0f}}) {
    // The point differs from the model's place only in z, so the distance is exactly the case's
    // figure.
    const float point[3] = {100.0f, 0.0f, c.distance};
    float out[3];
    PMHeadTarget(&m, 160.0f, point, out);
    EXPECT_FLOAT_EQ(out[1], c.y) << c.distance;
    // Only the height depends on the distance; x and z stay the model's own.
    EXPECT_EQ(out[0], 100.0f);
    EXPECT_EQ(out[2], 0.0f);
  }
}

}  // namespace
