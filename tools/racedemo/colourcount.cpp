// Counts the pixels of a frame that have exactly the given colours, one line per colour:
// tz2_colourcount FRAME.png RRGGBB... prints "RRGGBB count".
#include "../cubedemo/pngload.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: tz2_colourcount FRAME.png RRGGBB...\n");
        return 2;
    }
    unsigned w, h;
    std::vector<uint8_t> rgb;
    if (!LoadRgbPng(argv[1], &w, &h, &rgb)) return 1;
    for (int i = 2; i < argc; ++i) {
        char* end = nullptr;
        const unsigned long colour = std::strtoul(argv[i], &end, 16);
        if (*end || end - argv[i] != 6) {
            std::fprintf(stderr, "not a colour RRGGBB: %s\n", argv[i]);
            return 2;
        }
        const uint8_t want[3] = {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)};
        unsigned count = 0;
        for (size_t p = 0; p + 2 < rgb.size(); p += 3)
            count += rgb[p] == want[0] && rgb[p + 1] == want[1] && rgb[p + 2] == want[2];
        std::printf("%06lX %u\n", colour, count);
    }
    return 0;
}
