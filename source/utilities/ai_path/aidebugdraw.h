// The AI's debug drawing: lines, triangles, wire cubes and arrows in world coordinates through
// the shared Gouraud drawer, in the render state the caller chose. Nothing is drawn while the
// window waits for its focus.
#pragma once

#include <cstdint>
#include <functional>

namespace Vexl {
class GeoPrimState;
}

namespace AI {

// ARGB, 8 bits each.
constexpr uint32_t DebugColour(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255) {
    return a << 24 | r << 16 | g << 8 | b;
}

// What goes to the drawer, as a test sees it.
struct DebugDrawCall {
    int type;  // Vexl::PT_LINELIST or Vexl::PT_TRIANGLELIST
    int count;
    float points[3][3];
    uint32_t colour;
};

// The state of the primitives that follow; the shared line state when none is given.
void DebugDraw_SetState(const Vexl::GeoPrimState* state);
// Opaque, untextured lines.
const Vexl::GeoPrimState* DebugDraw_LineState();
void DebugDraw_Line(const float a[3], const float b[3], uint32_t colour);
void DebugDraw_Triangle(const float a[3], const float b[3], const float c[3], uint32_t colour);
// The twelve edges of the axis-aligned cube of the half size around the centre.
void DebugDraw_Cube(const float centre[3], float halfSize, uint32_t colour);

// Tests: every primitive is also handed here (empty: none).
void DebugDraw_SetRecorder(std::function<void(const DebugDrawCall&)> recorder);

}  // namespace AI
