/*
 * Works out aerodynamic forces mainly from the car-frame velocity, keeps most results in m_aero
 * and spreads load changes over the wheels. PSimAero_Update runs PSimAero_Downforce itself, and
 * PSimAero_Drag begins with PSimAero_UnderbodyDrag. Loads are added to what m_tireForce[1] already
 * holds, so a repeated call counts twice. Wheels 0 and 1 are the front pair, 2 and 3 the rear.
 */
#include "source/sim/physics/psimaero.h"

#include <cmath>

#include "source/game_objects/car/car.h"
#include "source/game_objects/common/newton.h"
#include "source/sim/physics/psimcontrol.h"
#include "source/sim/physics/psimdbg.h"
#include "source/utilities/debug/ssassert.h"

namespace {

constexpr float kGravity = 9.81f;
constexpr float kAirDensity = 0.601f;  // half the air density

float Speed(const Car_tObj* car) { return car->m_linearVelCh[2]; }

// Adds a car-frame vertical change to the body's velocity: the body's up axis is row 1.
void AddVertical(Newton* body, float dy) {
    for (int i = 0; i < 3; ++i) body->linearVel[i] += body->orientMat[3 + i] * dy;
}

// The load stops at 0, since the ground cannot pull on a tyre; the excess is dropped, not moved to
// another wheel.
void AddLoad(CCarWheel& w, float delta) {
    w.m_tireForce[1] = Math_Max(w.m_tireForce[1] + delta, 0.0f);
    PSIM_CHECKWHEEL(&w);
}

// Toward 0 by d.
float Slow(float v, float d) { return v > 0.0f ? v - d : v + d; }

}  // namespace

void PSimAero_Downforce(Car_tObj* car) {
    const CCarAeroSpecs& specs = car->GetSpecs().getAero();
    PSimAeroState& a = car->m_aero;
    // Linear in speed, unlike drag: at 20, q is 98.1, so a front coefficient of 0.2 puts 19.62 on
    // each front wheel.
    const float q = Math_Fabs(Speed(car)) * 0.5f * kGravity;
    a.frontDownforce = q * specs.frontDownforceCoefficient;
    a.rearDownforce = q * specs.rearDownforceCoefficient;
    AddLoad(car->GetWheel(0), a.frontDownforce);
    AddLoad(car->GetWheel(1), a.frontDownforce);
    AddLoad(car->GetWheel(3), a.rearDownforce);
    AddLoad(car->GetWheel(2), a.rearDownforce);
    a.totalDownforce = 2.0f * a.frontDownforce + 2.0f * a.rearDownforce;
}

void PSimAero_Update(Car_tObj* car) {
    Newton* body = car->GetBody();
    if (!body) return;
    const float* up = &body->orientMat[3];
    const float* n = body->groundPos.normal;
    const float upDot = up[0] * n[0] + up[1] * n[1] + up[2] * n[2];
    const float* v = body->linearVel;
    const float horizontal = std::sqrt(v[0] * v[0] + v[2] * v[2]);
    // Both limits are strict; when either fails, m_aero keeps its earlier downforce values.
    if (upDot > 0.75f && horizontal > 10.0f) {
        PSimAero_Downforce(car);
        AddVertical(body, -car->m_aero.totalDownforce * body->invMass * car->m_simStep);
    }
    if (body->airTime == 0) return;
    // In the air the tumbling body brakes itself, more when its broad side leads.
    const float* x = &body->orientMat[0];
    const float* f = &body->orientMat[6];
    const float dx = v[0] * v[0] *
                     (0.004f * Math_Fabs(x[0]) + 0.006f * Math_Fabs(up[0]) + 0.002f * Math_Fabs(f[0])) * car->m_simStep;
    const float dz = v[2] * v[2] *
                     (0.004f * Math_Fabs(x[2]) + 0.006f * Math_Fabs(up[2]) + 0.002f * Math_Fabs(f[2])) * car->m_simStep;
    // v points into linearVel, so dx and dz are both computed before either write. They grow with
    // the square of the velocity, so Slow leaves an axis at rest at 0.
    body->linearVel[0] = Slow(v[0], dx);
    body->linearVel[2] = Slow(v[2], dz);
}

void PSimAero_UnderbodyDrag(Car_tObj* car) {
    Newton* body = car->GetBody();
    const float vy = car->m_linearVelCh[1];
    // Squaring vy loses its sign, so upward motion has to be ruled out here.
    if (!body || body->airTime == 0 || vy > 0.0f) return;
    const float area = 4.0f * body->halfDim[0] * body->halfDim[2];
    const float force = kAirDensity * car->GetSpecs().getAero().underBodyDragCoefficient * area * vy * vy;
    // The time step is a fixed 1/30 here, not m_simStep.
    AddVertical(body, force * body->invMass * 0.033333335f);
}

void PSimAero_Drag(Car_tObj* car) {
    PSimAero_UnderbodyDrag(car);
    const CCarSpecs& specs = car->GetSpecs();
    PSimAeroState& a = car->m_aero;
    const float speed = Speed(car);
    const float frontalArea = car->m_params.derived.frontalArea;
    const float drag = kAirDensity * specs.getAero().dragCoefficient * frontalArea * speed * speed;
    a.dragForce = speed >= 0.0f ? -drag : drag;
    SSASSERT_EXPR(drag >= 0.f, "Fdrag.z >= 0.f", "Bad");
    SSASSERT_EXPR(drag <= 20000.f, "Fdrag.z <= 20000.f", "Bad");
    // Pitch is in turns, hence the factor of two pi.
    const float arm = specs.getBasic().heightOfGravity / 1.1f +
                      std::sin(car->m_sprung.pitch * 6.2831855f) * specs.getBasic().wheelBase;
    a.dragMoment = arm * drag;

    const Newton* body = car->GetBody();
    if (body && body->airTime != 0) return;
    const CarDerivedParams& d = car->m_params.derived;
    // A moment of 1170 at a distance of 1.17 takes 500 off each front wheel. A zero distance skips
    // that axle instead of dividing by zero.
    const float front = d.frontAxleDistance != 0.0f ? 0.5f * a.dragMoment / d.frontAxleDistance : 0.0f;
    const float rear = d.rearAxleDistance != 0.0f ? 0.5f * a.dragMoment / d.rearAxleDistance : 0.0f;
    AddLoad(car->GetWheel(0), -front);
    AddLoad(car->GetWheel(1), -front);
    AddLoad(car->GetWheel(3), rear);
    AddLoad(car->GetWheel(2), rear);

    // One wheel off the ground cancels the lift for all four, so this check finishes before any
    // load changes.
    for (int i = 0; i < 4; ++i)
        if (!car->GetWheel(i).m_onGround) return;
    const float lift = -kAirDensity * specs.getAero().bodyLiftCoefficient * frontalArea * speed * speed;
    for (int i = 0; i < 4; ++i) {
        CCarWheel& w = car->GetWheel(i);
        w.m_tireForce[1] = Math_Max(w.m_tireForce[1] + 0.25f * lift, 0.0f);
    }
}
