/*
 * Fills two small tables, helicopters and barrels, in one pass over the level's booms, and then
 * lends their entries out by an in-use flag. Acquiring sets the flag at once, so a second caller
 * gets another entry or null. A helicopter's flag is cleared by releaseHelicopter(), a barrel's by
 * the barrel itself, and resetAll() frees both kinds. The loops over helicopters walk the whole
 * table and test for null, so clear() has to null the slots as well as zero the counts. Stepping
 * depends on a helicopter being enabled, not on its being lent.
 */
#include "source/game_objects/ai/aihelicoptermanager.h"

#include <cstring>

#include "source/game_objects/ai/aihelicopter.h"
#include "source/game_objects/ai/aihelicopterprojectile.h"
#include "source/game_objects/ai/aihelicopterproto.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/prop/boom.h"
#include "source/sim/gob_manager/gobdefs.h"
#include "source/sim/gob_manager/gobmanager.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/loadprogress.h"
#include "source/utilities/system_init/systemmanager.h"

namespace AI {

namespace {

// Null and prototypes of another type both give null, so the cast is made only after the type has
// been checked.
const HelicopterProto* AsHelicopterProto(AIPrototype* prototype) {
    return prototype && prototype->getType() == kHelicopter ? static_cast<const HelicopterProto*>(prototype) : nullptr;
}

}  // namespace

int HelicopterManager::levelInit(int count) {
    HelicopterProjectileProto projectileProto;
    // The table holds two: more human cars than that still get two helicopters.
    int wanted = count < kMaxHelicopters ? kMaxHelicopters : count;
    // Together the two limits give 2 for any count: 1 is raised to it and 5 is cut down to it.
    if (wanted > kMaxHelicopters) wanted = kMaxHelicopters;
    const int helicoptersAsked = wanted;
    int barrelsWanted = kMaxHelicopterProjectiles;
    m_helicopterCount = 0;
    m_projectileCount = 0;

    System* ai = aiSystem();
    PrototypeList::TypedIterator prototypes(ai ? ai->getPrototypeList() : &System::ms_prototypeList, kHelicopter);
    const HelicopterProto* prototype = AsHelicopterProto(prototypes.first());

    const int n = gGOBDatabase ? gGOBDatabase->NumBooms() : 0;
    printf_Link("Helicopter::Load(): reading %d boom objects\n", n);
    LoadProgress progress(n);
    // The scan ends at the second helicopter or the fifth barrel, whichever comes first. Booms
    // listed after that are not read, so the order in the level decides what is found.
    for (int i = 0; i < n && wanted > 0 && barrelsWanted > 0; ++i) {
        progress.Step();
        Boom* boom = gGOBDatabase->GetBoom(i);
        SSASSERT(boom, "boom");
        if (!boom) continue;
        // Scenery without a body definition (drawn only) is no helicopter part.
        const NewtonInfo* info = boom->GetNewtonDef();
        if (!info) continue;
        const char* name = info->name;
        if (std::strcmp(name, "helicopter") == 0) {
            AIPrintf("AI::HelicopterManager::levelInit(): found newton %d as helicopter.\n", i);
            // Without a prototype there is nothing to build a helicopter from.
            SSASSERT(prototype, "heliproto");
            // The quota is left as it was, so the scan goes on and still collects barrels.
            if (!prototype) continue;
            boom->SetProximityWake(false);
            Helicopter* helicopter = new ("AIHelicopter", CLASS_LEVEL) Helicopter(prototype);
            m_helicopters[m_helicopterCount++] = helicopter;
            helicopter->setBodyBoom(boom);
            --wanted;
            // Prototypes are handed out in turn and start over at the end: with a single one, both
            // helicopters share it.
            const HelicopterProto* next = AsHelicopterProto(prototypes.next());
            prototype = next ? next : AsHelicopterProto(prototypes.first());
        } else if (std::strcmp(name, "blades_main") == 0 || std::strcmp(name, "blades_tail") == 0) {
            // Index 7 is the first letter after "blades_".
            const bool tail = name[7] == 't';
            AIPrintf("AI::HelicopterManager::levelInit(): found newton %d as helicopter %s rotor.\n", i,
                     tail ? "tail" : "main");
            bool stored = false;
            // A rotor has to come after its helicopter in the level. Since the scan ends with the
            // second helicopter, the table holds at most one here, and a second rotor of the same
            // kind finds the place taken.
            for (int h = 0; h < m_helicopterCount; ++h) {
                Helicopter* helicopter = m_helicopters[h];
                if (tail ? helicopter->getTailRotor() : helicopter->getMainRotor()) continue;
                if (tail)
                    helicopter->setTailRotor(boom);
                else
                    helicopter->setMainRotor(boom);
                AIPrintf("AI::HelicopterManager::levelInit(): stored rotor in helicopter %d.\n", h);
                stored = true;
            }
            if (!stored)
                AIPrintf("AI::HelicopterManager::levelInit(): error - could not find the helicopter this rotor "
                         "belongs to.\n");
        } else if (std::strncmp(name, "Tbarrel", 7) == 0) {
            AIPrintf("AI::HelicopterManager::levelInit(): found newton %d as barrel at 0x%x.\n", i,
                     unsigned(reinterpret_cast<uintptr_t>(boom)));
            boom->SetProximityWake(false);
            HelicopterProjectile* barrel =
                new ("AIHelicopterProjectile", CLASS_LEVEL) HelicopterProjectile(&projectileProto);
            // Set before the count rises, so a barrel's index equals its slot in the table.
            barrel->setIndex(m_projectileCount);
            m_projectiles[m_projectileCount++] = barrel;
            barrel->setBoom(boom);
            --barrelsWanted;
        }
    }
    // The part of the quota used up, which is the number built.
    return helicoptersAsked - wanted;
}

Helicopter* HelicopterManager::acquireHelicopter() {
    for (Helicopter* helicopter : m_helicopters)
        if (helicopter && !helicopter->isInUse()) {
            helicopter->setInUse(true);
            return helicopter;
        }
    return nullptr;
}

// Clears the flag and nothing else; the flight is not stopped here. Null is accepted.
void HelicopterManager::releaseHelicopter(Helicopter* helicopter) {
    CallTrace_Note("AI::HelicopterManager::releaseHelicopter");
    if (helicopter) helicopter->setInUse(false);
}

bool HelicopterManager::anyHelicopterFree() const {
    for (Helicopter* helicopter : m_helicopters)
        if (helicopter && !helicopter->isInUse()) return true;
    return false;
}

int HelicopterManager::countFreeProjectiles() const {
    int free = 0;
    for (int i = 0; i < m_projectileCount; ++i)
        if (m_projectiles[i] && !m_projectiles[i]->isInUse()) ++free;
    return free;
}

// Takes the first free barrel, or returns null when all are out. The caller has to launch it, as
// the barrel returns to the pool through its own release().
HelicopterProjectile* HelicopterManager::acquireProjectile() {
    for (int i = 0; i < m_projectileCount; ++i)
        if (m_projectiles[i] && !m_projectiles[i]->isInUse()) {
            m_projectiles[i]->setInUse(true);
            return m_projectiles[i];
        }
    return nullptr;
}

// Helicopters just lose their flag, while barrels go through release().
void HelicopterManager::resetAll() {
    for (Helicopter* helicopter : m_helicopters)
        if (helicopter) helicopter->setInUse(false);
    for (int i = 0; i < m_projectileCount; ++i)
        if (m_projectiles[i]) m_projectiles[i]->release();
}

void HelicopterManager::clear() {
    for (Helicopter*& helicopter : m_helicopters) helicopter = nullptr;
    for (HelicopterProjectile*& projectile : m_projectiles) projectile = nullptr;
    m_helicopterCount = 0;
    m_projectileCount = 0;
}

void HelicopterManager::simulate() {
    // A helicopter can be lent to a chase and still wait for its launch; it is not stepped until
    // it is enabled.
    for (Helicopter* helicopter : m_helicopters)
        if (helicopter && helicopter->IsEnabled()) helicopter->simulate();
}

}  // namespace AI
