// Moves packets between the layers of a connection's stack. PassDown and PassUp hand a packet to
// the neighbour's SendDown or ReceiveUp; below the lowest module the connection's driver takes it,
// above the highest the connection itself. Without a connection both return false, even when a
// neighbour is set.
#define TARN_ASSERT_FILE "cmn\\module"
#include "cmn/comm/module.h"

#include "cmn/comm/connection.h"
#include "cmn/comm/driver.h"

namespace TARNCOMM {

MODULE::MODULE(int32_t type) : COMM_BASE_OBJECT(COMM_TYPE_MODULE), m_moduleType(type) {}

MODULE::~MODULE() {
    if (m_pConnection) m_pConnection->RemoveModule(this);
}

int32_t MODULE::SetMode(int32_t mode) {
    int32_t old = m_mode;
    m_mode = mode;
    return old;
}

// The copy takes over the type alone: it has no connection or neighbours and starts in active
// mode.
MODULE* MODULE::Clone() { return new MODULE(m_moduleType); }

CONNECTION* MODULE::SetConnection(CONNECTION* connection) {
    CONNECTION* old = m_pConnection;
    m_pConnection = connection;
    return old;
}

MODULE* MODULE::SetUpper(MODULE* module) {
    MODULE* old = m_pUpper;
    m_pUpper = module;
    return old;
}

bool MODULE::PassDown(PACKET* packet) {
    if (!m_pConnection) return false;
    if (!m_pLower) return m_pConnection->DriverSend(packet) > 0;
    return m_pLower->SendDown(packet);
}

bool MODULE::PassUp(PACKET* packet) {
    if (!m_pConnection) return false;
    if (!m_pUpper) return m_pConnection->DeliverUp(packet);
    return m_pUpper->ReceiveUp(packet);
}

int32_t MODULE::GetTotalHeaderSize() const {
    int32_t total = 0;
    // Modules above this one are left out: their headers are already in the packet when it gets
    // here.
    for (const MODULE* m = this; m; m = m->GetLower()) total += m->GetHeaderSize();
    if (m_pConnection && m_pConnection->GetDriver()) total += m_pConnection->GetDriver()->GetHeaderSize();
    return total;
}

}  // namespace TARNCOMM
