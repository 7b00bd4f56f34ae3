#include "source/sim/network/netmessage.h"

void NetMessage::OnReceive(TARNCOMM::CONNECTION*, const uint8_t*, uint32_t) {}
void NetMessage::OnConnected(TARNCOMM::CONNECTION*) {}
void NetMessage::OnNewConnection(TARNCOMM::CONNECTION*) {}
void NetMessage::OnConnectionLost(TARNCOMM::CONNECTION*) {}
