// Shows presented frames in a window through SDL2 when a display exists.
#include <SDL.h>

#include <cstdio>

#include "port/d3d8/profile.h"
#include "port/win/win.h"
#include "port/win/window.h"

namespace {

struct Display {
    bool tried = false;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    UINT width = 0, height = 0;
    bool vsync = false;
};

Display gDisplay;

// Drawing into a window of the window layer: its renderer is the window's own (it goes with the
// window), so only the window's id and our texture are remembered.
struct Target {
    Uint32 windowId = 0;
    SDL_Texture* texture = nullptr;
    UINT width = 0, height = 0;
};

Target gTarget;

bool showInWindow(SDL_Window* sdl, const uint32_t* pixels, UINT w, UINT h, bool vsync) {
    Target& t = gTarget;
    SDL_Renderer* r = SDL_GetRenderer(sdl);
    if (t.windowId != SDL_GetWindowID(sdl) || !r) {
        // The texture died with the old window's renderer.
        t = Target{};
        t.windowId = SDL_GetWindowID(sdl);
    }
    if (!r) r = SDL_CreateRenderer(sdl, -1, 0);
    if (!r) return false;
    SDL_RenderSetVSync(r, vsync ? 1 : 0);
    if (!t.texture || t.width != w || t.height != h) {
        if (t.texture) SDL_DestroyTexture(t.texture);
        t.texture = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, (int)w, (int)h);
        t.width = w;
        t.height = h;
        if (!t.texture) return false;
    }
    {
        D3D8Stage writing(D3D8_PRESENT_WINDOW_WRITE);
        SDL_UpdateTexture(t.texture, nullptr, pixels, (int)(w * 4));
    }
    D3D8Stage showing(D3D8_PRESENT_WINDOW_SHOW);
    SDL_RenderClear(r);
    SDL_RenderCopy(r, t.texture, nullptr, nullptr);
    SDL_RenderPresent(r);
    return true;
}

bool open(Display& d, UINT w, UINT h, bool vsync) {
    if (d.window && d.width == w && d.height == h && d.vsync == vsync) return true;
    if (d.texture) SDL_DestroyTexture(d.texture);
    if (d.renderer) SDL_DestroyRenderer(d.renderer);
    d.texture = nullptr;
    d.renderer = nullptr;
    if (!d.window) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        d.window = SDL_CreateWindow("tz2", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, (int)w, (int)h, 0);
        if (!d.window) return false;
    } else {
        SDL_SetWindowSize(d.window, (int)w, (int)h);
    }
    d.renderer = SDL_CreateRenderer(d.window, -1, vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    if (!d.renderer) return false;
    d.texture = SDL_CreateTexture(d.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, (int)w, (int)h);
    d.width = w;
    d.height = h;
    d.vsync = vsync;
    return d.texture != nullptr;
}

}  // namespace

void D3D8_ShowFrame(HWND window, const uint32_t* pixels, UINT width, UINT height, bool waitVBlank) {
    Display& d = gDisplay;
    // The frame fills the window's client area whatever its size, so the pointer maps through that stretch.
    if (window) Win_SetViewSize(window, (int)width, (int)height);
    if (!Win_HasDisplay() || width == 0 || height == 0) return;
    if (SDL_Window* sdl = window ? Win_SdlWindow(window) : nullptr) {
        if (!showInWindow(sdl, pixels, width, height, waitVBlank))
            std::fprintf(stderr, "d3d8: cannot draw into the window: %s\n", SDL_GetError());
        return;
    }
    if (d.tried && !d.window) return;  // the window could not be made: stay headless
    d.tried = true;
    if (!open(d, width, height, waitVBlank)) {
        std::fprintf(stderr, "d3d8: no window to show frames: %s\n", SDL_GetError());
        return;
    }
    SDL_UpdateTexture(d.texture, nullptr, pixels, (int)(width * 4));
    SDL_RenderClear(d.renderer);
    SDL_RenderCopy(d.renderer, d.texture, nullptr, nullptr);
    SDL_RenderPresent(d.renderer);
}
