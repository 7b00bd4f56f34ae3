/*
 * Rasterises a TrueType face through FreeType into a FontSpec, and can derive a white-letter,
 * black-outline version from it. RenderedFontSpec works in two passes: it renders the glyphs and
 * learns the largest cell, then lays them out sixteen to a row on one sheet. OutlinedFontSpec
 * reads that sheet back and builds a wider one with the glyphs in the same order.
 * WriteRenderedDemoFonts hands both to WriteDemoFonts as callbacks.
 */
#include "tools/datakit/lib/fontrender.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

namespace datakit {

const char kDemoFaceFile[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

namespace {

// One glyph between the two passes. Top counts down from the top of the line, not up from the
// baseline, and alpha holds width * height bytes without row padding.
struct Rendered {
    int code = 0;
    int width = 0, height = 0, left = 0, top = 0, advance = 0;
    std::vector<uint8_t> alpha;
};

struct Library {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    // The face belongs to the library, so it is released first. The null checks cover an early
    // return after a failed open.
    ~Library() {
        if (face) FT_Done_Face(face);
        if (lib) FT_Done_FreeType(lib);
    }
};

}  // namespace

bool RenderedFontSpec(const std::string& faceFile, int size, bool sheet4, FontSpec* out, std::string* error) {
    Library ft;
    if (FT_Init_FreeType(&ft.lib) || FT_New_Face(ft.lib, faceFile.c_str(), 0, &ft.face)) {
        if (error) *error = "cannot open the font face " + faceFile;
        return false;
    }
    // The line (ascent plus descent) fills SIZE pixels: the em is the matching part of it.
    const double ascender = ft.face->ascender, descender = -double(ft.face->descender);
    // With 2048 units per em, ascender 1900, descender -500 and size 16, the em is 16 * 2048 /
    // 2400 = 13.65, rounded to 14; the ascent below is then 1900 * 14 / 2048, rounded to 13.
    const int em = std::max(2, int(std::lround(size * ft.face->units_per_EM / (ascender + descender))));
    if (FT_Set_Pixel_Sizes(ft.face, 0, FT_UInt(em))) {
        if (error) *error = "the font face has no size " + std::to_string(em);
        return false;
    }
    const int ascent = int(std::lround(ascender * em / ft.face->units_per_EM));

    std::vector<Rendered> glyphs;
    int cellWidth = 1, cellHeight = 1;
    for (int code = 32; code <= 255; ++code) {
        if (code >= 127 && code < 160) continue;
        const FT_UInt index = FT_Get_Char_Index(ft.face, FT_ULong(code));
        // Index 0 means the face has no such character, so the code is left out; the space is kept
        // whatever its index.
        if (!index && code != ' ') continue;
        if (FT_Load_Glyph(ft.face, index, FT_LOAD_DEFAULT) || FT_Render_Glyph(ft.face->glyph, FT_RENDER_MODE_NORMAL))
            continue;
        const FT_GlyphSlot slot = ft.face->glyph;
        Rendered r;
        r.code = code;
        r.width = int(slot->bitmap.width);
        r.height = int(slot->bitmap.rows);
        r.left = slot->bitmap_left;
        // FreeType measures bitmap_top up from the baseline: with ascent 13 and bitmap_top 10 the
        // glyph starts 3 rows below the top of the line.
        r.top = ascent - slot->bitmap_top;
        // Advances come in 1/64 pixel; adding 32 rounds to the nearest, so 544 (8.5 pixels) gives
        // 9.
        r.advance = int((slot->advance.x + 32) >> 6);
        if (r.width > 255 || r.height > 255 || r.advance > 127) {
            if (error) *error = "font size too large for the glyph records";
            return false;
        }
        // The next load reuses the glyph slot, so the pixels are copied out now, row by row
        // because the pitch can differ from the width.
        r.alpha.resize(size_t(r.width) * r.height);
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x)
                r.alpha[size_t(y) * r.width + x] = slot->bitmap.buffer[y * slot->bitmap.pitch + x];
        // The extra pixel leaves an empty column and row between neighbours on the sheet.
        cellWidth = std::max(cellWidth, r.width + 1);
        cellHeight = std::max(cellHeight, r.height + 1);
        glyphs.push_back(std::move(r));
    }

    FontSpec s;
    s.longGlyphs = true;
    s.sheet4 = sheet4;
    s.height = size;
    s.lineHeight = uint8_t(std::min(ascent, 255));
    s.lineSpacing = uint8_t(std::max(0, size - ascent));
    const int perRow = 16, rows = (int(glyphs.size()) + perRow - 1) / perRow;
    // Cards may want power-of-two widths; the driver pads the height itself.
    s.imageWidth = 16;
    while (s.imageWidth < perRow * cellWidth) s.imageWidth *= 2;
    s.imageHeight = std::max(1, rows * cellHeight);
    s.pixels.assign(size_t(s.imageWidth) * s.imageHeight, 0);
    // Each entry is white and only alpha varies; 15 * 17 = 255 makes index 15 opaque.
    if (sheet4)
        for (uint32_t i = 0; i < 16; ++i) s.clut.push_back((i * 17) << 24 | 0xFFFFFFu);
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const Rendered& r = glyphs[i];
        FontGlyphSpec g;
        g.code = uint16_t(r.code);
        g.width = uint8_t(r.width);
        g.height = uint8_t(r.height);
        g.x = uint16_t(int(i) % perRow * cellWidth);
        g.y = uint16_t(int(i) / perRow * cellHeight);
        g.advance = r.advance;
        g.xoffset = int8_t(std::clamp(r.left, -128, 127));
        g.yoffset = int8_t(std::clamp(r.top, -128, 127));
        s.glyphs.push_back(g);
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x) {
                const uint8_t a = r.alpha[size_t(y) * r.width + x];
                // Rounds to the nearest of 16 steps: alpha 8 becomes 0, 9 becomes 1 and 255
                // becomes 15.
                s.pixels[size_t(g.y + y) * s.imageWidth + g.x + x] = sheet4 ? uint8_t((a + 8) / 17) : a;
            }
    }
    *out = std::move(s);
    return true;
}

// Keeps the codes and line metrics of the input and replaces sheet, cells and glyph boxes. The
// input sheet may be 8-bit or 4-bit.
FontSpec OutlinedFontSpec(const FontSpec& in, float radius) {
    const int r = int(std::ceil(radius));
    FontSpec s = in;
    s.sheet4 = false;
    s.clut.clear();
    s.pixels.clear();
    s.argb = true;
    int cellWidth = 1, cellHeight = 1;
    for (const FontGlyphSpec& g : in.glyphs) {
        cellWidth = std::max(cellWidth, g.width + 2 * r + 1);
        cellHeight = std::max(cellHeight, g.height + 2 * r + 1);
    }
    const int perRow = 16, rows = (int(in.glyphs.size()) + perRow - 1) / perRow;
    s.imageWidth = 16;
    while (s.imageWidth < perRow * cellWidth) s.imageWidth *= 2;
    s.imageHeight = std::max(1, rows * cellHeight);
    s.argbPixels.assign(size_t(s.imageWidth) * s.imageHeight, 0);
    // Coordinates are relative to the glyph's own box. Outside it reads as clear, so the disc
    // below can reach past the letter without picking up a neighbour.
    auto alpha = [&in](const FontGlyphSpec& g, int x, int y) -> float {
        if (x < 0 || y < 0 || x >= g.width || y >= g.height || in.pixels.empty()) return 0.0f;
        const uint8_t v = in.pixels[size_t(g.y + y) * in.imageWidth + g.x + x];
        return in.sheet4 ? float(v) / 15.0f : float(v) / 255.0f;
    };
    for (size_t i = 0; i < in.glyphs.size(); ++i) {
        const FontGlyphSpec& from = in.glyphs[i];
        FontGlyphSpec& g = s.glyphs[i];
        g.x = uint16_t(int(i) % perRow * cellWidth);
        g.y = uint16_t(int(i) / perRow * cellHeight);
        // Each letter steps on by its outline too, so the outlines of neighbours and the gap of
        // a space stay apart.
        g.advance = from.advance + r;
        if (from.width == 0 || from.height == 0) continue;
        g.width = uint8_t(std::min(255, from.width + 2 * r));
        g.height = uint8_t(std::min(255, from.height + 2 * r));
        // The box grew by r on each side, so it moves back by r and the letter itself stays where
        // it was.
        g.xoffset = int8_t(std::clamp(from.xoffset - r, -128, 127));
        g.yoffset = int8_t(std::clamp(from.yoffset - r, -128, 127));
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x) {
                // The outline's cover: the letter's, spread over a disc of the radius,
                // fading over its last pixel.
                float outline = 0.0f;
                for (int dy = -r; dy <= r; ++dy)
                    for (int dx = -r; dx <= r; ++dx) {
                        const float d = std::sqrt(float(dx * dx + dy * dy));
                        // With radius 2.67, a letter pixel 2 away counts fully and one 3 away
                        // counts 0.17.
                        const float weight = std::clamp(radius + 0.5f - d, 0.0f, 1.0f);
                        outline = std::max(outline, weight * alpha(from, x - r + dx, y - r + dy));
                    }
                // The white letter laid over the black outline, its half-covered edge still
                // white: a small face scaled up keeps pixels of the text's own colour.
                const float letter = alpha(from, x - r, y - r);
                const float cover = letter + outline * (1.0f - letter);
                if (cover <= 0.0f) continue;
                const uint32_t a = uint32_t(std::lround(cover * 255.0f));
                // Doubled before the cap: over a full outline, letter 0.5 gives white and 0.25
                // gives grey 128.
                const uint32_t c = uint32_t(std::lround(std::min(1.0f, 2.0f * letter / cover) * 255.0f));
                s.argbPixels[size_t(g.y + y) * s.imageWidth + g.x + x] = a << 24 | c << 16 | c << 8 | c;
            }
    }
    return s;
}

bool WriteRenderedDemoFonts(const std::string& folder, const std::string& faceFile, std::string* error) {
    const auto plain = [&faceFile](int size, bool sheet4, FontSpec* out, std::string* err) {
        return RenderedFontSpec(faceFile, size, sheet4, out, err);
    };
    // The HUD's faces are never patchwork: 32-bit sheets in either folder.
    const auto outlined = [&faceFile](int size, bool, FontSpec* out, std::string* err) {
        FontSpec face;
        if (!RenderedFontSpec(faceFile, size, false, &face, err)) return false;
        *out = OutlinedFontSpec(face, float(size) / 6.0f);
        return true;
    };
    return WriteDemoFonts(folder, error, plain, outlined);
}

}  // namespace datakit
