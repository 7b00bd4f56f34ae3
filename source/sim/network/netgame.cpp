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

namespace {
void CopyName(char* to, const char* name) {
    std::strncpy(to, name ? name : "", NetPlayerInfo::kNameSize - 1);
    to[NetPlayerInfo::kNameSize - 1] = 0;
}
}  // namespace

void NetGame::OnPlayerJoined(int16_t clientId, const char* name, int16_t connectionId) {
    std::lock_guard<std::mutex> lock(m_playersLock);
    for (NetPlayerInfo& p : m_players) {
        if (p.clientId != clientId) continue;
        p.connectionId = connectionId;
        CopyName(p.name, name);
        return;
    }
    NetPlayerInfo p{};  // zeros, and the car slot's own defaults
    p.clientId = clientId;
    p.connectionId = connectionId;
    CopyName(p.name, name);
    p.carIndex = -1;
    p.state = CLIENT_STATE_LOADING;
    m_players.push_back(p);
}

void NetGame::OnRacerUpdate(int16_t clientId, int16_t carIndex, int16_t state, const CarSlot& slot) {
    std::lock_guard<std::mutex> lock(m_playersLock);
    for (NetPlayerInfo& p : m_players) {
        if (p.clientId != clientId) continue;
        p.carIndex = carIndex;
        p.state = state;
        p.carSlot = slot;
        if (slot.mDifficultyTable != 0 && carIndex >= 0 && carIndex < 8)
            SetNetPlayerDifficulty(carIndex, slot.mAIDifficulty);
        return;
    }
}

const char* NetGame::GetPlayerName(int16_t clientId) {
    static char name[NetPlayerInfo::kNameSize];
    std::lock_guard<std::mutex> lock(m_playersLock);
    for (const NetPlayerInfo& p : m_players) {
        if (p.clientId != clientId) continue;
        std::memcpy(name, p.name, sizeof(name));
        return name;
    }
    return nullptr;
}

int16_t NetGame::GetClientIdByCar(int carIndex) {
    std::lock_guard<std::mutex> lock(m_playersLock);
    for (const NetPlayerInfo& p : m_players)
        if (p.carIndex == carIndex) return p.clientId;
    return -1;
}

int NetGame::CountRacers() {
    std::lock_guard<std::mutex> lock(m_playersLock);
    int n = 0;
    for (const NetPlayerInfo& p : m_players) n += p.state == CLIENT_STATE_RACER;
    return n;
}

int NetGame::GetNumPlayers() {
    std::lock_guard<std::mutex> lock(m_playersLock);
    return int(m_players.size());
}

void NetGame::ClearPlayers() {
    std::lock_guard<std::mutex> lock(m_playersLock);
    m_players.clear();
}

int NetGame::ApplyCarSlots() {
    GameRules* rules = gameRules();
    if (!rules) return 0;
    Client* own = client();
    const bool clientActive = own && own->IsActive();
    std::lock_guard<std::mutex> lock(m_playersLock);
    for (NetPlayerInfo& p : m_players) {
        if (p.state != CLIENT_STATE_RACER || p.carIndex < 0) continue;
        // The car index comes from the server: one outside the race's slots is left out.
        CarSlot* slot = rules->GetCarSlot(p.carIndex);
        if (!slot) continue;
        p.carSlot.mRemote = clientActive && p.carIndex == own->GetCarIndex() ? 0 : 1;
        *slot = p.carSlot;
        rules->SetNumCars(rules->GetNumCars() + 1);
    }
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
