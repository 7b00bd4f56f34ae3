/*
 * Draws text by gathering glyph quads in two shared arrays and handing them to the card as one
 * indexed triangle list. Creating a font makes its texture and writes its drawing constants into
 * the font's parameter words. After that, begin sets the render state and copies those words to
 * gK, each glyph appends four vertices and six indices, and end draws what has been gathered. The
 * state, blend, arrays and gK serve all fonts, so a string has to be ended before the next begin,
 * which resets the counts. The arrays live from the first font's creation until the last font is
 * destroyed.
 */
#include "vexl/font.h"

#include <cstring>
#include <vector>

#include "cmn/tarn/font.h"
#include "cmn/tarn/print.h"
#include "cmn/tarn/shape.h"
#include "pc/tarn/devinfo.h"
#include "port/d3d8/d3d8.h"
#include "vexl/device.h"
#include "vexl/geoprimstate.h"
#include "vexl/immediate.h"
#include "vexl/profiler.h"
#include "vexl/rendercontext.h"
#include "vexl/rendercontrol.h"
#include "vexl/tar.h"
#include "vexl/textureblendstate.h"

namespace VexlFont {

namespace {

// The fields stand in the order kFontFVF declares: a position already in screen space, the diffuse
// colour, one texture coordinate pair. 16 + 4 + 8 bytes give the 28 that is also the stride of the
// draw call.
struct FontVertex {
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(FontVertex) == 28);
const uint32_t kFontFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
static_assert(kFontFVF == 0x144);

FontVertex* gVertices = nullptr;
uint16_t* gIndices = nullptr;
uint32_t gCapacity = 0;  // glyphs the arrays hold
uint32_t gVertexCount = 0;
uint32_t gIndexCount = 0;
int gLiveFonts = 0;
// 0 means not chosen yet: FONT_convertshapetype then takes it from the back buffer's format, and
// the value stays for later fonts.
uint32_t gConvertType = 0;
// One state and one blend for all text, made on first use.
Vexl::GeoPrimState* State() {
    static Vexl::GeoPrimState state;
    return &state;
}
Vexl::TextureBlendState* Blend() {
    static Vexl::TextureBlendState blend;
    return &blend;
}
ProfilerRegion gProfile("VexlFont Driver", 0xFF7FAAAA);

// What begin reads from the font for the whole string.
struct Constants {
    // du and dv are in texels, added to a glyph's place in the texture before invw and invh scale
    // it to the 0 to 1 range.
    float z, rhw, xscale, yscale, du, dv, invw, invh;
    uint32_t colour;
};
Constants gK{};

// Parameter words a font's header cannot hold, kept here for as long as the font lives.
struct SpareWords {
    const FONT* font;
    uint32_t words[kNumParams];
};
std::vector<SpareWords>& Spares() {
    static std::vector<SpareWords> s;
    return s;
}

// True when the glyph, kerning and image data start past the reserved header, so that parameter
// words written there overwrite none of them. An offset of 0 fails the test and sends the font to
// the spare words.
bool Reserves(const FONT* font) {
    return font->glyphoffset >= kReservedHeader && font->kernoffset >= kReservedHeader &&
           font->imageoffset >= kReservedHeader && font->size >= kReservedHeader;
}

// Word i lies at byte 32 + 4 * i: word 9 ends at byte 72, within the header, while word 10 would
// need 76. The pointer may refer into the Spares vector, so use it at once; adding or dropping an
// entry can move the words.
uint32_t* Word(const FONT* font, int index) {
    // Words 0-9 lie in the header every font has.
    if (index * 4 + 32 + 4 <= int(sizeof(FONT)) || Reserves(font))
        return reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(font)) + 32 + 4 * index);
    for (SpareWords& s : Spares())
        if (s.font == font) return &s.words[index];
    // Even a read makes the entry, with its words zeroed, so a spare parameter never set reads as
    // 0.
    Spares().push_back({font, {}});
    return &Spares().back().words[index];
}

// Entries are found by the font's address, so one left behind would pass its words to a later font
// at the same address.
void DropSpares(const FONT* font) {
    auto& s = Spares();
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i].font == font) {
            s.erase(s.begin() + long(i));
            return;
        }
}

// Keeps the bits, not the number: 1.0f is held as the word 0x3F800000.
float AsFloat(uint32_t w) {
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}
uint32_t AsWord(float f) {
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}
void SetFloat(FONT* font, int index, float value) { SetParam(font, index, AsWord(value)); }

Vexl::TAR* FontTAR(const FONT* font) { return reinterpret_cast<Vexl::TAR*>(uintptr_t(GetParam(font, kParamTAR))); }

SHAPE* GlyphShape(FONT* font) {
    return reinterpret_cast<SHAPE*>(reinterpret_cast<uint8_t*>(font) + font->imageoffset);
}

// A power of two has a single bit set: 64 & 63 is 0, but 48 & 47 is 32.
bool IsPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

bool ArraysReady() {
    if (!gVertices) {
        SYS_printf("Failure (1) in Vexl Font Driver\n");
        return false;
    }
    if (!gIndices) {
        SYS_printf("Failure (2) in Vexl Font Driver\n");
        return false;
    }
    return true;
}

// One glyph's quad. A string longer than the arrays hold is drawn in batches: a full batch
// goes to the card before the next glyph is added.
void AddGlyph(const FONTGLYPH* g, float x, float y) {
    // With a capacity of 1024 the 1025th glyph gets here with 4096 vertices waiting. The call
    // zeroes the counts but leaves gK alone, so the string goes on with the same constants.
    if (gVertexCount + 4 > gCapacity * 4) FONT5_end(nullptr);
    const uint32_t n = gVertexCount;
    // The corners run clockwise from the top left, so the two triangles 0-1-3 and 3-1-2 share the
    // diagonal from top right to bottom left.
    const uint16_t quad[6] = {uint16_t(n), uint16_t(n + 1), uint16_t(n + 3), uint16_t(n + 3), uint16_t(n + 1),
                              uint16_t(n + 2)};
    std::memcpy(gIndices + gIndexCount, quad, sizeof quad);
    gIndexCount += 6;
    const float w = float(g->width), h = float(g->height);
    const float ox = float(g->xoffset), oy = float(g->yoffset);
    const float tx = float(g->x) + gK.du, ty = float(g->y) + gK.dv;
    // The scale applies to the glyph's offset and size but not to the pen position: x 100, offset
    // 2, width 10 and scale 2 give left 104 and right 124. The texture coordinates below use the
    // unscaled size.
    const float left = ox * gK.xscale + x, right = (ox + w) * gK.xscale + x;
    const float top = oy * gK.yscale + y, bottom = (oy + h) * gK.yscale + y;
    const float u0 = tx * gK.invw, u1 = (tx + w) * gK.invw;
    const float v0 = ty * gK.invh, v1 = (ty + h) * gK.invh;
    const FontVertex quadv[4] = {{left, top, gK.z, gK.rhw, gK.colour, u0, v0},
                                 {right, top, gK.z, gK.rhw, gK.colour, u1, v0},
                                 {right, bottom, gK.z, gK.rhw, gK.colour, u1, v1},
                                 {left, bottom, gK.z, gK.rhw, gK.colour, u0, v1}};
    std::memcpy(gVertices + n, quadv, sizeof quadv);
    gVertexCount += 4;
}

// The sizes passed to Free come from gCapacity, so it must still hold the value used at
// allocation; the caller clears it afterwards.
void FreeArrays() {
    if (gVertices) Vexl::Free(gVertices, gCapacity * 4 * sizeof(FontVertex));
    if (gIndices) Vexl::Free(gIndices, gCapacity * 6 * sizeof(uint16_t));
    gVertices = nullptr;
    gIndices = nullptr;
    gVertexCount = gIndexCount = 0;
}

const FONTDRIVER kDriver = {FONT5_drawchar, FONT5_begin, FONT5_end, FONT5_createfont, FONT5_destroyfont};
const FONTDRIVEREXT kDriverExt = {28, FONT5_drawlist_build, nullptr, nullptr, {nullptr, nullptr, nullptr}};

}  // namespace

bool SetParam(FONT* font, int index, uint32_t value) {
    if (!font || index < 0 || index >= kNumParams) return false;
    *Word(font, index) = value;
    return true;
}

// A null font or an index out of range gives 0, which can't be told from a stored 0.
uint32_t GetParam(const FONT* font, int index) {
    if (!font || index < 0 || index >= kNumParams) return 0;
    return *Word(font, index);
}

float GetParamFloat(const FONT* font, int index) {
    if (!font || index < 0 || index >= kNumParams) return 0.0f;
    return AsFloat(*Word(font, index));
}

void SetConvertShapeType(uint32_t type) { gConvertType = type; }
uint32_t GetConvertShapeType() { return gConvertType; }
const FONTDRIVER* GetDriver() { return &kDriver; }
const FONTDRIVEREXT* GetDriverExt() { return &kDriverExt; }
int GetLiveFonts() { return gLiveFonts; }
bool HasArrays() { return gVertices && gIndices; }

// A missing device or context is reported but does not stop the creation.
void FONT5_createfont(FONT* font) {
    ++gLiveFonts;
    Vexl::Device* device = Vexl::Device::Get();
    if (!device) SYS_printf("ERROR -- must have created an Vexl::Device to create a font\n");
    if (!device || !device->GetCurrentRenderContext())
        SYS_printf(
            "ERROR -- must have created an Vexl::RenderContext and called ::SetupFrameBuffers to create a font\n");
    SHAPE* shape = GlyphShape(font);
    const uint32_t format = Vexl::TARPrivate::GetTextureFormat(shape);
    Vexl::TAR* tar;
    // The font's own shape is used as it is only when both tests pass; otherwise a converted copy
    // with its height padded to a power of two takes its place.
    if (Vexl::TARPrivate::IsFormatSupported(format) && IsPowerOfTwo(shape->height)) {
        tar = new Vexl::TAR(shape);
    } else {
        SHAPE* converted = FONT_convertshapetype(shape);
        // The font owns the converted shape from here on; the word is what lets FONT5_destroyfont
        // find and free it.
        SetParam(font, kParamConvertedShape, uint32_t(uintptr_t(converted)));
        tar = Vexl::TARExtension::CreateUnsharedTAR(converted);
    }
    SetParam(font, kParamTAR, uint32_t(uintptr_t(tar)));
    // Texture coordinates must be scaled by the shape really in use: a sheet 100 high padded to
    // 128 needs 1/128, not 1/100. An empty side gives 0 instead of a division by zero.
    const SHAPE* used = tar ? tar->GetShape() : nullptr;
    if (!used) used = reinterpret_cast<const SHAPE*>(uintptr_t(GetParam(font, kParamConvertedShape)));
    if (!used) used = shape;
    SetFloat(font, kParamInvWidth, used->width > 0 ? 1.0f / float(used->width) : 0.0f);
    SetFloat(font, kParamInvHeight, used->height > 0 ? 1.0f / float(used->height) : 0.0f);
    // The colour, depth and filter words are not set here and keep what the font already holds.
    SetFloat(font, kParamZ, 0.0f);
    SetFloat(font, kParamRhw, 1.0f);
    SetFloat(font, kParamUOffset, 0.0f);
    SetFloat(font, kParamVOffset, 0.0f);
    SetFloat(font, kParamXScale, 1.0f);
    SetFloat(font, kParamYScale, 1.0f);

    Vexl::GeoPrimState* state = State();
    state->SetPrimitiveType(Vexl::PT_TRIANGLELIST);
    state->SetAlphaBlendMode(Vexl::ABM_BLEND);
    state->SetAlphaTestMethod(Vexl::ATM_GREATER);
    state->SetCullEnable(false);
    state->SetDepthTestMethod(Vexl::DTM_LEQUAL);
    state->SetShading(Vexl::S_GOURAUD);
    state->SetTextureEnable(true);
    state->SetTransparencyMethod(Vexl::TM_ALPHA);
    // Fixed while any font lives, since both arrays are sized from it; 1024 glyphs when the device
    // gives no number.
    if (!gCapacity) gCapacity = device ? device->GetTextCapacity() : 0;
    if (!gCapacity) gCapacity = 1024;
    if (!gVertices) {
        gVertices = static_cast<FontVertex*>(Vexl::Alloc(gCapacity * 4 * sizeof(FontVertex), "FontVertex new[]"));
        if (!gVertices) SYS_printf("VexlFont::FONT5_createfont-- Error allocating memory for font vertices");
    }
    if (!gIndices) {
        gIndices = static_cast<uint16_t*>(Vexl::Alloc(gCapacity * 6 * sizeof(uint16_t), "Font indices"));
        if (!gIndices) SYS_printf("VexlFont::FONT5_createfont-- Error allocating memory for font indices");
    }
    const DEVINFO* info = Vexl::RenderContextExtension::GetDeviceInfo();
    if (!info) SYS_printf("ETTObject::ETTObject -- Cannot create/init Fonts until SetupFrameBuffers has been called\n");
    // Without modulation the stage takes its first argument, the texture alone, and the vertex
    // colour does not tint the text.
    const uint32_t op = info && (info->caps.TextureOpCaps & D3DTEXOPCAPS_MODULATE) ? D3DTOP_MODULATE : D3DTOP_SELECTARG1;
    Blend()->SetStage(0, op, D3DTA_TEXTURE, D3DTA_DIFFUSE, op, D3DTA_TEXTURE, D3DTA_DIFFUSE);
}

void FONT5_begin(FONT* font) {
    // Glyphs added since the last end and not yet drawn are dropped.
    gVertexCount = gIndexCount = 0;
    RenderControl::SetVertexShader(kFontFVF);
    Vexl::TAR* tar = FontTAR(font);
    if (tar) tar->SetFilterMode(GetParam(font, kParamFilter) == 1 ? 2 : 1);
    Vexl::GeoPrimState* state = State();
    const uint32_t depth = GetParam(font, kParamDepth);
    // 0 draws over everything and leaves the depth buffer alone, 1 tests and writes depth. Another
    // value keeps whatever the shared state was last given, by any font.
    if (depth == 0) {
        state->SetZWritesEnable(0);
        state->SetDepthTestMethod(Vexl::DTM_ALWAYS);
    } else if (depth == 1) {
        state->SetZWritesEnable(1);
        state->SetDepthTestMethod(Vexl::DTM_LEQUAL);
    }
    state->Apply();
    RenderControl::ResetPixelShader();
    Blend()->Use();
    if (tar) tar->Use();
    Vexl::SetLightingEnable(0);
    Vexl::SetFogEnable(0);
    // Parameters changed after this point take effect at the next begin, not in the string being
    // drawn.
    gK.z = GetParamFloat(font, kParamZ);
    gK.rhw = GetParamFloat(font, kParamRhw);
    gK.xscale = GetParamFloat(font, kParamXScale);
    gK.yscale = GetParamFloat(font, kParamYScale);
    gK.du = GetParamFloat(font, kParamUOffset);
    gK.dv = GetParamFloat(font, kParamVOffset);
    gK.invw = GetParamFloat(font, kParamInvWidth);
    gK.invh = GetParamFloat(font, kParamInvHeight);
    gK.colour = GetParam(font, kParamColour);
}

// Only queues the quad; it reaches the card when a batch fills or at FONT5_end.
void FONT5_drawchar(FONT*, const FONTGLYPH* glyph, float x, float y) {
    if (!ArraysReady()) return;
    AddGlyph(glyph, x, y);
}

void FONT5_drawlist_build(FONT*, const FONTDRAWENTRY* entries, int count) {
    if (!ArraysReady()) return;
    for (int i = 0; i < count; ++i) AddGlyph(entries[i].glyph, entries[i].x, entries[i].y);
}

// The font is not used, which lets AddGlyph flush with a null one. A second call in a row finds no
// vertices and draws nothing.
void FONT5_end(FONT*) {
    RenderControl::SetBaseVertexIndex(0);
    if (gVertexCount && gVertices && gIndices)
        RenderControl::RenderHandBuiltIndexedPrimitive(0, gVertexCount, gVertices, sizeof(FontVertex), gIndexCount,
                                                       gIndices);
    gVertexCount = gIndexCount = 0;
}

void FONT5_destroyfont(FONT* font) {
    Vexl::TAR* tar = FontTAR(font);
    if (!tar) SYS_printf("VexlFont::FONT5_destroyfont -- Error font texture never allocated");
    if (!gVertices) SYS_printf("VexlFont::FONT5_destroyfont -- Error font vertex buffer never allocated");
    if (!gIndices) SYS_printf("VexlFont::FONT5_destroyfont -- Error font index buffer never allocated");
    --gLiveFonts;
    // The texture goes before the converted shape it was made from, which is freed further down.
    Vexl::TAR::Delete(tar, true);
    SetParam(font, kParamTAR, 0);
    if (gLiveFonts <= 0) {
        gLiveFonts = 0;
        FreeArrays();
        gCapacity = 0;
    }
    // The word points 4 bytes into the block, just past the stored size, so both the size and the
    // address to free are found at converted - 4.
    if (uint8_t* converted = reinterpret_cast<uint8_t*>(uintptr_t(GetParam(font, kParamConvertedShape)))) {
        int32_t size;
        std::memcpy(&size, converted - 4, 4);
        if (size < 1)
            SYS_printf("Internal Error: Trying to free a block of memory with a non-positive size.\n");
        else
            Vexl::Free(converted - 4, uint32_t(size));
        SetParam(font, kParamConvertedShape, 0);
    }
    // Has to come last: the parameter calls above would make the spare entry anew.
    DropSpares(font);
}

}  // namespace VexlFont

// Returns a shape inside a single block: 4 bytes of size, the 16-byte header, the pixels, a 4-byte
// tag. The caller owns it and must free from 4 bytes before the returned pointer. Null when there
// is no shape, or when the conversion or allocation fails.
SHAPE* FONT_convertshapetype(SHAPE* shape) {
    if (!shape) return nullptr;
    if (!VexlFont::gConvertType) {
        Vexl::Device* device = Vexl::Device::Get();
        Vexl::RenderContext* context = device ? device->GetCurrentRenderContext() : nullptr;
        if (context) VexlFont::gConvertType = Vexl::TARPrivate::GetShapeFormat(context->GetBackBufferFormat());
    }
    SHAPE* temp = SHAPE_converttype(shape, int(VexlFont::gConvertType));
    if (!temp) return nullptr;
    const int width = temp->width, height = temp->height;
    // Only the height is padded, 100 to 128 for example; the width stays as converted.
    int padded = height;
    if (!VexlFont::IsPowerOfTwo(height)) {
        padded = 2;
        while (padded < height) padded *= 2;
    }
    const uint32_t row = uint32_t(SHAPE_bpp(temp) * width / 8);
    const uint32_t pixels = row * uint32_t(padded);
    const uint32_t total = 4 + 16 + pixels + 4;
    uint8_t* block = static_cast<uint8_t*>(Vexl::Alloc(total, "FONT_convertshapetype - Shape"));
    if (!block) {
        SHAPE_destroy(temp);
        return nullptr;
    }
    // Leaves the padding rows below the image zero, as only the original rows are copied in.
    std::memset(block, 0, total);
    // Equal to total, the whole block: at 16 bits, 100 x 100 padded to 128 rows is 25600 bytes of
    // pixels and 25624 in all.
    const int32_t size = int32_t(pixels + 24);
    std::memcpy(block, &size, 4);
    SHAPE* out = reinterpret_cast<SHAPE*>(block + 4);
    out->type = uint8_t(VexlFont::gConvertType);
    out->width = int16_t(width);
    out->height = int16_t(padded);
    // One level only: the pixels held are level 0's. Position bits and the swizzle bits come
    // from the converted source; the pixels follow the header.
    out->flags = (temp->flags & 0x0FFF0FFFu) | (temp->flags & 0x6000u);
    out->flags &= ~SHAPE_DATAOFFSET;
    std::memcpy(block + 4 + 16 + pixels, "CSHP", 4);
    std::memcpy(block + 4 + 16, SHAPE_data(temp), size_t(row) * size_t(height));
    // Not before this point, since the flags and pixels are read from temp above.
    SHAPE_destroy(temp);
    return out;
}
