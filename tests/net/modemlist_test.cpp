// The installed modems list from a settings fixture.
#include <gtest/gtest.h>

#include <string>

#include "cmn/memory.h"
#include "net/modemlist.h"
#include "platform/settings.h"

namespace {

// Checks how modem entries come out of a settings store, first as a whole list and then one
// derived value at a time. The fixture tests write values with set(), call MODEMListFrom on the
// store and read the entries back. The later tests need no list: they run tables of cases through
// the functions for the init string, port, speaker and tone, including the fallbacks for missing
// or malformed text.
const std::string kModems = MODEM_KEY;

class ModemList : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_GT(initmemman(64, 8 << 20, 0), 0); }
  // The list is freed here, before the memory manager goes, so a test does not free the list it
  // was given.
  void TearDown() override {
    MODEMFreeList();
    restorememman();
  }
  void set(const std::string& key, const char* name, const std::string& value) {
    ASSERT_TRUE(plat::settings_set_string(store, key, name, value));
  }
  plat::SettingsStore store;
};

// The second entry has no Model and no Init2, so it shows the fallbacks. The deeper Extra key must
// neither count as a third modem nor lend its Model to the second.
TEST_F(ModemList, EntriesAreReadInOrderWithTheirFallbacks) {
  set(kModems + "\\0000", "Model", "Fast Modem 288");
  set(kModems + "\\0000", "AttachedTo", "COM3");
  set(kModems + "\\0000", "Init2", "AT&FW1S95=47X4<cr>");
  set(kModems + "\\0000", "UserInit", "ATL0");
  set(kModems + "\\0000", "Default", "3c 00 00 00 01 00 00 00 02 00 00 00 00 00 00 00");
  set(kModems + "\\0001", "AttachedTo", "COM10");
  set(kModems + "\\0001", "Default", "01 02 03");
  set(kModems + "\\0001\\Extra", "Model", "not a modem");  // two levels down
  set(MODEM_LOCATIONKEY, "CurrentLocation", "3,7");
  set(MODEM_LOCATIONKEY, "Location7", "7,\"Home\",\"\",\"\",1,\"\"");
  int32_t count = -1;
  ModemEntry* list = MODEMListFrom(store, &count);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(count, 2);
  EXPECT_STREQ(list[0].model, "Fast Modem 288");
  // W1 becomes W0, the 47 after S95= becomes 0, X4 stays, the text ends at the carriage return
  // mark and E1 is appended.
  EXPECT_STREQ(list[0].init, "AT&FW0S95=0X4E1");
  EXPECT_STREQ(list[0].userinit, "ATL0");
  EXPECT_STREQ(list[0].dialmodifier, "");
  EXPECT_STREQ(list[0].dialcommand, "ATD");
  EXPECT_STREQ(list[0].number, "");
  EXPECT_EQ(static_cast<int32_t>(list[0].comport), 2);
  EXPECT_EQ(list[0].speaker, 0);
  EXPECT_EQ(static_cast<int32_t>(list[0].tone), 0);  // the location's decisive field is 1: pulse
  EXPECT_STREQ(list[1].model, "Unknown 1");
  EXPECT_STREQ(list[1].init, "ATZ");
  EXPECT_EQ(static_cast<int32_t>(list[1].comport), -1);  // COM10 is not COM2
  EXPECT_EQ(list[1].speaker, 1);   // too short to hold byte 12
  EXPECT_EQ(static_cast<int32_t>(list[1].tone), 0);
}

TEST_F(ModemList, NoModemGivesNullAndCountZero) {
  set(MODEM_LOCATIONKEY, "CurrentLocation", "0,0");
  int32_t count = -1;
  EXPECT_EQ(MODEMListFrom(store, &count), nullptr);
  EXPECT_EQ(count, 0);
}

TEST_F(ModemList, ALongModelIsCutToItsField) {
  set(kModems + "\\0000", "Model", std::string(100, 'M'));
  int32_t count = 0;
  ModemEntry* list = MODEMListFrom(store, &count);
  ASSERT_EQ(count, 1);
  // The comparison reads up to the first zero byte, so it also shows that the cut name is still
  // terminated.
  EXPECT_EQ(std::string(list[0].model), std::string(59, 'M'));
}

struct InitCase {
  const char* init2;
  const char* init;
};

TEST(ModemInitString, IsDerivedFromTheModemsOwnInitialisation) {
  const InitCase cases[] = {
      {"AT&FW1S95=47X4<cr>", "AT&FW0S95=0X4E1"},
      {"", "ATZ"},
      {"<cr>", "ATZ"},
      {"AT&F", "AT&FE1"},
      {"ATW1W1", "ATW0W1E1"},            // only the first W1
      {"ATS95=470", "ATS95=00E1"},       // the text after S95=47 stays
      {"AT&F\rATZ", "AT&FE1"},           // a real carriage return ends it too
  };
  for (const InitCase& c : cases) EXPECT_EQ(modeminitstring(c.init2), c.init) << c.init2;
}

struct PortCase {
  const char* attachedto;
  int32_t port;
};

// The result is the number less one, so COM1 to COM8 give 0 to 7. Case and a leading zero do not
// matter, but a sign, a space or trailing text gives -1.
TEST(ModemComPort, TheWholeNumberCountsAndOnlyComOneToEight) {
  const PortCase cases[] = {{"COM1", 0},  {"COM3", 2},   {"com8", 7}, {"COM9", -1}, {"COM10", -1},
                            {"COM0", -1}, {"COM", -1},   {"", -1},    {"LPT1", -1}, {"COM3x", -1},
                            {"COM03", 2}, {"COM-1", -1}, {"COM 3", -1}};
  for (const PortCase& c : cases) EXPECT_EQ(modemcomport(c.attachedto), c.port) << c.attachedto;
}

struct SpeakerCase {
  const char* hex;
  bool present;
  int32_t speaker;
};

// Byte 12 needs at least 13 bytes, written with or without spaces. A missing, short or non-hex
// value, or one with a digit pair split by a space, gives 1.
TEST(ModemSpeaker, ByteTwelveOfWellFormedDefaults) {
  const SpeakerCase cases[] = {
      {"00000000000000000000000000", true, 0},
      {"00 00 00 00 00 00 00 00 00 00 00 00 02", true, 2},
      {"00 00 00 00 00 00 00 00 00 00 00 00", true, 1},  // 12 bytes
      {"", false, 1},
      {"zz 00 00 00 00 00 00 00 00 00 00 00 00", true, 1},
      {"0 00 00 00 00 00 00 00 00 00 00 00 00 0", true, 1},
  };
  for (const SpeakerCase& c : cases) EXPECT_EQ(modemspeaker(c.hex, c.present), c.speaker) << c.hex;
}

struct ToneCase {
  const char* current;
  const char* location;  // Location<id> for id "7", null: missing
  int32_t tone;
};

// In 3,7 the part after the comma picks Location7. A decisive field that begins with 1 means pulse
// (0); a field of 0, a missing field or no comma gives tone (1).
TEST(ModemTone, TheCurrentLocationsDecisiveField) {
  const ToneCase cases[] = {
      {"3,7", "7,\"Home\",\"\",\"\",1,\"\"", 0},
      {"3,7", "7,\"Home\",\"\",\"\",0,\"\"", 1},
      {"3,7", "7,\"Office\",\"9\",\"\",10,\"x\"", 0},  // begins with 1
      {"3,7", nullptr, 1},                            // default ",0,\"\""
      {"37", "7,\"Home\",\"\",\"\",1,\"\"", 1},        // no comma: tone
      {"3,7", "1", 1},
      {"3,7", "\"\"\"\"", 1},
  };
  for (const ToneCase& c : cases) {
    // A fresh store for each case, or Location7 from an earlier row would still be there for the
    // row that needs it missing.
    plat::SettingsStore store;
    if (c.location != nullptr) {
      ASSERT_TRUE(plat::settings_set_string(store, MODEM_LOCATIONKEY, "Location7", c.location));
    }
    EXPECT_EQ(modemtone(c.current, store), c.tone) << c.current << " / " << (c.location ? c.location : "(none)");
  }
}

}  // namespace
