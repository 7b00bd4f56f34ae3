// The graphics library's font driver: every platform font gets a texture made from its glyph
// shape (converted first when the card cannot use it as it is), each glyph of a string becomes
// a screen-space quad, and a string's quads go to the card in one indexed draw.
//
// The driver keeps 24 parameter words per font. Font files reserve them from byte 32 on (the
// glyph table starts at 128 or later); a font whose tables start earlier, like the built-in
// one, keeps the words its header has no room for in the driver instead, so its glyphs are
// never overwritten.
#pragma once

#include <cstdint>

struct FONT;
struct FONTDRAWENTRY;
struct FONTDRIVER;
struct FONTDRIVEREXT;
struct FONTGLYPH;
struct SHAPE;

namespace VexlFont {

enum {
    kParamColour = 0,
    kParamZ = 2,
    kParamRhw = 3,
    kParamUOffset = 4,
    kParamVOffset = 5,
    kParamXScale = 6,
    kParamYScale = 7,
    kParamFilter = 10,  // 1 linear, else point
    kParamDepth = 11,   // 0 no depth, 1 less-or-equal with writes, else unchanged
    kParamTAR = 20,
    kParamConvertedShape = 21,
    kParamInvHeight = 22,
    kParamInvWidth = 23,
    kNumParams = 24,
};
// Bytes of a font record from which its tables may start without meeting the parameters.
enum { kReservedHeader = 32 + 4 * kNumParams };

void FONT5_drawchar(FONT* font, const FONTGLYPH* glyph, float x, float y);
void FONT5_begin(FONT* font);
void FONT5_end(FONT* font);
void FONT5_createfont(FONT* font);
void FONT5_destroyfont(FONT* font);
void FONT5_drawlist_build(FONT* font, const FONTDRAWENTRY* entries, int count);

// The shape format unusable glyph shapes are converted to; 0 takes the render context's.
void SetConvertShapeType(uint32_t type);
uint32_t GetConvertShapeType();

// Indexes outside 0..23 are refused: false, or 0.
bool SetParam(FONT* font, int index, uint32_t value);
uint32_t GetParam(const FONT* font, int index);
float GetParamFloat(const FONT* font, int index);

// The table installed with FONT_installdriver, and its extension record (not installed).
const FONTDRIVER* GetDriver();
const FONTDRIVEREXT* GetDriverExt();

// Live fonts, and whether the shared vertex and index arrays exist (for tests).
int GetLiveFonts();
bool HasArrays();

}  // namespace VexlFont

// The shape converted to the driver's convert type, its height padded with zero rows to a power
// of two, one level; the allocation keeps its size in the word before the shape.
SHAPE* FONT_convertshapetype(SHAPE* shape);
