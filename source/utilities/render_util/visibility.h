// Whether an axis-aligned world box can be seen in the view the render objects began: its
// bounding sphere against the near, far and four side planes, then its corners' out-codes.
#pragma once

#include <cstdint>

// 0 not visible, 2 visible.
uint32_t Visibility_TestBox(const float* worldMinimum, const float* worldMaximum);
