#include "source/utilities/render_util/rendertarget.h"

#include "vexl/tar.h"

bool RenderTarget::Create(int type, int width, int height, int bpp, int viewWidth, int viewHeight, int flags) {
    (void)flags;
    Destroy();
    m_type = type;
    m_width = width;
    m_height = height;
    m_bpp = bpp;
    m_viewWidth = viewWidth;
    m_viewHeight = viewHeight;
    if (width <= 0 || height <= 0) return false;
    m_texture = Vexl::TARExtension::CreateRenderTAR(uint32_t(width), uint32_t(height), uint32_t(bpp));
    return m_texture != nullptr;
}

void RenderTarget::Destroy() {
    if (m_texture) Vexl::TAR::Delete(m_texture, true);
    m_texture = nullptr;
}
