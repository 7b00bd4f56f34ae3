// A car's visible damage model: dents from collisions. Until the model exists an impact is only
// recorded (a hook lets tests see it).
#pragma once

class VehicleDamage {
public:
    // An impact at a point of the body frame with an amount 0..1.
    void ApplyImpact(const float* point, float amount);
};

typedef void (*VehicleDamageImpactHook)(const VehicleDamage* model, const float* point, float amount);
void VehicleDamage_SetImpactHook(VehicleDamageImpactHook hook);
