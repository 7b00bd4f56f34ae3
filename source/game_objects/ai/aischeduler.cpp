/*
 * Spreads entity ticks over time. reset() counts the entities of each type and turns the type's
 * rate into a modulus; tick() then walks the same list and runs the entities whose turn matches
 * the tick counter. reset() must run again when the list is replaced, because the pointer and the
 * counts are taken there.
 */
#include "source/game_objects/ai/aischeduler.h"

#include "source/utilities/debug/calltrace.h"
#include "source/utilities/debug/ssassert.h"

namespace AI {

namespace {
// Lies outside the valid types, so the first valid entity always starts a new run.
const int kNoType = kMaxTypes;
}

Scheduler::Scheduler() { clearTypes(); }

void Scheduler::clearTypes() {
    for (TypeData& d : m_types) d = {0, kTickRate, 0};
}

void Scheduler::reset() {
    m_ticks = 0;
    m_list = Entity::ms_list;
    SSASSERT(m_list, "ms_list");
    clearTypes();
    if (!m_list) return;
    // A type that comes back after another restarts its count: entities of one type are
    // expected to lie together in the list.
    int current = kNoType;
    for (int i = 0; i < m_list->count(); ++i) {
        int type = m_list->get(i)->getType();
        if (type < 0 || type >= kMaxTypes) continue;
        if (type != current) {
            current = type;
            m_types[type].m_count = 0;
        }
        ++m_types[type].m_count;
    }
    for (TypeData& d : m_types) {
        if (d.m_count == 0) {
            d.m_modulus = 0;
            d.rate = 0;
            continue;
        }
        float count = float(d.m_count);
        // The count cancels out, leaving kTickRate / rate: a rate of 10 gives 3, and the rate of
        // 30 set by clearTypes() gives 1, a tick every time.
        d.m_modulus = uint32_t(count / (count * float(d.rate) / float(kTickRate)));
        SSASSERT(d.m_modulus != 0, "d.m_modulus != 0");
    }
}

void Scheduler::tick() {
    CallTrace_Note("AI::Scheduler::tick");
    if (m_list) {
        int current = kNoType;
        uint32_t k = 0, phase = 0, m = 1;
        for (int i = 0; i < m_list->count(); ++i) {
            Entity* e = m_list->get(i);
            int type = e->getType();
            // A network racer follows its peer's state, so it may never skip a tick.
            if (type == kNetCar && e->IsEnabled()) {
                e->doTick(false);
                ++k;
                continue;
            }
            if (type < 0 || type >= kMaxTypes) continue;
            if (type != current) {
                current = type;
                k = 0;
                const TypeData& data = m_types[type];
                SSASSERT(data.m_count > 0, "data.m_count > 0");
                m = data.m_modulus ? data.m_modulus : 1;
                phase = m_ticks % m;
            }
            // A disabled entity uses up no turn. With m = 3 and phase 1, the enabled entities at k
            // = 1, 4, 7 run.
            if (!e->IsEnabled()) continue;
            if (m <= 1 || k % m == phase) e->doTick(false);
            ++k;
        }
    }
    ++m_ticks;
}

}  // namespace AI
