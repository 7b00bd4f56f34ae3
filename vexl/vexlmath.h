// The graphics library's float math, through the runtime's double-precision functions so every
// build gives the same results.
#pragma once

#include <cmath>

namespace Vexl {

inline float Cos(float x) { return static_cast<float>(std::cos(static_cast<double>(x))); }
inline float Sin(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }
inline float Sqrt(float x) { return static_cast<float>(std::sqrt(static_cast<double>(x))); }
inline float DegToRad(float x) { return x * 3.1415927f / 180.0f; }

}  // namespace Vexl
