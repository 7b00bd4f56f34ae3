// Compares two frames of the same size pixel by pixel and tells how many differ, where, and how
// many of the changed pixels of the second are black and how many are strongly coloured (one
// channel at least 100 above another): tz2_framediff FIRST.png SECOND.png
#include "../cubedemo/pngload.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tz2_framediff FIRST.png SECOND.png\n");
        return 2;
    }
    unsigned w1, h1, w2, h2;
    std::vector<uint8_t> a, b;
    if (!LoadRgbPng(argv[1], &w1, &h1, &a) || !LoadRgbPng(argv[2], &w2, &h2, &b)) return 1;
    if (w1 != w2 || h1 != h2) {
        std::fprintf(stderr, "the frames differ in size: %ux%u and %ux%u\n", w1, h1, w2, h2);
        return 1;
    }
    unsigned changed = 0, black = 0, coloured = 0, x0 = w1, y0 = h1, x1 = 0, y1 = 0;
    for (unsigned y = 0; y < h1; ++y)
        for (unsigned x = 0; x < w1; ++x) {
            const uint8_t* p = &a[(y * w1 + x) * 3];
            const uint8_t* q = &b[(y * w1 + x) * 3];
            if (p[0] == q[0] && p[1] == q[1] && p[2] == q[2]) continue;
            ++changed;
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
            if (q[0] < 16 && q[1] < 16 && q[2] < 16) ++black;
            const int hi = std::max({q[0], q[1], q[2]}), lo = std::min({q[0], q[1], q[2]});
            if (hi - lo >= 100) ++coloured;
        }
    if (changed == 0)
        std::printf("0 pixels differ\n");
    else
        std::printf("%u pixels differ, %u black, %u coloured, within (%u, %u)-(%u, %u)\n", changed, black, coloured, x0,
                    y0, x1, y1);
    return 0;
}
