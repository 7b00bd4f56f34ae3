// A rear-view mirror: the scene behind the car rendered into a texture and shown as a quad at
// the top of the screen, mirrored left to right. Configured by the cars folder's "RearView.ini".
#pragma once

#include <cstdint>

#include "source/utilities/render_util/rendertarget.h"

namespace Vexl {
class TAR;
}

class RearView {
public:
    // What the mirror's view draws.
    enum {
        kRenderSky = 1,
        kRenderPersist = 2,
        kRenderGobs = 4,
        kRenderParticles = 8,
        kRenderCars = 16,
        kRenderEffects = 32,
        kRenderAll = 63
    };
    struct ScreenVertex {
        float x, y, z;
        uint32_t colour;
        float u, v;
    };
    static_assert(sizeof(ScreenVertex) == 24);

    RearView();
    ~RearView() { m_renderTarget.Release(); }
    RearView(const RearView&) = delete;
    RearView& operator=(const RearView&) = delete;

    // The mirror's texture while the mirror shows, else null.
    Vexl::TAR* GetTexture() const;
    void GetVertices(ScreenVertex* out) const;

    uint32_t GetRenderFlags() const { return m_renderFlags; }
    float GetFov() const { return m_fov; }
    float GetAspectRatio() const { return m_aspectRatio; }
    const RenderTarget& GetRenderTarget() const { return m_renderTarget; }
    int GetTextureWidth() const { return m_textureWidth; }
    int GetTextureHeight() const { return m_textureHeight; }
    int GetTextureBpp() const { return m_textureBpp; }

    // The smallest power of two from 2 up that is not below the value.
    static int PowerOfTwo(int value);

private:
    RenderTarget m_renderTarget;
    uint32_t m_renderFlags = kRenderAll;
    float m_fov = 0.0f;
    float m_aspectRatio = 0.0f;
    ScreenVertex m_vertices[4] = {};
    int32_t m_textureWidth = 128;
    int32_t m_textureHeight = 128;
    int32_t m_textureBpp = 16;
};
