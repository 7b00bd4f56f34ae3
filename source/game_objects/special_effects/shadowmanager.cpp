/*
 * Draws the shadow under a car in one of two ways: a textured quad laid on the ground, or the
 * car's shadow model flattened onto the ground plane along the light. DrawShadow picks the path
 * from its splat flag. The quad needs the texture LevelInit makes and fades with the car's height,
 * while the flattened model takes its colour and matrix from members that SystemInit publishes to
 * the model code by name. Matrices here use row vectors, with the translation in elements 12 to
 * 14.
 */
#include "source/game_objects/special_effects/shadowmanager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "cmn/tarn/shape.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/game_objects/car/vehicleresource.h"
#include "source/game_objects/special_effects/worldlightmanager.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/render_util/renderobject.h"
#include "source/utilities/system_init/platformsystem.h"
#include "source/utilities/system_init/systemmanager.h"
#include "vexl/dynamicloader.h"
#include "vexl/immediate.h"
#include "vexl/model.h"
#include "vexl/rendercontext.h"
#include "vexl/tar.h"
#include "vexl/viewport.h"
#include "cmn/tarn/vecmath.h"

namespace {

enum : uint32_t { kStencilKeep = 1, kStencilReplace = 3, kCompareNotEqual = 6 };


// Gives a x b, so swapping the inputs flips the result. The output must not be one of the inputs,
// since they are still read after out[0] is written.
void Cross(const float* a, const float* b, float* out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

void Normalise(float* v) {
    const float length = std::sqrt(v3dot(v, v));
    // A zero vector stays zero instead of being divided by its length.
    if (length > 0.0f)
        for (int i = 0; i < 3; ++i) v[i] /= length;
}

// The splat quad: corners 0, 1, 2, 3 as two triangles (0, 1, 2) and (3, 0, 2).
struct SplatCorner {
    float position[4];
    float uvq[3];
};
const SplatCorner kSplatCorners[4] = {{{-1, 1, 0, 1}, {0, 0, 1}},
                                      {{1, 1, 0, 1}, {1, 0, 1}},
                                      {{1, -1, 0, 1}, {1, 1, 1}},
                                      {{-1, -1, 0, 1}, {0, 1, 1}}};
// Both triangles wind the same way, so a single cull direction suits the whole quad.
const int kSplatOrder[6] = {0, 1, 2, 3, 0, 2};

}  // namespace

void (*ShadowManager::ms_drawWatcher)(const ShadowDraw& draw) = nullptr;

ShadowManager::ShadowManager()
    : m_shadowColour{0.0f, 0.0f, 0.0f, 0.5f}, m_depthBias(-0.01f), m_tar(nullptr), m_published(false) {}

// The names go with the manager: a later system table publishes its own.
ShadowManager::~ShadowManager() {
    // LevelDeInit has to release the texture before the manager is destroyed.
    SSASSERT_EXPR(m_tar == nullptr, "m_tar == NULL", "Failed to delete tar");
    if (!m_published) return;
    for (const char* name : {"gShadowColor", "gShadowTransform", "gAmbientShadow"})
        Vexl::DynamicLoader::UnregisterGlobalSymbol(name);
}

void ShadowManager::SystemInit() {
    // The colour and matrix are registered through pointers to this object's own arrays, the ones
    // DrawProjectedShadow rewrites before it draws a model.
    Vexl::DynamicLoader::RegisterGlobalSymbol("gShadowColor", m_shadowColour);
    Vexl::DynamicLoader::RegisterGlobalSymbol("gShadowTransform", m_shadowTransform.Data());
    Vexl::DynamicLoader::RegisterGlobalSymbol("gAmbientShadow", gAmbientShadow);
    m_published = true;
    m_splatState.SetShading(Vexl::S_GOURAUD);
    m_splatState.SetTextureEnable(true);
    m_splatState.SetAlphaTestEnable(false);
    m_splatState.SetAlphaBlendMode(Vexl::ABM_BLEND);
    m_splatState.SetTransparencyMethod(Vexl::TM_ALPHA);
    m_splatState.SetCullEnable(true);
    m_splatState.SetDepthTestMethod(Vexl::DTM_LEQUAL);
}

void ShadowManager::LevelInit() {
    if (!gVexlDev) return;
    VehicleManager* vehicles = vehicleManager();
    void* shapefile = vehicles ? vehicles->GetResource()->GetCommonShapeFile() : nullptr;
    SSASSERT(shapefile, "error.. COMMON SHAPE FILE NULL");
    SHAPE* splatShape = shapefile ? SHAPE_search(shapefile, "spla") : nullptr;
    SSASSERT(splatShape, "error.. could not find splat shape");
    if (splatShape) {
        MemClass_PushName("Splat TAR", CLASS_CARS);
        m_tar = new Vexl::TAR(splatShape);
        MemClass_PopName();
    }
    SSASSERT(m_tar, "error.. INSTANCIATING SPLAT TAR");
    GameRules* rules = gameRules();
    // Mirroring reverses the winding seen on screen, so the cull direction flips with it. It is
    // set per level, and missing rules count as not mirrored.
    m_splatState.SetCullDirection(rules && rules->IsMirrorMode() ? 0 : 1);
}

void ShadowManager::LevelDeInit() {
    if (m_tar) Vexl::TAR::Delete(m_tar, true);
    m_tar = nullptr;
}

void ShadowManager::DrawShadow(bool splat, Vexl::Model* shadowModel, const float* carTransform,
                               const float* groundPoint, const float* groundNormal, const float* alpha, float halfX,
                               float halfY) {
    // A null alpha means strength 0. The strength reaches the projected shadow alone; the splat
    // works out its own fade from height.
    const float strength = alpha ? *alpha : 0.0f;
    // The watcher is called before the focus check, so it also sees shadows that are then not
    // drawn.
    if (ms_drawWatcher) {
        ShadowDraw d;
        d.splat = splat;
        d.model = shadowModel;
        std::memcpy(d.carTransform, carTransform, sizeof(d.carTransform));
        std::memcpy(d.ground, groundPoint, sizeof(d.ground));
        std::memcpy(d.normal, groundNormal, sizeof(d.normal));
        d.alpha = strength;
        d.halfX = halfX;
        d.halfY = halfY;
        ms_drawWatcher(d);
    }
    CallTrace_Note("ShadowManager::DrawShadow", splat ? 1 : 0);
    if (WaitForFocusSwitch()) return;
    if (splat)
        DrawSplat(carTransform, groundPoint, groundNormal, halfX, halfY);
    else
        DrawProjectedShadow(shadowModel, carTransform, groundPoint, groundNormal, strength);
}

uint32_t ShadowManager::SplatColour(float carY, float groundY) {
    // Full strength up to 0.5 above the ground, gone at 3.5. At 2.0 above, 1 - 1.5 / 3 = 0.5,
    // which truncates to 127 and gives 0x7F000000: black, with the alpha in the top byte.
    const float alpha = std::clamp(1.0f - (carY - groundY - 0.5f) / 3.0f, 0.0f, 1.0f);
    return uint32_t(alpha * 255.0f) << 24;
}

void ShadowManager::DrawSplat(const float* carTransform, const float* groundPoint, const float* groundNormal,
                              float halfX, float halfY) {
    if (!gVexlZBiasView || !gpVexlSingleDrawTex) return;
    // The splat borrows the depth-biased view; the view being drawn is current again after it.
    Vexl::ViewPort* drawing = gVexlCurViewPort;
    RenderObject_BeginView(gVexlZBiasView);
    float rows[3][3];
    std::memcpy(rows[2], groundNormal, sizeof(rows[2]));
    // Builds axes that lie in the ground plane but turn with the car. The car's third axis crossed
    // with the normal gives the quad's x axis, and the normal crossed with that gives its y axis,
    // which is the car's third axis flattened onto the ground. For (0, 0, 1) on level ground they
    // come out as (-1, 0, 0) and (0, 0, 1).
    Cross(carTransform + 8, rows[2], rows[0]);
    Normalise(rows[0]);
    Cross(rows[2], rows[0], rows[1]);
    Normalise(rows[1]);
    const float scale[3] = {halfX, halfY, 1.0f};
    Vexl::Transform m;
    // The corners run from -1 to 1, so scaling by the half sizes puts corner (1, 1) at groundPoint
    // + halfX * rows[0] + halfY * rows[1].
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m[r * 4 + c] = scale[r] * rows[r][c];
    for (int c = 0; c < 3; ++c) m[12 + c] = groundPoint[c];

    const uint32_t colour = SplatColour(carTransform[13], groundPoint[1]);
    Vexl::DrawTextured* drawer = gpVexlSingleDrawTex;
    drawer->SetMatrix(m.Data());
    drawer->SetTexture(m_tar);
    drawer->SetGeoPrimState(m_splatState);
    drawer->Begin(Vexl::PT_TRIANGLELIST);
    for (int corner : kSplatOrder) drawer->AddVertex(kSplatCorners[corner].position, colour, kSplatCorners[corner].uvq);
    drawer->End();
    drawer->Submit();
    gVexlZBiasView->EndView();
    gVexlCurViewPort = drawing;
}

void ShadowManager::ShadowLightDirection(const float* sunPosition, float* out) {
    std::memcpy(out, sunPosition, 3 * sizeof(float));
    // Raising the sun steepens the light and keeps the shadow closer to the car. A height of 500
    // becomes 2000, and 1000 becomes 3000.
    out[1] *= out[1] >= 1000.0f ? 3.0f : 4.0f;
    Normalise(out);
}

// Moves a point v along the light onto the plane through P with normal n: v + l * (n.v - n.P),
// where l = -L / n.L, so the length of L cancels out. With n = (0, 1, 0), P at height 2 and L =
// (0.6, 0.8, 0), l is (-0.75, -1, 0) and (0, 5, 0) lands on (-2.25, 2, 0). When n.L is 0 the
// division is skipped, and a zero L then gives the identity.
void ShadowManager::BuildProjection(const float* n, const float* P, const float* L, Vexl::Transform* out) {
    const float d = v3dot(n, L);
    float l[3] = {L[0], L[1], L[2]};
    if (d != 0.0f)
        for (float& v : l) v *= -1.0f / d;
    const float c = -v3dot(n, P);
    Vexl::Transform& m = *out;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) m[row * 4 + col] = l[col] * n[row] + (row == col ? 1.0f : 0.0f);
    for (int col = 0; col < 3; ++col) m[12 + col] = l[col] * c;
    m[3] = m[7] = m[11] = 0.0f;
    m[15] = 1.0f;
}

void ShadowManager::DrawProjectedShadow(Vexl::Model* shadowModel, const float* carTransform,
                                        const float* groundPoint, const float* groundNormal, float alpha) {
    if (WorldLightManager* lights = worldLightManager()) lights->GetShadowColour(m_shadowColour);
    // Set after the light manager has filled the colour, so the caller's strength is the alpha
    // that counts.
    m_shadowColour[3] = alpha;
    float sun[3] = {0.0f, 0.0f, 0.0f};
    if (WorldLightManager* lights = worldLightManager()) lights->GetSunPosition(sun);
    float L[3];
    ShadowLightDirection(sun, L);
    Vexl::Transform projection;
    BuildProjection(groundNormal, groundPoint, L, &projection);

    Vexl::Transform car;
    car.BuildMatrix(carTransform);
    // The chain is built from the screen end backwards, so a vertex meets the matrices in the
    // reverse of this order: car, flattening, view, projection, then the small depth offset that
    // separates the shadow from the ground. It must be complete before the model draws.
    m_shadowTransform = Vexl::Transform(0.0f, 0.0f, m_depthBias);
    m_shadowTransform.PreMult(Vexl::ViewPort::gpProjectionMatrix);
    m_shadowTransform.PreMult(Vexl::ViewPort::gpViewMatrix);
    m_shadowTransform.PreMult(projection);
    m_shadowTransform.PreMult(car);

    BeginStencil(1);
    if (shadowModel) shadowModel->DrawSelf();
    EndStencil();
}

void ShadowManager::BeginStencil(uint32_t reference) {
    Vexl::RenderContext* rc = gVexlDisp;
    if (!rc) return;
    rc->SetStencilZFailOperation(kStencilKeep);
    rc->SetStencilPassOperation(kStencilReplace);
    rc->SetStencilFailOperation(kStencilKeep);
    // A pixel passes while its stencil bit differs from the reference, and drawing it sets the
    // bit. Overlapping triangles of the model therefore darken a pixel once, not several times.
    // Pixels that fail the depth test leave the bit alone.
    rc->SetStencilCompareMode(kCompareNotEqual);
    rc->SetStencilTestValue(reference);
    rc->SetStencilMask(1);
    rc->SetStencilWriteMask(1);
    rc->SetStencilEnable(1);
}

void ShadowManager::EndStencil() {
    // Turns the test off but leaves the written bits, so a later shadow with the same reference
    // skips those pixels until the stencil is cleared.
    if (gVexlDisp) gVexlDisp->SetStencilEnable(0);
}
