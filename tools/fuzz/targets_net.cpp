// Fuzz targets of the network's messages: every kind's reader, the bit-packed car states, and a
// peer's packed states into a car's queue.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "source/game_objects/car/carnetstatequeue.h"
#include "source/sim/network/carbitstream.h"
#include "source/sim/network/messages.h"
#include "source/sim/network/netcarstate.h"
#include "tools/fuzz/fuzz.h"

namespace {

using fuzz::Bytes;

MsgSpam SampleSpam() {
    CarNetState s{};
    s.time = 1234;
    s.position[0] = 10.0f;
    s.position[1] = 2.0f;
    s.position[2] = -40.0f;
    s.orientation[0] = s.orientation[4] = s.orientation[8] = 1.0f;
    s.velocity[2] = 30.0f;
    s.angularVelocity[1] = 0.25f;
    s.flags = 0x21;
    MsgSpam spam{};
    spam.carIndex = 3;
    spam.state = PackCarState(s);
    return spam;
}

std::vector<Bytes> CarStateSeeds() { return {NetMsg_Build(SampleSpam())}; }

// Every whole state queued, then the queue drained: a taken state must be finite.
FUZZ_TARGET(carstate, "carstate", CarStateSeeds) {
    static CarNetStateQueue queue;
    queue.Reset();
    for (size_t at = 0; at + PackedCarState::kSize <= size; at += PackedCarState::kSize) {
        const PackedCarState packed = PackedCarState_Read(data + at);
        queue.PushState(packed);
        float position[3];
        std::memcpy(position, data + at + 4, sizeof(position));
        queue.PushPosition(packed.time ^ 1, position);
    }
    CarNetState s;
    int32_t kind = 0;
    while (queue.TakeState(0, 0, &s, &kind))
        for (float v : s.velocity)
            if (!std::isfinite(v)) std::abort();
}

std::vector<Bytes> MessageSeeds() {
    CarBitStream::SetDefaultQuantizers();
    std::vector<Bytes> seeds;
    MsgClientConnect connect{};
    connect.version = NET_PROTOCOL_VERSION;
    std::strcpy(connect.name, "racer");
    seeds.push_back(NetMsg_Build(connect));
    MsgServerChat chat{};
    std::strcpy(chat.text, "hello");
    seeds.push_back(NetMsg_Build(chat));
    MsgServerChatWide wide{};
    wide.text[0] = u'h';
    seeds.push_back(NetMsg_Build(wide));
    seeds.push_back(NetMsg_Build(MsgServerRacerUpdate{}));
    seeds.push_back(NetMsg_Build(MsgServerClientUpdate{}));
    seeds.push_back(NetMsg_Build(MsgServerGameData{}));
    ServerSpamBitStream server;
    server.Write(SampleSpam());
    seeds.emplace_back(server.GetBuffer(), server.GetBuffer() + server.GetNumBytes());
    ClientSpamBitStream client;
    client.Write(SampleSpam().state, 7);
    seeds.emplace_back(client.GetBuffer(), client.GetBuffer() + client.GetNumBytes());
    return seeds;
}

template <class T>
void ReadAs(const uint8_t* data, size_t size) {
    T msg;
    if (NetMsg_Read(data, uint32_t(size), &msg)) {
        // What was read must write back within the kind's length rule.
        const Bytes again = NetMsg_Build(msg);
        if (!NetMsg_Check(again.data(), uint32_t(again.size()))) std::abort();
    }
}

// A received message as every reader sees it.
FUZZ_TARGET(netmessage, "netmessage", MessageSeeds) {
    if (size > NET_MAX_MESSAGE_SIZE) return;
    CarBitStream::SetDefaultQuantizers();
    const uint32_t n = uint32_t(size);
    NetMsg_Check(data, n);
    ReadAs<MsgServerGameData>(data, size);
    ReadAs<MsgServerClientJoined>(data, size);
    ReadAs<MsgServerClientUpdate>(data, size);
    ReadAs<MsgServerClientRemove>(data, size);
    ReadAs<MsgServerRacerUpdate>(data, size);
    ReadAs<MsgServerConnectionControl>(data, size);
    ReadAs<MsgServerCarData>(data, size);
    ReadAs<MsgServerChat>(data, size);
    ReadAs<MsgServerStats>(data, size);
    ReadAs<MsgServerDisconnect>(data, size);
    ReadAs<MsgClientConnect>(data, size);
    ReadAs<MsgClientRequestCar>(data, size);
    ReadAs<MsgClientObserve>(data, size);
    ReadAs<MsgClientChat>(data, size);
    ReadAs<MsgClientAddConnection>(data, size);
    ReadAs<MsgClientGameState>(data, size);
    ReadAs<MsgClientRequestName>(data, size);
    ReadAs<MsgServerLapKO>(data, size);
    ReadAs<MsgLapCompletedStats>(data, size);
    ReadAs<MsgDirectedMessage>(data, size);
    ReadAs<MsgFocus>(data, size);
    ReadAs<MsgSpam>(data, size);
    ReadAs<MsgDistantSpam>(data, size);
    ReadAs<MsgSpamBlock>(data, size);
    ReadAs<MsgPing>(data, size);
    ReadAs<MsgPingReply>(data, size);
    ReadAs<MsgClientVote>(data, size);
    ReadAs<MsgPingReport>(data, size);
    ReadAs<MsgServerGhost>(data, size);
    ReadAs<MsgClientGhost>(data, size);
    ReadAs<MsgServerAddDummyCar>(data, size);
    ReadAs<MsgServerFormatMsg>(data, size);
    ReadAs<MsgServerChatWide>(data, size);
    ReadAs<MsgClientChatWide>(data, size);
    ReadAs<MsgServerRaceResultUpdate>(data, size);
    MsgSpam spam;
    ClientSpamBitStream client;
    client.Read(data, n, &spam);
    ServerSpamBitStream server;
    server.Read(data, n, &spam);
    MsgDistantSpam distant;
    ServerSmallSpamBitStream small;
    small.Read(data, n, &distant);
}

}  // namespace
