// The world objects the game-object manager draws and updates, with the links by which such an
// object sits in one intrusive list at a time (the dynamic-object list or a cell of the
// static-object grid).
#pragma once

#include "source/game_objects/common/worldobj.h"

namespace Vexl {
class Model;
class ViewPort;
}  // namespace Vexl

class GameObj : public WorldObj {
public:
    GameObj() : m_next(nullptr), m_prev(nullptr) {}
    // Does not unlink: the owner takes the object out of its list first.
    virtual ~GameObj() {}
    // One player view.
    virtual void Draw(Vexl::ViewPort* view, int argument) = 0;
    // One game-object step (odd simulation steps).
    virtual void Update() = 0;
    // The model the object is drawn with, or null.
    virtual Vexl::Model* GetModel() const = 0;
    // 3 x 3, row by row.
    virtual void GetOrientation(float* out) const = 0;

    GameObj* m_next;  // the following object of the list
    GameObj* m_prev;  // the previous node: the list's anchor for the first object
};
