// The shadows of the cars: a splat (a dark textured quad on the ground under the car that fades as
// the car rises) or a projected shadow (the car's shadow model flattened onto the ground along the
// sun, drawn through the stencil so that each pixel darkens once). The render methods read the
// shadow transform and colour by the names "gShadowTransform" and "gShadowColor", and the track's
// shadow colour as "gAmbientShadow".
#pragma once

#include <cstdint>

#include "source/utilities/system_init/gamesystem.h"
#include "vexl/geoprimstate.h"
#include "vexl/transform.h"

namespace Vexl {
class Model;
class TAR;
}  // namespace Vexl

// One shadow as it was asked for.
struct ShadowDraw {
    bool splat = false;
    const Vexl::Model* model = nullptr;
    float carTransform[16] = {};
    float ground[3] = {};
    float normal[3] = {};
    float alpha = 0.0f;
    float halfX = 0.0f;
    float halfY = 0.0f;
};

class ShadowManager : public GameSystem {
public:
    ShadowManager();
    ~ShadowManager() override;
    void SystemInit() override;
    void SystemDeInit() override {}
    // The splat texture from the "spla" shape of the cars' common shape file.
    void LevelInit() override;
    void LevelDeInit() override;
    void LevelReset() override {}

    void DrawShadow(bool splat, Vexl::Model* shadowModel, const float* carTransform, const float* groundPoint,
                    const float* groundNormal, const float* alpha, float halfX, float halfY);

    // The splat's colour: black with an alpha that fades from 0.5 to 3.5 above the ground.
    static uint32_t SplatColour(float carY, float groundY);
    // The sun direction a shadow falls along: the sun steepened (y x3 from a height of 1000 up,
    // else x4), normalised.
    static void ShadowLightDirection(const float* sunPosition, float* out);
    // The matrix that moves a row vector along L onto the plane through P with normal n.
    static void BuildProjection(const float* n, const float* P, const float* L, Vexl::Transform* out);

    void BeginStencil(uint32_t reference);
    void EndStencil();

    const Vexl::Transform& GetShadowTransform() const { return m_shadowTransform; }
    const float* GetShadowColour() const { return m_shadowColour; }
    Vexl::TAR* GetSplatTexture() const { return m_tar; }
    const Vexl::GeoPrimState& GetSplatState() const { return m_splatState; }
    // Where a test sees each shadow as it is asked for: the game sets none.
    static void (*ms_drawWatcher)(const ShadowDraw& draw);

private:
    void DrawSplat(const float* carTransform, const float* groundPoint, const float* groundNormal, float halfX,
                   float halfY);
    void DrawProjectedShadow(Vexl::Model* shadowModel, const float* carTransform, const float* groundPoint,
                             const float* groundNormal, float alpha);

    Vexl::Transform m_shadowTransform;
    float m_shadowColour[4];
    float m_depthBias;
    Vexl::TAR* m_tar;
    Vexl::GeoPrimState m_splatState;
    bool m_published;
};
