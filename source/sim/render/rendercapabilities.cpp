/*
 * Keeps the display answers in file-level flags: the setters overwrite them and the queries return
 * them as they are, without asking a device. Switching the graphics mode or playing a movie only
 * leaves a call-trace note.
 */
#include "source/sim/render/rendercapabilities.h"

RenderCaps* gRenderCaps = nullptr;

namespace {
bool gRenderTargets = false;
}

bool RenderTarget_IsSupported() { return gRenderTargets; }
void RenderTarget_SetSupported(bool supported) { gRenderTargets = supported; }

#include "source/utilities/debug/calltrace.h"

namespace {
// Starts true, so the settings count as current until SetCurrentMode says otherwise.
bool gCurrentMode = true;
bool gFullscreen = false;
}

bool RenderCapabilities::IsCurrentMode() { return gCurrentMode; }
bool RenderCapabilities::IsFullscreen() { return gFullscreen; }
void RenderCapabilities::SetFullscreen(bool fullscreen) { gFullscreen = fullscreen; }
void RenderCapabilities::SetCurrentMode(bool current) { gCurrentMode = current; }

void Render_ReinitGraphics(int mode) { CallTrace_Note("Render_ReinitGraphics", mode); }
// No movie player yet: the movie ends at once.
void PlayFullScreenMovie(const char*, int, int) { CallTrace_Note("PlayFullScreenMovie"); }
