/*
 * Registers AI entities in a shared list and works out who is near whom. An entity gets its index
 * while it is being built, so ms_list must be set first. A list update runs in stages: it reads
 * positions into a table of pair distances, has every entity rebuild its neighbour array from that
 * table, and then calls the entities' own updates, which therefore see distances from the same
 * pass. The list owns its entities until clear deletes them.
 */
#include "source/game_objects/ai/aientity.h"

#include <algorithm>
#include <cmath>

#include "source/utilities/debug/ssassert.h"

namespace AI {

Entity::List* Entity::ms_list = nullptr;
uint32_t Entity::List::ms_changes = 0;

Entity::Entity(const AIPrototype* prototype) {
    (void)prototype;
    SSASSERT(ms_list, "ms_list");
    // Registration can do no more than keep the pointer, as the derived part of the object is not
    // built yet. Without a list the id stays -1 and distanceTo answers kFarAway.
    if (ms_list) m_id = ms_list->add(this);
}

void Entity::setEnabled(bool enabled) {
    m_enabled = enabled;
    if (!enabled) m_numNeighbours = 0;
}

float Entity::distanceTo(const Entity* other) const {
    SSASSERT(ms_list, "ms_list");
    if (!ms_list || !other || m_id < 0 || other->m_id < 0) return kFarAway;
    const List::Pair* p = ms_list->pair(m_id, other->m_id);
    return p ? p->distance : kFarAway;
}

void Entity::sortNeighbours() {
    m_numNeighbours = 0;
    if (!m_enabled || !ms_list) return;
    // Nearest first, equal distances in list order: each distance is looked up once, and the
    // insertion keeps the sort in place, without a buffer.
    float distance[kMaxEntities];
    for (int i = 0; i < ms_list->count(); ++i) {
        Entity* e = ms_list->get(i);
        if (!e || e == this) continue;
        const float d = ms_list->pairDistance(m_id, e->m_id);
        int at = m_numNeighbours++;
        // With 0 and 50 placed, a 5 moves the 50 up one slot and lands at index 1. Disabled
        // entities read kFarAway, so they sink to the end instead of being left out.
        for (; at > 0 && d < distance[at - 1]; --at) {
            distance[at] = distance[at - 1];
            m_neighbours[at] = m_neighbours[at - 1];
        }
        distance[at] = d;
        m_neighbours[at] = e;
    }
}

int Entity::List::add(Entity* entity) {
    noteChange();
    if (m_numEntities >= kMaxEntities) {
        m_overflow.push_back(entity);
        return -1;
    }
    m_entities[m_numEntities] = entity;
    return m_numEntities++;
}

Entity* Entity::List::get(int i) const {
    SSASSERT(i >= 0, "i >= 0");
    SSASSERT(i < m_numEntities, "i < m_numEntities");
    return i >= 0 && i < m_numEntities ? m_entities[i] : nullptr;
}

Entity::List::Pair* Entity::List::pair(int e1, int e2) {
    SSASSERT(e1 >= 0, "e1 >= 0");
    SSASSERT(e2 >= 0, "e2 >= 0");
    SSASSERT(e1 < m_numEntities, "e1 < m_numEntities");
    SSASSERT(e2 < m_numEntities, "e2 < m_numEntities");
    if (e1 < 0 || e2 < 0 || e1 >= m_numEntities || e2 >= m_numEntities) return nullptr;
    return &m_pairs[pairIndex(e1, e2)];
}

void Entity::List::update() {
    // Each enabled entity's position is asked once, not once for every pair it is in.
    float at[kMaxEntities][3];
    bool on[kMaxEntities];
    for (int e = 0; e < m_numEntities; ++e) {
        const Entity* entity = m_entities[e];
        on[e] = entity && entity->IsEnabled();
        // A disabled entity's row in the position table stays unset, so its flag must be tested
        // before the row is read.
        if (!on[e]) continue;
        const float* p = entity->getPosition();
        at[e][0] = p[0];
        at[e][1] = p[1];
        at[e][2] = p[2];
    }
    for (int e1 = 0; e1 < m_numEntities; ++e1)
        for (int e2 = 0; e2 <= e1; ++e2) {
            Pair& p = m_pairs[pairIndex(e1, e2)];
            // Overwrites what an earlier pass stored, so an entity disabled since then stops
            // looking near.
            if (!on[e1] || !on[e2]) {
                p.distanceSquared = kFarAway;
                p.distance = kFarAway;
                continue;
            }
            const float dx = at[e1][0] - at[e2][0], dy = at[e1][1] - at[e2][1], dz = at[e1][2] - at[e2][2];
            p.distanceSquared = dx * dx + dy * dy + dz * dz;
            p.distance = std::sqrt(p.distanceSquared);
        }
    for (int i = 0; i < m_numEntities; ++i) m_entities[i]->sortNeighbours();
    // On odd frames only the odd indices update: the work of a pass is halved.
    const int parity = int(m_frame & 1u);
    // Parity 0 matches every index and parity 1 the odd ones: index 2 runs every second pass,
    // index 3 in each. Disabled entities are called too, so an update has to test that itself.
    for (int i = 0; i < m_numEntities; ++i)
        if ((i & parity) == parity) m_entities[i]->update();
    ++m_frame;
}

void Entity::List::clear() {
    noteChange();
    for (int i = 0; i < m_numEntities; ++i) {
        delete m_entities[i];
        m_entities[i] = nullptr;
    }
    for (Entity* e : m_overflow) delete e;
    m_overflow.clear();
    m_numEntities = 0;
    m_frame = 0;
}

Entity* Entity::Iterator::first() {
    m_index = 0;
    return m_list && m_list->count() > 0 ? m_list->get(0) : nullptr;
}

Entity* Entity::Iterator::next() {
    ++m_index;
    return m_list && m_index < m_list->count() ? m_list->get(m_index) : nullptr;
}

}  // namespace AI
