// Shows presented frames in a window through SDL2 when a display exists.
//
// The frame goes straight into the window's own surface (under X11 a shared-memory image the
// server copies from): no renderer, no texture upload, no blend of the whole frame, no wait for a
// vertical blank. The rows are written once, gamma-corrected on the way where the ramp is not
// the identity; a window of another size than the frame gets them stretched in the same pass.
// Both the writing and the show happen on the window layer's window thread, while the game
// goes on with its next frame; the device waits for them before it changes the frame's pixels.
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "port/d3d8/profile.h"
#include "port/d3d8/raster.h"
#include "port/win/win.h"
#include "port/win/window.h"

namespace {

// The device's own window, for a presenting window the window layer did not make.
struct Display {
    bool tried = false;
    SDL_Window* window = nullptr;
};

Display gDisplay;

// The gamma ramp as byte tables, remade only when the ramp changes.
struct GammaTables : D3D8GammaTable {
    D3DGAMMARAMP ramp{};
    bool valid = false;

    GammaTables() { identity = true; }
    void Use(const D3DGAMMARAMP* next) {
        if (!next) {
            identity = true;
            valid = false;
            return;
        }
        if (valid && std::memcmp(&ramp, next, sizeof(ramp)) == 0) return;
        ramp = *next;
        valid = true;
        D3D8_MakeGammaTable(ramp, this);
    }
};

GammaTables gGamma;

// The source column of each surface column, and the source row of each surface row, for a
// stretch; remade only when either size changes.
struct StretchMap {
    int fromW = 0, fromH = 0, toW = 0, toH = 0;
    std::vector<int> cols, rows;

    void Use(int fw, int fh, int tw, int th) {
        if (fw == fromW && fh == fromH && tw == toW && th == toH) return;
        fromW = fw, fromH = fh, toW = tw, toH = th;
        cols.resize((size_t)tw);
        rows.resize((size_t)th);
        for (int x = 0; x < tw; ++x) cols[(size_t)x] = (int)((int64_t)x * fw / tw);
        for (int y = 0; y < th; ++y) rows[(size_t)y] = (int)((int64_t)y * fh / th);
    }
};

StretchMap gStretch;

// Whether the surface keeps an alpha channel, which must then be made opaque: the frame's own
// alpha bits are whatever the drawing left there.
bool gOpaque;

void copyRow(uint32_t* out, const uint32_t* in, int width) {
    if (gGamma.identity && !gOpaque) {
        std::memcpy(out, in, (size_t)width * 4);
        return;
    }
    if (gGamma.identity) {
        for (int x = 0; x < width; ++x) out[x] = in[x] | 0xFF000000u;
        return;
    }
    for (int x = 0; x < width; ++x) {
        uint32_t p = in[x];
        out[x] = 0xFF000000u | ((uint32_t)gGamma.r[(p >> 16) & 0xFF] << 16) |
                 ((uint32_t)gGamma.g[(p >> 8) & 0xFF] << 8) | gGamma.b[p & 0xFF];
    }
}

void stretchRow(uint32_t* out, const uint32_t* in, int width) {
    const int* cols = gStretch.cols.data();
    if (gGamma.identity) {
        const uint32_t alpha = gOpaque ? 0xFF000000u : 0;
        for (int x = 0; x < width; ++x) out[x] = in[cols[x]] | alpha;
        return;
    }
    for (int x = 0; x < width; ++x) {
        uint32_t p = in[cols[x]];
        out[x] = 0xFF000000u | ((uint32_t)gGamma.r[(p >> 16) & 0xFF] << 16) |
                 ((uint32_t)gGamma.g[(p >> 8) & 0xFF] << 8) | gGamma.b[p & 0xFF];
    }
}

// A surface whose pixels are 32-bit xRGB (or ARGB) takes the frame's words as they are.
bool takesFrameWords(const SDL_Surface* s) {
    const SDL_PixelFormat* f = s->format;
    return f->BytesPerPixel == 4 && f->Rmask == 0x00FF0000u && f->Gmask == 0x0000FF00u && f->Bmask == 0x000000FFu;
}

// Any other surface format: the frame, corrected, is blitted through SDL, which converts.
bool blitConverted(SDL_Surface* s, const uint32_t* pixels, int w, int h) {
    static std::vector<uint32_t> corrected;
    const uint32_t* from = pixels;
    gOpaque = false;  // the frame's surface below has no alpha channel
    if (!gGamma.identity) {
        corrected.resize((size_t)w * h);
        for (int y = 0; y < h; ++y) copyRow(&corrected[(size_t)y * w], pixels + (size_t)y * w, w);
        from = corrected.data();
    }
    SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(from), w, h, 32, w * 4,
                                                            SDL_PIXELFORMAT_RGB888);
    if (!frame) return false;
    int rc = (s->w == w && s->h == h) ? SDL_BlitSurface(frame, nullptr, s, nullptr)
                                      : SDL_BlitScaled(frame, nullptr, s, nullptr);
    SDL_FreeSurface(frame);
    return rc == 0;
}

// Writes the frame into the window's surface.
bool writeSurface(SDL_Surface* s, const uint32_t* pixels, int w, int h) {
    if (!takesFrameWords(s)) return blitConverted(s, pixels, w, h);
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return false;
    gOpaque = s->format->Amask != 0;
    uint8_t* base = static_cast<uint8_t*>(s->pixels);
    if (s->w == w && s->h == h) {
        for (int y = 0; y < h; ++y)
            copyRow(reinterpret_cast<uint32_t*>(base + (size_t)y * s->pitch), pixels + (size_t)y * w, w);
    } else {
        gStretch.Use(w, h, s->w, s->h);
        for (int y = 0; y < s->h; ++y)
            stretchRow(reinterpret_cast<uint32_t*>(base + (size_t)y * s->pitch),
                       pixels + (size_t)gStretch.rows[(size_t)y] * w, s->w);
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    return true;
}

// On the window thread.
bool showOnSurface(SDL_Window* sdl, const uint32_t* pixels, UINT width, UINT height) {
    // SDL would otherwise make the window's surface a texture of an OpenGL renderer wherever
    // one exists, which on a software OpenGL costs more than the whole copy; the environment's
    // SDL_FRAMEBUFFER_ACCELERATION still decides where it is set.
    static const bool hinted = SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    (void)hinted;
    SDL_Surface* s = SDL_GetWindowSurface(sdl);  // made again by SDL after the window's size changed
    if (!s || s->w <= 0 || s->h <= 0) return false;
    if (!writeSurface(s, pixels, (int)width, (int)height)) return false;
    return SDL_UpdateWindowSurface(sdl) == 0;
}

// Whether a frame was ever handed to the window thread: headless runs never wait for it.
bool gShownLater;

// Hands the frame to the window thread; the pixels stay as they are until D3D8_WaitFrameShown.
void showLater(SDL_Window* sdl, const uint32_t* pixels, UINT width, UINT height, const D3DGAMMARAMP* gamma,
               const std::atomic<int>* ready) {
    D3D8Stage showing(D3D8_PRESENT_WINDOW_SHOW);
    const bool corrected = gamma != nullptr;
    const D3DGAMMARAMP ramp = corrected ? *gamma : D3DGAMMARAMP{};
    gShownLater = true;
    Win_RunWindowJob([=] {
        if (ready)
            for (int left; (left = ready->load(std::memory_order_acquire)) != 0;) ready->wait(left, std::memory_order_acquire);
        gGamma.Use(corrected ? &ramp : nullptr);
        if (!showOnSurface(sdl, pixels, width, height))
            std::fprintf(stderr, "d3d8: cannot draw into the window: %s\n", SDL_GetError());
    });
}

bool openOwnWindow(Display& d, UINT w, UINT h) {
    if (d.window) {
        int cw = 0, ch = 0;
        SDL_GetWindowSize(d.window, &cw, &ch);
        if (cw != (int)w || ch != (int)h) SDL_SetWindowSize(d.window, (int)w, (int)h);
        return true;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    d.window = SDL_CreateWindow("tz2", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, (int)w, (int)h, 0);
    return d.window != nullptr;
}

}  // namespace

void D3D8_ShowFrame(HWND window, const uint32_t* pixels, UINT width, UINT height, const D3DGAMMARAMP* gamma,
                    const std::atomic<int>* ready) {
    Display& d = gDisplay;
    // The frame fills the window's client area whatever its size, so the pointer maps through that stretch.
    if (window) Win_SetViewSize(window, (int)width, (int)height);
    if (!Win_HasDisplay() || width == 0 || height == 0) return;
    if (SDL_Window* sdl = window ? Win_SdlWindow(window) : nullptr) {
        showLater(sdl, pixels, width, height, gamma, ready);
        return;
    }
    if (d.tried && !d.window) return;  // the window could not be made: stay headless
    d.tried = true;
    Win_WaitWindowJobs();  // the window thread may be showing into the window about to change
    if (!openOwnWindow(d, width, height)) {
        std::fprintf(stderr, "d3d8: no window to show frames: %s\n", SDL_GetError());
        return;
    }
    showLater(d.window, pixels, width, height, gamma, ready);
}

void D3D8_WaitFrameShown() {
    if (!gShownLater) return;
    D3D8Stage waiting(D3D8_PRESENT_WINDOW_WRITE);
    Win_WaitWindowJobs();
}
