// A texture the scene can be rendered into, with a viewport of its size.
#pragma once

#include <cstdint>

namespace Vexl {
class TAR;
}

class RenderTarget {
public:
    RenderTarget() = default;
    ~RenderTarget() { Destroy(); }
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    // False when the card cannot render to textures (the target then has no texture).
    bool Create(int type, int width, int height, int bpp, int viewWidth, int viewHeight, int flags);
    void Destroy();
    Vexl::TAR* GetTexture() const { return m_texture; }
    int GetType() const { return m_type; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetBpp() const { return m_bpp; }

private:
    Vexl::TAR* m_texture = nullptr;
    int32_t m_type = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_bpp = 0;
    int32_t m_viewWidth = 0;
    int32_t m_viewHeight = 0;
};
