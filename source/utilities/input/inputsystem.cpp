#include "source/utilities/input/inputsystem.h"

#include "source/utilities/input/controllers.h"
#include "source/utilities/system_init/pc/winmain.h"

void InputSystem::SystemInit() { minimc::discoverControllers(-1); }

void InputSystem::SystemDeInit() { Controllers_Shutdown(); }
