// AntiPhysics: a debug switch that stops the simulation steps while the cameras keep running.
// The only system that is also an event receiver.
#pragma once

#include "source/sim/event/ceventmanager.h"
#include "source/utilities/system_init/gamesystem.h"

class AntiPhysics : public CEventObject, public GameSystem {
public:
    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}
    void HandleMessage(EventMessage*) override {}
};
