/*
 * Runs one barrel from drop to explosion on the physics body of its boom. launch() copies the
 * helicopter's pose onto the body and starts the drop effect; doTick() then plays effects, looks
 * for a hit or a spent lifetime, and counts down to release(). Two tick counters carry the ending:
 * m_explosionTimer feeds the particles, and m_hitCountdown, started at the same value, decides
 * when the barrel is given up.
 */
#include "source/game_objects/ai/aihelicopterprojectile.h"
#include "source/game_objects/ai/aiperp.h"

#include "source/game_objects/ai/aicarbase.h"
#include "source/game_objects/ai/aichase.h"
#include "source/game_objects/ai/aiglobals.h"
#include "source/game_objects/ai/aihelicopter.h"
#include "source/game_objects/ai/aihelicoptermanager.h"
#include "source/game_objects/ai/aihelicopterproto.h"
#include "source/game_objects/ai/aihumanracer.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/ai/aiunits.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carparticles.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/prop/boom.h"
#include "source/game_objects/track/staticrefs.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/systemmanager.h"

namespace AI {

namespace {

enum { kSoundExplosion = 49, kSoundDrop = 50 };
enum { kEffectTrail = 15, kEffectExplosion = 16, kEffectDrop = 17, kEffectExplosionSmoke = 18 };

// Numbers the detectCollision() calls of all projectiles together, so that log lines can be told
// apart.
int32_t gDetectCalls = 0;

// A car without an AI vehicle gives null just as no car does, so touching one doesn't count as a
// hit.
Entity* DriverOfCar(void* car) { return car ? static_cast<Car_tObj*>(car)->GetAIVehicle() : nullptr; }

// The perp's own damage from a barrel (a human perp takes none).
void DamagePerp(Entity* perp, float amount) {
    CallTrace_Note("AI::AIPerp::applyProjectileDamage");
    if (AIPerp* ai = dynamic_cast<AIPerp*>(perp)) ai->applyProjectileDamage(amount);
}

}  // namespace

HelicopterProjectile::HelicopterProjectile(const HelicopterProjectileProto* prototype) : NewtonEntity(prototype) {}

Newton* HelicopterProjectile::takeBody(const char* assertion) {
    if (!m_boom) return nullptr;
    // Only a body made here has its hit record cleared; one that already exists keeps it for
    // detectCollision() to read.
    if (!m_boom->GetNewton() && m_boom->Activate(true) && m_boom->GetNewton()) m_boom->GetNewton()->hitByCar = nullptr;
    Newton* body = m_boom->GetNewton();
    SSASSERT(body, assertion);
    setNewton(body);
    return body;
}

void HelicopterProjectile::reset() {
    if (Newton* body = takeBody("newton")) {
        Newton_SetActive(body, false);
        Newton::SetVisible(body, false);
    }
    m_launched = false;
    setEnabled(false);
    m_helicopter = nullptr;
    m_launchTick = 0;
    m_explosionTimer = 0;
    m_dropEffectTimer = 0;
    m_hitCountdown = 0;
}

void HelicopterProjectile::setEnabled(bool enabled) {
    NewtonEntity::setEnabled(enabled);
    if (!m_boom) return;
    Newton* body = getNewton();
    if (!body) body = takeBody("newton");
    if (!body) return;
    Newton_SetActive(body, enabled);
    // Visibility follows m_launched, not the flag: after explode() the body stays enabled but
    // unseen until the countdown ends.
    Newton::SetVisible(body, m_launched);
}

void HelicopterProjectile::launch(Helicopter* helicopter, const float velocity[3]) {
    m_helicopter = helicopter;
    m_launchTick = Now();
    Newton* heli = helicopter ? helicopter->getNewton() : nullptr;
    SSASSERT(heli, "heli_newton");
    if (!heli) return;
    heli->hitByCar = nullptr;
    float position[3], orientation[9];
    for (int k = 0; k < 3; ++k) position[k] = heli->position[k];
    for (int k = 0; k < 9; ++k) orientation[k] = heli->orientMat[k];

    // Comes first because setEnabled() shows the body only when m_launched is already true.
    m_launched = true;
    setEnabled(true);
    SSASSERT(IsEnabled(), "IsEnabled()");
    SSASSERT(m_boom, "getBoom()");
    if (!m_boom) return;
    m_boom->SetProximityWake(false);
    Newton* body = takeBody("proj_newton");
    if (!body) return;
    body->mass = HelicopterManager::ms_projectileMass;
    body->invMass = body->mass != 0.0f ? 1.0f / body->mass : 0.0f;
    body->dragCoeff = 0.0f;
    body->held = 0.0f;
    // Each axis gets a spin from 0 to 0.99 in steps of 0.01, so it is never negative.
    body->angularVel[0] = float(Sim_Random() % 100u) / 100.0f;
    body->angularVel[1] = float(Sim_Random() % 100u) / 100.0f;
    body->angularVel[2] = float(Sim_Random() % 100u) / 100.0f;
    body->elasticity = HelicopterManager::ms_projectileElasticity;
    for (int k = 0; k < 3; ++k) body->linearVel[k] = velocity[k];
    Newton::Setposition(body, position);
    Newton::SetOrientation(body, orientation);
    m_explosionTimer = 0;
    // Has to be zero before startDropEffect(), which returns at once, without a sound, while an
    // earlier drop effect is still counting.
    m_dropEffectTimer = 0;
    m_hitCountdown = 0;
    startDropEffect();
}

int32_t HelicopterProjectile::getAge() const { return m_launchTick != 0 ? Now() - m_launchTick : 0; }

// The comparison is strict: a barrel whose age equals the lifetime is not yet expired.
bool HelicopterProjectile::isExpired() const { return getAge() > gHelicopterProjectileLifetime; }

void HelicopterProjectile::doTick(bool skipVehicleStep) {
    (void)skipVehicleStep;
    if (!m_inUse && m_boom && m_boom->GetNewton()) {
        SSASSERT(!Newton::IsActive(m_boom->GetNewton()), "!newton->IsActive()");
        SSASSERT(!Newton::IsVisible(m_boom->GetNewton()), "!newton->IsVisible()");
    }
    SSASSERT(IsEnabled(), "IsEnabled()");
    Newton* body = m_boom ? m_boom->GetNewton() : nullptr;
    if (!body) {
        AIPrintf("AI::HelicopterProjectile::doTick(): projectile %d's boom/newton are NULL - blipping out.\n",
                 int(m_index));
        release();
        return;
    }
    // setEnabled() and doEffects() work on the held body, so it is refreshed from the boom before
    // either runs.
    setNewton(body);
    setEnabled(true);
    doEffects();
    // A hit sets both counters to 12 after this tick's effects have run. Each of the next 12 ticks
    // emits one explosion burst and takes one off both, so the last burst and release() fall in
    // the same tick and the trail doesn't start again.
    if (m_hitCountdown == 0) {
        if (isExpired()) {
            onHit(nullptr);
        } else if (Entity* vehicle = detectCollision(body)) {
            onHit(vehicle);
            // Damage goes only to a perp in the same chase as the helicopter that dropped the
            // barrel. m_helicopter is still set here because onHit() leaves it for release() to
            // clear.
            Entity* perp = vehicle->asPerp();
            Chase* chase = m_helicopter ? m_helicopter->getChase() : nullptr;
            Chaser* chaser = perp ? perp->asChaser() : nullptr;
            System* ai = aiSystem();
            if (perp && chase && chaser && chaser->getChase() == chase && ai)
                DamagePerp(perp, ai->getRaceTune().getFloat(kTunePerpProjectileDamage));
        }
    } else if (--m_hitCountdown == 0) {
        release();
    }
    m_boom->SyncFromNewton();
    StaticRefs_MarkMoved(m_boom);
}

// Two sources can name the car: the body's current contact and hitByCar. The contact wins when
// they disagree, and hitByCar serves when the contact gives no driver.
Entity* HelicopterProjectile::detectCollision(Newton* body) {
    const int call = ++gDetectCalls;
    Entity* reported = nullptr;
    const NewtonContact& contact = body->contact;
    if (contact.normalMomentum != 0.0f && contact.other) reported = DriverOfCar(Newton_GetOwner(contact.other));
    Entity* recorded = DriverOfCar(body->hitByCar);
    // Cleared once read, so the same record isn't reported again on a later tick.
    body->hitByCar = nullptr;
    if (reported && recorded) {
        if (reported != recorded)
            AIPrintf("AI::HelicopterProjectile::detectCollision(%d): reported collision with entity %d differs from "
                     "recorded version with entity %d\n",
                     call, reported->getId(), recorded->getId());
        else
            AIPrintf("AI::HelicopterProjectile::detectCollision(%d): reported collision with entity %d agrees with "
                     "recorded version.\n",
                     call, reported->getId());
        return reported;
    }
    if (recorded) {
        AIPrintf("AI::HelicopterProjectile::detectCollision(%d): reported collision NULL, using recorded version "
                 "with entity %d\n",
                 call, recorded->getId());
        return recorded;
    }
    return reported;
}

// A null vehicle means the lifetime ran out: the barrel explodes but pushes no car. Calls made
// while the countdown runs do nothing, so one barrel can't push a car twice.
void HelicopterProjectile::onHit(Entity* vehicle) {
    if (m_hitCountdown != 0) return;
    explode();
    m_hitCountdown = m_explosionTimer;
    if (!vehicle) return;
    CarBase* driver = vehicle->asCarBase();
    Car_tObj* car = driver ? driver->getCar() : nullptr;
    if (Newton* carBody = car ? car->GetBody() : nullptr) {
        // The car is spun by 1 either way, at random, on two axes and thrown upward by 2; index 1
        // is the vertical axis.
        carBody->angularVel[0] += (Sim_Random() & 1u) == 0 ? 1.0f : -1.0f;
        carBody->angularVel[2] += (Sim_Random() & 1u) == 0 ? 1.0f : -1.0f;
        carBody->linearVel[1] += 2.0f;
    }
    if (Entity* player = vehicle->asPlayer()) static_cast<HumanRacer*>(player)->triggerEventCamera();
}

// The timer check keeps a repeated call from restarting the sound or the countdown.
void HelicopterProjectile::explode() {
    if (m_explosionTimer == 0) {
        m_explosionTimer = kExplosionTicks;
        if (Newton* body = getNewton()) {
            AudioClc_PlayExplosion(body->position, kSoundExplosion, int(kSoundRange));
            Newton::SetVisible(body, false);
        }
    }
    m_launched = false;
}

void HelicopterProjectile::startDropEffect() {
    if (m_dropEffectTimer != 0) return;
    m_dropEffectTimer = kDropEffectTicks;
    if (Newton* heli = m_helicopter ? m_helicopter->getNewton() : nullptr)
        AudioClc_PlayExplosion(heli->position, kSoundDrop, int(kSoundRange));
}

void HelicopterProjectile::doEffects() {
    const Newton* body = getNewton();
    if (!body) return;
    static const float kZero[3] = {};
    if (m_dropEffectTimer > 0) {
        --m_dropEffectTimer;
        CarParticle::EmitFromBody(body, kEffectDrop, 1.0f, kZero);
    }
    if (m_explosionTimer > 0) {
        --m_explosionTimer;
        static const float kUp[3] = {0.0f, 1.0f, 0.0f};
        CarParticle::EmitAt(body->position, kUp, kEffectExplosion, 1.0f, kZero, 0.0f, 0.0f);
        CarParticle::EmitAt(body->position, kUp, kEffectExplosionSmoke, 1.0f, kZero, 0.0f, 0.0f);
    } else {
        // The trail starts above the body's centre: a half height of 0.5 gives an offset of 0.375.
        const float trail[3] = {0.0f, 0.75f * body->halfDim[1], 0.0f};
        CarParticle::EmitFromBody(body, kEffectTrail, 1.0f, trail);
    }
}

void HelicopterProjectile::release() {
    m_inUse = false;
    setEnabled(false);
    m_launchTick = 0;
    if (Newton* body = m_boom ? m_boom->GetNewton() : nullptr) {
        body->hitByCar = nullptr;
        Newton_SetActive(body, false);
        // Needed even after setEnabled(false), which takes visibility from m_launched; that is
        // still true when a flying barrel is released.
        Newton::SetVisible(body, false);
    }
    m_helicopter = nullptr;
    m_explosionTimer = 0;
    m_dropEffectTimer = 0;
    m_hitCountdown = 0;
    m_launched = false;
}

}  // namespace AI
