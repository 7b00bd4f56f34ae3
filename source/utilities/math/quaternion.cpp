/*
 * Fills a Quaternion from a 3 x 3 matrix through m3toq4.
 */
#include "source/utilities/math/quaternion.h"

#include "cmn/tarn/vecmath.h"

void Quaternion::SetFromMatrix(const float* m) {
    float q[4];
    m3toq4(m, q);
    x = q[0];
    y = q[1];
    z = q[2];
    w = q[3];
}
