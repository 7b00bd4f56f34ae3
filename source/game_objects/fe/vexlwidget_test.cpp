/*
 * Drives a VexlWidget through its layout, mouse, timer, focus and camera methods and checks the
 * orientation, spin and pitch that result. Each test gets a fresh root and widget; Press, MoveTo
 * and Release play a drag by calling the handlers directly, with the GUI's mouse position set to
 * the same point first. Time passes only through Tick, so a drag's speed depends on where a test
 * places its ticks. The last test adds a CarWidget to the same root and reads the commands
 * recorded while it renders.
 */
#include "source/game_objects/fe/vexlwidget.h"

#include <string>

#include "cmn/tarn/vecmath.h"
#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/ginput.h"
#include "source/game_objects/fe/carwidget.h"
#include "source/game_objects/fe/fewidgettest_test.h"
#include "source/utilities/debug/calltrace.h"

namespace vexlwidget_test {

// A widget of 200 x 100 at (100, 50) on a root of its own.
class VexlWidgetTest : public FEWidgetTest {
public:
    GUI* root = nullptr;
    // Parented to root; TearDown ends and deletes the root alone.
    VexlWidget* widget = nullptr;

    void SetUp() override {
        FEWidgetTest::SetUp();
        root = new GUI;
        root->ModifyStyle(GS_HIDE | GS_DISABLE, 0);
        root->SetBounds(GRect(0, 0, 640, 480));
        widget = new VexlWidget(root);
        widget->ModifyStyle(GS_HIDE | GS_DISABLE, 0);  // as a layout that lets the player turn it
        widget->SetBounds(GRect(100, 50, 200, 100));
        // The widget's centre: 100 + 200 / 2 = 200 and 50 + 100 / 2 = 100. The first drag in a
        // test is measured from here.
        GUI_SetMousePos(GPoint(200, 100));
    }
    void TearDown() override {
        // The last test's hook captures a local string by reference. That string is gone by now,
        // so the hook has to go before ending the root can trace a call into it.
        CallTrace_SetHook({});
        root->End();
        delete root;
        FEWidgetTest::TearDown();
    }
    void Press(uint32_t modifiers = GMOD_BUTTON0) { widget->OnMouseDown(0, modifiers); }
    void MoveTo(int x, int y, uint32_t modifiers = GMOD_BUTTON0) {
        GUI_SetMousePos(GPoint(x, y));
        moved = widget->OnMouseMove(GPoint(x, y), modifiers);
    }
    void Release() { widget->OnMouseUp(0, 0); }
    // The y angle of the orientation in turns, within (-0.5, 0.5].
    float Yaw() const {
        float a, b, c;
        m3toangles(widget->GetOrientation(), &a, &b, &c);
        // Folds an angle past half a turn to its negative equal: 0.9 becomes -0.1, the value a
        // drag to the left is checked against.
        return b > 0.5f ? b - 1.0f : b;
    }
    bool moved = false;
};

void ExpectMatrix(const float* got, const float* want) {
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(got[i], want[i], 1e-5f) << "element " << i;
}

const float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

TEST_F(VexlWidgetTest, MissingLayoutKeysReplaceTheConstructorsValues) {
    // These constructor values differ from zero, so the zeros after the load show that a missing
    // key overwrites a member instead of leaving it alone.
    EXPECT_FLOAT_EQ(widget->mAmbientSky.y, 0.3f);
    EXPECT_FLOAT_EQ(widget->mSunPosition.y, 9999.99f);
    EXPECT_FLOAT_EQ(widget->mFElights[0].mDirection.x, 0.2f);
    EXPECT_FLOAT_EQ(widget->mFElights[2].mDirection.z, 0.2f);
    EXPECT_TRUE(widget->mRotates);

    MapFile file;
    file.values["VexlWidget.mRotation"] = "[1, 0, 0]";  // a quarter turn that the pitch replaces
    file.values["VexlWidget.mAngularVelocity"] = "[0, 36, 0]";
    widget->LoadMembers(&file);
    EXPECT_EQ(widget->mAmbientSky.x, 0.0f) << "no sky key: black";
    EXPECT_EQ(widget->mSunPosition.y, 0.0f);
    EXPECT_EQ(widget->mFElights[0].mDirection.y, 0.0f);
    EXPECT_FALSE(widget->mRotates) << "no key: 0";
    ExpectMatrix(widget->GetOrientation(), kIdentity);
    // The spin is in turns a tick: 36 / 360 = 0.1. That is well above kMaxSpin (2 / 360), so the
    // limit on a release does not apply to a speed from the layout.
    EXPECT_FLOAT_EQ(widget->GetSpin().y, 0.1f) << "degrees a tick over 360";

    file.values["VexlWidget.mPitch"] = "90";
    file.values["VexlWidget.mMirrorImage"] = "1";
    file.values["VexlWidget.mFElights[1].mIntensity"] = "0.5";
    widget->LoadMembers(&file);
    float pitched[9];
    // 90 degrees are 90 / 360 = 0.25 turns about x.
    m3rotx(pitched, 0.25f);
    ExpectMatrix(widget->GetOrientation(), pitched);
    EXPECT_TRUE(widget->mMirrorImage);
    EXPECT_FLOAT_EQ(widget->mFElights[1].mIntensity, 0.5f);

    MapFile saved;
    widget->SaveMembers(&saved);
    EXPECT_EQ(saved.values["VexlWidget.mPitch"], "90.00");
    EXPECT_EQ(saved.values["VexlWidget.mAngularVelocity"], "[0.00, 36.00, 0.00]");
    EXPECT_EQ(saved.values["VexlWidget.mMirrorImage"], "1");
    EXPECT_EQ(saved.values["VexlWidget.mFElights[1].mIntensity"], "0.50");
    // Leaving the key out loses nothing, because a load reads a missing mRotates as 0.
    EXPECT_EQ(saved.values.count("VexlWidget.mRotates"), 0u) << "0 is the default";
}

TEST_F(VexlWidgetTest, DraggingTurnsTheModelAndPitchesWithinLimits) {
    Press();
    ASSERT_TRUE(widget->HasCapture());
    MoveTo(120, 100);  // 80 pixels to the left
    EXPECT_TRUE(moved);
    EXPECT_NEAR(Yaw(), -0.1f, 1e-5f);
    // x stays at 120, so only the pitch is at stake. Up raises the wanted pitch and down lowers
    // it, each cut off at 30 degrees.
    MoveTo(120, -1000);  // far up
    EXPECT_EQ(widget->GetTargetPitch(), 30.0f);
    MoveTo(120, 2000);
    EXPECT_EQ(widget->GetTargetPitch(), -30.0f);

    // The applied pitch follows half a degree a frame and stays within [-1, 30].
    widget->SetPitches(0.0f, -30.0f);
    widget->ApplyPitch();
    EXPECT_FLOAT_EQ(widget->GetCurrentPitch(), -0.5f);
    widget->ApplyPitch();
    // A third half-degree step would reach -1.5; the lower limit holds it at -1 although the
    // wanted pitch is -30.
    widget->ApplyPitch();
    EXPECT_FLOAT_EQ(widget->GetCurrentPitch(), -1.0f);
    widget->SetPitches(29.8f, 30.0f);
    // A full step would give 30.3, past both the target and the limit.
    widget->ApplyPitch();
    EXPECT_FLOAT_EQ(widget->GetCurrentPitch(), 30.0f);
    widget->SetPitches(45.0f, 45.0f);
    // A pitch already beyond the limit is brought back in one call, not by half a degree.
    widget->ApplyPitch();
    EXPECT_FLOAT_EQ(widget->GetCurrentPitch(), 30.0f);

    // A move without the left button goes to the base handler and turns nothing.
    const float yaw = Yaw();
    MoveTo(0, 100, 0);
    EXPECT_EQ(Yaw(), yaw);
    Release();
    EXPECT_FALSE(widget->HasCapture());
}

TEST_F(VexlWidgetTest, AFastReleaseSpinsAtMostTwoDegreesATickOnTheWidgetsOwnTimer) {
    Tick(5);  // a sample time of 0 reads as no sample
    // Both directions, because the limit has to keep the sign of the speed.
    for (int direction : {-1, 1}) {
        Press();
        MoveTo(200, 100);
        // One tick between the samples makes the 600 pixels that follow far too fast for the
        // limit.
        Tick(1);
        MoveTo(200 + direction * 600, 100);
        MoveTo(200 + direction * 600, 100);  // the same tick twice: the speed is kept
        Release();
        EXPECT_FLOAT_EQ(widget->GetSpin().y, direction * VexlWidget::kMaxSpin) << direction;
    }

    // Hidden, the widget still spins, but only on its own timer.
    widget->ModifyStyle(0, GS_HIDE);
    const float yaw = Yaw();
    // Another timer's id must change neither the orientation nor the spin angle.
    widget->OnTimer(widget->GetTimerId() + 1);
    EXPECT_EQ(Yaw(), yaw);
    EXPECT_EQ(widget->GetSpinAngle(), 0.0f);
    widget->OnTimer(widget->GetTimerId());
    EXPECT_NEAR(Yaw(), yaw + VexlWidget::kMaxSpin, 1e-5f);
    // The model turns by the whole spin in a tick, while the spin angle grows by the spin times
    // the tick's seconds: about 0.0333 * 0.00556 = 0.000185.
    EXPECT_FLOAT_EQ(widget->GetSpinAngle(), VexlWidget::kTick * VexlWidget::kMaxSpin);
}

TEST_F(VexlWidgetTest, RepeatedOrRightPressesStartNoDrag) {
    // Press passes button 0 in both cases, so it is the modifiers alone that keep the drag from
    // starting.
    Press(GMOD_BUTTON0 | 1);
    EXPECT_FALSE(widget->HasCapture());
    Press(GMOD_BUTTON1);
    EXPECT_FALSE(widget->HasCapture());
    // This move does carry the left button; it is refused because no drag was begun.
    MoveTo(0, 100);
    EXPECT_FALSE(moved);
    EXPECT_EQ(Yaw(), 0.0f);
}

TEST_F(VexlWidgetTest, WithoutRotationTheDragIsConsumedButTurnsNothing) {
    MapFile file;
    file.values["VexlWidget.mAngularVelocity"] = "[0, 1, 0]";
    widget->LoadMembers(&file);  // mRotates 0
    Press();
    EXPECT_TRUE(widget->HasCapture());
    MoveTo(0, -500);
    EXPECT_TRUE(moved);
    Release();
    ExpectMatrix(widget->GetOrientation(), kIdentity);
    // The release leaves the layout's spin of one degree a tick in place instead of putting the
    // drag's speed there.
    EXPECT_FLOAT_EQ(widget->GetSpin().y, 1.0f / 360.0f);
    EXPECT_FALSE(widget->HasCapture());

    // The cursor: the image's without rotation, else the hand, grabbing while dragging.
    EXPECT_FALSE(widget->OnSetCursor(dc));
    EXPECT_FALSE(dc->Called("SetCursor"));
    widget->mRotates = true;
    EXPECT_TRUE(widget->OnSetCursor(dc));
    EXPECT_EQ(dc->Take(), "SetCursor 15");
}

TEST_F(VexlWidgetTest, LosingTheFocusEndsTheDragAndTheCameraNeedsADirector) {
    Press();
    widget->OnFocusLost(nullptr);
    EXPECT_FALSE(widget->HasCapture());

    widget->SetHomeCameraPosition(GVector(0, 1, 8));
    widget->SetPitches(5.0f, 10.0f);
    // False does not mean that nothing happened: the wanted pitch, the camera position and the
    // zoom distance have all gone home by then.
    EXPECT_FALSE(widget->ResetCamera()) << "no active camera";
    EXPECT_EQ(widget->GetTargetPitch(), 0.0f);
    EXPECT_EQ(widget->GetCameraPosition().z, 8.0f);
    EXPECT_EQ(widget->GetZoomTarget()[2], 8.0f);
}

TEST_F(VexlWidgetTest, ACarWidgetWithoutACarDrawsOnlyTheBracketAndSetsNoLights) {
    CarWidget* car = new CarWidget(root);
    car->SetBounds(GRect(0, 0, 50, 50));
    std::string notes;
    CallTrace_SetHook([&](const char* name, int) { notes += std::string(name) + " "; });
    car->Begin();
    root->Render(dc, GUI_RENDER_LAYOUT);
    std::string commands;
    // Keeps only the calls that begin with "Command". The fixture's own widget is on this root
    // too, but its OnDraw is empty.
    for (const std::string& call : dc->calls)
        if (call.rfind("Command", 0) == 0) commands += call + " | ";
    EXPECT_EQ(commands, "Command 6 0 0 | Command 5 0 0 | ");
    EXPECT_EQ(notes, "");
    EXPECT_EQ(car->GetModel(), nullptr);
}

}  // namespace vexlwidget_test
