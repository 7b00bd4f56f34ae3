// A scenery object of the level: one per game-object instance, dormant until a collision gives
// it a rigid body to follow.
#pragma once

#include <cstdint>

#include "source/game_objects/common/baseobj.h"

struct GOBInstance;
struct Newton;
namespace Vexl {
class Model;
}

class Boom : public BaseObj {
public:
    explicit Boom(GOBInstance* instance = nullptr) : m_instance(instance) {}

    // The name of the trigger description of its instance; null for an instance of kind 2, one
    // without a hub, or a hub without a trigger.
    const char* GetTriggerName() const;
    GOBInstance* GetInstance() const { return m_instance; }
    // Placement from the instance.
    void SetUp();
    // Takes the position and orientation of the body a collision gave it.
    void FollowNewton();
    Vexl::Model* GetModel() const override { return m_model; }

    GOBInstance* m_instance;
    Newton* m_newton = nullptr;
    Vexl::Model* m_model = nullptr;
    float m_position[3] = {};
    float m_orientation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    uint8_t m_reserved[120 - 72] = {};  // fields of the prop system's own update
};
static_assert(sizeof(Boom) == 120, "boom record");

// The booms' lighting values that render methods name: "gpBoomAmbientColor", "gpBoomLightDir"
// and "gpBoomLightColor" (4 floats each); found is false for any other name.
void* Boom_ResolveSymbol(const char* name, bool* found);

// Level start: every boom of the level's game-object database placed from its instance.
void Boom_InitAll();
// Level end: the booms give back their bodies.
void Boom_FreeAll();
