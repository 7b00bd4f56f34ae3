/*
 * Forwards start-up and shutdown to the controller code and level start and end to the car input
 * handler, keeping no state of its own.
 */
#include "source/utilities/input/inputsystem.h"

#include "source/utilities/input/carinput.h"
#include "source/utilities/input/controllers.h"
#include "source/utilities/system_init/pc/winmain.h"

void InputSystem::SystemInit() { minimc::discoverControllers(-1); }

void InputSystem::SystemDeInit() { Controllers_Shutdown(); }

void InputSystem::LevelInit() { carInputEventHandler()->RegisterForInput(); }

void InputSystem::LevelDeInit() { carInputEventHandler()->UnregisterForInput(); }
