// Immediate drawing of small amounts of geometry (HUD, overlays, debug views): single
// triangles, quads and lines through two shared drawers and six ready-made draw states, a
// flat-z mode for 2-D drawing, and the start of a view. Every primitive is drawn at once.
#pragma once

#include <cstdint>
#include <functional>

namespace Vexl {
class DrawGouraud;
class DrawTextured;
class GeoPrimState;
class Model;
class TAR;
class ViewPort;
}  // namespace Vexl
struct Newton;

// A drawable object of the scene: the model it draws.
struct RenderObject {
    Vexl::Model* m_model = nullptr;
};

struct RenderObjectVertex {
    float x, y, z;
    uint32_t colour;  // ARGB
    float u, v;
};
static_assert(sizeof(RenderObjectVertex) == 24);

extern Vexl::DrawGouraud* gpVexlSingleDraw;
extern Vexl::DrawTextured* gpVexlSingleDrawTex;
extern Vexl::ViewPort* gVexlCurViewPort;

void RenderObject_Init();
void RenderObject_Shutdown();

// 2-D: flat z, identity transform, depth test ALWAYS on all six states; End2D restores the
// states' own depth test.
void RenderObject_Begin2D();
void RenderObject_End2D();
void RenderObject_SetFlatZ(float z);
void RenderObject_SetFlatZNear();
void RenderObject_SetFlatZFar();
bool RenderObject_IsFlatZ();
float RenderObject_GetFlatZ();

// Begins the view and records its near, far and tan(fov / 2) for the box visibility test.
void RenderObject_BeginView(Vexl::ViewPort* view);
void RenderObject_BeginViewClear(Vexl::ViewPort* view);
void RenderObject_BeginViewWithClearColour(Vexl::ViewPort* view, uint32_t colour);
void RenderObject_GetViewInfo(float* nearZ, float* farZ, float* tanHalfFov);

void RenderObject_SetTexture(Vexl::TAR* texture);
void RenderObject_SetAlpha(bool alpha);
void RenderObject_SetMatrix(const float* m16);

Vexl::GeoPrimState* RenderObject_GetStateTriTexAlpha();
Vexl::GeoPrimState* RenderObject_GetStateTriTexNoAlpha();
Vexl::GeoPrimState* RenderObject_GetStateTriNoTexAlpha();
Vexl::GeoPrimState* RenderObject_GetStateTriNoTexNoAlpha();
Vexl::GeoPrimState* RenderObject_GetStateLineAlpha();
Vexl::GeoPrimState* RenderObject_GetStateLineNoAlpha();

void RenderObject_DrawTri(const RenderObjectVertex& a, const RenderObjectVertex& b, const RenderObjectVertex& c);
void RenderObject_DrawTriUntextured(const RenderObjectVertex& a, const RenderObjectVertex& b,
                                    const RenderObjectVertex& c);
void RenderObject_DrawTriTextured(const RenderObjectVertex& a, const RenderObjectVertex& b,
                                  const RenderObjectVertex& c);
void RenderObject_DrawQuad(const RenderObjectVertex& a, const RenderObjectVertex& b, const RenderObjectVertex& c,
                           const RenderObjectVertex& d);
void RenderObject_DrawTriList(int count, const RenderObjectVertex* vertices, const int* indices);
void RenderObject_DrawQuadList(int count, const RenderObjectVertex* vertices, const int* indices);
void RenderObject_DrawLine(const RenderObjectVertex& a, const RenderObjectVertex& b);
// state: a draw state of the caller's own in place of the shared line state.
void RenderObject_DrawLineList(int count, const RenderObjectVertex* vertices, const int* indices,
                               const Vexl::GeoPrimState* state = nullptr);
// Reads count + 1 vertices.
void RenderObject_DrawLineStrip(int count, const RenderObjectVertex* vertices);
// The rigid body's collision shape as one wire, blue while the body is active.
void RenderObject_DrawShapeWire(const Newton* body);
// Four (x, z) corners and a height: a post at each corner.
void RenderObject_DrawPosts(const float corners[4][2], float y);

// Test seam: sees every primitive as it goes to a drawer (type 3 strip, 4 triangles; the
// vertices with the z they were drawn at).
using RenderObjectHook = std::function<void(int type, const RenderObjectVertex* vertices, int count, bool textured)>;
void RenderObject_SetHook(RenderObjectHook hook);
// Test seam: sees every quad as it is asked for, with the texture and alpha state, with or
// without a device.
using RenderObjectQuadHook = std::function<void(const RenderObjectVertex corners[4], bool textured, bool alpha)>;
void RenderObject_SetQuadHook(RenderObjectQuadHook hook);
