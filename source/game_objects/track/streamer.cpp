/*
 * Reads a track's drive, a ring of compartments, from ini files, loads it whole at level start and
 * then follows which compartment a player is in. Slots are indexed by node and player column;
 * buffers are allocated for column 0 only. Current compartment, direction, target and load state
 * are shared per player: Update moves them by the car's speed and the camera's focus point,
 * ReplayUpdate by the recorded values, and drawing and fog read them. LevelInit loads everything
 * and sets a flag that lets the next LevelReset keep it. LevelDeInit unloads the slots before
 * deleting the buffers.
 */
#include "source/game_objects/track/streamer.h"

#include <cstdio>
#include <cstring>

#include "port/fs/path.h"
#include "source/game_objects/ai/aivehicle.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/ai/aientity.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/special_effects/fog.h"
#include "source/game_objects/special_effects/sunlightglow.h"
#include "source/game_objects/track/startline.h"
#include "source/game_objects/track/surface.h"
#include "source/game_objects/track/surfacewalls.h"
#include "source/sim/gob_manager/bworld.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/simulation/simulation.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/input/replay.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/systemmanager.h"

Streamer* Streamer::ms_world = nullptr;

// The newest streamer is the world's; a test's streamer hands the world back when it goes.
Streamer::Streamer() : m_previousWorld(ms_world) { ms_world = this; }

Streamer::~Streamer() {
    // Only the streamer that is the world's at this moment hands it back; destroying another one
    // leaves ms_world alone.
    if (ms_world == this) ms_world = m_previousWorld;
}

// The count is kept one below the maximum even when the assertion lets the run go on, so a count
// equal to the maximum is stored as the maximum minus 1.
void Streamer::SetNumCompartments(int count) {
    SSASSERT(count < kMaxNumCompartmentInADrive, "num compartment is greater then kMaxNumCompartmentInADrive");
    m_numCompartments = count < kMaxNumCompartmentInADrive ? count : kMaxNumCompartmentInADrive - 1;
}

// Selects relative to the player's position: 0 is the compartment after the current one, 1 the
// current one, 2 the one before. An invalid player, an empty drive or another selector gives null.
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

// The drive is a ring, so the last compartment is followed by the first: with 10 compartments, 9
// leads to 0, and CompartmentBefore takes 0 back to 9.
int Streamer::CompartmentAfter(int c) const {
    CheckCompartment(c);
    return c == m_numCompartments - 1 ? 0 : c + 1;
}

int Streamer::CompartmentBefore(int c) const {
    CheckCompartment(c);
    return c == 0 ? m_numCompartments - 1 : c - 1;
}

// Both ends of the ring need their own case: with 10 compartments, 9 gives 1 and 8 gives 0. With
// only 2, each compartment is its own second neighbour. That needs at least 2 compartments, which
// LevelInit makes sure of.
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

namespace {
// Alpha is set to 255. The default fog colour 133, 131, 123 packs to 0xFF85837B.
uint32_t PackColour(int32_t r, int32_t g, int32_t b) {
    // Components are packed as they are: a value above 255 spills into the next channel.
    return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// lighting.ini: the glow and shadow settings of the renderer. A key the track lacks keeps the
// value of the track before.
void ReadLighting(const char* path) {
    IniLoadFile ini(path);
    ini.GetFloat("TrackGlows", "GlowDistScale", &gTrackGlows.distScale);
    ini.GetFloat("TrackGlows", "GlowFadeScale", &gTrackGlows.fadeScale);
    ini.GetFloat("TrackGlows", "GlowScale", &gTrackGlows.scale);
    ini.GetFloat("TrackGlows", "GlowDistScale2", &gTrackGlows.distScale2);
    ini.GetFloat("TrackGlows", "GlowFadeScale2", &gTrackGlows.fadeScale2);
    ini.GetFloat("TrackGlows", "GlowScale2", &gTrackGlows.scale2);
    ini.GetFloat("TrackShadow", "ShadowColorR", &gAmbientShadow[0]);
    ini.GetFloat("TrackShadow", "ShadowColorG", &gAmbientShadow[1]);
    ini.GetFloat("TrackShadow", "ShadowColorB", &gAmbientShadow[2]);
    ini.GetFloat("TrackShadow", "ShadowColorA", &gAmbientShadow[3]);
}

// The start node indexes the slot rows: one outside the drive starts at node 0 instead.
void CheckStartNode(const char* path, int player, int nodes, int32_t* node) {
    if (*node >= 0 && *node < nodes) return;
    // The message is left out for an empty drive, where no node could be valid; the node is set to
    // 0 all the same.
    if (nodes > 0)
        DEBUGPRINTF("%s: start node %d of player %d is outside the %d nodes; starting at node 0\n", path, int(*node),
                    player + 1, nodes);
    *node = 0;
}
}  // namespace

// Only the drive decides the result; the lighting values are read whether or not the drive turns
// out usable.
bool Streamer::ReadTrackIni() {
    ReadLighting(BWorld_GetLevelDataPath("lighting.ini"));
    return ReadDrive(BWorld_GetLevelDataPath("drvpath.ini"));
}

// Fills the start nodes, the slot ids and the fog settings from one ini file. True means at least
// 2 compartments, the least the ring logic can work with. Keys that are absent leave the variable
// as it was, so each default is set before its read.
bool Streamer::ReadDrive(const char* path) {
    m_numCompartments = 0;
    // A missing file reads as no compartments, and the one message names the file looked for;
    // the level then streams nothing and the world queries find no track.
    IniLoadFile ini(path);
    int32_t count = 0;
    ini.GetInt("path", "nodenum", &count);
    SSASSERT_EXPR(count, "m_numCompartments", "num compartments is 0 make sure you %s exists", path);
    SetNumCompartments(count < 0 ? 0 : count);
    GameRules* rules = gameRules();
    // Outside career mode both stay -1, so the section looked for below is "Tree-1Event-1". If the
    // file has no such section, the start node stays 0.
    int tree = -1, event = -1;
    if (rules && rules->IsCareerMode()) {
        tree = rules->GetGameMode() - 2;
        event = rules->GetTreeEvent();
    }
    bool humanCop = false, humanRacer = false;
    // Only cars driven by humans count, and a null rules object skips the loop, leaving both flags
    // false.
    for (int i = 0; rules && i < rules->GetNumCars(); ++i) {
        const CarSlot* car = rules->GetCarSlot(i);
        if (!car || !car->mHuman) continue;
        if (car->mCop) humanCop = true;
        else humanRacer = true;
    }
    char section[32];
    // Cleared first because the reads below may find no key, and values of the track before must
    // not survive.
    for (int p = 0; p < kNumPlayerSlots; ++p) {
        m_startCompartment[p] = 0;
        for (float& v : m_startPosition[p]) v = 0.0f;
    }
    // The cop sections apply only when there is a human cop and no human racer. A mixed race takes
    // the branch below, where both players share one start node and the start positions stay zero.
    if (humanCop && !humanRacer) {
        for (int p = 0; p < kNumPlayerSlots; ++p) {
            std::snprintf(section, sizeof(section), "PlayerCop%d", p + 1);
            ini.GetInt(section, "startNode", &m_startCompartment[p]);
            ini.GetFloat(section, "posX", &m_startPosition[p][0]);
            ini.GetFloat(section, "posY", &m_startPosition[p][1]);
            ini.GetFloat(section, "posZ", &m_startPosition[p][2]);
        }
    } else {
        std::snprintf(section, sizeof(section), "Tree%dEvent%d", tree, event);
        ini.GetInt(section, "startNode", &m_startCompartment[0]);
        m_startCompartment[1] = m_startCompartment[0];
    }
    // Has to come after the compartment count is set and the nodes are read, and before LevelInit
    // copies them into m_current, which indexes m_slots.
    for (int p = 0; p < kNumPlayerSlots; ++p) CheckStartNode(path, p, m_numCompartments, &m_startCompartment[p]);
    // All rows are reset, not just those in use, so rows beyond this drive keep no id from a
    // longer one and LoadAllCompartments passes over them.
    for (int n = 0; n < kMaxNumCompartmentInADrive; ++n)
        for (int p = 0; p < kNumPlayerSlots; ++p) m_slots[n][p].Init(0);
    for (int n = 0; n < m_numCompartments; ++n) {
        std::snprintf(section, sizeof(section), "node%d", n);
        for (int p = 0; p < kNumPlayerSlots; ++p) {
            m_slots[n][p].Init(n);
            // A node without the key takes its own index as id. Both columns get the same id.
            int32_t id = n;
            ini.GetInt(section, "compartmentId", &id);
            m_slots[n][p].SetId(id);
            m_slots[n][p].GetFog() = CompartmentFog();
        }
        // The two player columns of a node double as storage for two fog sets: column 0 takes the
        // sun values, column 1 the base values.
        CompartmentFog& sun = m_slots[n][0].GetFog();
        CompartmentFog& base = m_slots[n][1].GetFog();
        int32_t r = 133, g = 131, b = 123;
        std::snprintf(section, sizeof(section), "effects%d", n);
        // With the key absent or 1, the base fog is a copy of the sun fog; any other value has it
        // read from its own keys.
        int32_t baseEqSun = 1;
        ini.GetInt(section, "BaseEqSun", &baseEqSun);
        ini.GetFloat(section, "sunFogDensity", &sun.density);
        ini.GetFloat(section, "sunFogSkyDensity", &sun.skyDensity);
        ini.GetInt(section, "sunFogColorR", &r);
        ini.GetInt(section, "sunFogColorG", &g);
        ini.GetInt(section, "sunFogColorB", &b);
        sun.colour = PackColour(r, g, b);
        if (baseEqSun == 1) {
            base.density = sun.density;
            base.skyDensity = sun.skyDensity;
            base.colour = sun.colour;
        } else {
            ini.GetFloat(section, "baseFogDensity", &base.density);
            ini.GetFloat(section, "baseFogSkyDensity", &base.skyDensity);
            // The three components still hold the sun colour here, so a base colour key that is
            // absent falls back to the sun's component.
            ini.GetInt(section, "baseFogColorR", &r);
            ini.GetInt(section, "baseFogColorG", &g);
            ini.GetInt(section, "baseFogColorB", &b);
            base.colour = PackColour(r, g, b);
        }
        // These values go to column 0 only; column 1 keeps the defaults it was given above.
        ini.GetFloat(section, "ngcFogFarClip", &sun.farClip);
        ini.GetFloat(section, "ngcFogNearClip", &sun.nearClip);
        ini.GetFloat(section, "ngcFogSkyFog", &sun.skyFog);
        ini.GetInt(section, "ngcFogType", &sun.consoleType);
        int32_t rangeAdjust = 1;
        ini.GetInt(section, "ngcFogRangeAdjust", &rangeAdjust);
        sun.rangeAdjust = rangeAdjust != 0;
        ini.GetInt(section, "ngcFogRampFramespan", &sun.rampFrames);
        // An absent component keeps the value read last, which is the base fog's when that was
        // read separately and the sun's otherwise.
        ini.GetInt(section, "ngcFogColorR", &r);
        ini.GetInt(section, "ngcFogColorG", &g);
        ini.GetInt(section, "ngcFogColorB", &b);
        sun.consoleColour = PackColour(r, g, b);
    }
    m_persist.Init();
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
        // Every row gets a buffer, including those beyond the drive. LevelDeInit deletes over the
        // same full range, where the null pointers of column 1 do no harm.
        m_buffers[n][0] = new ("Compartment buffer", CLASS_TRACK) uint8_t[Compartment::kBufferSize];
        m_buffers[n][1] = nullptr;
    }
    m_persist.Load();
    for (int n = 0; n < m_numCompartments; ++n) m_slots[n][0].LoadModel();
    // The flag is cleared so that this reset really loads, then set so that the next reset neither
    // unloads nor reads the compartments again. That next LevelReset uses the flag up, and later
    // ones reload in full.
    m_skipNextLoad = 0;
    LevelReset();
    m_skipNextLoad = 1;
    m_renderCounter = 0;
}

void Streamer::LevelReset() {
    m_streamingFailed = 0;
    // Settles an outstanding target before any slot is unloaded; afterwards no player that streams
    // is left in the waiting state.
    WaitForTargets();
    if (!m_skipNextLoad)
        for (auto& row : m_slots)
            for (Compartment& slot : row) slot.Unload();
    // Both player columns go back to their starts, as at the level's start: a column that does
    // not stream now must not keep where an earlier race left it.
    for (int p = 0; p < kNumPlayerSlots; ++p) {
        m_current[p] = m_startCompartment[p];
        m_direction[p] = 1;
        m_loadState[p] = 1;
    }
    Surface_ResetCarCompartments(m_startCompartment[0]);
    LoadAllCompartments();
    // Comes last because it takes its values from the slot of m_current[0], which was set back
    // above.
    ResetFog();
}

void Streamer::LoadAllCompartments() {
    // Returning here leaves m_target as it was. That is enough for a reset, which has just set the
    // load state to 1, a state in which the target is not looked at.
    if (m_skipNextLoad) {
        m_skipNextLoad = 0;
        return;
    }
    if (m_numCompartments < 1) return;
    // A slot of id 0 holds no compartment (the drive's ids count from 1): it is never unpacked,
    // so its archive is not read either, where each read of a missing "comp00.viv" was tried six
    // times over for every slot beyond the drive.
    for (int n = 0; n < kMaxNumCompartmentInADrive; ++n) {
        Compartment& slot = m_slots[n][0];
        uint8_t* buffer = static_cast<uint8_t*>(m_buffers[n][0]);
        if (!buffer || slot.GetId() <= 0) continue;
        slot.Load(buffer);
        slot.Unpack(buffer);
    }
    // The target lies two ahead of player 0. A failure is only reported, and the target is
    // recorded either way.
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
    WaitForTargets();
    m_persist.Unload();
    // The slots are unloaded while their buffers still exist, because the compartments were
    // unpacked from them; the models go last.
    for (int n = 0; n < m_numCompartments; ++n)
        for (Compartment& slot : m_slots[n]) slot.Unload();
    for (auto& row : m_buffers)
        for (void*& buffer : row) {
            delete[] static_cast<uint8_t*>(buffer);
            buffer = nullptr;
        }
    for (int n = 0; n < m_numCompartments; ++n) m_slots[n][0].UnloadModel();
}

// Jumps to any compartment of the drive, facing forward. Asking for the current one returns at
// once and reloads nothing; an index outside the drive is reported and changes nothing.
void Streamer::SetPlayerCompartment(int player, int n) {
    if (!ValidPlayer(player) || m_current[player] == n) return;
    if (n < 0 || n >= m_numCompartments) {
        DEBUGPRINTF("Streamer::SetPlayerCompartment: compartment %d is outside the %d of the drive\n", n,
                    m_numCompartments);
        return;
    }
    // The old position is kept because the slots to unload are the three around it, not those
    // around the new one. The load that follows goes over the whole drive, so the new neighbours
    // are covered too.
    const int old = m_current[player];
    for (int c : {CompartmentBefore(old), old, CompartmentAfter(old)}) m_slots[c][player].Unload();
    m_current[player] = n;
    m_direction[player] = 1;
    m_loadState[player] = 1;
    LoadAllCompartments();
}

// ---- drawing ---------------------------------------------------------------------------------------

void Streamer::Render(SSCameraDirector* view) {
    CallTrace_Note("Streamer::Render", view ? view->GetPlayerIndex() : 0);
    ++m_renderCounter;
    // On this frame every compartment of the drive is drawn from column 0, wherever the player is,
    // and the start line is left out. Later frames draw just the three around the player.
    if (IsFirstRenderFrame()) {
        m_persist.PreRender();
        for (int n = 0; n < m_numCompartments; ++n) {
            m_slots[n][0].DrawOpaque(true);
            m_slots[n][0].DrawAlpha(true);
        }
        m_persist.Draw(view);
        return;
    }
    const int p = view ? view->GetPlayerIndex() : 0;
    if (!ValidPlayer(p) || m_numCompartments < 1) return;
    int ahead = GetNextCompartment(p), behind = GetPrevCompartment(p);
    Car_tObj* car = view ? view->GetCar() : nullptr;
    AI::Entity* entity = car ? car->GetAIVehicle() : nullptr;
    AI::Vehicle* vehicle = entity ? entity->asVehicle() : nullptr;
    // Swapping puts the compartment the car is moving towards first in the draw order. Without a
    // car or an AI vehicle the ring's own order stands.
    if (vehicle && vehicle->IsGoingBackward()) {
        const int swap = ahead;
        ahead = behind;
        behind = swap;
    }
    GameRules* rules = gameRules();
    const bool lod = rules && rules->GetDetailSettings()->mTrackDetail > 1;
    const int order[3] = {ahead, m_current[p], behind};
    m_persist.PreRender();
    // The opaque parts of all three compartments go before any translucent part, so that
    // translucent surfaces blend over what is already drawn, across compartment borders too.
    for (int c : order) m_slots[c][p].DrawOpaque(lod);
    for (int c : order) m_slots[c][p].DrawAlpha(lod);
    m_persist.Draw(view);
    if (StartLine* line = startLine()) line->Draw(view);
}

void Streamer::RenderReflection(SSCameraDirector* view) {
    const int p = view ? view->GetPlayerIndex() : 0;
    m_persist.PreRenderReflection();
    // Only the current compartment is reflected; its neighbours are left out.
    if (ValidPlayer(p) && m_numCompartments > 0) m_slots[m_current[p]][p].DrawForReflection();
    m_persist.DrawReflection(view);
}

void Streamer::RenderGlows(SSCameraDirector* view) {
    const int p = view ? view->GetPlayerIndex() : 0;
    CallTrace_Note("Streamer::RenderGlows", p);
    if (!ValidPlayer(p) || m_numCompartments < 1) return;
    for (int c : {m_current[p], GetNextCompartment(p), GetPrevCompartment(p)}) m_slots[c][p].DrawGlows();
    if (SunLightGlow* sun = m_persist.GetSunGlow()) {
        // The sun comes last, so returning here skips nothing else. Its visibility is measured
        // before the draw that follows.
        if (!sun->IsInitialised()) return;
        sun->MeasureVisibility(view);
        sun->Draw(view, nullptr);
    }
}

// Passes on the fog of player 0's current compartment, whichever view is drawn. A reset sets it at
// once; the regular update hands it over as a target, along with the number of ramp frames.
void Streamer::HandFog(bool now) {
    FogSystem* fog = fogSystem();
    if (!fog || m_numCompartments < 1) return;
    const Compartment& slot = m_slots[m_current[0]][0];
    const float density = slot.GetFogDensity(), sky = slot.GetFogSkyDensity();
    if (now) fog->Set(density, sky, 0.0f, 0.0f, 2, slot.GetFogColour(), slot.GetFogRampFrames());
    else fog->SetTarget(density, sky, 0.0f, 0.0f, 2, slot.GetFogColour(), slot.GetFogRampFrames());
}

void Streamer::UpdateFog() { HandFog(false); }
void Streamer::ResetFog() { HandFog(true); }

// ---- streaming logic -------------------------------------------------------------------------------

namespace {

// There are two camera directors; any other player number gives null, which the callers treat as
// no view.
SSCameraDirector* PlayerView(int p) { return p >= 0 && p < 2 ? gCameraDirectors[p] : nullptr; }

}  // namespace

// One player column streams, whatever the number of local humans.
int Streamer::NumLocalPlayers() const {
    GameRules* rules = gameRules();
    const int humans = rules ? rules->GetNumHumanPlayers() : 1;
    return humans > 0 && m_numCompartments > 0 ? 1 : 0;
}

void Streamer::UpdateParticles(int p, bool odd) {
    for (int c : {m_current[p], GetNextCompartment(p), GetPrevCompartment(p)}) m_slots[c][p].UpdateParticles(odd);
}

// Everything is read whole at level load, so a target still missing is read at once; one that
// cannot be read is reported rather than waited for.
void Streamer::WaitForTargets() {
    for (int p = 0; p < NumLocalPlayers(); ++p) {
        // State 0 means waiting for m_target, state 1 means idle. Idle players have nothing
        // outstanding.
        if (m_loadState[p] != 0) continue;
        const int target = m_target[p];
        if (!IsTargetLoaded(p)) m_slots[target][p].Load(static_cast<uint8_t*>(m_buffers[target][p]));
        if (!IsTargetLoaded(p)) DEBUGPRINTF("Streamer: compartment slot %d cannot be read; not waiting for it\n", target);
        // Set even when the read failed, so the player does not stay in the waiting state for
        // good.
        m_loadState[p] = 1;
    }
}

void Streamer::Update(bool odd) {
    CallTrace_Note("Streamer::Update", odd);
    for (int p = 0; p < NumLocalPlayers(); ++p) {
        UpdateParticles(p, odd);
        // Particles move on every step, the streaming logic only on odd ones.
        if (!odd) continue;
        switch (m_loadState[p]) {
        // While the target is missing, neither direction nor current compartment is looked at; the
        // check is repeated on the next odd step.
        case 0: m_loadState[p] = IsTargetLoaded(p) ? 1 : 0; break;
        case 1: m_loadState[p] = uint32_t(UpdateIdle(p)); break;
        default: SSASSERT(false, "Track logic state is bogus.\n"); break;
        }
    }
}

// Returns the next load state. A turn is handled first and ends the step, so the current
// compartment can only advance on a later step, once the new target is loaded.
int Streamer::UpdateIdle(int p) {
    if (UpdateDirection(p)) {
        SetLoadTarget(p);
        return 0;
    }
    if (HasLeftCurrentCompartment(p)) AdvanceCurrent(p);
    return 1;
}

bool Streamer::UpdateDirection(int p) {
    SSCameraDirector* view = PlayerView(p);
    Car_tObj* car = view ? view->GetCar() : nullptr;
    AI::Entity* entity = car ? car->GetAIVehicle() : nullptr;
    AI::Vehicle* vehicle = entity ? entity->asVehicle() : nullptr;
    // With no vehicle the speed counts as 1, so the direction is forward. Slow reversing does not
    // turn the player round: -0.5 is still forward, -1.5 is backward.
    const float v = vehicle ? vehicle->getSpeedAlongPath() : 1.0f;
    // Not a number counts as forward.
    const uint8_t direction = v < -1.0f ? 0 : 1;
    if (direction == m_direction[p]) return false;
    m_direction[p] = direction;
    // The new direction is already stored, so the old target is found on the opposite side: a
    // player now going forward was loading two behind. That request is cancelled before
    // SetLoadTarget picks the new one.
    const int oldTarget = direction ? GetPrevPrevCompartment(p) : GetNextNextCompartment(p);
    m_slots[oldTarget][p].CancelLoad();
    return true;
}

bool Streamer::IsInCompartment(int c, int p, const float* point) {
    QQuadData* data = GetCompartmentSimData(c, p);
    // A compartment without simulation data counts as not containing the point.
    return data && BWorldSim_IsPointInCompartment(data, point);
}

// Being outside the current compartment is not enough: the point must also lie in the neighbour in
// the direction of travel. In a gap, off the track or in the neighbour behind, the current
// compartment stays.
bool Streamer::HasLeftCurrentCompartment(int p) {
    SSCameraDirector* view = PlayerView(p);
    if (!view) return false;
    float point[3];
    view->GetFocusPoint(point);
    if (IsInCompartment(m_current[p], p, point)) return false;
    return IsInCompartment(m_direction[p] ? GetNextCompartment(p) : GetPrevCompartment(p), p, point);
}

void Streamer::AdvanceCurrent(int p) { m_current[p] = m_direction[p] ? GetNextCompartment(p) : GetPrevCompartment(p); }

void Streamer::SetLoadTarget(int p) {
    m_target[p] = m_direction[p] ? GetNextNextCompartment(p) : GetPrevPrevCompartment(p);
}

bool Streamer::IsTargetLoaded(int p) { return m_slots[m_target[p]][p].IsLoaded(); }

// The target is counted from c, while the current compartment moves one step from where the player
// already is. c must be a compartment of the drive, and the load state is left alone.
void Streamer::SetPlayerDirection(int p, int c, bool forward) {
    if (!ValidPlayer(p)) return;
    m_direction[p] = forward ? 1 : 0;
    m_target[p] = forward ? CompartmentTwoAfter(c) : CompartmentTwoBefore(c);
    m_current[p] = forward ? GetNextCompartment(p) : GetPrevCompartment(p);
}

void Streamer::FailReplay() {
    // From here ReplayUpdate runs only the particles, until LevelReset clears the flag.
    m_streamingFailed = 1;
    if (FE* fe = frontEnd()) fe->SetResult(23);
}

void Streamer::ReplayUpdate(bool odd) {
    CallTrace_Note("Streamer::ReplayUpdate", odd);
    for (int p = 0; p < NumLocalPlayers(); ++p) {
        UpdateParticles(p, odd);
        if (!odd || m_streamingFailed) continue;
        UpdateFromReplay(p);
        SSCameraDirector* view = PlayerView(p);
        if (!view) continue;
        float point[3];
        view->GetFocusPoint(point);
        // The focus point may lie in the current compartment or either neighbour, which allows for
        // a camera just across a border. Anywhere else, the replay has drifted from the recording
        // and is ended.
        if (IsInCompartment(m_current[p], p, point) || IsInCompartment(GetNextCompartment(p), p, point) ||
            IsInCompartment(GetPrevCompartment(p), p, point))
            continue;
        DEBUGPRINTF("OutOfBoundsCount tick %d\n", SimClock::Get().GetTicks());
        SSASSERT(false, "Replay is out of sync, you better fix it\n");
        FailReplay();
    }
}

// Follows the recorded compartment and direction instead of working them out from the car. Without
// a recording the values are compartment 0 and forward. The recording may stay or move to a
// neighbour; any larger jump ends the replay.
void Streamer::UpdateFromReplay(int p) {
    Replay* recording = replay();
    uint32_t recorded = 0;
    uint8_t forward = 1;
    if (recording) recording->GetStreamerState(p, &recorded, &forward);
    const int r = int(recorded);
    const int current = m_current[p];
    if (r != current && r != GetNextCompartment(p) && r != GetPrevCompartment(p)) {
        SSASSERT(false, "Replay returned a bugus compartment index\n");
        FailReplay();
        return;
    }
    const uint8_t direction = forward ? 1 : 0;
    // Worked out before m_direction and m_current change below; afterwards the same expression
    // would name another slot.
    const int oldTarget = m_direction[p] ? GetNextNextCompartment(p) : GetPrevPrevCompartment(p);
    // The player stays in place: a pending target is checked first, and a change of direction
    // waits until it has loaded. For example, a turn recorded while the load state is 0 is taken
    // up on the first odd step that finds the target loaded.
    if (r == current) {
        if (m_loadState[p] == 0) {
            m_loadState[p] = IsTargetLoaded(p) ? 1 : 0;
            if (m_loadState[p] == 0) return;
        }
        if (direction != m_direction[p]) {
            m_slots[oldTarget][p].CancelLoad();
            m_direction[p] = direction;
            SetLoadTarget(p);
            m_loadState[p] = 0;
        }
        return;
    }
    const float wallStart = SimClock::Get().GetWallSeconds();
    // The recording moves on while the target is still pending, so it has to be loaded now; a
    // replay cannot hold back as Update does.
    if (m_loadState[p] == 0) {
        // Everything was read at level load: a target still missing reads now, or never will.
        if (!IsTargetLoaded(p)) m_slots[m_target[p]][p].EnsureLoaded(static_cast<uint8_t*>(m_buffers[m_target[p]][p]));
        if (!IsTargetLoaded(p)) {
            DEBUGPRINTF("Streamer: compartment slot %d cannot be read; the replay ends\n", m_target[p]);
            FailReplay();
            return;
        }
        DEBUGPRINTF("Micro pause\n");
    }
    if (direction != m_direction[p]) {
        DEBUGPRINTF("MAXI pause\n");
        // Asked for again at once, so that it is there before it can become a target.
        Compartment& old = m_slots[oldTarget][p];
        old.Unload();
        old.RequestLoad(static_cast<uint8_t*>(m_buffers[oldTarget][p]));
    }
    // Direction and current compartment must both be stored before SetLoadTarget, which derives
    // the new target from them. The state then goes to 0 so that the new target is checked on the
    // next odd step.
    m_direction[p] = direction;
    m_current[p] = r;
    SetLoadTarget(p);
    m_loadState[p] = 0;
    // The time is printed in sixtieths of a second of wall time: half a second shows as 30.
    DEBUGPRINTF("Comp load - time: %d\n", int((SimClock::Get().GetWallSeconds() - wallStart) * 60.0f));
    DEBUGPRINTF("comp load - sim elapsed tick: %d\n", SimClock::Get().GetTicks());
}

