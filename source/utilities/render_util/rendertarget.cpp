/*
 * Builds and drives an off-screen target whose colour and depth textures are filled through its
 * own render context and viewport. Init works in steps and returns at the first one that fails,
 * leaving m_initialized false. SetCamera only stores values, which Begin applies before it opens
 * the frame and the view; End closes both. Release has to be called explicitly and copes with a
 * partly built target.
 */
#include "source/utilities/render_util/rendertarget.h"

#include <cstring>

#include "pc/tarn/devinfo.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/render_util/renderobject.h"
#include "vexl/device.h"
#include "vexl/rendercontext.h"
#include "vexl/tar.h"
#include "vexl/texturerendercontext.h"
#include "vexl/viewport.h"

namespace {
const uint32_t kOpaqueBlack = 0xFF000000;
const uint32_t kClampMode = 3;

}  // namespace

// A card with DEVINFO_CARD_1 set in its flags counts as unable to render into textures, as does
// missing device information.
bool RenderTarget::IsSupported() {
    if (!Vexl::Device::Get()) return false;
    const DEVINFO* info = Vexl::RenderContextExtension::GetDeviceInfo();
    return info && !(info->cardflags & DEVINFO_CARD_1);
}

void RenderTarget::Init(int viewType, int textureWidth, int textureHeight, int bitsPerPixel, int viewWidth,
                        int viewHeight) {
    const bool known = viewType >= 0 && viewType < kViewTypeNum;
    SSASSERT_EXPR(known, "viewType <= kViewTypeNum", "error .. unknown view type");
    if (!known) return;
    m_viewType = viewType;
    if (!gVexlDev) return;

    m_renderContext = gVexlDev->NewTextureRenderContext();
    if (m_renderContext) m_viewport = m_renderContext->NewViewPort();
    // The context and viewport already exist here and are kept on an early return, so Release is
    // needed even when Init did not succeed.
    if (!m_viewport || !IsSupported()) return;

    m_tar = Vexl::TARExtension::CreateRenderTAR(uint32_t(textureWidth), uint32_t(textureHeight),
                                                uint32_t(bitsPerPixel));
    m_zTar = Vexl::TARExtension::CreateRenderZTAR(gVexlDisp, uint32_t(textureWidth), uint32_t(textureHeight),
                                                  uint32_t(bitsPerPixel));
    if (!m_tar || !m_zTar) return;
    Vexl::StageModes::SetAll(m_tar, kClampMode);
    m_renderContext->SetupFrameBuffers(m_tar, m_zTar);
    m_viewport->SetClearColour(kOpaqueBlack);

    m_viewport->SetShape(0.0f, 0.0f, float(viewWidth), float(viewHeight), 0.0f, 1.0f);
    if (viewType == kViewTypeOrthographic) {
        m_viewport->SetOrthographic(1.0f, 1.0f, 21300.0f);
        m_viewport->SetOrthographicScreenSpace(1.0f, 15000.0f);
    } else {
        m_viewport->SetPerspective(60.0f, 4.0f / 3.0f, 1.0f, 50000.0f);
    }
    m_initialized = true;
}

void RenderTarget::Release() {
    m_initialized = false;
    // The viewport is deleted through the context that made it, so it has to go first.
    if (m_renderContext && m_viewport) m_renderContext->DeleteViewPort(m_viewport);
    m_viewport = nullptr;
    if (m_renderContext && gVexlDev) gVexlDev->DeleteTextureRenderContext(m_renderContext);
    m_renderContext = nullptr;
    delete[] m_buffer;
    m_buffer = nullptr;
    if (m_tar) Vexl::TAR::Delete(m_tar, true);
    m_tar = nullptr;
    if (m_zTar) Vexl::TAR::Delete(m_zTar, true);
    m_zTar = nullptr;
}

void RenderTarget::SetCamera(const float* viewMatrix, float fov, float aspect, float nearZ, float farZ) {
    std::memcpy(m_viewMatrix, viewMatrix, sizeof(m_viewMatrix));
    m_fov = fov;
    m_aspect = aspect;
    m_near = nearZ;
    m_far = farZ;
}

bool RenderTarget::CheckReady() const {
    SSASSERT(m_renderContext, "NULL render context");
    SSASSERT(m_tar, "NULL tar");
    SSASSERT(m_zTar, "NULL ztar");
    SSASSERT(m_viewport, "NULL view");
    SSASSERT(m_initialized, "error - not initialized");
    return m_renderContext && m_tar && m_zTar && m_viewport;
}

void RenderTarget::Begin() {
    // m_initialized is tested first, so a target that was never completed returns quietly and does
    // not raise the asserts of CheckReady.
    if (!m_initialized || !CheckReady()) return;
    m_viewport->SetViewMatrix(m_viewMatrix);
    // The faces are square, whatever the camera was made for.
    if (m_viewType == kViewTypePerspective) m_viewport->SetPerspective(m_fov, 1.0f, m_near, m_far);
    // The frame is opened before the view, and End closes them in the reverse order. An
    // orthographic target arrives here with the projection that Init gave it.
    m_renderContext->BeginFrame();
    RenderObject_BeginViewWithClearColour(m_viewport, kOpaqueBlack);
    m_viewport->ClearViewPort(3);
}

void RenderTarget::End() {
    if (!m_initialized || !CheckReady()) return;
    m_viewport->EndView();
    m_renderContext->EndFrame();
}
