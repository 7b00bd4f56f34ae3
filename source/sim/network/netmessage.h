// NetMessage: the game's side of the comm layer's events. The connection manager calls it on the
// comm layer's service thread (a connect's OnConnected on the connecting thread). Until clients
// and servers handle messages it takes every event and does nothing with it.
#pragma once

#include <cstdint>

namespace TARNCOMM {
class CONNECTION;
}

class NetMessage {
public:
    virtual ~NetMessage() = default;
    virtual void OnReceive(TARNCOMM::CONNECTION* connection, const uint8_t* data, uint32_t length);
    virtual void OnConnected(TARNCOMM::CONNECTION* connection);
    virtual void OnNewConnection(TARNCOMM::CONNECTION* connection);
    virtual void OnConnectionLost(TARNCOMM::CONNECTION* connection);
};
