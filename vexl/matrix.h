// Matrix helpers: 4 x 4 row-major, row vectors, translation in row 3.
#pragma once

#include "port/d3d8/d3dx.h"

namespace Vexl {
namespace Matrix {

// From scale, rotation quaternion (x, y, z, w) and translation; each row is scaled by its axis.
void FromSQT(D3DXMATRIX* out, const float* scale, const float* quat, const float* trans);

}  // namespace Matrix
}  // namespace Vexl
