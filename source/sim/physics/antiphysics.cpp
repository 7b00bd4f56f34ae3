#include "source/sim/physics/antiphysics.h"

#include "source/sim/simulation/simulation.h"
#include "source/utilities/input/inputmediator.h"

void AntiPhysics::HandleKeys() {
    if (CInputMediator::IsKeyDown(kKeyMode, true)) gAntiPhysicsMode = (gAntiPhysicsMode + 1) % 3;
}
