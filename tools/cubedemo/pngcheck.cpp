// Checks frames a headless run wrote: each decodes as an RGB PNG of the given size and shows a
// picture rather than one flat colour, and the first and last differ (the picture moves). With
// "--shade RRGGBB" (repeated, before the size) some frame shows that colour, lit or shaded: at
// least kShadePixels pixels are the colour scaled by one factor, each channel within 6.
#include "pngload.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

const int kShadePixels = 30;

// Whether the pixel is the colour times some factor from 0.25 to 1.
bool IsShadeOf(const uint8_t* p, uint32_t colour) {
    const int c[3] = {int(colour >> 16 & 255), int(colour >> 8 & 255), int(colour & 255)};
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
    std::vector<uint32_t> shades;
    while (argc >= 3 && std::string(argv[1]) == "--shade") {
        shades.push_back(uint32_t(std::strtoul(argv[2], nullptr, 16)));
        argv += 2;
        argc -= 2;
    }
    std::vector<bool> seen(shades.size(), false);
    if (argc < 5) {
        std::fprintf(stderr, "usage: tz2_pngcheck [--shade RRGGBB]... WIDTH HEIGHT MINCOLOURS FILE...\n");
        return 2;
    }
    unsigned width = unsigned(std::atoi(argv[1])), height = unsigned(std::atoi(argv[2]));
    size_t minColours = size_t(std::atoi(argv[3]));
    std::vector<uint8_t> first, rgb;
    for (int i = 4; i < argc; ++i) {
        unsigned w, h;
        if (!LoadRgbPng(argv[i], &w, &h, &rgb)) return 1;
        if (w != width || h != height) {
            std::fprintf(stderr, "%s: %ux%u, not %ux%u\n", argv[i], w, h, width, height);
            return 1;
        }
        std::set<uint32_t> colours;
        for (size_t p = 0; p + 2 < rgb.size(); p += 3)
            colours.insert(uint32_t(rgb[p]) << 16 | uint32_t(rgb[p + 1]) << 8 | rgb[p + 2]);
        if (colours.size() < minColours) {
            std::fprintf(stderr, "%s: %zu colours, fewer than %zu\n", argv[i], colours.size(), minColours);
            return 1;
        }
        std::printf("%s: %ux%u, %zu colours\n", argv[i], w, h, colours.size());
        for (size_t k = 0; k < shades.size(); ++k) {
            int count = 0;
            for (size_t p = 0; p + 2 < rgb.size() && count < kShadePixels; p += 3) count += IsShadeOf(&rgb[p], shades[k]);
            if (count >= kShadePixels) seen[k] = true;
        }
        if (i == 4) first = rgb;
    }
    for (size_t k = 0; k < shades.size(); ++k)
        if (!seen[k]) {
            std::fprintf(stderr, "no frame shows the colour %06X\n", unsigned(shades[k]));
            return 1;
        }
    if (argc > 5 && rgb == first) {
        std::fprintf(stderr, "the first and the last frame are the same picture\n");
        return 1;
    }
    return 0;
}
