// What the servers and clients of a test sent and heard, kept through the network tap that the
// test binary installs at start-up (the game installs none).
#pragma once

#include <cstdint>
#include <vector>

class Client;
class Server;

namespace nettest {

struct SentMessage {
    int16_t clientId;  // -1 for a broadcast
    std::vector<uint8_t> bytes;
    uint32_t flags;
};
struct HeardMessage {
    int16_t clientId;
    std::vector<uint8_t> bytes;
};

// A server's sends, the latest 256, and the messages handed to its ProcessMessage, the latest 64.
std::vector<SentMessage> Sent(const Server* s);
std::vector<HeardMessage> Heard(const Server* s);
// How many messages of the kind the server sent to the client record since the last clear.
uint32_t SentCount(const Server* s, int16_t clientId, uint8_t kind);
void ClearSent(const Server* s);
// An empty client list, client ids from 1 again, nothing sent or heard.
void ResetClients(Server* s);

// A client's sends, the latest 64, kept only from its first ClearSent on; what it heard, the
// latest 64.
std::vector<std::vector<uint8_t>> Sent(const Client* c);
std::vector<uint32_t> SentOptions(const Client* c);
void ClearSent(const Client* c);
std::vector<std::vector<uint8_t>> Received(const Client* c);

}  // namespace nettest
