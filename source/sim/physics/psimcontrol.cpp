#include "source/sim/physics/psimcontrol.h"

#include "source/game_objects/car/car.h"
#include "source/sim/physics/psimengine.h"

void PSimControl_Update(Car_tObj* car) {
    if (car->IsAutomatic()) {
        PSimEngine_AutomaticGearLogic(car);
        PSimEngine_ApplyAutomaticGearRequest(car);
    } else {
        PSimEngine_ApplyManualGearRequest(car);
    }
}
