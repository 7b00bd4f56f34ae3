// MODULE: one protocol layer in a connection's stack. Packets going out enter at the top and
// travel down, each module writing its header in front; packets coming in travel up. A null
// packet sent down is a tick that runs the modules' timers.
#pragma once
#include <cstdint>

#include "cmn/comm/comm.h"

namespace TARNCOMM {

class CONNECTION;
class PACKET;

enum : int32_t { MODULE_TYPE_LLPACKET = 1, MODULE_TYPE_PACKETIZER = 2, MODULE_TYPE_MULTIPLEXOR = 3 };
enum : int32_t { MODULE_MODE_ACTIVE = 1, MODULE_MODE_BYPASS = 2 };

class MODULE : public COMM_BASE_OBJECT {
public:
    explicit MODULE(int32_t type);
    ~MODULE() override;
    MODULE(const MODULE&) = delete;
    MODULE& operator=(const MODULE&) = delete;

    virtual int32_t GetType() const { return m_moduleType; }
    virtual int32_t GetMode() const { return m_mode; }
    virtual int32_t SetMode(int32_t mode);
    virtual int32_t Activate() { return SetMode(MODULE_MODE_ACTIVE); }
    virtual int32_t Bypass() { return SetMode(MODULE_MODE_BYPASS); }
    virtual bool Reset() { return true; }
    virtual MODULE* Clone();
    virtual CONNECTION* GetConnection() const { return m_pConnection; }
    virtual CONNECTION* SetConnection(CONNECTION* connection);
    virtual MODULE* GetUpper() const { return m_pUpper; }
    virtual MODULE* SetUpper(MODULE* module);
    virtual MODULE* GetLower() const { return m_pLower; }
    virtual void SetLower(MODULE* module) { m_pLower = module; }
    virtual bool SendDown(PACKET* packet) { return PassDown(packet); }
    virtual bool ReceiveUp(PACKET* packet) { return PassUp(packet); }
    virtual bool PassDown(PACKET* packet);
    virtual bool PassUp(PACKET* packet);
    virtual int32_t GetHeaderSize() const { return 0; }
    virtual int32_t GetTotalHeaderSize() const;

protected:
    bool IsBypassed() const { return m_mode == MODULE_MODE_BYPASS; }

private:
    int32_t m_moduleType;
    CONNECTION* m_pConnection = nullptr;
    MODULE* m_pUpper = nullptr;
    MODULE* m_pLower = nullptr;
    int32_t m_mode = MODULE_MODE_ACTIVE;
};

}  // namespace TARNCOMM
