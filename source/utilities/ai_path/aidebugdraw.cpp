/*
 * Turns debug lines, triangles and cubes into primitives for one shared drawer. Each shape ends in
 * Submit, which first hands a copy to the recorder, if one is set, and then draws. Recorder and
 * render state are globals here, so a chosen state holds for later primitives until it is
 * replaced.
 */
#include "source/utilities/ai_path/aidebugdraw.h"

#include <cstring>

#include "source/utilities/render_util/renderobject.h"
#include "source/utilities/system_init/platformsystem.h"
#include "vexl/geoprimstate.h"
#include "vexl/immediate.h"

namespace AI {

namespace {

std::function<void(const DebugDrawCall&)> gRecorder;
const Vexl::GeoPrimState* gState = nullptr;

// The count may be 3 at most, the room in DebugDrawCall. Recording comes before the test for the
// drawer, so it works without one.
void Submit(int type, const float* const* points, int count, uint32_t colour) {
    if (WaitForFocusSwitch()) return;
    if (gRecorder) {
        DebugDrawCall call{};
        call.type = type;
        call.count = count;
        call.colour = colour;
        for (int i = 0; i < count; ++i) std::memcpy(call.points[i], points[i], sizeof(call.points[i]));
        gRecorder(call);
    }
    if (!gpVexlSingleDraw) return;
    // The points are already in world coordinates, so the matrix must not move them.
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    gpVexlSingleDraw->SetGeoPrimState(gState ? *gState : *DebugDraw_LineState());
    gpVexlSingleDraw->SetMatrix(kIdentity);
    gpVexlSingleDraw->Begin(uint32_t(type));
    for (int i = 0; i < count; ++i) {
        const float position[4] = {points[i][0], points[i][1], points[i][2], 1.0f};
        gpVexlSingleDraw->AddVertex(position, colour);
    }
    gpVexlSingleDraw->End();
    gpVexlSingleDraw->Flush();
}

}  // namespace

const Vexl::GeoPrimState* DebugDraw_LineState() {
    // Built on the first call; both objects are static, so the pointer stays valid.
    static const Vexl::GeoPrimState* state = [] {
        static Vexl::GeoPrimState s;
        s.SetPrimitiveType(Vexl::PT_LINELIST);
        s.SetShading(Vexl::S_GOURAUD);
        s.SetTextureEnable(false);
        s.SetAlphaTestEnable(false);
        s.SetAlphaBlendMode(Vexl::ABM_OFF);
        s.SetTransparencyMethod(Vexl::TM_OPAQUE);
        s.SetCullEnable(false);
        return &s;
    }();
    return state;
}

void DebugDraw_SetState(const Vexl::GeoPrimState* state) { gState = state; }

void DebugDraw_Line(const float a[3], const float b[3], uint32_t colour) {
    const float* points[2] = {a, b};
    Submit(Vexl::PT_LINELIST, points, 2, colour);
}

void DebugDraw_Triangle(const float a[3], const float b[3], const float c[3], uint32_t colour) {
    const float* points[3] = {a, b, c};
    Submit(Vexl::PT_TRIANGLELIST, points, 3, colour);
}

void DebugDraw_Cube(const float c[3], float h, uint32_t colour) {
    float corners[8][3];
    // Bits 0, 1 and 2 of the index choose the sign on x, y and z: corner 5 is +x, -y, +z.
    for (int i = 0; i < 8; ++i) {
        corners[i][0] = c[0] + ((i & 1) ? h : -h);
        corners[i][1] = c[1] + ((i & 2) ? h : -h);
        corners[i][2] = c[2] + ((i & 4) ? h : -h);
    }
    // Joins corners that differ in one bit, from the clear side only, so each of the 12 edges is
    // drawn once.
    for (int i = 0; i < 8; ++i)
        for (int bit = 1; bit < 8; bit <<= 1)
            if (!(i & bit)) DebugDraw_Line(corners[i], corners[i | bit], colour);
}

void DebugDraw_SetRecorder(std::function<void(const DebugDrawCall&)> recorder) { gRecorder = std::move(recorder); }

}  // namespace AI
