#include "source/game_objects/special_effects/lightglow.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "cmn/tarn/vec3.h"
#include "cmn/tarn/vecmath.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/render_util/renderobject.h"
#include "source/utilities/system_init/platformsystem.h"
#include "vexl/immediate.h"
#include "vexl/tar.h"
#include "vexl/transform.h"

float gSunVisibility[2] = {1.0f, 1.0f};

namespace {

const int kCorner[6] = {0, 1, 2, 2, 3, 0};
LightGlowHook gHook;

// The camera's position in render coordinates.
void EyeOf(SSCameraDirector* director, float* eye) {
    Vec3 at;
    if (director) director->GetActiveCameraPosition(at);
    eye[0] = at.x;
    eye[1] = at.y;
    eye[2] = -at.z;
}

// From the eye to the point, normalised; the distance.
float Towards(const float* eye, const float* point, float* d) {
    for (int i = 0; i < 3; ++i) d[i] = point[i] - eye[i];
    const float dist = v3length(d);
    if (dist > 0.0f)
        for (int i = 0; i < 3; ++i) d[i] /= dist;
    return dist;
}

void Rotate(const float* orientation, const float* direction, float* out) {
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float* m = orientation ? orientation : kIdentity;
    for (int c = 0; c < 3; ++c) out[c] = direction[0] * m[c] + direction[1] * m[4 + c] + direction[2] * m[8 + c];
}

uint32_t WithAlpha(uint32_t alpha, const LightGlow& g) {
    return alpha << 24 | uint32_t(g.m_red) << 16 | uint32_t(g.m_green) << 8 | g.m_blue;
}

// The quad's normal (its own y) along the axis, its own z as near the world's up as it goes.
void BuildBasis(const float* axis, Vexl::Transform* out) {
    static const float kUp[3] = {0, 1, 0}, kAlong[3] = {0, 0, 1};
    const float cross[3] = {kUp[1] * axis[2] - kUp[2] * axis[1], kUp[2] * axis[0] - kUp[0] * axis[2],
                            kUp[0] * axis[1] - kUp[1] * axis[0]};
    // Straight up or down has no "up" to turn by.
    out->BuildFromAxes(axis, v3length(cross) > 1e-6f ? kUp : kAlong, 4, 8);
}

void ScaleAndMove(Vexl::Transform* t, float s, const float* position) {
    t->PostScale(s, s, s, 1.0f);
    t->PostTranslate(position[0], position[1], position[2]);
}

}  // namespace

float LightGlow_Now() { return float(SimClock::Get().GetSeconds()); }

void LightGlow_SetHook(LightGlowHook hook) { gHook = std::move(hook); }

LightGlow::LightGlow()
    : m_flashPeriod(0.0f),
      m_scale(1.0f),
      m_hidden(false),
      m_height(0.0f),
      m_width(0.0f),
      m_corners{},
      m_texCoords{},
      m_colour(0),
      m_lastToggle(0.0f),
      m_tar(nullptr),
      m_red(0),
      m_green(0),
      m_blue(0),
      m_alpha(0),
      m_fadeOnAngle(false),
      m_alpha01(0.0f),
      m_distanceFade(false),
      m_sun(false) {}

LightGlow::~LightGlow() {
    if (m_tar) Vexl::TAR::Delete(m_tar, true);
    m_tar = nullptr;
}

bool LightGlow::UpdateFlash() {
    const float now = LightGlow_Now();
    if (m_flashPeriod > 0.0f && m_lastToggle + m_flashPeriod <= now) {
        m_lastToggle = now;
        m_hidden = !m_hidden;
    }
    return !m_hidden;
}

void LightGlow::Submit(const float* transform, uint32_t colour) const {
    if (gHook) gHook(*this, transform, colour);
    // Its owner could not make the texture (and said so); the drawer cannot draw without one.
    if (!m_tar) return;
    if (gpVexlSingleDrawTex) {
        gpVexlSingleDrawTex->SetTexture(m_tar);
        gpVexlSingleDrawTex->SetMatrix(transform);
    }
    if (gpVexlSingleDraw) gpVexlSingleDraw->SetMatrix(transform);
    if (!gpVexlSingleDrawTex || WaitForFocusSwitch()) return;
    gpVexlSingleDrawTex->Begin(Vexl::PT_TRIANGLELIST);
    for (int i = 0; i < 6; ++i) {
        const float uvq[3] = {m_texCoords[i][0], m_texCoords[i][1], 1.0f};
        gpVexlSingleDrawTex->AddVertex(m_corners[kCorner[i]], colour, uvq);
    }
    gpVexlSingleDrawTex->End();
    gpVexlSingleDrawTex->Flush();
}

void LightGlow::Draw(SSCameraDirector* director, const float* orientation, const float* position,
                     const float* direction) {
    if (!position || !UpdateFlash()) return;
    float eye[3], d[3], p[3] = {position[0], position[1], position[2]};
    EyeOf(director, eye);
    // The sun keeps its offset from the camera, so it faces the camera along that offset: turned
    // towards the offset as a point, it would show its edge wherever the camera is far from the
    // world's middle (a long thin streak down the pursuit road).
    if (m_sun)
        for (int i = 0; i < 3; ++i) p[i] += eye[i];
    const float dist = Towards(eye, p, d);
    float s = m_scale;
    uint32_t colour = m_colour;
    float a[3] = {0, 0, 1};
    if (m_fadeOnAngle) {
        static const float kAhead[3] = {0, 0, 1};
        Rotate(orientation, direction ? direction : kAhead, a);
        const float c = std::max(v3dot(d, a), 0.0f);
        colour = WithAlpha(uint32_t(c * m_alpha01 * 255.0f), *this);
    } else if (m_distanceFade) {
        s = dist / gTrackGlows.scale + gTrackGlows.distScale;
        const float fade = dist > 0.0f ? std::min(gTrackGlows.fadeScale / dist, 1.0f) : 1.0f;
        colour = WithAlpha(uint32_t(fade * 255.0f), *this);
    }
    Vexl::Transform t;
    if (m_fadeOnAngle) {
        BuildBasis(a, &t);
        ScaleAndMove(&t, s, position);
    } else {
        BuildBasis(d, &t);
        ScaleAndMove(&t, s, p);
    }
    if (m_sun) {
        // The view's sun visibility is used once: what the frame measured before this draw.
        const int player = director && director->GetPlayerIndex() == 1 ? 1 : 0;
        const float visible = gSunVisibility[player];
        gSunVisibility[player] = 0.0f;
        colour = WithAlpha(uint32_t(std::min(int32_t(visible * 255.0f), 255)), *this);
        // A hidden sun adds nothing: its glow adds its colour scaled by its alpha and writes no depth.
        if (colour >> 24 == 0) return;
    }
    Submit(t.Data(), colour);
}

void LightGlow::DrawAttached(SSCameraDirector* director, const float* orientation, const float* position,
                             const float* direction) {
    if (!position || !UpdateFlash()) return;
    float eye[3], d[3];
    EyeOf(director, eye);
    Towards(eye, position, d);
    uint32_t colour = m_colour;
    Vexl::Transform t;
    if (m_fadeOnAngle) {
        static const float kAhead[3] = {0, 0, 1};
        float a[3];
        Rotate(orientation, direction ? direction : kAhead, a);
        colour = WithAlpha(uint32_t(std::max(v3dot(d, a), 0.0f) * m_alpha01 * 255.0f), *this);
        // The quad stands upright in the body's frame, facing along its z.
        t.BuildRotate(90.0f, 1.0f, 0.0f, 0.0f);
        if (orientation) {
            Vexl::Transform body;
            body.BuildMatrix(orientation);
            body.m[12] = body.m[13] = body.m[14] = 0.0f;
            t.PostMultInPlace(body);
        }
    } else {
        BuildBasis(d, &t);
    }
    ScaleAndMove(&t, m_scale, position);
    Submit(t.Data(), colour);
}

void LightGlow_SetAdditiveState(Vexl::GeoPrimState* state) {
    state->SetShading(Vexl::S_GOURAUD);
    state->SetTextureEnable(true);
    state->SetAlphaTestEnable(false);
    state->SetAlphaBlendMode(Vexl::ABM_ADD);
    state->SetTransparencyMethod(Vexl::TM_ALPHA);
    state->SetCullEnable(false);
    state->SetDepthTestMethod(Vexl::DTM_LEQUAL);
}
