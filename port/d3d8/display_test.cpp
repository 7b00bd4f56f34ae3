// A presented frame on its way into a window of the window layer, in SDL2's dummy video driver
// (its window surface is 32-bit xRGB, as an X server's usually is).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "port/d3d8/profile.h"
#include "port/win/window.h"

namespace display_test {

const uint32_t kFrame[2 * 2] = {0x00102030u, 0x80405060u, 0x00708090u, 0xFFA0B0C0u};

uint32_t Inverted(uint32_t p) { return 0xFFFFFFu - (p & 0xFFFFFFu); }

// Shows the 2 x 2 frame in a window of the given size and compares every pixel of the window's
// surface with the frame's pixel the window's pixel maps to (nearest, from the top left); exits
// 0 when they all match, 1 (after naming the first difference) when one does not.
void ShowAndCompare(int windowW, int windowH, bool invert) {
    setenv("TZ2_HEADLESS", "0", 1);
    setenv("DISPLAY", ":0", 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "frame window test";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, wc.lpszClassName, wc.lpszClassName, WS_POPUP | WS_VISIBLE, 0, 0, windowW,
                                  windowH, nullptr, nullptr, nullptr, nullptr);
    SDL_Window* sdl = window ? Win_SdlWindow(window) : nullptr;
    if (!sdl) {
        std::fprintf(stderr, "no SDL window: %s\n", SDL_GetError());
        std::exit(1);
    }
    D3DGAMMARAMP ramp;
    for (int i = 0; i < 256; ++i) ramp.red[i] = ramp.green[i] = ramp.blue[i] = WORD((invert ? 255 - i : i) << 8);
    // Shown twice: the second frame goes into the surface the first one made.
    D3D8_ShowFrame(window, kFrame, 2, 2, invert ? &ramp : nullptr);
    D3D8_ShowFrame(window, kFrame, 2, 2, invert ? &ramp : nullptr);
    D3D8_WaitFrameShown();
    SDL_Surface* s = SDL_GetWindowSurface(sdl);
    if (!s || s->w != windowW || s->h != windowH || s->format->BytesPerPixel != 4) {
        std::fprintf(stderr, "unexpected window surface\n");
        std::exit(1);
    }
    for (int y = 0; y < windowH; ++y)
        for (int x = 0; x < windowW; ++x) {
            const uint32_t from = kFrame[(y * 2 / windowH) * 2 + x * 2 / windowW];
            const uint32_t want = invert ? Inverted(from) : from & 0xFFFFFFu;
            uint32_t got;
            std::memcpy(&got, static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4, 4);
            if ((got & 0xFFFFFFu) != want) {
                std::fprintf(stderr, "pixel %d,%d: %06x, want %06x\n", x, y, got & 0xFFFFFFu, want);
                std::exit(1);
            }
        }
    std::exit(0);
}

// Each case runs in a process of its own, since the video driver stays up for the rest of a
// process: the frame's own size, a window twice as large and one smaller than the frame, with
// and without a gamma ramp.
TEST(FrameWindow, ShowsTheFrameCorrectedAndStretchedOverTheWindow) {
    struct Case {
        int w, h;
        bool invert;
    };
    for (const Case& c : {Case{2, 2, false}, Case{2, 2, true}, Case{4, 4, false}, Case{4, 4, true}, Case{3, 1, true}}) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << (c.invert ? ", inverted" : ""));
        EXPECT_EXIT(ShowAndCompare(c.w, c.h, c.invert), testing::ExitedWithCode(0), "");
    }
}

}  // namespace display_test
