/*
 * Checks the glyph cache at two levels: slot order, cell sizes and page pixels are read straight
 * from its accessors, while uploads and draws are counted from recorded Direct3D 8 calls. The
 * fonts are built in memory from a formula, so the expected pixels can be computed instead of
 * stored. Failed assertions are collected as texts in boxes, which lets a test require them or
 * require that there were none.
 */
#include "source/game_objects/ui/patchworkfont.h"

#include "source/utilities/system_init/platformtestenv_test.h"

#include <string>
#include <vector>

#include "cmn/tarn/font.h"
#include "cmn/tarn/shape.h"
#include "source/sim/render/pc/vexlinit.h"
#include "tools/datakit/lib/font.h"
#include "vexl/rendercontext.h"
#include "vexl/viewport.h"

namespace patchworkfont_test {

// Glyphs 'A' to 'Z' in a 4-bit sheet: glyph k is k + 8 wide and k + 6 tall, every pixel index
// (x + y) % 16, so 'M' (k 12) is the largest at 20 x 18.
datakit::FontSpec Letters(int count = 26) {
    datakit::FontSpec s;
    s.longGlyphs = true;
    s.sheet4 = true;
    s.lineHeight = 14;
    s.lineSpacing = 4;
    s.imageWidth = 64;
    s.imageHeight = 64;
    // Sixteen different colours, so a wrong index or a swapped nibble shows up in the copied
    // pixel.
    for (uint32_t i = 0; i < 16; ++i) s.clut.push_back(0x12345678u * (i + 1));
    s.pixels.resize(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) s.pixels[size_t(y * 64 + x)] = uint8_t((x + y) % 16);
    for (int k = 0; k < count; ++k) {
        datakit::FontGlyphSpec g;
        g.code = uint16_t('A' + k);
        g.width = uint8_t(std::min(k, 12) + 8);
        g.height = uint8_t(std::min(k, 12) + 6);
        // The glyph rectangles overlap and repeat after six letters, but the largest still ends
        // inside the 64 x 64 sheet, at 24 + 20 and 40 + 18.
        g.x = uint16_t(k % 2 * 24);
        g.y = uint16_t(k % 3 * 20);
        g.advance = 10;
        s.glyphs.push_back(g);
    }
    return s;
}

class PatchworkFontTest : public PlatformEnv {
protected:
    void SetUp() override {
        PlatformEnv::SetUp();
        Start();
        ASSERT_NE(gVexlDisp, nullptr);
        view = gVexlDisp->NewViewPort();
        view->SetShape(0, 0, 640, 480, 0, 1);
        // Messages raised during start-up are dropped, so the tests see only their own.
        boxes.clear();
    }
    void TearDown() override {
        gVexlDisp->DeleteViewPort(view);
        D3D8Rec::Enable(false);
        PlatformEnv::TearDown();
    }
    // The returned font points into the image member, so it holds only until the next Build.
    const FONT* Build(const datakit::FontSpec& face) {
        std::string error;
        EXPECT_TRUE(datakit::FontBuild(face, &image, &error)) << error;
        return reinterpret_cast<const FONT*>(image.data());
    }
    Vexl::ViewPort* view = nullptr;
    datakit::Bytes image;
};

TEST_F(PatchworkFontTest, CellsTakeTheLargestGlyphAndPagesTheCapacity) {
    const FONT* font = Build(Letters());
    struct Case {
        int pageWidth, pageHeight, capacity;
        int slotsPerPage, pages;
    };
    // Cells of 20 x 18 fit 12 x 14 = 168 times in a 256 page and 6 x 7 = 42 times in a 128 page.
    // Capacity 100 then needs 99 / 42 + 1 = 3 pages, and capacities 1 and 0 still give one.
    for (const Case& c : {Case{256, 256, 100, 168, 1}, Case{256, 256, 169, 168, 2}, Case{128, 128, 100, 42, 3},
                          Case{128, 128, 1, 42, 1}, Case{128, 128, 0, 42, 1}}) {
        PatchworkFont cache(font, c.pageWidth, c.pageHeight, c.capacity);
        EXPECT_EQ(cache.GetCellWidth(), 20);
        EXPECT_EQ(cache.GetCellHeight(), 18);
        EXPECT_EQ(cache.GetSlotsPerPage(), c.slotsPerPage) << c.pageWidth << " " << c.capacity;
        EXPECT_EQ(cache.GetPageCount(), c.pages) << c.pageWidth << " " << c.capacity;
        EXPECT_EQ(cache.GetSlotCount(), c.slotsPerPage * c.pages);
        EXPECT_EQ(cache.GetPage(0).image->type, SHP_4444);
    }
    // Small glyphs keep the 16 x 16 cell.
    PatchworkFont small(Build(Letters(3)), 256, 256, 100);
    // The three letters reach only 10 x 8, below the starting size.
    EXPECT_EQ(small.GetCellWidth(), 16);
    EXPECT_EQ(small.GetCellHeight(), 16);
}

TEST_F(PatchworkFontTest, ACachedGlyphIsItsSheetThroughTheColourTable) {
    const FONT* font = Build(Letters());
    PatchworkFont cache(font, 128, 128, 20);
    cache.CacheGlyph('B', font);  // k 1: 9 x 7 at (24, 20)
    const PatchworkSlot* slot = cache.GetFront();
    EXPECT_EQ(slot->code, 'B');
    EXPECT_EQ(slot->x, 0);
    EXPECT_EQ(slot->width, 9);
    EXPECT_EQ(slot->height, 7);
    EXPECT_EQ(slot->advance, 10);
    const SHAPE* page = cache.GetPage(0).image;
    EXPECT_EQ(cache.GetPage(0).changed, 1);
    const uint8_t* pixels = SHAPE_data(page);
    // One row and one column more than the 9 x 7 glyph, to show that the copy stops at its edge
    // and leaves zero there.
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 10; ++c) {
            uint16_t expected = 0;
            if (r < 7 && c < 9) {
                // The sheet's index at the glyph's corner is (24 + 20) % 16 = 12, and entry 12 of
                // the table is 0x12345678 times 13.
                const uint32_t argb = 0x12345678u * uint32_t((24 + c + 20 + r) % 16 + 1);
                expected = uint16_t((argb >> 28) << 12 | ((argb >> 20) & 15) << 8 | ((argb >> 12) & 15) << 4 |
                                    ((argb >> 4) & 15));
            }
            const uint8_t* at = pixels + r * SHAPE_rowbytes(page) + c * 2;
            EXPECT_EQ(uint16_t(at[0] | at[1] << 8), expected) << r << "," << c;
        }
}

TEST_F(PatchworkFontTest, SlotsAreReusedLeastRecentlyUsedFirst) {
    const FONT* font = Build(Letters());
    PatchworkFont cache(font, 64, 64, 2);  // 3 x 3 cells of 20 x 18: nine slots
    ASSERT_EQ(cache.GetSlotCount(), 9);
    for (char c : std::string("ABCDEFGHI")) cache.CacheGlyph(uint16_t(c), font);
    cache.GetSlot('A', font);  // A is used again: B is now the oldest
    cache.CacheGlyph('J', font);
    const PatchworkSlot* j = cache.GetFront();
    EXPECT_EQ(j->code, 'J');
    // B was the second glyph cached, so its cell is the second in the top row, one cell width of
    // 20 from the left.
    EXPECT_EQ(j->x, 20) << "B's cell";
    std::string order;
    for (const PatchworkSlot* s = cache.GetFront(); s; s = s->next) order += char(s->code);
    EXPECT_EQ(order, "JAIHGFEDC");
    // No glyph: no slot.
    EXPECT_EQ(cache.GetSlot('z', font), nullptr);
}

TEST_F(PatchworkFontTest, AGlyphLargerThanTheCellIsCut) {
    datakit::FontSpec face = Letters(2);  // cells stay 16 x 16 ...
    face.glyphs[1].width = 30;            // ... but are widened by 'B' to 30
    face.glyphs[1].x = 0;
    face.glyphs[0].height = 40;
    PatchworkFont cache(Build(face), 256, 256, 10);
    EXPECT_EQ(cache.GetCellWidth(), 30);
    EXPECT_EQ(cache.GetCellHeight(), 40);
    // A font other than the one the cells were made for.
    datakit::Bytes other;
    std::string error;
    datakit::FontSpec big = Letters(1);
    big.glyphs[0].width = 50;
    big.glyphs[0].height = 50;
    big.glyphs[0].x = big.glyphs[0].y = 0;
    // This font gets a buffer of its own, because Build would overwrite the first font's image
    // while the cache still refers to it.
    ASSERT_TRUE(datakit::FontBuild(big, &other, &error)) << error;
    const FONT* otherFont = reinterpret_cast<const FONT*>(other.data());
    // The 50 x 50 glyph is cut to the 30 x 40 cell, each side on its own.
    cache.CacheGlyph('A', otherFont);
    EXPECT_EQ(cache.GetFront()->width, 30);
    EXPECT_EQ(cache.GetFront()->height, 40);
}

TEST_F(PatchworkFontTest, DrawingTheSameTextTwiceUploadsOnlyOnce) {
    const FONT* font = Build(Letters());
    PatchworkFont cache(font, 128, 128, 20);
    // The view is already open, so an upload has to interrupt it; that makes the EndScene count
    // below meaningful.
    view->BeginView();
    D3D8Rec::Reset();
    D3D8Rec::Enable(true);
    // The text includes a newline, a repeated letter and '?', which has no glyph.
    cache.DrawText(font, "AB\nA?C", view, 10, 10, 1, 1, 0xFFFFFFFF);
    EXPECT_EQ(D3D8Rec::Count("CreateTexture"), 1u);
    const size_t draws = D3D8Rec::Count("DrawPrimitiveUP");
    EXPECT_GE(draws, 1u);
    D3D8Rec::Reset();
    D3D8Rec::Enable(true);
    cache.DrawText(font, "AB\nA?C", view, 10, 10, 1, 1, 0xFFFFFFFF);
    // With all three letters cached no page is marked changed, so nothing is created or locked and
    // the view is not interrupted.
    EXPECT_EQ(D3D8Rec::Count("CreateTexture"), 0u);
    EXPECT_EQ(D3D8Rec::Count("Texture.LockRect"), 0u);
    EXPECT_EQ(D3D8Rec::Count("EndScene"), 0u) << "the view goes on";
    // A new glyph swaps the page's image: one upload.
    D3D8Rec::Reset();
    D3D8Rec::Enable(true);
    cache.DrawText(font, "D", view, 10, 10, 1, 1, 0xFFFFFFFF);
    // Swapping the shape of an existing texture shows up as one new texture.
    EXPECT_EQ(D3D8Rec::Count("CreateTexture"), 1u);
    EXPECT_FALSE(cache.GetPage(0).changed);
    view->EndView();
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(PatchworkFontTest, ATextWithMoreCharactersThanSlotsIsDrawnWhole) {
    const FONT* font = Build(Letters());
    PatchworkFont cache(font, 64, 64, 2);  // nine slots
    view->BeginView();
    // Thirteen letters and one without a glyph: all are drawn, in two runs.
    D3D8Rec::Reset();
    D3D8Rec::Enable(true);
    // J is the tenth distinct glyph and starts the second run, whose J, K, L and M take the cells
    // of A, B, C and D.
    cache.DrawText(font, "ABCDEFGHIJK?LM", view, 0, 0, 1, 1, 0xFFFFFFFF);
    std::string cached;
    for (const PatchworkSlot* s = cache.GetFront(); s; s = s->next) cached += char(s->code);
    EXPECT_EQ(cached, "MLKJIHGFE") << "the second run took the oldest slots";
    // Nine glyphs then four: each run one strip a glyph.
    EXPECT_EQ(D3D8Rec::Count("DrawPrimitiveUP") + D3D8Rec::Count("DrawPrimitive") +
                  D3D8Rec::Count("DrawIndexedPrimitive"),
              13u);
    view->EndView();
}

TEST_F(PatchworkFontTest, ASheetThatIsNotFourBitsAsserts) {
    datakit::FontSpec face = Letters(3);
    face.sheet4 = false;
    // Without a colour table the second assertion is raised as well as the one on depth.
    face.clut.clear();
    face.pixels.assign(64 * 64, 0);
    const FONT* font = Build(face);
    PatchworkFont cache(font, 64, 64, 4);
    cache.CacheGlyph('A', font);
    bool depth = false, clut = false;
    for (const std::string& box : boxes) {
        depth = depth || box.find("font shape needs to be 4 bits per pixel") != std::string::npos;
        clut = clut || box.find("clut not found for font shape") != std::string::npos;
    }
    EXPECT_TRUE(depth);
    EXPECT_TRUE(clut);
    // The slot takes the code even though no pixels are copied from such a sheet.
    EXPECT_EQ(cache.GetFront()->code, 'A') << "and goes on";
}

}  // namespace patchworkfont_test
