/*
 * Drives the shape calls of FEDC, the front end's drawing context, against small art banks which
 * the fixture writes to disk before the game's systems start. References such as "[PC:MENU]BACK"
 * go in, handles come out, and the tests follow those handles through locks, metrics, drawing and
 * release. Shapes and the files they come from are counted apart, so several tests end by checking
 * that no file stays open once its handles are gone. Drawing is checked both on vertices and
 * recorded device calls and on pixels of the finished frame.
 */
#include "source/game_objects/fe/feshapefile.h"

#include "source/utilities/system_init/platformtestenv_test.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "libs/plexa/include/gui/gui.h"
#include "port/fs/path.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/fe/fedc.h"
#include "source/sim/render/pc/vexlinit.h"
#include "cmn/tarn/sys.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/textureconversion.h"
#include "tools/datakit/lib/guiart.h"
#include "vexl/device.h"
#include "vexl/rendercontext.h"

namespace feshapefile_test {

const uint32_t kOkFill = 0xFF2E7D32;

// The banks of these tests: "MENU" with the demo's buttons, a lower-case "ok  " of another size
// and a 3 x 4 entry; "ICONS", the demo's atlas bank; the demo cars' icons.
std::vector<datakit::GuiArtBank> TestBanks() {
    std::vector<datakit::GuiArtBank> banks;
    std::string error;
    EXPECT_TRUE(datakit::GuiArtDemoBanks(&banks, &error)) << error;
    EXPECT_TRUE(datakit::CarIconDemoBanks(&banks, &error)) << error;
    // The order of this list is the order of the file's entries, and the tests below use it by
    // number: "BACK" has to be entry 1 and the 16 x 16 "ok  " entry 2.
    std::vector<datakit::GuiImage> images = {datakit::GuiSolidImage("OK  ", 32, 16, kOkFill, 0xFFFFFFFF),
                                             datakit::GuiSolidImage("BACK", 32, 16, 0xFF8E2424, 0xFFFFFFFF),
                                             datakit::GuiSolidImage("ok  ", 16, 16, 0xFF000080, 0xFF000080),
                                             datakit::GuiSolidImage("BAD ", 3, 4, 0xFF808080, 0xFF808080)};
    // Only the bank bytes of the first entry are built anew; its other fields stay as
    // GuiArtDemoBanks() set them, so that call has to come first.
    banks[0].bank.clear();
    EXPECT_TRUE(datakit::ShapeBankBuild(datakit::SingleBankSpecs(images), datakit::ShapeBankOptions{},
                                        &banks[0].bank, &error))
        << error;
    return banks;
}

// Colours match when red, green and blue each differ by at most 8. Against 0xFF2E7D32 a red of
// 0x36 still passes and 0x37 does not.
bool Near(uint32_t a, uint32_t b) {
    // The loop ends before shift 24, so the top byte, alpha, is not compared.
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 8) return false;
    return true;
}

// The last textured strip's four vertices.
std::vector<Vexl::DrawTextured::TexturedVertex> LastStrip(const FEDC& dc) {
    // Reads the shape drawer's own vertex memory, so call it right after a DrawShape() that drew a
    // textured quad. The four vertices are copied out and stay as they are when the next shape is
    // drawn.
    const auto* v = reinterpret_cast<const Vexl::DrawTextured::TexturedVertex*>(dc.GetShapeDrawer().GetVertices());
    return std::vector<Vexl::DrawTextured::TexturedVertex>(v, v + 4);
}

class ShapeFileTest : public PlatformEnv {
protected:
    void SetUp() override {
        PlatformEnv::SetUp();
        std::string error;
        // The banks have to be on disk before Start() brings the systems up.
        ASSERT_TRUE(datakit::WriteGuiArt(Fs_MapPath(".\\"), "", TestBanks(), &error)) << error;
        Start();
        ASSERT_EQ(GetInitError(), 0);
        // Asserts as the game shows them: a box, answered Ignore here.
        previousHook = SYS_printhook;
        SYS_printhook = minimc::SysPrintHook;
        // The display's size is kept for TearDown(), then display, view space and view mapping are
        // all set to 640 x 480. One GUI unit is then one pixel, so a shape drawn at (100, 100) is
        // found at that pixel of the back buffer.
        gVexlDisp->GetSize(&width, &height);
        gVexlDisp->SetSize(640, 480);
        *frontEnd()->GetViewSpace() = GRect(0, 0, 640, 480);
        GUI_SetViewMapping(GRect(0, 0, 640, 480), GRect(0, 0, 640, 480));
        dc = new FEDC(gVexlDisp);
        dc->MakeCurrent();
    }
    void TearDown() override {
        // A failed ASSERT leaves SetUp() early but TearDown() still runs, so dc may be null here.
        // Once dc exists, width and height have been read, so restoring the size belongs in this
        // branch.
        if (dc) {
            // Drops whatever a test that stopped half way still holds, before the context itself
            // goes.
            dc->ReleaseAll();
            delete dc;
            gVexlDisp->SetSize(width, height);
        }
        SYS_printhook = previousHook;
        // The written archive must not outlast the test. Removing a file that does not exist is no
        // error.
        std::filesystem::remove(Fs_MapPath(".\\FRONTEND\\gui\\guiart.viv"));
        PlatformEnv::TearDown();
    }
    // What the GUI printed while the call ran.
    template <class F>
    std::string Printed(F call) {
        // GoogleTest allows one stderr capture at a time, so calls to Printed() must not be
        // nested.
        testing::internal::CaptureStderr();
        call();
        return testing::internal::GetCapturedStderr();
    }

    // Owned by the fixture: made in SetUp(), deleted in TearDown().
    FEDC* dc = nullptr;
    float width = 0, height = 0;
    SYS_PRINTHOOK previousHook = nullptr;
};

TEST_F(ShapeFileTest, ReferencesNameFilesWithoutRegardToCaseAndEntriesExactly) {
    const uint32_t back = dc->LoadShape("[pc:menu]BACK");
    ASSERT_NE(back, 0u);
    EXPECT_EQ(dc->LoadShape("[ PC : MENU ] BACK"), back) << "same file and entry: one more lock";
    EXPECT_EQ(dc->GetShapeCount(), 1u);
    EXPECT_EQ(dc->GetShapeFileCount(), 1u);

    // A name shorter than four characters is kept blank-padded, so each load builds a shape.
    const uint32_t ok = dc->LoadShape("[pc:menu]OK");
    const uint32_t ok2 = dc->LoadShape("[PC:MENU]OK");
    ASSERT_NE(ok, 0u);
    EXPECT_NE(ok2, ok);
    const uint32_t lower = dc->LoadShape("[pc:menu]ok");
    GRect size;
    GPoint hot;
    ASSERT_TRUE(dc->GetShapeMetrics(ok2, size, hot));
    EXPECT_EQ(size.width, 32);
    ASSERT_TRUE(dc->GetShapeMetrics(lower, size, hot));
    EXPECT_EQ(size.width, 16) << "the lower-case entry";

    GUIStr name;
    EXPECT_STREQ(dc->GetShapeName(name, ok).GetAnsi(), "[PC:MENU] OK  ");
    // An unknown handle gives a null string, not an empty one: EXPECT_STREQ tells the two apart.
    EXPECT_STREQ(dc->GetShapeName(name, 999).GetAnsi(), nullptr);

    // Released once it goes on; released again it goes; the file goes with its last shape.
    EXPECT_EQ(dc->ReleaseShape(back), 1);
    EXPECT_EQ(dc->ReleaseShape(back), 0);
    EXPECT_FALSE(dc->GetShapeMetrics(back, size, hot));
    // The result is the number of locks left. Two loads of BACK give 1 and then 0, a handle
    // already gone gives -1, and handle 0 is accepted and gives 0.
    EXPECT_EQ(dc->ReleaseShape(back), -1);
    EXPECT_EQ(dc->ReleaseShape(0), 0);
    // Both loads of "OK" made a shape of their own with one lock, so one release each is enough.
    for (uint32_t h : {ok, ok2, lower}) EXPECT_EQ(dc->ReleaseShape(h), 0);
    EXPECT_EQ(dc->GetShapeFileCount(), 0u);
}

TEST_F(ShapeFileTest, TheDemoCarsHaveAnIconForEachOfElevenColours) {
    // Entry names have four characters, so the tenth index drops a letter: col0 to col9, then
    // co10. That makes eleven, and co11 below is the first name past the end.
    for (const char* reference : {"[PC:QXM_demo.TGA]col0", "[PC:QXM_demo.TGA]col9", "[PC:QXM_911t.TGA]co10"}) {
        const uint32_t icon = dc->LoadShape(reference);
        GRect size;
        GPoint hot;
        ASSERT_TRUE(dc->GetShapeMetrics(icon, size, hot)) << reference;
        EXPECT_EQ(size, GRect(0, 0, 32, 16)) << reference;
        dc->ReleaseShape(icon);
    }
    // Printed() only keeps the messages of these loads out of the test's output here; the text is
    // not looked at.
    Printed([&] {
        EXPECT_EQ(dc->LoadShape("[PC:QXM_demo.TGA]co11"), 0u);
        EXPECT_EQ(dc->LoadShape("[PC:QXM_tbus.TGA]col0"), 0u) << "traffic cars have no icons";
    });
}

TEST_F(ShapeFileTest, AMissingEntryDropsTheFileJustBuiltAndABadSizeDrawsNothing) {
    std::string out = Printed([&] { EXPECT_EQ(dc->LoadShape("[PC:MENU]NONE"), 0u); });
    EXPECT_NE(out.find("ERROR: shape NONE referenced but does not exist in file MENU\n"), std::string::npos) << out;
    EXPECT_EQ(dc->GetShapeFileCount(), 0u);

    // The bank as it was written: the converter would make the odd entry a power of two.
    const uint32_t convertState = gTextureConversion.mState;
    gTextureConversion.mState = 2;
    uint32_t bad = 0;
    out = Printed([&] { bad = dc->LoadShape("[PC:MENU]BAD"); });
    // Put back before the first ASSERT below, which could leave the test with the changed state
    // still set.
    gTextureConversion.mState = convertState;
    EXPECT_NE(out.find("ERROR: Bad shape width for BAD \n"), std::string::npos) << out;
    // A bad size is reported but still gives a live handle, which has to be released like any
    // other.
    ASSERT_NE(bad, 0u);
    EXPECT_EQ(dc->Command(7, bad, 0), 0) << "no texture";
    dc->BeginFrame();
    D3D8Rec::Reset();
    D3D8Rec::Enable(true);
    // DrawShape() answers 1 even though nothing is drawn, so the recorded device calls have to
    // show it. The recorder is reset first so that only this draw is counted.
    EXPECT_EQ(dc->DrawShape(bad, GRect(0, 0, 64, 64), GColor(0xFFFFFFFFu), 0), 1);
    EXPECT_EQ(D3D8Rec::Count("DrawPrimitiveUP"), 0u);
    D3D8Rec::Enable(false);
    dc->EndFrame();
    dc->ReleaseShape(bad);

    // A bank that is not there still gives a file, an empty one.
    const uint32_t none = dc->LoadAnim("PC:NOBANK");
    // Starts at -1 so that the 0 below can only have come from the call.
    int32_t count = -1;
    ASSERT_NE(none, 0u);
    EXPECT_TRUE(dc->GetFrameCount(none, count));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(dc->ReleaseAnim(none), 0);
}

TEST_F(ShapeFileTest, QuadsAreInsetByHalfATexelAndTheFrameShowsTheImage) {
    const uint32_t ok = dc->LoadShape("[PC:MENU]OK  ");
    const uint32_t dot = dc->LoadShape("[PC:ICONS]dot");
    const uint32_t star = dc->LoadShape("[PC:ICONS]star");
    ASSERT_NE(ok, 0u);
    ASSERT_NE(dot, 0u) << "an atlas name stored without trailing blanks";
    ASSERT_NE(star, 0u);
    dc->BeginFrame();
    D3D8Rec::Reset();
    D3D8Rec::Enable(true);

    ASSERT_EQ(dc->DrawShape(ok, GRect(100, 100, 32, 16), GColor(0xFFFFFFFFu), 0), 1);
    auto v = LastStrip(*dc);
    ASSERT_EQ(v.size(), 4u);
    // Top-left, top-right, bottom-left, bottom-right.
    EXPECT_FLOAT_EQ(v[0].u, 0.5f / 32.0f);
    // For a 32 x 16 image drawn at its own size, u runs from 0.5/32 to 31.5/32 and v from 0.5/16
    // to 15.5/16: from the centre of the first texel to that of the last.
    EXPECT_FLOAT_EQ(v[0].v, 0.5f / 16.0f);
    EXPECT_FLOAT_EQ(v[1].u, 1.0f - 0.5f / 32.0f);
    EXPECT_FLOAT_EQ(v[2].v, 1.0f - 0.5f / 16.0f);
    EXPECT_FLOAT_EQ(v[3].u, 1.0f - 0.5f / 32.0f);

    // The star is 24 x 24 at the atlas's corner, MAIN 32 x 64: drawn larger the quad stops at
    // the centres of its edge texels, drawn smaller it takes in half a texel past them.
    GRect sub;
    GPoint hot;
    ASSERT_TRUE(dc->GetShapeMetrics(star, sub, hot));
    ASSERT_EQ(sub, GRect(0, 0, 24, 24));
    // One draw covers both cases: 24 texels across 48 pixels is enlarged, so the right edge is 24
    // - 0.5 = 23.5, and 24 texels down 12 pixels is reduced, so the bottom edge is 24 + 0.5 =
    // 24.5. The divisors are the size of MAIN, not of the star.
    dc->DrawShape(star, GRect(200, 100, 48, 12), GColor(0xFFFFFFFFu), 1);
    v = LastStrip(*dc);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_FLOAT_EQ(v[0].u, 0.5f / 32.0f);
    EXPECT_FLOAT_EQ(v[0].v, 0.5f / 64.0f);
    EXPECT_FLOAT_EQ(v[1].u, 23.5f / 32.0f);
    EXPECT_FLOAT_EQ(v[2].v, 24.5f / 64.0f);

    GTexCoord corners[2];
    // With a place for them, the command hands back the shape's two corners; here both axes reach
    // half a texel past the star.
    EXPECT_NE(dc->Command(7, star, uint32_t(uintptr_t(corners))), 0);
    EXPECT_FLOAT_EQ(corners[1].u, 24.5f / 32.0f);
    EXPECT_FLOAT_EQ(corners[1].v, 24.5f / 64.0f);
    D3D8Rec::Enable(false);

    dc->DrawShape(dot, GRect(300, 100, 8, 8), GColor(0xFFFFFFFFu), 0);
    dc->EndFrame();
    // Pixel (110, 108) lies inside the button and has its fill; (100, 100) is its corner and has
    // the white border, so the inset has not cut off the outermost texels. (304, 104) is the
    // middle of the dot.
    EXPECT_TRUE(Near(vexltest::BackBufferColour(110, 108), kOkFill)) << std::hex << vexltest::BackBufferColour(110, 108);
    EXPECT_TRUE(Near(vexltest::BackBufferColour(100, 100), 0xFFFFFFFF)) << std::hex << vexltest::BackBufferColour(100, 100);
    EXPECT_TRUE(Near(vexltest::BackBufferColour(304, 104), 0xFFFFFFFF)) << std::hex << vexltest::BackBufferColour(304, 104);
    for (uint32_t h : {ok, dot, star}) dc->ReleaseShape(h);
}

TEST_F(ShapeFileTest, ShapesOfAFileByIndexAndTheirReplacement) {
    const uint32_t menu = dc->LoadAnim("PC:MENU");
    const uint32_t icons = dc->LoadAnim("pc:icons");
    ASSERT_NE(menu, 0u);
    // A second load of the same file gives the same handle and one more lock, which is why MENU is
    // released twice at the end.
    EXPECT_EQ(dc->LoadAnim("PC:MENU"), menu);
    int32_t count = 0;
    ASSERT_TRUE(dc->GetFrameCount(icons, count));
    EXPECT_EQ(count, 3) << "MAIN is not a shape";
    EXPECT_EQ(dc->FindFrame(icons, "dot"), 2);
    EXPECT_EQ(dc->FindFrame(icons, "MAIN"), -1);
    EXPECT_EQ(dc->FindFrame(menu, "BACK"), 1);
    // Names are compared whole: the start of "BACK" is not enough.
    EXPECT_EQ(dc->FindFrame(menu, "BAC"), -1);
    EXPECT_EQ(dc->FindFrame(0, "BACK"), -1);
    GUIStr name;
    EXPECT_STREQ(dc->GetAnimName(name, icons).GetAnsi(), "PC:ICONS");

    ASSERT_TRUE(dc->GetFrameCount(menu, count));
    // count is now the number of entries in MENU, so as an index it is one past the last.
    EXPECT_EQ(dc->GetFrameShape(menu, count), 0u);
    const uint32_t first = dc->GetFrameShape(menu, 0);
    const uint32_t again = dc->GetFrameShape(menu, 0);
    const uint32_t iconShape = dc->GetFrameShape(icons, 0);
    ASSERT_NE(first, 0u);
    EXPECT_NE(again, first) << "each call builds a shape";
    EXPECT_TRUE(dc->IsAnimShape(menu, first));
    EXPECT_FALSE(dc->IsAnimShape(icons, first));

    struct Case {
        uint32_t file, shape;
        int32_t index;
        int code;
    };
    // A null or foreign handle is GUI_INVALID_HANDLE, while a handle that belongs to nothing is
    // GUI_NOT_FOUND. The last row succeeds and leaves the shape showing entry 1.
    const Case cases[] = {
        {0, first, 1, GUI_INVALID_HANDLE}, {44444, first, 1, GUI_NOT_FOUND}, {menu, first, count, GUI_OUT_OF_BOUNDS},
        {menu, 99999, 1, GUI_NOT_FOUND},   {menu, iconShape, 1, GUI_INVALID_HANDLE}, {menu, first, 1, GUI_OK},
    };
    for (const Case& c : cases) EXPECT_EQ(dc->SetAnimFrame(c.file, c.shape, c.index), c.code) << c.file << " " << c.index;
    GRect size;
    GPoint hot;
    ASSERT_TRUE(dc->GetShapeMetrics(first, size, hot));
    EXPECT_EQ(size.width, 32);
    // Entries 0 and 1 are both 32 wide, so only the change to entry 2 can be seen in the width.
    ASSERT_EQ(dc->SetAnimFrame(menu, first, 2), GUI_OK);
    ASSERT_TRUE(dc->GetShapeMetrics(first, size, hot));
    EXPECT_EQ(size.width, 16) << "now the 16 x 16 entry";

    // Changing a shape's entry keeps its handle and its single lock, so one release still ends it.
    for (uint32_t h : {first, again, iconShape}) EXPECT_EQ(dc->ReleaseShape(h), 0);
    EXPECT_EQ(dc->ReleaseAnim(menu), 1);
    EXPECT_EQ(dc->ReleaseAnim(menu), 0);
    EXPECT_EQ(dc->ReleaseAnim(icons), 0);
    EXPECT_EQ(dc->GetShapeFileCount(), 0u);
}

TEST_F(ShapeFileTest, MisuseIsReportedAndSurvived) {
    const uint32_t back = dc->LoadShape("[PC:MENU]BACK");
    ASSERT_NE(back, 0u);
    uint32_t longer = 0;
    std::string out = Printed([&] { longer = dc->LoadShape("[PC:MENU]BACKS"); });
    EXPECT_NE(out.find("The name of the texture can only be 4 chars long"), std::string::npos) << out;
    // The entry is found by the name's first four characters, as another shape.
    EXPECT_NE(longer, 0u);
    EXPECT_NE(longer, back);
    EXPECT_EQ(dc->GetShapeCount(), 2u);

    // Two shapes are still held, so the assertion is printed. The hook set in SetUp() answers
    // Ignore, the call runs on, and both counts still reach zero.
    out = Printed([&] { dc->ReleaseAll(); });
    EXPECT_NE(out.find("ASSERT: !mShapes.Count()"), std::string::npos) << out;
    EXPECT_EQ(dc->GetShapeCount(), 0u);
    EXPECT_EQ(dc->GetShapeFileCount(), 0u);

    const uint32_t file = dc->LoadAnim("PC:MENU");
    EXPECT_EQ(dc->ReleaseAnim(file), 0);
    EXPECT_EQ(dc->ReleaseAnim(file), -1);
    // A reference without its opening bracket, or a file reference with nothing after the colon,
    // gives handle 0.
    EXPECT_EQ(dc->LoadShape("MENU]OK"), 0u);
    EXPECT_EQ(dc->LoadAnim("PC:"), 0u);
}

}  // namespace feshapefile_test
