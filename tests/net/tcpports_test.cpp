// The ports of TCP games: the service listens on "TCP Port" and calls go to
// "TCP Call Port", which follows "TCP Port" unless set, so two machines
// agree by default and two games on one machine can be set crosswise.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "net/comm.h"
#include "platform/settings.h"
#include "platform/tcp.h"

namespace {

constexpr const char* kKey = "SOFTWARE\\Korvane\\ZEBOR";

struct PortCase {
  std::string name;
  std::optional<uint32_t> port;  // "TCP Port", absent when empty
  std::optional<uint32_t> call;  // "TCP Call Port"
  uint16_t listens;
  uint16_t calls;
};

class TcpPorts : public ::testing::TestWithParam<PortCase> {
 protected:
  void SetUp() override { saved_ = plat::tcp_config(); }
  void TearDown() override {
    plat::settings_delete_value(plat::settings_default(), kKey, "TCP Port");
    plat::settings_delete_value(plat::settings_default(), kKey, "TCP Call Port");
    comm_settcpport(0);
    plat::tcp_set_config(saved_);
  }
  plat::TcpConfig saved_;
};

TEST_P(TcpPorts, ComeFromTheSettings) {
  const PortCase& c = GetParam();
  plat::SettingsStore& store = plat::settings_default();
  plat::settings_delete_value(store, kKey, "TCP Port");
  plat::settings_delete_value(store, kKey, "TCP Call Port");
  if (c.port) {
    ASSERT_TRUE(plat::settings_set_dword(store, kKey, "TCP Port", *c.port));
  }
  if (c.call) {
    ASSERT_TRUE(plat::settings_set_dword(store, kKey, "TCP Call Port", *c.call));
  }
  plat::tcp_load_config();
  comm_settcpport(0);
  EXPECT_EQ(comm_tcplistenport(), c.listens);
  EXPECT_EQ(comm_tcpcallport(), c.calls);
  // A test's one port overrides both, and 0 gives the settings back.
  comm_settcpport(31000);
  EXPECT_EQ(comm_tcplistenport(), 31000);
  EXPECT_EQ(comm_tcpcallport(), 31000);
  comm_settcpport(0);
  EXPECT_EQ(comm_tcpcallport(), c.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, TcpPorts,
    ::testing::Values(PortCase{"NeitherSetBothAreTheGamesPort", {}, {}, COMM_TCPPORT, COMM_TCPPORT},
                      PortCase{"ListeningPortAloneIsAlsoCalled", 21000, {}, 21000, 21000},
                      PortCase{"CallPortAloneLeavesTheListeningPort", {}, 21001, COMM_TCPPORT, 21001},
                      PortCase{"BothSetCrosswise", 21000, 21001, 21000, 21001},
                      PortCase{"CallPortZeroFollowsTheListeningPort", 21000, 0, 21000, 21000},
                      PortCase{"OutOfRangeValuesAreIgnored", 70000, 65536, COMM_TCPPORT, COMM_TCPPORT}),
    [](const ::testing::TestParamInfo<PortCase>& info) { return info.param.name; });

}  // namespace
