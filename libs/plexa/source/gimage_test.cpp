/*
 * Checks the image controls through the calls they make on a recording draw context and through
 * the bounds, frames and timers they leave behind. DrawIn runs a single OnDraw and returns the
 * matching calls as text, which the drawing tests compare or count. The animation is tested twice,
 * once by calling OnTimer by hand and once by letting the frame clock run. The last test goes
 * through layout and mouse handling.
 */
#include <string>
#include <vector>

#include "libs/plexa/include/gui/gimage.h"
#include "libs/plexa/include/gui/gtimer.h"
#include "libs/plexa/source/guitest.h"

namespace gimage_test {

class GImageTest : public GuiFrameTest {
public:
    void TearDown() override {
        // The mouse position outlives a test, so it is put back before the base class takes its
        // own state down.
        GUI_SetMousePos(GPoint(0, 0));
        GuiFrameTest::TearDown();
    }
    // Draws the object alone into the rectangle; the calls it made, those starting with the prefix.
    std::string DrawIn(GUI& object, const GRect& r, const char* prefix) {
        // Calls left from earlier work would mix with this object's, so the list is emptied before
        // drawing, and again afterwards for the next user.
        dc->calls.clear();
        dc->PushView(r);
        object.OnDraw(dc);
        dc->PopView();
        std::string out;
        for (const std::string& c : dc->calls)
            if (c.rfind(prefix, 0) == 0) out += (out.empty() ? "" : " | ") + c;
        dc->calls.clear();
        return out;
    }
    static void Show(GUI& object) { object.ModifyStyle(GS_HIDE, 0); }
};

TEST_F(GImageTest, StaticImageCornersFollowFlipsAndTurns) {
    dc->AddShape("card", 40, 20);
    GBitmap card;
    ASSERT_EQ(card.Load(GUIStr("card")), GUI_OK);
    const std::string h = std::to_string(card.GetHandle());
    GStaticImage image;
    image.SendEvent(IEVENT_SETBITMAP, int(reinterpret_cast<uintptr_t>(&card)), 0);
    const GRect r(10, 10, 40, 20);  // corners TL 10,10  TR 50,10  BR 50,30  BL 10,30
    // The corners are listed as the art's top left, top right, bottom right and bottom left. For
    // SIS_ROTATE90 the first is 50,10: the art's top left lands at the rectangle's top right.
    struct Case {
        uint32_t style;
        const char* corners;
    } cases[] = {
        {SIS_FLIPV, "10,30 50,30 50,10 10,10"},   {SIS_FLIPH, "50,10 10,10 10,30 50,30"},
        {SIS_ROTATE90, "50,10 50,30 10,30 10,10"}, {SIS_ROTATE180, "50,30 10,30 10,10 50,10"},
        {SIS_ROTATE270, "10,30 10,10 50,10 50,30"},
    };
    for (const Case& c : cases) {
        image.mSIStyle = c.style;
        EXPECT_EQ(DrawIn(image, r, "DrawShape"), "DrawShapeQuad " + h + " " + c.corners + " ffffffff 0") << c.style;
    }
    image.mSIStyle = SIS_BLEND_ADD;
    image.SendEvent(IEVENT_SETTRANSFORM, 90 * 65536, 0);  // a quarter turn clockwise about the centre
    // The centre is 30,20. The top left corner lies at (-20,-10) from it, turns to (10,-20) and so
    // ends at 40,0. The final 1 is the additive blend.
    EXPECT_EQ(DrawIn(image, r, "DrawShape"), "DrawShapeQuad " + h + " 40,0 40,40 20,40 20,0 ffffffff 1");
    image.SendEvent(IEVENT_SETTRANSFORM, 0, 0);
    // With the angle back at zero and no flip or turn bits, drawing returns to the plain rectangle
    // call.
    EXPECT_EQ(DrawIn(image, r, "DrawShape"), "DrawShape " + h + " 10,10,40,20 ffffffff 1");

    image.mSIStyle = SIS_TILE;
    image.mTileX = 2.0f;
    // The rectangle has the size of the shape, so the counts equal mTileX and mTileY, 2 and 1.
    EXPECT_EQ(DrawIn(image, r, "DrawShape"),
              "DrawShapeTiled " + h + " 10,10,40,20 ffffffff 0,0 2.000000,1.000000 0");

    image.SendEvent(IEVENT_SETBITMAP, 0, 0);
    EXPECT_EQ(image.GetBitmap().GetHandle(), 0u);
    EXPECT_EQ(DrawIn(image, r, "DrawShape"), "");  // no shape, nothing drawn
}

TEST_F(GImageTest, StaticImageLayoutTakesTheShapeSize) {
    dc->AddShape("card", 40, 20);
    GStaticImage image;
    ASSERT_EQ(image.mShape.Load(GUIStr("card")), GUI_OK);
    image.mSIStyle = SIS_ROTATE90;
    image.OnLayout(LAYOUT_SHRINKTOFIT);
    // The 40 by 20 shape comes out as 20 by 40 because of the quarter turn.
    EXPECT_EQ(image.GetBounds().width, 20);
    EXPECT_EQ(image.GetBounds().height, 40);

    image.mSIStyle = SIS_PRESERVE_YASPECT | SIS_PRESERVE_XASPECT;  // the first one only
    image.SetBounds(GRect(0, 0, 80, 7));
    image.OnLayout(0);
    // The height follows from the width, 80 * 20 / 40 = 40. Had the other style been used, the
    // height of 7 would have given a width of 14.
    EXPECT_EQ(image.GetBounds(), GRect(0, 0, 80, 40));
}

TEST_F(GImageTest, AnimationStepsWrapsAndHolds) {
    dc->AddAnim("spin", 4, 16, 16);
    GWidget root;
    // OnTimer ignores ticks while the image or an ancestor is hidden, so the root must be shown
    // before frames can move.
    Show(root);
    GAnimImage* anim = new GAnimImage(&root);
    ASSERT_EQ(anim->mAnim.Load(GUIStr("spin"), 0), GUI_OK);
    // The value does not matter here as ticks are sent by hand, but it must not be zero or OnTimer
    // would return at once.
    anim->SetFPS(1.0f);
    // Sets the start frame, style and direction, sends the given number of ticks and returns the
    // frame reached.
    auto run = [&](int start, uint32_t style, bool reverse, int steps) {
        anim->mAnim.SetFrame(start);
        anim->mAnimStyle = style;
        anim->SetReverse(reverse);
        for (int i = 0; i < steps; ++i) anim->OnTimer(anim->GetTimerId());
        return anim->mAnim.GetCurrentFrame();
    };
    // Five steps from frame 0 of 4 would pass the end, so without looping the frame holds at 3.
    EXPECT_EQ(run(0, AIS_NOLOOP, false, 5), 3);
    EXPECT_EQ(run(3, 0, false, 1), 0);
    EXPECT_EQ(run(0, 0, true, 1), 3);
    EXPECT_EQ(run(0, AIS_NOLOOP, true, 1), 0);
    anim->Pause(true);
    EXPECT_EQ(run(1, 0, false, 1), 1);
    anim->Pause(false);
    root.ModifyStyle(0, GS_HIDE);  // a hidden ancestor holds the frame
    EXPECT_EQ(run(1, 0, false, 1), 1);
    root.ModifyStyle(GS_HIDE, 0);
    EXPECT_EQ(run(1, 0, false, 1), 2);
    EXPECT_EQ(anim->SendEvent(IEVENT_GETFRAMECOUNT, 0, 0), 4);

    anim->mAnim.SetFrame(2);
    anim->PrevFrame(false, 5);
    // 2 - 5 is below zero and wrap is off, so the frame stops at 0.
    EXPECT_EQ(anim->mAnim.GetCurrentFrame(), 0);
    anim->mAnim.SetFrame(2);
    anim->NextFrame(true, 5);
    // 2 + 5 = 7, and 7 % 4 = 3.
    EXPECT_EQ(anim->mAnim.GetCurrentFrame(), 3);
    anim->SendEvent(IEVENT_SETBITMAP, 0, 0);  // nothing for a null bitmap
    EXPECT_EQ(anim->mAnim.GetFrameCount(), 4);

    GAnimImage empty(&root);  // no frames: nothing to wrap around
    empty.NextFrame(true, 1);
    EXPECT_EQ(empty.mAnim.GetFrameCount(), 0);
}

TEST_F(GImageTest, AnimationRunsOnItsTimerAtTheFrameRate) {
    dc->AddAnim("spin", 4, 16, 16);
    GWidget root;
    Show(root);
    GAnimImage* anim = new GAnimImage(&root);
    ASSERT_EQ(anim->mAnim.Load(GUIStr("spin"), 0), GUI_OK);
    root.Begin();
    // Taken while the animation's timer exists, so that destroying the animation must bring the
    // count down by exactly one.
    const uint32_t timers = GUI_GetTimerCount();
    auto frames = [&](int n) {  // n frames at 120 a second
        for (int i = 0; i < n; ++i) {
            Tick(1);
            GUI_ProcessEvents();
        }
        return anim->mAnim.GetCurrentFrame();
    };
    EXPECT_EQ(frames(60), 0);  // no frame rate: never moves
    // 16.16 fixed point, so this sets 10 frames a second.
    anim->SendEvent(IEVENT_SETFPS, 10 * 65536, 0);
    EXPECT_FLOAT_EQ(anim->GetFPS(), 10.0f);
    // Over two seconds the picture changes every 0.1 s: 12 frames apart, give or take the one
    // frame by which the timer's float clock drifts and then catches up.
    std::vector<int> changes;
    // 240 ticks at 120 a second are two seconds, which at 10 frames a second makes about 20
    // changes. The wrap from 3 to 0 counts as a change too.
    int last = anim->mAnim.GetCurrentFrame();
    for (int frame = 1; frame <= 240; ++frame) {
        if (frames(1) != last) changes.push_back(frame);
        last = anim->mAnim.GetCurrentFrame();
    }
    EXPECT_GE(changes.size(), 19u);
    EXPECT_LE(changes.size(), 21u);
    for (size_t i = 1; i < changes.size(); ++i) {
        EXPECT_GE(changes[i] - changes[i - 1], 11) << i;
        EXPECT_LE(changes[i] - changes[i - 1], 13) << i;
    }
    anim->SetFPS(-1.0f);
    // The negative rate was refused, so the old one is still in force.
    EXPECT_FLOAT_EQ(anim->GetFPS(), 10.0f);
    root.End();
    GUI_Destroy(anim);
    // The destructor of the animation kills its timer.
    EXPECT_EQ(GUI_GetTimerCount(), timers - 1);
}

TEST_F(GImageTest, ImageBoxDrawsTheFirstFrameStyleAndTheX) {
    GImageBox box;
    box.SetColor(GColor(0xFF102030u));
    struct Case {
        uint32_t style;
        GRect r;
        int rects, lines;
    } cases[] = {
        {IBS_THICKFRAME | IBS_BUTTON, GRect(0, 0, 10, 10), 3, 0},  // body and two frames, no edges
        {IBS_THINFRAME | IBS_X, GRect(0, 0, 10, 10), 1, 6},
        {IBS_X, GRect(0, 0, 10, 10), 1, 2},
        {IBS_BUTTON | IBS_THICKFRAME | IBS_X, GRect(0, 0, 0, 10), 1, 0},  // no width: the fill only
        {IBS_SHADOW | IBS_ETCHED, GRect(0, 0, 10, 10), 2, 4},
    };
    auto count = [](const std::string& s, const char* what) {
        int n = 0;
        for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
        return n;
    };
    for (const Case& c : cases) {
        box.mBoxStyle = c.style;
        const std::string calls = DrawIn(box, c.r, "Draw");
        // The space after the name keeps DrawRectShaded out of the count.
        EXPECT_EQ(count(calls, "DrawRect "), c.rects) << c.style << ": " << calls;
        EXPECT_EQ(count(calls, "DrawLine "), c.lines) << c.style << ": " << calls;
    }
    box.mBoxStyle = IBS_GOURAUD | IBS_FILL;
    // Without a shadow the body is the first call, and for a shaded box it must be the shaded one.
    EXPECT_EQ(DrawIn(box, GRect(0, 0, 10, 10), "DrawRect").rfind("DrawRectShaded", 0), 0u);
}

TEST_F(GImageTest, BarStretchesTheMiddleAndGripperDragsItsParent) {
    GWidget root;
    Show(root);
    root.SetBounds(GRect(0, 0, 640, 480));
    GImageBar* bar = new GImageBar(&root);
    bar->SetBounds(GRect(0, 0, 200, 10));
    const struct {
        const char* name;
        int width;
    } parts[] = {{"<HEAD>", 20}, {"<MIDDLE>", 5}, {"<TAIL>", 30}};
    for (const auto& p : parts) {
        auto* part = new GImageBox(bar);
        // The names must be set before root.Begin(), where the bar looks its parts up.
        part->SetName(p.name);
        part->SetBounds(GRect(0, 0, p.width, 10));
    }
    root.Begin();
    root.Render(dc, GUI_RENDER_LAYOUT);
    // The tail starts at 200 - 30 = 170 and the middle fills 20 to 170, so its own width of 5 is
    // replaced by 150.
    EXPECT_EQ(bar->FindChild("<MIDDLE>")->GetBounds(), GRect(20, 0, 150, 10));
    EXPECT_EQ(bar->FindChild("<TAIL>")->GetBounds().x, 170);
    root.End();

    GWidget window(&root);
    window.SetBounds(GRect(100, 100, 50, 50));
    GGripper grip(&window);
    // GImage's constructor sets GS_DISABLE, and the gripper's has to take it off again to receive
    // the mouse.
    EXPECT_FALSE(grip.HasStyle(GS_DISABLE, false));
    EXPECT_TRUE(grip.HasStyle(GS_NOFOCUS, false));
    EXPECT_TRUE(grip.OnMouseDown(0, 0));
    grip.OnSetCursor(dc);
    EXPECT_EQ(dc->cursor, 16u);
    grip.OnMouseMove(GPoint(5, -3), GMOD_BUTTON0);
    grip.OnMouseMove(GPoint(1, 1), GMOD_BUTTON0);
    // Both moves add up: 100 + 5 + 1 = 106 and 100 - 3 + 1 = 98.
    EXPECT_EQ(window.GetBounds(), GRect(106, 98, 50, 50));
    EXPECT_TRUE(grip.OnMouseUp(0, 0));
    EXPECT_FALSE(grip.HasCapture());
    // After the release the capture is gone, so this move must leave the window where it is.
    grip.OnMouseMove(GPoint(5, 5), GMOD_BUTTON0);
    EXPECT_EQ(window.GetBounds(), GRect(106, 98, 50, 50));
    grip.OnSetCursor(dc);
    EXPECT_EQ(dc->cursor, 15u);
}

}  // namespace gimage_test
