// MODULE_MULTIPLEXOR: hands a listening datagram connection's traffic to per-peer connections.
// Until its peer table is built it passes packets through untouched.
#pragma once
#include "cmn/comm/module.h"

namespace TARNCOMM {

class MODULE_MULTIPLEXOR : public MODULE {
public:
    MODULE_MULTIPLEXOR() : MODULE(MODULE_TYPE_MULTIPLEXOR) {}
    MODULE* Clone() override { return new MODULE_MULTIPLEXOR(); }
};

}  // namespace TARNCOMM
