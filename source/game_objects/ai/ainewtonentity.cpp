/*
 * Refreshes the stored position on each request, and switches the held body, if there is one,
 * along with the entity.
 */
#include "source/game_objects/ai/ainewtonentity.h"

#include "source/game_objects/common/newton.h"

namespace AI {

const float* NewtonEntity::getPosition() const {
    getWorldPosition(m_position);
    return m_position;
}

void NewtonEntity::setEnabled(bool enabled) {
    if (Newton* body = getNewton()) Newton_SetActive(body, enabled);
    Entity::setEnabled(enabled);
}

}  // namespace AI
