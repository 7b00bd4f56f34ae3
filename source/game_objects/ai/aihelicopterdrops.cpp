// The helicopter's barrel drops: patterns of up to five barrels across the road in front of the
// perp, one every few seconds while the helicopter holds its lead, a pause between patterns.
#include "source/game_objects/ai/aichase.h"
#include "source/game_objects/ai/aiglobals.h"
#include "source/game_objects/ai/aihelicopter.h"
#include "source/game_objects/ai/aihelicoptermanager.h"
#include "source/game_objects/ai/aihelicopterprojectile.h"
#include "source/game_objects/ai/aiunits.h"
#include "source/game_objects/common/newton.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/debug/ssassert.h"

namespace AI {

namespace {

constexpr int kQuadKindNoDrop = 4;

// Min plus a random part up to max - min; the generator's word taken unsigned.
int32_t Wait(int32_t min, int32_t max) {
    // Equal bounds return before the generator is touched, so a fixed wait draws no random number.
    // The maximum must not lie below the minimum.
    if (max == min) return min;
    // Both ends can come up: 180 and 600 give a remainder of 0 to 420, so a wait of 180 to 600
    // ticks.
    return min + int32_t(Sim_Random() % uint32_t(max - min + 1));
}

}  // namespace

void Helicopter::dropProjectiles() {
    SSASSERT(m_chase, "getChase()");
    if (!m_chase) return;
    HelicopterManager* manager = HelicopterManager::instance();
    const int perPattern = manager->getNumProjectiles() < 5 ? manager->getNumProjectiles() : 5;
    // A pattern starts only with all its barrels back.
    if (m_dropsInPattern == 0 && manager->countFreeProjectiles() < perPattern) return;
    if (Now() < m_nextDropTick) return;
    const Newton* body = getNewton();
    if (body && body->groundPos.attribute == kQuadKindNoDrop) return;
    const Entity* perp = m_chase->getPerp();
    if (!perp) return;
    const float height = getPosition()[1] - perp->getPosition()[1];
    if (height < 0.0f || height > HelicopterManager::ms_projectileDropHeight) return;
    if (!m_dropWindow) return;
    float velocity[3];
    computeDropVelocity(velocity);
    // The checks above come before a barrel is taken, because acquireProjectile() marks it in use
    // and a later refusal would have to give it back.
    HelicopterProjectile* barrel = manager->acquireProjectile();
    if (!barrel) return;
    barrel->launch(this, velocity);
    AIPrintf("AI::Helicopter::dropProjectiles(): barrel %d dropped %.1f m above perp %d\n", barrel->getIndex(),
             double(height), perp->getId());
    // Counted after the launch, since computeDropVelocity() uses the old value as the index of
    // this drop.
    ++m_dropsInPattern;
    // With two barrels in the level the second drop ends the pattern. Kind and side are drawn here
    // once, so they hold for the whole next pattern.
    if (m_dropsInPattern >= 5 || m_dropsInPattern >= manager->getNumProjectiles()) {
        ++m_payload;
        m_dropsInPattern = 0;
        m_dropKind = int32_t(Sim_Random() % 3u);
        m_dropSide = (Sim_Random() & 1u) == 0 ? 1 : -1;
    }
    const int32_t now = Now();
    if (m_dropsInPattern == 0)
        m_nextDropTick = now + Wait(gHelicopterPatternWaitMin, gHelicopterPatternWaitMax);
    else
        m_nextDropTick = now + Wait(gHelicopterProjectileDropFreqMin, gHelicopterProjectileDropFreqMax);
}

// Picks a place across the road from -1 (left edge) to 1 (right edge) and divides it by the fall
// time. At f = -1 and a fall of 2 s the barrel drifts at half of kLateralSpread times the left
// offset, and so covers the full distance on landing.
void Helicopter::computeDropVelocity(float out[3]) {
    out[0] = out[1] = out[2] = 0.0f;
    SegmentFrame frame = {};
    if (m_pathFinder.hasPath()) m_pathFinder.frameAhead(0, &frame);
    static const float kEdgeEdgeCentre[5] = {-1.0f, 1.0f, 0.0f, -1.0f, 1.0f};
    const int i = m_dropsInPattern < 0 ? 0 : (m_dropsInPattern > 4 ? 4 : m_dropsInPattern);
    float f;
    if (m_dropKind == 0)
        f = kEdgeEdgeCentre[i];
    else if (m_dropKind == 1)
        f = float(i - 2) / 2.0f;
    else
        f = 2.0f * Sim_RandomFloat() - 1.0f;
    f *= float(m_dropSide);
    SSASSERT(m_chase && m_chase->getPerp(), "perp");
    // Keeps the division below from blowing up; the vertical speed stays 0 here too.
    if (m_fallTime <= 0.1f) return;
    f = f * kLateralSpread / m_fallTime;
    const float* edge = f < 0.0f ? frame.leftOffset : frame.rightOffset;
    const float scale = f < 0.0f ? -f : f;
    for (int k = 0; k < 3; ++k) out[k] = scale * edge[k];
    out[1] = -m_fallSpeed;
    // The path's z axis runs opposite to that of the bodies.
    out[2] = -out[2];
}

}  // namespace AI
