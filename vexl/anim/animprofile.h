// The library's profiler region "VexlAnim", charged by the animation part's internal scopes.
#pragma once

#include "vexl/profiler.h"

namespace VexlAnim {

extern ProfilerRegion gVexlAnimProfile;

}  // namespace VexlAnim
