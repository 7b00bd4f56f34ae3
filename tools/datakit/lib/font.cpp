#include "tools/datakit/lib/font.h"

#include <algorithm>
#include <cstring>

namespace datakit {

namespace {

template <typename T>
void Put(Bytes* b, size_t at, T v) {
    std::memcpy(b->data() + at, &v, sizeof v);
}

}  // namespace

bool FontBuild(const FontSpec& def, Bytes* out, std::string* error) {
    std::vector<FontGlyphSpec> glyphs = def.glyphs;
    std::sort(glyphs.begin(), glyphs.end(), [](auto& a, auto& b) { return a.code < b.code; });
    std::vector<FontKernSpec> kerns = def.kerns;
    // 16-byte records index their own run of pairs: keep each glyph's pairs together.
    std::stable_sort(kerns.begin(), kerns.end(), [](auto& a, auto& b) { return a.code < b.code; });
    int rec = def.longGlyphs ? 16 : 12;
    // The 24 words from byte 32 are the font driver's: the glyph table starts after them.
    size_t glyphAt = 128, kernAt = glyphAt + glyphs.size() * rec;
    size_t imageAt = (kernAt + 4 + kerns.size() * 4 + 15) & ~size_t(15);
    // The image carries a stampack record: the room where the texture code keeps the record of
    // the texture made from it.
    size_t pixelsEnd = imageAt + 16 + size_t(def.imageWidth) * def.imageHeight;
    size_t stampackAt = (pixelsEnd + 15) & ~size_t(15);
    size_t total = def.stampack ? stampackAt + 16 + 64 : pixelsEnd;
    Bytes f(total);
    std::memcpy(f.data(), def.signature.data(), std::min<size_t>(4, def.signature.size()));
    Put<uint32_t>(&f, 4, uint32_t(total));
    Put<uint16_t>(&f, 8, def.version);
    Put<uint16_t>(&f, 10, uint16_t(glyphs.size()));
    Put<uint32_t>(&f, 12, def.longGlyphs ? 0x40000u : 0u);
    f[18] = def.lineHeight;
    f[19] = def.lineSpacing;
    Put<uint32_t>(&f, 20, uint32_t(def.glyphOffset < 0 ? glyphAt : size_t(def.glyphOffset)));
    Put<uint32_t>(&f, 24, uint32_t(kernAt));
    Put<uint32_t>(&f, 28, uint32_t(imageAt));
    Put<int32_t>(&f, 36, def.height);
    Put<float>(&f, 56, def.xScale);
    Put<float>(&f, 60, def.yScale);
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const FontGlyphSpec& g = glyphs[i];
        size_t at = glyphAt + i * rec;
        if (g.x + g.width > def.imageWidth || g.y + g.height > def.imageHeight) {
            if (error) *error = "glyph outside the font image";
            return false;
        }
        Put<uint16_t>(&f, at, g.code);
        f[at + 2] = g.width;
        f[at + 3] = g.height;
        Put<uint16_t>(&f, at + 4, g.x);
        Put<uint16_t>(&f, at + 6, g.y);
        f[at + 8] = uint8_t(def.longGlyphs ? 0 : g.advance);
        f[at + 9] = uint8_t(g.xoffset);
        f[at + 10] = uint8_t(g.yoffset);
        int count = 0, first = -1;
        for (size_t k = 0; k < kerns.size(); ++k)
            if (kerns[k].code == g.code) {
                if (first < 0) first = int(k);
                ++count;
            }
        f[at + 11] = uint8_t(count);
        if (def.longGlyphs) {
            Put<uint16_t>(&f, at + 12, uint16_t(first < 0 ? 0 : first));
            Put<int16_t>(&f, at + 14, int16_t(g.advance));
        }
    }
    Put<uint32_t>(&f, kernAt, uint32_t(kerns.size()));
    for (size_t k = 0; k < kerns.size(); ++k) {
        size_t at = kernAt + 4 + k * 4;
        Put<uint16_t>(&f, at, kerns[k].previous);
        f[at + 2] = uint8_t(kerns[k].amount);
        f[at + 3] = uint8_t(kerns[k].code);
    }
    f[imageAt] = 0x64;
    Put<uint16_t>(&f, imageAt + 4, uint16_t(def.imageWidth));
    Put<uint16_t>(&f, imageAt + 6, uint16_t(def.imageHeight));
    if (def.stampack) {
        const uint32_t next = uint32_t(stampackAt - imageAt);
        f[imageAt + 1] = uint8_t(next);
        f[imageAt + 2] = uint8_t(next >> 8);
        f[imageAt + 3] = uint8_t(next >> 16);
        f[stampackAt] = 0x69;
        Put<uint16_t>(&f, stampackAt + 4, 64);
        f[stampackAt + 6] = 0x10;
    }
    *out = std::move(f);
    return true;
}

}  // namespace datakit
