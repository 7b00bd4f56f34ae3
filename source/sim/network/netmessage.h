// NetMessage: the game's side of the comm layer's events, and the routing every sender uses.
// The connection manager calls the handler on the comm layer's service thread (a connect's
// OnConnected on the connecting thread). On a machine that hosts it routes to the server's
// handler, elsewhere to the client's. When both ends are on this machine (the host's own
// player) messages never touch a socket: the peer's handler runs on the sender's thread.
#pragma once

#include <cstdint>

#include "source/sim/network/clientlist.h"

namespace TARNCOMM {
class CONNECTION;
}

class NetMessage {
public:
    virtual ~NetMessage() = default;
    virtual void OnReceive(TARNCOMM::CONNECTION* connection, const uint8_t* data, uint32_t length);
    virtual void OnConnected(TARNCOMM::CONNECTION* connection);
    virtual void OnNewConnection(TARNCOMM::CONNECTION* connection);
    virtual void OnConnectionLost(TARNCOMM::CONNECTION* connection);

protected:
    // True while this machine hosts. A test with both ends in one process answers per end.
    virtual bool IsServerMachine();

private:
    void ReceiveAsServer(TARNCOMM::CONNECTION* connection, const uint8_t* data, uint32_t length);
    void ReceiveAsClient(TARNCOMM::CONNECTION* connection, const uint8_t* data, uint32_t length);
    void AddConnection(TARNCOMM::CONNECTION* connection, const uint8_t* data);
    void LoseAsServer(TARNCOMM::CONNECTION* connection);
    void LoseAsClient(TARNCOMM::CONNECTION* connection);
};

// A copy of a client record whose stream stays alive while the copy is in use: the service
// thread destroys a released stream only once no hold is left. Taken under the list's lock,
// where a record's stream is alive.
class HeldClientRecord {
public:
    struct ById {
        int16_t id;
    };
    // The record at the index (head first); false when there is none.
    HeldClientRecord(ClientList& list, int index);
    // The record of the client id; false when there is none.
    HeldClientRecord(ClientList& list, ById key);
    ~HeldClientRecord();
    HeldClientRecord(const HeldClientRecord&) = delete;
    HeldClientRecord& operator=(const HeldClientRecord&) = delete;
    explicit operator bool() const { return m_found; }
    ClientRecord& Get() { return m_record; }

private:
    void Hold();

    ClientRecord m_record;
    TARNCOMM::CONNECTION* m_held = nullptr;
    bool m_found = false;
};

// Every record of the list, head first, each held while the visitor has it: a sender on the
// main thread uses the list's records only so.
template <class Visit>
void ForEachHeldRecord(ClientList& list, Visit visit) {
    for (int i = 0;; ++i) {
        HeldClientRecord held(list, i);
        if (!held) return;
        visit(held.Get());
    }
}

namespace Network {

enum : uint32_t { kMaxMessageLength = 65536 };

// Sends over the record's TCP connection (option 0) or UDP connection (option 4; TCP when the
// record has none); option 1, wait until sent, never waits: the comm layer queues at once.
void SendMessage(ClientRecord* record, const uint8_t* data, uint32_t length, uint32_t options);
// A received message to the client's handler (a record of a server) or to the server's.
void DeliverToHandler(ClientRecord* record, const uint8_t* data, uint32_t length);
// On a machine that hosts: the local join, and true. Elsewhere a TCP connect to the address.
bool Connect(const char* address, uint16_t port);
// The local player's join on a machine that hosts.
void JoinLocalServer();
// A local record leaves at once; a network record's connections close and their loss arrives
// through the handler.
void CloseConnection(ClientRecord* record);
// Closes the streams whose client has not joined within a few seconds of their accept.
void CloseSilentConnections();
// One line of the log for a refusal: each connection logs each reason once.
void LogRefusal(TARNCOMM::CONNECTION* connection, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Lets the connection's refusals be logged again; null: every connection's.
void ForgetRefusals(const TARNCOMM::CONNECTION* connection);
// The peer's address text of a connection, for the log.
const char* GetConnectionAddress(TARNCOMM::CONNECTION* connection);

}  // namespace Network
