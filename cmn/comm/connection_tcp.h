// CONNECTION_TCP: a stream connection. A listening one turns each accepted stream into a peer
// connection of its own, announced to the callback as event 2 on the driver's thread.
#pragma once
#include "cmn/comm/connection_inet.h"

namespace TARNCOMM {

class CONNECTION_TCP : public CONNECTION_INET {
public:
    CONNECTION_TCP(const CONNECTION_INFO* info, COMM_CALLBACK* callback);
    CONNECTION_TCP(const CONNECTION_TCP& source) : CONNECTION_INET(source) {}
    ~CONNECTION_TCP() override;
    int32_t Notify(int32_t event, COMM_PARAM first, COMM_PARAM second, COMM_BASE_OBJECT* sender) override;
};

}  // namespace TARNCOMM
