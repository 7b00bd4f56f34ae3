// The game's graphics start-up and shutdown over the graphics library: the window, the device,
// the display modes, the three standing views, the render-method file and the symbols it refers
// to, the start-up splash, the draw state of a lost focus or device, the gamma ramp, and the
// loaders of shape files, textures and model files.
#pragma once

#include <cstdint>

namespace Vexl {
class Camera;
class Device;
class DynamicLoader;
class Model;
class RenderContext;
class TAR;
class ViewPort;
struct SymbolRecord;
}  // namespace Vexl
struct IDirect3D8;
struct IDirect3DDevice8;

extern Vexl::Device* gVexlDev;
extern Vexl::RenderContext* gVexlDisp;
extern Vexl::ViewPort* gVexlView;       // main 3-D view of the whole window
extern Vexl::ViewPort* gVexlOrthoView;  // 2-D view of the whole window in pixels, y downwards
extern Vexl::ViewPort* gVexlZBiasView;  // for depth-biased drawing
extern Vexl::Camera* gVexlCamera;
// Copies of the library's Direct3D object and device, taken at start-up.
extern IDirect3D8* gVexlD3D;
extern IDirect3DDevice8* gVexlD3DDevice;
// Scales the colour of static shadows; render methods refer to it by name.
extern float gStaticShadowColorScale;
// How track light glows scale and fade with distance, from the track's lighting.ini; a track
// without a key keeps the previous track's value.
struct TrackGlowSettings {
    float distScale = 0.0f;
    float fadeScale = 10.0f;
    float scale = 50.0f;
    float distScale2 = 0.5f;
    float fadeScale2 = 6.0f;
    float scale2 = 50.0f;
};
extern TrackGlowSettings gTrackGlows;
// The track's shadow colour (red, green, blue, alpha); render methods refer to it by name.
extern float gAmbientShadow[4];
// The simulation clock in seconds, rewritten before every simulation step; published by name.
extern float gTimeFactor;

// 0, or the init error: 1 the graphics library failed to start, 2 the display mode cannot be
// set, 3 the device ran out of memory, 4 no usable display mode or depth buffer.
int VexlInit_Startup();
void VexlInit_Shutdown();
// The text of init error 1: "Unknown problem initializing graphics.", or the system's text of
// the device's error.
const char16_t* VexlInit_GetInitErrorText();

// The front-end mode (frontEnd) or the race mode; 0, 2 or 4 as above.
int VexlInit_SetDisplayMode(bool frontEnd, int* width, int* height, bool* fullscreen);
// Switches modes at run time; on failure the views keep their rectangles.
int VexlInit_ChangeDisplayMode(bool frontEnd);
void VexlInit_GetDesktopMode(int* width, int* height, int* bitsPerPixel);
// Sizes and centres the window for windowed presentation.
void VexlInit_PlaceWindow(bool frontEnd);

// Draw states.
enum {
    VEXLDRAW_RUNNING = 1,
    VEXLDRAW_SHUTDOWN = 2,
    VEXLDRAW_RUNNINGAGAIN = 3,
    VEXLDRAW_LOST = 4,
    VEXLDRAW_STILLLOST = 5,
    VEXLDRAW_RESUMING = 6,
};
// Called again and again while the device is lost or the full-screen window lacks the focus.
void VexlInit_OnFocusLost();
// Called at the end of every presented frame: the first frame after a loss resumes the game.
void VexlInit_OnFocusRegained();
unsigned VexlInit_GetDrawState();
// A negative scale takes the desktop ramp's own scale and is written back.
void VexlInit_ApplyGamma(float* gammaScale);

// The render set-up's texture flag, handed to the texture converter as its mipmap option. The
// set-up does not ask for mipmaps yet.
bool VexlInit_GetTextureFlag();

// The render-method file's resolver for names the symbol pool does not supply.
void* VexlInit_ResolveSymbol(const char* name, bool* found);

// The whole file through the file cache, and a loader over it; the image goes to *fileImage
// when given. Null when there is no device or the file cannot be read or loaded.
Vexl::DynamicLoader* VexlInit_CreateDynamicLoader(const char* path, void* (*resolver)(const char*, bool*),
                                                  void** fileImage, uint32_t memtype);
Vexl::DynamicLoader* VexlInit_CreateDynamicLoaderFromMemory(void* image, uint32_t size, uint32_t memtype,
                                                            void* (*resolver)(const char*, bool*));
// The first "Model" symbol of that name (exact, or ignoring case without the flag); an empty
// record when none.
Vexl::SymbolRecord VexlInit_FindModel(const Vexl::DynamicLoader* loader, const char* name, bool caseSensitive);
Vexl::SymbolRecord VexlInit_FindFirstModel(const Vexl::DynamicLoader* loader);
// A shape file converted for this device into a block of memtype.
bool VexlInit_LoadConvertedShapes(const char* path, void** shapeFile, uint32_t* count, uint32_t memtype);
Vexl::TAR* VexlInit_LoadTexture(const char* path, const char* shapeName, void** fileImage);
// With names one texture per 4-character name (null where missing), else the first count shapes;
// false only for count 0.
bool VexlInit_CreateTextureList(void* shapeFile, uint32_t count, const char* const* names, Vexl::TAR** textures,
                                uint32_t memtype);
void VexlInit_DeleteTexture(Vexl::TAR* texture);
void VexlInit_DeleteTextureList(Vexl::TAR** textures, uint32_t count);
void* VexlInit_LoadFile(const char* path, uint32_t memtype);
uint32_t ShapeFile_GetCount(const void* shapeFile);
void* ShapeFile_GetEntry(void* shapeFile, uint32_t index);
void VexlInit_SetupTrackDrawStates(Vexl::Model* model);
// 9 floats: 0, 0, width, height, 0, 0, width, height, 1.0.
void VexlInit_GetScreenInfo(float* destination);
