// CONNECTION_UDP: a datagram connection, online from construction. Every datagram that arrives
// makes its sender the remote address, so a plain Send answers the last sender.
#pragma once
#include "cmn/comm/connection_inet.h"

namespace TARNCOMM {

class CONNECTION_UDP : public CONNECTION_INET {
public:
    CONNECTION_UDP(const CONNECTION_INFO* info, COMM_CALLBACK* callback);
    CONNECTION_UDP(const CONNECTION_UDP& source);
    ~CONNECTION_UDP() override;
    int32_t Notify(int32_t event, COMM_PARAM first, COMM_PARAM second, COMM_BASE_OBJECT* sender) override;
    CONNECTION* Clone() override;
    uint32_t SendTo(const void* data, int32_t length, const char* host, uint16_t port);
    uint32_t SendBroadcast(const void* data, int32_t length, uint16_t port);
};

}  // namespace TARNCOMM
