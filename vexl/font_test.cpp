// The font driver on the recording software device: converted glyph shapes, the quads of a
// glyph, one draw per string, the shared arrays' life, and text on the screen.
#include "vexl/font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cmn/tarn/font.h"
#include "cmn/tarn/memstd.h"
#include "cmn/tarn/shape.h"
#include "tools/datakit/lib/font.h"
#include "vexl/device.h"
#include "vexl/tar.h"
#include "vexl/testenv_test.h"
#include "vexl/viewport.h"

namespace vexl_font_test {

using namespace vexltest;

struct FontVertex {
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};

class FontDriverTest : public DeviceEnv {
protected:
    std::vector<uint8_t> mHeap = std::vector<uint8_t>(4 << 20);  // shape conversions allocate here

    void SetUp() override {
        DeviceEnv::SetUp();
        MEMCLASS_reset();
        ASSERT_GT(MEM_initadr(mHeap.data(), uint32_t(mHeap.size())), 0u);
        mRc->SetBackBufferDepth(32);
        mRc->SetZBufferDepth(16);
        SetUpFrameBuffers(160, 120);
        VexlFont::SetConvertShapeType(0x6D);
        FONT_installdriver(VexlFont::GetDriver());
    }
    void TearDown() override {
        for (auto& f : mFonts) FONT_destroy(reinterpret_cast<FONT*>(f.data()));
        FONT_installdriver(nullptr);
        MEMCLASS_reset();
        DeviceEnv::TearDown();
    }
    // A datakit font of the glyphs given, its image of that format and size; glyph pixels
    // are set opaque when solid.
    FONT* Make(std::vector<datakit::FontGlyphSpec> glyphs, int width, int height, bool solid = false) {
        datakit::FontSpec def;
        def.glyphs = std::move(glyphs);
        def.imageWidth = width;
        def.imageHeight = height;
        std::string error;
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(datakit::FontBuild(def, &bytes, &error)) << error;
        if (solid) {
            uint32_t imageAt;
            std::memcpy(&imageAt, bytes.data() + 28, 4);
            for (const auto& g : def.glyphs)
                for (int y = g.y; y < g.y + g.height; ++y)
                    std::memset(bytes.data() + imageAt + 16 + size_t(y) * width + g.x, 0xFF, g.width);
        }
        mFonts.push_back(std::move(bytes));
        return FONT_create(mFonts.back().data());
    }
    static std::vector<const D3D8CallRecord*> Draws() {
        std::vector<const D3D8CallRecord*> d;
        for (const D3D8CallRecord& c : D3D8Rec::Calls())
            if (c.name == "DrawIndexedPrimitiveUP") d.push_back(&c);
        return d;
    }
    std::vector<std::vector<uint8_t>> mFonts;
};

TEST_F(FontDriverTest, GlyphShapesWhoseHeightIsNoPowerOfTwoAreConvertedAndPadded) {
    FONT* tall = Make({{'A', 8, 10, 0, 0, 8}}, 256, 100);
    ASSERT_NE(tall, nullptr);
    auto* converted = reinterpret_cast<SHAPE*>(uintptr_t(VexlFont::GetParam(tall, VexlFont::kParamConvertedShape)));
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(converted->type, 0x6D);
    EXPECT_EQ(converted->width, 256);
    EXPECT_EQ(converted->height, 128);
    EXPECT_EQ(SHAPE_levels(converted), 0) << "one level: the pixels held are level 0's";
    const uint8_t* pixels = reinterpret_cast<const uint8_t*>(converted) + 16;
    std::vector<uint8_t> zeros(256 * 2 * 28, 0);
    EXPECT_EQ(std::memcmp(pixels + 256 * 2 * 100, zeros.data(), zeros.size()), 0);
    EXPECT_EQ(std::memcmp(pixels + 256 * 2 * 128, "CSHP", 4), 0);
    EXPECT_EQ(VexlFont::GetParamFloat(tall, VexlFont::kParamInvHeight), 1.0f / 128);
    EXPECT_EQ(VexlFont::GetParamFloat(tall, VexlFont::kParamInvWidth), 1.0f / 256);

    // Only the height is tested: a 100-wide shape the card takes is used as it is.
    FONT* narrow = Make({{'A', 8, 10, 0, 0, 8}}, 100, 128);
    ASSERT_NE(narrow, nullptr);
    const bool a8 = Vexl::TARPrivate::IsFormatSupported(D3DFMT_A8);
    EXPECT_EQ(VexlFont::GetParam(narrow, VexlFont::kParamConvertedShape) == 0, a8);
    EXPECT_NE(VexlFont::GetParam(narrow, VexlFont::kParamTAR), 0u);
    EXPECT_EQ(VexlFont::GetParamFloat(narrow, VexlFont::kParamXScale), 1.0f);
    EXPECT_EQ(VexlFont::GetParamFloat(narrow, VexlFont::kParamRhw), 1.0f);

    EXPECT_FALSE(VexlFont::SetParam(narrow, 24, 1));
    EXPECT_FALSE(VexlFont::SetParam(narrow, -1, 1));
    EXPECT_EQ(VexlFont::GetParam(narrow, 24), 0u);
    EXPECT_EQ(VexlFont::GetParamFloat(narrow, -1), 0.0f);
}

TEST_F(FontDriverTest, AGlyphBecomesAQuadAndAStringOneDraw) {
    FONT* font = Make({{'A', 8, 10, 16, 32, 9, -1, 2}, {'B', 8, 10, 24, 32, 9}}, 256, 256);
    ASSERT_NE(font, nullptr);
    D3D8Rec::Reset();
    D3D8Rec::Enable(true);
    mRc->BeginFrame();
    FONT_drawtext(font, 100, 50, "A");
    FONT_drawtext(font, 0, 0, "");
    FONT_drawtext(font, 0, 0, "ABAB");
    auto draws = Draws();
    ASSERT_EQ(draws.size(), 2u) << "one per string, none for the empty one";
    EXPECT_EQ(draws[0]->args[2], 4u);  // vertices
    EXPECT_EQ(draws[0]->args[3], 2u);  // triangles
    EXPECT_EQ(draws[1]->args[2], 16u);
    EXPECT_EQ(draws[1]->args[3], 8u);
    EXPECT_EQ(draws[0]->args[7], 28u);
    mRc->EndFrame();
    D3D8Rec::Enable(false);

    // The arrays are the driver's and outlive the draw: the first string's quad is gone, so
    // lay it out again and read it before anything else draws.
    VexlFont::FONT5_begin(font);
    VexlFont::FONT5_drawchar(font, FONT_getglyph(font, 'A'), 100, 50);
    D3D8Rec::Reset();
    D3D8Rec::Enable(true);
    mRc->BeginFrame();
    VexlFont::FONT5_end(font);
    draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    const auto* v = reinterpret_cast<const FontVertex*>(uintptr_t(draws[0]->args[6]));
    const float corners[4][4] = {{99, 52, 16, 32}, {107, 52, 24, 32}, {107, 62, 24, 42}, {99, 62, 16, 42}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(v[i].x, corners[i][0]) << i;
        EXPECT_EQ(v[i].y, corners[i][1]) << i;
        EXPECT_EQ(v[i].u, corners[i][2] / 256) << i;
        EXPECT_EQ(v[i].v, corners[i][3] / 256) << i;
        EXPECT_EQ(v[i].rhw, 1.0f);
    }
    const auto* idx = reinterpret_cast<const uint16_t*>(uintptr_t(draws[0]->args[4]));
    EXPECT_EQ(std::vector<uint16_t>(idx, idx + 6), (std::vector<uint16_t>{0, 1, 3, 3, 1, 2}));
    mRc->EndFrame();
    D3D8Rec::Enable(false);
}

TEST_F(FontDriverTest, AStringLongerThanTheArraysIsDrawnInBatches) {
    const uint32_t capacity = mDevice->GetTextCapacity();
    mDevice->SetTextCapacity(2);
    FONT* font = Make({{'A', 8, 10, 0, 0, 9}}, 16, 16);
    ASSERT_NE(font, nullptr);
    D3D8Rec::Reset();
    D3D8Rec::Enable(true);
    mRc->BeginFrame();
    FONT_drawtext(font, 0, 0, "AAAAA");
    std::vector<uint32_t> quads;
    for (const D3D8CallRecord* d : Draws()) quads.push_back(d->args[2] / 4);
    EXPECT_EQ(quads, (std::vector<uint32_t>{2, 2, 1}));
    mRc->EndFrame();
    D3D8Rec::Enable(false);
    mDevice->SetTextCapacity(capacity);
}

TEST_F(FontDriverTest, TheLastFontFreesTheArraysAndTheNextMakesThemAgain) {
    std::vector<FONT*> fonts;
    for (int i = 0; i < 3; ++i) fonts.push_back(Make({{'A', 8, 10, 0, 0, 9}}, 16, 16));
    EXPECT_EQ(VexlFont::GetLiveFonts(), 3);
    EXPECT_EQ(LiveBlocksNamed("FontVertex new[]"), 1);
    EXPECT_EQ(LiveBlocksNamed("Font indices"), 1);
    for (FONT* f : fonts) FONT_destroy(f);
    mFonts.clear();
    EXPECT_EQ(VexlFont::GetLiveFonts(), 0);
    EXPECT_EQ(LiveBlocksNamed("FontVertex new[]"), 0);
    EXPECT_EQ(LiveBlocksNamed("Font indices"), 0);
    EXPECT_EQ(LiveBlocksNamed("Vexl::TAR new"), 0);
    Make({{'A', 8, 10, 0, 0, 9}}, 256, 100);
    EXPECT_EQ(LiveBlocksNamed("FontVertex new[]"), 1);
    EXPECT_EQ(LiveBlocksNamed("FONT_convertshapetype - Shape"), 1);
    FONT_destroy(reinterpret_cast<FONT*>(mFonts.back().data()));
    mFonts.clear();
    EXPECT_EQ(LiveBlocksNamed("FONT_convertshapetype - Shape"), 0);
    // Drawing without arrays reports and draws nothing.
    Reports().clear();
    VexlFont::FONT5_drawchar(nullptr, nullptr, 0, 0);
    EXPECT_EQ(CountReports("Failure (1) in Vexl Font Driver\n"), 1);
}

// The built-in font's glyph table starts where the driver's later words would lie: they are
// kept apart, and its glyphs survive being created, drawn and destroyed.
TEST_F(FontDriverTest, TheBuiltInFontKeepsItsGlyphs) {
    FONT* font = FONT_createdefault();
    ASSERT_NE(font, nullptr);
    const size_t at = font->glyphoffset;
    std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(font) + at, reinterpret_cast<uint8_t*>(font) + at + 64);
    mRc->BeginFrame();
    FONT_drawtext(font, 4, 4, "OK");
    mRc->EndFrame();
    EXPECT_NE(VexlFont::GetParam(font, VexlFont::kParamTAR), 0u);
    EXPECT_EQ(std::memcmp(before.data(), reinterpret_cast<uint8_t*>(font) + at, 64), 0);
    FONT_destroydefault();
    EXPECT_EQ(std::memcmp(before.data(), reinterpret_cast<uint8_t*>(FONT_createdefault()) + at, 64), 0);
    FONT_destroydefault();
}

// "AB" on white: the glyph cells of the alpha image take the text's colour times the image's
// (black: an alpha image has no colour), the gap between them stays white; with
// TZ2_FRAME_DUMP set the frame is written out as well.
TEST_F(FontDriverTest, TextReachesTheScreen) {
    FONT* font = Make({{'A', 6, 8, 0, 0, 8}, {'B', 6, 8, 8, 0, 8}}, 16, 8, true);
    ASSERT_NE(font, nullptr);
    VexlFont::SetParam(font, VexlFont::kParamColour, 0xFFFFFFFF);
    VexlFont::SetParam(font, VexlFont::kParamDepth, 0);
    Vexl::ViewPort* view = mRc->NewViewPort();
    view->SetShape(0, 0, 160, 120, 0, 1);
    view->SetOrthographicScreenSpace(0, 200);
    view->SetClearColour(0xFFFFFFFF);
    mRc->BeginFrame();
    view->BeginView();
    view->ClearViewPort(3);
    FONT_drawtext(font, 20, 30, "AB");
    EXPECT_EQ(BackPixel(23, 34) & 0xFFFFFF, 0u);         // inside A
    EXPECT_EQ(BackPixel(27, 34) & 0xFFFFFF, 0xFFFFFFu);  // the gap
    EXPECT_EQ(BackPixel(31, 34) & 0xFFFFFF, 0u);         // inside B
    EXPECT_EQ(BackPixel(60, 60) & 0xFFFFFF, 0xFFFFFFu);
    view->EndView();
    mRc->EndFrame();
}

}  // namespace vexl_font_test
