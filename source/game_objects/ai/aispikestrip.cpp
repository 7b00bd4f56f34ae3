/*
 * Provides the spike strips: a strip is laid at a pose, settled on the ground and tested against
 * the wheels of cars. The manager builds one strip for each matching boom, up to a limit, and
 * LevelInit() then gives them their bodies, so Init() has to run first. takeSpikestrip() hands out
 * an inactive strip, a roadblock location gives it a place, and deactivate() returns it to the
 * pool. A strip needs both its active state and a location before checkWheels() can report a hit.
 */
#include "source/game_objects/ai/aispikestrip.h"

#include <cmath>
#include <cstring>

#include "source/game_objects/ai/aicarbase.h"
#include "source/game_objects/ai/aiprototype.h"
#include "source/game_objects/ai/airoadblocklocations.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/prop/boom.h"
#include "source/game_objects/track/bworldsim.h"
#include "source/sim/gob_manager/gobdefs.h"
#include "source/sim/gob_manager/gobmanager.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/systemmanager.h"
#include "cmn/tarn/vecmath.h"

namespace AI {

namespace {

void Cross(const float a[3], const float b[3], float out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}


// A point given on the body's axes, in the simulation frame.
void BodyToWorld(const Newton* body, const float local[3], float out[3]) {
    const float* m = body->orientMat;
    for (int k = 0; k < 3; ++k) out[k] = body->position[k] + local[0] * m[k] + local[1] * m[3 + k] + local[2] * m[6 + k];
}

}  // namespace

// ---- Spikestrip -------------------------------------------------------------------------------

const Path* Spikestrip::getPath() const { return m_location ? m_location->getPath() : nullptr; }

int Spikestrip::getSegmentIndex() const { return m_location ? m_location->getSegment() : -1; }

// m_placed means placed but not yet settled: placeAt() sets it, and settleOnGround() clears it
// once the ground is found.
void Spikestrip::update() {
    if (IsEnabled() && m_placed) settleOnGround();
}

// An inactive strip cannot be enabled, which is why activate() sets m_active before it calls this.
void Spikestrip::setEnabled(bool enabled) { NewtonEntity::setEnabled(enabled && m_active); }

void Spikestrip::activate() {
    if (m_active) return;
    m_active = true;
    setEnabled(true);
    if (Newton* body = getNewton()) Newton::SetVisible(body, true);
    updateCorners();
}

void Spikestrip::deactivate() {
    if (!m_active) return;
    m_active = false;
    m_location = nullptr;
    if (Newton* body = getNewton()) Newton::SetVisible(body, false);
    setEnabled(false);
}

void Spikestrip::updateCorners() const {
    const Newton* body = getNewton();
    if (!body) return;
    const float hx = body->halfDim[0], hz = body->halfDim[2];
    const float local[4][3] = {{-hx, 0.0f, hz}, {hx, 0.0f, hz}, {hx, 0.0f, -hz}, {-hx, 0.0f, -hz}};
    for (int i = 0; i < 4; ++i) BodyToWorld(body, local[i], m_corners[i]);
}

void Spikestrip::placeAt(const float position[3], const float orientation[9]) {
    Newton* body = getNewton();
    if (!body) return;
    Newton::Setposition(body, position);
    Newton::SetOrientation(body, orientation);
    m_placed = true;
    BWorldSim_ClearPos(&body->groundPos);
    // settleOnGround() refreshes the corners and the boom only when it succeeds; otherwise both
    // must be brought to the raw pose here, where the strip stays until an update finds the
    // ground.
    if (!settleOnGround()) {
        updateCorners();
        if (m_boom) m_boom->SyncFromNewton();
    }
}

bool Spikestrip::settleOnGround() {
    Newton* body = getNewton();
    if (!body) return false;
    float ground[3] = {body->position[0], body->position[1], body->position[2]};
    // Off the world: still placed, tried again on the next update.
    if (!BWorldSim_PutOnGround(&body->groundPos, ground)) return false;
    const float* n = body->groundPos.normal;
    const float* x = body->orientMat;
    // Two cross products remove the part of the strip's x axis that points along the normal, so
    // the strip keeps its heading but lies flat on the slope. With the normal (0, 1, 0) and x
    // (0.6, 0.8, 0), a becomes (0.6, 0, 0), and dividing by its length gives (1, 0, 0).
    float nx[3], a[3];
    Cross(n, x, nx);
    Cross(nx, n, a);
    const float length = std::sqrt(v3dot(a, a));
    // The x axis is parallel to the normal, so no heading is left; clearing m_placed stops further
    // tries.
    if (length == 0.0f) {
        m_placed = false;
        return false;
    }
    float m[9];
    for (int k = 0; k < 3; ++k) {
        m[k] = a[k] / length;
        m[3 + k] = n[k];
    }
    Cross(m, n, m + 6);
    float position[3];
    // The body's position is its centre, so it is raised by half its height along the normal.
    for (int k = 0; k < 3; ++k) position[k] = ground[k] + n[k] * body->halfDim[1];
    Newton::Setposition(body, position);
    Newton::SetOrientation(body, m);
    updateCorners();
    if (m_boom) m_boom->SyncFromNewton();
    m_placed = false;
    return true;
}

int Spikestrip::checkWheels(const CarBase* car) const {
    const Newton* strip = getNewton();
    if (!IsEnabled() || !m_active || !m_location || !strip || !car || !car->IsEnabled()) return 0;
    const Car_tObj* c = car->getCar();
    const Newton* body = car->getNewton();
    if (!c || !body || body->justReset) return 0;
    float gap[3];
    for (int k = 0; k < 3; ++k) gap[k] = body->position[k] - strip->position[k];
    // Cheap rejection before the wheel tests: the centres are more than three strip radii apart,
    // compared as squares.
    if (v3dot(gap, gap) > 9.0f * strip->radius * strip->radius) return 0;
    updateCorners();
    // The window of a wheel reaches as far as the car travels in 1/20 s.
    const float* v = car->getLocalVelocity();
    // At a forward speed of 40 the window runs from -0.5 to 40 / 20 + 0.5 = 2.5 along z, so a fast
    // car does not step over the strip between two checks.
    const float maxX = std::fmax(0.0f, v[0] / 20.0f) + 0.25f, minX = std::fmin(0.0f, v[0] / 20.0f) - 0.25f;
    const float maxZ = std::fmax(0.0f, v[2] / 20.0f) + 0.5f, minZ = std::fmin(0.0f, v[2] / 20.0f) - 0.5f;
    const float* m = body->orientMat;
    int mask = 0;
    for (int i = 0; i < 4; ++i) {
        const CCarWheel& wheel = c->GetWheel(i);
        if (!wheel.m_onGround) continue;
        float w[3];
        BodyToWorld(body, wheel.m_hardpoint, w);
        // Each corner gets a bit for every side of the window it lies beyond, and the AND keeps
        // the sides that all four share. If one is left, the strip is wholly past that side and
        // misses. Corners at dz 3, 3, 4, 4 with maxZ 2.5 all keep bit 2: no hit. A strip crossing
        // the window gives 0 even when no corner is inside it.
        int all = 0x33;
        for (int k = 0; k < 4; ++k) {
            float d[3];
            for (int j = 0; j < 3; ++j) d[j] = m_corners[k][j] - w[j];
            const float dx = v3dot(m, d), dz = v3dot(m + 6, d);
            int code = 0;
            if (dx > maxX) code |= 0x20;
            if (dx < minX) code |= 0x10;
            if (dz > maxZ) code |= 2;
            if (dz < minZ) code |= 1;
            all &= code;
        }
        // Bit i stands for wheel i, so hits on wheels 0 and 2 return 5.
        if (all == 0) mask |= 1 << i;
    }
    return mask;
}

// ---- SpikestripManager ------------------------------------------------------------------------

void SpikestripManager::Init() {
    m_count = 0;
    System* ai = aiSystem();
    PrototypeList::TypedIterator prototypes(ai ? ai->getPrototypeList() : &System::ms_prototypeList, kSpikestrip);
    const AIPrototype* proto = prototypes.first();
    // Without a prototype there is nothing to build a strip from: the level has none.
    SSASSERT(proto, "proto");
    if (!proto) return;
    const int n = gGOBDatabase ? gGOBDatabase->NumBooms() : 0;
    for (int i = 0; i < n; ++i) {
        Boom* boom = gGOBDatabase->GetBoom(i);
        SSASSERT(boom, "boom");
        if (!boom) continue;
        // Scenery drawn without a body is no strip.
        const NewtonInfo* info = boom->GetNewtonDef();
        // Compares only the first 10 characters, so longer names that begin this way count too.
        if (!info || std::strncmp(info->name, "spikestrip", 10) != 0) continue;
        AIPrintf("AI::SpikestripManager::Init(): found newton %d as spikestrip.\n", i);
        if (m_count >= kMaxSpikestrips) continue;
        Spikestrip* strip = new ("AI::Spikestrip", CLASS_LEVEL) Spikestrip(proto);
        strip->setBoom(boom);
        boom->SetProximityWake(false);
        m_strips[m_count++] = strip;
    }
}

void SpikestripManager::LevelInit() {
    for (int i = 0; i < m_count; ++i) {
        Spikestrip* strip = m_strips[i];
        strip->deactivate();
        Boom* boom = strip->getBoom();
        if (!boom) continue;
        // The strip needs a body from its boom; if none can be made, the strip keeps a null one,
        // which placeAt() and checkWheels() test for.
        if (!boom->GetNewton() && !boom->Activate(true)) {
            AIPrintf("SpikestripManager::LevelInit - could not ActivateBoom");
            strip->setNewton(nullptr);
            continue;
        }
        Newton* body = boom->GetNewton();
        boom->SetProximityWake(false);
        boom->m_mayDeactivate = 0;  // the AI holds the body: it never goes dormant on its own
        Newton_SetActive(body, false);
        Newton::SetVisible(body, false);
        strip->setNewton(body);
        strip->setEnabled(false);
    }
}

void SpikestripManager::LevelDeInit() {
    for (int i = m_count - 1; i >= 0; --i) {
        if (m_strips[i]) m_strips[i]->deactivate();
        m_strips[i] = nullptr;
    }
    m_count = 0;
}

// activate() marks the strip as taken, so the next call passes over it until deactivate() runs.
// Null means that every strip is out or the level has none.
Spikestrip* SpikestripManager::takeSpikestrip() {
    for (int i = 0; i < m_count; ++i)
        if (!m_strips[i]->isActive()) {
            m_strips[i]->activate();
            return m_strips[i];
        }
    return nullptr;
}

bool SpikestripManager::hasFreeSpikestrip() const {
    for (int i = 0; i < m_count; ++i)
        if (!m_strips[i]->isActive()) return true;
    return false;
}

}  // namespace AI
