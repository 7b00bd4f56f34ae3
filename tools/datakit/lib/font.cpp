/*
 * Lays out a bitmap font as one block of bytes and writes font files and the fonts.ini that lists
 * them. FontBuild turns a FontSpec into the file image: header, glyph records, kerning pairs, then
 * a chain of image records. The spec comes from DemoFontSpec, which draws plain boxes, or from a
 * maker function passed by the caller. WriteDemoFonts runs this path for each face and size and
 * writes fonts.ini last.
 */
#include "tools/datakit/lib/font.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "tools/datakit/lib/inifile.h"

namespace datakit {

namespace {

// Copies with memcpy because `at` need not be aligned for T. Callers name T explicitly, since it
// sets how many bytes are written, and the buffer must already reach past them.
template <typename T>
void Put(Bytes* b, size_t at, T v) {
    std::memcpy(b->data() + at, &v, sizeof v);
}

}  // namespace

// Works out all positions first, checks the spec, then fills a local buffer. `out` is assigned as
// the last step, so a refused spec leaves it untouched. `error` may be null.
bool FontBuild(const FontSpec& def, Bytes* out, std::string* error) {
    std::vector<FontGlyphSpec> glyphs = def.glyphs;
    std::sort(glyphs.begin(), glyphs.end(), [](auto& a, auto& b) { return a.code < b.code; });
    std::vector<FontKernSpec> kerns = def.kerns;
    // 16-byte records index their own run of pairs: keep each glyph's pairs together.
    std::stable_sort(kerns.begin(), kerns.end(), [](auto& a, auto& b) { return a.code < b.code; });
    int rec = def.longGlyphs ? 16 : 12;
    // The 24 words from byte 32 are the font driver's: the glyph table starts after them.
    size_t glyphAt = 128, kernAt = glyphAt + glyphs.size() * rec;
    // The 4 is the pair count in front of the pairs, and the rest rounds up to 16. With 96 long
    // glyphs and no pairs, kernAt is 128 + 96 * 16 = 1664 and the image starts at 1680.
    size_t imageAt = (kernAt + 4 + kerns.size() * 4 + 15) & ~size_t(15);
    // The image carries a stampack record: the room where the texture code keeps the record of
    // the texture made from it. A 4-bit sheet has its colour table between the two.
    const size_t rowBytes = def.sheet4 ? (size_t(def.imageWidth) + 1) / 2
                            : def.argb ? size_t(def.imageWidth) * 4
                                       : size_t(def.imageWidth);
    size_t pixelsEnd = imageAt + 16 + rowBytes * def.imageHeight;
    const size_t clutAt = (pixelsEnd + 15) & ~size_t(15);
    const size_t imageEnd = def.sheet4 ? clutAt + 16 + 4 * 16 : pixelsEnd;
    size_t stampackAt = (imageEnd + 15) & ~size_t(15);
    size_t total = def.stampack ? stampackAt + 16 + 64 : imageEnd;
    // An empty pixel list is accepted; otherwise there must be exactly one entry per pixel,
    // whatever the sheet's depth.
    if (!def.pixels.empty() && def.pixels.size() != size_t(def.imageWidth) * def.imageHeight) {
        if (error) *error = "pixel count differs from the image size";
        return false;
    }
    if (def.argb && (def.sheet4 || def.argbPixels.size() != size_t(def.imageWidth) * def.imageHeight)) {
        if (error) *error = "a 32-bit sheet needs one colour a pixel";
        return false;
    }
    // The colour table has room for exactly 16 entries of 4 bytes, so a longer list would run past
    // it.
    if (def.clut.size() > 16) {
        if (error) *error = "a 4-bit sheet has at most 16 colours";
        return false;
    }
    Bytes f(total);
    // A signature shorter than four characters is copied as far as it goes, a longer one is cut.
    std::memcpy(f.data(), def.signature.data(), std::min<size_t>(4, def.signature.size()));
    Put<uint32_t>(&f, 4, uint32_t(total));
    Put<uint16_t>(&f, 8, def.version);
    Put<uint16_t>(&f, 10, uint16_t(glyphs.size()));
    Put<uint32_t>(&f, 12, def.longGlyphs ? 0x40000u : 0u);
    f[18] = def.lineHeight;
    f[19] = def.lineSpacing;
    // A glyphOffset of 0 or more is written as given, while the records themselves still go to
    // byte 128. This lets a caller produce a header that points elsewhere.
    Put<uint32_t>(&f, 20, uint32_t(def.glyphOffset < 0 ? glyphAt : size_t(def.glyphOffset)));
    Put<uint32_t>(&f, 24, uint32_t(kernAt));
    Put<uint32_t>(&f, 28, uint32_t(imageAt));
    Put<int32_t>(&f, 36, def.height);
    Put<float>(&f, 56, def.xScale);
    Put<float>(&f, 60, def.yScale);
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const FontGlyphSpec& g = glyphs[i];
        size_t at = glyphAt + i * rec;
        // A glyph may touch the right or bottom edge but not cross it.
        if (g.x + g.width > def.imageWidth || g.y + g.height > def.imageHeight) {
            if (error) *error = "glyph outside the font image";
            return false;
        }
        Put<uint16_t>(&f, at, g.code);
        f[at + 2] = g.width;
        f[at + 3] = g.height;
        Put<uint16_t>(&f, at + 4, g.x);
        Put<uint16_t>(&f, at + 6, g.y);
        // Long records keep the advance as a signed 16-bit value at byte 14 and leave this byte 0;
        // short ones have just this byte for it.
        f[at + 8] = uint8_t(def.longGlyphs ? 0 : g.advance);
        f[at + 9] = uint8_t(g.xoffset);
        f[at + 10] = uint8_t(g.yoffset);
        // The pairs are sorted by code, so a first index and a count describe a glyph's whole run.
        // With pairs for codes 65, 65 and 86, glyph 86 gets first 2 and count 1.
        int count = 0, first = -1;
        for (size_t k = 0; k < kerns.size(); ++k)
            if (kerns[k].code == g.code) {
                if (first < 0) first = int(k);
                ++count;
            }
        f[at + 11] = uint8_t(count);
        if (def.longGlyphs) {
            // A glyph without pairs also gets index 0, so the count at byte 11 has to be read
            // first.
            Put<uint16_t>(&f, at + 12, uint16_t(first < 0 ? 0 : first));
            Put<int16_t>(&f, at + 14, int16_t(g.advance));
        }
    }
    Put<uint32_t>(&f, kernAt, uint32_t(kerns.size()));
    for (size_t k = 0; k < kerns.size(); ++k) {
        size_t at = kernAt + 4 + k * 4;
        Put<uint16_t>(&f, at, kerns[k].previous);
        f[at + 2] = uint8_t(kerns[k].amount);
        // Just the low byte of the code fits here.
        f[at + 3] = uint8_t(kerns[k].code);
    }
    f[imageAt] = def.sheet4 ? 0x79 : def.argb ? 0x7D : 0x64;
    Put<uint16_t>(&f, imageAt + 4, uint16_t(def.imageWidth));
    Put<uint16_t>(&f, imageAt + 6, uint16_t(def.imageHeight));
    // The test on argb sits in the loop condition, so colours supplied for another kind of sheet
    // are ignored.
    for (size_t i = 0; def.argb && i < def.argbPixels.size(); ++i)
        Put<uint32_t>(&f, imageAt + 16 + 4 * i, def.argbPixels[i]);
    for (size_t i = 0; i < def.pixels.size(); ++i) {
        const size_t x = i % size_t(def.imageWidth), y = i / size_t(def.imageWidth);
        if (!def.sheet4) {
            f[imageAt + 16 + y * rowBytes + x] = def.pixels[i];
            continue;
        }
        // Two pixels a byte, the even column in the low nibble.
        uint8_t& b = f[imageAt + 16 + y * rowBytes + x / 2];
        // Each step replaces one nibble and keeps the other: pixels 3 and 10 give the byte 0xA3.
        // Only the low four bits of a pixel value count.
        b = uint8_t(x & 1 ? (b & 0x0F) | (def.pixels[i] << 4) : (b & 0xF0) | (def.pixels[i] & 15));
    }
    // Stores the distance to the next record in bytes 1 to 3, low byte first, and leaves the kind
    // in byte 0 alone. A distance of 13072 (0x3310) becomes 10 33 00. Three bytes limit it to less
    // than 16 MiB.
    auto link = [&f](size_t from, size_t to) {
        const uint32_t next = uint32_t(to - from);
        f[from + 1] = uint8_t(next);
        f[from + 2] = uint8_t(next >> 8);
        f[from + 3] = uint8_t(next >> 16);
    };
    // Remembers the end of the chain, so the stampack is linked from the colour table if there is
    // one and from the image if not.
    size_t last = imageAt;
    if (def.sheet4) {
        link(imageAt, clutAt);
        f[clutAt] = 0x2A;
        // States 16 by 1 even when fewer colours are given, matching the room reserved for the
        // table.
        Put<uint16_t>(&f, clutAt + 4, 16);
        Put<uint16_t>(&f, clutAt + 6, 1);
        for (size_t i = 0; i < def.clut.size(); ++i) Put<uint32_t>(&f, clutAt + 16 + 4 * i, def.clut[i]);
        last = clutAt;
    }
    if (def.stampack) {
        link(last, stampackAt);
        f[stampackAt] = 0x69;
        // The same 64 bytes that `total` sets aside behind this record's 16-byte head.
        Put<uint16_t>(&f, stampackAt + 4, 64);
        f[stampackAt + 6] = 0x10;
    }
    *out = std::move(f);
    return true;
}

// Each glyph sits in a cell one pixel wider and taller than itself, so neighbours never touch. For
// size 16 the glyph is 9 by 16, the cell 10 by 17 and the sheet 256 by 102.
FontSpec DemoFontSpec(int size, bool sheet4) {
    FontSpec s;
    s.longGlyphs = true;
    s.sheet4 = sheet4;
    const int width = size * 3 / 5, cellWidth = width + 1, cellHeight = size + 1;
    s.lineHeight = uint8_t(size * 4 / 5);
    s.lineSpacing = uint8_t(size - size * 4 / 5);
    s.height = size;
    // Cards may want power-of-two widths; the driver pads the height itself.
    s.imageWidth = 16;
    while (s.imageWidth < 16 * cellWidth) s.imageWidth *= 2;
    s.imageHeight = 6 * cellHeight;  // codes 32 to 127
    s.pixels.assign(size_t(s.imageWidth) * s.imageHeight, 0);
    // White with rising opacity: entry i has alpha i * 17, so 0 is clear, 8 is 0x88 and 15 is 255.
    // The boxes drawn below use entry 15.
    if (sheet4)
        for (uint32_t i = 0; i < 16; ++i) s.clut.push_back((i * 17) << 24 | 0xFFFFFFu);
    for (int code = 32; code <= 127; ++code) {
        FontGlyphSpec g;
        g.code = uint16_t(code);
        g.width = uint8_t(width);
        g.height = uint8_t(size);
        // Sixteen cells a row: 'A' (65) is number 33, so column 1 of row 2, at x 10 and y 34 for
        // size 16.
        g.x = uint16_t((code - 32) % 16 * cellWidth);
        g.y = uint16_t((code - 32) / 16 * cellHeight);
        g.advance = width + 1;
        s.glyphs.push_back(g);
        // The space keeps its record and advance but stays blank on the sheet.
        if (code == ' ') continue;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < width; ++x) s.pixels[size_t(g.y + y) * s.imageWidth + g.x + x] = sheet4 ? 15 : 255;
    }
    return s;
}

namespace {

// An empty `make` falls back on the demo boxes. The file is written only after FontBuild has
// accepted the spec.
bool WriteFaceFile(const std::string& path, int size, bool sheet4, std::string* error, const FontSpecMaker& make) {
    FontSpec face;
    if (!make)
        face = DemoFontSpec(size, sheet4);
    else if (!make(size, sheet4, &face, error))
        return false;
    Bytes font;
    return FontBuild(face, &font, error) && WriteFile(path, font, error);
}

}  // namespace

bool WriteFontFace(const std::string& folder, const std::string& base, const std::vector<int>& sizes, bool sheet4,
                   std::string* error, const FontSpecMaker& make) {
    for (int size : sizes) {
        // Two digits is what the file name holds, and below 2 the demo glyph would be 0 pixels
        // wide (1 * 3 / 5). The check runs per size, so sizes earlier in the list are already
        // written when a later one is refused.
        if (size < 2 || size > 99) {
            if (error) *error = "font sizes run from 2 to 99";
            return false;
        }
        char name[16];
        std::snprintf(name, sizeof name, "%02d.ffn", size);
        if (!WriteFaceFile(folder + "/" + base + name, size, sheet4, error, make)) return false;
    }
    return true;
}

std::string FontsIniText(const std::vector<FontsIniEntry>& entries) {
    std::vector<IniSection> sections;
    for (const FontsIniEntry& e : entries)
        sections.push_back({"font" + std::to_string(e.section),
                            {{"fontfile", e.fontFile},
                             {"patchwork", std::to_string(e.patchwork)},
                             {"when", std::to_string(e.when)}}});
    return IniText(sections);
}

bool WriteDemoFonts(const std::string& folder, std::string* error, const FontSpecMaker& make,
                    const FontSpecMaker& hudMake) {
    // Each name is a base plus a size without ".ffn", so it has to match a face written below:
    // "arial" with 16 makes arial16.ffn.
    const std::string ini =
        FontsIniText({{0, "arial16", 0, 0}, {1, "arial12", 1, 0}, {2, "hud16", 0, 0}, {3, "hud12", 0, 0}});
    // The chain stops at the first failure, so fonts.ini is written only once the font files are
    // in place. Both "hud" faces use 8-bit sheets from `hudMake`, while the Korean "arial" ones
    // are 4-bit.
    return WriteFontFace(folder, "arial", {12, 16}, false, error, make) &&
           WriteFontFace(folder + "/Korean", "arial", {12, 16}, true, error, make) &&
           WriteFontFace(folder, "hud", {12, 16}, false, error, hudMake) &&
           WriteFontFace(folder + "/Korean", "hud", {12, 16}, false, error, hudMake) &&
           // The patchwork font test of the race's debug readout (option "patchwork").
           WriteFaceFile(folder + "/Korean/arial16bi.ffn", 16, true, error, make) &&
           WriteFile(folder + "/fonts.ini", ini.data(), ini.size(), error);
}

}  // namespace datakit
