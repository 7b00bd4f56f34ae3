// The wall line query of the world's simulation quads.
#pragma once

// Non-zero when the segment from -> to leaves the road through a walled quad edge of a loaded
// compartment. Of several crossings the one nearest `from` is given: the wall's horizontal
// normal (pointing back to the road side), the crossing point and the fraction of the segment
// at which it lies. The car index and surface mask say who asks; every wall stops the line.
int Surface_LineHitsWall(const float* from, const float* to, float* normal, float* point, float* value, int carIndex,
                         int surfaceMask);
