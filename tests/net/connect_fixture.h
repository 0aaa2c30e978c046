// ConnectFixture: the front end of FrontEndTest with the connection
// screen's state cleared before and after each test: no serial port
// answers (every COM name points nowhere), the probes, the handshake, the
// screen's state and its test seams reset, and the UDP and TCP
// configurations as they were.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>

#include "gui/gui_fixture.h"
#include "net/comm.h"
#include "net/connect.h"
#include "net/connectscreen.h"
#include "net/ipx.h"
#include "net/netregistry.h"
#include "net/tcp.h"
#include "platform/settings.h"
#include "platform/tcp.h"
#include "platform/udp.h"

namespace connecttest {

inline constexpr const char* kKey = "SOFTWARE\\Korvane\\ZEBOR";

class ConnectFixture : public guitest::FrontEndTest {
 protected:
  void SetUp() override {
    guitest::FrontEndTest::SetUp();
    if (HasFatalFailure()) return;
    for (int32_t n = 1; n <= 4; ++n) {
      char name[8];
      std::snprintf(name, sizeof name, "COM%d", static_cast<int>(n));
      plat::settings_set_string(plat::settings_default(), kKey, name, "/nonexistent/tty");
    }
    savedudp_ = plat::udp_config();
    savedtcp_ = plat::tcp_config();
    netregistryreset();
    ipxprobereset();
    tcpprobereset();
    comm_reset();
    ConnectResetState();
    ConnectScreenResetState();
  }
  void TearDown() override {
    leaveandreset();
    guitest::FrontEndTest::TearDown();
  }
  // Closes the screen when it is open, shuts the IPX service, drops the
  // seams and resets all the network state the screen touches.
  void leaveandreset() {
    if (ConnectObjects(nullptr) != nullptr) ConnectLeave(0);
    ipx_shutdown();
    ConnectSetProbe(nullptr);
    ConnectSetOwnAddress(nullptr);
    ConnectSetSearch(nullptr);
    ConnectScreenResetState();
    ConnectResetState();
    comm_reset();
    netregistryreset();
    ipxprobereset();
    tcpprobereset();
    plat::udp_set_config(savedudp_);
    plat::tcp_set_config(savedtcp_);
  }

  plat::UdpConfig savedudp_;
  plat::TcpConfig savedtcp_;
};

}  // namespace connecttest
