#include "source/sim/network/client.h"

#include "source/sim/network/messages.h"
#include "source/sim/network/netmessage.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/simulation/simulation.h"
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

void Client::SendGhost(int16_t clientId, uint8_t ticks) {
    MsgClientGhost msg{};
    msg.ghostedClientId = clientId;
    msg.senderId = m_clientId;
    msg.ticks = uint32_t(SimClock::Get().GetRaceTicks());
    msg.ghostTicks = ticks;
    const std::vector<uint8_t> bytes = NetMsg_Build(msg);
    Send(bytes.data(), int(bytes.size()));
}
