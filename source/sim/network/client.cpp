#include "source/sim/network/client.h"

#include "source/sim/network/messages.h"
#include "source/sim/network/netmessage.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/system_init/systemmanager.h"

void Client::SendConnect() {
    MsgClientConnect msg{};
    msg.connectionId = uint16_t(m_record.m_id);
    msg.version = NET_PROTOCOL_VERSION;
    std::memcpy(msg.name, m_name, sizeof(msg.name));
    std::memcpy(msg.password, m_password, sizeof(msg.password));
    const std::vector<uint8_t> bytes = NetMsg_Build(msg);
    Network::SendMessage(&m_record, bytes.data(), uint32_t(bytes.size()), NET_SEND_TCP);
}

void Client::CheckWatchCar() {
    CallTrace_Note("Client::CheckWatchCar");
    GameRules* rules = systemManager() ? gameRules() : nullptr;
    if (!rules || rules->GetNumCars() == 0) Disconnect(16);
}
