#include "source/sim/network/netgame.h"

#include <cstdio>
#include <cstring>

#include "source/game_objects/ai/aisystem.h"
#include "source/sim/network/client.h"
#include "source/sim/network/net.h"
#include "source/sim/network/netmessage.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/systemmanager.h"

int gNumAICars = 0;

namespace {
enum { kNetPlayers = 24 };
int gNetDifficulty[kNetPlayers] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                   -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
}  // namespace

int GetPlayerDifficulty(int carSlot) {
    NetGame* net = netgame();
    if (!net || !net->IsActive()) return AI::GetDifficulty();
    return carSlot >= 0 && carSlot < kNetPlayers ? gNetDifficulty[carSlot] : -1;
}

void SetNetPlayerDifficulty(int carSlot, int difficulty) {
    if (carSlot >= 0 && carSlot < kNetPlayers) gNetDifficulty[carSlot] = difficulty;
}

void NetGame::SystemInit() {
    if (!gNet) gNet = new ("Net", CLASS_LEVEL) Net();
    if (!gNet) return;
    gNet->Start();
    if (!m_messageHandler) m_messageHandler = new ("NetMessage", CLASS_LEVEL) NetMessage();
    gNet->SetMessageHandler(m_messageHandler);
}

void NetGame::SystemDeInit() {
    if (gNet) {
        gNet->Stop();
        delete gNet;
        gNet = nullptr;
    }
    delete m_messageHandler;
    m_messageHandler = nullptr;
}

// Until sessions exist the text only goes to the trace.
void NetGame::SendText(const char* text, int to, int) {
    std::snprintf(m_lastText, sizeof m_lastText, "%s", text ? text : "");
    CallTrace_Note("NetGame::SendText", to);
}

void NetGame::OnPlayerJoined(int16_t clientId, const char* name, int16_t connectionId) {
    NetListLocked locked(*this);
    NetPlayerInfo p;
    if (!Get(&clientId, &p)) {
        p = NetPlayerInfo::Joined(clientId, name, connectionId);
        Add(&p, "listnode");
        return;
    }
    p.connectionId = connectionId;
    p.SetName(name);
    Set(&p.clientId, &p);
}

void NetGame::OnRacerUpdate(int16_t clientId, int16_t carIndex, int16_t state, const CarSlot& slot) {
    if (carIndex < -1 || carIndex >= kMaxCars) return;
    const bool known = Change(clientId, [&](NetPlayerInfo& p) {
        p.carIndex = carIndex;
        p.state = state;
        p.carSlot = slot;
        p.carSlot.mName[CarSlot::kNameSize - 1] = 0;
    });
    if (known && slot.mDifficultyTable != 0 && carIndex >= 0 && carIndex < 8)
        SetNetPlayerDifficulty(carIndex, slot.mAIDifficulty);
}

bool NetGame::GetPlayerName(int16_t clientId, char (&out)[NetPlayerInfo::kNameSize]) {
    NetPlayerInfo p;
    if (!Get(&clientId, &p)) return false;
    std::memcpy(out, p.name, sizeof(out));
    out[NetPlayerInfo::kNameSize - 1] = 0;
    return true;
}

int16_t NetGame::GetClientIdByCar(int carIndex) {
    NetPlayerInfo p;
    const int16_t key = int16_t(carIndex);
    if (carIndex < 0 || carIndex >= kMaxCars || !Get(&key, &p, &gMatchCarIndex)) return -1;
    return p.clientId;
}

uint8_t NetGame::GetPlayerFlagByCar(int carIndex) {
    NetPlayerInfo p;
    const int16_t key = int16_t(carIndex);
    if (carIndex < 0 || carIndex >= kMaxCars || !Get(&key, &p, &gMatchCarIndex)) return 255;
    return p.carFlag;
}

int NetGame::CountRacers() {
    int n = 0;
    Enumerate(NETLIST_HEAD_FIRST, &n, &gCountRacers);
    return n;
}

bool NetGame::AllRacersReported(int16_t state) {
    CheckProgressContext check = {true, true, state};
    Enumerate(NETLIST_HEAD_FIRST, &check, &gCheckProgress);
    return check.result;
}

int NetGame::ApplyCarSlots() {
    GameRules* rules = gameRules();
    if (!rules) return 0;
    Enumerate(NETLIST_HEAD_FIRST, nullptr, &gApplyCarSlot);
    return rules->GetNumCars();
}

void NetGame::OnCarsLoaded() {
    CallTrace_Note("NetGame::OnCarsLoaded");
    GameRules* rules = gameRules();
    if (rules) {
        rules->SetNumCars(0);
        rules->SetData(kNumOpps, 0);
    }
    ApplyCarSlots();
    m_carsLoadedByLevel = true;
    if (m_mode < kStateGrid) m_mode = kStateGrid;
    m_raceStarted = true;
    if (!rules || rules->GetNumCars() == 0) {
        if (Client* own = client()) own->Disconnect(16);
    }
}
