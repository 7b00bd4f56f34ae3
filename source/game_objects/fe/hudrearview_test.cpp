/*
 * Exercises the mirror's show and hide rules, its drawn quad, its published handle and its class
 * registration. The fixture builds a state in which the mirror may show; the tests then change
 * conditions and run idle or drawing passes by hand. Much of that state is global, so changes to
 * it have to be undone.
 */
#include "source/game_objects/fe/hudrearview.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gnames.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/fe/hudtesting_test.h"
#include "source/game_objects/special_effects/enviroreflection.h"
#include "source/game_objects/ui/hud.h"
#include "source/utilities/animation/charactersystem.h"

namespace hudrearview_test {

class HudRearViewTest : public hudtest::HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        MakeView();
        // IsMirrorAllowed reads slot 0 and refuses without a director, so the fixture supplies one
        // whose active camera shows the HUD.
        director.PushCamera(kCamLow);
        gCameraDirectors[0] = &director;
        enviroReflection()->SetRearViewOn(true);
        // OnIdle copies this rule into the reflection's switch, so with 0 here the first idle pass
        // would turn the rear view off again.
        rules->SetData(kOptionsHUDRearViewMirror, 1);
        mirror = new HudRearView(view);
    }
    // The quad hook can refer to a finished test's locals and slot 0 points at a fixture member,
    // so both are cleared before anything else uses them.
    void TearDown() override {
        enviroReflection()->SetRearViewOn(false);
        RenderObject_SetQuadHook(nullptr);
        gCameraDirectors[0] = nullptr;
        HudTest::TearDown();
    }
    // The mirror decides in its idle pass, so a changed condition reaches IsVisible through this
    // call.
    bool Idle() {
        mirror->OnIdle(1);
        return mirror->IsVisible();
    }

    SSCameraDirector director{0};
    HudRearView* mirror = nullptr;
};

TEST_F(HudRearViewTest, TheMirrorHidesWhileAnyRuleForbidsItAndReturnsAfter) {
    ASSERT_TRUE(enviroReflection()->IsRearViewOn());
    struct Case {
        const char* name;
        std::function<void(bool)> set;
    };
    // Called with true, set brings in one reason to hide; with false it takes that reason away
    // again. An entry that left something behind would fail the next entry's opening check.
    const Case cases[] = {
        {"tournament race", [&](bool on) { rules->SetData(kQxmTournament, on); }},
        {"split-times set-up", [&](bool on) { rules->SetData(kCheckPointControl, on); }},
        {"arrest sequence", [](bool on) { characterSystem()->SetSequencePlaying(on); }},
        {"paused", [](bool on) { on ? SimClock::Get().Pause() : SimClock::Get().Unpause(); }},
        {"replay screen", [&](bool on) { rules->SetReplay(on); }},
        {"hudoff", [](bool on) { on ? hudtest::Option(ARG_HUDOFF, "") : ArgManager::Clear(); }},
        {"overhead camera", [&](bool on) { on ? director.PushCamera(kCamBird) : void(director.PopCamera()); }},
        {"camera denies the HUD", [&](bool on) { on ? director.PushCamera(12) : void(director.PopCamera()); }},
        {"no camera director", [&](bool on) { gCameraDirectors[0] = on ? nullptr : &director; }},
        {"rear view switched off", [](bool on) { on ? enviroReflection()->DeInit() : void(enviroReflection()->Init()); }},
        {"HUD page's mirror off", [&](bool on) { rules->SetData(kOptionsHUDRearViewMirror, on ? 0 : 1); }},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Idle()) << c.name;
        c.set(true);
        EXPECT_FALSE(Idle()) << c.name;
        EXPECT_FALSE(HudView_MirrorActive()) << c.name;
        c.set(false);
        EXPECT_TRUE(Idle()) << c.name << " ended";
        EXPECT_TRUE(HudView_MirrorActive()) << c.name;
    }
    for (int camera : {kCamHigh, kCamBumper}) {
        director.PushCamera(camera);
        EXPECT_TRUE(Idle()) << camera;
        director.PopCamera();
    }
    // The toggle is the rear view's switch: the reflection stops aiming the mirror's face too.
    rules->SetData(kOptionsHUDRearViewMirror, 0);
    Idle();
    EXPECT_FALSE(enviroReflection()->IsRearViewOn());
}

TEST_F(HudRearViewTest, TheMirrorDrawsItsPictureFlippedOnOneQuad) {
    std::vector<std::vector<RenderObjectVertex>> quads;
    std::vector<bool> textured;
    RenderObject_SetQuadHook([&](const RenderObjectVertex corners[4], bool tex, bool) {
        quads.emplace_back(corners, corners + 4);
        textured.push_back(tex);
    });
    GDC* dc = GUI_GetDC();
    ASSERT_NE(dc, nullptr);
    ASSERT_NE(enviroReflection()->GetRearViewTexture(), nullptr);
    mirror->OnDraw(dc);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_TRUE(textured[0]);
    // The columns are x, y, z, u, v. The first corner, top left, has u = 1, so the picture's right
    // edge lands on the left.
    const float expected[4][6] = {{-1, 1, 0, 1, 0.25f}, {1, 1, 0, 0, 0.25f}, {1, -1, 0, 0, 0.75f}, {-1, -1, 0, 1, 0.75f}};
    for (int i = 0; i < 4; ++i) {
        const RenderObjectVertex& v = quads[0][i];
        EXPECT_EQ(v.x, expected[i][0]) << i;
        EXPECT_EQ(v.y, expected[i][1]) << i;
        EXPECT_EQ(v.u, expected[i][3]) << i;
        EXPECT_EQ(v.v, expected[i][4]) << i;
        EXPECT_EQ(v.colour, 0xFFFFFFFFu) << i;
    }
    // Without a picture nothing is drawn, nor while the layout editor has the mirror.
    mirror->SetEditMode(true);
    mirror->OnDraw(dc);
    mirror->SetEditMode(false);
    enviroReflection()->DeInit();
    mirror->OnDraw(dc);
    enviroReflection()->Init();
    // The count still stands at one from the first pass, so neither of the later OnDraw calls
    // reached the quad.
    EXPECT_EQ(quads.size(), 1u);
}

TEST_F(HudRearViewTest, OneMirrorHandleForTheProgramAndAPlainWidgetToLayouts) {
    EXPECT_EQ(HudRearView::GetMirrorHandle(), mirror->GetHandle());
    mirror->SetParent(nullptr);
    delete mirror;
    EXPECT_EQ(HudRearView::GetMirrorHandle(), 0u);
    FE_RegisterClasses();
    const GClassReg* reg = GUI_GetClassList();
    while (reg && std::strcmp(reg->mName, "HudRearView") != 0) reg = reg->mNext;
    ASSERT_NE(reg, nullptr);
    // BaseClassName is redefined to give GWidget, though the C++ base is GImage.
    EXPECT_STREQ(reg->mBaseName, "GWidget");
}

TEST_F(HudRearViewTest, TheLayoutEditorKeepsTheMirrorShown) {
    mirror->SetEditMode(true);
    rules->SetData(kQxmTournament, 1);
    // In design mode OnIdle returns before it looks at the rules, so the tournament rule has no
    // effect and the visibility stays as it was.
    EXPECT_TRUE(Idle());
}

}  // namespace hudrearview_test
