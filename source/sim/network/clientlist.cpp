/*
 * Compares client records for the server's list in two ways. Match looks at the ids and is the
 * list's own test; MatchConnection looks for the record that holds a connection, and
 * ConnectionMatcher hands the list's untyped key and record to it.
 */
#include "source/sim/network/clientlist.h"

#include <arpa/inet.h>

#include <cstring>

#include "cmn/comm/connection_udp.h"

using TARNCOMM::CONNECTION;
using TARNCOMM::CONNECTION_INET;

ClientList::ClientList() {
    NetListConfig config = {sizeof(ClientRecord), 0, 1, 1};
    SetConfig(&config);
}

int ClientList::Match(const void* key, const void* record) {
    return static_cast<const ClientRecord*>(key)->m_id == static_cast<const ClientRecord*>(record)->m_id;
}

int ClientList::MatchConnection(const CONNECTION* connection, const ClientRecord* record) {
    if (!connection || !record) return 0;
    const CONNECTION* candidate = nullptr;
    if (connection->GetProtocol() == TARNCOMM::COMM_PROTOCOL_TCP) {
        candidate = record->m_tcp;
    } else if (connection->GetProtocol() == TARNCOMM::COMM_PROTOCOL_UDP) {
        // every client sends to the one listening socket: the sender tells them apart
        if (!record->m_udp) return 0;
        auto* inet = static_cast<const CONNECTION_INET*>(connection);
        if (std::strcmp(record->m_address, inet->GetAddressText()) != 0) return 0;
        // The socket address keeps its port in network byte order and the record in host order,
        // hence ntohs.
        if (record->m_udpPort != ntohs(inet->GetRemote()->sin_port)) return 0;
        candidate = record->m_udp;
    }
    // A fitting address and port are not enough: the record must also hold this very connection.
    return candidate && candidate == connection ? 1 : 0;
}

int ClientList::ConnectionMatcher::Match(const void* key, const void* record) {
    return m_list.MatchConnection(static_cast<const CONNECTION*>(key), static_cast<const ClientRecord*>(record));
}
