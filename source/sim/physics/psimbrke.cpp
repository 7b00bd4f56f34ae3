#include "source/sim/physics/psimbrke.h"

#include "source/utilities/debug/ssassert.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kMaxDiameter = 18.0f * 0.0254f;  // 18 inches
constexpr float kReferenceArea = 0.061311603f;   // an 11-inch disc
constexpr float kReferenceTorque = 2500.0f;      // N m of the reference disc at full pedal

float MaterialFactor(int material) {
    switch (material) {
    case 0: return 0.85f;
    case 1: return 0.9f;
    case 2: return 0.95f;
    default: return 1.0f;
    }
}

}  // namespace

float PSimBrake_Torque(float diameter, int material, int slot, float amount) {
    SSASSERT_EXPR(diameter <= kMaxDiameter, "fDiameter <= INCH2METERS(18.f)", "Brake Diameter too large");
    const float radius = diameter / 2.0f;
    float torque = kPi * radius * radius / kReferenceArea * kReferenceTorque * MaterialFactor(material) * amount;
    if (slot == 1) torque *= 0.98f;
    return torque;
}
