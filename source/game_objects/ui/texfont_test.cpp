/*
 * Writes small fonts.ini and font files into the mapped front-end folder, runs a FontsManager over
 * them and checks which faces load, at what scale, and what is reported when one cannot. Files,
 * card limits and language have to be in place before SystemInit, which reads the list and loads
 * the faces marked for always. The card limits and the language are global, so the fixture puts
 * them back after each test. The last test goes on to draw text and reads pixels back.
 */
#include "source/game_objects/ui/texfont.h"

#include "source/utilities/system_init/platformtestenv_test.h"

#include <cstring>
#include <string>

#include "cmn/tarn/memstd.h"
#include "libs/plexa/include/gui/gui.h"
#include "pc/tarn/filesys.h"
#include "port/fs/path.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/fe/fedc.h"
#include "source/game_objects/ui/patchworkfont.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/utilities/file/textureconversion.h"
#include "tools/datakit/lib/font.h"
#include "vexl/device.h"
#include "vexl/font.h"

namespace texfont_test {

class FontsManagerTest : public PlatformEnv {
protected:
    void SetUp() override {
        PlatformEnv::SetUp();
        Start();
        ASSERT_NE(gVexlDisp, nullptr);
        // Saved because a test lowers the card's texture limits, which are global and would
        // otherwise carry over into the next test.
        maxWidth = gTextureConversion.mMaxTextureWidth;
        maxHeight = gTextureConversion.mMaxTextureHeight;
        // Messages from start-up are dropped, so a test that expects boxes to be empty sees only
        // its own.
        boxes.clear();
    }
    void TearDown() override {
        gTextureConversion.mMaxTextureWidth = maxWidth;
        gTextureConversion.mMaxTextureHeight = maxHeight;
        TextSys_SetLanguage(TEXT_ENGLISH);
        PlatformEnv::TearDown();
    }
    // An entry holds section number, face name, patchwork flag and load time: {2, "face11", 0, 1}
    // is font2, not patchwork, loaded with the front end. A failed ASSERT here leaves only this
    // helper, and the test body goes on.
    static void WriteIni(const std::vector<datakit::FontsIniEntry>& entries) {
        const std::string text = datakit::FontsIniText(entries);
        std::string error;
        ASSERT_TRUE(datakit::WriteFile(Fs_MapPath("FRONTEND\\fonts.ini"), text.data(), text.size(), &error)) << error;
    }
    // Korean faces have 4-bit sheets unless told otherwise.
    static void WriteFace(const std::string& base, const std::vector<int>& sizes, bool korean = false,
                          bool sheet4 = true) {
        std::string error;
        const std::string folder = Fs_MapPath(korean ? "FRONTEND\\Korean" : "FRONTEND");
        ASSERT_TRUE(datakit::WriteFontFace(folder, base, sizes, korean && sheet4, &error)) << error;
    }
    bool Asserted(const std::string& text) const {
        for (const std::string& box : boxes)
            if (box.find(text) != std::string::npos) return true;
        return false;
    }
    uint32_t maxWidth = 0, maxHeight = 0;
};

TEST_F(FontsManagerTest, FacesCountTheSectionsWithAFileAndLoadAtTheirPhases) {
    WriteFace("face", {10, 11, 12});
    // Section 3 has no file name and is skipped, and the gaps close up: sections 0, 2 and 7 become
    // faces 0, 1 and 2, with load times always, front end and race.
    WriteIni({{0, "face10", 0, 0}, {2, "face11", 0, 1}, {3, "", 0, 0}, {7, "face12", 0, 2}});
    const uint32_t freeBefore = MEMCLASS_totalfree(CLASS_UI);
    {
        // The inner scope destroys the manager before the free memory is compared, so UI memory
        // left behind shows as a difference.
        FontsManager fonts;
        fonts.SystemInit();
        ASSERT_EQ(fonts.GetFaceCount(), 3);
        EXPECT_STREQ(fonts.GetFaceName(0), "face10.ffn");
        EXPECT_STREQ(fonts.GetFaceName(1), "face11.ffn");
        EXPECT_STREQ(fonts.GetFaceName(2), "face12.ffn");
        EXPECT_EQ(fonts.GetFaceInfo(1)->boldAllowed, 1);
        EXPECT_EQ(fonts.GetFaceInfo(1)->fixedSize, 0);
        const bool afterSystemInit[3] = {true, false, false};
        const bool frontEnd[3] = {true, true, false};
        const bool afterFrontEnd[3] = {true, false, false};
        const bool race[3] = {true, false, true};
        auto loaded = [&fonts](const bool* expected, const char* phase) {
            for (int i = 0; i < 3; ++i) EXPECT_EQ(fonts.IsLoaded(i), expected[i]) << phase << " face " << i;
        };
        loaded(afterSystemInit, "system");
        fonts.FrontEndInit();
        loaded(frontEnd, "front end");
        fonts.FrontEndDeInit();
        loaded(afterFrontEnd, "after the front end");
        fonts.LevelInit();
        loaded(race, "race");
        fonts.LevelDeInit();
        loaded(afterSystemInit, "after the race");
        // A face asked for outside its phase loads on first use.
        EXPECT_NE(fonts.GetFont(1), nullptr);
        EXPECT_TRUE(fonts.IsLoaded(1));
        EXPECT_EQ(fonts.GetFaceScale(1), 1.0f);
        fonts.FrontEndDeInit();
        fonts.SystemDeInit();
        EXPECT_EQ(fonts.GetFaceCount(), 0);
    }
    EXPECT_EQ(MEMCLASS_totalfree(CLASS_UI), freeBefore);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(FontsManagerTest, ASheetTooLargeForTheCardFallsBackToASmallerSize) {
    // Sheets: 256 wide at 16 and 14, 128 at 12; 15 and 13 do not exist.
    WriteFace("arial", {16, 14, 12});
    WriteFace("plain", {16});
    // WriteFace puts the size in the name, so a rename is the way to a path without digits.
    std::rename(Fs_MapPath("FRONTEND\\plain16.ffn").c_str(), Fs_MapPath("FRONTEND\\plain.ffn").c_str());
    // Set before SystemInit, since face 0 is loaded there. The search goes 16 (too wide), 15
    // (missing), 14 (too wide), 13 (missing), 12 (fits), which gives the scale 12 / 16 = 0.75.
    gTextureConversion.mMaxTextureWidth = 128;
    gTextureConversion.mMaxTextureHeight = 128;
    WriteIni({{0, "arial16", 0, 0}});
    FontsManager fonts;
    fonts.SystemInit();
    ASSERT_NE(fonts.GetFont(0), nullptr);
    EXPECT_EQ(fonts.GetFaceScale(0), 0.75f);
    EXPECT_EQ(FONT_getheight(fonts.GetFont(0)), 12);

    uint32_t wanted = 99, loaded = 99;
    void* image = LoadFontFile((Fs_HostToWin(Fs_MapPath("FRONTEND")) + "\\arial16.ffn").c_str(), &wanted, &loaded, true);
    EXPECT_NE(image, nullptr) << "a patchwork face always fits";
    EXPECT_EQ(wanted, 16u);
    EXPECT_EQ(loaded, 16u);
    FILESYS_freemem(image);
    // Without size digits there is nothing to fall back to.
    wanted = loaded = 99;
    EXPECT_EQ(LoadFontFile("FRONTEND\\plain.ffn", &wanted, &loaded, false), nullptr);
    EXPECT_EQ(wanted, 0u);
    // Fitting without digits: the wanted size counts as 20.
    gTextureConversion.mMaxTextureWidth = 1024;
    // The height limit is still 128; the width alone kept this sheet out.
    image = LoadFontFile("FRONTEND\\plain.ffn", &wanted, &loaded, false);
    EXPECT_NE(image, nullptr);
    EXPECT_EQ(wanted, 20u);
    EXPECT_EQ(loaded, 20u);
    FILESYS_freemem(image);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    fonts.SystemDeInit();
}

TEST_F(FontsManagerTest, BadFacesAssertAndGiveNoFont) {
    WriteFace("face", {10});
    // 28 characters and ".ffn" make 32: too long for the face's name.
    WriteIni({{0, "face10", 0, 0}, {1, "missing10", 0, 1}, {2, std::string(28, 'x'), 0, 1}});
    FontsManager fonts;
    fonts.SystemInit();
    // A bad name or a missing file does not lower the count: a section counts by having a name,
    // and trouble shows when the name is stored or the face is loaded.
    ASSERT_EQ(fonts.GetFaceCount(), 3);
    EXPECT_TRUE(Asserted("font file name too long"));
    EXPECT_STREQ(fonts.GetFaceName(2), "") << "a name cut to fit is not kept";
    boxes.clear();

    // Face 1 waits for the front end, so SystemInit has not tried it and this call makes the first
    // attempt.
    EXPECT_EQ(fonts.GetFont(1), nullptr);
    EXPECT_TRUE(Asserted("font failed to load into RAM"));
    EXPECT_FALSE(fonts.IsLoaded(1));
    boxes.clear();
    EXPECT_EQ(fonts.GetFont(2), nullptr);
    EXPECT_TRUE(Asserted("font file name not valid"));
    boxes.clear();
    EXPECT_EQ(fonts.GetFont(3), nullptr);
    EXPECT_EQ(fonts.GetFont(-1), nullptr);
    EXPECT_EQ(fonts.GetFaceInfo(3), nullptr);
    EXPECT_TRUE(Asserted("font index out of range"));
    fonts.SystemDeInit();

    // A font file cut short is refused before any of it is used.
    boxes.clear();
    datakit::Bytes font;
    std::string error;
    ASSERT_TRUE(datakit::FontBuild(datakit::DemoFontSpec(10, true), &font, &error)) << error;
    font.resize(font.size() / 2);
    ASSERT_TRUE(datakit::WriteFile(Fs_MapPath("FRONTEND\\short10.ffn"), font, &error)) << error;
    uint32_t wanted = 0, loaded = 0;
    // Asking for patchwork rules out the texture limit as the reason for the null.
    EXPECT_EQ(LoadFontFile("FRONTEND\\short10.ffn", &wanted, &loaded, true), nullptr);
    EXPECT_TRUE(Asserted("font failed to load into RAM"));

    // No faces at all.
    boxes.clear();
    WriteIni({{0, "", 0, 0}});
    FontsManager none;
    none.SystemInit();
    EXPECT_EQ(none.GetFaceCount(), 0);
    EXPECT_TRUE(Asserted("zero fonts found"));
    // No graphics device: nothing is read.
    boxes.clear();
    WriteIni({{0, "face10", 0, 0}});
    Vexl::RenderContext* display = gVexlDisp;
    gVexlDisp = nullptr;
    FontsManager headless;
    headless.SystemInit();
    // The device is put back before the checks, so the fixture's teardown finds it again.
    gVexlDisp = display;
    EXPECT_EQ(headless.GetFaceCount(), 0);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(FontsManagerTest, OnlyKoreanKeepsThePatchworkFlagAndReadsFromItsFolder) {
    WriteFace("face", {10});
    // Both files are called face10.ffn; they differ in folder and in sheet format, which is how
    // the check below tells which one was read.
    WriteFace("face", {10}, true);
    WriteIni({{0, "face10", 1, 0}});
    {
        FontsManager fonts;
        fonts.SystemInit();
        EXPECT_NE(fonts.GetFont(0), nullptr);
        EXPECT_EQ(fonts.GetPatchworkFont(0), nullptr) << "English ignores the flag";
        fonts.SystemDeInit();
    }
    // The language decides both the folder and whether the patchwork flag counts, so it is set
    // before SystemInit of a new manager.
    TextSys_SetLanguage(TEXT_KOREAN);
    FontsManager fonts;
    fonts.SystemInit();
    ASSERT_NE(fonts.GetPatchworkFont(0), nullptr);
    const FONT* font = fonts.GetFont(0);
    ASSERT_NE(font, nullptr);
    // The Korean file's sheet is the 4-bit one.
    const SHAPE* sheet = reinterpret_cast<const SHAPE*>(reinterpret_cast<const uint8_t*>(font) + font->imageoffset);
    EXPECT_EQ(sheet->type, SHP_P4);
    EXPECT_EQ(fonts.GetPatchworkFont(0)->GetPageCount(), 1);
    fonts.SystemDeInit();
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// Text through a normal face and a patchwork face: both reach the back buffer.
class FaceText : public GUI {
public:
    GUI_DECLARE_CLASS(FaceText, GUI)
    explicit FaceText(FontsManager* fonts) : GUI(nullptr), mFonts(fonts) { mBounds = GRect(0, 0, 640, 480); }
    // The cast holds because the test makes an FEDC current before GUI_Render. Narrow text is on
    // the left and wide text on the right; the upper row uses the normal face and the lower the
    // patchwork one.
    void OnDraw(GDC* dc) override {
        Vexl::ViewPort* view = static_cast<FEDC*>(dc)->GetViewPort();
        mFonts->DrawText(0, view, 20.0f, 20.0f, "HH");
        mFonts->DrawText(1, view, 20.0f, 200.0f, "HH");
        mFonts->DrawTextWide(0, view, 300.0f, 20.0f, u"HH");
        mFonts->DrawTextWide(1, view, 300.0f, 200.0f, u"HH");
    }
    FontsManager* mFonts;
};

TEST_F(FontsManagerTest, TextOfANormalAndAPatchworkFaceReachesTheBackBuffer) {
    TextSys_SetLanguage(TEXT_KOREAN);
    // Korean reads both faces from its folder; the normal one gets no 4-bit sheet, and only the
    // second has the patchwork flag.
    WriteFace("face", {20}, true, false);
    WriteFace("wide", {20}, true);
    WriteIni({{0, "face20", 0, 0}, {1, "wide20", 1, 0}});
    FontsManager fonts;
    fonts.SystemInit();
    ASSERT_NE(fonts.GetFont(0), nullptr);
    ASSERT_NE(fonts.GetPatchworkFont(1), nullptr);
    fonts.GetFont(0)->driver0 = 0xFFFFFFFFu;
    VexlFont::SetParam(fonts.GetFont(0), VexlFont::kParamColour, 0xFFFFFFFFu);
    fonts.GetFont(1)->driver0 = 0xFFFFFFFFu;

    float width = 0, height = 0;
    gVexlDisp->GetSize(&width, &height);
    // Back buffer, view space and mapping are all 640 x 480, so scene coordinates equal
    // back-buffer pixels and the probes can be read straight from OnDraw.
    gVexlDisp->SetSize(640, 480);
    *frontEnd()->GetViewSpace() = GRect(0, 0, 640, 480);
    GUI_SetViewMapping(GRect(0, 0, 640, 480), GRect(0, 0, 640, 480));
    vehicleManager()->SetSimpleModelMode(false);
    FEDC* dc = new FEDC(gVexlDisp);
    dc->MakeCurrent();
    FaceText scene(&fonts);
    ASSERT_EQ(GUI_Render(&scene), GUI_OK);
    // Each face's first H is a 12 x 20 box from (20, 20) and (20, 200).
    EXPECT_EQ(vexltest::BackBufferColour(25, 30), 0xFFFFFFFFu);
    EXPECT_EQ(vexltest::BackBufferColour(25, 210), 0xFFFFFFFFu);
    EXPECT_EQ(vexltest::BackBufferColour(305, 30), 0xFFFFFFFFu) << "wide text";
    EXPECT_EQ(vexltest::BackBufferColour(305, 210), 0xFFFFFFFFu) << "wide text";
    // This point lies between the rows, which cover y 20 to 39 and 200 to 219, and shows that the
    // white comes from glyphs and not from a filled background.
    EXPECT_NE(vexltest::BackBufferColour(25, 100), 0xFFFFFFFFu);
    delete dc;
    gVexlDisp->SetSize(width, height);
    fonts.SystemDeInit();
}

}  // namespace texfont_test
