// A debugging view of the collision ground: drawn in the render loop's debug pass while
// visible, a top-down map in front of the camera of the sim quads of player 0's compartment,
// centred on player 0's car. Quads are tinted by overpass level, wall and exit edges drawn as
// lines, the per-corner shades shown as a lightmap, and the car body's footprint on top. The
// debug console's "SimDebug" page edits the switches and the scale.
#pragma once

#include <cstdint>
#include <functional>

struct Newton;
struct QQuad;

// What the map hands the Gouraud drawer, as a test sees it: the transform, a line (two points)
// or a filled quad (four points), in map coordinates.
struct SimDebugCall {
    enum Kind { kTransform, kLine, kQuad };
    Kind kind;
    float points[4][3];
    uint32_t colours[4];
    float matrix[16];
};

class SimDebug {
public:
    // ARGB.
    enum : uint32_t {
        kLevel0 = 0x3FFFFFFF,
        kLevel1 = 0x3FFF0000,
        kLevel2 = 0x3F00FF00,
        kLevel3 = 0x3F0000FF,
        kLevelHigher = 0x3FFF00FF,
        kExitLine = 0xFF00C800,
        kWallLine = 0xFF0000C8,
        kExitFill = 0x3FFF0000,
        kFlaggedFill = 0x3F0000FF,
        kFront = 0xFFFF0000,
        kBack = 0xFF00FF00,
    };
    static constexpr float kDepth = -20.0f;

    SimDebug();

    void Draw();
    void SetDrawState();
    void DrawQuads();
    void DrawCarFootprint(const Newton* body);
    void DrawLine(const float* a, const float* b, uint32_t colour);
    void DrawQuad(const float* p0, const float* p1, const float* p2, const float* p3, uint32_t c0, uint32_t c1,
                  uint32_t c2, uint32_t c3);

    static uint32_t LevelColour(const QQuad* quad);

    // Tests: every call to the drawer is also handed here (empty: none).
    static void SetRecorder(std::function<void(const SimDebugCall&)> recorder);

    uint8_t m_visible;
    uint8_t m_drawWalls;
    uint8_t m_drawSurfaces;
    uint8_t m_drawLightmaps;
    float m_displayScale;  // the console offers 0.003 to 2.0
    float m_centreX;       // world x and z at the map's centre
    float m_centreZ;
    float m_depth;  // distance of the map's plane, set on each draw

private:
    void ToMap(const float* p, float* out) const;
    void SetTransform();
    void DrawEdges(const QQuad* quad, float* const corners[4], int cornerCount);
};

extern SimDebug gSimDebugDraw;
