// The track streamer (the system "Track"): loads and drops the track's compartments around the
// players as they drive.
#pragma once

#include "source/game_objects/track/compartment.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/system_init/gamesystem.h"

class Streamer : public GameSystem {
public:
    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}

    // Per step: streams the compartments around the players (on odd steps the costlier half).
    void Update(bool odd) { CallTrace_Note("Streamer::Update", odd); }
    // The same while a replay is shown, around the replay's positions.
    void UpdateReplay(bool odd) { CallTrace_Note("Streamer::UpdateReplay", odd); }

private:
    PersistCompartment m_compartments[96];
};

// Sets the fog targets from the view's current track compartment.
inline void StreamerLogic_UpdateFog(int view) { CallTrace_Note("StreamerLogic_UpdateFog", view); }
