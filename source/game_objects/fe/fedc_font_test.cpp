/*
 * Drives FEDC's font handling from end to end: fonts are read from a freshly written fonts.gdc,
 * selected, measured, laid out by widgets, drawn and saved back. KernFont supplies glyphs with
 * known metrics, so the expected rectangles and positions can be worked out by hand. The fixture
 * writes the font files, restarts the fonts manager under a small texture limit and only then
 * reloads the context, because a font's face number and scale come from the loaded faces. Results
 * show up as return values, back buffer pixels, saved text, or glyph calls caught by a replacement
 * font driver.
 */
#include "source/game_objects/fe/fedc_font.h"

#include "source/utilities/system_init/platformtestenv_test.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/gtext.h"
#include "libs/plexa/include/gui/gui.h"
#include "port/fs/path.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/fe/fedc.h"
#include "source/game_objects/fe/mticker.h"
#include "source/game_objects/ui/texfont.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/utilities/file/textureconversion.h"
#include "source/utilities/system_init/argmanager.h"
#include "tools/datakit/lib/font.h"
#include "tools/datakit/lib/guifrontend.h"
#include "tools/datakit/lib/guiresources.h"
#include "tools/datakit/lib/io.h"
#include "vexl/device.h"
#include "vexl/font.h"

namespace fedc_font_test {

// Glyphs with known metrics and one kerning pair (A then V: -2); ascent 12, descent 4.
datakit::FontSpec KernFont(int sheetWidth) {
    datakit::FontSpec s;
    s.longGlyphs = true;
    s.lineHeight = 12;
    s.lineSpacing = 4;
    // Height is ascent plus descent, 12 + 4 = 16, which puts the baseline at 12 / 16 = 0.75 of it.
    s.height = 16;
    s.imageWidth = sheetWidth;
    s.imageHeight = 16;
    // A 4-bit sheet through a white colour table (an alpha-only sheet would draw black).
    s.sheet4 = true;
    // Alpha i * 17 spreads 0..15 over 0..255: entry 8 is 0x88FFFFFF, entry 15 is 0xFFFFFFFF.
    for (uint32_t i = 0; i < 16; ++i) s.clut.push_back((i * 17) << 24 | 0xFFFFFFu);
    // All pixels are index 15, so a glyph's whole cell draws solid and a pixel inside it can be
    // tested for the text colour.
    s.pixels.assign(size_t(sheetWidth) * 16, 15);
    auto glyph = [&s](int code, int w, int h, int x, int xoff, int yoff, int advance) {
        datakit::FontGlyphSpec g;
        g.code = uint16_t(code);
        g.width = uint8_t(w);
        g.height = uint8_t(h);
        g.x = uint16_t(x);
        g.xoffset = int8_t(xoff);
        g.yoffset = int8_t(yoff);
        g.advance = advance;
        s.glyphs.push_back(g);
    };
    glyph(' ', 2, 1, 0, 0, 0, 4);
    glyph('A', 8, 10, 4, 1, 2, 9);
    glyph('V', 8, 10, 14, 0, 2, 9);
    // Measured in place of a character the font lacks, such as 'q' in the extent test.
    glyph(0x7F, 6, 10, 24, 0, 2, 7);
    // The byte 0xE9 has no glyph here and is measured as this one. Its cell ends at x 32 + 8 = 40,
    // inside the narrower 64-pixel sheet as well.
    glyph(0xC9, 8, 12, 32, 0, 0, 9);
    s.kerns.push_back({'A', 'V', -2});
    return s;
}

// Gives each test a context with five fonts, on a 640 x 480 device whose view and screen
// rectangles are equal, so one view unit is one pixel.
class FEDCFontTest : public PlatformEnv {
protected:
    void SetUp() override {
        PlatformEnv::SetUp();
        Start();
        ASSERT_NE(gVexlDisp, nullptr);
        // Face 0 wants 16 points; the card holds only the sheet of the 12-point file.
        std::string error;
        datakit::Bytes big, small;
        // Both files have the same glyphs and metrics and differ only in sheet width: 128 exceeds
        // the limit of 64 set below, 64 just fits.
        ASSERT_TRUE(datakit::FontBuild(KernFont(128), &big, &error)) << error;
        ASSERT_TRUE(datakit::FontBuild(KernFont(64), &small, &error)) << error;
        ASSERT_TRUE(datakit::WriteFile(Fs_MapPath("FRONTEND\\kern16.ffn"), big, &error));
        ASSERT_TRUE(datakit::WriteFile(Fs_MapPath("FRONTEND\\kern12.ffn"), small, &error));
        const std::string ini = datakit::FontsIniText({{0, "kern16", 0, 0}, {1, "arial16", 0, 0}});
        ASSERT_TRUE(datakit::WriteFile(Fs_MapPath("FRONTEND\\fonts.ini"), ini.data(), ini.size(), &error));
        // Loading divides these scales by face 0's scale of 0.75: Plain and Shadow become 1.0, Big
        // becomes 2.0 by 4.0. "KERN16" tries a name in another case, "nosuch" a face that
        // fonts.ini does not list.
        const std::string gdc = datakit::FontsGdcText({{"Plain", "kern16", 0.75f, 0.75f, ""},
                                                       {"Big", "KERN16", 1.5f, 3.0f, "FEF_BOLD|FEF_UNDERLINE"},
                                                       {"Other", "arial16", 1.0f, 1.0f, ""},
                                                       {"Lost", "nosuch", 1.0f, 1.0f, ""},
                                                       {"Shadow", "kern16", 0.75f, 0.75f,
                                                        "FEF_DROPSHADOW|FEF_BOLD|FEF_STRIKEOUT|FEF_UNDERLINE"}});
        gdcPath = Fs_MapPath((std::string(GIO_GetDataPath()) + "system\\fonts.gdc").c_str());
        ASSERT_TRUE(datakit::WriteFile(gdcPath, gdc.data(), gdc.size(), &error));
        maxWidth = gTextureConversion.mMaxTextureWidth;
        fontsManager()->SystemDeInit();
        // The limit must be low while SystemInit chooses its sheets, and goes back right after so
        // that the rest of the program sees its usual value.
        gTextureConversion.mMaxTextureWidth = 64;
        fontsManager()->SystemInit();
        gTextureConversion.mMaxTextureWidth = maxWidth;
        gVexlDisp->GetSize(&width, &height);
        gVexlDisp->SetSize(640, 480);
        *frontEnd()->GetViewSpace() = GRect(0, 0, 640, 480);
        GUI_SetViewMapping(GRect(0, 0, 640, 480), GRect(0, 0, 640, 480));
        vehicleManager()->SetSimpleModelMode(false);
        dc = new FEDC(gVexlDisp);
        dc->Reload();
    }
    void TearDown() override {
        // The context is deleted while the platform it draws on still exists.
        delete dc;
        std::remove(gdcPath.c_str());
        if (gVexlDisp) gVexlDisp->SetSize(width, height);
        PlatformEnv::TearDown();
    }
    // Lists names and ids in the order EnumFonts reports them. The callback cannot capture, so the
    // vector travels through the first user pointer.
    std::vector<std::pair<std::string, uint32_t>> Fonts() {
        std::vector<std::pair<std::string, uint32_t>> out;
        dc->EnumFonts(
            [](const GUIStr& name, uint32_t id, void* a, void*) {
                static_cast<std::vector<std::pair<std::string, uint32_t>>*>(a)->emplace_back(name.GetAnsi(), id);
            },
            &out, nullptr);
        return out;
    }
    FEDC* dc = nullptr;
    std::string gdcPath;
    uint32_t maxWidth = 0;
    float width = 0, height = 0;
};

// Follows the five fonts from the file into the context. Face 0 runs at 12 / 16 = 0.75, and each
// scale has to be corrected by that.
TEST_F(FEDCFontTest, FontsOfTheFileTakeIdsAndScalesCorrectedForTheLoadedSize) {
    ASSERT_EQ(fontsManager()->GetFaceScale(0), 0.75f);
    const auto fonts = Fonts();
    ASSERT_EQ(fonts.size(), 5u);
    EXPECT_EQ(fonts[0].first, "Plain");
    // Font ids start at 1 and step by 4, so the remainder is 1. Palette ids are multiples of 4,
    // which keeps the two kinds apart.
    EXPECT_EQ(fonts[0].second % 4, 1u);
    EXPECT_EQ(fonts[1].second, fonts[0].second + 4);
    EXPECT_EQ(fonts[2].second, fonts[1].second + 4);
    const uint32_t plain = dc->FindFont("Plain"), big = dc->FindFont("Big");
    EXPECT_EQ(plain, fonts[0].second);
    EXPECT_EQ(dc->FindFont(""), 0u);
    GUIStr name;
    EXPECT_STREQ(dc->GetFontName(name, big).GetAnsi(), "Big");

    dc->SelectFont(plain);
    EXPECT_FLOAT_EQ(dc->GetCurrentFont()->scaleX, 1.0f);
    EXPECT_FLOAT_EQ(dc->GetCurrentFont()->scaleY, 1.0f);
    EXPECT_EQ(dc->GetFontHeight(), 16);
    EXPECT_FLOAT_EQ(dc->GetCurrentFont()->baselineRatio, 0.75f);
    // SelectFont returns the id that was current before, so each of these calls also confirms the
    // selection made by the one before it.
    EXPECT_EQ(dc->SelectFont(big), plain);
    EXPECT_FLOAT_EQ(dc->GetCurrentFont()->scaleX, 2.0f);
    EXPECT_FLOAT_EQ(dc->GetCurrentFont()->scaleY, 4.0f);
    EXPECT_EQ(dc->GetCurrentFont()->style, FEF_BOLD | FEF_UNDERLINE);
    // The face's 16 pixels times the vertical scale of 4.
    EXPECT_EQ(dc->GetFontHeight(), 64);
    EXPECT_EQ(dc->GetCurrentFont()->face, 0) << "face names match in any case";
    EXPECT_EQ(dc->SelectFont(fonts[2].second), big);
    EXPECT_EQ(dc->GetCurrentFont()->face, 1);
    EXPECT_EQ(dc->SelectFont(fonts[3].second), fonts[2].second);
    EXPECT_EQ(dc->GetCurrentFont()->face, 0) << "an unknown face is face 0";
    EXPECT_EQ(dc->SelectFont(12345), fonts[3].second);
    EXPECT_EQ(dc->GetFontHeight(), 16) << "the built-in font has its face's height";
    EXPECT_EQ(dc->GetCurrentFont()->id, 0u) << "an unknown id is the built-in font";

    GUIStr face;
    bool bold = false, underline = false;
    int32_t size = 0;
    // Outputs the caller has no use for may be null.
    EXPECT_TRUE(dc->GetFontInfo(big, &size, &bold, nullptr, &underline, nullptr, nullptr, &face, nullptr, nullptr));
    EXPECT_TRUE(bold);
    EXPECT_TRUE(underline);
    EXPECT_STREQ(face.GetAnsi(), "kern16");
    // Baseline 12 of 16 at scale 4: 48 pixels, 36 points.
    EXPECT_EQ(size, 36);
    // Id 0, the built-in font, cannot be changed, and a size of 0 points is refused.
    EXPECT_FALSE(dc->SetFontInfo(0, 12, false, false, false, false, false, "kern16"));
    EXPECT_FALSE(dc->SetFontInfo(big, 0, false, false, false, false, false, "kern16"));

    std::vector<std::string> faces;
    dc->EnumFontFaces(
        [](const GUIStr& n, void* a, void*) { static_cast<std::vector<std::string>*>(a)->push_back(n.GetAnsi()); },
        &faces, nullptr);
    EXPECT_EQ(faces, (std::vector<std::string>{"kern16", "arial16"}));

    // With the last argument true, an equal description gives back the font already made. With it
    // false, a name can be used once and the second request gives 0.
    const uint32_t reused = dc->CreateFont(12, false, false, false, false, false, "kern16", "", true);
    ASSERT_NE(reused, 0u);
    EXPECT_EQ(dc->CreateFont(12, false, false, false, false, false, "kern16", "", true), reused);
    EXPECT_NE(dc->CreateFont(12, false, false, false, false, false, "kern16", "Named", false), 0u);
    EXPECT_EQ(dc->CreateFont(12, false, false, false, false, false, "kern16", "Named", false), 0u);
}

// Checks measured boxes against the KernFont metrics. A box starts at the first inked pixel, not
// at the pen, hence the x of 1 for text beginning with 'A'.
TEST_F(FEDCFontTest, TextRectanglesFollowTheGlyphsKerningAndFallbacks) {
    dc->SelectFont(dc->FindFont("Plain"));
    struct Case {
        const char* text;
        GRect rect;
    };
    // "AV": 'A' covers 1 to 9, the pen moves 9 and the kerning takes back 2, so 'V' covers 7 to 15
    // and the width is 14. In "A A" the blank, with its top at 0, raises the box to y 0 and height
    // 12.
    for (const Case& c : {Case{"A", GRect(1, 2, 8, 10)}, Case{"AV", GRect(1, 2, 14, 10)},
                          Case{"A A", GRect(1, 0, 21, 12)}, Case{"\n\n", GRect(0, 0, 0, 0)},
                          Case{"\xE9", GRect(0, 0, 8, 12)}, Case{"q", GRect(0, 2, 6, 10)}}) {
        // Starts from values no case expects, so that a call that leaves the rectangle alone
        // fails. Two line feeds must still succeed with an empty box.
        GRect r(-1, -1, -1, -1);
        EXPECT_TRUE(dc->GetTextExtent(c.text, r)) << c.text;
        EXPECT_EQ(r, c.rect) << c.text;
    }
    GRect r;
    EXPECT_TRUE(dc->GetTextExtent(GUIStr(u"AV"), r));
    EXPECT_EQ(r, GRect(1, 2, 14, 10)) << "wide text";
    // Unlike the line feeds, an empty string is reported as not measured.
    EXPECT_FALSE(dc->GetTextExtent("", r));

    int32_t info[6] = {};
    // The outputs are code, width, height, advance, ascent and descent. A line feed has no size of
    // its own but still gives the face's ascent and descent.
    EXPECT_TRUE(dc->GetCharInfo(10, &info[0], &info[1], &info[2], &info[3], &info[4], &info[5]));
    EXPECT_EQ(std::vector<int32_t>(info, info + 6), (std::vector<int32_t>{10, 0, 0, 0, 12, 4}));
    // As a signed code this is -96, which is refused.
    EXPECT_FALSE(dc->GetCharInfo(int32_t(0xFFFFFFA0u), &info[0], &info[1], &info[2], &info[3], &info[4], &info[5]));
    dc->SelectFont(dc->FindFont("Big"));
    EXPECT_TRUE(dc->GetCharInfo('A', &info[0], &info[1], &info[2], &info[3], &info[4], &info[5]));
    // Width 8 x 2, height 10 x 4 and advance 9 x 2 are scaled; ascent and descent stay at the
    // face's 12 and 4.
    EXPECT_EQ(std::vector<int32_t>(info, info + 6), (std::vector<int32_t>{'A', 16, 40, 18, 12, 4}));
}

// The text widget lays out over this context's fonts: where lines wrap and how far apart they
// stand follow the font's measurements.
TEST_F(FEDCFontTest, TextLayoutWrapsAndSpacesLinesByTheFont) {
    dc->MakeCurrent();
    const uint32_t plain = dc->FindFont("Plain");
    dc->SelectFont(plain);
    const int32_t height = dc->GetFontHeight();
    ASSERT_GT(height, 0);
    GRect whole, first;
    ASSERT_TRUE(dc->GetTextExtent("AAA VVV", whole));
    ASSERT_TRUE(dc->GetTextExtent("AAA ", first));
    // Roomy: less than a letter to spare; tight: just the first word and its blank.
    const int32_t roomy = whole.x + whole.width + 5;
    // With these metrics roomy is 1 + 56 + 5 = 62 and tight is 1 + 28 = 29, so "VVV" has to go to
    // a second line.
    const int32_t tight = first.x + first.width;

    GText* text = static_cast<GText*>(GUI_DynamicCast(&GText::ClassName, GUI_CreateByName("GText", nullptr)));
    ASSERT_NE(text, nullptr);
    text->SetFont(plain);
    // One layout: the text and its style, the widget's width and extra line spacing, and the lines
    // expected. A line keeps the blank or line feed it was broken at; with style 0 a line feed
    // breaks nothing.
    struct Case {
        const char* content;
        uint32_t style;
        int32_t width, spacing;
        std::vector<std::string> lines;
    } cases[] = {
        {"AAA VVV", TS_WORDWRAP, roomy, 0, {"AAA VVV"}},
        {"AAA VVV", TS_WORDWRAP, tight, 0, {"AAA ", "VVV"}},
        {"AAAAAAAAAAAA V", TS_WORDWRAP, 20, 3, {"AAAAAAAAAAAA ", "V"}},  // a long word stands alone
        {"A\nV\nA", TS_MULTILINE, 200, 3, {"A\n", "V\n", "A"}},
        {"A\nV", 0, 200, 0, {"A\nV"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        text->SetText(c.content);
        text->SetTextStyle(c.style);
        text->SetLineSpacing(c.spacing);
        text->SetBounds(GRect(0, 0, c.width, 200));
        dc->SelectFont(plain);
        std::vector<std::string> lines;
        std::vector<int32_t> tops;
        GUIStr line;
        GRect rect;
        GTextLineIter iter;
        // The iterator carries the position from GetFirstLine to each GetNextLine, so the same one
        // must be passed throughout.
        for (bool more = text->GetFirstLine(&line, &rect, &iter); more; more = text->GetNextLine(&line, &rect, &iter)) {
            lines.push_back(line.GetAnsi() ? line.GetAnsi() : "");
            tops.push_back(rect.y);
        }
        EXPECT_EQ(lines, c.lines);
        // Tops are compared with each other, not with fixed values: at a spacing of 3 they stand
        // 16 + 3 = 19 apart.
        for (size_t i = 1; i < tops.size(); ++i) EXPECT_EQ(tops[i] - tops[i - 1], height + c.spacing);
        if (!(c.style & TS_MULTILINE)) continue;
        // Shrunk to fit, the text is as tall as its lines.
        text->OnLayout(LAYOUT_SHRINKTOFIT);
        // The spacing counts after the last line too: three lines at spacing 3 give 3 x 19 = 57.
        EXPECT_EQ(text->GetBounds().height, int32_t(c.lines.size()) * (height + c.spacing));
    }
    GUI_Destroy(text);
}

// A full-screen root that draws "AV" in white at 100, 100. It selects its font on the context
// passed to OnDraw, so it does not depend on an earlier selection.
class TextScene : public GUI {
public:
    GUI_DECLARE_CLASS(TextScene, GUI)
    TextScene() : GUI(nullptr) { mBounds = GRect(0, 0, 640, 480); }
    void OnDraw(GDC* dc) override {
        dc->SelectFont(dc->FindFont("Plain"));
        dc->DrawText("AV", 100, 100, GColor(0xFFFFFFFFu), 0);
    }
};

// Takes the whole path from GUI_Render through OnDraw to pixels. GUI_Render is given no context,
// so MakeCurrent has to come first.
TEST_F(FEDCFontTest, DrawnTextReachesTheBackBuffer) {
    dc->MakeCurrent();
    TextScene scene;
    ASSERT_EQ(GUI_Render(&scene), GUI_OK);
    // 'A' covers x 101 to 108, y 102 to 111.
    EXPECT_EQ(vexltest::BackBufferColour(104, 106), 0xFFFFFFFFu);
    // Row 130 is well below the glyphs, so white there would mean the text spilled or the whole
    // screen was filled.
    EXPECT_NE(vexltest::BackBufferColour(104, 130), 0xFFFFFFFFu);
    dc->SelectFont(0);
    EXPECT_EQ(dc->DrawText("", 0, 0, GColor(0xFFFFFFFFu), 0), 0);
}

// In the layout editor a ticker fills itself with its samples; the timed priority one comes
// first and scrolls into the ticker's band, in red, and nothing is drawn outside the band.
TEST_F(FEDCFontTest, ATickerInTheLayoutEditorShowsItsSamples) {
    dc->MakeCurrent();
    TextScene screen;
    auto* ticker = new MTicker;
    ticker->SetBounds(GRect(0, 440, 640, 24));
    ticker->SetFont(dc->FindFont("Plain"));
    // Edit mode is set before Begin, and the nine samples are expected as soon as Begin returns.
    ticker->SetEditMode(true);
    ticker->SetParent(&screen);
    ticker->Begin();
    ASSERT_EQ(ticker->GetPendingCount(), 9u);
    // Stands in for running time: 400 idle steps with a timer tick on every second one, enough to
    // bring the first text into the band.
    for (int pass = 0; pass < 400; ++pass) {
        if (pass % 2 == 0) ticker->OnTimer(ticker->GetTimer());
        ticker->OnIdle(2);
    }
    ASSERT_EQ(GUI_Render(&screen), GUI_OK);
    // Counts pure red pixels in rows top to bottom - 1. The scene's own text is white and does not
    // disturb the count.
    auto redPixels = [](int top, int bottom) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < 640; ++x) n += vexltest::BackBufferColour(uint32_t(x), uint32_t(y)) == 0xFFFF0000u;
        return n;
    };
    EXPECT_GT(redPixels(440, 464), 0);
    EXPECT_EQ(redPixels(0, 440), 0);
    ticker->End();
}

// Saves one font and reads its section back, then tries names that cannot be saved and a context
// with no device.
TEST_F(FEDCFontTest, SavedFontsKeepTheirFaceScalesAndStyle) {
    EXPECT_EQ(dc->SaveFont("Shadow"), 0);
    std::string error;
    datakit::Bytes text;
    ASSERT_TRUE(datakit::ReadFile(gdcPath, &text, &error)) << error;
    const std::string file(text.begin(), text.end());
    const size_t at = file.find("[Shadow]");
    ASSERT_NE(at, std::string::npos) << file;
    // Cutting the text at the heading keeps the sections before it from satisfying the searches.
    const std::string section = file.substr(at);
    EXPECT_NE(section.find("face=kern16"), std::string::npos) << section;
    // The scale written is the corrected one held in memory, 0.75 / 0.75 = 1.
    EXPECT_NE(section.find("scaleX=1.0000"), std::string::npos) << section;
    // The flags come out in ascending bit order, 2, 4, 8, 16, whatever order the file listed them
    // in.
    EXPECT_NE(section.find("style=FEF_BOLD|FEF_STRIKEOUT|FEF_UNDERLINE|FEF_DROPSHADOW"), std::string::npos) << section;
    EXPECT_EQ(dc->SaveFont(""), GUI_NOT_FOUND);
    EXPECT_EQ(dc->SaveFont("Nobody"), GUI_NOT_FOUND);

    // Without a render context nothing is found, listed or measured.
    FEDC none(nullptr);
    none.Reload();
    EXPECT_EQ(none.FindFont("Plain"), 0u);
    // Both enumerations add to this one counter, so it stays 0 only if neither calls back.
    int calls = 0;
    none.EnumFonts([](const GUIStr&, uint32_t, void* a, void*) { ++*static_cast<int*>(a); }, &calls, nullptr);
    none.EnumFontFaces([](const GUIStr&, void* a, void*) { ++*static_cast<int*>(a); }, &calls, nullptr);
    EXPECT_EQ(calls, 0);
    GRect r;
    EXPECT_FALSE(none.GetTextExtent("A", r));
    EXPECT_EQ(none.DrawText("A", 0, 0, GColor(0xFFFFFFFFu), 0), 0);
}

// The font driver's glyph calls, with the colour word at the time of each.
struct GlyphCall {
    float x, y;
    uint32_t colour;
    // Exact float comparison works here: the positions expected, such as 100.75, have exact binary
    // forms.
    bool operator==(const GlyphCall& o) const { return x == o.x && y == o.y && colour == o.colour; }
};
// A global, because the driver's glyph function has no user pointer. Each test clears it before
// installing the recorder.
std::vector<GlyphCall> gGlyphCalls;
void RecordGlyph(FONT* font, const FONTGLYPH*, float x, float y) {
    // The colour is read during the call, since the shadow and text passes set different ones on
    // the same font. Nothing is drawn.
    gGlyphCalls.push_back({x, y, VexlFont::GetParam(font, VexlFont::kParamColour)});
}

// One letter with all four of Shadow's flags shows the order of the passes: shadow first, three
// quarters of a pixel right and down, then the text twice.
TEST_F(FEDCFontTest, ShadowBoldAndLinesFollowTheStyle) {
    const FONTDRIVER recorder = {RecordGlyph, nullptr, nullptr, nullptr, nullptr};
    dc->MakeCurrent();
    dc->BeginFrame();
    dc->SelectFont(dc->FindFont("Shadow"));
    gGlyphCalls.clear();
    FONT_installdriver(&recorder);
    D3D8Rec::Reset();
    // Device calls are recorded for this one draw only. The glyphs go to the recorder instead of
    // the device, so the primitives counted below are the style's lines.
    D3D8Rec::Enable(true);
    const int drawn = dc->DrawText("A", 100, 100, GColor(0x80FFFFFFu), 0);
    D3D8Rec::Enable(false);
    // The driver is shared by the whole program and must be put back before anything else draws
    // text.
    FONT_installdriver(VexlFont::GetDriver());
    EXPECT_EQ(drawn, 1);
    // The shadow is black with the text's alpha; bold draws the text twice.
    EXPECT_EQ(gGlyphCalls, (std::vector<GlyphCall>{{100.75f, 100.75f, 0x80000000u},
                                                   {100.0f, 100.0f, 0x80FFFFFFu},
                                                   {100.0f, 100.0f, 0x80FFFFFFu}}));
    const FONT* font = fontsManager()->GetFont(0);
    // Drawing leaves the shared face with filter 1 and unit scales, so one font's settings do not
    // leak into the next.
    EXPECT_EQ(VexlFont::GetParam(font, VexlFont::kParamFilter), 1u);
    EXPECT_EQ(VexlFont::GetParamFloat(font, VexlFont::kParamXScale), 1.0f);
    EXPECT_EQ(VexlFont::GetParamFloat(font, VexlFont::kParamYScale), 1.0f);
    // Strikeout and underline: two lines across the text.
    EXPECT_EQ(D3D8Rec::Count("DrawPrimitiveUP"), 2u);
    dc->EndFrame();
}

// The box is the measured extent moved to the drawing position: (1, 2, 14, 10) at 100, 100 gives
// (101, 102, 14, 10).
TEST_F(FEDCFontTest, DrawnTextGivesItsBoxInViewUnits) {
    dc->MakeCurrent();
    dc->BeginFrame();
    dc->SelectFont(dc->FindFont("Plain"));
    GRect r;
    ASSERT_TRUE(dc->DrawTextBounds("AV", 100, 100, GColor(0xFFFFFFFFu), &r));
    EXPECT_EQ(r, GRect(101, 102, 14, 10));
    // A view twice the screen's scale whose origin is not the screen's: the box is where the text
    // went on the view, not the screen's pixels.
    GUI_SetViewMapping(GRect(100, 0, 640, 480), GRect(0, 0, 1280, 960));
    r = GRect();
    EXPECT_TRUE(dc->DrawTextBounds("AV", 150, 10, GColor(0xFFFFFFFFu), &r));
    // The mapping is global, so it is restored before the result is checked.
    GUI_SetViewMapping(GRect(0, 0, 640, 480), GRect(0, 0, 640, 480));
    EXPECT_EQ(r, GRect(151, 12, 14, 10));
    r = GRect(7, 7, 7, 7);
    EXPECT_FALSE(dc->DrawTextBounds("", 100, 100, GColor(0xFFFFFFFFu), &r));
    EXPECT_EQ(r, GRect(7, 7, 7, 7)) << "nothing drawn, nothing measured";
    // The rectangle is optional; the result still tells whether something was drawn.
    EXPECT_TRUE(dc->DrawTextBounds("A", 100, 100, GColor(0xFFFFFFFFu), nullptr));
    dc->EndFrame();
}

// Swaps the fixture's fonts for the demo set and checks that the memory readout draws with it.
TEST_F(FEDCFontTest, TheDemoFontsLetTheMemoryReadoutDraw) {
    std::string error;
    ASSERT_TRUE(datakit::WriteDemoFonts(Fs_MapPath("FRONTEND"), &error)) << error;
    // The manager has to restart to load the new font files, and the context reloads after that,
    // once the faces are there to look up.
    fontsManager()->SystemDeInit();
    fontsManager()->SystemInit();
    std::vector<datakit::BigEntry> files;
    ASSERT_TRUE(datakit::GuiFrontEndFiles(&files, &error)) << error;
    bool written = false;
    for (const datakit::BigEntry& f : files)
        if (f.name == "system\\fonts.gdc") written = datakit::WriteFile(gdcPath, f.data, &error);
    ASSERT_TRUE(written) << error;
    dc->Reload();
    ASSERT_NE(dc->FindFont("Xhud speed"), 0u);

    const FONTDRIVER recorder = {RecordGlyph, nullptr, nullptr, nullptr, nullptr};
    dc->MakeCurrent();
    ArgManager::SetFlag(ARG_UIMEM, 1);
    // The recorder goes in after BeginFrame and comes out after EndFrame, so it catches only what
    // EndFrame draws, which is where the readout appears.
    dc->BeginFrame();
    gGlyphCalls.clear();
    FONT_installdriver(&recorder);
    dc->EndFrame();
    FONT_installdriver(VexlFont::GetDriver());
    ArgManager::SetFlag(ARG_UIMEM, 0);
    ASSERT_FALSE(gGlyphCalls.empty());
    EXPECT_EQ(gGlyphCalls[0], (GlyphCall{40.0f, 40.0f, 0xFFFF7F00u}));
}

}  // namespace fedc_font_test
