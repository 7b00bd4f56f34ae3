// Software projection to a screen rectangle and the clip codes of projected vertices.
// A projected vertex is four floats: screen x, screen y, depth (0 at near, 1 at far) and 1/z.
#pragma once

#include <cstdint>

enum : uint8_t {
    OC_NEAR = 0x1,    // nearer than the near plane, or behind the eye
    OC_FAR = 0x2,     // at or beyond the far plane
    OC_TOP = 0x4,
    OC_BOTTOM = 0x8,
    OC_LEFT = 0x10,
    OC_RIGHT = 0x20,
};

// Process-wide, for one thread at a time.
struct PROJCONSTANTS {
    float centrex, centrey;  // screen position of the view axis
    float scalex, scaley;    // pixels per unit of x/z and y/z
    float nearz, farz;
    float depthscale;        // 1 / (far - near)
    float sinx, cosx, siny, cosy;  // of the half field-of-view angles
};
struct PROJBOUNDS {
    float left, top, right, bottom;
    float maxrdepth;  // 1/near
    float maxdepth;   // 1.0
};
extern PROJCONSTANTS proj_constants;
extern PROJBOUNDS proj_bounds;

// xbangle and ybangle are the half field-of-view angles in revolutions.
void proj_setup(int x0, int y0, int width, int height, float zclipnear, float zclipfar, float xbangle,
                float ybangle);
// ybangle chosen for square pixels.
void proj_setupsquare(int x0, int y0, int width, int height, float zclipnear, float zclipfar, float xbangle);
void proj_setbounds(float left, float top, float width, float height, float rnear, float rfar);

// Projects one view-space point; each result goes only through a non-null pointer.
void proj_point(const float* p, float* sx, float* sy, float* depth, float* rdepth, uint8_t* code);
// The view direction through a screen position, at depth 1.
void proj_unproject(float sx, float sy, float* out);

void proj_outcode(const float* vertex, uint8_t* code);
void proj_outcodedepth(const float* vertex, uint8_t* code);
void proj_outcode2d(const float* vertex, uint8_t* code);
