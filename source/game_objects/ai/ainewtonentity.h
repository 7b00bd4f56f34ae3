// AI entities that hold a rigid body of their own: the helicopter's projectiles and the spike
// strips. The bodies belong to the level's booms; the holder only points at one.
#pragma once

#include "source/game_objects/ai/aivehicle.h"

namespace AI {

class NewtonHolder : public virtual EntityBody {
public:
    const Newton* getNewton() const override { return m_body; }
    Newton* getNewton() override { return m_body; }
    void setNewton(Newton* body) { m_body = body; }

private:
    Newton* m_body = nullptr;
};

// Its place in the world is its body's.
class NewtonEntity : public Entity, public NewtonHolder {
public:
    explicit NewtonEntity(const AIPrototype* prototype) : Entity(prototype) {}
    // The zero vector without a body.
    const float* getPosition() const override;
    // Switches the body with the entity.
    void setEnabled(bool enabled) override;

private:
    mutable float m_position[3] = {};
};

}  // namespace AI
