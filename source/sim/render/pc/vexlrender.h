// The frame's render passes: for each local player view the scene constants from its camera
// director, then ten named, profiled passes over the views the graphics start made. Also the
// frame rate, the ticks of the last rendered frame, full-screen movies and the surface copies
// of render-to-texture work.
#pragma once

#include <cstdint>

class SSCameraDirector;
struct SceneConstants;
struct IDirect3DSurface8;
struct RECT;
namespace Vexl {
class DynamicLoader;
}

// The simulation clock's ticks after the last rendered frame (the graphics start sets it first).
extern uint32_t gLastRenderTicks;

// Renders every local view; the in-race paint handlers call it inside the drawing frame.
void VexlRender_RenderFrame();
void VexlRender_RenderView(SSCameraDirector* director);
void VexlRender_SetupScene(SSCameraDirector* director);
void VexlRender_DrawView(SSCameraDirector* director);
// The front end's 3-D view takes the director's active camera: orientation, position and
// field of view.
void Render_SetFrontEndCamera(SSCameraDirector* director);
const SceneConstants& Render_GetFrontEndScene();
// Frames per second of the last measurement over 30 frames; the copy taken for the view.
float VexlRender_GetFrameRate();
float VexlRender_GetCurrentFrameRate();
// Draws the open debug console, or opens its root page while both Shift keys are held.
void VexlRender_DebugMenu();
// Once a frame that rendered the race, over all the frame drew (the HUD too): the debug
// console, the profiler's display and the audio's camera overlay. The drawing context calls it
// at the frame's end.
void VexlRender_DrawDebugOverlays();
void VexlRender_TrackLoaded();

// Level 0 of the first texture of the file of that size; the caller releases it.
IDirect3DSurface8* VexlRender_FindTextureSurfaceBySize(const Vexl::DynamicLoader* file, uint32_t width,
                                                       uint32_t height);
// A new image surface holding a copy of the surface; null on failure.
IDirect3DSurface8* VexlRender_CopySurfaceToImage(IDirect3DSurface8* surface);
// Copies the rectangle of the source to (x, y) of the destination.
bool VexlRender_CopyRect(IDirect3DSurface8* source, IDirect3DSurface8* destination, const RECT* rect, int x, int y);

// Plays a movie full screen, drawing its own frames (never call it inside a frame); returns
// when it ends or is skipped. With allowSkip any input from the 62nd frame on skips it.
void VexlRender_PlayMovie(const char* path, int allowSkip, int withSound);
// Stops the playing movie at its 62nd frame, or at once when that has passed. A request made
// before the movie starts is forgotten.
void VexlRender_RequestMovieSkip();
// The media player's blocks while a movie plays.
void* VexlRender_MediaAlloc(uint32_t size);
void VexlRender_MediaFree(void* block);
