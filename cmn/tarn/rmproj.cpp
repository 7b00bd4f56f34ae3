// Projection constants and clip codes.
#include "cmn/tarn/rmproj.h"

#include <cstring>

#include "cmn/tarn/sys.h"
#include "cmn/tarn/vecmath.h"
#include "cmn/tarn/xform.h"
// Turns a screen rectangle and half-angles into two shared records: proj_constants, the scales and
// centre, and proj_bounds, the edges that clip codes are tested against. proj_setup fills both and
// has to run before the outcode functions, since the bounds start as zeros. proj_point leaves the
// arithmetic to xf_points, while proj_unproject inverts it from the constants alone.
#define TARN_ASSERT_FILE "cmn\\rmproj"
#include "cmn/tarn/assert.h"

// A 640 x 480 screen with a quarter-turn field of view across x, until the first set-up.
PROJCONSTANTS proj_constants = {319.5f, 239.5f, 319.5f, 319.5f, 1.0f, 500.0f, 0.002004f, 0, 0, 0, 0};
PROJBOUNDS proj_bounds = {0, 0, 0, 0, 0, 0};

namespace {

// Clip tests compare float words as signed integers: right for non-negative bounds, and any
// negative value falls below them.
inline int32_t Bits(float f) {
    int32_t i;
    std::memcpy(&i, &f, sizeof(i));
    return i;
}

// Values equal to an edge get no bit: with left 0 and width 640, x = 640 passes and 640.5 gives
// OC_RIGHT.
uint8_t SideCode(const float* v) {
    uint8_t code = 0;
    int32_t x = Bits(v[0]), y = Bits(v[1]);
    if (x < Bits(proj_bounds.left))
        code = OC_LEFT;
    else if (x > Bits(proj_bounds.right))
        code = OC_RIGHT;
    if (y < Bits(proj_bounds.top))
        code |= OC_TOP;
    else if (y > Bits(proj_bounds.bottom))
        code |= OC_BOTTOM;
    return code;
}

}  // namespace

void proj_setbounds(float left, float top, float width, float height, float rnear, float /*rfar*/) {
    proj_bounds.left = left;
    proj_bounds.top = top;
    proj_bounds.right = left + width;
    proj_bounds.bottom = top + height;
    proj_bounds.maxrdepth = rnear;
    proj_bounds.maxdepth = 1.0f;
}

void proj_setup(int x0, int y0, int width, int height, float zclipnear, float zclipfar, float xbangle,
                float ybangle) {
    TARN_ASSERT(width != 0);
    TARN_ASSERT(height != 0);
    TARN_ASSERT(xbangle >= 1.0f/360.0f);
    TARN_ASSERT(ybangle <= 89.0f/360.0f);
    TARN_ASSERT(zclipnear > 0.01f);
    TARN_ASSERT(zclipfar > zclipnear);
    proj_setbounds(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(width),
                   static_cast<float>(height), 1.0f / zclipnear, 1.0f / zclipfar);
    PROJCONSTANTS& k = proj_constants;
    // For x0 = 0 and width 640 this is 320 - 0.5 = 319.5, midway between pixels 0 and 639.
    k.centrex = static_cast<float>(x0 + (width >> 1)) - 0.5f;
    k.centrey = static_cast<float>(y0 + (height >> 1)) - 0.5f;
    k.sinx = ang_sin(xbangle);
    k.cosx = ang_cos(xbangle);
    k.siny = ang_sin(ybangle);
    k.cosy = ang_cos(ybangle);
    // With a half-angle of 1/8 revolution, sine equals cosine and the scale is 639 / 2 = 319.5, so
    // x/z = 1 lands on 319.5 + 319.5 = 639, the last column.
    k.scalex = static_cast<float>(width - 1) * k.cosx / (2.0f * k.sinx);
    k.scaley = static_cast<float>(height - 1) * k.cosy / (2.0f * k.siny);
    k.nearz = zclipnear;
    k.farz = zclipfar;
    k.depthscale = 1.0f / (zclipfar - zclipnear);
}

void proj_setupsquare(int x0, int y0, int width, int height, float zclipnear, float zclipfar, float xbangle) {
    // tan(y) = height / width * tan(x): for 640 x 480 and 1/8, tan(y) = 0.75, so scaley is 479 /
    // 1.5 = 319.3 beside a scalex of 319.5.
    float ybangle = ang_atan2(static_cast<float>(height) * ang_sin(xbangle),
                              static_cast<float>(width) * ang_cos(xbangle));
    proj_setup(x0, y0, width, height, zclipnear, zclipfar, xbangle, ybangle);
}

void proj_point(const float* p, float* sx, float* sy, float* depth, float* rdepth, uint8_t* code) {
    float v[4] = {0, 0, 0, 0};
    uint32_t flags = XF_PROJECT;
    uint8_t* previous = nullptr;
    if (code) {
        // The outcode destination is a setting shared with other xf_points callers, so the old one
        // is put back after the call.
        previous = xf_setoutcodes(code);
        flags |= XF_OUTCODES;
    }
    xf_points(flags, 1, p, v);
    if (code) xf_setoutcodes(previous);
    if (sx) *sx = v[0];
    if (sy) *sy = v[1];
    if (depth) *depth = v[2];
    if (rdepth) *rdepth = v[3];
}

void proj_unproject(float sx, float sy, float* out) {
    out[0] = (sx - proj_constants.centrex) / proj_constants.scalex;
    out[1] = (proj_constants.centrey - sy) / proj_constants.scaley;
    out[2] = 1.0f;
}

void proj_outcode(const float* vertex, uint8_t* code) {
    uint8_t c = SideCode(vertex);
    int32_t rdepth = Bits(vertex[3]);
    // The sign of 1/z tells front from back. Behind the eye, 0x3D flips the four side bits and
    // sets OC_NEAR, so OC_LEFT (0x10) becomes 0x2D.
    if (rdepth >= 0) {
        if (rdepth > Bits(proj_bounds.maxrdepth))
            c |= OC_NEAR;
        else if (Bits(vertex[2]) >= Bits(proj_bounds.maxdepth))
            c |= OC_FAR;
    } else {
        // Behind the eye the projection is mirrored: every side bit flips.
        c ^= 0x3D;
    }
    *code = c;
}

void proj_outcodedepth(const float* vertex, uint8_t* code) {
    int32_t depth = Bits(vertex[2]);
    // Nearer than the near plane, the sides are not tested and OC_NEAR stands alone.
    if (depth < 0) {
        *code = OC_NEAR;
        return;
    }
    uint8_t c = SideCode(vertex);
    if (depth >= Bits(proj_bounds.maxdepth)) c |= OC_FAR;
    *code = c;
}

void proj_outcode2d(const float* vertex, uint8_t* code) { *code = SideCode(vertex); }
