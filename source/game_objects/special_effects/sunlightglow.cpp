/*
 * Puts the sun's glow at a fixed distance along its locator's direction and works out how much of
 * it a view can see. Init fills the glow, its quad, its texture and two render states. During play
 * MeasureVisibility projects the sun into the current view and writes the result to that player's
 * entry in gSunVisibility, and Draw hands the states to the shared immediate drawers before the
 * glow uses them. Both add the camera-relative m_position set by Init, so Init has to come first.
 */
#include "source/game_objects/special_effects/sunlightglow.h"

#include <algorithm>
#include <cmath>

#include "cmn/tarn/shape.h"
#include "source/game_objects/cameras/camera.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/sim/gob_manager/levelmanager.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/render_util/renderobject.h"
#include "vexl/immediate.h"
#include "vexl/rendercontext.h"
#include "vexl/tar.h"
#include "vexl/viewport.h"

namespace {

// Both states add their colour to the picture and draw either side of a triangle. The textured one
// passes the depth test everywhere, so scenery does not cut into it; the untextured one is still
// hidden by nearer depth.
void SetupState(Vexl::GeoPrimState* state, bool textured) {
    state->SetShading(Vexl::S_GOURAUD);
    if (!textured) state->SetPrimitiveType(Vexl::PT_TRIANGLELIST);
    state->SetTextureEnable(textured);
    state->SetAlphaTestEnable(false);
    state->SetAlphaBlendMode(Vexl::ABM_ADD);
    state->SetTransparencyMethod(Vexl::TM_ALPHA);
    state->SetCullEnable(false);
    state->SetDepthTestMethod(textured ? Vexl::DTM_ALWAYS : Vexl::DTM_LEQUAL);
}

// Cuts the fraction, so 0.5 gives 127. Nothing is clamped: the component has to be within 0..1.
uint8_t Byte(float component) { return uint8_t(component * 255.0f); }

}  // namespace

// May run again for another track: an earlier texture is deleted before its replacement is made.
// Without a locator it returns before changing anything.
void SunLightGlow::Init(const LevelLocator* locator, void* shapes, float size, const float colour[4]) {
    SSASSERT_EXPR(locator, "sunGlow", "Invalid SunGlow Locator");
    if (!locator) return;
    const float* p = locator->position;
    const float length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    // Scales the locator's position to the fixed distance: (3, 4, 0) has length 5, so k is 400 and
    // the result (1200, 1600, 0). A locator at the origin stays there instead of dividing by zero.
    const float k = length > 0.0f ? float(kDistance) / length : 0.0f;
    m_position[0] = p[0] * k;
    m_position[1] = p[1] * k;
    // Locators have z the other way round from render coordinates.
    m_position[2] = -(p[2] * k);

    LightGlow& g = m_sunGlow;
    g.m_flashPeriod = 0.0f;
    g.m_scale = 1.0f;
    g.m_width = g.m_height = size;
    g.m_red = Byte(colour[0]);
    g.m_green = Byte(colour[1]);
    g.m_blue = Byte(colour[2]);
    g.m_alpha = Byte(colour[3]);
    // Taken from the cut byte, so that it agrees with the packed colour: 0.5 becomes 127 / 255,
    // about 0.498.
    g.m_alpha01 = float(g.m_alpha) / 255.0f;
    g.m_colour = uint32_t(g.m_alpha) << 24 | uint32_t(g.m_red) << 16 | uint32_t(g.m_green) << 8 | g.m_blue;
    const float h = size / 2.0f;
    const float corners[4][4] = {{-h, 0, -h, 1}, {-h, 0, h, 1}, {h, 0, h, 1}, {h, 0, -h, 1}};
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 4; ++c) g.m_corners[i][c] = corners[i][c];
    // Two triangles, using the corners above in the order 0, 1, 2, 2, 3, 0; u follows x and v
    // follows z.
    const float uvs[6][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int i = 0; i < 6; ++i) {
        g.m_texCoords[i][0] = uvs[i][0];
        g.m_texCoords[i][1] = uvs[i][1];
        g.m_texCoords[i][2] = g.m_texCoords[i][3] = 1.0f;
    }

    SHAPE* shape = static_cast<SHAPE*>(ShapeFile_GetEntry(shapes, 0));
    SSASSERT_EXPR(shape, "glowShape", "glowShape");
    if (shape && gVexlDev) {
        if (g.m_tar) Vexl::TAR::Delete(g.m_tar, true);
        g.m_tar = new Vexl::TAR(shape);
        SSASSERT_EXPR(g.m_tar, "m_sunGlow.m_tar", "error.. INSTANCIATING LIGHT GLOW TAR");
    }
    g.m_hidden = false;
    g.m_lastToggle = LightGlow_Now();
    g.m_distanceFade = false;
    g.m_sun = true;
    g.m_fadeOnAngle = false;

    SetupState(&m_texturedState, true);
    SetupState(&m_untexturedState, false);
    m_initialised = true;
}

// Without a camera the old visibility stays, as there is no player to store it for. Past that
// point the value is set to 0 first, so each early return means that the sun is not seen.
void SunLightGlow::MeasureVisibility(SSCameraDirector* director) const {
    camera* cam = director ? director->GetActiveCamera() : nullptr;
    if (!cam) return;
    float& visibility = gSunVisibility[director->GetPlayerIndex() == 1 ? 1 : 0];
    visibility = 0.0f;
    Vexl::ViewPort* view = gVexlDisp ? gVexlDisp->GetCurrentView() : nullptr;
    if (!view) return;
    // Where the sun stands this frame: its offset from the camera, in render coordinates.
    const Vec3& eye = cam->GetPosition();
    // The camera's z is negated to match m_position.
    const float sun[3] = {m_position[0] + eye.x, m_position[1] + eye.y, m_position[2] - eye.z};
    float clip[4];
    view->GetViewProjectionMatrix()->TransformPointsTo4(1, sun, clip);
    if (clip[3] <= 0.0f) return;  // behind the camera
    const D3DVIEWPORT8& rect = view->GetRect();
    // Maps -1..1 to pixels: in a view 640 wide starting at 0, 0.5 lands at 1.5 * 0.5 * 640 = 480.
    // Below, y is turned over because rows count downwards.
    const float x = float(rect.X) + (clip[0] / clip[3] + 1.0f) * 0.5f * float(rect.Width);
    const float y = float(rect.Y) + (1.0f - clip[1] / clip[3]) * 0.5f * float(rect.Height);
    const float left = float(rect.X), top = float(rect.Y);
    const float right = left + float(rect.Width), bottom = top + float(rect.Height);
    // A sun beyond the view's edge still lights it with the part of its glow that reaches in: it
    // fades as its centre moves out, over the glow's half size on the screen.
    const float halfSize = m_sunGlow.m_width * m_sunGlow.m_scale * 0.5f;
    // The glow's half size in pixels: a half size of 200 at w 2000 with a projection scale of 1
    // covers 0.1 of half the width, or 32 pixels in a view 640 wide.
    const float reach = halfSize * view->GetProjectionMatrix()->m[0] / clip[3] * 0.5f * float(rect.Width);
    // The largest signed distance past the four edges, negative while the centre is inside. With a
    // reach of 32, a centre 16 pixels outside gives a fade of 0.5.
    const float outside = std::max(std::max(left - x, x - right), std::max(top - y, y - bottom));
    // Written as a negation so that a NaN also ends here. Passing it with a positive distance
    // means that reach is above zero, so the division below is sound.
    if (!(outside < reach)) return;  // out of sight
    const float fade = outside > 0.0f ? 1.0f - outside / reach : 1.0f;
    // The square measured is the part of the view nearest the sun.
    const float half = float(kMeasureSquare / 2);
    // Keeps the whole square inside the view: with edges at 0 and 640, a sun at 650 is measured
    // around 624.
    const float cx = std::min(std::max(x, left + half), right - half);
    const float cy = std::min(std::max(y, top + half), bottom - half);
    // Beyond the far plane, the sun is covered by whatever was drawn at all.
    const float depth = rect.MinZ + std::min(clip[2] / clip[3], 1.0f) * (rect.MaxZ - rect.MinZ);
    // The share runs up to 255: 51 with a fade of 0.5 gives 0.2 * 0.5 = 0.1.
    const int32_t share = gVexlDisp->MeasureFlare(int32_t(cx), int32_t(cy), float(kMeasureSquare), depth);
    // A screen that cannot be measured (no 32-bit back buffer) shows the sun whenever it is in sight.
    visibility = fade * (share < 0 ? 1.0f : float(share) / 255.0f);
}

// The states have to be set before the glow draws through the shared drawers. Depth writes are
// switched on at the end whatever they were before, not put back to an earlier setting.
void SunLightGlow::Draw(SSCameraDirector* director, const float* orientation) {
    static const float kDirection[3] = {0, 0, 1};
    if (gpVexlSingleDrawTex) gpVexlSingleDrawTex->SetGeoPrimState(m_texturedState);
    if (gpVexlSingleDraw) gpVexlSingleDraw->SetGeoPrimState(m_untexturedState);
    if (gVexlDisp) gVexlDisp->SetZWritesEnable(0);
    m_sunGlow.Draw(director, orientation, m_position, kDirection);
    if (gVexlDisp) gVexlDisp->SetZWritesEnable(1);
}
