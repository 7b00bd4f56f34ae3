// The bitmap-font ("FNT") writer: 72-byte header and the font driver's parameter words up to byte
// 128, glyph records sorted by code (12 bytes, or
// 16 with a kerning index), the kerning table and the glyph image as a shape record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/lib/io.h"

namespace datakit {

struct FontGlyphSpec {
    uint16_t code = 0;
    uint8_t width = 0, height = 0;
    uint16_t x = 0, y = 0;
    int advance = 0;
    int8_t xoffset = 0, yoffset = 0;
};

struct FontKernSpec {
    uint16_t previous = 0;  // the character before
    uint16_t code = 0;      // the glyph the pair moves
    int8_t amount = 0;
};

struct FontSpec {
    std::string signature = "FNTF";
    uint16_t version = 352;
    bool longGlyphs = false;  // 16-byte records
    uint8_t lineHeight = 10, lineSpacing = 0;
    int32_t height = 10;
    float xScale = 1.0f, yScale = 1.0f;
    int imageWidth = 16, imageHeight = 16;  // an 8-bit alpha shape, zeros
    bool stampack = true;                   // room for the texture record after the image
    std::vector<FontGlyphSpec> glyphs;
    std::vector<FontKernSpec> kerns;
    int64_t glyphOffset = -1;  // -1: where the writer puts the table (another value corrupts it)
};

bool FontBuild(const FontSpec& def, Bytes* out, std::string* error);

}  // namespace datakit
