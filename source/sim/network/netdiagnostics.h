// The network traffic counters and the diagnostics views drawn over the race: a frame-rate line,
// a traffic table, a player table and a car table, each switched on by a network preference, or
// with "editobjs" the props' object editor. It also names the network enumerations for logs and
// tables.
#pragma once

#include <cstdint>

#include "source/sim/network/netstat.h"

class GDC;
struct NetPlayerInfo;

class NetDiagnostics {
public:
    enum { kNumMessageIds = 57, kTextSize = 1024 };
    // Counter indices: the three totals follow the message ids.
    enum { kStatTcp = kNumMessageIds, kStatUdp, kStatCombined, kNumStats };

    // Names the counters.
    static void Init();
    static void Reset();
    // options bit 4: over UDP, else TCP. Ids 57 and up count under id 0.
    static void CountSent(uint8_t id, uint32_t bytes, uint32_t options);
    static void CountReceived(uint8_t id, uint32_t bytes, uint32_t options);
    static const NetStat& GetStat(int index);
    static const NetStat& GetMessageStat(uint8_t id) { return GetStat(id < kNumMessageIds ? id : 0); }
    static const NetStat& GetCombined() { return GetStat(kStatCombined); }

    // Draws the views the preferences ask for; remembers the context for DrawText.
    static void Draw(GDC* dc);
    // White text in the "Plist" font at (x, y), cut to the text buffer; nothing before Draw gave a
    // context.
    static void DrawText(int x, int y, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // One row of the player view, at the current row.
    static void DrawPlayerRow(const NetPlayerInfo* player);
    // Forgets the context (the race interface is gone).
    static void ForgetContext();

    static const char* GetMessageName(int id);
    // The three state names are given without their family prefix, in one buffer per family
    // that the next call for the same family overwrites.
    static const char* GetClientStateName(int state);
    static const char* GetNetGameStateName(int state);
    static const char* GetPosStateName(int state);
};
