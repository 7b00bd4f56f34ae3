/*
 * Supplies the default pose of a placed world object and turns a pool body into that object's
 * rigid body. BaseObj_InitNewton asks the object for its position, orientation and definition
 * through virtual calls, so a derived class steers the set-up by overriding them. When it returns
 * false the body is already back in the pool and the caller must drop its pointer.
 */
#include "source/game_objects/common/baseobj.h"

#include <algorithm>
#include <cstring>

#include "source/game_objects/common/newton.h"
#include "source/game_objects/track/bworldsim.h"
#include "source/sim/gob_manager/gobdefs.h"
#include "source/utilities/debug/ssassert.h"

void BaseObj::GetPosition(float* out) const { out[0] = out[1] = out[2] = 0.0f; }

void BaseObj::GetOrientation(float* out) const {
    static const float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::memcpy(out, kIdentity, sizeof kIdentity);
}

bool BaseObj_InitNewton(Newton* body, BaseObj* object, bool skipWorldCheck) {
    float position[3];
    object->GetPosition(position);
    if (!skipWorldCheck) {
        SimPos pos;
        BWorldSim_InitPos(&pos);
        if (!BWorldSim_FindQuad(position, &pos)) {
            DEBUGPRINTF("!!!!!!!!!!!!!!!!!!!Prop not over the world!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n");
            Newton_Free(body);
            return false;
        }
    }
    Newton_SetActive(body, true);
    Newton::SetVisible(body, true);
    const NewtonInfo* def = object->GetNewtonDef();
    float orientation[9];
    object->GetOrientation(orientation);
    Newton::Setposition(body, position);
    Newton::SetOrientation(body, orientation);

    // Light or thin props would tunnel and jitter: they get a floor on mass and size.
    float mass = 20.0f, half[3] = {0.15f, 0.15f, 0.15f};
    int shape = 0, material = 0;
    float anchoring = 0.0f;
    if (def) {
        // A definition with mass 5 and half extent 0.1 gives 20 and 0.15 here; Newton_Init then
        // lifts the extent to 0.25.
        mass = std::max(def->mass, 20.0f);
        for (int i = 0; i < 3; ++i) half[i] = std::max(def->halfExtents[i], 0.15f);
        shape = def->shape;
        material = def->material;
        anchoring = def->anchoring;
    }
    Newton_Init(body, mass, half[0], half[1], half[2], shape, material);
    // Newton_Init has wiped the record, so the pose must be written again before Newton_Place
    // searches the ground from it.
    Newton::Setposition(body, position);
    Newton::SetOrientation(body, orientation);
    for (int i = 0; i < 3; ++i) body->linearVel[i] = body->angularVel[i] = 0.0f;
    Newton_Place(body, 16);
    Newton::Setposition(body, position);
    Newton::SetOrientation(body, orientation);
    BWorldSim_ClearPos(&body->groundPos);

    body->owner = object;
    body->ownerKind = kNewtonOwnerBoom;
    body->hitByCar = nullptr;
    // At least 1, so ApplyGravity zeroes the velocities and the prop rests until held is cleared.
    body->held = std::max(anchoring, 1.0f);
    body->elasticity = std::clamp(body->elasticity, 0.0f, 1.0f);
    body->centreOfMass[1] = 0.0f;
    return true;
}
