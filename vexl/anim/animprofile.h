// The library's profiler region "VexlAnim", and a scope that times one operation in it.
#pragma once

#include "vexl/profiler.h"

namespace VexlAnim {

extern Vexl::ProfileCategory gVexlAnimProfile;

struct AnimScope {
    AnimScope() { mScope.Begin(&gVexlAnimProfile, 1); }
    ~AnimScope() { mScope.End(); }
    Vexl::ProfileScope mScope;
};

}  // namespace VexlAnim
