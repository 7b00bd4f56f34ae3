/*
 * Keeps a car's damage state and feeds it from collisions. ApplyImpact reads the contact stored on
 * the owner's body, derives three squared strengths from its momentum, moves the contact into the
 * body frame and passes both to the corner, front and visual effects. Corner values and the level
 * add up and stay within 0..1 until Reset. The flags are separate: impacts do not touch them.
 */
#include "source/sim/physics/psimdamage.h"

#include <cmath>

#include "source/game_objects/car/car.h"
#include "source/game_objects/car/vehicledamage.h"
#include "source/game_objects/common/newton.h"
#include "source/sim/physics/psimcontrol.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/argmanager.h"

namespace {

// Into the body frame: the orientation's rows are the body's axes in world space.
void ToBody(const Newton* body, const float* v, float* out) {
    const float* m = body->orientMat;
    for (int i = 0; i < 3; ++i) out[i] = m[i * 3] * v[0] + m[i * 3 + 1] * v[1] + m[i * 3 + 2] * v[2];
}

bool ValidId(int id) {
    SSASSERT((id >= 0 && id < 8), "id >= 0 && id < 8");
    return id >= 0 && id < kNumDamageIds;
}

}  // namespace

void PsimDamage::Reset() {
    ClearFlags();
    m_level = 0.0f;
    for (float& c : m_corner) c = 0.0f;
}

bool PsimDamage::IsSet(int id) const {
    if (!ValidId(id)) return false;
    return (m_flags >> id & 1u) != 0;
}

void PsimDamage::Set(int id) {
    if (!ValidId(id)) return;
    // Only the first flag after a clear sets the start tick; later ones keep it.
    if (m_flags == 0) m_startTick = SimClock::Get().GetTicks();
    m_flags = uint8_t(m_flags | 1u << id);
}

void PsimDamage::ClearFlags() {
    m_flags = 0;
    m_startTick = -1;
}

// The option changes only what is reported; m_level keeps its own value.
float PsimDamage::GetLevel() const { return ArgManager::IsSet(ARG_DAMAGEFX) ? 1.0f : m_level; }

// The stored momentum is not cleared here, so a second call for the same contact adds its damage
// again.
void PsimDamage::ApplyImpact() {
    const Newton* body = m_owner ? m_owner->GetBody() : nullptr;
    if (!body || Newton::IsDisabled(body) || body->contact.normalMomentum == 0.0f) return;
    const float j = body->contact.normalMomentum * 0.001f;
    if (j < 5.0f) return;
    const float s = m_owner->m_damageScale;
    // With j = 30 and a scale of 2, visual is 1.5 squared = 2.25, corner about 1.78 and front 4.
    const float visual = (j * 0.025f * s) * (j * 0.025f * s);
    const float corner = (j * 0.022222223f * s) * (j * 0.022222223f * s);
    const float front = (j * 0.033333335f * s) * (j * 0.033333335f * s);

    float rel[3] = {body->contact.point[0] - body->position[0], body->contact.point[1] - body->position[1],
                    body->contact.point[2] - body->position[2]};
    float p[3], d[3];
    ToBody(body, rel, p);
    ToBody(body, body->contact.normal, d);
    const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // A zero normal stays zero rather than being divided by its length.
    if (len > 0.0f)
        for (float& v : d) v /= len;

    ApplyCornerDamage(corner, p);
    ApplyFrontDamage(front, p);
    ApplyVisualDamage(visual, p, d);
}

void PsimDamage::ApplyCornerDamage(float amount, const float* p) {
    if (p[1] > 0.0f || amount < 3.0f) return;
    const float* half = m_owner->GetBody()->halfDim;
    // Stays -1 for a point in the middle band of either axis, so such a hit marks no corner.
    int c = -1;
    if (p[2] > half[2] / 2) {
        if (p[0] < -half[0] / 2) c = 0;
        else if (p[0] > half[0] / 2) c = 1;
    } else if (p[2] < -half[2] / 2) {
        if (p[0] < -half[0] / 2) c = 3;
        else if (p[0] > half[0] / 2) c = 2;
    }
    // An amount of 3 adds 0.06; 50 fills an undamaged corner.
    if (c >= 0) m_corner[c] = Math_Clamp(m_corner[c] + amount / 50.0f, 0.0f, 1.0f);
}

void PsimDamage::ApplyFrontDamage(float amount, const float* p) {
    // Strictly above 3, unlike the corners.
    if (p[2] > 0.25f * m_owner->GetBody()->halfDim[2] && amount > 3.0f)
        m_level = Math_Clamp(m_level + amount / 50.0f, 0.0f, 1.0f);
}

void PsimDamage::ApplyVisualDamage(float amount, const float* p, const float* d) {
    // A hit from below pushing up, such as a landing, leaves no dent.
    if (p[1] < -m_owner->GetBody()->halfDim[1] / 2 && d[1] > 0.5f) return;
    // A car without a damage model simply gets no dent.
    if (VehicleDamage* model = m_owner->m_vehicleDamage) model->ApplyImpact(p, Math_Clamp(amount, 0.0f, 1.0f));
}
