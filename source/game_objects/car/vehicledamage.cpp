#include "source/game_objects/car/vehicledamage.h"

namespace {
VehicleDamageImpactHook gImpactHook = nullptr;
}

void VehicleDamage_SetImpactHook(VehicleDamageImpactHook hook) { gImpactHook = hook; }

void VehicleDamage::ApplyImpact(const float* point, float amount) {
    if (gImpactHook) gImpactHook(this, point, amount);
}
