/*
 * Draws a flat debug map of the collision quads around player 0's car through the single-draw
 * interface. Draw sets the render state and the matrix, takes the map's centre from the car's
 * body, then draws the quads and the footprint. Both go through ToMap, which reads the shared
 * centre, scale and depth, so those must be set before a primitive is drawn. Lines and quads are
 * recorded first and submitted second, which lets a recorder see them without a render device.
 */
#include "source/game_objects/track/simdebug.h"

#include <cstring>

#include "source/game_objects/cameras/camera.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/track/bworldsim.h"
#include "source/game_objects/track/qquaddata.h"
#include "source/game_objects/track/streamer.h"
#include "source/game_objects/track/surface.h"
#include "source/sim/physics/collide.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/render_util/renderobject.h"
#include "vexl/geoprimstate.h"
#include "vexl/immediate.h"

SimDebug gSimDebugDraw;

namespace {

// One recorder serves every SimDebug in the program. Whatever it captures must outlive it or be
// cleared with SetRecorder(nullptr).
std::function<void(const SimDebugCall&)> gRecorder;

// Indexed by overpass level, 0 to 3 only; LevelColour checks the range before it reads.
const uint32_t kLevelColours[4] = {SimDebug::kLevel0, SimDebug::kLevel1, SimDebug::kLevel2, SimDebug::kLevel3};

// Keeps the low byte only, so 300 would wrap to 44. A shade of 60 gives 0xFF3C3C3C, with full
// alpha.
uint32_t Grey(int s) {
    uint32_t v = uint8_t(s);
    return 0xFF000000u | v << 16 | v << 8 | v;
}

// Exact comparison on purpose: a triangle repeats its corner bit for bit, while corners that are
// merely close still count as two.
bool SamePoint(const float* a, const float* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

// The corners to draw; a quad whose last two corners meet is a triangle.
int CornerCount(float* const corners[4]) { return SamePoint(corners[2], corners[3]) ? 3 : 4; }

// Count may be at most 4, the size of the arrays in SimDebugCall. A transform passes null points
// with count 0, so the loop never reads them, and unused entries stay zero from the initialiser.
void Record(SimDebugCall::Kind kind, const float (*points)[3], const uint32_t* colours, int count,
            const float* matrix) {
    if (!gRecorder) return;
    SimDebugCall call{};
    call.kind = kind;
    for (int i = 0; i < count; ++i) {
        std::memcpy(call.points[i], points[i], sizeof(call.points[i]));
        call.colours[i] = colours[i];
    }
    if (matrix) std::memcpy(call.matrix, matrix, sizeof(call.matrix));
    gRecorder(call);
}

// Points are already in map coordinates here; w = 1 lets the matrix's translation row apply.
void Submit(uint32_t type, const float (*points)[3], const uint32_t* colours, int count) {
    if (!gpVexlSingleDraw) return;
    gpVexlSingleDraw->Begin(type);
    for (int i = 0; i < count; ++i) {
        const float position[4] = {points[i][0], points[i][1], points[i][2], 1.0f};
        gpVexlSingleDraw->AddVertex(position, colours[i]);
    }
    gpVexlSingleDraw->End();
    gpVexlSingleDraw->Submit();
}

}  // namespace

SimDebug::SimDebug()
    : m_visible(0),
      m_drawWalls(1),
      m_drawSurfaces(0),
      m_drawLightmaps(0),
      m_displayScale(0.05f),
      m_centreX(0.0f),
      m_centreZ(0.0f),
      m_depth(kDepth) {}

void SimDebug::SetRecorder(std::function<void(const SimDebugCall&)> recorder) { gRecorder = std::move(recorder); }

// The transform is set before the car is looked up, so it is recorded even when there is no car.
// Without a body the centre keeps its last value.
void SimDebug::Draw() {
    CallTrace_Note("SimDebug::Draw", m_visible);
    if (!m_visible) return;
    SetDrawState();
    SetTransform();
    Car_tObj* car = getHumanCarObj(0);
    Newton* body = car ? car->GetBody() : nullptr;
    if (!body) return;
    const float* position = Newton::Getposition(body);
    m_centreX = position[0];
    m_centreZ = position[2];
    m_depth = kDepth;
    DrawQuads();
    DrawCarFootprint(body);
}

void SimDebug::SetDrawState() {
    // Built once, on the first call; the static inside the lambda keeps the pointer valid for
    // later frames.
    static Vexl::GeoPrimState* state = [] {
        static Vexl::GeoPrimState s;
        s.SetShading(Vexl::S_GOURAUD);
        s.SetTextureEnable(false);
        s.SetAlphaTestEnable(false);
        s.SetAlphaBlendMode(Vexl::ABM_BLEND);
        s.SetTransparencyMethod(Vexl::TM_ALPHA);
        s.SetCullEnable(false);
        // Depth never rejects a pixel, so the map shows over the scene and the order of drawing
        // alone decides what ends up on top.
        s.SetDepthTestMethod(Vexl::DTM_ALWAYS);
        return &s;
    }();
    if (gpVexlSingleDraw) gpVexlSingleDraw->SetGeoPrimState(*state);
}

// The camera's frame with z turned round into the renderer's, so the map's plane stands in
// front of the eye.
void SimDebug::SetTransform() {
    SSCameraDirector* director = gCameraDirectors[0];
    camera* cam = director ? director->GetActiveCamera() : nullptr;
    if (!cam) return;
    float m[9];
    cam->GetOrientationMatrix(m);
    const Vec3& p = cam->GetPosition();
    // Each entry with exactly one z index changes sign, while m[8] is turned twice and keeps its
    // own. The translation sits in the last row: an eye at (1, 2, 3) gives 1, 2, -3, 1.
    const float matrix[16] = {m[0],  m[1],  -m[2], 0.0f, m[3], m[4], -m[5], 0.0f,
                              -m[6], -m[7], m[8],  0.0f, p.x,  p.y,  -p.z,  1.0f};
    Record(SimDebugCall::kTransform, nullptr, nullptr, 0, matrix);
    if (gpVexlSingleDraw) gpVexlSingleDraw->SetMatrix(matrix);
}

// World x becomes map x and world z becomes map y; height is dropped. With centre 5 and scale
// 0.05, a point at x = 25 lands at 1.0, and the car itself at (0, 0).
void SimDebug::ToMap(const float* p, float* out) const {
    out[0] = (p[0] - m_centreX) * m_displayScale;
    out[1] = (p[2] - m_centreZ) * m_displayScale;
    out[2] = m_depth;
}

void SimDebug::DrawLine(const float* a, const float* b, uint32_t colour) {
    float points[2][3];
    ToMap(a, points[0]);
    ToMap(b, points[1]);
    const uint32_t colours[2] = {colour, colour};
    Record(SimDebugCall::kLine, points, colours, 2, nullptr);
    Submit(Vexl::PT_LINELIST, points, colours, 2);
}

// The device draws no quad lists: a quad goes as a fan of two triangles.
void SimDebug::DrawQuad(const float* p0, const float* p1, const float* p2, const float* p3, uint32_t c0,
                        uint32_t c1, uint32_t c2, uint32_t c3) {
    // The fan is 0-1-2 and 0-2-3, so corners must run round the outline. A repeated corner just
    // flattens one of the two triangles.
    float points[4][3];
    ToMap(p0, points[0]);
    ToMap(p1, points[1]);
    ToMap(p2, points[2]);
    ToMap(p3, points[3]);
    const uint32_t colours[4] = {c0, c1, c2, c3};
    Record(SimDebugCall::kQuad, points, colours, 4, nullptr);
    Submit(Vexl::PT_TRIANGLEFAN, points, colours, 4);
}

// Only the low four bits hold the level: 0xA2 gives level 2, and 4 to 15 share one colour.
uint32_t SimDebug::LevelColour(const QQuad* quad) {
    uint32_t level = quad->levelAttribute & 15;
    return level < 4 ? kLevelColours[level] : kLevelHigher;
}

// A triangle's third edge joins two equal corners; its closing edge is the fourth, so the
// edges drawn are those whose ends differ.
void SimDebug::DrawEdges(const QQuad* quad, float* const corners[4], int cornerCount) {
    // wall[k] belongs to the edge from corner k to the next, with edge 3 wrapping back to corner
    // 0.
    for (int k = 0; k < 4; ++k) {
        const float* a = corners[k];
        const float* b = corners[(k + 1) % 4];
        if (cornerCount == 3 && SamePoint(a, b)) continue;
        if (quad->wall[k] == 255)
            DrawLine(a, b, kExitLine);
        else if (quad->wall[k] == 1)
            DrawLine(a, b, kWallLine);
    }
    // A flag other than 0, 1 or 255 draws no line but still tints the quad. One exit edge decides
    // the fill for the whole quad, whatever the other flags are.
    bool exit = false, flagged = false;
    for (uint8_t flag : quad->wall) {
        exit |= flag == 255;
        flagged |= flag != 0;
    }
    if (exit || flagged) {
        uint32_t c = exit ? kExitFill : kFlaggedFill;
        DrawQuad(corners[0], corners[1], corners[2], corners[3], c, c, c, c);
    }
}

void SimDebug::DrawQuads() {
    Streamer* streamer = Streamer::GetWorld();
    QQuadData* data = streamer ? streamer->GetCompartment(1, 0) : nullptr;
    if (!data) return;
    const int n = int(data->GetNumQuads());
    for (int i = 0; i < n; ++i) {
        QQuad* eQuad = data->GetQuad(i);
        float* corners[4];
        QQuadData::GetVerts(eQuad, corners);
        const int count = CornerCount(corners);
        // The order matters: translucent tint first, then edges, then the lightmap, whose
        // full-alpha greys cover the two before it.
        if (m_drawSurfaces) {
            // The surface type is only checked, never used to pick the colour, so drawing can go
            // on after a failed check.
            SSASSERT_EXPR(eQuad->surface < kNumSurfaceTypes, "eQuad->surface < kNumSurfaceTypes",
                          "bogus surface type on eQuad\n");
            uint32_t c = LevelColour(eQuad);
            DrawQuad(corners[0], corners[1], corners[2], corners[3], c, c, c, c);
        }
        if (m_drawWalls) DrawEdges(eQuad, corners, count);
        if (m_drawLightmaps) {
            const uint8_t* s = eQuad->shade;
            DrawQuad(corners[0], corners[1], corners[2], corners[3], Grey(s[0]), Grey(s[1]), Grey(s[2]), Grey(s[3]));
        }
    }
}

void SimDebug::DrawCarFootprint(const Newton* body) {
    if (const QQuad* quad = BWorldSim_LoadedGroundQuad(body)) printf_Link("overpass = %d\n", quad->levelAttribute & 15);
    const float* points = Collide_TransformShapePoints(body);
    // The points are packed as x, y, z, so point 18 starts at float 54.
    auto point = [points](int k) { return points + 3 * k; };
    if (m_drawLightmaps) {
        const uint32_t grey = Grey(int(BWorldSim_GetQuadShade(body)));
        DrawQuad(point(0), point(1), point(2), point(3), kFront, kFront, kBack, kBack);
        // Point 18 is passed twice to make a triangle out of a quad: the fan's first half
        // collapses and 18-2-3 remains. Its back corners carry the shade found under the car.
        DrawQuad(point(18), point(18), point(2), point(3), kFront, kFront, grey, grey);
    } else {
        DrawQuad(point(18), point(18), point(2), point(3), kFront, kFront, kBack, kBack);
    }
}
