// Two reliable connections, a connected one and the listener's peer for it, over loopback
// sockets that lose, hold back and repeat datagrams.
#include <deque>
#include <string>

#include "cmn/comm/commtestkit.h"
#include "cmn/comm/connection_udp.h"
#include "cmn/comm/module_llpacket.h"
#include "cmn/comm/module_multiplexor.h"

namespace reliable_delivery_test {

using namespace TARNCOMM;
using namespace commtest;

// Loses one data or acknowledgement datagram in five, holds one in five back behind the next
// three sends and sends one in eleven twice. Handshakes and pings pass untouched: the layer's
// keep-alive gives a link up after four lost pings in its whole life, which is not what these
// tests are about.
class LossyLayer : public Sock::Layer {
public:
    int sendto(Sock::SOCKET s, const void* data, int length, int flags, const sockaddr_in* to) override {
        auto* bytes = static_cast<const uint8_t*>(data);
        bool spared = length < 12 || (bytes[8] & 0xF8) != 0;
        uint32_t r = Next();
        if (!spared && r % 5 == 0) {
            ++lost;
        } else if (!spared && r % 5 == 1) {
            held.push_back({s, *to, std::vector<uint8_t>(bytes, bytes + length), 0});
            ++reordered;
        } else {
            Layer::sendto(s, data, length, flags, to);
            if (!spared && r % 11 == 0) Layer::sendto(s, data, length, flags, to);
        }
        Release();
        return length;
    }
    int lost = 0;
    int reordered = 0;

private:
    struct HELD {
        Sock::SOCKET s;
        sockaddr_in to;
        std::vector<uint8_t> bytes;
        int age;
    };
    uint32_t Next() {
        m_seed = m_seed * 1103515245u + 12345u;
        return m_seed >> 16;
    }
    void Release() {
        for (HELD& h : held) ++h.age;
        while (!held.empty() && held.front().age > 3) {
            Layer::sendto(held.front().s, held.front().bytes.data(), int(held.front().bytes.size()), 0, &held.front().to);
            held.pop_front();
        }
    }
    std::deque<HELD> held;
    uint32_t m_seed = 7;
};

class ReliableDeliveryTest : public CommTest {
protected:
    LossyLayer lossy;
    void SetUp() override {
        settings = {0, 0};
        CommTest::SetUp();
        Sock::SetLayer(&lossy);
    }
    static CONNECTION_INFO Reliable() {
        CONNECTION_INFO info;
        info.m_usePacketizer = 0;
        info.m_useLLPacket = 1;
        return info;
    }
    static std::string Message(const char* side, int i) {
        char head[16];
        std::snprintf(head, sizeof(head), "%s%03d:", side, i);
        return head + std::string(size_t(i * 7 % 300), char('a' + i % 26));
    }
    static std::vector<std::string> ReceivedBy(RecordingCallback& events, CONNECTION* c) {
        std::vector<std::string> out;
        for (const EVENT& e : events.Of(COMM_EVENT_RECEIVED))
            if (e.sender == c) out.emplace_back(e.data.begin(), e.data.end());
        return out;
    }
    // Sub-packets sent and not acknowledged yet.
    static uint32_t InFlight(CONNECTION* c) {
        auto* m = static_cast<MODULE_LLPACKET*>(c->FindModule(MODULE_TYPE_LLPACKET));
        return m->GetSendQueue()->GetNext() - m->GetSendQueue()->GetBase();
    }
};

TEST_F(ReliableDeliveryTest, EveryMessageArrivesOnceAndInOrder) {
    const int kMessages = 60;
    RecordingCallback serverEvents, clientEvents;
    CONNECTION_INFO info = Reliable();
    auto* listener = new CONNECTION_UDP(&info, &serverEvents);
    ASSERT_TRUE(listener->Listen(nullptr, 0));
    auto* client = new CONNECTION_UDP(&info, &clientEvents);
    ASSERT_TRUE(client->Connect("127.0.0.1", listener->GetLocalPort(), 0));

    std::vector<std::string> up, down;
    for (int i = 0; i < kMessages; ++i) {
        up.push_back(Message("up", i));
        down.push_back(Message("down", i));
    }
    CONNECTION* peer = nullptr;
    size_t sentUp = 0, sentDown = 0;
    // A side sends its next message while its window has room to spare: a sender whose window
    // is full waits on acknowledgements alone, and a lost one is not made good until new data
    // goes out.
    for (int pass = 0; pass < 40000; ++pass) {
        if (sentUp < up.size() && InFlight(client) < 8) {
            client->Send(up[sentUp].data(), int32_t(up[sentUp].size()));
            ++sentUp;
        }
        if (!peer && serverEvents.CountOf(COMM_EVENT_NEW_CONNECTION) == 1)
            peer = reinterpret_cast<CONNECTION*>(serverEvents.Of(COMM_EVENT_NEW_CONNECTION)[0].first);
        if (peer && sentDown < down.size() && InFlight(peer) < 8) {
            peer->Send(down[sentDown].data(), int32_t(down[sentDown].size()));
            ++sentDown;
        }
        COMM_update();
        if (peer && ReceivedBy(serverEvents, peer).size() >= up.size() &&
            ReceivedBy(clientEvents, client).size() >= down.size())
            break;
        THREAD_sleep(10);
    }
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(ReceivedBy(serverEvents, peer), up);
    EXPECT_EQ(ReceivedBy(clientEvents, client), down);
    EXPECT_GT(lossy.lost, 10);
    EXPECT_GT(lossy.reordered, 10);
    EXPECT_EQ(clientEvents.CountOf(COMM_EVENT_DISCONNECTED), 0);
    COMM_releaseconnection(client);
    COMM_releaseconnection(listener);
    Sock::SetLayer(nullptr);
}

}  // namespace reliable_delivery_test
