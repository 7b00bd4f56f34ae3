/*
 * Holds the current fog values, eases them towards new targets and sends them to the render
 * context. SetTarget is meant to be called repeatedly, as one call moves each distance and density
 * by one step, while Set writes them directly. Nothing but switching off and the initial setup
 * reaches the display until Apply, which needs both the on flag and the permission LevelInit
 * derives from the detail level.
 */
#include "source/game_objects/special_effects/fog.h"

#include <cmath>

#include "source/game_objects/fe/gameoptions.h"
#include "source/game_objects/special_effects/lod.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/systemmanager.h"
#include "vexl/rendercontext.h"

namespace {
enum { kFogTableNone = 0, kFogVertexExp2 = 2 };
constexpr float kPi = 3.14159265f;
}  // namespace

void FogSystem::Transition::Reset() {
    counter = 1;
    delta = 0.0f;
    step = 0.0f;
}

// Eases along half a sine wave, slow at both ends. From 0 to 10 in 4 steps the calls give 1.46, 5
// and 10: at counter 1, t = 0.5 - 7.5 / 10 = -0.25 and the weight is 0.146; counter 3 is steps - 1
// and lands on the target. The call after that finds the values equal and resets. With steps below
// 1 the value stays put.
void FogSystem::Transition::Step(float* value, float target, int32_t steps) {
    if (steps < 1) return;
    if (*value == target) {
        Reset();
        return;
    }
    // The last step lands exactly.
    if (counter == steps - 1) {
        *value = target;
        ++counter;
        return;
    }
    // A delta of zero marks a transition not yet begun; the starting value and stride are captured
    // once here and kept for the following calls.
    if (std::fabs(delta) < 1e-11f) {
        start = *value;
        delta = target - *value;
        step = delta / float(steps);
    }
    float t = delta != 0.0f ? 0.5f - (target - (start + float(counter) * step)) / delta : 0.0f;
    const float w = t != 0.0f ? (1.0f + std::sin(kPi * t)) * 0.5f : 0.0f;
    // At the exact midpoint t is 0 and the weight was set to 0, so the branch below supplies the
    // halfway value instead.
    if (w * delta != 0.0f) *value = start + w * delta;
    else if (counter == steps / 2) *value = start + delta * 0.5f;
    ++counter;
}

FogSystem::FogSystem() {
    m_startTransition.Reset();
    m_endTransition.Reset();
    m_densityTransition.Reset();
    m_skyDensityTransition.Reset();
}

void FogSystem::StoreColour(uint32_t colour) {
    m_alpha = colour >> 24;
    m_red = (colour >> 16) & 0xFF;
    m_green = (colour >> 8) & 0xFF;
    m_blue = colour & 0xFF;
}

uint32_t FogSystem::GetColour() const {
    return (m_alpha & 0xFF) << 24 | (m_red & 0xFF) << 16 | (m_green & 0xFF) << 8 | (m_blue & 0xFF);
}

void FogSystem::SetTarget(float density, float skyDensity, float start, float end, int32_t vertexMode,
                          uint32_t colour, int32_t steps) {
    m_vertexFogMode = vertexMode;
    m_transitionSteps = steps;
    StoreColour(colour);
    // Counting starts at 1; from 0 a longer transition would spend its first call at t = -0.5, a
    // weight of 0, without moving.
    for (Transition* t : {&m_startTransition, &m_endTransition, &m_densityTransition, &m_skyDensityTransition})
        if (t->counter == 0) t->counter = 1;
    m_startTransition.Step(&m_fogStart, start, steps);
    m_endTransition.Step(&m_fogEnd, end, steps);
    m_densityTransition.Step(&m_density, density, steps);
    m_skyDensityTransition.Step(&m_skyDensity, skyDensity, steps);
}

void FogSystem::Set(float density, float skyDensity, float start, float end, int32_t vertexMode, uint32_t colour,
                    int32_t steps) {
    m_density = density;
    m_skyDensity = skyDensity;
    m_fogStart = start;
    m_fogEnd = end;
    m_vertexFogMode = vertexMode;
    m_transitionSteps = steps;
    StoreColour(colour);
}

void FogSystem::TurnOn() {
    CallTrace_Note("FogSystem::TurnOn");
    m_fogOn = true;
}

// Takes effect on the display at once, whereas TurnOn only sets the flag and waits for the next
// Apply.
void FogSystem::TurnOff() {
    CallTrace_Note("FogSystem::TurnOff");
    m_fogOn = false;
    if (gVexlDisp) gVexlDisp->SetFogEnable(0);
}

void FogSystem::Apply(bool sky, bool enable) {
    CallTrace_Note("FogSystem::Apply", int(sky) * 2 + int(enable));
    if (!gVexlDisp) return;
    if (!enable || !m_fogOn || !m_fogAllowed) {
        gVexlDisp->SetFogEnable(0);
        return;
    }
    gVexlDisp->SetFogEnable(1);
    SSASSERT_EXPR(m_tableFogMode == kFogTableNone, "(Vexl::FogTableMode)mFogType == FTM_NONE",
                  "Warning: can only do vertex fog.");
    // The stored mode is only checked; the constants are what is sent. The member starts at 1, so
    // Set or SetTarget must supply 2 before fog is applied.
    SSASSERT_EXPR(m_vertexFogMode == kFogVertexExp2, "(Vexl::FogVertexMode)mFogVertType == FTM_EXP2",
                  "Warning: Vertex fog fixed to EXP in pipeline.");
    gVexlDisp->SetFogTableMode(kFogTableNone);
    gVexlDisp->SetFogVertexMode(kFogVertexExp2);
    gVexlDisp->SetFogColour(GetColour());
    // A density of 50 becomes 0.5 for the scene; with a sky density of 0.2 the sky gets 0.2 * 50 /
    // 25 = 0.4. The clamp below keeps the result within 0..1.
    float density = sky ? m_skyDensity * m_density / 25.0f : m_density / 100.0f;
    density = density < 0.0f ? 0.0f : density > 1.0f ? 1.0f : density;
    gVexlDisp->SetFogDensity(density);
}

void FogSystem::SystemInit() {
    if (!gVexlDev || !gVexlDisp) return;
    gVexlDisp->SetFogEnable(0);
    gVexlDisp->SetFogTableMode(uint32_t(m_tableFogMode));
    gVexlDisp->SetFogVertexMode(uint32_t(m_vertexFogMode));
    gVexlDisp->SetFogColour(GetColour());
    gVexlDisp->SetFogDensity(m_density);
    gVexlDisp->SetFogStart(m_fogStart);
    gVexlDisp->SetFogEnd(m_fogEnd);
    m_fogAllowed = true;
}

void FogSystem::LevelInit() {
    GameRules* rules = gameRules();
    // Without game rules the level counts as 0. This overrides the permission given in SystemInit.
    const int level = rules ? rules->GetDetailSettings()->mSpecialEffects : 0;
    m_fogAllowed = level >= LOD::kLevelMax;
}
