// The route network's debug drawings.
#include <cmath>

#include "source/sim/gob_manager/levelmanager.h"
#include "source/utilities/ai_path/aidebugdraw.h"
#include "source/utilities/ai_path/ainetwork.h"
#include "source/utilities/ai_path/aipath.h"
#include "source/utilities/system_init/systemmanager.h"

namespace AI {

namespace {

// Colours are shared between meanings, so a change here shows in several places: kWhite marks
// nodes, the debug car's current path and entities of unknown kind, kCyan its next path and its
// target, kMagenta its previous path and the arrest arrows.
const uint32_t kWhite = DebugColour(255, 255, 255);
const uint32_t kCentre = DebugColour(0, 192, 0);
const uint32_t kLeftEdge = DebugColour(80, 112, 0);
const uint32_t kRightEdge = DebugColour(0, 112, 80);
const uint32_t kCyan = DebugColour(0, 255, 255);
const uint32_t kMagenta = DebugColour(255, 0, 255);
const uint32_t kRacingLine = DebugColour(176, 176, 96);
const uint32_t kYellow = DebugColour(255, 255, 0);
const uint32_t kRed = DebugColour(255, 0, 0);
const uint32_t kRoadblock = DebugColour(144, 128, 0);

// Quaternion (x, y, z, w) applied to v.
void Rotate(const float q[4], const float v[3], float out[3]) {
    // t is twice the cross product of the vector part with v, which gives v + w*t + (vector part x
    // t) without building a matrix. The quaternion must be of unit length, or the result is
    // scaled. For q = (0, 0.7071, 0, 0.7071) and v = (0, 0, 1), t is (1.414, 0, 0) and the result
    // is (1, 0, 0).
    const float t[3] = {2.0f * (q[1] * v[2] - q[2] * v[1]), 2.0f * (q[2] * v[0] - q[0] * v[2]),
                        2.0f * (q[0] * v[1] - q[1] * v[0])};
    out[0] = v[0] + q[3] * t[0] + (q[1] * t[2] - q[2] * t[1]);
    out[1] = v[1] + q[3] * t[1] + (q[2] * t[0] - q[0] * t[2]);
    out[2] = v[2] + q[3] * t[2] + (q[0] * t[1] - q[1] * t[0]);
}

// An arrow along the locator's forward axis: tail, tip, two barbs and a mast.
void DrawArrow(const LevelLocator& locator, float size, uint32_t colour) {
    // Points in the locator's own axes. A size of 2 gives a shaft from z -2 to z 2, so 4 long,
    // barbs ending at x -1 and 1, z 1, and a mast 1 high.
    const float shape[5][3] = {{0, 0, -size}, {0, 0, size}, {-0.5f * size, 0, 0.5f * size},
                               {0.5f * size, 0, 0.5f * size}, {0, 0.5f * size, 0}};
    float p[5][3];
    for (int i = 0; i < 5; ++i) {
        Rotate(locator.orientation, shape[i], p[i]);
        p[i][0] += locator.position[0];
        p[i][1] += locator.position[1];
        // Locators have z opposite in sign to the network's nodes and paths. The flip comes after
        // rotating and moving, because the orientation belongs to the locator's space: a rotated z
        // of 4 on a locator at z 10 is drawn at -14.
        p[i][2] = -(p[i][2] + locator.position[2]);
    }
    const float centre[3] = {locator.position[0], locator.position[1], -locator.position[2]};
    DebugDraw_Line(p[0], p[1], colour);
    DebugDraw_Line(p[1], p[2], colour);
    DebugDraw_Line(p[1], p[3], colour);
    DebugDraw_Line(centre, p[4], colour);
}

void DrawLocators(int kind, float size, uint32_t colour) {
    LevelManager* level = levelManager();
    // With no level loaded the count is 0 and nothing is drawn.
    const int count = level ? level->getNumLocators(kind) : 0;
    for (int i = 0; i < count; ++i)
        if (const LevelLocator* locator = level->GetLocator(kind, i)) DrawArrow(*locator, size, colour);
}

void Add(const float* a, const float* b, float* out) {
    for (int k = 0; k < 3; ++k) out[k] = a[k] + b[k];
}

}  // namespace

void AINetwork::drawDebug(const DebugCar& car) const {
    DebugDraw_SetState(DebugDraw_LineState());
    for (int i = 0; i < m_nodeCount; ++i) DebugDraw_Cube(m_nodes[i].position, 1.0f, kWhite);
    for (int i = 0; i < m_pathCount; ++i) {
        const Path* path = m_paths[i];
        // The first match wins, so a path that is both current and next is drawn white.
        const uint32_t racing = path == car.current    ? kWhite
                                : path == car.next     ? kCyan
                                : path == car.previous ? kMagenta
                                                       : kRacingLine;
        SegmentFrame a, b;
        // Each line joins two neighbouring segments, so n segments give n - 1 lines, and a path of
        // one segment or none draws nothing.
        for (int s = 0; s + 1 < path->GetNumSegments(); ++s) {
            path->GetFrame(s, &a);
            path->GetFrame(s + 1, &b);
            DebugDraw_Line(a.position, b.position, kCentre);
            float pa[3], pb[3];
            // The frame's offsets are relative to its position, so they are added to it before
            // drawing.
            Add(a.position, a.leftOffset, pa);
            Add(b.position, b.leftOffset, pb);
            DebugDraw_Line(pa, pb, kLeftEdge);
            Add(a.position, a.rightOffset, pa);
            Add(b.position, b.rightOffset, pb);
            DebugDraw_Line(pa, pb, kRightEdge);
            Add(a.position, a.bestOffset, pa);
            Add(b.position, b.bestOffset, pb);
            DebugDraw_Line(pa, pb, racing);
        }
    }
    if (car.lookAhead) DebugDraw_Cube(car.lookAhead, 1.0f, kYellow);
    if (car.target) DebugDraw_Cube(car.target, 1.0f, kCyan);
    DrawLocators(locatorTypeCopSpawn, 2.0f, kRed);
    DrawLocators(locatorTypeRoadblock, 4.0f, kRoadblock);
    DrawLocators(locatorTypeArrest, 4.0f, kMagenta);
}

// Centre lines and entity triangles are laid at height 0, while the cubes keep the height of their
// node or locator.
void AINetwork::drawMap(const MapEntity* entities, int count) const {
    // Entity colours by kind: racer, player, player cop, cop, traffic, perp, network car,
    // helicopter, spike strip, projectile.
    static const uint32_t kKinds[10] = {DebugColour(0, 255, 0),   DebugColour(255, 255, 255), DebugColour(0, 0, 255),
                                        DebugColour(0, 0, 255),   DebugColour(128, 128, 128), DebugColour(255, 0, 0),
                                        DebugColour(0, 255, 255), DebugColour(255, 128, 0),   DebugColour(255, 0, 255),
                                        DebugColour(255, 255, 0)};
    DebugDraw_SetState(DebugDraw_LineState());
    for (int i = 0; i < m_nodeCount; ++i) DebugDraw_Cube(m_nodes[i].position, 5.0f, kWhite);
    LevelManager* level = levelManager();
    const int arrests = level ? level->getNumLocators(locatorTypeArrest) : 0;
    for (int i = 0; i < arrests; ++i) {
        const LevelLocator* locator = level->GetLocator(locatorTypeArrest, i);
        if (!locator) continue;
        const float at[3] = {locator->position[0], locator->position[1], -locator->position[2]};
        DebugDraw_Cube(at, 5.0f, kRed);
    }
    for (int i = 0; i < m_pathCount; ++i) {
        const Path* path = m_paths[i];
        const int n0 = path->GetNodeIndex(0), n1 = path->GetNodeIndex(1);
        // Both ends must be valid nodes with a distance to go. A path with one end at 120 and the
        // other at the marker -1 counts as off the route.
        const bool routed = n0 >= 0 && n0 < m_nodeCount && n1 >= 0 && n1 < m_nodeCount &&
                            m_nodes[n0].routeDistance != -1.0f && m_nodes[n1].routeDistance != -1.0f;
        for (int s = 0; s + 1 < path->GetNumSegments(); ++s) {
            const float* a = path->GetSegmentPosition(s);
            const float* b = path->GetSegmentPosition(s + 1);
            const float fa[3] = {a[0], 0.0f, a[2]}, fb[3] = {b[0], 0.0f, b[2]};
            DebugDraw_Line(fa, fb, routed ? kCentre : kYellow);
        }
    }
    for (int i = 0; i < count; ++i) {
        const MapEntity& e = entities[i];
        float h[3] = {e.heading[0], 0.0f, e.heading[2]};
        const float length = std::sqrt(h[0] * h[0] + h[2] * h[2]);
        // The flattened heading is scaled to 50. One with no ground part stays zero, which avoids
        // a division by zero and shrinks the triangle to a point.
        if (length > 0.0f) {
            h[0] *= 50.0f / length;
            h[2] *= 50.0f / length;
        }
        // Perpendicular to the heading and 0.3 of its length. A heading of (0, 0, 1) at the origin
        // gives the tip (0, 0, 50) and base corners at x 15 and -15. Entity positions are used
        // without a z flip, so callers pass them in the network's space.
        const float side[3] = {h[2] * 0.3f, 0.0f, -h[0] * 0.3f};
        const float tip[3] = {e.position[0] + h[0], 0.0f, e.position[2] + h[2]};
        const float left[3] = {e.position[0] + side[0], 0.0f, e.position[2] + side[2]};
        const float right[3] = {e.position[0] - side[0], 0.0f, e.position[2] - side[2]};
        // A new kind needs an entry in kKinds and a higher limit here; until then it is drawn
        // white, like the player.
        const uint32_t colour = e.kind >= 0 && e.kind < 10 ? kKinds[e.kind] : kWhite;
        DebugDraw_Line(left, tip, colour);
        DebugDraw_Line(tip, right, colour);
        DebugDraw_Line(right, left, colour);
    }
}

}  // namespace AI
