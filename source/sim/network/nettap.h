// Where a watcher sees every message a server or a client sends and hears. The game installs no
// tap, so a message pays one pointer check; tests install one to see what went out and came in.
#pragma once

#include <cstdint>

enum NetTapSide : uint8_t { NETTAP_SERVER, NETTAP_CLIENT };

class NetTap {
public:
    // owner: the server or client, side which of them. clientId: the server's client (-1 for a broadcast, and for
    // whatever a client sends or hears). flags: the send's flags or option.
    virtual void OnSent(const void* owner, NetTapSide side, int16_t clientId, const uint8_t* bytes, uint32_t length, uint32_t flags) = 0;
    virtual void OnHeard(const void* owner, NetTapSide side, int16_t clientId, const uint8_t* bytes, uint32_t length) = 0;
    // The owner is destroyed: whatever the tap kept of it goes.
    virtual void OnGone(const void* owner) = 0;

protected:
    ~NetTap() = default;
};

// Null takes the tap out. Set it while no server or client runs.
void NetTap_Set(NetTap* tap);
NetTap* NetTap_Get();
