#include "tools/datakit/lib/fontrender.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

namespace datakit {

const char kDemoFaceFile[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

namespace {

struct Rendered {
    int code = 0;
    int width = 0, height = 0, left = 0, top = 0, advance = 0;
    std::vector<uint8_t> alpha;
};

struct Library {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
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
        if (!index && code != ' ') continue;
        if (FT_Load_Glyph(ft.face, index, FT_LOAD_DEFAULT) || FT_Render_Glyph(ft.face->glyph, FT_RENDER_MODE_NORMAL))
            continue;
        const FT_GlyphSlot slot = ft.face->glyph;
        Rendered r;
        r.code = code;
        r.width = int(slot->bitmap.width);
        r.height = int(slot->bitmap.rows);
        r.left = slot->bitmap_left;
        r.top = ascent - slot->bitmap_top;
        r.advance = int((slot->advance.x + 32) >> 6);
        if (r.width > 255 || r.height > 255 || r.advance > 127) {
            if (error) *error = "font size too large for the glyph records";
            return false;
        }
        r.alpha.resize(size_t(r.width) * r.height);
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x)
                r.alpha[size_t(y) * r.width + x] = slot->bitmap.buffer[y * slot->bitmap.pitch + x];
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
                s.pixels[size_t(g.y + y) * s.imageWidth + g.x + x] = sheet4 ? uint8_t((a + 8) / 17) : a;
            }
    }
    *out = std::move(s);
    return true;
}

bool WriteRenderedDemoFonts(const std::string& folder, const std::string& faceFile, std::string* error) {
    return WriteDemoFonts(folder, error, [&faceFile](int size, bool sheet4, FontSpec* out, std::string* err) {
        return RenderedFontSpec(faceFile, size, sheet4, out, err);
    });
}

}  // namespace datakit
