// What the software device says it is: capabilities, adapter identity, display modes and the
// formats it accepts, chosen by the TZ2_D3D_PROFILE setting (a comma-separated list of the
// names below, applied in order over "default") or set by a test. Also the test switches of
// the device: device loss and the presented image.
//
//   default    a 32-bit card: desktop X8R8G8B8 1024 x 768, full-screen 640 x 480, 800 x 600 and
//              1024 x 768 at 16 and 32 bits and 60 and 75 Hz, every depth format, vertex and
//              pixel shaders of version 1.1
//   16bit      a card with 16-bit display and render-target formats only (desktop R5G6B5)
//   nostencil  no depth format with stencil (D15S1, D24S8, D24X4S4)
//   nod24x8    no D24X8
//   shaders    vertex and pixel shader version 1.1 (as the default)
//   noshaders  no shaders: programs are refused, for the fixed-function fall-backs
//   swvp       no hardware transform and lighting (mixed vertex processing is refused)
//   nort       no render-target textures: the card reports that it cannot render to a texture
#pragma once

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "port/d3d8/d3d8.h"

struct D3D8Profile {
    D3DCAPS8 caps;
    D3DADAPTER_IDENTIFIER8 identifier;
    UINT adapterCount;
    D3DDISPLAYMODE desktop;
    std::vector<D3DDISPLAYMODE> modes;  // full-screen modes in the adapter's order
    // Full-screen (display format, back-buffer format) pairs; windowed devices use the
    // desktop format as display format with the same back-buffer rule.
    std::vector<std::pair<D3DFORMAT, D3DFORMAT>> displayPairs;
    std::vector<D3DFORMAT> textureFormats;
    std::vector<D3DFORMAT> renderTargetFormats;
    std::vector<D3DFORMAT> depthFormats;
    // (render-target format, depth format) pairs that the card refuses to match.
    std::vector<std::pair<D3DFORMAT, D3DFORMAT>> depthMismatches;
    std::vector<D3DMULTISAMPLE_TYPE> multiSampleTypes;  // besides NONE
    UINT textureMemory;
};

namespace D3D8Test {

// The profile in use: TZ2_D3D_PROFILE at the first use, then whatever a test set.
const D3D8Profile& Profile();
void SetProfile(const D3D8Profile& profile);
// Builds the profile of a setting text; unknown names are reported on standard error and
// skipped.
D3D8Profile MakeProfile(const std::string& names);
// Back to TZ2_D3D_PROFILE.
void ResetProfile();

// The most recently created device still alive, or null.
IDirect3DDevice8* CurrentDevice();
// Device loss: LOST makes Present and TestCooperativeLevel answer D3DERR_DEVICELOST; after
// `pollsUntilNotReset` further TestCooperativeLevel calls (-1: never by itself) the device
// moves on to NOTRESET, where a Reset makes it usable; NONE makes it usable at once.
void SetLost(IDirect3DDevice8::LostState state, int pollsUntilNotReset = -1);

// Shows presented frames in a window when a display exists (on by default); tests and
// headless runs have none.
void SetShowFrames(bool on);

// A card whose driver leaves the desktop in another mode: the next device creation changes the
// desktop's current mode to this one (port/win's desktop).
void SetDesktopChangeAtCreate(int width, int height, int bitsPerPixel);
void ApplyDesktopChangeAtCreate();

}  // namespace D3D8Test

// True for the 16-bit colour formats.
bool D3D8Fmt16(D3DFORMAT f);

// The stages of Present's way to the screen, for the game's profiler: the back buffer copied
// into the front image, the image made opaque and gamma-corrected, the wait for the window
// thread to be done with the frame before (it writes the image into the window and brings the
// window up to date on the display while the game goes on), and the hand-over of the frame.
enum D3D8PresentStage {
    D3D8_PRESENT_FRONT_COPY,
    D3D8_PRESENT_FRONT_FINISH,
    D3D8_PRESENT_WINDOW_WRITE,
    D3D8_PRESENT_WINDOW_SHOW,
    D3D8_PRESENT_STAGES
};
// Called at the start (begin true) and the end of each stage while set; null: none.
using D3D8StageHook = void (*)(int stage, bool begin);
void D3D8_SetStageHook(D3D8StageHook hook);
void D3D8_StageMark(int stage, bool begin);
// Marks one stage for the length of a block.
class D3D8Stage {
public:
    explicit D3D8Stage(int stage) : m_stage(stage) { D3D8_StageMark(stage, true); }
    ~D3D8Stage() { D3D8_StageMark(m_stage, false); }
    D3D8Stage(const D3D8Stage&) = delete;
    D3D8Stage& operator=(const D3D8Stage&) = delete;

private:
    int m_stage;
};

// Shows one presented frame (X8R8G8B8 rows, alpha bits ignored) in the presenting window's SDL2
// window, corrected by `gamma` (null: as it is) and stretched over the window; a window without
// one (no display, or one not made by the window layer) gets a window of the device's own, when
// there is a display.
// It returns at once, the frame on its way on the window thread: `pixels` must stay as they
// are until D3D8_WaitFrameShown has returned. With `ready`, the window thread first waits for it
// to come to 0 (the pixels are still being copied there; see D3D8_QueueCopy).
void D3D8_ShowFrame(HWND window, const uint32_t* pixels, UINT width, UINT height, const D3DGAMMARAMP* gamma,
                    const std::atomic<int>* ready = nullptr);
void D3D8_WaitFrameShown();
