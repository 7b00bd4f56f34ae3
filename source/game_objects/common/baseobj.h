// The base of the world's objects: drawn per view and updated per step, and filed in the
// static-reference grid through the link in its third word.
#pragma once

#include <cstdint>

namespace Vexl {
class ViewPort;
}

class BaseObj {
public:
    virtual ~BaseObj() {}
    virtual void Draw(Vexl::ViewPort*, int) {}
    virtual void Update() {}

    uint32_t m_baseWord = 0;
    BaseObj* m_next = nullptr;  // the next object of the same grid cell or list
};
