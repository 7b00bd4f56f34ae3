// An off-screen destination: a colour texture and a depth texture, a texture render context that
// draws into them and a view with a camera of its own. A scene drawn between Begin and End can be
// used afterwards as a texture. On a card that cannot render into textures the target stays
// uninitialised and Begin and End do nothing. Main thread only.
#pragma once

#include <cstdint>

namespace Vexl {
class TAR;
class TextureRenderContext;
class ViewPort;
}  // namespace Vexl

class RenderTarget {
public:
    enum ViewType { kViewTypeOrthographic, kViewTypePerspective, kViewTypeNum };

    RenderTarget() = default;
    // Release is explicit.
    ~RenderTarget() = default;
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    // False when there is no graphics device or it cannot render into a texture.
    static bool IsSupported();

    void Init(int viewType, int textureWidth, int textureHeight, int bitsPerPixel, int viewWidth, int viewHeight);
    void Release();
    void SetCamera(const float* viewMatrix, float fov, float aspect, float nearZ, float farZ);
    void Begin();
    void End();

    Vexl::TAR* GetTexture() const { return m_tar; }
    Vexl::TAR* GetDepthTexture() const { return m_zTar; }
    Vexl::ViewPort* GetViewPort() const { return m_viewport; }
    Vexl::TextureRenderContext* GetRenderContext() const { return m_renderContext; }
    bool IsInitialized() const { return m_initialized; }
    int GetViewType() const { return m_viewType; }
    const float* GetViewMatrix() const { return m_viewMatrix; }
    float GetAspect() const { return m_aspect; }

private:
    // The asserts of Begin and End; false when drawing must be skipped.
    bool CheckReady() const;

    Vexl::TextureRenderContext* m_renderContext = nullptr;
    uint8_t* m_buffer = nullptr;
    Vexl::TAR* m_tar = nullptr;
    Vexl::TAR* m_zTar = nullptr;
    Vexl::ViewPort* m_viewport = nullptr;
    float m_viewMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float m_fov = 60.0f;
    float m_aspect = 1.0f;
    float m_near = 1.0f;
    float m_far = 50000.0f;
    bool m_initialized = false;
    int32_t m_viewType = kViewTypeOrthographic;
};
