// The bitmap-font ("FNT") writer: 72-byte header and the font driver's parameter words up to byte
// 128, glyph records sorted by code (12 bytes, or
// 16 with a kerning index), the kerning table and the glyph image as a shape record.
#pragma once

#include <cstdint>
#include <functional>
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
    // A 4-bit sheet instead: indices into a colour table of up to 16 0xAARRGGBB entries,
    // attached to the image.
    bool sheet4 = false;
    std::vector<uint32_t> clut;
    std::vector<uint8_t> pixels;  // one value a pixel, row by row (alpha or index); empty: zeros
    // A 32-bit sheet instead: one 0xAARRGGBB value a pixel, for glyphs with colours of their own
    // (light letters in a dark outline, which the text colour tints alike).
    bool argb = false;
    std::vector<uint32_t> argbPixels;
    bool stampack = true;                   // room for the texture record after the image
    std::vector<FontGlyphSpec> glyphs;
    std::vector<FontKernSpec> kerns;
    int64_t glyphOffset = -1;  // -1: where the writer puts the table (another value corrupts it)
};

bool FontBuild(const FontSpec& def, Bytes* out, std::string* error);

// The demo face at one size: the printable characters and 127, each glyph a solid box of
// size * 3 / 5 by size pixels (full alpha, or index 15 of a white-to-clear ramp on a 4-bit
// sheet), 16 to a row of a sheet whose width is a power of two.
FontSpec DemoFontSpec(int size, bool sheet4);
// What draws a face at one size; empty: the solid boxes of DemoFontSpec.
using FontSpecMaker = std::function<bool(int size, bool sheet4, FontSpec* out, std::string* error)>;
// One face at several sizes: FOLDER/BASEnn.ffn with the size in two digits.
bool WriteFontFace(const std::string& folder, const std::string& base, const std::vector<int>& sizes, bool sheet4,
                   std::string* error, const FontSpecMaker& make = {});

// A section of "fonts.ini": fontN with its font file (no extension), patchwork flag and load time.
struct FontsIniEntry {
    int section = 0;
    std::string fontFile;
    int patchwork = 0;
    int when = 0;
};
std::string FontsIniText(const std::vector<FontsIniEntry>& entries);
// The demo front end's fonts: "fonts.ini" and the faces it names, in FOLDER and FOLDER/Korean:
// "arial" at 12 and 16 pixels, drawn by `make`, and the race HUD's "hud" at the same sizes, drawn
// by `hudMake` (the HUD's texts lie over the moving scene, so the demo draws them outlined); and
// the patchwork font test's face, FOLDER/Korean/arial16bi.ffn.
bool WriteDemoFonts(const std::string& folder, std::string* error, const FontSpecMaker& make = {},
                    const FontSpecMaker& hudMake = {});

}  // namespace datakit
