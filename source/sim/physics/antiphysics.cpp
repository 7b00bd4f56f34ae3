/*
 * Resets the freeze mode to off at level start and reset and steps it by key, copying m_mode to
 * the global gAntiPhysicsMode after each change so that the two agree.
 */
#include "source/sim/physics/antiphysics.h"

#include "source/sim/simulation/simulation.h"
#include "source/utilities/input/inputmediator.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {
// Whether F was down at the previous call: holding it steps the mode once.
int32_t gAntiPhysicsKeyWasDown = 0;
}  // namespace

void AntiPhysics::SystemInit() { Sim_RegisterWithSim(this); }

void AntiPhysics::SystemDeInit() { Sim_UnregisterWithSim(this); }

void AntiPhysics::LevelInit() {
    m_mode = kModeOff;
    gAntiPhysicsMode = kModeOff;
    if (CEventManager* events = eventManager()) events->RegisterForEvent(EVENT_ANTIPHYSICS, this);
}

void AntiPhysics::LevelDeInit() {
    if (CEventManager* events = eventManager()) events->DeRegisterForAllEvents(this);
}

void AntiPhysics::LevelReset() {
    m_mode = kModeOff;
    gAntiPhysicsMode = kModeOff;
}

void AntiPhysics::UpdateKeys() {
    bool down = CInputMediator::IsKeyDown(kKeyMode, false);
    // The short-circuit order matters: the mode is incremented only on a fresh press, and a press
    // at 2 gives 3, which wraps to 0.
    if (down && !gAntiPhysicsKeyWasDown && ++m_mode >= kNumModes) m_mode = kModeOff;
    gAntiPhysicsMode = m_mode;
    gAntiPhysicsKeyWasDown = down;
}
