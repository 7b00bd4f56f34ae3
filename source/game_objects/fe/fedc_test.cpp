/*
 * Runs the drawing context on the test platform's display and checks what comes out: recorded
 * Direct3D calls, pixels of the back buffer and the context's own state. The fixture sets up a 640
 * by 480 screen mapped one to one, makes its context the current one and starts the recorder, so
 * GUI_Render sends Scene's drawing through that context. Other tests call the context directly
 * between BeginFrame and EndFrame. Display size, view mapping, car model mode and the current
 * context are global, so what a test changes has to be put back by the test or by TearDown.
 */
#include "source/game_objects/fe/fedc.h"

#include "source/utilities/system_init/platformtestenv_test.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "libs/plexa/include/gui/gui.h"
#include "pc/tarn/mouse.h"
#include "pc/tarn/timer.h"
#include "port/fs/path.h"
#include "port/win/clock.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/game_objects/fe/fe.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/utilities/render_util/renderobject.h"
#include "vexl/device.h"
#include "vexl/rendercontext.h"
#include "vexl/viewport.h"

namespace fedc_test {

const uint32_t kClear = 0xFF3A4D3A;
const uint32_t kRed = 0xFFFF0000;
const uint32_t kGreen = 0xFF00FF00;
const uint32_t kBlue = 0xFF0000FF;
// Whole nanoseconds, rounded down to 16666666. The pace tests compare for equality, so the
// rounding counts.
const uint64_t kFrameNs = 1000000000ull / 60;

// The scene: a filled red rectangle, a green outline and a blue line.
class Scene : public GUI {
public:
    GUI_DECLARE_CLASS(Scene, GUI)
    Scene() : GUI(nullptr) { mBounds = GRect(0, 0, 640, 480); }
    // The pixel tests probe these exact places, so moving a shape means changing their coordinates
    // as well.
    void OnDraw(GDC* dc) override {
        dc->DrawRect(GRect(10, 10, 100, 50), GColor(kRed), true);
        dc->DrawRect(GRect(200, 100, 50, 40), GColor(kGreen), false);
        dc->DrawLine(GPoint(300, 300), GPoint(400, 300), GColor(kBlue), GColor(kBlue));
    }
};

// The back buffer's pixels of one colour inside a rectangle of the screen.
int CountPixels(const GRect& r, uint32_t colour) {
    // The right and bottom edges are left out: (10, 10, 100, 50) covers columns 10 to 109 and rows
    // 10 to 59. A count equal to the area shows a fill without holes.
    int n = 0;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x) n += vexltest::BackBufferColour(x, y) == colour;
    return n;
}

class FEDCTest : public PlatformEnv {
protected:
    void SetUp() override {
        PlatformEnv::SetUp();
        Start();
        ASSERT_EQ(GetInitError(), 0);
        ASSERT_NE(gVexlDisp, nullptr);
        // The back buffer keeps its size; the context's size is what the GUI is mapped onto.
        gVexlDisp->GetSize(&width, &height);
        // Set only after the old size was read, since TearDown puts that size back.
        gVexlDisp->SetSize(640, 480);
        *frontEnd()->GetViewSpace() = GRect(0, 0, 640, 480);
        GUI_SetViewMapping(GRect(0, 0, 640, 480), GRect(0, 0, 640, 480));
        // The front end's green; the simple car models want black behind them.
        vehicleManager()->SetSimpleModelMode(false);
        dc = new FEDC(gVexlDisp);
        // GUI_Render draws through the current context, so without this the scenes would not reach
        // dc.
        dc->MakeCurrent();
        // Emptied last, so that calls made during the setup do not show up in a test's counts.
        D3D8Rec::Reset();
        D3D8Rec::Enable(true);
    }
    void TearDown() override {
        D3D8Rec::Enable(false);
        // The context was built on gVexlDisp, so it goes while the platform environment is still
        // up.
        delete dc;
        gVexlDisp->SetSize(width, height);
        GUI_SetViewMapping(GRect(0, 0, 640, 480), GRect(0, 0, 640, 480));
        PlatformEnv::TearDown();
    }
    // Shaping the view shows as a SetViewport call; comparing two counts tells whether a clip was
    // applied anew.
    size_t Reshapes() const { return D3D8Rec::Count("SetViewport"); }

    FEDC* dc = nullptr;
    float width = 0, height = 0;
};

TEST_F(FEDCTest, RendersAFrameOfRectanglesAndLines) {
    Scene scene;
    ASSERT_EQ(GUI_Render(&scene), GUI_OK);

    EXPECT_EQ(D3D8Rec::Count("Present"), 1u);
    const D3D8CallRecord* clear = D3D8Rec::Last("Clear");
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->args[2], 3u) << "target and depth";
    EXPECT_EQ(clear->args[3], kClear);

    EXPECT_EQ(vexltest::BackBufferColour(5, 5), kClear);
    EXPECT_EQ(CountPixels(GRect(10, 10, 100, 50), kRed), 100 * 50);
    // The first column and, below it, the first row past the fill: 10 + 100 = 110 and 10 + 50 =
    // 60.
    EXPECT_EQ(vexltest::BackBufferColour(110, 30), kClear);
    EXPECT_EQ(vexltest::BackBufferColour(50, 60), kClear);
    // The outline's right and bottom lines lie one line width inside the rectangle.
    EXPECT_EQ(vexltest::BackBufferColour(220, 100), kGreen);
    EXPECT_EQ(vexltest::BackBufferColour(200, 120), kGreen);
    EXPECT_EQ(vexltest::BackBufferColour(249, 120), kGreen);
    EXPECT_EQ(vexltest::BackBufferColour(220, 139), kGreen);
    // The outline's last column is 200 + 50 - 1 = 249 and its last row 100 + 40 - 1 = 139; 250 and
    // 140 must be untouched, and so must the middle.
    EXPECT_EQ(vexltest::BackBufferColour(250, 120), kClear);
    EXPECT_EQ(vexltest::BackBufferColour(220, 140), kClear);
    EXPECT_EQ(vexltest::BackBufferColour(220, 120), kClear);
    EXPECT_EQ(vexltest::BackBufferColour(350, 300), kBlue);
    EXPECT_TRUE(dc->AreStacksEmpty());
    EXPECT_EQ(dc->GetCursor(), 1u);
}

TEST_F(FEDCTest, AFilledRectangleIsOneStripInClipSpace) {
    dc->BeginFrame();
    // Drops the calls BeginFrame made, so the counts below belong to the rectangle alone.
    D3D8Rec::Reset();
    D3D8Rec::Enable(true);
    ASSERT_EQ(dc->DrawRect(GRect(10, 10, 100, 50), GColor(kRed), true), 1);
    const D3D8CallRecord* draw = D3D8Rec::Last("DrawPrimitiveUP");
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->args[0], uint32_t(D3DPT_TRIANGLESTRIP));
    EXPECT_EQ(draw->args[1], 2u);
    const size_t reshapes = Reshapes();
    EXPECT_EQ(reshapes, 1u) << "the first clip of the frame shapes the view";

    // Top-left, top-right, bottom-left, bottom-right.
    const float* v = reinterpret_cast<const float*>(gpVexlSingleDraw->GetVertices());
    // Pixels become clip space as x / 320 - 1 and 1 - y / 240: 10 and 110 give -0.96875 and
    // -0.65625, while 10 and 60 give 23/24 and 0.75.
    const float expected[4][3] = {{-0.96875f, 23.0f / 24.0f, 0.0f},
                                  {-0.65625f, 23.0f / 24.0f, 0.0f},
                                  {-0.96875f, 0.75f, 0.0f},
                                  {-0.65625f, 0.75f, 0.0f}};
    for (int i = 0; i < 4; ++i) {
        // A vertex takes four 32-bit values, hence the step of 4; the fourth is not checked.
        EXPECT_FLOAT_EQ(v[i * 4 + 0], expected[i][0]) << i;
        EXPECT_FLOAT_EQ(v[i * 4 + 1], expected[i][1]) << i;
        EXPECT_FLOAT_EQ(v[i * 4 + 2], -1.0f) << i;
    }

    // The same clip again: no reshape.
    dc->DrawLine(GPoint(0, 0), GPoint(20, 20), GColor(kBlue), GColor(kBlue));
    EXPECT_EQ(Reshapes(), reshapes);
    dc->EndFrame();
}

TEST_F(FEDCTest, AViewSpaceOfHalfTheScreenDoublesEveryRectangle) {
    // The screen is mapped elsewhere, so the frame maps it again from the front end's view space.
    *frontEnd()->GetViewSpace() = GRect(0, 0, 320, 240);
    GUI_SetViewMapping(GRect(0, 0, 640, 480), GRect(0, 0, 320, 240));
    // Deliberately wrong limits, so that the 640, 480 and 255 read below can only have been set by
    // the frame.
    MOUSE_setrange(0, 0, 0, 100, 100, 100);
    Scene scene;
    ASSERT_EQ(GUI_Render(&scene), GUI_OK);
    EXPECT_EQ(GUI_GetScreenRect(), GRect(0, 0, 640, 480));
    EXPECT_EQ(GUI_GetViewRect(), GRect(0, 0, 320, 240));
    int minX, minY, minZ, maxX, maxY, maxZ;
    MOUSE_getrange(&minX, &minY, &minZ, &maxX, &maxY, &maxZ);
    EXPECT_EQ(maxX, 640);
    EXPECT_EQ(maxY, 480);
    EXPECT_EQ(maxZ, 255);

    // 640 / 320 = 2, so the red rectangle (10, 10, 100, 50) lands on (20, 20, 200, 100); columns
    // 19 and 220 are its neighbours.
    EXPECT_EQ(CountPixels(GRect(20, 20, 200, 100), kRed), 200 * 100);
    EXPECT_EQ(vexltest::BackBufferColour(19, 40), kClear);
    EXPECT_EQ(vexltest::BackBufferColour(220, 40), kClear);

    GSize size;
    dc->GetCursorSize(size, 1);
    // The cursor's 32 screen pixels are given in view units: 32 x 320 / 640 = 16.
    EXPECT_EQ(size, GSize(16, 16));
    // Now 640 by 480 view units cover 1000 by 1000 pixels, which gives 20.48 and 15.36 before
    // rounding.
    GUI_SetViewMapping(GRect(0, 0, 640, 480), GRect(0, 0, 1000, 1000));
    dc->GetCursorSize(size, 1);
    EXPECT_EQ(size, GSize(20, 15)) << "32 x 0.64 and 32 x 0.48, rounded";
}

TEST_F(FEDCTest, AnEmptyClipDrawsNothingAndTheNextClipReshapes) {
    dc->BeginFrame();
    // A width of 0 is enough to make the clip empty, whatever its height.
    dc->PushClip(GRect(10, 10, 0, 50));
    const size_t before = Reshapes();
    EXPECT_EQ(dc->DrawRect(GRect(10, 10, 20, 20), GColor(kRed), true), 0);
    EXPECT_EQ(D3D8Rec::Count("DrawPrimitiveUP"), 0u);
    EXPECT_EQ(dc->GetAppliedClip().width, 0);
    // The empty clip is remembered as applied but does not shape the view; only the next clip with
    // an area does.
    EXPECT_EQ(Reshapes(), before);
    dc->PopClip();

    dc->PushClip(GRect(10, 10, 30, 30));
    EXPECT_EQ(dc->DrawRect(GRect(10, 10, 20, 20), GColor(kRed), true), 1);
    EXPECT_GT(Reshapes(), before);
    EXPECT_EQ(dc->GetAppliedClip(), GRect(10, 10, 30, 30));
    // Nothing at all: a rectangle without width and height.
    EXPECT_EQ(dc->DrawRect(GRect(12, 12, 0, 0), GColor(kRed), false), 0);
    dc->PopClip();
    dc->EndFrame();
    // A failed assertion would have left a message box here, so the pushes and pops were balanced.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(FEDCTest, AFrameEndingWithAPushedClipAssertsAndEmptiesTheStacks) {
    dc->BeginFrame();
    dc->PushClip(GRect(0, 0, 10, 10));
    dc->PushView(GRect(0, 0, 10, 10));
    dc->EndFrame();
    // One clip and one view were left pushed, yet a single report is expected for the frame.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Assertion failed!"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("Expression: ValidateClip()"), std::string::npos) << boxes[0];
    EXPECT_TRUE(dc->AreStacksEmpty());
    EXPECT_EQ(D3D8Rec::Count("Present"), 1u) << "the frame goes on";
}

TEST_F(FEDCTest, ADialogThatHasEndedBeginsNoFrame) {
    Scene dialog;
    dialog.Begin();
    // The callback ends the dialog, so by the time it would be drawn there is nothing left to
    // begin a frame for. RunModal hands back the 5 given to Exit.
    EXPECT_EQ(dialog.RunModal([](GUI* d) { d->Exit(5); }), 5u);
    EXPECT_EQ(D3D8Rec::Count("Present"), 0u);
    EXPECT_EQ(D3D8Rec::Count("Clear"), 0u);
    dialog.End();
}

TEST_F(FEDCTest, TheRaceOwnsTheScreenWhileItsResultIsPending) {
    FE* fe = frontEnd();
    FEDC race(gVexlDisp);
    // The race's context stands in for the menus' one, which the front end made at its start.
    FEDC* menus = fe->mMenuDrawContext;
    fe->mMenuDrawContext = nullptr;
    fe->mRaceDrawContext = &race;
    fe->SetResult(21);
    dc->MakeCurrent();
    Clock::SetVirtual(true);
    Scene scene;
    // No frame, but each pass keeps the display's pace: the loop waiting for its next idle pass
    // would otherwise spin with the clock standing still.
    GUI_Render(&scene);
    // The pass above only sets the pace's starting point, as the time since any earlier frame is
    // unknown. The next pass must then take exactly one period.
    const uint64_t before = Clock::NowNs();
    GUI_Render(&scene);
    EXPECT_EQ(D3D8Rec::Count("Present"), 0u);
    EXPECT_EQ(Clock::NowNs() - before, kFrameNs);
    fe->SetResult(0);
    GUI_Render(&scene);
    EXPECT_EQ(D3D8Rec::Count("Present"), 1u);
    EXPECT_EQ(fe->GetDrawContext(), &race);
    // The front end holds a plain pointer to a local object, so it has to be cleared before the
    // test returns.
    fe->mRaceDrawContext = nullptr;
    fe->mMenuDrawContext = menus;
    // The local context was in use for drawing; the fixture's takes over again before it is
    // destroyed.
    dc->MakeCurrent();
}

// A frame is shown a sixtieth of a second after the one before, waiting only for what its own
// work left of that; one that took longer goes at once, and the pace starts again from it.
TEST_F(FEDCTest, FramesKeepTheDisplaysPace) {
    Clock::SetVirtual(true);
    Scene scene;
    Clock::AdvanceNs(kFrameNs);  // well past the last frame of any earlier test
    GUI_Render(&scene);
    struct Case {
        uint64_t work;  // what the frame itself takes
        uint64_t shownAfter;
    };
    // A third of a period of work (5555555 ns) leaves a wait of 11111111, a full period leaves
    // none. Work of two and a half periods shows after 41666665, and the idle frame behind it
    // still waits a whole period instead of catching up. The last case waits a single nanosecond.
    for (const Case& c : {Case{0, kFrameNs}, Case{kFrameNs / 3, kFrameNs}, Case{kFrameNs, kFrameNs},
                          Case{kFrameNs * 5 / 2, kFrameNs * 5 / 2}, Case{0, kFrameNs}, Case{kFrameNs - 1, kFrameNs}}) {
        SCOPED_TRACE(c.work);
        const uint64_t before = Clock::NowNs();
        Clock::AdvanceNs(c.work);
        GUI_Render(&scene);
        EXPECT_EQ(Clock::NowNs() - before, c.shownAfter);
    }
    // The frame before the loop and the six cases.
    EXPECT_EQ(D3D8Rec::Count("Present"), 7u);
}

TEST_F(FEDCTest, TheCaretShowsForTwoPeriodsAndHidesForOne) {
    // 500 ms are 60 ticks, so the clock runs at 120 ticks a second.
    SetCaretBlinkTime(500);  // 60 ticks
    dc->ResetCaret();
    std::string phases;
    for (int tick = 0; tick < 360; tick += 10) {
        phases += dc->IsCaretOn() ? '+' : '-';
        AdvanceTicks(10);
    }
    // One sign stands for 10 ticks: 12 shown are two periods of 60 and 6 hidden are one. The 36
    // samples cover two rounds of 180 ticks.
    EXPECT_EQ(phases, "++++++++++++------++++++++++++------");
    dc->ResetCaret();
    EXPECT_TRUE(dc->IsCaretOn());
    // With a time of 0 the caret must stay on. The samples at 0, 50, 100 and 150 ticks reach into
    // what was the hidden phase, 120 to 179.
    SetCaretBlinkTime(0);
    for (int i = 0; i < 4; ++i, AdvanceTicks(50)) EXPECT_TRUE(dc->IsCaretOn());
    SetCaretBlinkTime(530);
}

TEST_F(FEDCTest, FrameRateOverTheLast120Frames) {
    // The first frame is measured from tick 0; 120 frames later it has left the history.
    dc->BeginFrame();
    dc->EndFrame();
    for (int i = 0; i < 120; ++i) {
        AdvanceTicks(2);
        dc->BeginFrame();
        dc->EndFrame();
    }
    // The last 120 frames took 2 ticks each, 240 in all or two seconds, which makes 60 a second.
    EXPECT_EQ(dc->GetDisplayFrameRate(), 60);
}

TEST_F(FEDCTest, SmallMembersAndCommands) {
    // SetCursor returns the cursor it replaces. The 7 set here also makes the last check of this
    // test meaningful.
    EXPECT_EQ(dc->SetCursor(7), 1u);
    EXPECT_EQ(dc->GetCursor(), 7u);
    EXPECT_EQ(dc->CountNesting(true), 2);
    // The count runs on from call to call, so these lines depend on their order.
    EXPECT_EQ(dc->CountNesting(false), 1);
    EXPECT_EQ(dc->CountNesting(false), 0);
    EXPECT_EQ(dc->GetPixelSize(GDC_AXIS_HORIZONTAL), 1);
    EXPECT_EQ(dc->Query(), 0);
    EXPECT_EQ(dc->EditorQuery(1, 2), 0u);
    EXPECT_EQ(dc->GetClearColor().mValue, kClear);
    vehicleManager()->SetSimpleModelMode(true);
    EXPECT_EQ(dc->GetClearColor().mValue, 0xFF000000u);
    // Put back at once, since the green clear colour depends on it.
    vehicleManager()->SetSimpleModelMode(false);
    GColor edge;
    EXPECT_EQ(dc->GetColor(edge, CLRS_EDGEHILITE).mValue, 0xFFECECECu);

    dc->BeginFrame();
    EXPECT_EQ(dc->Command(2, 0, 0), 0);
    EXPECT_EQ(dc->Command(7, 1, 0), 0) << "no shapes";
    EXPECT_EQ(dc->Command(6, 0, 0), 1);
    EXPECT_FALSE(dc->GetViewPort()->IsInView());
    EXPECT_EQ(dc->Command(5, 0, 0), 1);
    EXPECT_TRUE(dc->GetViewPort()->IsInView());
    // The depth range waits for the next reshape.
    EXPECT_EQ(dc->Command(8, 0x4000, 0x8000), 0);
    float x, y, w, h, minZ, maxZ;
    dc->GetViewPort()->GetShape(&x, &y, &w, &h, &minZ, &maxZ);
    EXPECT_EQ(maxZ, 1.0f);
    // The view is closed first so that command 5 opens it afresh and takes up the new range.
    dc->GetViewPort()->EndView();
    EXPECT_EQ(dc->Command(5, 1, 0), 1);
    dc->GetViewPort()->GetShape(&x, &y, &w, &h, &minZ, &maxZ);
    EXPECT_EQ(minZ, 0.25f);
    EXPECT_EQ(maxZ, 0.5f);
    EXPECT_EQ(dc->Command(1, 0, 0), 0);
    dc->EndFrame();
    EXPECT_EQ(dc->GetCursor(), 1u) << "every frame ends on the arrow";
}

TEST_F(FEDCTest, WithoutARenderContextNothingIsDrawn) {
    FEDC blind(nullptr);
    blind.MakeCurrent();
    Scene scene;
    EXPECT_EQ(GUI_Render(&scene), GUI_OK);
    EXPECT_EQ(blind.DrawRect(GRect(0, 0, 10, 10), GColor(kRed), true), 0);
    EXPECT_EQ(blind.DrawLine(GPoint(0, 0), GPoint(1, 1), GColor(kRed), GColor(kRed)), 0);
    EXPECT_EQ(blind.GetViewPort(), nullptr);
    EXPECT_EQ(D3D8Rec::Count("Present") + D3D8Rec::Count("DrawPrimitiveUP"), 0u);
    // The context without a display is local, so the fixture's becomes current again before it
    // goes.
    dc->MakeCurrent();
}

TEST_F(FEDCTest, AOnePixelOutlineIsFourLinesOnOnePixel) {
    dc->BeginFrame();
    D3D8Rec::Reset();
    D3D8Rec::Enable(true);
    EXPECT_EQ(dc->DrawRect(GRect(30, 30, 1, 1), GColor(kRed), false), 1);
    // Even at a size of one pixel the outline keeps its four separate lines.
    EXPECT_EQ(D3D8Rec::Count("DrawPrimitiveUP"), 4u);
    const float* v = reinterpret_cast<const float*>(gpVexlSingleDraw->GetVertices());
    // The vertices are those of the last draw; with four values to a vertex, v[4] and v[5] are the
    // second one's x and y.
    EXPECT_FLOAT_EQ(v[0], v[4]) << "the last line starts and ends on the same pixel";
    EXPECT_FLOAT_EQ(v[1], v[5]);
    dc->EndFrame();
}

TEST_F(FEDCTest, ARenderContextResizedBetweenFramesRemapsTheGUI) {
    // A frame at the old size comes first, so the next one really meets a change.
    dc->BeginFrame();
    dc->EndFrame();
    gVexlDisp->SetSize(320, 240);
    dc->BeginFrame();
    dc->EndFrame();
    EXPECT_EQ(GUI_GetScreenRect(), GRect(0, 0, 320, 240));
    int minX, minY, minZ, maxX, maxY, maxZ;
    MOUSE_getrange(&minX, &minY, &minZ, &maxX, &maxY, &maxZ);
    EXPECT_EQ(maxX, 320);
    EXPECT_EQ(maxY, 240);
}

TEST_F(FEDCTest, FrameDumpGivesAPicture) {
    // mkdtemp writes the final name over the six X, so this must be a writable array and not a
    // literal's pointer.
    char dir[] = "/tmp/tz2fedcXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    setenv("TZ2_FRAME_DUMP", dir, 1);
    Scene scene;
    GUI_Render(&scene);
    // Taken away right after the frame, or later tests would write pictures as well.
    unsetenv("TZ2_FRAME_DUMP");
    bool found = false;
    // The picture's number is not assumed; the first non-empty file from 1 to 999 will do.
    for (int i = 1; i < 1000 && !found; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "%s/frame_%06d.png", dir, i);
        struct stat st;
        found = stat(name, &st) == 0 && st.st_size > 0;
    }
    EXPECT_TRUE(found);
}

// The frame that finds the fault flag leaves this marker and ends the program with code 0.
TEST_F(FEDCTest, TheCrashMarkerIsOneBlankInTheSaveFolder) {
    const std::string marker = std::string(GetSaveDataPath()) + "stats.ini";
    Fs_MakeDirs(Fs_MapPath(GetSaveDataPath()));
    // A marker left by an earlier run would let the test pass even if nothing were written now.
    std::remove(Fs_MapPath(marker.c_str()).c_str());
    WriteCrashMarker();
    FILE* f = Fs_fopen(marker.c_str(), "rb");
    ASSERT_NE(f, nullptr) << marker;
    char text[8] = {};
    // The buffer is larger than the expected content, so a longer file would read more than 1 byte
    // and fail.
    EXPECT_EQ(std::fread(text, 1, sizeof text, f), 1u);
    EXPECT_EQ(text[0], ' ');
    std::fclose(f);
}

}  // namespace fedc_test
