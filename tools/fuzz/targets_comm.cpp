// Fuzz target of the comm layer: a peer's byte stream through a connection's packetizer.
#include <cstdlib>
#include <cstring>

#include "cmn/comm/comm_api.h"
#include "cmn/comm/connection.h"
#include "cmn/comm/module_packetizer.h"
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

}  // namespace
