// The players of a network game: one record per player, authoritative on the server and a
// mirror on every client. The list is read and changed on the comm layer's service thread and on
// the main thread; each list operation takes the list's re-entrant lock, and the table's own
// find-change-update sequences hold it across the whole sequence.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "source/sim/network/netlist.h"
#include "source/sim/race/carslot.h"

struct ClientRecord;

// A player's state in the player table (the Client's own states share the numbering).
enum {
    CLIENT_STATE_NULL = 0,
    CLIENT_STATE_DISCONNECTED = 1,
    CLIENT_STATE_CONNECTING = 2,
    CLIENT_STATE_CONNECTFAILURE = 3,
    CLIENT_STATE_JOINING = 4,
    CLIENT_STATE_BOOTED = 5,
    CLIENT_STATE_JOINED = 6,
    CLIENT_STATE_LOADING = 7,
    CLIENT_STATE_OBSERVER = 8,
    CLIENT_STATE_RACER = 9,
    CLIENT_STATE_LEAVING = 10,
};

// One player of the network game. The server sends the record whole (MSG_SERVER_CLIENTUPDATE),
// so its layout is fixed; the message module reads and writes it field by field.
struct NetPlayerInfo {
    enum { kNameSize = 24 };
    int16_t clientId;      // the key of the table
    int16_t connectionId;  // the server's connection the player came on
    char name[kNameSize];  // always terminated
    int16_t carIndex;      // the game rules' car slot of the player's car, -1 none
    int16_t unused0;
    CarSlot carSlot;      // the car and settings the player chose
    int16_t state;        // CLIENT_STATE_
    int16_t gameState;    // the player's last reported network game state
    uint8_t carFlag;      // cleared whenever the car is released
    uint8_t unused1;
    int16_t winsOther, racesOther, winsKnockout, racesKnockout;
    int16_t unused2;
    int32_t ping;  // ms
    uint8_t unused3[20];

    // A record of a new player: car index -1, loading, everything else zero.
    static NetPlayerInfo Joined(int16_t clientId, const char* name, int16_t connectionId);
    void SetName(const char* text);
    // A car index the game rules' car slots can hold; -1 is none and fails too.
    bool HasCar() const { return carIndex >= 0 && carIndex < kMaxCars; }
};
static_assert(sizeof(NetPlayerInfo) == 168 && __builtin_offsetof(NetPlayerInfo, name) == 4 &&
                  __builtin_offsetof(NetPlayerInfo, carIndex) == 28 && __builtin_offsetof(NetPlayerInfo, carSlot) == 32 &&
                  __builtin_offsetof(NetPlayerInfo, state) == 128 && __builtin_offsetof(NetPlayerInfo, carFlag) == 132 &&
                  __builtin_offsetof(NetPlayerInfo, winsOther) == 134 && __builtin_offsetof(NetPlayerInfo, ping) == 144,
              "player record");

// The table. Records are keyed by the 16-bit client id; the default visit sends the record to
// the client record in the context as MSG_SERVER_CLIENTUPDATE.
class NetPlayerList : public NetList {
public:
    NetPlayerList();

    int Match(const void* key, const void* record) override;
    int Visit(void* record, int index, int selected, void* context) override;
    NetListMatcher* GetConnectionMatcher();
    // Removes one player of the connection (client record id); false when none was left.
    bool RemoveOneOfConnection(int16_t connectionId) { return Remove(&connectionId, GetConnectionMatcher()); }

    // Runs f(record) on the record of the key under the list's lock and writes it back; false
    // when no record matches. f must not call back into the table.
    template <class F>
    bool Change(int16_t clientId, F f, NetListMatcher* matcher = nullptr) {
        NetListLocked locked(*this);
        NetPlayerInfo player;
        if (!Get(&clientId, &player, matcher)) return false;
        f(player);
        return Set(&player.clientId, &player);
    }
};

// ---- visitors and matchers: one instance of each, walked under the list's lock ------------

// Context of CheckProgress: a record that is walked and whose reported state differs from
// value clears result; with racersOnly, records that are not racers are skipped.
struct CheckProgressContext {
    bool result;
    bool racersOnly;
    int16_t value;
};

class ApplyCarSlot : public NetListVisitor {
public:
    int Visit(void* record, int index, int selected, void* context) override;
};
class ReleaseCar : public NetListVisitor {
public:
    int Visit(void* record, int index, int selected, void* context) override;
};
class SetRemoteCarsAutomatic : public NetListVisitor {
public:
    int Visit(void* record, int index, int selected, void* context) override;
};
class CountRacers : public NetListVisitor {  // context: an int counter
public:
    int Visit(void* record, int index, int selected, void* context) override;
};
class CheckProgress : public NetListVisitor {  // context: CheckProgressContext
public:
    int Visit(void* record, int index, int selected, void* context) override;
};
class DumpPlayer : public NetListVisitor {
public:
    int Visit(void* record, int index, int selected, void* context) override;
};
class SendCarData : public NetListVisitor {
public:
    int Visit(void* record, int index, int selected, void* context) override;
};
class RelayCarState : public NetListVisitor {  // context: the network-driven car's index (int)
public:
    int Visit(void* record, int index, int selected, void* context) override;
};
class ClearToLoading : public NetListVisitor {
public:
    int Visit(void* record, int index, int selected, void* context) override;
};
class SendStats : public NetListVisitor {  // context: the ClientRecord to send to
public:
    int Visit(void* record, int index, int selected, void* context) override;
};
// Notes the visited players' connections; Run, after the walk, removes their players and
// disconnects them (reason 3).
class KickConnection : public NetListVisitor {
public:
    int Visit(void* record, int index, int selected, void* context) override;
    void Run();

private:
    std::mutex m_lock;
    std::vector<int16_t> m_pending;
};

class MatchName : public NetListMatcher {  // key: a terminated name
public:
    int Match(const void* key, const void* record) override;
};
class MatchCarIndex : public NetListMatcher {  // key: int16_t
public:
    int Match(const void* key, const void* record) override;
};
class MatchConnection : public NetListMatcher {  // key: int16_t connection id
public:
    int Match(const void* key, const void* record) override;
};

extern ApplyCarSlot gApplyCarSlot;
extern ReleaseCar gReleaseCar;
extern SetRemoteCarsAutomatic gSetRemoteCarsAutomatic;
extern CountRacers gCountRacers;
extern CheckProgress gCheckProgress;
extern DumpPlayer gDumpPlayer;
extern SendCarData gSendCarData;
extern RelayCarState gRelayCarState;
extern ClearToLoading gClearToLoading;
extern SendStats gSendStats;
extern KickConnection gKickConnection;
extern MatchName gMatchName;
extern MatchCarIndex gMatchCarIndex;
extern MatchConnection gMatchConnection;
