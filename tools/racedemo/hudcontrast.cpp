// Measures how well the HUD's texts stand out from what lies behind them, in every frame given:
//   tz2_hudcontrast FIELDS.txt FRAME.png...
// FIELDS.txt holds a field a line, "NAME X Y WIDTH HEIGHT RRGGBB[,RRGGBB...]": its box on the
// 640 x 480 layout screen (scaled to the frame) and the colours its text is drawn in. In a frame
// the field's text is the pixels of its box, a little grown, that have the colour most of them
// have, within kTolerance (the cores of the glyphs carry the text colour itself); a field with
// fewer than kLeastGlyph such pixels is not shown in that frame, and one whose colour fills most
// of its box is lost in what lies behind it. Solid patches of the colour (the HUD's lamps and
// badges) are no text. Each pixel of the text is set against the pixel
// within kRing of it that is not text and stands out most from it (ratio of the relative
// luminances, each plus 0.05); the field's contrast is the median of that over its text. Prints
// each field of each frame below kLeast:1 ("low FRAME NAME: R, text RRGGBB over RRGGBB"), then
// "N frames, M texts measured, L low, least R (FRAME NAME)". Exit 0 when none is low, 1 when some
// are, 2 on bad input.
#include "../cubedemo/pngload.h"
#include "parts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const double kLeast = 3.0;
const int kTolerance = 12;
const int kLeastGlyph = 12;
const int kGrow = 4;  // filtered and outlined glyphs spill over their layout boxes
const int kRing = 3;
const int kLayoutWidth = 640;

struct Field {
    std::string name;
    int x = 0, y = 0, w = 0, h = 0;
    std::vector<uint32_t> colours;
};

bool ReadColours(const std::string& text, std::vector<uint32_t>* out) {
    std::istringstream list(text);
    std::string one;
    while (std::getline(list, one, ',')) {
        char* end = nullptr;
        const unsigned long c = std::strtoul(one.c_str(), &end, 16);
        if (one.size() != 6 || *end) return false;
        out->push_back(uint32_t(c));
    }
    return !out->empty();
}

bool ReadFields(const char* path, std::vector<Field>* fields) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        Field f;
        std::string colours;
        if (!(words >> f.name >> f.x >> f.y >> f.w >> f.h >> colours) || f.w <= 0 || f.h <= 0 ||
            !ReadColours(colours, &f.colours)) {
            std::fprintf(stderr, "%s:%d: not NAME X Y WIDTH HEIGHT RRGGBB[,RRGGBB...]\n", path, number);
            return false;
        }
        fields->push_back(f);
    }
    if (fields->empty()) std::fprintf(stderr, "%s names no field\n", path);
    return !fields->empty();
}

double Linear(int channel) {
    const double c = channel / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(uint32_t rgb) {
    return 0.2126 * Linear(int(rgb >> 16 & 255)) + 0.7152 * Linear(int(rgb >> 8 & 255)) +
           0.0722 * Linear(int(rgb & 255));
}

double Ratio(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

struct Frame {
    unsigned w = 0, h = 0;
    std::vector<uint8_t> rgb;
    uint32_t At(int x, int y) const {
        const uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
};

bool Near(uint32_t p, uint32_t c) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int(p >> shift & 255) - int(c >> shift & 255)) > kTolerance) return false;
    return true;
}

struct Box {
    int x0, y0, x1, y1;
    int Width() const { return x1 - x0; }
    int Height() const { return y1 - y0; }
};

Box BoxOf(const Field& f, const Frame& frame) {
    const double scale = double(frame.w) / kLayoutWidth;
    return {std::max(0, int(std::floor(f.x * scale)) - kGrow), std::max(0, int(std::floor(f.y * scale)) - kGrow),
            std::min(int(frame.w), int(std::ceil((f.x + f.w) * scale)) + kGrow),
            std::min(int(frame.h), int(std::ceil((f.y + f.h) * scale)) + kGrow)};
}

int CountNear(const Frame& frame, const Box& b, uint32_t colour) {
    int n = 0;
    for (int y = b.y0; y < b.y1; ++y)
        for (int x = b.x0; x < b.x1; ++x) n += Near(frame.At(x, y), colour);
    return n;
}

// How well the text's edge stands out: for each pixel of the text, the pixel within kRing of it
// that is not text and differs most from the text colour (for a light letter on a dark outline,
// the outline); the median over the text's pixels that have such a neighbour.
bool Separation(const Frame& frame, const Box& b, const std::vector<uint8_t>& glyph, uint32_t text, double* ratio,
                uint32_t* behind) {
    auto isGlyph = [&](int x, int y) {
        return x >= b.x0 && y >= b.y0 && x < b.x1 && y < b.y1 && glyph[size_t(y - b.y0) * b.Width() + (x - b.x0)];
    };
    const double lt = Luminance(text);
    std::vector<std::pair<double, uint32_t>> edges;
    for (int y = b.y0; y < b.y1; ++y)
        for (int x = b.x0; x < b.x1; ++x) {
            if (!isGlyph(x, y)) continue;
            double best = 0.0;
            uint32_t colour = 0;
            for (int dy = -kRing; dy <= kRing; ++dy)
                for (int dx = -kRing; dx <= kRing; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= int(frame.w) || ny >= int(frame.h) || isGlyph(nx, ny)) continue;
                    const double r = Ratio(lt, Luminance(frame.At(nx, ny)));
                    if (r > best) {
                        best = r;
                        colour = frame.At(nx, ny);
                    }
                }
            if (best > 0.0) edges.push_back({best, colour});
        }
    if (edges.empty()) return false;
    std::nth_element(edges.begin(), edges.begin() + edges.size() / 2, edges.end());
    *ratio = edges[edges.size() / 2].first;
    *behind = edges[edges.size() / 2].second;
    return true;
}

// A patch of the colour that fills most of its bounding box is no letter (a lamp or badge of
// the HUD beside the field): it is left out.
void DropSolidBlobs(const Box& b, std::vector<uint8_t>* glyph) {
    ForEachPart(b.Width(), b.Height(), [glyph](int i) { return (*glyph)[size_t(i)] != 0; },
                [glyph](const std::vector<int>& part, int x0, int y0, int x1, int y1) {
                    const size_t area = size_t(x1 - x0 + 1) * size_t(y1 - y0 + 1);
                    if (part.size() >= size_t(kLeastGlyph) * 4 && part.size() * 4 > area * 3)
                        for (int i : part) (*glyph)[size_t(i)] = 0;
                });
}

struct Measure {
    bool shown = false;
    double ratio = 0.0;
    uint32_t text = 0, behind = 0;
};

Measure MeasureField(const Field& f, const Frame& frame) {
    Measure m;
    const Box b = BoxOf(f, frame);
    if (b.Width() <= 0 || b.Height() <= 0) return m;
    int best = -1, most = 0;
    for (size_t c = 0; c < f.colours.size(); ++c) {
        const int n = CountNear(frame, b, f.colours[c]);
        if (n > most) {
            most = n;
            best = int(c);
        }
    }
    if (best < 0 || most < kLeastGlyph) return m;
    m.shown = true;
    m.text = f.colours[size_t(best)];
    if (most * 2 > b.Width() * b.Height()) {
        // Text never fills half its box: the colour is the background's own.
        m.behind = m.text;
        m.ratio = 1.0;
        return m;
    }
    std::vector<uint8_t> glyph(size_t(b.Width()) * b.Height());
    for (int y = b.y0; y < b.y1; ++y)
        for (int x = b.x0; x < b.x1; ++x)
            glyph[size_t(y - b.y0) * b.Width() + (x - b.x0)] = Near(frame.At(x, y), m.text);
    DropSolidBlobs(b, &glyph);
    if (std::count(glyph.begin(), glyph.end(), 1) < kLeastGlyph) {
        m.shown = false;
        return m;
    }
    if (!Separation(frame, b, glyph, m.text, &m.ratio, &m.behind)) {
        m.behind = m.text;
        m.ratio = 1.0;
    }
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: tz2_hudcontrast FIELDS.txt FRAME.png...\n");
        return 2;
    }
    std::vector<Field> fields;
    if (!ReadFields(argv[1], &fields)) return 2;
    unsigned measured = 0, low = 0;
    double least = 0.0;
    std::string where = "none";
    for (int i = 2; i < argc; ++i) {
        Frame frame;
        if (!LoadRgbPng(argv[i], &frame.w, &frame.h, &frame.rgb)) return 2;
        for (const Field& f : fields) {
            const Measure m = MeasureField(f, frame);
            if (!m.shown) continue;
            if (measured++ == 0 || m.ratio < least) {
                least = m.ratio;
                where = std::string(argv[i]) + " " + f.name;
            }
            if (m.ratio >= kLeast) continue;
            ++low;
            std::printf("low %s %s: %.2f, text %06X over %06X\n", argv[i], f.name.c_str(), m.ratio, unsigned(m.text),
                        unsigned(m.behind));
        }
    }
    std::printf("%d frames, %u texts measured, %u low, least %.2f (%s)\n", argc - 2, measured, low, least,
                where.c_str());
    return low ? 1 : 0;
}
