// The network traffic counters and the diagnostics views. The views are not drawn yet; the
// counters are kept: every message sent or received, combined, per transport and per kind.
#pragma once

#include <cstdint>

struct NetPlayerInfo;

class NetDiagnostics {
public:
    struct Counter {
        uint32_t packets;
        uint32_t bytes;
    };
    enum { kNumIds = 256 };

    static void Reset();
    // options bit 4: over UDP, else TCP.
    static void CountSent(uint8_t id, uint32_t bytes, uint32_t options);
    static void CountReceived(uint8_t id, uint32_t bytes, uint32_t options);
    // The diagnostics views over the race; nothing is drawn yet.
    static void Draw() {}
    // One row of the player view.
    static void DrawPlayerRow(const NetPlayerInfo* player);

    static Counter GetSent(uint8_t id);
    static Counter GetReceived(uint8_t id);
    static Counter GetCombined();
};
