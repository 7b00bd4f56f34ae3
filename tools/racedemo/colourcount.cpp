// Counts the pixels of a frame that have exactly the given colours, one line per colour:
// tz2_colourcount FRAME.png [--rect X Y W H] RRGGBB... prints "RRGGBB count". With --rect only
// the pixels of that rectangle count. "~RRGGBB" counts the colour's shades instead: the colour
// scaled by one factor from 0.25 to 1.05, each channel within 6 (a lit or fogged surface);
// "=RRGGBB" counts the pixels within 24 of it in every channel (filtered or blended lettering).
#include "../cubedemo/pngload.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

bool ReadNumber(const char* text, unsigned* out) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(text, &end, 10);
    if (end == text || *end) return false;
    *out = unsigned(v);
    return true;
}

// Whether the pixel is the colour times some factor from 0.25 to 1.05.
bool IsShadeOf(const uint8_t* p, const uint8_t* c) {
    int brightest = 0;
    for (int i = 1; i < 3; ++i)
        if (c[i] > c[brightest]) brightest = i;
    if (c[brightest] == 0) return p[0] <= 6 && p[1] <= 6 && p[2] <= 6;
    const double s = double(p[brightest]) / double(c[brightest]);
    if (s < 0.25 || s > 1.05) return false;
    for (int i = 0; i < 3; ++i)
        if (std::abs(double(p[i]) - s * double(c[i])) > 6.0) return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: tz2_colourcount FRAME.png [--rect X Y W H] [~|=]RRGGBB...\n");
        return 2;
    }
    unsigned w, h;
    std::vector<uint8_t> rgb;
    if (!LoadRgbPng(argv[1], &w, &h, &rgb)) return 1;
    int first = 2;
    unsigned x0 = 0, y0 = 0, rw = w, rh = h;
    if (std::strcmp(argv[2], "--rect") == 0) {
        if (argc < 8 || !ReadNumber(argv[3], &x0) || !ReadNumber(argv[4], &y0) || !ReadNumber(argv[5], &rw) ||
            !ReadNumber(argv[6], &rh) || x0 > w || y0 > h || rw > w - x0 || rh > h - y0) {
            std::fprintf(stderr, "--rect X Y W H must lie inside the %ux%u frame\n", w, h);
            return 2;
        }
        first = 7;
    }
    for (int i = first; i < argc; ++i) {
        const bool shades = argv[i][0] == '~', near = argv[i][0] == '=';
        const char* text = argv[i] + (shades || near ? 1 : 0);
        char* end = nullptr;
        const unsigned long colour = std::strtoul(text, &end, 16);
        if (*end || end - text != 6) {
            std::fprintf(stderr, "not a colour RRGGBB: %s\n", argv[i]);
            return 2;
        }
        const uint8_t want[3] = {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)};
        unsigned count = 0;
        for (unsigned y = y0; y < y0 + rh; ++y)
            for (unsigned x = x0; x < x0 + rw; ++x) {
                const uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
                if (near)
                    count += std::abs(p[0] - want[0]) <= 24 && std::abs(p[1] - want[1]) <= 24 && std::abs(p[2] - want[2]) <= 24;
                else
                    count += shades ? IsShadeOf(p, want) : p[0] == want[0] && p[1] == want[1] && p[2] == want[2];
            }
        std::printf("%s%06lX %u\n", shades ? "~" : near ? "=" : "", colour, count);
    }
    return 0;
}
