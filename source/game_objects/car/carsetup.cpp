// The physical set-up of a car from its handling record. Until the derivation exists the
// remaining steps keep the values the handling file gave.
#include "source/game_objects/car/car.h"

#include "source/game_objects/car/carmanager.h"
#include "source/game_objects/car/vehicle.h"
#include "source/game_objects/common/newton.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/systemmanager.h"

void Car_tObj::SetupBodyShape() {
    Newton* body = m_body;
    if (!body) return;
    const int shape = GetSpecs().getBasic().bodyShape;
    CarManager::ApplyBodyShape(shape, body->shapePoints);
    float drag[3] = {0.8f, 1.0f, 0.8f};
    switch (shape) {
    case 0:
    case 7: drag[0] = 0.9f, drag[2] = 0.95f; break;
    case 1: drag[2] = 0.95f; break;
    case 6: drag[0] = 0.9f; break;
    case 2:
    case 3:
    case 4:
    case 5: break;
    default: {
        const CarSlot* slot = gameRules() ? gameRules()->GetCarSlot(m_carIndex) : nullptr;
        const int vehicle = m_vehicle ? m_vehicle->GetVehicleId() : (slot ? slot->mVehicleId : 0);
        SSASSERT(false, "Invalid body shape %d for vehicle %d", shape, vehicle);
        break;
    }
    }
    for (int i = 0; i < 3; ++i) body->faceDrag[i] = drag[i];
    body->dragCoeff = GetSpecs().getAero().dragCoefficient;
    const CarDerivedParams& derived = m_params.derived;
    body->centreOfMass[2] = derived.frontAxleOffset - derived.frontAxleDistance;
    body->centreOfMass[1] = GetSpecs().getBasic().heightOfGravity / 1.1f - body->halfDim[1];
    SSASSERT(body->centreOfMass[1] < body->halfDim[1] && body->centreOfMass[1] > -body->halfDim[1],
             "N->cg.y < N->dimension.y && N->cg.y > -N->dimension.y");
}

void Car_tObj::SetupBodyGeometry() {}
bool Car_tObj::DeriveParams() { return true; }
void Car_tObj::SetupWheels() { SetupBodyGeometry(); }
void Car_tObj::SetupShiftPoints() {}
void Car_tObj::SetupDriveTrain() {}
