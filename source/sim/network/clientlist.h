// The client records of a network game and the list that keeps them: the server's list of its
// clients, which also finds the client an incoming connection belongs to.
#pragma once

#include <cstdint>

#include "source/sim/network/netlist.h"

namespace TARNCOMM {
class CONNECTION;
class CONNECTION_INET;
class CONNECTION_UDP;
}  // namespace TARNCOMM

// One client as the server knows it; a client keeps one of its server. Kept in memory only.
struct ClientRecord {
    int16_t m_id;                // the list's key
    uint32_t m_local;            // 1: the host's own client part, reached by direct calls
    uint32_t m_server;           // 1: the record describes a server
    uint32_t m_active;           // cleared once the client was sent a disconnect
    uint32_t m_motdSent;
    uint32_t m_lastReceiveTime;  // milliseconds of Net::GetTime
    uint8_t m_lastSentId;
    uint32_t m_lastSendTime;
    uint8_t m_lastReceivedId;
    TARNCOMM::CONNECTION_INET* m_tcp;
    TARNCOMM::CONNECTION_UDP* m_udp;
    char m_address[256];  // the peer's address text
    uint16_t m_udpPort;   // the peer's UDP port
    uint32_t m_acceptTime;  // when the server took the client's stream (Net::GetTime)
};

class ClientList : public NetList {
public:
    ClientList();

    // The client id.
    int Match(const void* key, const void* record) override;
    // 1 when the record holds the connection. A datagram connection names the sender of its
    // last datagram, which must also be the record's address and UDP port.
    virtual int MatchConnection(const TARNCOMM::CONNECTION* connection, const ClientRecord* record);
    // For Get and Remove with a connection as the key.
    NetListMatcher* GetConnectionMatcher() { return &m_connectionMatcher; }

private:
    class ConnectionMatcher : public NetListMatcher {
    public:
        explicit ConnectionMatcher(ClientList& list) : m_list(list) {}
        int Match(const void* key, const void* record) override;

    private:
        ClientList& m_list;
    };
    ConnectionMatcher m_connectionMatcher{*this};
};
