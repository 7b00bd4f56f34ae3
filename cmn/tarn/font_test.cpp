/*
 * Checks the font functions by swapping in drivers and a print hook that only record, then
 * comparing the records with expected values. The fixture clears the shared globals and installs
 * the recorder before a test runs, so no test sees what an earlier one recorded. Most fonts are
 * built in memory from a small specification, passed to FONT_create and then drawn, measured or
 * damaged. The hooks append rather than replace, so tests that loop over cases clear the records
 * they compare on each round.
 */
#include "cmn/tarn/font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cmn/tarn/print.h"
#include "cmn/tarn/shape.h"
#include "tools/datakit/lib/font.h"

namespace tarn_font_test {

// Reports are joined without a separator, so a test that triggers several compares one long string
// in print order.
std::string gReports;
void Capture(const char*, const char* text) { gReports += text; }

// Comparison is exact even for the floats. That works because the expected positions are whole
// numbers, which a float holds without rounding.
struct Drawn {
    int code;
    float x, y;
    bool operator==(const Drawn&) const = default;
};
std::vector<Drawn> gDrawn;
std::string gCalls;
std::vector<std::pair<int, int>> gBatches;  // count, first-batch flag (-1: drawlist_build)

void DrawGlyph(FONT*, const FONTGLYPH* g, float x, float y) { gDrawn.push_back({g->code, x, y}); }
void Begin(FONT*) { gCalls += "begin "; }
void End(FONT*) { gCalls += "end "; }
void Created(FONT*) { gCalls += "created "; }
void Destroyed(FONT*) { gCalls += "destroyed "; }
// Lives at namespace scope, so the pointer given to FONT_installdriver stays valid after the test
// that installed it has ended.
const FONTDRIVER kRecorder = {DrawGlyph, Begin, End, Created, Destroyed};

// This hook gets no first-batch flag, so -1 takes its place and tells its batches from those of
// ContextList. The entries also go to gDrawn, so positions can be checked the same way for lists
// and single glyphs.
void ListBuild(FONT*, const FONTDRAWENTRY* e, int count) {
    gBatches.push_back({count, -1});
    for (int i = 0; i < count; ++i) gDrawn.push_back({e[i].glyph->code, e[i].x, e[i].y});
}
void ContextList(FONT*, const FONTDRAWENTRY* e, int count, void*, int first) {
    gBatches.push_back({count, first});
    for (int i = 0; i < count; ++i) gDrawn.push_back({e[i].glyph->code, e[i].x, e[i].y});
}

struct FontTest : testing::Test {
    void SetUp() override {
        SYS_printhook = Capture;
        gReports.clear();
        gDrawn.clear();
        gCalls.clear();
        gBatches.clear();
        FONT_installdriver(&kRecorder);
        // An extension record with null functions replaces whatever list functions an earlier test
        // installed. Otherwise glyphs could go to ListBuild instead of DrawGlyph.
        FONTDRIVEREXT none = {};
        none.size = 4;
        FONT_installdriverext(&none);
    }
    void TearDown() override {
        // The default font is shared between callers. Dropping it here makes the next test that
        // asks for it create it afresh and see the created call.
        FONT_destroydefault();
        SYS_printhook = SYS_fatalhook;
    }

    // Glyphs 'A', 'B', 'V', 'a', 127 as given; 8 wide, advance 8 (or as set).
    static datakit::FontSpec Def(bool longGlyphs = false) {
        datakit::FontSpec s;
        s.longGlyphs = longGlyphs;
        s.imageWidth = 64;
        s.imageHeight = 8;
        int x = 0;
        // 127 must stay last, because a later test pops the last glyph to get a font without it.
        // The cells start at x 0, 8, 16, 24 and 32, all inside the 64-wide image.
        for (int code : {int('A'), int('B'), int('V'), int('a'), 127}) {
            datakit::FontGlyphSpec g;
            g.code = uint16_t(code);
            // The width is smaller than the advance of 8, so a measured rectangle shows which of
            // the two was used for the last glyph.
            g.width = 6;
            g.height = 7;
            g.x = uint16_t(x);
            g.advance = 8;
            g.yoffset = 1;
            s.glyphs.push_back(g);
            x += 8;
        }
        return s;
    }
    // FONT_create works on this buffer in place, so it must outlive the font. A second Make in the
    // same test rebuilds it, and a font made earlier must not be used after that.
    std::vector<uint8_t> data;
    FONT* Make(const datakit::FontSpec& s) {
        std::string error;
        EXPECT_TRUE(datakit::FontBuild(s, &data, &error)) << error;
        return FONT_create(data.data());
    }
};

TEST_F(FontTest, BuiltInFontDrawsAndMeasures) {
    FONT* font = FONT_createdefault();
    ASSERT_NE(font, nullptr);
    // A second call hands back the same font. The single created call expected below shows that
    // the driver is not told twice.
    EXPECT_EQ(FONT_createdefault(), font);
    EXPECT_EQ(gReports, "");
    EXPECT_EQ(gCalls, "created ");
    EXPECT_EQ(font->size, 7568u);
    EXPECT_EQ(font->version, 352);
    // The codes run from 32 to 142 without a gap: 142 - 32 + 1 = 111. This is why 143 is the first
    // code past the end further down.
    EXPECT_EQ(font->count, 111);
    EXPECT_EQ(FONT_getheight(font), 10);
    gCalls.clear();
    FONT_drawtext(font, 10.0f, 20.0f, "AB");
    EXPECT_EQ(gDrawn, (std::vector<Drawn>{{'A', 10, 20}, {'B', 18, 20}}));
    EXPECT_EQ(gCalls, "begin end ");
    float r[4] = {-1, -1, -1, -1};
    FONT_getrect(font, "AB", &r[0], &r[1], &r[2], &r[3]);
    EXPECT_EQ(std::vector<float>(r, r + 4), (std::vector<float>{0, 0, 16, 8}));
    // Every glyph but the space has pixels in its cell of the 128 x 91 image.
    const SHAPE* image = reinterpret_cast<const SHAPE*>(reinterpret_cast<const uint8_t*>(font) + font->imageoffset);
    EXPECT_EQ(image->width, 128);
    EXPECT_EQ(image->height, 91);
    EXPECT_EQ(SHAPE_findclut(image)->type, 0x2A);
    for (int code = 33; code <= 142; ++code) {
        const FONTGLYPH* g = FONT_getglyph(font, code);
        ASSERT_NE(g, nullptr) << code;
        int lit = 0;
        for (int y = 0; y < g->height; ++y)
            for (int x = 0; x < g->width; ++x) {
                // Two pixels share a byte. An even column is the low four bits and an odd one the
                // high four, so column 5 is read with the shift. The parity is that of the image
                // column, not of the column within the glyph.
                const uint8_t* p = SHAPE_getpixeladdress(image, g->x + x, g->y + y, 0);
                lit += ((g->x + x) & 1 ? *p >> 4 : *p & 15) != 0;
            }
        EXPECT_GT(lit, 0) << code;
    }
    const FONTGLYPH* space = FONT_getglyph(font, ' ');
    EXPECT_EQ(space->width, 0);
    EXPECT_EQ(space->yoffset, 9);
    EXPECT_EQ(FONT_getglyph(font, 143), nullptr);
    gCalls.clear();
    FONT_destroydefault();
    EXPECT_EQ(gCalls, "destroyed ");
}

TEST_F(FontTest, LayoutNewlinesFallbacksAndScale) {
    auto def = Def();
    // The line step is the sum of both values, 9 + 1 = 10. A second line drawn from y 7 is
    // therefore at 17, and a third at 27.
    def.lineHeight = 9;
    def.lineSpacing = 1;
    FONT* font = Make(def);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(gReports, "");
    struct {
        const char* text;
        std::vector<Drawn> drawn;
    } cases[] = {
        {"A\nB", {{'A', 5, 7}, {'B', 5, 17}}},
        {"b", {{'B', 5, 7}}},                     // the other case
        {"A?B", {{'A', 5, 7}, {127, 13, 7}, {'B', 21, 7}}},  // then 127
        {"\xC1", {{127, 5, 7}}},                  // 0xC1's other case 0xE1 is missing too
        {"\n\nV", {{'V', 5, 27}}},
    };
    for (auto& c : cases) {
        gDrawn.clear();
        FONT_drawtext(font, 5.0f, 7.0f, c.text);
        EXPECT_EQ(gDrawn, c.drawn) << c.text;
    }
    // Scales move the pen; a fractional line step is cut to whole pixels.
    font->xscale = 2.0f;
    // The step of 10 becomes 10 * 1.25 = 12.5 and is cut to 12, while the advance of 8 doubles to
    // 16.
    font->yscale = 1.25f;
    gDrawn.clear();
    FONT_drawtext(font, 0.0f, 0.0f, "AB\nA");
    EXPECT_EQ(gDrawn, (std::vector<Drawn>{{'A', 0, 0}, {'B', 16, 0}, {'A', 0, 12}}));
    // Without 127 a character with no glyph is skipped.
    auto no127 = Def();
    no127.glyphs.pop_back();
    // This overwrites the buffer behind the first font, so only the new one is used from here on.
    FONT* bare = Make(no127);
    gDrawn.clear();
    FONT_drawtext(bare, 0.0f, 0.0f, "A?B");
    // B follows at 8, so the skipped character does not move the pen either.
    EXPECT_EQ(gDrawn, (std::vector<Drawn>{{'A', 0, 0}, {'B', 8, 0}}));
    EXPECT_EQ(gReports, "");
}

TEST_F(FontTest, KerningWithBothRecordSizes) {
    for (bool longGlyphs : {false, true}) {
        auto def = Def(longGlyphs);
        // The pen runs 0, then 0 + 8 - 2 = 6, 6 + 8 = 14, 14 + 8 + 3 = 25 and 25 + 8 - 1 = 32. The
        // pairs are listed out of glyph order, and V before A differs from A before V.
        def.kerns = {{'B', 'V', 3}, {'A', 'V', -2}, {'V', 'A', -1}};
        FONT* font = Make(def);
        ASSERT_NE(font, nullptr) << longGlyphs;
        gDrawn.clear();
        FONT_drawtext(font, 0.0f, 0.0f, "AVBVA");
        EXPECT_EQ(gDrawn, (std::vector<Drawn>{{'A', 0, 0}, {'V', 6, 0}, {'B', 14, 0}, {'V', 25, 0}, {'A', 32, 0}}))
            << longGlyphs;
        // A pair that is not in the table kerns by 0.
        EXPECT_EQ(FONT_getkern(font, FONT_getglyph(font, 'B'), 'A'), 0);
        float x, w;
        FONT_getrect(font, "AV", &x, nullptr, &w, nullptr);
        EXPECT_EQ(x, 0.0f);
        // V starts at 6 after kerning and is 6 wide, so the width is 12. Its advance of 8 is not
        // counted.
        EXPECT_EQ(w, 12.0f);
    }
    EXPECT_EQ(gReports, "");
}

TEST_F(FontTest, SignatureAndVersionOnlyWarn) {
    // The last signature letter is free, and both ends of the version range are accepted without a
    // report. The cases just outside the range still give a usable font.
    struct {
        const char* signature;
        uint16_t version;
        const char* report;
    } cases[] = {
        {"FNTF", 304, ""},
        {"FNTZ", 399, ""},
        {"FNXF", 352, "FONT_create - UNRECOGNIZED FONT SIGNATURE.\nFOUND FNXF. SIGNATURE SHOULD BE FNTx\n"},
        {"FNTF", 303,
         "FONT_create - Invalid version number 303, version should be between 304 and 399 inclusive\n"},
        {"FNTF", 400,
         "FONT_create - Invalid version number 400, version should be between 304 and 399 inclusive\n"},
    };
    for (auto& c : cases) {
        auto def = Def();
        def.signature = c.signature;
        def.version = c.version;
        gReports.clear();
        FONT* font = Make(def);
        EXPECT_NE(font, nullptr) << c.signature << c.version;
        EXPECT_EQ(gReports, c.report);
    }
}

TEST_F(FontTest, RefusesFontsWhoseTablesLieOutside) {
    // Takes the buffer by value, so each case damages its own copy and the sound font stays as it
    // was.
    auto put = [](std::vector<uint8_t> d, size_t at, uint32_t v) {
        std::memcpy(d.data() + at, &v, 4);
        return d;
    };
    // The table the offset field names moves one byte on, and everything after it with it.
    auto shifted = [](std::vector<uint8_t> d, size_t field) {
        uint32_t at;
        std::memcpy(&at, d.data() + field, 4);
        d.insert(d.begin() + at, 0);
        // Field 4 is the total size and the others are table offsets. The size grows by one in
        // every case, an offset only when its table starts at or after the inserted byte. The font
        // stays consistent except for the odd offset under test.
        for (size_t f : {size_t(4), size_t(20), size_t(24), size_t(28)}) {
            uint32_t v;
            std::memcpy(&v, d.data() + f, 4);
            if (f == 4 || v >= at) ++v;
            std::memcpy(d.data() + f, &v, 4);
        }
        return d;
    };
    auto def = Def(true);
    def.kerns = {{'A', 'V', -2}};
    std::string error;
    std::vector<uint8_t> good;
    ASSERT_TRUE(datakit::FontBuild(def, &good, &error));
    uint32_t glyphs, kern, imageAt;
    std::memcpy(&glyphs, good.data() + 20, 4);
    std::memcpy(&kern, good.data() + 24, 4);
    std::memcpy(&imageAt, good.data() + 28, 4);
    // Each entry differs from the sound font in one respect, so a refusal can be traced to one
    // check. The kerning index is written into the third 16-byte glyph record, which is V.
    std::vector<std::pair<const char*, std::vector<uint8_t>>> bad = {
        {"size below the header", put(good, 4, 40)},
        {"glyph table past the end", put(good, 20, uint32_t(good.size()) - 16)},
        {"kerning table past the end", put(good, 24, uint32_t(good.size()))},
        {"pair count past the end", put(good, kern, 100000)},
        {"kerning index past the pairs", put(good, glyphs + 2 * 16 + 12, 5)},
        {"image past the end", put(good, 28, uint32_t(good.size()) - 8)},
        {"glyph outside the image", put(good, glyphs + 4, 60 | (0 << 16))},
        {"image chain past the end", put(good, imageAt, 0x64 | 0x100000u << 8)},
        {"glyph table at an odd offset", shifted(good, 20)},
        {"kerning table at an odd offset", shifted(good, 24)},
    };
    for (auto& [what, d] : bad) {
        gReports.clear();
        gCalls.clear();
        EXPECT_EQ(FONT_create(d.data()), nullptr) << what;
        EXPECT_NE(gReports.find("FONT_create - CORRUPT FONT"), std::string::npos) << what;
        EXPECT_EQ(gCalls, "") << "the driver never hears of a refused font";
    }
    // The undamaged buffer is accepted, so the refusals above come from the changes made. The
    // returned pointer is the buffer itself, which shows that the font is not copied.
    EXPECT_EQ(FONT_create(good.data()), reinterpret_cast<FONT*>(good.data()));
}

TEST_F(FontTest, RectanglesAndMisuse) {
    FONT* font = Make(Def());
    ASSERT_NE(font, nullptr);
    float r[4] = {1, 1, 1, 1};
    FONT_getrect(font, "", &r[0], &r[1], &r[2], &r[3]);
    EXPECT_EQ(std::vector<float>(r, r + 4), (std::vector<float>(4, 0.0f)));
    FONT_getrectw(font, u"A\nB", &r[0], &r[1], &r[2], &r[3]);
    // y is 1 because of the glyph's yoffset. The width is 6, not 14, because the line break puts B
    // back at the left edge.
    EXPECT_EQ(std::vector<float>(r, r + 4), (std::vector<float>{0, 1, 6, 17}));
    EXPECT_EQ(gReports, "");

    // One font serves the whole table, so a case that changes a field puts it back before it
    // returns. The lambdas capture nothing, which lets them convert to plain function pointers.
    struct {
        void (*call)(FONT*);
        const char* report;
    } cases[] = {
        {[](FONT* f) { FONT_drawtext(f, 0, 0, nullptr); }, "FONT_drawtext - NULL string\n"},
        {[](FONT* f) { FONT_getrect(f, nullptr, nullptr, nullptr, nullptr, nullptr); }, "FONT_getrect - NULL string\n"},
        {[](FONT* f) {
             f->xscale = 0.0f;
             FONT_drawtext(f, 0, 0, "A");
             f->xscale = 1.0f;
         },
         "FONT_drawtext - xScale is 0\n"},
        {[](FONT* f) {
             f->yscale = 0.0f;
             FONT_getrect(f, "A", nullptr, nullptr, nullptr, nullptr);
             f->yscale = 1.0f;
         },
         "FONT_getrect - yScale is 0\n"},
        {[](FONT* f) {
             // FONT_create only warns about such a signature, but the functions called here refuse
             // to work with it, and each reports under its own name.
             f->signature[2] = 'X';
             FONT_drawtext(f, 0, 0, "A");
             FONT_getrect(f, "A", nullptr, nullptr, nullptr, nullptr);
             FONT_getheight(f);
             FONT_drawtextf(f, 0, 0, "%d", 1);
             f->signature[2] = 'T';
         },
         "FONT_drawtext - not a font\nFONT_getrect - not a font\nFONT_getheight - not a font\n"
         "FONT_drawtextf - not a font\n"},
        {[](FONT*) { FONT_destroy(nullptr); }, "FONT_destroy - NULL font\n"},
        {[](FONT* f) { FONT_drawtextf(f, 0, 0, "%s", std::string(9000, 'A').c_str()); },
         "FONT_drawtextf - string too long, max 8192 characters\n"},
    };
    for (auto& c : cases) {
        gReports.clear();
        // Because of this clear, the count after the loop covers the last case only. The long text
        // must therefore stay at the end of the table.
        gDrawn.clear();
        c.call(font);
        EXPECT_EQ(gReports, c.report);
    }
    EXPECT_EQ(gDrawn.size(), 8191u) << "the long text is drawn cut to the buffer";
}

TEST_F(FontTest, DriversAndDrawLists) {
    FONT* font = Make(Def());
    ASSERT_NE(font, nullptr);
    // A null driver is refused; the recorder stays installed.
    FONT_installdriver(nullptr);
    EXPECT_EQ(gReports, "FONT_installdriver - driver is NULL\n");
    FONT_drawtext(font, 0, 0, "A");
    EXPECT_EQ(gDrawn.size(), 1u);

    FONTDRIVEREXT ext = {};
    ext.size = sizeof ext;
    ext.drawlist_build = ListBuild;
    ext.contextlist = ContextList;
    FONT_installdriverext(&ext);
    // 300 glyphs are handed over as 128 + 128 + 44, and only the first batch carries the flag 1.
    std::string text(300, 'A');
    int context = 0;
    gDrawn.clear();
    FONT_buildlist(font, &context, text.c_str());
    EXPECT_EQ(gBatches, (std::vector<std::pair<int, int>>{{128, 1}, {128, 0}, {44, 0}}));
    ASSERT_EQ(gDrawn.size(), 300u);
    // The pen runs on across batches, so the last glyph is at 299 * 8 = 2392.
    EXPECT_EQ(gDrawn[299], (Drawn{'A', 299 * 8, 0}));
    gBatches.clear();
    // With no context the list goes to drawlist_build, and so does plain text once that function
    // is installed.
    FONT_buildlist(font, nullptr, "AB");
    FONT_drawtext(font, 4, 0, "B");
    EXPECT_EQ(gBatches, (std::vector<std::pair<int, int>>{{2, -1}, {1, -1}}));

    // Without a context function the list cannot be handed over: assert, nothing drawn.
    ext.contextlist = nullptr;
    FONT_installdriverext(&ext);
    gBatches.clear();
    FONT_buildlist(font, &context, "A");
    EXPECT_TRUE(gBatches.empty());
    // Extensions of a wrong size are refused after the assert.
    ext.size = 40;
    // If the record were accepted, or the earlier one were kept by pointer, ListBuild would no
    // longer be called. The one batch expected below shows that the previous functions remain in
    // force.
    ext.drawlist_build = nullptr;
    FONT_installdriverext(&ext);
    gBatches.clear();
    FONT_buildlist(font, nullptr, "A");
    EXPECT_EQ(gBatches.size(), 1u);
}

}  // namespace tarn_font_test
