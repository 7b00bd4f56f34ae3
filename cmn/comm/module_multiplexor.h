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

    CONNECTION_INET* m_pListenerConnection = nullptr;
    // Made for the listener itself (not cloned for one of its peers): its end is the peers' end.
    bool m_ownsPeers = false;
};

}  // namespace TARNCOMM
