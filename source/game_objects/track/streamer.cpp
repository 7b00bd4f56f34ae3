#include "source/game_objects/track/streamer.h"

#include <cstdio>
#include <cstring>

#include "port/fs/path.h"
#include "source/game_objects/ai/aivehicle.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/special_effects/fog.h"
#include "source/game_objects/track/startline.h"
#include "source/game_objects/track/surface.h"
#include "source/sim/gob_manager/bworld.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/systemmanager.h"


Streamer* Streamer::ms_world = nullptr;

// The newest streamer is the world's; a test's streamer hands the world back when it goes.
Streamer::Streamer() : m_previousWorld(ms_world) { ms_world = this; }

Streamer::~Streamer() {
    if (ms_world == this) ms_world = m_previousWorld;
}

void Streamer::SetNumCompartments(int count) {
    SSASSERT(count < kMaxNumCompartmentInADrive, "num compartment is greater then kMaxNumCompartmentInADrive");
    m_numCompartments = count < kMaxNumCompartmentInADrive ? count : kMaxNumCompartmentInADrive - 1;
}

Compartment* Streamer::GetSlot(int n, int player) {
    if (n < 0 || n >= kMaxNumCompartmentInADrive || !ValidPlayer(player)) return nullptr;
    return &m_slots[n][player];
}

QQuadData* Streamer::GetCompartmentSimData(int n, int player) {
    Compartment* slot = GetSlot(n, player);
    return slot ? &slot->GetSimData() : nullptr;
}

QQuadData* Streamer::GetCompartment(int which, int player) {
    if (!ValidPlayer(player) || m_numCompartments <= 0) return nullptr;
    switch (which) {
        case 0: return GetCompartmentSimData(GetNextCompartment(player), player);
        case 1: return GetCompartmentSimData(GetPlayerCompartment(player), player);
        case 2: return GetCompartmentSimData(GetPrevCompartment(player), player);
        default: return nullptr;
    }
}

void Streamer::CheckCompartment(int c) const {
    SSASSERT(c >= 0 && c < m_numCompartments, "bogus input compartment\n");
}

int Streamer::CompartmentAfter(int c) const {
    CheckCompartment(c);
    return c == m_numCompartments - 1 ? 0 : c + 1;
}

int Streamer::CompartmentBefore(int c) const {
    CheckCompartment(c);
    return c == 0 ? m_numCompartments - 1 : c - 1;
}

int Streamer::CompartmentTwoAfter(int c) const {
    CheckCompartment(c);
    if (c == m_numCompartments - 1) return 1;
    if (c == m_numCompartments - 2) return 0;
    return c + 2;
}

int Streamer::CompartmentTwoBefore(int c) const {
    CheckCompartment(c);
    if (c == 1) return m_numCompartments - 1;
    if (c == 0) return m_numCompartments - 2;
    return c - 2;
}

// ---- the level -------------------------------------------------------------------------------------

bool Streamer::ReadTrackIni() {
    const char* path = BWorld_GetLevelDataPath("drvpath.ini");
    // A level without track data (the stand-in races) streams nothing.
    FILE* probe = Fs_fopen(path, "rb");
    if (!probe) {
        DEBUGPRINTF("Streamer: no %s: no compartments\n", path);
        m_numCompartments = 0;
        return false;
    }
    std::fclose(probe);
    IniLoadFile ini(path);
    int32_t count = 0;
    ini.GetInt("path", "nodenum", &count);
    SSASSERT(count, "num compartments is 0 make sure you %s exists", path);
    SetNumCompartments(count);
    GameRules* rules = gameRules();
    const bool career = rules && rules->IsCareerMode();
    char section[32];
    std::snprintf(section, sizeof(section), "Tree%dEvent%d", career ? rules->GetGameMode() : -1,
                  career ? rules->GetTreeEvent() : -1);
    int32_t start = 0;
    ini.GetInt(section, "startNode", &start);
    for (int p = 0; p < kNumPlayerSlots; ++p) m_startCompartment[p] = start;
    for (int n = 0; n < kMaxNumCompartmentInADrive; ++n) {
        std::snprintf(section, sizeof(section), "node%d", n);
        int32_t id = n < m_numCompartments ? n : 0;
        if (n < m_numCompartments) ini.GetInt(section, "compartmentId", &id);
        for (int p = 0; p < kNumPlayerSlots; ++p) m_slots[n][p].Init(id);
    }
    return m_numCompartments >= 2;
}

void Streamer::LevelInit() {
    // A drive needs two compartments: the look-ahead target of a single one could never load.
    if (!ReadTrackIni()) {
        if (m_numCompartments > 0)
            DEBUGPRINTF("Streamer::LevelInit: a drive of %d compartment has no ring; the track needs at least 2\n",
                        m_numCompartments);
        m_numCompartments = 0;
        return;
    }
    for (int p = 0; p < kNumPlayerSlots; ++p) {
        m_current[p] = m_startCompartment[p];
        m_direction[p] = 1;
        m_loadState[p] = 1;
    }
    // Only player column 0 is read and unpacked, whatever the number of local humans.
    for (int n = 0; n < kMaxNumCompartmentInADrive; ++n) {
        m_buffers[n][0] = new ("Compartment buffer", CLASS_TRACK) uint8_t[Compartment::kBufferSize];
        m_buffers[n][1] = nullptr;
    }
    m_skipNextLoad = 0;
    LevelReset();
    m_skipNextLoad = 1;
    m_renderCounter = 0;
}

void Streamer::LevelReset() {
    m_streamingFailed = 0;
    if (!m_skipNextLoad)
        for (auto& row : m_slots)
            for (Compartment& slot : row) slot.Unload();
    m_current[0] = m_startCompartment[0];
    m_direction[0] = 1;
    m_loadState[0] = 1;
    Surface_ResetCarCompartments(m_startCompartment[0]);
    LoadAllCompartments();
    ResetFog();
}

void Streamer::LoadAllCompartments() {
    if (m_skipNextLoad) {
        m_skipNextLoad = 0;
        return;
    }
    if (m_numCompartments < 1) return;
    for (int n = 0; n < kMaxNumCompartmentInADrive; ++n) {
        Compartment& slot = m_slots[n][0];
        uint8_t* buffer = static_cast<uint8_t*>(m_buffers[n][0]);
        if (!buffer) continue;
        slot.Load(buffer);
        if (slot.GetId() > 0) slot.Unpack(buffer);
    }
    const int target = GetNextNextCompartment(0);
    WaitForSlot(target);
    m_target[0] = target;
}

// Reads here are synchronous: a slot not loaded now will not load by waiting, so there is no
// wait to spin in, only the message.
bool Streamer::WaitForSlot(int n) {
    Compartment* slot = GetSlot(n, 0);
    if (slot && slot->IsLoaded()) return true;
    DEBUGPRINTF("Streamer: compartment slot %d could not be loaded\n", n);
    return false;
}

void Streamer::LevelDeInit() {
    for (int n = 0; n < m_numCompartments; ++n)
        for (Compartment& slot : m_slots[n]) slot.Unload();
    for (auto& row : m_buffers)
        for (void*& buffer : row) {
            delete[] static_cast<uint8_t*>(buffer);
            buffer = nullptr;
        }
}

void Streamer::SetPlayerCompartment(int player, int n) {
    if (!ValidPlayer(player) || m_current[player] == n) return;
    const int old = m_current[player];
    for (int c : {CompartmentBefore(old), old, CompartmentAfter(old)}) m_slots[c][player].Unload();
    m_current[player] = n;
    m_direction[player] = 1;
    m_loadState[player] = 1;
    LoadAllCompartments();
}

// ---- drawing ---------------------------------------------------------------------------------------

void Streamer::Render(SSCameraDirector* view) {
    ++m_renderCounter;
    if (IsFirstRenderFrame()) {
        for (int n = 0; n < m_numCompartments; ++n) {
            m_slots[n][0].DrawOpaque(true);
            m_slots[n][0].DrawAlpha(true);
        }
        return;
    }
    const int p = view ? view->GetPlayerIndex() : 0;
    if (!ValidPlayer(p) || m_numCompartments < 1) return;
    int ahead = GetNextCompartment(p), behind = GetPrevCompartment(p);
    Car_tObj* car = view ? view->GetCar() : nullptr;
    AI::Entity* entity = car ? car->GetAIVehicle() : nullptr;
    AI::Vehicle* vehicle = entity ? entity->asVehicle() : nullptr;
    if (vehicle && vehicle->IsGoingBackward()) {
        const int swap = ahead;
        ahead = behind;
        behind = swap;
    }
    GameRules* rules = gameRules();
    const bool lod = rules && rules->GetDetailSettings()->mTrackDetail > 1;
    const int order[3] = {ahead, m_current[p], behind};
    for (int c : order) m_slots[c][p].DrawOpaque(lod);
    for (int c : order) m_slots[c][p].DrawAlpha(lod);
    if (StartLine* line = startLine()) line->Draw();
}

void Streamer::RenderReflection(SSCameraDirector* view) {
    const int p = view ? view->GetPlayerIndex() : 0;
    if (ValidPlayer(p) && m_numCompartments > 0) m_slots[m_current[p]][p].DrawForReflection();
}

void Streamer::RenderGlows(SSCameraDirector* view) {
    const int p = view ? view->GetPlayerIndex() : 0;
    if (!ValidPlayer(p) || m_numCompartments < 1) return;
    for (int c : {m_current[p], GetNextCompartment(p), GetPrevCompartment(p)}) m_slots[c][p].DrawGlows();
}

void Streamer::HandFog(bool now) {
    FogSystem* fog = fogSystem();
    if (!fog || m_numCompartments < 1) return;
    const Compartment& slot = m_slots[m_current[0]][0];
    const FogParams params = {slot.GetFogDensity(), slot.GetFogSkyDensity(), 0.0f, 0.0f, 2, slot.GetFogColour(),
                              slot.GetFogRampFrames()};
    if (now) fog->SetNow(params);
    else fog->SetTarget(params);
}

void Streamer::UpdateFog() { HandFog(false); }
void Streamer::ResetFog() { HandFog(true); }
