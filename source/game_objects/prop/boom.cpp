#include "source/game_objects/prop/boom.h"

#include <cstring>

#include "source/game_objects/common/newton.h"
#include "source/sim/gob_manager/gobdefs.h"
#include "source/sim/gob_manager/gobmanager.h"
#include "source/utilities/debug/calltrace.h"

const char* Boom::GetTriggerName() const {
    if (!m_instance || m_instance->kind == kGobKindNoDef) return nullptr;
    const GOBInfoHub* hub = m_instance->gob;
    if (!hub || !hub->trigger) return nullptr;
    return hub->trigger->name;
}

void Boom::SetUp() {
    CallTrace_Note("Boom::SetUp");
    if (m_instance) std::memcpy(m_position, m_instance->position, sizeof m_position);
}

void Boom::FollowNewton() {
    if (!m_newton) return;
    std::memcpy(m_position, Newton::Getposition(m_newton), sizeof m_position);
    std::memcpy(m_orientation, Newton::GetOrientationMatrix(m_newton), sizeof m_orientation);
}

namespace {
float gpBoomAmbientColor[4];
float gpBoomLightDir[4];
float gpBoomLightColor[4];
}  // namespace

void* Boom_ResolveSymbol(const char* name, bool* found) {
    static const struct {
        const char* name;
        float* value;
    } kSymbols[] = {{"gpBoomAmbientColor", gpBoomAmbientColor},
                    {"gpBoomLightDir", gpBoomLightDir},
                    {"gpBoomLightColor", gpBoomLightColor}};
    for (const auto& symbol : kSymbols) {
        if (name && std::strcmp(name, symbol.name) == 0) {
            *found = true;
            return symbol.value;
        }
    }
    *found = false;
    return nullptr;
}

void Boom_InitAll() {
    if (gGOBDatabase) gGOBDatabase->InitBooms();
}

void Boom_FreeAll() {
    if (!gGOBDatabase) return;
    for (int i = 0; i < gGOBDatabase->NumBooms(); ++i) {
        Boom* boom = gGOBDatabase->GetBoom(i);
        if (boom && boom->m_newton) {
            Newton_Free(boom->m_newton);
            boom->m_newton = nullptr;
        }
    }
}
