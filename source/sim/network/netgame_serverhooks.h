// What the connection handler and the player table ask of the server: its client list, its
// next client id, its message handler and the removal and disconnection of a client. The
// server's own system will hold these; until it does they live here with the least behaviour.
#pragma once

#include <cstdint>
#include <vector>

class ClientList;
struct ClientRecord;

// The server's list of its clients' records.
ClientList* Server_GetClientList();
// The next client id (1 first), raised by one on every call.
int16_t Server_NextClientId();
// The server's handler of a client's message. Until it handles them, messages are kept (the
// latest 64) for whoever checks what arrived.
void Server_ProcessMessage(ClientRecord* record, const uint8_t* data, uint32_t length);
struct ServerHeard {
    int16_t clientId;
    std::vector<uint8_t> bytes;
};
std::vector<ServerHeard> Server_GetHeard();
// Removes one player of the connection from the player table; 0 when none was left.
int Server_RemovePlayer(int16_t connectionId);
// Sends MSG_SERVER_DISCONNECT with the reason and closes the record's connections.
void Server_DisconnectConnection(ClientRecord* record, uint32_t reason);
// Tests: an empty client list, no kept messages, client ids from 1 again.
void Server_ResetHooks();
