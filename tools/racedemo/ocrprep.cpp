// Turns a frame into a page that optical character recognition reads well: tz2_ocrprep
// [--outlined] FRAME.png OUT.pgm writes the frame three times larger as black lettering on white.
// A pixel is ink where it stands out from the median brightness around it, darker (dark words on
// grey buttons) or lighter (light words on a dark screen), so a page of both kinds reads at once
// and the edge of a panel is no ink; with --outlined, white lettering in a black outline (the
// HUD's) is the ink and its outline is none. What is left of the panels' and buttons' frames
// (parts too large for a letter) is wiped. A flat area, however dark or light, stays white; a
// solid box the size of a letter stays a box, not a letter. Integer arithmetic only, so the page
// is the same on every machine.
#include "../cubedemo/pngload.h"
#include "parts.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kScale = 3;
constexpr int kRadius = 8;          // frame pixels around a pixel that give its background
constexpr int kContrast = 40;       // brightness steps from the background that make ink
constexpr int kFullInk = 120;       // brightness steps from the background that make black ink
constexpr int kLargestLetter = 48;  // frame pixels: ink parts wider or taller are frames and bars
constexpr int kOutline = 2;         // frame pixels: the outline's width round a letter
constexpr int kOutlineReach = 5;    // frame pixels: how far its fading edge reaches
constexpr int kLightest = 170;      // brightness: outlined lettering is white,
constexpr int kOutlinedOver = 70;   // and what is around it, its outline included, no dark screen
constexpr int kOutlineInk = 100;    // brightness: round outlined lettering, ink from here up

struct Plane {
    int w = 0, h = 0;
    std::vector<int> v;
    int& at(int x, int y) { return v[size_t(y) * w + x]; }
    int at(int x, int y) const { return v[size_t(y) * w + x]; }
};

Plane Brightness(const std::vector<uint8_t>& rgb, int w, int h) {
    Plane out{w, h, std::vector<int>(size_t(w) * h)};
    for (size_t i = 0; i < out.v.size(); ++i)
        out.v[i] = (299 * rgb[i * 3] + 587 * rgb[i * 3 + 1] + 114 * rgb[i * 3 + 2]) / 1000;
    return out;
}

// The median brightness of the square of kRadius around each pixel (clipped at the edges), by a
// histogram slid along each row.
Plane MedianAround(const Plane& in) {
    Plane out{in.w, in.h, std::vector<int>(in.v.size())};
    for (int y = 0; y < in.h; ++y) {
        const int y0 = y > kRadius ? y - kRadius : 0, y1 = y + kRadius < in.h ? y + kRadius : in.h - 1;
        int histogram[256] = {};
        int count = 0;
        auto column = [&](int x, int step) {
            for (int yy = y0; yy <= y1; ++yy) histogram[in.at(x, yy)] += step;
            count += step * (y1 - y0 + 1);
        };
        for (int x = 0; x <= kRadius && x < in.w; ++x) column(x, 1);
        for (int x = 0; x < in.w; ++x) {
            if (x > kRadius) column(x - kRadius - 1, -1);
            if (x > 0 && x + kRadius < in.w) column(x + kRadius, 1);
            int seen = 0, v = 0;
            while (seen + histogram[v] <= count / 2) seen += histogram[v++];
            out.at(x, y) = v;
        }
    }
    return out;
}

// The plane kScale times larger by bilinear steps between pixel centres.
Plane Enlarged(const Plane& in) {
    const int d = 2 * kScale;
    Plane out{in.w * kScale, in.h * kScale, std::vector<int>(in.v.size() * kScale * kScale)};
    auto source = [&](int i, int size, int* i0, int* i1, int* f) {
        const int s = i * 2 + 1 - kScale;  // in halves of an output pixel, from the first centre
        *i0 = s < 0 ? 0 : s / d;
        *f = s < 0 ? 0 : s % d;
        *i1 = *i0 + 1 < size ? *i0 + 1 : *i0;
    };
    for (int y = 0; y < out.h; ++y) {
        int y0, y1, fy;
        source(y, in.h, &y0, &y1, &fy);
        for (int x = 0; x < out.w; ++x) {
            int x0, x1, fx;
            source(x, in.w, &x0, &x1, &fx);
            const int top = in.at(x0, y0) * (d - fx) + in.at(x1, y0) * fx;
            const int bottom = in.at(x0, y1) * (d - fx) + in.at(x1, y1) * fx;
            out.at(x, y) = (top * (d - fy) + bottom * fy) / (d * d);
        }
    }
    return out;
}

// Light lettering in a dark outline, in the frame's pixels: 1 for the letters, light (kLightest
// and more) over what is not a dark screen (kOutlinedOver), lighter than what is around them and
// brighter by kFullInk than a pixel within kOutline; 2 for every other pixel within kOutlineReach
// of such a letter, its outline and the background the outline darkens the median of. Round
// outlined lettering only the letters are ink, or the outline's ring would read as their shape.
std::vector<uint8_t> OutlinedLetters(const Plane& lum, const Plane& background) {
    std::vector<uint8_t> kind(lum.v.size(), 0);
    auto darkest = [&](int x, int y) {
        int d = 255;
        for (int dy = -kOutline; dy <= kOutline; ++dy)
            for (int dx = -kOutline; dx <= kOutline; ++dx) {
                const int nx = x + dx, ny = y + dy;
                if (nx >= 0 && ny >= 0 && nx < lum.w && ny < lum.h) d = std::min(d, lum.at(nx, ny));
            }
        return d;
    };
    for (int y = 0; y < lum.h; ++y)
        for (int x = 0; x < lum.w; ++x) {
            const int v = lum.at(x, y);
            const int b = background.at(x, y);
            if (v >= kLightest && b >= kOutlinedOver && v >= b + kContrast / 2 && v >= darkest(x, y) + kFullInk)
                kind[size_t(y) * lum.w + x] = 1;
        }
    for (int y = 0; y < lum.h; ++y)
        for (int x = 0; x < lum.w; ++x) {
            if (kind[size_t(y) * lum.w + x] == 1) continue;
            bool near = false;
            for (int dy = -kOutlineReach; dy <= kOutlineReach && !near; ++dy)
                for (int dx = -kOutlineReach; dx <= kOutlineReach && !near; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    near = nx >= 0 && ny >= 0 && nx < lum.w && ny < lum.h && kind[size_t(ny) * lum.w + nx] == 1;
                }
            if (near) kind[size_t(y) * lum.w + x] = 2;
        }
    return kind;
}

// Wipes every 8-connected part of ink (0) larger than a letter.
void WipeLargeParts(std::vector<uint8_t>* page, int w, int h) {
    const int largest = kLargestLetter * kScale;
    ForEachPart(w, h, [page](int i) { return (*page)[size_t(i)] == 0; },
                [&](const std::vector<int>& part, int x0, int y0, int x1, int y1) {
                    if (x1 - x0 >= largest || y1 - y0 >= largest)
                        for (int i : part) (*page)[size_t(i)] = 255;
                });
}

}  // namespace

int main(int argc, char** argv) {
    const bool outlinedPage = argc == 4 && std::strcmp(argv[1], "--outlined") == 0;
    if (argc != 3 && !outlinedPage) {
        std::fprintf(stderr, "usage: tz2_ocrprep [--outlined] FRAME.png OUT.pgm\n");
        return 2;
    }
    const char* in = argv[argc - 2];
    const char* outPath = argv[argc - 1];
    unsigned w, h;
    std::vector<uint8_t> rgb;
    if (!LoadRgbPng(in, &w, &h, &rgb)) return 1;
    const Plane small = Brightness(rgb, int(w), int(h)), around = MedianAround(small);
    const std::vector<uint8_t> outlined =
        outlinedPage ? OutlinedLetters(small, around) : std::vector<uint8_t>(small.v.size(), 0);
    const Plane lum = Enlarged(small), background = Enlarged(around);
    std::vector<uint8_t> page(lum.v.size(), 255);
    auto kindAt = [&](size_t i) {
        return outlined[size_t(int(i / size_t(lum.w)) / kScale) * small.w + int(i % size_t(lum.w)) / kScale];
    };
    for (size_t i = 0; i < page.size(); ++i)
        if (kindAt(i) == 0 && std::abs(lum.v[i] - background.v[i]) > kContrast) page[i] = 0;
    WipeLargeParts(&page, lum.w, lum.h);
    // The ink keeps its shading: the recogniser reads small lettering better with soft edges.
    // Round outlined lettering the ink is the brightness itself, the letters black and their
    // outline white.
    // Near a letter: one of the frame pixels the page pixel lies between is one.
    auto nearLetter = [&](size_t i) {
        const int px = int(i % size_t(lum.w)), py = int(i / size_t(lum.w));
        for (int dy = -1; dy <= 1; dy += 2)
            for (int dx = -1; dx <= 1; dx += 2) {
                const int x = std::clamp((px + dx) / kScale, 0, small.w - 1);
                const int y = std::clamp((py + dy) / kScale, 0, small.h - 1);
                if (outlined[size_t(y) * small.w + x] == 1) return true;
            }
        return false;
    };
    for (size_t i = 0; i < page.size(); ++i) {
        if (kindAt(i) != 0) {
            const int ink = nearLetter(i) ? std::clamp((lum.v[i] - kOutlineInk) * 255 / kFullInk, 0, 255) : 0;
            page[i] = uint8_t(255 - ink);
        } else if (page[i] == 0) {
            const int ink = std::abs(lum.v[i] - background.v[i]) * 255 / kFullInk;
            page[i] = uint8_t(ink >= 255 ? 0 : 255 - ink);
        }
    }
    std::FILE* f = std::fopen(outPath, "wb");
    if (!f) {
        std::perror(outPath);
        return 1;
    }
    std::fprintf(f, "P5\n%d %d\n255\n", lum.w, lum.h);
    const bool ok = std::fwrite(page.data(), 1, page.size(), f) == page.size();
    if (std::fclose(f) != 0 || !ok) {
        std::fprintf(stderr, "%s: cannot write\n", outPath);
        return 1;
    }
    return 0;
}
