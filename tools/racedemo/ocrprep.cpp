// Turns a frame into a page that optical character recognition reads well: tz2_ocrprep FRAME.png
// OUT.pgm writes the frame three times larger as black lettering on white. A pixel is ink where it
// stands out from the median brightness around it, darker (dark words on grey buttons) or lighter
// (light words on a dark screen), so a page of both kinds reads at once and the edge of a panel
// is no ink; what is left of the panels' and buttons' frames (parts too large for a letter) is
// wiped. A flat area, however dark or light, stays white; a solid box the size of a letter stays
// a box, not a letter. Integer arithmetic only, so the page is the same on every machine.
#include "../cubedemo/pngload.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kScale = 3;
constexpr int kRadius = 8;          // frame pixels around a pixel that give its background
constexpr int kContrast = 40;       // brightness steps from the background that make ink
constexpr int kFullInk = 120;       // brightness steps from the background that make black ink
constexpr int kLargestLetter = 48;  // frame pixels: ink parts wider or taller are frames and bars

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

// Wipes every 8-connected part of ink (0) larger than a letter.
void WipeLargeParts(std::vector<uint8_t>* page, int w, int h) {
    std::vector<uint8_t> seen(page->size(), 0);
    std::vector<int> part, stack;
    const int largest = kLargestLetter * kScale;
    for (int start = 0; start < w * h; ++start) {
        if ((*page)[start] != 0 || seen[start]) continue;
        part.clear();
        stack.assign(1, start);
        seen[start] = 1;
        int x0 = w, x1 = -1, y0 = h, y1 = -1;
        while (!stack.empty()) {
            const int i = stack.back();
            stack.pop_back();
            part.push_back(i);
            const int x = i % w, y = i / w;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                    const int n = ny * w + nx;
                    if ((*page)[n] == 0 && !seen[n]) {
                        seen[n] = 1;
                        stack.push_back(n);
                    }
                }
        }
        if (x1 - x0 >= largest || y1 - y0 >= largest)
            for (int i : part) (*page)[i] = 255;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tz2_ocrprep FRAME.png OUT.pgm\n");
        return 2;
    }
    unsigned w, h;
    std::vector<uint8_t> rgb;
    if (!LoadRgbPng(argv[1], &w, &h, &rgb)) return 1;
    const Plane small = Brightness(rgb, int(w), int(h));
    const Plane lum = Enlarged(small), background = Enlarged(MedianAround(small));
    std::vector<uint8_t> page(lum.v.size(), 255);
    for (size_t i = 0; i < page.size(); ++i)
        if (std::abs(lum.v[i] - background.v[i]) > kContrast) page[i] = 0;
    WipeLargeParts(&page, lum.w, lum.h);
    // The ink keeps its shading: the recogniser reads small lettering better with soft edges.
    for (size_t i = 0; i < page.size(); ++i)
        if (page[i] == 0) {
            const int ink = std::abs(lum.v[i] - background.v[i]) * 255 / kFullInk;
            page[i] = uint8_t(ink >= 255 ? 0 : 255 - ink);
        }
    std::FILE* f = std::fopen(argv[2], "wb");
    if (!f) {
        std::perror(argv[2]);
        return 1;
    }
    std::fprintf(f, "P5\n%d %d\n255\n", lum.w, lum.h);
    const bool ok = std::fwrite(page.data(), 1, page.size(), f) == page.size();
    if (std::fclose(f) != 0 || !ok) {
        std::fprintf(stderr, "%s: cannot write\n", argv[2]);
        return 1;
    }
    return 0;
}
