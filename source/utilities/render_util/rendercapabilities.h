// The player's graphics settings: full screen or not, gamma, mip-maps, the resolution limit and
// the two display modes (front end and race), kept in "rendercaps.ini" in the save-data folder
// and checked against the modes the graphics device offers.
#pragma once

#include <cstdint>

struct DEVINFO;

// One display mode as chosen: an index into the device's mode table (-1 none) and its depths.
struct RenderModeBlock {
    int32_t ScreenModeIndex;
    int32_t BDepth;  // back-buffer bits per pixel
    int32_t ZDepth;
    int32_t Stencil;
    int32_t Width;
    int32_t Height;
};

class RenderCapabilities {
public:
    RenderCapabilities();

    // Read and write "rendercaps.ini" of the save-data folder.
    void Load();
    void Save() const;

    // True when both modes are usable; a failed first choice forces full screen and tries again.
    bool ChooseModes(bool lowEnd);
    bool IsFullscreen() const { return mCanRunWindowed == 0 || mFullscreen != 0; }
    int32_t GetWidth(bool frontEnd) const { return Block(frontEnd).Width; }
    int32_t GetHeight(bool frontEnd) const { return Block(frontEnd).Height; }
    bool HasStencil(bool frontEnd) const { return Block(frontEnd).Stencil != 0; }
    // The main loop switches modes around a race only when these differ.
    bool ModesEqual() const;
    bool IsMipMapEnabled() const { return mMipMap != 0; }

    RenderModeBlock& Block(bool frontEnd) { return frontEnd ? mFrontEnd : mRace; }
    // The device's display-mode table (or the one a test gave), and the bits per pixel of an entry.
    static const DEVINFO* ModeTable();
    static int32_t ModeDepth(int32_t index);
    // The first mode of exactly that size and depth, or -1.
    static int32_t FindModeIndex(int32_t width, int32_t height, int32_t bitsPerPixel);
    // Moves the front end's mode to the same size at another colour depth, with the depth and
    // stencil buffers chosen anew; false when the device has no such mode.
    bool SetFrontEndDepth(int32_t bitsPerPixel);
    const RenderModeBlock& Block(bool frontEnd) const { return frontEnd ? mFrontEnd : mRace; }

    // Where the mode table and the depth-format check come from: the graphics device, unless a
    // test gives its own (a null check means the device's).
    typedef bool (*DepthCheck)(int32_t bdepth, int32_t zdepth, int32_t stencil, bool windowed);
    static void SetModeSource(const DEVINFO* info, DepthCheck check);

    uint32_t mCanRunWindowed;
    int32_t mLimitResolution;
    int32_t mMipMap;
    float mGammaScale;
    RenderModeBlock mRace;
    RenderModeBlock mFrontEnd;
    int32_t mFullscreen;

private:
    bool Choose(bool lowEnd);
    bool ChooseDefault(RenderModeBlock& block, bool frontEnd, bool lowEnd) const;
    bool ChooseLastDitch(RenderModeBlock& block, bool frontEnd);
    bool ChooseDepthStencil(RenderModeBlock& block) const;
};

extern RenderCapabilities gRenderCaps;

// What the render device's adapter is: its id (vendor in the high 16 bits), description and two
// capability flag words. Null until a device exists; tests may point it at a record of their own.
struct RenderAdapter {
    uint32_t mAdapterId = 0;
    char mDescription[512] = {};
    uint32_t mFlags[2] = {};
};
extern RenderAdapter* gRenderAdapter;
// True when the renderer supports render targets: the device's answer (RenderTarget::IsSupported).
bool RenderTarget_IsSupported();

// The loader of the settings file: the graphics start makes it (and loads the file), the
// graphics shutdown deletes it without writing.
void RenderCapabilities_Create();
void RenderCapabilities_Destroy();
bool RenderCapabilities_HasLoader();
