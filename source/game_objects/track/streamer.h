// The track streamer (the system "Track"): the track's compartments, a ring of road pieces, and
// for each local player the current compartment, the direction of travel and the look-ahead
// target. The world queries search its compartments.
#pragma once

#include <cstdint>

#include "source/game_objects/track/compartment.h"
#include "source/game_objects/track/persistcompartment.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/system_init/gamesystem.h"

class SSCameraDirector;

class Streamer : public GameSystem {
public:
    enum { kMaxNumCompartmentInADrive = 48, kNumPlayerSlots = 2 };

    Streamer();
    ~Streamer() override;
    void SystemInit() override {}
    void SystemDeInit() override {}
    // Reads the drive, allocates the buffers and loads every compartment.
    void LevelInit() override;
    void LevelDeInit() override;
    // Unloads and reloads every compartment, but not on the first reset after LevelInit.
    void LevelReset() override;

    // Reads the level's lighting.ini into the renderer's settings, then its drvpath.ini.
    bool ReadTrackIni();
    // drvpath.ini: the compartment count, the start data, the compartment ids and fogs. False
    // for a drive of fewer than two compartments.
    bool ReadDrive(const char* path);
    void LoadAllCompartments();
    // Moves a local player to compartment n (network play), reloading the track.
    void SetPlayerCompartment(int player, int n);

    // Draw entries of the render passes, for the view's player.
    void Render(SSCameraDirector* view);
    void RenderReflection(SSCameraDirector* view);
    void RenderGlows(SSCameraDirector* view);
    bool IsFirstRenderFrame() const { return m_renderCounter < 2; }
    // The fog of player 0's current compartment: as the target, or at once.
    void UpdateFog();
    void ResetFog();

    // Every step: the particles around each local player; on odd steps the player's current
    // compartment, direction and look-ahead target follow its car.
    void Update(bool odd);
    // The same while a replay plays: the compartments come from the recording and are checked
    // against the camera.
    void ReplayUpdate(bool odd);
    // 1 (idle) or 0 (waiting for the new target).
    int UpdateIdle(int p);
    // True when the player turned round: backwards along the path faster than 1 m/s.
    bool UpdateDirection(int p);
    bool HasLeftCurrentCompartment(int p);
    void AdvanceCurrent(int p);
    void SetLoadTarget(int p);
    bool IsTargetLoaded(int p);
    void SetPlayerDirection(int p, int c, bool forward);
    void UpdateFromReplay(int p);
    int GetLoadTarget(int player) const { return ValidPlayer(player) ? m_target[player] : 0; }
    int GetLoadState(int player) const { return ValidPlayer(player) ? int(m_loadState[player]) : 0; }
    bool HasStreamingFailed() const { return m_streamingFailed != 0; }

    // The converted shapes of the track's persist.viv: the compartment models' ("track.fsh") and
    // the light glows' ("lightglows.fsh").
    void* GetTrackShapes() const { return m_persist.GetTrackShapes(); }
    void* GetGlowShapes() const { return m_persist.GetGlowShapes(); }
    PersistCompartment* GetPersist() { return &m_persist; }

    // The ground of the player's next (which 0), current (1) or previous (2) compartment.
    QQuadData* GetCompartment(int which, int player);
    // Inline: the ground and wall queries of every car ask for compartments many times a step.
    QQuadData* GetCompartmentSimData(int n, int player) {
        Compartment* slot = GetSlot(n, player);
        return slot ? &slot->GetSimData() : nullptr;
    }
    Compartment* GetSlot(int n, int player) {
        return n >= 0 && n < kMaxNumCompartmentInADrive && ValidPlayer(player) ? &m_slots[n][player] : nullptr;
    }
    int GetNumCompartments() const { return m_numCompartments; }
    // Counts of 48 or more are reported and clamped to 47.
    void SetNumCompartments(int count);
    int GetPlayerCompartment(int player) const { return ValidPlayer(player) ? m_current[player] : 0; }
    bool IsPlayerForward(int player) const { return ValidPlayer(player) && m_direction[player] > 0; }
    // Where a player's view stands; the streamer keeps nothing of it.
    void NotifyPlayerPosition(int player, const float* /*position*/) { CallTrace_Note("Streamer::NotifyPlayerPosition", player); }
    // A local player's start from the drive file (cop games); all zero when none is stored.
    const float* GetStartPosition(int player) const { return m_startPosition[ValidPlayer(player) ? player : 0]; }
    // Test seam: a start without a drive file.
    void SetStartPosition(int player, const float* position) {
        if (ValidPlayer(player))
            for (int i = 0; i < 3; ++i) m_startPosition[player][i] = position[i];
    }

    // The ring: after N-1 comes 0.
    int CompartmentAfter(int c) const;
    int CompartmentBefore(int c) const;
    int CompartmentTwoAfter(int c) const;
    int CompartmentTwoBefore(int c) const;
    int GetNextCompartment(int p) const { return CompartmentAfter(GetPlayerCompartment(p)); }
    int GetPrevCompartment(int p) const { return CompartmentBefore(GetPlayerCompartment(p)); }
    int GetNextNextCompartment(int p) const { return CompartmentTwoAfter(GetPlayerCompartment(p)); }
    int GetPrevPrevCompartment(int p) const { return CompartmentTwoBefore(GetPlayerCompartment(p)); }
    // Until the streaming logic moves the players, tests place them.
    void SetCurrentCompartment(int player, int n) {
        if (ValidPlayer(player)) m_current[player] = n;
    }
    void SetPlayerForward(int player, bool forward) {
        if (ValidPlayer(player)) m_direction[player] = forward ? 1 : 0;
    }

    // The streamer the world queries search: the system's, or a test's.
    static Streamer* GetWorld() { return ms_world; }

private:
    static bool ValidPlayer(int p) { return p == 0 || p == 1; }
    int NumLocalPlayers() const;
    void WaitForTargets();
    void UpdateParticles(int p, bool odd);
    bool IsInCompartment(int c, int p, const float* point);
    // The replay can no longer be followed: the race ends with the front end's result 23.
    void FailReplay();
    void CheckCompartment(int c) const;
    // False, with a message, when the slot is not loaded.
    bool WaitForSlot(int n);
    void HandFog(bool now);

    static Streamer* ms_world;
    Streamer* m_previousWorld;

    int32_t m_numCompartments = 0;
    uint8_t m_skipNextLoad = 0;
    uint32_t m_renderCounter = 0;
    int32_t m_startCompartment[kNumPlayerSlots] = {};
    float m_startPosition[kNumPlayerSlots][3] = {};
    int32_t m_current[kNumPlayerSlots] = {};
    int32_t m_target[kNumPlayerSlots] = {};
    uint8_t m_direction[kNumPlayerSlots] = {1, 1};
    uint32_t m_loadState[kNumPlayerSlots] = {1, 1};
    PersistCompartment m_persist;
    Compartment m_slots[kMaxNumCompartmentInADrive][kNumPlayerSlots];
    void* m_buffers[kMaxNumCompartmentInADrive][kNumPlayerSlots] = {};
    uint8_t m_streamingFailed = 0;
};

// Sets the fog targets from the view's current track compartment.
inline void StreamerLogic_UpdateFog(int view) { CallTrace_Note("StreamerLogic_UpdateFog", view); }
