// Decides on every AI tick which entities run their tick: each type has a rate, and the
// entities of a type take turns by their position among that type.
#pragma once

#include <cstdint>

#include "source/game_objects/ai/aientity.h"

namespace AI {

class Scheduler {
public:
    enum { kTickRate = 30 };
    struct TypeData {
        uint32_t m_count;
        uint32_t rate;
        uint32_t m_modulus;
    };

    Scheduler();
    // The AI system's start-up, level start, level end and shutdown: nothing to do.
    void systemInit() {}
    void levelInit() {}
    void levelDeInit() {}
    void systemDeInit() {}

    // After every entity of the level exists: counts the types and their moduli.
    void reset();
    void tick();

    const TypeData& getTypeData(int type) const { return m_types[type]; }
    uint32_t getTicks() const { return m_ticks; }

private:
    void clearTypes();

    Entity::List* m_list = nullptr;
    uint32_t m_ticks = 0;
    TypeData m_types[kMaxTypes];
};

}  // namespace AI
