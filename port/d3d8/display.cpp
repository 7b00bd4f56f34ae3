// Shows presented frames in a window through SDL2 when a display exists.
#include <SDL.h>

#include <cstdio>

#include "port/d3d8/profile.h"
#include "port/win/win.h"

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

void D3D8_ShowFrame(const uint32_t* pixels, UINT width, UINT height, bool waitVBlank) {
    Display& d = gDisplay;
    if (!Win_HasDisplay() || width == 0 || height == 0) return;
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
