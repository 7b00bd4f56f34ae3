// The track streamer (the system "Track"): loads and drops the track's compartments around the
// players as they drive.
#pragma once

#include "source/game_objects/track/compartment.h"
#include "source/utilities/system_init/gamesystem.h"

class Streamer : public GameSystem {
public:
    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}

private:
    PersistCompartment m_compartments[96];
};
