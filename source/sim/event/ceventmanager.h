// The event system: typed messages from senders to the event objects registered for the type.
#pragma once

#include "source/utilities/system_init/gamesystem.h"

struct EventMessage;

// A receiver of events.
class CEventObject {
public:
    virtual ~CEventObject() {}
    virtual void HandleMessage(EventMessage* message) = 0;
};

class CEventManager : public GameSystem {
public:
    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}
};
