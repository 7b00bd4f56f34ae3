// Fuzz targets of the comm layer: a peer's byte stream through a connection's packetizer, a
// peer's datagrams through the reliable datagram layer, and many senders' datagrams through a
// listener's multiplexor.
#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "cmn/comm/comm_api.h"
#include "cmn/comm/connection.h"
#include "cmn/comm/connection_udp.h"
#include "cmn/comm/driver.h"
#include "cmn/comm/module_llpacket.h"
#include "cmn/comm/module_multiplexor.h"
#include "cmn/comm/module_packetizer.h"
#include "cmn/comm/packet.h"
#include "cmn/tarn/memstd.h"
#include "tools/fuzz/fuzz.h"

namespace {

using fuzz::Bytes;
using namespace TARNCOMM;

class Discard : public COMM_CALLBACK {
public:
    int32_t Notify(int32_t event, COMM_PARAM, COMM_PARAM second, COMM_BASE_OBJECT*) override {
        if (event == COMM_EVENT_RECEIVED && second > MODULE_PACKETIZER::kMaxMessage) std::abort();
        return 0;
    }
};

Bytes Chunk(uint32_t id, uint32_t total, uint16_t index, uint16_t size) {
    PACKETIZER_HEADER h = {MODULE_PACKETIZER::kMagic, id, total, index, size, {0, 0, 0, 0}};
    Bytes b(20 + size, uint8_t(index + 1));
    MODULE_PACKETIZER::EncodeHeader(h, b.data());
    return b;
}

std::vector<Bytes> StreamSeeds() {
    Bytes two = Chunk(1, 30, 0, 20);
    Bytes second = Chunk(1, 30, 1, 10);
    two.insert(two.end(), second.begin(), second.end());
    Bytes one = Chunk(2, 5, 0, 5);
    one.insert(one.begin(), 7);  // the first byte is the segment length
    two.insert(two.begin(), 3);
    return {one, two};
}

CONNECTION* Receiver() {
    static Discard discard;
    static CONNECTION* connection = [] {
        if (!MEMCLASS_get(0)) MEM_initsize(16 << 20);
        COMM_SETTINGS manual = {0, 0};
        COMM_init(&manual);
        CONNECTION_INFO info;
        info.m_queued = 0;
        return new CONNECTION(COMM_FAMILY_INET, COMM_PROTOCOL_TCP, &info, &discard);
    }();
    return connection;
}

// The stream is cut into segments of the first byte's length (1 to 256), as reads deliver it.
FUZZ_TARGET(packetizer, "packetizer", StreamSeeds) {
    if (size < 1) return;
    CONNECTION* connection = Receiver();
    connection->Reset();
    connection->SetState(CONNECTION_STATE_ONLINE);
    size_t piece = size_t(data[0]) + 1;
    for (size_t at = 1; at < size; at += piece) {
        size_t n = size - at < piece ? size - at : piece;
        connection->Notify(COMM_EVENT_RECEIVED, COMM_PARAM(data + at), COMM_PARAM(n), connection);
    }
}

// ---- the reliable datagram layer ----

const uint16_t kReliableEntrySize = 64;

class ReliableSink : public COMM_CALLBACK {
public:
    int32_t Notify(int32_t event, COMM_PARAM, COMM_PARAM second, COMM_BASE_OBJECT*) override {
        if (event == COMM_EVENT_RECEIVED && second > kReliableEntrySize) std::abort();
        return 0;
    }
};

// Takes every datagram the layer sends (acknowledgements, replies) and drops it.
class DiscardDriver : public DRIVER {
public:
    DiscardDriver() : DRIVER(5) {}
    bool Open(CONNECTION*) override { return true; }
    bool Close(CONNECTION*) override { return true; }
    int32_t Send(CONNECTION*, PACKET* packet) override { return packet->GetLength(); }
    bool ServiceBlock(CONNECTION_POOL*) override { return true; }
};

Bytes Framed(const std::vector<Bytes>& datagrams) {
    Bytes out;
    for (const Bytes& d : datagrams) {
        out.push_back(uint8_t(d.size()));
        out.insert(out.end(), d.begin(), d.end());
    }
    return out;
}

Bytes ReliableDatagram(uint32_t sequence, uint32_t link, uint8_t flags, const std::vector<std::string>& subPackets) {
    Bytes out(12);
    LLPACKET_HEADER h = {sequence, link, flags, {0, 0, 0}};
    MODULE_LLPACKET::EncodeHeader(h, out.data());
    for (const std::string& s : subPackets) {
        out.push_back(uint8_t(s.size()));
        out.push_back(uint8_t(s.size() >> 8));
        out.insert(out.end(), s.begin(), s.end());
    }
    return out;
}

std::vector<Bytes> DatagramSeeds() {
    Bytes request = ReliableDatagram(0, 0x42, 0x08, {});
    return {Framed({request, ReliableDatagram(1, 0x42, 2, {"two", "three"}), ReliableDatagram(0, 0x42, 1, {"one"})}),
            Framed({request, ReliableDatagram(0, 0x42, 3, {"a", "bb", "ccc"}), ReliableDatagram(2, 0x42, 0x05, {}),
                    ReliableDatagram(0, 0, 0x10, {}), ReliableDatagram(0, 0, 0x14, {})})};
}

// The comm layer started once, and a driver that sends nowhere.
DiscardDriver* ReliableDriver() {
    Receiver();
    return new DiscardDriver();
}

// A datagram connection through the reliable layer alone, eight slots.
CONNECTION_INFO ReliableInfo() {
    CONNECTION_INFO info;
    info.m_usePacketizer = 0;
    info.m_useLLPacket = 1;
    info.m_llpacketSlots = 8;
    info.m_llpacketEntrySize = kReliableEntrySize;
    info.m_queued = 0;
    return info;
}

// Each datagram is preceded by its length byte. A fresh passive connection per run: the
// layer's windows carry state from one datagram to the next.
FUZZ_TARGET(llpacket, "llpacket", DatagramSeeds) {
    static ReliableSink sink;
    static DiscardDriver* driver = ReliableDriver();
    CONNECTION_INFO info = ReliableInfo();
    auto* connection = new CONNECTION(COMM_FAMILY_INET, COMM_PROTOCOL_UDP, &info, &sink);
    connection->SetDriver(driver);
    connection->SetConnected(0);
    for (size_t at = 0; at < size;) {
        size_t n = data[at++];
        if (n > size - at) n = size - at;
        if (n > 0) connection->Notify(COMM_EVENT_RECEIVED, COMM_PARAM(data + at), COMM_PARAM(n), connection);
        at += n;
    }
    delete connection;
}

// ---- a listener's multiplexor ----

// Each datagram: its sender (a port byte), its length byte, its bytes.
Bytes FromSenders(const std::vector<std::pair<uint8_t, Bytes>>& datagrams) {
    Bytes out;
    for (const auto& d : datagrams) {
        out.push_back(d.first);
        out.push_back(uint8_t(d.second.size()));
        out.insert(out.end(), d.second.begin(), d.second.end());
    }
    return out;
}

std::vector<Bytes> SenderSeeds() {
    Bytes request = ReliableDatagram(0, 0x42, 0x08, {});
    Bytes other = ReliableDatagram(9, 0x43, 0x08, {});
    return {FromSenders({{1, request}, {1, ReliableDatagram(0, 0x42, 1, {"hello"})}, {2, other},
                         {2, ReliableDatagram(9, 0x43, 2, {"a", "b"})}, {1, ReliableDatagram(0, 0x44, 0x08, {})},
                         {3, ReliableDatagram(0, 0x42, 1, {"stranger"})}})};
}

// A fresh listener per run, ticked after every datagram: its peers are made, fed, released and
// ended as the datagrams lead them.
FUZZ_TARGET(multiplexor, "multiplexor", SenderSeeds) {
    static ReliableSink sink;
    static DiscardDriver* driver = ReliableDriver();
    CONNECTION_INFO info = ReliableInfo();
    info.m_pDriver = driver;
    auto* listener = new CONNECTION_UDP(&info, &sink);
    listener->SetConnected(0);
    listener->PushModule(new MODULE_MULTIPLEXOR(listener, 1));
    for (size_t at = 0; at + 2 <= size;) {
        sockaddr_in from = {};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        from.sin_port = htons(uint16_t(40000 + data[at]));
        size_t n = data[at + 1];
        at += 2;
        if (n > size - at) n = size - at;
        listener->SetRemote(&from);
        if (n > 0) listener->Notify(COMM_EVENT_RECEIVED, COMM_PARAM(data + at), COMM_PARAM(n), listener);
        at += n;
        listener->Update();
    }
    delete listener;
}

}  // namespace
