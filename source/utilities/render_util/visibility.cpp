/*
 * Decides whether a world box may be visible, first by its bounding sphere and then by its eight
 * corners. The distances and tangent come from the view last begun through RenderObject and the
 * matrix from the current viewport, so the two must belong together. A box is rejected only if it
 * lies outside a single plane, so one beyond a corner of the view can still count as visible.
 */
#include "source/utilities/render_util/visibility.h"

#include "source/sim/render/pc/vexlinit.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/render_util/renderobject.h"
#include "vexl/rendercontext.h"
#include "vexl/viewport.h"

namespace {

enum : uint32_t { kLeft = 16, kRight = 32, kBottom = 4, kTop = 8, kFar = 2, kNear = 1 };

}  // namespace

uint32_t Visibility_TestBox(const float* worldMinimum, const float* worldMaximum) {
    SSASSERT(worldMinimum, "worldMinimum");
    SSASSERT(worldMaximum, "worldMaximum");
    SSASSERT(gVexlCurViewPort, "gVexlCurViewPort");
    if (!worldMinimum || !worldMaximum || !gVexlCurViewPort) return 0;
    float nearZ, farZ, t;
    RenderObject_GetViewInfo(&nearZ, &farZ, &t);
    float width = 1.0f, height = 1.0f;
    if (gVexlDisp) gVexlDisp->GetSize(&width, &height);
    // The stored tangent is horizontal; at 640 by 480 a tangent of 1 becomes 0.75 vertically.
    const float ty = width != 0.0f ? t * height / width : t;
    const Vexl::Transform& view = *gVexlCurViewPort->GetViewMatrix();

    float h[3], c[3];
    for (int i = 0; i < 3; ++i) {
        h[i] = (worldMaximum[i] - worldMinimum[i]) * 0.5f;
        c[i] = worldMinimum[i] + h[i];
    }
    const float r2 = h[0] * h[0] + h[1] * h[1] + h[2] * h[2];
    float v[3];
    view.TransformPoint(c, v);
    const float x = v[0], y = v[1], z = v[2];
    if (z >= -nearZ) {
        if ((z + nearZ) * (z + nearZ) >= r2) return 0;
    } else if (z <= -farZ) {
        if ((z + farZ) * (z + farZ) >= r2) return 0;
    }
    // Side planes, then top and bottom.
    const float sides[2][2] = {{x, t}, {y, ty}};
    for (const auto& s : sides) {
        // In view space z is negative ahead, so e is the left or bottom plane and -e the opposite
        // one. The true distance is |s - e| / sqrt(t * t + 1); squaring both sides avoids the root
        // and the division.
        const float e = z * s[1], q = (s[1] * s[1] + 1.0f) * r2;
        if (s[0] <= e) {
            if ((s[0] - e) * (s[0] - e) > q) return 0;
        } else if (s[0] >= -e) {
            if ((s[0] + e) * (s[0] + e) > q) return 0;
        }
    }
    uint32_t mask = 63;
    for (int k = 0; k < 8; ++k) {
        const float corner[3] = {(k & 1) ? worldMaximum[0] : worldMinimum[0], (k & 2) ? worldMaximum[1] : worldMinimum[1],
                                 (k & 4) ? worldMaximum[2] : worldMinimum[2]};
        float p[3];
        view.TransformPoint(corner, p);
        const float e = p[2] * t, ey = p[2] * ty;
        uint32_t code = 0;
        if (p[0] <= e)
            code |= kLeft;
        else if (p[0] >= -e)
            code |= kRight;
        if (p[1] <= ey)
            code |= kBottom;
        else if (p[1] >= -ey)
            code |= kTop;
        if (p[2] <= -farZ)
            code |= kFar;
        else if (p[2] >= -nearZ)
            code |= kNear;
        // A plane's bit survives only if every corner is outside that plane; one corner with code
        // 0 makes the box visible.
        mask &= code;
    }
    return mask ? 0 : 2;
}
