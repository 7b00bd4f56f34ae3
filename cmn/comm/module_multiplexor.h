// MODULE_MULTIPLEXOR: turns a listening datagram connection into one connection per peer. At
// the bottom of the listener it hands each arriving datagram to the connection of its sender,
// made on first contact, so that every peer gets its own reliable link and its own events; at
// the bottom of a peer it sends through the listener's socket to that peer. Peers have no driver
// of their own: the listener's ticks drive them, and they end with their listener.
#pragma once
#include "cmn/comm/module.h"

namespace TARNCOMM {

class CONNECTION_INET;

class MODULE_MULTIPLEXOR : public MODULE {
public:
    // A listener keeps at most this many peers; a peer that has not linked this long after it
    // was made goes offline.
    enum : int32_t { kMaxPeers = 64 };
    enum : uint32_t { kLinkDeadlineMs = 5000 };

    // With a bypass request every other module of the listener passes packets through, so the
    // listener itself only demultiplexes.
    MODULE_MULTIPLEXOR(CONNECTION* connection, int32_t bypassRequest);
    ~MODULE_MULTIPLEXOR() override;
    MODULE* Clone() override;
    bool SendDown(PACKET* packet) override;
    bool ReceiveUp(PACKET* packet) override;

    CONNECTION_INET* FindPeer();
    CONNECTION_INET* CreatePeer();
    void UpdatePeers();
    CONNECTION_INET* GetListener() const { return m_pListenerConnection; }

    // A multiplexed peer: an internet datagram connection without driver, with a multiplexor
    // that sends through some other connection, its listener.
    static bool IsPeer(const CONNECTION* connection);
    static CONNECTION_INET* ListenerOf(const CONNECTION* peer);

private:
    MODULE_MULTIPLEXOR(CONNECTION_INET* listener);
    void DestroyPeers();
    int32_t CountPeers() const;
    static bool IsLinkRequest(const PACKET* packet);

    CONNECTION_INET* m_pListenerConnection = nullptr;
    // Made for the listener itself (not cloned for one of its peers): its end is the peers' end.
    bool m_ownsPeers = false;
    uint32_t m_madeAt = 0;      // a peer's: when its first datagram made it
    bool m_fullLogged = false;  // a listener's: the refusal of a full house was logged
};

}  // namespace TARNCOMM
