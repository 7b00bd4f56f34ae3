#include "source/sim/network/clientlist.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>

#include "cmn/comm/comm_api.h"
#include "cmn/comm/connection_tcp.h"
#include "cmn/comm/connection_udp.h"
#include "source/sim/network/nettestkit_test.h"

namespace clientlist_test {

using namespace TARNCOMM;

class ClientListTest : public nettest::NetFixture {
protected:
    ClientListTest() : NetFixture("clientlist") {}
    void SetUp() override {
        NetFixture::SetUp();
        COMM_SETTINGS settings = {1, 0};
        ASSERT_TRUE(COMM_init(&settings));
        CONNECTION_INFO info;
        info.m_usePacketizer = 0;
        udp = new CONNECTION_UDP(&info, &events);
        tcp = new CONNECTION_TCP(nullptr, &events);
        // as the driver leaves it after a datagram from 127.0.0.1:9000
        sockaddr_in from = {};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        from.sin_port = htons(9000);
        udp->SetRemote(&from);
    }
    void TearDown() override {
        COMM_shutdown();
        NetFixture::TearDown();
    }
    ClientRecord Record(int16_t id, const char* address, uint16_t port) {
        ClientRecord r;
        // Everything not set below stays zero, including the rest of m_address.
        std::memset(&r, 0, sizeof(r));
        r.m_id = id;
        r.m_tcp = tcp;
        r.m_udp = udp;
        std::strcpy(r.m_address, address);
        r.m_udpPort = port;
        return r;
    }

    commtest::RecordingCallback events;
    CONNECTION_UDP* udp = nullptr;
    CONNECTION_TCP* tcp = nullptr;
};

TEST_F(ClientListTest, ADatagramMatchesOnlyTheRecordOfItsSender) {
    ClientList list;
    const struct {
        const char* address;
        uint16_t port;
        bool withUdp;
        int match;
    } cases[] = {
        {"127.0.0.1", 9000, true, 1},
        {"127.0.0.1", 9001, true, 0},
        {"127.0.0.2", 9000, true, 0},
        {"127.0.0.1", 9000, false, 0},
    };
    for (const auto& c : cases) {
        // Only the first case agrees in address, port and connection; each other case breaks one
        // of the three.
        ClientRecord r = Record(1, c.address, c.port);
        if (!c.withUdp) r.m_udp = nullptr;
        EXPECT_EQ(list.MatchConnection(udp, &r), c.match) << c.address << ":" << c.port;
    }
    // a stream is its record's by the connection alone
    ClientRecord r = Record(1, "10.0.0.1", 1);
    EXPECT_EQ(list.MatchConnection(tcp, &r), 1);
    r.m_tcp = nullptr;
    EXPECT_EQ(list.MatchConnection(tcp, &r), 0);
}

TEST_F(ClientListTest, ClientsAreFoundByIdAndByConnection) {
    ClientList list;
    // Both records share the UDP connection and the address, so only the port tells them apart:
    // 9000 is the sender's, and Get must return id 2.
    ClientRecord first = Record(1, "127.0.0.1", 9001);
    first.m_tcp = nullptr;
    ClientRecord second = Record(2, "127.0.0.1", 9000);
    second.m_tcp = nullptr;
    ASSERT_TRUE(list.Add(&first, "listnode"));
    ASSERT_TRUE(list.Add(&second, "listnode"));

    ClientRecord out;
    ASSERT_TRUE(list.Get(udp, &out, list.GetConnectionMatcher()));
    EXPECT_EQ(out.m_id, 2);
    // Neither record holds the stream, so the same matcher finds nothing.
    EXPECT_FALSE(list.Get(tcp, &out, list.GetConnectionMatcher()));
    // The id is all that ClientList::Match reads of a key, so the rest may stay zero.
    ClientRecord key = {};
    key.m_id = 1;
    ASSERT_TRUE(list.Get(&key, &out));
    EXPECT_EQ(out.m_udpPort, 9001);
    // one selection at most
    EXPECT_TRUE(list.SetSelection(&key, NETLIST_SELECT));
    key.m_id = 2;
    EXPECT_TRUE(list.SetSelection(&key, NETLIST_SELECT));
    EXPECT_EQ(list.GetSelectedCount(), 1);
    // Removal by connection takes record 2 alone and leaves record 1.
    EXPECT_TRUE(list.Remove(udp, list.GetConnectionMatcher()));
    EXPECT_EQ(list.Count(), 1);
}

}  // namespace clientlist_test
