#include "source/game_objects/special_effects/sunlightglow.h"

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

namespace {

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

uint8_t Byte(float component) { return uint8_t(component * 255.0f); }

}  // namespace

void SunLightGlow::Init(const LevelLocator* locator, void* shapes, float size, const float colour[4]) {
    SSASSERT_EXPR(locator, "sunGlow", "Invalid SunGlow Locator");
    if (!locator) return;
    const float* p = locator->position;
    const float length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    const float k = length > 0.0f ? float(kDistance) / length : 0.0f;
    m_position[0] = p[0] * k;
    m_position[1] = p[1] * k;
    m_position[2] = -(p[2] * k);

    LightGlow& g = m_sunGlow;
    g.m_flashPeriod = 0.0f;
    g.m_scale = 1.0f;
    g.m_width = g.m_height = size;
    g.m_red = Byte(colour[0]);
    g.m_green = Byte(colour[1]);
    g.m_blue = Byte(colour[2]);
    g.m_alpha = Byte(colour[3]);
    g.m_alpha01 = float(g.m_alpha) / 255.0f;
    g.m_colour = uint32_t(g.m_alpha) << 24 | uint32_t(g.m_red) << 16 | uint32_t(g.m_green) << 8 | g.m_blue;
    const float h = size / 2.0f;
    const float corners[4][4] = {{-h, 0, -h, 1}, {-h, 0, h, 1}, {h, 0, h, 1}, {h, 0, -h, 1}};
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 4; ++c) g.m_corners[i][c] = corners[i][c];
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

void SunLightGlow::MeasureVisibility(SSCameraDirector* director) const {
    camera* cam = director ? director->GetActiveCamera() : nullptr;
    if (!cam) return;
    const Vec3& from = cam->GetPosition();
    const Vec3& to = cam->GetLookAt();
    // The sun's offset is in render coordinates (z negated).
    const float ahead = (to.x - from.x) * m_position[0] + (to.y - from.y) * m_position[1] - (to.z - from.z) * m_position[2];
    gSunVisibility[director->GetPlayerIndex() == 1 ? 1 : 0] = ahead > 0.0f ? 1.0f : 0.0f;
}

void SunLightGlow::Draw(SSCameraDirector* director, const float* orientation) {
    static const float kDirection[3] = {0, 0, 1};
    if (gpVexlSingleDrawTex) gpVexlSingleDrawTex->SetGeoPrimState(m_texturedState);
    if (gpVexlSingleDraw) gpVexlSingleDraw->SetGeoPrimState(m_untexturedState);
    if (gVexlDisp) gVexlDisp->SetZWritesEnable(0);
    m_sunGlow.Draw(director, orientation, m_position, kDirection);
    if (gVexlDisp) gVexlDisp->SetZWritesEnable(1);
}
