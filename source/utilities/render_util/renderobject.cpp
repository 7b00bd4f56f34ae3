/*
 * Draws single triangles, quads and lines at once through two shared drawers, with module-wide
 * settings for texture, alpha, matrix and flat z that hold until changed. RenderObject_Init makes
 * the drawers and six draw states and leaves 2-D mode on; until then, and after
 * RenderObject_Shutdown, the draw calls do nothing but feed the quad hook. A draw call picks a
 * state from the alpha setting, gives the drawer its state and matrix, reports to the hook, then
 * sends and flushes the vertices. Quads and lists break down into the triangle calls, and all
 * lines go through DrawStrip.
 */
#include "source/utilities/render_util/renderobject.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "source/game_objects/common/newton.h"
#include "source/game_objects/special_effects/particlerenderer.h"
#include "source/sim/physics/collide.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/platformsystem.h"
#include "vexl/geoprimstate.h"
#include "vexl/immediate.h"
#include "vexl/transform.h"
#include "vexl/viewport.h"

Vexl::DrawGouraud* gpVexlSingleDraw = nullptr;
Vexl::DrawTextured* gpVexlSingleDrawTex = nullptr;
// Not owned here: it points at the view last begun and is read elsewhere for visibility tests.
Vexl::ViewPort* gVexlCurViewPort = nullptr;

namespace {

// These values index both gStates and kSetups, so a new state needs its row in kSetups at the same
// place, before kNumStates, which serves as the count.
enum { kTriTexAlpha, kTriTexNoAlpha, kTriNoTexAlpha, kTriNoTexNoAlpha, kLineAlpha, kLineNoAlpha, kNumStates };

Vexl::GeoPrimState* gStates[kNumStates];
// Borrowed from the caller and never deleted here. Null makes RenderObject_DrawTri take the
// untextured path.
Vexl::TAR* gTexture;
Vexl::Transform gMatrix;
bool gAlpha;
int32_t gFlatZOn = 1;
float gFlatZ = -1.0f;
// The depth test a new state starts with, read once in RenderObject_Init and put back by
// RenderObject_End2D.
uint32_t gDefaultDepthTest;
float gNear, gFar, gTanHalfFov;
RenderObjectHook gHook;
RenderObjectQuadHook gQuadHook;

constexpr uint32_t kClearColour = 0x003A4D3A;  // alpha 0, red 58, green 77, blue 58

struct StateSetup {
    const char* name;
    int32_t primitive;
    bool texture, blend, alphaTestNonZero, compareAlways;
};
const StateSetup kSetups[kNumStates] = {
    {"gStateTriTexAlpha", Vexl::PT_TRIANGLELIST, true, true, true, false},
    {"gStateTriTexNoAlpha", Vexl::PT_TRIANGLELIST, true, false, false, false},
    {"gStateTriNoTexAlpha", Vexl::PT_TRIANGLELIST, false, true, false, true},
    {"gStateTriNoTexNoAlpha", Vexl::PT_TRIANGLELIST, false, false, false, false},
    {"gStateLineAlpha", Vexl::PT_LINELIST, false, true, false, true},
    {"gStateLineNoAlpha", Vexl::PT_LINELIST, false, false, false, false},
};

// The alpha test is switched off before the optional steps, so that whatever those set comes last
// and stands. A state without blend keeps the blend settings it was constructed with.
void Configure(Vexl::GeoPrimState* state, const StateSetup& setup) {
    state->SetShading(Vexl::S_GOURAUD);
    state->SetPrimitiveType(setup.primitive);
    state->SetTextureEnable(setup.texture);
    state->SetAlphaTestEnable(false);
    if (setup.blend) {
        state->SetAlphaBlendMode(Vexl::ABM_BLEND);
        state->SetTransparencyMethod(Vexl::TM_ALPHA);
    }
    if (setup.alphaTestNonZero) SetAlphaTestNonZero(state);
    if (setup.compareAlways) state->SetAlphaTestMethod(Vexl::ATM_ALWAYS);
}

// Skipping null entries lets the 2-D calls run before Init or after Shutdown.
void SetAllDepthTests(uint32_t method) {
    for (Vexl::GeoPrimState* state : gStates)
        if (state) state->SetDepthTestMethod(method);
}

// In flat-z mode the vertex's own z is ignored. The drawers and the hook both go through here, so
// they agree on the depth.
float ZOf(const RenderObjectVertex& v) { return gFlatZOn ? gFlatZ : v.z; }

// The drawer gets the transform and its state before anything else; nothing is drawn while the
// window waits for its focus.
bool Prepare(Vexl::ImmediateDrawer* drawer) {
    if (!drawer) return false;
    // The matrix is handed over for each primitive because gMatrix may have changed since the last
    // one.
    drawer->SetMatrix(gMatrix.Data());
    return !WaitForFocusSwitch();
}

// Works on copies, so the caller's vertices keep their z while the hook sees the drawn one: with
// flat z on at -1, a vertex with z 5 is reported at -1. Without a hook no copy is made.
void Report(int type, const RenderObjectVertex* const* vertices, int count, bool textured) {
    if (!gHook) return;
    std::vector<RenderObjectVertex> drawn;
    for (int i = 0; i < count; ++i) {
        drawn.push_back(*vertices[i]);
        drawn.back().z = ZOf(*vertices[i]);
    }
    gHook(type, drawn.data(), count, textured);
}

void AddGouraud(const RenderObjectVertex& v) {
    const float position[4] = {v.x, v.y, ZOf(v), 1.0f};
    gpVexlSingleDraw->AddVertex(position, v.colour);
}

void AddTextured(const RenderObjectVertex& v) {
    const float position[4] = {v.x, v.y, ZOf(v), 1.0f};
    // The third texture coordinate is 1 for each vertex, as is w in the position.
    const float uvq[3] = {v.u, v.v, 1.0f};
    gpVexlSingleDrawTex->AddVertex(position, v.colour, uvq);
}

Vexl::GeoPrimState* LineState() { return gStates[gAlpha ? kLineAlpha : kLineNoAlpha]; }

// One strip of lines: the drawer's line strips take each segment as a, b, b.
void DrawStrip(const RenderObjectVertex* const* vertices, int count, const Vexl::GeoPrimState* state = nullptr) {
    if (!state) state = LineState();
    if (!gpVexlSingleDraw || !state) return;
    gpVexlSingleDraw->SetGeoPrimState(*state);
    if (!Prepare(gpVexlSingleDraw)) return;
    Report(Vexl::PT_LINESTRIP, vertices, count, false);
    gpVexlSingleDraw->Begin(Vexl::PT_LINESTRIP);
    for (int i = 0; i < count; ++i) AddGouraud(*vertices[i]);
    gpVexlSingleDraw->End();
    gpVexlSingleDraw->Flush();
}

void BeginViewAndRecord(Vexl::ViewPort* view) {
    gVexlCurViewPort = view;
    view->BeginView();
    float fov = 0, aspect = 0;
    view->GetPerspective(&fov, &aspect, &gNear, &gFar);
    // The angle is in degrees, and multiplying by pi / 360 halves it and turns it into radians in
    // one step: 90 degrees gives tan(45 degrees) = 1.
    gTanHalfFov = std::tan(fov * 3.1415927f / 360.0f);
}

}  // namespace

// Pair each call with RenderObject_Shutdown: the pointers are overwritten without deleting what
// they held. Each MemClass_PushName is popped right after its allocation, so the name covers that
// one object.
void RenderObject_Init() {
    for (int i = 0; i < kNumStates; ++i) {
        MemClass_PushName(kSetups[i].name, CLASS_RENDER);
        gStates[i] = new Vexl::GeoPrimState;
        MemClass_PopName();
        // Must come before RenderObject_Begin2D at the end, which sets all states to ALWAYS; read
        // later, the default would be lost.
        if (i == 0) gStates[i]->GetDepthTestMethod(&gDefaultDepthTest);
        Configure(gStates[i], kSetups[i]);
    }
    MemClass_PushName("gpVexlSingleDraw", CLASS_RENDER);
    gpVexlSingleDraw = new Vexl::DrawGouraud;
    MemClass_PopName();
    gpVexlSingleDraw->Init();
    MemClass_PushName("gpVexlSingleDrawTex", CLASS_RENDER);
    gpVexlSingleDrawTex = new Vexl::DrawTextured;
    MemClass_PopName();
    gpVexlSingleDrawTex->Init();
    RenderObject_Begin2D();
}

void RenderObject_Shutdown() {
    // Taken by reference so that the array entry itself becomes null, which the draw functions
    // test for. The alpha setting, the matrix and the hooks are left as they are.
    for (Vexl::GeoPrimState*& state : gStates) {
        delete state;
        state = nullptr;
    }
    delete gpVexlSingleDraw;
    delete gpVexlSingleDrawTex;
    gpVexlSingleDraw = nullptr;
    gpVexlSingleDrawTex = nullptr;
    gTexture = nullptr;
    // The views are deleted with the render system: none stays current for the visibility tests.
    gVexlCurViewPort = nullptr;
}

// The matrix in use is replaced by the identity and not saved. The flat z value is kept from the
// last RenderObject_SetFlatZ call.
void RenderObject_Begin2D() {
    gFlatZOn = 1;
    gMatrix = Vexl::Transform();
    SetAllDepthTests(Vexl::DTM_ALWAYS);
}

// Vertices use their own z again, but the matrix stays as it is: a caller going back to 3-D sets
// its own with RenderObject_SetMatrix.
void RenderObject_End2D() {
    gFlatZOn = 0;
    SetAllDepthTests(gDefaultDepthTest);
}

void RenderObject_SetFlatZ(float z) { gFlatZ = z; }
void RenderObject_SetFlatZNear() { gFlatZ = 1.0f; }
void RenderObject_SetFlatZFar() { gFlatZ = 9.99f; }
bool RenderObject_IsFlatZ() { return gFlatZOn != 0; }
float RenderObject_GetFlatZ() { return gFlatZ; }

// The view must not be null, since it is used at once. It stays current until another view begins
// or the module shuts down.
void RenderObject_BeginView(Vexl::ViewPort* view) { BeginViewAndRecord(view); }

void RenderObject_BeginViewClear(Vexl::ViewPort* view) { RenderObject_BeginViewWithClearColour(view, kClearColour); }

void RenderObject_BeginViewWithClearColour(Vexl::ViewPort* view, uint32_t colour) {
    BeginViewAndRecord(view);
    view->SetClearColour(colour);
}

// Gives the values of the last view begun, or zeros if there has been none. All three pointers
// must be valid.
void RenderObject_GetViewInfo(float* nearZ, float* farZ, float* tanHalfFov) {
    *nearZ = gNear;
    *farZ = gFar;
    *tanHalfFov = gTanHalfFov;
}

void RenderObject_SetTexture(Vexl::TAR* texture) { gTexture = texture; }
// Chooses between the blended and the plain state for lines as well as triangles.
void RenderObject_SetAlpha(bool alpha) { gAlpha = alpha; }
void RenderObject_SetMatrix(const float* m16) { gMatrix.BuildMatrix(m16); }

// These getters return the shared states themselves, so a change made through one shows in later
// draws. They return null outside Init and Shutdown.
Vexl::GeoPrimState* RenderObject_GetStateTriTexAlpha() { return gStates[kTriTexAlpha]; }
Vexl::GeoPrimState* RenderObject_GetStateTriTexNoAlpha() { return gStates[kTriTexNoAlpha]; }
Vexl::GeoPrimState* RenderObject_GetStateTriNoTexAlpha() { return gStates[kTriNoTexAlpha]; }
Vexl::GeoPrimState* RenderObject_GetStateTriNoTexNoAlpha() { return gStates[kTriNoTexNoAlpha]; }
Vexl::GeoPrimState* RenderObject_GetStateLineAlpha() { return gStates[kLineAlpha]; }
Vexl::GeoPrimState* RenderObject_GetStateLineNoAlpha() { return gStates[kLineNoAlpha]; }

void RenderObject_DrawTri(const RenderObjectVertex& a, const RenderObjectVertex& b, const RenderObjectVertex& c) {
    if (gTexture)
        RenderObject_DrawTriTextured(a, b, c);
    else
        RenderObject_DrawTriUntextured(a, b, c);
}

void RenderObject_DrawTriUntextured(const RenderObjectVertex& a, const RenderObjectVertex& b,
                                    const RenderObjectVertex& c) {
    Vexl::GeoPrimState* state = gStates[gAlpha ? kTriNoTexAlpha : kTriNoTexNoAlpha];
    // Without a drawer or state the call ends before the hook, so the primitive hook sees nothing
    // either.
    if (!gpVexlSingleDraw || !state) return;
    gpVexlSingleDraw->SetGeoPrimState(*state);
    if (!Prepare(gpVexlSingleDraw)) return;
    const RenderObjectVertex* vertices[3] = {&a, &b, &c};
    Report(Vexl::PT_TRIANGLELIST, vertices, 3, false);
    gpVexlSingleDraw->Begin(Vexl::PT_TRIANGLELIST);
    for (const RenderObjectVertex* v : vertices) AddGouraud(*v);
    gpVexlSingleDraw->End();
    gpVexlSingleDraw->Flush();
}

void RenderObject_DrawTriTextured(const RenderObjectVertex& a, const RenderObjectVertex& b,
                                  const RenderObjectVertex& c) {
    // Uses the texture set last; the call takes none of its own. RenderObject_DrawTri comes here
    // only when one is set.
    Vexl::GeoPrimState* state = gStates[gAlpha ? kTriTexAlpha : kTriTexNoAlpha];
    if (!gpVexlSingleDrawTex || !state) return;
    gpVexlSingleDrawTex->SetTexture(gTexture);
    gpVexlSingleDrawTex->SetGeoPrimState(*state);
    if (!Prepare(gpVexlSingleDrawTex)) return;
    const RenderObjectVertex* vertices[3] = {&a, &b, &c};
    Report(Vexl::PT_TRIANGLELIST, vertices, 3, true);
    gpVexlSingleDrawTex->Begin(Vexl::PT_TRIANGLELIST);
    for (const RenderObjectVertex* v : vertices) AddTextured(*v);
    gpVexlSingleDrawTex->End();
    gpVexlSingleDrawTex->Flush();
}

// Corners go around the edge, and the quad is cut along a to c: (0,0), (1,0), (1,1), (0,1) gives
// two triangles that share (0,0) and (1,1) and turn the same way. The quad hook runs before any
// check of the drawers and gets the z as passed in, not the flat z.
void RenderObject_DrawQuad(const RenderObjectVertex& a, const RenderObjectVertex& b, const RenderObjectVertex& c,
                           const RenderObjectVertex& d) {
    if (gQuadHook) {
        const RenderObjectVertex corners[4] = {a, b, c, d};
        gQuadHook(corners, gTexture != nullptr, gAlpha);
    }
    RenderObject_DrawTri(a, b, c);
    RenderObject_DrawTri(a, c, d);
}

// The count is of triangles, so indices must hold three times as many entries: triangle 1 reads
// entries 3, 4 and 5. Each one is a separate draw with its own flush, which suits small lists.
void RenderObject_DrawTriList(int count, const RenderObjectVertex* vertices, const int* indices) {
    for (int i = 0; i < count; ++i)
        RenderObject_DrawTri(vertices[indices[3 * i]], vertices[indices[3 * i + 1]], vertices[indices[3 * i + 2]]);
}

void RenderObject_DrawQuadList(int count, const RenderObjectVertex* vertices, const int* indices) {
    for (int i = 0; i < count; ++i) {
        // Quad 2 starts at entry 8. Going through RenderObject_DrawQuad lets the quad hook see
        // each one.
        const int* q = indices + 4 * i;
        RenderObject_DrawQuad(vertices[q[0]], vertices[q[1]], vertices[q[2]], vertices[q[3]]);
    }
}

void RenderObject_DrawLine(const RenderObjectVertex& a, const RenderObjectVertex& b) {
    const RenderObjectVertex* strip[3] = {&a, &b, &b};
    DrawStrip(strip, 3);
}

// The count is of segments, with two indices each, so segment 1 reads entries 2 and 3. The strip
// holds pointers into the caller's vertices, which must stay in place during the call. A count of
// 0 draws nothing.
void RenderObject_DrawLineList(int count, const RenderObjectVertex* vertices, const int* indices,
                               const Vexl::GeoPrimState* state) {
    std::vector<const RenderObjectVertex*> strip;
    for (int i = 0; i < count; ++i) {
        const RenderObjectVertex* a = &vertices[indices[2 * i]];
        strip.insert(strip.end(), {a, &vertices[indices[2 * i + 1]], a});
    }
    if (!strip.empty()) DrawStrip(strip.data(), int(strip.size()), state);
}

void RenderObject_DrawLineStrip(int count, const RenderObjectVertex* vertices) {
    std::vector<const RenderObjectVertex*> strip;
    // Segment i runs from vertex i to i + 1, with the end doubled: a count of 2 sends vertices 0,
    // 1, 1, 1, 2, 2.
    for (int i = 0; i < count; ++i) strip.insert(strip.end(), {&vertices[i], &vertices[i + 1], &vertices[i + 1]});
    if (!strip.empty()) DrawStrip(strip.data(), int(strip.size()));
}

void RenderObject_DrawShapeWire(const Newton* body) {
    // The order in which the wire visits the shape's points, many of them more than once so that a
    // single strip suffices. The highest entry is 21, so the shape must supply at least 22 points
    // of three floats.
    static const int kOrder[53] = {3,  20, 0,  8,  1,  19, 2,  9,  6,  15, 5,  8,  4,  16, 7,  9,  3, 21,
                                   2,  13, 0,  18, 1,  5,  11, 2,  6,  17, 7,  12, 5,  14, 4,  12, 0, 10,
                                   7,  3,  13, 1,  11, 6,  12, 4,  10, 3,  20, 10, 16, 12, 15, 11, 19};
    const float* points = body ? Collide_TransformShapePoints(body) : nullptr;
    if (!points) return;
    uint32_t colour = Newton::IsActive(body) ? 0xFF0000FFu : 0xFF000000u;
    RenderObjectVertex wire[53];
    const RenderObjectVertex* strip[53];
    for (int i = 0; i < 53; ++i) {
        const float* p = points + 3 * kOrder[i];
        // The sign of z is turned for drawing, as in RenderObject_DrawPosts. An inactive body
        // comes out in opaque black.
        wire[i] = RenderObjectVertex{p[0], p[1], -p[2], colour, 0, 0};
        strip[i] = &wire[i];
    }
    DrawStrip(strip, 53);
}

void RenderObject_DrawPosts(const float corners[4][2], float y) {
    RenderObjectVertex posts[8];
    const RenderObjectVertex* strip[8];
    for (int i = 0; i < 4; ++i) {
        // Each post takes two vertices, at y and 2 units above it: corner (1, 3) with y = 5 gives
        // (1, 5, -3) and (1, 7, -3).
        posts[2 * i] = RenderObjectVertex{corners[i][0], y, -corners[i][1], 0xFFB78E37u, 0, 0};
        posts[2 * i + 1] = RenderObjectVertex{corners[i][0], y + 2.0f, -corners[i][1], 0xFFB78E37u, 0, 0};
        strip[2 * i] = &posts[2 * i];
        strip[2 * i + 1] = &posts[2 * i + 1];
    }
    DrawStrip(strip, 8);
}

// An empty function takes the hook out again; both hooks are tested before use, since calling an
// empty std::function throws.
void RenderObject_SetHook(RenderObjectHook hook) { gHook = std::move(hook); }
void RenderObject_SetQuadHook(RenderObjectQuadHook hook) { gQuadHook = std::move(hook); }
