#include "vexl/texturerendercontext.h"

#include "vexl/calltrace.h"

namespace Vexl {

// No texture render context holds surfaces yet; the notes let the reset order be checked.
void TextureRenderContext::ReleaseColourSurfaces() { CallTrace::Note("TextureRenderContext::ReleaseColourSurfaces"); }
void TextureRenderContext::ReleaseDepthSurfaces() {}
void TextureRenderContext::RestoreColourSurfaces() { CallTrace::Note("TextureRenderContext::RestoreColourSurfaces"); }
void TextureRenderContext::RestoreDepthSurfaces() { CallTrace::Note("TextureRenderContext::RestoreDepthSurfaces"); }

}  // namespace Vexl
