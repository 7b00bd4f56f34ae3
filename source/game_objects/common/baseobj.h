// The base of the world objects that the level places and the game looks up by position: drawn
// per view, updated per step, filed in the static-reference grid through the object links.
#pragma once

#include "source/game_objects/common/gameobj.h"

namespace Vexl {
class ViewPort;
}
struct Newton;
struct NewtonInfo;

class BaseObj : public GameObj {
public:
    void GetPosition(float* out) const override;
    ~BaseObj() override {}
    void Draw(Vexl::ViewPort*, int) override {}
    void Update() override {}
    Vexl::Model* GetModel() const override { return nullptr; }
    void GetOrientation(float* out) const override;
    // The rigid-body definition the object's body is made from; none by default.
    virtual const NewtonInfo* GetNewtonDef() const { return nullptr; }

    BaseObj* Next() const { return static_cast<BaseObj*>(m_next); }
};

// Readies a body from the pool for the object; false (body back to the pool) when the object is
// off the world, unless skipWorldCheck.
bool BaseObj_InitNewton(Newton* body, BaseObj* object, bool skipWorldCheck);
