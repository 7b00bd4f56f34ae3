// The display settings the player chose, and switching the display between race and menus.
#pragma once

#include <cstdint>

// What the render device can do: its adapter (vendor in the high 16 bits), description and
// two capability flag words.
struct RenderCaps {
    uint32_t mAdapterId = 0;
    char mDescription[512] = {};
    uint32_t mFlags[2] = {};
};
// Null until a device exists; tests may point it at a record of their own.
extern RenderCaps* gRenderCaps;
// True when the renderer supports render targets.
bool RenderTarget_IsSupported();
// Test seam until the render targets exist.
void RenderTarget_SetSupported(bool supported);

class RenderCapabilities {
public:
    // True when the current display settings equal the wanted ones.
    static bool IsCurrentMode();
    static bool IsFullscreen();
    // The graphics start tells which presentation it chose.
    static void SetFullscreen(bool fullscreen);
    // Until display settings exist, tests choose the answer.
    static void SetCurrentMode(bool current);
};

// Re-initialises the display and the input devices for the race (0) or the front end (1).
void Render_ReinitGraphics(int mode);
// Plays a movie full screen; returns when it ends.
void PlayFullScreenMovie(const char* name, int a, int b);
