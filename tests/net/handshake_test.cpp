// The connection handshake on one side, against a scripted peer over the
// in-memory device pair on the stepped clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "cmn/keyboard.h"
#include "cmn/memory.h"
#include "cmn/timer.h"
#include "net/comm.h"
#include "net/lossydevice.h"
#include "net/netlink.h"
#include "net/pktlink.h"
#include "platform/clock.h"

namespace {

// What the scripted peer does.
enum class Peer {
  first,   // sends its packet a few ticks after the handshake starts
  answer,  // sends its packet when ours arrives
  silent,  // sends nothing
};

// The link and task callbacks are free functions that carry no test context, so the script lives
// in globals. The test body overwrites the first four before each run, and SetUp empties peer_got.
std::vector<uint8_t> peer_packet;
Peer peer_mode = Peer::silent;
bool press_escape = false;
bool hold_escape = false;
std::vector<std::vector<uint8_t>> peer_got;
NetLink* peer_link = nullptr;

// Returns 1 whether or not the payload was used. Once the handshake is marked done, later packets
// are no longer handed to it, so they can't touch a finished outcome.
int32_t feed_handshake(NetLink*, const uint8_t* payload, int32_t length) {
  if (comm_handshakedone() == 0) comm_handshakepacket(payload, length);
  return 1;
}

int32_t peer_receive(NetLink* link, const uint8_t* payload, int32_t length) {
  peer_got.emplace_back(payload, payload + length);
  // The payload is recorded first, so a size of 1 means this was the first one. The peer therefore
  // replies once, however many packets arrive.
  if (peer_mode == Peer::answer && peer_got.size() == 1) linksend(link, peer_packet.data(), static_cast<int32_t>(peer_packet.size()));
  return 1;
}

// Runs once, a few ticks into the handshake.
int32_t script(int32_t, int32_t) {
  // Removing itself first is what makes a repeating task run a single time.
  delsystemtask(script);
  if (peer_mode == Peer::first) linksend(peer_link, peer_packet.data(), static_cast<int32_t>(peer_packet.size()));
  if (press_escape) pushkeyentry(0, 1, 27);
  // A held key is a flag in the state table, while press_escape puts one entry with ASCII 27 in
  // the key queue. The two cases exercise different ways of noticing Escape.
  if (hold_escape) keystatetable[1].store(1);
  return 0;
}

NetLink* pending = nullptr;
LossyPair* pending_pair = nullptr;
int32_t pending_result = -1;
// Opens the peer's end from a task, because openlink for this side is a blocking call in SetUp and
// the peer has to come up while it runs.
int32_t open_peer(int32_t, int32_t) {
  delsystemtask(open_peer);
  pending_result = openlink(pending, &pktlinkops, lossydevice(pending_pair), 64, 5);
  return 0;
}

// One table row: the peer's behaviour and packet, then the expected return of comm_handshake and
// the expected comm_status. A result of 0 means both sides agreed.
struct Case {
  const char* name;
  int32_t role;   // this side
  int32_t phase;  // this side
  Peer mode;
  std::vector<uint8_t> packet;
  int32_t result;
  int16_t status;
  bool escape = false;
  bool held = false;
};

// GoogleTest finds this by argument lookup and prints the row's name in failures.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::vector<uint8_t> pkt(uint8_t phase, uint8_t role, uint8_t a = 1, uint8_t b = 2, uint16_t c = 0x0304,
                         uint16_t d = 0x0506) {
  // Nine bytes, with both 16-bit values low byte first: pkt(0, 1) gives 64, 0, 1, 1, 2, 4, 3, 6,
  // 5. The defaults equal the ids set in SetUp, so an unmodified packet matches this side.
  return {64, phase, role, a, b, static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(d),
          static_cast<uint8_t>(d >> 8)};
}

class Handshake : public ::testing::TestWithParam<Case> {
 public:
  void SetUp() override {
    ASSERT_GT(initmemman(64, 8 << 20, 0), 0);
    plat::clock_init(plat::ClockMode::stepped);
    inittimer(120);
    initkeyboard();
    setkeyqueuesize(16);
    // Protocol, ids and role are kept outside the fixture, so they are reset both here and in
    // TearDown.
    comm_reset();
    ASSERT_EQ(comm_pickprotocol(COMM_CABLE), 0);
    comm_sethandshakeids(0x0304, 0x0506, 2, 1);
    comm_sethandshakelimit(240);
    ipx_register_callbacks(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    pair = lossycreate(LossyConfig{});
    conn.link.receive = feed_handshake;
    peer.receive = peer_receive;
    lossyattach(pair, 0, &conn.link);
    lossyattach(pair, 1, &peer);
    pending = &peer;
    pending_pair = pair;
    pending_result = -1;
    // Must be registered before the openlink below. Nothing waits between that call and the check
    // of pending_result, so the task has to run inside it. The starting value of -1 shows up if it
    // never did.
    addsystemtask(open_peer, 1, 0);
    ASSERT_EQ(openlink(&conn.link, &pktlinkops, lossydevice(pair), 64, 5), 1);
    ASSERT_EQ(pending_result, 1);
    peer_link = &peer;
    // Cleared after both ends are open, so that peer_got[0] is the first payload of the handshake
    // and nothing is left from the previous row.
    peer_got.clear();
  }
  void TearDown() override {
    // The key state table outlives the test, so a key held by the script is released here.
    keystatetable[1].store(0);
    flushkeys();
    linkexit();
    winstoptimer();
    stoptimer();
    plat::clock_shutdown();
    lossydestroy(pair);
    comm_reset();
    restorememman();
  }

  LossyPair* pair = nullptr;
  NetConnection conn;
  NetLink peer;
};

TEST_P(Handshake, EndsWithTheResultAndStatusOfTheTable) {
  const Case& c = GetParam();
  peer_mode = c.mode;
  peer_packet = c.packet;
  press_escape = c.escape;
  hold_escape = c.held;
  commstate.role = static_cast<uint8_t>(c.role);
  comm_status();
  addsystemtask(script, 100, 5);
  const int32_t result = comm_handshake(COMM_CABLE, c.role, c.phase, &conn);
  // The handshake may return before the script has had its turn; it must not fire later, during
  // the checks or the next row.
  delsystemtask(script);
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(comm_status(), c.status);
  EXPECT_EQ(comm_handshakedone(), 1);
  if (result == 0) {
    waittickstasks(10);  // the calling side's packet is still on its way
    // Both packets went across: ours says our phase and role.
    ASSERT_FALSE(peer_got.empty());
    // An answering peer has our packet already, since its arrival is what triggers the reply. A
    // peer that sends first may not have it yet, hence the wait.
    EXPECT_EQ(peer_got[0], pkt(static_cast<uint8_t>(c.phase), static_cast<uint8_t>(c.role)));
  } else {
    EXPECT_EQ(conn.link.datablock, nullptr) << "a failed handshake closes the connection";
  }
}

// Takes the packet by value, so the caller's copy is untouched. The index must be below the
// packet's size.
std::vector<uint8_t> with_byte(std::vector<uint8_t> p, size_t i, uint8_t v) {
  p[i] = v;
  return p;
}

// Role 0 calls and role 1 answers. For the caller, a peer in another phase gives status 5 plus
// that phase, so phase 2 gives 7. Ids count only in phase 2, and the c and d rows change a low and
// a high byte in turn. Packets of eight or ten bytes, a wrong first byte or a phase above 2 end
// just like silence, with result 1 and status 0. The answering side reports status 0 in each of
// its failures.
INSTANTIATE_TEST_SUITE_P(
    Table, Handshake,
    ::testing::Values(
        Case{"calling_agrees_phase0", 0, 0, Peer::first, pkt(0, 1), 0, 0},
        Case{"calling_agrees_phase1", 0, 1, Peer::first, pkt(1, 1), 0, 0},
        Case{"calling_agrees_phase2_same_ids", 0, 2, Peer::first, pkt(2, 1), 0, 0},
        Case{"calling_peer_in_phase0", 0, 1, Peer::first, pkt(0, 1), 1, 5},
        Case{"calling_peer_in_phase1", 0, 0, Peer::first, pkt(1, 1), 1, 6},
        Case{"calling_peer_in_phase2", 0, 0, Peer::first, pkt(2, 1), 1, 7},
        Case{"calling_id_a_differs", 0, 2, Peer::first, pkt(2, 1, 9), 1, 9},
        Case{"calling_id_b_differs", 0, 2, Peer::first, pkt(2, 1, 1, 9), 1, 9},
        Case{"calling_id_c_differs", 0, 2, Peer::first, pkt(2, 1, 1, 2, 0x0305), 1, 9},
        Case{"calling_id_d_differs", 0, 2, Peer::first, pkt(2, 1, 1, 2, 0x0304, 0x0406), 1, 9},
        Case{"calling_ids_ignored_before_phase2", 0, 1, Peer::first, pkt(1, 1, 9, 9, 9, 9), 0, 0},
        Case{"calling_same_role", 0, 0, Peer::first, pkt(0, 0), 1, 10},
        Case{"calling_refusal_byte", 0, 0, Peer::first, {222}, 1, 8},
        Case{"calling_phase_above_2_ignored", 0, 0, Peer::first, pkt(3, 1), 1, 0},
        Case{"calling_ten_bytes_ignored", 0, 0, Peer::first, {64, 0, 1, 1, 2, 4, 3, 6, 5, 0}, 1, 0},
        Case{"calling_eight_bytes_ignored", 0, 0, Peer::first, {64, 0, 1, 1, 2, 4, 3, 6}, 1, 0},
        Case{"calling_bad_mark_ignored", 0, 0, Peer::first, with_byte(pkt(0, 1), 0, 65), 1, 0},
        Case{"calling_silent_peer_ends_at_limit", 0, 0, Peer::silent, {}, 1, 0},
        Case{"calling_escape", 0, 0, Peer::silent, {}, 1, 0, true},
        Case{"answering_agrees_phase0", 1, 0, Peer::answer, pkt(0, 0), 0, 0},
        Case{"answering_agrees_phase2", 1, 2, Peer::answer, pkt(2, 0), 0, 0},
        Case{"answering_other_phase_no_status", 1, 0, Peer::answer, pkt(1, 0), 1, 0},
        Case{"answering_ids_differ_no_status", 1, 2, Peer::answer, pkt(2, 0, 7), 1, 0},
        Case{"answering_same_role_no_status", 1, 0, Peer::answer, pkt(0, 1), 1, 0},
        Case{"answering_refusal_no_status", 1, 0, Peer::answer, {222}, 1, 0},
        Case{"answering_escape_held", 1, 0, Peer::silent, {}, 1, 0, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
